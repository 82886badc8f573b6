/*
 * Tests that the collector frees handed-over objects on its own thread in order, and checks its
 * edge cases: no collector, destruction with work still queued, and a full queue on and off a
 * render path. Tracked objects log their id and freeing thread from their destructors, so the
 * assertions read what was freed, where and in which order. To fill the queue predictably, a
 * blocker object first parks the collector's thread inside a destructor until the test opens the
 * gate.
 */
#include "presentation/elements/CR.GarbageCollector.h"

#include "base/test/KT.ServiceScope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Records where and in which order it was freed.
struct TFreed {
    std::mutex Mutex;
    std::vector<int> Order;
    std::vector<std::thread::id> Threads;
};

struct TTracked {
    TTracked(TFreed& AFreed, int AId) : Freed(AFreed), Id(AId) {}
    ~TTracked() {
        // The log may be written by the collector's thread and the test's thread, so each entry
        // goes in under the lock. Both vectors grow together, so index i describes the same free
        // in each.
        std::lock_guard lock(Freed.Mutex);
        Freed.Order.push_back(Id);
        Freed.Threads.push_back(std::this_thread::get_id());
    }
    TFreed& Freed;
    int Id;
};

// Holds the collector's thread inside a free until released, so that the queue fills up.
struct TGate {
    std::mutex Mutex;
    std::condition_variable Cond;
    bool Entered = false;
    bool Open = false;
    void WaitEntered() {
        std::unique_lock lock(Mutex);
        ASSERT_TRUE(Cond.wait_for(lock, std::chrono::seconds(10), [this] { return Entered; }));
    }
    void Release() {
        std::lock_guard lock(Mutex);
        Open = true;
        Cond.notify_all();
    }
};

struct TBlocker {
    explicit TBlocker(TGate& AGate) : Gate(AGate) {}
    ~TBlocker() {
        std::unique_lock lock(Gate.Mutex);
        Gate.Entered = true;
        Gate.Cond.notify_all();
        // Waiting gives up the mutex, which lets WaitEntered and Release take it. The time limit
        // lets a failed test end instead of hanging.
        Gate.Cond.wait_for(lock, std::chrono::seconds(10), [this] { return Gate.Open; });
    }
    TGate& Gate;
};

// Fills the queue behind a blocked free.
void FillQueue(TktGarbageCollector& Collector, TGate& Gate, TFreed& Freed) {
    Collector.Add(std::make_shared<TBlocker>(Gate));
    // The blocker must have left the queue before filling starts, otherwise it could still take up
    // one of the QueueCapacity slots.
    Gate.WaitEntered();
    for (int i = 0; i < TktGarbageCollector::QueueCapacity; ++i)
        Collector.Add(std::make_shared<TTracked>(Freed, i));
}

} // namespace

TEST(CRGarbageCollector, FreesOnItsOwnThreadInTheOrderHandedOver) {
    // Declared before the collector so that it outlives it: tracked objects hold a reference to
    // this log.
    TFreed freed;
    TServiceScope<TktGarbageCollector> scope(std::make_shared<TktGarbageCollector>());
    for (int i = 0; i < 5; ++i)
        TktGarbageCollector::Delete(std::make_shared<TTracked>(freed, i));
    ASSERT_TRUE(scope->WaitIdle(10000));
    std::lock_guard lock(freed.Mutex);
    EXPECT_EQ(freed.Order, (std::vector<int>{0, 1, 2, 3, 4}));
    for (auto id : freed.Threads)
        EXPECT_NE(id, std::this_thread::get_id());
}

TEST(CRGarbageCollector, WithoutACollectorTheObjectIsReleasedAtOnce) {
    TFreed freed;
    TServiceScope<TktGarbageCollector> none(nullptr);
    TktGarbageCollector::Delete(std::make_shared<TTracked>(freed, 7));
    EXPECT_EQ(freed.Order, std::vector<int>{7});
}

TEST(CRGarbageCollector, ObjectsQueuedWhenItStopsAreStillFreed) {
    TFreed freed;
    TGate gate;
    auto collector = std::make_unique<TktGarbageCollector>();
    FillQueue(*collector, gate, freed);
    // The destructor must drain what is queued, not drop the thread with it.
    std::thread::id destroyer;
    auto ended = std::async(std::launch::async, [&] {
        destroyer = std::this_thread::get_id();
        collector.reset();
    });
    gate.Release();
    ASSERT_EQ(ended.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    std::lock_guard lock(freed.Mutex);
    // The blocker logs nothing, so the count is exactly the tracked objects, with ids 0 to
    // QueueCapacity - 1.
    ASSERT_EQ(freed.Order.size(), static_cast<size_t>(TktGarbageCollector::QueueCapacity));
    EXPECT_EQ(freed.Order.back(), TktGarbageCollector::QueueCapacity - 1);
    for (auto id : freed.Threads)
        EXPECT_NE(id, destroyer) << "dropped with the queue instead of freed by the collector";
}

TEST(CRGarbageCollector, AFullQueueNeverFreesOnARenderPath) {
    TFreed freed;
    TGate gate;
    TktGarbageCollector collector;
    FillQueue(collector, gate, freed);
    {
        TktGarbageCollector::TRenderPathScope render;
        collector.Add(std::make_shared<TTracked>(freed, 1000));
        // This lock must end with the block, because freeing 2000 in place below takes the same
        // non-recursive mutex on this thread.
        std::lock_guard lock(freed.Mutex);
        EXPECT_TRUE(freed.Order.empty()) << "freed in place on the render thread";
    }
    EXPECT_EQ(collector.OverflowCount(), 1);
    // Off the render path a full queue hands the object back to its caller.
    collector.Add(std::make_shared<TTracked>(freed, 2000));
    {
        std::lock_guard lock(freed.Mutex);
        EXPECT_EQ(freed.Order, std::vector<int>{2000});
        EXPECT_EQ(freed.Threads.front(), std::this_thread::get_id());
    }
    gate.Release();
    ASSERT_TRUE(collector.WaitIdle(10000));
    std::lock_guard lock(freed.Mutex);
    // The overflowed object is freed after the queued ones, so the full order is 2000, then 0 to
    // QueueCapacity - 1, then 1000.
    EXPECT_EQ(freed.Order.back(), 1000);
    EXPECT_NE(freed.Threads.back(), std::this_thread::get_id());
}
