#include "shapes/transform/KT.Shape.Canvas.h"

#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_p.h>
#include <agg_trans_affine.h>

namespace {

void AddToAgg(agg::path_storage& S, const TPathData& Path) {
    const auto& Pts = Path.Points();
    for (size_t i = 0; i < Pts.size(); ++i) {
        const TPointF& P = Pts[i].Point;
        switch (Pts[i].Kind) {
        case TPathPointKind::MoveTo:
            S.move_to(P.X, P.Y);
            break;
        case TPathPointKind::LineTo:
            S.line_to(P.X, P.Y);
            break;
        case TPathPointKind::CurveTo:
            if (i + 2 < Pts.size()) {
                S.curve4(P.X, P.Y, Pts[i + 1].Point.X, Pts[i + 1].Point.Y, Pts[i + 2].Point.X,
                         Pts[i + 2].Point.Y);
                i += 2;
            }
            break;
        case TPathPointKind::Close:
            S.close_polygon();
            break;
        }
    }
}

agg::rgba8 AggColor(TAlphaColor C) {
    return agg::rgba8((C >> 16) & 0xFF, (C >> 8) & 0xFF, C & 0xFF, (C >> 24) & 0xFF).premultiply();
}

agg::trans_affine AggMatrix(const TMatrix& M) {
    return agg::trans_affine(M.m11, M.m12, M.m21, M.m22, M.m31, M.m32);
}

template <class TSource>
void Rasterise(const TktBitmapData& D, TSource& Source, TAlphaColor Color) {
    agg::rendering_buffer Buffer(D.Data, D.Width, D.Height, D.Pitch);
    agg::pixfmt_bgra32_pre Pixels(Buffer);
    agg::renderer_base<agg::pixfmt_bgra32_pre> Base(Pixels);
    agg::rasterizer_scanline_aa<> Raster;
    agg::scanline_p8 Scanline; // packed: runs of full cover are filled as spans
    Raster.filling_rule(agg::fill_non_zero);
    Raster.add_path(Source);
    agg::render_scanlines_aa_solid(Raster, Scanline, Base, AggColor(Color));
}

} // namespace

bool TktShapeCanvas::BeginScene() {
    if (FInScene)
        return true;
    if (!FTarget || FTarget->Width() <= 0 || FTarget->Height() <= 0)
        return false;
    FInScene = FTarget->Map(TMapAccess::ReadWrite, FData);
    return FInScene;
}

void TktShapeCanvas::EndScene() {
    if (!FInScene)
        return;
    FTarget->Unmap(FData);
    FInScene = false;
}

void TktShapeCanvas::FillPath(const TPathData& Path, TAlphaColor Color) {
    if (!FInScene || Path.IsEmpty())
        return;
    agg::path_storage Storage;
    AddToAgg(Storage, Path);
    agg::trans_affine M = AggMatrix(FMatrix);
    agg::conv_transform<agg::path_storage> Placed(Storage, M);
    agg::conv_curve<agg::conv_transform<agg::path_storage>> Curves(Placed);
    Rasterise(FData, Curves, Color);
}

void TktShapeCanvas::DrawPath(const TPathData& Path, TAlphaColor Color, float Thickness,
                              TktShapePaintLineCap Cap, TktShapePaintLineJoin Join) {
    if (!FInScene || Path.IsEmpty())
        return;
    agg::path_storage Storage;
    AddToAgg(Storage, Path);
    agg::trans_affine M = AggMatrix(FMatrix);
    agg::conv_transform<agg::path_storage> Placed(Storage, M);
    agg::conv_curve<agg::conv_transform<agg::path_storage>> Curves(Placed);
    agg::conv_stroke<agg::conv_curve<agg::conv_transform<agg::path_storage>>> Stroke(Curves);
    Stroke.width(Thickness);
    Stroke.line_cap(Cap == TktShapePaintLineCap::slcRound ? agg::round_cap : agg::butt_cap);
    Stroke.line_join(Join == TktShapePaintLineJoin::sljRound   ? agg::round_join
                     : Join == TktShapePaintLineJoin::sljBevel ? agg::bevel_join
                                                               : agg::miter_join);
    Rasterise(FData, Stroke, Color);
}
