#include "media/audio/KT.AudioContextQueue.h"

#include "base/core/KT.Log.h"

#include <chrono>

namespace {
uint64_t TickMS() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}
} // namespace

std::shared_ptr<TktDSQueueItem> TktDSQueueItem::CreateNewItem(const IktAudioContextData& Data,
                                                              uint64_t TimeStamp) {
    auto Item = std::make_shared<TktDSQueueItem>();
    Item->FData = Data ? Data->Clone() : nullptr;
    Item->FTimeStamp = TimeStamp;
    return Item;
}

TktAudioContextQueue::TktAudioContextQueue(int32_t Capacity)
    : FCapacity(Capacity > 0 ? static_cast<size_t>(Capacity) : 0), FDequeueEvent(TktEventObj::Create(true)),
      FAbortEvent(TktEventObj::Create(false)) {}

void TktAudioContextQueue::CountDrop(const char16_t* Why) {
    const int64_t N = FDropped.fetch_add(1) + 1;
    if (N <= 3 || N % 100 == 0)
        KTLog::WarningFmt(u"TktAudioContextQueue.QueueAudio", u"audio block dropped: %s (%d so far)",
                          {Why, N});
}

bool TktAudioContextQueue::QueueAudio(const IktAudioContextData& Data, int32_t TimeoutMS) {
    auto Item = TktDSQueueItem::CreateNewItem(Data, TickMS());
    const auto Deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(TimeoutMS, 0));
    for (;;) {
        {
            std::lock_guard Guard(FLock);
            // A full queue waits for the output to take a block: dropping one at once would leave
            // a hole in the sound. Only an output that took nothing in time (stalled) loses its
            // oldest block to the new one, so that a dead device never holds the producer up.
            if (FCapacity > 0 && FAudioQueue.size() >= FCapacity && FDeviceStalled.load()) {
                FAudioQueue.pop_front();
                CountDrop(u"the queue was full");
            }
            FDequeueEvent->ResetEvent();
            if (FAudioQueue.size() < FCapacity) {
                FAudioQueue.push_back(std::move(Item));
                return true;
            }
        }
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
            Deadline - std::chrono::steady_clock::now());
        const std::shared_ptr<IktEventObj> Events[] = {FDequeueEvent, FAbortEvent};
        const uint32_t R =
            Left.count() > 0
                ? TktEventObj::WaitForMultipleObjects(2, Events, false, static_cast<int32_t>(Left.count()))
                : WAIT_TIMEOUT;
        if (R == WAIT_OBJECT_0 + 1) {
            CountDrop(u"the output was stopped");
            return false;
        }
        if (R != WAIT_OBJECT_0) {
            FDeviceStalled.store(true);
            if (FCapacity > 0)
                continue; // the oldest block makes room now
            CountDrop(u"the output took nothing in time");
            return false;
        }
    }
}

void TktAudioContextQueue::RenderAudio(TktAudioContextData& Chunk, uint64_t& TimeStamp) {
    Chunk.AddSilence2();
    Chunk.SetRenderedSamples(0);
    uint32_t Need = Chunk.SampleCapacity();
    uint32_t Pos = 0;
    while (Need > 0) {
        if (!FDSQueueItem || !FDSQueueItem->Data() ||
            FAudioBufferOffset >= FDSQueueItem->Data()->SampleCapacity()) {
            FDSQueueItem.reset();
            FAudioBufferOffset = 0;
            {
                std::lock_guard Guard(FLock);
                if (!FAudioQueue.empty()) {
                    FDSQueueItem = std::move(FAudioQueue.front());
                    FAudioQueue.pop_front();
                }
            }
            FDequeueEvent->SetEvent();
            FDeviceStalled.store(false);
            if (!FDSQueueItem)
                return;
            if (Pos == 0)
                TimeStamp = FDSQueueItem->TimeStamp();
            if (!FDSQueueItem->Data())
                continue;
        }
        const uint32_t C = Chunk.CopyFrom(FDSQueueItem->Data().get(), FAudioBufferOffset, Pos, Need);
        Chunk.SetRenderedSamples(Chunk.RenderedSamples() + C);
        FAudioBufferOffset += C;
        if (C == 0) {
            FAudioBufferOffset = FDSQueueItem->Data()->SampleCapacity(); // nothing usable: next item
            continue;
        }
        Need -= C;
        Pos += C;
    }
}

void TktAudioContextQueue::FlushAudioQueue() {
    // Flushes come from several threads (a seek, a background pause): one at a time. The output
    // thread stands meanwhile, so the current item is theirs.
    std::lock_guard Flush(FFlushLock);
    {
        std::lock_guard Guard(FLock);
        FAudioQueue.clear();
    }
    FDSQueueItem.reset();
    FAudioBufferOffset = 0;
    FDequeueEvent->SetEvent();
}

int32_t TktAudioContextQueue::Count() {
    std::lock_guard Guard(FLock);
    return static_cast<int32_t>(FAudioQueue.size());
}

void TktAudiContextQueueInput::RenderAudio(TktAudioContextData& Data, uint64_t& TimeStamp) {
    FParent->RenderAudio(Data, TimeStamp);
}

void TktAudiContextQueueInput::PlayingChanged(bool Playing) {
    // The output stands once it is not playing: what was queued is discarded.
    if (!Playing)
        FParent->FlushAudioQueue();
}
