/*
 * Keeps a queue of message alerts per alert type and decides which message is current. A display
 * asks GetNextMessage, which moves on when there is no current message or its scroll pass is
 * complete: a priority message goes first, then a chosen next one, then list order. Changes to the
 * messages run in a bracket that holds the lock and counts nesting; when the outermost one closes,
 * a single notification goes out, directly on the main thread or posted from another.
 */
#include "presentation/tokens/CR.MessageAlerts.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Services.h"
#include "base/threading/KT.MainThread.h"
#include "presentation/tokens/CR.Alerts.h"
#include "presentation/tokens/CR.Tokens.h"

#include <array>
#include <mutex>

// Scope form of BeginUpdate and EndUpdate. The destructor may throw because EndUpdate can raise
// and can run the change callbacks.
class TktMessageAlerts::TBracket {
public:
    explicit TBracket(TktMessageAlerts& Queue) : FQueue(Queue) { FQueue.BeginUpdate(); }
    ~TBracket() noexcept(false) { FQueue.EndUpdate(); }
    TBracket(const TBracket&) = delete;
    TBracket& operator=(const TBracket&) = delete;

private:
    TktMessageAlerts& FQueue;
};

namespace {

using TLock = std::lock_guard<TktCriticalSection>;

void ChangedOf(const TktMessageAlerts::TItem& Item) {
    if (Item)
        Item->Changed();
}

} // namespace

TktMessageAlerts::TktMessageAlerts() : FMsgHandle(TktMsgHandler::CreateMethodHandle()) {}

TktMessageAlerts::~TktMessageAlerts() {
    // Posted calls hold a bare this, so the handle has to go before the queue does.
    TktMsgHandler::RemoveHandle(FMsgHandle);
}

void TktMessageAlerts::BeginUpdate() {
    // Stays held until the matching EndUpdate, so both calls must be made on the same thread.
    FLock.Acquire();
    ++FUpdating;
}

void TktMessageAlerts::EndUpdate() {
    bool notify = false;
    {
        // A second hold on top of the bracket's own, which needs a re-entrant lock. It keeps the
        // counter guarded even when the call is unbalanced and raises.
        TLock guard(FLock);
        if (FUpdating == 0)
            throw TraceRaise(EKTException(u"Unbalanced BeginUpdate EndUpdate"));
        --FUpdating;
        if (FUpdating == 0 && FChanging) {
            FChanging = false;
            notify = true;
        }
    }
    // Released before notifying, so that the bracket itself does not hold the lock while callbacks
    // run. A caller such as GetNextMessage may still hold it further out.
    FLock.Release(); // the bracket's
    if (!notify)
        return;
    if (TThread::IsMainThread())
        Notify();
    else
        Post(MsgNotify);
}

void TktMessageAlerts::Notify() {
    if (FPresentationOnChanged)
        FPresentationOnChanged(*this);
    if (FOnChanged)
        FOnChanged(*this);
}

void TktMessageAlerts::Post(int32_t Msg) {
    if (FMsgHandle)
        FMsgHandle->Queue([this, Msg] { HandleMessage(Msg); });
}

void TktMessageAlerts::HandleMessage(int32_t Msg) {
    if (Msg == MsgNotify)
        Notify();
    else if (Msg == MsgRemoveFinished)
        RemoveFinishedMessagesNow();
}

// An ID occurs once: a message with the same ID is removed and the new one joins at the end. Both
// steps share one bracket and so lead to one notification.
void TktMessageAlerts::AddItem(const std::u16string& ID, std::shared_ptr<TktMessageAlertItem> Item) {
    TBracket bracket(*this);
    RemoveMessage(ID);
    FMessageAlerts.push_back(std::move(Item));
    Changing();
}

void TktMessageAlerts::AddMessageAlert(const std::u16string& ID, const TktAlert& Alert,
                                       const TktTokenData* TokenData) {
    auto item = TktMessageAlertItem::NewAlertItemFromTemplate(this, ID, Alert, TokenData);
    item->TokenData().StartPresentationTime();
    AddItem(ID, std::move(item));
}

void TktMessageAlerts::AddMessageAlert(const std::u16string& ID, const std::u16string& RTF,
                                       int32_t RepeatCount, const TktTokenData* TokenData) {
    AddItem(ID, TktMessageAlertItem::NewAlertItemFromText(this, ID, RTF, RepeatCount, TokenData));
}

void TktMessageAlerts::RemoveMessageAlert(const std::u16string& ID) {
    TBracket bracket(*this);
    if (RemoveMessage(ID))
        Changing();
}

// Expects the caller's bracket, since the index is good only while the lock is held. It does not
// mark a change itself; AddItem and RemoveMessageAlert do.
bool TktMessageAlerts::RemoveMessage(const std::u16string& ID) {
    const int32_t index = IndexOfID(ID);
    if (index < 0)
        return false;
    const TItem item = FMessageAlerts[static_cast<size_t>(index)];
    if (item == FNextMessage)
        FNextMessage.reset();
    if (item == FPriorityMessage)
        FPriorityMessage.reset();
    // A current message leaves the list but stays current, so a scrolling text is not cut off in
    // mid pass. GetNextMessage replaces it later.
    if (item == FCurrentMessage) {
        // The element moves on: a static message at the next pick, a scrolling one after its pass.
        item->SetMessageFinished(true);
        if (item->DisplayType() == TktAlertDisplayType::dtStatic)
            item->SetScrollCompleted(true);
    }
    FMessageAlerts.erase(FMessageAlerts.begin() + index);
    return true;
}

// The index holds only as long as the caller keeps the lock, which is why ItemByID locks around
// both the search and the access.
int32_t TktMessageAlerts::IndexOfID(const std::u16string& ID) {
    TLock guard(FLock);
    for (size_t i = 0; i < FMessageAlerts.size(); ++i)
        if (FMessageAlerts[i]->ID() == ID)
            return static_cast<int32_t>(i);
    return -1;
}

TktMessageAlerts::TItem TktMessageAlerts::ItemByID(const std::u16string& ID) {
    TLock guard(FLock);
    const int32_t index = IndexOfID(ID);
    return index < 0 ? nullptr : FMessageAlerts[static_cast<size_t>(index)];
}

TktMessageAlerts::TItem TktMessageAlerts::GetMessageAlertItem(int32_t Index) {
    TLock guard(FLock);
    // An index out of range throws std::out_of_range; a negative one becomes a huge size_t and
    // does the same.
    return FMessageAlerts.at(static_cast<size_t>(Index));
}

int32_t TktMessageAlerts::Count() {
    TLock guard(FLock);
    return static_cast<int32_t>(FMessageAlerts.size());
}

TktMessageAlerts::TItem TktMessageAlerts::CurrentMessage() {
    TLock guard(FLock);
    return FCurrentMessage;
}

TktMessageAlerts::TItem TktMessageAlerts::PriorityMessage() {
    TLock guard(FLock);
    return FPriorityMessage;
}

TktMessageAlerts::TItem TktMessageAlerts::NextMessage() {
    TLock guard(FLock);
    return FNextMessage;
}

std::u16string TktMessageAlerts::CurrentMessageRTF() {
    TLock guard(FLock);
    return FCurrentMessage ? FCurrentMessage->RTF() : std::u16string();
}

bool TktMessageAlerts::HasMessageToShow() {
    TLock guard(FLock);
    return FCurrentMessage != nullptr;
}

bool TktMessageAlerts::Showing() {
    return FVisible && HasMessageToShow();
}

void TktMessageAlerts::MakeCurrent(TItem Value, bool ClearNext) {
    TBracket bracket(*this);
    if (Value == FCurrentMessage)
        return;
    // The old items are kept in locals so that they are still alive when told of the change. The
    // checks below keep one item from being told twice.
    TItem old = std::move(FCurrentMessage);
    FCurrentMessage = std::move(Value);
    TItem oldNext;
    if (ClearNext)
        oldNext = std::move(FNextMessage);
    Changing();
    ChangedOf(FCurrentMessage);
    ChangedOf(old);
    if (oldNext && oldNext != FCurrentMessage && oldNext != old)
        ChangedOf(oldNext);
}

void TktMessageAlerts::SetCurrentMessage(TItem Value) {
    MakeCurrent(std::move(Value), true);
}

void TktMessageAlerts::SetPriorityMessage(TItem Value) {
    TBracket bracket(*this);
    if (Value == FPriorityMessage)
        return;
    // With nothing scrolling on show, the message becomes current at once; otherwise it waits for
    // the pass to end. It also remains the priority message after being shown, so PickNextMessage
    // returns to it until it is finished or replaced.
    if (Value && (!FCurrentMessage || !FCurrentMessage->Scrolling() || !Showing()))
        SetCurrentMessage(Value);
    TItem old = std::move(FPriorityMessage);
    FPriorityMessage = std::move(Value);
    TItem oldNext = std::move(FNextMessage);
    Changing();
    ChangedOf(FPriorityMessage);
    ChangedOf(old);
    ChangedOf(oldNext);
}

void TktMessageAlerts::SetNextMessage(TItem Value) {
    TBracket bracket(*this);
    if (Value == FNextMessage)
        return;
    TItem old = FNextMessage;
    // While a message is scrolling in view, the new one only waits its turn. Otherwise it becomes
    // current directly, and SetCurrentMessage empties the next slot. Either way the priority
    // message is given up below.
    if (!Value || (FCurrentMessage && FCurrentMessage->Scrolling() && Showing()))
        FNextMessage = Value;
    else
        SetCurrentMessage(Value);
    TItem oldPriority = std::move(FPriorityMessage);
    Changing();
    ChangedOf(Value);
    ChangedOf(old);
    ChangedOf(oldPriority);
}

void TktMessageAlerts::SetVisible(bool Value) {
    if (Value == FVisible)
        return;
    FVisible = Value;
    // Visibility is not a change to the queue, so FOnChanged is not called.
    if (FPresentationOnChanged)
        FPresentationOnChanged(*this);
}

void TktMessageAlerts::SetAutoRemoveFinishedMessages(bool Value) {
    if (Value == FAutoRemoveFinishedMessages)
        return;
    FAutoRemoveFinishedMessages = Value;
    if (Value)
        RemoveFinishedMessages();
}

void TktMessageAlerts::RemoveFinishedMessages() {
    TBracket bracket(*this);
    bool any = false;
    for (const TItem& item : FMessageAlerts)
        if (item->MessageFinished()) {
            any = true;
            break;
        }
    if (!any)
        return;
    // Items are erased on the main thread only; another thread posts the request, and the finished
    // ones stay listed until it is handled.
    if (TThread::IsMainThread())
        RemoveFinishedMessagesNow();
    else
        Post(MsgRemoveFinished);
}

void TktMessageAlerts::RemoveFinishedMessagesNow() {
    TBracket bracket(*this);
    // Runs backwards so that an erase does not shift the items still to be checked.
    for (size_t i = FMessageAlerts.size(); i-- > 0;)
        if (FMessageAlerts[i]->MessageFinished()) {
            FMessageAlerts.erase(FMessageAlerts.begin() + static_cast<ptrdiff_t>(i));
            Changing();
        }
}

TktMessageAlerts::TItem TktMessageAlerts::PickNextMessage() {
    TLock guard(FLock);
    TItem candidate = FPriorityMessage ? FPriorityMessage : FNextMessage;
    if (!candidate || candidate->MessageFinished()) {
        candidate.reset();
        if (!FMessageAlerts.empty()) {
            size_t at = 0;
            // Round robin: in a list of three, a current message at index 2 leads to (2 + 1) % 3,
            // index 0. A current message that has left the list is not found, and the pick starts
            // again at index 0.
            for (size_t i = 0; i < FMessageAlerts.size(); ++i)
                if (FMessageAlerts[i] == FCurrentMessage) {
                    at = (i + 1) % FMessageAlerts.size();
                    break;
                }
            candidate = FMessageAlerts[at];
        }
    }
    // A message that is alone in the list repeats until it is finished; then null ends the
    // display.
    if (!candidate || (candidate == FCurrentMessage && candidate->MessageFinished()))
        return nullptr;
    candidate->SetScrollCompleted(false);
    return candidate;
}

TktMessageAlerts::TItem TktMessageAlerts::GetNextMessage() {
    TLock guard(FLock);
    // Notifications sent from below can run while this call is still at work, and a callback may
    // ask for the next message again. It then gets the current one instead of starting a second
    // pick.
    if (FInGetCurrentMessage)
        return FCurrentMessage;
    FInGetCurrentMessage = true;
    try {
        if (FAutoRemoveFinishedMessages)
            RemoveFinishedMessages();
        if (!FCurrentMessage) {
            SetCurrentMessage(PickNextMessage());
        } else if (FCurrentMessage->ScrollCompleted()) {
            FCurrentMessage->SetScrolling(false);
            FCurrentMessage->SetScrollCompleted(false);
            SetCurrentMessage(PickNextMessage());
        }
    } catch (...) {
        // Without this reset, one exception would leave the queue returning the same message from
        // then on.
        FInGetCurrentMessage = false;
        throw;
    }
    FInGetCurrentMessage = false;
    return FCurrentMessage;
}

// Breaks off a scroll pass early. A priority message takes over and leaves the next one waiting;
// failing that, the next one takes over. With neither, the current message stays unless it is
// finished.
void TktMessageAlerts::ResetCurrent() {
    TBracket bracket(*this);
    if (!FCurrentMessage || !FCurrentMessage->Scrolling())
        return;
    FCurrentMessage->SetScrolling(false);
    if (FPriorityMessage)
        MakeCurrent(FPriorityMessage, false);
    else if (FNextMessage)
        SetCurrentMessage(FNextMessage);
    else if (FCurrentMessage->MessageFinished())
        MakeCurrent(nullptr, false);
}

// Null for a type beyond the table, so callers have to check. A queue is made on first use and not
// replaced here, so its pointer lasts as long as this object.
TktMessageAlerts* TktMessageAlertQueues::Of(TktAlertType AlertType) {
    const auto index = static_cast<size_t>(AlertType);
    if (index >= FQueues.size())
        return nullptr;
    std::lock_guard guard(FLock);
    if (!FQueues[index])
        FQueues[index] = std::make_unique<TktMessageAlerts>();
    return FQueues[index].get();
}

TktMessageAlerts* MessageAlertsOf(TktAlertType AlertType) {
    return KTServices::FindOrInstall<TktMessageAlertQueues>(
               [] { return std::make_shared<TktMessageAlertQueues>(); })
        ->Of(AlertType);
}
