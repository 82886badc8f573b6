/*
 * Combines 8-bit coverage masks row by row and paints a solid colour through them into 32-bit
 * pixels. The blend functions first run ClipBlendRect, which turns a possibly negative position
 * into an overlap size and a source offset, then walk the rows of that overlap. Painting goes
 * through BlendRow, which takes eight pixels at a time and leaves the remainder to BlendPixel, or
 * through BlendPixel alone when a clip rectangle applies. BlendPixel and BlendEight must give the
 * same bytes, or the result would depend on a pixel's place in its row.
 */
#include "richtext/render/KT.BitmapBlend.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Y is widened before the multiplication so that the byte offset of a large bitmap does not
// overflow 32 bits. The row number is not checked; callers clip first.
uint8_t* Row(const TktBitmapData& D, int32_t Y) {
    return D.Data + static_cast<ptrdiff_t>(Y) * D.Pitch;
}

// One pixel: channels move toward T by the coverage (times the opacity) / 256, alpha gains it
// rounded up; full coverage at full opacity sets T exactly; coverage 0 leaves the pixel.
inline void BlendPixel(int32_t Cov, uint8_t* P, const int32_t T[3], uint8_t Opacity) {
    if (Cov == 0)
        return;
    // Opacity + 1 makes the shift nearly exact: opacity 127 with coverage 255 gives (128 x 255) >>
    // 8 = 127. Below opacity 255 the result stays under 255, so the exact branch needs both values
    // full.
    const int32_t a = Opacity == 255 ? Cov : ((Opacity + 1) * Cov) >> 8;
    if (a == 255) {
        P[0] = static_cast<uint8_t>(T[0]), P[1] = static_cast<uint8_t>(T[1]),
        P[2] = static_cast<uint8_t>(T[2]);
        P[3] = 255;
        return;
    }
    for (int k = 0; k < 3; ++k)
        P[k] = static_cast<uint8_t>(P[k] + (((T[k] - P[k]) * a) >> 8)); // arithmetic shift floors
    // An opaque pixel stays opaque: with a = 128 and alpha 255 the product term is (32640 + 255)
    // >> 8 = 128, and 128 + 255 - 128 = 255. Without the 255 it would be 127 and the sum 256,
    // which wraps to 0.
    P[3] = static_cast<uint8_t>(a + P[3] - ((a * P[3] + 255) >> 8));
}

#if defined(__SSE2__)
// Eight pixels at once from eight coverage bytes. d + floor((t - d) a / 256) is
// (d (256 - a) + t a) >> 8, which stays within 16 unsigned bits, as does a d3 + 255.
inline void BlendEight(const uint8_t* M, uint8_t* P, const int32_t T[3], uint8_t Opacity) {
    const __m128i zero = _mm_setzero_si128();
    __m128i a16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(M)), zero);
    // The product is at most 255 x 255 = 65025, so the low 16 bits hold it whole and the unsigned
    // shift matches BlendPixel.
    if (Opacity != 255)
        a16 = _mm_srli_epi16(_mm_mullo_epi16(a16, _mm_set1_epi16(short(Opacity + 1))), 8);
    // Each coverage is doubled here and doubled again in the 32-bit unpack below, so it ends up
    // over all four channels of its pixel.
    const __m128i pairs0 = _mm_unpacklo_epi16(a16, a16), pairs1 = _mm_unpackhi_epi16(a16, a16);
    const __m128i target =
        _mm_set_epi16(255, short(T[2]), short(T[1]), short(T[0]), 255, short(T[2]), short(T[1]), short(T[0]));
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i c256 = _mm_set1_epi16(256), c255 = _mm_set1_epi16(255);
    auto two = [&](__m128i D16, __m128i A) { // two pixels, each coverage over its four lanes
        const __m128i colour = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(D16, _mm_sub_epi16(c256, A)), _mm_mullo_epi16(target, A)), 8);
        const __m128i alpha = _mm_sub_epi16(_mm_add_epi16(A, D16),
                                            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(A, D16), c255), 8));
        const __m128i r =
            _mm_or_si128(_mm_and_si128(alphaLanes, alpha), _mm_andnot_si128(alphaLanes, colour));
        // Lanes with a = 255 take the target itself, as the shift by 8 would otherwise leave the
        // colour short of it: d = 0, t = 255 gives 65025 >> 8 = 254.
        const __m128i full = _mm_cmpeq_epi16(A, c255);
        return _mm_or_si128(_mm_and_si128(full, target), _mm_andnot_si128(full, r));
    };
    auto four = [&](uint8_t* Q, __m128i Pairs) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Q));
        const __m128i lo = two(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(Pairs, Pairs));
        const __m128i hi = two(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(Pairs, Pairs));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Q), _mm_packus_epi16(lo, hi));
    };
    four(P, pairs0);
    four(P + 16, pairs1);
}
#endif

// One row of coverage; blocks of eight uncovered bytes are passed at once, blocks of eight fully
// covered ones at full opacity are written whole.
void BlendRow(const uint8_t* M, uint8_t* D, int32_t W, const int32_t T[3], uint8_t Opacity) {
    uint8_t solid[32];
    for (int k = 0; k < 8; ++k)
        solid[4 * k] = static_cast<uint8_t>(T[0]), solid[4 * k + 1] = static_cast<uint8_t>(T[1]),
                  solid[4 * k + 2] = static_cast<uint8_t>(T[2]), solid[4 * k + 3] = 255;
    int32_t j = 0;
    for (; j + 8 <= W; j += 8) {
        uint64_t eight;
        // The copy avoids an unaligned 64-bit read. Byte order does not matter, since the value is
        // compared only with all zeros and all ones.
        std::memcpy(&eight, M + j, 8);
        if (eight == 0)
            continue;
        if (eight == ~uint64_t(0) && Opacity == 255) { // eight pixels wholly inside the ink
            std::memcpy(D + 4 * j, solid, 32);
            continue;
        }
#if defined(__SSE2__)
        BlendEight(M + j, D + 4 * j, T, Opacity);
#else
        for (int32_t k = 0; k < 8; ++k)
            BlendPixel(M[j + k], D + 4 * (j + k), T, Opacity);
#endif
    }
    // The last W mod 8 pixels go one by one, so nothing is read or written past the row: with W =
    // 21 these are pixels 16 to 20.
    for (; j < W; ++j)
        BlendPixel(M[j], D + 4 * j, T, Opacity);
}

} // namespace

void ClipBlendRect(const TktBitmapData& Dest, int32_t& X, int32_t& Y, int32_t& W, int32_t& H,
                   const TktBitmapData& Source, int32_t& SrcX, int32_t& SrcY) {
    // A negative position becomes an offset into the source: X = -3 with W = 10 gives SrcX = 3, W
    // = 7 and X = 0. SrcX and SrcY are outputs; their incoming values are ignored.
    if (X < 0) {
        SrcX = -X;
        W -= SrcX;
        X = 0;
    } else {
        SrcX = 0;
    }
    if (Y < 0) {
        SrcY = -Y;
        H -= SrcY;
        Y = 0;
    } else {
        SrcY = 0;
    }
    // A block wholly to the right of Dest ends with a negative W: X = 25 in a width of 20 gives
    // -5. Callers must test for that before looping.
    W = std::min(W, Dest.Width - X);
    H = std::min(H, Dest.Height - Y);
    W = std::min(W, Source.Width - SrcX);
    H = std::min(H, Source.Height - SrcY);
}

void BlendMask8(const TktBitmapData& Source, const TktBitmapData& Dest, int32_t X, int32_t Y,
                TMaskBlendMode Mode) {
    int32_t w = Source.Width, h = Source.Height, sx, sy;
    ClipBlendRect(Dest, X, Y, w, h, Source, sx, sy);
    const bool overlap = w > 0 && h > 0 && Source.Data && Dest.Data;
    if (overlap) {
        for (int32_t i = 0; i < h; ++i) {
            const uint8_t* s = Row(Source, sy + i) + sx;
            uint8_t* d = Row(Dest, Y + i) + X;
            for (int32_t j = 0; j < w; ++j) {
                switch (Mode) {
                case TMaskBlendMode::Union:
                    d[j] = std::max(d[j], s[j]);
                    break;
                case TMaskBlendMode::Subtract:
                    // 255 - s is the most that may remain: d = 200 and s = 100 leave 155, and s =
                    // 255 clears the byte.
                    d[j] = std::min<uint8_t>(d[j], static_cast<uint8_t>(255 - s[j]));
                    break;
                case TMaskBlendMode::Intersect:
                    d[j] = std::min(d[j], s[j]);
                    break;
                }
            }
        }
    }
    if (Mode != TMaskBlendMode::Intersect || !Dest.Data)
        return;
    // Nothing of the source reaches outside the overlap: the intersection is empty there.
    for (int32_t y = 0; y < Dest.Height; ++y) {
        uint8_t* d = Row(Dest, y);
        // Without any overlap, a null source included, every row is cleared. Otherwise only rows
        // above and below the block are cleared whole, and the columns beside it are cleared
        // further down.
        if (!overlap || y < Y || y >= Y + h) {
            std::memset(d, 0, Dest.Width);
            continue;
        }
        std::memset(d, 0, X);
        std::memset(d + X + w, 0, Dest.Width - X - w);
    }
}

void BlendMask8Scaled(const TktBitmapData& Source, const TktBitmapData& Dest, int32_t X, int32_t Y,
                      uint8_t Alpha) {
    int32_t w = Source.Width, h = Source.Height, sx, sy;
    ClipBlendRect(Dest, X, Y, w, h, Source, sx, sy);
    if (w <= 0 || h <= 0 || !Source.Data || !Dest.Data)
        return;
    // The range is 1 to 256, so Alpha 255 passes the source unchanged and Alpha 0 shifts each byte
    // to 0, which leaves the destination as it was.
    const uint32_t a = Alpha + 1u;
    for (int32_t i = 0; i < h; ++i) {
        const uint8_t* s = Row(Source, sy + i) + sx;
        uint8_t* d = Row(Dest, Y + i) + X;
        for (int32_t j = 0; j < w; ++j)
            d[j] = std::max(d[j], static_cast<uint8_t>((a * s[j]) >> 8));
    }
}

void BlendMask8ToColor32(const TktBitmapData& Mask, const TktBitmapData& Dest, int32_t X, int32_t Y,
                         TColor Color, uint8_t Opacity, const TRect& ClipRect, int32_t ClipKind) {
    int32_t w = Mask.Width, h = Mask.Height, sx, sy;
    ClipBlendRect(Dest, X, Y, w, h, Mask, sx, sy);
    if (w <= 0 || h <= 0 || !Mask.Data || !Dest.Data)
        return;
    const auto c = static_cast<uint32_t>(Color);
    const int32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    const bool bgra = Dest.PixelFormat() == TPixelFormat::BGRA;
    // The target is put in the destination's byte order once, so the blending code needs no format
    // test. Red ($0000FF) becomes {255, 0, 0} for RGBA and {0, 0, 255} for BGRA.
    const int32_t t[3] = {bgra ? b : r, g, bgra ? r : b};
    for (int32_t i = 0; i < h; ++i) {
        const uint8_t* m = Row(Mask, sy + i) + sx;
        uint8_t* d = Row(Dest, Y + i) + 4 * X;
        if (ClipKind == 0) {
            BlendRow(m, d, w, t, Opacity);
            continue;
        }
        // ClipRect is tested in mask coordinates, not destination ones, hence the source offsets
        // are added back.
        const int32_t mi = sy + i;
        for (int32_t j = 0; j < w; ++j) {
            const int32_t mj = sx + j;
            const bool inside =
                ClipRect.Left <= mj && mj < ClipRect.Right && ClipRect.Top <= mi && mi < ClipRect.Bottom;
            if (inside != (ClipKind == 1))
                BlendPixel(m[j], d + 4 * j, t, Opacity);
        }
    }
}
