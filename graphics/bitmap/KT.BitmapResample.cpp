/*
 * Copies or rescales one pixel view into another, and draws anti-aliased lines straight into a
 * view. When size and format agree the rows are simply moved; otherwise formats and quality are
 * turned into libswscale values for a scaler context that serves one picture and is then freed.
 * The line drawing shares nothing with this: it walks the longer axis pixel by pixel and blends
 * three pixels per step through a small pen.
 */
#include "graphics/bitmap/KT.BitmapResample.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

int32_t AVPixelFormatOfTexture(TPixelFormat Format) noexcept {
    switch (Format) {
    case TPixelFormat::RGB:
        return AV_PIX_FMT_RGB24;
    case TPixelFormat::RGBA:
        return AV_PIX_FMT_RGBA;
    case TPixelFormat::BGRA:
        return AV_PIX_FMT_BGRA;
    case TPixelFormat::BGR_565:
        return AV_PIX_FMT_RGB565LE; // one little-endian word, red in the high bits
    case TPixelFormat::L:
    case TPixelFormat::A:
        return AV_PIX_FMT_GRAY8;
    case TPixelFormat::LA:
        return AV_PIX_FMT_YA8;
    default:
        // BGR and None both end up here; None has no bytes per pixel, so the resampler turns it
        // away before asking.
        return AV_PIX_FMT_BGR24;
    }
}

int32_t ScalerFlags(TktResampleQuality Quality) noexcept {
    switch (Quality) {
    case TktResampleQuality::rqLow:
        return SWS_POINT;
    case TktResampleQuality::rqMedium:
        return SWS_FAST_BILINEAR;
    case TktResampleQuality::rqHigh:
        break;
    }
    return SWS_BICUBLIN;
}

namespace {

struct TFreeScaler {
    void operator()(SwsContext* C) const noexcept { sws_freeContext(C); }
};

void CopyRows(const TktBitmapData& Dest, const TktBitmapData& Src) {
    const size_t RowBytes = static_cast<size_t>(Src.Width) * Src.BytesPerPixel;
    // One block only when rows are packed alike: otherwise a block would run past the last row
    // or across the rest of a larger image's rows.
    if (Dest.Pitch == Src.Pitch && static_cast<size_t>(std::abs(Src.Pitch)) == RowBytes) {
        // With a negative pitch Data is the row highest in memory, so the block has to start at
        // LowestRow. Equal signs of the pitches keep the row order.
        std::memmove(Dest.LowestRow(), Src.LowestRow(), RowBytes * Src.Height);
        return;
    }
    // Each side moves by its own signed pitch, so a top-down picture lands upright in a bottom-up
    // one and padding bytes stay untouched.
    for (int32_t Y = 0; Y < Src.Height; ++Y)
        std::memmove(Dest.Data + static_cast<ptrdiff_t>(Y) * Dest.Pitch,
                     Src.Data + static_cast<ptrdiff_t>(Y) * Src.Pitch, RowBytes);
}

} // namespace

bool CopyOrResampleBitmapData(const TktBitmapData& Dest, const TktBitmapData& Src,
                              TktResampleQuality Quality) {
    if (Dest.Data == nullptr || Src.Data == nullptr || Dest.Width <= 0 || Dest.Height <= 0 ||
        Src.Width <= 0 || Src.Height <= 0 || Dest.BytesPerPixel == 0 || Src.BytesPerPixel == 0)
        return false;
    // Equality covers size and format only, so a plain copy is enough and Quality plays no part.
    if (Dest == Src) {
        CopyRows(Dest, Src);
        return true;
    }
    std::unique_ptr<SwsContext, TFreeScaler> Scaler(sws_getContext(
        Src.Width, Src.Height, static_cast<AVPixelFormat>(AVPixelFormatOfTexture(Src.PixelFormat())),
        Dest.Width, Dest.Height, static_cast<AVPixelFormat>(AVPixelFormatOfTexture(Dest.PixelFormat())),
        ScalerFlags(Quality), nullptr, nullptr, nullptr));
    if (!Scaler)
        return false;
    const uint8_t* SrcPlanes[4] = {Src.Data, nullptr, nullptr, nullptr};
    // The stride keeps its sign, with the plane pointer at the top row, so bottom-up data needs no
    // flip first.
    const int SrcStrides[4] = {Src.Pitch, 0, 0, 0};
    uint8_t* DestPlanes[4] = {Dest.Data, nullptr, nullptr, nullptr};
    const int DestStrides[4] = {Dest.Pitch, 0, 0, 0};
    return sws_scale(Scaler.get(), SrcPlanes, SrcStrides, 0, Src.Height, DestPlanes, DestStrides) > 0;
}

// ---- Anti-aliased lines ------------------------------------------------------------------------

namespace {

struct TLinePen {
    const TktBitmapData& Data;
    uint8_t Channels[3];
    bool ColourBytes;
    uint8_t Alpha;

    void Plot(int32_t X, int32_t Y, double Distance) const noexcept {
        // Each plotted pixel is clipped by itself, so a line may start, end or run outside the
        // picture.
        if (X < 0 || X >= Data.Width || Y < 0 || Y >= Data.Height)
            return;
        // The factor is 1 at distance 0 and 0 at 1.5. It is squared below: with Alpha 255,
        // distance 1 gives 255 / 9, rounded to 28.
        const double Falloff = 1 - 2 * Distance / 3;
        const int32_t F = static_cast<int32_t>(std::nearbyint(Alpha * Falloff * Falloff)) & 0xFF;
        uint8_t* P = Data.Data + static_cast<ptrdiff_t>(Y) * Data.Pitch +
                     static_cast<ptrdiff_t>(X) * Data.BytesPerPixel;
        if (!ColourBytes) {
            P[1] = static_cast<uint8_t>(P[1] + ((F * (Channels[1] - P[1])) >> 8));
            return;
        }
        // The shift rounds down: at F 255 a channel going from 0 to 255 ends at 254, one going
        // from 255 to 0 ends at 0.
        for (int I = 0; I < 3; ++I)
            P[I] = static_cast<uint8_t>(P[I] + ((F * (Channels[I] - P[I])) >> 8));
        P[3] = static_cast<uint8_t>(P[3] + (((Alpha - P[3]) * F) >> 8));
    }
};

} // namespace

void DrawAntialiasedLine(const TktBitmapData& Data, TAlphaColor Color, uint8_t Alpha, int32_t x0, int32_t y0,
                         int32_t x1, int32_t y1) noexcept {
    const uint8_t R = static_cast<uint8_t>(Color >> 16), G = static_cast<uint8_t>(Color >> 8),
                  B = static_cast<uint8_t>(Color);
    const bool Rgba = Data.PixelFormat() == TPixelFormat::RGBA,
               Bgra = Data.PixelFormat() == TPixelFormat::BGRA;
    TLinePen Pen{Data, {Rgba ? R : B, G, Rgba ? B : R}, Rgba || Bgra, Alpha};
    const int32_t dx = x1 - x0, dy = y1 - y0;
    const bool XMajor = std::abs(dy) < std::abs(dx);
    const int32_t V = XMajor ? std::abs(dx) : std::abs(dy), T = XMajor ? std::abs(dy) : std::abs(dx);
    const int32_t MajorStep = (XMajor ? dx : dy) < 0 ? -1 : 1, MinorStep = (XMajor ? dy : dx) < 0 ? -1 : 1;
    int32_t D = 2 * T - V, C = 0, X = x0, Y = y0;
    // When both ends coincide V is 0: the quotient is infinite, but the loop makes no step, so
    // nothing is drawn.
    const double InvDen = 1 / (2 * std::sqrt(static_cast<double>(V) * V + static_cast<double>(T) * T));
    const double TwoVInv = 2 * V * InvDen;
    for (int32_t I = 0; I < V; ++I) {
        const int32_t MX = XMajor ? 0 : MinorStep, MY = XMajor ? MinorStep : 0;
        Pen.Plot(X, Y, C * InvDen);
        // TwoVInv is the distance between neighbouring pixels measured across the line: 1 when
        // level, about 0.71 on a diagonal. C stays within -V to V, so neither neighbour is further
        // than 1.5 away, where the falloff reaches 0.
        Pen.Plot(X + MX, Y + MY, TwoVInv - C * InvDen);
        Pen.Plot(X - MX, Y - MY, TwoVInv + C * InvDen);
        C = D;
        if (D < 0) {
            D += 2 * T;
            C += V;
        } else {
            D += 2 * T - 2 * V;
            (XMajor ? Y : X) += MinorStep;
            C -= V;
        }
        (XMajor ? X : Y) += MajorStep;
    }
}
