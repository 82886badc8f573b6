// The shared checkerboard brush: its squares, its size, and no brush for sizes without squares.
#include "ui/kit/KT.CheckerBoardBrush.h"

#include <QImage>

#include <gtest/gtest.h>

#include <climits>

namespace {

// The four pixels sampled lie one in each quarter of the 16 × 16 tile. At 16 a square is 8 pixels
// wide, so (0, 0) and (15, 15) share the light colour, while (8, 0) and (0, 8) share the dark one.
TEST(CheckerBoardBrush, TheBrushHoldsTheDarkPatternOfTheSizeAskedAndIsSharedWhileTheSizeHolds) {
    QBrush a, b;
    AssignCheckerBoard(a, 16);
    AssignCheckerBoard(b, 16);
    const QImage image = a.textureImage();
    ASSERT_EQ(image.size(), QSize(16, 16));
    EXPECT_EQ(image.pixel(0, 0), 0xFF141414u) << "the light square at the top left";
    EXPECT_EQ(image.pixel(15, 15), 0xFF141414u);
    EXPECT_EQ(image.pixel(8, 0), 0xFF000000u);
    EXPECT_EQ(image.pixel(0, 8), 0xFF000000u);
    EXPECT_EQ(b.textureImage().cacheKey(), image.cacheKey()) << "one shared brush";

    AssignCheckerBoard(b, 6);
    EXPECT_EQ(b.textureImage().size(), QSize(6, 6)) << "another size makes it again";
    EXPECT_EQ(a.textureImage().size(), QSize(16, 16)) << "a brush given out keeps its copy";
}

TEST(CheckerBoardBrush, SizesWithoutSquaresGiveNoBrushAndOnesNoBitmapHoldsRaise) {
    // Each brush starts out red, so NoBrush shows that the call cleared what was there and did not
    // merely leave it alone.
    for (int32_t size : {1, 0, -1, INT32_MIN}) {
        QBrush brush(Qt::red);
        AssignCheckerBoard(brush, size);
        EXPECT_EQ(brush.style(), Qt::NoBrush) << size;
    }
    QBrush kept;
    AssignCheckerBoard(kept, 4);
    // The raise must come before the brush is touched: the 4 × 4 texture is still in it
    // afterwards.
    EXPECT_ANY_THROW(AssignCheckerBoard(kept, INT32_MAX));
    EXPECT_EQ(kept.textureImage().size(), QSize(4, 4)) << "the brush is left as it was";
}

} // namespace
