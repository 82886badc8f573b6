#pragma once
// The state of one render: the items to draw, the destination, the layout-to-pixel transform,
// the selection, the render colours and the pixel bounds touched so far. Also the colours editors
// hand to the text renderers.
#include "graphics/bitmap/KT.BitmapTypes.h"
#include "richtext/format/KT.AdvEditFormatterWin.h"
#include "richtext/render/KT.AdvEditRenderBitmapCache.h"
#include "richtext/render/KT.Agg2DHelper.h"

#include <memory>
#include <vector>

struct TaeRenderColors {
    TAlphaColor SelectionFill = 0;
    TAlphaColor SelectionForeground = 0;
    TAlphaColor MisspelledLine = 0;
    TAlphaColor TagFill = 0;
    TAlphaColor TagBorder = 0;
    TAlphaColor TagFillSelected = 0;
    TAlphaColor TagBorderSelected = 0;
    TAlphaColor BackgroundFill = 0;
};

// Bytes R, G, B, A.
struct TAggRgba8 {
    uint8_t R = 0, G = 0, B = 0, A = 0;
    static TAggRgba8 FromAlphaColor(TAlphaColor C) noexcept {
        return {static_cast<uint8_t>(C >> 16), static_cast<uint8_t>(C >> 8), static_cast<uint8_t>(C),
                static_cast<uint8_t>(C >> 24)};
    }
    TAlphaColor ToAlphaColor() const noexcept {
        return (uint32_t(A) << 24) | (uint32_t(R) << 16) | (uint32_t(G) << 8) | B;
    }
    bool IsSet() const noexcept { return R || G || B || A; }
};

using PaeFormattedItemVectorAGG = std::shared_ptr<IaeFormattedItemVectorAGG>;

class TaeRenderJob {
public:
    TaeRenderJob(TaeTextFormatterWin& AFormatter, double AScale, const TPointF& AOrigin, bool OriginWasScaled,
                 const PktDPIHelper& ADPIHelper, TaeRenderBitmapCache& ACache, const TktBitmapData& ADest,
                 bool EarlyClip, bool ASelectedTextOnly, const TaeRenderColors& RenderColors);

    TaeTextFormatterWin& Formatter() const noexcept { return FFormatter; }
    const std::vector<PaeFormattedItemVectorAGG>& Items() const noexcept { return FAggItems; }
    double Scale() const noexcept { return FScale; }
    TPointF Origin() const noexcept { return FOrigin; }
    const IktDPIHelper& DPIHelper() const noexcept { return *FDPIHelper; }
    TRect RasterBounds() const noexcept { return FRasterBounds; }
    TRect RasterBoundsNoEffects() const noexcept { return FRasterBoundsNoEffects; }
    TRectF LayoutBoundsAllItems() const noexcept { return FLayoutBoundsAllItems; }
    bool SelectedTextOnly() const noexcept { return FSelectedTextOnly; }
    TaeRenderBitmapCache& Cache() const noexcept { return FCache; }
    const TktBitmapData& Dest() const noexcept { return FDest; }
    int32_t SelectedCharFirst() const noexcept { return FSelectedCharFirst; }
    int32_t SelectedCharLast() const noexcept { return FSelectedCharLast; }
    bool SelectionExists() const noexcept { return FSelectionExists; }
    // Layout units to destination pixels: scaling by Scale, then translation by Origin.
    agg::trans_affine FinalMatrix() const noexcept {
        return agg::trans_affine_scaling(FScale) * agg::trans_affine_translation(FOrigin.X, FOrigin.Y);
    }
    TPointF MapPoint(const TPointF& P) const noexcept;
    TRectF MapRect(const TRectF& R) const noexcept;
    TAggRgba8 HighlightFill() const noexcept { return FHighlightFill; }
    TAggRgba8 HighlightText() const noexcept { return FHighlightText; }
    TAggRgba8 TagFill() const noexcept { return FTagFill; }
    TAggRgba8 TagStroke() const noexcept { return FTagStroke; }
    TAggRgba8 TagFillSelected() const noexcept { return FTagFillSelected; }
    TAggRgba8 TagStrokeSelected() const noexcept { return FTagStrokeSelected; }
    TAlphaColor SelPatternColorDark() const noexcept { return 0x7F000000u; }
    TAlphaColor SelPatternColorLight() const noexcept { return 0x7FFFFFFFu; }

    // The destination renderer, attached anew (identity transform, whole clip box, empty path).
    TaeAggRenderer& GetAndInitAgg();
    // Layout units to pixels on the renderer's transform.
    void FinalizeTransform(TaeAggRenderer& Agg) const;
    void UpdateRasterBounds(const TRect& Rect);
    void UpdateRasterBoundsNoEffects(const TRect& Rect);
    // A mask filled with ClearValue; on running out of memory the caches are cleared and the
    // mask tried once more.
    PaeCachedBitmap SafeNewCacheableBitmapMask8(const TRect& PathBounds, uint8_t ClearValue);

private:
    std::vector<PaeFormattedItemVectorAGG> FAggItems;
    std::unique_ptr<TaeAggRenderer> FAgg2D;
    TaeTextFormatterWin& FFormatter;
    double FScale;
    TPointF FOrigin;
    bool FOriginWasScaled;
    PktDPIHelper FDPIHelper;
    TRect FRasterBounds, FRasterBoundsNoEffects;
    TRectF FLayoutBoundsAllItems;
    TaeRenderBitmapCache& FCache;
    TktBitmapData FDest;
    int32_t FSelectedCharFirst = -1, FSelectedCharLast = -1;
    bool FSelectionExists = false;
    bool FSelectedTextOnly;
    TAggRgba8 FHighlightFill, FHighlightText, FTagFill, FTagStroke, FTagFillSelected, FTagStrokeSelected;
};

// Union that ignores empty rectangles.
void UnionInto(TRect& Bounds, const TRect& R) noexcept;
bool RectsIntersect(const TRect& A, const TRect& B) noexcept;
