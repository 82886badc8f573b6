// The cross-fade of two 1080p slides as a transition draws it, through the graphics context on its
// OpenGL back end with the blend translated from its HLSL source, against raw GL calls doing the
// same on the same surfaceless EGL context: each slide in a texture, the mix into a 1080p frame
// texture, finished on the GPU each frame (pacing off).
//
// With --pipeline, on an X display (xvfb-run -a -s "-screen 0 1920x1080x24" render_bench --pipeline):
// (a) a live renderer with a 1920x1080 output window cross-fading two prepared 1080p image slides
// with the shipped blend from its transition database, frame after frame on its render thread
// (each image drawn into a slide texture, the blend into the frame texture, the frame into the
// window, present; pacing off), against a raw GL loop doing the same on its own context and window
// of the same size; (b) the time from making a prepared renderer ready (its transition program
// linked) to its first presented frame.
#include "base/core/KT.Services.h"
#include "base/core/KT.Utf8.h"
#include "base/threading/KT.MainThread.h"
#include "bench/BenchCatalogue.h"
#include "bench/BenchRatio.h"
#include "data/sqlite/CR.SQLiteEngine.h"
#include "graphics/context/KT.ContextDims.h"
#include "graphics/context/KT.ContextVertex.h"
#include "graphics/gl/KT.Context.GL.h"
#include "presentation/show/CR.ShowController.h"
#include "render/core/CR.PresentationsRender.h"
#include "render/core/CR.PresentationsRenderer.h"
#include "render/core/CR.PresentationsTransition.h"
#include "render/core/CR.ShippedTransitions.h"
#include "render/core/KT.DXBase.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int W = 1920, H = 1080;

std::vector<uint8_t> Picture(int Seed) {
    std::vector<uint8_t> pixels(static_cast<size_t>(W) * H * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * (7 + Seed) + i / 4096);
    return pixels;
}

// The shipped blend, as the catalogue reads it.
const char* BlendSource = R"(
sampler2D DstTexture : register(s0);
sampler2D SrcTexture : register(s1);
float ktProgressF;
float ktProgressRevF;
float4 Blend(float2 uv : TEXCOORD0) : COLOR
{
    return tex2D(DstTexture, uv) * ktProgressF + tex2D(SrcTexture, uv) * ktProgressRevF;
}
technique Blend { pass P0 { PixelShader = compile ps_2_0 Blend(); } }
)";

void BM_CrossFade_Transition(benchmark::State& State) {
    RegisterContextGL();
    auto context = std::dynamic_pointer_cast<TktContextGL>(TktContext::Create());
    context->SetPacing(false);
    if (!context->InitContext(nullptr)) {
        State.SkipWithError("no GL 3.3 core context");
        return;
    }
    std::u16string error;
    auto effect = CompileEffectSource(BlendSource, error);
    if (!effect) {
        State.SkipWithError("the blend does not translate");
        return;
    }
    auto outgoing = context->CreateTexture2(W, H, TPixelFormat::BGRA, TktResourceType::rtTexture, nullptr);
    auto incoming = context->CreateTexture2(W, H, TPixelFormat::BGRA, TktResourceType::rtTexture, nullptr);
    outgoing->UpdateTexture(Picture(0).data(), W * 4);
    incoming->UpdateTexture(Picture(1).data(), W * 4);
    auto frame = context->CreateTexture2(
        W, H, TPixelFormat::BGRA, {TktResourceType::rtTexture, TktResourceType::rtRenderTarget}, nullptr);
    context->Dims()->SetScreenSize(W, H, 1);
    context->SetRenderTarget(frame);
    TktDXEffectTransition blend(*effect);
    if (blend.Init(context, W, H) != 0) {
        State.SkipWithError("the blend does not link");
        return;
    }
    float progress = 0;
    for (auto _ : State) {
        context->BeginScene();
        blend.Step(progress, 1 - progress, outgoing, incoming);
        context->EndScene();
        glFinish();
        progress = progress >= 1 ? 0 : progress + 1.0f / 64;
    }
}

GLuint Compile(GLenum Stage, const char* Source) {
    GLuint shader = glCreateShader(Stage);
    glShaderSource(shader, 1, &Source, nullptr);
    glCompileShader(shader);
    return shader;
}

void BM_CrossFade_Raw(benchmark::State& State) {
    if (!KTGL::MakeCurrent()) {
        State.SkipWithError("no GL 3.3 core context");
        return;
    }
    GLuint textures[3], fbo, vao, vbo;
    glGenTextures(3, textures);
    for (int i = 0; i < 3; ++i) {
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     i < 2 ? Picture(i).data() : nullptr);
    }
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[2], 0);
    const GLuint vs =
        Compile(GL_VERTEX_SHADER, "#version 330 core\nlayout(location=0) in vec2 p;\nout vec2 t;\n"
                                  "void main(){ t = p * 0.5 + 0.5; gl_Position = vec4(p, 0.0, 1.0); }\n");
    const GLuint fs =
        Compile(GL_FRAGMENT_SHADER, "#version 330 core\nin vec2 t;\nout vec4 c;\nuniform sampler2D dst;\n"
                                    "uniform sampler2D src;\nuniform float p;\nuniform float r;\n"
                                    "void main(){ c = texture(dst, t) * p + texture(src, t) * r; }\n");
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "dst"), 0);
    glUniform1i(glGetUniformLocation(program, "src"), 1);
    const GLint p = glGetUniformLocation(program, "p"), r = glGetUniformLocation(program, "r");
    const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    float progress = 0;
    for (auto _ : State) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, W, H);
        glDisable(GL_BLEND);
        glUseProgram(program);
        glUniform1f(p, progress);
        glUniform1f(r, 1 - progress);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, textures[1]);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, textures[0]);
        glBindVertexArray(vao);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glFinish();
        progress = progress >= 1 ? 0 : progress + 1.0f / 64;
    }
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(3, textures);
}

double Least(const std::vector<double>& Times) {
    return *std::min_element(Times.begin(), Times.end());
}

BENCHMARK(BM_CrossFade_Raw)
    ->Name("CrossFade1080p/raw")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ComputeStatistics("min", Least);
BENCHMARK(BM_CrossFade_Transition)
    ->Name("CrossFade1080p/transition")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ComputeStatistics("min", Least);

} // namespace

namespace {

// ---- the whole pipeline (--pipeline) ----------------------------------------------------------

// Runs Qt's events and the main-thread queue until Done holds or about five seconds passed.
template <class F>
bool Pump(F Done) {
    for (int i = 0; i < 500 && !Done(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        CheckSynchronize(5);
    }
    return Done();
}

// A shown form of the output's size with an output window filling it.
struct TOutputWindow {
    std::unique_ptr<QWidget> Form;
    std::shared_ptr<IktContextHandle> Handle;
    bool Ok = false;
    TOutputWindow() {
        Form = std::make_unique<QWidget>();
        Form->resize(W, H);
        Form->show();
        Handle = TktContextHandle::Create(Form.get(), nullptr, false, false);
        QWindow* window = Window();
        Ok = window && Pump([&] { return window->isExposed(); });
    }
    QWindow* Window() { return dynamic_cast<TktGLHandle&>(*Handle).Window(); }
};

// The show controller's painting as a cross-fade of two prepared image slides: on its first frame
// it uploads the images and initialises the transition from its database (on the render thread,
// the thread whose context draws); each frame draws each image into its slide texture and blends
// the slides into the frame.
struct TCrossFadePainter : IktShowControllerPainter {
    TCrossFadePainter(TktPresentationsRenderer& ARenderer, std::unique_ptr<TktDXTransitionHandle> AHandle)
        : Renderer(ARenderer), Handle(std::move(AHandle)) {}
    void BeginPaint(TktShowController&) override {}
    void Prepare(TktShowController&) override {
        if (Prepared)
            return;
        auto& context = *Renderer.Context();
        for (int i = 0; i < 2; ++i) {
            Images[i] = context.CreateTexture2(W, H, TPixelFormat::BGRA, TktResourceType::rtTexture, nullptr);
            Images[i]->UpdateTexture(Picture(i).data(), W * 4);
            Slides[i] = context.CreateTexture2(W, H, TPixelFormat::BGRA,
                                               {TktResourceType::rtTexture, TktResourceType::rtRenderTarget},
                                               nullptr);
        }
        Failed = Handle->Init(Renderer.Context(), 0, 0, W, H, 1000, 0, false, nullptr) != 0;
        Prepared = true;
    }
    void Render(TktShowController&) override {
        if (Failed)
            return;
        auto& context = *Renderer.Context();
        const auto all = TktVectorRectF::Create(0, 0, W, H);
        const TktContextRenderTargetInfo frame = context.SetRenderTarget(Slides[0]);
        for (int i = 0; i < 2; ++i) {
            if (i > 0)
                context.SetRenderTarget(Slides[i]);
            context.ResetWorldMatrix();
            context.ResetStates();
            // An opaque picture filling its slide replaces what was there, as the raw loop's copy.
            context.SetRenderState(TktRenderState::rsAlphaBlend, TktRenderStateValues::rsvFalse);
            context.RenderTexture(Images[i],
                                  TktVertexBuffer::Create3D(context.Dims()->ScreenToWorldPaint(all)), all,
                                  false, false, 0, 255);
        }
        context.RestoreRenderTarget(frame);
        Handle->Step(Progress, 1 - Progress, Slides[0], Slides[1]);
        Progress = Progress >= 1 ? 0 : Progress + 1.0f / 64;
    }
    void EndPaint(TktShowController&) override {}
    bool CanSkipFrameRender(TktShowController&, int32_t&) override { return false; }
    bool InTransition(TktShowController&) override { return true; }

    TktPresentationsRenderer& Renderer;
    std::unique_ptr<TktDXTransitionHandle> Handle;
    std::shared_ptr<IktTexture> Images[2], Slides[2];
    bool Prepared = false;
    bool Failed = false;
    float Progress = 0;
};

// One live output: window, renderer and the controller it draws.
struct TLiveOutput {
    TOutputWindow Window;
    TktShowController Controller;
    std::unique_ptr<TktPresentationsRenderer> Renderer;
    std::shared_ptr<TCrossFadePainter> Painter;
    bool Ok = false;

    explicit TLiveOutput(const TktPresentationsTransition& Catalogue) {
        auto handle = Catalogue.CreateTransitionHandle(u"ktDXBlend");
        if (!Window.Ok || !handle) {
            std::fprintf(stderr, "live output: %s\n",
                         Window.Ok ? "no ktDXBlend in the catalogue" : "no window");
            return;
        }
        Renderer = std::make_unique<TktPresentationsRenderer>(TktPresentationDisplayMode::dmLive,
                                                              TktPresentationDisplayType::dtMain);
        if (!Renderer->Init(Window.Handle, {0, 0, W, H}, false, false, false)) {
            std::fprintf(stderr, "live output: the renderer has no context\n");
            return;
        }
        if (auto gl = std::dynamic_pointer_cast<TktContextGL>(Renderer->Context()))
            gl->SetPacing(false);
        Painter = std::make_shared<TCrossFadePainter>(*Renderer, std::move(handle));
        Renderer->SetShowControllerPainter(Painter);
        Renderer->AddShowController(&Controller);
        Controller.SetRenderer(Renderer.get());
        // The first frame prepares the slides and links the transition's program.
        const int64_t before = Renderer->PresentCount();
        Renderer->Invalidate();
        Ok = Pump([&] { return Renderer->PresentCount() > before; }) && !Painter->Failed;
        if (!Ok)
            std::fprintf(stderr, "live output: %s\n",
                         Painter->Failed ? "the transition does not initialise" : "no frame presented");
    }
    ~TLiveOutput() {
        if (Renderer)
            Renderer->StopAnimation();
        Renderer.reset();
    }
    // Spins until a frame more than Before was presented; false after five seconds.
    bool WaitPresent(int64_t Before) const {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Polled in short sleeps: a spinning wait would take a core from the render thread and
        // Mesa's threads, as the raw loop's thread does not. Each sleep is 0.1 ms, under 0.5 % of
        // the frame times measured here.
        while (Renderer->PresentCount() <= Before) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return true;
    }
};

TCatalogue* Transitions = nullptr;

void BM_Pipeline_Renderer(benchmark::State& State) {
    TLiveOutput out(*Transitions->Catalogue);
    if (!out.Ok) {
        State.SkipWithError("no live output");
        return;
    }
    out.Renderer->StartAnimation();
    int64_t presented = out.Renderer->PresentCount();
    out.WaitPresent(presented);
    presented = out.Renderer->PresentCount();
    int frames = 0;
    for (auto _ : State) {
        if (!out.WaitPresent(presented)) {
            State.SkipWithError("the renderer presents no frames");
            break;
        }
        presented = out.Renderer->PresentCount();
        if (++frames % 30 == 0)
            QApplication::processEvents();
    }
    out.Renderer->StopAnimation();
}

GLuint Program(const char* Fragment) {
    const GLuint vs =
        Compile(GL_VERTEX_SHADER, "#version 330 core\nlayout(location=0) in vec2 p;\nout vec2 t;\n"
                                  "void main(){ t = p * 0.5 + 0.5; gl_Position = vec4(p, 0.0, 1.0); }\n");
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, Fragment);
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    return program;
}

// The same GL work on a context and window of its own: each image into a slide texture, the mix
// into a frame texture, the frame into the window, swap.
void BM_Pipeline_Raw(benchmark::State& State) {
    TOutputWindow window;
    KTGL::TThreadContext* thread = KTGL::MakeCurrent();
    if (!window.Ok || !thread) {
        State.SkipWithError("no output window");
        return;
    }
    QWindow* qwindow = window.Window();
    const GLint ww = static_cast<GLint>(std::lround(qwindow->width() * qwindow->devicePixelRatio()));
    const GLint wh = static_cast<GLint>(std::lround(qwindow->height() * qwindow->devicePixelRatio()));
    GLuint textures[5], fbos[3], vao, vbo;
    glGenTextures(5, textures); // images 0, 1; slides 2, 3; frame 4
    for (int i = 0; i < 5; ++i) {
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     i < 2 ? Picture(i).data() : nullptr);
    }
    glGenFramebuffers(3, fbos);
    for (int i = 0; i < 3; ++i) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbos[i]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[2 + i], 0);
    }
    const GLuint copy = Program("#version 330 core\nin vec2 t;\nout vec4 c;\nuniform sampler2D s;\n"
                                "void main(){ c = texture(s, t); }\n");
    const GLuint mix = Program("#version 330 core\nin vec2 t;\nout vec4 c;\nuniform sampler2D dst;\n"
                               "uniform sampler2D src;\nuniform float p;\nuniform float r;\n"
                               "void main(){ c = texture(dst, t) * p + texture(src, t) * r; }\n");
    glUseProgram(copy);
    glUniform1i(glGetUniformLocation(copy, "s"), 0);
    glUseProgram(mix);
    glUniform1i(glGetUniformLocation(mix, "dst"), 0);
    glUniform1i(glGetUniformLocation(mix, "src"), 1);
    const GLint p = glGetUniformLocation(mix, "p"), r = glGetUniformLocation(mix, "r");
    const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDisable(GL_BLEND);
    float progress = 0;
    int frames = 0;
    for (auto _ : State) {
        glBindVertexArray(vao);
        glViewport(0, 0, W, H);
        glUseProgram(copy);
        glActiveTexture(GL_TEXTURE0);
        for (int i = 0; i < 2; ++i) {
            glBindFramebuffer(GL_FRAMEBUFFER, fbos[i]);
            glBindTexture(GL_TEXTURE_2D, textures[i]);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, fbos[2]);
        glUseProgram(mix);
        glUniform1f(p, progress);
        glUniform1f(r, 1 - progress);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, textures[3]);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, textures[2]);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        KTGL::MakeCurrentOnWindow(qwindow);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, ww, wh);
        glUseProgram(copy);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, textures[4]);
        glBindVertexArray(vao);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        KTGL::SwapWindow(qwindow);
        KTGL::MakeCurrent();
        progress = progress >= 1 ? 0 : progress + 1.0f / 64;
        if (++frames % 30 == 0)
            QApplication::processEvents();
    }
    glFinish();
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(copy);
    glDeleteProgram(mix);
    glDeleteFramebuffers(3, fbos);
    glDeleteTextures(5, textures);
}

// (b) A prepared output (slides uploaded, the transition's program linked) made ready: the time
// until its first frame was presented, over a number of trials.
void ReportReadyToPresent() {
    constexpr int Trials = 40;
    TLiveOutput out(*Transitions->Catalogue);
    if (!out.Ok) {
        std::printf("ready to first present: no live output\n");
        return;
    }
    std::vector<double> times;
    for (int i = 0; i < Trials; ++i) {
        // Not ready: the request waits, as a slide waits to go live.
        out.Renderer->SetReady(false);
        out.Renderer->Invalidate();
        QApplication::processEvents();
        const int64_t before = out.Renderer->PresentCount();
        const auto start = std::chrono::steady_clock::now();
        out.Renderer->SetReady(true);
        if (!out.WaitPresent(before)) {
            std::printf("ready to first present: no frame\n");
            return;
        }
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "Ready to first presented frame (1080p cross-fade, %d trials): least %.2f ms, median %.2f ms, "
        "largest %.2f ms (aim: 16.7 ms)\n\n",
        Trials, times.front(), times[times.size() / 2], times.back());
}
} // namespace

int main(int argc, char** argv) {
    // Mesa's driver stays loaded to the end, as in the tests.
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    std::vector<char*> args;
    bool pipeline = false;
    bool filtered = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pipeline") == 0)
            pipeline = true;
        else
            args.push_back(argv[i]);
        filtered |= std::strncmp(argv[i], "--benchmark_filter", 18) == 0;
    }
    TRatioReporter reporter("raw", "Time relative to raw GL (least of the repetitions):", true);
    if (!pipeline)
        return RunInterleaved(argc, argv, reporter);
    KTGL::ForceXcbPlatform();
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    RegisterContextGL();
    KTServices::Install<TktTextRenderCacheSource>(NewShowTextRenderCache());
    TCatalogue catalogue;
    Transitions = &catalogue;
    ReportReadyToPresent();
    benchmark::RegisterBenchmark("LiveCrossFade1080p/raw", BM_Pipeline_Raw)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(12)
        ->ComputeStatistics("min", Least);
    benchmark::RegisterBenchmark("LiveCrossFade1080p/renderer", BM_Pipeline_Renderer)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(12)
        ->ComputeStatistics("min", Least);
    char filter[] = "--benchmark_filter=LiveCrossFade1080p";
    if (!filtered)
        args.push_back(filter);
    const int result = RunInterleaved(static_cast<int>(args.size()), args.data(), reporter);
    Transitions = nullptr;
    KTServices::Remove<TktTextRenderCacheSource>();
    KTGL::ReleaseThreadContext();
    return result;
}
