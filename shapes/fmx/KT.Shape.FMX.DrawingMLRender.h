#pragma once
// The renderer of DrawingML shapes over AGG: each path of the geometry filled in its fill style's
// colour and stroked with the paint style's width, placed by origin, zoom and the transformer's
// rotation and live offset. Measuring draws nothing.
#include "graphics/bitmap/KT.Bitmap.h"
#include "graphics/geometry/KT.FrameworkTypes.h"
#include "shapes/core/KT.Shape.Intf.h"

#include <memory>
#include <vector>

// One path of a shape in device pixels.
struct TktShapeDevicePath {
    TPathData Path;
    TktShapePaintFillStyle Fill = TktShapePaintFillStyle::spfsNorm;
    bool Stroke = true;
    IXMLNodePtr Node; // the DrawingML path node
};

class TktDrawingMLShapeFMXRender final : public IktShapeRenderer,
                                         public IktShapeRenderToDrawingMLSupport,
                                         public IktShapeRenderFillsToPolygonsSupport {
public:
    static std::shared_ptr<TktDrawingMLShapeFMXRender> CreateBitmap(TktBitmap& Bitmap);
    static std::shared_ptr<TktDrawingMLShapeFMXRender> CreateMem(int32_t Width, int32_t Height);

    void SetTransformer(const std::shared_ptr<IktShapeTransformer>& aTransformer) override {
        FTransformer = aTransformer;
    }
    void Render(const std::shared_ptr<IktShape>& Shape, TktShapeRenderLayers RenderLayers) override;
    void Render(const std::shared_ptr<IktShape>& Shape, TPointF Origin, TktShapeRenderLayers RenderLayers,
                float Zoom, float aWindowScale) override;
    // Everything the shape covers, opaque white.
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

    // The shape's paths mapped to device pixels.
    std::vector<TktShapeDevicePath> DevicePaths(const std::shared_ptr<IktShape>& Shape, TPointF Origin,
                                                float Zoom);

private:
    TktDrawingMLShapeFMXRender() = default;
    TRectF Core(const std::shared_ptr<IktShape>& Shape, TPointF Origin, TktShapeRenderLayers Layers,
                float Zoom, bool Paint, bool Mask, TRectF* FillOnly);

    std::unique_ptr<TktBitmap> FMemBitmap;
    TktBitmap* FTarget = nullptr;
    std::shared_ptr<IktShapeTransformer> FTransformer;
};

std::shared_ptr<IktShapeRenderer> NewDrawingMLBitmapRenderer(TktBitmap& Bitmap);
std::shared_ptr<IktShapeRenderer> NewDrawingMLMemRenderer(int32_t Width, int32_t Height);

// The renderer the flattening draws one DrawingML shape into another with.
class TktShapeFlattenFactory {
public:
    static std::shared_ptr<IktShapeRenderToDrawingMLSupport> NewDrawingMLShapeToDrawingMLShape();
};
