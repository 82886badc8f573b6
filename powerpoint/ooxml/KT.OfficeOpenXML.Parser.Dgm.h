#pragma once
// The diagram parser: a graphic frame's dgm:relIds loads the diagram's colour, quick-style,
// layout and data-model parts, in that order, and reports their elements to the drawing
// callback. DrawingML nodes inside are handed to the DrawingML parser, which hands diagram
// nodes back here, so the parsers work as one.
#include "powerpoint/ooxml/KT.OfficeOpenXML.Parser.Draw.h"

class TktOfficeParserDiagram : public TktOfficeParserBase {
public:
    // Raises EktOOXParseError "Invalid callback." when Callback lacks the drawing callback.
    static std::unique_ptr<TktOfficeParserDiagram>
    CreateDiagram(TktOOXPackage& Package, const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                  TktOOXDoc& Document, TXMLNodeRef ParentNode);
    // Parses the children of the parent node; raises "DrawingML Diagram parent node not assigned".
    void Build() override;

    static void ParseChildrenAsDiagram(TktOOXPackage& Package,
                                       const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                                       const TXMLNodeRef& Node, TktOOXDoc& Doc);
    static void ParseParentAsDiagram(TktOOXPackage& Package,
                                     const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                                     const TXMLNodeRef& Node, TktOOXDoc& Doc);

protected:
    void ParseNode(const TXMLNodeRef& Node, TktOOXDoc& Doc) override;

private:
    TktOfficeParserDiagram(TktOOXPackage& Package, const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                           TktOOXDoc& Document, TXMLNodeRef ParentNode);
    void RegisterNodeHandlers();
    void InitSkipNodeNames();
    void ParseRelIds(const TXMLNodeRef& Node, TktOOXDoc& Doc);
    // A begin/end pair without values of its own; with OnlyWithChildren an empty element sends
    // nothing; with AsDrawingML the children go to the DrawingML parser.
    void AddPair(std::u16string Name, void (IktOOXParseDrawingCallback::*Begin)(bool&),
                 void (IktOOXParseDrawingCallback::*End)(), bool OnlyWithChildren = false,
                 bool AsDrawingML = false);

    TktOfficeParserDrawing& DrawParser(TktOOXDoc& Doc);

    std::shared_ptr<IktOOXParseDrawingCallback> FDrawCallback;
    TktOOXDoc& FDocument;
    TXMLNodeRef FParentNode;
    std::unique_ptr<TktOfficeParserDrawing> FDrawParser;
};
