// Natural string order against the plain ordinal compare a caller would otherwise use.
#include "base/core/KT.Str.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

std::vector<std::u16string> FileNames() {
    std::vector<std::u16string> names;
    for (int i = 0; i < 1000; ++i) {
        std::u16string n = u"Song Title ";
        for (char c : std::to_string(i * 7919 % 1000))
            n += static_cast<char16_t>(c);
        n += u" - Verse.mp4";
        names.push_back(n);
    }
    return names;
}

void BM_CompareNatural(benchmark::State& state) {
    auto names = FileNames();
    size_t i = 0;
    for (auto _ : state) {
        auto& a = names[i % names.size()];
        auto& b = names[(i + 1) % names.size()];
        benchmark::DoNotOptimize(KTStr::CompareNatural(a, b, TStrFold::Unicode));
        ++i;
    }
}
BENCHMARK(BM_CompareNatural);

void BM_U16StringCompare(benchmark::State& state) {
    auto names = FileNames();
    size_t i = 0;
    for (auto _ : state) {
        auto& a = names[i % names.size()];
        auto& b = names[(i + 1) % names.size()];
        benchmark::DoNotOptimize(a.compare(b));
        ++i;
    }
}
BENCHMARK(BM_U16StringCompare);

void BM_SameUnicodeFold(benchmark::State& state) {
    auto names = FileNames();
    size_t i = 0;
    for (auto _ : state) {
        auto& a = names[i % names.size()];
        benchmark::DoNotOptimize(KTStr::Same(a, a, TStrFold::Unicode));
        ++i;
    }
}
BENCHMARK(BM_SameUnicodeFold);

} // namespace

BENCHMARK_MAIN();
