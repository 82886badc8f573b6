/*
 * Converts single pixels between memory layouts and a 32-bit colour, owns or views blocks of such
 * pixels, and fills, premultiplies and measures them. A surface holds the memory and is replaced
 * as a whole when resized; a view only points into memory, so it must not outlive it or be used
 * after a resize. The bytes per pixel of a format drive allocation and addressing alike, and 0
 * marks a format without pixels. The whole-picture scans share one walker, which works on its own
 * copy of the view.
 */
#include "graphics/bitmap/KT.BitmapTypes.h"

#include "base/core/KT.Exceptions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// The parts are not masked, so each must be at most 255 or it spills into the channel above.
constexpr TAlphaColor MakeColor(uint32_t A, uint32_t R, uint32_t G, uint32_t B) noexcept {
    return (A << 24) | (R << 16) | (G << 8) | B;
}
constexpr uint8_t AlphaOf(TAlphaColor C) noexcept {
    return static_cast<uint8_t>(C >> 24);
}
constexpr uint8_t RedOf(TAlphaColor C) noexcept {
    return static_cast<uint8_t>(C >> 16);
}
constexpr uint8_t GreenOf(TAlphaColor C) noexcept {
    return static_cast<uint8_t>(C >> 8);
}
constexpr uint8_t BlueOf(TAlphaColor C) noexcept {
    return static_cast<uint8_t>(C);
}

constexpr uint8_t Luminance(TAlphaColor C) noexcept {
    // The weights add up to 1000, so a grey keeps its level: 100 gives (100000 + 500) / 1000 =
    // 100. Pure red gives 76.
    return static_cast<uint8_t>((RedOf(C) * 299u + GreenOf(C) * 587u + BlueOf(C) * 114u + 500u) / 1000u);
}

// Round(C * A / 255) without a division.
constexpr uint32_t MulDiv255(uint32_t C, uint32_t A) noexcept {
    // Holds for both arguments from 0 to 255. For 100 and 128, T is 12928, and (12928 + 50) >> 8
    // is 50, as 50.2 rounds.
    const uint32_t T = C * A + 128;
    return (T + (T >> 8)) >> 8;
}

constexpr uint32_t Unpremultiplied(uint32_t C, uint32_t A) noexcept {
    // A must not be 0. For 50 at alpha 128 this gives 12814 / 128 = 100; a channel larger than its
    // alpha would pass 255, hence the cap.
    return std::min<uint32_t>(255, (C * 255 + A / 2) / A);
}

bool IsRGBAOrBGRA(TPixelFormat Format) noexcept {
    return Format == TPixelFormat::RGBA || Format == TPixelFormat::BGRA;
}

// Calls Visit(pixel pointer) for every pixel, row by row from the top; stops early when Visit
// answers false. The walking pointers never step outside the pixels.
template <class F>
void ForEachPixel(const TktBitmapData& Data, F&& Visit) {
    // Walking a copy leaves the caller's Line and Pixel where they were.
    TktBitmapData Walk = Data;
    Walk.DataPtrResetToTop();
    for (int32_t Y = 0; Y < Walk.Height; ++Y) {
        if (Y > 0)
            Walk.DataPtrAdvLine();
        for (int32_t X = 0; X < Walk.Width; ++X, Walk.DataPtrAdvPixel())
            if (!Visit(Walk.Pixel))
                return;
    }
}

// The view of a surface for routines that only read it.
TktBitmapData ReadView(const TBitmapSurface& Bitmap) noexcept {
    // The view's constructor takes a mutable surface, so the cast is sound only while nobody
    // writes through the result.
    return TktBitmapData(const_cast<TBitmapSurface&>(Bitmap));
}

} // namespace

int32_t PixelFormatBytes(TPixelFormat Format) noexcept {
    switch (Format) {
    case TPixelFormat::RGB:
    case TPixelFormat::BGR:
        return 3;
    case TPixelFormat::RGBA:
    case TPixelFormat::BGRA:
        return 4;
    case TPixelFormat::BGR_565:
    case TPixelFormat::LA:
        return 2;
    case TPixelFormat::L:
    case TPixelFormat::A:
        return 1;
    case TPixelFormat::None:
        break;
    }
    return 0;
}

TAlphaColor PixelToAlphaColor(const uint8_t* Input, TPixelFormat Format) noexcept {
    const uint8_t* P = Input;
    switch (Format) {
    case TPixelFormat::RGB:
        return MakeColor(255, P[0], P[1], P[2]);
    case TPixelFormat::RGBA:
        return MakeColor(P[3], P[0], P[1], P[2]);
    case TPixelFormat::BGR:
        return MakeColor(255, P[2], P[1], P[0]);
    case TPixelFormat::BGRA:
        return MakeColor(P[3], P[2], P[1], P[0]);
    case TPixelFormat::BGR_565: {
        const uint32_t W = P[0] | (P[1] << 8);
        const uint32_t R = W >> 11, G = (W >> 5) & 0x3F, B = W & 0x1F;
        // The top bits are repeated in the low ones so that the full range is reached: 31 becomes
        // 248 | 7 = 255, and 0 stays 0.
        return MakeColor(255, (R << 3) | (R >> 2), (G << 2) | (G >> 4), (B << 3) | (B >> 2));
    }
    case TPixelFormat::L:
        return MakeColor(255, P[0], P[0], P[0]);
    case TPixelFormat::LA:
        return MakeColor(P[1], P[0], P[0], P[0]);
    case TPixelFormat::A:
        // There is no colour in this format, so it reads as black with the stored alpha.
        return MakeColor(P[0], 0, 0, 0);
    case TPixelFormat::None:
        break;
    }
    return 0;
}

void AlphaColorToPixel(TAlphaColor Color, uint8_t* Output, TPixelFormat Format) noexcept {
    uint8_t* P = Output;
    switch (Format) {
    case TPixelFormat::RGB:
        P[0] = RedOf(Color), P[1] = GreenOf(Color), P[2] = BlueOf(Color);
        break;
    case TPixelFormat::RGBA:
        P[0] = RedOf(Color), P[1] = GreenOf(Color), P[2] = BlueOf(Color), P[3] = AlphaOf(Color);
        break;
    case TPixelFormat::BGR:
        P[0] = BlueOf(Color), P[1] = GreenOf(Color), P[2] = RedOf(Color);
        break;
    case TPixelFormat::BGRA:
        P[0] = BlueOf(Color), P[1] = GreenOf(Color), P[2] = RedOf(Color), P[3] = AlphaOf(Color);
        break;
    case TPixelFormat::BGR_565: {
        // The low bits are cut off, not rounded. A word expanded by PixelToAlphaColor packs back
        // to the same word, as its bits are the top ones of each channel.
        const uint32_t W = ((RedOf(Color) >> 3) << 11) | ((GreenOf(Color) >> 2) << 5) | (BlueOf(Color) >> 3);
        P[0] = static_cast<uint8_t>(W), P[1] = static_cast<uint8_t>(W >> 8);
        break;
    }
    case TPixelFormat::L:
        P[0] = Luminance(Color);
        break;
    case TPixelFormat::LA:
        P[0] = Luminance(Color), P[1] = AlphaOf(Color);
        break;
    case TPixelFormat::A:
        P[0] = AlphaOf(Color);
        break;
    case TPixelFormat::None:
        break;
    }
}

TAlphaColor PremultiplyAlpha(TAlphaColor Color) noexcept {
    const uint32_t A = AlphaOf(Color);
    if (A == 255)
        return Color;
    return MakeColor(A, MulDiv255(RedOf(Color), A), MulDiv255(GreenOf(Color), A),
                     MulDiv255(BlueOf(Color), A));
}

TAlphaColor UnpremultiplyAlpha(TAlphaColor Color) noexcept {
    const uint32_t A = AlphaOf(Color);
    if (A == 255)
        return Color;
    // Colour cannot be recovered at alpha 0, and the division below needs a divisor.
    if (A == 0)
        return 0;
    return MakeColor(A, Unpremultiplied(RedOf(Color), A), Unpremultiplied(GreenOf(Color), A),
                     Unpremultiplied(BlueOf(Color), A));
}

// ---- TBitmapSurface ----------------------------------------------------------------------------

TBitmapSurface::TBitmapSurface(const TBitmapSurface& Other) {
    *this = Other;
}

TBitmapSurface& TBitmapSurface::operator=(const TBitmapSurface& Other) {
    // Without this, SetSize would free the very pixels about to be copied.
    if (this == &Other)
        return *this;
    // May throw, but before anything changes, so the old picture survives a failed copy.
    SetSize(Other.FWidth, Other.FHeight, Other.FPixelFormat);
    // One block is enough because both surfaces now have the same pitch, without padding. An empty
    // surface has no memory to copy.
    if (!IsEmpty())
        std::memcpy(FBits.get(), Other.FBits.get(), static_cast<size_t>(FPitch) * FHeight);
    return *this;
}

TBitmapSurface::TBitmapSurface(TBitmapSurface&& Other) noexcept {
    *this = std::move(Other);
}

TBitmapSurface& TBitmapSurface::operator=(TBitmapSurface&& Other) noexcept {
    if (this == &Other)
        return *this;
    FBits = std::move(Other.FBits);
    // The source is left as an empty surface that can be sized again; it keeps only its pixel
    // format.
    FWidth = std::exchange(Other.FWidth, 0);
    FHeight = std::exchange(Other.FHeight, 0);
    FPitch = std::exchange(Other.FPitch, 0);
    FPixelFormat = Other.FPixelFormat;
    return *this;
}

bool TBitmapSurface::TrySetSize(int32_t AWidth, int32_t AHeight, TPixelFormat APixelFormat) {
    const int32_t Bytes = PixelFormatBytes(APixelFormat);
    if (AWidth < 0 || AHeight < 0 || AWidth > MaxBitmapSize || AHeight > MaxBitmapSize || Bytes == 0)
        return false;
    // Cannot overflow: the widest row is 32768 * 4 = 131072 bytes.
    const int32_t NewPitch = AWidth * Bytes;
    uint8_t* NewBits = nullptr;
    if (AWidth > 0 && AHeight > 0) {
        // calloc checks the product and gives untouched zero pages for large blocks.
        NewBits =
            static_cast<uint8_t*>(std::calloc(static_cast<size_t>(AHeight), static_cast<size_t>(NewPitch)));
        if (NewBits == nullptr)
            return false;
    }
    // The old block is freed only after the new one exists, which keeps a failure harmless but
    // needs room for both at once. Even an unchanged size gives new zeroed pixels, so earlier
    // pointers and views become invalid.
    FBits.reset(NewBits);
    FWidth = AWidth;
    FHeight = AHeight;
    FPitch = NewPitch;
    FPixelFormat = APixelFormat;
    return true;
}

void TBitmapSurface::SetSize(int32_t AWidth, int32_t AHeight, TPixelFormat APixelFormat) {
    if (TrySetSize(AWidth, AHeight, APixelFormat))
        return;
    // Repeats the checks of TrySetSize to find which one refused; when size and format both pass,
    // only the allocation can have failed.
    if (AWidth < 0 || AHeight < 0 || AWidth > MaxBitmapSize || AHeight > MaxBitmapSize)
        RaiseInvalidArgument(u"TBitmapSurface.SetSize", u"AWidth, AHeight",
                             Format(u"%d x %d", {AWidth, AHeight}));
    if (PixelFormatBytes(APixelFormat) == 0)
        RaiseNotSupportedCase(u"TBitmapSurface.SetSize", APixelFormat);
    throw TraceRaise(EOutOfMemory());
}

// ---- TktBitmapData -----------------------------------------------------------------------------

TktBitmapData::TktBitmapData(void* AData, int32_t APitch, int32_t AWidth, int32_t AHeight,
                             TPixelFormat APixelFormat)
    : Data(static_cast<uint8_t*>(AData)), Pitch(APitch), Width(AWidth), Height(AHeight) {
    SetPixelFormat(APixelFormat);
    DataPtrResetToTop();
}

TktBitmapData::TktBitmapData(TBitmapSurface& Source)
    : TktBitmapData(Source.Bits(), Source.Pitch(), Source.Width(), Source.Height(), Source.PixelFormat()) {}

TktBitmapData TktBitmapData::CreateBGR(void* AData, int32_t APitch, int32_t AWidth, int32_t AHeight) {
    return TktBitmapData(AData, APitch, AWidth, AHeight, TPixelFormat::BGR);
}

void TktBitmapData::SetPixelFormat(TPixelFormat Value) noexcept {
    FPixelFormat = Value;
    BytesPerPixel = PixelFormatBytes(Value);
}

void TktBitmapData::Flip() noexcept {
    // Data moves to the last row and the pitch turns round: with 3 rows of pitch 8 it goes up by
    // 16 and the pitch becomes -8. A second flip undoes the first.
    if (Height > 0)
        Data += static_cast<ptrdiff_t>(Height - 1) * Pitch;
    Pitch = -Pitch;
    DataPtrResetToTop();
}

void TktBitmapData::DataPtrSetLineToXY(int32_t X, int32_t Y) noexcept {
    // Line is set to column X as well, not to the row start, so DataPtrAdvLine goes on to the same
    // column of the next row. X and Y are not checked.
    Line = Pixel = Data + static_cast<ptrdiff_t>(Y) * Pitch + static_cast<ptrdiff_t>(X) * BytesPerPixel;
}

void TktBitmapData::DataPtrAdvLine() noexcept {
    Line += Pitch;
    Pixel = Line;
}

TktBitmapData::TktBitmapData(IktBitmapDataSource& Source) {
    void* P = nullptr;
    TPixelFormat Format = TPixelFormat::None;
    // Data and format pass through locals: the call wants an untyped pointer, and the format has
    // to go through SetPixelFormat to set BytesPerPixel too.
    Source.GetBitmapData(P, Pitch, Width, Height, Format);
    Data = static_cast<uint8_t*>(P);
    SetPixelFormat(Format);
    DataPtrResetToTop();
}

void TktBitmapData::Clear(TAlphaColor AColor) noexcept {
    ClearRect(0, 0, Width, Height, AColor);
}

void TktBitmapData::ClearRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                              TAlphaColor AColor) noexcept {
    Left = std::max(Left, 0);
    Top = std::max(Top, 0);
    // Never below Left, so the width cannot turn negative: Left 10 and Right 50 in a picture 5
    // wide both end at 10, and nothing is filled.
    Right = std::max(std::min(Right, Width), Left);
    Bottom = std::max(std::min(Bottom, Height), Top);
    if (Left == Right || Top == Bottom || BytesPerPixel == 0)
        return;
    std::array<uint8_t, 4> Raw{};
    AlphaColorToPixel(PremultiplyAlpha(AColor), Raw.data(), FPixelFormat);
    // Equal bytes allow a fast memset per row, as for opaque white, a fully transparent colour or
    // one-byte formats. Opaque black in BGRA is 0, 0, 0, 255 and goes pixel by pixel.
    const bool OneByteValue =
        std::all_of(Raw.begin(), Raw.begin() + BytesPerPixel, [&](uint8_t B) { return B == Raw[0]; });
    const size_t RowBytes = static_cast<size_t>(Right - Left) * BytesPerPixel;
    for (int32_t Y = Top; Y < Bottom; ++Y) {
        uint8_t* P = Data + static_cast<ptrdiff_t>(Y) * Pitch + static_cast<ptrdiff_t>(Left) * BytesPerPixel;
        if (OneByteValue) {
            std::memset(P, Raw[0], RowBytes);
            continue;
        }
        for (int32_t X = Left; X < Right; ++X, P += BytesPerPixel)
            std::memcpy(P, Raw.data(), static_cast<size_t>(BytesPerPixel));
    }
}

// ---- Pixel statistics --------------------------------------------------------------------------

bool HasTransparentPixels(const TktBitmapData& Data) noexcept {
    if (!IsRGBAOrBGRA(Data.PixelFormat()))
        return false;
    bool Found = false;
    // The visitor answers false at the first alpha other than 255, which ends the walk with Found
    // set.
    ForEachPixel(Data, [&](const uint8_t* P) { return !(Found = P[3] != 255); });
    return Found;
}

bool BitmapHasTransparentPixels(const TBitmapSurface& Bitmap) noexcept {
    if (Bitmap.IsEmpty())
        return true;
    return HasTransparentPixels(ReadView(Bitmap));
}

int32_t CalcLuminaceCoverage(const TktBitmapData& Data) noexcept {
    if (Data.Width <= 0 || Data.Height <= 0 || Data.BytesPerPixel == 0)
        return 0;
    // Blue-first formats are read directly, with no format switch per pixel; alpha plays no part
    // in the level.
    const bool BlueFirst =
        Data.PixelFormat() == TPixelFormat::BGR || Data.PixelFormat() == TPixelFormat::BGRA;
    std::array<uint64_t, 256> Histogram{};
    ForEachPixel(Data, [&](const uint8_t* P) {
        const TAlphaColor C =
            BlueFirst ? MakeColor(255, P[2], P[1], P[0]) : PixelToAlphaColor(P, Data.PixelFormat());
        // The weights 3, 4 and 1 add up to 8, so white gives 2040 >> 3 = 255 and the index stays
        // within the histogram.
        ++Histogram[(3u * RedOf(C) + 4u * GreenOf(C) + BlueOf(C)) >> 3];
        return true;
    });
    // Accumulator i mod 16 holds the levels i - 16 to i - 1 when level i is reached.
    std::array<uint64_t, 16> Band{};
    uint64_t Fullest = 0;
    for (size_t Level = 0; Level < Histogram.size(); ++Level) {
        // Each accumulator starts afresh every 16 levels, one level after its neighbour, so
        // together they cover every window of 16. Its finished sum must be taken before this level
        // is added, or the window would be 17 wide.
        Fullest = std::max(Fullest, std::exchange(Band[Level % 16], 0));
        for (uint64_t& Sum : Band)
            Sum += Histogram[Level];
    }
    // Windows still open at the end count too, among them the one from 240 to 255.
    Fullest = std::max(Fullest, *std::max_element(Band.begin(), Band.end()));
    const double Pixels = static_cast<double>(Data.Width) * Data.Height;
    // Four pixels at levels 10, 20, 25 and 200 give 75, since 10 to 25 is a band of exactly 16
    // levels.
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(Fullest) / Pixels * 100));
}

int32_t BitmapLuminaceCoverage(const TBitmapSurface& Bitmap) noexcept {
    if (Bitmap.IsEmpty())
        return 0;
    return CalcLuminaceCoverage(ReadView(Bitmap));
}

void PremultiplyBitmapData(const TktBitmapData& Data) noexcept {
    if (!IsRGBAOrBGRA(Data.PixelFormat()))
        return;
    ForEachPixel(Data, [](uint8_t* P) {
        // Alpha is byte 3 in both formats, so the order of the colours does not matter. Run this
        // once per picture: 200 at alpha 128 becomes 100, and a second run would make it 50.
        for (int I = 0; I < 3; ++I)
            P[I] = static_cast<uint8_t>(MulDiv255(P[I], P[3]));
        return true;
    });
}
