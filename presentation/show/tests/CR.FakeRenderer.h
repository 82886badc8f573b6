#pragma once
// A renderer that counts its animation steps and keeps the sizes it is given; and one that also
// draws through a caller's context and counts the frames asked of it.
#include "presentation/show/tests/CR.ShowTestRenderer.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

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

// The renderer port of an output whose context draws into the caller's target: a go-live asks it
// for a frame, which the caller then draws itself.
class TFrameCountingRenderer : public TFakeShowRenderer {
public:
    explicit TFrameCountingRenderer(std::shared_ptr<IktContext> AContext) : FContext(std::move(AContext)) {}
    std::shared_ptr<IktContext> Context() const override { return FContext; }
    void Paint() override { Frame(); }
    void PaintThread() override { Frame(); }
    void SafePaint() override { Frame(); }
    int Frames() {
        std::lock_guard lock(FLock);
        return FFrames;
    }
    // True when more than Seen frames were asked for within five seconds.
    bool WaitFrameAfter(int Seen) {
        std::unique_lock lock(FLock);
        return FChanged.wait_for(lock, std::chrono::seconds(5), [&] { return FFrames > Seen; });
    }

private:
    void Frame() {
        std::lock_guard lock(FLock);
        ++FFrames;
        FChanged.notify_all();
    }
    std::shared_ptr<IktContext> FContext;
    std::mutex FLock;
    std::condition_variable FChanged;
    int FFrames = 0;
};
