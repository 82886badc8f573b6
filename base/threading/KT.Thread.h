#pragma once
// The library's task: one piece of work with an atomic status, cooperative cancellation through a
// one-time event, an optional deadline, waits that keep the main thread responsive, completion
// callbacks (on the completing thread or the main thread) and continuation tasks. Also the thread
// task, which owns one operating-system thread, and the process-wide deadline worker.
//
// Create tasks through their New/NewThread factories: a task is always held by shared_ptr.
#include "base/containers/KT.DynArray.h"
#include "base/core/KT.Disposable.h"
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.TypInfo.h"
#include "base/synchronization/KT.Sync.h"
#include "base/synchronization/KT.SysEvent.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>

enum class TTaskStatus : uint8_t { Pending, Running, Cancelled, Faulted, Success };
KT_ENUM_INFO("KT.Thread", TTaskStatus, Pending, Running, Cancelled, Faulted, Success)

enum class TInternalTaskStatus : uint8_t {
    tsPending,
    tsStarting,
    tsRunning,
    tsCancelled,
    tsFaulted,
    tsSuccess
};
KT_ENUM_INFO("KT.Thread", TInternalTaskStatus, tsPending, tsStarting, tsRunning, tsCancelled, tsFaulted,
             tsSuccess)

enum class TCallbackTrigger : uint8_t { ctComplete, ctSuccess, ctFault, ctCancel };
KT_ENUM_INFO("KT.Thread", TCallbackTrigger, ctComplete, ctSuccess, ctFault, ctCancel)

enum class TCallbackThread : uint8_t { ctDefault, ctMain };
KT_ENUM_INFO("KT.Thread", TCallbackThread, ctDefault, ctMain)

enum class TCallbackKind : uint8_t { ckFinally, ckFinallyT };
KT_ENUM_INFO("KT.Thread", TCallbackKind, ckFinally, ckFinallyT)

// Whether Trigger's set of internal statuses holds Status.
bool TriggerMatches(TCallbackTrigger Trigger, TInternalTaskStatus Status) noexcept;
TTaskStatus ToTaskStatus(TInternalTaskStatus Status) noexcept;

// A faulted task, reported to its waiters; the inner exception is the work's own.
class ETaskFaulted : public ENestedException {
public:
    using ENestedException::ENestedException;
    KT_EXCEPTION_CLASS_NAME(ETaskFaulted)
};

class ITask;
class IInternalTask;
using ITaskPtr = std::shared_ptr<ITask>;
using IInternalTaskPtr = std::shared_ptr<IInternalTask>;
using IOneTimeEventPtr = std::shared_ptr<IOneTimeEvent>;

struct TTaskResult {
    ITaskPtr FTask;

    static void Init(TTaskResult& Result, const ITaskPtr& Task) { Result.FTask = Task; }
    static TTaskResult New(const ITaskPtr& Task) { return TTaskResult{Task}; }
    void CheckFaulted() const;
};

using TWorkProc = std::function<void(const IOneTimeEventPtr& CancelEvent)>;
using TFinallyProc = std::function<void(const TTaskResult& Task)>;
using TChainedWorkProc = std::function<void(const TTaskResult& Prior, const IOneTimeEventPtr& CancelEvent)>;

// Any thread may call any operation.
class ITask : public virtual IWaitable {
public:
    virtual TTaskStatus GetStatus() = 0;
    virtual bool GetIsComplete() = 0;
    virtual bool GetCancelRequested() = 0;
    virtual bool GetTimedOut() = 0;
    // The fault of a faulted task (nullptr otherwise); still owned by the task.
    virtual std::exception_ptr GetException() = 0;
    virtual std::u16string GetDebugName() = 0;
    virtual void SetDebugName(const std::u16string& Value) = 0;
    virtual void Cancel() = 0;
    virtual void CheckFaulted() = 0;
    // Cancels the task (and marks it timed out) once TimeoutMS have passed and it is still
    // incomplete. Answers the task itself.
    virtual ITaskPtr WithTimeout(int32_t TimeoutMS) = 0;
    virtual ITaskPtr OnComplete(TFinallyProc Proc) = 0;
    virtual ITaskPtr OnSuccess(TFinallyProc Proc) = 0;
    virtual ITaskPtr OnFault(TFinallyProc Proc) = 0;
    virtual ITaskPtr OnCancel(TFinallyProc Proc) = 0;
    virtual ITaskPtr OnCompleteQueueMain(TFinallyProc Proc) = 0;
    virtual ITaskPtr OnSuccessQueueMain(TFinallyProc Proc) = 0;
    virtual ITaskPtr OnFaultQueueMain(TFinallyProc Proc) = 0;
    virtual ITaskPtr OnCancelQueueMain(TFinallyProc Proc) = 0;
    // Answer the continuation, which runs when this task ends as the trigger says and is
    // cancelled when it ends otherwise.
    virtual ITaskPtr AfterComplete(TChainedWorkProc Work) = 0;
    virtual ITaskPtr AfterSuccess(TChainedWorkProc Work) = 0;
    virtual ITaskPtr AfterFault(TChainedWorkProc Work) = 0;
    virtual ITaskPtr AfterCancel(TChainedWorkProc Work) = 0;
};

class ICompletableTask : public virtual ITask {
public:
    // Each answers true when it completed the task.
    virtual bool CompleteAsSuccess() = 0;
    virtual bool CompleteAsCanceled() = 0;
    virtual bool CompleteAsFaulted(std::exception_ptr E) = 0;
};

class IRunnable : public virtual IInterface {
public:
    virtual void Run() = 0;
};

class IInternalTask : public virtual ITask, public virtual IRunnable {
public:
    virtual bool TryInitForDelegate() = 0;
    virtual bool TryStart() = 0;
    virtual bool TryMarkTimedOut() = 0;
};

struct TFinallyEntry {
    TFinallyProc Work; // for ckFinallyT: the typed callback behind an untyped face
    TCallbackKind Kind = TCallbackKind::ckFinally;
    TCallbackTrigger Trigger = TCallbackTrigger::ctComplete;
    TCallbackThread Thread = TCallbackThread::ctDefault;
};

struct TAfterEntry {
    IInternalTaskPtr Task;
    TCallbackTrigger Trigger = TCallbackTrigger::ctComplete;
};

class TTask : public TDisposable, public virtual ICompletableTask, public virtual IInternalTask {
public:
    TTask(TWorkProc Work, TInternalTaskStatus InitStatus);
    ~TTask() override;
    static std::shared_ptr<TTask> New(TWorkProc Work, TInternalTaskStatus InitStatus);

    TInternalTaskStatus GetInternalStatus() const noexcept;
    TTaskStatus GetStatus() override { return ToTaskStatus(GetInternalStatus()); }
    bool GetIsComplete() override;
    bool GetCancelRequested() override { return FCancelEvent->IsSignaled(); }
    bool GetTimedOut() override;
    std::exception_ptr GetException() override;
    std::u16string GetDebugName() override;
    void SetDebugName(const std::u16string& Value) override;
    void Cancel() override;
    void CheckFaulted() override;
    ITaskPtr WithTimeout(int32_t TimeoutMS) override;
    bool WaitFor(int32_t TimeoutMS) override;

    ITaskPtr OnComplete(TFinallyProc Proc) override;
    ITaskPtr OnSuccess(TFinallyProc Proc) override;
    ITaskPtr OnFault(TFinallyProc Proc) override;
    ITaskPtr OnCancel(TFinallyProc Proc) override;
    ITaskPtr OnCompleteQueueMain(TFinallyProc Proc) override;
    ITaskPtr OnSuccessQueueMain(TFinallyProc Proc) override;
    ITaskPtr OnFaultQueueMain(TFinallyProc Proc) override;
    ITaskPtr OnCancelQueueMain(TFinallyProc Proc) override;
    ITaskPtr AfterComplete(TChainedWorkProc Work) override;
    ITaskPtr AfterSuccess(TChainedWorkProc Work) override;
    ITaskPtr AfterFault(TChainedWorkProc Work) override;
    ITaskPtr AfterCancel(TChainedWorkProc Work) override;

    bool CompleteAsSuccess() override;
    bool CompleteAsCanceled() override;
    bool CompleteAsFaulted(std::exception_ptr E) override;

    bool TryInitForDelegate() override;
    bool TryStart() override;
    bool TryMarkTimedOut() override;
    // Runs the work on the calling thread when the task is starting; otherwise does nothing.
    void Run() override;

protected:
    void DoDispose() override;
    // The class of task a continuation is: a task in tsStarting whose work calls Work with Prior.
    virtual IInternalTaskPtr NewChainedTask(const ITaskPtr& Prior, TChainedWorkProc Work);
    virtual void DoRunFinally(const TFinallyProc& Work, TCallbackKind Kind);
    virtual void RunAfter(TInternalTaskStatus Status, std::span<const TAfterEntry> Entries);
    virtual void DoRun(const IOneTimeEventPtr& CancelEvent);

    bool TryTransition(TInternalTaskStatus MinStatus, TInternalTaskStatus MaxStatus,
                       TInternalTaskStatus NewStatus);
    bool TrySwitch(TInternalTaskStatus FromStatus, TInternalTaskStatus ToStatus);
    bool TryComplete(TInternalTaskStatus MinStatus, TInternalTaskStatus MaxStatus,
                     TInternalTaskStatus NewStatus, std::exception_ptr E);
    void Finish(std::exception_ptr E);
    void RunCallbacks();
    void RunFinally(const TFinallyEntry& Entry, bool Synchronous);
    void AddFinally(TFinallyEntry Entry);
    void AddAfter(TAfterEntry Entry);
    ITaskPtr AddFinallyOf(TFinallyProc Proc, TCallbackKind Kind, TCallbackTrigger Trigger,
                          TCallbackThread Thread);
    ITaskPtr AddAfterOf(TChainedWorkProc Work, TCallbackTrigger Trigger);
    // The work, taken out of the task for one run (empty once the task completed).
    TWorkProc TakeWork();
    ITaskPtr Self() { return SharedThis<ITask>(); }
    IInternalTaskPtr SelfInternal() { return SharedThis<IInternalTask>(); }

    static constexpr int32_t StatusMask = 0x0F;
    static constexpr int32_t TimedOutFlag = 0x10;

    IOneTimeEventPtr FCancelEvent;
    TSysEvent FFinishedEvent{true, false};

private:
    // Guards FDebugName, FException and FWork (the spin lock guards only the callback lists).
    mutable std::mutex FFieldLock;
    std::u16string FDebugName;
    std::exception_ptr FException;
    TArrayBuilder<TFinallyEntry> FFinally;
    TArrayBuilder<TAfterEntry> FAfter;
    TSpinLock FCallbackLock;
    TWorkProc FWork;
    TAtomicInt FStatus;
};

// ---- Typed task -----------------------------------------------------------------------------

template <class T>
class ITaskT;
template <class T>
class IInternalTaskT;

template <class T>
struct TTaskResultT {
    std::shared_ptr<IInternalTaskT<T>> FTask;

    // Raises EInternalException for a task that has not completed or is not a typed task.
    static void Init(TTaskResultT& Result, const ITaskPtr& Task);
    static TTaskResultT New(const ITaskPtr& Task) {
        TTaskResultT result;
        Init(result, Task);
        return result;
    }
    void CheckFaulted() const { FTask->CheckFaulted(); }
    const T& GetResult() const { return FTask->GetRawResult(); }
};

template <class T>
using TWorkProcT = std::function<void(const IOneTimeEventPtr& CancelEvent, T& Result)>;
template <class T>
using TFinallyProcT = std::function<void(const TTaskResultT<T>& Task)>;
template <class T>
using TChainedWorkProcT =
    std::function<void(const TTaskResultT<T>& Prior, const IOneTimeEventPtr& CancelEvent, T& Result)>;

template <class T>
class ITaskT : public virtual ITask {
public:
    using ITask::AfterCancel;
    using ITask::AfterComplete;
    using ITask::AfterFault;
    using ITask::AfterSuccess;
    using ITask::OnCancel;
    using ITask::OnCancelQueueMain;
    using ITask::OnComplete;
    using ITask::OnCompleteQueueMain;
    using ITask::OnFault;
    using ITask::OnFaultQueueMain;
    using ITask::OnSuccess;
    using ITask::OnSuccessQueueMain;
    using TPtr = std::shared_ptr<ITaskT<T>>;

    // Waits without limit (a fault raises ETaskFaulted), then answers the result.
    virtual T GetResult() = 0;
    virtual TPtr WithTimeoutT(int32_t TimeoutMS) = 0;
    virtual TPtr OnComplete(TFinallyProcT<T> Proc) = 0;
    virtual TPtr OnSuccess(TFinallyProcT<T> Proc) = 0;
    virtual TPtr OnFault(TFinallyProcT<T> Proc) = 0;
    virtual TPtr OnCancel(TFinallyProcT<T> Proc) = 0;
    virtual TPtr OnCompleteQueueMain(TFinallyProcT<T> Proc) = 0;
    virtual TPtr OnSuccessQueueMain(TFinallyProcT<T> Proc) = 0;
    virtual TPtr OnFaultQueueMain(TFinallyProcT<T> Proc) = 0;
    virtual TPtr OnCancelQueueMain(TFinallyProcT<T> Proc) = 0;
    virtual TPtr AfterComplete(TChainedWorkProcT<T> Work) = 0;
    virtual TPtr AfterSuccess(TChainedWorkProcT<T> Work) = 0;
    virtual TPtr AfterFault(TChainedWorkProcT<T> Work) = 0;
    virtual TPtr AfterCancel(TChainedWorkProcT<T> Work) = 0;
};

template <class T>
class ICompletableTaskT : public virtual ITaskT<T>, public virtual ICompletableTask {
public:
    using ICompletableTask::CompleteAsSuccess;
    virtual bool CompleteAsSuccess(const T& ResultValue) = 0;
};

template <class T>
class IInternalTaskT : public virtual ITaskT<T>, public virtual IInternalTask {
public:
    // The result as it stands, without waiting.
    virtual const T& GetRawResult() = 0;
    virtual IInternalTaskPtr GetAsUntyped() = 0;
};

template <class T>
class TTaskT : public TTask, public virtual ICompletableTaskT<T>, public virtual IInternalTaskT<T> {
    using TPtr = typename ITaskT<T>::TPtr;

public:
    TTaskT(TWorkProcT<T> Work, TInternalTaskStatus InitStatus)
        : TTask(nullptr, InitStatus), FWorkT(std::move(Work)), FResult() {}
    static std::shared_ptr<TTaskT> New(TWorkProcT<T> Work, TInternalTaskStatus InitStatus) {
        return KT::MakeShared<TTaskT>(std::move(Work), InitStatus);
    }

    using TTask::CompleteAsSuccess;
    bool CompleteAsSuccess(const T& ResultValue) override {
        if (!TryTransition(TInternalTaskStatus::tsPending, TInternalTaskStatus::tsRunning,
                           TInternalTaskStatus::tsSuccess))
            return false;
        FResult = ResultValue; // only the winner of the transition writes it
        Finish(nullptr);
        return true;
    }

    T GetResult() override {
        WaitFor(-1);
        return FResult;
    }
    const T& GetRawResult() override { return FResult; }
    void SetRawResult(const T& Value) { FResult = Value; }
    IInternalTaskPtr GetAsUntyped() override { return SelfInternal(); }

    TPtr WithTimeoutT(int32_t TimeoutMS) override {
        WithTimeout(TimeoutMS);
        return SelfT();
    }

    using TTask::AfterCancel;
    using TTask::AfterComplete;
    using TTask::AfterFault;
    using TTask::AfterSuccess;
    using TTask::OnCancel;
    using TTask::OnCancelQueueMain;
    using TTask::OnComplete;
    using TTask::OnCompleteQueueMain;
    using TTask::OnFault;
    using TTask::OnFaultQueueMain;
    using TTask::OnSuccess;
    using TTask::OnSuccessQueueMain;
    // clang-format off
    TPtr OnComplete(TFinallyProcT<T> P) override { return AddT(std::move(P), TCallbackTrigger::ctComplete, TCallbackThread::ctDefault); }
    TPtr OnSuccess(TFinallyProcT<T> P) override { return AddT(std::move(P), TCallbackTrigger::ctSuccess, TCallbackThread::ctDefault); }
    TPtr OnFault(TFinallyProcT<T> P) override { return AddT(std::move(P), TCallbackTrigger::ctFault, TCallbackThread::ctDefault); }
    TPtr OnCancel(TFinallyProcT<T> P) override { return AddT(std::move(P), TCallbackTrigger::ctCancel, TCallbackThread::ctDefault); }
    TPtr OnCompleteQueueMain(TFinallyProcT<T> P) override { return AddT(std::move(P), TCallbackTrigger::ctComplete, TCallbackThread::ctMain); }
    TPtr OnSuccessQueueMain(TFinallyProcT<T> P) override { return AddT(std::move(P), TCallbackTrigger::ctSuccess, TCallbackThread::ctMain); }
    TPtr OnFaultQueueMain(TFinallyProcT<T> P) override { return AddT(std::move(P), TCallbackTrigger::ctFault, TCallbackThread::ctMain); }
    TPtr OnCancelQueueMain(TFinallyProcT<T> P) override { return AddT(std::move(P), TCallbackTrigger::ctCancel, TCallbackThread::ctMain); }
    TPtr AfterComplete(TChainedWorkProcT<T> W) override { return AfterT(std::move(W), TCallbackTrigger::ctComplete); }
    TPtr AfterSuccess(TChainedWorkProcT<T> W) override { return AfterT(std::move(W), TCallbackTrigger::ctSuccess); }
    TPtr AfterFault(TChainedWorkProcT<T> W) override { return AfterT(std::move(W), TCallbackTrigger::ctFault); }
    TPtr AfterCancel(TChainedWorkProcT<T> W) override { return AfterT(std::move(W), TCallbackTrigger::ctCancel); }
    // clang-format on

protected:
    // The class of a typed continuation: a typed task in tsStarting.
    virtual std::shared_ptr<IInternalTaskT<T>> NewChainedTaskT(TWorkProcT<T> Work) {
        return TTaskT::New(std::move(Work), TInternalTaskStatus::tsStarting);
    }

    void DoRun(const IOneTimeEventPtr& CancelEvent) override {
        TWorkProcT<T> work = TakeWorkT();
        if (work)
            work(CancelEvent, FResult);
    }

    void DoRunFinally(const TFinallyProc& Work, TCallbackKind Kind) override {
        switch (Kind) {
        case TCallbackKind::ckFinally:
            TTask::DoRunFinally(Work, Kind);
            return;
        case TCallbackKind::ckFinallyT:
            Work(TTaskResult::New(Self())); // the typed callback builds its typed result
            return;
        }
        RaiseUnhandledCase(u"TTask<T>.DoRunFinally", Kind);
    }

    void DoDispose() override {
        TakeWorkT();
        TTask::DoDispose();
    }

private:
    TPtr SelfT() { return this->template SharedThis<ITaskT<T>>(); }

    TWorkProcT<T> TakeWorkT() {
        std::lock_guard guard(FWorkLock);
        return std::move(FWorkT);
    }

    TPtr AddT(TFinallyProcT<T> Proc, TCallbackTrigger Trigger, TCallbackThread Thread) {
        TFinallyProc untyped = [Proc = std::move(Proc)](const TTaskResult& R) {
            Proc(TTaskResultT<T>::New(R.FTask));
        };
        AddFinallyOf(std::move(untyped), TCallbackKind::ckFinallyT, Trigger, Thread);
        return SelfT();
    }

    TPtr AfterT(TChainedWorkProcT<T> Work, TCallbackTrigger Trigger) {
        auto prior = SelfT();
        auto chained =
            NewChainedTaskT([prior, Work = std::move(Work)](const IOneTimeEventPtr& Cancel, T& Result) {
                Result = prior->GetResult();
                Work(TTaskResultT<T>::New(prior), Cancel, Result);
            });
        AddAfter(TAfterEntry{chained->GetAsUntyped(), Trigger});
        return chained;
    }

    std::mutex FWorkLock;
    TWorkProcT<T> FWorkT;
    T FResult;
};

template <class T>
void TTaskResultT<T>::Init(TTaskResultT& Result, const ITaskPtr& Task) {
    std::shared_ptr<IInternalTaskT<T>> typed = std::dynamic_pointer_cast<IInternalTaskT<T>>(Task);
    if (!typed)
        RaiseInternalError(u"TTaskResult<T>.Init", u"not a typed task");
    const TTaskStatus status = typed->GetStatus();
    if (status == TTaskStatus::Pending || status == TTaskStatus::Running)
        RaiseInternalError(u"TTaskResult<T>.Init", u"the task has not completed");
    Result.FTask = std::move(typed);
}

// ---- Thread task and deadlines -----------------------------------------------------------------

class IThread : public virtual ITask {
public:
    virtual uint32_t GetThreadID() = 0;
    // The thread is then not waited for when the task is disposed.
    virtual void Detach() = 0;
    virtual void Start() = 0;
};
using IThreadPtr = std::shared_ptr<IThread>;

// The operating-system thread behind a thread task: runs the task once started, names itself,
// and either is joined by its owner or, once handed over (Dispose), frees itself when it ends.
class TOSThread {
public:
    TOSThread(IInternalTaskPtr Task, std::u16string DebugName);
    ~TOSThread();
    TOSThread(const TOSThread&) = delete;
    TOSThread& operator=(const TOSThread&) = delete;

    // Starts the thread, which runs Task once; the thread id is known when this returns.
    void Start(IInternalTaskPtr Task);
    uint32_t ThreadID() const noexcept { return FThreadID.load(); }
    bool Finished() const noexcept { return FFinished.load(); }
    bool IsCurrentThread() const noexcept;
    void SetDebugName(const std::u16string& Value);
    // Cancels the task the thread runs, when it still has one.
    void TerminatedSet();
    // Hands the object over to its thread, which deletes it when it ends.
    static void Dispose(std::unique_ptr<TOSThread> Thread);

private:
    void Execute();
    void ReleaseTask();
    IInternalTaskPtr Task();

    std::mutex FLock; // guards FTask, FDebugName, FDisposed and the hand-over
    IInternalTaskPtr FTask;
    std::u16string FDebugName;
    bool FDisposed = false;
    bool FStarted = false;
    std::atomic<bool> FFinished{false};
    std::atomic<uint32_t> FThreadID{0};
    std::thread FThread;
};

namespace KT::Thread {

class TThread : public TTask, public virtual IThread {
public:
    TThread(const std::u16string& DebugName, TWorkProc Work);
    static std::shared_ptr<TThread> Create(const std::u16string& DebugName, TWorkProc Work);

    void Start() override;
    uint32_t GetThreadID() override;
    void Detach() override { FDetached.SetValue(true); }
    void SetDebugName(const std::u16string& Value) override;

protected:
    void DoDispose() override;

private:
    void EnsureThread();

    std::mutex FThreadLock; // guards the FThread pointer
    std::unique_ptr<TOSThread> FThread;
    TAtomicBool FDetached;
};

} // namespace KT::Thread

// A thread task that does not run until Start.
IThreadPtr NewThread(const std::u16string& DebugName, TWorkProc Work);

// Names the calling thread for debuggers (trimmed to the 15 bytes the system keeps).
void SetCurrentThreadName(const std::u16string& Name);
// The calling thread's name as the system keeps it.
std::u16string GetCurrentThreadName();

// The process-wide deadline worker, "KTLib Deadlines".
namespace KTDeadline {

// Registers Task to be marked timed out and cancelled once TimeoutMS have passed (a negative
// value counts as 0).
void Add(int32_t TimeoutMS, const IInternalTaskPtr& Task);
// Pending entries (tests and diagnostics).
int32_t PendingCount();
// Stops the worker and drops every entry; a later Add starts a new worker.
void Shutdown();

} // namespace KTDeadline
