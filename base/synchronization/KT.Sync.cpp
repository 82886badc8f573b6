#include "base/synchronization/KT.Sync.h"

#include "base/core/KT.Exceptions.h"

#include <algorithm>
#include <chrono>
#include <pthread.h>
#include <random>
#include <sched.h>
#include <thread>
#include <unistd.h>

// ---- Thread ids -------------------------------------------------------------------------------

namespace {

thread_local uint32_t CachedThreadId = 0;

// A forked child's thread has a new id; forget the one copied from the parent.
[[maybe_unused]] const int ForkHandlerInstalled =
    pthread_atfork(nullptr, nullptr, [] { CachedThreadId = 0; });

} // namespace

uint32_t GetCurrentThreadId() noexcept {
    if (CachedThreadId == 0)
        CachedThreadId = static_cast<uint32_t>(gettid());
    return CachedThreadId;
}

// ---- TSpinWait --------------------------------------------------------------------------------

namespace {

inline void CpuPause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#else
    std::this_thread::yield();
#endif
}

} // namespace

void TSpinWait::SpinOnce() noexcept {
    constexpr uint32_t SpinRounds = 10;
    if (FCount < SpinRounds) {
        for (uint32_t i = 0, n = 1u << FCount; i < n; ++i)
            CpuPause();
    } else if ((FCount - SpinRounds) % 20 == 19) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else {
        sched_yield();
    }
    if (FCount < 0x7FFFFFFF)
        ++FCount;
}

// ---- TMonitorLock -----------------------------------------------------------------------------

void TMonitorLock::Entered() noexcept {
    if (FCount++ == 0)
        FOwner.store(GetCurrentThreadId(), std::memory_order_relaxed);
}

void TMonitorLock::Enter() {
    FMutex.lock();
    Entered();
}

bool TMonitorLock::TryEnter() {
    if (!FMutex.try_lock())
        return false;
    Entered();
    return true;
}

bool TMonitorLock::TryEnter(int32_t TimeoutMS) {
    if (TimeoutMS < 0) {
        Enter();
        return true;
    }
    if (TimeoutMS == 0)
        return TryEnter();
    if (!FMutex.try_lock_until(TWaitDeadline(TimeoutMS).End()))
        return false;
    Entered();
    return true;
}

void TMonitorLock::Leave() {
    if (!IsOwner())
        throw TraceRaise(EMonitorLockException());
    if (--FCount == 0)
        FOwner.store(0, std::memory_order_relaxed);
    FMutex.unlock();
}

// ---- TOneTimeEvent ----------------------------------------------------------------------------

std::shared_ptr<IOneTimeEvent> TOneTimeEvent::New() {
    return KT::MakeShared<TOneTimeEvent>();
}

// Freed with the object rather than at Dispose, so that a waiter that still holds a reference
// never wakes on a freed event.
TOneTimeEvent::~TOneTimeEvent() {
    delete FEvent.load();
}

void TOneTimeEvent::Signal() {
    // A waiter may wake on the flag and drop the last reference while this call still has the
    // event to set: hold one for the duration.
    const auto keepAlive = weak_from_this().lock();
    // The flag is written before the event is read; WaitFor installs before it re-reads the flag.
    FFlag.exchange(1);
    if (TSysEvent* event = FEvent.load())
        event->Set();
}

TSysEvent& TOneTimeEvent::EnsureEvent() {
    if (TSysEvent* event = FEvent.load())
        return *event;
    auto made = std::make_unique<TSysEvent>(true, false);
    TSysEvent* expected = nullptr;
    if (!FEvent.compare_exchange_strong(expected, made.get()))
        return *expected; // another waiter installed one; ours goes
    // A Signal that ran before the install found no event to set.
    if (FFlag.load() != 0)
        made->Set();
    return *made.release();
}

bool TOneTimeEvent::WaitFor(int32_t TimeoutMS) {
    if (FFlag.load() != 0)
        return true;
    if (TimeoutMS == 0)
        return false;
    TSysEvent& event = EnsureEvent();
    if (FFlag.load() != 0)
        return true;
    return event.WaitFor(TimeoutMS) == WAIT_OBJECT_0;
}

// ---- KT::Sync::TEvent, KT::Sync::TMutex -------------------------------------------------------

namespace KT::Sync {

TEvent::TEvent(TEventReset Reset) : FEvent(Reset == TEventReset::Manual, false) {}

std::shared_ptr<IEvent> TEvent::New(TEventReset Reset) {
    return KT::MakeShared<TEvent>(Reset);
}

std::shared_ptr<IMutex> TMutex::New() {
    return KT::MakeShared<TMutex>();
}

} // namespace KT::Sync

// ---- TLockScope -------------------------------------------------------------------------------

TLockScope::TLockScope(std::function<void()> OnUnlock, std::shared_ptr<IInterface> Owner)
    : FOnUnlock(std::move(OnUnlock)), FOwner(std::move(Owner)) {}

std::shared_ptr<ILockScope> TLockScope::New(std::function<void()> OnUnlock,
                                            std::shared_ptr<IInterface> Owner) {
    return KT::MakeShared<TLockScope>(std::move(OnUnlock), std::move(Owner));
}

void TLockScope::Unlock() {
    int32_t armed = 0;
    if (!FDone.compare_exchange_strong(armed, 1))
        return;
    // Only the caller that flipped FDone gets here; the action and owner go even when it raises.
    auto action = std::move(FOnUnlock);
    auto owner = std::move(FOwner);
    FOnUnlock = nullptr;
    if (action)
        action();
}

// ---- TSpinLock --------------------------------------------------------------------------------

bool TSpinLock::Lock(int32_t TimeoutMS) noexcept {
    if (TimeoutMS == 0)
        return TryLock();
    const TWaitDeadline deadline(TimeoutMS);
    TSpinWait spin;
    while (!TryLock()) {
        if (deadline.Expired())
            return false;
        spin.SpinOnce();
    }
    return true;
}

// ---- TRWLock ----------------------------------------------------------------------------------

void TRWLock::BeginRead() {
    if (IsWriteOwner())
        ++FOwnerReadDepth;
    else
        FLock.lock_shared();
}

bool TRWLock::BeginRead(int32_t TimeoutMS) {
    if (IsWriteOwner()) {
        ++FOwnerReadDepth;
        return true;
    }
    if (TimeoutMS < 0) {
        FLock.lock_shared();
        return true;
    }
    if (TimeoutMS == 0)
        return FLock.try_lock_shared();
    return FLock.try_lock_shared_until(TWaitDeadline(TimeoutMS).End());
}

void TRWLock::EndRead() {
    if (!IsWriteOwner()) {
        FLock.unlock_shared();
        return;
    }
    if (FOwnerReadDepth <= 0)
        throw TraceRaise(EInternalException(u"TRWLock.EndRead", u"no outstanding read lock"));
    --FOwnerReadDepth;
}

void TRWLock::BecomeWriteOwner() noexcept {
    FWriteOwner.store(GetCurrentThreadId(), std::memory_order_relaxed);
    FWriteDepth = 1;
}

void TRWLock::BeginWrite() {
    if (IsWriteOwner()) {
        ++FWriteDepth;
        return;
    }
    FLock.lock();
    BecomeWriteOwner();
}

bool TRWLock::BeginWrite(int32_t TimeoutMS) {
    if (IsWriteOwner()) {
        ++FWriteDepth;
        return true;
    }
    bool locked = true;
    if (TimeoutMS < 0)
        FLock.lock();
    else if (TimeoutMS == 0)
        locked = FLock.try_lock();
    else
        locked = FLock.try_lock_until(TWaitDeadline(TimeoutMS).End());
    if (locked)
        BecomeWriteOwner();
    return locked;
}

void TRWLock::EndWrite() {
    if (!IsWriteOwner())
        throw TraceRaise(EInternalException(u"TRWLock.EndWrite", u"called by non-owner"));
    // Checked before anything changes, so the owner can close its reads and end the write again.
    if (FWriteDepth == 1 && FOwnerReadDepth != 0)
        throw TraceRaise(EInternalException(u"TRWLock.EndWrite", u"outstanding read locks"));
    if (--FWriteDepth > 0)
        return;
    FWriteOwner.store(0, std::memory_order_relaxed);
    FLock.unlock();
}

// ---- TReentryGuard ----------------------------------------------------------------------------

namespace {

struct TActiveKeys {
    const void* Keys[TReentryGuard::MaxKeys];
    int32_t Count = 0;
};

thread_local TActiveKeys ActiveKeys;

} // namespace

bool TReentryGuard::TryEnter(const void* Key) {
    if (Key == nullptr)
        RaiseKTError(u"TReentryGuard.TryEnter: Key is nil");
    if (FIndex != -1)
        RaiseKTError(u"TReentryGuard.TryEnter: guard is already holding a key");
    TActiveKeys& active = ActiveKeys;
    if (std::find(active.Keys, active.Keys + active.Count, Key) != active.Keys + active.Count)
        return false;
    if (active.Count >= MaxKeys)
        RaiseKTErrorFmt(u"TReentryGuard.TryEnter: runaway nesting - %d distinct keys active on one thread",
                        {MaxKeys});
    active.Keys[active.Count] = Key;
    FKey = Key;
    FIndex = active.Count++;
    return true;
}

void TReentryGuard::Leave() noexcept {
    if (FIndex == -1)
        return;
    // A guard left out of order may find its key already dropped by an outer guard's Leave;
    // it must then not raise the count again and bring back stale keys.
    TActiveKeys& active = ActiveKeys;
    if (FIndex < active.Count && active.Keys[FIndex] == FKey)
        active.Count = FIndex;
    FIndex = -1;
    FKey = nullptr;
}

// ---- KTWait -----------------------------------------------------------------------------------

namespace KTWait {

namespace {

// 0..Max inclusive.
int32_t RandomUpTo(int32_t Max) {
    if (Max <= 0)
        return 0;
    thread_local std::minstd_rand engine(std::random_device{}() ^ GetCurrentThreadId());
    return std::uniform_int_distribution<int32_t>(0, Max)(engine);
}

void SleepMS(int64_t MS) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max<int64_t>(MS, 0)));
}

// The common loop: NextDelay gives the length of each sleep in turn.
template <class F>
bool WaitUntil(const TCondition& Condition, int32_t TimeoutMS, F NextDelay) {
    if (TimeoutMS == 0)
        return Condition();
    const TWaitDeadline deadline(TimeoutMS);
    for (;;) {
        if (Condition())
            return true;
        SleepMS(NextDelay());
        if (deadline.Expired())
            return false;
    }
}

} // namespace

bool Backoff(const TCondition& Condition, int32_t TimeoutMS, int32_t InitialDelayMS, int32_t MaxDelayMS,
             bool Jitter) {
    int64_t delay = std::max(InitialDelayMS, 0);
    const int64_t maxDelay = std::max(MaxDelayMS, 0);
    return WaitUntil(Condition, TimeoutMS, [&] {
        const int64_t current = delay;
        delay = std::min(delay * 2, maxDelay);
        return Jitter ? current + RandomUpTo(static_cast<int32_t>(current / 2)) : current;
    });
}

bool Poll(const TCondition& Condition, int32_t TimeoutMS, int32_t MinMS, int32_t MaxMS) {
    const int32_t low = std::max(MinMS, 0);
    const int32_t spread = MaxMS > low ? MaxMS - low : 0;
    return WaitUntil(Condition, TimeoutMS, [&] { return int64_t{low} + RandomUpTo(spread); });
}

} // namespace KTWait
