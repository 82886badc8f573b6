#pragma once
// The main-thread request queue: other threads hand work to the main thread, either waiting
// until it has run (Synchronize) or not (Queue, ForceQueue). The main thread runs the requests in
// CheckSynchronize, called by the UI loop, which watches GlobalSyncEvent to know when work is
// pending, and by the library's own waits on the main thread.
//
// Each request carries its own state: pending, running (only while the main thread runs it) and
// finished; the main thread runs only pending requests, in arrival order, and RemoveQueuedEvents
// waits for a running request on other threads.
//
// The pending requests form one FIFO that CheckSynchronize consumes one entry at a time. A
// request may enter CheckSynchronize again (a modal loop); that nested pass goes on from the
// front of the same FIFO, so requests still run in arrival order, and the outer pass resumes
// with whatever the nested one left. A pass runs only what had arrived when it began, and passes
// nest at most 16 deep (a deeper one runs nothing).
#include "base/core/KT.SysUtils.h"
#include "base/synchronization/KT.EventObj.h"

#include <cstdint>
#include <exception>
#include <functional>

// The run-time library's thread error.
class EThread : public Exception {
public:
    using Exception::Exception;
    KT_EXCEPTION_CLASS_NAME(EThread)
};

// A method without arguments: an object and a function called on it, equal when both are.
//   TThread::Queue(this, TThreadMethod::Of<&TForm::Refresh>(this));
struct TThreadMethod {
    void* Data = nullptr;
    void (*Code)(void*) = nullptr;

    template <auto Method, class T>
    static TThreadMethod Of(T* Object) noexcept {
        return {Object, [](void* Data) { (static_cast<T*>(Data)->*Method)(); }};
    }

    explicit operator bool() const noexcept { return Code != nullptr; }
    bool operator==(const TThreadMethod&) const noexcept = default;
    void operator()() const { Code(Data); }
};

using TThreadProcedure = std::function<void()>;
// Who asked: any object's address (usually a thread object), nullptr for nobody in particular.
using TThreadRef = const void*;
using TWakeMainThread = std::function<void(TThreadRef Thread)>;
using TQueuedExceptionHandler = std::function<void(TThreadRef Thread, std::exception_ptr E)>;

// The main-thread services of the run-time library's thread class.
class TThread {
public:
    TThread() = delete;

    // Runs on the main thread and returns when it has run (at once on the main thread); an
    // exception it raises is raised again here.
    static void Synchronize(TThreadRef Thread, TThreadMethod Method);
    static void Synchronize(TThreadRef Thread, TThreadProcedure Procedure);
    static void StaticSynchronize(TThreadRef Thread, TThreadMethod Method) { Synchronize(Thread, Method); }

    // Appends a request and returns; on the main thread the request runs at once instead.
    static void Queue(TThreadRef Thread, TThreadMethod Method);
    static void Queue(TThreadRef Thread, TThreadProcedure Procedure);
    static void StaticQueue(TThreadRef Thread, TThreadMethod Method) { Queue(Thread, Method); }

    // Always appends, also on the main thread; with Delay > 0 the request is due only that many
    // milliseconds from now.
    static void ForceQueue(TThreadRef Thread, TThreadMethod Method, int32_t Delay = 0);
    static void ForceQueue(TThreadRef Thread, TThreadProcedure Procedure, int32_t Delay = 0);

    // Withdraws queued requests of Thread (when not nil) or with Method (when assigned); waits
    // for a matching request that is running unless called on the main thread. Synchronous
    // requests are never withdrawn.
    static void RemoveQueuedEvents(TThreadRef Thread, TThreadMethod Method);
    static void RemoveQueuedEvents(TThreadRef Thread);
    static void RemoveQueuedEvents(TThreadMethod Method);

    static void SignalSyncEvent();
    static void ResetSyncEvent();
    // Waits for pending work; resets the signal when it came.
    static bool WaitForSyncEvent(int32_t Timeout);

    // The thread that runs the requests: the process's first thread unless set otherwise.
    static uint32_t MainThreadID() noexcept;
    static void SetMainThreadID(uint32_t ThreadID) noexcept;
    static bool IsMainThread() noexcept;

    // Called after each request is submitted, so that a sleeping UI loop wakes up.
    static void SetWakeMainThread(TWakeMainThread Handler);
    // Receives the exceptions of queued requests; without one they are logged.
    static void SetQueuedExceptionHandler(TQueuedExceptionHandler Handler);

    // Milliseconds until the earliest pending request with a delay falls due (0: one is due
    // now), or -1 when none waits for its time; lets a UI loop arm a timer.
    static int32_t NextDueDelay();
};

// Runs on the main thread the pending requests that are due and had arrived when the pass
// began, in arrival order; true when at least one ran. With
// Timeout > 0 it first waits that long for work. Raises EThread on any other thread.
bool CheckSynchronize(int32_t Timeout = 0);
