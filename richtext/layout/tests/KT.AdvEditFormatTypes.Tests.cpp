// Layout value types: glyph advances and the layout box.
#include "richtext/layout/KT.AdvEditFormatTypes.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<TktPolygonWrap> Square(float Side) {
    return std::make_shared<TktPolygonWrap>(
        TktPolygons{{{0, 0}, {Side, 0}, {Side, Side}, {0, Side}, {0, 0}}});
}

TEST(FormatTypes, GlyphAdvanceEdges) {
    const TaeGlyphXAdvance rtl{10, -4, 0};
    EXPECT_EQ(rtl.Left(), 6.0f);
    EXPECT_EQ(rtl.Right(), 10.0f);
    EXPECT_EQ(rtl.EndX(), 6.0f);
    const TaeGlyphXAdvance ltr{10, 4, 0};
    EXPECT_EQ(ltr.Left(), 10.0f);
    EXPECT_EQ(ltr.Right(), 14.0f);
}

TEST(FormatTypes, RecalculatesTheAutosizedBox) {
    TktFormatElementTargetDims source;
    source.Size = {100, 50};
    source.Margin = {10, 5, 10, 20};
    source.MarginPush = {1, 2, 3, 4};
    TktFormatElementTargetDims box;
    auto polygon = Square(100);
    box.PolygonWrap = polygon;
    box.RecalculateAutosizedFormatFrom(source, 2);
    EXPECT_EQ(box.Size.Width, 100 - 40 - 4);
    EXPECT_EQ(box.Size.Height, 50 - 50 - 6);
    EXPECT_EQ(polygon->GetMargins(), (TRectF{21, 12, 23, 44}));
    source.Size.Width = 40.5f;
    box.RecalculateAutosizedFormatFrom(source, 2);
    EXPECT_EQ(box.Size.Width, 1.0f);
}

TEST(FormatTypes, EqualityAndHash) {
    TktFormatElementTargetDims a, b;
    a.Margin.Left = 5;
    b.Margin.Left = 5.00001f;
    EXPECT_TRUE(a == b);
    b.PolygonWrap = Square(7);
    EXPECT_FALSE(a == b);
    a.PolygonWrap = Square(8);
    EXPECT_FALSE(a == b);
    a.PolygonWrap = Square(7);
    EXPECT_TRUE(a == b);
    uint32_t h1 = 1, h2 = 1;
    a.UpdateFNVHash(h1);
    a.VAlignPoly = TaeVerticalAlign::fvaBottom;
    a.UpdateFNVHash(h2);
    EXPECT_NE(h1, h2);
    EXPECT_EQ(a.GetText(), u"Margin: 5,0,0\r\nMarginScaled: 0,0,0\r\nSize: 0,0\r\nPoly Alignment: 2");
}

} // namespace
