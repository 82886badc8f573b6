#pragma once
// TaeInputManager: the editing controller of an editable rich text. It holds no text: a host
// attaches it to a document and the formatter that laid it out, and it keeps a caret and a
// selection on that pair, turns commands into edits of the document, logs every edit and caret
// move on the host's undo stack, and tells the host through events what changed.
//
// Invariants: CaretValid() exactly when the formatter is formatted and the caret point has an
// item. Selection points belong to the current layout; whenever the formatter drops its items it
// calls InvalidateSelectionPoints, and positions that must survive are carried as text positions.
// The input manager never owns the document or the formatter; it hooks the formatter's events, so
// the host detaches it (or destroys it) before the formatter goes. Main thread only.
#include "base/containers/KT.Int32List.h"
#include "base/types/KT.Variant.h"
#include "base/undo/KT.UndoStack.h"
#include "richtext/format/KT.AdvEditFormatterWin.h"
#include "richtext/input/KT.AdvEditClipboard.h"
#include "richtext/input/KT.AdvEditClipboardIntf.h"
#include "richtext/input/KT.AdvEditDragDropIntf.h"
#include "richtext/input/KT.AdvEditInputManagerUndo.h"
#include "richtext/input/KT.AdvEditKeyBindingResponderIntf.h"
#include "richtext/input/KT.AdvEditSpellIntf.h"
#include "richtext/input/KT.VirtualKeys.h"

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
struct TaeSize {
    int32_t cx = 0;
    int32_t cy = 0;
};

enum class TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
// Platform cursor numbers handed back to the host.
using TCursor = int16_t;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crIBeam = -4;

enum class TaeImmutableEdge : uint8_t { ieStart, ieEnd, ieNearest };

enum class TaeSetAttributesScope : uint8_t { sasSelected, sasAll };

using TaeInputNotifyEvent = std::function<void(TaeInputManager& Sender)>;
using TaeGetPageHeightEvent = std::function<void(TaeInputManager& Sender, float& PageHeight)>;
using TaeGetBoundsEvent = std::function<void(TaeInputManager& Sender, TRectF& R)>;
using TaeGetPointEvent = std::function<void(TaeInputManager& Sender, TPointF& S)>;
using TaeGetSelectedTextsEvent =
    std::function<void(TaeInputManager& Sender, std::u16string& RTFText, std::u16string& Unicode,
                       std::u16string& PlainText, bool ForDragDrop)>;
using TaePasteRTFEvent = std::function<void(TaeInputManager& Sender, const std::u16string& RTF,
                                            TaePasteFlag PasteFlag, bool WantSelection)>;
using TaePasteTextEvent = std::function<void(TaeInputManager& Sender, bool UserTyped,
                                             const std::u16string& Text, bool WantSelection)>;
using TaeIsValidTemplateStyleMix = std::function<void(TaeInputManager& Sender, int32_t TargetTemplateStyle,
                                                      int32_t SourceTemplateStyle, bool& ValidMix)>;

// Pasted RTF longer than this is refused before it is read.
inline constexpr size_t MaxPasteRTFLength = 16u << 20;

class TaeInputManager : public IaeKeyBindingResponder {
public:
    explicit TaeInputManager(PktDPIHelper DPIHelper = nullptr);
    ~TaeInputManager() override;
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
    void ReformatEditedParagraph(int32_t ParaIndex, int32_t ParagraphCountBefore);
    void ReformatKeepCaret(bool Quiet);
    void ReformatKeepSelection(bool Quiet);
    void UpdateTextFormatterParaIndex();
    void InvalidateSelectionPoints();
    // Around a width-only reformat of a formatter that rebuilds its items then.
    void BeforeReformatWidth();
    void AfterReformatWidth();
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

    void MoveForward() override { NavAdvance(false, false); }
    void MoveRight() override { NavAdvance(false, false); }
    void MoveForwardAndModifySelection() override { NavAdvance(true, false); }
    void MoveRightAndModifySelection() override { NavAdvance(true, false); }
    void MoveBackward() override { NavRetire(false, false); }
    void MoveLeft() override { NavRetire(false, false); }
    void MoveBackwardAndModifySelection() override { NavRetire(true, false); }
    void MoveLeftAndModifySelection() override { NavRetire(true, false); }
    void MoveWordForward() override { NavAdvance(false, true); }
    void MoveWordRight() override { NavAdvance(false, true); }
    void MoveWordForwardAndModifySelection() override { NavAdvance(true, true); }
    void MoveWordRightAndModifySelection() override { NavAdvance(true, true); }
    void MoveWordBackward() override { NavRetire(false, true); }
    void MoveWordLeft() override { NavRetire(false, true); }
    void MoveWordBackwardAndModifySelection() override { NavRetire(true, true); }
    void MoveWordLeftAndModifySelection() override { NavRetire(true, true); }
    void MoveUp() override { NavUp(false, -1.0f); }
    void MoveUpAndModifySelection() override { NavUp(true, -1.0f); }
    void MoveDown() override { NavDown(false, -1.0f); }
    void MoveDownAndModifySelection() override { NavDown(true, -1.0f); }
    void MoveToBeginningOfLine() override { NavLineStart(false); }
    void MoveToBeginningOfLineAndModifySelection() override { NavLineStart(true); }
    void MoveToLeftEndOfLine() override { NavLineStart(false); }
    void MoveToLeftEndOfLineAndModifySelection() override { NavLineStart(true); }
    void MoveToEndOfLine() override { NavLineEnd(false); }
    void MoveToEndOfLineAndModifySelection() override { NavLineEnd(true); }
    void MoveToRightEndOfLine() override { NavLineEnd(false); }
    void MoveToRightEndOfLineAndModifySelection() override { NavLineEnd(true); }
    void MoveToBeginningOfParagraph() override { NavParaStart(false); }
    void MoveToBeginningOfParagraphAndModifySelection() override { NavParaStart(true); }
    void MoveToEndOfParagraph() override { NavParaEnd(false); }
    void MoveToEndOfParagraphAndModifySelection() override { NavParaEnd(true); }
    void MoveParagraphBackward() override { NavParaPrev(false); }
    void MoveParagraphBackwardAndModifySelection() override { NavParaPrev(true); }
    void MoveParagraphForward() override { NavParaNext(false); }
    void MoveParagraphForwardAndModifySelection() override { NavParaNext(true); }
    void MoveToBeginningOfDocument() override { NavTextStart(false); }
    void MoveToBeginningOfDocumentAndModifySelection() override { NavTextStart(true); }
    void MoveToEndOfDocument() override { NavTextEnd(false); }
    void MoveToEndOfDocumentAndModifySelection() override { NavTextEnd(true); }
    void PageUp() override { NavPage(false, false); }
    void PageUpAndModifySelection() override { NavPage(true, false); }
    void PageDown() override { NavPage(false, true); }
    void PageDownAndModifySelection() override { NavPage(true, true); }

    void CaretMoveToStart();
    void CaretMoveToEnd();
    void CaretMoveToParagraph(int32_t ParagraphIndex);
    void SelectAll() override;
    void DeSelect();
    void SetSelection(int32_t StartCharPos, int32_t Length);
    void GetSelection(int32_t& StartCharPos, int32_t& Length) const;

    // ---- editing
    void InsertText(const std::u16string& Text, bool UserTyped = true, bool WantSelection = false);
    void InsertTextData(const TaeTextData& Source, bool WantSelection);
    void InsertNewline(bool Shift = false);
    void InsertNewline() override { InsertNewline(false); }
    void InsertLineBreak() override { InsertNewline(true); }
    // Tabs step list levels; no tab character is typed.
    void InsertTab() override {
        if (!FDisallowUserEdit)
            ListLevelInc();
    }
    void InsertBacktab() override {
        if (!FDisallowUserEdit)
            ListLevelDec();
    }
    void BackspaceByDecomposing() override;
    // Backspace: ForceClusterSelection takes a whole character, else one code point at a time.
    void Delete(bool Backspace, bool ForceClusterSelection);
    // Deletes the selected characters (logged); Pos: where the selection began. The caller
    // reformats and places the caret. False, and Pos the caret's, without selected characters.
    bool DeleteSelection(TaeSelectionPos& Pos, bool KeepEndOfParagraph);
    // Before an insertion: a valid caret, the selection deleted (keeping the paragraph end it
    // reaches unless the text brings its own); Pos: where to insert. False without a caret.
    bool PrepareInsertion(TaeSelectionPos& Pos, bool& InEmptyParagraph, bool TextHasParagraphSeparator);
    // After Len characters went in at Pos: the caret after them, the text selected when asked.
    void PlaceCaretAfterEdit(TaeSelectionPos Pos, bool InEmptyParagraph, int32_t Len, bool WantSelection);
    // Deletes the tag before (Backspace) or after the caret whole; False when there is none.
    bool DeleteAdjacentTag(TaeSelectionPos& Pos, bool Backspace);
    // In overwrite mode: selects the next character for typed text to replace.
    bool OverwriteNextChar(const std::u16string& Text);
    PktClipboard ClipboardPort() const;
    // Grapheme clusters of the text: the first cluster stop at or after Pos (a text position),
    // the start of the cluster after the one at Pos, and a caret position moved to a stop.
    int32_t ClusterEndAtOrAfter(int32_t Pos) const;
    int32_t NextClusterStart(int32_t Pos) const;
    TaeSelectionPos OnClusterEnd(TaeSelectionPos Pos) const;
    // Logged so that undo puts the paragraph objects back as they were.
    void RemoveParagraph(int32_t Index);
    void JoinWithNextParagraph(int32_t Index);
    // An edit of the text between two positions, logged as copies of the paragraphs it touches
    // before and after it: undo and redo put back exactly those paragraphs. Begin before the
    // edit, Log after it; nothing is copied while nothing is logged.
    struct TParagraphEdit {
        int32_t First = 0;
        int32_t Last = -1;
        int32_t CountBefore = 0;
        std::unique_ptr<TaeParagraphList> Before;
    };
    TParagraphEdit BeginParagraphEdit(int32_t FirstPos, int32_t LastPos) const;
    void LogParagraphEdit(TParagraphEdit& Edit, const std::u16string& Caption);
    void DeleteToBeginningOfLine() override;
    void DeleteToEndOfParagraph() override;
    void DeleteWordBackward() override;
    void DeleteWordForward() override;
    void CenterCaretLine() {
        if (OnShouldCenterCaretLine)
            OnShouldCenterCaretLine(*this);
    }
    void CenterSelectionInVisibleArea() override { CenterCaretLine(); }
    // The key table: a bound key is consumed (Key := 0).
    void KeyDown(uint16_t& Key, TShiftState Shift);
    void BackspaceWholeCharacter() override;
    void Delete() override;
    void ToggleOverwriteMode() override {
        if (FToggleOverwriteOnInsertKey)
            SetOverwriteMode(!FOverwriteMode);
    }
    bool OverwriteMode() const { return FOverwriteMode; }
    void SetOverwriteMode(bool V);

    // ---- attributes: the named commands store the value explicitly on the caret attributes and
    // the selection (or the caret's paragraph); each default twin brings the default back.
    void SetBold(TaeToggleStyleState State);
    void SetBold(bool On) { SetBold(On ? TaeToggleStyleState::tssOn : TaeToggleStyleState::tssOff); }
    void SetBoldDefault();
    void SetItalic(TaeToggleStyleState State);
    void SetItalic(bool On) { SetItalic(On ? TaeToggleStyleState::tssOn : TaeToggleStyleState::tssOff); }
    void SetItalicDefault();
    void SetStrikeThrough(TaeToggleStyleState State);
    void SetStrikeThrough(bool On) {
        SetStrikeThrough(On ? TaeToggleStyleState::tssOn : TaeToggleStyleState::tssOff);
    }
    void SetStrikeThroughDefault();
    void SetUnderline(TaeToggleStyleState State);
    void SetUnderline(bool On) {
        SetUnderline(On ? TaeToggleStyleState::tssOn : TaeToggleStyleState::tssOff);
    }
    void SetUnderlineDefault();
    void SetSuperscript(TaeToggleStyleState State);
    void SetSuperscript(bool On) {
        SetSuperscript(On ? TaeToggleStyleState::tssOn : TaeToggleStyleState::tssOff);
    }
    void SetSuperscriptDefault();
    void SetSubscript(TaeToggleStyleState State);
    void SetSubscript(bool On) {
        SetSubscript(On ? TaeToggleStyleState::tssOn : TaeToggleStyleState::tssOff);
    }
    void SetSubscriptDefault();
    void SetStroke(TaeToggleStyleState State);
    void SetStroke(bool On) { SetStroke(On ? TaeToggleStyleState::tssOn : TaeToggleStyleState::tssOff); }
    void SetStrokeDefault();
    void SetShadow(TaeToggleStyleState State);
    void SetShadow(bool On) { SetShadow(On ? TaeToggleStyleState::tssOn : TaeToggleStyleState::tssOff); }
    void SetShadowDefault();
    void SetFont(const std::u16string& FontName);
    void SetFontDefault();
    void SetSize(float Size);
    void SetSizeDefault();
    void SetColor(TColor Color);
    void SetColorDefault();
    void SetBGColor(TColor Color);
    void SetBGColorDefault();
    void SetAlpha(uint8_t Alpha);
    void SetAlphaDefault();
    void SetStrokeColor(TColor Color);
    void SetStrokeColorDefault();
    void SetStrokeAlpha(uint8_t Alpha);
    void SetStrokeAlphaDefault();
    void SetStrokeWidth(float Width); // in pixels at the editor's DPI
    void SetStrokeWidthDefault();
    void SetStrokeJoin(TaeStrokeJoin StrokeJoin);
    void SetStrokeJoinDefault();
    void SetStrokePosition(TaeStrokePosition StrokePosition);
    void SetStrokePositionDefault();
    void SetShadowColor(TColor Color);
    void SetShadowColorDefault();
    void SetShadowAlpha(uint8_t Alpha);
    void SetShadowAlphaDefault();
    void SetShadowRadius(float Radius); // in pixels at the editor's DPI
    void SetShadowRadiusDefault();
    void SetShadowAngle(int16_t Angle);
    void SetShadowAngleDefault();
    void SetShadowOffset(float Offset); // in pixels at the editor's DPI
    void SetShadowOffsetDefault();
    // Every character attribute back to the document's default.
    void SetTextPropertiesDefault();
    void SetParaAlignment(TaeParagraphAlignment Alignment);
    void SetParaAlignmentDefault();
    void SetParaMarginLeft(float Value);
    void SetParaMarginLeftDefault();
    void SetParaMarginTop(float Value);
    void SetParaMarginTopDefault();
    void SetParaMarginRight(float Value);
    void SetParaMarginRightDefault();
    void SetParaMarginBottom(float Value);
    void SetParaMarginBottomDefault();
    void SetParaListLevel(int32_t Value);
    void SetParaListLevelDefault();
    void SetParaBulletType(TaeListBulletType BulletType);
    void SetParaBulletTypeDefault();
    void SetParaBulletTextIndent(int32_t Value);
    void SetParaBulletTextIndentDefault();
    void SetParaBulletText(const std::u16string& Value);
    void SetParaBulletTextDefault();
    void SetParaListIndexOverride(int32_t Value);
    void SetParaListIndexOverrideDefault();
    // A paragraph can step when it is a list item (or the formatter is in outline mode) and the
    // new level stays in 0..7 (-1..7 in outline mode).
    bool CanListLevelAdjust(TaeSetAttributesScope Scope, int32_t Value) const;
    bool CanListLevelInc(TaeSetAttributesScope Scope = TaeSetAttributesScope::sasSelected) const {
        return CanListLevelAdjust(Scope, 1);
    }
    bool CanListLevelDec(TaeSetAttributesScope Scope = TaeSetAttributesScope::sasSelected) const {
        return CanListLevelAdjust(Scope, -1);
    }
    void ListLevelInc();
    void ListLevelDec();

    // The attributes of the selection's first character, or the caret attributes.
    std::unique_ptr<TaeTextAttributes> GetSelectionTextAttributes() const;
    std::unique_ptr<TaeParagraphAttributes> GetSelectionParaAttributes() const;
    // True when every size of the range stays above 0 after adding Value.
    bool CanFontSizeAdjust(TaeSetAttributesScope Scope, int32_t Value) const;
    bool CanFontSizeInc(TaeSetAttributesScope Scope = TaeSetAttributesScope::sasSelected) const {
        return CanFontSizeAdjust(Scope, 1);
    }
    bool CanFontSizeDec(TaeSetAttributesScope Scope = TaeSetAttributesScope::sasSelected) const {
        return CanFontSizeAdjust(Scope, -1);
    }
    void FontSizeInc();
    void FontSizeDec();

    // The hosts' generic setter: a value equal to the attribute's default makes the text use the
    // default again. Makes no availability test (callers ask CanFontSizeAdjust/CanListLevelAdjust).
    void SetAttributeHi(TaeSetAttributesScope Scope, TaeAttributeVar Attribute, const TVariant& Value,
                        bool RetainOutlineModeAttributes);
    // Text first, then paragraphs: two undo steps when both are set.
    void SetTemplateStyleNo(int32_t TemplateStyleNo, bool ParagraphAttribute, bool TextAttribute);
    // Every paragraph of the document; no reformat here (the host reformats on OnTextChange).
    void SetAllParagraphAttributesToDefaults(bool RetainOutlineModeAttributes);
    // The defaults of every paragraph and run of the template style; nothing is logged for undo.
    void SetDefaultAttributes(const TaeTextAttributes& SourceTextAttributes,
                              const TaeParagraphAttributes& SourceParagraphAttributes, int32_t TemplateStyle);
    void SetDefaultTextAttributes(const TaeTextAttributes& SourceAttributes, int32_t TemplateStyle);
    std::unique_ptr<TktInt32List> GetAttributesDefaultTemplateList() const;
    // Merged attributes of the selection (attributes that differ become indeterminate), or the
    // caret attributes without a selection.
    void GetSelectionTextAttributes(TaeTextAttributes& SelectionTextAttributes) const;
    void GetSelectionParaAttributes(TaeParagraphAttributes& SelectionParaAttributes) const;
    // Merges into targets the caller prepared (ResetUpdatedFromSelection), so several editors can
    // be summed up in one pair.
    void UpdateSelectionAttributes(TaeSetAttributesScope Scope, TaeTextAttributes& SelTextAttribs,
                                   TaeParagraphAttributes& SelParaAttribs);
    // Sorted, each style once.
    std::unique_ptr<TktInt32List> CreateSelectedTextStyleList(TaeSetAttributesScope Scope);
    // The formatted items the selection touches; False without a valid caret.
    bool GetSelectedItemRange(PaeFormattedItem& First, PaeFormattedItem& Last) const;

    // The named commands' family: the value is stored explicitly on the caret attributes and on
    // the selection (or the caret's paragraph).
    void SetSelectionTextAttribute(TaeAttributeVar Attribute, const TVariant& Value);
    void SetSelectionTextAttributeDefault(TaeAttributeVar Attribute);
    void SetSelectionParaAttribute(TaeAttributeVar Attribute, const TVariant& Value);
    void SetSelectionParaAttributeDefault(TaeAttributeVar Attribute);
    void ApplyTextAttribute(TaeTextAttributes& Attributes, TaeAttributeVar Attribute,
                            const TVariant& Value) const;
    static void ApplyTextAttributeDefault(TaeTextAttributes& Attributes, TaeAttributeVar Attribute);
    static void ApplyParaAttribute(TaeParagraphAttributes& Attributes, TaeAttributeVar Attribute,
                                   const TVariant& Value);
    static void ApplyParaAttributeDefault(TaeParagraphAttributes& Attributes, TaeAttributeVar Attribute);
    void ApplyTextAttributeToRange(TaeAttributeVar Attribute, const TVariant& Value, int32_t StartCharPos,
                                   int32_t Count);
    void ApplyTextAttributeDefaultToRange(TaeAttributeVar Attribute, int32_t StartCharPos, int32_t Count);
    void ApplyParaAttributeToParagraphs(TaeAttributeVar Attribute, const TVariant& Value, int32_t First,
                                        int32_t Last);
    void ApplyParaAttributeDefaultToParagraphs(TaeAttributeVar Attribute, int32_t First, int32_t Last);

    // ---- tags
    void InsertImmutable(TaeTextRunImmutableType ImmutableType, const std::u16string& Caption,
                         const std::u16string& TagGUID);
    void InsertTag(const std::u16string& Caption, const std::u16string& TagGUID) {
        InsertImmutable(TaeTextRunImmutableType::itTagText, Caption, TagGUID);
    }

    // ---- mouse, drop point and word lookup
    void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y, TCursor& Cursor);
    void MouseMove(TShiftState Shift, float X, float Y, TCursor& Cursor);
    void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y, TCursor& Cursor);
    void SelectWordAtSelPoint(const TaeSelectionPoint& SelectionPoint);
    bool PointInSelection(const TPointF& P) const;
    bool XYInSelection(float X, float Y) const { return PointInSelection({X, Y}); }
    bool OutsideDragThreshold(float X, float Y) const;
    void DoDrag();
    void UpdateDropPoint(const TPointF& DropPoint);
    const TaeSelectionPoint& DropPoint() const { return FDragDroppingSelectionPoint; }
    bool DropPointValid() const {
        return FTextFormatter && FTextFormatter->Formatted() && FDragDroppingSelectionPoint.Item;
    }
    void DropData(const std::u16string& Data, bool IsRTF, bool WantSelection);
    void MoveSelectionToDropPoint();
    void GetWordAtCaret(std::u16string& Text, TPointF& BottomLeft) const;
    void GetWordAtPoint(float X, float Y, bool RequireHit, std::u16string& Text, TPointF& BottomLeft,
                        int32_t& MisspelledWordIndex) const;
    bool UserIsTypingWordInPosition(int32_t StartPos, int32_t Len) const;
    TaeMouseDoing MouseDoing() const { return FMouseDoing; }
    void SetDragBeginner(PaeDragBeginner V) { FDragBeginner = std::move(V); }
    TaeSize DragPixelThreshold() const { return FDragPixelThreshold; }
    void SetDragPixelThreshold(TaeSize V) { FDragPixelThreshold = V; }

    // ---- spelling
    const PaeSpeller& LiveSpeller() const { return FLiveSpeller; }
    void SetLiveSpeller(PaeSpeller V);
    void DoLiveSpellcheck();
    bool ClearLiveSpelling();
    int32_t MisspelledWordCount() const { return static_cast<int32_t>(FMisspelledWords.size()); }
    std::u16string GetMisspelledWord(int32_t WordIndex) const;
    int32_t MisspelledWordIndexAtCaret() const;
    void IgnoreMisspelledWordAll(const std::u16string& IgnoreWord);
    bool SpellingIgnoredByPosition(int32_t CharPos) const;
    bool SpellingIgnoredByWord(const std::u16string& Text) const;
    void IgnoreMisspelledWordOnce(int32_t WordIndex);
    void ReplaceMisspelledWord(int32_t WordIndex, const std::u16string& NewWord);
    void IgnoreSpellingSelected(bool All);
    void SpellDialogEnsureVisible() {
        if (OnSpellDialogEnsureVisible)
            OnSpellDialogEnsureVisible(*this);
    }
    void CenterCaretLineForSpellcheck() {
        if (OnShouldCenterCaretLine && SelectionExists())
            OnShouldCenterCaretLine(*this);
    }

    // ---- undo
    bool Undo(const std::shared_ptr<IktUndoAction>& UndoAction);
    bool Redo(const std::shared_ptr<IktUndoAction>& UndoAction);
    bool RestoreSelectionFromUndoAction(IktUndoActionPropSet& UndoAction);
    void SaveSelectionToUndoAction(IktUndoActionPropSet& UndoAction) { LogCaret(true, &UndoAction); }
    void ResetTextDataInputChangeUndoFlag();
    bool TextDataInputChangeUndoFlag() const { return FTextDataInputChangeUndoFlag; }

    // ---- clipboard
    // The editor's own clipboard; without one, the process's (TktClipboard) for each operation.
    void SetClipboard(PktClipboard Clipboard) { FClipboard = std::move(Clipboard); }
    bool CanCopy() const { return SelectionExists(); }
    bool CanCut() const { return SelectionExists() && !FReadOnly && !FDisallowUserEdit; }
    bool CanPaste() const;
    // ForDragDrop: the RTF ends with a space, and the texts are those a drop elsewhere wants.
    std::u16string SelectedRTF(bool ForDragDrop = false) const;
    std::u16string SelectedText(bool ForDragDrop = false) const;
    std::u16string SelectedTextPlain(bool ForDragDrop = false) const;
    // The host's texts when it takes them over, else ours.
    void GetSelectedTexts(std::u16string& RTFText, std::u16string& Unicode, std::u16string& PlainText,
                          bool ForDragDrop);
    // pfPlain takes the text even when RTF is offered.
    bool Paste(TaePasteFlag PasteFlag);
    void Copy() override;
    void Cut() override;
    // False when nothing was pasted; a failure leaves document and undo stack as they were.
    void Paste() override { PasteFromClipboard(); }
    bool PasteFromClipboard();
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
    bool ScrubExternalFonts() const { return FScrubExternalFonts; }
    void SetScrubExternalFonts(bool V) { FScrubExternalFonts = V; }
    bool ScrubExternalParagraphAttributes() const { return FScrubExternalParagraphAttributes; }
    void SetScrubExternalParagraphAttributes(bool V) { FScrubExternalParagraphAttributes = V; }
    bool ImmediateImmutableDrag() const { return FImmediateImmutableDrag; }
    void SetImmediateImmutableDrag(bool V) { FImmediateImmutableDrag = V; }
    bool ProcessClipboardShortcuts() const { return FProcessClipboardShortcuts; }
    void SetProcessClipboardShortcuts(bool V) { FProcessClipboardShortcuts = V; }
    const PktDPIHelper& DPIHelper() const { return FDPIHelper; }
    void SetDPIHelper(PktDPIHelper V) { FDPIHelper = std::move(V); }

    // ---- geometry for hosts (editor coordinates unless said otherwise)
    TPointF GetScreenPoint(const TaeSelectionPoint& SelectionPoint) const;
    TPointF GetScreenPoint(const PaeFormattedItem& Item) const;
    TPointF GetScreenPointAlignText(const PaeFormattedItem& Item) const;
    TPointF PointAlignSelection() const;
    // Below the text of the item under pt (editor coordinates), on the screen.
    TPointF PointAlignText(const TPointF& pt) const;
    // The host must repaint.
    void ForceInvalidate() {
        if (OnForceInvalidate)
            OnForceInvalidate(*this);
    }
    TRectF GetSelectedItemsLayoutBounds() const;
    void GetScreenEditorBoundingRect(TRectF& ScreenBounds);
    void GetScreenSelectionRect(TRectF& ScreenBounds);
    TPointF DropPointScreenPos() const { return GetScreenPoint(FDragDroppingSelectionPoint); }
    float DropPointScreenHeight() const { return FDragDroppingSelectionPoint.Item->GetHeight(); }
    bool CaretAtEndingOfParagraph2() const;
    bool SelectionContainsPoint(const TaeSelectionPoint& Point) const;
    void CaretMoveToLineStart() {
        if (FTextData && FTextFormatter) {
            CheckParagraph(true);
            NavLineStart(false);
        }
    }
    void CaretMoveToLineEnd() {
        if (FTextData && FTextFormatter) {
            CheckParagraph(true);
            NavLineEnd(false);
        }
    }
    void SelectParagraphs(int32_t ParaStart, int32_t ParaEnd);
    // Line: a visual line; Left: the left edge of an item plus a character offset in it, as stored.
    bool CaretMoveToLine(int32_t Line, float Left);
    int32_t CaretListIndex() const;
    // A soft line break that never joins the typing entry before it.
    void TypeLinefeed();
    // Bypasses the host's paste handler.
    bool InsertRTF(const std::u16string& RTF, bool WantSelection) { return InsertRTFLow(RTF, WantSelection); }
    // Reads the RTF into a document of its own first: what does not read inserts nothing and
    // leaves the text and the undo stack alone.
    bool InsertRTFLow(const std::u16string& RTF, bool WantSelection);
    // The whole document's RTF as plain text on the clipboard, for looking at it.
    void DumpRTFSourceToClipboard();

    TaeInputNotifyEvent OnSelChange;
    TaeInputNotifyEvent OnCaretMove;
    TaeInputNotifyEvent OnDropPointMove;
    TaeInputNotifyEvent OnTextChange;
    TaeInputNotifyEvent OnAfterUndoSeqComplete;
    TaeInputNotifyEvent OnShouldCenterCaretLine;
    TaeInputNotifyEvent OnDragSelection;
    TaeInputNotifyEvent OnForceInvalidate;
    TaeInputNotifyEvent OnForceInvalidateSpelling;
    TaeInputNotifyEvent OnSpellDialogEnsureVisible;
    TaeGetPageHeightEvent OnGetPageHeight;
    TaeGetBoundsEvent OnGetEditorScreenBounds;
    TaeGetPointEvent OnTranslateEditorPointToScreen;
    TaeGetSelectedTextsEvent OnGetSelectedTexts;
    TaePasteRTFEvent OnPasteRTF;
    TaePasteTextEvent OnPasteText;
    TaeIsValidTemplateStyleMix OnIsValidTemplateStyleMix;
    TaeInputNotifyEvent OnBeforeCompleteTextDataInsert;

    // ---- undo logging (used by the commands)
    bool CanLogUndo() const;
    bool ProcessingUndoAction() const { return FProcessingUndoAction > 0; }
    bool BeginUndoSequence(bool Extend, const std::u16string& Name, const std::u16string& Caption);
    void EndUndoSequence();
    IktUndoActionPropSet* LogUndoAction(const std::u16string& Name, const std::u16string& Caption);
    void LogCaret(bool WithAttributes, IktUndoActionPropSet* Action = nullptr);
    void LogAttributeFormat();
    // Before is consumed: kept by the action when it differs from the run's attributes now.
    void LogTextAttributes(std::unique_ptr<TaeTextAttributes> Before, const TaeTextDataRunDetail& Run);
    void LogParagraphAttributes(std::unique_ptr<TaeParagraphAttributes> Before,
                                const TaeParagraphAttributes& After, int32_t Index, bool Force);
    bool BeginCaretUndoSequence(bool Selecting) {
        return Selecting ? BeginUndoSequence(true, u"im-caret-wsel", u"Selection")
                         : BeginUndoSequence(true, u"ua-generic-selection", u"Move Cursor");
    }
    bool BeginTypingUndoSequence(bool Extend) { return BeginUndoSequence(Extend, u"im-typing", u"Typing"); }
    bool BeginDeleteUndoSequence() { return BeginUndoSequence(true, u"im-delete", u"Delete Text"); }
    bool BeginDeleteSelectionUndoSequence() {
        return BeginUndoSequence(true, u"im-deleteselection", u"Delete Selection");
    }
    bool BeginInsertTextDataUndoSequence() {
        return BeginUndoSequence(false, u"im-inserttextdata", u"Insert Text Data (low)");
    }
    bool BeginInsertImmutableUndoSequence() {
        return BeginUndoSequence(false, u"im-ins-immutable", u"Insert Tag");
    }
    bool BeginDropTextUndoSequence() { return BeginUndoSequence(false, u"im-droptext", u"Insert Text"); }
    bool BeginMoveSelectionUndoSequence() {
        return BeginUndoSequence(false, u"im-moveselection", u"Move Selection");
    }
    bool BeginCutUndoSequence() { return BeginUndoSequence(false, u"im-clipboard-seq-begin", u"Cut"); }
    bool BeginPasteUndoSequence() { return BeginUndoSequence(false, u"im-clipboard-seq-begin", u"Paste"); }
    bool BeginAttributeUndoSequence(TaeAttributeVar Attribute);
    bool BeginReplaceWordUndoSequence() {
        return BeginUndoSequence(false, u"im-replaceword", u"Replace Word");
    }

private:
    class TAttributeSequence;
    PktDPIHelper EffectiveDPIHelper() const;
    bool SelectedChars(int32_t& First, int32_t& Last) const;
    // Change on every run of the range (split at its bounds) and paragraph, each change logged.
    void ChangeTextRuns(int32_t StartCharPos, int32_t Count,
                        const std::function<void(TaeTextAttributes&)>& Change);
    void ChangeParagraphs(int32_t First, int32_t Last,
                          const std::function<void(TaeParagraphAttributes&)>& Change);
    void SelectionTextChange(TaeAttributeVar Attribute,
                             const std::function<void(TaeTextAttributes&)>& Change);
    void SelectionParaChange(TaeAttributeVar Attribute,
                             const std::function<void(TaeParagraphAttributes&)>& Change);
    void ApplyTextRuleHi(TaeTextAttributes& R, TaeAttributeVar Attribute, const TVariant& V) const;
    static void ApplyParaRuleHi(TaeParagraphAttributes& P, TaeAttributeVar Attribute, const TVariant& V,
                                bool RetainOutlineModeAttributes);
    void ReformatAfterDefaults(bool TextOnly);
    // Opens an undo sequence for a scope; closed also when the command fails.
    class TSequence {
    public:
        TSequence(TaeInputManager& M, bool Extend, const std::u16string& Name, const std::u16string& Caption)
            : FManager(M) {
            FManager.BeginUndoSequence(Extend, Name, Caption);
        }
        ~TSequence() { FManager.EndUndoSequence(); }
        TSequence(const TSequence&) = delete;
        TSequence& operator=(const TSequence&) = delete;

    private:
        TaeInputManager& FManager;
    };
    void CheckParagraph(bool OnlyIfUnformatted);
    void ResetCaret();
    void CaretMoved(bool KeepCaretAttributes);
    void SelectionChanged();
    void TextChanged();
    void MoveCaretTo(const TaeSelectionPoint& Point, bool Selecting);
    void NormalizeCaretPoint(TaeSelectionPoint& Point, bool FixLineBreak, bool PreferNext) const;
    // The caret never rests inside a tag: a point in one goes to its edge.
    void SnapToImmutableEdge(TaeSelectionPoint& Point, TaeImmutableEdge Edge) const;
    void PlaceCaretAt(const TaeSelectionPos& Pos);
    void EnsureCaret();
    // Deletes the selection, logged; False when there was none.
    bool DeleteSelectionLow();
    void DeleteRangeLow(int32_t First, int32_t Last);
    void ScrubExternalInsert(int32_t Pos, int32_t Len);
    void ClearIgnoredSpellingAtCaret();
    // Deletes from the caret to Point (either side) as one entry of its own.
    void DeleteToPoint(const TaeSelectionPoint& Point, const std::u16string& Name,
                       const std::u16string& Caption);
    bool CanExtendLastSequence(const std::u16string& Name, bool DeleteRedoSignal, bool& SignalDeleted);
    IktUndoActionPropSet& InputManagerActionOf(const std::shared_ptr<IktUndoAction>& UndoAction) const;
    bool ApplyUndoAction(IktUndoActionPropSet& A, bool Redo);
    void UndoSequenceComplete();
    void CheckRange(int32_t Pos, int32_t Len) const;
    void CheckParagraphIndex(int32_t Index, bool AllowEnd) const;
    bool OnTag(float X, float Y) const;
    void StartDragSelection() {
        if (OnDragSelection)
            OnDragSelection(*this);
    }
    void DropPointMoved() {
        if (OnDropPointMove)
            OnDropPointMove(*this);
    }
    TCursor HoverCursor(float X, float Y) const;
    void MoveSelectionTo(const TaeSelectionPoint& Point);
    bool ScanLiveSpelling();
    void ForceInvalidateSpelling() {
        if (OnForceInvalidateSpelling)
            OnForceInvalidateSpelling(*this);
    }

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
    bool FScrubExternalFonts = true;
    bool FScrubExternalParagraphAttributes = false;
    bool FImmediateImmutableDrag = false;
    bool FProcessClipboardShortcuts = true;
    TaeSize FDragPixelThreshold{2, 2};
    TPointF FLastDownClick;
    PaeDragBeginner FDragBeginner;
    PaeSpeller FLiveSpeller;
    std::vector<std::pair<std::u16string, int32_t>> FMisspelledWords; // word, position
};
