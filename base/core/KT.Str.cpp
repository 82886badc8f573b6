#include "base/core/KT.Str.h"

#include "base/core/KT.CharSet.h"
#include "base/core/KT.Exceptions.h"

#include <algorithm>

#include "base/core/KT.UnicodeTables.inc"

namespace KTStrDetail {

void RaiseBadFold(std::u16string_view Method, TStrFold Fold) {
    RaiseUnhandledCase(Method, Fold);
}

} // namespace KTStrDetail

namespace {

using KTStrDetail::CheckFold;

// The fold as a type, so that the loops below are compiled once per fold without a switch inside.
struct TNoFold {
    static char16_t Fold(char16_t C) { return C; }
};
struct TAsciiFold {
    static char16_t Fold(char16_t C) { return FoldAsciiChar(C); }
};
struct TUnicodeFold {
    static char16_t Fold(char16_t C) { return FoldUnicodeChar(C); }
};

// Calls Body with the fold type of a checked fold value.
template <class TBody>
decltype(auto) WithFold(TStrFold Fold, TBody&& Body) {
    switch (Fold) {
    case TStrFold::Ascii:
        return Body(TAsciiFold{});
    case TStrFold::Unicode:
        return Body(TUnicodeFold{});
    default:
        return Body(TNoFold{});
    }
}

template <class F>
bool EqualFolded(const char16_t* A, const char16_t* B, size_t Count) {
    for (size_t I = 0; I < Count; ++I)
        if (A[I] != B[I] && F::Fold(A[I]) != F::Fold(B[I]))
            return false;
    return true;
}

// Equality of two views of the same length under a checked fold.
bool EqualUnder(TStrFold Fold, std::u16string_view A, std::u16string_view B) {
    if (Fold == TStrFold::None)
        return A == B;
    return WithFold(Fold, [&](auto F) { return EqualFolded<decltype(F)>(A.data(), B.data(), A.size()); });
}

template <class F>
int32_t CompareFolded(const char16_t* A, int32_t LenA, const char16_t* B, int32_t LenB) {
    const int32_t Count = std::min(LenA, LenB);
    for (int32_t I = 0; I < Count; ++I) {
        if (A[I] == B[I])
            continue;
        const char16_t FA = F::Fold(A[I]);
        const char16_t FB = F::Fold(B[I]);
        if (FA != FB)
            return static_cast<int32_t>(FA) - static_cast<int32_t>(FB);
    }
    return LenA - LenB;
}

template <class F>
int32_t ScanFolded(const char16_t* A, const char16_t* B, int32_t Count) {
    int32_t I = 0;
    while (I < Count && (A[I] == B[I] || F::Fold(A[I]) == F::Fold(B[I])))
        ++I;
    return I;
}

// Pos over a checked fold, Start already known to be >= 1 and SubStr non-empty.
template <class F>
int32_t PosFolded(std::u16string_view SubStr, std::u16string_view S, size_t From) {
    std::u16string Pattern(SubStr);
    for (char16_t& C : Pattern)
        C = F::Fold(C);
    const char16_t First = Pattern[0];
    for (size_t I = From; I + Pattern.size() <= S.size(); ++I) {
        if (F::Fold(S[I]) != First)
            continue;
        size_t J = 1;
        while (J < Pattern.size() && F::Fold(S[I + J]) == Pattern[J])
            ++J;
        if (J == Pattern.size())
            return static_cast<int32_t>(I + 1);
    }
    return 0;
}

int32_t ViewLength(std::u16string_view S) {
    return static_cast<int32_t>(S.size());
}

bool IsDigit(char16_t C) {
    return C >= u'0' && C <= u'9';
}

// One digit run of a natural comparison: its leading zeros and its significant digits.
struct TDigitRun {
    size_t Zeros = 0;
    std::u16string_view Digits;
};

TDigitRun ScanDigitRun(std::u16string_view S, size_t& I) {
    TDigitRun Run;
    const size_t Start = I;
    while (I < S.size() && S[I] == u'0')
        ++I;
    Run.Zeros = I - Start;
    const size_t DigitStart = I;
    while (I < S.size() && IsDigit(S[I]))
        ++I;
    Run.Digits = S.substr(DigitStart, I - DigitStart);
    return Run;
}

// Compares two digit runs by value; on equal values records the first leading-zero tie-break.
int32_t CompareDigitRuns(const TDigitRun& A, const TDigitRun& B, int32_t& TieBreak) {
    if (A.Digits.size() != B.Digits.size())
        return static_cast<int32_t>(A.Digits.size()) - static_cast<int32_t>(B.Digits.size());
    for (size_t K = 0; K < A.Digits.size(); ++K)
        if (A.Digits[K] != B.Digits[K])
            return static_cast<int32_t>(A.Digits[K]) - static_cast<int32_t>(B.Digits[K]);
    if (TieBreak == 0)
        TieBreak = static_cast<int32_t>(A.Zeros) - static_cast<int32_t>(B.Zeros);
    return 0;
}

template <class F>
int32_t CompareNaturalFolded(std::u16string_view A, std::u16string_view B) {
    size_t I = 0, J = 0;
    int32_t TieBreak = 0;
    while (I < A.size() && J < B.size()) {
        if (IsDigit(A[I]) && IsDigit(B[J])) {
            const TDigitRun RunA = ScanDigitRun(A, I);
            const TDigitRun RunB = ScanDigitRun(B, J);
            if (const int32_t Result = CompareDigitRuns(RunA, RunB, TieBreak))
                return Result;
            continue;
        }
        const char16_t FA = F::Fold(A[I]);
        const char16_t FB = F::Fold(B[J]);
        if (FA != FB)
            return static_cast<int32_t>(FA) - static_cast<int32_t>(FB);
        ++I;
        ++J;
    }
    const int32_t Rest = static_cast<int32_t>(A.size() - I) - static_cast<int32_t>(B.size() - J);
    return Rest != 0 ? Rest : TieBreak;
}

bool SameInstance(std::u16string_view A, std::u16string_view B) {
    return A.data() == B.data() && A.size() == B.size();
}

} // namespace

namespace KTStr {

bool Same(std::u16string_view A, std::u16string_view B, TStrFold Fold) {
    CheckFold(u"KTStr.Same", Fold);
    return A.size() == B.size() && EqualUnder(Fold, A, B);
}

int32_t Compare(std::u16string_view A, std::u16string_view B, TStrFold Fold) {
    CheckFold(u"KTStr.Compare", Fold);
    if (Fold != TStrFold::None && SameInstance(A, B))
        return 0;
    return CompareLen(A.data(), ViewLength(A), B.data(), ViewLength(B), Fold);
}

int32_t CompareLen(const char16_t* A, int32_t LenA, const char16_t* B, int32_t LenB, TStrFold Fold) {
    CheckFold(u"KTStr.CompareLen", Fold);
    return WithFold(Fold, [&](auto F) { return CompareFolded<decltype(F)>(A, LenA, B, LenB); });
}

int32_t CompareNatural(std::u16string_view A, std::u16string_view B, TStrFold Fold) {
    CheckFold(u"KTStr.CompareNatural", Fold);
    if (SameInstance(A, B))
        return 0;
    return WithFold(Fold, [&](auto F) { return CompareNaturalFolded<decltype(F)>(A, B); });
}

int32_t Pos(std::u16string_view SubStr, std::u16string_view S, int32_t Start, TStrFold Fold) {
    CheckFold(u"KTStr.Pos", Fold);
    if (Start < 1 || SubStr.empty() || static_cast<size_t>(Start - 1) >= S.size())
        return 0;
    const size_t From = static_cast<size_t>(Start - 1);
    if (Fold == TStrFold::None) {
        const size_t Found = S.find(SubStr, From);
        return Found == std::u16string_view::npos ? 0 : static_cast<int32_t>(Found + 1);
    }
    return WithFold(Fold, [&](auto F) { return PosFolded<decltype(F)>(SubStr, S, From); });
}

bool StartsWith(std::u16string_view S, std::u16string_view Prefix, TStrFold Fold) {
    CheckFold(u"KTStr.StartsWith", Fold);
    return Prefix.size() <= S.size() && EqualUnder(Fold, S.substr(0, Prefix.size()), Prefix);
}

bool EndsWith(std::u16string_view S, std::u16string_view Suffix, TStrFold Fold) {
    CheckFold(u"KTStr.EndsWith", Fold);
    return Suffix.size() <= S.size() && EqualUnder(Fold, S.substr(S.size() - Suffix.size()), Suffix);
}

bool Contains(std::u16string_view S, std::u16string_view SubStr, TStrFold Fold) {
    CheckFold(u"KTStr.Contains", Fold);
    return Pos(SubStr, S, 1, Fold) > 0;
}

} // namespace KTStr

int32_t ScanCommonPrefix(const char16_t* A, const char16_t* B, int32_t Count, TStrFold Fold) {
    CheckFold(u"ScanCommonPrefix", Fold);
    return WithFold(Fold, [&](auto F) { return ScanFolded<decltype(F)>(A, B, Count); });
}

int32_t CommonPrefixLength(std::u16string_view A, std::u16string_view B, TStrFold Fold) {
    return ScanCommonPrefix(A.data(), B.data(), std::min(ViewLength(A), ViewLength(B)), Fold);
}

std::u16string CommonPrefix(std::u16string_view A, std::u16string_view B, TStrFold Fold) {
    return std::u16string(A.substr(0, static_cast<size_t>(CommonPrefixLength(A, B, Fold))));
}

bool RemovePrefix(std::u16string& S, std::u16string_view Prefix, TStrFold Fold) {
    if (Prefix.empty() || !KTStr::StartsWith(S, Prefix, Fold))
        return false;
    S.erase(0, Prefix.size());
    return true;
}

bool RemoveSuffix(std::u16string& S, std::u16string_view Suffix, TStrFold Fold) {
    if (Suffix.empty() || !KTStr::EndsWith(S, Suffix, Fold))
        return false;
    S.resize(S.size() - Suffix.size());
    return true;
}

bool ContainsAnyChar(std::u16string_view S, const TCharSet& Chars) {
    return std::any_of(S.begin(), S.end(), [&](char16_t C) { return Chars.Contains(C); });
}

bool AllCharsIn(std::u16string_view S, const TCharSet& Chars) {
    return std::all_of(S.begin(), S.end(), [&](char16_t C) { return Chars.Contains(C); });
}

std::vector<std::u16string> SplitLines(std::u16string_view Text, bool SkipEmpty) {
    std::vector<std::u16string> Lines;
    size_t Start = 0;
    for (size_t I = 0; I < Text.size(); ++I) {
        const char16_t C = Text[I];
        if (C != u'\r' && C != u'\n')
            continue;
        if (!SkipEmpty || I > Start)
            Lines.emplace_back(Text.substr(Start, I - Start));
        if (C == u'\r' && I + 1 < Text.size() && Text[I + 1] == u'\n')
            ++I;
        Start = I + 1;
    }
    if (Start < Text.size())
        Lines.emplace_back(Text.substr(Start));
    return Lines;
}
