/*
 * Draws a transition step as one full-size quad through a pixel shader made from a compiled
 * effect. TktTransitionFilter wraps the effect as a context filter: its setters store values under
 * uniform names, and DoUpdateFilterVariables passes them to the shader. TktDXEffectTransition
 * creates that filter in DoInit, from an effect that must be filled in beforehand, and sets
 * progress, sizes and textures before each draw. Without a filter, stepping and setting values do
 * nothing.
 */
#include "render/core/KT.DXBase.h"

#include "graphics/context/KT.ContextDims.h"
#include "graphics/context/KT.ContextVertex.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

// The translated pixel stage as an effect of the context: its fragment stage only, so that the
// context's standard vertex stage (which writes vTexCoord0) goes with it.
std::string AsEffect(const std::string& GLSL) {
    // The first line of the translated text is cut off because a #version directive must come
    // first and may stand only once; the one written here takes its place. The text must therefore
    // begin with a line that can be dropped. A text without a line break is kept whole.
    const auto body = GLSL.find('\n');
    return "#version 330 core\n#ifdef FRAGMENT_STAGE\n" +
           (body == std::string::npos ? GLSL : GLSL.substr(body + 1)) + "\n#endif\n";
}

TContextShaderVariableKind ShaderKindOf(TktEffectVariableKind Kind) {
    switch (Kind) {
    case TktEffectVariableKind::evkFloat2:
        return TContextShaderVariableKind::Float2;
    case TktEffectVariableKind::evkFloat3:
        return TContextShaderVariableKind::Float3;
    case TktEffectVariableKind::evkFloat4:
        return TContextShaderVariableKind::Vector;
    case TktEffectVariableKind::evkMatrix:
        return TContextShaderVariableKind::Matrix;
    default:
        return TContextShaderVariableKind::Float;
    }
}

// Count finite numbers separated by commas, blanks around them allowed; false for anything else.
bool ParseNumbers(std::u16string_view Text, size_t Count, float* Out) {
    std::string text;
    for (const char16_t c : Text) {
        // Refused rather than narrowed, as a cast could turn a foreign character into a digit:
        // U+0131 would become 0x31, which is "1".
        if (c > 0x7F)
            return false;
        text.push_back(static_cast<char>(c));
    }
    size_t at = 0;
    for (size_t i = 0; i < Count; ++i) {
        while (at < text.size() && text[at] == ' ')
            ++at;
        double value = 0;
        const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
        // from_chars also accepts "inf" and "nan", hence the finite test. The bound lies just
        // under the largest float, about 3.4e38, so the cast below cannot overflow.
        if (error != std::errc() || !std::isfinite(value) || std::fabs(value) > 3.0e38)
            return false;
        Out[i] = static_cast<float>(value);
        at = static_cast<size_t>(end - text.data());
        while (at < text.size() && text[at] == ' ')
            ++at;
        // A comma is required between numbers but not after the last. For " 0.5 , 1" and a Count
        // of 2, the first round stops behind the comma and the second reads 1.
        if (i + 1 < Count) {
            if (at >= text.size() || text[at] != ',')
                return false;
            ++at;
        }
    }
    // Leftover text fails, so "1,2,3" is no float2. Out may already hold numbers when the result
    // is false, so callers must not use it then.
    return at == text.size();
}

} // namespace

// ---- base transition ------------------------------------------------------------------------------

int32_t TktDXBaseTransition::Init(std::shared_ptr<IktContext> Context, int32_t Width, int32_t Height) {
    FContext = std::move(Context);
    FWidth = Width;
    FHeight = Height;
    if (!FContext || Width <= 0 || Height <= 0)
        return E_UNEXPECTED;
    return DoInit(FContext, Width, Height);
}

// The base has nothing to prepare and reports success; derived transitions override this to build
// their resources.
int32_t TktDXBaseTransition::DoInit(const std::shared_ptr<IktContext>&, int32_t, int32_t) {
    return 0;
}

void TktDXBaseTransition::Step(float Percent, float PercentRev, const std::shared_ptr<IktTexture>& SrcTexture,
                               const std::shared_ptr<IktTexture>& DstTexture) {
    DoStep(Percent, PercentRev, SrcTexture, DstTexture);
}

void TktDXBaseTransition::SetValues(const TktPropertySet& ValuesPropertySet) {
    DoSetValues(ValuesPropertySet);
}

// ---- filter ---------------------------------------------------------------------------------------

TktTransitionFilter::TktTransitionFilter(const TktCompiledEffect& Effect) : FEffect(Effect) {
    CreateMVPVertexShader();
    FPassCount = 1;
    TContextShaderSource source;
    SetShaderSourceCode(source, TContextShaderArch::GLSL330, AsEffect(Effect.PixelShaderGLSL));
    // The sampler's unit is handed on as the variable's index, and samplers are declared under
    // their own names, while the other variables go by their uniform names.
    for (const auto& sampler : Effect.Samplers)
        source.Variables.push_back(
            {sampler.Name, TContextShaderVariableKind::Texture, static_cast<int32_t>(sampler.Unit), 0});
    for (const auto& variable : Effect.Variables)
        source.Variables.push_back({variable.UniformName, ShaderKindOf(variable.Kind), 0, 0});
    FShaders = {
        std::make_shared<TktContextShader>(TContextShaderKind::PixelShader, std::vector{std::move(source)})};
}

std::shared_ptr<TktTransitionFilter> TktTransitionFilter::Create(const std::shared_ptr<IktContext>& Context,
                                                                 const TktCompiledEffect& Effect,
                                                                 std::u16string& ErrorText) {
    auto filter = std::make_shared<TktTransitionFilter>(Effect);
    // The context is tested first, so InitFilter never runs without one. On failure ErrorText
    // tells why; on success it is cleared, so no message from an earlier try remains.
    if (!Context || !filter->InitFilter(Context)) {
        ErrorText = Context ? filter->ErrorText() : u"No context.";
        return nullptr;
    }
    ErrorText.clear();
    return filter;
}

// Name is the effect's own variable name, while the value is stored under its uniform name, where
// DoUpdateFilterVariables looks it up. An unknown name is ignored, so callers may offer values
// that an effect does not use.
void TktTransitionFilter::SetEffectValue(std::u16string_view Name, float Value) {
    if (const auto* variable = FEffect.FindVariable(Name))
        SetFilterValuesAsFloat(variable->UniformName, Value);
}

void TktTransitionFilter::SetEffectValue(std::u16string_view Name, int32_t Value) {
    if (const auto* variable = FEffect.FindVariable(Name))
        SetFilterValuesAsInteger(variable->UniformName, Value);
}

void TktTransitionFilter::SetEffectValue(std::u16string_view Name, const TPointF& Value) {
    if (const auto* variable = FEffect.FindVariable(Name))
        SetFilterValuesAsPointF(variable->UniformName, Value);
}

// Text is read by the variable's kind: "0.5,1" fits a float2 and "0.5" a float. On false, whether
// for an unknown name, another kind or bad text, the value stored before stays.
bool TktTransitionFilter::SetEffectText(std::u16string_view Name, std::u16string_view Text) {
    const auto* variable = FEffect.FindVariable(Name);
    if (!variable)
        return false;
    float numbers[2] = {0, 0};
    switch (variable->Kind) {
    case TktEffectVariableKind::evkFloat2:
        if (!ParseNumbers(Text, 2, numbers))
            return false;
        SetFilterValuesAsPointF(variable->UniformName, TPointF{numbers[0], numbers[1]});
        return true;
    case TktEffectVariableKind::evkFloat:
        if (!ParseNumbers(Text, 1, numbers))
            return false;
        SetFilterValuesAsFloat(variable->UniformName, numbers[0]);
        return true;
    default:
        return false;
    }
}

void TktTransitionFilter::DoUpdateFilterVariables(int32_t APass) {
    TktContextFilter::DoUpdateFilterVariables(APass);
    constexpr auto kind = TContextShaderKind::PixelShader;
    for (const auto& sampler : FEffect.Samplers)
        SetShaderVariable(kind, sampler.Name, GetFilterValuesAsTexture(sampler.Name));
    for (const auto& variable : FEffect.Variables) {
        const auto& name = variable.UniformName;
        // A variable that was never given a value is skipped, so no made-up value is sent to the
        // shader for it.
        if (!GetValueExists(name))
            continue;
        switch (variable.Kind) {
        case TktEffectVariableKind::evkInt:
        case TktEffectVariableKind::evkBool:
            SetShaderVariable(kind, name, GetFilterValuesAsInteger(name));
            break;
        case TktEffectVariableKind::evkFloat2:
            SetShaderVariable(kind, name, GetFilterValuesAsPointF(name));
            break;
        default:
            SetShaderVariable(kind, name, GetFilterValuesAsFloat(name));
            break;
        }
    }
}

// ---- effect transition ----------------------------------------------------------------------------

int32_t TktDXEffectTransition::DoInit(const std::shared_ptr<IktContext>& Context, int32_t, int32_t) {
    // A failed creation leaves FFilter null, which DoStep and DoSetValues test. The size
    // parameters are unused because DoStep reads FWidth and FHeight, which Init has stored.
    FFilter = TktTransitionFilter::Create(Context, FEffect, FErrorText);
    return FFilter ? 0 : E_UNEXPECTED;
}

void TktDXEffectTransition::DoStep(float Percent, float PercentRev,
                                   const std::shared_ptr<IktTexture>& SrcTexture,
                                   const std::shared_ptr<IktTexture>& DstTexture) {
    if (!FFilter || !FContext)
        return;
    auto& filter = *FFilter;
    // These four names are set anew on every step, so values given for them through SetValues do
    // not last. An effect that does not declare one of them simply goes without it.
    filter.SetEffectValue(u"ktProgressF", Percent);
    filter.SetEffectValue(u"ktProgressRevF", PercentRev);
    filter.SetEffectValue(u"ktResolutionF2",
                          TPointF{static_cast<float>(FWidth), static_cast<float>(FHeight)});
    // The size of one pixel in texture coordinates: 1920 by 1080 gives about 0.00052 and 0.00093.
    filter.SetEffectValue(u"ktPixelSizeF2", TPointF{1.0f / FWidth, 1.0f / FHeight});
    // Unit 0 receives the destination texture and every other unit the source texture.
    for (const auto& sampler : FEffect.Samplers)
        filter.SetFilterValuesAsTexture(sampler.Name, sampler.Unit == 0 ? DstTexture : SrcTexture);
    const auto rect = TktVectorRectF::Create(0, 0, static_cast<float>(FWidth), static_cast<float>(FHeight));
    const auto quad = TktVertexBuffer::Create3D(FContext->Dims()->ScreenToWorldPaint(rect));
    FContext->ResetWorldMatrix();
    FContext->ResetStates();
    // The pass reads the values and textures stored above, so they must be set before it begins.
    // ReleaseTextures runs even when the pass does not begin.
    if (filter.BeginPass(0)) {
        FContext->DrawPrimitive(TPrimitivesKind::Triangles, quad);
        filter.EndPass();
    }
    filter.ReleaseTextures();
}

void TktDXEffectTransition::DoSetValues(const TktPropertySet& Values) {
    if (!FFilter)
        return;
    for (const auto& variable : FEffect.Variables) {
        // The empty default marks a variable that Values does not mention; it is skipped and keeps
        // its earlier value.
        const TVariant value = Values.GetPropertyValue(variable.Name, TVariant());
        if (value.IsEmpty())
            continue;
        switch (variable.Kind) {
        case TktEffectVariableKind::evkInt:
        case TktEffectVariableKind::evkBool:
            FFilter->SetEffectValue(variable.Name, static_cast<int32_t>(KTVar::ToInt64(value)));
            break;
        case TktEffectVariableKind::evkFloat:
            FFilter->SetEffectValue(variable.Name, static_cast<float>(KTVar::ToDouble(value)));
            break;
        case TktEffectVariableKind::evkFloat2:
            // A float2 arrives as text such as "0.5,1"; if it does not parse, the earlier value
            // stays, as the result is not looked at.
            FFilter->SetEffectText(variable.Name, KTVar::ToStr(value));
            break;
        default:
            break;
        }
    }
}
