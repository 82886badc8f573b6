/*
 * Checks the path from an HLSL effect file to what a transition needs from it. One half compiles
 * shaders to GLSL and looks at the program, its samplers, its variables and the error text. The
 * other half reads the SHADERDATA comment at the head of a file into a property set. The two meet
 * where the inputs named in a description are looked up among the compiled variables. Broken,
 * missing and extreme sources must come back as a null result, with the process still running.
 */
#include "render/core/CR.PresentationsTransition.h"
#include "render/core/KT.EffectFile.h"

#include "base/core/KT.Utf8.h"
#include "base/test/KT.TestTempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

std::u16string Shipped(const char* Name) {
    return KTStr::FromUTF8(std::string(CR_TRANSITIONS_DIR) + "/" + Name);
}

// Reads one value of a section as text; a missing value falls back to an empty variant.
std::u16string Text(const TktPropertySet& Set, const std::u16string& Section, const std::u16string& Key) {
    return KTVar::ToStr(Set.GetPropertyValue(Section, Key, TVariant()));
}

} // namespace

TEST(KTEffectFile, TheBlendTranslatesWithItsSamplersOnTheirUnitsAndTheContextsTexCoord) {
    std::u16string error;
    auto effect = CompileEffectFile(Shipped("ktDXBlend.hlsl"), error);
    ASSERT_TRUE(effect) << KTStr::ToUTF8(error);
    EXPECT_TRUE(error.empty());
    // A search with rfind from position 0 can match only at the very start, so this asks whether
    // the program begins with the version line.
    EXPECT_EQ(effect->PixelShaderGLSL.rfind("#version 330", 0), 0u);
    EXPECT_NE(effect->PixelShaderGLSL.find("in vec2 vTexCoord0;"), std::string::npos);
    ASSERT_EQ(effect->Samplers.size(), 2u);
    // The unit follows from the sampler's name, so the test does not depend on the order in which
    // the samplers are listed.
    for (const auto& sampler : effect->Samplers)
        EXPECT_EQ(sampler.Unit, sampler.Name == u"DstTexture" ? 0u : 1u) << KTStr::ToUTF8(sampler.Name);
    const auto* progress = effect->FindVariable(u"ktProgressF");
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->Kind, TktEffectVariableKind::evkFloat);
    // The program declares the uniform the variable maps to.
    const std::string uniform = KTStr::ToUTF8(progress->UniformName);
    // The mapped name has the form instance.member. For a name like "g.x" the program has to
    // declare "uniform _Global g;", so only the part before the dot is searched for.
    const auto dot = uniform.find('.');
    ASSERT_NE(dot, std::string::npos);
    EXPECT_NE(effect->PixelShaderGLSL.find("uniform _Global " + uniform.substr(0, dot) + ";"),
              std::string::npos)
        << effect->PixelShaderGLSL;
}

TEST(KTEffectFile, EveryInputOfADescriptionFindsItsVariableWithItsKind) {
    const auto file = Shipped("ktBandWipe.hlsl");
    auto description = TktPresentationsTransition::CreatePropertySetFromFXFile(file, false);
    ASSERT_TRUE(description);
    std::u16string error;
    auto effect = CompileEffectFile(file, error);
    ASSERT_TRUE(effect) << KTStr::ToUTF8(error);
    // Each row pairs the type a description states with the kind the compiler finds for the same
    // input. A transition sets its variables by these, so the two have to agree.
    const struct {
        const char16_t* Group;
        TktFieldType FieldType;
        TktEffectVariableKind Kind;
    } inputs[] = {{u"inputs.00", TktFieldType::Float2, TktEffectVariableKind::evkFloat2},
                  {u"inputs.01", TktFieldType::Numeric, TktEffectVariableKind::evkFloat},
                  {u"inputs.02", TktFieldType::Int, TktEffectVariableKind::evkInt},
                  {u"inputs.03", TktFieldType::Boolean, TktEffectVariableKind::evkBool}};
    for (const auto& input : inputs) {
        // The variable's name comes from the description and is not written out here, so the
        // lookup fails if the description and the shader code of the shipped file drift apart.
        const auto name = Text(*description, input.Group, u"fieldname");
        EXPECT_EQ(description->GetPropertyValue(input.Group, u"fieldtype", TVariant()).VInt(),
                  static_cast<int32_t>(input.FieldType))
            << KTStr::ToUTF8(name);
        const auto* variable = effect->FindVariable(name);
        ASSERT_NE(variable, nullptr) << KTStr::ToUTF8(name);
        EXPECT_EQ(variable->Kind, input.Kind) << KTStr::ToUTF8(name);
    }
}

TEST(KTEffectFile, AFailingSourceHasTheTranslatorsLogAsItsErrorText) {
    std::u16string error;
    auto effect =
        CompileEffectSource("float4 main(float2 uv : TEXCOORD0) : COLOR { return undefinedThing; }", error);
    EXPECT_FALSE(effect);
    // The name of the unknown identifier can only come from the translator's own message, so
    // finding it shows that the log was passed on.
    EXPECT_NE(error.find(u"undefinedThing"), std::u16string::npos) << KTStr::ToUTF8(error);
    effect = CompileEffectFile(u"/nonexistent/x.hlsl", error);
    EXPECT_FALSE(effect);
    EXPECT_FALSE(error.empty());
}

TEST(KTEffectFile, ShaderDataDescriptionsKeepTextsAsWrittenAndGroupTheirInputs) {
    // The first marker stands inside a line comment and has to be skipped. Keys are written in
    // mixed case and read back in lower case, which makes "Title" and "title" one key.
    const std::string source = R"(// a quoted marker "/** SHADERDATA" is not the header
/** SHADERDATA  header line text is ignored
{ "UID": "u1", "Title": "T", "Speed": 0.50, "Count": 3, "Flag": true, "Tags": ["a", "b"],
  "Inputs": [ { "FieldName": "A", "Type": "FLOAT2", "Values": ["x", "y"] },
              { "fieldname": "B", "type": "double" } ],
  "title": "Later" }
*/ float4 main() : COLOR { return 0; }
)";
    auto set = TktPresentationsTransition::CreatePropertySetFromFXSource(source);
    ASSERT_TRUE(set);
    EXPECT_EQ(KTVar::ToStr(set->GetPropertyValue(u"uid", TVariant())), u"u1");
    EXPECT_EQ(KTVar::ToStr(set->GetPropertyValue(u"title", TVariant())), u"Later"); // the later duplicate
    // The number keeps its spelling; a trip through a floating-point value would lose the last
    // zero and give 0.5.
    EXPECT_EQ(Text(*set, u"properties", u"speed"), u"0.50");
    EXPECT_EQ(Text(*set, u"properties", u"count"), u"3");
    EXPECT_EQ(Text(*set, u"properties", u"flag"), u"true");
    // An array of texts becomes one text, joined with a comma and a space.
    EXPECT_EQ(KTVar::ToStr(set->GetPropertyValue(u"tags", TVariant())), u"a, b");
    EXPECT_EQ(Text(*set, u"inputs.00", u"fieldname"), u"A");
    EXPECT_EQ(Text(*set, u"inputs.00", u"values"), u"x, y");
    EXPECT_EQ(set->GetPropertyValue(u"inputs.00", u"fieldtype", TVariant()).VInt(),
              static_cast<int32_t>(TktFieldType::Float2));
    EXPECT_FALSE(set->Contains(u"inputs.01", u"fieldtype")); // an unknown type sets none
}

TEST(KTEffectFile, AMissingOrBrokenShaderDataWritesTheErrorFile) {
    TTestTempFolder folder;
    // The comment closes before the value of "uid", so the marker is found but the JSON in it
    // cannot be read.
    folder.Write("broken.hlsl", "/** SHADERDATA\n{ \"uid\": \n*/\n");
    const auto file = folder.At16("broken.hlsl");
    EXPECT_FALSE(TktPresentationsTransition::CreatePropertySetFromFXFile(file, false));
    // The error file lies beside the shader and adds to its full name: broken.hlsl.error.txt.
    std::ifstream error(KTStr::ToUTF8(file + u".error.txt"));
    std::string text;
    std::getline(error, text);
    EXPECT_EQ(text, "Problem with JSON SHADERDATA");
    EXPECT_FALSE(TktPresentationsTransition::CreatePropertySetFromFXFile(folder.At16("none.hlsl"), false));
}

TEST(KTEffectFile, TheEntryPointIsTheFirstCompiledPixelShaderInAnyLetterCase) {
    // Each function returns a colour of its own, which the translated program shows.
    const std::string body =
        "float4 First(float2 uv : TEXCOORD0) : COLOR { return float4(0.125, 0, 0, 1); }\n"
        "float4 Second(float2 uv : TEXCOORD0) : COLOR { return float4(0.375, 0, 0, 1); }\n";
    // Both colours are exact binary fractions, 1/8 and 3/8, so they appear in the program with the
    // same digits. The third case names Second first although First is defined first: the order of
    // the techniques decides, not that of the functions. The nullptr cases have a vertex profile,
    // a name starting with a digit, and no space after "compile".
    const struct {
        const char* Techniques;
        const char* Shown; // nullptr: neither function is the entry point
    } cases[] = {
        {"technique T { pass P { PixelShader = compile ps_2_0 First(); } }", "0.125"},
        {"TECHNIQUE11 T { pass P { PixelShader = COMPILE PS_3_0\tSecond  (); } }", "0.375"},
        {"technique10 T { pass P { PixelShader = compile ps_2_0 Second(); } }\n"
         "technique U { pass P { PixelShader = compile ps_2_0 First(); } }",
         "0.375"},
        {"technique T { pass P { PixelShader = compile vs_2_0 First(); } }", nullptr},
        {"technique T { pass P { PixelShader = compile ps_2_0 9First(); } }", nullptr},
        {"technique T { pass P { PixelShader = compileps_2_0 First(); } }", nullptr},
        // A name far past what a recursive pattern's stack holds: scanned, not a crash.
        {"", nullptr},
    };
    for (const auto& c : cases) {
        // The empty entry stands for the long case, built here with a function name of 200000
        // letters.
        const std::string techniques = *c.Techniques
                                           ? c.Techniques
                                           : "technique T { pass P { PixelShader = compile ps_2_0 " +
                                                 std::string(200000, 'F') + "(); } }";
        std::u16string error;
        const auto effect = CompileEffectSource(body + techniques, error);
        // A failed compile leaves this text empty. An empty text holds neither colour, so a
        // nullptr case passes whether the compile fails or yields a program without either
        // function's colour.
        const std::string glsl = effect ? effect->PixelShaderGLSL : std::string();
        if (c.Shown)
            EXPECT_NE(glsl.find(c.Shown), std::string::npos)
                << techniques.substr(0, 80) << KTStr::ToUTF8(error);
        else
            EXPECT_TRUE(glsl.find("0.125") == std::string::npos && glsl.find("0.375") == std::string::npos)
                << techniques.substr(0, 80) << glsl;
    }
}

TEST(KTEffectFile, ADescriptionNestedDeeperThanAnyDescriptionIsRefusedWithoutRecursion) {
    // Two texts with a million open levels each, one of arrays and one of objects. A parser that
    // called itself for each level would run out of stack here, so getting an answer at all is
    // part of the result.
    for (const std::string& deep : {std::string(1000000, '['), [] {
                                        std::string text;
                                        for (int i = 0; i < 1000000; ++i)
                                            text += "{\"a\":";
                                        return text;
                                    }()}) {
        const std::string source = "/** SHADERDATA\n{ \"uid\": \"u\", \"deep\": " + deep + "\n*/\n";
        EXPECT_FALSE(TktPresentationsTransition::CreatePropertySetFromFXSource(source));
    }
    // A sound description of a few levels still reads.
    EXPECT_TRUE(TktPresentationsTransition::CreatePropertySetFromFXSource(
        "/** SHADERDATA\n{ \"uid\": \"u\", \"a\": [[[[{\"b\": [1]}]]]] }\n*/\n"));
}

TEST(KTEffectFile, ATranslatorCrashOnAFileIsThatFilesErrorNotTheProgramsEnd) {
    TTestTempFolder folder;
    // D is declared twice with different types and then returned. Whatever this does to the
    // translator, the caller must see a null effect and an error text.
    folder.Write("crash.hlsl",
                 "float D; float2 D;\nfloat4 main(float2 uv : TEXCOORD0) : COLOR { return D; }\n");
    std::u16string error;
    EXPECT_FALSE(CompileEffectFile(folder.At16("crash.hlsl"), error));
    EXPECT_FALSE(error.empty());
    // The next file translates as ever, through its own translator.
    EXPECT_TRUE(CompileEffectFile(Shipped("ktDXBlend.hlsl"), error)) << KTStr::ToUTF8(error);
    // The same string still held the text of the failed file, so this also shows that a successful
    // compile clears it.
    EXPECT_TRUE(error.empty());
}
