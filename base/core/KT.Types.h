#pragma once
// Small types shared by the collections, comparers and services: the comparer and hasher
// interfaces, the key/value pair, the three-valued flag, enumeration flag sets, time-out
// arithmetic on the millisecond tick, and a few integer and digit helpers.
#include "base/core/KT.Disposable.h"
#include "base/core/KT.TypInfo.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

// Orders two values: negative, 0 or positive.
template <class T>
class IComparer : public virtual IInterface {
public:
    virtual int32_t Compare(const T& Left, const T& Right) const = 0;
};

// Equality and hash code of keys. Hash codes are unsigned: the tables mix and mask them as bits,
// and unsigned arithmetic wraps without undefined behaviour.
template <class T>
class IHasher : public virtual IInterface {
public:
    virtual bool Equals(const T& Left, const T& Right) const = 0;
    virtual uint32_t GetHashCode(const T& Value) const = 0;
};

// Raw bytes: stream buffers, blobs, digests.
using TBytes = std::vector<uint8_t>;

// The element of map enumeration.
template <class K, class V>
struct TPair {
    K Key;
    V Value;

    friend bool operator==(const TPair&, const TPair&) = default;
};

// Note: the X11 headers define True and False as macros; include them after this file, or
// #undef the macros, in units that use both.
enum class TTriState : uint8_t { Unknown, False, True };
KT_ENUM_INFO("KT.Types", TTriState, Unknown, False, True)

// Whether a time is meant in UTC or in local time.
enum class TTimeRef : uint8_t { Universal, Local };
KT_ENUM_INFO("KT.Types", TTimeRef, Universal, Local)

// ---- Sets of an enumeration -------------------------------------------------------------------

namespace KTFlagsDetail {
[[noreturn]] void RaiseOrdinalOutOfRange(int64_t Ordinal);
} // namespace KTFlagsDetail

// A set of values of an enumeration whose ordinals lie in 0..63: bit n stands for ordinal n, so
// the mask is also the stored form of the set.
template <class E>
class TFlags {
    static_assert(std::is_enum_v<E>, "TFlags holds values of an enumeration");

public:
    constexpr TFlags() noexcept = default;
    constexpr TFlags(E Value) : FMask(Bit(Value)) {}
    constexpr TFlags(std::initializer_list<E> Values) {
        for (E value : Values)
            FMask |= Bit(value);
    }
    static constexpr TFlags FromMask(uint64_t Mask) noexcept {
        TFlags result;
        result.FMask = Mask;
        return result;
    }

    constexpr uint64_t Mask() const noexcept { return FMask; }
    constexpr bool Empty() const noexcept { return FMask == 0; }
    constexpr int Count() const noexcept { return std::popcount(FMask); }
    constexpr bool Contains(E Value) const { return (FMask & Bit(Value)) != 0; }

    constexpr TFlags& Include(E Value) {
        FMask |= Bit(Value);
        return *this;
    }
    constexpr TFlags& Exclude(E Value) {
        FMask &= ~Bit(Value);
        return *this;
    }

    // Union, intersection and difference, as for Delphi sets.
    friend constexpr TFlags operator+(TFlags A, TFlags B) noexcept { return FromMask(A.FMask | B.FMask); }
    friend constexpr TFlags operator*(TFlags A, TFlags B) noexcept { return FromMask(A.FMask & B.FMask); }
    friend constexpr TFlags operator-(TFlags A, TFlags B) noexcept { return FromMask(A.FMask & ~B.FMask); }
    constexpr TFlags& operator+=(TFlags B) noexcept { return *this = *this + B; }
    constexpr TFlags& operator*=(TFlags B) noexcept { return *this = *this * B; }
    constexpr TFlags& operator-=(TFlags B) noexcept { return *this = *this - B; }
    friend constexpr bool operator==(const TFlags&, const TFlags&) noexcept = default;

private:
    static constexpr uint64_t Bit(E Value) {
        const auto ordinal = static_cast<int64_t>(static_cast<std::underlying_type_t<E>>(Value));
        if (ordinal < 0 || ordinal > 63)
            KTFlagsDetail::RaiseOrdinalOutOfRange(ordinal);
        return uint64_t{1} << ordinal;
    }

    uint64_t FMask = 0;
};

// ---- Element helpers for generic cores --------------------------------------------------------

// Copying or destroying a value does more than move its bytes.
template <class T>
constexpr bool IsManagedType() noexcept {
    return !std::is_trivially_copyable_v<T>;
}
// The same from a type descriptor; False for nullptr.
inline bool IsManagedType(PTypeInfo Info) noexcept {
    return Info != nullptr && Info->Managed;
}

// Swaps two blocks of Size bytes that do not partly overlap (the same block is left alone).
void SwapMemory(void* A, void* B, size_t Size) noexcept;

// ---- Integer helpers --------------------------------------------------------------------------

// 1 for N <= 1, otherwise the smallest power of two >= N (at most 2^31).
constexpr uint32_t NextPowerOfTwo(int32_t N) noexcept {
    return N <= 1 ? 1u : std::bit_ceil(static_cast<uint32_t>(N));
}

// The MurmurHash3 32-bit finaliser.
constexpr uint32_t HashMix32(uint32_t H) noexcept {
    H ^= H >> 16;
    H *= 0x85EBCA6Bu;
    H ^= H >> 13;
    H *= 0xC2B2AE35u;
    H ^= H >> 16;
    return H;
}

// Padding bytes before a field of Size bytes at Offset: size 1 needs no alignment, 2-3 align to
// 2, 4-7 to 4, anything else (0 included) to 8.
constexpr int32_t AlignPadding(int32_t Offset, int32_t Size) noexcept {
    const uint32_t align = Size == 1                  ? 1u
                           : (Size >= 2 && Size <= 3) ? 2u
                           : (Size >= 4 && Size <= 7) ? 4u
                                                      : 8u;
    return static_cast<int32_t>((0u - static_cast<uint32_t>(Offset)) & (align - 1));
}

// Moves Offset past the padding for a field of Size bytes and answers the padding.
constexpr int32_t AdvanceAligned(int32_t& Offset, int32_t Size) noexcept {
    const int32_t padding = AlignPadding(Offset, Size);
    Offset += padding;
    return padding;
}

// ---- Time-outs on the millisecond tick --------------------------------------------------------

// Wait without limit.
inline constexpr uint32_t INFINITE = 0xFFFFFFFFu;

// Milliseconds on the monotonic clock; the 32-bit tick wraps about every 49.7 days.
uint32_t GetTickCount() noexcept;
uint64_t GetTickCount64() noexcept;

// A negative time-out never expires, 0 has always expired; otherwise whether at least TimeoutMs
// milliseconds lie between StartTick and NowTick, counted modulo 2^32 so a wrap is harmless.
constexpr bool HasTimedOut(uint32_t StartTick, int32_t TimeoutMs, uint32_t NowTick) noexcept {
    if (TimeoutMs < 0)
        return false;
    if (TimeoutMs == 0)
        return true;
    return NowTick - StartTick >= static_cast<uint32_t>(TimeoutMs);
}
inline bool HasTimedOut(uint32_t StartTick, int32_t TimeoutMs) noexcept {
    return HasTimedOut(StartTick, TimeoutMs, GetTickCount());
}

// A negative time-out becomes INFINITE; others pass unchanged.
constexpr uint32_t TimeoutToWin32(int32_t TimeoutMs) noexcept {
    return TimeoutMs < 0 ? INFINITE : static_cast<uint32_t>(TimeoutMs);
}

// 0: wait without limit (negative), 1: do not wait (0), 2: wait at most TimeoutMs (positive).
constexpr int32_t ClassifyTimeout(int32_t TimeoutMs) noexcept {
    return TimeoutMs < 0 ? 0 : TimeoutMs == 0 ? 1 : 2;
}

// ---- Digits -----------------------------------------------------------------------------------

// True when both characters are hexadecimal digits; Byte is then High * 16 + Low (else unchanged).
constexpr bool TryHexPairToByte(char16_t High, char16_t Low, uint8_t& Byte) noexcept {
    auto digit = [](char16_t C) -> int {
        if (C >= u'0' && C <= u'9')
            return C - u'0';
        if (C >= u'A' && C <= u'F')
            return C - u'A' + 10;
        if (C >= u'a' && C <= u'f')
            return C - u'a' + 10;
        return -1;
    };
    const int high = digit(High);
    const int low = digit(Low);
    if (high < 0 || low < 0)
        return false;
    Byte = static_cast<uint8_t>(high * 16 + low);
    return true;
}

// Digits 0-9 then a-z, most significant first; "0" for 0.
std::u16string UInt64ToBase36(uint64_t Value);
