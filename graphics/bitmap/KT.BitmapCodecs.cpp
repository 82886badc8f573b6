/*
 * Finds the codec for an image and hands the work to it. GetImageType matches the leading bytes
 * against one table and answers a format name; CodecOfExtension looks up such a name, or a file
 * extension, in a second table. Decode and Encode switch on the resulting codec and pass back the
 * result of that format's own function. Both tables are constant and no state is kept between
 * calls.
 */
#include "graphics/bitmap/KT.BitmapCodecs.h"

#include "base/core/KT.Str.h"

#include <algorithm>
#include <array>

namespace KTBitmapCodecs {

namespace {

// Wider than a byte so that -1 stays distinct from 0 to 255: in int8_t, 0x89 would turn negative
// and match anything.
struct TSignature {
    std::array<int16_t, 4> Bytes; // -1 matches any byte
    std::u16string_view Format;
};

// Tried in this order. A JPEG may open with any marker after SOI (JFIF, Exif, a colour profile,
// Adobe, or straight into its tables).
constexpr std::array<TSignature, 6> Signatures{{
    {{'G', 'I', 'F', -1}, u".gif"},
    {{'B', 'M', -1, -1}, u".bmp"},
    {{0x89, 'P', 'N', 'G'}, u".png"},
    {{0x49, 0x49, 0x2A, -1}, u".tiff"},
    {{0x4D, 0x4D, 0x00, 0x2A}, u".tiff"},
    {{0xFF, 0xD8, 0xFF, -1}, u".jpg"},
}};

// Needs at least four bytes, since the span is indexed unchecked; GetImageType makes sure of that.
// FF D8 FF E1 matches the JPEG entry because its fourth place is -1.
bool Matches(const TSignature& Sig, std::span<const uint8_t> Bytes) {
    for (size_t I = 0; I < Sig.Bytes.size(); ++I)
        if (Sig.Bytes[I] >= 0 && Sig.Bytes[I] != Bytes[I])
            return false;
    return true;
}

struct TExtensionCodec {
    std::u16string_view Extension;
    TBitmapCodec Codec;
};

// Each format name in Signatures must also stand here, with its dot, or recognised data would find
// no codec.
constexpr std::array<TExtensionCodec, 10> Extensions{{
    {u".png", TBitmapCodec::PNG},
    {u".jpg", TBitmapCodec::JPEG},
    {u".jpeg", TBitmapCodec::JPEG},
    {u".jpe", TBitmapCodec::JPEG},
    {u".bmp", TBitmapCodec::BMP},
    {u".dib", TBitmapCodec::BMP},
    {u".gif", TBitmapCodec::GIF},
    {u".tif", TBitmapCodec::TIFF},
    {u".tiff", TBitmapCodec::TIFF},
    {u".ico", TBitmapCodec::ICO},
}};

} // namespace

std::u16string GetImageType(std::span<const uint8_t> Bytes) {
    if (Bytes.size() < 4)
        return {};
    for (const TSignature& Sig : Signatures)
        if (Matches(Sig, Bytes))
            return std::u16string(Sig.Format);
    return {};
}

TBitmapCodec CodecOfExtension(std::u16string_view Extension) {
    for (const TExtensionCodec& E : Extensions)
        if (KTStr::Same(E.Extension, Extension, TStrFold::Ascii))
            return E.Codec;
    return TBitmapCodec::None;
}

bool Decode(TBitmapCodec Codec, std::span<const uint8_t> Bytes, TBitmapSurface& Surface) {
    switch (Codec) {
    case TBitmapCodec::PNG:
        return DecodePNG(Bytes, Surface);
    case TBitmapCodec::JPEG:
        return DecodeJPEG(Bytes, Surface);
    case TBitmapCodec::BMP:
        return DecodeBMP(Bytes, Surface);
    case TBitmapCodec::GIF:
        return DecodeGIF(Bytes, Surface);
    case TBitmapCodec::TIFF:
        return DecodeTIFF(Bytes, Surface);
    case TBitmapCodec::ICO:
        return DecodeICO(Bytes, Surface);
    case TBitmapCodec::None:
        break;
    }
    // Reached for None and for values outside the enumeration; Surface is untouched.
    return false;
}

// The PNG and TIFF encoders replace Bytes only on success, so earlier contents survive a failure.
bool Encode(TBitmapCodec Codec, const TBitmapSurface& Surface, std::vector<uint8_t>& Bytes) {
    switch (Codec) {
    case TBitmapCodec::PNG:
        return EncodePNG(Surface, Bytes);
    case TBitmapCodec::JPEG:
        return EncodeJPEG(Surface, Bytes);
    case TBitmapCodec::BMP:
        return EncodeBMP(Surface, Bytes);
    case TBitmapCodec::GIF:
        return EncodeGIF(Surface, Bytes);
    case TBitmapCodec::TIFF:
        return EncodeTIFF(Surface, Bytes);
    case TBitmapCodec::ICO:
        return EncodeICO(Surface, Bytes);
    case TBitmapCodec::None:
        break;
    }
    return false;
}

} // namespace KTBitmapCodecs
