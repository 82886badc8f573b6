/*
 * Checks that shapes written as XML text can be read back, for both SVG and DrawingML shapes. One
 * constant holds a small SVG document, and a helper returns a bare shape element that each test
 * wraps as it needs. The round trips read a shape, write it, read that text and write once more,
 * then compare the two texts. The other tests settle which element is picked and how broken or
 * very deep input ends.
 */
#include "base/core/KT.SysUtils.h"
#include "base/core/KT.Utf8.h"
#include "base/formats/KT.XMLDoc.h"
#include "shapes/drawingml/KT.Shape.DrawingML.Shape.h"
#include "shapes/svg/KT.Shape.BVE.SVGObj.h"
#include "shapes/svg/KT.Shape.XML.h"

#include <gtest/gtest.h>

namespace {

// The size of 40 by 30 comes back as the expected extents in the round trip; the 5 by 5 rectangle
// inside must not influence it.
constexpr char16_t Square[] = u"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\"><rect "
                              u"width=\"5\" height=\"5\"/></svg>";

std::u16string DMLShapeXML() {
    return u"<DMLShape xmlns=\"urn:cantorellia:shape\"><custGeom "
           u"xmlns=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
           u"<avLst/><gdLst/><ahLst/><cxnLst/><rect l=\"l\" t=\"t\" r=\"r\" b=\"b\"/><pathLst>"
           u"<path w=\"100\" h=\"100\"><moveTo><pt x=\"0\" y=\"0\"/></moveTo><lnTo><pt x=\"100\" "
           u"y=\"0\"/></lnTo>"
           u"<lnTo><pt x=\"50\" y=\"100\"/></lnTo><close/></path></pathLst></custGeom></DMLShape>";
}

} // namespace

TEST(ShapeXML, AnSVGShapeRoundTripsItsBytes) {
    const std::u16string Text = SVGToShapeXML(Square);
    TXMLDocument Doc;
    Doc.LoadFromXML(Text);
    EXPECT_EQ(Doc.Version(), u"1.0");
    auto Root = Doc.DocumentElement();
    EXPECT_EQ(Root->NodeName(), u"xml");
    auto Element = Root->FindNode(u"SVGShape");
    ASSERT_TRUE(Element);
    EXPECT_EQ(Element->NamespaceURI(), ShapeXMLNamespace);
    ASSERT_TRUE(Element->FindNode(u"svgstreamb64"));

    auto Shape = ShapeFromXML(Text);
    ASSERT_TRUE(Shape);
    const std::string Utf8 = KTStr::ToUTF8(Square);
    // The cast is to a reference, so a shape of another class throws std::bad_cast and fails the
    // test instead of giving a null to read through.
    EXPECT_EQ(*dynamic_cast<TktBVESVGShape&>(*Shape).SourceBytes(),
              std::vector<uint8_t>(Utf8.begin(), Utf8.end()));
    // The extents are the document's, not those the shape had when written.
    Shape->SetExtents({400, 400});
    auto Again = ShapeFromXML(ShapeToXML(Shape));
    EXPECT_EQ(Again->GetWidth(), 40);
    EXPECT_EQ(Again->GetHeight(), 30);
    EXPECT_EQ(ShapeToXML(Again), Text);
}

TEST(ShapeXML, ADrawingMLShapeRoundTripsItsGeometry) {
    auto Shape = ShapeFromXML(u"<xml>" + DMLShapeXML() + u"</xml>");
    ASSERT_TRUE(Shape);
    EXPECT_TRUE(std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(Shape));
    // The input here is written by hand, so the test compares two generated texts with each other
    // and leaves the writer free to lay out its XML differently.
    const std::u16string Text = ShapeToXML(Shape);
    EXPECT_NE(Text.find(u"<DMLShape"), std::u16string::npos);
    auto Again = ShapeFromXML(Text);
    ASSERT_TRUE(Again);
    EXPECT_EQ(ShapeToXML(Again), Text);
}

TEST(ShapeXML, TheFirstKnownShapeElementWinsAtAnyDepth) {
    struct Case {
        std::u16string XML;
        const char* Kind; // "svg", "dml" or nothing
    };
    const std::u16string SVG = SVGToShapeXML(Square);
    // The second argument of substr is a length, hence the end position less the start. It cuts
    // out the element without its root, to be put beside a DrawingML one.
    const std::u16string SVGElement =
        SVG.substr(SVG.find(u"<SVGShape"), SVG.find(u"</xml>") - SVG.find(u"<SVGShape"));
    // Document order decides, not the kind or the depth: in the third case a nested DMLShape
    // precedes a shallower SVGShape and wins. Names must match in case and without a prefix.
    const Case Cases[] = {
        {u"<doc><a><b><c>" + DMLShapeXML() + u"</c></b></a></doc>", "dml"},
        {u"<xml>" + SVGElement + DMLShapeXML() + u"</xml>", "svg"},
        {u"<xml><a>" + DMLShapeXML() + u"</a>" + SVGElement + u"</xml>", "dml"},
        {u"<xml/>", nullptr},
        {u"<xml><UnknownShape><x/></UnknownShape></xml>", nullptr},
        {u"<xml><svgShape/><dmlshape/><DMLSHAPE/></xml>", nullptr},
        {u"<xml><p:DMLShape xmlns:p=\"urn:x\"/></xml>", nullptr},
    };
    for (const Case& C : Cases) {
        auto Shape = ShapeFromXML(C.XML);
        const char* Kind = !Shape                                                       ? nullptr
                           : std::dynamic_pointer_cast<IktShapeSVGSupport>(Shape)       ? "svg"
                           : std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(Shape) ? "dml"
                                                                                        : "other";
        // EXPECT_STREQ takes two null pointers as equal and a null as different from any string,
        // so "nothing found" needs no separate check.
        EXPECT_STREQ(Kind, C.Kind) << KTStr::ToUTF8(C.XML);
    }
}

TEST(ShapeXML, MalformedTextAndDeepNestingRaiseOrFindNothingWithoutCrashing) {
    EXPECT_THROW(ShapeFromXML(u"<xml><SVGShape>"), Exception);
    std::u16string Deep;
    for (int i = 0; i < 20000; ++i)
        Deep += u"<a>";
    for (int i = 0; i < 20000; ++i)
        Deep += u"</a>";
    try {
        EXPECT_FALSE(ShapeFromXML(Deep));
    } catch (const Exception&) {
        // the parser may refuse such depth; it must not overflow the stack
    }
}
