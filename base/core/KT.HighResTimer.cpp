/*
 * Reads the system's tick clocks and builds a stopwatch on the 64-bit one. The stopwatch stores no
 * running total: elapsed time is the distance from the start tick to now, or to the pause tick
 * while paused. Starting, resuming and setting it therefore only move those two ticks.
 */
#include "base/core/KT.HighResTimer.h"

#include "base/core/KT.Types.h"

#include <ctime>

namespace {

constexpr int64_t TicksPerMs = 10000;

int64_t NowMs() noexcept {
    return static_cast<int64_t>(GetTickCount64());
}

} // namespace

uint32_t GetHighResTickCount() noexcept {
    return GetTickCount();
}

int64_t GetHighResTickCountUS() noexcept {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Adding 500 before the division rounds to nearest: 1499 ns gives 1, 1500 ns gives 2.
    return static_cast<int64_t>(now.tv_sec) * 1000000 + (static_cast<int64_t>(now.tv_nsec) + 500) / 1000;
}

void SpinPause(int32_t Count) noexcept {
    for (int32_t i = 0; i < Count; ++i) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
        asm volatile("yield" ::: "memory");
#else
        asm volatile("" ::: "memory");
#endif
    }
}

TktHighResTimer::TktHighResTimer() noexcept {
    Reset();
}

void TktHighResTimer::Reset() noexcept {
    if (FPaused)
        FStartTime = FPausedTime;
    else
        FStartTime = NowMs();
}

void TktHighResTimer::Pause() noexcept {
    if (FPaused)
        return;
    FPausedTime = NowMs();
    FPaused = true;
}

void TktHighResTimer::Play() noexcept {
    if (!FPaused)
        return;
    // Moves the start by the length of the pause: start 1000, paused 1400, resumed 2000 gives
    // start 1600, so progress is still 400 ms.
    FStartTime += NowMs() - FPausedTime;
    FPaused = false;
}

int64_t TktHighResTimer::Progress() const noexcept {
    return ((FPaused ? FPausedTime : NowMs()) - FStartTime) * TicksPerMs;
}

void TktHighResTimer::SetProgress(int64_t Value) noexcept {
    const int64_t ms = Value / TicksPerMs;
    if (FPaused)
        FPausedTime = FStartTime + ms;
    else
        FStartTime = NowMs() - ms;
}
