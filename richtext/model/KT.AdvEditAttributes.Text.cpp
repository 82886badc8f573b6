// Character attributes of a text run.
#include "richtext/model/KT.AdvEditAttributes.Text.h"

#include "richtext/model/KT.AdvEditHash.h"

#include <algorithm>
#include <cstdio>

using namespace KTAdvHash;

namespace {

// A size that is not a positive finite number is refused.
bool UsableDivisor(double V) {
    return V != 0 && std::isfinite(V);
}

} // namespace

std::u16string ColorToString(TColor Color) {
    switch (Color) {
    case clBlack:
        return u"clBlack";
    case clWhite:
        return u"clWhite";
    case clNone:
        return u"clNone";
    default: {
        char text[16];
        std::snprintf(text, sizeof text, "$%.8X", static_cast<uint32_t>(Color));
        return std::u16string(text, text + std::char_traits<char>::length(text));
    }
    }
}

TaeTextAttributes::TaeTextAttributes(const TaeTextAttributes* DefaultAttributes) {
    if (DefaultAttributes)
        AssignAsDefaults(*DefaultAttributes);
    else
        StoreBuiltInDefaults();
    SetAllDefault();
}

void TaeTextAttributes::StoreBuiltInDefaults() {
    FDefaultFont = u"Tahoma";
    FDefaultSize = 20.0f;
    FSize = 20.0f;
    FDefaultColor = clWhite;
    FDefaultBGColor = clNone;
    FDefaultAlpha = 255;
    FDefaultStyle = {TaeTextStyle::tsBoldOn, TaeTextStyle::tsStrokeOn, TaeTextStyle::tsShadowOn};
    FDefaultStrokeColor = clBlack;
    FDefaultStrokeAlpha = 255;
    FDefaultStrokeWidthFactor = 0.1f;
    FDefaultStrokeJoin = TaeStrokeJoin::sjRound;
    FDefaultStrokePosition = TaeStrokePosition::spOutside;
    FDefaultShadowColor = clBlack;
    FDefaultShadowAlpha = 175;
    FDefaultShadowRadiusFactor = 0.1f;
    FDefaultShadowAngle = 315;
    FDefaultShadowOffsetFactor = 0.1f;
    Changed();
}

std::unique_ptr<TaeTextAttributes> TaeTextAttributes::Clone() const {
    auto result = std::make_unique<TaeTextAttributes>();
    AssignTo(*result);
    return result;
}

void TaeTextAttributes::Changed() noexcept {
    FormatCacheComputed = false;
    StrokeCacheComputed = false;
    ShadowCacheComputed = false;
    FinalRenderHashComputed = false;
    AttributesCompleteHashComputed = false;
}

// ---- toggles ------------------------------------------------------------------------------------

bool TaeTextAttributes::IsToggled(TaeToggle T) const {
    if (FStyle.Contains(ToggleOnBit(T)))
        return true;
    if (FStyle.Contains(ToggleOffBit(T)))
        return false;
    return FDefaultStyle.Contains(ToggleOnBit(T));
}

bool TaeTextAttributes::DefaultIsToggled(TaeToggle T) const {
    return FDefaultStyle.Contains(ToggleOnBit(T));
}

bool TaeTextAttributes::UsingDefToggle(TaeToggle T) const {
    return !FStyle.Contains(ToggleOnBit(T)) && !FStyle.Contains(ToggleOffBit(T));
}

void TaeTextAttributes::SetToggleOn(TaeToggle T) {
    FStyle.Include(ToggleOnBit(T)).Exclude(ToggleOffBit(T));
    // Superscript and subscript exclude each other's On bit only.
    if (T == TaeToggle::Superscript)
        FStyle.Exclude(TaeTextStyle::tsSubscriptOn);
    else if (T == TaeToggle::Subscript)
        FStyle.Exclude(TaeTextStyle::tsSuperscriptOn);
    Changed();
}

void TaeTextAttributes::SetToggleOff(TaeToggle T) {
    FStyle.Include(ToggleOffBit(T)).Exclude(ToggleOnBit(T));
    Changed();
}

void TaeTextAttributes::SetToggleDefault(TaeToggle T) {
    FStyle.Exclude(ToggleOnBit(T)).Exclude(ToggleOffBit(T));
    Changed();
}

void TaeTextAttributes::SetToggleState(TaeToggle T, TaeToggleStyleState State) {
    switch (State) {
    case TaeToggleStyleState::tssOn:
        return SetToggleOn(T);
    case TaeToggleStyleState::tssOff:
        return SetToggleOff(T);
    case TaeToggleStyleState::tssDefault:
        return SetToggleDefault(T);
    }
}

void TaeTextAttributes::SetStyle(TaeTextStyles V) {
    SetStored(FStyle, V);
}

void TaeTextAttributes::SetDefaultStyle(TaeTextStyles V) {
    SetStored(FDefaultStyle, V);
}

TFontStyles TaeTextAttributes::GetFontStyles() const {
    TFontStyles result;
    if (IsBold())
        result.Include(TFontStyle::fsBold);
    if (IsItalic())
        result.Include(TFontStyle::fsItalic);
    if (IsUnderline())
        result.Include(TFontStyle::fsUnderline);
    if (IsStrikethrough())
        result.Include(TFontStyle::fsStrikeOut);
    return result;
}

// ---- sizes ----------------------------------------------------------------------------------------

int32_t TaeTextAttributes::GetSizeInt() const {
    return std::max(1, RoundEven(GetSize()));
}
int32_t TaeTextAttributes::GetSizeIntRaw() const {
    return std::max(1, RoundEven(FSize));
}
int32_t TaeTextAttributes::GetSizeIntScaled() const {
    return std::max(1, RoundEven(GetSizeScaled()));
}
int32_t TaeTextAttributes::GetSizeIntAtPostScale(float Adjust) const {
    return RoundEven(GetSizeAtPostScale(Adjust));
}

float TaeTextAttributes::GetSizeOffset() const {
    if (FUseDefaultSize || FAutoSizeInited)
        return FSize * GetAutoSizeFactor() - FDefaultSize;
    return 0;
}

int32_t TaeTextAttributes::GetAutoSizeOffset() const {
    return RoundEven(GetSizeOffset());
}

void TaeTextAttributes::SetSizeRaw(float X) {
    if (!(X > 0) || !std::isfinite(X))
        return;
    FSize = X;
    FUseDefaultSize = false;
    Changed();
}

void TaeTextAttributes::SetSize(float X) {
    if (UsableDivisor(GetAutoSizeFactor()))
        SetSizeRaw(X / GetAutoSizeFactor());
}

void TaeTextAttributes::SetSizeScaled(float X) {
    if (UsableDivisor(FScaleFactor))
        SetSize(X / FScaleFactor);
}

void TaeTextAttributes::SetSizeDefault() {
    FUseDefaultSize = true;
    FSize = FDefaultSize;
    Changed();
}

void TaeTextAttributes::SetDefaultSizeRaw(float X) {
    SetStored(FDefaultSize, X);
}

void TaeTextAttributes::SetDefaultSize(float X) {
    if ((FUseDefaultSize || FAutoSizeInited) && UsableDivisor(GetAutoSizeFactor())) {
        const float offset = GetSizeOffset();
        // An offset from the default survives a change of the default.
        FSize = std::max(0.01f, (X + offset) / GetAutoSizeFactor());
    }
    FDefaultSize = X;
    Changed();
}

void TaeTextAttributes::SetDefaultSizeScaled(float X) {
    if (UsableDivisor(FScaleFactor))
        SetDefaultSize(X / FScaleFactor);
}

void TaeTextAttributes::SetSizeOffset(float X) {
    const float factor = GetAutoSizeFactor();
    if (!UsableDivisor(factor))
        return;
    if (FUseDefaultSize) {
        if (FDefaultSize + X >= 0)
            SetSizeRaw((FDefaultSize + X) / factor);
    } else if (FAutoSizeInited) {
        if (FSize + X >= 0)
            SetStored(FSize, (FDefaultSize + X) / factor);
    } else if (FSize + X >= 0) {
        SetSizeRaw(FSize + X);
    }
}

void TaeTextAttributes::SetAutoSizeFactor(float F) {
    if (F != FAutoSizeFactor || !FAutoSizeInited) {
        FAutoSizeFactor = F;
        FAutoSizeInited = true;
        Changed();
    }
}

void TaeTextAttributes::ClearAutoSizeFactor() {
    FAutoSizeFactor = 1.0f;
    FAutoSizeInited = false;
    Changed();
}

void TaeTextAttributes::FontSizeReset() {
    ClearAutoSizeFactor();
    SetSizeDefault();
}

void TaeTextAttributes::SetScaleFactor(float F) {
    if (F != FScaleFactor)
        SetStored(FScaleFactor, F);
}

void TaeTextAttributes::ReScale(float Adjust) {
    SetStored(FScaleFactor, FScaleFactor * Adjust);
}

// ---- pixel setters ------------------------------------------------------------------------------

void TaeTextAttributes::SetFactorFromPixels(float& Factor, bool* UseDefault, double Px, double Height) {
    if (!UsableDivisor(Height))
        return;
    Factor = static_cast<float>(Px / Height);
    if (UseDefault)
        *UseDefault = false;
    Changed();
}

void TaeTextAttributes::SetStrokeWidth(const IktDPIHelper& DPI, double Px) {
    SetFactorFromPixels(FStrokeWidthFactor, &FUseDefaultStrokeWidth, Px, GetHeight(DPI));
}
void TaeTextAttributes::SetShadowRadius(const IktDPIHelper& DPI, double Px) {
    SetFactorFromPixels(FShadowRadiusFactor, &FUseDefaultShadowRadius, Px, GetHeight(DPI));
}
void TaeTextAttributes::SetShadowOffset(const IktDPIHelper& DPI, double Px) {
    SetFactorFromPixels(FShadowOffsetFactor, &FUseDefaultShadowOffset, Px, GetHeight(DPI));
}
void TaeTextAttributes::SetStrokeWidthRaw(const IktDPIHelper& DPI, double Px) {
    SetFactorFromPixels(FStrokeWidthFactor, &FUseDefaultStrokeWidth, Px, GetHeightRaw(DPI));
}
void TaeTextAttributes::SetShadowRadiusRaw(const IktDPIHelper& DPI, double Px) {
    SetFactorFromPixels(FShadowRadiusFactor, &FUseDefaultShadowRadius, Px, GetHeightRaw(DPI));
}
void TaeTextAttributes::SetShadowOffsetRaw(const IktDPIHelper& DPI, double Px) {
    SetFactorFromPixels(FShadowOffsetFactor, &FUseDefaultShadowOffset, Px, GetHeightRaw(DPI));
}
void TaeTextAttributes::SetStrokeWidthScaled(const IktDPIHelper& DPI, double Px) {
    if (UsableDivisor(FScaleFactor))
        SetStrokeWidth(DPI, Px / FScaleFactor);
}
void TaeTextAttributes::SetShadowRadiusScaled(const IktDPIHelper& DPI, double Px) {
    if (UsableDivisor(FScaleFactor))
        SetShadowRadius(DPI, Px / FScaleFactor);
}
void TaeTextAttributes::SetShadowOffsetScaled(const IktDPIHelper& DPI, double Px) {
    if (UsableDivisor(FScaleFactor))
        SetShadowOffset(DPI, Px / FScaleFactor);
}
void TaeTextAttributes::SetDefaultStrokeWidth(const IktDPIHelper& DPI, double Px) {
    SetFactorFromPixels(FDefaultStrokeWidthFactor, nullptr, Px, GetHeight(DPI));
}
void TaeTextAttributes::SetDefaultShadowRadius(const IktDPIHelper& DPI, double Px) {
    SetFactorFromPixels(FDefaultShadowRadiusFactor, nullptr, Px, GetHeight(DPI));
}
void TaeTextAttributes::SetDefaultShadowOffset(const IktDPIHelper& DPI, double Px) {
    SetFactorFromPixels(FDefaultShadowOffsetFactor, nullptr, Px, GetHeight(DPI));
}
void TaeTextAttributes::SetDefaultStrokeWidthScaled(const IktDPIHelper& DPI, double Px) {
    if (UsableDivisor(FScaleFactor))
        SetDefaultStrokeWidth(DPI, Px / FScaleFactor);
}
void TaeTextAttributes::SetDefaultShadowRadiusScaled(const IktDPIHelper& DPI, double Px) {
    if (UsableDivisor(FScaleFactor))
        SetDefaultShadowRadius(DPI, Px / FScaleFactor);
}
void TaeTextAttributes::SetDefaultShadowOffsetScaled(const IktDPIHelper& DPI, double Px) {
    if (UsableDivisor(FScaleFactor))
        SetDefaultShadowOffset(DPI, Px / FScaleFactor);
}

// ---- value setters ------------------------------------------------------------------------------

void TaeTextAttributes::SetFont(std::u16string_view V) {
    SetExplicit(FFont, FUseDefaultFont, std::u16string(V));
}
void TaeTextAttributes::SetColor(TColor V) {
    SetExplicit(FColor, FUseDefaultColor, V);
}
void TaeTextAttributes::SetBGColor(TColor V) {
    SetExplicit(FBGColor, FUseDefaultBGColor, V);
}
void TaeTextAttributes::SetAlpha(uint8_t V) {
    SetExplicit(FAlpha, FUseDefaultAlpha, V);
}
void TaeTextAttributes::SetStrokeColor(TColor V) {
    SetExplicit(FStrokeColor, FUseDefaultStrokeColor, V);
}
void TaeTextAttributes::SetStrokeAlpha(uint8_t V) {
    SetExplicit(FStrokeAlpha, FUseDefaultStrokeAlpha, V);
}
void TaeTextAttributes::SetStrokeWidthFactor(float V) {
    SetExplicit(FStrokeWidthFactor, FUseDefaultStrokeWidth, V);
}
void TaeTextAttributes::SetStrokeJoin(TaeStrokeJoin V) {
    SetExplicit(FStrokeJoin, FUseDefaultStrokeJoin, V);
}
void TaeTextAttributes::SetStrokePosition(TaeStrokePosition V) {
    SetExplicit(FStrokePosition, FUseDefaultStrokePosition, V);
}
void TaeTextAttributes::SetShadowColor(TColor V) {
    SetExplicit(FShadowColor, FUseDefaultShadowColor, V);
}
void TaeTextAttributes::SetShadowAlpha(uint8_t V) {
    SetExplicit(FShadowAlpha, FUseDefaultShadowAlpha, V);
}
void TaeTextAttributes::SetShadowRadiusFactor(float V) {
    SetExplicit(FShadowRadiusFactor, FUseDefaultShadowRadius, V);
}
void TaeTextAttributes::SetShadowAngle(int32_t V) {
    SetExplicit(FShadowAngle, FUseDefaultShadowAngle, V);
}
void TaeTextAttributes::SetShadowOffsetFactor(float V) {
    SetExplicit(FShadowOffsetFactor, FUseDefaultShadowOffset, V);
}

void TaeTextAttributes::SetFontDefault() {
    SetStored(FUseDefaultFont, true);
}
void TaeTextAttributes::SetColorDefault() {
    SetStored(FUseDefaultColor, true);
}
void TaeTextAttributes::SetBGColorDefault() {
    SetStored(FUseDefaultBGColor, true);
}
void TaeTextAttributes::SetAlphaDefault() {
    SetStored(FUseDefaultAlpha, true);
}
void TaeTextAttributes::SetStrokeColorDefault() {
    SetStored(FUseDefaultStrokeColor, true);
}
void TaeTextAttributes::SetStrokeAlphaDefault() {
    SetStored(FUseDefaultStrokeAlpha, true);
}
void TaeTextAttributes::SetStrokeWidthDefault() {
    SetStored(FUseDefaultStrokeWidth, true);
}
void TaeTextAttributes::SetStrokeJoinDefault() {
    SetStored(FUseDefaultStrokeJoin, true);
}
void TaeTextAttributes::SetStrokePositionDefault() {
    SetStored(FUseDefaultStrokePosition, true);
}
void TaeTextAttributes::SetShadowColorDefault() {
    SetStored(FUseDefaultShadowColor, true);
}
void TaeTextAttributes::SetShadowAlphaDefault() {
    SetStored(FUseDefaultShadowAlpha, true);
}
void TaeTextAttributes::SetShadowRadiusDefault() {
    SetStored(FUseDefaultShadowRadius, true);
}
void TaeTextAttributes::SetShadowAngleDefault() {
    SetStored(FUseDefaultShadowAngle, true);
}
void TaeTextAttributes::SetShadowOffsetDefault() {
    SetStored(FUseDefaultShadowOffset, true);
}

void TaeTextAttributes::SetDefaultFont(std::u16string_view V) {
    SetStored(FDefaultFont, std::u16string(V));
}
void TaeTextAttributes::SetDefaultColor(TColor V) {
    SetStored(FDefaultColor, V);
}
void TaeTextAttributes::SetDefaultBGColor(TColor V) {
    SetStored(FDefaultBGColor, V);
}
void TaeTextAttributes::SetDefaultAlpha(uint8_t V) {
    SetStored(FDefaultAlpha, V);
}
void TaeTextAttributes::SetDefaultStrokeColor(TColor V) {
    SetStored(FDefaultStrokeColor, V);
}
void TaeTextAttributes::SetDefaultStrokeAlpha(uint8_t V) {
    SetStored(FDefaultStrokeAlpha, V);
}
void TaeTextAttributes::SetDefaultStrokeWidthFactor(float V) {
    SetStored(FDefaultStrokeWidthFactor, V);
}
void TaeTextAttributes::SetDefaultStrokeJoin(TaeStrokeJoin V) {
    SetStored(FDefaultStrokeJoin, V);
}
void TaeTextAttributes::SetDefaultStrokePosition(TaeStrokePosition V) {
    SetStored(FDefaultStrokePosition, V);
}
void TaeTextAttributes::SetDefaultShadowColor(TColor V) {
    SetStored(FDefaultShadowColor, V);
}
void TaeTextAttributes::SetDefaultShadowAlpha(uint8_t V) {
    SetStored(FDefaultShadowAlpha, V);
}
void TaeTextAttributes::SetDefaultShadowRadiusFactor(float V) {
    SetStored(FDefaultShadowRadiusFactor, V);
}
void TaeTextAttributes::SetDefaultShadowAngle(int32_t V) {
    SetStored(FDefaultShadowAngle, V);
}
void TaeTextAttributes::SetDefaultShadowOffsetFactor(float V) {
    SetStored(FDefaultShadowOffsetFactor, V);
}

void TaeTextAttributes::SetMisspelled(int32_t V) {
    if (V != FMisspelled)
        SetStored(FMisspelled, V);
}
void TaeTextAttributes::SetTag(int32_t V) {
    if (V != FTag)
        SetStored(FTag, V);
}
void TaeTextAttributes::SetTemplateStyle(int32_t V) {
    if (V != FTemplateStyle)
        SetStored(FTemplateStyle, V);
}

void TaeTextAttributes::SetAllDefault() {
    FStyle = {};
    for (bool* flag :
         {&FUseDefaultFont, &FUseDefaultSize, &FUseDefaultColor, &FUseDefaultBGColor, &FUseDefaultAlpha,
          &FUseDefaultStrokeColor, &FUseDefaultStrokeAlpha, &FUseDefaultStrokeWidth, &FUseDefaultStrokeJoin,
          &FUseDefaultStrokePosition, &FUseDefaultShadowColor, &FUseDefaultShadowAlpha,
          &FUseDefaultShadowRadius, &FUseDefaultShadowAngle, &FUseDefaultShadowOffset})
        *flag = true;
    FSize = FDefaultSize;
    Changed();
}

void TaeTextAttributes::SetAllDefaultSoft() {
    const bool scaled = FAutoSizeInited && FAutoSizeFactor != 1.0f;
    SetAllDefault();
    if (scaled) {
        SetSize(FDefaultSize);
        SetSizeOffset(0);
    }
}

void TaeTextAttributes::ResetUpdatedFromSelection() {
    FUpdatedFromSelection = false;
    FIndeterminateAttributes = {};
}
