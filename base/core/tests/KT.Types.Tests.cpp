/*
 * Checks small building blocks: integer rounding and alignment, tick timeouts, digit conversion,
 * enum sets, type information and raw memory swapping. Several tests use static_assert beside
 * run-time checks, so those operations must stay usable in constant expressions. Time-dependent
 * cases pass a fixed current tick where the exact boundary matters, and read the real clock only
 * with wide margins or ordered readings.
 */
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Types.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

namespace {

// Zero and negative numbers give 1, and an exact power of two stays as it is. The result is
// unsigned because inputs above 1 << 30 round up to 1 << 31, which does not fit in int32_t.
TEST(KTTypesInteger, NextPowerOfTwoRoundsUpAndClampsSmallValues) {
    struct TCase {
        int32_t N;
        uint32_t Expected;
    };
    for (auto c : std::vector<TCase>{{std::numeric_limits<int32_t>::min(), 1},
                                     {-5, 1},
                                     {0, 1},
                                     {1, 1},
                                     {2, 2},
                                     {3, 4},
                                     {5, 8},
                                     {64, 64},
                                     {65, 128},
                                     {1 << 30, 1u << 30},
                                     {(1 << 30) + 1, 1u << 31},
                                     {std::numeric_limits<int32_t>::max(), 1u << 31}})
        EXPECT_EQ(NextPowerOfTwo(c.N), c.Expected) << "n=" << c.N;
}

// Zero maps to zero because the mixing consists of shifts, exclusive ors and multiplications. The
// exact value for 1 pins the constants, so a changed multiplier or shift shows up here.
TEST(KTTypesInteger, HashMix32IsTheMurmur3Finaliser) {
    EXPECT_EQ(HashMix32(0), 0u);
    EXPECT_EQ(HashMix32(1), 0x514E28B7u);
    EXPECT_NE(HashMix32(2), HashMix32(3));
}

// The padding is what brings the offset up to the field's alignment, which is not simply its size:
// a 24-byte field at offset 12 needs 4 bytes to reach 16, not 12 to reach 24. Size 0 is padded
// too, from 9 to 16.
TEST(KTTypesInteger, AlignPaddingFollowsTheFieldSize) {
    struct TCase {
        int32_t Offset, Size, Padding;
    };
    for (auto c : std::vector<TCase>{{3, 1, 0},
                                     {3, 2, 1},
                                     {3, 3, 1},
                                     {4, 2, 0},
                                     {1, 4, 3},
                                     {5, 7, 3},
                                     {8, 4, 0},
                                     {1, 8, 7},
                                     {9, 0, 7},
                                     {12, 24, 4},
                                     {16, 100, 0}})
        EXPECT_EQ(AlignPadding(c.Offset, c.Size), c.Padding) << c.Offset << "/" << c.Size;

    int32_t offset = 5;
    // Returns the padding and moves the offset past it, but not past the field: 5 becomes 8 and
    // the result is 3. A second call on an aligned offset changes nothing.
    EXPECT_EQ(AdvanceAligned(offset, 4), 3);
    EXPECT_EQ(offset, 8);
    EXPECT_EQ(AdvanceAligned(offset, 8), 0);
    EXPECT_EQ(offset, 8);
}

// Elapsed time is the unsigned difference of the ticks, so it stays right when the counter wraps:
// 4 - 0xFFFFFFF0 is 20. The limit is inclusive, so a timeout of 20 has expired at 20 ms while 21
// has not. Comparing the ticks directly would fail here.
TEST(KTTypesTimeout, HasTimedOutCountsAcrossTheTickWrap) {
    constexpr uint32_t start = 0xFFFFFFF0u;  // 16 ms before the wrap
    EXPECT_FALSE(HasTimedOut(start, 21, 4)); // 20 ms elapsed
    EXPECT_TRUE(HasTimedOut(start, 20, 4));
    EXPECT_TRUE(HasTimedOut(start, 5, 0x10));
    EXPECT_FALSE(HasTimedOut(10, 100, 50));
    EXPECT_TRUE(HasTimedOut(10, 100, 110));
}

TEST(KTTypesTimeout, NegativeNeverExpiresAndZeroAlwaysHas) {
    EXPECT_FALSE(HasTimedOut(0, -1, 0xFFFFFFFFu));
    // Without a third argument the current tick is used. The subtraction may wrap below zero,
    // which is harmless for unsigned ticks.
    EXPECT_FALSE(HasTimedOut(GetTickCount() - 100000, -1));
    EXPECT_TRUE(HasTimedOut(5, 0, 5));
    EXPECT_TRUE(HasTimedOut(GetTickCount(), 0));
    EXPECT_FALSE(HasTimedOut(GetTickCount(), 600000));
    EXPECT_TRUE(HasTimedOut(GetTickCount() - 1000, 1000));
}

TEST(KTTypesTimeout, TickIsTheLowHalfOfTheMonotonicMillisecondCount) {
    const uint64_t before = GetTickCount64();
    const uint32_t tick = GetTickCount();
    const uint64_t after = GetTickCount64();
    EXPECT_LE(before, after);
    // The narrow reading was taken between the two wide ones, so its distance from the first
    // cannot exceed theirs. Subtracting in 32 bits keeps this true even if the low half wraps
    // between the readings.
    EXPECT_LE(static_cast<uint32_t>(tick - static_cast<uint32_t>(before)), after - before);
}

// Any negative timeout means waiting without limit and becomes INFINITE, while other values pass
// through unchanged. ClassifyTimeout sorts them into 0 for negative, 1 for zero and 2 for
// positive.
TEST(KTTypesTimeout, TimeoutConversions) {
    EXPECT_EQ(INFINITE, 0xFFFFFFFFu);
    EXPECT_EQ(TimeoutToWin32(-1), INFINITE);
    EXPECT_EQ(TimeoutToWin32(std::numeric_limits<int32_t>::min()), INFINITE);
    EXPECT_EQ(TimeoutToWin32(0), 0u);
    EXPECT_EQ(TimeoutToWin32(1500), 1500u);
    EXPECT_EQ(ClassifyTimeout(-7), 0);
    EXPECT_EQ(ClassifyTimeout(0), 1);
    EXPECT_EQ(ClassifyTimeout(1), 2);
}

// The first character is the high half of the byte, so '9' and '0' give 0x90. Both letter cases
// are accepted.
TEST(KTTypesDigits, TryHexPairToByteAcceptsOnlyHexDigits) {
    uint8_t b = 0;
    EXPECT_TRUE(TryHexPairToByte(u'f', u'F', b));
    EXPECT_EQ(b, 0xFF);
    EXPECT_TRUE(TryHexPairToByte(u'0', u'a', b));
    EXPECT_EQ(b, 0x0A);
    EXPECT_TRUE(TryHexPairToByte(u'9', u'0', b));
    EXPECT_EQ(b, 0x90);
    // Neighbours of the digit ranges, and a full-width digit.
    for (char16_t bad : {u'/', u':', u'@', u'G', u'`', u'g', u' ', u'\uFF11'}) {
        // The marker value shows that a failed call leaves the output alone, whichever of the two
        // characters is bad.
        b = 0x5A;
        EXPECT_FALSE(TryHexPairToByte(bad, u'0', b)) << int(bad);
        EXPECT_FALSE(TryHexPairToByte(u'0', bad, b)) << int(bad);
        EXPECT_EQ(b, 0x5A);
    }
}

TEST(KTTypesDigits, UInt64ToBase36) {
    EXPECT_EQ(UInt64ToBase36(0), u"0");
    EXPECT_EQ(UInt64ToBase36(35), u"z");
    EXPECT_EQ(UInt64ToBase36(36), u"10");
    // 35 * 36 + 35 = 1295, the largest value with two digits. Digits above 9 are lower-case
    // letters.
    EXPECT_EQ(UInt64ToBase36(1295), u"zz");
    EXPECT_EQ(UInt64ToBase36(std::numeric_limits<uint64_t>::max()), u"3w5e11264sgsf");
}

enum class TColor : uint8_t { Red, Green, Blue };
// Ordinals at and just past both ends of the 64-bit mask.
enum class TWide : int { First = 0, Last = 63, TooFar = 64, Negative = -1 };

// Each enum value owns the bit of its ordinal, so Red and Green make 0b011, and Red and Blue
// 0b101. The operators + - * are union, difference and intersection and build new sets, while
// Include and Exclude change the set itself and can be chained. Adding a member twice or removing
// an absent one has no effect.
TEST(KTTypesFlags, SetOperations) {
    using TColors = TFlags<TColor>;
    constexpr TColors warm{TColor::Red};
    constexpr TColors rg{TColor::Red, TColor::Green};
    static_assert(rg.Mask() == 0b011);
    static_assert((rg + TColor::Blue).Count() == 3);

    EXPECT_TRUE(TColors().Empty());
    EXPECT_TRUE(rg.Contains(TColor::Green));
    EXPECT_FALSE(rg.Contains(TColor::Blue));
    EXPECT_EQ(rg * TColors({TColor::Green, TColor::Blue}), TColors{TColor::Green});
    EXPECT_EQ(rg - warm, TColors{TColor::Green});
    EXPECT_EQ(warm + TColors{TColor::Blue}, TColors::FromMask(0b101));
    EXPECT_TRUE((warm - warm).Empty());

    TColors s;
    s.Include(TColor::Blue).Include(TColor::Blue).Include(TColor::Red);
    EXPECT_EQ(s, (TColors{TColor::Red, TColor::Blue}));
    s.Exclude(TColor::Red).Exclude(TColor::Green);
    EXPECT_EQ(s, TColors{TColor::Blue});
}

TEST(KTTypesFlags, OrdinalsOutside0To63Raise) {
    TFlags<TWide> s{TWide::First, TWide::Last};
    EXPECT_EQ(s.Mask(), (uint64_t{1} << 63) | 1u);
    EXPECT_THROW(s.Include(TWide::TooFar), EInvalidArgumentException);
    // A mere query raises as well, instead of answering false for an ordinal that the mask cannot
    // hold.
    EXPECT_THROW(s.Contains(TWide::Negative), EInvalidArgumentException);
}

TEST(KTTypesEnums, RegisteredNames) {
    EXPECT_EQ(EnumValueName(TypeInfo<TTriState>(), 2), u"True");
    EXPECT_EQ(EnumValueName(TypeInfo<TTimeRef>(), 1), u"Local");
    EXPECT_EQ(TypeInfo<TTriState>()->MaxValue, 2);
}

// A pair counts as managed as soon as one of its parts is, here the string. The run-time form
// takes type information and answers false for a null pointer.
TEST(KTTypesElements, IsManagedType) {
    static_assert(IsManagedType<std::u16string>());
    static_assert(!IsManagedType<int>());
    static_assert(!IsManagedType<TPair<int, double>>());
    static_assert(IsManagedType<TPair<int, std::u16string>>());
    EXPECT_FALSE(IsManagedType(nullptr));
    EXPECT_TRUE(IsManagedType(TypeInfo<std::u16string>()));
    EXPECT_FALSE(IsManagedType(TypeInfo<int64_t>()));
}

TEST(KTTypesElements, SwapMemoryExchangesBlocksOfEverySize) {
    // Sizes from 0 to 33 cover the empty block and lengths on both sides of 8, 16 and 32. Byte 0
    // of each buffer lies outside the swapped range and must survive. The two fills share no
    // value, so a byte left unswapped is noticed.
    for (size_t size = 0; size <= 33; ++size) {
        // Odd offsets make the blocks unaligned.
        std::vector<unsigned char> a(size + 1), b(size + 1);
        std::iota(a.begin(), a.end(), 1);
        std::iota(b.begin(), b.end(), 101);
        const auto a0 = a, b0 = b;
        SwapMemory(a.data() + 1, b.data() + 1, size);
        EXPECT_EQ(a[0], a0[0]);
        EXPECT_EQ(b[0], b0[0]);
        EXPECT_TRUE(std::equal(a.begin() + 1, a.end(), b0.begin() + 1)) << size;
        EXPECT_TRUE(std::equal(b.begin() + 1, b.end(), a0.begin() + 1)) << size;
    }
    std::array<unsigned char, 16> same{1, 2, 3};
    // Swapping a block with itself must leave it intact; an exchange based on exclusive or would
    // clear it.
    SwapMemory(same.data(), same.data(), same.size());
    EXPECT_EQ(same[2], 3);
}

} // namespace
