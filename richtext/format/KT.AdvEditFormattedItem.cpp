// Laid-out pieces.
#include "richtext/format/KT.AdvEditFormattedItem.h"

#include "base/containers/KT.Hash.h"
#include "richtext/format/KT.AdvEditAggGlyphs.h"
#include "richtext/glyphs/KT.AdvEditGlyphPaths.h"
#include "richtext/model/KT.AdvEditHash.h"

#include <agg_trans_affine.h>

#include <cmath>

namespace {

bool IsBreakText(const std::u16string& T) {
    return T == u"\u2029" || T == u"\u2028" || T == u" ";
}

class TaeFormattedItemWin final : public IaeFormattedItemWin,
                                  public IaeFormattedItemVectorAGG,
                                  public IaeFormattedItemVectorFMX {
public:
    const std::u16string& GetText() const override { return FData.Text; }
    const TaeTextAttributes* GetAttributes() const override { return FData.Attributes; }
    TaeTextRunImmutableType GetImmutableType() const override { return FData.ImmutableType; }
    const std::u16string& GetImmutableGUID() const override { return FData.ImmutableGUID; }
    int32_t GetLineIndex() const override { return FData.LineIndex; }
    TRectF GetLayoutBounds() const override {
        return {FData.Left, FData.Top, FData.Left + FData.Width, FData.Top + FData.Height};
    }
    TRectF GetLayoutBoundsPadded() const override {
        const TRectF& p = FData.Padding;
        return {FData.Left - p.Left, FData.Top - p.Top, FData.Left + FData.Width + p.Right,
                FData.Top + FData.Height + p.Bottom};
    }
    TPointF GetLayoutOrigin() const override {
        return {FData.Left, FData.Top + FData.Height - FData.PixelDescent};
    }
    const std::vector<uint16_t>& GetGlyphIndexes() const override { return FData.Glyphs; }
    float GetTop() const override { return FData.Top; }
    float GetLeft() const override { return FData.Left; }
    TRectF GetPadding() const override { return FData.Padding; }
    int32_t GetParagraphIndex() const override { return FData.ParagraphIndex; }
    const TaeParagraphAttributes* GetParagraphAttributes() const override {
        return FData.ParagraphAttributes;
    }
    bool GetEmptyParagraph() const override { return FData.EmptyParagraph; }
    bool GetFirstInParagraph() const override { return FData.FirstInParagraph; }
    bool GetLastInParagraph() const override { return FData.LastInParagraph; }
    float GetHeight() const override { return FData.Height; }
    float GetLinePixelHeight() const override { return FData.LinePixelHeight; }
    float GetLineTop() const override { return FData.LineTop; }
    float GetLineBaseline() const override { return FData.LineBaseline; }
    int32_t GetItemOrder() const override { return FData.ItemOrder; }
    int32_t GetOffsetInText() const override { return FData.OffsetInText; }
    bool GetIsLineBreak() const override {
        if (!IsBreakText(FData.Text))
            return false;
        auto next = FData.NextVisibleItem.lock();
        return !next || next->GetLineIndex() != FData.LineIndex;
    }
    bool GetVisibleWithoutCaret() const override { return FData.VisibleWithoutCaret; }
    bool GetNonEditItem() const override { return FData.NonEditItem; }
    const TaeTextAttributes* GetRenderAttributes() const override { return FData.RenderAttributes; }
    bool GetInvisible() const override { return FData.Invisible; }
    bool GetOverflow() const override { return FData.Overflow; }
    float GetWidth() const override { return FData.Width; }
    bool GetNoRenderEndingWhitespace() const override { return FData.NoRenderEndingWhitespace; }
    bool GetStartsDrawLineStyle() const override { return FData.StartsDrawLineStyle; }
    bool GetEndsDrawLineStyle() const override { return FData.EndsDrawLineStyle; }
    TPointF GetBottomLeftMenuPos() const override {
        return {FData.Left, FData.Top + FData.Height + FData.PixelDescent + FData.SuperSubAdjust + 1};
    }
    PaeFormattedItem GetNextVisibleItem() const override { return FData.NextVisibleItem.lock(); }
    PaeFormattedItem GetPrevVisibleItem() const override { return FData.PrevVisibleItem.lock(); }
    PaeFormattedItem GetNextRealItem() const override { return FData.NextRealItem.lock(); }
    PaeFormattedItem GetPrevRealItem() const override { return FData.PrevRealItem.lock(); }
    void GetGlyphXAdvances(std::vector<TaeGlyphXAdvance>& XAdvances) override {
        MakeGlyphPaths();
        XAdvances = FGlyphXAdvances;
    }
    void GetCaretDims(float& Offset, float& Height) const override {
        Offset = FData.PixelDescent + FData.SuperSubAdjust;
        Height = FData.Height;
    }
    float UnderscorePosition() const override {
        return FData.OutlineTextMetricPtr
                   ? -static_cast<float>(FData.OutlineTextMetricPtr->ItemMeasurements.UnderscorePosition)
                   : 0;
    }
    float StrikethroughPosition() const override {
        return FData.OutlineTextMetricPtr
                   ? -static_cast<float>(FData.OutlineTextMetricPtr->ItemMeasurements.StrikeoutPosition)
                   : 0;
    }
    float UnderscoreSize() const override {
        const float size =
            FData.OutlineTextMetricPtr
                ? static_cast<float>(FData.OutlineTextMetricPtr->ItemMeasurements.UnderscoreSize)
                : 0;
        return size <= 0 ? 1.0f : size;
    }
    float StrikethroughSize() const override {
        return FData.OutlineTextMetricPtr
                   ? static_cast<float>(std::abs(FData.OutlineTextMetricPtr->ItemMeasurements.StrikeoutSize))
                   : 0;
    }
    void GetTextDataPosition1(int32_t& First, int32_t& Last) const override {
        First = FData.OffsetInText;
        Last = FData.OffsetInText + static_cast<int32_t>(FData.Text.size()) - 1;
    }
    bool IsPartOfTextRange1(int32_t Left, int32_t Right) const override {
        int32_t first = 0, last = 0;
        GetTextDataPosition1(first, last);
        return Left <= last && Right >= first;
    }
    uint32_t CalcRenderBaseFontHash() override;

    std::u16string UseFont() const override {
        if (!FData.OverrideFont.empty() || !FData.RenderAttributes)
            return FData.OverrideFont;
        return FData.RenderAttributes->GetFont();
    }
    bool DrawLinePropertiesEqualTo(const IaeFormattedItemWin& Value) const override;
    float PaddedWidth() const override { return FData.Padding.Left + FData.Width + FData.Padding.Right; }
    float PaddedHeight() const override { return FData.Padding.Top + FData.Height + FData.Padding.Bottom; }
    float PaddedHeightWithSuperAdjust() const override {
        const bool super = FData.RenderAttributes && FData.RenderAttributes->IsSuperscript();
        return PaddedHeight() + (super ? std::fabs(FData.SuperSubAdjust) : 0);
    }
    uint32_t RenderHash() const override { return WithOverrideFont(&TaeTextAttributes::GetFormatCacheHash); }
    void SetHyphenShown(bool Shown) override {
        TaeSoftHyphen& h = FData.SoftHyphen;
        if (h.Glyph < 0 || h.Glyph >= SafeGlyphCount() ||
            h.Glyph >= static_cast<int32_t>(FData.GlyphABCs.size()) || h.Shown == Shown)
            return;
        h.Shown = Shown;
        FData.Glyphs[h.Glyph] = Shown ? h.ShownGlyph : h.HiddenGlyph;
        FData.AdvanceWidths[h.Glyph] = Shown ? h.ShownAdvance : h.HiddenAdvance;
        FData.GlyphABCs[h.Glyph] = Shown ? h.ShownABC : h.HiddenABC;
        const int32_t delta = h.ShownAdvance - h.HiddenAdvance;
        FData.ABC.abcB += Shown ? delta : -delta;
        FData.Width = std::max(1.0f, static_cast<float>(FData.ABC.Total()));
        // the outlines are made again from the glyphs now shown
        FGlyphPathsMade = false;
        FGlyphPathsAgg.clear();
        FGlyphTranslations.clear();
        FGlyphXAdvances.clear();
    }
    uint32_t RenderStrokeHash() const override {
        return WithOverrideFont(&TaeTextAttributes::GetStrokeCacheHash);
    }
    uint32_t RenderShadowHash() const override {
        return WithOverrideFont(&TaeTextAttributes::GetShadowCacheHash);
    }
    TaeFormatterItemData* Data() override { return &FData; }
    const TaeFormatterItemData* Data() const override { return &FData; }

    void CopyRunGlyphPathsAgg(TAggPathList& Dest, bool TranslateToRunOrigin) override;
    void GetGlyphPathsAgg(const TAggPathList*& GlyphPaths, std::vector<TPointF>& GlyphTranslations) override {
        MakeGlyphPaths();
        GlyphPaths = &FGlyphPathsAgg;
        GlyphTranslations = FGlyphTranslations;
    }
    void CopyRunGlyphPathsFMX(std::vector<std::unique_ptr<TPathData>>& Dest,
                              bool TranslateToRunOrigin) override;

private:
    using THashOf = uint32_t (TaeTextAttributes::*)(const IktDPIHelper&) const;
    uint32_t WithOverrideFont(THashOf Hash) const {
        uint32_t h =
            FData.RenderAttributes && FData.DPIHelper ? (FData.RenderAttributes->*Hash)(*FData.DPIHelper) : 0;
        KTAdvHash::FoldString(h, FData.OverrideFont);
        return h;
    }
    bool CanDrawGlyphs() const { return FData.RenderAttributes && FData.DPIHelper; }
    // Glyphs past the shaped arrays (a failed shaping) are never read.
    int32_t SafeGlyphCount() const {
        return static_cast<int32_t>(
            std::min<size_t>({static_cast<size_t>(std::max(FData.GlyphCount, 0)), FData.Glyphs.size(),
                              FData.AdvanceWidths.size(), FData.GlyphOffsets.size()}));
    }
    void MakeGlyphPaths();

    TaeFormatterItemData FData;
    uint32_t FRenderBaseFontHash = 0;
    bool FGlyphPathsMade = false;
    TAggPathList FGlyphPathsAgg;
    std::vector<TPointF> FGlyphTranslations;
    std::vector<TaeGlyphXAdvance> FGlyphXAdvances;
};

uint32_t TaeFormattedItemWin::CalcRenderBaseFontHash() {
    if (FRenderBaseFontHash != 0 || !FData.RenderAttributes)
        return FRenderBaseFontHash;
    const std::u16string font = UseFont();
    uint32_t h = KTHasher::HashLittle(font.data(), font.size() * sizeof(char16_t), 0);
    const int32_t size = TaeTrueTypeWinGlyphToFMXPath::GlyphSize(*FData.RenderAttributes);
    h = KTHasher::HashLittle(&size, sizeof size, h);
    const uint8_t styles = static_cast<uint8_t>((FData.RenderAttributes->IsBold() ? 1 : 0) |
                                                (FData.RenderAttributes->IsItalic() ? 2 : 0));
    h = KTHasher::HashLittle(&styles, 1, h);
    if (FData.DPIHelper) {
        const int32_t dpi = FData.DPIHelper->GetDPI();
        h = KTHasher::HashLittle(&dpi, sizeof dpi, h);
    }
    FRenderBaseFontHash = h;
    return h;
}

bool TaeFormattedItemWin::DrawLinePropertiesEqualTo(const IaeFormattedItemWin& Value) const {
    const TaeTextAttributes* a = FData.RenderAttributes;
    const TaeTextAttributes* b = Value.Data()->RenderAttributes;
    if (!a || !b || a->IsUnderline() != b->IsUnderline() || a->IsStrikethrough() != b->IsStrikethrough())
        return false;
    const float top = Value.Data()->Top;
    return UnderscorePosition() + FData.Top == Value.UnderscorePosition() + top &&
           UnderscoreSize() == Value.UnderscoreSize() &&
           StrikethroughPosition() + FData.Top == Value.StrikethroughPosition() + top &&
           StrikethroughSize() == Value.StrikethroughSize();
}

void TaeFormattedItemWin::MakeGlyphPaths() {
    if (FGlyphPathsMade)
        return;
    FGlyphPathsMade = true;
    const int32_t count = SafeGlyphCount();
    float x = 0;
    for (int32_t i = 0; i < count; ++i) {
        FGlyphXAdvances.push_back({x, static_cast<float>(FData.AdvanceWidths[i]), -1});
        if (CanDrawGlyphs())
            FGlyphPathsAgg.push_back(TaeTrueTypeWinGlyphToAggPath::CreateGlyphPathDataAGG(
                *FData.RenderAttributes, FData.OverrideFont, *FData.DPIHelper, FData.Glyphs[i],
                FData.DPIHelper->GetHinting()));
        FGlyphTranslations.push_back(
            {FData.GlyphOffsets[i].du + x, static_cast<float>(FData.GlyphOffsets[i].dv)});
        x += FData.AdvanceWidths[i];
    }
    // Characters whose cluster names no glyph (a failed shaping) map nothing.
    for (size_t j = 0; j < FData.Text.size() && j < FData.Clust.size(); ++j)
        if (FData.Clust[j] < count)
            FGlyphXAdvances[FData.Clust[j]].CharIndex0 = static_cast<int32_t>(j);
    int32_t carried = 0;
    auto carry = [&](TaeGlyphXAdvance& A) {
        if (A.CharIndex0 == -1)
            A.CharIndex0 = carried;
        else
            carried = A.CharIndex0;
    };
    if (FData.ScriptAnalysis.RTL())
        for (auto it = FGlyphXAdvances.rbegin(); it != FGlyphXAdvances.rend(); ++it)
            carry(*it);
    else
        for (auto& a : FGlyphXAdvances)
            carry(a);
}

void TaeFormattedItemWin::CopyRunGlyphPathsAgg(TAggPathList& Dest, bool TranslateToRunOrigin) {
    if (!CanDrawGlyphs())
        return;
    const TPointF origin = GetLayoutOrigin();
    double x = 0;
    for (int32_t i = 0; i < SafeGlyphCount(); ++i) {
        auto path = TaeTrueTypeWinGlyphToAggPath::CreateGlyphPathDataAGG(
            *FData.RenderAttributes, FData.OverrideFont, *FData.DPIHelper, FData.Glyphs[i],
            FData.DPIHelper->GetHinting());
        double dx = FData.GlyphOffsets[i].du + x, dy = FData.GlyphOffsets[i].dv;
        if (TranslateToRunOrigin) {
            dx += origin.X;
            dy += origin.Y;
        }
        path->transform(agg::trans_affine_translation(dx, dy));
        Dest.push_back(std::move(path));
        x += FData.AdvanceWidths[i];
    }
}

// The glyphs come from the face that shaped them: a fallback face's glyph indexes mean nothing
// in the run's own font.
void TaeFormattedItemWin::CopyRunGlyphPathsFMX(std::vector<std::unique_ptr<TPathData>>& Dest,
                                               bool TranslateToRunOrigin) {
    if (!CanDrawGlyphs())
        return;
    const TPointF origin = GetLayoutOrigin();
    float x = 0;
    for (int32_t i = 0; i < SafeGlyphCount(); ++i) {
        auto path = TaeTrueTypeWinGlyphToFMXPath::CreateGlyphPathDataFMX(
            *FData.RenderAttributes, *FData.DPIHelper, FData.Glyphs[i], FData.DPIHelper->GetHinting(),
            FData.OverrideFont);
        float dx = FData.GlyphOffsets[i].du + x, dy = static_cast<float>(FData.GlyphOffsets[i].dv);
        if (TranslateToRunOrigin) {
            dx += origin.X;
            dy += origin.Y;
        }
        path->Translate(dx, dy);
        Dest.push_back(std::move(path));
        x += static_cast<float>(FData.AdvanceWidths[i]);
    }
}

} // namespace

PaeFormattedItemWin NewFormattedItemWin() {
    return std::make_shared<TaeFormattedItemWin>();
}

TaeFormatterItemData* ItemData(const PaeFormattedItem& Item) {
    auto* win = dynamic_cast<IaeFormattedItemWin*>(Item.get());
    return win ? win->Data() : nullptr;
}

PaeFormattedItemWin AsItemWin(const PaeFormattedItem& Item) {
    return std::dynamic_pointer_cast<IaeFormattedItemWin>(Item);
}
