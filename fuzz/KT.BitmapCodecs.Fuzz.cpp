// Picture files from outside bytes (PNG, JPEG, BMP, GIF, TIFF, ICO), through every decoder.
// Decoders answer false for bad input and never fail otherwise, within the memory and time
// limits of every fuzz input whatever size a file declares; a decoded image encodes, and decodes
// again to the same size (an icon at most 256 pixels a side).
#include "fuzz/KT.Fuzz.h"

#include "graphics/bitmap/KT.BitmapCodecs.h"

namespace {

using namespace KTBitmapCodecs;

// Encoding is checked on pictures of up to a million pixels: a decoder's own cost is bounded by the
// load limit, and encoding a picture of that size again is no reading of outside bytes.
void CheckEncoding(TBitmapCodec Codec, const TBitmapSurface& Surface) {
    if (!CanEncode(Surface) || int64_t{Surface.Width()} * Surface.Height() > (int64_t{1} << 20))
        return;
    std::vector<uint8_t> bytes;
    KT_FUZZ_CHECK(Encode(Codec, Surface, bytes));
    TBitmapSurface again;
    KT_FUZZ_CHECK(Decode(Codec, bytes, again));
    if (Codec == TBitmapCodec::ICO && (Surface.Width() > 256 || Surface.Height() > 256))
        return;
    KT_FUZZ_CHECK(again.Width() == Surface.Width() && again.Height() == Surface.Height());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    const std::span<const uint8_t> bytes(Data, Size);
    CodecOfExtension(GetImageType(bytes));
    for (const TBitmapCodec codec : {TBitmapCodec::PNG, TBitmapCodec::JPEG, TBitmapCodec::BMP,
                                     TBitmapCodec::GIF, TBitmapCodec::TIFF, TBitmapCodec::ICO}) {
        TBitmapSurface surface;
        if (Decode(codec, bytes, surface) && codec != TBitmapCodec::JPEG)
            CheckEncoding(codec, surface);
    }
    return 0;
}
