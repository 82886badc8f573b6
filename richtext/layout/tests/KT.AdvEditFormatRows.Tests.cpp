// Rows and cells of the line pass in a plain width, a rectangle and a ring-shaped polygon, with
// overflow and vertical alignment.
#include "richtext/layout/tests/KT.AdvEditFormatTestFormatter.h"

#include "base/core/KT.SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TPolygon Square(float L, float T, float R, float B) {
    return {{L, T}, {R, T}, {R, B}, {L, B}, {L, T}};
}

// A 100 x 100 octagon with a 40 x 40 square hole in the middle.
std::shared_ptr<IktPolygonWrap> Ring() {
    TPolygon ring = {{30, 0}, {70, 0}, {100, 30}, {100, 70}, {70, 100}, {30, 100}, {0, 70}, {0, 30}, {30, 0}};
    ring.push_back(PolygonPointBreak);
    const TPolygon hole = Square(30, 30, 70, 70);
    ring.insert(ring.end(), hole.begin(), hole.end());
    ring.push_back(PolygonPointBreak);
    return std::make_shared<TktPolygonWrap>(TktPolygons{ring});
}

std::shared_ptr<IktPolygonWrap> Box100() {
    return std::make_shared<TktPolygonWrap>(TktPolygons{Square(0, 0, 100, 100)});
}

void ExpectRect(const TRectF& R, float L, float T, float Rt, float B) {
    EXPECT_NEAR(R.Left, L, 1e-3);
    EXPECT_NEAR(R.Top, T, 1e-3);
    EXPECT_NEAR(R.Right, Rt, 1e-3);
    EXPECT_NEAR(R.Bottom, B, 1e-3);
}

TEST(FormatRows, PlainWidthStacksOneFullCellPerRowWithParagraphSpacing) {
    TTestFormatter f;
    f.Lines = {{20, 10, true, 50}, {20}, {15, 10, true, 10}, {20, 10, true, 5}};
    f.BeginFormatWidth(300);
    f.LayoutLines(7);
    ASSERT_EQ(f.VisibleLineCount(), 4);
    // The first cell starts at the pass offset and ignores its space before.
    ExpectRect(f.GetFormatCellBounds(0, 0), 0, 7, 300, 27);
    ExpectRect(f.GetFormatCellBounds(1, 0), 0, 27, 300, 47);
    ExpectRect(f.GetFormatCellBounds(2, 0), 0, 57, 300, 72);
    ExpectRect(f.GetFormatCellBounds(3, 0), 0, 77, 300, 97);
    EXPECT_EQ(f.FormatWrapRows()[3].Cells[0].CellIndex, 3);
    // A plain width never overflows, however tall the text.
    EXPECT_EQ(f.Placed, (std::vector<bool>{true, true, true, true}));
    ExpectRect(f.GetFormatCellBounds(9, 0), 0, 0, 0, 0);
    ExpectRect(f.GetFormatCellBounds(0, 1), 0, 0, 0, 0);
    EXPECT_EQ(f.GetFormatCellsBounds().size(), 4u);
}

TEST(FormatRows, FullRectangleStacksLaterLinesBelowTheBox) {
    TTestFormatter f;
    f.Lines = {{30}, {30}, {30}, {30}, {30, 10, true, 5}};
    f.BeginFormatPolygonWrap(Box100());
    EXPECT_EQ(f.FormatWidth(), 100);
    f.LayoutLines(0);
    EXPECT_EQ(f.Placed, (std::vector<bool>{true, true, true, false, false}));
    EXPECT_TRUE(f.WrapOverflowed());
    ExpectRect(f.GetFormatCellBounds(2, 0), 0, 60, 100, 90);
    ExpectRect(f.GetFormatCellBounds(3, 0), 0, 104, 100, 134);
    ExpectRect(f.GetFormatCellBounds(4, 0), 0, 139, 100, 169);
}

TEST(FormatRows, RingSharesBandsBetweenCellsBesideItsHole) {
    TTestFormatter f;
    f.Lines.assign(12, TScriptedLine{10, 10, false, 0});
    f.BeginFormatPolygonWrap(Ring());
    EXPECT_FALSE(f.FormatPolygonWrap()->IsNonRotatedRectangle());
    f.LayoutLines(0);
    int32_t split = 0, index = 0;
    for (const auto& row : f.FormatWrapRows()) {
        for (const auto& cell : row.Cells) {
            EXPECT_EQ(cell.CellIndex, index++);
            EXPECT_EQ(cell.Row, row.Row);
        }
        if (row.Cells.size() == 2) {
            ++split;
            EXPECT_LE(row.Cells[0].Bounds.Right, 30.001f);
            EXPECT_GE(row.Cells[1].Bounds.Left, 69.999f);
            EXPECT_EQ(row.Cells[1].Column, 1);
            EXPECT_EQ(f.FindFormatRowOfLine(row.Cells[1].CellIndex), row.Row);
        }
    }
    EXPECT_GT(split, 0);
    EXPECT_LT(f.VisibleLineCount(), 12);
    EXPECT_EQ(f.FindFormatRowOfLine(100), 0);
}

TEST(FormatRows, GrowingAndTheEmptyLayout) {
    TTestFormatter f;
    f.BeginFormatWidth(100);
    try {
        f.GetLastFormatCell();
        FAIL();
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), u"No wrap rows.");
    }
    f.Lines = {{20}};
    f.Height = 30;
    f.LayoutLines(0);
    TRectF last;
    EXPECT_TRUE(f.GrowLastFormatRow(10, last, -1)); // already tall enough
    ExpectRect(last, 0, 0, 100, 20);
    EXPECT_TRUE(f.GrowLastFormatRow(30, last, -1));
    ExpectRect(last, 0, 0, 100, 30);
    EXPECT_FALSE(f.GrowLastFormatRow(40, last, -1)); // beyond the running height
}

TEST(FormatRows, VerticalAlignmentInARectangle) {
    const struct {
        TaeVerticalAlign Align;
        bool Ignore;
        float Top;
    } cases[] = {
        {TaeVerticalAlign::fvaCenter, false, 30.5f},
        {TaeVerticalAlign::fvaBottom, false, 61},
        {TaeVerticalAlign::fvaTop, false, 0},
        {TaeVerticalAlign::fvaCenter, true, 0},
    };
    for (const auto& c : cases) {
        TTestFormatter f;
        f.Lines = {{20}, {19}};
        f.FPolygonWrapVAlign = c.Align;
        f.FIgnoreAlignment = c.Ignore;
        f.BeginFormatPolygonWrap(Box100());
        f.LayoutLines(0);
        f.AlignPolygonWrapVertically();
        EXPECT_NEAR(f.GetFormatCellBounds(0, 0).Top, c.Top, 1e-3) << static_cast<int>(c.Align) << c.Ignore;
    }
    TTestFormatter empty;
    empty.FPolygonWrapVAlign = TaeVerticalAlign::fvaCenter;
    empty.BeginFormatPolygonWrap(Box100());
    empty.AlignPolygonWrapVertically();
    EXPECT_EQ(empty.Passes, 1);
}

TEST(FormatRows, VerticalCentringInAShapeSearchesWithoutPushingLinesOut) {
    TTestFormatter f;
    f.Lines.assign(3, TScriptedLine{10, 10, true, 0});
    f.FPolygonWrapVAlign = TaeVerticalAlign::fvaCenter;
    f.BeginFormatPolygonWrap(Ring());
    f.LayoutLines(0);
    f.AlignPolygonWrapVertically();
    const TRectF lines = f.GetLinesBounds();
    EXPECT_NEAR((lines.Top + lines.Bottom) / 2, 50, 1.0);
    EXPECT_EQ(f.GetOverflowedAmount(), 0);
    EXPECT_GT(f.Passes, 2);
}

} // namespace
