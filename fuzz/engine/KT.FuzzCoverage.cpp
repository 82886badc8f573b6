// Edge coverage for afl++ from g++'s own instrumentation. afl++'s GCC plugin refuses the
// compiler it was built for here, so the code is compiled with -fsanitize-coverage=trace-pc,
// which calls this hook at every basic block, and the hook feeds afl++'s run-time (its shared
// map, fork server and persistent loop, linked in from afl-compiler-rt.o).
#include <cstdint>

extern "C" void __afl_trace(uint32_t Location);

// The hook itself must not be instrumented, or it would call itself.
extern "C" __attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_pc() {
    const auto pc = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    // A block's address, folded into afl++'s 64 KiB map.
    __afl_trace(static_cast<uint32_t>((pc ^ (pc >> 16)) & 0xFFFF));
}
