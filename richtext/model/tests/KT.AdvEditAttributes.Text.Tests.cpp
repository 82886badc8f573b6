// Character attributes: defaults and explicit values, toggles, sizes, copies and hashes.
#include "richtext/model/KT.AdvEditAttributes.Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using V = TaeAttributeVar;

TEST(TextAttributes, FreshObjectFollowsBuiltInDefaults) {
    TaeTextAttributes a;
    EXPECT_EQ(a.GetFont(), u"Tahoma");
    EXPECT_EQ(a.GetSize(), 20.0f);
    EXPECT_EQ(a.GetColor(), clWhite);
    EXPECT_EQ(a.GetBGColor(), clNone);
    EXPECT_TRUE(a.IsBold() && a.IsStroked() && a.IsShadowed());
    EXPECT_FALSE(a.IsItalic() || a.IsUnderline() || a.IsSuperscript());
    // The mask has three bits set, in line with the three toggles found on above.
    EXPECT_EQ(a.GetDefaultStyle().Mask(), 0x5001u);
    EXPECT_TRUE(a.UsingDefFont() && a.UsingDefSize() && a.UsingDefShadowOffset() && a.UsingDefStyle());
    EXPECT_TRUE(a.NonDefaultAttributes().Empty());
    EXPECT_EQ(a.GetMisspelled(), -1);
}

TEST(TextAttributes, TogglesFollowTheirPair) {
    TaeTextAttributes a;
    // A toggle has three states: explicit on, explicit off, or following the default. An explicit
    // off wins over the default bold without changing that default, and it counts as a non-default
    // attribute.
    a.SetBoldOff();
    EXPECT_FALSE(a.IsBold());
    EXPECT_TRUE(a.DefaultIsBold());
    EXPECT_EQ(a.NonDefaultAttributes(), TaeTextAttributeVars{V::avBold});
    a.SetBoldDefault();
    EXPECT_TRUE(a.IsBold());
    EXPECT_TRUE(a.UsingDefBold());

    // Subscript and superscript exclude each other, so switching the second on takes the first
    // one's On away.
    a.SetSubscriptOn();
    a.SetSuperscriptOn();
    EXPECT_TRUE(a.IsSuperscript());
    EXPECT_FALSE(a.IsSubscript());
    // Only the other On bit is cleared; an explicit Off stays.
    a.SetSuperscriptOff();
    a.SetSubscriptOn();
    EXPECT_TRUE(a.GetStyle().Contains(TaeTextStyle::tsSuperscriptOff));
}

TEST(TextAttributes, SizesFollowAutoSizeFactor) {
    TaeTextAttributes a;
    // The raw size is the effective size divided by the auto-size factor: 30 / 0.5 = 60, and
    // reading it multiplies back to 30.
    a.SetAutoSizeFactor(0.5f);
    a.SetSize(30);
    EXPECT_EQ(a.GetSizeRaw(), 60.0f);
    EXPECT_EQ(a.GetSize(), 30.0f);

    TaeTextAttributes b;
    // No explicit size is set, so the raw size simply follows the new default.
    b.SetDefaultSize(24);
    EXPECT_EQ(b.GetSizeRaw(), 24.0f);

    TaeTextAttributes c;
    c.SetAutoSizeFactor(0.5f);
    c.SetSizeRaw(48); // effective 24, offset +4 from the default 20
    // With auto-size active, the distance from the default survives a change of default: 24 + 4 =
    // 28 effective, and 28 / 0.5 = 56 raw.
    c.SetDefaultSize(24);
    EXPECT_EQ(c.GetSizeRaw(), 56.0f);
    EXPECT_EQ(c.GetSize(), 28.0f);

    TaeTextAttributes d;
    // Without an auto-size factor an explicit size is absolute, so the new default does not move
    // it.
    d.SetSize(30);
    d.SetDefaultSize(24);
    EXPECT_EQ(d.GetSizeRaw(), 30.0f);
}

TEST(TextAttributes, RefusesUnusableSizesAndDivisors) {
    TaeTextAttributes a;
    // Each refused value must leave both the size and its default state alone. NaN needs its own
    // attention, since every ordered comparison with it is false and a plain "not above zero" test
    // would let it through.
    a.SetSizeRaw(0);
    a.SetSizeRaw(-4);
    a.SetSizeRaw(std::numeric_limits<float>::quiet_NaN());
    a.SetSizeRaw(std::numeric_limits<float>::infinity());
    EXPECT_EQ(a.GetSizeRaw(), 20.0f);
    EXPECT_TRUE(a.UsingDefSize());

    // A zero auto-size or scale factor, or a zero font height, leaves values unchanged.
    a.SetAutoSizeFactor(0);
    a.SetSize(30);
    a.SetDefaultSize(30);
    EXPECT_EQ(a.GetSizeRaw(), 20.0f);
    // The zero factor is cleared first so that the next refusal can come from the scale factor
    // alone.
    a.ClearAutoSizeFactor();
    a.SetScaleFactor(0);
    a.SetSizeScaled(12);
    EXPECT_EQ(a.GetSizeRaw(), 20.0f);
    // A DPI of zero makes the font height zero, and stroke and shadow factors are found by
    // dividing by that height.
    TktPointDPIHelper zeroDPI(0);
    a.SetScaleFactor(1);
    a.SetStrokeWidth(zeroDPI, 5);
    a.SetShadowOffsetScaled(zeroDPI, 5);
    EXPECT_TRUE(a.UsingDefStrokeWidth());
    EXPECT_TRUE(std::isfinite(a.GetStrokeWidthFactor()));
    EXPECT_TRUE(std::isfinite(a.GetShadowOffsetFactor()));

    TktPointDPIHelper dpi(72);
    // At 72 DPI one point is one pixel, so a width of 4 on a height of 20 is stored as the factor
    // 0.2.
    a.SetStrokeWidth(dpi, 4); // height 20 px
    EXPECT_FLOAT_EQ(a.GetStrokeWidthFactor(), 0.2f);
}

TEST(TextAttributes, SizeOffsetMovesFromDefault) {
    TaeTextAttributes a;
    a.SetSizeOffset(4);
    EXPECT_EQ(a.GetSizeRaw(), 24.0f);
    EXPECT_FALSE(a.UsingDefSize());
    EXPECT_EQ(a.GetSizeOffset(), 0.0f); // explicit size without auto-size has no offset
    // An offset of -30 would lead to a size below zero, so the call is refused and 24 stays.
    a.SetSizeOffset(-30);
    EXPECT_EQ(a.GetSizeRaw(), 24.0f);
}

TEST(TextAttributes, HashesAndEquality) {
    TaeTextAttributes a, b;
    // Setting a colour and going back to the default leaves a difference that EqualTo still sees,
    // although UnequalAttributes no longer lists the colour. Two objects that look the same are
    // therefore not always equal.
    a.SetColor(0x123456);
    a.SetColorDefault();
    EXPECT_FALSE(a.EqualTo(b));
    EXPECT_FALSE(a.UnequalAttributes(b).Contains(V::avColor));

    TktPointDPIHelper dpi(96);
    TaeTextAttributes c;
    // Each cache hash covers just the inputs of its own effect. Stroke alpha changes the shadow
    // hash but not the stroke hash, whereas the general alpha does change the stroke hash.
    const uint32_t stroke = c.GetStrokeCacheHash(dpi), shadow = c.GetShadowCacheHash(dpi);
    c.SetStrokeAlpha(10);
    EXPECT_EQ(c.GetStrokeCacheHash(dpi), stroke);
    EXPECT_NE(c.GetShadowCacheHash(dpi), shadow);
    c.SetAlpha(10);
    EXPECT_NE(c.GetStrokeCacheHash(dpi), stroke);

    // The format hash folds in the DPI of each call.
    TktPointDPIHelper dpi2(72);
    EXPECT_NE(c.GetFormatCacheHash(dpi), c.GetFormatCacheHash(dpi2));
}

TEST(TextAttributes, AssignToCarriesTheHashCache) {
    TaeTextAttributes a;
    a.SetItalicOn();
    a.SetFont(u"DejaVu Sans");
    // Asking for the hash before copying makes sure it has been worked out once, so the copy is
    // checked with that state in place.
    const uint32_t hash = a.AttributesHash();
    TaeTextAttributes b;
    a.AssignTo(b);
    EXPECT_EQ(b.AttributesHash(), hash);
    EXPECT_TRUE(b.EqualTo(a));
    EXPECT_TRUE(b.UnequalAttributes(a).Empty());
    // A change after the copy must show up despite the earlier hash, and the font must be the one
    // difference reported.
    b.SetFont(u"Other");
    EXPECT_EQ(b.UnequalAttributes(a), TaeTextAttributeVars{V::avFont});
}

TEST(TextAttributes, DefaultsFromAnotherSetAndPaste) {
    TaeTextAttributes theme;
    theme.SetFont(u"Arial");
    theme.SetItalicOn();
    theme.SetBoldOff();
    theme.SetSize(40);
    // Constructing from another set turns its effective values into defaults here. The built-in
    // bold, stroke and shadow become italic, stroke and shadow, because the theme has bold off and
    // italic on, and nothing counts as explicit.
    TaeTextAttributes a(&theme);
    EXPECT_EQ(a.GetDefaultFont(), u"Arial");
    EXPECT_EQ(a.GetDefaultStyle(),
              (TaeTextStyles{TaeTextStyle::tsItalicOn, TaeTextStyle::tsStrokeOn, TaeTextStyle::tsShadowOn}));
    EXPECT_EQ(a.GetSize(), 40.0f);
    EXPECT_TRUE(a.NonDefaultAttributes().Empty());

    TaeTextAttributes pasted;
    pasted.SetColor(0x0000FF);
    // A paste fills in what the target has not set itself: the font and the bold off come from the
    // theme, the red stays.
    pasted.AssignForPaste(theme);
    EXPECT_EQ(pasted.GetColor(), 0x0000FFu); // explicit here stays
    EXPECT_EQ(pasted.GetFont(), u"Arial");
    EXPECT_FALSE(pasted.IsBold());

    TaeTextAttributes merged;
    // Unlike the constructor above, this keeps the theme's explicit values explicit in the target.
    merged.AssignNonDefaults(theme);
    EXPECT_EQ(merged.NonDefaultAttributes(), theme.NonDefaultAttributes());
}

TEST(TextAttributes, SelectionSummaryAccumulates) {
    TaeTextAttributes summary, r1, r2, r3;
    // The reset has to come before the first run, so that this run fills the summary instead of
    // being compared with its old content.
    summary.ResetUpdatedFromSelection();
    r2.SetColor(0xFF);
    r3.SetItalicOn();
    r1.UpdateSelectionAttributes(summary);
    EXPECT_TRUE(summary.GetIndeterminateAttributes().Empty());
    // Differences add up over the calls: r2 brings in the colour and r3 the italic, and the colour
    // stays marked after r3.
    r2.UpdateSelectionAttributes(summary);
    r3.UpdateSelectionAttributes(summary);
    const auto set = summary.GetIndeterminateAttributes();
    EXPECT_TRUE(set.Contains(TaeIndeterminateTextAttribute::iaColor));
    EXPECT_TRUE(set.Contains(TaeIndeterminateTextAttribute::iaItalic));
    EXPECT_FALSE(set.Contains(TaeIndeterminateTextAttribute::iaFont));
    // An indeterminate toggle still holds a value, here the italic of r3, so a reader has to look
    // at the indeterminate set first.
    EXPECT_TRUE(summary.IsItalic());
}

TEST(TextAttributes, DescribesExplicitFields) {
    TaeTextAttributes a;
    a.SetBoldOff();
    a.SetStrokeOn();
    const std::u16string text = a.Describe();
    // A font that follows the default is left blank, so the description separates explicit values
    // from inherited ones.
    EXPECT_NE(text.find(u"Template Style: 0\r\nFont: ;"), std::u16string::npos);
    EXPECT_NE(text.find(u"Style: BOLD_OFF"), std::u16string::npos);
    EXPECT_NE(text.find(u"\r\nSTROKE: Color: clBlack;"), std::u16string::npos);
    EXPECT_NE(text.find(u"\r\nMisspelled index: -1"), std::u16string::npos);
}

} // namespace
