// A song going live on a 1920x1080 off-screen output: ten slides on a theme whose background is a
// 1080p picture, each slide's text in a "CONTENT_SONG" element, a 500 ms cross-fade (the shipped
// ktDXBlend) into each slide. The frames are drawn through the show controller's own frame steps
// on a surfaceless EGL context, finished on the GPU each frame (pacing off).
//   GoLive/prepared:   GoLive of the next slide, already prepared, to its first frame finished;
//   GoLive/unprepared: GoLive of a slide not prepared (prepared on the prepare worker) to its
//                      first frame finished;
//   GoLive/crossfade:  one whole 500 ms cross-fade, frame after frame: the longest frame and the
//                      99th percentile against the 60 Hz interval.
#include "base/core/KT.Services.h"
#include "base/core/KT.Utf8.h"
#include "bench/BenchCatalogue.h"
#include "data/sqlite/CR.SQLiteEngine.h"
#include "graphics/gl/KT.Context.GL.h"
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/elements/CR.ShowResourceKinds.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"
#include "presentation/show/CR.TransitionHandle.h"
#include "presentation/show/tests/CR.FakeRenderer.h"
#include "render/core/CR.PresentationsTransition.h"
#include "render/core/CR.ShippedTransitions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

constexpr int W = 1920, H = 1080;
constexpr double IntervalMS = 1000.0 / 60;
constexpr int SlideCount = 10;

// The theme's 1080p picture: uploaded when it is prepared, on the thread that prepares it.
struct TThemePictureData : TktShowResourceData {
    TThemePictureData(IktShowResourceDataHost* Host, std::shared_ptr<IktContext> AContext)
        : TktShowResourceData(TktShowResourceType::rtImage, Host), Context(std::move(AContext)) {}
    bool GetTransparent() override { return false; }
    bool Prepare(bool Force, TktSlideElement* Element, TktShowResource* Resource) override {
        if (!GetTexture()) {
            std::vector<uint8_t> pixels(static_cast<size_t>(W) * H * 4);
            for (size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = static_cast<uint8_t>(i % 4 == 3 ? 255 : (i / (W * 4)) / 5 + i % 4 * 30);
            auto texture =
                Context->CreateTexture2(W, H, TPixelFormat::BGRA, TktResourceType::rtTexture, nullptr);
            texture->UpdateTexture(pixels.data(), W * 4);
            SetTexture(std::move(texture));
        }
        return TktShowResourceData::Prepare(Force, Element, Resource);
    }
    std::shared_ptr<IktContext> Context;
};

struct TThemePicture : TktShowResource {
    explicit TThemePicture(std::shared_ptr<TktShowResourceData> AData)
        : TktShowResource(TktShowResourceType::rtImage, u"THEME"), Data(std::move(AData)) {}
    std::shared_ptr<TktShowResourceData> CreateResourceData(uint32_t, IktShowResourceDataHost*) override {
        return Data;
    }
    std::shared_ptr<TktShowResourceData> Data;
};

// The output, its controller, the transition catalogue and the song.
struct TSongOutput {
    std::shared_ptr<TktContextGL> Context;
    std::shared_ptr<IktTexture> Frame;
    std::unique_ptr<TCatalogue> Transitions;
    std::unique_ptr<TFrameCountingRenderer> Renderer;
    std::unique_ptr<TktShowController> Controller;
    std::vector<TktSlide*> Slides;
    std::string Error;

    TSongOutput() {
        RegisterContextGL();
        Context = std::dynamic_pointer_cast<TktContextGL>(TktContext::Create());
        Context->SetPacing(false);
        if (!Context->InitContext(nullptr)) {
            Error = "no GL 3.3 core context";
            return;
        }
        Frame = Context->CreateTexture2(
            W, H, TPixelFormat::BGRA, {TktResourceType::rtTexture, TktResourceType::rtRenderTarget}, nullptr);
        Context->Dims()->SetScreenSize(W, H, 1);
        Context->SetRenderTarget(Frame);
        Context->BeginScene();
        KTServices::Install<TktShowResourceKinds>(NewShowResourceKinds());
        InstallCatalogue();
        Renderer = std::make_unique<TFrameCountingRenderer>(Context);
        Renderer->Output = Renderer->Target = {0, 0, W, H};
        Controller = std::make_unique<TktShowController>();
        Controller->SetOutputSize({0, 0, W, H});
        Controller->SetTargetSize({0, 0, W, H});
        Controller->SetRenderer(Renderer.get());
        Controller->SetDisplayMode(TktPresentationDisplayMode::dmLive);
        MakeSong();
    }
    ~TSongOutput() {
        if (Controller) {
            Controller->EndTransition(false);
            Controller->Reset();
            Controller->SetRenderer(nullptr);
        }
        Controller.reset();
        KTServices::Remove<TktTransitionHandleSource>();
        Transitions.reset();
        KTServices::Remove<TktShowResourceKinds>();
        if (Context)
            Context->EndScene();
    }
    void InstallCatalogue() {
        Transitions = std::make_unique<TCatalogue>();
        KTServices::Install<TktTransitionHandleSource>(std::make_shared<TktTransitionHandleSource>(
            TktTransitionHandleSource{[this](const std::u16string& UID) {
                return Transitions->Catalogue->CreateTransitionHandle(UID);
            }}));
    }
    void MakeSong() {
        TktPresentation* song = Controller->PresentationList().CreatePresentation(TPresentationKind::Song);
        song->CalculateAspectDims();
        TktPresentation* theme = song->Themes().CreatePresentation(TPresentationKind::SongTheme);
        TktSlide* layout = theme->CreateSlide();
        layout->SetUID(u"TITLE_CONTENT");
        TktSlideElement* back = layout->CreateElement(TktSlideElementType::etImage);
        back->SetUID(u"BACKGROUND");
        back->SetPositionLow({0, 0, 1, 1});
        back->BackgroundPainter().SetResource(
            std::make_unique<TThemePicture>(std::make_shared<TThemePictureData>(Controller.get(), Context)));
        for (int i = 0; i < SlideCount; ++i) {
            TktSlide* slide = song->CreateSlide();
            slide->SetTitle(u"Verse " + KTStr::FromUTF8(std::to_string(i + 1)));
            TktSlideElement* text =
                TktPresentationsLoader::CreateTextElement(slide->ElementList(), u"CONTENT_SONG");
            text->SetForegroundResource(
                TktPresentationsLoader::CreateResource(TktShowResourceType::rtText, u"CONTENT_SONG"));
            static_cast<TktTextResource*>(text->ForegroundResource())
                ->Text()
                .SetText(u"Verse line one\rVerse line two\rVerse line three\rVerse line four");
            slide->SetMasterSlide(layout);
            text->SetPositionLow({0.1f, 0.25f, 0.8f, 0.5f});
            slide->SetStylePropertyValue(u"TransitionIn", u"UID", TktFieldType::Str,
                                         std::u16string(u"ktDXBlend"));
            slide->SetStylePropertyValue(u"TransitionIn", u"Duration", TktFieldType::Int, int32_t{500});
            Slides.push_back(slide);
        }
    }
    // One frame through the controller's frame steps, finished on the GPU.
    void DrawFrame() {
        Context->Clear(0xFF000000);
        Controller->BeginPaint();
        Controller->Prepare();
        Controller->Render();
        Controller->EndPaint();
        Context->EndScene();
        glFinish();
        Context->BeginScene();
    }
    // Goes live with Slide and draws the frame the go-live asks for; false when none is asked for.
    bool GoLiveAndDraw(TktSlide* Slide, TktGoLiveState State) {
        const int seen = Renderer->Frames();
        Controller->GoLive(State, Slide);
        if (!Renderer->WaitFrameAfter(seen))
            return false;
        DrawFrame();
        return true;
    }
    // The fade in progress runs to its end.
    void FinishTransition() {
        for (int i = 0; i < 200 && Controller->InTransition(); ++i)
            DrawFrame();
        Controller->EndTransition(false);
        DrawFrame();
    }
};

double Millis(TClock::duration D) {
    return std::chrono::duration<double, std::milli>(D).count();
}

// The song goes live on its first slide, the fade run out; false, with the error set, when not.
bool ShowFirstSlide(TSongOutput& Out, benchmark::State& State) {
    if (!Out.Error.empty()) {
        State.SkipWithError(Out.Error.c_str());
        return false;
    }
    if (!Out.GoLiveAndDraw(Out.Slides[0], TktGoLiveState::lsNextPresentation)) {
        State.SkipWithError("the first go-live asks for no frame");
        return false;
    }
    Out.FinishTransition();
    return true;
}

// Prepares the slide as a go-live would: its text is laid out and drawn here.
bool PrepareAhead(TktSlide& Slide) {
    Slide.PrepareSlide(false);
    return Slide.Prepared();
}

// Go-live to first frame; Prepared chooses whether the slide was prepared beforehand.
void GoLiveToFirstFrame(benchmark::State& State, bool Prepared) {
    TSongOutput out;
    if (!ShowFirstSlide(out, State))
        return;
    size_t next = 1;
    double longest = 0;
    for (auto _ : State) {
        TktSlide* slide = out.Slides[next];
        next = (next + 1) % out.Slides.size();
        slide->UnPrepared();
        if (Prepared && !PrepareAhead(*slide)) {
            State.SkipWithError("the slide does not become prepared");
            break;
        }
        const auto start = TClock::now();
        if (!out.GoLiveAndDraw(slide, TktGoLiveState::lsSlide)) {
            State.SkipWithError("a go-live asks for no frame");
            break;
        }
        const double ms = Millis(TClock::now() - start);
        State.SetIterationTime(ms / 1000);
        longest = std::max(longest, ms);
        out.FinishTransition();
    }
    State.counters["longest_ms"] = longest;
    State.counters["budget_ms"] = IntervalMS;
}

void BM_GoLive_Prepared(benchmark::State& State) {
    GoLiveToFirstFrame(State, true);
}

void BM_GoLive_Unprepared(benchmark::State& State) {
    GoLiveToFirstFrame(State, false);
}

// Each iteration one whole cross-fade, every frame drawn and timed.
void BM_GoLive_CrossFade(benchmark::State& State) {
    TSongOutput out;
    if (!ShowFirstSlide(out, State))
        return;
    std::vector<double> frames;
    size_t next = 1;
    for (auto _ : State) {
        TktSlide* slide = out.Slides[next];
        next = (next + 1) % out.Slides.size();
        PrepareAhead(*slide);
        auto last = TClock::now();
        if (!out.GoLiveAndDraw(slide, TktGoLiveState::lsSlide) || !out.Controller->InTransition()) {
            State.SkipWithError("the go-live starts no cross-fade");
            break;
        }
        // Frames of the fade: from the end of one frame to the end of the next.
        for (int i = 0; i < 500 && out.Controller->InTransition(); ++i) {
            out.DrawFrame();
            const auto now = TClock::now();
            frames.push_back(Millis(now - last));
            last = now;
        }
        out.FinishTransition();
    }
    if (frames.empty())
        return;
    std::sort(frames.begin(), frames.end());
    State.counters["frames"] = static_cast<double>(frames.size());
    State.counters["median_ms"] = frames[frames.size() / 2];
    State.counters["p99_ms"] = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
    State.counters["longest_ms"] = frames.back();
    State.counters["interval_ms"] = IntervalMS;
}

BENCHMARK(BM_GoLive_Prepared)
    ->Name("GoLive/prepared")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(30);
BENCHMARK(BM_GoLive_Unprepared)
    ->Name("GoLive/unprepared")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(30);
BENCHMARK(BM_GoLive_CrossFade)
    ->Name("GoLive/crossfade")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

} // namespace
