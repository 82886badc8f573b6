// Shell links from outside bytes: reading never fails whatever the bytes, and a link written for
// a target reads back as that target.
#include "fuzz/KT.Fuzz.h"

#include "base/win/KT.ShortcutTargetWin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    const std::u16string target = ParseShellLinkTarget({Data, Size});
    if (!target.empty())
        KT_FUZZ_CHECK(ParseShellLinkTarget(BuildShellLink(target)) == target);
    return 0;
}
