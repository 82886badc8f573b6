// Vector path points.
#include "richtext/glyphs/KT.PathData.h"

#include <algorithm>

void TPathData::MoveTo(TPointF P) {
    FPoints.push_back({P, TPathPointKind::MoveTo});
    FStart = P;
}

void TPathData::LineTo(TPointF P) {
    FPoints.push_back({P, TPathPointKind::LineTo});
}

void TPathData::CurveTo(TPointF C1, TPointF C2, TPointF End) {
    FPoints.push_back({C1, TPathPointKind::CurveTo});
    FPoints.push_back({C2, TPathPointKind::CurveTo});
    FPoints.push_back({End, TPathPointKind::CurveTo});
}

void TPathData::QuadCurveTo(TPointF Control, TPointF End) {
    const TPointF start = LastPoint();
    // The exact cubic of a quadratic: controls two thirds of the way to the quadratic control.
    const TPointF c1{start.X + 2.0f / 3.0f * (Control.X - start.X),
                     start.Y + 2.0f / 3.0f * (Control.Y - start.Y)};
    const TPointF c2{End.X + 2.0f / 3.0f * (Control.X - End.X), End.Y + 2.0f / 3.0f * (Control.Y - End.Y)};
    CurveTo(c1, c2, End);
}

void TPathData::ClosePath() {
    FPoints.push_back({FStart, TPathPointKind::Close});
}

void TPathData::Scale(float Sx, float Sy) {
    for (TPathPoint& p : FPoints)
        p.Point = {p.Point.X * Sx, p.Point.Y * Sy};
    FStart = {FStart.X * Sx, FStart.Y * Sy};
}

int32_t TPathData::ContourCount() const {
    return static_cast<int32_t>(std::count_if(FPoints.begin(), FPoints.end(), [](const TPathPoint& P) {
        return P.Kind == TPathPointKind::MoveTo;
    }));
}
