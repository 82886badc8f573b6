#pragma once
// Millisecond and microsecond ticks of the monotonic clock, the processor's spin-wait hint, and a
// pausable stopwatch that reports in 100-ns units (the unit of instants and media positions).
#include <cstdint>

// Milliseconds; wraps about every 49.7 days (the same tick as GetTickCount).
uint32_t GetHighResTickCount() noexcept;
// Microseconds, rounded to the nearest.
int64_t GetHighResTickCountUS() noexcept;
// Runs the spin-wait hint Count times; nothing for Count <= 0.
void SpinPause(int32_t Count) noexcept;

// Not synchronised: one owner uses it. Runs on the 64-bit millisecond tick, so a measurement
// never wraps.
class TktHighResTimer {
public:
    // Running, started now.
    TktHighResTimer() noexcept;

    // Back to 0; a paused stopwatch stays paused.
    void Reset() noexcept;
    void Pause() noexcept;
    // Resumes a paused stopwatch where it stopped.
    void Play() noexcept;

    // Elapsed time in 100-ns units, counted in whole milliseconds.
    int64_t Progress() const noexcept;
    // Sets the elapsed time; Value is cut to whole milliseconds (toward zero).
    void SetProgress(int64_t Value) noexcept;

private:
    int64_t FStartTime = 0;  // milliseconds of the tick
    int64_t FPausedTime = 0; // milliseconds of the tick
    bool FPaused = false;
};
