#pragma once
// The bounded queue through which the decode thread feeds one renderer. Besides the messages it
// counts the bytes and the duration of the queued packets, and keeps three events that change
// only when the outermost flush-lock section ends, by the net change of that section:
//   dequeue event (and the player's shared one): set when the section took messages out
//   enqueue event: set when the section put messages in
//   empty event: set while the queue is empty
// A full queue refuses the message and leaves it with the caller. A caller that gives a message
// up hands it to Drop, which frees its packet, counts it and logs it: nothing vanishes silently.
#include "base/synchronization/KT.CriticalSection.h"
#include "base/synchronization/KT.EventObj.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <variant>

struct AVPacket;

// The drain state of a renderer; message kinds 2 and 3 map to dsDrain and dsDrainForce.
enum class TktDrainState : uint8_t { dsNone, dsDrain, dsDrainForce };

namespace KTFFmpegMsg {
inline constexpr uint16_t Packet = 1;
inline constexpr uint16_t Drain = 2;
inline constexpr uint16_t DrainForce = 3;
inline constexpr uint16_t SeekTarget = 4;
inline constexpr uint16_t CodecFlush = 5;
inline constexpr uint16_t EndOfStream = 6;
inline constexpr uint16_t EndOfPass = 7;
inline constexpr uint16_t LoopTarget = 8;
inline constexpr uint16_t RendererFirst = 20;
} // namespace KTFFmpegMsg

TktDrainState DrainStateOfMsg(uint16_t MsgID) noexcept;
// 0 for dsNone.
uint16_t MsgOfDrainState(TktDrainState State) noexcept;

// A kind and one value: a packet (owned by the message until freed), an integer or an object.
struct TktFFmpegMessage {
    uint16_t MsgID = 0;
    std::variant<std::monostate, AVPacket*, int64_t, std::shared_ptr<void>> Value;

    AVPacket* Packet() const noexcept;
    int64_t AsInt64() const noexcept;
};

class TktFFmpegMessageQueue {
public:
    // Events are created always; createEventObserver is kept for the callers' shape.
    TktFFmpegMessageQueue(int32_t numMessages, bool createEventObserver = true);
    ~TktFFmpegMessageQueue();
    TktFFmpegMessageQueue(const TktFFmpegMessageQueue&) = delete;
    TktFFmpegMessageQueue& operator=(const TktFFmpegMessageQueue&) = delete;

    // False when full: the message (and its packet) stays with the caller, nothing changes.
    bool Enqueue(const TktFFmpegMessage& Msg);
    bool TryDequeue(TktFFmpegMessage& Msg);
    void FlushLockEnter();
    void FlushLockLeave();
    // Takes messages up to and including the first of kind MsgID (True), or all (MsgID -1, or
    // none of that kind: False), freeing their packets.
    bool FlushQueue(int32_t MsgID);
    void ResetEvents();
    // Gives a message up: frees its packet, counts it and logs the first drops and every 100th.
    void Drop(TktFFmpegMessage& Msg);
    static void ClearMsgPacket(TktFFmpegMessage& Msg);

    const std::u16string& Name() const { return FName; }
    void SetName(std::u16string Value) { FName = std::move(Value); }
    int32_t Capacity() const noexcept { return FCapacity; }
    int32_t Count();
    int32_t Size();
    int64_t Duration();
    int64_t Dropped() const noexcept { return FDropped.load(); }
    const std::shared_ptr<IktEventObj>& EnqueueEvent() const { return FEnqueueEvent; }
    const std::shared_ptr<IktEventObj>& DequeueEvent() const { return FDequeueEvent; }
    const std::shared_ptr<IktEventObj>& EmptyEvent() const { return FEmptyEvent; }
    const std::shared_ptr<IktEventObj>& SharedDequeueEvent() const { return FDequeueEvent; }
    void SetSharedDequeueEvent(std::shared_ptr<IktEventObj> Event);

private:
    const int32_t FCapacity;
    std::atomic<int32_t> FFLushLockCount{0};
    std::u16string FName;
    std::deque<TktFFmpegMessage> FItems; // guarded by FLock
    int32_t FCount = 0;                  // guarded by FLock
    int32_t FSize = 0;                   // guarded by FLock
    int64_t FDuration = 0;               // guarded by FLock
    std::shared_ptr<IktEventObj> FDequeueEvent;
    std::shared_ptr<IktEventObj> FSharedDequeueEvent; // guarded by FLock
    std::shared_ptr<IktEventObj> FEnqueueEvent;
    std::shared_ptr<IktEventObj> FEmptyEvent;
    int32_t FStartCount = 0; // guarded by FLock
    std::atomic<int64_t> FDropped{0};
    TktCriticalSection FLock;
};
