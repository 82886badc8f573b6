#pragma once
// The renderer of one output as the show model drives it. The model owns this port; the
// renderer (render/) implements it and the program hands it to the controller it draws.
#include "base/core/KT.Geometry.h"
#include "presentation/show/CR.PresentationsTypes.h"

#include <cstdint>
#include <functional>
#include <memory>

class IktContext;
class IktContextHandle;
class TktShowController;
class TktSlide;

// Its lock is held while a frame is drawn; animations are counted so that the render loop runs
// only while one needs it; the fold-back displays show the time left of the live slide.
class IktPresentationsRenderer {
public:
    virtual ~IktPresentationsRenderer() = default;
    virtual void Lock() = 0;
    virtual void UnLock() = 0;
    virtual bool TryLock() = 0;
    virtual void StartAnimation() = 0;
    virtual void StopAnimation() = 0;
    virtual int32_t AnimationCount() const noexcept = 0;
    virtual void PauseAnimation() = 0;
    virtual void ResumeAnimation() = 0;
    virtual bool AnimationPaused() const noexcept = 0;
    // The time left of the live slide (100-ns units).
    virtual void UpdateFoldBackDurationLeft(int64_t DurationLeft) noexcept = 0;
    virtual int64_t FoldBackDurationLeft() const noexcept = 0;
    // While set, the renderer keeps the picture it has instead of presenting new frames.
    virtual void SetLockOutput(bool /*Value*/) {}
    // The graphics context it draws with; null before it has one.
    virtual std::shared_ptr<IktContext> Context() const { return nullptr; }
    // A controller that goes leaves the renderer's list: no frame draws it afterwards.
    virtual void RemoveShowController(TktShowController* /*ShowController*/) {}
    // ---- frame requests of the go-live machinery ----
    // A frame soon: at once on its own thread when its lock is free, else marked pending.
    virtual void Paint() {}
    // Wakes the render thread for a frame.
    virtual void PaintThread() {}
    // A frame at once on the calling thread (thumbnails).
    virtual void SafePaint() {}
    // The next frame keeps the current picture; waits a bounded time for that frame.
    virtual void FreezeOutput() {}
    // Ends a wait for a view port.
    virtual void CheckReadyState() {}

    // ---- what the frame painting asks of the renderer ----
    // A frame when the render loop next runs.
    virtual void Invalidate() {}
    // What covers the output, and what the first controller's new slide needs there.
    virtual TktRenderViewPort ViewPort() const noexcept { return TktRenderViewPort::rvpDirectX; }
    virtual TktRenderViewPort NewViewPort() const noexcept { return TktRenderViewPort::rvpDirectX; }
    virtual void SetNewViewPort(TktRenderViewPort /*Value*/) noexcept {}
    // A frozen fold-back output keeps showing FoldBackFrozenSlide.
    virtual bool FoldBackFrozen() const noexcept { return false; }
    virtual TktSlide* FoldBackFrozenSlide() const noexcept { return nullptr; }

    // ---- made, sized and zoomed for its controllers ----
    // Makes the context for the output handle; false when it cannot be made.
    virtual bool Init(std::shared_ptr<IktContextHandle> /*OutputHandle*/, const TRect& /*OutputSize*/,
                      bool /*SimpleOutput*/, bool /*WantFlipMode*/, bool /*WantRetraceChecking*/) {
        return false;
    }
    virtual void AddShowController(TktShowController* /*ShowController*/) {}
    // The output picture's rectangle and the target (slide) rectangle it shows; empty by default.
    virtual TRect OutputSize() const { return {}; }
    virtual void SetOutputSize(const TRect& /*Value*/) {}
    virtual TRect TargetSize() const { return {}; }
    virtual void SetTargetSize(const TRect& /*Value*/) {}
    // The target fitted into the output keeping its proportions, centred.
    virtual TRect ActualTargetSize() { return {}; }
    // The zoom limits of an editing surface (the context's dimensions keep them).
    virtual float ZoomBorder() { return 0; }
    virtual void SetZoomBorder(float /*Value*/) {}
    virtual float ZoomMin() { return 0; }
    virtual void SetZoomMin(float /*Value*/) {}
    virtual float ZoomMax() { return 0; }
    virtual void SetZoomMax(float /*Value*/) {}
};

// Makes the renderer of a controller: a service (TktPresentationsRendererFactory) that start-up
// installs from the rendering pipeline. Master is the renderer of the controller's master, for
// which the new one renders as a child; null for a master.
using TktCreatePresentationsRenderer = std::function<std::unique_ptr<IktPresentationsRenderer>(
    TktPresentationDisplayMode DisplayMode, TktPresentationDisplayType DisplayType,
    IktPresentationsRenderer* Master)>;
struct TktPresentationsRendererFactory {
    TktCreatePresentationsRenderer Create;
};
