#include "powerpoint/ooxml/KT.OfficeOpenXML.Parser.Draw.h"

#include "base/settings/KT.PropertySet.h"

TktOfficeParserDrawing::TktOfficeParserDrawing(TktOOXPackage& Package,
                                               const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                                               TktOOXDoc& Doc, TXMLNodeRef Node)
    : TktOfficeParserBase(Package, Callback, std::u16string(KTOOXNamespace::DrawingML)),
      FDrawCallback(std::dynamic_pointer_cast<IktOOXParseDrawingCallback>(Callback)), FDoc(Doc),
      FNode(std::move(Node)) {
    if (!FDrawCallback)
        throw TraceRaise(EktOOXParseError(u"Invalid callback."));
    RegisterNodeHandlers();
}

void TktOfficeParserDrawing::Build() {
    ParseChild(FNode, FDoc);
}

void TktOfficeParserDrawing::ParseChildrenAsDrawingML(
    TktOOXPackage& Package, const std::shared_ptr<IktOOXParseBaseCallback>& Callback, const TXMLNodeRef& Node,
    TktOOXDoc& Doc) {
    const TNestingGuard nesting;
    TktOfficeParserDrawing parser(Package, Callback, Doc, Node);
    parser.ParseChildren(Node, Doc);
}

void TktOfficeParserDrawing::ParseParentAsDrawingML(TktOOXPackage& Package,
                                                    const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                                                    const TXMLNodeRef& Node, TktOOXDoc& Doc) {
    const TNestingGuard nesting;
    TktOfficeParserDrawing parser(Package, Callback, Doc, Node);
    parser.Build();
}

void TktOfficeParserDrawing::AddPair(std::u16string Name, void (IktOOXParseDrawingCallback::*Begin)(bool&),
                                     void (IktOOXParseDrawingCallback::*End)()) {
    AddNodeHandler(std::move(Name), [this, Begin, End](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        IktOOXParseDrawingCallback& callback = *FDrawCallback;
        Pair([&](bool& Continue) { (callback.*Begin)(Continue); }, [&] { ParseChildren(Node, Doc); },
             [&] { (callback.*End)(); });
    });
}

void TktOfficeParserDrawing::RegisterNodeHandlers() {
    using C = IktOOXParseDrawingCallback;
    AddPair(u"p", &C::ParagraphBegin, &C::ParagraphEnd);
    AddPair(u"r", &C::TextRunBegin, &C::TextRunEnd);
    AddPair(u"lstStyle", &C::LstStyleBegin, &C::LstStyleEnd);
    AddPair(u"txBody", &C::TxBodyBegin, &C::TxBodyEnd);
    AddPair(u"graphicData", &C::GraphicDataBegin, &C::GraphicDataEnd);
    AddPair(u"tbl", &C::TableBegin, &C::TableEnd);
    AddPair(u"tblGrid", &C::TblGridBegin, &C::TblGridEnd);
    AddNodeHandler(u"t", [this](const TXMLNodeRef& Node, TktOOXDoc&) { FDrawCallback->Text(Node->Text()); });
    AddNodeHandler(u"br", [this](const TXMLNodeRef&, TktOOXDoc&) { FDrawCallback->Text(u"\v"); });
    const auto properties = [this](bool Paragraph, bool IsDefault) {
        return [this, Paragraph, IsDefault](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
            C& c = *FDrawCallback;
            Pair(
                [&](bool& Continue) {
                    Paragraph ? c.PPrBegin(IsDefault, Continue) : c.RPrBegin(IsDefault, Continue);
                },
                [&] {
                    if (const auto attributes = AttributesToPropertySet(*Node))
                        Paragraph ? c.PPrAttributes(IsDefault, attributes.get())
                                  : c.RPrAttributes(IsDefault, attributes.get());
                    ParseChildren(Node, Doc);
                },
                [&] { Paragraph ? c.PPrEnd() : c.RPrEnd(); });
        };
    };
    AddNodeHandler(u"pPr", properties(true, false));
    AddNodeHandler(u"defPPr", properties(true, true));
    AddNodeHandler(u"rPr", properties(false, false));
    AddNodeHandler(u"defRPr", properties(false, true));
    AddNodeHandler(u"endParaRPr", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FDrawCallback;
        Pair([&](bool& Continue) { c.EndParaRPrBegin(Continue); },
             [&] {
                 if (const auto attributes = AttributesToPropertySet(*Node))
                     c.EndParaRPrAttributes(attributes.get());
                 ParseChildren(Node, Doc);
             },
             [&] { c.EndParaRPrEnd(); });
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
        const bool flipH = AttrBool(*Node, u"flipH", false), flipV = AttrBool(*Node, u"flipV", false);
        const int32_t rot = AttrInt(*Node, u"rot", 0);
        Pair([&](bool& Continue) { c.XfrmBegin(flipH, flipV, rot, Node, Continue); },
             [&] { ParseChildren(Node, Doc); }, [&] { c.XfrmEnd(Node); });
    });
    AddNodeHandler(u"blip", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        const std::u16string id = Node->GetAttribute(u"r:embed");
        if (id.empty())
            return;
        const std::u16string target = Doc.Relationships().FindTarget(id);
        C& c = *FDrawCallback;
        Pair([&](bool& Continue) { c.BlipBegin(target, Continue); }, [&] { ParseChildren(Node, Doc); },
             [&] { c.BlipEnd(); });
    });
    AddNodeHandler(u"hlinkClick", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        const std::u16string id = Node->GetAttribute(u"r:id");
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
        if (!attributes && !Node->HasChildNodes())
            return;
        C& c = *FDrawCallback;
        Pair([&](bool& Continue) { c.BodyPrBegin(attributes.get(), Continue); },
             [&] { ParseChildren(Node, Doc); }, [&] { c.BodyPrEnd(); });
    });
    AddNodeHandler(u"tblPr", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        const auto attributes = AttributesToPropertySet(*Node);
        C& c = *FDrawCallback;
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
        if (!attributes && !Node->HasChildNodes())
            return;
        C& c = *FDrawCallback;
        Pair([&](bool& Continue) { c.TcPrBegin(attributes.get(), Continue); },
             [&] { ParseChildren(Node, Doc); }, [&] { c.TcPrEnd(); });
    });
}
