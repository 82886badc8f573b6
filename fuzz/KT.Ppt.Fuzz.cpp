// Binary .ppt files from outside bytes: read for slides, hidden flags and texts, then copied
// without animations, and the copy read again. Invariant: the copy, when written, opens as a .ppt
// (its "Current User" names an edit of its own). Its slides may differ from a malformed source's:
// the copy's document container is rebuilt from the records the source really holds.
#include "fuzz/KT.Fuzz.h"

#include "base/core/KT.Utf8.h"
#include "powerpoint/readers/CR.PPTReader.h"

#include <unistd.h>

// libgsf leaves a few small blocks behind when a malformed file fails its own checks while it
// builds the directory of a compound file or reads a property set (the half-built entries are
// dropped, not freed). Blocks allocated inside libgsf are excused here (the fuzzing runs without
// symbols, so the library is named, not its functions); that this reader releases everything it
// opens through libgsf is held by its tests, which run under the leak checker with nothing
// excused. libgsf is built without frame pointers: allocation stacks are unwound the slow way so
// that its frames are seen at all.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libgsf-1.so\n";
}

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
