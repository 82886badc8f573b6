#include "base/threading/KT.Threads.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Log.h"
#include "base/core/KT.Types.h"
#include "base/core/KT.Utf8.h"
#include "base/synchronization/KT.Sync.h"
#include "base/threading/KT.MainThread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace {

constexpr int32_t MainThreadSliceMS = 1000;
constexpr int32_t DestroyWaitMS = 8000;

int NiceOf(TThreadPriority Priority) noexcept {
    switch (Priority) {
    case TThreadPriority::tpIdle:
        return 19;
    case TThreadPriority::tpLowest:
        return 10;
    case TThreadPriority::tpLower:
        return 5;
    case TThreadPriority::tpNormal:
        return 0;
    case TThreadPriority::tpHigher:
        return -5;
    case TThreadPriority::tpHighest:
        return -10;
    case TThreadPriority::tpTimeCritical:
        return -15;
    }
    return 0;
}

// Best effort: unprivileged processes may not raise a priority; that is not an error here.
void ApplyPriority(pid_t Tid, TThreadPriority Priority) noexcept {
    sched_param param{};
    sched_setscheduler(Tid, Priority == TThreadPriority::tpIdle ? SCHED_IDLE : SCHED_OTHER, &param);
    setpriority(PRIO_PROCESS, static_cast<id_t>(Tid), NiceOf(Priority));
}

// The kernel keeps 15 bytes of a thread's name; cut on a character boundary.
std::string DebuggerName(const std::u16string& Name) {
    std::string name = KTStr::ToUTF8(Name);
    if (name.size() <= 15)
        return name;
    size_t cut = 15;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut);
}

// Milliseconds left of TimeToWait (0 or negative: no limit) since Start, capped to one slice.
int32_t NextSlice(int32_t TimeToWait, uint64_t Start) noexcept {
    if (TimeToWait <= 0)
        return MainThreadSliceMS;
    const uint64_t elapsed = GetTickCount64() - Start;
    const uint64_t left = elapsed >= static_cast<uint64_t>(TimeToWait) ? 0 : TimeToWait - elapsed;
    return static_cast<int32_t>(std::min<uint64_t>(left, MainThreadSliceMS));
}

bool SliceTimedOut(int32_t TimeToWait, uint64_t Start) noexcept {
    return TimeToWait > 0 && GetTickCount64() - Start >= static_cast<uint64_t>(TimeToWait);
}

[[noreturn]] void RaiseWaitFailed(std::u16string_view Method) {
    throw TraceRaise(EThread(Format(u"%s: wait failed", {Method})));
}

} // namespace

// Everything the running thread and its owner both look at while the thread ends.
struct TktThread::TState {
    std::mutex Lock;
    std::condition_variable Changed;
    bool GateOpen = false;
    bool SkipExecute = false;
    bool Started = false;
    bool Finished = false;
    bool FreeOnTerminate = false;
    uint32_t ThreadID = 0;
    pid_t Tid = 0;
    std::u16string Name;
    std::shared_ptr<IktEventObj> FinishedEvent = TktEventObj::Create(false);
};

void TktThreadDeleter::operator()(TktThread* Thread) const noexcept {
    if (Thread)
        Thread->Destroy();
}

TktThread::TktThread(bool CreateSuspended)
    : FAbortEvent(TktEventObj::Create(false)), FTerminateEvent(TktEventObj::Create(false)),
      FCreateSuspended(CreateSuspended), FState(std::make_shared<TState>()) {
    FThread = std::thread(&TktThread::ThreadProc, this, FState);
}

TktThread::~TktThread() {
    if (FThread.joinable()) {
        if (FThread.get_id() == std::this_thread::get_id()) {
            FThread.detach(); // freeing itself at its end
        } else {
            // Only a thread that ended or never ran gets here (a derived constructor raised).
            {
                std::lock_guard lock(FState->Lock);
                if (!FState->GateOpen)
                    FState->SkipExecute = true;
                FState->GateOpen = true;
            }
            FState->Changed.notify_all();
            FThread.join();
        }
    }
    try {
        TThread::RemoveQueuedEvents(this);
    } catch (...) {
        LogCurrentException(u"TktThread.Destroy", u"RemoveQueuedEvents", TLogSeverity::Error);
    }
}

void TktThread::AfterConstruction() {
    if (!FCreateSuspended)
        InternalResume();
}

void TktThread::ThreadProc(TktThread* Self, std::shared_ptr<TState> State) {
    bool run;
    {
        std::unique_lock lock(State->Lock);
        State->ThreadID = GetCurrentThreadId();
        State->Tid = gettid();
        State->Changed.wait(lock, [&] { return State->GateOpen; });
        run = !State->SkipExecute;
        State->Started = true;
    }
    State->Changed.notify_all();
    if (run) {
        if (Self->Priority() != TThreadPriority::tpNormal)
            ApplyPriority(gettid(), Self->Priority());
        Self->RunExecute();
    }
    bool freeSelf;
    {
        std::lock_guard lock(State->Lock);
        State->Finished = true;
        freeSelf = State->FreeOnTerminate;
    }
    State->FinishedEvent->SetEvent();
    // Without FreeOnTerminate the owner may free Self from here on: it is not touched again.
    if (freeSelf)
        delete Self;
}

void TktThread::RunExecute() noexcept {
    try {
        Execute();
    } catch (...) {
        LogCurrentException(u"TktThread.Execute", u"unhandled exception", TLogSeverity::Error);
    }
}

void TktThread::Destroy() noexcept {
    DestroyNoWait(DestroyWaitMS);
}

bool TktThread::DestroyNoWait(int32_t TimeToWait) noexcept {
    SetPriority(TThreadPriority::tpNormal);
    bool ended;
    try {
        ended = Finished() || WaitForTerminate(TimeToWait);
    } catch (...) {
        LogCurrentException(u"TktThread.DestroyNoWait", u"wait failed", TLogSeverity::Error);
        ended = Finished();
    }
    if (!ended && HandOverIfRunning(TimeToWait))
        return false;
    delete this;
    return true;
}

// A thread that is still inside Execute keeps its object: it is detached and frees the object
// itself when Execute returns. True when handed over, false when it has ended meanwhile.
bool TktThread::HandOverIfRunning(int32_t TimeToWait) noexcept {
    const std::u16string name = Name();
    {
        std::lock_guard lock(FState->Lock);
        if (FState->Finished)
            return false;
        FState->FreeOnTerminate = true;
        FThread.detach();
    }
    KTLog::ErrorFmt(u"TktThread.DestroyNoWait",
                    u"thread \"%s\" did not end within %d ms; detached, it frees itself when it ends",
                    {name, TimeToWait});
    return true;
}

void TktThread::Terminate() {
    FTerminated.store(true);
    TerminationRequested();
}

void TktThread::TerminationRequested() {
    if (Finished())
        return;
    FTerminateEvent->SetEvent();
    SetAbortThread(true);
    InternalResume();
    std::unique_lock lock(FState->Lock);
    FState->Changed.wait(lock, [&] { return FState->Started || FState->Finished; });
}

bool TktThread::WaitForTerminateNoEvents(int32_t TimeToWait) {
    Terminate();
    if (Finished())
        return true;
    return FState->FinishedEvent->WaitForSet(TimeToWait <= 0 ? -1 : TimeToWait);
}

bool TktThread::WaitForTerminate(int32_t TimeToWait) {
    if (!TThread::IsMainThread())
        return WaitForTerminateNoEvents(TimeToWait);
    return WaitOnMainThread(TimeToWait);
}

bool TktThread::WaitOnMainThread(int32_t TimeToWait) {
    Terminate();
    if (Finished())
        return true;
    const uint64_t start = GetTickCount64();
    const std::shared_ptr<IktEventObj> events[2] = {FState->FinishedEvent, GlobalSyncEvent()};
    for (;;) {
        const uint32_t result =
            TktEventObj::WaitForMultipleObjects(2, events, false, NextSlice(TimeToWait, start));
        if (result == WAIT_FAILED)
            RaiseWaitFailed(u"TktThread.WaitForTerminate");
        if (result == WAIT_OBJECT_0 || Finished())
            return true;
        if (result == WAIT_OBJECT_0 + 1)
            CheckSynchronize(0);
        if (SliceTimedOut(TimeToWait, start))
            return false;
    }
}

void TktThread::Suspend() {
    throw TraceRaise(Exception(u"Invalid use of Suspend"));
}

void TktThread::Resume() {
    throw TraceRaise(Exception(u"Invalid use of Resume"));
}

void TktThread::InternalResume() {
    {
        std::lock_guard lock(FState->Lock);
        if (FState->GateOpen)
            return;
        FState->GateOpen = true;
    }
    FState->Changed.notify_all();
}

void TktThread::SetAbortThread(bool Value) {
    static std::mutex changeLock; // keeps flag and event in the same order across setters
    std::lock_guard lock(changeLock);
    if (FAbortThread.exchange(Value) == Value)
        return;
    if (Value)
        FAbortEvent->SetEvent();
    else
        FAbortEvent->ResetEvent();
}

bool TktThread::Suspended() const {
    std::lock_guard lock(FState->Lock);
    return !FState->GateOpen;
}

bool TktThread::Started() const noexcept {
    std::lock_guard lock(FState->Lock);
    return FState->Started;
}

bool TktThread::Finished() const noexcept {
    std::lock_guard lock(FState->Lock);
    return FState->Finished;
}

uint32_t TktThread::ThreadID() const noexcept {
    std::lock_guard lock(FState->Lock);
    return FState->ThreadID;
}

bool TktThread::FreeOnTerminate() const noexcept {
    std::lock_guard lock(FState->Lock);
    return FState->FreeOnTerminate;
}

void TktThread::SetFreeOnTerminate(bool Value) {
    std::lock_guard lock(FState->Lock);
    FState->FreeOnTerminate = Value;
}

std::u16string TktThread::Name() const {
    std::lock_guard lock(FState->Lock);
    return FState->Name;
}

void TktThread::SetName(const std::u16string& Value) {
    {
        std::lock_guard lock(FState->Lock);
        FState->Name = Value;
    }
    ApplyName();
}

void TktThread::ApplyName() noexcept {
    try {
        std::lock_guard lock(FState->Lock);
        if (FThread.joinable() && !FState->Finished)
            pthread_setname_np(FThread.native_handle(), DebuggerName(FState->Name).c_str());
    } catch (...) {
        // A name that cannot be converted only loses the debugger's view of it.
    }
}

void TktThread::SetPriority(TThreadPriority Value) {
    FPriority.store(Value);
    std::lock_guard lock(FState->Lock);
    if (FState->Started && !FState->Finished && FState->Tid != 0)
        ApplyPriority(FState->Tid, Value);
}

// ---- TktThreadLoop ----

TktThreadLoop::TktThreadLoop(bool CreateSuspended)
    : TktThread(CreateSuspended), FPausedEvent(TktEventObj::Create(false)),
      FUnPauseEvent(TktEventObj::Create(false)) {}

void TktThreadLoop::Destroy() noexcept {
    try {
        Terminate();
    } catch (...) {
        LogCurrentException(u"TktThreadLoop.Destroy", u"Terminate", TLogSeverity::Error);
    }
    TktThread::Destroy();
}

void TktThreadLoop::TerminationRequested() {
    TktThread::TerminationRequested();
    // The events live as long as the object and are never replaced, so a copy is enough.
    const std::shared_ptr<IktEventObj> unPause = FUnPauseEvent;
    TktEventObj::SetEvent(unPause);
}

void TktThreadLoop::UnPauseThread() {
    if (Suspended())
        InternalResume();
    else
        FUnPauseEvent->SetEvent();
}

void TktThreadLoop::Execute() {
    ExecuteBegin();
    try {
        while (!Terminated()) {
            try {
                LoopProcedure();
            } catch (...) {
                LogCurrentException(u"TktThreadLoop.Execute", u"LoopProcedure exception",
                                    TLogSeverity::Error);
            }
            if (Terminated())
                break;
            SleepBetweenPasses();
        }
    } catch (...) {
        LogCurrentException(u"TktThreadLoop.Execute", u"ThreadLoop terminating", TLogSeverity::Error);
    }
    ExecuteEnd();
}

void TktThreadLoop::SleepBetweenPasses() {
    const int32_t repeat = AutoRepeatTime();
    if (repeat == -1) {
        if (FOnThreadDone)
            TThread::Queue(this, FOnThreadDone);
        FPausedEvent->SetEvent();
        WaitForEvents(-1);
    } else if (repeat == 0) {
        WaitForEvents(0);
    } else {
        FPausedEvent->SetEvent();
        WaitForEvents(repeat);
    }
    FPausedEvent->ResetEvent();
    FUnPauseEvent->ResetEvent();
}

void TktThreadLoop::ExecuteBegin() {
    if (!FOnExecuteBegin)
        return;
    try {
        FOnExecuteBegin(this);
    } catch (...) {
        // The loop runs on either way: a failing hook must not take the thread's work with it.
        LogCurrentException(u"TktThreadLoop.ExecuteBegin", u"OnExecuteBegin raised", TLogSeverity::Error);
    }
}

void TktThreadLoop::ExecuteEnd() {
    if (!FOnExecuteEnd)
        return;
    try {
        FOnExecuteEnd(this);
    } catch (...) {
        // The loop runs on either way: a failing hook must not take the thread's work with it.
        LogCurrentException(u"TktThreadLoop.ExecuteEnd", u"OnExecuteEnd raised", TLogSeverity::Error);
    }
}

void TktThreadLoop::GetWaitEvents(TktEventObjArray& Events, uint32_t& Count) {
    Events[Count++] = TerminateEvent();
    Events[Count++] = FUnPauseEvent;
    if (FExtraEvent)
        Events[Count++] = FExtraEvent;
}

uint32_t TktThreadLoop::WaitForEvents(int32_t TimeOut) {
    TktEventObjArray events;
    uint32_t count = 0;
    GetWaitEvents(events, count);
    return TktEventObj::WaitForMultipleObjects(count, events.data(), false, TimeOut);
}

bool TktThreadLoop::WaitForPauseNoEvents(int32_t TimeToWait,
                                         const std::shared_ptr<IktEventObj>& ExtraAbortEvent) {
    FUnPauseEvent->ResetEvent();
    if (Suspended())
        return true;
    const std::shared_ptr<IktEventObj> events[3] = {TerminateEvent(), FPausedEvent, ExtraAbortEvent};
    const uint32_t count = ExtraAbortEvent ? 3 : 2;
    const uint32_t result =
        TktEventObj::WaitForMultipleObjects(count, events, false, TimeToWait <= 0 ? -1 : TimeToWait);
    return result == WAIT_OBJECT_0 + 1;
}

bool TktThreadLoop::WaitForPause(int32_t TimeToWait, const std::shared_ptr<IktEventObj>& ExtraAbortEvent) {
    if (!TThread::IsMainThread())
        return WaitForPauseNoEvents(TimeToWait, ExtraAbortEvent);
    return WaitForPauseOnMainThread(TimeToWait, ExtraAbortEvent);
}

bool TktThreadLoop::WaitForPauseOnMainThread(int32_t TimeToWait,
                                             const std::shared_ptr<IktEventObj>& ExtraAbortEvent) {
    FUnPauseEvent->ResetEvent();
    if (Suspended())
        return true;
    const uint64_t start = GetTickCount64();
    const std::shared_ptr<IktEventObj> events[4] = {TerminateEvent(), FPausedEvent, GlobalSyncEvent(),
                                                    ExtraAbortEvent};
    const uint32_t count = ExtraAbortEvent ? 4 : 3;
    for (;;) {
        const uint32_t result =
            TktEventObj::WaitForMultipleObjects(count, events, false, NextSlice(TimeToWait, start));
        if (result == WAIT_FAILED)
            RaiseWaitFailed(u"TktThreadLoop.WaitForPause");
        if (GlobalSyncEvent()->IsSet())
            CheckSynchronize(0);
        if (SliceTimedOut(TimeToWait, start) || TerminateEvent()->IsSet() ||
            TktEventObj::IsSet(ExtraAbortEvent))
            return false;
        if (FPausedEvent->IsSet() || Finished())
            return true;
    }
}
