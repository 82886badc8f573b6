/*
 * Reports DrawingML text, tables, themes, fills, lines and effects to the drawing callback, with
 * one handler registered per element name. ParseNode first routes by namespace: diagram nodes go
 * to a diagram parser, chart nodes to a chart parser if the callback can take chart notices, and
 * the rest to the base class. Most containers send a begin notice, parse their children and send
 * an end notice, while simple elements send one notice with their values. The callback is shared
 * by the parsers that work on a document, and two flags in this one record whether it is inside
 * default paragraph or run properties.
 */
#include "powerpoint/ooxml/KT.OfficeOpenXML.Parser.Draw.h"

#include "base/settings/KT.PropertySet.h"
#include "powerpoint/ooxml/KT.OfficeOpenXML.Parser.Chart.h"
#include "powerpoint/ooxml/KT.OfficeOpenXML.Parser.Dgm.h"

#include <tuple>

// Doc is held by reference and must outlive the parser. The callback is checked before the
// handlers are set up, as they use it without a further test.
TktOfficeParserDrawing::TktOfficeParserDrawing(TktOOXPackage& Package,
                                               const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                                               TktOOXDoc& Doc, TXMLNodeRef Node)
    : TktOfficeParserBase(Package, Callback, std::u16string(KTOOXNamespace::DrawingML)),
      FDrawCallback(std::dynamic_pointer_cast<IktOOXParseDrawingCallback>(Callback)), FDoc(Doc),
      FNode(std::move(Node)) {
    if (!FDrawCallback)
        throw TraceRaise(EktOOXParseError(u"Invalid callback."));
    RegisterNodeHandlers();
    InitSkipNodeNames();
}

void TktOfficeParserDrawing::InitSkipNodeNames() {
    AddSkipNodeNames({u"extLst", u"ext", u"extraClrSchemeLst", u"extraClrScheme"});
}

// Brackets the element with unknown-node notices but still parses its children, so known elements
// inside are reported as usual. The callback also receives this parser along with the node.
void TktOfficeParserDrawing::UnknownNode(const TXMLNodeRef& Node, TktOOXDoc& Doc) {
    Pair([&](bool& Continue) { FCallback->UnknownNodeBegin(Node, this, Continue); },
         [&] { ParseChildren(Node, Doc); }, [&] { FCallback->UnknownNodeEnd(Node); });
}

void TktOfficeParserDrawing::ParseNode(const TXMLNodeRef& Node, TktOOXDoc& Doc) {
    const std::u16string ns = Doc.NamespaceOf(*Node, PrefixOf(*Node));
    if (ns == KTOOXNamespace::Diagram) {
        // A new diagram parser takes the node, and it will make a drawing parser of its own if it
        // meets DrawingML. The default flags of this parser are not handed on to that one.
        TktOfficeParserDiagram::ParseParentAsDiagram(FPackage, FCallback, Node, Doc);
        return;
    }
    // With a callback that has no chart interface, a chart node falls through to the base class
    // like any other node.
    if (ns == KTOOXNamespace::Chart && std::dynamic_pointer_cast<IktOOXParseChartCallback>(FCallback)) {
        TktOfficeParserChart::ParseParentAsChart(FPackage, FCallback, Node, Doc);
        return;
    }
    TktOfficeParserBase::ParseNode(Node, Doc);
}

std::unique_ptr<TktOfficeParserDrawing>
TktOfficeParserDrawing::CreateDraw(TktOOXPackage& Package,
                                   const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                                   TktOOXDoc& Document, TXMLNodeRef ParentNode) {
    return std::make_unique<TktOfficeParserDrawing>(Package, Callback, Document, std::move(ParentNode));
}

void TktOfficeParserDrawing::Build() {
    if (!FNode)
        throw TraceRaise(EktOOXParseError(u"DrawingML parent node not assigned"));
    // Uses the node and document given at creation. The methods that take a node and a document
    // leave both of these fields alone.
    ParseChildren(FNode, FDoc);
}

void TktOfficeParserDrawing::ParseChildrenAsDrawingML(
    TktOOXPackage& Package, const std::shared_ptr<IktOOXParseBaseCallback>& Callback, const TXMLNodeRef& Node,
    TktOOXDoc& Doc) {
    const TNestingGuard nesting;
    // Works on a new parser, so the state of a parser already running has no effect on it. Use the
    // member overload to stay within the current one.
    CreateDraw(Package, Callback, Doc, Node)->Build();
}

void TktOfficeParserDrawing::ParseParentAsDrawingML(TktOOXPackage& Package,
                                                    const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                                                    const TXMLNodeRef& Node, TktOOXDoc& Doc) {
    const TNestingGuard nesting;
    CreateDraw(Package, Callback, Doc, Node)->ParseChild(Node, Doc);
}

// Keeps using this parser and its registered handlers, which saves building them again for each
// fragment. The diagram parser calls it for elements whose children are DrawingML.
void TktOfficeParserDrawing::ParseChildrenAsDrawingML(const TXMLNodeRef& Node, TktOOXDoc& Doc) {
    const TNestingGuard nesting;
    ParseChildren(Node, Doc);
}

// Hands over the node itself, so the element is reported along with its content.
void TktOfficeParserDrawing::ParseParentAsDrawingML(const TXMLNodeRef& Node, TktOOXDoc& Doc) {
    const TNestingGuard nesting;
    ParseChild(Node, Doc);
}

// Serves elements whose notices carry no values. With OnlyWithChildren an element without child
// nodes sends neither notice; otherwise an empty one still sends both.
void TktOfficeParserDrawing::AddPair(std::u16string Name, void (IktOOXParseDrawingCallback::*Begin)(bool&),
                                     void (IktOOXParseDrawingCallback::*End)(), bool OnlyWithChildren) {
    AddNodeHandler(std::move(Name),
                   [this, Begin, End, OnlyWithChildren](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
                       if (OnlyWithChildren && !Node->HasChildNodes())
                           return;
                       IktOOXParseDrawingCallback& callback = *FDrawCallback;
                       Pair([&](bool& Continue) { (callback.*Begin)(Continue); },
                            [&] { ParseChildren(Node, Doc); }, [&] { (callback.*End)(); });
                   });
}

namespace {

// Sets a flag for a scope and restores its former value on leaving, also by an exception.
class TFlagScope {
public:
    // The old value is saved in the initialiser list, before the body overwrites the flag. With a
    // flag of false and a Value of true, the flag reads true within the scope and false after it.
    TFlagScope(bool& Flag, bool Value) : FFlag(Flag), FSaved(Flag) { FFlag = Value; }
    ~TFlagScope() { FFlag = FSaved; }
    // A copy would write the saved value back a second time, perhaps in the middle of another
    // scope, so copying is ruled out.
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    // Refers to the caller's variable, which must outlive this object.
    bool& FFlag;
    bool FSaved;
};

} // namespace

void TktOfficeParserDrawing::RegisterNodeHandlers() {
    using C = IktOOXParseDrawingCallback;
    // The two methods register different names, so their order doesn't matter as long as that
    // stays so.
    RegisterThemeAndFillHandlers();
    AddPair(u"p", &C::ParagraphBegin, &C::ParagraphEnd);
    AddPair(u"r", &C::TextRunBegin, &C::TextRunEnd);
    AddPair(u"lstStyle", &C::LstStyleBegin, &C::LstStyleEnd, true);
    AddPair(u"txBody", &C::TxBodyBegin, &C::TxBodyEnd);
    AddPair(u"graphicData", &C::GraphicDataBegin, &C::GraphicDataEnd);
    AddPair(u"tbl", &C::TableBegin, &C::TableEnd);
    AddPair(u"tblGrid", &C::TblGridBegin, &C::TblGridEnd);
    AddNodeHandler(u"t", [this](const TXMLNodeRef& Node, TktOOXDoc&) { FDrawCallback->Text(Node->Text()); });
    AddNodeHandler(u"br", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        // A line break becomes a vertical tab in the text, sent before the notices of its
        // children.
        FDrawCallback->Text(u"\v");
        ParseChildren(Node, Doc);
    });
    // The properties below a defPPr or defRPr are defaults, however deep; the flag is restored
    // when the element is done, also when it raises.
    const auto properties = [this](bool Paragraph, bool SetsDefault) {
        return [this, Paragraph, SetsDefault](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
            bool& flag = Paragraph ? FInDefPPr : FInDefRPr;
            // The flag can be switched on here but not off. A pPr below a defPPr has SetsDefault
            // false, yet true || false keeps the flag true; a pPr elsewhere leaves it false.
            // Paragraph and run flags are separate, so a defRPr inside a pPr makes only the run
            // properties defaults.
            const TFlagScope scope(flag, flag || SetsDefault);
            // Read after the scope has set the flag, so a defPPr is itself reported as a default.
            const bool isDefault = flag;
            C& c = *FDrawCallback;
            AttributeBracket(
                Node, Doc,
                [&](bool& Continue) {
                    Paragraph ? c.PPrBegin(isDefault, Continue) : c.RPrBegin(isDefault, Continue);
                },
                [&](TOOXProps Attributes) {
                    Paragraph ? c.PPrAttributes(isDefault, Attributes)
                              : c.RPrAttributes(isDefault, Attributes);
                },
                [&] { Paragraph ? c.PPrEnd() : c.RPrEnd(); });
        };
    };
    AddNodeHandler(u"pPr", properties(true, false));
    AddNodeHandler(u"defPPr", properties(true, true));
    AddNodeHandler(u"rPr", properties(false, false));
    AddNodeHandler(u"defRPr", properties(false, true));
    // Has notices of its own and neither reads nor sets the default flags.
    AddNodeHandler(u"endParaRPr", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FDrawCallback;
        AttributeBracket(
            Node, Doc, [&](bool& Continue) { c.EndParaRPrBegin(Continue); },
            [&](TOOXProps Attributes) { c.EndParaRPrAttributes(Attributes); }, [&] { c.EndParaRPrEnd(); });
    });
    AddNodeHandler(u"prstTxWarp", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FDrawCallback;
        const auto prst = AttrEnum(*Node, u"prst", ST_TextShapeType::textNoShape);
        Pair([&](bool& Continue) { c.PrstTxWarpBegin(prst, Continue); }, [&] { ParseChildren(Node, Doc); },
             [&] { c.PrstTxWarpEnd(); });
    });
    AddNodeHandler(u"fld", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FDrawCallback;
        Pair(
            [&](bool& Continue) {
                c.TextFieldBegin(Node->GetAttribute(u"id"), Node->GetAttribute(u"type"), Continue);
            },
            [&] { ParseChildren(Node, Doc); }, [&] { c.TextFieldEnd(); });
    });
    AddNodeHandler(u"xfrm", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FDrawCallback;
        // Missing attributes mean no flip and a rotation of 0. The node itself goes along with
        // both notices, so the callback can read more from it.
        const bool flipH = AttrBool(*Node, u"flipH", false), flipV = AttrBool(*Node, u"flipV", false);
        const int32_t rot = AttrInt(*Node, u"rot", 0);
        Pair([&](bool& Continue) { c.XfrmBegin(flipH, flipV, rot, Node, Continue); },
             [&] { ParseChildren(Node, Doc); }, [&] { c.XfrmEnd(Node); });
    });
    AddNodeHandler(u"blip", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        std::u16string id;
        // Without an embed relationship, or with one that leads to no target, the whole blip is
        // dropped, including any effects among its children.
        if (!RelationshipAttribute(*Node, u"embed", id))
            return;
        const std::u16string target = Doc.Relationships().FindTarget(id);
        if (target.empty())
            return;
        C& c = *FDrawCallback;
        Pair([&](bool& Continue) { c.BlipBegin(target, Continue); }, [&] { ParseChildren(Node, Doc); },
             [&] { c.BlipEnd(); });
    });
    AddNodeHandler(u"hlinkClick", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        std::u16string id;
        RelationshipAttribute(*Node, u"id", id);
        // In contrast to blip, a missing id doesn't suppress the element. A link with only an
        // action is reported with that action and an empty target, and the lookup is skipped.
        const std::u16string target = id.empty() ? std::u16string() : Doc.Relationships().FindTarget(id);
        const auto attributes = AttributesToPropertySet(*Node);
        C& c = *FDrawCallback;
        Pair(
            [&](bool& Continue) {
                c.HlinkClickBegin(Node->GetAttribute(u"action"), target, attributes.get(), Continue);
            },
            [&] { ParseChildren(Node, Doc); }, [&] { c.HlinkClickEnd(); });
    });
    AddNodeHandler(u"bodyPr", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        const auto attributes = AttributesToPropertySet(*Node);
        // An element with neither attributes nor children is dropped. With children alone it is
        // reported with a null property set.
        if (!attributes && !Node->HasChildNodes())
            return;
        C& c = *FDrawCallback;
        Pair([&](bool& Continue) { c.BodyPrBegin(attributes.get(), Continue); },
             [&] { ParseChildren(Node, Doc); }, [&] { c.BodyPrEnd(); });
    });
    AddNodeHandler(u"tblPr", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        const auto attributes = AttributesToPropertySet(*Node);
        C& c = *FDrawCallback;
        // Reported even when bare, unlike bodyPr and tcPr, so the property set may be null here
        // while there are no children either.
        Pair([&](bool& Continue) { c.TblPrBegin(attributes.get(), Continue); },
             [&] { ParseChildren(Node, Doc); }, [&] { c.TblPrEnd(); });
    });
    AddNodeHandler(u"tableStyleId", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        FDrawCallback->TableStyleId(Node->Text());
    });
    AddNodeHandler(u"gridCol", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        FDrawCallback->GridCol(Node->GetAttribute(u"w"));
    });
    AddNodeHandler(u"tr", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FDrawCallback;
        Pair([&](bool& Continue) { c.TableRowBegin(Node->GetAttribute(u"h"), Continue); },
             [&] { ParseChildren(Node, Doc); }, [&] { c.TableRowEnd(); });
    });
    AddNodeHandler(u"tc", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FDrawCallback;
        // Missing spans count as 1 and missing merge marks as false. A cell with only gridSpan 3
        // arrives as rowSpan 1, gridSpan 3 and no merge. Cells marked hMerge or vMerge are still
        // reported, so the callback has to deal with the covered ones.
        const int32_t rowSpan = AttrInt(*Node, u"rowSpan", 1), gridSpan = AttrInt(*Node, u"gridSpan", 1);
        const bool hMerge = AttrBool(*Node, u"hMerge", false), vMerge = AttrBool(*Node, u"vMerge", false);
        Pair(
            [&](bool& Continue) {
                c.TableCellBegin(rowSpan, gridSpan, hMerge, vMerge, Node->GetAttribute(u"id"), Continue);
            },
            [&] { ParseChildren(Node, Doc); }, [&] { c.TableCellEnd(); });
    });
    AddNodeHandler(u"tcPr", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        const auto attributes = AttributesToPropertySet(*Node);
        // The same rule as for bodyPr: nothing is sent unless there are attributes or children.
        if (!attributes && !Node->HasChildNodes())
            return;
        C& c = *FDrawCallback;
        Pair([&](bool& Continue) { c.TcPrBegin(attributes.get(), Continue); },
             [&] { ParseChildren(Node, Doc); }, [&] { c.TcPrEnd(); });
    });
}

namespace {

// Reads a colour element into one record without looking at its children. The attributes of all
// kinds are fetched whatever the element is, and ChoiceType tells which of them count.
TktOOXColorChoice ColorChoiceOf(const IXMLNode& Node) {
    static const std::pair<std::u16string_view, TktOOXColorChoiceType> Kinds[] = {
        {u"scrgbClr", TktOOXColorChoiceType::scrgbClr},   {u"srgbClr", TktOOXColorChoiceType::srgbClr},
        {u"hslClr", TktOOXColorChoiceType::hslClr},       {u"sysClr", TktOOXColorChoiceType::sysClr},
        {u"schemeClr", TktOOXColorChoiceType::schemeClr}, {u"prstClr", TktOOXColorChoiceType::prstClr}};
    TktOOXColorChoice color;
    // Compares the name without its prefix. If no row matches, ChoiceType keeps the value it was
    // constructed with.
    for (const auto& [name, kind] : Kinds)
        if (Node.LocalName() == name)
            color.ChoiceType = kind;
    // Values stay as text. For a sysClr with val "windowText" and lastClr "000000" the record
    // holds the kind sysClr and those two strings.
    color.val = Node.GetAttribute(u"val");
    color.lastClr = Node.GetAttribute(u"lastClr");
    color.pb = Node.GetAttribute(u"b");
    color.pg = Node.GetAttribute(u"g");
    color.pr = Node.GetAttribute(u"r");
    color.hue = Node.GetAttribute(u"hue");
    color.lum = Node.GetAttribute(u"lum");
    color.sat = Node.GetAttribute(u"sat");
    return color;
}

// Used for both ends of a line. The values fill the record in the order type, width, length; an
// element with only type "triangle" gives triangle, med, med.
TktOOXLineEnd LineEndOf(const IXMLNode& Node) {
    return {AttrEnum(Node, u"type", ST_LineEndType::none), AttrEnum(Node, u"w", ST_LineEndWidth::med),
            AttrEnum(Node, u"len", ST_LineEndLength::med)};
}

} // namespace

// Registers the rest of the handlers. Elements that differ only in their notices share a small
// function that builds the handler, or a table that is looped over. The handlers copy what they
// need from these, because the locals end with this method.
void TktOfficeParserDrawing::RegisterThemeAndFillHandlers() {
    using C = IktOOXParseDrawingCallback;
    AddPair(u"tabLst", &C::TabLstBegin, &C::TabLstEnd, true);
    AddPair(u"buClr", &C::BuClrBegin, &C::BuClrEnd);
    AddPair(u"themeOverride", &C::ThemeOverrideBegin, &C::ThemeOverrideEnd);
    AddPair(u"majorFont", &C::MajorFontBegin, &C::MajorFontEnd);
    AddPair(u"minorFont", &C::MinorFontBegin, &C::MinorFontEnd);
    AddPair(u"effectLst", &C::EffectLstBegin, &C::EffectLstEnd);
    AddPair(u"graphic", &C::GraphicBegin, &C::GraphicEnd);
    AddPair(u"tblStyleLst", &C::TblStyleLstBegin, &C::TblStyleLstEnd);
    AddPair(u"wholeTbl", &C::WholeTblBegin, &C::WholeTblEnd);
    AddPair(u"tcStyle", &C::TcStyleBegin, &C::TcStyleEnd);
    AddPair(u"tcBdr", &C::TcBdrBegin, &C::TcBdrEnd);
    const auto leaf = [this](void (C::*Notice)()) {
        // Attributes and children are ignored; the presence of the element is the message. The
        // pointer is dereferenced first because std::shared_ptr has no ->* operator.
        return [this, Notice](const TXMLNodeRef&, TktOOXDoc&) { ((*FDrawCallback).*Notice)(); };
    };
    AddNodeHandler(u"buNone", leaf(&C::BuNone));
    AddNodeHandler(u"buClrTx", leaf(&C::BuClrTx));
    AddNodeHandler(u"buSzTx", leaf(&C::BuSzTx));
    AddNodeHandler(u"buFontTx", leaf(&C::BuFontTx));
    AddNodeHandler(u"uLnTx", leaf(&C::ULnTx));
    AddNodeHandler(u"uFillTx", leaf(&C::UFillTx));
    AddNodeHandler(u"noFill", leaf(&C::NoFill));
    AddNodeHandler(u"round", leaf(&C::LineJoinRound));
    AddNodeHandler(u"noAutofit", leaf(&C::NoAutofit));
    AddNodeHandler(u"comp", leaf(&C::Comp));
    AddPair(u"scene3d", &C::Scene3dBegin, &C::Scene3dEnd);
    const std::tuple<const char16_t*, void (C::*)(bool&), void (C::*)()> regions[] = {
        {u"left", &C::BorderLeftBegin, &C::BorderLeftEnd},
        {u"right", &C::BorderRightBegin, &C::BorderRightEnd},
        {u"top", &C::BorderTopBegin, &C::BorderTopEnd},
        {u"bottom", &C::BorderBottomBegin, &C::BorderBottomEnd},
        {u"insideH", &C::BorderInsideHBegin, &C::BorderInsideHEnd},
        {u"insideV", &C::BorderInsideVBegin, &C::BorderInsideVEnd},
        {u"band1H", &C::Band1HBegin, &C::Band1HEnd},
        {u"band2H", &C::Band2HBegin, &C::Band2HEnd},
        {u"band1V", &C::Band1VBegin, &C::Band1VEnd},
        {u"band2V", &C::Band2VBegin, &C::Band2VEnd},
        {u"firstCol", &C::FirstColBegin, &C::FirstColEnd},
        {u"firstRow", &C::FirstRowBegin, &C::FirstRowEnd},
        {u"lastCol", &C::LastColBegin, &C::LastColEnd},
        {u"lastRow", &C::LastRowBegin, &C::LastRowEnd}};
    // Each row becomes an ordinary pair, so a table border or region without content still sends
    // both notices.
    for (const auto& [name, begin, end] : regions)
        AddPair(name, begin, end);
    // Not to be confused with the sp3d handler in the diagram parser, which serves the diagram
    // namespace and sends different notices.
    AddNodeHandler(u"sp3d", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FDrawCallback;
        AttributeBracket(
            Node, Doc, [&](bool& Continue) { c.Sp3dBegin(Continue); },
            [&](TOOXProps Attributes) { c.Sp3dAttributes(Attributes); }, [&] { c.Sp3dEnd(); });
    });
    const auto styleRef = [this](void (C::*Begin)(int32_t, bool&), void (C::*End)()) {
        return [this, Begin, End](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
            C& c = *FDrawCallback;
            // The index is read before the pair is opened, so if reading it raises, no begin
            // notice has gone out yet.
            const int32_t idx = RequiredAttrInt(*Node, u"idx");
            Pair([&](bool& Continue) { (c.*Begin)(idx, Continue); }, [&] { ParseChildren(Node, Doc); },
                 [&] { (c.*End)(); });
        };
    };
    AddNodeHandler(u"effectRef", styleRef(&C::EffectRefBegin, &C::EffectRefEnd));
    AddNodeHandler(u"fillRef", styleRef(&C::FillRefBegin, &C::FillRefEnd));
    AddNodeHandler(u"lnRef", styleRef(&C::LnRefBegin, &C::LnRefEnd));
    AddNodeHandler(u"fontRef", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        ST_FontCollectionIndex idx{};
        // When idx isn't a known font collection value, the element is dropped together with its
        // children, such as a colour.
        if (!TktOOXSimpleType<ST_FontCollectionIndex>::TryGetValueFromStr(Node->GetAttribute(u"idx"), idx))
            return;
        C& c = *FDrawCallback;
        Pair([&](bool& Continue) { c.FontRefBegin(idx, Continue); }, [&] { ParseChildren(Node, Doc); },
             [&] { c.FontRefEnd(); });
    });
    AddNodeHandler(u"path", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FDrawCallback;
        const TXMLNodeRef parent = Node->ParentNode();
        // The same name serves two purposes. Below a pathLst it is an outline of a custom geometry
        // and goes out as an unknown node with the node attached; anywhere else, or without a
        // parent, it is the shading path of a gradient.
        if (parent && parent->LocalName() == u"pathLst") {
            Pair([&](bool& Continue) { c.UnknownNodeBegin(Node, this, Continue); },
                 [&] { ParseChildren(Node, Doc); }, [&] { c.UnknownNodeEnd(Node); });
            return;
        }
        const auto path = AttrEnum(*Node, u"path", ST_PathShadeType::undefined);
        Pair([&](bool& Continue) { c.GradientPathBegin(path, Continue); }, [&] { ParseChildren(Node, Doc); },
             [&] { c.GradientPathEnd(); });
    });
    // Each entry of a style list, counted from 0; an effect style's own element is not reported,
    // only its children.
    const auto styleList = [this](void (C::*Begin)(int32_t, bool&), void (C::*End)(), bool ChildrenOnly) {
        return [this, Begin, End, ChildrenOnly](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
            C& c = *FDrawCallback;
            int32_t index = 0;
            for (const TXMLNodeRef& child : ChildElements(*Node)) {
                // The number is taken before the pair runs and belongs to the position alone, so
                // three fills are reported as 0, 1 and 2 whatever they contain.
                const int32_t at = index++;
                Pair([&](bool& Continue) { (c.*Begin)(at, Continue); },
                     [&] { ChildrenOnly ? ParseChildren(child, Doc) : ParseChild(child, Doc); },
                     [&] { (c.*End)(); });
            }
        };
    };
    AddNodeHandler(u"fillStyleLst", styleList(&C::FillStyleBegin, &C::FillStyleEnd, false));
    AddNodeHandler(u"bgFillStyleLst", styleList(&C::BgFillStyleBegin, &C::BgFillStyleEnd, false));
    AddNodeHandler(u"lnStyleLst", styleList(&C::LnStyleBegin, &C::LnStyleEnd, false));
    AddNodeHandler(u"effectStyleLst", styleList(&C::EffectStyleBegin, &C::EffectStyleEnd, true));
    // A mere wrapper: it sends no notice, and its children are reported as if they stood in its
    // place.
    AddNodeHandler(u"themeElements",
                   [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) { ParseChildren(Node, Doc); });
    AddNodeHandler(u"objectDefaults", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        // An objectDefaults without child elements is left out; one with content is passed on as
        // an unknown node.
        if (!ChildElements(*Node).empty())
            UnknownNode(Node, Doc);
    });
    AddNodeHandler(u"gsLst", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FDrawCallback;
        for (const TXMLNodeRef& stop : ChildElements(*Node)) {
            // The stops are handled right here, with no handler for gs. An entry with another name
            // or without a position is passed over along with its colour.
            if (stop->LocalName() != u"gs" || !stop->HasAttribute(u"pos"))
                continue;
            Pair([&](bool& Continue) { c.GradientStopBegin(stop->GetAttribute(u"pos"), Continue); },
                 [&] { ParseChildren(stop, Doc); }, [&] { c.GradientStopEnd(); });
        }
    });
    AddNodeHandler(u"inv", leaf(&C::Inv));
    AddNodeHandler(u"gray", leaf(&C::Gray));
    AddNodeHandler(u"gamma", leaf(&C::Gamma));
    AddNodeHandler(u"invGamma", leaf(&C::InvGamma));
    const std::pair<const char16_t*, void (C::*)(TOOXText)> transforms[] = {
        {u"tint", &C::Tint},         {u"shade", &C::Shade},       {u"alpha", &C::Alpha},
        {u"alphaOff", &C::AlphaOff}, {u"alphaMod", &C::AlphaMod}, {u"hueMod", &C::HueMod},
        {u"sat", &C::Sat},           {u"satOff", &C::SatOff},     {u"satMod", &C::SatMod},
        {u"lum", &C::Lum},           {u"lumOff", &C::LumOff},     {u"lumMod", &C::LumMod},
        {u"red", &C::Red},           {u"redOff", &C::RedOff},     {u"redMod", &C::RedMod},
        {u"green", &C::Green},       {u"greenOff", &C::GreenOff}, {u"greenMod", &C::GreenMod},
        {u"blue", &C::Blue},         {u"blueOff", &C::BlueOff},   {u"blueMod", &C::BlueMod}};
    // These transforms hand over val as the text in the file, so the callback has to interpret it.
    // Those whose notice takes a number, hue and hueOff, are registered separately below.
    for (const auto& [name, notice] : transforms)
        AddNodeHandler(name, [this, notice](const TXMLNodeRef& Node, TktOOXDoc&) {
            ((*FDrawCallback).*notice)(Node->GetAttribute(u"val"));
        });
    AddNodeHandler(u"hue", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        FDrawCallback->Hue(RequiredAttrInt(*Node, u"val"));
    });
    AddNodeHandler(u"hueOff", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        FDrawCallback->HueOff(RequiredAttrInt(*Node, u"val"));
    });
    AddPair(u"duotone", &C::DuotoneBegin, &C::DuotoneEnd);
    AddPair(u"fill", &C::TcStyleFillBegin, &C::TcStyleFillEnd);
    AddNodeHandler(u"glow", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FDrawCallback;
        // A glow without a radius counts as 0, whereas softEdge below requires one. Both are read
        // as 64-bit values.
        const int64_t rad = AttrInt64(*Node, u"rad", 0);
        Pair([&](bool& Continue) { c.GlowBegin(rad, Continue); }, [&] { ParseChildren(Node, Doc); },
             [&] { c.GlowEnd(); });
    });
    AddNodeHandler(u"softEdge", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        FDrawCallback->SoftEdge(RequiredAttrInt64(*Node, u"rad"));
    });
    const std::tuple<const char16_t*, void (C::*)(const TktOOXLineProperties&, bool&), void (C::*)()>
        borders[] = {{u"lnB", &C::LnBBegin, &C::LnBEnd}, {u"lnBlToTr", &C::LnBlToTrBegin, &C::LnBlToTrEnd},
                     {u"lnL", &C::LnLBegin, &C::LnLEnd}, {u"lnR", &C::LnRBegin, &C::LnREnd},
                     {u"lnT", &C::LnTBegin, &C::LnTEnd}, {u"lnTlToBr", &C::LnTlToBrBegin, &C::LnTlToBrEnd}};
    for (const auto& [name, begin, end] : borders)
        AddNodeHandler(name, [this, begin, end](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
            C& c = *FDrawCallback;
            // Cell borders get a typed record with the gaps filled in: an lnL with only w 12700
            // arrives as 12700, sq, sng, ctr. The ln element further down passes on its attributes
            // as they are.
            const TktOOXLineProperties line{AttrInt(*Node, u"w", 0), AttrEnum(*Node, u"cap", ST_LineCap::sq),
                                            AttrEnum(*Node, u"cmpd", ST_CompoundLine::sng),
                                            AttrEnum(*Node, u"algn", ST_PenAlignment::ctr)};
            Pair([&](bool& Continue) { (c.*begin)(line, Continue); }, [&] { ParseChildren(Node, Doc); },
                 [&] { (c.*end)(); });
        });
    const auto shadow = [this](void (C::*Begin)(bool&), void (C::*End)()) {
        return [this, Begin, End](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
            C& c = *FDrawCallback;
            AttributeBracket(
                Node, Doc, [&](bool& Continue) { (c.*Begin)(Continue); },
                [&](TOOXProps Attributes) { c.ShdwAttributes(Attributes); }, [&] { (c.*End)(); });
        };
    };
    AddNodeHandler(u"outerShdw", shadow(&C::OuterShdwBegin, &C::OuterShdwEnd));
    AddNodeHandler(u"innerShdw", shadow(&C::InnerShdwBegin, &C::InnerShdwEnd));
    // Builds handlers for rectangles given as four inset texts, sent in the order left, top,
    // right, bottom. OnlyWhenGiven suppresses the notice when no side is present.
    const auto rect = [this](void (C::*Notice)(TOOXText, TOOXText, TOOXText, TOOXText), bool OnlyWhenGiven) {
        return [this, Notice, OnlyWhenGiven](const TXMLNodeRef& Node, TktOOXDoc&) {
            const auto side = [&](const char16_t* Name) {
                // A side left out becomes "0%". A srcRect with only l "10000" is sent as "10000",
                // "0%", "0%", "0%", so both plain numbers and percent texts can reach the
                // callback.
                return Node->HasAttribute(Name) ? Node->GetAttribute(Name) : std::u16string(u"0%");
            };
            if (OnlyWhenGiven && !Node->HasAttribute(u"l") && !Node->HasAttribute(u"t") &&
                !Node->HasAttribute(u"r") && !Node->HasAttribute(u"b"))
                return;
            ((*FDrawCallback).*Notice)(side(u"l"), side(u"t"), side(u"r"), side(u"b"));
        };
    };
    AddNodeHandler(u"fillToRect", rect(&C::FillToRect, false));
    AddNodeHandler(u"tileRect", rect(&C::TileRect, false));
    // A srcRect without sides sends nothing, while the two above then report four times "0%".
    AddNodeHandler(u"srcRect", rect(&C::SrcRect, true));
    AddNodeHandler(u"videoFile", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        std::u16string link;
        RelationshipAttribute(*Node, u"link", link);
        const std::u16string target = Doc.Relationships().FindTarget(link);
        // A video whose relationship gives no target is left out without an error.
        if (!target.empty())
            FDrawCallback->VideoFile(target);
    });
    AddNodeHandler(u"spAutoFit", leaf(&C::SpAutoFit));
    AddNodeHandler(u"normAutofit", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        // Missing values are filled in as full font size and no reduction of line spacing.
        FDrawCallback->NormAutofit(
            Node->HasAttribute(u"fontScale") ? Node->GetAttribute(u"fontScale") : u"100%",
            Node->HasAttribute(u"lnSpcReduction") ? Node->GetAttribute(u"lnSpcReduction") : u"0%");
    });
    const auto props = [this](void (C::*Notice)(TOOXProps), bool Always) {
        return [this, Notice, Always](const TXMLNodeRef& Node, TktOOXDoc&) {
            const auto attributes = AttributesToPropertySet(*Node);
            // With Always set, an element without attributes still sends its notice with a null
            // pointer. This holds for the group and graphic frame locks; the other three stay
            // silent in that case.
            if (attributes || Always)
                ((*FDrawCallback).*Notice)(attributes.get());
        };
    };
    AddNodeHandler(u"spLocks", props(&C::SpLocks, false));
    AddNodeHandler(u"cxnSpLocks", props(&C::CxnSpLocks, false));
    AddNodeHandler(u"picLocks", props(&C::PicLocks, false));
    AddNodeHandler(u"grpSpLocks", props(&C::GrpSpLocks, true));
    AddNodeHandler(u"graphicFrameLocks", props(&C::GraphicFrameLocks, true));
    // Builds the names lvl1pPr to lvl9pPr; for level 3, u'0' + 3 is the character '3'. One
    // character is all the name has room for, so this can't go beyond 9. The callback gets the
    // level counted from 1.
    for (int level = 1; level <= 9; ++level)
        AddNodeHandler(u"lvl" + std::u16string(1, static_cast<char16_t>(u'0' + level)) + u"pPr",
                       [this, level](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
                           C& c = *FDrawCallback;
                           AttributeBracket(
                               Node, Doc, [&](bool& Continue) { c.LvlPPrBegin(level, Continue); },
                               [&](TOOXProps Attributes) { c.LvlPPrAttributes(Attributes); },
                               [&] { c.LvlPPrEnd(); });
                       });
    const auto spacing = [this](void (C::*Notice)(const TktOOXTextSpacing&)) {
        return [this, Notice](const TXMLNodeRef& Node, TktOOXDoc&) {
            const IXMLNodes children = ChildElements(*Node);
            // Spacing is given by a child element, so without one there is nothing to report.
            if (children.empty())
                return;
            TktOOXTextSpacing value;
            // Only the first child counts, and anything other than spcPts is taken as a
            // percentage. An lnSpc holding spcPct with val "90000" gives percent and the text
            // "90000", not yet converted.
            value.SpacingType = children.front()->LocalName() == u"spcPts" ? TktOOXTextSpacingType::points
                                                                           : TktOOXTextSpacingType::percent;
            value.val = children.front()->GetAttribute(u"val");
            ((*FDrawCallback).*Notice)(value);
        };
    };
    AddNodeHandler(u"lnSpc", spacing(&C::LnSpc));
    AddNodeHandler(u"spcBef", spacing(&C::SpcBef));
    AddNodeHandler(u"spcAft", spacing(&C::SpcAft));
    AddNodeHandler(u"buChar", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        FDrawCallback->BuChar(Node->GetAttribute(u"char"));
    });
    AddNodeHandler(u"buSzPct", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        FDrawCallback->BuSzPct(Node->GetAttribute(u"val"));
    });
    AddNodeHandler(u"buSzPts", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        // Sent as a number, 0 if missing, whereas buSzPct passes on its text.
        FDrawCallback->BuSzPts(AttrInt(*Node, u"val", 0));
    });
    AddNodeHandler(u"buFont", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        // The temporary property set lives until the end of the full statement, so the pointer is
        // valid during the call but must not be kept.
        FDrawCallback->BuFont(Node->GetAttribute(u"typeface"), AttributesToPropertySet(*Node).get());
    });
    AddNodeHandler(u"tab", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        FDrawCallback->Tab(AttrEnum(*Node, u"algn", ST_TextTabAlignType::undefined),
                           Node->GetAttribute(u"pos"));
    });
    for (const char16_t* font : {u"latin", u"ea", u"cs"})
        AddNodeHandler(font, [this](const TXMLNodeRef& Node, TktOOXDoc&) {
            // The three script fonts share one notice and are told apart by the element name. One
            // without attributes is not reported.
            if (const auto attributes = AttributesToPropertySet(*Node))
                FDrawCallback->TextFont(Node->LocalName(), attributes.get());
        });
    AddNodeHandler(u"font", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        // A font with both script and typeface is a theme's entry for one script. Any other is
        // reported as unknown if it has child elements, and otherwise not at all.
        if (Node->HasAttribute(u"script") && Node->HasAttribute(u"typeface"))
            FDrawCallback->ScriptFont(Node->GetAttribute(u"script"), Node->GetAttribute(u"typeface"));
        else if (!ChildElements(*Node).empty())
            UnknownNode(Node, Doc);
    });
    AddNodeHandler(u"solidFill", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        // A fill without a colour element inside is not reported, so the callback sees no empty
        // solid fill.
        if (ChildElements(*Node).empty())
            return;
        C& c = *FDrawCallback;
        Pair([&](bool& Continue) { c.SolidFillBegin(Continue); }, [&] { ParseChildren(Node, Doc); },
             [&] { c.SolidFillEnd(); });
    });
    // These names must match the table in ColorChoiceOf; one added only here would be reported
    // without its kind being set. Transforms such as tint are children and arrive between the two
    // colour notices.
    for (const char16_t* kind : {u"scrgbClr", u"srgbClr", u"hslClr", u"sysClr", u"schemeClr", u"prstClr"})
        AddNodeHandler(kind, [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
            C& c = *FDrawCallback;
            const TktOOXColorChoice color = ColorChoiceOf(*Node);
            Pair([&](bool& Continue) { c.ColorBegin(color, Continue); }, [&] { ParseChildren(Node, Doc); },
                 [&] { c.ColorEnd(); });
        });
    const auto named = [this](void (C::*Begin)(TOOXText, bool&), void (C::*End)()) {
        return [this, Begin, End](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
            C& c = *FDrawCallback;
            Pair([&](bool& Continue) { (c.*Begin)(Node->GetAttribute(u"name"), Continue); },
                 [&] { ParseChildren(Node, Doc); }, [&] { (c.*End)(); });
        };
    };
    AddNodeHandler(u"theme", named(&C::ThemeBegin, &C::ThemeEnd));
    AddNodeHandler(u"fontScheme", named(&C::FontSchemeBegin, &C::FontSchemeEnd));
    AddNodeHandler(u"fmtScheme", named(&C::FmtSchemeBegin, &C::FmtSchemeEnd));
    AddNodeHandler(u"clrScheme", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        TktOOXColorScheme scheme;
        // Each row points into the local scheme, so the loop below fills the record directly.
        const std::pair<const char16_t*, TktOOXColorChoice*> slots[] = {
            {u"dk1", &scheme.dk1},         {u"lt1", &scheme.lt1},         {u"dk2", &scheme.dk2},
            {u"lt2", &scheme.lt2},         {u"accent1", &scheme.accent1}, {u"accent2", &scheme.accent2},
            {u"accent3", &scheme.accent3}, {u"accent4", &scheme.accent4}, {u"accent5", &scheme.accent5},
            {u"accent6", &scheme.accent6}, {u"hlink", &scheme.hlink},     {u"folHlink", &scheme.folHlink}};
        // A slot that is missing or has no colour inside keeps its initial value. Only the first
        // element in a slot is read, and transforms below it are not taken over.
        for (const auto& [name, slot] : slots)
            if (const TXMLNodeRef child = FindChildNS(*Node, name, KTOOXNamespace::DrawingML))
                if (const IXMLNodes colors = ChildElements(*child); !colors.empty())
                    *slot = ColorChoiceOf(*colors.front());
        // The whole scheme goes out in one notice. Its children are not parsed, so its colours
        // don't show up as separate colour notices.
        FDrawCallback->ClrScheme(Node->GetAttribute(u"name"), scheme);
    });
    AddNodeHandler(u"ln", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FDrawCallback;
        AttributeBracket(
            Node, Doc, [&](bool& Continue) { c.LnBegin(Continue); },
            [&](TOOXProps Attributes) { c.LnAttributes(Attributes); }, [&] { c.LnEnd(); });
    });
    AddNodeHandler(u"prstDash", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        ST_PresetLineDashVal value{};
        // An unknown dash name sends nothing, so the callback keeps whatever it had before.
        if (TktOOXSimpleType<ST_PresetLineDashVal>::TryGetValueFromStr(Node->GetAttribute(u"val"), value))
            FDrawCallback->PrstDash(value);
    });
    AddNodeHandler(u"headEnd", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        FDrawCallback->LineHeadEnd(LineEndOf(*Node));
    });
    AddNodeHandler(u"tailEnd", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        FDrawCallback->LineTailEnd(LineEndOf(*Node));
    });
    AddNodeHandler(u"miter", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        FDrawCallback->LineJoinMiter(Node->GetAttribute(u"lim"));
    });
    AddNodeHandler(u"lin", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        FDrawCallback->Lin(AttrInt(*Node, u"ang", 0), AttrBool(*Node, u"scaled", false));
    });
    AddNodeHandler(u"stretch", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        const TXMLNodeRef rect = FindChildNS(*Node, u"fillRect", KTOOXNamespace::DrawingML);
        // The notice is sent with or without a fillRect, with a null pointer if there is none. The
        // temporary property set lasts until the call has returned and no longer.
        FDrawCallback->Stretch(rect ? AttributesToPropertySet(*rect).get() : nullptr);
    });
    AddNodeHandler(u"prstGeom", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FDrawCallback;
        // The node goes along with the preset name, so the callback can read the geometry itself;
        // its children are still parsed afterwards.
        Pair([&](bool& Continue) { c.PrstGeomBegin(Node->GetAttribute(u"prst"), Node, Continue); },
             [&] { ParseChildren(Node, Doc); }, [&] { c.PrstGeomEnd(); });
    });
    AddNodeHandler(u"custGeom", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FDrawCallback;
        Pair([&](bool& Continue) { c.CustGeomBegin(Node, Continue); }, [&] { ParseChildren(Node, Doc); },
             [&] { c.CustGeomEnd(); });
    });
    AddNodeHandler(u"gradFill", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FDrawCallback;
        // A gradient without these attributes is reported as not flipped and not rotating with its
        // shape.
        const auto flip = AttrEnum(*Node, u"flip", ST_TileFlipMode::none);
        const bool rot = AttrBool(*Node, u"rotWithShape", false);
        Pair([&](bool& Continue) { c.GradFillBegin(flip, rot, Continue); }, [&] { ParseChildren(Node, Doc); },
             [&] { c.GradFillEnd(); });
    });
    AddNodeHandler(u"blipFill", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FDrawCallback;
        const int32_t dpi = AttrInt(*Node, u"dpi", 0);
        const bool rot = AttrBool(*Node, u"rotWithShape", false);
        Pair([&](bool& Continue) { c.BlipFillBegin(dpi, rot, Continue); }, [&] { ParseChildren(Node, Doc); },
             [&] { c.BlipFillEnd(); });
    });
    AddNodeHandler(u"tile", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        // Scales and offsets are passed on as text. A missing alignment is reported as undefined,
        // so the callback can tell it from a stated one, while a missing flip becomes none.
        FDrawCallback->Tile(AttrEnum(*Node, u"algn", ST_RectAlignment::undefined),
                            AttrEnum(*Node, u"flip", ST_TileFlipMode::none), Node->GetAttribute(u"sx"),
                            Node->GetAttribute(u"sy"), Node->GetAttribute(u"tx"), Node->GetAttribute(u"ty"));
    });
    AddNodeHandler(u"tblStyle", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FDrawCallback;
        Pair(
            [&](bool& Continue) {
                c.TblStyleBegin(Node->GetAttribute(u"styleId"), Node->GetAttribute(u"styleName"), Continue);
            },
            [&] { ParseChildren(Node, Doc); }, [&] { c.TblStyleEnd(); });
    });
    AddNodeHandler(u"tcTxStyle", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FDrawCallback;
        // Bold and italic have three states here: a missing attribute gives def, which the
        // callback can tell apart from an explicit off.
        const auto b = AttrEnum(*Node, u"b", ST_OnOffStyleType::def),
                   i = AttrEnum(*Node, u"i", ST_OnOffStyleType::def);
        Pair([&](bool& Continue) { c.TcTxStyleBegin(b, i, Continue); }, [&] { ParseChildren(Node, Doc); },
             [&] { c.TcTxStyleEnd(); });
    });
}
