/*
 * Checks the layer between DrawingML geometry and the shape object: unit conversion, XML copying,
 * path queries, curve splitting, paint styles, and the sizing, saving and loading of shapes.
 * Shapes are built from XML snippets and cast to their support interfaces to reach the geometry or
 * style behind them. The default paint style is shared by the whole process, so the test that
 * registers one resets it with nullptr before and after. Tests that use presets hold a
 * TTestCatalogueScope while they run.
 */
#include "shapes/drawingml/KT.Shape.DrawingML.Shape.h"

#include "shapes/core/KT.Shape.Color.h"
#include "shapes/drawingml/KT.Shape.DrawingML.PaintStyle.h"
#include "shapes/drawingml/KT.Shape.DrawingML.h"
#include "shapes/drawingml/tests/KT.ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <numbers>

namespace {

// Gathers the four out parameters into one array, so that a single comparison covers a whole
// colour. The colour is dereferenced and must not be null.
std::array<int32_t, 4> RGBA(const IktShapeColorPtr& Color) {
    std::array<int32_t, 4> c{};
    Color->GetRGBA(c[0], c[1], c[2], c[3]);
    return c;
}

TEST(KTShapeDrawingMLUtils, ConversionsAndSpaceCollapsing) {
    // One pixel is 9525 EMU, and an angle unit is a 60000th of a degree: 5400000 / 60000 = 90
    // degrees.
    EXPECT_EQ(EMUToPixels(9525), 1.0f);
    EXPECT_EQ(PixelsToEMU(1), 9525.0f);
    EXPECT_DOUBLE_EQ(DrawingMLAngleToRadians(5400000), std::numbers::pi / 2);
    EXPECT_NEAR(RadiansToDrawingMLAngle(std::numbers::pi), 10800000, 1e-6);
    EXPECT_EQ(CollapseSpaces(u"a  b   c"), u"a b c");
    // Runs of spaces shrink to one even at the ends, where nothing is trimmed, and tabs are left
    // as they are.
    EXPECT_EQ(CollapseSpaces(u"  a\t\tb "), u" a\t\tb ");
    double v = 0;
    // The whole text must be one finite decimal number with a point. A trailing space, a missing
    // exponent or an overflow such as 1e999 makes it fail, not be read in part.
    for (const char16_t* bad : {u"", u"1,5", u"0x10", u"inf", u"nan", u"1e", u"--1", u"1 ", u"1e999"})
        EXPECT_FALSE(TryParseDrawingMLNumber(bad, v)) << KTStr::ToUTF8(bad);
    EXPECT_TRUE(TryParseDrawingMLNumber(u"+1.5e-1", v));
    EXPECT_DOUBLE_EQ(v, 0.15);
}

TEST(KTShapeDrawingMLUtils, CopyXMLNodeDropsPrefixesDeclarationsAndText) {
    TXMLDocument src;
    src.LoadFromXML(u"<xml xmlns:p=\"urn:p\"><p:spPr xmlns=\"urn:d\" a=\"1\">text<child "
                    u"b=\"2\"/><!--c--></p:spPr></xml>");
    TXMLDocument dst;
    const auto target = dst.AddChild(u"t");
    CopyXMLNode(target, src.DocumentElement()); // "xml" merges into the target
    EXPECT_EQ(target->XML(), u"<t><spPr a=\"1\"><child b=\"2\"/></spPr></t>");
    TXMLDocument dst2;
    const auto target2 = dst2.AddChild(u"t");
    // With true as the last argument the xmlns declaration is kept, while the prefix, the text and
    // the comment are still dropped.
    CopyXMLNodeTree(target2, src.DocumentElement()->ChildNodes()[0], true);
    EXPECT_EQ(target2->XML(), u"<t><spPr xmlns=\"urn:d\" a=\"1\"><child b=\"2\"/></spPr></t>");
}

TEST(KTShapeDrawingMLUtils, PathAttributesAndPenEditQueries) {
    TXMLDocument doc;
    doc.LoadFromXML(u"<r><path fill=\"none\" w=\"5\" penEdit=\"true\"><moveTo/><lnTo/><!--x--></path>"
                    u"<path><moveTo/></path><path penEdit=\"maybe\"><close/></path><moveTo/></r>");
    const auto paths = doc.DocumentElement()->ChildNodes();
    TXMLDocument out;
    const auto target = out.AddChild(u"path");
    target->SetAttribute(u"w", u"9");
    // The target keeps its own w of 9 instead of taking the source's 5, while the attributes it
    // lacks are added.
    CopyPathAttributes(paths[0], target, false);
    EXPECT_EQ(target->XML(), u"<path w=\"9\" fill=\"none\" penEdit=\"true\"/>");
    const auto moveTo = paths[0]->ChildNodes()[0];
    // The query is given a command and answers from the penEdit attribute of the path around it.
    EXPECT_TRUE(IsPenEditPath(moveTo));
    EXPECT_FALSE(IsPenEditPath(paths[1]->ChildNodes()[0]));
    // This moveTo sits directly under the root, so there is no path to ask and the answer is
    // false.
    EXPECT_FALSE(IsPenEditPath(paths[3]));
    // A penEdit value that is no boolean raises an error; it is not read as false.
    EXPECT_ANY_THROW(IsPenEditPath(paths[2]));
    // The comment after lnTo does not count as a command.
    EXPECT_TRUE(LastPathCommandNode(paths[0])->IsSameNode(*paths[0]->ChildNodes()[1]));
    EXPECT_TRUE(IsLastPenEditCommand(paths[0]->ChildNodes()[1]));
    EXPECT_FALSE(IsLastPenEditCommand(moveTo));
}

// Both halves must keep some length, so a nearest point at either end of the curve is moved
// slightly inwards.
TEST(KTShapeDrawingMLUtils, SplitCubicNeverLeavesAnEmptyHalf) {
    const TPointF p0{0, 0};
    const TktCubicSegment curve{{0, 100}, {100, 100}, {100, 0}};
    TktCubicSegment first, second;
    SplitCubicAtNearestPoint(p0, curve, p0, first, second);
    // On this curve Y is 300 * t * (1 - t), which gives 0.03 at t = 0.0001; a split exactly at the
    // start would give 0.
    EXPECT_NEAR(first.P3.Y, 0.03f, 0.001f); // t = 0.0001
    SplitCubicAtNearestPoint(p0, curve, curve.P3, first, second);
    EXPECT_NEAR(second.C2.X, 100.0f, 0.001f);
    EXPECT_NEAR(first.P3.X, 100.0f, 0.01f); // t = 0.9998
    // Compared exactly: the second half must end on the original end point without rounding drift.
    EXPECT_EQ(second.P3, curve.P3);
    // The point lies above the curve, whose nearest place is the top at t = 0.5. There X is 50 and
    // Y is 300 * 0.5 * 0.5 = 75.
    SplitCubicAtNearestPoint(p0, curve, {50, 100}, first, second);
    EXPECT_NEAR(first.P3.X, 50.0f, 0.05f);
    EXPECT_NEAR(first.P3.Y, 75.0f, 0.05f);
}

TEST(TktShapeDrawingMLPaintStyle, BuiltinAndRegisteredDefaults) {
    // Clears whatever default was registered before, so that the built-in values are the ones
    // read.
    SetDefaultShapePaintStyle(nullptr);
    const auto style = DefaultShapePaintStyle();
    EXPECT_EQ(RGBA(style->GetFillColor()), (std::array{135, 206, 235, 255}));
    EXPECT_EQ(RGBA(style->GetStrokeColor()), (std::array{0, 0, 0, 255}));
    EXPECT_EQ(RGBA(style->GetTraceColor()), (std::array{255, 0, 0, 255}));
    EXPECT_EQ(style->GetStrokeSize(), 1.0f);
    EXPECT_TRUE(style->GetAllowStroke() && style->GetAllowFill());
    EXPECT_FALSE(style->GetTracePaths() || style->GetAlwaysTracePenPathEnd());
    EXPECT_EQ(style->GetLineCap(), TktShapePaintLineCap::slcRound);
    EXPECT_EQ(style->GetLineJoin(), TktShapePaintLineJoin::sljRound);
    EXPECT_EQ(style->GetStrokeAlignment(), TktShapePaintStrokeAlignment::ssaCenter);
    const auto other = DefaultShapePaintStyle();
    // Each call hands out a separate style with separate colour objects, so changing one cannot
    // alter another.
    EXPECT_NE(other, style);
    EXPECT_NE(other->GetFillColor(), style->GetFillColor());

    style->SetStrokeSize(2.5f);
    SetDefaultShapePaintStyle(style);
    // Registering took a copy: this later change to 7 must not reach the default, which stays at
    // 2.5.
    style->SetStrokeSize(7);
    EXPECT_EQ(DefaultShapePaintStyle()->GetStrokeSize(), 2.5f);
    SetDefaultShapePaintStyle(nullptr);
    EXPECT_EQ(DefaultShapePaintStyle()->GetStrokeSize(), 1.0f);
}

TEST(TktShapeDrawingMLPaintStyle, FillModesShadeTheLightness) {
    const auto style = DefaultShapePaintStyle();
    // No fill gives black with alpha 0, whatever the fill colour is.
    EXPECT_EQ(RGBA(style->GetFillColor(TktShapePaintFillStyle::spfsClear)), (std::array{0, 0, 0, 0}));
    // Greys convert to HLS and back exactly, so each channel shows the shaded lightness.
    const struct {
        int32_t Lightness;
        TktShapePaintFillStyle Mode;
        int32_t Channel;
    } cases[] = {{220, TktShapePaintFillStyle::spfsLighten, 255},
                 {100, TktShapePaintFillStyle::spfsLighten, 128},
                 {100, TktShapePaintFillStyle::spfsDarken, 85},
                 {100, TktShapePaintFillStyle::spfsDarkenLess, 96},
                 {100, TktShapePaintFillStyle::spfsLightenLess, 117},
                 {100, TktShapePaintFillStyle::spfsNorm, 106}};
    for (const auto& c : cases) {
        style->SetFillColor(ShapeColorFromHLSA(160, c.Lightness, 0, 200));
        EXPECT_EQ(RGBA(style->GetFillColor(c.Mode)), (std::array{c.Channel, c.Channel, c.Channel, 200}))
            << c.Lightness << " " << static_cast<int>(c.Mode);
    }
    style->SetFillColor(ShapeColorFromRGBA(135, 206, 235, 255));
    int32_t h, l, s, a;
    style->GetFillColor(TktShapePaintFillStyle::spfsDarken)->GetHLSA(h, l, s, a);
    // Shading a real colour changes its lightness alone; hue and saturation stay within the
    // rounding of the conversion.
    EXPECT_NEAR(h, 132, 1);
    EXPECT_NEAR(l, 139, 1); // 174 * 0.8
    EXPECT_NEAR(s, 171, 2);
}

TEST(TktShapeDrawingMLPaintStyle, FillTexts) {
    // The order must match the enum values 0 to 5, because the index is cast to the enum below.
    // This makes 6 the first invalid value.
    const std::u16string_view texts[] = {u"none", u"darken",      u"darkenLess",
                                         u"norm", u"lightenLess", u"lighten"};
    for (size_t i = 0; i < std::size(texts); ++i) {
        EXPECT_EQ(FillStyleFromText(texts[i]), static_cast<TktShapePaintFillStyle>(i));
        EXPECT_EQ(FillStyleToText(static_cast<TktShapePaintFillStyle>(i)), texts[i]);
    }
    ExpectRaises<EktDrawingMLException>([] { FillStyleFromText(u"Norm"); }, u"Invalid fill mode Norm");
    ExpectRaises<EktDrawingMLException>([] { FillStyleToText(static_cast<TktShapePaintFillStyle>(6)); },
                                        u"Invalid fill style (6)");
}

TEST(TktDrawingMLShape, SizeLandsOnWholeEmu) {
    const auto shape = NewEmptyValidMLShape();
    shape->SetWidth(10.5f);
    const auto geom = std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(shape)->GetDrawingML();
    // 10.5 pixels are 10.5 * 9525 = 100012.5 EMU. Read back, 100012 / 9525 gives 10.4999475, so
    // the width is not returned exactly as set.
    EXPECT_EQ(geom->GetEmuExtent().Width, 100012); // 100012.5 rounded to even
    EXPECT_FLOAT_EQ(shape->GetWidth(), 10.4999475f);
    EXPECT_FLOAT_EQ(shape->GetHeight(), 200); // the default extent, unchanged
    shape->SetHeight(20);
    // Setting the height must not write the width again, or its rounding could drift.
    EXPECT_EQ(geom->GetEmuExtent().Width, 100012);
    EXPECT_EQ(geom->GetEmuExtent().Height, 190500);
}

TEST(TktDrawingMLShape, EmptinessTextRectAndStyle) {
    EXPECT_TRUE(NewEmptyShape()->IsEmpty());
    const auto valid = NewEmptyValidMLShape();
    EXPECT_TRUE(valid->IsEmpty());
    // Without a rect node the text area is the whole default extent, 1905000 / 9525 = 200 pixels
    // each way.
    EXPECT_EQ(valid->GetTextRect(), (TRectF{0, 0, 200, 200}));
    const auto shape =
        ShapeFromXMLSnippet(u"<spPr><xfrm><ext cx=\"95250\" cy=\"95250\"/></xfrm><custGeom>"
                            u"<rect l=\"9525\" t=\"wd4\" r=\"r\" b=\"b\"/><pathLst/></custGeom></spPr>");
    EXPECT_TRUE(shape->GetDefinesTextRect());
    // The extent is 95250 / 9525 = 10 pixels. The top, wd4, is 95250 / 4 = 23812.5 and arrives as
    // the whole EMU 23812.
    EXPECT_EQ(shape->GetTextRect(), (TRectF{1, EMUToPixels(23812), 10, 10}));
    EXPECT_TRUE(shape->GetCanRenderLayers());
    const auto support = std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(shape);
    const auto style = support->GetPaintStyle();
    EXPECT_EQ(support->GetPaintStyle(), style);
    // Null is ignored by this helper, so the shape keeps its style. Null given to the interface
    // itself, below, clears the style, and the getter still returns one afterwards.
    SetShapePaintStyle(shape, nullptr);
    EXPECT_EQ(GetShapePaintStyle(shape), style);
    support->SetPaintStyle(nullptr);
    EXPECT_NE(support->GetPaintStyle(), nullptr);
    EXPECT_FALSE(
        std::dynamic_pointer_cast<IktShapeCustomFinishMovement>(shape)->DoCustomFinishMovement(nullptr));
}

TEST(TktDrawingMLShape, SaveAndLoadRoundTripTheGeometry) {
    const auto shape =
        ShapeFromXMLSnippet(u"<p:spPr xmlns:p=\"urn:p\"><xfrm><ext cx=\"10\" cy=\"20\"/></xfrm>"
                            u"<custGeom><avLst><gd name=\"k\" fmla=\"val 3\"/></avLst></custGeom></p:spPr>");
    TXMLDocument doc;
    const auto holder = doc.AddChild(u"DMLShape");
    std::dynamic_pointer_cast<IktShapeXMLSerialization>(shape)->SaveToXML(holder);
    // The p prefix and its declaration are gone from the saved text, and the holder's own element
    // stays around the spPr.
    EXPECT_EQ(holder->XML(), u"<DMLShape><spPr><xfrm><ext cx=\"10\" cy=\"20\"/></xfrm><custGeom><avLst><gd "
                             u"name=\"k\" fmla=\"val 3\"/></avLst></custGeom></spPr></DMLShape>");
    const auto copy = NewEmptyShape();
    std::dynamic_pointer_cast<IktShapeXMLSerialization>(copy)->LoadFromXML(holder);
    EXPECT_EQ(copy->GetExtents().Width, EMUToPixels(10));
    float k = 0;
    EXPECT_TRUE(std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(copy)->GetDrawingML()->GuideValueExists(
        u"k", &k));
    EXPECT_EQ(k, 3);
    // A failed load keeps the old geometry.
    TXMLDocument bad;
    const auto broken = bad.AddChild(u"DMLShape");
    // An spPr without a geometry node is invalid, so loading it raises.
    broken->AddChild(u"spPr");
    EXPECT_ANY_THROW(std::dynamic_pointer_cast<IktShapeXMLSerialization>(copy)->LoadFromXML(broken));
    EXPECT_EQ(copy->GetExtents().Width, EMUToPixels(10));
}

TEST(TktDrawingMLShape, ShapeFromXMLDocumentFindsTheXmlElement) {
    TXMLDocument doc;
    doc.LoadFromXML(u"<?xml version=\"1.0\"?><xml><spPr><custGeom><pathLst/></custGeom></spPr></xml>");
    // An empty pathLst is enough for the shape not to be empty.
    EXPECT_FALSE(ShapeFromXMLDocument(doc)->IsEmpty());
    TXMLDocument other;
    other.LoadFromXML(u"<other/>");
    // A document with another root element gives an empty shape, not an error.
    EXPECT_TRUE(ShapeFromXMLDocument(other)->IsEmpty());
}

TEST(TktDrawingMLShape, MaxPathFillStyleFollowsPresetsOnce) {
    TTestCatalogueScope catalogue;
    const auto check = [](const char16_t* Paths, TktShapePaintFillStyle Expected) {
        const auto shape = ShapeFromXMLSnippet(std::u16string(u"<spPr><custGeom><pathLst>") + Paths +
                                               u"</pathLst></custGeom></spPr>");
        const auto support = std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(shape);
        // The result is the highest enum value among the paths, so their order does not matter. A
        // path without a fill attribute counts as norm, which ranks above darken and below
        // lighten.
        EXPECT_EQ(MaxPathFillStyle(support, support->GetDrawingML()->GetShapeNode()), Expected)
            << KTStr::ToUTF8(Paths);
    };
    check(u"<path fill=\"none\"/><path fill=\"none\"/>", TktShapePaintFillStyle::spfsClear);
    check(u"<path fill=\"none\"/><path/>", TktShapePaintFillStyle::spfsNorm);
    check(u"<path fill=\"darken\"/><path fill=\"lighten\"/><path/>", TktShapePaintFillStyle::spfsLighten);
    // The cast pointer shares ownership with the temporary shape and keeps it alive for the checks
    // below.
    const auto preset = std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(
        ShapeFromXMLSnippet(u"<spPr><prstGeom prst=\"rect\"/></spPr>"));
    EXPECT_EQ(MaxPathFillStyle(preset, preset->GetDrawingML()->GetShapeNode()),
              TktShapePaintFillStyle::spfsNorm);
    // Without the support object the preset's paths are not reached, so the result stays at the
    // lowest value.
    EXPECT_EQ(MaxPathFillStyle(nullptr, preset->GetDrawingML()->GetShapeNode()),
              TktShapePaintFillStyle::spfsClear);
}

} // namespace
