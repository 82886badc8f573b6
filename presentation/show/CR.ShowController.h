#pragma once
// Show controllers with their render states and model lock.
//
// One lock: every controller of a tree, every presentation, slide and element under it, uses the
// root controller's re-entrant model lock. Copies between two trees lock both through LockPair.
// A render state that holds a slide holds its presentation's delete lock; whatever frees or
// detaches a presentation or a slide first clears every render state that holds one of its slides.
// A controller owns its presentation list.
#include "base/containers/KT.Objects.h"
#include "base/synchronization/KT.CriticalSection.h"
#include "base/threading/KT.MsgHandle.h"
#include "base/threading/KT.ThreadMsg.h"
#include "base/threading/KT.Threads.h"
#include "data/models/CR.PresentationDefs.h"
#include "graphics/context/KT.Context.h"
#include "graphics/helpers/KT.DPIHelper.h"
#include "presentation/elements/CR.PresentationsTextDefaults.h"
#include "presentation/elements/CR.ShowResources.h"
#include "presentation/elements/CR.SlideElements.h"
#include "presentation/show/CR.OutputDims.h"
#include "presentation/show/CR.PresentationsTypes.h"
#include "presentation/show/CR.RenderPort.h"
#include "richtext/decl/KT.RichTextServices.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TktPresentationList;
class TktPresentation;
class TktSlide;
class TktSlideElement;
class TktShowController;
class TktShowControllerRenderState;
class TktPresentationsTransitionHandle;

// Shared by a controller and the prepare loops that run for it. A loop that has left the model
// lock comes back only through its link; once the controller has let go of it (its destructor,
// with the lock held), the way back is closed and the loop ends without touching the controller
// or its presentations. A prepare worker handed over by a bounded stop thus frees itself when its
// preparation finally returns. While a loop has left the lock with a slide in its work slot, the
// slot is listed here, so that a presentation freed meanwhile takes its slide out of it.
class TktPrepareLink {
public:
    explicit TktPrepareLink(TktShowController* Controller) : FController(Controller) {}
    TktPrepareLink(const TktPrepareLink&) = delete;
    TktPrepareLink& operator=(const TktPrepareLink&) = delete;

    // Takes the model lock again: true with it held, false once the controller has gone. Only
    // try-locks under the link's own lock, so that the destructor never waits long for it.
    bool Relock();
    bool Retired();
    // The controller goes: with its model lock held.
    void Retire();
    // Lists Work while its loop leaves the lock; EndHold (with the lock held again) tells whether
    // the slot still holds its slide.
    void Hold(TktShowControllerRenderState& Work);
    bool EndHold(TktShowControllerRenderState& Work);
    // Under the model lock: clears every listed slot whose slide Matches; true when one was.
    bool ClearHeld(const std::function<bool(TktSlide*)>& Matches);
    // The loop gives up after a failed Relock: Work is forgotten without being touched.
    void Abandon(TktShowControllerRenderState& Work);

private:
    std::mutex FLock;
    TktShowController* FController; // null once retired
    std::vector<TktShowControllerRenderState*> FHeld;
};
enum class TktIconImage : uint8_t;

// The window that hosts a controller's surface, as the model sees it; the user interface
// implements it.
class IktPresWinResponder {
public:
    virtual ~IktPresWinResponder() = default;
    // Pt in the window's client pixels becomes desktop coordinates; false where the window cannot
    // tell (Pt is then left as it was).
    virtual bool ClientToScreen(TPointF& /*Pt*/) { return false; }
};

// Answers whether Element may be edited on this surface.
using TktEditElementEvent = std::function<bool(TktShowController* Sender, TktSlideElement* Element)>;
// The host's control a drag starts from, opaque to the model; null when there is none.
using TktGetDragStartControlEvent = std::function<void*(TktShowController* Sender)>;

// The slaves of a master controller, in index order. The list does not own the controllers.
class TktShowControllerChildren {
public:
    int32_t Count() const noexcept { return static_cast<int32_t>(FItems.size()); }
    TktShowController* Get(int32_t Index) const { return FItems.at(static_cast<size_t>(Index)); }
    void Add(TktShowController* Item);
    void Remove(TktShowController* Item);
    bool Empty() const noexcept { return FItems.empty(); }
    TktShowController* Last() const { return FItems.back(); }
    // Every child's renderer presents frames again.
    void UnLockRenderer();
    // Every child's end-of-media step; true when every child answered true.
    bool GraphComplete();
    // Calls a method of the controller on every child, with no value or with one.
    void DoProcForObject(void (TktShowController::*Proc)());
    void DoProcForObject(void (TktShowController::*Proc)(bool), bool Value);
    void DoProcForObject(void (TktShowController::*Proc)(int64_t), int64_t Value);
    void DoProcForObject(void (TktShowController::*Proc)(int32_t), int32_t Value);
    // ---- go-live and preparation ----
    // One request on every child, without preparing.
    void GoLiveLow(TktGoLiveState GoLiveState, TktSlide* Slide, bool StorePrevious, bool BasicChange);
    // Every child's prepare loop on the calling thread, the shared model lock left around each
    // child and taken again, also when the child fails.
    void PrepareLow(bool BasicChange, bool InThread);
    // The same for the master's prepare loop: the lock is taken again through the master's link.
    // False when the master went meanwhile: the lock is not held then, and nothing of the master
    // may be touched.
    bool PrepareLow(bool BasicChange, bool InThread, TktPrepareLink& Master);

private:
    std::vector<TktShowController*> Snapshot() const { return FItems; }
    std::vector<TktShowController*> FItems;
};

// Takes two locks without deadlock: under a process-wide gate, try the first, then the second;
// when the second fails, leave the first and the gate and start again. Nobody waits for a lock
// while holding another, so two threads locking the same pair in opposite orders both get through.
// The tries back off between rounds. A thread that holds a model lock is refused at once when the
// first round fails (it could wait for ever on a thread that waits for its lock); after TimeOutMS
// the attempt gives up. Both raise EInvalidOperation with nothing held.
inline constexpr int32_t LockPairTimeOutMS = 10000;
void LockPair(const std::function<bool()>& TryLockFirst, const std::function<void()>& UnLockFirst,
              const std::function<bool()>& TryLockSecond, int32_t TimeOutMS = LockPairTimeOutMS);

struct TktShowControllerPair {
    TktShowController* First = nullptr;
    TktShowController* Second = nullptr;
};
// Both set: LockPair; one set: its Lock; none: nothing.
TktShowControllerPair LockShowControllerPair(TktShowController* A, TktShowController* B);
void UnLockShowControllerPair(const TktShowControllerPair& Pair);

// One slot of the go-live pipeline. Holding a slide holds its presentation's delete lock.
class TktShowControllerRenderState {
public:
    TktShowControllerRenderState() = default;
    ~TktShowControllerRenderState() { Clear(); }
    TktShowControllerRenderState(const TktShowControllerRenderState&) = delete;
    TktShowControllerRenderState& operator=(const TktShowControllerRenderState&) = delete;

    TktSlide* Slide() const noexcept { return FSlide; }
    void SetSlide(TktSlide* Value);
    void Assign(const TktShowControllerRenderState& Src);
    void Clear();
    // Lets go of the slide without touching it or its presentation: both go with a controller
    // that is being destroyed.
    void Forget() noexcept { FSlide = nullptr; }

    TktGoLiveState State = TktGoLiveState::lsNone;
    TktGoLiveState PresState = TktGoLiveState::lsNone;
    bool ClearScreen = false;
    bool ClearScreenActive = false;

private:
    TktSlide* FSlide = nullptr;
};

// Makes (or hands out a shared) text render cache for a new controller.
using TktTextRenderCacheFactory = std::function<std::shared_ptr<TaeRenderBitmapCache>()>;

// Where a new controller takes its text render cache from: a service (TktTextRenderCacheSource)
// that start-up installs from the renderer; the model never makes a cache itself.
struct TktTextRenderCacheSource {
    TktTextRenderCacheFactory Factory;
};

// Notice numbers handled on the main thread.
inline constexpr uint32_t NoticeShowChanged = 36880;
inline constexpr uint32_t NoticePlayBackStateChange = 36891;
inline constexpr uint32_t NoticePlayBackTypeChange = 36892;
inline constexpr uint32_t NoticeSlideChange = 36893;
inline constexpr uint32_t NoticeCaretChange = 36895;
inline constexpr uint32_t NoticeSelectionChange = 36896;
inline constexpr uint32_t NoticeResourceDataChanged = 36906;
inline constexpr uint32_t NoticeShowEnd = 36907;
inline constexpr uint32_t NoticeSlideMinMaxChanged = 36910;
inline constexpr uint32_t NoticeShowChangedHot = 36912;

// ---- events of the spelling and playback notices ----
// Sender is the object that found the word and ContextPopup the menu to fill, both opaque here.
using TktMisspelledWordClickedEvent = std::function<void(void* Sender, const std::u16string& MisspelledWord,
                                                         int32_t MisspelledWordIndex, void* ContextPopup)>;

// ---- renderer, geometry and presentations taken in ----
// How much of a slide a live-spelling pass covers.
enum class TktLiveSpellUpdateState : uint8_t { lsusUndefined, lsusFocusedElement, lsusSlide };
using TktShowLiveSpellUpdateEvent =
    std::function<void(TktShowController* Sender, TktLiveSpellUpdateState State, bool TextChanged)>;
// "Edit", "Preview", "PreviewEdit", "Live", "FoldBack", "PreviewTran", "PreviewEditorTran",
// "Thumbs"; "unknown" for other values.
std::u16string DisplayModeName(TktPresentationDisplayMode Mode);
// The prepare worker's thread name on a surface of the mode.
std::u16string PrepareWorkerName(TktPresentationDisplayMode Mode);

class TktShowController : public TktBeginEndObject, public IktShowResourceDataHost {
public:
    using TNotifyEvent = std::function<void(TktShowController* Sender)>;

    TktShowController();
    ~TktShowController() override;

    // ---- model lock of the tree ----
    void Lock();
    bool TryLock();
    void UnLock();
    // The controller whose lock the tree shares.
    TktShowController* Root() const noexcept;
    int32_t LockDepth() const noexcept { return FLockDepth; }
    // Leaves every hold the calling thread has of the tree's lock (none when another thread or
    // nobody holds it) and answers how many to take again with RetakeLock.
    int32_t LeaveLock();
    void RetakeLock(int32_t Depth);

    TktShowController* MasterShowController() const noexcept { return FMasterShowController.load(); }
    // Raises EInvalidOperation when Value is this controller or one of its slaves.
    void SetMasterShowController(TktShowController* Value);
    int32_t ChildCount() const;
    TktShowController* Child(int32_t Index) const;
    // Calls Proc on every slave in index order.
    void DoProcForChildren(const std::function<void(TktShowController&)>& Proc);
    TktShowControllerChildren& Children() noexcept { return FChildren; }

    // The hosting window: read gives a counted reference, the controller keeps a weak one.
    std::shared_ptr<IktPresWinResponder> ParentWinResponder() const { return FParentWinResponder.lock(); }
    void SetParentWinResponder(const std::shared_ptr<IktPresWinResponder>& Value) {
        FParentWinResponder = Value;
    }
    void* GetDragStartControl() { return FOnGetDragStartControl ? FOnGetDragStartControl(this) : nullptr; }
    void SetOnGetDragStartControl(TktGetDragStartControlEvent Value) {
        FOnGetDragStartControl = std::move(Value);
    }
    const TktEditElementEvent& OnEditElement() const noexcept { return FOnEditElement; }
    void SetOnEditElement(TktEditElementEvent Value) { FOnEditElement = std::move(Value); }
    // The elements that show the text caret and the drop caret.
    TktSlideElement* CaretElement() const noexcept { return FCaretElement; }
    // A caret element holds an animation count while it is set, so that the caret blinks.
    void SetCaretElement(TktSlideElement* Value);
    TktSlideElement* DragCaretElement() const noexcept { return FDragCaretElement; }
    void SetDragCaretElement(TktSlideElement* Value);
    // The current presentation's selected element types and focused type; empty and etNone
    // without one.
    TktSlideElementTypes SelectedTypes();
    TktSlideElementType FocusedType();
    // A transition runs; the frame painting starts and ends them.
    bool InTransition() const noexcept { return FdxTransitionHandle != nullptr; }
    int32_t AnimationCounter() const noexcept { return FAnimationCounter.load(); }
    // The last thumbnail rendering had a usable context; the frame painting sets it.
    bool ThumbnailResultGood() const noexcept { return FThumbnailResultGood; }
    // Under the lock: the playback controls that make sense for what is shown now, from the
    // current presentation and black or logo. The render data add theirs with the playback.
    TktPlayBackAttributes HotPlayBackAttributes();
    // Stores the output size; a renderer takes it over once the renderer reports sizes back.
    virtual void ApplyOutputSize(const TRect& Rect);
    // The end of the media of the current slide: a repeating slide restarts; then every child.
    // True when not repeating.
    bool GraphComplete();
    // Applies the pending change flags of the shared render data; with Wait the lock is awaited,
    // else false when it is busy.
    bool ApplyResourceDataChanges(bool Wait);

    // The renderer that draws this controller. One given here belongs to its creator; the
    // controller takes its sizes and registers with it. Nil: the device is lost for this controller.
    IktPresentationsRenderer* Renderer() const noexcept { return FRenderer; }
    void SetRenderer(IktPresentationsRenderer* Value);
    TktPresentation* BlackPresentation() const noexcept { return FBlackPresentation; }
    void SetBlackPresentation(TktPresentation* Value) noexcept { FBlackPresentation = Value; }
    TktPresentation* LogoPresentation() const noexcept { return FLogoPresentation; }
    void SetLogoPresentation(TktPresentation* Value) noexcept { FLogoPresentation = Value; }
    // Ends a previous assigning and starts a list of what is assigned.
    void StartAssigning();
    void EndAssigning();
    bool Assigning() const noexcept { return FAssignList != nullptr; }
    std::vector<std::u16string>* AssignList() noexcept { return FAssignList.get(); }
    bool MainShowController() const noexcept { return FMainShowController; }
    void SetMainShowController(bool Value) noexcept { FMainShowController = Value; }
    bool MaskShowController() const noexcept { return FMaskShowController; }
    void SetMaskShowController(bool Value) noexcept { FMaskShowController = Value; }
    // Media play on this preview surface.
    bool PreviewMode() const noexcept { return FPreviewMode; }
    void SetPreviewMode(bool Value);
    // The current slide loops; false without one. Writing also resets the progress last reported
    // and computed, and reaches every slave.
    bool Repeating();
    void SetRepeating(bool Value);
    // The "next item" text the fold-back elements show.
    const std::u16string& FoldBackNextItem() const noexcept { return FFoldBackNextItem; }
    bool WantCheckerBoard() const noexcept { return FWantCheckerBoard; }
    void SetWantCheckerBoard(bool Value);
    bool IsCloseIconShowing() const noexcept { return FIsCloseIconShowing; }
    void SetIsCloseIconShowing(bool Value) noexcept { FIsCloseIconShowing = Value; }
    void PutPresentation(int32_t Index, TktPresentation* Value);
    bool HideFeedIcon() const noexcept { return FHideFeedIcon; }
    void SetHideFeedIcon(bool Value) noexcept { FHideFeedIcon = Value; }
    TktPlayBackState PlayState() const noexcept { return FPlayState; }
    // The playback sets it; tests set it directly.
    void SetPlayStateLow(TktPlayBackState Value) noexcept { FPlayState = Value; }
    // Duration and progress of the current slide in 100-ns units, as last computed.
    // The render thread computes them while the main thread reports them: both are read and
    // written as a pair under FProgressLock.
    int64_t Duration() const {
        std::lock_guard lock(FProgressLock);
        return FDuration;
    }
    int64_t Progress() const {
        std::lock_guard lock(FProgressLock);
        return FProgress;
    }
    void SetDurationAndProgress(int64_t Duration, int64_t Progress) {
        std::lock_guard lock(FProgressLock);
        FDuration = Duration;
        FProgress = Progress;
    }
    bool ProgressValid() const noexcept { return FProgressValid.load(); }
    void SetProgressValid(bool Value) noexcept { FProgressValid = Value; }
    // The duration and progress last reported.
    bool IsLastProgress(int64_t Duration, int64_t Progress) const {
        std::lock_guard lock(FProgressLock);
        return Duration == FLastDuration && Progress == FLastProgress;
    }
    void SetLastProgress(int64_t Duration, int64_t Progress) {
        std::lock_guard lock(FProgressLock);
        FLastDuration = Duration;
        FLastProgress = Progress;
    }
    // The operator drags the position by hand.
    bool InProgress() const noexcept { return FInProgress; }
    void SetInProgress(bool Value) noexcept { FInProgress = Value; }
    bool Mute() const noexcept { return FMute; }
    int32_t Volume() const noexcept { return FVolume; }
    // Under the lock the current slide takes the position; then every slave.
    void SetProgress(int64_t Value);

    int32_t Index() const noexcept { return FIndex; }
    // The glyph cache text painting uses on this surface, from the installed
    // TktTextRenderCacheSource when the controller was made. Raises EKTException when none was
    // installed then.
    TaeRenderBitmapCache* TextRenderCache() const;
    // Installs Factory as the service TktTextRenderCacheSource, in place of any installed one; an
    // empty routine removes it. Controllers made before keep the cache they have.
    static void RegisterTextRenderCacheFactory(TktTextRenderCacheFactory Factory);
    TktPresentationList& PresentationList() noexcept { return *FPresentationList; }
    // The render data its elements share, one per resource type.
    TktShowResourceDataList& ResourceDataList() noexcept { return *FResourceDataList; }
    // The Gaussian blur its elements' shadows and reflections use on Context, made on first use
    // and again for a new context; null where none can be made.
    std::shared_ptr<IktContextFilter> GaussianBlurFilter(const std::shared_ptr<IktContext>& Context);
    // The resolved text defaults its elements share by hash.
    const std::shared_ptr<TktTextDefaultHashTable>& TextDefaultHashTable() const noexcept {
        return FTextDefaultHashTable;
    }
    // The mixed volume of a shared data: the sum over the presentations.
    int32_t ResourceDataVolume(TktShowResourceData& Data) override;
    void ResourceDataChanged(TktShowResourceData& Data, uint32_t Flags) override;
    // A shared data became ready: a slide waiting in the delayed state checks again, on the main
    // thread (the loading thread does not wait for the model).
    void ResourceDataReady(TktShowResourceData& Data) override;
    int32_t ResourceDataHostIndex() const noexcept override { return FIndex; }
    IktPresentationsRenderer* ResourceDataRenderer() override { return FRenderer; }
    TaeRenderBitmapCache* ResourceDataTextRenderCache() override { return FTextRenderCache.get(); }
    std::shared_ptr<IktContext> ResourceDataContext() override {
        return FRenderer ? FRenderer->Context() : nullptr;
    }
    // 0 to 100; reaches every slave even when unchanged.
    void SetVolume(int32_t Value);
    void SetMute(bool Value);
    int32_t PresentationCount() const;
    TktPresentation* GetPresentation(int32_t Index) const;

    // ---- render states ----
    TktShowControllerRenderState& RenderState(TktRenderStateSlot Slot) noexcept {
        return *FRenderStates[static_cast<size_t>(Slot)];
    }
    // Under the model lock, clears every state whose slide Matches.
    void ClearRenderStates(const std::function<bool(TktSlide*)>& Matches);
    TktSlide* CurrentSlide();
    TktPresentation* CurrentPresentation();
    TktSlide* ActiveSlide();
    TktGoLiveState ActiveGoLiveState();
    bool BookMarkActive();
    TktPresentation* BookMarkPresentation();

    // ---- loading, modes ----
    void BeginLoad() { ++FLoadCount; }
    void EndLoad() { --FLoadCount; }
    bool Loading() const noexcept { return FLoadCount > 0; }
    TktPresentationDisplayMode DisplayMode() const noexcept { return FDisplayMode; }
    // Text is cached only on the editing surfaces; the prepare worker is named after the mode.
    void SetDisplayMode(TktPresentationDisplayMode Value);
    // The name the prepare worker carries for debuggers.
    std::u16string PrepareWorkerThreadName() const;
    // Lives as long as the prepare worker or this controller, whichever goes last: once it has
    // expired after the controller's end, the worker has freed itself.
    std::weak_ptr<const void> PrepareWorkerAlive() const { return FPrepareLink; }
    TktPresentationDisplayType DisplayType() const noexcept { return FDisplayType; }
    void SetDisplayType(TktPresentationDisplayType Value) noexcept { FDisplayType = Value; }
    bool ThemeEditor() const noexcept { return FThemeEditor; }
    void SetThemeEditor(bool Value) noexcept { FThemeEditor = Value; }
    bool BlackScreen() const noexcept { return FBlackScreen; }
    // An options screen is up.
    bool OptionsActive() const noexcept { return FOptionsActive; }
    bool LogoScreen() const noexcept { return FLogoScreen; }
    bool AutoCleanup() const noexcept { return FAutoCleanup; }
    void SetAutoCleanup(bool Value) noexcept { FAutoCleanup = Value; }
    TktPresentation* BookMarkOptionsPresentation() const noexcept { return FBookMarkOptionsPresentation; }
    void ForgetBookMarkOptionsPresentation(const TktPresentation* Presentation);

    // ---- output geometry ----
    // The renderer's rectangles; the stored ones without a renderer.
    TRect OutputSize() const;
    void SetOutputSize(const TRect& Value);
    TRect TargetSize() const;
    void SetTargetSize(const TRect& Value);
    int32_t OutputWidth() const noexcept { return FOutputWidth; }
    int32_t OutputHeight() const noexcept { return FOutputHeight; }
    double OutputAspect() const noexcept { return FOutputAspect; }
    int32_t TargetArea() const;
    float WindowScale() const noexcept { return FWindowScale; }
    void SetWindowScale(float Value);
    // The Zoom and Scale of the context's dimensions; 1 without them.
    float Zoom() const;
    float OutputScale() const;
    float LastContextZoom() const noexcept { return FLastContextZoom; }
    // The projection of the renderer's context, else the one set here; nullptr without either.
    std::shared_ptr<IktContextDims> ContextDims() const;
    // Density and output size of this output, shared by every presentation of its list.
    const std::shared_ptr<IktDPIHelper>& DPIHelper() const noexcept { return FDPIHelper; }
    void SetContextDims(std::shared_ptr<IktContextDims> Value) { FContextDims = std::move(Value); }

    // ---- operations of the go-live and editing machinery used by the model ----
    // Raises OnProgressChange when progress or duration differ from the values last reported;
    // nothing while destroying, on a slave or while the progress is not valid.
    void UpdateProgress();
    TktThreadTimer& ProgressTimer() noexcept { return *FProgressTimer; }
    void KillFocus() {}
    // Asks the prepare worker to give up and waits up to PrepareWorkerWaitMS for it to pause;
    // false (logged) when it did not. The worker itself does not wait for its own pause.
    bool AbortThreads();
    // Counted; the renderer (not in dmThumbs) draws a frame when its loop next runs.
    void Invalidate();
    // Recomputes the current presentation's playback attributes from what its current slide shows.
    void PlayBackTypeChange();
    int32_t InvalidateCount() const noexcept { return FInvalidateCount; }
    // A slide's automatic advance runs: counted, and the renderer keeps drawing frames meanwhile.
    void StartAnimation();
    void StopAnimation();
    // The prepare worker is asked to give up the preparation it runs; slides stop between elements.
    bool PrepareAborting() const noexcept { return FPrepareAborting.load(); }
    void SetPrepareAborting(bool Value) noexcept { FPrepareAborting.store(Value); }
    std::atomic<bool> FPrepareAborting{false};

    // ---- go-live and preparation ----
    // The entry point of every change of what is shown: GoLiveLow as a change of content.
    void GoLive(TktGoLiveState GoLiveState, TktSlide* Slide, bool StorePrevious = false,
                bool WantPrepare = true);
    // Applies the request to the render states under the lock; with WantPrepare hands the prepare
    // state on. StorePrevious is accepted for the callers and changes nothing; BasicChange: the
    // same content again (no transition, play state kept).
    void GoLiveLow(TktGoLiveState GoLiveState, TktSlide* Slide, bool StorePrevious, bool BasicChange,
                   bool WantPrepare);
    // Prepares the prepare state's slide inline or on the worker, or hands it to the painting.
    void GoLivePrepare(TktGoLiveState GoLiveState, bool BasicChange);
    // Prepares the waiting requests until none is left; the worker passes InThread.
    void PrepareLoop(bool BasicChange, bool InThread);
    // The same entered without the lock, through Link (taken while the controller was known to
    // live): it touches the controller only once Link has given it the lock.
    void PrepareLoop(bool BasicChange, bool InThread, std::shared_ptr<TktPrepareLink> Link);
    // Goes live with Slide as a change of content (no transition), prepared inline.
    void SetCurrentSlide(TktSlide* Value);
    void SetBlackScreen(bool Value);
    void SetLogoScreen(bool Value);
    bool ClearScreen() const noexcept { return FClearScreen; }
    void SetClearScreen(bool Value);
    void ResetBlackLogoClearState();
    // Stops the prepare worker (bounded, see AbortThreads).
    bool Reset() { return AbortThreads(); }
    // Drops the pending requests: what waits goes to the screen at once, without preparing.
    void AbortGoLive();
    // A slide whose resources became ready moves on from the delayed state.
    void CheckReadyState(TktSlide* Slide);
    // An output's web view finished loading.
    void DoWebReady(const void* Sender);
    void UpdateFoldBackNextItem(const std::u16string& NextItem, int64_t DurationLeft);
    void UpdateFoldBackNextItem(const std::u16string& NextItem);
    void UpdateFoldBackDurationLeft(int64_t DurationLeft);
    int64_t FoldBackDurationLeft() const noexcept { return FFoldBackDurationLeft; }
    void UpdateNurseryAlert(const std::u16string& NurseryText);
    // A preparation runs in a prepare loop.
    bool InThreadPrepareSlide() const noexcept { return FInThreadPrepareSlide.load(); }
    // How long a stop of the prepare worker waits for it (the stop before the destroy and the
    // destroy itself).
    static constexpr int32_t DefaultPrepareWorkerWaitMS = 3000;
    void SetPrepareWorkerWaitMS(int32_t Value) noexcept { FPrepareWorkerWaitMS.store(Value); }
    // A preparation failed: logged, and the main thread hears of it; what is shown stays.
    using TPrepareFailedEvent = std::function<void(TktShowController* Sender, const std::u16string& Message)>;
    void SetOnPrepareFailed(TPrepareFailedEvent Value) { FOnPrepareFailed = std::move(Value); }
    void PrepareFailed(const std::u16string& Message);

    // ---- frame painting: the render thread's steps under the model lock, thumbnails, repaints ----
    void BeginPaint();
    // Prepares inline what the frame shows; a failure is logged and the frame drawn as prepared.
    void Prepare();
    void Render();
    void EndPaint();
    // The paused (else the active) slide, and the last-active slide, without transition.
    void RenderActiveState();
    void RenderLastState();
    // A frame from the renderer; inside an update bracket it waits as update flag 4.
    void Paint();
    // The current slide once as a thumbnail, under the lock, the display mode restored after.
    void PaintThumbnail();
    // True lets the renderer skip a frame in which no render data changed.
    bool CanSkipFrameRender(int32_t& LastFrameSum);
    void RefreshMessageAlerts();
    // Ends the running transition (with OnlyWhenDone only once it is done).
    void EndTransition(bool OnlyWhenDone);
    // Without a running transition: the last-active slide is hidden and released.
    void FinishTransition();
    // One frame: plainly, or the running transition between FromSlide and ToSlide.
    void DrawSlide(TktGoLiveState State, TktSlide* FromSlide, TktSlide* ToSlide, bool FromClear,
                   bool ToClear);
    void DrawSlideDirect(TktSlide* ToSlide, bool ToClear);
    void PaintSlideThumbnail(TktSlide* Slide, bool Clear, int32_t Width, int32_t Height);
    // Leaving a live PowerPoint show or web page for another presentation: its data holds its last
    // picture until the transition finishes. True when a data was marked.
    bool FreezeLiveSurfaces(TktShowControllerRenderState& FromState, TktShowControllerRenderState& ToState);
    // The outline of an element as a bitmap: Rect (in and out, may be null) grown by Inset, or a
    // square when there is none, turned by Rotation degrees; the line and fill drawn in it unless
    // MeasureOnly (then nullptr comes back). MarginOut: the margin the outline needs around the
    // element; OffsetOut: how far the stroke reaches beyond the inner rectangle.
    static std::unique_ptr<TktBitmap> CreateBorderBitmap(TktVectorRectF* Rect, TAlphaColor LineColor,
                                                         TAlphaColor FillColor, float LineWidth,
                                                         TktElementBorderJoin Join, int32_t Inset,
                                                         int32_t Rotation, float* MarginOut, bool MeasureOnly,
                                                         TPointF* OffsetOut);
    // The same as a texture of the renderer's context; nullptr without one or with MeasureOnly.
    std::shared_ptr<IktTexture> CreateBorderTexture(TktVectorRectF* Rect, TAlphaColor LineColor,
                                                    TAlphaColor FillColor, float LineWidth,
                                                    TktElementBorderJoin Join, int32_t Inset,
                                                    int32_t Rotation, float* MarginOut, bool MeasureOnly,
                                                    TPointF* OffsetOut);
    TktPresentationsTransitionHandle* TransitionHandle() const noexcept { return FdxTransitionHandle.get(); }
    TktPresentationsTransitionHandle* TransitionHandleBK() const noexcept {
        return FdxTransitionHandleBK.get();
    }
    bool TransitionLockBK() const noexcept { return FdxTransitionLockBK; }
    TktSlide* LastSlidePainted() const noexcept { return FLastSlidePainted; }
    int64_t LastRevisionPainted() const noexcept { return FLastRevisionPainted; }
    // A presentation freed once the transition away from it finished.
    void SetDeletePresentation(TktPresentation* Value) noexcept { FDeletePresentation = Value; }
    // What covers the output; the go-live sets it, tests set it directly.
    void SetBlackScreenLow(bool Value) noexcept { FBlackScreen = Value; }
    void SetLogoScreenLow(bool Value) noexcept { FLogoScreen = Value; }
    void SetClearScreenLow(bool Value) noexcept { FClearScreen = Value; }
    // The editing input's mouse state that the editor's painting reads.
    bool MouseDragging() const noexcept { return FMouseDragging; }
    void SetMouseDragging(bool Value) noexcept { FMouseDragging = Value; }
    TktSlideElement* MouseDownElement() const noexcept { return FMouseDownElement; }
    void SetMouseDownElement(TktSlideElement* Value) noexcept { FMouseDownElement = Value; }
    TktSlideElementSizer MouseSizer() const noexcept { return FMouseSizer; }
    void SetMouseSizer(TktSlideElementSizer Value) noexcept { FMouseSizer = Value; }
    // Modifier bits of the last input event (4: Ctrl).
    uint32_t ShiftState() const noexcept { return FShiftState; }
    void SetShiftState(uint32_t Value) noexcept { FShiftState = Value; }
    // A rubber-band selection from MouseDownPos to MouseMovePos is drawn while MouseHighlight.
    bool MouseHighlight() const noexcept { return FMouseHighlight; }
    void SetMouseBand(bool Highlight, const TPointF& DownPos, const TPointF& MovePos) noexcept {
        FMouseHighlight = Highlight;
        FMouseDownPos = DownPos;
        FMouseMovePos = MovePos;
    }

    // ---- notices (posted to the main thread, handled there) ----
    void ShowContentChanged();
    void SlideChanged();
    void SelectionChanged();
    void ShowEnd();
    // With WantInline the event is raised at once when the context's extent changed, else posted.
    void SlideMinMaxChanged(bool WantInline = false);
    void PostNotice(uint32_t Msg);
    void HandleNotice(uint32_t Msg);

    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }
    void SetOnChangeHot(TNotifyEvent Value) { FOnChangeHot = std::move(Value); }
    void SetOnSlideChange(TNotifyEvent Value) { FOnSlideChange = std::move(Value); }
    void SetOnSelectionChange(TNotifyEvent Value) { FOnSelectionChange = std::move(Value); }
    void SetOnShowEnd(TNotifyEvent Value) { FOnShowEnd = std::move(Value); }
    void SetOnCaretChange(TNotifyEvent Value) { FOnCaretChange = std::move(Value); }
    void SetOnSlideMinMaxChanged(TNotifyEvent Value) { FOnSlideMinMaxChanged = std::move(Value); }
    void SetOnPlayBackStateChange(TNotifyEvent Value) { FOnPlayBackStateChange = std::move(Value); }
    void SetOnPlayBackTypeChange(TNotifyEvent Value) { FOnPlayBackTypeChange = std::move(Value); }
    void SetOnProgressChange(TNotifyEvent Value) { FOnProgressChange = std::move(Value); }

    // The raising steps of the notices: each raises its event when its rule allows.
    void DoChange();
    void DoChangeHot();
    void DoSlideChange();
    void DoShowEnd();
    void DoCaretChange();
    void DoSelectionChange();
    void DoPlayBackStateChange();
    void DoPlayBackTypeChange();
    void DoSlideMinMaxChanged();

    // Pending-notice marks (set by the posting side).
    std::atomic<bool> FWantShowChanged{false};
    std::atomic<bool> FWantShowChangedHot{false};
    std::atomic<bool> FWantSlideChanged{false};
    std::atomic<bool> FWantShowEnd{false};
    std::atomic<bool> FWantCaretChanged{false};
    std::atomic<bool> FWantSelectionChanged{false};
    std::atomic<bool> FWantPlayBackStateChange{false};
    std::atomic<bool> FWantPlayBackTypeChange{false};
    std::atomic<bool> FWantOnSlideMinMaxChanged{false};
    std::atomic<int64_t> FWaitingShowChangedMsg{0};
    std::atomic<int64_t> FWaitingShowChangedHotMsg{0};
    std::atomic<int64_t> FWaitingPlaybackStateChangeMsg{0};

    // ---- playback commands, change brackets and the notices they post ----
    // The commands act on the current slide and, but for seeking, on every slave as well.
    void Play();
    void Pause();
    void Stop();
    void PlayPrev();
    void PlayNext();
    // Fast seeking while the operator holds the button; the master's seek timer moves the position.
    void SeekForward();
    void SeekRewind();
    void SeekStart(bool Rewinding);
    void SeekEnd();
    bool InSeek() const noexcept { return FInSeek.load(); }
    // One step of the seek timer (main thread): faster the longer the seek runs.
    void SeekTimerTick();
    TktThreadTimer& SeekTimer() noexcept { return *FSeekTimer; }
    // Milliseconds of a monotonic clock that seeking measures its speed by; tests replace it.
    void SetSeekTickCount(std::function<uint64_t()> Value) { FSeekTickCount = std::move(Value); }
    // The operator drags the position.
    void ProgressStart();
    void ProgressEnd();
    // The shared steps of play and pause; Reason tells the slide's elements who asked.
    void PlayLow(uint32_t Reason);
    void PauseLow(uint32_t Reason);
    // The slide that was current when black or logo came up, and the screens themselves as go-live
    // leaves them (tests set them directly).
    TktSlide* BlackLogoSlide() const noexcept { return FBlackLogoSlide; }
    void SetBlackLogoScreenLow(bool Black, bool Logo) noexcept {
        FBlackScreen = Black;
        FLogoScreen = Logo;
    }
    // Change brackets: inside one, changes raise OnChangeHot and OnChange follows once after.
    void ChangeBegin();
    void ChangeEnd();
    int32_t ChangeLockCount() const noexcept { return FOnChangeLockCount.load(); }
    // One bracket per mouse gesture, however often it is opened.
    void MouseChangeBegin();
    void MouseChangeEnd();
    void CallChangeIfNeeded();
    void ShowChanged();
    void CaretChanged();
    void PlayBackStateChanged();
    void PlayBackTypeChanged();
    void LiveSpellUpdate(bool TextChanged);
    void MisspelledWordRightClicked(void* Sender, const std::u16string& MisspelledWord,
                                    int32_t MisspelledWordIndex, void* ContextPopup);
    void SetOnLiveSpellUpdate(TktShowLiveSpellUpdateEvent Value) { FOnLiveSpellUpdate = std::move(Value); }
    void SetOnMisspelledWordRightClick(TktMisspelledWordClickedEvent Value) {
        FOnMisspelledWordRightClick = std::move(Value);
    }
    // A shared render data's change flags reach the presentations.
    void ResourceDataFlagsChanged(TktShowResourceData& Data, uint32_t Flags);
    // The render settings of every slide of the current presentation are checked again.
    void UpdateClipping();
    // A live PowerPoint show on the main output follows the output's new size.
    void PowerPointOutputResized();
    // ---- renderer, geometry, presentations taken in, playback properties ----
    // A renderer for this surface (a child of the master's renderer under a master) through the
    // installed TktPresentationsRendererFactory, owned by the controller; raises EKTException
    // when no factory is installed.
    IktPresentationsRenderer* CreateRenderer(std::shared_ptr<IktContextHandle> OutputHandle,
                                             const TRect& OutputSize, bool BufferedOutput);
    bool OwnsRenderer() const noexcept { return FOwnedRenderer != nullptr; }
    // The renderer's actual target, else the output's proportions fitted into the target.
    TRect ActualTargetSize();
    // The sizes the presentations and the density helper see follow the output and the zoom.
    void OutputSizeChanged();
    // Called at every frame: a changed context zoom recomputes the sizes.
    void CheckScreenZoom();
    TPointF ValToScreen(const TPointF& Value) const;
    void CalculateAspectDims();
    void CleanUpRenderTargetBuffer();
    TInterfaceList& RenderTargetList() noexcept { return FRenderTargetList; }
    // Under the lock: go-lives still pending are dropped, device objects and textures released.
    void DeviceLost();
    void DeviceChanged();
    std::shared_ptr<TktShowResourceData> GetResourceDataFromType(TktShowResourceType ResourceType);
    // Icon textures, made on demand in the renderer's context at the window scale.
    std::shared_ptr<IktTexture> AudioIconTexture();
    std::shared_ptr<IktTexture> RotateIconTexture();
    std::shared_ptr<IktTexture> LockedSizerIconTexture();
    std::shared_ptr<IktTexture> CloseLiveIconTexture();
    // The close-live icon at the top right of the display area; empty without it.
    TktVectorRectF CloseLiveIconRect();

    TktPresentation* CreatePresentation(TPresentationKind PresentationType);
    void ClearPresentations();
    TktPresentation* FindPresentationByDBID(int64_t dbid);
    // A deep copy of aPresentation in this controller's list, both controllers locked.
    TktPresentation* AddPresentation(TktPresentation* aPresentation);
    // A copy made without locking the source (one no other thread changes), then taken in.
    TktPresentation* AddPresentationQuick(TktPresentation* Presentation, TktPresentation* GlobalTheme,
                                          TktPresentation* DefaultTheme);
    // aPresentation leaves the list that holds it and joins this controller's.
    TktPresentation* TakePresentation(TktPresentation* aPresentation);
    void PreparePresentationForShowController(TktPresentation* Presentation);
    void FontFallbacksChanged();

    void SetPlayState(TktPlayBackState Value);
    // The current slide's elements apply the volume and mute.
    void VolumeChanged();
    // The current presentation computes its current slide's progress into the controller; true
    // when progress or duration changed.
    bool CalculateProgress(bool WantUpdate);
    // The current slide is ready; true without one.
    bool Ready();

    // Under the lock, with a current slide, a renderer and a context: the focused editable
    // element (editing) or the slide's elements take the text; false when nothing took it.
    bool InsertText(const std::u16string& Text);
    void AppActivated();

protected:
    void DoUpdate(uint32_t Flags) override;

private:
    // ---- renderer, geometry, presentations taken in, playback properties ----
    bool EditingZoom() const noexcept;
    void UpdateZoomBorder();
    // The icon texture of Image at Width (0: the image's own) times the window scale.
    std::shared_ptr<IktTexture> IconTexture(std::shared_ptr<IktTexture>& Texture, TktIconImage Image,
                                            int32_t Width);
    TktPlayBackAttributes PresentationPlayBackAttributes(TktSlide& Slide) const;
    // Under the lock: what is shown decides the current presentation's playback attributes.
    void ComputePlayBackType();
    // Under the lock: the textures and device objects made in the renderer's context go.
    void ReleaseDeviceObjects();

    std::unique_ptr<IktPresentationsRenderer> FOwnedRenderer; // made by CreateRenderer
    TRect FActualTargetSize{};
    bool FTargetSizeNeedsUpdate = true;
    std::shared_ptr<IktTexture> FAudioIconTexture, FRotateIconTexture, FLockedSizerIconTexture,
        FCloseLiveIconTexture;
    TInterfaceList FRenderTargetList; // render targets borrowed for transitions
    int64_t FLastUpdateDuration = -1, FLastUpdateProgress = -1;

    // Enters the root's lock and re-checks that it is still the root; the root entered, or
    // nullptr when TryOnly and the lock was taken.
    TktShowController* EnterRoot(bool TryOnly);
    static void LeaveRoot(TktShowController* Root);
    void AddChild(TktShowController* Child);
    void RemoveChild(TktShowController* Child);
    void RaiseEvent(const TNotifyEvent& Event);
    // Posts Msg unless one of its kind is already pending.
    void PostOnce(std::atomic<int64_t>& Waiting, uint32_t Msg);

    std::shared_ptr<IktMsgHandle> FMsgHandle;
    std::shared_ptr<TaeRenderBitmapCache> FTextRenderCache;
    std::unique_ptr<TktThreadTimer> FProgressTimer; // 30 ms, ticks queued to the main thread
    std::unique_ptr<TktThreadTimer> FSeekTimer;
    IktPresentationsRenderer* FRenderer = nullptr;
    TktPresentation* FBlackPresentation = nullptr;
    TktPresentation* FLogoPresentation = nullptr;
    std::unique_ptr<std::vector<std::u16string>> FAssignList;
    bool FMainShowController = true;
    bool FMaskShowController = false;
    bool FHideFeedIcon = false;
    std::atomic<TktPlayBackState> FPlayState{TktPlayBackState::pbsStopped};
    mutable std::mutex FProgressLock;
    int64_t FDuration = 0, FProgress = 0, FLastDuration = -1, FLastProgress = -1; // FProgressLock
    std::atomic<bool> FProgressValid{false};
    bool FInProgress = false;
    bool FMute = false;
    int32_t FVolume = 100;
    std::unique_ptr<TktPresentationList> FPresentationList;
    std::unique_ptr<TktShowResourceDataList> FResourceDataList;
    const std::shared_ptr<TktTextDefaultHashTable> FTextDefaultHashTable =
        std::make_shared<TktTextDefaultHashTable>();
    std::mutex FFilterLock; // guards FFilterGaussianBlur and FFilterContext
    std::shared_ptr<IktContextFilter> FFilterGaussianBlur;
    std::weak_ptr<IktContext> FFilterContext;
    std::atomic<TktShowController*> FMasterShowController{nullptr};
    TktShowControllerChildren FChildren; // guarded by the tree's model lock
    std::weak_ptr<IktPresWinResponder> FParentWinResponder;
    TktGetDragStartControlEvent FOnGetDragStartControl;
    TktEditElementEvent FOnEditElement;
    TktSlideElement* FCaretElement = nullptr;
    TktSlideElement* FDragCaretElement = nullptr;
    std::unique_ptr<TktPresentationsTransitionHandle> FdxTransitionHandle;
    std::atomic<int32_t> FAnimationCounter{0};
    bool FThumbnailResultGood = false;
    int32_t FIndex;
    std::array<std::unique_ptr<TktShowControllerRenderState>, RenderStateSlotCount> FRenderStates;
    TktPresentation* FBookMarkOptionsPresentation = nullptr;
    int32_t FLoadCount = 0;
    bool FAutoCleanup = true;
    bool FBlackScreen = false;
    bool FOptionsActive = false;
    bool FLogoScreen = false;
    bool FThemeEditor = false;
    bool FDestroying = false;
    TktPresentationDisplayMode FDisplayMode = TktPresentationDisplayMode::dmEdit;
    TktPresentationDisplayType FDisplayType = TktPresentationDisplayType::dtMain;
    TRect FOutputSize{0, 0, 64, 48};
    TRect FTargetSize{0, 0, 64, 48};
    int32_t FOutputWidth = 64;
    int32_t FOutputHeight = 48;
    double FOutputAspect;
    float FWindowScale = 1.0f;
    float FLastContextZoom = 1.0f;
    std::shared_ptr<IktContextDims> FContextDims;
    std::shared_ptr<IktDPIHelper> FDPIHelper = std::make_shared<TktDPIHelper>();
    int32_t FInvalidateCount = 0;
    std::atomic<int32_t> FOnChangeLockCount{0};
    std::atomic<bool> FWantOnChange{false};
    TNotifyEvent FOnChange, FOnChangeHot, FOnSlideChange, FOnSelectionChange, FOnShowEnd, FOnCaretChange,
        FOnSlideMinMaxChanged, FOnPlayBackStateChange, FOnPlayBackTypeChange, FOnProgressChange;
    bool FPreviewMode = false;
    bool FWantCheckerBoard = false;
    bool FIsCloseIconShowing = false;
    std::u16string FFoldBackNextItem;
    // ---- go-live and preparation (under the tree's model lock unless atomic) ----
    friend struct TktGoLiveSteps;
    // Asks the renderer for a frame after a request moved to the paint state.
    void RequestFrame(bool BasicChange, TktGoLiveState GoLiveState);
    // The worker's pass: the prepare loop in the worker's way. Link is the worker's own copy.
    void RunPrepareWorker(const std::shared_ptr<TktPrepareLink>& Link);
    friend class TktShowControllerChildren;
    // Made before the worker, so that the worker's copy can be handed to it.
    std::shared_ptr<TktPrepareLink> FPrepareLink = std::make_shared<TktPrepareLink>(this);
    bool FClearScreen = false;
    bool FOptionsSavBlackScreen = false, FOptionsSavLogoScreen = false, FOptionsSavClearScreen = false;
    std::u16string FOptionsSavFoldBackNextItem;
    TktPresentation* FDeletePresentation = nullptr;
    int64_t FFoldBackDurationLeft = 0;
    std::atomic<bool> FInThreadPrepareSlide{false};
    std::atomic<int32_t> FPrepareWorkerWaitMS{DefaultPrepareWorkerWaitMS};
    TPrepareFailedEvent FOnPrepareFailed;
    TktThreadPtr<TktThreadLoopProc> FThreadPrepareSlide; // "ShowControllerPrepare"

    // ---- playback and notice state ----
    void BindSeekTimer();
    // The position the seek reached: on the current slide and every slave's.
    void ApplySeekProgress(int64_t Value);
    std::atomic<bool> FInSeek{false};
    bool FSeekTimerBound = false;
    bool FSeekRewinding = false;
    uint64_t FSeekStartTick = 0;
    int64_t FLastSeekPos = 0;
    std::function<uint64_t()> FSeekTickCount;
    bool FInMouseChange = false;
    TktSlide* FBlackLogoSlide = nullptr;
    // Set while this thread applies the shared render data's flags, under the model lock.
    bool FApplyingResourceData = false;
    std::atomic<bool> FLiveSpellUpdateTextChanged{false};
    TktShowLiveSpellUpdateEvent FOnLiveSpellUpdate;
    TktMisspelledWordClickedEvent FOnMisspelledWordRightClick;

    // ---- frame painting ----
    // Which of the request's pictures a transition starts from and what it reads its values from.
    void ChooseTransition();
    // The handle for a UID from the installed source, initialised with the effect values Values
    // gives for it; nullptr when none is installed or it does not start.
    using TTransitionValues = std::function<const TktPropertySet*(TktPresentationsTransitionHandle&)>;
    std::unique_ptr<TktPresentationsTransitionHandle>
    CreateTransition(const std::u16string& UID, const TktVectorRectF& Rect, int32_t Duration, int8_t Easing,
                     bool MirrorEasing, const TTransitionValues& Values);
    void DrawSlideIntoTexture(TktSlide* Slide, const std::shared_ptr<IktTexture>& Texture, int32_t Layer,
                              bool Clear, const TktVectorRectF& Rect, bool KeepContent);
    void DrawSelectionBand();
    std::unique_ptr<TktPresentationsTransitionHandle> FdxTransitionHandleBK;
    bool FdxTransitionLockBK = false;
    uint32_t FLastTextureWidth = 0;
    uint32_t FLastTextureHeight = 0;
    TktSlide* FLastSlidePainted = nullptr;
    int64_t FLastRevisionPainted = 0;
    int64_t FLastThumbRevPainted = 0;
    bool FMouseDragging = false;
    // The last preparation failure a frame reported (render thread, under the model lock).
    std::u16string FLastFramePrepareError;
    TktSlideElement* FMouseDownElement = nullptr;
    TktSlideElementSizer FMouseSizer = TktSlideElementSizer::esNone;
    uint32_t FShiftState = 0;
    bool FMouseHighlight = false;
    TPointF FMouseDownPos{};
    TPointF FMouseMovePos{};

public:
    // Nesting of the model lock on the controller that owns it.
    int32_t FLockDepth = 0;
    std::atomic<uint32_t> FLockOwner{0}; // the thread holding FLock, 0 when free
    TktCriticalSection FLock;
};

// Hands the new current slide to a controller's render states; defined with the controller.
void ShowSlideOnController(TktShowController* Controller, TktSlide* Slide);
