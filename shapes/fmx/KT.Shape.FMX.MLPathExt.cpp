/*
 * Answers point and rectangle queries about a drawn shape from flattened polygons kept in device
 * coordinates. AddPathStep stores single segments and AddRenderedPath stores finished paths.
 * Outline hits and node lookups search the segments, while fill hits and both rectangle tests
 * search the paths. Each record checks its bounding box before its polygon, and holds the inverse
 * matrix that takes a hit back to the path's own coordinates.
 */
#include "shapes/fmx/KT.Shape.FMX.MLPathExt.h"

#include "graphics/polygons/KT.PolygonUtils.h"

#include <algorithm>

// The path is flattened once here, so later queries work on straight edges only. Matrix leads from
// path to device coordinates and is inverted because PtInStroke needs the way back.
TktFMXShapePathInfo::TktFMXShapePathInfo(const TPathData& SourcePathData,
                                         std::shared_ptr<IktShapeDrawingML> DrawingML, IXMLNodePtr Node,
                                         bool MLStroked, bool MLFilled, const TMatrix& Matrix)
    : FPolygon(SourcePathData.FlattenToPolygon(1.0f)), FDrawingML(std::move(DrawingML)),
      FNode(std::move(Node)), FMLFilled(MLFilled), FMLStroked(MLStroked),
      FDeviceToShapeMatrix(InvertedMatrix(Matrix)) {
    bool First = true;
    for (const TPointF& P : FPolygon) {
        // Break markers separate figures within one polygon and are not positions, so counting one
        // would distort the bounds.
        if (IsPolygonBreak(P))
            continue;
        if (First) {
            FBounds = TRectF{P.X, P.Y, P.X, P.Y};
            First = false;
            continue;
        }
        FBounds.Left = std::min(FBounds.Left, P.X);
        FBounds.Top = std::min(FBounds.Top, P.Y);
        FBounds.Right = std::max(FBounds.Right, P.X);
        FBounds.Bottom = std::max(FBounds.Bottom, P.Y);
    }
}

bool TktFMXShapePathInfo::PtInFill(TPointF P) const {
    return P.X >= FBounds.Left && P.X <= FBounds.Right && P.Y >= FBounds.Top && P.Y <= FBounds.Bottom &&
           PointInPolygon(P, FPolygon);
}

// ShapePoint is written on a miss too, as P taken back to path coordinates; a hit replaces it with
// the nearest point on the outline. Thickness is the full width, so 6 accepts points up to 3
// pixels away.
bool TktFMXShapePathInfo::PtInStroke(TPointF P, float Thickness, TPointF& ShapePoint) const {
    const float Half = Thickness / 2;
    ShapePoint = FDeviceToShapeMatrix.Transform(P);
    // Both sizes must be zero to reject: a horizontal line has Height 0 but a real Width, and must
    // stay hittable.
    if (FBounds.Width() == 0 && FBounds.Height() == 0)
        return false;
    if (P.X < FBounds.Left - Half || P.X > FBounds.Right + Half || P.Y < FBounds.Top - Half ||
        P.Y > FBounds.Bottom + Half)
        return false;
    float Distance = 0;
    const TPointF Nearest = NearestPointOnPolygon(P, FPolygon, Distance);
    if (Distance > Half)
        return false;
    ShapePoint = FDeviceToShapeMatrix.Transform(Nearest);
    return true;
}

bool TktFMXShapePathInfo::RectIntersectsPath(const TRectF& R) const {
    if (FBounds.Width() == 0 && FBounds.Height() == 0)
        return false;
    const bool Meets = FBounds.Left <= R.Right && R.Left <= FBounds.Right && FBounds.Top <= R.Bottom &&
                       R.Top <= FBounds.Bottom;
    return Meets && PolygonIntersectsRect(R, FPolygon);
}

std::shared_ptr<IInterface> TktShapeFMXMLPathExt::ShapeFillHit(float X, float Y, bool OnlyMLFilled) {
    for (auto It = FPaths.rbegin(); It != FPaths.rend(); ++It)
        if ((!OnlyMLFilled || (*It)->GetMLFilled()) && (*It)->PtInFill({X, Y}))
            return *It;
    return nullptr;
}

// No stroke flag is tested, since AddPathStep marks each segment as stroked.
std::shared_ptr<IInterface> TktShapeFMXMLPathExt::ShapePathHit(float X, float Y, float StrokeDevicePixels) {
    TPointF Ignored;
    for (auto It = FSteps.rbegin(); It != FSteps.rend(); ++It)
        if ((*It)->PtInStroke({X, Y}, StrokeDevicePixels, Ignored))
            return *It;
    return nullptr;
}

IXMLNodePtr TktShapeFMXMLPathExt::PathDrawingMLNodeAtXY(float X, float Y, float Pixels, float& UserX,
                                                        float& UserY) {
    for (auto It = FSteps.rbegin(); It != FSteps.rend(); ++It) {
        TPointF Shape;
        if ((*It)->PtInStroke({X, Y}, Pixels, Shape)) {
            UserX = Shape.X;
            UserY = Shape.Y;
            return (*It)->GetNode();
        }
    }
    // A miss gives 0, 0, which can also be a real path position, so callers must judge by the
    // returned node.
    UserX = UserY = 0;
    return nullptr;
}

bool TktShapeFMXMLPathExt::ShapeFillIntersectsRect(TRectF Rect, bool OnlyMLFilled) {
    for (auto It = FPaths.rbegin(); It != FPaths.rend(); ++It)
        if ((!OnlyMLFilled || (*It)->GetMLFilled()) && (*It)->RectIntersectsPath(Rect))
            return true;
    return false;
}

bool TktShapeFMXMLPathExt::ShapeStrokeIntersectsRect(TRectF Rect, float StrokePixels) {
    // The rectangle grows by the full StrokePixels on each side: with 4, a span of 10 to 20 is
    // tested as 6 to 24.
    const TRectF Grown{Rect.Left - StrokePixels, Rect.Top - StrokePixels, Rect.Right + StrokePixels,
                       Rect.Bottom + StrokePixels};
    for (auto It = FPaths.rbegin(); It != FPaths.rend(); ++It)
        if ((*It)->GetMLStroked() && (*It)->RectIntersectsPath(Grown))
            return true;
    return false;
}

void TktShapeFMXMLPathExt::AddPathStep(const std::shared_ptr<IktShapeDrawingML>& DrawingML,
                                       const IXMLNodePtr& Node, const TPathData& PathData,
                                       const TMatrix& Matrix) {
    // A single point, such as a bare move, draws no segment and is not recorded.
    if (PathData.Count() > 1)
        FSteps.push_back(
            std::make_shared<TktFMXShapePathInfo>(PathData, DrawingML, Node, true, false, Matrix));
}

// Unlike a step, a path is stored whatever its point count, so PathCount includes empty ones.
void TktShapeFMXMLPathExt::AddRenderedPath(const std::shared_ptr<IktShapeDrawingML>& DrawingML,
                                           const IXMLNodePtr& Node, const TPathData& PathData, bool MLStroked,
                                           bool MLFilled, const TMatrix& Matrix) {
    FPaths.push_back(
        std::make_shared<TktFMXShapePathInfo>(PathData, DrawingML, Node, MLStroked, MLFilled, Matrix));
}

void NewShapeFMXMLPathExt(std::shared_ptr<IktShapeTransformerPathExt>& ShapeTransformerPathExt) {
    ShapeTransformerPathExt = std::make_shared<TktShapeFMXMLPathExt>();
}
