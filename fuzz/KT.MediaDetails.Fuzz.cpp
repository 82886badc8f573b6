// Media details from outside: a media file's bytes read for their details and a poster frame as
// the library does, and a poster-frame cache file name parsed for the details it records. Parts:
// the file, then the name. Invariants: the frame picked lies within the bitmap limits; details
// parsed from a name write a name that parses to the same details.
#include "fuzz/KT.Fuzz.h"

#include "graphics/bitmap/KT.Bitmap.h"
#include "media/player/KT.MediaDetail.h"
#include "media/player/KT.PosterFrames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    KTFuzz::TParts parts({Data, Size});
    const std::u16string file = KTFuzz::WriteTempFile("input.media", parts.Next());
    const std::u16string name = KTFuzz::TextOf(parts.Next());
    KTFuzz::Refusable([&] {
        TktMediaDetailInfo info;
        TktBitmap bitmap;
        if (MediaDetailFromVideo(file, -1, &bitmap, TktVideoAlphaChannelMode::acmAuto, &info))
            KT_FUZZ_CHECK(bitmap.Width() <= TBitmapSurface::MaxBitmapSize &&
                          bitmap.Height() <= TBitmapSurface::MaxBitmapSize);
    });
    TktMediaDetailInfo parsed;
    if (TktPosterFrames::ParseDetailName(name, parsed)) {
        TktMediaDetailInfo again;
        KT_FUZZ_CHECK(TktPosterFrames::ParseDetailName(TktPosterFrames::DetailText(parsed, u".jpg"), again));
        KT_FUZZ_CHECK(again == parsed);
    }
    return 0;
}
