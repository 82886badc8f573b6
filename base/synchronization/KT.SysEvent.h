#pragma once
// The platform layer under the library's events: one eventfd per event, and waits over one or
// several descriptors with poll that answer the wait codes the rest of the library expects.
//
// An event is "set" while its descriptor is readable (the eventfd counter is above 0). Setting
// writes to the counter, resetting drains it; a manual-reset wait only looks, an auto-reset wait
// also drains, so exactly one waiter takes each signal. Any readable descriptor (a pipe, a UI
// loop's wake-up descriptor) can join a wait.
#include <chrono>
#include <cstdint>

// Wait codes. Multi-object waits answer WAIT_OBJECT_0 plus the index of the signalled object.
inline constexpr uint32_t WAIT_OBJECT_0 = 0;
inline constexpr uint32_t WAIT_ABANDONED = 128;
inline constexpr uint32_t WAIT_IO_COMPLETION = 192;
inline constexpr uint32_t WAIT_TIMEOUT = 258;
inline constexpr uint32_t WAIT_FAILED = 0xFFFFFFFFu;
// The most objects one wait takes.
inline constexpr uint32_t MAXIMUM_WAIT_OBJECTS = 64;
// No descriptor.
inline constexpr int INVALID_HANDLE_VALUE = -1;

// The end of a wait under the time-out convention (negative: never, 0: now, positive: that many
// milliseconds from construction), on the monotonic clock.
class TWaitDeadline {
public:
    using TClock = std::chrono::steady_clock;

    explicit TWaitDeadline(int32_t TimeoutMS) noexcept
        : FInfinite(TimeoutMS < 0),
          FEnd(TClock::now() + std::chrono::milliseconds(TimeoutMS < 0 ? 0 : TimeoutMS)) {}

    bool Infinite() const noexcept { return FInfinite; }
    bool Expired() const noexcept { return !FInfinite && TClock::now() >= FEnd; }
    TClock::time_point End() const noexcept { return FEnd; }
    // Milliseconds left, rounded up: -1 without limit, 0 once expired.
    int32_t RemainingMS() const noexcept;

private:
    bool FInfinite;
    TClock::time_point FEnd;
};

namespace KTSysEvent {

// A new eventfd (close-on-exec, non-blocking); raises EOSError when the system refuses.
int CreateHandle(bool InitialSet);
void CloseHandle(int Handle) noexcept;

// False when the descriptor is not usable.
bool SetHandle(int Handle) noexcept;
bool ResetHandle(int Handle) noexcept;

// Waits until the descriptor is readable, leaving its state alone (manual reset).
uint32_t WaitHandle(int Handle, int32_t TimeoutMS) noexcept;
// Waits until this caller takes the signal of an eventfd (auto reset).
uint32_t WaitAndConsume(int Handle, int32_t TimeoutMS) noexcept;

// Waits for any (the lowest index wins) or all of Count descriptors, 1 to MAXIMUM_WAIT_OBJECTS.
// A non-negative ExtraHandle takes part as index Count (with WaitAll it must be readable too).
// A negative or invalid descriptor fails the wait (WAIT_FAILED), as a bad handle does.
uint32_t WaitHandles(const int* Handles, uint32_t Count, bool WaitAll, int32_t TimeoutMS,
                     int ExtraHandle = INVALID_HANDLE_VALUE) noexcept;

} // namespace KTSysEvent

// An owned eventfd with manual or automatic reset.
class TSysEvent {
public:
    TSysEvent(bool ManualReset, bool InitialSet);
    ~TSysEvent();
    TSysEvent(const TSysEvent&) = delete;
    TSysEvent& operator=(const TSysEvent&) = delete;

    int Handle() const noexcept { return FHandle; }
    bool ManualReset() const noexcept { return FManualReset; }

    void Set() noexcept { KTSysEvent::SetHandle(FHandle); }
    void Reset() noexcept { KTSysEvent::ResetHandle(FHandle); }
    // WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED; an automatic event is reset by a successful wait.
    uint32_t WaitFor(int32_t TimeoutMS) noexcept;

private:
    int FHandle;
    bool FManualReset;
};
