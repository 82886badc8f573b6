#pragma once
// The library's concurrent queue: TBoundedQueue<T>, a fixed-capacity ring shared by any number of
// producer and consumer threads without a lock.
//
// Positions only grow: FTail is the next position to add, FHead the next to take, and position p
// lives in slot p & FMask. Each slot carries a 64-bit sequence number that says whose turn it is:
//   sequence == 2p                 free for the producer of position p
//   sequence == 2p + 1             holds the value of position p, ready for its consumer
//   sequence == 2(p + capacity)    released by that consumer to the producer of the next lap
// (Doubled, so that "holds p" and "free for p + 1" differ even in a ring of one slot.)
// A producer claims a position by moving FTail past it, a consumer by moving FHead past it: one
// compare-exchange per value (one per range for ranges and Drain).
//
// A producer that finds the ring full, or a consumer that finds it empty, spins briefly, yields,
// and then sleeps on a futex until the other side makes progress or its time-out expires. When
// nobody sleeps, the only cost of that is one read of a rarely written counter per claim.
//
// TBoundedQueueCore runs that protocol over slots of any size; TBoundedQueue<T> keeps the values
// in the slots and moves them in and out with T's move operations. Use it through IBoundedQueue<T>
// (typed) or IUntypedQueue (values by address, for cores that are not templates).
#include "base/core/KT.Exceptions.h"

#include <algorithm>
#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

class EQueueFull : public EKTException {
public:
    EQueueFull() : EKTException(u"Queue is full") {}
    KT_EXCEPTION_CLASS_NAME(EQueueFull)
};

class EQueueEmpty : public EKTException {
public:
    EQueueEmpty() : EKTException(u"Queue is empty") {}
    KT_EXCEPTION_CLASS_NAME(EQueueEmpty)
};

// ---- Interfaces -------------------------------------------------------------------------------

// The queue with values passed by address: Value and Values point to values of the queue's type,
// copied in; Take and TryTake move a value out into *Value; Drain's Values is the address of a
// std::vector of that type, which receives every queued value. Adding to a queue whose type cannot
// be copied raises ENotSupportedException.
class IUntypedQueue : public virtual IInterface {
public:
    virtual int32_t GetCapacity() const = 0;
    virtual int32_t GetCount() const = 0;
    virtual bool GetIsEmpty() const = 0;
    virtual bool GetIsFull() const = 0;
    virtual void Add(const void* Value) = 0;
    virtual void AddRange(const void* Values, int32_t Count) = 0;
    virtual bool TryAdd(const void* Value, int32_t TimeoutMS) = 0;
    virtual bool TryAddRange(const void* Values, int32_t Count, int32_t TimeoutMS) = 0;
    virtual void Take(void* Value) = 0;
    virtual bool TryTake(void* Value, int32_t TimeoutMS) = 0;
    virtual void Drain(void* Values) = 0;
};

namespace KTQueueDetail {

[[noreturn]] void RaiseQueueFull();
[[noreturn]] void RaiseQueueEmpty();

// Count processor spin-wait pauses.
inline void Pause(uint32_t Count) noexcept {
    for (uint32_t i = 0; i < Count; ++i) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
    }
}

} // namespace KTQueueDetail

// Time-outs follow the library's convention: negative waits without limit, 0 tries once without
// blocking, positive waits at most that many milliseconds. The adding forms with a time-out leave
// the caller's values untouched when they answer false; ranges go in whole or not at all, and a
// range longer than the capacity never fits (false at once; the forms without a time-out raise).
template <class T>
class IQueue : public virtual IInterface {
public:
    virtual int32_t GetCount() const = 0;
    virtual bool GetIsEmpty() const = 0;

    bool TryAdd(T&& Value, int32_t TimeoutMS) { return TryAddWith(1, TimeoutMS, &MoveIn, &Value); }
    bool TryAdd(const T& Value, int32_t TimeoutMS) requires std::copy_constructible<T> {
        T copy(Value); // a throwing copy must not happen once a slot is claimed
        return TryAdd(std::move(copy), TimeoutMS);
    }
    void Add(T&& Value) {
        if (!TryAdd(std::move(Value), -1))
            KTQueueDetail::RaiseQueueFull();
    }
    void Add(const T& Value) requires std::copy_constructible<T> {
        if (!TryAdd(Value, -1))
            KTQueueDetail::RaiseQueueFull();
    }

    bool TryAddRange(std::span<const T> Values, int32_t TimeoutMS) requires std::copy_constructible<T> {
        if constexpr (std::is_nothrow_copy_constructible_v<T>) {
            return TryAddWith(Values.size(), TimeoutMS, &CopyIn, &Values);
        } else {
            if (Values.size() > static_cast<size_t>(CapacityLimit()))
                return false;
            std::vector<T> copies(Values.begin(), Values.end());
            return TryMoveRange(copies, TimeoutMS);
        }
    }
    void AddRange(std::span<const T> Values) requires std::copy_constructible<T> {
        if (!TryAddRange(Values, -1))
            KTQueueDetail::RaiseQueueFull();
    }
    // Moves the values in when it answers true.
    bool TryMoveRange(std::span<T> Values, int32_t TimeoutMS) {
        return TryAddWith(Values.size(), TimeoutMS, &MoveIn, Values.data());
    }
    void MoveRange(std::span<T> Values) {
        if (!TryMoveRange(Values, -1))
            KTQueueDetail::RaiseQueueFull();
    }

    // On false Value becomes T's default.
    virtual bool TryTake(T& Value, int32_t TimeoutMS) = 0;
    void Take(T& Value) {
        if (!TryTake(Value, -1))
            KTQueueDetail::RaiseQueueEmpty();
    }
    T Take() {
        T value;
        Take(value);
        return value;
    }

    // Takes everything queued, in order, as one block; Values is replaced.
    virtual void Drain(std::vector<T>& Values) = 0;
    std::vector<T> Drain() {
        std::vector<T> values;
        Drain(values);
        return values;
    }

protected:
    // Constructs value Index of the source Context at Target.
    using TFill = void (*)(void* Context, size_t Index, void* Target) noexcept;
    // Adds Count values made by Fill, all or none; Fill runs only once their slots are claimed.
    virtual bool TryAddWith(size_t Count, int32_t TimeoutMS, TFill Fill, void* Context) = 0;
    virtual int32_t CapacityLimit() const = 0;

private:
    static void MoveIn(void* Context, size_t Index, void* Target) noexcept {
        ::new (Target) T(std::move(static_cast<T*>(Context)[Index]));
    }
    static void CopyIn(void* Context, size_t Index, void* Target) noexcept {
        ::new (Target) T((*static_cast<std::span<const T>*>(Context))[Index]);
    }
};

template <class T>
class IBoundedQueue : public virtual IQueue<T> {
public:
    virtual int32_t GetCapacity() const = 0;
    virtual bool GetIsFull() const = 0;
};

// ---- The protocol ------------------------------------------------------------------------------

class TBoundedQueueCore {
public:
    static constexpr int32_t MaxCapacity = int32_t{1} << 30;

    TBoundedQueueCore(const TBoundedQueueCore&) = delete;
    TBoundedQueueCore& operator=(const TBoundedQueueCore&) = delete;

    int32_t Capacity() const noexcept { return FCapacity; }
    // Values queued or on their way in, 0..Capacity.
    int32_t Count() const noexcept;

protected:
    // Positions First..First + Count - 1, claimed by one operation, and the sleepers of the other
    // side it saw right after claiming (to be woken once the slots are handed over).
    struct TClaim {
        int64_t First = 0;
        int64_t Count = 0;
        int64_t Sleepers = 0;
    };

    // Capacity: the smallest power of two >= MinCapacity (1 for MinCapacity <= 1); above
    // MaxCapacity raises EInvalidArgumentException.
    explicit TBoundedQueueCore(int32_t MinCapacity);
    ~TBoundedQueueCore() = default;

    // The slots: FCapacity of them, Stride bytes apart, each starting with its sequence number,
    // which this sets to "free".
    void BindSlots(std::atomic<int64_t>* FirstSequence, size_t Stride) noexcept;
    void* SlotOf(int64_t Pos) const noexcept {
        return FSlotBytes + static_cast<size_t>(Pos & FMask) * FSlotStride;
    }
    std::atomic<int64_t>& SequenceOf(int64_t Pos) const noexcept {
        return *std::launder(static_cast<std::atomic<int64_t>*>(SlotOf(Pos)));
    }

    // Adding: claim positions (false when the time-out expired), then for each position fill its
    // slot and MarkPublished, then FinishAdd. A single position's slot is already free; in a range
    // each must first AwaitFree, since a consumer of the previous lap may still be moving out.
    bool ClaimAdd(TClaim& Claim, int32_t TimeoutMS) {
        return TryClaimAdd(Claim) || ClaimAddWaiting(Claim, TimeoutMS);
    }
    // Count: 1..Capacity.
    bool ClaimRange(int64_t Count, TClaim& Claim, int32_t TimeoutMS);
    void AwaitFree(int64_t Pos) const noexcept;
    void MarkPublished(int64_t Pos) noexcept {
        SequenceOf(Pos).store(HeldFor(Pos), std::memory_order_release);
    }
    void FinishAdd(const TClaim& Claim) noexcept {
        if (Claim.Sleepers != 0) [[unlikely]]
            Wake(FConsumerSleep, Claim.Sleepers, Claim.Count);
    }

    // Taking: claim positions, then for each move the value out and MarkReleased, then FinishTake.
    // A single position's value is already published; Drain's must AwaitPublished, since their
    // producers may still be moving in.
    bool ClaimTake(TClaim& Claim, int32_t TimeoutMS) {
        return TryClaimTake(Claim) || ClaimTakeWaiting(Claim, TimeoutMS);
    }
    // Claims every queued position (Count 0 when empty), calling Reserve(n) before each attempt
    // so that nothing needs to allocate once they are claimed.
    template <class R>
    void ClaimAll(TClaim& Claim, R&& Reserve) {
        int64_t head = FHead.load(std::memory_order_relaxed);
        for (;;) {
            const int64_t n = FTail.load(std::memory_order_relaxed) - head;
            if (n <= 0) {
                Claim = {head, 0, 0};
                return;
            }
            Reserve(n);
            if (FHead.compare_exchange_weak(head, head + n, std::memory_order_seq_cst,
                                            std::memory_order_relaxed)) {
                Claim = {head, n, FProducerSleep.Waiters.load(std::memory_order_seq_cst)};
                return;
            }
        }
    }
    void AwaitPublished(int64_t Pos) const noexcept;
    void MarkReleased(int64_t Pos) noexcept {
        SequenceOf(Pos).store(FreeFor(Pos + FCapacity), std::memory_order_release);
    }
    void FinishTake(const TClaim& Claim) noexcept {
        if (Claim.Sleepers != 0) [[unlikely]]
            Wake(FProducerSleep, Claim.Sleepers, Claim.Count);
    }

    // The positions still queued, for the owner's destructor.
    int64_t HeadPos() const noexcept { return FHead.load(std::memory_order_relaxed); }
    int64_t TailPos() const noexcept { return FTail.load(std::memory_order_relaxed); }
    bool HoldsValue(int64_t Pos) const noexcept {
        return SequenceOf(Pos).load(std::memory_order_acquire) == HeldFor(Pos);
    }

private:
    // Threads asleep on one side, and the futex word they sleep on.
    //
    // No wake-up is lost, without a fence on the fast path: a sleeper registers in Waiters, then
    // reads FTail and FHead and sleeps only when no claim of the other side that it needs is in
    // flight; a claimer reads Waiters right after its compare-exchange. All four are sequentially
    // consistent, so either the claimer sees the sleeper, or the sleeper sees the claim (and waits
    // for it to finish instead of sleeping).
    struct alignas(64) TSleepers {
        std::atomic<int64_t> Waiters{0}; // 1 per single waiter, RangeWeight per range producer
        std::atomic<uint32_t> Word{0};   // changed before each wake
    };
    // A range producer needs several free slots; a release then wakes every sleeping producer,
    // since waking only the range producer could leave a single producer asleep beside a free slot.
    static constexpr int64_t RangeWeight = int64_t{1} << 32;

    // Pauses after the n-th lost compare-exchange of one claim: 1, 2, 4, ... at most this many
    // (about 20 us). Under heavy contention, retrying at once makes every thread pull the line
    // away from the others; backing off raised the throughput of 4 producers and 4 consumers up
    // to twofold. Longer pauses gain more throughput but make single claims wait longer.
    static constexpr uint32_t MaxBackoff = 256;

    static constexpr int64_t FreeFor(int64_t Pos) noexcept { return 2 * Pos; }
    static constexpr int64_t HeldFor(int64_t Pos) noexcept { return 2 * Pos + 1; }

    // One position whose slot sequence is 2 pos + Offset (free, or held), moved past with one
    // compare-exchange; false when the slot is not ready (the ring is full, or empty).
    template <int64_t Offset>
    bool TryClaimOne(std::atomic<int64_t>& Position, TSleepers& Other, TClaim& Claim) noexcept {
        int64_t pos = Position.load(std::memory_order_relaxed);
        uint32_t backoff = 1;
        for (;;) {
            const int64_t diff = SequenceOf(pos).load(std::memory_order_acquire) - (2 * pos + Offset);
            if (diff == 0) {
                if (Position.compare_exchange_weak(pos, pos + 1, std::memory_order_seq_cst,
                                                   std::memory_order_relaxed)) {
                    Claim = {pos, 1, Other.Waiters.load(std::memory_order_seq_cst)};
                    return true;
                }
                KTQueueDetail::Pause(backoff); // lets the winner go on with the line in its cache
                backoff = std::min(backoff * 2, MaxBackoff);
            } else if (diff < 0) {
                return false;
            } else {
                pos = Position.load(std::memory_order_relaxed); // another thread took pos
            }
        }
    }
    bool TryClaimAdd(TClaim& Claim) noexcept { return TryClaimOne<FreeFor(0)>(FTail, FConsumerSleep, Claim); }
    bool TryClaimTake(TClaim& Claim) noexcept {
        return TryClaimOne<HeldFor(0)>(FHead, FProducerSleep, Claim);
    }
    bool TryClaimRange(int64_t Count, TClaim& Claim) noexcept;
    bool ClaimAddWaiting(TClaim& Claim, int32_t TimeoutMS);
    bool ClaimTakeWaiting(TClaim& Claim, int32_t TimeoutMS);
    // Retries Claim, spinning, then yielding, then asleep on Side while MaySleep says that no claim
    // it waits for is in flight; false when the time-out expired first.
    template <class TTry, class TMaySleep>
    bool WaitAndClaim(TSleepers& Side, int64_t Weight, int32_t TimeoutMS, TTry Claim, TMaySleep MaySleep);
    // Wakes Count sleepers, or all of them when a range producer is among Waiters.
    static void Wake(TSleepers& Side, int64_t Waiters, int64_t Count) noexcept;

    int32_t FCapacity;
    int64_t FMask;
    std::byte* FSlotBytes = nullptr;
    size_t FSlotStride = 0;
    alignas(64) std::atomic<int64_t> FHead{0};
    alignas(64) std::atomic<int64_t> FTail{0};
    TSleepers FConsumerSleep;
    TSleepers FProducerSleep;
};

// ---- The queue --------------------------------------------------------------------------------

// T needs a default value (what a failed TryTake leaves), and moves that cannot throw. Values still
// queued are destroyed with the queue. The operations are reached through the interfaces.
template <class T>
class TBoundedQueue final : public TBoundedQueueCore, public IBoundedQueue<T>, public IUntypedQueue {
    static_assert(std::is_default_constructible_v<T>, "a queued type needs a default value");
    static_assert(std::is_nothrow_move_constructible_v<T> && std::is_nothrow_move_assignable_v<T> &&
                      std::is_nothrow_destructible_v<T>,
                  "queued values move in and out of claimed slots, where nothing may throw");

public:
    explicit TBoundedQueue(int32_t MinCapacity)
        : TBoundedQueueCore(MinCapacity), FSlots(new TSlot[Capacity()]) {
        BindSlots(&FSlots[0].Sequence, sizeof(TSlot));
    }
    ~TBoundedQueue() override {
        for (int64_t pos = HeadPos(); pos < TailPos(); ++pos)
            if (HoldsValue(pos))
                ValueAt(pos).~T();
    }

    static std::shared_ptr<IBoundedQueue<T>> New(int32_t MinCapacity) {
        return std::make_shared<TBoundedQueue>(MinCapacity);
    }

private:
    struct TSlot {
        std::atomic<int64_t> Sequence{0};
        alignas(T) std::byte Storage[sizeof(T)];
    };
    static_assert(std::is_standard_layout_v<TSlot>, "the core finds a slot's sequence at its start");

    std::byte* StorageAt(int64_t Pos) const noexcept { return static_cast<TSlot*>(SlotOf(Pos))->Storage; }
    T& ValueAt(int64_t Pos) const noexcept { return *std::launder(reinterpret_cast<T*>(StorageAt(Pos))); }

    // ---- Typed face ----
    int32_t GetCapacity() const override { return Capacity(); }
    int32_t GetCount() const override { return Count(); }
    bool GetIsEmpty() const override { return Count() == 0; }
    bool GetIsFull() const override { return Count() >= Capacity(); }
    int32_t CapacityLimit() const override { return Capacity(); }

    bool TryAddWith(size_t Count, int32_t TimeoutMS, typename IQueue<T>::TFill Fill, void* Context) override {
        if (Count == 0)
            return true;
        if (Count > static_cast<size_t>(Capacity()))
            return false; // can never fit: waiting would not help
        TClaim claim;
        if (Count == 1) {
            if (!ClaimAdd(claim, TimeoutMS))
                return false;
            Fill(Context, 0, StorageAt(claim.First));
            MarkPublished(claim.First);
        } else {
            if (!ClaimRange(static_cast<int64_t>(Count), claim, TimeoutMS))
                return false;
            for (size_t i = 0; i < Count; ++i) {
                const int64_t pos = claim.First + static_cast<int64_t>(i);
                AwaitFree(pos);
                Fill(Context, i, StorageAt(pos));
                MarkPublished(pos);
            }
        }
        FinishAdd(claim);
        return true;
    }

    bool TryTake(T& Value, int32_t TimeoutMS) override {
        TClaim claim;
        if (!ClaimTake(claim, TimeoutMS)) {
            Value = T();
            return false;
        }
        T& slot = ValueAt(claim.First);
        Value = std::move(slot);
        slot.~T();
        MarkReleased(claim.First);
        FinishTake(claim);
        return true;
    }

    void Drain(std::vector<T>& Values) override {
        Values.clear();
        TClaim claim;
        ClaimAll(claim, [&Values](int64_t N) { Values.reserve(static_cast<size_t>(N)); });
        for (int64_t pos = claim.First; pos < claim.First + claim.Count; ++pos) {
            AwaitPublished(pos);
            T& slot = ValueAt(pos);
            Values.push_back(std::move(slot)); // reserved: cannot throw
            slot.~T();
            MarkReleased(pos);
        }
        FinishTake(claim);
    }

    // ---- Untyped face ----
    void Add(const void* Value) override {
        if (!TryAdd(Value, -1))
            KTQueueDetail::RaiseQueueFull();
    }
    void AddRange(const void* Values, int32_t Count) override {
        if (!TryAddRange(Values, Count, -1))
            KTQueueDetail::RaiseQueueFull();
    }
    bool TryAdd(const void* Value, int32_t TimeoutMS) override { return TryAddRange(Value, 1, TimeoutMS); }
    bool TryAddRange(const void* Values, int32_t Count, int32_t TimeoutMS) override {
        if (Count < 0)
            RaiseInvalidArgument(u"TBoundedQueue.TryAddRange", u"Count", u"negative");
        if constexpr (std::is_copy_constructible_v<T>) {
            const std::span<const T> values(static_cast<const T*>(Values), static_cast<size_t>(Count));
            return Count == 1 ? Typed().TryAdd(values[0], TimeoutMS) : Typed().TryAddRange(values, TimeoutMS);
        } else {
            RaiseNotSupported(u"TBoundedQueue.TryAddRange", u"the queued type cannot be copied");
        }
    }
    void Take(void* Value) override { Typed().Take(*static_cast<T*>(Value)); }
    bool TryTake(void* Value, int32_t TimeoutMS) override {
        return Typed().TryTake(*static_cast<T*>(Value), TimeoutMS);
    }
    void Drain(void* Values) override { Typed().Drain(*static_cast<std::vector<T>*>(Values)); }
    // The typed face, whose names the untyped overrides hide here.
    IQueue<T>& Typed() noexcept { return *this; }

    std::unique_ptr<TSlot[]> FSlots;
};
