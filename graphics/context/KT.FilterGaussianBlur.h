#pragma once
// Filters built from the ready-made multi-pass filters the graphics layer registers by name (one
// pixel program per pass), and the two-pass Gaussian blur that elements use for their shadows and
// reflections.
#include "graphics/context/KT.ContextFilter.h"

#include <memory>
#include <string>
#include <vector>

// A registered shader: code for each architecture it has.
struct TktPlatformShader {
    TContextShaderKind Kind = TContextShaderKind::PixelShader;
    std::vector<TContextShaderSource> Sources;
};

// A registered filter: its pass count, an optional vertex program and one pixel program a pass.
struct TktPlatformFilter {
    int32_t PassCount = 0;
    std::shared_ptr<const TktPlatformShader> VertexShader;
    std::vector<std::shared_ptr<const TktPlatformShader>> PassShaders;
};

// The registered filter of that name, or null.
std::shared_ptr<const TktPlatformFilter> FindPlatformFilter(const std::u16string& Name);

// A registered shader as the context's shader; the registry keeps the shader for the process.
class TktContextShaderFMX : public IktContextShader {
public:
    explicit TktContextShaderFMX(std::shared_ptr<const TktPlatformShader> Source)
        : FSource(std::move(Source)) {}

    TktContextShaderType GetShaderType() override { return TktContextShaderType::stShader; }
    TContextShaderKind GetKind() override { return FSource->Kind; }
    uint64_t GetHandle() override { return FHandle; }
    void SetHandle(uint64_t Value) override { FHandle = Value; }
    // The empty source when the shader has none for Arch.
    TContextShaderSource GetSourceByArch(TContextShaderArch Arch) override;
    std::u16string GetErrorText() override { return FErrorText; }
    void SetErrorText(const std::u16string& Value) override { FErrorText = Value; }

private:
    std::shared_ptr<const TktPlatformShader> FSource;
    uint64_t FHandle = 0;
    std::u16string FErrorText;
};

// A context filter over a registered filter; an unknown name leaves the pass count 0, so the
// filter fails its initialisation on any context.
class TktContextFilterFMX : public TktContextFilter {
public:
    explicit TktContextFilterFMX(const std::u16string& FilterName);

protected:
    TktContextFilterType DoGetFilterType() override { return TktContextFilterType::ftShader; }
};

// Named values: "Radius" (float, pixels of the element's scaled geometry), "Texture" (the picture
// the pass reads), "Width" and "Height" (its size). Pass 0 blurs along x, pass 1 along y: run pass 0
// from the picture into a scratch target and pass 1 back.
class TktFilterGaussianBlur : public TktContextFilterFMX {
public:
    TktFilterGaussianBlur() : TktContextFilterFMX(u"GaussianBlur") {}
    // The blur prepared on Context; null once it failed on any context of the process.
    static std::shared_ptr<IktContextFilter> Create(const std::shared_ptr<IktContext>& Context);
    // The sample spacing the pass's "Width" variable gets: Size / (Radius / 100 x 6.8).
    static float KernelWidth(float Radius, int32_t Size) noexcept;
    // Whether an earlier Create failed (then every later one answers null at once).
    static bool Unavailable() noexcept;

protected:
    void DoUpdateFilterVariables(int32_t APass) override;
};
