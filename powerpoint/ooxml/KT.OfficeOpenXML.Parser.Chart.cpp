#include "powerpoint/ooxml/KT.OfficeOpenXML.Parser.Chart.h"

#include "powerpoint/ooxml/KT.OfficeOpenXML.Parser.Draw.h"

namespace {

[[noreturn]] void RaiseParse(std::u16string Message) {
    throw TraceRaise(EktOOXParseError(std::move(Message)));
}

} // namespace

TktOfficeParserChart::TktOfficeParserChart(TktOOXPackage& Package,
                                           const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                                           TktOOXDoc& Document, TXMLNodeRef ParentNode)
    : TktOfficeParserBase(Package, Callback, std::u16string(KTOOXNamespace::Chart)),
      FChartCallback(std::dynamic_pointer_cast<IktOOXParseChartCallback>(Callback)), FDocument(Document),
      FParentNode(std::move(ParentNode)) {
    if (!FChartCallback)
        RaiseParse(u"Invalid callback.");
    if (!std::dynamic_pointer_cast<IktOOXParseDrawingCallback>(Callback))
        RaiseParse(u"Invalid callback. DrawingML must be supported.");
    RegisterNodeHandlers();
    InitSkipNodeNames();
}

std::unique_ptr<TktOfficeParserChart>
TktOfficeParserChart::CreateChart(TktOOXPackage& Package,
                                  const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                                  TktOOXDoc& Document, TXMLNodeRef ParentNode) {
    return std::unique_ptr<TktOfficeParserChart>(
        new TktOfficeParserChart(Package, Callback, Document, std::move(ParentNode)));
}

void TktOfficeParserChart::Build() {
    if (!FParentNode)
        RaiseParse(u"DrawingML Chart parent node not assigned");
    ParseChildren(FParentNode, FDocument);
}

void TktOfficeParserChart::ParseChildrenAsChart(TktOOXPackage& Package,
                                                const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                                                const TXMLNodeRef& Node, TktOOXDoc& Doc) {
    const TNestingGuard nesting;
    CreateChart(Package, Callback, Doc, Node)->Build();
}

void TktOfficeParserChart::ParseParentAsChart(TktOOXPackage& Package,
                                              const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                                              const TXMLNodeRef& Node, TktOOXDoc& Doc) {
    const TNestingGuard nesting;
    CreateChart(Package, Callback, Doc, Node)->ParseChild(Node, Doc);
}

void TktOfficeParserChart::ParseNode(const TXMLNodeRef& Node, TktOOXDoc& Doc) {
    if (Doc.InNamespace(*Node, KTOOXNamespace::DrawingML, PrefixOf(*Node))) {
        TktOfficeParserDrawing::ParseParentAsDrawingML(FPackage, FCallback, Node, Doc);
        return;
    }
    TktOfficeParserBase::ParseNode(Node, Doc);
}

void TktOfficeParserChart::InitSkipNodeNames() {
    AddSkipNodeNames({u"extLst", u"ext"});
}

void TktOfficeParserChart::RegisterNodeHandlers() {
    AddNodeHandler(u"chartSpace", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        IktOOXParseChartCallback& c = *FChartCallback;
        Pair([&](bool& Continue) { c.ChartSpaceBegin(Continue); }, [&] { ParseChildren(Node, Doc); },
             [&] { c.ChartSpaceEnd(); });
    });
    // A chart with a relationship id is a graphic frame's reference to a chart part; without one
    // it is the chart inside that part.
    AddNodeHandler(u"chart", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        std::u16string id;
        if (!RelationshipAttribute(*Node, u"id", id)) {
            IktOOXParseChartCallback& c = *FChartCallback;
            Pair([&](bool& Continue) { c.ChartBegin(Continue); }, [&] { ParseChildren(Node, Doc); },
                 [&] { c.ChartEnd(); });
            return;
        }
        const TReferencedPartGuard referenced;
        TktOOXDoc part(FPackage, Doc.Relationships().FindTarget(id));
        const TXMLNodeRef root = part.FindRoot(u"chartSpace", KTOOXNamespace::Chart);
        if (!root)
            RaiseParse(u"Invalid chartSpace xml");
        ParseParentAsChart(FPackage, FCallback, root, part);
    });
}
