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
    uint64_t Seq = 0;             // place in arrival order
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

// A pass stops here: a modal loop inside a request may enter CheckSynchronize again, but a
// request that keeps entering it cannot grow the stack without limit.
constexpr int32_t MaxSyncNesting = 16;

// One FIFO, consumed one entry at a time: a pass pops the front entry that is due, runs it and
// releases it before it takes the next, so a nested pass goes on from the same place in arrival
// order and what a finished request held (a message's place in its bound) is given back at once.
struct TSyncQueue {
    std::mutex Lock;               // the thread lock: every list operation holds it, no request runs under it
    std::deque<TEntryPtr> Pending; // arrival order; only entries whose event is set
    std::vector<TEntryPtr> Running; // nested passes run one each
    uint64_t NextSeq = 0;
    int32_t Depth = 0; // passes running on the main thread, the outer one included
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
    entry->Seq = queue.NextSeq++;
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

// Runs one entry, already taken off the pending list, with the lock left; the lock is held again
// on return. The procedure (and what it captured) goes before the lock is taken again.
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
    Entry->Procedure = nullptr;
    Lock.lock();
    Queue.Running.erase(std::find(Queue.Running.begin(), Queue.Running.end(), Entry));
    Entry->Thread = nullptr;
    Entry->EventSet = true;
    Entry->Done = true;
    Entry->Changed.notify_all();
}

bool IsDue(const TSyncEntry& Entry, uint64_t Now) {
    return Entry.DueTick == 0 || Entry.DueTick <= Now;
}

// The first pending entry that arrived before Mark and is due, taken off the list; entries not
// yet due keep their place.
TEntryPtr TakeNextDue(TSyncQueue& Queue, uint64_t Mark) {
    uint64_t now = 0;
    for (auto it = Queue.Pending.begin(); it != Queue.Pending.end() && (*it)->Seq < Mark; ++it) {
        if ((*it)->DueTick != 0 && now == 0)
            now = GetTickCount64();
        if (!IsDue(**it, now))
            continue;
        TEntryPtr entry = std::move(*it);
        Queue.Pending.erase(it);
        return entry;
    }
    return nullptr;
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
    std::vector<TEntryPtr> removed; // freed after the lock is left
    std::unique_lock lock(queue.Lock);
    for (;;) {
        for (size_t i = queue.Pending.size(); i-- > 0;)
            if (Matches(*queue.Pending[i], Thread, Method)) {
                removed.push_back(std::move(queue.Pending[i]));
                queue.Pending.erase(queue.Pending.begin() + static_cast<ptrdiff_t>(i));
            }
        // Requests that the main thread runs now are no longer pending, but their owner must
        // still not go away under them.
        TEntryPtr running;
        if (!onMain)
            for (const TEntryPtr& entry : queue.Running)
                if (Matches(*entry, Thread, Method) && !entry->EventSet)
                    running = entry;
        if (!running)
            break;
        running->Changed.wait(lock, [&] { return running->EventSet; });
    }
    lock.unlock();
    removed.clear();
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
    if (queue.Depth >= MaxSyncNesting)
        return false;
    // What arrives while the pass runs waits for the next one, so that a request queueing itself
    // again does not keep the pass going.
    const uint64_t mark = queue.NextSeq;
    ++queue.Depth;
    bool ran = false;
    while (TEntryPtr entry = TakeNextDue(queue, mark)) {
        ran = true;
        RunEntry(queue, lock, entry);
    }
    --queue.Depth;
    return ran;
}
