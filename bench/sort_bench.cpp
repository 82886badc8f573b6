// KTSort against std::sort, the sort a user would otherwise pick, on int64 values (1,000,000) and
// std::u16string values (200,000 texts of 8 to 24 code units) that are random, already sorted, or
// drawn from 16 distinct values. Both sorts get the same compile-time comparison (a lambda
// calling <); the rows "comparer" (one IComparer call per comparison, KTComparer::ForType) and
// "native" (KTSort::Native: keys for integers, code-unit order for texts) show the other paths of
// KTSort for comparison. The input is copied back before each iteration, outside the timing.
// After the table, the least CPU time of KTSort divided by that of std::sort is printed per case.
#include "base/containers/KT.Sort.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t IntCount = 1000000;
constexpr size_t TextCount = 200000;
constexpr int Distinct = 16;

std::u16string RandomText(std::mt19937_64& Rng) {
    static constexpr char16_t alphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::u16string text(8 + Rng() % 17, u' ');
    for (auto& c : text)
        c = alphabet[Rng() % 62];
    return text;
}

std::vector<int64_t> MakeInts(const std::string& Shape) {
    std::mt19937_64 rng(42);
    std::vector<int64_t> values(IntCount);
    for (size_t i = 0; i < IntCount; ++i)
        values[i] = Shape == "few" ? static_cast<int64_t>(rng() % Distinct) : static_cast<int64_t>(rng());
    if (Shape == "sorted")
        std::sort(values.begin(), values.end());
    return values;
}

std::vector<std::u16string> MakeTexts(const std::string& Shape) {
    std::mt19937_64 rng(42);
    std::vector<std::u16string> pool;
    for (int i = 0; i < Distinct; ++i)
        pool.push_back(RandomText(rng));
    std::vector<std::u16string> values(TextCount);
    for (auto& v : values)
        v = Shape == "few" ? pool[rng() % Distinct] : RandomText(rng);
    if (Shape == "sorted")
        std::sort(values.begin(), values.end());
    return values;
}

// One work buffer per element type for every row, so that no row gets better placed memory.
template <class T>
std::vector<T>& WorkBuffer() {
    static std::vector<T> work;
    return work;
}

template <class T, class F>
void RunSort(benchmark::State& State, const std::vector<T>& Input, F Sort) {
    std::vector<T>& work = WorkBuffer<T>();
    for (auto _ : State) {
        State.PauseTiming();
        // Texts are built anew in index order, so every row starts from the same memory layout.
        work.clear();
        work.insert(work.end(), Input.begin(), Input.end());
        State.ResumeTiming();
        Sort(work);
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    if (!std::is_sorted(work.begin(), work.end()))
        State.SkipWithError("not sorted");
}

template <class T>
void RegisterType(const std::string& TypeName, const std::vector<T>& (*Input)(const std::string&)) {
    for (const std::string shape : {"random", "sorted", "few"}) {
        const std::string prefix = "sort/" + TypeName + "/" + shape + "/";
        auto less = [](const T& A, const T& B) { return A < B; };
        auto reg = [&](const std::string& Name, std::function<void(std::vector<T>&)> Sort) {
            benchmark::RegisterBenchmark(
                (prefix + Name).c_str(),
                [Input, shape, Sort](benchmark::State& State) { RunSort(State, Input(shape), Sort); })
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(7)
                ->ComputeStatistics(
                    "min", [](const std::vector<double>& V) { return *std::min_element(V.begin(), V.end()); })
                ->ReportAggregatesOnly(true);
        };
        reg("std", [less](std::vector<T>& V) { std::sort(V.begin(), V.end(), less); });
        reg("ktsort", [less](std::vector<T>& V) { KTSort::Items(V, less); });
        reg("comparer", [](std::vector<T>& V) { KTSort::Items(V, KTComparer::ForType<T>()); });
        reg("native", [](std::vector<T>& V) { KTSort::Native(V, TktSortOrder::soAscending); });
    }
}

// Inputs are made once per shape and kept for every row.
template <class T, std::vector<T> (*Make)(const std::string&)>
const std::vector<T>& Cached(const std::string& Shape) {
    static std::map<std::string, std::vector<T>> cache;
    auto it = cache.find(Shape);
    if (it == cache.end())
        it = cache.emplace(Shape, Make(Shape)).first;
    return it->second;
}

// Prints the table as usual, then KTSort's least CPU time over std::sort's per case (the least of
// the repetitions is the one least disturbed by other work on the machine).
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& Runs) override {
        ConsoleReporter::ReportRuns(Runs);
        for (const Run& run : Runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
                FTimes[run.run_name.function_name] = run.GetAdjustedCPUTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nleast CPU time relative to std::sort (goal for ktsort: at most 1.10)\n");
        for (const auto& [name, time] : FTimes) {
            const size_t slash = name.rfind('/');
            const std::string kase = name.substr(0, slash);
            const std::string row = name.substr(slash + 1);
            auto base = FTimes.find(kase + "/std");
            if (row != "std" && base != FTimes.end())
                std::printf("  %-28s %-9s %.3f\n", kase.c_str(), row.c_str(), time / base->second);
        }
    }

private:
    std::map<std::string, double> FTimes;
};

} // namespace

int main(int argc, char** argv) {
    RegisterType<int64_t>("int64", &Cached<int64_t, MakeInts>);
    RegisterType<std::u16string>("u16string", &Cached<std::u16string, MakeTexts>);
    // Repetitions of all rows are interleaved, so a busy spell of the machine hits every row alike.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
