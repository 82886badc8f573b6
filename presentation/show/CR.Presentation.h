#pragma once
// Presentations: their slides, themes, metadata, undo, clipboard and output geometry, and the
// process-wide defaults behind their style values. A presentation owns its slide list and its
// theme list.
#include "base/core/KT.Inspect.h"
#include "base/core/KT.TypInfo.h"
#include "base/settings/KT.PropertySet.h"
#include "base/synchronization/KT.EventObj.h"
#include "base/undo/KT.Undo.h"
#include "base/undo/KT.UndoStack.h"
#include "data/models/CR.PresentationDefs.h"
#include "graphics/bitmap/KT.Bitmap.h"
#include "graphics/helpers/KT.DPIHelper.h"
#include "presentation/elements/CR.PresentationsTextDefaults.h"
#include "presentation/elements/CR.ShowResources.h"
#include "presentation/elements/CR.SlideElements.h"
#include "presentation/show/CR.ClipboardPort.h"
#include "presentation/show/CR.OutputDims.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.PresentationsTypes.h"
#include "presentation/show/CR.RenderPort.h"
#include "presentation/tokens/CR.MessageAlerts.h"
#include "presentation/tokens/CR.Tokens.h"
#include "richtext/decl/KT.RichTextServices.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class TktShowController;
class TktSlideList;
class TktSlide;
class TaeTextBuilder;

// Update flags of a presentation.
namespace PresentationFlags {
inline constexpr uint32_t Changed = 1, MinMaxDims = 2, Selection = 4, ChangedLoading = 8,
                          ThemeConnection = 16, ThemeConnectionSlides = 32, Invalidate = 64,
                          CopyrightInfo = 128, Thumbnail = 256, CurrentSlide = 512;
}

class TktPresentation : public TktBeginEndUndoObject {
public:
    TktPresentation(TktPresentationList* AOwner, TPresentationKind APresentationType);
    TktPresentation(TktPresentationList* AOwner, int32_t APresentationTypeOrd);
    ~TktPresentation() override;

    // ---- lock ----
    void Lock();
    void UnLock();
    // False without a controller.
    bool TryLock();
    bool WaitForPaintEvent(uint32_t TimeOut);
    void SetPaintEvent() { FPaintEvent->SetEvent(); }
    // Render states on the render threads and the prepare worker take and drop it concurrently.
    void AquireDeleteLock() noexcept { ++FDeleteLockCount; }
    void ReleaseDeleteLock() noexcept { --FDeleteLockCount; }
    int32_t DeleteLockCount() const noexcept { return FDeleteLockCount.load(); }
    // The prepare worker holds the presentation while it prepares one of its slides, also while
    // it leaves the model lock inside: the presentation is freed only once every hold is let go.
    void AquirePrepareHold();
    void ReleasePrepareHold();
    const std::shared_ptr<TktLazyEventObj>& PaintEvent() const noexcept { return FPaintEvent; }

    // ---- place ----
    TktPresentationList* Owner() const noexcept { return FOwner.load(); }
    void SetOwnerLow(TktPresentationList* Value) noexcept { FOwner = Value; }
    TktShowController* ShowController() const {
        TktPresentationList* owner = FOwner.load();
        return owner ? owner->ShowController() : nullptr;
    }
    // A theme walks up to the presentation that owns its theme list.
    TktPresentation* TopPresentation();
    // The top presentation's density helper; a theme keeps using it whatever it is given.
    std::shared_ptr<IktDPIHelper> DPIHelper();
    void SetDPIHelper(std::shared_ptr<IktDPIHelper> Value);
    TktPresentationList& Themes() noexcept { return *FThemes; }
    TktSlideList& SlideList() noexcept { return *FSlideList; }
    // The presentation's own global values; only the "GLOBAL" theme's are used.
    TktPropertySet& GlobalsPtr() noexcept { return *FGlobals; }
    // The global theme's values; nullptr without a global theme.
    TktPropertySet* Globals();
    TktTokenData& TokenData() noexcept { return *FTokenData; }
    // A message alert shows its own token values: they replace the presentation's, in edit mode,
    // and the theme values are no longer merged in.
    void SetMessageTokenData(const TktTokenData& Source);
    // The resolved text defaults shared by hash by its elements while no show controller has them.
    const std::shared_ptr<TktTextDefaultHashTable>& TextDefaultHashTable() const noexcept {
        return FTextDefaultHashTable;
    }

    // ---- identity and kind ----
    const std::u16string& UID() const noexcept { return Fuid; }
    void SetUID(std::u16string Value) { Fuid = std::move(Value); }
    const std::u16string& RevUID() const noexcept { return FRevUID; }
    void SetRevUID(std::u16string Value) { FRevUID = std::move(Value); }
    const std::u16string& GlobalUID() const noexcept { return FGlobalUID; }
    void SetGlobalUID(std::u16string Value) { FGlobalUID = std::move(Value); }
    int64_t dbid() const noexcept { return Fdbid; }
    void Setdbid(int64_t Value) noexcept { Fdbid = Value; }
    bool Deleted() const noexcept { return FDeleted; }
    void SetDeleted(bool Value) noexcept { FDeleted = Value; }
    bool Ready() const noexcept { return FReady; }
    void SetReady(bool Value) noexcept { FReady = Value; }
    bool Modified() const noexcept { return FModified; }
    bool ForceStyles() const noexcept { return FForceStyles; }
    void SetForceStyles(bool Value) noexcept { FForceStyles = Value; }
    bool Looping() const noexcept { return FLooping; }
    void SetLooping(bool Value) noexcept { FLooping = Value; }
    int32_t PresentationTypeOrd() const noexcept { return FPresentationType; }
    TPresentationKind PresentationType() const;
    void SetPresentationType(TPresentationKind Value) noexcept {
        FPresentationType = static_cast<int32_t>(Value);
    }
    TcrPPTState pptState() const;
    void SetpptStateOrd(int32_t Value) noexcept { FpptState = Value; }
    int64_t LayoutRev();
    void SetLayoutRev(int64_t Value) noexcept;
    int64_t ThumbRev() const noexcept { return FThumbRev; }
    void SetThumbRev(int64_t Value) noexcept { FThumbRev = Value; }
    TktBitmap& Thumbnail() noexcept { return *FThumbnail; }
    bool WantThumbnail() const noexcept { return FWantThumbnail; }
    void SetWantThumbnail(bool Value) noexcept { FWantThumbnail = Value; }
    int64_t ThumbDesiredRev();
    bool IsTheme() const {
        TktPresentationList* owner = FOwner.load();
        return owner && owner->IsThemeList();
    }
    bool IsThemeEditor() const;
    bool IsThemeEdit() const { return IsTheme() || IsThemeEditor(); }
    bool IsThemeType() const;
    bool IsGlobal() const { return Fuid == u"GLOBAL"; }
    bool IsBlankTheme() const { return Fuid == u"BLANK"; }
    int32_t Level() const;
    std::u16string ContentUID() const;
    TktPresentationDisplayType DisplayType() const;
    // The output kind of a presentation without a controller.
    void SetDisplayTypeLow(TktPresentationDisplayType Value) noexcept { FDisplayType = Value; }
    bool IsCurrentPresentation();
    TktPresentation* DominantTheme();
    // The default theme of the kind's family.
    TktPresentation* BlankTheme() const;
    bool IsThemeInUse(TktPresentation* Theme);

    // ---- metadata (logged for undo) ----
    const std::u16string& Title() const noexcept { return FTitle; }
    void SetTitle(const std::u16string& Value);
    const std::u16string& Author() const noexcept { return FAuthor; }
    void SetAuthor(const std::u16string& Value);
    const std::u16string& Copyright() const noexcept { return FCopyright; }
    void SetCopyright(const std::u16string& Value);
    const std::u16string& Administrator() const noexcept { return FAdministrator; }
    void SetAdministrator(const std::u16string& Value);
    const std::u16string& ReferenceNumber() const noexcept { return FReferenceNumber; }
    void SetReferenceNumber(const std::u16string& Value);
    const std::u16string& Description() const noexcept { return FDescription; }
    void SetDescription(std::u16string Value) { FDescription = std::move(Value); }
    const std::u16string& Tags() const noexcept { return FTags; }
    void SetTags(std::u16string Value) { FTags = std::move(Value); }
    const std::u16string& Notes() const noexcept { return FNotes; }
    void SetNotes(std::u16string Value) { FNotes = std::move(Value); }
    int64_t VendorID() const noexcept { return FVendorID; }
    void SetVendorID(int64_t Value) noexcept { FVendorID = Value; }
    int32_t ErrorNo() const noexcept { return FErrorNo; }
    void SetErrorNo(int32_t Value) noexcept { FErrorNo = Value; }
    int32_t OrderIndex() const noexcept { return FOrderIndex; }
    void SetOrderIndex(int32_t Value) noexcept { FOrderIndex = Value; }
    TDateTime ModifiedDate() const noexcept { return FModifiedDate; }
    void SetModifiedDate(TDateTime Value) noexcept { FModifiedDate = Value; }
    // The song's licence text: "COPYRIGHT" of slide "SONG", "Song_Copyright_Attributes" /
    // "License_Info"; empty when either is missing.
    std::u16string LicenseInfo();
    int32_t ProviderID() const noexcept { return FProviderID; }
    void SetProviderID(int32_t Value);
    bool AutoTheme() const noexcept { return FAutoTheme; }
    void SetAutoTheme(bool Value);
    const std::u16string& AspectRatioStr() const noexcept { return FAspectRatioStr; }
    void SetAspectRatioStr(const std::u16string& Value);

    // ---- notices ----
    void Changed();
    void ThumbnailChanged();
    void Invalidate();
    void SelectionChangedNotice();
    void CurrentSlideChanged();
    void MinMaxDimsChanged();
    void UpdateCopyrightInfo();
    void BeginLoad();
    void EndLoad();
    bool Loading() const;

    // ---- slides ----
    int32_t SlideCount();
    int32_t VisibleSlideCount();
    int32_t BackupSlideCount();
    TktSlide* GetSlide(int32_t Index);
    // Replaces the slide at Index by the list's rules.
    void PutSlide(int32_t Index, TktSlide* Value);
    int32_t NonBackupSlideCount();
    int32_t IndexOfSlideByID(int64_t aRowID);
    TktSlide* FindSlideByID(int64_t aRowID);
    // Among the slides that are not hidden; -1 when absent or hidden.
    int32_t VisibleIndexOfSlideByID(int64_t aRowID);
    // Every slide's changed-section marks.
    void ClearChangedFlag();
    int32_t CurrentSlideNum() const noexcept { return FCurrentSlideNum; }
    void SetCurrentSlideNum(int32_t Value);
    void SetCurrentSlideNumLow(int32_t Value);
    TktSlide* CurrentSlide();
    void SetCurrentSlide(TktSlide* Value);
    void SetCurrentSlideLow(TktSlide* Value);
    TktSlide* CreateSlide();
    // The same append without making it current; the master is linked later by theme-connection
    // repair, not here.
    TktSlide* CreateSlide(TktSlide* MasterSlide);
    TktSlide* CreateSlideAtIndex(int32_t Index, bool Themed);
    TktSlide* AddOrReplaceSlide(TktSlide* aSlide, bool Merge, bool SelectionCopy);
    // One new slide behind the current one, or copies of the selected slides behind the last of
    // them; the (last) new slide becomes current.
    TktSlide* AddSlide(bool DuplicateSelected);
    void UnSelectSlides();
    // The current slide, and its selected element types and focused type (empty and etNone
    // without one).
    TktSlide* SelectedSlide() { return CurrentSlide(); }
    // Locked: the OR of the levels of the selected visible slides; 0 when none.
    int32_t SelectedLevel();
    // Locked: the row ids of the selected slides in list order.
    std::vector<int64_t> GetSelectedRowIDs();
    // Locked: a slide is selected exactly when its row id is in SelectedIDs.
    void UpdateSelected(const std::set<int64_t>& SelectedIDs);
    // A selection bracket: the outermost one opens one undo sequence, tag "ua-generic-selection",
    // that a run of gestures extends.
    void BeginSelectionUpdate(bool AllowExtend, const std::u16string& Caption);
    void EndSelectionUpdate(bool CheckDeleteObsolete);
    // Locked: the visible slides drop their elements marked obsolete; elements carry no such mark
    // yet, so there is nothing to drop.
    // Locked: every visible slide deletes its elements marked obsolete.
    void DeleteObsoleteElements();
    TktSlideElementTypes SelectedTypes();
    TktSlideElementType FocusedType();
    // Src's visible slides inserted at Index, logged as one step; Index ends behind them.
    void AddPresentationAtIndex(TktPresentation* Src, int32_t& Index, bool ReUseRowIDs);
    // ---- presentation clipboard ----
    bool CanCopySelectedSlides();
    bool CanCopySelectedElements();
    bool CanCutSelectedElements() { return CanCopySelectedElements(); }
    bool CanPasteElements();
    void CopySelectedElementsToClipboard();
    void CopySelectedSlidesToClipboard();
    void CutSelectedElementsToClipboard();
    void PasteElements(bool FlattenSource);
    // ---- builds and progress ----
    void PrevBuild();
    void NextBuild();
    bool AtBegOfBuilds();
    bool AtEndOfBuilds();
    void ResetSlidesToStart();
    // "Title", "SlideCount" and "Slides" (each slide's uid and row id) for diagnostics.
    void InspectProps(IInspectWriter& Writer);
    // Progress and automatic advance of the current slide; True when there was news to report.
    bool CalculateProgress(bool WantAction, bool UpdateController);
    void MoveSlide(int32_t CurIndex, int32_t NewIndex);
    void DeleteSlide(int32_t Index);
    void ClearSlideListWithLog();
    // Takes the slide out of the list, clearing the render states that show it; frees it when the
    // list owns it.
    void RemoveSlide(TktSlide* Slide);
    void ExtractSlide(TktSlide* Slide);
    int32_t IndexOfSlideByUID(const std::u16string& UID);
    TktSlide* FindSlideByUID(const std::u16string& UID);
    bool ContainsDuplicateUIDs();
    void Assign(TktPresentation* Src, bool Deep, bool SelectionCopy);
    void Merge(TktPresentation* Src);
    void FirstSlide();
    void LastSlide();
    void PrevSlide();
    void NextSlide(bool ForceRestart = false);
    void UpdateRowIDsAndSelected(TktPresentation* Presentation, bool WantSelection);
    void DeviceLost();
    // Every slide is told the graphics device changed.
    void DeviceChanged();
    void MarkElementsResizing();
    // The controller's renderer and its context; null without them.
    IktPresentationsRenderer* Renderer() const;
    std::shared_ptr<IktContext> Context() const;
    // The playback abilities of what is shown; the controller computes them with the playback.
    TktPlayBackAttributes PlayBackAttributes() const noexcept { return FPlayBackAttributes; }
    void SetPlayBackAttributes(TktPlayBackAttributes Value) noexcept { FPlayBackAttributes = Value; }
    // The sum over the slides of the loudest element playing Data; 0 without controller or
    // when the controller is muted.
    int32_t ResourceDataVolume(TktShowResourceData& Data);
    // Hands the data's change flags to the themes, then to every painter using it.
    void ResourceDataChanged(TktShowResourceData& Data, uint32_t Flags);
    // A new empty resource of the type, through the loader's factory.
    static std::unique_ptr<TktShowResource> CreateResource(TktShowResourceType ResourceType,
                                                           std::u16string UID);
    // A text resource installed on the element's foreground; with a builder it takes its text.
    static TktShowResource* CreateTextResource(TktSlideElement& Element, std::u16string UID,
                                               TaeTextBuilder* TextBuilder);

    // ---- themes ----
    TktPresentation* GlobalTheme();
    // GlobalTheme without the lock.
    TktPresentation* GlobalThemeInternal();
    // The theme a slide at Index would take: the auto theme of the kind, else the global theme.
    TktPresentation* NearestTheme(int32_t Index);
    // During a reconnection pass: neither the theme list nor any slide has a theme.
    bool NoThemeToFind() const noexcept { return FNoThemeToFind; }
    TktPresentation* GetNearestTheme(int32_t SlideIndex) { return NearestTheme(SlideIndex); }
    void FixThemeConnection(bool CheckLock);
    void FixThemeConnectionSlides(bool CheckLock);
    // Global theme first, then the other themes, then the own slides; connections before elements.
    void DoFixThemeConnection();
    bool InFixThemeConnection() const noexcept { return FInFixThemeConnection; }
    void DeleteThemeIfNotUsed(TktPresentation* Theme);
    // Every slide's pending theme reconnection mark.
    void SetWantFixThemeConnection(bool Value);
    // Applies a global theme and a default theme (either may be nullptr) as one undo step.
    void UpdateTheme(TktPresentation* AGlobalTheme, TktPresentation* DefaultTheme, bool ResetLayout);
    // A theme takes a new version of itself; the slides using it stay attached.
    void ReApply(TktPresentation* Src);
    // Hands the presentation to the theme defaults, which fill a theme's placeholders.
    virtual void ThemeContextChanged();
    bool HasAnyModifiedThemeSlides();
    // Title, with " (modified)" when theme slides were edited; empty for other presentations.
    std::u16string ThemeTitle();
    // The slide that stands for the presentation in thumbnails.
    TktSlide* ThumbSlide();
    void SpoilThumbnail() noexcept { FSpoilThumbRev = true; }
    void ForceThumbnailUpdates();
    void UnprepareSlides();
    // Every slide's elements report a change, reaching the child slides' elements they master.
    void FixChildSlides();
    void FontFallbacksChanged();
    // Every slide hands the queue to its "MESSAGE_ALERT" element.
    void SetOrUpdateMessageAlerts(TktMessageAlerts* MessageAlerts);
    // All slides, or only the current one for the narrower scopes; stops once Canceled.
    void SpellCheckTextResources(IaeSpeller& Speller, IaeSpellerDialogCheck& DialogCheck,
                                 TktSpellCheckScope Scope, bool& Canceled);
    // The theme token values must be merged before they are used; a theme flags its owner too.
    void WantFixTokens();
    bool FixTokensWanted() const noexcept { return FWantFixTokens; }
    // When wanted: the token data of the master slides' presentations, each fixed first, rolled
    // up into this presentation's, in slide order.
    void FixTokens();
    // The theme of the top presentation's theme list with Theme's uid and revision; made as a deep
    // copy of Theme when missing (nullptr when this presentation is a theme itself). A found
    // theme merges Theme unless Assigning.
    TktPresentation* ThemeLike(TktPresentation* Theme, bool Assigning);
    std::vector<TktSlide*>& ChildSlides() noexcept { return FChildSlides; }
    // Logs a child slide joining (IsRemoved false) or leaving the slides that take this theme.
    void LogChildSlideChange(TktSlide* Slide, bool IsRemoved);
    void AddChildSlide(TktSlide* Slide);
    void RemoveChildSlide(TktSlide* Slide);
    int32_t SlideThemeSetCount() const noexcept { return FSlideThemeSetCount; }
    void IncSlideThemeSetCount() noexcept { ++FSlideThemeSetCount; }
    // Detaches Theme from the theme list into Action, which then owns it.
    void MoveThemeToLimbo(TktPresentation* Theme, const std::shared_ptr<IktUndoActionPropSet>& Action);
    int32_t UndoLimboCount() const noexcept { return static_cast<int32_t>(FUndoLimboListLow.size()); }
    // The Group / Section set of the global values, else of the presentation defaults; nullptr
    // when neither has it.
    TktPropertySet* GetGlobalStylePropertySet(const std::u16string& Group, const std::u16string& Section);
    // Group / Section / Field of the global values, else of the presentation defaults, else empty.
    TVariant GetGlobalStylePropertyValue(const std::u16string& Group, const std::u16string& Section,
                                         const std::u16string& Field);
    // False without a global theme; a change of group "P" is a change of the presentation.
    bool SetGlobalStylePropertyValue(const std::u16string& Group, const std::u16string& Section,
                                     const std::u16string& Field, TktFieldType FieldType,
                                     const TVariant& Value);
    bool MessageAlertOptionEnabled();
    void SetMessageAlertOptionEnabled(bool Value);
    int32_t MessageScrollSpeed();
    void SetMessageScrollSpeed(int32_t Value);
    // A new revision: new revision uid, not modified, revisions drawn again.
    void UpdateRevision();
    bool IsDefault();
    bool IsThemeDefault();
    bool IsSongDefault();
    // The words of every slide, each followed by two CR LF.
    std::u16string Words();

    // ---- undo ----
    bool BeginUndo(bool AllowExtend, const std::u16string& Tag, const std::u16string& Caption);
    void EndUndo();
    void BeginUndoLog_External() noexcept { ++FLoggingUndoAction; }
    void EndUndoLog_External() noexcept { --FLoggingUndoAction; }
    bool CanExtendUndo(const std::u16string& Tag) const;
    std::shared_ptr<IktUndoActionPropSet> NewPresentationAction(const std::u16string& Name,
                                                                const std::u16string& Caption);
    // The last action of the open sequence when it is this presentation's action Name: taken off
    // the stack and handed back, so that the next one can carry on from it. Null otherwise.
    std::shared_ptr<IktUndoActionPropSet> TakeLastPresentationAction(const std::u16string& Name);
    static bool IsPresentationAction(const std::shared_ptr<IktUndoAction>& Action);
    bool UndoAction(const std::shared_ptr<IktUndoAction>& Action) override;
    bool RedoAction(const std::shared_ptr<IktUndoAction>& Action) override;
    bool FindUndoObject(const TGUID& ID, std::shared_ptr<IktUndoAwareObject>& UndoAwareObject) override;
    using TktBeginEndUndoObject::InitUndoStackInfo;
    void InitUndoStackInfo(const std::shared_ptr<IktUndoStack>& UndoStack) override;
    void LogStringProperty(const std::u16string& Field, const std::u16string& Caption,
                           const std::u16string& Before, const std::u16string& After);
    void LogIntProperty(const std::u16string& Field, const std::u16string& Caption, int32_t Before,
                        int32_t After);

    // ---- output geometry ----
    TRect OutputSize() const;
    void SetOutputSize(const TRect& Value);
    TRect TargetSize() const;
    void SetTargetSize(const TRect& Value);
    const TRect& ActualTargetSize() const noexcept { return FActualTargetSize; }
    int32_t OutputWidth() const;
    int32_t OutputHeight() const;
    double OutputAspect() const;
    int32_t TargetArea() const;
    double AspectRatio() const noexcept { return FAspectRatio; }
    const TktContextAspectDims& AspectDims() const noexcept { return FAspectDims; }
    void CalculateAspectDims();
    // As the first computation: nothing recorded from an earlier one.
    void RecalculateAspectDims() {
        FCalculateAspectDimsInited = false;
        CalculateAspectDims();
    }
    // Every slide not recorded yet records its elements' geometry in value space.
    void RecordMaintainSpacing();
    // An element that constrains its dims gets back its recorded shape, centred where it was.
    void RefitElement(TktSlideElement& Element);
    void OutputSizeChanged();
    TPointF ValToElement(const TPointF& Value, bool ValueZoomed);
    TPointF MouseValToElement(const TPointF& Value, bool ValueZoomed);
    TPointF MouseToElement(const TPointF& MousePoint);
    TPointF ElementToValPt(const TPointF& Value, bool ResultZoomed);
    TPointF ElementToVal(const TPointF& Value, bool ResultZoomed);
    TPointF TargetValToElement(const TPointF& Value) const;
    TPointF ElementToTargetVal(const TPointF& Value) const;
    TPointF TargetValToScreen(const TPointF& Value, bool ResultZoomed);
    TktVectorRectF ElementToScreen(const TktVectorRectF& ElementDims);
    TktVectorRectF ElementToMouse(const TktVectorRectF& ElementDims);
    TktVectorRectF ScreenToElement(const TktVectorRectF& ScreenRect);
    TktVectorRectF ElementToWorld(const TktVectorRectF& ElementDims);
    TktVectorRectF ElementToWorldPaint(const TktVectorRectF& ElementDims);
    TktVectorRectF WorldToElement(const TktVectorRectF& ElementDims);
    TktVectorRectF OutputRect() { return ElementToScreen(TktVectorRectF::Full()); }

protected:
    void DoUpdate(uint32_t Flags) override;

private:
    // Waits, leaving Controller's lock meanwhile, until the prepare worker lets go.
    void WaitForPrepareHolds(TktShowController* Controller);
    // Counts a hold of Controller's lock taken through this presentation.
    void NoteHold(TktShowController* Controller);

    friend class TktPresentationList;
    friend class TktSlide;
    friend class TPresentationUndoRecords;
    friend class TSlideUndoRecords;

    void Init(TktPresentationList* AOwner, int32_t APresentationTypeOrd);
    // Clears the render states holding this presentation's slides and leaves the owner list.
    void Detach();
    bool Destroying() const noexcept { return FDestroying; }
    void SetStringProp(std::u16string TktPresentation::*Field, const std::u16string& Value,
                       const char16_t* Key, const char16_t* Caption);
    void SwitchControllerToCurrent(TktShowController* Controller);
    void StepTo(int32_t Target);
    bool IsShown();
    // The output dimensions of the controller showing the presentation; null when none does.
    IktContextDims* Dims() const;
    // Dims() for the conversions that need an output: raises EInvalidOperation when there is none.
    IktContextDims& RequiredDims() const;
    bool UndoRedo(const std::shared_ptr<IktUndoAction>& Action, bool Undo);
    void ReinsertSlide(TktSlide* Slide, int32_t Index);
    // A new slide with a temporary row id inserted at Index, logged as created.
    TktSlide* NewSlideAt(int32_t Index);
    void TakeThemeBack(TktPresentation* Theme);
    void CopyToClipboard(TktPresentationPasteKind PasteItem);
    bool AtBuildLimit(bool Begin);

    bool FDestroying = false;
    int32_t FSlideThemeSetCount = 0;
    std::vector<TktPresentation*> FUndoLimboListLow; // themes held by undo actions of this presentation
    std::vector<TktPresentation*>* FUndoLimboListExt = nullptr; // the limbo list holding this theme
    // Written under the model lock, read also by a preparation that left it.
    std::atomic<TktPresentationList*> FOwner{nullptr};
    std::unique_ptr<TktPresentationList> FThemes;
    std::shared_ptr<IktDPIHelper> FDPIHelper;
    std::vector<TktSlide*> FChildSlides; // slides of other presentations using this theme; not owned
    std::unique_ptr<TktPropertySet> FGlobals;
    std::unique_ptr<TktSlideList> FSlideList;
    TktPlayBackAttributes FPlayBackAttributes = 0;
    bool FNoThemeToFind = false;
    int32_t FSelectionUpdateDepth = 0;
    int32_t FLoadCount = 0;
    bool FWantFixTokens = false;
    bool FAutoTheme = true;
    TktPresentationDisplayType FDisplayType = TktPresentationDisplayType::dtMain;
    TRect FOutputSize{0, 0, 640, 480};
    TRect FTargetSize{0, 0, 640, 480};
    TRect FActualTargetSize{0, 0, 640, 480};
    int32_t FOutputWidth = 640;
    int32_t FOutputHeight = 480;
    double FOutputAspect = 1.3333;
    std::shared_ptr<TktLazyEventObj> FPaintEvent;
    std::unique_ptr<TktTokenData> FTokenData;
    const std::shared_ptr<TktTextDefaultHashTable> FTextDefaultHashTable =
        std::make_shared<TktTextDefaultHashTable>();
    bool FForceStyles = false;
    bool FReady = true;
    int32_t FpptState = 0;
    int32_t FPresentationType = 0;
    bool FInCalculateAspectDims = false;
    bool FCalculateAspectDimsInited = false;
    double FAspectRatio = 0;
    std::u16string FAspectRatioStr;
    double FAspectRatioCalc = 0;
    TRect FLastOutputSize, FLastTargetSize;
    float FLastContextZoom = 0;
    TktContextAspectDims FAspectDims;
    int32_t FCurrentSlideNum = 0;
    std::u16string FTitle, FAuthor, FCopyright, FAdministrator, FReferenceNumber;
    int32_t FProviderID = 0;
    int64_t FVendorID = 0;
    std::u16string FDescription, FTags, FNotes;
    int32_t FErrorNo = 0;
    int32_t FOrderIndex = 0;
    TDateTime FModifiedDate{};
    std::unique_ptr<TktBitmap> FThumbnail;
    bool FWantThumbnail = false;
    std::u16string FGlobalUID, Fuid, FRevUID;
    int64_t Fdbid = 0;
    bool FDeleted = false;
    std::atomic<int32_t> FDeleteLockCount{0};
    // The holds of the model lock taken through Lock, by the thread holding it.
    TktShowController* FHeldController = nullptr;
    int32_t FHolds = 0;
    std::atomic<uint32_t> FHoldThread{0};
    std::mutex FPrepareHoldLock;
    std::condition_variable FPrepareHoldsGone;
    int32_t FPrepareHolds = 0; // FPrepareHoldLock
    int64_t FLayoutRev = 0;
    int64_t FThumbRev = 0;
    int64_t FThumbDesiredRev = 0;
    bool FLooping = false;
    bool FInFixThemeConnection = false;
    bool FModified = false;
    bool FSpoilLayoutRev = false;
    bool FSpoilThumbRev = false;

protected:
    int32_t FLoggingUndoAction = 0;

    // ---- text auto-size of the slides ----
public:
    // A slide's auto-size pass runs; a pass started meanwhile (through a notice) does nothing.
    bool InAutoSizeTextElements() const noexcept { return FInAutoSizeTextElements; }
    void SetInAutoSizeTextElements(bool Value) noexcept { FInAutoSizeTextElements = Value; }

private:
    bool FInAutoSizeTextElements = false;
};

// The theme defaults' routines.
class TcrThemeBase {
public:
    TcrThemeBase() = delete;
    // For a theme-type presentation, fills every placeholder text element that has a hint with
    // the hint as sample text, inside a load bracket; nothing for other kinds.
    static void ThemeContextChanged(TktPresentation& Presentation);
};

// The default style values behind every lookup; the program (and tests) fill it.
TktPropertySet& PresentationDefaults();

// The process-wide defaults: the style values behind every lookup and the default theme of each
// family (presentation, song, scripture), which the program makes at start-up and tests set.
class TktPresentationDefaults {
public:
    TktPresentationDefaults() = delete;
    static TktPropertySet& Styles() { return PresentationDefaults(); }
    static TVariant GetPropertyValue(const std::u16string& Section, const std::u16string& FieldName) {
        return Styles().GetPropertyValue(Section, FieldName, TVariant());
    }
    // Fills the style values with the program's defaults (the composition root does it before any
    // presentation exists; the set is only read afterwards) and empties them again at shutdown.
    static void InstallStyles();
    static void RemoveStyles();
    // The family's default theme (not owned); nullptr until one is set.
    static TktPresentation* DefaultTheme(TPresentationKind Kind);
    static void SetDefaultTheme(TPresentationKind Kind, TktPresentation* Theme);
};
