/*
 * Maps a geometry's handle nodes to the device and turns drags back into adjust values. Reads go
 * from pos values or guide names through the geometry to shape units, then through the transform
 * to device coordinates. A drag takes the reverse path and ends in AdjustHandle, which gets the
 * node, whole-number coordinates and a tolerance. Moves along one axis first read the other axis,
 * then use the same route.
 */
#include "shapes/drawingml/KT.Shape.DrawingML.AdjustHandles.h"

#include "base/core/KT.Numbers.h"
#include "shapes/core/KT.Shape.AdjustmentHandleList.h"
#include "shapes/drawingml/KT.Shape.DrawingML.GeomEdit.h"
#include "shapes/drawingml/KT.Shape.DrawingML.Utils.h"
#include "shapes/drawingml/KT.Shape.DrawingML.h"

#include <algorithm>
#include <cmath>

TktDrawingMLAdjustHandle::TktDrawingMLAdjustHandle(std::shared_ptr<IktShapeDrawingML> DrawingML,
                                                   IXMLNodePtr Node,
                                                   std::shared_ptr<IktShapeTransformMatrix> Transform,
                                                   float Size, TPointF ShapeOrigin)
    : FDrawingML(std::move(DrawingML)), FNode(std::move(Node)), FTransform(std::move(Transform)), FSize(Size),
      FOriginalShapeOrigin(ShapeOrigin) {}

TPointF TktDrawingMLAdjustHandle::GetXY() const {
    TktDrawingMLPoints points;
    if (FDrawingML->GetChildPosValues(FNode, points) == 0)
        throw TraceRaise(EktDrawingMLException(FNode->LocalName() + u" missing pos"));
    TPointF p = points.front();
    FTransform->TransformPointToDevice(p);
    return p;
}

bool TktDrawingMLAdjustHandle::GetHasLineTo() const {
    return HandleHasLineTo(FNode);
}

// Gives the far end of the line that belongs to the handle. A node without line-to names yields
// the handle's own position, so the line has zero length.
TPointF TktDrawingMLAdjustHandle::LineTo() const {
    std::u16string xName, yName;
    if (!GetHandleLineToNames(FNode, xName, yName))
        return GetXY();
    TPointF p{static_cast<float>(FDrawingML->CalcValue(xName, nullptr)),
              static_cast<float>(FDrawingML->CalcValue(yName, nullptr))};
    FTransform->TransformPointToDevice(p);
    return p;
}

TktShapeRenderHandleStyle TktDrawingMLAdjustHandle::GetHandleStyle() const {
    return FDrawingML->GetHandleAdjustStyle(FNode);
}

bool TktDrawingMLAdjustHandle::GetCanDeletePoint() const {
    return FDrawingML->GetCanDeletePoint(FNode);
}

// Converts one device unit to shape units and takes half the shorter side, rounded down but at
// least 1. A size of 100 by 80 gives 40; 1 by 1 gives 0.5, which is floored to 0 and lifted to 1.
float TktDrawingMLAdjustHandle::DragTolerance() const {
    float w = 1, h = 1;
    FTransform->TransformSizeToShape(w, h);
    return std::max(1.0f, std::floor(std::min(w / 2, h / 2)));
}

void TktDrawingMLAdjustHandle::TransformerMoveXY(float aX, float aY) {
    // A control point of a straight segment turns the segment into a curve first.
    if (std::u16string id; GetLineToPromoID(FNode, id))
        PromoteLineToCurve(id, FDrawingML->GetCustGeomPathLstNode(false), FDrawingML->GetAdjustHandleNodes());
    float x = aX, y = aY;
    FTransform->TransformPointToShape(x, y);
    FDrawingML->AdjustHandle(FNode, static_cast<float>(RoundEven(x)), static_cast<float>(RoundEven(y)),
                             DragTolerance());
}

// The current Y is read in device coordinates, the same space as aValue, before the geometry
// changes.
void TktDrawingMLAdjustHandle::TransformerMoveX(float aValue) {
    TransformerMoveXY(aValue, GetY());
}

void TktDrawingMLAdjustHandle::TransformerMoveY(float aValue) {
    TransformerMoveXY(GetX(), aValue);
}

std::shared_ptr<IktShapeAdjustmentHandle>
NewDrawingMLAdjustHandle(const std::shared_ptr<IktShapeDrawingML>& DrawingML, const IXMLNodePtr& HandleNode,
                         const std::shared_ptr<IktShapeTransformMatrix>& Transform, TPointF ShapeOrigin,
                         float Scale) {
    return std::make_shared<TktDrawingMLAdjustHandle>(DrawingML, HandleNode, Transform, Scale * 8.0f,
                                                      ShapeOrigin);
}

std::shared_ptr<IktShapeAdjustmentHandles> NewDrawingMLHandleList() {
    return NewAdjustmentHandleList();
}

IXMLNodePtr GetAdjustHandleNode(const std::shared_ptr<IktShapeAdjustmentHandle>& Handle) {
    // The cast yields null both for a null pointer and for another handle type, so either gives a
    // null node.
    const auto* handle = dynamic_cast<const TktDrawingMLAdjustHandle*>(Handle.get());
    return handle ? handle->Node() : nullptr;
}
