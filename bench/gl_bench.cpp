// A 1080p textured quad drawn into a render target and read back into a bitmap: through the
// graphics context on its OpenGL back end, against raw GL calls doing the same on the same
// surfaceless EGL context.
#include "bench/BenchRatio.h"
#include "graphics/bitmap/KT.Bitmap.h"
#include "graphics/gl/KT.Context.GL.h"

#include <algorithm>
#include <dlfcn.h>
#include <vector>

namespace {

constexpr int W = 1920, H = 1080;

std::vector<uint8_t> Picture() {
    std::vector<uint8_t> pixels(static_cast<size_t>(W) * H * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 7 + i / 4096);
    return pixels;
}

void BM_Quad1080p_Context(benchmark::State& State) {
    RegisterContextGL();
    auto context = std::dynamic_pointer_cast<TktContextGL>(TktContext::Create());
    context->SetPacing(false);
    if (!context->InitContext(nullptr)) {
        State.SkipWithError("no GL 3.3 core context");
        return;
    }
    const auto pixels = Picture();
    auto source = context->CreateTexture2(W, H, TPixelFormat::BGRA, TktResourceType::rtTexture, nullptr);
    source->UpdateTexture(pixels.data(), W * 4);
    auto target = context->CreateTexture2(W, H, TPixelFormat::BGRA,
                                          {TktResourceType::rtTexture, TktResourceType::rtRenderTarget}, nullptr);
    context->Dims()->SetScreenSize(W, H, 1);
    context->SetRenderTarget(target);
    TktBitmap bitmap(W, H);
    const auto rect = context->Dims()->ScreenToWorldPaint(TktVectorRectF::Create(TPointF{0, 0}, W, H));
    for (auto _ : State) {
        context->BeginScene();
        context->RenderTexture(source, rect, TktSamplerStateValue::tsampv_Linear);
        context->EndScene();
        target->CopyTo(TktBitmapObject(bitmap));
        benchmark::DoNotOptimize(bitmap.GetPixel(W / 2, H / 2));
    }
}

GLuint Compile(GLenum Stage, const char* Source) {
    GLuint shader = glCreateShader(Stage);
    glShaderSource(shader, 1, &Source, nullptr);
    glCompileShader(shader);
    return shader;
}

void BM_Quad1080p_Raw(benchmark::State& State) {
    if (!KTGL::MakeCurrent()) {
        State.SkipWithError("no GL 3.3 core context");
        return;
    }
    const auto pixels = Picture();
    GLuint textures[2], fbo, vao, vbo;
    glGenTextures(2, textures);
    for (GLuint t : textures) {
        glBindTexture(GL_TEXTURE_2D, t);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_BGRA, GL_UNSIGNED_BYTE, t == textures[0] ? pixels.data() : nullptr);
    }
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[1], 0);
    const GLuint vs = Compile(GL_VERTEX_SHADER, "#version 330 core\nlayout(location=0) in vec2 p;\nout vec2 t;\n"
                                                "void main(){ t = p * 0.5 + 0.5; gl_Position = vec4(p, 0.0, 1.0); }\n");
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, "#version 330 core\nin vec2 t;\nout vec4 c;\nuniform sampler2D s;\n"
                                                  "void main(){ c = texture(s, t); }\n");
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    TktBitmap bitmap(W, H);
    for (auto _ : State) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, W, H);
        glDisable(GL_SCISSOR_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, textures[0]);
        glBindVertexArray(vao);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        TktBitmapData mapped;
        bitmap.Map(TMapAccess::Write, mapped);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_BGRA, GL_UNSIGNED_BYTE, mapped.Data);
        bitmap.Unmap(mapped);
        benchmark::DoNotOptimize(bitmap.GetPixel(W / 2, H / 2));
    }
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(2, textures);
}

double Least(const std::vector<double>& Times) {
    return *std::min_element(Times.begin(), Times.end());
}

BENCHMARK(BM_Quad1080p_Raw)->Name("Quad1080p/raw")->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Repetitions(5)->ComputeStatistics("min", Least);
BENCHMARK(BM_Quad1080p_Context)->Name("Quad1080p/context")->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Repetitions(5)->ComputeStatistics("min", Least);

} // namespace

int main(int argc, char** argv) {
    // Mesa's driver stays loaded to the end, as in the tests.
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    TRatioReporter reporter("raw", "Time relative to raw GL (least of the repetitions):", true);
    return RunInterleaved(argc, argv, reporter);
}
