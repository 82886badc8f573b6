/*
 * Turns bytes into wrapped Base64 text and back, three bytes to four digits at a time. The encoder
 * pads a short last group; the decoder first counts the characters that are not whitespace, then
 * uses that count to bound its allocation and to recognise the last group.
 */
#include "shapes/svg/KT.Shape.Base64.h"

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Digit(char16_t C) {
    if (C >= u'A' && C <= u'Z')
        return C - u'A';
    if (C >= u'a' && C <= u'z')
        return C - u'a' + 26;
    if (C >= u'0' && C <= u'9')
        return C - u'0' + 52;
    if (C == u'+')
        return 62;
    if (C == u'/')
        return 63;
    return -1;
}

bool IsSpace(char16_t C) {
    return C == u' ' || C == u'\t' || C == u'\r' || C == u'\n';
}

} // namespace

std::u16string EncodeBase64Lines(const std::vector<uint8_t>& Bytes) {
    std::u16string Out;
    // An estimate with room for line breaks: 100 bytes reserve 143 characters and use 138.
    Out.reserve(Bytes.size() / 3 * 4 * 78 / 76 + 8);
    size_t Column = 0;
    // The break goes in before the 77th character, so the text never ends with one: 57 bytes fill
    // exactly one line.
    auto Put = [&](char C) {
        if (Column == 76) {
            Out += u"\r\n";
            Column = 0;
        }
        Out += static_cast<char16_t>(C);
        ++Column;
    };
    for (size_t i = 0; i < Bytes.size(); i += 3) {
        // Missing bytes count as zero: "ab" gives the digits 24, 22 and 8, "YWI", and one "=".
        const uint32_t B0 = Bytes[i], B1 = i + 1 < Bytes.size() ? Bytes[i + 1] : 0,
                       B2 = i + 2 < Bytes.size() ? Bytes[i + 2] : 0;
        const uint32_t V = B0 << 16 | B1 << 8 | B2;
        Put(Alphabet[V >> 18 & 63]);
        Put(Alphabet[V >> 12 & 63]);
        Put(i + 1 < Bytes.size() ? Alphabet[V >> 6 & 63] : '=');
        Put(i + 2 < Bytes.size() ? Alphabet[V & 63] : '=');
    }
    return Out;
}

std::optional<std::vector<uint8_t>> DecodeBase64(std::u16string_view Text, size_t MaxBytes) {
    size_t Chars = 0;
    for (char16_t C : Text)
        Chars += !IsSpace(C);
    // Dividing the cap avoids an overflow; the bound is in whole groups, so the exact size is
    // checked at the end.
    if (Chars % 4 != 0 || Chars / 4 > MaxBytes / 3 + 1)
        return std::nullopt;
    std::vector<uint8_t> Out;
    Out.reserve(Chars / 4 * 3);
    uint32_t Group = 0;
    int InGroup = 0, Padding = 0;
    for (char16_t C : Text) {
        if (IsSpace(C))
            continue;
        int D = 0;
        if (C == u'=') {
            // Padding only closes the last group, after at least two digits.
            if (InGroup < 2)
                return std::nullopt;
            ++Padding;
        } else {
            D = Digit(C);
            if (D < 0 || Padding > 0)
                return std::nullopt;
        }
        Group = Group << 6 | static_cast<uint32_t>(D);
        if (++InGroup == 4) {
            Out.push_back(static_cast<uint8_t>(Group >> 16));
            if (Padding < 2)
                Out.push_back(static_cast<uint8_t>(Group >> 8));
            if (Padding < 1)
                Out.push_back(static_cast<uint8_t>(Group));
            // "YWI=YWI=" stops here: 2 bytes are out after the first group, but 6 - 1 = 5 are
            // expected.
            if (Padding > 0 && Out.size() != Chars / 4 * 3 - static_cast<size_t>(Padding))
                return std::nullopt; // padding before the end
            Group = 0;
            InGroup = 0;
        }
    }
    // With MaxBytes 2, "YWJj" is one group and passes the first bound, yet yields 3 bytes.
    if (Out.size() > MaxBytes)
        return std::nullopt;
    return Out;
}
