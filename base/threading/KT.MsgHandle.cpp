#include "base/threading/KT.MsgHandle.h"

#include "base/core/KT.Log.h"
#include "base/core/KT.Types.h"
#include "base/threading/KT.MainThread.h"

#include <mutex>
#include <utility>

namespace {

// Numbered messages waiting for the main thread, of every handle: the process-wide bound.
std::atomic<int32_t> QueuedMessages{0};

// One place in the bound, given back when the request that holds it runs or is withdrawn.
struct TQueueSlot {
    TQueueSlot() = default;
    TQueueSlot(const TQueueSlot&) = delete;
    TQueueSlot& operator=(const TQueueSlot&) = delete;
    ~TQueueSlot() { QueuedMessages.fetch_sub(1, std::memory_order_acq_rel); }
};

bool TryTakeSlot() {
    int32_t count = QueuedMessages.load(std::memory_order_acquire);
    while (count < MsgQueueCapacity)
        if (QueuedMessages.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel))
            return true;
    return false;
}

// Delivery locks this thread holds (a delivery or a Direct call running on it).
thread_local int32_t DeliveryLocksHeld = 0;

struct TDeliveryScope {
    TDeliveryScope() { ++DeliveryLocksHeld; }
    ~TDeliveryScope() { --DeliveryLocksHeld; }
    TDeliveryScope(const TDeliveryScope&) = delete;
    TDeliveryScope& operator=(const TDeliveryScope&) = delete;
};

// Refusals come in floods when the main thread stalls: the first of a second is logged with its
// message, the others are counted and reported with the first of a later second.
struct TRefusalLog {
    std::mutex Lock;
    uint64_t WindowStart = 0; // tick of the last line, 0: none yet
    int64_t Unreported = 0;
};

TRefusalLog RefusalLog;

void LogRefusal(int64_t Msg) {
    int64_t unreported = 0;
    {
        std::lock_guard guard(RefusalLog.Lock);
        const uint64_t now = GetTickCount64();
        if (RefusalLog.WindowStart != 0 && now - RefusalLog.WindowStart < 1000) {
            ++RefusalLog.Unreported;
            return;
        }
        RefusalLog.WindowStart = now;
        unreported = std::exchange(RefusalLog.Unreported, 0);
    }
    if (unreported == 0)
        KTLog::ErrorFmt(u"TktMsgHandler", u"The message queue is full (%d): message %d refused",
                        {MsgQueueCapacity, Msg});
    else
        KTLog::ErrorFmt(u"TktMsgHandler",
                        u"The message queue is full (%d): message %d refused, %d more since the last report",
                        {MsgQueueCapacity, Msg, unreported});
}

// On the main thread a full queue is drained in place, unless this thread is inside a delivery:
// the drain would run other handles' deliveries under that handle's lock, against the order in
// which other threads take them. Elsewhere the message is refused.
std::shared_ptr<TQueueSlot> TakeSlot(int64_t Msg) {
    if (!TryTakeSlot() &&
        !(TThread::IsMainThread() && DeliveryLocksHeld == 0 && (CheckSynchronize(0), TryTakeSlot()))) {
        LogRefusal(Msg);
        return nullptr;
    }
    return std::make_shared<TQueueSlot>();
}

// The connection flag and the event are shared with every queued request, which may outlive
// the handle. DeliverLock serialises deliveries with Disconnect and is re-entrant, so that a
// receiver may remove its own handle.
struct TConnection {
    std::mutex Lock;
    bool Connected = true;
    std::recursive_mutex DeliverLock;
    TktMsgHandlerEvent OnMsgEvent; // guarded by DeliverLock

    bool IsConnected() {
        std::lock_guard guard(Lock);
        return Connected;
    }

    void DeliverToEvent(TktMsgHandleMsg& Msg) {
        std::lock_guard guard(DeliverLock);
        TDeliveryScope scope;
        if (IsConnected() && OnMsgEvent)
            OnMsgEvent(Msg);
    }
};

class TktMsgHandle final : public IktMsgHandle {
public:
    explicit TktMsgHandle(TktMsgHandlerEvent Event) : FConnection(std::make_shared<TConnection>()) {
        FConnection->OnMsgEvent = std::move(Event);
    }
    ~TktMsgHandle() override { Disconnect(); }

    void Queue(TktMsgMethod Method) override { TThread::ForceQueue(this, Guarded(std::move(Method))); }

    void SendMessage(TktMsgMethod Method) override {
        if (!Connected())
            return;
        TThread::Synchronize(this, Guarded(std::move(Method)));
    }

    bool Connected() const override { return FConnection->IsConnected(); }

    bool Deliver(std::shared_ptr<TktMsgHandleMsg> Msg, TktMsgMode Mode) override {
        if (!Msg || !Connected())
            return true;
        if (Mode == TktMsgMode::Direct) {
            FConnection->DeliverToEvent(*Msg);
            return true;
        }
        auto slot = TakeSlot(Msg->Msg);
        if (!slot)
            return false;
        TThreadProcedure request = [connection = FConnection, msg = std::move(Msg), slot = std::move(slot)] {
            connection->DeliverToEvent(*msg);
        };
        switch (Mode) {
        case TktMsgMode::Queue:
            TThread::Queue(this, std::move(request));
            break;
        case TktMsgMode::PostMessage:
            TThread::ForceQueue(this, std::move(request));
            break;
        default: // on the main thread Synchronize runs it in place, so a send to itself never waits
            TThread::Synchronize(this, std::move(request));
            break;
        }
        return true;
    }

    void Direct(const TktMsgMethod& Method) override {
        std::lock_guard guard(FConnection->DeliverLock);
        TDeliveryScope scope;
        if (Connected() && Method)
            Method();
    }

    // Waits for a method of this handle that is running on the main thread (from any other
    // thread), so that the owner may go once this returns.
    void Disconnect() override {
        {
            std::lock_guard guard(FConnection->Lock);
            if (!FConnection->Connected)
                return;
            FConnection->Connected = false;
        }
        TThread::RemoveQueuedEvents(this);
        std::lock_guard guard(FConnection->DeliverLock); // waits for a delivery running elsewhere
        FConnection->OnMsgEvent = nullptr;
    }

private:
    TThreadProcedure Guarded(TktMsgMethod Method) const {
        return [connection = FConnection, method = std::move(Method)] {
            if (connection->IsConnected())
                method();
        };
    }

    std::shared_ptr<TConnection> FConnection;
};

bool Submit(const std::shared_ptr<IktMsgHandle>& Handle, TktMsgMode Mode, int64_t Msg, int64_t wParam,
            int64_t lParam, TVariant Value) {
    if (!Handle)
        return true;
    auto msg = std::make_shared<TktMsgHandleMsg>();
    msg->Msg = Msg;
    msg->wParam = wParam;
    msg->lParam = lParam;
    msg->OmniValue = std::move(Value);
    return Handle->Deliver(std::move(msg), Mode);
}

} // namespace

std::shared_ptr<IktMsgHandle> TktMsgHandler::CreateMethodHandle() {
    return std::make_shared<TktMsgHandle>(nullptr);
}

std::shared_ptr<IktMsgHandle> TktMsgHandler::CreateMsgHandle(TktMsgHandlerEvent Event) {
    return std::make_shared<TktMsgHandle>(std::move(Event));
}

void TktMsgHandler::RemoveHandle(std::shared_ptr<IktMsgHandle>& Handle) {
    if (!Handle)
        return;
    Handle->Disconnect();
    Handle.reset();
}

bool TktMsgHandler::Queue(const std::shared_ptr<IktMsgHandle>& Handle, int64_t Msg, int64_t wParam,
                          int64_t lParam) {
    return Submit(Handle, TktMsgMode::Queue, Msg, wParam, lParam, {});
}
bool TktMsgHandler::Queue(const std::shared_ptr<IktMsgHandle>& Handle, int32_t Msg, TVariant Value) {
    return Submit(Handle, TktMsgMode::Queue, Msg, 0, 0, std::move(Value));
}
bool TktMsgHandler::PostMessage(const std::shared_ptr<IktMsgHandle>& Handle, int64_t Msg, int64_t wParam,
                                int64_t lParam) {
    return Submit(Handle, TktMsgMode::PostMessage, Msg, wParam, lParam, {});
}
bool TktMsgHandler::PostMessage(const std::shared_ptr<IktMsgHandle>& Handle, int32_t Msg, TVariant Value) {
    return Submit(Handle, TktMsgMode::PostMessage, Msg, 0, 0, std::move(Value));
}
bool TktMsgHandler::SendMessage(const std::shared_ptr<IktMsgHandle>& Handle, int64_t Msg, int64_t wParam,
                                int64_t lParam) {
    return Submit(Handle, TktMsgMode::SendMessage, Msg, wParam, lParam, {});
}
bool TktMsgHandler::SendMessage(const std::shared_ptr<IktMsgHandle>& Handle, int32_t Msg, TVariant Value) {
    return Submit(Handle, TktMsgMode::SendMessage, Msg, 0, 0, std::move(Value));
}
bool TktMsgHandler::Direct(const std::shared_ptr<IktMsgHandle>& Handle, int64_t Msg, int64_t wParam,
                           int64_t lParam) {
    return Submit(Handle, TktMsgMode::Direct, Msg, wParam, lParam, {});
}
bool TktMsgHandler::Direct(const std::shared_ptr<IktMsgHandle>& Handle, int32_t Msg, TVariant Value) {
    return Submit(Handle, TktMsgMode::Direct, Msg, 0, 0, std::move(Value));
}

int32_t TktMsgHandler::QueuedCount() noexcept {
    return QueuedMessages.load(std::memory_order_acquire);
}
