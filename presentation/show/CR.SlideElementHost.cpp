#include "presentation/show/CR.SlideElementHost.h"

#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"

namespace {

// The controller only while the slide is alive and in a presentation that is shown.
TktShowController* LiveController(const TktSlide& Slide) {
    return Slide.Destroying() ? nullptr : Slide.ShowController();
}

} // namespace

IktShowResourceDataHost* TktSlideElementHost::ShowController() {
    return LiveController(FSlide);
}

TktShowResourceDataList* TktSlideElementHost::ResourceDataList() {
    TktShowController* controller = LiveController(FSlide);
    return controller ? &controller->ResourceDataList() : nullptr;
}

std::shared_ptr<IktContext> TktSlideElementHost::Context() {
    return FSlide.Destroying() ? nullptr : FSlide.Context();
}

bool TktSlideElementHost::HasRenderer() {
    return !FSlide.Destroying() && FSlide.Renderer() != nullptr;
}

void TktSlideElementHost::LockShowController() {
    if (TktShowController* controller = LiveController(FSlide))
        controller->Lock();
}

void TktSlideElementHost::UnLockShowController() {
    if (TktShowController* controller = LiveController(FSlide))
        controller->UnLock();
}

TktVectorRectF TktSlideElementHost::SlideScreenRect() {
    TktVectorRectF box;
    box.Width = box.Height = 1;
    return FSlide.Presentation() ? FSlide.ElementToScreen(box) : TktVectorRectF{};
}

float TktSlideElementHost::Zoom() {
    return FSlide.Zoom();
}

int64_t TktSlideElementHost::ControllerDuration() {
    TktShowController* controller = LiveController(FSlide);
    return controller ? controller->Duration() : 0;
}

float TktSlideElementHost::OutputScale() {
    return FSlide.OutputScale();
}

bool TktSlideElementHost::WantCheckerBoard() {
    TktShowController* controller = LiveController(FSlide);
    return controller && controller->WantCheckerBoard();
}

bool TktSlideElementHost::EditMode() {
    TktShowController* controller = LiveController(FSlide);
    return controller && controller->DisplayMode() == TktPresentationDisplayMode::dmEdit;
}

bool TktSlideElementHost::PreviewMode() {
    TktShowController* controller = LiveController(FSlide);
    return controller && controller->PreviewMode();
}

bool TktSlideElementHost::ControllerPlaying() {
    TktShowController* controller = LiveController(FSlide);
    return controller && controller->PlayState() == TktPlayBackState::pbsPlaying;
}

bool TktSlideElementHost::WaitingForUserAction() {
    return FSlide.WaitingForUserAction();
}

int32_t TktSlideElementHost::ControllerVolume() {
    TktShowController* controller = LiveController(FSlide);
    return controller ? controller->Volume() : 100;
}

bool TktSlideElementHost::ControllerMuted() {
    TktShowController* controller = LiveController(FSlide);
    return controller && controller->Mute();
}

float TktSlideElementHost::ViewPercent() {
    return FSlide.ViewPercent();
}

bool TktSlideElementHost::IsThemePresentation() {
    TktPresentation* presentation = FSlide.Presentation();
    return presentation && presentation->IsThemeType();
}

int32_t TktSlideElementHost::MessageAlertLocation() {
    TktPresentation* presentation = FSlide.Presentation();
    if (!presentation)
        return 0;
    const TVariant value =
        presentation->GetGlobalStylePropertyValue(u"P", u"Message_Attributes", u"Location");
    return value.VarType() == varInteger || value.VarType() == varInt64 ? static_cast<int32_t>(value.VInt())
                                                                        : 0;
}

void TktSlideElementHost::PlayBackChanged() {
    if (!FSlide.Destroying())
        FSlide.PlayBackAttributesChanged();
}

void TktSlideElementHost::ElementUnPrepared() {
    if (!FSlide.Destroying())
        FSlide.Invalidate();
}

void TktSlideElementHost::RestoreThemeIfNotModifed() {
    if (!FSlide.Destroying())
        FSlide.RestoreThemeIfNotModifed();
}

void TktSlideElementHost::PlayBackTypeChange() {
    if (TktShowController* controller = LiveController(FSlide))
        controller->PlayBackTypeChange();
}

void TktSlideElementHost::FixThemeConnection() {
    if (!FSlide.Destroying())
        FSlide.FixThemeConnection(false);
}
