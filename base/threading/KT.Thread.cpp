/*
 * Runs work as tasks whose status word moves by compare-and-swap from pending through starting and
 * running to cancelled, faulted or success. The thread that wins the move into a final state
 * stores the exception, releases the waiters and then starts callbacks and continuations. A thread
 * task adds an OS thread that holds a reference to the task while running it. Timeouts go to one
 * shared worker that sleeps towards the earliest deadline, marks the task as timed out and cancels
 * it. Cancelling is cooperative: a body that is already running is signalled, not stopped.
 */
#include "base/threading/KT.Thread.h"

#include "base/containers/KT.Sort.h"
#include "base/core/KT.Types.h"
#include "base/core/KT.Utf8.h"
#include "base/threading/KT.MainThread.h"

#include <pthread.h>

#include <algorithm>
#include <limits>

namespace {

using S = TInternalTaskStatus;

constexpr int32_t Ord(S Status) noexcept {
    return static_cast<int32_t>(Status);
}

// Bit masks over the internal status ordinals.
constexpr int32_t TriggerMask(TCallbackTrigger Trigger) noexcept {
    // Bit 3 stands for cancelled, bit 4 for faulted and bit 5 for success, so 0x38 is the union of
    // the three. The masks must change together with the order of the status enum.
    switch (Trigger) {
    case TCallbackTrigger::ctComplete:
        return 0x38;
    case TCallbackTrigger::ctSuccess:
        return 0x20;
    case TCallbackTrigger::ctFault:
        return 0x10;
    case TCallbackTrigger::ctCancel:
        return 0x08;
    }
    return 0;
}

// The longest slice a wait on the main thread blocks before serving main-thread requests.
constexpr int32_t MainThreadSliceMS = 100;

} // namespace

// A faulted task has ordinal 4, so 1 << 4 = 0x10: that meets ctFault (0x10) and ctComplete (0x38)
// but not ctSuccess (0x20). An unfinished status meets no mask, because bits 0 to 2 are clear in
// all of them.
bool TriggerMatches(TCallbackTrigger Trigger, TInternalTaskStatus Status) noexcept {
    const int32_t status = Ord(Status);
    return status <= 7 && (TriggerMask(Trigger) & (1 << status)) != 0;
}

// Callers outside see one Pending state for both tsPending and tsStarting; the difference matters
// only to who may start or run the task.
TTaskStatus ToTaskStatus(TInternalTaskStatus Status) noexcept {
    switch (Status) {
    case S::tsPending:
    case S::tsStarting:
        return TTaskStatus::Pending;
    case S::tsRunning:
        return TTaskStatus::Running;
    case S::tsCancelled:
        return TTaskStatus::Cancelled;
    case S::tsFaulted:
        return TTaskStatus::Faulted;
    case S::tsSuccess:
        return TTaskStatus::Success;
    }
    return TTaskStatus::Pending;
}

void TTaskResult::CheckFaulted() const {
    if (FTask)
        FTask->CheckFaulted();
}

// ---- TTask ------------------------------------------------------------------------------------

TTask::TTask(TWorkProc Work, TInternalTaskStatus InitStatus)
    : FCancelEvent(TOneTimeEvent::New()), FWork(std::move(Work)), FStatus(Ord(InitStatus)) {}

TTask::~TTask() = default;

std::shared_ptr<TTask> TTask::New(TWorkProc Work, TInternalTaskStatus InitStatus) {
    return KT::MakeShared<TTask>(std::move(Work), InitStatus);
}

// The same word also carries TimedOutFlag, so the status has to be masked out before any
// comparison.
TInternalTaskStatus TTask::GetInternalStatus() const noexcept {
    return static_cast<TInternalTaskStatus>(FStatus.Value() & StatusMask);
}

// Relies on the enum order: the three final states come last, from tsCancelled upwards.
bool TTask::GetIsComplete() {
    return GetInternalStatus() >= S::tsCancelled;
}

bool TTask::GetTimedOut() {
    return (FStatus.Value() & TimedOutFlag) != 0;
}

std::exception_ptr TTask::GetException() {
    // The winner of the completion stores the fault just after the status changes; the finished
    // event is set right after that.
    if (GetIsComplete())
        FFinishedEvent.WaitFor(-1);
    std::lock_guard guard(FFieldLock);
    return FException;
}

std::u16string TTask::GetDebugName() {
    std::lock_guard guard(FFieldLock);
    return FDebugName;
}

void TTask::SetDebugName(const std::u16string& Value) {
    std::lock_guard guard(FFieldLock);
    FDebugName = Value;
}

// Moves the status if it lies between MinStatus and MaxStatus, both inclusive. The swap covers the
// whole word, so a change by another thread, even of the flag alone, makes it fail and the range
// is checked again on the fresh value. Bits outside StatusMask are carried over, which keeps a
// timeout mark through completion.
bool TTask::TryTransition(TInternalTaskStatus MinStatus, TInternalTaskStatus MaxStatus,
                          TInternalTaskStatus NewStatus) {
    int32_t word = FStatus.Value();
    for (;;) {
        const int32_t status = word & StatusMask;
        if (status < Ord(MinStatus) || status > Ord(MaxStatus))
            return false;
        if (FStatus.TrySet(word, (word & ~StatusMask) | Ord(NewStatus)))
            return true;
        word = FStatus.Value();
    }
}

bool TTask::TrySwitch(TInternalTaskStatus FromStatus, TInternalTaskStatus ToStatus) {
    return TryTransition(FromStatus, FromStatus, ToStatus);
}

// Callers pass a MaxStatus of at most tsRunning, so a task in a final state can't be completed
// again. Of several racing callers one gets true and runs Finish; the others change nothing, and
// their exception is dropped.
bool TTask::TryComplete(TInternalTaskStatus MinStatus, TInternalTaskStatus MaxStatus,
                        TInternalTaskStatus NewStatus, std::exception_ptr E) {
    if (!TryTransition(MinStatus, MaxStatus, NewStatus))
        return false;
    Finish(std::move(E));
    return true;
}

TWorkProc TTask::TakeWork() {
    std::lock_guard guard(FFieldLock);
    return std::move(FWork);
}

// The order matters. The exception is stored before the event is set, so a released waiter can
// read it. The event is set before the callbacks run, so a callback may call WaitFor or
// GetException on this task without blocking on itself. It follows that a waiter can return while
// callbacks are still running.
void TTask::Finish(std::exception_ptr E) {
    TWorkProc work;
    {
        std::lock_guard guard(FFieldLock);
        work = std::move(FWork);
        FWork = nullptr;
        if (E)
            FException = std::move(E);
    }
    work = nullptr; // the captured objects go now, outside the lock
    FFinishedEvent.Set();
    RunCallbacks();
}

// Takes both lists under the lock but runs the entries outside it, so a callback can register
// further ones on the same task. The status is already final here: an entry added under the lock
// earlier is in the lists taken, and one that comes later is handled by AddFinally or AddAfter
// itself.
void TTask::RunCallbacks() {
    TArrayBuilder<TFinallyEntry> finallies;
    TArrayBuilder<TAfterEntry> afters;
    {
        std::lock_guard guard(FCallbackLock);
        finallies = std::move(FFinally);
        FFinally = TArrayBuilder<TFinallyEntry>();
        afters = std::move(FAfter);
        FAfter = TArrayBuilder<TAfterEntry>();
    }
    const TInternalTaskStatus status = GetInternalStatus();
    for (const TFinallyEntry& entry : finallies) {
        if (!TriggerMatches(entry.Trigger, status))
            continue;
        // A raising callback must not cost the later callbacks and continuations their turn.
        try {
            RunFinally(entry, false);
        } catch (...) {
            LogCurrentException(u"TTask.RunCallbacks", u"a completion callback raised", TLogSeverity::Error);
        }
    }
    RunAfter(status, afters.Elements());
}

// Synchronous is false when the completing thread delivers the callback and true when AddFinally
// finds the task already complete. It makes a difference only for ctMain, where it selects
// Synchronize over Queue.
void TTask::RunFinally(const TFinallyEntry& Entry, bool Synchronous) {
    switch (Entry.Thread) {
    case TCallbackThread::ctDefault:
        DoRunFinally(Entry.Work, Entry.Kind);
        return;
    case TCallbackThread::ctMain: {
        auto self = SharedThis<TTask>(); // alive until the main thread has run it
        // Work and Kind are copied because a queued procedure can outlive the entry, which belongs
        // to a local list of RunCallbacks.
        TThreadProcedure proc = [self, Work = Entry.Work, Kind = Entry.Kind] {
            self->DoRunFinally(Work, Kind);
        };
        if (Synchronous)
            ::TThread::Synchronize(this, std::move(proc));
        else
            ::TThread::Queue(this, std::move(proc));
        return;
    }
    }
    RaiseUnhandledCase(u"TTask.RunFinally", Entry.Thread);
}

void TTask::DoRunFinally(const TFinallyProc& Work, TCallbackKind Kind) {
    switch (Kind) {
    case TCallbackKind::ckFinally:
        Work(TTaskResult::New(Self()));
        return;
    case TCallbackKind::ckFinallyT:
        RaiseInternalError(u"TTask.DoRunFinally", u"");
    }
    RaiseUnhandledCase(u"TTask.DoRunFinally", Kind);
}

// Continuations run inline, one after another, on the calling thread. One whose trigger doesn't
// match is cancelled instead of left waiting, and that completes it, so its own continuations are
// settled too: after a fault, an AfterSuccess task ends as cancelled and an AfterCancel task
// chained to it runs.
void TTask::RunAfter(TInternalTaskStatus Status, std::span<const TAfterEntry> Entries) {
    for (const TAfterEntry& entry : Entries)
        if (TriggerMatches(entry.Trigger, Status))
            entry.Task->Run();
        else
            entry.Task->Cancel();
}

// The completion check must be made under FCallbackLock. RunCallbacks takes the same lock after
// the status has changed, so an entry is either in the list before it is emptied or run here by
// the caller. In the second case an exception from the callback reaches the caller instead of the
// log.
void TTask::AddFinally(TFinallyEntry Entry) {
    {
        std::lock_guard guard(FCallbackLock);
        if (!GetIsComplete()) {
            FFinally.Add(std::move(Entry));
            return;
        }
    }
    if (TriggerMatches(Entry.Trigger, GetInternalStatus()))
        RunFinally(Entry, true);
}

void TTask::AddAfter(TAfterEntry Entry) {
    {
        std::lock_guard guard(FCallbackLock);
        if (!GetIsComplete()) {
            FAfter.Add(std::move(Entry));
            return;
        }
    }
    RunAfter(GetInternalStatus(), std::span<const TAfterEntry>(&Entry, 1));
}

ITaskPtr TTask::AddFinallyOf(TFinallyProc Proc, TCallbackKind Kind, TCallbackTrigger Trigger,
                             TCallbackThread Thread) {
    AddFinally(TFinallyEntry{std::move(Proc), Kind, Trigger, Thread});
    return Self();
}

// Returns the new continuation, not this task, so chained calls build a sequence. AddFinallyOf
// returns the task itself, so its callbacks all attach to the same task.
ITaskPtr TTask::AddAfterOf(TChainedWorkProc Work, TCallbackTrigger Trigger) {
    IInternalTaskPtr chained = NewChainedTask(Self(), std::move(Work));
    AddAfter(TAfterEntry{chained, Trigger});
    return chained;
}

// The chained task is created as tsStarting because Run accepts no other state and nobody calls
// TryStart for a continuation. Prior is captured so that the work can inspect its outcome,
// including a fault.
IInternalTaskPtr TTask::NewChainedTask(const ITaskPtr& Prior, TChainedWorkProc Work) {
    return TTask::New(
        [Prior, Work = std::move(Work)](const IOneTimeEventPtr& CancelEvent) {
            Work(TTaskResult::New(Prior), CancelEvent);
        },
        S::tsStarting);
}

// clang-format off
ITaskPtr TTask::OnComplete(TFinallyProc P) { return AddFinallyOf(std::move(P), TCallbackKind::ckFinally, TCallbackTrigger::ctComplete, TCallbackThread::ctDefault); }
ITaskPtr TTask::OnSuccess(TFinallyProc P) { return AddFinallyOf(std::move(P), TCallbackKind::ckFinally, TCallbackTrigger::ctSuccess, TCallbackThread::ctDefault); }
ITaskPtr TTask::OnFault(TFinallyProc P) { return AddFinallyOf(std::move(P), TCallbackKind::ckFinally, TCallbackTrigger::ctFault, TCallbackThread::ctDefault); }
ITaskPtr TTask::OnCancel(TFinallyProc P) { return AddFinallyOf(std::move(P), TCallbackKind::ckFinally, TCallbackTrigger::ctCancel, TCallbackThread::ctDefault); }
ITaskPtr TTask::OnCompleteQueueMain(TFinallyProc P) { return AddFinallyOf(std::move(P), TCallbackKind::ckFinally, TCallbackTrigger::ctComplete, TCallbackThread::ctMain); }
ITaskPtr TTask::OnSuccessQueueMain(TFinallyProc P) { return AddFinallyOf(std::move(P), TCallbackKind::ckFinally, TCallbackTrigger::ctSuccess, TCallbackThread::ctMain); }
ITaskPtr TTask::OnFaultQueueMain(TFinallyProc P) { return AddFinallyOf(std::move(P), TCallbackKind::ckFinally, TCallbackTrigger::ctFault, TCallbackThread::ctMain); }
ITaskPtr TTask::OnCancelQueueMain(TFinallyProc P) { return AddFinallyOf(std::move(P), TCallbackKind::ckFinally, TCallbackTrigger::ctCancel, TCallbackThread::ctMain); }
ITaskPtr TTask::AfterComplete(TChainedWorkProc W) { return AddAfterOf(std::move(W), TCallbackTrigger::ctComplete); }
ITaskPtr TTask::AfterSuccess(TChainedWorkProc W) { return AddAfterOf(std::move(W), TCallbackTrigger::ctSuccess); }
ITaskPtr TTask::AfterFault(TChainedWorkProc W) { return AddAfterOf(std::move(W), TCallbackTrigger::ctFault); }
ITaskPtr TTask::AfterCancel(TChainedWorkProc W) { return AddAfterOf(std::move(W), TCallbackTrigger::ctCancel); }
// clang-format on

void TTask::Cancel() {
    FCancelEvent->Signal();
    TryComplete(S::tsPending, S::tsStarting, S::tsCancelled, nullptr);
}

// The three CompleteAs methods can also settle a task whose body is still running. The body isn't
// interrupted, but the result that Run reaches later is discarded because the status has left
// tsRunning.
bool TTask::CompleteAsSuccess() {
    return TryComplete(S::tsPending, S::tsRunning, S::tsSuccess, nullptr);
}
bool TTask::CompleteAsCanceled() {
    return TryComplete(S::tsPending, S::tsRunning, S::tsCancelled, nullptr);
}
bool TTask::CompleteAsFaulted(std::exception_ptr E) {
    return TryComplete(S::tsPending, S::tsRunning, S::tsFaulted, std::move(E));
}

bool TTask::TryStart() {
    return TrySwitch(S::tsPending, S::tsStarting);
}

// True means the task hasn't begun to run: it was either moved back from tsStarting to tsPending
// or found below tsRunning.
bool TTask::TryInitForDelegate() {
    return TrySwitch(S::tsStarting, S::tsPending) || GetInternalStatus() < S::tsRunning;
}

// Fails once the task is complete, so a task that finished in time never gets the mark. A repeated
// call on an unfinished task returns true. The mark alone doesn't decide the outcome: the task may
// still complete as success before the Cancel that follows.
bool TTask::TryMarkTimedOut() {
    int32_t word = FStatus.Value();
    for (;;) {
        if ((word & StatusMask) >= Ord(S::tsCancelled))
            return false;
        if ((word & TimedOutFlag) != 0 || FStatus.TrySet(word, word | TimedOutFlag))
            return true;
        word = FStatus.Value();
    }
}

ITaskPtr TTask::WithTimeout(int32_t TimeoutMS) {
    if (!GetIsComplete())
        KTDeadline::Add(TimeoutMS, SelfInternal());
    return Self();
}

// Raises for a faulted task only; a cancelled or unfinished one returns quietly.
void TTask::CheckFaulted() {
    if (GetInternalStatus() != S::tsFaulted)
        return;
    throw TraceRaise(ETaskFaulted(GetException(), TOwns::No));
}

// Moving the work into a local releases its captured objects when the body returns, before the
// task completes. A task without work simply succeeds, unless it was cancelled.
void TTask::DoRun(const IOneTimeEventPtr& CancelEvent) {
    TWorkProc work = TakeWork();
    if (work)
        work(CancelEvent);
}

// Needs tsStarting, so a second call, or a call after Cancel has completed the task, does nothing.
// An exception from the body doesn't leave this method; it becomes the task's fault.
void TTask::Run() {
    if (!TrySwitch(S::tsStarting, S::tsRunning))
        return;
    auto keepAlive = shared_from_this(); // the callbacks may drop the caller's last reference
    std::exception_ptr fault;
    try {
        DoRun(FCancelEvent);
    } catch (...) {
        fault = std::current_exception();
    }
    // A fault outranks cancellation: a body that throws after the cancel event was signalled ends
    // as faulted. A body that ignores the signal and returns normally still ends as cancelled.
    const S status = fault ? S::tsFaulted : FCancelEvent->IsSignaled() ? S::tsCancelled : S::tsSuccess;
    TryComplete(S::tsRunning, S::tsRunning, status, std::move(fault));
}

namespace {

// Waits in short slices and serves the main-thread queue between them, so that work which itself
// waits for the main thread can finish.
bool WaitOnMainThread(TSysEvent& Event, int32_t TimeoutMS) {
    // A negative timeout gives a deadline that is never reached. With 250 ms the slices are 100,
    // 100 and 50, with requests served after the first two, and then the result is false. With 0
    // the event is polled once. A slow request can stretch the wait beyond the timeout.
    const uint64_t deadline = TimeoutMS < 0 ? std::numeric_limits<uint64_t>::max()
                                            : GetTickCount64() + static_cast<uint64_t>(TimeoutMS);
    for (;;) {
        const uint64_t now = GetTickCount64();
        const uint64_t left = deadline > now ? deadline - now : 0;
        const auto slice = static_cast<int32_t>(std::min<uint64_t>(left, MainThreadSliceMS));
        if (Event.WaitFor(slice) == WAIT_OBJECT_0)
            return true;
        if (GetTickCount64() >= deadline)
            return false;
        CheckSynchronize(0);
    }
}

} // namespace

// Returns false on timeout and true on completion, except that a faulted task raises ETaskFaulted.
// If the status is already final, the timeout is ignored and the wait covers just the short gap
// until Finish sets the event.
bool TTask::WaitFor(int32_t TimeoutMS) {
    bool done;
    if (GetIsComplete())
        done = FFinishedEvent.WaitFor(-1) == WAIT_OBJECT_0;
    else if (::TThread::IsMainThread())
        done = WaitOnMainThread(FFinishedEvent, TimeoutMS);
    else
        done = FFinishedEvent.WaitFor(TimeoutMS) == WAIT_OBJECT_0;
    if (done)
        CheckFaulted();
    return done;
}

// Callbacks and continuations that are still registered are dropped here, neither run nor
// cancelled. Everything is moved into locals so that the captured objects are destroyed after the
// locks are released.
void TTask::DoDispose() {
    TArrayBuilder<TFinallyEntry> finallies;
    TArrayBuilder<TAfterEntry> afters;
    {
        std::lock_guard guard(FCallbackLock);
        finallies = std::move(FFinally);
        FFinally = TArrayBuilder<TFinallyEntry>();
        afters = std::move(FAfter);
        FAfter = TArrayBuilder<TAfterEntry>();
    }
    std::exception_ptr fault;
    TWorkProc work;
    {
        std::lock_guard guard(FFieldLock);
        fault = std::move(FException);
        FException = nullptr;
        work = std::move(FWork);
        FWork = nullptr;
    }
    TDisposable::DoDispose();
}

// ---- Thread names -------------------------------------------------------------------------------

void SetCurrentThreadName(const std::u16string& Name) {
    std::string name = KTStr::ToUTF8(Name);
    // Linux allows 16 bytes for a thread name including the terminating zero, and rejects a longer
    // one instead of shortening it.
    constexpr size_t MaxBytes = 15;
    if (name.size() > MaxBytes) {
        size_t cut = MaxBytes;
        // name[cut] is the first byte to be dropped; if it continues a character, the cut moves
        // back to that character's lead byte. With 14 ASCII letters and a two-byte character, byte
        // 15 is a continuation and byte 14 the lead, so 14 bytes remain.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut; // never split a character
        name.resize(cut);
    }
    pthread_setname_np(pthread_self(), name.c_str());
}

std::u16string GetCurrentThreadName() {
    char name[32] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0)
        return {};
    return KTStr::FromUTF8(name);
}

// ---- TOSThread ----------------------------------------------------------------------------------

TOSThread::TOSThread(IInternalTaskPtr Task, std::u16string DebugName)
    : FTask(std::move(Task)), FDebugName(std::move(DebugName)) {}

// A std::thread that is still joinable when destroyed ends the process, and a thread can't join
// itself, hence the two branches.
TOSThread::~TOSThread() {
    ReleaseTask();
    if (FThread.joinable()) {
        if (FThread.get_id() == std::this_thread::get_id())
            FThread.detach();
        else
            FThread.join();
    }
}

void TOSThread::Start(IInternalTaskPtr Task) {
    {
        // Held until FThread is assigned: Execute takes the lock before it may detach FThread.
        std::lock_guard guard(FLock);
        if (FStarted)
            return;
        FStarted = true;
        FTask = std::move(Task);
        FThread = std::thread([this] { Execute(); });
    }
    // Returns only after Execute has published its id, so ThreadID and IsCurrentThread are
    // meaningful as soon as Start is done.
    FThreadID.wait(0);
}

bool TOSThread::IsCurrentThread() const noexcept {
    return FThreadID.load() == GetCurrentThreadId();
}

// Execute reads the name once at its start; a later change is stored but doesn't rename the
// running thread.
void TOSThread::SetDebugName(const std::u16string& Value) {
    std::lock_guard guard(FLock);
    FDebugName = Value;
}

IInternalTaskPtr TOSThread::Task() {
    std::lock_guard guard(FLock);
    return FTask;
}

// The reference is dropped outside FLock because disposing the task can lead through Dispose back
// into this method, which takes the lock again.
void TOSThread::ReleaseTask() {
    IInternalTaskPtr task;
    {
        std::lock_guard guard(FLock);
        task = std::move(FTask);
    }
    // Dropping the last reference disposes the task here, which may hand this object over.
}

void TOSThread::TerminatedSet() {
    if (IInternalTaskPtr task = Task())
        task->Cancel();
}

void TOSThread::Execute() {
    // Must come before the task runs. KT::Thread::TThread::Start holds FThreadLock while it waits
    // for the id, and a body that calls GetThreadID needs that same lock.
    FThreadID.store(GetCurrentThreadId());
    FThreadID.notify_all();
    std::u16string name;
    {
        std::lock_guard guard(FLock);
        name = FDebugName;
    }
    if (!name.empty())
        SetCurrentThreadName(name);
    try {
        if (IInternalTaskPtr task = Task())
            task->Run();
    } catch (...) {
        LogCurrentException(u"TOSThread.Execute", u"the task raised", TLogSeverity::Error);
    }
    // If this was the last reference, the task is disposed on this very thread: DoDispose calls
    // Dispose, which finds FFinished still false and sets FDisposed. The block below then sees the
    // handover and deletes the object.
    ReleaseTask();
    bool handedOver;
    {
        // Setting FFinished and reading FDisposed under one lock matches the check in Dispose.
        // Whichever side comes second does the freeing, so the object is deleted once.
        std::lock_guard guard(FLock);
        FFinished.store(true);
        handedOver = FDisposed;
    }
    if (handedOver) {
        FThread.detach();
        delete this;
    }
}

// Takes ownership without waiting for a running thread. The object is freed here if the thread
// never started or has finished, and otherwise by Execute.
void TOSThread::Dispose(std::unique_ptr<TOSThread> Thread) {
    if (!Thread)
        return;
    Thread->ReleaseTask();
    std::unique_lock guard(Thread->FLock);
    if (!Thread->FStarted || Thread->FFinished.load()) {
        // The mutex is a member of the object about to be freed, so it has to be unlocked first.
        guard.unlock();
        Thread.reset(); // nothing left to run: join (at once) and free here
        return;
    }
    Thread->FDisposed = true;
    // From here on Execute may already have deleted the object; nothing may access it any more,
    // and release() touches just the pointer.
    guard.unlock();
    (void)Thread.release(); // the thread frees itself when Execute returns
}

// ---- KT::Thread::TThread ------------------------------------------------------------------------

namespace KT::Thread {

// The OS thread gets no task yet, because a shared pointer to this object can't be obtained in its
// constructor. Start passes it on, and from then until Execute releases it the thread keeps the
// task alive.
TThread::TThread(const std::u16string& DebugName, TWorkProc Work)
    : TTask(std::move(Work), S::tsPending), FThread(std::make_unique<TOSThread>(nullptr, DebugName)) {
    TTask::SetDebugName(DebugName);
}

std::shared_ptr<TThread> TThread::Create(const std::u16string& DebugName, TWorkProc Work) {
    return KT::MakeShared<TThread>(DebugName, std::move(Work));
}

// Works once, from tsPending: a second Start, or one after Cancel, returns without creating a
// thread. FThreadLock is held throughout so that DoDispose can't take FThread away in the middle.
void TThread::Start() {
    if (!TryStart())
        return;
    std::lock_guard guard(FThreadLock);
    if (FThread)
        FThread->Start(SelfInternal());
}

uint32_t TThread::GetThreadID() {
    std::lock_guard guard(FThreadLock);
    return FThread ? FThread->ThreadID() : 0;
}

void TThread::SetDebugName(const std::u16string& Value) {
    TTask::SetDebugName(Value);
    std::lock_guard guard(FThreadLock);
    if (FThread)
        FThread->SetDebugName(Value);
}

// Cancels the task, then either waits for the thread or hands it over. Waiting is impossible on
// the thread itself and unwanted for a detached one that is still running. FThread is moved out
// first so that FThreadLock isn't held during the wait, when the body may still ask for its thread
// id.
void TThread::DoDispose() {
    std::unique_ptr<TOSThread> thread;
    {
        std::lock_guard guard(FThreadLock);
        thread = std::move(FThread);
    }
    if (thread) {
        Cancel();
        if (thread->IsCurrentThread() || (FDetached.Value() && !thread->Finished())) {
            TOSThread::Dispose(std::move(thread));
        } else {
            thread->TerminatedSet();
            thread.reset(); // waits until the thread has ended
        }
    }
    TTask::DoDispose();
}

} // namespace KT::Thread

IThreadPtr NewThread(const std::u16string& DebugName, TWorkProc Work) {
    return KT::Thread::TThread::Create(DebugName, std::move(Work));
}

// ---- KTDeadline ---------------------------------------------------------------------------------

namespace {

// An entry holds a reference to its task and stays listed until the deadline or Shutdown, even if
// the task completes sooner.
struct TPendingDeadline {
    uint64_t DeadlineTick = 0; // 64-bit monotonic milliseconds: never wraps
    IInternalTaskPtr Task;
};

// Upper limit for one sleep, which also keeps the 64-bit difference within the int32_t wait
// argument.
constexpr int32_t MaxDeadlineSleepMS = 60000;

class TDeadlines {
public:
    // The worker's procedure captures this, so the worker has to end before the members are
    // destroyed.
    ~TDeadlines() { Shutdown(); }

    void Add(int32_t TimeoutMS, const IInternalTaskPtr& Task) {
        EnsureWorker();
        // Negative timeouts count as 0: -1 expires at once here, whereas WaitFor(-1) waits without
        // limit.
        TPendingDeadline entry{GetTickCount64() + static_cast<uint64_t>(std::max(TimeoutMS, 0)), Task};
        bool wake;
        {
            std::lock_guard guard(FListLock);
            // The worker needs waking only if it would otherwise sleep too long. If it sleeps
            // until tick 5000, an entry for 4000 wakes it and another for 5000 doesn't.
            wake = FList.Count() == 0 || entry.DeadlineTick < FList.begin()->DeadlineTick;
            InsertSorted(std::move(entry));
        }
        if (wake)
            FWake->Signal();
    }

    int32_t PendingCount() {
        std::lock_guard guard(FListLock);
        return FList.Count();
    }

    // Cancel comes before the wake signal so that the woken worker sees it and leaves its loop.
    // Remaining entries are dropped without timing out their tasks, and their references are
    // released outside FListLock. A later Add starts a new worker.
    void Shutdown() {
        IThreadPtr worker;
        {
            std::lock_guard guard(FStartLock);
            worker = std::move(FWorker);
            FHasWorker.store(false);
        }
        if (worker) {
            worker->Cancel();
            FWake->Signal();
            worker->WaitFor(-1);
        }
        TArrayBuilder<TPendingDeadline> dropped;
        {
            std::lock_guard guard(FListLock);
            dropped = std::move(FList);
            FList = TArrayBuilder<TPendingDeadline>();
        }
    }

private:
    // The atomic flag spares later calls the lock; FWorker is checked again under it, because two
    // threads may get past the flag together and just one may create the worker.
    void EnsureWorker() {
        if (FHasWorker.load())
            return;
        std::lock_guard guard(FStartLock);
        if (FWorker)
            return;
        FWorker =
            NewThread(u"KTLib Deadlines", [this](const IOneTimeEventPtr& Cancel) { WorkerLoop(Cancel); });
        FWorker->Start();
        FHasWorker.store(true);
    }

    void InsertSorted(TPendingDeadline Entry) {
        // The upper bound places an entry behind those with the same tick: adding 200 to 100, 200,
        // 200, 300 gives index 3, so equal deadlines expire in the order they were added.
        const int32_t index = KTSearch::UpperBoundBy(
            FList.Elements(), Entry.DeadlineTick, [](const TPendingDeadline& E, uint64_t Tick) {
                return E.DeadlineTick < Tick ? -1 : E.DeadlineTick > Tick ? 1 : 0;
            });
        FList.Insert(index, std::move(Entry));
    }

    // Takes the earliest entry when it is due by Now.
    bool TryTakeDue(uint64_t Now, TPendingDeadline& Entry) {
        std::lock_guard guard(FListLock);
        if (FList.Count() == 0 || FList.begin()->DeadlineTick > Now)
            return false;
        Entry = *FList.begin();
        FList.Delete(0);
        return true;
    }

    // Entries are taken one by one so that FListLock is free while Cancel runs; callbacks may run
    // right here on the worker and add deadlines of their own. A slow callback delays the
    // deadlines after it.
    void ExpireDue() {
        TPendingDeadline entry;
        while (TryTakeDue(GetTickCount64(), entry)) {
            try {
                // Marking comes first, so callbacks started by Cancel already see the task as
                // timed out. A task that is complete is skipped.
                if (entry.Task->TryMarkTimedOut())
                    entry.Task->Cancel();
            } catch (...) {
                LogCurrentException(u"KTDeadline.WorkerLoop", u"cancelling a timed-out task raised",
                                    TLogSeverity::Debug);
            }
            // Without this the next TryTakeDue would overwrite the reference, and perhaps dispose
            // the task, while holding FListLock.
            entry.Task = nullptr;
        }
    }

    // Returns 0 when the first entry is already due, which sends the loop straight back to
    // ExpireDue. An entry 90000 ms away gives 60000 now and about 30000 in the next round.
    int32_t NextSleepMS() {
        uint64_t first = 0;
        {
            std::lock_guard guard(FListLock);
            if (FList.Count() == 0)
                return MaxDeadlineSleepMS;
            first = FList.begin()->DeadlineTick;
        }
        const uint64_t now = GetTickCount64();
        return first <= now ? 0 : static_cast<int32_t>(std::min<uint64_t>(first - now, MaxDeadlineSleepMS));
    }

    void WorkerLoop(const IOneTimeEventPtr& Cancel) {
        while (!Cancel->IsSignaled()) {
            ExpireDue();
            // Expiring may have taken a while, so a cancellation that arrived meanwhile is
            // honoured before going to sleep.
            if (Cancel->IsSignaled())
                return;
            const int32_t sleep = NextSleepMS();
            if (sleep > 0)
                FWake->WaitFor(sleep);
        }
    }

    std::mutex FListLock;
    TArrayBuilder<TPendingDeadline> FList; // ascending by DeadlineTick
    // An auto-reset event stays signalled until a wait consumes it, so a signal sent between
    // NextSleepMS and the wait ends that wait at once instead of being lost.
    std::shared_ptr<IEvent> FWake = KT::Sync::TEvent::New(TEventReset::Auto);
    std::mutex FStartLock;
    std::atomic<bool> FHasWorker{false};
    IThreadPtr FWorker;
};

TDeadlines& Deadlines() {
    // Created on first use; its destructor stops the worker at process exit if Shutdown wasn't
    // called before.
    static TDeadlines deadlines;
    return deadlines;
}

} // namespace

namespace KTDeadline {

void Add(int32_t TimeoutMS, const IInternalTaskPtr& Task) {
    Deadlines().Add(TimeoutMS, Task);
}
int32_t PendingCount() {
    return Deadlines().PendingCount();
}
void Shutdown() {
    Deadlines().Shutdown();
}

} // namespace KTDeadline
