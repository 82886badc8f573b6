/*
 * Scans XML as flat text: At compares at one position with ASCII case folded, Find walks the text
 * with it, and the public scanners build tag patterns for one or both. The caller keeps Pos
 * between calls to step from match to match; GetTagAttribute counts it from 0 and GetElementText
 * from 1, so the two cannot share one unadjusted. Values come back raw. DecodeEntities belongs
 * after the scan, since a decoded "<" would look like markup to the scanners.
 */
#include "powerpoint/readers/KT.XMLUtils.h"

#include <cstdint>
#include <type_traits>
#include <utility>

namespace KTXMLUtils {

namespace {

template <typename TChar>
char16_t Lower(TChar C) {
    // The unsigned step matters where char is signed: the UTF-8 byte 0xC3 would otherwise widen to
    // 0xFFC3 instead of 0x00C3.
    const char16_t c = static_cast<char16_t>(static_cast<std::make_unsigned_t<TChar>>(C));
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

template <typename TChar>
bool At(std::basic_string_view<TChar> Text, size_t Pos, std::u16string_view What) {
    // Pos is compared first because the subtraction would wrap round for a Pos past the end.
    if (Pos > Text.size() || Text.size() - Pos < What.size())
        return false;
    for (size_t i = 0; i < What.size(); ++i)
        if (Lower(Text[Pos + i]) != Lower(What[i]))
            return false;
    return true;
}

// What's first character is found with the library's search when it has no letter case ("<").
template <typename TChar>
size_t Find(std::basic_string_view<TChar> Text, std::u16string_view What, size_t From) {
    // The library search compares exactly, so it serves only for an ASCII first character without
    // a second case; with a letter, a search for "p" would jump over "P".
    const bool caseless =
        !What.empty() && Lower(What[0]) == What[0] && (What[0] < u'a' || What[0] > u'z') && What[0] < 0x80;
    for (size_t i = From; i + What.size() <= Text.size(); ++i) {
        if (caseless) {
            i = Text.find(static_cast<TChar>(What[0]), i);
            if (i == Text.npos || i + What.size() > Text.size())
                break;
        }
        if (At(Text, i, What))
            return i;
    }
    return std::u16string_view::npos;
}

// For tag "a" in "<a>x</a>" with Pos 1, the value starts at index 3 and the closing text at 4, so
// Pos becomes 5 and the next call resumes at index 4. Pos 0 counts as 1. The opening pattern
// includes ">", so a start tag with attributes does not match. On failure Value keeps what it
// held.
template <typename TChar>
bool ElementText(std::u16string_view Tag, std::basic_string_view<TChar> Text, std::basic_string<TChar>& Value,
                 size_t& Pos) {
    const std::u16string open = u"<" + std::u16string(Tag) + u">";
    const std::u16string close = u"</" + std::u16string(Tag) + u">";
    const size_t from = Pos == 0 ? 0 : Pos - 1;
    const size_t start = Find(Text, open, from);
    if (start != std::u16string_view::npos) {
        const size_t valueStart = start + open.size();
        const size_t end = Find(Text, close, valueStart);
        if (end != std::u16string_view::npos) {
            Value = Text.substr(valueStart, end - valueStart);
            Pos = end + 1;
            return true;
        }
    }
    Pos = Text.size() + 1;
    return false;
}

} // namespace

bool GetTagAttribute(std::u16string_view Tag, std::u16string_view Attr, std::u16string_view Text,
                     std::u16string& Value, size_t& Pos) {
    Value.clear();
    if (Pos >= Text.size())
        return false;
    // The leading space keeps "id" from matching inside "r:id=".
    const std::u16string pattern = u" " + std::u16string(Attr) + u"=\"";
    while (Pos < Text.size()) {
        const size_t tag = Find(Text, Tag, Pos);
        if (tag == std::u16string_view::npos || Tag.empty()) {
            Pos = Text.size();
            return false;
        }
        Pos = tag + Tag.size();
        // The search for the attribute stops at ">", and the outer loop then goes on to the next
        // matching tag, so tags without the attribute are passed over.
        while (Pos < Text.size() && Text[Pos] != u'>') {
            if (At(Text, Pos, pattern)) {
                const size_t start = Pos + pattern.size();
                const size_t quote = Text.find(u'"', start);
                if (quote == std::u16string_view::npos) {
                    Pos = Text.size();
                    return false;
                }
                Value = Text.substr(start, quote - start);
                Pos = quote + 1;
                return true;
            }
            ++Pos;
        }
    }
    return false;
}

bool GetElementText(std::u16string_view Tag, std::u16string_view Text, std::u16string& Value, size_t& Pos) {
    return ElementText(Tag, Text, Value, Pos);
}

bool GetElementText(std::u16string_view Tag, std::string_view Text, std::string& Value, size_t& Pos) {
    return ElementText(Tag, Text, Value, Pos);
}

bool GetElementText(std::u16string_view Tag, std::u16string_view Text, std::u16string& Value) {
    size_t pos = 1;
    return GetElementText(Tag, Text, Value, pos);
}

std::u16string RemoveElements(std::u16string_view Text, std::u16string_view Tag, bool RemoveOnly) {
    const std::u16string start = u"<" + std::u16string(Tag);
    const std::u16string end = u"</" + std::u16string(Tag);
    const std::u16string empty = start + u"/>";
    std::u16string out;
    size_t i = 0;
    while (i < Text.size()) {
        if (!At(Text, i, start)) {
            out += Text[i++];
            continue;
        }
        size_t close = Text.find(u'>', i);
        if (close == std::u16string_view::npos)
            close = Text.size() - 1;
        else if (Text[close - 1] != u'/') {
            // In "<a><a>x</a></a>b" the second "<a" raises depth to 2 and the two "</a" bring it
            // to 1 and 0, so close is index 14 and copying resumes at "b".
            int depth = 1;
            size_t j = close + 1;
            // Set beforehand for an element whose end is not found: everything from its start tag
            // on is then dropped.
            close = Text.size() - 1;
            while (j < Text.size()) {
                if (At(Text, j, end)) {
                    if (--depth == 0) {
                        const size_t gt = Text.find(u'>', j);
                        close = gt == std::u16string_view::npos ? Text.size() - 1 : gt;
                        break;
                    }
                    j += end.size();
                } else if (At(Text, j, start)) {
                    ++depth;
                    j += start.size();
                } else {
                    ++j;
                }
            }
        }
        if (!RemoveOnly)
            out += empty;
        i = close + 1;
    }
    return out;
}

namespace {

// Surrogate codes fall in the gap between the ranges; let through, they would enter the UTF-16
// output as unpaired halves.
bool AllowedCharacter(uint32_t Code) {
    return Code == 0x9 || Code == 0xA || Code == 0xD || (Code >= 0x20 && Code <= 0xD7FF) ||
           (Code >= 0xE000 && Code <= 0xFFFD) || (Code >= 0x10000 && Code <= 0x10FFFF);
}

int DigitValue(char16_t C, bool Hex) {
    if (C >= u'0' && C <= u'9')
        return C - u'0';
    if (Hex && C >= u'a' && C <= u'f')
        return C - u'a' + 10;
    if (Hex && C >= u'A' && C <= u'F')
        return C - u'A' + 10;
    return -1;
}

// The character reference "&#...;" starting at Pos: its length, or 0 when it is none; Code is
// past U+10FFFF (and stays there) for a number too large for any character.
size_t NumericReference(std::u16string_view Text, size_t Pos, uint32_t& Code) {
    size_t i = Pos + 2;
    const bool hex = i < Text.size() && (Text[i] == u'x' || Text[i] == u'X');
    i += hex ? 1 : 0;
    const size_t digits = i;
    Code = 0;
    // The value can reach at most 0x10FFFF * 16 + 15 before it freezes, which fits 32 bits.
    // Without the freeze a long number could wrap back to an allowed character.
    for (int digit = 0; i < Text.size() && (digit = DigitValue(Text[i], hex)) >= 0; ++i)
        Code = Code > 0x10FFFF ? Code : Code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
    if (i == digits || i >= Text.size() || Text[i] != u';')
        return 0;
    return i + 1 - Pos;
}

} // namespace

std::u16string DecodeEntities(std::u16string_view Text) {
    static constexpr std::pair<std::u16string_view, char16_t> Predefined[] = {
        {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&apos;", u'\''}};
    std::u16string out;
    out.reserve(Text.size());
    size_t i = 0;
    // One pass only: i moves beyond each reference and the output is not read again, so "&amp;lt;"
    // gives "&lt;" and not "<".
    while (i < Text.size()) {
        const size_t amp = Text.find(u'&', i);
        out.append(Text.substr(i, amp == std::u16string_view::npos ? Text.npos : amp - i));
        if (amp == std::u16string_view::npos)
            break;
        i = amp;
        size_t length = 0;
        if (i + 1 < Text.size() && Text[i + 1] == u'#') {
            uint32_t code = 0;
            length = NumericReference(Text, i, code);
            if (length != 0 && !AllowedCharacter(code)) {
                out += u'\uFFFD';
            } else if (length != 0 && code >= 0x10000) {
                // U+1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give 0xD83D and its low
                // ten, 0x200, give 0xDE00.
                out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
                out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
            } else if (length != 0) {
                out += static_cast<char16_t>(code);
            }
        } else {
            for (const auto& [name, character] : Predefined)
                if (Text.substr(i, name.size()) == name) {
                    out += character;
                    length = name.size();
                    break;
                }
        }
        // Nothing was decoded, so the "&" itself is copied and i still advances by one; the
        // characters after it follow as plain text on the next turn.
        if (length == 0) {
            out += u'&';
            length = 1;
        }
        i += length;
    }
    return out;
}

} // namespace KTXMLUtils
