/*
 * Converts between TDateTime values, calendar and clock fields, and formatted text. A value counts
 * days from 1899-12-30, with the time of day as its fraction; below zero the fraction still counts
 * forward from the start of the day, which decoding and comparing both allow for. Decoding rounds
 * to whole milliseconds, splits off the day number and turns each half into fields. Formatting
 * decodes first and then lets TDateTimeFormatter walk the format string, which may pull in further
 * formats from the settings. The Try functions report bad fields with false, while their Encode
 * counterparts throw.
 */
#include "base/core/KT.DateTime.h"

#include "base/core/KT.Exceptions.h"

#include <cmath>
#include <cstdlib>

namespace {

// 1899-12-30 counted from 1970-01-01.
constexpr int64_t DayNumberOf1970 = 25569;

// Rounds down where C++ division truncates towards zero: -1 / 400 is 0, but the result here is -1,
// so that years and days before the epoch land in the era below.
int64_t FloorDiv(int64_t A, int64_t B) noexcept {
    const int64_t q = A / B;
    return (A % B != 0 && (A < 0) != (B < 0)) ? q - 1 : q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t Y, int64_t M, int64_t D) noexcept {
    // January and February count as months 10 and 11 of the previous year, which puts the leap day
    // at the end of the year. For 1970-01-01, Y becomes 1969, era 4, yoe 369, doy 306 and doe
    // 135080; 4 * 146097 + 135080 - 719468 is 0.
    Y -= M <= 2 ? 1 : 0;
    const int64_t era = FloorDiv(Y, 400);
    const int64_t yoe = Y - era * 400;
    const int64_t doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

[[noreturn]] void RaiseInvalidDateTime(double Value) {
    RaiseConvertErrorFmt(u"'%g' is not a valid date and time", {Value});
}

// Expands one format string into Result, which nested formats share and extend. It keeps
// references to the parts and settings, so both must outlive it.
class TDateTimeFormatter {
public:
    TDateTimeFormatter(const TDateTimeParts& Parts, const TFormatSettings& Settings)
        : FParts(Parts), FSettings(Settings) {}

    void Append(std::u16string_view Format, int Level);
    std::u16string Result;

private:
    // Nested formats (a settings format naming another) stop two levels down.
    static constexpr int MaxLevel = 2;

    void AppendNumber(int64_t Value, int Digits);
    // Numbers count from 1; fields out of range show nothing.
    template <size_t N>
    void AppendName(const std::array<std::u16string, N>& Names, uint16_t Number) {
        if (Number >= 1 && Number <= N)
            Result += Names[Number - 1];
    }
    void AppendNested(std::u16string_view Format, int Level) {
        // At the deepest level a nested format adds nothing, which ends the recursion even when a
        // settings format refers to itself.
        if (Level < MaxLevel)
            Append(Format, Level + 1);
    }
    bool UsesTwelveHourClock(std::u16string_view Rest) const;
    size_t AppendAmPm(std::u16string_view Rest);
    bool IsMidnight() const {
        return FParts.Hour == 0 && FParts.Minute == 0 && FParts.Second == 0 && FParts.MilliSecond == 0;
    }

    const TDateTimeParts& FParts;
    const TFormatSettings& FSettings;
};

char16_t UpperAscii(char16_t C) {
    return C >= u'a' && C <= u'z' ? static_cast<char16_t>(C - 32) : C;
}

bool StartsWithNoCase(std::u16string_view Text, std::u16string_view Prefix) {
    if (Text.size() < Prefix.size())
        return false;
    for (size_t i = 0; i < Prefix.size(); ++i)
        if (UpperAscii(Text[i]) != UpperAscii(Prefix[i]))
            return false;
    return true;
}

// Digits is a minimum width: 5 with 2 digits gives 05, while 2024 with 2 stays 2024. The sign goes
// in front of the padding, so -5 with 4 digits gives -0005.
void TDateTimeFormatter::AppendNumber(int64_t Value, int Digits) {
    if (Value < 0) {
        Result += u'-';
        Value = -Value;
    }
    std::u16string digits;
    // The body runs once even for 0, which would otherwise produce no digit.
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + Value % 10));
        Value /= 10;
    } while (Value != 0);
    if (static_cast<int>(digits.size()) < Digits)
        Result.append(static_cast<size_t>(Digits) - digits.size(), u'0');
    Result += digits;
}

// An hour field shows the 12-hour clock when an am/pm marker follows it before the next hour
// field, outside quotes.
bool TDateTimeFormatter::UsesTwelveHourClock(std::u16string_view Rest) const {
    bool inQuotes = false;
    for (size_t i = 0; i < Rest.size(); ++i) {
        const char16_t c = UpperAscii(Rest[i]);
        if (c == u'\'' || c == u'"')
            inQuotes = !inQuotes;
        else if (c == u'H')
            return false;
        else if (c == u'A' && !inQuotes) {
            // The first "a" outside quotes settles the answer, whether or not a marker starts
            // there. For "hh:nn am/pm" the text after the hour field reaches the marker, so the
            // hour is shown on the 12-hour clock.
            const std::u16string_view tail = Rest.substr(i);
            return StartsWithNoCase(tail, u"am/pm") || StartsWithNoCase(tail, u"a/p") ||
                   StartsWithNoCase(tail, u"ampm");
        }
    }
    return false;
}

// Rest starts with an "a"; answers how many characters were used.
size_t TDateTimeFormatter::AppendAmPm(std::u16string_view Rest) {
    const bool pm = FParts.Hour >= 12;
    if (StartsWithNoCase(Rest, u"am/pm")) {
        // The letters are copied from the format itself and keep its case: at 15:00 "AM/PM" gives
        // PM and "am/pm" gives pm. Only the "ampm" form takes its text from the settings.
        Result += pm ? Rest.substr(3, 2) : Rest.substr(0, 2);
        return 5;
    }
    if (StartsWithNoCase(Rest, u"a/p")) {
        Result += pm ? Rest[2] : Rest[0];
        return 3;
    }
    if (StartsWithNoCase(Rest, u"ampm")) {
        Result += pm ? FSettings.TimePMString : FSettings.TimeAMString;
        return 4;
    }
    // A plain "a" is copied as text; answering 1 keeps the caller moving forward.
    Result += Rest[0];
    return 1;
}

void TDateTimeFormatter::Append(std::u16string_view Format, int Level) {
    char16_t lastToken = u' ';
    size_t i = 0;
    while (i < Format.size()) {
        const char16_t starter = Format[i];
        char16_t token = UpperAscii(starter);
        if (token >= u'A' && token <= u'Z') {
            // An "m" whose preceding letter field was an hour means minutes. Separators and quoted
            // text leave lastToken alone, so "hh:mm" shows minutes; lastToken is then N, and
            // another "mm" would show the month.
            if (token == u'M' && lastToken == u'H')
                token = u'N';
            lastToken = token;
        }
        size_t end = i + 1;
        // A run consists of the identical character, so "dd" is one field but "Dd" is two.
        while (end < Format.size() && Format[end] == starter)
            ++end;
        const int count = static_cast<int>(end - i);
        switch (token) {
        case u'Y':
            if (count <= 2)
                AppendNumber(FParts.Year % 100, 2);
            else
                AppendNumber(FParts.Year, 4);
            break;
        case u'M':
            if (count <= 2)
                AppendNumber(FParts.Month, count);
            else
                AppendName(count == 3 ? FSettings.ShortMonthNames : FSettings.LongMonthNames, FParts.Month);
            break;
        case u'D':
            if (count <= 2)
                AppendNumber(FParts.Day, count);
            else if (count <= 4)
                AppendName(count == 3 ? FSettings.ShortDayNames : FSettings.LongDayNames, FParts.DayOfWeek);
            else
                AppendNested(count == 5 ? FSettings.ShortDateFormat : FSettings.LongDateFormat, Level);
            break;
        case u'H': {
            int hour = FParts.Hour;
            if (UsesTwelveHourClock(Format.substr(end)))
                hour = hour == 0 ? 12 : hour > 12 ? hour - 12 : hour;
            AppendNumber(hour, count == 1 ? 1 : 2);
            break;
        }
        case u'N':
            AppendNumber(FParts.Minute, count == 1 ? 1 : 2);
            break;
        case u'S':
            AppendNumber(FParts.Second, count == 1 ? 1 : 2);
            break;
        case u'Z':
            // One or two letters show 7 milliseconds as 7, three or more as 007.
            AppendNumber(FParts.MilliSecond, count <= 2 ? 1 : 3);
            break;
        case u'T':
            AppendNested(count == 1 ? FSettings.ShortTimeFormat : FSettings.LongTimeFormat, Level);
            break;
        case u'C':
            AppendNested(FSettings.ShortDateFormat, Level);
            // A value at exactly midnight shows its date alone.
            if (!IsMidnight()) {
                Result += u' ';
                AppendNested(FSettings.LongTimeFormat, Level);
            }
            break;
        case u'A':
            // Replaces the end of the run, since a marker such as "am/pm" is made of different
            // characters.
            end = i + AppendAmPm(Format.substr(i));
            break;
        case u'/':
        case u':': {
            const char16_t separator = token == u'/' ? FSettings.DateSeparator : FSettings.TimeSeparator;
            if (separator != 0)
                Result.append(static_cast<size_t>(count), separator);
            break;
        }
        case u'\'':
        case u'"': {
            // The text runs to the next quote of the same kind, so the other kind can appear
            // inside it. Without a closing quote the rest of the format is literal.
            const size_t close = Format.find(starter, i + 1);
            const size_t stop = close == std::u16string_view::npos ? Format.size() : close;
            Result += Format.substr(i + 1, stop - i - 1);
            end = close == std::u16string_view::npos ? Format.size() : close + 1;
            break;
        }
        default:
            Result += Format.substr(i, end - i);
            break;
        }
        i = end;
    }
}

} // namespace

// Centuries are leap years only when divisible by 400: 2000 is one, 1900 is not.
bool IsLeapYear(int32_t Year) noexcept {
    return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0);
}

uint16_t DaysInAMonth(int32_t Year, uint16_t Month) noexcept {
    static constexpr uint16_t Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The 0 makes TryEncodeDate refuse a bad month, since a day of 1 or more exceeds it.
    if (Month < 1 || Month > 12)
        return 0;
    return Month == 2 && IsLeapYear(Year) ? 29 : Days[Month - 1];
}

// Puts 1899-12-30 at 0 and 1970-01-01 at 25569. The fields are not checked here; TryEncodeDate
// does that before calling.
int64_t DayNumberFromCivil(int32_t Year, uint16_t Month, uint16_t Day) noexcept {
    return DaysFromCivil(Year, Month, Day) + DayNumberOf1970;
}

// Reverses DayNumberFromCivil, again with years that start in March. Day 25569 gives z 719468, era
// 4, doe 135080, yoe 369, doy 306 and mp 10, which is January; the year gets its 1 back and the
// result is 1970-01-01.
void CivilFromDayNumber(int64_t DayNumber, int32_t& Year, uint16_t& Month, uint16_t& Day) noexcept {
    const int64_t z = DayNumber - DayNumberOf1970 + 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    Year = static_cast<int32_t>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    Month = static_cast<uint16_t>(month);
    Day = static_cast<uint16_t>(doy - (153 * mp + 2) / 5 + 1);
}

// Answers 1 for Sunday to 7 for Saturday. Adding 7 keeps the remainder positive for days before
// the base date: day -1 gives (-1 + 7 + 6) % 7 + 1 = 6, a Friday.
uint16_t DayOfWeekOfDayNumber(int64_t DayNumber) noexcept {
    // Day 0, 1899-12-30, was a Saturday.
    return static_cast<uint16_t>((DayNumber % 7 + 7 + 6) % 7 + 1);
}

// MSecOfDay counts from the start of the day and must not be negative: 45296007 gives
// 12:34:56.007. It is separate from DayNumber, so a negative day needs no sign handling for its
// time.
TDateTimeParts DecodeDayNumber(int64_t DayNumber, int64_t MSecOfDay) noexcept {
    TDateTimeParts parts;
    CivilFromDayNumber(DayNumber, parts.Year, parts.Month, parts.Day);
    parts.DayOfWeek = DayOfWeekOfDayNumber(DayNumber);
    parts.Hour = static_cast<uint16_t>(MSecOfDay / 3600000);
    parts.Minute = static_cast<uint16_t>(MSecOfDay / 60000 % 60);
    parts.Second = static_cast<uint16_t>(MSecOfDay / 1000 % 60);
    parts.MilliSecond = static_cast<uint16_t>(MSecOfDay % 1000);
    return parts;
}

// Date is left untouched on failure. Success stores a whole number, midnight of that day.
bool TryEncodeDate(uint16_t Year, uint16_t Month, uint16_t Day, TDateTime& Date) noexcept {
    if (Year < 1 || Year > 9999 || Day < 1 || Day > DaysInAMonth(Year, Month))
        return false;
    Date = static_cast<double>(DayNumberFromCivil(Year, Month, Day));
    return true;
}

TDateTime EncodeDate(uint16_t Year, uint16_t Month, uint16_t Day) {
    TDateTime date;
    if (!TryEncodeDate(Year, Month, Day, date))
        throw TraceRaise(EConvertError(u"Invalid argument to date encode"));
    return date;
}

bool TryEncodeTime(uint16_t Hour, uint16_t Min, uint16_t Sec, uint16_t MSec, TDateTime& Time) noexcept {
    // Neither 24:00 nor a 60th second is accepted, so the result stays below 1; 06:00 gives
    // 21600000 / 86400000 = 0.25.
    if (Hour >= 24 || Min >= 60 || Sec >= 60 || MSec >= 1000)
        return false;
    const int64_t ms = ((Hour * 60 + Min) * 60 + Sec) * int64_t{1000} + MSec;
    Time = static_cast<double>(ms) / static_cast<double>(MSecsPerDay);
    return true;
}

TDateTime EncodeTime(uint16_t Hour, uint16_t Min, uint16_t Sec, uint16_t MSec) {
    TDateTime time;
    if (!TryEncodeTime(Hour, Min, Sec, MSec, time))
        throw TraceRaise(EConvertError(u"Invalid argument to time encode"));
    return time;
}

TDateTimeParts DecodeDateTime(TDateTime Value) {
    // Beyond this the millisecond count leaves the 64-bit range.
    constexpr double Limit = 1e11;
    // This test has to come before the cast to int64_t, which is undefined for infinities, NaN and
    // values too large.
    if (!std::isfinite(Value.Value) || std::fabs(Value.Value) >= Limit)
        RaiseInvalidDateTime(Value);
    // Rounding the whole value before splitting lets a time just short of midnight carry into the
    // next day.
    const auto ms = static_cast<int64_t>(std::nearbyint(Value.Value * static_cast<double>(MSecsPerDay)));
    // The quotient truncates towards zero and the time comes from the absolute value: -1.25 is
    // -108000000 ms, giving day -1 and 21600000 ms, which is 1899-12-29 06:00.
    return DecodeDayNumber(ms / MSecsPerDay, std::llabs(ms) % MSecsPerDay);
}

void DecodeDate(TDateTime Value, uint16_t& Year, uint16_t& Month, uint16_t& Day) {
    const TDateTimeParts parts = DecodeDateTime(Value);
    Year = static_cast<uint16_t>(parts.Year);
    Month = parts.Month;
    Day = parts.Day;
}

void DecodeTime(TDateTime Value, uint16_t& Hour, uint16_t& Min, uint16_t& Sec, uint16_t& MSec) {
    const TDateTimeParts parts = DecodeDateTime(Value);
    Hour = parts.Hour;
    Min = parts.Minute;
    Sec = parts.Second;
    MSec = parts.MilliSecond;
}

// Makes values before the base date increase with time: -1.25, day -1 at 06:00, becomes -0.75, and
// the later -1.75 becomes -0.25.
double DateTimeToLinear(TDateTime Value) noexcept {
    if (Value.Value >= 0)
        return Value.Value;
    const double whole = std::trunc(Value.Value);
    return whole - (Value.Value - whole);
}

// Values less than a millisecond apart count as equal. Comparing on the linear scale also makes
// -0.25 and 0.25 equal, as both mean 06:00 on day 0.
int32_t CompareDateTime(TDateTime A, TDateTime B) noexcept {
    const double a = DateTimeToLinear(A);
    const double b = DateTimeToLinear(B);
    if (std::fabs(a - b) < 1.0 / static_cast<double>(MSecsPerDay))
        return 0;
    return a < b ? -1 : 1;
}

std::u16string FormatDateTime(std::u16string_view Format, TDateTime Value) {
    return FormatDateTime(Format, Value, UserFormatSettings());
}

std::u16string FormatDateTime(std::u16string_view Format, TDateTime Value, const TFormatSettings& Settings) {
    // A value that cannot be decoded raises here, before any text is produced.
    return FormatDateTimeParts(Format, DecodeDateTime(Value), Settings);
}

std::u16string FormatDateTimeParts(std::u16string_view Format, const TDateTimeParts& Parts,
                                   const TFormatSettings& Settings) {
    TDateTimeFormatter formatter(Parts, Settings);
    // An empty format stands for "c": the short date, followed by the long time unless it is
    // midnight.
    formatter.Append(Format.empty() ? std::u16string_view(u"c") : Format, 0);
    // Result is a member and not a local variable, so without the move it would be copied.
    return std::move(formatter.Result);
}
