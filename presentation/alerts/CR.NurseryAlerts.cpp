/*
 * Keeps a list of IDs with their start times, builds the joined text from it and drops IDs whose
 * delay has run out. One timer serves the whole list: UpdateTimer sets it to the shortest time
 * left, and its tick is queued through the message handle to TimerEvent, which removes, re-arms
 * and then publishes the text. Adding and removing follow the same order, timer first and text
 * second.
 */
#include "presentation/alerts/CR.NurseryAlerts.h"

#include "base/core/KT.Services.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/tokens/CR.Clock.h"

namespace {

int64_t MSOf(TDateTime Value) {
    return KTClock::ToMS(Value);
}

} // namespace

// Asks the parent for the delay each time, so a changed delay also applies to IDs already listed.
// With a delay of 60000, an ID added 30 s ago has 30000 left.
uint32_t TktNurseryAlertItem::DurationLeft() const {
    const uint32_t delay = FParent->Delay();
    if (delay == TktNurseryAlerts::NoLimit)
        return TktNurseryAlerts::NoLimit;
    const int64_t elapsed = MSOf(ServiceClock().GetNow()) - MSOf(StartTime);
    if (elapsed > static_cast<int64_t>(delay))
        return 0;
    // An ID added "in the future" (the clock went back) waits its delay from now.
    return elapsed < 0 ? delay : static_cast<uint32_t>(delay - elapsed);
}

TktNurseryAlerts::TktNurseryAlerts() : FMsgHandle(TktMsgHandler::CreateMethodHandle()) {}

TktNurseryAlerts::~TktNurseryAlerts() {
    TktMsgHandler::RemoveHandle(FMsgHandle);
    FTimer.reset();
}

int32_t TktNurseryAlerts::TimerInterval() const {
    return FTimer ? FTimer->Interval() : 0;
}

void TktNurseryAlerts::SetShowController(TktShowController* Value) {
    FShowController = Value;
    if (!Value)
        return;
    // IDs stay without limit unless a first presentation exists, Auto_Remove reads as true and
    // Delay reads as a number.
    FDelay = NoLimit;
    if (Value->PresentationList().Count() > 0) {
        TktPresentation* first = Value->PresentationList().GetItem(0);
        bool autoRemove = false;
        int64_t delay = 0;
        if (KTVar::TryToBool(first->GetGlobalStylePropertyValue(u"P", u"Nursery_Attributes", u"Auto_Remove"),
                             autoRemove) &&
            autoRemove &&
            KTVar::TryToInt64(first->GetGlobalStylePropertyValue(u"P", u"Nursery_Attributes", u"Delay"),
                              delay))
            FDelay = static_cast<uint32_t>(delay);
    }
    UpdateTimer();
}

int32_t TktNurseryAlerts::IndexOfID(const std::u16string& ID) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->ID == ID)
            return static_cast<int32_t>(i);
    return -1;
}

bool TktNurseryAlerts::RemoveByID(const std::u16string& ID) {
    const int32_t index = IndexOfID(ID);
    if (index < 0)
        return false;
    FItems.erase(FItems.begin() + index);
    return true;
}

void TktNurseryAlerts::AddNurseryAlert(const std::u16string& ID) {
    // Removing first keeps IDs unique and gives a repeated one a new start time at the end: adding
    // 7 to "12, 7, 31" gives "12, 31, 7".
    RemoveByID(ID);
    FItems.push_back(std::make_unique<TktNurseryAlertItem>(this, ID, ServiceClock().GetNow()));
    UpdateTimer();
    UpdateNurseryText();
}

void TktNurseryAlerts::RemoveNurseryAlert(const std::u16string& ID) {
    if (!RemoveByID(ID))
        return;
    UpdateTimer();
    UpdateNurseryText();
}

void TktNurseryAlerts::UpdateNurseryText() {
    std::u16string text;
    for (const auto& item : FItems) {
        if (!text.empty())
            text += u", ";
        text += item->ID;
    }
    FText = text;
    // Without a controller the text is still stored and the change notice still goes out.
    if (FShowController && FUpdateNurseryAlert)
        FUpdateNurseryAlert(*FShowController, FText);
    if (FOnChanged)
        FOnChanged(*this);
}

void TktNurseryAlerts::UpdateTimer() {
    // NoLimit is also the result for an empty list, so both cases end without a timer.
    uint32_t next = NoLimit;
    for (const auto& item : FItems)
        next = std::min(next, item->DurationLeft());
    if (next != NoLimit && next != 0) {
        // An existing timer is reused, so a clock set later reaches only a timer created after
        // that.
        if (!FTimer) {
            FTimer = std::make_unique<TktThreadTimer>();
            if (FTimerClock)
                FTimer->SetClock(FTimerClock);
            // The tick runs on the timer's thread; the list belongs to the main thread.
            FTimer->SetOnTimer(
                [handle = FMsgHandle, this](TktThreadTimer*) { handle->Queue([this] { TimerEvent(); }); });
        }
        FTimer->SetEnabled(false);
        // The interval is signed, so a longer wait is cut to INT32_MAX; that tick finds the ID
        // unexpired and arms the timer for the rest.
        FTimer->SetInterval(static_cast<int32_t>(std::min<uint32_t>(next, INT32_MAX)));
        FTimer->SetEnabled(true);
        return;
    }
    FTimer.reset();
    if (next == 0)
        RemoveExpired();
}

void TktNurseryAlerts::RemoveExpired() {
    // Going backwards, an erase moves only items that were already checked.
    for (size_t i = FItems.size(); i-- > 0;)
        if (FItems[i]->DurationLeft() == 0)
            FItems.erase(FItems.begin() + static_cast<ptrdiff_t>(i));
}

void TktNurseryAlerts::TimerEvent() {
    // The timer may have been dropped between the tick and this queued call.
    if (FTimer)
        FTimer->SetEnabled(false);
    RemoveExpired();
    UpdateTimer();
    UpdateNurseryText();
}

namespace {
// Both accessors reach the same holder and pick their own member, so the two outputs never share
// IDs.
TktNurseryAlertLists& NurseryAlertLists() {
    return *KTServices::FindOrInstall<TktNurseryAlertLists>(
        [] { return std::make_shared<TktNurseryAlertLists>(); });
}
} // namespace

TktNurseryAlerts& LiveNurseryAlerts() {
    return NurseryAlertLists().Live;
}

TktNurseryAlerts& AltNurseryAlerts() {
    return NurseryAlertLists().Alt;
}
