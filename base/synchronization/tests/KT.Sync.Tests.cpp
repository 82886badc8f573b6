/*
 * These tests cover the in-process synchronization types: atomic cells, one-time and resettable
 * events, mutex, lock scope, spin lock, read-write lock, re-entry guard and the polling waits. The
 * usual pattern is to bring an object into a state on the test thread, then probe it from a second
 * thread that is joined before the result is read. Misuse is checked by the exact message of the
 * exception it raises. The stress tests at the end let many threads contend with bounded waits, so
 * a lost wake-up shows as a counted failure instead of a hang.
 */
#include "base/core/KT.Exceptions.h"
#include "base/synchronization/KT.Sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Gives the message of an E raised by Action, or a marker text when nothing was raised, so a
// missing exception fails the comparison with the expected message. Exceptions of other types pass
// through.
template <class E>
std::u16string RaisedMessage(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const E& e) {
        return e.Message();
    }
    return u"<nothing raised>";
}

// Runs Action on another thread and waits for it.
void OnOtherThread(const std::function<void()>& Action) {
    // The join makes results written through captured references ready to read on return. An
    // exception that leaves Action would end the process, so tests that expect one catch it inside
    // the action.
    std::thread(Action).join();
}

// ---- Atomic cells ----

// Op: TryIncIf, TryDecIf (Arg is the count) or TrySetIf (Arg is the new value), over Min..Max.
TEST(KTSyncAtomicInt, ConditionalUpdatesTable) {
    enum class TOp { IncIf, DecIf, SetIf };
    struct TCase {
        TOp Op;
        int32_t Start, Min, Max, Arg;
        bool Result;
        int32_t Old, After;
    };
    // clang-format off
    const TCase cases[] = {
        {TOp::IncIf,  5, 0,         9,   1, true,   5,  6},
        {TOp::IncIf, 10, 0,         9,   1, false, 10, 10}, // above Max: untouched, old value reported
        {TOp::IncIf, -1, 0,         9,   3, false, -1, -1},
        {TOp::IncIf,  9, 0,         9,   3, true,   9, 12}, // the range applies to the old value
        {TOp::DecIf,  1, 1,         100, 1, true,   1,  0},
        {TOp::DecIf,  0, 1,         100, 1, false,  0,  0},
        {TOp::SetIf,  7, INT32_MIN, 7,  42, true,   7, 42},
        {TOp::SetIf,  8, INT32_MIN, 7,  42, false,  8,  8},
    };
    // clang-format on
    for (const auto& c : cases) {
        TAtomicInt cell(c.Start);
        // No case expects this value, so a call that fails to report the old value is caught even
        // when the update is refused.
        int32_t old = 12345;
        const bool result = c.Op == TOp::IncIf   ? cell.TryIncIf(c.Min, c.Max, old, c.Arg)
                            : c.Op == TOp::DecIf ? cell.TryDecIf(c.Min, c.Max, old, c.Arg)
                                                 : cell.TrySetIf(c.Min, c.Max, old, c.Arg);
        const auto where = testing::Message() << "case starting at " << c.Start << ", op " << int(c.Op);
        EXPECT_EQ(result, c.Result) << where;
        EXPECT_EQ(old, c.Old) << where;
        EXPECT_EQ(cell.Value(), c.After) << where;
    }
}

TEST(KTSyncAtomicInt, PlainOperationsAnswerAsDocumented) {
    TAtomicInt cell(3);
    EXPECT_EQ(cell.Inc(), 4);
    // From here the value goes 4, -1, 9, 2, 3: the calls that return false leave it alone, and
    // Exchange reports the 9 it replaces.
    EXPECT_EQ(cell.Dec(5), -1);
    EXPECT_TRUE(cell.LessThan(0));
    EXPECT_TRUE(cell.GreaterThan(-2));
    EXPECT_TRUE(cell.Equal(-1));
    EXPECT_FALSE(cell.TrySet(0, 9));
    EXPECT_TRUE(cell.TrySet(-1, 9));
    EXPECT_EQ(cell.Exchange(2), 9);
    EXPECT_FALSE(cell.TrySetIfNot(2));
    EXPECT_TRUE(cell.TrySetIfNot(3));
    EXPECT_EQ(cell.Value(), 3);
    // Arithmetic wraps instead of overflowing.
    TAtomicInt top(INT32_MAX);
    EXPECT_EQ(top.Inc(), INT32_MIN);
}

TEST(KTSyncAtomicInt64, CountIsSignExtendedAndValuesAre64Bit) {
    TAtomicInt64 cell(int64_t{1} << 40);
    // The count has to keep its sign when widened: -1 taken as an unsigned 32-bit number would add
    // 4294967295 instead of taking one away.
    EXPECT_EQ(cell.Inc(-1), (int64_t{1} << 40) - 1);
    int64_t old = 0;
    // Decreasing by -2 raises the value by two, from 2^40 - 1 to 2^40 + 1, while old keeps the
    // value from before.
    EXPECT_TRUE(cell.TryDecIf(int64_t{1} << 39, int64_t{1} << 41, old, -2));
    EXPECT_EQ(old, (int64_t{1} << 40) - 1);
    EXPECT_EQ(cell.Value(), (int64_t{1} << 40) + 1);
    // The value is far above the range, but its low 32 bits are just 1, so a comparison cut to 32
    // bits would wrongly accept it.
    EXPECT_FALSE(cell.TryIncIf(0, INT32_MAX, old, 1));
}

TEST(KTSyncAtomicBool, TrySetOnlyFromTheExpectedValue) {
    TAtomicBool flag;
    // The expected value comes first and the new one second; the flag starts false, so expecting
    // true is refused.
    EXPECT_FALSE(flag.TrySet(true, false));
    EXPECT_TRUE(flag.TrySet(false, true));
    EXPECT_TRUE(flag.Value());
    EXPECT_TRUE(flag.Exchange(false));
    EXPECT_FALSE(flag.Value());
}

// ---- Signals ----

TEST(KTSyncOneTimeEvent, UnsignalledZeroWaitFailsAndSignalHoldsForever) {
    auto event = TOneTimeEvent::New();
    EXPECT_FALSE(event->WaitFor(0));
    EXPECT_FALSE(event->WaitFor(5));
    EXPECT_FALSE(event->IsSignaled());
    event->Signal();
    // A repeated signal must be harmless and leave the event set.
    event->Signal();
    EXPECT_TRUE(event->IsSignaled());
    EXPECT_TRUE(event->WaitFor(0));
    EXPECT_TRUE(event->WaitFor(-1));
    EXPECT_TRUE(event->WaitFor(10));
}

TEST(KTSyncOneTimeEvent, SignalRacingTheFirstWaitNeverLosesTheWakeUp) {
    // A fresh event and thread in each round let the signal fall before, during or after the start
    // of the wait. The event holds its signal, so each order must succeed.
    for (int round = 0; round < 300; ++round) {
        auto event = TOneTimeEvent::New();
        std::thread signaller([&] { event->Signal(); });
        EXPECT_TRUE(event->WaitFor(5000)) << "round " << round;
        signaller.join();
    }
}

TEST(KTSyncEvent, AutoEventAnswersIsSignaledOnce) {
    auto event = KT::Sync::TEvent::New(TEventReset::Auto);
    EXPECT_FALSE(event->IsSignaled());
    event->Signal();
    EXPECT_TRUE(event->IsSignaled());
    // The query itself takes the signal of an auto event, so asking a second time finds it gone.
    EXPECT_FALSE(event->IsSignaled());
}

TEST(KTSyncEvent, ManualEventStaysSetUntilReset) {
    auto event = KT::Sync::TEvent::New(TEventReset::Manual);
    event->Signal();
    EXPECT_TRUE(event->IsSignaled());
    EXPECT_TRUE(event->WaitFor(0));
    EXPECT_TRUE(event->WaitFor(-1));
    event->Reset();
    EXPECT_FALSE(event->WaitFor(0));
}

TEST(KTSyncEvent, AutoEventWakesOneWaiterPerSignal) {
    auto event = KT::Sync::TEvent::New(TEventReset::Auto);
    auto firstWoke = TOneTimeEvent::New();
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back([&] {
            if (event->WaitFor(5000)) {
                // Counted before firstWoke is signalled, so the test thread is sure to see the
                // count once its wait returns.
                ++woken;
                firstWoke->Signal();
            }
        });
    event->Signal();
    // Waits until a waiter has taken the signal. Without this the test thread's own wait below
    // could take it and the count would be wrong.
    ASSERT_TRUE(firstWoke->WaitFor(5000));
    EXPECT_FALSE(event->WaitFor(50)); // the signal was taken by exactly one waiter
    EXPECT_EQ(woken.load(), 1);
    // The second signal frees the waiter that is still blocked, which brings the count to 2 after
    // the joins.
    event->Signal();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(woken.load(), 2);
}

TEST(KTSyncEvent, BoundedWaitOnAnUnsetEventTimesOutOnTheMonotonicClock) {
    auto event = KT::Sync::TEvent::New(TEventReset::Manual);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(event->WaitFor(30));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

// ---- TMutex and TLockScope ----

TEST(KTSyncMutex, OwnerReentersAndOthersWaitUntilTheLastUnlock) {
    auto mutex = KT::Sync::TMutex::New();
    ASSERT_TRUE(mutex->Lock(-1));
    // The owner is now two levels deep, so the first Unlock below leaves one level and other
    // threads stay out.
    ASSERT_TRUE(mutex->TryLock());
    // Starts as the opposite of the expected answer, so a probe that stored nothing would be
    // noticed.
    bool other = true;
    OnOtherThread([&] { other = mutex->Lock(20); });
    EXPECT_FALSE(other);
    mutex->Unlock();
    OnOtherThread([&] { other = mutex->TryLock(); });
    EXPECT_FALSE(other);
    mutex->Unlock();
    OnOtherThread([&] {
        other = mutex->Lock(0);
        mutex->Unlock();
    });
    EXPECT_TRUE(other);
}

TEST(KTSyncMutex, UnlockByANonOwnerRaisesAndKeepsTheLock) {
    auto mutex = KT::Sync::TMutex::New();
    mutex->Lock(-1);
    std::u16string message;
    // The message is collected inside the thread, since the exception must not leave the thread
    // function.
    OnOtherThread([&] { message = RaisedMessage<EMonitorLockException>([&] { mutex->Unlock(); }); });
    EXPECT_EQ(message, u"Object lock not owned");
    bool other = true;
    OnOtherThread([&] { other = mutex->TryLock(); });
    EXPECT_FALSE(other);
    // As a lock scope, Unlock releases the owner's level.
    std::dynamic_pointer_cast<ILockScope>(mutex)->Unlock();
    OnOtherThread([&] {
        other = mutex->TryLock();
        mutex->Unlock();
    });
    EXPECT_TRUE(other);
}

TEST(KTSyncLockScope, ActionRunsOnceWhicheverWayTheScopeEnds) {
    int runs = 0;
    auto scope = TLockScope::New([&] { ++runs; });
    scope->Unlock();
    scope->Unlock();
    // Dispose and the destruction that follows are two more ways to end the scope; both must find
    // the action already done.
    std::dynamic_pointer_cast<IDisposable>(scope)->Dispose();
    scope.reset();
    EXPECT_EQ(runs, 1);

    // The returned pointer is a temporary that dies at the end of this statement, and its
    // destruction runs the action.
    TLockScope::New([&] { ++runs; }); // dropped without Unlock
    EXPECT_EQ(runs, 2);
}

TEST(KTSyncLockScope, OwnerLivesUntilTheActionRan) {
    auto owner = TOneTimeEvent::New();
    std::weak_ptr<IOneTimeEvent> watch = owner;
    auto scope = TLockScope::New([] {}, owner);
    // After this the scope holds the last reference to the owner, so the weak pointer shows
    // exactly when the scope lets go.
    owner.reset();
    EXPECT_FALSE(watch.expired());
    scope->Unlock();
    // The owner is released by Unlock itself, while the scope object still exists.
    EXPECT_TRUE(watch.expired());
}

TEST(KTSyncLockScope, RaisingActionStillCountsAsDone) {
    int runs = 0;
    auto scope = TLockScope::New([&] {
        ++runs;
        throw TraceRaise(EKTException(u"unlock failed"));
    });
    EXPECT_EQ(RaisedMessage<EKTException>([&] { scope->Unlock(); }), u"unlock failed");
    // Must neither run the action again nor raise, although the first attempt ended in an
    // exception.
    scope->Unlock();
    EXPECT_EQ(runs, 1);
}

// ---- TSpinLock ----

TEST(KTSyncSpinLock, HeldLockRefusesTriesAndBoundedLocks) {
    TSpinLock lock;
    ASSERT_TRUE(lock.TryLock());
    // The spin lock does not count re-entry: even the thread that holds it is refused.
    EXPECT_FALSE(lock.TryLock());
    EXPECT_FALSE(lock.Lock(0));
    EXPECT_FALSE(lock.Lock(10));
    lock.Unlock();
    EXPECT_TRUE(lock.Lock(10));
    lock.Unlock();
}

// ---- TRWLock ----

TEST(KTSyncRWLock, WriterNestsWritesAndReadsWithoutBlocking) {
    TRWLock lock;
    lock.BeginWrite();
    EXPECT_TRUE(lock.IsWriteOwner());
    EXPECT_TRUE(lock.BeginWrite(0));
    // Adds a read to the two open write levels; the next line opens a second read. Both reads are
    // closed before the first EndWrite, which takes the writes from two levels to one.
    EXPECT_TRUE(lock.TryBeginRead());
    lock.BeginRead();
    lock.EndRead();
    lock.EndRead();
    lock.EndWrite();
    EXPECT_TRUE(lock.IsWriteOwner());
    bool other = true;
    OnOtherThread([&] { other = lock.BeginRead(10); });
    EXPECT_FALSE(other);
    lock.EndWrite();
    EXPECT_FALSE(lock.IsWriteOwner());
    // Owner id 0 stands for a lock that no thread holds for writing.
    EXPECT_EQ(lock.WriteOwner(), 0u);
    OnOtherThread([&] {
        other = lock.TryBeginWrite();
        lock.EndWrite();
    });
    EXPECT_TRUE(other);
}

TEST(KTSyncRWLock, ReadersShareAndKeepWritersOut) {
    TRWLock lock;
    ASSERT_TRUE(lock.BeginRead(0));
    bool read = false;
    bool write = true;
    OnOtherThread([&] {
        read = lock.TryBeginRead();
        if (read)
            lock.EndRead();
        // The probe has closed its own read by now, so the writer is kept out by the test thread's
        // read alone.
        write = lock.BeginWrite(10);
    });
    EXPECT_TRUE(read);
    EXPECT_FALSE(write);
    lock.EndRead();
}

TEST(KTSyncRWLock, EndWriteWithAnOpenOwnerReadRaisesAndLeavesTheLockRecoverable) {
    TRWLock lock;
    lock.BeginWrite();
    lock.BeginRead();
    EXPECT_EQ(RaisedMessage<EInternalException>([&] { lock.EndWrite(); }),
              u"TRWLock.EndWrite: internal error - outstanding read locks");
    // Nothing changed: the owner closes its read and ends the write for real.
    EXPECT_TRUE(lock.IsWriteOwner());
    lock.EndRead();
    lock.EndWrite();
    // A second thread taking the write lock proves that the refused EndWrite left no level behind;
    // the owner could re-enter and would prove nothing.
    bool other = false;
    OnOtherThread([&] {
        other = lock.TryBeginWrite();
        lock.EndWrite();
    });
    EXPECT_TRUE(other);
}

TEST(KTSyncRWLock, EndWriteFromAnotherThreadRaises) {
    TRWLock lock;
    lock.BeginWrite();
    std::u16string message;
    OnOtherThread([&] { message = RaisedMessage<EInternalException>([&] { lock.EndWrite(); }); });
    EXPECT_EQ(message, u"TRWLock.EndWrite: internal error - called by non-owner");
    EXPECT_TRUE(lock.IsWriteOwner());
    lock.EndWrite();
}

TEST(KTSyncRWLock, OwnerEndReadWithoutAReadRaises) {
    TRWLock lock;
    lock.BeginWrite();
    EXPECT_EQ(RaisedMessage<EInternalException>([&] { lock.EndRead(); }),
              u"TRWLock.EndRead: internal error - no outstanding read lock");
    lock.EndWrite();
}

// ---- TReentryGuard ----

TEST(KTSyncReentryGuard, SameKeyIsRefusedOnTheSameThreadOnly) {
    // The guard goes by the address of the key; its value plays no part.
    int key = 0;
    TReentryGuard outer;
    ASSERT_TRUE(outer.TryEnter(&key));
    TReentryGuard inner;
    EXPECT_FALSE(inner.TryEnter(&key));
    bool other = false;
    OnOtherThread([&] {
        // This guard gives its key back on destruction, before its thread ends.
        TReentryGuard guard;
        other = guard.TryEnter(&key);
    });
    EXPECT_TRUE(other);
    outer.Leave();
    // A refused guard holds nothing, so the same object may try again once the key is free.
    EXPECT_TRUE(inner.TryEnter(&key));
}

TEST(KTSyncReentryGuard, LeaveDropsLaterKeysToo) {
    int a = 0, b = 0;
    TReentryGuard first;
    TReentryGuard second;
    ASSERT_TRUE(first.TryEnter(&a));
    ASSERT_TRUE(second.TryEnter(&b));
    // Key b was entered after a on this thread, so leaving a drops both, although second has not
    // been left yet.
    first.Leave();
    {
        // The inner block ends the probe and gives b back before the next steps.
        TReentryGuard probe;
        EXPECT_TRUE(probe.TryEnter(&b));
    }
    // Leaving the guard whose key was already dropped must not bring stale keys back.
    second.Leave();
    TReentryGuard again;
    EXPECT_TRUE(again.TryEnter(&a));
    EXPECT_TRUE(TReentryGuard().TryEnter(&b));
}

TEST(KTSyncReentryGuard, ArgumentAndStateErrors) {
    TReentryGuard guard;
    EXPECT_EQ(RaisedMessage<EKTException>([&] { guard.TryEnter(nullptr); }),
              u"TReentryGuard.TryEnter: Key is nil");
    int key = 0, other = 0;
    // The nil key was refused without marking the guard as used, so it can still take this one.
    ASSERT_TRUE(guard.TryEnter(&key));
    EXPECT_EQ(RaisedMessage<EKTException>([&] { guard.TryEnter(&other); }),
              u"TReentryGuard.TryEnter: guard is already holding a key");
}

TEST(KTSyncReentryGuard, The257thDistinctKeyOnOneThreadRaises) {
    // One guard and one key more than the limit of 256. The loop fills indexes 0 to 255, and the
    // last pair makes the attempt that raises. Neighbouring chars give distinct addresses, and the
    // vectors are not resized, so these stay put.
    std::vector<TReentryGuard> guards(TReentryGuard::MaxKeys + 1);
    std::vector<char> keys(TReentryGuard::MaxKeys + 1);
    for (int i = 0; i < TReentryGuard::MaxKeys; ++i)
        ASSERT_TRUE(guards[i].TryEnter(&keys[i]));
    EXPECT_EQ(RaisedMessage<EKTException>([&] { guards.back().TryEnter(&keys.back()); }),
              u"TReentryGuard.TryEnter: runaway nesting - 256 distinct keys active on one thread");
}

// ---- KTWait ----

TEST(KTSyncWait, ZeroTimeoutCallsTheConditionOnce) {
    int calls = 0;
    // The condition would hold from the sixth call on. The counter runs on into the Poll check,
    // where it reaches 2, so both waits have to give up after a single call.
    EXPECT_FALSE(KTWait::Backoff([&] { return ++calls > 5; }, 0, 1, 10, true));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(KTWait::Poll([&] { return ++calls > 5; }, 0, 1, 2));
    EXPECT_EQ(calls, 2);
}

TEST(KTSyncWait, WaitsUntilTheConditionHoldsOrTheTimeoutPasses) {
    int calls = 0;
    // The condition is true on the third call and not after it, so a wait that called again after
    // success would be caught by the count.
    EXPECT_TRUE(KTWait::Backoff([&] { return ++calls == 3; }, -1, 1, 4, true));
    EXPECT_EQ(calls, 3);
    calls = 0;
    EXPECT_TRUE(KTWait::Poll([&] { return ++calls == 3; }, 2000, 0, 1));
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(KTWait::Backoff([] { return false; }, 20, 1, 4, false));
    EXPECT_FALSE(KTWait::Poll([] { return false; }, 20, 1, 3));
}

// ---- Many threads ----

// 8 threads x 2000 rounds over every lock and a ping-pong of events; all waits bounded.
TEST(KTSyncStress, LocksKeepTheirInvariantsUnderContention) {
    constexpr int Threads = 8;
    constexpr int Rounds = 2000;
    TRWLock rw;
    TSpinLock spin;
    auto mutex = KT::Sync::TMutex::New();
    // Plain integers on purpose: if a lock let two threads in at once, updates could be lost and
    // the totals below would come out short.
    int64_t rwCount = 0, spinCount = 0, mutexCount = 0;
    std::atomic<int> failures{0};

    auto worker = [&](int Id) {
        for (int i = 0; i < Rounds; ++i) {
            // Every fourth round writes, shifted by the thread number so that writers meet
            // readers. Each thread writes 500 times in its 2000 rounds, which makes 4000 in all,
            // or Threads * Rounds / 4.
            if ((i + Id) % 4 == 0) {
                if (!rw.BeginWrite(5000)) {
                    ++failures;
                    continue;
                }
                rw.BeginRead(); // nested owner read
                ++rwCount;
                rw.EndRead();
                rw.EndWrite();
            } else if (rw.BeginRead(5000)) {
                // A thread that holds just a read must not be taken for the write owner.
                if (rw.IsWriteOwner())
                    ++failures;
                rw.EndRead();
            } else {
                ++failures;
            }
            if (spin.Lock(5000)) {
                ++spinCount;
                spin.Unlock();
            } else {
                ++failures;
            }
            // The second Lock has no time to wait, so it succeeds only as re-entry by the owner;
            // both levels are given back below.
            if (mutex->Lock(5000) && mutex->Lock(0)) {
                ++mutexCount;
                mutex->Unlock();
                mutex->Unlock();
            } else {
                ++failures;
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back(worker, t);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(rwCount, Threads * Rounds / 4);
    EXPECT_EQ(spinCount, Threads * Rounds);
    EXPECT_EQ(mutexCount, Threads * Rounds);
}

TEST(KTSyncStress, EventPingPongLosesNoSignal) {
    constexpr int Pairs = 4;
    constexpr int Rounds = 2000;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < Pairs; ++p) {
        auto ping = KT::Sync::TEvent::New(TEventReset::Auto);
        auto pong = KT::Sync::TEvent::New(TEventReset::Auto);
        // The events are captured by value because ping and pong go out of scope when this turn of
        // the loop ends, while the threads run on. The failure count is shared by reference.
        threads.emplace_back([=, &failures] {
            for (int i = 0; i < Rounds; ++i) {
                ping->Signal();
                // Waiting for the answer before the next ping leaves at most one signal pending in
                // each event. An auto event signalled twice before a wait would wake one waiter
                // just once, and a round would be lost.
                if (!pong->WaitFor(5000))
                    ++failures;
            }
        });
        threads.emplace_back([=, &failures] {
            for (int i = 0; i < Rounds; ++i) {
                if (!ping->WaitFor(5000))
                    ++failures;
                pong->Signal();
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
