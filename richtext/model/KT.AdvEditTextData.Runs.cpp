// The text document: runs in document terms, immutable tags, defaults by template style, scale
// and sizes, hashing.
#include "richtext/model/KT.AdvEditTextData.h"

#include "richtext/model/KT.AdvEditUtils.h"

#include <algorithm>

// ---- runs in document terms -------------------------------------------------------------------------

TaeTextAttributes* TaeTextData::GetAttributesAtPos(int32_t Pos) const {
    // Locate gives {-1, 0} for a document without paragraphs, and Paragraph(-1) then raises a
    // range error. In a document that has text, a position past the end is passed on to the last
    // paragraph.
    const auto [p, k] = Locate(Pos);
    return Paragraph(p).GetAttributesAtPos(k);
}

PaeTextRunAttributes TaeTextData::GetRunAtPos(int32_t Pos) const {
    int32_t p, r;
    return GetRunAtPos2(Pos, p, r);
}

// ParagraphInternalRunIndex counts runs inside the found paragraph, not in the document. Both out
// parameters are written only after Paragraph(p) has accepted the index, so they stay untouched
// when the empty document raises.
PaeTextRunAttributes TaeTextData::GetRunAtPos2(int32_t Pos, int32_t& ParagraphIndex,
                                               int32_t& ParagraphInternalRunIndex) const {
    const auto [p, k] = Locate(Pos);
    const TaeRawParagraph& paragraph = Paragraph(p);
    ParagraphIndex = p;
    ParagraphInternalRunIndex = paragraph.GetRunIndexAtPos(k);
    return paragraph.RunPtr(ParagraphInternalRunIndex);
}

// Only the last paragraph can give true, because Locate hands it the positions beyond the end.
// With the single paragraph "ab" and its separator (length 3), index 4 gives k = 4 and false,
// index 5 gives k = 5 and true.
bool TaeTextData::IsCharIndexPastParagraphDelimiterStart(int32_t Index) const {
    const auto [p, k] = Locate(Index);
    return p >= 0 && k > FParagraphs[p]->TextLength() + 1;
}

// Flattens the runs of all paragraphs into one list in document order. The entries hold plain
// pointers into the paragraphs and their runs, so the list must be used before either is split,
// merged or erased.
void TaeTextData::GetAllRunDetails(TaeTextDataRunDetailArray& RunDetailList) const {
    RunDetailList.clear();
    int32_t paragraphStart = 1;
    for (int32_t p = 0; p < ParagraphCount(); ++p) {
        TaeRawParagraph& paragraph = *FParagraphs[p];
        for (int32_t r = 0; r < paragraph.RunCount(); ++r) {
            TaeTextDataRunDetail detail;
            detail.RunAttribPtr = paragraph.RunPtr(r);
            detail.RawParagraph = &paragraph;
            detail.ParagraphIndex = p;
            detail.RunTextLength = paragraph.RunLength(r);
            detail.ParagraphRunIndex = r;
            detail.OffsetInParagraph = paragraph.RunOffset(r);
            // Both terms are 1-based, hence the minus one: a run at offset 3 of a paragraph that
            // starts at document position 5 begins at 5 + 3 - 1 = 7.
            detail.OffsetInTextData = paragraphStart + detail.OffsetInParagraph - 1;
            RunDetailList.push_back(detail);
        }
        paragraphStart += paragraph.TextLength();
    }
}

// Changes the document even though it only returns a list: runs are split at both edges of the
// range, so a caller can alter each returned run without touching characters outside. A Count of
// zero or less returns an empty list and splits nothing.
TaeTextDataRunDetailArray TaeTextData::DetailedModificationRunArray(int32_t StartCharPos, int32_t Count) {
    TaeTextDataRunDetailArray result;
    if (Count <= 0 || FParagraphs.empty())
        return result;
    // The second cut is at the first character after the range: start 3 and count 2 split at 3 and
    // at 5, which leaves positions 3 and 4 in runs of their own.
    for (int32_t at : {StartCharPos, StartCharPos + Count}) {
        const auto [p, k] = Locate(at);
        // A range that ends with the text puts the second cut one past the last character, where
        // there is nothing left to split.
        if (k >= 1 && k <= FParagraphs[p]->TextLength())
            FParagraphs[p]->SplitRun(k);
    }
    // Collected only after both splits, since a split adds a run and would make earlier run
    // indexes and lengths stale.
    TaeTextDataRunDetailArray all;
    GetAllRunDetails(all);
    // Runs start and end at the range's edges now: a run is in when its first character is.
    for (const auto& detail : all) {
        const int32_t first = detail.OffsetInTextData, last = first + detail.RunTextLength - 1;
        if (last >= StartCharPos && first < StartCharPos + Count && detail.RunTextLength > 0)
            result.push_back(detail);
    }
    return result;
}

// Splits runs at the edges just as DetailedModificationRunArray does. The runs keep ownership of
// the returned attributes.
std::vector<TaeTextAttributes*> TaeTextData::AttributeModificationRunArray(int32_t StartCharPos,
                                                                           int32_t Count) {
    std::vector<TaeTextAttributes*> result;
    for (const auto& detail : DetailedModificationRunArray(StartCharPos, Count))
        result.push_back(detail.RunAttribPtr->Attributes.get());
    return result;
}

// ---- immutable tags -------------------------------------------------------------------------------

void TaeTextData::InsertImmutable(TaeTextRunImmutableType ImmutableType, std::u16string_view TagCaption,
                                  std::u16string_view TagGUID, int32_t Index, int32_t& InsertLength,
                                  bool UseLeftAttribute, const TaeTextAttributes* TextAttributes) {
    // Adds only the U+FFFC brackets the caption lacks, so "Name" and an already bracketed "Name"
    // both give six characters, and InsertLength reports 6.
    std::u16string caption(TagCaption);
    if (caption.empty() || caption.front() != ObjectReplacementChar)
        caption.insert(caption.begin(), ObjectReplacementChar);
    // An empty caption has become a single bracket by now, which is front and back at once. The
    // size test makes sure it still gets a closing one.
    if (caption.size() < 2 || caption.back() != ObjectReplacementChar)
        caption += ObjectReplacementChar;
    Index = std::clamp(Index, 1, TextLength() + 1);
    InsertLength = static_cast<int32_t>(caption.size());
    if (Index <= TextLength()) {
        const auto [p, k] = Locate(Index);
        FParagraphs[p]->InsertText(caption, k, UseLeftAttribute, TextAttributes, true);
    } else {
        AppendTextNoLineParse(caption, TextAttributes);
    }
    // The marks go on last, when the caption is in the text and its runs can be cut out at exactly
    // InsertLength characters.
    SetSpanImmutable(Index, InsertLength, ImmutableType, TagGUID);
}

void TaeTextData::AppendImmutable(TaeTextRunImmutableType ImmutableType, std::u16string_view TagCaption,
                                  std::u16string_view TagGUID, const TaeTextAttributes* TextAttributes) {
    int32_t length = 0;
    // TextLength() is the position of the last character, so in a document that ends with a
    // separator the tag lands in front of it. In an empty document the 0 is raised to 1 and the
    // caption is appended to a new paragraph.
    InsertImmutable(ImmutableType, TagCaption, TagGUID, TextLength(), length, true, TextAttributes);
}

void TaeTextData::SetSpanImmutable(int32_t CharPosFirst, int32_t Count, TaeTextRunImmutableType ImmutableType,
                                   std::u16string_view TagGUID) {
    if (Count == 0)
        return;
    // Made once, before the loop, so all runs of the span share one ImmutableGUID.
    // PopulateTokenGUIDs relies on this to put together a tag that formatting has spread over
    // several runs.
    const std::u16string guid = MakeGUIDString(ImmutableType != TaeTextRunImmutableType::itNone);
    for (const auto& detail : DetailedModificationRunArray(CharPosFirst, Count)) {
        detail.RunAttribPtr->ImmutableType = ImmutableType;
        detail.RunAttribPtr->ImmutableGUID = guid;
        detail.RunAttribPtr->TagGUID = TagGUID;
    }
}

// Returns true when the text was replaced or the tag marks were taken off, and false when the tag
// was kept and its text was already the same.
bool TaeTextData::ReplaceImmutableTag(int32_t StartPos, int32_t Count, std::u16string_view NewText,
                                      std::u16string_view TagGUID, bool FormatAsCaption, bool KeepImmutable) {
    std::u16string text(NewText);
    // Unlike InsertImmutable, this adds both brackets without looking for existing ones, so a
    // caption passed with FormatAsCaption has to come without them.
    if (FormatAsCaption)
        text = ObjectReplacementChar + text + ObjectReplacementChar;
    // TextSpan takes an inclusive last position, hence the minus one. The comparison includes the
    // brackets.
    const bool changed = text != TextSpan(StartPos, StartPos + Count - 1, false);
    if (changed) {
        // Cloned before the deletion, which can destroy the run these attributes belong to.
        auto attributes = GetAttributesAtPos(StartPos)->Clone();
        DeleteText(StartPos, Count, false);
        if (StartPos <= TextLength()) {
            const auto [p, k] = Locate(StartPos);
            FParagraphs[p]->InsertText(text, k, true, attributes.get(), true);
        } else {
            AppendTextNoLineParse(text, attributes.get());
        }
        // The marks below must cover the new text, not the old: the caption "ABC" with its
        // brackets gives 5.
        Count = static_cast<int32_t>(text.size());
    }
    if (!KeepImmutable) {
        SetSpanImmutable(StartPos, Count, TaeTextRunImmutableType::itNone, u"");
        return true;
    }
    // A kept tag whose text did not change also keeps its present marks and GUIDs; only new text
    // needs marking.
    if (changed)
        SetSpanImmutable(StartPos, Count, TaeTextRunImmutableType::itTagText, TagGUID);
    return changed;
}

void TaeTextData::ValidateImmutableTagSpans() {
    for (auto& p : FParagraphs)
        p->ValidateImmutableTagSpans();
}

bool TaeTextData::PopulateTokenGUIDs(const std::u16string& ResourceID,
                                     const TaeOnTokenAdd& AddTokenDataCallBack) {
    TaeTextDataRunDetailArray details;
    GetAllRunDetails(details);
    bool result = false;
    for (size_t i = 0; i < details.size(); ++i) {
        const TaeTextRunAttributes& run = *details[i].RunAttribPtr;
        // Runs without a TagGUID are passed over even when they are marked as tag text.
        if (run.ImmutableType != TaeTextRunImmutableType::itTagText || run.TagGUID.empty())
            continue;
        // The text of one tag can lie in several runs when its formatting varies, so the following
        // runs with the same type and ImmutableGUID are added to it.
        std::u16string text = details[i].RunText();
        for (size_t j = i + 1;
             j < details.size() && details[j].RunAttribPtr->ImmutableType == run.ImmutableType &&
             details[j].RunAttribPtr->ImmutableGUID == run.ImmutableGUID;
             ++j)
            text += details[j].RunText();
        // A true answer does not end the loop: the remaining tags are still reported, and the
        // result tells whether at least one call returned true.
        if (AddTokenDataCallBack && AddTokenDataCallBack(this, ResourceID, run.TagGUID, text))
            result = true;
    }
    return result;
}

// ---- defaults by template style ---------------------------------------------------------------------

int32_t TaeTextData::ResolveStyle(int32_t TemplateStyle, int32_t ListLevel, int32_t ParaStyle, int32_t Style,
                                  void* Data) {
    // With -1 there is no particular style to match, so the handler is not asked. Without a
    // handler the stored style counts as the resolved one.
    if (TemplateStyle == -1 || !OnResolveTemplateStyle)
        return Style;
    return OnResolveTemplateStyle(this, ListLevel, ParaStyle, Style, Data);
}

void TaeTextData::SetDefaultParaAttributes(const TaeParagraphAttributes& SourceAttributes,
                                           int32_t TemplateStyle, void* Data) {
    for (auto& p : FParagraphs) {
        TaeParagraphAttributes& attributes = p->ParagraphAttributes();
        const int32_t stored = attributes.GetTemplateStyle();
        // A paragraph that already stores TemplateStyle is resolved with the list level of the
        // incoming defaults, the others with their own level.
        const int32_t level =
            stored == TemplateStyle ? SourceAttributes.GetListLevel() : attributes.GetListLevel();
        // -1 gives the defaults to all paragraphs. Otherwise only those whose style resolves to
        // TemplateStyle get them; without a handler that means the stored style must be equal.
        if (TemplateStyle == -1 || ResolveStyle(TemplateStyle, level, stored, stored, Data) == TemplateStyle)
            attributes.AssignAsDefaults(SourceAttributes);
    }
}

void TaeTextData::SetDefaultTextAttributes(const TaeTextAttributes& SourceAttributes, int32_t TemplateStyle,
                                           void* Data) {
    for (auto& p : FParagraphs)
        SetDefaultAttributesForParagraph(*p, nullptr, &SourceAttributes, TemplateStyle, Data);
}

void TaeTextData::SetDefaultAttributesForParagraph(TaeRawParagraph& Paragraph,
                                                   const TaeParagraphAttributes* ParaAttributes,
                                                   const TaeTextAttributes* TextAttributes,
                                                   int32_t TemplateStyle, void* Data) {
    TaeParagraphAttributes& attributes = Paragraph.ParagraphAttributes();
    // Read before the paragraph attributes are changed below, so the runs are resolved against the
    // level and style the paragraph had on entry.
    const int32_t level = attributes.GetListLevel(), paraStyle = attributes.GetTemplateStyle();
    if (ParaAttributes) {
        const int32_t resolved = ResolveStyle(TemplateStyle, level, paraStyle, paraStyle, Data);
        if (TemplateStyle == -1 || resolved == TemplateStyle)
            attributes.AssignAsDefaults(*ParaAttributes);
        // The resolved style is stored even when it is not the wanted one. With TemplateStyle 3
        // and a handler that answers 5, the defaults are not assigned, but the paragraph now
        // stores 5.
        if (TemplateStyle != -1 && OnResolveTemplateStyle)
            attributes.SetTemplateStyle(resolved);
    }
    if (!TextAttributes)
        return;
    for (int32_t r = 0; r < Paragraph.RunCount(); ++r) {
        TaeTextAttributes& run = *Paragraph.RunAttributes(r);
        const int32_t style = run.GetTemplateStyle();
        if (TemplateStyle == -1 ||
            ResolveStyle(TemplateStyle, level, paraStyle, style, Data) == TemplateStyle)
            run.AssignAsDefaults(*TextAttributes);
    }
}

// Returns the distinct resolved styles of paragraphs and runs in the order they are first met; the
// caller owns the list.
std::unique_ptr<TktInt32List> TaeTextData::GetAttributesDefaultTemplateList() {
    auto list = std::make_unique<TktInt32List>();
    auto note = [&](int32_t Style) {
        // The list holds unsigned values, so a style of -1 is searched for and stored as
        // 4294967295.
        if (list->IndexOf(static_cast<uint32_t>(Style)) < 0)
            list->Add(static_cast<uint32_t>(Style));
    };
    for (auto& p : FParagraphs) {
        const TaeParagraphAttributes& attributes = p->ParagraphAttributes();
        const int32_t level = attributes.GetListLevel(), paraStyle = attributes.GetTemplateStyle();
        // Passes 0 because -1 would make ResolveStyle skip the handler.
        note(ResolveStyle(0, level, paraStyle, paraStyle, nullptr));
        for (int32_t r = 0; r < p->RunCount(); ++r)
            note(ResolveStyle(0, level, paraStyle, p->RunAttributes(r)->GetTemplateStyle(), nullptr));
    }
    return list;
}

// ---- scale and sizes --------------------------------------------------------------------------------

void TaeTextData::ReScale(float ScaleAdjustment) {
    for (auto& p : FParagraphs)
        p->ReScale(ScaleAdjustment);
}

void TaeTextData::UnScale() {
    for (auto& p : FParagraphs)
        p->UnScale();
}

void TaeTextData::FixScaleFactor() {
    if (FParagraphs.empty())
        return;
    // The paragraph attributes of the first paragraph set the scale for the whole document,
    // whatever the other paragraphs hold.
    const float scale = FParagraphs[0]->ParagraphAttributes().GetScaleFactor();
    for (auto& p : FParagraphs)
        p->SetScaleFactor(scale);
}

void TaeTextData::GetScaleMinMax(float& MinScale, float& MaxScale) const {
    // Seeds both values from a real paragraph, so that no made-up start value can win. It also
    // makes an empty document raise a range error. Hidden paragraphs count here, unlike in
    // VisibleMinMax.
    Paragraph(0).RunAttributeList().GetScaleMinMax(MinScale, MaxScale);
    for (const auto& p : FParagraphs) {
        float min, max;
        p->RunAttributeList().GetScaleMinMax(min, max);
        MinScale = std::min(MinScale, min);
        MaxScale = std::max(MaxScale, max);
    }
}

float TaeTextData::GetConsistentScaleFactor() const {
    float min, max;
    GetScaleMinMax(min, max);
    // 0 stands for mixed scales: 1.5 throughout returns 1.5, while 1.0 beside 1.5 returns 0.
    return min == max ? min : 0.0f;
}

float TaeTextData::GetMaxRealFontSize() const {
    float result = Paragraph(0).RunAttributeList().GetMaxRealFontSize();
    for (const auto& p : FParagraphs)
        result = std::max(result, p->RunAttributeList().GetMaxRealFontSize());
    return result;
}

// Merges the ranges of the paragraphs that are not WYSIWYG-hidden: 10 to 12 and 9 to 14 give 9 to
// 14. Both results are 0 when no paragraph is visible.
template <class V, class F>
static void VisibleMinMax(const std::vector<std::unique_ptr<TaeRawParagraph>>& Paragraphs, V& Min, V& Max,
                          F Query) {
    Min = Max = 0;
    bool first = true;
    for (const auto& p : Paragraphs) {
        if (p->WYSIWYGHidden())
            continue;
        V min, max;
        Query(p->RunAttributeList(), min, max);
        // The first visible paragraph replaces the initial 0; taking the minimum with it would
        // leave Min at 0 for all positive sizes.
        Min = first ? min : std::min(Min, min);
        Max = first ? max : std::max(Max, max);
        first = false;
    }
}

void TaeTextData::GetFontSizeIntMinMax(int32_t& Min, int32_t& Max) const {
    VisibleMinMax(FParagraphs, Min, Max, [](const TaeTextRunAttributeList& L, int32_t& A, int32_t& B) {
        L.GetFontSizeIntMinMax(A, B);
    });
}

void TaeTextData::GetFontSizeDoubleMinMax(float& MinSize, float& MaxSize) const {
    VisibleMinMax(FParagraphs, MinSize, MaxSize, [](const TaeTextRunAttributeList& L, float& A, float& B) {
        L.GetFontSizeDoubleMinMax(A, B);
    });
}

bool TaeTextData::AutoSizeFactorExists(float& AutoSizeFactor, float& BaseLine, int32_t& TextStyle) const {
    for (const auto& p : FParagraphs) {
        if (!p->AutoSizeFactorExists(AutoSizeFactor, BaseLine, TextStyle))
            continue;
        // The first paragraph with a factor decides alone. Its factor is rejected when the runs
        // could be auto-sized again but none of them has the base line it was made for.
        return !(CanReAutoSize(TextStyle) && !FontSizeBaseLineExists(BaseLine, TextStyle));
    }
    return false;
}

void TaeTextData::SetAutoSizeFactor(float AutoSizeFactor, float BaseLine, int32_t TextStyle) {
    for (auto& p : FParagraphs)
        p->SetAutoSizeFactor(AutoSizeFactor, BaseLine, TextStyle);
}

void TaeTextData::ClearAutoSizeFactor() {
    for (auto& p : FParagraphs)
        p->ClearAutoSizeFactor();
}

bool TaeTextData::CanReAutoSize(int32_t TemplateStyle) const {
    float size = 0;
    // One size variable is handed to the calls for all paragraphs, and the first refusal ends the
    // walk. A document without paragraphs gives true.
    return std::all_of(FParagraphs.begin(), FParagraphs.end(), [&](const auto& P) {
        return P->RunAttributeList().CanReAutoSize(size, TemplateStyle);
    });
}

bool TaeTextData::FontSizeBaseLineExists(float BaseLine, int32_t TemplateStyle) const {
    return std::any_of(FParagraphs.begin(), FParagraphs.end(), [&](const auto& P) {
        return P->RunAttributeList().FontSizeBaseLineExists(BaseLine, TemplateStyle);
    });
}

bool TaeTextData::GetFontSizeBaseLine(int32_t TextStyle, float& BaseLine, float& AutoAdjustFactor) const {
    // The start values 0 and 1 are also what an empty document returns, together with true. The
    // same two variables go from paragraph to paragraph until one call returns false.
    BaseLine = 0;
    AutoAdjustFactor = 1;
    return std::all_of(FParagraphs.begin(), FParagraphs.end(), [&](const auto& P) {
        return P->RunAttributeList().GetFontSizeBaseLine(TextStyle, BaseLine, AutoAdjustFactor);
    });
}

bool TaeTextData::ClearMisspellings() {
    bool any = false;
    for (auto& p : FParagraphs)
        any = p->ClearMisspellings() || any;
    return any;
}

void TaeTextData::CombineIdenticalAttribRuns() {
    for (auto& p : FParagraphs)
        p->CombineIdenticalAttribRuns();
}

// Each paragraph continues from the hash the one before it left, so the order of paragraphs
// matters, and the caller must supply the start value.
void TaeTextData::UpdateFNVHash(uint32_t& Hash) const {
    for (const auto& p : FParagraphs)
        p->UpdateFNVHash(Hash);
}
