#include "base/core/KT.Utf8.h"
#include "base/test/KT.ServiceScope.h"
#include "graphics/canvas/KT.Bitmap.Agg.h"
#include "shapes/core/KT.Shape.Color.h"
#include "shapes/drawingml/KT.Shape.DrawingML.PaintStyle.h"
#include "shapes/drawingml/KT.Shape.DrawingML.PresetGeom.h"
#include "shapes/drawingml/KT.Shape.DrawingML.Utils.h"
#include "shapes/fmx/KT.Shape.FMX.DrawingMLRender.h"
#include "shapes/fmx/KT.Shape.FMX.MLPathExt.h"
#include "shapes/svg/KT.Shape.XML.h"
#include "shapes/transform/KT.Shape.Transformer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr TktShapeRenderLayers AllLayers = 7;
constexpr TktShapeRenderLayers FillAndStroke = 3;

// A custom geometry in a 100 x 100 path box; one adjust handle on the top edge at x = 25 px
// (238125 EMU) of the shape's frame.
std::shared_ptr<IktShape> Geometry(std::u16string_view Paths, float W, float H) {
    auto Shape = ShapeFromXML(
        u"<xml><DMLShape><custGeom xmlns=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
        u"<avLst><gd name=\"adj\" fmla=\"val 238125\"/></avLst><gdLst/>"
        u"<ahLst><ahXY gdRefX=\"adj\" minX=\"0\" maxX=\"952500\"><pos x=\"adj\" y=\"t\"/></ahXY></ahLst>"
        u"<cxnLst/><rect l=\"l\" t=\"t\" r=\"r\" b=\"b\"/><pathLst>" +
        std::u16string(Paths) + u"</pathLst></custGeom></DMLShape></xml>");
    Shape->SetExtents({W, H});
    auto Style = DefaultShapePaintStyle();
    Style->SetFillColor(ShapeColorFromAlphaColor(0xFFFF0000));
    Style->SetStrokeColor(ShapeColorFromAlphaColor(0xFF0000FF));
    Style->SetStrokeSize(4);
    Style->SetAllowStroke(true);
    Style->SetAllowFill(true);
    Style->SetTracePaths(false);
    Style->SetAlwaysTracePenPathEnd(false);
    SetShapePaintStyle(Shape, Style);
    return Shape;
}

std::u16string Path(std::u16string_view Fill, std::u16string_view Commands) {
    return u"<path w=\"100\" h=\"100\" fill=\"" + std::u16string(Fill) + u"\">" + std::u16string(Commands) +
           u"</path>";
}

// Left half a triangle: (0, 0), (50, 0), (0, 100).
constexpr char16_t Wedge[] = u"<moveTo><pt x=\"0\" y=\"0\"/></moveTo><lnTo><pt x=\"50\" y=\"0\"/></lnTo>"
                             u"<lnTo><pt x=\"0\" y=\"100\"/></lnTo><close/>";
constexpr char16_t LeftHalf[] =
    u"<moveTo><pt x=\"0\" y=\"0\"/></moveTo><lnTo><pt x=\"50\" y=\"0\"/></lnTo>"
    u"<lnTo><pt x=\"50\" y=\"100\"/></lnTo><lnTo><pt x=\"0\" y=\"100\"/></lnTo><close/>";
constexpr char16_t RightHalf[] =
    u"<moveTo><pt x=\"50\" y=\"0\"/></moveTo><lnTo><pt x=\"100\" y=\"0\"/></lnTo>"
    u"<lnTo><pt x=\"100\" y=\"100\"/></lnTo><lnTo><pt x=\"50\" y=\"100\"/></lnTo><close/>";

uint32_t At(TktBitmap& Bitmap, int X, int Y) {
    TktBitmapData D;
    EXPECT_TRUE(Bitmap.Map(TMapAccess::Read, D));
    uint32_t P = 0;
    std::memcpy(&P, D.Data + Y * D.Pitch + X * 4, 4);
    Bitmap.Unmap(D);
    return P;
}

int PixelsOff(TktBitmap& A, TktBitmap& B, int Tolerance) {
    TktBitmapData DA, DB;
    EXPECT_TRUE(A.Map(TMapAccess::Read, DA));
    EXPECT_TRUE(B.Map(TMapAccess::Read, DB));
    int Off = 0;
    for (int Y = 0; Y < DA.Height; ++Y)
        for (int X = 0; X < DA.Width * 4; X += 4)
            for (int C = 0; C < 4; ++C)
                if (std::abs(int(DA.Data[Y * DA.Pitch + X + C]) - int(DB.Data[Y * DB.Pitch + X + C])) >
                    Tolerance) {
                    ++Off;
                    break;
                }
    A.Unmap(DA);
    B.Unmap(DB);
    return Off;
}

// Compares with tests/data/<Name>.png, written afresh when CR_UPDATE_GOLDENS is set.
void ExpectGolden(TktBitmap& Bitmap, const char* Name) {
    const std::string File = std::string(CR_RENDER_GOLDEN_DIR) + "/" + Name + ".png";
    if (std::getenv("CR_UPDATE_GOLDENS"))
        Bitmap.SaveToFile(KTStr::FromUTF8(File));
    auto Expected = TktBitmapAgg::CreateFromFile(KTStr::FromUTF8(File));
    ASSERT_EQ(Expected->Width(), Bitmap.Width());
    ASSERT_EQ(Expected->Height(), Bitmap.Height());
    EXPECT_LE(PixelsOff(Bitmap, *Expected, 3), 0) << Name;
}

} // namespace

TEST(DrawingMLRender, FillStrokeAndHandlesMatchTheGolden) {
    auto Shape = Geometry(Path(u"norm", LeftHalf) + Path(u"darken", RightHalf), 80, 60);
    auto T = NewShapeTransformer(nullptr, nullptr, false, &NewShapeFMXMLPathExt);
    TktBitmapAgg Bitmap(120, 110);
    auto R = NewDrawingMLBitmapRenderer(Bitmap);
    R->SetTransformer(T);
    R->Render(Shape, {20, 35}, AllLayers, 1, 1);
    EXPECT_EQ(At(Bitmap, 40, 65), 0xFFFF0000u); // the normal fill
    EXPECT_NE(At(Bitmap, 80, 65), 0xFFFF0000u); // the darkened half
    EXPECT_EQ(At(Bitmap, 20, 80), 0xFF0000FFu); // the stroke on the left edge
    EXPECT_EQ(At(Bitmap, 20, 35), 0xFFFFFFFFu); // the top-left sizing handle
    EXPECT_EQ(At(Bitmap, 45, 35), 0xFFFFFF00u); // the inside handle 25 px in, drawn last
    ExpectGolden(Bitmap, "DrawingMLRender_FillStrokeHandles");
    // The render fed the path extension and left the inside handles with the transformer.
    auto Inside = std::dynamic_pointer_cast<IktShapeInsideAdjustHandles>(T);
    ASSERT_EQ(Inside->InsideAdjustHandles()->HandleCount(), 1);
    EXPECT_EQ(T->GetHandleAtXY(45, 35), Inside->InsideAdjustHandles()->GetHandle(0));
    auto Ext = std::dynamic_pointer_cast<TktShapeFMXMLPathExt>(
        std::dynamic_pointer_cast<IktShapeTransformerPathExtSupport>(T)->GetPathExt(false));
    ASSERT_NE(Ext, nullptr);
    EXPECT_EQ(Ext->PathCount(), 2u);
    EXPECT_EQ(Ext->StepCount(), 8u); // four segments a path, the close included
    EXPECT_TRUE(T->IsPointInFill(40, 65));
    EXPECT_FALSE(T->IsPointInFill(10, 65));
}

TEST(DrawingMLRender, CalculateCoversPathsStrokeAndPaintedHandles) {
    auto Shape = Geometry(Path(u"norm", LeftHalf), 80, 60);
    auto R = NewDrawingMLMemRenderer(1, 1);
    TRectF Fill;
    TRectF B = R->Calculate2(Shape, {20, 35}, Fill, 1, 1);
    EXPECT_EQ(Fill, (TRectF{20, 35, 60, 95}));
    EXPECT_EQ(B, (TRectF{18, 33, 62, 97})); // half the 4 px stroke
    auto T = NewShapeTransformer(nullptr, nullptr, false, nullptr);
    R->SetTransformer(T);
    B = R->Calculate(Shape, {20, 35}, 1, 1);
    // The rotation circle above (16 px, centre 20 px over the top, snapped by half a pixel, grown by
    // its 1 px line) and the sizing handles beyond the right edge at x = 100.
    EXPECT_FLOAT_EQ(B.Top, 35 - 20 - 8 + 0.5f - 1);
    EXPECT_FLOAT_EQ(B.Right, 100 + 4 + 0.5f + 1);
    // Without handles shown nothing but the paths counts.
    T->SetSupportHandles(0);
    EXPECT_EQ(R->Calculate(Shape, {20, 35}, 1, 1), (TRectF{18, 33, 62, 97}));
}

TEST(DrawingMLRender, AFlippedShapeIsMirroredInsideItsFrame) {
    auto Shape = Geometry(Path(u"norm", Wedge), 100, 100);
    auto T = NewShapeTransformer(nullptr, nullptr, false, nullptr);
    T->SetSupportHandles(0);
    TktBitmapAgg Bitmap(100, 100);
    auto R = NewDrawingMLBitmapRenderer(Bitmap);
    R->SetTransformer(T);
    R->Render(Shape, {0, 0}, 1, 1, 1); // fill only
    EXPECT_EQ(At(Bitmap, 10, 10), 0xFFFF0000u);
    EXPECT_EQ(At(Bitmap, 90, 10), 0u);
    T->SetIsFlipped(true);
    TktBitmapAgg Flipped(100, 100);
    auto R2 = NewDrawingMLBitmapRenderer(Flipped);
    R2->SetTransformer(T);
    R2->Render(Shape, {0, 0}, 1, 1, 1);
    EXPECT_EQ(At(Flipped, 10, 10), 0u);
    EXPECT_EQ(At(Flipped, 90, 10), 0xFFFF0000u);
}

TEST(DrawingMLRender, TheMaskIsWhiteForTheLightestFillAndDarkerBelowIt) {
    auto Shape = Geometry(Path(u"darkenLess", LeftHalf) + Path(u"darken", RightHalf), 100, 100);
    auto T = NewShapeTransformer(nullptr, nullptr, false, nullptr);
    TktBitmapAgg Bitmap(100, 100);
    auto R = NewDrawingMLBitmapRenderer(Bitmap);
    R->SetTransformer(T);
    const auto Shown = T->GetSupportHandles();
    R->RenderMask(Shape, {0, 0}, FillAndStroke, 1, 1);
    EXPECT_EQ(T->GetSupportHandles(), Shown); // handles are hidden only during the mask
    EXPECT_EQ(At(Bitmap, 25, 50), 0xFFFFFFFFu);
    const uint32_t Dark = At(Bitmap, 75, 50);
    EXPECT_EQ(Dark >> 24, 0xFFu);
    EXPECT_EQ(Dark & 0xFF, (Dark >> 8) & 0xFF); // grey
    EXPECT_LT(Dark & 0xFF, 0xF0u);
    EXPECT_GT(Dark & 0xFF, 0xC0u);
    EXPECT_EQ(At(Bitmap, 1, 50), 0xFFFFFFFFu); // the stroke is white too
    EXPECT_EQ(At(Bitmap, 25, 2), 0xFFFFFFFFu);
    ExpectGolden(Bitmap, "DrawingMLRender_Mask");

    // All darken: the base grey 319, scaled by 0.8, gives white.
    auto Dark2 = Geometry(Path(u"darken", LeftHalf), 100, 100);
    TktBitmapAgg B2(100, 100);
    NewDrawingMLBitmapRenderer(B2)->RenderMask(Dark2, {0, 0}, 1, 1, 1);
    EXPECT_EQ(At(B2, 25, 50), 0xFFFFFFFFu);
}

TEST(DrawingMLRender, TracedPathsGetAOnePixelLineInTheTraceColour) {
    auto Shape = Geometry(Path(u"none", LeftHalf), 100, 100);
    auto Style = std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(Shape)->GetPaintStyle();
    Style->SetAllowStroke(false);
    Style->SetTracePaths(true);
    Style->SetTraceColor(ShapeColorFromAlphaColor(0xFF00FF00));
    TktBitmapAgg Bitmap(110, 110);
    NewDrawingMLBitmapRenderer(Bitmap)->Render(Shape, {5, 5}, FillAndStroke, 1, 1);
    // A 1 px line on x = 5 covers half of two pixel columns.
    const uint32_t P = At(Bitmap, 5, 50);
    EXPECT_GT((P >> 8) & 0xFF, 0x40u);
    EXPECT_EQ(P & 0xFF00FF, 0u);
    EXPECT_EQ(At(Bitmap, 30, 50), 0u); // no fill
}

TEST(DrawingMLRender, TheHandleMatrixMapsEMUToTheDeviceAndBack) {
    const TMatrix M = TMatrix::CreateScaling(2, 3) * TMatrix::CreateTranslation(10, 20);
    TaeDrawingMLShapeFMXTransformMatrix T({10, 20}, M);
    float X = 1, Y = 1;
    T.TransformPointToDevice(X, Y);
    EXPECT_EQ((TPointF{X, Y}), (TPointF{12, 23}));
    T.TransformPointToShape(X, Y);
    EXPECT_EQ((TPointF{X, Y}), (TPointF{1, 1}));
    X = 1, Y = 1;
    T.TransformDistanceToDevice(X, Y);
    EXPECT_EQ((TPointF{X, Y}), (TPointF{2, 3}));
    T.TransformDistanceToShape(X, Y);
    EXPECT_EQ((TPointF{X, Y}), (TPointF{1, 1}));
    X = 5, Y = 5;
    T.TransformSizeToDevice(X, Y);
    EXPECT_EQ((TPointF{X, Y}), (TPointF{10, 15}));
    EXPECT_EQ(T.Transform_GetOrigin(), (TPointF{10, 20}));
    // A singular matrix inverts to the identity.
    TaeDrawingMLShapeFMXTransformMatrix S({0, 0}, TMatrix::CreateScaling(0, 0));
    X = 4, Y = 5;
    S.TransformPointToShape(X, Y);
    EXPECT_EQ((TPointF{X, Y}), (TPointF{4, 5}));
}

TEST(DrawingMLRender, WithoutDrawingMLOrAStartThereIsNoRender) {
    auto Arc = Geometry(Path(u"norm", u"<arcTo wR=\"10\" hR=\"10\" stAng=\"0\" swAng=\"5400000\"/>"), 10, 10);
    EXPECT_THROW(NewDrawingMLMemRenderer(10, 10)->Render(Arc, AllLayers), EktDrawingMLException);
    // An empty target draws nothing and says so; measuring needs no pixels.
    auto Shape = Geometry(Path(u"norm", LeftHalf), 10, 10);
    TktBitmapAgg Empty;
    try {
        NewDrawingMLBitmapRenderer(Empty)->Render(Shape, AllLayers);
        FAIL();
    } catch (const EktDrawingMLException& E) {
        EXPECT_STREQ(E.what(), "Unable to begin scene on canvas");
    }
    EXPECT_EQ(NewDrawingMLBitmapRenderer(Empty)->Calculate(Shape, {0, 0}, 1, 1).Right, 7);
}

TEST(DrawingMLRender, ALineToTheCurrentPointOrACloseAfterAMoveRecordsNothing) {
    auto Shape =
        Geometry(Path(u"norm", u"<moveTo><pt x=\"0\" y=\"0\"/></moveTo><lnTo><pt x=\"0\" y=\"0\"/></lnTo>"
                               u"<lnTo><pt x=\"50\" y=\"0\"/></lnTo><lnTo><pt x=\"50\" y=\"50\"/></lnTo>"
                               u"<close/><moveTo><pt x=\"10\" y=\"10\"/></moveTo><close/>"),
                 100, 100);
    auto T = NewShapeTransformer(nullptr, nullptr, false, &NewShapeFMXMLPathExt);
    TktBitmapAgg Bitmap(100, 100);
    auto R = NewDrawingMLBitmapRenderer(Bitmap);
    R->SetTransformer(T);
    R->Render(Shape, {0, 0}, FillAndStroke, 1, 1);
    auto Ext = std::dynamic_pointer_cast<TktShapeFMXMLPathExt>(
        std::dynamic_pointer_cast<IktShapeTransformerPathExtSupport>(T)->GetPathExt(false));
    ASSERT_NE(Ext, nullptr);
    EXPECT_EQ(Ext->StepCount(), 3u); // two lines and the close
    EXPECT_EQ(Ext->PathCount(), 1u);
    // Each render makes a fresh extension.
    R->Render(Shape, {0, 0}, FillAndStroke, 1, 1);
    EXPECT_NE(std::dynamic_pointer_cast<IktShapeTransformerPathExtSupport>(T)->GetPathExt(false), Ext);
}

namespace {

constexpr uint32_t Red = 0xFFFF0000u;

// Fill only, in red, at 1:1 from the origin.
std::unique_ptr<TktBitmapAgg> Filled(const std::shared_ptr<IktShape>& Shape, int W, int H) {
    auto Style = DefaultShapePaintStyle();
    Style->SetFillColor(ShapeColorFromAlphaColor(Red));
    Style->SetAllowStroke(false);
    Style->SetAllowFill(true);
    SetShapePaintStyle(Shape, Style);
    auto Bitmap = std::make_unique<TktBitmapAgg>(W, H);
    NewDrawingMLBitmapRenderer(*Bitmap)->Render(Shape, {0, 0}, 1, 1, 1);
    return Bitmap;
}

std::shared_ptr<IktShape> Preset(std::u16string_view Name, std::u16string_view AdjustValues, float W,
                                 float H) {
    auto Shape = ShapeFromXML(
        u"<xml><DMLShape><prstGeom xmlns=\"http://schemas.openxmlformats.org/drawingml/2006/main\" prst=\"" +
        std::u16string(Name) + u"\"><avLst>" + std::u16string(AdjustValues) +
        u"</avLst></prstGeom></DMLShape></xml>");
    Shape->SetExtents({W, H});
    return Shape;
}

} // namespace

// A box with a round hole cut by a full turn against the box's direction, and a pie of no swing.
TEST(DrawingMLRender, AnArcDrawsItsSwingInItsDirectionAndNoSwingDrawsNothing) {
    auto Holed = Geometry(
        Path(u"norm", u"<moveTo><pt x=\"0\" y=\"0\"/></moveTo><lnTo><pt x=\"100\" y=\"0\"/></lnTo>"
                      u"<lnTo><pt x=\"100\" y=\"100\"/></lnTo><lnTo><pt x=\"0\" y=\"100\"/></lnTo>"
                      u"<close/><moveTo><pt x=\"25\" y=\"50\"/></moveTo>"
                      u"<arcTo wR=\"25\" hR=\"25\" stAng=\"10800000\" swAng=\"-21600000\"/><close/>"),
        100, 100);
    auto Box = Filled(Holed, 100, 100);
    EXPECT_EQ(At(*Box, 10, 10), Red);
    EXPECT_EQ(At(*Box, 50, 50), 0u); // the hole
    EXPECT_EQ(At(*Box, 50, 30), 0u);
    auto Pie = Geometry(Path(u"norm", u"<moveTo><pt x=\"0\" y=\"50\"/></moveTo>"
                                      u"<arcTo wR=\"50\" hR=\"50\" stAng=\"10800000\" swAng=\"0\"/>"
                                      u"<lnTo><pt x=\"50\" y=\"50\"/></lnTo><close/>"),
                        100, 100);
    auto None = Filled(Pie, 100, 100);
    EXPECT_EQ(At(*None, 50, 30), 0u);
    EXPECT_EQ(At(*None, 30, 50), 0u);
}

TEST(DrawingMLRender, FunnelAndArcPresetsDrawTheirOpeningAndTheirArcAtTheLimits) {
    if (!std::filesystem::exists(CR_PRESET_SHAPES_FILE))
        GTEST_SKIP() << "no preset catalogue (the libapache-poi-java package in .deps/)";
    TServiceScope<IktShapeDrawingMLPresetGeoms> Presets(
        TktShapeDrawingMLPresetGeoms::Create(KTStr::FromUTF8(CR_PRESET_SHAPES_FILE)));
    // The funnel's opening is the ellipse about (100, 50) of radii 90 and 40 inside its rim.
    auto Funnel = Filled(Preset(u"funnel", u"", 200, 200), 200, 200);
    EXPECT_EQ(At(*Funnel, 100, 5), Red);
    EXPECT_EQ(At(*Funnel, 100, 50), 0u);
    EXPECT_EQ(At(*Funnel, 40, 50), 0u);
    // The "arc" preset of a 200 px square from its first adjust value to its second.
    const auto Arc = [](const char* From, const char* To) {
        return Filled(Preset(u"arc",
                             u"<gd name=\"adj1\" fmla=\"val " + KTStr::FromUTF8(From) +
                                 u"\"/><gd name=\"adj2\" fmla=\"val " + KTStr::FromUTF8(To) + u"\"/>",
                             200, 200),
                      200, 200);
    };
    // From 359.99998 degrees over one unit: a speck, no ellipse, no pie.
    auto Speck = Arc("21599999", "0");
    EXPECT_EQ(At(*Speck, 100, 150), 0u);
    EXPECT_EQ(At(*Speck, 150, 110), 0u);
    // From 0 to the last unit before a turn: the whole pie but a hair.
    auto Almost = Arc("0", "21599999");
    EXPECT_EQ(At(*Almost, 100, 150), Red);
    EXPECT_EQ(At(*Almost, 150, 90), Red);
}

// Coordinates far past the bitmap (radii of 1e30, a path box of 1e-30 EMU) draw what shows of
// them, and soon: the curves are cut and their subdivision bounded before the rasteriser.
TEST(DrawingMLRender, HugeAndTinyCoordinatesDrawWhatShowsOfThem) {
    // A quarter of a circle of radius 1e30 rising from (50, 50), closed by its chord: a wedge
    // between the upright tangent and the chord at 45 degrees.
    auto Huge = Geometry(
        Path(u"norm", u"<moveTo><pt x=\"50\" y=\"50\"/></moveTo>"
                      u"<arcTo wR=\"1e30\" hR=\"1e30\" stAng=\"10800000\" swAng=\"5400000\"/><close/>"),
        100, 100);
    auto Wedge = Filled(Huge, 100, 100);
    EXPECT_EQ(At(*Wedge, 60, 20), Red);
    EXPECT_EQ(At(*Wedge, 40, 20), 0u);
    EXPECT_EQ(At(*Wedge, 60, 45), 0u);
    // A path box of 1e-30 EMU scales its points by 1e32 and more.
    auto Tiny = ShapeFromXML(
        u"<xml><DMLShape><custGeom xmlns=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
        u"<pathLst><path w=\"1e-30\" h=\"1e-30\"><moveTo><pt x=\"0\" y=\"0\"/></moveTo>"
        u"<cubicBezTo><pt x=\"1\" y=\"0\"/><pt x=\"1\" y=\"1\"/><pt x=\"0\" "
        u"y=\"1\"/></cubicBezTo><close/></path>"
        u"</pathLst></custGeom></DMLShape></xml>");
    Tiny->SetExtents({100, 100});
    auto Far = Filled(Tiny, 100, 100);
    EXPECT_EQ(At(*Far, 50, 50), Red);
}
