/*
 * Pins down pixel and bitmap behaviour with small hand-computed cases: alpha premultiplication,
 * the byte order of each pixel format, the owning surface, the non-owning view over raw rows, and
 * the statistics read through such a view. Most tests build a byte array, wrap it in a view with
 * an explicit pitch and compare exact bytes or colours. The view tests rely on a pitch that may be
 * negative, so the row order seen can differ from the memory order. No state is shared between
 * tests.
 */
#include "base/core/KT.Exceptions.h"
#include "graphics/bitmap/KT.BitmapTypes.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// C stops at A because a premultiplied channel cannot exceed its alpha; beyond that, capping would
// lose the value. With A = 3 and C = 1, unpremultiplying gives 85, and 85 * 3 / 255 is 1 again.
TEST(BitmapTypesAlpha, UnpremultiplyThenPremultiplyGivesBackEveryPremultipliedColour) {
    for (uint32_t A = 0; A <= 255; ++A)
        for (uint32_t C = 0; C <= A; ++C) {
            const TAlphaColor Premultiplied = (A << 24) | (C << 16) | (C << 8) | C;
            ASSERT_EQ(PremultiplyAlpha(UnpremultiplyAlpha(Premultiplied)), Premultiplied) << A << " " << C;
        }
}

TEST(BitmapTypesAlpha, PremultiplyRoundsAndKeepsOpaqueColours) {
    EXPECT_EQ(PremultiplyAlpha(0xFFFFFFFFu), 0xFFFFFFFFu);
    EXPECT_EQ(PremultiplyAlpha(0xFF123456u), 0xFF123456u);
    // Alpha stays as it is while red becomes 255 * 128 / 255 = 128, which is 0x80.
    EXPECT_EQ(PremultiplyAlpha(0x80FF0000u), 0x80800000u);
    EXPECT_EQ(PremultiplyAlpha(0x00FFFFFFu), 0x00000000u);
    // With zero alpha there is nothing to divide by, so the colour is dropped and the whole value
    // becomes 0.
    EXPECT_EQ(UnpremultiplyAlpha(0x00123456u), 0u);
    EXPECT_EQ(UnpremultiplyAlpha(0x10FF0000u), 0x10FF0000u); // above alpha: capped at 255
}

TEST(BitmapTypesPixel, ConvertsEachFormatInItsByteOrder) {
    struct TCase {
        TPixelFormat Format;
        TAlphaColor Color;
        std::vector<uint8_t> Bytes;
    };
    // In the 565 format red fills the top five bits of a 16-bit word, 0xF800, stored low byte
    // first as 00 F8. Formats without alpha read back as opaque, and the alpha-only format reads
    // back with black. Each colour here survives its format without loss, since the same pair is
    // checked in both directions.
    const std::vector<TCase> Cases = {
        {TPixelFormat::RGB, 0xFF102030, {0x10, 0x20, 0x30}},
        {TPixelFormat::RGBA, 0x80102030, {0x10, 0x20, 0x30, 0x80}},
        {TPixelFormat::BGR, 0xFF102030, {0x30, 0x20, 0x10}},
        {TPixelFormat::BGRA, 0x80102030, {0x30, 0x20, 0x10, 0x80}},
        {TPixelFormat::BGR_565, 0xFFFF0000, {0x00, 0xF8}},
        {TPixelFormat::BGR_565, 0xFF0000FF, {0x1F, 0x00}},
        {TPixelFormat::L, 0xFF7F7F7F, {0x7F}},
        {TPixelFormat::LA, 0x40999999, {0x99, 0x40}},
        {TPixelFormat::A, 0x40000000, {0x40}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(static_cast<int>(C.Format));
        // Must hold before the bytes are compared or read; the four bytes of Out are enough for
        // the widest format listed.
        ASSERT_EQ(static_cast<size_t>(PixelFormatBytes(C.Format)), C.Bytes.size());
        std::array<uint8_t, 4> Out{};
        AlphaColorToPixel(C.Color, Out.data(), C.Format);
        EXPECT_TRUE(std::equal(C.Bytes.begin(), C.Bytes.end(), Out.begin()));
        EXPECT_EQ(PixelToAlphaColor(C.Bytes.data(), C.Format), C.Color);
    }
}

TEST(BitmapTypesSurface, RefusesSizesItCannotHoldAndKeepsItsPixels) {
    TBitmapSurface S;
    ASSERT_TRUE(S.TrySetSize(3, 2, TPixelFormat::BGRA));
    // A marker byte: if a refused size released, replaced or cleared the pixels, the 7 would not
    // be there afterwards.
    S.Bits()[0] = 7;
    EXPECT_FALSE(S.TrySetSize(TBitmapSurface::MaxBitmapSize + 1, 1, TPixelFormat::BGRA));
    EXPECT_FALSE(S.TrySetSize(1, TBitmapSurface::MaxBitmapSize + 1, TPixelFormat::BGRA));
    EXPECT_FALSE(S.TrySetSize(-1, 1, TPixelFormat::BGRA));
    EXPECT_FALSE(S.TrySetSize(1, 1, TPixelFormat::None));
    EXPECT_EQ(S.Width(), 3);
    EXPECT_EQ(S.Bits()[0], 7);
    // The same kind of bad size is reported by an exception here, where TrySetSize returns false.
    EXPECT_THROW(S.SetSize(-5, 1, TPixelFormat::BGRA), EInvalidArgumentException);
}

TEST(BitmapTypesSurface, SizesZeroedWithTightRowsAndCopiesDeeply) {
    TBitmapSurface S;
    S.SetSize(5, 2, TPixelFormat::BGR);
    // Five pixels of three bytes make 15, with no padding to a four-byte boundary, so the two rows
    // take exactly 30 bytes.
    EXPECT_EQ(S.Pitch(), 15);
    EXPECT_EQ(S.ScanLine(1), S.Bits() + 15);
    for (int I = 0; I < 30; ++I)
        ASSERT_EQ(S.Bits()[I], 0);
    TBitmapSurface Copy = S;
    Copy.Bits()[0] = 1;
    EXPECT_EQ(S.Bits()[0], 0);

    // One zero dimension is enough to make the surface empty, and its pixel pointer is then null,
    // so callers must check before using it.
    S.SetSize(0, 4, TPixelFormat::BGRA);
    EXPECT_TRUE(S.IsEmpty());
    EXPECT_EQ(S.Bits(), nullptr);
}

TEST(BitmapTypesData, FlipSeesRowsUpsideDownAndTwiceRestores) {
    std::array<uint8_t, 3 * 4> Pixels{};
    Pixels[8] = 42; // row 2
    TktBitmapData D(Pixels.data(), 4, 1, 3, TPixelFormat::BGRA);
    // Copying the view copies the pointer, not the pixels: both views look at the same array, and
    // flipping F leaves D unchanged.
    TktBitmapData F = D;
    F.Flip();
    // Flipping moves Data to the last row, (3 - 1) * 4 = 8 bytes on, and negates the pitch. No
    // pixel moves. The second flip applies the same step with pitch -4 and returns to offset 0.
    EXPECT_EQ(F.Data, Pixels.data() + 8);
    EXPECT_EQ(F.Pitch, -4);
    EXPECT_EQ(F.Line, F.Data);
    EXPECT_EQ(F.Data[0], 42);
    F.Flip();
    EXPECT_EQ(F.Data, D.Data);
    EXPECT_EQ(F.Pitch, D.Pitch);
}

TEST(BitmapTypesData, WalkingPointersFollowThePitch) {
    std::vector<uint8_t> Pixels(400 * 10);
    // A bottom-up view: Data points at the last row in memory, and each further row lies 400 bytes
    // lower.
    TktBitmapData D(Pixels.data() + 400 * 9, -400, 100, 10, TPixelFormat::BGRA);
    D.DataPtrSetLineToXY(2, 3);
    // Row 3 is 3 * -400 = -1200 bytes away and column 2 adds 2 * 4 = 8. Line keeps that column
    // offset, so advancing a line lands on column 2 of row 4, at -1600 + 8, and brings Pixel back
    // to it.
    EXPECT_EQ(D.Line, D.Data - 1200 + 8);
    EXPECT_EQ(D.Pixel, D.Line);
    D.DataPtrAdvPixel();
    EXPECT_EQ(D.Pixel, D.Line + 4);
    D.DataPtrAdvLine();
    EXPECT_EQ(D.Line, D.Data - 1600 + 8);
    EXPECT_EQ(D.Pixel, D.Line);
    EXPECT_EQ(TktBitmapData::CreateBGR(Pixels.data(), 300, 100, 10).BytesPerPixel, 3);
}

TEST(BitmapTypesData, EqualityComparesSizeAndFormatOnly) {
    std::array<uint8_t, 16> A{}, B{};
    // The two views differ in pointer and in the sign of the pitch, yet count as equal; equality
    // therefore says nothing about the pixels being the same.
    EXPECT_EQ(TktBitmapData(A.data(), 8, 2, 2, TPixelFormat::BGRA),
              TktBitmapData(B.data(), -8, 2, 2, TPixelFormat::BGRA));
    EXPECT_FALSE(TktBitmapData(A.data(), 8, 2, 2, TPixelFormat::BGRA) ==
                 TktBitmapData(A.data(), 8, 2, 2, TPixelFormat::RGBA));
}

TEST(BitmapTypesData, ClearWritesThePremultipliedRawValue) {
    struct TCase {
        TPixelFormat Format;
        TAlphaColor Color;
        std::vector<uint8_t> Pixel;
    };
    // The colour is premultiplied before it is written: 0x80FF0000 becomes 0x80800000, so red is
    // stored as 0x80 and its position follows the byte order of the format.
    const std::vector<TCase> Cases = {
        {TPixelFormat::BGRA, 0x80FF0000, {0x00, 0x00, 0x80, 0x80}},
        {TPixelFormat::RGBA, 0x80FF0000, {0x80, 0x00, 0x00, 0x80}},
        {TPixelFormat::BGR, 0xFF000000, {0, 0, 0}},
        {TPixelFormat::BGR, 0xFFFFFFFF, {0xFF, 0xFF, 0xFF}},
        {TPixelFormat::BGRA, 0x00000000, {0, 0, 0, 0}},
        {TPixelFormat::L, 0xFFFFFFFF, {0xFF}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(static_cast<int>(C.Format));
        const size_t Bpp = C.Pixel.size();
        // 3 x 2 pixels in rows padded by 2 bytes, which must stay untouched.
        const size_t Pitch = 3 * Bpp + 2;
        std::vector<uint8_t> Pixels(Pitch * 2, 0xAA);
        TktBitmapData(Pixels.data(), static_cast<int32_t>(Pitch), 3, 2, C.Format).Clear(C.Color);
        for (size_t Row = 0; Row < 2; ++Row) {
            for (size_t X = 0; X < 3; ++X)
                EXPECT_TRUE(
                    std::equal(C.Pixel.begin(), C.Pixel.end(), Pixels.begin() + Row * Pitch + X * Bpp));
            // The final byte of each row is padding; for a four-byte format the pitch is 14, so
            // these are bytes 13 and 27.
            EXPECT_EQ(Pixels[Row * Pitch + Pitch - 1], 0xAA);
        }
    }
}

TEST(BitmapTypesStatistics, TransparencyNeedsAlphaBelowOpaqueInA32BitFormat) {
    std::array<uint8_t, 2 * 2 * 4> Pixels;
    Pixels.fill(255);
    TktBitmapData D(Pixels.data(), 8, 2, 2, TPixelFormat::BGRA);
    EXPECT_FALSE(HasTransparentPixels(D));
    // Row 1, column 1 starts at 8 + 4 = 12, and its alpha is the fourth byte, 15. Being the very
    // last pixel, it is found only if the scan covers every row and column.
    Pixels[15] = 254; // last pixel
    EXPECT_TRUE(HasTransparentPixels(D));
    D.Flip();
    EXPECT_TRUE(HasTransparentPixels(D));
    // Alpha is the fourth byte in both 32-bit orders, so relabelling the same bytes must not
    // change the answer.
    D.SetPixelFormat(TPixelFormat::RGBA);
    EXPECT_TRUE(HasTransparentPixels(D));
    // Formats without a 32-bit alpha channel never count, whatever their bytes.
    Pixels.fill(0);
    EXPECT_FALSE(HasTransparentPixels(TktBitmapData(Pixels.data(), 6, 2, 2, TPixelFormat::BGR)));
    EXPECT_FALSE(HasTransparentPixels(TktBitmapData(Pixels.data(), 4, 2, 2, TPixelFormat::LA)));

    TBitmapSurface Empty;
    // An empty surface counts as transparent, although it has no pixel to show it.
    EXPECT_TRUE(BitmapHasTransparentPixels(Empty));
}

TEST(BitmapTypesStatistics, LuminaceCoverageCountsTheFullestBandOf16Levels) {
    struct TCase {
        std::vector<uint8_t> Grays;
        int32_t Coverage;
    };
    // A band is the level divided by 16, and the result is the percentage of pixels in the fullest
    // one. For 250, 255, 240 and 10 the bands are 15, 15, 15 and 0, so three of four pixels give
    // 75.
    const std::vector<TCase> Cases = {
        {{90, 90, 90, 90}, 100},
        {{0, 0, 255, 255}, 50},
        {{0, 15, 0, 15}, 100}, // one band
        {{0, 16, 0, 16}, 50},  // two bands
        {{250, 255, 240, 10}, 75},
        {{0, 40, 80, 120, 160, 200, 240, 255}, 25}, // 240 and 255 share the top band
    };
    for (const TCase& C : Cases) {
        std::vector<uint8_t> Pixels;
        for (uint8_t G : C.Grays)
            Pixels.insert(Pixels.end(), {G, G, G, 255});
        const auto Count = static_cast<int32_t>(C.Grays.size());
        // The same pixels are measured as one row and then as one column, so the result must not
        // depend on the shape or on how the pitch relates to the width.
        EXPECT_EQ(CalcLuminaceCoverage(TktBitmapData(Pixels.data(), Count * 4, Count, 1, TPixelFormat::BGRA)),
                  C.Coverage);
        EXPECT_EQ(CalcLuminaceCoverage(TktBitmapData(Pixels.data(), 4, 1, Count, TPixelFormat::RGBA)),
                  C.Coverage);
    }
    EXPECT_EQ(CalcLuminaceCoverage(TktBitmapData()), 0);
}

TEST(BitmapTypesStatistics, LuminaceWeighsGreenMostAndBlueLeast) {
    // (3 R + 4 G + B) / 8: pure green 127, red 95, blue 31 lie in three different bands.
    std::array<uint8_t, 3 * 4> Pixels = {0, 255, 0, 255, 0, 0, 255, 255, 255, 0, 0, 255};
    // The levels fall in bands 7, 5 and 1 with one pixel each, and 100 / 3 is cut to 33. Equal
    // weights would put all three at 85, in one band, and give 100.
    EXPECT_EQ(CalcLuminaceCoverage(TktBitmapData(Pixels.data(), 12, 3, 1, TPixelFormat::BGRA)), 33);
}

TEST(BitmapTypesStatistics, PremultiplyScalesColoursAndLeavesOpaquePixels) {
    std::array<uint8_t, 8> Pixels = {255, 200, 100, 255, 255, 200, 100, 128};
    PremultiplyBitmapData(TktBitmapData(Pixels.data(), 8, 2, 1, TPixelFormat::BGRA));
    // With alpha 128 the channels 255, 200 and 100 become 128, 100 and 50, as 200 * 128 / 255 is
    // about 100.4. A format without alpha is left alone.
    EXPECT_EQ(Pixels, (std::array<uint8_t, 8>{255, 200, 100, 255, 128, 100, 50, 128}));
    std::array<uint8_t, 3> Bgr = {10, 20, 30};
    PremultiplyBitmapData(TktBitmapData(Bgr.data(), 3, 1, 1, TPixelFormat::BGR));
    EXPECT_EQ(Bgr, (std::array<uint8_t, 3>{10, 20, 30}));
}

} // namespace
