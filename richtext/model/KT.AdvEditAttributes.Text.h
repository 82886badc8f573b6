/*
 * Keeps the formatting of one text run and works out, on each read, which value is in force.
 * Setters store explicit values, defaults or toggle bits, and getters choose between them through
 * the use-default flags. Sizes pass through a chain of stored size, auto-size factor and scale
 * factor, while stroke and shadow measures are stored as fractions of the text height and become
 * pixels once a DPI helper is supplied. The copy and merge methods move full or partial sets
 * between objects, and UpdateSelectionAttributes folds several runs into one summary object.
 * Equality and the cache keys rest on hashes that are computed on first read and kept until the
 * next change.
 */
#pragma once
// TaeTextAttributes: the character attributes of one text run. Every attribute has a default
// value (from the theme or the owning element), an explicit value and a use-default flag; the
// effective value is the default while the flag is set. Toggles are On/Off bit pairs over a
// default toggle set; neither bit set follows the default.
//
// Invariant: every change to a field other than the two selection fields clears the five
// computed-hash flags, so the next hash read recomputes. Not thread-safe: reading a hash writes
// the cache.
#include "base/core/KT.Types.h"
#include "graphics/bitmap/KT.Colors.h"
#include "richtext/model/KT.AdvEditDPI.h"

#include <cstdint>
#include <memory>
#include <string>

// The order is part of the logic: each On bit is even, its Off bit is the odd number after it, and
// the pairs follow the order of TaeToggle. ToggleOnBit and ToggleOffBit compute positions from
// that, so inserting or moving a member here without the same change in TaeToggle would switch the
// wrong attribute.
enum class TaeTextStyle : uint8_t {
    tsBoldOn,
    tsBoldOff,
    tsItalicOn,
    tsItalicOff,
    tsStrikeThroughOn,
    tsStrikeThroughOff,
    tsUnderlineOn,
    tsUnderlineOff,
    tsSuperscriptOn,
    tsSuperscriptOff,
    tsSubscriptOn,
    tsSubscriptOff,
    tsStrokeOn,
    tsStrokeOff,
    tsShadowOn,
    tsShadowOff
};
using TaeTextStyles = TFlags<TaeTextStyle>;

// Describe uses the numeric values of this enum and of TaeStrokePosition as indexes into its name
// tables, so a new or moved member needs the same change there.
enum class TaeStrokeJoin : uint8_t { sjRound, sjMiter, sjBevel };
enum class TaeStrokePosition : uint8_t { spOutside, spCenter, spInside };
// Off and Default are different states: Off is an explicit choice that holds even when the default
// toggle is on, while Default leaves the decision to the default set.
enum class TaeToggleStyleState : uint8_t { tssOn, tssOff, tssDefault };

// Marks the attributes on which the runs of a selection disagree. AddIndeterminate sets the marks
// by comparing effective values, so two runs that reach the same value in different ways, one
// explicit and one by default, leave no mark.
enum class TaeIndeterminateTextAttribute : uint8_t {
    iaTemplateStyle,
    iaBold,
    iaItalic,
    iaStrikeThrough,
    iaUnderline,
    iaSuperscript,
    iaSubscript,
    iaFont,
    iaSize,
    iaColor,
    iaAutoSizeOffset,
    iaStroke,
    iaStrokeColor,
    iaStrokeJoin,
    iaStrokePosition,
    iaStrokeWidth,
    iaStrokeAlpha,
    iaShadow,
    iaShadowColor,
    iaShadowAngle,
    iaShadowOffset,
    iaShadowRadius,
    iaShadowAlpha,
    iaBGColor,
    iaAlpha
};
using TaeIndeterminateTextAttributes = TFlags<TaeIndeterminateTextAttribute>;

// Names attributes in the sets that NonDefaultAttributes and UnequalAttributes return. Those two
// methods use the text members and avRTFIgnoreSpelling; the paragraph members are not produced by
// them. With 53 members, a bit mask over this enum does not fit in 32 bits.
enum class TaeAttributeVar : uint8_t {
    avTemplateStyle,
    avFont,
    avSize,
    avColor,
    avBGColor,
    avAlpha,
    avBold,
    avItalic,
    avStrikeThrough,
    avUnderline,
    avSuperscript,
    avSubscript,
    avFontSizeAdjust,
    avFontSizeDefault,
    avFontSizeReset,
    avParaAlignment,
    avParaMarginLeft,
    avParaMarginTop,
    avParaMarginRight,
    avParaMarginBottom,
    avParaListLevel,
    avParaBulletType,
    avParaBulletTextIndent,
    avParaBulletText,
    avParaListIndexStart,
    avParaListLevelAdjust,
    avRTFNotBold,
    avRTFNotItalic,
    avRTFNotStrikethrough,
    avRTFNotUnderline,
    avRTFNotStroke,
    avRTFNotShadow,
    avRTFNotSuperscript,
    avRTFNotSubscript,
    avRTFNoSuperSub,
    avRTFTextTag,
    avRTFTagGUID,
    avRTFParaTemplateStyle,
    avRTFIgnoreSpelling,
    avStroke,
    avStrokeColor,
    avStrokeAlpha,
    avStrokeWidth,
    avStrokeJoin,
    avStrokePosition,
    avShadow,
    avShadowColor,
    avShadowAlpha,
    avShadowRadius,
    avShadowAngle,
    avShadowOffset,
    avEverything,
    avEverythingExceptListStyles
};
using TaeTextAttributeVars = TFlags<TaeAttributeVar>;

// The platform font style set: bold bit 0, italic bit 1, underline bit 2, strike-out bit 3.
enum class TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TFlags<TFontStyle>;

// The eight toggles, each an On/Off pair of TaeTextStyle.
enum class TaeToggle : uint8_t {
    // The numeric values serve as indexes, in the bit arithmetic below and in the lookup tables of
    // ToggleVar and ToggleIndeterminate, so all of these must keep the same order.
    Bold,
    Italic,
    StrikeThrough,
    Underline,
    Superscript,
    Subscript,
    Stroke,
    Shadow
};

// The On and Off bits of a toggle's pair.
constexpr TaeTextStyle ToggleOnBit(TaeToggle T) {
    // Underline has the value 3, so its On bit is 2 * 3 = 6, which is tsUnderlineOn.
    return static_cast<TaeTextStyle>(2 * static_cast<int>(T));
}
constexpr TaeTextStyle ToggleOffBit(TaeToggle T) {
    // For Underline this gives 2 * 3 + 1 = 7, which is tsUnderlineOff.
    return static_cast<TaeTextStyle>(2 * static_cast<int>(T) + 1);
}

std::u16string ColorToString(TColor Color);

// The class declares no copy operations of its own, so a plain copy with = takes every field,
// including the two selection fields. Assign and AssignTo leave those two alone, which matters
// when the target is a selection summary.
class TaeTextAttributes {
public:
    // The pointer may be left out, and explicit stops a bare pointer from turning silently into an
    // attribute set.
    explicit TaeTextAttributes(const TaeTextAttributes* DefaultAttributes = nullptr);
    // The caller owns the returned object.
    std::unique_ptr<TaeTextAttributes> Clone() const;

    // ---- effective values
    const std::u16string& GetFont() const { return FUseDefaultFont ? FDefaultFont : FFont; }
    TColor GetColor() const { return FUseDefaultColor ? FDefaultColor : FColor; }
    TColor GetBGColor() const { return FUseDefaultBGColor ? FDefaultBGColor : FBGColor; }
    uint8_t GetAlpha() const { return FUseDefaultAlpha ? FDefaultAlpha : FAlpha; }
    TColor GetStrokeColor() const { return FUseDefaultStrokeColor ? FDefaultStrokeColor : FStrokeColor; }
    uint8_t GetStrokeAlpha() const { return FUseDefaultStrokeAlpha ? FDefaultStrokeAlpha : FStrokeAlpha; }
    // A fraction of the text height, not a pixel width; GetStrokeWidth multiplies it by the
    // height. The shadow radius and shadow offset factors work the same way.
    float GetStrokeWidthFactor() const {
        return FUseDefaultStrokeWidth ? FDefaultStrokeWidthFactor : FStrokeWidthFactor;
    }
    TaeStrokeJoin GetStrokeJoin() const { return FUseDefaultStrokeJoin ? FDefaultStrokeJoin : FStrokeJoin; }
    TaeStrokePosition GetStrokePosition() const {
        return FUseDefaultStrokePosition ? FDefaultStrokePosition : FStrokePosition;
    }
    TColor GetShadowColor() const { return FUseDefaultShadowColor ? FDefaultShadowColor : FShadowColor; }
    uint8_t GetShadowAlpha() const { return FUseDefaultShadowAlpha ? FDefaultShadowAlpha : FShadowAlpha; }
    float GetShadowRadiusFactor() const {
        return FUseDefaultShadowRadius ? FDefaultShadowRadiusFactor : FShadowRadiusFactor;
    }
    int32_t GetShadowAngle() const { return FUseDefaultShadowAngle ? FDefaultShadowAngle : FShadowAngle; }
    float GetShadowOffsetFactor() const {
        return FUseDefaultShadowOffset ? FDefaultShadowOffsetFactor : FShadowOffsetFactor;
    }

    // These flags tell whether a default is followed, not whether the value differs from it: an
    // explicit value that happens to equal the default still reports false.
    bool UsingDefFont() const { return FUseDefaultFont; }
    // For the size this flag does not steer the getters: GetSize and its relatives read FSize
    // whether it is set or not. FSize must therefore already hold the wanted size while the
    // default is followed.
    bool UsingDefSize() const { return FUseDefaultSize; }
    bool UsingDefColor() const { return FUseDefaultColor; }
    bool UsingDefBGColor() const { return FUseDefaultBGColor; }
    bool UsingDefAlpha() const { return FUseDefaultAlpha; }
    bool UsingDefStrokeColor() const { return FUseDefaultStrokeColor; }
    bool UsingDefStrokeAlpha() const { return FUseDefaultStrokeAlpha; }
    bool UsingDefStrokeWidth() const { return FUseDefaultStrokeWidth; }
    bool UsingDefStrokeJoin() const { return FUseDefaultStrokeJoin; }
    bool UsingDefStrokePosition() const { return FUseDefaultStrokePosition; }
    bool UsingDefShadowColor() const { return FUseDefaultShadowColor; }
    bool UsingDefShadowAlpha() const { return FUseDefaultShadowAlpha; }
    bool UsingDefShadowRadius() const { return FUseDefaultShadowRadius; }
    bool UsingDefShadowAngle() const { return FUseDefaultShadowAngle; }
    bool UsingDefShadowOffset() const { return FUseDefaultShadowOffset; }

    // Toggles, by pair.
    bool IsToggled(TaeToggle T) const;
    bool DefaultIsToggled(TaeToggle T) const;
    bool UsingDefToggle(TaeToggle T) const;
    void SetToggleOn(TaeToggle T);
    void SetToggleOff(TaeToggle T);
    void SetToggleDefault(TaeToggle T);
    // False writes an explicit Off rather than removing the setting. To follow the default again,
    // call SetToggleDefault.
    void SetToggle(TaeToggle T, bool On) { On ? SetToggleOn(T) : SetToggleOff(T); }
    void SetToggleState(TaeToggle T, TaeToggleStyleState State);

    bool IsBold() const { return IsToggled(TaeToggle::Bold); }
    bool IsItalic() const { return IsToggled(TaeToggle::Italic); }
    bool IsStrikethrough() const { return IsToggled(TaeToggle::StrikeThrough); }
    bool IsUnderline() const { return IsToggled(TaeToggle::Underline); }
    bool IsSuperscript() const { return IsToggled(TaeToggle::Superscript); }
    bool IsSubscript() const { return IsToggled(TaeToggle::Subscript); }
    bool IsStroked() const { return IsToggled(TaeToggle::Stroke); }
    bool IsShadowed() const { return IsToggled(TaeToggle::Shadow); }
    bool DefaultIsBold() const { return DefaultIsToggled(TaeToggle::Bold); }
    bool DefaultIsItalic() const { return DefaultIsToggled(TaeToggle::Italic); }
    bool DefaultIsStrikethrough() const { return DefaultIsToggled(TaeToggle::StrikeThrough); }
    bool DefaultIsUnderline() const { return DefaultIsToggled(TaeToggle::Underline); }
    bool DefaultIsSuperscript() const { return DefaultIsToggled(TaeToggle::Superscript); }
    bool DefaultIsSubscript() const { return DefaultIsToggled(TaeToggle::Subscript); }
    bool DefaultIsStroked() const { return DefaultIsToggled(TaeToggle::Stroke); }
    bool DefaultIsShadowed() const { return DefaultIsToggled(TaeToggle::Shadow); }
    bool UsingDefBold() const { return UsingDefToggle(TaeToggle::Bold); }
    bool UsingDefItalic() const { return UsingDefToggle(TaeToggle::Italic); }
    bool UsingDefStrikeThrough() const { return UsingDefToggle(TaeToggle::StrikeThrough); }
    bool UsingDefUnderline() const { return UsingDefToggle(TaeToggle::Underline); }
    bool UsingDefSuperscript() const { return UsingDefToggle(TaeToggle::Superscript); }
    bool UsingDefSubscript() const { return UsingDefToggle(TaeToggle::Subscript); }
    bool UsingDefStrokeOn() const { return UsingDefToggle(TaeToggle::Stroke); }
    bool UsingDefShadowOn() const { return UsingDefToggle(TaeToggle::Shadow); }
    // True when no toggle has an explicit On or Off bit. It says nothing about font, size, colors
    // and the other value attributes.
    bool UsingDefStyle() const { return FStyle.Empty(); }

    void SetBoldOn() { SetToggleOn(TaeToggle::Bold); }
    void SetBoldOff() { SetToggleOff(TaeToggle::Bold); }
    void SetBoldDefault() { SetToggleDefault(TaeToggle::Bold); }
    void SetBold(bool V) { SetToggle(TaeToggle::Bold, V); }
    void SetItalicOn() { SetToggleOn(TaeToggle::Italic); }
    void SetItalicOff() { SetToggleOff(TaeToggle::Italic); }
    void SetItalicDefault() { SetToggleDefault(TaeToggle::Italic); }
    void SetItalic(bool V) { SetToggle(TaeToggle::Italic, V); }
    void SetStrikeThroughOn() { SetToggleOn(TaeToggle::StrikeThrough); }
    void SetStrikeThroughOff() { SetToggleOff(TaeToggle::StrikeThrough); }
    void SetStrikeThroughDefault() { SetToggleDefault(TaeToggle::StrikeThrough); }
    void SetStrikeThrough(bool V) { SetToggle(TaeToggle::StrikeThrough, V); }
    void SetUnderlineOn() { SetToggleOn(TaeToggle::Underline); }
    void SetUnderlineOff() { SetToggleOff(TaeToggle::Underline); }
    void SetUnderlineDefault() { SetToggleDefault(TaeToggle::Underline); }
    void SetUnderline(bool V) { SetToggle(TaeToggle::Underline, V); }
    void SetSuperscriptOn() { SetToggleOn(TaeToggle::Superscript); }
    void SetSuperscriptOff() { SetToggleOff(TaeToggle::Superscript); }
    void SetSuperscriptDefault() { SetToggleDefault(TaeToggle::Superscript); }
    void SetSuperscript(bool V) { SetToggle(TaeToggle::Superscript, V); }
    void SetSubscriptOn() { SetToggleOn(TaeToggle::Subscript); }
    void SetSubscriptOff() { SetToggleOff(TaeToggle::Subscript); }
    void SetSubscriptDefault() { SetToggleDefault(TaeToggle::Subscript); }
    void SetSubscript(bool V) { SetToggle(TaeToggle::Subscript, V); }
    void SetStrokeOn() { SetToggleOn(TaeToggle::Stroke); }
    void SetStrokeOff() { SetToggleOff(TaeToggle::Stroke); }
    void SetStrokeOnDefault() { SetToggleDefault(TaeToggle::Stroke); }
    void SetStroke(bool V) { SetToggle(TaeToggle::Stroke, V); }
    void SetShadowOn() { SetToggleOn(TaeToggle::Shadow); }
    void SetShadowOff() { SetToggleOff(TaeToggle::Shadow); }
    void SetShadowOnDefault() { SetToggleDefault(TaeToggle::Shadow); }
    void SetShadow(bool V) { SetToggle(TaeToggle::Shadow, V); }

    // Returns just the explicit bits. A run that is bold through its default has no bold bit here,
    // so use IsToggled or IsBold to learn the effective state.
    TaeTextStyles GetStyle() const { return FStyle; }
    void SetStyle(TaeTextStyles V);
    TaeTextStyles GetDefaultStyle() const { return FDefaultStyle; }
    void SetDefaultStyle(TaeTextStyles V);

    // ---- sizes
    float GetAutoSizeFactor() const { return FAutoSizeInited ? FAutoSizeFactor : 1.0f; }
    bool AutoSizeInited() const { return FAutoSizeInited; }
    float GetScaleFactor() const { return FScaleFactor; }
    // Auto-size counts here only once it has been initialized, because GetAutoSizeFactor returns 1
    // until then. With FSize 20 and a factor of 0.5 the result is 10; the raw size stays 20.
    float GetSize() const { return FSize * GetAutoSizeFactor(); }
    float GetSizeRaw() const { return FSize; }
    float GetSizeBaseLine() const { return FSize; }
    // Applies the scale on top of auto-size: FSize 20, auto-size 0.5 and scale 2 give 20 * 0.5 * 2
    // = 20.
    float GetSizeScaled() const { return GetSize() * FScaleFactor; }
    int32_t GetSizeInt() const;
    int32_t GetSizeIntRaw() const;
    int32_t GetSizeIntScaled() const;
    // Previews the size under an additional scale without storing it. With an effective size of
    // 10, scale 2 and Adjust 1.5 the result is 10 * (2 * 1.5) = 30.
    float GetSizeAtPostScale(float Adjust) const { return GetSize() * (FScaleFactor * Adjust); }
    int32_t GetSizeIntAtPostScale(float Adjust) const;
    float GetDefaultSizeRaw() const { return FDefaultSize; }
    float GetDefaultSize() const { return FDefaultSize; }
    // The auto-size factor takes no part in the default sizes; only the scale is applied.
    float GetDefaultSizeScaled() const { return FDefaultSize * FScaleFactor; }
    float GetSizeOffset() const;
    int32_t GetAutoSizeOffset() const;

    void SetSizeRaw(float X);
    void SetSizeIntRaw(int32_t X) { SetSizeRaw(static_cast<float>(X)); }
    void SetSize(float X);
    void SetSizeInt(int32_t X) { SetSize(static_cast<float>(X)); }
    void SetSizeScaled(float X);
    void SetSizeIntScaled(int32_t X) { SetSizeScaled(static_cast<float>(X)); }
    void SetSizeDefault();
    void SetDefaultSizeRaw(float X);
    void SetDefaultSize(float X);
    void SetDefaultSizeScaled(float X);
    void SetSizeOffset(float X);
    void SetAutoSizeFactor(float F);
    void ClearAutoSizeFactor();
    void FontSizeReset();
    void SetScaleFactor(float F);
    void ReScale(float Adjust);
    void UnScale() { SetScaleFactor(1.0f); }

    // ---- pixel values (heights from the DPI helper)
    double GetHeight(const IktDPIHelper& DPI) const { return DPI.FontValueToHeight(GetSize(), 0); }
    // Leaves out both the auto-size and the scale factor, so it reflects the size as stored.
    double GetHeightRaw(const IktDPIHelper& DPI) const { return DPI.FontValueToHeight(FSize, 0); }
    // The scale goes into the size before the conversion to pixels. The scaled stroke and shadow
    // getters instead multiply the finished pixel value, so the two agree only as far as the
    // helper's conversion is proportional.
    double GetHeightScaled(const IktDPIHelper& DPI) const {
        return DPI.FontValueToHeight(GetSizeScaled(), 0);
    }
    int32_t GetHeightInt(const IktDPIHelper& DPI) const { return DPI.FontValueToHeightInt(GetSize(), 0); }
    int32_t GetHeightIntScaled(const IktDPIHelper& DPI) const {
        return DPI.FontValueToHeightInt(GetSizeScaled(), 0);
    }
    double GetDefaultHeight(const IktDPIHelper& DPI) const { return DPI.FontValueToHeight(FDefaultSize, 0); }
    double GetDefaultHeightScaled(const IktDPIHelper& DPI) const {
        return DPI.FontValueToHeight(GetDefaultSizeScaled(), 0);
    }
    int32_t GetDefaultHeightInt(const IktDPIHelper& DPI) const {
        return DPI.FontValueToHeightInt(FDefaultSize, 0);
    }
    int32_t GetDefaultHeightIntScaled(const IktDPIHelper& DPI) const {
        return DPI.FontValueToHeightInt(GetDefaultSizeScaled(), 0);
    }
    // Tying the width to the height keeps the stroke in proportion when the text size changes: a
    // factor of 0.05 gives 2 pixels at a height of 40 and 4 pixels at a height of 80.
    double GetStrokeWidth(const IktDPIHelper& DPI) const { return GetStrokeWidthFactor() * GetHeight(DPI); }
    double GetShadowRadius(const IktDPIHelper& DPI) const { return GetShadowRadiusFactor() * GetHeight(DPI); }
    double GetShadowOffset(const IktDPIHelper& DPI) const { return GetShadowOffsetFactor() * GetHeight(DPI); }
    // The Raw variants take the height of the stored size, so auto-sizing does not thin or thicken
    // the result. The factor itself is still the effective one, default or explicit.
    double GetStrokeWidthRaw(const IktDPIHelper& DPI) const {
        return GetStrokeWidthFactor() * GetHeightRaw(DPI);
    }
    double GetShadowRadiusRaw(const IktDPIHelper& DPI) const {
        return GetShadowRadiusFactor() * GetHeightRaw(DPI);
    }
    double GetShadowOffsetRaw(const IktDPIHelper& DPI) const {
        return GetShadowOffsetFactor() * GetHeightRaw(DPI);
    }
    // A width of 2 pixels at scale 1.5 becomes 3.
    double GetStrokeWidthScaled(const IktDPIHelper& DPI) const { return GetStrokeWidth(DPI) * FScaleFactor; }
    double GetShadowRadiusScaled(const IktDPIHelper& DPI) const {
        return GetShadowRadius(DPI) * FScaleFactor;
    }
    double GetShadowOffsetScaled(const IktDPIHelper& DPI) const {
        return GetShadowOffset(DPI) * FScaleFactor;
    }
    // Only the factor comes from the defaults. The height is that of the current size, so this is
    // the width the run would have if it followed the default factor at its present size.
    double GetDefaultStrokeWidth(const IktDPIHelper& DPI) const {
        return FDefaultStrokeWidthFactor * GetHeight(DPI);
    }
    double GetDefaultShadowRadius(const IktDPIHelper& DPI) const {
        return FDefaultShadowRadiusFactor * GetHeight(DPI);
    }
    double GetDefaultShadowOffset(const IktDPIHelper& DPI) const {
        return FDefaultShadowOffsetFactor * GetHeight(DPI);
    }
    double GetDefaultStrokeWidthScaled(const IktDPIHelper& DPI) const {
        return GetDefaultStrokeWidth(DPI) * FScaleFactor;
    }
    double GetDefaultShadowRadiusScaled(const IktDPIHelper& DPI) const {
        return GetDefaultShadowRadius(DPI) * FScaleFactor;
    }
    double GetDefaultShadowOffsetScaled(const IktDPIHelper& DPI) const {
        return GetDefaultShadowOffset(DPI) * FScaleFactor;
    }
    // Pixel setters: a zero height or scale leaves the value unchanged.
    void SetStrokeWidth(const IktDPIHelper& DPI, double Px);
    void SetShadowRadius(const IktDPIHelper& DPI, double Px);
    void SetShadowOffset(const IktDPIHelper& DPI, double Px);
    void SetStrokeWidthRaw(const IktDPIHelper& DPI, double Px);
    void SetShadowRadiusRaw(const IktDPIHelper& DPI, double Px);
    void SetShadowOffsetRaw(const IktDPIHelper& DPI, double Px);
    void SetStrokeWidthScaled(const IktDPIHelper& DPI, double Px);
    void SetShadowRadiusScaled(const IktDPIHelper& DPI, double Px);
    void SetShadowOffsetScaled(const IktDPIHelper& DPI, double Px);
    void SetDefaultStrokeWidth(const IktDPIHelper& DPI, double Px);
    void SetDefaultShadowRadius(const IktDPIHelper& DPI, double Px);
    void SetDefaultShadowOffset(const IktDPIHelper& DPI, double Px);
    void SetDefaultStrokeWidthScaled(const IktDPIHelper& DPI, double Px);
    void SetDefaultShadowRadiusScaled(const IktDPIHelper& DPI, double Px);
    void SetDefaultShadowOffsetScaled(const IktDPIHelper& DPI, double Px);

    // ---- explicit value setters (clear the use-default flag)
    void SetFont(std::u16string_view V);
    void SetColor(TColor V);
    void SetBGColor(TColor V);
    void SetAlpha(uint8_t V);
    void SetStrokeColor(TColor V);
    void SetStrokeAlpha(uint8_t V);
    void SetStrokeWidthFactor(float V);
    void SetStrokeJoin(TaeStrokeJoin V);
    void SetStrokePosition(TaeStrokePosition V);
    void SetShadowColor(TColor V);
    void SetShadowAlpha(uint8_t V);
    void SetShadowRadiusFactor(float V);
    void SetShadowAngle(int32_t V);
    void SetShadowOffsetFactor(float V);
    // ---- use-default setters (keep the explicit value)
    void SetFontDefault();
    void SetColorDefault();
    void SetBGColorDefault();
    void SetAlphaDefault();
    void SetStrokeColorDefault();
    void SetStrokeAlphaDefault();
    void SetStrokeWidthDefault();
    void SetStrokeJoinDefault();
    void SetStrokePositionDefault();
    void SetShadowColorDefault();
    void SetShadowAlphaDefault();
    void SetShadowRadiusDefault();
    void SetShadowAngleDefault();
    void SetShadowOffsetDefault();
    // ---- default values
    const std::u16string& GetDefaultFont() const { return FDefaultFont; }
    TColor GetDefaultColor() const { return FDefaultColor; }
    TColor GetDefaultBGColor() const { return FDefaultBGColor; }
    uint8_t GetDefaultAlpha() const { return FDefaultAlpha; }
    TColor GetDefaultStrokeColor() const { return FDefaultStrokeColor; }
    uint8_t GetDefaultStrokeAlpha() const { return FDefaultStrokeAlpha; }
    float GetDefaultStrokeWidthFactor() const { return FDefaultStrokeWidthFactor; }
    TaeStrokeJoin GetDefaultStrokeJoin() const { return FDefaultStrokeJoin; }
    TaeStrokePosition GetDefaultStrokePosition() const { return FDefaultStrokePosition; }
    TColor GetDefaultShadowColor() const { return FDefaultShadowColor; }
    uint8_t GetDefaultShadowAlpha() const { return FDefaultShadowAlpha; }
    float GetDefaultShadowRadiusFactor() const { return FDefaultShadowRadiusFactor; }
    int32_t GetDefaultShadowAngle() const { return FDefaultShadowAngle; }
    float GetDefaultShadowOffsetFactor() const { return FDefaultShadowOffsetFactor; }
    void SetDefaultFont(std::u16string_view V);
    void SetDefaultColor(TColor V);
    void SetDefaultBGColor(TColor V);
    void SetDefaultAlpha(uint8_t V);
    void SetDefaultStrokeColor(TColor V);
    void SetDefaultStrokeAlpha(uint8_t V);
    void SetDefaultStrokeWidthFactor(float V);
    void SetDefaultStrokeJoin(TaeStrokeJoin V);
    void SetDefaultStrokePosition(TaeStrokePosition V);
    void SetDefaultShadowColor(TColor V);
    void SetDefaultShadowAlpha(uint8_t V);
    void SetDefaultShadowRadiusFactor(float V);
    void SetDefaultShadowAngle(int32_t V);
    void SetDefaultShadowOffsetFactor(float V);

    // Explicit raw values, as stored (also while the default is in force).
    const std::u16string& ExplicitFont() const { return FFont; }
    // May differ from GetColor: while the default color is followed, this still returns the stored
    // explicit color.
    TColor ExplicitColor() const { return FColor; }

    // ---- marks
    int32_t GetMisspelled() const { return FMisspelled; }
    void SetMisspelled(int32_t V);
    // FMisspelled doubles as a state: -2 means that spelling is ignored for this run, and it
    // starts at -1. Code that treats the field as an index must handle these negative values
    // first.
    bool SpellingIgnored() const { return FMisspelled == -2; }
    int32_t GetTag() const { return FTag; }
    void SetTag(int32_t V);
    int32_t GetTemplateStyle() const { return FTemplateStyle; }
    void SetTemplateStyle(int32_t V);

    bool AllowTextHints() const { return !IsStroked(); }
    // Together with HasTopStroke this splits stroked text into two cases: for a stroked run
    // exactly one of them is true, and without a stroke both are false.
    bool HasOutsideStroke() const {
        return IsStroked() && GetStrokePosition() == TaeStrokePosition::spOutside;
    }
    // Covers the center and inside positions.
    bool HasTopStroke() const { return IsStroked() && GetStrokePosition() != TaeStrokePosition::spOutside; }
    bool HasStrikeOrUnderline() const { return IsStrikethrough() || IsUnderline(); }
    // The result type has room for bold, italic, underline and strike-out only. Superscript,
    // subscript, stroke and shadow cannot be expressed in it and must be queried separately, as
    // GetFormatCacheHash does for the two script toggles.
    TFontStyles GetFontStyles() const;

    void SetAllDefault();
    void SetAllDefaultSoft();

    // ---- selection summary
    TaeIndeterminateTextAttributes GetIndeterminateAttributes() const { return FIndeterminateAttributes; }
    // False means that no run has been folded in yet, so the first run is taken over without a
    // comparison.
    bool UpdatedFromSelection() const { return FUpdatedFromSelection; }
    void ResetUpdatedFromSelection();
    // Call it on each run of the selection, always with the same Summary object. Marks only
    // accumulate, so a Summary used for an earlier selection must be reset first or its old marks
    // carry over.
    void UpdateSelectionAttributes(TaeTextAttributes& Summary);

    // ---- copying and merging
    void AssignTo(TaeTextAttributes& Dest) const;
    // Forwards to AssignTo so that the list of copied fields exists in one place.
    void Assign(const TaeTextAttributes& Source) { Source.AssignTo(*this); }
    // Takes the defaults alone; explicit values and use-default flags stay as they are.
    void CopyDefaultValues(const TaeTextAttributes& Source);
    // Turns the effective look of Source into the defaults of this object, whether Source reached
    // it by explicit values or by its own defaults.
    void AssignAsDefaults(const TaeTextAttributes& Source);
    // Overlays what is explicit in Source. Attributes that follow the default there keep their
    // present state here, explicit or not; the template style and the tag are not taken.
    void AssignNonDefaults(const TaeTextAttributes& Source);
    // Takes the defaults and the explicit values of Source but keeps this object's own spelling
    // mark.
    void AssignForOutlineMode(const TaeTextAttributes& Source);
    // Here the target wins: an explicit value of Source is taken only where this object still
    // follows its default. Compare AssignNonDefaults, where Source wins.
    void AssignForPaste(const TaeTextAttributes& Source);
    TaeTextAttributeVars NonDefaultAttributes() const;
    // Can return an empty set for objects that EqualTo calls unequal: a different tag or scale
    // factor, for example, changes the hash but has no member in the result.
    TaeTextAttributeVars UnequalAttributes(const TaeTextAttributes& Other) const;
    // Equality covers what AttributesHash folds in, so a new field that should count must be added
    // there. The selection fields take no part.
    bool EqualTo(const TaeTextAttributes& Other) const { return AttributesHash() == Other.AttributesHash(); }

    // ---- hashes
    uint32_t GetFormatCacheHash(const IktDPIHelper& DPI) const;
    uint32_t GetStrokeCacheHash(const IktDPIHelper& DPI) const;
    uint32_t GetShadowCacheHash(const IktDPIHelper& DPI) const;
    // The last link of a chain in which each hash builds on the one before: format, stroke,
    // shadow, final. Runs that differ only in color share the earlier links.
    uint32_t GetFinalRenderHash(const IktDPIHelper& DPI) const;
    uint32_t AttributesHash() const;

    std::u16string Describe() const;

private:
    // Any method that writes a field directly must call this afterwards; otherwise the hash
    // getters and EqualTo keep answering from the old values.
    void Changed() noexcept;
    void StoreBuiltInDefaults();
    void SetFactorFromPixels(float& Factor, bool* UseDefault, double Px, double Height);
    bool ToggleDiffers(const TaeTextAttributes& Other, TaeToggle T) const;
    void AddIndeterminate(const TaeTextAttributes& Summary, TaeIndeterminateTextAttributes& Set) const;
    template <class T>
    void SetExplicit(T& Field, bool& UseDefault, const T& Value) {
        // T is deduced from both the field and the value, so the argument must have exactly the
        // field's type. There is no test for an unchanged value, so writing the same value again
        // still makes the setting explicit and drops the hashes.
        Field = Value;
        UseDefault = false;
        Changed();
    }
    template <class T>
    void SetStored(T& Field, const T& Value) {
        // For fields without a use-default flag to clear.
        Field = Value;
        Changed();
    }

    // The cache members are mutable because the const hash getters fill them. A hash value means
    // something only while its flag is true.
    mutable bool FormatCacheComputed = false;
    mutable uint32_t FFormatCacheHash = 0;
    mutable bool StrokeCacheComputed = false;
    mutable uint32_t FStrokeCacheHash = 0;
    mutable bool ShadowCacheComputed = false;
    mutable uint32_t FShadowCacheHash = 0;
    mutable bool FinalRenderHashComputed = false;
    mutable uint32_t FFinalRenderHash = 0;
    mutable bool AttributesCompleteHashComputed = false;
    mutable uint32_t FAttributesCompleteHash = 0;
    // While this is false, FAutoSizeFactor is ignored and counts as 1, whatever it holds.
    bool FAutoSizeInited = false;
    float FAutoSizeFactor = 1.0f;
    float FScaleFactor = 1.0f;
    // The toggles to follow where FStyle has neither bit of a pair.
    TaeTextStyles FDefaultStyle;
    std::u16string FDefaultFont;
    float FDefaultSize = 0;
    TColor FDefaultColor = 0;
    TColor FDefaultBGColor = 0;
    uint8_t FDefaultAlpha = 0;
    TColor FDefaultStrokeColor = 0;
    uint8_t FDefaultStrokeAlpha = 0;
    float FDefaultStrokeWidthFactor = 0;
    TaeStrokeJoin FDefaultStrokeJoin = TaeStrokeJoin::sjRound;
    TaeStrokePosition FDefaultStrokePosition = TaeStrokePosition::spOutside;
    TColor FDefaultShadowColor = 0;
    uint8_t FDefaultShadowAlpha = 0;
    float FDefaultShadowRadiusFactor = 0;
    int32_t FDefaultShadowAngle = 0;
    float FDefaultShadowOffsetFactor = 0;
    // The flags start out true, so a new object follows its defaults until a setter makes a value
    // explicit.
    bool FUseDefaultFont = true;
    bool FUseDefaultSize = true;
    bool FUseDefaultColor = true;
    bool FUseDefaultBGColor = true;
    bool FUseDefaultAlpha = true;
    bool FUseDefaultStrokeColor = true;
    bool FUseDefaultStrokeAlpha = true;
    bool FUseDefaultStrokeWidth = true;
    bool FUseDefaultStrokeJoin = true;
    bool FUseDefaultStrokePosition = true;
    bool FUseDefaultShadowColor = true;
    bool FUseDefaultShadowAlpha = true;
    bool FUseDefaultShadowRadius = true;
    bool FUseDefaultShadowAngle = true;
    bool FUseDefaultShadowOffset = true;
    int32_t FTemplateStyle = 0;
    int32_t FMisspelled = -1;
    int32_t FTag = 0;
    std::u16string FFont;
    // Read by the size getters even while FUseDefaultSize is true, hence a usable starting value
    // where the other explicit values start at zero.
    float FSize = 20.0f;
    TColor FColor = 0;
    TColor FBGColor = 0;
    uint8_t FAlpha = 0;
    // Explicit toggles only. Both bits of a pair absent means that the default is followed, so an
    // empty set is the neutral state.
    TaeTextStyles FStyle;
    TColor FStrokeColor = 0;
    uint8_t FStrokeAlpha = 0;
    float FStrokeWidthFactor = 0;
    TaeStrokeJoin FStrokeJoin = TaeStrokeJoin::sjRound;
    TaeStrokePosition FStrokePosition = TaeStrokePosition::spOutside;
    TColor FShadowColor = 0;
    uint8_t FShadowAlpha = 0;
    float FShadowRadiusFactor = 0;
    int32_t FShadowAngle = 0;
    float FShadowOffsetFactor = 0;
    // Used when this object serves as a selection summary. This field and the next are not folded
    // into the hashes and are not copied by AssignTo.
    TaeIndeterminateTextAttributes FIndeterminateAttributes;
    bool FUpdatedFromSelection = false;
};
