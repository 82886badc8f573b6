// The transition catalogue on a folder made here: sources compiled into databases, rebuild rules,
// the list sorted by title, database descriptions and the handle's clock.
#include "render/core/CR.PresentationsTransition.h"

#include "base/core/KT.Utf8.h"
#include "base/test/KT.ServiceScope.h"
#include "base/test/KT.TestTempFolder.h"
#include "data/core/KT.QueryBuilder.Queries.h"
#include "data/engine/CR.Model.Introspection.h"
#include "data/models/Transition_Model.h"
#include "data/sqlite/CR.SQLiteEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Puts Data into the SHADERDATA comment ahead of a small pixel shader. Data is not checked, so
// tests can pass broken JSON through it. An empty Body selects the plain mix of both textures; a
// given Body goes between the braces as it is and must bring its own semicolon and newline.
std::string Source(const std::string& Data, const std::string& Body = "") {
    return "/** SHADERDATA\n" + Data +
           "\n*/\nsampler2D DstTexture : register(s0);\nsampler2D SrcTexture : register(s1);\n"
           "float ktProgressF;\nfloat ktProgressRevF;\n"
           "float4 Blend(float2 uv : TEXCOORD0) : COLOR\n{\n" +
           (Body.empty()
                ? "    return tex2D(DstTexture, uv) * ktProgressF + tex2D(SrcTexture, uv) * ktProgressRevF;\n"
                : Body) +
           "}\ntechnique Blend\n{\n    pass P0 { PixelShader = compile ps_2_0 Blend(); }\n}\n";
}

// UID and Title are pasted into the JSON without escaping, so neither may contain a quote or a
// backslash.
std::string Titled(const std::string& UID, const std::string& Title) {
    return Source(R"({ "uid": ")" + UID + R"(", "title": ")" + Title + R"(" })");
}

// Sources live in the hlsl subfolder and their databases one level above it. Each test gets its
// own fixture and so starts with no databases.
class PresentationsTransitionTest : public testing::Test {
protected:
    // Every application data root points at the same temporary folder, so whichever root the
    // access object picks for a file, it stays inside the test's own tree.
    void SetUp() override {
        ASSERT_TRUE(Folder.Valid());
        std::filesystem::create_directories(Folder.At("hlsl"));
        TcrAppDataRootPaths roots;
        for (auto& root : roots)
            root = TFilePath(Folder.Path16());
        Access = NewAppDataAccess(Engine, roots);
    }
    std::string Src(const std::string& Name) const { return Folder.At("hlsl/" + Name); }
    // The suffix is added to the full source name, so a.hlsl gives a.hlsl.dfx. Name must therefore
    // still carry its .hlsl.
    std::string DFX(const std::string& Name) const { return Folder.At(Name + ".dfx"); }
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before the caller's next step. Binary mode keeps the newlines as given.
    void Write(const std::string& Path, const std::string& Text) const {
        std::ofstream(Path, std::ios::binary | std::ios::trunc) << Text;
    }
    // A missing file reads as an empty string, so a test that expects a certain text also proves
    // that the file exists.
    static std::string Read(const std::string& Path) {
        std::ifstream in(Path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static bool Exists(const std::string& Path) { return std::filesystem::exists(Path); }
    // Construction already runs a build pass over the sources: tests look for databases right
    // after this call without any refresh. Sources must be written before it.
    std::unique_ptr<TktPresentationsTransition> Catalogue() const {
        return std::make_unique<TktPresentationsTransition>(Access, Folder.Path16() + u"/hlsl",
                                                            Folder.Path16());
    }
    // The walk ends at the first null item. EnumNextItem takes no position, so the catalogue keeps
    // it, and two walks over one catalogue must not be nested.
    static std::vector<std::u16string> Titles(TktPresentationsTransition& Catalogue) {
        std::vector<std::u16string> titles;
        for (auto item = Catalogue.EnumFirstItem(); item; item = Catalogue.EnumNextItem())
            titles.push_back(item->Name);
        return titles;
    }
    // A mark only this test writes into the database, gone when the database is rebuilt.
    void Mark(const std::string& Name) const {
        Access->OpenTransition(TFilePath(KTStr::FromUTF8(DFX(Name))), {})
            ->Exec(RawWrite(u"update info set title = 'marked'"));
    }
    std::u16string TitleIn(const std::string& Name) const {
        const auto set =
            TktDXDFXFile::CreatePropertySetFromDFXFile(*Access, KTStr::FromUTF8(DFX(Name)), true);
        return set ? KTVar::ToStr(set->GetPropertyValue(u"title", TVariant())) : u"<none>";
    }

    // Members are destroyed in reverse order, so Access and Engine are let go before Folder.
    // Engine must also stay above Introspection, which is built from it.
    TTestTempFolder Folder;
    std::shared_ptr<IDataEngine> Engine = NewSQLiteEngine();
    TServiceScope<IDataSourceIntrospection> Introspection{Engine};
    std::shared_ptr<IAppDataAccess> Access;
};

} // namespace

TEST_F(PresentationsTransitionTest, SourcesBecomeDatabasesListedByTitleWithoutLetterCase) {
    // The files are written out of order and the titles mix cases: a plain comparison by character
    // code would put beta after Gamma, since capitals sort before small letters.
    Write(Src("b.hlsl"), Titled("uB", "beta"));
    Write(Src("a.hlsl"), Titled("uA", "Alpha"));
    Write(Src("c.hlsl"), Titled("uC", "Gamma"));
    auto catalogue = Catalogue();
    EXPECT_TRUE(Exists(DFX("a.hlsl")));
    EXPECT_EQ(Titles(*catalogue), (std::vector<std::u16string>{u"Alpha", u"beta", u"Gamma"}));
    // Look-up by UID is exact.
    ASSERT_TRUE(catalogue->CreateTranItemByUID(u"uB"));
    EXPECT_EQ(catalogue->CreateTranItemByUID(u"uB")->FileName, KTStr::FromUTF8(DFX("b.hlsl")));
    EXPECT_FALSE(catalogue->CreateTranItemByUID(u"ub"));
    // An unknown UID gives a null handle, so callers have to test the result before using it.
    EXPECT_FALSE(catalogue->CreateTransitionHandle(u"nothing"));
    const auto handle = catalogue->CreateTransitionHandle(u"uA");
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->UID(), u"uA");
    EXPECT_EQ(handle->FileName(), KTStr::FromUTF8(DFX("a.hlsl")));
    // The database is built under a .tmp name next to its final one, and nothing of that may
    // remain after a successful build.
    EXPECT_FALSE(Exists(DFX("a.hlsl") + ".tmp"));
}

TEST_F(PresentationsTransitionTest, AnUnchangedSourceIsNeverRebuiltATouchedOneOrAnotherVersionIs) {
    Write(Src("a.hlsl"), Titled("uA", "Alpha"));
    auto catalogue = Catalogue();
    Mark("a.hlsl");
    catalogue->RefreshFX();
    EXPECT_EQ(TitleIn("a.hlsl"), u"marked"); // same source time: kept as it is

    const auto path = std::filesystem::path(Src("a.hlsl"));
    // Only the time changes, not the text, so a rebuild here can come from nothing but the time.
    // Five seconds is more than the coarse time steps of some file systems.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
    catalogue->RefreshFX();
    EXPECT_EQ(TitleIn("a.hlsl"), u"Alpha");

    // The rebuild wiped the first mark, so a new one is needed. The source time now matches again,
    // which leaves the version, 1 instead of the 2 that a build writes, as the sole reason to
    // rebuild.
    Mark("a.hlsl");
    Access->OpenTransition(TFilePath(KTStr::FromUTF8(DFX("a.hlsl"))), {})
        ->Exec(RawWrite(u"update info set version = 1"));
    catalogue->RefreshFX();
    EXPECT_EQ(TitleIn("a.hlsl"), u"Alpha");
}

TEST_F(PresentationsTransitionTest, AnUnreadableDatabaseIsBuiltAgainInTheSamePass) {
    Write(Src("a.hlsl"), Titled("uA", "Alpha"));
    // The damaged file is in place before the catalogue exists, and no refresh follows, so the
    // single pass of the constructor has to both reject and replace it.
    Write(DFX("a.hlsl"), "this is no database at all, just some bytes of a damaged file");
    auto catalogue = Catalogue();
    EXPECT_EQ(TitleIn("a.hlsl"), u"Alpha");
    EXPECT_EQ(Titles(*catalogue), (std::vector<std::u16string>{u"Alpha"}));
}

TEST_F(PresentationsTransitionTest, ASourceWhoseDatabaseCannotBeMadeCostsOnlyItsOwnTransition) {
    // A folder in the way of the first source's temporary database: that one fails, the next is
    // still built in the same pass.
    Write(Src("a.hlsl"), Titled("uA", "Alpha"));
    Write(Src("b.hlsl"), Titled("uB", "Beta"));
    // The inner folder keeps the .tmp folder from being empty, so a plain remove of that path
    // fails as well as opening it as a file.
    std::filesystem::create_directories(DFX("a.hlsl") + ".tmp/in-the-way");
    auto catalogue = Catalogue();
    EXPECT_FALSE(Exists(DFX("a.hlsl")));
    EXPECT_EQ(TitleIn("b.hlsl"), u"Beta");
    EXPECT_EQ(Titles(*catalogue), (std::vector<std::u16string>{u"Beta"}));
}

TEST_F(PresentationsTransitionTest, SourcesThatCannotBeDescribedOrCompiledGetNoDatabase) {
    Write(Src("nouid.hlsl"), Source(R"({ "title": "No uid" })"));
    Write(Src("notitle.hlsl"), Source(R"({ "uid": "x" })"));
    Write(Src("badjson.hlsl"), Source(R"({ "uid": "x", )"));
    Write(Src("broken.hlsl"), Source(R"({ "uid": "b", "title": "Broken" })", "    return undefinedThing;\n"));
    auto catalogue = Catalogue();
    for (const char* name : {"nouid.hlsl", "notitle.hlsl", "badjson.hlsl", "broken.hlsl"})
        EXPECT_FALSE(Exists(DFX(name))) << name;
    // A description that parses but lacks its uid or title is passed over silently. Only bad JSON
    // and a failed compile leave an error file beside the source.
    EXPECT_FALSE(Exists(Src("nouid.hlsl") + ".error.txt"));
    EXPECT_FALSE(Exists(Src("notitle.hlsl") + ".error.txt"));
    EXPECT_EQ(Read(Src("badjson.hlsl") + ".error.txt"), "Problem with JSON SHADERDATA");
    // Only the unknown identifier is looked for, because the rest of the message is the
    // translator's own wording.
    EXPECT_NE(Read(Src("broken.hlsl") + ".error.txt").find("undefinedThing"), std::string::npos);
    EXPECT_TRUE(Titles(*catalogue).empty());

    // A later successful compile removes the error file.
    Write(Src("broken.hlsl"), Titled("b", "Broken"));
    const auto path = std::filesystem::path(Src("broken.hlsl"));
    // Moves the time clearly past that of the failed attempt, even if the rewrite fell within the
    // same time step of the file system.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
    // RefreshFX brings the databases up to date and RefreshData then reloads the list, so the new
    // title is looked for only after both.
    catalogue->RefreshFX();
    catalogue->RefreshData();
    EXPECT_FALSE(Exists(Src("broken.hlsl") + ".error.txt"));
    EXPECT_EQ(Titles(*catalogue), (std::vector<std::u16string>{u"Broken"}));
}

TEST_F(PresentationsTransitionTest, FilesThatBreakTheReadersAreRefusedWithTheirErrorFileAndTheRestLoad) {
    // Each of these once took the whole program down, at every start: a translator crash on a
    // redeclared global, a description nested past any stack, a technique scanned by a recursive
    // pattern.
    Write(Src("redeclared.hlsl"),
          Source(R"({ "uid": "r", "title": "Redeclared" })") + "float D; float2 D;\n");
    // A million opening brackets that are never closed: the JSON is invalid as well as deep, so
    // the expected result is the ordinary JSON error.
    Write(Src("nested.hlsl"),
          Source(R"({ "uid": "n", "title": "Nested", "deep": )" + std::string(1000000, '[')));
    Write(Src("longname.hlsl"), "technique Long { pass P0 { PixelShader = compile ps_2_0 " +
                                    std::string(200000, 'L') + "(); } }\n" +
                                    Source(R"({ "uid": "l", "title": "Long" })"));
    Write(Src("good.hlsl"), Titled("g", "Good"));
    auto catalogue = Catalogue();
    const auto titles = Titles(*catalogue);
    EXPECT_NE(std::find(titles.begin(), titles.end(), u"Good"), titles.end());
    // Either outcome is accepted for the long name: with a database the list holds it and Good,
    // without one Good alone.
    EXPECT_EQ(titles.size(), Exists(DFX("longname.hlsl")) ? 2u : 1u);
    for (const char* name : {"redeclared.hlsl", "nested.hlsl"}) {
        EXPECT_FALSE(Exists(DFX(name))) << name;
        EXPECT_FALSE(Read(Src(name) + ".error.txt").empty()) << name;
    }
    // A name the translator does not find is its error, a database or the other.
    EXPECT_NE(Exists(DFX("longname.hlsl")), Exists(Src("longname.hlsl") + ".error.txt"));
    EXPECT_EQ(Read(Src("nested.hlsl") + ".error.txt"), "Problem with JSON SHADERDATA");
}

TEST_F(PresentationsTransitionTest, TheDatabaseKeepsTheDescriptionsGroupsButNotItsRootArrays) {
    Write(Src("w.hlsl"), Source(R"({ "uid": "uW", "title": "Wipe", "tags": ["x", "y"], "EasingVisible": false,
        "Inputs": [ { "fieldname": "A", "type": "Float2", "Values": ["P", "Q"] }, { "fieldname": "B", "type": "int" } ] })"));
    auto catalogue = Catalogue();
    const auto set =
        TktDXDFXFile::CreatePropertySetFromDFXFile(*Access, KTStr::FromUTF8(DFX("w.hlsl")), false);
    ASSERT_TRUE(set);
    EXPECT_EQ(KTVar::ToInt64(set->GetPropertyValue(u"version", TVariant())), 2);
    EXPECT_EQ(KTVar::ToStr(set->GetPropertyValue(u"uid", TVariant())), u"uW");
    // The root array tags is dropped, while the array of objects Inputs becomes numbered groups,
    // inputs.00 and inputs.01.
    EXPECT_FALSE(set->Field(u"tags"));
    // Loose root values land in the properties group under lower-case names, and a JSON boolean is
    // kept as the text false.
    EXPECT_EQ(set->Field(u"properties", u"easingvisible")->AsString(), u"false");
    // An array inside a group is not dropped but joined into one text, so P and Q become "P, Q".
    EXPECT_EQ(set->Field(u"inputs.00", u"values")->AsString(), u"P, Q");
    EXPECT_EQ(set->Field(u"inputs.00", u"fieldtype")->AsInteger(), 17);
    EXPECT_EQ(set->Field(u"inputs.01", u"fieldtype")->AsInteger(), 0);
    // With true as the last argument only the header fields are read, so the input groups are
    // absent although the database holds them.
    const auto header =
        TktDXDFXFile::CreatePropertySetFromDFXFile(*Access, KTStr::FromUTF8(DFX("w.hlsl")), true);
    ASSERT_TRUE(header);
    EXPECT_FALSE(header->Field(u"inputs.00"));
    EXPECT_FALSE(
        TktDXDFXFile::CreatePropertySetFromDFXFile(*Access, KTStr::FromUTF8(DFX("none.hlsl")), false));
    // The handle reads the same description and says the transition brings its own easing.
    auto handle = catalogue->CreateTransitionHandle(u"uW");
    ASSERT_TRUE(handle);
    EXPECT_FALSE(handle->EasingVisible());
    // The description names no default easing, so the handle falls back to 2, the curve captioned
    // Smooth.
    EXPECT_EQ(handle->GetEasingDefault(), 2);
}

TEST(KTDXDFXFile, FieldTypesGiveTheirShaderVariableKindsAndSizes) {
    const struct {
        TktFieldType Type;
        TContextShaderVariableKind Kind;
        int32_t Size;
    } cases[] = {{TktFieldType::Float2, TContextShaderVariableKind::Float2, 8},
                 {TktFieldType::Matrix, TContextShaderVariableKind::Matrix, 64},
                 {TktFieldType::Int, TContextShaderVariableKind::Float, 4},
                 {TktFieldType::Boolean, TContextShaderVariableKind::Float, 4},
                 {TktFieldType::Numeric, TContextShaderVariableKind::Float, 4}};
    for (const auto& c : cases) {
        // No case expects Texture or size 0, so a call that left its outputs untouched would fail.
        TContextShaderVariableKind kind = TContextShaderVariableKind::Texture;
        int32_t size = 0;
        TktDXDFXFile::FieldTypeToShaderVariableKind(c.Type, kind, size);
        EXPECT_EQ(kind, c.Kind) << static_cast<int>(c.Type);
        EXPECT_EQ(size, c.Size) << static_cast<int>(c.Type);
    }
}

TEST(KTDXDFXFile, CompiledEffectBytesRoundTripAndForeignBytesAreRefused) {
    TktCompiledEffect effect;
    effect.PixelShaderGLSL = "#version 330\nvoid main() {}\n";
    effect.Variables = {{u"ktProgressF", u"ktGlobals.ktProgressF", TktEffectVariableKind::evkFloat},
                        {u"Reverse", u"ktGlobals.Reverse", TktEffectVariableKind::evkBool}};
    effect.Samplers = {{u"DstTexture", 0}, {u"SrcTexture", 1}};
    TktCompiledEffect back;
    ASSERT_TRUE(EffectFromBytes(EffectToBytes(effect), back));
    EXPECT_EQ(back.PixelShaderGLSL, effect.PixelShaderGLSL);
    ASSERT_EQ(back.Variables.size(), 2u);
    EXPECT_EQ(back.Variables[1].UniformName, u"ktGlobals.Reverse");
    EXPECT_EQ(back.Variables[1].Kind, TktEffectVariableKind::evkBool);
    ASSERT_EQ(back.Samplers.size(), 2u);
    EXPECT_EQ(back.Samplers[1].Unit, 1u);
    // In turn: no bytes, no header, JSON cut short, an array where an object belongs, a variable
    // kind out of range, and a number where the shader text belongs.
    const std::string foreign[] = {"",       "D3DX9 effect bytes", "CRFX1\n{", "CRFX1\n[]",
                                   R"(CRFX1
{"glsl": "x", "variables": [{"name": "a", "uniform": "b", "kind": 99}], "samplers": []})",
                                   R"(CRFX1
{"glsl": 5, "variables": [], "samplers": []})"};
    for (const auto& text : foreign)
        EXPECT_FALSE(EffectFromBytes(TBytes(text.begin(), text.end()), back)) << text;
}

TEST(KTDXTransitionHandle, ProgressStartsAtTheFirstFrameFollowsTheCurveAndEndsPastTheDuration) {
    TktDXTransitionHandle handle(nullptr, u"u", u"none.hlsl.dfx");
    uint32_t now = 1000;
    // The lambda holds now by reference, so each later change to now moves the handle's clock.
    handle.SetTickSource([&] { return now; });
    // No context: the effect fails, but the clock and the curve are set up.
    EXPECT_NE(handle.Init(nullptr, 0, 0, 8, 8, 400, 2, false, nullptr), 0);
    now = 5000; // the clock starts at the first query, not at Init
    float percent = -1, reverse = -1;
    handle.GetPercents(percent, reverse);
    EXPECT_FLOAT_EQ(percent, 0);
    EXPECT_FLOAT_EQ(reverse, 1);
    now += 100;
    handle.GetPercents(percent, reverse);
    // 100 of 400 ms is t = 0.25, and the smooth curve 3t² - 2t³ gives 0.1875 - 0.03125 = 0.15625.
    // The reverse value is 1 minus that.
    EXPECT_FLOAT_EQ(percent, 0.15625f);
    EXPECT_FLOAT_EQ(reverse, 0.84375f);
    EXPECT_FALSE(handle.Done());
    // 401 ms in total, one past the duration. Both values must then be exactly 1 and 0, so the
    // last frame shows no trace of the old picture.
    now += 301;
    handle.GetPercents(percent, reverse);
    EXPECT_EQ(percent, 1);
    EXPECT_EQ(reverse, 0);
    EXPECT_TRUE(handle.Done());
}

TEST(KTDXTransitionHandle, EasingCaptionsNameTheTableAndSmoothOutsideIt) {
    // -3 and 7 are the ends of the table; -4 and 8 lie just outside and fall back to the caption
    // of 2.
    EXPECT_EQ(EasingCaption(-3), u"Bounce at start");
    EXPECT_EQ(EasingCaption(7), u"Bounce at end");
    EXPECT_EQ(EasingCaption(2), u"Smooth");
    EXPECT_EQ(EasingCaption(8), u"Smooth");
    EXPECT_EQ(EasingCaption(-4), u"Smooth");
}
