/*
 * Turns diagram elements into begin and end notices on the drawing callback, by means of handlers
 * that the constructor registers under element names. ParseNode picks the route: a DrawingML node
 * goes to a drawing parser made on first need, and the rest goes to the base class. The relIds
 * handler opens each referenced part as a document of its own and runs a new diagram parser on its
 * root, so one diagram involves several short-lived parsers that share the package and the
 * callback. The document is passed along with each node, because names and relationships are
 * resolved against the part the node came from.
 */
#include "powerpoint/ooxml/KT.OfficeOpenXML.Parser.Dgm.h"

#include "base/settings/KT.PropertySet.h"
#include "powerpoint/ooxml/KT.OfficeOpenXML.Parser.Draw.h"

#include <tuple>

namespace {

[[noreturn]] void RaiseParse(std::u16string Message) {
    throw TraceRaise(EktOOXParseError(std::move(Message)));
}

} // namespace

// The cast yields a second owner of the same callback object, typed for drawing notices. Document
// is kept as a reference, so it has to outlive the parser.
TktOfficeParserDiagram::TktOfficeParserDiagram(TktOOXPackage& Package,
                                               const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                                               TktOOXDoc& Document, TXMLNodeRef ParentNode)
    : TktOfficeParserBase(Package, Callback, std::u16string(KTOOXNamespace::Diagram)),
      FDrawCallback(std::dynamic_pointer_cast<IktOOXParseDrawingCallback>(Callback)), FDocument(Document),
      FParentNode(std::move(ParentNode)) {
    // Handlers dereference FDrawCallback without a test of their own; this check is what lets them
    // do so.
    if (!FDrawCallback)
        RaiseParse(u"Invalid callback.");
    RegisterNodeHandlers();
    InitSkipNodeNames();
}

std::unique_ptr<TktOfficeParserDiagram>
TktOfficeParserDiagram::CreateDiagram(TktOOXPackage& Package,
                                      const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                                      TktOOXDoc& Document, TXMLNodeRef ParentNode) {
    // The constructor is private, which rules out std::make_unique, so the new object goes
    // straight into its owner.
    return std::unique_ptr<TktOfficeParserDiagram>(
        new TktOfficeParserDiagram(Package, Callback, Document, std::move(ParentNode)));
}

void TktOfficeParserDiagram::Build() {
    if (!FParentNode)
        RaiseParse(u"DrawingML Diagram parent node not assigned");
    // Only the children are parsed; the parent node itself sends no notice from here.
    ParseChildren(FParentNode, FDocument);
}

void TktOfficeParserDiagram::ParseChildrenAsDiagram(TktOOXPackage& Package,
                                                    const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                                                    const TXMLNodeRef& Node, TktOOXDoc& Doc) {
    // A named local lasts until the parse below has returned; an unnamed temporary would be gone
    // before it began.
    const TNestingGuard nesting;
    CreateDiagram(Package, Callback, Doc, Node)->Build();
}

void TktOfficeParserDiagram::ParseParentAsDiagram(TktOOXPackage& Package,
                                                  const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                                                  const TXMLNodeRef& Node, TktOOXDoc& Doc) {
    const TNestingGuard nesting;
    // Unlike ParseChildrenAsDiagram, this hands over the node itself, so its own handler runs too.
    // ParseRelIds relies on that to have a part's root element reported.
    CreateDiagram(Package, Callback, Doc, Node)->ParseChild(Node, Doc);
}

// Hands over the whole node, not just its children, so the DrawingML element gets its own notices.
// The drawing parser does the reverse for diagram nodes, and each side sends its own namespace to
// the base class, so a node can't bounce between the two.
void TktOfficeParserDiagram::ParseNode(const TXMLNodeRef& Node, TktOOXDoc& Doc) {
    if (Doc.InNamespace(*Node, KTOOXNamespace::DrawingML, PrefixOf(*Node))) {
        DrawParser(Doc).ParseParentAsDrawingML(Node, Doc);
        return;
    }
    TktOfficeParserBase::ParseNode(Node, Doc);
}

TktOfficeParserDrawing& TktOfficeParserDiagram::DrawParser(TktOOXDoc& Doc) {
    // Made once and then reused, although Doc may differ on later calls. That works because the
    // callers here pass node and document with each parse; the document and parent given at
    // creation are used only by Build, which isn't called on this parser.
    if (!FDrawParser)
        FDrawParser = TktOfficeParserDrawing::CreateDraw(FPackage, FCallback, Doc, FParentNode);
    return *FDrawParser;
}

void TktOfficeParserDiagram::InitSkipNodeNames() {
    AddSkipNodeNames({u"extLst", u"ext", u"catLst"});
}

void TktOfficeParserDiagram::AddPair(std::u16string Name, void (IktOOXParseDrawingCallback::*Begin)(bool&),
                                     void (IktOOXParseDrawingCallback::*End)(), bool OnlyWithChildren,
                                     bool AsDrawingML) {
    // Begin, End and the two switches are captured by value, since the handler runs long after
    // this call has returned.
    AddNodeHandler(std::move(Name), [=, this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        if (OnlyWithChildren && !Node->HasChildNodes())
            return;
        IktOOXParseDrawingCallback& c = *FDrawCallback;
        // Begin and End are pointers to members, so one handler body serves many elements. For bg,
        // registered with both switches on, an empty element returns above; otherwise
        // DiagramBgBegin is sent, the drawing parser reports the children, and DiagramBgEnd closes
        // the pair.
        Pair([&](bool& Continue) { (c.*Begin)(Continue); },
             [&] {
                 if (AsDrawingML)
                     DrawParser(Doc).ParseChildrenAsDrawingML(Node, Doc);
                 else
                     ParseChildren(Node, Doc);
             },
             [&] { (c.*End)(); });
    });
}

// The four parts in the order they are reported; a failing part stops the rest (the end notice
// still follows, so a consumer's stack of open elements stays in balance).
void TktOfficeParserDiagram::ParseRelIds(const TXMLNodeRef& Node, TktOOXDoc& Doc) {
    // Each row ties a relationship attribute to the root element its part must have. The row order
    // is the order of the notices.
    static const std::pair<const char16_t*, const char16_t*> Parts[] = {
        {u"cs", u"colorsDef"}, {u"qs", u"styleDef"}, {u"lo", u"layoutDef"}, {u"dm", u"dataModel"}};
    const TReferencedPartGuard referenced;
    IktOOXParseDrawingCallback& c = *FDrawCallback;
    Pair([&](bool& Continue) { c.RelIdsBegin(Continue); },
         [&] {
             for (const auto& [attribute, rootName] : Parts) {
                 std::u16string id;
                 RelationshipAttribute(*Node, attribute, id);
                 // The id is looked up in the relationships of the document that holds relIds. The
                 // part is then passed on as the document for its own nodes, so ids inside it are
                 // resolved against the part. It lives for one turn of the loop, as does the
                 // parser that refers to it.
                 TktOOXDoc part(FPackage, Doc.Relationships().FindTarget(id));
                 const TXMLNodeRef root = part.FindRoot(rootName, KTOOXNamespace::Diagram);
                 // A part with another root raises; for the first row the message reads "Invalid
                 // colorsDef xml".
                 if (!root)
                     RaiseParse(u"Invalid " + std::u16string(rootName) + u" xml");
                 ParseParentAsDiagram(FPackage, FCallback, root, part);
             }
         },
         [&] { c.RelIdsEnd(); });
}

void TktOfficeParserDiagram::RegisterNodeHandlers() {
    using C = IktOOXParseDrawingCallback;
    AddNodeHandler(u"relIds", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) { ParseRelIds(Node, Doc); });
    AddPair(u"colorsDef", &C::ColorsDefBegin, &C::ColorsDefEnd);
    AddPair(u"styleDef", &C::StyleDefBegin, &C::StyleDefEnd);
    AddPair(u"scene3d", &C::DiagramScene3dBegin, &C::DiagramScene3dEnd);
    AddPair(u"txPr", &C::TxPrBegin, &C::TxPrEnd, true);
    // The elements registered with the last argument true hold DrawingML content, so their
    // children go straight to the drawing parser.
    AddPair(u"style", &C::DiagramStyleBegin, &C::DiagramStyleEnd, true, true);
    AddPair(u"dataModel", &C::DataModelBegin, &C::DataModelEnd);
    AddPair(u"ptLst", &C::PtLstBegin, &C::PtLstEnd);
    AddPair(u"t", &C::DiagramTextBegin, &C::DiagramTextEnd, false, true);
    AddPair(u"bg", &C::DiagramBgBegin, &C::DiagramBgEnd, true, true);
    AddPair(u"cxnLst", &C::CxnLstBegin, &C::CxnLstEnd);
    AddPair(u"whole", &C::DiagramWholeBegin, &C::DiagramWholeEnd, true, true);
    AddNodeHandler(u"title", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        FDrawCallback->DiagramTitle(Node->GetAttribute(u"val"));
    });
    AddNodeHandler(u"desc", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        FDrawCallback->DiagramDesc(Node->GetAttribute(u"val"));
    });
    AddNodeHandler(u"styleLbl", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FDrawCallback;
        Pair([&](bool& Continue) { c.StyleLblBegin(Node->GetAttribute(u"name"), Continue); },
             [&] { ParseChildren(Node, Doc); }, [&] { c.StyleLblEnd(); });
    });
    using TClrLstBegin = void (C::*)(ST_HueDir, ST_ClrAppMethod, bool&);
    const std::tuple<const char16_t*, TClrLstBegin, void (C::*)()> colorLists[] = {
        {u"fillClrLst", &C::FillClrLstBegin, &C::FillClrLstEnd},
        {u"linClrLst", &C::LinClrLstBegin, &C::LinClrLstEnd},
        {u"effectClrLst", &C::EffectClrLstBegin, &C::EffectClrLstEnd},
        {u"txLinClrLst", &C::TxLinClrLstBegin, &C::TxLinClrLstEnd},
        {u"txFillClrLst", &C::TxFillClrLstBegin, &C::TxFillClrLstEnd},
        {u"txEffectClrLst", &C::TxEffectClrLstBegin, &C::TxEffectClrLstEnd}};
    // The six lists differ only in name and notices. The member pointers are copied into each
    // handler because the table is a local that ends with this method. An empty list sends
    // nothing; one without attributes is reported with cw and span.
    for (const auto& [name, begin, end] : colorLists)
        AddNodeHandler(name, [this, begin, end](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
            if (!Node->HasChildNodes())
                return;
            C& c = *FDrawCallback;
            const auto hueDir = AttrEnum(*Node, u"hueDir", ST_HueDir::cw);
            const auto meth = AttrEnum(*Node, u"meth", ST_ClrAppMethod::span);
            Pair([&](bool& Continue) { (c.*begin)(hueDir, meth, Continue); },
                 [&] { ParseChildren(Node, Doc); }, [&] { (c.*end)(); });
        });
    AddNodeHandler(u"sp3d", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        const auto attributes = AttributesToPropertySet(*Node);
        // Dropped only when there are neither attributes nor children. Otherwise the attributes,
        // if present, are sent after the begin notice and ahead of the children.
        if (!attributes && !Node->HasChildNodes())
            return;
        C& c = *FDrawCallback;
        Pair([&](bool& Continue) { c.DiagramSp3dBegin(Continue); },
             [&] {
                 if (attributes)
                     c.DiagramSp3dAttributes(attributes.get());
                 ParseChildren(Node, Doc);
             },
             [&] { c.DiagramSp3dEnd(); });
    });
    AddNodeHandler(u"layoutDef", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FDrawCallback;
        Pair([&](bool& Continue) { c.LayoutDefBegin(Node->GetAttribute(u"defStyle"), Continue); },
             [&] { ParseChildren(Node, Doc); }, [&] { c.LayoutDefEnd(); });
    });
    const std::tuple<const char16_t*, void (C::*)(bool, bool&), void (C::*)()> sampleData[] = {
        {u"sampData", &C::SampDataBegin, &C::SampDataEnd},
        {u"styleData", &C::StyleDataBegin, &C::StyleDataEnd},
        {u"clrData", &C::ClrDataBegin, &C::ClrDataEnd}};
    for (const auto& [name, begin, end] : sampleData)
        AddNodeHandler(name, [this, begin, end](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
            C& c = *FDrawCallback;
            // A missing useDef counts as false, and the element is reported even when it is empty.
            const bool useDef = AttrBool(*Node, u"useDef", false);
            Pair([&](bool& Continue) { (c.*begin)(useDef, Continue); }, [&] { ParseChildren(Node, Doc); },
                 [&] { (c.*end)(); });
        });
    AddNodeHandler(u"layoutNode", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FDrawCallback;
        const auto chOrder = AttrEnum(*Node, u"chOrder", ST_ChildOrderType::b);
        Pair(
            [&](bool& Continue) {
                c.LayoutNodeBegin(chOrder, Node->GetAttribute(u"moveWith"), Node->GetAttribute(u"name"),
                                  Node->GetAttribute(u"styleLbl"), Continue);
            },
            [&] { ParseChildren(Node, Doc); }, [&] { c.LayoutNodeEnd(); });
    });
    AddNodeHandler(u"pt", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FDrawCallback;
        // A point without cxnId is reported with the text "0", and one without type as a node.
        const std::u16string cxnId = Node->HasAttribute(u"cxnId") ? Node->GetAttribute(u"cxnId") : u"0";
        const auto type = AttrEnum(*Node, u"type", ST_PtType::node);
        Pair([&](bool& Continue) { c.PtBegin(cxnId, Node->GetAttribute(u"modelId"), type, Continue); },
             [&] { ParseChildren(Node, Doc); }, [&] { c.PtEnd(); });
    });
    AddNodeHandler(u"prSet", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FDrawCallback;
        const auto attributes = AttributesToPropertySet(*Node);
        // Sent even for a bare element; the callback then gets a null pointer in place of the
        // attributes and must allow for it.
        Pair([&](bool& Continue) { c.PrSetBegin(attributes.get(), Continue); },
             [&] { ParseChildren(Node, Doc); }, [&] { c.PrSetEnd(); });
    });
    AddNodeHandler(u"spPr", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        // An spPr with no attributes and no children sends nothing, while one with only bwMode
        // still sends its pair.
        if (Node->AttributeNodes().empty() && !Node->HasChildNodes())
            return;
        C& c = *FDrawCallback;
        const auto bwMode = AttrEnum(*Node, u"bwMode", ST_BlackWhiteMode::auto_);
        Pair([&](bool& Continue) { c.DiagramSpPrBegin(bwMode, Continue); },
             [&] { DrawParser(Doc).ParseChildrenAsDrawingML(Node, Doc); }, [&] { c.DiagramSpPrEnd(); });
    });
}
