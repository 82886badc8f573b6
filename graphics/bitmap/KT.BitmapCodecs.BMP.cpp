// BMP read and written by hand: uncompressed 24-bit and 32-bit pictures only. Every field read
// from the file is checked against the data before it is used.
#include "graphics/bitmap/KT.BitmapCodecs.h"

#include "graphics/bitmap/KT.BitmapRowScaler.h"

#include <cstring>
#include <limits>
#include <new>

namespace KTBitmapCodecs {

namespace {

// Turns BMP bytes into a BGRA surface and a surface back into BMP bytes. Decoding first condenses
// the headers into a layout checked against the data size; the row functions index the bytes with
// no checks of their own, so that check has to come first. Then the meaning of the fourth byte is
// settled, and rows go straight into a surface or, above the load limit, through a row scaler.
// Encoding chooses 24-bit or 32-bit output by whether the surface has transparent pixels. Both
// directions build a local result and hand it over only on success.
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr size_t FileHeaderSize = 14;
constexpr uint32_t InfoHeaderSize = 40;
constexpr uint32_t V5HeaderSize = 124;
// 14 + 40 = 54, the same file offset whether the masks follow a plain header or are fields of a
// larger one.
constexpr size_t MasksOffset = FileHeaderSize + InfoHeaderSize;
// Applied to a little-endian pixel, these put blue in byte 0 and alpha in byte 3, the order of a
// BGRA surface, so pixels are copied without swapping bytes.
constexpr uint32_t RedMask = 0x00FF0000, GreenMask = 0x0000FF00, BlueMask = 0x000000FF,
                   AlphaMask = 0xFF000000;
constexpr uint32_t LCS_sRGB = 0x73524742;
constexpr uint32_t LCS_GM_IMAGES = 4;
constexpr int32_t PixelsPerMeter96Dpi = 3780;

// Assembled byte by byte, so neither the alignment of P nor the byte order of the machine matters:
// the bytes 0x18, 0x00 give 24.
uint16_t GetU16(const uint8_t* P) {
    return static_cast<uint16_t>(P[0] | (P[1] << 8));
}
uint32_t GetU32(const uint8_t* P) {
    return static_cast<uint32_t>(P[0]) | (static_cast<uint32_t>(P[1]) << 8) |
           (static_cast<uint32_t>(P[2]) << 16) | (static_cast<uint32_t>(P[3]) << 24);
}
void PutU16(uint8_t* P, uint16_t V) {
    P[0] = static_cast<uint8_t>(V), P[1] = static_cast<uint8_t>(V >> 8);
}
void PutU32(uint8_t* P, uint32_t V) {
    for (int I = 0; I < 4; ++I)
        P[I] = static_cast<uint8_t>(V >> (8 * I));
}

// How the fourth byte of a 32-bit pixel is read.
enum class TBmpAlpha : uint8_t { Opaque, Straight, UnlessAllZero };

struct TBmpLayout {
    int32_t Width = 0;
    int32_t Height = 0; // rows, positive
    bool TopDown = false;
    int32_t BytesPerPixel = 0;
    TBmpAlpha Alpha = TBmpAlpha::Opaque;
    size_t PixelOffset = 0;
    // Bytes from one file row to the next, padding included.
    size_t Stride = 0;
};

// The alpha rule of a 32-bit picture from its compression and masks; false for masks other than
// the standard byte layout.
bool ReadAlphaRule(std::span<const uint8_t> Bytes, uint32_t HeaderSize, uint32_t Compression,
                   TBmpAlpha& Alpha) {
    if (Compression == BI_RGB) {
        // The fourth byte is reserved, but many writers store alpha there; all zero means unused.
        Alpha = TBmpAlpha::UnlessAllZero;
        return true;
    }
    // A plain info header is followed by the three colour masks; the larger headers hold them.
    if (Bytes.size() < MasksOffset + 12 || GetU32(&Bytes[MasksOffset]) != RedMask ||
        GetU32(&Bytes[MasksOffset + 4]) != GreenMask || GetU32(&Bytes[MasksOffset + 8]) != BlueMask)
        return false;
    // Only headers of 56 bytes or more hold an alpha mask; behind a shorter one these bytes may
    // already be pixels. ReadLayout has checked that the whole header is present, which covers
    // this read of bytes 66 to 69.
    const uint32_t A = HeaderSize >= 56 ? GetU32(&Bytes[MasksOffset + 12]) : 0;
    if (A != 0 && A != AlphaMask)
        return false;
    Alpha = A == 0 ? TBmpAlpha::Opaque : TBmpAlpha::Straight;
    return true;
}

// When this returns false, L may be partly filled and must not be used. When it returns true,
// every row that FileRowOf can name lies inside Bytes.
bool ReadLayout(std::span<const uint8_t> Bytes, TBmpLayout& L) {
    if (Bytes.size() < FileHeaderSize + InfoHeaderSize || Bytes[0] != 'B' || Bytes[1] != 'M')
        return false;
    const uint32_t HeaderSize = GetU32(&Bytes[14]);
    if (HeaderSize != 40 && HeaderSize != 52 && HeaderSize != 56 && HeaderSize != 108 && HeaderSize != 124)
        return false;
    // The first check covers only the 54 bytes up to the end of a plain header; a larger one needs
    // its own.
    if (Bytes.size() < FileHeaderSize + HeaderSize)
        return false;
    const auto Width = static_cast<int32_t>(GetU32(&Bytes[18]));
    const auto Height = static_cast<int32_t>(GetU32(&Bytes[22]));
    const uint16_t Planes = GetU16(&Bytes[26]);
    const uint16_t BitCount = GetU16(&Bytes[28]);
    const uint32_t Compression = GetU32(&Bytes[30]);
    // Widened before the sign is flipped, because the negated smallest int32_t does not fit in 32
    // bits. A negative height means the rows are stored top first.
    const int64_t Rows = Height < 0 ? -static_cast<int64_t>(Height) : Height;
    if (Planes != 1 || Width <= 0 || Width > TBitmapSurface::MaxBitmapSize || Rows == 0 ||
        Rows > TBitmapSurface::MaxBitmapSize)
        return false;
    if (BitCount == 24 && Compression == BI_RGB)
        L.Alpha = TBmpAlpha::Opaque;
    else if (BitCount != 32 || (Compression != BI_RGB && Compression != BI_BITFIELDS) ||
             !ReadAlphaRule(Bytes, HeaderSize, Compression, L.Alpha))
        return false;
    L.Width = Width;
    L.Height = static_cast<int32_t>(Rows);
    L.TopDown = Height < 0;
    L.BytesPerPixel = BitCount / 8;
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, so 16 bytes for 15 bytes of pixels.
    L.Stride = (static_cast<size_t>(Width) * BitCount + 31) / 32 * 4;
    L.PixelOffset = GetU32(&Bytes[10]);
    // The order matters: the offset is compared with the data size first, so that the subtraction
    // on the next line cannot wrap around to a huge value.
    return L.PixelOffset >= FileHeaderSize + HeaderSize && L.PixelOffset <= Bytes.size() &&
           L.Stride * static_cast<size_t>(L.Height) <= Bytes.size() - L.PixelOffset;
}

void ReadRow(const uint8_t* Src, uint8_t* Dst, const TBmpLayout& L) {
    for (int32_t X = 0; X < L.Width; ++X, Src += L.BytesPerPixel, Dst += 4) {
        std::memcpy(Dst, Src, 3);
        // Anything but Opaque takes the stored byte, so UnlessAllZero has to be resolved before
        // rows are read.
        Dst[3] = L.Alpha == TBmpAlpha::Opaque ? 255 : Src[3];
    }
}

const uint8_t* FileRowOf(std::span<const uint8_t> Bytes, const TBmpLayout& L, int32_t Y) {
    // Y counts from the top of the picture. In a bottom-up file of 3 rows, Y = 0 is file row 2 and
    // Y = 2 is file row 0.
    const size_t FileRow = static_cast<size_t>(L.TopDown ? Y : L.Height - 1 - Y);
    return Bytes.data() + L.PixelOffset + FileRow * L.Stride;
}

// The reserved fourth byte counts as alpha only when some pixel sets it.
bool AnyAlphaSet(std::span<const uint8_t> Bytes, const TBmpLayout& L) {
    // Called only for 32-bit pictures, which is what the fixed step of 4 bytes relies on. The scan
    // ends at the first byte that is not zero, so only a picture without alpha is read to its end.
    for (int32_t Y = 0; Y < L.Height; ++Y) {
        const uint8_t* P = FileRowOf(Bytes, L, Y);
        for (int32_t X = 0; X < L.Width; ++X)
            if (P[static_cast<size_t>(X) * 4 + 3] != 0)
                return true;
    }
    return false;
}

bool DecodeWhole(std::span<const uint8_t> Bytes, const TBmpLayout& L, TBitmapSurface& Result) {
    if (!Result.TrySetSize(L.Width, L.Height, TPixelFormat::BGRA))
        return false;
    for (int32_t Y = 0; Y < L.Height; ++Y)
        ReadRow(FileRowOf(Bytes, L, Y), Result.ScanLine(Y), L);
    return true;
}

bool DecodeScaled(std::span<const uint8_t> Bytes, const TBmpLayout& L, TBitmapSurface& Result) {
    int32_t W = 0, H = 0;
    LoadSize(static_cast<uint64_t>(L.Width), static_cast<uint64_t>(L.Height), W, H);
    TBitmapRowScaler Scaler;
    if (!Scaler.Begin(static_cast<uint32_t>(L.Width), static_cast<uint32_t>(L.Height), W, H, Result))
        return false;
    // Each source row is converted into the buffer the scaler hands out and then taken with
    // AddRow, top row first, so no full-size surface is set up here.
    for (int32_t Y = 0; Y < L.Height; ++Y) {
        ReadRow(FileRowOf(Bytes, L, Y), Scaler.Row(), L);
        Scaler.AddRow();
    }
    return true;
}

// P has to point to zeroed memory of at least the header size: the fields skipped here, such as
// the reserved ones, are meant to be zero and are not written.
void WriteHeaders(uint8_t* P, const TBitmapSurface& Surface, bool WithAlpha, size_t Stride, size_t FileSize) {
    const uint32_t HeaderSize = WithAlpha ? V5HeaderSize : InfoHeaderSize;
    P[0] = 'B', P[1] = 'M';
    PutU32(P + 2, static_cast<uint32_t>(FileSize));
    PutU32(P + 10, static_cast<uint32_t>(FileHeaderSize + HeaderSize));
    uint8_t* H = P + FileHeaderSize;
    PutU32(H, HeaderSize);
    PutU32(H + 4, static_cast<uint32_t>(Surface.Width()));
    PutU32(H + 8, static_cast<uint32_t>(Surface.Height())); // positive: bottom-up rows
    PutU16(H + 12, 1);
    PutU16(H + 14, WithAlpha ? 32 : 24);
    PutU32(H + 16, WithAlpha ? BI_BITFIELDS : BI_RGB);
    PutU32(H + 20, static_cast<uint32_t>(Stride * static_cast<size_t>(Surface.Height())));
    PutU32(H + 24, PixelsPerMeter96Dpi);
    PutU32(H + 28, PixelsPerMeter96Dpi);
    if (!WithAlpha)
        return;
    // H + 40 is file offset 54, where ReadAlphaRule looks for the masks, so a file written here is
    // read back with straight alpha.
    PutU32(H + 40, RedMask);
    PutU32(H + 44, GreenMask);
    PutU32(H + 48, BlueMask);
    PutU32(H + 52, AlphaMask);
    PutU32(H + 56, LCS_sRGB);
    PutU32(H + 108, LCS_GM_IMAGES);
}

void WriteRow(const uint8_t* Src, uint8_t* Dst, int32_t Width, bool WithAlpha) {
    if (WithAlpha) {
        std::memcpy(Dst, Src, static_cast<size_t>(Width) * 4);
        return;
    }
    // Drops the fourth byte of each pixel. The padding at the end of the row is not touched and
    // keeps the zeros of the output buffer.
    for (int32_t X = 0; X < Width; ++X, Src += 4, Dst += 3)
        std::memcpy(Dst, Src, 3);
}

} // namespace

bool DecodeBMP(std::span<const uint8_t> Bytes, TBitmapSurface& Surface) {
    TBmpLayout L;
    if (!ReadLayout(Bytes, L))
        return false;
    // Decided once for the whole picture before any row is converted: whether a fourth byte of 0
    // means transparent or unused depends on all the other pixels.
    if (L.Alpha == TBmpAlpha::UnlessAllZero)
        L.Alpha = AnyAlphaSet(Bytes, L) ? TBmpAlpha::Straight : TBmpAlpha::Opaque;
    TBitmapSurface Result;
    const bool Large = IsAboveLoadLimit(static_cast<uint64_t>(L.Width), static_cast<uint64_t>(L.Height));
    if (!(Large ? DecodeScaled(Bytes, L, Result) : DecodeWhole(Bytes, L, Result)))
        return false;
    Surface = std::move(Result);
    return true;
}

bool EncodeBMP(const TBitmapSurface& Surface, std::vector<uint8_t>& Bytes) {
    if (!CanEncode(Surface))
        return false;
    const bool WithAlpha = BitmapHasTransparentPixels(Surface);
    // Rounds up to a multiple of 4: a width of 5 without alpha gives (15 + 3) / 4 * 4 = 16.
    const size_t Stride = (static_cast<size_t>(Surface.Width()) * (WithAlpha ? 4 : 3) + 3) / 4 * 4;
    const size_t PixelOffset = FileHeaderSize + (WithAlpha ? V5HeaderSize : InfoHeaderSize);
    const size_t FileSize = PixelOffset + Stride * static_cast<size_t>(Surface.Height());
    if (FileSize > std::numeric_limits<uint32_t>::max())
        return false; // the header cannot state the size
    std::vector<uint8_t> Output;
    try {
        // resize fills with zeros, which WriteHeaders and the row padding depend on.
        Output.resize(FileSize);
    } catch (const std::bad_alloc&) {
        return false;
    }
    WriteHeaders(Output.data(), Surface, WithAlpha, Stride, FileSize);
    for (int32_t Y = 0; Y < Surface.Height(); ++Y) {
        const size_t FileRow = static_cast<size_t>(Surface.Height() - 1 - Y);
        WriteRow(Surface.ScanLine(Y), Output.data() + PixelOffset + FileRow * Stride, Surface.Width(),
                 WithAlpha);
    }
    Bytes = std::move(Output);
    return true;
}

} // namespace KTBitmapCodecs
