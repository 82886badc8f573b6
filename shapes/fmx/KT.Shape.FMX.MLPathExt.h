#pragma once
// What one drawing of a DrawingML shape leaves for interactive editing: every drawn segment and
// every finished path in device coordinates, with its DrawingML node and the way back into the
// path's own coordinates. Queries scan from the last recorded, so the topmost wins a hit.
#include "graphics/geometry/KT.FrameworkTypes.h"
#include "shapes/core/KT.Shape.Intf.h"
#include "shapes/transform/KT.Shape.Transformer.h"

#include <memory>
#include <vector>

class IktFMXShapePathInfo : public virtual IInterface {
public:
    virtual bool PtInFill(TPointF DevicePoint) const = 0;
    virtual bool PtInStroke(TPointF DevicePoint, float Thickness, TPointF& ShapePoint) const = 0;
    virtual bool RectIntersectsPath(const TRectF& DeviceRect) const = 0;
    virtual bool GetMLStroked() const = 0;
    virtual bool GetMLFilled() const = 0;
    virtual IXMLNodePtr GetNode() const = 0;
};

class TktFMXShapePathInfo final : public IktFMXShapePathInfo {
public:
    // SourcePathData is in device coordinates already; Matrix took the path's own coordinates there.
    TktFMXShapePathInfo(const TPathData& SourcePathData, std::shared_ptr<IktShapeDrawingML> DrawingML,
                        IXMLNodePtr Node, bool MLStroked, bool MLFilled, const TMatrix& Matrix);
    bool PtInFill(TPointF DevicePoint) const override;
    bool PtInStroke(TPointF DevicePoint, float Thickness, TPointF& ShapePoint) const override;
    bool RectIntersectsPath(const TRectF& DeviceRect) const override;
    bool GetMLStroked() const override { return FMLStroked; }
    bool GetMLFilled() const override { return FMLFilled; }
    IXMLNodePtr GetNode() const override { return FNode; }
    const TRectF& Bounds() const noexcept { return FBounds; }

private:
    TRectF FBounds;
    TPolygon FPolygon;
    std::shared_ptr<IktShapeDrawingML> FDrawingML;
    IXMLNodePtr FNode;
    bool FMLFilled;
    bool FMLStroked;
    TMatrix FDeviceToShapeMatrix;
};

class IktShapeFMXMLPathExt : public IktShapeTransformerPathExt {
public:
    virtual void AddPathStep(const std::shared_ptr<IktShapeDrawingML>& DrawingML, const IXMLNodePtr& Node,
                             const TPathData& PathData, const TMatrix& Matrix) = 0;
    virtual void AddRenderedPath(const std::shared_ptr<IktShapeDrawingML>& DrawingML, const IXMLNodePtr& Node,
                                 const TPathData& PathData, bool MLStroked, bool MLFilled,
                                 const TMatrix& Matrix) = 0;
};

class TktShapeFMXMLPathExt final : public IktShapeFMXMLPathExt {
public:
    std::shared_ptr<IInterface> ShapeFillHit(float DeviceX, float DeviceY, bool OnlyMLFilled) override;
    std::shared_ptr<IInterface> ShapePathHit(float DeviceX, float DeviceY, float StrokeDevicePixels) override;
    IXMLNodePtr PathDrawingMLNodeAtXY(float DeviceX, float DeviceY, float Pixels, float& UserX,
                                      float& UserY) override;
    bool ShapeFillIntersectsRect(TRectF Rect, bool OnlyMLFilled) override;
    bool ShapeStrokeIntersectsRect(TRectF Rect, float StrokePixels) override;
    void AddPathStep(const std::shared_ptr<IktShapeDrawingML>& DrawingML, const IXMLNodePtr& Node,
                     const TPathData& PathData, const TMatrix& Matrix) override;
    void AddRenderedPath(const std::shared_ptr<IktShapeDrawingML>& DrawingML, const IXMLNodePtr& Node,
                         const TPathData& PathData, bool MLStroked, bool MLFilled,
                         const TMatrix& Matrix) override;

    size_t StepCount() const noexcept { return FSteps.size(); }
    size_t PathCount() const noexcept { return FPaths.size(); }

private:
    std::vector<std::shared_ptr<TktFMXShapePathInfo>> FSteps;
    std::vector<std::shared_ptr<TktFMXShapePathInfo>> FPaths;
};

// The factory procedure the bitmap factory hands out for DrawingML shapes.
void NewShapeFMXMLPathExt(std::shared_ptr<IktShapeTransformerPathExt>& ShapeTransformerPathExt);
