#include "base/core/KT.DateUtils.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Format.h"

#include <cmath>

namespace {

// Two seconds, the resolution of FAT file times.
constexpr int64_t TwoSecondTicks = 2 * TicksPerSecond;
// Time stamps beyond this many milliseconds lie past year 9999.
constexpr double MaxTimeStampMs = 3.2e14;

int64_t LocalTicksToSQLTime(int64_t LocalTicks) {
    return KTTicksDetail::Sub(LocalTicks, UTCOffsetOfLocalTicks(LocalTicks) * TicksPerSecond);
}

} // namespace

int64_t DateTimeToSQLTime(TDateTime Value, bool IsLocal) {
    const int64_t ticks = DateTimeToTicks(Value);
    return IsLocal ? LocalTicksToSQLTime(ticks) : ticks;
}

TDateTime SQLTimeToDateTime(int64_t Value, bool IsLocal) {
    if (IsLocal)
        Value = KTTicksDetail::Add(Value, UTCOffsetOfUTCTicks(Value) * TicksPerSecond);
    return TicksToDateTime(Value);
}

int64_t TimeStampMsToSQLTime(double Value) {
    if (Value == 0)
        return 0;
    if (!std::isfinite(Value) || std::fabs(Value) > MaxTimeStampMs)
        RaiseConvertErrorFmt(u"'%g' is not a valid time stamp", {Value});
    const auto dayNumber = static_cast<int64_t>(std::trunc(Value / MSecsPerDay));
    const auto seconds = static_cast<int64_t>(std::trunc(Value / 1000));
    const int64_t secondOfDay = seconds % 86400;
    const int64_t timeTicks = secondOfDay / 3600 * TicksPerHour + secondOfDay / 60 % 60 * TicksPerMinute +
                              seconds % 60 * TicksPerSecond +
                              static_cast<int64_t>(std::trunc(Value)) % 1000 * TicksPerMillisecond;
    const int64_t dateTicks = (dayNumber - DateDelta + DaysFrom1601ToDateTimeOrigin) * TicksPerDay;
    return LocalTicksToSQLTime(dateTicks + timeTicks);
}

std::u16string TimestampText() {
    const TDateTimeParts now = DecodeTicks(TInstant::Now().ToLocalTicks());
    return Format(u"%4.4d.%2.2d.%2.2d %2.2d.%2.2d.%2.2d",
                  {now.Year, now.Month, now.Day, now.Hour, now.Minute, now.Second});
}

TDateTime NowDateTime() {
    return TicksToDateTime(TInstant::Now().ToLocalTicks());
}

TDateTime DateWithTimeOf(uint16_t Year, uint16_t Month, uint16_t Day, TDateTime Time) {
    const double date = EncodeDate(Year, Month, Day);
    const double timeOfDay = std::fabs(Time.Value - std::trunc(Time.Value));
    return date >= 0 ? date + timeOfDay : date - timeOfDay;
}

TInstant ZeroDateInstant() {
    return TInstant::FromLocal(ZeroDate);
}

TDateTime RoundUpTo2Seconds(TDateTime Value) {
    int64_t ticks = DateTimeToTicks(Value);
    if (ticks >= 0)
        ticks += TwoSecondTicks - 1;
    return TicksToDateTime(ticks / TwoSecondTicks * TwoSecondTicks);
}

int32_t SameFileDateTime(TDateTime A, TDateTime B) {
    const int32_t exact = CompareDateTime(A, B);
    if (exact == 0)
        return 0;
    return CompareDateTime(RoundUpTo2Seconds(A), RoundUpTo2Seconds(B));
}
