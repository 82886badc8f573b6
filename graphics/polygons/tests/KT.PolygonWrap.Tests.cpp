/*
 * Exercises the point, clipping and rectangle helpers for polygons first, then the line-by-line
 * span search of TktPolygonWrap on squares, rings and a notched outline. Outlines are flat point
 * lists: a contour closes by repeating its first point, and several contours share one list with
 * PolygonPointBreak between them. The expected row positions depend on the search's own starting
 * offset, so they are pinned as numbers, and the span counts follow from how many rows touch a
 * hole.
 */
#include "graphics/polygons/KT.PolygonWrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The first point is repeated at the end because an outline counts as valid only when closed, as
// the validity test shows with a triangle of three and of four points.
TPolygon Square(float L, float T, float R, float B) {
    return {{L, T}, {R, T}, {R, B}, {L, B}, {L, T}};
}

// Joins contours into one point list without adding separators; callers pass each
// PolygonPointBreak as a part of its own.
TPolygon Concat(std::vector<TPolygon> Parts) {
    TPolygon Result;
    for (const TPolygon& P : Parts)
        Result.insert(Result.end(), P.begin(), P.end());
    return Result;
}

// The tolerance of 1e-3 leaves room for the 1e-4 steps by which the search moves along x.
void ExpectRect(const TRectF& R, float L, float T, float Rt, float B) {
    EXPECT_NEAR(R.Left, L, 1e-3);
    EXPECT_NEAR(R.Top, T, 1e-3);
    EXPECT_NEAR(R.Right, Rt, 1e-3);
    EXPECT_NEAR(R.Bottom, B, 1e-3);
}

// Tops such as 0.625 and 20.625 are exact in binary, so the lists built here can be compared for
// equality.
std::vector<float> Tops(const std::vector<TRectF>& Rects) {
    std::vector<float> Result;
    for (const TRectF& R : Rects)
        Result.push_back(R.Top);
    return Result;
}

TEST(PolygonUtils, PointInPolygonCountsTheUpperEndOfAnEdgeOnly) {
    const TPolygon Triangle{{0, 0}, {10, 10}, {0, 10}};
    // Level with the larger-y end of the edge from (0, 0) to (10, 10): counted; with its smaller-y
    // end: not.
    EXPECT_TRUE(PointInPolygon({5, 6}, Triangle));
    EXPECT_FALSE(PointInPolygon({-1, 0}, Triangle));
    // The point lies on the segment itself, yet an outline of two points contains nothing.
    EXPECT_FALSE(PointInPolygon({5, 5}, TPolygon{{0, 0}, {10, 10}}));
    EXPECT_TRUE(PointInPolygon({50, 50}, Square(0, 0, 100, 100)));
    // Both squares wind the same way, so the middle is a hole only under an even-odd count: a ray
    // from it crosses two edges.
    EXPECT_FALSE(PointInPolygon(
        {50, 50},
        Concat({Square(0, 0, 100, 100), {PolygonPointBreak}, Square(30, 30, 70, 70), {PolygonPointBreak}})));
}

TEST(PolygonUtils, ClippingIntersectionAndNearestPoint) {
    const TRectF Box{0, 0, 10, 10};
    // Both ends lie left of the box, so no part of the segment remains.
    TPointF A{-5, 2}, B{-1, 8};
    EXPECT_FALSE(ClipSegment(A, B, Box));
    A = {5, 5}, B = {15, 5};
    EXPECT_TRUE(ClipSegment(A, B, Box));
    EXPECT_EQ(A, (TPointF{5, 5}));
    EXPECT_EQ(B, (TPointF{10, 5}));
    TPointF I;
    EXPECT_TRUE(LineIntersection({0, 0}, {10, 10}, {0, 10}, {10, 0}, I));
    EXPECT_EQ(I, (TPointF{5, 5}));
    EXPECT_FALSE(LineIntersection({0, 0}, {10, 0}, {0, 1}, {10, 1}, I));
    float Distance = 0;
    // The sides of the square are 3, 5, 5 and 7 away, so the nearest point is (5, 0); the distance
    // is the plain length, not its square.
    const TPointF N = NearestPointOnPolygon({5, 3}, Square(0, 0, 10, 10), Distance);
    EXPECT_NEAR(N.X, 5, 1e-4);
    EXPECT_NEAR(N.Y, 0, 1e-4);
    EXPECT_NEAR(Distance, 3, 1e-4);
    EXPECT_TRUE(PolygonIntersectsRect({8, 8, 20, 20}, Square(0, 0, 10, 10)));
    EXPECT_FALSE(RectInPolygon(Square(0, 0, 10, 10), {8, 8, 20, 20}));
    EXPECT_TRUE(RectInPolygon(Square(0, 0, 10, 10), {2, 2, 8, 8}));
    // A 10 x 10 square turned by 45 degrees about its centre reaches about 7.07 from it instead of
    // 5. That closes the gap of 2 here, but not the gap of 20 in the next case.
    EXPECT_TRUE(IntersectsRotatedRect({0, 0, 10, 10}, {12, 0, 22, 10}, 45));
    EXPECT_FALSE(IntersectsRotatedRect({0, 0, 10, 10}, {30, 0, 40, 10}, 45));
}

TEST(PolygonWrap, FactsHashAndValidity) {
    TktPolygonWrap Sq({Square(0, 0, 100, 100)});
    EXPECT_TRUE(Sq.IsNonRotatedRectangle());
    EXPECT_TRUE(Sq.GetValid());
    TktPolygonWrap Turned({Square(0, 0, 100, 100)}, TMatrix::CreateRotation(M_PI / 4));
    EXPECT_FALSE(Turned.IsNonRotatedRectangle());
    EXPECT_FALSE(TktPolygonWrap({{{0, 0}, {1, 0}, {0, 1}}}).GetValid());
    EXPECT_TRUE(TktPolygonWrap({{{0, 0}, {1, 0}, {0, 1}, {0, 0}}}).GetValid());

    TktPolygonWrap Same({Square(0, 0, 100, 100)});
    EXPECT_TRUE(Sq.IsEqual(Same));
    // A margin changes GetFNVHash, on which IsEqual rests, while PolygonHash covers the outline
    // alone and stays the same.
    Same.SetMargins(1, 0, 0, 0);
    EXPECT_FALSE(Sq.IsEqual(Same));
    EXPECT_EQ(Sq.PolygonHash(), Same.PolygonHash());
    EXPECT_TRUE(Sq.Clone()->IsEqual(Sq));
}

TEST(PolygonWrap, SquareRowsWithAndWithoutMargins) {
    TktPolygonWrap Sq({Square(0, 0, 100, 100)});
    // Starts at a value that is no valid index here, so that the check for 0 proves the search
    // wrote it.
    int32_t Z = 7;
    ExpectRect(Sq.GetFirstFitRect(20, 10, Z), 0, 0.625f, 100, 20.625f);
    EXPECT_EQ(Z, 0);
    // Rows follow each other at the span height. The fourth ends at 80.625; a fifth would end at
    // 100.625, below the square.
    EXPECT_EQ(Tops(Sq.GetAllFitRects(20, 10)), (std::vector<float>{0.625f, 20.625f, 40.625f, 60.625f}));
    const TRectF Tall = Sq.GetFirstFitRect(120, 10, Z);
    EXPECT_EQ(Tall.Right - Tall.Left, 0);
    EXPECT_EQ(Z, -1);

    TktPolygonWrap Inset({Square(0, 0, 100, 100)});
    Inset.SetMargins(5, 5, 5, 5);
    // The sides move in by exactly 5, but the top is not the earlier 0.625 moved down by 5: the
    // starting offset changes with the margins too.
    ExpectRect(Inset.GetFirstFitRect(20, 10, Z), 5, 5.9375f, 95, 25.9375f);
}

TEST(PolygonWrap, RecalculatingFromALineWithoutRoomStopsThere) {
    TktPolygonWrap Sq({Square(0, 0, 100, 100)});
    int32_t Z = 0;
    // The search starts at the right edge, where no width of 10 is left. Lower lines have room,
    // but with RecalculatingFromTopLeft set the search must not go on to them.
    const TRectF R = Sq.GetNextFitRect({100, 30}, 20, 10, Z, false, true);
    EXPECT_EQ(R.Right - R.Left, 0);
}

TEST(PolygonWrap, RingsHolesAndSeparateFillRegions) {
    const TPolygon Ring =
        Concat({Square(0, 0, 100, 100), {PolygonPointBreak}, Square(30, 30, 70, 70), {PolygonPointBreak}});
    const std::vector<TRectF> RingRects = TktPolygonWrap({Ring}).GetAllFitRects(10, 10);
    // Nine rows of height 10 fit, from 0.625 to 80.625. The five with tops from 20.625 to 60.625
    // touch the hole between 30 and 70 and give two spans each; the other four give one, so 10 + 4
    // = 14.
    ASSERT_EQ(RingRects.size(), 14u);
    int Split = 0;
    for (const TRectF& R : RingRects)
        if (R.Right - R.Left < 50) {
            ++Split;
            EXPECT_TRUE(std::fabs(R.Right - 30) < 1e-3 || std::fabs(R.Left - 70) < 1e-3);
        }
    EXPECT_EQ(Split, 10);

    // Without the closing marker the pair from the hole's last point back to the outer square's
    // first point counts too, and one left span fails its centre test.
    const TPolygon Open = Concat({Square(0, 0, 100, 100), {PolygonPointBreak}, Square(30, 30, 70, 70)});
    EXPECT_EQ(TktPolygonWrap({Open}).GetAllFitRects(10, 10).size(), 13u);

    // The inner square as a fill region of its own adds spans inside it.
    const std::vector<TRectF> Two =
        TktPolygonWrap({Square(0, 0, 100, 100), Square(30, 30, 70, 70)}).GetAllFitRects(10, 10);
    EXPECT_GT(Two.size(), RingRects.size());
}

// Where x + 1e-4 rounds back to x in single precision, a search that only adds 1e-4 never moves:
// the short vertical edge on the left side, wholly inside the band at y 40.625, sits at the
// entry point of its line and stops the span there.
TEST(PolygonWrap, FitSearchAdvancesPastAShortEdgeAtLargeCoordinates) {
    // Floats from 4096 up are about 0.00049 apart, so adding 1e-4 rounds back; the next float has
    // to be taken instead.
    EXPECT_GT(AdvancedX(4096.0f), 4096.0f);
    EXPECT_GT(AdvancedX(1.0f), 1.0f);
    for (const float X : {0.0f, 4000.0f}) {
        SCOPED_TRACE(X);
        // The edge from y 44 to 42 falls inside the fifth row, which covers 40.625 to 50.625. Near
        // 4000 floats are about 0.00024 apart, so 1e-4 is lost there as well.
        const TPolygon Notched{{X, 0}, {X + 200, 0}, {X + 200, 100}, {X, 100}, {X, 44}, {X, 42}, {X, 0}};
        const std::vector<TRectF> Rects = TktPolygonWrap({Notched}).GetAllFitRects(10, 150);
        ASSERT_GE(Rects.size(), 5u);
        EXPECT_NEAR(Rects[4].Top, 40.625f, 1e-3);
        // Strictly greater: the span may begin only after the search has stepped off the entry
        // point.
        EXPECT_GT(Rects[4].Left, X);
        EXPECT_NEAR(Rects[4].Right, X + 200, 1e-2);
    }
}

} // namespace
