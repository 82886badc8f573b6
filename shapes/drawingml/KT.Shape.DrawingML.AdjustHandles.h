#pragma once
// TktDrawingMLAdjustHandle: an "ahXY" or "ahPolar" handle of a geometry as the user drags it. It
// keeps no position: every read evaluates the node's "pos" through the geometry and maps it to
// the device through the transform of the render that built it.
#include "shapes/core/KT.Shape.Intf.h"

#include <memory>

class TktDrawingMLAdjustHandle : public IktShapeAdjustmentHandle {
public:
    TktDrawingMLAdjustHandle(std::shared_ptr<IktShapeDrawingML> DrawingML, IXMLNodePtr Node,
                             std::shared_ptr<IktShapeTransformMatrix> Transform, float Size,
                             TPointF ShapeOrigin);

    float GetSize() const override { return FSize; }
    float GetX() const override { return GetXY().X; }
    float GetY() const override { return GetXY().Y; }
    // Raises EktDrawingMLException "<local name> missing pos" when the pos yields no point.
    TPointF GetXY() const override;
    float GetLineToX() const override { return LineTo().X; }
    float GetLineToY() const override { return LineTo().Y; }
    bool GetHasLineTo() const override;
    TktShapeRenderHandleStyle GetHandleStyle() const override;
    TktShapeRenderHandleMovement GetHandleMovement() const override {
        return TktShapeRenderHandleMovement::srhmInsideAdjustHandle;
    }
    TktShapeHandleKind GetHandleKind() const override { return TktShapeHandleKind::hskInternal; }
    TCursor GetCursor() const override { return -21; } // the hand-point cursor
    bool GetCanDeletePoint() const override;
    TPointF GetShapeOrigin() const override { return FOriginalShapeOrigin; }
    void TransformerMoveX(float aValue) override;
    void TransformerMoveY(float aValue) override;
    // Device coordinates; the geometry solves its adjust values so that the handle follows.
    void TransformerMoveXY(float aX, float aY) override;

    const IXMLNodePtr& Node() const { return FNode; }

private:
    TPointF LineTo() const;
    float DragTolerance() const;

    std::shared_ptr<IktShapeDrawingML> FDrawingML;
    IXMLNodePtr FNode;
    std::shared_ptr<IktShapeTransformMatrix> FTransform;
    float FSize;
    TPointF FOriginalShapeOrigin;
};

// A handle whose hit square is Scale * 8 device pixels wide (half-width Scale * 8).
std::shared_ptr<IktShapeAdjustmentHandle>
NewDrawingMLAdjustHandle(const std::shared_ptr<IktShapeDrawingML>& DrawingML, const IXMLNodePtr& HandleNode,
                         const std::shared_ptr<IktShapeTransformMatrix>& Transform, TPointF ShapeOrigin,
                         float Scale);
std::shared_ptr<IktShapeAdjustmentHandles> NewDrawingMLHandleList();
// The handle's XML node; nullptr for handles that are not DrawingML adjust handles.
IXMLNodePtr GetAdjustHandleNode(const std::shared_ptr<IktShapeAdjustmentHandle>& Handle);
