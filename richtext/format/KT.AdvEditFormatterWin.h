#pragma once
// TaeTextFormatterWin: the formatter that measures. A full pass cuts each paragraph into short
// segments (a word, a space, at most 200 characters), itemizes and breaks it with ICU, shapes
// each segment with HarfBuzz on the run's face or a fallback face, and makes laid-out pieces; the
// line stage then breaks, orders, places and aligns them. A reflow repeats only the line stage.
#include "richtext/format/KT.AdvEditFormatterBase.h"

#include <limits>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

// The font quality a pass measures at: the platform's default (hinted advances) or antialiased
// (unhinted, as outlines are drawn).
inline constexpr uint8_t DEFAULT_QUALITY = 0;
inline constexpr uint8_t ANTIALIASED_QUALITY = 4;

// One shaped segment, kept by the measurement cache.
struct TaeItemMeasurements {
    std::u16string Text;
    uint32_t AttributeFormatCacheHash = 0;
    int32_t ScaledFontSize = 0;
    float Width = 0;
    float Height = 0;
    int32_t GlyphCount = 0;
    std::vector<uint16_t> Glyphs;
    std::vector<uint16_t> Clust;
    std::vector<TaeABC> GlyphABCs;
    std::vector<int32_t> AdvanceWidths;
    std::vector<TaeGlyphOffset> GlyphOffsets;
    TaeABC ABC;
    std::u16string OverrideFont;
    const TaeOutlineTextmetric* OutlineTextMetricPtr = nullptr;
    TaeScriptAnalysis Analysis; // as shaping left it (script 0 when no face could show it)
    // Text ending in a soft hyphen: the hyphen drawn where a line breaks there.
    uint16_t HyphenGlyph = 0;
    int32_t HyphenAdvance = 0;
    TaeABC HyphenABC;

    void SetGlyphBufferSize(size_t Size) { Glyphs.resize(Size); }
    void GrowGlyphBufferSize(size_t Count) { SetGlyphBufferSize(Count + Glyphs.size()); }
};

struct TaeFormattedLineInfo {
    int32_t FirstItem = 0;
    int32_t LastItem = 0;
    int32_t ParagraphIndex = 0;
    const TaeParagraphAttributes* ParagraphAttributes = nullptr;
    const TaeParagraphAttributes* RenderParagraphAttributes = nullptr;
    float BaselineOffset = 0;
    TRectF Bounds;
    float HorizontalPixelsUsed = 0;
    bool SoftLineBreak = false;
    int32_t LogicalRow = 0;
    int32_t LogicalColumn = 0;
    int32_t LogicalCellIndex = 0;
    bool Overflow = false;
};

using TaeTextFormatterGetImmutableDims =
    std::function<void(TaeTextFormatterBase& Sender, TaeTextRunImmutableType ImmutableType,
                       const std::u16string& TagCaption, float& Width, float& Height, bool& VerticalCenter)>;
using TaeFormatterItemCallback = std::function<void(const PaeFormattedItem& Item)>;

class TaeTextFormatterWin : public TaeTextFormatterBase {
public:
    explicit TaeTextFormatterWin(PktDPIHelper DPIHelper = nullptr);
    ~TaeTextFormatterWin() override;

    // ---- the base's operations
    float GetMaxBulletWidth(int32_t ListLevel) override;
    float GetFormatHeight() override { return FFormatHeight; }
    bool GetOverflowed() const override { return FOverflowed; }
    int32_t GetOverflowedAmount() override { return FOverflowedAmount; }
    const std::vector<PaeFormattedItem>& GetAllFormattedItems() override;
    bool GetItemsSurviveReformatWidth() const override { return true; }
    void DoReformatWidth(float NewWidth) override { FormatLines(std::max(NewWidth, 1.0f)); }
    void DoReformatPolygonWrap(const PktPolygonWrap& NewPolygonWrap) override { FormatLines(NewPolygonWrap); }
    const std::vector<PaeFormattedItemWin>& GetFormattedEditItems() const override { return FMeasuredItems; }
    void CalcCaretDims(const TaeTextAttributes& Attributes, const TaeRawParagraph* UsingParagraph,
                       float& Offset, float& Height) override;
    int32_t LayoutLines(float OffsetY) override;
    TRectF GetLinesBounds() override;
    float GetMaxLineWidth() const override { return FMaxLineWidth; }
    void SetFormatFontsForPlatformRender(bool Value) override;
    void GetLineTextRange(int32_t LineIndex, int32_t& FirstOffset, int32_t& LastOffset) const override;
    float GetParagraphHeight(int32_t ParaIndex) const override;
    TPointF GetXYFromSelectionPoint(const TaeSelectionPoint& SelectionPoint) override {
        return GetXYFromItem(SelectionPoint.Item, SelectionPoint.AfterCharPos);
    }
    TaeSelectionPoint GetSelectionPointFromXY(float X, float Y, bool WithParagraphSpace) override;
    void SelectionPointExpandToWord(const TaeSelectionPoint& SelectionPoint, TaeSelectionPoint& Left,
                                    TaeSelectionPoint& Right) override;
    TaeSelectionPoint SelectionPointAdvance(const TaeSelectionInfo& SelectionInfo, bool ToWordBreak,
                                            bool VisibleOnly, bool Selecting) override;
    TaeSelectionPoint SelectionPointRetire(const TaeSelectionInfo& SelectionInfo, bool ToWordBreak,
                                           bool Selecting) override;
    TaeSelectionPoint SelectionPointUp(const TaeSelectionInfo& SelectionInfo, bool Selecting,
                                       float& OverrideX) override;
    TaeSelectionPoint SelectionPointDown(const TaeSelectionInfo& SelectionInfo, bool Selecting,
                                         float& OverrideX) override;
    TPointF GetXYFromItem(const PaeFormattedItem& Item, int32_t AfterCharPos) override;
    PaeFormattedItem GetItemPtrAtXY(float X, float Y) override;
    using TaeTextFormatterBase::Format;
    void Format(const TaeTextData& TextData, float Width) override;
    void Format(const TaeTextData& TextData, const PktPolygonWrap& PolygonWrap) override;
    void ReformatText(const TaeTextData& TextData) override;
    // Only the paragraph's pieces are made again (the others keep theirs, the ones after it
    // moved by the change in length); the line stage runs over all. Anything it cannot vouch
    // for (another document, another paragraph count, a bullet, a hidden paragraph) takes the
    // full pass.
    void ReformatParagraph(const TaeTextData& TextData, int32_t ParaIndex) override;
    std::vector<PaeFormattedItem> CreateParaFormattedItems(int32_t ParaIndex) override;
    // Also drops the faces kept per run: called after the installed fonts change.
    void ClearMeasurementCache() override {
        FMeasurementsCache.clear();
        FScriptCaches.clear();
    }
    void GetDefaultSystemFont(std::u16string& Family, float& Size) const override;

    // ---- own operations
    void FormatLines(float Width);
    void FormatLines(const PktPolygonWrap& PolygonWrap);
    const std::vector<PaeFormattedItem>& GetImmutableItems();
    const std::vector<PaeFormattedItemWin>& FormattedBulletItems() const { return FMeasuredBulletItems; }
    const std::vector<TaeFormattedLineInfo>& Lines() const { return FLogicalLines; }
    const std::vector<std::vector<PaeFormattedItemWin>>& FormattedLogicalLines() const {
        return FFormattedLogicalLines;
    }
    bool VisibleLines() const { return FVisibleLines; }
    float LastFormatActualWidth() const { return FMaxLineWidth; }
    float GetMaxLineHeight() const { return FMaxLineHeight; }
    int32_t GetTotalItemCount() const {
        return static_cast<int32_t>(FMeasuredItems.size() + FMeasuredBulletItems.size());
    }
    int32_t GetVisibleLineItemCount(int32_t LineIndex) const;
    bool CacheMeasurements() const { return FCacheMeasurements; }
    uint8_t GetFontQuality() const;
    void SetCacheMeasurements(bool Value);
    int32_t MeasurementCacheCount() const { return static_cast<int32_t>(FMeasurementsCache.size()); }
    bool ShouldExcludeParagraphFromSpellCheck(const TaeRawParagraph& Paragraph) const;
    int32_t LineAtXY(float X, float Y) const;
    PaeFormattedItem GetLastVisibleItem() const;
    // CalcItemsLayoutBounds from the lines' kept bounds when the lines hold every piece.
    TRectF ItemsLayoutBounds() const;
    // In text order; a line whose pieces all stay clear of the rectangle is passed over whole.
    void EnumerateFormattedItemsClipped(const TRectF& ClipRect,
                                        const TaeFormatterItemCallback& Callback) const;

    TaeTextFormatterGetImmutableDims OnGetImmutableDims;

private:
    struct TParagraphSource;
    void FullPass(const TaeTextData& TextData, const std::function<void()>& Lines);
    void CreateParagraphItems(const TParagraphSource& Source, std::vector<PaeFormattedItemWin>& TargetList);
    void KeepClustersWhole(const TParagraphSource& Src, std::u16string_view Shape,
                           const std::vector<TaeScriptItem>& Items, std::vector<bool>& Cut,
                           std::vector<bool>& RunOnly);
    const TaeItemMeasurements& GetSegmentMeasurements(std::u16string_view Text,
                                                      const TaeTextAttributes& Attributes,
                                                      TaeScriptAnalysis& Analysis,
                                                      TaeItemMeasurements& Scratch,
                                                      const TaeShapeContext* Context = nullptr);
    // Context: the segment in the text around it, where an attribute change cut it inside a word.
    void MeasureSegment(TaeItemMeasurements& Record, std::u16string_view Text,
                        const TaeTextAttributes& Attributes, TaeScriptAnalysis& Analysis,
                        const TaeShapeContext* Context = nullptr);
    int32_t ScaledPoints(const TaeTextAttributes& Attributes, bool SuperSubReduced) const;
    PaeShapingFont GetScriptCache(const TaeTextAttributes& Attributes, const std::u16string& OverrideFont);
    const TaeOutlineTextmetric* GetOutlineTextMetric(const TaeTextAttributes& Attributes,
                                                     const std::u16string& Face);
    void CalcSuperSubAdjust(TaeFormatterItemData& Data) const;
    void ApplyImmutableDims(TaeFormatterItemData& Data);
    void AdjustTagItems();
    void AdjustTagItems(size_t From, size_t To);

    // line stage
    struct TChunk {
        int32_t Count = 1;
        float Width = 0, Height = 0, HeightSuper = 0;
        bool OnlyWhiteSpace = true;
    };
    void LayoutFormattedLines(const std::function<void()>& Start, const std::function<void()>& Layout);
    TChunk MeasureChunk(int32_t Index) const;
    // The line LayoutLines builds, with what one line hands to the next.
    struct TLineState;
    float ParagraphSpaceBefore(TLineState& State, const TaeFormatterItemData& Data) const;
    bool GrowLine(TLineState& State, float LineHeight, float ChunkWidth, float Delta);
    void StartLine(TLineState& State, int32_t Index, float LineHeight, float Width, bool NewParagraph);
    void PlaceChunk(TLineState& State, int32_t Index, int32_t Count);
    void FinishLine(TLineState& State);
    void TrimLineEnd(TaeFormattedLineInfo& Line, bool Mark, float& Width) const;
    void LayoutRange(TLineState& State, int32_t From, int32_t To);
    void BalanceCenteredLines();
    bool BalanceCenteredLines(size_t From, size_t To);
    bool MoveLastChunkDown(TaeFormattedLineInfo& A, TaeFormattedLineInfo& B, int32_t LineA);
    // The width a soft hyphen ending the chunk at Index adds where its line ends there.
    float HyphenExtra(int32_t Index, const TChunk& Chunk) const;
    // Shows the hyphen of a soft hyphen ending the line inside its paragraph, hides the others.
    void MarkLineEndHyphens(const TaeFormattedLineInfo& Line);
    void MeasureLineForBalance(TaeFormattedLineInfo& Line, float& Height, float& Width) const;
    void PlaceBalancedLine(TaeFormattedLineInfo& Line, int32_t LineIndex, float Height);
    void BuildDisplayOrder();
    void BuildDisplayOrder(size_t Line);
    void PlaceItemsInLines();
    void PlaceItemsInLine(size_t Line);
    // The layout's height, tallest line and whether text shows, from the lines' extents.
    void SumLineExtents();
    void AlignLines();
    void AlignLine(size_t Line);
    void MeasureOrPlaceBullet(int32_t ParaIndex, int32_t LineIndex, float& Width, bool MeasureOnly);
    void LinkItems();
    void MarkDrawLineStyles();
    void MarkDrawLineStyles(size_t Line);
    // The line stage for one paragraph whose pieces First .. OldEnd - 1 became First .. NewEnd - 1:
    // its lines are laid out again, the later lines moved and the later pieces' text offsets moved
    // by TextShift. False when the last layout does not allow it: the later pieces are untouched
    // and the caller lays out every line.
    bool RelayParagraphLines(int32_t ParaIndex, int32_t First, int32_t OldEnd, int32_t NewEnd,
                             int32_t TextShift);
    void RelinkItems(int32_t First, int32_t End);
    void RecomputeMaxLineWidth();

    // hit testing helpers
    int32_t RowOfItem(const PaeFormattedItem& Item) const;
    TaeSelectionPoint PointOnRow(const TaeSelectionInfo& S, bool Selecting, float& OverrideX, int32_t Row,
                                 int32_t Direction, bool Fix);
    int32_t NextCharStop(const PaeFormattedItem& Item, int32_t Pos) const;
    int32_t PrevCharStop(const PaeFormattedItem& Item, int32_t Pos) const;

    bool FCacheMeasurements = true;
    float FFormatHeight = 0;
    float FMaxLineHeight = 0;
    float FMaxLineWidth = 0;
    bool FVisibleLines = false;
    bool FOverflowed = false;
    int32_t FOverflowedAmount = 0;
    std::map<int32_t, float> FMaxBulletWidths;
    std::map<uint32_t, std::unique_ptr<TaeOutlineTextmetric>> FOutlineTextMetricCache;
    std::map<uint32_t, std::unique_ptr<TaeItemMeasurements>> FMeasurementsCache;
    std::map<std::tuple<uint32_t, int32_t, std::u16string>, PaeShapingFont> FScriptCaches;
    std::unique_ptr<std::vector<PaeFormattedItem>> FAllFormattedItems;
    // Per line, the vertical span its pieces may draw in (their height around them, stroke and
    // shadow); made when first asked, dropped with FAllFormattedItems whenever pieces move but for
    // a paragraph laid out again, which moves the later lines' reach with them.
    struct TLineReach {
        float Top, Bottom;
        bool Shown = false; // Bounds: the padded bounds of its shown pieces
        TRectF Bounds;
    };
    mutable std::vector<TLineReach> FLineReach;
    const std::vector<TLineReach>* LineReach() const;
    TLineReach ReachOfLine(size_t Line) const;
    void MoveLineReach(std::vector<TLineReach> Kept, size_t L0, size_t L1, size_t End, float Dy);
    std::unique_ptr<std::vector<PaeFormattedItem>> FAllImmutableItems;
    std::vector<PaeFormattedItemWin> FMeasuredBulletItems;
    std::vector<PaeFormattedItemWin> FMeasuredItems;
    std::vector<TaeFormattedLineInfo> FLogicalLines;
    std::vector<std::vector<PaeFormattedItemWin>> FFormattedLogicalLines;
    // Per line, over its shown pieces: the highest top, the lowest bottom, the line's height and
    // whether it shows text (a piece not of an empty paragraph).
    struct TLineExtent {
        float MinTop = std::numeric_limits<float>::max();
        float MaxBottom = 0;
        float Tallest = 0;
        bool ShowsText = false;
    };
    std::vector<TLineExtent> FLineExtents;
    bool FLineSelectingFix = false;
    // What the last full pass saw, for ReformatParagraph: the document, each paragraph's first
    // piece (one more entry: the piece count) and first character.
    const TaeTextData* FPassTextData = nullptr;
    std::vector<int32_t> FParagraphFirstItem;
    std::vector<int32_t> FParagraphTextOffset;
};
