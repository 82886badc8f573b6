#pragma once
// Date-time conversions of the data layer. SQL time is the 64-bit count of 100-ns ticks since
// 1601-01-01 in which databases and settings keep dates, in UTC or local time as the field says;
// 1980-01-01 00:00 (ZeroDate) stands for no date.
#include "base/core/KT.Instant.h"

#include <cstdint>
#include <string>

// Local values shift by the zone's exact offset in seconds (not rounded to minutes).
int64_t DateTimeToSQLTime(TDateTime Value, bool IsLocal);
TDateTime SQLTimeToDateTime(int64_t Value, bool IsLocal);
// A local time stamp in milliseconds, its days counted so that day 1 is 0001-01-01 (the run-time
// library's time stamps: day 693594 is 1899-12-30); 0 gives 0.
int64_t TimeStampMsToSQLTime(double Value);

// The current local date and time as "yyyy.mm.dd hh.nn.ss", for names of files.
std::u16string TimestampText();
// The current local TDateTime.
TDateTime NowDateTime();
// The date plus the time of day of Time (minus it for a date before 1899-12-30).
TDateTime DateWithTimeOf(uint16_t Year, uint16_t Month, uint16_t Day, TDateTime Time);

inline constexpr TDateTime ZeroDate{29221.0};
inline constexpr int64_t ZeroDateTicks = 119600064000000000;
inline constexpr TCivilDateTime ZeroDateCivil{ZeroDateTicks};
// ZeroDate read as local time.
TInstant ZeroDateInstant();

// Up to the next multiple of two seconds (FAT file times); values before 1601 round toward zero.
TDateTime RoundUpTo2Seconds(TDateTime Value);
// -1, 0 or 1; times that differ round up to two seconds before they compare again.
int32_t SameFileDateTime(TDateTime A, TDateTime B);
