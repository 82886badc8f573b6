/*
 * Records drawn outlines, each with an XML node and a matrix, and then asks which node a device
 * point or rectangle meets. The outlines are given in device pixels; the matrix serves to carry a
 * hit back to path coordinates. In the calls that record rendered paths the first flag means
 * stroked and the second filled.
 */
#include "base/formats/KT.XMLDoc.h"
#include "shapes/fmx/KT.Shape.FMX.MLPathExt.h"

#include <gtest/gtest.h>

namespace {

TPathData Square(float X, float Y, float Side) {
    TPathData P;
    P.MoveTo({X, Y});
    P.LineTo({X + Side, Y});
    P.LineTo({X + Side, Y + Side});
    P.LineTo({X, Y + Side});
    P.ClosePath();
    return P;
}

struct TNodes {
    TXMLDocument Doc;
    IXMLNodePtr A, B;
    TNodes() {
        auto Root = Doc.AddChild(u"pathLst");
        A = Root->AddChild(u"a");
        B = Root->AddChild(u"b");
    }
};

} // namespace

TEST(ShapeFMXMLPathExt, RecordsStepsOfTwoPointsAndEveryFinishedPath) {
    TNodes N;
    TktShapeFMXMLPathExt Ext;
    TPathData Lone;
    Lone.MoveTo({5, 5});
    Ext.AddPathStep(nullptr, N.A, Lone, TMatrix::Identity());
    // A step needs two points, so a lone MoveTo is dropped here, while AddRenderedPath below keeps
    // it.
    EXPECT_EQ(Ext.StepCount(), 0u);
    Ext.AddRenderedPath(nullptr, N.A, Lone, true, true, TMatrix::Identity());
    EXPECT_EQ(Ext.PathCount(), 1u);
    // A one-point record has no extent: nothing hits it, not even its own point.
    TPointF Shape;
    TktFMXShapePathInfo Point(Lone, nullptr, N.A, true, true, TMatrix::Identity());
    EXPECT_FALSE(Point.PtInStroke({5, 5}, 4, Shape));
    EXPECT_FALSE(Point.RectIntersectsPath({0, 0, 10, 10}));
}

TEST(ShapeFMXMLPathExt, TheLastRecordedWinsAndUnfilledPathsCanBeSkipped) {
    TNodes N;
    TktShapeFMXMLPathExt Ext;
    Ext.AddRenderedPath(nullptr, N.A, Square(0, 0, 100), true, true, TMatrix::Identity());
    Ext.AddRenderedPath(nullptr, N.B, Square(50, 50, 100), true, false, TMatrix::Identity());
    // (75, 75) lies in both squares, and B answers because it was recorded last. Passing true
    // skips B, which is unfilled, and uncovers A.
    auto Hit = std::dynamic_pointer_cast<IktFMXShapePathInfo>(Ext.ShapeFillHit(75, 75, false));
    ASSERT_TRUE(Hit);
    EXPECT_TRUE(Hit->GetNode()->IsSameNode(*N.B));
    Hit = std::dynamic_pointer_cast<IktFMXShapePathInfo>(Ext.ShapeFillHit(75, 75, true));
    ASSERT_TRUE(Hit);
    EXPECT_TRUE(Hit->GetNode()->IsSameNode(*N.A));
    // (140, 140) lies only in B, which spans 50 to 150, so nothing is left once unfilled paths are
    // skipped.
    EXPECT_FALSE(Ext.ShapeFillHit(140, 140, true));
    EXPECT_FALSE(Ext.ShapeFillHit(300, 300, false));
    EXPECT_TRUE(Ext.ShapeFillIntersectsRect({120, 120, 130, 130}, false));
    EXPECT_FALSE(Ext.ShapeFillIntersectsRect({120, 120, 130, 130}, true));
}

TEST(ShapeFMXMLPathExt, StrokeHitsWithinHalfTheThicknessGiveThePointInPathCoordinates) {
    TNodes N;
    TktShapeFMXMLPathExt Ext;
    // Path coordinates doubled and moved by (10, 0) into device pixels.
    const TMatrix M = TMatrix::CreateScaling(2, 2) * TMatrix::CreateTranslation(10, 0);
    TPathData Line;
    Line.MoveTo({10, 20});
    Line.LineTo({110, 20});
    Ext.AddPathStep(nullptr, N.A, Line, M);
    float X = -1, Y = -1;
    auto Node = Ext.PathDrawingMLNodeAtXY(50, 22, 4, X, Y); // exactly half the thickness away
    ASSERT_TRUE(Node);
    EXPECT_TRUE(Node->IsSameNode(*N.A));
    // The nearest point on the line is (50, 20), and undoing the matrix gives ((50 - 10) / 2, 20 /
    // 2) = (20, 10). The 2 px between the queried point and the line do not show in Y.
    EXPECT_FLOAT_EQ(X, 20);
    EXPECT_FLOAT_EQ(Y, 10);
    EXPECT_FALSE(Ext.PathDrawingMLNodeAtXY(50, 23, 4, X, Y));
    // A miss overwrites both outputs with 0, so the earlier hit does not linger.
    EXPECT_EQ(X, 0);
    EXPECT_EQ(Y, 0);
    EXPECT_TRUE(Ext.ShapePathHit(50, 21, 4));
    // Rectangles meet strokes grown by the stroke width, and only stroked paths.
    Ext.AddRenderedPath(nullptr, N.A, Line, true, false, M);
    Ext.AddRenderedPath(nullptr, N.B, Square(200, 200, 10), false, true, M);
    // Grown by 4, the top edge at 23 reaches 19 and crosses the line at y = 20; from 25 it reaches
    // only 21.
    EXPECT_TRUE(Ext.ShapeStrokeIntersectsRect({50, 23, 60, 30}, 4));
    EXPECT_FALSE(Ext.ShapeStrokeIntersectsRect({50, 25, 60, 30}, 4));
    EXPECT_FALSE(Ext.ShapeStrokeIntersectsRect({202, 202, 204, 204}, 1));
}
