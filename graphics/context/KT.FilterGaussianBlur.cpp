#include "graphics/context/KT.FilterGaussianBlur.h"

#include <atomic>

namespace {

// 19 taps along the pass's axis, 1 / Width apart in texture coordinates, clamped to the texture;
// the weights (a Gaussian of sigma 3, normalised) sum to 1.
constexpr std::string_view GaussianBlurPassGLSL = R"(#version 330 core
#extension GL_ARB_shading_language_420pack : require
in vec4 vColor;
in vec2 vTexCoord0;
out vec4 FragColor;
uniform float Width;
layout(binding = 0) uniform sampler2D Input;
const float Weights[10] = float[](0.13318, 0.12598, 0.10664, 0.08078, 0.05475, 0.03321, 0.01802,
                                  0.00875, 0.00380, 0.00148);
void main() {
    vec2 axis = AXIS / Width;
    float total = Weights[0];
    for (int i = 1; i < 10; ++i)
        total += 2.0 * Weights[i];
    vec4 sum = texture(Input, clamp(vTexCoord0, 0.0, 1.0)) * Weights[0];
    for (int i = 1; i < 10; ++i) {
        sum += texture(Input, clamp(vTexCoord0 + axis * float(i), 0.0, 1.0)) * Weights[i];
        sum += texture(Input, clamp(vTexCoord0 - axis * float(i), 0.0, 1.0)) * Weights[i];
    }
    FragColor = sum / total;
}
)";

std::shared_ptr<const TktPlatformShader> PassShader(std::string_view Axis) {
    std::string code(GaussianBlurPassGLSL);
    code.replace(code.find("AXIS"), 4, Axis);
    TContextShaderSource source;
    SetShaderSourceCode(source, TContextShaderArch::GLSL330, code);
    source.Variables = {{u"Width", TContextShaderVariableKind::Float, 0, 4},
                        {u"Input", TContextShaderVariableKind::Texture, 0, 0}};
    return std::make_shared<const TktPlatformShader>(
        TktPlatformShader{TContextShaderKind::PixelShader, std::vector{std::move(source)}});
}

std::shared_ptr<const TktPlatformFilter> NewGaussianBlur() {
    TContextShaderSource vertex;
    SetShaderSourceCode(vertex, TContextShaderArch::GLSL330, DefaultVertexShaderGLSL());
    vertex.Variables = {{u"MVPMatrix", TContextShaderVariableKind::Matrix, 0, 64}};
    auto filter = std::make_shared<TktPlatformFilter>();
    filter->PassCount = 2;
    filter->VertexShader = std::make_shared<const TktPlatformShader>(
        TktPlatformShader{TContextShaderKind::VertexShader, std::vector{std::move(vertex)}});
    filter->PassShaders = {PassShader("vec2(1.0, 0.0)"), PassShader("vec2(0.0, 1.0)")};
    return filter;
}

// Set at most once, when the blur fails on a context; it is then never tried again.
std::atomic<bool> BlurUnavailable{false};

} // namespace

std::shared_ptr<const TktPlatformFilter> FindPlatformFilter(const std::u16string& Name) {
    return Name == u"GaussianBlur" ? NewGaussianBlur() : nullptr;
}

TContextShaderSource TktContextShaderFMX::GetSourceByArch(TContextShaderArch Arch) {
    for (const TContextShaderSource& source : FSource->Sources)
        if (source.Arch == Arch)
            return source;
    return {};
}

TktContextFilterFMX::TktContextFilterFMX(const std::u16string& FilterName) {
    const auto platform = FindPlatformFilter(FilterName);
    if (!platform)
        return;
    FPassCount = platform->PassCount;
    if (platform->VertexShader)
        FVertexShader = std::make_shared<TktContextShaderFMX>(platform->VertexShader);
    FShaders.resize(static_cast<size_t>(FPassCount));
    for (size_t i = 0; i < FShaders.size() && i < platform->PassShaders.size(); ++i)
        FShaders[i] = std::make_shared<TktContextShaderFMX>(platform->PassShaders[i]);
}

std::shared_ptr<IktContextFilter> TktFilterGaussianBlur::Create(const std::shared_ptr<IktContext>& Context) {
    if (BlurUnavailable)
        return nullptr;
    auto filter = std::make_shared<TktFilterGaussianBlur>();
    if (!Context || !filter->InitFilter(Context)) {
        BlurUnavailable = true;
        return nullptr;
    }
    return filter;
}

float TktFilterGaussianBlur::KernelWidth(float Radius, int32_t Size) noexcept {
    const float k = Radius / 100.0f * 6.8f;
    return static_cast<float>(Size) / k;
}

bool TktFilterGaussianBlur::Unavailable() noexcept {
    return BlurUnavailable;
}

void TktFilterGaussianBlur::DoUpdateFilterVariables(int32_t APass) {
    TktContextFilter::DoUpdateFilterVariables(APass);
    constexpr auto kind = TContextShaderKind::PixelShader;
    const float radius = GetFilterValuesAsFloat(u"Radius");
    const int32_t size =
        APass == 0 ? GetFilterValuesAsInteger(u"Width") : GetFilterValuesAsInteger(u"Height");
    SetShaderVariable(kind, u"Width", KernelWidth(radius, size));
    SetShaderVariable(kind, u"Input", GetFilterValuesAsTexture(u"Texture"));
}
