/*
 * Implements the waiting and claiming half of a ring queue shared by many threads. A claim that
 * fails at once enters WaitAndClaim, which repeats the same non-blocking attempt while its thread
 * pauses, yields and finally sleeps on the futex word of its side. A successful claim reserves
 * positions but not yet usable slots: in a range or a drain, each slot's sequence is awaited
 * before its value moves. After the hand-over, Wake rouses sleepers the claim saw on the other
 * side.
 */
#include "base/containers/KT.Queue.h"

#include "base/core/KT.Types.h"
#include "base/synchronization/KT.Sync.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace KTQueueDetail {

void RaiseQueueFull() {
    throw TraceRaise(EQueueFull());
}

void RaiseQueueEmpty() {
    throw TraceRaise(EQueueEmpty());
}

} // namespace KTQueueDetail

namespace {

// Rounds of a blocked operation: retry after a pause, then after yielding, then asleep.
constexpr uint32_t SpinRounds = 16;
// With both limits at 16, rounds 1 to 16 pause, 17 to 32 yield, and round 33 is the first that may
// sleep.
constexpr uint32_t YieldRounds = 16;

int64_t MonotonicNs() noexcept {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A time-out under the library's convention, started at construction.
class TDeadline {
public:
    // Widened before multiplying, since 3000 ms is already 3,000,000,000 ns and overflows 32 bits.
    // Zero and negative time-outs never need the start time, so they skip the clock.
    explicit TDeadline(int32_t TimeoutMS) noexcept
        : FTimeoutNs(int64_t{TimeoutMS} * 1'000'000), FStartNs(TimeoutMS > 0 ? MonotonicNs() : 0) {}

    bool Expired() const noexcept { return FTimeoutNs == 0 || (FTimeoutNs > 0 && RemainingNs() == 0); }
    // -1 without limit.
    int64_t RemainingNs() const noexcept {
        if (FTimeoutNs < 0)
            return -1;
        return std::max<int64_t>(0, FTimeoutNs - (MonotonicNs() - FStartNs));
    }

private:
    int64_t FTimeoutNs;
    int64_t FStartNs;
};

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
              "the futex word is a plain 32-bit cell");

uint32_t* FutexAddress(std::atomic<uint32_t>& Word) noexcept {
    return reinterpret_cast<uint32_t*>(&Word);
}

// Sleeps while Word still holds Expected, at most TimeoutNs (-1: without limit). Wake-ups,
// time-outs and interruptions all return: the caller probes the ring again in every case.
void FutexWait(std::atomic<uint32_t>& Word, uint32_t Expected, int64_t TimeoutNs) noexcept {
    timespec limit{};
    if (TimeoutNs >= 0) {
        // The kernel wants the nanosecond part below one second: 1500 ms becomes 1 s and
        // 500,000,000 ns.
        limit.tv_sec = static_cast<time_t>(TimeoutNs / 1'000'000'000);
        limit.tv_nsec = static_cast<long>(TimeoutNs % 1'000'000'000);
    }
    // The kernel compares Word with Expected and goes to sleep as one step, so a word changed
    // beforehand makes the call return at once. The limit is relative, which is why the caller
    // passes the time remaining.
    syscall(SYS_futex, FutexAddress(Word), FUTEX_WAIT_PRIVATE, Expected, TimeoutNs >= 0 ? &limit : nullptr,
            nullptr, 0);
}

void FutexWake(std::atomic<uint32_t>& Word, int64_t Count) noexcept {
    syscall(SYS_futex, FutexAddress(Word), FUTEX_WAKE_PRIVATE,
            static_cast<int>(std::min<int64_t>(Count, INT_MAX)), nullptr, nullptr, 0);
}

} // namespace

TBoundedQueueCore::TBoundedQueueCore(int32_t MinCapacity) {
    // Checked before rounding up: the next power of two, 2^31, would not fit FCapacity.
    if (MinCapacity > MaxCapacity)
        RaiseInvalidArgument(u"TBoundedQueue.Create", u"MinCapacity", u"more than 2^30 slots");
    FCapacity = static_cast<int32_t>(NextPowerOfTwo(MinCapacity));
    // Works as a modulo because the capacity is a power of two: with 8 slots the mask is 7, and
    // position 13 lands in slot 5.
    FMask = FCapacity - 1;
}

void TBoundedQueueCore::BindSlots(std::atomic<int64_t>* FirstSequence, size_t Stride) noexcept {
    FSlotBytes = reinterpret_cast<std::byte*>(FirstSequence);
    FSlotStride = Stride;
    for (int64_t pos = 0; pos < FCapacity; ++pos)
        SequenceOf(pos).store(FreeFor(pos), std::memory_order_relaxed);
}

int32_t TBoundedQueueCore::Count() const noexcept {
    int64_t head = FHead.load(std::memory_order_acquire);
    for (;;) {
        const int64_t tail = FTail.load(std::memory_order_acquire);
        const int64_t again = FHead.load(std::memory_order_acquire);
        // FHead only grows, so an unchanged value means it stood still while FTail was read, and
        // the two belong together. Otherwise values taken in between would be counted as queued.
        if (again == head)
            return static_cast<int32_t>(std::clamp<int64_t>(tail - head, 0, FCapacity));
        head = again;
    }
}

// ---- Claims -----------------------------------------------------------------------------------

bool TBoundedQueueCore::TryClaimRange(int64_t Count, TClaim& Claim) noexcept {
    int64_t tail = FTail.load(std::memory_order_relaxed);
    for (;;) {
        // A stale head only understates the free room; the claim then waits or fails, never overlaps.
        const int64_t head = FHead.load(std::memory_order_relaxed);
        // With capacity 8, tail 10 and head 5, a range of 3 fits exactly (13 - 5 = 8) and one of 4
        // does not.
        if (tail + Count - head > FCapacity)
            return false;
        // A failed exchange reloads tail, so the room is checked again for the new position.
        if (FTail.compare_exchange_weak(tail, tail + Count, std::memory_order_seq_cst,
                                        std::memory_order_relaxed)) {
            Claim = {tail, Count, FConsumerSleep.Waiters.load(std::memory_order_seq_cst)};
            return true;
        }
    }
}

bool TBoundedQueueCore::ClaimRange(int64_t Count, TClaim& Claim, int32_t TimeoutMS) {
    if (TryClaimRange(Count, Claim))
        return true;
    // Sleeps while the consumers have not claimed enough positions to make room.
    return WaitAndClaim(
        FProducerSleep, RangeWeight, TimeoutMS, [&] { return TryClaimRange(Count, Claim); },
        [&] {
            const int64_t tail = FTail.load(std::memory_order_seq_cst);
            return tail + Count - FHead.load(std::memory_order_seq_cst) > FCapacity;
        });
}

bool TBoundedQueueCore::ClaimAddWaiting(TClaim& Claim, int32_t TimeoutMS) {
    // Sleeps while no consumer has claimed the previous lap's position of the tail's slot.
    return WaitAndClaim(
        FProducerSleep, 1, TimeoutMS, [&] { return TryClaimAdd(Claim); },
        [&] {
            const int64_t tail = FTail.load(std::memory_order_seq_cst);
            // With capacity 8 and tail 13, head 5 means full and the producer may sleep. At head 6
            // a consumer already owns position 5 and will release its slot shortly, so staying
            // awake is cheaper.
            return tail - FHead.load(std::memory_order_seq_cst) >= FCapacity;
        });
}

bool TBoundedQueueCore::ClaimTakeWaiting(TClaim& Claim, int32_t TimeoutMS) {
    // Sleeps while no producer has claimed a position that is not taken yet.
    return WaitAndClaim(
        FConsumerSleep, 1, TimeoutMS, [&] { return TryClaimTake(Claim); },
        [&] {
            // Read after the waiter has registered: a producer claiming later sees the
            // registration and wakes this side.
            const int64_t tail = FTail.load(std::memory_order_seq_cst);
            return FHead.load(std::memory_order_seq_cst) >= tail;
        });
}

template <class TTry, class TMaySleep>
bool TBoundedQueueCore::WaitAndClaim(TSleepers& Side, int64_t Weight, int32_t TimeoutMS, TTry Claim,
                                     TMaySleep MaySleep) {
    const TDeadline deadline(TimeoutMS);
    for (uint32_t round = 1;; ++round) {
        // A zero time-out ends here in the first round, as the caller has already made its one
        // attempt.
        if (deadline.Expired())
            return false;
        if (round <= SpinRounds) {
            KTQueueDetail::Pause(1);
        } else if (round <= SpinRounds + YieldRounds) {
            sched_yield();
        } else {
            // Must be read before MaySleep looks at the positions. Read afterwards, it could
            // already include a wake-up's change, and the thread would sleep through that wake-up.
            const uint32_t key = Side.Word.load(std::memory_order_seq_cst);
            Side.Waiters.fetch_add(Weight, std::memory_order_seq_cst);
            const int64_t remaining = deadline.RemainingNs();
            const bool asleep = remaining != 0 && MaySleep();
            if (asleep)
                FutexWait(Side.Word, key, remaining);
            // Relaxed is enough: a claimer that still sees the old count merely makes a needless
            // wake call.
            Side.Waiters.fetch_sub(Weight, std::memory_order_relaxed);
            // After a wake-up, spin and yield again; while a claim is in flight, just yield.
            round = asleep ? 0 : SpinRounds;
        }
        // Also tried when the sleep used up the time-out, so room or a value that arrived at the
        // last moment is still taken.
        if (Claim())
            return true;
    }
}

// ---- Slot hand-over ---------------------------------------------------------------------------

void TBoundedQueueCore::AwaitFree(int64_t Pos) const noexcept {
    TSpinWait spin;
    // The range claim made sure that a consumer has claimed this slot's previous position, so the
    // wait is for its move to finish. Acquire pairs with the release in MarkReleased: the old
    // value is gone before a new one is built there.
    while (SequenceOf(Pos).load(std::memory_order_acquire) != FreeFor(Pos))
        spin.SpinOnce();
}

void TBoundedQueueCore::AwaitPublished(int64_t Pos) const noexcept {
    TSpinWait spin;
    // For position 5 this waits for sequence 11; acquire then makes the producer's finished value
    // visible.
    while (SequenceOf(Pos).load(std::memory_order_acquire) != HeldFor(Pos))
        spin.SpinOnce();
}

void TBoundedQueueCore::Wake(TSleepers& Side, int64_t Waiters, int64_t Count) noexcept {
    // Comes before the wake call so that a thread holding the old key, but not yet asleep, is
    // turned back by the kernel's comparison.
    Side.Word.fetch_add(1, std::memory_order_seq_cst);
    // For 3 single waiters, a claim of 1 wakes one and a claim of 8 wakes three.
    FutexWake(Side.Word, Waiters >= RangeWeight ? INT_MAX : std::min(Count, Waiters));
}
