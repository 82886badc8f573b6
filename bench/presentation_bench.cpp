// The presentation model against a 60 Hz frame (16.7 ms): building and freeing a long
// presentation with undo logging, and stepping a shown presentation while another thread
// try-locks the model lock as a render thread does. Each case reports its time as a fraction of
// its budget ("budget") and of one frame ("frame").
#include "presentation/elements/CR.ShowResourceKinds.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.ShowController.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr double FrameSeconds = 1.0 / 60;

struct TShow {
    TktShowController Controller;
    TktPresentation* P;
    std::shared_ptr<IktUndoStack> Stack;

    TShow() {
        RegisterShowResourceKinds(); // as the program does at start-up
        P = Controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
        Stack = NewUndoStack(P->UndoAwareRef());
        P->InitUndoStackInfo(Stack);
    }
};

void Report(benchmark::State& State, double Seconds, int64_t Count, double BudgetSeconds) {
    const double each = Seconds / static_cast<double>(Count);
    State.counters["budget"] = each / BudgetSeconds;
    State.counters["frame"] = each / FrameSeconds;
}

// 500 slides made one undo sequence each, then freed with their presentation.
void BM_Build500Slides(benchmark::State& State) {
    double seconds = 0;
    for (auto _ : State) {
        const auto start = std::chrono::steady_clock::now();
        {
            TShow show;
            for (int i = 0; i < 500; ++i)
                show.P->CreateSlideAtIndex(i, false);
            show.Stack->Clear();
            show.Controller.PresentationList().Clear();
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Report(State, seconds, State.iterations(), FrameSeconds);
}
BENCHMARK(BM_Build500Slides)->Unit(benchmark::kMillisecond);

// One step of the current slide of the shown presentation: undo extension, three render states
// and their delete locks, while a render thread try-locks the model lock. A run of 20,000 rapid
// steps extends one undo sequence without clearing the stack; the last 1,000 are timed, so a step
// that grows with the stack shows against the budget.
void BM_StepShownPresentation(benchmark::State& State) {
    constexpr int Steps = 20000, Timed = 1000;
    double seconds = 0, firstSeconds = 0;
    int64_t timed = 0;
    for (auto _ : State) {
        State.PauseTiming();
        TShow show;
        for (int i = 0; i < 500; ++i)
            show.P->CreateSlideAtIndex(i, false);
        show.Stack->Clear();
        ShowSlideOnController(&show.Controller, show.P->GetSlide(0));
        std::atomic<bool> stop{false};
        std::thread renderer([&] {
            while (!stop.load(std::memory_order_relaxed))
                if (show.Controller.TryLock())
                    show.Controller.UnLock();
                else
                    std::this_thread::yield();
        });
        State.ResumeTiming();
        int32_t next = 1;
        for (int step = 0; step < Steps; ++step) {
            next = next % 500 + 1;
            const auto start = std::chrono::steady_clock::now();
            show.P->SetCurrentSlideNum(next);
            const double took =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (step < Timed)
                firstSeconds += took;
            if (step >= Steps - Timed) {
                seconds += took;
                ++timed;
            }
        }
        State.PauseTiming();
        stop = true;
        renderer.join();
        State.ResumeTiming();
    }
    Report(State, seconds, timed, 0.005 * FrameSeconds);
    State.counters["first_us"] = firstSeconds / static_cast<double>(timed) * 1e6;
    State.counters["last_us"] = seconds / static_cast<double>(timed) * 1e6;
}
BENCHMARK(BM_StepShownPresentation)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
