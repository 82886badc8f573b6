#pragma once
// The slide as its elements see it: the way up from an element to the slide's presentation, show
// controller and renderer. A separate object rather than a base of TktSlide, because the slide's
// own accessors (ShowController, Context, Zoom) answer in the show model's types.
#include "presentation/elements/CR.ElementHost.h"

class TktSlide;

class TktSlideElementHost final : public IktElementHost {
public:
    explicit TktSlideElementHost(TktSlide& ASlide) : FSlide(ASlide) {}

    TktSlide& Slide() const noexcept { return FSlide; }

    IktShowResourceDataHost* ShowController() override;
    TktShowResourceDataList* ResourceDataList() override;
    std::shared_ptr<IktContext> Context() override;
    bool HasRenderer() override;
    void LockShowController() override;
    void UnLockShowController() override;
    TktVectorRectF SlideScreenRect() override;
    float Zoom() override;
    int64_t ControllerDuration() override;
    float OutputScale() override;
    bool WantCheckerBoard() override;
    bool EditMode() override;
    bool PreviewMode() override;
    bool ControllerPlaying() override;
    bool WaitingForUserAction() override;
    int32_t ControllerVolume() override;
    bool ControllerMuted() override;
    float ViewPercent() override;
    bool IsThemePresentation() override;
    int32_t MessageAlertLocation() override;
    void PlayBackChanged() override;
    void ElementUnPrepared() override;
    void RestoreThemeIfNotModifed() override;
    void PlayBackTypeChange() override;
    void FixThemeConnection() override;

private:
    TktSlide& FSlide;
};
