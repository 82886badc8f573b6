// Message alerts in the "MESSAGE_ALERT" element: the element takes its output's alert queue, shows
// the queue's message, lets it scroll through and slides in and out over 1,600 ms. Every wait has a
// bound: a transition that waits for the text's first paint starts by itself after one transition
// length (a hidden element never paints), and the transition's progress is also kept by the
// refresh itself, so an element that is not painted still ends its transition.
#include "base/core/KT.GUID.h"
#include "presentation/elements/CR.ElementHost.h"
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/elements/CR.ResourceDataPainting.h"
#include "presentation/elements/CR.ShowResources.h"
#include "presentation/elements/CR.SlideElements.h"
#include "presentation/tokens/CR.MessageAlerts.h"

#include <algorithm>

namespace {

bool IsMessageAlert(const TktSlideElement& E) {
    return E.UID() == u"MESSAGE_ALERT";
}

} // namespace

void TktSlideElement::UpdateMessageAlerts(TktMessageAlerts* MessageAlerts) {
    if (!IsMessageAlert(*this))
        return;
    BeginUpdate();
    FMessageAlerts = MessageAlerts;
    // Whatever message comes next is new.
    if (!FMessageShowing && !FMessageTransitioning)
        FLastMessageAlert = NewGUID();
    // One line of the message style, full width, at the alerts' place.
    if (IktElementHost* host = Host())
        FitToText(u"M|", 600, host->MessageAlertLocation() == 0 ? 0 : 2, true);
    RefreshMessageAlerts();
    EndUpdate();
}

void TktSlideElement::StartMessageTimer() {
    const auto now = static_cast<uint32_t>(NowMilliseconds());
    if (!FMessageTransitioning || FWantMessageTimer) {
        FMessageTranPercent = 0;
        FMessageTranStart = now;
    } else {
        // Reversed in place: the new direction has as far to go as the old one had come. An old
        // transition past its end counts as ended (no start in the future).
        const uint32_t elapsed = std::min(now - FMessageTranStart, MessageTransitionMs);
        FMessageTranPercent = 1 - FMessageTranPercent;
        FMessageTranStart = now - (MessageTransitionMs - elapsed);
    }
    FWantMessageTimer = false;
}

void TktSlideElement::SetMessageAlertText(const std::u16string& RTF, IktMessageAlertItem* Item) {
    IktElementHost* host = Host();
    if (!host)
        return;
    uint8_t scrollType = 2;
    int32_t alignment = 0;
    if (Item) {
        scrollType = static_cast<uint8_t>(static_cast<int32_t>(Item->DisplayType()) + 1);
        alignment = Item->DisplayType() == TktAlertDisplayType::dtStatic
                        ? static_cast<int32_t>(Item->TextAlignment())
                        : 0;
    }
    std::vector<TktSlideElement*> targets;
    if (host->IsThemePresentation())
        targets = ChildElements();
    else
        targets.push_back(this);
    for (TktSlideElement* target : targets)
        if (IsMessageAlert(*target) && host->SetMessageText(*target, RTF, scrollType, alignment, Item))
            target->AddMasterOverride(TktMasterOverrideFlag::mofText);
}

void TktSlideElement::RefreshMessageAlerts() {
    IktElementHost* host = Host();
    if (!IsMessageAlert(*this) || !host || !HasPainters() || !ForegroundPainter().Resource())
        return;
    bool showing = false;
    if (FMessageAlerts && host->MessageAlertOptionEnabled()) {
        TktMessageAlerts::TItem item = FMessageAlerts->GetNextMessage();
        bool replaced = false;
        if (item && ScrollCompleted()) {
            // Through once: the next message, or the same one again.
            host->CopyTokenData(*item);
            item->FinishedScrolling();
            item = FMessageAlerts->GetNextMessage();
            SetScrollCompleted(false);
            replaced = item != nullptr;
        }
        if (item) {
            item->SetScrolling(true);
            if (item->InstanceID() != FLastMessageAlert) {
                FLastMessageAlert = item->InstanceID();
                SetMessageAlertText(item->RTF(), item.get());
                Changed();
            }
        } else if (FLastMessageAlert != FNoMessageAlert) {
            FLastMessageAlert = FNoMessageAlert;
            SetMessageAlertText(std::u16string(), nullptr);
            Changed();
        }
        if (const auto& data = ForegroundPainter().ResourceData(); data && data->TextChanged())
            FWantTextChanged = true;
        if (replaced)
            FMessageChanged = true;
        showing = FMessageAlerts->Showing();
    } else if (!Hidden()) {
        SetHidden(true);
        Changed();
    }

    const int64_t now = NowMilliseconds();
    if (showing != FMessageShowing) {
        if (FMessageShowing || FMessageTransitioning) {
            StartMessageTimer();
        } else {
            FWantMessageTimer = true;
            FWantMessageTimerSince = now;
            FMessageTranPercent = 0;
        }
        FMessageShowing = showing;
        FMessageTransitioning = true;
        if (showing)
            SetHidden(false);
        Changed();
    }
    if (FMessageTransitioning && FWantMessageTimer && now - FWantMessageTimerSince >= MessageTransitionMs)
        StartMessageTimer();
    if (FMessageTransitioning && !FWantMessageTimer) {
        const float t = static_cast<float>(static_cast<uint32_t>(now) - FMessageTranStart) /
                        static_cast<float>(MessageTransitionMs);
        // Ended by its clock: an easing that never gives exactly 1 would animate for ever.
        FMessageTranPercent = t >= 1 ? 1.0f : host->MessageAlertEase(t, FMessageShowing);
    }
    if (FMessageTransitioning) {
        if (FMessageTranPercent != 1) {
            if (!FMessageAnimationStarted) {
                SetScrolling(false);
                FMessageAnimationStarted = true;
                host->StartAnimation();
            }
        } else {
            FMessageTransitioning = false;
            if (FMessageAnimationStarted) {
                FMessageAnimationStarted = false;
                host->StopAnimation();
            }
            if (!FMessageShowing) {
                SetScrollDir(TktScrollDir::sdNone);
                if (FMessageAlerts)
                    FMessageAlerts->ResetCurrent();
            }
        }
        Changed();
    }
    if (!FMessageTransitioning && !FMessageShowing && !Hidden()) {
        SetHidden(true);
        Changed();
    }
}
