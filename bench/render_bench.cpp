// The cross-fade of two 1080p slides as a transition draws it, through the graphics context on its
// OpenGL back end with the blend translated from its HLSL source, against raw GL calls doing the
// same on the same surfaceless EGL context: each slide in a texture, the mix into a 1080p frame
// texture, finished on the GPU each frame (pacing off).
#include "bench/BenchRatio.h"
#include "graphics/gl/KT.Context.GL.h"
#include "render/core/KT.DXBase.h"

#include <algorithm>
#include <dlfcn.h>
#include <memory>
#include <string>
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

int main(int argc, char** argv) {
    // Mesa's driver stays loaded to the end, as in the tests.
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    TRatioReporter reporter("raw", "Time relative to raw GL (least of the repetitions):", true);
    return RunInterleaved(argc, argv, reporter);
}
