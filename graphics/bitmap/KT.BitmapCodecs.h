#pragma once
// Image codecs: the bytes of an image file to a surface and back. Surfaces here are 32-bit BGRA
// with straight (not premultiplied) alpha, as the files hold them.
//
// Decoders are written for hostile input: a corrupt, truncated or unsupported file, or one whose
// size is above TBitmapSurface::MaxBitmapSize, answers false and leaves the surface as it was.
#include "graphics/bitmap/KT.BitmapTypes.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class TBitmapCodec : uint8_t { None, PNG, JPEG, BMP, GIF, TIFF, ICO };
KT_ENUM_INFO("KT.BitmapCodecs", TBitmapCodec, None, PNG, JPEG, BMP, GIF, TIFF, ICO)

namespace KTBitmapCodecs {

// The image format of data by its first four bytes: ".gif", ".bmp", ".png", ".tiff" (either byte
// order), ".jpg" (whatever marker follows the start of image), or empty when none matches or
// there are fewer bytes. Icons have no signature: they are known by their extension.
std::u16string GetImageType(std::span<const uint8_t> Bytes);

// The codec for a format name or file extension, letter case ignored: ".png"; ".jpg", ".jpeg",
// ".jpe"; ".bmp", ".dib"; ".gif"; ".tif", ".tiff"; ".ico". None for any other.
TBitmapCodec CodecOfExtension(std::u16string_view Extension);

// Encoders take non-empty BGRA surfaces only.
inline bool CanEncode(const TBitmapSurface& Surface) {
    return !Surface.IsEmpty() && Surface.PixelFormat() == TPixelFormat::BGRA;
}

bool Decode(TBitmapCodec Codec, std::span<const uint8_t> Bytes, TBitmapSurface& Surface);

// What a decode did, for the tests and benchmarks that pin that its cost follows the picture a
// file holds, not the sizes it declares: the GIF screen rows composed (rows without a pixel of the
// frame cost nothing), the bands a scaled TIFF read (each strip or tile at most once) and the
// bytes of its band of pixels.
struct TDecodeWork {
    uint64_t ComposedRows = 0;
    uint64_t BandReads = 0;
    uint64_t RasterBytes = 0;
};
// False when the surface cannot be encoded or encoding fails.
bool Encode(TBitmapCodec Codec, const TBitmapSurface& Surface, std::vector<uint8_t>& Bytes);

// Pictures above TBitmapSurface::MaxLoadSize decode scaled down to it row by row in PNG, BMP, GIF
// and TIFF (interlaced PNG and GIF from their last pass), so they are never held whole.

// Any PNG; written as 8-bit RGB, or RGBA when some pixel is not opaque.
bool DecodePNG(std::span<const uint8_t> Bytes, TBitmapSurface& Surface);
bool EncodePNG(const TBitmapSurface& Surface, std::vector<uint8_t>& Bytes);
// Baseline and progressive JPEG in gray, YCbCr, RGB or CMYK; data damaged in its entropy-coded
// part counts as corrupt. Pictures above TBitmapSurface::MaxLoadSize decode at 1/2, 1/4 or 1/8. Written at
// quality 90 with a JFIF header; alpha is dropped.
bool DecodeJPEG(std::span<const uint8_t> Bytes, TBitmapSurface& Surface);
bool EncodeJPEG(const TBitmapSurface& Surface, std::vector<uint8_t>& Bytes);
// Uncompressed 24-bit and 32-bit BMP (32-bit also with the standard bit-field masks); other
// depths and compressions are refused. Written as 24-bit when every pixel is opaque, else as
// 32-bit with an alpha mask.
bool DecodeBMP(std::span<const uint8_t> Bytes, TBitmapSurface& Surface);
bool EncodeBMP(const TBitmapSurface& Surface, std::vector<uint8_t>& Bytes);
// The first frame placed on the logical screen; written quantised to 255 colours, pixels with
// alpha below 128 transparent.
bool DecodeGIF(std::span<const uint8_t> Bytes, TBitmapSurface& Surface);
bool DecodeGIF(std::span<const uint8_t> Bytes, TBitmapSurface& Surface, TDecodeWork& Work);
bool EncodeGIF(const TBitmapSurface& Surface, std::vector<uint8_t>& Bytes);
// Both byte orders, the first directory; written as deflated 8-bit RGBA. A strip or tile whose
// stored bytes are too few to hold its pixels under its compression is refused.
bool DecodeTIFF(std::span<const uint8_t> Bytes, TBitmapSurface& Surface);
bool DecodeTIFF(std::span<const uint8_t> Bytes, TBitmapSurface& Surface, TDecodeWork& Work);
bool EncodeTIFF(const TBitmapSurface& Surface, std::vector<uint8_t>& Bytes);
// The largest entry (PNG, or a 24-bit or 32-bit DIB with its mask); written as one PNG entry of at
// most 256 x 256.
bool DecodeICO(std::span<const uint8_t> Bytes, TBitmapSurface& Surface);
bool EncodeICO(const TBitmapSurface& Surface, std::vector<uint8_t>& Bytes);

} // namespace KTBitmapCodecs
