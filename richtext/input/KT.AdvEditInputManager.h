#pragma once
// TaeInputManager: the editing controller of a piece of rich text. It holds no text: a host
// attaches it to a document and the formatter that laid it out, and it keeps a caret and a
// selection on that pair, turns commands into edits of the document, logs every edit and caret
// move on the host's undo stack, and tells the host through events what changed.
//
// Invariants: CaretValid() exactly when the formatter is formatted and the caret point has an
// item. Selection points belong to the current layout; whenever the formatter drops its items it
// calls InvalidateSelectionPoints, and positions that must survive are carried as text positions.
// The input manager never owns the document or the formatter. Main thread only.
#include "base/undo/KT.UndoStack.h"
#include "richtext/format/KT.AdvEditFormatterWin.h"
#include "richtext/input/KT.AdvEditClipboardIntf.h"
#include "richtext/input/KT.AdvEditInputManagerUndo.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TaeInputManager;

enum class TaeMouseDoing : uint8_t {
    mdNothing,
    mdClicking,
    mdSelecting,
    mdDragging,
    mdDraggingImmutable,
    mdDropping
};
enum class TaePasteFlag : uint8_t { pfNone, pfInternal, pfPlain, pfSource };
enum class TaeSetAttributesScope : uint8_t { sasSelected, sasAll };

using TaeInputNotifyEvent = std::function<void(TaeInputManager& Sender)>;
using TaeGetPageHeightEvent = std::function<void(TaeInputManager& Sender, float& PageHeight)>;

// Pasted RTF longer than this is refused before it is read.
inline constexpr size_t MaxPasteRTFLength = 16u << 20;

class TaeInputManager {
public:
    explicit TaeInputManager(PktDPIHelper DPIHelper = nullptr);
    ~TaeInputManager();
    TaeInputManager(const TaeInputManager&) = delete;
    TaeInputManager& operator=(const TaeInputManager&) = delete;

    // ---- lifecycle and attachment
    void Attach(TaeTextData* TextData, TaeTextFormatterWin* TextFormatter, bool KeepCaretAttributes);
    void Detach();
    void SetTextDataLow(TaeTextData* NewTextData) { FTextData = NewTextData; }
    void SetUndoStack(std::shared_ptr<IktUndoStack> UndoStack, const TGUID& UndoAwareObjectID);
    void DisableUndoLog() { ++FDisableLog; }
    void EnableUndoLog() {
        if (FDisableLog > 0)
            --FDisableLog;
    }

    // ---- reformatting
    void DoReformatExt(bool KeepCaretAttributes);
    void DoReformatKeepSelectionExt();
    void ReformatNowLow();
    void ReformatKeepCaret(bool Quiet);
    void ReformatKeepSelection(bool Quiet);
    void UpdateTextFormatterParaIndex();
    void InvalidateSelectionPoints();
    void SaveSelectionPos(TaeSavedSelectionPos& Dest) const;
    void LoadSelectionPos(const TaeSavedSelectionPos& Source);
    void UpdateCaretAttributes(bool OnlyUpdateScale);
    void UpdateCaretDims();
    void ClearDropPoint();

    // ---- editability
    static bool ItemIsEditable(const IaeFormattedItem& Item) {
        return Item.GetImmutableType() == TaeTextRunImmutableType::itNone;
    }
    bool PositionIsEditable(int32_t TextPos) const;
    bool PositionIsSuperSubNumber(int32_t TextPos) const;

    // ---- caret and selection
    bool CaretValid() const;
    bool CaretValidEditPos() const { return CaretValid() && ItemIsEditable(*FSelectionInfo.CaretPos.Item); }
    bool SelectionExists() const;
    bool IsAllSelected() const;
    TaeSelectionPos CaretTextPos() const;
    void SetCaretTextPos(const TaeSelectionPos& Pos);
    TaeSelectionPos SelectionAnchorPos() const;
    int32_t CaretParagraphIndex() const;
    void SetCaretParagraphIndex(int32_t Index) { CaretMoveToParagraph(Index); }
    bool CaretAtBeginningOfParagraph() const;
    bool CaretAtEndingOfParagraph() const;
    TPointF CaretScreenPos() const;
    float CaretScreenHeight() const;
    TaeSelectionInfo* SelectionInfo() { return &FSelectionInfo; }

    // ---- navigation
    void NavAdvance(bool Selecting, bool WordBreak);
    void NavRetire(bool Selecting, bool WordBreak);
    void NavUp(bool Selecting, float PageHeight);
    void NavDown(bool Selecting, float PageHeight);
    void NavPage(bool Selecting, bool Down);
    void NavLineStart(bool Selecting);
    void NavLineEnd(bool Selecting);
    void NavParaStart(bool Selecting);
    void NavParaEnd(bool Selecting);
    void NavParaPrev(bool Selecting);
    void NavParaNext(bool Selecting);
    void NavTextStart(bool Selecting);
    void NavTextEnd(bool Selecting);

    void MoveForward() { NavAdvance(false, false); }
    void MoveRight() { NavAdvance(false, false); }
    void MoveForwardAndModifySelection() { NavAdvance(true, false); }
    void MoveRightAndModifySelection() { NavAdvance(true, false); }
    void MoveBackward() { NavRetire(false, false); }
    void MoveLeft() { NavRetire(false, false); }
    void MoveBackwardAndModifySelection() { NavRetire(true, false); }
    void MoveLeftAndModifySelection() { NavRetire(true, false); }
    void MoveWordForward() { NavAdvance(false, true); }
    void MoveWordRight() { NavAdvance(false, true); }
    void MoveWordForwardAndModifySelection() { NavAdvance(true, true); }
    void MoveWordRightAndModifySelection() { NavAdvance(true, true); }
    void MoveWordBackward() { NavRetire(false, true); }
    void MoveWordLeft() { NavRetire(false, true); }
    void MoveWordBackwardAndModifySelection() { NavRetire(true, true); }
    void MoveWordLeftAndModifySelection() { NavRetire(true, true); }
    void MoveUp() { NavUp(false, -1.0f); }
    void MoveUpAndModifySelection() { NavUp(true, -1.0f); }
    void MoveDown() { NavDown(false, -1.0f); }
    void MoveDownAndModifySelection() { NavDown(true, -1.0f); }
    void MoveToBeginningOfLine() { NavLineStart(false); }
    void MoveToBeginningOfLineAndModifySelection() { NavLineStart(true); }
    void MoveToLeftEndOfLine() { NavLineStart(false); }
    void MoveToLeftEndOfLineAndModifySelection() { NavLineStart(true); }
    void MoveToEndOfLine() { NavLineEnd(false); }
    void MoveToEndOfLineAndModifySelection() { NavLineEnd(true); }
    void MoveToRightEndOfLine() { NavLineEnd(false); }
    void MoveToRightEndOfLineAndModifySelection() { NavLineEnd(true); }
    void MoveToBeginningOfParagraph() { NavParaStart(false); }
    void MoveToBeginningOfParagraphAndModifySelection() { NavParaStart(true); }
    void MoveToEndOfParagraph() { NavParaEnd(false); }
    void MoveToEndOfParagraphAndModifySelection() { NavParaEnd(true); }
    void MoveParagraphBackward() { NavParaPrev(false); }
    void MoveParagraphBackwardAndModifySelection() { NavParaPrev(true); }
    void MoveParagraphForward() { NavParaNext(false); }
    void MoveParagraphForwardAndModifySelection() { NavParaNext(true); }
    void MoveToBeginningOfDocument() { NavTextStart(false); }
    void MoveToBeginningOfDocumentAndModifySelection() { NavTextStart(true); }
    void MoveToEndOfDocument() { NavTextEnd(false); }
    void MoveToEndOfDocumentAndModifySelection() { NavTextEnd(true); }
    void PageUp() { NavPage(false, false); }
    void PageUpAndModifySelection() { NavPage(true, false); }
    void PageDown() { NavPage(false, true); }
    void PageDownAndModifySelection() { NavPage(true, true); }

    void CaretMoveToStart();
    void CaretMoveToEnd();
    void CaretMoveToParagraph(int32_t ParagraphIndex);
    void SelectAll();
    void DeSelect();
    void SetSelection(int32_t StartCharPos, int32_t Length);
    void GetSelection(int32_t& StartCharPos, int32_t& Length) const;

    // ---- editing
    void InsertText(const std::u16string& Text, bool UserTyped = true, bool WantSelection = false);
    void InsertTextData(const TaeTextData& Source, bool WantSelection);
    void InsertNewline(bool Shift = false);
    void InsertLineBreak() { InsertNewline(true); }
    void BackspaceWholeCharacter();
    void Delete();
    void ToggleOverwriteMode() {
        if (FToggleOverwriteOnInsertKey)
            SetOverwriteMode(!FOverwriteMode);
    }
    bool OverwriteMode() const { return FOverwriteMode; }
    void SetOverwriteMode(bool V);

    // ---- attributes
    // Applies Change to every run of the selection (or to the caret attributes without one).
    void SetTextAttribute(const std::u16string& Caption,
                          const std::function<void(TaeTextAttributes&)>& Change);
    void SetBold(bool V);
    void SetItalic(bool V);
    void SetUnderline(bool V);

    // ---- undo
    bool Undo(const std::shared_ptr<IktUndoAction>& UndoAction);
    bool Redo(const std::shared_ptr<IktUndoAction>& UndoAction);
    bool RestoreSelectionFromUndoAction(IktUndoActionPropSet& UndoAction);
    void SaveSelectionToUndoAction(IktUndoActionPropSet& UndoAction) { LogCaret(true, &UndoAction); }
    void ResetTextDataInputChangeUndoFlag();
    bool TextDataInputChangeUndoFlag() const { return FTextDataInputChangeUndoFlag; }

    // ---- clipboard
    void SetClipboard(PktClipboard Clipboard) { FClipboard = std::move(Clipboard); }
    bool CanCopy() const { return SelectionExists(); }
    bool CanCut() const { return SelectionExists() && !FReadOnly; }
    bool CanPaste() const;
    std::u16string SelectedRTF() const;
    std::u16string SelectedText() const;
    std::u16string SelectedTextPlain() const;
    void Copy();
    void Cut();
    // False when nothing was pasted; a failure leaves document and undo stack as they were.
    bool Paste();
    bool PasteRTF(const std::u16string& RTF, TaePasteFlag PasteFlag, bool WantSelection);
    bool PasteText(bool UserTyped, const std::u16string& Text, bool WantSelection);

    // ---- properties
    TaeTextData* TextData() const { return FTextData; }
    TaeTextFormatterWin* TextFormatter() const { return FTextFormatter; }
    int64_t SourceID() const { return FSourceID; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool V) { FReadOnly = V; }
    bool DisallowUserEdit() const { return FDisallowUserEdit; }
    void SetDisallowUserEdit(bool V) { FDisallowUserEdit = V; }
    bool ToggleOverwriteOnInsertKey() const { return FToggleOverwriteOnInsertKey; }
    void SetToggleOverwriteOnInsertKey(bool V) { FToggleOverwriteOnInsertKey = V; }
    const TaeTextAttributes& CaretTextAttributes() const { return *FCaretTextAttributes; }
    const TaeParagraphAttributes& CaretParaAttributes() const { return *FCaretParaAttributes; }
    float NavigatingX() const { return FNavigatingX; }

    TaeInputNotifyEvent OnSelChange;
    TaeInputNotifyEvent OnCaretMove;
    TaeInputNotifyEvent OnDropPointMove;
    TaeInputNotifyEvent OnTextChange;
    TaeInputNotifyEvent OnAfterUndoSeqComplete;
    TaeInputNotifyEvent OnShouldCenterCaretLine;
    TaeGetPageHeightEvent OnGetPageHeight;

    // ---- undo logging (used by the commands)
    bool CanLogUndo() const;
    bool ProcessingUndoAction() const { return FProcessingUndoAction > 0; }
    bool BeginUndoSequence(bool Extend, const std::u16string& Name, const std::u16string& Caption);
    void EndUndoSequence();
    IktUndoActionPropSet* LogUndoAction(const std::u16string& Name, const std::u16string& Caption);
    void LogCaret(bool WithAttributes, IktUndoActionPropSet* Action = nullptr);
    void LogDeleteSelection(int32_t First, int32_t Last, int32_t Len, bool KeepEndOfParagraph);
    void LogAttributeFormat();

private:
    class TSequence;
    void CheckParagraph(bool OnlyIfUnformatted);
    void ResetCaret();
    void CaretMoved(bool KeepCaretAttributes);
    void SelectionChanged();
    void TextChanged();
    void MoveCaretTo(const TaeSelectionPoint& Point, bool Selecting);
    void NormalizeCaretPoint(TaeSelectionPoint& Point, bool FixLineBreak, bool PreferNext) const;
    void PlaceCaretAt(const TaeSelectionPos& Pos);
    void EnsureCaret();
    // Deletes the selection, logged; False when there was none.
    bool DeleteSelectionLow();
    void DeleteRangeLow(int32_t First, int32_t Last);
    bool CanExtendLastSequence(const std::u16string& Name, bool DeleteRedoSignal, bool& SignalDeleted);
    IktUndoActionPropSet& InputManagerActionOf(const std::shared_ptr<IktUndoAction>& UndoAction) const;
    bool ApplyUndoAction(IktUndoActionPropSet& A, bool Redo);
    void UndoSequenceComplete();
    void CheckRange(int32_t Pos, int32_t Len) const;
    void CheckParagraphIndex(int32_t Index, bool AllowEnd) const;

    std::shared_ptr<IktUndoStack> FUndoStack;
    TGUID FUndoObjectID{};
    int32_t FProcessingUndoAction = 0;
    int32_t FLoggingUndoAction = 0;
    int32_t FDisableLog = 0;
    bool FTextDataInputChangeUndoFlag = false;
    int64_t FSourceID = 0;
    bool FReadOnly = false;
    TaeCaretDims FCaretDims;
    TaeTextData* FTextData = nullptr;
    TaeTextFormatterWin* FTextFormatter = nullptr;
    bool FTypingWord = false;
    bool FOverwriteMode = false;
    bool FToggleOverwriteOnInsertKey = true;
    TaeMouseDoing FMouseDoing = TaeMouseDoing::mdNothing;
    std::unique_ptr<TaeTextAttributes> FCaretTextAttributes;
    std::unique_ptr<TaeParagraphAttributes> FCaretParaAttributes;
    bool FHardSelectionSaveForWidthChange = false;
    TaeSelectionInfo FSelectionInfo;
    TaeSavedSelectionPos FReformattingWidthSelectionPos;
    bool FReformattingWidthSelectionPosValid = false;
    TaeSelectionPoint FDragDroppingSelectionPoint;
    float FNavigatingX = -1.0f;
    bool FDisallowUserEdit = false;
    PktDPIHelper FDPIHelper;
    PktClipboard FClipboard;
};
