#include "shapes/transform/KT.Shape.Canvas.h"

#include "graphics/canvas/KT.Bitmap.Agg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

uint32_t At(TktBitmap& Bitmap, int X, int Y) {
    TktBitmapData D;
    EXPECT_TRUE(Bitmap.Map(TMapAccess::Read, D));
    uint32_t P = 0;
    std::memcpy(&P, D.Data + Y * D.Pitch + X * 4, 4);
    Bitmap.Unmap(D);
    return P;
}

TPathData Box(float L, float T, float R, float B) {
    TPathData P;
    P.MoveTo({L, T});
    P.LineTo({R, T});
    P.LineTo({R, B});
    P.LineTo({L, B});
    P.ClosePath();
    return P;
}

} // namespace

// An opaque colour fills its inside with the colour itself and blends only its edges; a
// translucent one is blended premultiplied throughout.
TEST(ShapeCanvas, FillsOpaqueAndTranslucentColoursAlike) {
    struct Case {
        uint32_t Colour, Inside, HalfEdge;
    } const Cases[] = {
        {0xFFFF0000u, 0xFFFF0000u, 0x80800000u},
        {0x80FF0000u, 0x80800000u, 0x40400000u},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << std::hex << C.Colour);
        TktBitmapAgg Bitmap(40, 30);
        TktShapeCanvas Canvas(Bitmap);
        ASSERT_TRUE(Canvas.BeginScene());
        Canvas.FillPath(Box(10.5f, 10, 30.5f, 20), C.Colour);
        Canvas.EndScene();
        EXPECT_EQ(At(Bitmap, 20, 15), C.Inside);
        EXPECT_EQ(At(Bitmap, 11, 10), C.Inside);
        EXPECT_EQ(At(Bitmap, 29, 19), C.Inside);
        EXPECT_NEAR(At(Bitmap, 10, 15) >> 24, C.HalfEdge >> 24, 1);
        EXPECT_NEAR(At(Bitmap, 30, 15) >> 24, C.HalfEdge >> 24, 1);
        EXPECT_EQ(At(Bitmap, 9, 15), 0u);
        EXPECT_EQ(At(Bitmap, 20, 20), 0u);
        EXPECT_EQ(At(Bitmap, 31, 15), 0u);
    }
}

// A box reaching far past every side fills the whole target; a point that is not a number draws
// nothing at all.
TEST(ShapeCanvas, FarPathsAreCutAndPathsWithoutNumbersDrawNothing) {
    TktBitmapAgg Bitmap(40, 30);
    TktShapeCanvas Canvas(Bitmap);
    ASSERT_TRUE(Canvas.BeginScene());
    Canvas.FillPath(Box(-1e30f, -1e30f, 1e30f, 1e30f), 0xFF00FF00u);
    EXPECT_EQ(At(Bitmap, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(At(Bitmap, 39, 29), 0xFF00FF00u);
    TPathData Broken = Box(0, 0, 40, 30);
    Broken.LineTo({std::numeric_limits<float>::quiet_NaN(), 5});
    Canvas.FillPath(Broken, 0xFF0000FFu);
    Canvas.DrawPath(Broken, 0xFF0000FFu, 3, TktShapePaintLineCap::slcButt, TktShapePaintLineJoin::sljMiter);
    Canvas.EndScene();
    EXPECT_EQ(At(Bitmap, 20, 15), 0xFF00FF00u);
}

// A stroke of any width ends soon: AGG's round joins take a point per step of an angle that
// shrinks with the width.
TEST(ShapeCanvas, AStrokeOfHugeWidthCoversTheTargetAndEnds) {
    TktBitmapAgg Bitmap(40, 30);
    TktShapeCanvas Canvas(Bitmap);
    ASSERT_TRUE(Canvas.BeginScene());
    TPathData Line;
    Line.MoveTo({10, 15});
    Line.LineTo({30, 15});
    Line.LineTo({30, 20});
    Canvas.DrawPath(Line, 0xFF0000FFu, 1e30f, TktShapePaintLineCap::slcRound,
                    TktShapePaintLineJoin::sljRound);
    Canvas.EndScene();
    EXPECT_EQ(At(Bitmap, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(At(Bitmap, 20, 15), 0xFF0000FFu);
}
