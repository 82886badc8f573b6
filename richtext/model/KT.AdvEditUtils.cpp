// Text helpers of the rich-text model.
#include "richtext/model/KT.AdvEditUtils.h"

#include "base/core/KT.CharSet.h"

#include <algorithm>
#include <vector>

namespace {

// Covers U+0000 to U+0020 only, so a no-break space (U+00A0) survives trimming.
bool IsSpaceOrControl(char16_t C) {
    return C <= u' ';
}

bool IsSeparatorOrObject(char16_t C) {
    return C == ParagraphSeparator || C == LineSeparator || C == ObjectReplacementChar;
}

bool IsWhiteSpace(char16_t C) {
    return CharSetWhitespace().Contains(C);
}

// Only narrows the view and copies nothing: the result points into the caller's characters, which
// must outlive it.
std::u16string_view TrimSpacesAndControls(std::u16string_view S) {
    while (!S.empty() && IsSpaceOrControl(S.front()))
        S.remove_prefix(1);
    while (!S.empty() && IsSpaceOrControl(S.back()))
        S.remove_suffix(1);
    return S;
}

// Widening char to char16_t is enough because to_string yields only ASCII digits and a minus sign;
// -3 becomes "-3".
std::u16string DecimalText(int32_t N) {
    const std::string digits = std::to_string(N);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

std::u16string TrimParagraphSeparators(std::u16string_view S) {
    S = TrimSpacesAndControls(S);
    // For " a " followed by U+2029, the first trim removes just the leading space, as the
    // separator shields the trailing one; this loop then leaves "a ".
    while (!S.empty() && IsSeparatorOrObject(S.back()))
        S.remove_suffix(1);
    while (!S.empty() && IsSeparatorOrObject(S.front()))
        S.remove_prefix(1);
    return std::u16string(S);
}

std::u16string RemoveTrailingParagraphSeparator(std::u16string_view S) {
    // Takes off a single separator: of two at the end, one remains.
    if (!S.empty() && S.back() == ParagraphSeparator)
        S.remove_suffix(1);
    return std::u16string(S);
}

bool HasLetterOrDigit(std::u16string_view S) {
    const TCharSet& set = CharSetAlphaNumeric();
    return std::any_of(S.begin(), S.end(), [&](char16_t C) { return set.Contains(C); });
}

std::u16string ToPlainLineText(std::u16string_view S) {
    std::u16string result;
    // A lower bound only, since every separator grows to two characters: three units "a", U+2028,
    // "b" become four.
    result.reserve(S.size());
    for (char16_t c : S) {
        if (c == LineSeparator || c == ParagraphSeparator)
            result += u"\r\n";
        else if (c != u'\t' && IsWhiteSpace(c))
            result += u' ';
        else
            result += c;
    }
    return result;
}

std::u16string JoinLinesWithSpaces(std::u16string_view S) {
    // Works on a copy, replacing character by character, so CR LF gives two spaces and inner runs
    // are not collapsed.
    std::u16string result(S);
    for (char16_t& c : result)
        if (c == u'\r' || c == u'\n' || c == LineSeparator || c == ParagraphSeparator)
            c = u' ';
    // The trimmed view points into the local string, so it must be copied before returning.
    return std::u16string(TrimSpacesAndControls(result));
}

bool EndsWithWhiteSpace(std::u16string_view S) {
    return !S.empty() && IsWhiteSpace(S.back());
}

namespace {

constexpr int32_t MaxSniffLength = 2000000;

// Length of the UTF-8 sequence a lead byte opens (0: not a lead byte).
int32_t SequenceLength(uint8_t B) {
    // The masks are disjoint, so each byte matches at most one. 0xE2 & 0xF0 is 0xE0, giving 3; a
    // continuation byte such as 0x82 matches none and gives 0.
    if (B < 0x80)
        return 1;
    if ((B & 0xF8) == 0xF0)
        return 4;
    if ((B & 0xF0) == 0xE0)
        return 3;
    if ((B & 0xE0) == 0xC0)
        return 2;
    return 0;
}

bool ContinuationsFollow(const std::vector<uint8_t>& Bytes, size_t I, int32_t Length) {
    // Must precede the loop, which would otherwise read past the end of the vector.
    if (I + Length > Bytes.size())
        return false;
    for (int32_t k = 1; k < Length; ++k)
        if ((Bytes[I + k] & 0xC0) != 0x80)
            return false;
    return true;
}

// Checks lead and continuation bit patterns, not the code points they encode. A sequence has at
// most 4 bytes, so a cut one leaves at most 3: in a truncated sample of 100 bytes a mismatch at
// offset 97 is accepted, one at 96 is not.
bool LooksLikeUTF8(const std::vector<uint8_t>& Bytes, bool Truncated) {
    size_t i = 0;
    while (i < Bytes.size()) {
        const int32_t length = SequenceLength(Bytes[i]);
        if (length > 0 && ContinuationsFollow(Bytes, i, length)) {
            i += length;
            continue;
        }
        // A sequence cut by the limit still counts as UTF-8.
        return Truncated && i + 3 >= Bytes.size();
    }
    return true;
}

} // namespace

bool IsUTF8Stream(const std::shared_ptr<IRandomInStream>& Stream, int32_t MaxLen) {
    const int64_t size = Stream->GetSize();
    if (size == 0)
        return true;
    MaxLen = std::min(MaxLen, MaxSniffLength);
    // The size also bounds the buffer: MaxLen 100 on a 40-byte stream reads 40, and MaxLen 0 on
    // 5,000,000 bytes reads 2,000,000.
    const int64_t n = MaxLen >= 1 ? std::min<int64_t>(MaxLen, size) : std::min<int64_t>(size, MaxSniffLength);
    const int64_t saved = Stream->GetPosition();
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    try {
        Stream->SetPosition(0);
        // Shrinks to what was really read, so a short read counts as truncated below and stale
        // zero bytes are not examined.
        bytes.resize(static_cast<size_t>(Stream->ReadFull(bytes.data(), n)));
    } catch (...) {
        Stream->SetPosition(saved);
        throw;
    }
    Stream->SetPosition(saved);
    return LooksLikeUTF8(bytes, static_cast<int64_t>(bytes.size()) < size);
}

std::u16string RomanNumeral(int32_t N) {
    // Without this, zero and negative numbers would skip the loops and give an empty label.
    if (N <= 0)
        return DecimalText(N);
    // Descending order with the subtractive pairs in between makes the greedy loop correct: 1994
    // takes M, CM, XC, IV. Nothing exceeds M, so 4000 is MMMM.
    static constexpr struct {
        int32_t Value;
        const char16_t* Symbol;
    } pairs[] = {{1000, u"M"}, {900, u"CM"}, {500, u"D"}, {400, u"CD"}, {100, u"C"}, {90, u"XC"}, {50, u"L"},
                 {40, u"XL"},  {10, u"X"},   {9, u"IX"},  {5, u"V"},    {4, u"IV"},  {1, u"I"}};
    std::u16string result;
    for (const auto& pair : pairs)
        while (N >= pair.Value) {
            result += pair.Symbol;
            N -= pair.Value;
        }
    return result;
}

std::u16string LatinLetters(int32_t N) {
    if (N <= 0)
        return DecimalText(N);
    std::u16string result;
    while (N > 0) {
        // There is no zero digit, so each step shifts to 0..25 first. For 28: 27 % 26 gives b, 27
        // / 26 leaves 1, which gives a, hence "ab". Without the shift 26 would not map to z.
        --N;
        result.insert(result.begin(), static_cast<char16_t>(u'a' + N % 26));
        N /= 26;
    }
    return result;
}
