#include "shapes/transform/KT.Shape.FMX.Utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr float Pi = std::numbers::pi_v<float>;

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
    None.LineTo({3, 4});
    EXPECT_EQ(LastMoveToPoint(None).X, 0);
    EXPECT_EQ(LastMoveToPoint(None).Y, 0);
}

TEST(ShapeFMXUtils, AddArcBeziersSplitsTheSweepIntoQuarterTurns) {
    struct Case {
        float Degrees;
        int Curves;
    };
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
    const TktArcBezier B = ArcSegmentBezier(10, 0, Pi / 2);
    EXPECT_NEAR(B.Start.X, 10, 1e-5);
    EXPECT_NEAR(B.End.Y, 10, 1e-5);
    // The classic quarter-circle tangent length 0.5523 of the radius.
    EXPECT_NEAR(B.Control1.X, 10, 1e-4);
    EXPECT_NEAR(B.Control1.Y, 5.5228, 1e-3);
    EXPECT_NEAR(B.Control2.X, 5.5228, 1e-3);
    // The midpoint of the curve lies on the circle.
    const float Mx = (B.Start.X + 3 * B.Control1.X + 3 * B.Control2.X + B.End.X) / 8;
    const float My = (B.Start.Y + 3 * B.Control1.Y + 3 * B.Control2.Y + B.End.Y) / 8;
    EXPECT_NEAR(std::hypot(Mx, My), 10, 0.01);
}

TEST(ShapeFMXUtils, DrawingMLArcFollowsTheEllipse) {
    TPathData Quarter;
    Quarter.MoveTo({100, 50});
    AddDrawingMLArc(Quarter, 50, 50, 0, Pi / 2);
    EXPECT_EQ(CurveCount(Quarter), 1);
    EXPECT_NEAR(Quarter.LastPoint().X, 50, 1e-3);
    EXPECT_NEAR(Quarter.LastPoint().Y, 100, 1e-3);
    const TRectF B = PathDataBounds(Quarter, false);
    EXPECT_NEAR(B.Right, 100, 1e-3);

    // A zero sweep draws the whole ellipse, back to the start.
    TPathData Full;
    Full.MoveTo({100, 50});
    AddDrawingMLArc(Full, 50, 25, 0, 0);
    EXPECT_EQ(CurveCount(Full), 4);
    EXPECT_NEAR(Full.LastPoint().X, 100, 1e-3);
    EXPECT_NEAR(Full.LastPoint().Y, 50, 1e-3);
    const TRectF FB = PathDataBounds(Full, false);
    EXPECT_NEAR(FB.Left, 0, 0.01);
    EXPECT_NEAR(FB.Top, 25, 0.01);
    EXPECT_NEAR(FB.Bottom, 75, 0.01);

    // A negative sweep runs the other way: from the right end up to the top.
    TPathData Up;
    Up.MoveTo({100, 50});
    AddDrawingMLArc(Up, 50, 50, 0, -Pi / 2);
    EXPECT_NEAR(Up.LastPoint().X, 50, 1e-3);
    EXPECT_NEAR(Up.LastPoint().Y, 0, 1e-3);

    TPathData Empty;
    AddDrawingMLArc(Empty, 50, 50, 0, Pi);
    EXPECT_TRUE(Empty.IsEmpty());
}

TEST(ShapeFMXUtils, PathDataToDrawingMLWritesCommandsWithEvenRounding) {
    TPathData Path;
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
