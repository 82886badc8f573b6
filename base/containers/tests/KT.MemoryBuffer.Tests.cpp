/*
 * Exercises a segmented arena that hands out raw blocks from the newest segment and opens a larger
 * one when a request does not fit. The tests call GetMem and AllocMem in chosen sizes and read the
 * buffer's public fields to check alignment, growth and reset. FSize and FCapacity describe the
 * current segment only, so expected values depend on the exact order of earlier requests.
 */
#include "base/containers/KT.MemoryBuffer.h"
#include "base/core/KT.Exceptions.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

uint8_t* Bytes(void* P) {
    return static_cast<uint8_t*>(P);
}

TEST(SegmentBuffer, BlocksFollowEachOtherNaturallyAligned) {
    TSegmentBuffer buf;
    uint8_t* start = Bytes(buf.GetMem(10));
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(buf.FCapacity, 128);
    EXPECT_EQ(Bytes(buf.GetMem(1)), start + 10);
    EXPECT_EQ(Bytes(buf.GetMem(8)), start + 16);
    EXPECT_EQ(Bytes(buf.GetMem(3)), start + 24);
    EXPECT_EQ(Bytes(buf.GetMem(1)), start + 27);
    EXPECT_EQ(Bytes(buf.GetMem(5)), start + 28);
    // FSize includes padding: 28 bytes were requested and 5 skipped when the 8-byte block moved
    // from offset 11 to 16.
    EXPECT_EQ(buf.FSize, 33);
    EXPECT_EQ(buf.FSegmentCount, 1);
}

TEST(SegmentBuffer, PackedBlocksHaveNoPadding) {
    TSegmentBuffer buf;
    buf.FPacked = true;
    uint8_t* start = Bytes(buf.GetMem(3));
    EXPECT_EQ(Bytes(buf.GetMem(8)), start + 3);
    // Free keeps the packing mode, while Clear also puts it back to the default.
    buf.Free();
    EXPECT_TRUE(buf.FPacked);
    buf.Clear();
    EXPECT_FALSE(buf.FPacked);
}

TEST(SegmentBuffer, SegmentsGrowByHalfAndFitLargeRequests) {
    TSegmentBuffer buf;
    buf.GetMem(100);
    buf.GetMem(28); // exactly fills the first segment: a new one starts
    EXPECT_EQ(buf.FSegmentCount, 2);
    EXPECT_EQ(buf.FCapacity, 192);
    EXPECT_EQ(buf.FSize, 28);
    buf.GetMem(1000); // larger than the next step (288)
    EXPECT_EQ(buf.FSegmentCount, 3);
    EXPECT_EQ(buf.FCapacity, 1000);
    // The 1000-byte segment is already full, so even 8 bytes open the next one, at 1000 * 3 / 2.
    buf.GetMem(8);
    EXPECT_EQ(buf.FCapacity, 1500);
    // Asking for the whole current capacity never fits beside earlier blocks, so each pass adds
    // one segment: 4 + 20 = 24.
    for (int i = 0; i < 20; ++i)
        buf.GetMem(buf.FCapacity); // the segment list grows past its first slots
    EXPECT_EQ(buf.FSegmentCount, 24);
    EXPECT_GE(static_cast<int64_t>(buf.FSegments.size()), buf.FSegmentCount);
}

TEST(SegmentBuffer, BlocksStayValidAcrossNewSegments) {
    TSegmentBuffer buf;
    auto* first = static_cast<int64_t*>(buf.AllocMem(sizeof(int64_t)));
    EXPECT_EQ(*first, 0);
    *first = 42;
    // After the first 8 + 100 bytes the 128-byte segment has no room for another 100, so later
    // blocks need new segments, and the old one must neither move nor be overwritten.
    for (int i = 0; i < 100; ++i)
        std::memset(buf.AllocMem(100), 0xAB, 100);
    EXPECT_EQ(*first, 42);
}

TEST(SegmentBuffer, ReuseAfterFreeAndClear) {
    TSegmentBuffer buf;
    buf.GetMem(500);
    buf.Clear();
    EXPECT_EQ(buf.FSegmentCount, 0);
    EXPECT_EQ(buf.FSize, 0);
    EXPECT_TRUE(buf.FSegments.empty());
    buf.GetMem(10);
    EXPECT_EQ(buf.FCapacity, 128); // starts over with a first segment
    TSegmentBuffer moved(std::move(buf));
    EXPECT_EQ(moved.FSegmentCount, 1);
    // The source must give up its segment, leaving one owner.
    EXPECT_EQ(buf.FSegmentCount, 0);
}

TEST(SegmentBuffer, ZeroAndNegativeSizes) {
    TSegmentBuffer buf;
    EXPECT_EQ(buf.GetMem(0), nullptr);
    EXPECT_EQ(buf.AllocMem(0), nullptr);
    EXPECT_EQ(buf.FSegmentCount, 0);
    try {
        buf.GetMem(-1);
        ADD_FAILURE() << "no error";
    } catch (const EKTException& e) {
        EXPECT_EQ(e.Message(), u"TSegmentBuffer.GetMem: Size cannot be negative");
    }
    EXPECT_EQ(buf.FSegmentCount, 0);
}

} // namespace
