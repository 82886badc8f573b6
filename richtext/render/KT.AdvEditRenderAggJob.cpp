/*
 * Gathers what one render works with: the formatter's items that support the AGG vector interface,
 * the selection range, the colours in R, G, B, A order and the mapping from layout units to
 * destination pixels. The constructor does this once; afterwards the job lends out one renderer,
 * supplies its transform and merges reported rectangles into two separate raster bounds. Masks are
 * allocated through the job, so that a shortage of memory can be answered by emptying the mask
 * caches.
 */
#include "richtext/render/KT.AdvEditRenderAggJob.h"

#include "base/core/KT.Exceptions.h"

#include <algorithm>
#include <new>

void UnionInto(TRect& Bounds, const TRect& R) noexcept {
    // Without this test an empty {0, 0, 0, 0} would stretch bounds of {10, 20, 30, 40} to {0, 0,
    // 30, 40}.
    if (IsEmptyRect(R))
        return;
    if (IsEmptyRect(Bounds)) {
        Bounds = R;
        return;
    }
    Bounds = {std::min(Bounds.Left, R.Left), std::min(Bounds.Top, R.Top), std::max(Bounds.Right, R.Right),
              std::max(Bounds.Bottom, R.Bottom)};
}

bool RectsIntersect(const TRect& A, const TRect& B) noexcept {
    // Right and bottom edges are exclusive: spans 0 to 10 and 10 to 20 only touch, since 10 < 10
    // fails.
    return std::max(A.Left, B.Left) < std::min(A.Right, B.Right) &&
           std::max(A.Top, B.Top) < std::min(A.Bottom, B.Bottom);
}

TaeRenderJob::TaeRenderJob(TaeTextFormatterWin& AFormatter, double AScale, const TPointF& AOrigin,
                           bool OriginWasScaled, const PktDPIHelper& ADPIHelper, TaeRenderBitmapCache& ACache,
                           const TktBitmapData& ADest, bool EarlyClip, bool ASelectedTextOnly,
                           const TaeRenderColors& RenderColors)
    : FFormatter(AFormatter), FScale(AScale), FOrigin(AOrigin), FOriginWasScaled(OriginWasScaled),
      FDPIHelper(ADPIHelper->Clone()), FCache(ACache), FDest(ADest), FSelectedTextOnly(ASelectedTextOnly) {
    FFormatter.GetSelectionCharsForRenderer(FSelectedCharFirst, FSelectedCharLast);
    // Character positions count from 1 here, so a zero or negative end means no selection.
    FSelectionExists = FSelectedCharFirst >= 1 && FSelectedCharLast >= 1;
    auto take = [this](const PaeFormattedItem& Item) {
        // Items without the vector interface are dropped and do not appear in Items().
        if (auto v = std::dynamic_pointer_cast<IaeFormattedItemVectorAGG>(Item))
            FAggItems.push_back(std::move(v));
    };
    if (!EarlyClip) {
        const auto& all = FFormatter.GetAllFormattedItems();
        FAggItems.reserve(all.size());
        for (const auto& item : all)
            take(item);
    } else {
        // Inverts MapPoint to find the visible layout rectangle. With Scale 2, a scaled Origin.X
        // of -100 and a destination 800 wide, x is 50 and w is 400, so with the margin of 5 units
        // the items from 45 to 455 are enumerated.
        float x = -FOrigin.X, y = -FOrigin.Y;
        if (FOriginWasScaled)
            x /= static_cast<float>(FScale), y /= static_cast<float>(FScale);
        const float w = static_cast<float>(FDest.Width / FScale),
                    h = static_cast<float>(FDest.Height / FScale);
        FFormatter.EnumerateFormattedItemsClipped({x - 5, y - 5, x + w + 5, y + h + 5}, take);
    }
    const TPixelFormat f = FDest.PixelFormat();
    if (f != TPixelFormat::RGBA && f != TPixelFormat::BGRA)
        throw TraceRaise(Exception(u"Unsupported destination composition pixel format."));
    FAgg2D = std::make_unique<TaeAggRenderer>();
    FLayoutBoundsAllItems = MapRect(FFormatter.ItemsLayoutBounds());
    FHighlightFill = TAggRgba8::FromAlphaColor(RenderColors.SelectionFill);
    FHighlightText = TAggRgba8::FromAlphaColor(RenderColors.SelectionForeground);
    FTagFill = TAggRgba8::FromAlphaColor(RenderColors.TagFill);
    FTagStroke = TAggRgba8::FromAlphaColor(RenderColors.TagBorder);
    FTagFillSelected = TAggRgba8::FromAlphaColor(RenderColors.TagFillSelected);
    FTagStrokeSelected = TAggRgba8::FromAlphaColor(RenderColors.TagBorderSelected);
}

TPointF TaeRenderJob::MapPoint(const TPointF& P) const noexcept {
    const float s = static_cast<float>(FScale);
    return {P.X * s + FOrigin.X, P.Y * s + FOrigin.Y};
}

TRectF TaeRenderJob::MapRect(const TRectF& R) const noexcept {
    const TPointF a = MapPoint({R.Left, R.Top}), b = MapPoint({R.Right, R.Bottom});
    return {a.X, a.Y, b.X, b.Y};
}

TaeAggRenderer& TaeRenderJob::GetAndInitAgg() {
    // There is one renderer per job, so attaching again also resets the transform and path seen
    // through a reference from an earlier call.
    FAgg2D->Attach(FDest);
    return *FAgg2D;
}

void TaeRenderJob::FinalizeTransform(TaeAggRenderer& Agg) const {
    Agg.Transform() = FinalMatrix();
}

void TaeRenderJob::UpdateRasterBounds(const TRect& Rect) {
    UnionInto(FRasterBounds, Rect);
}

void TaeRenderJob::UpdateRasterBoundsNoEffects(const TRect& Rect) {
    UnionInto(FRasterBoundsNoEffects, Rect);
}

PaeCachedBitmap TaeRenderJob::SafeNewCacheableBitmapMask8(const TRect& PathBounds, uint8_t ClearValue) {
    try {
        return NewCachedBitmapMask8(PathBounds, ClearValue);
    } catch (const std::bad_alloc&) {
        // Only the caches' references go; masks the render still holds stay valid. The second
        // attempt stands outside the try, so a repeated failure reaches the caller.
        FCache.ClearCaches();
    }
    return NewCachedBitmapMask8(PathBounds, ClearValue);
}
