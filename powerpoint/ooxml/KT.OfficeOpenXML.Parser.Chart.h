#pragma once
// The chart parser: a graphic frame's c:chart loads the chart part and reports its chart space
// and chart to a callback that has both the chart and the drawing callback; everything else of
// a chart takes the unknown-node path, DrawingML inside goes to the DrawingML parser.
#include "powerpoint/ooxml/KT.OfficeOpenXML.Parser.h"

class TktOfficeParserChart : public TktOfficeParserBase {
public:
    // Raises EktOOXParseError "Invalid callback." without the chart callback and "Invalid
    // callback. DrawingML must be supported." without the drawing callback.
    static std::unique_ptr<TktOfficeParserChart>
    CreateChart(TktOOXPackage& Package, const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                TktOOXDoc& Document, TXMLNodeRef ParentNode);
    // Parses the children of the parent node; raises "DrawingML Chart parent node not assigned".
    void Build() override;

    static void ParseChildrenAsChart(TktOOXPackage& Package,
                                     const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                                     const TXMLNodeRef& Node, TktOOXDoc& Doc);
    static void ParseParentAsChart(TktOOXPackage& Package,
                                   const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                                   const TXMLNodeRef& Node, TktOOXDoc& Doc);

protected:
    void ParseNode(const TXMLNodeRef& Node, TktOOXDoc& Doc) override;

private:
    TktOfficeParserChart(TktOOXPackage& Package, const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                         TktOOXDoc& Document, TXMLNodeRef ParentNode);
    void RegisterNodeHandlers();
    void InitSkipNodeNames();

    std::shared_ptr<IktOOXParseChartCallback> FChartCallback;
    TktOOXDoc& FDocument;
    TXMLNodeRef FParentNode;
};
