// SVG documents from outside bytes: any document loads and answers its sizes within the bitmap
// limits, draws into a small bitmap centred and stretched, and saves back byte for byte; no input
// grows the process (the leak check of every input).
#include "fuzz/KT.Fuzz.h"

#include "base/core/KT.Disposable.h"
#include "graphics/svg/KT.SVGImage.h"

// fontconfig keeps its configuration for the life of the process in blocks the leak checker cannot
// trace; text in a document finds its fonts through it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    KTFuzz::Refusable([&] {
        TktSVGImage image;
        const auto in = KT::MakeUnique<TMemoryStream>(TBytes(Data, Data + Size));
        image.LoadFromStream(*in);
        for (const int32_t side : {image.Width(), image.Height()})
            KT_FUZZ_CHECK(side >= -TBitmapSurface::MaxBitmapSize && side <= TBitmapSurface::MaxBitmapSize);
        image.AspectRatio();
        image.Size();
        if (!image.Empty()) {
            TktBitmap bitmap;
            image.RenderToBitmap(bitmap, 48, 32, true);
            image.RenderToBitmap(bitmap, 16, 40, false);
        }
        const auto out = KT::MakeUnique<TMemoryStream>();
        image.SaveToStream(*out);
        KT_FUZZ_CHECK(out->Bytes().size() == Size &&
                      std::equal(out->Bytes().begin(), out->Bytes().end(), Data));
    });
    return 0;
}
