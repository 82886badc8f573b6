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
    // Keeps the sizes it is given, as a renderer does.
    TRect OutputSize() const override { return Output; }
    void SetOutputSize(const TRect& Value) override { Output = Value; }
    TRect TargetSize() const override { return Target; }
    void SetTargetSize(const TRect& Value) override { Target = Value; }

    int32_t Animations = 0;
    TRect Output{}, Target{};
};
