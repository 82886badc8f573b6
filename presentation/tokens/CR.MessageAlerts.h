#pragma once
// The message alert queue of one output: the operator adds, removes and marks messages; the
// output's message element pulls the message to show (GetNextMessage) and reports each finished
// pass. The queue picks what runs next (priority, then next, then the list's turn), counts passes
// through its items, drops finished messages, and tells its listeners on the main thread, once
// per outermost update bracket, that it changed.
//
// FLock guards the list and the markers; it is re-entrant, so listeners on the main thread may call
// back in. Notices and removals found off the main thread go to the main thread through the
// queue's message handle.
#include "base/synchronization/KT.CriticalSection.h"
#include "base/threading/KT.MsgHandle.h"
#include "presentation/tokens/CR.AlertTypes.h"
#include "presentation/tokens/CR.MessageAlertsItem.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TktMessageAlerts {
public:
    using TNotifyEvent = std::function<void(TktMessageAlerts& Sender)>;
    using TItem = std::shared_ptr<IktMessageAlertItem>;

    TktMessageAlerts();
    virtual ~TktMessageAlerts();
    TktMessageAlerts(const TktMessageAlerts&) = delete;
    TktMessageAlerts& operator=(const TktMessageAlerts&) = delete;

    void BeginUpdate();
    // Raises "Unbalanced BeginUpdate EndUpdate" without an open bracket.
    void EndUpdate();

    // Replaces a message of the same ID; the new one starts its tokens' times now.
    void AddMessageAlert(const std::u16string& ID, const TktAlert& Alert, const TktTokenData* TokenData);
    // RepeatCount -1 keeps the message until removed; the tokens keep the times of TokenData.
    void AddMessageAlert(const std::u16string& ID, const std::u16string& RTF, int32_t RepeatCount,
                         const TktTokenData* TokenData);
    void RemoveMessageAlert(const std::u16string& ID);
    int32_t IndexOfID(const std::u16string& ID);
    TItem ItemByID(const std::u16string& ID);
    TItem GetMessageAlertItem(int32_t Index);
    TItem Items(int32_t Index) { return GetMessageAlertItem(Index); }
    int32_t Count();

    // The message to show now; null for none.
    TItem GetNextMessage();
    // The element finished hiding the queue.
    void ResetCurrent();

    TItem CurrentMessage();
    void SetCurrentMessage(TItem Value);
    TItem PriorityMessage();
    void SetPriorityMessage(TItem Value);
    TItem NextMessage();
    void SetNextMessage(TItem Value);
    std::u16string CurrentMessageRTF();
    bool HasMessageToShow();
    bool Showing();

    bool Visible() const noexcept { return FVisible; }
    // Raises PresentationOnChanged at once, on the calling thread.
    void SetVisible(bool Value);
    bool AutoRemoveFinishedMessages() const noexcept { return FAutoRemoveFinishedMessages; }
    void SetAutoRemoveFinishedMessages(bool Value);

    const TNotifyEvent& OnChanged() const noexcept { return FOnChanged; }
    void SetOnChanged(TNotifyEvent Value) { FOnChanged = std::move(Value); }
    const TNotifyEvent& PresentationOnChanged() const noexcept { return FPresentationOnChanged; }
    void SetPresentationOnChanged(TNotifyEvent Value) { FPresentationOnChanged = std::move(Value); }

    // Queue messages posted to the main thread.
    static constexpr int32_t MsgNotify = 1;
    static constexpr int32_t MsgRemoveFinished = 2;

private:
    class TBracket;
    void Changing() { FChanging = true; }
    void Notify();
    void Post(int32_t Msg);
    void HandleMessage(int32_t Msg);
    void RemoveFinishedMessages();
    void RemoveFinishedMessagesNow();
    bool RemoveMessage(const std::u16string& ID);
    void AddItem(const std::u16string& ID, std::shared_ptr<TktMessageAlertItem> Item);
    TItem PickNextMessage();
    // Sets the current marker; the new item's Changed, then the old one's.
    void MakeCurrent(TItem Value, bool ClearNext);

    std::vector<TItem> FMessageAlerts;
    TktCriticalSection FLock;
    int32_t FUpdating = 0;
    bool FChanging = false;
    TNotifyEvent FOnChanged;
    TNotifyEvent FPresentationOnChanged;
    bool FAutoRemoveFinishedMessages = true;
    bool FVisible = true;
    std::shared_ptr<IktMsgHandle> FMsgHandle;
    TItem FCurrentMessage;
    TItem FPriorityMessage;
    TItem FNextMessage;
    bool FInGetCurrentMessage = false;
};

// The queues of the three outputs, each made on first use: a service (app/startup installs it).
class TktMessageAlertQueues {
public:
    // The queue of atLive, atFoldBack or atAlt; null for any other value.
    TktMessageAlerts* Of(TktAlertType AlertType);

private:
    std::mutex FLock;
    std::array<std::unique_ptr<TktMessageAlerts>, 3> FQueues;
};

// The queue of atLive, atFoldBack or atAlt from the installed queues (made on first use where
// nothing installed them, as in a test); null for any other value.
TktMessageAlerts* MessageAlertsOf(TktAlertType AlertType);
