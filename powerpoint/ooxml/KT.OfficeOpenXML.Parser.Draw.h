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
    static std::unique_ptr<TktOfficeParserDrawing>
    CreateDraw(TktOOXPackage& Package, const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
               TktOOXDoc& Document, TXMLNodeRef ParentNode);
    // Parses the children of the parent node; raises "DrawingML parent node not assigned".
    void Build() override;

    static void ParseChildrenAsDrawingML(TktOOXPackage& Package,
                                         const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                                         const TXMLNodeRef& Node, TktOOXDoc& Doc);
    static void ParseParentAsDrawingML(TktOOXPackage& Package,
                                       const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                                       const TXMLNodeRef& Node, TktOOXDoc& Doc);
    // As the two above, on this parser: a parser that meets DrawingML again and again keeps one
    // instead of building a handler table each time (the tables are most of a parse's cost).
    void ParseChildrenAsDrawingML(const TXMLNodeRef& Node, TktOOXDoc& Doc);
    void ParseParentAsDrawingML(const TXMLNodeRef& Node, TktOOXDoc& Doc);

protected:
    // Diagram nodes go to the diagram parser, chart nodes to the chart parser when the callback
    // has the chart callback too; the rest by local name.
    void ParseNode(const TXMLNodeRef& Node, TktOOXDoc& Doc) override;

private:
    void RegisterNodeHandlers();
    void InitSkipNodeNames();
    void RegisterThemeAndFillHandlers();
    // A begin/end pair with no arguments of its own whose children are DrawingML; with
    // OnlyWithChildren an empty element sends nothing.
    void AddPair(std::u16string Name, void (IktOOXParseDrawingCallback::*Begin)(bool&),
                 void (IktOOXParseDrawingCallback::*End)(), bool OnlyWithChildren = false);
    void UnknownNode(const TXMLNodeRef& Node, TktOOXDoc& Doc);
    // Nothing for an element without attributes and children; otherwise Begin, then (when Continue
    // stays true) Attributes with the property set if there is one and the children, then End.
    template <class TBegin, class TAttributes, class TEnd>
    void AttributeBracket(const TXMLNodeRef& Node, TktOOXDoc& Doc, TBegin&& Begin, TAttributes&& Attributes,
                          TEnd&& End) {
        const auto set = AttributesToPropertySet(*Node);
        if (!set && !Node->HasChildNodes())
            return;
        Pair(
            Begin,
            [&] {
                if (set)
                    Attributes(set.get());
                ParseChildren(Node, Doc);
            },
            End);
    }

    std::shared_ptr<IktOOXParseDrawingCallback> FDrawCallback;
    TktOOXDoc& FDoc;
    TXMLNodeRef FNode;
    bool FInDefPPr = false;
    bool FInDefRPr = false;
};
