// TktBitmap: decoding into the bitmap, resampling, rotation and pixel copies.
#include "graphics/bitmap/KT.Bitmap.h"
#include "graphics/bitmap/KT.BitmapCodecs.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

namespace {

// The size fitted into Limit x Limit keeping the aspect, at least 1 x 1.
void FitWithin(int32_t& W, int32_t& H, int32_t Limit) {
    if (W <= Limit && H <= Limit)
        return;
    const double Scale = std::min(static_cast<double>(Limit) / W, static_cast<double>(Limit) / H);
    W = std::clamp(static_cast<int32_t>(std::lround(W * Scale)), 1, Limit);
    H = std::clamp(static_cast<int32_t>(std::lround(H * Scale)), 1, Limit);
}

// Rotated extents within 1e-3 of a whole number are that number: sin and cos of right angles are
// not exact, and truncating 199.99999 would lose a row.
int32_t SnappedTrunc(double Extent) {
    const double Whole = std::round(Extent);
    return static_cast<int32_t>(std::fabs(Extent - Whole) <= 1e-3 ? Whole : std::trunc(Extent));
}

uint8_t* PixelPtr(const TktBitmapData& D, int32_t X, int32_t Y) {
    return D.Data + static_cast<ptrdiff_t>(Y) * D.Pitch + static_cast<ptrdiff_t>(X) * D.BytesPerPixel;
}

// Exact quarter turns: Turns 1 is 90 degrees clockwise on the screen.
void RotateQuarter(const TktBitmapData& Dest, const TktBitmapData& Src, int Turns) {
    for (int32_t Y = 0; Y < Src.Height; ++Y)
        for (int32_t X = 0; X < Src.Width; ++X) {
            int32_t DX = X, DY = Y;
            if (Turns == 1)
                DX = Src.Height - 1 - Y, DY = X;
            else if (Turns == 2)
                DX = Src.Width - 1 - X, DY = Src.Height - 1 - Y;
            else if (Turns == 3)
                DX = Y, DY = Src.Width - 1 - X;
            std::copy_n(PixelPtr(Src, X, Y), Src.BytesPerPixel, PixelPtr(Dest, DX, DY));
        }
}

// Bilinear sample of premultiplied pixels at (X, Y) in pixel-centre coordinates; outside is 0.
void SampleBilinear(const TktBitmapData& Src, double X, double Y, uint8_t* Out) {
    const double FX = std::floor(X - 0.5), FY = std::floor(Y - 0.5);
    const double TX = X - 0.5 - FX, TY = Y - 0.5 - FY;
    double Sum[4] = {0, 0, 0, 0};
    for (int J = 0; J < 2; ++J)
        for (int I = 0; I < 2; ++I) {
            const int32_t PX = static_cast<int32_t>(FX) + I, PY = static_cast<int32_t>(FY) + J;
            if (PX < 0 || PY < 0 || PX >= Src.Width || PY >= Src.Height)
                continue;
            const double W = (I ? TX : 1 - TX) * (J ? TY : 1 - TY);
            const uint8_t* P = PixelPtr(Src, PX, PY);
            for (int C = 0; C < Src.BytesPerPixel; ++C)
                Sum[C] += W * P[C];
        }
    for (int C = 0; C < Src.BytesPerPixel; ++C)
        Out[C] = static_cast<uint8_t>(std::clamp(std::lround(Sum[C]), 0L, 255L));
}

// Any angle: every destination pixel samples the source through the inverse rotation.
void RotateSmooth(const TktBitmapData& Dest, const TktBitmapData& Src, double Radians) {
    const double C = std::cos(Radians), S = std::sin(Radians);
    const double SCX = Src.Width / 2.0, SCY = Src.Height / 2.0, DCX = Dest.Width / 2.0,
                 DCY = Dest.Height / 2.0;
    for (int32_t Y = 0; Y < Dest.Height; ++Y)
        for (int32_t X = 0; X < Dest.Width; ++X) {
            const double RX = X + 0.5 - DCX, RY = Y + 0.5 - DCY;
            SampleBilinear(Src, RX * C + RY * S + SCX, -RX * S + RY * C + SCY, PixelPtr(Dest, X, Y));
        }
}

} // namespace

bool TktBitmap::DecodeInto(std::u16string_view Type, std::span<const uint8_t> Bytes) {
    TBitmapSurface Decoded;
    if (!KTBitmapCodecs::Decode(KTBitmapCodecs::CodecOfExtension(Type), Bytes, Decoded))
        return false;
    PremultiplyBitmapData(TktBitmapData(Decoded));
    int32_t W = Decoded.Width(), H = Decoded.Height();
    FitWithin(W, H, TBitmapSurface::MaxLoadSize);
    if (W != Decoded.Width() || H != Decoded.Height()) {
        TBitmapSurface Scaled;
        if (!Scaled.TrySetSize(W, H, Decoded.PixelFormat()) ||
            !CopyOrResampleBitmapData(TktBitmapData(Scaled), TktBitmapData(Decoded),
                                      TktResampleQuality::rqHigh))
            return false;
        Decoded = std::move(Scaled);
    }
    ReplacePixels(std::move(Decoded));
    return true;
}

void TktBitmap::ReplacePixels(TBitmapSurface&& Pixels) {
    std::lock_guard Guard(FMonitor);
    FSurface = std::move(Pixels);
    PixelsChanged();
}

std::unique_ptr<TktBitmap> TktBitmap::CreateThumbnail(int32_t AWidth, int32_t AHeight,
                                                      TktResampleQuality ResampleQuality) const {
    std::lock_guard Guard(FMonitor);
    std::unique_ptr<TktBitmap> Result = CreateSameClass(AWidth, AHeight);
    Result->AssignBasic(*this);
    if (!IsEmpty())
        Result->ResampleBitmap(*this, ResampleQuality);
    return Result;
}

void TktBitmap::Resize(int32_t AWidth, int32_t AHeight) {
    std::lock_guard Guard(FMonitor);
    if (IsEmpty()) {
        SetSize(AWidth, AHeight);
        return;
    }
    Assign(*CreateThumbnail(AWidth, AHeight, TktResampleQuality::rqHigh));
}

void TktBitmap::ResizeMaintainScale(int32_t AWidth, int32_t AHeight) {
    std::lock_guard Guard(FMonitor);
    const double BoxAspect = AHeight == 0 ? 0 : static_cast<double>(AWidth) / AHeight;
    const double SrcAspect = Height() == 0 ? 0 : static_cast<double>(Width()) / Height();
    // Aspects equal to one decimal (halves away from zero) take the whole box.
    const auto OneDecimal = [](double V) { return std::trunc(V * 10 + (V < 0 ? -0.5 : 0.5)) / 10; };
    double W = AWidth, H = AHeight;
    if (OneDecimal(BoxAspect) != OneDecimal(SrcAspect)) {
        if (static_cast<double>(AWidth) * Height() > static_cast<double>(AHeight) * Width())
            W = AHeight * SrcAspect;
        else
            H = SrcAspect == 0 ? 0 : AWidth / SrcAspect;
    }
    const int32_t NewW = static_cast<int32_t>(std::nearbyint(W)),
                  NewH = static_cast<int32_t>(std::nearbyint(H));
    if (NewW != Width() || NewH != Height())
        Resize(NewW, NewH);
}

void TktBitmap::ResampleBitmap(const TktBitmap& Src, TktResampleQuality ResampleQuality) {
    if (&Src == this)
        return;
    std::scoped_lock Guard(Src.FMonitor, FMonitor);
    if (Src.IsEmpty() || IsEmpty())
        return;
    TktBitmapData From(const_cast<TBitmapSurface&>(Src.FSurface)), To(FSurface);
    if (CopyOrResampleBitmapData(To, From, ResampleQuality))
        PixelsChanged();
}

void TktBitmap::Rotate(double Angle) {
    std::lock_guard Guard(FMonitor);
    const double Turn = std::fmod(Angle, 360.0);
    if (Turn == 0 || IsEmpty())
        return;
    const double Radians = Turn * std::numbers::pi / 180;
    const double C = std::fabs(std::cos(Radians)), S = std::fabs(std::sin(Radians));
    const int32_t W = SnappedTrunc(Width() * C + Height() * S), H = SnappedTrunc(Width() * S + Height() * C);
    TBitmapSurface Turned;
    Turned.SetSize(W, H, PixelFormat());
    TktBitmapData To(Turned), From(FSurface);
    if (std::fmod(Turn, 90.0) == 0)
        RotateQuarter(To, From, static_cast<int>((Turn < 0 ? Turn + 360 : Turn) / 90) % 4);
    else if (To.Width != 0 && To.Height != 0)
        RotateSmooth(To, From, Radians);
    FSurface = std::move(Turned);
    PixelsChanged();
}

void TktBitmap::FlipHorizontal() {
    std::lock_guard Guard(FMonitor);
    TktBitmapData D(FSurface);
    for (int32_t Y = 0; Y < D.Height; ++Y)
        for (int32_t X = 0; X < D.Width / 2; ++X)
            std::swap_ranges(PixelPtr(D, X, Y), PixelPtr(D, X, Y) + D.BytesPerPixel,
                             PixelPtr(D, D.Width - 1 - X, Y));
    PixelsChanged();
}

void TktBitmap::CopyFromBitmap(const TktBitmap& Src, int32_t SrcLeft, int32_t SrcTop, int32_t SrcRight,
                               int32_t SrcBottom, int32_t DestX, int32_t DestY) {
    if (&Src == this)
        return;
    std::scoped_lock Guard(Src.FMonitor, FMonitor);
    // Clip the source rectangle to the source, then the placed rectangle to this bitmap.
    const int32_t L = std::max(SrcLeft, 0), T = std::max(SrcTop, 0);
    DestX += L - SrcLeft, DestY += T - SrcTop;
    const int32_t SkipX = std::max(-DestX, 0), SkipY = std::max(-DestY, 0);
    const int32_t W = std::min({SrcRight, Src.Width()}) - L - SkipX;
    const int32_t H = std::min({SrcBottom, Src.Height()}) - T - SkipY;
    const int32_t CW = std::min(W, Width() - DestX - SkipX), CH = std::min(H, Height() - DestY - SkipY);
    if (CW <= 0 || CH <= 0)
        return;
    TktBitmapData From(const_cast<TBitmapSurface&>(Src.FSurface)), To(FSurface);
    for (int32_t Y = 0; Y < CH; ++Y)
        for (int32_t X = 0; X < CW; ++X)
            AlphaColorToPixel(
                PixelToAlphaColor(PixelPtr(From, L + SkipX + X, T + SkipY + Y), From.PixelFormat()),
                PixelPtr(To, DestX + SkipX + X, DestY + SkipY + Y), To.PixelFormat());
    PixelsChanged();
}
