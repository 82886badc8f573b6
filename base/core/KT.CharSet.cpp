/*
 * Builds, queries, walks and combines sets of UTF-16 code units. The list and string constructors
 * gather input in any order through CollectRange, and NormalizeRanges then restores the sorted,
 * gap-separated list that lookups and set operations rely on. Code that already produces ranges in
 * ascending order appends them directly and skips the sort. Set operations use plain bit logic on
 * the two bitmap words and sweep the range lists from low to high.
 */
#include "base/core/KT.CharSet.h"

#include "base/core/KT.Str.h"

#include <algorithm>
#include <bit>

namespace {

constexpr int32_t FirstRangeChar = 128;
constexpr int32_t LastCharCode = 0xFFFF;

TCharRange MakeRange(int32_t Lo, int32_t Hi) {
    return TCharRange::From(static_cast<char16_t>(Lo), static_cast<char16_t>(Hi));
}

// Appends Range to ranges sorted by Lo, merging it into the last one when they overlap or touch.
void AppendCoalesced(std::vector<TCharRange>& Ranges, const TCharRange& Range) {
    // Only the last range is compared, so callers must supply ranges in ascending order of Lo. The
    // sum is taken in 32 bits: one past 0xFFFF has to be 0x10000, not 0.
    if (!Ranges.empty() && Range.Lo <= int32_t(Ranges.back().Hi) + 1) {
        // The new range may lie inside the last one: 200..300 followed by 210..220 must keep 300.
        Ranges.back().Hi = std::max(Ranges.back().Hi, Range.Hi);
        return;
    }
    Ranges.push_back(Range);
}

// The first range whose Lo is above C.
std::vector<TCharRange>::const_iterator RangeAfter(const std::vector<TCharRange>& Ranges, char16_t C) {
    return std::upper_bound(Ranges.begin(), Ranges.end(), C,
                            [](char16_t Value, const TCharRange& R) { return Value < R.Lo; });
}

// Clears the bits below Lo from a mask reaching up to Hi: Lo 2 and Hi 4 give 31 & ~3 = 28. Hi 63
// is handled apart because shifting a 64-bit word by 64 is undefined.
uint64_t AsciiMask(int32_t Lo, int32_t Hi) {
    // Bits Lo..Hi of one word, 0 <= Lo <= Hi <= 63.
    const uint64_t UpToHi = Hi == 63 ? ~uint64_t(0) : (uint64_t(1) << (Hi + 1)) - 1;
    return UpToHi & ~((uint64_t(1) << Lo) - 1);
}

} // namespace

// --- TEnumerator ---

bool TCharSet::TEnumerator::MoveNextAscii() {
    // FCurrent starts at -1, so the first search begins at bit 0. Shifting out the bits already
    // passed turns the trailing zero count into the distance to the next member: with bits 3 and
    // 10 set and FCurrent 3, Next is 4, Rest has 6 trailing zeros and the answer is 10.
    int32_t Next = FCurrent + 1;
    if (Next < 64) {
        if (const uint64_t Rest = FSet->FAscii.Lo >> Next) {
            FCurrent = Next + std::countr_zero(Rest);
            return true;
        }
        Next = 64;
    }
    if (Next < 128) {
        if (const uint64_t Rest = FSet->FAscii.Hi >> (Next - 64)) {
            FCurrent = Next + std::countr_zero(Rest);
            return true;
        }
    }
    return false;
}

// FRangeIndex carries the state: negative while the bitmap is walked, then the index of the
// current range, and finally the range count, where further calls keep answering false.
bool TCharSet::TEnumerator::MoveNext() {
    const auto Count = static_cast<int32_t>(FSet->FRanges.size());
    if (FRangeIndex < 0) {
        if (MoveNextAscii())
            return true;
        FRangeIndex = 0;
    } else if (FRangeIndex < Count && FCurrent < FRangeEnd) {
        ++FCurrent;
        return true;
    } else if (FRangeIndex < Count) {
        ++FRangeIndex;
    }
    if (FRangeIndex >= Count)
        return false;
    FCurrent = FSet->FRanges[FRangeIndex].Lo;
    FRangeEnd = FSet->FRanges[FRangeIndex].Hi;
    return true;
}

// --- construction ---

TCharSet::TCharSet(std::initializer_list<char16_t> Chars) {
    for (char16_t C : Chars)
        CollectRange(C, C);
    NormalizeRanges();
}

TCharSet::TCharSet(char16_t C) {
    Include(C);
}

TCharSet::TCharSet(TCharRange Range) {
    // A single range needs no normalizing; one with Hi below Lo leaves the set empty.
    CollectRange(Range.Lo, Range.Hi);
}

TCharSet::TCharSet(std::initializer_list<TCharRange> Ranges) {
    for (const TCharRange& R : Ranges)
        CollectRange(R.Lo, R.Hi);
    NormalizeRanges();
}

TCharSet::TCharSet(const std::vector<TCharRange>& Ranges) {
    FRanges.reserve(Ranges.size());
    for (const TCharRange& R : Ranges)
        CollectRange(R.Lo, R.Hi);
    NormalizeRanges();
}

TCharSet::TCharSet(std::u16string_view S) {
    for (char16_t C : S)
        CollectRange(C, C);
    NormalizeRanges();
}

TCharSet TCharSet::FromByteSet(const TByteSet& Bytes) {
    TCharSet Result;
    for (int32_t B = 0; B < FirstRangeChar; ++B)
        if (Bytes.Contains(static_cast<uint8_t>(B)))
            Result.AddAscii(static_cast<char16_t>(B));
    // Bytes come in ascending order and neighbours fuse on arrival, so the list ends up normalized
    // without a sort.
    for (int32_t B = FirstRangeChar; B < 256; ++B)
        if (Bytes.Contains(static_cast<uint8_t>(B)))
            AppendCoalesced(Result.FRanges, MakeRange(B, B));
    return Result;
}

TCharSet TCharSet::FromClasses(uint32_t ClassMask) {
    TCharSet Result;
    // The counter is wider than char16_t, which would wrap from 0xFFFF to 0 and never end the
    // loop.
    for (int32_t C = 0; C <= LastCharCode; ++C) {
        const auto Ch = static_cast<char16_t>(C);
        if (((ClassMask >> CharClass(Ch)) & 1) == 0)
            continue;
        if (C < FirstRangeChar)
            Result.AddAscii(Ch);
        else
            AppendCoalesced(Result.FRanges, MakeRange(C, C));
    }
    return Result;
}

// Splits the range at 64 and 128: 0x30..0x100 sets bits 48 to 63 of the low word and the whole
// high word, and adds the range 0x80..0x100.
void TCharSet::CollectRange(char16_t Lo, char16_t Hi) {
    if (Hi < Lo)
        return;
    const int32_t AsciiHi = std::min<int32_t>(Hi, FirstRangeChar - 1);
    if (Lo < 64)
        FAscii.Lo |= AsciiMask(Lo, std::min<int32_t>(AsciiHi, 63));
    if (Lo < FirstRangeChar && AsciiHi >= 64)
        FAscii.Hi |= AsciiMask(std::max<int32_t>(Lo, 64) - 64, AsciiHi - 64);
    if (Hi >= FirstRangeChar) {
        if (FRanges.size() == FRanges.capacity())
            FRanges.reserve(std::max<size_t>(8, FRanges.size() * 2));
        FRanges.push_back(MakeRange(std::max<int32_t>(Lo, FirstRangeChar), Hi));
    }
}

void TCharSet::NormalizeRanges() {
    std::stable_sort(FRanges.begin(), FRanges.end(),
                     [](const TCharRange& A, const TCharRange& B) { return A.Lo < B.Lo; });
    std::vector<TCharRange> Merged;
    Merged.reserve(FRanges.size());
    for (const TCharRange& R : FRanges)
        AppendCoalesced(Merged, R);
    FRanges = std::move(Merged);
}

// --- members ---

bool TCharSet::Contains(char16_t C) const {
    if (C < FirstRangeChar)
        return ((C < 64 ? FAscii.Lo : FAscii.Hi) >> (C & 63)) & 1;
    // Ranges do not overlap, so only the last one starting at or below C can hold it. With
    // 200..210 and 300..310, both 205 and 250 lead to the first range, whose Hi admits 205 but not
    // 250.
    const auto After = RangeAfter(FRanges, C);
    return After != FRanges.begin() && std::prev(After)->Hi >= C;
}

void TCharSet::Include(char16_t C) {
    if (C < FirstRangeChar) {
        AddAscii(C);
        return;
    }
    const auto Index = RangeAfter(FRanges, C) - FRanges.begin();
    TCharRange* Prev = Index > 0 ? &FRanges[Index - 1] : nullptr;
    if (Prev && Prev->Hi >= C)
        return;
    // Joining neighbours keeps the ranges non-adjacent: 205 added to 200..204 and 206..210 must
    // give the one range 200..210, or equal sets would compare as different.
    const bool JoinsPrev = Prev && int32_t(Prev->Hi) + 1 == C;
    const bool JoinsNext = Index < std::ssize(FRanges) && int32_t(FRanges[Index].Lo) == C + 1;
    if (JoinsPrev && JoinsNext) {
        Prev->Hi = FRanges[Index].Hi;
        FRanges.erase(FRanges.begin() + Index);
    } else if (JoinsPrev) {
        Prev->Hi = C;
    } else if (JoinsNext) {
        FRanges[Index].Lo = C;
    } else {
        FRanges.insert(FRanges.begin() + Index, MakeRange(C, C));
    }
}

void TCharSet::Exclude(char16_t C) {
    if (C < FirstRangeChar) {
        (C < 64 ? FAscii.Lo : FAscii.Hi) &= ~(uint64_t(1) << (C & 63));
        return;
    }
    // The range that may hold C, or -1 when none starts at or below it.
    const auto Index = RangeAfter(FRanges, C) - FRanges.begin() - 1;
    if (Index < 0 || FRanges[Index].Hi < C)
        return;
    TCharRange& R = FRanges[Index];
    if (R.Lo == R.Hi) {
        FRanges.erase(FRanges.begin() + Index);
    } else if (R.Lo == C) {
        ++R.Lo;
    } else if (R.Hi == C) {
        --R.Hi;
    } else {
        // Taking 205 out of 200..210 leaves 200..204 and 206..210. Upper is made while R.Hi still
        // holds the old end, and R must not be used after the insert, which may move the storage.
        const TCharRange Upper = MakeRange(C + 1, R.Hi);
        R.Hi = static_cast<char16_t>(C - 1);
        FRanges.insert(FRanges.begin() + Index + 1, Upper);
    }
}

// --- set operations ---

TCharSet TCharSet::Union(const TCharSet& Other) const {
    if (Other.IsEmpty())
        return *this;
    if (IsEmpty())
        return Other;
    TCharSet Result;
    Result.FAscii = {FAscii.Lo | Other.FAscii.Lo, FAscii.Hi | Other.FAscii.Hi};
    Result.FRanges.reserve(FRanges.size() + Other.FRanges.size());
    auto A = FRanges.begin(), B = Other.FRanges.begin();
    while (A != FRanges.end() || B != Other.FRanges.end()) {
        // Taking the lower Lo each time gives AppendCoalesced the ascending order it needs:
        // 200..210 with 205..220 and 221..230 becomes 200..230.
        const bool TakeA = B == Other.FRanges.end() || (A != FRanges.end() && A->Lo <= B->Lo);
        AppendCoalesced(Result.FRanges, TakeA ? *A++ : *B++);
    }
    return Result;
}

TCharSet TCharSet::Union(char16_t C) const {
    TCharSet Result(*this);
    Result.Include(C);
    return Result;
}

TCharSet TCharSet::Intersect(const TCharSet& Other) const {
    TCharSet Result;
    if (IsEmpty() || Other.IsEmpty())
        return Result;
    Result.FAscii = {FAscii.Lo & Other.FAscii.Lo, FAscii.Hi & Other.FAscii.Hi};
    auto A = FRanges.begin(), B = Other.FRanges.begin();
    while (A != FRanges.end() && B != Other.FRanges.end()) {
        const char16_t Lo = std::max(A->Lo, B->Lo);
        const char16_t Hi = std::min(A->Hi, B->Hi);
        if (Lo <= Hi)
            Result.FRanges.push_back(TCharRange::From(Lo, Hi));
        // The range that ends first cannot meet anything later in the other list. 200..210 against
        // 205..207 and 209..220 gives 205..207 and 209..210; a gap in one operand separates the
        // pieces, so they need no merging.
        if (A->Hi < B->Hi)
            ++A;
        else
            ++B;
    }
    return Result;
}

TCharSet TCharSet::Subtract(const TCharSet& Other) const {
    if (IsEmpty())
        return TCharSet();
    if (Other.IsEmpty())
        return *this;
    TCharSet Result;
    Result.FAscii = {FAscii.Lo & ~Other.FAscii.Lo, FAscii.Hi & ~Other.FAscii.Hi};
    const std::vector<TCharRange>& Cuts = Other.FRanges;
    size_t First = 0; // the first cut that may still reach the current range
    for (const TCharRange& R : FRanges) {
        int32_t Rest = R.Lo; // the first character of R not yet decided
        while (First < Cuts.size() && Cuts[First].Hi < Rest)
            ++First;
        // First stays put while K runs on, because one cut can reach into several ranges. Cuts
        // 203..204 and 208..250 leave 200..202 and 205..207 of 200..210; the second cut then also
        // shortens a range 240..260 to 251..260.
        for (size_t K = First; K < Cuts.size() && Cuts[K].Lo <= R.Hi && Rest <= R.Hi; ++K) {
            if (Cuts[K].Lo > Rest)
                Result.FRanges.push_back(MakeRange(Rest, Cuts[K].Lo - 1));
            Rest = std::max<int32_t>(Rest, int32_t(Cuts[K].Hi) + 1);
        }
        if (Rest <= R.Hi)
            Result.FRanges.push_back(MakeRange(Rest, R.Hi));
    }
    return Result;
}

TCharSet TCharSet::Subtract(char16_t C) const {
    TCharSet Result(*this);
    Result.Exclude(C);
    return Result;
}

TCharSet TCharSet::Complement() const {
    if (IsEmpty())
        return CharSetAll();
    TCharSet Result;
    Result.FAscii = {~FAscii.Lo, ~FAscii.Hi};
    int32_t Next = FirstRangeChar; // the first character not yet covered
    for (const TCharRange& R : FRanges) {
        if (R.Lo > Next)
            Result.FRanges.push_back(MakeRange(Next, R.Lo - 1));
        Next = int32_t(R.Hi) + 1;
    }
    // After a range ending at 0xFFFF, Next is 0x10000 and no tail is left. For 200..210 alone the
    // ranges become 128..199 and 211..0xFFFF.
    if (Next <= LastCharCode)
        Result.FRanges.push_back(MakeRange(Next, LastCharCode));
    return Result;
}

// --- named sets ---

const TCharSet& CharSetAll() {
    static const TCharSet Set(TCharRange::From(0, 0xFFFF));
    return Set;
}

const TCharSet& CharSetApostrophes() {
    // U+02BB and U+02BC fuse into one range, as do U+2018 to U+201A; the first two characters go
    // to the bitmap.
    static const TCharSet Set{u'\u0027', u'\u0060', u'\u02BB', u'\u02BC', u'\u2018', u'\u2019', u'\u201A'};
    return Set;
}

const TCharSet& CharSetDoubleQuotes() {
    static const TCharSet Set{u'\u0022', u'\u00AB', u'\u00BB', u'\u201C', u'\u201D', u'\u201E'};
    return Set;
}

const TCharSet& CharSetLineBreaks() {
    static const TCharSet Set{u'\u000A', u'\u000B', u'\u000C', u'\u000D', u'\u0085', u'\u2028'};
    return Set;
}

const TCharSet& CharSetAlphaNumeric() {
    // 0x3E0 is 32 + 64 + 128 + 256 + 512, bits 5 to 9. The first call tests all 65536 characters;
    // later calls return the finished set.
    static const TCharSet Set = TCharSet::FromClasses(0x3E0u | (1u << 13));
    return Set;
}

const TCharSet& CharSetWhitespace() {
    static const TCharSet Set = TCharSet::FromClasses((1u << 27) | (1u << 28) | (1u << 29) | (1u << 31));
    return Set;
}
