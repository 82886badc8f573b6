#pragma once
// Polygon utilities: point in polygon, nearest point, rectangle tests, segment clipping, line
// intersection, rotated rectangles and transformation. Polygons may hold several contours
// separated by the break marker; no edge spans a marker.
//
// "Same" below means equal within 1e-4. Coordinates are single floats, arithmetic double.
#include "graphics/geometry/KT.FrameworkTypes.h"

#include <cstdint>
#include <vector>

using TktPolygons = std::vector<TPolygon>;

bool SameValue4(double A, double B) noexcept;

// Even-odd test over every pair of points, the last back to the first.
bool PointInPolygon(const TPointF& Pt, const TPolygon& Polygon) noexcept;
// The nearest point on the edges (no closing edge); (0, 0) and Distance 65535 without one.
TPointF NearestPointOnPolygon(const TPointF& Pt, const TPolygon& Polygon, float& Distance) noexcept;
// The rectangle's top-left is inside, or a point lies in the rectangle (half-open), or a segment
// touches it.
bool PolygonIntersectsRect(const TRectF& Rect, const TPolygon& Polygon) noexcept;
// The top-left is inside and no point or segment touches the rectangle.
bool RectInPolygon(const TPolygon& Polygon, const TRectF& Rect) noexcept;
// Flattening of a path with flatness 10.
TPolygon PathToPolygon(const TPathData& Path);
// The infinite lines P1P2 and P3P4 (single-precision products); false when parallel.
bool LineIntersection(const TPointF& P1, const TPointF& P2, const TPointF& P3, const TPointF& P4,
                      TPointF& I) noexcept;
// Corners (left, top), (right, top), (right, bottom), (left, bottom), rotated by Angle degrees
// (clockwise on the screen) about Centre, and the first again.
TPolygon RotatedRectPolygon(const TRectF& Rect, double Angle, const TPointF& Centre);
bool IntersectsRotatedRect(const TRectF& Rect, const TRectF& Other, double Angle, const TPointF& Centre);
bool IntersectsRotatedRect(const TRectF& Rect, const TRectF& Other, double Angle);
// Break markers stay break markers.
TktPolygons TransformPolygons(const TktPolygons& Polygons, const TMatrix& Matrix);
// Cohen-Sutherland region code with tolerance: 1 left, 2 right, 4 below, 8 above.
uint32_t OutCode(const TPointF& Pt, const TRectF& Rect) noexcept;
// Clips A-B to the rectangle; false when nothing of it is inside.
bool ClipSegment(TPointF& A, TPointF& B, const TRectF& Rect) noexcept;
