#include "richtext/render/KT.BitmapBlend.h"

#include <algorithm>
#include <cstring>

namespace {

uint8_t* Row(const TktBitmapData& D, int32_t Y) {
    return D.Data + static_cast<ptrdiff_t>(Y) * D.Pitch;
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
        const int32_t mi = sy + i;
        for (int32_t j = 0; j < w; ++j, d += 4) {
            const int32_t mj = sx + j;
            if (ClipKind != 0) {
                const bool inside =
                    ClipRect.Left <= mj && mj < ClipRect.Right && ClipRect.Top <= mi && mi < ClipRect.Bottom;
                if (inside == (ClipKind == 1))
                    continue;
            }
            const int32_t cov = m[j];
            if (cov == 0)
                continue;
            if (Opacity == 255 && cov == 255) {
                d[0] = static_cast<uint8_t>(t[0]);
                d[1] = static_cast<uint8_t>(t[1]);
                d[2] = static_cast<uint8_t>(t[2]);
                d[3] = 255;
                continue;
            }
            const int32_t a = Opacity == 255 ? cov : ((Opacity + 1) * cov) >> 8;
            for (int k = 0; k < 3; ++k)
                d[k] = static_cast<uint8_t>(d[k] + ((t[k] - d[k]) * a >> 8)); // arithmetic shift floors
            d[3] = static_cast<uint8_t>(a + d[3] - ((a * d[3] + 255) >> 8));
        }
    }
}
