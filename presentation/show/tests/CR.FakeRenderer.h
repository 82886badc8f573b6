#pragma once
// A renderer that counts its animation steps and keeps the sizes it is given.
#include "presentation/show/tests/CR.ShowTestRenderer.h"

class TFakeShowRenderer : public TNullRenderer {
public:
    void StartAnimation() override { ++Animations; }
    void StopAnimation() override { --Animations; }
    int32_t AnimationCount() const noexcept override { return Animations; }
    // Keeps the sizes it is given, as a renderer does.
    TRect OutputSize() const override { return Output; }
    void SetOutputSize(const TRect& Value) override { Output = Value; }
    TRect TargetSize() const override { return Target; }
    void SetTargetSize(const TRect& Value) override { Target = Value; }

    int32_t Animations = 0;
    TRect Output{}, Target{};
};
