// Selection points: conversions between points, document positions and pieces, and the moves to
// paragraph and visual-line boundaries.
#include "richtext/format/KT.AdvEditFormatterBase.h"

namespace {

// Turns places in the text from one form to another and moves them to line and paragraph
// boundaries. A point is a piece with the number of its characters before the caret; a position is
// a character's place in the whole text plus a flag for standing after it. Conversions find pieces
// by text offset, while the moves walk the links between visible pieces and return a new point.
// The last methods reduce an anchor and a caret to an ordered range of characters for the
// renderer. They all rely on a finished format pass, since pieces and links come from it.
int32_t Len(const PaeFormattedItem& I) {
    return static_cast<int32_t>(I->GetText().size());
}

// A line's end is before its paragraph mark or line break: selecting to it never takes the mark.
TaeSelectionPoint LineEndBeforeMark(const PaeFormattedItem& LastItem) {
    return {LastItem, LastItem->GetIsLineBreak() ? 0 : Len(LastItem)};
}

} // namespace

// The end of one piece and the start of the next visible one are the same place: after "abc" and
// before "def" match in either order. Two points without a piece are equal whatever their
// character counts.
bool TaeSelectionPoint::Equivalent(const PaeFormattedItem& Item2, int32_t AfterCharPos2) const {
    if (Item == Item2 && (!Item || AfterCharPos == AfterCharPos2))
        return true;
    if (!Item || !Item2)
        return false;
    if (Item2 == Item->GetPrevVisibleItem() && AfterCharPos == 0 && AfterCharPos2 == Len(Item2))
        return true;
    return Item2 == Item->GetNextVisibleItem() && AfterCharPos2 == 0 && AfterCharPos == Len(Item);
}

bool TaeSelectionPoint::IsAtBeginningOfParagraph() const {
    return Item && (Item->GetEmptyParagraph() || (Item->GetFirstInParagraph() && AfterCharPos == 0));
}

bool TaeSelectionPoint::IsAtLineBreak() const {
    if (!Item)
        return false;
    if (Item->GetIsLineBreak())
        return true;
    auto next = Item->GetNextVisibleItem();
    // Standing at the end of the piece just before a break counts as being at the break.
    return AfterCharPos >= Len(Item) && next && next->GetIsLineBreak();
}

TaeSelectionPoint TaeTextFormatterBase::GetFirstSelectionPoint() const {
    for (const auto& item : GetFormattedEditItems())
        if (!item->GetInvisible())
            return {item, 0};
    return {};
}

// An empty paragraph has no text to stand after, so its point is 0 and not the piece's length.
TaeSelectionPoint TaeTextFormatterBase::GetLastSelectionPoint() const {
    const auto& items = GetFormattedEditItems();
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (!(*it)->GetInvisible())
            return {*it, (*it)->GetEmptyParagraph() ? 0 : Len(*it)};
    return {};
}

// Binary search that needs the pieces in ascending text offset. When no piece holds CharPos, the
// piece probed last is returned instead of null: with pieces at 1 (3 long) and 4 (2 long),
// position 9 gives the second. Callers must therefore limit the offset they derive from it.
PaeFormattedItem TaeTextFormatterBase::GetItemPtrAtCharPos(int32_t CharPos) const {
    const auto& e = GetFormattedEditItems();
    if (e.empty())
        return nullptr;
    if (e.size() == 1)
        return e[0];
    int32_t lo = 0, hi = static_cast<int32_t>(e.size()) - 1, mid = 0;
    while (lo <= hi) {
        mid = (lo + hi) / 2;
        const int32_t offset = e[mid]->GetOffsetInText();
        if (offset <= CharPos && CharPos < offset + Len(e[mid]))
            break;
        if (CharPos < offset)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return e[mid];
}

TaeSelectionPoint
TaeTextFormatterBase::GetSelectionPointFromSelectionPos(const TaeSelectionPos& SelectionPos) const {
    if (!Formatted() || GetFormattedEditItems().empty())
        return {};
    PaeFormattedItem item = GetItemPtrAtCharPos(SelectionPos.TextPos);
    if (!item)
        return {};
    // May be negative or past the end when the search returned only a nearby piece, hence the
    // clamp below.
    int32_t after = SelectionPos.TextPos - item->GetOffsetInText();
    if (item->GetEmptyParagraph())
        after = 0;
    else
        after = std::clamp(after + (SelectionPos.AfterChar ? 1 : 0), 0, Len(item));
    return {item, after};
}

// A point at the end of its piece is expressed as after the last character, not as before the next
// piece, so converting back finds the same piece. For a piece at 10 with 4 characters, point 2
// gives 12 and point 4 gives 13 with the flag set.
TaeSelectionPos TaeTextFormatterBase::GetSelectionPosFromSelectionPoint(const TaeSelectionPoint& P) const {
    if (!Formatted() || !P.Item)
        return {};
    const int32_t offset = P.Item->GetOffsetInText();
    if (P.AfterCharPos < Len(P.Item))
        return {offset + P.AfterCharPos, false};
    return {offset + Len(P.Item) - 1, true};
}

// Walks all pieces, hidden ones included, to the first whose paragraph index is at least the one
// asked for, or to the last piece. A hidden start is passed over, which can lead into a later
// paragraph; if nothing visible follows, the hidden piece itself is returned.
TaeSelectionPoint TaeTextFormatterBase::GetSelectionPointForParagraph(int32_t ParagraphIndex) const {
    const auto& e = GetFormattedEditItems();
    if (!Formatted() || e.empty())
        return {};
    PaeFormattedItem item = e.front();
    while (item->GetParagraphIndex() < ParagraphIndex) {
        PaeFormattedItem next = item->GetNextRealItem();
        if (!next)
            break;
        item = next;
    }
    for (PaeFormattedItem at = item; at; at = at->GetNextRealItem())
        if (!at->GetInvisible())
            return {at, 0};
    return {item, 0};
}

TaeSelectionPoint TaeTextFormatterBase::SelectionPointVisualLineStart(const TaeSelectionPoint& P) const {
    if (!P.Item)
        return P;
    PaeFormattedItem item = P.Item;
    // Compares rows and not line indexes, since a polygon row can hold several lines side by side
    // and they count as one visual line.
    const int32_t row = FindFormatRowOfLine(item->GetLineIndex());
    for (PaeFormattedItem prev = item->GetPrevVisibleItem();
         prev && FindFormatRowOfLine(prev->GetLineIndex()) == row; prev = item->GetPrevVisibleItem())
        item = prev;
    return {item, 0};
}

TaeSelectionPoint TaeTextFormatterBase::SelectionPointVisualLineEnd(const TaeSelectionPoint& P) const {
    if (!P.Item)
        return P;
    PaeFormattedItem item = P.Item;
    const int32_t row = FindFormatRowOfLine(item->GetLineIndex());
    for (PaeFormattedItem next = item->GetNextVisibleItem();
         next && FindFormatRowOfLine(next->GetLineIndex()) == row; next = item->GetNextVisibleItem())
        item = next;
    return LineEndBeforeMark(item);
}

TaeSelectionPoint TaeTextFormatterBase::SelectionPointParaStart(const TaeSelectionPoint& P,
                                                                bool AllowPreviousPara) const {
    if (!P.Item)
        return P;
    PaeFormattedItem item = P.Item;
    // From the start of a piece, the step back can enter the previous paragraph, whose start is
    // then the target. Inside one paragraph it changes nothing in the result.
    if (AllowPreviousPara && P.AfterCharPos == 0 && item->GetPrevVisibleItem())
        item = item->GetPrevVisibleItem();
    for (auto prev = item->GetPrevVisibleItem();
         prev && prev->GetParagraphIndex() == item->GetParagraphIndex(); prev = item->GetPrevVisibleItem())
        item = prev;
    return {item, 0};
}

TaeSelectionPoint TaeTextFormatterBase::SelectionPointParaEnd(const TaeSelectionPoint& P,
                                                              bool AllowNextPara) const {
    if (!P.Item)
        return P;
    PaeFormattedItem item = P.Item;
    // From the end of a piece, the search starts in the next one and passes over pieces whose
    // ending whitespace is not rendered, so it does not stop in the paragraph just finished.
    if (AllowNextPara && P.AfterCharPos >= Len(item) && item->GetNextVisibleItem()) {
        item = item->GetNextVisibleItem();
        while (item->GetNoRenderEndingWhitespace() && item->GetNextVisibleItem())
            item = item->GetNextVisibleItem();
    }
    for (auto next = item->GetNextVisibleItem();
         next && next->GetParagraphIndex() == item->GetParagraphIndex(); next = item->GetNextVisibleItem())
        item = next;
    return LineEndBeforeMark(item);
}

// Goes to the start of the current paragraph, or of the one before if the point's piece is the
// first visible one in its paragraph. In paragraph 4 a later piece leads to the start of 4 and the
// first piece to the start of 3, wherever in that piece the caret stands.
TaeSelectionPoint TaeTextFormatterBase::SelectionPointParaPrev(const TaeSelectionPoint& P) const {
    if (!P.Item)
        return P;
    PaeFormattedItem item = P.Item;
    int32_t n = item->GetParagraphIndex();
    if (auto prev = item->GetPrevVisibleItem(); prev && prev->GetParagraphIndex() < n)
        --n;
    for (auto prev = item->GetPrevVisibleItem(); prev && prev->GetParagraphIndex() >= n;
         prev = item->GetPrevVisibleItem())
        item = prev;
    return {item, 0};
}

TaeSelectionPoint TaeTextFormatterBase::SelectionPointParaNext(const TaeSelectionPoint& P) const {
    if (!P.Item)
        return P;
    PaeFormattedItem item = P.Item;
    const int32_t n = item->GetParagraphIndex();
    for (auto next = item->GetNextVisibleItem(); next && next->GetParagraphIndex() < n + 1;
         next = item->GetNextVisibleItem())
        item = next;
    // The walk ended on the paragraph's last visible piece, so one more step enters the next
    // paragraph. In the last paragraph there is no step to take, and the result is the end of that
    // piece.
    if (auto next = item->GetNextVisibleItem())
        item = next;
    return {item, item->GetNextVisibleItem() ? 0 : Len(item)};
}

// Gives the selected characters as an inclusive range in text order, whichever end the caret is
// at. Returns false without a selection or when the range would start at 0 or below.
bool TaeTextFormatterBase::GetSelectionCharsFromSelectionInfo(const TaeSelectionInfo& S,
                                                              int32_t& TextPosFirst, int32_t& TextPosLast,
                                                              bool& SelectionIsReversed) const {
    TextPosFirst = TextPosLast = 0;
    SelectionIsReversed = false;
    if (!S.SelectAnchor.Item || !S.CaretPos.Item || !S.Selecting())
        return false;
    // The character just before the point, which gives both forms of a position one scale. An
    // anchor before character 5 and a caret before character 8 become 4 and 7, so characters 5 to
    // 7 are selected.
    auto before = [&](const TaeSelectionPoint& P) {
        const TaeSelectionPos pos = GetSelectionPosFromSelectionPoint(P);
        return pos.AfterChar ? pos.TextPos : pos.TextPos - 1;
    };
    const int32_t anchor = before(S.SelectAnchor), caret = before(S.CaretPos);
    TextPosFirst = std::min(anchor, caret) + 1;
    TextPosLast = std::max(anchor, caret);
    SelectionIsReversed = caret < TextPosLast;
    return TextPosFirst > 0;
}

// The renderer gets the ordered range without its direction. Anything that yields no range clears
// the old one, so that no earlier selection stays on show.
void TaeTextFormatterBase::SetSelectionInfoForRenderer(const TaeSelectionInfo& S) {
    int32_t first = 0, last = 0;
    bool reversed = false;
    if (S.SelectAnchor.Item && S.CaretPos.Item &&
        GetSelectionCharsFromSelectionInfo(S, first, last, reversed))
        SetSelectionCharsForRenderer(first, last);
    else
        ClearSelectionInfoForRenderer();
}

// Covers whole pieces with their padding, even those only partly selected. A first or last
// position of 0 or less means there is no selection.
TRectF TaeTextFormatterBase::GetSelectedItemsBoundsForRenderer() const {
    if (FSelectionFirstTextPos <= 0 || FSelectionLastTextPos <= 0)
        return {};
    TRectF result;
    bool any = false;
    for (const auto& item : GetFormattedEditItems()) {
        if (!item->IsPartOfTextRange1(FSelectionFirstTextPos, FSelectionLastTextPos))
            continue;
        // The first match replaces the empty rectangle instead of being joined to it, so only
        // selected pieces shape the result.
        result = any ? UnionRectF(result, item->GetLayoutBoundsPadded()) : item->GetLayoutBoundsPadded();
        any = true;
    }
    return result;
}
