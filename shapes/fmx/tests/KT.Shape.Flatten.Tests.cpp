/*
 * Turns DrawingML shapes into plain outlines, with or without fitting the frame to them, and
 * resolves preset names to shape XML. Several tests share one triangle in a 100 by 100 frame whose
 * apex sticks out to the left and above, so stretching must give 110 by 105. Where a transformer
 * takes part it is initialised with the shape first, and its callback collects the origins it
 * reports. Services are installed through scope objects and so last only until the end of the
 * test.
 */
#include "base/core/KT.SysUtils.h"
#include "base/core/KT.Utf8.h"
#include "base/test/KT.ServiceScope.h"
#include "shapes/drawingml/KT.Shape.DrawingML.PresetGeom.h"
#include "shapes/drawingml/KT.Shape.DrawingML.Shape.h"
#include "shapes/fmx/KT.Shape.Flatten.h"
#include "shapes/svg/KT.Shape.BVE.SVGObj.h"
#include "shapes/svg/KT.Shape.XML.h"
#include "shapes/transform/KT.Shape.Transformer.h"

#include "graphics/canvas/KT.Bitmap.Agg.h"
#include "shapes/fmx/KT.Shape.BitmapFactory.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Wraps the given path elements in an otherwise empty custom geometry. The extents are set after
// loading, so a path of 1000 by 1000 units in a 100 by 100 shape is scaled by a tenth.
std::shared_ptr<IktShape> Custom(std::u16string_view Commands, float W, float H) {
    auto Shape = ShapeFromXML(
        u"<xml><DMLShape><custGeom xmlns=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
        u"<avLst/><gdLst/><ahLst/><cxnLst/><rect l=\"l\" t=\"t\" r=\"r\" b=\"b\"/><pathLst>" +
        std::u16string(Commands) + u"</pathLst></custGeom></DMLShape></xml>");
    Shape->SetExtents({W, H});
    return Shape;
}

// A triangle whose apex lies 10 % of the width left of the frame and 5 % above it.
constexpr char16_t Outside[] = u"<path w=\"1000\" h=\"1000\"><moveTo><pt x=\"-100\" "
                               u"y=\"-50\"/></moveTo><lnTo><pt x=\"1000\" y=\"1000\"/></lnTo>"
                               u"<lnTo><pt x=\"0\" y=\"1000\"/></lnTo><close/></path>";

// The points are named guides instead of numbers, so the triangle follows the extents: at 64 by 48
// its apex is (32, 0).
constexpr char Catalogue[] = R"(<presetShapeDefinitons><tri>
  <pathLst xmlns="http://schemas.openxmlformats.org/drawingml/2006/main"><path><moveTo><pt x="l" y="b"/></moveTo>
  <lnTo><pt x="hc" y="t"/></lnTo><lnTo><pt x="r" y="b"/></lnTo><close/></path></pathLst></tri></presetShapeDefinitons>)";

} // namespace

TEST(ShapeFlattening, WithoutStretchTheFrameStays) {
    auto Source = Custom(Outside, 100, 100);
    // Start values other than 0 show that the call writes both offsets even when the frame stays.
    float X = 1, Y = 1;
    auto Flat = FlattenDrawingMLShape(Source, false, X, Y);
    EXPECT_EQ(X, 0);
    EXPECT_EQ(Y, 0);
    EXPECT_EQ(Flat->GetWidth(), 100);
    EXPECT_EQ(Flat->GetHeight(), 100);
    const std::u16string XML = ShapeToXML(Flat);
    EXPECT_EQ(XML.find(u"guide"), std::u16string::npos);
    // Flattened coordinates are written in EMU, 9525 to the pixel: -100 of 1000 units across 100
    // px is -10 px, or -95250.
    EXPECT_NE(XML.find(u"x=\"-95250\""), std::u16string::npos) << KTStr::ToUTF8(XML);
}

TEST(ShapeFlattening, WithStretchTheFrameCoversTheOutline) {
    auto Source = Custom(Outside, 100, 100);
    float X = 0, Y = 0;
    auto Flat = FlattenDrawingMLShape(Source, true, X, Y);
    // The offsets come back in EMU while the extents are in pixels: -10 px and -5 px here, by
    // which the width grows to 110 and the height to 105.
    EXPECT_FLOAT_EQ(X, -95250);
    EXPECT_FLOAT_EQ(Y, -47625);
    EXPECT_NEAR(Flat->GetWidth(), 110, 1e-3);
    EXPECT_NEAR(Flat->GetHeight(), 105, 1e-3);
    // In editable form too.
    auto Editable = ShapeToCustomGeometry(Source, X, Y);
    EXPECT_NEAR(Editable->GetWidth(), 110, 1e-3);
    // No paths: the source's extents.
    auto Empty = FlattenDrawingMLShape(Custom(u"", 30, 40), true, X, Y);
    EXPECT_EQ(Empty->GetWidth(), 30);
    EXPECT_EQ(Empty->GetHeight(), 40);
}

TEST(ShapeFlattening, EditingNeedsATransformerAndADrawingMLShape) {
    auto SVG =
        ShapeFromXML(SVGToShapeXML(u"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>"));
    float X = 0, Y = 0;
    // Reaching ADD_FAILURE means nothing was thrown; without it a call that returns normally would
    // pass unnoticed.
    try {
        FlattenDrawingMLShape(SVG, true, X, Y);
        ADD_FAILURE();
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), u"Shape does not support DrawingML");
    }
    try {
        ShapeDrawingMLForEditing(Custom(Outside, 10, 10), nullptr);
        ADD_FAILURE();
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), u"Transformer can not be nil");
    }
}

TEST(PresetShapeXML, PresetNamesGiveTheCachedShapeXMLAndAnythingElseItself) {
    TServiceScope<IktShapeDrawingMLPresetGeoms> Presets(
        TktShapeDrawingMLPresetGeoms::CreateFromString(Catalogue));
    const std::u16string Tri = CachedPresetShapeXML(u"tri");
    EXPECT_EQ(Tri, PresetShapeXML(u"tri"));
    EXPECT_NE(Tri.find(u"DMLShape"), std::u16string::npos);
    const std::u16string Named = u"<xml><DMLShape><spPr><prstGeom prst=\"tri\"/></spPr></DMLShape></xml>";
    // The preset is found by its prst attribute although prstGeom sits inside spPr, and the answer
    // is the catalogue's shape XML, not the given text.
    EXPECT_EQ(PresetShapeXMLForShapeXML(Named), Tri);
    // Text that cannot be parsed, an unknown preset and a prstGeom without a prst attribute come
    // back unchanged instead of raising.
    for (const std::u16string Text :
         {std::u16string(u"not xml <"), std::u16string(u"<xml><prstGeom prst=\"nope\"/></xml>"),
          std::u16string(u"<xml><prstGeom/></xml>")})
        EXPECT_EQ(PresetShapeXMLForShapeXML(Text), Text);
}

TEST(PresetShapeXML, EveryShippedPresetDrawsIntoABitmapAndFlattensToTheSameOutline) {
    if (!std::filesystem::exists(CR_PRESET_SHAPES_FILE))
        GTEST_SKIP() << "no preset catalogue (the libapache-poi-java package in .deps/)";
    TServiceScope<IktShapeDrawingMLPresetGeoms> Presets(
        TktShapeDrawingMLPresetGeoms::Create(KTStr::FromUTF8(CR_PRESET_SHAPES_FILE)));
    // This local name hides the small catalogue above. The count check after it keeps the loop
    // from passing on an empty or truncated list.
    const auto Catalogue = PresetShapeDefinitions();
    ASSERT_GT(Catalogue->ShapeCount(), 180);
    for (int32_t i = 0; i < Catalogue->ShapeCount(); ++i) {
        const std::u16string Name = Catalogue->GetShapeName(i);
        auto Shape = ShapeFromXML(PresetShapeXML(Name));
        ASSERT_TRUE(Shape) << KTStr::ToUTF8(Name);
        Shape->SetExtents({64, 48});
        std::u16string Error;
        EXPECT_TRUE(TktShapeBitmapFactory::ValidateShape(Shape, Error))
            << KTStr::ToUTF8(Name + u": " + Error);
        TktBitmapAgg Bitmap;
        TktShapeBitmapFactory::RenderShapeAndSizeBitmap(Shape, {0, 0}, Bitmap, false, 7, nullptr, 1, 1);
        EXPECT_GT(Bitmap.Width(), 0) << KTStr::ToUTF8(Name);
        float X = 0, Y = 0;
        // Without stretch the flattened shape keeps the frame, so the bounds of both shapes can be
        // compared directly, with no offset to subtract.
        auto Flat = FlattenDrawingMLShape(Shape, false, X, Y);
        const auto A = TktShapeBitmapFactory::GetBoundsMulti(Shape, {0, 0}, {}, nullptr, 1, 1);
        const auto B = TktShapeBitmapFactory::GetBoundsMulti(Flat, {0, 0}, {}, nullptr, 1, 1);
        EXPECT_NEAR(A.ClientFillBounds.Left, B.ClientFillBounds.Left, 0.05) << KTStr::ToUTF8(Name);
        EXPECT_NEAR(A.ClientFillBounds.Bottom, B.ClientFillBounds.Bottom, 0.05) << KTStr::ToUTF8(Name);
    }
}

namespace {

// The callback holds a pointer to this object, so a TMoves must outlive the transformer it makes;
// the tests declare it first.
struct TMoves {
    std::vector<TPointF> Origins;
    std::shared_ptr<IktShapeTransformer> Make() {
        return NewShapeTransformer(
            nullptr, [this](const std::shared_ptr<IktShape>&, TPointF O) { Origins.push_back(O); }, false,
            nullptr);
    }
};

// Shape must support DrawingML, since the result of the cast is used directly. The tests take a
// count above 0 as the mark of the editable form.
int HandleCount(const std::shared_ptr<IktShape>& Shape) {
    return static_cast<int>(std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(Shape)
                                ->GetDrawingML()
                                ->GetAdjustHandleNodes()
                                .size());
}

} // namespace

TEST(ShapeFlattening, FlattenShapeLeavesTheShapeAndMovesTheTransformerByTheOutline) {
    auto Source = Custom(Outside, 100, 100);
    TMoves M;
    auto T = M.Make();
    T->InitShape(Source, {10, 20}, 1);
    auto Flat = FlattenShape(Source, T);
    EXPECT_NEAR(Flat->GetWidth(), 110, 1e-3);
    EXPECT_EQ(Source->GetWidth(), 100);
    ASSERT_EQ(M.Origins.size(), 1u);
    // The outline reaches 10 px left and 5 px above the old frame.
    EXPECT_NEAR(M.Origins[0].X, 0, 1e-3);
    // The start origin (10, 20) less that overhang is (0, 15).
    EXPECT_NEAR(M.Origins[0].Y, 15, 1e-3);

    std::shared_ptr<IktShape> Shape = Custom(Outside, 100, 100);
    // Old keeps the first object alive, so its replacement cannot be created at the same address
    // and compare equal.
    auto Old = Shape;
    TMoves M2;
    auto T2 = M2.Make();
    T2->InitShape(Shape, {10, 20}, 1);
    // The shape variable itself is replaced by a new object, unlike FlattenShape, which returns
    // the result and leaves its argument alone.
    ConvertShapeToCustomGeometry(Shape, T2);
    EXPECT_NE(Shape, Old);
    EXPECT_NEAR(Shape->GetWidth(), 110, 1e-3);
    EXPECT_GT(HandleCount(Shape), 0); // editable form
    ASSERT_EQ(M2.Origins.size(), 1u);
    EXPECT_NEAR(M2.Origins[0].X, 0, 1e-3);
}

TEST(ShapeFlattening, AfterAHandleDragTheSameGeometryObjectTakesTheOutlineInPlace) {
    auto Shape = Custom(Outside, 100, 100);
    const auto Geometry = std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(Shape)->GetDrawingML();
    TMoves M;
    auto T = M.Make();
    T->InitShape(Shape, {10, 20}, 1);
    auto Inside = std::dynamic_pointer_cast<IktShapeInsideAdjustHandles>(T);
    // A handle is listed before the call so that the count of 0 afterwards shows it was cleared.
    Inside->InsideAdjustHandles()->AddHandle(Inside->InsideAdjustHandleLastPenPathPoint());
    FlattenShapeAfterHandleMovement(Shape, T);
    // The geometry was fetched before the call. The same pointer afterwards means that holders of
    // that object see the new outline without fetching it again.
    EXPECT_EQ(std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(Shape)->GetDrawingML(), Geometry);
    EXPECT_NEAR(Shape->GetWidth(), 110, 1e-3);
    EXPECT_NEAR(Shape->GetHeight(), 105, 1e-3);
    EXPECT_GT(HandleCount(Shape), 0);
    EXPECT_EQ(Inside->InsideAdjustHandles()->HandleCount(), 0);
    ASSERT_EQ(M.Origins.size(), 1u);
    EXPECT_NEAR(M.Origins[0].Y, 15, 1e-3);

    // For point editing the frame stays and the origin does not move.
    auto Edit = Custom(Outside, 100, 100);
    TMoves M2;
    auto T2 = M2.Make();
    T2->InitShape(Edit, {10, 20}, 1);
    FlattenShapeForPointEditing(Edit, T2, ShapeDrawingMLForEditing(Edit, T2));
    EXPECT_EQ(Edit->GetWidth(), 100);
    EXPECT_GT(HandleCount(Edit), 0);
    EXPECT_TRUE(M2.Origins.empty());

    auto SVG =
        ShapeFromXML(SVGToShapeXML(u"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>"));
    Inside->InsideAdjustHandles()->AddHandle(nullptr);
    try {
        FlattenShapeAfterHandleMovement(SVG, T);
        ADD_FAILURE();
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), u"Invalid shape for this procedure");
    }
    // Handles are cleared when the call raises too, so a rejected shape leaves none behind.
    EXPECT_EQ(Inside->InsideAdjustHandles()->HandleCount(), 0);
}

TEST(ShapeFlattening, TheShapeFinishesAHandleDragByFlatteningThroughTheService) {
    auto Shape = Custom(Outside, 100, 100);
    TMoves M;
    auto T = M.Make();
    T->InitShape(Shape, {10, 20}, 1);
    // From here Custom names the interface pointer and hides the helper function.
    auto Custom = std::dynamic_pointer_cast<IktShapeCustomFinishMovement>(Shape);
    EXPECT_FALSE(Custom->DoCustomFinishMovement(T)); // no service: the geometry stays
    EXPECT_EQ(Shape->GetWidth(), 100);
    TServiceScope<IktShapeHandleMovementFlattening> Flattening(NewShapeHandleMovementFlattening());
    // With the service installed, ending the drag reaches the flattening through the shape: the
    // width becomes 110 and the single reported origin moves from x = 10 to 0.
    T->FinishMovement(true, false);
    EXPECT_NEAR(Shape->GetWidth(), 110, 1e-3);
    ASSERT_EQ(M.Origins.size(), 1u);
    EXPECT_NEAR(M.Origins[0].X, 0, 1e-3);
}
