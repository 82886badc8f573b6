/*
 * Builds the 8-bit coverage masks of a text run: its fill, its stroke and its blurred shadow. A
 * request first looks in the job's cache; on a miss, glyph masks are fetched or drawn, merged into
 * a run mask, joined by the underline and strikethrough bands, and stored. The stroke may be cut
 * with the fill, and the shadow is mixed from both. Mask bounds are pixels relative to the item's
 * whole-pixel position, so only the fraction of that position enters the keys. The rasteriser and
 * the work path are shared scratch state, so one object cannot serve two threads at once.
 */
#include "richtext/render/KT.AdvEditRenderAggElements.h"

#include "richtext/effects/KT.AdvEditBlur.h"
#include "richtext/render/KT.BitmapBlend.h"

#include <cmath>

namespace {

// Full coverage; masks carry no colour, so a colour change alone needs no new glyph shapes.
constexpr uint32_t Ink = 255;

bool Decorated(const TaeTextAttributes& A) {
    return A.IsUnderline() || A.IsStrikethrough();
}

TRect Offset(const TRect& R, int32_t DX, int32_t DY) {
    return {R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY};
}

} // namespace

TaeRenderAggElements::TaeRenderAggElements(TaeRenderJob& RenderJob) : FRender(RenderJob) {}

void TaeRenderAggElements::SubPixelAdjust(const TPointF& GridOrigin, TPointF& Pixel, TPointF& SubPixel) {
    auto split = [](float V, float& Whole, float& Frac) {
        const float g = std::trunc(V * 4) / 4;
        Whole = std::trunc(g);
        Frac = g - Whole;
    };
    split(GridOrigin.X, Pixel.X, SubPixel.X);
    split(GridOrigin.Y, Pixel.Y, SubPixel.Y);
}

// Width is what gets stroked along the outline, Outset how far it may reach beyond the glyph, both
// in layout units before scaling. A stroke is centred on its path, so a one-sided stroke is drawn
// at double width and its other half is covered or cut away later. A width of 3 gives 6 and 3
// outside, 3 and 1.5 centred, 6 and 0 inside.
void TaeRenderAggElements::StrokeMetrics(const TaeTextAttributes& Attributes, const IktDPIHelper& DPIHelper,
                                         double& Width, double& Outset) {
    const double w = Attributes.GetStrokeWidth(DPIHelper);
    switch (Attributes.GetStrokePosition()) {
    case TaeStrokePosition::spOutside:
        Width = 2 * w, Outset = w;
        break;
    case TaeStrokePosition::spCenter:
        Width = w, Outset = w / 2;
        break;
    case TaeStrokePosition::spInside:
        Width = 2 * w, Outset = 0;
        break;
    }
}

// The rectangle is in layout units from the item's origin, and the position is the middle of the
// band: position 12 with size 2 gives 11 to 13.
void TaeRenderAggElements::GetUnderscoreRect(const IaeFormattedItem& Item, double& X1, double& Y1, double& X2,
                                             double& Y2) {
    X1 = 0;
    X2 = Item.GetLayoutBounds().Width();
    Y1 = Item.UnderscorePosition() - Item.UnderscoreSize() / 2.0;
    Y2 = Y1 + Item.UnderscoreSize();
}

void TaeRenderAggElements::GetStrikethroughRect(const IaeFormattedItem& Item, double& X1, double& Y1,
                                                double& X2, double& Y2) {
    X1 = 0;
    X2 = Item.GetLayoutBounds().Width();
    Y1 = Item.StrikethroughPosition() - Item.StrikethroughSize() / 2.0;
    Y2 = Y1 + Item.StrikethroughSize();
}

// Points the single shared rasteriser at this mask. References from earlier calls are the same
// object and now draw here too, so finish drawing into one mask before asking for the next.
TaeAggRenderer& TaeRenderAggElements::GetAgg8bit(const PaeCachedBitmap& Mask) {
    FAgg8bit.Attach(Mask->GetBitmapData()); // raises for anything but L and A
    return FAgg8bit;
}

// SubPixel is the fraction left by SubPixelAdjust and belongs to the key, since the same glyph has
// different edge coverage at 0.25 and at 0.75.
PaeCachedBitmap TaeRenderAggElements::GlyphFillMask(IaeFormattedItemVectorAGG& Item, uint32_t Glyph,
                                                    const TPointF& SubPixel, const agg::path_storage& Path) {
    const double s = FRender.Scale();
    const auto key = THeader_Mask_Fill_Glyph::Create(s, Glyph, SubPixel, Item);
    PaeCachedBitmap mask;
    if (FRender.Cache().Masks_Fill_Glyph().GetIfExists(key, mask))
        return mask;
    const TRect r = PathPixelBounds(Path, SubPixel, 0, s);
    mask = FRender.SafeNewCacheableBitmapMask8(r, 0);
    if (!IsEmptyRect(r)) {
        TaeAggRenderer& agg = GetAgg8bit(mask);
        // Scaling comes first, so the translation is in pixels. It moves the corner of the bounds
        // to the bitmap's (0, 0): with r.Left = -2 and a fraction of 0.25, layout x 0 lands at
        // 2.25.
        agg.Transform() = agg::trans_affine_scaling(s) *
                          agg::trans_affine_translation(SubPixel.X - r.Left, SubPixel.Y - r.Top);
        agg.Path().concat_path(const_cast<agg::path_storage&>(Path));
        agg.FillPath(Ink);
    }
    // Empty masks are stored as well, so a glyph without visible pixels is measured only once per
    // key.
    FRender.Cache().Masks_Fill_Glyph().SetIfNotExists(key, mask);
    return mask;
}

// Works like GlyphFillMask, but the bounds grow by the stroke's outset. An inside stroke has
// outset 0, and its outer half is still present where it fits the bounds;
// GetElement_Mask_RunStroke removes it for the whole run.
PaeCachedBitmap TaeRenderAggElements::GlyphStrokeMask(IaeFormattedItemVectorAGG& Item, uint32_t Glyph,
                                                      const TPointF& SubPixel,
                                                      const agg::path_storage& Path) {
    const double s = FRender.Scale();
    const auto key = THeader_Mask_Stroke_Glyph::Create(s, Glyph, SubPixel, Item, FRender.DPIHelper());
    PaeCachedBitmap mask;
    if (FRender.Cache().Masks_Stroke_Glyph().GetIfExists(key, mask))
        return mask;
    const TaeTextAttributes& a = *Item.GetRenderAttributes();
    double width, outset;
    StrokeMetrics(a, FRender.DPIHelper(), width, outset);
    const TRect r = PathPixelBounds(Path, SubPixel, outset, s);
    mask = FRender.SafeNewCacheableBitmapMask8(r, 0);
    if (!IsEmptyRect(r)) {
        TaeAggRenderer& agg = GetAgg8bit(mask);
        agg.Transform() = agg::trans_affine_scaling(s) *
                          agg::trans_affine_translation(SubPixel.X - r.Left, SubPixel.Y - r.Top);
        agg.Path().concat_path(const_cast<agg::path_storage&>(Path));
        // The width is passed in pixels, hence the factor, although the transform already scales
        // the path.
        agg.StrokePath(Ink, width * s, a.GetStrokeJoin());
    }
    FRender.Cache().Masks_Stroke_Glyph().SetIfNotExists(key, mask);
    return mask;
}

// Works in two passes, because the bitmap can be allocated only when the union of all glyph and
// band bounds is known. The first pass collects glyph masks with their whole-pixel positions, the
// second blends them. With nothing to draw, the empty mask is returned and neither step function
// runs.
PaeCachedBitmap TaeRenderAggElements::BuildRunMask(const TGlyphMaskFunc& GlyphMask,
                                                   const TRunStepFunc& Decoration,
                                                   const TRunStepFunc& PostStep, bool WithStrokeOutset,
                                                   IaeFormattedItemVectorAGG& Item, const TPointF& SubPixel,
                                                   const TRect& ValidLinePixelBounds) {
    const TaeTextAttributes& a = *Item.GetRenderAttributes();
    const std::vector<uint16_t>& glyphs = Item.GetGlyphIndexes();
    const TAggPathList* paths = nullptr;
    std::vector<TPointF> translations;
    Item.GetGlyphPathsAgg(paths, translations);
    const double s = FRender.Scale();
    struct TPlaced {
        PaeCachedBitmap Mask;
        TPoint Pixel;
    };
    std::vector<TPlaced> placed;
    TRect bounds;
    const size_t n = paths ? std::min(paths->size(), translations.size()) : 0;
    for (size_t i = 0; i < n; ++i) {
        const agg::path_storage* path = (*paths)[i].get();
        if (!path || path->total_vertices() == 0)
            continue;
        // Glyph offsets are scaled, then added to the run's own fraction before splitting again.
        // An offset of 10.3 at scale 2 with fraction 0.25 gives 20.85, so the glyph's 0.75 variant
        // is placed at pixel 20.
        const TPointF p{static_cast<float>(translations[i].X * s + SubPixel.X),
                        static_cast<float>(translations[i].Y * s + SubPixel.Y)};
        TPointF pixel, frac;
        SubPixelAdjust(p, pixel, frac);
        PaeCachedBitmap m = GlyphMask(Item, i < glyphs.size() ? glyphs[i] : 0, frac, *path);
        if (m->GetIsEmpty())
            continue;
        const TPoint whole{static_cast<int32_t>(pixel.X), static_cast<int32_t>(pixel.Y)};
        UnionInto(bounds, Offset(m->GetPathBounds(), whole.X, whole.Y));
        placed.push_back({std::move(m), whole});
    }
    const bool decorate = Decoration && Decorated(a) && !IsEmptyRect(ValidLinePixelBounds);
    if (decorate) {
        // Stays 0 for fills; for strokes it widens the bounds so that the bands' outline fits into
        // the mask.
        double outset = 0, width;
        if (WithStrokeOutset)
            StrokeMetrics(a, FRender.DPIHelper(), width, outset);
        FWorkPath.remove_all();
        double x1, y1, x2, y2;
        if (a.IsUnderline()) {
            GetUnderscoreRect(Item, x1, y1, x2, y2);
            AddRectPath(FWorkPath, x1, y1, x2, y2);
        }
        if (a.IsStrikethrough()) {
            GetStrikethroughRect(Item, x1, y1, x2, y2);
            AddRectPath(FWorkPath, x1, y1, x2, y2);
        }
        UnionInto(bounds, PathPixelBounds(FWorkPath, SubPixel, outset, s));
    }
    PaeCachedBitmap run = FRender.SafeNewCacheableBitmapMask8(bounds, 0);
    if (IsEmptyRect(bounds))
        return run;
    const TktBitmapData dest = run->GetBitmapData();
    for (const TPlaced& g : placed) {
        const TRect pb = g.Mask->GetPathBounds();
        // Both bounds are relative to the run's origin, so subtracting the run's corner gives
        // bitmap coordinates. A glyph at pixel 20 with pb.Left -1 in a run starting at -2 goes to
        // column 21.
        BlendMask8(g.Mask->GetBitmapData(), dest, g.Pixel.X + pb.Left - bounds.Left,
                   g.Pixel.Y + pb.Top - bounds.Top, TMaskBlendMode::Union);
    }
    // The bands must come before the post step, which cuts with a fill mask that contains the
    // bands too.
    if (decorate)
        Decoration(run, Item, SubPixel, ValidLinePixelBounds);
    if (PostStep)
        PostStep(run, Item, SubPixel, ValidLinePixelBounds);
    return run;
}

// Leaves the bands in the rasteriser's path, in mask pixels; the caller fills or strokes them. O
// is the item's origin, V the valid line area and M the mask's corner. Mode 0 is for filling, 1
// for stroking the outline, 2 for clearing what lies under the bands. E is the overrun in pixels
// past the mask's edge.
void TaeRenderAggElements::AddLineDecorationPath(TaeAggRenderer& Agg, IaeFormattedItem& Item,
                                                 const TPointF& O, const TRect& V, const TPoint& M,
                                                 int32_t Mode, double E) {
    Agg.Path().remove_all();
    Agg.Transform().reset();
    TRect clip = Agg.ClipBox();
    const double s = FRender.Scale();
    const double width = Item.GetLayoutBounds().Width() * s;
    double left, right;
    // Only an item that starts the line style ends its band at its own edge. Otherwise the band
    // continues from a neighbour and runs to the line bounds, or past the mask in mode 2.
    if (Item.GetStartsDrawLineStyle()) {
        left = O.X - M.X;
    } else if (Mode == 2) {
        left = clip.Left - E;
    } else {
        left = V.Left - M.X;
        // The outline's short end must not show where the band continues. With old edge 0, line
        // bound 2, stroke width 4 and E = 5, the clip starts at 2 while the end lies at -5 and its
        // stroke covers -7 to -3, outside the clip.
        if (Mode == 1) { // cut the stroke exactly at the line bounds
            const int32_t old = clip.Left;
            clip.Left = static_cast<int32_t>(std::floor(left));
            left = old - E;
        }
    }
    if (Item.GetEndsDrawLineStyle()) {
        right = O.X + width - M.X;
    } else if (Mode == 2) {
        right = clip.Right + E;
    } else {
        right = V.Right - M.X;
        if (Mode == 1) {
            const int32_t old = clip.Right;
            clip.Right = static_cast<int32_t>(std::ceil(right));
            right = old + E;
        }
    }
    Agg.SetClipBox(clip);
    const TaeTextAttributes& a = *Item.GetRenderAttributes();
    // The transform was reset, so scaling is done by hand here. Position 12, size 1 and scale 2
    // with O.Y 0.5 and M.Y -10 give a band from 33.5 to 35.5.
    auto band = [&](double Position, double Size) {
        const double size = Size * s;
        const double y1 = O.Y - M.Y + Position * s - size / 2;
        AddRectPath(Agg.Path(), left, y1, right, y1 + size);
    };
    if (a.IsUnderline())
        band(Item.UnderscorePosition(), Item.UnderscoreSize());
    if (a.IsStrikethrough())
        band(Item.StrikethroughPosition(), Item.StrikethroughSize());
}

// The line bounds are part of the key because continued bands end there: the same text with other
// bounds can need another mask.
PaeCachedBitmap TaeRenderAggElements::GetElement_Mask_RunTextFill(IaeFormattedItemVectorAGG& Item,
                                                                  const TPointF& SubPixel,
                                                                  const TRect& ValidLinePixelBounds) {
    const double s = FRender.Scale();
    const auto key = THeader_Mask_Fill_Run::Create(s, SubPixel, ValidLinePixelBounds, Item);
    PaeCachedBitmap mask;
    if (FRender.Cache().Masks_Fill_Run().GetIfExists(key, mask))
        return mask;
    auto glyph = [this](IaeFormattedItemVectorAGG& I, uint32_t G, const TPointF& S,
                        const agg::path_storage& P) { return GlyphFillMask(I, G, S, P); };
    auto decoration = [this](const PaeCachedBitmap& M, IaeFormattedItemVectorAGG& I, const TPointF& S,
                             const TRect& V) {
        TaeAggRenderer& agg = GetAgg8bit(M);
        const TRect pb = M->GetPathBounds();
        AddLineDecorationPath(agg, I, S, V, {pb.Left, pb.Top}, 0, 0);
        agg.FillPath(Ink);
    };
    mask = BuildRunMask(glyph, decoration, nullptr, false, Item, SubPixel, ValidLinePixelBounds);
    FRender.Cache().Masks_Fill_Run().SetIfNotExists(key, mask);
    return mask;
}

// Merges the glyphs' stroke masks, replaces them with the bands' outline where a band crosses, and
// finally cuts the result with the fill if only one side of the stroke may remain.
PaeCachedBitmap TaeRenderAggElements::GetElement_Mask_RunStroke(IaeFormattedItemVectorAGG& Item,
                                                                const TPointF& SubPixel,
                                                                const TRect& ValidLinePixelBounds) {
    const double s = FRender.Scale();
    const auto key =
        THeader_Mask_Stroke_Run::Create(s, SubPixel, ValidLinePixelBounds, Item, FRender.DPIHelper());
    PaeCachedBitmap mask;
    if (FRender.Cache().Masks_Stroke_Run().GetIfExists(key, mask))
        return mask;
    const TaeStrokePosition pos = Item.GetRenderAttributes()->GetStrokePosition();
    auto glyph = [this](IaeFormattedItemVectorAGG& I, uint32_t G, const TPointF& S,
                        const agg::path_storage& P) { return GlyphStrokeMask(I, G, S, P); };
    auto decoration = [this](const PaeCachedBitmap& M, IaeFormattedItemVectorAGG& I, const TPointF& S,
                             const TRect& V) {
        double width, outset;
        StrokeMetrics(*I.GetRenderAttributes(), FRender.DPIHelper(), width, outset);
        width *= FRender.Scale();
        const TRect pb = M->GetPathBounds();
        // Glyph strokes inside the bands go; the bands' outline is stroked in their place.
        PaeCachedBitmap scratch = FRender.SafeNewCacheableBitmapMask8(pb, 0);
        TaeAggRenderer& agg = GetAgg8bit(scratch);
        AddLineDecorationPath(agg, I, S, V, {pb.Left, pb.Top}, 2, width + 1);
        agg.FillPath(Ink);
        BlendMask8(scratch->GetBitmapData(), M->GetBitmapData(), 0, 0, TMaskBlendMode::Subtract);
        // This is the same rasteriser as agg, now aimed at the run mask; the scratch mask had to
        // be filled and subtracted first, or the new outline would be erased with the glyph
        // strokes.
        TaeAggRenderer& run = GetAgg8bit(M);
        AddLineDecorationPath(run, I, S, V, {pb.Left, pb.Top}, 1, width + 1);
        run.StrokePath(Ink, width, I.GetRenderAttributes()->GetStrokeJoin());
    };
    TRunStepFunc cut;
    // An inside stroke keeps only what overlaps the fill. The other case removes the fill, so a
    // width of 3 stroked as 6 leaves the outer 3 and nothing shows through transparent text. An
    // outer stroke under opaque text needs no cut, since the text is drawn over its inner half.
    if (key.TextIsTransparentWithOuterStroke || pos == TaeStrokePosition::spInside) {
        const TMaskBlendMode mode =
            pos == TaeStrokePosition::spInside ? TMaskBlendMode::Intersect : TMaskBlendMode::Subtract;
        cut = [this, mode](const PaeCachedBitmap& M, IaeFormattedItemVectorAGG& I, const TPointF& S,
                           const TRect& V) {
            // This may start a nested BuildRunMask that reuses the rasteriser and the work path;
            // that works because the outer call is done with both when its post step runs.
            PaeCachedBitmap fill = GetElement_Mask_RunTextFill(I, S, V);
            const TRect fb = fill->GetPathBounds(), mb = M->GetPathBounds();
            BlendMask8(fill->GetBitmapData(), M->GetBitmapData(), fb.Left - mb.Left, fb.Top - mb.Top, mode);
        };
    }
    mask = BuildRunMask(glyph, decoration, cut, true, Item, SubPixel, ValidLinePixelBounds);
    FRender.Cache().Masks_Stroke_Run().SetIfNotExists(key, mask);
    return mask;
}

// Mixes stroke and fill into one mask, each weighted by its own alpha, and blurs the sum once. No
// shadow offset is applied here; the bounds stay relative to the text.
PaeCachedBitmap TaeRenderAggElements::GetElement_Mask_Shadow(IaeFormattedItemVectorAGG& Item,
                                                             const TPointF& SubPixel,
                                                             const TRect& ValidLinePixelBounds) {
    const double s = FRender.Scale();
    const auto key =
        THeader_Mask_Shadow_Run::Create(s, SubPixel, ValidLinePixelBounds, Item, FRender.DPIHelper());
    PaeCachedBitmap mask;
    if (FRender.Cache().Masks_Run_Shadows().GetIfExists(key, mask))
        return mask;
    const TShadowDetails& d = key.ShadowDetails;
    PaeCachedBitmap fill, stroke;
    // A part with alpha 0 is neither built nor counted in the bounds.
    if (d.TextFillAlpha != 0)
        fill = GetElement_Mask_RunTextFill(Item, SubPixel, ValidLinePixelBounds);
    if (d.StrokeAlpha != 0)
        stroke = GetElement_Mask_RunStroke(Item, SubPixel, ValidLinePixelBounds);
    TRect bounds;
    for (const auto* m : {&stroke, &fill})
        if (*m && !(*m)->GetIsEmpty())
            UnionInto(bounds, (*m)->GetPathBounds());
    // Room for the blur to spread on each side. Empty bounds must stay empty: growing them by a
    // radius of 4 would give a blank 8 x 8 mask.
    if (!IsEmptyRect(bounds)) {
        const int32_t r = d.ScaledBlurRadius;
        bounds = {bounds.Left - r, bounds.Top - r, bounds.Right + r, bounds.Bottom + r};
    }
    mask = FRender.SafeNewCacheableBitmapMask8(bounds, 0);
    if (IsEmptyRect(bounds))
        return mask;
    TktBitmapData dest = mask->GetBitmapData();
    auto add = [&](const PaeCachedBitmap& M, uint8_t Alpha) {
        if (!M || M->GetIsEmpty())
            return;
        const TRect pb = M->GetPathBounds();
        BlendMask8Scaled(M->GetBitmapData(), dest, pb.Left - bounds.Left, pb.Top - bounds.Top, Alpha);
    };
    add(stroke, d.StrokeAlpha);
    add(fill, d.TextFillAlpha);
    StackBlurMask8(dest, d.ScaledBlurRadius);
    FRender.Cache().Masks_Run_Shadows().SetIfNotExists(key, mask);
    return mask;
}
