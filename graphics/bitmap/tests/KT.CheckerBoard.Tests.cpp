/*
 * Checks a square bitmap split into two by two squares, with the first colour on the diagonal from
 * top left to bottom right and the second on the other two squares. Small sizes are compared pixel
 * by pixel; the dark variant is sampled at a few points.
 */
#include "graphics/bitmap/KT.CheckerBoard.h"

#include <gtest/gtest.h>

namespace {

constexpr TAlphaColor C1 = 0xFFFF0000;
constexpr TAlphaColor C2 = 0xFF0000FF;

} // namespace

TEST(CheckerBoard, SquaresAlternateAndOddSizesGiveTheRestToTheLargerSquares) {
    struct TCase {
        int32_t Size;
        std::vector<std::vector<TAlphaColor>> Rows;
    };
    // The split fits Size / 2 rounded down: at size 3 the first column and row are one pixel and
    // the second two.
    const TCase cases[] = {
        {1, {{C1}}},
        {2, {{C1, C2}, {C2, C1}}},
        {3, {{C1, C2, C2}, {C2, C1, C1}, {C2, C1, C1}}},
        {4, {{C1, C1, C2, C2}, {C1, C1, C2, C2}, {C2, C2, C1, C1}, {C2, C2, C1, C1}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Size);
        const auto bitmap = CreateCheckerBoardBitmap(c.Size, C1, C2);
        ASSERT_EQ(bitmap->Width(), c.Size);
        ASSERT_EQ(bitmap->Height(), c.Size);
        EXPECT_EQ(bitmap->BitmapType(), TktBitmapType::btSafe);
        for (int32_t y = 0; y < c.Size; ++y)
            for (int32_t x = 0; x < c.Size; ++x)
                EXPECT_EQ(bitmap->GetPixel(x, y), c.Rows[y][x]) << x << "," << y;
    }
}

TEST(CheckerBoard, TheDarkPatternAndEmptySizes) {
    const auto dark = CreateDarkCheckerBoardBitmap(16);
    // The split of 16 is at 8, so (8, 0) is the first pixel of the top right square.
    EXPECT_EQ(dark->GetPixel(0, 0), 0xFF141414u);
    EXPECT_EQ(dark->GetPixel(8, 0), 0xFF000000u);
    EXPECT_EQ(dark->GetPixel(15, 15), 0xFF141414u);
    // A size of zero or less still yields a bitmap object, with width 0, rather than null or an
    // exception.
    for (int32_t size : {0, -3}) {
        const auto none = CreateCheckerBoardBitmap(size, C1, C2);
        EXPECT_EQ(none->Width(), 0);
    }
}
