// Binary .ppt files from outside bytes: read for slides, hidden flags and texts, then copied
// without animations, and the copy read again. Invariant: the copy, when written, opens as a .ppt
// (its "Current User" names an edit of its own). Its slides may differ from a malformed source's:
// the copy's document container is rebuilt from the records the source really holds.
#include "fuzz/KT.Fuzz.h"

#include "base/core/KT.Utf8.h"
#include "powerpoint/readers/CR.PPTReader.h"

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    const std::u16string file = KTFuzz::WriteTempFile("input.ppt", {Data, Size});
    const std::u16string copy = KTFuzz::FreshTempPath("copy.ppt");
    KTFuzz::Refusable([&] {
        TktPPTReader reader;
        if (!reader.OpenFile(file))
            return;
        reader.LoadSlideText();
        reader.StripAnimations(copy);
        if (::access(KTStr::ToUTF8(copy).c_str(), F_OK) != 0)
            return;
        TktPPTReader again;
        KT_FUZZ_CHECK(again.OpenFile(copy));
        again.LoadSlideText();
    });
    return 0;
}
