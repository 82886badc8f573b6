/*
 * Checks the path helpers against geometry that can be worked out by hand: bounds, the start of
 * the last contour, arcs turned into Bezier curves, and the DrawingML text of a path. Each test
 * builds a TPathData, passes it to one helper and reads back points, curve counts or XML. Angles
 * are in radians and Y grows downwards, so a positive sweep runs clockwise on screen. The last
 * test compares PathDataBounds with a plain sampling loop kept here as the reference, so the two
 * must stay in step.
 */
#include "shapes/transform/KT.Shape.FMX.Utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace {

constexpr float Pi = std::numbers::pi_v<float>;

// A curve is stored as three points that all have the kind CurveTo, so the tally is divided by
// three: a full circle of four curves holds twelve such points.
int CurveCount(const TPathData& Path) {
    int n = 0;
    for (const auto& P : Path.Points())
        n += P.Kind == TPathPointKind::CurveTo;
    return n / 3;
}

} // namespace

TEST(ShapeFMXUtils, PathDataBoundsWithAndWithoutControlPoints) {
    TPathData Only;
    Only.MoveTo({10, 20});
    const TRectF R0 = PathDataBounds(Only, false);
    EXPECT_EQ(R0.Left, 10);
    EXPECT_EQ(R0.Top, 20);
    EXPECT_EQ(R0.Right, 10);
    EXPECT_EQ(R0.Bottom, 20);
    const TRectF Empty = PathDataBounds(TPathData{}, true);
    EXPECT_EQ(Empty.Right, 0);

    TPathData Curve;
    Curve.MoveTo({0, 0});
    // With control points the box reaches down to 100, but the curve itself turns at t = 0.5,
    // where Y = (3 * 100 + 3 * 100) / 8 = 75.
    Curve.CurveTo({0, 100}, {100, 100}, {100, 0});
    EXPECT_FLOAT_EQ(PathDataBounds(Curve, true).Bottom, 100);
    const TRectF Tight = PathDataBounds(Curve, false);
    EXPECT_NEAR(Tight.Bottom, 75, 0.01);
    EXPECT_NEAR(Tight.Right, 100, 0.1);
}

TEST(ShapeFMXUtils, LastMoveToPointIsTheStartOfTheLastContour) {
    TPathData Two;
    Two.MoveTo({1, 2});
    Two.LineTo({3, 4});
    Two.MoveTo({5, 6});
    Two.LineTo({7, 8});
    EXPECT_EQ(LastMoveToPoint(Two).X, 5);
    EXPECT_EQ(LastMoveToPoint(Two).Y, 6);
    TPathData None;
    // A path without any MoveTo has no contour start, and the answer falls back to (0, 0) rather
    // than the first line's point.
    None.LineTo({3, 4});
    EXPECT_EQ(LastMoveToPoint(None).X, 0);
    EXPECT_EQ(LastMoveToPoint(None).Y, 0);
}

TEST(ShapeFMXUtils, AddArcBeziersSplitsTheSweepIntoQuarterTurns) {
    struct Case {
        float Degrees;
        int Curves;
    };
    // The count is the sweep over 90 degrees, rounded, with an exact half going down: 135 gives
    // 1.5 and one curve, 136 gives two, 225 gives 2.5 and two. A small sweep still gets one curve,
    // and equal start and end angles mean a full circle, hence four curves for 0.
    for (const Case C : {Case{90, 1}, {135, 1}, {136, 2}, {225, 2}, {45, 1}, {360, 4}, {0, 4}}) {
        TPathData Path;
        Path.MoveTo({1, 0});
        const float End = AddArcBeziers(Path, 1, 0, C.Degrees * Pi / 180, true, TMatrix::Identity());
        EXPECT_EQ(CurveCount(Path), C.Curves) << C.Degrees;
        if (C.Degrees != 0 && C.Degrees != 360)
            EXPECT_NEAR(End, C.Degrees * Pi / 180, 1e-5) << C.Degrees;
    }
    // Counter-clockwise runs with falling angles.
    TPathData Back;
    Back.MoveTo({1, 0});
    EXPECT_NEAR(AddArcBeziers(Back, 1, Pi / 2, 0, false, TMatrix::Identity()), 0, 1e-6);
    EXPECT_NEAR(Back.LastPoint().X, 1, 1e-5);
}

TEST(ShapeFMXUtils, ArcSegmentBezierStaysOnTheCircle) {
    // Radius 10 from angle 0 to a quarter turn, so the curve runs from (10, 0) to (0, 10).
    const TktArcBezier B = ArcSegmentBezier(10, 0, Pi / 2);
    EXPECT_NEAR(B.Start.X, 10, 1e-5);
    EXPECT_NEAR(B.End.Y, 10, 1e-5);
    // The classic quarter-circle tangent length 0.5523 of the radius.
    EXPECT_NEAR(B.Control1.X, 10, 1e-4);
    EXPECT_NEAR(B.Control1.Y, 5.5228, 1e-3);
    EXPECT_NEAR(B.Control2.X, 5.5228, 1e-3);
    // The midpoint of the curve lies on the circle.
    const float Mx = (B.Start.X + 3 * B.Control1.X + 3 * B.Control2.X + B.End.X) / 8;
    // At t = 0.5 the four points weigh 1, 3, 3 and 1 eighths: (10 + 30 + 16.568 + 0) / 8 = 7.071
    // on both axes, which is 10 from the centre.
    const float My = (B.Start.Y + 3 * B.Control1.Y + 3 * B.Control2.Y + B.End.Y) / 8;
    EXPECT_NEAR(std::hypot(Mx, My), 10, 0.01);
}

TEST(ShapeFMXUtils, DrawingMLArcFollowsTheEllipse) {
    TPathData Quarter;
    Quarter.MoveTo({100, 50});
    // The centre is not passed in; it follows from the current point and the start angle. At angle
    // 0 with radius 50, the point (100, 50) puts it at (50, 50), so a quarter turn ends at (50,
    // 100).
    AddDrawingMLArc(Quarter, 50, 50, 0, Pi / 2);
    EXPECT_EQ(CurveCount(Quarter), 1);
    EXPECT_NEAR(Quarter.LastPoint().X, 50, 1e-3);
    EXPECT_NEAR(Quarter.LastPoint().Y, 100, 1e-3);
    const TRectF B = PathDataBounds(Quarter, false);
    EXPECT_NEAR(B.Right, 100, 1e-3);

    // A negative sweep runs the other way: from the right end up to the top.
    TPathData Up;
    Up.MoveTo({100, 50});
    AddDrawingMLArc(Up, 50, 50, 0, -Pi / 2);
    EXPECT_NEAR(Up.LastPoint().X, 50, 1e-3);
    EXPECT_NEAR(Up.LastPoint().Y, 0, 1e-3);

    TPathData Empty;
    // Without a current point there is nothing to derive the centre from, so the path must stay
    // empty.
    AddDrawingMLArc(Empty, 50, 50, 0, Pi);
    EXPECT_TRUE(Empty.IsEmpty());
}

// The swing decides the arc alone: none draws nothing, a unit (a 60000th of a degree) a speck, a
// full turn the whole ellipse in the swing's own direction, from the start angle.
TEST(ShapeFMXUtils, DrawingMLArcKeepsItsSwingsSizeAndDirection) {
    // About 2.9e-7 radians. Floats near a full turn are some 4.8e-7 apart, which is coarser than
    // this, so the angles are kept in double.
    constexpr double Unit = std::numbers::pi / 180 / 60000;
    struct Case {
        double Start, Swing;
        int Curves;
        float Width;  // of the bounds
        float FirstY; // the sign of the first curve's step down the screen; 0: too small to tell
    } const Cases[] = {
        {0, 0, 0, 0, 0},
        {Pi / 3, 0, 0, 0, 0},
        {0, Unit, 1, 1e-3f, 0},
        {0, -60 * Unit, 1, 1e-3f, 0},
        {0, 2 * std::numbers::pi, 4, 100, 1},
        {0, -2 * std::numbers::pi, 4, 100, -1},
        {std::numbers::pi, -2 * std::numbers::pi, 4, 100, 1},
        {0, 2 * std::numbers::pi - Unit, 4, 100, 1},
        {0, -4 * std::numbers::pi, 4, 100, -1}, // more than a turn draws one
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << "start " << C.Start << " swing " << C.Swing);
        // The start lies on an ellipse with centre (50, 50) and radii 50 and 25, so every full
        // turn must span 0 to 100 across and 25 to 75 down.
        const TPointF From{static_cast<float>(50 + 50 * std::cos(C.Start)),
                           static_cast<float>(50 + 25 * std::sin(C.Start))};
        TPathData Arc;
        Arc.MoveTo(From);
        AddDrawingMLArc(Arc, 50, 25, C.Start, C.Swing);
        EXPECT_EQ(CurveCount(Arc), C.Curves);
        // An undrawn arc leaves just the MoveTo point, and reading Points()[1] further down would
        // run past the end.
        if (C.Curves == 0 || CurveCount(Arc) == 0)
            continue;
        const TRectF B = PathDataBounds(Arc, false);
        // A speck may be anywhere from zero to twice its nominal width, while a full ellipse must
        // match within 0.01.
        EXPECT_NEAR(B.Right - B.Left, C.Width, C.Width < 1 ? C.Width : 0.01f);
        if (C.Width == 100) {
            EXPECT_NEAR(B.Top, 25, 0.01);
            EXPECT_NEAR(B.Bottom, 75, 0.01);
            EXPECT_NEAR(Arc.LastPoint().X, From.X, 1e-3);
            EXPECT_NEAR(Arc.LastPoint().Y, From.Y, 1e-3);
        }
        // Points()[1] is the first control point of the first curve; it lies along the starting
        // tangent, so its side of the start tells the direction of travel.
        const float Step = Arc.Points()[1].Point.Y - From.Y;
        if (C.FirstY != 0)
            EXPECT_GT(Step * C.FirstY, 0);
    }
}

TEST(ShapeFMXUtils, PathDataToDrawingMLWritesCommandsWithEvenRounding) {
    TPathData Path;
    // Both coordinates end in a half and go to the even neighbour: 10.5 becomes 10 and 11.5
    // becomes 12.
    Path.MoveTo({10.5f, 11.5f});
    Path.LineTo({20, 21});
    Path.CurveTo({1, 2}, {3, 4}, {5, 6});
    Path.ClosePath();
    TXMLDocument Doc;
    auto Node = Doc.AddChild(u"path");
    PathDataToDrawingML(Path, Node);
    EXPECT_EQ(Node->XML(),
              u"<path><moveTo><pt x=\"10\" y=\"12\"/></moveTo><lnTo><pt x=\"20\" y=\"21\"/></lnTo>"
              u"<cubicBezTo><pt x=\"1\" y=\"2\"/><pt x=\"3\" y=\"4\"/><pt x=\"5\" y=\"6\"/>"
              u"</cubicBezTo><close/></path>");
}

namespace {

// Every sample of every curve, as the bounds were first computed.
TRectF SampledBounds(const TPathData& Path) {
    TRectF R{0, 0, 0, 0};
    bool First = true;
    const auto Take = [&](TPointF P) {
        // The first sample replaces the zero rectangle; otherwise the origin would count as part
        // of every box.
        if (First) {
            R = {P.X, P.Y, P.X, P.Y};
            First = false;
        }
        R = {std::min(R.Left, P.X), std::min(R.Top, P.Y), std::max(R.Right, P.X), std::max(R.Bottom, P.Y)};
    };
    const auto& Pts = Path.Points();
    const TPointF P0 = Pts[0].Point, C1 = Pts[1].Point, C2 = Pts[2].Point, P3 = Pts[3].Point;
    Take(P0);
    // Polynomial coefficients of the curve. For Y values 0, 100, 100, 0 they are cy = 300, by =
    // -300 and ay = 0, giving 75 at t = 0.5.
    const float cx = 3 * (C1.X - P0.X), bx = 3 * (C2.X - C1.X) - cx, ax = P3.X - P0.X - cx - bx;
    const float cy = 3 * (C1.Y - P0.Y), by = 3 * (C2.Y - C1.Y) - cy, ay = P3.Y - P0.Y - cy - by;
    // The last t is 0.9998, so the end point itself is never taken. Since the results are compared
    // for equality, the step and the order of the float operations matter here.
    for (int k = 0; k < 5000; ++k) {
        const float t = static_cast<float>(k * 0.0002);
        const float t2 = t * t, t3 = t2 * t;
        Take(TPointF{ax * t3 + bx * t2 + cx * t + P0.X, ay * t3 + by * t2 + cy * t + P0.Y});
    }
    return R;
}

} // namespace

// The bounds skip samples that cannot be extremes; the answer must stay that of every sample, to
// the last bit, also for flat, straight, tiny, huge and symmetric curves.
TEST(ShapeFMXUtils, PathDataBoundsEqualsSamplingEveryPoint) {
    // A fixed seed repeats the same engine sequence on each run, so the scale and case number in a
    // failure message lead back to the same curve.
    std::mt19937 Random(38);
    const float Scales[] = {0.001f, 1, 100, 8100, 1e6f};
    int Cases = 0;
    for (float Scale : Scales)
        for (int n = 0; n < 600; ++n) {
            std::uniform_real_distribution<float> D(-Scale, Scale);
            // Two thirds of the curves are moved away from the origin, by up to ten times their
            // scale, where float rounding is coarser.
            const float Off = n % 3 == 0 ? 0 : D(Random) * 10;
            TPointF P[4];
            for (auto& Q : P)
                Q = {D(Random) + Off, D(Random) - Off};
            // Remainders 0 and 5 keep the four random points as they are; the others reshape them.
            switch (n % 6) {
            case 1: // straight
                P[1] = {P[0].X + (P[3].X - P[0].X) / 3, P[0].Y + (P[3].Y - P[0].Y) / 3};
                P[2] = {P[0].X + 2 * (P[3].X - P[0].X) / 3, P[0].Y + 2 * (P[3].Y - P[0].Y) / 3};
                break;
            case 2: // symmetric bulge, one turning point in the middle
                P[3] = {P[0].X + Scale, P[0].Y};
                P[1] = {P[0].X, P[0].Y + Scale};
                P[2] = {P[3].X, P[0].Y + Scale};
                break;
            case 3: // nearly flat
                for (auto& Q : P)
                    Q.Y = P[0].Y + D(Random) * 1e-6f;
                break;
            case 4: // every point the same
                P[1] = P[2] = P[3] = P[0];
                break;
            default:
                break;
            }
            TPathData Path;
            Path.MoveTo(P[0]);
            Path.CurveTo(P[1], P[2], P[3]);
            const TRectF Want = SampledBounds(Path), Got = PathDataBounds(Path, false);
            ASSERT_EQ(Got, Want) << "scale " << Scale << " case " << n;
            ++Cases;
        }
    // Five scales times 600 curves; a different total would mean that part of the loop was
    // skipped.
    EXPECT_EQ(Cases, 3000);
}
