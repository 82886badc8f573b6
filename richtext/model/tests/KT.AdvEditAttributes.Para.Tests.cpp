// Paragraph attributes: defaults, auto-size, list styles, copies and equality.
#include "richtext/model/KT.AdvEditAttributes.Para.h"

#include <gtest/gtest.h>

namespace {

TEST(ParagraphAttributes, FreshObjectIsCentredWithoutLabel) {
    TaeParagraphAttributes p;
    EXPECT_EQ(p.GetAlignment(), TaeParagraphAlignment::aepaCenter);
    EXPECT_EQ(p.GetListBulletType(), TaeListBulletType::lbtNone);
    EXPECT_EQ(p.GetBulletText(), u"\u25CF");
    EXPECT_EQ(p.GetBulletTextIndent(), 20);
    EXPECT_TRUE(p.UsingDefaultAlignment() && p.UsingDefaultListLevel() && p.UsingDefaultMarginTop() &&
                p.UsingDefaultBulletTextIndent() && p.UsingDefaultListIndexOverride());
    // The bullet takes no width while the type is lbtNone, and again at level -1 even with a
    // bullet type set; both conditions need their own check.
    EXPECT_TRUE(p.ZeroWidthBullet());
    p.SetListBulletType(TaeListBulletType::lbtBullet);
    EXPECT_FALSE(p.ZeroWidthBullet());
    p.SetListLevel(-1);
    EXPECT_TRUE(p.ZeroWidthBullet());
}

TEST(ParagraphAttributes, AutoSizeScalesExplicitMarginsAndIndent) {
    TaeParagraphAttributes p;
    p.SetAutoSizeFactor(0.5f);
    p.SetMarginLeft(10);
    // The setter takes the visible size and stores it divided by the factor: 10 / 0.5 = 20 raw,
    // which the getter scales back to 10.
    EXPECT_EQ(p.GetMarginLeftRaw(), 20.0f);
    EXPECT_EQ(p.GetMarginLeft(), 10.0f);
    EXPECT_EQ(p.GetBulletTextIndent(), 20); // the default indent ignores the factor
    p.SetBulletTextIndent(10);
    EXPECT_EQ(p.GetBulletTextIndent(), 10);
    // The explicit 10 was stored as 20, and without a factor that stored value shows. It happens
    // to equal the default indent, so the next lines set 30 to make the return to the default
    // visible.
    p.ClearAutoSizeFactor();
    EXPECT_EQ(p.GetBulletTextIndent(), 20);
    p.SetBulletTextIndent(30);
    p.SetBulletTextIndentDefault();
    EXPECT_EQ(p.GetBulletTextIndent(), 20);

    // A zero factor leaves values unchanged.
    p.SetAutoSizeFactor(0);
    // Setting a value under a zero factor is ignored, so both properties still report their
    // defaults.
    p.SetMarginTop(5);
    p.SetBulletTextIndent(7);
    EXPECT_TRUE(p.UsingDefaultMarginTop());
    EXPECT_TRUE(p.UsingDefaultBulletTextIndent());
}

// The two calls differ only in the first argument: true preserves level -1 and the hidden flag,
// false resets both.
TEST(ParagraphAttributes, SetAllDefaultsKeepsOutlineHiddenLevel) {
    TaeParagraphAttributes p;
    p.SetListLevel(-1);
    p.SetHiddenWYSIWYG(true);
    p.SetAllDefaults(true, false);
    EXPECT_EQ(p.GetListLevel(), -1);
    EXPECT_TRUE(p.GetHiddenWYSIWYG());
    p.SetAllDefaults(false, false);
    EXPECT_EQ(p.GetListLevel(), 0);
    EXPECT_FALSE(p.GetHiddenWYSIWYG());
}

TEST(ParagraphAttributes, AssignAsDefaultsKeepsTheBulletIndent) {
    TaeParagraphAttributes theme;
    theme.SetListBulletType(TaeListBulletType::lbtNumberParen);
    theme.SetBulletTextIndent(44);
    theme.SetAlignment(TaeParagraphAlignment::aepaRight);
    TaeParagraphAttributes p;
    p.AssignAsDefaults(theme);
    EXPECT_EQ(p.GetListBulletType(), TaeListBulletType::lbtNumberParen);
    EXPECT_EQ(p.GetBulletTextIndent(), 44);
    EXPECT_EQ(p.GetAlignment(), TaeParagraphAlignment::aepaRight);
    // The alignment reads as right but still counts as default: AssignAsDefaults replaces the
    // default itself and does not mark the value as explicitly set.
    EXPECT_TRUE(p.UsingDefaultAlignment());
}

TEST(ParagraphAttributes, CopiesCompareAndHash) {
    // Two separate labels make a copied pointer detectable. They are declared before the
    // paragraphs and so are destroyed after them, which keeps the stored pointers valid.
    TaeTextAttributes label1, label2;
    TaeParagraphAttributes a, b;
    a.SetUID(u"u1");
    a.SetMarginRight(3);
    a.SetListBulletAttributes(&label1);
    b.SetListBulletAttributes(&label2);
    a.AssignTo(b);
    EXPECT_EQ(b.ListBulletAttributes(), &label2); // never copied
    // Equality holds although the label pointers differ, so they take no part in the comparison.
    EXPECT_TRUE(a.EqualTo(b));
    // A revision breaks equality but leaves the hash alone, so equal hashes do not prove that two
    // objects are equal.
    b.SetRev(7);
    EXPECT_FALSE(a.EqualTo(b));

    uint32_t h1 = 0x811C9DC5, h2 = 0x811C9DC5;
    a.UpdateFNVHash(h1);
    b.UpdateFNVHash(h2);
    EXPECT_EQ(h1, h2); // revision is not hashed
    b.SetBulletText(u"-");
    // The hash continues from the value passed in, so h2 has to be seeded again before it can be
    // compared with h1.
    h2 = 0x811C9DC5;
    b.UpdateFNVHash(h2);
    EXPECT_NE(h1, h2);

    TaeParagraphAttributes c;
    // Only what was set explicitly travels: the right margin arrives, while the left one stays
    // default.
    c.AssignNonDefaults(a);
    EXPECT_EQ(c.GetMarginRight(), 3.0f);
    EXPECT_TRUE(c.UsingDefaultMarginLeft());
}

TEST(ParagraphAttributes, SelectionSummaryAndDescription) {
    TaeParagraphAttributes summary, p1, p2;
    p2.SetAlignment(TaeParagraphAlignment::aepaLeft);
    // The first paragraph matches the centred summary; the second is left-aligned, so alignment
    // alone becomes indeterminate. The description then shows Left, the value merged last.
    p1.UpdateSelectionAttributes(summary);
    p2.UpdateSelectionAttributes(summary);
    EXPECT_EQ(summary.GetIndeterminateAttributes(),
              TaeIndeterminateParaAttributes{TaeIndeterminateParaAttribute::iaAlignment});
    EXPECT_EQ(summary.Describe(),
              u"Template style: 0\r\nAlignment: Left (Not Default)\r\nHidden Live: False (Default)");
}

} // namespace
