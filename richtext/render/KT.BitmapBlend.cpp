#include "richtext/render/KT.BitmapBlend.h"

#include <algorithm>
#include <cstring>

namespace {

uint8_t* Row(const TktBitmapData& D, int32_t Y) {
    return D.Data + static_cast<ptrdiff_t>(Y) * D.Pitch;
}

// One row of coverage into 32-bit pixels: channels move toward T by the coverage (times the
// opacity) / 256, alpha gains it rounded up; full coverage at full opacity sets T exactly.
// Coverage 0 leaves a pixel as it is; blocks of eight uncovered bytes are passed at once.
void BlendRow(const uint8_t* M, uint8_t* D, int32_t W, const int32_t T[3], uint8_t Opacity) {
    const int32_t t0 = T[0], t1 = T[1], t2 = T[2];
    const int32_t op = Opacity + 1;
    auto one = [&](int32_t Cov, uint8_t* P) {
        if (Cov == 0)
            return;
        const int32_t a = Opacity == 255 ? Cov : (op * Cov) >> 8;
        const bool full = a == 255;
        const int32_t c0 = P[0] + (((t0 - P[0]) * a) >> 8), c1 = P[1] + (((t1 - P[1]) * a) >> 8),
                      c2 = P[2] + (((t2 - P[2]) * a) >> 8);
        const int32_t al = a + P[3] - ((a * P[3] + 255) >> 8);
        P[0] = static_cast<uint8_t>(full ? t0 : c0);
        P[1] = static_cast<uint8_t>(full ? t1 : c1);
        P[2] = static_cast<uint8_t>(full ? t2 : c2);
        P[3] = static_cast<uint8_t>(full ? 255 : al);
    };
    int32_t j = 0;
    for (; j + 8 <= W; j += 8) {
        uint64_t eight;
        std::memcpy(&eight, M + j, 8);
        if (eight == 0)
            continue;
        for (int32_t k = 0; k < 8; ++k)
            one(M[j + k], D + 4 * (j + k));
    }
    for (; j < W; ++j)
        one(M[j], D + 4 * j);
}

} // namespace

void ClipBlendRect(const TktBitmapData& Dest, int32_t& X, int32_t& Y, int32_t& W, int32_t& H,
                   const TktBitmapData& Source, int32_t& SrcX, int32_t& SrcY) {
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
    const int32_t t[3] = {bgra ? b : r, g, bgra ? r : b};
    for (int32_t i = 0; i < h; ++i) {
        const uint8_t* m = Row(Mask, sy + i) + sx;
        uint8_t* d = Row(Dest, Y + i) + 4 * X;
        if (ClipKind == 0) {
            BlendRow(m, d, w, t, Opacity);
            continue;
        }
        const int32_t mi = sy + i;
        for (int32_t j = 0; j < w; ++j) {
            const int32_t mj = sx + j;
            const bool inside =
                ClipRect.Left <= mj && mj < ClipRect.Right && ClipRect.Top <= mi && mi < ClipRect.Bottom;
            if (inside != (ClipKind == 1))
                BlendRow(m + j, d + 4 * j, 1, t, Opacity);
        }
    }
}
