// Compiled programs as a transition database stores them, from outside bytes: a blob is refused
// or read; what is read stores again and reads back as the same program.
#include "fuzz/KT.Fuzz.h"

#include "render/core/KT.DFXFile.h"
#include "render/core/KT.EffectFile.h"

namespace {

bool Same(const TktCompiledEffect& A, const TktCompiledEffect& B) {
    if (A.PixelShaderGLSL != B.PixelShaderGLSL || A.Variables.size() != B.Variables.size() ||
        A.Samplers.size() != B.Samplers.size())
        return false;
    for (size_t i = 0; i < A.Variables.size(); ++i)
        if (A.Variables[i].Name != B.Variables[i].Name ||
            A.Variables[i].UniformName != B.Variables[i].UniformName ||
            A.Variables[i].Kind != B.Variables[i].Kind)
            return false;
    for (size_t i = 0; i < A.Samplers.size(); ++i)
        if (A.Samplers[i].Name != B.Samplers[i].Name || A.Samplers[i].Unit != B.Samplers[i].Unit)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    TktCompiledEffect effect;
    bool read = false;
    KT_FUZZ_CHECK(KTFuzz::Refusable([&] { read = EffectFromBytes(TBytes(Data, Data + Size), effect); }));
    if (!read)
        return 0;
    TktCompiledEffect back;
    KT_FUZZ_CHECK(EffectFromBytes(EffectToBytes(effect), back));
    KT_FUZZ_CHECK(Same(effect, back));
    return 0;
}
