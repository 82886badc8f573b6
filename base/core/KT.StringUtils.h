#pragma once
// Text helpers: quoting, quoted-field splitting, the shell's logical order, line trimming, and
// number formatting that does not depend on the user's decimal separator.
#include "base/core/KT.Format.h"

#include <cstdint>
#include <string>
#include <string_view>

// Each "'" doubled and each '"' preceded by "\", the whole enclosed in '"'.
std::u16string QuoteDouble(std::u16string_view S);
// Each "'" doubled, the whole enclosed in "'".
std::u16string QuoteSingle(std::u16string_view S);

// Field Index (from 0) of Line, trimmed of white space; empty when Line has fewer fields. A '"'
// not preceded by "\" is dropped and toggles quoting, inside which Separator is an ordinary
// character; a '"' after "\" is kept as it is, the "\" too.
std::u16string SplitQuotedField(std::u16string_view Line, int32_t Index, char16_t Separator);

// The shell's logical order: -1, 0 or 1; digit runs compare by numeric value, letters without
// regard to case.
int32_t CompareLogical(std::u16string_view A, std::u16string_view B);

// Lines end at CR, LF or CR LF.
std::u16string FirstLine(std::u16string_view Text);
// The first MaxLines lines joined with CR LF, trailing white space (a last line break included)
// removed; the whole text, so trimmed, when it has fewer lines.
std::u16string TruncateLines(std::u16string_view Text, int32_t MaxLines);
// The name the presentation code knows TruncateLines by.
inline std::u16string KeepFirstLines(std::u16string_view Text, int32_t Count) {
    return TruncateLines(Text, Count);
}

// Format with "." as decimal separator, whatever the user's settings. The formatter writes every
// number with "." and "," (see KT.Format.h), so no second attempt with other settings can succeed
// where this one fails: its failure propagates.
std::u16string FormatAnyDecimal(std::u16string_view Fmt, TVarRecs Args);
// The general float form with up to 15 significant digits and "." as decimal separator.
std::u16string FloatText(double X);

// The decimal separator of the user's number settings (the locale of LC_ALL, LC_NUMERIC or
// LANG); read once. Parsers that accept the user's number text try ".", then this, then ",".
char16_t UserDecimalSeparator();
