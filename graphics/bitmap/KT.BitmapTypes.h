#pragma once
// The pixel layer under every bitmap: pixel formats and colour conversions, the owned block of
// pixels (TBitmapSurface), the view of mapped pixels (TktBitmapData) and the pixel statistics the
// bitmap caches. Nothing here takes a lock; callers map and lock.
//
// 32-bit pixels with alpha hold premultiplied colour, as canvases and textures expect; the
// codecs convert to and from straight alpha at the file boundary.
#include "base/core/KT.TypInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

// A colour as $AARRGGBB (straight alpha unless a routine says otherwise).
using TAlphaColor = uint32_t;

// Layout of one pixel, named by its bytes in memory order (BGRA: blue at the lowest address).
// BGR_565 is one little-endian 16-bit word with blue in the low 5 bits; L is luminance, A alpha.
enum class TPixelFormat : uint8_t { None, RGB, RGBA, BGR, BGRA, BGR_565, L, LA, A };
KT_ENUM_INFO("KT.BitmapTypes", TPixelFormat, None, RGB, RGBA, BGR, BGRA, BGR_565, L, LA, A)

enum class TMapAccess : uint8_t { Read, Write, ReadWrite };
KT_ENUM_INFO("KT.BitmapTypes", TMapAccess, Read, Write, ReadWrite)

enum class TktResampleQuality : uint8_t { rqLow, rqMedium, rqHigh };
KT_ENUM_INFO("KT.BitmapTypes", TktResampleQuality, rqLow, rqMedium, rqHigh)

// Where a video picture carries its alpha: in its own pixels, in its lower half, or its right half.
enum class TktVideoAlphaChannelMode : uint8_t { acmAuto, acmTopToBottom, acmSideBySide };
KT_ENUM_INFO("KT.BitmapTypes", TktVideoAlphaChannelMode, acmAuto, acmTopToBottom, acmSideBySide)

// The pixels of a locked object (a texture lock).
class IktBitmapDataSource {
public:
    virtual ~IktBitmapDataSource() = default;
    virtual void GetBitmapData(void*& Data, int32_t& Pitch, int32_t& Width, int32_t& Height,
                               TPixelFormat& PixelFormat) = 0;
};

// Bytes of one pixel; 0 for None.
int32_t PixelFormatBytes(TPixelFormat Format) noexcept;
// Raw pixel to colour and back; None reads as 0 and writes nothing.
TAlphaColor PixelToAlphaColor(const uint8_t* Input, TPixelFormat Format) noexcept;
void AlphaColorToPixel(TAlphaColor Color, uint8_t* Output, TPixelFormat Format) noexcept;

// Each colour channel times alpha / 255, rounded to nearest: an opaque colour stays as it is.
TAlphaColor PremultiplyAlpha(TAlphaColor Color) noexcept;
// The inverse, rounded to nearest and capped at 255; alpha 0 gives 0. Premultiplying the result
// gives back the premultiplied colour exactly.
TAlphaColor UnpremultiplyAlpha(TAlphaColor Color) noexcept;

// Owns a block of pixels, rows top-down with Pitch = Width * bytes per pixel, zero-filled when
// sized. A side of 0 leaves it empty without memory.
class TBitmapSurface {
public:
    // The largest side a bitmap may have; larger images are refused when decoded.
    static constexpr int32_t MaxBitmapSize = 32768;
    // The largest side of a loaded image: larger pictures are scaled down while loading.
    static constexpr int32_t MaxLoadSize = 8192;

    TBitmapSurface() = default;
    TBitmapSurface(const TBitmapSurface& Other);
    TBitmapSurface& operator=(const TBitmapSurface& Other);
    TBitmapSurface(TBitmapSurface&& Other) noexcept;
    TBitmapSurface& operator=(TBitmapSurface&& Other) noexcept;

    // New zeroed pixels of the size and format. False, with nothing changed, for a negative side,
    // a side above MaxBitmapSize, the format None or memory that cannot be had.
    [[nodiscard]] bool TrySetSize(int32_t AWidth, int32_t AHeight, TPixelFormat APixelFormat);
    // The same, raising EInvalidArgumentException for a refused size or EOutOfMemory.
    void SetSize(int32_t AWidth, int32_t AHeight, TPixelFormat APixelFormat);

    int32_t Width() const noexcept { return FWidth; }
    int32_t Height() const noexcept { return FHeight; }
    int32_t Pitch() const noexcept { return FPitch; }
    TPixelFormat PixelFormat() const noexcept { return FPixelFormat; }
    bool IsEmpty() const noexcept { return FWidth <= 0 || FHeight <= 0; }
    uint8_t* Bits() noexcept { return FBits.get(); }
    const uint8_t* Bits() const noexcept { return FBits.get(); }
    uint8_t* ScanLine(int32_t Y) noexcept { return FBits.get() + static_cast<ptrdiff_t>(Y) * FPitch; }
    const uint8_t* ScanLine(int32_t Y) const noexcept {
        return FBits.get() + static_cast<ptrdiff_t>(Y) * FPitch;
    }

private:
    struct TFreeBits {
        void operator()(uint8_t* P) const noexcept { std::free(P); }
    };

    std::unique_ptr<uint8_t, TFreeBits> FBits;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FPitch = 0;
    TPixelFormat FPixelFormat = TPixelFormat::BGRA;
};

// A view of mapped pixels with walking pointers. Row Y starts at Data + Y * Pitch; Pitch is
// negative for bottom-up storage. Copies share the pixels.
struct TktBitmapData {
private:
    TPixelFormat FPixelFormat = TPixelFormat::None;

public:
    uint8_t* Data = nullptr;
    int32_t Pitch = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BytesPerPixel = 0;
    uint8_t* Line = nullptr;
    // Bytes, not a 32-bit colour: three-byte formats leave it unaligned.
    uint8_t* Pixel = nullptr;

    TktBitmapData() = default;
    TktBitmapData(void* AData, int32_t APitch, int32_t AWidth, int32_t AHeight, TPixelFormat APixelFormat);
    explicit TktBitmapData(TBitmapSurface& Source);
    explicit TktBitmapData(IktBitmapDataSource& Source);
    static TktBitmapData CreateBGR(void* AData, int32_t APitch, int32_t AWidth, int32_t AHeight);

    TPixelFormat PixelFormat() const noexcept { return FPixelFormat; }
    // Also sets BytesPerPixel.
    void SetPixelFormat(TPixelFormat Value) noexcept;

    // Equal size and format; the pixels are not compared.
    friend bool operator==(const TktBitmapData& A, const TktBitmapData& B) noexcept {
        return A.Width == B.Width && A.Height == B.Height && A.FPixelFormat == B.FPixelFormat;
    }

    // The same pixels seen upside down.
    void Flip() noexcept;
    void DataPtrResetToTop() noexcept { Line = Pixel = Data; }
    // The address of the row lowest in memory: the last row of a bottom-up mapping (negative
    // pitch), else the first; renderers attach there with the signed pitch.
    uint8_t* LowestRow() const noexcept {
        return Pitch < 0 ? Data + static_cast<ptrdiff_t>(Pitch) * (Height - 1) : Data;
    }
    void DataPtrSetLineToXY(int32_t X, int32_t Y) noexcept;
    void DataPtrAdvLine() noexcept;
    void DataPtrAdvPixel() noexcept { Pixel += BytesPerPixel; }

    // Fills every pixel with the colour, premultiplied and converted to the format.
    void Clear(TAlphaColor AColor = 0) noexcept;
    // The same inside the rectangle clipped to the pixels; nothing when that is empty.
    void ClearRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, TAlphaColor AColor) noexcept;
};

// Copies Src into Dest, or resamples it when sizes or formats differ (point sampling at rqLow,
// fast bilinear at rqMedium, bicubic at rqHigh). False, with Dest untouched, when the scaler
// refuses a format or size.
bool CopyOrResampleBitmapData(const TktBitmapData& Dest, const TktBitmapData& Src,
                              TktResampleQuality Quality);
// The same at rqLow.
inline bool CopyBitmapData(const TktBitmapData& Dest, const TktBitmapData& Src) {
    return CopyOrResampleBitmapData(Dest, Src, TktResampleQuality::rqLow);
}
// An anti-aliased line into 32-bit RGBA or BGRA data (other formats get only green), the end point
// excluded; Color is $00RRGGBB, Alpha the line's opacity.
void DrawAntialiasedLine(const TktBitmapData& Data, TAlphaColor Color, uint8_t Alpha, int32_t x0, int32_t y0,
                         int32_t x1, int32_t y1) noexcept;

// Whether any pixel's alpha is below 255; only RGBA and BGRA data can be transparent.
bool HasTransparentPixels(const TktBitmapData& Data) noexcept;
// An empty surface counts as transparent; otherwise as HasTransparentPixels.
bool BitmapHasTransparentPixels(const TBitmapSurface& Bitmap) noexcept;
// Percentage (0 to 100) of pixels whose luminance lies within the fullest band of 16 consecutive
// levels: high when most of the picture has nearly one brightness. 0 for an empty size.
int32_t CalcLuminaceCoverage(const TktBitmapData& Data) noexcept;
int32_t BitmapLuminaceCoverage(const TBitmapSurface& Bitmap) noexcept;
// Premultiplies every pixel of 32-bit RGBA or BGRA data in place; other formats are left alone.
void PremultiplyBitmapData(const TktBitmapData& Data) noexcept;
