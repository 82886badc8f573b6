#include "graphics/geometry/KT.FrameworkTypes.h"
#include "graphics/geometry/KT.VectorRect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

TktVectorRectF R(float L, float T, float W, float H) {
    return TktVectorRectF::Create(TPointF{L, T}, W, H);
}

void ExpectRect(const TktVectorRectF& Actual, float L, float T, float W, float H) {
    EXPECT_FLOAT_EQ(Actual.Left, L);
    EXPECT_FLOAT_EQ(Actual.Top, T);
    EXPECT_FLOAT_EQ(Actual.Width, W);
    EXPECT_FLOAT_EQ(Actual.Height, H);
}

TEST(AspectFitRect, FitsCentresAndRoundsHalvesToEven) {
    struct TCase {
        double BoxW, BoxH, SrcW, SrcH;
        bool KeepOrigin;
        TRect Start, Expected;
    };
    const std::vector<TCase> Cases{
        {100, 100, 200, 100, false, {}, {0, 25, 100, 75}},
        {100, 100, 200, 100, true, {10, 10, 0, 0}, {10, 35, 110, 85}},
        // Aspects equal to two decimals: the whole box, slightly stretched.
        {1920, 1080, 1280, 721, false, {}, {0, 0, 1920, 1080}},
        // Offsets of 0.5 and 1.5 go to the even neighbour.
        {101, 100, 100, 100, false, {}, {0, 0, 100, 100}},
        {11, 10, 10, 10, false, {}, {0, 0, 10, 10}},
        {13, 10, 10, 10, false, {}, {2, 0, 12, 10}},
    };
    for (const TCase& C : Cases) {
        TRect Rect = C.Start;
        AspectFitRect(Rect, C.BoxW, C.BoxH, C.SrcW, C.SrcH, C.KeepOrigin, 2);
        EXPECT_EQ(Rect, C.Expected) << C.BoxW << "x" << C.BoxH << " <- " << C.SrcW << "x" << C.SrcH;
    }
}

TEST(ApplyAspectRatio, ZoomOverhangsStretchKeepsAndEmptyInputsGiveNothing) {
    struct TCase {
        TRect Src;
        int32_t W, H;
        TAspectRatio Mode;
        TRect Expected;
    };
    const std::vector<TCase> Cases{
        {{0, 0, 100, 100}, 2, 1, TAspectRatio::arZoom, {-50, 0, 150, 100}},
        {{0, 0, 100, 100}, 2, 1, TAspectRatio::arMaintain, {0, 25, 100, 75}},
        {{10, 20, 110, 120}, 1, 2, TAspectRatio::arZoom, {10, -30, 110, 170}},
        {{0, 0, 100, 0}, 2, 1, TAspectRatio::arMaintain, {}},
        {{0, 0, 100, 100}, 0, 1, TAspectRatio::arMaintain, {}},
        {{5, 5, 105, 55}, 1, 1, TAspectRatio::arStretch, {5, 5, 105, 55}},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(ApplyAspectRatio(C.Src, C.W, C.H, C.Mode, 2), C.Expected) << C.W << ":" << C.H;
    EXPECT_EQ(ApplyAspectRatioValue({0, 0, 160, 160}, 16.0 / 9, TAspectRatio::arMaintain, 2),
              (TRect{0, 35, 160, 125}));
}

TEST(ApplyAspectRatioF, FitsZoomsAndKeepsAFlippedAreaFlipped) {
    const TRectF Fit = ApplyAspectRatioF({0, 0, 100, 100}, {200, 100}, TAspectRatio::arMaintain, 2);
    EXPECT_EQ(Fit, (TRectF{0, 25, 100, 75}));
    const TRectF Zoom = ApplyAspectRatioF({0, 0, 100, 100}, {200, 100}, TAspectRatio::arZoom, 2);
    EXPECT_EQ(Zoom, (TRectF{-50, 0, 150, 100}));
    const TRectF Flipped = ApplyAspectRatioF({0, 100, 100, 0}, {200, 100}, TAspectRatio::arMaintain, 2);
    EXPECT_EQ(Flipped, (TRectF{0, 75, 100, 25}));
    EXPECT_EQ(ApplyAspectRatioF({0, 0, 100, 100}, {0, 100}, TAspectRatio::arMaintain, 2), TRectF{});
}

TEST(VectorRectFitInto, MaintainZoomAndNegativeWidths) {
    ExpectRect(R(0, 0, 200, 100).FitInto(R(0, 0, 100, 100), TAspectRatio::arMaintain, 2), 0, 25, 100, 50);
    ExpectRect(R(0, 0, 200, 100).FitInto(R(0, 0, 100, 100), TAspectRatio::arZoom, 2), -50, 0, 200, 100);
    ExpectRect(R(200, 0, -200, 100).FitInto(R(100, 0, -100, 100), TAspectRatio::arMaintain, 2), 100, 25, -100,
               50);
    // Different coordinate systems.
    ExpectRect(R(200, 0, -200, 100).FitInto(R(0, 0, 100, 100), 2), 0, 0, 0, 0);
    // An empty rectangle is returned as it is; an empty area gives Empty.
    ExpectRect(R(3, 4, 0, 10).FitInto(R(0, 0, 100, 100), 2), 3, 4, 0, 10);
    ExpectRect(R(0, 0, 10, 10).FitInto(R(0, 0, 0, 100), 2), 0, 0, 0, 0);
}

TEST(VectorRectIntersectAndUnion, SignsDecideTheEdgesAndEmptyResultsFail) {
    TktVectorRectF Out = R(7, 7, 7, 7);
    // Disjoint inputs are not detected: the width turns negative.
    EXPECT_TRUE(TktVectorRectF::Intersect(Out, R(0, 0, 10, 10), R(20, 0, 10, 10)));
    ExpectRect(Out, 20, 0, -10, 10);
    Out = R(7, 7, 7, 7);
    EXPECT_FALSE(TktVectorRectF::Intersect(Out, R(0, 0, 10, 10), R(10, 0, 10, 10)));
    ExpectRect(Out, 7, 7, 7, 7);
    ExpectRect(R(0, 0, 10, 10) * R(10, 0, 10, 10), 0, 0, 0, 0);
    ExpectRect(R(0, 0, 10, 10) * R(5, 5, 10, 10), 5, 5, 5, 5);
    ExpectRect(R(0, 0, 10, 10) * R(20, 0, -10, 10), 0, 0, 0, 0);
    ExpectRect(R(0, 0, 10, 10) + R(5, 5, 10, 10), 0, 0, 15, 15);
    ExpectRect(R(10, 10, -10, -10) + R(15, 15, -10, -10), 15, 15, -15, -15);
    ExpectRect(R(0, 0, 0, 0) + R(1, 2, 3, 4), 1, 2, 3, 4);
}

TEST(VectorRectGeometry, ContainsIsHalfOpenAndNormalisingRoundTrips) {
    const TktVectorRectF A = R(0, 0, 10, 10);
    EXPECT_FALSE(A.Contains(A));
    EXPECT_TRUE(A.Contains(TPointF{0, 0}));
    EXPECT_FALSE(A.Contains(TPointF{10, 5}));
    EXPECT_FALSE(A.Contains(TPointF{5, 10}));

    TktVectorRectF N = R(10, 20, -10, -20);
    N.NormalizeRect();
    ExpectRect(N, 0, 0, 10, 20);
    EXPECT_TRUE(N.FXFlipped && N.FYFlipped);
    N.UndoNormalizeRect();
    ExpectRect(N, 10, 20, -10, -20);
    EXPECT_FALSE(N.FXFlipped || N.FYFlipped);

    TktVectorRectF E = R(10, 10, 20, 20);
    E.SetLeft(5);
    E.SetTop(0);
    ExpectRect(E, 5, 0, 25, 30);
    E.Inflate(1, 2, 3, 4);
    ExpectRect(E, 4, -2, 29, 36);
    EXPECT_EQ(R(0.5f, 1.5f, 2.5f, 3.5f).Round(), (TRect{0, 2, 2, 6}));
    EXPECT_EQ(R(0.5f, 1.5f, 2.5f, 3.5f).Ceiling(), (TRect{1, 2, 4, 6}));
    EXPECT_TRUE(R(0, 0, 100, 100).EqualsTo(R(0.00005f, 0, 100.005f, 100)));
    EXPECT_FALSE(R(0, 0, 100, 100).EqualsTo(R(0.001f, 0, 100, 100)));
}

TEST(VectorRectGeometry, RotationsOfRectsAndSizes) {
    ExpectRect(R(0, 0, 200, 100).GetAngleRect(360), 0, 0, 200, 100);
    const TktVectorRectF Q = R(0, 0, 200, 100).GetAngleRect(90);
    EXPECT_NEAR(Q.Left, 50, 1e-3);
    EXPECT_NEAR(Q.Top, -50, 1e-3);
    EXPECT_NEAR(Q.Width, 100, 1e-3);
    EXPECT_NEAR(Q.Height, 200, 1e-3);
    // A positive angle turns counter-clockwise on the screen: the right-hand corner goes up.
    const TPointF P = TktVectorRectF::GetAnglePt(90, {10, 0}, {0, 0});
    EXPECT_NEAR(P.X, 0, 1e-5);
    EXPECT_NEAR(P.Y, -10, 1e-5);

    int32_t W = 100, H = 50;
    RotatedBoundsSize(W, H, 90);
    EXPECT_EQ(W, 50);
    EXPECT_EQ(H, 100);
    const TRectF B = RotateRectBounds(90, {0, 0, 200, 100});
    EXPECT_NEAR(B.Left, 50, 1e-3);
    EXPECT_NEAR(B.Bottom, 150, 1e-3);
    EXPECT_EQ(AddAngle(90, 45), 315);
    EXPECT_EQ(AddAngle(400, 10), 50);
    const TPointF Polar = PolarToPoint(90, 10);
    EXPECT_NEAR(Polar.X, 0, 1e-5);
    EXPECT_NEAR(Polar.Y, -10, 1e-5);
}

TEST(FirstAspectSliceRect, TakesTheFirstNearSquareStripOrNineSixteenths) {
    const TRectF Wide = FirstAspectSliceRect({0, 0, 1600, 300});
    EXPECT_NEAR(Wide.Width(), 533.33, 0.01);
    const TRectF Tall = FirstAspectSliceRect({0, 0, 100, 300});
    EXPECT_NEAR(Tall.Width(), 56.25, 0.001);
    EXPECT_EQ(Tall.Height(), 300);
}

TEST(PathFlattening, ContoursAreSeparatedAndClosedByBreakMarkers) {
    TPathData Path;
    Path.MoveTo({0, 0});
    Path.LineTo({10, 0});
    Path.LineTo({10, 0.0005f}); // dropped: within 0.001 of the point before
    Path.LineTo({10, 10});
    Path.ClosePath();
    Path.MoveTo({2, 2});
    Path.LineTo({4, 2});
    const TPolygon P = Path.FlattenToPolygon();
    ASSERT_EQ(P.size(), 7u);
    EXPECT_EQ(P[3], (TPointF{0, 0}));
    EXPECT_TRUE(IsPolygonBreak(P[4]));
    EXPECT_EQ(P[5], (TPointF{2, 2}));

    TPathData Curve;
    Curve.MoveTo({0, 0});
    Curve.CurveTo({0, 10}, {10, 10}, {10, 0});
    const TPolygon C = Curve.FlattenToPolygon(1);
    EXPECT_GT(C.size(), 5u);
    EXPECT_EQ(C.back(), (TPointF{10, 0}));
}

TEST(PathData, QuadraticIsStoredAsItsExactCubicAndScalesWithThePath) {
    TPathData Path;
    Path.MoveTo({0, 0});
    Path.QuadCurveTo({3, 6}, {6, 0});
    Path.ClosePath();
    Path.MoveTo({1, 1});
    ASSERT_EQ(Path.Count(), 6);
    EXPECT_EQ(Path.ContourCount(), 2);
    EXPECT_EQ(Path.Points()[1], (TPathPoint{TPathPointKind::CurveTo, {2, 4}}));
    EXPECT_EQ(Path.Points()[2], (TPathPoint{TPathPointKind::CurveTo, {4, 4}}));
    EXPECT_EQ(Path.Points()[3], (TPathPoint{TPathPointKind::CurveTo, {6, 0}}));
    // The cubic's midpoint is the quadratic's: (0 + 2*3 + 6)/4, (0 + 2*6 + 0)/4.
    const TPolygon Flat = Path.FlattenToPolygon(0.01f);
    EXPECT_TRUE(std::any_of(Flat.begin(), Flat.end(), [](const TPointF& P) {
        return std::fabs(P.X - 3) < 0.02f && std::fabs(P.Y - 3) < 0.02f;
    }));

    TPathData Copy;
    Copy.Assign(Path);
    Copy.Scale(2, -1);
    EXPECT_EQ(Copy.Points()[2].Point, (TPointF{8, -4}));
    EXPECT_EQ(Copy.LastPoint(), (TPointF{2, -1}));
    EXPECT_FALSE(Copy == Path);
    Copy.Scale(0.5f, -1);
    EXPECT_EQ(Copy, Path);
}

} // namespace
