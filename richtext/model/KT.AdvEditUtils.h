#pragma once
// Text helpers of the rich-text model: paragraph-text clean-up, plain-line conversion, UTF-8
// sniffing and the list numbering of list labels.
#include "base/io/KT.Streams.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Characters with a role in document text.
inline constexpr char16_t ParagraphSeparator = u'\u2029';
inline constexpr char16_t LineSeparator = u'\u2028';
inline constexpr char16_t ObjectReplacementChar = u'\uFFFC';

// Trims spaces and controls at both ends, then every U+2029, U+2028 and U+FFFC from the end,
// then from the start (spaces that removal uncovers stay).
std::u16string TrimParagraphSeparators(std::u16string_view S);
// S without one final U+2029.
std::u16string RemoveTrailingParagraphSeparator(std::u16string_view S);
// Some character is a letter or a decimal digit.
bool HasLetterOrDigit(std::u16string_view S);
// U+2028 and U+2029 become CR LF; other white space except TAB becomes a space.
std::u16string ToPlainLineText(std::u16string_view S);
// CR, LF, U+2028 and U+2029 become spaces; the result is trimmed of spaces and controls.
std::u16string JoinLinesWithSpaces(std::u16string_view S);
bool EndsWithWhiteSpace(std::u16string_view S);
// Whether the first bytes of Stream look like UTF-8 (MaxLen at most 2,000,000; 0 or less: that
// limit). The position is restored, also when reading fails.
bool IsUTF8Stream(const std::shared_ptr<IRandomInStream>& Stream, int32_t MaxLen);

// Upper-case Roman numeral; n <= 0 gives its decimal digits.
std::u16string RomanNumeral(int32_t N);
// Bijective base-26 letters in lower case (1 a, 27 aa); n <= 0 gives its decimal digits.
std::u16string LatinLetters(int32_t N);
