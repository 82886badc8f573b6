#include "powerpoint/ooxml/KT.OfficeOpenXML.Parser.Anim.h"

#include "base/settings/KT.PropertySet.h"
#include "powerpoint/ooxml/KT.OfficeOpenXML.Parser.Draw.h"

#include <cmath>
#include <cstdlib>

namespace {

[[noreturn]] void RaiseParse(std::u16string Message) {
    throw TraceRaise(EktOOXParseError(std::move(Message)));
}

// A decimal number with "." as separator, whatever the locale; false when the text is not one.
bool ReadDecimal(std::u16string_view Text, double& Value) {
    std::string ascii;
    for (const char16_t c : Text) {
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E'))
            return false;
        ascii += static_cast<char>(c);
    }
    if (ascii.empty())
        return false;
    // strtod reads "." only in the C locale, which this program never leaves for numbers.
    char* end = nullptr;
    Value = std::strtod(ascii.c_str(), &end);
    return end == ascii.c_str() + ascii.size() && std::isfinite(Value);
}

int64_t Int64OrMinusOne(const IXMLNode& Node) {
    try {
        return AttrInt64(Node, u"val", -1);
    } catch (const EktOOXParseError&) {
        return -1;
    }
}

} // namespace

TktOfficeParserAnim::TktOfficeParserAnim(TktOOXPackage& Package,
                                         const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                                         TktOOXDoc* Document, TXMLNodeRef ParentNode)
    : TktOfficeParserBase(Package, Callback, std::u16string(KTOOXNamespace::PresentationML)),
      FAnimCallback(std::dynamic_pointer_cast<IktOOXParsePresentationCallback>(Callback)),
      FDocument(Document), FParentNode(std::move(ParentNode)) {
    if (!FAnimCallback)
        RaiseParse(u"Invalid callback.");
    RegisterNodeHandlers();
}

std::unique_ptr<TktOfficeParserAnim>
TktOfficeParserAnim::CreateAnim(TktOOXPackage& Package,
                                const std::shared_ptr<IktOOXParseBaseCallback>& Callback, TktOOXDoc* Document,
                                TXMLNodeRef ParentNode) {
    return std::unique_ptr<TktOfficeParserAnim>(
        new TktOfficeParserAnim(Package, Callback, Document, std::move(ParentNode)));
}

void TktOfficeParserAnim::Build() {
    if (!FParentNode || FDocument == nullptr)
        RaiseParse(u"Animation parent node not assigned");
    const TNestingGuard nesting;
    ParseChildren(FParentNode, *FDocument);
}

void TktOfficeParserAnim::ParseChildrenAsAnim(TktOOXPackage& Package,
                                              const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                                              const TXMLNodeRef& Node, TktOOXDoc& Doc) {
    CreateAnim(Package, Callback, &Doc, Node)->Build();
}

void TktOfficeParserAnim::ParseParentAsAnim(TktOOXPackage& Package,
                                            const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                                            const TXMLNodeRef& Node, TktOOXDoc& Doc) {
    const TNestingGuard nesting;
    CreateAnim(Package, Callback, &Doc, Node)->ParseChild(Node, Doc);
}

void TktOfficeParserAnim::AddPair(std::u16string Name, void (IktOOXParsePresentationCallback::*Begin)(bool&),
                                  void (IktOOXParsePresentationCallback::*End)()) {
    AddNodeHandler(std::move(Name), [this, Begin, End](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        IktOOXParsePresentationCallback& c = *FAnimCallback;
        Pair([&](bool& Continue) { (c.*Begin)(Continue); }, [&] { ParseChildren(Node, Doc); },
             [&] { (c.*End)(); });
    });
}

void TktOfficeParserAnim::RegisterNodeHandlers() {
    using C = IktOOXParsePresentationCallback;
    AddPair(u"tnLst", &C::TnLstBegin, &C::TnLstEnd);
    AddPair(u"par", &C::ParBegin, &C::ParEnd);
    AddPair(u"childTnLst", &C::ChildTnLstBegin, &C::ChildTnLstEnd);
    AddPair(u"stCondLst", &C::StCondLstBegin, &C::StCondLstEnd);
    AddPair(u"nextCondLst", &C::NextCondLstBegin, &C::NextCondLstEnd);
    AddPair(u"prevCondLst", &C::PrevCondLstBegin, &C::PrevCondLstEnd);
    AddPair(u"tgtEl", &C::TgtElBegin, &C::TgtElEnd);
    AddPair(u"txEl", &C::TxElBegin, &C::TxElEnd);
    AddPair(u"tavLst", &C::TavLstBegin, &C::TavLstEnd);
    AddPair(u"attrNameLst", &C::AttrNameLstBegin, &C::AttrNameLstEnd);
    AddPair(u"set", &C::SetBegin, &C::SetEnd);
    AddPair(u"bldLst", &C::BldLstBegin, &C::BldLstEnd);
    const auto withProps = [this](void (C::*Begin)(TOOXProps, bool&), void (C::*End)(), bool Always) {
        return [this, Begin, End, Always](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
            const auto attributes = AttributesToPropertySet(*Node);
            if (!Always && !attributes && ChildElements(*Node).empty())
                return;
            C& c = *FAnimCallback;
            Pair([&](bool& Continue) { (c.*Begin)(attributes.get(), Continue); },
                 [&] { ParseChildren(Node, Doc); }, [&] { (c.*End)(); });
        };
    };
    AddNodeHandler(u"cTn", withProps(&C::CTnBegin, &C::CTnEnd, false));
    AddNodeHandler(u"cBhvr", withProps(&C::CBhvrBegin, &C::CBhvrEnd, false));
    AddNodeHandler(u"animRot", withProps(&C::AnimRotBegin, &C::AnimRotEnd, true));
    const auto pair = [this](const TXMLNodeRef& Node, TktOOXDoc& Doc, auto Begin, auto End) {
        Pair(
            Begin, [&] { ParseChildren(Node, Doc); }, End);
    };
    AddNodeHandler(u"seq", [this, pair](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        const bool concurrent = AttrBool(*Node, u"concurrent", false);
        const auto next = AttrEnum(*Node, u"nextAc", ST_TLNextActionType::none);
        const auto prev = AttrEnum(*Node, u"prevAc", ST_TLPreviousActionType::none);
        pair(
            Node, Doc, [&](bool& Continue) { FAnimCallback->SeqBegin(concurrent, next, prev, Continue); },
            [&] { FAnimCallback->SeqEnd(); });
    });
    AddNodeHandler(u"cond", [this, pair](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        const auto evt = AttrEnum(*Node, u"evt", ST_TLTriggerEvent::undefined);
        pair(
            Node, Doc,
            [&](bool& Continue) { FAnimCallback->CondBegin(Node->GetAttribute(u"delay"), evt, Continue); },
            [&] { FAnimCallback->CondEnd(); });
    });
    AddNodeHandler(u"endSync", [this, pair](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        const auto evt = AttrEnum(*Node, u"evt", ST_TLTriggerEvent::undefined);
        pair(
            Node, Doc,
            [&](bool& Continue) { FAnimCallback->EndSyncBegin(Node->GetAttribute(u"delay"), evt, Continue); },
            [&] { FAnimCallback->EndSyncEnd(); });
    });
    AddNodeHandler(u"tn", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        RequiredAttributeText(*Node, u"val");
        FAnimCallback->Tn(AttrInt64(*Node, u"val", 0));
    });
    AddNodeHandler(u"rtn", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        ST_TLTriggerRuntimeNode value{};
        if (TktOOXSimpleType<ST_TLTriggerRuntimeNode>::TryGetValueFromStr(Node->GetAttribute(u"val"), value))
            FAnimCallback->Rtn(value);
    });
    AddNodeHandler(u"cmd", [this, pair](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        const auto type = AttrEnum(*Node, u"type", ST_TLCommandType::undefined);
        pair(
            Node, Doc,
            [&](bool& Continue) { FAnimCallback->CmdBegin(type, Node->GetAttribute(u"cmd"), Continue); },
            [&] { FAnimCallback->CmdEnd(); });
    });
    AddNodeHandler(u"spTgt", [this, pair](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        RequiredAttributeText(*Node, u"spid");
        const int64_t spid = AttrInt64(*Node, u"spid", 0);
        pair(
            Node, Doc, [&](bool& Continue) { FAnimCallback->SpTgtBegin(spid, Continue); },
            [&] { FAnimCallback->SpTgtEnd(); });
    });
    AddNodeHandler(u"sldTgt", [this](const TXMLNodeRef&, TktOOXDoc&) { FAnimCallback->SldTgt(); });
    AddNodeHandler(u"anim", [this, pair](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        const auto calc = AttrEnum(*Node, u"calcmode", ST_TLAnimateBehaviorCalcMode::undefined);
        const auto type = AttrEnum(*Node, u"valueType", ST_TLAnimateBehaviorValueType::undefined);
        pair(
            Node, Doc,
            [&](bool& Continue) {
                FAnimCallback->AnimBegin(Node->GetAttribute(u"by"), Node->GetAttribute(u"from"),
                                         Node->GetAttribute(u"to"), calc, type, Continue);
            },
            [&] { FAnimCallback->AnimEnd(); });
    });
    AddNodeHandler(u"animEffect", [this, pair](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        const auto transition = AttrEnum(*Node, u"transition", ST_TLAnimateEffectTransition::undefined);
        pair(
            Node, Doc,
            [&](bool& Continue) {
                FAnimCallback->AnimEffectBegin(transition, Node->GetAttribute(u"filter"),
                                               Node->GetAttribute(u"prLst"), Continue);
            },
            [&] { FAnimCallback->AnimEffectEnd(); });
    });
    AddNodeHandler(u"pRg", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        RequiredAttributeText(*Node, u"st");
        RequiredAttributeText(*Node, u"end");
        FAnimCallback->ParagraphRange(AttrInt64(*Node, u"st", 0), AttrInt64(*Node, u"end", 0));
    });
    AddNodeHandler(u"iterate", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        const auto type = AttrEnum(*Node, u"type", ST_IterateType::el);
        bool backwards = false;
        try {
            backwards = AttrBool(*Node, u"backwards", false);
        } catch (const EktOOXParseError&) {
        }
        int64_t tmAbs = -1, tmPct = -1;
        for (const TXMLNodeRef& child : ChildElements(*Node)) {
            if (!child->HasAttribute(u"val"))
                continue;
            const std::u16string val = child->GetAttribute(u"val");
            if (child->LocalName() == u"tmAbs") {
                tmAbs = Int64OrMinusOne(*child);
            } else if (child->LocalName() == u"tmPct") {
                double percent = 0;
                if (val.ends_with(u'%'))
                    tmPct = ReadDecimal(std::u16string_view(val).substr(0, val.size() - 1), percent) &&
                                    std::fabs(percent) < 9e12
                                ? std::llround(percent * 1000)
                                : -1;
                else
                    tmPct = Int64OrMinusOne(*child);
            }
        }
        FAnimCallback->Iterate(type, backwards, tmAbs, tmPct);
    });
    AddNodeHandler(u"video", [this, pair](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        const bool full = AttrBool(*Node, u"fullScrn", false);
        pair(
            Node, Doc, [&](bool& Continue) { FAnimCallback->VideoBegin(full, Continue); },
            [&] { FAnimCallback->VideoEnd(); });
    });
    AddNodeHandler(u"cMediaNode", [this, pair](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        const bool mute = AttrBool(*Node, u"mute", false), show = AttrBool(*Node, u"showWhenStopped", true);
        const std::u16string vol = Node->HasAttribute(u"vol") ? Node->GetAttribute(u"vol") : u"50%";
        const int64_t numSld = AttrInt64(*Node, u"numSld", 1);
        pair(
            Node, Doc,
            [&](bool& Continue) { FAnimCallback->CMediaNodeBegin(mute, show, vol, numSld, Continue); },
            [&] { FAnimCallback->CMediaNodeEnd(); });
    });
    AddNodeHandler(u"tav", [this, pair](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        pair(
            Node, Doc,
            [&](bool& Continue) {
                FAnimCallback->TavBegin(Node->GetAttribute(u"fmla"), Node->GetAttribute(u"tm"), Continue);
            },
            [&] { FAnimCallback->TavEnd(); });
    });
    AddNodeHandler(u"val", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) { ParseChildren(Node, Doc); });
    AddNodeHandler(u"strVal", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        FAnimCallback->StrVal(Node->GetAttribute(u"val"));
    });
    AddNodeHandler(u"boolVal", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        FAnimCallback->BoolVal(AttrBool(*Node, u"val", false));
    });
    AddNodeHandler(u"intVal", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        RequiredAttributeText(*Node, u"val");
        FAnimCallback->IntVal(AttrInt64(*Node, u"val", 0));
    });
    AddNodeHandler(u"fltVal", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        double value = 0;
        if (!ReadDecimal(Node->GetAttribute(u"val"), value))
            RaiseParse(u"Invalid floating-point attribute");
        FAnimCallback->FltVal(static_cast<float>(value));
    });
    AddNodeHandler(u"clrVal", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FAnimCallback;
        Pair([&](bool& Continue) { c.ParseCallback_AnimTimeAnimateValueColorBegin(Continue); },
             [&] { TktOfficeParserDrawing::ParseChildrenAsDrawingML(FPackage, FCallback, Node, Doc); },
             [&] { c.ParseCallback_AnimTimeAnimateValueColorEnd(); });
    });
    AddNodeHandler(u"attrName",
                   [this](const TXMLNodeRef& Node, TktOOXDoc&) { FAnimCallback->AttrName(Node->Text()); });
    AddNodeHandler(u"to", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FAnimCallback;
        if (Node->HasAttribute(u"x") && Node->HasAttribute(u"y")) {
            c.ParseCallback_AnimSetXYTo(Node->GetAttribute(u"x"), Node->GetAttribute(u"y"));
            return;
        }
        const IXMLNodes children = ChildElements(*Node);
        if (children.empty())
            return;
        if (Doc.InNamespace(*children.front(), KTOOXNamespace::DrawingML))
            Pair([&](bool& Continue) { c.ParseCallback_AnimSetColorToBegin(Continue); },
                 [&] { TktOfficeParserDrawing::ParseChildrenAsDrawingML(FPackage, FCallback, Node, Doc); },
                 [&] { c.ParseCallback_AnimSetColorToEnd(); });
        else
            Pair([&](bool& Continue) { c.ToBegin(Continue); }, [&] { ParseChildren(Node, Doc); },
                 [&] { c.ToEnd(); });
    });
    AddNodeHandler(u"bldP", [this, pair](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        TktOOXAnimBuildParagraphAttributes a;
        RequiredAttributeText(*Node, u"spid");
        RequiredAttributeText(*Node, u"grpId");
        a.spid = AttrInt64(*Node, u"spid", 0);
        a.grpId = AttrInt64(*Node, u"grpId", 0);
        a.uiExpand = AttrBool(*Node, u"uiExpand", false);
        a.build = AttrEnum(*Node, u"build", ST_TLParaBuildType::whole);
        a.bldLvl = AttrInt(*Node, u"bldLvl", 1);
        a.animBg = AttrBool(*Node, u"animBg", false);
        a.autoUpdateAnimBg = AttrBool(*Node, u"autoUpdateAnimBg", true);
        a.rev = AttrBool(*Node, u"rev", false);
        if (Node->HasAttribute(u"advAuto"))
            a.advAuto = Node->GetAttribute(u"advAuto");
        pair(
            Node, Doc, [&](bool& Continue) { FAnimCallback->BldPBegin(a, Continue); },
            [&] { FAnimCallback->BldPEnd(); });
    });
}
