#pragma once
// The library's synchronisation kit: atomic cells with conditional updates, waitable signals,
// re-entrant and spin locks, a reader/writer lock whose writer may nest, a lock scope that
// unlocks once, a per-thread re-entry guard and the polling waits of KTWait.
//
// Every wait takes TimeoutMS: negative waits without limit, 0 tries once without blocking,
// positive waits at most that long on the monotonic clock. An expired wait answers false and
// never raises.
#include "base/core/KT.Disposable.h"
#include "base/core/KT.SysUtils.h"
#include "base/core/KT.TypInfo.h"
#include "base/synchronization/KT.SysEvent.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>

// The kernel's id of the calling thread (never 0; the main thread's id is the process id).
uint32_t GetCurrentThreadId() noexcept;

// Leaving a monitor that the calling thread does not own.
class EMonitorLockException : public Exception {
public:
    EMonitorLockException() : Exception(u"Object lock not owned") {}
    KT_EXCEPTION_CLASS_NAME(EMonitorLockException)
};

// ---- Atomic cells -----------------------------------------------------------------------------

// One integer cell; every operation is a full barrier. Arithmetic wraps around.
template <class T>
class TAtomicCell {
public:
    constexpr TAtomicCell() noexcept = default;
    constexpr explicit TAtomicCell(T Value) noexcept : FValue(Value) {}
    TAtomicCell(const TAtomicCell&) = delete;
    TAtomicCell& operator=(const TAtomicCell&) = delete;

    T Value() const noexcept { return FValue.load(); }
    void SetValue(T Value) noexcept { FValue.store(Value); }

    bool Equal(T Value) const noexcept { return FValue.load() == Value; }
    bool GreaterThan(T Value) const noexcept { return FValue.load() > Value; }
    bool LessThan(T Value) const noexcept { return FValue.load() < Value; }

    // The new value.
    T Inc(int32_t Count = 1) noexcept { return Add(FValue.fetch_add(static_cast<T>(Count)), Count); }
    T Dec(int32_t Count = 1) noexcept {
        return Add(FValue.fetch_sub(static_cast<T>(Count)), -int64_t{Count});
    }

    // Adds Count only while the cell lies in Min..Max; OldValue is the value the decision saw.
    bool TryIncIf(T Min, T Max, T& OldValue, int32_t Count = 1) noexcept {
        return TrySetInRange(Min, Max, OldValue, [Count](T Old) { return Add(Old, Count); });
    }
    bool TryDecIf(T Min, T Max, T& OldValue, int32_t Count = 1) noexcept {
        return TrySetInRange(Min, Max, OldValue, [Count](T Old) { return Add(Old, -int64_t{Count}); });
    }
    bool TrySet(T Expected, T NewValue) noexcept {
        return FValue.compare_exchange_strong(Expected, NewValue);
    }
    bool TrySetIf(T MinOld, T MaxOld, T& OldValue, T NewValue) noexcept {
        return TrySetInRange(MinOld, MaxOld, OldValue, [NewValue](T) { return NewValue; });
    }
    // The old value.
    T Exchange(T Value) noexcept { return FValue.exchange(Value); }

protected:
    static T Add(T Value, int64_t Count) noexcept {
        using U = std::make_unsigned_t<T>;
        return static_cast<T>(static_cast<U>(Value) + static_cast<U>(Count));
    }

    template <class F>
    bool TrySetInRange(T Min, T Max, T& OldValue, F NewValueOf) noexcept {
        T old = FValue.load();
        for (;;) {
            OldValue = old;
            if (old < Min || old > Max)
                return false;
            if (FValue.compare_exchange_weak(old, NewValueOf(old)))
                return true;
        }
    }

    std::atomic<T> FValue{0};
};

class TAtomicInt : public TAtomicCell<int32_t> {
public:
    using TAtomicCell::TAtomicCell;
    // Stores NewValue unless the cell already holds it; true when it stored.
    bool TrySetIfNot(int32_t NewValue) noexcept {
        int32_t old = FValue.load();
        while (old != NewValue)
            if (FValue.compare_exchange_weak(old, NewValue))
                return true;
        return false;
    }
};

class TAtomicInt64 : public TAtomicCell<int64_t> {
public:
    using TAtomicCell::TAtomicCell;
};

class TAtomicBool {
public:
    constexpr TAtomicBool() noexcept = default;
    constexpr explicit TAtomicBool(bool Value) noexcept : FValue(Value ? 1 : 0) {}
    TAtomicBool(const TAtomicBool&) = delete;
    TAtomicBool& operator=(const TAtomicBool&) = delete;

    bool Value() const noexcept { return FValue.load() != 0; }
    void SetValue(bool Value) noexcept { FValue.store(Value ? 1 : 0); }
    // The old value.
    bool Exchange(bool Value) noexcept { return FValue.exchange(Value ? 1 : 0) != 0; }
    // True when the cell held Expected (and now holds NewValue).
    bool TrySet(bool Expected, bool NewValue) noexcept {
        int32_t expected = Expected ? 1 : 0;
        return FValue.compare_exchange_strong(expected, NewValue ? 1 : 0);
    }

private:
    std::atomic<int32_t> FValue{0};
};

// ---- Interfaces -------------------------------------------------------------------------------

class IWaitable : public virtual IDisposable {
public:
    virtual bool WaitFor(int32_t TimeoutMS) = 0;
};

class ISignal : public virtual IWaitable {
public:
    virtual bool IsSignaled() = 0;
};

class IOneTimeEvent : public virtual ISignal {
public:
    virtual void Signal() = 0;
};

class IEvent : public virtual IOneTimeEvent {
public:
    virtual void Reset() = 0;
};

// Marker of lock objects.
class ILock : public virtual IDisposable {};

class IMutex : public virtual ILock {
public:
    virtual bool TryLock() = 0;
    virtual bool Lock(int32_t TimeoutMS) = 0;
    virtual void Unlock() = 0;
};

class IRWLock : public virtual ILock {
public:
    virtual bool TryBeginRead() = 0;
    virtual bool BeginRead(int32_t TimeoutMS) = 0;
    virtual void EndRead() = 0;
    virtual bool TryBeginWrite() = 0;
    virtual bool BeginWrite(int32_t TimeoutMS) = 0;
    virtual void EndWrite() = 0;
};

class ILockScope : public virtual IInterface {
public:
    virtual void Unlock() = 0;
};

// Whether a TEvent resets itself when a wait succeeds.
enum class TEventReset : uint8_t { Auto, Manual };
KT_ENUM_INFO("KT.Sync", TEventReset, Auto, Manual)

// ---- Building blocks --------------------------------------------------------------------------

// Busy spinning that escalates to yielding and short sleeps; one object per wait.
class TSpinWait {
public:
    void SpinOnce() noexcept;

private:
    uint32_t FCount = 0;
};

// A re-entrant lock owned by the entering thread (the object monitor): only the owner may leave
// it, as often as it entered. Usable with std::lock_guard.
class TMonitorLock {
public:
    TMonitorLock() = default;
    TMonitorLock(const TMonitorLock&) = delete;
    TMonitorLock& operator=(const TMonitorLock&) = delete;

    void Enter();
    bool TryEnter();
    // Under the time-out convention.
    bool TryEnter(int32_t TimeoutMS);
    // Raises EMonitorLockException when the calling thread is not the owner.
    void Leave();
    bool IsOwner() const noexcept { return FOwner.load(std::memory_order_relaxed) == GetCurrentThreadId(); }

    void lock() { Enter(); }
    bool try_lock() { return TryEnter(); }
    void unlock() { Leave(); }

private:
    void Entered() noexcept;

    std::recursive_timed_mutex FMutex;
    std::atomic<uint32_t> FOwner{0};
    int32_t FCount = 0; // touched by the owner only
};

// ---- Signals ----------------------------------------------------------------------------------

// Goes from unsignalled to signalled once. The system event is made only when a wait must block.
class TOneTimeEvent : public TDisposable, public IOneTimeEvent {
public:
    TOneTimeEvent() = default;
    ~TOneTimeEvent() override;
    static std::shared_ptr<IOneTimeEvent> New();

    void Signal() override;
    bool IsSignaled() override { return FFlag.load() != 0; }
    bool WaitFor(int32_t TimeoutMS) override;

private:
    TSysEvent& EnsureEvent();

    std::atomic<int32_t> FFlag{0};
    std::atomic<TSysEvent*> FEvent{nullptr};
};

namespace KT::Sync {

// A resettable event; an Auto event is reset by each successful wait (IsSignaled included).
class TEvent : public TDisposable, public IEvent {
public:
    explicit TEvent(TEventReset Reset);
    static std::shared_ptr<IEvent> New(TEventReset Reset);

    void Signal() override { FEvent.Set(); }
    void Reset() override { FEvent.Reset(); }
    bool IsSignaled() override { return WaitFor(0); }
    bool WaitFor(int32_t TimeoutMS) override { return FEvent.WaitFor(TimeoutMS) == WAIT_OBJECT_0; }

private:
    TSysEvent FEvent;
};

// An in-process re-entrant lock; as a lock scope, Unlock releases one level.
class TMutex : public TDisposable, public IMutex, public ILockScope {
public:
    TMutex() = default;
    static std::shared_ptr<IMutex> New();

    bool TryLock() override { return FMonitor.TryEnter(); }
    bool Lock(int32_t TimeoutMS) override { return FMonitor.TryEnter(TimeoutMS); }
    // Raises EMonitorLockException when the calling thread does not hold the lock.
    void Unlock() override { FMonitor.Leave(); }

private:
    TMonitorLock FMonitor;
};

// A source polled for batches: WaitFor waits at most TimeoutMS for new items, answers true with
// them in Items, false (Items emptied) when none came.
template <class T>
class IWaitable : public virtual IDisposable {
public:
    virtual bool WaitFor(int32_t TimeoutMS, T& Items) = 0;
};

} // namespace KT::Sync

// Runs its unlock action exactly once: at the first Unlock, or when disposed without one.
class TLockScope : public TDisposable, public ILockScope {
public:
    TLockScope(std::function<void()> OnUnlock, std::shared_ptr<IInterface> Owner);
    static std::shared_ptr<ILockScope> New(std::function<void()> OnUnlock,
                                           std::shared_ptr<IInterface> Owner = nullptr);

    void Unlock() override;

protected:
    void DoDispose() override { Unlock(); }

private:
    std::atomic<int32_t> FDone{0};
    std::function<void()> FOnUnlock;
    std::shared_ptr<IInterface> FOwner; // kept alive until the action ran
};

// ---- Plain locks ------------------------------------------------------------------------------

// Not re-entrant, no owner.
class TSpinLock {
public:
    TSpinLock() noexcept = default;
    TSpinLock(const TSpinLock&) = delete;
    TSpinLock& operator=(const TSpinLock&) = delete;

    bool TryLock() noexcept { return FValue.exchange(1) == 0; }
    bool Lock(int32_t TimeoutMS) noexcept;
    void Unlock() noexcept { FValue.exchange(0); }

    void lock() noexcept { Lock(-1); }
    bool try_lock() noexcept { return TryLock(); }
    void unlock() noexcept { Unlock(); }

private:
    std::atomic<int32_t> FValue{0};
};

// Shared readers or one writer. The writing thread may take the write lock again and take read
// locks without waiting (each counted); a reader must not ask for the write lock.
class TRWLock {
public:
    TRWLock() noexcept = default;
    TRWLock(const TRWLock&) = delete;
    TRWLock& operator=(const TRWLock&) = delete;

    void BeginRead();
    bool BeginRead(int32_t TimeoutMS);
    bool TryBeginRead() { return BeginRead(0); }
    // Raises EInternalException when the write owner has no read open.
    void EndRead();

    void BeginWrite();
    bool BeginWrite(int32_t TimeoutMS);
    bool TryBeginWrite() { return BeginWrite(0); }
    // Raises EInternalException for a caller that is not the write owner, and for the last
    // level while the owner still holds reads; the lock is then unchanged (still held once).
    void EndWrite();

    bool IsWriteOwner() const noexcept {
        return FWriteOwner.load(std::memory_order_relaxed) == GetCurrentThreadId();
    }
    // The id of the writing thread, 0 when none.
    uint32_t WriteOwner() const noexcept { return FWriteOwner.load(std::memory_order_relaxed); }

private:
    void BecomeWriteOwner() noexcept;

    std::shared_timed_mutex FLock;
    // Written only by the thread holding the exclusive lock; others only compare it with their id.
    std::atomic<uint32_t> FWriteOwner{0};
    int32_t FWriteDepth = 0;
    int32_t FOwnerReadDepth = 0;
};

// Stops a thread from entering the same object twice: each guard holds at most one key in the
// calling thread's table of active keys.
class TReentryGuard {
public:
    static constexpr int32_t MaxKeys = 256;

    TReentryGuard() noexcept = default;
    ~TReentryGuard() { Leave(); }
    TReentryGuard(const TReentryGuard&) = delete;
    TReentryGuard& operator=(const TReentryGuard&) = delete;

    // False when the thread is already inside Key.
    bool TryEnter(const void* Key);
    // Drops this guard's key and every key entered after it on this thread.
    void Leave() noexcept;

private:
    int32_t FIndex = -1;
    const void* FKey = nullptr;
};

// ---- Polling waits ----------------------------------------------------------------------------

namespace KTWait {

using TCondition = std::function<bool()>;

// Calls Condition until it answers true, sleeping between calls: InitialDelayMS first, doubling up
// to MaxDelayMS, each sleep lengthened by up to half of it when Jitter is set.
bool Backoff(const TCondition& Condition, int32_t TimeoutMS, int32_t InitialDelayMS, int32_t MaxDelayMS,
             bool Jitter);
// The same with sleeps of MinMS to MaxMS milliseconds, picked at random.
bool Poll(const TCondition& Condition, int32_t TimeoutMS, int32_t MinMS, int32_t MaxMS);

} // namespace KTWait
