#include "base/threading/KT.Async.h"

#include "base/core/KT.Types.h"
#include "base/core/KT.Utf8.h"
#include "base/test/KT.TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

constexpr int32_t Bound = 5000; // every wait in these tests is bounded by this

bool Eventually(const std::function<bool()>& Condition) {
    return KTWait::Poll(Condition, Bound, 1, 5);
}

// A work that blocks until the gate opens (or the bound passes).
struct TGate {
    IOneTimeEventPtr Open = TOneTimeEvent::New();
    std::atomic<int> Entered{0};
    TWorkProc Work() {
        return [this](const IOneTimeEventPtr&) {
            ++Entered;
            Open->WaitFor(Bound);
        };
    }
};

TEST(KTAsync_Pool, GrowsToMinThenQueuesThenGrowsToMaxThenRejects) {
    for (TRejectionPolicy policy :
         {TRejectionPolicy::CallerRuns, TRejectionPolicy::Abort, TRejectionPolicy::Discard}) {
        SCOPED_TRACE(static_cast<int>(policy));
        TGate gate;
        IThreadPoolPtr pool = TThreadPool::New(u"KTTest", 1, 3, 2, policy);
        std::vector<ITaskPtr> tasks;
        for (int i = 0; i < 5; ++i)
            tasks.push_back(pool->Run(gate.Work()));
        EXPECT_EQ(pool->GetPoolSize(), 3);
        EXPECT_EQ(pool->GetQueueDepth(), 2);
        EXPECT_TRUE(Eventually([&] { return gate.Entered.load() == 3; }));

        bool ranHere = false;
        const auto caller = std::this_thread::get_id();
        TWorkProc sixth = [&](const IOneTimeEventPtr&) { ranHere = std::this_thread::get_id() == caller; };
        switch (policy) {
        case TRejectionPolicy::CallerRuns:
            EXPECT_EQ(pool->Run(sixth)->GetStatus(), TTaskStatus::Success); // done inside Run
            EXPECT_TRUE(ranHere);
            break;
        case TRejectionPolicy::Abort:
            try {
                pool->Run(sixth);
                ADD_FAILURE() << "no EThreadPoolSaturated";
            } catch (const EThreadPoolSaturated& E) {
                EXPECT_EQ(E.Message(), u"TKTThreadPool.SubmitTask: queue is full");
            }
            break;
        case TRejectionPolicy::Discard: {
            bool cancelled = false;
            auto task = TPoolTask::New(pool, sixth);
            task->OnCancel([&](const TTaskResult&) { cancelled = true; });
            pool->Run(std::static_pointer_cast<ITask>(task));
            EXPECT_TRUE(cancelled);
            EXPECT_FALSE(ranHere);
            break;
        }
        }
        gate.Open->Signal();
        for (const ITaskPtr& task : tasks)
            EXPECT_TRUE(task->WaitFor(Bound));
        EXPECT_TRUE(
            Eventually([&] { return pool->GetCompletedCount() == 5 && pool->GetActiveCount() == 0; }));
        pool->Shutdown(Bound);
    }
}

TEST(KTAsync_Pool, FaultEndsInTheTaskAndTheWorkerGoesOn) {
    IThreadPoolPtr pool = TThreadPool::New(u"KTTest", 1, 1, 4, TRejectionPolicy::Abort);
    ITaskPtr bad = pool->Run([](const IOneTimeEventPtr&) { throw std::runtime_error("bad"); });
    EXPECT_THROW(bad->WaitFor(Bound), ETaskFaulted);
    ITaskPtr good = pool->Run([](const IOneTimeEventPtr&) {});
    EXPECT_TRUE(good->WaitFor(Bound));
    EXPECT_EQ(pool->GetPoolSize(), 1);
}

TEST(KTAsync_Pool, ShutdownWithoutWaitingStillRunsTheQueue) {
    TGate gate;
    IThreadPoolPtr pool = TThreadPool::New(u"KTTest", 1, 1, 8, TRejectionPolicy::Abort);
    std::vector<ITaskPtr> tasks;
    for (int i = 0; i < 4; ++i)
        tasks.push_back(pool->Run(gate.Work()));
    const uint64_t start = GetTickCount64();
    pool->Shutdown(0);
    EXPECT_LT(GetTickCount64() - start, 1000u);
    try {
        pool->Run([](const IOneTimeEventPtr&) {});
        ADD_FAILURE() << "no EThreadPoolSaturated";
    } catch (const EThreadPoolSaturated& E) {
        EXPECT_EQ(E.Message(), u"TKTThreadPool.SubmitTask: pool is shut down");
    }
    gate.Open->Signal();
    for (const ITaskPtr& task : tasks) {
        EXPECT_TRUE(task->WaitFor(Bound));
        EXPECT_EQ(task->GetStatus(), TTaskStatus::Success);
    }
    EXPECT_TRUE(Eventually([&] { return pool->GetPoolSize() == 0; }));
}

TEST(KTAsync_Pool, ShutdownNowCancelsQueuedTasksAndLetsRunningOnesFinish) {
    TGate gate;
    IThreadPoolPtr pool = TThreadPool::New(u"KTTest", 1, 1, 8, TRejectionPolicy::Abort);
    ITaskPtr running = pool->Run(gate.Work());
    ASSERT_TRUE(Eventually([&] { return gate.Entered.load() == 1; }));
    std::atomic<int> cancelled{0};
    std::vector<ITaskPtr> queued;
    for (int i = 0; i < 3; ++i)
        queued.push_back(pool->Run(gate.Work())->OnCancel([&](const TTaskResult&) { ++cancelled; }));
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // let ShutdownNow start waiting
        gate.Open->Signal();
    });
    pool->ShutdownNow(Bound);
    opener.join();
    EXPECT_EQ(cancelled.load(), 3);
    EXPECT_EQ(running->GetStatus(), TTaskStatus::Success); // not cancelled: it ran to its end
    EXPECT_EQ(gate.Entered.load(), 1);
    EXPECT_EQ(pool->GetPoolSize(), 0);
}

// A worker cancelled before its loop began (its thread not yet running) must still give back its
// place in the pool size and cancel the task it was spawned for. Whether the thread has begun is
// up to the scheduler, so the race is tried many times; no run may leave a worker counted.
TEST(KTAsync_Pool, ShutdownNowBeforeAWorkerStartsLeavesNoWorkerCounted) {
    for (int i = 0; i < 200; ++i) {
        IThreadPoolPtr pool = TThreadPool::New(u"KTTest", 1, 1, 4, TRejectionPolicy::Abort);
        ITaskPtr task = pool->Run([](const IOneTimeEventPtr&) {});
        pool->ShutdownNow(Bound);
        ASSERT_EQ(pool->GetPoolSize(), 0) << "run " << i;
        ASSERT_TRUE(task->WaitFor(Bound)) << "run " << i;
    }
}

TEST(KTAsync_Pool, ContinuationsRunFirstOnTheCompletingWorkerThenThroughTheQueue) {
    IThreadPoolPtr pool = TThreadPool::New(u"KTTest", 2, 2, 8, TRejectionPolicy::Abort);
    auto priorThread = std::make_shared<std::atomic<uint32_t>>(0);
    auto firstThread = std::make_shared<std::atomic<uint32_t>>(0);
    TGate gate;
    ITaskPtr prior = pool->Run([priorThread, &gate](const IOneTimeEventPtr&) {
        gate.Open->WaitFor(Bound);
        *priorThread = GetCurrentThreadId();
    });
    ITaskPtr first = prior->AfterSuccess(
        [firstThread](const TTaskResult&, const IOneTimeEventPtr&) { *firstThread = GetCurrentThreadId(); });
    ITaskPtr second = prior->AfterSuccess([&](const TTaskResult&, const IOneTimeEventPtr&) {});
    ITaskPtr skipped = prior->AfterFault([](const TTaskResult&, const IOneTimeEventPtr&) {});
    const int32_t completedBefore = pool->GetCompletedCount();
    gate.Open->Signal();
    EXPECT_TRUE(first->WaitFor(Bound));
    EXPECT_TRUE(second->WaitFor(Bound));
    EXPECT_EQ(firstThread->load(), priorThread->load());
    EXPECT_TRUE(skipped->WaitFor(Bound)); // cancelled by the completing thread after the others
    EXPECT_EQ(skipped->GetStatus(), TTaskStatus::Cancelled);
    // The prior and the second ran as worker tasks; the first ran inside the prior's run.
    EXPECT_TRUE(Eventually([&] { return pool->GetCompletedCount() - completedBefore == 2; }));
    pool->Shutdown(Bound);

    // Once the pool is gone, every continuation runs on the completing thread.
    std::weak_ptr<IThreadPool> weak = pool;
    auto orphan = TPoolTask::New(pool, [](const IOneTimeEventPtr&) {});
    pool.reset();
    ASSERT_TRUE(weak.expired());
    EXPECT_FALSE(orphan->Pool());
    std::vector<ITaskPtr> chained;
    for (int i = 0; i < 2; ++i)
        chained.push_back(orphan->AfterSuccess([](const TTaskResult&, const IOneTimeEventPtr&) {}));
    orphan->Run();
    for (const ITaskPtr& task : chained)
        EXPECT_EQ(task->GetStatus(), TTaskStatus::Success);
}

TEST(KTAsync_Pool, TypedFutureAndTypedContinuation) {
    IThreadPoolPtr pool = TThreadPool::New(u"KTTest", 1, 2, 8, TRejectionPolicy::CallerRuns);
    auto task = pool->Future().Run<int32_t>([](const IOneTimeEventPtr&, int32_t& R) { R = 20; });
    auto next =
        task->AfterSuccess([](const TTaskResultT<int32_t>&, const IOneTimeEventPtr&, int32_t& R) { R += 1; });
    EXPECT_EQ(task->GetResult(), 20);
    EXPECT_EQ(next->GetResult(), 21);
    pool->Shutdown(Bound);
}

TEST(KTAsync_Shared, WorkersAreNamedAfterThePoolAndTheirTask) {
    IThreadPoolPtr shared = TThreadPool::Shared();
    EXPECT_EQ(shared, TThreadPool::Shared());
    EXPECT_EQ(TThreadPool::WorkerName(u"KTAsync", 1), u"KTAsync 1");
    std::u16string plain, named;
    shared->Run([&](const IOneTimeEventPtr&) { plain = GetCurrentThreadName(); })->WaitFor(Bound);
    shared->Run(u"load", [&](const IOneTimeEventPtr&) { named = GetCurrentThreadName(); })->WaitFor(Bound);
    EXPECT_TRUE(plain.starts_with(u"KTAsync ") && plain.ends_with(u": task")) << KTStr::ToUTF8(plain);
    EXPECT_TRUE(named.starts_with(u"KTAsync ") && named.ends_with(u": load")) << KTStr::ToUTF8(named);
    EXPECT_LE(shared->GetPoolSize(), static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency())));
}

TEST(KTAsync_Stress, ProducersCancellationTimeoutsAndShutdownWithWorkQueued) {
    IThreadPoolPtr pool = TThreadPool::New(u"KTTest", 2, 4, 64, TRejectionPolicy::CallerRuns);
    constexpr int Producers = 6, PerProducer = 300;
    std::atomic<int> completions{0};
    std::vector<std::thread> producers;
    std::vector<std::vector<ITaskPtr>> submitted(Producers);
    for (int p = 0; p < Producers; ++p)
        producers.emplace_back([&, p] {
            for (int i = 0; i < PerProducer; ++i) {
                ITaskPtr task = TPoolTask::New(
                    pool, [ms = i % 2](const IOneTimeEventPtr& Cancel) { Cancel->WaitFor(ms); });
                task->OnComplete([&](const TTaskResult&) { ++completions; });
                if (i % 7 == 0)
                    task->WithTimeout(i % 3);
                try {
                    pool->Run(task);
                } catch (const EThreadPoolSaturated&) {
                    task->Cancel(); // the pool was shut down under us
                }
                if (i % 5 == 0)
                    task->Cancel();
                submitted[p].push_back(task);
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(5)); // shut down with work still queued
    pool->ShutdownNow(Bound);
    for (auto& t : producers)
        t.join();
    for (auto& list : submitted)
        for (const ITaskPtr& task : list)
            EXPECT_TRUE(task->GetIsComplete() || task->WaitFor(Bound));
    EXPECT_EQ(completions.load(), Producers * PerProducer);
    EXPECT_EQ(pool->GetPoolSize(), 0);
}

} // namespace
