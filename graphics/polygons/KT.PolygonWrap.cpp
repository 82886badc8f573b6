/*
 * Finds free rectangles inside a stack of polygons, where a later polygon lies over the earlier
 * ones and blocks them. BuildEdges runs in the constructors and caches edges, bounds and a hash,
 * which the searches then only read. GetNextFitRect moves a point across and down: FindFirstEntry
 * brings it to the next polygon on the line, FitRectAt measures the span there and says where to
 * resume, and a line without a fit sends the search lower. Polygon indexes double as the Z order,
 * and margins are applied only in GetNextFitRect and its callers.
 */
#include "graphics/polygons/KT.PolygonWrap.h"

#include "graphics/helpers/KT.FNVHash.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

TRectF NormalRect(const TPointF& A, const TPointF& B) {
    return {std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X), std::max(A.Y, B.Y)};
}

void Extend(TRectF& R, const TPointF& P) {
    R.Left = std::min(R.Left, P.X), R.Top = std::min(R.Top, P.Y);
    R.Right = std::max(R.Right, P.X), R.Bottom = std::max(R.Bottom, P.Y);
}

// Strict comparisons, so rectangles that merely touch don't overlap. The box of a vertical edge
// has no width but still overlaps when it lies strictly inside.
bool Overlaps(const TRectF& A, const TRectF& B) {
    return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

bool ClosedInside(const TRectF& Inner, const TRectF& Outer) {
    return Inner.Left >= Outer.Left && Inner.Right <= Outer.Right && Inner.Top >= Outer.Top &&
           Inner.Bottom <= Outer.Bottom;
}

// Recognises the bounds of a polygon without points, which BuildEdges leaves at zero.
bool IsZeroRect(const TRectF& R) {
    return R.Left == 0 && R.Top == 0 && R.Right == 0 && R.Bottom == 0;
}

// R is still open: its left lies before its right and they differ by more than 1e-4.
bool IsOpen(const TRectF& R) {
    return R.Left < R.Right && !SameValue4(R.Left, R.Right);
}

float Dist(const TPointF& A, const TPointF& B) {
    return std::hypot(A.X - B.X, A.Y - B.Y);
}

} // namespace

// Gives a finite x that is certain to be larger. At 2048 floats lie about 2.4e-4 apart, so adding
// 1e-4 rounds back to the same value and the next float is taken instead; without that a search
// could stay in place forever.
float AdvancedX(float X) noexcept {
    const float Next = X + 1e-4f;
    return Next != X ? Next : std::nextafter(X, std::numeric_limits<float>::infinity());
}

// Half-open: an edge with an end on the right or bottom border is not contained.
bool TktPolygonEdge::IsContainedBy(const TRectF& R) const noexcept {
    const auto In = [&](const TPointF& P) {
        return R.Left <= P.X && P.X < R.Right && R.Top <= P.Y && P.Y < R.Bottom;
    };
    return In(Pt1) && In(Pt2);
}

TktPolygonWrap::TktPolygonWrap(TktPolygons SourcePolygons) : FPolygons(std::move(SourcePolygons)) {
    BuildEdges();
}

TktPolygonWrap::TktPolygonWrap(const TktPolygons& SourcePolygons, const TMatrix& Matrix)
    : FPolygons(TransformPolygons(SourcePolygons, Matrix)) {
    BuildEdges();
}

std::shared_ptr<IktPolygonWrap> TktPolygonWrap::Clone() const {
    return std::make_shared<TktPolygonWrap>(*this);
}

void TktPolygonWrap::BuildEdges() {
    FValid = false;
    FBounds = {};
    FPolygonHash = FNVHashInit();
    // One entry for each polygon, even an empty one, so that the same index works in FPolygons,
    // FEdges and FPolygonBounds.
    FEdges.assign(FPolygons.size(), {});
    FPolygonBounds.assign(FPolygons.size(), {});
    FNonRotRect = false;
    std::vector<TPointF> Corners;
    bool AnyPoint = false;
    for (size_t I = 0; I < FPolygons.size(); ++I) {
        const TPolygon& Poly = FPolygons[I];
        for (const TPointF& P : Poly) {
            // Markers are hashed as well, so splitting a contour changes the hash.
            FNVHashUpdate(&P.X, 4, FPolygonHash);
            FNVHashUpdate(&P.Y, 4, FPolygonHash);
        }
        size_t K = 0;
        while (K < Poly.size() && IsPolygonBreak(Poly[K]))
            ++K;
        if (K == Poly.size())
            continue;
        TPointF Prev = Poly[K];
        FPolygonBounds[I] = {Prev.X, Prev.Y, Prev.X, Prev.Y};
        // The first real point starts the overall bounds. Extending the zero rectangle instead
        // would pull (0, 0) into them.
        if (!AnyPoint)
            FBounds = FPolygonBounds[I];
        AnyPoint = true;
        if (FPolygons.size() == 1)
            Corners.push_back(Prev);
        for (++K; K < Poly.size(); ++K) {
            const TPointF& Q = Poly[K];
            if (IsPolygonBreak(Q))
                continue;
            // The first point after a marker starts a new contour: it becomes Prev without an
            // edge, so nothing joins two contours.
            if (IsPolygonBreak(Poly[K - 1])) {
                Prev = Q;
                continue;
            }
            FEdges[I].push_back({Prev, Q, NormalRect(Prev, Q)});
            Prev = Q;
            // Stopping at four leaves out the repeated closing point of a rectangle.
            if (FPolygons.size() == 1 && Corners.size() < 4)
                Corners.push_back(Q);
            // K is an index into the points, so an edge has to end at the fourth entry or later. A
            // triangle given as a, b, c is not valid, but a, b, c, a is.
            if (K > 2)
                FValid = true;
            Extend(FPolygonBounds[I], Q);
            Extend(FBounds, Q);
        }
    }
    if (FPolygons.size() == 1 && Corners.size() == 4) {
        const TPointF BoundCorners[4] = {{FBounds.Left, FBounds.Top},
                                         {FBounds.Right, FBounds.Top},
                                         {FBounds.Left, FBounds.Bottom},
                                         {FBounds.Right, FBounds.Bottom}};
        // Equal diagonals alone would also accept a square standing on its corner. Its points lie
        // at the middle of the bounds' sides, so the second condition, a point at each corner of
        // the bounds, rules it out.
        FNonRotRect = Dist(Corners[0], Corners[2]) == Dist(Corners[1], Corners[3]) &&
                      std::all_of(std::begin(BoundCorners), std::end(BoundCorners), [&](const TPointF& B) {
                          return std::any_of(Corners.begin(), Corners.end(),
                                             [&](const TPointF& C) { return SamePoint(B, C); });
                      });
    }
}

uint32_t TktPolygonWrap::GetFNVHash() const {
    // Margins are mixed into a copy at each call, so SetMargins needs no rebuild and the cached
    // polygon hash stays as it was.
    uint32_t Hash = FPolygonHash;
    const float Margins[4] = {FMargin.Left, FMargin.Top, FMargin.Right, FMargin.Bottom};
    FNVHashUpdate(Margins, sizeof(Margins), Hash);
    return Hash;
}

void TktPolygonWrap::SetMargins(float Left, float Top, float Right, float Bottom) {
    FMargin = {Left, Top, Right, Bottom};
}

bool TktPolygonWrap::IsPtInPolygons(const TPointF& Pt, int32_t MinZ) const {
    // The overall bounds spare the edge walk for points far outside.
    if (!(FBounds.Left <= Pt.X && Pt.X < FBounds.Right && FBounds.Top <= Pt.Y && Pt.Y < FBounds.Bottom))
        return false;
    // A negative MinZ means all polygons.
    for (size_t I = static_cast<size_t>(std::max(MinZ, 0)); I < FPolygons.size(); ++I)
        if (PointInPolygon(Pt, FPolygons[I]))
            return true;
    return false;
}

bool TktPolygonWrap::RectFitsInFill(const TRectF& Rect, int32_t Z) const {
    // The range check has to come first, because Z is used as an index right after it.
    if (Z < 0 || static_cast<size_t>(Z) >= FPolygons.size() || !ClosedInside(Rect, FPolygonBounds[Z]) ||
        !RectInPolygon(FPolygons[Z], Rect))
        return false;
    // A polygon further up must not even touch the rectangle, since it would cover part of the
    // fill.
    for (size_t I = static_cast<size_t>(Z) + 1; I < FPolygons.size(); ++I)
        if (PolygonIntersectsRect(Rect, FPolygons[I]))
            return false;
    return true;
}

// ---- Scan-line searches ------------------------------------------------------------------------

bool TktPolygonWrap::FindCrossing(TPointF& P, int32_t Z, bool CheckInside) const {
    const TRectF& B = FPolygonBounds[Z];
    // One unit past the right bound, so the line from P to Far passes every edge on its right. Z
    // is used unchecked and must be a valid index.
    const TPointF Far{B.Right + 1, P.Y};
    if (P.Y < B.Top || P.Y >= B.Bottom || P.X >= B.Right) {
        P = Far;
        return false;
    }
    const std::vector<TktPolygonEdge>& Edges = FEdges[Z];
    float Nearest = std::numeric_limits<float>::max();
    int32_t Count = 0;
    for (size_t K = 0; K < Edges.size(); ++K) {
        const TktPolygonEdge& E = Edges[K];
        const bool Vertical = E.Bounds.Left == E.Bounds.Right;
        // Top is included and bottom excluded, so level edges never take part and two edges
        // meeting one below the other count once.
        if (!(E.Bounds.Top <= P.Y && P.Y < E.Bounds.Bottom) ||
            !(P.X < E.Bounds.Right || (Vertical && P.X <= E.Bounds.Left)))
            continue;
        TPointF I;
        // LineIntersection treats both lines as infinite, so a meeting point at or left of P must
        // be dropped here.
        if (!LineIntersection(P, Far, E.Pt1, E.Pt2, I) || !(P.X < I.X))
            continue;
        // A scan line through a vertex shared with a neighbouring edge's top counts once.
        if (P.Y == E.Bounds.Top && ((K >= 1 && P.Y == Edges[K - 1].Bounds.Top) ||
                                    (K + 1 < Edges.size() && P.Y == Edges[K + 1].Bounds.Top)))
            continue;
        ++Count;
        Nearest = std::min(Nearest, I.X);
    }
    if (Count == 0) {
        P = Far;
        return false;
    }
    // An odd count means P is already inside, and with CheckInside it stays where it is. For a
    // square from 0 to 10, x = 4 has one crossing and stays at 4, or goes to 10 without
    // CheckInside; x = -2 has two and moves to 0.
    if (!(CheckInside && Count % 2 == 1))
        P.X = Nearest;
    return true;
}

bool TktPolygonWrap::FindFirstEntry(TPointF& P, int32_t& Z) const {
    bool Found = false;
    TPointF Best = P;
    for (size_t I = 0; I < FPolygons.size(); ++I) {
        TPointF Q = P;
        // On a tie the later polygon wins, so Z is the topmost one at that point. If P lies inside
        // polygons 0 and 2, both report P itself and Z becomes 2.
        if (FindCrossing(Q, static_cast<int32_t>(I), true) && (!Found || Q.X <= Best.X)) {
            Found = true;
            Best = Q;
            Z = static_cast<int32_t>(I);
        }
    }
    if (!Found) {
        // Leaves P at the right bound, so nothing more is looked for on this line.
        P.X = FBounds.Right;
        Z = -1;
        return false;
    }
    P = Best;
    return true;
}

// Finds the nearest border to the right among polygons from MinZ up, whether P is inside or not. P
// is left alone when there is none.
bool TktPolygonWrap::FindNearestCrossing(TPointF& P, int32_t MinZ) const {
    bool Found = false;
    TPointF Best = P;
    for (size_t I = static_cast<size_t>(std::max(MinZ, 0)); I < FPolygons.size(); ++I) {
        TPointF Q = P;
        if (FindCrossing(Q, static_cast<int32_t>(I), false) && (!Found || Q.X < Best.X)) {
            Found = true;
            Best = Q;
        }
    }
    if (Found)
        P = Best;
    return Found;
}

// Starts with the span from P to the next border and narrows it step by step. The result may be
// empty or narrower than W, so callers check the width. NextX is where the search should go on if
// it is.
TRectF TktPolygonWrap::FitRectAt(const TPointF& P, float W, float H, int32_t MinZ, float& NextX) const {
    TPointF Q = P;
    if (!FindNearestCrossing(Q, MinZ)) {
        // Past the right bound, which tells GetNextFitRect that this line is finished.
        NextX = FBounds.Right + 1;
        return {};
    }
    NextX = Q.X;
    // The later steps only narrow the span, so one already too short is given up here.
    if (W > std::fabs(Q.X - P.X))
        return {};
    TRectF R{P.X, P.Y, Q.X, P.Y + H};
    const size_t First = static_cast<size_t>(std::max(MinZ, 0));
    // Whole polygons lying inside the span end it at their left.
    for (size_t I = First; I < FPolygons.size() && IsOpen(R); ++I) {
        const TRectF& B = FPolygonBounds[I];
        if (!IsZeroRect(B) && B.Left != B.Right && ClosedInside(B, R)) {
            // With a fill from 0 to 10 and P = (1, 2), W = 3, H = 4, the span is 1 to 10. An upper
            // polygon with bounds (6, 3, 8, 4) ends it at 6, which leaves a width of 5 and NextX =
            // 6.
            R.Right = B.Left;
            NextX = std::min(NextX, B.Left);
        }
    }
    // Edges wholly inside the span end it at their left; a later search resumes past them.
    for (size_t I = First; I < FPolygons.size() && IsOpen(R); ++I) {
        if (!Overlaps(FPolygonBounds[I], R))
            continue;
        for (const TktPolygonEdge& E : FEdges[I])
            if (E.IsContainedBy(R)) {
                R.Right = E.Bounds.Left;
                NextX = std::min(NextX, E.Bounds.Right);
            }
    }
    // Edges crossing the span cut it from the left or the right.
    for (size_t I = First; I < FPolygons.size(); ++I) {
        if (!Overlaps(FPolygonBounds[I], R))
            continue;
        for (const TktPolygonEdge& E : FEdges[I]) {
            if (!IsOpen(R))
                break;
            // Copies, because ClipSegment overwrites its ends and the cached edge must stay whole.
            TPointF A = E.Pt1, B = E.Pt2;
            if (!Overlaps(E.Bounds, R) || !ClipSegment(A, B, R))
                continue;
            const TRectF C = NormalRect(A, B);
            // The part of the edge inside covers the full width, so nothing usable is left and the
            // span is closed.
            if (SameValue4(C.Right - C.Left, R.Right - R.Left)) {
                R.Left = R.Right;
                NextX = R.Right;
            } else if (SameValue4(C.Left, R.Left)) {
                // The edge starts at the left border, so the free part begins where it ends. A
                // slope from x = 0 to x = 2 in a span of 0 to 10 leaves 2 to 10.
                R.Left = C.Right;
            } else {
                R.Right = C.Left;
                NextX = std::min(NextX, C.Left);
            }
        }
    }
    // No progress was made, so NextX is pushed forward to keep the caller from asking for the same
    // place again.
    if (NextX == P.X) {
        NextX = AdvancedX(NextX);
        return R;
    }
    const TPointF Centre{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
    // The cuts look only at edges and can leave a gap between polygons. A centre outside the
    // polygons reveals that, and the search resumes behind the gap.
    if (R.Right - R.Left > 1e-4f && !IsPtInPolygons(Centre, MinZ)) {
        NextX = R.Right;
        return {};
    }
    return R;
}

// A quick yes or no for one line. It tries only the first entry from the left, so a fit further
// right on the line goes unseen. W and H already include the margins.
bool TktPolygonWrap::FitsOnLine(float Y, float W, float H) const {
    TPointF Q{FBounds.Left, Y};
    int32_t Z = -1;
    float NextX = 0;
    if (!FindFirstEntry(Q, Z))
        return false;
    const TRectF R = FitRectAt(Q, W, H, Z, NextX);
    return R.Right - R.Left >= W;
}

TRectF TktPolygonWrap::GetNextFitRect(const TPointF& TopLeft, float Height, float MinWidth, int32_t& Z,
                                      bool AdvanceYByHeight, bool RecalculatingFromTopLeft) const {
    const float ML = FMargin.Left, MT = FMargin.Top, MR = FMargin.Right, MB = FMargin.Bottom;
    TPointF P = TopLeft;
    float W = MinWidth + MR, H = Height + MB;
    // The search runs on the outer box, margins included. With left margin 2, right margin 3,
    // MinWidth 10 and TopLeft.X = 20, it looks for 15 from x = 18 and returns a rectangle starting
    // no further left than 20. When recalculating, the left and top margins are left out.
    if (!RecalculatingFromTopLeft) {
        P = {TopLeft.X - ML, TopLeft.Y - MT};
        W += ML;
        H += MT;
    }
    const int32_t Step = static_cast<int32_t>(std::trunc(H * 0.5));
    bool AdvancedByHeight = false;
    Z = -1;
    do {
        if (FindFirstEntry(P, Z)) {
            float NextX = 0;
            TRectF R = FitRectAt(P, W, H, Z, NextX);
            if (R.Right - R.Left >= W) {
                if (!RecalculatingFromTopLeft) {
                    R.Left += ML;
                    R.Top += MT;
                }
                R.Right -= MR;
                R.Bottom = R.Top + Height;
                // Adding Height to a large Top can round down, and a caller measuring the
                // rectangle would then find it too low.
                if (R.Bottom - R.Top < Height)
                    R.Bottom = R.Top + Height + 1e-4f;
                return R;
            }
            if (NextX < FBounds.Right) {
                // Always forward: the search may not stay on the x it started from.
                P.X = NextX > P.X ? NextX : AdvancedX(P.X);
                continue;
            }
        }
        // A recalculation stays on the line it was given.
        if (RecalculatingFromTopLeft)
            break;
        P.X = FBounds.Left;
        // Once per call, the first move down is a full Height, to clear the row of the rectangle
        // found before.
        if (AdvanceYByHeight && !AdvancedByHeight) {
            AdvancedByHeight = true;
            P.Y += Height;
            continue;
        }
        const int32_t S = std::max(Step, 1);
        if (S <= 1) {
            // Small heights go down by whole units: from 4.2 the next line is 6.
            P.Y = std::ceil(P.Y) + 1;
            continue;
        }
        // Coarse scan in steps of half the height, then halving down to one unit.
        float C = P.Y, E = 0;
        bool Hit = false;
        for (P.Y = C + S; P.Y < FBounds.Bottom - 1; P.Y += S)
            if (FitsOnLine(P.Y, W, H)) {
                Hit = true;
                E = P.Y;
                break;
            }
        if (!Hit) {
            P.Y = FBounds.Bottom;
            continue;
        }
        // From 10 and 20 the gap halves to 5, 2.5, 1.25 and 0.625, so four probes are enough. E
        // changes only to a line that fits, so the search resumes on one.
        while (E - C > 1) {
            const float M = (C + E) * 0.5f;
            (FitsOnLine(M, W, H) ? E : C) = M;
        }
        P = {FBounds.Left, E};
    } while (P.Y < FBounds.Bottom - 1);
    return {};
}

TRectF TktPolygonWrap::GetFirstFitRect(float Height, float MinWidth, int32_t& Z) const {
    TPointF TopLeft{FBounds.Left, FBounds.Top};
    // GetNextFitRect takes the top margin off again, so the search itself starts at the top of the
    // bounds.
    if (FMargin.Top > 0)
        TopLeft.Y += FMargin.Top;
    return GetNextFitRect(TopLeft, Height, MinWidth, Z, false, false);
}

std::vector<TRectF> TktPolygonWrap::GetAllFitRects(float Height, float MinWidth) const {
    std::vector<TRectF> Result;
    int32_t Z = -1;
    TRectF R = GetFirstFitRect(Height, MinWidth, Z);
    // The empty rectangle returned when nothing fits ends the loop.
    while (R.Right > R.Left && FBounds.Bottom > R.Top) {
        Result.push_back(R);
        // Starts just right of the last rectangle, so that the rest of the line is tried before
        // the search moves down by Height.
        R = GetNextFitRect({R.Right + 1e-4f, R.Top}, Height, MinWidth, Z, true, false);
    }
    return Result;
}
