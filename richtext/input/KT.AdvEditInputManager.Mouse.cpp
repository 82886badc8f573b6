// The input manager's mouse gestures, drop point, moves of the selection by drag and drop, word
// lookup and live spelling.
#include "richtext/input/KT.AdvEditInputManager.h"

#include "base/core/KT.Exceptions.h"

#include <algorithm>

namespace {

// Carriage return and line feed are not in this set; Trimmed tests for them itself.
bool IsSpace(char16_t C) {
    return C == u' ' || C == u'\t' || C == u'\u00A0' || C == u'\u2028' || C == u'\u2029';
}

// Narrows a half-open range [a, b) from both ends. For " ab\r\n" a stops at 1 and b at 3, so the
// result is "ab"; text of nothing but blanks ends with a equal to b and gives an empty string.
std::u16string Trimmed(const std::u16string& S) {
    size_t a = 0, b = S.size();
    while (a < b && (IsSpace(S[a]) || S[a] == u'\r' || S[a] == u'\n'))
        ++a;
    while (b > a && (IsSpace(S[b - 1]) || S[b - 1] == u'\r' || S[b - 1] == u'\n'))
        --b;
    return S.substr(a, b - a);
}

} // namespace

// The left test counts the item's left padding as part of the tag: with Left 100 and a padding of
// 4, an X of 96 is on the tag and 95 is not. A point without an item gives false.
bool TaeInputManager::OnTag(float X, float Y) const {
    const PaeFormattedItem item = FTextFormatter->GetItemPtrAtXY(X, Y);
    return item && item->GetImmutableType() == TaeTextRunImmutableType::itTagText &&
           X >= item->GetLeft() - item->GetPadding().Left;
}

// Without an OnDragSelection handler a selection cannot be dragged, so the arrow is not offered
// over it; over a tag the arrow wins in both cases.
TCursor TaeInputManager::HoverCursor(float X, float Y) const {
    if (OnTag(X, Y))
        return crArrow;
    if (!OnDragSelection)
        return crIBeam;
    return XYInSelection(X, Y) ? crArrow : crIBeam;
}

// Tests a box around the last press, edges included. With a threshold of 4 and a press at X 100,
// 96 to 104 still counts as a click and 105 as a move; leaving the box along one axis is enough.
bool TaeInputManager::OutsideDragThreshold(float X, float Y) const {
    const float cx = static_cast<float>(FDragPixelThreshold.cx),
                cy = static_cast<float>(FDragPixelThreshold.cy);
    return !(FLastDownClick.X >= X - cx && FLastDownClick.X <= X + cx && FLastDownClick.Y >= Y - cy &&
             FLastDownClick.Y <= Y + cy);
}

// Both ends are exclusive: with a selection from offset 3 to 8, a point at 4 to 7 is inside, while
// 3 and 8 are not. MouseDown and MouseUp use this to keep the selection under a right click.
bool TaeInputManager::PointInSelection(const TPointF& P) const {
    if (!SelectionExists() || P.X < 0 || P.Y < 0)
        return false;
    const TaeSelectionPoint point = FTextFormatter->GetSelectionPointFromXY(P.X, P.Y, false);
    if (!point.Item)
        return false;
    const int32_t at = point.TextOffset();
    const int32_t first = FSelectionInfo.FirstPoint().TextOffset(),
                  last = FSelectionInfo.LastPoint().TextOffset();
    return at > first && at < last;
}

// The first MoveCaretTo drops the old selection and sets the anchor at the word's left edge; the
// second extends from there, so their order matters. If either edge has no item, the caret and
// selection stay as they were.
void TaeInputManager::SelectWordAtSelPoint(const TaeSelectionPoint& SelectionPoint) {
    if (!SelectionPoint.Item || !FTextFormatter)
        return;
    FNavigatingX = -1.0f;
    TaeSelectionPoint left, right;
    FTextFormatter->SelectionPointExpandToWord(SelectionPoint, left, right);
    if (!left.Item || !right.Item)
        return;
    MoveCaretTo(left, false);
    MoveCaretTo(right, true);
}

// Starts the gesture that MouseMove and MouseUp carry on through FMouseDoing and FLastDownClick. A
// press selects a word, places the caret, or leaves the selection alone when it may be about to be
// dragged.
void TaeInputManager::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y, TCursor& Cursor) {
    if (!FTextData || !FTextFormatter || !FTextFormatter->Formatted())
        return;
    // Read before the flag is cleared on the next line, because the end of the method still has to
    // know whether a word was being typed.
    const bool wasTyping = FTypingWord && !FReadOnly;
    FTypingWord = false;
    FNavigatingX = -1.0f;
    FLastDownClick = {X, Y};
    FMouseDoing = TaeMouseDoing::mdNothing;
    const bool onTag = OnTag(X, Y);
    if (onTag)
        Cursor = crArrow;
    // A double click leaves FMouseDoing at mdNothing, so MouseMove and MouseUp do not disturb the
    // word selected here. A single click on a tag goes on as mdClicking and can still turn into a
    // drag.
    if (onTag || Shift.Contains(TShiftStateFlag::ssDouble)) {
        SelectWordAtSelPoint(FTextFormatter->GetSelectionPointFromXY(X, Y, false));
        if (!Shift.Contains(TShiftStateFlag::ssDouble))
            FMouseDoing = TaeMouseDoing::mdClicking;
    } else {
        // A press inside a draggable selection must not move the caret, as that would drop the
        // selection before the drag starts. If no drag follows, MouseUp places the caret instead.
        if (OnDragSelection && XYInSelection(X, Y)) {
            Cursor = crArrow;
        } else if (!(Button == TMouseButton::mbRight && PointInSelection({X, Y}))) {
            Cursor = FReadOnly ? crArrow : crIBeam;
            MoveCaretTo(FTextFormatter->GetSelectionPointFromXY(X, Y, false),
                        Shift.Contains(TShiftStateFlag::ssShift));
        }
        FMouseDoing = TaeMouseDoing::mdClicking;
    }
    // Comes last, when FTypingWord is already false, so UserIsTypingWordInPosition no longer holds
    // back the word that was being typed.
    if (wasTyping)
        ForceInvalidateSpelling();
}

// Turns a press into a drag or a selection once the pointer leaves the threshold box; from then on
// mdSelecting extends the selection with further moves, while mdDragging does nothing more here.
void TaeInputManager::MouseMove(TShiftState, float X, float Y, TCursor& Cursor) {
    if (!FTextData || !FTextFormatter || !FTextFormatter->Formatted())
        return;
    Cursor = HoverCursor(X, Y);
    const TaeSelectionPoint point = FTextFormatter->GetSelectionPointFromXY(X, Y, true);
    if (FMouseDoing == TaeMouseDoing::mdClicking && OutsideDragThreshold(X, Y)) {
        if (OnDragSelection && XYInSelection(X, Y)) {
            // The state is changed before the call, so a move that arrives while the drag is
            // running does not start a second one.
            FMouseDoing = TaeMouseDoing::mdDragging;
            StartDragSelection();
        } else {
            FMouseDoing = TaeMouseDoing::mdSelecting;
            // The selection has to start where the button went down, not where the pointer crossed
            // the threshold. The caret is therefore put back at the press point and the old anchor
            // dropped before MoveCaretTo extends to the present point.
            const TaeSelectionPoint down =
                FTextFormatter->GetSelectionPointFromXY(FLastDownClick.X, FLastDownClick.Y, false);
            if (down.Item) {
                FSelectionInfo.CaretPos = down;
                FSelectionInfo.Deselect();
            }
            MoveCaretTo(point, true);
        }
    } else if (FMouseDoing == TaeMouseDoing::mdSelecting) {
        MoveCaretTo(point, true);
    }
}

// A gesture still at mdClicking here was a plain click, so the caret is placed now; this also
// covers the press inside a selection that MouseDown left alone. After a drag or a selection only
// the state and the cursor are reset.
void TaeInputManager::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y, TCursor& Cursor) {
    if (!FTextData || !FTextFormatter || !FTextFormatter->Formatted())
        return;
    if (FTypingWord && !FReadOnly)
        ForceInvalidateSpelling();
    FTypingWord = false;
    if (FMouseDoing == TaeMouseDoing::mdClicking) {
        if (OnTag(X, Y))
            SelectWordAtSelPoint(FTextFormatter->GetSelectionPointFromXY(X, Y, false));
        else if (!(Button == TMouseButton::mbRight && PointInSelection({X, Y})))
            MoveCaretTo(FTextFormatter->GetSelectionPointFromXY(X, Y, false),
                        Shift.Contains(TShiftStateFlag::ssShift));
    }
    FMouseDoing = TaeMouseDoing::mdNothing;
    Cursor = HoverCursor(X, Y);
}

// FSourceID, drawn anew for each manager in the constructor, travels with the texts, so the drag
// carries the identity of the manager it came from.
void TaeInputManager::DoDrag() {
    if (!FDragBeginner || !SelectionExists())
        return;
    std::u16string rtf, unicode, plain;
    GetSelectedTexts(rtf, unicode, plain, true);
    FDragBeginner->BeginAdvEditTextDrag(plain, rtf, FSourceID);
}

// The point is normalized in the same way as a caret before it is compared, so two spellings of
// one place do not count as a move. DropPointMoved is called just when the item or the offset
// differs.
void TaeInputManager::UpdateDropPoint(const TPointF& DropPoint) {
    if (!FTextFormatter || !FTextFormatter->Formatted())
        return;
    const TaeSelectionPoint previous = FDragDroppingSelectionPoint;
    FDragDroppingSelectionPoint = FTextFormatter->GetSelectionPointFromXY(DropPoint.X, DropPoint.Y, false);
    NormalizeCaretPoint(FDragDroppingSelectionPoint, true, false);
    if (previous.Item != FDragDroppingSelectionPoint.Item ||
        previous.AfterCharPos != FDragDroppingSelectionPoint.AfterCharPos)
        DropPointMoved();
}

// Runs as one undo sequence: the old caret is logged with its attributes, the caret goes to the
// drop point, and CaretMoved(false) picks up the attributes found there before the text is pasted.
void TaeInputManager::DropData(const std::u16string& Data, bool IsRTF, bool WantSelection) {
    if (!DropPointValid())
        return;
    TSequence seq(*this, false, u"im-droptext", u"Insert Text");
    LogCaret(true);
    FSelectionInfo.CaretPos = FDragDroppingSelectionPoint;
    FSelectionInfo.Deselect();
    CaretMoved(false);
    // The point has been copied into CaretPos by now; clearing it earlier would lose the place to
    // insert at.
    ClearDropPoint();
    if (IsRTF)
        PasteRTF(Data, TaePasteFlag::pfInternal, WantSelection);
    else
        PasteText(false, Data, WantSelection);
    SelectionChanged();
}

void TaeInputManager::MoveSelectionToDropPoint() {
    if (!DropPointValid())
        return;
    // A copy is needed because ClearDropPoint empties the field; a reference to it would reach
    // MoveSelectionTo without an item.
    const TaeSelectionPoint point = FDragDroppingSelectionPoint;
    ClearDropPoint();
    MoveSelectionTo(point);
}

// Copies the selected section, deletes it and inserts the copy at the target. It works with
// character indexes because the deletion reformats the text, after which points into the old
// layout can't be relied on.
void TaeInputManager::MoveSelectionTo(const TaeSelectionPoint& Point) {
    int32_t first = 0, last = 0;
    bool reversed = false;
    if (!SelectionExists() ||
        !FTextFormatter->GetSelectionCharsFromSelectionInfo(FSelectionInfo, first, last, reversed))
        return;
    const int32_t target = FTextFormatter->GetSelectionPosFromSelectionPoint(Point).TextDataCharIndex();
    if (target >= first && target <= last)
        return; // dropped onto itself
    {
        TSequence seq(*this, false, u"im-moveselection", u"Move Selection");
        LogCaret(false);
        // Taken before the deletion, while first and last still describe the section.
        const std::unique_ptr<TaeTextData> moved = FTextData->NewTextDataFromSection(first, last, true);
        int32_t shift = 0;
        // Deleting text before the target moves the target back. For characters 3 to 5 and a
        // target of 10 the shift is 3 and the caret goes to 7; for a target of 2 it stays 0.
        // Dropping right behind the selection, at 6, gives 3 again, its old place.
        if (target > first) {
            shift = last - first + 1;
            // Here the shift is one smaller: in the example above it becomes 2 and the caret goes
            // to 8.
            if (FTextData->IsParaSeparatorInSelection(first, last) &&
                FTextData->IsPartialParagraph(first, last))
                --shift;
        }
        DeleteSelectionLow();
        PlaceCaretAt({target - shift, false});
        InsertTextData(*moved, true);
    }
    // The events wait until the sequence in the block above has been closed.
    if (!ProcessingUndoAction()) {
        SelectionChanged();
        CaretMoved(false);
    }
}

// The outputs are cleared first, so an early return means no word. Unlike in GetWordAtPoint, the
// text is handed back untrimmed.
void TaeInputManager::GetWordAtCaret(std::u16string& Text, TPointF& BottomLeft) const {
    Text.clear();
    BottomLeft = {};
    if (!CaretValid())
        return;
    TaeSelectionPoint left, right;
    FTextFormatter->SelectionPointExpandToWord(FSelectionInfo.CaretPos, left, right);
    int32_t first = 0, last = 0;
    bool reversed = false;
    if (!left.Item || !right.Item ||
        !FTextFormatter->GetSelectionCharsFromSelectionInfo({left, right}, first, last, reversed))
        return;
    Text = FTextData->TextSpanPlain(first, last, false);
    BottomLeft = left.Item->GetBottomLeftMenuPos();
}

// MisspelledWordIndex comes from the attributes at the word's left edge: 0 or more is an index
// into FMisspelledWords, -1 means no mark and -2 an ignored word.
void TaeInputManager::GetWordAtPoint(float X, float Y, bool RequireHit, std::u16string& Text,
                                     TPointF& BottomLeft, int32_t& MisspelledWordIndex) const {
    Text.clear();
    MisspelledWordIndex = -1;
    BottomLeft = {};
    if (!FTextFormatter || !FTextFormatter->Formatted() || !FTextData)
        return;
    PaeFormattedItem item = FTextFormatter->GetItemPtrAtXY(X, Y);
    if (!item)
        return;
    // A line break holds no word, so the visible item before it stands in when there is one.
    if (item->GetIsLineBreak())
        if (PaeFormattedItem prev = item->GetPrevVisibleItem())
            item = prev;
    if (RequireHit) {
        const TRectF b = item->GetLayoutBounds();
        // The hit area is wider than the item by half a line height on each side: with a line of
        // 20 pixels, a point up to 10 pixels away still counts.
        const float pad = item->GetLinePixelHeight() / 2;
        if (X < b.Left - pad || X > b.Right + pad || Y < b.Top - pad || Y > b.Bottom + pad)
            return;
    }
    TaeSelectionPoint left, right;
    // The word is looked up from the start of the item that was hit, not from the exact character
    // under the point.
    FTextFormatter->SelectionPointExpandToWord({item, 0}, left, right);
    int32_t first = 0, last = 0;
    bool reversed = false;
    if (!left.Item || !right.Item ||
        !FTextFormatter->GetSelectionCharsFromSelectionInfo({left, right}, first, last, reversed))
        return;
    Text = Trimmed(FTextData->TextSpanPlain(first, last, false));
    BottomLeft = left.Item->GetBottomLeftMenuPos();
    if (const TaeTextAttributes* a = left.Item->GetAttributes())
        MisspelledWordIndex = a->GetMisspelled();
}

// True while the caret's item lies within the word, with one unit to spare at the end. For an item
// at offset 10 with 5 units, a word at 10 of length 4 passes (14 >= 14) and one of length 3 does
// not.
bool TaeInputManager::UserIsTypingWordInPosition(int32_t StartPos, int32_t Len) const {
    const PaeFormattedItem& item = FSelectionInfo.CaretPos.Item;
    if (!FTypingWord || !item)
        return false;
    const int32_t o = item->GetOffsetInText(), n = static_cast<int32_t>(item->GetText().size());
    return o >= StartPos && StartPos + Len >= o + n - 1;
}

// ---- spelling

void TaeInputManager::SetLiveSpeller(PaeSpeller V) {
    if (V == FLiveSpeller)
        return;
    FLiveSpeller = std::move(V);
    // Taking the speller away has to remove its marks, and the text is reformatted just when there
    // was something to clear. Setting another speller starts no scan here.
    if (!FLiveSpeller && FTextFormatter && FTextFormatter->Formatted() && ClearLiveSpelling())
        SelectionExists() ? ReformatKeepSelection(false) : ReformatKeepCaret(false);
}

// ClearMisspellings gets a line of its own so that the || in the result cannot skip it when the
// list held words. The result tells the caller whether a reformat is needed.
bool TaeInputManager::ClearLiveSpelling() {
    const bool hadWords = !FMisspelledWords.empty();
    FMisspelledWords.clear();
    const bool cleared = FTextData && FTextData->ClearMisspellings();
    return hadWords || cleared;
}

// The speller decides when the scan ends; the scan stops by itself after as many words as the
// text has characters, so a speller that never answers empty cannot hold the editor.
bool TaeInputManager::ScanLiveSpelling() {
    const PaeSpellerParser parser = FLiveSpeller->ParsingEngine_New(*this);
    FLiveSpeller->ParsingEngine_InitializeForLiveSpelling(parser);
    bool result = false;
    const int32_t length = FTextData->TextLength();
    for (int32_t guard = 0; guard <= length; ++guard) {
        int32_t position = 0;
        const std::u16string word = FLiveSpeller->ParsingEngine_NextSuspectWord(parser, position);
        if (word.empty())
            break;
        const auto n = static_cast<int32_t>(word.size());
        // Positions count from 1. With a length of 10, a word of 3 at position 8 ends at 10 and is
        // taken, while at 9 it would end at 11. The sum is done in 64 bits so that a huge position
        // cannot overflow.
        if (position < 1 || static_cast<int64_t>(position) + n - 1 > length)
            continue; // not a place in this text
        if (UserIsTypingWordInPosition(position, n))
            continue;
        const TaeTextAttributes* a1 = FTextData->GetAttributesAtPos(position);
        const TaeTextAttributes* a2 = FTextData->GetAttributesAtPos(position + n - 1);
        // Both ends of the word must carry -2; if one end has lost its mark, the word is checked
        // again.
        bool ignoredOnce = a1 && a2 && a1->GetMisspelled() == -2 && a2->GetMisspelled() == -2;
        if (!ignoredOnce && FTextData->SpellIgnoreAllWords().count(word)) {
            for (TaeTextAttributes* a : FTextData->AttributeModificationRunArray(position, n))
                a->SetMisspelled(-2);
            ignoredOnce = true;
        }
        if (!ignoredOnce) {
            // The index is read before the word is added, so the mark on the text equals the
            // word's place in FMisspelledWords. The other spelling methods rely on that link.
            const auto k = static_cast<int32_t>(FMisspelledWords.size());
            FMisspelledWords.push_back({word, position});
            for (TaeTextAttributes* a : FTextData->AttributeModificationRunArray(position, n))
                a->SetMisspelled(k);
            result = true;
        }
    }
    return result;
}

// Old marks go first, since their indexes belong to the old list; then the scan sets new ones. The
// layout is rebuilt when either step changed something, and a speller that does not want live
// spelling leads to clearing alone.
void TaeInputManager::DoLiveSpellcheck() {
    if (!FLiveSpeller || !FTextFormatter || !FTextFormatter->Formatted() || !FTextData ||
        FTextData->ParagraphCount() == 0)
        return;
    const bool cleared = ClearLiveSpelling();
    const bool found = FLiveSpeller->WantLiveSpelling() && ScanLiveSpelling();
    if (!cleared && !found)
        return;
    // The reformat may add a paragraph and log it; spelling marks are not an edit, so logging is
    // off until TEnable's destructor turns it on again, also when an exception leaves the method.
    DisableUndoLog();
    struct TEnable {
        TaeInputManager& M;
        ~TEnable() { M.EnableUndoLog(); }
    } enable{*this};
    if (!CaretValid())
        CaretMoveToStart();
    // Quiet mode: neither a text change nor a selection change is announced, because the text is
    // the same.
    SelectionExists() ? ReformatKeepSelection(true) : ReformatKeepCaret(true);
    ForceInvalidate();
}

std::u16string TaeInputManager::GetMisspelledWord(int32_t WordIndex) const {
    if (WordIndex < 0 || WordIndex >= MisspelledWordCount())
        throw TraceRaise(EKTException(u"WordIndex out of range on call to GetMisspelledWord"));
    return FMisspelledWords[static_cast<size_t>(WordIndex)].first;
}

// The mark is returned as it is, so -2 is possible for an ignored word; callers have to treat
// negative values as no index.
int32_t TaeInputManager::MisspelledWordIndexAtCaret() const {
    if (!CaretValid())
        return -1;
    const TaeTextAttributes* a = FSelectionInfo.CaretPos.Item->GetAttributes();
    return a ? a->GetMisspelled() : -1;
}

// Extends the list alone; marks already on the text stay until the next scan.
void TaeInputManager::IgnoreMisspelledWordAll(const std::u16string& IgnoreWord) {
    if (FTextData)
        FTextData->SpellIgnoreAllWords().insert(IgnoreWord);
}

bool TaeInputManager::SpellingIgnoredByPosition(int32_t CharPos) const {
    const TaeTextAttributes* a = FTextData ? FTextData->GetAttributesAtPos(CharPos) : nullptr;
    return a && a->GetMisspelled() == -2;
}

bool TaeInputManager::SpellingIgnoredByWord(const std::u16string& Text) const {
    return FTextData && FTextData->SpellIgnoreAllWords().count(Trimmed(Text)) > 0;
}

// The entry stays in FMisspelledWords, so the indexes of the other words remain valid. A negative
// index raises, while one past the end is quietly passed over.
void TaeInputManager::IgnoreMisspelledWordOnce(int32_t WordIndex) {
    if (WordIndex < 0)
        throw TraceRaise(EKTException(u"WordIndex out of bounds on call to IgnoreMisspelledWordOnce"));
    if (WordIndex >= MisspelledWordCount() || !FTextData)
        return;
    const auto& [word, start] = FMisspelledWords[static_cast<size_t>(WordIndex)];
    const auto n = static_cast<int32_t>(word.size());
    if (static_cast<int64_t>(start) + n - 1 > FTextData->TextLength())
        return; // the text is shorter than when it was checked
    for (TaeTextAttributes* a : FTextData->AttributeModificationRunArray(start, n))
        a->SetMisspelled(-2);
}

// Selects the old word and inserts the new one over it within one undo sequence. Start and length
// are copied out first, so nothing depends on the list while the text is edited.
void TaeInputManager::ReplaceMisspelledWord(int32_t WordIndex, const std::u16string& NewWord) {
    if (WordIndex < 0 || WordIndex >= MisspelledWordCount())
        throw TraceRaise(EKTException(u"WordIndex out of bounds on call to ReplaceMisspelledWord"));
    const int32_t start = FMisspelledWords[static_cast<size_t>(WordIndex)].second;
    const auto n = static_cast<int32_t>(FMisspelledWords[static_cast<size_t>(WordIndex)].first.size());
    if (!FTextData || static_cast<int64_t>(start) + n > FTextData->TextLength() + 1)
        return;
    {
        TSequence seq(*this, false, u"im-replaceword", u"Replace Word");
        SetSelection(start, n);
        InsertText(NewWord, false, false);
    }
    // Puts the caret behind the last character of the new word: a start of 5 and four characters
    // give position 8, after the character.
    if (!NewWord.empty())
        SetCaretTextPos({start + static_cast<int32_t>(NewWord.size()) - 1, true});
}

void TaeInputManager::IgnoreSpellingSelected(bool All) {
    int32_t first = 0, last = 0;
    bool reversed = false;
    if (!SelectionExists() ||
        !FTextFormatter->GetSelectionCharsFromSelectionInfo(FSelectionInfo, first, last, reversed))
        return;
    // With All the trimmed text joins the ignore list and the marks stay untouched; otherwise just
    // the selected characters are marked -2, and the same word elsewhere is still checked.
    if (All) {
        FTextData->SpellIgnoreAllWords().insert(Trimmed(SelectedText()));
        return;
    }
    for (TaeTextAttributes* a : FTextData->AttributeModificationRunArray(first, last - first + 1))
        a->SetMisspelled(-2);
}
