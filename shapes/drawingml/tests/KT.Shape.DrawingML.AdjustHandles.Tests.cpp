#include "shapes/drawingml/KT.Shape.DrawingML.h"

#include "shapes/drawingml/tests/KT.ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

std::shared_ptr<IktShapeDrawingML> Preset(const std::u16string& Name,
                                          const std::u16string& AdjustValues = u"") {
    return NewShapeDrawingMLFromXML(
        u"<spPr><xfrm><ext cx=\"1000000\" cy=\"500000\"/></xfrm><prstGeom prst=\"" + Name + u"\"><avLst>" +
        AdjustValues + u"</avLst></prstGeom></spPr>");
}

float HandleX(const std::shared_ptr<IktShapeDrawingML>& Geom) {
    TktDrawingMLPoints points;
    Geom->GetChildPosValues(Geom->GetAdjustHandleNodes().front(), points);
    return points.at(0).X;
}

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
    EXPECT_EQ(HandleX(geom), 500000);
    geom->AdjustHandle(handle, 250000, 0, 50);
    EXPECT_NEAR(HandleX(geom), 250000, 50); // the re-evaluated position, not the pointer
    const std::u16string solved = Fmla(geom, u"adj");
    ASSERT_TRUE(solved.starts_with(u"val 2500") || solved.starts_with(u"val 2499")) << KTStr::ToUTF8(solved);
    // A second drag changes the copy; beyond the range the limit is written exactly.
    geom->AdjustHandle(handle, 2000000, 0, 50);
    EXPECT_EQ(Fmla(geom, u"adj"), u"val 100000");
    geom->AdjustHandle(handle, -5, 0, 50);
    EXPECT_EQ(Fmla(geom, u"adj"), u"val 0");
    EXPECT_EQ(geom->GetShapeNode()->FindNode(u"avLst")->ChildNodes().size(), 1u);
}

TEST(TktShapeDrawingML, AxesWithoutRangeOrWithABuiltinPosStayStill) {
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
        EXPECT_EQ(a, 5) << i;
    }
    EXPECT_EQ(geom->GetHandleAdjustStyle(handles[2]), TktShapeRenderHandleStyle::srhsInvalid);
    geom->AdjustHandle(handles[3], 700, 0, 1);
    float a = 0;
    geom->GuideValueExists(u"a", &a);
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
