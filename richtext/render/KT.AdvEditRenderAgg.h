#pragma once
// TaeRenderAgg draws a formatted rich text into 32-bit pixels in a fixed order of layers: text
// backgrounds, tag backgrounds, selection background, shadows, outer strokes, text, top strokes,
// selection text, misspelling marks. Glyph-shaped layers blend cached 8-bit masks in the layer's
// colour; an item too large for masks is filled directly instead, never drawn from a mask with
// rows cut off. One render at a time per renderer; the caches may be shared between threads.
#include "graphics/bitmap/KT.Bitmap.h"
#include "richtext/render/KT.AdvEditRenderAggElements.h"

#include <cstdint>
#include <memory>
#include <vector>

enum class TaeRenderStage : uint8_t {
    rsUnknown,
    rsAllCharBitmaps,
    rsDrawBackground,
    rsDrawTextBG,
    rsDrawShadows,
    rsDrawStrokesOuter,
    rsDrawText,
    rsDrawStrokesTop,
    rsDrawTagBackground,
    rsDrawSelectionBG,
    rsDrawSelectionText,
    rsDrawMisspelledUnderline
};
// Bit 1 << ordinal for each stage.
using TaeRenderStageSet = uint16_t;
constexpr TaeRenderStageSet StageBit(TaeRenderStage S) noexcept {
    return TaeRenderStageSet(1u << int(S));
}
// Bit 0 spOutside, 1 spCenter, 2 spInside.
using TaeRenderStrokeSet = uint8_t;

struct TaeRenderBoundsInfo {
    TRectF UnclippedRender;
    TRect BitmapBounds;
    TPoint BitmapSize;
    TPointF BitmapInternalRenderOffset;
    bool ContentClipped = false;
};

// Items whose pixel area (layout area times the scale squared) exceeds this bypass the masks.
inline constexpr double MaxMaskedItemPixelArea = 65'610'000;
bool ItemExceedsMaskArea(const TRectF& LayoutBounds, double Scale) noexcept;

class TaeRenderAgg {
public:
    explicit TaeRenderAgg(PktDPIHelper DPIHelper = nullptr);

    // The masks' cache; none makes the renderer keep a cache of its own.
    TaeRenderBitmapCache* NonGlobalCache() const noexcept { return FNonGlobalCache; }
    void SetNonGlobalCache(TaeRenderBitmapCache* Value) noexcept { FNonGlobalCache = Value; }
    double Scale() const noexcept { return FScale; }
    void SetScale(double Value) noexcept { FScale = Value; }
    const PktDPIHelper& DPIHelper() const noexcept { return FDPIHelper; }
    bool HideSelection() const noexcept { return FHideSelection; }
    void SetHideSelection(bool V) noexcept { FHideSelection = V; }
    int32_t HighlightTemplateStyle() const noexcept { return FHilightTemplateStyle; }
    void SetHighlightTemplateStyle(int32_t V) noexcept { FHilightTemplateStyle = V; }
    bool UsePatternSelection() const noexcept { return FUsePatternSelection; }
    void SetUsePatternSelection(bool V) noexcept { FUsePatternSelection = V; }
    bool SelectionStyleBackgroundOnly() const noexcept { return FSelectionStyleBackgroundOnly; }
    void SetSelectionStyleBackgroundOnly(bool V) noexcept { FSelectionStyleBackgroundOnly = V; }
    bool Clip() const noexcept { return FClip; }
    void SetClip(bool V) noexcept { FClip = V; }
    bool SkipOverflow() const noexcept { return FSkipOverflow; }
    void SetSkipOverflow(bool V) noexcept { FSkipOverflow = V; }
    const TaeRenderColors& RenderColors() const noexcept { return FRenderColors; }
    void SetRenderColors(const TaeRenderColors& Value) noexcept;
    TRect LastRasterBounds() const noexcept { return FLastRenderRasterBounds; }
    TRect LastRasterBoundsTextOnly() const noexcept { return FLastRenderRasterBoundsNoEffects; }
    TRectF LastRenderFullToBitmapUnclipped() const noexcept { return FLastRenderFullToBitmapUnclipped; }
    bool LastRenderFullToBitmapContentWasClipped() const noexcept {
        return FLastRenderFullToBitmapContentWasClipped;
    }
    TRectF LastRenderLayoutBoundsAllItems() const noexcept { return FLastRenderLayoutBoundsAllItems; }
    // True when the last render drew an item without masks.
    bool SkippedOversizedItems() const noexcept { return FSkippedOversizedItems; }

    // Stage ordinals 3 to 11; other indexes read True and are ignored above 15.
    bool GetLayer(int32_t Index) const noexcept;
    void SetLayer(int32_t Index, bool Value) noexcept;
    bool LayerTextBG() const noexcept { return GetLayer(3); }
    void SetLayerTextBG(bool V) noexcept { SetLayer(3, V); }
    bool LayerShadows() const noexcept { return GetLayer(4); }
    void SetLayerShadows(bool V) noexcept { SetLayer(4, V); }
    bool LayerStrokesOuter() const noexcept { return GetLayer(5); }
    void SetLayerStrokesOuter(bool V) noexcept { SetLayer(5, V); }
    bool LayerText() const noexcept { return GetLayer(6); }
    void SetLayerText(bool V) noexcept { SetLayer(6, V); }
    bool LayerStrokesTop() const noexcept { return GetLayer(7); }
    void SetLayerStrokesTop(bool V) noexcept { SetLayer(7, V); }
    bool LayerTagBackground() const noexcept { return GetLayer(8); }
    void SetLayerTagBackground(bool V) noexcept { SetLayer(8, V); }
    bool LayerSelectionBG() const noexcept { return GetLayer(9); }
    void SetLayerSelectionBG(bool V) noexcept { SetLayer(9, V); }
    bool LayerSelectionText() const noexcept { return GetLayer(10); }
    void SetLayerSelectionText(bool V) noexcept { SetLayer(10, V); }
    bool LayerMisspelledUnderline() const noexcept { return GetLayer(11); }
    void SetLayerMisspelledUnderline(bool V) noexcept { SetLayer(11, V); }

    // Origin: destination pixel of layout point (0, 0). Raises "Formatter is not valid." for an
    // unformatted formatter.
    void Render(const TktBitmapData& DestData, TaeTextFormatterWin& Formatter, const TPointF& Origin,
                bool OriginWasScaled, TAlphaColor ClearColor, bool WantClear, bool ForSelectionDragDrop,
                bool AllowEarlyClipping);
    TaeRenderBoundsInfo GetRasterBoundsFast(TaeTextFormatterWin& Formatter, const TPointF& OriginOffset,
                                            const TRectF& ClientClipping);
    // Dest becomes a BGRA bitmap of the text's size (at least 1 x 1, at most 8100 x 8100); the
    // result is its place in the caller's pixel space.
    TRect RenderFullToBitmap(TktBitmap& Dest, const TPointF& OriginOffset, const TRectF& ClientClipping,
                             TaeTextFormatterWin& Formatter, TAlphaColor ClearColor);

    // A new bitmap (the caller's) of the selected text alone, in its own colours, grown by 10
    // units; null without a selection. SelectionBounds: the grown rectangle in layout units.
    TktBitmap* RenderSelectionToBitmap(TaeTextFormatterWin& Formatter, bool UseScale, TRect& SelectionBounds);

private:
    struct TLayerStyle {
        bool Visible = false;
        TColor Color = 0;
        double Opacity = 0;
        bool UseSelectedRange = false;
    };
    enum class TLayerKind : uint8_t { Shadows, Strokes, TextFill, SelectionTextFill };

    bool Skipped(TaeRenderStage S) const noexcept { return (FSkipRenderStages & StageBit(S)) != 0; }
    void RunLayers(TaeRenderJob& Job);
    bool IsHidden(IaeFormattedItem& Item) const;
    double OpacityFactor(IaeFormattedItem& Item) const;
    int32_t SelectionState(IaeFormattedItem& Item) const;
    void SelectedRange(IaeFormattedItem& Item, float& X1, float& X2) const;
    void ItemPosition(IaeFormattedItem& Item, bool Shadow, TPointF& P, TPointF& Pixel,
                      TPointF& SubPixel) const;
    TRectF DeviceRect(IaeFormattedItem& Item, const TPointF& P, bool Padded) const;
    TLayerStyle Style(TLayerKind Kind, IaeFormattedItem& Item, TaeRenderStrokeSet Strokes) const;
    void ComposeMasks(TLayerKind Kind, TaeRenderStrokeSet Strokes = 0);
    void Compose_Shadows();
    void Compose_Strokes(TaeRenderStrokeSet Strokes);
    void Compose_TextFill();
    void Compose_SelectionTextFill();
    void DrawTextBackgrounds();
    void DrawTagBackgrounds(bool SelectedStyleAllowed);
    void DrawSelectionBackground();
    void DrawOversizedItems();
    void DrawMisspellingMarks();
    TRect PixelArea(const TRectF& LayoutRect) const;

    TaeRenderBitmapCache* FNonGlobalCache = nullptr;
    std::unique_ptr<TaeRenderBitmapCache> FOwnCache;
    PktDPIHelper FDPIHelper;
    double FScale = 1.0;
    TaeRenderJob* FRendering = nullptr;
    TaeRenderStageSet FSkipRenderStages = 0;
    TaeRenderAggElements* FElements = nullptr;
    bool FHideSelection = false;
    int32_t FHilightTemplateStyle = -1;
    bool FClip = true;
    bool FSkipOverflow = false;
    bool FUsePatternSelection = true;
    bool FSelectionStyleBackgroundOnly = true;
    TRectF FLastRenderFullToBitmapUnclipped;
    bool FLastRenderFullToBitmapContentWasClipped = false;
    TRect FLastRenderRasterBounds, FLastRenderRasterBoundsNoEffects;
    TPointF FLastRenderOrigin;
    TRectF FLastRenderLayoutBoundsAllItems;
    bool FSkippedOversizedItems = false;
    std::vector<bool> FOversized; // per job item: drawn without masks
    TaeRenderColors FRenderColors;
    bool FRenderColorsSet = false;
};
