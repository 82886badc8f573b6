#include "graphics/canvas/KT.Agg2DBase.h"

#include "graphics/bitmap/KT.Bitmap.h"

#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_ellipse.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_gray.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_rounded_rect.h>
#include <agg_scanline_p.h>
#include <agg_trans_affine.h>

#include <algorithm>

// AGG's renderers take the pixel layout as a template parameter: one interface over the three.
class TktAggRenderer {
public:
    virtual ~TktAggRenderer() = default;
    virtual void Attach(uint8_t* Buffer, int32_t Width, int32_t Height, int32_t Stride) = 0;
    // Fills the path unless the fill is transparent, then strokes it unless the width is 0.
    template <class TPath>
    void Draw(TPath& Path, TAlphaColor Fill, TAlphaColor Line, double LineWidth,
              agg::line_join_e Join = agg::bevel_join) {
        if (Fill >> 24 != 0) {
            Ras.reset();
            Ras.add_path(Path);
            Render(Fill);
        }
        if (LineWidth > 0 && Line >> 24 != 0) {
            agg::conv_stroke<TPath> Stroke(Path);
            Stroke.width(LineWidth);
            Stroke.line_join(Join);
            Ras.reset();
            Ras.add_path(Stroke);
            Render(Line);
        }
    }

protected:
    virtual void Render(TAlphaColor Color) = 0;
    agg::rasterizer_scanline_aa<> Ras;
    agg::scanline_p8 Sl;
};

namespace {

template <class TPixFmt>
class TLayoutRenderer final : public TktAggRenderer {
public:
    TLayoutRenderer() : FPixels(FBuffer), FBase(FPixels) {}
    void Attach(uint8_t* Buffer, int32_t Width, int32_t Height, int32_t Stride) override {
        FBuffer.attach(Buffer, static_cast<unsigned>(Width), static_cast<unsigned>(Height), Stride);
        FPixels.attach(FBuffer);
        FBase.attach(FPixels);
    }

protected:
    void Render(TAlphaColor Color) override {
        const agg::rgba8 C(static_cast<uint8_t>(Color >> 16), static_cast<uint8_t>(Color >> 8),
                           static_cast<uint8_t>(Color), static_cast<uint8_t>(Color >> 24));
        agg::render_scanlines_aa_solid(Ras, Sl, FBase,
                                       typename TPixFmt::color_type(agg::rgba8(C).premultiply()));
    }

private:
    agg::rendering_buffer FBuffer;
    TPixFmt FPixels;
    agg::renderer_base<TPixFmt> FBase;
};

agg::path_storage RectPath(const TRectF& R) {
    agg::path_storage Path;
    Path.move_to(R.Left, R.Top);
    Path.line_to(R.Right, R.Top);
    Path.line_to(R.Right, R.Bottom);
    Path.line_to(R.Left, R.Bottom);
    Path.close_polygon();
    return Path;
}

TRectF ShrunkAtOrigin(const TRectF& R, float LineWidth) {
    const float H = LineWidth / 2;
    return {H, H, R.Width() - H, R.Height() - H};
}

} // namespace

TktAggLayout AggLayoutOf(TPixelFormat Format) noexcept {
    if (Format == TPixelFormat::BGRA)
        return TktAggLayout::BGRA;
    if (Format == TPixelFormat::L || Format == TPixelFormat::A)
        return TktAggLayout::Gray8;
    return TktAggLayout::RGBA;
}

TktAgg2DBase::TktAgg2DBase(TktAggLayout Layout) {
    switch (Layout) {
    case TktAggLayout::RGBA:
        FRenderer = std::make_unique<TLayoutRenderer<agg::pixfmt_rgba32_pre>>();
        break;
    case TktAggLayout::BGRA:
        FRenderer = std::make_unique<TLayoutRenderer<agg::pixfmt_bgra32_pre>>();
        break;
    case TktAggLayout::Gray8:
        FRenderer = std::make_unique<TLayoutRenderer<agg::pixfmt_gray8_pre>>();
        break;
    }
}

TktAgg2DBase::~TktAgg2DBase() = default;

void TktAgg2DBase::Attach(uint8_t* Buffer, int32_t Width, int32_t Height, int32_t Stride) {
    FRenderer->Attach(Buffer, Width, Height, Stride);
}

uint32_t TktAgg2DBase::ColorToAggColor(TAlphaColor Color) noexcept {
    return (Color & 0xFF00FF00u) | (Color & 0xFF) << 16 | (Color >> 16 & 0xFF);
}

uint32_t TktAgg2DBase::ColorToAggColor(TColor GdiColor, uint8_t Alpha) noexcept {
    return static_cast<uint32_t>(Alpha) << 24 | (static_cast<uint32_t>(GdiColor) & 0xFFFFFF);
}

void TktAgg2DBase::DrawLine(TAlphaColor Color, float x0, float y0, float x1, float y1, float LineWidth) {
    const float H = LineWidth / 2;
    agg::path_storage Path;
    Path.move_to(x0 + H, y0 + H);
    Path.line_to(x1 + H, y1 + H);
    FRenderer->Draw(Path, 0, Color, LineWidth);
}

void TktAgg2DBase::DrawRectangle(TAlphaColor BorderColor, TAlphaColor FillColor, const TRectF& R,
                                 float LineWidth, float CornerRadius) {
    const TRectF S = ShrunkAtOrigin(R, LineWidth);
    if (CornerRadius != 0) {
        agg::rounded_rect Shape(S.Left, S.Top, S.Right, S.Bottom, CornerRadius);
        Shape.normalize_radius();
        FRenderer->Draw(Shape, FillColor, BorderColor, LineWidth);
        return;
    }
    agg::path_storage Path = RectPath(S);
    FRenderer->Draw(Path, FillColor, BorderColor, LineWidth);
}

void TktAgg2DBase::DrawFrame(TAlphaColor BorderColor, TAlphaColor FillColor, const TRectF& R, float LineWidth,
                             float CornerRadius, double Angle, TktAggLineJoin Join) {
    agg::trans_affine Turn;
    const double cx = (R.Left + R.Right) / 2.0, cy = (R.Top + R.Bottom) / 2.0;
    Turn *= agg::trans_affine_translation(-cx, -cy);
    Turn *= agg::trans_affine_rotation(Angle * agg::pi / 180.0);
    Turn *= agg::trans_affine_translation(cx, cy);
    const agg::line_join_e join = Join == TktAggLineJoin::Round   ? agg::round_join
                                  : Join == TktAggLineJoin::Miter ? agg::miter_join
                                                                  : agg::bevel_join;
    if (CornerRadius != 0) {
        agg::rounded_rect Shape(R.Left, R.Top, R.Right, R.Bottom, CornerRadius);
        Shape.normalize_radius();
        agg::conv_transform<agg::rounded_rect> Turned(Shape, Turn);
        FRenderer->Draw(Turned, FillColor, BorderColor, LineWidth, join);
        return;
    }
    agg::path_storage Path = RectPath(R);
    agg::conv_transform<agg::path_storage> Turned(Path, Turn);
    FRenderer->Draw(Turned, FillColor, BorderColor, LineWidth, join);
}

void TktAgg2DBase::DrawCircle(TAlphaColor BorderColor, TAlphaColor FillColor, const TRectF& R,
                              float LineWidth) {
    const TRectF S = ShrunkAtOrigin(R, LineWidth);
    agg::ellipse Shape((S.Left + S.Right) / 2, (S.Top + S.Bottom) / 2, S.Width() / 2, S.Height() / 2);
    FRenderer->Draw(Shape, FillColor, BorderColor, LineWidth);
}

void TktAgg2DBase::DrawPolygon(TAlphaColor BorderColor, TAlphaColor FillColor,
                               const std::vector<TPoint>& Points, float LineWidth) {
    if (Points.empty())
        return;
    const float H = LineWidth / 2;
    agg::path_storage Path;
    Path.move_to(Points[0].X + H, Points[0].Y + H);
    for (size_t I = 1; I < Points.size(); ++I)
        Path.line_to(Points[I].X + H, Points[I].Y + H);
    Path.close_polygon();
    FRenderer->Draw(Path, FillColor, BorderColor, LineWidth);
}

void TktAgg2DBase::DrawCaret(TAlphaColor Color, const TPointF& pt1, const TPointF& pt2, const TPointF& pt3) {
    agg::path_storage Path;
    Path.move_to(pt1.X, pt1.Y);
    Path.line_to(pt2.X, pt2.Y);
    Path.line_to(pt3.X, pt3.Y);
    FRenderer->Draw(Path, 0, Color, 1);
}

void AttachTo(const TktBitmapData& Data, TktAgg2DBase& Agg) {
    Agg.Attach(Data.LowestRow(), Data.Width, Data.Height, Data.Pitch);
}

TktBitmapAggMapping::TktBitmapAggMapping(TktBitmap& Bitmap, TMapAccess Access) : FBitmap(Bitmap) {
    if (!FBitmap.Map(Access, FData))
        return;
    FAgg = std::make_unique<TktAgg2DBase>(AggLayoutOf(FData.PixelFormat()));
    AttachTo(FData, *FAgg);
}

TktBitmapAggMapping::~TktBitmapAggMapping() {
    if (FAgg)
        FBitmap.Unmap(FData);
}

namespace KTBitmapDataDraw {

namespace {

template <class F>
void WithRenderer(const TktBitmapData& Data, F&& Draw) {
    if (Data.Data == nullptr || Data.Width <= 0 || Data.Height <= 0 || Data.BytesPerPixel == 0)
        return;
    TktAgg2DBase Agg(AggLayoutOf(Data.PixelFormat()));
    AttachTo(Data, Agg);
    Draw(Agg);
}

TRectF ToRectF(const TRect& R) {
    return {static_cast<float>(R.Left), static_cast<float>(R.Top), static_cast<float>(R.Right),
            static_cast<float>(R.Bottom)};
}

} // namespace

void DrawLine(const TktBitmapData& Data, TAlphaColor Color, float x0, float y0, float x1, float y1) {
    WithRenderer(Data, [&](TktAgg2DBase& Agg) { Agg.DrawLine(Color, x0, y0, x1, y1, 1); });
}

void DrawRectangle(const TktBitmapData& Data, TAlphaColor BorderColor, TAlphaColor FillColor, const TRect& R,
                   float LineWidth, float CornerRadius) {
    WithRenderer(Data, [&](TktAgg2DBase& Agg) {
        Agg.DrawRectangle(BorderColor, FillColor, ToRectF(R), LineWidth, CornerRadius);
    });
}

void DrawCircle(const TktBitmapData& Data, TAlphaColor BorderColor, TAlphaColor FillColor, const TRect& R,
                float LineWidth) {
    WithRenderer(Data,
                 [&](TktAgg2DBase& Agg) { Agg.DrawCircle(BorderColor, FillColor, ToRectF(R), LineWidth); });
}

void DrawPolygon(const TktBitmapData& Data, TAlphaColor BorderColor, TAlphaColor FillColor,
                 const std::vector<TPoint>& Points, float LineWidth) {
    WithRenderer(Data,
                 [&](TktAgg2DBase& Agg) { Agg.DrawPolygon(BorderColor, FillColor, Points, LineWidth); });
}

void DrawCaret(const TktBitmapData& Data, TAlphaColor Color, const TPointF& pt1, const TPointF& pt2,
               const TPointF& pt3) {
    WithRenderer(Data, [&](TktAgg2DBase& Agg) { Agg.DrawCaret(Color, pt1, pt2, pt3); });
}

} // namespace KTBitmapDataDraw
