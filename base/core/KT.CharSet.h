#pragma once
// Sets of UTF-16 code units: a bitmap for ASCII and a list of ranges for U+0080 to U+FFFF.
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <vector>

// An inclusive range of characters.
struct TCharRange {
    char16_t Lo = 0;
    char16_t Hi = 0;

    void Init(char16_t ALo, char16_t AHi) {
        Lo = ALo;
        Hi = AHi;
    }
    static TCharRange From(char16_t ALo, char16_t AHi) { return TCharRange{ALo, AHi}; }
    friend bool operator==(const TCharRange&, const TCharRange&) = default;
};

// A set of bytes (256 bits).
class TByteSet {
public:
    constexpr TByteSet() = default;
    constexpr TByteSet(std::initializer_list<uint8_t> Bytes) {
        for (uint8_t B : Bytes)
            Include(B);
    }
    // The bytes Lo to Hi; empty when Hi is below Lo.
    static constexpr TByteSet Range(uint8_t Lo, uint8_t Hi) {
        TByteSet Result;
        for (int B = Lo; B <= Hi; ++B)
            Result.Include(static_cast<uint8_t>(B));
        return Result;
    }

    constexpr bool Contains(uint8_t B) const { return (FBits[B >> 6] >> (B & 63)) & 1; }
    constexpr void Include(uint8_t B) { FBits[B >> 6] |= uint64_t(1) << (B & 63); }
    constexpr void Exclude(uint8_t B) { FBits[B >> 6] &= ~(uint64_t(1) << (B & 63)); }
    constexpr bool IsEmpty() const { return (FBits[0] | FBits[1] | FBits[2] | FBits[3]) == 0; }
    friend bool operator==(const TByteSet&, const TByteSet&) = default;

private:
    uint64_t FBits[4] = {};
};

// A set of characters U+0000 to U+FFFF. A plain value: copies never share changes.
//
// Invariants: FAscii holds the members below 128; FRanges holds the members from 128 on, sorted
// by Lo, non-overlapping and never adjacent (at least one non-member between two ranges), so two
// sets are equal exactly when their bitmaps and range lists are.
class TCharSet {
public:
    // Characters 0-63 in the first word, 64-127 in the second.
    struct TAsciiBits {
        uint64_t Lo = 0;
        uint64_t Hi = 0;
        friend bool operator==(const TAsciiBits&, const TAsciiBits&) = default;
    };

    // Walks the members in ascending order: MoveNext, then Current. Also the iterator of range-for.
    class TEnumerator {
    public:
        explicit TEnumerator(const TCharSet* Set) : FSet(Set) {}
        bool MoveNext();
        char16_t Current() const { return static_cast<char16_t>(FCurrent); }

        char16_t operator*() const { return Current(); }
        TEnumerator& operator++() {
            FAtEnd = !MoveNext();
            return *this;
        }
        bool operator==(std::default_sentinel_t) const { return FAtEnd; }

    private:
        bool MoveNextAscii();

        const TCharSet* FSet;
        int32_t FRangeIndex = -1; // -1 while in the ASCII part
        int32_t FCurrent = -1;    // -1 before the first member
        int32_t FRangeEnd = -1;
        bool FAtEnd = false;
    };

    TCharSet() = default;
    TCharSet(const TByteSet& Bytes) : TCharSet(FromByteSet(Bytes)) {}
    TCharSet(std::initializer_list<char16_t> Chars);
    TCharSet(char16_t C);
    TCharSet(TCharRange Range);
    TCharSet(std::initializer_list<TCharRange> Ranges);
    TCharSet(const std::vector<TCharRange>& Ranges);
    // The set of the characters of S.
    explicit TCharSet(std::u16string_view S);

    static TCharSet FromByteSet(const TByteSet& Bytes);
    // Every character U+0000 to U+FFFF whose class (CharClass) has its bit set in ClassMask.
    static TCharSet FromClasses(uint32_t ClassMask);

    bool Contains(char16_t C) const;
    bool IsEmpty() const { return FAscii.Lo == 0 && FAscii.Hi == 0 && FRanges.empty(); }
    const std::vector<TCharRange>& Ranges() const { return FRanges; }
    const TAsciiBits& AsciiBits() const { return FAscii; }

    void Include(char16_t C);
    void Exclude(char16_t C);

    TCharSet Union(const TCharSet& Other) const;
    TCharSet Union(char16_t C) const;
    TCharSet Union(const TByteSet& Bytes) const { return Union(FromByteSet(Bytes)); }
    TCharSet Intersect(const TCharSet& Other) const;
    TCharSet Intersect(char16_t C) const { return Contains(C) ? TCharSet(C) : TCharSet(); }
    TCharSet Intersect(const TByteSet& Bytes) const { return Intersect(FromByteSet(Bytes)); }
    TCharSet Subtract(const TCharSet& Other) const;
    TCharSet Subtract(char16_t C) const;
    TCharSet Subtract(const TByteSet& Bytes) const { return Subtract(FromByteSet(Bytes)); }
    TCharSet Complement() const;

    // The enumerator refers to the set: no enumerators of temporaries.
    TEnumerator GetEnumerator() const& { return TEnumerator(this); }
    TEnumerator GetEnumerator() const&& = delete;
    TEnumerator begin() const& { return ++GetEnumerator(); }
    TEnumerator begin() const&& = delete;
    std::default_sentinel_t end() const { return {}; }

    friend TCharSet operator+(const TCharSet& A, const TCharSet& B) { return A.Union(B); }
    friend TCharSet operator*(const TCharSet& A, const TCharSet& B) { return A.Intersect(B); }
    friend TCharSet operator-(const TCharSet& A, const TCharSet& B) { return A.Subtract(B); }
    TCharSet& operator+=(const TCharSet& Other) { return *this = Union(Other); }
    TCharSet& operator*=(const TCharSet& Other) { return *this = Intersect(Other); }
    TCharSet& operator-=(const TCharSet& Other) { return *this = Subtract(Other); }
    friend bool operator==(const TCharSet&, const TCharSet&) = default;

private:
    // Sorts the collected ranges by Lo and merges overlapping and adjacent ones.
    void NormalizeRanges();
    void AddAscii(char16_t C) { (C < 64 ? FAscii.Lo : FAscii.Hi) |= uint64_t(1) << (C & 63); }
    // Adds Lo..Hi: the ASCII part to the bitmap, the rest as a range (unsorted until normalized).
    void CollectRange(char16_t Lo, char16_t Hi);

    TAsciiBits FAscii;
    std::vector<TCharRange> FRanges;
};

// Named sets, each built once.
const TCharSet& CharSetAll();
const TCharSet& CharSetApostrophes();
const TCharSet& CharSetDoubleQuotes();
const TCharSet& CharSetLineBreaks();
// Letters (classes 5 to 9) and decimal digits (class 13).
const TCharSet& CharSetAlphaNumeric();
// Line, paragraph and space separators and the whitespace controls (classes 27, 28, 29, 31).
const TCharSet& CharSetWhitespace();
