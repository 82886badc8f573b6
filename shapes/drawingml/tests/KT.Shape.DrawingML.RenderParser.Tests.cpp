/*
 * Feeds small DrawingML fragments to the render parser and compares the calls it makes on a
 * recording callback, joined into one text. Most tests pass a path list through Custom, which
 * wraps it in a 1000 by 500 custom geometry, and then through Stream, which parses it and returns
 * the log. Error tests check the exception type and its message.
 */
#include "shapes/drawingml/KT.Shape.DrawingML.RenderParser.h"

#include "shapes/drawingml/KT.Shape.DrawingML.h"
#include "shapes/drawingml/tests/KT.ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Stream(const std::u16string& Snippet) {
    TRecordingCallback calls;
    TktShapeDrawingMLParser(calls).ParseDrawingML(NewShapeDrawingMLFromXML(Snippet));
    return calls.Calls;
}

// Guide g is worth 7, so a path can show that names are resolved. The handle list holds a moveTo
// to 9 9, which must not turn up in the stream because it lies outside pathLst.
std::u16string Custom(const std::u16string& PathList) {
    return u"<spPr><xfrm><ext cx=\"1000\" cy=\"500\"/></xfrm><custGeom><gdLst><gd name=\"g\" fmla=\"val "
           u"7\"/></gdLst>"
           u"<ahLst><ahXY><pos x=\"1\" y=\"2\"/><moveTo><pt x=\"9\" y=\"9\"/></moveTo></ahXY></ahLst>"
           u"<rect l=\"l\" t=\"t\" r=\"r\" b=\"b\"/><pathLst>" +
           PathList + u"</pathLst></custGeom></spPr>";
}

TEST(TktShapeDrawingMLParser, StreamsEveryCommandInOrderWithPathAttributes) {
    // The names w and h give the shape's 1000 500, not the path's own 100 50. A fourth cubic point
    // is ignored. An arc radius of 0 beside a real one becomes 0.1, while an arc with both radii 0
    // is dropped before its unreadable angles can raise. 5400000 is 90 degrees, or 1.5708 radians.
    EXPECT_EQ(
        Stream(Custom(
            u"<path w=\"100\" h=\"50\" fill=\"none\" stroke=\"0\"><moveTo><pt x=\"g\" y=\"1\"/></moveTo>"
            u"<lnTo><pt x=\"w\" y=\"h\"/></lnTo><cubicBezTo><pt x=\"1\" y=\"2\"/><pt x=\"3\" y=\"4\"/>"
            u"<pt x=\"5\" y=\"6\"/><pt x=\"7\" y=\"8\"/></cubicBezTo><quadBezTo><pt x=\"1\" y=\"2\"/>"
            u"<pt x=\"3\" y=\"4\"/></quadBezTo><arcTo wR=\"0\" hR=\"1000\" stAng=\"5400000\" "
            u"swAng=\"-10800000\"/><arcTo wR=\"0\" hR=\"0\" stAng=\"nowhere\" swAng=\"x\"/><close/></path>"
            u"<path stroke=\"false\" fill=\"lighten\"><moveTo><pt x=\"0\" y=\"0\"/></moveTo></path>"
            u"<rect l=\"0\" t=\"0\" r=\"1\" b=\"1\"><path/></rect>")),
        "ShapeBegin 1000 500\nList\nPathBegin 100 50\nM 7 1\nL 1000 500\nC 1 2 3 4 5 6\nQ 1 2 3 4\n"
        "A 0.1 1000 1.5708 -3.14159\nClose\nPathEnd 0 1 1\nPathBegin 1000 500\nM 0 0\nPathEnd 5 0 0\n"
        "PathBegin 1000 500\nPathEnd 3 1 1\nShapeEnd\n");
}

TEST(TktShapeDrawingMLParser, ClosedMeansEveryMoveToHasAClose) {
    const auto closed = [](const std::u16string& Commands) {
        const std::string calls = Stream(Custom(u"<path>" + Commands + u"</path>"));
        // With default fill and stroke, the two flags are both 1 only if the path counts as
        // closed.
        return calls.find("PathEnd 3 1 1") != std::string::npos;
    };
    const std::u16string m = u"<moveTo><pt x=\"0\" y=\"0\"/></moveTo>",
                         l = u"<lnTo><pt x=\"1\" y=\"1\"/></lnTo>";
    EXPECT_TRUE(closed(m + l + l + u"<close/>"));
    EXPECT_FALSE(closed(m + l + l));
    EXPECT_FALSE(closed(m + l + u"<close/>" + m + l));
    // The closes are counted, not paired by position, so two at the end serve both moveTos.
    EXPECT_TRUE(closed(m + m + u"<close/><close/>"));
    EXPECT_TRUE(closed(u""));
}

TEST(TktShapeDrawingMLParser, PresetsAreDrawnFromTheirDefinitionOnly) {
    TTestCatalogueScope catalogue;
    // An adj of 10000 puts the apex at 1000 * 10000 / 100000 = 100. The pathLst written inside
    // prstGeom adds no second path.
    EXPECT_EQ(
        Stream(
            u"<spPr><xfrm><ext cx=\"1000\" cy=\"200\"/></xfrm><prstGeom prst=\"tri\"><avLst><gd name=\"adj\" "
            u"fmla=\"val 10000\"/></avLst><pathLst><path/></pathLst></prstGeom></spPr>"),
        "ShapeBegin 1000 200\nList\nPathBegin 1000 200\nM 0 200\nL 100 0\nL 1000 200\nClose\nPathEnd 3 1 1\n"
        "ShapeEnd\n");
}

TEST(TktShapeDrawingMLParser, MalformedCommandsRaiseAndStopTheStream) {
    const struct {
        const char16_t* Path;
        const char16_t* Message;
    } cases[] = {
        {u"<moveTo/>", u"moveTo must contain a pt"},
        {u"<lnTo><pt x=\"1\"/></lnTo>", u"lnTo must contain a pt"},
        {u"<cubicBezTo><pt x=\"1\" y=\"1\"/><pt x=\"1\" y=\"1\"/></cubicBezTo>",
         u"cubicBezTo must contain 3 pts"},
        {u"<quadBezTo><pt x=\"1\" y=\"1\"/></quadBezTo>", u"quadBezTo must contain 2 pts"},
        {u"<arcTo wR=\"1\" hR=\"1\" stAng=\"0\"/>", u"arcTo Missing attributes"},
    };
    for (const auto& c : cases) {
        TRecordingCallback calls;
        // The parser gets the outer callback instead of going through Stream, so the log survives
        // the exception and can be searched.
        ExpectRaises<EktDrawingMLException>(
            [&] {
                TktShapeDrawingMLParser(calls).ParseDrawingML(
                    NewShapeDrawingMLFromXML(Custom(std::u16string(u"<path>") + c.Path + u"</path>")));
            },
            c.Message);
        EXPECT_EQ(calls.Calls.find("PathEnd"), std::string::npos);
    }
    ExpectRaises<EktDrawingMLException>([] { Stream(Custom(u"<path fill=\"Norm\"/>")); },
                                        u"Invalid fill mode Norm");
    ExpectRaises<EktDrawingMLValException>(
        [] { Stream(Custom(u"<path><lnTo><pt x=\"q\" y=\"1\"/></lnTo></path>")); }, u"Guide \"q\" not found");
}

} // namespace
