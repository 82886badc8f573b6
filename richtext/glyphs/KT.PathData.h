#pragma once
// TPathData: a vector path of points tagged MoveTo, LineTo, CurveTo (three points: two controls
// and the end) and Close; a quadratic curve is stored as its exact cubic. A minimal form of the
// graphics value type, kept here until the graphics layer provides it, to which it then moves.
#include "base/system/KT.Geometry.h"

#include <cstdint>
#include <vector>

enum class TPathPointKind : uint8_t { MoveTo, LineTo, CurveTo, Close };

struct TPathPoint {
    TPointF Point;
    TPathPointKind Kind = TPathPointKind::MoveTo;
    friend bool operator==(const TPathPoint&, const TPathPoint&) = default;
};

class TPathData {
public:
    void MoveTo(TPointF P);
    void LineTo(TPointF P);
    void CurveTo(TPointF C1, TPointF C2, TPointF End);
    void QuadCurveTo(TPointF Control, TPointF End);
    void ClosePath();
    void Scale(float Sx, float Sy);
    void Clear() { FPoints.clear(); }
    void Assign(const TPathData& Source) { FPoints = Source.FPoints; }

    bool IsEmpty() const { return FPoints.empty(); }
    int32_t Count() const { return static_cast<int32_t>(FPoints.size()); }
    const std::vector<TPathPoint>& Points() const { return FPoints; }
    // The number of MoveTo points: one per contour.
    int32_t ContourCount() const;
    TPointF LastPoint() const { return FPoints.empty() ? TPointF{} : FPoints.back().Point; }
    friend bool operator==(const TPathData&, const TPathData&) = default;

private:
    std::vector<TPathPoint> FPoints;
    TPointF FStart;
};
