#include "base/core/KT.DateTime.h"
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Utf8.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

std::string U8(std::u16string_view S) {
    return KTStr::ToUTF8(S);
}

TDateTime At(uint16_t Y, uint16_t M, uint16_t D, uint16_t H, uint16_t N, uint16_t S, uint16_t Ms) {
    return EncodeDate(Y, M, D) + EncodeTime(H, N, S, Ms);
}

TEST(DateTime, EncodeAndDecodeRoundTrip) {
    EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(EncodeDate(1980, 1, 1), 29221.0);
    EXPECT_DOUBLE_EQ(EncodeDate(1, 1, 1), -693593.0);
    EXPECT_DOUBLE_EQ(EncodeTime(18, 0, 0, 0), 0.75);
    const TDateTimeParts parts = DecodeDateTime(At(2024, 2, 29, 23, 59, 59, 999));
    EXPECT_EQ(parts, (TDateTimeParts{2024, 2, 29, 23, 59, 59, 999, 5}));
    uint16_t y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
    DecodeDate(EncodeDate(9999, 12, 31), y, m, d);
    EXPECT_EQ((std::array<int, 3>{y, m, d}), (std::array<int, 3>{9999, 12, 31}));
    DecodeTime(EncodeTime(7, 8, 9, 10), h, n, s, ms);
    EXPECT_EQ((std::array<int, 4>{h, n, s, ms}), (std::array<int, 4>{7, 8, 9, 10}));
}

TEST(DateTime, NegativeValuesCountDaysBackAndTheTimeForwards) {
    EXPECT_EQ(DecodeDateTime(-1.25), (TDateTimeParts{1899, 12, 29, 6, 0, 0, 0, 6}));
    EXPECT_EQ(DecodeDateTime(-0.25), (TDateTimeParts{1899, 12, 30, 6, 0, 0, 0, 7}));
    EXPECT_DOUBLE_EQ(DateTimeToLinear(-1.25), -0.75);
    EXPECT_DOUBLE_EQ(DateTimeToLinear(2.5), 2.5);
    // 06:00 on 1899-12-29 is later than its midnight although -1.25 < -1.0.
    EXPECT_EQ(CompareDateTime(-1.25, -1.0), 1);
}

TEST(DateTime, InvalidFieldsAndValuesRaise) {
    TDateTime unused;
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, unused));
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, unused));
    try {
        EncodeDate(2023, 2, 29);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(U8(e.Message()), "Invalid argument to date encode");
    }
    try {
        EncodeTime(0, 60, 0, 0);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(U8(e.Message()), "Invalid argument to time encode");
    }
    EXPECT_THROW(DecodeDateTime(std::nan("")), EConvertError);
    EXPECT_THROW(DecodeDateTime(HUGE_VAL), EConvertError);
}

TEST(DateTime, CompareDateTimeIgnoresLessThanAMillisecond) {
    const TDateTime t = At(2024, 3, 5, 7, 8, 9, 0);
    EXPECT_EQ(CompareDateTime(t, t + 0.4 / MSecsPerDay), 0);
    EXPECT_EQ(CompareDateTime(t, t + 2.0 / MSecsPerDay), -1);
    EXPECT_EQ(CompareDateTime(t + 2.0 / MSecsPerDay, t), 1);
}

TEST(DateTime, DayNumbersAndWeekdays) {
    EXPECT_EQ(DayNumberFromCivil(2024, 3, 5), 45356);
    EXPECT_EQ(DayOfWeekOfDayNumber(45356), 3); // Tuesday
    EXPECT_EQ(DayOfWeekOfDayNumber(0), 7);     // Saturday
    EXPECT_EQ(DayOfWeekOfDayNumber(-1), 6);
    int32_t y = 0;
    uint16_t m = 0, d = 0;
    CivilFromDayNumber(-693594, y, m, d);
    EXPECT_EQ((std::array<int, 3>{y, m, d}), (std::array<int, 3>{0, 12, 31}));
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2024));
}

struct TFormatCase {
    const char16_t* Format;
    const char* Expected;
};

class FormatDateTimeTest : public testing::Test {
protected:
    static std::string Show(std::u16string_view Format, TDateTime Value) {
        return U8(FormatDateTime(Format, Value, TFormatSettings::Invariant()));
    }
};

TEST_F(FormatDateTimeTest, PatternLetters) {
    const TDateTime value = At(2024, 3, 5, 7, 8, 9, 10); // a Tuesday
    const TFormatCase cases[] = {
        {u"yyyy-mm-dd", "2024-03-05"},
        {u"yy/m/d", "24/3/5"},
        {u"YYYY MM DD", "2024 03 05"},
        {u"mmm mmmm", "Mar March"},
        {u"ddd dddd", "Tue Tuesday"},
        {u"ddddd", "03/05/2024"},
        {u"dddddd", "Tuesday, 05 March 2024"},
        {u"h:n:s.z", "7:8:9.10"},
        {u"hh:nn:ss.zzz", "07:08:09.010"},
        {u"hh:mm", "07:08"},
        {u"dd mm", "05 03"},
        {u"t|tt", "07:08|07:08:09"},
        {u"c", "03/05/2024 07:08:09"},
        {u"", "03/05/2024 07:08:09"},
        {u"'yyyy' \"mm\" x", "yyyy mm x"},
        {u"h:mm am/pm", "7:08 am"},
        {u"h a/p", "7 a"},
        {u"hh ampm", "07 AM"},
        {u"h 'a' am/pm", "7 a am"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Show(c.Format, value), c.Expected) << U8(c.Format);
}

TEST_F(FormatDateTimeTest, TwelveHourClock) {
    EXPECT_EQ(Show(u"h:nn AM/PM", At(2024, 3, 5, 19, 0, 0, 0)), "7:00 PM");
    EXPECT_EQ(Show(u"h:nn Am/pM", At(2024, 3, 5, 19, 0, 0, 0)), "7:00 pM");
    EXPECT_EQ(Show(u"h ampm", At(2024, 3, 5, 0, 30, 0, 0)), "12 AM");
    EXPECT_EQ(Show(u"h ampm", At(2024, 3, 5, 12, 30, 0, 0)), "12 PM");
    // An hour field uses the 12-hour clock only for a marker before the next hour field.
    EXPECT_EQ(Show(u"hh hh am/pm", At(2024, 3, 5, 19, 0, 0, 0)), "19 07 pm");
}

TEST_F(FormatDateTimeTest, MidnightShowsTheDateAloneAndSeparatorsComeFromTheSettings) {
    EXPECT_EQ(Show(u"c", EncodeDate(2024, 3, 5)), "03/05/2024");
    TFormatSettings settings = TFormatSettings::Invariant();
    settings.DateSeparator = u'.';
    settings.TimeSeparator = u'-';
    EXPECT_EQ(U8(FormatDateTime(u"dd/mm hh:nn", At(2024, 3, 5, 7, 8, 0, 0), settings)), "05.03 07-08");
}

TEST_F(FormatDateTimeTest, SettingsFormatsDoNotRecurseWithoutEnd) {
    TFormatSettings settings = TFormatSettings::Invariant();
    settings.ShortDateFormat = u"[ddddd]";
    EXPECT_EQ(U8(FormatDateTime(u"ddddd", EncodeDate(2024, 3, 5), settings)), "[[]]");
}

} // namespace
