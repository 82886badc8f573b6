#pragma once
// Slides: their elements, texts, style values with inheritance from the master slide and the
// theme, undo and fold-back texts. A slide owns its elements.
#include "base/core/KT.HighResTimer.h"
#include "base/core/KT.Inspect.h"
#include "base/settings/KT.PropertySet.h"
#include "base/synchronization/KT.EventObj.h"
#include "base/undo/KT.Undo.h"
#include "base/undo/KT.UndoStack.h"
#include "graphics/bitmap/KT.Bitmap.h"
#include "graphics/geometry/KT.VectorRect.h"
#include "presentation/elements/CR.PresentationsUndo.h"
#include "presentation/elements/CR.ShowResources.h"
#include "presentation/elements/CR.SlideElements.h"
#include "presentation/show/CR.PresentationsTypes.h"
#include "presentation/show/CR.RenderPort.h"
#include "presentation/show/CR.SlideAutoSize.h"
#include "presentation/show/CR.SlideElementHost.h"
#include "presentation/show/CR.SlideList.h"
#include "presentation/show/CR.SlidePlaybackPorts.h"
#include "presentation/show/CR.TransitionHandle.h"
#include "presentation/tokens/CR.MessageAlerts.h"
#include "richtext/decl/KT.RichTextServices.h"
#include "richtext/model/KT.AdvEditTextData.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TktShowController;
class TktPresentation;

// Update flags of a slide.
namespace SlideFlags {
inline constexpr uint32_t Changed = 1, MinMaxDims = 2, ThemeConnection = 4, Selection = 8, Invalidate = 16,
                          PlayBack = 32, Thumbnail = 64;
}

// TktPresentationAssignFlag and AssignFlag: presentation/elements/CR.SlideElements.h.

enum class TktSlideAdvanceType : uint8_t { saClick, saAuto, saDelay };

bool IsSlideAction(const std::shared_ptr<IktUndoAction>& Action);

// The plain text of the paragraphs of TemplateStyle (with Exclude, of every other style instead;
// -1: all paragraphs either way): U+2028 and U+2029 become CR LF, other white space but tab a
// space; each paragraph trimmed, joined with CR LF, the whole trimmed.
std::u16string GetParagraphsText(const TaeTextData& Text, int32_t TemplateStyle, bool Exclude);

class TktSlide : public TktBeginEndUndoObject {
public:
    explicit TktSlide(TktSlideList* aOwner);
    ~TktSlide() override;

    void PrepareForDestroy();
    void Lock();
    void UnLock();
    bool TryLock();

    TktSlideList* Owner() const noexcept { return FOwner; }
    void SetOwnerLow(TktSlideList* Value) noexcept { FOwner = Value; }
    TktPresentation* Presentation() const { return FOwner ? FOwner->Presentation() : nullptr; }
    TktShowController* ShowController() const;

    const std::u16string& UID() const noexcept { return Fuid; }
    void SetUID(std::u16string Value) { Fuid = std::move(Value); }
    bool IsBackup() const noexcept { return !Fuid.empty() && Fuid[0] == u'$'; }
    bool Hidden() const noexcept { return FHidden; }
    void SetHidden(bool Value) noexcept { FHidden = Value; }
    int64_t RowID() const noexcept { return FRowID; }
    void SetRowID(int64_t Value) noexcept { FRowID = Value; }
    const std::u16string& Title() const noexcept { return FTitle; }
    void SetTitle(std::u16string Value) { FTitle = std::move(Value); }
    bool IsModifiedTheme() const noexcept { return FIsModifiedTheme; }
    int64_t LayoutRev();
    int64_t ThumbDesiredRev();
    // 1-based position in the presentation; 0 when not in it.
    int32_t SlideNo();
    // Never for a hidden slide, always for the presentation's current slide, else the own flag.
    bool Selected();
    bool SelectedLow() const noexcept { return FSelected; }
    void SetSelected(bool Value);
    void SetSelectedLow(bool Value) noexcept { FSelected = Value; }
    int32_t LayoutFlag() const;
    void SetLayoutFlag(int32_t Value) noexcept { FLayoutFlag = Value; }
    const std::shared_ptr<TktLazyEventObj>& PrepareEvent() const noexcept { return FPrepareEvent; }

    // ---- elements ----
    TktSlideElementList& ElementList() noexcept { return *FElementList; }
    int32_t ElementCount() const { return FElementList->Count(); }
    TktSlideElement* Elements(int32_t Index) const { return FElementList->Get(Index); }
    TktSlideElement* FindElementByUID(const std::u16string& UID) const {
        return FElementList->FindByUID(UID);
    }
    int32_t IndexOfElementByUID(const std::u16string& UID) const;
    TktSlideElement* FindElementByStyleType(TktSlideElementStyleType ElementStyleType) const;
    // Under the slide lock.
    TktSlideElement* GetElementFromType(TktSlideElementType ElementType);
    TktSlideElement* GetElements(int32_t Index) const { return Elements(Index); }
    // Called by an element that is being destroyed: out of the list, not freed.
    void ElementRemoved(TktSlideElement* Item);
    // Inside the controller's bracket: the child slides first when asked, then Changed, then in the
    // editor new min/max dims.
    void ElementsChanged(bool IncludeChildSlides);
    // Logged as "sel-create-element".
    TktSlideElement* CreateElement(TktSlideElementType ElementType, int32_t InsertIndex = -1);
    // Logged as "sel-delete": the action keeps the element; freed when nothing is logged.
    void DeleteElement(int32_t Index);
    // The selected elements, from the last to the first, as one step.
    void DeleteSelectedElements();
    // Takes the painter's resource off, logged as "se-nil-resource"; nothing when not logging.
    void ClearResource(TktSlideElement& Element, TktElementPainterType PainterType);
    // Logged: undo brings back the very elements and drops the new "BACKGROUND" and "AUDIO".
    void ClearElements();
    // The same without any action: a copy logs the whole slide instead.
    void ClearElementsLow();
    // Moves one element, logged; repeats the move on the child slides whose two elements keep
    // the master's order.
    void ReorderElementLow(int32_t CurIndex, int32_t NewIndex);

    // ---- texts ----
    // The element with that uid when it shows text and, with CheckHidden, is not hidden.
    TktSlideElement* GetValidTextElement(const std::u16string& ElementUID, bool CheckHidden) const;
    TktTextResource* GetTextResource(const std::u16string& UID) const;
    TktSlideElement* GetMainTextElement(bool CheckHidden);
    TktTextResource* GetMainTextResource(bool CheckHidden);
    // Title and content of the slide as lists and the fold-back show them; TextStyle is the
    // style number of the title paragraphs.
    void GetMainText(std::u16string& Title, std::u16string& Content, int32_t& TextStyle);
    // The text of every visible text element, each followed by CR LF.
    std::u16string Words() const;
    // What the fold-back shows as the next item: a line (or two) of the next slide.
    std::u16string GetNextBuildText();

    // ---- media title, fold-back texts, mirrors, extent ----
    // An interactive media slide keeps its medium's title in a hidden "TITLE" element.
    void CheckMediaTitle();
    void SetMediaTitle(const std::u16string& Value);
    void RemoveMediaTitle();
    // The next-item, clock and service-interval texts of a fold-back slide, with text resources.
    void CreateFoldBackResources();
    void UpdateFoldBackNextItem(const std::u16string& NextItem, int64_t DurationLeft);
    // Mirrors ("UID#n") of the element take a copy of its text.
    void DuplicateText(TktSlideElement& Element);
    // The context's own extent in screen space, grown by every element's screen rectangle; empty
    // without a presentation or context.
    TktVectorRectF CalculateMinMaxDims(bool aWantPadding);
    TktVectorRectF MinMaxDims();

    // ---- notices ----
    void Changed();
    void ThumbnailChanged();
    // The thumbnail is out of date; the presentation hears of it.
    void SpoilThumbnail();
    void Invalidate();
    void MinMaxDimsChanged();
    void SelectionChangedNotice();
    bool IsShownCurrentSlide();

    // ---- style values ----
    TktPropertySet& StyleProperties() noexcept { return *FStyleProperties; }
    TVariant GetStylePropertyValue(const std::u16string& Section, const std::u16string& FieldName);
    TVariant GetStyleFromDefaults(const std::u16string& Section, const std::u16string& FieldName);
    bool SetStylePropertyValue(const std::u16string& Section, const std::u16string& FieldName,
                               TktFieldType FieldType, const TVariant& Value);
    int32_t GetStylePropertySetLevel(const std::u16string& Section);
    void CheckForChange(const std::u16string& Section);
    void ClearChangedFlag();
    void ApplyStyleProperties(const std::u16string& Section, TktSlide* FromSlide);
    void ResetStyleProperties(const std::u16string& Section);
    void ClearTransitionValues(const std::u16string& Section);
    void CollectTransitionValues(TktPropertySet& Values, const std::u16string& TransitionUID,
                                 const std::u16string& Section);
    // The slide's values of the transition's inputs, with the handle's defaults for the others.
    std::unique_ptr<TktPropertySet> CreateTransitionValues(TktPresentationsTransitionHandle& TransitionHandle,
                                                           const std::u16string& Section);
    TktSlideAdvanceType GetEffectiveSlideAdvanceAction();
    void CalculateProgress();
    bool Looping();
    void SetLooping(bool Value);
    int32_t Level();
    // Not hidden, and no own section differs from what the slide inherits.
    bool IsDefault();
    bool IsThemeDefault() { return IsDefault(); }
    // Share of the slide while a transition runs (0 to 1); scales its audio volume.
    float ViewPercent() const noexcept { return FViewPercent; }
    // Only a change (NaN always is one) touches the elements: their audio volumes are recomputed.
    void SetViewPercent(float Value);
    // The highest volume at which a painter of the slide plays Data.
    int32_t ResourceDataVolume(TktShowResourceData& Data, int32_t ControllerVolume);
    void ResourceDataChanged(TktShowResourceData& Data, uint32_t Flags);
    int64_t Duration() const noexcept { return FDuration; }
    int64_t Progress() const noexcept { return FProgress; }
    // The stopwatch position the progress reads (100-ns units); the playback drives it.
    void SetStopwatchProgress(int64_t Value) noexcept { FStopwatchProgress = Value; }

    // ---- master slide and theme ----
    TktSlide* MasterSlide() const noexcept { return FMasterSlide; }
    void SetMasterSlide(TktSlide* Value);
    void SetMasterSlideLow(TktSlide* Value);
    TktPresentation* Theme() const noexcept { return FTheme; }
    void SetTheme(TktPresentation* Value);
    void SetThemeLow(TktPresentation* Value);
    void SetThemeFieldLow(TktPresentation* Value) noexcept { FTheme = Value; }
    const std::u16string& ThemeSlideUID() const noexcept { return FThemeSlideUID; }
    void SetThemeSlideUID(const std::u16string& Value);
    TktSlideList& ChildSlides() noexcept { return *FChildSlides; }
    // A position set by hand ends the kept spacing of the output's last resize.
    void ClearMaintainSpacing() noexcept { FMaintainSpacing = false; }
    void AddChildSlide(TktSlide* Slide);
    void RemoveChildSlide(TktSlide* Slide);
    void FixThemeElements();
    void FixThemeConnection(bool CheckLock);
    void FixThemeConnectionLow();
    TktSlide* FindMasterSlide(TktPresentation* Theme, const std::u16string& ThemeSlideUID);
    TktSlide* GetBackupSlide();
    void SaveThemeIfNeeded();
    bool RestoreThemeIfNeeded();
    // While its theme is edited: a modified theme slide left with no own change of its level
    // goes back to the theme (True).
    bool RestoreThemeIfNotModifed();
    void Assign(TktSlide* Src, int64_t NewRowID, const std::u16string& NewUID,
                TktPresentationAssignFlags Flags);
    void Assign(TktSlide* Src, TktPresentationAssignFlags Flags) { Assign(Src, 0, u"", Flags); }
    void Merge(TktSlide* Src);
    void InvalidateTextStyles();
    // Every element drops its prepared state.
    void UnPrepared();
    void UpdateCopyrightInfo();
    // Every element reports a change; the child slides' elements that take one of them as their
    // master element report one too.
    void FixChildren();
    // Text elements lay out again with the new fallback fonts.
    void FontFallbacksChanged();
    void UpdateMessageAlerts(TktMessageAlerts* MessageAlert);
    // Visible text elements (only the selected ones for scsSelectedTextElement) in list order.
    void SpellCheckTextResources(IaeSpeller& Speller, IaeSpellerDialogCheck& DialogCheck,
                                 TktSpellCheckScope Scope, bool& Canceled);
    // A song slide whose main text element is the scripture content.
    bool IsScriptureSlide();
    // No visible element reaches into the slide box.
    bool IsBlank();
    // Nothing but its own medium: a single-media kind, or only interactive media and hidden
    // elements.
    bool StandAlone();
    // The title, marked " (modified)" for a modified theme slide.
    std::u16string ThemeTitle() const;
    // Style "TransitionIn" / "AlwaysReset".
    bool AlwaysStartFromBeginning();
    void SetAlwaysStartFromBeginning(bool Value);
    bool FirstSlide() const noexcept { return FFirstSlide; }
    void SetFirstSlide(bool Value) noexcept { FFirstSlide = Value; }
    bool Showing() const noexcept { return FShowing; }
    // Under the slide lock: no painter waits for render data that is not ready.
    bool Ready();
    // When ready, the controller moves the slide on from its delayed state and asks for a frame.
    bool CheckReady();
    // The types of the selected elements, as bits.
    TktSlideElementTypes SelectedTypes() const;
    // The focused element's type; etNone until the editing input gives an element the focus.
    TktSlideElementType FocusedType() const noexcept { return TktSlideElementType::etNone; }
    // The presentation's window scale, zoom and output scale; 1 without a presentation.
    float WindowScale();
    float Zoom();
    float OutputScale();
    // The controller's renderer and its context; null without them.
    IktPresentationsRenderer* Renderer() const;
    std::shared_ptr<IktContext> Context() const;
    // MinMaxDims in world space; empty without a context.
    TktVectorRectF WorldMinMaxDims();
    // The device of the renderer changed: every element's painters are told.
    void DeviceChanged();
    // The painters' resources check their render settings; the resources keep none yet.
    void ValidateRender() {}
    // Every element with a text resource takes the new defaults of TextStyle; the text resources
    // keep no style defaults of their own yet, so only their cached styles are dropped.
    void UpdateTextStyleDefaults(int32_t TextStyle);
    // The nursery alert's text goes to every element; the alert element kind takes it later.
    void UpdateNurseryAlert(const std::u16string& AlertText);

    // ---- coordinates: the presentation's conversions; unchanged without a presentation ----
    TPointF ValToElement(const TPointF& Value, bool ValueZoomed);
    TPointF MouseValToElement(const TPointF& Value, bool ValueZoomed);
    TPointF TargetValToElement(const TPointF& Value);
    TPointF TargetValToScreen(const TPointF& Value, bool ResultZoomed);
    TPointF ElementToValPt(const TPointF& Value, bool ResultZoomed);
    TPointF ElementToVal(const TPointF& Value, bool ResultZoomed);
    TPointF ElementToTargetVal(const TPointF& Value);
    TPointF MouseToElement(const TPointF& MousePoint);
    TktVectorRectF ScreenToElement(const TktVectorRectF& ScreenRect);
    TktVectorRectF ElementToMouse(const TktVectorRectF& ElementDims);
    TktVectorRectF ElementToScreen(const TktVectorRectF& ElementDims);
    TktVectorRectF ElementToWorld(const TktVectorRectF& ElementDims);
    TktVectorRectF ElementToWorldPaint(const TktVectorRectF& ElementDims);
    TktVectorRectF WorldToElement(const TktVectorRectF& ElementDims);
    // The slide shows interactive media (its background or audio painters say so).
    bool Interactive();
    void ResetThemeChanged() {}
    void FixScriptureElementsLow() {}
    // The next showing starts from the beginning and the slide no longer waits for the operator.
    void ResetSlideToStart();
    int32_t RestartCount() const noexcept { return FRestartCount; }
    // Every element is prepared.
    bool Prepared() const;
    bool WaitingForUserAction() const noexcept { return FWaitingForUserAction; }
    // Copies Src's content, keeping its own row id and uid.
    void CopySlide(TktSlide* Src);
    // A copy of the element appended to this slide.
    TktSlideElement* CopyElement(const TktSlideElement& Element);
    void UnSelectElements();

    // ---- undo ----
    bool BeginUndo(bool AllowExtend, const std::u16string& Tag, const std::u16string& Caption);
    void EndUndo();
    void BeginUndoLog_External() noexcept { ++FLoggingUndoAction; }
    void EndUndoLog_External() noexcept { --FLoggingUndoAction; }
    bool CanExtendUndo(const std::u16string& Tag) const;
    std::shared_ptr<IktUndoActionPropSet> NewSlideAction(const std::u16string& Name,
                                                         const std::u16string& Caption);
    bool UndoAction(const std::shared_ptr<IktUndoAction>& Action) override;
    bool RedoAction(const std::shared_ptr<IktUndoAction>& Action) override;
    bool FindUndoObject(const TGUID& ID, std::shared_ptr<IktUndoAwareObject>& UndoAwareObject) override;
    using TktBeginEndUndoObject::InitUndoStackInfo;
    void InitUndoStackInfo(const std::shared_ptr<IktUndoStack>& UndoStack) override;
    void LogAllProperties(bool Before);
    void LogSectionProperties(const std::u16string& Section, bool Before);
    void LogChildAddOrRemove(TktSlide* Child, bool Removed);
    // Marks a selection value change of Field: First before the elements change, else after.
    void LogSetSelectionValue(const std::u16string& Field, bool First);
    // Takes a hidden theme element out of the slide into an undo action; freed without one.
    void FreeThemeElement(TktSlideElement* Element);
    // Moves the resource of one painter layer from Source to Dest, logged.
    void MoveElementResource(TktSlideElement* Source, TktSlideElement* Dest,
                             TktElementPainterType PainterType);
    int32_t PlayBackChangeCount() const noexcept { return FPlayBackChangeCount; }
    bool Destroying() const noexcept { return FDestroying; }

protected:
    void DoUpdate(uint32_t Flags) override;

private:
    friend class TktPresentation;
    friend class TPresentationUndoRecords;
    friend class TSlideUndoRecords;

    bool UndoRedo(const std::shared_ptr<IktUndoAction>& Action, bool Undo);
    // A "sel-create-element" action for an element already in the list.
    void LogElementCreated(TktSlideElement* Element);
    // The selection value Field changed again: playback attributes or volumes follow it.
    void SelectionValueChanged(const std::u16string& Field);
    void PlayBackAttributesChanged();
    bool HasOwnValue(const std::u16string& Section, const std::u16string& FieldName) const;
    TktPropertySet* OwnSection(const std::u16string& Section, bool Create);
    void StampRevision(const std::u16string& Section);
    std::u16string TransitionUID(const std::u16string& Section);
    void MatchElementsToMaster();
    // The elements of Src as this slide's output shows them; may change the theme slide uid.
    void CopyElementsForOutput(TktSlide* Src, TktPresentationAssignFlags Flags,
                               std::u16string& ThemeSlideUID);
    bool CopyFoldBackText(TktSlide* Src, const std::u16string& UID, bool Hide);
    void AddTargetElement(const std::u16string& UID, TktSlideElementStyleType StyleType);
    void CopyAltOutputElements(TktSlide* Src);
    void CopyMediaElements(TktSlide* Src, const std::vector<std::u16string>& Except);
    void BringInMasterElements();
    void InsertMasterCopy(TktSlideElement* MasterElement, int32_t Index);
    TktSlideElement* FindMasterElement(TktSlideElement* Element) const;

    TktSlideList* FOwner;
    bool FDestroying = false;
    TktSlide* FMasterSlide = nullptr;
    std::unique_ptr<TktSlideElementList> FElementList;
    std::u16string Fuid;
    bool FHidden = false;
    int32_t FLayoutFlag = 0;
    bool FShowing = false;
    bool FFirstSlide = false;
    bool FSelected = false;
    int64_t FRowID = 0;
    int64_t FLayoutRev;
    int64_t FThumbRev;
    int64_t FThumbDesiredRev;
    std::unique_ptr<TktPropertySet> FStyleProperties;
    std::vector<std::u16string> FCheckForChangeSections;
    bool FSpoilLayoutRev = false;
    bool FSpoilThumbRev = false;
    bool FWantFixThemeConnection = false;
    bool FWantFixThemeElements = false;
    std::shared_ptr<TktLazyEventObj> FPrepareEvent;
    TktPresentation* FTheme = nullptr;
    std::u16string FThemeSlideUID;
    bool FIsModifiedTheme = false;
    std::unique_ptr<TktSlideList> FChildSlides;
    float FViewPercent = 0;
    int64_t FDuration = 0;
    int64_t FProgress = 0;
    int64_t FStopwatchProgress = 0;
    bool FWantGotoStart = false;
    bool FWaitingForUserAction = false;
    int32_t FRestartCount = 0;
    bool FInDuplicateText = false;
    int32_t FPlayBackChangeCount = 0;

public:
    // The elements' reference geometry is recorded.
    bool FMaintainSpacing = false;

private:
    TktVectorRectF FMinMaxDims;
    std::u16string FTitle;
    int32_t FLoggingUndoAction = 0;

    // ---- the elements' way up to the slide ----
public:
    // What the slide's elements reach the presentation, controller and renderer through.
    IktElementHost& ElementHost() noexcept { return *FElementHost; }

private:
    friend class TktSlideElementHost;
    std::unique_ptr<TktSlideElementHost> FElementHost;

    // ---- text auto-size and slide services ----
public:
    // Fits the visible auto-sizing text elements whose margins or text styles changed, alone or
    // with the same element of every slide of the master slide; True when an element changed in
    // the editor. False without a show controller.
    bool AutoSizeTextElements();
    // The same for a caller that holds the model lock through LeaveHeld: that hold is left while
    // the pass holds the lock itself, and taken back before the pass lets go.
    bool AutoSizeTextElements(TktShowController* LeaveHeld);
    // In an update bracket, the elements marked obsolete go, from the last to the first.
    void DeleteObsoleteElements();
    std::u16string NextUIDMirror(const std::u16string& SourceUID) const {
        return FElementList->NextUIDMirror(SourceUID);
    }
    // The slide's state for diagnostics, one object.
    void InspectProps(IInspectWriter& Writer);

private:
    bool FitTextElements(TktAutoSizeElementItems& Items);
    // Element's group (the same uid on every child slide of Master) takes one scale.
    bool NormalizeTextGroup(TktSlideElement& Element, TktSlide& Master, TktAutoSizeElementItems& Items);

    // ---- showing, playback position, builds and live elements ----
public:
    // A render state took the slide: start position, elements played with "prepare show".
    void PrepareShow();
    // The slide becomes (stops being) visible on the controller's output.
    void ShowSlide();
    void HideSlide();
    // Once per showing: from the beginning, or from the bookmark when one is stored and either
    // forced or not overridden by starting from the beginning.
    void SetStartPosition();
    // Back to the beginning; the timer runs again unless NoStart.
    void RestartPlayBack(bool NoStart);
    void ResumeAtBookMark(bool NoStart);
    void StoreBookMark();
    // This slide continues where Slide is.
    void SetStartPlayBackBookMarks(TktSlide* Slide);
    void StartSlideTimer();
    void PauseSlideTimer();
    void PlaySlide(uint32_t Flags);
    void PauseSlide(uint32_t Flags);
    void ResumeFromWaiting() { PlaySlide(PlayFlags::Operator); }
    // Update flag 32: the painters pass their repeat and interactive settings to their media.
    void PlayBackSettingsChanged();
    void StopSlide();
    void PlayPrev();
    void PlayNext();
    bool SeekStart(bool Rewinding);
    void SeekEnd();
    void ProgressStart();
    void ProgressEnd();
    void SetElementsAtEndOfSlide();
    // One build step back or forward; else the previous or next slide.
    void PrevBuild();
    void NextBuild();
    // The live elements and their data exist only on the live main output.
    TktSlideElement* GetLivePowerPointElement();
    TktSlideElement* GetLiveWebElement();
    TktSlideElement* GetLiveBuildVideoControlElement();
    TktSlideElement* GetLiveBuildVideoElement();
    TktShowResourceData* GetLivePowerPointResourceData();
    TktShowResourceData* GetLiveWebResourceData();
    TktShowResourceData* GetLiveBuildVideoResourceData();
    TktShowResourceData* GetLiveBuildVideoControllerResourceData();
    TktShowResourceData* GetLiveBuildResourceData();
    // The render data of the first element that plays a DVD title.
    TktShowResourceData* GetDVDResourceData();
    // Before preparing, the elements acquire the render data they need now.
    void InitResourceData();
    void LockPaint() noexcept { ++FLockPaintCount; }
    void UnLockPaint() noexcept { --FLockPaintCount; }
    int32_t LockPaintCount() const noexcept { return FLockPaintCount.load(); }
    void UnFocusElements();
    void NotifyElementsHidden();
    // Offered from the top down; True when an element took it.
    bool InsertText(const std::u16string& Text);
    void VolumeChanged();
    bool BookMarkValid() const noexcept { return FBookMarkValid; }
    bool ForceBookMark() const noexcept { return FForceBookMark; }
    void SetForceBookMark(bool Value) noexcept { FForceBookMark = Value; }
    int64_t PlayBackBookMark() const noexcept { return FPlayBackBookMark; }
    bool SlideStartPosSet() const noexcept { return FSlideStartPosSet; }
    bool SlideTimerRunning() const noexcept { return FSlideTimerRunning; }
    bool SlideAdvanceStarted() const noexcept { return FSlideAdvanceStarted; }
    // The slide's position; the elements follow it.
    void SetProgress(int64_t Value);

private:
    TktShowResourceData* LiveData(TktSlideElement* Element, TktLiveDataKind Kind);
    bool OnLiveMainOutput();
    TktHighResTimer FStartTime;
    bool FSlideTimerRunning = false;
    bool FSlideStartPosSet = false;
    bool FSlideAdvanceStarted = false;
    bool FBookMarkValid = false;
    bool FForceBookMark = false;
    int64_t FPlayBackBookMark = 0;
    std::shared_ptr<IMemoryStream> FPlayBackDVDBookMark;
    std::atomic<int32_t> FLockPaintCount{0};

    // ---- preparation for showing ----
public:
    // Prepares the slide for painting under the model lock; InThread: on the controller's prepare
    // worker, which may abort it and during which text auto-size runs without the lock.
    void PrepareSlide(bool InThread);
    // One more (less) acquire count on the shared render data of every element.
    void AcquireResourceData() { FElementList->AquireResourceData(); }
    void ReleaseResourceData() { FElementList->ReleaseResourceData(); }
    // True when the prepare event was set within TimeOut milliseconds.
    bool WaitForPrepareEvent(uint32_t TimeOut);
    bool HasDVD();
    // The message-alert elements take their queue's current message again.
    void RefereshMessageAlerts();
    // The next preparation prepares every element again.
    void SetForcePrepare(bool Value) noexcept { FForcePrepare = Value; }
    bool ForcePrepare() const noexcept { return FForcePrepare; }

private:
    // The fold-back clock and service-interval elements: their tokens take the presentation's
    // formats, and an empty one gets its token.
    void RefreshFoldBackTokens();
    bool FForcePrepare = false;

    // ---- painting, editing overlay and snap guides ----
public:
    // Into the current render target. LayerSelector: 0 every element, 1 only "BACKGROUND", 2 all
    // but it; BackgroundOnly (a cleared slide) acts as 1. Nothing while the paint lock is held.
    void PaintSlide(bool BackgroundOnly, int32_t LayerSelector);
    // The elements PaintSlide paints, in order; a live window's element in a transition comes first
    // and again in its place.
    std::vector<TktSlideElement*> PaintList(bool BackgroundOnly, int32_t LayerSelector);
    // The editing overlay of the selected elements, of the elements that show nothing, and of every
    // element while a theme is edited.
    void PaintSelection();
    std::vector<TktSlideElement*> SelectionList();
    // While the mouse drags: the correction that puts the dragged edge or centre on the nearest
    // edge or centre of another element or screen slice (0 along an axis with none in reach);
    // with Paint the lines of exact alignments are drawn.
    TPointF SnapGuides(bool Paint);
    // The presentation's output rectangle in surface pixels; empty without a presentation.
    TktVectorRectF OutputRect();
    // The slide's own thumbnail and the layout revision it shows.
    TktBitmap& Thumbnail() noexcept { return *FThumbnail; }
    int64_t ThumbRev() const noexcept { return FThumbRev; }
    void SetThumbRev(int64_t Value) noexcept { FThumbRev = Value; }

private:
    std::unique_ptr<TktBitmap> FThumbnail = std::make_unique<TktBitmap>();
};

// How many side-by-side screens an output of that size spans: equal slices with an aspect of at
// most 2:1, at most 6.
int32_t ScreenSliceCount(float Width, float Height);
