/*
 * Translates HLSL effect sources into GLSL 330 with a list of their uniforms and samplers, and
 * reads the JSON description a source carries in a comment. For a file, CompileEffectFile forks a
 * child that runs CompileEffectSource and sends the result back over a pipe as a flag byte
 * followed by the stored program or the error text. The translation removes technique blocks, has
 * glslang make SPIR-V of the rest, and has SPIRV-Cross reflect and rewrite that as GLSL. The
 * description takes its own path: ShaderDataText cuts it out, TTextSax builds a tree of TNode, and
 * DescriptionOf turns the tree into a property set.
 */
#include "render/core/KT.EffectFile.h"

#include "render/core/CR.PresentationsTransition.h"

#include "base/core/KT.Utf8.h"
#include "base/io/KT.PosixIO.h"
#include "render/core/KT.DFXFile.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <nlohmann/json.hpp>
#include <spirv_cross/spirv_cross_c.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// ---- reading sources ------------------------------------------------------------------------------

std::filesystem::path PathOf(const std::u16string& FileName) {
    // The detour over char8_t makes std::filesystem::path take the bytes as UTF-8, whatever the
    // narrow encoding is.
    const std::string utf8 = KTStr::ToUTF8(FileName);
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

bool ReadText(const std::u16string& FileName, std::string& Text) {
    // Line ends reach the callers as they stand in the file, so ShaderDataText has to drop the
    // '\r' of CRLF text itself.
    std::ifstream stream(PathOf(FileName), std::ios::binary);
    if (!stream)
        return false;
    std::ostringstream buffer;
    buffer << stream.rdbuf();
    Text = buffer.str();
    // A UTF-8 byte-order mark is no part of the source.
    if (Text.size() >= 3 && Text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        Text.erase(0, 3);
    return true;
}

// Works byte by byte and keeps the length, so a position found in the lowered text also holds in
// the original; FindMarker relies on that. The unsigned char parameter matters because
// std::tolower is undefined for negative values.
std::string Lower(std::string Text) {
    std::transform(Text.begin(), Text.end(), Text.begin(), [](unsigned char c) { return std::tolower(c); });
    return Text;
}

// Single and double quotes go into one count, and a text without quotes counts as even.
bool EvenQuotes(std::string_view Text) {
    return std::count_if(Text.begin(), Text.end(), [](char c) { return c == '"' || c == '\''; }) % 2 == 0;
}

// The position just past Marker on Line (letters in any case) where the rest of the line holds an
// even number of quotes, so that the marker is not inside a quoted string; npos when none.
size_t FindMarker(const std::string& Line, const std::string& Marker) {
    const std::string lower = Lower(Line);
    for (size_t at = lower.find(Marker); at != std::string::npos; at = lower.find(Marker, at + 1))
        if (EvenQuotes(std::string_view(Line).substr(at + Marker.size())))
            return at + Marker.size();
    return std::string::npos;
}

// The text between the SHADERDATA line and the closing "*/" line; empty when there is none.
std::string ShaderDataText(const std::string& Source) {
    std::istringstream lines(Source);
    std::string line, text;
    bool inside = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Both marker lines are left out whole, so JSON standing on either of them is not read.
        // Without a closing line the text runs to the end of the source.
        if (!inside) {
            inside = FindMarker(line, "/** shaderdata") != std::string::npos;
            continue;
        }
        if (FindMarker(line, "*/") != std::string::npos)
            break;
        // Nothing is put between the lines: a quoted string may run on over a line end, and the
        // last token of a line touches the first of the next unless spaces or punctuation part
        // them.
        text += line;
    }
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// ---- the JSON description ---------------------------------------------------------------------------

// A JSON value whose scalars keep the text they were written with. Its tree is freed with a
// list of pending nodes, not by recursion, so no depth of nesting can exhaust the stack.
struct TNode {
    enum class TKind { Scalar, Object, Array } Kind = TKind::Scalar;
    std::string Text;
    std::vector<std::pair<std::string, TNode>> Members;
    std::vector<TNode> Items;

    TNode() = default;
    // The destructor below suppresses the implicit moves, so they are asked for here. Declaring
    // them deletes the copies: a subtree changes its owner and is not duplicated.
    TNode(TNode&&) = default;
    TNode& operator=(TNode&&) = default;
    ~TNode() {
        // Each node taken off the list hands its children to the list before it dies, so its own
        // destructor finds Items and Members empty and goes no deeper.
        std::vector<TNode> pending;
        TakeChildren(pending);
        while (!pending.empty()) {
            TNode node = std::move(pending.back());
            pending.pop_back();
            node.TakeChildren(pending);
        }
    }

private:
    void TakeChildren(std::vector<TNode>& Pending) {
        for (auto& item : Items)
            Pending.push_back(std::move(item));
        for (auto& member : Members)
            Pending.push_back(std::move(member.second));
        Items.clear();
        Members.clear();
    }
};

// Descriptions nest two levels (groups of inputs holding lists); deeper text is refused.
constexpr size_t MaxDescriptionDepth = 32;

// Builds the TNode tree from the parser's events. Scalars become text at once, and a float keeps
// its spelling, so 1.50 stays "1.50". A handler that returns false ends the parse, and sax_parse
// then returns false too.
class TTextSax : public nlohmann::json_sax<nlohmann::json> {
public:
    TNode Root;

    bool null() override { return Scalar("null"); }
    bool boolean(bool Value) override { return Scalar(Value ? "true" : "false"); }
    bool number_integer(number_integer_t Value) override { return Scalar(std::to_string(Value)); }
    bool number_unsigned(number_unsigned_t Value) override { return Scalar(std::to_string(Value)); }
    bool number_float(number_float_t, const string_t& Text) override { return Scalar(Text); }
    bool string(string_t& Value) override { return Scalar(Value); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return Open(TNode::TKind::Object); }
    bool key(string_t& Value) override {
        // Held until the value's event arrives. Place uses it when the value starts, before the
        // keys of a nested object can overwrite it.
        FKey = Value;
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(TNode::TKind::Array); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    // Puts Node under the innermost open container, or makes it the root when none is open, and
    // returns it where it now lives so that Open can keep its address. Members with the same key
    // are all kept, in source order.
    TNode& Place(TNode Node) {
        if (FStack.empty()) {
            Root = std::move(Node);
            return Root;
        }
        TNode& parent = *FStack.back();
        if (parent.Kind == TNode::TKind::Object) {
            parent.Members.emplace_back(FKey, std::move(Node));
            return parent.Members.back().second;
        }
        parent.Items.push_back(std::move(Node));
        return parent.Items.back();
    }
    bool Scalar(std::string Text) {
        TNode node;
        node.Text = std::move(Text);
        Place(std::move(node));
        return true;
    }
    bool Open(TNode::TKind Kind) {
        // The 33rd container open at once is refused, which fails the whole description and not
        // just the deep part.
        if (FStack.size() >= MaxDescriptionDepth)
            return false;
        TNode node;
        node.Kind = Kind;
        FStack.push_back(&Place(std::move(node)));
        return true;
    }
    bool Close() {
        FStack.pop_back();
        return true;
    }

    // The open containers from the root to the innermost. The pointers stay valid because only the
    // innermost one gains children: a parent's vector can grow, and move its elements, only after
    // the child on the stack has been closed and popped.
    std::vector<TNode*> FStack;
    std::string FKey;
};

// Makes one text of the scalars in an array: [0.5, 1] becomes "0.5, 1". Nested objects and arrays
// are passed over.
std::u16string Joined(const TNode& Array) {
    std::string text;
    for (const auto& item : Array.Items) {
        if (item.Kind != TNode::TKind::Scalar)
            continue;
        if (!text.empty())
            text += ", ";
        text += item.Text;
    }
    return KTStr::FromUTF8(text);
}

void SetText(TktPropertySet& Set, const std::string& Name, const std::string& Text) {
    Set.SetPropertyValue(KTStr::FromUTF8(Name), TktFieldType::Str, TVariant(KTStr::FromUTF8(Text)));
}

// Index 3 of "inputs" gives "inputs.03", and index 100 gives "inputs.100", since two digits are
// only the minimum. The buffer has room for the 20 digits of the largest 64-bit size_t.
std::u16string GroupName(const std::string& Name, size_t Index) {
    char number[24];
    std::snprintf(number, sizeof number, "%02zu", Index);
    return KTStr::FromUTF8(Name + "." + number);
}

// Copies the members of one array item, with lower-case keys, as text fields; a nested object is
// left out. An item that is no object has no members, so its group stays empty but keeps its
// number.
void FillGroup(TktPropertySet& Group, const TNode& Object) {
    for (const auto& [name, value] : Object.Members) {
        const std::string key = Lower(name);
        if (value.Kind == TNode::TKind::Scalar)
            SetText(Group, key, value.Text);
        else if (value.Kind == TNode::TKind::Array)
            Group.SetPropertyValue(KTStr::FromUTF8(key), TktFieldType::Str, TVariant(Joined(value)));
    }
}

// Leaves FieldType untouched when it returns false, so the caller may read it only after true.
bool FieldTypeOf(const std::string& Type, TktFieldType& FieldType) {
    const std::string type = Lower(Type);
    if (type == "int")
        FieldType = TktFieldType::Int;
    else if (type == "bool")
        FieldType = TktFieldType::Boolean;
    else if (type == "float")
        FieldType = TktFieldType::Numeric;
    else if (type == "float2")
        FieldType = TktFieldType::Float2;
    else
        return false;
    return true;
}

// Flattens the tree by the kind of each root member. The scalars "uid" and "title" go onto the set
// itself and other scalars into its "properties" set; an array of objects becomes numbered groups,
// and another array one joined text. An object directly under the root is left out. So {"Title":
// "A", "Inputs": [{"Type": "float"}]} gives title and a group inputs.00 holding type.
std::unique_ptr<TktPropertySet> DescriptionOf(const TNode& Root) {
    auto set = std::make_unique<TktPropertySet>();
    for (const auto& [name, value] : Root.Members) {
        const std::string key = Lower(name);
        if (value.Kind == TNode::TKind::Scalar) {
            if (key == "uid" || key == "title")
                SetText(*set, key, value.Text);
            else
                SetText(*set->Field(u"properties", true, TktFieldType::PropSet)->GetPropSet(), key,
                        value.Text);
        } else if (value.Kind == TNode::TKind::Array) {
            // The first item decides for the whole array, and an empty array is stored as an empty
            // text.
            if (!value.Items.empty() && value.Items.front().Kind == TNode::TKind::Object) {
                for (size_t i = 0; i < value.Items.size(); ++i)
                    FillGroup(*set->Field(GroupName(key, i), true, TktFieldType::PropSet)->GetPropSet(),
                              value.Items[i]);
            } else {
                set->SetPropertyValue(KTStr::FromUTF8(key), TktFieldType::Str, TVariant(Joined(value)));
            }
        }
    }
    // The groups were numbered from 00 without gaps, so the first missing one ends the loop. This
    // pass runs after all members are in, because it needs complete groups.
    for (size_t i = 0;; ++i) {
        auto* field = set->Field(GroupName("inputs", i));
        if (!field)
            break;
        auto& group = *field->GetPropSet();
        if (!group.Contains(u"fieldname") || !group.Contains(u"type"))
            continue;
        TktFieldType type;
        const std::string typeText = KTStr::ToUTF8(KTVar::ToStr(group.GetPropertyValue(u"type", TVariant())));
        // The type's text stays beside the number. A type FieldTypeOf does not know, such as
        // float3, gets no "fieldtype".
        if (FieldTypeOf(typeText, type))
            group.SetPropertyValue(u"fieldtype", TktFieldType::Int, TVariant(static_cast<int32_t>(type)));
    }
    return set;
}

// ---- translation ----------------------------------------------------------------------------------

// ---- scanning the source (linear: no pattern may backtrack over an outside file) -----------------

bool IsWordChar(char C) {
    return std::isalnum(static_cast<unsigned char>(C)) || C == '_';
}

bool IsSpace(char C) {
    return std::isspace(static_cast<unsigned char>(C)) != 0;
}

// Whether Source holds Word (ASCII letters in any case) at At.
bool HasWordAt(std::string_view Source, size_t At, std::string_view Word) {
    // At must not lie past the end, or the unsigned subtraction wraps round and the test passes.
    // Word has to be in lower case, and what stands before or after it is not looked at.
    if (Source.size() - At < Word.size())
        return false;
    for (size_t i = 0; i < Word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(Source[At + i])) != Word[i])
            return false;
    return true;
}

// Returns At unchanged when no space is there, which is how CompiledNameAt notices a missing gap;
// SkipWord does the same for a missing word.
size_t SkipSpaces(std::string_view Source, size_t At) {
    while (At < Source.size() && IsSpace(Source[At]))
        ++At;
    return At;
}

size_t SkipWord(std::string_view Source, size_t At) {
    while (At < Source.size() && IsWordChar(Source[At]))
        ++At;
    return At;
}

// The name of "compile ps_x_y Name(" at At (letters of the keywords in any case); empty when the
// text there is not of that form.
std::string CompiledNameAt(std::string_view Source, size_t At) {
    // The caller has matched "compile" at At. In "compile ps_3_0 Main(" from 0, the profile starts
    // at 8 and ends at 14, the name runs from 15 to 19, and the bracket at 19 confirms it, so
    // "Main" is returned.
    size_t at = At + 7; // "compile"
    size_t next = SkipSpaces(Source, at);
    if (next == at || !HasWordAt(Source, next, "ps_"))
        return {};
    at = SkipWord(Source, next + 3);
    if (at == next + 3)
        return {};
    next = SkipSpaces(Source, at);
    // A gap must part the profile from the name, and a name cannot start with a digit.
    if (next == at || next == Source.size() || std::isdigit(static_cast<unsigned char>(Source[next])))
        return {};
    at = SkipWord(Source, next);
    const size_t open = SkipSpaces(Source, at);
    if (at == next || open == Source.size() || Source[open] != '(')
        return {};
    return std::string(Source.substr(next, at - next));
}

// The pixel shader's entry point: the name of the first "compile ps_x_y Name(", else "main".
std::string EntryPointOf(std::string_view Source) {
    // A "compile vs_3_0 ..." yields an empty name, so the search passes it and goes on to the next
    // "compile".
    for (size_t at = 0; at < Source.size(); ++at)
        if (HasWordAt(Source, at, "compile"))
            if (std::string name = CompiledNameAt(Source, at); !name.empty())
                return name;
    return "main";
}

// Whether the word "technique", "technique10" or "technique11" (any case) stands at At.
bool IsTechniqueAt(std::string_view Source, size_t At) {
    // The character before must not belong to a word, so "mytechnique" does not count; the tests
    // below turn down "techniques" and "technique12" in the same way.
    if ((At > 0 && IsWordChar(Source[At - 1])) || !HasWordAt(Source, At, "technique"))
        return false;
    const size_t end = At + 9;
    if (end == Source.size() || !IsWordChar(Source[end]))
        return true;
    return Source.size() - end >= 2 && Source[end] == '1' &&
           (Source[end + 1] == '0' || Source[end + 1] == '1') &&
           (end + 2 == Source.size() || !IsWordChar(Source[end + 2]));
}

// Technique blocks are the effect framework's, not HLSL: the pixel shader's entry point is taken
// from the first "compile ps_x_y Name(" and the blocks are left out of what is translated.
std::string WithoutTechniques(const std::string& Source, std::string& EntryPoint) {
    // Read from the full source first, because the compile statements stand in the very blocks
    // that are removed below.
    EntryPoint = EntryPointOf(Source);
    std::string result;
    size_t from = 0;
    for (size_t at = 0; at < Source.size(); ++at) {
        if (!IsTechniqueAt(Source, at))
            continue;
        // With no brace after the word there is no block to cut, and the rest of the source is
        // kept as it is.
        const size_t open = Source.find('{', at);
        if (open == std::string::npos)
            break;
        // Counting starts on the opening brace, so the depth is 1 after the first step and returns
        // to 0 on the matching brace. A block that is never closed runs to the end of the source.
        int depth = 0;
        size_t end = open;
        for (; end < Source.size(); ++end) {
            depth += Source[end] == '{' ? 1 : Source[end] == '}' ? -1 : 0;
            if (depth == 0)
                break;
        }
        result.append(Source, from, at - from);
        // Keep the line count, so that the translator's line numbers match the file's.
        result.append(static_cast<size_t>(std::count(Source.begin() + at,
                                                     Source.begin() + std::min(end, Source.size()), '\n')),
                      '\n');
        // Copying resumes just past the closing brace. The loop's ++at brings the scan to the same
        // place, so a technique that follows at once is still found.
        from = std::min(end + 1, Source.size());
        at = from - 1;
    }
    result.append(Source, from);
    return result;
}

TktEffectVariableKind KindOf(spvc_compiler Compiler, spvc_type_id TypeID) {
    const spvc_type type = spvc_compiler_get_type_handle(Compiler, TypeID);
    const unsigned vector = spvc_type_get_vector_size(type);
    // Tested before the base type, because the columns of a matrix have a scalar base type too and
    // would pass for a vector.
    if (spvc_type_get_columns(type) > 1)
        return TktEffectVariableKind::evkMatrix;
    switch (spvc_type_get_basetype(type)) {
    case SPVC_BASETYPE_INT32:
        return TktEffectVariableKind::evkInt;
    // A bool in a uniform block is stored as an unsigned integer in SPIR-V, so both base types
    // mean a bool here; a variable declared uint is listed as one as well.
    case SPVC_BASETYPE_UINT32:
    case SPVC_BASETYPE_BOOLEAN:
        return TktEffectVariableKind::evkBool;
    default:
        break;
    }
    return vector == 2   ? TktEffectVariableKind::evkFloat2
           : vector == 3 ? TktEffectVariableKind::evkFloat3
           : vector == 4 ? TktEffectVariableKind::evkFloat4
                         : TktEffectVariableKind::evkFloat;
}

// Owns the SPIRV-Cross context on every way out of CompileEffectSource. The parsed code, the
// compiler, its options and the strings it returns belong to the context and are freed with it, so
// none of them may be used after that.
struct TSpvcContext {
    spvc_context Context = nullptr;
    ~TSpvcContext() {
        if (Context)
            spvc_context_destroy(Context);
    }
};

struct TGlslangProcess {
    TGlslangProcess() { glslang::InitializeProcess(); }
    ~TGlslangProcess() { glslang::FinalizeProcess(); }
};

bool ToSpirV(const std::string& Source, const std::string& EntryPoint, std::vector<unsigned>& Spirv,
             std::u16string& ErrorText) {
    // Declared first so that it is destroyed last: glslang has to be initialized before the shader
    // is made and finalized only after the shader and the program are gone.
    TGlslangProcess process;
    glslang::TShader shader(EShLangFragment);
    // The shader keeps the address of this pointer and not a copy of the text, so both text and
    // Source have to live until parse has run.
    const char* text = Source.c_str();
    shader.setStrings(&text, 1);
    shader.setEntryPoint(EntryPoint.c_str());
    // glslang reads HLSL for Vulkan SPIR-V only; SPIRV-Cross makes OpenGL GLSL of it.
    shader.setEnvInput(glslang::EShSourceHlsl, EShLangFragment, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    // Gives locations and bindings to what the source leaves without a number. CompileEffectSource
    // reads the resulting bindings back for Samplers.
    shader.setAutoMapLocations(true);
    shader.setAutoMapBindings(true);
    // The DirectX 9 flag lets old-style sampler declarations and tex2D calls through. Parsing and
    // linking have to work under the same set of rules.
    const auto messages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl |
                                                   EShMsgHlslDX9Compatible);
    if (!shader.parse(GetDefaultResources(), 100, false, messages)) {
        ErrorText = KTStr::FromUTF8(std::string(shader.getInfoLog()) + shader.getInfoDebugLog());
        return false;
    }
    // Declared after the shader, so it is destroyed before it; the program refers to the shader
    // and must not outlive it.
    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(messages)) {
        ErrorText = KTStr::FromUTF8(std::string(program.getInfoLog()) + program.getInfoDebugLog());
        return false;
    }
    glslang::GlslangToSpv(*program.getIntermediate(EShLangFragment), Spirv);
    return true;
}

std::u16string SpvcError(spvc_context Context) {
    return KTStr::FromUTF8(spvc_context_get_last_error_string(Context));
}

} // namespace

const TktEffectVariable* TktCompiledEffect::FindVariable(std::u16string_view Name) const {
    // Names are compared exactly, case included. The pointer returned leads into Variables and is
    // valid only while that vector is unchanged.
    for (const auto& variable : Variables)
        if (variable.Name == Name)
            return &variable;
    return nullptr;
}

std::unique_ptr<TktCompiledEffect> CompileEffectSource(const std::string& Source, std::u16string& ErrorText) {
    ErrorText.clear();
    std::string entryPoint;
    const std::string hlsl = WithoutTechniques(Source, entryPoint);
    std::vector<unsigned> spirv;
    if (!ToSpirV(hlsl, entryPoint, spirv, ErrorText))
        return nullptr;

    // The chain below stops at the first call that fails, so each step can count on the handle
    // made by the one before.
    TSpvcContext context;
    spvc_parsed_ir ir = nullptr;
    spvc_compiler compiler = nullptr;
    spvc_compiler_options options = nullptr;
    if (spvc_context_create(&context.Context) != SPVC_SUCCESS ||
        spvc_context_parse_spirv(context.Context, spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS ||
        spvc_context_create_compiler(context.Context, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP,
                                     &compiler) != SPVC_SUCCESS ||
        spvc_compiler_create_compiler_options(compiler, &options) != SPVC_SUCCESS) {
        // When even the context could not be made there is nothing to ask for an error text, hence
        // the fixed one.
        ErrorText = context.Context ? SpvcError(context.Context) : u"No compiler.";
        return nullptr;
    }
    spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 330);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_VULKAN_SEMANTICS, SPVC_FALSE);
    // Writes the globals as members of an ordinary struct uniform instead of a uniform buffer, so
    // each can be set alone under the name recorded in Variables below.
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_EMIT_UNIFORM_BUFFER_AS_PLAIN_UNIFORMS,
                                   SPVC_TRUE);
    // GLSL 330 itself cannot state a binding in the shader text, and without this extension none
    // is written; the numbers are handed on in Samplers instead.
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ENABLE_420PACK_EXTENSION, SPVC_FALSE);
    spvc_compiler_install_compiler_options(compiler, options);

    auto effect = std::make_unique<TktCompiledEffect>();
    spvc_resources resources = nullptr;
    spvc_compiler_create_shader_resources(compiler, &resources);
    const spvc_reflected_resource* list = nullptr;
    size_t count = 0;
    spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &list, &count);
    for (size_t i = 0; i < count; ++i) {
        // One named instance, so that every global has a stable uniform name.
        const std::string instance = i == 0 ? "ktGlobals" : "ktGlobals" + std::to_string(i);
        // Renaming has to come before spvc_compiler_compile, which writes the names into the text.
        // A global Progress in the first block is then listed as Progress, with the uniform name
        // ktGlobals.Progress.
        spvc_compiler_set_name(compiler, list[i].id, instance.c_str());
        const spvc_type block = spvc_compiler_get_type_handle(compiler, list[i].base_type_id);
        for (unsigned m = 0; m < spvc_type_get_num_member_types(block); ++m) {
            const std::string name = spvc_compiler_get_member_name(compiler, list[i].base_type_id, m);
            effect->Variables.push_back({KTStr::FromUTF8(name), KTStr::FromUTF8(instance + "." + name),
                                         KindOf(compiler, spvc_type_get_member_type(block, m))});
        }
    }
    spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, &list, &count);
    for (size_t i = 0; i < count; ++i)
        effect->Samplers.push_back(
            {KTStr::FromUTF8(list[i].name),
             spvc_compiler_get_decoration(compiler, list[i].id, SpvDecorationBinding)});
    // In GLSL 330 the stages are joined by the names of their varyings, so the input at location 0
    // gets the fixed name vTexCoord0, whatever the source calls it.
    spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_STAGE_INPUT, &list, &count);
    for (size_t i = 0; i < count; ++i)
        if (spvc_compiler_get_decoration(compiler, list[i].id, SpvDecorationLocation) == 0)
            spvc_compiler_set_name(compiler, list[i].id, "vTexCoord0");

    const char* glsl = nullptr;
    if (spvc_compiler_compile(compiler, &glsl) != SPVC_SUCCESS) {
        ErrorText = SpvcError(context.Context);
        return nullptr;
    }
    effect->PixelShaderGLSL = glsl;
    return effect;
}

namespace {

// ---- the translator's own process -------------------------------------------------------------------

// How long one source may take to translate before its translator is stopped.
constexpr int TranslateTimeoutMS = 20000;

// The child's answer on its pipe: '1' and the stored program, or '0' and the error text (UTF-8).
[[noreturn]] void TranslateAndAnswer(const std::string& Source, int Out) {
    // Runs in the child only. A source that fails to translate is still a complete answer, so it
    // also leaves with exit code 0; code 1 means that the answer could not be written in full.
    std::u16string errorText;
    std::string answer;
    if (const auto effect = CompileEffectSource(Source, errorText)) {
        const TBytes bytes = EffectToBytes(*effect);
        answer = "1" + std::string(bytes.begin(), bytes.end());
    } else {
        answer = "0" + KTStr::ToUTF8(errorText);
    }
    // _exit skips the exit handlers and the flushing of stdio buffers that the child inherited,
    // which would otherwise run a second time beside the parent's.
    _exit(KTPosix::WriteAll(Out, answer.data(), answer.size()) ? 0 : 1);
}

// Reads the child's answer until its end, or until the time runs out (false).
bool ReadAnswer(int In, std::string& Answer) {
    // One fixed deadline for the whole answer, on a clock that does not jump: neither an
    // interrupted wait nor an answer arriving in small pieces extends the limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TranslateTimeoutMS);
    char buffer[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd wait{In, POLLIN, 0};
        // Also wakes when the child closes its end, as poll reports a hang-up unasked; the read
        // then returns 0 and ends the loop.
        const int ready = poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t count = KTPosix::Read(In, buffer, sizeof buffer);
        if (count <= 0)
            return true; // the end, or a broken pipe: the status tells which
        Answer.append(buffer, static_cast<size_t>(count));
    }
}

std::u16string StoppedText(bool InTime, int Status) {
    // Asked first, because a child stopped for its time was killed with SIGKILL and its status
    // would show only that signal.
    if (!InTime)
        return KTStr::FromUTF8("The shader translator took longer than " +
                               std::to_string(TranslateTimeoutMS / 1000) + " s and was stopped.");
    if (WIFSIGNALED(Status))
        return KTStr::FromUTF8("The shader translator stopped with signal " +
                               std::to_string(WTERMSIG(Status)) + ".");
    return KTStr::FromUTF8("The shader translator stopped with exit code " +
                           std::to_string(WIFEXITED(Status) ? WEXITSTATUS(Status) : -1) + ".");
}

// Translates in a child process, so that a translator that crashes or hangs on a source costs
// only that source. The child runs only the translation and leaves with _exit.
std::unique_ptr<TktCompiledEffect> CompileInChild(const std::string& Source, std::u16string& ErrorText) {
    int pipeFds[2];
    // O_CLOEXEC keeps the pipe out of programs that another thread may start meanwhile; a stray
    // copy of the write end would hold back the end of the answer.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        ErrorText =
            KTStr::FromUTF8(std::string("Cannot start the shader translator: ") + std::strerror(errno));
        return nullptr;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        KTPosix::Close(pipeFds[0]);
        // Does not return, so everything below runs in the parent alone.
        TranslateAndAnswer(Source, pipeFds[1]);
    }
    // The parent has to give up its own write end before it reads, or ReadAnswer would not see the
    // end of the pipe when the child exits.
    KTPosix::Close(pipeFds[1]);
    if (pid < 0) {
        ErrorText =
            KTStr::FromUTF8(std::string("Cannot start the shader translator: ") + std::strerror(errno));
        KTPosix::Close(pipeFds[0]);
        return nullptr;
    }
    std::string answer;
    // Reading comes before waiting: a pipe holds a limited amount, and a child with a longer
    // answer would block in its write while the parent waited for its exit.
    const bool inTime = ReadAnswer(pipeFds[0], answer);
    KTPosix::Close(pipeFds[0]);
    if (!inTime)
        kill(pid, SIGKILL);
    int status = 0;
    // A killed child is waited for as well, so that it does not stay behind as a zombie.
    const bool waited = KTPosix::WaitChild(pid, status);
    // The answer counts only if the child finished in time with exit code 0; otherwise the bytes
    // may be cut short and are not decoded.
    if (!inTime || !waited || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || answer.empty()) {
        ErrorText = StoppedText(inTime, status);
        return nullptr;
    }
    if (answer[0] == '0') {
        ErrorText = KTStr::FromUTF8(std::string_view(answer).substr(1));
        return nullptr;
    }
    auto effect = std::make_unique<TktCompiledEffect>();
    // Skips the flag byte, so that what is decoded is just what EffectToBytes produced in the
    // child.
    if (!EffectFromBytes(TBytes(answer.begin() + 1, answer.end()), *effect)) {
        ErrorText = u"The shader translator answered with a damaged program.";
        return nullptr;
    }
    return effect;
}

} // namespace

std::unique_ptr<TktCompiledEffect> CompileEffectFile(const std::u16string& FileName,
                                                     std::u16string& ErrorText) {
    ErrorText.clear();
    std::string source;
    if (!ReadText(FileName, source)) {
        ErrorText = u"Cannot read " + FileName;
        return nullptr;
    }
    return CompileInChild(source, ErrorText);
}

std::unique_ptr<TktPropertySet>
TktPresentationsTransition::CreatePropertySetFromFXSource(const std::string& Source) {
    const std::string text = ShaderDataText(Source);
    if (text.empty())
        return nullptr;
    TTextSax sax;
    // Text left over after the JSON value also fails the parse. A root that is an array or a plain
    // value is refused because the description is read from named members.
    if (!nlohmann::json::sax_parse(text, &sax) || sax.Root.Kind != TNode::TKind::Object)
        return nullptr;
    return DescriptionOf(sax.Root);
}

std::unique_ptr<TktPropertySet>
TktPresentationsTransition::CreatePropertySetFromFXFile(const std::u16string& FileName, bool /*HeaderOnly*/) {
    std::string source;
    if (!ReadText(FileName, source))
        return nullptr;
    auto set = CreatePropertySetFromFXSource(source);
    if (!set) {
        // A source without any description gives nullptr as well, so this note is written for it
        // just as for faulty JSON. It stands beside the source, replaces an earlier note, and is
        // silently left out when the file cannot be created.
        std::ofstream error(PathOf(FileName + u".error.txt"), std::ios::binary | std::ios::trunc);
        error << "Problem with JSON SHADERDATA";
    }
    return set;
}
