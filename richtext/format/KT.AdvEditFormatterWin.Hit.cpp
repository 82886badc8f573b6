// Hit tests and caret moves on the last layout.
#include "richtext/format/KT.AdvEditFormatterWin.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Counts elements of the stored text, not characters as a user sees them. Signed, so that it can
// be compared with positions that run down to -1.
int32_t Len(const PaeFormattedItem& I) {
    return static_cast<int32_t>(I->GetText().size());
}

// Judges the whole piece by its first element, so the word moves below treat a piece as either
// blank or not. An empty piece is not blank.
bool StartsWithWhiteSpace(const PaeFormattedItem& I) {
    return !I->GetText().empty() && u_isUWhiteSpace(I->GetText()[0]);
}

// A piece without item data or without log attributes counts as no word start, so word moves pass
// over it.
bool StartsWithWordStop(const PaeFormattedItem& I) {
    const TaeFormatterItemData* d = ItemData(I);
    return d && !d->ScriptLogAttrs.empty() && d->ScriptLogAttrs[0].Has(TaeLogAttr::fWordStop);
}

// Compares layout lines, not visual rows: two lines side by side in a polygon are different here.
// A null piece is on no line.
bool SameLine(const PaeFormattedItem& A, const PaeFormattedItem& B) {
    return A && B && A->GetLineIndex() == B->GetLineIndex();
}

} // namespace

int32_t TaeTextFormatterWin::LineAtXY(float X, float Y) const {
    // The 0 returned here is not a valid index, so callers have to check for an empty layout
    // themselves.
    if (FLogicalLines.empty())
        return 0;
    int32_t line = 0;
    while (line + 1 < static_cast<int32_t>(FLogicalLines.size()) && FLogicalLines[line + 1].Bounds.Top <= Y)
        ++line;
    if (IsRectangularWrap())
        return line;
    // In a polygon several lines may share a row. The scan above ends on the last of them, so
    // walking back while the row stays the same visits the others.
    const int32_t row = FLogicalLines[line].LogicalRow;
    int32_t best = line;
    float bestDistance = std::numeric_limits<float>::max();
    for (int32_t l = line; l >= 0 && FLogicalLines[l].LogicalRow == row; --l) {
        const TRectF& b = FLogicalLines[l].Bounds;
        if (b.Left <= X && X <= b.Right)
            return l;
        // Between two segments the nearer edge wins. With segments from 0 to 100 and from 160 to
        // 300, an X of 120 is 20 from the first and 40 from the second, so the first is taken. On
        // a tie the later line stays.
        const float distance = std::min(std::fabs(X - b.Left), std::fabs(X - b.Right));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = l;
        }
    }
    return best;
}

PaeFormattedItem TaeTextFormatterWin::GetItemPtrAtXY(float X, float Y) {
    if (FLogicalLines.empty() || FFormattedLogicalLines.empty())
        return nullptr;
    // Relies on both line lists having the same indexes; the check above covers only the case that
    // one of them is empty.
    const auto& shown = FFormattedLogicalLines[LineAtXY(X, Y)];
    if (shown.empty())
        return nullptr;
    PaeFormattedItem result;
    // There is no early exit, so the last piece in list order that begins at or before X wins, and
    // an X beyond the line's end gives its last piece. An X before the first piece falls back to
    // the front one.
    for (const auto& item : shown)
        if (item->GetLeft() - item->GetPadding().Left <= X)
            result = item;
    return result ? result : shown.front();
}

PaeFormattedItem TaeTextFormatterWin::GetLastVisibleItem() const {
    // Looks at the last line alone: if it shows no pieces the answer is null, even if earlier
    // lines have some.
    if (FFormattedLogicalLines.empty() || FFormattedLogicalLines.back().empty())
        return nullptr;
    return FFormattedLogicalLines.back().back();
}

// With no lines (a new document, or every paragraph hidden) a hit test finds nothing: the
// answer is (none, 0).
TaeSelectionPoint TaeTextFormatterWin::GetSelectionPointFromXY(float X, float Y, bool WithParagraphSpace) {
    TaeSelectionPoint result;
    result.Item = GetItemPtrAtXY(X, Y);
    const TaeFormatterItemData* d = ItemData(result.Item);
    if (!d)
        return {};
    int32_t cp = 0, trailing = 0;
    // The character index and the trailing part are added up to a count of characters before the
    // caret: index 3 with trailing 1 gives 4. X is taken relative to the start of the text,
    // without the padding. If the conversion fails, the count stays 0.
    if (ScriptXtoCP(static_cast<int32_t>(std::lround(X - d->Left)), d->Geometry(), cp, trailing))
        result.AfterCharPos = cp + trailing;
    // The single element of an empty paragraph stands for its end, so the caret is kept before it
    // unless the caller asked for the paragraph space.
    if (!WithParagraphSpace && d->EmptyParagraph)
        result.AfterCharPos = 0;
    return result;
}

TPointF TaeTextFormatterWin::GetXYFromItem(const PaeFormattedItem& Item, int32_t AfterCharPos) {
    const TaeFormatterItemData* d = ItemData(Item);
    if (!d)
        return {0, 0};
    float x = d->Left;
    // The padding belongs to the outer edges: the place before the first character lies left of
    // it, the place after the last one right of it. In a piece without text both conditions hold.
    if (AfterCharPos == 0)
        x -= d->Padding.Left;
    if (AfterCharPos == static_cast<int32_t>(d->Text.size()))
        x += d->Padding.Right;
    int32_t dx = 0;
    // A caret after n characters stands at the trailing edge of character n - 1, so a count of 3
    // asks for character 2. The y returned is the top of the line and not of the piece.
    if (ScriptCPtoX(AfterCharPos - 1, true, d->Geometry(), dx))
        x += static_cast<float>(dx);
    return {x, d->LineTop};
}

TaeTextFormatterWin::TLineReach TaeTextFormatterWin::ReachOfLine(size_t Line) const {
    // The starting values are reversed on purpose: a line without pieces keeps a bottom below any
    // clip rectangle's top in value and is skipped when drawing.
    TLineReach reach{std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(), false, {}};
    const TaeFormattedLineInfo& line = FLogicalLines[Line];
    const int32_t last = std::min(line.LastItem, static_cast<int32_t>(FMeasuredItems.size()) - 1);
    for (int32_t k = std::max(line.FirstItem, 0); k <= last; ++k) {
        const IaeFormattedItem& item = *FMeasuredItems[k];
        // Adds up the margins that ItemIntersectsClipRect may use, with the shadow offset taken in
        // full whatever its angle. A height of 20, stroke 2, shadow radius 3 and offset -4 give
        // 29. If this were smaller than that test allows for, a line could be skipped although one
        // of its pieces shows.
        float grow = item.GetHeight();
        if (const TaeTextAttributes* a = item.GetRenderAttributes()) {
            if (a->IsStroked())
                grow += static_cast<float>(a->GetStrokeWidth(*DPIHelper()));
            if (a->IsShadowed())
                grow += static_cast<float>(a->GetShadowRadius(*DPIHelper()) +
                                           std::abs(a->GetShadowOffset(*DPIHelper())));
        }
        const TRectF r = item.GetLayoutBounds();
        reach.Top = std::min(reach.Top, r.Top - grow);
        reach.Bottom = std::max(reach.Bottom, r.Bottom + grow);
        // Such pieces count for Top and Bottom, which the clip test needs, but not for the visible
        // bounds.
        if (item.GetInvisible() || item.GetNoRenderEndingWhitespace() || item.GetEmptyParagraph())
            continue;
        reach.Bounds = reach.Shown ? UnionRectF(reach.Bounds, item.GetLayoutBoundsPadded())
                                   : item.GetLayoutBoundsPadded();
        reach.Shown = true;
    }
    return reach;
}

TRectF TaeTextFormatterWin::ItemsLayoutBounds() const {
    // Joins the stored bounds of the lines instead of visiting the pieces again. The result is the
    // same as in CalcItemsLayoutBounds, which also serves when the lines cannot be used.
    const std::vector<TLineReach>* reach = LineReach();
    if (!reach)
        return CalcItemsLayoutBounds();
    TRectF result;
    bool any = false;
    for (const TLineReach& line : *reach)
        if (line.Shown) {
            result = any ? UnionRectF(result, line.Bounds) : line.Bounds;
            any = true;
        }
    return result;
}

// Null unless the lines hold every piece once, in order.
const std::vector<TaeTextFormatterWin::TLineReach>* TaeTextFormatterWin::LineReach() const {
    int32_t next = 0;
    for (const TaeFormattedLineInfo& line : FLogicalLines) {
        if (line.FirstItem != next || line.LastItem < line.FirstItem - 1)
            return nullptr;
        next = line.LastItem + 1;
    }
    if (next != static_cast<int32_t>(FMeasuredItems.size()) || FLogicalLines.empty())
        return nullptr;
    // Only the count is compared. Code that changes lines but leaves their number the same
    // therefore has to clear or replace FLineReach, or old extents would be used.
    if (FLineReach.size() != FLogicalLines.size()) {
        FLineReach.clear();
        for (size_t l = 0; l < FLogicalLines.size(); ++l)
            FLineReach.push_back(ReachOfLine(l));
    }
    return &FLineReach;
}

// After a paragraph's lines were laid out again: the lines before keep their reach, the
// paragraph's and the neighbours of its pieces are measured again, the later ones move by Dy.
void TaeTextFormatterWin::MoveLineReach(std::vector<TLineReach> Kept, size_t L0, size_t L1, size_t End,
                                        float Dy) {
    // Cleared first, so that each early return leaves an empty cache, which LineReach then builds
    // anew. Kept is taken by value and is not affected by this.
    FLineReach.clear();
    if (Kept.size() < L1 || End < L0)
        return;
    // L0 is the paragraph's first line, L1 the end of its old lines and End the end of its new
    // ones, both exclusive. With ten lines kept, L0 3, L1 5 and End 6, three are taken over, three
    // measured and five moved, which makes eleven.
    std::vector<TLineReach> reach(Kept.begin(), Kept.begin() + static_cast<ptrdiff_t>(L0));
    for (size_t l = L0; l < End; ++l)
        reach.push_back(ReachOfLine(l));
    for (size_t l = L1; l < Kept.size(); ++l) {
        TLineReach moved = Kept[l];
        moved.Top += Dy;
        moved.Bottom += Dy;
        moved.Bounds.Top += Dy;
        moved.Bounds.Bottom += Dy;
        reach.push_back(moved);
    }
    // A count that does not fit the present lines would assign extents to the wrong line, so the
    // result is thrown away.
    if (reach.size() != FLogicalLines.size())
        return;
    if (L0 > 0)
        reach[L0 - 1] = ReachOfLine(L0 - 1);
    if (End < reach.size())
        reach[End] = ReachOfLine(End);
    FLineReach = std::move(reach);
}

void TaeTextFormatterWin::EnumerateFormattedItemsClipped(const TRectF& ClipRect,
                                                         const TaeFormatterItemCallback& Callback) const {
    // With usable lines, whole lines are ruled out by their vertical reach before single pieces
    // are tested. Otherwise each piece is tested. Both ways call back in the order of
    // FMeasuredItems.
    if (const std::vector<TLineReach>* reach = LineReach()) {
        for (size_t l = 0; l < FLogicalLines.size(); ++l) {
            // Touching edges count as outside, in agreement with the strict comparison in the
            // piece test.
            if ((*reach)[l].Bottom <= ClipRect.Top || (*reach)[l].Top >= ClipRect.Bottom)
                continue;
            for (int32_t k = FLogicalLines[l].FirstItem; k <= FLogicalLines[l].LastItem; ++k)
                if (ItemIntersectsClipRect(*FMeasuredItems[k], ClipRect))
                    Callback(FMeasuredItems[k]);
        }
    } else {
        for (const auto& item : FMeasuredItems)
            if (ItemIntersectsClipRect(*item, ClipRect))
                Callback(item);
    }
    // Bullets are kept in a list of their own and belong to no line's range, so they are tested
    // one by one, after the text pieces.
    for (const auto& item : FMeasuredBulletItems)
        if (ItemIntersectsClipRect(*item, ClipRect))
            Callback(item);
}

int32_t TaeTextFormatterWin::NextCharStop(const PaeFormattedItem& Item, int32_t Pos) const {
    const TaeFormatterItemData* d = ItemData(Item);
    const int32_t n = Len(Item);
    // Steps over positions where the caret may not stop, such as the inside of a cluster: if 2 is
    // no stop, the step from 1 leads to 3. From the end of the piece the result is its length plus
    // 1, which SelectionPointAdvance takes as the sign to go on to the next piece. Item must not
    // be null.
    int32_t p = Pos + 1;
    while (d && p < n && p < static_cast<int32_t>(d->ScriptLogAttrs.size()) &&
           !d->ScriptLogAttrs[p].Has(TaeLogAttr::fCharStop))
        ++p;
    return p;
}

int32_t TaeTextFormatterWin::PrevCharStop(const PaeFormattedItem& Item, int32_t Pos) const {
    const TaeFormatterItemData* d = ItemData(Item);
    // The mirror of NextCharStop: from 0 it returns -1, which SelectionPointRetire takes as the
    // sign to go to the piece before. Position 0 is accepted without looking at its attributes.
    int32_t p = Pos - 1;
    while (d && p > 0 && p < static_cast<int32_t>(d->ScriptLogAttrs.size()) &&
           !d->ScriptLogAttrs[p].Has(TaeLogAttr::fCharStop))
        --p;
    return p;
}

int32_t TaeTextFormatterWin::RowOfItem(const PaeFormattedItem& Item) const {
    // A piece without a valid line counts as being in the first row.
    if (!Item || Item->GetLineIndex() < 0 ||
        Item->GetLineIndex() >= static_cast<int32_t>(FLogicalLines.size()))
        return 0;
    return FLogicalLines[Item->GetLineIndex()].LogicalRow;
}

TaeSelectionPoint TaeTextFormatterWin::SelectionPointAdvance(const TaeSelectionInfo& S, bool ToWordBreak,
                                                             bool VisibleOnly, bool Selecting) {
    // A plain move with a selection present goes to the selection's end and not one character
    // further; that is why several steps below are skipped when collapse is set.
    const bool collapse = S.Selecting() && !Selecting;
    const TaeSelectionPoint current = collapse ? S.LastPoint() : S.CaretPos;
    const TaeSelectionPoint anchor = collapse ? S.FirstPoint() : S.SelectAnchor;
    PaeFormattedItem piece = current.Item;
    if (!piece)
        return current;
    int32_t pos = current.AfterCharPos;
    if (ToWordBreak) {
        PaeFormattedItem start = piece;
        PaeFormattedItem next = piece->GetNextVisibleItem();
        // At the seam between two pieces the caret belongs to both. The search then starts from
        // the later one, or the word just ahead would be taken for the one already passed.
        if (next && current.Equivalent(next, 0) && (!StartsWithWhiteSpace(next) || next->GetIsLineBreak()))
            start = next;
        PaeFormattedItem w = start->GetNextVisibleItem();
        if (!w)
            return {piece, Len(piece)};
        // First to the end of the word, then over the blanks behind it. From inside "one" in the
        // pieces "one", " " and "two", the first loop stops at the blank and the second at "two".
        // Line breaks and paragraph starts end both loops.
        while (w && !w->GetIsLineBreak() && !StartsWithWordStop(w) && !StartsWithWhiteSpace(w) &&
               !w->GetFirstInParagraph())
            w = w->GetNextVisibleItem();
        while (w && StartsWithWhiteSpace(w) && !w->GetIsLineBreak() && !w->GetFirstInParagraph())
            w = w->GetNextVisibleItem();
        if (!w)
            return {piece, Len(piece)};
        PaeFormattedItem before = w->GetPrevVisibleItem();
        if (!before)
            return {piece, Len(piece)};
        // On one line the end of the piece before is returned, which is the same place as the
        // start of w. On a change of line the two look different: a plain move goes to the new
        // line, while a selection growing forward stays at the end of the old one.
        if ((!Selecting || anchor.TextOffset() >= w->GetOffsetInText()) && !SameLine(w, before))
            return {w, 0};
        return {before, Len(before)};
    }
    const PaeFormattedItem currentPiece = piece;
    auto stepNext = [&] {
        PaeFormattedItem next = piece->GetNextVisibleItem();
        if (!next) {
            pos = Len(piece);
            return;
        }
        // After the single element of a line break the caret already stands for the start of the
        // next line, so the step must also cross that line's first character. The count 2 shows
        // this case.
        const bool breakAtTwo = piece->GetIsLineBreak() && pos == 2;
        piece = next;
        pos = 0;
        if (!breakAtTwo && (collapse || !SameLine(piece, currentPiece)))
            return;
        // The end of one piece and the start of the next on the same line are one place, so a move
        // has to cross a character to be seen: from the end of "ab" it goes to 1 in "cd", not to
        // 0.
        pos = NextCharStop(piece, 0);
    };
    if (!collapse)
        pos = NextCharStop(piece, pos);
    const bool pastEnd = pos > Len(piece);
    if (VisibleOnly) {
        // A plain move does not rest on a line break but goes on to the next line. A selecting
        // move may rest there, unless the anchor is at that very point and nothing would be
        // selected.
        if (pastEnd)
            stepNext();
        else if (piece->GetIsLineBreak() && (!Selecting || anchor.Equivalent(piece, pos)))
            stepNext();
    } else if (pastEnd) {
        // This way uses the next real piece instead of the next visible one. Within a paragraph
        // the first character is crossed; a new paragraph is entered at 0.
        if (PaeFormattedItem next = piece->GetNextRealItem()) {
            piece = next;
            pos = 0;
            if (piece->GetParagraphIndex() == currentPiece->GetParagraphIndex() && Len(piece) > 0)
                pos = NextCharStop(piece, 0);
        } else {
            pos = Len(piece);
        }
    }
    // Needed because NextCharStop may have returned the length plus 1.
    return {piece, std::min(pos, Len(piece))};
}

TaeSelectionPoint TaeTextFormatterWin::SelectionPointRetire(const TaeSelectionInfo& S, bool ToWordBreak,
                                                            bool Selecting) {
    // The mirror of SelectionPointAdvance: a plain move with a selection present goes to its first
    // point without a further step.
    const bool collapse = S.Selecting() && !Selecting;
    const TaeSelectionPoint current = collapse ? S.FirstPoint() : S.CaretPos;
    const TaeSelectionPoint anchor = collapse ? S.LastPoint() : S.SelectAnchor;
    PaeFormattedItem piece = current.Item;
    if (!piece)
        return current;
    int32_t pos = current.AfterCharPos;
    if (ToWordBreak) {
        // At the start of a piece the search begins in the one before, otherwise repeated moves
        // would stay at the same word.
        PaeFormattedItem w = pos > 0 ? piece : piece->GetPrevVisibleItem();
        if (!w)
            return {piece, 0};
        auto prevStartsWhite = [](const PaeFormattedItem& I) {
            PaeFormattedItem p = I->GetPrevVisibleItem();
            return p && StartsWithWhiteSpace(p);
        };
        while (w && !w->GetIsLineBreak() && !w->GetFirstInParagraph() && !StartsWithWordStop(w) &&
               !prevStartsWhite(w) && w->GetPrevVisibleItem())
            w = w->GetPrevVisibleItem();
        pos = 0;
        while (w && StartsWithWhiteSpace(w) && !w->GetIsLineBreak() && !w->GetFirstInParagraph() &&
               w->GetPrevVisibleItem())
            w = w->GetPrevVisibleItem();
        if (!w)
            return {piece, 0};
        PaeFormattedItem before = w->GetPrevVisibleItem();
        // From inside "two" in "one", " " and "two", w stays at "two" and the result is the end of
        // the blank, the same place on the line. At the start of a line the start of w is
        // returned, unless a selection reaches there from an earlier anchor.
        if (before && ((Selecting && anchor.TextOffset() < w->GetOffsetInText()) || SameLine(w, before)))
            return {before, Len(before)};
        return {w, pos};
    }
    const PaeFormattedItem currentPiece = piece;
    auto stepPrev = [&] {
        PaeFormattedItem prev = piece->GetPrevVisibleItem();
        if (!prev) {
            pos = 0;
            return;
        }
        const bool wasMinusOne = pos == -1;
        piece = prev;
        if (SameLine(piece, currentPiece)) {
            // The end of the earlier piece is where the caret already is, so the move goes to
            // before its last character. The loop then walks back to a permitted stop; immutable
            // pieces skip it.
            pos = std::max(0, Len(piece) - 1);
            if (piece->GetImmutableType() == TaeTextRunImmutableType::itNone)
                while (pos > 0 && PrevCharStop(piece, pos + 1) != pos)
                    --pos;
        } else {
            // The line has changed. Coming from -1, the step also crosses the last element of the
            // earlier piece, usually its line break.
            pos = wasMinusOne ? Len(piece) - 1 : Len(piece);
        }
    };
    if (!collapse)
        pos = PrevCharStop(piece, pos);
    const bool hasPrev = piece->GetPrevVisibleItem() != nullptr;
    // While selecting, the step is not taken if there is no piece before or if it would meet the
    // anchor; the position is then set to 0 below. A plain move leaves the case without a piece to
    // stepPrev.
    if ((hasPrev && Selecting && pos < 0 && !anchor.Equivalent(piece, pos)) || (!Selecting && pos < 0))
        stepPrev();
    else if (pos < 0)
        pos = 0;
    // A plain move does not stay at 1 in a line break: an empty paragraph has its caret place at
    // 0, and elsewhere the move goes on to the piece before.
    if (!Selecting && piece->GetIsLineBreak() && pos == 1) {
        if (piece->GetEmptyParagraph())
            pos = 0;
        else
            stepPrev();
    }
    if (!Selecting && piece->GetEmptyParagraph())
        pos = 0;
    return {piece, std::max(pos, 0)};
}

// The caret's x (or OverrideX) on another row; while selecting at x = 0 the end of the line above
// stands for the start of this one (the line-selection fix).
TaeSelectionPoint TaeTextFormatterWin::PointOnRow(const TaeSelectionInfo& S, bool Selecting, float& OverrideX,
                                                  int32_t Row, int32_t Direction, bool Fix) {
    const TaeSelectionPoint& caret = S.CaretPos;
    // the row moved to; with the fix the caret counts as one row further on
    auto target = [&](bool WithFix) {
        // From row 4, moving up gives row 3, or row 4 with the fix; moving down gives 5 or 6. The
        // inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires.
        return std::clamp(Row + Direction + (WithFix ? 1 : 0), 0, std::max(VisualLineCount() - 1, 0));
    };
    TaeSelectionPoint result;
    if (OverrideX > -1) {
        if (Selecting && OverrideX != 0) {
            // Looks in the caret's own row first. If a selecting move at the top row has put the
            // caret at the line's start while a column of 80 was kept, the next move brings it
            // back to 80 in that row before it changes rows.
            result = GetSelectionPointFromXY(OverrideX, GetFormatRowBounds(Row).Top, true);
            if (!result.Equivalent(caret)) {
                FLineSelectingFix = false;
                return result;
            }
        }
        result = GetSelectionPointFromXY(OverrideX, GetFormatRowBounds(target(Fix)).Top, true);
    } else {
        const float x = GetXYFromSelectionPoint(caret).X;
        // Worked out anew, because the callers' test needs OverrideX to be 0 and it still holds no
        // column here.
        const bool fix2 = Selecting && x == 0 && FLineSelectingFix;
        result = GetSelectionPointFromXY(x, GetFormatRowBounds(target(fix2)).Top, true);
        OverrideX = x;
    }
    // The flag holds for one move and has to be earned again below.
    FLineSelectingFix = false;
    if (Selecting && OverrideX == 0 && result.AfterCharPos == 0 && result.Item) {
        PaeFormattedItem p = result.Item->GetPrevVisibleItem();
        // Applies only while the selection reaches forward. With the anchor at 0 and rows of 10
        // characters, moving down gives the end of row 0 instead of the start of row 1. The flag
        // makes the next move count from row 1, so it arrives at the end of that row and does not
        // stand still.
        if (p && S.SelectAnchor.TextOffset() < p->GetOffsetInText() + Len(p)) {
            result = {p, Len(p)};
            FLineSelectingFix = true;
        }
    }
    return result;
}

TaeSelectionPoint TaeTextFormatterWin::SelectionPointUp(const TaeSelectionInfo& S, bool Selecting,
                                                        float& OverrideX) {
    const TaeSelectionPoint& caret = S.CaretPos;
    if (!caret.Item)
        return caret;
    const bool fix = Selecting && OverrideX == 0 && FLineSelectingFix;
    const int32_t row = RowOfItem(caret.Item);
    // With the fix a caret in row 0 counts as being in row 1 and can still move up. At the top a
    // selection is extended to the start of the line, while a plain move leaves the caret alone.
    if (row + (fix ? 1 : 0) < 1)
        return Selecting ? SelectionPointVisualLineStart(caret) : caret;
    return PointOnRow(S, Selecting, OverrideX, row, -1, fix);
}

TaeSelectionPoint TaeTextFormatterWin::SelectionPointDown(const TaeSelectionInfo& S, bool Selecting,
                                                          float& OverrideX) {
    const TaeSelectionPoint& caret = S.CaretPos;
    if (!caret.Item)
        return caret;
    const bool fix = Selecting && OverrideX == 0 && FLineSelectingFix;
    const int32_t row = RowOfItem(caret.Item);
    // With three rows and the fix, a caret in row 1 already counts as being in the last one. The
    // end wanted is then that of the line after the caret, so the next piece is used to find it.
    if (row + (fix ? 1 : 0) >= VisualLineCount() - 1) {
        if (!Selecting)
            return caret;
        if (fix) {
            PaeFormattedItem next = caret.Item->GetNextVisibleItem();
            return SelectionPointVisualLineEnd(next ? TaeSelectionPoint{next, 0} : caret);
        }
        return SelectionPointVisualLineEnd(caret);
    }
    return PointOnRow(S, Selecting, OverrideX, row, 1, fix);
}

void TaeTextFormatterWin::SelectionPointExpandToWord(const TaeSelectionPoint& P, TaeSelectionPoint& Left,
                                                     TaeSelectionPoint& Right) {
    // Without a piece both ends are the given point, which makes an empty range.
    if (!P.Item) {
        Left = Right = P;
        return;
    }
    PaeFormattedItem l = P.Item;
    // Goes back until a word start, a blank or the paragraph's first piece. From a blank piece it
    // does not move at all.
    for (PaeFormattedItem prev = l->GetPrevVisibleItem();
         prev && prev->GetLineTop() <= l->GetLineTop() && !StartsWithWhiteSpace(prev) &&
         !StartsWithWhiteSpace(l) && !StartsWithWordStop(l) && !l->GetFirstInParagraph();
         prev = l->GetPrevVisibleItem())
        l = prev;
    Left = {l, 0};
    PaeFormattedItem r = P.Item;
    for (PaeFormattedItem next = r->GetNextVisibleItem();
         next && next->GetLineTop() <= r->GetLineTop() && !StartsWithWordStop(next) &&
         !StartsWithWhiteSpace(next) && !StartsWithWhiteSpace(r) && !next->GetFirstInParagraph();
         next = r->GetNextVisibleItem())
        r = next;
    TaeSelectionInfo at{{r, 0}, {r, 0}};
    // Starts from the last piece of the word with an empty selection, so blanks after the word are
    // included: for "one" in "one", " " and "two" the end lies behind the blank. Passing Selecting
    // keeps the end on the word's line when the next word begins a new one.
    Right = SelectionPointAdvance(at, true, true, true);
}
