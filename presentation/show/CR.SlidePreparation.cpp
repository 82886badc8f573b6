// A slide prepares itself for painting on any surface: the live element alone on a live main
// output, else every element in two passes (shapes, then the painters) around text auto-size.
#include "base/synchronization/KT.ScopedLocks.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"

namespace {

// The controller's lock is left for the span of the scope and taken again, also on an exception.
class TUnlockScope {
public:
    explicit TUnlockScope(TktShowController& Controller) : FController(Controller) { FController.UnLock(); }
    ~TUnlockScope() { FController.Lock(); }
    TUnlockScope(const TUnlockScope&) = delete;
    TUnlockScope& operator=(const TUnlockScope&) = delete;

private:
    TktShowController& FController;
};

bool PaintersPrepared(TktSlideElement& Element) {
    return Element.ShapePainter().Prepared() && Element.BackgroundPainter().Prepared() &&
           Element.ForegroundPainter().Prepared();
}

} // namespace

void TktSlide::PrepareSlide(bool InThread) {
    TktShowController* controller = ShowController();
    if (TktSlideElement* live =
            GetLivePowerPointElement() ? GetLivePowerPointElement() : GetLiveWebElement()) {
        if (live->Prepared())
            return;
        live->ForegroundPainter().Prepare(InThread);
        live->SetPreparedFlag(true); // the outside player shows it whatever the painter says
        return;
    }
    if (!FForcePrepare && Prepared())
        return;
    if (FForcePrepare)
        for (int32_t i = 0; i < FElementList->Count(); ++i)
            FElementList->Get(i)->SetPreparedFlag(false);
    FForcePrepare = false;
    const auto aborted = [&] { return InThread && controller && controller->PrepareAborting(); };

    for (int32_t i = 0; i < FElementList->Count(); ++i) {
        if (aborted())
            return;
        TktSlideElement& element = *FElementList->Get(i);
        if (!element.Prepared())
            element.ShapePainter().Prepare(false);
    }
    if (InThread && controller) {
        TUnlockScope unlocked(*controller);
        AutoSizeTextElements();
    } else {
        AutoSizeTextElements();
    }
    // On a live main output the PowerPoint element is shown by its player even without a
    // usable version: it is never prepared here.
    TktSlideElement* powerPoint = nullptr;
    if (OnLiveMainOutput() && Presentation()->PresentationType() == TPresentationKind::PowerPoint)
        powerPoint = FElementList->FindByUID(u"POWERPOINT");
    for (int32_t i = 0; i < FElementList->Count(); ++i) {
        if (aborted())
            return;
        TktSlideElement& element = *FElementList->Get(i);
        if (&element == powerPoint || element.Prepared())
            continue;
        element.BackgroundPainter().Prepare(InThread);
        element.ForegroundPainter().Prepare(InThread);
        if (PaintersPrepared(element))
            element.SetPreparedFlag(true);
    }
}

bool TktSlide::WaitForPrepareEvent(uint32_t TimeOut) {
    // A time-out past the signed range would read as "wait without limit".
    const int32_t wait =
        TimeOut > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(TimeOut);
    return FPrepareEvent && FPrepareEvent->WaitForSet(wait);
}

bool TktSlide::HasDVD() {
    TScopedLock<TktSlide> lock(*this);
    for (int32_t i = 0; i < FElementList->Count(); ++i)
        if (FElementList->Get(i)->ElementType() == TktSlideElementType::etDVD)
            return true;
    return false;
}

void TktSlide::RefereshMessageAlerts() {
    TktPresentation* presentation = Presentation();
    if (!presentation)
        return;
    TScopedLock<TktPresentation> lock(*presentation);
    TUpdateBracket bracket(*this);
    for (int32_t i = 0; i < FElementList->Count(); ++i) {
        TktSlideElement* element = FElementList->Get(i);
        if (TktMessageAlerts* alerts = element->MessageAlerts())
            element->UpdateMessageAlerts(alerts);
    }
    bracket.End();
}
