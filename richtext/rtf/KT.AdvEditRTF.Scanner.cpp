// The RTF token scanner.
#include "richtext/rtf/KT.AdvEditRTF.Scanner.h"

namespace {

bool IsLetter(char16_t C) {
    return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z');
}
bool IsDigit(char16_t C) {
    return C >= u'0' && C <= u'9';
}
bool IsHex(char16_t C) {
    return IsDigit(C) || (C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F');
}
bool IsLineEnd(char16_t C) {
    return C == u'\r' || C == u'\n';
}
bool IsWhite(char16_t C) {
    return C == u' ' || C == u'\t' || C == u'\v' || C == u'\f' || IsLineEnd(C);
}

} // namespace

size_t TRTFScanner::HexRunLength(size_t At) const {
    size_t n = 0;
    while (At + n + 3 < FInput.size() && Char(At + n) == u'\\' && Char(At + n + 1) == u'\'' &&
           IsHex(Char(At + n + 2)) && IsHex(Char(At + n + 3)))
        n += 4;
    return n;
}

bool TRTFScanner::TokenAt(size_t At, TRTFToken& T) const {
    const char16_t c = Char(At);
    T.Start = At;
    T.Name = {};
    T.Number = {};
    if (c == u'{' || c == u'}') {
        T.Kind = c == u'{' ? TRTFTokenKind::Open : TRTFTokenKind::Close;
        T.Length = 1;
        return true;
    }
    if (IsLineEnd(c)) {
        size_t n = 0;
        while (At + n < FInput.size() && IsLineEnd(Char(At + n)))
            ++n;
        T.Kind = TRTFTokenKind::LineEnds;
        T.Length = n;
        return true;
    }
    if (c != u'\\' || At + 1 >= FInput.size())
        return false;
    const char16_t d = Char(At + 1);
    if (const size_t hex = HexRunLength(At); hex > 0) {
        T.Kind = TRTFTokenKind::HexRun;
        T.Length = hex;
        T.Name = FInput.substr(At, hex);
        return true;
    }
    if (IsLetter(d)) {
        size_t end = At + 1;
        while (end < FInput.size() && IsLetter(Char(end)))
            ++end;
        T.Name = FInput.substr(At + 1, end - At - 1);
        const size_t numberStart = end;
        if (end < FInput.size() && Char(end) == u'-' && end + 1 < FInput.size() && IsDigit(Char(end + 1)))
            ++end;
        while (end < FInput.size() && IsDigit(Char(end)))
            ++end;
        T.Number = FInput.substr(numberStart, end - numberStart);
        if (end < FInput.size() && Char(end) == u' ')
            ++end;
        T.Kind = TRTFTokenKind::Word;
        T.Length = end - At;
        return true;
    }
    if (IsLineEnd(d)) {
        size_t n = 1;
        while (At + n < FInput.size() && IsLineEnd(Char(At + n)))
            ++n;
        T.Kind = TRTFTokenKind::ParEnd;
        T.Length = n;
        return true;
    }
    if (!IsDigit(d) && !IsWhite(d)) {
        T.Kind = TRTFTokenKind::Symbol;
        T.Length = 2;
        T.Name = FInput.substr(At + 1, 1);
        return true;
    }
    return false; // a backslash before a digit or a space is plain text
}

TRTFToken TRTFScanner::Next(size_t From) const {
    TRTFToken token;
    for (size_t at = From; at < FInput.size(); ++at) {
        const char16_t c = Char(at);
        if ((c == u'{' || c == u'}' || c == u'\\' || IsLineEnd(c)) && TokenAt(at, token))
            return token;
    }
    token.Kind = TRTFTokenKind::End;
    token.Start = FInput.size();
    token.Length = 0;
    return token;
}

std::optional<int64_t> RTFNumber(std::u16string_view Number) {
    if (Number.empty())
        return std::nullopt;
    const bool negative = Number.front() == u'-';
    if (negative)
        Number.remove_prefix(1);
    // More than 18 digits could overflow: such a number does not count.
    if (Number.empty() || Number.size() > 18)
        return std::nullopt;
    int64_t value = 0;
    for (char16_t c : Number)
        value = value * 10 + (c - u'0');
    return negative ? -value : value;
}
