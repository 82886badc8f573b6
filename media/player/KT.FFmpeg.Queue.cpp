/*
 * Passes messages, some carrying FFmpeg packets, between threads through a bounded first-in,
 * first-out queue. Adding, taking and flushing run inside a flush section, which holds the lock
 * and updates the events once, when the outermost section ends. Packet duration and size are
 * totalled on the way in and subtracted on the way out. A queued packet belongs to the queue, and
 * taking its message hands it to the caller.
 */
#include "media/player/KT.FFmpeg.Queue.h"

#include "base/core/KT.Log.h"

#include <mutex>

extern "C" {
#include <libavcodec/packet.h>
}

TktDrainState DrainStateOfMsg(uint16_t MsgID) noexcept {
    switch (MsgID) {
    case KTFFmpegMsg::Drain:
        return TktDrainState::dsDrain;
    case KTFFmpegMsg::DrainForce:
        return TktDrainState::dsDrainForce;
    default:
        return TktDrainState::dsNone;
    }
}

uint16_t MsgOfDrainState(TktDrainState State) noexcept {
    switch (State) {
    case TktDrainState::dsDrain:
        return KTFFmpegMsg::Drain;
    case TktDrainState::dsDrainForce:
        return KTFFmpegMsg::DrainForce;
    default:
        return 0;
    }
}

AVPacket* TktFFmpegMessage::Packet() const noexcept {
    auto* P = std::get_if<AVPacket*>(&Value);
    return P ? *P : nullptr;
}

int64_t TktFFmpegMessage::AsInt64() const noexcept {
    auto* V = std::get_if<int64_t>(&Value);
    return V ? *V : 0;
}

// A capacity of zero or less becomes 1, so one message can be queued even then.
TktFFmpegMessageQueue::TktFFmpegMessageQueue(int32_t numMessages, bool /*createEventObserver*/)
    : FCapacity(numMessages > 0 ? numMessages : 1), FDequeueEvent(TktEventObj::Create(true)),
      FEnqueueEvent(TktEventObj::Create(false)), FEmptyEvent(TktEventObj::Create(true)) {}

TktFFmpegMessageQueue::~TktFFmpegMessageQueue() {
    FlushQueue(-1);
}

// Sections nest on one thread, as when FlushQueue calls TryDequeue, so FLock must be re-entrant.
// Only the outermost entry records the starting count.
void TktFFmpegMessageQueue::FlushLockEnter() {
    FLock.Acquire();
    if (FFLushLockCount.fetch_add(1) == 0)
        FStartCount = FCount;
}

void TktFFmpegMessageQueue::FlushLockLeave() {
    if (FFLushLockCount.fetch_sub(1) == 1) {
        // The events follow the net change, not the fill level: going from 5 messages to 4 clears
        // FEnqueueEvent although four remain. A reader should therefore take messages until
        // TryDequeue fails before it waits.
        if (FCount < FStartCount) {
            FDequeueEvent->SetEvent();
            TktEventObj::SetEvent(FSharedDequeueEvent);
            FEnqueueEvent->ResetEvent();
        } else if (FCount > FStartCount) {
            FEnqueueEvent->SetEvent();
            FDequeueEvent->ResetEvent();
            TktEventObj::ResetEvent(FSharedDequeueEvent);
        }
        if (FCount == 0)
            FEmptyEvent->SetEvent();
        else
            FEmptyEvent->ResetEvent();
    }
    FLock.Release();
}

namespace {
struct TFlushSection {
    TktFFmpegMessageQueue& Queue;
    explicit TFlushSection(TktFFmpegMessageQueue& Q) : Queue(Q) { Queue.FlushLockEnter(); }
    ~TFlushSection() { Queue.FlushLockLeave(); }
};
} // namespace

bool TktFFmpegMessageQueue::Enqueue(const TktFFmpegMessage& Msg) {
    TFlushSection Section(*this);
    // A full queue refuses the message and leaves its packet with the caller, who must retry, free
    // it or pass it to Drop.
    if (static_cast<int32_t>(FItems.size()) >= FCapacity)
        return false;
    FItems.push_back(Msg);
    if (Msg.MsgID == KTFFmpegMsg::Packet)
        if (const AVPacket* P = Msg.Packet()) {
            FDuration += P->duration;
            FSize += P->size;
        }
    ++FCount;
    return true;
}

bool TktFFmpegMessageQueue::TryDequeue(TktFFmpegMessage& Msg) {
    TFlushSection Section(*this);
    if (FItems.empty())
        return false;
    Msg = std::move(FItems.front());
    FItems.pop_front();
    if (Msg.MsgID == KTFFmpegMsg::Packet)
        if (const AVPacket* P = Msg.Packet()) {
            // These must equal the values added by Enqueue, so a packet must not be altered while
            // queued.
            FDuration -= P->duration;
            FSize -= P->size;
        }
    --FCount;
    return true;
}

// Discards messages up to and including the first of kind MsgID and keeps those behind it; -1
// empties the queue and returns false.
bool TktFFmpegMessageQueue::FlushQueue(int32_t MsgID) {
    TFlushSection Section(*this);
    TktFFmpegMessage Msg;
    while (TryDequeue(Msg)) {
        if (Msg.MsgID == KTFFmpegMsg::Packet)
            ClearMsgPacket(Msg);
        if (MsgID != -1 && Msg.MsgID == MsgID)
            return true;
    }
    return false;
}

void TktFFmpegMessageQueue::ResetEvents() {
    std::lock_guard Guard(FLock);
    FDequeueEvent->ResetEvent();
    TktEventObj::ResetEvent(FSharedDequeueEvent);
}

void TktFFmpegMessageQueue::Drop(TktFFmpegMessage& Msg) {
    ClearMsgPacket(Msg);
    const int64_t N = FDropped.fetch_add(1) + 1;
    // Logs drops 1, 2 and 3, then 100, 200 and so on, so a steady loss can't flood the log.
    if (N <= 3 || N % 100 == 0)
        KTLog::WarningFmt(u"TktFFmpegMessageQueue.Drop", u"%s: message of kind %d dropped (%d so far)",
                          {FName, static_cast<int32_t>(Msg.MsgID), N});
}

void TktFFmpegMessageQueue::ClearMsgPacket(TktFFmpegMessage& Msg) {
    if (auto* P = std::get_if<AVPacket*>(&Msg.Value)) {
        av_packet_free(P);
        // Without a pointer left in the message, a second call does nothing.
        Msg.Value = std::monostate{};
    }
}

int32_t TktFFmpegMessageQueue::Count() {
    std::lock_guard Guard(FLock);
    return FCount;
}

int32_t TktFFmpegMessageQueue::Size() {
    std::lock_guard Guard(FLock);
    return FSize;
}

int64_t TktFFmpegMessageQueue::Duration() {
    std::lock_guard Guard(FLock);
    return FDuration;
}

void TktFFmpegMessageQueue::SetSharedDequeueEvent(std::shared_ptr<IktEventObj> Event) {
    std::lock_guard Guard(FLock);
    FSharedDequeueEvent = std::move(Event);
}
