/*
 * Checks how a DrawingML geometry is validated, how its guide formulas are evaluated, and how
 * results are cached and dropped after a resize. Geometry assembles a fragment from guides, adjust
 * values and an extent, Gd writes one guide, and Eval computes a single formula in a guide named
 * g. Evaluation starts at CalcValue, whose second argument is the node a name is looked up from,
 * or null for a view from outside the list. The locale helpers change state of the whole process
 * and restore it in their destructors.
 */
#include "shapes/drawingml/KT.Shape.DrawingML.h"

#include "shapes/drawingml/tests/KT.ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <memory>
#include <numbers>
#include <optional>
#include <string>

namespace {

// Fragments are put together as UTF-8 strings, which join easily with std::to_string, and are
// converted just before parsing.
std::u16string U16(const std::string& Text) {
    return KTStr::FromUTF8(Text);
}

// A custom geometry of the given extent with adjust values and guides.
std::shared_ptr<TktShapeDrawingML> Geometry(const std::string& Guides, const std::string& AdjustValues = "",
                                            const std::string& Extent = "cx=\"2000\" cy=\"1000\"",
                                            const std::string& Extra = "") {
    // Extra lands after gdLst, which is where a test adds its pathLst. Validation runs in the
    // constructor, so an invalid fragment raises here.
    return std::make_shared<TktShapeDrawingML>(
        U16("<spPr><xfrm><ext " + Extent + "/></xfrm><custGeom><avLst>" + AdjustValues + "</avLst><gdLst>" +
            Guides + "</gdLst>" + Extra + "</custGeom></spPr>"));
}

// Both texts are pasted in without escaping, so they must not hold quotes, ampersands or angle
// brackets.
std::string Gd(const std::string& Name, const std::string& Formula) {
    return "<gd name=\"" + Name + "\" fmla=\"" + Formula + "\"/>";
}

// The guide is called g, so a formula that mentions g refers to itself. The default extent makes w
// 2000 and h 1000.
float Eval(const std::string& Formula) {
    return Geometry(Gd("g", Formula))->CalcValue(u"g", nullptr);
}

TEST(TktShapeDrawingML, TheSeventeenOperatorsWithTheirSpecialCases) {
    // A divisor of 0 gives 0 in both dividing operators. The ?: operator takes its second argument
    // only if the first is above 0. For at2 the x comes first: x 0 with y -1 gives 270 degrees,
    // 16200000, but 1 -1 stays at minus 45 degrees, -2700000. In mod, 3 4 0 gives the root of 9 +
    // 16 + 0, which is 5.
    const struct {
        const char* Formula;
        double Expected;
    } cases[] = {
        {"*/ 6 4 3", 8},        {"*/ 6 4 0", 0},        {"+- 1 2 4", -1},
        {"+/ 1 2 3", 1},        {"+/ 1 2 0", 0},        {"?: 0 1 2", 2},
        {"?: -1 1 2", 2},       {"?: 0.5 1 2", 1},      {"abs -7", 7},
        {"abs 7", 7},           {"at2 0 -1", 16200000}, {"at2 0 1", 5400000},
        {"at2 -1 0", 10800000}, {"at2 0 0", 0},         {"at2 1 -1", -2700000},
        {"cat2 10 0 -1", 0},    {"cat2 10 -1 0", -10},  {"cos 10 10800000", -10},
        {"max 3 4", 4},         {"max 4 3", 4},         {"min 3 4", 3},
        {"min 4 3", 3},         {"mod 3 4 0", 5},       {"pin 0 15 10", 10},
        {"pin 5 0 10", 5},      {"pin 0 5 10", 5},      {"sat2 10 0 -1", -10},
        {"sat2 10 -1 0", 0},    {"sin 10 5400000", 10}, {"sqrt 16", 4},
        {"tan 10 2700000", 10}, {"val 5", 5},           {"val  5", 5},
        {"val -2.5e1", -25},    {"+- w 0 h", 1000},     {"*/ ss 1 1", 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Formula);
        // The tolerance grows with the result: 0.001 for small values and about 16200 for an angle
        // of 16200000.
        EXPECT_NEAR(Eval(c.Formula), c.Expected, 1e-3 * std::max(1.0, std::fabs(c.Expected)));
    }
}

TEST(TktShapeDrawingML, BuiltinNamesFollowTheExtent) {
    // A prefix such as wd, hd or ssd is divided by the number after it, which may have decimals:
    // 1905000 / 2.5 = 762000. The angle names are parts of a full turn of 21600000, so 7cd8 is 7 /
    // 8 of it, 18900000.
    const struct {
        const char* Extent;
        const char* Name;
        float Expected;
    } cases[] = {
        {"cx=\"1905000\" cy=\"1905000\"", "wd2", 952500},
        {"cx=\"1905000\" cy=\"1905000\"", "wd8", 238125},
        {"cx=\"1905000\" cy=\"1905000\"", "wd2.5", 762000},
        {"cx=\"1905000\" cy=\"1905000\"", "hc", 952500},
        {"cx=\"2000\" cy=\"1000\"", "ls", 2000},
        {"cx=\"2000\" cy=\"1000\"", "ss", 1000},
        {"cx=\"2000\" cy=\"1000\"", "ssd4", 250},
        {"cx=\"2000\" cy=\"1000\"", "hd10", 100},
        {"cx=\"2000\" cy=\"1000\"", "vc", 500},
        {"cx=\"2000\" cy=\"1000\"", "r", 2000},
        {"cx=\"2000\" cy=\"1000\"", "b", 1000},
        {"cx=\"2000\" cy=\"1000\"", "7cd8", 18900000},
        {"cx=\"2000\" cy=\"1000\"", "3cd4", 16200000},
        {"cx=\"2000\" cy=\"1000\"", "t", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Extent) + " " + c.Name);
        EXPECT_FLOAT_EQ(Geometry("", "", c.Extent)->CalcValue(U16(c.Name), nullptr), c.Expected);
    }
}

TEST(TktShapeDrawingML, FormulaAndValueErrorsCarryTheirTexts) {
    ExpectRaises<EktDrawingMLFmlaException>([] { Eval("val 1 2"); },
                                            u"Invalid argument count in formula val 1 2");
    // The formula has doubled spaces, but the message shows it with single ones, as it was split.
    ExpectRaises<EktDrawingMLFmlaException>([] { Eval("val  1  2"); },
                                            u"Invalid argument count in formula val 1 2");
    ExpectRaises<EktDrawingMLFmlaException>([] { Eval("pow 1 2"); }, u"Unknown formula pow");
    ExpectRaises<EktDrawingMLFmlaException>([] { Eval("val"); }, u"Invalid formula");
    ExpectRaises<EktDrawingMLFmlaException>([] { Geometry("<gd name=\"g\"/>")->CalcValue(u"g", nullptr); },
                                            u"Node does not have fmla attribute");
    ExpectRaises<EktDrawingMLValException>([] { Geometry("")->CalcValue(u"", nullptr); }, u"Value expected");
    // The text is evaluated inside guide g, so this is the shortest possible cycle.
    ExpectRaises<EktDrawingMLValException>([] { Eval("val g"); }, u"Node references self");
    ExpectRaises<EktDrawingMLValException>([] { Eval("val nowhere"); }, u"Guide \"nowhere\" not found");
    // A forward reference is not found; an adjust value is seen from every guide.
    ExpectRaises<EktDrawingMLValException>(
        [] { Geometry(Gd("ga", "val gb") + Gd("gb", "val 1"))->CalcValue(u"ga", nullptr); },
        u"Guide \"gb\" not found");
    EXPECT_EQ(Geometry(Gd("a", "val adj"), Gd("adj", "val 7"))->CalcValue(u"a", nullptr), 7);
}

TEST(TktShapeDrawingML, ValidateErrorsCarryTheirTexts) {
    ExpectRaises<EktDrawingMLException>(
        [] { TktShapeDrawingML(u"<spPr/>"); },
        u"No geometry node defined. A valid shape must have a custGeom or prstGeom node.");
    ExpectRaises<EktDrawingMLException>(
        [] { TktShapeDrawingML(u"<spPr><custGeom/><prstGeom prst=\"rect\"/></spPr>"); },
        u"Invalid document. Cannot have two shape geometry nodes.");
    ExpectRaises<EktDrawingMLException>([] { TktShapeDrawingML(u"<spPr><prstGeom prst=\"\"/></spPr>"); },
                                        u"prstGeom must define the prst attribute");
    // The geometry kind is known only after validation, which an empty object has not been
    // through.
    ExpectRaises<EktDrawingMLException>([] { NewEmptyShapeDrawingML()->IsCustomGeometry(); },
                                        u"Shape geometry node not validated.");
    // Needed from here on, because the rect preset has to be found before its path list can be
    // refused.
    TTestCatalogueScope catalogue;
    // A path list can be asked for on a custom geometry only; a preset raises.
    ExpectRaises<EktDrawingMLException>(
        [] { TktShapeDrawingML(u"<spPr><prstGeom prst=\"rect\"/></spPr>").GetCustGeomPathLstNode(false); },
        u"Invalid geometry node.");
}

TEST(TktShapeDrawingML, ValidateReadsTheFragment) {
    // A second custGeom replaces the first; an ext without cx gets the default written.
    auto geom =
        std::make_shared<TktShapeDrawingML>(u"<spPr><xfrm><ext cy=\"500\"/></xfrm><custGeom "
                                            u"name=\"1\"/><custGeom name=\"2\"><pathLst/></custGeom></spPr>");
    EXPECT_EQ(geom->GetShapeNode()->GetAttribute(u"name"), u"2");
    EXPECT_EQ(geom->GetEmuExtent().Width, 1905000);
    EXPECT_EQ(geom->GetEmuExtent().Height, 500);
    EXPECT_FALSE(geom->IsEmptyGeometry()); // an empty pathLst still counts
    float l, t, r, b;
    geom->GetEmuTextRect(l, t, r, b);
    // Without a rect node the text area covers the whole extent, here with the default width just
    // written.
    EXPECT_EQ((std::array{l, t, r, b}), (std::array<float, 4>{0, 0, 1905000, 500}));
    // Without a transform one is inserted, with the default extent.
    auto bare = NewEmptyCustomShapeDrawingML();
    EXPECT_TRUE(bare->IsEmptyGeometry());
    // Passing true creates the missing pathLst, which alone ends the emptiness.
    bare->GetCustGeomPathLstNode(true);
    EXPECT_FALSE(bare->IsEmptyGeometry());
    TXMLDocument out;
    const auto root = out.AddChild(u"out");
    bare->SerializeTo(root);
    EXPECT_NE(root->XML().find(u"<spPr><xfrm><ext cx=\"1905000\" "
                               u"cy=\"1905000\"/></xfrm><custGeom><avLst/><pathLst/></custGeom></spPr>"),
              std::u16string::npos)
        << KTStr::ToUTF8(root->XML());
}

TEST(TktShapeDrawingML, GetChildPosValuesCountsOnlyCompletePoints) {
    auto geom =
        Geometry("", "", "cx=\"2000\" cy=\"1000\"",
                 "<pathLst><path><lnTo><pt x=\"1\" y=\"2\"/><pt x=\"3\"/><pt x=\"w\" y=\"h\"/></lnTo><close/>"
                 "</path></pathLst>");
    const auto lnTo = geom->GetCustGeomPathLstNode(false)->ChildNodes()[0]->ChildNodes()[0];
    TktDrawingMLPoints points;
    // The middle pt has no y and is skipped without an error, so the second point is the third pt,
    // with w and h resolved to 2000 and 1000.
    EXPECT_EQ(geom->GetChildPosValues(lnTo, points), 2);
    EXPECT_EQ(points[1], (TPointF{2000, 1000}));
    const auto close = geom->GetCustGeomPathLstNode(false)->ChildNodes()[0]->ChildNodes()[1];
    EXPECT_EQ(geom->GetChildPosValues(close, points), 0);
    // A command without points also empties the list, so the two points from the call before do
    // not linger.
    EXPECT_TRUE(points.empty());
}

TEST(TktShapeDrawingML, PresetAdjustValuesAreReplacedByTheShapesOwn) {
    TTestCatalogueScope catalogue;
    auto geom = std::make_shared<TktShapeDrawingML>(
        u"<spPr><xfrm><ext cx=\"1000\" cy=\"1000\"/></xfrm><prstGeom prst=\"tri\"><avLst><gd name=\"adj\" "
        u"fmla=\"val 20000\"/></avLst></prstGeom></spPr>");
    EXPECT_TRUE(geom->IsPreset());
    EXPECT_TRUE(geom->PreserveGeometryAfterHandleMovement());
    // x1 is 1000 * 20000 / 100000 = 200; with the preset's own adj it would be 500.
    EXPECT_EQ(geom->CalcValue(u"x1", nullptr), 200);
    float adj = 0;
    EXPECT_TRUE(geom->GuideValueExists(u"adj", &adj));
    EXPECT_EQ(adj, 20000);
    // An unknown name gives false instead of raising, and the value pointer may be null.
    EXPECT_FALSE(geom->GuideValueExists(u"missing", nullptr));
    EXPECT_EQ(geom->GetAdjustHandleNodes().size(), 1u);
}

// After a resize every value computed from the width is evaluated again, whichever divisor the
// prefix rule made of it; a guide computed only from the height keeps its cached value.
TEST(TktShapeDrawingML, ResizeDropsEveryPrefixBuiltinWithItsDependants) {
    auto geom = Geometry(Gd("ga", "+- wd3 0 0") + Gd("gb", "+- hd10 0 0") + Gd("gc", "+- ssd5 0 0") +
                         Gd("ge", "val h"));
    EXPECT_FLOAT_EQ(geom->CalcValue(u"ga", nullptr), 2000.0f / 3);
    EXPECT_FLOAT_EQ(geom->CalcValue(u"gb", nullptr), 100);
    EXPECT_FLOAT_EQ(geom->CalcValue(u"gc", nullptr), 200);
    EXPECT_FLOAT_EQ(geom->CalcValue(u"ge", nullptr), 1000);
    // A side given as 0 keeps its size, so this changes the width alone.
    geom->SetEmuExtent(3000, 0);
    EXPECT_FLOAT_EQ(geom->CalcValue(u"ga", nullptr), 1000);
    EXPECT_FLOAT_EQ(geom->CalcValue(u"gc", nullptr), 200); // min(3000, 1000) / 5
    std::shared_ptr<ICachedMLValue> cached;
    // The cache is read directly, because CalcValue would quietly compute a dropped value again
    // and hide the loss.
    EXPECT_TRUE(geom->CachedValues()->TryGetValue(u"ge", cached)); // height unchanged: kept
    geom->SetEmuExtent(0, 500);
    EXPECT_FLOAT_EQ(geom->CalcValue(u"gb", nullptr), 50);
    // The height is now the shorter side: min(3000, 500) / 5 = 100.
    EXPECT_FLOAT_EQ(geom->CalcValue(u"gc", nullptr), 100);
    EXPECT_FLOAT_EQ(geom->CalcValue(u"ge", nullptr), 500);
    EXPECT_EQ(geom->GetEmuExtent().Width, 3000);
}

// A forward reference fails the same way whether or not the name was evaluated before.
TEST(TktShapeDrawingML, ACachedValueIsUsedOnlyWhereItsNameIsVisible) {
    auto geom = Geometry(Gd("ga", "val gb") + Gd("gb", "val 1"));
    EXPECT_EQ(geom->CalcValue(u"gb", nullptr), 1); // now cached
    ExpectRaises<EktDrawingMLValException>([&] { geom->CalcValue(u"ga", nullptr); },
                                           u"Guide \"gb\" not found");
    // A self reference is refused even when the name is cached.
    auto self = Geometry(Gd("s", "val s"));
    EXPECT_ANY_THROW(self->CalcValue(u"s", nullptr));
    // Puts a value in the cache by hand, since evaluating s fails and would not leave one there.
    self->CachedValues()->Add(u"s", 3, {});
    // The second argument is the guide s itself, so the name is looked up from inside its own
    // definition.
    ExpectRaises<EktDrawingMLValException>(
        [&] { self->CalcValue(u"s", self->GetShapeNode()->FindNode(u"gdLst")->FindNode(u"gd")); },
        u"Node references self");
}

// A comma as the decimal separator of the C++ streams' global locale.
struct TCommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

class TCommaStreamLocale {
public:
    TCommaStreamLocale()
        : FPrevious(std::locale::global(std::locale(std::locale::classic(), new TCommaDecimal))) {}
    ~TCommaStreamLocale() { std::locale::global(FPrevious); }

private:
    std::locale FPrevious;
};

// A comma as the decimal separator of the C library's numbers (strtod, printf), as a Qt program
// in a German desktop has it: a locale of LC_NUMERIC alone, made by localedef in a folder of
// its own that LOCPATH names.
class TCommaCLocale {
public:
    TCommaCLocale()
        : FFolder(std::filesystem::temp_directory_path() / ("kt-comma-locale-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(FFolder);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before localedef reads it.
        std::ofstream(FFolder / "comma") << "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"\"\n"
                                            "grouping -1\nEND LC_NUMERIC\n";
        // It warns of the categories left out and says so in its exit code.
        const std::string command = "localedef -c -i '" + (FFolder / "comma").string() + "' '" +
                                    (FFolder / "xx_COMMA").string() + "' >/dev/null 2>&1";
        (void)std::system(command.c_str());
        if (const char* path = std::getenv("LOCPATH"))
            FLocPath = path;
        // Must be set before setlocale below, which looks there for the locale.
        setenv("LOCPATH", FFolder.c_str(), 1);
        // Copied into a string at once, because the next setlocale call may overwrite the text the
        // pointer refers to.
        FPrevious = setlocale(LC_NUMERIC, nullptr);
        // A null result means the locale could not be loaded and the old one still applies. This,
        // not the exit code of localedef, decides whether the helper worked.
        FActive = setlocale(LC_NUMERIC, "xx_COMMA") != nullptr;
    }
    // The numeric locale goes back first, then LOCPATH, and the folder is removed last. The error
    // code overload keeps a failed removal from throwing out of the destructor.
    ~TCommaCLocale() {
        setlocale(LC_NUMERIC, FPrevious.c_str());
        if (FLocPath)
            setenv("LOCPATH", FLocPath->c_str(), 1);
        else
            unsetenv("LOCPATH");
        std::error_code ignored;
        std::filesystem::remove_all(FFolder, ignored);
    }
    bool Active() const { return FActive; }

private:
    std::filesystem::path FFolder;
    // Empty if LOCPATH was not set at all, so that the destructor removes the variable instead of
    // setting it to an empty text.
    std::optional<std::string> FLocPath;
    std::string FPrevious;
    bool FActive = false;
};

// Covers each way a number passes through: a formula constant, extents with a point and an
// exponent, and an extent written back. It runs under whatever locale the caller has installed.
void ExpectNumbersReadTheSame() {
    auto geom = Geometry(Gd("g", "*/ 2.5 1 1"), "", "cx=\"1000.5\" cy=\"2e3\"");
    EXPECT_FLOAT_EQ(geom->CalcValue(u"g", nullptr), 2.5f);
    EXPECT_FLOAT_EQ(geom->GetEmuExtent().Width, 1000.5f);
    EXPECT_FLOAT_EQ(geom->GetEmuExtent().Height, 2000);
    // A reader that followed the locale would accept 2,5 as a number; here it must be taken for a
    // guide name.
    ExpectRaises<EktDrawingMLValException>([&] { geom->CalcValue(u"2,5", nullptr); },
                                           u"Guide \"2,5\" not found");
    geom->SetEmuExtent(1234.5f, 0);
    // The written attribute must have a point as well, or the saved document could not be read
    // again.
    EXPECT_EQ(geom->GetShapeNode()->ParentNode()->FindNode(u"xfrm")->FindNode(u"ext")->GetAttribute(u"cx"),
              u"1234.5");
}

TEST(TktShapeDrawingML, NumbersReadTheSameUnderADecimalCommaLocale) {
    {
        SCOPED_TRACE("C++ streams");
        TCommaStreamLocale streams;
        ExpectNumbersReadTheSame();
    }
    SCOPED_TRACE("C library");
    TCommaCLocale library;
    // Without this check the test would pass under the ordinary point and prove nothing.
    ASSERT_TRUE(library.Active()) << "localedef made no decimal-comma locale";
    // Reading stops at the point, which is no longer a separator, and leaves 2.
    ASSERT_EQ(std::strtod("2.5", nullptr), 2); // the C library reads the comma now
    ExpectNumbersReadTheSame();
}

TEST(TMLValueCache, RemoveDropsDependantsTransitivelyAndNothingElse) {
    const auto cache = NewMLValueCache();
    cache->Add(u"w", 1, {});
    cache->Add(u"a", 2, {u"w"});
    // The third argument lists the names a value was computed from. They need not be cached
    // themselves, as h shows.
    cache->Add(u"b", 3, {u"a", u"h"});
    cache->Add(u"c", 4, {u"h"});
    // A name already in the cache is refused, not overwritten.
    EXPECT_ANY_THROW(cache->Add(u"a", 9, {}));
    // Neither an empty list nor an empty name removes anything, so all four entries remain.
    cache->Remove({});
    cache->Remove({u""});
    EXPECT_EQ(cache->GetNames().size(), 4u);
    // Removing w takes a, which uses it, and then b, which uses a. The value c depends on h alone
    // and stays.
    cache->Remove({u"w"});
    std::shared_ptr<ICachedMLValue> v;
    EXPECT_FALSE(cache->TryGetValue(u"a", v));
    EXPECT_FALSE(cache->TryGetValue(u"b", v));
    ASSERT_TRUE(cache->TryGetValue(u"c", v));
    EXPECT_EQ(v->GetValue(), 4);
    cache->Clear();
    EXPECT_TRUE(cache->GetNames().empty());
}

// Hostile fragments raise errors; nothing overflows the stack or reads past a list.
TEST(TktShapeDrawingML, HostileFragmentsRaiseAndNeverHang) {
    // Each guide adds 1 to the one before, so g999 needs the whole chain. Evaluation goes 200
    // levels deep, from g999 down to g800, and the next name, g799, raises.
    std::string chain = Gd("g0", "val 1");
    for (int i = 1; i < 1000; ++i)
        chain += Gd("g" + std::to_string(i), "+- g" + std::to_string(i - 1) + " 1 0");
    ExpectRaises<EktDrawingMLValException>([&] { Geometry(chain)->CalcValue(u"g999", nullptr); },
                                           u"Guide \"g799\" nested too deeply");
    // The nesting is refused while the fragment is loaded, before any guide is evaluated.
    std::string deep;
    for (int i = 0; i < 2000; ++i)
        deep += "<n>";
    for (int i = 0; i < 2000; ++i)
        deep += "</n>";
    ExpectRaises<EktDrawingMLException>(
        [&] { TktShapeDrawingML(U16("<spPr><custGeom/>" + deep + "</spPr>")); },
        u"DrawingML nested too deeply");
    // The product, 1e76, fits a double but not a float, and results must fit a float.
    ExpectRaises<EktDrawingMLFmlaException>([] { Eval("*/ 1e38 1e38 1"); },
                                            u"Formula result out of range: */ 1e38 1e38 1");
    ExpectRaises<EktDrawingMLValException>([] { Eval("val 1e39"); }, u"Value out of range: 1e39");
    // inf and nan are not read as numbers, so they are looked up as guide names and not found.
    ExpectRaises<EktDrawingMLValException>([] { Eval("val inf"); }, u"Guide \"inf\" not found");
    ExpectRaises<EktDrawingMLValException>([] { Eval("val nan"); }, u"Guide \"nan\" not found");
    ExpectRaises<EktDrawingMLValException>([] { Geometry("", "", "cx=\"1e99\" cy=\"1\""); },
                                           u"Invalid extent \"1e99\"");
    // The root of a negative number is no number at all and is reported as a result out of range.
    ExpectRaises<EktDrawingMLFmlaException>([] { Eval("sqrt -1"); }, u"Formula result out of range: sqrt -1");
}

} // namespace

namespace {

// The published presets define some guide names twice; each use sees the last definition before
// it, whatever was evaluated first.
TEST(TktShapeDrawingML, AGuideDefinedTwiceIsSeenFromEachPlaceAsItsLastDefinition) {
    const std::string guides =
        Gd("q", "val 1") + Gd("r1", "+- q 0 0") + Gd("q", "val 2") + Gd("r2", "+- q 0 0");
    // Runs both orders, each on a new geometry with an empty cache, since a value cached under the
    // bare name q would spoil whichever guide came second.
    for (const bool firstR2 : {false, true}) {
        SCOPED_TRACE(firstR2 ? "r2 first" : "r1 first");
        auto geom = Geometry(guides);
        if (firstR2) {
            EXPECT_EQ(geom->CalcValue(u"r2", nullptr), 2);
        }
        EXPECT_EQ(geom->CalcValue(u"r1", nullptr), 1);
        EXPECT_EQ(geom->CalcValue(u"r2", nullptr), 2);
        // Seen from outside the list, q means its last definition.
        EXPECT_EQ(geom->CalcValue(u"q", nullptr), 2);
    }
}

} // namespace

namespace {

// The second definition computed from the first evaluates the first on the way.
TEST(TktShapeDrawingML, ASecondDefinitionBuiltOnTheFirstEvaluates) {
    // The first q is 3, d is 3 * 2 / 1 = 6, the second q is 6 + 1 - 0 = 7, and e copies that.
    auto geom = Geometry(Gd("q", "val 3") + Gd("d", "*/ q 2 1") + Gd("q", "+- d 1 0") + Gd("e", "+- q 0 0"));
    // Asked first, while nothing is cached, so the first q is evaluated in the middle of the
    // second. That must not be mistaken for a self reference.
    EXPECT_EQ(geom->CalcValue(u"e", nullptr), 7);
    EXPECT_EQ(geom->CalcValue(u"d", nullptr), 6);
    EXPECT_EQ(geom->CalcValue(u"q", nullptr), 7);
}

} // namespace

namespace {

// A swing of one unit next to a full turn: 21599999 is no single float.
TEST(TktShapeDrawingML, GuidesComputeInDouble) {
    auto geom =
        Geometry(Gd("st", "pin 0 21599999 21599999") + Gd("sw", "+- 0 0 st") + Gd("sw2", "+- sw 21600000 0"));
    EXPECT_EQ(geom->CalcValue(u"st", nullptr), 21599999);
    // sw is -21599999, and adding 21600000 leaves 1. At this size floats are 2 apart, so a rounded
    // st would be 21600000 and the swing would vanish.
    EXPECT_EQ(geom->CalcValue(u"sw2", nullptr), 1);
}

// Built-ins are checked like formula results: a divisor of 0 or a tiny extent gives no infinity.
TEST(TktShapeDrawingML, EveryValueIsCheckedForRange) {
    // Zero is written in several ways, and 1000 / 1e-310 overflows even a double.
    for (const char16_t* name : {u"wd0", u"hd0", u"ssd0", u"wd0.0", u"hd1e-310"}) {
        SCOPED_TRACE(KTStr::ToUTF8(name));
        auto geom = Geometry(Gd("g", "+- " + KTStr::ToUTF8(name) + " 0 0"));
        ExpectRaises<EktDrawingMLValException>([&] { geom->CalcValue(name, nullptr); },
                                               u"Value out of range: " + std::u16string(name));
        // Through a guide the error still names the built-in and not the guide that used it.
        ExpectRaises<EktDrawingMLValException>([&] { geom->CalcValue(u"g", nullptr); },
                                               u"Value out of range: " + std::u16string(name));
        float value = 0;
        // The name exists but its value cannot be used, so this raises instead of answering false.
        EXPECT_THROW(geom->GuideValueExists(name, &value), EktDrawingMLValException);
    }
    // The width itself fits a float, but 3e38 / 1e-10 = 3e48 does not.
    ExpectRaises<EktDrawingMLValException>(
        [] { Geometry("", "", "cx=\"3e38\" cy=\"1e-30\"")->CalcValue(u"wd1e-10", nullptr); },
        u"Value out of range: wd1e-10");
    EXPECT_FLOAT_EQ(Geometry("")->CalcValue(u"wd4", nullptr), 500);
}

TEST(TktShapeDrawingML, AShapeLoadsAtMostMaxGuideCountGuides) {
    const auto guides = [](int Count) {
        std::string text;
        for (int i = 0; i < Count; ++i)
            text += Gd("g" + std::to_string(i), "+- w " + std::to_string(i) + " 0");
        return text;
    };
    // Guides and adjust values count together, so two of the latter fill the shape exactly to the
    // limit. The last guide is then g9997, worth 2000 + 9997.
    auto full = Geometry(guides(MaxGuideCount - 2), Gd("a", "val 1") + Gd("b", "val 2"));
    EXPECT_EQ(full->CalcValue(U16("g" + std::to_string(MaxGuideCount - 3)), nullptr),
              2000 + MaxGuideCount - 3);
    // One more adjust value makes 10001, and the constructor raises.
    ExpectRaises<EktDrawingMLException>(
        [&] { Geometry(guides(MaxGuideCount - 2), Gd("a", "val 1") + Gd("b", "val 2") + Gd("c", "val 3")); },
        u"Too many guides: a shape may define at most 10000 guides and adjust values");
}

// Each definition of a name defined twice is evaluated once and then read from the cache: a
// formula changed behind the cache's back does not show.
TEST(TktShapeDrawingML, EachDefinitionOfANameDefinedTwiceIsEvaluatedOnce) {
    auto geom = Geometry(Gd("q", "val 1") + Gd("r1", "+- q 0 0") + Gd("q", "val 2") + Gd("r2", "+- q q 0"));
    EXPECT_EQ(geom->CalcValue(u"r1", nullptr), 1);
    EXPECT_EQ(geom->CalcValue(u"q", nullptr), 2);
    // Both uses of q in r2 see the second definition: 2 + 2 - 0 = 4.
    EXPECT_EQ(geom->CalcValue(u"r2", nullptr), 4);
    IXMLNodes definitions;
    for (const auto& gd : geom->GetShapeNode()->FindNode(u"gdLst")->ChildNodes())
        if (gd->GetAttribute(u"name") == u"q")
            definitions.push_back(gd);
    ASSERT_EQ(definitions.size(), 2u);
    // Writing to the nodes directly bypasses the cache, so an old result below proves that nothing
    // was evaluated again.
    definitions[0]->SetAttribute(u"fmla", u"val 10");
    definitions[1]->SetAttribute(u"fmla", u"val 20");
    EXPECT_EQ(geom->CalcValue(u"q", nullptr), 2);
    // The node passed is r1, which stands between the two definitions, so q means the first one
    // there: 1 from the cache, not 10.
    EXPECT_EQ(geom->CalcValue(u"q", geom->GetShapeNode()->FindNode(u"gdLst")->ChildNodes()[1]), 1);
    // A change of what a definition depends on still reaches every definition and its users.
    auto sized =
        Geometry(Gd("q", "*/ w 1 2") + Gd("r1", "+- q 0 0") + Gd("q", "*/ w 1 4") + Gd("r2", "+- q r1 0"));
    // With w at 2000 the first q and r1 are 1000 and the second q is 500, so r2 is 1500. At 4000
    // they double to 2000 and 1000, giving 3000.
    EXPECT_EQ(sized->CalcValue(u"r2", nullptr), 1500);
    sized->SetEmuExtent(4000, 0);
    EXPECT_EQ(sized->CalcValue(u"r2", nullptr), 3000);
    EXPECT_EQ(sized->CalcValue(u"r1", nullptr), 2000);
}

} // namespace

namespace {

// Geometries of one preset share its definition: a handle drag writes only the dragged one's
// own adjust list.
TEST(TktShapeDrawingML, AHandleDragOnAPresetLeavesItsOtherGeometriesAlone) {
    TTestCatalogueScope catalogue;
    const auto tri = [] {
        return std::make_shared<TktShapeDrawingML>(
            u"<spPr><xfrm><ext cx=\"1000\" cy=\"1000\"/></xfrm><prstGeom prst=\"tri\"/></spPr>");
    };
    auto dragged = tri(), other = tri();
    // Both geometries point at the same definition node, so a write to it would show in the other
    // one.
    EXPECT_TRUE(dragged->GetPresetGeomNode()->IsSameNode(*other->GetPresetGeomNode()));
    // Dragging to 250 of a width of 1000 stands for an adj of about 25000, a quarter of 100000.
    dragged->AdjustHandle(dragged->GetAdjustHandleNodes().front(), 250, 0, 1);
    EXPECT_NEAR(dragged->CalcValue(u"x1", nullptr), 250, 1);
    EXPECT_EQ(other->CalcValue(u"x1", nullptr), 500);
    // A geometry made after the drag also starts from the preset's middle position, so the shared
    // definition is unchanged.
    EXPECT_EQ(tri()->CalcValue(u"x1", nullptr), 500);
    // The drag added one entry to the shape's own adjust list, which was missing from the
    // fragment.
    EXPECT_EQ(dragged->AdjustValuesParentNode()->ChildNodes().size(), 1u);
}

} // namespace
