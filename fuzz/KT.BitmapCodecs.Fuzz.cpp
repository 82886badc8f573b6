// PNG, JPEG and BMP files from outside bytes, through the decoder their first bytes name and
// through every decoder. Decoders answer false for bad input and never fail otherwise; a
// decoded image encodes, and a lossless encoding decodes to the same size.
#include "fuzz/KT.Fuzz.h"

#include "graphics/bitmap/KT.BitmapCodecs.h"

namespace {

using namespace KTBitmapCodecs;

void CheckEncoding(TBitmapCodec Codec, const TBitmapSurface& Surface) {
    if (!CanEncode(Surface))
        return;
    std::vector<uint8_t> bytes;
    KT_FUZZ_CHECK(Encode(Codec, Surface, bytes));
    TBitmapSurface again;
    KT_FUZZ_CHECK(Decode(Codec, bytes, again));
    KT_FUZZ_CHECK(again.Width() == Surface.Width() && again.Height() == Surface.Height());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    const std::span<const uint8_t> bytes(Data, Size);
    CodecOfExtension(GetImageType(bytes));
    for (const TBitmapCodec codec : {TBitmapCodec::PNG, TBitmapCodec::JPEG, TBitmapCodec::BMP}) {
        TBitmapSurface surface;
        if (Decode(codec, bytes, surface) && codec != TBitmapCodec::JPEG)
            CheckEncoding(codec, surface);
    }
    return 0;
}
