// libFuzzer entry point over the RTF reader and writer (built with -DCR_FUZZ_RICHTEXT=ON and
// clang); see richtext/fuzz/README.md.
#include "richtext/fuzz/KT.RTFFuzzCheck.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::string why;
    if (!RTFRoundTripHolds(FuzzBytesAsText(Data, Size), &why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        std::abort();
    }
    return 0;
}
