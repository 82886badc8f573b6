#pragma once
// A renderer port that does nothing: show tests derive from it and override what they watch.
#include "presentation/show/CR.RenderPort.h"

class TFakeShowRenderer : public IktPresentationsRenderer {
public:
    void Lock() override {}
    void UnLock() override {}
    bool TryLock() override { return true; }
    void StartAnimation() override { ++Animations; }
    void StopAnimation() override { --Animations; }
    int32_t AnimationCount() const noexcept override { return Animations; }
    void PauseAnimation() override {}
    void ResumeAnimation() override {}
    bool AnimationPaused() const noexcept override { return false; }
    void UpdateFoldBackDurationLeft(int64_t) noexcept override {}
    int64_t FoldBackDurationLeft() const noexcept override { return 0; }

    int32_t Animations = 0;
};
