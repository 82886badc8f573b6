/*
 * Draws formatted text into a pixel buffer, layer by layer from back to front. Render picks a mask
 * cache, builds a job for the one call and lets RunLayers go through the stages; the layer methods
 * reach that job through FRendering, so they work only while Render is running. Text, strokes and
 * shadows go through ComposeMasks, which fetches an 8-bit mask for an item and blends it in the
 * layer's colour. Items too large for a mask are flagged in FOversized and filled as outlines
 * later. The two bitmap methods size a target first and then call Render on its mapped memory.
 */
#include "richtext/render/KT.AdvEditRenderAgg.h"

#include "base/core/KT.Exceptions.h"
#include "graphics/helpers/KT.DPIHelper.h"
#include "richtext/render/KT.BitmapBlend.h"

#include <agg_rounded_rect.h>

#include <algorithm>
#include <cmath>

namespace {

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The
// value has to fit in int32_t.
int32_t RoundI(double V) {
    return static_cast<int32_t>(std::nearbyint(V));
}

TRect RoundR(const TRectF& R) {
    return {RoundI(R.Left), RoundI(R.Top), RoundI(R.Right), RoundI(R.Bottom)};
}

// $00BBGGRR with an opacity to $AARRGGBB.
TAlphaColor ToAlpha(TColor C, uint8_t Alpha) {
    // Red and blue trade places: 0x0000FF, which is red, with an opacity of 200 gives 0xC8FF0000.
    const auto c = static_cast<uint32_t>(C);
    return (uint32_t(Alpha) << 24) | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Straight colour bytes moved towards S by a / 256, alpha gaining a, as a wash of the pixels.
void Wash(const TktBitmapData& D, const TRect& R, TAlphaColor Color) {
    const int32_t a = Color >> 24;
    const int32_t s[3] = {int32_t((Color >> 16) & 0xFF), int32_t((Color >> 8) & 0xFF), int32_t(Color & 0xFF)};
    const bool bgra = D.PixelFormat() == TPixelFormat::BGRA;
    // Both loops are clamped to the buffer, so the rectangle may reach past its edges. Pixels are
    // taken to be four bytes wide.
    for (int32_t y = std::max(R.Top, 0); y < std::min(R.Bottom, D.Height); ++y) {
        uint8_t* p = D.Data + static_cast<ptrdiff_t>(y) * D.Pitch;
        for (int32_t x = std::max(R.Left, 0); x < std::min(R.Right, D.Width); ++x) {
            uint8_t* px = p + 4 * x;
            for (int k = 0; k < 3; ++k) {
                // The source bytes are held in red, green, blue order and are read backwards for a
                // BGRA target.
                const int32_t t = s[bgra ? 2 - k : k];
                // With a = 128, a byte of 0 moving towards 255 becomes (128 * 255) >> 8 = 127.
                px[k] = static_cast<uint8_t>(px[k] + ((a * (t - px[k])) >> 8));
            }
            // Alpha grows as a + d - a * d, with the product rounded up so that the sum stays
            // within 255: 128 over 128 gives 128 + 128 - 64 = 192.
            px[3] = static_cast<uint8_t>(a + px[3] - ((a * px[3] + 255) >> 8));
        }
    }
}

const TaeRenderColors DefaultRenderColors{0xFF3399FFu, 0xFFFFFFFFu, 0xFFFF0000u, 0xFFF0F0F0u,
                                          0xFFA0A0A0u, 0xFF3399FFu, 0xFFA0A0A0u, 0xFFF0F0F0u};

} // namespace

// A 1000 x 20 item at scale 3 counts as 20,000 * 9 = 180,000 pixels. An area equal to the limit
// still gets a mask.
bool ItemExceedsMaskArea(const TRectF& LayoutBounds, double Scale) noexcept {
    // The pixel area grows with the square of the scale.
    return std::nearbyint(static_cast<double>(LayoutBounds.Width()) * LayoutBounds.Height() * Scale * Scale) >
           MaxMaskedItemPixelArea;
}

// A null helper is replaced by a default one, because GetRasterBoundsFast dereferences the member
// without a check.
TaeRenderAgg::TaeRenderAgg(PktDPIHelper DPIHelper) : FDPIHelper(std::move(DPIHelper)) {
    if (!FDPIHelper)
        FDPIHelper = std::make_shared<TktDPIHelper>();
}

void TaeRenderAgg::SetRenderColors(const TaeRenderColors& Value) noexcept {
    FRenderColors = Value;
    FRenderColorsSet = true;
}

// The set holds the stages to skip, so a layer is on while its bit is clear. An index outside 0 to
// 15 reads as on, and SetLayer ignores it.
bool TaeRenderAgg::GetLayer(int32_t Index) const noexcept {
    if (Index < 0 || Index > 15)
        return true;
    return (FSkipRenderStages & (1u << Index)) == 0;
}

void TaeRenderAgg::SetLayer(int32_t Index, bool Value) noexcept {
    if (Index < 0 || Index > 15)
        return;
    // Switching layer 2 off sets bit 4 in the skip set; switching it on clears that bit and leaves
    // the others alone.
    if (Value)
        FSkipRenderStages &= static_cast<TaeRenderStageSet>(~(1u << Index));
    else
        FSkipRenderStages |= static_cast<TaeRenderStageSet>(1u << Index);
}

// Raises if the formatter has not been formatted. An empty target or a scale that is zero,
// negative, infinite or NaN returns early, and the FLastRender fields then keep the values of the
// previous call.
void TaeRenderAgg::Render(const TktBitmapData& DestData, TaeTextFormatterWin& Formatter,
                          const TPointF& Origin, bool OriginWasScaled, TAlphaColor ClearColor, bool WantClear,
                          bool ForSelectionDragDrop, bool AllowEarlyClipping) {
    if (!Formatter.Formatted())
        throw TraceRaise(Exception(u"Formatter is not valid."));
    // Nothing to draw into, or nothing of the text at this scale.
    if (DestData.Width <= 0 || DestData.Height <= 0 || !(FScale > 0) || !std::isfinite(FScale))
        return;
    // The renderer's cache, else the process's default one, else one of its own.
    const std::shared_ptr<TaeRenderBitmapCache> global =
        FNonGlobalCache ? nullptr : GlobalRenderBitmapCache();
    // Created on first need and kept in the renderer, so later calls find the masks of earlier
    // ones.
    if (!FNonGlobalCache && !global && !FOwnCache)
        FOwnCache = std::make_unique<TaeRenderBitmapCache>();
    // The local shared pointer above keeps the process's cache alive for as long as this reference
    // is used.
    TaeRenderBitmapCache& cache = FNonGlobalCache ? *FNonGlobalCache : global ? *global : *FOwnCache;
    // This also raises FRenderColorsSet, so the defaults remain in force until the caller sets
    // other colours.
    if (!FRenderColorsSet)
        SetRenderColors(DefaultRenderColors);
    // Runs when a layer throws as well. Without it the stages added below for drag and drop would
    // stay skipped in later calls, and FRendering would point to a job that is gone.
    struct TRestore {
        TaeRenderAgg& R;
        TaeRenderStageSet Saved;
        ~TRestore() {
            R.FSkipRenderStages = Saved;
            R.FRendering = nullptr;
        }
    } restore{*this, FSkipRenderStages};
    // Declared before the job, so it is destroyed after it and spans all the drawing.
    TaeRenderBitmapCacheUse use(cache);
    // These stages are added to the ones the caller already skips; the guard above takes them out
    // again.
    if (ForSelectionDragDrop)
        FSkipRenderStages |=
            StageBit(TaeRenderStage::rsDrawShadows) | StageBit(TaeRenderStage::rsDrawStrokesOuter) |
            StageBit(TaeRenderStage::rsDrawStrokesTop) | StageBit(TaeRenderStage::rsDrawMisspelledUnderline);
    TaeRenderJob job(Formatter, FScale, Origin, OriginWasScaled, FDPIHelper, cache, DestData,
                     AllowEarlyClipping, ForSelectionDragDrop, FRenderColors);
    // From here on the layer methods and helpers such as SelectionState and ItemPosition may be
    // called.
    FRendering = &job;
    // Has to come before the first layer. Without WantClear the text is drawn over whatever the
    // target holds.
    if (WantClear)
        job.GetAndInitAgg().ClearAll(ClearColor);
    RunLayers(job);
    // Copied out because the job dies with this call. A throw from a layer skips these lines and
    // leaves the earlier results in place.
    FLastRenderRasterBounds = job.RasterBounds();
    FLastRenderRasterBoundsNoEffects = job.RasterBoundsNoEffects();
    FLastRenderOrigin = job.Origin();
    FLastRenderLayoutBoundsAllItems = job.LayoutBoundsAllItems();
}

// The order of the calls is the stacking order: what is drawn later covers what came before, so
// moving a stage changes the picture.
void TaeRenderAgg::RunLayers(TaeRenderJob& Job) {
    FSkippedOversizedItems = false;
    // One flag per item, indexed like Job.Items() and reset for each render. Once set, it keeps
    // the item out of all later mask layers.
    FOversized.assign(Job.Items().size(), false);
    TaeRenderAggElements elements(Job);
    FElements = &elements;
    // The elements object is a local, so the member pointing to it is cleared on the way out, also
    // after an exception.
    struct TClear {
        TaeRenderAggElements*& E;
        ~TClear() { E = nullptr; }
    } clear{FElements};
    // Skipping the selection background stage also turns off the recoloured selected text near the
    // end, since both depend on this flag. A highlighted template style counts as a selection even
    // when no characters are selected.
    const bool selectionVisible = !Skipped(TaeRenderStage::rsDrawSelectionBG) && !FHideSelection &&
                                  (Job.SelectionExists() || FHilightTemplateStyle >= 0);
    if (!Skipped(TaeRenderStage::rsDrawTextBG))
        DrawTextBackgrounds();
    if (!Skipped(TaeRenderStage::rsDrawTagBackground) && (Job.TagFill().IsSet() || Job.TagStroke().IsSet()))
        DrawTagBackgrounds(selectionVisible && Job.HighlightFill().IsSet());
    if (!Skipped(TaeRenderStage::rsDrawSelectionBG) && selectionVisible && Job.HighlightFill().IsSet())
        DrawSelectionBackground();
    if (!Skipped(TaeRenderStage::rsDrawShadows))
        Compose_Shadows();
    if (!Skipped(TaeRenderStage::rsDrawStrokesOuter))
        Compose_Strokes(1u << int(TaeStrokePosition::spOutside));
    if (!Skipped(TaeRenderStage::rsDrawText) && !Job.SelectedTextOnly())
        Compose_TextFill();
    // With the selection hidden, this pass paints the selected characters in their own colours. It
    // supplies what Compose_TextFill leaves out, and it is the text fill when only selected text
    // is wanted.
    if (FHideSelection && Job.SelectionExists())
        Compose_SelectionTextFill();
    // Outside strokes went under the fill; centred and inside ones would be covered by it and so
    // come after.
    if (!Skipped(TaeRenderStage::rsDrawStrokesTop))
        Compose_Strokes((1u << int(TaeStrokePosition::spCenter)) | (1u << int(TaeStrokePosition::spInside)));
    // The mask layers above decide which items are too large, so their outlines can be filled only
    // once those layers have run.
    if (FSkippedOversizedItems)
        DrawOversizedItems();
    if (selectionVisible && !FSelectionStyleBackgroundOnly && Job.HighlightText().IsSet())
        Compose_SelectionTextFill();
    if (!Skipped(TaeRenderStage::rsDrawMisspelledUnderline))
        DrawMisspellingMarks();
}

// Returns 0 for not selected, 1 for partly and 2 for wholly selected. An item with the highlighted
// template style counts as whole whatever the selection is.
int32_t TaeRenderAgg::SelectionState(IaeFormattedItem& Item) const {
    const TaeRenderJob& job = *FRendering;
    if (FHilightTemplateStyle >= 0 && Item.GetAttributes() &&
        Item.GetAttributes()->GetTemplateStyle() == FHilightTemplateStyle)
        return 2;
    if (!job.SelectionExists() || Item.GetNonEditItem())
        return 0;
    // Both ranges include their last character. An item at offset 10 with 5 characters covers 10
    // to 14: a selection of 8 to 14 gives 2, and one of 12 to 20 gives 1.
    const int32_t a = Item.GetOffsetInText(), b = a + static_cast<int32_t>(Item.GetText().size()) - 1;
    const int32_t first = job.SelectedCharFirst(), last = job.SelectedCharLast();
    if (a >= first && b <= last)
        return 2;
    // Testing the two ends of the selection is enough, because an item lying wholly inside it has
    // already returned 2.
    if ((first >= a && first <= b) || (last >= a && last <= b))
        return 1;
    return 0;
}

// Text that shows only with the caret is hidden unless its paragraph is the active one. When only
// selected text is drawn, items without any selected part are hidden too.
bool TaeRenderAgg::IsHidden(IaeFormattedItem& Item) const {
    if (Item.GetInvisible() || Item.GetNoRenderEndingWhitespace() || Item.GetEmptyParagraph())
        return true;
    if (FSkipOverflow && Item.GetOverflow())
        return true;
    if (!Item.GetVisibleWithoutCaret() &&
        Item.GetParagraphIndex() != FRendering->Formatter().ActiveParaIndex())
        return true;
    return FRendering->SelectedTextOnly() && SelectionState(Item) == 0;
}

// Text that shows only with the caret is drawn at a quarter of its opacity in the active
// paragraph, so an alpha of 200 becomes 50. While the selection is hidden it gets 0 and
// disappears.
double TaeRenderAgg::OpacityFactor(IaeFormattedItem& Item) const {
    if (Item.GetVisibleWithoutCaret())
        return 1.0;
    if (!FHideSelection && Item.GetParagraphIndex() == FRendering->Formatter().ActiveParaIndex())
        return 0.25;
    return 0;
}

// Unites the extents of the selected glyphs. The result is unscaled and relative to the item's
// left edge; both ends are 0 when no glyph falls in the selection.
void TaeRenderAgg::SelectedRange(IaeFormattedItem& Item, float& X1, float& X2) const {
    std::vector<TaeGlyphXAdvance> advances;
    Item.GetGlyphXAdvances(advances);
    const int32_t first = FRendering->SelectedCharFirst(), last = FRendering->SelectedCharLast();
    bool any = false;
    X1 = X2 = 0;
    for (const TaeGlyphXAdvance& g : advances) {
        const int32_t c = Item.GetOffsetInText() + g.CharIndex0;
        if (c < first || c > last)
            continue;
        // A negative advance reaches to the left: X = 30 with an advance of -8 covers 22 to 30.
        const float lo = g.X + std::min(g.Advance, 0.0f), hi = g.X + std::max(g.Advance, 0.0f);
        X1 = any ? std::min(X1, lo) : lo;
        X2 = any ? std::max(X2, hi) : hi;
        any = true;
    }
}

// P is the adjusted device position. ComposeMasks places the mask at Pixel and passes SubPixel on
// when it asks for the mask.
void TaeRenderAgg::ItemPosition(IaeFormattedItem& Item, bool Shadow, TPointF& P, TPointF& Pixel,
                                TPointF& SubPixel) const {
    P = FRendering->MapPoint(Item.GetLayoutOrigin());
    TaeRenderAggElements::SubPixelAdjust(P, Pixel, SubPixel);
    if (!Shadow)
        return;
    const TaeTextAttributes& a = *Item.GetRenderAttributes();
    // The angle is in degrees and counts upwards, hence the minus sign on the sine, as y grows
    // downwards. A distance of 4 at 315 degrees gives 3 right and 3 down. Rounding to whole pixels
    // leaves SubPixel as it was.
    const double d = a.GetShadowOffsetScaled(FRendering->DPIHelper()) * FScale;
    const float angle = static_cast<float>(a.GetShadowAngle() * 0.017453292519943295);
    const float dx = static_cast<float>(std::nearbyint(d * std::cos(angle)));
    const float dy = static_cast<float>(std::nearbyint(-d * std::sin(angle)));
    P.X += dx, P.Y += dy, Pixel.X += dx, Pixel.Y += dy;
}

// Maps the layout box to the target and shifts it by the distance between P and the plainly mapped
// origin, so that it follows the pixel adjustment and the shadow offset made in ItemPosition.
TRectF TaeRenderAgg::DeviceRect(IaeFormattedItem& Item, const TPointF& P, bool Padded) const {
    const TRectF r = FRendering->MapRect(Padded ? Item.GetLayoutBoundsPadded() : Item.GetLayoutBounds());
    const TPointF o = FRendering->MapPoint(Item.GetLayoutOrigin());
    const float dx = P.X - o.X, dy = P.Y - o.Y;
    return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

// Gathers what a layer needs to know about one item: whether it is drawn, in which colour and
// opacity, and whether just its selected range matters.
TaeRenderAgg::TLayerStyle TaeRenderAgg::Style(TLayerKind Kind, IaeFormattedItem& Item,
                                              TaeRenderStrokeSet Strokes) const {
    const TaeTextAttributes& a = *Item.GetRenderAttributes();
    const double f = OpacityFactor(Item);
    TLayerStyle s;
    switch (Kind) {
    case TLayerKind::Shadows:
        s.Opacity = f * a.GetShadowAlpha() / 255.0;
        s.Visible = a.IsShadowed() && f > 0;
        s.Color = a.GetShadowColor();
        break;
    case TLayerKind::Strokes:
        s.Opacity = f * a.GetStrokeAlpha() / 255.0;
        // Strokes has one bit per stroke position, so RunLayers can draw outside strokes in one
        // pass and centred and inside ones in another.
        s.Visible = (Strokes & (1u << int(a.GetStrokePosition()))) && a.IsStroked() &&
                    a.GetStrokeWidth(FRendering->DPIHelper()) > 0 && f > 0;
        s.Color = a.GetStrokeColor();
        break;
    case TLayerKind::TextFill: {
        s.Opacity = f * a.GetAlpha() / 255.0;
        // When selected text gets a colour of its own, wholly selected items are left to the
        // selection pass and partly selected ones are blended with their range.
        const bool styled = !FSelectionStyleBackgroundOnly && FRendering->SelectionExists() &&
                            FRendering->HighlightText().A != 0;
        const int32_t state = styled ? SelectionState(Item) : 0;
        s.Visible = s.Opacity > 0 && state != 2;
        s.UseSelectedRange = state == 1;
        s.Color = FRendering->Formatter().GetRunRenderTextColor(Item);
        break;
    }
    case TLayerKind::SelectionTextFill: {
        const int32_t state = SelectionState(Item);
        // A hidden selection keeps the text's own colour and opacity; otherwise both come from the
        // highlight colour, and the item's alpha plays no part.
        if (FHideSelection) {
            s.Color = a.GetColor();
            s.Opacity = f * a.GetAlpha() / 255.0;
            s.Visible = state != 0 && s.Opacity > 0;
        } else {
            const TAggRgba8 t = FRendering->HighlightText();
            // TColor keeps red in the lowest byte and blue in the third.
            s.Color = TColor(t.R | (t.G << 8) | (t.B << 16));
            s.Opacity = t.A / 255.0;
            s.Visible = state != 0;
        }
        s.UseSelectedRange = state == 1;
        break;
    }
    }
    return s;
}

void TaeRenderAgg::Compose_Shadows() {
    ComposeMasks(TLayerKind::Shadows);
}
void TaeRenderAgg::Compose_Strokes(TaeRenderStrokeSet Strokes) {
    ComposeMasks(TLayerKind::Strokes, Strokes);
}
void TaeRenderAgg::Compose_TextFill() {
    ComposeMasks(TLayerKind::TextFill);
}
void TaeRenderAgg::Compose_SelectionTextFill() {
    ComposeMasks(TLayerKind::SelectionTextFill);
}

// Takes each visible item through the same steps: size check, style, position, clipping, mask,
// blend. Items that drop out on the way leave the raster bounds unchanged.
void TaeRenderAgg::ComposeMasks(TLayerKind Kind, TaeRenderStrokeSet Strokes) {
    TaeRenderJob& job = *FRendering;
    const TktBitmapData& dest = job.Dest();
    const TRect destBounds{0, 0, dest.Width, dest.Height};
    const bool effect = Kind == TLayerKind::Shadows || Kind == TLayerKind::Strokes;
    // Tells the blend how to treat the selected range: 1 for the normal fill, 2 for the selected
    // text and 0 where the range is not used.
    const int32_t clipKind =
        Kind == TLayerKind::TextFill ? 1 : (Kind == TLayerKind::SelectionTextFill ? 2 : 0);
    const IktDPIHelper& dpi = job.DPIHelper();
    for (size_t i = 0; i < job.Items().size(); ++i) {
        IaeFormattedItemVectorAGG& item = *job.Items()[i];
        if (IsHidden(item) || FOversized[i])
            continue;
        // Comes before the style check, so an item that is too large is flagged by the first mask
        // layer that meets it, even if that layer would not draw it.
        if (ItemExceedsMaskArea(item.GetLayoutBounds(), FScale)) {
            FOversized[i] = true;
            FSkippedOversizedItems = true;
            continue;
        }
        const TLayerStyle style = Style(Kind, item, Strokes);
        if (!style.Visible)
            continue;
        TPointF p, pixel, sub;
        ItemPosition(item, Kind == TLayerKind::Shadows, p, pixel, sub);
        const TRect d = RoundR(DeviceRect(item, p, false));
        const int32_t px = static_cast<int32_t>(pixel.X), py = static_cast<int32_t>(pixel.Y);
        // The item's rectangle relative to its pixel origin: a left edge at 105 with the origin at
        // 100 gives 5. The mask's path bounds use the same base and get the origin added back
        // below.
        const TRect line{d.Left - px, d.Top - py, d.Right - px, d.Bottom - py};
        if (FClip) {
            const TaeTextAttributes& a = *item.GetRenderAttributes();
            // Ink may reach outside the layout box, so the box is widened before the test. A
            // height of 16, a stroke of 2 and a shadow radius of 4 at scale 1.5 give 22 * 1.5 = 33
            // pixels on each side.
            double margin = std::ceil(a.GetHeight(dpi));
            if (a.IsStroked())
                margin += std::ceil(a.GetStrokeWidth(dpi));
            if (a.IsShadowed())
                margin += std::ceil(a.GetShadowRadius(dpi));
            const int32_t m = static_cast<int32_t>(std::ceil(margin * FScale));
            if (!RectsIntersect({d.Left - m, d.Top - m, d.Right + m, d.Bottom + m}, destBounds))
                continue;
        }
        PaeCachedBitmap mask;
        try {
            switch (Kind) {
            case TLayerKind::Shadows:
                mask = FElements->GetElement_Mask_Shadow(item, sub, line);
                break;
            case TLayerKind::Strokes:
                mask = FElements->GetElement_Mask_RunStroke(item, sub, line);
                break;
            // Normal and selected fill ask for the same mask; they differ in colour and range.
            default:
                mask = FElements->GetElement_Mask_RunTextFill(item, sub, line);
                break;
            }
        } catch (const EMaskTooLarge&) {
            // Filled directly at full size instead of from a mask cut short.
            FOversized[i] = true;
            FSkippedOversizedItems = true;
            continue;
        }
        // An empty mask has no pixel buffer, so it must not reach the blend.
        if (mask->GetIsEmpty())
            continue;
        const TRect pb = mask->GetPathBounds();
        const TktBitmapData md = mask->GetBitmapData();
        const int32_t tx = RoundI(pixel.X) + pb.Left, ty = RoundI(pixel.Y) + pb.Top;
        const TRect target{tx, ty, tx + md.Width, ty + md.Height};
        // A mask that misses the target is not blended but still counts in the raster bounds
        // below.
        if (RectsIntersect(target, destBounds)) {
            TRect clip;
            int32_t kind = 0;
            if (style.UseSelectedRange && clipKind != 0) {
                float x1, x2;
                SelectedRange(item, x1, x2);
                // Turns the range into mask columns: x1 = 10 at scale 2 with a path left of -3
                // gives column 23. The clip is then held between 0 and the mask width.
                const int32_t l = RoundI(x1 * FScale - pb.Left), r = RoundI(x2 * FScale - pb.Left);
                clip = {l < 1 ? 0 : l, 0, std::min(md.Width, r), md.Height};
                kind = clipKind;
            }
            // Opacity becomes a byte here: 0.25 gives 63.75, rounded to 64.
            BlendMask8ToColor32(md, dest, tx, ty, style.Color,
                                static_cast<uint8_t>(std::clamp(RoundI(style.Opacity * 255), 0, 255)), clip,
                                kind);
        }
        job.UpdateRasterBounds(target);
        // Shadows and strokes widen the full bounds but not the ones without effects.
        if (!effect)
            job.UpdateRasterBoundsNoEffects(target);
    }
}

// Adds half a pixel and rounds outwards to take in antialiased edges: 10 to 20 becomes 9 to 21.
TRect TaeRenderAgg::PixelArea(const TRectF& LayoutRect) const {
    const TRectF r = FRendering->MapRect(LayoutRect);
    return {static_cast<int32_t>(std::floor(r.Left - 0.5)), static_cast<int32_t>(std::floor(r.Top - 0.5)),
            static_cast<int32_t>(std::ceil(r.Right + 0.5)), static_cast<int32_t>(std::ceil(r.Bottom + 0.5))};
}

// Neighbouring items on one line with the same background and opacity are merged into one
// rectangle. Filled one by one, translucent boxes that overlap would show darker strips.
void TaeRenderAgg::DrawTextBackgrounds() {
    TaeRenderJob& job = *FRendering;
    const auto& items = job.Items();
    auto opacity = [&](IaeFormattedItem& I) {
        return RoundI(OpacityFactor(I) * I.GetRenderAttributes()->GetAlpha());
    };
    for (size_t i = 0; i < items.size();) {
        IaeFormattedItem& item = *items[i];
        const TColor bg = item.GetRenderAttributes()->GetBGColor();
        const int32_t a = IsHidden(item) || bg == clNone ? 0 : opacity(item);
        // Advanced before the skip below, as the loop header does not do it.
        ++i;
        if (a == 0)
            continue;
        TRectF r = item.GetLayoutBounds();
        // Stops at the first item that differs and leaves i on it, so that item opens the next
        // run.
        while (i < items.size()) {
            IaeFormattedItem& next = *items[i];
            if (next.GetLineIndex() != item.GetLineIndex() || IsHidden(next) ||
                next.GetRenderAttributes()->GetBGColor() != bg || opacity(next) != a)
                break;
            const TRectF n = next.GetLayoutBounds();
            r = {std::min(r.Left, n.Left), std::min(r.Top, n.Top), std::max(r.Right, n.Right),
                 std::max(r.Bottom, n.Bottom)};
            ++i;
        }
        TaeAggRenderer& agg = job.GetAndInitAgg();
        // The rectangle is in layout units, so the renderer needs the job's transform before the
        // path is filled.
        job.FinalizeTransform(agg);
        agg.RectangleF(r, false);
        agg.FillPath(ToAlpha(bg, static_cast<uint8_t>(a)));
        const TRect area = PixelArea(r);
        job.UpdateRasterBounds(area);
        job.UpdateRasterBoundsNoEffects(area);
    }
}

// Draws one rounded shape for the items of a tag on a line, behind the text.
void TaeRenderAgg::DrawTagBackgrounds(bool SelectedStyleAllowed) {
    TaeRenderJob& job = *FRendering;
    const auto& items = job.Items();
    for (size_t i = 0; i < items.size();) {
        IaeFormattedItem& first = *items[i++];
        if (first.GetInvisible() || (FSkipOverflow && first.GetOverflow()) ||
            first.GetImmutableType() != TaeTextRunImmutableType::itTagText)
            continue;
        TRectF r = DeviceRect(first, FRendering->MapPoint(first.GetLayoutOrigin()), true);
        // Parts of a tag share a GUID. The line is compared as well, so a tag broken over two
        // lines gets two shapes instead of one box across both.
        while (i < items.size() && items[i]->GetImmutableGUID() == first.GetImmutableGUID() &&
               items[i]->GetLineIndex() == first.GetLineIndex()) {
            IaeFormattedItem& n = *items[i++];
            const TRectF d = DeviceRect(n, FRendering->MapPoint(n.GetLayoutOrigin()), true);
            r = {std::min(r.Left, d.Left), std::min(r.Top, d.Top), std::max(r.Right, d.Right),
                 std::max(r.Bottom, d.Bottom)};
        }
        // The first item of the shape stands for all of it: the selected colours need that item to
        // be wholly selected.
        const int32_t state = SelectionState(first);
        if (job.SelectedTextOnly() && state != 2)
            continue;
        const TRect p = RoundR(r);
        if (IsEmptyRect(p))
            continue;
        const bool selected = SelectedStyleAllowed && state == 2;
        const TAggRgba8 fill = selected ? job.TagFillSelected() : job.TagFill();
        const TAggRgba8 border = selected ? job.TagStrokeSelected() : job.TagStroke();
        // Half the height as radius gives fully round ends; normalize_radius shrinks it when the
        // tag is narrower than it is tall.
        agg::rounded_rect shape(p.Left, p.Top, p.Right, p.Bottom, p.Height() / 2.0);
        shape.normalize_radius();
        TaeAggRenderer& agg = job.GetAndInitAgg();
        agg.Path().concat_path(shape);
        // The path was added once for both calls, and the fill goes first so that the border lies
        // on top.
        agg.FillPath(fill.ToAlphaColor());
        agg.StrokePath(border.ToAlphaColor(), 2 * FScale, TaeStrokeJoin::sjRound);
    }
}

// Tags are left out here because DrawTagBackgrounds gives them their own selected fill.
void TaeRenderAgg::DrawSelectionBackground() {
    TaeRenderJob& job = *FRendering;
    for (const auto& ptr : job.Items()) {
        IaeFormattedItem& item = *ptr;
        if (item.GetInvisible() || (FSkipOverflow && item.GetOverflow()) ||
            item.GetImmutableType() == TaeTextRunImmutableType::itTagText)
            continue;
        const int32_t state = SelectionState(item);
        if (state == 0)
            continue;
        TRectF r;
        if (state == 1) {
            float x1, x2;
            SelectedRange(item, x1, x2);
            TRectF b = item.GetLayoutBounds();
            // The left edge is saved because the next line overwrites it. A box starting at 50
            // with a range of 10 to 30 gives 60 to 80, still in layout units until MapRect.
            const float left = b.Left;
            b.Left = left + x1, b.Right = left + x2;
            r = job.MapRect(b);
        } else {
            r = DeviceRect(item, job.MapPoint(item.GetLayoutOrigin()), false);
        }
        const TRect p = RoundR(r);
        if (IsEmptyRect(p))
            continue;
        // The pattern style tints the target's pixels directly, dark colour first; the other
        // branch fills a path that is already in device pixels and needs no transform.
        if (FUsePatternSelection) {
            Wash(job.Dest(), p, job.SelPatternColorDark());
            Wash(job.Dest(), p, job.SelPatternColorLight());
        } else {
            TaeAggRenderer& agg = job.GetAndInitAgg();
            AddRectPath(agg.Path(), p.Left, p.Top, p.Right, p.Bottom);
            agg.FillPath(job.HighlightFill().ToAlphaColor());
        }
    }
}

// Fills the glyph outlines straight into the target in the item's own colour, so no mask buffer is
// needed. Shadows and strokes are not drawn for these items.
void TaeRenderAgg::DrawOversizedItems() {
    TaeRenderJob& job = *FRendering;
    for (size_t i = 0; i < job.Items().size(); ++i) {
        IaeFormattedItemVectorAGG& item = *job.Items()[i];
        if (!FOversized[i] || IsHidden(item))
            continue;
        const TaeTextAttributes& a = *item.GetRenderAttributes();
        const int32_t alpha = RoundI(OpacityFactor(item) * a.GetAlpha());
        if (alpha == 0)
            continue;
        const TAggPathList* paths = nullptr;
        std::vector<TPointF> translations;
        item.GetGlyphPathsAgg(paths, translations);
        const TPointF o = item.GetLayoutOrigin();
        // Paths and translations are read in pairs, so the shorter list sets the count; a missing
        // path list gives 0.
        const size_t n = paths ? std::min(paths->size(), translations.size()) : 0;
        for (size_t g = 0; g < n; ++g) {
            agg::path_storage* path = (*paths)[g].get();
            if (!path || path->total_vertices() == 0)
                continue;
            TaeAggRenderer& agg = job.GetAndInitAgg();
            job.FinalizeTransform(agg);
            // Premultiplying applies the glyph's offset before the job's transform, so it is in
            // layout units: an offset of 10 at scale 2 moves the glyph by 20 pixels.
            agg.Transform().premultiply(
                agg::trans_affine_translation(o.X + translations[g].X, o.Y + translations[g].Y));
            agg.AssignPath(*path);
            agg.FillPath(ToAlpha(a.GetColor(), static_cast<uint8_t>(alpha)));
            // Measured in the glyph's own units at scale 1; PixelArea does the mapping once the
            // offset has been added.
            const TRect pb = PathPixelBounds(*path, {0, 0}, 0, 1);
            const TRect area =
                PixelArea({o.X + translations[g].X + pb.Left, o.Y + translations[g].Y + pb.Top,
                           o.X + translations[g].X + pb.Right, o.Y + translations[g].Y + pb.Bottom});
            job.UpdateRasterBounds(area);
            job.UpdateRasterBoundsNoEffects(area);
        }
    }
}

void TaeRenderAgg::DrawMisspellingMarks() {
    TaeRenderJob& job = *FRendering;
    const TRect destBounds{0, 0, job.Dest().Width, job.Dest().Height};
    for (const auto& ptr : job.Items()) {
        IaeFormattedItem& item = *ptr;
        // A negative value means the item is not marked as misspelled.
        if (item.GetRenderAttributes()->GetMisspelled() < 0 || IsHidden(item))
            continue;
        const TRectF b = item.GetLayoutBounds();
        const float y = item.GetLayoutOrigin().Y;
        const TRect r = RoundR(job.MapRect({b.Left, y, b.Right, y + 2}));
        if (!RectsIntersect(r, {destBounds.Left, destBounds.Top, destBounds.Right, destBounds.Bottom + 3}))
            continue;
        // Draws the wave in two sets of short lines: from x = 10, one goes down from 10 to 12 and
        // the other up from 12 to 14, repeating every 4 pixels. These are device pixels, so the
        // wave keeps its size at any scale.
        auto zigzag = [&](TAlphaColor Color, int32_t Top) {
            TaeAggRenderer& agg = job.GetAndInitAgg();
            for (int32_t x = r.Left; x < r.Right; x += 4) {
                agg.Path().move_to(x, Top);
                agg.Path().line_to(x + 2, Top + 2);
            }
            for (int32_t x = r.Left + 2; x < r.Right; x += 4) {
                agg.Path().move_to(x, Top + 2);
                agg.Path().line_to(x + 2, Top);
            }
            agg.StrokePath(Color, 1, TaeStrokeJoin::sjRound);
        };
        // A white wave goes first and the red one a pixel lower over it, which keeps the mark
        // readable on dark backgrounds.
        zigzag(ToAlpha(0xFFFFFF, 180), r.Top);
        zigzag(ToAlpha(0x0000FF, 200), r.Top + 1);
    }
}

// Estimates the drawn area from layout boxes alone, without building any mask, so it can size a
// bitmap before Render. Raises if the formatter has not been formatted.
TaeRenderBoundsInfo TaeRenderAgg::GetRasterBoundsFast(TaeTextFormatterWin& Formatter,
                                                      const TPointF& OriginOffset,
                                                      const TRectF& ClientClipping) {
    if (!Formatter.Formatted())
        throw TraceRaise(Exception(u"Formatter is not valid."));
    const IktDPIHelper& dpi = *FDPIHelper;
    bool any = false;
    double l = 0, t = 0, r = 0, b = 0;
    auto unite = [&](double L, double T, double R, double B) {
        if (!any)
            l = L, t = T, r = R, b = B, any = true;
        else
            l = std::min(l, L), t = std::min(t, T), r = std::max(r, R), b = std::max(b, B);
    };
    for (const auto& item : Formatter.GetAllFormattedItems()) {
        if (item->GetInvisible() || (FSkipOverflow && item->GetOverflow()))
            continue;
        const TRectF lb = item->GetLayoutBounds();
        // Half the item's height is added on all sides for ink outside the layout box: a 100 x 20
        // item at 0, 0 counts as -10 to 110 by -10 to 30.
        const double hh = lb.Height() / 2.0;
        double L = lb.Left - hh, T = lb.Top - hh, R = lb.Right + hh, B = lb.Bottom + hh;
        const TaeTextAttributes& a = *item->GetRenderAttributes();
        if (a.IsStroked() && a.GetStrokePosition() == TaeStrokePosition::spOutside) {
            const double w = a.GetStrokeWidth(dpi);
            L -= w, T -= w, R += w, B += w;
        }
        unite(L, T, R, B);
        // The shadow is united as a second rectangle, grown by its radius and moved by its offset,
        // so the result covers the text and its shadow.
        if (a.IsShadowed()) {
            const double rad = a.GetShadowRadius(dpi), o = a.GetShadowOffset(dpi);
            const float ang = static_cast<float>(a.GetShadowAngle() * 0.017453292519943295);
            const double dx = o * std::cos(ang), dy = -o * std::sin(ang);
            unite(L - rad + dx, T - rad + dy, R + rad + dx, B + rad + dy);
        }
    }
    TaeRenderBoundsInfo info;
    TRectF rect;
    if (any)
        rect = {
            static_cast<float>(l * FScale + OriginOffset.X), static_cast<float>(t * FScale + OriginOffset.Y),
            static_cast<float>(r * FScale + OriginOffset.X), static_cast<float>(b * FScale + OriginOffset.Y)};
    info.UnclippedRender = {rect.Left - 1, rect.Top - 1, rect.Right + 1, rect.Bottom + 1};
    // An all-zero clipping rectangle means no clipping.
    if (!(ClientClipping == TRectF{})) {
        const TRectF c{std::max(rect.Left, ClientClipping.Left), std::max(rect.Top, ClientClipping.Top),
                       std::min(rect.Right, ClientClipping.Right),
                       std::min(rect.Bottom, ClientClipping.Bottom)};
        info.ContentClipped = !(c == rect);
        rect = c;
    }
    // If nothing is left after clipping, the bitmap bounds stay empty and the size below is 0 x 0.
    if (rect.Right > rect.Left && rect.Bottom > rect.Top) {
        TRect bb{static_cast<int32_t>(std::floor(rect.Left - 0.5)),
                 static_cast<int32_t>(std::floor(rect.Top - 0.5)),
                 static_cast<int32_t>(std::ceil(rect.Right + 0.5)),
                 static_cast<int32_t>(std::ceil(rect.Bottom + 0.5))};
        // Limits the bitmap to 8100 pixels a side, keeping the left and top edges.
        bb.Right = std::min(bb.Right, bb.Left + 8100);
        bb.Bottom = std::min(bb.Bottom, bb.Top + 8100);
        info.BitmapBounds = bb;
    }
    info.BitmapSize = {info.BitmapBounds.Width(), info.BitmapBounds.Height()};
    // Moves the origin into the bitmap: an offset of 50 with the bitmap's left at 39 gives 11.
    info.BitmapInternalRenderOffset = {OriginOffset.X - info.BitmapBounds.Left,
                                       OriginOffset.Y - info.BitmapBounds.Top};
    return info;
}

// The caller owns the returned bitmap; without a selection the result is null and the bounds are
// empty. SelectionBounds is in unscaled units even when UseScale makes the bitmap larger.
TktBitmap* TaeRenderAgg::RenderSelectionToBitmap(TaeTextFormatterWin& Formatter, bool UseScale,
                                                 TRect& SelectionBounds) {
    SelectionBounds = {};
    const TRectF sel = Formatter.GetSelectedItemsBoundsForRenderer();
    if (!(sel.Right > sel.Left && sel.Bottom > sel.Top))
        return nullptr;
    const TRectF grown{sel.Left - 10, sel.Top - 10, sel.Right + 10, sel.Bottom + 10};
    SelectionBounds = {RoundI(grown.Left), RoundI(grown.Top), RoundI(grown.Right), RoundI(grown.Bottom)};
    TRectF scaled = grown;
    if (UseScale) {
        const float s = static_cast<float>(FScale);
        scaled = {grown.Left * s, grown.Top * s, grown.Right * s, grown.Bottom * s};
    }
    const TRect r = RoundR(scaled);
    auto bitmap = std::make_unique<TktBitmap>();
    bitmap->SetSize(std::max(r.Width(), 1), std::max(r.Height(), 1), TPixelFormat::BGRA);
    const bool savedHide = FHideSelection;
    const double savedScale = FScale;
    // Puts both members back on every exit, including the throw for a failed mapping.
    struct TRestore {
        TaeRenderAgg& R;
        bool Hide;
        double Scale;
        ~TRestore() { R.FHideSelection = Hide, R.FScale = Scale; }
    } restore{*this, savedHide, savedScale};
    // Makes Render paint the selected text in its own colours and leave out the selection
    // background.
    FHideSelection = true;
    if (!UseScale)
        FScale = 1.0;
    TktBitmapData data;
    if (!bitmap->Map(TMapAccess::Write, data))
        throw TraceRaise(Exception(u"Unable to map destination bitmap memory."));
    // Unmaps after the return value is taken. Calling release gives up ownership but does not
    // destroy the bitmap, so the reference is still valid then.
    struct TUnmap {
        TktBitmap& B;
        TktBitmapData& D;
        ~TUnmap() { B.Unmap(D); }
    } unmap{*bitmap, data};
    // Repeated passes make partly covered edge pixels more opaque.
    const TPointF origin{static_cast<float>(-r.Left), static_cast<float>(-r.Top)};
    // Only the first pass clears; clearing again would wipe out the earlier ones and leave the
    // effect of a single pass.
    for (int pass = 0; pass < 3; ++pass)
        Render(data, Formatter, origin, false, 0, pass == 0, true, false);
    return bitmap.release();
}

TRect TaeRenderAgg::RenderFullToBitmap(TktBitmap& Dest, const TPointF& OriginOffset,
                                       const TRectF& ClientClipping, TaeTextFormatterWin& Formatter,
                                       TAlphaColor ClearColor) {
    // Measured first because the size, the render origin and the returned bounds all come from it.
    const TaeRenderBoundsInfo info = GetRasterBoundsFast(Formatter, OriginOffset, ClientClipping);
    FLastRenderFullToBitmapUnclipped = info.UnclippedRender;
    FLastRenderFullToBitmapContentWasClipped = info.ContentClipped;
    Dest.SetSize(std::max(info.BitmapSize.X, 1), std::max(info.BitmapSize.Y, 1), TPixelFormat::BGRA);
    TktBitmapData data;
    // A failed mapping raises nothing: the bounds are returned and the bitmap has its size but no
    // text.
    if (!Dest.Map(TMapAccess::Write, data))
        return info.BitmapBounds;
    struct TUnmap {
        TktBitmap& B;
        TktBitmapData& D;
        ~TUnmap() { B.Unmap(D); }
    } unmap{Dest, data};
    Render(data, Formatter, info.BitmapInternalRenderOffset, false, ClearColor, true, false, false);
    return info.BitmapBounds;
}
