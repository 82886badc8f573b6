// Character attributes: copying, merging, comparison, hashes and the diagnostic text.
#include "richtext/model/KT.AdvEditAttributes.Text.h"

#include "richtext/model/KT.AdvEditHash.h"

#include <cstdio>

using namespace KTAdvHash;

namespace {

// The copy, merge and compare loops run over this list, so a toggle missing here would be skipped
// by all of them without an error.
constexpr TaeToggle AllToggles[] = {TaeToggle::Bold,      TaeToggle::Italic,      TaeToggle::StrikeThrough,
                                    TaeToggle::Underline, TaeToggle::Superscript, TaeToggle::Subscript,
                                    TaeToggle::Stroke,    TaeToggle::Shadow};

TaeAttributeVar ToggleVar(TaeToggle T) {
    using V = TaeAttributeVar;
    // A table is needed because the members do not lie in one block: avBold to avSubscript are
    // consecutive, but avStroke and avShadow come much later. The entries must follow the order of
    // TaeToggle.
    static constexpr V vars[] = {V::avBold,        V::avItalic,    V::avStrikeThrough, V::avUnderline,
                                 V::avSuperscript, V::avSubscript, V::avStroke,        V::avShadow};
    return vars[static_cast<int>(T)];
}

TaeIndeterminateTextAttribute ToggleIndeterminate(TaeToggle T) {
    using I = TaeIndeterminateTextAttribute;
    // Indexed by TaeToggle as well; stroke and shadow are again separated from the other six
    // toggles.
    static constexpr I values[] = {I::iaBold,        I::iaItalic,    I::iaStrikeThrough, I::iaUnderline,
                                   I::iaSuperscript, I::iaSubscript, I::iaStroke,        I::iaShadow};
    return values[static_cast<int>(T)];
}

uint16_t StyleBits(TaeTextStyles S) {
    // The 16 members of TaeTextStyle fill these 16 bits exactly. Another toggle pair would be cut
    // off here and would no longer influence AttributesHash.
    return static_cast<uint16_t>(S.Mask());
}

std::u16string Ascii(const char* Text) {
    // Widens each char to one UTF-16 unit, which is correct for ASCII text only. Font names are
    // already UTF-16 and do not pass through here.
    return std::u16string(Text, Text + std::char_traits<char>::length(Text));
}

template <class... A>
std::u16string Printf(const char* Fmt, A... Args) {
    // Holds 255 characters and the terminator. snprintf cuts longer output short, so text of
    // unbounded length, such as a font name, has to be appended outside this helper.
    char text[256];
    std::snprintf(text, sizeof text, Fmt, Args...);
    return Ascii(text);
}

} // namespace

void TaeTextAttributes::AssignTo(TaeTextAttributes& Dest) const {
    // A self-copy would leave the values intact, but the Changed() call inside CopyDefaultValues
    // would throw away the cached hashes for nothing.
    if (&Dest == this)
        return;
    Dest.FAutoSizeInited = FAutoSizeInited;
    Dest.FAutoSizeFactor = FAutoSizeFactor;
    Dest.FScaleFactor = FScaleFactor;
    Dest.FUseDefaultFont = FUseDefaultFont;
    Dest.FUseDefaultSize = FUseDefaultSize;
    Dest.FUseDefaultColor = FUseDefaultColor;
    Dest.FUseDefaultBGColor = FUseDefaultBGColor;
    Dest.FUseDefaultAlpha = FUseDefaultAlpha;
    Dest.FUseDefaultStrokeColor = FUseDefaultStrokeColor;
    Dest.FUseDefaultStrokeAlpha = FUseDefaultStrokeAlpha;
    Dest.FUseDefaultStrokeWidth = FUseDefaultStrokeWidth;
    Dest.FUseDefaultStrokeJoin = FUseDefaultStrokeJoin;
    Dest.FUseDefaultStrokePosition = FUseDefaultStrokePosition;
    Dest.FUseDefaultShadowColor = FUseDefaultShadowColor;
    Dest.FUseDefaultShadowAlpha = FUseDefaultShadowAlpha;
    Dest.FUseDefaultShadowRadius = FUseDefaultShadowRadius;
    Dest.FUseDefaultShadowAngle = FUseDefaultShadowAngle;
    Dest.FUseDefaultShadowOffset = FUseDefaultShadowOffset;
    // Must run before the hash cache is copied below, because it ends with Changed(), which clears
    // the flags of Dest. In the reverse order the inherited hashes would be lost.
    Dest.CopyDefaultValues(*this);
    Dest.FTemplateStyle = FTemplateStyle;
    Dest.FTag = FTag;
    Dest.FFont = FFont;
    Dest.FSize = FSize;
    Dest.FColor = FColor;
    Dest.FBGColor = FBGColor;
    Dest.FAlpha = FAlpha;
    Dest.FStyle = FStyle;
    Dest.FStrokeColor = FStrokeColor;
    Dest.FStrokeAlpha = FStrokeAlpha;
    Dest.FStrokeWidthFactor = FStrokeWidthFactor;
    Dest.FStrokeJoin = FStrokeJoin;
    Dest.FStrokePosition = FStrokePosition;
    Dest.FShadowColor = FShadowColor;
    Dest.FShadowAlpha = FShadowAlpha;
    Dest.FShadowRadiusFactor = FShadowRadiusFactor;
    Dest.FShadowAngle = FShadowAngle;
    Dest.FShadowOffsetFactor = FShadowOffsetFactor;
    Dest.FMisspelled = FMisspelled;
    // The destination inherits the hash cache: it describes the same values.
    Dest.FormatCacheComputed = FormatCacheComputed;
    // Each hash travels with its flag. If the source has not computed a hash yet, the false flag
    // is copied too and Dest computes its own on the next read.
    Dest.FFormatCacheHash = FFormatCacheHash;
    Dest.StrokeCacheComputed = StrokeCacheComputed;
    Dest.FStrokeCacheHash = FStrokeCacheHash;
    Dest.ShadowCacheComputed = ShadowCacheComputed;
    Dest.FShadowCacheHash = FShadowCacheHash;
    Dest.FinalRenderHashComputed = FinalRenderHashComputed;
    Dest.FFinalRenderHash = FFinalRenderHash;
    Dest.AttributesCompleteHashComputed = AttributesCompleteHashComputed;
    Dest.FAttributesCompleteHash = FAttributesCompleteHash;
}

void TaeTextAttributes::CopyDefaultValues(const TaeTextAttributes& Source) {
    FDefaultStyle = Source.FDefaultStyle;
    FDefaultFont = Source.FDefaultFont;
    FDefaultSize = Source.FDefaultSize;
    FDefaultColor = Source.FDefaultColor;
    FDefaultBGColor = Source.FDefaultBGColor;
    FDefaultAlpha = Source.FDefaultAlpha;
    FDefaultStrokeColor = Source.FDefaultStrokeColor;
    FDefaultStrokeAlpha = Source.FDefaultStrokeAlpha;
    FDefaultStrokeWidthFactor = Source.FDefaultStrokeWidthFactor;
    FDefaultStrokeJoin = Source.FDefaultStrokeJoin;
    FDefaultStrokePosition = Source.FDefaultStrokePosition;
    FDefaultShadowColor = Source.FDefaultShadowColor;
    FDefaultShadowAlpha = Source.FDefaultShadowAlpha;
    FDefaultShadowRadiusFactor = Source.FDefaultShadowRadiusFactor;
    FDefaultShadowAngle = Source.FDefaultShadowAngle;
    FDefaultShadowOffsetFactor = Source.FDefaultShadowOffsetFactor;
    // One call after the last direct write is enough, since nothing reads a hash in between.
    Changed();
}

void TaeTextAttributes::AssignAsDefaults(const TaeTextAttributes& Source) {
    // Collected in a local set so that IsToggled still sees the old defaults while the loop runs,
    // even if Source is this object. Only On bits are stored: a toggle that is off leaves both
    // bits out.
    TaeTextStyles style;
    for (TaeToggle t : AllToggles)
        if (Source.IsToggled(t))
            style.Include(ToggleOnBit(t));
    FDefaultStyle = style;
    FDefaultFont = Source.GetFont();
    // Takes the effective size, with the auto-size factor of Source already included: a stored 20
    // with a factor of 0.5 arrives as 10. The size goes through its setter, whereas the other
    // defaults are plain writes covered by the Changed() at the end.
    SetDefaultSize(Source.GetSize());
    FDefaultColor = Source.GetColor();
    FDefaultBGColor = Source.GetBGColor();
    FDefaultAlpha = Source.GetAlpha();
    FDefaultStrokeColor = Source.GetStrokeColor();
    FDefaultStrokeAlpha = Source.GetStrokeAlpha();
    FDefaultStrokeWidthFactor = Source.GetStrokeWidthFactor();
    FDefaultStrokeJoin = Source.GetStrokeJoin();
    FDefaultStrokePosition = Source.GetStrokePosition();
    FDefaultShadowColor = Source.GetShadowColor();
    FDefaultShadowAlpha = Source.GetShadowAlpha();
    FDefaultShadowRadiusFactor = Source.GetShadowRadiusFactor();
    FDefaultShadowAngle = Source.GetShadowAngle();
    FDefaultShadowOffsetFactor = Source.GetShadowOffsetFactor();
    Changed();
}

// Every value attribute: its explicit setter here, its flag and effective value in Source.
// clang-format off
#define CR_FOR_EACH_VALUE(X) \
    X(Font, Font) \
    X(Color, Color) \
    X(BGColor, BGColor) \
    X(Alpha, Alpha) \
    X(StrokeColor, StrokeColor) \
    X(StrokeAlpha, StrokeAlpha) \
    X(StrokeWidth, StrokeWidthFactor) \
    X(StrokeJoin, StrokeJoin) \
    X(StrokePosition, StrokePosition) \
    X(ShadowColor, ShadowColor) \
    X(ShadowAlpha, ShadowAlpha) \
    X(ShadowRadius, ShadowRadiusFactor) \
    X(ShadowAngle, ShadowAngle) \
    X(ShadowOffset, ShadowOffsetFactor)
// clang-format on

void TaeTextAttributes::AssignNonDefaults(const TaeTextAttributes& Source) {
    // Copied without a condition, as the spelling mark has no use-default flag.
    // AssignForOutlineMode has to save and restore its own mark because of this line.
    SetMisspelled(Source.FMisspelled);
    for (TaeToggle t : AllToggles)
        if (!Source.UsingDefToggle(t))
            SetToggle(t, Source.IsToggled(t));
// Builds the flag name and the accessor names by token pasting. The list passes two names because
// they differ for some attributes: FUseDefaultStrokeWidth, for instance, belongs to
// SetStrokeWidthFactor and GetStrokeWidthFactor.
#define CR_TAKE(Flag, Name)                                                                                  \
    if (!Source.FUseDefault##Flag)                                                                           \
        Set##Name(Source.Get##Name());
    CR_FOR_EACH_VALUE(CR_TAKE)
#undef CR_TAKE
    if (!Source.FUseDefaultSize) {
        // Source.GetSize() already includes the auto-size factor of Source. With the flag off the
        // factor here reads as 1, so the size is not scaled a second time: a stored 20 with factor
        // 0.5 in Source comes across as 10.
        FAutoSizeInited = false;
        SetSize(Source.GetSize());
    }
}

void TaeTextAttributes::AssignForOutlineMode(const TaeTextAttributes& Source) {
    // Saved first because AssignNonDefaults overwrites the mark with that of Source.
    const int32_t misspelled = FMisspelled;
    // Replaces the defaults before the explicit values go on top. An attribute that is explicit
    // here but follows the default in Source remains explicit.
    CopyDefaultValues(Source);
    AssignNonDefaults(Source);
    SetMisspelled(misspelled);
}

void TaeTextAttributes::AssignForPaste(const TaeTextAttributes& Source) {
    CopyDefaultValues(Source);
    // The auto-size and scale state of Source is in place before SetSize runs below, so the
    // effective size handed over meets the same factors here as in Source.
    FAutoSizeInited = Source.FAutoSizeInited;
    if (FAutoSizeFactor != Source.FAutoSizeFactor)
        FAutoSizeFactor = Source.FAutoSizeFactor;
    if (FScaleFactor != Source.FScaleFactor)
        FScaleFactor = Source.FScaleFactor;
    // Each toggle is decided on its own: if this object has explicit italic and Source has
    // explicit bold and italic, bold is taken and the italic setting here stays.
    for (TaeToggle t : AllToggles)
        if (UsingDefToggle(t) && !Source.UsingDefToggle(t))
            SetToggle(t, Source.IsToggled(t));
// Unlike the macro of the same name in AssignNonDefaults, this one also requires that the target
// still follows its default.
#define CR_TAKE(Flag, Name)                                                                                  \
    if (FUseDefault##Flag && !Source.FUseDefault##Flag)                                                      \
        Set##Name(Source.Get##Name());
    CR_FOR_EACH_VALUE(CR_TAKE)
#undef CR_TAKE
    if (FUseDefaultSize && !Source.FUseDefaultSize)
        SetSize(Source.GetSize());
    // Needed for the direct writes to the auto-size and scale fields above. When no attribute
    // qualifies, no setter runs after them that could clear the hashes.
    Changed();
}

bool TaeTextAttributes::ToggleDiffers(const TaeTextAttributes& Other, TaeToggle T) const {
    // Compares the stored bits as well as the result. Explicit bold and bold by default look alike
    // but differ in their bits; two runs without bits can still differ because their default sets
    // do.
    return FStyle.Contains(ToggleOnBit(T)) != Other.FStyle.Contains(ToggleOnBit(T)) ||
           FStyle.Contains(ToggleOffBit(T)) != Other.FStyle.Contains(ToggleOffBit(T)) ||
           IsToggled(T) != Other.IsToggled(T);
}

TaeTextAttributeVars TaeTextAttributes::NonDefaultAttributes() const {
    using V = TaeAttributeVar;
    TaeTextAttributeVars result;
    // Only the ignore state counts as an attribute. An ordinary value in FMisspelled is not
    // reported, and neither is the tag.
    if (SpellingIgnored())
        result.Include(V::avRTFIgnoreSpelling);
    if (FTemplateStyle != 0)
        result.Include(V::avTemplateStyle);
    for (TaeToggle t : AllToggles)
        if (!UsingDefToggle(t))
            result.Include(ToggleVar(t));
    // Each pair holds the use-default flag, so the loop below includes the attribute when the flag
    // is false.
    const std::pair<bool, V> values[] = {
        {FUseDefaultFont, V::avFont},
        {FUseDefaultSize, V::avSize},
        {FUseDefaultColor, V::avColor},
        {FUseDefaultBGColor, V::avBGColor},
        {FUseDefaultAlpha, V::avAlpha},
        {FUseDefaultStrokeColor, V::avStrokeColor},
        {FUseDefaultStrokeAlpha, V::avStrokeAlpha},
        {FUseDefaultStrokeWidth, V::avStrokeWidth},
        {FUseDefaultStrokeJoin, V::avStrokeJoin},
        {FUseDefaultStrokePosition, V::avStrokePosition},
        {FUseDefaultShadowColor, V::avShadowColor},
        {FUseDefaultShadowAlpha, V::avShadowAlpha},
        {FUseDefaultShadowRadius, V::avShadowRadius},
        {FUseDefaultShadowAngle, V::avShadowAngle},
        {FUseDefaultShadowOffset, V::avShadowOffset},
    };
    for (const auto& [useDefault, var] : values)
        if (!useDefault)
            result.Include(var);
    return result;
}

TaeTextAttributeVars TaeTextAttributes::UnequalAttributes(const TaeTextAttributes& Other) const {
    using V = TaeAttributeVar;
    TaeTextAttributeVars result;
    // Equal hashes end the work early, and since the hashes are cached, repeated comparisons of
    // unchanged objects are cheap.
    if (&Other == this || AttributesHash() == Other.AttributesHash())
        return result;
    if (SpellingIgnored() != Other.SpellingIgnored())
        result.Include(V::avRTFIgnoreSpelling);
    for (TaeToggle t : AllToggles)
        if (ToggleDiffers(Other, t))
            result.Include(ToggleVar(t));
    if (FTemplateStyle != Other.FTemplateStyle)
        result.Include(V::avTemplateStyle);
    // The size is compared by its stored parts: flag, default and raw size. Two explicit sizes of
    // 12 with different defaults therefore count as unequal, and a difference in the auto-size or
    // scale factor alone does not show up here.
    if (FUseDefaultSize != Other.FUseDefaultSize || !SameSingle(FDefaultSize, Other.FDefaultSize) ||
        !SameSingle(FSize, Other.FSize))
        result.Include(V::avSize);
// Compares the flag and the effective value. An explicit red and a default red are unequal through
// the flag; a changed default that is hidden behind equal explicit values is not reported.
#define CR_DIFFERS(Flag, Name, Var, Same)                                                                    \
    if (FUseDefault##Flag != Other.FUseDefault##Flag || !(Same(Get##Name(), Other.Get##Name())))             \
        result.Include(V::Var);
    // Lets the macro take either plain equality or SameSingle, the comparison used for the float
    // factors, as its last argument.
    auto exact = [](const auto& A, const auto& B) { return A == B; };
    CR_DIFFERS(Font, Font, avFont, exact)
    CR_DIFFERS(Color, Color, avColor, exact)
    CR_DIFFERS(BGColor, BGColor, avBGColor, exact)
    CR_DIFFERS(Alpha, Alpha, avAlpha, exact)
    CR_DIFFERS(StrokeColor, StrokeColor, avStrokeColor, exact)
    CR_DIFFERS(StrokeAlpha, StrokeAlpha, avStrokeAlpha, exact)
    CR_DIFFERS(StrokeWidth, StrokeWidthFactor, avStrokeWidth, SameSingle)
    CR_DIFFERS(StrokeJoin, StrokeJoin, avStrokeJoin, exact)
    CR_DIFFERS(StrokePosition, StrokePosition, avStrokePosition, exact)
    CR_DIFFERS(ShadowColor, ShadowColor, avShadowColor, exact)
    CR_DIFFERS(ShadowAlpha, ShadowAlpha, avShadowAlpha, exact)
    CR_DIFFERS(ShadowRadius, ShadowRadiusFactor, avShadowRadius, SameSingle)
    CR_DIFFERS(ShadowAngle, ShadowAngle, avShadowAngle, exact)
    CR_DIFFERS(ShadowOffset, ShadowOffsetFactor, avShadowOffset, SameSingle)
#undef CR_DIFFERS
    return result;
}

void TaeTextAttributes::AddIndeterminate(const TaeTextAttributes& S,
                                         TaeIndeterminateTextAttributes& Set) const {
    using I = TaeIndeterminateTextAttribute;
    // Works on effective values because the marks describe what the selected runs look like, not
    // how they got there. The template style is the exception, as it has no default to resolve.
    const std::pair<bool, I> checks[] = {
        {FTemplateStyle != S.FTemplateStyle, I::iaTemplateStyle},
        {GetFont() != S.GetFont(), I::iaFont},
        {!SameSingle(GetSize(), S.GetSize()), I::iaSize},
        {GetAutoSizeOffset() != S.GetAutoSizeOffset(), I::iaAutoSizeOffset},
        {GetColor() != S.GetColor(), I::iaColor},
        {GetBGColor() != S.GetBGColor(), I::iaBGColor},
        {GetAlpha() != S.GetAlpha(), I::iaAlpha},
        {GetStrokeColor() != S.GetStrokeColor(), I::iaStrokeColor},
        {GetStrokeAlpha() != S.GetStrokeAlpha(), I::iaStrokeAlpha},
        {!SameSingle(GetStrokeWidthFactor(), S.GetStrokeWidthFactor()), I::iaStrokeWidth},
        {GetStrokeJoin() != S.GetStrokeJoin(), I::iaStrokeJoin},
        {GetStrokePosition() != S.GetStrokePosition(), I::iaStrokePosition},
        {GetShadowColor() != S.GetShadowColor(), I::iaShadowColor},
        {GetShadowAlpha() != S.GetShadowAlpha(), I::iaShadowAlpha},
        {!SameSingle(GetShadowRadiusFactor(), S.GetShadowRadiusFactor()), I::iaShadowRadius},
        {GetShadowAngle() != S.GetShadowAngle(), I::iaShadowAngle},
        {!SameSingle(GetShadowOffsetFactor(), S.GetShadowOffsetFactor()), I::iaShadowOffset},
    };
    for (const auto& [differs, attribute] : checks)
        if (differs)
            Set.Include(attribute);
    // Looks at the effective state alone, which is looser than ToggleDiffers: explicit bold next
    // to default bold leaves no mark.
    for (TaeToggle t : AllToggles)
        if (IsToggled(t) != S.IsToggled(t))
            Set.Include(ToggleIndeterminate(t));
}

void TaeTextAttributes::UpdateSelectionAttributes(TaeTextAttributes& Summary) {
    // Starts from the marks found so far, so a difference seen once is kept even if later runs
    // agree again.
    TaeIndeterminateTextAttributes set = Summary.FIndeterminateAttributes;
    if (Summary.FUpdatedFromSelection && Summary.AttributesHash() != AttributesHash())
        AddIndeterminate(Summary, set);
    // The summary takes the values of this run, so the next call compares neighbors. With sizes
    // 12, 14, 12 the second call marks iaSize and the third marks it again; the summary ends with
    // size 12 and the mark set.
    AssignTo(Summary);
    Summary.FIndeterminateAttributes = set;
    Summary.FUpdatedFromSelection = true;
}

// ---- hashes ---------------------------------------------------------------------------------------

uint32_t TaeTextAttributes::GetFormatCacheHash(const IktDPIHelper& DPI) const {
    if (!FormatCacheComputed) {
        uint32_t hash = KTHasher::FnvBasis;
        FoldString(hash, GetFont());
        // Folds the scaled integer size, so float sizes that come out as the same integer share a
        // format hash.
        Fold(hash, GetSizeIntScaled());
        Fold(hash, static_cast<uint8_t>(GetFontStyles().Mask()));
        // The font style set has no members for superscript and subscript, so they are folded
        // separately. Without this step, raised and normal text would get the same hash.
        TaeTextAttributeVars scripts;
        if (IsSuperscript())
            scripts.Include(TaeAttributeVar::avSuperscript);
        if (IsSubscript())
            scripts.Include(TaeAttributeVar::avSubscript);
        Fold(hash, scripts.Mask());
        FFormatCacheHash = hash;
        FormatCacheComputed = true;
    }
    // The DPI goes into a copy on every call and not into FFormatCacheHash, so this one cached
    // value serves calls with different DPI values.
    uint32_t result = FFormatCacheHash;
    Fold(result, DPI.GetDPI());
    return result;
}

uint32_t TaeTextAttributes::GetStrokeCacheHash(const IktDPIHelper& DPI) const {
    if (!StrokeCacheComputed) {
        // Starting from the format hash makes every change of font, size or font style show up in
        // this hash as well. The stroke color is left for GetFinalRenderHash.
        uint32_t hash = GetFormatCacheHash(DPI);
        Fold(hash, GetAlpha());
        Fold(hash, IsStroked());
        Fold(hash, GetStrokeWidthFactor());
        Fold(hash, GetStrokeJoin());
        Fold(hash, GetStrokePosition());
        FStrokeCacheHash = hash;
        StrokeCacheComputed = true;
    }
    return FStrokeCacheHash;
}

uint32_t TaeTextAttributes::GetShadowCacheHash(const IktDPIHelper& DPI) const {
    if (!ShadowCacheComputed) {
        uint32_t hash = GetStrokeCacheHash(DPI);
        // Stroke alpha enters at this stage and not in the stroke hash, so runs that differ in
        // nothing else still share a stroke hash.
        Fold(hash, GetStrokeAlpha());
        Fold(hash, IsShadowed());
        Fold(hash, GetShadowRadiusFactor());
        FShadowCacheHash = hash;
        ShadowCacheComputed = true;
    }
    return FShadowCacheHash;
}

uint32_t TaeTextAttributes::GetFinalRenderHash(const IktDPIHelper& DPI) const {
    if (!FinalRenderHashComputed) {
        uint32_t hash = GetShadowCacheHash(DPI);
        // The effective colors are folded even if the run has no stroke or shadow, so changing the
        // stroke color of unstroked text also gives a new final hash.
        for (TColor color : {GetColor(), GetBGColor(), GetStrokeColor(), GetShadowColor()})
            Fold(hash, color);
        FFinalRenderHash = hash;
        FinalRenderHashComputed = true;
    }
    return FFinalRenderHash;
}

uint32_t TaeTextAttributes::AttributesHash() const {
    if (AttributesCompleteHashComputed)
        return FAttributesCompleteHash;
    // Folds the stored fields, not the effective values, so runs that look the same but differ in
    // what is explicit get different hashes. A field added to the class must be added here and in
    // AssignTo, or EqualTo ignores it and copies lose it.
    uint32_t h = KTHasher::FnvBasis;
    Fold(h, StyleBits(FDefaultStyle));
    FoldString(h, FDefaultFont);
    Fold(h, FDefaultSize);
    Fold(h, FDefaultColor);
    Fold(h, FDefaultBGColor);
    Fold(h, FDefaultAlpha);
    Fold(h, FDefaultStrokeColor);
    Fold(h, FDefaultStrokeAlpha);
    Fold(h, FDefaultStrokeWidthFactor);
    Fold(h, FDefaultStrokeJoin);
    Fold(h, FDefaultStrokePosition);
    Fold(h, FDefaultShadowColor);
    Fold(h, FDefaultShadowAlpha);
    Fold(h, FDefaultShadowRadiusFactor);
    Fold(h, FDefaultShadowAngle);
    Fold(h, FDefaultShadowOffsetFactor);
    // The flags need their own folds: switching an attribute between default and explicit changes
    // neither stored value.
    for (bool flag :
         {FUseDefaultFont, FUseDefaultSize, FUseDefaultColor, FUseDefaultBGColor, FUseDefaultAlpha,
          FUseDefaultStrokeColor, FUseDefaultStrokeAlpha, FUseDefaultStrokeWidth, FUseDefaultStrokeJoin,
          FUseDefaultStrokePosition, FUseDefaultShadowColor, FUseDefaultShadowAlpha, FUseDefaultShadowRadius,
          FUseDefaultShadowAngle, FUseDefaultShadowOffset})
        Fold(h, flag);
    // Explicit values count even while their default is followed, because they come back into view
    // when the flag is cleared.
    FoldString(h, FFont);
    Fold(h, FSize);
    Fold(h, FColor);
    Fold(h, FBGColor);
    Fold(h, FAlpha);
    Fold(h, StyleBits(FStyle));
    Fold(h, FStrokeColor);
    Fold(h, FStrokeAlpha);
    Fold(h, FStrokeWidthFactor);
    Fold(h, FStrokeJoin);
    Fold(h, FStrokePosition);
    Fold(h, FShadowColor);
    Fold(h, FShadowAlpha);
    Fold(h, FShadowRadiusFactor);
    Fold(h, FShadowAngle);
    Fold(h, FShadowOffsetFactor);
    // The template style, tag, factors and spelling mark count too, so two runs with identical
    // looks but different tags are unequal.
    Fold(h, FTemplateStyle);
    Fold(h, FTag);
    Fold(h, FAutoSizeFactor);
    Fold(h, FScaleFactor);
    Fold(h, FMisspelled);
    FAttributesCompleteHash = h;
    AttributesCompleteHashComputed = true;
    return h;
}

// ---- diagnostic text ------------------------------------------------------------------------------

std::u16string TaeTextAttributes::Describe() const {
    // The report shows explicit fields as stored, without resolving defaults. For an attribute
    // that follows its default, the printed value is not the one in force.
    std::u16string s = Printf("Template Style: %d", FTemplateStyle);
    s += u"\r\nFont: " + FFont + u";";
    s += Printf(" Size: %g;", FSize);
    s += u" Color: " + ColorToString(FColor) + u";";
    s += u" BGColor: " + ColorToString(FBGColor) + u";";
    // The uint8_t is promoted to int when it is passed through the variable arguments, so %d fits;
    // in the same way %f and %g receive the floats as double.
    s += Printf(" Alpha: %d;", FAlpha);
    s += u"\r\nStyle:";
    // Stroke and shadow are missing from this table because they get lines of their own below. An
    // explicit stroke or shadow Off is therefore not printed.
    static constexpr std::pair<TaeTextStyle, const char*> names[] = {
        {TaeTextStyle::tsBoldOn, "BOLD"},
        {TaeTextStyle::tsItalicOn, "ITALIC"},
        {TaeTextStyle::tsStrikeThroughOn, "STRIKETHROUGH"},
        {TaeTextStyle::tsUnderlineOn, "UNDERLINE"},
        {TaeTextStyle::tsSuperscriptOn, "SUPERSCRIPT"},
        {TaeTextStyle::tsSubscriptOn, "SUBSCRIPT"},
        {TaeTextStyle::tsBoldOff, "BOLD_OFF"},
        {TaeTextStyle::tsItalicOff, "ITALIC_OFF"},
        {TaeTextStyle::tsStrikeThroughOff, "STRIKETHROUGH_OFF"},
        {TaeTextStyle::tsUnderlineOff, "UNDERLINE_OFF"},
        {TaeTextStyle::tsSuperscriptOff, "SUPERSCRIPT_OFF"},
        {TaeTextStyle::tsSubscriptOff, "SUBSCRIPT_OFF"},
    };
    for (const auto& [bit, name] : names)
        if (FStyle.Contains(bit))
            s += u" " + Ascii(name);
    // Tests the explicit On bit, not IsStroked(), so a stroke that comes from the default set
    // prints no section. The shadow section follows the same rule.
    if (FStyle.Contains(TaeTextStyle::tsStrokeOn)) {
        // Both tables are indexed by enum value. Each entry brings its own semicolon, which is why
        // the format string has none after %s.
        static const char* const joins[] = {"Round;", "Miter;", "Bevel;"};
        static const char* const positions[] = {"Outside;", "Center;", "Inside;"};
        s += u"\r\nSTROKE: Color: " + ColorToString(FStrokeColor) + u";";
        s += Printf(" Alpha: %d; Width: %f; Join: %s Position: %s", FStrokeAlpha, FStrokeWidthFactor,
                    joins[static_cast<int>(FStrokeJoin)], positions[static_cast<int>(FStrokePosition)]);
    }
    if (FStyle.Contains(TaeTextStyle::tsShadowOn)) {
        s += u"\r\nSHADOW: Color: " + ColorToString(FShadowColor) + u";";
        s += Printf(" Alpha: %d; Radius: %f; Angle: %d; Offset: %f;", FShadowAlpha, FShadowRadiusFactor,
                    FShadowAngle, FShadowOffsetFactor);
    }
    // Prints the raw number, so -2 stands for ignored spelling and -1 is the starting value.
    s += Printf("\r\nMisspelled index: %d", FMisspelled);
    return s;
}
