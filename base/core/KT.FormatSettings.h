#pragma once
// The user's date and time formats: the run-time library's format settings, filled from ICU for
// the process locale. Formats use the run-time library's pattern letters (see FormatDateTime):
// "/" and ":" in them stand for DateSeparator and TimeSeparator.
#include <array>
#include <string>
#include <string_view>

struct TFormatSettings {
    char16_t DateSeparator = u'/';
    char16_t TimeSeparator = u':';
    std::u16string ShortDateFormat;
    std::u16string LongDateFormat;
    std::u16string ShortTimeFormat;
    std::u16string LongTimeFormat;
    std::u16string TimeAMString;
    std::u16string TimePMString;
    std::array<std::u16string, 12> ShortMonthNames; // [0] is January
    std::array<std::u16string, 12> LongMonthNames;
    std::array<std::u16string, 7> ShortDayNames; // [0] is Sunday
    std::array<std::u16string, 7> LongDayNames;

    // Fixed English settings that do not depend on any locale: "mm/dd/yyyy", "hh:nn:ss".
    static TFormatSettings Invariant();
    // The settings of an ICU locale id ("de_DE", "en_US_POSIX"); empty: the user's locale. A locale
    // ICU cannot serve gives the invariant settings.
    static TFormatSettings Create(std::string_view LocaleName);
};

// The ICU locale id of the process's date and time formats: the first of LC_ALL, LC_TIME and LANG
// that is set, without encoding and modifier; "C" and "POSIX" become "en_US_POSIX".
std::string UserLocaleName();

// The user's settings, read once on first use.
const TFormatSettings& UserFormatSettings();

// Turns an ICU date or time pattern ("dd.MM.yy", "h:mm:ss a") into the run-time library's form:
// unquoted DateSeparator and TimeSeparator characters become "/" and ":" (0: none), letters and
// other special characters of the literal text are quoted, eras and zones are left out, and
// 2-digit years widen to four digits when FullYear is set (short dates then read back
// unambiguously).
std::u16string IcuPatternToFormat(std::u16string_view Pattern, char16_t DateSeparator, char16_t TimeSeparator,
                                  bool FullYear);
