#pragma once
// Transition effect sources: HLSL files ("*.hlsl") written for the Direct3D 9 effect compiler, with
// their own description as a JSON object inside a "/** SHADERDATA" comment.
//
// CompileEffectSource translates a source: HLSL to SPIR-V with glslang's HLSL front end
// in its DX9-compatible mode, then SPIR-V to GLSL 3.30 with SPIRV-Cross, globals as plain
// uniforms of one block instance, the pixel input at location 0 named vTexCoord0 as the
// context's vertex stage writes it, and the register(sN) bindings kept (the incoming slide,
// DstTexture, at unit 0; the outgoing at 1). Every global of the effect is reported with the
// uniform name the program gives it, so that a description's "fieldname" finds its uniform.
#include "base/settings/KT.PropertySet.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class TktEffectVariableKind : uint8_t {
    evkFloat,
    evkFloat2,
    evkFloat3,
    evkFloat4,
    evkInt,
    evkBool,
    evkMatrix
};

struct TktEffectVariable {
    std::u16string Name;        // as the effect source names it
    std::u16string UniformName; // as the translated program names it
    TktEffectVariableKind Kind = TktEffectVariableKind::evkFloat;
};

struct TktEffectSampler {
    std::u16string Name;
    uint32_t Unit = 0;
};

struct TktCompiledEffect {
    std::string PixelShaderGLSL;
    std::vector<TktEffectVariable> Variables;
    std::vector<TktEffectSampler> Samplers;
    const TktEffectVariable* FindVariable(std::u16string_view Name) const;
};

// The compiled effect of the source file, translated in a child process of its own under a time
// limit, so that a translator that crashes or hangs on a file from outside refuses that file and
// leaves the program running; nullptr on failure with ErrorText holding the translator's log (or
// why the file could not be read, or how the translator stopped).
std::unique_ptr<TktCompiledEffect> CompileEffectFile(const std::u16string& FileName,
                                                     std::u16string& ErrorText);
// The same for a source held in memory.
std::unique_ptr<TktCompiledEffect> CompileEffectSource(const std::string& Source, std::u16string& ErrorText);
