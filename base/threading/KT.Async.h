#pragma once
// A pool of worker threads running tasks from a bounded queue: it grows to MinThreads workers on
// demand, queues beyond that, adds workers up to MaxThreads only while the queue is full, and then
// applies its rejection policy. Tasks submitted through a pool are pool tasks, whose
// continuations run on the same pool. TThreadPool::Shared() is the process-wide pool "KTAsync".
#include "base/containers/KT.DynArray.h"
#include "base/containers/KT.Queue.h"
#include "base/threading/KT.Thread.h"

#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

enum class TRejectionPolicy : uint8_t { CallerRuns, Abort, Discard };
KT_ENUM_INFO("KT.Async", TRejectionPolicy, CallerRuns, Abort, Discard)

class EThreadPoolSaturated : public EKTException {
public:
    using EKTException::EKTException;
    KT_EXCEPTION_CLASS_NAME(EThreadPoolSaturated)
};

using TTaskQueue = IBoundedQueue<ITaskPtr>;

struct TPoolState {
    std::shared_ptr<TTaskQueue> Queue;
    TAtomicBool* ShutdownFlag = nullptr;
    TAtomicBool* DrainFlag = nullptr;
    TAtomicInt* ActiveCount = nullptr;
    TAtomicInt* AliveCount = nullptr;
    TAtomicInt* CompletedCount = nullptr;
    int32_t MinThreads = 0;
};

// What workers see of their pool: they may outlive the pool object.
class IPoolState : public virtual IInterface {
public:
    virtual std::shared_ptr<TTaskQueue> GetQueue() = 0;
    virtual TAtomicBool* GetShutdownFlag() = 0;
    virtual TAtomicBool* GetDrainFlag() = 0;
    virtual TAtomicInt* GetActiveCount() = 0;
    virtual TAtomicInt* GetAliveCount() = 0;
    virtual TAtomicInt* GetCompletedCount() = 0;
    virtual int32_t GetMinThreads() = 0;
    virtual void Borrow(TPoolState& State) = 0;
};

class IThreadPool;

// Submits typed work to a pool.
struct TFuture {
    std::shared_ptr<IThreadPool> FPool;

    template <class T>
    std::shared_ptr<ITaskT<T>> Run(TWorkProcT<T> Work) const;
};

class IThreadPool : public virtual IDisposable {
public:
    virtual int32_t GetActiveCount() = 0;
    virtual int32_t GetCompletedCount() = 0;
    virtual int32_t GetQueueDepth() = 0;
    virtual int32_t GetPoolSize() = 0;
    // Submits a task in status tsStarting (as pool tasks are made) and answers it.
    virtual ITaskPtr Run(const ITaskPtr& Task) = 0;
    virtual ITaskPtr Run(TWorkProc Work) = 0;
    virtual ITaskPtr Run(const std::u16string& DebugName, TWorkProc Work) = 0;
    virtual TFuture Future() = 0;
    // Refuses new work, lets the workers empty the queue, and waits for them.
    virtual void Shutdown(int32_t TimeoutMS) = 0;
    // Refuses new work, cancels the queued tasks, cancels the workers, and waits for them.
    virtual void ShutdownNow(int32_t TimeoutMS) = 0;
};
using IThreadPoolPtr = std::shared_ptr<IThreadPool>;

class TPoolStateImpl : public TDisposable, public IPoolState {
public:
    TPoolStateImpl(int32_t MinThreads, int32_t QueueCapacity);

    std::shared_ptr<TTaskQueue> GetQueue() override { return FQueue; }
    TAtomicBool* GetShutdownFlag() override { return &FShutdownFlag; }
    TAtomicBool* GetDrainFlag() override { return &FDrainFlag; }
    TAtomicInt* GetActiveCount() override { return &FActiveCount; }
    TAtomicInt* GetAliveCount() override { return &FAliveCount; }
    TAtomicInt* GetCompletedCount() override { return &FCompletedCount; }
    int32_t GetMinThreads() override { return FMinThreads; }
    void Borrow(TPoolState& State) override;

private:
    std::shared_ptr<TTaskQueue> FQueue;
    TAtomicBool FShutdownFlag;
    TAtomicBool FDrainFlag;
    TAtomicInt FActiveCount;
    TAtomicInt FAliveCount;
    TAtomicInt FCompletedCount;
    int32_t FMinThreads;
};

class TThreadPool : public TDisposable, public IThreadPool {
public:
    TThreadPool(const std::u16string& DebugName, int32_t MinThreads, int32_t MaxThreads,
                int32_t QueueCapacity, TRejectionPolicy RejectionPolicy);
    static IThreadPoolPtr New(const std::u16string& DebugName, int32_t MinThreads, int32_t MaxThreads,
                              int32_t QueueCapacity, TRejectionPolicy RejectionPolicy);
    // The process-wide pool "KTAsync": one worker per processor, a queue of 1024, and a full
    // queue makes the caller run the task.
    static IThreadPoolPtr Shared();
    static std::u16string WorkerName(const std::u16string& PoolName, int32_t ID);

    int32_t GetActiveCount() override;
    int32_t GetCompletedCount() override;
    int32_t GetQueueDepth() override;
    int32_t GetPoolSize() override;
    ITaskPtr Run(const ITaskPtr& Task) override;
    ITaskPtr Run(TWorkProc Work) override;
    ITaskPtr Run(const std::u16string& DebugName, TWorkProc Work) override;
    TFuture Future() override;
    void Shutdown(int32_t TimeoutMS) override;
    void ShutdownNow(int32_t TimeoutMS) override;

protected:
    void DoDispose() override;

private:
    struct TWorkerClaim;
    using TWorkerClaims = std::vector<std::shared_ptr<TWorkerClaim>>;

    bool TrySpawnWorker(const ITaskPtr& InitialTask);
    void PruneEndedWorkers();
    std::vector<IThreadPtr> TakeWorkers(TWorkerClaims* Claims = nullptr);
    void GiveBackUnstarted(const TWorkerClaims& Claims);
    void WakeIdleWorkers(size_t Count);
    // Queues Task unless the queue is full; raises once the pool is shut down.
    bool TryQueue(const ITaskPtr& Task);
    void SetShutdownFlags(bool Drain);
    void Reject(const ITaskPtr& Task);
    static bool WaitForWorkers(const std::vector<IThreadPtr>& Workers, int32_t TimeoutMS);
    static void DetachWorkers(const std::vector<IThreadPtr>& Workers);
    static void WorkerLoop(const std::u16string& WorkerName, const std::shared_ptr<IPoolState>& State,
                           ITaskPtr InitialTask, const IOneTimeEventPtr& CancelEvent);
    static void RunWorkerTask(const std::u16string& WorkerName, TPoolState& State, const ITaskPtr& Task);

    std::shared_ptr<IPoolState> FState;
    TPoolState FCells; // borrowed from FState, which this object keeps alive
    std::u16string FDebugName;
    int32_t FNextWorkerID = 0; // under FWorkersLock
    int32_t FMaxThreads;
    TRejectionPolicy FRejectionPolicy;
    TArrayBuilder<IThreadPtr> FWorkers; // under FWorkersLock
    TWorkerClaims FClaims;              // under FWorkersLock, one per entry of FWorkers
    TRWLock FWorkersLock;
    // Held shared while a task goes into the queue, exclusively while the shutdown flag is set: no
    // task enters the queue after a shutdown has drained it or its workers have left.
    std::shared_mutex FSubmitLock;
};

// Continuations of pool tasks run on the same pool: the first matching one on the completing
// thread, the others through the pool's queue.
void DispatchPoolAfter(const IThreadPoolPtr& Pool, TInternalTaskStatus Status,
                       std::span<const TAfterEntry> Entries);

class TPoolTask : public TTask {
public:
    TPoolTask(const IThreadPoolPtr& Pool, TWorkProc Work);
    static std::shared_ptr<TPoolTask> New(const IThreadPoolPtr& Pool, TWorkProc Work);
    // The pool of the pool task behind Task (nullptr when gone, or not a pool task).
    static IThreadPoolPtr GetPool(const ITaskPtr& Task);
    IThreadPoolPtr Pool() const { return FPool.lock(); }

protected:
    IInternalTaskPtr NewChainedTask(const ITaskPtr& Prior, TChainedWorkProc Work) override;
    void RunAfter(TInternalTaskStatus Status, std::span<const TAfterEntry> Entries) override;

private:
    std::weak_ptr<IThreadPool> FPool;
};

template <class T>
class TPoolTaskT : public TTaskT<T> {
public:
    TPoolTaskT(const IThreadPoolPtr& Pool, TWorkProcT<T> Work)
        : TTaskT<T>(std::move(Work), TInternalTaskStatus::tsStarting), FPool(Pool) {}
    static std::shared_ptr<TPoolTaskT> New(const IThreadPoolPtr& Pool, TWorkProcT<T> Work) {
        return KT::MakeShared<TPoolTaskT>(Pool, std::move(Work));
    }
    IThreadPoolPtr Pool() const { return FPool.lock(); }

protected:
    IInternalTaskPtr NewChainedTask(const ITaskPtr& Prior, TChainedWorkProc Work) override {
        return TPoolTask::New(Pool(), [Prior, Work = std::move(Work)](const IOneTimeEventPtr& CancelEvent) {
            Work(TTaskResult::New(Prior), CancelEvent);
        });
    }
    std::shared_ptr<IInternalTaskT<T>> NewChainedTaskT(TWorkProcT<T> Work) override {
        return TPoolTaskT::New(Pool(), std::move(Work));
    }
    void RunAfter(TInternalTaskStatus Status, std::span<const TAfterEntry> Entries) override {
        if (IThreadPoolPtr pool = Pool())
            DispatchPoolAfter(pool, Status, Entries);
        else
            TTaskT<T>::RunAfter(Status, Entries);
    }

private:
    std::weak_ptr<IThreadPool> FPool;
};

template <class T>
std::shared_ptr<ITaskT<T>> TFuture::Run(TWorkProcT<T> Work) const {
    auto task = TPoolTaskT<T>::New(FPool, std::move(Work));
    FPool->Run(std::static_pointer_cast<ITask>(task));
    return task;
}
