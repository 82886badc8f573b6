// The bounds every input of a fuzz target runs under, in the replay of the tests and under the
// fuzzing engine alike: a memory limit on the bytes held at once (CR_FUZZ_MEMORY_MB, 2048 by
// default), a time limit in the replay (CR_FUZZ_SECONDS, 60 by default; the engine has its own)
// and a leak check after each input that ended holding more blocks than it started with, so that a
// leak is charged to the input that made it, also when the engine runs many inputs in one process.
//
// The target's own entry point is renamed (see CMakeLists.txt) and called from here.
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int KTFuzzTarget(const uint8_t* Data, size_t Size);

// Present only when the build has the sanitizers; without them the limits are not kept.
extern "C" {
__attribute__((weak)) int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                                    void (*)(const volatile void*));
__attribute__((weak)) size_t __sanitizer_get_allocated_size(const volatile void*);
__attribute__((weak)) int __lsan_do_recoverable_leak_check();
}

namespace {

std::atomic<int64_t> Held{0};
std::atomic<int64_t> Blocks{0};
int64_t Limit = 0;

size_t FromEnvironment(const char* Name, size_t Default) {
    const char* text = std::getenv(Name);
    return text != nullptr && std::atoi(text) > 0 ? static_cast<size_t>(std::atoi(text)) : Default;
}

void OnMalloc(const volatile void*, size_t Size) {
    Blocks.fetch_add(1, std::memory_order_relaxed);
    if (Held.fetch_add(static_cast<int64_t>(Size), std::memory_order_relaxed) + static_cast<int64_t>(Size) >
        Limit) {
        std::fprintf(stderr, "fuzz input holds more than %lld MiB at once\n",
                     static_cast<long long>(Limit >> 20));
        std::abort();
    }
}

void OnFree(const volatile void* Pointer) {
    Blocks.fetch_sub(1, std::memory_order_relaxed);
    Held.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(Pointer)), std::memory_order_relaxed);
}

bool Start() {
    Limit = static_cast<int64_t>(FromEnvironment("CR_FUZZ_MEMORY_MB", 2048)) << 20;
    if (__sanitizer_install_malloc_and_free_hooks != nullptr)
        __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static const bool started = Start();
    (void)started;
#ifndef CR_FUZZ_ENGINE
    alarm(static_cast<unsigned>(FromEnvironment("CR_FUZZ_SECONDS", 60)));
#endif
    const int64_t blocks = Blocks.load();
    KTFuzzTarget(Data, Size);
#ifndef CR_FUZZ_ENGINE
    alarm(0);
#endif
    // Blocks made once for the process (caches, fonts) are still reachable and not reported.
    if (Blocks.load() > blocks && __lsan_do_recoverable_leak_check != nullptr &&
        __lsan_do_recoverable_leak_check() != 0) {
        std::fprintf(stderr, "fuzz input leaks\n");
        std::abort();
    }
    return 0;
}
