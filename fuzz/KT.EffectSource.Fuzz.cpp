// Transition effect sources from outside bytes, as the catalogue reads them: the description in
// the SHADERDATA comment reads to a property set or to none; a described source translates in a
// process of its own to a program or to an error text, and a program stores and reads back as
// itself. No source takes the reading process down, whatever the translator does with it.
#include "fuzz/KT.Fuzz.h"

#include "render/core/CR.PresentationsTransition.h"
#include "render/core/KT.DFXFile.h"
#include "render/core/KT.EffectFile.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    const std::string source(KTFuzz::CharsOf({Data, Size}));
    std::unique_ptr<TktPropertySet> description;
    if (!KTFuzz::Refusable(
            [&] { description = TktPresentationsTransition::CreatePropertySetFromFXSource(source); }))
        return 0;
    if (!description || !description->Field(u"uid") || !description->Field(u"title"))
        return 0;
    std::u16string error;
    const auto effect = CompileEffectFile(KTFuzz::WriteTempFile("effect.hlsl", {Data, Size}), error);
    if (!effect) {
        KT_FUZZ_CHECK(!error.empty());
        return 0;
    }
    KT_FUZZ_CHECK(error.empty());
    TktCompiledEffect back;
    KT_FUZZ_CHECK(EffectFromBytes(EffectToBytes(*effect), back));
    KT_FUZZ_CHECK(back.PixelShaderGLSL == effect->PixelShaderGLSL);
    KT_FUZZ_CHECK(back.Variables.size() == effect->Variables.size() &&
                  back.Samplers.size() == effect->Samplers.size());
    return 0;
}
