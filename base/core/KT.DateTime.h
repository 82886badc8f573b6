#pragma once
// The run-time library's calendar on TDateTime: days since 1899-12-30 with the time of day as
// fraction. Before 1899-12-30 the whole part counts days backwards while the fraction still counts
// the time of day forwards (-1.25 is 1899-12-29 06:00). Dates follow the proleptic Gregorian
// calendar.
//
// FormatDateTime pattern letters (any letter case; a run counts letters of the same character):
//   y yy: two-digit year; yyy+: four-digit year       m mm: month; mmm: short name; mmmm: long name
//   d dd: day; ddd: short day name; dddd: long name   ddddd: short date format; dddddd: long date
//   h hh: hour; n nn: minute; s ss: second            z: milliseconds; zzz: three digits
//   m mm right after an h or hh: minutes              t: short time format; tt: long time format
//   c: short date, and the long time unless midnight  am/pm, a/p: 12-hour clock, letters as written
//   ampm: 12-hour clock with TimeAMString/TimePMString / and : the date and time separators
//   '...' and "...": literal text                    anything else is copied; empty format is "c"
#include "base/core/KT.FormatSettings.h"
#include "base/core/KT.TypInfo.h"

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int64_t MSecsPerDay = 86400000;
// Days from 0001-01-01 to 1899-12-30, plus one: the day number of a TDateTime's date in the
// run-time library's time stamps.
inline constexpr int64_t DateDelta = 693594;

// A date and time split into calendar fields.
struct TDateTimeParts {
    int32_t Year = 1899;
    uint16_t Month = 12;
    uint16_t Day = 30;
    uint16_t Hour = 0;
    uint16_t Minute = 0;
    uint16_t Second = 0;
    uint16_t MilliSecond = 0;
    uint16_t DayOfWeek = 7; // 1 is Sunday, 7 Saturday

    friend bool operator==(const TDateTimeParts&, const TDateTimeParts&) = default;
};

bool IsLeapYear(int32_t Year) noexcept;
// 0 for a month outside 1..12.
uint16_t DaysInAMonth(int32_t Year, uint16_t Month) noexcept;

// Day numbers count days from 1899-12-30 (the whole part of a TDateTime from that day on).
int64_t DayNumberFromCivil(int32_t Year, uint16_t Month, uint16_t Day) noexcept;
void CivilFromDayNumber(int64_t DayNumber, int32_t& Year, uint16_t& Month, uint16_t& Day) noexcept;
// 1 is Sunday.
uint16_t DayOfWeekOfDayNumber(int64_t DayNumber) noexcept;
// The fields of a day number and a millisecond of that day (0 .. MSecsPerDay - 1).
TDateTimeParts DecodeDayNumber(int64_t DayNumber, int64_t MSecOfDay) noexcept;

// Years 1..9999, months 1..12, days of that month; the raising forms raise EConvertError
// "Invalid argument to date encode".
bool TryEncodeDate(uint16_t Year, uint16_t Month, uint16_t Day, TDateTime& Date) noexcept;
TDateTime EncodeDate(uint16_t Year, uint16_t Month, uint16_t Day);
// Hours below 24, minutes and seconds below 60, milliseconds below 1000; the raising form raises
// EConvertError "Invalid argument to time encode".
bool TryEncodeTime(uint16_t Hour, uint16_t Min, uint16_t Sec, uint16_t MSec, TDateTime& Time) noexcept;
TDateTime EncodeTime(uint16_t Hour, uint16_t Min, uint16_t Sec, uint16_t MSec);

// Rounded to the nearest millisecond. A value that is not a number or lies beyond every
// representable date raises EConvertError.
TDateTimeParts DecodeDateTime(TDateTime Value);
void DecodeDate(TDateTime Value, uint16_t& Year, uint16_t& Month, uint16_t& Day);
void DecodeTime(TDateTime Value, uint16_t& Hour, uint16_t& Min, uint16_t& Sec, uint16_t& MSec);

// The value on a line that runs forwards through 1899-12-30 (-1.25 becomes -0.75).
double DateTimeToLinear(TDateTime Value) noexcept;
// -1, 0 or 1; values less than a millisecond apart are equal.
int32_t CompareDateTime(TDateTime A, TDateTime B) noexcept;

// With the user's settings or the given ones.
std::u16string FormatDateTime(std::u16string_view Format, TDateTime Value);
std::u16string FormatDateTime(std::u16string_view Format, TDateTime Value, const TFormatSettings& Settings);
std::u16string FormatDateTimeParts(std::u16string_view Format, const TDateTimeParts& Parts,
                                   const TFormatSettings& Settings);
