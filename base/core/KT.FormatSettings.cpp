#include "base/core/KT.FormatSettings.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

namespace {

constexpr std::array<const char16_t*, 12> EnglishShortMonths = {
    u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
constexpr std::array<const char16_t*, 12> EnglishLongMonths = {
    u"January", u"February", u"March",     u"April",   u"May",      u"June",
    u"July",    u"August",   u"September", u"October", u"November", u"December"};
constexpr std::array<const char16_t*, 7> EnglishShortDays = {u"Sun", u"Mon", u"Tue", u"Wed",
                                                             u"Thu", u"Fri", u"Sat"};
constexpr std::array<const char16_t*, 7> EnglishLongDays = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                                            u"Thursday", u"Friday", u"Saturday"};

bool IsAsciiLetter(char16_t C) {
    return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z');
}

// Blanks and direction marks around separators carry no meaning of their own.
bool IsSeparatorFiller(char16_t C) {
    return C == u' ' || C == u'\u00A0' || C == u'\u202F' || C == u'\u200E' || C == u'\u200F' ||
           C == u'\u061C';
}

std::u16string ToU16(const icu::UnicodeString& S) {
    return std::u16string(S.getBuffer(), static_cast<size_t>(S.length()));
}

std::u16string Repeat(char16_t C, int32_t Count) {
    return std::u16string(static_cast<size_t>(Count), C);
}

// The run-time form of one ICU field (a run of Count letters C); empty for fields it has no
// letter for (eras, zones).
std::u16string FieldToFormat(char16_t C, int32_t Count, bool FullYear) {
    switch (C) {
    case u'y':
    case u'Y':
    case u'u':
        return Count == 2 && !FullYear ? u"yy" : u"yyyy";
    case u'M':
    case u'L':
        return Repeat(u'm', Count > 4 ? 3 : Count);
    case u'd':
        return Repeat(u'd', std::min(Count, 2));
    case u'E':
    case u'c':
    case u'e':
        return Count == 4 ? u"dddd" : u"ddd";
    case u'a':
    case u'b':
    case u'B':
        return u"ampm";
    case u'h':
    case u'H':
    case u'k':
    case u'K':
        return Repeat(u'h', std::min(Count, 2));
    case u'm':
        return Repeat(u'n', std::min(Count, 2));
    case u's':
        return Repeat(u's', std::min(Count, 2));
    case u'S':
        return u"zzz";
    default:
        return {};
    }
}

class TPatternConverter {
public:
    TPatternConverter(char16_t DateSeparator, char16_t TimeSeparator)
        : FDateSeparator(DateSeparator), FTimeSeparator(TimeSeparator) {}

    void Literal(char16_t C, bool Quoted) {
        if (C == u'\u00A0' || C == u'\u202F')
            C = u' ';
        if (!Quoted && C != 0 && C == FDateSeparator)
            return Plain(u'/');
        if (!Quoted && C != 0 && C == FTimeSeparator)
            return Plain(u':');
        if (C == u'"')
            return Plain(u"'\"'");
        if (C == u'\'')
            return Plain(u"\"'\"");
        if (IsAsciiLetter(C) || C == u'/' || C == u':')
            FQuoted += C;
        else
            Plain(C);
    }
    void Plain(std::u16string_view Text) {
        Flush();
        FResult += Text;
    }
    void Plain(char16_t C) { Plain(std::u16string_view(&C, 1)); }
    std::u16string Finish() {
        Flush();
        return std::move(FResult);
    }

private:
    void Flush() {
        if (FQuoted.empty())
            return;
        FResult += u'"';
        FResult += FQuoted;
        FResult += u'"';
        FQuoted.clear();
    }

    char16_t FDateSeparator;
    char16_t FTimeSeparator;
    std::u16string FResult;
    std::u16string FQuoted;
};

// The first separator character after the first field whose letter is in Fields; Default when the
// pattern has none.
char16_t FindSeparator(std::u16string_view Pattern, std::u16string_view Fields, char16_t Default) {
    bool afterField = false;
    bool inQuote = false;
    for (char16_t c : Pattern) {
        if (c == u'\'') {
            inQuote = !inQuote;
            continue;
        }
        if (inQuote)
            continue;
        if (IsAsciiLetter(c)) {
            afterField = afterField || Fields.find(c) != std::u16string_view::npos;
            continue;
        }
        if (afterField && !IsSeparatorFiller(c))
            return c;
    }
    return Default;
}

std::u16string IcuPattern(icu::DateFormat* Format) {
    std::unique_ptr<icu::DateFormat> owned(Format);
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(owned.get());
    if (!simple)
        return {};
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    return ToU16(pattern);
}

template <size_t N>
bool CopyNames(const icu::UnicodeString* Names, int32_t Count, int32_t First,
               std::array<std::u16string, N>& Dst) {
    if (!Names || Count < First + static_cast<int32_t>(N))
        return false;
    for (size_t i = 0; i < N; ++i)
        Dst[i] = ToU16(Names[First + static_cast<int32_t>(i)]);
    return true;
}

bool FillNames(const icu::Locale& Locale, TFormatSettings& Settings) {
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(Locale, status);
    if (U_FAILURE(status))
        return false;
    using Symbols = icu::DateFormatSymbols;
    int32_t count = 0;
    const icu::UnicodeString* names = symbols.getMonths(count, Symbols::FORMAT, Symbols::ABBREVIATED);
    bool ok = CopyNames(names, count, 0, Settings.ShortMonthNames);
    names = symbols.getMonths(count, Symbols::FORMAT, Symbols::WIDE);
    ok = ok && CopyNames(names, count, 0, Settings.LongMonthNames);
    // ICU's weekday arrays start with an unused entry; Sunday is 1.
    names = symbols.getWeekdays(count, Symbols::FORMAT, Symbols::ABBREVIATED);
    ok = ok && CopyNames(names, count, 1, Settings.ShortDayNames);
    names = symbols.getWeekdays(count, Symbols::FORMAT, Symbols::WIDE);
    ok = ok && CopyNames(names, count, 1, Settings.LongDayNames);
    names = symbols.getAmPmStrings(count);
    if (!ok || !names || count < 2)
        return false;
    Settings.TimeAMString = ToU16(names[0]);
    Settings.TimePMString = ToU16(names[1]);
    return true;
}

bool FillFormats(const icu::Locale& Locale, TFormatSettings& Settings) {
    using DF = icu::DateFormat;
    const std::u16string shortDate = IcuPattern(DF::createDateInstance(DF::kShort, Locale));
    const std::u16string longDate = IcuPattern(DF::createDateInstance(DF::kFull, Locale));
    const std::u16string shortTime = IcuPattern(DF::createTimeInstance(DF::kShort, Locale));
    const std::u16string longTime = IcuPattern(DF::createTimeInstance(DF::kMedium, Locale));
    if (shortDate.empty() || longDate.empty() || shortTime.empty() || longTime.empty())
        return false;
    Settings.DateSeparator = FindSeparator(shortDate, u"yYuMLd", u'/');
    Settings.TimeSeparator = FindSeparator(shortTime, u"hHkK", u':');
    Settings.ShortDateFormat = IcuPatternToFormat(shortDate, Settings.DateSeparator, 0, true);
    // Long dates keep their punctuation as it is ("d. MMMM y").
    Settings.LongDateFormat = IcuPatternToFormat(longDate, 0, 0, false);
    Settings.ShortTimeFormat = IcuPatternToFormat(shortTime, 0, Settings.TimeSeparator, false);
    Settings.LongTimeFormat = IcuPatternToFormat(longTime, 0, Settings.TimeSeparator, false);
    return true;
}

std::string EnvValue(const char* Name) {
    const char* value = std::getenv(Name);
    return value ? std::string(value) : std::string();
}

} // namespace

std::u16string IcuPatternToFormat(std::u16string_view Pattern, char16_t DateSeparator, char16_t TimeSeparator,
                                  bool FullYear) {
    TPatternConverter out(DateSeparator, TimeSeparator);
    size_t i = 0;
    while (i < Pattern.size()) {
        const char16_t c = Pattern[i];
        if (c == u'\'') {
            if (i + 1 < Pattern.size() && Pattern[i + 1] == u'\'') {
                out.Literal(u'\'', true);
                i += 2;
                continue;
            }
            // A quoted literal; '' inside it is one quote.
            for (++i; i < Pattern.size(); ++i) {
                if (Pattern[i] != u'\'')
                    out.Literal(Pattern[i], true);
                else if (i + 1 < Pattern.size() && Pattern[i + 1] == u'\'')
                    out.Literal(Pattern[++i], true);
                else
                    break;
            }
            ++i;
            continue;
        }
        if (!IsAsciiLetter(c)) {
            out.Literal(c, false);
            ++i;
            continue;
        }
        size_t end = i;
        while (end < Pattern.size() && Pattern[end] == c)
            ++end;
        out.Plain(FieldToFormat(c, static_cast<int32_t>(end - i), FullYear));
        i = end;
    }
    return out.Finish();
}

TFormatSettings TFormatSettings::Invariant() {
    TFormatSettings settings;
    settings.DateSeparator = u'/';
    settings.TimeSeparator = u':';
    settings.ShortDateFormat = u"mm/dd/yyyy";
    settings.LongDateFormat = u"dddd, dd mmmm yyyy";
    settings.ShortTimeFormat = u"hh:nn";
    settings.LongTimeFormat = u"hh:nn:ss";
    settings.TimeAMString = u"AM";
    settings.TimePMString = u"PM";
    for (size_t i = 0; i < 12; ++i) {
        settings.ShortMonthNames[i] = EnglishShortMonths[i];
        settings.LongMonthNames[i] = EnglishLongMonths[i];
    }
    for (size_t i = 0; i < 7; ++i) {
        settings.ShortDayNames[i] = EnglishShortDays[i];
        settings.LongDayNames[i] = EnglishLongDays[i];
    }
    return settings;
}

TFormatSettings TFormatSettings::Create(std::string_view LocaleName) {
    const std::string name = LocaleName.empty() ? UserLocaleName() : std::string(LocaleName);
    const icu::Locale locale(name.c_str());
    TFormatSettings settings;
    if (locale.isBogus() || !FillFormats(locale, settings) || !FillNames(locale, settings))
        return Invariant();
    return settings;
}

std::string UserLocaleName() {
    std::string name;
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        name = EnvValue(variable);
        if (!name.empty())
            break;
    }
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX")
        return "en_US_POSIX";
    return name;
}

const TFormatSettings& UserFormatSettings() {
    static const TFormatSettings settings = TFormatSettings::Create({});
    return settings;
}
