/*
 * Keeps the caret and selection of a text editor and carries out navigation, typing, deletion,
 * clipboard transfer, and undo on a text model and its layout. An edit usually opens a TSequence,
 * logs the caret, deletes the selection, changes FTextData between BeginParagraphEdit and
 * LogParagraphEdit, reformats, places the caret and then raises events. FSelectionInfo points into
 * layout items, so it is turned into text positions before a reformat and back afterwards. Undo
 * and redo replay logged property sets through ApplyUndoAction while FProcessingUndoAction
 * silences logging and events. Attach has to supply the model and the formatter before text can be
 * edited.
 */
#include "richtext/input/KT.AdvEditInputManager.h"

#include "richtext/format/KT.AdvEditScript.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.GUID.h"
#include "base/core/KT.Utf8.h"
#include "base/settings/KT.PropertySet.h"
#include "richtext/input/KT.AdvEditKeyBindings.h"
#include "richtext/input/KT.Clipboard.h"
#include "richtext/model/KT.AdvEditUtils.h"
#include "richtext/rtf/KT.AdvEditRTF.Writer.h"
#include "richtext/rtf/KT.AdvEditRTF.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Being noreturn, it lets the callers below use it as a guard and go on without a return of their
// own.
[[noreturn]] void RaiseIncorrectUndoObject() {
    throw TraceRaise(EKTException(u"Incorrect undo object"));
}

// With IsLowSurrogate it recognizes the two halves of a UTF-16 pair: U+1F600 is stored as D83D
// DE00, and BackspaceWholeCharacter has to take both units.
bool IsHighSurrogate(char16_t C) {
    return C >= 0xD800 && C <= 0xDBFF;
}
bool IsLowSurrogate(char16_t C) {
    return C >= 0xDC00 && C <= 0xDFFF;
}

// A word is being typed while the typed text holds a letter or a decimal digit; a space or a
// punctuation mark ends it, so its spelling may be marked.
bool HasLetterOrDigit(const std::u16string& Text) {
    // U16_NEXT itself moves i on by one or two units, which is why the loop header has no
    // increment.
    for (int32_t i = 0; i < static_cast<int32_t>(Text.size());) {
        UChar32 c = 0;
        U16_NEXT(Text.data(), i, static_cast<int32_t>(Text.size()), c);
        switch (u_charType(c)) {
        case U_UPPERCASE_LETTER:
        case U_LOWERCASE_LETTER:
        case U_TITLECASE_LETTER:
        case U_MODIFIER_LETTER:
        case U_OTHER_LETTER:
        case U_DECIMAL_DIGIT_NUMBER:
            return true;
        default:
            break;
        }
    }
    return false;
}

// Uses the first eight bytes of a fresh GUID. memcpy reads them without an aliasing problem, and
// the assertion guards the size.
int64_t NewSourceID() {
    const TGUID g = NewGUID();
    int64_t id = 0;
    static_assert(sizeof(TGUID) >= sizeof(id));
    std::memcpy(&id, &g, sizeof(id));
    return id;
}

} // namespace

// The two caret attribute objects are created here and exist from then on, which is why the
// methods below use them without a null test.
TaeInputManager::TaeInputManager(PktDPIHelper DPIHelper)
    : FSourceID(NewSourceID()), FCaretTextAttributes(std::make_unique<TaeTextAttributes>()),
      FCaretParaAttributes(std::make_unique<TaeParagraphAttributes>()), FDPIHelper(std::move(DPIHelper)) {}

// The formatter's callback captures this, so it has to be unhooked before the object goes. An
// attached formatter must therefore outlive the manager or be detached first.
TaeInputManager::~TaeInputManager() {
    Detach();
}

// ---- lifecycle

void TaeInputManager::Attach(TaeTextData* TextData, TaeTextFormatterWin* TextFormatter,
                             bool KeepCaretAttributes) {
    // When a formatter was attached before, caret and anchor are carried over as text positions,
    // because points refer to the old formatter's items. On a first attach there is nothing to
    // carry, and the transient state is reset. TextFormatter must not be null.
    const bool had = FTextFormatter != nullptr;
    TaeSelectionPos caret, anchor;
    if (had) {
        caret = FTextFormatter->GetSelectionPosFromSelectionPoint(FSelectionInfo.CaretPos);
        anchor = FTextFormatter->GetSelectionPosFromSelectionPoint(FSelectionInfo.SelectAnchor);
        // The old formatter must not call into this manager any more; these hooks are removed
        // before the pointer is replaced.
        FTextFormatter->OnInvalidateSelectionPoints = nullptr;
        FTextFormatter->OnBeforeReformatWidth = nullptr;
        FTextFormatter->OnAfterReformatWidth = nullptr;
    }
    FTextData = TextData;
    FTextFormatter = TextFormatter;
    FTextFormatter->OnInvalidateSelectionPoints = [this](TaeTextFormatterBase&) {
        InvalidateSelectionPoints();
    };
    // When layout items do not survive a change of width, BeforeReformatWidth and
    // AfterReformatWidth have to save the selection as text positions; otherwise both return at
    // once.
    FHardSelectionSaveForWidthChange = !FTextFormatter->GetItemsSurviveReformatWidth();
    FReformattingWidthSelectionPosValid = false;
    if (had) {
        FSelectionInfo.CaretPos = FTextFormatter->GetSelectionPointFromSelectionPos(caret);
        FSelectionInfo.SelectAnchor = FTextFormatter->GetSelectionPointFromSelectionPos(anchor);
        CaretMoved(KeepCaretAttributes);
        SelectionChanged();
    } else {
        FNavigatingX = -1.0f;
        FMouseDoing = TaeMouseDoing::mdNothing;
        ResetCaret();
        ClearDropPoint();
    }
}

// Neither the model nor the formatter is owned or destroyed here; just the pointers, the hooks and
// the renderer's selection are dropped. Calling it a second time does no more than reset an empty
// caret.
void TaeInputManager::Detach() {
    ClearDropPoint();
    FTextData = nullptr;
    if (FTextFormatter) {
        FTextFormatter->OnInvalidateSelectionPoints = nullptr;
        FTextFormatter->OnBeforeReformatWidth = nullptr;
        FTextFormatter->OnAfterReformatWidth = nullptr;
        FTextFormatter->ClearSelectionInfoForRenderer();
        FTextFormatter = nullptr;
    }
    ResetCaret();
}

// The ID is stamped on the logged actions and compared again in InputManagerActionOf. An empty ID
// switches logging off, as CanLogUndo requires one.
void TaeInputManager::SetUndoStack(std::shared_ptr<IktUndoStack> UndoStack, const TGUID& UndoAwareObjectID) {
    FUndoStack = std::move(UndoStack);
    FUndoObjectID = UndoAwareObjectID;
}

// ---- reformatting

void TaeInputManager::ResetCaret() {
    // Leaves the caret without an item, so CaretValid is false until a method such as EnsureCaret
    // or PlaceCaretAt sets a new point.
    FSelectionInfo.CaretPos = {};
    FSelectionInfo.Deselect();
}

// The formatter calls this through the hook set in Attach; caret, anchor and drop point are given
// up together so that none of them keeps referring to a discarded item.
void TaeInputManager::InvalidateSelectionPoints() {
    ResetCaret();
    ClearDropPoint();
}

// First half of a pair with AfterReformatWidth. The selection is saved as text positions and the
// points are emptied, so no old item is held while the lines are rebuilt.
void TaeInputManager::BeforeReformatWidth() {
    if (!FHardSelectionSaveForWidthChange || !CaretValid())
        return;
    SaveSelectionPos(FReformattingWidthSelectionPos);
    FReformattingWidthSelectionPosValid = true;
    ClearDropPoint();
    FSelectionInfo.CaretPos = {};
    FSelectionInfo.Deselect();
}

void TaeInputManager::AfterReformatWidth() {
    if (!FHardSelectionSaveForWidthChange)
        return;
    // No position was saved, since there was no valid caret beforehand, so the caret stays unset
    // instead of being loaded from stale data.
    if (!FReformattingWidthSelectionPosValid)
        return ResetCaret();
    LoadSelectionPos(FReformattingWidthSelectionPos);
    FReformattingWidthSelectionPosValid = false;
    CaretMoved(true);
    SelectionChanged();
}

void TaeInputManager::ClearDropPoint() {
    // The early return keeps DropPointMoved from being called when there was no drop point to take
    // away.
    if (!FDragDroppingSelectionPoint.Item)
        return;
    FDragDroppingSelectionPoint = {};
    DropPointMoved();
}

// Makes sure the text has its closing paragraph and a layout. With OnlyIfUnformatted it costs no
// reformat when the layout exists and no paragraph was added; adding one forces a reformat in
// either case.
void TaeInputManager::CheckParagraph(bool OnlyIfUnformatted) {
    FReformattingWidthSelectionPosValid = false;
    if (FTextData->AddWYSIWYGParagraphIfNeeded()) {
        // The added paragraph is the last one, so with 3 paragraphs its index is 2. Nothing is
        // recorded unless an undo sequence is open.
        if (IktUndoActionPropSet* a =
                LogUndoAction(u"im-added-end-paragraph", u"added missing end paragraph (CheckParagraph)"))
            KTImUndo::SetInt(*a, u"paragraph-index", FTextData->ParagraphCount() - 1);
        OnlyIfUnformatted = false;
    }
    if (OnlyIfUnformatted && !FTextFormatter->Formatted())
        OnlyIfUnformatted = false;
    if (!OnlyIfUnformatted)
        FTextFormatter->ReformatText(*FTextData);
}

// Carries the caret across a full reformat as a text position and drops the selection. Without a
// valid caret the text is reformatted and no caret is set.
void TaeInputManager::DoReformatExt(bool KeepCaretAttributes) {
    if (!FTextData || !FTextFormatter)
        return;
    ClearDropPoint();
    FNavigatingX = -1.0f;
    FMouseDoing = TaeMouseDoing::mdNothing;
    const bool valid = CaretValid();
    const TaeSelectionPos caret = valid ? CaretTextPos() : TaeSelectionPos{};
    CheckParagraph(false);
    if (valid) {
        PlaceCaretAt(caret);
        CaretMoved(KeepCaretAttributes);
    }
}

// The same with both ends of the selection kept; without a selection it falls back on
// DoReformatExt.
void TaeInputManager::DoReformatKeepSelectionExt() {
    if (!SelectionExists())
        return DoReformatExt(true);
    ClearDropPoint();
    FNavigatingX = -1.0f;
    FMouseDoing = TaeMouseDoing::mdNothing;
    TaeSavedSelectionPos saved;
    SaveSelectionPos(saved);
    CheckParagraph(false);
    LoadSelectionPos(saved);
    CaretMoved(false);
    SelectionChanged();
}

// Leaves caret and selection to the caller, who has to place them again by text position.
void TaeInputManager::ReformatNowLow() {
    FReformattingWidthSelectionPosValid = false;
    FTextFormatter->ReformatText(*FTextData);
}

// An edit that stayed inside one paragraph remeasures that paragraph only.
void TaeInputManager::ReformatEditedParagraph(int32_t ParaIndex, int32_t ParagraphCountBefore) {
    // A negative index is the callers' way of saying that the edit touched more than one
    // paragraph. A changed paragraph count also needs the full reformat, because the indexes
    // behind the edit have moved.
    if (ParaIndex < 0 || FTextData->ParagraphCount() != ParagraphCountBefore)
        return ReformatNowLow();
    FReformattingWidthSelectionPosValid = false;
    FTextFormatter->ReformatParagraph(*FTextData, ParaIndex);
}

// Clearing Selecting in the saved state collapses a selection to its caret end. Quiet leaves out
// the text and selection events; the caret event is still raised.
void TaeInputManager::ReformatKeepCaret(bool Quiet) {
    TaeSavedSelectionPos saved;
    SaveSelectionPos(saved);
    saved.Selecting = false;
    CheckParagraph(false);
    LoadSelectionPos(saved);
    if (!Quiet)
        TextChanged();
    CaretMoved(true);
    if (!Quiet)
        SelectionChanged();
}

// Differs from ReformatKeepCaret in keeping the saved anchor, so the selection comes back over the
// same characters.
void TaeInputManager::ReformatKeepSelection(bool Quiet) {
    TaeSavedSelectionPos saved;
    SaveSelectionPos(saved);
    CheckParagraph(false);
    LoadSelectionPos(saved);
    if (!Quiet)
        TextChanged();
    CaretMoved(true);
    if (!Quiet)
        SelectionChanged();
}

void TaeInputManager::UpdateTextFormatterParaIndex() {
    if (!FTextFormatter)
        return;
    // The condition covers both tests: without a valid caret, or with a selection, no paragraph is
    // active and -1 is passed.
    FTextFormatter->SetActiveParaIndex(!CaretValid() || SelectionExists() ? -1 : CaretParagraphIndex());
}

// Without a caret it stores position 1 with Valid false, so the positions are usable even if a
// caller loads them unseen. Without a selection the anchor equals the caret.
void TaeInputManager::SaveSelectionPos(TaeSavedSelectionPos& Dest) const {
    if (!CaretValid()) {
        Dest = {{1, false}, {1, false}, false, false};
        return;
    }
    Dest.Valid = true;
    Dest.Selecting = SelectionExists();
    Dest.Caret = CaretTextPos();
    Dest.Anchor = Dest.Selecting ? SelectionAnchorPos() : Dest.Caret;
}

// Does not look at Source.Valid; RestoreSelectionFromUndoAction tests that first. The two ends of
// a selection are set as saved, without the normalizing that PlaceCaretAt does, so a selected
// paragraph mark stays selected.
void TaeInputManager::LoadSelectionPos(const TaeSavedSelectionPos& Source) {
    if (!FTextFormatter)
        return;
    if (Source.Selecting) {
        FSelectionInfo.CaretPos = FTextFormatter->GetSelectionPointFromSelectionPos(Source.Caret);
        FSelectionInfo.SelectAnchor = FTextFormatter->GetSelectionPointFromSelectionPos(Source.Anchor);
        FTextFormatter->SetSelectionInfoForRenderer(FSelectionInfo);
        UpdateTextFormatterParaIndex();
    } else {
        PlaceCaretAt(Source.Caret);
    }
}

// Finds the attributes that text typed at the caret will get. With OnlyUpdateScale just the scale
// factor is refreshed, so formatting the user has chosen at the caret but not yet typed with is
// kept.
void TaeInputManager::UpdateCaretAttributes(bool OnlyUpdateScale) {
    if (!CaretValid())
        return;
    const TaeSelectionPoint& s = FSelectionInfo.FirstPoint();
    PaeFormattedItem source = s.Item;
    // A caret at the start of an item takes over from the item before it, so typing goes on in the
    // style of the preceding text, but not across a line break.
    if (!SelectionExists() && s.AfterCharPos == 0) {
        if (PaeFormattedItem prev = s.Item->GetPrevVisibleItem(); prev && !prev->GetIsLineBreak())
            source = prev;
    } else if (SelectionExists() && s.AfterCharPos >= static_cast<int32_t>(s.Item->GetText().size())) {
        // The selection starts behind the last character of this item, for example at offset 2 of
        // "ab", so its first selected character belongs to the next item.
        if (PaeFormattedItem next = s.Item->GetNextVisibleItem(); next && !next->GetIsLineBreak())
            source = next;
    }
    const TaeTextAttributes* attrs = source->GetAttributes();
    const TaeParagraphAttributes* para = source->GetParagraphAttributes();
    if (OnlyUpdateScale) {
        if (attrs)
            FCaretTextAttributes->SetScaleFactor(attrs->GetScaleFactor());
        if (para)
            FCaretParaAttributes->SetScaleFactor(para->GetScaleFactor());
    } else {
        if (attrs)
            FCaretTextAttributes = attrs->Clone();
        if (para)
            FCaretParaAttributes = para->Clone();
        // An index of 0 or more belongs to a word already in the text; typed characters must not
        // inherit it. The mark -2 is left for ClearIgnoredSpellingAtCaret.
        if (FCaretTextAttributes->GetMisspelled() >= 0)
            FCaretTextAttributes->SetMisspelled(-1);
    }
    // A height of 0 means not measured; CaretScreenPos and CaretScreenHeight use the item's own
    // sizes until UpdateCaretDims fills it in.
    FCaretDims.Height = 0;
    UpdateTextFormatterParaIndex();
}

void TaeInputManager::UpdateCaretDims() {
    if (!CaretValid())
        return;
    // The paragraph is passed just when its index is in range, otherwise as null.
    const int32_t p = CaretParagraphIndex();
    FCaretDims = FTextFormatter->GetCaretDimsForAttributes(
        *FCaretTextAttributes,
        p >= 0 && p < FTextData->ParagraphCount() ? &FTextData->Paragraph(p) : nullptr);
}

// Immutable runs such as tags are not editable, and in WYSIWYG mode neither is text of a hidden
// paragraph. A position without a run counts as not editable.
bool TaeInputManager::PositionIsEditable(int32_t TextPos) const {
    if (!FTextData)
        return false;
    int32_t p = -1, r = -1;
    const PaeTextRunAttributes run = FTextData->GetRunAtPos2(TextPos, p, r);
    if (!run || run->ImmutableType != TaeTextRunImmutableType::itNone)
        return false;
    if (FTextFormatter && FTextFormatter->FormatMode() == TaeFormatMode::fmWYSIWYG && p >= 0 &&
        p < FTextData->ParagraphCount())
        return !FTextData->Paragraph(p).WYSIWYGHidden();
    return true;
}

// Looks at the attributes and the character together; just the digits 0 to 9 count, not digits of
// other scripts.
bool TaeInputManager::PositionIsSuperSubNumber(int32_t TextPos) const {
    if (!FTextData)
        return false;
    int32_t p = -1, r = -1;
    const PaeTextRunAttributes run = FTextData->GetRunAtPos2(TextPos, p, r);
    if (!run)
        return false;
    const TaeTextAttributes* a = FTextData->GetAttributesAtPos(TextPos);
    if (!a || !(a->IsSuperscript() || a->IsSubscript()))
        return false;
    const char16_t c = FTextData->GetCharAtIndex(TextPos);
    return c >= u'0' && c <= u'9';
}

// ---- events

void TaeInputManager::CaretMoved(bool KeepCaretAttributes) {
    // The attributes are brought up to date even while an undo action is applied; just the event
    // is held back, and UndoSequenceComplete raises it at the end.
    UpdateCaretAttributes(KeepCaretAttributes);
    if (ProcessingUndoAction())
        return;
    if (OnCaretMove)
        OnCaretMove(*this);
}

// The renderer and the active paragraph are updated before the undo test, so the picture follows
// each replayed step though listeners stay quiet.
void TaeInputManager::SelectionChanged() {
    if (FTextFormatter)
        FTextFormatter->SetSelectionInfoForRenderer(FSelectionInfo);
    UpdateTextFormatterParaIndex();
    if (ProcessingUndoAction())
        return;
    if (OnSelChange)
        OnSelChange(*this);
}

void TaeInputManager::TextChanged() {
    if (ProcessingUndoAction())
        return;
    if (OnTextChange)
        OnTextChange(*this);
}

void TaeInputManager::SetOverwriteMode(bool V) {
    if (V == FOverwriteMode)
        return;
    FOverwriteMode = V;
    // Nothing has moved, but listeners hear of the caret again and can show the new mode; true
    // keeps the attributes chosen at the caret.
    if (CaretValid())
        CaretMoved(true);
}

// ---- caret and selection

bool TaeInputManager::CaretValid() const {
    // A point is usable just while the layout it refers to is formatted; most methods here rest on
    // this test before they touch CaretPos.Item.
    return FTextFormatter && FTextFormatter->Formatted() && FSelectionInfo.CaretPos.Item;
}

// Equivalent is asked in both directions, so two points that either one regards as the same place
// do not make a selection.
bool TaeInputManager::SelectionExists() const {
    return CaretValid() && !FSelectionInfo.SelectAnchor.Equivalent(FSelectionInfo.CaretPos) &&
           !FSelectionInfo.CaretPos.Equivalent(FSelectionInfo.SelectAnchor);
}

// The last selected character is inclusive while the end point is a position behind a character:
// with an end index of 11, a selection that reaches 10 is complete.
bool TaeInputManager::IsAllSelected() const {
    if (!SelectionExists())
        return false;
    int32_t first = 0, last = 0;
    bool reversed = false;
    if (!FTextFormatter->GetSelectionCharsFromSelectionInfo(FSelectionInfo, first, last, reversed))
        return false;
    const TaeSelectionPos start =
        FTextFormatter->GetSelectionPosFromSelectionPoint(FTextFormatter->GetFirstSelectionPoint());
    const TaeSelectionPos end =
        FTextFormatter->GetSelectionPosFromSelectionPoint(FTextFormatter->GetLastSelectionPoint());
    return first <= start.TextDataCharIndex() && last >= end.TextDataCharIndex() - 1;
}

// Converts the layout point to a text position, the form that survives a reformat.
TaeSelectionPos TaeInputManager::CaretTextPos() const {
    return FTextFormatter ? FTextFormatter->GetSelectionPosFromSelectionPoint(FSelectionInfo.CaretPos)
                          : TaeSelectionPos{};
}

void TaeInputManager::SetCaretTextPos(const TaeSelectionPos& Pos) {
    PlaceCaretAt(Pos);
}

TaeSelectionPos TaeInputManager::SelectionAnchorPos() const {
    return FTextFormatter ? FTextFormatter->GetSelectionPosFromSelectionPoint(FSelectionInfo.SelectAnchor)
                          : TaeSelectionPos{};
}

int32_t TaeInputManager::CaretParagraphIndex() const {
    return FSelectionInfo.CaretPos.Item ? FSelectionInfo.CaretPos.Item->GetParagraphIndex() : -1;
}

// An empty paragraph counts as both its beginning and its end, whatever the offset.
bool TaeInputManager::CaretAtBeginningOfParagraph() const {
    const TaeSelectionPoint& c = FSelectionInfo.CaretPos;
    return c.Item && (c.Item->GetEmptyParagraph() || (c.Item->GetFirstInParagraph() && c.AfterCharPos == 0));
}

bool TaeInputManager::CaretAtEndingOfParagraph() const {
    const TaeSelectionPoint& c = FSelectionInfo.CaretPos;
    return c.Item && c.Item->GetLastInParagraph() &&
           (c.Item->GetEmptyParagraph() || c.AfterCharPos >= static_cast<int32_t>(c.Item->GetText().size()));
}

// The top is worked out from the baseline so that the caret matches the attributes to be typed
// with. Line top 100, baseline 16, offset 4 and a caret height of 20 give 100 + 16 + 4 - 20 = 100.
// The height is capped at the line's.
TPointF TaeInputManager::CaretScreenPos() const {
    if (!CaretValid())
        return {};
    const TaeSelectionPoint& c = FSelectionInfo.CaretPos;
    TPointF p = FTextFormatter->GetXYFromSelectionPoint(c);
    if (FCaretDims.Height == 0)
        p.Y = c.Item->GetTop();
    else
        p.Y = c.Item->GetLineTop() + c.Item->GetLineBaseline() + FCaretDims.Offset -
              std::min(c.Item->GetLinePixelHeight(), FCaretDims.Height);
    return p;
}

// Uses the same cap as CaretScreenPos, so top and height fit together; 10 is returned when there
// is no caret.
float TaeInputManager::CaretScreenHeight() const {
    if (!CaretValid())
        return 10.0f;
    const PaeFormattedItem& item = FSelectionInfo.CaretPos.Item;
    return FCaretDims.Height == 0 ? item->GetHeight()
                                  : std::min(item->GetLinePixelHeight(), FCaretDims.Height);
}

// Low-level placement: it drops the selection and updates the renderer, but raises no event and
// logs nothing, so callers do that themselves. The formatter must be attached.
void TaeInputManager::PlaceCaretAt(const TaeSelectionPos& Pos) {
    FSelectionInfo.CaretPos = FTextFormatter->GetSelectionPointFromSelectionPos(Pos);
    NormalizeCaretPoint(FSelectionInfo.CaretPos, true, false);
    FSelectionInfo.Deselect();
    FTextFormatter->SetSelectionInfoForRenderer(FSelectionInfo);
    UpdateTextFormatterParaIndex();
}

// A missing caret goes to the end of the text, after CheckParagraph has made sure there is a
// layout to put it in.
void TaeInputManager::EnsureCaret() {
    if (CaretValid())
        return;
    CheckParagraph(true);
    FSelectionInfo.CaretPos = FTextFormatter->GetLastSelectionPoint();
    FSelectionInfo.Deselect();
    UpdateCaretAttributes(false);
}

// Brings a point into one standard form, so that the same place is not described in two ways and
// comparisons work.
void TaeInputManager::NormalizeCaretPoint(TaeSelectionPoint& Point, bool FixLineBreak,
                                          bool PreferNext) const {
    if (!Point.Item)
        return;
    // A caret behind a line break would stand past the end of its line. It goes back in front of
    // the break, or with PreferNext to the start of the next visible item.
    if (FixLineBreak && Point.Item->GetIsLineBreak() && Point.AfterCharPos == 1) {
        if (PreferNext)
            if (PaeFormattedItem next = Point.Item->GetNextVisibleItem())
                Point.Item = next;
        Point.AfterCharPos = 0;
    }
    // The start of an item becomes the end of its left neighbour: with "ab" and "cd" on one line,
    // offset 0 of "cd" turns into offset 2 of "ab". The line must be the same, because across
    // lines these are two different places on screen.
    if (Point.AfterCharPos == 0)
        if (PaeFormattedItem prev = Point.Item->GetPrevVisibleItem();
            prev && prev->GetLineIndex() == Point.Item->GetLineIndex() && !prev->GetIsLineBreak()) {
            Point.Item = prev;
            Point.AfterCharPos = static_cast<int32_t>(prev->GetText().size());
        }
}

// Moves a point inside a tag to one of its edges; points outside tags are left alone. NavAdvance
// asks for the end and NavRetire for the start, so a step crosses the whole tag.
void TaeInputManager::SnapToImmutableEdge(TaeSelectionPoint& Point, TaeImmutableEdge Edge) const {
    auto isTag = [](const PaeFormattedItem& I) {
        return I && I->GetImmutableType() == TaeTextRunImmutableType::itTagText;
    };
    if (!isTag(Point.Item))
        return;
    // A tag can be spread over several items, which share its GUID; the walk stops at the first
    // neighbour that has another one.
    auto edge = [&](bool End) {
        TaeSelectionPoint p = Point;
        // bounded by the layout's items: every step moves to another item
        for (PaeFormattedItem next = End ? p.Item->GetNextVisibleItem() : p.Item->GetPrevVisibleItem();
             next && isTag(next) && next->GetImmutableGUID() == p.Item->GetImmutableGUID();
             next = End ? p.Item->GetNextVisibleItem() : p.Item->GetPrevVisibleItem())
            p.Item = next;
        p.AfterCharPos = End ? static_cast<int32_t>(p.Item->GetText().size()) : 0;
        return p;
    };
    if (Edge == TaeImmutableEdge::ieStart) {
        Point = edge(false);
    } else if (Edge == TaeImmutableEdge::ieEnd) {
        Point = edge(true);
    } else {
        // In vertical movement the remembered column decides which edge is nearer, not the place
        // where the point happened to land.
        const float x =
            FNavigatingX != -1.0f ? FNavigatingX : FTextFormatter->GetXYFromSelectionPoint(Point).X;
        const TaeSelectionPoint start = edge(false), end = edge(true);
        const float xs = FTextFormatter->GetXYFromSelectionPoint(start).X;
        const float xe = FTextFormatter->GetXYFromSelectionPoint(end).X;
        // With edges at 10 and 50, an x of 20 gives 30 > 10 and picks the start; at 30 both
        // distances are 20 and the end wins.
        Point = xe - x > x - xs ? start : end;
    }
}

// The common path for caret movement by keys and mouse. It ends the typed word, logs the caret
// before and after, and raises the events. FNavigatingX is left alone so that vertical moves can
// keep their column.
void TaeInputManager::MoveCaretTo(const TaeSelectionPoint& Point, bool Selecting) {
    FTypingWord = false;
    if (!FTextFormatter || !FTextFormatter->Formatted())
        return;
    // Extend is true, so successive moves join one undo step instead of filling the stack.
    TSequence seq(*this, true, Selecting ? u"im-caret-wsel" : u"ua-generic-selection",
                  Selecting ? u"Selection" : u"Move Cursor");
    // This record gives undo the old place; the second one, after the move, gives redo the new
    // one.
    LogCaret(false);
    const bool hadSelection = SelectionExists();
    const TaeSelectionPoint oldAnchor = FSelectionInfo.SelectAnchor, oldCaret = FSelectionInfo.CaretPos;
    FSelectionInfo.CaretPos = Point;
    // While extending, the point may stay behind a line break so that the paragraph mark can be
    // selected. Coming back to the anchor ends the selection, so there the plain caret form is
    // wanted again.
    NormalizeCaretPoint(FSelectionInfo.CaretPos, !Selecting || Point.Equivalent(oldAnchor), false);
    // Without an anchor there is nothing to extend from, so the selection starts at the new caret
    // even with Selecting set.
    if (!Selecting || !oldAnchor.Item)
        FSelectionInfo.Deselect();
    LogCaret(false);
    SelectionChanged();
    // Caret attributes are fetched anew just when the caret moved or a selection came or went;
    // otherwise a click on the same spot would discard formatting chosen there.
    if (!(FSelectionInfo.CaretPos == oldCaret) || hadSelection != SelectionExists())
        CaretMoved(false);
}

// Clears the remembered column, since a horizontal step sets a new one for later vertical moves.
void TaeInputManager::NavAdvance(bool Selecting, bool WordBreak) {
    if (!CaretValid())
        return;
    FTypingWord = false;
    FNavigatingX = -1.0f;
    const bool collapsing = SelectionExists() && !Selecting;
    TaeSelectionPoint point =
        FTextFormatter->SelectionPointAdvance(FSelectionInfo, WordBreak, true, Selecting);
    // A point at a paragraph's beginning or on a line break is not snapped, so the caret can rest
    // there even if a tag follows.
    if (point.Item && !point.IsAtBeginningOfParagraph() && !point.Item->GetIsLineBreak())
        SnapToImmutableEdge(point, TaeImmutableEdge::ieEnd);
    MoveCaretTo(point, Selecting);
    if (collapsing)
        CaretMoved(false);
}

// Mirror of NavAdvance: snapping to the start edge makes a backward step pass over a tag as a
// whole.
void TaeInputManager::NavRetire(bool Selecting, bool WordBreak) {
    if (!CaretValid())
        return;
    FTypingWord = false;
    FNavigatingX = -1.0f;
    const bool collapsing = SelectionExists() && !Selecting;
    TaeSelectionPoint point = FTextFormatter->SelectionPointRetire(FSelectionInfo, WordBreak, Selecting);
    if (point.Item && !point.IsAtBeginningOfParagraph() && !point.Item->GetIsLineBreak())
        SnapToImmutableEdge(point, TaeImmutableEdge::ieStart);
    MoveCaretTo(point, Selecting);
    if (collapsing)
        CaretMoved(false);
}

// FNavigatingX holds the column in which a run of vertical moves began, so passing through a short
// line does not shift the caret for good. -1 means that no column is remembered.
void TaeInputManager::NavUp(bool Selecting, float) {
    if (!CaretValid())
        return;
    float x = FNavigatingX;
    // On the first step the present X is stored for the steps to come, while -1 is handed to the
    // formatter for this one.
    if (FNavigatingX <= -1.0f) {
        FNavigatingX = CaretScreenPos().X;
        x = -1.0f;
    }
    TaeSelectionPoint point = FTextFormatter->SelectionPointUp(FSelectionInfo, Selecting, x);
    SnapToImmutableEdge(point, TaeImmutableEdge::ieNearest);
    MoveCaretTo(point, Selecting);
}

// Works like NavUp and shares its remembered column, so going up and down in turn keeps to the
// same X.
void TaeInputManager::NavDown(bool Selecting, float) {
    if (!CaretValid())
        return;
    float x = FNavigatingX;
    if (FNavigatingX <= -1.0f) {
        FNavigatingX = CaretScreenPos().X;
        x = -1.0f;
    }
    TaeSelectionPoint point = FTextFormatter->SelectionPointDown(FSelectionInfo, Selecting, x);
    SnapToImmutableEdge(point, TaeImmutableEdge::ieNearest);
    MoveCaretTo(point, Selecting);
}

// Does nothing unless the host supplies a page height above 0.
void TaeInputManager::NavPage(bool Selecting, bool Down) {
    if (!CaretValid() || !OnGetPageHeight)
        return;
    float height = 0;
    OnGetPageHeight(*this, height);
    if (height <= 0)
        return;
    // Line by line until the caret has travelled a page or stops; bounded by the line count.
    const float startY = CaretScreenPos().Y;
    const size_t limit = FTextFormatter->Lines().size() + 1;
    for (size_t i = 0; i < limit; ++i) {
        const TaeSelectionPoint before = FSelectionInfo.CaretPos;
        Down ? NavDown(Selecting, height) : NavUp(Selecting, height);
        if (FSelectionInfo.CaretPos == before || std::abs(CaretScreenPos().Y - startY) >= height)
            break;
    }
}

// This and the following jumps forget the remembered column, so a later up or down starts from the
// new place.
void TaeInputManager::NavLineStart(bool Selecting) {
    if (!CaretValid())
        return;
    FNavigatingX = -1.0f;
    MoveCaretTo(FTextFormatter->SelectionPointVisualLineStart(FSelectionInfo.CaretPos), Selecting);
}

void TaeInputManager::NavLineEnd(bool Selecting) {
    if (!CaretValid())
        return;
    FNavigatingX = -1.0f;
    MoveCaretTo(FTextFormatter->SelectionPointVisualLineEnd(FSelectionInfo.CaretPos), Selecting);
}

void TaeInputManager::NavParaStart(bool Selecting) {
    if (!CaretValid())
        return;
    FNavigatingX = -1.0f;
    MoveCaretTo(FTextFormatter->SelectionPointParaStart(FSelectionInfo.CaretPos, true), Selecting);
}

void TaeInputManager::NavParaEnd(bool Selecting) {
    if (!CaretValid())
        return;
    FNavigatingX = -1.0f;
    MoveCaretTo(FTextFormatter->SelectionPointParaEnd(FSelectionInfo.CaretPos, true), Selecting);
}

void TaeInputManager::NavParaPrev(bool Selecting) {
    if (!CaretValid())
        return;
    FNavigatingX = -1.0f;
    MoveCaretTo(FTextFormatter->SelectionPointParaPrev(FSelectionInfo.CaretPos), Selecting);
}

void TaeInputManager::NavParaNext(bool Selecting) {
    if (!CaretValid())
        return;
    FNavigatingX = -1.0f;
    MoveCaretTo(FTextFormatter->SelectionPointParaNext(FSelectionInfo.CaretPos), Selecting);
}

// Needs a layout but no valid caret, which lets it give a first caret to a manager that has none.
void TaeInputManager::NavTextStart(bool Selecting) {
    if (!FTextFormatter || !FTextFormatter->Formatted())
        return;
    FNavigatingX = -1.0f;
    MoveCaretTo(FTextFormatter->GetFirstSelectionPoint(), Selecting);
}

void TaeInputManager::NavTextEnd(bool Selecting) {
    if (!FTextFormatter || !FTextFormatter->Formatted())
        return;
    FNavigatingX = -1.0f;
    MoveCaretTo(FTextFormatter->GetLastSelectionPoint(), Selecting);
}

void TaeInputManager::CaretMoveToStart() {
    if (!FTextData || !FTextFormatter)
        return;
    // The text may not have been formatted yet; without this call NavTextStart would return
    // without doing anything.
    CheckParagraph(true);
    NavTextStart(false);
}

void TaeInputManager::CaretMoveToEnd() {
    if (!FTextData || !FTextFormatter)
        return;
    CheckParagraph(true);
    NavTextEnd(false);
}

void TaeInputManager::CaretMoveToParagraph(int32_t ParagraphIndex) {
    if (!FTextData || !FTextFormatter)
        return;
    CheckParagraph(true);
    FNavigatingX = -1.0f;
    // An index for which the formatter finds no item leaves the caret where it is.
    const TaeSelectionPoint p = FTextFormatter->GetSelectionPointForParagraph(ParagraphIndex);
    if (p.Item)
        MoveCaretTo(p, false);
}

// The anchor is set at the start first and then extended, so the caret ends up at the end of the
// text.
void TaeInputManager::SelectAll() {
    if (!FTextData || !FTextFormatter)
        return;
    CheckParagraph(true);
    FNavigatingX = -1.0f;
    NavTextStart(false);
    NavTextEnd(true);
}

void TaeInputManager::DeSelect() {
    if (!SelectionExists())
        return;
    FSelectionInfo.Deselect();
    SelectionChanged();
    CaretMoved(false);
}

// Positions count from 1. A start of 5 with length 3 puts the anchor before character 5 and the
// caret after character 7. A length of 0 or less gives a bare caret. The change is not logged for
// undo.
void TaeInputManager::SetSelection(int32_t StartCharPos, int32_t Length) {
    if (!FTextData || !FTextFormatter)
        return;
    CheckParagraph(true);
    FSelectionInfo.SelectAnchor = FTextFormatter->GetSelectionPointFromSelectionPos({StartCharPos, false});
    FSelectionInfo.CaretPos =
        Length > 0 ? FTextFormatter->GetSelectionPointFromSelectionPos({StartCharPos + Length - 1, true})
                   : FSelectionInfo.SelectAnchor;
    SelectionChanged();
    CaretMoved(false);
}

// The last character is inclusive, so 5 to 7 gives a length of 3. Without a selection the length
// is 0 and the start is the caret's index; without a caret both are 0.
void TaeInputManager::GetSelection(int32_t& StartCharPos, int32_t& Length) const {
    StartCharPos = Length = 0;
    if (!CaretValid())
        return;
    int32_t first = 0, last = 0;
    bool reversed = false;
    if (SelectionExists() &&
        FTextFormatter->GetSelectionCharsFromSelectionInfo(FSelectionInfo, first, last, reversed)) {
        StartCharPos = first;
        Length = last - first + 1;
    } else {
        StartCharPos = CaretTextPos().TextDataCharIndex();
    }
}

TPointF TaeInputManager::GetScreenPoint(const TaeSelectionPoint& SelectionPoint) const {
    if (!FTextFormatter || !FTextFormatter->Formatted() || !SelectionPoint.Item)
        return {};
    return FTextFormatter->GetXYFromSelectionPoint(SelectionPoint);
}

TPointF TaeInputManager::GetScreenPoint(const PaeFormattedItem& Item) const {
    if (!FTextFormatter || !FTextFormatter->Formatted() || !Item)
        return {};
    return FTextFormatter->GetXYFromItem(Item, 0);
}

// Adds the caret's offset and height to the item's point, so the result lies at the bottom of the
// text, where a popup can be aligned.
TPointF TaeInputManager::GetScreenPointAlignText(const PaeFormattedItem& Item) const {
    if (!Item)
        return {};
    TPointF p = GetScreenPoint(Item);
    float offset = 0, height = 0;
    Item->GetCaretDims(offset, height);
    p.Y += offset + height;
    return p;
}

TPointF TaeInputManager::PointAlignSelection() const {
    return CaretValid() ? GetScreenPointAlignText(FSelectionInfo.CaretPos.Item) : TPointF{};
}

TPointF TaeInputManager::PointAlignText(const TPointF& pt) const {
    if (!FTextFormatter || !FTextFormatter->Formatted())
        return {};
    return GetScreenPointAlignText(FTextFormatter->GetSelectionPointFromXY(pt.X, pt.Y, false).Item);
}

// With a selection it returns the bounds the renderer uses, otherwise the bounds of the caret's
// item; an empty rectangle means there is no caret.
TRectF TaeInputManager::GetSelectedItemsLayoutBounds() const {
    if (SelectionExists())
        return FTextFormatter->GetSelectedItemsBoundsForRenderer();
    if (CaretValid())
        return FSelectionInfo.CaretPos.Item->GetLayoutBounds();
    return {};
}

void TaeInputManager::GetScreenEditorBoundingRect(TRectF& ScreenBounds) {
    // Stays at -1 on all four sides when no handler is set, which tells the caller that the bounds
    // are unknown.
    ScreenBounds = {-1, -1, -1, -1};
    if (OnGetEditorScreenBounds)
        OnGetEditorScreenBounds(*this, ScreenBounds);
}

void TaeInputManager::GetScreenSelectionRect(TRectF& ScreenBounds) {
    ScreenBounds = {-1, -1, -1, -1};
    if (!OnTranslateEditorPointToScreen)
        return;
    const TRectF r = GetSelectedItemsLayoutBounds();
    // The two corners are translated one by one, as the handler converts a point and not a
    // rectangle.
    TPointF topLeft{r.Left, r.Top}, bottomRight{r.Right, r.Bottom};
    OnTranslateEditorPointToScreen(*this, topLeft);
    OnTranslateEditorPointToScreen(*this, bottomRight);
    ScreenBounds = {topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y};
}

// Decides by the item that follows, which must be a line break, where CaretAtEndingOfParagraph
// goes by the last-in-paragraph flag.
bool TaeInputManager::CaretAtEndingOfParagraph2() const {
    const TaeSelectionPoint& c = FSelectionInfo.CaretPos;
    if (!c.Item ||
        !(c.Item->GetEmptyParagraph() || c.AfterCharPos >= static_cast<int32_t>(c.Item->GetText().size())))
        return false;
    const PaeFormattedItem next = c.Item->GetNextRealItem();
    return next && next->GetIsLineBreak();
}

bool TaeInputManager::SelectionContainsPoint(const TaeSelectionPoint& Point) const {
    if (!SelectionExists() || !Point.Item)
        return false;
    // Strict at both ends, so a point on the edge of the selection is outside it.
    const int32_t at = Point.TextOffset();
    return at > FSelectionInfo.FirstPoint().TextOffset() && at < FSelectionInfo.LastPoint().TextOffset();
}

// Accepts the range in either direction: from 2 to 4 the anchor is at the start of 2 and the caret
// at the end of 4, from 4 to 2 the anchor is at the end of 4 and the caret at the start of 2.
void TaeInputManager::SelectParagraphs(int32_t ParaStart, int32_t ParaEnd) {
    if (!FTextData || !FTextFormatter)
        return;
    // Done while the flag is still set; the next statement ends the typed word.
    if (FTypingWord)
        ForceInvalidateSpelling();
    FTypingWord = false;
    CheckParagraph(true);
    FNavigatingX = -1.0f;
    auto start = [&](int32_t P) { return FTextFormatter->GetSelectionPointForParagraph(P); };
    // whole paragraphs: their marks too
    auto end = [&](int32_t P) {
        TaeSelectionPoint e = FTextFormatter->SelectionPointParaEnd(start(P), false);
        if (e.Item && e.Item->GetIsLineBreak())
            e.AfterCharPos = static_cast<int32_t>(e.Item->GetText().size());
        return e;
    };
    const TaeSelectionPoint anchor = ParaStart <= ParaEnd ? start(ParaStart) : end(ParaStart);
    const TaeSelectionPoint caret = ParaStart <= ParaEnd ? end(ParaEnd) : start(ParaEnd);
    if (!anchor.Item || !caret.Item)
        return;
    // The anchor goes first, then the extension; both points were tested for an item above, so a
    // bad index leaves the old selection in place.
    MoveCaretTo(anchor, false);
    MoveCaretTo(caret, true);
}

// A line past the last one moves to the end of the document and counts as success; -1 is refused.
bool TaeInputManager::CaretMoveToLine(int32_t Line, float Left) {
    if (!FTextData || !FTextFormatter)
        return false;
    FNavigatingX = -1.0f;
    CheckParagraph(true);
    if (Line >= static_cast<int32_t>(FTextFormatter->Lines().size())) {
        MoveToEndOfDocument();
        return true;
    }
    if (Line == -1)
        return false;
    const auto& items = FTextFormatter->GetAllFormattedItems();
    // Looks for the highest line index that has items and is not beyond Line, so a line without
    // items falls back on the nearest one above.
    int32_t line = -1;
    for (const PaeFormattedItem& item : items)
        if (item->GetLineIndex() <= Line)
            line = std::max(line, item->GetLineIndex());
    // Picks the rightmost item on that line that starts at or before Left; if none does, the caret
    // stays and the result is false.
    PaeFormattedItem best;
    for (const PaeFormattedItem& item : items)
        if (item->GetLineIndex() == line && item->GetLeft() <= Left &&
            (!best || item->GetLeft() > best->GetLeft()))
            best = item;
    if (!best)
        return false;
    const auto offset = static_cast<int32_t>(std::nearbyint(Left - best->GetLeft()));
    MoveCaretTo({best, std::clamp(offset, 0, static_cast<int32_t>(best->GetText().size()))}, false);
    return true;
}

int32_t TaeInputManager::CaretListIndex() const {
    if (!CaretValid())
        return 0;
    return FTextFormatter->GetFormattingBullet(CaretParagraphIndex()).LevelIndex;
}

void TaeInputManager::TypeLinefeed() {
    if (!FTextData || !FTextFormatter || FDisallowUserEdit)
        return;
    FNavigatingX = -1.0f;
    // U+2028 breaks the line within the paragraph, so this goes the way of ordinary text and does
    // not split as InsertNewline does.
    InsertText(u"\u2028", false, false);
}

void TaeInputManager::DumpRTFSourceToClipboard() {
    const PktClipboard clipboard = ClipboardPort();
    if (!clipboard || !FTextData)
        return;
    // The RTF source goes out under the plain text format, so pasting it shows the markup itself.
    TaeRTFWriter writer;
    writer.AddTextData(*FTextData);
    clipboard->SetFormats({{std::string(CF_PLAIN_TEXT_UTF8), KTStr::ToUTF8(writer.RTF())}});
}

// ---- undo logging

bool TaeInputManager::CanLogUndo() const {
    // Logging is off while an undo action is replayed, while DisableUndoLog is in force, and when
    // the stack takes no more or no object ID is set. Without the first test, replaying would
    // record itself.
    return FProcessingUndoAction == 0 && FDisableLog <= 0 && FUndoStack && FUndoStack->CanAdd() &&
           FUndoObjectID != TGUID{};
}

// A sequence is joined when it was begun by this object under the same name. Caret moves are the
// exception and also join those of another object.
bool TaeInputManager::CanExtendLastSequence(const std::u16string& Name, bool DeleteRedoSignal,
                                            bool& SignalDeleted) {
    SignalDeleted = false;
    TktUndoSequenceInfo info;
    if (!FUndoStack || !FUndoStack->GetUndoSeqInfo(info) || !info.CanExtend)
        return false;
    const bool mine = info.BeginSeqObjectID == FUndoObjectID && info.Tag == Name;
    const bool caretMoves = Name == u"ua-generic-selection" && info.Tag == u"ua-generic-selection";
    if (!mine && !caretMoves)
        return false;
    // The sequence being extended ends with our redo signal. It must go, as a new one is added at
    // the new end; if the last action is something else of ours, the sequence is not extended.
    if (DeleteRedoSignal && info.LastInSequence && info.LastInSequence->GetUndoObjectID() == FUndoObjectID) {
        IktUndoActionPropSet& last = InputManagerActionOf(info.LastInSequence);
        if (KTImUndo::Str(last, u"im-signal-type") != u"redo")
            return false;
        FUndoStack->DeleteLastAction();
        SignalDeleted = true;
    }
    return true;
}

// The nesting count rises even when nothing can be logged, because EndUndoSequence lowers it
// without a condition; the two calls have to be paired.
bool TaeInputManager::BeginUndoSequence(bool Extend, const std::u16string& Name,
                                        const std::u16string& Caption) {
    ++FLoggingUndoAction;
    if (!CanLogUndo())
        return false;
    bool signalDeleted = false;
    if (Extend && CanExtendLastSequence(Name, true, signalDeleted))
        FUndoStack->ExtendLastEventSequence();
    else
        FUndoStack->BeginEventSequence(FUndoObjectID, Caption, Name);
    // Put first in the outermost sequence: undo runs backwards, so it reaches this signal last and
    // can announce that the sequence is done. An extended sequence still has the signal from its
    // beginning.
    if (!signalDeleted && FLoggingUndoAction == 1)
        if (IktUndoActionPropSet* a = LogUndoAction(u"im-signal", u"(im notify on undo)"))
            KTImUndo::SetStr(*a, u"im-signal-type", u"undo");
    return true;
}

void TaeInputManager::EndUndoSequence() {
    if (CanLogUndo()) {
        // The counterpart for redo, which runs forwards and meets this signal last. Inner
        // sequences, with a count above 1, add none.
        if (FLoggingUndoAction == 1)
            if (IktUndoActionPropSet* a = LogUndoAction(u"im-signal", u"(im notify on redo)"))
                KTImUndo::SetStr(*a, u"im-signal-type", u"redo");
        FUndoStack->EndEventSequence();
    }
    --FLoggingUndoAction;
}

// Returns null when no sequence is open or logging is off, and callers then skip the details. The
// raw pointer refers to the action just pushed on the stack, so it is meant for filling in at
// once.
IktUndoActionPropSet* TaeInputManager::LogUndoAction(const std::u16string& Name,
                                                     const std::u16string& Caption) {
    if (FLoggingUndoAction == 0 || !CanLogUndo())
        return nullptr;
    // The first action after a reset is preceded by a record of the changed flag. The flag is set
    // before the push, so it is recorded once.
    if (!FTextDataInputChangeUndoFlag) {
        FTextDataInputChangeUndoFlag = true;
        auto changed = NewInputManagerUndoAction(FUndoObjectID, u"input manager changed textdata flag");
        KTImUndo::SetStr(*changed, u"im-undo-action", u"im-td-changed");
        KTImUndo::SetBool(*changed, u"set-value", true);
        FUndoStack->Push(changed);
    }
    auto action = NewInputManagerUndoAction(FUndoObjectID, Caption);
    FUndoStack->Push(action);
    KTImUndo::SetStr(*action, u"im-undo-action", Name);
    return action.get();
}

// Records caret and selection as text positions. With attributes, undo also brings back formatting
// chosen at the caret; without them RestoreSelectionFromUndoAction derives it from the text.
void TaeInputManager::LogCaret(bool WithAttributes, IktUndoActionPropSet* Action) {
    if (!Action)
        Action = LogUndoAction(u"im-caret-log", u"Caret/Selection");
    if (!Action)
        return;
    TaeSavedSelectionPos saved;
    SaveSelectionPos(saved);
    WriteSavedSelectionPos(saved, *Action->GetPropSet(), u"sel");
    if (WithAttributes) {
        KTImUndo::PutObject(*Action, u"caret-attributes-txt-object", FCaretTextAttributes->Clone());
        KTImUndo::PutObject(*Action, u"caret-attributes-par-object", FCaretParaAttributes->Clone());
    }
}

// To be called after the change: Before holds the old attributes and Run the present ones. Equal
// attributes are not recorded.
void TaeInputManager::LogTextAttributes(std::unique_ptr<TaeTextAttributes> Before,
                                        const TaeTextDataRunDetail& Run) {
    const TaeTextAttributes& now = *Run.RunAttribPtr->Attributes;
    if (FLoggingUndoAction == 0 || !CanLogUndo() || Before->EqualTo(now))
        return;
    if (IktUndoActionPropSet* a = LogUndoAction(u"im-attribute-text", u"Text Attribute")) {
        KTImUndo::SetInt(*a, u"textattributes-pos", Run.OffsetInTextData);
        KTImUndo::SetInt(*a, u"textattributes-len", Run.RunTextLength);
        KTImUndo::PutObject(*a, u"textattributes-object-before", std::move(Before));
        KTImUndo::PutObject(*a, u"textattributes-object-after", now.Clone());
    }
}

void TaeInputManager::LogParagraphAttributes(std::unique_ptr<TaeParagraphAttributes> Before,
                                             const TaeParagraphAttributes& After, int32_t Index, bool Force) {
    if (FLoggingUndoAction == 0 || !CanLogUndo())
        return;
    // Force records even equal attributes; PrepareInsertion uses that to keep the state from
    // before an insertion.
    if (!Force && Before->EqualTo(After))
        return;
    if (IktUndoActionPropSet* a = LogUndoAction(u"im-attribute-par", u"Paragraph Attribute")) {
        KTImUndo::SetInt(*a, u"parattributes-idx", Index);
        KTImUndo::PutObject(*a, u"parattributes-object-before", std::move(Before));
        KTImUndo::PutObject(*a, u"parattributes-object-after", After.Clone());
    }
}

// Carries no data; on both undo and redo ApplyUndoAction merges equal runs and reformats.
void TaeInputManager::LogAttributeFormat() {
    LogUndoAction(u"im-attribute-format", u"attributeformat");
}

void TaeInputManager::ResetTextDataInputChangeUndoFlag() {
    if (!FTextDataInputChangeUndoFlag)
        return;
    // The reset joins the last sequence, so that undoing across it marks the text changed again;
    // without a sequence to join there is nothing to undo across.
    TktUndoSequenceInfo info;
    if (CanLogUndo() && FUndoStack->GetUndoSeqInfo(info) && info.CanExtend) {
        FUndoStack->ExtendLastEventSequence();
        // The count is raised by hand because LogUndoAction refuses to log at 0, and
        // BeginUndoSequence would add signals that are not wanted here.
        ++FLoggingUndoAction;
        if (IktUndoActionPropSet* a = LogUndoAction(u"im-td-changed", u"input manager changed textdata flag"))
            KTImUndo::SetBool(*a, u"set-value", false);
        --FLoggingUndoAction;
        FUndoStack->EndEventSequence();
    }
    // Cleared last: were it false during LogUndoAction above, that call would first record a
    // change of its own.
    FTextDataInputChangeUndoFlag = false;
}

// ---- editing

void TaeInputManager::DeleteRangeLow(int32_t First, int32_t Last) {
    // Both ends are included, so 4 to 6 is a length of 3. Paragraph count and indexes are read
    // before the deletion, as they can no longer be found from these positions afterwards. Events
    // are left to the caller.
    const int32_t len = Last - First + 1;
    const int32_t paragraphs = FTextData->ParagraphCount();
    const int32_t para = FTextData->ParagraphAtCharIndex(First);
    const bool onePara = para == FTextData->ParagraphAtCharIndex(Last);
    TParagraphEdit edit = BeginParagraphEdit(First, Last);
    FTextData->DeleteText(First, len, false);
    LogParagraphEdit(edit, u"Delete Selection");
    ReformatEditedParagraph(onePara ? para : -1, paragraphs);
    PlaceCaretAt({First, false});
    // A redo of what follows starts from here.
    LogCaret(false);
}

// The next character (one grapheme) is selected for the typed text to replace; never a
// paragraph's end, and never for a mark that combines with what precedes it.
bool TaeInputManager::OverwriteNextChar(const std::u16string& Text) {
    if (!FTextFormatter || !FTextFormatter->Formatted() || !CaretValid() || Text.empty() ||
        CaretAtEndingOfParagraph() || FSelectionInfo.LastPoint().IsAtLineBreak())
        return false;
    // A lone surrogate, a modifier letter or a combining mark adds to what is already there, so it
    // must not take the next character away.
    if (Text.size() == 1) {
        const int8_t type = u_charType(Text[0]);
        if (type == U_SURROGATE || type == U_MODIFIER_LETTER || type == U_COMBINING_SPACING_MARK ||
            type == U_NON_SPACING_MARK)
            return false;
    }
    const TaeSelectionPoint caret = FSelectionInfo.CaretPos;
    // Moves the caret over the next character while the anchor stays, so the character becomes the
    // selection that PrepareInsertion then deletes.
    FSelectionInfo.CaretPos = FTextFormatter->SelectionPointAdvance(FSelectionInfo, false, true, true);
    // The character before the new caret is the one to be replaced. If it is immutable or hidden,
    // the caret goes back and the text is inserted instead.
    if (FSelectionInfo.CaretPos.Item && !PositionIsEditable(CaretTextPos().TextDataCharIndex() - 1)) {
        FSelectionInfo.CaretPos = caret;
        FSelectionInfo.Deselect();
        return false;
    }
    return SelectionExists();
}

// Unlike DeleteSelectionLow it does not reformat, and hands back in Pos where the caret belongs.
// Without a selection Pos is the caret and the result is false.
bool TaeInputManager::DeleteSelection(TaeSelectionPos& Pos, bool KeepEndOfParagraph) {
    int32_t first = 0, last = 0;
    if (!SelectedChars(first, last)) {
        Pos = CaretTextPos();
        return false;
    }
    TSequence seq(*this, true, u"im-deleteselection", u"Delete Selection");
    TParagraphEdit edit = BeginParagraphEdit(first, last);
    // Read before the text changes, while the points still match it.
    Pos = FTextFormatter->GetSelectionPosFromSelectionPoint(FSelectionInfo.FirstPoint());
    FTextData->DeleteText(first, last - first + 1, KeepEndOfParagraph);
    LogParagraphEdit(edit, u"Delete Selection");
    // Caret and anchor are the caller's: it reformats and places them.
    FTextFormatter->ClearSelectionInfoForRenderer();
    return true;
}

bool TaeInputManager::DeleteSelectionLow() {
    int32_t first = 0, last = 0;
    bool reversed = false;
    if (!SelectionExists() ||
        !FTextFormatter->GetSelectionCharsFromSelectionInfo(FSelectionInfo, first, last, reversed))
        return false;
    // Reformats and places the caret at the start of the gap; the false above tells callers that
    // nothing was selected.
    DeleteRangeLow(first, last);
    return true;
}

// Replaces the selection, if there is one, and inserts with the caret's attributes. Order matters:
// PrepareInsertion settles the position, the paragraphs are copied, the text changes, the layout
// follows, and then the caret is placed.
void TaeInputManager::InsertText(const std::u16string& Text, bool UserTyped, bool WantSelection) {
    if (!FTextData || !FTextFormatter || FDisallowUserEdit || Text.empty())
        return;
    // UserTyped doubles as Extend: successive keystrokes join one undo step, while text inserted
    // by a program starts its own.
    TSequence seq(*this, UserTyped, u"im-typing", u"Typing");
    // A redo replays the logged deletion of the overwritten character itself.
    if (FOverwriteMode && UserTyped && CaretValid() && !SelectionExists() && !ProcessingUndoAction()) {
        // Logged before OverwriteNextChar selects a character, so undo returns to the bare caret
        // and not to that selection.
        LogCaret(true);
        OverwriteNextChar(Text);
    }
    TaeSelectionPos at;
    bool inEmptyParagraph = false;
    if (!PrepareInsertion(at, inEmptyParagraph, Text.find(ParagraphSeparator) != std::u16string::npos))
        return;
    const int32_t pos = at.TextDataCharIndex();
    const auto len = static_cast<int32_t>(Text.size());
    const int32_t paragraphs = FTextData->ParagraphCount();
    TParagraphEdit edit = BeginParagraphEdit(pos, pos);
    FTextData->InsertText(Text, pos, true, FCaretTextAttributes.get());
    LogParagraphEdit(edit, u"Typing");
    // Checked after the insertion: text with a separator ends in another paragraph, and then the
    // whole text is reformatted instead of one paragraph.
    const int32_t para = FTextData->ParagraphAtCharIndex(pos);
    const bool onePara = para == FTextData->ParagraphAtCharIndex(pos + len - 1);
    ReformatEditedParagraph(onePara ? para : -1, paragraphs);
    // Set before PlaceCaretAfterEdit raises events, so a spelling check started by a listener
    // already passes over the unfinished word.
    FTypingWord = UserTyped && HasLetterOrDigit(Text);
    PlaceCaretAfterEdit(at, inEmptyParagraph, len, WantSelection);
    SelectionChanged();
}

// Common start of text insertion: it gets a caret, logs the state undo has to restore, removes the
// selection and reports the insertion position. A false result means that there is no place to
// insert.
bool TaeInputManager::PrepareInsertion(TaeSelectionPos& Pos, bool& InEmptyParagraph,
                                       bool TextHasParagraphSeparator) {
    InEmptyParagraph = false;
    EnsureCaret();
    if (!CaretValid())
        return false;
    FNavigatingX = -1.0f;
    // Text going into an empty paragraph may give it attributes: undo gives back these.
    if (FSelectionInfo.CaretPos.Item->GetEmptyParagraph()) {
        const int32_t p = CaretParagraphIndex();
        if (p >= 0 && p < FTextData->ParagraphCount()) {
            const TaeParagraphAttributes& attributes = FTextData->Paragraph(p).ParagraphAttributes();
            // The same attributes serve as before and after, so Force is needed for the record to
            // be made at all.
            LogParagraphAttributes(attributes.Clone(), attributes, p, true);
        }
    }
    LogCaret(true);
    // Text without a paragraph separator keeps the paragraph end a selection reaches.
    if (!TextHasParagraphSeparator && SelectionExists()) {
        // Selects the field itself, caret or anchor, that is the later end, because its offset is
        // changed below.
        TaeSelectionPoint& last = &FSelectionInfo.LastPoint() == &FSelectionInfo.CaretPos
                                      ? FSelectionInfo.CaretPos
                                      : FSelectionInfo.SelectAnchor;
        // (The document's last paragraph end is never deleted anyway.)
        if (last.Item && last.Item->GetIsLineBreak() && last.Item->GetNextRealItem())
            last.AfterCharPos = 0;
    }
    DeleteSelectionLow();
    // Asked after the deletion, which may have emptied the paragraph.
    InEmptyParagraph = !FSelectionInfo.CaretPos.Item || FSelectionInfo.CaretPos.Item->GetEmptyParagraph();
    Pos = CaretTextPos();
    ClearIgnoredSpellingAtCaret();
    return true;
}

// The text is reformatted already: only the caret moves.
void TaeInputManager::PlaceCaretAfterEdit(TaeSelectionPos Pos, bool InEmptyParagraph, int32_t Len,
                                          bool WantSelection) {
    if (Pos.TextPos <= 0)
        Pos = {1, false};
    const TaeSelectionPos start = Pos;
    // Both branches end behind the last inserted character. Position 5 with length 3 gives {7,
    // true} here; in the other branch {5, false} becomes 8 and then {7, true}, and {4, true}
    // becomes {7, true} directly.
    if (InEmptyParagraph) {
        Pos = {Pos.TextPos + Len - 1, true};
    } else {
        Pos.TextPos += Len;
        // Expressing the place as behind a character keeps the caret with the inserted text
        // instead of at the start of what follows, which may be on another line.
        if (!Pos.AfterChar && Pos.TextPos > 1)
            Pos = {Pos.TextPos - 1, true};
    }
    // Text put before a combining mark joins its cluster: the caret goes past the mark.
    PlaceCaretAt(OnClusterEnd(Pos));
    // PlaceCaretAt has dropped the selection, so the anchor can be set just after it.
    if (WantSelection)
        FSelectionInfo.SelectAnchor = FTextFormatter->GetSelectionPointFromSelectionPos(start);
    LogCaret(false);
    TextChanged();
    CaretMoved(true);
}

// Inserts formatted text over the selection. Our own text may be adjusted on a clone beforehand,
// while external text is cleaned up after it is in the document; both happen before the undo
// copies are completed.
void TaeInputManager::InsertTextData(const TaeTextData& Source, bool WantSelection) {
    if (!FTextData || !FTextFormatter || Source.ParagraphCount() == 0)
        return;
    EnsureCaret();
    FNavigatingX = -1.0f;
    TSequence seq(*this, false, u"im-inserttextdata", u"Insert Text Data (low)");
    LogCaret(false);
    DeleteSelectionLow();
    const int32_t pos = CaretTextPos().TextDataCharIndex();
    // The inserted length is measured as the growth of the text, not taken from the source, so it
    // holds whatever the model adds or leaves out on joining.
    const int32_t before = FTextData->TextLength();
    // Runs of our own of another template style stay only when the host allows the mix.
    std::unique_ptr<TaeTextData> mixed;
    if (!Source.ExternalFormattedTextSource() && OnIsValidTemplateStyleMix) {
        // Source is const and belongs to the caller, so the changes are made on a copy, and just
        // when a handler is there to judge the mix.
        mixed = Source.Clone();
        const int32_t target = FCaretTextAttributes->GetTemplateStyle();
        for (const TaeTextDataRunDetail& run : mixed->DetailedModificationRunArray(1, mixed->TextLength())) {
            TaeTextAttributes& r = *run.RunAttribPtr->Attributes;
            if (r.GetTemplateStyle() == target)
                continue;
            bool valid = true;
            OnIsValidTemplateStyleMix(*this, target, r.GetTemplateStyle(), valid);
            if (valid)
                continue;
            // A refused run loses its own size and font, then takes the caret's attributes and
            // template style.
            r.SetSizeDefault();
            r.SetFontDefault();
            r.AssignForPaste(*FCaretTextAttributes);
            r.SetTemplateStyle(target);
        }
    }
    const TaeTextData& inserted = mixed ? *mixed : Source;
    // The copies taken after scrubbing: a redo gives the same text.
    TParagraphEdit edit = BeginParagraphEdit(pos, pos);
    FTextData->InsertTextData(inserted, pos, false, false, FCaretTextAttributes.get(), true);
    const int32_t len = FTextData->TextLength() - before;
    if (Source.ExternalFormattedTextSource() && len > 0)
        ScrubExternalInsert(pos, len);
    // Runs before LogParagraphEdit copies the paragraphs, so what the host changes here is part of
    // the redo state.
    if (OnBeforeCompleteTextDataInsert)
        OnBeforeCompleteTextDataInsert(*this);
    LogParagraphEdit(edit, u"Insert Text Data (low)");
    ReformatNowLow();
    // The last inserted character is at pos + len - 1: position 5 with length 3 puts the caret
    // behind 7.
    PlaceCaretAt(OnClusterEnd({pos + len - 1, true}));
    if (WantSelection)
        FSelectionInfo.SelectAnchor = FTextFormatter->GetSelectionPointFromSelectionPos({pos, false});
    LogCaret(false);
    TextChanged();
    CaretMoved(false);
    SelectionChanged();
}

// Typing into a word whose spelling was ignored has it checked again; other ignored words keep
// their mark.
void TaeInputManager::ClearIgnoredSpellingAtCaret() {
    const PaeFormattedItem& item = FSelectionInfo.CaretPos.Item;
    if (!item || !item->GetAttributes() || item->GetAttributes()->GetMisspelled() != -2)
        return;
    // The text about to be typed must not inherit the ignored mark, or the changed word would not
    // be checked.
    FCaretTextAttributes->SetMisspelled(-1);
    const int32_t at = CaretTextPos().TextDataCharIndex();
    const int32_t paragraph = FTextData->ParagraphAtCharIndex(at);
    TaeTextDataRunDetailArray runs;
    FTextData->GetAllRunDetails(runs);
    int32_t r = -1;
    // Leaves r at the last run of the paragraph that starts at or before the caret; -1 means there
    // is none.
    for (size_t i = 0; i < runs.size(); ++i)
        if (runs[i].ParagraphIndex == paragraph && runs[i].OffsetInTextData <= at)
            r = static_cast<int32_t>(i);
    if (r < 0)
        return;
    auto ignored = [&](int32_t i) {
        return i >= 0 && i < static_cast<int32_t>(runs.size()) && runs[i].ParagraphIndex == paragraph &&
               runs[i].RunAttribPtr->Attributes->GetMisspelled() == -2;
    };
    // One ignored word can consist of several runs, for instance with one letter in bold, so the
    // search spreads to both sides for as long as the neighbours in the paragraph are ignored.
    int32_t first = r, last = r;
    while (ignored(first - 1))
        --first;
    while (ignored(last + 1))
        ++last;
    // Run r itself need not be ignored, as the caret may stand at the start of the run behind the
    // word, so it is tested once more.
    for (int32_t i = first; i <= last; ++i)
        if (ignored(i))
            runs[i].RunAttribPtr->Attributes->SetMisspelled(-1);
}

// Text from another program takes the caret's font, size and colour, and with the setting its
// paragraphs take the attributes of the paragraph it went into.
void TaeInputManager::ScrubExternalInsert(int32_t Pos, int32_t Len) {
    for (TaeTextAttributes* r : FTextData->AttributeModificationRunArray(Pos, Len)) {
        // The run's own size, font and colour are set to default first, and then the caret's
        // attributes are assigned.
        if (FScrubExternalFonts) {
            r->SetSizeDefault();
            r->SetFontDefault();
            r->SetColorDefault();
            r->AssignForPaste(*FCaretTextAttributes);
            r->FontSizeReset();
        }
        // Text of other programs knows nothing of our template styles.
        r->SetTemplateStyle(FCaretTextAttributes->GetTemplateStyle());
    }
    if (FScrubExternalParagraphAttributes) {
        // Paragraph p0 is the one the text went into and serves as the model, so the loop starts
        // at the one after it.
        const int32_t p0 = FTextData->ParagraphAtCharIndex(Pos),
                      p1 = FTextData->ParagraphAtCharIndex(Pos + Len);
        for (int32_t p = p0 + 1; p0 >= 0 && p <= p1 && p < FTextData->ParagraphCount(); ++p)
            FTextData->Paragraph(p).ParagraphAttributes().Assign(
                FTextData->Paragraph(p0).ParagraphAttributes());
    }
    // Runs that differed in font or style may be equal now and are merged.
    FTextData->CombineIdenticalAttribRuns();
}

// Extend is false, so a new paragraph begins its own undo step although it has the same name as
// typing.
void TaeInputManager::InsertNewline(bool Shift) {
    if (!FTextData || !FTextFormatter || FDisallowUserEdit)
        return;
    EnsureCaret();
    FNavigatingX = -1.0f;
    TSequence seq(*this, false, u"im-typing", u"Typing");
    LogCaret(true);
    DeleteSelectionLow();
    const int32_t pos = CaretTextPos().TextDataCharIndex();
    TParagraphEdit edit = BeginParagraphEdit(pos, pos);
    // Returns the index at which the caret continues. The paragraph count changes, so the whole
    // text is reformatted.
    const int32_t next = FTextData->SplitParagraphAtCharIndex(pos, Shift);
    LogParagraphEdit(edit, u"New Paragraph");
    ReformatNowLow();
    PlaceCaretAt({next, false});
    LogCaret(false);
    TextChanged();
    CaretMoved(false);
    SelectionChanged();
}

// Deletes, in this order of preference, the selection, a paragraph boundary, an adjacent tag, or
// the character before the caret. The sequences are closed before the events are raised.
void TaeInputManager::BackspaceWholeCharacter() {
    if (!FTextData || !FTextFormatter || FDisallowUserEdit || !CaretValid())
        return;
    if (SelectionExists()) {
        TSequence seq(*this, true, u"im-deleteselection", u"Delete Selection");
        LogCaret(false);
        DeleteSelectionLow();
        LogCaret(false);
    } else {
        const int32_t pos = CaretTextPos().TextDataCharIndex();
        if (pos <= 1)
            return;
        int32_t first = pos - 1;
        if (FTextData->GetCharAtIndex(first) == ParagraphSeparator) {
            // At a paragraph's start: an empty paragraph goes, any other joins the one before;
            // either way the one before keeps its attributes.
            const int32_t para = FTextData->ParagraphAtCharIndex(pos);
            // The first paragraph has none before it to join, and a separator that is not editable
            // stays.
            if (para <= 0 || !PositionIsEditable(first))
                return;
            {
                TSequence seq(*this, true, u"im-delete", u"Delete Text");
                LogCaret(false);
                if (FTextData->Paragraph(para).EmptyParagraph())
                    RemoveParagraph(para);
                else
                    JoinWithNextParagraph(para - 1);
                // Reformats within the sequence, so a closing paragraph it has to add is logged
                // and undone together with the deletion.
                CheckParagraph(false);
                // In "ab", separator, "cd" the caret is at 4 and the separator at 3. After
                // joining, position 3 is the "c", the seam between the two parts.
                PlaceCaretAt({first, false});
                LogCaret(false);
            }
            TextChanged();
            CaretMoved(false);
            SelectionChanged();
            return;
        }
        // A false result comes before anything is logged or changed, so the ordinary deletion
        // below can go ahead.
        if (TaeSelectionPos at; DeleteAdjacentTag(at, true)) {
            TextChanged();
            CaretMoved(false);
            SelectionChanged();
            return;
        }
        // never half of a surrogate pair
        if (first > 1 && IsLowSurrogate(FTextData->GetCharAtIndex(first)) &&
            IsHighSurrogate(FTextData->GetCharAtIndex(first - 1)))
            --first;
        TSequence seq(*this, true, u"im-delete", u"Delete Text");
        LogCaret(false);
        DeleteRangeLow(first, pos - 1);
        LogCaret(false);
    }
    TextChanged();
    CaretMoved(false);
    SelectionChanged();
}

// Mirror of the backspace: selection, paragraph boundary, tag, then the cluster behind the caret.
// The caret's position stays the same.
void TaeInputManager::Delete() {
    if (!FTextData || !FTextFormatter || FDisallowUserEdit || !CaretValid())
        return;
    if (SelectionExists()) {
        TSequence seq(*this, true, u"im-deleteselection", u"Delete Selection");
        LogCaret(false);
        DeleteSelectionLow();
        LogCaret(false);
    } else {
        const int32_t pos = CaretTextPos().TextDataCharIndex();
        // The separator of the last paragraph stays.
        if (pos >= FTextData->TextLength())
            return;
        // A following paragraph exists here, since pos lies before the end of the text.
        if (FTextData->GetCharAtIndex(pos) == ParagraphSeparator) {
            // At a paragraph's end: an empty paragraph goes (the next one keeps its attributes),
            // any other takes the next one in.
            const int32_t para = FTextData->ParagraphAtCharIndex(pos);
            {
                TSequence seq(*this, true, u"im-delete", u"Delete Text");
                LogCaret(false);
                if (FTextData->Paragraph(para).EmptyParagraph())
                    RemoveParagraph(para);
                else
                    JoinWithNextParagraph(para);
                CheckParagraph(false);
                PlaceCaretAt({pos, false});
                LogCaret(false);
            }
            TextChanged();
            CaretMoved(false);
            SelectionChanged();
            return;
        }
        if (TaeSelectionPos at; DeleteAdjacentTag(at, false)) {
            TextChanged();
            CaretMoved(false);
            SelectionChanged();
            return;
        }
        // A whole grapheme cluster: never an orphaned mark or half a flag; the paragraph's end
        // stays for the join above.
        int32_t last = NextClusterStart(pos) - 1;
        // For an "e" at 7 with a combining accent at 8 the next cluster starts at 9, so last is 8
        // and both go. The loop takes separators off the end but keeps at least the character at
        // pos.
        while (last > pos && FTextData->GetCharAtIndex(last) == ParagraphSeparator)
            --last;
        TSequence seq(*this, true, u"im-delete", u"Delete Text");
        LogCaret(false);
        DeleteRangeLow(pos, last);
        LogCaret(false);
    }
    TextChanged();
    CaretMoved(false);
    SelectionChanged();
}

PktClipboard TaeInputManager::ClipboardPort() const {
    // A clipboard handed to this manager goes before the default one. The result is null when
    // neither exists, so callers have to test it.
    if (FClipboard)
        return FClipboard;
    return TktClipboard::HasDefaultCreateMethod() ? TktClipboard::Create() : nullptr;
}

// A tag (any immutable run) next to the caret goes as one unit: the caret never rests inside one,
// so its run runs from the caret away.
bool TaeInputManager::DeleteAdjacentTag(TaeSelectionPos& Pos, bool Backspace) {
    const int32_t caret = CaretTextPos().TextDataCharIndex();
    // A caret at 9 looks at character 8 for a backspace and at 9 for a forward delete.
    const int32_t at = Backspace ? caret - 1 : caret;
    if (at < 1 || at > FTextData->TextLength())
        return false;
    int32_t p = -1, r = -1;
    const PaeTextRunAttributes run = FTextData->GetRunAtPos2(at, p, r);
    if (!run || run->ImmutableType == TaeTextRunImmutableType::itNone)
        return false;
    // Compares the run object itself, so a second tag right beside this one is not deleted with
    // it.
    const auto inRun = [&](int32_t Index) {
        int32_t p2 = -1, r2 = -1;
        return FTextData->GetRunAtPos2(Index, p2, r2) == run;
    };
    // Spreads from the touched character to the whole run: for a tag on 4 to 8, starting at 8
    // gives first 4 and last 8.
    int32_t first = at, last = at;
    while (first > 1 && inRun(first - 1))
        --first;
    while (last < FTextData->TextLength() && inRun(last + 1))
        ++last;
    TSequence seq(*this, true, u"im-delete", u"Delete Text");
    LogCaret(false);
    DeleteRangeLow(first, last);
    LogCaret(false);
    Pos = {first, false};
    return true;
}

// ScriptBreak's cluster stops of the paragraph holding Pos; Pos is a text position.
int32_t TaeInputManager::ClusterEndAtOrAfter(int32_t Pos) const {
    // Positions outside the text, such as the one behind its last character, come back unchanged.
    if (Pos < 1 || Pos > FTextData->TextLength())
        return Pos;
    const int32_t p = FTextData->ParagraphAtCharIndex(Pos);
    const std::u16string& text = FTextData->Paragraph(p).Text();
    const int32_t start = FTextData->CharIndexForParagraph(p);
    const std::vector<TaeLogAttr> stops = ScriptBreak(text);
    // Offset within the paragraph, from 0. If the paragraph starts at 5 and holds "e", a combining
    // accent and "x", Pos 6 gives k = 1, which is no stop; k becomes 2 and the result is 7.
    auto k = static_cast<size_t>(Pos - start);
    while (k > 0 && k < text.size() && !stops[k].Has(TaeLogAttr::fCharStop))
        ++k;
    return start + static_cast<int32_t>(k);
}

int32_t TaeInputManager::NextClusterStart(int32_t Pos) const {
    // Starting one further makes the present cluster's own start not count: in the example above,
    // 5 gives 7.
    return ClusterEndAtOrAfter(Pos + 1);
}

// A position already on a boundary keeps its form, before or after a character. In that example
// {5, true} stands for index 6 and becomes {6, true}, behind the accent.
TaeSelectionPos TaeInputManager::OnClusterEnd(TaeSelectionPos Pos) const {
    const int32_t at = Pos.TextDataCharIndex();
    const int32_t end = ClusterEndAtOrAfter(at);
    return end == at ? Pos : TaeSelectionPos{end - 1, true};
}

void TaeInputManager::RemoveParagraph(int32_t Index) {
    // The clone is taken before the paragraph is deleted, since undo has nothing else to restore
    // it from.
    if (IktUndoActionPropSet* a = LogUndoAction(u"im-delete-par", u"Delete Text")) {
        KTImUndo::PutObject(*a, u"paragraph-object", FTextData->Paragraph(Index).Clone());
        KTImUndo::SetInt(*a, u"paragraph-index", Index);
    }
    FTextData->DeleteParagraph(Index);
}

// A paragraph Index + 1 must exist. Both originals are stored, because the joined paragraph no
// longer tells where the seam was or what attributes the second one had.
void TaeInputManager::JoinWithNextParagraph(int32_t Index) {
    if (IktUndoActionPropSet* a = LogUndoAction(u"im-combine-pars", u"Delete Text")) {
        KTImUndo::SetInt(*a, u"par1-index", Index);
        KTImUndo::PutObject(*a, u"par1-object", FTextData->Paragraph(Index).Clone());
        KTImUndo::PutObject(*a, u"par2-object", FTextData->Paragraph(Index + 1).Clone());
    }
    FTextData->ConcatenateFollowingParagraph(Index, false);
}

// The paragraphs holding the two positions and the one after them: a deletion that takes a
// paragraph's end joins that next paragraph in.
TaeInputManager::TParagraphEdit TaeInputManager::BeginParagraphEdit(int32_t FirstPos, int32_t LastPos) const {
    TParagraphEdit edit;
    edit.CountBefore = FTextData->ParagraphCount();
    // Without logging, Before stays null and LogParagraphEdit does nothing, which saves copying
    // the paragraphs.
    if (FLoggingUndoAction == 0 || !CanLogUndo() || edit.CountBefore == 0)
        return edit;
    // For an edit within paragraph 2 of 5 the copies cover 2 and 3; in the last paragraph the
    // range is cut at the last index.
    edit.First = FTextData->ParagraphAtCharIndex(std::max(FirstPos, 1));
    edit.Last =
        std::min(FTextData->ParagraphAtCharIndex(std::max(LastPos, FirstPos)) + 1, edit.CountBefore - 1);
    edit.Before = std::make_unique<TaeParagraphList>();
    for (int32_t p = edit.First; p <= edit.Last; ++p)
        edit.Before->push_back(FTextData->Paragraph(p).Clone());
    return edit;
}

void TaeInputManager::LogParagraphEdit(TParagraphEdit& Edit, const std::u16string& Caption) {
    if (!Edit.Before)
        return;
    // The end of the range moves with the paragraph count: with First 2, Last 3 and a count that
    // went from 5 to 6, paragraphs 2 to 4 now stand for the old 2 and 3.
    const int32_t last = Edit.Last + FTextData->ParagraphCount() - Edit.CountBefore;
    auto after = std::make_unique<TaeParagraphList>();
    for (int32_t p = Edit.First; p <= last; ++p)
        after->push_back(FTextData->Paragraph(p).Clone());
    if (IktUndoActionPropSet* a = LogUndoAction(u"im-replace-pars", Caption)) {
        KTImUndo::SetInt(*a, u"first-index", Edit.First);
        // The copies move into the action, so an edit can be logged just once.
        KTImUndo::PutObject(*a, u"paragraphs-before", std::move(Edit.Before));
        KTImUndo::PutObject(*a, u"paragraphs-after", std::move(after));
    }
}

// Picks among three ways to delete; ForceClusterSelection matters for a backspace alone.
void TaeInputManager::Delete(bool Backspace, bool ForceClusterSelection) {
    if (!Backspace)
        Delete();
    else if (ForceClusterSelection)
        BackspaceWholeCharacter();
    else
        BackspaceByDecomposing();
}

// Shared by the deletions up to a line, paragraph or word edge. An existing selection is deleted
// instead, whatever Point is. The order of caret and point does not matter.
void TaeInputManager::DeleteToPoint(const TaeSelectionPoint& Point, const std::u16string& Name,
                                    const std::u16string& Caption) {
    if (!FTextData || !FTextFormatter || FDisallowUserEdit || !CaretValid() || !Point.Item)
        return;
    FNavigatingX = -1.0f;
    if (SelectionExists()) {
        TSequence seq(*this, false, Name, Caption);
        LogCaret(false);
        DeleteSelectionLow();
    } else {
        // The document's last paragraph mark stays.
        const int32_t end = FTextData->TextLength();
        const int32_t a = std::min(CaretTextPos().TextDataCharIndex(), end);
        const int32_t b =
            std::min(FTextFormatter->GetSelectionPosFromSelectionPoint(Point).TextDataCharIndex(), end);
        // Nothing lies between the two places, so no empty undo step is made.
        if (a == b)
            return;
        TSequence seq(*this, false, Name, Caption);
        LogCaret(false);
        // Turns two caret places into inclusive characters: 5 and 9 delete 5 to 8.
        DeleteRangeLow(std::min(a, b), std::max(a, b) - 1);
    }
    TextChanged();
    CaretMoved(false);
    SelectionChanged();
}

void TaeInputManager::DeleteToBeginningOfLine() {
    if (CaretValid())
        DeleteToPoint(FTextFormatter->SelectionPointVisualLineStart(FSelectionInfo.CaretPos),
                      u"del-to-beginning-of-line", u"Delete to Beginning of Line");
}

void TaeInputManager::DeleteToEndOfParagraph() {
    if (!CaretValid())
        return;
    // The paragraph's own separator stays.
    TaeSelectionPoint end = FTextFormatter->SelectionPointParaEnd(FSelectionInfo.CaretPos, false);
    DeleteToPoint(end, u"del-to-end-of-paragraph", u"Delete to End of Paragraph");
}

void TaeInputManager::DeleteWordBackward() {
    if (!CaretValid())
        return;
    const TaeSelectionPoint to = FTextFormatter->SelectionPointRetire(FSelectionInfo, true, false);
    // DeleteToPoint works in both directions, so without this test a target that is not before the
    // caret could delete text behind it.
    if (SelectionExists() ||
        (to.Item && FTextFormatter->GetSelectionPosFromSelectionPoint(to).TextDataCharIndex() <
                        CaretTextPos().TextDataCharIndex()))
        DeleteToPoint(to, u"del-word", u"Delete Word");
}

// At the document's end the word step goes nowhere forward: what lies before the caret stays.
void TaeInputManager::DeleteWordForward() {
    if (!CaretValid())
        return;
    const TaeSelectionPoint to = FTextFormatter->SelectionPointAdvance(FSelectionInfo, true, true, false);
    if (SelectionExists() ||
        (to.Item && FTextFormatter->GetSelectionPosFromSelectionPoint(to).TextDataCharIndex() >
                        CaretTextPos().TextDataCharIndex()))
        DeleteToPoint(to, u"del-word", u"Delete Word");
}

// One code point at a time; the whole-character form does the same until clusters are known here.
void TaeInputManager::BackspaceByDecomposing() {
    BackspaceWholeCharacter();
}

void TaeInputManager::KeyDown(uint16_t& Key, TShiftState Shift) {
    // A key of 0 tells the caller that a binding has handled it.
    if (ProcessKeyBinding(*this, Key, Shift))
        Key = 0;
}

// ---- attributes

std::unique_ptr<TaeTextAttributes> TaeInputManager::GetSelectionTextAttributes() const {
    // The first selected character speaks for the whole selection; mixed formatting is not
    // reported. The result is a copy that the caller owns.
    int32_t first = 0, last = 0;
    bool reversed = false;
    if (SelectionExists() &&
        FTextFormatter->GetSelectionCharsFromSelectionInfo(FSelectionInfo, first, last, reversed))
        if (const TaeTextAttributes* a = FTextData->GetAttributesAtPos(first))
            return a->Clone();
    return FCaretTextAttributes->Clone();
}

std::unique_ptr<TaeParagraphAttributes> TaeInputManager::GetSelectionParaAttributes() const {
    if (CaretValid()) {
        // Goes by the start of the selection, also when the caret is at its end.
        const int32_t p = FSelectionInfo.FirstPoint().Item->GetParagraphIndex();
        if (p >= 0 && p < FTextData->ParagraphCount())
            return FTextData->Paragraph(p).ParagraphAttributes().Clone();
    }
    return FCaretParaAttributes->Clone();
}

// An empty caption is refused because a tag without text would leave nothing to show or select.
void TaeInputManager::InsertImmutable(TaeTextRunImmutableType ImmutableType, const std::u16string& Caption,
                                      const std::u16string& TagGUID) {
    if (!FTextData || !FTextFormatter || FDisallowUserEdit || Caption.empty())
        return;
    EnsureCaret();
    FNavigatingX = -1.0f;
    {
        TSequence seq(*this, false, u"im-ins-immutable", u"Insert Tag");
        LogCaret(false);
        DeleteSelectionLow();
        const int32_t pos = CaretTextPos().TextDataCharIndex();
        int32_t len = 0;
        TParagraphEdit edit = BeginParagraphEdit(pos, pos);
        FTextData->InsertImmutable(ImmutableType, Caption, TagGUID, pos, len, true,
                                   FCaretTextAttributes.get());
        LogParagraphEdit(edit, u"Insert Tag");
        ReformatNowLow();
        // InsertImmutable reports the length in len: position 5 with length 4 puts the caret
        // behind 8, the tag's last character.
        PlaceCaretAt({pos + len - 1, true});
        LogCaret(false);
    }
    TextChanged();
    CaretMoved(false);
    SelectionChanged();
}

// ---- undo and redo

IktUndoActionPropSet&
TaeInputManager::InputManagerActionOf(const std::shared_ptr<IktUndoAction>& UndoAction) const {
    // Accepts an action just if it is of the right type, carries this manager's ID and was made by
    // an input manager. The reference stays valid through the caller's shared pointer, not through
    // the local one.
    auto a = std::dynamic_pointer_cast<IktUndoActionPropSet>(UndoAction);
    if (!a || UndoAction->GetUndoObjectID() != FUndoObjectID || !IsInputManagerUndoAction(a))
        RaiseIncorrectUndoObject();
    return *a;
}

// The checks run before the counter is raised. While it is above 0, logging and events are off,
// and TEnd lowers it again even when applying the action raises.
bool TaeInputManager::Undo(const std::shared_ptr<IktUndoAction>& UndoAction) {
    IktUndoActionPropSet& a = InputManagerActionOf(UndoAction);
    if (FLoggingUndoAction > 0)
        throw TraceRaise(EKTException(u"Can't process an undo action while we are logging a sequence"));
    ++FProcessingUndoAction;
    struct TEnd {
        int32_t& Count;
        ~TEnd() { --Count; }
    } end{FProcessingUndoAction};
    return ApplyUndoAction(a, false);
}

// Same guards as Undo; the flag handed to ApplyUndoAction picks the direction.
bool TaeInputManager::Redo(const std::shared_ptr<IktUndoAction>& UndoAction) {
    IktUndoActionPropSet& a = InputManagerActionOf(UndoAction);
    if (FLoggingUndoAction > 0)
        throw TraceRaise(EKTException(u"Can't process an undo action while we are logging a sequence"));
    ++FProcessingUndoAction;
    struct TEnd {
        int32_t& Count;
        ~TEnd() { --Count; }
    } end{FProcessingUndoAction};
    return ApplyUndoAction(a, true);
}

// Positions recorded under another state of the document are refused before anything is written.
void TaeInputManager::CheckRange(int32_t Pos, int32_t Len) const {
    // A length of 0 is allowed up to one place behind the text: with 10 characters, Pos 11 gives
    // 11 + 0 - 1 = 10.
    if (!FTextData || Pos < 1 || Len < 0 || static_cast<int64_t>(Pos) + Len - 1 > FTextData->TextLength())
        RaiseIncorrectUndoObject();
}

// AllowEnd admits an index equal to the count, which is right for inserting a paragraph but not
// for reading or deleting one.
void TaeInputManager::CheckParagraphIndex(int32_t Index, bool AllowEnd) const {
    if (!FTextData || Index < 0 || Index > FTextData->ParagraphCount() - (AllowEnd ? 0 : 1))
        RaiseIncorrectUndoObject();
}

// Chooses by the recorded name. A missing property or an unknown name gives false, while data that
// does not fit the document raises, before the text is changed.
bool TaeInputManager::ApplyUndoAction(IktUndoActionPropSet& A, bool Redo) {
    using namespace KTImUndo;
    const std::u16string name = Str(A, u"im-undo-action");
    auto reformat = [this] {
        if (FTextFormatter && FTextData)
            FTextFormatter->ReformatText(*FTextData);
    };
    if (name == u"im-caret-log")
        return RestoreSelectionFromUndoAction(A);
    if (name == u"im-signal") {
        if (!Has(A, u"im-signal-type"))
            return false;
        // The signal for the other direction is passed over in silence but still counts as
        // applied.
        if (Str(A, u"im-signal-type") == (Redo ? u"redo" : u"undo"))
            UndoSequenceComplete();
        return true;
    }
    if (name == u"im-td-changed") {
        if (!Has(A, u"set-value"))
            return false;
        // Undo sets the opposite of the recorded value, so going back across a reset marks the
        // text as changed again.
        FTextDataInputChangeUndoFlag = Redo ? Bool(A, u"set-value", true) : !Bool(A, u"set-value", true);
        return true;
    }
    if (name == u"im-added-end-paragraph") {
        if (!Has(A, u"paragraph-index"))
            return false;
        const int32_t index = Int(A, u"paragraph-index");
        if (!Redo) {
            CheckParagraphIndex(index, false);
            // Undo keeps the paragraph for a later redo, which takes it out of the action again.
            PutObject(A, u"paragraph-redo-object", FTextData->Paragraph(index).Clone());
            FTextData->DeleteParagraph(index);
        } else {
            if (!GetObject<TaeRawParagraph>(A, u"paragraph-redo-object"))
                return false;
            // Tested before the paragraph is extracted, so a refused redo does not lose it.
            CheckParagraphIndex(index, true);
            FTextData->InsertParagraph(index, ExtractObject<TaeRawParagraph>(A, u"paragraph-redo-object"));
        }
        reformat();
        return true;
    }
    if (name == u"im-replace-pars") {
        const TaeParagraphList* before = GetObject<TaeParagraphList>(A, u"paragraphs-before");
        const TaeParagraphList* after = GetObject<TaeParagraphList>(A, u"paragraphs-after");
        if (!before || !after || !Has(A, u"first-index"))
            return false;
        // now is what the document should hold at present and back what is to replace it; redo
        // swaps the two.
        const TaeParagraphList& now = Redo ? *before : *after;
        const TaeParagraphList& back = Redo ? *after : *before;
        const int32_t first = Int(A, u"first-index");
        CheckParagraphIndex(first, true);
        if (static_cast<int64_t>(first) + static_cast<int64_t>(now.size()) > FTextData->ParagraphCount())
            RaiseIncorrectUndoObject();
        // Deletes at the same index again and again, because the following paragraph moves up into
        // it.
        for (size_t i = 0; i < now.size(); ++i)
            FTextData->DeleteParagraph(first);
        // Goes backwards and inserts at one fixed index: for A and B, B goes in first and then A
        // in front of it, which restores the order.
        for (size_t i = back.size(); i-- > 0;)
            FTextData->InsertParagraph(first, back[i]->Clone());
        reformat();
        return true;
    }
    if (name == u"im-typing") {
        if (!Redo) {
            if (!Has(A, u"pos"))
                return false;
            CheckRange(Int(A, u"pos"), Int(A, u"len"));
            FTextData->DeleteText(Int(A, u"pos"), Int(A, u"len"), true);
            reformat();
        } else {
            if (!Has(A, u"text"))
                return false;
            if (!CaretValid())
                RaiseIncorrectUndoObject();
            // Redo runs the normal insertion at the present caret; FProcessingUndoAction keeps it
            // from logging itself.
            InsertText(Str(A, u"text"), Bool(A, u"user-typed"), Bool(A, u"want-selection"));
        }
        return true;
    }
    if (name == u"im-split-par") {
        if (!Redo) {
            if (!Has(A, u"par-index"))
                return false;
            const int32_t index = Int(A, u"par-index");
            // The paragraph after the split has to exist, as it is the one joined back.
            CheckParagraphIndex(index + 1, false);
            FTextData->ConcatenateFollowingParagraph(index, false);
        } else {
            if (!Has(A, u"charpos"))
                return false;
            CheckRange(Int(A, u"charpos"), 0);
            FTextData->SplitParagraphAtCharIndex(Int(A, u"charpos"), Bool(A, u"shift"));
        }
        reformat();
        return true;
    }
    if (name == u"im-attribute-text") {
        const TaeTextAttributes* attrs = GetObject<TaeTextAttributes>(
            A, Redo ? u"textattributes-object-after" : u"textattributes-object-before");
        if (!attrs)
            return false;
        const int32_t pos = Int(A, u"textattributes-pos"), len = Int(A, u"textattributes-len");
        CheckRange(pos, len);
        const auto runs = FTextData->AttributeModificationRunArray(pos, len);
        for (TaeTextAttributes* run : runs)
            run->Assign(*attrs);
        // False when no run lay in the range, so nothing was changed.
        return !runs.empty();
    }
    if (name == u"im-attribute-par") {
        if (!Has(A, u"parattributes-idx"))
            return false;
        const TaeParagraphAttributes* attrs = GetObject<TaeParagraphAttributes>(
            A, Redo ? u"parattributes-object-after" : u"parattributes-object-before");
        const int32_t index = Int(A, u"parattributes-idx");
        if (!attrs || index < 0 || index >= FTextData->ParagraphCount())
            return false;
        FTextData->Paragraph(index).ParagraphAttributes().Assign(*attrs);
        return true;
    }
    if (name == u"im-ins-immutable") {
        if (!Redo) {
            if (!Has(A, u"pos"))
                return false;
            CheckRange(Int(A, u"pos"), Int(A, u"len"));
            FTextData->DeleteText(Int(A, u"pos"), Int(A, u"len"), true);
            reformat();
        } else {
            if (!Has(A, u"caption"))
                return false;
            if (!CaretValid())
                RaiseIncorrectUndoObject();
            // The stored number is held within 0 to 3 before it is cast to the type.
            InsertImmutable(static_cast<TaeTextRunImmutableType>(std::clamp(Int(A, u"type-ord"), 0, 3)),
                            Str(A, u"caption"), Str(A, u"guid"));
        }
        return true;
    }
    if (name == u"im-delete-par") {
        if (!Redo) {
            const TaeRawParagraph* paragraph = GetObject<TaeRawParagraph>(A, u"paragraph-object");
            if (!paragraph)
                return false;
            // The index may equal the count here, because the deleted paragraph can have been the
            // last one.
            CheckParagraphIndex(Int(A, u"paragraph-index"), true);
            FTextData->InsertParagraph(Int(A, u"paragraph-index"), paragraph->Clone());
        } else {
            if (!Has(A, u"paragraph-index"))
                return false;
            CheckParagraphIndex(Int(A, u"paragraph-index"), false);
            FTextData->DeleteParagraph(Int(A, u"paragraph-index"));
        }
        reformat();
        return true;
    }
    if (name == u"im-combine-pars") {
        if (!Redo) {
            const TaeRawParagraph* par1 = GetObject<TaeRawParagraph>(A, u"par1-object");
            const TaeRawParagraph* par2 = GetObject<TaeRawParagraph>(A, u"par2-object");
            if (!par1 || !par2)
                return false;
            const int32_t index = Int(A, u"par1-index");
            CheckParagraphIndex(index, false);
            // The joined paragraph is replaced by the two originals. par2 goes in first and par1
            // in front of it at the same index, giving the order par1, par2.
            FTextData->DeleteParagraph(index);
            FTextData->InsertParagraph(index, par2->Clone());
            FTextData->InsertParagraph(index, par1->Clone());
        } else {
            if (!Has(A, u"par1-index"))
                return false;
            CheckParagraphIndex(Int(A, u"par1-index") + 1, false);
            FTextData->ConcatenateFollowingParagraph(Int(A, u"par1-index"), false);
        }
        reformat();
        return true;
    }
    if (name == u"im-attribute-format") {
        FTextData->CombineIdenticalAttribRuns();
        reformat();
        return true;
    }
    return false;
}

void TaeInputManager::UndoSequenceComplete() {
    // Events are quiet while an action is applied; the sequence's end is announced once.
    const int32_t processing = FProcessingUndoAction;
    // With the counter at 0 the three calls raise their events; the old value is put back before
    // the handler below runs, since the action is still being applied.
    FProcessingUndoAction = 0;
    TextChanged();
    CaretMoved(true);
    SelectionChanged();
    FProcessingUndoAction = processing;
    if (OnAfterUndoSeqComplete)
        OnAfterUndoSeqComplete(*this);
}

// False means that the action holds no selection, and positions outside the text raise. Both are
// settled before the caret is touched.
bool TaeInputManager::RestoreSelectionFromUndoAction(IktUndoActionPropSet& UndoAction) {
    TaeSavedSelectionPos saved;
    if (!ReadSavedSelectionPos(saved, *UndoAction.GetPropSet(), u"sel"))
        return false;
    if (!FTextData || !FTextFormatter)
        RaiseIncorrectUndoObject();
    if (saved.Valid) {
        const int32_t end = FTextData->TextLength();
        for (const TaeSelectionPos& p : {saved.Caret, saved.Anchor})
            if (p.TextPos < 1 || p.TextPos > std::max(end, 1))
                RaiseIncorrectUndoObject();
    }
    // Text positions can be turned into points only with a layout.
    if (!FTextFormatter->Formatted())
        FTextFormatter->ReformatText(*FTextData);
    // A state saved without a caret is restored as such instead of placing one at position 1.
    if (!saved.Valid) {
        ResetCaret();
        return true;
    }
    LoadSelectionPos(saved);
    const auto* txt = KTImUndo::GetObject<TaeTextAttributes>(UndoAction, u"caret-attributes-txt-object");
    const auto* par = KTImUndo::GetObject<TaeParagraphAttributes>(UndoAction, u"caret-attributes-par-object");
    // Both objects are needed; with one missing, the attributes are read from the text at the
    // restored caret.
    if (txt && par) {
        FCaretTextAttributes->Assign(*txt);
        FCaretParaAttributes->Assign(*par);
    } else {
        UpdateCaretAttributes(false);
    }
    return true;
}

// ---- clipboard

std::u16string TaeInputManager::SelectedRTF(bool ForDragDrop) const {
    int32_t first = 0, last = 0;
    // Without a selection the result is the RTF of an empty writer, not an empty string.
    if (!SelectedChars(first, last))
        return TaeRTFWriter().RTF();
    TaeRTFWriter writer;
    writer.AddTextData(*FTextData, first, last, ForDragDrop);
    return writer.RTF();
}

std::u16string TaeInputManager::SelectedText(bool ForDragDrop) const {
    int32_t first = 0, last = 0;
    return SelectedChars(first, last) ? FTextData->TextSpan(first, last, ForDragDrop) : std::u16string();
}

std::u16string TaeInputManager::SelectedTextPlain(bool ForDragDrop) const {
    int32_t first = 0, last = 0;
    return SelectedChars(first, last) ? FTextData->TextSpanPlain(first, last, ForDragDrop) : std::u16string();
}

void TaeInputManager::GetSelectedTexts(std::u16string& RTFText, std::u16string& Unicode,
                                       std::u16string& PlainText, bool ForDragDrop) {
    // A handler takes over completely, so the three texts are its responsibility. Otherwise the
    // plain text serves for both text forms.
    if (OnGetSelectedTexts) {
        OnGetSelectedTexts(*this, RTFText, Unicode, PlainText, ForDragDrop);
        return;
    }
    PlainText = SelectedTextPlain(ForDragDrop);
    Unicode = PlainText;
    RTFText = SelectedRTF(ForDragDrop);
}

// Needs a valid caret as well as usable clipboard data, so Paste does not go to the end of the
// text by itself.
bool TaeInputManager::CanPaste() const {
    return !FReadOnly && !FDisallowUserEdit && CaretValid() &&
           TaeAdvEditClipboard::ValidTextEditorClipboardData(ClipboardPort().get());
}

void TaeInputManager::Copy() {
    const PktClipboard clipboard = ClipboardPort();
    if (!clipboard || !CanCopy())
        return;
    std::u16string rtf, unicode, plain;
    GetSelectedTexts(rtf, unicode, plain, false);
    TaeAdvEditClipboard::SetClipboardText(clipboard.get(), plain, rtf, unicode);
}

void TaeInputManager::Cut() {
    if (!ClipboardPort() || !CanCut())
        return;
    // The copy has to come first, while the selection is still there.
    Copy();
    {
        TSequence seq(*this, false, u"im-clipboard-seq-begin", u"Cut");
        LogCaret(false);
        DeleteSelectionLow();
        LogCaret(false);
    }
    TextChanged();
    CaretMoved(false);
    SelectionChanged();
}

bool TaeInputManager::PasteFromClipboard() {
    return Paste(TaePasteFlag::pfNone);
}

bool TaeInputManager::Paste(TaePasteFlag PasteFlag) {
    if (!CanPaste())
        return false;
    // Set by GetClipboardText to tell which kind of text came back; pfPlain asks it for plain
    // text. The length limit is passed along and tested again for RTF.
    bool isRTF = false;
    const std::u16string text = TaeAdvEditClipboard::GetClipboardText(
        ClipboardPort().get(), PasteFlag == TaePasteFlag::pfPlain, isRTF, MaxPasteRTFLength);
    if (text.empty())
        return false;
    return isRTF ? PasteRTF(text, PasteFlag, false) : PasteText(false, text, false);
}

bool TaeInputManager::PasteRTF(const std::u16string& RTF, TaePasteFlag PasteFlag, bool WantSelection) {
    if (!FTextData || !FTextFormatter || FReadOnly || RTF.size() > MaxPasteRTFLength)
        return false;
    // With a handler set, true means that the paste was handed over, not that text went in.
    if (OnPasteRTF) {
        OnPasteRTF(*this, RTF, PasteFlag, WantSelection);
        return true;
    }
    return InsertRTFLow(RTF, WantSelection);
}

// Reads the RTF into a text of its own first, so a failed or broken parse returns false with the
// document untouched.
bool TaeInputManager::InsertRTFLow(const std::u16string& RTF, bool WantSelection) {
    if (!FTextData || !FTextFormatter || RTF.size() > MaxPasteRTFLength)
        return false;
    auto source = std::make_unique<TaeTextData>();
    try {
        TaeRTFParser parser;
        if (!parser.RTFToTextData(RTF, source.get(), FCaretTextAttributes.get(), FCaretParaAttributes.get()))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    // RTF that reads as one empty paragraph holds nothing to paste.
    if (source->ParagraphCount() == 1 && source->Paragraph(0).EmptyParagraph())
        return false;
    {
        // Wraps InsertTextData's own sequence, so the undo step is named Paste and the signals are
        // added once, by this outer sequence.
        TSequence seq(*this, false, u"im-clipboard-seq-begin", u"Paste");
        InsertTextData(*source, WantSelection);
    }
    return true;
}

// InsertText opens a typing sequence inside this one, so the paste is undone as a whole. As for
// RTF, a handler replaces the insertion and the result is then true.
bool TaeInputManager::PasteText(bool UserTyped, const std::u16string& Text, bool WantSelection) {
    if (!FTextData || !FTextFormatter || FReadOnly || Text.empty())
        return false;
    if (OnPasteText) {
        OnPasteText(*this, UserTyped, Text, WantSelection);
        return true;
    }
    TSequence seq(*this, false, u"im-clipboard-seq-begin", u"Paste");
    InsertText(Text, UserTyped, WantSelection);
    return true;
}
