/*
 * Tells the time by adding the ticks elapsed since the last Resync to the time read then, and
 * converts date-times to and from whole milliseconds.
 */
#include "presentation/tokens/KT.Clock.h"

#include "base/core/KT.DateUtils.h"
#include "base/core/KT.HighResTimer.h"
#include "base/core/KT.Instant.h"

TktClockSource TktClockSource::System() {
    // Adding 500 rounds microseconds to the nearest millisecond.
    return {[] { return NowDateTime(); }, [] { return (GetHighResTickCountUS() + 500) / 1000; }};
}

TktClock::TktClock() : TktClock(TktClockSource::System()) {}

TktClock::TktClock(TktClockSource Source) : FSource(std::move(Source)) {
    Resync();
}

// Takes no lock: FNowLock is not recursive and GetNow and SetSource already hold it.
void TktClock::Resync() {
    FLastTime = FSource.LocalNow();
    FLastTickCount = FSource.TickMS();
}

void TktClock::SetSource(TktClockSource Source) {
    std::lock_guard guard(FNowLock);
    FSource = std::move(Source);
    Resync();
}

TDateTime TktClock::GetNow() {
    std::lock_guard guard(FNowLock);
    int64_t d = FSource.TickMS() - FLastTickCount;
    if (d < 0 || d >= ResyncMS) {
        Resync();
        d = 0;
    }
    return KTClock::FromMS(KTClock::ToMS(FLastTime) + d);
}

namespace KTClock {

int64_t ToMS(TDateTime Value) {
    const int64_t ticks = DateTimeToTicks(Value);
    // Division truncates towards zero, so half a millisecond is added or subtracted by sign to
    // round to the nearest.
    return (ticks >= 0 ? ticks + TicksPerMillisecond / 2 : ticks - TicksPerMillisecond / 2) /
           TicksPerMillisecond;
}

TDateTime FromMS(int64_t Value) noexcept {
    return TicksToDateTime(Value * TicksPerMillisecond);
}

int64_t TimeOfDayMS(TDateTime Value) {
    const int64_t ms = ToMS(Value);
    // The second modulo lifts negative remainders: -1 ms gives 86399999, the last millisecond of
    // the previous day.
    return ((ms % MSecsPerDay) + MSecsPerDay) % MSecsPerDay;
}

int64_t DateMS(TDateTime Value) {
    return ToMS(Value) - TimeOfDayMS(Value);
}

int32_t IsoDayOfWeek(TDateTime Value) {
    // 1601-01-01 was a Monday.
    const int64_t day = DateMS(Value) / MSecsPerDay;
    return static_cast<int32_t>(((day % 7) + 7) % 7) + 1;
}

} // namespace KTClock
