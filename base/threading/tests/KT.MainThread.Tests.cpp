#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Types.h"
#include "base/synchronization/KT.Sync.h"
#include "base/test/KT.ServeUntil.h"
#include "base/test/KT.TestSupport.h"
#include "base/threading/KT.MainThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The test's thread is the main thread; requests left by a test are drained.
class KTMainThread : public testing::Test {
protected:
    void SetUp() override {
        TThread::SetMainThreadID(GetCurrentThreadId());
        Drain();
    }
    void TearDown() override {
        Drain();
        TThread::SetWakeMainThread(nullptr);
        TThread::SetQueuedExceptionHandler(nullptr);
        TThread::SetMainThreadID(0);
    }

    static void Drain() {
        while (CheckSynchronize(0)) {
        }
    }

    void Note(const std::string& What) {
        std::lock_guard guard(FLogLock);
        FLog.push_back(What);
    }
    std::vector<std::string> Log() {
        std::lock_guard guard(FLogLock);
        return FLog;
    }

    std::mutex FLogLock;
    std::vector<std::string> FLog;
};

void OnWorker(const std::function<void()>& Action) {
    std::thread(Action).join();
}

struct TCounter {
    std::atomic<int> Hits{0};
    void Bump() { ++Hits; }
};

TEST_F(KTMainThread, QueueOnTheMainThreadRunsAtOnceButForceQueueWaitsForThePass) {
    TThread::Queue(nullptr, [&] { Note("queued"); });
    EXPECT_EQ(Log(), std::vector<std::string>{"queued"});
    TThread::ForceQueue(nullptr, [&] { Note("forced"); });
    EXPECT_EQ(Log().size(), 1u);
    EXPECT_TRUE(GlobalSyncEvent()->IsSet());
    EXPECT_TRUE(CheckSynchronize(0));
    EXPECT_EQ(Log(), (std::vector<std::string>{"queued", "forced"}));
    EXPECT_FALSE(CheckSynchronize(0));
    TThread::Synchronize(nullptr, [&] { Note("synchronized"); });
    EXPECT_EQ(Log().back(), "synchronized");
}

TEST_F(KTMainThread, DelayedRequestIsSkippedUntilItFallsDue) {
    // The queue counts whole milliseconds of this tick: measured in finer time, a request queued
    // late in one millisecond falls due up to a millisecond before 100 ms have passed.
    const uint64_t start = GetTickCount64();
    TThread::ForceQueue(
        nullptr, [&] { Note("late"); }, 100);
    EXPECT_FALSE(CheckSynchronize(0));
    EXPECT_TRUE(Log().empty());
    const int32_t due = TThread::NextDueDelay();
    EXPECT_GT(due, 0);
    EXPECT_LE(due, 100);
    EXPECT_TRUE(ServeUntil([&] { return !Log().empty(); }));
    EXPECT_GE(GetTickCount64() - start, 100u);
    EXPECT_EQ(TThread::NextDueDelay(), -1);
}

TEST_F(KTMainThread, SynchronizeRunsOnTheMainThreadAndRaisesInTheCaller) {
    const uint32_t mainId = GetCurrentThreadId();
    std::atomic<uint32_t> ranOn{0};
    std::atomic<bool> done{false};
    std::u16string caught;
    std::thread worker([&] {
        try {
            TThread::Synchronize(nullptr, [&] {
                ranOn = GetCurrentThreadId();
                throw TraceRaise(EInvalidArgumentException(u"Test", u"Value", u"boom"));
            });
        } catch (const EInvalidArgumentException& e) {
            caught = e.Message();
        }
        done = true;
    });
    EXPECT_TRUE(ServeUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(ranOn.load(), mainId);
    EXPECT_EQ(caught, u"Test: invalid argument \"Value\" - boom");
}

TEST_F(KTMainThread, GlobalSyncEventIsSetOnlyWhileWorkIsPending) {
    EXPECT_FALSE(GlobalSyncEvent()->IsSet());
    OnWorker([&] { TThread::Queue(nullptr, [&] { Note("one"); }); });
    EXPECT_TRUE(GlobalSyncEvent()->IsSet());
    EXPECT_TRUE(CheckSynchronize(0));
    EXPECT_FALSE(GlobalSyncEvent()->IsSet());
    OnWorker([&] { TThread::Queue(nullptr, [&] { Note("two"); }); });
    EXPECT_TRUE(GlobalSyncEvent()->IsSet());
    // A positive timeout waits for the signal and takes it.
    EXPECT_TRUE(CheckSynchronize(1000));
    EXPECT_FALSE(GlobalSyncEvent()->IsSet());
    EXPECT_EQ(Log().size(), 2u);
}

TEST_F(KTMainThread, RemoveQueuedEventsByThreadLeavesSynchronousAndOtherRequests) {
    int a = 0, b = 0;
    std::atomic<int> submitted{0};
    TThread::SetWakeMainThread([&](TThreadRef) { ++submitted; });
    OnWorker([&] {
        TThread::Queue(&a, [&] { Note("a1"); });
        TThread::Queue(&b, [&] { Note("b"); });
        TThread::Queue(&a, [&] { Note("a2"); });
    });
    std::thread syncer([&] { TThread::Synchronize(&a, [&] { Note("a-sync"); }); });
    ASSERT_TRUE(KTWait::Poll([&] { return submitted == 4; }, 10000, 1, 1));
    TThread::RemoveQueuedEvents(&a);
    TThread::RemoveQueuedEvents(nullptr); // nil matches nothing
    EXPECT_TRUE(CheckSynchronize(0));
    syncer.join();
    EXPECT_EQ(Log(), (std::vector<std::string>{"b", "a-sync"}));
}

TEST_F(KTMainThread, RemoveQueuedEventsByMethodComparesObjectAndCode) {
    TCounter first, second;
    const auto bumpFirst = TThreadMethod::Of<&TCounter::Bump>(&first);
    OnWorker([&] {
        TThread::Queue(nullptr, bumpFirst);
        TThread::Queue(nullptr, TThreadMethod::Of<&TCounter::Bump>(&second));
        TThread::ForceQueue(nullptr, bumpFirst);
    });
    TThread::RemoveQueuedEvents(bumpFirst);
    EXPECT_TRUE(CheckSynchronize(0));
    EXPECT_EQ(first.Hits.load(), 0);
    EXPECT_EQ(second.Hits.load(), 1);
}

TEST_F(KTMainThread, RemoveQueuedEventsOnAWorkerWaitsForTheRunningRequest) {
    int owner = 0;
    auto running = TOneTimeEvent::New();
    auto removed = TOneTimeEvent::New();
    bool removedWhileRunning = true;
    OnWorker([&] {
        TThread::Queue(&owner, [&] {
            running->Signal();
            removedWhileRunning = removed->WaitFor(100);
        });
    });
    std::thread remover([&] {
        running->WaitFor(10000);
        TThread::RemoveQueuedEvents(&owner);
        removed->Signal();
    });
    EXPECT_TRUE(CheckSynchronize(0));
    remover.join();
    EXPECT_FALSE(removedWhileRunning);
    EXPECT_TRUE(removed->IsSignaled());
}

TEST_F(KTMainThread, QueuedExceptionGoesToTheHandlerAndThePassGoesOn) {
    TLogCapture log;
    OnWorker([&] {
        TThread::Queue(nullptr, [] { throw TraceRaise(EKTException(u"unhandled")); });
        TThread::Queue(nullptr, [&] { Note("after"); });
    });
    EXPECT_TRUE(CheckSynchronize(0));
    EXPECT_EQ(Log(), std::vector<std::string>{"after"});
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].Level, TLogSeverity::Error);

    int owner = 0;
    TThreadRef handledFor = nullptr;
    std::u16string handled;
    TThread::SetQueuedExceptionHandler([&](TThreadRef Thread, std::exception_ptr E) {
        handledFor = Thread;
        try {
            std::rethrow_exception(E);
        } catch (const EKTException& e) {
            handled = e.Message();
        }
    });
    OnWorker([&] { TThread::Queue(&owner, [] { throw TraceRaise(EKTException(u"handled")); }); });
    EXPECT_TRUE(CheckSynchronize(0));
    EXPECT_EQ(handled, u"handled");
    EXPECT_EQ(handledFor, &owner);
}

// A modal loop inside a request goes on from the front of the queue: what was queued before the
// request it runs in comes first, then what that request queued.
TEST_F(KTMainThread, NestedPassContinuesFromTheFrontInArrivalOrder) {
    OnWorker([&] {
        TThread::Queue(nullptr, [&] {
            Note("r1 start");
            TThread::ForceQueue(nullptr, [&] { Note("r3"); });
            CheckSynchronize(0);
            Note("r1 end");
        });
        TThread::Queue(nullptr, [&] { Note("r2"); });
    });
    EXPECT_TRUE(CheckSynchronize(0));
    EXPECT_EQ(Log(), (std::vector<std::string>{"r1 start", "r2", "r3", "r1 end"}));
}

TEST_F(KTMainThread, PassRunsOnlyWhatHadArrivedWhenItBegan) {
    int runs = 0;
    std::function<void()> again = [&] {
        ++runs;
        TThread::ForceQueue(nullptr, again);
    };
    TThread::ForceQueue(nullptr, again);
    EXPECT_TRUE(CheckSynchronize(0));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(CheckSynchronize(0));
    EXPECT_EQ(runs, 2);
    again = [&] { ++runs; };
    Drain(); // before the locals go
}

// Each request enters a nested pass that runs the next: the nesting stops at its bound.
TEST_F(KTMainThread, NestedPassesStopAtTheirBound) {
    int level = 0, deepest = 0;
    bool stop = false;
    std::function<void()> enter = [&] {
        deepest = std::max(deepest, ++level);
        if (!stop) {
            TThread::ForceQueue(nullptr, enter);
            if (!CheckSynchronize(0))
                stop = true;
        }
        --level;
    };
    TThread::ForceQueue(nullptr, enter);
    EXPECT_TRUE(CheckSynchronize(0));
    EXPECT_EQ(deepest, 16);
    EXPECT_TRUE(stop);
    Drain();
}

TEST_F(KTMainThread, CheckSynchronizeOnAnotherThreadRaises) {
    std::u16string message;
    uint32_t workerId = 0;
    OnWorker([&] {
        workerId = GetCurrentThreadId();
        try {
            CheckSynchronize(0);
        } catch (const EThread& e) {
            message = e.Message();
        }
    });
    EXPECT_EQ(message,
              Format(u"CheckSynchronize called from thread $%x, which is NOT the main thread", {workerId}));
}

TEST_F(KTMainThread, MainThreadCanBeMovedToAnotherThread) {
    std::atomic<bool> ran{false};
    OnWorker([&] {
        TThread::SetMainThreadID(GetCurrentThreadId());
        TThread::Queue(nullptr, [&] { ran = true; }); // runs at once: this is the main thread now
    });
    EXPECT_TRUE(ran.load());
    EXPECT_FALSE(TThread::IsMainThread());
    EXPECT_THROW(CheckSynchronize(0), EThread);
    TThread::SetMainThreadID(GetCurrentThreadId());
}

// 8 workers x 500 requests, half waiting, half queued, served by the main thread.
TEST_F(KTMainThread, ManyWorkersHandWorkToTheMainThread) {
    constexpr int Workers = 8;
    constexpr int Rounds = 500;
    const uint32_t mainId = GetCurrentThreadId();
    std::atomic<int> ran{0}, wrongThread{0}, finished{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < Workers; ++w)
        workers.emplace_back([&] {
            auto work = [&] {
                if (GetCurrentThreadId() != mainId)
                    ++wrongThread;
                ++ran;
            };
            for (int i = 0; i < Rounds; ++i)
                i % 2 ? TThread::Queue(nullptr, work) : TThread::Synchronize(nullptr, work);
            ++finished;
        });
    EXPECT_TRUE(ServeUntil([&] { return finished == Workers && ran == Workers * Rounds; }));
    for (auto& t : workers)
        t.join();
    EXPECT_EQ(wrongThread.load(), 0);
    EXPECT_EQ(ran.load(), Workers * Rounds);
}

} // namespace
