#pragma once
// Ratio tables for benchmarks that compare rows against a base row: each benchmark is named
// "<case>/<row>", runs with a "min" statistic over repetitions, and after the usual table the
// least time of every row is printed relative to the base row of its case (the least of the
// repetitions is the one least disturbed by other work on the machine).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class TRatioReporter : public benchmark::ConsoleReporter {
public:
    // Heading is printed above the ratios; RealTime picks wall-clock over CPU time.
    TRatioReporter(std::string BaseRow, std::string Heading, bool RealTime)
        : FBaseRow(std::move(BaseRow)), FHeading(std::move(Heading)), FRealTime(RealTime) {}

    // Cases whose rows are compared against another base row.
    void SetCaseBase(const std::string& Case, const std::string& BaseRow) { FCaseBase[Case] = BaseRow; }

    void ReportRuns(const std::vector<Run>& Runs) override {
        ConsoleReporter::ReportRuns(Runs);
        for (const Run& run : Runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
                FTimes[run.run_name.function_name] =
                    FRealTime ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%s\n", FHeading.c_str());
        for (const auto& [name, time] : FTimes) {
            const size_t slash = name.rfind('/');
            const std::string kase = name.substr(0, slash);
            const std::string row = name.substr(slash + 1);
            const auto own = FCaseBase.find(kase);
            const std::string& baseRow = own == FCaseBase.end() ? FBaseRow : own->second;
            auto base = FTimes.find(kase + "/" + baseRow);
            if (row != baseRow && base != FTimes.end())
                std::printf("  %-28s %-11s %.3f\n", kase.c_str(), row.c_str(), time / base->second);
        }
    }

private:
    std::string FBaseRow;
    std::string FHeading;
    bool FRealTime;
    std::map<std::string, double> FTimes;
    std::map<std::string, std::string> FCaseBase;
};

// Runs the registered benchmarks with their repetitions interleaved, so that a busy spell of the
// machine hits every row alike.
inline int RunInterleaved(int argc, char** argv, benchmark::BenchmarkReporter& Reporter) {
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    return 0;
}
