#pragma once
// String routines over UTF-16 code units: comparison, search and affix tests under a selectable
// case fold, natural ordering, common prefixes and line splitting.
//
// Every case-folded comparison, hash and search of the system folds through FoldChar, so hashers,
// comparers and maps agree with these routines exactly. Positions are 1-based.
#include "base/core/KT.TypInfo.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TCharSet; // KT.CharSet.h

// None compares code units as they are; Ascii folds only A-Z onto a-z; Unicode folds A-Z the same
// way and every code unit above 127 through the simple case-folding table of the BMP.
enum class TStrFold : uint8_t { None, Ascii, Unicode };
KT_ENUM_INFO("KT.Str", TStrFold, None, Ascii, Unicode)

// Which of KTStr::Same, StartsWith, EndsWith, Contains a search criterion applies.
enum class TStrOp : uint8_t { Equals, StartsWith, EndsWith, Contains };
KT_ENUM_INFO("KT.Str", TStrOp, Equals, StartsWith, EndsWith, Contains)

namespace KTStrDetail {
// Generated tables (KT.UnicodeTables.inc). FoldIndex by high byte: 0 = no code unit of the block
// changes, else block FoldIndex - 1 of FoldBlocks, indexed by the low byte.
extern const uint8_t FoldIndex[256];
extern const uint16_t FoldBlocks[][256];
// Character classes: ClassBlocks[ClassIndex[high byte]][low byte].
extern const uint8_t ClassIndex[256];
extern const uint8_t ClassBlocks[][256];

[[noreturn]] void RaiseBadFold(std::u16string_view Method, TStrFold Fold);

inline bool IsValidFold(TStrFold Fold) {
    return static_cast<uint8_t>(Fold) <= static_cast<uint8_t>(TStrFold::Unicode);
}

inline void CheckFold(std::u16string_view Method, TStrFold Fold) {
    if (!IsValidFold(Fold)) [[unlikely]]
        RaiseBadFold(Method, Fold);
}
} // namespace KTStrDetail

inline char16_t FoldAsciiChar(char16_t C) {
    return static_cast<uint16_t>(C - u'A') < 26u ? static_cast<char16_t>(C + 32) : C;
}

inline char16_t FoldUnicodeChar(char16_t C) {
    if (C < 128)
        return FoldAsciiChar(C);
    const uint8_t Block = KTStrDetail::FoldIndex[C >> 8];
    return Block == 0 ? C : static_cast<char16_t>(KTStrDetail::FoldBlocks[Block - 1][C & 0xFF]);
}

inline char16_t FoldChar(char16_t C, TStrFold Fold) {
    switch (Fold) {
    case TStrFold::None:
        return C;
    case TStrFold::Ascii:
        return FoldAsciiChar(C);
    case TStrFold::Unicode:
        return FoldUnicodeChar(C);
    }
    KTStrDetail::RaiseBadFold(u"FoldChar", Fold);
}

// The class of a character: its general category numbered alphabetically (Cc 0, Cf 1, Cn 2, Co 3,
// Cs 4, Ll 5, Lm 6, Lo 7, Lt 8, Lu 9, Mc 10, Me 11, Mn 12, Nd 13, Nl 14, No 15, Pc 16, Pd 17,
// Pe 18, Pf 19, Pi 20, Po 21, Ps 22, Sc 23, Sk 24, Sm 25, So 26, Zl 27, Zp 28, Zs 29); U+0009 to
// U+000D and U+0085 are 31, the high surrogates U+D800 to U+DBFF are 30.
inline uint8_t CharClass(char16_t C) {
    return KTStrDetail::ClassBlocks[KTStrDetail::ClassIndex[C >> 8]][C & 0xFF];
}

namespace KTStr {

// Equal length and equal folded code units.
bool Same(std::u16string_view A, std::u16string_view B, TStrFold Fold);
// Sign orders A against B; the magnitude is a code-unit or length difference (see CompareLen).
int32_t Compare(std::u16string_view A, std::u16string_view B, TStrFold Fold);
// Over the shorter length, the difference of the first folded code units that differ; when all
// agree, LenA - LenB.
int32_t CompareLen(const char16_t* A, int32_t LenA, const char16_t* B, int32_t LenB, TStrFold Fold);
// Human order: digit runs compare by value (a2 < a10), more leading zeros sort later (a1 < a01).
int32_t CompareNatural(std::u16string_view A, std::u16string_view B, TStrFold Fold);

// The first 1-based position at or after Start where SubStr occurs under the fold; 0 when absent,
// when Start is below 1 or when SubStr is empty.
int32_t Pos(std::u16string_view SubStr, std::u16string_view S, int32_t Start, TStrFold Fold);
// True for an empty prefix or suffix.
bool StartsWith(std::u16string_view S, std::u16string_view Prefix, TStrFold Fold);
bool EndsWith(std::u16string_view S, std::u16string_view Suffix, TStrFold Fold);
// False for an empty substring.
bool Contains(std::u16string_view S, std::u16string_view SubStr, TStrFold Fold);

} // namespace KTStr

// How many leading code units of A and B agree under the fold, at most Count.
int32_t ScanCommonPrefix(const char16_t* A, const char16_t* B, int32_t Count, TStrFold Fold);
int32_t CommonPrefixLength(std::u16string_view A, std::u16string_view B, TStrFold Fold);
// A cut to the common prefix of A and B.
std::u16string CommonPrefix(std::u16string_view A, std::u16string_view B, TStrFold Fold);

// Delete the affix when S has it; an empty affix is never found. True when deleted.
bool RemovePrefix(std::u16string& S, std::u16string_view Prefix, TStrFold Fold);
bool RemoveSuffix(std::u16string& S, std::u16string_view Suffix, TStrFold Fold);

bool ContainsAnyChar(std::u16string_view S, const TCharSet& Chars);
// True for an empty string.
bool AllCharsIn(std::u16string_view S, const TCharSet& Chars);

// #0 for an empty string.
inline char16_t FirstChar(std::u16string_view S) {
    return S.empty() ? u'\0' : S.front();
}
inline char16_t LastChar(std::u16string_view S) {
    return S.empty() ? u'\0' : S.back();
}

// Lines end at CR, LF or CR LF; the text after the last break is a line when non-empty.
std::vector<std::u16string> SplitLines(std::u16string_view Text, bool SkipEmpty);
