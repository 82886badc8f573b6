// ICO read and written by hand. Reading takes the largest entry: PNG-compressed, or a 32-bit or
// 24-bit DIB with its AND mask. Writing stores one PNG-compressed entry. Every field read from
// the file is checked against the data before it is used.
#include "graphics/bitmap/KT.BitmapCodecs.h"

#include <array>
#include <cstring>

namespace KTBitmapCodecs {

namespace {

// Reads an icon by choosing one directory entry and decoding its image, and writes an icon with a
// single PNG entry. The directory search returns a view of the chosen image that is known to lie
// inside the data; its first bytes then decide between the PNG decoder and the bitmap decoder
// here. The latter works out transparency from the pixels' alpha or, failing that, from the AND
// mask.
constexpr size_t IconDirSize = 6;
constexpr size_t IconEntrySize = 16;
constexpr std::array<uint8_t, 4> PngSignature{0x89, 'P', 'N', 'G'};

uint16_t U16(const uint8_t* P) {
    return static_cast<uint16_t>(P[0] | (P[1] << 8));
}
uint32_t U32(const uint8_t* P) {
    return static_cast<uint32_t>(P[0]) | static_cast<uint32_t>(P[1]) << 8 |
           static_cast<uint32_t>(P[2]) << 16 | static_cast<uint32_t>(P[3]) << 24;
}
void Put16(std::vector<uint8_t>& Out, uint16_t V) {
    Out.push_back(static_cast<uint8_t>(V));
    Out.push_back(static_cast<uint8_t>(V >> 8));
}
void Put32(std::vector<uint8_t>& Out, uint32_t V) {
    for (int I = 0; I < 4; ++I)
        Out.push_back(static_cast<uint8_t>(V >> (8 * I)));
}

// The entry with the most pixels; false when the directory does not fit the data.
bool LargestEntry(std::span<const uint8_t> Bytes, std::span<const uint8_t>& Image) {
    if (Bytes.size() < IconDirSize || U16(&Bytes[0]) != 0 || U16(&Bytes[2]) != 1)
        return false;
    const size_t Count = U16(&Bytes[4]);
    if (Count == 0 || Bytes.size() < IconDirSize + Count * IconEntrySize)
        return false;
    uint32_t BestArea = 0;
    for (size_t I = 0; I < Count; ++I) {
        const uint8_t* E = &Bytes[IconDirSize + I * IconEntrySize];
        // A side of 256 does not fit in one byte and is stored as 0.
        const uint32_t W = E[0] == 0 ? 256 : E[0], H = E[1] == 0 ? 256 : E[1];
        const uint64_t Size = U32(E + 8), Offset = U32(E + 12);
        // Entries that do not fit the data are passed over, so one bad entry does not spoil the
        // file. Offset is compared first to keep the subtraction from wrapping. Among entries of
        // equal area the first one wins.
        if (Size == 0 || Offset > Bytes.size() || Size > Bytes.size() - Offset || W * H <= BestArea)
            continue;
        BestArea = W * H;
        Image = Bytes.subspan(static_cast<size_t>(Offset), static_cast<size_t>(Size));
    }
    return BestArea > 0;
}

bool DecodeDib(std::span<const uint8_t> Dib, TBitmapSurface& Surface) {
    // The last condition also ensures that the size minus PixelStart below cannot wrap.
    if (Dib.size() < 40 || U32(&Dib[0]) < 40 || U32(&Dib[0]) > Dib.size())
        return false;
    const int32_t Width = static_cast<int32_t>(U32(&Dib[4]));
    // The stored height covers both parts: 64 stands for a picture of 32 rows.
    const int32_t Height = static_cast<int32_t>(U32(&Dib[8])) / 2; // XOR picture and AND mask
    const uint16_t Bits = U16(&Dib[14]);
    if (Width <= 0 || Height <= 0 || Width > 1024 || Height > 1024 || (Bits != 32 && Bits != 24) ||
        U32(&Dib[16]) != 0)
        return false;
    // Both strides are padded to 4 bytes. A width of 17 at 24 bits gives 51 bytes, padded to 52,
    // and a mask row of (17 + 31) / 32 * 4 = 4 bytes.
    const size_t Bpp = Bits / 8, Stride = (static_cast<size_t>(Width) * Bpp + 3) & ~size_t{3};
    const size_t MaskStride = ((static_cast<size_t>(Width) + 31) / 32) * 4;
    const size_t PixelStart = U32(&Dib[0]);
    // A missing or short mask is not an error; only the colour rows are required.
    const bool HasMask = Dib.size() - PixelStart >= Stride * Height + MaskStride * Height;
    if (Dib.size() - PixelStart < Stride * Height)
        return false;
    TBitmapSurface Result;
    if (!Result.TrySetSize(Width, Height, TPixelFormat::BGRA))
        return false;
    bool AnyAlpha = false;
    for (int32_t Y = 0; Y < Height; ++Y) {
        // Rows are stored bottom first, in the picture as in the mask.
        const uint8_t* Src = &Dib[PixelStart + Stride * (Height - 1 - Y)];
        uint8_t* Dst = Result.ScanLine(Y);
        for (int32_t X = 0; X < Width; ++X, Src += Bpp, Dst += 4) {
            std::memcpy(Dst, Src, 3);
            Dst[3] = Bpp == 4 ? Src[3] : 255;
            // Collected over the whole picture, because a single pixel with alpha makes the stored
            // alpha count and the mask be ignored.
            AnyAlpha = AnyAlpha || (Bpp == 4 && Src[3] != 0);
        }
    }
    // Without alpha in the pixels the AND mask marks the transparent ones.
    for (int32_t Y = 0; HasMask && !AnyAlpha && Y < Height; ++Y) {
        const uint8_t* Mask = &Dib[PixelStart + Stride * Height + MaskStride * (Height - 1 - Y)];
        // The leftmost pixel is the highest bit: X = 10 is bit 5 of byte 1. A set bit means
        // transparent.
        for (int32_t X = 0; X < Width; ++X)
            Result.ScanLine(Y)[X * 4 + 3] = (Mask[X / 8] >> (7 - X % 8)) & 1 ? 0 : 255;
    }
    // With neither alpha nor mask, a 32-bit picture would come out wholly invisible, so it is made
    // opaque.
    if (!HasMask && !AnyAlpha && Bpp == 4)
        for (int32_t Y = 0; Y < Height; ++Y)
            for (int32_t X = 0; X < Width; ++X)
                Result.ScanLine(Y)[X * 4 + 3] = 255;
    Surface = std::move(Result);
    return true;
}

} // namespace

bool DecodeICO(std::span<const uint8_t> Bytes, TBitmapSurface& Surface) {
    std::span<const uint8_t> Image;
    if (!LargestEntry(Bytes, Image))
        return false;
    if (Image.size() >= 4 && std::memcmp(Image.data(), PngSignature.data(), 4) == 0)
        return DecodePNG(Image, Surface);
    return DecodeDib(Image, Surface);
}

bool EncodeICO(const TBitmapSurface& Surface, std::vector<uint8_t>& Bytes) {
    std::vector<uint8_t> Png;
    // The size is tested first, so a picture too large for an entry is not compressed in vain.
    if (Surface.Width() > 256 || Surface.Height() > 256 || !EncodePNG(Surface, Png))
        return false;
    std::vector<uint8_t> Out;
    // The directory: a reserved 0, type 1 for an icon, and one entry.
    Put16(Out, 0);
    Put16(Out, 1);
    Put16(Out, 1);
    Out.push_back(static_cast<uint8_t>(Surface.Width() & 0xFF)); // 256 is written as 0
    Out.push_back(static_cast<uint8_t>(Surface.Height() & 0xFF));
    Out.push_back(0);
    Out.push_back(0);
    Put16(Out, 1);
    Put16(Out, 32);
    Put32(Out, static_cast<uint32_t>(Png.size()));
    // The image follows the directory and its one entry directly, at 6 + 16 = 22.
    Put32(Out, static_cast<uint32_t>(IconDirSize + IconEntrySize));
    Out.insert(Out.end(), Png.begin(), Png.end());
    Bytes = std::move(Out);
    return true;
}

} // namespace KTBitmapCodecs
