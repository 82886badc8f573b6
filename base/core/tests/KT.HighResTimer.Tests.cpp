/*
 * Checks the tick counters and the pausable timer against GetTickCount64, which serves as the
 * reference clock. Exact elapsed times can't be predicted, so the tests read that clock before and
 * after a call and require the result to lie between the two. Where an exact value is expected,
 * the timer is paused first. Progress is measured in ticks of 100 ns but moves in whole
 * milliseconds.
 */
#include "base/core/KT.HighResTimer.h"
#include "base/core/KT.Types.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

constexpr int64_t TicksPerMs = 10000;

int64_t NowMs() {
    return static_cast<int64_t>(GetTickCount64());
}

// Lets the monotonic clock move on by at least Ms milliseconds; this waits for time to pass,
// not for another thread.
void LetTimePass(int64_t Ms) {
    const int64_t start = NowMs();
    // The loop tests the same clock that the expectations use, so a sleep that ends early or a
    // coarse clock step can't shorten the wait.
    while (NowMs() - start < Ms)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(HighResTick, MillisecondAndMicrosecondTicksAgree) {
    const int64_t before = NowMs();
    const int64_t us = GetHighResTickCountUS();
    const uint32_t ms = GetHighResTickCount();
    const int64_t after = NowMs();
    // The microseconds are rounded, the milliseconds cut: they may differ by one.
    EXPECT_GE(us / 1000, before);
    EXPECT_LE(us / 1000, after + 1);
    // The unsigned subtraction works modulo 2^32, so the check still holds after the 32-bit count
    // has wrapped, which happens about every 49.7 days.
    EXPECT_LE(ms - static_cast<uint32_t>(before), static_cast<uint32_t>(after - before));
    SpinPause(100);
    SpinPause(0);
    SpinPause(-5);
    EXPECT_GE(GetHighResTickCountUS(), us);
}

TEST(HighResTimer, RunsFromCreation) {
    const int64_t before = NowMs();
    TktHighResTimer timer;
    LetTimePass(5);
    const int64_t progress = timer.Progress();
    const int64_t after = NowMs();
    EXPECT_GE(progress, 5 * TicksPerMs);
    EXPECT_LE(progress, (after - before) * TicksPerMs);
    EXPECT_EQ(progress % TicksPerMs, 0);
}

TEST(HighResTimer, PausedProgressStaysAndPlayResumesWhereItStopped) {
    TktHighResTimer timer;
    LetTimePass(2);
    timer.Pause();
    const int64_t paused = timer.Progress();
    timer.Pause(); // already paused: no change
    LetTimePass(30);
    EXPECT_EQ(timer.Progress(), paused);

    const int64_t beforePlay = NowMs();
    timer.Play();
    const int64_t resumed = timer.Progress();
    const int64_t afterPlay = NowMs();
    // The 30 ms spent paused do not count.
    EXPECT_GE(resumed, paused);
    EXPECT_LE(resumed, paused + (afterPlay - beforePlay) * TicksPerMs);
    LetTimePass(2);
    EXPECT_GT(timer.Progress(), resumed);
}

TEST(HighResTimer, ResetWhilePausedStaysPausedAtZero) {
    TktHighResTimer timer;
    LetTimePass(2);
    timer.Pause();
    timer.Reset();
    EXPECT_EQ(timer.Progress(), 0);
    LetTimePass(5);
    EXPECT_EQ(timer.Progress(), 0);
    timer.Play();
    LetTimePass(2);
    EXPECT_GT(timer.Progress(), 0);
}

TEST(HighResTimer, ResetWhileRunningRestartsAtZero) {
    TktHighResTimer timer;
    LetTimePass(20);
    const int64_t before = NowMs();
    timer.Reset();
    const int64_t progress = timer.Progress();
    // The clock is read after Progress(), so the limit covers the whole span since before Reset().
    // Without a restart the value would be at least 20 ms, or 200000 ticks.
    EXPECT_LE(progress, (NowMs() - before) * TicksPerMs);
}

TEST(HighResTimer, WritingProgressSetsTheElapsedTime) {
    TktHighResTimer timer;
    const int64_t before = NowMs();
    timer.SetProgress(25000000);
    const int64_t progress = timer.Progress();
    const int64_t after = NowMs();
    EXPECT_GE(progress, 25000000);
    EXPECT_LE(progress, 25000000 + (after - before) * TicksPerMs);

    // Paused, the value is cut toward zero to whole milliseconds.
    timer.Pause();
    timer.SetProgress(25009999);
    EXPECT_EQ(timer.Progress(), 25000000);
    // -15000 ticks are -1.5 ms; cutting toward zero leaves -1 ms, while rounding down would give
    // -20000.
    timer.SetProgress(-15000);
    EXPECT_EQ(timer.Progress(), -10000);
    timer.SetProgress(500000);
    LetTimePass(5);
    EXPECT_EQ(timer.Progress(), 500000);
}

} // namespace
