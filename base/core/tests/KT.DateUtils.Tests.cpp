#include "base/core/KT.DateUtils.h"
#include "base/core/KT.Utf8.h"
#include "base/test/KT.TimeZoneScope.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

int64_t Ticks(uint16_t Y, uint16_t M, uint16_t D, uint16_t H = 0, uint16_t N = 0, uint16_t S = 0,
              uint16_t Ms = 0) {
    return TInstant::EncodeDateTime(Y, M, D, H, N, S, Ms).Ticks();
}

TDateTime At(uint16_t Y, uint16_t M, uint16_t D, uint16_t H = 0, uint16_t N = 0, uint16_t S = 0,
             uint16_t Ms = 0) {
    return TicksToDateTime(Ticks(Y, M, D, H, N, S, Ms));
}

// Milliseconds of a run-time time stamp: day 1 is 0001-01-01.
double TimeStampMs(uint16_t Y, uint16_t M, uint16_t D, uint16_t H, uint16_t N, uint16_t S, uint16_t Ms) {
    const double day = static_cast<double>(DayNumberFromCivil(Y, M, D) + DateDelta);
    return day * MSecsPerDay + ((H * 60.0 + N) * 60 + S) * 1000 + Ms;
}

TEST(DateUtils, ZeroDateIs1980WithoutZoneShift) {
    EXPECT_DOUBLE_EQ(ZeroDate, EncodeDate(1980, 1, 1));
    EXPECT_EQ(ZeroDateTicks, DateTimeToTicks(ZeroDate));
    EXPECT_EQ(ZeroDateCivil.Ticks(), ZeroDateTicks);
    TTimeZoneScope zone("Europe/Berlin");
    EXPECT_EQ(ZeroDateInstant().Ticks(), ZeroDateTicks - TicksPerHour);
}

TEST(DateUtils, SQLTimeOfUTCValuesIsTheirTicks) {
    TTimeZoneScope zone("Europe/Berlin");
    const TDateTime value = At(2024, 7, 1, 12, 0, 0, 250);
    EXPECT_EQ(DateTimeToSQLTime(value, false), DateTimeToTicks(value));
    EXPECT_DOUBLE_EQ(SQLTimeToDateTime(DateTimeToSQLTime(value, false), false), value);
}

TEST(DateUtils, SQLTimeOfLocalValuesShiftsByTheExactOffset) {
    TTimeZoneScope zone("Europe/Berlin");
    const struct {
        TDateTime Local;
        int64_t UTC;
    } cases[] = {
        {At(2024, 7, 1, 12), Ticks(2024, 7, 1, 10)},
        {At(2024, 1, 1, 12), Ticks(2024, 1, 1, 11)},
        {At(2024, 10, 27, 3), Ticks(2024, 10, 27, 2)},
        // Local mean time +0:53:28 keeps its seconds here (instants round to whole minutes).
        {At(1601, 1, 2), Ticks(1601, 1, 1, 23, 6, 32)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateTimeToSQLTime(c.Local, true), c.UTC) << c.Local.Value;
        EXPECT_NEAR(SQLTimeToDateTime(c.UTC, true), c.Local, 1e-9) << c.Local.Value;
    }
}

TEST(DateUtils, TimeStampMillisecondsAreLocalTime) {
    EXPECT_EQ(TimeStampMsToSQLTime(0), 0);
    {
        TTimeZoneScope zone("UTC");
        EXPECT_EQ(TimeStampMsToSQLTime(TimeStampMs(1980, 1, 1, 12, 0, 0, 250)),
                  ZeroDateTicks + 12 * TicksPerHour + 2500000);
        EXPECT_EQ(TimeStampMsToSQLTime(TimeStampMs(1899, 12, 30, 23, 59, 59, 999)),
                  Ticks(1899, 12, 30, 23, 59, 59, 999));
    }
    TTimeZoneScope zone("Europe/Berlin");
    EXPECT_EQ(TimeStampMsToSQLTime(TimeStampMs(2024, 7, 1, 12, 0, 0, 0)), Ticks(2024, 7, 1, 10));
    EXPECT_THROW(TimeStampMsToSQLTime(std::nan("")), EConvertError);
}

TEST(DateUtils, NowInLocalTime) {
    TTimeZoneScope zone("Asia/Kolkata");
    const int64_t before = TInstant::Now().Ticks() + 330 * TicksPerMinute;
    const TDateTime now = NowDateTime();
    const std::u16string text = TimestampText();
    const int64_t after = TInstant::Now().Ticks() + 330 * TicksPerMinute;
    // A TDateTime of today resolves about a microsecond.
    EXPECT_GE(DateTimeToTicks(now), before - 100);
    EXPECT_LE(DateTimeToTicks(now), after + 100);
    const std::u16string low = FormatTicks(u"yyyy.mm.dd hh\".\"nn\".\"ss", before);
    const std::u16string high = FormatTicks(u"yyyy.mm.dd hh\".\"nn\".\"ss", after);
    EXPECT_TRUE(text == low || text == high) << KTStr::ToUTF8(text);
    EXPECT_EQ(text.size(), 19u);
}

TEST(DateUtils, DateWithTimeOfTakesTheTimeOfDayOnly) {
    EXPECT_DOUBLE_EQ(DateWithTimeOf(2024, 3, 5, 45000.75), EncodeDate(2024, 3, 5) + 0.75);
    EXPECT_DOUBLE_EQ(DateWithTimeOf(1899, 12, 29, 0.25), -1.25);
    EXPECT_DOUBLE_EQ(DateWithTimeOf(1899, 12, 30, -3.25), 0.25);
    EXPECT_THROW(DateWithTimeOf(2023, 2, 29, 0.5), EConvertError);
}

TEST(DateUtils, RoundUpTo2SecondsGoesToTheNextEvenSecond) {
    const struct {
        TDateTime Value;
        TDateTime Expected;
    } cases[] = {
        {At(2024, 3, 5, 12, 0, 0), At(2024, 3, 5, 12, 0, 0)},
        {At(2024, 3, 5, 12, 0, 0, 1), At(2024, 3, 5, 12, 0, 2)},
        {At(2024, 3, 5, 12, 0, 1), At(2024, 3, 5, 12, 0, 2)},
        {At(2024, 3, 5, 23, 59, 59), At(2024, 3, 6)},
        // Before 1601 the tick count is negative and rounds toward zero, which is up.
        {TicksToDateTime(-TicksPerSecond), TicksToDateTime(0)},
        {TicksToDateTime(-3 * TicksPerSecond), TicksToDateTime(-2 * TicksPerSecond)},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(RoundUpTo2Seconds(c.Value), c.Expected, 1e-9) << c.Value.Value;
}

TEST(DateUtils, SameFileDateTimeToleratesTwoSecondSteps) {
    const TDateTime t = At(2024, 3, 5, 12, 0, 2);
    EXPECT_EQ(SameFileDateTime(t, t), 0);
    // A FAT time stamp against the exact time of the same file.
    EXPECT_EQ(SameFileDateTime(t, At(2024, 3, 5, 12, 0, 1, 300)), 0);
    EXPECT_EQ(SameFileDateTime(At(2024, 3, 5, 12, 0, 0, 500), At(2024, 3, 5, 12, 0, 1, 900)), 0);
    EXPECT_EQ(SameFileDateTime(t, At(2024, 3, 5, 12, 0, 2, 500)), -1);
    EXPECT_EQ(SameFileDateTime(At(2024, 3, 5, 12, 0, 5), t), 1);
}

} // namespace
