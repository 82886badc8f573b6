#include "base/core/KT.StringUtils.h"

#include "base/core/KT.Str.h"

#include <cstdlib>
#include <string>
#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <vector>

namespace {

// White space as the run-time library trims it: every code unit up to the blank.
bool IsTrimmed(char16_t C) {
    return C <= u' ';
}

std::u16string_view TrimRight(std::u16string_view S) {
    while (!S.empty() && IsTrimmed(S.back()))
        S.remove_suffix(1);
    return S;
}

std::u16string_view Trim(std::u16string_view S) {
    S = TrimRight(S);
    while (!S.empty() && IsTrimmed(S.front()))
        S.remove_prefix(1);
    return S;
}

// The ICU locale id of the user's number settings; "C" and "POSIX" read as en_US_POSIX.
std::string NumberLocaleName() {
    std::string name;
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            name = value;
            break;
        }
    }
    name = name.substr(0, name.find_first_of(".@"));
    return name.empty() || name == "C" || name == "POSIX" ? "en_US_POSIX" : name;
}

char16_t ReadUserDecimalSeparator() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols symbols(icu::Locale(NumberLocaleName().c_str()), status);
    if (U_FAILURE(status))
        return u'.';
    const icu::UnicodeString& separator =
        symbols.getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol);
    return separator.length() == 1 ? separator.charAt(0) : u'.';
}

} // namespace

std::u16string QuoteDouble(std::u16string_view S) {
    std::u16string quoted(1, u'"');
    for (char16_t c : S) {
        if (c == u'\'')
            quoted += u'\'';
        else if (c == u'"')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

std::u16string QuoteSingle(std::u16string_view S) {
    std::u16string quoted(1, u'\'');
    for (char16_t c : S) {
        if (c == u'\'')
            quoted += u'\'';
        quoted += c;
    }
    quoted += u'\'';
    return quoted;
}

std::u16string SplitQuotedField(std::u16string_view Line, int32_t Index, char16_t Separator) {
    int32_t field = 0;
    bool quoted = false;
    std::u16string text;
    for (size_t i = 0; i < Line.size(); ++i) {
        const char16_t c = Line[i];
        if (c == u'"' && (i == 0 || Line[i - 1] != u'\\')) {
            quoted = !quoted;
            continue;
        }
        if (c == Separator && !quoted) {
            if (++field > Index)
                break;
            continue;
        }
        if (field == Index)
            text += c;
    }
    if (field < Index)
        return {};
    return std::u16string(Trim(text));
}

int32_t CompareLogical(std::u16string_view A, std::u16string_view B) {
    const int32_t order = KTStr::CompareNatural(A, B, TStrFold::Unicode);
    return (order > 0) - (order < 0);
}

std::u16string FirstLine(std::u16string_view Text) {
    return std::u16string(Text.substr(0, Text.find_first_of(u"\r\n")));
}

std::u16string TruncateLines(std::u16string_view Text, int32_t MaxLines) {
    const std::vector<std::u16string> lines = SplitLines(Text, false);
    std::u16string joined;
    for (size_t i = 0; i < lines.size() && static_cast<int64_t>(i) < MaxLines; ++i) {
        if (i > 0)
            joined += u"\r\n";
        joined += lines[i];
    }
    joined.resize(TrimRight(joined).size());
    return joined;
}

std::u16string FormatAnyDecimal(std::u16string_view Fmt, TVarRecs Args) {
    return Format(Fmt, Args);
}

std::u16string FloatText(double X) {
    return FormatAnyDecimal(u"%g", {X});
}

char16_t UserDecimalSeparator() {
    static const char16_t separator = ReadUserDecimalSeparator();
    return separator;
}
