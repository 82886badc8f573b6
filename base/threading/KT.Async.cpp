#include "base/threading/KT.Async.h"

#include "base/core/KT.Intf.h"

#include <atomic>
#include <thread>

namespace {

constexpr int32_t PollMS = 500;
constexpr int32_t IdleLimitMS = 60000;
constexpr std::u16string_view SubmitContext = u"TKTThreadPool.SubmitTask";

[[noreturn]] void RaiseSaturated(std::u16string_view Text) {
    throw TraceRaise(EThreadPoolSaturated(ComposeMessage(SubmitContext, Text, u"")));
}

int32_t ProcessorCount() {
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int32_t>(n) : 1;
}

void RunTask(const ITaskPtr& Task) {
    if (auto runnable = std::dynamic_pointer_cast<IRunnable>(Task))
        runnable->Run();
}

// Lowers the alive count once, however the worker leaves its loop.
struct TAliveGuard {
    TAtomicInt* Alive;
    ~TAliveGuard() { Alive->Dec(); }
};

} // namespace

// ---- TPoolStateImpl ------------------------------------------------------------------------------

TPoolStateImpl::TPoolStateImpl(int32_t MinThreads, int32_t QueueCapacity)
    : FQueue(TBoundedQueue<ITaskPtr>::New(QueueCapacity)), FMinThreads(MinThreads) {}

void TPoolStateImpl::Borrow(TPoolState& State) {
    State = TPoolState{FQueue,       &FShutdownFlag,   &FDrainFlag, &FActiveCount,
                       &FAliveCount, &FCompletedCount, FMinThreads};
}

// ---- TThreadPool ---------------------------------------------------------------------------------

TThreadPool::TThreadPool(const std::u16string& DebugName, int32_t MinThreads, int32_t MaxThreads,
                         int32_t QueueCapacity, TRejectionPolicy RejectionPolicy)
    : FDebugName(DebugName), FRejectionPolicy(RejectionPolicy) {
    const int32_t n = ProcessorCount();
    if (MinThreads <= 0)
        MinThreads = n;
    if (MaxThreads <= 0)
        MaxThreads = n;
    if (MaxThreads < MinThreads)
        MaxThreads = MinThreads;
    FMaxThreads = MaxThreads;
    FState = KT::MakeShared<TPoolStateImpl>(MinThreads, QueueCapacity);
    FState->Borrow(FCells);
}

IThreadPoolPtr TThreadPool::New(const std::u16string& DebugName, int32_t MinThreads, int32_t MaxThreads,
                                int32_t QueueCapacity, TRejectionPolicy RejectionPolicy) {
    return KT::MakeShared<TThreadPool>(DebugName, MinThreads, MaxThreads, QueueCapacity, RejectionPolicy);
}

namespace {

// Shuts the shared pool down at process end, after its queue has run.
struct TSharedPool {
    std::atomic<std::shared_ptr<IThreadPool>> Pool;
    ~TSharedPool() {
        if (IThreadPoolPtr pool = Pool.exchange(nullptr))
            pool->Shutdown(-1);
    }
};

TSharedPool& SharedPool() {
    static TSharedPool shared;
    return shared;
}

} // namespace

IThreadPoolPtr TThreadPool::Shared() {
    auto& slot = SharedPool().Pool;
    if (IThreadPoolPtr pool = slot.load())
        return pool;
    IThreadPoolPtr made = New(u"KTAsync", -1, -1, 1024, TRejectionPolicy::CallerRuns);
    if (!InterlockedPublishIntf(made, slot))
        made->Dispose(); // lost the race: no worker was started yet
    return slot.load();
}

std::u16string TThreadPool::WorkerName(const std::u16string& PoolName, int32_t ID) {
    std::string id = std::to_string(ID);
    return PoolName + u" " + std::u16string(id.begin(), id.end());
}

int32_t TThreadPool::GetActiveCount() {
    return FCells.ActiveCount->Value();
}
int32_t TThreadPool::GetCompletedCount() {
    return FCells.CompletedCount->Value();
}
int32_t TThreadPool::GetQueueDepth() {
    return FCells.Queue->GetCount();
}
int32_t TThreadPool::GetPoolSize() {
    return FCells.AliveCount->Value();
}

ITaskPtr TThreadPool::Run(const ITaskPtr& Task) {
    if (FCells.ShutdownFlag->Value())
        RaiseSaturated(u"pool is shut down");
    if (FCells.AliveCount->Value() < FCells.MinThreads && TrySpawnWorker(Task))
        return Task;
    if (TryQueue(Task))
        return Task;
    if (TrySpawnWorker(Task))
        return Task;
    Reject(Task);
    return Task;
}

bool TThreadPool::TryQueue(const ITaskPtr& Task) {
    std::shared_lock guard(FSubmitLock);
    if (FCells.ShutdownFlag->Value())
        RaiseSaturated(u"pool is shut down");
    return FCells.Queue->TryAdd(Task, 0);
}

void TThreadPool::SetShutdownFlags(bool Drain) {
    std::unique_lock guard(FSubmitLock);
    FCells.DrainFlag->SetValue(Drain); // first: a worker seeing the shutdown reads how to end
    FCells.ShutdownFlag->SetValue(true);
}

void TThreadPool::Reject(const ITaskPtr& Task) {
    switch (FRejectionPolicy) {
    case TRejectionPolicy::CallerRuns:
        RunTask(Task);
        return;
    case TRejectionPolicy::Abort:
        RaiseSaturated(u"queue is full");
    case TRejectionPolicy::Discard:
        Task->Cancel();
        return;
    }
    RaiseUnhandledCase(SubmitContext, FRejectionPolicy);
}

ITaskPtr TThreadPool::Run(TWorkProc Work) {
    return Run(std::static_pointer_cast<ITask>(TPoolTask::New(SharedThis<IThreadPool>(), std::move(Work))));
}

ITaskPtr TThreadPool::Run(const std::u16string& DebugName, TWorkProc Work) {
    auto task = TPoolTask::New(SharedThis<IThreadPool>(), std::move(Work));
    task->SetDebugName(DebugName);
    return Run(std::static_pointer_cast<ITask>(task));
}

TFuture TThreadPool::Future() {
    return TFuture{SharedThis<IThreadPool>()};
}

// A spawned worker's share of the alive count, given back exactly once: by the worker's loop
// when it ends, or by the pool when a shutdown cancelled the worker before its loop began (its
// task then never runs its work, so nothing else would lower the count or run the first task).
struct TThreadPool::TWorkerClaim {
    ITaskPtr InitialTask;
    std::atomic<bool> Taken{false};

    bool Take() { return !Taken.exchange(true, std::memory_order_acq_rel); }
};

void TThreadPool::PruneEndedWorkers() {
    for (int32_t i = FWorkers.Count() - 1; i >= 0; --i)
        if (FWorkers.GetItemValue(i)->GetStatus() == TTaskStatus::Success) {
            FWorkers.Delete(i);
            FClaims.erase(FClaims.begin() + i);
        }
}

bool TThreadPool::TrySpawnWorker(const ITaskPtr& InitialTask) {
    if (FCells.ShutdownFlag->Value())
        return false;
    int32_t old = 0;
    if (!FCells.AliveCount->TryIncIf(0, FMaxThreads - 1, old))
        return false;
    std::shared_ptr<TWorkerClaim> claim;
    FWorkersLock.BeginWrite();
    try {
        if (FCells.ShutdownFlag->Value()) {
            FCells.AliveCount->Dec();
            FWorkersLock.EndWrite();
            return false;
        }
        PruneEndedWorkers();
        const std::u16string name = WorkerName(FDebugName, ++FNextWorkerID);
        claim = std::make_shared<TWorkerClaim>();
        claim->InitialTask = InitialTask;
        IThreadPtr worker =
            NewThread(name, [name, state = FState, claim](const IOneTimeEventPtr& CancelEvent) {
                if (claim->Take())
                    WorkerLoop(name, state, claim->InitialTask, CancelEvent);
            });
        FWorkers.Add(worker);
        FClaims.push_back(claim);
        worker->Start();
    } catch (...) {
        if (!claim || claim->Take()) // a worker that failed to start never runs its loop
            FCells.AliveCount->Dec();
        FWorkersLock.EndWrite();
        throw;
    }
    FWorkersLock.EndWrite();
    return true;
}

void TThreadPool::WorkerLoop(const std::u16string& WorkerName, const std::shared_ptr<IPoolState>& State,
                             ITaskPtr InitialTask, const IOneTimeEventPtr& CancelEvent) {
    TPoolState state;
    State->Borrow(state);
    TAliveGuard alive{state.AliveCount};
    if (InitialTask) {
        RunWorkerTask(WorkerName, state, InitialTask);
        InitialTask = nullptr;
    }
    int32_t idle = 0;
    while (!CancelEvent->IsSignaled()) {
        if (state.ShutdownFlag->Value() && (!state.DrainFlag->Value() || state.Queue->GetIsEmpty()))
            return;
        ITaskPtr task;
        if (state.Queue->TryTake(task, PollMS)) {
            idle = 0;
            if (task) // an empty entry only wakes the worker up
                RunWorkerTask(WorkerName, state, task);
            continue;
        }
        idle += PollMS;
        if (idle < IdleLimitMS)
            continue;
        if (state.AliveCount->Value() > state.MinThreads)
            return;
        idle = 0;
    }
}

void TThreadPool::RunWorkerTask(const std::u16string& WorkerName, TPoolState& State, const ITaskPtr& Task) {
    const std::u16string debugName = Task->GetDebugName();
    SetCurrentThreadName(debugName.empty() ? WorkerName + u": task" : WorkerName + u": " + debugName);
    State.ActiveCount->Inc();
    struct TAfter {
        TPoolState& State;
        const std::u16string& Name;
        ~TAfter() {
            State.ActiveCount->Dec();
            State.CompletedCount->Inc();
            SetCurrentThreadName(Name + u": idle");
        }
    } after{State, WorkerName};
    RunTask(Task);
}

std::vector<IThreadPtr> TThreadPool::TakeWorkers(TWorkerClaims* Claims) {
    FWorkersLock.BeginWrite();
    std::vector<IThreadPtr> workers(FWorkers.begin(), FWorkers.end());
    FWorkers.Clear();
    if (Claims)
        *Claims = std::move(FClaims);
    FClaims.clear();
    FWorkersLock.EndWrite();
    return workers;
}

// After the workers were cancelled: a worker whose loop had not begun never runs it.
void TThreadPool::GiveBackUnstarted(const TWorkerClaims& Claims) {
    for (const auto& claim : Claims)
        if (claim->Take()) {
            FCells.AliveCount->Dec();
            if (claim->InitialTask)
                claim->InitialTask->Cancel();
        }
}

// Idle workers otherwise notice a shutdown only at the end of their current poll.
void TThreadPool::WakeIdleWorkers(size_t Count) {
    for (size_t i = 0; i < Count; ++i)
        if (!FCells.Queue->TryAdd(ITaskPtr(), 0))
            return;
}

void TThreadPool::Shutdown(int32_t TimeoutMS) {
    SetShutdownFlags(true);
    std::vector<IThreadPtr> workers = TakeWorkers();
    WakeIdleWorkers(workers.size());
    if (!WaitForWorkers(workers, TimeoutMS))
        DetachWorkers(workers);
}

void TThreadPool::ShutdownNow(int32_t TimeoutMS) {
    SetShutdownFlags(false);
    for (const ITaskPtr& task : FCells.Queue->Drain())
        if (task)
            task->Cancel();
    TWorkerClaims claims;
    std::vector<IThreadPtr> workers = TakeWorkers(&claims);
    for (const IThreadPtr& worker : workers)
        worker->Cancel();
    GiveBackUnstarted(claims);
    WakeIdleWorkers(workers.size());
    if (!WaitForWorkers(workers, TimeoutMS))
        DetachWorkers(workers);
}

bool TThreadPool::WaitForWorkers(const std::vector<IThreadPtr>& Workers, int32_t TimeoutMS) {
    if (TimeoutMS == 0)
        return Workers.empty();
    if (TimeoutMS < 0) {
        for (const IThreadPtr& worker : Workers)
            worker->WaitFor(-1);
        return true;
    }
    const uint64_t start = GetTickCount64();
    for (const IThreadPtr& worker : Workers) {
        const uint64_t elapsed = GetTickCount64() - start;
        if (elapsed >= static_cast<uint64_t>(TimeoutMS))
            return false;
        if (!worker->WaitFor(TimeoutMS - static_cast<int32_t>(elapsed)))
            return false;
    }
    return true;
}

void TThreadPool::DetachWorkers(const std::vector<IThreadPtr>& Workers) {
    for (const IThreadPtr& worker : Workers)
        if (!worker->GetIsComplete())
            worker->Detach();
}

void TThreadPool::DoDispose() {
    Shutdown(-1);
    TDisposable::DoDispose();
}

// ---- Pool tasks --------------------------------------------------------------------------------

void DispatchPoolAfter(const IThreadPoolPtr& Pool, TInternalTaskStatus Status,
                       std::span<const TAfterEntry> Entries) {
    bool first = true;
    for (const TAfterEntry& entry : Entries) {
        if (!TriggerMatches(entry.Trigger, Status)) {
            entry.Task->Cancel();
        } else if (first) {
            first = false;
            entry.Task->Run();
        } else {
            try {
                Pool->Run(std::static_pointer_cast<ITask>(entry.Task));
            } catch (...) {
                // A shut-down or saturated pool must not break the completing task's callbacks.
                LogCurrentException(u"TPoolTask.DispatchAfter", u"continuation not submitted",
                                    TLogSeverity::Warning);
                entry.Task->Cancel();
            }
        }
    }
}

TPoolTask::TPoolTask(const IThreadPoolPtr& Pool, TWorkProc Work)
    : TTask(std::move(Work), TInternalTaskStatus::tsStarting), FPool(Pool) {}

std::shared_ptr<TPoolTask> TPoolTask::New(const IThreadPoolPtr& Pool, TWorkProc Work) {
    return KT::MakeShared<TPoolTask>(Pool, std::move(Work));
}

IThreadPoolPtr TPoolTask::GetPool(const ITaskPtr& Task) {
    if (auto task = std::dynamic_pointer_cast<TPoolTask>(Task))
        return task->Pool();
    return nullptr;
}

IInternalTaskPtr TPoolTask::NewChainedTask(const ITaskPtr& Prior, TChainedWorkProc Work) {
    return TPoolTask::New(GetPool(Prior),
                          [Prior, Work = std::move(Work)](const IOneTimeEventPtr& CancelEvent) {
                              Work(TTaskResult::New(Prior), CancelEvent);
                          });
}

void TPoolTask::RunAfter(TInternalTaskStatus Status, std::span<const TAfterEntry> Entries) {
    if (IThreadPoolPtr pool = Pool())
        DispatchPoolAfter(pool, Status, Entries);
    else
        TTask::RunAfter(Status, Entries);
}
