#pragma once
// Message handles: a channel from any thread to the main thread over base's main-thread queue.
// A handle either queues a method and returns (Queue) or waits until the main thread ran it
// (SendMessage). Removing a handle disconnects it: methods it queued and that have not run yet
// are dropped, so an owner that removes its handle before it dies is never called afterwards.
//
// Numbered messages (a message number with two integers, or with a value) go to a handle made
// with an event, in one of four modes:
//   Queue        enqueued; on the main thread delivered before the call returns
//   PostMessage  enqueued; always delivered later, in a following turn of the main loop
//   SendMessage  enqueued; the caller returns after delivery (on the main thread: at once)
//   Direct       not enqueued; delivered at once on the calling thread, under the handle's lock
// Every mode but Direct takes one place of the process-wide bound of MsgQueueCapacity messages
// waiting for the main thread; a place is given back as soon as its message was delivered or
// dropped. A full queue is drained in place on the main thread, except inside a delivery (a
// receiver or a Direct method), which holds its handle's lock: there, as on any other thread, the
// message is refused: the send answers false, and refusals are logged at most once a second,
// with the count of those not yet reported.
#include "base/types/KT.Variant.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

using TktMsgMethod = std::function<void()>;

inline constexpr int32_t MsgQueueCapacity = 10000;

enum class TktMsgMode : uint8_t { Queue, PostMessage, SendMessage, Direct };

class IktMsgHandle;

// One numbered message. Its fields are set before it is sent and read by the receiver; the
// receiver may set MsgResult, which no mode hands back to the sender.
class TktMsgHandleMsg {
public:
    int64_t Msg = 0;
    int64_t wParam = 0;
    int64_t lParam = 0;
    TVariant OmniValue;
    int64_t MsgResult() const noexcept { return FMsgResult.load(); }
    void SetMsgResult(int64_t Value) noexcept { FMsgResult.exchange(Value); }

private:
    std::atomic<int64_t> FMsgResult{0};
};

using TktMsgHandlerEvent = std::function<void(TktMsgHandleMsg& Msg)>;

class IktMsgHandle {
public:
    virtual ~IktMsgHandle() = default;
    // Hands Method to the main thread and returns at once (also on the main thread, where it runs
    // at the next turn of the queue).
    virtual void Queue(TktMsgMethod Method) = 0;
    // Hands Method to the main thread and returns after it ran (at once on the main thread). An
    // exception of the method is raised again here. Nothing runs on a removed handle.
    virtual void SendMessage(TktMsgMethod Method) = 0;
    virtual bool Connected() const = 0;
    // Delivers a numbered message to the handle's event in Mode; false when the full queue
    // refused it (a disconnected handle or one without an event drops it and answers true).
    virtual bool Deliver(std::shared_ptr<TktMsgHandleMsg> Msg, TktMsgMode Mode) = 0;
    // Runs Method at once on the calling thread under the handle's lock, when connected.
    virtual void Direct(const TktMsgMethod& Method) = 0;
    // Final: no delivery starts afterwards; waits for one running on another thread.
    virtual void Disconnect() = 0;
};

class TktMsgHandler {
public:
    TktMsgHandler() = delete;
    // A new handle connected to the process-wide handler (base's main-thread queue).
    static std::shared_ptr<IktMsgHandle> CreateMethodHandle();
    // A new handle whose event receives its numbered messages.
    static std::shared_ptr<IktMsgHandle> CreateMsgHandle(TktMsgHandlerEvent Event);
    // Disconnects the handle and empties the variable; nothing for an empty variable.
    static void RemoveHandle(std::shared_ptr<IktMsgHandle>& Handle);

    // The four modes over a numbered message; false only when a full queue refused it. A nil
    // handle does nothing and answers true.
    static bool Queue(const std::shared_ptr<IktMsgHandle>& Handle, int64_t Msg, int64_t wParam,
                      int64_t lParam);
    static bool Queue(const std::shared_ptr<IktMsgHandle>& Handle, int32_t Msg, TVariant Value);
    static bool PostMessage(const std::shared_ptr<IktMsgHandle>& Handle, int64_t Msg, int64_t wParam,
                            int64_t lParam);
    static bool PostMessage(const std::shared_ptr<IktMsgHandle>& Handle, int32_t Msg, TVariant Value);
    static bool SendMessage(const std::shared_ptr<IktMsgHandle>& Handle, int64_t Msg, int64_t wParam,
                            int64_t lParam);
    static bool SendMessage(const std::shared_ptr<IktMsgHandle>& Handle, int32_t Msg, TVariant Value);
    static bool Direct(const std::shared_ptr<IktMsgHandle>& Handle, int64_t Msg, int64_t wParam,
                       int64_t lParam);
    static bool Direct(const std::shared_ptr<IktMsgHandle>& Handle, int32_t Msg, TVariant Value);

    // Numbered messages waiting for the main thread, of all handles.
    static int32_t QueuedCount() noexcept;
};

// Stores NewValue into Target atomically and hands back the previous value for the caller to
// release (outside any lock it holds).
template <class T>
std::shared_ptr<T> AtomicExchangeIntf(std::atomic<std::shared_ptr<T>>& Target, std::shared_ptr<T> NewValue) {
    return Target.exchange(std::move(NewValue), std::memory_order_acq_rel);
}
