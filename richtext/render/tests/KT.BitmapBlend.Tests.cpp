// Mask placement, the three mask combines, the scaled union, the colour blend and path bounds.
#include "richtext/render/KT.Agg2DHelper.h"
#include "richtext/render/KT.BitmapBlend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Builds tiny bitmaps, passes views of them to the blend and path functions and compares the
// resulting bytes with values worked out by hand or by a plain formula. TPixels owns the bytes,
// while Data hands out a view that the blends write through, so results are read back from the
// same object. The mask tests cover placement, combining and colouring; the path tests cover pixel
// bounds and the area a fill covers.
struct TPixels {
    int32_t Width, Height, Bpp;
    std::vector<uint8_t> Bytes;
    TPixelFormat Format;
    // Bytes is sized with Bpp, which works because members are initialised in the order of their
    // declaration: Bpp must stay declared before Bytes.
    TPixels(int32_t W, int32_t H, TPixelFormat F, uint8_t Fill = 0)
        : Width(W), Height(H), Bpp(F == TPixelFormat::L ? 1 : 4), Bytes(size_t(W) * H * Bpp, Fill),
          Format(F) {}
    // The view points into Bytes, so this object must outlive it. Rows are packed without padding.
    TktBitmapData Data() { return TktBitmapData(Bytes.data(), Width * Bpp, Width, Height, Format); }
    // C is the byte within the pixel, so which colour it selects depends on the format.
    uint8_t& At(int32_t X, int32_t Y, int32_t C = 0) { return Bytes[(size_t(Y) * Width + X) * Bpp + C]; }
};

TEST(BitmapBlend, PlacementLeftOfTheDestinationSkipsSourceColumns) {
    TPixels src(5, 1, TPixelFormat::L), dst(4, 1, TPixelFormat::L);
    for (int i = 0; i < 5; ++i)
        src.At(i, 0) = uint8_t(10 * (i + 1));
    // At -3 the first three source columns fall off the left edge, and columns 3 and 4, holding 40
    // and 50, land on 0 and 1.
    BlendMask8(src.Data(), dst.Data(), -3, 0, TMaskBlendMode::Union);
    EXPECT_EQ(dst.At(0, 0), 40);
    EXPECT_EQ(dst.At(1, 0), 50);
    EXPECT_EQ(dst.At(2, 0), 0);
    int32_t x = 2, y = -1, w = 5, h = 3, sx, sy;
    // The rectangle is changed in place, and sx and sy receive the first source pixel to read.
    // Starting at column 2 of 4 leaves a width of 2.
    ClipBlendRect(dst.Data(), x, y, w, h, src.Data(), sx, sy);
    EXPECT_EQ(sx, 0);
    EXPECT_EQ(sy, 1);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 0); // source has one row, taken from row 1: nothing overlaps
}

TEST(BitmapBlend, CombineModesOnEveryByteValue) {
    struct TCase {
        TMaskBlendMode Mode;
        uint8_t (*Expected)(uint8_t D, uint8_t S);
    };
    const TCase cases[] = {
        {TMaskBlendMode::Union, [](uint8_t d, uint8_t s) { return std::max(d, s); }},
        {TMaskBlendMode::Subtract, [](uint8_t d, uint8_t s) { return std::min<uint8_t>(d, 255 - s); }},
        {TMaskBlendMode::Intersect, [](uint8_t d, uint8_t s) { return std::min(d, s); }},
    };
    for (const TCase& c : cases) {
        TPixels src(256, 1, TPixelFormat::L), dst(256, 1, TPixelFormat::L);
        // Since 7 is odd, i * 7 modulo 256 takes each byte value once, so both sides run through
        // all 256 values in different orders.
        for (int i = 0; i < 256; ++i)
            src.At(i, 0) = uint8_t(i), dst.At(i, 0) = uint8_t(255 - (i * 7) % 256);
        // The blend overwrites dst, so the old values are kept for working out the expected ones.
        TPixels before = dst;
        BlendMask8(src.Data(), dst.Data(), 0, 0, c.Mode);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(dst.At(i, 0), c.Expected(before.At(i, 0), uint8_t(i))) << int(c.Mode) << " at " << i;
    }
}

TEST(BitmapBlend, IntersectClearsEverythingOutsideTheOverlap) {
    // Inside the overlap min(100, 200) keeps 100; a source area that is missing counts as 0.
    TPixels src(2, 2, TPixelFormat::L, 200), dst(4, 4, TPixelFormat::L, 100);
    BlendMask8(src.Data(), dst.Data(), 1, 1, TMaskBlendMode::Intersect);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(dst.At(x, y), (x >= 1 && x < 3 && y >= 1 && y < 3) ? 100 : 0) << x << "," << y;
    // With no overlap at all the destination must still be cleared, so an empty clipped rectangle
    // is no reason to return early.
    TPixels away(4, 4, TPixelFormat::L, 100);
    BlendMask8(src.Data(), away.Data(), 10, 10, TMaskBlendMode::Intersect);
    for (uint8_t b : away.Bytes)
        EXPECT_EQ(b, 0);
}

TEST(BitmapBlend, ScaledUnionAtTheEndsOfAlpha) {
    // The source is scaled by (alpha + 1) / 256 before the maximum is taken. Alpha 127 gives 128 *
    // 200 >> 8 = 100, and alpha 0 gives 0, which leaves the 10 in place.
    for (auto [alpha, expected] : {std::pair{255, 200}, {0, 10}, {127, 100}}) {
        TPixels src(1, 1, TPixelFormat::L, 200), dst(1, 1, TPixelFormat::L, 10);
        BlendMask8Scaled(src.Data(), dst.Data(), 0, 0, uint8_t(alpha));
        EXPECT_EQ(dst.At(0, 0), expected) << alpha;
    }
}

TEST(BitmapBlend, ColourBlendAtTheEndsOfCoverageAndOpacity) {
    struct TCase {
        uint8_t Opacity, Coverage;
        uint8_t Start[4];
        uint8_t Expected[4];
    };
    // In the second case the weight is 255 * 255 >> 8 = 254, so white over zero gives 254 * 255 >>
    // 8 = 253 and alpha 254. The last case shows that an opaque white pixel stays so under partial
    // coverage.
    const TCase cases[] = {
        {255, 255, {9, 9, 9, 9}, {255, 255, 255, 255}},
        {254, 255, {0, 0, 0, 0}, {253, 253, 253, 254}},
        {255, 128, {0, 0, 0, 0}, {127, 127, 127, 128}},
        {255, 0, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {0, 255, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {255, 128, {255, 255, 255, 255}, {255, 255, 255, 255}},
    };
    for (const TCase& c : cases) {
        TPixels mask(1, 1, TPixelFormat::L, c.Coverage), dst(1, 1, TPixelFormat::RGBA);
        std::copy(c.Start, c.Start + 4, dst.Bytes.begin());
        BlendMask8ToColor32(mask.Data(), dst.Data(), 0, 0, clWhite, c.Opacity, {}, 0);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(dst.Bytes[k], c.Expected[k])
                << int(c.Opacity) << "/" << int(c.Coverage) << " byte " << k;
    }
}

TEST(BitmapBlend, ColourBlendChannelOrderAndClipKinds) {
    TPixels mask(2, 2, TPixelFormat::L, 255);
    TPixels rgba(2, 2, TPixelFormat::RGBA), bgra(2, 2, TPixelFormat::BGRA);
    // The colour holds red in its low byte, which must land in byte 0 of RGBA and byte 2 of BGRA.
    BlendMask8ToColor32(mask.Data(), rgba.Data(), 0, 0, 0x0000FF, 255, {}, 0);
    BlendMask8ToColor32(mask.Data(), bgra.Data(), 0, 0, 0x0000FF, 255, {}, 0);
    EXPECT_EQ(rgba.At(0, 0, 0), 255);
    EXPECT_EQ(rgba.At(0, 0, 2), 0);
    EXPECT_EQ(bgra.At(0, 0, 2), 255);
    EXPECT_EQ(bgra.At(0, 0, 0), 0);
    const TRect whole{0, 0, 2, 2}, left{0, 0, 1, 2};
    // Kind 1 keeps paint out of the clip rectangle and kind 2 keeps it within, so a clip over the
    // whole bitmap paints 0 or 4 pixels.
    for (auto [kind, clip, painted] : {std::tuple{1, whole, 0}, {2, whole, 4}, {1, left, 2}, {2, left, 2}}) {
        TPixels dst(2, 2, TPixelFormat::RGBA);
        BlendMask8ToColor32(mask.Data(), dst.Data(), 0, 0, clWhite, 255, clip, kind);
        int n = 0;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                n += dst.At(x, y, 3) == 255;
        EXPECT_EQ(n, painted) << kind;
    }
}

TEST(AggHelper, PathPixelBoundsLeaveHalfAPixelForAntiAliasing) {
    agg::path_storage square;
    AddRectPath(square, 0, 0, 1, 1);
    EXPECT_EQ(PathPixelBounds(square, {0, 0}, 0, 1), (TRect{-1, -1, 2, 2}));
    // The square grows to 2 by 2 at scale 2 and the offset is added unscaled, giving 0.5 to 2.5
    // across. Widening by 1 * 2 and then by half a pixel gives -2 to 5. Down, 0.25 to 2.25 becomes
    // -2.25 to 4.75, rounded outward to -3 and 5.
    EXPECT_EQ(PathPixelBounds(square, {0.5f, 0.25f}, 1, 2), (TRect{-2, -3, 5, 5}));
    EXPECT_EQ(PathPixelBounds(agg::path_storage(), {0, 0}, 0, 1), TRect{});
}

TEST(AggHelper, FillCoversWholePixelsAndRefusesOtherFormats) {
    TPixels mask(4, 4, TPixelFormat::L);
    TaeAggRenderer agg;
    agg.Attach(mask.Data());
    // The edges lie on pixel borders, so no pixel is partly covered and the mask holds only 0 and
    // 255.
    AddRectPath(agg.Path(), 1, 1, 3, 3);
    agg.FillPath(255);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(mask.At(x, y), (x >= 1 && x < 3 && y >= 1 && y < 3) ? 255 : 0);
    TPixels rgb(1, 1, TPixelFormat::RGBA);
    TktBitmapData d = rgb.Data();
    // Only the view's format is changed; Attach must refuse it by throwing.
    d.SetPixelFormat(TPixelFormat::RGB);
    EXPECT_THROW(agg.Attach(d), Exception);
}

// Curved outlines are flattened, not drawn through their control points: a circle of eight
// quadratic segments (as TrueType draws one) fills the circle's area, at its own size and scaled.
TEST(AggRenderer, CurvesFillTheirTrueArea) {
    // Both cases give a radius of 20 pixels, so flattening that ignores the scale would show up in
    // the second.
    const std::pair<double, double> cases[] = {{20, 1}, {5, 4}}; // radius, scale
    for (const auto& [radius, scale] : cases) {
        SCOPED_TRACE(scale);
        TPixels mask(64, 64, TPixelFormat::L);
        TaeAggRenderer agg;
        agg.Attach(mask.Data());
        // The scaling applies first and the translation after it, which keeps the centre at (32,
        // 32). The other way round, scale 4 would move it to 128, outside the mask.
        agg.Transform() = agg::trans_affine_scaling(scale) * agg::trans_affine_translation(32, 32);
        // The tangents at the two ends of a 45 degree arc meet at this distance from the centre,
        // which is where a quadratic segment needs its control point.
        const double pi = 3.14159265358979323846, control = radius / std::cos(pi / 8);
        agg.Path().move_to(radius, 0);
        for (int k = 1; k <= 8; ++k)
            agg.Path().curve3(control * std::cos((2 * k - 1) * pi / 8),
                              control * std::sin((2 * k - 1) * pi / 8), radius * std::cos(k * pi / 4),
                              radius * std::sin(k * pi / 4));
        agg.Path().close_polygon();
        agg.FillPath(255);
        double covered = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                covered += mask.At(x, y) / 255.0;
        const double r = radius * scale;
        // Lines drawn through the control points would form an octagon around the circle, about
        // 5.5% too large, so a 1% tolerance tells the two apart.
        EXPECT_NEAR(covered, pi * r * r, pi * r * r * 0.01);
    }
}

} // namespace

namespace {

// Every coverage, opacity and starting pixel in random rows against the formula written out.
TEST(BitmapBlend, ColourBlendMatchesTheFormulaOnRandomRows) {
    // A fixed seed repeats the same numbers on each run, and the unsigned arithmetic may wrap.
    uint32_t seed = 7;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int round = 0; round < 200; ++round) {
        const int32_t w = 1 + next() % 40;
        TPixels mask(w, 1, TPixelFormat::L), dst(w, 1, TPixelFormat::RGBA);
        for (auto& b : mask.Bytes) {
            // Coverage 0 and 255 are each forced about a quarter of the time, because they take
            // their own paths in the formula below.
            const uint32_t r = next() % 4;
            b = r == 0 ? 0 : r == 1 ? 255 : uint8_t(next());
        }
        for (auto& b : dst.Bytes)
            b = uint8_t(next());
        const uint8_t opacity = round % 3 == 0 ? 255 : uint8_t(next());
        const TColor colour = TColor(next() | (next() << 16)) & 0xFFFFFF;
        TPixels expected = dst;
        const int32_t t[3] = {colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF};
        for (int32_t x = 0; x < w; ++x) {
            const int32_t m = mask.At(x, 0);
            uint8_t* p = &expected.At(x, 0);
            if (m == 0)
                continue;
            // Full paint is stored directly, as the general formula would fall short: 255 * 255 /
            // 256 from 0 gives only 254.
            if (opacity == 255 && m == 255) {
                p[0] = uint8_t(t[0]), p[1] = uint8_t(t[1]), p[2] = uint8_t(t[2]), p[3] = 255;
                continue;
            }
            const int32_t c = opacity == 255 ? m : ((opacity + 1) * m) >> 8;
            // The floor matters when the colour gets darker: weight 128 from 255 to 0 is -127.5,
            // which becomes -128 and leaves 127, where cutting toward zero would leave 128.
            for (int k = 0; k < 3; ++k)
                p[k] = uint8_t(p[k] + int32_t(std::floor(double(c) * (t[k] - p[k]) / 256)));
            // Alpha is the sum less the rounded-up product: 128 over 128 gives 256 - 64 = 192. A
            // weight of 0 leaves it unchanged.
            p[3] = uint8_t(c + p[3] - ((c * p[3] + 255) >> 8));
        }
        BlendMask8ToColor32(mask.Data(), dst.Data(), 0, 0, colour, opacity, {}, 0);
        ASSERT_EQ(dst.Bytes, expected.Bytes) << "round " << round;
    }
}

} // namespace
