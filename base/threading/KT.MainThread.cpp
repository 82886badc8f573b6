#include "base/threading/KT.MainThread.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Format.h"
#include "base/core/KT.Log.h"
#include "base/core/KT.Types.h"
#include "base/synchronization/KT.Sync.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {

// One request. Its state flag stands for the request's own event: set while the request waits
// and once it has finished, clear exactly while the main thread runs it. A flag under the queue
// lock serves here, not an eventfd, so that pending requests cost no file descriptors.
struct TSyncEntry {
    TThreadRef Thread = nullptr;
    TThreadMethod Method;
    TThreadProcedure Procedure;
    std::exception_ptr Exception; // of a synchronous request, raised again in its caller
    uint64_t DueTick = 0;         // 0: none
    bool Queued = false;
    bool EventSet = true;
    bool Done = false;
    std::condition_variable Changed; // pulsed when the request has finished

    void Run() const {
        if (Method)
            Method();
        else if (Procedure)
            Procedure();
    }
};

using TEntryPtr = std::shared_ptr<TSyncEntry>;

struct TSyncQueue {
    std::mutex Lock; // the thread lock: every list operation holds it, no request runs under it
    std::deque<TEntryPtr> Pending;
    std::vector<TEntryPtr> Running; // nested passes run one each
    TWakeMainThread WakeMainThread;
    TQueuedExceptionHandler QueuedExceptionHandler;
};

TSyncQueue& SyncQueue() {
    static auto* queue = new TSyncQueue; // requests may arrive from threads ending after exit
    return *queue;
}

std::atomic<uint32_t> MainThread{0};

bool Matches(const TSyncEntry& Entry, TThreadRef Thread, TThreadMethod Method) {
    return Entry.Queued &&
           ((Thread != nullptr && Entry.Thread == Thread) || (Method && Entry.Method == Method));
}

void Submit(TThreadRef Thread, TThreadMethod Method, TThreadProcedure Procedure, bool Queued, bool Forced,
            int32_t Delay) {
    if (TThread::IsMainThread() && !(Queued && Forced)) {
        if (Method)
            Method();
        else if (Procedure)
            Procedure();
        return;
    }
    auto entry = std::make_shared<TSyncEntry>();
    entry->Thread = Thread;
    entry->Method = Method;
    entry->Procedure = std::move(Procedure);
    entry->Queued = Queued;
    if (Delay > 0)
        entry->DueTick = GetTickCount64() + static_cast<uint64_t>(Delay);

    TSyncQueue& queue = SyncQueue();
    std::unique_lock lock(queue.Lock);
    queue.Pending.push_back(entry);
    TThread::SignalSyncEvent();
    const TWakeMainThread wake = queue.WakeMainThread;
    lock.unlock();
    if (wake)
        wake(Thread);
    if (Queued)
        return;
    lock.lock();
    entry->Changed.wait(lock, [&] { return entry->Done; });
    lock.unlock();
    if (entry->Exception)
        std::rethrow_exception(entry->Exception);
}

void HandleQueuedException(TSyncQueue& Queue, TThreadRef Thread) {
    TQueuedExceptionHandler handler;
    {
        std::lock_guard guard(Queue.Lock);
        handler = Queue.QueuedExceptionHandler;
    }
    if (!handler) {
        LogCurrentError(u"CheckSynchronize", u"a queued request raised");
        return;
    }
    try {
        handler(Thread, std::current_exception());
    } catch (...) {
        LogCurrentError(u"CheckSynchronize", u"the exception handler of queued requests raised");
    }
}

// Runs one entry with the lock left; the lock is held again on return.
void RunEntry(TSyncQueue& Queue, std::unique_lock<std::mutex>& Lock, const TEntryPtr& Entry) {
    Entry->EventSet = false;
    Queue.Running.push_back(Entry);
    Lock.unlock();
    try {
        Entry->Run();
    } catch (...) {
        if (Entry->Queued)
            HandleQueuedException(Queue, Entry->Thread);
        else
            Entry->Exception = std::current_exception();
    }
    Lock.lock();
    Queue.Running.erase(std::find(Queue.Running.begin(), Queue.Running.end(), Entry));
    Entry->Thread = nullptr;
    Entry->EventSet = true;
    Entry->Done = true;
    Entry->Changed.notify_all();
}

bool IsDue(const TSyncEntry& Entry) {
    return Entry.DueTick == 0 || Entry.DueTick <= GetTickCount64();
}

} // namespace

// ---- Submitting -------------------------------------------------------------------------------

void TThread::Synchronize(TThreadRef Thread, TThreadMethod Method) {
    Submit(Thread, Method, nullptr, false, false, 0);
}

void TThread::Synchronize(TThreadRef Thread, TThreadProcedure Procedure) {
    Submit(Thread, {}, std::move(Procedure), false, false, 0);
}

void TThread::Queue(TThreadRef Thread, TThreadMethod Method) {
    Submit(Thread, Method, nullptr, true, false, 0);
}

void TThread::Queue(TThreadRef Thread, TThreadProcedure Procedure) {
    Submit(Thread, {}, std::move(Procedure), true, false, 0);
}

void TThread::ForceQueue(TThreadRef Thread, TThreadMethod Method, int32_t Delay) {
    Submit(Thread, Method, nullptr, true, true, Delay);
}

void TThread::ForceQueue(TThreadRef Thread, TThreadProcedure Procedure, int32_t Delay) {
    Submit(Thread, {}, std::move(Procedure), true, true, Delay);
}

// ---- Withdrawing ------------------------------------------------------------------------------

void TThread::RemoveQueuedEvents(TThreadRef Thread, TThreadMethod Method) {
    TSyncQueue& queue = SyncQueue();
    const bool onMain = IsMainThread();
    std::unique_lock lock(queue.Lock);
    for (;;) {
        TEntryPtr running;
        for (size_t i = queue.Pending.size(); i-- > 0;) {
            const TEntryPtr& entry = queue.Pending[i];
            if (!Matches(*entry, Thread, Method))
                continue;
            if (entry->EventSet) {
                queue.Pending.erase(queue.Pending.begin() + static_cast<ptrdiff_t>(i));
            } else if (!onMain) {
                running = entry;
                break;
            }
        }
        // Requests that the main thread runs now are no longer pending, but their owner must
        // still not go away under them.
        if (!running && !onMain)
            for (const TEntryPtr& entry : queue.Running)
                if (Matches(*entry, Thread, Method) && !entry->EventSet)
                    running = entry;
        if (!running)
            return;
        running->Changed.wait(lock, [&] { return running->EventSet; });
    }
}

void TThread::RemoveQueuedEvents(TThreadRef Thread) {
    RemoveQueuedEvents(Thread, TThreadMethod{});
}

void TThread::RemoveQueuedEvents(TThreadMethod Method) {
    RemoveQueuedEvents(nullptr, Method);
}

// ---- The sync signal --------------------------------------------------------------------------

void TThread::SignalSyncEvent() {
    GlobalSyncEvent()->SetEvent();
}

void TThread::ResetSyncEvent() {
    GlobalSyncEvent()->ResetEvent();
}

bool TThread::WaitForSyncEvent(int32_t Timeout) {
    if (!GlobalSyncEvent()->WaitForSet(Timeout))
        return false;
    ResetSyncEvent();
    return true;
}

// ---- Settings ---------------------------------------------------------------------------------

uint32_t TThread::MainThreadID() noexcept {
    const uint32_t id = MainThread.load();
    return id != 0 ? id : static_cast<uint32_t>(getpid()); // the first thread's id is the process id
}

void TThread::SetMainThreadID(uint32_t ThreadID) noexcept {
    MainThread.store(ThreadID);
}

bool TThread::IsMainThread() noexcept {
    return GetCurrentThreadId() == MainThreadID();
}

void TThread::SetWakeMainThread(TWakeMainThread Handler) {
    std::lock_guard guard(SyncQueue().Lock);
    SyncQueue().WakeMainThread = std::move(Handler);
}

void TThread::SetQueuedExceptionHandler(TQueuedExceptionHandler Handler) {
    std::lock_guard guard(SyncQueue().Lock);
    SyncQueue().QueuedExceptionHandler = std::move(Handler);
}

int32_t TThread::NextDueDelay() {
    TSyncQueue& queue = SyncQueue();
    std::lock_guard guard(queue.Lock);
    if (queue.Pending.empty())
        return -1;
    uint64_t earliest = UINT64_MAX;
    for (const TEntryPtr& entry : queue.Pending)
        earliest = std::min(earliest, entry->DueTick);
    const uint64_t now = GetTickCount64();
    return earliest <= now ? 0 : static_cast<int32_t>(std::min<uint64_t>(earliest - now, INT32_MAX));
}

// ---- Running ----------------------------------------------------------------------------------

bool CheckSynchronize(int32_t Timeout) {
    if (!TThread::IsMainThread())
        throw TraceRaise(
            EThread(Format(u"CheckSynchronize called from thread $%x, which is NOT the main thread",
                           {GetCurrentThreadId()})));
    if (Timeout <= 0)
        TThread::ResetSyncEvent();
    else
        TThread::WaitForSyncEvent(Timeout);

    TSyncQueue& queue = SyncQueue();
    std::unique_lock lock(queue.Lock);
    std::deque<TEntryPtr> taken;
    taken.swap(queue.Pending);
    std::deque<TEntryPtr> skipped;
    bool ran = false;
    for (const TEntryPtr& entry : taken) {
        if (!IsDue(*entry) || !entry->EventSet) {
            skipped.push_back(entry);
            continue;
        }
        ran = true;
        RunEntry(queue, lock, entry);
    }
    // Behind whatever was queued while this pass ran.
    queue.Pending.insert(queue.Pending.end(), skipped.begin(), skipped.end());
    return ran;
}
