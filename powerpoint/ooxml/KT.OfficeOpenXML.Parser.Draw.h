#pragma once
// The DrawingML parser: text bodies (paragraphs, runs, text, breaks, fields, properties),
// transforms, pictures and tables, reported to the drawing callback. Elements it has no handler
// for arrive as unknown-node notices whose children are parsed on.
#include "powerpoint/ooxml/KT.OfficeOpenXML.Parser.h"

class TktOfficeParserDrawing : public TktOfficeParserBase {
public:
    // Raises EktOOXParseError "Invalid callback." when Callback lacks the drawing callback.
    TktOfficeParserDrawing(TktOOXPackage& Package, const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                           TktOOXDoc& Doc, TXMLNodeRef Node);
    void Build() override;

    static void ParseChildrenAsDrawingML(TktOOXPackage& Package,
                                         const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                                         const TXMLNodeRef& Node, TktOOXDoc& Doc);
    static void ParseParentAsDrawingML(TktOOXPackage& Package,
                                       const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                                       const TXMLNodeRef& Node, TktOOXDoc& Doc);

protected:
    // Diagram nodes go to the diagram parser, chart nodes to the chart parser when the callback
    // has the chart callback too; the rest by local name.
    void ParseNode(const TXMLNodeRef& Node, TktOOXDoc& Doc) override;

private:
    void RegisterNodeHandlers();
    void InitSkipNodeNames();
    void RegisterThemeAndFillHandlers();
    // A begin/end pair with no arguments of its own whose children are DrawingML.
    void AddPair(std::u16string Name, void (IktOOXParseDrawingCallback::*Begin)(bool&),
                 void (IktOOXParseDrawingCallback::*End)());

    std::shared_ptr<IktOOXParseDrawingCallback> FDrawCallback;
    TktOOXDoc& FDoc;
    TXMLNodeRef FNode;
};
