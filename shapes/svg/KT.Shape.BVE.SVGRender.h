#pragma once
// The renderer of SVG shapes: the document stretched to the shape's extents, placed by origin,
// zoom and the transformer's rotation and live offset (an SVG shape is never flipped).
#include "graphics/bitmap/KT.Bitmap.h"
#include "shapes/core/KT.Shape.Intf.h"

#include <memory>

class TktSVGShapeBVERender final : public IktShapeRenderer, public IktShapeRenderToDrawingMLSupport {
public:
    // Draws into Bitmap, which it does not own.
    static std::shared_ptr<TktSVGShapeBVERender> CreateBitmap(TktBitmap& Bitmap);
    // Draws into a software bitmap of its own.
    static std::shared_ptr<TktSVGShapeBVERender> CreateMem(int32_t Width, int32_t Height);

    void SetTransformer(const std::shared_ptr<IktShapeTransformer>& aTransformer) override {
        FTransformer = aTransformer;
    }
    void Render(const std::shared_ptr<IktShape>& Shape, TktShapeRenderLayers RenderLayers) override;
    void Render(const std::shared_ptr<IktShape>& Shape, TPointF Origin, TktShapeRenderLayers RenderLayers,
                float Zoom, float aWindowScale) override;
    // SVG shapes have no mask: the bitmap stays as it is.
    void RenderMask(const std::shared_ptr<IktShape>&, TPointF, TktShapeRenderLayers, float, float) override {}
    TRectF Calculate(const std::shared_ptr<IktShape>& Shape, TPointF Origin, float Zoom,
                     float aWindowScale) override;
    TRectF Calculate2(const std::shared_ptr<IktShape>& Shape, TPointF Origin, TRectF& FillOnly, float Zoom,
                      float aWindowScale) override;
    TRectF RenderToDrawingMLShape(const std::shared_ptr<IktShape>& SourceShape,
                                  const std::shared_ptr<IktShape>& TargetShape, bool Stretch, float EMUOffX,
                                  float EMUOffY, float aWindowScale) override;

private:
    TktSVGShapeBVERender() = default;
    TRectF RenderCore(const std::shared_ptr<IktShape>& Shape, TPointF Origin,
                      TktShapeRenderLayers RenderLayers, float Zoom, bool MeasureOnly);

    std::unique_ptr<TktBitmap> FMemBitmap;
    TktBitmap* FTarget = nullptr;
    std::shared_ptr<IktShapeTransformer> FTransformer;
};

std::shared_ptr<IktShapeRenderer> NewSVGBitmapRenderer(TktBitmap& Bitmap);
std::shared_ptr<IktShapeRenderer> NewSVGMemRenderer(int32_t Width, int32_t Height);
