// A small shared library for the library loader tests. Built twice: complete, and with
// KT_TESTLIB_PARTIAL lacking the entry point "kt_testlib_name".
#include <cstdint>

extern "C" {

__attribute__((visibility("default"))) int32_t kt_testlib_add(int32_t A, int32_t B) {
    return A + B;
}

#ifndef KT_TESTLIB_PARTIAL
__attribute__((visibility("default"))) const char* kt_testlib_name() {
    return "kt_testlib";
}
#endif
}
