// Task throughput of TThreadPool against boost::asio::thread_pool, the pool a user would otherwise
// pick: each iteration submits a batch of small tasks (one atomic increment each) from 1 or 4
// submitting threads and waits until all have run. Both pools have one worker per processor; ours
// has a queue of 1024 with CallerRuns (as the shared pool), so a full queue makes the submitter
// run tasks itself. Items per second counts tasks.
#include "base/threading/KT.Async.h"

#include <benchmark/benchmark.h>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr int Batch = 20000;

void WaitForCount(const std::atomic<int>& Count, int Expected) {
    while (Count.load(std::memory_order_acquire) < Expected)
        std::this_thread::yield();
}

template <class Submit>
void RunBatch(int Submitters, Submit&& SubmitOne) {
    if (Submitters == 1) {
        for (int i = 0; i < Batch; ++i)
            SubmitOne();
        return;
    }
    std::vector<std::thread> threads;
    for (int s = 0; s < Submitters; ++s)
        threads.emplace_back([&] {
            for (int i = 0; i < Batch / Submitters; ++i)
                SubmitOne();
        });
    for (auto& t : threads)
        t.join();
}

void BM_KTThreadPool(benchmark::State& State) {
    const int submitters = static_cast<int>(State.range(0));
    IThreadPoolPtr pool = TThreadPool::New(u"KTBench", -1, -1, 1024, TRejectionPolicy::CallerRuns);
    std::atomic<int> done{0};
    for (auto _ : State) {
        done.store(0);
        RunBatch(submitters, [&] { pool->Run([&](const IOneTimeEventPtr&) { done.fetch_add(1); }); });
        WaitForCount(done, Batch / submitters * submitters);
    }
    State.SetItemsProcessed(State.iterations() * Batch);
    pool->Shutdown(-1);
}
BENCHMARK(BM_KTThreadPool)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_AsioThreadPool(benchmark::State& State) {
    const int submitters = static_cast<int>(State.range(0));
    boost::asio::thread_pool pool(std::max(1u, std::thread::hardware_concurrency()));
    std::atomic<int> done{0};
    for (auto _ : State) {
        done.store(0);
        RunBatch(submitters, [&] { boost::asio::post(pool, [&] { done.fetch_add(1); }); });
        WaitForCount(done, Batch / submitters * submitters);
    }
    State.SetItemsProcessed(State.iterations() * Batch);
    pool.join();
}
BENCHMARK(BM_AsioThreadPool)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
