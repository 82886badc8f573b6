/*
 * These tests pin down the ownership rules of the critical section: the owner may enter again,
 * must leave as often as it entered, and a leave by a non-owner raises. Whether the lock is free
 * is probed from a second thread, because the owner itself would get in anyway. A stress run then
 * guards a plain counter with nested entries.
 */
#include "base/synchronization/KT.CriticalSection.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace {

bool TryEnterElsewhere(TktCriticalSection& Lock) {
    bool entered = false;
    std::thread([&] {
        entered = Lock.TryEnter();
        if (entered)
            Lock.Leave();
    }).join();
    return entered;
}

TEST(KTCriticalSection, OwnerReentersAndMustLeaveAsOften) {
    TktCriticalSection lock;
    lock.Enter();
    EXPECT_TRUE(lock.TryEnter());
    lock.Acquire();
    lock.Leave();
    lock.Release();
    EXPECT_FALSE(TryEnterElsewhere(lock));
    lock.Leave();
    EXPECT_TRUE(TryEnterElsewhere(lock));
}

TEST(KTCriticalSection, LeaveByANonOwnerRaisesAndKeepsTheLock) {
    TktCriticalSection lock;
    bool raised = false;
    std::thread([&] {
        try {
            lock.Leave();
        } catch (const EMonitorLockException&) {
            raised = true;
        }
    }).join();
    EXPECT_TRUE(raised);

    std::lock_guard guard(lock);
    std::thread([&] {
        try {
            lock.Leave();
        } catch (const EMonitorLockException&) {
            // The flag is still true from the first half, so turning it false proves that this
            // second leave raised as well.
            raised = false;
        }
    }).join();
    EXPECT_FALSE(raised);
    EXPECT_FALSE(TryEnterElsewhere(lock));
}

TEST(KTCriticalSectionStress, GuardsACounterAcrossThreads) {
    constexpr int Threads = 8;
    constexpr int Rounds = 2000;
    auto lock = std::make_shared<TktCriticalSection>();
    std::shared_ptr<IktCriticalSection> shared = lock;
    int64_t counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < Rounds; ++i) {
                shared->Enter();
                // Enters a second level through the concrete type; the guard gives it back at the
                // end of the round, after the explicit Leave.
                std::lock_guard nested(*lock);
                ++counter;
                shared->Leave();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, Threads * Rounds);
}

} // namespace
