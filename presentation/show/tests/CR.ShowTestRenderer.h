#pragma once
// A renderer that draws nothing: the show model's tests derive their fakes from it and keep
// only what they look at.
#include "presentation/show/CR.RenderPort.h"

class TNullRenderer : public IktPresentationsRenderer {
public:
    void Lock() override {}
    void UnLock() override {}
    bool TryLock() override { return true; }
    void StartAnimation() override {}
    void StopAnimation() override {}
    int32_t AnimationCount() const noexcept override { return 0; }
    void PauseAnimation() override {}
    void ResumeAnimation() override {}
    bool AnimationPaused() const noexcept override { return false; }
    void UpdateFoldBackDurationLeft(int64_t) noexcept override {}
    int64_t FoldBackDurationLeft() const noexcept override { return 0; }
};
