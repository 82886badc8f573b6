#pragma once
// The renderer of one output as the show model drives it. The model owns this port; the
// renderer (render/) implements it and the program hands it to the controller it draws.
#include "presentation/show/CR.PresentationsTypes.h"

#include <cstdint>
#include <memory>

class IktContext;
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

    // ---- what the frame painting asks of the renderer ----
    // A frame now or on the render thread; a frame when the render loop next runs.
    virtual void Paint() {}
    virtual void Invalidate() {}
    // What covers the output, and what the first controller's new slide needs there.
    virtual TktRenderViewPort ViewPort() const noexcept { return TktRenderViewPort::rvpDirectX; }
    virtual TktRenderViewPort NewViewPort() const noexcept { return TktRenderViewPort::rvpDirectX; }
    virtual void SetNewViewPort(TktRenderViewPort /*Value*/) noexcept {}
    // A frozen fold-back output keeps showing FoldBackFrozenSlide.
    virtual bool FoldBackFrozen() const noexcept { return false; }
    virtual TktSlide* FoldBackFrozenSlide() const noexcept { return nullptr; }
};
