// The attribute commands of TaeInputManager: one attribute by selector on the selection, the
// caret or the whole document, the defaults of template styles, and what a selection has in
// common.
#include "richtext/input/KT.AdvEditInputManager.h"

#include <algorithm>
#include <cmath>

namespace {

using AV = TaeAttributeVar;

int32_t IntOf(const TVariant& V) {
    return static_cast<int32_t>(KTVar::ToInt64(V));
}
float FloatOf(const TVariant& V) {
    return static_cast<float>(KTVar::ToDouble(V));
}
bool BoolOf(const TVariant& V) {
    bool b = false;
    if (KTVar::TryToBool(V, b))
        return b;
    return KTVar::ToInt64(V) != 0;
}
TColor ColorOf(const TVariant& V) {
    return static_cast<TColor>(KTVar::ToInt64(V));
}

// The eight styles that switch on and off.
bool ToggleOf(AV Attribute, TaeToggle& T) {
    switch (Attribute) {
    case AV::avBold:
        T = TaeToggle::Bold;
        return true;
    case AV::avItalic:
        T = TaeToggle::Italic;
        return true;
    case AV::avStrikeThrough:
        T = TaeToggle::StrikeThrough;
        return true;
    case AV::avUnderline:
        T = TaeToggle::Underline;
        return true;
    case AV::avSuperscript:
        T = TaeToggle::Superscript;
        return true;
    case AV::avSubscript:
        T = TaeToggle::Subscript;
        return true;
    case AV::avStroke:
        T = TaeToggle::Stroke;
        return true;
    case AV::avShadow:
        T = TaeToggle::Shadow;
        return true;
    default:
        return false;
    }
}

bool Between(AV A, AV Low, AV High) {
    return A >= Low && A <= High;
}

std::u16string AttributeCaption(AV A) {
    switch (A) {
    case AV::avFont:
        return u"Font";
    case AV::avSize:
    case AV::avFontSizeAdjust:
    case AV::avFontSizeDefault:
    case AV::avFontSizeReset:
        return u"Text Size";
    case AV::avColor:
        return u"Text Color";
    case AV::avBGColor:
        return u"Text Background Color";
    case AV::avAlpha:
        return u"Opacity";
    case AV::avBold:
        return u"Bold";
    case AV::avItalic:
        return u"Italics";
    case AV::avStrikeThrough:
        return u"Strikethrough";
    case AV::avUnderline:
        return u"Underline";
    case AV::avSuperscript:
        return u"Superscript";
    case AV::avSubscript:
        return u"Subscript";
    case AV::avParaAlignment:
        return u"Paragraph Alignment";
    default:
        break;
    }
    if (Between(A, AV::avParaMarginLeft, AV::avParaMarginBottom))
        return u"Paragraph Margin";
    if (Between(A, AV::avParaListLevel, AV::avParaListLevelAdjust))
        return u"List";
    if (Between(A, AV::avStroke, AV::avStrokePosition))
        return u"Stroke";
    if (Between(A, AV::avShadow, AV::avShadowOffset))
        return u"Shadow";
    return u"Text Properties";
}

constexpr int32_t tssDefaultOrd = static_cast<int32_t>(TaeToggleStyleState::tssDefault);

// Items from First to Last by their real neighbours, both included; ends at the layout's end.
template <class F>
void ForEachItem(const PaeFormattedItem& First, const PaeFormattedItem& Last, F&& Each) {
    for (PaeFormattedItem item = First; item; item = item->GetNextRealItem()) {
        Each(*item);
        if (item == Last)
            break;
    }
}

} // namespace

// Closes the sequence the opener began, also when an exception passes.
class TaeInputManager::TAttributeSequence {
public:
    TAttributeSequence(TaeInputManager& M, AV Attribute) : FManager(M) {
        FLogged = FManager.BeginAttributeUndoSequence(Attribute);
    }
    ~TAttributeSequence() { FManager.EndUndoSequence(); }
    TAttributeSequence(const TAttributeSequence&) = delete;
    TAttributeSequence& operator=(const TAttributeSequence&) = delete;
    bool Logged() const { return FLogged; }

private:
    TaeInputManager& FManager;
    bool FLogged = false;
};

bool TaeInputManager::BeginAttributeUndoSequence(TaeAttributeVar Attribute) {
    return BeginUndoSequence(false, u"im-attribute", AttributeCaption(Attribute));
}

PktDPIHelper TaeInputManager::EffectiveDPIHelper() const {
    if (FDPIHelper)
        return FDPIHelper;
    return FTextFormatter ? FTextFormatter->DPIHelper() : nullptr;
}

// ---- one attribute on one attribute object

void TaeInputManager::ApplyTextAttribute(TaeTextAttributes& R, TaeAttributeVar Attribute,
                                         const TVariant& Value) const {
    TaeToggle toggle{};
    if (ToggleOf(Attribute, toggle)) {
        // Only the default twin brings the default back: any state but on is an explicit off.
        R.SetToggle(toggle, IntOf(Value) == static_cast<int32_t>(TaeToggleStyleState::tssOn));
        return;
    }
    switch (Attribute) {
    case AV::avTemplateStyle:
        R.SetTemplateStyle(IntOf(Value));
        break;
    case AV::avFont:
        R.SetFont(KTVar::ToStr(Value));
        break;
    case AV::avSize:
        R.SetSize(FloatOf(Value));
        break;
    case AV::avColor:
        R.SetColor(ColorOf(Value));
        break;
    case AV::avBGColor:
        R.SetBGColor(ColorOf(Value));
        break;
    case AV::avAlpha:
        R.SetAlpha(static_cast<uint8_t>(IntOf(Value)));
        break;
    case AV::avStrokeColor:
        R.SetStrokeColor(ColorOf(Value));
        break;
    case AV::avStrokeAlpha:
        R.SetStrokeAlpha(static_cast<uint8_t>(IntOf(Value)));
        break;
    case AV::avStrokeJoin:
        R.SetStrokeJoin(static_cast<TaeStrokeJoin>(IntOf(Value)));
        break;
    case AV::avStrokePosition:
        R.SetStrokePosition(static_cast<TaeStrokePosition>(IntOf(Value)));
        break;
    case AV::avShadowColor:
        R.SetShadowColor(ColorOf(Value));
        break;
    case AV::avShadowAlpha:
        R.SetShadowAlpha(static_cast<uint8_t>(IntOf(Value)));
        break;
    case AV::avShadowAngle:
        R.SetShadowAngle(IntOf(Value));
        break;
    case AV::avStrokeWidth:
    case AV::avShadowRadius:
    case AV::avShadowOffset: {
        // Given in pixels, kept relative to the run's height: without a DPI there is no scale.
        const PktDPIHelper dpi = EffectiveDPIHelper();
        if (!dpi)
            break;
        if (Attribute == AV::avStrokeWidth)
            R.SetStrokeWidth(*dpi, KTVar::ToDouble(Value));
        else if (Attribute == AV::avShadowRadius)
            R.SetShadowRadius(*dpi, KTVar::ToDouble(Value));
        else
            R.SetShadowOffset(*dpi, KTVar::ToDouble(Value));
        break;
    }
    case AV::avFontSizeAdjust:
        R.SetSize(R.GetSize() + FloatOf(Value));
        break;
    default:
        break;
    }
}

void TaeInputManager::ApplyTextAttributeDefault(TaeTextAttributes& R, TaeAttributeVar Attribute) {
    TaeToggle toggle{};
    if (ToggleOf(Attribute, toggle))
        return R.SetToggleDefault(toggle);
    switch (Attribute) {
    case AV::avFont:
        R.SetFontDefault();
        break;
    case AV::avSize:
        R.SetSizeDefault();
        break;
    case AV::avColor:
        R.SetColorDefault();
        break;
    case AV::avBGColor:
        R.SetBGColorDefault();
        break;
    case AV::avAlpha:
        R.SetAlphaDefault();
        break;
    case AV::avStrokeColor:
        R.SetStrokeColorDefault();
        break;
    case AV::avStrokeAlpha:
        R.SetStrokeAlphaDefault();
        break;
    case AV::avStrokeWidth:
        R.SetStrokeWidthDefault();
        break;
    case AV::avStrokeJoin:
        R.SetStrokeJoinDefault();
        break;
    case AV::avStrokePosition:
        R.SetStrokePositionDefault();
        break;
    case AV::avShadowColor:
        R.SetShadowColorDefault();
        break;
    case AV::avShadowAlpha:
        R.SetShadowAlphaDefault();
        break;
    case AV::avShadowRadius:
        R.SetShadowRadiusDefault();
        break;
    case AV::avShadowAngle:
        R.SetShadowAngleDefault();
        break;
    case AV::avShadowOffset:
        R.SetShadowOffsetDefault();
        break;
    case AV::avEverything:
    case AV::avEverythingExceptListStyles:
        R.SetAllDefault();
        break;
    default:
        break;
    }
}

void TaeInputManager::ApplyParaAttribute(TaeParagraphAttributes& P, TaeAttributeVar Attribute,
                                         const TVariant& Value) {
    switch (Attribute) {
    case AV::avTemplateStyle:
        P.SetTemplateStyle(IntOf(Value));
        break;
    case AV::avParaAlignment:
        P.SetAlignment(static_cast<TaeParagraphAlignment>(IntOf(Value)));
        break;
    case AV::avParaMarginLeft:
        P.SetMarginLeft(FloatOf(Value));
        break;
    case AV::avParaMarginTop:
        P.SetMarginTop(FloatOf(Value));
        break;
    case AV::avParaMarginRight:
        P.SetMarginRight(FloatOf(Value));
        break;
    case AV::avParaMarginBottom:
        P.SetMarginBottom(FloatOf(Value));
        break;
    case AV::avParaListLevel:
        P.SetListLevel(IntOf(Value));
        break;
    case AV::avParaBulletType:
        P.SetListBulletType(static_cast<TaeListBulletType>(IntOf(Value)));
        break;
    case AV::avParaBulletTextIndent:
        P.SetBulletTextIndent(IntOf(Value));
        break;
    case AV::avParaBulletText:
        P.SetBulletText(KTVar::ToStr(Value));
        break;
    case AV::avParaListIndexStart:
        P.SetListIndexOverride(IntOf(Value));
        break;
    case AV::avParaListLevelAdjust:
        P.SetListLevel(std::max(-1, P.GetListLevel() + IntOf(Value)));
        break;
    default:
        break;
    }
}

void TaeInputManager::ApplyParaAttributeDefault(TaeParagraphAttributes& P, TaeAttributeVar Attribute) {
    switch (Attribute) {
    case AV::avParaAlignment:
        P.SetAlignmentDefault();
        break;
    case AV::avParaMarginLeft:
        P.SetMarginLeftDefault();
        break;
    case AV::avParaMarginTop:
        P.SetMarginTopDefault();
        break;
    case AV::avParaMarginRight:
        P.SetMarginRightDefault();
        break;
    case AV::avParaMarginBottom:
        P.SetMarginBottomDefault();
        break;
    case AV::avParaListLevel:
        P.SetListLevelDefault();
        break;
    case AV::avParaBulletType:
        P.SetListBulletTypeDefault();
        break;
    case AV::avParaBulletTextIndent:
        P.SetBulletTextIndentDefault();
        break;
    case AV::avParaBulletText:
        P.SetBulletTextDefault();
        break;
    case AV::avParaListIndexStart:
        P.SetListIndexOverrideDefault();
        break;
    case AV::avEverything:
        P.SetAllDefaults(false, false);
        break;
    case AV::avEverythingExceptListStyles:
        P.SetAllDefaults(false, true);
        break;
    default:
        break;
    }
}

// ---- ranges and paragraphs

void TaeInputManager::ChangeTextRuns(int32_t StartCharPos, int32_t Count,
                                     const std::function<void(TaeTextAttributes&)>& Change) {
    const bool logged = FLoggingUndoAction > 0 && CanLogUndo();
    for (const TaeTextDataRunDetail& run : FTextData->DetailedModificationRunArray(StartCharPos, Count)) {
        std::unique_ptr<TaeTextAttributes> before = logged ? run.RunAttribPtr->Attributes->Clone() : nullptr;
        Change(*run.RunAttribPtr->Attributes);
        if (before)
            LogTextAttributes(std::move(before), run);
    }
}

void TaeInputManager::ChangeParagraphs(int32_t First, int32_t Last,
                                       const std::function<void(TaeParagraphAttributes&)>& Change) {
    const bool logged = FLoggingUndoAction > 0 && CanLogUndo();
    for (int32_t p = std::max(First, 0); p <= Last && p < FTextData->ParagraphCount(); ++p) {
        TaeParagraphAttributes& attrs = FTextData->Paragraph(p).ParagraphAttributes();
        std::unique_ptr<TaeParagraphAttributes> before = logged ? attrs.Clone() : nullptr;
        Change(attrs);
        if (before)
            LogParagraphAttributes(std::move(before), attrs, p, false);
    }
}

void TaeInputManager::ApplyTextAttributeToRange(TaeAttributeVar Attribute, const TVariant& Value,
                                                int32_t StartCharPos, int32_t Count) {
    ChangeTextRuns(StartCharPos, Count,
                   [&](TaeTextAttributes& A) { ApplyTextAttribute(A, Attribute, Value); });
}

void TaeInputManager::ApplyTextAttributeDefaultToRange(TaeAttributeVar Attribute, int32_t StartCharPos,
                                                       int32_t Count) {
    ChangeTextRuns(StartCharPos, Count,
                   [&](TaeTextAttributes& A) { ApplyTextAttributeDefault(A, Attribute); });
}

void TaeInputManager::ApplyParaAttributeToParagraphs(TaeAttributeVar Attribute, const TVariant& Value,
                                                     int32_t First, int32_t Last) {
    ChangeParagraphs(First, Last,
                     [&](TaeParagraphAttributes& P) { ApplyParaAttribute(P, Attribute, Value); });
}

void TaeInputManager::ApplyParaAttributeDefaultToParagraphs(TaeAttributeVar Attribute, int32_t First,
                                                            int32_t Last) {
    ChangeParagraphs(First, Last,
                     [&](TaeParagraphAttributes& P) { ApplyParaAttributeDefault(P, Attribute); });
}

bool TaeInputManager::SelectedChars(int32_t& First, int32_t& Last) const {
    bool reversed = false;
    return FTextData && FTextFormatter && CaretValid() && SelectionExists() &&
           FTextFormatter->GetSelectionCharsFromSelectionInfo(FSelectionInfo, First, Last, reversed) &&
           First <= Last;
}

// ---- the named commands' family

void TaeInputManager::SelectionTextChange(TaeAttributeVar Attribute,
                                          const std::function<void(TaeTextAttributes&)>& Change) {
    {
        TAttributeSequence seq(*this, Attribute);
        LogCaret(true);
        Change(*FCaretTextAttributes);
        FCaretDims.Height = 0;
        int32_t first = 0, last = 0;
        if (SelectedChars(first, last)) {
            LogAttributeFormat();
            ChangeTextRuns(first, last - first + 1, Change);
            FTextData->CombineIdenticalAttribRuns();
            ReformatKeepSelection(false);
            LogAttributeFormat();
        }
        LogCaret(true);
    }
}

void TaeInputManager::SetSelectionTextAttribute(TaeAttributeVar Attribute, const TVariant& Value) {
    if (Attribute == AV::avFontSizeAdjust &&
        !CanFontSizeAdjust(TaeSetAttributesScope::sasSelected, IntOf(Value)))
        return;
    SelectionTextChange(Attribute, [&](TaeTextAttributes& A) { ApplyTextAttribute(A, Attribute, Value); });
}

void TaeInputManager::SetSelectionTextAttributeDefault(TaeAttributeVar Attribute) {
    SelectionTextChange(Attribute,
                        [Attribute](TaeTextAttributes& A) { ApplyTextAttributeDefault(A, Attribute); });
}

void TaeInputManager::SelectionParaChange(TaeAttributeVar Attribute,
                                          const std::function<void(TaeParagraphAttributes&)>& Change) {
    TAttributeSequence seq(*this, Attribute);
    LogCaret(true);
    Change(*FCaretParaAttributes);
    if (FTextData && CaretValid()) {
        int32_t first = 0, last = 0;
        if (SelectedChars(first, last)) {
            ChangeParagraphs(FTextData->ParagraphAtCharIndex(first), FTextData->ParagraphAtCharIndex(last),
                             Change);
            ReformatKeepSelection(false);
        } else {
            const int32_t p = CaretParagraphIndex();
            ChangeParagraphs(p, p, Change);
            ReformatKeepCaret(false);
        }
    }
    LogCaret(true);
}

void TaeInputManager::SetSelectionParaAttribute(TaeAttributeVar Attribute, const TVariant& Value) {
    if (Attribute == AV::avParaListLevelAdjust &&
        !CanListLevelAdjust(TaeSetAttributesScope::sasSelected, IntOf(Value)))
        return;
    SelectionParaChange(Attribute,
                        [&](TaeParagraphAttributes& P) { ApplyParaAttribute(P, Attribute, Value); });
}

void TaeInputManager::SetSelectionParaAttributeDefault(TaeAttributeVar Attribute) {
    SelectionParaChange(Attribute,
                        [Attribute](TaeParagraphAttributes& P) { ApplyParaAttributeDefault(P, Attribute); });
}

void TaeInputManager::FontSizeInc() {
    SetSelectionTextAttribute(AV::avFontSizeAdjust, 1);
}
void TaeInputManager::FontSizeDec() {
    SetSelectionTextAttribute(AV::avFontSizeAdjust, -1);
}
void TaeInputManager::ListLevelInc() {
    SetSelectionParaAttribute(AV::avParaListLevelAdjust, 1);
}
void TaeInputManager::ListLevelDec() {
    SetSelectionParaAttribute(AV::avParaListLevelAdjust, -1);
}

void TaeInputManager::SetTemplateStyleNo(int32_t TemplateStyleNo, bool ParagraphAttribute,
                                         bool TextAttribute) {
    if (TextAttribute)
        SetSelectionTextAttribute(AV::avTemplateStyle, TemplateStyleNo);
    if (ParagraphAttribute)
        SetSelectionParaAttribute(AV::avTemplateStyle, TemplateStyleNo);
}

// ---- availability

bool TaeInputManager::CanFontSizeAdjust(TaeSetAttributesScope Scope, int32_t Value) const {
    if (!FTextFormatter)
        return false;
    const auto& items = FTextFormatter->GetFormattedEditItems();
    if (items.empty())
        return false;
    PaeFormattedItem first, last;
    if (Scope == TaeSetAttributesScope::sasAll) {
        first = items.front();
        last = items.back();
    } else {
        if (!CaretValid())
            return false;
        if (!SelectionExists())
            return FCaretTextAttributes->GetSize() + static_cast<float>(Value) > 0;
        GetSelectedItemRange(first, last);
    }
    // The last item counts too: every resulting size must stay above 0.
    bool ok = true;
    ForEachItem(first, last, [&](const IaeFormattedItem& Item) {
        if (const TaeTextAttributes* a = Item.GetAttributes(); ok && a)
            ok = a->GetSize() + static_cast<float>(Value) > 0;
    });
    return ok;
}

bool TaeInputManager::CanListLevelAdjust(TaeSetAttributesScope Scope, int32_t Value) const {
    const bool outline = FTextFormatter && FTextFormatter->FormatMode() == TaeFormatMode::fmOutline;
    const auto can = [&](const TaeParagraphAttributes& P) {
        const int32_t level = P.GetListLevel();
        if (!outline && level == -1)
            return false;
        const int32_t n = level + Value;
        return n <= 7 && n >= (outline ? -1 : 0);
    };
    const auto all = [&](int32_t First, int32_t Last) {
        for (int32_t p = std::max(First, 0); p <= Last && p < FTextData->ParagraphCount(); ++p)
            if (!can(FTextData->Paragraph(p).ParagraphAttributes()))
                return false;
        return true;
    };
    switch (Scope) {
    case TaeSetAttributesScope::sasAll:
        return FTextData && all(0, FTextData->ParagraphCount() - 1);
    case TaeSetAttributesScope::sasSelected: {
        int32_t first = 0, last = 0;
        if (!SelectedChars(first, last))
            return can(*FCaretParaAttributes);
        return all(FTextData->ParagraphAtCharIndex(first), FTextData->ParagraphAtCharIndex(last));
    }
    }
    return false;
}

bool TaeInputManager::GetSelectedItemRange(PaeFormattedItem& First, PaeFormattedItem& Last) const {
    First = Last = nullptr;
    if (!CaretValid() || !FSelectionInfo.SelectAnchor.Item)
        return false;
    const TaeSelectionPoint& caret = FSelectionInfo.CaretPos;
    const TaeSelectionPoint& anchor = FSelectionInfo.SelectAnchor;
    const bool caretStarts = caret.Item->GetItemOrder() <= anchor.Item->GetItemOrder();
    const TaeSelectionPoint& start = caretStarts ? caret : anchor;
    const TaeSelectionPoint& end = caretStarts ? anchor : caret;
    First = start.Item;
    Last = end.Item;
    if (First != Last)
        if (PaeFormattedItem next = First->GetNextRealItem();
            next && start.AfterCharPos >= static_cast<int32_t>(First->GetText().size()))
            First = next;
    if (First != Last)
        if (PaeFormattedItem prev = Last->GetPrevRealItem();
            prev && end.AfterCharPos == 0 && !Last->GetEmptyParagraph())
            Last = prev;
    return true;
}

// ---- the hosts' generic setter

void TaeInputManager::ApplyTextRuleHi(TaeTextAttributes& R, TaeAttributeVar Attribute,
                                      const TVariant& V) const {
    TaeToggle toggle{};
    if (ToggleOf(Attribute, toggle)) {
        const bool on = BoolOf(V);
        if (on == R.DefaultIsToggled(toggle))
            R.SetToggleDefault(toggle);
        else
            R.SetToggle(toggle, on);
        return;
    }
    switch (Attribute) {
    case AV::avTemplateStyle:
        R.SetTemplateStyle(IntOf(V));
        break;
    case AV::avFont: {
        const std::u16string font = KTVar::ToStr(V);
        font == R.GetDefaultFont() ? R.SetFontDefault() : R.SetFont(font);
        break;
    }
    case AV::avSize:
        R.SetSize(FloatOf(V));
        break;
    case AV::avColor:
        ColorOf(V) == R.GetDefaultColor() ? R.SetColorDefault() : R.SetColor(ColorOf(V));
        break;
    case AV::avBGColor:
        ColorOf(V) == R.GetDefaultBGColor() ? R.SetBGColorDefault() : R.SetBGColor(ColorOf(V));
        break;
    case AV::avStrokeColor:
        ColorOf(V) == R.GetDefaultStrokeColor() ? R.SetStrokeColorDefault() : R.SetStrokeColor(ColorOf(V));
        break;
    case AV::avShadowColor:
        ColorOf(V) == R.GetDefaultShadowColor() ? R.SetShadowColorDefault() : R.SetShadowColor(ColorOf(V));
        break;
    case AV::avAlpha:
        IntOf(V) == R.GetDefaultAlpha() ? R.SetAlphaDefault() : R.SetAlpha(static_cast<uint8_t>(IntOf(V)));
        break;
    case AV::avStrokeAlpha:
        IntOf(V) == R.GetDefaultStrokeAlpha() ? R.SetStrokeAlphaDefault()
                                              : R.SetStrokeAlpha(static_cast<uint8_t>(IntOf(V)));
        break;
    case AV::avShadowAlpha:
        IntOf(V) == R.GetDefaultShadowAlpha() ? R.SetShadowAlphaDefault()
                                              : R.SetShadowAlpha(static_cast<uint8_t>(IntOf(V)));
        break;
    case AV::avStrokeJoin:
        IntOf(V) == static_cast<int32_t>(R.GetDefaultStrokeJoin())
            ? R.SetStrokeJoinDefault()
            : R.SetStrokeJoin(static_cast<TaeStrokeJoin>(IntOf(V)));
        break;
    case AV::avStrokePosition:
        IntOf(V) == static_cast<int32_t>(R.GetDefaultStrokePosition())
            ? R.SetStrokePositionDefault()
            : R.SetStrokePosition(static_cast<TaeStrokePosition>(IntOf(V)));
        break;
    case AV::avShadowAngle:
        IntOf(V) == R.GetDefaultShadowAngle() ? R.SetShadowAngleDefault() : R.SetShadowAngle(IntOf(V));
        break;
    case AV::avStrokeWidth:
    case AV::avShadowRadius:
    case AV::avShadowOffset: {
        const PktDPIHelper dpi = EffectiveDPIHelper();
        if (!dpi)
            break;
        const double px = KTVar::ToDouble(V);
        const auto same = [px](double D) { return std::abs(px - D) <= 1e-4 * std::max(1.0, std::abs(D)); };
        if (Attribute == AV::avStrokeWidth)
            same(R.GetDefaultStrokeWidth(*dpi)) ? R.SetStrokeWidthDefault() : R.SetStrokeWidth(*dpi, px);
        else if (Attribute == AV::avShadowRadius)
            same(R.GetDefaultShadowRadius(*dpi)) ? R.SetShadowRadiusDefault() : R.SetShadowRadius(*dpi, px);
        else
            same(R.GetDefaultShadowOffset(*dpi)) ? R.SetShadowOffsetDefault() : R.SetShadowOffset(*dpi, px);
        break;
    }
    case AV::avFontSizeAdjust:
        R.SetSizeOffset(R.GetSizeOffset() + FloatOf(V));
        break;
    case AV::avFontSizeDefault:
        R.SetSizeDefault();
        break;
    case AV::avFontSizeReset:
        R.FontSizeReset();
        break;
    case AV::avEverything:
    case AV::avEverythingExceptListStyles:
        IntOf(V) == tssDefaultOrd ? R.SetAllDefault() : R.SetAllDefaultSoft();
        break;
    default:
        break;
    }
}

void TaeInputManager::ApplyParaRuleHi(TaeParagraphAttributes& P, TaeAttributeVar Attribute, const TVariant& V,
                                      bool RetainOutlineModeAttributes) {
    const TaeListItemStyle& d = P.GetDefaultListItemStyle();
    const TRectF& m = P.GetDefaultMargins();
    switch (Attribute) {
    case AV::avParaAlignment:
        IntOf(V) == static_cast<int32_t>(P.GetDefaultAlignment())
            ? P.SetAlignmentDefault()
            : P.SetAlignment(static_cast<TaeParagraphAlignment>(IntOf(V)));
        break;
    case AV::avParaMarginLeft:
        FloatOf(V) == m.Left ? P.SetMarginLeftDefault() : P.SetMarginLeft(FloatOf(V));
        break;
    case AV::avParaMarginTop:
        FloatOf(V) == m.Top ? P.SetMarginTopDefault() : P.SetMarginTop(FloatOf(V));
        break;
    case AV::avParaMarginRight:
        FloatOf(V) == m.Right ? P.SetMarginRightDefault() : P.SetMarginRight(FloatOf(V));
        break;
    case AV::avParaMarginBottom:
        FloatOf(V) == m.Bottom ? P.SetMarginBottomDefault() : P.SetMarginBottom(FloatOf(V));
        break;
    case AV::avParaListLevel:
        IntOf(V) == P.GetDefaultListLevel() ? P.SetListLevelDefault() : P.SetListLevel(IntOf(V));
        break;
    case AV::avParaBulletType:
        IntOf(V) == static_cast<int32_t>(d.ListBulletType)
            ? P.SetListBulletTypeDefault()
            : P.SetListBulletType(static_cast<TaeListBulletType>(IntOf(V)));
        break;
    case AV::avParaBulletTextIndent:
        IntOf(V) == d.TextIndent ? P.SetBulletTextIndentDefault() : P.SetBulletTextIndent(IntOf(V));
        break;
    case AV::avParaBulletText: {
        const std::u16string text = KTVar::ToStr(V);
        text == d.BulletText ? P.SetBulletTextDefault() : P.SetBulletText(text);
        break;
    }
    case AV::avParaListLevelAdjust: {
        const int32_t n = P.GetListLevel() + IntOf(V);
        n == P.GetDefaultListLevel() ? P.SetListLevelDefault() : P.SetListLevel(std::max(-1, n));
        break;
    }
    case AV::avEverything:
    case AV::avEverythingExceptListStyles:
        if (IntOf(V) == tssDefaultOrd)
            P.SetAllDefaults(RetainOutlineModeAttributes, Attribute == AV::avEverythingExceptListStyles);
        break;
    default:
        break;
    }
}

void TaeInputManager::SetAttributeHi(TaeSetAttributesScope Scope, TaeAttributeVar Attribute,
                                     const TVariant& Value, bool RetainOutlineModeAttributes) {
    const bool all = Scope == TaeSetAttributesScope::sasAll;
    const bool valid = FTextData && FTextFormatter && CaretValid();
    int32_t first = 0, last = 0;
    const bool selected = !all && SelectedChars(first, last);
    {
        TAttributeSequence seq(*this, Attribute);
        LogCaret(true);
        LogAttributeFormat();
        const auto textRule = [&](TaeTextAttributes& A) { ApplyTextRuleHi(A, Attribute, Value); };
        if (FTextData) {
            if (all) {
                ChangeTextRuns(1, FTextData->TextLength(), textRule);
            } else if (selected) {
                ChangeTextRuns(first, last - first + 1, textRule);
            } else if (valid && FSelectionInfo.FirstPoint().IsAtLineBreak()) {
                // The paragraph's end character takes it too, so an empty paragraph and text typed
                // at the paragraph's end show the attribute.
                const int32_t p = CaretParagraphIndex();
                if (p >= 0 && p < FTextData->ParagraphCount())
                    ChangeTextRuns(FTextData->CharIndexForParagraph(p) +
                                       FTextData->Paragraph(p).TextLength() - 1,
                                   1, textRule);
            }
            FTextData->CombineIdenticalAttribRuns();
        }
        LogAttributeFormat();
        textRule(*FCaretTextAttributes);
        const auto paraRule = [&](TaeParagraphAttributes& P) {
            ApplyParaRuleHi(P, Attribute, Value, RetainOutlineModeAttributes);
        };
        if (FTextData) {
            if (all)
                ChangeParagraphs(0, FTextData->ParagraphCount() - 1, paraRule);
            else if (selected)
                ChangeParagraphs(FTextData->ParagraphAtCharIndex(first),
                                 FTextData->ParagraphAtCharIndex(last), paraRule);
            else if (valid)
                ChangeParagraphs(CaretParagraphIndex(), CaretParagraphIndex(), paraRule);
        }
        paraRule(*FCaretParaAttributes);
        LogCaret(true);
    }
    if (!FTextData || !FTextFormatter || !FTextFormatter->Formatted())
        return;
    if (SelectionExists())
        ReformatKeepSelection(false);
    else if (CaretValid())
        ReformatKeepCaret(false);
    else {
        DoReformatExt(false);
        TextChanged();
    }
    UpdateCaretDims();
}

// ---- resets and template defaults

void TaeInputManager::SetAllParagraphAttributesToDefaults(bool RetainOutlineModeAttributes) {
    if (!FTextData || FTextData->ParagraphCount() == 0)
        return;
    {
        TSequence seq(*this, false, u"im-attribute", u"Paragraph Properties");
        ChangeParagraphs(0, FTextData->ParagraphCount() - 1, [&](TaeParagraphAttributes& P) {
            P.SetAllDefaults(RetainOutlineModeAttributes, false);
        });
    }
    TextChanged();
    CaretMoved(false);
}

void TaeInputManager::ReformatAfterDefaults(bool TextOnly) {
    if (SelectionExists())
        ReformatKeepSelection(false);
    else if (CaretValid())
        ReformatKeepCaret(false);
    else if (FTextFormatter && (TextOnly || FTextFormatter->Formatted())) {
        CheckParagraph(false);
        TextChanged();
    }
    UpdateCaretAttributes(false);
}

void TaeInputManager::SetDefaultAttributes(const TaeTextAttributes& SourceTextAttributes,
                                           const TaeParagraphAttributes& SourceParagraphAttributes,
                                           int32_t TemplateStyle) {
    if (!FTextData)
        return;
    FTextData->SetDefaultParaAttributes(SourceParagraphAttributes, TemplateStyle, nullptr);
    FTextData->SetDefaultTextAttributes(SourceTextAttributes, TemplateStyle, nullptr);
    ReformatAfterDefaults(false);
}

void TaeInputManager::SetDefaultTextAttributes(const TaeTextAttributes& SourceAttributes,
                                               int32_t TemplateStyle) {
    if (!FTextData)
        return;
    FTextData->SetDefaultTextAttributes(SourceAttributes, TemplateStyle, nullptr);
    ReformatAfterDefaults(true);
}

std::unique_ptr<TktInt32List> TaeInputManager::GetAttributesDefaultTemplateList() const {
    return FTextData ? FTextData->GetAttributesDefaultTemplateList() : std::make_unique<TktInt32List>();
}

// ---- what the selection has in common

void TaeInputManager::GetSelectionTextAttributes(TaeTextAttributes& Target) const {
    Target.ResetUpdatedFromSelection();
    if (!CaretValid())
        return;
    PaeFormattedItem first, last;
    if (!SelectionExists() || !GetSelectedItemRange(first, last)) {
        FCaretTextAttributes->Clone()->UpdateSelectionAttributes(Target);
        return;
    }
    ForEachItem(first, last, [&](const IaeFormattedItem& Item) {
        if (const TaeTextAttributes* a = Item.GetAttributes())
            a->Clone()->UpdateSelectionAttributes(Target);
    });
}

void TaeInputManager::GetSelectionParaAttributes(TaeParagraphAttributes& Target) const {
    Target.ResetUpdatedFromSelection();
    if (!CaretValid())
        return;
    PaeFormattedItem first, last;
    if (!SelectionExists() || !GetSelectedItemRange(first, last)) {
        FCaretParaAttributes->UpdateSelectionAttributes(Target);
        return;
    }
    ForEachItem(first, last, [&](const IaeFormattedItem& Item) {
        const int32_t p = Item.GetParagraphIndex();
        if (p >= 0 && p < FTextData->ParagraphCount())
            FTextData->Paragraph(p).ParagraphAttributes().UpdateSelectionAttributes(Target);
    });
}

void TaeInputManager::UpdateSelectionAttributes(TaeSetAttributesScope Scope,
                                                TaeTextAttributes& SelTextAttribs,
                                                TaeParagraphAttributes& SelParaAttribs) {
    if (!FTextData || !FTextFormatter)
        return;
    if (!FTextFormatter->Formatted())
        CheckParagraph(false);
    const auto& items = FTextFormatter->GetFormattedEditItems();
    if (items.empty())
        return;
    const auto merge = [&](const IaeFormattedItem& Item) {
        if (const TaeTextAttributes* a = Item.GetAttributes())
            a->Clone()->UpdateSelectionAttributes(SelTextAttribs);
        if (const TaeParagraphAttributes* p = Item.GetParagraphAttributes())
            p->UpdateSelectionAttributes(SelParaAttribs);
    };
    if (Scope == TaeSetAttributesScope::sasAll) {
        for (const auto& item : items)
            merge(*item);
        return;
    }
    if (!CaretValid())
        return;
    PaeFormattedItem first, last;
    if (!SelectionExists() || !GetSelectedItemRange(first, last)) {
        FCaretTextAttributes->Clone()->UpdateSelectionAttributes(SelTextAttribs);
        FCaretParaAttributes->UpdateSelectionAttributes(SelParaAttribs);
        return;
    }
    ForEachItem(first, last, merge);
}

std::unique_ptr<TktInt32List> TaeInputManager::CreateSelectedTextStyleList(TaeSetAttributesScope Scope) {
    auto result = std::make_unique<TktInt32List>();
    const auto add = [&](int32_t Style) {
        if (result->IndexOf(static_cast<uint32_t>(Style)) < 0)
            result->Add(static_cast<uint32_t>(Style));
    };
    if (FTextData && FTextFormatter) {
        if (!FTextFormatter->Formatted())
            CheckParagraph(false);
        const auto& items = FTextFormatter->GetFormattedEditItems();
        const auto addItem = [&](const IaeFormattedItem& Item) {
            if (const TaeTextAttributes* a = Item.GetAttributes())
                add(a->GetTemplateStyle());
        };
        PaeFormattedItem first, last;
        if (items.empty()) {
        } else if (Scope == TaeSetAttributesScope::sasAll) {
            for (const auto& item : items)
                addItem(*item);
        } else if (!CaretValid()) {
        } else if (!SelectionExists() || !GetSelectedItemRange(first, last)) {
            add(FCaretTextAttributes->GetTemplateStyle());
        } else {
            ForEachItem(first, last, addItem);
        }
    }
    result->Sort();
    return result;
}

// ---- the named attribute commands

void TaeInputManager::SetBold(TaeToggleStyleState State) {
    SetSelectionTextAttribute(TaeAttributeVar::avBold, static_cast<int32_t>(State));
}
void TaeInputManager::SetBoldDefault() {
    SetSelectionTextAttributeDefault(TaeAttributeVar::avBold);
}
void TaeInputManager::SetItalic(TaeToggleStyleState State) {
    SetSelectionTextAttribute(TaeAttributeVar::avItalic, static_cast<int32_t>(State));
}
void TaeInputManager::SetItalicDefault() {
    SetSelectionTextAttributeDefault(TaeAttributeVar::avItalic);
}
void TaeInputManager::SetStrikeThrough(TaeToggleStyleState State) {
    SetSelectionTextAttribute(TaeAttributeVar::avStrikeThrough, static_cast<int32_t>(State));
}
void TaeInputManager::SetStrikeThroughDefault() {
    SetSelectionTextAttributeDefault(TaeAttributeVar::avStrikeThrough);
}
void TaeInputManager::SetUnderline(TaeToggleStyleState State) {
    SetSelectionTextAttribute(TaeAttributeVar::avUnderline, static_cast<int32_t>(State));
}
void TaeInputManager::SetUnderlineDefault() {
    SetSelectionTextAttributeDefault(TaeAttributeVar::avUnderline);
}
void TaeInputManager::SetSuperscript(TaeToggleStyleState State) {
    SetSelectionTextAttribute(TaeAttributeVar::avSuperscript, static_cast<int32_t>(State));
}
void TaeInputManager::SetSuperscriptDefault() {
    SetSelectionTextAttributeDefault(TaeAttributeVar::avSuperscript);
}
void TaeInputManager::SetSubscript(TaeToggleStyleState State) {
    SetSelectionTextAttribute(TaeAttributeVar::avSubscript, static_cast<int32_t>(State));
}
void TaeInputManager::SetSubscriptDefault() {
    SetSelectionTextAttributeDefault(TaeAttributeVar::avSubscript);
}
void TaeInputManager::SetStroke(TaeToggleStyleState State) {
    SetSelectionTextAttribute(TaeAttributeVar::avStroke, static_cast<int32_t>(State));
}
void TaeInputManager::SetStrokeDefault() {
    SetSelectionTextAttributeDefault(TaeAttributeVar::avStroke);
}
void TaeInputManager::SetShadow(TaeToggleStyleState State) {
    SetSelectionTextAttribute(TaeAttributeVar::avShadow, static_cast<int32_t>(State));
}
void TaeInputManager::SetShadowDefault() {
    SetSelectionTextAttributeDefault(TaeAttributeVar::avShadow);
}
void TaeInputManager::SetFont(const std::u16string& FontName) {
    SetSelectionTextAttribute(TaeAttributeVar::avFont, FontName);
}
void TaeInputManager::SetFontDefault() {
    SetSelectionTextAttributeDefault(TaeAttributeVar::avFont);
}
void TaeInputManager::SetSize(float Size) {
    SetSelectionTextAttribute(TaeAttributeVar::avSize, Size);
}
void TaeInputManager::SetSizeDefault() {
    SetSelectionTextAttributeDefault(TaeAttributeVar::avSize);
}
void TaeInputManager::SetColor(TColor Color) {
    SetSelectionTextAttribute(TaeAttributeVar::avColor, Color);
}
void TaeInputManager::SetColorDefault() {
    SetSelectionTextAttributeDefault(TaeAttributeVar::avColor);
}
void TaeInputManager::SetBGColor(TColor Color) {
    SetSelectionTextAttribute(TaeAttributeVar::avBGColor, Color);
}
void TaeInputManager::SetBGColorDefault() {
    SetSelectionTextAttributeDefault(TaeAttributeVar::avBGColor);
}
void TaeInputManager::SetAlpha(uint8_t Alpha) {
    SetSelectionTextAttribute(TaeAttributeVar::avAlpha, Alpha);
}
void TaeInputManager::SetAlphaDefault() {
    SetSelectionTextAttributeDefault(TaeAttributeVar::avAlpha);
}
void TaeInputManager::SetStrokeColor(TColor Color) {
    SetSelectionTextAttribute(TaeAttributeVar::avStrokeColor, Color);
}
void TaeInputManager::SetStrokeColorDefault() {
    SetSelectionTextAttributeDefault(TaeAttributeVar::avStrokeColor);
}
void TaeInputManager::SetStrokeAlpha(uint8_t Alpha) {
    SetSelectionTextAttribute(TaeAttributeVar::avStrokeAlpha, Alpha);
}
void TaeInputManager::SetStrokeAlphaDefault() {
    SetSelectionTextAttributeDefault(TaeAttributeVar::avStrokeAlpha);
}
void TaeInputManager::SetStrokeWidth(float Width) {
    // Kept relative to the run's height: without a DPI there is no scale to keep.
    if (EffectiveDPIHelper())
        SetSelectionTextAttribute(TaeAttributeVar::avStrokeWidth, Width);
}
void TaeInputManager::SetStrokeWidthDefault() {
    SetSelectionTextAttributeDefault(TaeAttributeVar::avStrokeWidth);
}
void TaeInputManager::SetStrokeJoin(TaeStrokeJoin StrokeJoin) {
    SetSelectionTextAttribute(TaeAttributeVar::avStrokeJoin, static_cast<int32_t>(StrokeJoin));
}
void TaeInputManager::SetStrokeJoinDefault() {
    SetSelectionTextAttributeDefault(TaeAttributeVar::avStrokeJoin);
}
void TaeInputManager::SetStrokePosition(TaeStrokePosition StrokePosition) {
    SetSelectionTextAttribute(TaeAttributeVar::avStrokePosition, static_cast<int32_t>(StrokePosition));
}
void TaeInputManager::SetStrokePositionDefault() {
    SetSelectionTextAttributeDefault(TaeAttributeVar::avStrokePosition);
}
void TaeInputManager::SetShadowColor(TColor Color) {
    SetSelectionTextAttribute(TaeAttributeVar::avShadowColor, Color);
}
void TaeInputManager::SetShadowColorDefault() {
    SetSelectionTextAttributeDefault(TaeAttributeVar::avShadowColor);
}
void TaeInputManager::SetShadowAlpha(uint8_t Alpha) {
    SetSelectionTextAttribute(TaeAttributeVar::avShadowAlpha, Alpha);
}
void TaeInputManager::SetShadowAlphaDefault() {
    SetSelectionTextAttributeDefault(TaeAttributeVar::avShadowAlpha);
}
void TaeInputManager::SetShadowRadius(float Radius) {
    // Kept relative to the run's height: without a DPI there is no scale to keep.
    if (EffectiveDPIHelper())
        SetSelectionTextAttribute(TaeAttributeVar::avShadowRadius, Radius);
}
void TaeInputManager::SetShadowRadiusDefault() {
    SetSelectionTextAttributeDefault(TaeAttributeVar::avShadowRadius);
}
void TaeInputManager::SetShadowAngle(int16_t Angle) {
    SetSelectionTextAttribute(TaeAttributeVar::avShadowAngle, Angle);
}
void TaeInputManager::SetShadowAngleDefault() {
    SetSelectionTextAttributeDefault(TaeAttributeVar::avShadowAngle);
}
void TaeInputManager::SetShadowOffset(float Offset) {
    // Kept relative to the run's height: without a DPI there is no scale to keep.
    if (EffectiveDPIHelper())
        SetSelectionTextAttribute(TaeAttributeVar::avShadowOffset, Offset);
}
void TaeInputManager::SetShadowOffsetDefault() {
    SetSelectionTextAttributeDefault(TaeAttributeVar::avShadowOffset);
}
void TaeInputManager::SetTextPropertiesDefault() {
    SetSelectionTextAttributeDefault(TaeAttributeVar::avEverything);
}
void TaeInputManager::SetParaAlignment(TaeParagraphAlignment Alignment) {
    SetSelectionParaAttribute(TaeAttributeVar::avParaAlignment, static_cast<int32_t>(Alignment));
}
void TaeInputManager::SetParaAlignmentDefault() {
    SetSelectionParaAttributeDefault(TaeAttributeVar::avParaAlignment);
}
void TaeInputManager::SetParaMarginLeft(float Value) {
    SetSelectionParaAttribute(TaeAttributeVar::avParaMarginLeft, Value);
}
void TaeInputManager::SetParaMarginLeftDefault() {
    SetSelectionParaAttributeDefault(TaeAttributeVar::avParaMarginLeft);
}
void TaeInputManager::SetParaMarginTop(float Value) {
    SetSelectionParaAttribute(TaeAttributeVar::avParaMarginTop, Value);
}
void TaeInputManager::SetParaMarginTopDefault() {
    SetSelectionParaAttributeDefault(TaeAttributeVar::avParaMarginTop);
}
void TaeInputManager::SetParaMarginRight(float Value) {
    SetSelectionParaAttribute(TaeAttributeVar::avParaMarginRight, Value);
}
void TaeInputManager::SetParaMarginRightDefault() {
    SetSelectionParaAttributeDefault(TaeAttributeVar::avParaMarginRight);
}
void TaeInputManager::SetParaMarginBottom(float Value) {
    SetSelectionParaAttribute(TaeAttributeVar::avParaMarginBottom, Value);
}
void TaeInputManager::SetParaMarginBottomDefault() {
    SetSelectionParaAttributeDefault(TaeAttributeVar::avParaMarginBottom);
}
void TaeInputManager::SetParaListLevel(int32_t Value) {
    // List levels run from -1 (no list item) to 7.
    SetSelectionParaAttribute(TaeAttributeVar::avParaListLevel, std::clamp(Value, -1, 7));
}
void TaeInputManager::SetParaListLevelDefault() {
    SetSelectionParaAttributeDefault(TaeAttributeVar::avParaListLevel);
}
void TaeInputManager::SetParaBulletType(TaeListBulletType BulletType) {
    SetSelectionParaAttribute(TaeAttributeVar::avParaBulletType, static_cast<int32_t>(BulletType));
}
void TaeInputManager::SetParaBulletTypeDefault() {
    SetSelectionParaAttributeDefault(TaeAttributeVar::avParaBulletType);
}
void TaeInputManager::SetParaBulletTextIndent(int32_t Value) {
    SetSelectionParaAttribute(TaeAttributeVar::avParaBulletTextIndent, Value);
}
void TaeInputManager::SetParaBulletTextIndentDefault() {
    SetSelectionParaAttributeDefault(TaeAttributeVar::avParaBulletTextIndent);
}
void TaeInputManager::SetParaBulletText(const std::u16string& Value) {
    SetSelectionParaAttribute(TaeAttributeVar::avParaBulletText, Value);
}
void TaeInputManager::SetParaBulletTextDefault() {
    SetSelectionParaAttributeDefault(TaeAttributeVar::avParaBulletText);
}
void TaeInputManager::SetParaListIndexOverride(int32_t Value) {
    SetSelectionParaAttribute(TaeAttributeVar::avParaListIndexStart, Value);
}
void TaeInputManager::SetParaListIndexOverrideDefault() {
    SetSelectionParaAttributeDefault(TaeAttributeVar::avParaListIndexStart);
}
