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

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <vector>

namespace {

// The device box a path is drawn into, grown by a margin that covers a stroke's width and joins.
struct TBox {
    double Left, Top, Right, Bottom;
    TBox Grown(double By) const { return {Left - By, Top - By, Right + By, Bottom + By}; }
};

TBox TargetBox(const TktBitmapData& D, double Margin) {
    return TBox{0, 0, static_cast<double>(D.Width), static_cast<double>(D.Height)}.Grown(Margin);
}

struct TPoint2 {
    double X, Y;
};

// A curve within this distance of the box is left to AGG's subdivision, which ends soon at that
// size; one reaching further is split here first, down to MaxSplitDepth halvings.
constexpr double NearDistance = 1 << 20;
constexpr int MaxSplitDepth = 128;

// Appends a curve from the current point P[0]. A part of it that keeps away from the box becomes
// its chord: the region between the two lies in the part's hull, outside the box, so no pixel's
// winding changes.
void AddCurve(agg::path_storage& S, const TPoint2 (&P)[4], const TBox& Box, int Depth) {
    double L = P[0].X, T = P[0].Y, R = L, B = T;
    for (const TPoint2& Q : P) {
        L = std::min(L, Q.X);
        R = std::max(R, Q.X);
        T = std::min(T, Q.Y);
        B = std::max(B, Q.Y);
    }
    if (R < Box.Left || L > Box.Right || B < Box.Top || T > Box.Bottom || Depth >= MaxSplitDepth) {
        S.line_to(P[3].X, P[3].Y);
        return;
    }
    const TBox Near = Box.Grown(NearDistance);
    if (L >= Near.Left && R <= Near.Right && T >= Near.Top && B <= Near.Bottom) {
        S.curve4(P[1].X, P[1].Y, P[2].X, P[2].Y, P[3].X, P[3].Y);
        return;
    }
    const auto Mid = [](const TPoint2& A, const TPoint2& C) {
        return TPoint2{(A.X + C.X) / 2, (A.Y + C.Y) / 2};
    };
    const TPoint2 P01 = Mid(P[0], P[1]), P12 = Mid(P[1], P[2]), P23 = Mid(P[2], P[3]);
    const TPoint2 P012 = Mid(P01, P12), P123 = Mid(P12, P23), Half = Mid(P012, P123);
    AddCurve(S, {P[0], P01, P012, Half}, Box, Depth + 1);
    AddCurve(S, {Half, P123, P23, P[3]}, Box, Depth + 1);
}

// The path in device pixels through M; false, and nothing added, when a point is not finite.
bool AddToAgg(agg::path_storage& S, const TPathData& Path, const agg::trans_affine& M, const TBox& Box) {
    const auto& Pts = Path.Points();
    std::vector<TPoint2> Device(Pts.size());
    for (size_t i = 0; i < Pts.size(); ++i) {
        double X = Pts[i].Point.X, Y = Pts[i].Point.Y;
        M.transform(&X, &Y);
        if (!std::isfinite(X) || !std::isfinite(Y))
            return false;
        Device[i] = {X, Y};
    }
    TPoint2 Current{0, 0};
    for (size_t i = 0; i < Pts.size(); ++i) {
        const TPoint2& P = Device[i];
        switch (Pts[i].Kind) {
        case TPathPointKind::MoveTo:
            S.move_to(P.X, P.Y);
            Current = P;
            break;
        case TPathPointKind::LineTo:
            S.line_to(P.X, P.Y);
            Current = P;
            break;
        case TPathPointKind::CurveTo:
            if (i + 2 < Pts.size()) {
                if (S.total_vertices() == 0)
                    S.move_to(Current.X, Current.Y);
                AddCurve(S, {Current, P, Device[i + 1], Device[i + 2]}, Box, 0);
                Current = Device[i + 2];
                i += 2;
            }
            break;
        case TPathPointKind::Close:
            S.close_polygon();
            break;
        }
    }
    return true;
}

agg::rgba8 AggColor(TAlphaColor C) {
    return agg::rgba8((C >> 16) & 0xFF, (C >> 8) & 0xFF, C & 0xFF, (C >> 24) & 0xFF).premultiply();
}

agg::trans_affine AggMatrix(const TMatrix& M) {
    return agg::trans_affine(M.m11, M.m12, M.m21, M.m22, M.m31, M.m32);
}

// Stores Count copies of Word: the C library's wide-character fill, its units being 32 bits here,
// is vectorised where a plain loop is not at this optimisation level.
void FillWords(uint32_t* Words, size_t Count, uint32_t Word) {
    static_assert(sizeof(wchar_t) == sizeof(uint32_t));
    std::wmemset(reinterpret_cast<wchar_t*>(Words), static_cast<wchar_t>(Word), Count);
}

template <class TSource>
void Rasterise(const TktBitmapData& D, TSource& Source, TAlphaColor Color) {
    agg::rendering_buffer Buffer(D.Data, D.Width, D.Height, D.Pitch);
    agg::pixfmt_bgra32_pre Pixels(Buffer);
    agg::renderer_base<agg::pixfmt_bgra32_pre> Base(Pixels);
    // Clipped to the target in double before the rasteriser's fixed point, which far coordinates
    // would overflow.
    agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> Raster;
    Raster.clip_box(0, 0, D.Width, D.Height);
    agg::scanline_p8 Scanline; // packed: runs of full cover are filled as spans
    Raster.filling_rule(agg::fill_non_zero);
    Raster.add_path(Source);
    const agg::rgba8 Colour = AggColor(Color);
    if (Colour.a != 255) {
        agg::render_scanlines_aa_solid(Raster, Scanline, Base, Colour);
        return;
    }
    // An opaque colour's runs of full cover are stores of one word, which the compiler widens;
    // AGG's blender writes them a byte at a time. Only the edges' partial cover is blended.
    if (!Raster.rewind_scanlines())
        return;
    Scanline.reset(Raster.min_x(), Raster.max_x());
    while (Raster.sweep_scanline(Scanline)) {
        const int Y = Scanline.y();
        if (Y < 0 || Y >= D.Height)
            continue;
        auto* Row = reinterpret_cast<uint32_t*>(D.Data + static_cast<ptrdiff_t>(Y) * D.Pitch);
        auto Span = Scanline.begin();
        for (unsigned n = Scanline.num_spans(); n > 0; --n, ++Span) {
            if (Span->len > 0) {
                Base.blend_solid_hspan(Span->x, Y, Span->len, Colour, Span->covers);
                continue;
            }
            const int X1 = std::max<int>(Span->x, 0), X2 = std::min<int>(Span->x - Span->len, D.Width);
            if (*Span->covers == agg::cover_full && X1 < X2)
                FillWords(Row + X1, static_cast<size_t>(X2 - X1), Color);
            else
                Base.blend_hline(Span->x, Y, Span->x - Span->len - 1, Colour, *Span->covers);
        }
    }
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
    if (!AddToAgg(Storage, Path, AggMatrix(FMatrix), TargetBox(FData, 1)))
        return;
    agg::conv_curve<agg::path_storage> Curves(Storage);
    Rasterise(FData, Curves, Color);
}

void TktShapeCanvas::DrawPath(const TPathData& Path, TAlphaColor Color, float Thickness,
                              TktShapePaintLineCap Cap, TktShapePaintLineJoin Join) {
    if (!FInScene || Path.IsEmpty() || !std::isfinite(Thickness))
        return;
    // A wider stroke covers any target it touches; AGG's round joins and caps take a point per
    // step of an angle that shrinks with the width, and at widths like 1e30 lose all precision.
    constexpr float MaxWidth = 1 << 16;
    Thickness = std::min(Thickness, MaxWidth);
    agg::path_storage Storage;
    // Miter joins reach out to twice the width at AGG's default limit.
    if (!AddToAgg(Storage, Path, AggMatrix(FMatrix), TargetBox(FData, 1 + 2 * std::fabs(Thickness))))
        return;
    agg::conv_curve<agg::path_storage> Curves(Storage);
    agg::conv_stroke<agg::conv_curve<agg::path_storage>> Stroke(Curves);
    Stroke.width(Thickness);
    Stroke.line_cap(Cap == TktShapePaintLineCap::slcRound ? agg::round_cap : agg::butt_cap);
    Stroke.line_join(Join == TktShapePaintLineJoin::sljRound   ? agg::round_join
                     : Join == TktShapePaintLineJoin::sljBevel ? agg::bevel_join
                                                               : agg::miter_join);
    Rasterise(FData, Stroke, Color);
}
