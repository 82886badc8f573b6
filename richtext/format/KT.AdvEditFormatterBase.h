/*
 * Declares the settings, events and life cycle of a text layout, around virtual operations that do
 * the measuring, and the records that name a caret place in its result. A setter that goes through
 * SetInvalidating drops the finished layout when its value really changes. Format and ReformatDims
 * take target dimensions and choose between a plain width and a polygon. A TaeSelectionPoint
 * refers to a piece of one layout, while a TaeSelectionPos holds a plain text index; converting to
 * the index before a new pass and back after it carries a caret across.
 */
#pragma once
// TaeTextFormatterBase: the platform-free half of the text layout engine. It keeps the format
// settings and their hash, runs the formatting cycle and its invalidation, keeps the rows and
// cells lines are placed in, the caret-dimension cache, the renderer's selection range, page
// division, auto-size and the selection-point moves that need no measuring. The one subclass,
// TaeTextFormatterWin, measures, shapes and lays out lines.
//
// One thread at a time per formatter. Pieces of a pass are valid until the next pass begins;
// OnInvalidateSelectionPoints announces that.
#include "richtext/format/KT.AdvEditFormattedItem.h"
#include "richtext/layout/KT.AdvEditFormatParagraphs.h"
#include "richtext/layout/KT.AdvEditFormatTypes.h"
#include "richtext/model/KT.AdvEditTextData.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using PktPolygonWrap = std::shared_ptr<IktPolygonWrap>;
using PktDPIHelper = std::shared_ptr<IktDPIHelper>;

// ---- selection records

struct TaeSelectionPoint {
    // May be null, which stands for a point without a piece; TextOffset then returns the count
    // alone.
    PaeFormattedItem Item;
    // Counted from the start of the piece: 0 is before its first character, the text length is
    // after its last. In a piece that starts at text offset 20, a count of 3 gives the text offset
    // 23.
    int32_t AfterCharPos = 0;

    bool Equivalent(const TaeSelectionPoint& Other) const {
        return Equivalent(Other.Item, Other.AfterCharPos);
    }
    // Compares places in the text for the caret moves, which ask with it whether a point at the
    // end of one piece is also the start of the next. Use it, and not the operator below, to
    // decide whether two points differ for the user.
    bool Equivalent(const PaeFormattedItem& Item2, int32_t AfterCharPos2) const;
    int32_t TextOffset() const { return Item ? Item->GetOffsetInText() + AfterCharPos : AfterCharPos; }
    bool IsAtBeginningOfParagraph() const;
    bool IsAtLineBreak() const;
    // Stricter than Equivalent: the pieces must be the same object. The end of a piece at offset
    // 20 with 5 characters and the start of the next at 25 share a text offset, yet are unequal
    // here. Two points without a piece are equal whatever their counts.
    friend bool operator==(const TaeSelectionPoint& A, const TaeSelectionPoint& B) {
        return A.Item == B.Item && (!A.Item || A.AfterCharPos == B.AfterCharPos);
    }
};

struct TaeSelectionInfo {
    // The end that stays in place while a selection is extended. It may lie before or after the
    // caret in the text.
    TaeSelectionPoint SelectAnchor;
    TaeSelectionPoint CaretPos;

    // Collapses onto the caret, so the caret does not move.
    void Deselect() { SelectAnchor = CaretPos; }
    // Uses Equivalent, so an anchor and a caret on two neighbouring pieces but at one place do not
    // count as a selection.
    bool Selecting() const { return !SelectAnchor.Equivalent(CaretPos); }
    // Orders the two ends by text offset. On a tie this returns the caret and LastPoint returns
    // the anchor, so the pair still covers both ends.
    const TaeSelectionPoint& FirstPoint() const {
        return SelectAnchor.TextOffset() < CaretPos.TextOffset() ? SelectAnchor : CaretPos;
    }
    const TaeSelectionPoint& LastPoint() const {
        return SelectAnchor.TextOffset() < CaretPos.TextOffset() ? CaretPos : SelectAnchor;
    }
    // Compares piece by piece through the strict operator, so two records may be unequal although
    // they select the same text.
    friend bool operator==(const TaeSelectionInfo&, const TaeSelectionInfo&) = default;
};

// Holds no pointer into a layout, so it stays meaningful when the pieces are replaced.
struct TaeSelectionPos {
    // Negative means no position.
    int32_t TextPos = -1;
    bool AfterChar = false;

    // Turns the pair into an index between characters: position 7 gives 7, or 8 with AfterChar. A
    // negative position gives 0, whatever AfterChar says.
    int32_t TextDataCharIndex() const { return TextPos < 0 ? 0 : AfterChar ? TextPos + 1 : TextPos; }
};

// Needed ahead of the class, since the event type below names it as the sender.
class TaeTextFormatterBase;
using TaeGetRunRenderTextColorEvent =
    std::function<TColor(TaeTextFormatterBase& Sender, const IaeFormattedItem& Item)>;

class TaeTextFormatterBase : public TaeTextFormatterParagraphs {
public:
    using TNotifyEvent = std::function<void(TaeTextFormatterBase& Sender)>;
    explicit TaeTextFormatterBase(PktDPIHelper DPIHelper = nullptr);
    virtual ~TaeTextFormatterBase();
    // Pieces and the pass point into copies owned by one formatter, so copying is ruled out.
    // AssignSettings carries the settings over instead.
    TaeTextFormatterBase(const TaeTextFormatterBase&) = delete;
    TaeTextFormatterBase& operator=(const TaeTextFormatterBase&) = delete;

    // ---- the operations a formatter kind supplies
    virtual bool GetOverflowed() const = 0;
    virtual const std::vector<PaeFormattedItem>& GetAllFormattedItems() = 0;
    virtual bool GetItemsSurviveReformatWidth() const = 0;
    // Called by ReformatWidth between the two reformat events. Calling it directly would skip
    // both.
    virtual void DoReformatWidth(float NewWidth) = 0;
    virtual void DoReformatPolygonWrap(const PktPolygonWrap& NewPolygonWrap) = 0;
    virtual const std::vector<PaeFormattedItemWin>& GetFormattedEditItems() const = 0;
    virtual void CalcCaretDims(const TaeTextAttributes& Attributes, const TaeRawParagraph* UsingParagraph,
                               float& Offset, float& Height) = 0;
    virtual void SetFormatFontsForPlatformRender(bool Value);
    virtual float GetMaxLineWidth() const = 0;
    virtual void GetLineTextRange(int32_t LineIndex, int32_t& FirstOffset, int32_t& LastOffset) const = 0;
    virtual float GetParagraphHeight(int32_t ParaIndex) const = 0;
    virtual void AssignSettings(const TaeTextFormatterBase& Src);
    virtual TPointF GetXYFromSelectionPoint(const TaeSelectionPoint& SelectionPoint) = 0;
    virtual TaeSelectionPoint GetSelectionPointFromXY(float X, float Y, bool WithParagraphSpace) = 0;
    virtual void SelectionPointExpandToWord(const TaeSelectionPoint& SelectionPoint, TaeSelectionPoint& Left,
                                            TaeSelectionPoint& Right) = 0;
    virtual TaeSelectionPoint SelectionPointAdvance(const TaeSelectionInfo& SelectionInfo, bool ToWordBreak,
                                                    bool VisibleOnly, bool Selecting) = 0;
    virtual TaeSelectionPoint SelectionPointRetire(const TaeSelectionInfo& SelectionInfo, bool ToWordBreak,
                                                   bool Selecting) = 0;
    // OverrideX carries the column from one vertical move to the next. Passed in at -1 or below,
    // it makes the move start from the caret's own x and receives that x; passed back unchanged,
    // it lets the caret return to its column after a short row. SelectionPointDown uses it in the
    // same way.
    virtual TaeSelectionPoint SelectionPointUp(const TaeSelectionInfo& SelectionInfo, bool Selecting,
                                               float& OverrideX) = 0;
    virtual TaeSelectionPoint SelectionPointDown(const TaeSelectionInfo& SelectionInfo, bool Selecting,
                                                 float& OverrideX) = 0;
    virtual TPointF GetXYFromItem(const PaeFormattedItem& Item, int32_t AfterCharPos) = 0;
    virtual PaeFormattedItem GetItemPtrAtXY(float X, float Y) = 0;
    // An override has to fold in these settings too, normally by calling this version, or changes
    // to them would no longer show in FormatSettingsHash.
    virtual void UpdateSettingsFNVHash(uint32_t& Value) const;
    // A subclass that declares its own Format hides the other overloads, including the one with
    // target dimensions. They stay reachable through the base type or a using-declaration.
    virtual void Format(const TaeTextData& TextData, float Width) = 0;
    virtual void Format(const TaeTextData& TextData, const PktPolygonWrap& PolygonWrap) = 0;
    virtual void ReformatText(const TaeTextData& TextData) = 0;
    // After an edit of one paragraph's text and runs (its paragraph attributes and the paragraph
    // count unchanged): a kind that can remeasures that paragraph alone; the others do it all.
    virtual void ReformatParagraph(const TaeTextData& TextData, int32_t /*ParaIndex*/) {
        ReformatText(TextData);
    }
    virtual std::vector<PaeFormattedItem> CreateParaFormattedItems(int32_t ParaIndex) = 0;
    // Does nothing by default, so a kind without such a cache need not override it.
    virtual void ClearMeasurementCache() {}
    virtual void GetDefaultSystemFont(std::u16string& Family, float& Size) const = 0;

    // ---- settings
    const PktDPIHelper& DPIHelper() const { return FDPIHelper; }
    // Only swaps the pointer; a finished layout keeps its flag. A caller that wants the lines to
    // follow has to invalidate or format again.
    void SetDPIHelper(PktDPIHelper V) { FDPIHelper = std::move(V); }
    void SetFormatMode(TaeFormatMode V) { SetInvalidating(FFormatMode, V); }
    bool Formatted() const { return FFormatted; }
    TaeTextScrollType ActualTextScrolling() const { return FActualTextScrolling; }
    // Stored without invalidating, like the fixed line height, the optimal wrapping and the
    // alignment switch below. Note that the value also decides what WordWrap() returns.
    void SetActualTextScrolling(TaeTextScrollType V) { FActualTextScrolling = V; }
    TaeTextScrollType TextScrolling() const { return FTextScrolling; }
    void SetTextScrolling(TaeTextScrollType V) { SetInvalidating(FTextScrolling, V); }
    float FixedLineHeight() const { return FFixedLineHeight; }
    void SetFixedLineHeight(float V) { FFixedLineHeight = V; }
    // The scrolling type wins over the setting: with tstScrolling the answer is false even if
    // wrapping was switched on, and the stored wish takes effect again when the scrolling type
    // changes.
    bool WordWrap() const { return FWordWrap && FActualTextScrolling != TaeTextScrollType::tstScrolling; }
    void SetWordWrap(bool V) { SetInvalidating(FWordWrap, V); }
    // Invalidates, while Format and ReformatDims write the same field directly because they lay
    // out right afterwards.
    void SetPolygonWrapVAlign(TaeVerticalAlign V) { SetInvalidating(FPolygonWrapVAlign, V); }
    void SetTransforms(TaeFormatTransforms V) { SetInvalidating(FTransforms, V); }
    void SetAutoListLevelIndent(bool V) { SetInvalidating(FAutoListLevelIndent, V); }
    void SetAutoListLevelMargin(float V);
    float FormatHeight() { return GetFormatHeight(); }
    bool Overflowed() const { return GetOverflowed(); }
    int32_t OverflowedAmount() { return GetOverflowedAmount(); }
    bool OptimalVisualWrapping() const { return FOptimalVisualWrapping; }
    void SetOptimalVisualWrapping(bool V) { FOptimalVisualWrapping = V; }
    void SetIgnoreAlignment(bool V) { FIgnoreAlignment = V; }
    bool FormatFontsForPlatformRender() const { return FFormatFontsForPlatformRender; }
    bool TagFormatting() const { return FTagFormatting; }
    void SetTagFormatting(bool V) { SetInvalidating(FTagFormatting, V); }
    float FontScale() const { return FFontScale; }
    void SetFontScale(float V);
    int32_t ActiveParaIndex() const { return FActiveParaIndex; }
    // Does not touch the layout and is not part of the settings hash.
    void SetActiveParaIndex(int32_t V) { FActiveParaIndex = V; }
    uint32_t FormatSettingsHash() const;
    void AssignCapWords(const std::u16string& CommaDelimitedText);

    // Once set, this handler is given a private clone of the attributes for each lookup and may
    // change it freely; the document's own attributes are not affected. The run handler below
    // works the same way.
    TaeGetParagraphAttributesEvent OnGetRenderParagraphAttribtues;
    TaeGetRunAttributesEvent OnGetRenderRunAttribtues;
    TaeGetRunRenderTextColorEvent OnGetRunRenderTextColor;
    // Raised at the start of each pass, and by an invalidation only if a finished layout was
    // there. Handlers should drop points and pieces here, not read new ones, as Formatted() is
    // already false.
    TNotifyEvent OnInvalidateSelectionPoints;
    // Raised while the old lines still stand, so points can still be turned into text positions
    // here and looked up again in the event after the work. Format does not raise these two.
    TNotifyEvent OnBeforeReformatWidth;
    TNotifyEvent OnAfterReformatWidth;

    // ---- the cycle
    void Format(const TaeTextData& TextData, const TktFormatElementTargetDims& TargetDims);
    // Looks at the recorded dimensions only, not at Formatted(), so ask both before skipping a
    // pass.
    bool FormatDiff(const TktFormatElementTargetDims& TargetDims) const;
    void ReformatWidth(float NewWidth);
    void ReformatPolygonWrap(const PktPolygonWrap& NewPolygonWrap);
    void ReformatDims(const TktFormatElementTargetDims& NewDims);
    void ReplaceTargetDimsLow(const TktFormatElementTargetDims& TargetDims);
    void InvalidateFormatting();
    TRectF CalcItemsLayoutBounds() const;
    std::vector<std::unique_ptr<TaeTextData>> DivideTextData(const TaeTextData& FormattedTextData,
                                                             float TargetHeight);
    TaeCaretDims GetCaretDimsForAttributes(const TaeTextAttributes& SourceAttributesText,
                                           const TaeRawParagraph* UsingParagraph);
    TColor GetRunRenderTextColor(const IaeFormattedItem& Item);
    // Equal hashes are taken as equal attributes. The key must be computed after a hook has
    // changed the copy, or differently rendered runs would share one entry.
    static uint32_t RunAttributesDictionaryKey(const TaeTextAttributes& RunAttributes) {
        return RunAttributes.AttributesHash();
    }
    bool ItemIntersectsClipRect(const IaeFormattedItem& Item, const TRectF& ClipRect) const;
    using TaeTextFormatterParagraphs::FindFormatRowOfLine;
    using TaeTextFormatterParagraphs::GetFormatRowBounds;

    // ---- auto-size
    float CalcOptimalFillFontScale(const TaeTextData& TextData, float MaxPoint, float MinPoint,
                                   const TktFormatElementTargetDims& TargetDims, bool ScaleMargins);
    // The larger bound comes before the smaller one in all four of these functions. Both are
    // floats, so swapped arguments compile without complaint.
    float CalcOptimalFillFontScaleWithHeader(const TaeTextData& TextData, const TaeTextData* HeaderData,
                                             float MaxPoint, float MinPoint,
                                             const TktFormatElementTargetDims& TargetDims, bool ScaleMargins);
    float CalcOptimalFillFontMultiple(float MaxPoint, float MinPoint,
                                      const TktFormatElementTargetDims& TargetDims, bool Apply,
                                      const std::vector<TaeTextData*>& TextDataList);
    float CalcOptimalFillFontMultipleWithHeader(float MaxPoint, float MinPoint,
                                                const TktFormatElementTargetDims& TargetDims, bool Apply,
                                                const std::vector<TaeTextData*>& TextDataList,
                                                TaeTextData* HeaderTextData);

    // ---- selection points
    TaeSelectionPoint GetFirstSelectionPoint() const;
    TaeSelectionPoint GetLastSelectionPoint() const;
    TaeSelectionPoint GetSelectionPointForParagraph(int32_t ParagraphIndex) const;
    PaeFormattedItem GetItemPtrAtCharPos(int32_t CharPos) const;
    TaeSelectionPoint GetSelectionPointFromSelectionPos(const TaeSelectionPos& SelectionPos) const;
    // The counterpart of the function above. Called before a pass, with the other called after it,
    // it keeps a caret in place while the pieces are replaced.
    TaeSelectionPos GetSelectionPosFromSelectionPoint(const TaeSelectionPoint& SelectionPoint) const;
    TaeSelectionPoint SelectionPointVisualLineStart(const TaeSelectionPoint& P) const;
    TaeSelectionPoint SelectionPointVisualLineEnd(const TaeSelectionPoint& P) const;
    TaeSelectionPoint SelectionPointParaStart(const TaeSelectionPoint& P, bool AllowPreviousPara) const;
    TaeSelectionPoint SelectionPointParaEnd(const TaeSelectionPoint& P, bool AllowNextPara) const;
    TaeSelectionPoint SelectionPointParaPrev(const TaeSelectionPoint& P) const;
    TaeSelectionPoint SelectionPointParaNext(const TaeSelectionPoint& P) const;
    bool GetSelectionCharsFromSelectionInfo(const TaeSelectionInfo& S, int32_t& TextPosFirst,
                                            int32_t& TextPosLast, bool& SelectionIsReversed) const;
    void SetSelectionInfoForRenderer(const TaeSelectionInfo& S);
    // Stores the pair as given, without ordering it, checking it against the text or dropping the
    // layout. A new pass resets it, so it has to be set again after formatting.
    void SetSelectionCharsForRenderer(int32_t TextPosFirst, int32_t TextPosLast) {
        FSelectionFirstTextPos = TextPosFirst;
        FSelectionLastTextPos = TextPosLast;
    }
    void GetSelectionCharsForRenderer(int32_t& TextPosFirst, int32_t& TextPosLast) const {
        TextPosFirst = FSelectionFirstTextPos;
        TextPosLast = FSelectionLastTextPos;
    }
    // The pair of -1 stands for no selection and is also what the two fields start with.
    void ClearSelectionInfoForRenderer() { SetSelectionCharsForRenderer(-1, -1); }
    TRectF GetSelectedItemsBoundsForRenderer() const;

protected:
    void BeginFormat();
    // Belongs at the very end of a pass. Because BeginFormat cleared the flag, a pass left early
    // by an exception stays marked as unfinished.
    void EndFormat() { FFormatted = true; }
    // Attributes themselves without the hook; with it, a copy the hook changed, kept in Owned.
    const TaeParagraphAttributes&
    GetRenderParagraphAttributes(const TaeRawParagraph& Paragraph, const TaeParagraphAttributes& Attributes,
                                 std::unique_ptr<TaeParagraphAttributes>& Owned);
    const TaeTextAttributes& GetRenderRunAttributes(const TaeRawParagraph& Paragraph,
                                                    const TaeTextAttributes& Attributes,
                                                    std::unique_ptr<TaeTextAttributes>& Owned);
    // As above, the copy kept by the pass until the next one.
    TaeParagraphAttributes& GetOwnedRenderParagraphAttributes(const TaeRawParagraph& Paragraph,
                                                              TaeParagraphAttributes& Attributes) override;
    const TaeTextAttributes* GetSharedRenderRunAttributes(const TaeRawParagraph& Paragraph,
                                                          const TaeTextAttributes& Attributes);
    const TaeTextAttributes* ShareTextAttributes(const TaeTextAttributes& Attributes);
    // Makes a new copy on each call, without looking for an equal one; the result lives until the
    // next BeginFormat.
    const TaeParagraphAttributes* OwnParagraphAttributesCopy(const TaeParagraphAttributes& Attributes);
    void DoBeforeReformatWidth() {
        if (OnBeforeReformatWidth)
            OnBeforeReformatWidth(*this);
    }
    void DoAfterReformatWidth() {
        if (OnAfterReformatWidth)
            OnAfterReformatWidth(*this);
    }

    PktDPIHelper FDPIHelperFormat;
    std::vector<int32_t> FMeasureBulletParagraphIndex;

private:
    // The comparison keeps a finished layout when a setter is called with the value already held.
    // V is deduced from both arguments, so they must have exactly the same type. The field is
    // written before the event is raised, so a handler reads the new value.
    template <class V>
    void SetInvalidating(V& Field, V Value) {
        if (Field == Value)
            return;
        Field = Value;
        InvalidateFormatting();
    }
    // one trial of the auto-size search
    struct TAutoSizeTrial;
    void AutoSizeTrial(TAutoSizeTrial& T, float Point);

    // Holds plain values and no pointers into a pass, which is why it can outlive one.
    std::map<uint32_t, TaeCaretDims> FCaretDimCache;
    int32_t FSelectionFirstTextPos = -1;
    int32_t FSelectionLastTextPos = -1;
    float FFixedLineHeight = 0;
    bool FWordWrap = true;
    float FFontScale = 1.0f;
    PktDPIHelper FDPIHelper;
    bool FOptimalVisualWrapping = true;
    bool FTagFormatting = true;
    // Set by EndFormat; cleared by BeginFormat, InvalidateFormatting, SetFontScale and
    // AssignSettings.
    bool FFormatted = false;
    TaeTextScrollType FActualTextScrolling = TaeTextScrollType::tstNone;
    TaeTextScrollType FTextScrolling = TaeTextScrollType::tstNone;
    int32_t FActiveParaIndex = -1;
    // The raw text behind the parsed list. It is used for the check for changes and for the
    // settings hash, so the two must be replaced together.
    std::u16string FLastAssignedCapWordsString;
    bool FFormatFontsForPlatformRender = false;
    std::vector<std::unique_ptr<TaeParagraphAttributes>> FParagraphAttributeCopies;
    // Copies changed by the paragraph hook; the vector above holds plain clones. Neither is
    // searched for equal entries, unlike the two maps below.
    std::vector<std::unique_ptr<TaeParagraphAttributes>> FRenderParagraphAttributes;
    // Copies changed by the run hook, keyed by their own hash. Kept apart from the plain clones
    // below.
    std::map<uint32_t, std::unique_ptr<TaeTextAttributes>> FRenderAttributes;
    std::map<uint32_t, std::unique_ptr<TaeTextAttributes>> FTextAttributesCopies;
};

TRectF UnionRectF(const TRectF& A, const TRectF& B);

// A helper at the DPI of Source (the pass keeps its own).
PktDPIHelper CloneDPIHelper(const IktDPIHelper& Source);
