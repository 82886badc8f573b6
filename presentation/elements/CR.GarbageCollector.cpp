/*
 * Releases shared objects on a worker thread, sparing callers a long destructor. Delete passes an
 * object to Add, which queues it under FMutex and wakes Execute; Execute takes objects from the
 * front and drops them with the mutex unlocked. The render path depth is kept per thread and needs
 * no lock.
 */
#include "presentation/elements/CR.GarbageCollector.h"

#include "base/core/KT.Services.h"

#include <chrono>
#include <pthread.h>

namespace {
thread_local int32_t RenderPathDepth = 0;
}

TktGarbageCollector::TRenderPathScope::TRenderPathScope() noexcept {
    ++RenderPathDepth;
}
TktGarbageCollector::TRenderPathScope::~TRenderPathScope() {
    --RenderPathDepth;
}
bool TktGarbageCollector::OnRenderPath() noexcept {
    return RenderPathDepth > 0;
}

// FThread is declared last in the class, so the mutex, conditions, queue and flags exist before
// Execute can touch them.
TktGarbageCollector::TktGarbageCollector() : FThread([this] { Execute(); }) {}

TktGarbageCollector::~TktGarbageCollector() {
    {
        std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FWake.notify_all();
    FThread.join();
}

void TktGarbageCollector::Delete(std::shared_ptr<void> aObject) {
    if (!aObject)
        return;
    if (auto collector = KTServices::Find<TktGarbageCollector>())
        collector->Add(std::move(aObject));
}

void TktGarbageCollector::Add(std::shared_ptr<void> aObject) {
    if (!aObject)
        return;
    {
        std::lock_guard lock(FMutex);
        const bool full = static_cast<int32_t>(FQueue.size()) >= QueueCapacity;
        if (!full || OnRenderPath()) {
            // With 250 queued, a render thread raises the count by one and makes the queue 251; an
            // ordinary caller changes neither.
            FOverflowCount += full;
            FQueue.push_back(std::move(aObject));
        }
    }
    FWake.notify_one();
    // A refused object (full queue, ordinary caller) is released here, outside the lock.
}

int64_t TktGarbageCollector::OverflowCount() const {
    std::lock_guard lock(FMutex);
    return FOverflowCount;
}

int64_t TktGarbageCollector::FreedCount() const {
    std::lock_guard lock(FMutex);
    return FFreedCount;
}

bool TktGarbageCollector::WaitIdle(int32_t TimeOutMS) {
    std::unique_lock lock(FMutex);
    // FBusy covers the last object, which has left the queue but is still being released. A
    // negative time-out waits INT32_MAX ms, nearly 25 days.
    return FIdle.wait_for(lock, std::chrono::milliseconds(TimeOutMS < 0 ? INT32_MAX : TimeOutMS),
                          [this] { return FQueue.empty() && !FBusy; });
}

void TktGarbageCollector::Execute() {
    pthread_setname_np(pthread_self(), "GarbageCollect");
    std::unique_lock lock(FMutex);
    for (;;) {
        FWake.wait(lock, [this] { return FStopping || !FQueue.empty(); });
        // Stopping drains: whatever is queued is still freed before the thread ends.
        while (!FQueue.empty()) {
            auto object = std::move(FQueue.front());
            FQueue.pop_front();
            FBusy = true;
            // Unlocked, as the destructor may run long or call Delete, which would lock FMutex
            // again.
            lock.unlock();
            object.reset();
            lock.lock();
            FBusy = false;
            ++FFreedCount;
        }
        FIdle.notify_all();
        if (FStopping)
            return;
    }
}
