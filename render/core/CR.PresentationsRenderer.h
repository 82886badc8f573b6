#pragma once
// The renderer of one output: draws the show controllers registered with it into its graphics
// context on its own render thread and presents the result. A master renderer owns the thread; a
// child (fold-back, alternate output) renders inside its master's frame on the master's thread and
// shares the master's lock.
//
// Locks: the renderer lock (the master's for a whole tree) comes before any show controller's
// model lock. The render thread takes the renderer lock only by TryLock and gives way; the last
// UnLock of another thread replays what was asked meanwhile. Inside a frame a controller's model
// lock is tried with a yield between tries; the frame is skipped when another thread wants the
// renderer lock or the tries last too long, so a thread holding a model lock while it waits for
// the renderer never deadlocks with a frame.
//
// Destruction: once it begins no frame starts, and the render thread has ended before anything a
// frame reads is freed.
#include "base/containers/KT.Objects.h"
#include "base/synchronization/KT.CriticalSection.h"
#include "base/synchronization/KT.EventObj.h"
#include "base/threading/KT.MsgHandle.h"
#include "base/threading/KT.Threads.h"
#include "graphics/context/KT.Context.h"
#include "presentation/show/CR.PresentationsTypes.h"
#include "presentation/show/CR.RenderPort.h"
#include "render/core/KT.ContextSurfaceBuffer.h"
#include "render/core/KT.PaintBuffer.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TktPresentation;
class TktShowController;
class TktSlide;

// Display-type flags of child pictures: bit (1 shl display type).
constexpr uint8_t DisplayTypeFoldBack = 2;
constexpr uint8_t DisplayTypeAltOutput = 4;

// The render data of a live PowerPoint show or web page, as a live output grabs its picture: the
// window's newest surface, kept (Freeze) while the output changes over, and how often the data
// should refresh it for the children and streams that take the live output's frames.
class IktLiveSurfaceData {
public:
    virtual ~IktLiveSurfaceData() = default;
    virtual std::shared_ptr<IktTexture> GetSurface() = 0;
    // Where the live window lies on the output.
    virtual TktVectorRectF OutputRect() = 0;
    virtual void Freeze() = 0;
    virtual void UnFreeze() = 0;
    virtual uint32_t PreviewInterval() = 0;
    virtual void SetPreviewInterval(uint32_t Value) = 0;
    virtual bool ActivePreview() = 0;
    virtual void SetActivePreview(bool Value) = 0;
};

// The render data of a fold-back or alternate output's target element: the master's pictures,
// drawn there in place of the element's own content. A newer picture replaces one not shown yet.
class TktFoldBackTargetResourceData {
public:
    virtual ~TktFoldBackTargetResourceData() = default;
    // A frame of the master's own drawing.
    virtual void AddFrame(std::shared_ptr<IktPaintBufferData> Data);
    // A grab of a live PowerPoint or web window.
    virtual void AddScrapedFrame(std::shared_ptr<IktPaintBufferData> Data);
    // Drops the picture (the master's output changed over).
    virtual void FlushBuffers();
    // The newest picture and whether it came from a live window.
    std::shared_ptr<IktPaintBufferData> Frame(bool* Scraped = nullptr);
    int32_t FrameCount() const noexcept { return FFrames.load(); }
    int32_t ScrapedFrameCount() const noexcept { return FScrapedFrames.load(); }

private:
    std::mutex FLock;
    std::shared_ptr<IktPaintBufferData> FFrame;
    bool FScraped = false;
    std::atomic<int32_t> FFrames{0};
    std::atomic<int32_t> FScrapedFrames{0};
};

// The painting steps a frame runs for one show controller, under the controller's model lock.
class IktShowControllerPainter {
public:
    virtual ~IktShowControllerPainter() = default;
    virtual void BeginPaint(TktShowController& ShowController) = 0;
    virtual void Prepare(TktShowController& ShowController) = 0;
    virtual void Render(TktShowController& ShowController) = 0;
    virtual void EndPaint(TktShowController& ShowController) = 0;
    // True when nothing changed since the frame whose sum LastFrameSum keeps.
    virtual bool CanSkipFrameRender(TktShowController& ShowController, int32_t& LastFrameSum) = 0;
    virtual bool InTransition(TktShowController& ShowController) = 0;
    // A thumbnail output paints the controller's thumbnail; the frame's painting by default.
    virtual void PaintThumbnail(TktShowController& ShowController) { Render(ShowController); }
    // The output's scroll position moved: the controller clips its elements again.
    virtual void UpdateClipping(TktShowController& /*ShowController*/) {}
    // The output's zoom changed.
    virtual void ZoomChanged(TktShowController& /*ShowController*/) {}
    // The picture the output showed last (kept while a live window takes over) and the active
    // state's picture alone (for the child outputs); the frame's painting by default.
    virtual void RenderLastState(TktShowController& ShowController) { Render(ShowController); }
    virtual void RenderActiveState(TktShowController& ShowController) { Render(ShowController); }
    // The controller is ready with what it shows (nothing left to prepare).
    virtual bool Ready(TktShowController& /*ShowController*/) { return true; }
    // The active slide's live PowerPoint (rvpPowerPoint) or web (rvpWeb) render data, if any.
    virtual std::shared_ptr<IktLiveSurfaceData> LiveSurfaceData(TktShowController& /*ShowController*/,
                                                                TktRenderViewPort /*Kind*/) {
        return nullptr;
    }
    // The target render data of the element with UID ("FOLDBACK_TARGET", "ALT_TARGET") on the
    // controller's current slide, if any; called under the controller's model lock.
    virtual std::shared_ptr<TktFoldBackTargetResourceData>
    TargetResourceData(TktShowController& /*ShowController*/, const std::u16string& /*UID*/) {
        return nullptr;
    }
};

// A request to the render thread: an id and one value.
struct TktRendererCommand {
    int32_t ID = 0;
    int64_t Value = 0;
    std::shared_ptr<IktPaintBufferData> Data;
};

// The render thread's bounded command queue. Every command is idempotent in its id (the newest
// value is what counts), so a command whose id is queued already replaces that entry's value in
// place; a queue full of other ids refuses the command, which is logged and counted.
class TktRendererCommandQueue {
public:
    static constexpr int32_t Capacity = 1000;
    bool Post(TktRendererCommand Command);
    bool TryTake(TktRendererCommand& Command);
    void Clear();
    int32_t Count() const;
    int64_t DroppedCount() const noexcept { return FDropped.load(); }

private:
    mutable std::mutex FMutex;
    std::deque<TktRendererCommand> FItems;
    std::atomic<int64_t> FDropped{0};
};

class TktPresentationsRenderer;

// The child renderers of a master (not owned), walked in order inside the master's frame, whose
// lock they share: each child renders its frame, then presents, ends its render loop and feeds
// its previews after the master presented.
class TktPresentationsRendererChildren : public std::vector<TktPresentationsRenderer*> {
public:
    // Some child is enabled; some enabled child is a fold-back output.
    bool Enabled() const;
    bool FoldBackEnabled() const;
    // Every enabled child renders its frame; first a child of a flagged display type gets Data
    // (command 3) when there is a picture.
    void PaintLow(const std::shared_ptr<IktPaintBufferData>& Data = nullptr, uint8_t DisplayTypes = 0);
    // Command 3 with Data, without waking, to every child of a flagged display type that needs
    // frames, or to all of them with ForceFrame.
    void RenderBuffer(const std::shared_ptr<IktPaintBufferData>& Data, uint8_t DisplayTypes, bool ForceFrame);
    // Every enabled child output drops its pending picture and its target's.
    void FlushBuffers();
    // Every enabled child whose frame succeeded presents (fast pass).
    void RenderToScreen();
    void EndRenderLoop();
    // Every enabled child hands its frame to its previews.
    void RenderPreviews();
    // The wanted view port of every child of the display type (it applies what it can show).
    void UpdateViewPort(TktRenderViewPort Value, TktPresentationDisplayType DisplayType);
    // Some child (of that display type) needs every frame of its master.
    bool NeedsFrames() const;
    bool FoldBackNeedsFrames() const;
    bool AltOutputNeedsFrames() const;
    // Command 4 to every enabled fold-back child, without waking: applied in the next frame.
    void SetFoldBackRenderersFrozen(bool Value);
};

class TktPresentationsRenderer final : public TktBeginEndObject, public IktPresentationsRenderer {
public:
    // Presents tried per frame before the frame gives up and waits for the device.
    static constexpr int32_t PresentRetryLimit = 3;
    // How long a frame tries a controller's model lock before it skips the frame.
    static constexpr int32_t DefaultShowControllerLockTimeOutMS = 250;
    // At most one render-thread exception is reported per interval; the others are counted.
    static constexpr int32_t ExceptionReportIntervalMS = 5000;

    TktPresentationsRenderer(TktPresentationDisplayMode DisplayMode, TktPresentationDisplayType DisplayType,
                             TktPresentationsRenderer* MasterRenderer = nullptr);
    ~TktPresentationsRenderer() override;
    TktPresentationsRenderer(const TktPresentationsRenderer&) = delete;
    TktPresentationsRenderer& operator=(const TktPresentationsRenderer&) = delete;

    // Makes the graphics context through the installed back end (shared with the master's for a
    // child) and binds the output handle's events; false when the context cannot be made.
    bool Init(std::shared_ptr<IktContextHandle> OutputHandle, const TRect& OutputSize, bool SimpleOutput,
              bool WantFlipMode, bool WantRetraceChecking) override;

    // ---- the renderer lock (a child's acts on its master) ----
    void Lock() override;
    void LockNow() { Lock(); }
    bool TryLock() override;
    void UnLock() override;

    // ---- controllers ----
    // Tries the controller's model lock with a yield between tries; false (the frame is skipped)
    // when another thread waits for the renderer lock or the time limit passed.
    bool LockShowController(TktShowController& ShowController);
    void AddShowController(TktShowController* ShowController) override;
    void RemoveShowController(TktShowController* ShowController) override;
    int32_t ShowControllerCount();
    void SetShowControllerPainter(std::shared_ptr<IktShowControllerPainter> Value);
    std::shared_ptr<IktShowControllerPainter> ShowControllerPainter() const { return FPainter; }
    // Negative: no limit (then only a waiting locker ends the tries).
    void SetShowControllerLockTimeOut(int32_t TimeOutMS) noexcept {
        FShowControllerLockTimeOutMS = TimeOutMS;
    }
    // Failed tries of controller locks so far.
    int64_t ShowControllerLockRetries() const noexcept { return FShowControllerLockRetries.load(); }

    // ---- paint requests ----
    void Paint();
    void PaintThread();
    void Invalidate();
    void SafePaint();
    void SafePaintLow();
    bool Ready() const noexcept { return FReady.load(); }
    void SetReady(bool Value);
    void StopRendering();
    void FreezeOutput();
    bool WaitForRenderEvent(int32_t TimeOut);
    void CheckReadyState();
    void Clear(TAlphaColor Color);
    void OutputSizeChanged();
    // One frame, on the renderer's thread with the renderer lock held.
    bool PaintLow(bool Forced);
    bool PresentOutputs(bool FastPass);

    // ---- animation ----
    void StartAnimation() override;
    void StopAnimation() override;
    int32_t AnimationCount() const noexcept override;
    bool IsAnimating() const noexcept { return AnimationCount() > 0; }
    void PauseAnimation() override;
    void ResumeAnimation() override;
    bool AnimationPaused() const noexcept override { return FLockAnimation.load(); }
    void InvalidateFrameSkipCache();
    void UpdateFoldBackDurationLeft(int64_t DurationLeft) noexcept override;
    int64_t FoldBackDurationLeft() const noexcept override { return FFoldBackDurationLeft.load(); }

    // ---- children and commands ----
    TktPresentationsRenderer* MasterRenderer() const noexcept { return FMasterRenderer; }
    void SetMasterRenderer(TktPresentationsRenderer* Master);
    int32_t ChildCount();
    // An enabled child needs every frame of its master while the master's first controller shows a
    // medium (fold-back outputs: video, image, feed, DVD, audio, presentation) or a web page or
    // PowerPoint show (any child: desktop composition is off); true when the model is too busy to
    // tell.
    bool NeedsFrames();
    bool Enabled() const noexcept { return FEnabled.load(); }
    void SetEnabled(bool Value) noexcept { FEnabled = Value; }
    // Appends to the queue; with Wake the render thread (the master's for a child) runs.
    void PostCommand(TktRendererCommand Command, bool Wake);
    int64_t DroppedCommandCount() const noexcept { return FCommandQueue.DroppedCount(); }
    // Runs the queued commands (on the renderer's thread).
    void ProcessCommands();

    // ---- zoom and scrolling (the context's dimensions; stored only without a context) ----
    // Buffered (simple) output: the output width over the width of the actual target size; other
    // output: how much of the output the display area shows, the smaller of both ratios.
    float Zoom();
    // When changed: stored, automatic zoom off, passed on, ZoomChanged.
    void SetZoom(float Value);
    bool ZoomAuto();
    void SetZoomAuto(bool Value);
    float ZoomBorder() override;
    void SetZoomBorder(float Value) override;
    float ZoomMin() override;
    void SetZoomMin(float Value) override;
    float ZoomMax() override;
    void SetZoomMax(float Value) override;
    TPointF ScrollPos();
    // When changed: stored, passed on, a paint request and ScreenScrollPosChanged.
    void SetScrollPos(const TPointF& Value);
    TktVectorRectF DisplayArea();
    TRect TargetSize() const override { return FTargetSize; }
    void SetTargetSize(const TRect& Value) override;
    // The target size fitted into the output size keeping its aspect ratio, centred.
    TRect ActualTargetSize() override;
    // Stores the current zoom, then under the lock every controller hears of it.
    void ZoomChanged();
    float LastZoom() const noexcept { return FZoom.load(); }

    // The children's fold-back outputs keep (True) or follow again (False) their picture.
    void SetFoldBackRenderersFrozen(bool Value);
    // Nothing when unchanged; else stored and the fold-back children told.
    void SetLastFoldBackFrozen(bool Value);
    bool LastFoldBackFrozen() const noexcept { return FLastFoldBackFrozen.load(); }
    // The slide a frozen fold-back output keeps showing (nullptr when not frozen).
    TktSlide* FoldBackFrozenSlide() const noexcept { return FFoldBackFrozenSlide.load(); }
    void SetFoldBackFrozenSlide(TktSlide* Value) noexcept { FFoldBackFrozenSlide = Value; }
    // On the renderer's thread: drops the pending picture and the target's; else command 2.
    void FlushTargetBuffers();
    // The target render data of this child output on its first controller's current slide.
    std::shared_ptr<TktFoldBackTargetResourceData> GetTargetResourceData();
    // The master's live-window picture kept for a target that is not there yet.
    bool HasPendingScrapedFrame() const noexcept { return FHasPendingScrapedFrame.load(); }
    // True while the output waits for a changed view port (or a frozen picture) to be ready; the
    // held picture stays until then.
    bool WaitingForViewPort() const noexcept { return FWaitingForViewPort.load(); }
    bool HasHeldPicture() const noexcept { return FHasHeldPicture.load(); }
    // The scroll position of the output moved: every controller clips again, under the lock.
    void ScreenScrollPosChanged();

    // ---- extra windows of a live output ----
    // Each frame of a live output is shown again in these windows: the preview window (scaled),
    // the alpha window (the frame's alpha channel; its lock events reach this renderer) and,
    // while the output asks for a PowerPoint or web view port or shows a preview, the layered
    // window (a picture with per-pixel alpha, desktop composition being off).
    std::shared_ptr<IktContextHandle> AlphaHandle();
    void SetAlphaHandle(std::shared_ptr<IktContextHandle> Value);
    std::shared_ptr<IktContextHandle> PreviewHandle();
    void SetPreviewHandle(std::shared_ptr<IktContextHandle> Value);
    std::shared_ptr<IktContextHandle> LayeredHandle();
    void SetLayeredHandle(std::shared_ptr<IktContextHandle> Value);
    // Drops the preview window's swap chain; the next frame makes a new one.
    void ResetPreview();

    // ---- sinks ----
    // False when the buffer is listed already (or none).
    bool AddPreviewWin(std::shared_ptr<IktPaintBuffer> Buffer);
    void RemovePreviewWin(const std::shared_ptr<IktPaintBuffer>& Buffer);

    // ---- properties ----
    std::shared_ptr<IktContext> Context() const override { return FContext; }
    TktPresentationDisplayMode DisplayMode() const noexcept { return FDisplayMode; }
    TktPresentationDisplayType DisplayType() const noexcept { return FDisplayType; }
    bool LockOutput() const noexcept { return FLockOutput.load(); }
    void SetLockOutput(bool Value) noexcept override { FLockOutput = Value; }
    bool FoldBackFrozen() const noexcept { return FFoldBackFrozen.load(); }
    // Stores the value; frozen, the first controller's active slide (of a fold-back controller)
    // becomes the frozen slide, else there is none.
    void SetFoldBackFrozen(bool Value);
    // What covers the output. On the renderer's thread the setter applies it at once, from other
    // threads as command 1. A child output keeps drawing itself (rvpDirectX): without desktop
    // composition it shows live pictures itself.
    TktRenderViewPort ViewPort() const noexcept { return FViewPort.load(); }
    void SetViewPort(TktRenderViewPort Value);
    TktRenderViewPort WantViewPort() const noexcept { return FWantViewPort.load(); }
    // Nothing when unchanged; else as SetViewPort. A master calls it after every frame with what
    // the frame asked for (NewViewPort).
    void SetWantViewPort(TktRenderViewPort Value);
    TktRenderViewPort NewViewPort() const noexcept { return FNewViewPort.load(); }
    // The first controller's BeginPaint names the view port its new slide needs.
    void SetNewViewPort(TktRenderViewPort Value) noexcept { FNewViewPort = Value; }
    void ApplyViewPort(TktRenderViewPort Kind);
    // Raised on the main thread after the view port changed.
    void SetOnSetRenderViewPort(std::function<void()> Value);
    // The remote-control stream gets this output's frames (the stream itself is not built yet);
    // when changed a frame is asked for.
    bool EnableRemoteStream() const noexcept { return FEnableRemoteStream.load(); }
    void SetEnableRemoteStream(bool Value);
    bool EnableAirSend() const noexcept { return FEnableAirSend.load(); }
    void SetEnableAirSend(bool Value);
    TRect OutputSize() const override { return FOutputSize; }
    // The output picture takes Value (the context's dimensions too, once there is a context).
    void SetOutputSize(const TRect& Value) override;
    int32_t OutputWidth() const noexcept { return FOutputWidth; }
    int32_t OutputHeight() const noexcept { return FOutputHeight; }
    float OutputAspect() const noexcept { return FOutputAspect; }
    bool SimpleOutput() const noexcept { return FSimpleOutput; }
    // Windows handed to the PowerPoint player; only stored here.
    uint64_t PPHandle() const noexcept { return FPPHandle.load(); }
    void SetPPHandle(uint64_t Value) noexcept { FPPHandle = Value; }
    uint64_t HiddenHandle() const noexcept { return FHiddenHandle.load(); }
    void SetHiddenHandle(uint64_t Value) noexcept { FHiddenHandle = Value; }
    bool DXResult() const noexcept { return FDXResult.load(); }
    // True on the thread whose frames this renderer runs.
    bool OnRendererThread() const noexcept;
    // Frames drawn (not skipped) so far.
    int64_t FrameCount() const noexcept { return FFrameCount.load(); }
    // Frames presented into the output so far (counted once the present returned).
    int64_t PresentCount() const noexcept { return FPresentCount.load(); }
    int64_t ExceptionCount() const noexcept { return FExceptionCount.load(); }
    // Exceptions handed to the main thread so far (the others were held back by the rate limit).
    int64_t ReportedExceptionCount() const noexcept { return FReportedExceptionCount.load(); }
    std::u16string LastException();
    // Called on the main thread with each reported exception's text; the default logs it.
    void SetOnException(std::function<void(const std::u16string&)> Value);

protected:
    void DoUpdate(uint32_t Flags) override;

private:
    friend class TktPresentationsRendererChildren;

private:
    TktPresentationsRenderer* Root() noexcept { return FMasterRenderer ? FMasterRenderer : this; }
    void ThreadPaint();
    void WakeThread();
    bool FrameBody(bool Forced);
    bool CanSkipFrame(bool Forced);
    // Draws the frame into the output's target, over black.
    void ComposeFrame(const std::shared_ptr<IktTexture>& Frame, uint32_t W, uint32_t H);
    // False when a controller's lock was given up: the frame is incomplete and must not be shown.
    bool MainPass();
    void PaintController(TktShowController& ShowController, bool First = false);
    // The master's first controller's active presentation (nullptr when busy or none).
    const TktPresentation* MasterActivePresentation();
    // Live outputs: the first mask controller drawn into a texture of its own and laid over the
    // frame as a mask.
    void MaskPass(const std::shared_ptr<IktTexture>& Frame, uint32_t W, uint32_t H);
    void RenderChildren(bool Forced);
    // The first controller's frame steps of a master: the fold-back freeze before it renders, the
    // live-frame duties after.
    void FoldBackFreeze(TktShowController& First, bool FrozenBefore);
    void LiveFrameDuties(TktShowController& First, bool FrozenBefore);
    // The live window's surface for this frame (FLiveSurface); see the definition.
    bool GrabLiveSurface(TktShowController& First, TktRenderViewPort ViewPort, bool Wanted, bool Freeze);
    // The live PowerPoint and web data refresh for streams and children while they are shown.
    void UpdateLivePreviews(TktShowController& First, TktRenderViewPort ViewPort);
    // The frame time the streams want (FrameTime, ms) and whether one is on.
    bool UpdateStreams(uint32_t& FrameTime);
    // The picture shown last, kept as the held picture.
    void CaptureLastState(TktShowController& First);
    // The flags of the child picture (FChildPicture): see the definition.
    uint8_t PrepareChildFrame(TktShowController& First, TktRenderViewPort ViewPort, uint32_t W, uint32_t H,
                              uint8_t Flags, bool SendNow, bool ForceFrame);
    // Main into Target scaled to its size, over the live picture; false without a target.
    bool RenderToTarget(const std::shared_ptr<IktTexture>& Main, const std::shared_ptr<IktTexture>& Target,
                        const std::shared_ptr<IktTexture>& Mask, const std::shared_ptr<IktTexture>& Live,
                        const TktVectorRectF& LiveRect, uint32_t W, uint32_t H);
    void DeliverPendingScrapedFrame();
    void DropPendingScrapedFrame();
    void SendFrames();
    // Frame step 8: the layered, preview and alpha windows.
    void PresentExtraWindows(const std::shared_ptr<IktTexture>& Frame, uint32_t W, uint32_t H);
    // Draws Texture into the window of Handle through a swap chain of its own, made while the same
    // window stays visible and dropped when it changes or hides; presented by PresentOutputs.
    void PresentToWindow(const std::shared_ptr<IktContextHandle>& Handle,
                         std::shared_ptr<IktContextHandle>& LastHandle,
                         std::shared_ptr<IktSwapChain>& SwapChain, const std::shared_ptr<IktTexture>& Texture,
                         bool ShrinkFilter, bool AlphaOnly, bool WantFlipMode, bool WantRetraceCheck);
    void UnhookHandleEvents(const std::shared_ptr<IktContextHandle>& Handle);
    // A zoom setting of the context's dimensions, or the stored one without a context.
    float ZoomSetting(float (IktContextDims::*Get)(), const float& Field);
    void SetZoomSetting(float (IktContextDims::*Get)(), void (IktContextDims::*Set)(float), float& Field,
                        float Value);
    // The newest fold-back time to the enabled fold-back children.
    void PassFoldBackDurationLeft() noexcept;
    void ReportException(const std::exception& E);
    void WaitAfterFailedFrame();
    void ApplyCommand(const TktRendererCommand& Command);
    void DeviceLost();
    void HookOutputHandle(const std::shared_ptr<IktContextHandle>& Handle);
    void UnhookOutputHandle();

    const TktPresentationDisplayMode FDisplayMode;
    const TktPresentationDisplayType FDisplayType;
    TktPresentationsRenderer* FMasterRenderer = nullptr;
    TktPresentationsRendererChildren FChildren;
    // A child's frame texture until its master, after presenting, hands it to the child's previews.
    std::shared_ptr<IktMsgHandle> FMsgHandle;
    uint32_t FThreadContextCreate;
    std::unique_ptr<std::vector<TktShowController*>> FShowControllerList;
    std::shared_ptr<IktShowControllerPainter> FPainter;
    std::atomic<int32_t> FAnimationCounter{0};
    std::atomic<int32_t> FLastFrameCounterSum{0};
    std::atomic<int32_t> FSkipRenderSleepMS{0};
    std::atomic<bool> FLockAnimation{false};
    TktCriticalSection FLock;
    // Threads blocked in Lock: a frame stops trying controller locks when one is waiting.
    std::atomic<int32_t> FLockWanted{0};
    std::atomic<int32_t> FLockCount{0};
    std::mutex FPWLock;
    std::vector<std::shared_ptr<IktPaintBuffer>> FPreviewWinList;
    std::atomic<bool> FReady{true};
    std::atomic<bool> FEnabled;
    std::atomic<bool> FInvalidated{false};
    std::atomic<bool> FWantPaint{false};
    std::atomic<bool> FWantThreadPaint{false};
    std::atomic<bool> FInPaintLow{false};
    std::atomic<bool> FWantFreezeOutput{false};
    std::atomic<bool> FStopRendering{false};
    std::atomic<bool> FDestroying{false};
    std::atomic<bool> FLockOutput{false};
    std::atomic<bool> FFoldBackFrozen{false};
    std::atomic<bool> FDXResult{true};
    std::atomic<TktRenderViewPort> FViewPort{TktRenderViewPort::rvpDirectX};
    std::atomic<TktRenderViewPort> FWantViewPort{TktRenderViewPort::rvpDirectX};
    std::atomic<TktRenderViewPort> FNewViewPort{TktRenderViewPort::rvpDirectX};
    // The view port ApplyViewPort was last asked for.
    std::atomic<TktRenderViewPort> FViewPortRequest{TktRenderViewPort::rvpDirectX};
    std::atomic<bool> FEnableAirSend{false};
    std::atomic<bool> FEnableRemoteStream{false};
    std::function<void()> FOnSetRenderViewPort;
    std::atomic<int64_t> FFoldBackDurationLeft{0};
    TktThreadPtr<TktThreadLoopProc> FThreadPainter;
    // The thread as every other member reaches it; the owning pointer is given up only at the end.
    TktThreadLoopProc* FThread = nullptr;
    std::shared_ptr<IktEventObj> FRenderEvent;
    std::unique_ptr<TktContextSurfaceBuffer> FTextureBuffer;
    std::unique_ptr<TktContextSurfaceBuffer> FPreviewBuffer;
    // The held picture: what the output showed before a live window took over.
    std::shared_ptr<IktTexture> FFreezeTexture;
    std::atomic<bool> FHasHeldPicture{false};
    std::atomic<bool> FWaitingForViewPort{false};
    std::atomic<bool> FLastFoldBackFrozen{false};
    std::atomic<TktSlide*> FFoldBackFrozenSlide{nullptr};
    // This frame's: the grabbed live surface and where it lies, the remote-stream flag, the
    // current frame texture and its size, the child picture with its display-type flags.
    std::shared_ptr<IktTexture> FLiveSurface;
    TktVectorRectF FLiveRect{};
    bool FRemoteFrame = false;
    std::shared_ptr<IktTexture> FFrame;
    uint32_t FFrameW = 0, FFrameH = 0;
    std::shared_ptr<IktPaintBufferData> FChildPicture;
    uint8_t FChildFlags = 0;
    std::unique_ptr<TktContextSurfaceBuffer> FFoldBackBuffer;
    // A child's: the picture for the preview paint buffers, its target and a pending live grab.
    std::shared_ptr<IktTexture> FPreviewTargetWin;
    std::shared_ptr<TktFoldBackTargetResourceData> FTarget;
    std::shared_ptr<IktPaintBufferData> FPendingScrapedFrame;
    const TktPresentation* FPendingScrapedSource = nullptr;
    std::atomic<bool> FHasPendingScrapedFrame{false};
    std::shared_ptr<IktContext> FContext;
    std::shared_ptr<IktContextHandle> FOutputHandle;
    std::mutex FHandleLock; // guards the three handles below
    std::shared_ptr<IktContextHandle> FAlphaHandle;
    std::shared_ptr<IktContextHandle> FPreviewHandle;
    std::shared_ptr<IktContextHandle> FLayeredHandle;
    // The renderer's thread's own, under the renderer lock.
    std::shared_ptr<IktContextHandle> FLastAlphaHandle;
    std::shared_ptr<IktContextHandle> FLastPreviewHandle;
    std::shared_ptr<IktSwapChain> FSwapChainAlpha;
    std::shared_ptr<IktSwapChain> FSwapChainPreview;
    TktRendererCommandQueue FCommandQueue;
    bool FSimpleOutput = false;
    // Stored zoom settings, used without a context.
    std::mutex FZoomLock;
    float FZoomValue = 1.0f;
    bool FZoomAuto = false;
    float FZoomBorder = 0.0f;
    float FZoomMin = 0.0f;
    float FZoomMax = 0.0f;
    TPointF FScrollPos{};
    TRect FTargetSize{};
    TRect FActualTargetSize{};
    bool FActualTargetSizeValid = false;
    std::atomic<float> FZoom{1.0f}; // as ZoomChanged last found it
    std::atomic<uint64_t> FPPHandle{0};
    std::atomic<uint64_t> FHiddenHandle{0};
    TRect FOutputSize{0, 0, 640, 480};
    int32_t FOutputWidth = 640;
    int32_t FOutputHeight = 480;
    float FOutputAspect = 1.3333f;
    std::atomic<int32_t> FShowControllerLockTimeOutMS{DefaultShowControllerLockTimeOutMS};
    std::atomic<int64_t> FShowControllerLockRetries{0};
    std::atomic<int64_t> FFrameCount{0};
    std::atomic<int64_t> FPresentCount{0};
    // Exceptions of the render thread and their rate limit.
    std::mutex FExceptionLock;
    std::u16string FException;
    std::chrono::steady_clock::time_point FLastExceptionReport{};
    int64_t FHeldBackExceptions = 0;
    std::function<void(const std::u16string&)> FOnException;
    std::atomic<int64_t> FExceptionCount{0};
    std::atomic<int64_t> FReportedExceptionCount{0};
};
