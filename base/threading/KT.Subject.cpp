/*
 * Delivers notices from subjects to their observers, either before the sending call returns or
 * later on the main thread or a pool worker. A send copies the observer list under its spin lock
 * and makes the calls from that copy, so observers run with no list lock held. Queued sends share
 * one gate per list: whoever sets it schedules a delivery, and later senders rely on that delivery
 * until it clears the gate. The typed core puts values into the list's bounded queue before it
 * starts a delivery, in synchronous mode too, and a delivery drains whatever the queue holds.
 * Suspension is checked both when sending and when draining.
 */
#include "base/threading/KT.Subject.h"

#include "base/core/KT.Types.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace {

constexpr char16_t NilCallbackMessage[] = u"TSubjectNotifier.Add: Callback is nil";
constexpr char16_t NotSuspendedMessage[] = u"Resume called when not suspended";
// The main thread, waiting for room or for a worker, runs its pending requests this often.
constexpr int32_t MainWaitSliceMS = 10;

// Raises ESubjectReentrant when this thread is already notifying the subject Key.
void EnterNotification(TReentryGuard& Guard, const void* Key) {
    if (!Guard.TryEnter(Key))
        throw TraceRaise(
            ESubjectReentrant(u"Notify called reentrantly from an observer callback - use Queue to defer"));
}

// Calls each action; every one runs, and the first failure is raised again after the last.
class TFirstError {
public:
    template <class F>
    void Run(F&& Action) {
        try {
            Action();
        } catch (...) {
            // With several failures the later ones are dropped without a log entry.
            if (!FError)
                FError = std::current_exception();
        }
    }
    void RaiseIfAny() const {
        if (FError)
            std::rethrow_exception(FError);
    }

private:
    std::exception_ptr FError;
};

// The workers that run queued deliveries to notifying-thread observers: at most MaxPoolWorkers,
// started when a task finds none idle, kept for the life of the process.
class TSubjectPool {
public:
    static TSubjectPool& Instance() {
        // Never deleted, also because the detached workers go on waiting on its mutex and
        // condition variable while static objects are destroyed.
        static auto* pool = new TSubjectPool; // tasks may be posted by threads ending after exit
        return *pool;
    }

    void Run(TThreadProcedure Task) {
        std::lock_guard lock(FLock);
        FTasks.push_back(std::move(Task));
        // At the worker limit with nobody idle the wake-up reaches no one. The task is still
        // found, because a worker tests FTasks before it sleeps.
        if (FIdle > 0 || FWorkers >= KTSubjectDetail::MaxPoolWorkers) {
            FWake.notify_one();
            return;
        }
        try {
            // The new thread blocks on FLock until Run returns, so it sees the task already queued
            // and itself counted in FWorkers.
            std::thread(&TSubjectPool::Work, this).detach();
            ++FWorkers;
        } catch (...) {
            if (FWorkers > 0)
                return; // the running workers will take the task
            // With no worker at all the task would stay in the queue while the caller is told of a
            // failure. FLock has been held since the push, so the last element is still this task.
            FTasks.pop_back();
            throw;
        }
    }

private:
    void Work() {
        pthread_setname_np(pthread_self(), "KTSubjectPool");
        std::unique_lock lock(FLock);
        for (;;) {
            // FIdle changes only under FLock. A worker that finds a task at once raises and lowers
            // it without letting go of the lock, so Run does not see it as idle.
            ++FIdle;
            FWake.wait(lock, [this] { return !FTasks.empty(); });
            --FIdle;
            TThreadProcedure task = std::move(FTasks.front());
            FTasks.pop_front();
            lock.unlock();
            RunTask(task);
            task = nullptr; // the captured subject may go here, outside the lock
            lock.lock();
        }
    }

    // An exception that left a thread's function would end the process, so failures stop here.
    static void RunTask(const TThreadProcedure& Task) noexcept {
        try {
            Task();
        } catch (...) {
            LogCurrentException(u"TSubjectNotifier", u"queued delivery failed", TLogSeverity::Error);
        }
    }

    // Guards FTasks, FWorkers and FIdle.
    std::mutex FLock;
    std::condition_variable FWake;
    std::deque<TThreadProcedure> FTasks;
    int32_t FWorkers = 0;
    int32_t FIdle = 0;
};

// Whether a wait that began at Start with TimeoutMS has run out.
bool Expired(uint64_t Start, int32_t TimeoutMS) {
    // A negative timeout does not run out and 0 has run out at the first check. With Start 1000
    // and TimeoutMS 50, tick 1049 is still in time and tick 1050 is not.
    return TimeoutMS >= 0 && GetTickCount64() - Start >= static_cast<uint64_t>(TimeoutMS);
}

[[noreturn]] void RaiseBackpressureTimeout(int32_t TimeoutMS) {
    RaiseKTErrorFmt(u"TSubjectNotifier.AddWithBackpressure: no room for the notices after %d ms",
                    {TimeoutMS});
}

// Runs Proc on a pool worker and waits for it. The main thread waits in slices and runs its
// pending requests between them, since the observers may need it.
void RunOnPoolAndWait(TThreadProcedure Proc, uint64_t Start, int32_t TimeoutMS) {
    // Shared by the waiter and the task, because the waiter may leave on a timeout while the task
    // is still running and will write here later.
    struct TState {
        std::shared_ptr<IOneTimeEvent> Done = TOneTimeEvent::New();
        std::exception_ptr Error;
    };
    auto state = std::make_shared<TState>();
    KTSubjectDetail::RunOnPool([state, Proc = std::move(Proc)] {
        try {
            Proc();
        } catch (...) {
            state->Error = std::current_exception();
        }
        // Signalled after Error is stored, so the waiter reads Error only when it is final.
        state->Done->Signal();
    });
    // WaitFor(0) merely polls; the waiting itself happens in CheckSynchronize, so the end of the
    // task may be noticed about a slice late.
    while (!state->Done->WaitFor(0)) {
        if (Expired(Start, TimeoutMS))
            RaiseBackpressureTimeout(TimeoutMS);
        CheckSynchronize(MainWaitSliceMS);
    }
    if (state->Error)
        std::rethrow_exception(state->Error);
}

} // namespace

void KTSubjectDetail::RunOnPool(TThreadProcedure Task) {
    TSubjectPool::Instance().Run(std::move(Task));
}

// ---- TObserverSlot, TObserverList -------------------------------------------------------------

std::shared_ptr<IObserverSlot> TObserverSlot::New(TCallbackRef Callback) {
    return std::make_shared<TObserverSlot>(std::move(Callback));
}

bool TObserverSlot::TryGetCallback(TCallbackRef& Callback) {
    // The flag is read just before each call rather than when the snapshot is taken, which is how
    // a Kill reaches deliveries that are already queued.
    if (IsAlive()) {
        Callback = FCallback;
        return true;
    }
    // Callers reuse one variable for a whole loop; clearing it lets go of the previous observer's
    // callback.
    Callback = nullptr;
    return false;
}

std::shared_ptr<IObserverSlot> TObserverList::Add(TCallbackRef Callback) {
    // Built before the lock is taken, to keep the allocation out of the spin lock.
    auto slot = TObserverSlot::New(std::move(Callback));
    std::lock_guard lock(FLock);
    FSlots.Add(slot);
    return slot;
}

void TObserverList::RemoveSlot(const std::shared_ptr<IObserverSlot>& Slot) {
    std::shared_ptr<IObserverSlot> removed; // released after the lock: it may own anything
    std::lock_guard lock(FLock);
    const auto slots = FSlots.Elements();
    const auto found = std::find(slots.begin(), slots.end(), Slot);
    // Happens when Clear ran first; it has already killed the slot.
    if (found == slots.end())
        return;
    removed = *found;
    removed->Kill();
    FSlots.Delete(static_cast<int32_t>(found - slots.begin()));
}

int32_t TObserverList::Count() {
    std::lock_guard lock(FLock);
    const auto slots = FSlots.Elements();
    // Unsubscribe kills a slot before removing it, so a dead slot can still be in the list for a
    // moment and must not be counted.
    return static_cast<int32_t>(
        std::count_if(slots.begin(), slots.end(), [](auto& s) { return s->IsAlive(); }));
}

void TObserverList::Clear() {
    // Declared before the lock guard because locals are destroyed in reverse order. Below the
    // guard, the destructors of callbacks and whatever they captured would run under the spin
    // lock.
    TArrayBuilder<std::shared_ptr<IObserverSlot>> cleared; // released after the lock
    std::lock_guard lock(FLock);
    for (const auto& slot : FSlots.Elements())
        slot->Kill();
    std::swap(cleared, FSlots);
}

// Gate points into the subject itself, so it stays valid only as long as Self is held. Observers
// added after the copy are not in this snapshot; those killed later are skipped when their turn
// comes.
void TObserverList::GetSnapshot(const std::shared_ptr<IInterface>& Subject, TSnapshot& Snapshot) {
    Snapshot.Self = Subject;
    Snapshot.Gate = &FGate;
    std::lock_guard lock(FLock);
    Snapshot.Slots = FSlots.Copy();
}

// ---- TSubscription ----------------------------------------------------------------------------

TSubscription::TSubscription(std::shared_ptr<IInterface> Owner, PObserverList List,
                             std::shared_ptr<IObserverSlot> Slot)
    : FOwner(std::move(Owner)), FList(List), FSlot(std::move(Slot)) {}

// Also turns false when the subject clears its lists, although this subscription then still holds
// its owner.
bool TSubscription::IsActive() {
    std::lock_guard lock(FLock);
    return FSlot && FSlot->IsAlive();
}

void TSubscription::Unsubscribe() {
    std::shared_ptr<IInterface> owner;
    std::shared_ptr<IObserverSlot> slot;
    PObserverList list;
    {
        // Taking the fields out under the lock lets one caller go on; a second finds FSlot empty
        // and returns. The rest runs unlocked, since RemoveSlot takes the list's lock and
        // releasing the owner may destroy the subject.
        std::lock_guard lock(FLock);
        if (!FSlot)
            return;
        owner = std::move(FOwner);
        slot = std::move(FSlot);
        list = FList;
        FList = nullptr;
    }
    // Killed first, so that calls stop without waiting for the list's lock.
    slot->Kill();
    list->RemoveSlot(slot);
    // owner goes last: it may be the last reference to the list
}

namespace {

std::shared_ptr<ISubscription> Subscribe(std::shared_ptr<IInterface> Owner, TObserverList& List,
                                         TCallbackRef Callback) {
    // The subscription keeps a plain pointer to List, so Owner must be the object that contains
    // List.
    auto slot = List.Add(std::move(Callback));
    return std::make_shared<TSubscription>(std::move(Owner), &List, std::move(slot));
}

} // namespace

// ---- TSubjectNotifier<> -----------------------------------------------------------------------

std::shared_ptr<ISubjectNotifier<void>> TSubjectNotifier<void>::New() {
    return KT::MakeShared<TSubjectNotifier<void>>();
}

int32_t TSubjectNotifier<void>::GetObserverCount() {
    return FObservers[0].Count() + FObservers[1].Count();
}

void TSubjectNotifier<void>::Add(std::shared_ptr<ISubscription>& Subscription, TProc Callback) {
    AddTo(TNotifyThread::Default, Subscription, std::move(Callback));
}

void TSubjectNotifier<void>::AddMain(std::shared_ptr<ISubscription>& Subscription, TProc Callback) {
    AddTo(TNotifyThread::Main, Subscription, std::move(Callback));
}

void TSubjectNotifier<void>::AddTo(TNotifyThread Thread, std::shared_ptr<ISubscription>& Subscription,
                                   TProc Callback) {
    if (!Callback)
        RaiseKTError(NilCallbackMessage);
    // The new observer joins before the assignment releases a subscription the variable already
    // held. Reusing a variable therefore leaves no gap between the two, but for a moment both may
    // be called.
    Subscription = Subscribe(SharedThis<IInterface>(), FObservers[static_cast<size_t>(Thread)],
                             std::make_shared<const TProc>(std::move(Callback)));
}

void TSubjectNotifier<void>::Resume() {
    int32_t old = 0;
    // Tests and lowers the count in one step, so an unmatched Resume raises and leaves it at 0
    // instead of driving it negative.
    if (!FSuspendCount.TryDecIf(1, INT32_MAX, old))
        RaiseKTError(NotSuspendedMessage);
}

void TSubjectNotifier<void>::DoDispose() {
    // Deliveries already queued keep their own snapshots, but Clear kills the slots in them, so
    // they call nobody.
    for (auto& list : FObservers)
        list.Clear();
    TDisposable::DoDispose();
}

void TSubjectNotifier<void>::InvokeObservers(TNotifyMode Mode) {
    if (GetSuspended())
        return;
    TReentryGuard guard;
    EnterNotification(guard, this);
    for (auto thread : {TNotifyThread::Default, TNotifyThread::Main}) {
        // On the heap because a queued delivery outlives this call.
        auto snapshot = std::make_shared<TSnapshot>();
        FObservers[static_cast<size_t>(thread)].GetSnapshot(SharedThis<IInterface>(), *snapshot);
        if (snapshot->Slots.empty())
            continue;
        if (thread == TNotifyThread::Main)
            StartMain(Mode, snapshot);
        else
            StartDefault(Mode, snapshot);
    }
}

void TSubjectNotifier<void>::StartMain(TNotifyMode Mode, const std::shared_ptr<TSnapshot>& Snapshot) {
    // The gate is cleared before the observers run, so a signal sent during the calls schedules
    // another delivery. Three Queue calls made before the main thread gets here find the gate free
    // once and set twice, and so result in one delivery.
    auto queued = [Snapshot] {
        Snapshot->Gate->SetValue(false);
        InvokeSnapshot(*Snapshot);
    };
    switch (Mode) {
    case TNotifyMode::Sync:
        // Leaves the gate alone: a queued delivery that is already pending still runs and calls
        // the observers again.
        TThread::Synchronize(nullptr, [Snapshot] { InvokeSnapshot(*Snapshot); });
        break;
    case TNotifyMode::Async:
        if (Snapshot->Gate->TrySet(false, true))
            TThread::Queue(nullptr, queued);
        break;
    case TNotifyMode::ForceAsync:
        if (Snapshot->Gate->TrySet(false, true))
            TThread::ForceQueue(nullptr, queued, 0);
        break;
    default:
        RaiseUnhandledCase(u"InvokeObservers", Mode);
    }
}

void TSubjectNotifier<void>::StartDefault(TNotifyMode Mode, const std::shared_ptr<TSnapshot>& Snapshot) {
    switch (Mode) {
    case TNotifyMode::Sync:
        InvokeSnapshot(*Snapshot);
        break;
    case TNotifyMode::Async:
    case TNotifyMode::ForceAsync:
        if (Snapshot->Gate->TrySet(false, true))
            KTSubjectDetail::RunOnPool([Snapshot] {
                Snapshot->Gate->SetValue(false);
                InvokeSnapshot(*Snapshot);
            });
        break;
    default:
        RaiseUnhandledCase(u"InvokeObservers", Mode);
    }
}

void TSubjectNotifier<void>::InvokeSnapshot(const TSnapshot& Snapshot) {
    TFirstError errors;
    TCallbackRef callback;
    // The cast holds because AddTo stores nothing but TProc objects in these lists.
    for (const auto& slot : Snapshot.Slots)
        if (slot->TryGetCallback(callback))
            errors.Run([&] { (*static_cast<const TProc*>(callback.get()))(); });
    errors.RaiseIfAny();
}

// ---- TSubjectNotifierBase ---------------------------------------------------------------------

TSubjectNotifierBase::TSubjectNotifierBase(int32_t Capacity, TBatchInvoke Invoke, const TArrayInfo* ArrayInfo)
    : FCapacity(std::max(Capacity, 1)), FArrayInfo(ArrayInfo), FValueSize(ArrayInfo->ValueSize),
      FInvoke(std::move(Invoke)) {
    // Construction goes on after the report, which is why InvokeSlots tests FInvoke again.
    if (!FInvoke)
        ReportAndFree(EInternalException(u"TSubjectNotifierBase.Create", u"a notifier needs an invoker"));
}

int32_t TSubjectNotifierBase::ObserverCount() {
    return FObservers[0].Count() + FObservers[1].Count();
}

void TSubjectNotifierBase::DoDispose() {
    for (auto& list : FObservers)
        list.Clear();
    TDisposable::DoDispose();
}

const void* TSubjectNotifierBase::ValueAt(const void* Values, int32_t Index) const noexcept {
    // The offset is computed in 64 bits, since index times element size can exceed 32 bits. Index
    // 3 with 8-byte values gives 24 bytes.
    return static_cast<const std::byte*>(Values) + static_cast<int64_t>(Index) * FValueSize;
}

void TSubjectNotifierBase::AddObserver(TNotifyThread Thread, std::shared_ptr<ISubscription>& Subscription,
                                       TCallbackRef Callback) {
    if (!Callback)
        RaiseKTError(NilCallbackMessage);
    TIntfSlot<IUntypedQueue>& queue = FQueues[Index(Thread)];
    // The queue must exist before the observer is listed: NotifyRange uses it unchecked as soon as
    // a snapshot has slots.
    if (queue.Empty())
        InterlockedPublishIntf(NewQueue(FCapacity), queue); // a queue that loses the race is dropped
    Subscription = Subscribe(SharedThis<IInterface>(), FObservers[Index(Thread)], std::move(Callback));
}

void TSubjectNotifierBase::Deliver(TNotifyMode Mode, const void* Values, int32_t Count) {
    if (Count <= 0)
        return;
    // A chunk of at most FCapacity values fits an empty pending queue; a larger one might find no
    // room however long it waited.
    if (Count <= FCapacity) {
        NotifyRange(Mode, Values, Count);
        return;
    }
    TFirstError errors;
    // Ten values with FCapacity 4 go out as 4, 4 and 2, starting at 0, 4 and 8. The constructor
    // raises FCapacity to at least 1, so the loop advances.
    for (int32_t first = 0; first < Count; first += FCapacity)
        errors.Run([&] { NotifyRange(Mode, ValueAt(Values, first), std::min(FCapacity, Count - first)); });
    errors.RaiseIfAny();
}

void TSubjectNotifierBase::NotifyRange(TNotifyMode Mode, const void* Values, int32_t Count) {
    if (IsSuspended() && CollectWhileSuspended(Values, Count))
        return;
    TReentryGuard guard;
    EnterNotification(guard, this);
    for (auto thread : {TNotifyThread::Default, TNotifyThread::Main}) {
        auto snapshot = std::make_shared<TSnapshot>();
        FObservers[Index(thread)].GetSnapshot(SharedThis<IInterface>(), *snapshot);
        // Nothing is queued for a list without observers, so the values do not wait there for a
        // later subscriber.
        if (snapshot->Slots.empty())
            continue;
        // The values go in before StartDelivery tries the gate. In the other order, a pending
        // delivery could clear the gate and drain between the two steps, leaving these values with
        // no delivery to take them.
        if (!QueueOf(thread)->TryAddRange(Values, Count, 0))
            AddWithBackpressure(thread, Values, Count);
        StartDelivery(thread, Mode, snapshot);
    }
}

bool TSubjectNotifierBase::CollectWhileSuspended(const void* Values, int32_t Count) {
    std::lock_guard lock(FSuspendLock);
    // The caller tested without the lock, and the last Resume may have come in between. False
    // sends the values down the normal path. In Discard mode true means they were dropped.
    if (!IsSuspended())
        return false;
    if (FSuspendMode == TSuspendMode::Accumulate && !FSuspendQueue->TryAddRange(Values, Count, 0))
        GrowSuspendQueue(Values, Count);
    return true;
}

// Called under FSuspendLock. All Count values are added after the held ones, which relies on the
// refused TryAddRange having added none. With 4 values held and 3 arriving, the new queue gets
// room for 7 and keeps their order.
void TSubjectNotifierBase::GrowSuspendQueue(const void* Values, int32_t Count) {
    auto collected = FArrayInfo->NewArray();
    FSuspendQueue->Drain(collected.get());
    const int32_t held = FArrayInfo->Length(collected.get());
    auto grown = NewQueue(held + Count);
    grown->AddRange(FArrayInfo->Data(collected.get()), held);
    grown->AddRange(Values, Count);
    FSuspendQueue = std::move(grown);
}

void TSubjectNotifierBase::StartDelivery(TNotifyThread Thread, TNotifyMode Mode,
                                         const std::shared_ptr<TSnapshot>& Snapshot) {
    TObserverList& list = FObservers[Index(Thread)];
    if (Mode != TNotifyMode::Sync && Mode != TNotifyMode::Async && Mode != TNotifyMode::ForceAsync)
        RaiseUnhandledCase(u"NotifyRange", Mode);
    // Synchronous delivery neither takes nor clears the gate, hence the false passed to GetProc.
    // If a queued delivery is pending, it later finds what is left in the queue, perhaps nothing,
    // and then calls nobody.
    if (Mode == TNotifyMode::Sync) {
        if (Thread == TNotifyThread::Main)
            TThread::Synchronize(nullptr, GetProc(Thread, Snapshot, false));
        else
            DrainAndInvoke(*Snapshot, *QueueOf(Thread));
        return;
    }
    if (!list.TryAcquireGate())
        return; // the pending delivery takes these values too
    auto proc = GetProc(Thread, Snapshot, true);
    if (Thread == TNotifyThread::Default)
        KTSubjectDetail::RunOnPool(std::move(proc));
    else if (Mode == TNotifyMode::Async)
        TThread::Queue(nullptr, std::move(proc));
    else
        TThread::ForceQueue(nullptr, std::move(proc), 0);
}

TThreadProcedure TSubjectNotifierBase::GetProc(TNotifyThread Thread, std::shared_ptr<TSnapshot> Snapshot,
                                               bool ReleaseGate) {
    // The snapshot's Self keeps this subject alive until the procedure is gone.
    return [this, Thread, Snapshot = std::move(Snapshot), ReleaseGate] {
        // Released before draining: a notice added after the drain finds the gate free and
        // schedules a delivery of its own, so none is stranded.
        if (ReleaseGate)
            Snapshot->Gate->SetValue(false);
        DrainAndInvoke(*Snapshot, *QueueOf(Thread));
    };
}

void TSubjectNotifierBase::DrainAndInvoke(const TSnapshot& Snapshot, IUntypedQueue& Queue) {
    if (IsSuspended())
        return; // the notices wait for Resume
    auto values = FArrayInfo->NewArray();
    // Takes everything queued, including values from other notifying threads. The batch can
    // therefore be larger than what one sender added, or empty when another delivery came first.
    Queue.Drain(values.get());
    // Drained even without slots: a back-pressure delivery must make room when every observer
    // of the list has gone.
    const int32_t count = FArrayInfo->Length(values.get());
    if (count > 0)
        InvokeSlots(Snapshot.Slots, FArrayInfo->Data(values.get()), count);
}

void TSubjectNotifierBase::InvokeSlots(const TObserverSlots& Slots, const void* Values, int32_t Count) {
    // The values are already out of the queue here, so without an invoker they are dropped.
    if (!FInvoke)
        return;
    TFirstError errors;
    TCallbackRef callback;
    for (const auto& slot : Slots)
        if (slot->TryGetCallback(callback))
            errors.Run([&] { FInvoke(callback, Values, Count); });
    errors.RaiseIfAny();
}

void TSubjectNotifierBase::AddWithBackpressure(TNotifyThread Thread, const void* Values, int32_t Count) {
    if (Thread != TNotifyThread::Default && Thread != TNotifyThread::Main)
        RaiseUnhandledCase(u"AddWithBackpressure", Thread);
    // Read once, so a changed timeout applies from the next wait on.
    const int32_t timeout = FBackpressureTimeout.Value();
    const uint64_t start = GetTickCount64();
    const bool onMain = TThread::IsMainThread();
    IUntypedQueue& queue = *QueueOf(Thread);
    TSpinWait spin;
    while (!queue.TryAddRange(Values, Count, 0)) {
        // A free gate means no queued delivery is pending to make room, so this thread delivers
        // itself. The procedure made by DeliverNow clears the gate again.
        if (FObservers[Index(Thread)].TryAcquireGate()) {
            DeliverNow(Thread, start, timeout);
            if (queue.TryAddRange(Values, Count, 0))
                return;
            // still full: suspended meanwhile, or other notifiers took the room
        }
        if (Expired(start, timeout))
            RaiseBackpressureTimeout(timeout);
        // A delivery may be pending elsewhere; on the main thread it may be one of our own requests.
        if (onMain)
            CheckSynchronize(MainWaitSliceMS);
        else
            spin.SpinOnce();
    }
}

// The caller must hold the gate. Main-thread observers are reached through Synchronize. For the
// other list the main thread hands the work to a worker and keeps serving requests, since an
// observer that needs the main thread would otherwise block it; other threads call the observers
// directly.
void TSubjectNotifierBase::DeliverNow(TNotifyThread Thread, uint64_t Start, int32_t TimeoutMS) {
    auto snapshot = std::make_shared<TSnapshot>();
    FObservers[Index(Thread)].GetSnapshot(SharedThis<IInterface>(), *snapshot);
    auto proc = GetProc(Thread, std::move(snapshot), true);
    if (Thread == TNotifyThread::Main)
        TThread::Synchronize(nullptr, std::move(proc));
    else if (TThread::IsMainThread())
        RunOnPoolAndWait(std::move(proc), Start, TimeoutMS);
    else
        proc();
}

void TSubjectNotifierBase::DoSuspend(TSuspendMode Mode) {
    std::lock_guard lock(FSuspendLock);
    // The outermost Suspend fixes the mode, and nested calls must match it. The mode, the queue
    // and the count change under one lock, so CollectWhileSuspended sees them consistent.
    if (!IsSuspended()) {
        FSuspendMode = Mode;
        if (Mode == TSuspendMode::Accumulate && !FSuspendQueue)
            FSuspendQueue = NewQueue(FCapacity);
    } else if (Mode != FSuspendMode) {
        RaiseKTError(u"Suspend called with different mode than previous Suspend");
    }
    FSuspendCount.Inc();
}

void TSubjectNotifierBase::DoResume() {
    std::shared_ptr<IUntypedQueue> collected;
    bool last = false;
    {
        std::lock_guard lock(FSuspendLock);
        if (!IsSuspended())
            RaiseKTError(NotSuspendedMessage);
        last = FSuspendCount.Dec() == 0;
        // Moved out under the lock and delivered after it, because observers must not run under a
        // spin lock. After two Suspend calls the first Resume lowers the count to 1 and returns;
        // the second reaches 0 and delivers.
        if (last && FSuspendMode == TSuspendMode::Accumulate)
            collected = std::move(FSuspendQueue);
    }
    if (!last)
        return;
    if (collected) {
        auto values = FArrayInfo->NewArray();
        collected->Drain(values.get());
        // The collected values pass through the pending queues like new ones, so they line up
        // behind notices left there from before the suspension.
        if (const int32_t count = FArrayInfo->Length(values.get()); count > 0)
            Deliver(TNotifyMode::Sync, FArrayInfo->Data(values.get()), count);
    }
    KickPendingDeliveries();
}

void TSubjectNotifierBase::KickPendingDeliveries() {
    for (auto thread : {TNotifyThread::Default, TNotifyThread::Main}) {
        const auto queue = QueueOf(thread);
        // The queue is null when no observer was ever added to this list.
        if (!queue || queue->GetIsEmpty())
            continue;
        auto snapshot = std::make_shared<TSnapshot>();
        FObservers[Index(thread)].GetSnapshot(SharedThis<IInterface>(), *snapshot);
        if (!snapshot->Slots.empty())
            StartDelivery(thread, TNotifyMode::ForceAsync, snapshot);
    }
}
