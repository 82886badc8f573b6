/*
 * Tests points, segments and rectangles against polygons, mostly by walking neighbouring points
 * and passing over break markers. Rectangle tests combine two questions: whether the top-left
 * corner is inside, by PointInPolygon, and whether a segment touches, by AnySegment with
 * ClipSegment. AnySegment adds no closing side, so a contour must repeat its first point for that
 * side to be seen, as RotatedRectPolygon does. ClipSegment relies on the tolerance in OutCode to
 * finish. Nothing here keeps state between calls.
 */
#include "graphics/polygons/KT.PolygonUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// The tolerance is absolute. Floats from 1024 up lie at least 1.2e-4 apart, so there two different
// values are never the same.
bool SameValue4(double A, double B) noexcept {
    return std::fabs(A - B) <= 1e-4;
}

namespace {

// Right and bottom are excluded, so rectangles side by side never share a point and an empty one
// contains none.
bool RectContainsPt(const TRectF& R, const TPointF& P) noexcept {
    return R.Left <= P.X && P.X < R.Right && R.Top <= P.Y && P.Y < R.Bottom;
}

// The segment walk shared by the two rectangle tests: Visit(a, b) for every segment, where a
// point after a run of markers is visited alone (a == b). Stops when Visit answers true.
template <class F>
bool AnySegment(const TPolygon& Polygon, F&& Visit) {
    size_t I = 0;
    while (I < Polygon.size() && IsPolygonBreak(Polygon[I]))
        ++I;
    // Empty, or nothing but markers.
    if (I == Polygon.size())
        return false;
    TPointF Prev = Polygon[I];
    for (++I; I < Polygon.size(); ++I) {
        // For a, b, marker, c, d the visits are (a, b), (c, c) and (c, d). The very first point is
        // never visited alone, so a polygon of one point gives no visit.
        if (IsPolygonBreak(Polygon[I])) {
            while (I < Polygon.size() && IsPolygonBreak(Polygon[I]))
                ++I;
            if (I == Polygon.size())
                break;
            Prev = Polygon[I];
        }
        const TPointF B = Polygon[I];
        if (Visit(Prev, B))
            return true;
        Prev = B;
    }
    return false;
}

// A and B are taken by value because ClipSegment moves the ends it is given. The point test comes
// first as the cheaper one.
bool SegmentTouches(const TRectF& Rect, TPointF A, TPointF B) noexcept {
    return RectContainsPt(Rect, B) || ClipSegment(A, B, Rect);
}

} // namespace

bool PointInPolygon(const TPointF& Pt, const TPolygon& Polygon) noexcept {
    const size_t N = Polygon.size();
    if (N < 3)
        return false;
    bool Inside = false;
    for (size_t I = 0; I < N; ++I) {
        const TPointF& A = Polygon[I];
        // The modulo joins the last point to the first. Pairs with a marker are skipped, so a
        // contour that ends at a marker is closed only if it repeats its first point.
        const TPointF& B = Polygon[(I + 1) % N];
        if (IsPolygonBreak(A) || IsPolygonBreak(B))
            continue;
        const double AY = A.Y, BY = B.Y;
        // The lower Y is excluded and the higher included, so a ray through a vertex between edges
        // 0 to 5 and 5 to 10 counts one of them at Y = 5. Level edges are dropped here, which also
        // keeps the division below from a zero divisor.
        if (!(std::min(AY, BY) < Pt.Y && Pt.Y <= std::max(AY, BY)) || Pt.X > std::max(A.X, B.X) ||
            SameValue4(AY, BY))
            continue;
        // Each edge met at or right of the point flips the answer. In a square from 0 to 10, the
        // point (4, 5) meets only the side at 10 and is inside.
        if (SameValue4(A.X, B.X) || A.X + (Pt.Y - AY) * (static_cast<double>(B.X) - A.X) / (BY - AY) >= Pt.X)
            Inside = !Inside;
    }
    return Inside;
}

TPointF NearestPointOnPolygon(const TPointF& Pt, const TPolygon& Polygon, float& Distance) noexcept {
    // Also the search limit: an edge at this distance or further is never taken.
    double Best = 65535;
    TPointF Result{0, 0};
    for (size_t I = 1; I < Polygon.size(); ++I) {
        const TPointF& A = Polygon[I - 1];
        const TPointF& B = Polygon[I];
        if (IsPolygonBreak(A) || IsPolygonBreak(B))
            continue;
        double D;
        if (A.X == B.X) {
            // A vertical edge has no slope, so its distance is measured across.
            D = std::fabs(Pt.X - A.X);
        } else {
            const double M = (static_cast<double>(B.Y) - A.Y) / (static_cast<double>(B.X) - A.X);
            const double C = A.Y - M * A.X;
            D = std::fabs(M * Pt.X + C - Pt.Y) / std::sqrt(M * M + 1);
        }
        const double L = std::pow(B.X - A.X, 2.0) + std::pow(B.Y - A.Y, 2.0);
        const double PA = std::pow(Pt.X - A.X, 2.0) + std::pow(Pt.Y - A.Y, 2.0);
        const double PB = std::pow(Pt.X - B.X, 2.0) + std::pow(Pt.Y - B.Y, 2.0);
        double T;
        // PA - D * D and PB - D * D are the squared distances from the foot of the perpendicular
        // to the two ends. Their sum exceeds L just when the foot lies off the edge. For (0, 0) to
        // (10, 0) and the point (13, 4), 169 + 9 is over 100, so the nearer end (10, 0) is taken
        // at distance 5.
        if (L < (PA - D * D) + (PB - D * D)) {
            D = std::sqrt(std::min(PA, PB));
            T = PB > PA ? 0 : 1;
        } else {
            // The maximum keeps a rounding error from giving the root a negative value, and L == 0
            // covers an edge whose ends coincide.
            T = L == 0 ? 0 : std::sqrt(std::max(PA - D * D, 0.0)) / std::sqrt(L);
        }
        // Strictly less, so the first of several equally near edges wins.
        if (D < Best) {
            Best = D;
            Result = {static_cast<float>(A.X + (B.X - A.X) * T), static_cast<float>(A.Y + (B.Y - A.Y) * T)};
        }
    }
    Distance = static_cast<float>(Best);
    return Result;
}

bool PolygonIntersectsRect(const TRectF& Rect, const TPolygon& Polygon) noexcept {
    // Catches a rectangle lying wholly inside, which no segment touches.
    if (PointInPolygon({Rect.Left, Rect.Top}, Polygon))
        return true;
    return AnySegment(Polygon,
                      [&](const TPointF& A, const TPointF& B) { return SegmentTouches(Rect, A, B); });
}

bool RectInPolygon(const TPolygon& Polygon, const TRectF& Rect) noexcept {
    if (!PointInPolygon({Rect.Left, Rect.Top}, Polygon))
        return false;
    // One corner is enough to test: if no segment touches the rectangle, all of it lies on the
    // same side of the outline.
    return !AnySegment(Polygon,
                       [&](const TPointF& A, const TPointF& B) { return SegmentTouches(Rect, A, B); });
}

TPolygon PathToPolygon(const TPathData& Path) {
    return Path.FlattenToPolygon(10);
}

bool LineIntersection(const TPointF& P1, const TPointF& P2, const TPointF& P3, const TPointF& P4,
                      TPointF& I) noexcept {
    const float Den = (P2.Y - P1.Y) * (P3.X - P4.X) - (P4.Y - P3.Y) * (P1.X - P2.X);
    // Only an exact zero counts as parallel; nearly parallel lines give a point that may be very
    // far away.
    if (Den == 0)
        return false;
    const float O = P4.X * P3.Y - P3.X * P4.Y;
    const float R = P2.X * P1.Y - P1.X * P2.Y;
    // For (0, 5)-(10, 5) and (4, 0)-(4, 10), Den is 100, O is -40 and R is 50, which gives (4, 5).
    I = {((P1.X - P2.X) * O - (P3.X - P4.X) * R) / Den, ((P4.Y - P3.Y) * R - (P2.Y - P1.Y) * O) / Den};
    return true;
}

TPolygon RotatedRectPolygon(const TRectF& Rect, double Angle, const TPointF& Centre) {
    // The order matters: Centre moves to the origin, the rotation happens there, and the last step
    // moves it back.
    const TMatrix M = TMatrix::CreateTranslation(-Centre.X, -Centre.Y) *
                      TMatrix::CreateRotation(Angle * std::numbers::pi / 180) *
                      TMatrix::CreateTranslation(Centre.X, Centre.Y);
    const TPointF First = M.Transform({Rect.Left, Rect.Top});
    return {First, M.Transform({Rect.Right, Rect.Top}), M.Transform({Rect.Right, Rect.Bottom}),
            M.Transform({Rect.Left, Rect.Bottom}), First};
}

bool IntersectsRotatedRect(const TRectF& Rect, const TRectF& Other, double Angle, const TPointF& Centre) {
    return PolygonIntersectsRect(Rect, RotatedRectPolygon(Other, Angle, Centre));
}

bool IntersectsRotatedRect(const TRectF& Rect, const TRectF& Other, double Angle) {
    return IntersectsRotatedRect(Rect, Other, Angle,
                                 {(Other.Left + Other.Right) / 2, (Other.Top + Other.Bottom) / 2});
}

TktPolygons TransformPolygons(const TktPolygons& Polygons, const TMatrix& Matrix) {
    TktPolygons Result = Polygons;
    for (TPolygon& P : Result)
        for (TPointF& Pt : P)
            if (!IsPolygonBreak(Pt))
                Pt = Matrix.Transform(Pt);
    return Result;
}

uint32_t OutCode(const TPointF& Pt, const TRectF& Rect) noexcept {
    uint32_t Code = 0;
    // Without the tolerance, a point just clipped to a border and rounded to float could still
    // count as outside, and ClipSegment would cut it again and again.
    if (Pt.X < Rect.Left && !SameValue4(Pt.X, Rect.Left))
        Code = 1;
    else if (Pt.X > Rect.Right && !SameValue4(Pt.X, Rect.Right))
        Code = 2;
    if (Pt.Y < Rect.Top && !SameValue4(Pt.Y, Rect.Top))
        Code |= 8;
    else if (Pt.Y > Rect.Bottom && !SameValue4(Pt.Y, Rect.Bottom))
        Code |= 4;
    return Code;
}

// Both ends are changed in place, and may already have been moved when the answer is false.
bool ClipSegment(TPointF& A, TPointF& B, const TRectF& Rect) noexcept {
    uint32_t C1 = OutCode(A, Rect), C2 = OutCode(B, Rect);
    while (C1 != 0 || C2 != 0) {
        // Both ends lie beyond the same side, so nothing can be inside. Past this test the ends
        // differ in each bit that is set, so the divisions below never divide by zero.
        if ((C1 & C2) != 0)
            return false;
        const uint32_t C = C1 != 0 ? C1 : C2;
        const double AX = A.X, AY = A.Y, BX = B.X, BY = B.Y;
        double X, Y;
        if (C & 4)
            Y = Rect.Bottom, X = AX + (BX - AX) * (Rect.Bottom - AY) / (BY - AY);
        else if (C & 8)
            Y = Rect.Top, X = AX + (BX - AX) * (Rect.Top - AY) / (BY - AY);
        else if (C & 2)
            X = Rect.Right, Y = AY + (BY - AY) * (Rect.Right - AX) / (BX - AX);
        else
            X = Rect.Left, Y = AY + (BY - AY) * (Rect.Left - AX) / (BX - AX);
        const TPointF P{static_cast<float>(X), static_cast<float>(Y)};
        // For (-5, 5) to (15, 5) and a rectangle from 0 to 10, the codes are 1 and 2: A moves to
        // (0, 5) first, then B to (10, 5), and both codes are 0.
        if (C == C1)
            C1 = OutCode(A = P, Rect);
        else
            C2 = OutCode(B = P, Rect);
    }
    return true;
}
