#pragma once
// The library's worker threads: TktThread owns one std::thread and adds an abort request with its
// own event, a terminate event, a debugger name, waits that keep the main thread responsive and
// an end that never frees a running thread's object. TktThreadLoop calls one loop procedure over
// and over, pausing between passes; TktThreadLoopProc takes its loop procedure as a function.
//
// Make threads with TktThread::New<T>(...) and end them through the returned pointer (or
// DestroyNoWait): the end requests termination and waits before any destructor runs, so the
// thread never sees a half-destroyed object.
//   auto Loop = TktThread::New<TktThreadLoopProc>(true);
//   Loop->SetOnLoop([] { ... });
//   Loop->UnPauseThread();
//
// Linux cannot suspend a running thread: "suspended" is the start gate of a thread that was
// created suspended and has not been started. A thread that does not end in time is detached
// and its object handed over to it (it frees itself when its Execute returns).
#include "base/core/KT.TypInfo.h"
#include "base/synchronization/KT.EventObj.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

enum class TThreadPriority : uint8_t {
    tpIdle,
    tpLowest,
    tpLower,
    tpNormal,
    tpHigher,
    tpHighest,
    tpTimeCritical
};
KT_ENUM_INFO("KT.Threads", TThreadPriority, tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest,
             tpTimeCritical)

using TktNotifyEvent = std::function<void(class TktThread* Sender)>;
using TktThreadDone = std::function<void()>;

class TktThread;

// Ends a thread as its destruction does (see TktThread::Destroy).
struct TktThreadDeleter {
    void operator()(TktThread* Thread) const noexcept;
};

template <class T>
using TktThreadPtr = std::unique_ptr<T, TktThreadDeleter>;

class TktThread {
public:
    // Makes the thread; unless CreateSuspended (the first argument of every thread class) it
    // starts at once.
    template <class T, class... TArgs>
    static TktThreadPtr<T> New(TArgs&&... Args) {
        TktThreadPtr<T> thread(new T(std::forward<TArgs>(Args)...));
        thread->AfterConstruction();
        return thread;
    }

    TktThread(const TktThread&) = delete;
    TktThread& operator=(const TktThread&) = delete;

    // Ends the thread: up to 8000 ms, then as DestroyNoWait. Frees the object (or hands it over).
    virtual void Destroy() noexcept;
    // Requests termination and waits up to TimeToWait ms (0: no limit). False when the thread did
    // not end in time: the error is logged, the thread detached and its object left to it (it
    // frees itself when Execute returns). Either way the caller must not use the object again.
    bool DestroyNoWait(int32_t TimeToWait) noexcept;

    // Sets Terminated and calls TerminationRequested.
    void Terminate();
    bool WaitForTerminate() { return WaitForTerminate(-1); }
    // Requests termination; true when the thread ended within TimeToWait ms (0 or negative: no
    // limit).
    virtual bool WaitForTerminateNoEvents(int32_t TimeToWait);
    // On the main thread the wait runs in slices of at most 1000 ms that serve the main-thread
    // queue.
    virtual bool WaitForTerminate(int32_t TimeToWait);

    // Refused: a running thread cannot be suspended or resumed from outside.
    void Suspend();
    void Resume();

    bool AbortThread() const noexcept { return FAbortThread.load() || Terminated(); }
    void SetAbortThread(bool Value);
    const std::shared_ptr<IktEventObj>& AbortEvent() const noexcept { return FAbortEvent; }
    const std::shared_ptr<IktEventObj>& TerminateEvent() const noexcept { return FTerminateEvent; }
    bool Terminated() const noexcept { return FTerminated.load(); }
    // Created suspended and not started yet.
    bool Suspended() const;
    bool Started() const noexcept;
    bool Finished() const noexcept;

    std::u16string Name() const;
    // Also names the OS thread for debuggers (first 15 bytes of UTF-8).
    void SetName(const std::u16string& Value);

    TThreadPriority Priority() const noexcept { return FPriority.load(); }
    // Best effort: a priority the system refuses (raising it needs privileges) is not an error.
    void SetPriority(TThreadPriority Value);

    // The object frees itself when Execute returns; nobody else may then destroy it.
    bool FreeOnTerminate() const noexcept;
    void SetFreeOnTerminate(bool Value);

    // GetCurrentThreadId of the thread (0 until it runs).
    uint32_t ThreadID() const noexcept;

protected:
    explicit TktThread(bool CreateSuspended);
    // Only reached once the thread has ended (or never ran).
    virtual ~TktThread();

    virtual void Execute() = 0;
    // Called by Terminate after Terminated is set, on the terminating thread.
    virtual void TerminationRequested();
    // Starts a thread that was created suspended; nothing otherwise.
    void InternalResume();

private:
    struct TState;
    friend struct TktThreadDeleter;

    void AfterConstruction();
    static void ThreadProc(TktThread* Self, std::shared_ptr<TState> State);
    void RunExecute() noexcept;
    void ApplyName() noexcept;
    bool WaitOnMainThread(int32_t TimeToWait);
    bool HandOverIfRunning(int32_t TimeToWait) noexcept;

    std::atomic<bool> FAbortThread{false};
    std::shared_ptr<IktEventObj> FAbortEvent;
    std::shared_ptr<IktEventObj> FTerminateEvent;
    std::atomic<bool> FTerminated{false};
    std::atomic<TThreadPriority> FPriority{TThreadPriority::tpNormal};
    bool FCreateSuspended;
    // Shared with the running thread so that the end handshake outlives either side.
    std::shared_ptr<TState> FState;
    std::thread FThread;
};

class TktThreadLoop : public TktThread {
public:
    // Requests termination first, then ends as a TktThread.
    void Destroy() noexcept override;

    // Starts a thread created suspended; otherwise wakes the loop for its next pass.
    void UnPauseThread();
    // True once the loop sleeps between passes (or at once for a thread not started yet); false on
    // time-out (0: no limit), termination or ExtraAbortEvent (may be nullptr). On the main thread
    // the wait serves the main-thread queue in slices of at most 1000 ms.
    bool WaitForPause(int32_t TimeToWait, const std::shared_ptr<IktEventObj>& ExtraAbortEvent = nullptr);
    bool WaitForPauseNoEvents(int32_t TimeToWait,
                              const std::shared_ptr<IktEventObj>& ExtraAbortEvent = nullptr);

    // -1: pause after each pass until un-paused; 0: no sleep; n > 0: sleep up to n ms.
    int32_t AutoRepeatTime() const noexcept { return FAutoRepeatTime.load(); }
    void SetAutoRepeatTime(int32_t Value) noexcept { FAutoRepeatTime.store(Value); }
    const std::shared_ptr<IktEventObj>& UnPauseEvent() const noexcept { return FUnPauseEvent; }
    const std::shared_ptr<IktEventObj>& PausedEvent() const noexcept { return FPausedEvent; }
    // Worker threads have no window-message queue on this platform: the flag is kept for callers,
    // and the waits are the same either way.
    bool HandlesMessages() const noexcept { return FHandlesMessages; }
    void SetHandlesMessages(bool Value) noexcept { FHandlesMessages = Value; }
    // A third wake-up event; set it before the thread starts.
    const std::shared_ptr<IktEventObj>& ExtraEvent() const noexcept { return FExtraEvent; }
    void SetExtraEvent(std::shared_ptr<IktEventObj> Value) { FExtraEvent = std::move(Value); }
    // Queued to the main thread each time the loop pauses (AutoRepeatTime -1).
    void SetOnThreadDone(TktThreadDone Value) { FOnThreadDone = std::move(Value); }
    void SetOnExecuteBegin(TktNotifyEvent Value) { FOnExecuteBegin = std::move(Value); }
    void SetOnExecuteEnd(TktNotifyEvent Value) { FOnExecuteEnd = std::move(Value); }

protected:
    explicit TktThreadLoop(bool CreateSuspended);

    void Execute() override;
    void TerminationRequested() override;

    virtual void ExecuteBegin();
    // One pass of work.
    virtual void LoopProcedure() = 0;
    virtual void ExecuteEnd();
    // Appends the terminate, un-pause and (when assigned) extra events at Count.
    virtual void GetWaitEvents(TktEventObjArray& Events, uint32_t& Count);
    // WAIT_OBJECT_0 + index of the event that fired, or WAIT_TIMEOUT (negative TimeOut: no limit).
    virtual uint32_t WaitForEvents(int32_t TimeOut);

private:
    void SleepBetweenPasses();
    bool WaitForPauseOnMainThread(int32_t TimeToWait, const std::shared_ptr<IktEventObj>& ExtraAbortEvent);

    std::shared_ptr<IktEventObj> FPausedEvent;
    std::shared_ptr<IktEventObj> FUnPauseEvent;
    std::shared_ptr<IktEventObj> FExtraEvent;
    std::atomic<int32_t> FAutoRepeatTime{-1};
    bool FHandlesMessages = false;
    TktThreadDone FOnThreadDone;
    TktNotifyEvent FOnExecuteBegin;
    TktNotifyEvent FOnExecuteEnd;
};

class TktThreadLoopProc : public TktThreadLoop {
public:
    explicit TktThreadLoopProc(bool CreateSuspended) : TktThreadLoop(CreateSuspended) {}

    // Set before the thread starts, or while it pauses.
    void SetOnLoop(std::function<void()> Value) { FOnLoop = std::move(Value); }

protected:
    void LoopProcedure() override {
        if (FOnLoop)
            FOnLoop();
    }

private:
    std::function<void()> FOnLoop;
};
