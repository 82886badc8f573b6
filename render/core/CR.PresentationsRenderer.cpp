/*
 * Draws show controllers into a frame, presents it, and feeds child outputs, preview buffers and
 * extra windows. Requests become queued commands or flags that wake the root's render thread;
 * Paint or ThreadPaint takes the renderer lock and runs PaintLow, which draws, composes and
 * presents through FrameBody. A child has no thread or lock of its own: it uses its master's, and
 * its commands and picture are handled inside the master's frame. The renderer lock comes before a
 * controller's model lock. A paint that finds the renderer lock taken leaves a mark, which the
 * last UnLock replays.
 */
#include "render/core/CR.PresentationsRenderer.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Log.h"
#include "base/core/KT.Services.h"
#include "base/core/KT.SysUtils.h"
#include "base/core/KT.Utf8.h"
#include "base/synchronization/KT.Sync.h"
#include "graphics/context/KT.ContextDims.h"
#include "graphics/context/KT.ContextVertex.h"
#include "presentation/elements/CR.GarbageCollector.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"
#include "render/core/KT.LayeredWindow.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>

namespace {

// Command 1's value for "the newest view port asked for": a change deferred past the lock never
// brings back an older one when it runs.
constexpr int64_t NewestViewPortRequest = -1;

constexpr std::u16string_view LogContext = u"TktPresentationsRenderer";

// Fold-back mode counts as live, so it also gets the raised thread priority, the off-screen frame,
// the mask pass and the extra windows.
bool IsLive(TktPresentationDisplayMode Mode) {
    return Mode == TktPresentationDisplayMode::dmLive || Mode == TktPresentationDisplayMode::dmFoldBack;
}

// A live PowerPoint show or web page covers the output.
bool IsLiveWindow(TktRenderViewPort Kind) {
    return Kind == TktRenderViewPort::rvpPowerPoint || Kind == TktRenderViewPort::rvpWeb;
}

// Leaves the controller's update bracket and model lock however its painting ends.
struct TControllerFrame {
    // The guard takes over a model lock already held and an update already begun; it starts
    // neither itself.
    TktShowController& ShowController;
    IktShowControllerPainter* Painter;
    // Set once BeginPaint has returned, so a BeginPaint that throws is not answered with EndPaint.
    bool Began = false;
    ~TControllerFrame() {
        // Painting ends before the update bracket, and the lock goes last. Exceptions are
        // swallowed, because one that leaves a destructor ends the program.
        if (Painter && Began)
            try {
                Painter->EndPaint(ShowController);
            } catch (...) {
            }
        try {
            ShowController.EndUpdate();
        } catch (...) {
        }
        ShowController.UnLock();
    }
};

} // namespace

// ---- command queue ------------------------------------------------------------------------------

bool TktRendererCommandQueue::Post(TktRendererCommand Command) {
    // Declared outside the mutex scope: replaced picture data is freed after the mutex is
    // released, so its destructor never runs under it.
    std::shared_ptr<IktPaintBufferData> replaced;
    {
        std::lock_guard lock(FMutex);
        // The queue holds at most one command per ID. A second post overwrites value and data but
        // keeps the old place: with 1 and 3 waiting, another 3 leaves two entries, and 3 is still
        // taken after 1.
        for (auto& item : FItems)
            if (item.ID == Command.ID) {
                item.Value = Command.Value;
                replaced = std::exchange(item.Data, std::move(Command.Data));
                return true;
            }
        // Capacity limits distinct IDs only; a post that replaces a waiting command succeeds on a
        // full queue too.
        if (static_cast<int32_t>(FItems.size()) < Capacity) {
            FItems.push_back(std::move(Command));
            return true;
        }
    }
    // Logged outside the mutex, so that slow logging does not hold up the thread that takes
    // commands.
    const int64_t dropped = ++FDropped;
    KTLog::WarningFmt(LogContext, u"Command %d dropped: the queue is full (%d dropped so far)",
                      {Command.ID, dropped});
    return false;
}

// Does not wait for a command: false means the queue was empty, and Command is then left as it
// was.
bool TktRendererCommandQueue::TryTake(TktRendererCommand& Command) {
    std::lock_guard lock(FMutex);
    if (FItems.empty())
        return false;
    Command = std::move(FItems.front());
    FItems.pop_front();
    return true;
}

void TktRendererCommandQueue::Clear() {
    // The items are swapped into a local declared before the lock, so they are destroyed after the
    // mutex is free.
    std::deque<TktRendererCommand> items;
    std::lock_guard lock(FMutex);
    items.swap(FItems);
}

int32_t TktRendererCommandQueue::Count() const {
    std::lock_guard lock(FMutex);
    return static_cast<int32_t>(FItems.size());
}

// ---- construction -------------------------------------------------------------------------------

TktPresentationsRenderer::TktPresentationsRenderer(TktPresentationDisplayMode DisplayMode,
                                                   TktPresentationDisplayType DisplayType,
                                                   TktPresentationsRenderer* MasterRenderer)
    : FDisplayMode(DisplayMode), FDisplayType(DisplayType), FThreadContextCreate(GetCurrentThreadId()),
      FShowControllerList(std::make_unique<std::vector<TktShowController*>>()),
      FEnabled(MasterRenderer == nullptr), FRenderEvent(TktEventObj::Create(false)) {
    FMsgHandle = TktMsgHandler::CreateMethodHandle();
    // A child stops here: without a thread of its own it is drawn by its master. It also starts
    // disabled, as FEnabled begins as true only without a master.
    if (MasterRenderer) {
        SetMasterRenderer(MasterRenderer);
        return;
    }
    FThreadPainter = TktThread::New<TktThreadLoopProc>(true);
    FThread = FThreadPainter.get();
    FThread->SetName(u"ThreadRenderer (" + DisplayModeName(DisplayMode) + u")");
    FThread->SetOnLoop([this] {
        TktGarbageCollector::TRenderPathScope renderPath;
        ThreadPaint();
    });
    if (IsLive(DisplayMode))
        // "Pro Audio": raised where the system allows it, else it keeps its priority.
        FThread->SetOnExecuteBegin([](TktThread* Thread) { Thread->SetPriority(TThreadPriority::tpHigher); });
}

TktPresentationsRenderer::~TktPresentationsRenderer() {
    // No frame starts from here on; the thread ends before anything a frame reads is freed.
    FDestroying = true;
    // Disconnected at once, so nothing queued for the main thread runs on this renderer any more;
    // the variable itself is emptied only once the render thread, which reads it, has ended.
    FMsgHandle->Disconnect();
    // The automatic repeat is stopped before the thread is told to end. release() gives up the
    // ownership, so FThread must not be used afterwards and is cleared.
    if (FThreadPainter) {
        FThread->SetAutoRepeatTime(-1);
        FThreadPainter.release()->DestroyNoWait(5000);
        FThread = nullptr;
    }
    TktMsgHandler::RemoveHandle(FMsgHandle);
    // Frees a caller that still waits in FreezeOutput or WaitForRenderEvent, as no further frame
    // will set the event.
    FRenderEvent->SetEvent();
    Lock();
    // A failure here is only logged: the detaching below must still happen, or the master and the
    // controllers would keep a pointer to a freed renderer.
    try {
        DeviceLost();
    } catch (const std::exception& E) {
        KTLog::ErrorException(LogContext, E);
    }
    auto* master = FMasterRenderer;
    // The master walks FChildren in its frames, so this renderer must be out of the list before
    // its memory goes.
    if (master) {
        auto& children = master->FChildren;
        children.erase(std::remove(children.begin(), children.end(), this), children.end());
    }
    // The remaining children become roots without a thread; their Lock uses their own FLock from
    // now on.
    for (auto it = FChildren.rbegin(); it != FChildren.rend(); ++it)
        (*it)->FMasterRenderer = nullptr;
    FChildren.clear();
    // Controllers that have moved to another renderer are left alone. RemoveShowController does
    // nothing while FDestroying is set, so a controller that calls it here cannot change the list
    // under the loop.
    for (auto it = FShowControllerList->rbegin(); it != FShowControllerList->rend(); ++it)
        if ((*it)->Renderer() == this)
            (*it)->SetRenderer(nullptr);
    FShowControllerList.reset();
    // The child's lock is its master's: leave it before forgetting the master.
    UnLock();
    FMasterRenderer = nullptr;
    {
        std::lock_guard lock(FPWLock);
        FPreviewWinList.clear();
    }
    FCommandQueue.Clear();
    // The callbacks on the output handle capture this renderer, so they are removed before it is
    // freed.
    UnhookOutputHandle();
    // The alpha window's lock events name this renderer: they go with it.
    if (auto alpha = AlphaHandle())
        UnhookHandleEvents(alpha);
    // The buffers were made on FContext, so they go before it.
    FTextureBuffer.reset();
    FPreviewBuffer.reset();
    FContext.reset();
}

// Creates the context, installs callbacks and parameters, and only then initialises it; a child
// initialises against its master's context. The result is that of InitContext, and the output size
// is taken over even when that fails.
bool TktPresentationsRenderer::Init(std::shared_ptr<IktContextHandle> OutputHandle, const TRect& OutputSize,
                                    bool SimpleOutput, bool WantFlipMode, bool WantRetraceChecking) {
    FContext = TktContext::Create();
    if (!FContext)
        return false;
    FContext->SetOnReset([this](IktContext*) {
        // The animation is paused before the lock is taken. The guards undo this in reverse: the
        // lock is released first and the animation resumes last, also when ResetLow throws.
        PauseAnimation();
        struct TResume {
            TktPresentationsRenderer& Self;
            ~TResume() { Self.ResumeAnimation(); }
        } resume{*this};
        Lock();
        struct TUnlock {
            TktPresentationsRenderer& Self;
            ~TUnlock() { Self.UnLock(); }
        } unlock{*this};
        return FContext->ResetLow();
    });
    FContext->SetOnDeviceLost([this](IInterface*) {
        // Device objects are released under the lock, so that no other thread is drawing with them
        // meanwhile.
        Lock();
        try {
            DeviceLost();
        } catch (...) {
            UnLock();
            throw;
        }
        UnLock();
    });
    FContext->SetOnDeviceChanged([](IInterface*) {});
    auto params = FContext->InitParams();
    params->SetWantFlipMode(WantFlipMode);
    params->SetWantRetraceCheck(WantRetraceChecking);
    params->SetOutputHandle(OutputHandle);
    FSimpleOutput = SimpleOutput;
    FOutputSize = OutputSize;
    if (auto dims = FContext->Dims()) {
        dims->SetOutputSize(TktVectorRectF::Create(OutputSize));
        dims->SetSimpleOutput(SimpleOutput);
    }
    const bool ok = FContext->InitContext(FMasterRenderer ? FMasterRenderer->FContext : nullptr);
    // Only a root whose context came up answers the window's lock and paint events.
    if (ok && OutputHandle && !FMasterRenderer)
        HookOutputHandle(OutputHandle);
    OutputSizeChanged();
    return ok;
}

// The callbacks hold a bare pointer to this renderer, so UnhookOutputHandle has to run before it
// is destroyed. Through them the window side takes the same lock that the frames use.
void TktPresentationsRenderer::HookOutputHandle(const std::shared_ptr<IktContextHandle>& Handle) {
    FOutputHandle = Handle;
    Handle->SetOnTryLockRenderer([this] { return TryLock(); });
    Handle->SetOnLockRenderer([this](IInterface*) { Lock(); });
    Handle->SetOnUnLockRenderer([this](IInterface*) { UnLock(); });
    // An update request paints only while an Invalidate is pending. Paint clears FInvalidated, so
    // a second request draws nothing more.
    Handle->SetOnNeedUpdate([this](IInterface*) {
        if (FInvalidated)
            Paint();
    });
    Handle->SetOnSafePaint([this](IInterface*) { SafePaintLow(); });
}

void TktPresentationsRenderer::UnhookOutputHandle() {
    if (!FOutputHandle)
        return;
    FOutputHandle->SetOnTryLockRenderer(nullptr);
    FOutputHandle->SetOnLockRenderer(nullptr);
    FOutputHandle->SetOnUnLockRenderer(nullptr);
    FOutputHandle->SetOnNeedUpdate(nullptr);
    FOutputHandle->SetOnSafePaint(nullptr);
    FOutputHandle.reset();
}

// ---- lock ---------------------------------------------------------------------------------------

void TktPresentationsRenderer::Lock() {
    // A child locks its master, so a whole family shares one lock; with nested masters the call
    // climbs to the root.
    if (FMasterRenderer)
        return FMasterRenderer->Lock();
    // The lock is tried first so that FLockWanted counts only threads that really have to wait.
    // LockShowController watches this count and gives up when it is above zero.
    if (!FLock.TryEnter()) {
        ++FLockWanted;
        FLock.Acquire();
        --FLockWanted;
    }
    // The owner can take the lock again, so this count is the nesting depth and changes only while
    // the lock is held.
    ++FLockCount;
}

// Does not raise FLockWanted, so a failed try does not make a running frame give up. Every success
// needs one UnLock.
bool TktPresentationsRenderer::TryLock() {
    if (FMasterRenderer)
        return FMasterRenderer->TryLock();
    if (!FLock.TryEnter())
        return false;
    ++FLockCount;
    return true;
}

void TktPresentationsRenderer::UnLock() {
    if (FMasterRenderer)
        return FMasterRenderer->UnLock();
    // Two nested Locks give a count of 2: the first UnLock sees 2 and replays nothing, the second
    // sees 1 and is the last.
    const bool last = FLockCount.fetch_sub(1) == 1;
    FLock.Release();
    // The last unlock replays what was asked while the lock was held, once the lock is free: a
    // render thread woken while it was still held would find it taken and go back to sleep.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // The fence before this test pairs with the one in Paint, which marks first and then tries
    // again, so at least one side notices the other. The thread mark is looked at first, as one
    // frame serves both marks.
    if (last && !FDestroying) {
        if (FWantThreadPaint)
            PaintThread();
        else if (FWantPaint)
            Invalidate();
    }
}

// Tries for the model lock and yields between tries. True leaves the model locked, and the caller
// has to see to its release; false leaves nothing locked.
bool TktPresentationsRenderer::LockShowController(TktShowController& ShowController) {
    const auto start = std::chrono::steady_clock::now();
    const int32_t limit = FShowControllerLockTimeOutMS;
    auto* root = Root();
    while (!ShowController.TryLock()) {
        ++FShowControllerLockRetries;
        // A thread that owns the model and waits for the renderer would deadlock with a frame that
        // holds the renderer and waits for the model. Giving up here breaks that circle.
        if (root->FLockWanted > 0 || FDestroying)
            return false;
        // A negative limit means no time limit; with 0 the first failed try is also the last.
        if (limit >= 0 && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(limit))
            return false;
        std::this_thread::yield();
    }
    return true;
}

// ---- controllers --------------------------------------------------------------------------------

void TktPresentationsRenderer::AddShowController(TktShowController* ShowController) {
    if (!ShowController || FDestroying)
        return;
    Lock();
    // A controller is listed once. The order matters: the front entry is the first controller,
    // which decides about skipped frames, live pictures and what the children get.
    if (FShowControllerList && std::find(FShowControllerList->begin(), FShowControllerList->end(),
                                         ShowController) == FShowControllerList->end())
        FShowControllerList->push_back(ShowController);
    UnLock();
}

// Taking the lock waits for a running frame, so when another thread than the drawing one calls
// this, no frame paints the controller after the return.
void TktPresentationsRenderer::RemoveShowController(TktShowController* ShowController) {
    if (FDestroying)
        return;
    Lock();
    if (FShowControllerList)
        std::erase(*FShowControllerList, ShowController);
    UnLock();
}

int32_t TktPresentationsRenderer::ShowControllerCount() {
    Lock();
    // The list is null once the destructor has dropped it; the count is then 0.
    const auto count = FShowControllerList ? static_cast<int32_t>(FShowControllerList->size()) : 0;
    UnLock();
    return count;
}

// Swapped under the lock, so no other thread changes the painter in the middle of a frame.
void TktPresentationsRenderer::SetShowControllerPainter(std::shared_ptr<IktShowControllerPainter> Value) {
    Lock();
    FPainter = std::move(Value);
    UnLock();
}

// ---- threads ------------------------------------------------------------------------------------

bool TktPresentationsRenderer::OnRendererThread() const noexcept {
    // The whole family shares the root's answer. Thumbnail renderers and those without a thread
    // belong to the thread that created them.
    if (FMasterRenderer)
        return FMasterRenderer->OnRendererThread();
    if (FDisplayMode == TktPresentationDisplayMode::dmThumbs || !FThread)
        return GetCurrentThreadId() == FThreadContextCreate;
    return GetCurrentThreadId() == FThread->ThreadID();
}

// Waking alone draws nothing: ThreadPaint returns unless a thread mark, an animation or a stop is
// pending.
void TktPresentationsRenderer::WakeThread() {
    auto* root = Root();
    if (root->FThread && !root->FDestroying)
        root->FThread->UnPauseThread();
}

// ---- paint requests -----------------------------------------------------------------------------

void TktPresentationsRenderer::PaintThread() {
    if (FMasterRenderer)
        return FMasterRenderer->PaintThread();
    // The mark comes before the wake-up, otherwise the thread could wake, find nothing wanted and
    // pause again.
    FWantThreadPaint = true;
    WakeThread();
}

void TktPresentationsRenderer::Invalidate() {
    if (FMasterRenderer)
        return FMasterRenderer->Invalidate();
    // An animation draws the next frame anyway, and FInvalidated means that a Paint is already
    // queued.
    if (FInvalidated || IsAnimating() || FDestroying)
        return;
    // The Paint is queued and not run here, because this call may come from inside a frame.
    // FInvalidated folds further requests into one until Paint clears it.
    if (OnRendererThread()) {
        FInvalidated = true;
        if (FMsgHandle)
            FMsgHandle->Queue([this] { Paint(); });
        return;
    }
    // Command 8 has no effect of its own; posting it with a wake marks the frame as wanted and
    // starts the thread.
    PostCommand({8, 0, nullptr}, true);
}

void TktPresentationsRenderer::Paint() {
    if (FDisplayMode == TktPresentationDisplayMode::dmThumbs)
        return;
    if (FMasterRenderer)
        return FMasterRenderer->Paint();
    // Not ready yet: the wish is kept as a mark, and SetReady(true) replays it.
    if (!FReady) {
        FWantPaint = true;
        FWantThreadPaint = false;
        return;
    }
    FInvalidated = false;
    // The marks are cleared and the event is set, so nobody replays the request or goes on waiting
    // for a frame that will not come.
    if (FStopRendering || FDestroying) {
        FWantPaint = false;
        FWantThreadPaint = false;
        FRenderEvent->SetEvent();
        return;
    }
    // This path draws on the renderer's own thread; a call from another one becomes a wake-up.
    if (!OnRendererThread()) {
        PostCommand({8, 0, nullptr}, true);
        return;
    }
    if (!TryLock()) {
        // Asked again after the request is marked: a holder that let go in between either left
        // the lock free for this try or sees the mark when it replays.
        FWantPaint = true;
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (!TryLock())
            return;
    }
    // The owner can take the lock again, so a Paint called from inside a frame gets this far. It
    // is turned into a mark, which the outer frame's UnLock replays.
    if (FInPaintLow) {
        FWantPaint = true;
        UnLock();
        return;
    }
    try {
        PaintLow(true);
    } catch (...) {
        UnLock();
        throw;
    }
    UnLock();
    // The view port that the frame asked for is applied once the lock has been released, and so
    // counts from the next frame on.
    if (!FMasterRenderer)
        SetWantViewPort(FNewViewPort);
    if (!FDXResult)
        WaitAfterFailedFrame();
    FRenderEvent->SetEvent();
}

void TktPresentationsRenderer::SetReady(bool Value) {
    // Only the step from not ready to ready replays the marks that Paint and ThreadPaint left
    // meanwhile.
    if (FReady.exchange(Value) == Value || !Value)
        return;
    if (FWantThreadPaint)
        PaintThread();
    else if (FWantPaint)
        Invalidate();
}

void TktPresentationsRenderer::SafePaint() {
    // With an output handle the paint goes through it, and SafePaintLow is what HookOutputHandle
    // installed as its paint callback.
    if (FOutputHandle)
        FOutputHandle->SafePaint();
    else
        SafePaintLow();
}

// Unlike Paint, this waits for the lock and draws on the calling thread.
void TktPresentationsRenderer::SafePaintLow() {
    Lock();
    struct TUnlock {
        TktPresentationsRenderer& Self;
        ~TUnlock() { Self.UnLock(); }
    } unlock{*this};
    if (FDestroying)
        return;
    // Thumbnails do not go through FrameBody: only the first controller is drawn, so the paint
    // lock and the reset of states have to be done here.
    if (FDisplayMode == TktPresentationDisplayMode::dmThumbs) {
        if (!FContext || !FContext->Valid() || !FShowControllerList || FShowControllerList->empty())
            return;
        FContext->LockPaint();
        struct TUnlockPaint {
            IktContext& Context;
            ~TUnlockPaint() { Context.UnLockPaint(); }
        } unlockPaint{*FContext};
        FContext->ResetStates();
        FContext->ResetWorldMatrix();
        auto& first = *FShowControllerList->front();
        first.Lock();
        struct TUnlockController {
            TktShowController& Controller;
            ~TUnlockController() { Controller.UnLock(); }
        } unlockController{first};
        if (FPainter)
            FPainter->PaintThumbnail(first);
        // On return the guards unwind in reverse order: first the controller, then the context's
        // paint lock, then the renderer.
        return;
    }
    if (FReady)
        PaintLow(true);
}

void TktPresentationsRenderer::StopRendering() {
    FStopRendering = true;
    // The master is stopped too, because a child's requests are served by the master's frames.
    if (FMasterRenderer)
        FMasterRenderer->FStopRendering = true;
    FRenderEvent->SetEvent();
}

// Asks the next live frame to hold the live window's current picture and waits up to four seconds
// for a frame to end. Call it from a thread other than the drawing one, which would otherwise wait
// for its own frame.
void TktPresentationsRenderer::FreezeOutput() {
    Lock();
    FWantFreezeOutput = true;
    // Reset before the frame is requested; the other way round, a quick frame could set the event
    // and the reset would lose it.
    FRenderEvent->ResetEvent();
    UnLock();
    Invalidate();
    FRenderEvent->WaitForSet(4000);
}

bool TktPresentationsRenderer::WaitForRenderEvent(int32_t TimeOut) {
    return FRenderEvent->WaitForSet(TimeOut);
}

void TktPresentationsRenderer::CheckReadyState() {
    // Asks for a frame, in which LiveFrameDuties looks at the controller's readiness again.
    Invalidate();
}

void TktPresentationsRenderer::Clear(TAlphaColor Color) {
    if (FContext)
        FContext->Clear(Color);
}

void TktPresentationsRenderer::SetOutputSize(const TRect& Value) {
    Lock();
    FOutputSize = Value;
    if (FContext)
        if (auto dims = FContext->Dims())
            dims->SetOutputSize(TktVectorRectF::Create(Value));
    UnLock();
    OutputSizeChanged();
}

void TktPresentationsRenderer::OutputSizeChanged() {
    Lock();
    if (FContext)
        if (auto dims = FContext->Dims(); dims && dims->OutputSizeSet()) {
            // A size set on the context's dims wins over FOutputSize. Each edge is rounded on its
            // own: 0.4 to 100.6 becomes 0 to 101, a width of 101.
            const auto size = dims->OutputSize();
            FOutputSize = TRect{static_cast<int32_t>(std::lround(size.Left)),
                                static_cast<int32_t>(std::lround(size.Top)),
                                static_cast<int32_t>(std::lround(size.GetRight())),
                                static_cast<int32_t>(std::lround(size.GetBottom()))};
        }
    FOutputWidth = FOutputSize.Width();
    FOutputHeight = FOutputSize.Height();
    {
        std::lock_guard lock(FZoomLock);
        // The cached fit was computed from the old output size.
        FActualTargetSizeValid = false;
    }
    // Rounded to four decimals, so 1920 by 1080 gives 1.7778. A height of 0 gives 0 instead of a
    // division by zero.
    FOutputAspect = FOutputHeight > 0
                        ? static_cast<float>(
                              std::round(static_cast<double>(FOutputWidth) / FOutputHeight * 10000) / 10000)
                        : 0.0f;
    UnLock();
}

// ---- zoom and scrolling -----------------------------------------------------------------------------

namespace {

std::shared_ptr<IktContextDims> DimsOf(const std::shared_ptr<IktContext>& Context) {
    return Context ? Context->Dims() : nullptr;
}

} // namespace

float TktPresentationsRenderer::Zoom() {
    // An output 1920 wide over a fitted target 1280 wide gives 1.5; a target without width counts
    // as 1.
    if (FSimpleOutput) {
        const TRect actual = ActualTargetSize();
        return actual.Width() > 0 ? static_cast<float>(FOutputWidth) / static_cast<float>(actual.Width())
                                  : 1.0f;
    }
    if (FOutputWidth <= 0 || FOutputHeight <= 0)
        return 1.0f;
    const TRect area = RoundRectF(DisplayArea().ToRectF());
    // The tighter side decides: an area of 960 by 600 for an output of 1920 by 1080 gives 0.5 and
    // about 0.556, so the zoom is 0.5.
    return std::min(static_cast<float>(area.Width()) / static_cast<float>(FOutputWidth),
                    static_cast<float>(area.Height()) / static_cast<float>(FOutputHeight));
}

void TktPresentationsRenderer::SetZoom(float Value) {
    {
        std::lock_guard lock(FZoomLock);
        const auto dims = DimsOf(FContext);
        // Where the context has dims, their value is the valid one and the field is a copy;
        // without dims the field is used.
        if ((dims ? dims->Zoom() : FZoomValue) == Value)
            return;
        FZoomValue = Value;
        FZoomAuto = false;
        if (dims) {
            dims->SetZoomAuto(false);
            dims->SetZoom(Value);
        }
    }
    // Called after FZoomLock is released. ZoomChanged can take FZoomLock again in
    // ActualTargetSize, and it takes the renderer lock, which OutputSizeChanged takes before
    // FZoomLock; holding FZoomLock here would reverse that order.
    ZoomChanged();
}

bool TktPresentationsRenderer::ZoomAuto() {
    std::lock_guard lock(FZoomLock);
    const auto dims = DimsOf(FContext);
    return dims ? dims->ZoomAuto() : FZoomAuto;
}

void TktPresentationsRenderer::SetZoomAuto(bool Value) {
    {
        std::lock_guard lock(FZoomLock);
        const auto dims = DimsOf(FContext);
        if ((dims ? dims->ZoomAuto() : FZoomAuto) == Value)
            return;
        FZoomAuto = Value;
        if (dims)
            dims->SetZoomAuto(Value);
    }
    ZoomChanged();
}

// Reads one setting of the dims through a member pointer. Field comes by reference so that it is
// read here, under FZoomLock, and not at the call.
float TktPresentationsRenderer::ZoomSetting(float (IktContextDims::*Get)(), const float& Field) {
    std::lock_guard lock(FZoomLock);
    const auto dims = DimsOf(FContext);
    return dims ? (*dims.*Get)() : Field;
}

// Shared by the setters for border, minimum and maximum. The field is written even when dims
// exist, as a copy; unlike SetZoom, a change does not call ZoomChanged.
void TktPresentationsRenderer::SetZoomSetting(float (IktContextDims::*Get)(),
                                              void (IktContextDims::*Set)(float), float& Field, float Value) {
    std::lock_guard lock(FZoomLock);
    const auto dims = DimsOf(FContext);
    if ((dims ? (*dims.*Get)() : Field) == Value)
        return;
    Field = Value;
    if (dims)
        (*dims.*Set)(Value);
}

float TktPresentationsRenderer::ZoomBorder() {
    return ZoomSetting(&IktContextDims::ZoomBorder, FZoomBorder);
}
void TktPresentationsRenderer::SetZoomBorder(float Value) {
    SetZoomSetting(&IktContextDims::ZoomBorder, &IktContextDims::SetZoomBorder, FZoomBorder, Value);
}
float TktPresentationsRenderer::ZoomMin() {
    return ZoomSetting(&IktContextDims::ZoomMin, FZoomMin);
}
void TktPresentationsRenderer::SetZoomMin(float Value) {
    SetZoomSetting(&IktContextDims::ZoomMin, &IktContextDims::SetZoomMin, FZoomMin, Value);
}
float TktPresentationsRenderer::ZoomMax() {
    return ZoomSetting(&IktContextDims::ZoomMax, FZoomMax);
}
void TktPresentationsRenderer::SetZoomMax(float Value) {
    SetZoomSetting(&IktContextDims::ZoomMax, &IktContextDims::SetZoomMax, FZoomMax, Value);
}

TPointF TktPresentationsRenderer::ScrollPos() {
    std::lock_guard lock(FZoomLock);
    const auto dims = DimsOf(FContext);
    return dims ? dims->ScrollPos() : FScrollPos;
}

void TktPresentationsRenderer::SetScrollPos(const TPointF& Value) {
    {
        std::lock_guard lock(FZoomLock);
        const auto dims = DimsOf(FContext);
        if ((dims ? dims->ScrollPos() : FScrollPos) == Value)
            return;
        FScrollPos = Value;
        if (dims)
            dims->SetScrollPos(Value);
    }
    // Both calls take the renderer lock, so they stay outside FZoomLock.
    Paint();
    ScreenScrollPosChanged();
}

// Only a real change asks for a frame. While the stream is on, CanSkipFrame lets no frame be
// skipped.
void TktPresentationsRenderer::SetEnableRemoteStream(bool Value) {
    if (FEnableRemoteStream.exchange(Value) != Value)
        Invalidate();
}

TktVectorRectF TktPresentationsRenderer::DisplayArea() {
    const auto dims = DimsOf(FContext);
    return dims ? dims->DisplayArea() : TktVectorRectF::Empty();
}

void TktPresentationsRenderer::SetTargetSize(const TRect& Value) {
    {
        std::lock_guard lock(FZoomLock);
        if (FTargetSize == Value)
            return;
        // The cached fit goes with the size it was made from. OutputSizeChanged takes FZoomLock
        // itself, so it runs after this block.
        FTargetSize = Value;
        FActualTargetSizeValid = false;
    }
    OutputSizeChanged();
}

TRect TktPresentationsRenderer::ActualTargetSize() {
    std::lock_guard lock(FZoomLock);
    // The fit is computed on the first use after SetTargetSize or OutputSizeChanged dropped it,
    // and then served from the cache.
    if (!FActualTargetSizeValid) {
        FActualTargetSize = {};
        AspectFitRect(FActualTargetSize, FOutputWidth, FOutputHeight, FTargetSize.Width(),
                      FTargetSize.Height(), false, 2);
        FActualTargetSizeValid = true;
    }
    return FActualTargetSize;
}

void TktPresentationsRenderer::ZoomChanged() {
    // FZoom keeps the result of this moment, while Zoom() computes it afresh on each call.
    FZoom = Zoom();
    Lock();
    struct TUnlock {
        TktPresentationsRenderer& Self;
        ~TUnlock() { Self.UnLock(); }
    } unlock{*this};
    if (!FPainter || !FShowControllerList)
        return;
    for (auto* controller : *FShowControllerList)
        FPainter->ZoomChanged(*controller);
}

void TktPresentationsRenderer::DoUpdate(uint32_t Flags) {
    // Only bit 0 is looked at: flags 1 and 3 refresh the output size, 2 does nothing.
    if (Flags & 1)
        OutputSizeChanged();
}

// ---- animation ----------------------------------------------------------------------------------

int32_t TktPresentationsRenderer::AnimationCount() const noexcept {
    // A child reports its master's count, since the master's thread is what runs the animation.
    return FMasterRenderer ? FMasterRenderer->FAnimationCounter.load() : FAnimationCounter.load();
}

void TktPresentationsRenderer::StartAnimation() {
    // Calls are counted and meant to be paired with StopAnimation. An enabled child passes its
    // call on, so one start there raises both its own count and the master's.
    const int32_t count = ++FAnimationCounter;
    if (FMasterRenderer) {
        if (FEnabled && !FLockAnimation)
            FMasterRenderer->StartAnimation();
        return;
    }
    // Only the step from 0 to 1 starts the thread's repeat. The frame sum is cleared, so the first
    // frame is not measured against one from an earlier animation.
    if (count == 1 && FEnabled && !FLockAnimation && FThread && !FDestroying) {
        FLastFrameCounterSum = 0;
        FThread->SetAutoRepeatTime(0);
        FThread->UnPauseThread();
    }
}

void TktPresentationsRenderer::StopAnimation() {
    const int32_t count = --FAnimationCounter;
    if (FMasterRenderer) {
        if (FEnabled)
            FMasterRenderer->StopAnimation();
        return;
    }
    // The repeat ends with the last user: after two starts the first stop leaves a count of 1, and
    // the thread goes on.
    if (count == 0 && FEnabled && FThread)
        FThread->SetAutoRepeatTime(-1);
}

void TktPresentationsRenderer::PauseAnimation() {
    auto* root = Root();
    // Blocks until the root's thread has paused. The flags and the repeat time are set again in
    // every round of 50 ms, because another thread may have restarted the animation in between.
    for (;;) {
        FLockAnimation = true;
        root->FLockAnimation = true;
        if (!root->FThread)
            return;
        root->FThread->SetAutoRepeatTime(-1);
        if (root->FThread->WaitForPause(50))
            return;
    }
}

void TktPresentationsRenderer::ResumeAnimation() {
    auto* root = Root();
    FLockAnimation = false;
    root->FLockAnimation = false;
    // The repeat starts again only if animations are still counted; otherwise the thread stays
    // paused.
    if (root->FAnimationCounter > 0 && root->FThread && !root->FDestroying) {
        root->FThread->SetAutoRepeatTime(0);
        root->FThread->UnPauseThread();
    }
}

void TktPresentationsRenderer::InvalidateFrameSkipCache() {
    // Shifts the remembered sum, so that it no longer equals that of the last frame. The master's
    // is shifted too, because the master decides whether the shared frame is skipped.
    ++FLastFrameCounterSum;
    if (FMasterRenderer)
        ++FMasterRenderer->FLastFrameCounterSum;
}

void TktPresentationsRenderer::UpdateFoldBackDurationLeft(int64_t DurationLeft) noexcept {
    // A child only stores the time; a root also hands it to its fold-back children.
    FFoldBackDurationLeft = DurationLeft;
    if (!FMasterRenderer)
        PassFoldBackDurationLeft();
}

void TktPresentationsRenderer::PassFoldBackDurationLeft() noexcept {
    try {
        // The child list is walked under the lock it changes under; while another thread holds
        // it, the master's own command 7 walks it in the next frame. Every walk passes the newest
        // time, so a late walk never brings back an older one.
        if (!TryLock()) {
            // The master's command carries no time, because its run reads FFoldBackDurationLeft
            // afresh.
            PostCommand({7, 0, nullptr}, true);
            return;
        }
        struct TUnlock {
            TktPresentationsRenderer& Self;
            ~TUnlock() { Self.UnLock(); }
        } unlock{*this};
        const int64_t left = FFoldBackDurationLeft.load();
        // A new command 7 replaces an unserved one in the child's queue, so the child sees only
        // the latest time.
        for (auto* child : FChildren)
            if (child->FEnabled && child->FDisplayType == TktPresentationDisplayType::dtFoldBack)
                child->PostCommand({7, left, nullptr}, true);
    } catch (...) {
    }
}

// ---- children and commands ----------------------------------------------------------------------

void TktPresentationsRenderer::SetMasterRenderer(TktPresentationsRenderer* Master) {
    if (FMasterRenderer == Master)
        return;
    if (FMasterRenderer) {
        auto* old = FMasterRenderer;
        // The old master is locked directly, since Lock() on this object means another lock as
        // soon as FMasterRenderer changes.
        old->Lock();
        std::erase(old->FChildren, this);
        FMasterRenderer = nullptr;
        old->UnLock();
    }
    if (Master) {
        // Listed and linked under the new master's lock, so its frame never sees a child whose
        // master pointer is still empty.
        Master->Lock();
        Master->FChildren.push_back(this);
        FMasterRenderer = Master;
        Master->UnLock();
    }
}

int32_t TktPresentationsRenderer::ChildCount() {
    Lock();
    const auto count = static_cast<int32_t>(FChildren.size());
    UnLock();
    return count;
}

// A child's wake goes to its master's thread through PaintThread. Without Wake the command waits
// for the next ProcessCommands, which is enough for posts from inside a frame.
void TktPresentationsRenderer::PostCommand(TktRendererCommand Command, bool Wake) {
    FCommandQueue.Post(std::move(Command));
    if (Wake)
        PaintThread();
}

void TktPresentationsRenderer::ProcessCommands() {
    // The early return also saves the target lookup, which needs the controller's model lock.
    if (FCommandQueue.Count() == 0)
        return;
    // Looked up once for the whole batch; commands 2 and 3 use it.
    if (FMasterRenderer)
        FTarget = GetTargetResourceData();
    TktRendererCommand command;
    // MainPass and the children's PaintLow call this with the renderer lock held, so ApplyViewPort
    // gets the lock at once and does not post command 1 back into this loop.
    while (FCommandQueue.TryTake(command))
        ApplyCommand(command);
}

// As the queue keeps one entry per ID, values in between may never arrive; each case relies on the
// latest one only.
void TktPresentationsRenderer::ApplyCommand(const TktRendererCommand& Command) {
    switch (Command.ID) {
    case 1:
        ApplyViewPort(Command.Value == NewestViewPortRequest ? FViewPortRequest.load()
                                                             : static_cast<TktRenderViewPort>(Command.Value));
        break;
    case 9:
        // Posted by SetEnableAirSend, where the wanted view port itself has not changed.
        ApplyViewPort(FWantViewPort);
        break;
    case 2:
        // A grab still waiting for its target is dropped as well, or it would turn up after the
        // flush.
        DropPendingScrapedFrame();
        if (FTarget)
            FTarget->FlushBuffers();
        break;
    case 3: {
        // Whether the picture is a live window's grab or a plain frame depends on the master's
        // view port when the command runs, not when it was posted.
        const auto master =
            FMasterRenderer ? FMasterRenderer->FViewPort.load() : TktRenderViewPort::rvpDirectX;
        if (master == TktRenderViewPort::rvpPowerPoint || master == TktRenderViewPort::rvpWeb) {
            // A live window's grab: kept until the target is there, for the presentation it shows.
            if (FTarget) {
                DropPendingScrapedFrame();
                FTarget->AddScrapedFrame(Command.Data);
            } else {
                FPendingScrapedFrame = Command.Data;
                // Remembered so that DeliverPendingScrapedFrame can tell whether the master still
                // shows the same presentation.
                FPendingScrapedSource = MasterActivePresentation();
                FHasPendingScrapedFrame = static_cast<bool>(Command.Data);
            }
        } else {
            DropPendingScrapedFrame();
            if (FTarget)
                FTarget->AddFrame(Command.Data);
        }
        break;
    }
    case 4:
        SetFoldBackFrozen(Command.Value != 0);
        break;
    case 7:
        // A child stores the time. On a master the command comes from PassFoldBackDurationLeft,
        // which found the lock taken, and the walk over the children is tried again.
        if (FMasterRenderer)
            FFoldBackDurationLeft = Command.Value;
        else
            PassFoldBackDurationLeft();
        break;
    default: // 8: waking was the point
        break;
    }
}

void TktPresentationsRenderer::SetViewPort(TktRenderViewPort Value) {
    // A call from another thread becomes command 1, where a newer request replaces an unserved
    // one.
    if (OnRendererThread())
        ApplyViewPort(Value);
    else
        PostCommand({1, static_cast<int64_t>(Value), nullptr}, true);
}

void TktPresentationsRenderer::SetWantViewPort(TktRenderViewPort Value) {
    // Repeating the same wish does nothing, so it can be reported after every frame.
    if (FWantViewPort.exchange(Value) == Value)
        return;
    SetViewPort(Value);
}

void TktPresentationsRenderer::SetEnableAirSend(bool Value) {
    // A renderer without a master only stores the switch. For a child the wish stays the same and
    // SetWantViewPort would return early, so the view port is applied directly or through command
    // 9.
    if (FEnableAirSend.exchange(Value) == Value || !FMasterRenderer)
        return;
    if (OnRendererThread())
        ApplyViewPort(FWantViewPort);
    else
        PostCommand({9, 0, nullptr}, true);
}

void TktPresentationsRenderer::SetOnSetRenderViewPort(std::function<void()> Value) {
    // FExceptionLock guards both callbacks, this one and FOnException, as well as the exception
    // text.
    std::lock_guard lock(FExceptionLock);
    FOnSetRenderViewPort = std::move(Value);
}

void TktPresentationsRenderer::ApplyViewPort(TktRenderViewPort Kind) {
    // Without desktop composition the child outputs draw live pictures themselves.
    if (FDisplayType != TktPresentationDisplayType::dtMain)
        Kind = TktRenderViewPort::rvpDirectX;
    // Stored before the comparison. Say a change to PowerPoint waits as a command and then
    // DirectX, still the current kind, is asked for: that call returns below, and the waiting
    // command reads DirectX instead of bringing PowerPoint.
    FViewPortRequest = Kind;
    if (Kind == FViewPort)
        return;
    // The child list changes under the renderer lock (outputs switched on and off), so it is walked
    // under it too; the render thread never waits for it: while another thread holds it, the
    // change waits for the next frame as a command.
    if (!TryLock()) {
        PostCommand({1, NewestViewPortRequest, nullptr}, true);
        return;
    }
    struct TUnlock {
        TktPresentationsRenderer& Self;
        ~TUnlock() { Self.UnLock(); }
    } unlock{*this};
    auto self = [&] {
        FViewPort = Kind;
        bool notify;
        {
            std::lock_guard lock(FExceptionLock);
            // Without a handler nothing is queued. The handler is read again when the queued call
            // runs and is called outside FExceptionLock, so it may replace itself or ask for
            // LastException.
            notify = static_cast<bool>(FOnSetRenderViewPort);
        }
        if (notify && FMsgHandle)
            FMsgHandle->Queue([this] {
                std::function<void()> handler;
                {
                    std::lock_guard lock(FExceptionLock);
                    handler = FOnSetRenderViewPort;
                }
                if (handler)
                    handler();
            });
        CheckReadyState();
    };
    auto children = [&](TktPresentationDisplayType Type) { FChildren.UpdateViewPort(Kind, Type); };
    // Towards a live window the renderer changes first, then fold-back, then the alternate output.
    // Back to DirectX the steps run in exactly the reverse order.
    if (Kind != TktRenderViewPort::rvpDirectX) {
        self();
        children(TktPresentationDisplayType::dtFoldBack);
        children(TktPresentationDisplayType::dtAltOutput);
    } else {
        children(TktPresentationDisplayType::dtAltOutput);
        children(TktPresentationDisplayType::dtFoldBack);
        self();
    }
}

// ---- sinks --------------------------------------------------------------------------------------

bool TktPresentationsRenderer::AddPreviewWin(std::shared_ptr<IktPaintBuffer> Buffer) {
    if (!Buffer)
        return false;
    std::lock_guard lock(FPWLock);
    // A buffer listed twice would get every frame twice.
    if (std::find(FPreviewWinList.begin(), FPreviewWinList.end(), Buffer) != FPreviewWinList.end())
        return false;
    FPreviewWinList.push_back(std::move(Buffer));
    return true;
}

void TktPresentationsRenderer::RemovePreviewWin(const std::shared_ptr<IktPaintBuffer>& Buffer) {
    // Holds the buffer past the mutex, so that a last reference is released only after FPWLock is
    // free.
    std::shared_ptr<IktPaintBuffer> removed;
    std::lock_guard lock(FPWLock);
    auto it = std::find(FPreviewWinList.begin(), FPreviewWinList.end(), Buffer);
    if (it != FPreviewWinList.end()) {
        removed = *it;
        FPreviewWinList.erase(it);
    }
}

void TktPresentationsRenderer::SendFrames() {
    // Taken out of the member, so a picture is sent once; a frame that made none sends nothing.
    auto target = std::exchange(FPreviewTargetWin, nullptr);
    if (!target)
        return;
    // One frame data for every buffer: shared, never written after it was queued.
    std::shared_ptr<IktPaintBufferData> data = std::make_shared<TktPaintBufferData>(target, 0);
    std::lock_guard lock(FPWLock);
    // Frames are added under FPWLock: once RemovePreviewWin has returned, the buffer gets no more
    // of them.
    for (auto& buffer : FPreviewWinList)
        buffer->AddFrame(data);
}

// ---- render thread ------------------------------------------------------------------------------

void TktPresentationsRenderer::ThreadPaint() {
    // Thumbnails are drawn through SafePaint, and a child is drawn inside its master's frame.
    if (FDisplayMode == TktPresentationDisplayMode::dmThumbs || FMasterRenderer)
        return;
    if (!FReady) {
        // The request is kept as a thread mark, which SetReady replays with PaintThread.
        FWantPaint = false;
        FWantThreadPaint = true;
        return;
    }
    // A wake-up that was already served (two requests, one frame) draws nothing more.
    if (!FWantThreadPaint && !IsAnimating() && !FStopRendering)
        return;
    // Runs again if a request arrives during the frame. PaintLow clears the marks at its start, so
    // a mark found at the end is a new one.
    do {
        if (FStopRendering || FDestroying) {
            FWantPaint = false;
            FWantThreadPaint = false;
            FRenderEvent->SetEvent();
            return;
        }
        // The render thread does not queue for the lock; it leaves the mark for the holder's last
        // UnLock and goes back to its loop.
        if (!TryLock()) {
            FWantThreadPaint = true;
            return;
        }
        if (FInPaintLow) {
            FWantThreadPaint = true;
            UnLock();
            return;
        }
        // PaintLow sets this only for a skipped frame, so 0 afterwards means that there is no
        // refresh interval to wait out.
        FSkipRenderSleepMS = 0;
        std::shared_ptr<IktSwapChain> chain;
        try {
            PaintLow(false);
            // The chain is fetched under the lock and held by a reference, so the wait below can
            // use it outside the lock even if the context drops it.
            if (FSkipRenderSleepMS > 0 && FContext)
                chain = FContext->MainSwapChain();
        } catch (const EAbort&) {
        } catch (const std::exception& E) {
            // EAbort ends the frame silently; other standard exceptions are reported, and the
            // thread goes on.
            ReportException(E);
        }
        UnLock();
        SetWantViewPort(FNewViewPort);
        // After a failed present the thread pauses. After a skipped frame it waits for the
        // vertical blank, or for the sleep time if there is no chain or that wait fails. Waiting
        // on the abort event lets a thread that is told to end leave early.
        if (!FDXResult)
            WaitAfterFailedFrame();
        else if (const int32_t sleep = FSkipRenderSleepMS; sleep > 0)
            if (!chain || !chain->WaitForVBlank())
                FThread->AbortEvent()->WaitFor(sleep);
        // Set after each round, whether or not it drew, for FreezeOutput and WaitForRenderEvent.
        FRenderEvent->SetEvent();
    } while (FWantThreadPaint && !FDestroying);
}

void TktPresentationsRenderer::WaitAfterFailedFrame() {
    // Outside the renderer lock, so that other threads get it while the device recovers.
    auto* root = Root();
    // 16 ms is about one frame at 60 Hz. Only a render thread waits; a renderer without one
    // returns at once.
    if (root->FThread && OnRendererThread())
        root->FThread->AbortEvent()->WaitFor(16);
}

void TktPresentationsRenderer::ReportException(const std::exception& E) {
    // Each exception is counted, and its text becomes the latest one, but notices are limited to
    // one per ExceptionReportIntervalMS.
    ++FExceptionCount;
    const std::u16string text = u">>> TktPresentationsRenderer.ThreadPaint exception " +
                                KTServices::TypeName(typeid(E)) + u": " + KTStr::FromUTF8(E.what()) + u" <<<";
    int64_t heldBack = 0;
    {
        std::lock_guard lock(FExceptionLock);
        FException = text;
        const auto now = std::chrono::steady_clock::now();
        // The first exception is reported at once. If four more follow within the interval they
        // are only counted, and the next one after it is reported with the note that there were 4
        // more.
        if (FReportedExceptionCount > 0 &&
            now - FLastExceptionReport < std::chrono::milliseconds(ExceptionReportIntervalMS)) {
            ++FHeldBackExceptions;
            return;
        }
        FLastExceptionReport = now;
        heldBack = std::exchange(FHeldBackExceptions, 0);
    }
    ++FReportedExceptionCount;
    std::u16string line = text;
    if (heldBack > 0)
        line += u" (" + KTStr::FromUTF8(std::to_string(heldBack)) + u" more since the last report)";
    // Never waits for the main thread: a live output goes on while the notice is on its way.
    if (FMsgHandle)
        FMsgHandle->Queue([this, line] {
            std::function<void(const std::u16string&)> handler;
            {
                std::lock_guard lock(FExceptionLock);
                // Copied under the lock and called without it, so the handler may call
                // LastException or SetOnException.
                handler = FOnException;
            }
            if (handler)
                handler(line);
            else
                KTLog::Write(TLogSeverity::Error, LogContext, line);
        });
}

std::u16string TktPresentationsRenderer::LastException() {
    std::lock_guard lock(FExceptionLock);
    return FException;
}

void TktPresentationsRenderer::SetOnException(std::function<void(const std::u16string&)> Value) {
    std::lock_guard lock(FExceptionLock);
    FOnException = std::move(Value);
}

// ---- the frame ----------------------------------------------------------------------------------

bool TktPresentationsRenderer::CanSkipFrame(bool Forced) {
    // A frame that goes to NDI or the remote stream is always drawn: they count the frames.
    if (Forced || !IsAnimating() || FViewPort != TktRenderViewPort::rvpDirectX || FEnableAirSend ||
        FEnableRemoteStream || !FShowControllerList || FShowControllerList->empty() || !FPainter ||
        FChildren.NeedsFrames())
        return false;
    // Only the first controller is asked; while it is in transition no frame is skipped.
    auto& first = *FShowControllerList->front();
    if (FPainter->InTransition(first))
        return false;
    // The sum of the last frame goes in and may come back changed. It is stored whether or not the
    // frame is skipped.
    int32_t sum = FLastFrameCounterSum;
    const bool skip = FPainter->CanSkipFrameRender(first, sum);
    FLastFrameCounterSum = sum;
    return skip;
}

// The caller must hold the renderer lock. How the present went is read from FDXResult afterwards.
bool TktPresentationsRenderer::PaintLow(bool Forced) {
    if (FDestroying || !FShowControllerList)
        return false;
    // Stops a second frame from starting inside this one, which the lock alone would allow on the
    // same thread.
    FInPaintLow = true;
    // Cleared before drawing, so that a request made during the frame counts as a new one.
    FWantPaint = false;
    FWantThreadPaint = false;
    // The first controller's BeginPaint asks here for what its new slide needs.
    FNewViewPort = FViewPort.load();
    // Resets the flag also when painting throws; otherwise each later paint would take itself for
    // a nested one.
    struct TEnd {
        std::atomic<bool>& InPaintLow;
        ~TEnd() { InPaintLow = false; }
    } end{FInPaintLow};
    if (CanSkipFrame(Forced)) {
        // A skipped frame sleeps for one refresh interval, or 16 ms if the context gives none, so
        // that the animation loop does not spin.
        const uint32_t interval = FContext ? FContext->VertRetractInterval() : 0;
        FSkipRenderSleepMS = interval > 0 ? static_cast<int32_t>(interval) : 16;
        return true;
    }
    // A failing present runs the frame again a few times only: a lasting failure (minimised
    // window, lost device) must not hold the renderer lock in a loop.
    bool result = false;
    for (int32_t attempt = 0; attempt < PresentRetryLimit; ++attempt) {
        result = FrameBody(Forced);
        if (FDXResult || !FContext || FDestroying)
            break;
    }
    return result;
}

// Live and simple outputs are drawn off-screen, the others straight into the context's target. The
// order is: controllers, mask, extra windows, preview picture, composing onto the window,
// children, present, and last the sending of previews.
bool TktPresentationsRenderer::FrameBody(bool Forced) {
    if (!FContext)
        return false;
    auto& context = *FContext;
    context.LockPaint();
    struct TUnlockPaint {
        IktContext& Context;
        bool Locked = true;
        // Called by hand before each present; the destructor covers early returns and exceptions,
        // and Locked prevents a second unlock.
        void Release() {
            if (Locked)
                Context.UnLockPaint();
            Locked = false;
        }
        ~TUnlockPaint() { Release(); }
    } unlockPaint{context};
    if (!context.BeginScene()) {
        FDXResult = false;
        return false;
    }
    const bool live = IsLive(FDisplayMode);
    std::shared_ptr<IktTexture> frame;
    TktContextRenderTargetInfo windowTarget{};
    uint32_t w = 0, h = 0;
    if (FSimpleOutput || live) {
        if (auto target = context.RenderTarget()) {
            w = target->Width();
            h = target->Height();
        }
        // Simple output uses the renderer's own size in place of the target's; a negative size
        // becomes 0.
        if (FSimpleOutput) {
            w = static_cast<uint32_t>(std::max(FOutputWidth, 0));
            h = static_cast<uint32_t>(std::max(FOutputHeight, 0));
        }
        // Nothing can be drawn at size 0, so black is presented and the controllers are not run.
        if (w == 0 || h == 0) {
            context.Clear(0xFF000000);
            context.EndScene();
            unlockPaint.Release();
            FDXResult = context.Present(false);
            context.EndRenderLoop(false);
            return true;
        }
        context.TextureDims(w, h);
        if (!FTextureBuffer)
            FTextureBuffer = std::make_unique<TktContextSurfaceBuffer>(FContext);
        frame =
            FTextureBuffer->GetSurface(w, h, TPixelFormat::BGRA, TktContextSurfaceBufferLockType::ssltFalse);
        if (!frame) {
            context.EndScene();
            return false;
        }
        // The window's target is put aside until the finished frame is composed onto it.
        windowTarget = context.SetRenderTarget(frame);
    }
    // Shared with the steps that the first controller triggers during MainPass: they read the
    // frame's size and leave the child picture, its flags and the live surface in these members.
    FFrame = frame;
    FFrameW = w;
    FFrameH = h;
    FChildPicture.reset();
    FChildFlags = 0;
    FLiveSurface.reset();
    // These references end with the frame, also when it throws. FLiveRect and the held picture
    // stay for later frames.
    struct TDropFrame {
        TktPresentationsRenderer& Self;
        ~TDropFrame() {
            Self.FFrame.reset();
            Self.FLiveSurface.reset();
        }
    } dropFrame{*this};
    if (FShowControllerList && !FShowControllerList->empty()) {
        context.Clear(0);
        if (!MainPass()) {
            // Nothing of the half-drawn frame reaches the outputs: they keep the last picture.
            if (frame)
                context.RestoreRenderTarget(windowTarget);
            context.EndScene();
            unlockPaint.Release();
            // Counts as success, so PaintLow does not retry while another thread waits for the
            // renderer; MainPass has already marked the frame as wanted again.
            FDXResult = true;
            context.EndRenderLoop(false);
            return true;
        }
        // Done after the controllers, because the slide with the target element may have become
        // active only in this frame.
        DeliverPendingScrapedFrame();
    }
    if (frame && live) {
        // The mask is applied to the frame itself, so the extra windows, the previews and the main
        // output all show the masked picture.
        MaskPass(frame, w, h);
        PresentExtraWindows(frame, w, h);
    }
    // The picture for the preview paint buffers, one for all of them.
    FPreviewTargetWin.reset();
    if (frame) {
        bool previews;
        {
            // The picture is made only if a buffer is listed, and FPWLock is not held while
            // drawing it.
            std::lock_guard lock(FPWLock);
            previews = !FPreviewWinList.empty();
        }
        if (previews) {
            if (!FPreviewBuffer)
                FPreviewBuffer = std::make_unique<TktContextSurfaceBuffer>(FContext);
            // Kept in the member until SendFrames takes it after the present.
            FPreviewTargetWin = FPreviewBuffer->GetSurface(w, h, TPixelFormat::BGRA,
                                                           TktContextSurfaceBufferLockType::ssltTrue);
            if (!RenderToTarget(frame, FPreviewTargetWin, nullptr, FLiveSurface, FLiveRect, w, h))
                FPreviewTargetWin.reset();
        }
    }
    if (frame) {
        context.RestoreRenderTarget(windowTarget);
        ComposeFrame(frame, w, h);
    }
    context.EndScene();
    unlockPaint.Release();
    ++FFrameCount;
    FDXResult = true;
    // A child drawn by its master comes with Forced false and stops here; the master presents it
    // in RenderToScreen. A root goes on in any case.
    if (!FMasterRenderer || Forced) {
        // The children are drawn before the first output is presented, so the presents follow one
        // another without drawing in between.
        RenderChildren(Forced);
        if (live)
            context.BeginBoost();
        try {
            // The children are presented first, with the fast pass, and this renderer last without
            // it. Boost mode is left on both ways out.
            FChildren.RenderToScreen();
            FDXResult = PresentOutputs(false);
        } catch (...) {
            if (live)
                context.EndBoost();
            throw;
        }
        if (live)
            context.EndBoost();
        if (FDXResult)
            ++FPresentCount;
        FChildren.EndRenderLoop();
        context.EndRenderLoop(true);
        SendFrames();
        FChildren.RenderPreviews();
    }
    return FDXResult;
}

void TktPresentationsRenderer::ComposeFrame(const std::shared_ptr<IktTexture>& Frame, uint32_t W,
                                            uint32_t H) {
    auto& context = *FContext;
    const auto all = TktVectorRectF::Create(0, 0, static_cast<float>(W), static_cast<float>(H));
    const auto target = context.RenderTarget();
    if (!target || target->Width() != W || target->Height() != H) {
        // Black where the frame does not reach.
        context.Clear(0xFF000000);
        context.RenderTexture(Frame, all, all, true, false, 0);
        return;
    }
    // The frame is premultiplied: over black its colour stays and its alpha becomes opaque. Drawn
    // so, unblended, it needs neither the clear nor the read of the target that blending makes.
    using TS = TktTextureStageState;
    context.ResetWorldMatrix();
    context.ResetStates();
    context.SetRenderState(TktRenderState::rsAlphaBlend, TktRenderStateValues::rsvFalse);
    // A premultiplied pixel of 128, 128, 128 with alpha 128 keeps its colour and gets alpha 255,
    // which is what blending it over black would give.
    context.SetTextureStageState(TS::tssAlphaOp, KTTextureStage::OpSelectArg1);
    context.SetTextureStageState(TS::tssAlphaArg1, KTTextureStage::ArgTFactor);
    context.SetTFactorColor(0xFFFFFFFF);
    context.RenderTexture(Frame, TktVertexBuffer::Create3D(context.Dims()->ScreenToWorldPaint(all)), all,
                          true, false, 0, 255);
    // The unblended state must not leak into the next draw.
    context.ResetStates();
}

bool TktPresentationsRenderer::MainPass() {
    // A copy, since painting runs under a lock that its own thread can take again, so a controller
    // added or removed meanwhile would otherwise upset the loop.
    auto controllers = *FShowControllerList;
    // With a mask controller at the head no controller runs the first controller's steps.
    TktShowController* first = controllers.front()->MaskShowController() ? nullptr : controllers.front();
    for (auto* controller : controllers) {
        if (controller->MaskShowController())
            continue;
        // Commands run before every controller, so that what was posted since the last one still
        // counts in this frame.
        ProcessCommands();
        if (!LockShowController(*controller)) {
            // Given up for a thread that waits for the renderer: this frame is skipped and
            // asked for again.
            FWantThreadPaint = true;
            return false;
        }
        // Takes over the model lock and releases it when done.
        PaintController(*controller, controller == first);
    }
    return true;
}

// Draws the first mask controller into a texture of its own and lays that on the frame. MainPass
// leaves out all mask controllers, so they are not drawn as pictures.
void TktPresentationsRenderer::MaskPass(const std::shared_ptr<IktTexture>& Frame, uint32_t W, uint32_t H) {
    TktShowController* mask = nullptr;
    for (auto* controller : *FShowControllerList)
        if (controller->MaskShowController()) {
            mask = controller;
            break;
        }
    if (!mask)
        return;
    auto texture =
        FTextureBuffer->GetSurface(W, H, TPixelFormat::BGRA, TktContextSurfaceBufferLockType::ssltFalse);
    if (!texture)
        return;
    auto& context = *FContext;
    const auto previous = context.SetRenderTarget(texture);
    context.Clear(0);
    if (LockShowController(*mask))
        PaintController(*mask);
    context.SetRenderTarget(Frame);
    const auto all = TktVectorRectF::Create(0, 0, static_cast<float>(W), static_cast<float>(H));
    context.RenderTexture(texture, all, all, false, false, 1);
    context.RestoreRenderTarget(previous);
}

void TktPresentationsRenderer::PaintController(TktShowController& ShowController, bool First) {
    // The caller has locked the model. The guard made next takes over both that lock and the
    // update begun here, so every way out ends them, also the return without a painter.
    ShowController.BeginUpdate();
    TControllerFrame guard{ShowController, FPainter.get()};
    if (!FPainter)
        return;
    // Read before BeginPaint and FoldBackFreeze, which may change it: the later steps need the
    // state in which the frame began.
    const bool frozenBefore = FLastFoldBackFrozen;
    FPainter->BeginPaint(ShowController);
    guard.Began = true;
    const bool liveFirst = First && IsLive(FDisplayMode) && FFrame;
    // Freezing comes before Prepare and Render, and only a root does it.
    if (liveFirst && !FMasterRenderer && !ShowController.OptionsActive())
        FoldBackFreeze(ShowController, frozenBefore);
    FPainter->Prepare(ShowController);
    FPainter->Render(ShowController);
    if (liveFirst)
        LiveFrameDuties(ShowController, frozenBefore);
}

// ---- the first controller's live steps ------------------------------------------------------------
// On the render thread inside a frame, the renderer lock and the controller's model lock held.

void TktPresentationsRenderer::FoldBackFreeze(TktShowController& First, bool FrozenBefore) {
    const TktGoLiveState state = First.ActiveGoLiveState();
    const TktRenderViewPort viewPort = FViewPort;
    // FrozenBefore makes this a single step: once the picture has been sent, the next black frame
    // finds it true and does not send again.
    if ((state == TktGoLiveState::lsBlack || state == TktGoLiveState::lsLogo) && !FrozenBefore) {
        // The stage display keeps the last live-window picture while the output goes black.
        if (GrabLiveSurface(First, viewPort, true, false)) {
            // The picture goes first and the freeze second: in an empty child queue command 3 then
            // stands before command 4, so the child has the picture when it freezes.
            PrepareChildFrame(First, viewPort, FFrameW, FFrameH, DisplayTypeFoldBack, true, true);
            FLiveSurface.reset();
            SetLastFoldBackFrozen(true);
        }
    } else if (state == TktGoLiveState::lsUnBlack || state == TktGoLiveState::lsUnLogo) {
        SetLastFoldBackFrozen(false);
    } else {
        // In the remaining cases a freeze lasts only while the current presentation is PowerPoint
        // or web; another kind, or no presentation, ends it.
        const TktPresentation* presentation = First.CurrentPresentation();
        const auto kind = presentation ? presentation->PresentationType() : TPresentationKind::None;
        if (kind != TPresentationKind::PowerPoint && kind != TPresentationKind::Web)
            SetLastFoldBackFrozen(false);
    }
}

bool TktPresentationsRenderer::GrabLiveSurface(TktShowController& First, TktRenderViewPort ViewPort,
                                               bool Wanted, bool Freeze) {
    // Cleared first, so a false result never leaves the surface of an earlier grab behind.
    FLiveSurface.reset();
    if (!IsLive(FDisplayMode) || !IsLiveWindow(ViewPort) || !FPainter)
        return false;
    // Unless the caller insists with Wanted, the grab is made only if an output stream or a child
    // takes it.
    if (!Wanted && !FEnableAirSend && !FRemoteFrame && !FChildren.NeedsFrames())
        return false;
    if (!First.ActiveSlide())
        return false;
    auto data = FPainter->LiveSurfaceData(First, ViewPort);
    if (!data)
        return false;
    // Only PowerPoint data is frozen; LiveFrameDuties calls UnFreeze when the held picture goes.
    if (Freeze && ViewPort == TktRenderViewPort::rvpPowerPoint)
        data->Freeze();
    // The surface may be null although the result is true, so FLiveSurface has to be checked as
    // well.
    FLiveSurface = data->GetSurface();
    if (FLiveSurface)
        FLiveRect = TktVectorRectF::Create(RoundRectF(data->OutputRect().ToRectF()));
    return true;
}

bool TktPresentationsRenderer::UpdateStreams(uint32_t& FrameTime) {
    // One refresh interval of the context, or 16 when it reports 0.
    FrameTime = FContext ? FContext->VertRetractInterval() : 0;
    if (FrameTime == 0)
        FrameTime = 16;
    const bool live = IsLive(FDisplayMode);
    // No NDI sender exists yet: a switched-on output only counts as streaming.
    bool active = live && FEnableAirSend;
    // GrabLiveSurface reads this flag, so LiveFrameDuties calls UpdateLivePreviews before it
    // grabs.
    FRemoteFrame = live && FEnableRemoteStream;
    active = active || FRemoteFrame;
    return active;
}

void TktPresentationsRenderer::UpdateLivePreviews(TktShowController& First, TktRenderViewPort ViewPort) {
    if (!IsLive(FDisplayMode) || !FPainter)
        return;
    uint32_t frameTime = 0;
    const bool streaming = UpdateStreams(frameTime);
    // Both kinds are visited in each frame, so the preview of a window that is no longer wanted is
    // switched off.
    for (const auto kind : {TktRenderViewPort::rvpPowerPoint, TktRenderViewPort::rvpWeb}) {
        auto data = FPainter->LiveSurfaceData(First, kind);
        if (!data)
            continue;
        // A live window on the active slide also feeds the children that take its frames.
        const bool active = streaming || FChildren.NeedsFrames();
        if (ViewPort == kind && active) {
            data->SetPreviewInterval(frameTime);
            data->SetActivePreview(true);
        } else {
            data->SetActivePreview(false);
        }
    }
}

// Draws the controller's last state into a separate texture and keeps it as the held picture. The
// guard sets the former target back even if RenderLastState throws, so the frame goes on in the
// right place.
void TktPresentationsRenderer::CaptureLastState(TktShowController& First) {
    if (!FTextureBuffer || !FContext || FFrameW == 0 || FFrameH == 0)
        return;
    auto texture = FTextureBuffer->GetSurface(FFrameW, FFrameH, TPixelFormat::BGRA,
                                              TktContextSurfaceBufferLockType::ssltFalse);
    if (!texture)
        return;
    const auto previous = FContext->SetRenderTarget(texture);
    struct TRestore {
        IktContext& Context;
        const TktContextRenderTargetInfo& Previous;
        ~TRestore() { Context.RestoreRenderTarget(Previous); }
    } restore{*FContext, previous};
    FContext->Clear(0xFF000000);
    FPainter->RenderLastState(First);
    FFreezeTexture = texture;
    FHasHeldPicture = true;
}

void TktPresentationsRenderer::LiveFrameDuties(TktShowController& First, bool FrozenBefore) {
    // Gets the wanted view port and not the current one, so the preview of a coming window starts
    // before the switch.
    UpdateLivePreviews(First, FNewViewPort);
    // The held picture goes once the controller is ready with the view port it waited for.
    if (!FWaitingForViewPort && FPainter->Ready(First)) {
        if (FFreezeTexture && FViewPort == TktRenderViewPort::rvpPowerPoint)
            if (auto data = FPainter->LiveSurfaceData(First, TktRenderViewPort::rvpPowerPoint))
                data->UnFreeze();
        // FWaitingForViewPort still has its value from the frame before, so the picture goes in
        // the frame after the wait has ended.
        FFreezeTexture.reset();
        FHasHeldPicture = false;
    }
    const TktRenderViewPort current = FViewPort, wanted = FNewViewPort;
    const bool freeze = FWantFreezeOutput;
    // PowerPoint staying PowerPoint without a freeze takes this branch, a plain grab. So does
    // DirectX to PowerPoint, which also captures the last state. PowerPoint to web, or a freeze
    // while PowerPoint stays, goes to the other branch and holds the live picture.
    if ((!freeze && current == wanted) || !IsLiveWindow(current) || !IsLiveWindow(wanted)) {
        GrabLiveSurface(First, current, false, false);
        if (current == TktRenderViewPort::rvpDirectX && IsLiveWindow(wanted)) {
            // The output shows what it showed until the live window is there.
            CaptureLastState(First);
            // The captured picture covers the whole frame, and PresentExtraWindows draws the held
            // picture at this rectangle.
            FLiveRect =
                TktVectorRectF::Create(0, 0, static_cast<float>(FFrameW), static_cast<float>(FFrameH));
        }
    } else {
        GrabLiveSurface(First, current, false, true);
        if (FLiveSurface) {
            // A stream or a child wanted the surface, so it stays in FLiveSurface for them and is
            // held as well.
            FFreezeTexture = FLiveSurface;
        } else if (GrabLiveSurface(First, current, true, true) && FLiveSurface) {
            // Grabbed for holding only and moved out of FLiveSurface, so PrepareChildFrame does
            // not pass it on.
            FFreezeTexture = std::exchange(FLiveSurface, nullptr);
        }
        FHasHeldPicture = static_cast<bool>(FFreezeTexture);
    }
    FWaitingForViewPort = current != wanted || freeze || !FPainter->Ready(First);
    // One frame uses up the freeze request; the held picture then stays until the wait is over.
    FWantFreezeOutput = false;
    // RenderChildren consumes these flags together with FChildPicture. A fold-back that was frozen
    // when the frame began gets no new picture.
    FChildFlags =
        PrepareChildFrame(First, current, FFrameW, FFrameH,
                          DisplayTypeAltOutput | (FrozenBefore ? 0 : DisplayTypeFoldBack), false, false);
}

// Decides which child types get a picture in this frame and makes it. Flags is a mask with one bit
// per display type, and the result is what is left of it. With SendNow the picture is queued at
// once and the result is 0, so it is not sent a second time.
uint8_t TktPresentationsRenderer::PrepareChildFrame(TktShowController& First, TktRenderViewPort ViewPort,
                                                    uint32_t W, uint32_t H, uint8_t Flags, bool SendNow,
                                                    bool ForceFrame) {
    if (!IsLive(FDisplayMode) || (IsLiveWindow(ViewPort) && !FLiveSurface))
        return 0;
    uint8_t result = Flags;
    // Types that need no frames leave the mask, which avoids drawing for nobody. ForceFrame skips
    // that question.
    if (!ForceFrame) {
        if (!FChildren.FoldBackNeedsFrames())
            result &= static_cast<uint8_t>(~DisplayTypeFoldBack);
        if (!FChildren.AltOutputNeedsFrames())
            result &= static_cast<uint8_t>(~DisplayTypeAltOutput);
    }
    if (result == 0)
        return 0;
    std::shared_ptr<IktPaintBufferData> picture;
    if (FLiveSurface) {
        picture = std::make_shared<TktPaintBufferData>(FLiveSurface, 0);
    } else if ((result & DisplayTypeFoldBack) && FContext && W > 0 && H > 0) {
        if (!FFoldBackBuffer)
            FFoldBackBuffer = std::make_unique<TktContextSurfaceBuffer>(FContext);
        // Without a live surface a picture is drawn only for the fold-back: the active state, in a
        // buffer of its own. For the alternate output alone the picture stays empty, and the
        // children's PaintLow then posts nothing.
        if (auto surface = FFoldBackBuffer->GetSurface(W, H, TPixelFormat::BGRA,
                                                       TktContextSurfaceBufferLockType::ssltTrue)) {
            {
                const auto previous = FContext->SetRenderTarget(surface);
                struct TRestore {
                    IktContext& Context;
                    const TktContextRenderTargetInfo& Previous;
                    ~TRestore() { Context.RestoreRenderTarget(Previous); }
                } restore{*FContext, previous};
                FContext->Clear(0);
                FPainter->RenderActiveState(First);
            }
            picture = std::make_shared<TktPaintBufferData>(surface, 0);
        }
    }
    if (SendNow && picture) {
        FChildren.RenderBuffer(picture, result, ForceFrame);
        return 0;
    }
    FChildPicture = std::move(picture);
    return result;
}

// Draws the frame scaled to the size of Target, with the live picture below it. False means that
// nothing was drawn.
bool TktPresentationsRenderer::RenderToTarget(const std::shared_ptr<IktTexture>& Main,
                                              const std::shared_ptr<IktTexture>& Target,
                                              const std::shared_ptr<IktTexture>& Mask,
                                              const std::shared_ptr<IktTexture>& Live,
                                              const TktVectorRectF& LiveRect, uint32_t W, uint32_t H) {
    if (!Target || !FContext || W == 0 || H == 0)
        return false;
    auto& context = *FContext;
    // A frame of 1920 by 1080 on a target of 960 by 540 gives 0.5 for both sides and shrink is
    // true; it is also true if just one side gets smaller.
    const float sx = static_cast<float>(Target->Width()) / static_cast<float>(W);
    const float sy = static_cast<float>(Target->Height()) / static_cast<float>(H);
    const bool shrink = sx < 1 || sy < 1;
    const auto previous = context.SetRenderTarget(Target);
    struct TRestore {
        IktContext& Context;
        const TktContextRenderTargetInfo& Previous;
        ~TRestore() { Context.RestoreRenderTarget(Previous); }
    } restore{context, previous};
    const auto master = FMasterRenderer ? FMasterRenderer->FViewPort.load() : TktRenderViewPort::rvpDirectX;
    // Under a live window the picture is opaque: the window's own picture has no alpha.
    context.Clear(IsLiveWindow(FWantViewPort) || IsLiveWindow(master) ? 0xFF000000 : 0);
    const auto all = TktVectorRectF::Create(0, 0, static_cast<float>(W), static_cast<float>(H));
    if (Live) {
        const auto r = LiveRect.FitInto(all, 4);
        context.RenderTexture(Live, r, TktVectorRectF::Create(0, 0, r.Width * sx, r.Height * sy),
                              shrink && !r.IsEmpty(), false, 0);
        if (Mask)
            context.RenderTexture(Mask, all, all, false, false, 1);
    }
    // Drawn last, so the frame lies over the live picture.
    context.RenderTexture(
        Main, all, TktVectorRectF::Create(0, 0, static_cast<float>(W) * sx, static_cast<float>(H) * sy),
        shrink, false, 0);
    return true;
}

// ---- a child's target ---------------------------------------------------------------------------

std::shared_ptr<TktFoldBackTargetResourceData> TktPresentationsRenderer::GetTargetResourceData() {
    const bool foldBack = FDisplayType == TktPresentationDisplayType::dtFoldBack;
    // Only fold-back and alternate outputs look for a target; other display types get null.
    if ((!foldBack && FDisplayType != TktPresentationDisplayType::dtAltOutput) || !FPainter ||
        !FShowControllerList || FShowControllerList->empty())
        return nullptr;
    auto& first = *FShowControllerList->front();
    if (!LockShowController(first))
        return FTarget; // busy: the one found last time
    struct TUnlock {
        TktShowController& Controller;
        ~TUnlock() { Controller.UnLock(); }
    } unlock{first};
    return FPainter->TargetResourceData(first, foldBack ? u"FOLDBACK_TARGET" : u"ALT_TARGET");
}

// The pointer is for comparing only: the master's model is unlocked again before the caller gets
// it, so nothing here keeps the presentation alive. Null also stands for a busy model.
const TktPresentation* TktPresentationsRenderer::MasterActivePresentation() {
    auto* master = FMasterRenderer;
    if (!master || !master->FShowControllerList || master->FShowControllerList->empty())
        return nullptr;
    auto& first = *master->FShowControllerList->front();
    if (!LockShowController(first))
        return nullptr;
    struct TUnlock {
        TktShowController& Controller;
        ~TUnlock() { Controller.UnLock(); }
    } unlock{first};
    const TktSlide* slide = first.ActiveSlide();
    return slide ? slide->Presentation() : nullptr;
}

// The three members change together; the flag tells whether a picture is waiting.
void TktPresentationsRenderer::DropPendingScrapedFrame() {
    FPendingScrapedFrame.reset();
    FPendingScrapedSource = nullptr;
    FHasPendingScrapedFrame = false;
}

void TktPresentationsRenderer::DeliverPendingScrapedFrame() {
    if (!FPendingScrapedFrame)
        return;
    const auto master = FMasterRenderer ? FMasterRenderer->FViewPort.load() : TktRenderViewPort::rvpDirectX;
    const TktPresentation* source = IsLiveWindow(master) ? MasterActivePresentation() : nullptr;
    if (source && source == FPendingScrapedSource) {
        // Looked up again: the child may have changed slides since its commands ran.
        FTarget = GetTargetResourceData();
        if (!FTarget)
            return; // the slide with the target element comes in a later frame
        FTarget->AddScrapedFrame(FPendingScrapedFrame);
    }
    // Reached after a delivery and when the source no longer matches. Only a missing target, which
    // returns above, keeps the picture waiting.
    DropPendingScrapedFrame();
}

void TktPresentationsRenderer::FlushTargetBuffers() {
    // From another thread this becomes command 2, which does the same work inside a frame.
    if (!OnRendererThread()) {
        PostCommand({2, 0, nullptr}, true);
        return;
    }
    DropPendingScrapedFrame();
    if (auto target = GetTargetResourceData())
        target->FlushBuffers();
}

void TktPresentationsRenderer::SetFoldBackFrozen(bool Value) {
    FFoldBackFrozen = Value;
    TktSlide* slide = nullptr;
    // The slide shown at the moment of freezing is remembered. Thawing, another display type or a
    // busy model leaves null.
    if (Value && FShowControllerList && !FShowControllerList->empty()) {
        auto& first = *FShowControllerList->front();
        if (first.DisplayType() == TktPresentationDisplayType::dtFoldBack && LockShowController(first)) {
            slide = first.ActiveSlide();
            first.UnLock();
        }
    }
    FFoldBackFrozenSlide = slide;
}

void TktPresentationsRenderer::SetLastFoldBackFrozen(bool Value) {
    // FoldBackFreeze may call this in each frame; only a change takes the lock and goes to the
    // children.
    if (FLastFoldBackFrozen.exchange(Value) == Value)
        return;
    Lock();
    struct TUnlock {
        TktPresentationsRenderer& Self;
        ~TUnlock() { Self.UnLock(); }
    } unlock{*this};
    FChildren.SetFoldBackRenderersFrozen(Value);
}

// ---- fold-back target render data -----------------------------------------------------------------

void TktFoldBackTargetResourceData::AddFrame(std::shared_ptr<IktPaintBufferData> Data) {
    // Outlives the lock below, so the replaced picture is freed without holding FLock.
    std::shared_ptr<IktPaintBufferData> old;
    std::lock_guard lock(FLock);
    old = std::exchange(FFrame, std::move(Data));
    // Picture and flag change under one lock, so Frame never pairs a picture with the flag of
    // another.
    FScraped = false;
    ++FFrames;
}

void TktFoldBackTargetResourceData::AddScrapedFrame(std::shared_ptr<IktPaintBufferData> Data) {
    std::shared_ptr<IktPaintBufferData> old;
    std::lock_guard lock(FLock);
    old = std::exchange(FFrame, std::move(Data));
    FScraped = true;
    ++FScrapedFrames;
}

void TktFoldBackTargetResourceData::FlushBuffers() {
    std::shared_ptr<IktPaintBufferData> old;
    std::lock_guard lock(FLock);
    old = std::exchange(FFrame, nullptr);
    FScraped = false;
}

std::shared_ptr<IktPaintBufferData> TktFoldBackTargetResourceData::Frame(bool* Scraped) {
    // The picture stays here and can be fetched again; after a flush it is null. Scraped may be
    // null if the caller does not need the flag.
    std::lock_guard lock(FLock);
    if (Scraped)
        *Scraped = FScraped;
    return FFrame;
}

void TktPresentationsRenderer::RenderChildren(bool /*Forced*/) {
    // Both members are emptied, so a picture is handed to the children once.
    auto picture = std::exchange(FChildPicture, nullptr);
    FChildren.PaintLow(picture, std::exchange(FChildFlags, 0));
}

// ---- the children of a master ---------------------------------------------------------------------
// Called inside the master's frame, under the lock the children share with it.

bool TktPresentationsRendererChildren::Enabled() const {
    return std::any_of(begin(), end(), [](auto* child) { return child->FEnabled.load(); });
}

bool TktPresentationsRendererChildren::FoldBackEnabled() const {
    return std::any_of(begin(), end(), [](auto* child) {
        return child->FEnabled && child->FDisplayType == TktPresentationDisplayType::dtFoldBack;
    });
}

void TktPresentationsRendererChildren::PaintLow(const std::shared_ptr<IktPaintBufferData>& Data,
                                                uint8_t DisplayTypes) {
    // Each enabled child gets the picture queued, runs its queue and is then drawn. In this order
    // the picture counts in this very frame, and no wake-up is needed.
    for (auto* child : *this)
        if (child->FEnabled) {
            // The display type's value is the bit number: value 1 matches mask 2, value 2 matches
            // mask 4.
            if (Data && (DisplayTypes & (1u << static_cast<uint8_t>(child->FDisplayType))))
                child->PostCommand({3, 0, Data}, false);
            child->ProcessCommands();
            child->PaintLow(false);
        }
}

void TktPresentationsRendererChildren::RenderBuffer(const std::shared_ptr<IktPaintBufferData>& Data,
                                                    uint8_t DisplayTypes, bool ForceFrame) {
    // This only posts; the children take the picture when their commands run. A disabled child is
    // reached only with ForceFrame, since NeedsFrames is false for it.
    for (auto* child : *this)
        if ((DisplayTypes & (1u << static_cast<uint8_t>(child->FDisplayType))) &&
            (ForceFrame || child->NeedsFrames()))
            child->PostCommand({3, 0, Data}, false);
}

void TktPresentationsRendererChildren::FlushBuffers() {
    for (auto* child : *this)
        if (child->FEnabled && child->FDisplayType != TktPresentationDisplayType::dtMain)
            child->FlushTargetBuffers();
}

void TktPresentationsRendererChildren::RenderToScreen() {
    // A child whose frame failed is not presented. The outcome goes into the child's own
    // FDXResult, so it does not make the master repeat its frame.
    for (auto* child : *this)
        if (child->FEnabled && child->FDXResult) {
            child->FDXResult = child->PresentOutputs(true);
            if (child->FDXResult)
                ++child->FPresentCount;
        }
}

void TktPresentationsRendererChildren::EndRenderLoop() {
    for (auto* child : *this)
        if (child->FEnabled && child->FContext)
            child->FContext->EndRenderLoop(true);
}

void TktPresentationsRendererChildren::UpdateViewPort(TktRenderViewPort Value,
                                                      TktPresentationDisplayType DisplayType) {
    // FEnabled is not asked here: a disabled child is told the view port too.
    for (auto* child : *this)
        if (child->FDisplayType == DisplayType)
            child->SetWantViewPort(Value);
}

bool TktPresentationsRendererChildren::NeedsFrames() const {
    return std::any_of(begin(), end(), [](auto* child) { return child->NeedsFrames(); });
}

bool TktPresentationsRendererChildren::FoldBackNeedsFrames() const {
    return std::any_of(begin(), end(), [](auto* child) {
        return child->FDisplayType == TktPresentationDisplayType::dtFoldBack && child->NeedsFrames();
    });
}

bool TktPresentationsRendererChildren::AltOutputNeedsFrames() const {
    return std::any_of(begin(), end(), [](auto* child) {
        return child->FDisplayType == TktPresentationDisplayType::dtAltOutput && child->NeedsFrames();
    });
}

bool TktPresentationsRenderer::NeedsFrames() {
    auto* master = FMasterRenderer;
    if (!FEnabled || !master)
        return false;
    // During a frame the render thread holds this lock already and just takes it once more.
    master->Lock();
    struct TUnlock {
        TktPresentationsRenderer& Self;
        ~TUnlock() { Self.UnLock(); }
    } unlock{*master};
    if (!master->FShowControllerList || master->FShowControllerList->empty())
        return false;
    auto& first = *master->FShowControllerList->front();
    // The model lock comes after the renderer's; a busy model cannot tell, and a frame is drawn.
    if (!first.TryLock())
        return true;
    // Only the kind leaves the block below, so the model is unlocked before the kind is judged.
    TPresentationKind kind = TPresentationKind::None;
    {
        struct TUnlockModel {
            TktShowController& Controller;
            ~TUnlockModel() { Controller.UnLock(); }
        } unlockModel{first};
        const TktSlide* slide = first.ActiveSlide();
        const TktPresentation* presentation = slide ? slide->Presentation() : nullptr;
        if (!presentation)
            return false;
        kind = presentation->PresentationType();
    }
    switch (kind) {
    case TPresentationKind::Video:
    case TPresentationKind::Image:
    case TPresentationKind::Feed:
    case TPresentationKind::DVD:
    case TPresentationKind::Audio:
    case TPresentationKind::Presentation:
        // For these kinds only the fold-back takes pictures from the master, not the alternate
        // output.
        return FDisplayType == TktPresentationDisplayType::dtFoldBack;
    case TPresentationKind::Web:
    case TPresentationKind::PowerPoint:
        return true; // desktop composition is off: the output draws the live picture itself
    default:
        return false;
    }
}

void TktPresentationsRendererChildren::SetFoldBackRenderersFrozen(bool Value) {
    // Posted without a wake: the command runs when the master's frame next serves its children.
    for (auto* child : *this)
        if (child->FEnabled && child->FDisplayType == TktPresentationDisplayType::dtFoldBack)
            child->PostCommand({4, Value ? 1 : 0, nullptr}, false);
}

void TktPresentationsRenderer::SetFoldBackRenderersFrozen(bool Value) {
    Lock();
    struct TUnlock {
        TktPresentationsRenderer& Self;
        ~TUnlock() { Self.UnLock(); }
    } unlock{*this};
    FChildren.SetFoldBackRenderersFrozen(Value);
}

void TktPresentationsRenderer::ScreenScrollPosChanged() {
    Lock();
    struct TUnlock {
        TktPresentationsRenderer& Self;
        ~TUnlock() { Self.UnLock(); }
    } unlock{*this};
    if (!FPainter || !FShowControllerList)
        return;
    for (auto* controller : *FShowControllerList)
        FPainter->UpdateClipping(*controller);
}

void TktPresentationsRendererChildren::RenderPreviews() {
    for (auto* child : *this)
        if (child->FEnabled)
            child->SendFrames();
}

bool TktPresentationsRenderer::PresentOutputs(bool FastPass) {
    // A locked output reports success, so that PaintLow does not repeat the frame for a present
    // that was never tried.
    if (FLockOutput)
        return true;
    // Only the main output's result counts. The alpha and preview chains are presented whatever it
    // was, and their own results are not looked at.
    const bool result = FContext && FContext->Present(FastPass);
    for (const auto& chain : {FSwapChainAlpha, FSwapChainPreview})
        if (chain)
            chain->Present(true);
    return result;
}

// ---- extra windows ----------------------------------------------------------------------------------

std::shared_ptr<IktContextHandle> TktPresentationsRenderer::AlphaHandle() {
    // FHandleLock is separate from the renderer lock, so handles can be read and exchanged while a
    // frame runs.
    std::lock_guard lock(FHandleLock);
    return FAlphaHandle;
}

void TktPresentationsRenderer::SetAlphaHandle(std::shared_ptr<IktContextHandle> Value) {
    // The new handle gets its callbacks before a frame can find it in FAlphaHandle.
    if (Value) {
        Value->SetOnTryLockRenderer([this] { return TryLock(); });
        Value->SetOnLockRenderer([this](IInterface*) { Lock(); });
        Value->SetOnUnLockRenderer([this](IInterface*) { UnLock(); });
    }
    std::shared_ptr<IktContextHandle> previous;
    {
        std::lock_guard lock(FHandleLock);
        previous = std::exchange(FAlphaHandle, Value);
    }
    // Setting the same handle again must not strip the callbacks just installed.
    if (previous && previous != Value)
        UnhookHandleEvents(previous);
}

std::shared_ptr<IktContextHandle> TktPresentationsRenderer::PreviewHandle() {
    std::lock_guard lock(FHandleLock);
    return FPreviewHandle;
}

void TktPresentationsRenderer::SetPreviewHandle(std::shared_ptr<IktContextHandle> Value) {
    std::lock_guard lock(FHandleLock);
    FPreviewHandle = std::move(Value);
}

std::shared_ptr<IktContextHandle> TktPresentationsRenderer::LayeredHandle() {
    std::lock_guard lock(FHandleLock);
    return FLayeredHandle;
}

void TktPresentationsRenderer::SetLayeredHandle(std::shared_ptr<IktContextHandle> Value) {
    std::lock_guard lock(FHandleLock);
    FLayeredHandle = std::move(Value);
}

void TktPresentationsRenderer::ResetPreview() {
    Lock();
    // Only the chain goes. PresentToWindow makes a new one in the next live frame if the preview
    // handle is still set and visible.
    FSwapChainPreview.reset();
    UnLock();
}

void TktPresentationsRenderer::UnhookHandleEvents(const std::shared_ptr<IktContextHandle>& Handle) {
    Handle->SetOnTryLockRenderer(nullptr);
    Handle->SetOnLockRenderer(nullptr);
    Handle->SetOnUnLockRenderer(nullptr);
}

void TktPresentationsRenderer::PresentToWindow(const std::shared_ptr<IktContextHandle>& Handle,
                                               std::shared_ptr<IktContextHandle>& LastHandle,
                                               std::shared_ptr<IktSwapChain>& SwapChain,
                                               const std::shared_ptr<IktTexture>& Texture, bool ShrinkFilter,
                                               bool AlphaOnly, bool WantFlipMode, bool WantRetraceCheck) {
    // A swap chain belongs to one window, so another handle, or none, drops it.
    if (Handle != LastHandle) {
        SwapChain.reset();
        LastHandle = Handle;
    }
    // A hidden window loses its chain and gets a new one when a frame finds it visible again.
    if (Handle && !Handle->Visible())
        SwapChain.reset();
    else if (Handle && !SwapChain)
        SwapChain = FContext->CreateSwapChain(Handle, WantFlipMode, WantRetraceCheck);
    if (!SwapChain)
        return;
    auto& context = *FContext;
    // Drawing goes to the window's chain only during this call, and the guard sets the former
    // chain back. The present itself comes later, in PresentOutputs.
    const auto saved = context.SwapChain();
    struct TRestore {
        IktContext& Context;
        const std::shared_ptr<IktSwapChain>& Saved;
        ~TRestore() { Context.SetSwapChain(Saved); }
    } restore{context, saved};
    context.SetSwapChain(SwapChain);
    context.Clear(0);
    uint32_t w = 0, h = 0;
    if (auto target = context.RenderTarget()) {
        w = target->Width();
        h = target->Height();
    }
    const auto all = TktVectorRectF::Create(0, 0, static_cast<float>(w), static_cast<float>(h));
    context.RenderTexture(Texture, all, all, ShrinkFilter, AlphaOnly, 0);
}

void TktPresentationsRenderer::PresentExtraWindows(const std::shared_ptr<IktTexture>& Frame, uint32_t W,
                                                   uint32_t H) {
    // The layered window: desktop composition is off, so the picture goes to the window itself.
    const auto layered = LayeredHandle();
    const TktRenderViewPort wanted = FNewViewPort;
    // The layered window is refreshed only while a live window is wanted, the preview view port is
    // set or a picture is held.
    if (layered && (IsLiveWindow(wanted) || FViewPort == TktRenderViewPort::rvpPreview || FFreezeTexture)) {
        if (!FPreviewBuffer)
            FPreviewBuffer = std::make_unique<TktContextSurfaceBuffer>(FContext);
        if (auto picture = FPreviewBuffer->GetSurface(W, H, TPixelFormat::BGRA,
                                                      TktContextSurfaceBufferLockType::ssltForce)) {
            const auto target = FContext->SetRenderTarget(picture);
            FContext->Clear(0);
            // The held picture stays under the frame until the live window is there.
            if (FFreezeTexture)
                FContext->RenderTexture(FFreezeTexture, FLiveRect, FLiveRect, false, false, 0);
            const auto all = TktVectorRectF::Create(0, 0, static_cast<float>(W), static_cast<float>(H));
            FContext->RenderTexture(Frame, all, all, false, false, 0);
            FContext->RestoreRenderTarget(target);
            UpdateLayeredFromSurface(layered, picture);
        }
    }
    // The preview window gets the frame with the shrink filter on; the alpha window gets it with
    // AlphaOnly set and asks for flip mode.
    PresentToWindow(PreviewHandle(), FLastPreviewHandle, FSwapChainPreview, Frame, true, false, false, false);
    PresentToWindow(AlphaHandle(), FLastAlphaHandle, FSwapChainAlpha, Frame, false, true, true, false);
}

// Drops the pictures, swap chains and buffers made on the device; FContext itself stays. The
// callers hold the renderer lock. Later frames create on demand what they need again.
void TktPresentationsRenderer::DeviceLost() {
    FFreezeTexture.reset();
    FHasHeldPicture = false;
    FPreviewTargetWin.reset();
    FLiveSurface.reset();
    FFrame.reset();
    FChildPicture.reset();
    FSwapChainAlpha.reset();
    FSwapChainPreview.reset();
    FFoldBackBuffer.reset();
    // Pictures of the lost device.
    DropPendingScrapedFrame();
    // ProcessCommands looks the target up again before the next batch of commands.
    FTarget.reset();
    {
        std::lock_guard lock(FPWLock);
        // The listed buffers may still hold frame data made from surfaces of the lost device.
        for (auto& buffer : FPreviewWinList)
            buffer->FlushBuffers();
    }
    FTextureBuffer.reset();
    FPreviewBuffer.reset();
}
