#include "base/core/KT.Exceptions.h"
#include "base/core/KT.MaskedString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(KTMaskedString, UnmasksAKnownBlock) {
    // Seed 0x12345678 little endian, then "abc" XORed with the low bytes of the xorshift stream.
    const TBytes block{0x78, 0x56, 0x34, 0x12, 0xC4, 0xC1, 0xA7};
    EXPECT_EQ(UnmaskBytes(block), (TBytes{'a', 'b', 'c'}));
    EXPECT_EQ(UnmaskString(block), u"abc");
    EXPECT_EQ(MaskBytes(TBytes{'a', 'b', 'c'}, 0x12345678), block);
}

TEST(KTMaskedString, MaskingRoundTripsEveryByteAndSeed) {
    TBytes payload;
    for (int i = 0; i < 600; ++i)
        payload.push_back(static_cast<uint8_t>(i));
    for (uint32_t seed : {1u, 0x80000000u, 0xFFFFFFFFu, 0xDEADBEEFu}) {
        const TBytes block = MaskBytes(payload, seed);
        ASSERT_EQ(block.size(), payload.size() + 4);
        EXPECT_NE(TBytes(block.begin() + 4, block.end()), payload) << seed;
        EXPECT_EQ(UnmaskBytes(block), payload) << seed;
    }
    EXPECT_TRUE(UnmaskBytes(MaskBytes({}, 9)).empty());
}

TEST(KTMaskedString, UnmaskStringKeepsByteCodesAbove127) {
    const TBytes block = MaskBytes(TBytes{0xE9, 0x00, 0xFF}, 77);
    EXPECT_EQ(UnmaskString(block), std::u16string(u"\u00E9\u0000\u00FF", 3));
}

TEST(KTMaskedString, ShortBlocksAndZeroSeedsAreRefused) {
    EXPECT_THROW(UnmaskBytes(TBytes{}), EInvalidArgumentException);
    EXPECT_THROW(UnmaskBytes(TBytes{1, 0, 0}), EInvalidArgumentException);
    EXPECT_THROW(UnmaskBytes(TBytes{0, 0, 0, 0, 0x41}), EInvalidArgumentException);
    EXPECT_THROW(UnmaskString(TBytes{0, 0, 0, 0}), EInvalidArgumentException);
    EXPECT_THROW(MaskBytes(TBytes{1}, 0), EInvalidArgumentException);
}

} // namespace
