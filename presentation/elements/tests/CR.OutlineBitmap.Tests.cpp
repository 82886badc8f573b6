/*
 * Checks CreateOutlineBitmap by reading back single pixels, sizes and the two values it returns
 * through references: the cut and the reach of the stroke. Each test fills a TktOutlineParams and
 * looks at the returned flag before the other results, since those count only after success. With
 * no Rect set the function makes a nine-slice source; with one it draws that rectangle itself.
 */
#include "presentation/elements/CR.OutlineBitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

// The top byte of a pixel is its alpha, so 0xFF000000 (opaque black) gives 255.
uint8_t Alpha(const TktOutlineBitmap& B, int32_t X, int32_t Y) {
    return static_cast<uint8_t>(B.Pixel(X, Y) >> 24);
}

} // namespace

TEST(CROutlineBitmap, TheNineSliceSourceHasItsSizeCutAndStrokeWhereTheBorderLies) {
    struct {
        float Width;
        int32_t Side;
        // A side less its two cuts is the middle left to stretch: 34 - 2 * 14 = 6 pixels, or 52 -
        // 2 * 20 = 12 for the widest line.
        float Cut;
    } sizes[] = {{2, 34, 14}, {4, 34, 14}, {4.5f, 37, 15}, {10, 52, 20}};
    for (const auto& s : sizes) {
        TktOutlineParams params;
        params.LineWidth = s.Width;
        params.Inset = 4;
        TktOutlineBitmap bitmap;
        float cut = 0;
        TPointF diff;
        ASSERT_TRUE(CreateOutlineBitmap(params, cut, false, diff, bitmap)) << s.Width;
        EXPECT_EQ(bitmap.Width, s.Side) << s.Width;
        EXPECT_EQ(bitmap.Height, s.Side) << s.Width;
        EXPECT_EQ(cut, s.Cut) << s.Width;
        // The whole corner of the stroke lies inside the cut, unstretched.
        EXPECT_LE(params.Inset + s.Width, cut) << s.Width;
        // Halfway along a side, 17 for a side of 34, lies past the cut of 14, so the samples taken
        // there meet a straight stroke and no corner.
        const int32_t mid = s.Side / 2;
        // Pixels 0 to 3 are the inset of 4. On the right the mirror of pixel 4 is 34 - 5 = 29, as
        // the last index is 33.
        EXPECT_EQ(Alpha(bitmap, 3, mid), 0) << s.Width;            // outside the inset
        EXPECT_EQ(Alpha(bitmap, 4, mid), 255) << s.Width;          // the stroke's first pixel
        EXPECT_EQ(Alpha(bitmap, mid, 4), 255) << s.Width;          // the same on top
        EXPECT_EQ(Alpha(bitmap, s.Side - 5, mid), 255) << s.Width; // and right
        EXPECT_EQ(Alpha(bitmap, mid, mid), 0) << s.Width;          // no fill inside
        EXPECT_EQ(bitmap.Pixel(4, mid), 0xFF000000u) << s.Width;   // black line
    }
}

TEST(CROutlineBitmap, JoinsShapeTheCornerAndRotationTurnsTheOutline) {
    struct {
        TktElementBorderJoin Join;
        int32_t Rotation;
        bool CornerCovered;
    } cases[] = {
        {TktElementBorderJoin::ebjMitter, 0, true},
        {TktElementBorderJoin::ebjRound, 0, false},
        {TktElementBorderJoin::ebjBevel, 0, false},
        {TktElementBorderJoin::ebjMitter, 45, false},
    };
    for (const auto& c : cases) {
        TktOutlineParams params;
        params.LineWidth = 4;
        params.Inset = 4;
        params.Join = c.Join;
        params.Rotation = c.Rotation;
        TktOutlineBitmap bitmap;
        float cut = 0;
        TPointF diff;
        ASSERT_TRUE(CreateOutlineBitmap(params, cut, false, diff, bitmap));
        // With an inset of 4, pixel (4, 4) is the outermost corner of the stroke. Only full alpha
        // counts as covered, so a corner that a join leaves partly drawn is uncovered here.
        EXPECT_EQ(Alpha(bitmap, 4, 4) == 255, c.CornerCovered)
            << static_cast<int>(c.Join) << " " << c.Rotation << " alpha " << int(Alpha(bitmap, 4, 4));
    }
}

TEST(CROutlineBitmap, AFilledHandleIsItsRectangleWithAnOutline) {
    const TRect rect{0, 0, 9, 9};
    TktOutlineParams params;
    params.Rect = &rect;
    params.FillColor = 0xFFFFFFFF;
    params.LineWidth = 1;
    TktOutlineBitmap bitmap;
    // The function does not return -1 as a cut here, so the 0 expected below shows that it wrote
    // the value: a drawn rectangle has no slices.
    float cut = -1;
    TPointF diff;
    ASSERT_TRUE(CreateOutlineBitmap(params, cut, false, diff, bitmap));
    EXPECT_EQ(bitmap.Width, 9);
    EXPECT_EQ(cut, 0);
    EXPECT_EQ(bitmap.Pixel(0, 4), 0xFF000000u);
    EXPECT_EQ(bitmap.Pixel(4, 4), 0xFFFFFFFFu);
}

TEST(CROutlineBitmap, MeasuringDrawsNothingAndTellsHowFarTheStrokeReaches) {
    TktOutlineParams params;
    params.LineWidth = 4;
    params.Inset = 4;
    TktOutlineBitmap bitmap;
    float cut = 0;
    TPointF diff;
    ASSERT_TRUE(CreateOutlineBitmap(params, cut, true, diff, bitmap));
    EXPECT_TRUE(bitmap.Pixels.empty());
    // Half of the 4 pixel line lies outside its path, which gives 2 on both axes.
    EXPECT_FLOAT_EQ(diff.X, 2);
    EXPECT_FLOAT_EQ(diff.Y, 2);
    params.Rotation = 90;
    ASSERT_TRUE(CreateOutlineBitmap(params, cut, true, diff, bitmap));
    // A quarter turn maps the square onto itself, so the reach stays 2 apart from floating-point
    // rounding.
    EXPECT_NEAR(diff.X, 2, 1e-4);
    params.Rotation = 45;
    ASSERT_TRUE(CreateOutlineBitmap(params, cut, true, diff, bitmap));
    EXPECT_GT(diff.X, 5); // the turned square's corner reaches out
}

TEST(CROutlineBitmap, SizesThatMakeNoBitmapAreRefused) {
    // One rectangle has no width (5 to 5), one is 2^30 pixels wide, and one runs backwards to a
    // width of -9.
    const TRect empty{5, 5, 5, 9}, huge{0, 0, 1 << 30, 4}, reversed{9, 9, 0, 0};
    // NaN compares false with every number, so a check such as Width < 0 would not catch it alone.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct {
        const TRect* Rect;
        float Width;
        int32_t Inset;
    } cases[] = {{nullptr, nan, 4},  {nullptr, inf, 4}, {nullptr, -1, 4},
                 {nullptr, 1e9f, 4}, {nullptr, 2, -1},  {nullptr, 2, 1 << 30},
                 {&empty, 1, 0},     {&huge, 1, 0},     {&reversed, 1, 0}};
    for (const auto& c : cases) {
        TktOutlineParams params;
        params.Rect = c.Rect;
        params.LineWidth = c.Width;
        params.Inset = c.Inset;
        TktOutlineBitmap bitmap;
        float cut = -1;
        TPointF diff;
        EXPECT_FALSE(CreateOutlineBitmap(params, cut, false, diff, bitmap)) << c.Width << " " << c.Inset;
        EXPECT_TRUE(bitmap.Pixels.empty());
    }
}
