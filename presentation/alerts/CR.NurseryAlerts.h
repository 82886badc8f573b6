#pragma once
// Nursery alerts: short IDs (a number that calls a parent out) shown together, joined by ", ", on
// the nursery layer of an output. Each ID goes by itself after the layer's configured delay, or
// stays until removed. One list for the Live output, one for the Alternate output; everything
// runs on the main thread (the expiry timer ticks on its own thread and hands over to it).
#include "base/core/KT.DateTime.h"
#include "base/threading/KT.MsgHandle.h"
#include "base/threading/KT.ThreadMsg.h"
#include "base/threading/KT.TimerClock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TktShowController;
class TktNurseryAlerts;

class TktNurseryAlertItem {
public:
    TktNurseryAlertItem(TktNurseryAlerts* AParent, std::u16string AID, TDateTime AStartTime)
        : FParent(AParent), ID(std::move(AID)), StartTime(AStartTime) {}

    // Milliseconds until the ID goes; all bits set without a limit.
    uint32_t DurationLeft() const;

    TktNurseryAlerts* FParent;
    std::u16string ID;
    TDateTime StartTime;
};

class TktNurseryAlerts {
public:
    using TNotifyEvent = std::function<void(TktNurseryAlerts& Sender)>;
    // Shows the joined text in the nursery element of the controller's current slide.
    using TUpdateNurseryAlert =
        std::function<void(TktShowController& Controller, const std::u16string& Text)>;
    static constexpr uint32_t NoLimit = 0xFFFFFFFF;

    TktNurseryAlerts();
    ~TktNurseryAlerts();
    TktNurseryAlerts(const TktNurseryAlerts&) = delete;
    TktNurseryAlerts& operator=(const TktNurseryAlerts&) = delete;

    int32_t Count() const noexcept { return static_cast<int32_t>(FItems.size()); }
    const TktNurseryAlertItem& Items(int32_t Index) const { return *FItems.at(static_cast<size_t>(Index)); }
    uint32_t Delay() const noexcept { return FDelay; }

    TktShowController* ShowController() const noexcept { return FShowController; }
    // Takes "Auto_Remove" and "Delay" of the layer's first presentation ("P", "Nursery_Attributes")
    // and restarts the timer; null only forgets the controller.
    void SetShowController(TktShowController* Value);
    void AddNurseryAlert(const std::u16string& ID);
    void RemoveNurseryAlert(const std::u16string& ID);
    // Exact comparison; -1 when absent.
    int32_t IndexOfID(const std::u16string& ID) const;
    void UpdateNurseryText();
    // The text last built by UpdateNurseryText.
    const std::u16string& NurseryText() const noexcept { return FText; }

    const TNotifyEvent& OnChanged() const noexcept { return FOnChanged; }
    void SetOnChanged(TNotifyEvent Value) { FOnChanged = std::move(Value); }
    // How the text reaches the controller; the composition root installs it.
    void SetUpdateNurseryAlert(TUpdateNurseryAlert Value) { FUpdateNurseryAlert = std::move(Value); }
    // The clock the expiry timer waits on (tests steer it).
    void SetTimerClock(std::shared_ptr<IktTimerClock> Value) { FTimerClock = std::move(Value); }
    bool TimerActive() const noexcept { return FTimer != nullptr; }
    int32_t TimerInterval() const;

private:
    bool RemoveByID(const std::u16string& ID);
    void UpdateTimer();
    void TimerEvent();
    void RemoveExpired();

    std::vector<std::unique_ptr<TktNurseryAlertItem>> FItems;
    std::unique_ptr<TktThreadTimer> FTimer;
    TktShowController* FShowController = nullptr;
    TNotifyEvent FOnChanged;
    uint32_t FDelay = NoLimit;
    std::u16string FText;
    TUpdateNurseryAlert FUpdateNurseryAlert;
    std::shared_ptr<IktTimerClock> FTimerClock;
    std::shared_ptr<IktMsgHandle> FMsgHandle;
};

// The lists of the Live and the Alternate output: a service (app/startup installs it).
struct TktNurseryAlertLists {
    TktNurseryAlerts Live;
    TktNurseryAlerts Alt;
};

// The lists from the installed service (made on first use where nothing installed one, as in a
// test).
TktNurseryAlerts& LiveNurseryAlerts();
TktNurseryAlerts& AltNurseryAlerts();
