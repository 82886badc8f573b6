/*
 * Draws antialiased paths into pixels owned by the caller, using AGG. Attach comes first and
 * resets transform, path and clip; AssignPath replaces the current path and RectangleF adds to it.
 * FillPath and StrokePath both go through RenderAny, which flattens curves, applies the transform
 * and picks the pixel format for Render. Drawing leaves the path in place, so one path can be
 * filled and then stroked.
 */
#include "richtext/render/KT.Agg2DHelper.h"

#include "base/core/KT.Exceptions.h"

#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_pixfmt_gray.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include <algorithm>
#include <cmath>
#include <cstring>

TRect PathPixelBounds(const agg::path_storage& Path, const TPointF& SubPixel, double Outset, double Scale) {
    if (Path.total_vertices() == 0)
        return {};
    double x1 = 1e300, y1 = 1e300, x2 = -1e300, y2 = -1e300;
    for (unsigned i = 0; i < Path.total_vertices(); ++i) {
        double x, y;
        // End and close commands carry no point. Control points do count, so a curve's box may be
        // larger than the curve but not smaller.
        if (!agg::is_vertex(Path.vertex(i, &x, &y)))
            continue;
        x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
    }
    if (x1 > x2)
        return {};
    // Outset is in path units and SubPixel in pixels; both sides round outward after half a pixel
    // of margin. With x from 2 to 10, Outset 1, Scale 2 and SubPixel.X 0.25, the box runs from
    // floor(1.75) = 1 to ceil(22.75) = 23.
    return {static_cast<int32_t>(std::floor(Scale * (x1 - Outset) - 0.5 + SubPixel.X)),
            static_cast<int32_t>(std::floor(Scale * (y1 - Outset) - 0.5 + SubPixel.Y)),
            static_cast<int32_t>(std::ceil(Scale * (x2 + Outset) + 0.5 + SubPixel.X)),
            static_cast<int32_t>(std::ceil(Scale * (y2 + Outset) + 0.5 + SubPixel.Y))};
}

void AddRectPath(agg::path_storage& Path, double X1, double Y1, double X2, double Y2) {
    Path.move_to(X1, Y1);
    Path.line_to(X2, Y1);
    Path.line_to(X2, Y2);
    Path.line_to(X1, Y2);
    Path.line_to(X1, Y1);
    // Closing makes a stroke join at the starting corner instead of ending there twice.
    Path.close_polygon();
}

TaeAggRenderer::TaeAggRenderer() = default;
TaeAggRenderer::~TaeAggRenderer() = default;

void TaeAggRenderer::Attach(const TktBitmapData& Data) {
    // Rejects other formats before any member changes, so a throw leaves the previous target
    // attached.
    switch (Data.PixelFormat()) {
    case TPixelFormat::L:
    case TPixelFormat::A:
    case TPixelFormat::RGBA:
    case TPixelFormat::BGRA:
        break;
    default:
        throw TraceRaise(Exception(u"Unsupported pixel format."));
    }
    FData = Data;
    FTransform.reset();
    FPath.remove_all();
    FClip = {0, 0, Data.Width, Data.Height};
}

template <class TPixFmt, class TColorT, class TPath>
void TaeAggRenderer::Render(TPath& Path, const TColorT& Color) {
    if (!FData.Data || FData.Width <= 0 || FData.Height <= 0 || FClip.Right <= FClip.Left ||
        FClip.Bottom <= FClip.Top)
        return;
    agg::rendering_buffer buffer(FData.Data, FData.Width, FData.Height, FData.Pitch);
    TPixFmt pixf(buffer);
    agg::renderer_base<TPixFmt> base(pixf);
    // The renderer's clip box includes its last pixel, hence the -1; the rasterizer's box is made
    // of coordinates and takes the edges as they are.
    base.clip_box(FClip.Left, FClip.Top, FClip.Right - 1, FClip.Bottom - 1);
    agg::rasterizer_scanline_aa<> ras;
    ras.clip_box(FClip.Left, FClip.Top, FClip.Right, FClip.Bottom);
    ras.add_path(Path);
    agg::scanline_u8 sl;
    agg::render_scanlines_aa_solid(ras, sl, base, Color);
}

void TaeAggRenderer::RenderAny(bool Stroke, uint32_t Ink, double LineWidth, TaeStrokeJoin Join) {
    // Glyph outlines hold quadratic and cubic segments: flattened here, finely enough for the
    // pixels they land on, or their control points would be drawn as corners.
    using TCurves = agg::conv_curve<agg::path_storage>;
    TCurves curves(FPath);
    // The lower limit keeps a degenerate transform from giving a zero scale.
    curves.approximation_scale(std::max(FTransform.scale(), 1e-3));
    agg::conv_transform<TCurves> fillPath(curves, FTransform);
    agg::conv_stroke<TCurves> stroke(curves);
    stroke.approximation_scale(std::max(FTransform.scale(), 1e-3));
    stroke.width(LineWidth);
    stroke.line_join(Join == TaeStrokeJoin::sjMiter   ? agg::miter_join
                     : Join == TaeStrokeJoin::sjBevel ? agg::bevel_join
                                                      : agg::round_join);
    // The stroke is built before the transform, so LineWidth is in path units: width 2 under a
    // scale of 3 covers 6 pixels.
    agg::conv_transform<agg::conv_stroke<TCurves>> strokePath(stroke, FTransform);
    // The null pointer only carries the pixel format's type and is never dereferenced.
    auto draw = [&](auto* PixFmtTag, const auto& Color) {
        using TPixFmt = std::remove_pointer_t<decltype(PixFmtTag)>;
        if (Stroke)
            Render<TPixFmt>(strokePath, Color);
        else
            Render<TPixFmt>(fillPath, Color);
    };
    const agg::rgba8 rgba(static_cast<uint8_t>(Ink >> 16), static_cast<uint8_t>(Ink >> 8),
                          static_cast<uint8_t>(Ink), static_cast<uint8_t>(Ink >> 24));
    switch (FData.PixelFormat()) {
    case TPixelFormat::RGBA:
        draw(static_cast<agg::pixfmt_rgba32*>(nullptr), rgba);
        break;
    case TPixelFormat::BGRA:
        draw(static_cast<agg::pixfmt_bgra32*>(nullptr), rgba);
        break;
    default:
        // One-byte formats take the low byte of Ink as their value, whereas ClearAll takes the top
        // byte of its colour.
        draw(static_cast<agg::pixfmt_gray8*>(nullptr), agg::gray8(static_cast<uint8_t>(Ink)));
        break;
    }
}

void TaeAggRenderer::AssignPath(const agg::path_storage& Path) {
    FPath.remove_all();
    // The cast is needed because concat_path takes a non-const source; it copies the vertices.
    FPath.concat_path(const_cast<agg::path_storage&>(Path));
}

// Moves a point to the centre of its pixel, where a one-pixel line stays sharp. Under a scale of
// 2, x = 3.2 maps to 6.4, snaps to 6.5 and returns as 3.25. The transform must be invertible.
void TaeAggRenderer::AlignPoint(double& X, double& Y) const {
    FTransform.transform(&X, &Y);
    X = std::floor(X) + 0.5;
    Y = std::floor(Y) + 0.5;
    FTransform.inverse_transform(&X, &Y);
}

void TaeAggRenderer::RectangleF(const TRectF& Rect, bool AlignToPixels) {
    double x1 = Rect.Left, y1 = Rect.Top, x2 = Rect.Right, y2 = Rect.Bottom;
    if (AlignToPixels) {
        AlignPoint(x1, y1);
        AlignPoint(x2, y2);
    }
    AddRectPath(FPath, x1, y1, x2, y2);
}

void TaeAggRenderer::FillPath(uint32_t Ink) {
    RenderAny(false, Ink, 0, TaeStrokeJoin::sjRound);
}

void TaeAggRenderer::StrokePath(uint32_t Ink, double LineWidth, TaeStrokeJoin Join) {
    RenderAny(true, Ink, LineWidth, Join);
}

// Fills the whole bitmap, whatever the clip or transform. Rows are written one at a time because
// Pitch may exceed the bytes of a row.
void TaeAggRenderer::ClearAll(TAlphaColor Color) {
    if (!FData.Data || FData.Width <= 0)
        return;
    const uint8_t a = Color >> 24, r = Color >> 16, g = Color >> 8, b = Color;
    const bool bgra = FData.PixelFormat() == TPixelFormat::BGRA;
    const uint8_t px[4] = {bgra ? b : r, g, bgra ? r : b, a};
    const size_t rowBytes = static_cast<size_t>(FData.Width) * FData.BytesPerPixel;
    for (int32_t y = 0; y < FData.Height; ++y) {
        uint8_t* p = FData.Data + static_cast<ptrdiff_t>(y) * FData.Pitch;
        if (FData.BytesPerPixel == 1) {
            std::memset(p, a, rowBytes);
        } else if (Color == 0) {
            std::memset(p, 0, rowBytes);
        } else {
            // One pixel, then the filled part doubled until the row is full.
            std::memcpy(p, px, 4);
            for (size_t done = 4; done < rowBytes;) {
                // Never more than is already filled, so source and target do not overlap. A row of
                // 20 bytes grows from 4 to 8, 16 and 20.
                const size_t n = std::min(done, rowBytes - done);
                std::memcpy(p + done, p, n);
                done += n;
            }
        }
    }
}
