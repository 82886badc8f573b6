#pragma once
// Shapes become pixels here: measured at a client origin, zoom and window scale, given whole-pixel
// raster bounds with a half-pixel margin, clipped and capped, and drawn into bitmaps sized to them
// under the bitmap's monitor. A raster side is at most ShapeRasterMaxSide; a raster with any side
// of zero is empty: no bitmap pixels and no drawing.
#include "graphics/bitmap/KT.Bitmap.h"
#include "graphics/bitmap/KT.Canvas.h"
#include "shapes/core/KT.Shape.Intf.h"
#include "shapes/fmx/KT.Shape.FMX.MLPathExt.h"

#include <memory>
#include <string>

inline constexpr int32_t ShapeRasterMaxSide = 8100;

struct TktShapeBitmapSize {
    int32_t cx = 0;
    int32_t cy = 0;
    bool IsEmpty() const noexcept { return cx <= 0 || cy <= 0; }
    friend bool operator==(const TktShapeBitmapSize&, const TktShapeBitmapSize&) = default;
};

struct TktShapeBitmapFactoryRasterBounds {
    TPointF ClientOrigin;
    TRectF ClientClipping; // (0, 0, 0, 0): no clipping
    float ClientZoom = 1;
    float ClientWindowScale = 1;
    TRectF ClientVectorBounds;
    TRect ClientRasterBounds;
    TktShapeBitmapSize BitmapSize;
    bool BitmapClipped = false;
    TPointF BitmapInternalOrigin;
    TPoint ClientBitmapPlacement;
    TRectF ClientFillBounds;
    TRect ClientRasterFillBounds;
};

class TRenderFactory {
public:
    static std::shared_ptr<IktShapeRenderer> NewShapeMemRenderer(const std::shared_ptr<IktShape>& Shape);
    static std::shared_ptr<IktShapeRenderer> NewShapeBitmapRenderer(const std::shared_ptr<IktShape>& Shape,
                                                                    TktBitmap& Bitmap);
};

class TktShapeBitmapFactory {
public:
    // NewShapeFMXMLPathExt for a DrawingML shape, null for any other.
    static TktShapeNewPathExtProc GetPathExtFactoryProcForShape(const std::shared_ptr<IktShape>& Shape);
    // The whole-pixel rectangle of V with its clipped flag (rounding, clipping and the cap).
    static TRect RasteriseBounds(const TRectF& V, const TRectF& Clipping, bool& Clipped);
    static void GetRenderBounds(const std::shared_ptr<IktShape>& Shape, TPointF ShapeOrigin,
                                const std::shared_ptr<IktShapeTransformer>& Transformer, float Zoom,
                                float aWindowScale, TRectF& Bounds, TRectF& FillOnly);
    static TktShapeBitmapFactoryRasterBounds
    GetBoundsMulti(const std::shared_ptr<IktShape>& Shape, TPointF ClientOrigin, TRectF ClientClipping,
                   const std::shared_ptr<IktShapeTransformer>& Transformer, float Zoom, float aWindowScale);
    static void UpdateBoundsMulti(TktShapeBitmapFactoryRasterBounds& BoundsMulti, TRectF NewClientClipping);
    static void RenderShape(const std::shared_ptr<IktShape>& Shape, TktBitmap& Bitmap,
                            TPointF InternalOriginAdjustment, bool Mask, TktShapeRenderLayers RenderLayers,
                            const std::shared_ptr<IktShapeTransformer>& Transformer, float Zoom,
                            float aWindowScale);
    static TPoint RenderShapeAndSizeBitmap(const TktShapeBitmapFactoryRasterBounds& RasterBounds,
                                           const std::shared_ptr<IktShape>& Shape, TktBitmap& Bitmap,
                                           bool Mask, TktShapeRenderLayers RenderLayers,
                                           const std::shared_ptr<IktShapeTransformer>& Transformer);
    static TPoint RenderShapeAndSizeBitmap(const std::shared_ptr<IktShape>& Shape, TPointF Origin,
                                           TktBitmap& Bitmap, bool Mask, TktShapeRenderLayers RenderLayers,
                                           const std::shared_ptr<IktShapeTransformer>& Transformer,
                                           float Zoom, float aWindowScale);
    // ClientRect is not used: the bitmap covers the whole shape.
    static TPoint RenderShapeBitmapForClientPlacement(const TRect& ClientRect, TPointF ShapeOrigin,
                                                      const std::shared_ptr<IktShape>& Shape,
                                                      TktBitmap& Bitmap, bool Mask,
                                                      TktShapeRenderLayers RenderLayers,
                                                      const std::shared_ptr<IktShapeTransformer>& Transformer,
                                                      float Zoom, float aWindowScale);
    // The shape's bitmap drawn onto Canvas at its client placement (no scene is begun here); the
    // placement, or (0, 0) when nothing is drawn.
    static TPoint RenderShapeToCanvas(const std::shared_ptr<IktShape>& Shape, TktCanvas& Canvas,
                                      const TRect& ClientRect, TPointF ShapeOrigin, bool Mask,
                                      TktShapeRenderLayers RenderLayers,
                                      const std::shared_ptr<IktShapeTransformer>& Transformer, float Zoom,
                                      float aWindowScale);
    // The shape fitted, centred, into Rect; Rect's top-left, or (0, 0) when nothing is drawn.
    static TPoint RenderShapeToCanvas(const std::shared_ptr<IktShape>& Shape, TktCanvas& Canvas,
                                      const TRect& Rect);
    static void RenderShapeFit(const std::shared_ptr<IktShape>& Shape, TktBitmap& Bitmap, bool Center);
    // Error gets the message of a failure to render the shape once.
    static bool ValidateShape(const std::shared_ptr<IktShape>& Shape, std::u16string& Error);
    // Sizes the bitmap (32-bit, transparent) under its monitor; raises for a side below 0 or over
    // ShapeRasterMaxSide, so no size that was not checked allocates.
    static void SizeBitmap(TktBitmap& Bitmap, TktShapeBitmapSize ASize);
};
