// Under AddressSanitizer, LeakSanitizer reports a block of Mesa's driver once the driver is
// unloaded at exit, where it cannot be suppressed: keep the driver loaded for the whole run.
#include <dlfcn.h>

namespace {

[[maybe_unused]] void* const KeepDriver = [] {
    void* driver = dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    return driver;
}();

} // namespace

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
