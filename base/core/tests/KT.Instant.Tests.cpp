/*
 * Checks conversions between ticks, calendar fields, TDateTime, timespec, local time and text.
 * Ticks are 100 ns steps counted from 1601-01-01, and earlier moments are negative. The encoder is
 * first compared with fixed tick counts and with the C library; the later tests then use it
 * through Ticks() to build their expected values, so a fault in encoding can make many of them
 * fail at once. TInstant is read as UTC and can be shifted to the local zone, while TCivilDateTime
 * carries a clock reading that is not shifted when shown.
 */
#include "base/core/KT.Instant.h"
#include "base/core/KT.Utf8.h"
#include "base/test/KT.TimeZoneScope.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

std::string U8(std::u16string_view S) {
    return KTStr::ToUTF8(S);
}

// Gives the tick count of the fields as written, without a zone. The local time tests use it for
// wall clock readings as well as for UTC.
int64_t Ticks(uint16_t Y, uint16_t M, uint16_t D, uint16_t H = 0, uint16_t N = 0, uint16_t S = 0,
              uint16_t Ms = 0) {
    return TInstant::EncodeDateTime(Y, M, D, H, N, S, Ms).Ticks();
}

// The C library's own count of a UTC date, independent of our calendar code.
int64_t TimegmTicks(int Y, int M, int D, int H = 0, int N = 0, int S = 0) {
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so 2024-02-29 is stored as 124, 1, 29.
    tm.tm_year = Y - 1900;
    tm.tm_mon = M - 1;
    tm.tm_mday = D;
    tm.tm_hour = H;
    tm.tm_min = N;
    tm.tm_sec = S;
    // timegm returns seconds from 1970, negative before it; adding the epoch's own tick count
    // moves the origin to 1601.
    return (static_cast<int64_t>(timegm(&tm)) * TicksPerSecond) + UnixEpochTicks;
}

// ---- Ticks, TDateTime and the calendar ---------------------------------------------------------

struct TKnownDate {
    uint16_t Y, M, D, H, N, S, Ms;
    int64_t Ticks;
    // Days from 1899-12-30, which lies 109205 days after the tick origin. 1900-03-01 is day 61, so
    // its ticks are (61 + 109205) * TicksPerDay.
    double DateTime;
};

// Tick counts of file times and TDateTime values of well-known dates.
const TKnownDate KnownDates[] = {
    {1601, 1, 1, 0, 0, 0, 0, 0, -109205.0},
    {1, 1, 1, 0, 0, 0, 0, -504911232000000000, -693593.0},
    {1899, 12, 29, 6, 0, 0, 0, 94352472000000000, -1.25},
    {1899, 12, 30, 0, 0, 0, 0, 94353120000000000, 0.0},
    {1900, 3, 1, 0, 0, 0, 0, (61 + 109205) * TicksPerDay, 61.0},
    {1969, 12, 31, 23, 59, 59, 0, 116444735990000000, 25568.0 + 86399.0 / 86400.0},
    {1970, 1, 1, 0, 0, 0, 0, 116444736000000000, 25569.0},
    {1980, 1, 1, 0, 0, 0, 0, 119600064000000000, 29221.0},
    {2000, 2, 29, 12, 0, 0, 0, (36585 + 109205) * TicksPerDay + 12 * TicksPerHour, 36585.5},
    {2024, 2, 29, 18, 0, 0, 0, (45351 + 109205) * TicksPerDay + 18 * TicksPerHour, 45351.75},
    {9999, 12, 31, 23, 59, 59, 999, 2650467743999990000, 2958465.0 + 86399999.0 / 86400000.0},
};

TEST(Instant, KnownDatesEncodeToTheirFileTimeTicksAndDateTimes) {
    for (const auto& c : KnownDates) {
        SCOPED_TRACE(testing::Message() << c.Y << "-" << c.M << "-" << c.D);
        const TInstant instant = TInstant::EncodeDateTime(c.Y, c.M, c.D, c.H, c.N, c.S, c.Ms);
        EXPECT_EQ(instant.Ticks(), c.Ticks);
        // 1e-9 days are about 86 microseconds, roughly two steps of a double near the year 9999.
        EXPECT_NEAR(static_cast<double>(static_cast<TDateTime>(instant)), c.DateTime, 1e-9);
        // A TDateTime near year 9999 resolves about 40 microseconds.
        EXPECT_LE(std::llabs(DateTimeToTicks(c.DateTime) - c.Ticks), 1000);
        // 1000 ticks are 100 microseconds, enough for the coarse steps of a double at the far end
        // of the range.
        EXPECT_LE(std::llabs(TInstant::FromUTC(c.DateTime).Ticks() - c.Ticks), 1000);
    }
}

TEST(Instant, CalendarAgreesWithTheCLibraryAcrossLeapYearsAndCenturies) {
    // 1700, 1900 and 2100 are century years without a leap day, 2000 and 2400 have one. The first
    // and last day of each month are where an error in adding up month lengths shows.
    for (int year : {1601, 1700, 1899, 1900, 1904, 1969, 1970, 2000, 2023, 2024, 2100, 2400, 9999}) {
        for (uint16_t month = 1; month <= 12; ++month) {
            const uint16_t last = DaysInAMonth(year, month);
            for (uint16_t day : {uint16_t{1}, last}) {
                SCOPED_TRACE(testing::Message() << year << "-" << month << "-" << day);
                const TInstant instant = TInstant::EncodeDateTime(year, month, day, 13, 14, 15, 0);
                // Stops the test at the first mismatch, because decoding a wrong tick count would
                // only add follow-up failures.
                ASSERT_EQ(instant.Ticks(), TimegmTicks(year, month, day, 13, 14, 15));
                const TDateTimeParts parts = DecodeTicks(instant.Ticks());
                EXPECT_EQ(parts.Year, year);
                EXPECT_EQ(parts.Month, month);
                EXPECT_EQ(parts.Day, day);
                EXPECT_EQ(parts.Hour, 13);
            }
        }
    }
    // The loop would miss a last day that is too small, since that is still a valid date. These
    // two lines pin the century rule directly.
    EXPECT_EQ(DaysInAMonth(1900, 2), 28);
    EXPECT_EQ(DaysInAMonth(2000, 2), 29);
}

TEST(Instant, InvalidCalendarFieldsRaiseConvertError) {
    // Each row breaks one rule: no leap day in 2023 or 1900, years outside 1 to 9999, month 13,
    // April 31 and day 0.
    const uint16_t dates[][3] = {{2023, 2, 29}, {1900, 2, 29}, {0, 1, 1},   {10000, 1, 1},
                                 {2024, 13, 1}, {2024, 4, 31}, {2024, 1, 0}};
    for (const auto& d : dates)
        EXPECT_THROW(TInstant::EncodeDate(d[0], d[1], d[2]), EConvertError)
            << d[0] << "-" << d[1] << "-" << d[2];
    EXPECT_THROW(TInstant::EncodeDateTime(2024, 1, 1, 24, 0, 0, 0), EConvertError);
    EXPECT_THROW(TInstant::EncodeDateTime(2024, 1, 1, 0, 60, 0, 0), EConvertError);
    EXPECT_THROW(TInstant::EncodeDateTimeNano(2024, 1, 1, 0, 0, 60, 0), EConvertError);
    EXPECT_THROW(TInstant::EncodeTime(0, 0, 0, 1000), EConvertError);
    // 1600 is divisible by 400 and so has a leap day; lying before the tick origin is no error.
    EXPECT_NO_THROW(TInstant::EncodeDate(1600, 2, 29));
}

TEST(Instant, EncodeTimeAndNanoTicksAddToTheDate) {
    EXPECT_EQ(TInstant::EncodeTime(1, 2, 3, 4).Ticks(),
              TicksPerHour + 2 * TicksPerMinute + 3 * TicksPerSecond + 4 * TicksPerMillisecond);
    // The last argument counts ticks of 100 ns, not single nanoseconds: 1234567 adds 0.1234567 s.
    EXPECT_EQ(TInstant::EncodeDateTimeNano(2024, 3, 5, 7, 8, 9, 1234567).Ticks(),
              Ticks(2024, 3, 5, 7, 8, 9) + 1234567);
}

TEST(Instant, DatesBefore1899KeepTheirTimeOfDayThroughTicks) {
    // -1.25 is 1899-12-29 06:00: the whole part counts back, the fraction forwards.
    EXPECT_EQ(DateTimeToTicks(-1.25), Ticks(1899, 12, 29, 6));
    EXPECT_DOUBLE_EQ(TicksToDateTime(Ticks(1899, 12, 29, 6)), -1.25);
    // Noon on 1899-12-28 is day -2 with half a day written after the point, so -2.5 and not -1.5.
    EXPECT_DOUBLE_EQ(TicksToDateTime(Ticks(1899, 12, 28, 12)), -2.5);
    EXPECT_DOUBLE_EQ(TicksToDateTime(Ticks(1899, 12, 29)), -1.0);
    // -0.25 and 0.25 both are 1899-12-30 06:00.
    EXPECT_EQ(DateTimeToTicks(-0.25), DateTimeToTicks(0.25));
    EXPECT_EQ(DateTimeToTicks(0.0), 109205 * TicksPerDay);
    // Values between -1 and 0 are left out: -0.25 has the same ticks as 0.25, so they can't both
    // come back unchanged. The fractions used here are exact in binary.
    for (double value : {-1.25, -2.5, -693593.75, 0.5, 45351.75})
        EXPECT_DOUBLE_EQ(TicksToDateTime(DateTimeToTicks(value)), value) << value;
}

TEST(Instant, DateTimesThatAreNotNumbersOrOutOfRangeRaise) {
    EXPECT_THROW(DateTimeToTicks(std::nan("")), EConvertError);
    EXPECT_THROW(DateTimeToTicks(std::numeric_limits<double>::infinity()), EConvertError);
    // 1e12 days would need about 8.6e23 ticks, while int64_t ends near 9.2e18. The range has to be
    // checked before the cast, as converting such a double to an integer is undefined in C++.
    EXPECT_THROW(DateTimeToTicks(1e12), EConvertError);
}

TEST(Instant, ZeroTicksIsNoInstantOn1601) {
    const TInstant zero = TInstant::FromTicks(0);
    EXPECT_TRUE(zero.IsZero());
    EXPECT_TRUE(TInstant().IsZero());
    EXPECT_FALSE(TInstant::FromTicks(1).IsZero());
    // Zero is reported by IsZero() but still formats and converts as an ordinary date.
    EXPECT_EQ(U8(zero.ToStr(u"yyyy-mm-dd", TTimeRef::Universal)), "1601-01-01");
    EXPECT_DOUBLE_EQ(static_cast<TDateTime>(zero), -109205.0);
}

TEST(Instant, DayBoundsSpanOneDayMinusOneTick) {
    const TInstant t = TInstant::FromTicks(Ticks(2024, 2, 29, 18, 30));
    EXPECT_EQ(t.StartOfUTCDay().Ticks(), Ticks(2024, 2, 29));
    // The end of a day is its last tick, 864000000000 - 1, so it still belongs to that day and one
    // more tick reaches the next midnight.
    EXPECT_EQ((t.EndOfUTCDay() - t.StartOfUTCDay()).Ticks(), 863999999999);
    EXPECT_EQ(t.EndOfUTCDay().IncTicks(1).Ticks(), Ticks(2024, 3, 1));
    // A day before 1601 starts on that day, not on the next.
    const TInstant before = TInstant::FromTicks(-TicksPerHour);
    EXPECT_EQ(before.StartOfUTCDay().Ticks(), -TicksPerDay);
    const TCivilDateTime civil = TCivilDateTime::FromTicks(t.Ticks());
    EXPECT_EQ(civil.StartOfDay().Ticks(), Ticks(2024, 2, 29));
    EXPECT_EQ(civil.EndOfDay().Ticks(), Ticks(2024, 2, 29) + 863999999999);
}

TEST(Instant, IncrementsAndOperatorsWorkOnTicks) {
    // 23:00 on the day before a leap day, so that adding a single hour already has to carry into
    // February 29.
    const TInstant t = TInstant::FromTicks(Ticks(2024, 2, 28, 23));
    EXPECT_EQ(t.IncDays(1).Ticks(), Ticks(2024, 2, 29, 23));
    EXPECT_EQ(t.IncHours(1).Ticks(), Ticks(2024, 2, 29));
    EXPECT_EQ(t.IncMinutes(-60).Ticks(), Ticks(2024, 2, 28, 22));
    EXPECT_EQ(t.IncSeconds(5).Ticks(), Ticks(2024, 2, 28, 23, 0, 5));
    EXPECT_EQ(t.IncMilliseconds(5).Ticks(), Ticks(2024, 2, 28, 23, 0, 0, 5));
    EXPECT_EQ(t.Inc(TTimeSpan::FromMinutes(90)).Ticks(), Ticks(2024, 2, 29, 0, 30));
    EXPECT_EQ((t + TTimeSpan::FromHours(2)), (TTimeSpan::FromHours(2) + t));
    EXPECT_EQ((t - TTimeSpan::FromDays(1)).Ticks(), Ticks(2024, 2, 27, 23));
    EXPECT_EQ((t + TInstant(5)).Ticks(), t.Ticks() + 5);
    EXPECT_EQ((-t).Ticks(), -t.Ticks());
    EXPECT_EQ(+t, t);
    EXPECT_LT(t, t.IncTicks(1));
    EXPECT_GE(t, t);
    EXPECT_NE(t, t.IncTicks(-1));
    EXPECT_EQ(static_cast<int64_t>(t), t.Ticks());
    // No overflow check: the ticks wrap.
    EXPECT_EQ(TInstant(std::numeric_limits<int64_t>::max()).IncTicks(1).Ticks(),
              std::numeric_limits<int64_t>::min());
}

TEST(Instant, DivAndModCutToAGrid) {
    const TInstant t = TInstant::FromTicks(Ticks(2024, 3, 5, 7, 8, 9, 123));
    const TTimeSpan quarter = TTimeSpan::FromMinutes(15);
    // 07:08:09.123 leaves 8 min 9.123 s over a quarter of an hour; taking that off gives 07:00.
    EXPECT_EQ((t - t % quarter).Ticks(), Ticks(2024, 3, 5, 7, 0));
    EXPECT_EQ(t / TTimeSpan::FromDays(1), Ticks(2024, 3, 5) / TicksPerDay);
    // The quotient is cut toward zero and the remainder keeps the sign of the ticks: -1 * 5 - 2 =
    // -7. For negative ticks, t - t % span therefore moves up to the grid, here to -5.
    EXPECT_EQ((TInstant(-7) % TTimeSpan::FromTicks(5)).Ticks(), -2);
    EXPECT_EQ(TInstant(-7) / TTimeSpan::FromTicks(5), -1);
    EXPECT_THROW((void)(t / TTimeSpan{}), EDivByZero);
    EXPECT_THROW((void)(t % TTimeSpan{}), EDivByZero);
    EXPECT_THROW((void)(TCivilDateTime(5) % TTimeSpan{}), EDivByZero);
    const TInstant lowest(std::numeric_limits<int64_t>::min());
    // The true quotient, 2^63, doesn't fit into int64_t, and the plain C++ division is undefined
    // for this pair. The lowest value and a remainder of 0 are the agreed results.
    EXPECT_EQ(lowest / TTimeSpan::FromTicks(-1), std::numeric_limits<int64_t>::min());
    EXPECT_EQ((lowest % TTimeSpan::FromTicks(-1)).Ticks(), 0);
}

TEST(Instant, FileTimesConvertThroughTheUnixEpoch) {
    EXPECT_EQ(TInstant::FromFileTime(timespec{0, 0}).Ticks(), UnixEpochTicks);
    // 999999999 ns are 9999999 whole ticks, the last 99 ns being cut; with the full second that
    // makes 19999999.
    EXPECT_EQ(TInstant::FromFileTime(timespec{1, 999999999}).Ticks(), UnixEpochTicks + 19999999);
    const TInstant before(UnixEpochTicks - 1);
    // tv_nsec must lie in 0 to 999999999, so one tick before the epoch is written as second -1
    // plus 999999900 ns.
    const timespec spec = before;
    EXPECT_EQ(spec.tv_sec, -1);
    EXPECT_EQ(spec.tv_nsec, 999999900);
    EXPECT_EQ(TInstant(spec), before);
    // The values reach from well before the Unix epoch past the first second that no longer fits a
    // signed 32-bit time, 2038-01-19 03:14:08, up to the last supported year.
    for (int64_t ticks :
         {int64_t{0}, Ticks(1969, 7, 20, 20, 17), Ticks(2038, 1, 19, 3, 14, 8), Ticks(9999, 12, 31)}) {
        TInstant back;
        TInstant::FromFileTime(TInstant(ticks).ToFileTime(), back);
        EXPECT_EQ(back.Ticks(), ticks);
    }
}

TEST(Instant, NowFollowsTheSystemClock) {
    const auto before = std::chrono::system_clock::now();
    const TInstant now = TInstant::Now();
    const auto after = std::chrono::system_clock::now();
    auto ticksOf = [](std::chrono::system_clock::time_point Point) {
        // Cuts nanoseconds to ticks, so all three readings may fall into the same tick; the bounds
        // below therefore include equality.
        return std::chrono::duration_cast<std::chrono::nanoseconds>(Point.time_since_epoch()).count() / 100 +
               UnixEpochTicks;
    };
    EXPECT_GE(now.Ticks(), ticksOf(before));
    EXPECT_LE(now.Ticks(), ticksOf(after));
}

// ---- Local time -------------------------------------------------------------------------------

struct TOffsetCase {
    // From holds UTC ticks, To the ticks of the wall clock reading in the zone at that moment.
    int64_t From;
    int64_t To;
    bool Unique = true; // the local time occurs once
};

TEST(Instant, UTCToLocalFollowsTheZoneRulesOfBerlin) {
    TTimeZoneScope zone("Europe/Berlin");
    // In March, 00:59:59 UTC reads 01:59:59 and the next second reads 03:00:00. In October,
    // 00:59:59 UTC reads 02:59:59 and the next second reads 02:00:00 again, so the readings from
    // 02:00 up to 03:00 occur twice and are marked as not unique.
    const TOffsetCase cases[] = {
        {Ticks(2024, 1, 15, 12), Ticks(2024, 1, 15, 13)},
        {Ticks(2024, 7, 15, 12), Ticks(2024, 7, 15, 14)},
        // Daylight saving time starts at 01:00 UTC and ends at 01:00 UTC.
        {Ticks(2024, 3, 31, 0, 59, 59), Ticks(2024, 3, 31, 1, 59, 59)},
        {Ticks(2024, 3, 31, 1), Ticks(2024, 3, 31, 3)},
        {Ticks(2024, 10, 27, 0, 59, 59), Ticks(2024, 10, 27, 2, 59, 59), false},
        {Ticks(2024, 10, 27, 1), Ticks(2024, 10, 27, 2), false},
        {Ticks(2024, 10, 27, 2), Ticks(2024, 10, 27, 3)},
        // Before the Unix epoch: no daylight saving time in 1969, double summer time in 1945.
        {Ticks(1969, 7, 1, 12), Ticks(1969, 7, 1, 13)},
        {Ticks(1945, 6, 1, 12), Ticks(1945, 6, 1, 15)},
        // Local mean time +0:53:28 counts in whole minutes.
        {Ticks(1601, 1, 1, 12), Ticks(1601, 1, 1, 12, 53)},
        {Ticks(9999, 7, 1, 12), Ticks(9999, 7, 1, 14)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(TInstant(c.From).ToStr(u"yyyy-mm-dd hh:nn:ss", TTimeRef::Universal)));
        EXPECT_EQ(TInstant(c.From).ToLocalTicks(), c.To);
        // A repeated reading belongs to two instants, so the way back is not bound to return the
        // one it came from.
        if (c.Unique) {
            EXPECT_EQ(TInstant::FromLocal(TCivilDateTime(c.To)).Ticks(), c.From);
        }
    }
}

TEST(Instant, LocalTimesInTheDaylightSavingGapAndOverlapTakeOneOfTheOffsets) {
    TTimeZoneScope zone("Europe/Berlin");
    // 02:30 doesn't exist on this day. Taken with the winter offset of one hour it is 01:30 UTC,
    // with the summer offset of two hours 00:30 UTC. Either is accepted, so callers must not rely
    // on one of them.
    const int64_t inGap = TInstant::FromLocal(TCivilDateTime(Ticks(2024, 3, 31, 2, 30))).Ticks();
    EXPECT_TRUE(inGap == Ticks(2024, 3, 31, 0, 30) || inGap == Ticks(2024, 3, 31, 1, 30));
    const int64_t repeated = TInstant::FromLocal(TCivilDateTime(Ticks(2024, 10, 27, 2, 30))).Ticks();
    EXPECT_TRUE(repeated == Ticks(2024, 10, 27, 0, 30) || repeated == Ticks(2024, 10, 27, 1, 30));
}

TEST(Instant, FromLocalTakesDateTimesAndCivilValues) {
    // An offset of 5:30 also catches code that handles whole hours only: 12:00 local is 06:30 UTC.
    // FromCivil, in contrast, takes the reading as it stands.
    TTimeZoneScope zone("Asia/Kolkata");
    const TDateTime local = TicksToDateTime(Ticks(2024, 3, 5, 12));
    EXPECT_EQ(TInstant::FromLocal(local).Ticks(), Ticks(2024, 3, 5, 6, 30));
    EXPECT_EQ(TInstant::FromLocal(TCivilDateTime(local)).Ticks(), Ticks(2024, 3, 5, 6, 30));
    EXPECT_EQ(TInstant::FromCivil(TCivilDateTime(local)).Ticks(), Ticks(2024, 3, 5, 12));
    EXPECT_EQ(TInstant(Ticks(2024, 3, 5, 6, 30)).ToLocalTicks(), Ticks(2024, 3, 5, 12));
}

TEST(Instant, UTCZoneHasNoOffset) {
    TTimeZoneScope zone("UTC");
    const int64_t ticks = Ticks(2024, 7, 1, 12);
    EXPECT_EQ(TInstant(ticks).ToLocalTicks(), ticks);
    EXPECT_EQ(TInstant::FromLocal(TCivilDateTime(ticks)).Ticks(), ticks);
}

// ---- Text -------------------------------------------------------------------------------------

class InstantToStr : public testing::Test {
protected:
    // The format text with ":" replaced by the user's time separator.
    static std::string Expect(std::string Text) {
        // The separator is one UTF-16 unit but may need several bytes in UTF-8, so it is kept as a
        // string. Without this replacement the expected texts would hold only for users whose
        // separator is a colon.
        const std::string separator = KTStr::ToUTF8(std::u16string(1, UserFormatSettings().TimeSeparator));
        std::string result;
        for (char c : Text)
            result += c == ':' ? separator : std::string(1, c);
        return result;
    }
    // Formats in UTC, which keeps the expected texts independent of the machine's zone.
    static std::string Show(int64_t Ticks, std::u16string_view Format) {
        return U8(TInstant(Ticks).ToStr(Format, TTimeRef::Universal));
    }

    // 07:08:09.1234567, with a different digit in each place so that a shifted or missing digit
    // shows.
    const int64_t FTicks = Ticks(2024, 3, 5, 7, 8, 9) + 1234567;
};

TEST_F(InstantToStr, RunsOfFShowDigitsOfTheFraction) {
    EXPECT_EQ(Show(FTicks, u"hh:nn:ss.fff"), Expect("07:08:09.123"));
    EXPECT_EQ(Show(FTicks, u"ss.f"), "09.1");
    EXPECT_EQ(Show(FTicks, u"ss.FfF"), "09.123");
    EXPECT_EQ(Show(FTicks, u"ss.fffffff"), "09.1234567");
    // A tick is the seventh decimal of a second, so a longer run of f adds no further digits.
    EXPECT_EQ(Show(FTicks, u"ss.ffffffffff"), "09.1234567");
    // A single tick must keep its leading zeros; without them it would read as a tenth of a
    // second.
    EXPECT_EQ(Show(Ticks(2024, 3, 5) + 1, u"fffffff"), "0000001");
}

TEST_F(InstantToStr, QuotedTextPassesUnchanged) {
    EXPECT_EQ(Show(FTicks, u"hh:nn:ss'.'fff"), Expect("07:08:09.123"));
    EXPECT_EQ(Show(FTicks, u"'f' \"ff\" fff"), "f ff 123");
    // An open quote runs to the end of the text, so the f after it stays a letter.
    EXPECT_EQ(Show(FTicks, u"ss 'unterminated f"), "09 unterminated f");
}

TEST_F(InstantToStr, TheFractionIsNeverRoundedIntoTheNextSecond) {
    // One tick before the new year. Rounding to milliseconds would make 1000 of them and carry
    // into 2025, so both fff and zzz must cut.
    const int64_t ticks = Ticks(2024, 12, 31, 23, 59, 59) + 9999999;
    EXPECT_EQ(Show(ticks, u"yyyy-mm-dd hh:nn:ss.fff zzz"), Expect("2024-12-31 23:59:59.999 999"));
}

TEST_F(InstantToStr, DatesAtTheEndsOfTheRange) {
    EXPECT_EQ(Show(Ticks(9999, 12, 31, 23, 59, 59, 999), u"yyyy-mm-dd hh:nn:ss.zzz"),
              Expect("9999-12-31 23:59:59.999"));
    // Before 1601 the fraction still counts forwards within its second.
    EXPECT_EQ(Show(-1, u"yyyy-mm-dd hh:nn:ss.fffffff"), Expect("1600-12-31 23:59:59.9999999"));
}

TEST_F(InstantToStr, LocalReferenceShiftsAndCivilValuesDoNot) {
    TTimeZoneScope zone("Europe/Berlin");
    // Berlin is two hours ahead in July, so 10:00 UTC shows as 12:00; the 5000000 ticks are half a
    // second, shown as 50 by ff.
    const int64_t ticks = Ticks(2024, 7, 1, 10) + 5000000;
    EXPECT_EQ(U8(TInstant(ticks).ToStr(u"hh:nn:ss.ff", TTimeRef::Local)), Expect("12:00:00.50"));
    EXPECT_EQ(U8(TInstant(ticks).ToStr(u"hh:nn", TTimeRef::Universal)), Expect("10:00"));
    EXPECT_EQ(U8(TCivilDateTime(ticks).ToStr(u"hh:nn")), Expect("10:00"));
}

// ---- TCivilDateTime ---------------------------------------------------------------------------

TEST(CivilDateTime, ConvertsToAndFromDateTimeWithoutZoneShift) {
    // A zone with an offset is set on purpose: under UTC, a conversion that shifted by mistake
    // would go unnoticed.
    TTimeZoneScope zone("Europe/Berlin");
    const TDateTime value = 45351.75;
    const TCivilDateTime civil = value;
    EXPECT_EQ(civil.Ticks(), Ticks(2024, 2, 29, 18));
    EXPECT_EQ(TCivilDateTime::FromDateTime(value), civil);
    const TDateTime back = civil;
    EXPECT_DOUBLE_EQ(back, 45351.75);
    TCivilDateTime copy;
    TCivilDateTime::FromTicks(civil.Ticks(), copy);
    EXPECT_EQ(copy, civil);
    EXPECT_EQ((civil.IncDays(1) - civil).Ticks(), TicksPerDay);
    // From 18:00 on February 29, six hours lead to midnight on March 1.
    EXPECT_EQ((civil + TTimeSpan::FromHours(6)).Ticks(), Ticks(2024, 3, 1));
    EXPECT_TRUE(TCivilDateTime().IsZero());
}

} // namespace
