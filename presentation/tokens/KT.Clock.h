#pragma once
// A wall clock that advances by the monotonic millisecond tick between resynchronisations with the
// system time, so that running texts tick evenly even while the system time is being adjusted.
//
// The tick is 64-bit and never wraps. A difference outside [0, ResyncMS) (a tick source that went
// back, such as a 32-bit count that wrapped, or a minute gone by) resynchronises.
#include "base/core/KT.DateTime.h"

#include <cstdint>
#include <functional>
#include <mutex>

struct TktClockSource {
    // The local system time.
    std::function<TDateTime()> LocalNow;
    // A monotonic millisecond count.
    std::function<int64_t()> TickMS;

    // The system's local time and its 64-bit monotonic tick.
    static TktClockSource System();
};

class TktClock {
public:
    static constexpr int64_t ResyncMS = 60000;

    TktClock();
    explicit TktClock(TktClockSource Source);
    virtual ~TktClock() = default;
    TktClock(const TktClock&) = delete;
    TktClock& operator=(const TktClock&) = delete;

    // The current local date-time; safe from any thread.
    TDateTime GetNow();
    // Tests steer the clock; resynchronises at once.
    void SetSource(TktClockSource Source);

private:
    void Resync();

    std::mutex FNowLock; // guards the three fields below, read and written together
    TktClockSource FSource;
    TDateTime FLastTime = 0;
    int64_t FLastTickCount = 0;
};

namespace KTClock {
// Milliseconds since 1601-01-01 of a date-time, and back; all clock arithmetic runs on them so
// that sums of days and milliseconds stay exact.
int64_t ToMS(TDateTime Value);
TDateTime FromMS(int64_t Value) noexcept;
// ISO weekday, 1 Monday to 7 Sunday.
int32_t IsoDayOfWeek(TDateTime Value);
int64_t TimeOfDayMS(TDateTime Value);
int64_t DateMS(TDateTime Value);
} // namespace KTClock
