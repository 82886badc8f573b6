/*
 * Converts between 100-ns ticks, calendar fields, TDateTime values, file times and local time, and
 * formats ticks as text. Whole days and seconds are split off with floor division, so a count
 * before 1601 still has a time of day that runs forwards. Local time takes its offset from the C
 * library, looked up by local or by UTC ticks depending on the direction, then rounded to whole
 * minutes. Formatting first turns the fraction digits into quoted literals, then hands the rest of
 * the pattern to the general date formatter.
 */
#include "base/core/KT.Instant.h"

#include "base/core/KT.Exceptions.h"

#include <cmath>

namespace {

// Seconds from 1601-01-01 to the Unix epoch.
constexpr int64_t UnixEpochSeconds = UnixEpochTicks / TicksPerSecond;
// Beyond this many days from 1899-12-30 a TDateTime leaves the tick range.
constexpr double MaxTickDays = 1.0e7;

using KTTicksDetail::FloorDiv;

// The remainder that pairs with FloorDiv: it takes the sign of B, so -1 modulo a day is
// 863999999999, the last tick of the day before.
int64_t FloorMod(int64_t A, int64_t B) noexcept {
    const int64_t r = A % B;
    return r != 0 && (r < 0) != (B < 0) ? r + B : r;
}

[[noreturn]] void RaiseInvalidDateTime(double Value) {
    RaiseConvertErrorFmt(u"'%g' is not a valid date and time", {Value});
}

// TryEncodeDate serves only as the validity check. The ticks come from integer day numbers, so no
// rounding of a double gets in.
int64_t DateTicks(uint16_t Year, uint16_t Month, uint16_t Day) {
    TDateTime unused;
    if (!TryEncodeDate(Year, Month, Day, unused))
        throw TraceRaise(EConvertError(u"Invalid argument to date encode"));
    return (DayNumberFromCivil(Year, Month, Day) + DaysFrom1601ToDateTimeOrigin) * TicksPerDay;
}

int64_t TimeTicks(uint16_t Hour, uint16_t Min, uint16_t Sec, uint16_t MSec) {
    TDateTime unused;
    if (!TryEncodeTime(Hour, Min, Sec, MSec, unused))
        throw TraceRaise(EConvertError(u"Invalid argument to time encode"));
    return Hour * TicksPerHour + Min * TicksPerMinute + Sec * TicksPerSecond + MSec * TicksPerMillisecond;
}

// In the hour repeated when daylight time ends, two instants share one local count, so a trip
// through ToLocalTicks and back may land on the other one.
int64_t LocalToUTCTicks(int64_t LocalTicks) noexcept {
    return KTTicksDetail::Sub(LocalTicks, OffsetToMinuteTicks(UTCOffsetOfLocalTicks(LocalTicks)));
}

} // namespace

namespace KTTicksDetail {

int64_t Div(int64_t A, int64_t B) {
    if (B == 0)
        throw TraceRaise(EDivByZero());
    // The one quotient that leaves the range wraps, as the other operators do.
    return B == -1 ? Sub(0, A) : A / B;
}

int64_t Mod(int64_t A, int64_t B) {
    if (B == 0)
        throw TraceRaise(EDivByZero());
    // The lowest int64_t % -1 overflows in C++, although the remainder by -1 is 0 for any A.
    return B == -1 ? 0 : A % B;
}

} // namespace KTTicksDetail

TDateTimeParts DecodeTicks(int64_t Ticks) noexcept {
    const int64_t msOfDay = FloorMod(Ticks, TicksPerDay) / TicksPerMillisecond;
    return DecodeDayNumber(FloorDiv(Ticks, TicksPerDay) - DaysFrom1601ToDateTimeOrigin, msOfDay);
}

TDateTime TicksToDateTime(int64_t Ticks) noexcept {
    const int64_t days = FloorDiv(Ticks, TicksPerDay) - DaysFrom1601ToDateTimeOrigin;
    const double fraction =
        static_cast<double>(FloorMod(Ticks, TicksPerDay)) / static_cast<double>(TicksPerDay);
    // Before 1899-12-30 the whole part counts back while the fraction keeps counting forwards.
    return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

int64_t DateTimeToTicks(TDateTime Value) {
    const double linear = DateTimeToLinear(Value);
    // The limit keeps the multiplication below in range: 1.0e7 days are 8.64e18 ticks, under the
    // int64_t maximum of about 9.22e18.
    if (!std::isfinite(linear) || std::fabs(linear) > MaxTickDays)
        RaiseInvalidDateTime(Value);
    // Only the fraction of a day is scaled as a double; the whole days are multiplied as integers
    // to keep single ticks exact. A fraction that rounds up to a full day carries into the next
    // one through the sum.
    const double days = std::floor(linear);
    const auto dayTicks = (static_cast<int64_t>(days) + DaysFrom1601ToDateTimeOrigin) * TicksPerDay;
    return dayTicks +
           static_cast<int64_t>(std::nearbyint((linear - days) * static_cast<double>(TicksPerDay)));
}

int32_t UTCOffsetOfLocalTicks(int64_t LocalTicks) noexcept {
    const TDateTimeParts parts = DecodeTicks(LocalTicks);
    std::tm local{};
    local.tm_year = parts.Year - 1900;
    local.tm_mon = parts.Month - 1;
    local.tm_mday = parts.Day;
    local.tm_hour = parts.Hour;
    local.tm_min = parts.Minute;
    local.tm_sec = parts.Second;
    // A negative value lets mktime decide whether daylight time applies.
    local.tm_isdst = -1;
    // mktime leaves tm_wday alone when it fails.
    local.tm_wday = -1;
    std::mktime(&local);
    // The weekday is tested because mktime's error result, -1, is also the valid time one second
    // before the Unix epoch.
    return local.tm_wday < 0 ? 0 : static_cast<int32_t>(local.tm_gmtoff);
}

int32_t UTCOffsetOfUTCTicks(int64_t UTCTicks) noexcept {
    // Floor division puts a fractional second before the epoch into the earlier second.
    const std::time_t seconds = FloorDiv(UTCTicks, TicksPerSecond) - UnixEpochSeconds;
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return 0;
    return static_cast<int32_t>(local.tm_gmtoff);
}

int64_t OffsetToMinuteTicks(int32_t OffsetSeconds) noexcept {
    // An offset of 1172 seconds is 19.53 minutes and becomes 20 minutes of ticks.
    return static_cast<int64_t>(std::nearbyint(OffsetSeconds / 60.0)) * TicksPerMinute;
}

// With Fraction7 = 50000 the digits are 0050000, so ss.fff becomes ss."005". The quotes make the
// formatter copy the digits as they are.
std::u16string ExpandFractionDigits(std::u16string_view Format, int64_t Fraction7) {
    std::u16string digits(7, u'0');
    // Fills from the right, so the leading zeros of a small fraction stay in place.
    for (size_t i = 7; i-- > 0 && Fraction7 > 0; Fraction7 /= 10)
        digits[i] = static_cast<char16_t>(u'0' + Fraction7 % 10);
    std::u16string result;
    size_t i = 0;
    while (i < Format.size()) {
        const char16_t c = Format[i];
        if (c == u'"' || c == u'\'') {
            const size_t close = Format.find(c, i + 1);
            // An unclosed quote runs to the end of the format, and any f inside it stays text.
            const size_t end = close == std::u16string_view::npos ? Format.size() : close + 1;
            result += Format.substr(i, end - i);
            i = end;
        } else if (c == u'f' || c == u'F') {
            size_t end = i;
            while (end < Format.size() && (Format[end] == u'f' || Format[end] == u'F'))
                ++end;
            result += u'"';
            // A run longer than seven yields just the seven digits there are, without padding.
            result += digits.substr(0, std::min<size_t>(end - i, 7));
            result += u'"';
            i = end;
        } else {
            result += c;
            ++i;
        }
    }
    return result;
}

std::u16string FormatTicks(std::u16string_view Format, int64_t Ticks) {
    const std::u16string format = ExpandFractionDigits(Format, FloorMod(Ticks, TicksPerSecond));
    return FormatDateTimeParts(format, DecodeTicks(Ticks), UserFormatSettings());
}

// ---- TInstant ---------------------------------------------------------------------------------

TInstant TInstant::FromLocal(TDateTime Value) {
    return TInstant(LocalToUTCTicks(DateTimeToTicks(Value)));
}

TInstant TInstant::FromLocal(TCivilDateTime Value) noexcept {
    return TInstant(LocalToUTCTicks(Value.Ticks()));
}

TInstant TInstant::FromCivil(TCivilDateTime Value) noexcept {
    return TInstant(Value.Ticks());
}

TInstant TInstant::FromFileTime(const timespec& Src) noexcept {
    using namespace KTTicksDetail;
    const int64_t seconds = Add(static_cast<int64_t>(Src.tv_sec), UnixEpochSeconds);
    // Nanoseconds below a whole tick are cut: 199 ns counts as 1 tick.
    return TInstant(Add(Mul(seconds, TicksPerSecond), static_cast<int64_t>(Src.tv_nsec) / 100));
}

// The floor split keeps tv_nsec within 0 to 999999900, also before the Unix epoch, where tv_sec is
// negative.
timespec TInstant::ToFileTime() const noexcept {
    timespec result{};
    result.tv_sec = static_cast<std::time_t>(FloorDiv(FTicks, TicksPerSecond) - UnixEpochSeconds);
    result.tv_nsec = static_cast<long>(FloorMod(FTicks, TicksPerSecond) * 100);
    return result;
}

TInstant TInstant::EncodeDate(uint16_t Year, uint16_t Month, uint16_t Day) {
    return TInstant(DateTicks(Year, Month, Day));
}

TInstant TInstant::EncodeDateTime(uint16_t Year, uint16_t Month, uint16_t Day, uint16_t Hour, uint16_t Min,
                                  uint16_t Sec, uint16_t MSec) {
    // Evaluated first, so when both date and time are invalid the date error is the one raised.
    const int64_t date = DateTicks(Year, Month, Day);
    return TInstant(date + TimeTicks(Hour, Min, Sec, MSec));
}

TInstant TInstant::EncodeDateTimeNano(uint16_t Year, uint16_t Month, uint16_t Day, uint16_t Hour,
                                      uint16_t Min, uint16_t Sec, int64_t NanoTicks) {
    const int64_t date = DateTicks(Year, Month, Day);
    // NanoTicks counts 100-ns ticks and is not range checked: 10000000 moves the result on by a
    // full second, and a negative value moves it back.
    return TInstant(KTTicksDetail::Add(date + TimeTicks(Hour, Min, Sec, 0), NanoTicks));
}

TInstant TInstant::EncodeTime(uint16_t Hour, uint16_t Min, uint16_t Sec, uint16_t MSec) {
    return TInstant(TimeTicks(Hour, Min, Sec, MSec));
}

TInstant TInstant::Now() noexcept {
    // The UTC clock itself: going through local time would be an hour off in the repeated hour
    // at the end of daylight saving time.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return FromFileTime(now);
}

int64_t TInstant::ToLocalTicks() const noexcept {
    // The offset is looked up by UTC ticks, which is unambiguous even in the repeated hour.
    return KTTicksDetail::Add(FTicks, OffsetToMinuteTicks(UTCOffsetOfUTCTicks(FTicks)));
}

std::u16string TInstant::ToStr(std::u16string_view Format, TTimeRef Ref) const {
    return FormatTicks(Format, Ref == TTimeRef::Local ? ToLocalTicks() : FTicks);
}
