// The bounded queue against boost::lockfree::queue, the lock-free queue a user would otherwise
// pick: 4 producers and 4 consumers move 2^20 64-bit values through each queue per iteration.
// Our queue is used through its interface (IBoundedQueue), with 1024 slots; its threads sleep
// when the ring is full or empty. Boost's rows are its array-based fixed-size queue of 1024 nodes
// (bounded like ours) and its node queue that starts with 1024 nodes and grows; boost's queue has
// no blocking wait, so its threads retry with a pause. Each value is counted, so a lost or
// duplicated value fails the run. Wall time per iteration includes starting the 8 threads.
#include "base/containers/KT.Queue.h"

#include <benchmark/benchmark.h>
#include <boost/lockfree/queue.hpp>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int Producers = 4;
constexpr int Consumers = 4;
constexpr uint64_t PerProducer = uint64_t{1} << 18;
constexpr uint64_t Stop = UINT64_MAX; // one per consumer, after every value
constexpr int32_t Capacity = 1024;

inline void Pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

struct TOurs {
    std::shared_ptr<IBoundedQueue<uint64_t>> Queue = TBoundedQueue<uint64_t>::New(Capacity);
    void Push(uint64_t Value) { Queue->Add(Value); }
    uint64_t Pop() { return Queue->Take(); }
};

template <class Q>
struct TBoost {
    Q Queue;
    void Push(uint64_t Value) {
        while (!Queue.push(Value))
            Pause();
    }
    uint64_t Pop() {
        uint64_t value;
        while (!Queue.pop(value))
            Pause();
        return value;
    }
};

using TBoostFixed = TBoost<boost::lockfree::queue<uint64_t, boost::lockfree::capacity<Capacity>>>;

struct TBoostNodes : TBoost<boost::lockfree::queue<uint64_t>> {
    TBoostNodes() { Queue.reserve(Capacity); }
};

// Moves every value once; answers the sum of what the consumers received.
template <class Q>
uint64_t RunOnce() {
    Q queue;
    std::atomic<uint64_t> sum{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < Consumers; ++c)
        threads.emplace_back([&] {
            uint64_t local = 0;
            for (uint64_t value; (value = queue.Pop()) != Stop;)
                local += value;
            sum += local;
        });
    std::vector<std::thread> producers;
    for (int p = 0; p < Producers; ++p)
        producers.emplace_back([&, p] {
            for (uint64_t i = 0; i < PerProducer; ++i)
                queue.Push(p * PerProducer + i);
        });
    for (auto& producer : producers)
        producer.join();
    for (int c = 0; c < Consumers; ++c)
        queue.Push(Stop);
    for (auto& thread : threads)
        thread.join();
    return sum;
}

template <class Q>
void BM_Mpmc(benchmark::State& State) {
    constexpr uint64_t Total = Producers * PerProducer;
    for (auto _ : State) {
        if (RunOnce<Q>() != Total * (Total - 1) / 2) {
            State.SkipWithError("values were lost or duplicated");
            break;
        }
    }
    State.SetItemsProcessed(static_cast<int64_t>(State.iterations() * Total));
}

BENCHMARK_TEMPLATE(BM_Mpmc, TOurs)
    ->Name("Mpmc4x4/TBoundedQueue")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Mpmc, TBoostFixed)
    ->Name("Mpmc4x4/BoostFixed1024")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Mpmc, TBoostNodes)
    ->Name("Mpmc4x4/BoostNodes")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
