// Paragraph attributes.
#include "richtext/model/KT.AdvEditAttributes.Para.h"

#include "richtext/model/KT.AdvEditHash.h"

#include <bit>
#include <cmath>

using namespace KTAdvHash;

namespace {

bool UsableDivisor(double V) {
    return V != 0 && std::isfinite(V);
}

void FoldListItemStyle(uint32_t& Hash, const TaeListItemStyle& S) {
    Fold(Hash, S.ListBulletType);
    FoldString(Hash, S.BulletText);
    Fold(Hash, S.TextIndent);
}

bool SameBits(float A, float B) {
    return std::bit_cast<uint32_t>(A) == std::bit_cast<uint32_t>(B);
}

bool SameBits(const TRectF& A, const TRectF& B) {
    return SameBits(A.Left, B.Left) && SameBits(A.Top, B.Top) && SameBits(A.Right, B.Right) &&
           SameBits(A.Bottom, B.Bottom);
}

} // namespace

TaeParagraphAttributes::TaeParagraphAttributes() {
    FDefaultListItemStyle = {TaeListBulletType::lbtNone, 20, u"\u25CF"};
    SetAllDefaults(false, false);
}

std::unique_ptr<TaeParagraphAttributes> TaeParagraphAttributes::Clone() const {
    auto result = std::make_unique<TaeParagraphAttributes>();
    AssignTo(*result);
    return result;
}

int32_t TaeParagraphAttributes::GetBulletTextIndent() const {
    if (FUseDefaultBulletTextIndent)
        return FDefaultListItemStyle.TextIndent;
    return RoundEven(FListItemStyle.TextIndent * static_cast<double>(GetAutoSizeFactor()));
}

int32_t TaeParagraphAttributes::GetBulletTextIndentScaled() const {
    return RoundEven(GetBulletTextIndent() * static_cast<double>(FScaleFactor));
}

int32_t TaeParagraphAttributes::GetDefaultBulletTextIndentScaled() const {
    return RoundEven(FDefaultListItemStyle.TextIndent * static_cast<double>(FScaleFactor) *
                     GetAutoSizeFactor());
}

TaeListItemStyle TaeParagraphAttributes::GetListItemStyle() const {
    return {GetListBulletType(), GetBulletTextIndent(), GetBulletText()};
}

bool TaeParagraphAttributes::ZeroWidthBullet() const {
    return GetListLevel() < 0 || GetListBulletType() == TaeListBulletType::lbtNone ||
           GetBulletText().empty() || GetHiddenWYSIWYG();
}

void TaeParagraphAttributes::SetAlignment(TaeParagraphAlignment V) {
    FAlignment = V;
    FUseDefaultAlignment = false;
}
void TaeParagraphAttributes::SetHiddenWYSIWYG(bool V) {
    FHiddenWYSIWYG = V;
    FUseDefaultHiddenWYSIWYG = false;
}
void TaeParagraphAttributes::SetListLevel(int32_t V) {
    FListLevel = V;
    FUseDefaultListLevel = false;
}
void TaeParagraphAttributes::SetListBulletType(TaeListBulletType V) {
    FListItemStyle.ListBulletType = V;
    FUseDefaultListBulletType = false;
}
void TaeParagraphAttributes::SetBulletText(std::u16string_view V) {
    FListItemStyle.BulletText = V;
    FUseDefaultBulletText = false;
}
void TaeParagraphAttributes::SetBulletTextIndent(int32_t V) {
    if (!UsableDivisor(GetAutoSizeFactor()))
        return;
    FUseDefaultBulletTextIndent = false;
    FListItemStyle.TextIndent = RoundEven(V / static_cast<double>(GetAutoSizeFactor()));
}
void TaeParagraphAttributes::SetBulletTextIndentScaled(int32_t V) {
    if (!UsableDivisor(FScaleFactor) || !UsableDivisor(GetAutoSizeFactor()))
        return;
    FUseDefaultBulletTextIndent = false;
    FListItemStyle.TextIndent = RoundEven(V / static_cast<double>(FScaleFactor) / GetAutoSizeFactor());
}
void TaeParagraphAttributes::SetListItemStyle(const TaeListItemStyle& V) {
    FListItemStyle = V;
    FUseDefaultListBulletType = false;
    FUseDefaultBulletText = false;
}

void TaeParagraphAttributes::SetMarginLeftRaw(float V) {
    FMargins.Left = V;
    FUseDefaultMarginLeft = false;
}
void TaeParagraphAttributes::SetMarginTopRaw(float V) {
    FMargins.Top = V;
    FUseDefaultMarginTop = false;
}
void TaeParagraphAttributes::SetMarginRightRaw(float V) {
    FMargins.Right = V;
    FUseDefaultMarginRight = false;
}
void TaeParagraphAttributes::SetMarginBottomRaw(float V) {
    FMargins.Bottom = V;
    FUseDefaultMarginBottom = false;
}
void TaeParagraphAttributes::SetMarginLeft(float V) {
    if (UsableDivisor(GetAutoSizeFactor()))
        SetMarginLeftRaw(V / GetAutoSizeFactor());
}
void TaeParagraphAttributes::SetMarginTop(float V) {
    if (UsableDivisor(GetAutoSizeFactor()))
        SetMarginTopRaw(V / GetAutoSizeFactor());
}
void TaeParagraphAttributes::SetMarginRight(float V) {
    if (UsableDivisor(GetAutoSizeFactor()))
        SetMarginRightRaw(V / GetAutoSizeFactor());
}
void TaeParagraphAttributes::SetMarginBottom(float V) {
    if (UsableDivisor(GetAutoSizeFactor()))
        SetMarginBottomRaw(V / GetAutoSizeFactor());
}
void TaeParagraphAttributes::SetMarginLeftScaled(float V) {
    if (UsableDivisor(FScaleFactor))
        SetMarginLeft(V / FScaleFactor);
}
void TaeParagraphAttributes::SetMarginTopScaled(float V) {
    if (UsableDivisor(FScaleFactor))
        SetMarginTop(V / FScaleFactor);
}
void TaeParagraphAttributes::SetMarginRightScaled(float V) {
    if (UsableDivisor(FScaleFactor))
        SetMarginRight(V / FScaleFactor);
}
void TaeParagraphAttributes::SetMarginBottomScaled(float V) {
    if (UsableDivisor(FScaleFactor))
        SetMarginBottom(V / FScaleFactor);
}
void TaeParagraphAttributes::SetMargins(const TRectF& V) {
    if (!UsableDivisor(GetAutoSizeFactor()))
        return;
    const float k = 1.0f / GetAutoSizeFactor();
    FMargins = {V.Left * k, V.Top * k, V.Right * k, V.Bottom * k};
    FUseDefaultMarginLeft = FUseDefaultMarginTop = FUseDefaultMarginRight = FUseDefaultMarginBottom = false;
}
void TaeParagraphAttributes::SetMarginsScaled(const TRectF& V) {
    if (!UsableDivisor(FScaleFactor))
        return;
    const float k = 1.0f / FScaleFactor;
    SetMargins({V.Left * k, V.Top * k, V.Right * k, V.Bottom * k});
}

void TaeParagraphAttributes::SetDefaultBulletTextIndentScaled(int32_t V) {
    if (UsableDivisor(FScaleFactor))
        FDefaultListItemStyle.TextIndent = RoundEven(V / static_cast<double>(FScaleFactor));
}
void TaeParagraphAttributes::SetDefaultMarginLeftScaled(float V) {
    if (UsableDivisor(FScaleFactor))
        FDefaultMargins.Left = V / FScaleFactor;
}
void TaeParagraphAttributes::SetDefaultMarginTopScaled(float V) {
    if (UsableDivisor(FScaleFactor))
        FDefaultMargins.Top = V / FScaleFactor;
}
void TaeParagraphAttributes::SetDefaultMarginRightScaled(float V) {
    if (UsableDivisor(FScaleFactor))
        FDefaultMargins.Right = V / FScaleFactor;
}
void TaeParagraphAttributes::SetDefaultMarginBottomScaled(float V) {
    if (UsableDivisor(FScaleFactor))
        FDefaultMargins.Bottom = V / FScaleFactor;
}

void TaeParagraphAttributes::SetMarginsDefault() {
    FUseDefaultMarginLeft = FUseDefaultMarginTop = FUseDefaultMarginRight = FUseDefaultMarginBottom = true;
}

void TaeParagraphAttributes::SetListStyleDefaults() {
    FUseDefaultListBulletType = FUseDefaultBulletText = FUseDefaultBulletTextIndent = true;
}

void TaeParagraphAttributes::SetAllDefaults(bool RetainOutlineModeAttributes, bool RetainListStyles) {
    if (!RetainOutlineModeAttributes)
        FUseDefaultHiddenWYSIWYG = true;
    FUseDefaultAlignment = true;
    SetMarginsDefault();
    if (!RetainListStyles) {
        SetListStyleDefaults();
        // An outline-hidden level survives when outline attributes are kept.
        if (!(RetainOutlineModeAttributes && GetListLevel() == -1))
            FUseDefaultListLevel = true;
    }
}

void TaeParagraphAttributes::SetAutoSizeFactor(float V) {
    FAutoSizeFactor = V;
    FAutoSizeInited = true;
}

void TaeParagraphAttributes::SetAutoSizeFactor(float AutoSizeFactor, float BaseLine, int32_t TextStyle) {
    SetAutoSizeFactor(AutoSizeFactor);
    FAutoSizeBaseLine = BaseLine;
    FAutoSizeTextStyle = TextStyle;
}

bool TaeParagraphAttributes::AutoSizeFactorExists(float& AutoSizeFactor, float& BaseLine,
                                                  int32_t& TextStyle) const {
    if (!FAutoSizeInited)
        return false;
    AutoSizeFactor = FAutoSizeFactor;
    BaseLine = FAutoSizeBaseLine;
    TextStyle = FAutoSizeTextStyle;
    return true;
}

void TaeParagraphAttributes::ClearAutoSizeFactor() {
    FAutoSizeFactor = 1.0f;
    FAutoSizeInited = false;
}

void TaeParagraphAttributes::ResetUpdatedFromSelection() {
    FUpdatedFromSelection = false;
    FIndeterminateAttributes = {};
}

void TaeParagraphAttributes::UpdateSelectionAttributes(TaeParagraphAttributes& Summary) const {
    using I = TaeIndeterminateParaAttribute;
    TaeIndeterminateParaAttributes set = Summary.FIndeterminateAttributes;
    if (Summary.FUpdatedFromSelection) {
        const TaeParagraphAttributes& S = Summary;
        const std::pair<bool, I> checks[] = {
            {GetAlignment() != S.GetAlignment(), I::iaAlignment},
            {FTemplateStyle != S.FTemplateStyle, I::iaParagraphTemplateStyle},
            {GetHiddenWYSIWYG() != S.GetHiddenWYSIWYG(), I::iaParagraphHiddenWYSIWYG},
            {GetMarginLeft() != S.GetMarginLeft(), I::iaParagraphMarginLeft},
            {GetMarginTop() != S.GetMarginTop(), I::iaParagraphMarginTop},
            {GetMarginRight() != S.GetMarginRight(), I::iaParagraphMarginRight},
            {GetMarginBottom() != S.GetMarginBottom(), I::iaParagraphMarginBottom},
            {GetListLevel() != S.GetListLevel(), I::iaParagraphListLevel},
            {GetListBulletType() != S.GetListBulletType(), I::iaParagraphListBulletType},
            {GetBulletText() != S.GetBulletText(), I::iaParagraphBulletText},
            {GetBulletTextIndent() != S.GetBulletTextIndent(), I::iaParagraphBulletTextIndent},
            {FListIndexOverride != S.FListIndexOverride, I::iaParagraphListIndexOverride},
        };
        for (const auto& [differs, attribute] : checks)
            if (differs)
                set.Include(attribute);
    }
    AssignTo(Summary);
    Summary.FIndeterminateAttributes = set;
    Summary.FUpdatedFromSelection = true;
}

void TaeParagraphAttributes::AssignTo(TaeParagraphAttributes& Dest) const {
    if (&Dest == this)
        return;
    const auto bulletAttributes = Dest.FListBulletTextAttributes;
    const auto indeterminate = Dest.FIndeterminateAttributes;
    const bool updated = Dest.FUpdatedFromSelection;
    Dest = *this;
    Dest.FListBulletTextAttributes = bulletAttributes;
    Dest.FIndeterminateAttributes = indeterminate;
    Dest.FUpdatedFromSelection = updated;
}

void TaeParagraphAttributes::CopyDefaultValues(const TaeParagraphAttributes& Source) {
    FDefaultMargins = Source.FDefaultMargins;
    FDefaultListLevel = Source.FDefaultListLevel;
    FDefaultListItemStyle = Source.FDefaultListItemStyle;
    FDefaultAlignment = Source.FDefaultAlignment;
    FDefaultHiddenWYSIWYG = Source.FDefaultHiddenWYSIWYG;
}

void TaeParagraphAttributes::AssignAsDefaults(const TaeParagraphAttributes& Source) {
    FDefaultAlignment = Source.GetAlignment();
    FDefaultHiddenWYSIWYG = Source.GetHiddenWYSIWYG();
    FDefaultMargins = Source.GetMargins();
    FDefaultListLevel = Source.GetListLevel();
    FDefaultListItemStyle = Source.GetListItemStyle();
}

void TaeParagraphAttributes::AssignNonDefaults(const TaeParagraphAttributes& S) {
    if (!S.FUseDefaultMarginLeft)
        SetMarginLeft(S.GetMarginLeft());
    if (!S.FUseDefaultMarginTop)
        SetMarginTop(S.GetMarginTop());
    if (!S.FUseDefaultMarginRight)
        SetMarginRight(S.GetMarginRight());
    if (!S.FUseDefaultMarginBottom)
        SetMarginBottom(S.GetMarginBottom());
    if (!S.FUseDefaultAlignment)
        SetAlignment(S.GetAlignment());
    if (!S.FUseDefaultHiddenWYSIWYG)
        SetHiddenWYSIWYG(S.GetHiddenWYSIWYG());
    if (!S.FUseDefaultListLevel)
        SetListLevel(S.GetListLevel());
    if (!S.FUseDefaultListBulletType)
        SetListBulletType(S.GetListBulletType());
    if (!S.FUseDefaultBulletText)
        SetBulletText(S.GetBulletText());
    if (!S.FUseDefaultBulletTextIndent)
        SetBulletTextIndent(S.GetBulletTextIndent());
    FListIndexOverride = S.FListIndexOverride;
}

void TaeParagraphAttributes::AssignForOutlineMode(const TaeParagraphAttributes& Source) {
    CopyDefaultValues(Source);
    AssignNonDefaults(Source);
}

bool TaeParagraphAttributes::EqualTo(const TaeParagraphAttributes& O) const {
    if (&O == this)
        return true;
    return FAutoSizeInited == O.FAutoSizeInited && SameBits(FAutoSizeFactor, O.FAutoSizeFactor) &&
           SameBits(FAutoSizeBaseLine, O.FAutoSizeBaseLine) && FAutoSizeTextStyle == O.FAutoSizeTextStyle &&
           SameBits(FScaleFactor, O.FScaleFactor) && FTemplateStyle == O.FTemplateStyle &&
           FDefaultListItemStyle == O.FDefaultListItemStyle && FDefaultAlignment == O.FDefaultAlignment &&
           FAlignment == O.FAlignment && FUseDefaultAlignment == O.FUseDefaultAlignment &&
           FDefaultListLevel == O.FDefaultListLevel && FDefaultHiddenWYSIWYG == O.FDefaultHiddenWYSIWYG &&
           FHiddenWYSIWYG == O.FHiddenWYSIWYG && FUseDefaultHiddenWYSIWYG == O.FUseDefaultHiddenWYSIWYG &&
           FUseDefaultMarginLeft == O.FUseDefaultMarginLeft &&
           FUseDefaultMarginTop == O.FUseDefaultMarginTop &&
           FUseDefaultMarginRight == O.FUseDefaultMarginRight &&
           FUseDefaultMarginBottom == O.FUseDefaultMarginBottom && FSlideMarker == O.FSlideMarker &&
           FListLevel == O.FListLevel && FListIndexOverride == O.FListIndexOverride &&
           FUseDefaultListLevel == O.FUseDefaultListLevel && FListItemStyle == O.FListItemStyle &&
           FUseDefaultListBulletType == O.FUseDefaultListBulletType &&
           FUseDefaultBulletText == O.FUseDefaultBulletText &&
           FUseDefaultBulletTextIndent == O.FUseDefaultBulletTextIndent && FTag == O.FTag && Fuid == O.Fuid &&
           Fuid2 == O.Fuid2 && FTitleFlag == O.FTitleFlag && FRev == O.FRev &&
           SameBits(FDefaultMargins, O.FDefaultMargins) && SameBits(FMargins, O.FMargins);
}

void TaeParagraphAttributes::UpdateFNVHash(uint32_t& Hash) const {
    Fold(Hash, FDefaultListLevel);
    FoldListItemStyle(Hash, FDefaultListItemStyle);
    for (bool flag : {FUseDefaultListLevel, FUseDefaultListBulletType, FUseDefaultBulletText,
                      FUseDefaultBulletTextIndent})
        Fold(Hash, flag);
    Fold(Hash, FListLevel);
    FoldListItemStyle(Hash, FListItemStyle);
    Fold(Hash, FScaleFactor);
}

std::u16string TaeParagraphAttributes::Describe() const {
    static const char16_t* const alignments[] = {u"Left", u"Center", u"Right"};
    const std::string style = std::to_string(FTemplateStyle);
    std::u16string s = u"Template style: " + std::u16string(style.begin(), style.end());
    s += u"\r\nAlignment: ";
    s += alignments[static_cast<int>(GetAlignment())];
    s += FUseDefaultAlignment ? u" (Default)" : u" (Not Default)";
    s += u"\r\nHidden Live: ";
    s += GetHiddenWYSIWYG() ? u"True" : u"False";
    s += FUseDefaultHiddenWYSIWYG ? u" (Default)" : u" (Not Default)";
    return s;
}
