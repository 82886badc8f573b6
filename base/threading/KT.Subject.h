#pragma once
// Observer subjects. A subject keeps two observer lists: observers called on the notifying
// thread (or a worker) and observers called on the main thread. A notice is delivered at once
// (Sync) or queued (Async, ForceAsync); queued notices of a list are batched, so an observer gets
// everything that arrived since its last call in one array. Observers subscribe with a callback
// and keep the ISubscription; dropping it unsubscribes.
//
// TSubjectNotifier<> (untyped) only signals; TSubjectNotifier<T> carries values through bounded
// pending queues, one per list, over a type-erased core (TSubjectNotifierBase).
//
// Queued deliveries to notifying-thread observers run on a small process-wide worker pool
// ("KTSubjectPool", at most KTSubjectDetail::MaxPoolWorkers threads, started on demand).
#include "base/containers/KT.DynArray.h"
#include "base/containers/KT.Queue.h"
#include "base/core/KT.Disposable.h"
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Intf.h"
#include "base/core/KT.TypInfo.h"
#include "base/synchronization/KT.Sync.h"
#include "base/threading/KT.MainThread.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

// Which observer list: called on the notifying thread or a worker (Default), or on the main thread.
enum class TNotifyThread : uint8_t { Default, Main };
KT_ENUM_INFO("KT.Subject", TNotifyThread, Default, Main)

// Deliver before returning, queue a delivery, or queue one even when called on the main thread.
enum class TNotifyMode : uint8_t { Sync, Async, ForceAsync };
KT_ENUM_INFO("KT.Subject", TNotifyMode, Sync, Async, ForceAsync)

// What happens to notices sent while suspended: dropped, or collected until the last Resume.
enum class TSuspendMode : uint8_t { Discard, Accumulate };
KT_ENUM_INFO("KT.Subject", TSuspendMode, Discard, Accumulate)

// The callback of the untyped subject.
using TProc = std::function<void()>;
// The callback of a typed subject: the batch of notices, in the order they were sent.
template <class T>
using TArrayProc = std::function<void(std::span<const T> Values)>;
// An observer's callback with its type erased: a TProc or a TArrayProc<T>.
using TCallbackRef = std::shared_ptr<const void>;
// Calls one observer's callback with Count values of the subject's type starting at Values.
using TBatchInvoke = std::function<void(const TCallbackRef& Callback, const void* Values, int32_t Count)>;

class ESubjectReentrant : public EKTException {
public:
    using EKTException::EKTException;
    KT_EXCEPTION_CLASS_NAME(ESubjectReentrant)
};

// ---- Observer slots and lists -----------------------------------------------------------------

class IObserverSlot : public virtual IInterface {
public:
    virtual bool IsAlive() = 0;
    // False (and Callback empty) once the slot was killed.
    virtual bool TryGetCallback(TCallbackRef& Callback) = 0;
    virtual void Kill() = 0;
};

// Alive from creation until Kill; a killed slot is never called again, even from a snapshot
// taken before it was killed. The callback itself never changes.
class TObserverSlot : public IObserverSlot {
public:
    explicit TObserverSlot(TCallbackRef Callback) : FCallback(std::move(Callback)) {}
    static std::shared_ptr<IObserverSlot> New(TCallbackRef Callback);

    bool IsAlive() override { return FAlive.Value(); }
    bool TryGetCallback(TCallbackRef& Callback) override;
    void Kill() override { FAlive.SetValue(false); }

private:
    const TCallbackRef FCallback;
    TAtomicBool FAlive{true};
};

using TObserverSlots = std::vector<std::shared_ptr<IObserverSlot>>;

// A copy of a list's slots taken at one moment; Self keeps the subject (and so the gate) alive.
struct TSnapshot {
    std::shared_ptr<IInterface> Self;
    TObserverSlots Slots;
    TAtomicBool* Gate = nullptr;
};

// One observer list. FLock is held only to copy, append, delete or count slots; FGate is set
// while a queued delivery for this list is pending.
struct TObserverList {
    TArrayBuilder<std::shared_ptr<IObserverSlot>> FSlots;
    TSpinLock FLock;
    TAtomicBool FGate;

    std::shared_ptr<IObserverSlot> Add(TCallbackRef Callback);
    // Kills Slot and deletes it; nothing when absent.
    void RemoveSlot(const std::shared_ptr<IObserverSlot>& Slot);
    // The live slots.
    int32_t Count();
    // Kills every slot and empties the list.
    void Clear();
    void GetSnapshot(const std::shared_ptr<IInterface>& Subject, TSnapshot& Snapshot);
    // True when this call set the gate.
    bool TryAcquireGate() noexcept { return FGate.TrySet(false, true); }
    void ReleaseGate() noexcept { FGate.SetValue(false); }
};
using PObserverList = TObserverList*;
using TObserverLists = std::array<TObserverList, 2>; // indexed by TNotifyThread

// ---- Subscriptions ----------------------------------------------------------------------------

class ISubscription : public virtual IInterface {
public:
    virtual bool IsActive() = 0;
    // Stops the calls; a second call does nothing.
    virtual void Unsubscribe() = 0;
};

// Keeps the subject alive while subscribed; releasing the last reference unsubscribes.
class TSubscription : public ISubscription {
public:
    TSubscription(std::shared_ptr<IInterface> Owner, PObserverList List, std::shared_ptr<IObserverSlot> Slot);
    ~TSubscription() override { Unsubscribe(); }
    TSubscription(const TSubscription&) = delete;
    TSubscription& operator=(const TSubscription&) = delete;

    bool IsActive() override;
    void Unsubscribe() override;

private:
    TSpinLock FLock; // Unsubscribe may race with itself and IsActive
    std::shared_ptr<IInterface> FOwner;
    PObserverList FList;
    std::shared_ptr<IObserverSlot> FSlot;
};

// ---- Interfaces -------------------------------------------------------------------------------
// The untyped faces are the void forms: ISubject<>, ISubjectController<>, ISubjectNotifier<>.

template <class T = void>
class ISubject : public virtual IDisposable {
public:
    virtual int32_t GetObserverCount() = 0;
    // Callback runs on the notifying thread or a worker.
    virtual void Add(std::shared_ptr<ISubscription>& Subscription, TArrayProc<T> Callback) = 0;
    // Callback runs on the main thread.
    virtual void AddMain(std::shared_ptr<ISubscription>& Subscription, TArrayProc<T> Callback) = 0;
};

template <class T = void>
class ISubjectController : public virtual ISubject<T> {
public:
    virtual bool GetSuspended() = 0;
    // Nested suspensions must use the same mode.
    virtual void Suspend(TSuspendMode Mode) = 0;
    virtual void Resume() = 0;
};

template <class T = void>
class ISubjectNotifier : public virtual ISubjectController<T> {
public:
    virtual void Notify(const T& Value) = 0;
    virtual void Notify(std::span<const T> Values) = 0;
    virtual void Queue(const T& Value) = 0;
    virtual void Queue(std::span<const T> Values) = 0;
    virtual void ForceQueue(const T& Value) = 0;
    virtual void ForceQueue(std::span<const T> Values) = 0;
};

template <>
class ISubject<void> : public virtual IDisposable {
public:
    virtual int32_t GetObserverCount() = 0;
    virtual void Add(std::shared_ptr<ISubscription>& Subscription, TProc Callback) = 0;
    virtual void AddMain(std::shared_ptr<ISubscription>& Subscription, TProc Callback) = 0;
};

template <>
class ISubjectController<void> : public virtual ISubject<void> {
public:
    virtual bool GetSuspended() = 0;
    // Signals sent while suspended are dropped.
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
};

template <>
class ISubjectNotifier<void> : public virtual ISubjectController<void> {
public:
    virtual void Notify() = 0;
    virtual void Queue() = 0;
    virtual void ForceQueue() = 0;
};

namespace KTSubjectDetail {

constexpr int32_t MaxPoolWorkers = 4;

// How the type-erased core makes and reads arrays of the subject's type: a std::vector<T> behind
// a std::shared_ptr<void>.
struct TSubjectArrayInfo {
    int64_t ValueSize;
    std::shared_ptr<void> (*NewArray)();
    const void* (*Data)(const void* Array);
    int32_t (*Length)(const void* Array);
};

template <class T>
const TSubjectArrayInfo* ArrayInfoOf() {
    static constexpr TSubjectArrayInfo Info{
        static_cast<int64_t>(sizeof(T)),
        []() -> std::shared_ptr<void> { return std::make_shared<std::vector<T>>(); },
        [](const void* Array) -> const void* { return static_cast<const std::vector<T>*>(Array)->data(); },
        [](const void* Array) {
            return static_cast<int32_t>(static_cast<const std::vector<T>*>(Array)->size());
        }};
    return &Info;
}

// Runs Task soon on a worker of the subjects' pool; a failure of the task is logged.
void RunOnPool(TThreadProcedure Task);

} // namespace KTSubjectDetail

// ---- The untyped subject ----------------------------------------------------------------------

template <class T = void>
class TSubjectNotifier;

template <>
class TSubjectNotifier<void> : public TDisposable, public ISubjectNotifier<void> {
public:
    TSubjectNotifier() = default;
    static std::shared_ptr<ISubjectNotifier<void>> New();

    int32_t GetObserverCount() override;
    void Add(std::shared_ptr<ISubscription>& Subscription, TProc Callback) override;
    void AddMain(std::shared_ptr<ISubscription>& Subscription, TProc Callback) override;

    bool GetSuspended() override { return FSuspendCount.Value() > 0; }
    void Suspend() override { FSuspendCount.Inc(); }
    void Resume() override;

    void Notify() override { InvokeObservers(TNotifyMode::Sync); }
    void Queue() override { InvokeObservers(TNotifyMode::Async); }
    void ForceQueue() override { InvokeObservers(TNotifyMode::ForceAsync); }

protected:
    void DoDispose() override;

private:
    void AddTo(TNotifyThread Thread, std::shared_ptr<ISubscription>& Subscription, TProc Callback);
    void InvokeObservers(TNotifyMode Mode);
    void StartMain(TNotifyMode Mode, const std::shared_ptr<TSnapshot>& Snapshot);
    void StartDefault(TNotifyMode Mode, const std::shared_ptr<TSnapshot>& Snapshot);
    static void InvokeSnapshot(const TSnapshot& Snapshot);

    TObserverLists FObservers;
    TAtomicInt FSuspendCount;
};

// ---- The typed core ---------------------------------------------------------------------------

// Values travel as addresses of FArrayInfo->ValueSize-byte elements of the subject's type.
class TSubjectNotifierBase : public TDisposable {
public:
    // How long a notifier that meets a full pending queue waits for room before raising
    // EKTException; negative (the default) waits without limit. The main thread always waits in
    // slices that run its pending requests.
    void SetBackpressureTimeout(int32_t TimeoutMS) noexcept { FBackpressureTimeout.SetValue(TimeoutMS); }

protected:
    using TArrayInfo = KTSubjectDetail::TSubjectArrayInfo;

    // A nil Invoke is reported, not raised; such a subject never calls its observers.
    TSubjectNotifierBase(int32_t Capacity, TBatchInvoke Invoke, const TArrayInfo* ArrayInfo);

    // A bounded queue of the subject's type with at least Capacity slots.
    virtual std::shared_ptr<IUntypedQueue> NewQueue(int32_t Capacity) const = 0;

    void AddObserver(TNotifyThread Thread, std::shared_ptr<ISubscription>& Subscription,
                     TCallbackRef Callback);
    // Cuts Values into chunks of at most FCapacity; the first failure of a chunk is raised after
    // the last chunk.
    void Deliver(TNotifyMode Mode, const void* Values, int32_t Count);

    void DoSuspend(TSuspendMode Mode);
    void DoResume();
    bool IsSuspended() const noexcept { return FSuspendCount.Value() > 0; }
    int32_t ObserverCount();

    void DoDispose() override;

private:
    const void* ValueAt(const void* Values, int32_t Index) const noexcept;
    std::shared_ptr<IUntypedQueue> QueueOf(TNotifyThread Thread) const {
        return FQueues[Index(Thread)].Load();
    }
    static size_t Index(TNotifyThread Thread) noexcept { return static_cast<size_t>(Thread); }

    void NotifyRange(TNotifyMode Mode, const void* Values, int32_t Count);
    // Under FSuspendLock; true when the subject was still suspended and took care of the values.
    bool CollectWhileSuspended(const void* Values, int32_t Count);
    void GrowSuspendQueue(const void* Values, int32_t Count);
    void StartDelivery(TNotifyThread Thread, TNotifyMode Mode, const std::shared_ptr<TSnapshot>& Snapshot);
    TThreadProcedure GetProc(TNotifyThread Thread, std::shared_ptr<TSnapshot> Snapshot, bool ReleaseGate);
    void DrainAndInvoke(const TSnapshot& Snapshot, IUntypedQueue& Queue);
    void InvokeSlots(const TObserverSlots& Slots, const void* Values, int32_t Count);
    void AddWithBackpressure(TNotifyThread Thread, const void* Values, int32_t Count);
    // Start and TimeoutMS: the back-pressure wait's.
    void DeliverNow(TNotifyThread Thread, uint64_t Start, int32_t TimeoutMS);
    // Schedules deliveries of notices that stayed in the pending queues during a suspension.
    void KickPendingDeliveries();

    int32_t FCapacity;
    TObserverLists FObservers;
    TAtomicInt FSuspendCount;
    TSuspendMode FSuspendMode = TSuspendMode::Discard; // guarded by FSuspendLock
    TSpinLock FSuspendLock;
    std::array<TIntfSlot<IUntypedQueue>, 2> FQueues; // indexed by TNotifyThread
    std::shared_ptr<IUntypedQueue> FSuspendQueue;    // guarded by FSuspendLock
    const TArrayInfo* FArrayInfo;
    int64_t FValueSize;
    TBatchInvoke FInvoke;
    TAtomicInt FBackpressureTimeout{-1};
};

// ---- The typed subject ------------------------------------------------------------------------

// T: default-constructible, copyable, with moves that cannot throw (the pending queues' needs).
template <class T>
class TSubjectNotifier : public TSubjectNotifierBase, public ISubjectNotifier<T> {
public:
    // Capacity: the largest batch per chunk and the least room of each pending queue.
    explicit TSubjectNotifier(int32_t Capacity)
        : TSubjectNotifierBase(Capacity, SharedInvoke(), KTSubjectDetail::ArrayInfoOf<T>()) {}
    static std::shared_ptr<ISubjectNotifier<T>> New(int32_t Capacity) {
        return KT::MakeShared<TSubjectNotifier>(Capacity);
    }

    int32_t GetObserverCount() override { return ObserverCount(); }
    void Add(std::shared_ptr<ISubscription>& Subscription, TArrayProc<T> Callback) override {
        AddObserver(TNotifyThread::Default, Subscription, Wrap(std::move(Callback)));
    }
    void AddMain(std::shared_ptr<ISubscription>& Subscription, TArrayProc<T> Callback) override {
        AddObserver(TNotifyThread::Main, Subscription, Wrap(std::move(Callback)));
    }

    bool GetSuspended() override { return IsSuspended(); }
    void Suspend(TSuspendMode Mode) override { DoSuspend(Mode); }
    void Resume() override { DoResume(); }

    void Notify(const T& Value) override { Deliver(TNotifyMode::Sync, &Value, 1); }
    void Notify(std::span<const T> Values) override { DeliverAll(TNotifyMode::Sync, Values); }
    void Queue(const T& Value) override { Deliver(TNotifyMode::Async, &Value, 1); }
    void Queue(std::span<const T> Values) override { DeliverAll(TNotifyMode::Async, Values); }
    void ForceQueue(const T& Value) override { Deliver(TNotifyMode::ForceAsync, &Value, 1); }
    void ForceQueue(std::span<const T> Values) override { DeliverAll(TNotifyMode::ForceAsync, Values); }

protected:
    std::shared_ptr<IUntypedQueue> NewQueue(int32_t Capacity) const override {
        return std::make_shared<TBoundedQueue<T>>(Capacity);
    }

private:
    void DeliverAll(TNotifyMode Mode, std::span<const T> Values) {
        Deliver(Mode, Values.data(), static_cast<int32_t>(Values.size()));
    }
    // An empty callback stays empty, so that AddObserver can refuse it.
    static TCallbackRef Wrap(TArrayProc<T> Callback) {
        if (!Callback)
            return nullptr;
        return std::make_shared<const TArrayProc<T>>(std::move(Callback));
    }
    // One invoker per notice type, made on first use.
    static const TBatchInvoke& SharedInvoke() {
        static const TBatchInvoke Invoke = [](const TCallbackRef& Callback, const void* Values,
                                              int32_t Count) {
            const auto& proc = *static_cast<const TArrayProc<T>*>(Callback.get());
            proc(std::span<const T>(static_cast<const T*>(Values), static_cast<size_t>(Count)));
        };
        return Invoke;
    }
};

// ---- Delegates --------------------------------------------------------------------------------

// Hands out the subscribing side of a subject without its notifying side.
template <class T>
class TSubjectDelegate : public TDisposable, public virtual ISubject<T> {
public:
    explicit TSubjectDelegate(std::shared_ptr<ISubject<T>> Subject) : FSubject(std::move(Subject)) {}
    static std::shared_ptr<ISubject<T>> New(std::shared_ptr<ISubject<T>> Subject) {
        return KT::MakeShared<TSubjectDelegate>(std::move(Subject));
    }

    int32_t GetObserverCount() override { return FSubject->GetObserverCount(); }
    void Add(std::shared_ptr<ISubscription>& Subscription, TArrayProc<T> Callback) override {
        FSubject->Add(Subscription, std::move(Callback));
    }
    void AddMain(std::shared_ptr<ISubscription>& Subscription, TArrayProc<T> Callback) override {
        FSubject->AddMain(Subscription, std::move(Callback));
    }

private:
    std::shared_ptr<ISubject<T>> FSubject;
};

// Hands out the subscribing and controlling sides of a subject without its notifying side.
template <class T>
class TSubjectControllerDelegate : public TSubjectDelegate<T>, public virtual ISubjectController<T> {
public:
    explicit TSubjectControllerDelegate(std::shared_ptr<ISubjectController<T>> Subject)
        : TSubjectDelegate<T>(Subject), FSubject(std::move(Subject)) {}
    static std::shared_ptr<ISubjectController<T>> New(std::shared_ptr<ISubjectController<T>> Subject) {
        return KT::MakeShared<TSubjectControllerDelegate>(std::move(Subject));
    }

    bool GetSuspended() override { return FSubject->GetSuspended(); }
    void Suspend(TSuspendMode Mode) override { FSubject->Suspend(Mode); }
    void Resume() override { FSubject->Resume(); }

private:
    std::shared_ptr<ISubjectController<T>> FSubject;
};
