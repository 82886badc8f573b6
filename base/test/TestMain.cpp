// Starts the base library around the tests, as the programs do.
#include "base/types/KT.Base.h"

#include <gtest/gtest.h>

// fontconfig links its patterns through encoded offsets the leak checker cannot follow: a test
// that lays text out with the machine's fonts, and does not free fontconfig before it exits,
// would report them. Weak: a test program with suppressions of its own keeps this one in them.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    KT::TLibraryScope library;
    return RUN_ALL_TESTS();
}
