/*
 * Tests how dragging an adjustment handle changes a DrawingML shape, first on the geometry itself
 * and then through the device-space handle wrapped around it. A drag passes a pointer position to
 * AdjustHandle, which solves for the guide value behind the handle and writes it to the shape's
 * avLst. The tests then read back that formula or the handle's re-evaluated position. Tests that
 * name a preset open a TTestCatalogueScope first, because the preset's geometry comes from the
 * catalogue. The later tests put a pixel-to-EMU transform between pointer and geometry.
 */
#include "shapes/drawingml/KT.Shape.DrawingML.h"

#include "shapes/core/KT.Shape.AdjustmentHandleList.h"
#include "shapes/drawingml/KT.Shape.DrawingML.AdjustHandles.h"

#include "shapes/drawingml/tests/KT.ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// AdjustValues go inside the shape's own avLst, which is where a drag later writes and where Fmla
// looks.
std::shared_ptr<IktShapeDrawingML> Preset(const std::u16string& Name,
                                          const std::u16string& AdjustValues = u"") {
    return NewShapeDrawingMLFromXML(
        u"<spPr><xfrm><ext cx=\"1000000\" cy=\"500000\"/></xfrm><prstGeom prst=\"" + Name + u"\"><avLst>" +
        AdjustValues + u"</avLst></prstGeom></spPr>");
}

// Evaluates the first handle's pos anew on each call, so it reports where the handle sits under
// the current adjust values. at(0) throws if no point came back.
float HandleX(const std::shared_ptr<IktShapeDrawingML>& Geom) {
    TktDrawingMLPoints points;
    Geom->GetChildPosValues(Geom->GetAdjustHandleNodes().front(), points);
    return points.at(0).X;
}

// Reads only the shape's own avLst, so a value that exists just as a preset default gives the
// fallback text. That text cannot be mistaken for a formula and shows the cause in a failure
// message.
std::u16string Fmla(const std::shared_ptr<IktShapeDrawingML>& Geom, std::u16string_view Name) {
    for (const auto& gd : Geom->GetShapeNode()->FindNode(u"avLst")->ChildNodes())
        if (gd->GetAttribute(u"name") == Name)
            return gd->GetAttribute(u"fmla");
    return u"(not in the shape's avLst)";
}

TEST(TktShapeDrawingML, AnXYDragSolvesTheAdjustValueAndCopiesItIntoTheShape) {
    TTestCatalogueScope catalogue;
    const auto geom = Preset(u"tri");
    const auto handle = geom->GetAdjustHandleNodes().front();
    EXPECT_EQ(geom->GetHandleAdjustStyle(handle), TktShapeRenderHandleStyle::srhsX);
    // tri starts with its handle halfway along the width: 500000 of 1000000.
    EXPECT_EQ(HandleX(geom), 500000);
    geom->AdjustHandle(handle, 250000, 0, 50);
    EXPECT_NEAR(HandleX(geom), 250000, 50); // the re-evaluated position, not the pointer
    const std::u16string solved = Fmla(geom, u"adj");
    // The handle crosses 1000000 EMU while the value runs from 0 to 100000, so 250000 solves to
    // about 25000. The tolerance of 50 EMU equals 5 units of the value, which is why 2499x passes
    // as well as 2500x.
    ASSERT_TRUE(solved.starts_with(u"val 2500") || solved.starts_with(u"val 2499")) << KTStr::ToUTF8(solved);
    // A second drag changes the copy; beyond the range the limit is written exactly.
    geom->AdjustHandle(handle, 2000000, 0, 50);
    EXPECT_EQ(Fmla(geom, u"adj"), u"val 100000");
    geom->AdjustHandle(handle, -5, 0, 50);
    EXPECT_EQ(Fmla(geom, u"adj"), u"val 0");
    // The three drags must rewrite the same gd; appending would leave duplicate names in the
    // avLst.
    EXPECT_EQ(geom->GetShapeNode()->FindNode(u"avLst")->ChildNodes().size(), 1u);
}

TEST(TktShapeDrawingML, AxesWithoutRangeOrWithABuiltinPosStayStill) {
    // Guide p is a * 10 / 1, so it starts at 50 with a at 5. The first three handles cannot be
    // solved: one has a range of zero width, one sits at the builtin hc, which no value of a can
    // move, and one has no limits. The fourth is the working counterpart, and the fifth has no
    // pos.
    const auto geom = NewShapeDrawingMLFromXML(
        u"<spPr><xfrm><ext cx=\"1000\" cy=\"1000\"/></xfrm><custGeom><avLst><gd name=\"a\" fmla=\"val "
        u"5\"/></avLst>"
        u"<gdLst><gd name=\"p\" fmla=\"*/ a 10 1\"/></gdLst><ahLst>"
        u"<ahXY gdRefX=\"a\" minX=\"3\" maxX=\"3\"><pos x=\"p\" y=\"t\"/></ahXY>"
        u"<ahXY gdRefX=\"a\" minX=\"0\" maxX=\"100\"><pos x=\"hc\" y=\"t\"/></ahXY>"
        u"<ahXY gdRefY=\"a\"><pos x=\"p\" y=\"p\"/></ahXY>"
        u"<ahXY gdRefX=\"a\" minX=\"0\" maxX=\"100\"><pos x=\"p\" y=\"t\"/></ahXY>"
        u"<ahXY gdRefX=\"a\" minX=\"0\" maxX=\"100\"/><cxn/></ahLst></custGeom></spPr>");
    const auto& handles = geom->GetAdjustHandleNodes();
    for (int i = 0; i < 3; ++i) {
        geom->AdjustHandle(handles[i], 700, 700, 1);
        float a = 0;
        geom->GuideValueExists(u"a", &a);
        // For handle 0 this also shows that a value outside the range 3 to 3 is not pulled to 3.
        EXPECT_EQ(a, 5) << i;
    }
    EXPECT_EQ(geom->GetHandleAdjustStyle(handles[2]), TktShapeRenderHandleStyle::srhsInvalid);
    geom->AdjustHandle(handles[3], 700, 0, 1);
    float a = 0;
    geom->GuideValueExists(u"a", &a);
    // Pointer 700 needs p = 700, hence a = 70, which lies within 0 to 100. A step of 1 in a moves
    // p by 10, so a tolerance of 1 leaves no other whole number.
    EXPECT_EQ(a, 70);
    ExpectRaises<EktDrawingMLException>([&] { geom->AdjustHandle(handles[4], 1, 1, 1); },
                                        u"Invalid adjustment handle node: no pos child node found");
    TXMLDocument doc;
    const auto other = doc.AddChild(u"ahOther");
    ExpectRaises<EktDrawingMLException>([&] { geom->AdjustHandle(other, 1, 1, 1); },
                                        u"Invalid adjustment handle ahOther");
}

TEST(TktShapeDrawingML, AWideAngleFollowsThePointerDirectionFromTheCentre) {
    TTestCatalogueScope catalogue;
    const auto geom = NewShapeDrawingMLFromXML(
        u"<spPr><xfrm><ext cx=\"1000\" cy=\"1000\"/></xfrm><prstGeom prst=\"polar\"/></spPr>");
    const auto handle = geom->GetAdjustHandleNodes().front();
    EXPECT_EQ(geom->GetHandleAdjustStyle(handle), TktShapeRenderHandleStyle::srhsA);
    // Angles are in 60000ths of a degree, clockwise because y grows downwards, around the centre
    // (500, 500). Straight up is 270 degrees, and 270 * 60000 = 16200000. The order of the cases
    // matters: the last one expects the value left by the one before it.
    const struct {
        float X, Y;
        const char16_t* Expected;
    } cases[] = {{500, 0, u"val 16200000"},
                 {1000, 500, u"val 0"},
                 {500, 900, u"val 5400000"},
                 {0, 500, u"val 10800000"},
                 {500, 500, u"val 10800000"}}; // on the centre nothing changes
    for (const auto& c : cases) {
        geom->AdjustHandle(handle, c.X, c.Y, 1);
        EXPECT_EQ(Fmla(geom, u"ang"), c.Expected) << c.X << "," << c.Y;
    }
    float hx = 0;
    geom->GuideValueExists(u"hx", &hx);
    EXPECT_NEAR(hx, 0, 1e-3); // cos(180 degrees) * 500 + 500
}

} // namespace

namespace {

// Device pixels of 9525 EMU, the geometry's origin at the device's.
class TPixelTransform : public IktShapeTransformMatrix {
public:
    void TransformPointToDevice(float& X, float& Y) const override { X /= 9525, Y /= 9525; }
    void TransformPointToDevice(TPointF& P) const override { TransformPointToDevice(P.X, P.Y); }
    void TransformPointToShape(float& X, float& Y) const override { X *= 9525, Y *= 9525; }
    void TransformPointToShape(TPointF& P) const override { TransformPointToShape(P.X, P.Y); }
    // Distances and sizes can share the point mapping because it only scales; with an offset they
    // would need their own.
    void TransformDistanceToDevice(float& X, float& Y) const override { TransformPointToDevice(X, Y); }
    void TransformDistanceToShape(float& X, float& Y) const override { TransformPointToShape(X, Y); }
    void TransformSizeToDevice(float& X, float& Y) const override { TransformPointToDevice(X, Y); }
    void TransformSizeToShape(float& X, float& Y) const override { TransformPointToShape(X, Y); }
    void TransformPointToShapeUser(float& X, float& Y) const override { TransformPointToShape(X, Y); }
    TPointF Transform_GetOrigin() const override { return {}; }
};

TEST(TktDrawingMLAdjustHandle, DragLandsWithinHalfAPixelOfThePointer) {
    TTestCatalogueScope catalogue;
    const auto geom = Preset(u"tri");
    const auto node = geom->GetAdjustHandleNodes().front();
    const auto handle =
        NewDrawingMLAdjustHandle(geom, node, std::make_shared<TPixelTransform>(), {3, 4}, 1.5f);
    EXPECT_EQ(handle->GetSize(), 12);
    EXPECT_EQ(handle->GetShapeOrigin(), (TPointF{3, 4}));
    EXPECT_EQ(handle->GetHandleKind(), TktShapeHandleKind::hskInternal);
    EXPECT_EQ(handle->GetHandleMovement(), TktShapeRenderHandleMovement::srhmInsideAdjustHandle);
    EXPECT_EQ(handle->GetHandleStyle(), TktShapeRenderHandleStyle::srhsX);
    EXPECT_FALSE(handle->GetHasLineTo());
    EXPECT_FALSE(handle->GetCanDeletePoint());
    // 500000 / 9525 = 52.49 pixels. The origin {3, 4} is reported by GetShapeOrigin but is not
    // added to X.
    EXPECT_NEAR(handle->GetX(), 52.49f, 0.01f);
    EXPECT_EQ(handle->GetLineToX(), handle->GetX());
    // The moves take absolute device positions, not offsets: after 26.25, moving to 10 gives 10.
    // Half a pixel is about 4762 EMU, which is the room the solver has.
    handle->TransformerMoveXY(26.25f, 0);
    EXPECT_NEAR(handle->GetX(), 26.25f, 0.5f);
    handle->TransformerMoveX(10);
    EXPECT_NEAR(handle->GetX(), 10, 0.5f);
    EXPECT_EQ(handle->GetY(), 0); // pos y is "t"
    EXPECT_TRUE(GetAdjustHandleNode(handle)->IsSameNode(*node));
    // A handle taken back from a list still leads to its XML node, and a null handle gives null
    // instead of raising.
    const auto list = NewDrawingMLHandleList();
    list->AddHandle(handle);
    EXPECT_EQ(GetAdjustHandleNode(list->GetHandle(0)), GetAdjustHandleNode(handle));
    EXPECT_EQ(GetAdjustHandleNode(nullptr), nullptr);
}

TEST(TktDrawingMLAdjustHandle, AHandleWithoutAPointSaysSo) {
    const auto geom =
        NewShapeDrawingMLFromXML(u"<spPr><custGeom><ahLst><ahXY gdRefX=\"a\"><pos x=\"1\"/></ahXY>"
                                 u"</ahLst></custGeom></spPr>");
    // Creation succeeds although the pos has no y. The error comes only when a coordinate is read,
    // and then even for the x that is present.
    const auto handle = NewDrawingMLAdjustHandle(geom, geom->GetAdjustHandleNodes().front(),
                                                 std::make_shared<TPixelTransform>(), {}, 1);
    ExpectRaises<EktDrawingMLException>([&] { handle->GetX(); }, u"ahXY missing pos");
}

} // namespace
