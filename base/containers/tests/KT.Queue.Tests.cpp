#include "base/containers/KT.Queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

template <class T>
std::shared_ptr<IBoundedQueue<T>> NewQueue(int32_t MinCapacity) {
    return TBoundedQueue<T>::New(MinCapacity);
}

template <class T>
std::shared_ptr<IUntypedQueue> NewUntyped(int32_t MinCapacity) {
    return std::make_shared<TBoundedQueue<T>>(MinCapacity);
}

template <class F>
auto Start(F Action) {
    return std::async(std::launch::async, std::move(Action));
}

// A lost wake-up shows as a waiter that never returns: fail, then release it with Unblock.
// With Progress (a count the waiters advance), only 10 s without progress count as lost, so a
// long run on a loaded machine does not.
template <class R, class U>
void ExpectCompletes(std::future<R>& Waiter, U Unblock, const char* What,
                     const std::atomic<int>* Progress = nullptr) {
    int seen = Progress ? Progress->load() : 0;
    while (Waiter.wait_for(10s) != std::future_status::ready) {
        if (Progress && Progress->load() != seen) {
            seen = Progress->load();
            continue;
        }
        ADD_FAILURE() << What << ": the waiter was not woken";
        Unblock();
        return;
    }
}

// Gives started waiters time to go to sleep inside the queue, so that the test exercises the
// sleeping path; the outcome must be the same without it.
void LetWaitersSleep() {
    std::this_thread::sleep_for(30ms);
}

// Busy-waits, to vary where one thread's step lands in another's.
void SpinFor(std::chrono::microseconds Time) {
    const auto until = std::chrono::steady_clock::now() + Time;
    while (std::chrono::steady_clock::now() < until) {
    }
}

int64_t ElapsedMs(std::chrono::steady_clock::time_point Since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Since)
        .count();
}

// Counts its live instances, so that a value destroyed twice or never shows.
struct TTracked {
    static inline std::atomic<int> Live{0};
    int Value = 0;

    TTracked() noexcept { ++Live; }
    explicit TTracked(int V) noexcept : Value(V) { ++Live; }
    TTracked(const TTracked& Other) noexcept : Value(Other.Value) { ++Live; }
    TTracked(TTracked&& Other) noexcept : Value(Other.Value) { ++Live; }
    TTracked& operator=(const TTracked&) noexcept = default;
    TTracked& operator=(TTracked&&) noexcept = default;
    ~TTracked() { --Live; }
};

std::vector<int> Values(const std::vector<TTracked>& Items) {
    std::vector<int> values;
    for (const auto& item : Items)
        values.push_back(item.Value);
    return values;
}

// ---- Capacity and single-thread behaviour ----

TEST(KTQueue, CapacityIsTheNextPowerOfTwo) {
    const std::pair<int32_t, int32_t> cases[] = {{-3, 1}, {0, 1}, {1, 1},      {2, 2},
                                                 {5, 8},  {8, 8}, {1000, 1024}};
    for (auto [minCapacity, capacity] : cases) {
        EXPECT_EQ(NewQueue<int>(minCapacity)->GetCapacity(), capacity) << minCapacity;
        EXPECT_EQ(NewUntyped<int>(minCapacity)->GetCapacity(), capacity) << minCapacity;
    }
    EXPECT_THROW(NewQueue<int>(TBoundedQueueCore::MaxCapacity + 1), EInvalidArgumentException);
}

TEST(KTQueue, CapacityOneHoldsOneValueUntilItIsTaken) {
    auto queue = NewQueue<int>(1);
    EXPECT_TRUE(queue->GetIsEmpty());
    EXPECT_TRUE(queue->TryAdd(1, 0));
    EXPECT_TRUE(queue->GetIsFull());
    EXPECT_FALSE(queue->TryAdd(2, 0));
    EXPECT_FALSE(queue->TryAdd(2, 0));
    EXPECT_EQ(queue->GetCount(), 1);
    EXPECT_EQ(queue->Take(), 1);
    EXPECT_TRUE(queue->TryAdd(3, 0));
    EXPECT_EQ(queue->Take(), 3);
    EXPECT_TRUE(queue->GetIsEmpty());
    EXPECT_FALSE(queue->GetIsFull());
}

TEST(KTQueue, ValuesLeaveInOrderOverManyLaps) {
    auto queue = NewQueue<int>(4);
    int next = 0;
    int expected = 0;
    for (int lap = 0; lap < 10; ++lap) {
        queue->Add(next++);
        const std::vector<int> pair = {next, next + 1};
        next += 2;
        queue->AddRange(pair);
        EXPECT_EQ(queue->GetCount(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(queue->Take(), expected++);
    }
}

TEST(KTQueue, FailedTryTakeLeavesTheDefaultValueAfterItsTimeOut) {
    auto strings = NewQueue<std::u16string>(4);
    std::u16string text = u"stale";
    EXPECT_FALSE(strings->TryTake(text, 0));
    EXPECT_EQ(text, u"");

    auto pointers = NewQueue<std::unique_ptr<int>>(4);
    auto pointer = std::make_unique<int>(7);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(pointers->TryTake(pointer, 25));
    EXPECT_GE(ElapsedMs(start), 25);
    EXPECT_EQ(pointer, nullptr);
}

TEST(KTQueue, FullQueueTryAddWaitsOutItsTimeOutAndKeepsTheValue) {
    auto queue = NewQueue<std::unique_ptr<int>>(2);
    queue->Add(std::make_unique<int>(1));
    queue->Add(std::make_unique<int>(2));
    auto extra = std::make_unique<int>(3);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(queue->TryAdd(std::move(extra), 25));
    EXPECT_GE(ElapsedMs(start), 25);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(*extra, 3);
    EXPECT_EQ(queue->GetCount(), 2);
}

TEST(KTQueue, RangesGoInWholeOrNotAtAll) {
    auto queue = NewQueue<int>(8);
    EXPECT_TRUE(queue->TryAddRange({}, 0));
    EXPECT_TRUE(queue->GetIsEmpty());

    for (int i = 0; i < 6; ++i)
        queue->Add(i);
    const std::vector<int> three = {6, 7, 8};
    EXPECT_FALSE(queue->TryAddRange(three, 0)); // two slots free
    EXPECT_FALSE(queue->TryAddRange(three, 10));
    EXPECT_EQ(queue->GetCount(), 6);
    EXPECT_TRUE(queue->TryAddRange(std::span(three).first(2), 0));
    EXPECT_EQ(queue->Drain(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(KTQueue, RangeLongerThanTheCapacityFailsAtOnceEvenWithoutLimit) {
    auto queue = NewQueue<int>(8);
    const std::vector<int> nine(9, 1);
    auto attempt = Start([&] { return queue->TryAddRange(nine, -1); });
    if (attempt.wait_for(10s) != std::future_status::ready) {
        ADD_FAILURE() << "TryAddRange of 9 values into 8 slots waits for room that can never be";
        std::terminate(); // the waiting thread cannot be released
    }
    EXPECT_FALSE(attempt.get());
    try {
        queue->AddRange(nine);
        ADD_FAILURE() << "AddRange of 9 values into 8 slots did not raise";
    } catch (const EQueueFull& e) {
        EXPECT_EQ(e.Message(), u"Queue is full");
    }
    EXPECT_TRUE(queue->GetIsEmpty());
}

TEST(KTQueue, DrainReplacesTheArrayWithEverythingQueuedInOrder) {
    auto queue = NewQueue<std::u16string>(4);
    std::vector<std::u16string> drained = {u"old"};
    queue->Drain(drained);
    EXPECT_TRUE(drained.empty());

    queue->Add(u"a");
    queue->Add(u"b");
    EXPECT_EQ(queue->Take(), u"a");
    const std::vector<std::u16string> more = {u"c", u"d", u"e"};
    queue->AddRange(more); // wraps around the end of the ring
    EXPECT_EQ(queue->Drain(), (std::vector<std::u16string>{u"b", u"c", u"d", u"e"}));
    EXPECT_TRUE(queue->GetIsEmpty());
    EXPECT_EQ(more.size(), 3u); // copied in, not moved
    EXPECT_EQ(more[0], u"c");

    queue->Add(u"f");
    EXPECT_EQ(queue->Take(), u"f");
}

TEST(KTQueue, ValuesAreReleasedExactlyOnceWhicheverWayTheyLeave) {
    ASSERT_EQ(TTracked::Live, 0);
    {
        auto queue = NewQueue<TTracked>(4);
        for (int lap = 0; lap < 3; ++lap) { // slots are reused
            queue->Add(TTracked(1));
            const std::vector<TTracked> range = {TTracked(2), TTracked(3)};
            queue->AddRange(range);
            TTracked taken;
            EXPECT_TRUE(queue->TryTake(taken, 0));
            EXPECT_EQ(taken.Value, 1);
            EXPECT_EQ(Values(queue->Drain()), (std::vector<int>{2, 3}));
        }
        queue->Add(TTracked(4));
        queue->Add(TTracked(5));
        EXPECT_EQ(TTracked::Live, 2); // only the queued ones
    }                                 // the queue goes with two values in it
    EXPECT_EQ(TTracked::Live, 0);
}

TEST(KTQueue, MoveOnlyValuesMoveInOnlyWhenAccepted) {
    auto queue = NewQueue<std::unique_ptr<int>>(2);
    queue->Add(std::make_unique<int>(1));
    std::unique_ptr<int> pair[] = {std::make_unique<int>(2), std::make_unique<int>(3)};
    EXPECT_FALSE(queue->TryMoveRange(pair, 0));
    EXPECT_TRUE(pair[0] && pair[1]);
    EXPECT_TRUE(queue->TryMoveRange(std::span(pair).first(1), 0));
    EXPECT_EQ(pair[0], nullptr);
    EXPECT_EQ(*queue->Take(), 1);
    auto drained = queue->Drain();
    ASSERT_EQ(drained.size(), 1u);
    EXPECT_EQ(*drained[0], 2);
}

// ---- The untyped face ----

TEST(KTQueueUntyped, ValuesPassByAddress) {
    auto queue = NewUntyped<std::u16string>(4);
    const std::u16string one = u"one";
    queue->Add(&one);
    EXPECT_EQ(one, u"one");
    const std::u16string pair[] = {u"two", u"three"};
    EXPECT_TRUE(queue->TryAddRange(pair, 2, 0));
    EXPECT_FALSE(queue->TryAddRange(pair, 2, 0));
    EXPECT_EQ(queue->GetCount(), 3);

    std::u16string taken;
    EXPECT_TRUE(queue->TryTake(&taken, 0));
    EXPECT_EQ(taken, u"one");
    std::vector<std::u16string> drained;
    queue->Drain(&drained);
    EXPECT_EQ(drained, (std::vector<std::u16string>{u"two", u"three"}));
    EXPECT_FALSE(queue->TryTake(&taken, 0));
    EXPECT_EQ(taken, u"");
}

TEST(KTQueueUntyped, RefusesNegativeCountsAndCopiesOfMoveOnlyValues) {
    auto strings = NewUntyped<std::u16string>(4);
    EXPECT_THROW(strings->TryAddRange(nullptr, -1, 0), EInvalidArgumentException);
    auto pointers = NewUntyped<std::unique_ptr<int>>(4);
    auto pointer = std::make_unique<int>(1);
    EXPECT_THROW(pointers->Add(&pointer), ENotSupportedException);
    EXPECT_NE(pointer, nullptr);
}

// ---- Sleeping and waking ----

TEST(KTQueueWaits, ConsumerWaitingWithoutLimitWakesWhenAValueArrives) {
    // Racing rounds publish after delays of 0 to 200 microseconds, so that some land just as the
    // consumer goes to sleep for the first time; the last rounds let it sleep first.
    for (int round = 0; round < 103; ++round) {
        auto queue = NewQueue<int>(4);
        auto consumer = Start([&] { return queue->Take(); });
        if (round >= 100)
            LetWaitersSleep();
        else
            SpinFor(std::chrono::microseconds(round * 2));
        queue->Add(round);
        auto unblock = [&] { queue->Add(-1); };
        ExpectCompletes(consumer, unblock, "Take");
        EXPECT_EQ(consumer.get(), round);
    }
}

// Through one slot, each hand-over races a thread on its way to sleep (the producer on a full
// ring, the consumer on an empty one) against the other side's claim; varying delays move the
// race around. A wake-up lost in that window leaves both threads asleep.
TEST(KTQueueWaits, OneSlotHandOverNeverLosesAWakeUp) {
    constexpr int Rounds = 10000;
    auto queue = NewQueue<int>(1);
    std::atomic<bool> stop{false};
    std::atomic<int> taken{0};
    auto producer = Start([&] {
        for (int i = 0; i < Rounds && !stop; ++i) {
            SpinFor(std::chrono::microseconds(i % 37));
            queue->Add(i);
        }
    });
    auto consumer = Start([&] {
        for (int i = 0; i < Rounds; ++i) {
            if (queue->Take() != i)
                return false;
            ++taken;
            SpinFor(std::chrono::microseconds(i % 29));
        }
        return true;
    });
    // Frees a consumer asleep on the empty ring with a value, and a producer asleep on the full
    // ring by taking one, until both have ended.
    auto unblock = [&] {
        stop = true;
        for (int i = 0; i < 100 && producer.wait_for(10ms) != std::future_status::ready; ++i) {
            int value;
            queue->TryTake(value, 0);
        }
        while (consumer.wait_for(10ms) != std::future_status::ready)
            queue->TryAdd(-1, 0);
    };
    ExpectCompletes(consumer, unblock, "consumer", &taken);
    ExpectCompletes(producer, unblock, "producer", &taken);
    EXPECT_TRUE(consumer.get());
}

TEST(KTQueueWaits, TwoSleepingConsumersBothWakeForTwoValues) {
    for (bool asRange : {false, true}) {
        auto queue = NewQueue<int>(4);
        auto first = Start([&] { return queue->Take(); });
        auto second = Start([&] { return queue->Take(); });
        LetWaitersSleep();
        if (asRange) {
            queue->AddRange(std::vector<int>{1, 2});
        } else {
            queue->Add(1);
            queue->Add(2);
        }
        auto unblock = [&] { queue->AddRange(std::vector<int>{-1, -1}); };
        ExpectCompletes(first, unblock, "first consumer");
        ExpectCompletes(second, unblock, "second consumer");
        EXPECT_EQ((std::set<int>{first.get(), second.get()}), (std::set<int>{1, 2})) << asRange;
    }
}

TEST(KTQueueWaits, SleepingProducersResumeAsRoomFrees) {
    auto queue = NewQueue<int>(4);
    queue->AddRange(std::vector<int>{0, 1, 2, 3});
    auto ranged = Start([&] { queue->AddRange(std::vector<int>{10, 11, 12}); });
    auto single = Start([&] { queue->Add(20); });
    LetWaitersSleep();

    // One free slot: the single producer must not stay asleep because the range cannot fit.
    EXPECT_EQ(queue->Take(), 0);
    ExpectCompletes(
        single, [&] { queue->Drain(); }, "single producer");
    for (int expected : {1, 2, 3})
        EXPECT_EQ(queue->Take(), expected);
    ExpectCompletes(
        ranged, [&] { queue->Drain(); }, "range producer");
    EXPECT_EQ(queue->Drain(), (std::vector<int>{20, 10, 11, 12}));
}

// ---- Many threads ----

// Four producers and four consumers through a small ring, with every way in and out and short
// time-outs, so the ring is often full and empty and both sides sleep. Every value must arrive
// exactly once, and each consumer must see each producer's values in the order they were added.
TEST(KTQueueStress, EveryValueArrivesOnceAndInEachProducersOrder) {
    constexpr int Producers = 4;
    constexpr int Consumers = 4;
    constexpr uint32_t PerProducer = 20000;
    using TItem = std::unique_ptr<uint32_t>;
    auto queue = NewQueue<TItem>(64);
    std::atomic<bool> producersDone{false};

    auto produce = [&](uint32_t Producer) {
        auto item = [Producer](uint32_t Seq) { return std::make_unique<uint32_t>(Producer << 24 | Seq); };
        for (uint32_t seq = 0; seq < PerProducer;) {
            if (seq % 16 == 0 && seq + 4 <= PerProducer) {
                TItem batch[] = {item(seq), item(seq + 1), item(seq + 2), item(seq + 3)};
                while (!queue->TryMoveRange(batch, static_cast<int32_t>(seq % 3))) {
                }
                seq += 4;
            } else {
                TItem value = item(seq++);
                while (!queue->TryAdd(std::move(value), static_cast<int32_t>(seq % 2))) {
                }
            }
        }
    };
    auto consume = [&](int Consumer) {
        std::vector<uint32_t> received;
        std::vector<TItem> batch;
        for (uint32_t round = 0;; ++round) {
            if (round % 8 == static_cast<uint32_t>(Consumer)) {
                queue->Drain(batch);
                for (auto& value : batch)
                    received.push_back(*value);
                continue;
            }
            TItem value;
            if (queue->TryTake(value, static_cast<int32_t>(round % 3)))
                received.push_back(*value);
            else if (producersDone)
                break; // everything was published, so false means empty
        }
        return received;
    };

    std::vector<std::future<std::vector<uint32_t>>> consumers;
    for (int c = 0; c < Consumers; ++c)
        consumers.push_back(Start([&, c] { return consume(c); }));
    std::vector<std::thread> producers;
    for (uint32_t p = 0; p < Producers; ++p)
        producers.emplace_back(produce, p);
    for (auto& producer : producers)
        producer.join();
    producersDone = true;

    std::vector<uint8_t> seen(Producers * PerProducer, 0);
    size_t total = 0;
    for (auto& consumer : consumers) {
        const auto received = consumer.get();
        total += received.size();
        uint32_t last[Producers];
        std::fill(std::begin(last), std::end(last), UINT32_MAX);
        for (uint32_t value : received) {
            const uint32_t producer = value >> 24;
            const uint32_t seq = value & 0xFFFFFF;
            ASSERT_LT(producer, uint32_t{Producers});
            ASSERT_TRUE(last[producer] == UINT32_MAX || seq > last[producer]) << "out of order: " << value;
            last[producer] = seq;
            ASSERT_EQ(seen[producer * PerProducer + seq]++, 0) << "received twice: " << value;
        }
    }
    EXPECT_EQ(total, size_t{Producers} * PerProducer);
    EXPECT_TRUE(queue->GetIsEmpty());
}

// Producers give up on values the full ring does not take in time, consumers stop while values
// are still queued, and the queue is freed with them: every value is released once.
TEST(KTQueueStress, ValuesGivenUpTakenOrLeftBehindAreEachReleasedOnce) {
    ASSERT_EQ(TTracked::Live, 0);
    auto queue = NewQueue<TTracked>(64);
    std::atomic<int> added{0};
    std::atomic<int> taken{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int p = 0; p < 4; ++p)
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i)
                if (queue->TryAdd(TTracked(i), i % 2))
                    ++added;
        });
    for (int c = 0; c < 2; ++c)
        threads.emplace_back([&] {
            TTracked value;
            while (!stop)
                if (queue->TryTake(value, 1))
                    ++taken;
        });
    for (int p = 0; p < 4; ++p)
        threads[p].join();
    stop = true;
    for (size_t c = 4; c < threads.size(); ++c)
        threads[c].join();

    while (queue->TryAdd(TTracked(-1), 0))
        ++added; // leave the ring full
    EXPECT_EQ(queue->GetCount(), added - taken);
    EXPECT_EQ(TTracked::Live, queue->GetCapacity());
    queue.reset();
    EXPECT_EQ(TTracked::Live, 0);
}

} // namespace
