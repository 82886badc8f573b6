#include "base/core/KT.Utf8.h"

#include <cstdint>

namespace KTStr {

namespace {

constexpr char32_t ReplacementChar = 0xFFFD;

void AppendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendUTF16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 | (c >> 10));
        out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    }
}

// Decodes one sequence at s[i]; advances i past it. Malformed input yields U+FFFD and skips one byte.
char32_t DecodeUTF8(std::string_view s, size_t& i) {
    const auto b0 = static_cast<uint8_t>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra;
    char32_t c;
    char32_t minValue;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1, c = b0 & 0x1F, minValue = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, c = b0 & 0x0F, minValue = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, c = b0 & 0x07, minValue = 0x10000;
    } else {
        ++i;
        return ReplacementChar;
    }
    if (i + extra >= s.size()) {
        ++i;
        return ReplacementChar;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<uint8_t>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return ReplacementChar;
        }
        c = (c << 6) | (b & 0x3F);
    }
    if (c < minValue || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return ReplacementChar;
    }
    i += extra + 1;
    return c;
}

} // namespace

// Strict: overlong forms, surrogates and code points beyond U+10FFFF are invalid.
bool IsValidUTF8(std::string_view S) {
    static constexpr uint32_t MinimumOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
    size_t i = 0;
    while (i < S.size()) {
        const auto lead = static_cast<uint8_t>(S[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t length;
        uint32_t code;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > S.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<uint8_t>(S[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3F);
        }
        if (code < MinimumOfLength[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string ToUTF8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (IsHighSurrogate(c) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
            AppendUTF8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00));
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            AppendUTF8(out, ReplacementChar);
        } else {
            AppendUTF8(out, c);
        }
    }
    return out;
}

std::u16string FromWindows1252(std::string_view s) {
    // 0x80..0x9F differ from Latin-1; every other byte is its own code point.
    static constexpr char16_t High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                          0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::u16string text;
    text.reserve(s.size());
    for (unsigned char c : s)
        text += c >= 0x80 && c <= 0x9F ? High[c - 0x80] : static_cast<char16_t>(c);
    return text;
}

std::u16string FromUTF8OrWindows1252(std::string_view s) {
    return IsValidUTF8(s) ? FromUTF8(s) : FromWindows1252(s);
}

std::u16string FromUTF8(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size())
        AppendUTF16(out, DecodeUTF8(s, i));
    return out;
}

size_t CharLengthAt(std::u16string_view s, size_t Index) noexcept {
    const char16_t c = s[Index];
    if (IsHighSurrogate(c))
        return Index + 1 < s.size() && IsLowSurrogate(s[Index + 1]) ? 2 : 0;
    return IsLowSurrogate(c) ? 0 : 1;
}

size_t FindUnpairedSurrogate(std::u16string_view s) noexcept {
    for (size_t i = 0; i < s.size();) {
        const size_t length = CharLengthAt(s, i);
        if (length == 0)
            return i;
        i += length;
    }
    return std::u16string_view::npos;
}

std::u16string ReplaceUnpairedSurrogates(std::u16string_view s) {
    std::u16string result(s);
    for (size_t i = 0; i < result.size();) {
        const size_t length = CharLengthAt(result, i);
        if (length == 0)
            result[i] = u'\uFFFD';
        i += length == 0 ? 1 : length;
    }
    return result;
}

} // namespace KTStr
