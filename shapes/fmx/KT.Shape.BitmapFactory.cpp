/*
 * Turns shapes into pixels in two passes: a memory renderer measures the vector bounds, then a
 * bitmap renderer draws into a bitmap sized from them. Between the passes the bounds become a
 * whole-pixel rectangle, whose top-left is the bitmap's place in the client and is subtracted from
 * the shape's origin for drawing inside the bitmap. The bounds record carries origin, zoom and
 * scale from one pass to the other, but not the transformer, which the caller has to pass again.
 * Drawing onto a canvas goes through a temporary bitmap.
 */
#include "shapes/fmx/KT.Shape.BitmapFactory.h"

#include "base/core/KT.Exceptions.h"
#include "graphics/canvas/KT.Bitmap.Agg.h"
#include "shapes/fmx/KT.Shape.FMX.DrawingMLRender.h"
#include "shapes/svg/KT.Shape.BVE.SVGRender.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// Being noreturn, it can end a function that has a result, as in the two renderer factories below.
[[noreturn]] void Raise(std::u16string Text) {
    throw TraceRaise(EKTException(std::move(Text)));
}

// For the calls that give their caller no choice of layers: RenderShapeFit and ValidateShape.
constexpr TktShapeRenderLayers AllLayers = 7;

// Only the rectangle of four zeros means no clipping. An empty one elsewhere, such as (5, 5, 5,
// 5), is a real clip and leaves nothing.
bool IsNoClipping(const TRectF& R) {
    return R.Left == 0 && R.Top == 0 && R.Right == 0 && R.Bottom == 0;
}

bool SameRect(const TRectF& A, const TRectF& B) {
    return A.Left == B.Left && A.Top == B.Top && A.Right == B.Right && A.Bottom == B.Bottom;
}

// Whole pixels within the range of the record's integers; beyond it nothing is drawn anyway.
int32_t ToPixel(double V) {
    // Converting a double outside the integer's range is undefined, so the clamp comes before the
    // cast. The limit also leaves room to add ShapeRasterMaxSide to a left or top edge without
    // overflow.
    constexpr double Limit = 1 << 30;
    return static_cast<int32_t>(std::clamp(V, -Limit, Limit));
}

// A null shape casts to null, so it counts as neither DrawingML nor SVG and ends in the callers'
// exceptions.
bool IsDrawingML(const std::shared_ptr<IktShape>& Shape) {
    return std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(Shape) != nullptr;
}

bool IsSVG(const std::shared_ptr<IktShape>& Shape) {
    return std::dynamic_pointer_cast<IktShapeSVGSupport>(Shape) != nullptr;
}

} // namespace

// Serves measuring and trial rendering, where no pixels are read back, so a 1 by 1 size is passed.
// A shape that supports both interfaces is treated as DrawingML, which is asked first.
std::shared_ptr<IktShapeRenderer>
TRenderFactory::NewShapeMemRenderer(const std::shared_ptr<IktShape>& Shape) {
    if (IsDrawingML(Shape))
        return NewDrawingMLMemRenderer(1, 1);
    if (IsSVG(Shape))
        return NewSVGMemRenderer(1, 1);
    Raise(u"No memory renderer available for this shape.");
}

std::shared_ptr<IktShapeRenderer>
TRenderFactory::NewShapeBitmapRenderer(const std::shared_ptr<IktShape>& Shape, TktBitmap& Bitmap) {
    if (IsDrawingML(Shape))
        return NewDrawingMLBitmapRenderer(Bitmap);
    if (IsSVG(Shape))
        return NewSVGBitmapRenderer(Bitmap);
    Raise(u"No memory renderer available for this shape.");
}

TktShapeNewPathExtProc
TktShapeBitmapFactory::GetPathExtFactoryProcForShape(const std::shared_ptr<IktShape>& Shape) {
    return IsDrawingML(Shape) ? &NewShapeFMXMLPathExt : nullptr;
}

// Works in a fixed order: discard non-finite bounds, clip, round outwards, cap. Bounds of (10, 10,
// 20.2, 15) without clipping give (9, 9, 21, 16), a raster of 12 by 7.
TRect TktShapeBitmapFactory::RasteriseBounds(const TRectF& V, const TRectF& Clipping, bool& Clipped) {
    TRectF A = V;
    Clipped = false;
    // Bounds that are no numbers are nothing to draw.
    if (!std::isfinite(A.Left) || !std::isfinite(A.Top) || !std::isfinite(A.Right) ||
        !std::isfinite(A.Bottom))
        A = TRectF{};
    if (!IsNoClipping(Clipping)) {
        TRectF I{std::max(A.Left, Clipping.Left), std::max(A.Top, Clipping.Top),
                 std::min(A.Right, Clipping.Right), std::min(A.Bottom, Clipping.Bottom)};
        // A clip that misses the bounds would give a right edge left of the left one; the zero
        // rectangle stands in for such a negative size.
        if (!(I.Right > I.Left && I.Bottom > I.Top))
            I = TRectF{};
        Clipped = !SameRect(I, V);
        A = I;
    }
    TRect R;
    // Bounds without area get no margin, so they stay empty. A flat line at (0, 5, 100, 5) keeps a
    // height of 0 and gets no bitmap pixels.
    if (!(A.Right > A.Left && A.Bottom > A.Top)) {
        R = TRect{ToPixel(std::nearbyint(A.Left)), ToPixel(std::nearbyint(A.Top)),
                  ToPixel(std::nearbyint(A.Right)), ToPixel(std::nearbyint(A.Bottom))};
    } else {
        // The half pixel is applied in double because a float from 2^23 upwards has no fraction
        // bits left to hold it.
        R = TRect{ToPixel(std::floor(double(A.Left) - 0.5)), ToPixel(std::floor(double(A.Top) - 0.5)),
                  ToPixel(std::ceil(double(A.Right) + 0.5)), ToPixel(std::ceil(double(A.Bottom) + 0.5))};
    }
    // Two clamped edges can lie 2^31 apart, one more than int32_t holds, hence the 64-bit
    // difference. The cap cuts the right side off and does not shrink the shape: with Left at -1,
    // Right becomes 8099.
    if (int64_t(R.Right) - R.Left > ShapeRasterMaxSide) {
        R.Right = R.Left + ShapeRasterMaxSide;
        Clipped = true;
    }
    if (int64_t(R.Bottom) - R.Top > ShapeRasterMaxSide) {
        R.Bottom = R.Top + ShapeRasterMaxSide;
        Clipped = true;
    }
    return R;
}

// The transformer is set before Calculate2 so that the measured bounds take it into account; it
// may be null, as RenderShapeFit passes it.
void TktShapeBitmapFactory::GetRenderBounds(const std::shared_ptr<IktShape>& Shape, TPointF ShapeOrigin,
                                            const std::shared_ptr<IktShapeTransformer>& Transformer,
                                            float Zoom, float aWindowScale, TRectF& Bounds,
                                            TRectF& FillOnly) {
    const auto R = TRenderFactory::NewShapeMemRenderer(Shape);
    R->SetTransformer(Transformer);
    Bounds = R->Calculate2(Shape, ShapeOrigin, FillOnly, Zoom, aWindowScale);
}

TktShapeBitmapFactoryRasterBounds TktShapeBitmapFactory::GetBoundsMulti(
    const std::shared_ptr<IktShape>& Shape, TPointF ClientOrigin, TRectF ClientClipping,
    const std::shared_ptr<IktShapeTransformer>& Transformer, float Zoom, float aWindowScale) {
    TktShapeBitmapFactoryRasterBounds B;
    B.ClientOrigin = ClientOrigin;
    B.ClientZoom = Zoom;
    B.ClientWindowScale = aWindowScale;
    GetRenderBounds(Shape, ClientOrigin, Transformer, Zoom, aWindowScale, B.ClientVectorBounds,
                    B.ClientFillBounds);
    UpdateBoundsMulti(B, ClientClipping);
    return B;
}

// Starts again from the stored vector bounds, so a record can be given a new clip, even a wider
// one, without measuring the shape again.
void TktShapeBitmapFactory::UpdateBoundsMulti(TktShapeBitmapFactoryRasterBounds& B,
                                              TRectF NewClientClipping) {
    B.ClientClipping = NewClientClipping;
    B.ClientRasterBounds = RasteriseBounds(B.ClientVectorBounds, NewClientClipping, B.BitmapClipped);
    // The fill rectangle's own clipped flag is discarded; BitmapClipped speaks for the full
    // bounds.
    bool Dropped = false;
    B.ClientRasterFillBounds = RasteriseBounds(B.ClientFillBounds, NewClientClipping, Dropped);
    B.BitmapSize = {B.ClientRasterBounds.Width(), B.ClientRasterBounds.Height()};
    B.ClientBitmapPlacement = TPoint{B.ClientRasterBounds.Left, B.ClientRasterBounds.Top};
    // An origin of (10, 20) with bounds (10, 20, 110, 70) is placed at (9, 19), which leaves an
    // internal origin of (1, 1) in a bitmap of 102 by 52.
    B.BitmapInternalOrigin = TPointF{B.ClientOrigin.X - static_cast<float>(B.ClientBitmapPlacement.X),
                                     B.ClientOrigin.Y - static_cast<float>(B.ClientBitmapPlacement.Y)};
}

void TktShapeBitmapFactory::SizeBitmap(TktBitmap& Bitmap, TktShapeBitmapSize ASize) {
    if (ASize.cx < 0 || ASize.cy < 0 || ASize.cx > ShapeRasterMaxSide || ASize.cy > ShapeRasterMaxSide)
        Raise(u"Bitmap size out of range.");
    // Callers below already hold this monitor when they get here, so it has to allow the same
    // thread to lock it again.
    std::lock_guard Guard(Bitmap.Monitor());
    // A raster with one empty side holds nothing.
    if (ASize.IsEmpty())
        ASize = {};
    Bitmap.SetSize(ASize.cx, ASize.cy, TPixelFormat::BGRA);
    // The renderers draw over what the bitmap holds, so leftover pixels must go first.
    Bitmap.Clear(0);
}

void TktShapeBitmapFactory::RenderShape(const std::shared_ptr<IktShape>& Shape, TktBitmap& Bitmap,
                                        TPointF InternalOriginAdjustment, bool Mask,
                                        TktShapeRenderLayers RenderLayers,
                                        const std::shared_ptr<IktShapeTransformer>& Transformer, float Zoom,
                                        float aWindowScale) {
    // Neither sizes nor clears the bitmap: the caller must have done that, normally through
    // SizeBitmap.
    if (!IsDrawingML(Shape) && !IsSVG(Shape))
        Raise(u"Unsupported shape.");
    const auto R = TRenderFactory::NewShapeBitmapRenderer(Shape, Bitmap);
    R->SetTransformer(Transformer);
    if (Mask)
        R->RenderMask(Shape, InternalOriginAdjustment, RenderLayers, Zoom, aWindowScale);
    else
        R->Render(Shape, InternalOriginAdjustment, RenderLayers, Zoom, aWindowScale);
}

TPoint TktShapeBitmapFactory::RenderShapeAndSizeBitmap(
    const TktShapeBitmapFactoryRasterBounds& RB, const std::shared_ptr<IktShape>& Shape, TktBitmap& Bitmap,
    bool Mask, TktShapeRenderLayers RenderLayers, const std::shared_ptr<IktShapeTransformer>& Transformer) {
    // Held over both sizing and drawing, so another thread that takes the monitor cannot see or
    // resize a bitmap that is cleared but not yet drawn.
    std::lock_guard Guard(Bitmap.Monitor());
    SizeBitmap(Bitmap, RB.BitmapSize);
    // For an empty raster the bitmap has still been set to no size, so earlier content is gone,
    // and the placement is returned all the same.
    if (!RB.BitmapSize.IsEmpty())
        RenderShape(Shape, Bitmap, RB.BitmapInternalOrigin, Mask, RenderLayers, Transformer, RB.ClientZoom,
                    RB.ClientWindowScale);
    return RB.ClientBitmapPlacement;
}

TPoint TktShapeBitmapFactory::RenderShapeAndSizeBitmap(
    const std::shared_ptr<IktShape>& Shape, TPointF Origin, TktBitmap& Bitmap, bool Mask,
    TktShapeRenderLayers RenderLayers, const std::shared_ptr<IktShapeTransformer>& Transformer, float Zoom,
    float aWindowScale) {
    std::lock_guard Guard(Bitmap.Monitor());
    // The empty clip means no clipping, so only the cap on the sides can cut the shape.
    const auto RB = GetBoundsMulti(Shape, Origin, TRectF{}, Transformer, Zoom, aWindowScale);
    return RenderShapeAndSizeBitmap(RB, Shape, Bitmap, Mask, RenderLayers, Transformer);
}

TPoint TktShapeBitmapFactory::RenderShapeBitmapForClientPlacement(
    const TRect&, TPointF ShapeOrigin, const std::shared_ptr<IktShape>& Shape, TktBitmap& Bitmap, bool Mask,
    TktShapeRenderLayers RenderLayers, const std::shared_ptr<IktShapeTransformer>& Transformer, float Zoom,
    float aWindowScale) {
    std::lock_guard Guard(Bitmap.Monitor());
    const auto RB = GetBoundsMulti(Shape, ShapeOrigin, TRectF{}, Transformer, Zoom, aWindowScale);
    SizeBitmap(Bitmap, RB.BitmapSize);
    if (!RB.BitmapSize.IsEmpty())
        RenderShape(Shape, Bitmap, RB.BitmapInternalOrigin, Mask, RenderLayers, Transformer, Zoom,
                    aWindowScale);
    return RB.ClientBitmapPlacement;
}

// Measures at zoom 1 and derives the zoom that fits the bitmap as it stands. A shape, raster or
// bitmap with a zero side returns early and leaves the bitmap's pixels as they were.
void TktShapeBitmapFactory::RenderShapeFit(const std::shared_ptr<IktShape>& Shape, TktBitmap& Bitmap,
                                           bool Center) {
    if (Shape->GetWidth() == 0 || Shape->GetHeight() == 0)
        return;
    const auto RB = GetBoundsMulti(Shape, TPointF{0, 0}, TRectF{}, nullptr, 1.0f, 1.0f);
    // Either side zero would divide by zero below: such a raster holds nothing.
    if (RB.BitmapSize.IsEmpty())
        return;
    const int32_t W = Bitmap.Width(), H = Bitmap.Height();
    if (W < 1 || H < 1)
        return;
    const float Sx = static_cast<float>(double(W) / RB.BitmapSize.cx);
    const float Sy = static_cast<float>(double(H) / RB.BitmapSize.cy);
    // The smaller factor keeps the proportions and lets both sides fit. A raster of 50 by 50 in a
    // bitmap of 200 by 100 gives factors 4 and 2, so the zoom is 2.
    const float Zoom = std::min(Sx, Sy);
    // The internal origin was measured at zoom 1 and has to grow with the zoom, or the shape would
    // shift against its margin.
    TPointF O{RB.BitmapInternalOrigin.X * Zoom, RB.BitmapInternalOrigin.Y * Zoom};
    if (Center) {
        // Only the side with the larger factor has room to spare, and half of it goes in front. In
        // the example above, 200 - 50 * 2 leaves 100, so X moves by 50.
        if (Sy > Sx)
            O.Y += (H - RB.BitmapSize.cy * Zoom) / 2;
        else if (Sx > Sy)
            O.X += (W - RB.BitmapSize.cx * Zoom) / 2;
    }
    RenderShape(Shape, Bitmap, O, false, AllLayers, nullptr, Zoom, 1.0f);
}

TPoint TktShapeBitmapFactory::RenderShapeToCanvas(const std::shared_ptr<IktShape>& Shape, TktCanvas& Canvas,
                                                  const TRect& ClientRect, TPointF ShapeOrigin, bool Mask,
                                                  TktShapeRenderLayers RenderLayers,
                                                  const std::shared_ptr<IktShapeTransformer>& Transformer,
                                                  float Zoom, float aWindowScale) {
    // ClientRect only decides whether anything is drawn; it neither clips nor scales the result.
    if (ClientRect.Width() <= 0 || ClientRect.Height() <= 0 || Shape->GetWidth() == 0 ||
        Shape->GetHeight() == 0)
        return {};
    TktBitmapAgg Bitmap;
    const TPoint P = RenderShapeBitmapForClientPlacement(ClientRect, ShapeOrigin, Shape, Bitmap, Mask,
                                                         RenderLayers, Transformer, Zoom, aWindowScale);
    const float W = static_cast<float>(Bitmap.Width()), H = static_cast<float>(Bitmap.Height());
    // An empty raster leaves a bitmap without pixels and nothing to copy. Otherwise the target has
    // the bitmap's own size, so the copy is not scaled.
    if (W > 0 && H > 0)
        Canvas.DrawBitmap(Bitmap, {0, 0, W, H}, {float(P.X), float(P.Y), P.X + W, P.Y + H}, 1.0f, false);
    return P;
}

TPoint TktShapeBitmapFactory::RenderShapeToCanvas(const std::shared_ptr<IktShape>& Shape, TktCanvas& Canvas,
                                                  const TRect& Rect) {
    if (Rect.Width() <= 0 || Rect.Height() <= 0 || Shape->GetWidth() == 0 || Shape->GetHeight() == 0)
        return {};
    TktBitmapAgg Bitmap;
    // SizeBitmap raises for a side over the cap, so both sides are limited first. It also clears
    // the bitmap, which RenderShapeFit does not do.
    SizeBitmap(Bitmap,
               {std::min(Rect.Width(), ShapeRasterMaxSide), std::min(Rect.Height(), ShapeRasterMaxSide)});
    RenderShapeFit(Shape, Bitmap, true);
    const float W = static_cast<float>(Bitmap.Width()), H = static_cast<float>(Bitmap.Height());
    Canvas.DrawBitmap(Bitmap, {0, 0, W, H},
                      {float(Rect.Left), float(Rect.Top), float(Rect.Right), float(Rect.Bottom)}, 1.0f,
                      false);
    return TPoint{Rect.Left, Rect.Top};
}

// Finds out by trying: the shape is fully rendered in memory, and an Exception raised on the way
// becomes the result. Other exception types pass through to the caller. Error is cleared first, so
// it is empty on success.
bool TktShapeBitmapFactory::ValidateShape(const std::shared_ptr<IktShape>& Shape, std::u16string& Error) {
    Error.clear();
    try {
        const auto R = TRenderFactory::NewShapeMemRenderer(Shape);
        R->Render(Shape, TPointF{0, 0}, AllLayers, 1.0f, 1.0f);
        // The value is not needed; asking for it makes a failure to work out the text rectangle
        // count as well.
        if (Shape->GetDefinesTextRect())
            (void)Shape->GetTextRect();
        return true;
    } catch (const Exception& E) {
        Error = E.Message();
        return false;
    }
}
