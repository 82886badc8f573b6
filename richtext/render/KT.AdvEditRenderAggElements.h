#pragma once
// The 8-bit masks of one render's items: text fill, stroke and shadow of each run, assembled
// from per-glyph masks and kept in the job's caches. A run's mask lies in run pixel space: the
// item's origin at its quarter-pixel fraction SubPixel; ValidLinePixelBounds is the item's
// rectangle there, up to which continued underlines and strike-throughs reach.
#include "richtext/render/KT.AdvEditRenderAggJob.h"

#include <functional>

class TaeRenderAggElements {
public:
    explicit TaeRenderAggElements(TaeRenderJob& RenderJob);

    // Never null; empty for an item without ink. Raise EMaskTooLarge for a mask that would not
    // fit one buffer.
    PaeCachedBitmap GetElement_Mask_RunTextFill(IaeFormattedItemVectorAGG& Item, const TPointF& SubPixel,
                                                const TRect& ValidLinePixelBounds);
    PaeCachedBitmap GetElement_Mask_RunStroke(IaeFormattedItemVectorAGG& Item, const TPointF& SubPixel,
                                              const TRect& ValidLinePixelBounds);
    PaeCachedBitmap GetElement_Mask_Shadow(IaeFormattedItemVectorAGG& Item, const TPointF& SubPixel,
                                           const TRect& ValidLinePixelBounds);

    // Decoration bands in item layout units.
    static void GetUnderscoreRect(const IaeFormattedItem& Item, double& X1, double& Y1, double& X2,
                                  double& Y2);
    static void GetStrikethroughRect(const IaeFormattedItem& Item, double& X1, double& Y1, double& X2,
                                     double& Y2);
    // Splits a pixel position into whole pixels and a quarter-pixel fraction (towards zero).
    static void SubPixelAdjust(const TPointF& GridOrigin, TPointF& Pixel, TPointF& SubPixel);
    // Line width and mask outset of an item's stroke, in layout units.
    static void StrokeMetrics(const TaeTextAttributes& Attributes, const IktDPIHelper& DPIHelper,
                              double& Width, double& Outset);

private:
    using TGlyphMaskFunc =
        std::function<PaeCachedBitmap(IaeFormattedItemVectorAGG& Item, uint32_t Glyph,
                                      const TPointF& SubPixel, const agg::path_storage& Path)>;
    using TRunStepFunc = std::function<void(const PaeCachedBitmap& Mask, IaeFormattedItemVectorAGG& Item,
                                            const TPointF& SubPixel, const TRect& ValidLinePixelBounds)>;

    PaeCachedBitmap GlyphFillMask(IaeFormattedItemVectorAGG& Item, uint32_t Glyph, const TPointF& SubPixel,
                                  const agg::path_storage& Path);
    PaeCachedBitmap GlyphStrokeMask(IaeFormattedItemVectorAGG& Item, uint32_t Glyph, const TPointF& SubPixel,
                                    const agg::path_storage& Path);
    PaeCachedBitmap BuildRunMask(const TGlyphMaskFunc& GlyphMask, const TRunStepFunc& Decoration,
                                 const TRunStepFunc& PostStep, bool WithStrokeOutset,
                                 IaeFormattedItemVectorAGG& Item, const TPointF& SubPixel,
                                 const TRect& ValidLinePixelBounds);
    // Adds the decoration bands, in mask pixels, to the mask renderer's path (Mode 0, 1 or 2).
    void AddLineDecorationPath(TaeAggRenderer& Agg, IaeFormattedItem& Item, const TPointF& O, const TRect& V,
                               const TPoint& M, int32_t Mode, double E);
    TaeAggRenderer& GetAgg8bit(const PaeCachedBitmap& Mask);

    TaeAggRenderer FAgg8bit;
    TaeRenderJob& FRender;
    agg::path_storage FWorkPath;
};
