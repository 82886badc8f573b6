/*
 * Tests the catalogue of preset geometries: parsing it, looking presets up, installing it for the
 * whole process and making shapes from it. The process-wide catalogue is shared state that
 * InitPresetGeom replaces, so tests set it through a scope object before they make a shape.
 * ShapeFromPreset raises for an unknown preset, while ShapeFromPresetOrDefault falls back to a
 * built-in rectangle and logs that it did. The last test runs every preset of the shipped
 * catalogue through evaluation and rendering.
 */
#include "shapes/drawingml/KT.Shape.DrawingML.PresetGeom.h"

#include "base/core/KT.Log.h"
#include "base/test/KT.TestTempFolder.h"
#include "shapes/drawingml/KT.Shape.DrawingML.RenderParser.h"
#include "shapes/drawingml/KT.Shape.DrawingML.Shape.h"
#include "shapes/drawingml/KT.Shape.DrawingML.h"
#include "shapes/drawingml/tests/KT.ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>

namespace {

using TCatalogue = TktShapeDrawingMLPresetGeoms;

TEST(TktShapeDrawingMLPresetGeoms, RefusesDocumentsThatAreNoCatalogue) {
    ExpectRaises<EktDrawingMLException>(
        [] { TCatalogue::CreateFromString("<?xml version=\"1.0\"?><other/>"); },
        u"Invalid XML for preset geometry collection: presetShapeDefinitons does not exist.");
    // The correctly spelled root is not the catalogue's.
    ExpectRaises<EktDrawingMLException>(
        [] { TCatalogue::CreateFromString("<presetShapeDefinitions><rect/></presetShapeDefinitions>"); },
        u"Invalid XML for preset geometry collection: presetShapeDefinitons does not exist.");
    // The right root without any child is refused as well, so a catalogue that loads has at least
    // one shape.
    ExpectRaises<EktDrawingMLException>([] { TCatalogue::CreateFromString("<presetShapeDefinitons/>"); },
                                        u"Invalid XML for preset geometry collection: no shapes defined.");
    EXPECT_ANY_THROW(TCatalogue::CreateFromString("")); // the parser's own error
    // This parses as far as a comment but has no root element.
    EXPECT_ANY_THROW(TCatalogue::CreateFromString("<?xml version=\"1.0\"?><!-- c -->"));
}

TEST(TktShapeDrawingMLPresetGeoms, AnswersPresetsByIndexAndName) {
    // Indexes follow the order in the XML: tri is 1 and polar is 2.
    const auto catalogue = TCatalogue::CreateFromString(TestCatalogueXML);
    EXPECT_EQ(catalogue->ShapeCount(), 3);
    EXPECT_EQ(catalogue->GetShapeName(1), u"tri");
    EXPECT_EQ(catalogue->IndexOfShapeName(u"polar"), 2);
    // An unknown name is an ordinary answer, -1 or an empty text, whereas an index past the end
    // raises. Callers that look up by name must check the result.
    EXPECT_EQ(catalogue->IndexOfShapeName(u"star24"), -1);
    EXPECT_EQ(catalogue->GetShapeXMLByName(u"star24"), u"");
    EXPECT_TRUE(catalogue->GetShapeXML(0).starts_with(u"<rect>"));
    EXPECT_ANY_THROW(catalogue->GetShapeName(3));
}

TEST(TktShapeDrawingMLPresetGeoms, ProcessWideCatalogueIsRequiredAndReplaceable) {
    // Starts without a catalogue, so the first checks do not depend on what was installed before.
    TServiceScope<IktShapeDrawingMLPresetGeoms> none(nullptr);
    EXPECT_FALSE(PresetGeomInitialized());
    TXMLDocument doc;
    const auto root = doc.AddChild(u"root");
    ExpectRaises<EktDrawingMLException>(
        [&] { CopyPresetGeometry(root, u"rect"); },
        u"Call ktDrawingMLPresetGeom.InitPresetGeom before using PresetShapeDefinitions.");
    TTestTempFolder folder;
    folder.Write("a.xml", TestCatalogueXML);
    folder.Write("b.xml", "<presetShapeDefinitons><only/></presetShapeDefinitons>");
    InitPresetGeom(folder.At16("a.xml"));
    EXPECT_EQ(PresetShapeDefinitions()->ShapeCount(), 3);
    EXPECT_ANY_THROW(InitPresetGeom(folder.At16("missing.xml")));
    EXPECT_EQ(PresetShapeDefinitions()->ShapeCount(), 3); // a failed load keeps the catalogue
    // The preset's element is added beneath root under its own name, which is why it can be found
    // as tri.
    CopyPresetGeometry(root, u"tri");
    EXPECT_NE(root->FindNode(u"tri"), nullptr);
    // Loading replaces the catalogue as a whole and does not merge: b.xml defines just one shape,
    // so tri can no longer be found.
    InitPresetGeom(folder.At16("b.xml"));
    EXPECT_EQ(PresetShapeDefinitions()->GetShapeName(0), u"only");
    ExpectRaises<EktDrawingMLException>([&] { CopyPresetGeometry(root, u"tri"); },
                                        u"Preset geometry for shape named \"tri\" does not exist.");
}

TEST(TktShapeDrawingMLPresetGeoms, ShapeFromPresetAsPresetOrAsCustomGeometry) {
    TTestCatalogueScope catalogue;
    const auto preset = ShapeFromPreset(u"tri", false);
    EXPECT_TRUE(ShapeIsPreset(preset));
    EXPECT_FALSE(ShapeIsCustomGeometry(preset));
    const auto custom = ShapeFromPreset(u"tri", true);
    EXPECT_FALSE(ShapeIsPreset(custom));
    EXPECT_TRUE(ShapeIsCustomGeometry(custom));
    EXPECT_FALSE(ShapeFlattensAfterHandleMovement(custom)); // made from a preset: kept
    const auto geom = std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(custom)->GetDrawingML();
    // The guide x1 lies at half the width: 1905000 / 2 = 952500.
    EXPECT_EQ(geom->CalcValue(u"x1", nullptr), 952500);
    // The conversion to custom geometry has to bring the handles along, not just the paths.
    EXPECT_EQ(geom->GetAdjustHandleNodes().size(), 1u);
    EXPECT_FALSE(geom->IsEmptyGeometry());
    ExpectRaises<EktDrawingMLException>([] { ShapeFromPreset(u"nope", false); },
                                        u"Preset geometry for shape named \"nope\" does not exist.");
}

// Log lines written while the scope lives.
class TLogCapture {
public:
    // Installs a sink that appends to this object and keeps the one it replaces. The lambda holds
    // this, so the object must stay at the same address for as long as the sink is installed.
    TLogCapture()
        : FPrevious(
              KTLog::SetSink(std::make_shared<const TLogSink>([this](TLogSeverity, std::u16string_view Line) {
                  std::lock_guard lock(FLock);
                  FLines += KTStr::ToUTF8(Line) + "\n";
              }))) {}
    // The body runs before the members are destroyed, so the earlier sink is back before FLines
    // and FLock go away.
    ~TLogCapture() { KTLog::SetSink(FPrevious); }
    // Returns a copy made under the lock, so the caller can read it while further lines are
    // logged.
    std::string Lines() {
        std::lock_guard lock(FLock);
        return FLines;
    }

private:
    std::mutex FLock;
    std::string FLines;
    // Must stay the last member. Its initialiser installs the sink, and members are built in order
    // of declaration, so the lock and the text already exist when the first line arrives.
    std::shared_ptr<const TLogSink> FPrevious;
};

// One missing preset or catalogue must not abort loading: the default shape falls back to the
// built-in rectangle and says so in the log.
TEST(TktShapeDrawingMLPresetGeoms, DefaultShapeFallsBackToTheBuiltinRectangleAndLogs) {
    for (const bool withCatalogue : {false, true}) {
        SCOPED_TRACE(withCatalogue ? "catalogue without the preset" : "no catalogue");
        // A null pointer stands for no catalogue at all. The other run has a valid catalogue that
        // lacks the default preset, and both must end in the same rectangle.
        TServiceScope<IktShapeDrawingMLPresetGeoms> scope(
            withCatalogue ? TCatalogue::CreateFromString(TestCatalogueXML) : nullptr);
        // The capture has to be in place before the shape is made, as the message is logged during
        // that call.
        TLogCapture log;
        std::shared_ptr<IktShape> shape;
        ASSERT_NO_THROW(shape = ShapeFromPresetOrDefault(DefaultShapePresetName));
        EXPECT_NE(log.Lines().find("Using the built-in rectangle"), std::string::npos) << log.Lines();
        const auto geom = std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(shape)->GetDrawingML();
        // Starts at -1 so that the 0 checked below must have come from the guide.
        float adj = -1;
        EXPECT_TRUE(geom->GuideValueExists(u"crAdj1", &adj));
        EXPECT_EQ(adj, 0);
        // The fallback carries the mark of a shape made from the defaultRect preset, and its
        // geometry is likewise kept when a handle moves.
        EXPECT_EQ(geom->GetShapeNode()->GetAttribute(u"ktmlFromDMLPreset"), u"defaultRect");
        EXPECT_TRUE(geom->PreserveGeometryAfterHandleMovement());
        TRecordingCallback calls;
        TktShapeDrawingMLParser(calls).ParseDrawingML(geom);
        // The numbers are 1905000 in the stream's short notation. The outline is one moveTo, three
        // lines and a close, which draws the fourth side.
        EXPECT_EQ(calls.Calls,
                  "ShapeBegin 1.905e+06 1.905e+06\nList\nPathBegin 1.905e+06 1.905e+06\nM 0 0\n"
                  "L 1.905e+06 0\nL 1.905e+06 1.905e+06\nL 0 1.905e+06\nClose\nPathEnd 3 1 1\nShapeEnd\n");
    }
}

// The catalogue the build ships: every preset loads, evaluates and streams, as preset and as
// custom geometry, at a slide's size.
TEST(TktShapeDrawingMLPresetGeoms, TheShippedCatalogueMakesEveryPreset) {
    // A missing catalogue skips the test instead of failing it, so the suite still runs on
    // machines without that package.
    if (!std::filesystem::exists(CR_PRESET_SHAPES_FILE))
        GTEST_SKIP() << "No preset catalogue at " << CR_PRESET_SHAPES_FILE
                     << ": the libapache-poi-java package is missing (run scripts/install-deps.sh)";
    TServiceScope<IktShapeDrawingMLPresetGeoms> scope(
        TCatalogue::Create(KTStr::FromUTF8(CR_PRESET_SHAPES_FILE)));
    const auto catalogue = PresetShapeDefinitions();
    EXPECT_EQ(catalogue->ShapeCount(), 188); // 187 presets and defaultRect
    EXPECT_GE(catalogue->IndexOfShapeName(u"defaultRect"), 0);
    for (int32_t i = 0; i < catalogue->ShapeCount(); ++i) {
        const std::u16string name = catalogue->GetShapeName(i);
        SCOPED_TRACE(KTStr::ToUTF8(name));
        for (const bool asCustom : {false, true}) {
            // Caught for each preset and form, so one that raises is reported under its name and
            // the loop goes on to the rest.
            try {
                const auto shape = ShapeFromPreset(name, asCustom);
                shape->SetExtents({1920, 1080});
                const auto geom = std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(shape)->GetDrawingML();
                TRecordingCallback calls;
                TktShapeDrawingMLParser(calls).ParseDrawingML(geom);
                EXPECT_NE(calls.Calls.find("PathEnd"), std::string::npos);
                // The result is not compared; evaluating the text rectangle without an exception
                // is the check.
                shape->GetTextRect();
                TktDrawingMLPoints points;
                for (const auto& handle : geom->GetAdjustHandleNodes())
                    EXPECT_EQ(geom->GetChildPosValues(handle, points), 1);
            } catch (const std::exception& e) {
                ADD_FAILURE() << (asCustom ? "custom: " : "preset: ") << e.what();
            }
        }
    }
}

} // namespace
