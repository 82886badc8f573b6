#pragma once
// Time as a 64-bit count of 100-ns ticks since 1601-01-01 00:00, the base of file times.
//   TInstant        a point in universal time; 0 ticks (1601-01-01) stands for no instant
//   TCivilDateTime  a wall-clock date-time without time zone (the clock of whoever stored it)
//   TTimeSpan       a length of time in the same ticks
// Arithmetic wraps around on overflow instead of checking it. Local time comes from the C
// library's time-zone service (TZ, /etc/localtime); local offsets are used in whole minutes.
#include "base/core/KT.DateTime.h"
#include "base/core/KT.SysUtils.h"
#include "base/core/KT.Types.h"

#include <compare>
#include <concepts>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

inline constexpr int64_t TicksPerMillisecond = 10000;
inline constexpr int64_t TicksPerSecond = 10000000;
inline constexpr int64_t TicksPerMinute = 600000000;
inline constexpr int64_t TicksPerHour = 36000000000;
inline constexpr int64_t TicksPerDay = 864000000000;
// The last tick of a day, counted from its start.
inline constexpr int64_t LastTickOfDay = 863999999999;
// Days from 1601-01-01 to 1899-12-30, the origin of TDateTime.
inline constexpr int64_t DaysFrom1601ToDateTimeOrigin = 109205;
// Ticks from 1601-01-01 to the Unix epoch 1970-01-01.
inline constexpr int64_t UnixEpochTicks = 116444736000000000;

namespace KTTicksDetail {
// Two's-complement arithmetic: the tick operators do not check for overflow.
constexpr int64_t Add(int64_t A, int64_t B) noexcept {
    return static_cast<int64_t>(static_cast<uint64_t>(A) + static_cast<uint64_t>(B));
}
constexpr int64_t Sub(int64_t A, int64_t B) noexcept {
    return static_cast<int64_t>(static_cast<uint64_t>(A) - static_cast<uint64_t>(B));
}
constexpr int64_t Mul(int64_t A, int64_t B) noexcept {
    return static_cast<int64_t>(static_cast<uint64_t>(A) * static_cast<uint64_t>(B));
}
// Rounded down, so days before 1601 start on their own day.
constexpr int64_t FloorDiv(int64_t A, int64_t B) noexcept {
    const int64_t q = A / B;
    return (A % B != 0 && (A < 0) != (B < 0)) ? q - 1 : q;
}
// Quotient and remainder truncated toward zero; a zero divisor raises EDivByZero.
int64_t Div(int64_t A, int64_t B);
int64_t Mod(int64_t A, int64_t B);
} // namespace KTTicksDetail

struct TTimeSpan {
    int64_t FTicks = 0;

    constexpr int64_t Ticks() const noexcept { return FTicks; }
    static constexpr TTimeSpan FromTicks(int64_t Value) noexcept { return TTimeSpan{Value}; }
    static constexpr TTimeSpan FromDays(int64_t Value) noexcept {
        return {KTTicksDetail::Mul(Value, TicksPerDay)};
    }
    static constexpr TTimeSpan FromHours(int64_t Value) noexcept {
        return {KTTicksDetail::Mul(Value, TicksPerHour)};
    }
    static constexpr TTimeSpan FromMinutes(int64_t Value) noexcept {
        return {KTTicksDetail::Mul(Value, TicksPerMinute)};
    }
    static constexpr TTimeSpan FromSeconds(int64_t Value) noexcept {
        return {KTTicksDetail::Mul(Value, TicksPerSecond)};
    }
    static constexpr TTimeSpan FromMilliseconds(int64_t Value) noexcept {
        return {KTTicksDetail::Mul(Value, TicksPerMillisecond)};
    }
    friend constexpr auto operator<=>(const TTimeSpan&, const TTimeSpan&) = default;
};

// The TDateTime of a tick count: ticks / TicksPerDay - 109205, with the time of day of a date
// before 1899-12-30 turned back into the TDateTime encoding (-0.75 becomes -1.25).
TDateTime TicksToDateTime(int64_t Ticks) noexcept;
// The tick count of a TDateTime, rounded to the nearest tick; a value that is not a number or
// lies beyond the tick range raises EConvertError.
int64_t DateTimeToTicks(TDateTime Value);
// The calendar fields of a tick count, cut (not rounded) to the millisecond.
TDateTimeParts DecodeTicks(int64_t Ticks) noexcept;

// The C library's offset of local time from UTC, in seconds (local minus UTC), for a local tick
// count (standard or daylight time as the zone's rules give; 0 when the zone cannot tell) and
// for a UTC tick count.
int32_t UTCOffsetOfLocalTicks(int64_t LocalTicks) noexcept;
int32_t UTCOffsetOfUTCTicks(int64_t UTCTicks) noexcept;
// An offset in seconds as ticks of whole minutes, rounded to the nearest minute.
int64_t OffsetToMinuteTicks(int32_t OffsetSeconds) noexcept;

class TCivilDateTime;

// Shared by TInstant and TCivilDateTime: ToStr's fraction digits. Every run of f or F outside
// quotes becomes a quoted literal of the first min(run, 7) of the seven fraction digits.
std::u16string ExpandFractionDigits(std::u16string_view Format, int64_t Fraction7);
// The format applied to a tick count on whatever clock it counts.
std::u16string FormatTicks(std::u16string_view Format, int64_t Ticks);

class TInstant {
public:
    constexpr TInstant() noexcept = default;
    explicit constexpr TInstant(int64_t Ticks) noexcept : FTicks(Ticks) {}
    // A plain double is neither ticks nor a TDateTime: say which.
    template <std::floating_point F>
    TInstant(F) = delete;
    // As FromUTC.
    explicit TInstant(TDateTime Value) : FTicks(DateTimeToTicks(Value)) {}
    // From a file time of the file system (seconds and nanoseconds since the Unix epoch).
    TInstant(const timespec& FileTime) noexcept : FTicks(FromFileTime(FileTime).FTicks) {}

    static constexpr TInstant FromTicks(int64_t Value) noexcept { return TInstant(Value); }
    static void FromTicks(int64_t Src, TInstant& Dst) noexcept { Dst = TInstant(Src); }
    static TInstant FromUTC(TDateTime Value) { return TInstant(DateTimeToTicks(Value)); }
    static void FromUTC(TDateTime Src, TInstant& Dst) { Dst = FromUTC(Src); }
    static TInstant FromLocal(TDateTime Value);
    static TInstant FromLocal(TCivilDateTime Value) noexcept;
    // The civil value taken as UTC.
    static TInstant FromCivil(TCivilDateTime Value) noexcept;
    static TInstant FromFileTime(const timespec& Src) noexcept;
    static void FromFileTime(const timespec& Src, TInstant& Dst) noexcept { Dst = FromFileTime(Src); }

    // Calendar fields in UTC; invalid ones raise EConvertError. A value of EncodeTime lies on
    // 1601-01-01.
    static TInstant EncodeDate(uint16_t Year, uint16_t Month, uint16_t Day);
    static TInstant EncodeDateTime(uint16_t Year, uint16_t Month, uint16_t Day, uint16_t Hour, uint16_t Min,
                                   uint16_t Sec, uint16_t MSec);
    static TInstant EncodeDateTimeNano(uint16_t Year, uint16_t Month, uint16_t Day, uint16_t Hour,
                                       uint16_t Min, uint16_t Sec, int64_t NanoTicks);
    static TInstant EncodeTime(uint16_t Hour, uint16_t Min, uint16_t Sec, uint16_t MSec);

    // The system clock.
    static TInstant Now() noexcept;

    constexpr int64_t Ticks() const noexcept { return FTicks; }
    constexpr bool IsZero() const noexcept { return FTicks == 0; }
    constexpr TInstant StartOfUTCDay() const noexcept {
        return TInstant(KTTicksDetail::Mul(KTTicksDetail::FloorDiv(FTicks, TicksPerDay), TicksPerDay));
    }
    constexpr TInstant EndOfUTCDay() const noexcept { return StartOfUTCDay().IncTicks(LastTickOfDay); }

    constexpr TInstant Inc(TTimeSpan Span) const noexcept { return IncTicks(Span.FTicks); }
    constexpr TInstant IncDays(int64_t Count) const noexcept { return IncUnits(Count, TicksPerDay); }
    constexpr TInstant IncHours(int64_t Count) const noexcept { return IncUnits(Count, TicksPerHour); }
    constexpr TInstant IncMinutes(int64_t Count) const noexcept { return IncUnits(Count, TicksPerMinute); }
    constexpr TInstant IncSeconds(int64_t Count) const noexcept { return IncUnits(Count, TicksPerSecond); }
    constexpr TInstant IncMilliseconds(int64_t Count) const noexcept {
        return IncUnits(Count, TicksPerMillisecond);
    }
    constexpr TInstant IncTicks(int64_t Count) const noexcept {
        return TInstant(KTTicksDetail::Add(FTicks, Count));
    }

    // The ticks plus the local offset at this instant: a local tick count.
    int64_t ToLocalTicks() const noexcept;
    // FormatDateTime's patterns with the user's settings, in UTC or local time; runs of f give
    // digits of the fraction of a second (fff: milliseconds, up to seven digits).
    std::u16string ToStr(std::u16string_view Format, TTimeRef Ref) const;
    timespec ToFileTime() const noexcept;

    operator timespec() const noexcept { return ToFileTime(); }
    explicit constexpr operator int64_t() const noexcept { return FTicks; }
    // The UTC TDateTime.
    explicit operator TDateTime() const noexcept { return TicksToDateTime(FTicks); }

    friend constexpr bool operator==(const TInstant&, const TInstant&) = default;
    friend constexpr auto operator<=>(const TInstant&, const TInstant&) = default;
    constexpr TInstant operator-() const noexcept { return TInstant(KTTicksDetail::Sub(0, FTicks)); }
    constexpr TInstant operator+() const noexcept { return *this; }
    friend constexpr TInstant operator+(TInstant A, TInstant B) noexcept {
        return TInstant(KTTicksDetail::Add(A.FTicks, B.FTicks));
    }
    friend constexpr TInstant operator-(TInstant A, TInstant B) noexcept {
        return TInstant(KTTicksDetail::Sub(A.FTicks, B.FTicks));
    }
    friend constexpr TInstant operator+(TInstant A, TTimeSpan B) noexcept { return A.Inc(B); }
    friend constexpr TInstant operator+(TTimeSpan A, TInstant B) noexcept { return B.Inc(A); }
    friend constexpr TInstant operator-(TInstant A, TTimeSpan B) noexcept {
        return TInstant(KTTicksDetail::Sub(A.FTicks, B.FTicks));
    }
    // div and mod: t - t % Span cuts t to a grid of Span. A zero span raises EDivByZero.
    friend int64_t operator/(TInstant A, TTimeSpan B) { return KTTicksDetail::Div(A.FTicks, B.FTicks); }
    friend TTimeSpan operator%(TInstant A, TTimeSpan B) { return {KTTicksDetail::Mod(A.FTicks, B.FTicks)}; }

private:
    constexpr TInstant IncUnits(int64_t Count, int64_t Unit) const noexcept {
        return IncTicks(KTTicksDetail::Mul(Count, Unit));
    }

    int64_t FTicks = 0;
};

// The UTC TDateTime of an instant.
inline TDateTime TicksToDateTime(TInstant Instant) noexcept {
    return TicksToDateTime(Instant.Ticks());
}

class TCivilDateTime {
public:
    constexpr TCivilDateTime() noexcept = default;
    explicit constexpr TCivilDateTime(int64_t Ticks) noexcept : FTicks(Ticks) {}
    template <std::floating_point F>
    TCivilDateTime(F) = delete;
    TCivilDateTime(TDateTime Value) : FTicks(DateTimeToTicks(Value)) {}

    static constexpr TCivilDateTime FromTicks(int64_t Value) noexcept { return TCivilDateTime(Value); }
    static void FromTicks(int64_t Src, TCivilDateTime& Dst) noexcept { Dst = TCivilDateTime(Src); }
    static TCivilDateTime FromDateTime(TDateTime Value) { return TCivilDateTime(DateTimeToTicks(Value)); }

    constexpr int64_t Ticks() const noexcept { return FTicks; }
    constexpr bool IsZero() const noexcept { return FTicks == 0; }
    constexpr TCivilDateTime StartOfDay() const noexcept {
        return TCivilDateTime(KTTicksDetail::Mul(KTTicksDetail::FloorDiv(FTicks, TicksPerDay), TicksPerDay));
    }
    constexpr TCivilDateTime EndOfDay() const noexcept { return StartOfDay().IncTicks(LastTickOfDay); }

    constexpr TCivilDateTime Inc(TTimeSpan Span) const noexcept { return IncTicks(Span.FTicks); }
    constexpr TCivilDateTime IncDays(int64_t Count) const noexcept { return IncUnits(Count, TicksPerDay); }
    constexpr TCivilDateTime IncHours(int64_t Count) const noexcept { return IncUnits(Count, TicksPerHour); }
    constexpr TCivilDateTime IncMinutes(int64_t Count) const noexcept {
        return IncUnits(Count, TicksPerMinute);
    }
    constexpr TCivilDateTime IncSeconds(int64_t Count) const noexcept {
        return IncUnits(Count, TicksPerSecond);
    }
    constexpr TCivilDateTime IncMilliseconds(int64_t Count) const noexcept {
        return IncUnits(Count, TicksPerMillisecond);
    }
    constexpr TCivilDateTime IncTicks(int64_t Count) const noexcept {
        return TCivilDateTime(KTTicksDetail::Add(FTicks, Count));
    }

    // As TInstant's, on the civil value as it is.
    std::u16string ToStr(std::u16string_view Format) const { return FormatTicks(Format, FTicks); }

    operator TDateTime() const noexcept { return TicksToDateTime(FTicks); }
    explicit constexpr operator int64_t() const noexcept { return FTicks; }

    friend constexpr bool operator==(const TCivilDateTime&, const TCivilDateTime&) = default;
    friend constexpr auto operator<=>(const TCivilDateTime&, const TCivilDateTime&) = default;
    constexpr TCivilDateTime operator-() const noexcept {
        return TCivilDateTime(KTTicksDetail::Sub(0, FTicks));
    }
    constexpr TCivilDateTime operator+() const noexcept { return *this; }
    friend constexpr TCivilDateTime operator+(TCivilDateTime A, TCivilDateTime B) noexcept {
        return TCivilDateTime(KTTicksDetail::Add(A.FTicks, B.FTicks));
    }
    friend constexpr TCivilDateTime operator-(TCivilDateTime A, TCivilDateTime B) noexcept {
        return TCivilDateTime(KTTicksDetail::Sub(A.FTicks, B.FTicks));
    }
    friend constexpr TCivilDateTime operator+(TCivilDateTime A, TTimeSpan B) noexcept { return A.Inc(B); }
    friend constexpr TCivilDateTime operator+(TTimeSpan A, TCivilDateTime B) noexcept { return B.Inc(A); }
    friend constexpr TCivilDateTime operator-(TCivilDateTime A, TTimeSpan B) noexcept {
        return TCivilDateTime(KTTicksDetail::Sub(A.FTicks, B.FTicks));
    }
    friend int64_t operator/(TCivilDateTime A, TTimeSpan B) { return KTTicksDetail::Div(A.FTicks, B.FTicks); }
    friend TTimeSpan operator%(TCivilDateTime A, TTimeSpan B) {
        return {KTTicksDetail::Mod(A.FTicks, B.FTicks)};
    }

private:
    constexpr TCivilDateTime IncUnits(int64_t Count, int64_t Unit) const noexcept {
        return IncTicks(KTTicksDetail::Mul(Count, Unit));
    }

    int64_t FTicks = 0;
};
