#pragma once
// The renderer of DrawingML shapes: it is the render parser's callback, builds each DrawingML path
// in device pixels (origin, zoom and the transformer's flip, live offset and rotation about its
// centre), fills it in its fill mode's colour and strokes it on the shape canvas (AGG), paints the
// transformer's frame behind the shape and its handles over it, records every segment and path in
// the transformer's path extension, and builds the inside adjust handles. Measuring, writing into
// another geometry and collecting fill polygons run the same code with drawing switched off.
//
// Points are row vectors: a path point p reaches the device as p * path scale * shape matrix *
// origin matrix, the shape matrix taking EMU to device pixels before the origin.
#include "graphics/bitmap/KT.Bitmap.h"
#include "graphics/geometry/KT.FrameworkTypes.h"
#include "shapes/core/KT.Shape.Intf.h"
#include "shapes/fmx/KT.Shape.FMX.MLPathExt.h"
#include "shapes/transform/KT.Shape.Canvas.h"

#include <memory>
#include <optional>
#include <vector>

// One path of a shape in device pixels.
struct TktShapeDevicePath {
    TPathData Path;
    TktShapePaintFillStyle Fill = TktShapePaintFillStyle::spfsNorm;
    bool Stroke = true;
    IXMLNodePtr Node; // the DrawingML path node
};

// The EMU-to-device matrix of one render, handed to the inside adjust handles it builds.
class TaeDrawingMLShapeFMXTransformMatrix final : public IktShapeTransformMatrix {
public:
    TaeDrawingMLShapeFMXTransformMatrix(TPointF Origin, const TMatrix& Matrix);
    void TransformPointToDevice(float& X, float& Y) const override;
    void TransformPointToDevice(TPointF& Point) const override;
    void TransformPointToShape(float& X, float& Y) const override;
    void TransformPointToShape(TPointF& Point) const override;
    void TransformDistanceToDevice(float& X, float& Y) const override;
    void TransformDistanceToShape(float& X, float& Y) const override;
    void TransformSizeToDevice(float& X, float& Y) const override;
    void TransformSizeToShape(float& X, float& Y) const override;
    void TransformPointToShapeUser(float& X, float& Y) const override { TransformPointToShape(X, Y); }
    TPointF Transform_GetOrigin() const override { return FOrigin; }

private:
    TPointF FOrigin;
    TMatrix FMatrix, FMatrixInverse, FDistance, FDistanceInverse;
};

class TktDrawingMLShapeFMXRender final : public IktShapeDrawingMLParserCallback,
                                         public IktShapeRenderFillsToPolygonsSupport,
                                         public IktShapeRenderToDrawingMLSupport,
                                         public IktShapeRenderer {
public:
    // A bitmap of the software-canvas kind, Width x Height, owned by the renderer.
    static std::shared_ptr<TktDrawingMLShapeFMXRender> CreateMem(int32_t Width, int32_t Height);
    // Draws into DestBitmap, which must outlive the renderer.
    static std::shared_ptr<TktDrawingMLShapeFMXRender> CreateBmp(TktBitmap& DestBitmap);

    void SetTransformer(const std::shared_ptr<IktShapeTransformer>& aTransformer) override {
        FTransformer = aTransformer;
    }
    void Render(const std::shared_ptr<IktShape>& Shape, TktShapeRenderLayers RenderLayers) override;
    void Render(const std::shared_ptr<IktShape>& Shape, TPointF Origin, TktShapeRenderLayers RenderLayers,
                float Zoom, float aWindowScale) override;
    // The grey-level mask of the fill: paths of the lightest fill mode white, darker ones darker,
    // the stroke white; no handles.
    void RenderMask(const std::shared_ptr<IktShape>& Shape, TPointF Origin, TktShapeRenderLayers RenderLayers,
                    float Zoom, float aWindowScale) override;
    TRectF Calculate(const std::shared_ptr<IktShape>& Shape, TPointF Origin, float Zoom,
                     float aWindowScale) override;
    TRectF Calculate2(const std::shared_ptr<IktShape>& Shape, TPointF Origin, TRectF& FillOnly, float Zoom,
                      float aWindowScale) override;

    // Appends the source's paths to the target's custom geometry, in the target's EMU space (the
    // source's EMU extent mapped onto the target's only with Stretch) moved by the offsets; the
    // bounds of what was written, in EMU.
    TRectF RenderToDrawingMLShape(const std::shared_ptr<IktShape>& SourceShape,
                                  const std::shared_ptr<IktShape>& TargetShape, bool Stretch, float EMUOffX,
                                  float EMUOffY, float aWindowScale) override;
    // One flattened polygon per filled path, in shape pixels.
    std::vector<TPolygon> RenderFillsToPolygons(const std::shared_ptr<IktShape>& SourceShape) override;

    // The shape's paths mapped to device pixels, drawing nothing.
    std::vector<TktShapeDevicePath> DevicePaths(const std::shared_ptr<IktShape>& Shape, TPointF Origin,
                                                float Zoom);

    // IktShapeDrawingMLParserCallback
    void Path_ShapeBegin(const TSizeF&) override {}
    void Path_ShapeEnd() override {}
    void Path_PathBegin(const IXMLNodePtr& PathNode, const TSizeF& PathEmuExtents) override;
    void Path_PathEnd(const IXMLNodePtr& PathNode, TktShapePaintFillStyle FillStyle, bool Stroke,
                      bool PathWasClosed) override;
    void Path_ListNew(const IXMLNodePtr& PathListNode) override;
    void Path_Close(const IXMLNodePtr& Node) override;
    void Path_MoveTo(const IXMLNodePtr& Node, float x, float y) override;
    void Path_LineTo(const IXMLNodePtr& Node, float x, float y) override;
    void Path_ArcTo(const IXMLNodePtr& Node, float WidthRadius, float HeightRadius, double StartRadians,
                    double SwingRadians) override;
    void Path_CubicCurveTo(const IXMLNodePtr& Node, float x1, float y1, float x2, float y2, float x3,
                           float y3) override;
    void Path_QuadCurveTo(const IXMLNodePtr& Node, float x1, float y1, float x2, float y2) override;

private:
    TktDrawingMLShapeFMXRender() = default;
    void RenderCore(const std::shared_ptr<IktShape>& Shape, TPointF Origin, float Zoom, TSizeF RenderSize,
                    bool ScaleToRenderSize, TktShapeRenderLayers RenderLayers, float aWindowScale);
    TMatrix CurrentPathMatrix() const;
    void RecordStep(const IXMLNodePtr& Node);
    bool DivertToTrace(const IXMLNodePtr& Node);
    void FinishPath(const TPathData& DevicePath, TktShapePaintFillStyle FillStyle, bool Stroke);
    void BuildInsideHandles(TPointF Origin, float aWindowScale);
    bool HasLayer(TktShapeRenderLayer L) const;

    std::unique_ptr<TktBitmap> FBitmap; // owned by CreateMem
    std::unique_ptr<TktShapeCanvas> FTargetCanvas;
    std::shared_ptr<IktShapeTransformer> FTransformer;
    bool FSkipRasterization = false;
    bool FPolygonsRender = false;
    TRectF FRenderExtent;
    TRectF FRenderFillExtent;
    bool FMasking = false;
    std::shared_ptr<IktShapePaintStyle> FMasking_PaintStyle;
    TPointF FOrigin;
    float FZoom = 1;
    TktShapeRenderLayers FRenderingLayers = 0;
    TSizeF FRenderSize;
    std::shared_ptr<IktShapeDrawingML> FDrawingML;
    std::shared_ptr<IktShapePaintStyle> FPaintStyle;
    TSizeF FEmuExt;
    TMatrix FOriginMatrix;
    TMatrix FShapeMatrix;
    bool FInPath = false;
    TPathData FCurrentPath;
    std::optional<TPathData> FAlternateTracePath;
    std::optional<TPathData> FCurrentPathStep;
    TMatrix FCurrentPathScale;
    TRectF FTargetDMLExtents;
    std::shared_ptr<IktShapeDrawingML> FTargetDrawingML;
    std::vector<TPolygon> FTargetPolygons;
    std::shared_ptr<IktShapeFMXMLPathExt> FPathExt;
    bool FCheckSpecialPathEnd = false;
    std::vector<TktShapeDevicePath>* FCollect = nullptr;
};

std::shared_ptr<IktShapeRenderer> NewDrawingMLBitmapRenderer(TktBitmap& Bitmap);
std::shared_ptr<IktShapeRenderer> NewDrawingMLMemRenderer(int32_t Width, int32_t Height);

// The renderer the flattening draws one DrawingML shape into another with.
class TktShapeFlattenFactory {
public:
    static std::shared_ptr<IktShapeRenderToDrawingMLSupport> NewDrawingMLShapeToDrawingMLShape();
};
