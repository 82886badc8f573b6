#pragma once
// Path routines the drawing side of the shape engine needs beyond the path type: bounds with or
// without control points, the start of the current contour, DrawingML's arcTo as cubic curves,
// and a path written back as DrawingML path commands. Angles in radians, clockwise on screen.
#include "base/formats/KT.XMLDoc.h"
#include "graphics/geometry/KT.FrameworkTypes.h"

// One cubic arc segment while it is built.
struct TktArcBezier {
    TPointF Start;
    TPointF Control1;
    TPointF Control2;
    TPointF End;
    TktArcBezier Transformed(const TMatrix& M) const noexcept;
};

// Without control points a curve is sampled 5000 times (t = 1 excluded: its end counts only as
// the start of what follows).
TRectF PathDataBounds(const TPathData& Path, bool ControlPoints);
// (0, 0) without a MoveTo.
TPointF LastMoveToPoint(const TPathData& Path);
// The cubic of a circular arc about the origin.
TktArcBezier ArcSegmentBezier(float Radius, float StartAngle, float EndAngle);
// Appends 1 to 4 transformed curves from the path's current point; the angle where it ended.
float AddArcBeziers(TPathData& Path, float Radius, float StartAngle, float EndAngle, bool Clockwise,
                    const TMatrix& Matrix);
// DrawingML arcTo: the current point lies on the ellipse (WidthRadius, HeightRadius) at StartAngle;
// the arc runs over SwingAngle in its direction (negative: anticlockwise on screen), at most one
// turn. No swing draws nothing.
void AddDrawingMLArc(TPathData& Path, float WidthRadius, float HeightRadius, double StartAngle,
                     double SwingAngle);
// Appends moveTo, lnTo, cubicBezTo and close elements, points rounded half to even.
void PathDataToDrawingML(const TPathData& Path, const std::shared_ptr<IXMLNode>& PathNode);
