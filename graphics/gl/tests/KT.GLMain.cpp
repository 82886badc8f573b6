// Under AddressSanitizer, LeakSanitizer reports a block of Mesa's driver once the driver is
// unloaded at exit, where it cannot be suppressed: keep the driver loaded for the whole run.
#include <dlfcn.h>
#include <stdlib.h>

namespace {

[[maybe_unused]] void* const KeepDriver = [] {
    // Freed GL names come back for new objects, as on most drivers: caches keyed by names must
    // notice.
    setenv("force_gl_names_reuse", "true", 0);
    void* driver =
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    return driver;
}();

} // namespace

// Once a thread's GL context has been made anew (the GPU reset tests), LeakSanitizer's scan at
// exit can meet a bogus dynamic TLS block recorded through __tls_get_addr for that thread, and
// crash. Without the recording, static TLS (where Mesa keeps its thread state) is still scanned.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n"; // as every test program's (base/test/TestMain.cpp)
}
