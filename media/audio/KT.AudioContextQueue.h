#pragma once
// The bounded queue of audio blocks in front of an audio output: producers (the media player's
// audio renderer, live devices) queue copies of their blocks; the output thread pulls one chunk
// at a time and gets the queued samples with silence after them.
//
// Nothing waits without limit: a producer that finds the queue full waits for the output at most
// its time-out; when the output took nothing meanwhile it is marked stalled, and from then until
// it takes again a full queue gives up its oldest block to the new one at once (a dead device
// must not hang the decoder). A queue without room drops the block instead. Every dropped block
// is counted and logged.
#include "base/synchronization/KT.EventObj.h"
#include "media/audio/KT.AudioContext.Data.h"
#include "media/audio/KT.AudioContext.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

class TktAudioContextQueue;

// The queue as an audio context's input: the output's chunks come from it, and a context that
// stops playing empties it.
class TktAudiContextQueueInput : public IktAudioInput {
public:
    explicit TktAudiContextQueueInput(std::shared_ptr<TktAudioContextQueue> Parent)
        : FParent(std::move(Parent)) {}
    void RenderAudio(TktAudioContextData& Data, uint64_t& TimeStamp) override;
    void PlayingChanged(bool Playing) override;

private:
    std::shared_ptr<TktAudioContextQueue> FParent;
};

class IktDSQueueItem {
public:
    virtual ~IktDSQueueItem() = default;
    virtual const IktAudioContextData& Data() const = 0;
    // The first plane of the samples; nil without data.
    virtual uint8_t* Buffer() const = 0;
    virtual int32_t BufferSize() const = 0;
    // Milliseconds since system start when queued.
    virtual uint64_t TimeStamp() const = 0;
};

class TktDSQueueItem : public IktDSQueueItem {
public:
    // The item holds its own copy of the samples.
    static std::shared_ptr<TktDSQueueItem> CreateNewItem(const IktAudioContextData& Data, uint64_t TimeStamp);

    const IktAudioContextData& Data() const override { return FData; }
    uint8_t* Buffer() const override { return FData ? FData->Buffer() : nullptr; }
    int32_t BufferSize() const override { return FData ? static_cast<int32_t>(FData->BufferSize()) : 0; }
    uint64_t TimeStamp() const override { return FTimeStamp; }

private:
    IktAudioContextData FData;
    uint64_t FTimeStamp = 0;
};

// What producers see of the queue in front of an output.
class IktAudioContextQueue {
public:
    virtual ~IktAudioContextQueue() = default;
    virtual bool QueueAudio(const IktAudioContextData& Data, int32_t TimeoutMS) = 0;
    virtual void FlushAudioQueue() = 0;
};

class TktAudioContextQueue : public IktAudioContextQueue {
public:
    static constexpr int32_t DefaultCapacity = 12;
    // Far above a chunk's time at any rate the output runs at.
    static constexpr int32_t QueueTimeoutMS = 1000;

    explicit TktAudioContextQueue(int32_t Capacity = DefaultCapacity);

    // False when the block was dropped (aborted, or a queue without room that got none in TimeoutMS).
    bool QueueAudio(const IktAudioContextData& Data, int32_t TimeoutMS = QueueTimeoutMS) override;
    // On the output thread: the chunk gets queued samples from its start and silence after.
    void RenderAudio(TktAudioContextData& Chunk, uint64_t& TimeStamp);
    // With the output stopped (it drops the item the output thread plays).
    void FlushAudioQueue() override;

    const std::shared_ptr<IktEventObj>& AbortEvent() const { return FAbortEvent; }
    void SetAbortEvent(std::shared_ptr<IktEventObj> Event) { FAbortEvent = std::move(Event); }
    int32_t Count();
    int64_t Dropped() const noexcept { return FDropped.load(); }
    // Set when a producer timed out waiting for the output; cleared when the output takes again.
    bool DeviceStalled() const noexcept { return FDeviceStalled.load(); }

private:
    void CountDrop(const char16_t* Why);

    const size_t FCapacity;
    std::mutex FLock;
    std::mutex FFlushLock;
    std::deque<std::shared_ptr<IktDSQueueItem>> FAudioQueue; // guarded by FLock
    std::shared_ptr<IktDSQueueItem> FDSQueueItem;            // output thread only
    uint32_t FAudioBufferOffset = 0;                         // output thread only
    std::shared_ptr<IktEventObj> FDequeueEvent;
    std::shared_ptr<IktEventObj> FAbortEvent;
    std::atomic<int64_t> FDropped{0};
    std::atomic<bool> FDeviceStalled{false};
};
