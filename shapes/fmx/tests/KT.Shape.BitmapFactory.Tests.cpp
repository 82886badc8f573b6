/*
 * Checks that shapes are measured, rasterised and drawn correctly, using small software bitmaps
 * whose pixels are read back. A shape is built from XML, measured into a bounds record, and the
 * record then fixes the bitmap's size, its placement and the origin that drawing uses. The tests
 * follow that path with rounding, clipping, the side cap and empty sizes, then compare single
 * pixels against opaque red fills and blue strokes. The last part flattens a curved shape into a
 * second shape and requires both to raster almost alike.
 */
#include "base/core/KT.SysUtils.h"
#include "graphics/canvas/KT.Bitmap.Agg.h"
#include "shapes/core/KT.Shape.Color.h"
#include "shapes/drawingml/KT.Shape.DrawingML.PaintStyle.h"
#include "shapes/drawingml/KT.Shape.DrawingML.Shape.h"
#include "shapes/fmx/KT.Shape.BitmapFactory.h"
#include "shapes/fmx/KT.Shape.FMX.DrawingMLRender.h"
#include "shapes/svg/KT.Shape.BVE.SVGObj.h"
#include "shapes/svg/KT.Shape.XML.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr TktShapeRenderLayers AllLayers = 7;

// A custom geometry of one path in a 100 x 100 box.
std::shared_ptr<IktShape> PathShape(std::u16string_view Commands, float W, float H, bool Stroke = false,
                                    std::u16string_view Fill = u"norm") {
    // The path's own box is 100 x 100 whatever W and H are, so its coordinates act as percentages
    // of the frame. With W = 200 and H = 100 the point (100, 100) lands at (200, 100).
    auto Shape = ShapeFromXML(
        u"<xml><DMLShape><custGeom xmlns=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
        u"<avLst/><gdLst/><ahLst/><cxnLst/><rect l=\"l\" t=\"t\" r=\"r\" b=\"b\"/><pathLst><path w=\"100\" "
        u"h=\"100\" "
        u"fill=\"" +
        std::u16string(Fill) + u"\">" + std::u16string(Commands) +
        u"</path></pathLst></custGeom></DMLShape></xml>");
    Shape->SetExtents({W, H});
    auto Style = DefaultShapePaintStyle();
    // Colours are alpha, red, green, blue from the top byte down: opaque red for the fill and
    // opaque blue for the stroke, so a pixel test can tell which of the two painted a spot.
    Style->SetFillColor(ShapeColorFromAlphaColor(0xFFFF0000));
    Style->SetStrokeColor(ShapeColorFromAlphaColor(0xFF0000FF));
    Style->SetStrokeSize(4);
    // The stroke size stays 4 even when Stroke is false; this switch alone decides whether a
    // stroke is drawn and whether it widens the bounds.
    Style->SetAllowStroke(Stroke);
    SetShapePaintStyle(Shape, Style);
    return Shape;
}

constexpr char16_t Box[] =
    u"<moveTo><pt x=\"0\" y=\"0\"/></moveTo><lnTo><pt x=\"100\" y=\"0\"/></lnTo>"
    u"<lnTo><pt x=\"100\" y=\"100\"/></lnTo><lnTo><pt x=\"0\" y=\"100\"/></lnTo><close/>";
// A horizontal line at half height, closed back onto itself. Its bounds have a width but no
// height, which yields a raster with one zero side.
constexpr char16_t Flat[] =
    u"<moveTo><pt x=\"0\" y=\"50\"/></moveTo><lnTo><pt x=\"100\" y=\"50\"/></lnTo><close/>";

// Counts how often its geometry is asked for: once to measure, once more for each render.
class TCountingShape final : public IktShape, public IktShapeDrawingMLSupport {
public:
    explicit TCountingShape(std::shared_ptr<IktShape> Inner) : FInner(std::move(Inner)) {}
    // Mutable because GetDrawingML is const and still has to count. Tests set it back to 0 after
    // measuring, so that a later value belongs to the call under test.
    mutable int Geometry = 0;
    TSizeF GetExtents() const override { return FInner->GetExtents(); }
    void SetExtents(TSizeF V) override { FInner->SetExtents(V); }
    float GetWidth() const override { return FInner->GetWidth(); }
    void SetWidth(float V) override { FInner->SetWidth(V); }
    float GetHeight() const override { return FInner->GetHeight(); }
    void SetHeight(float V) override { FInner->SetHeight(V); }
    bool GetDefinesTextRect() const override { return FInner->GetDefinesTextRect(); }
    TRectF GetTextRect() const override { return FInner->GetTextRect(); }
    bool IsEmpty() const override { return FInner->IsEmpty(); }
    // Answered here and not forwarded, unlike the other size and state queries.
    bool GetCanRenderLayers() const override { return true; }
    TSizeF DesignedDims() const override { return FInner->DesignedDims(); }
    std::shared_ptr<IktShapeDrawingML> GetDrawingML() const override {
        ++Geometry;
        return Support().GetDrawingML();
    }
    void SetPaintStyle(const std::shared_ptr<IktShapePaintStyle>& S) override { Support().SetPaintStyle(S); }
    std::shared_ptr<IktShapePaintStyle> GetPaintStyle() override { return Support().GetPaintStyle(); }

private:
    // The reference cast throws std::bad_cast when the inner shape has no DrawingML support, so
    // wrap only DrawingML shapes.
    IktShapeDrawingMLSupport& Support() const { return dynamic_cast<IktShapeDrawingMLSupport&>(*FInner); }
    std::shared_ptr<IktShape> FInner;
};

// Implements IktShape and none of the drawing interfaces. It claims a size of 10 x 10 and is not
// empty, so a refusal to draw it comes from its kind and not from its dimensions.
class TNoKindShape final : public IktShape {
public:
    TSizeF GetExtents() const override { return {10, 10}; }
    void SetExtents(TSizeF) override {}
    float GetWidth() const override { return 10; }
    void SetWidth(float) override {}
    float GetHeight() const override { return 10; }
    void SetHeight(float) override {}
    bool GetDefinesTextRect() const override { return false; }
    TRectF GetTextRect() const override { return {}; }
    bool IsEmpty() const override { return false; }
    bool GetCanRenderLayers() const override { return false; }
    TSizeF DesignedDims() const override { return {10, 10}; }
};

// Reads one 32-bit pixel. Rows are stepped by Pitch, which may exceed Width * 4, and memcpy avoids
// an unaligned read. X and Y are not checked against the bitmap, so callers must stay inside it.
uint32_t PixelAt(TktBitmap& Bitmap, int X, int Y) {
    TktBitmapData D;
    EXPECT_TRUE(Bitmap.Map(TMapAccess::Read, D));
    uint32_t P = 0;
    std::memcpy(&P, D.Data + Y * D.Pitch + X * 4, 4);
    Bitmap.Unmap(D);
    return P;
}

// Builds a record without a shape: the same rectangle serves as vector and fill bounds, and
// UpdateBoundsMulti derives the raster bounds, size, placement and internal origin. An empty
// Clipping means no clipping.
TktShapeBitmapFactoryRasterBounds Record(TRectF Vector, TRectF Clipping = {}, TPointF Origin = {}) {
    TktShapeBitmapFactoryRasterBounds B;
    B.ClientOrigin = Origin;
    B.ClientVectorBounds = Vector;
    B.ClientFillBounds = Vector;
    TktShapeBitmapFactory::UpdateBoundsMulti(B, Clipping);
    return B;
}

} // namespace

// Each side moves out by half a pixel and is then rounded outwards: 10.2 - 0.5 = 9.7 gives 9, and
// 30.1 + 0.5 = 30.6 gives 31. Clipping comes before the margin, so a clip edge at 20 gives 21. A
// side over 8100 is cut from its far end: from -1 it ends at 8099. NaN gives an empty raster, and
// huge values are held at 2^30 before the cap applies.
TEST(ShapeBitmapFactory, RasterBoundsRoundOutwardsWithAHalfPixelMarginClipAndCap) {
    struct Case {
        TRectF Vector, Clipping;
        TRect Raster;
        bool Clipped;
    };
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    const Case Cases[] = {
        {{10, 20, 30, 40}, {}, {9, 19, 31, 41}, false},
        {{10.2f, 20.7f, 30.1f, 40.0f}, {}, {9, 20, 31, 41}, false},
        {{10, 20, 30, 40}, {100, 100, 200, 200}, {0, 0, 0, 0}, true},
        {{10, 20, 30, 40}, {0, 0, 20, 100}, {9, 19, 21, 41}, true},
        {{0, 0, 10000, 50}, {}, {-1, -1, 8099, 51}, true},
        {{5, 0, 15, 20000}, {}, {4, -1, 16, 8099}, true},
        {{0, 0, 0, 0}, {}, {0, 0, 0, 0}, false},
        {{10.5f, 5, 110.5f, 5}, {}, {10, 5, 110, 5}, false}, // empty: rounded halves to even
        {{NaN, 0, 10, 10}, {}, {0, 0, 0, 0}, false},
        {{-1e30f, -1e30f, 1e30f, 1e30f},
         {},
         {-(1 << 30), -(1 << 30), -(1 << 30) + 8100, -(1 << 30) + 8100},
         true},
    };
    for (const Case& C : Cases) {
        const auto B = Record(C.Vector, C.Clipping);
        EXPECT_EQ(B.ClientRasterBounds.Left, C.Raster.Left) << C.Vector.Left;
        EXPECT_EQ(B.ClientRasterBounds.Top, C.Raster.Top) << C.Vector.Left;
        EXPECT_EQ(B.ClientRasterBounds.Right, C.Raster.Right) << C.Vector.Left;
        EXPECT_EQ(B.ClientRasterBounds.Bottom, C.Raster.Bottom) << C.Vector.Left;
        EXPECT_EQ(B.BitmapClipped, C.Clipped) << C.Vector.Left;
        // Holds for all rows, including the 1e30 one, since a bitmap is allocated from this size.
        EXPECT_LE(B.BitmapSize.cx, ShapeRasterMaxSide);
        EXPECT_LE(B.BitmapSize.cy, ShapeRasterMaxSide);
    }
    // Raster bounds (9, 20, 31, 41) give a size of 22 x 21. The internal origin is the client
    // origin minus the placement: 12.5 - 9 = 3.5 and 25.25 - 20 = 5.25.
    const auto B = Record({10.2f, 20.7f, 30.1f, 40.0f}, {}, {12.5f, 25.25f});
    EXPECT_EQ(B.BitmapSize, (TktShapeBitmapSize{22, 21}));
    EXPECT_EQ(B.ClientBitmapPlacement, (TPoint{9, 20}));
    EXPECT_FLOAT_EQ(B.BitmapInternalOrigin.X, 3.5f);
    EXPECT_FLOAT_EQ(B.BitmapInternalOrigin.Y, 5.25f);
}

TEST(ShapeBitmapFactory, ARasterWithOneZeroSideDrawsNothing) {
    auto Counting = std::make_shared<TCountingShape>(PathShape(Flat, 100, 100));
    const auto RB = TktShapeBitmapFactory::GetBoundsMulti(Counting, {0, 0}, {}, nullptr, 1, 1);
    // The line's bounds (0, 50, 100, 50) are empty, so they are rounded without the half-pixel
    // margin and the height stays 0 while the width is 100.
    EXPECT_EQ(RB.BitmapSize, (TktShapeBitmapSize{100, 0}));
    TktBitmapAgg Bitmap(4, 4);
    Counting->Geometry = 0;
    TktShapeBitmapFactory::RenderShapeAndSizeBitmap(RB, Counting, Bitmap, false, AllLayers, nullptr);
    // A count of 0 shows that rendering stopped before it asked for the geometry. The 4 x 4 bitmap
    // is still resized, and to 0 on both sides although the record's width is 100.
    EXPECT_EQ(Counting->Geometry, 0);
    EXPECT_EQ(Bitmap.Width(), 0);
    EXPECT_EQ(Bitmap.Height(), 0);

    TktBitmapAgg Fit(50, 50);
    Counting->Geometry = 0;
    TktShapeBitmapFactory::RenderShapeFit(Counting, Fit, true);
    EXPECT_EQ(Counting->Geometry, 1); // measured, never drawn
}

// The size check must come before the resize, so a refused size leaves the 3 x 3 bitmap as it was.
// 8101 is one past the cap; a negative side is refused too.
TEST(ShapeBitmapFactory, NoBitmapIsSizedFromAnUncheckedSize) {
    TktBitmapAgg Bitmap(3, 3);
    for (TktShapeBitmapSize Size : {TktShapeBitmapSize{8101, 1}, {1, 9000}, {-1, 5}, {9000, 9000}}) {
        EXPECT_THROW(TktShapeBitmapFactory::SizeBitmap(Bitmap, Size), Exception);
        EXPECT_EQ(Bitmap.Width(), 3);
    }
    // A record forged past the cap.
    auto RB = Record({0, 0, 10, 10});
    // The record is a plain struct that callers can change after it was computed. Here a valid 12
    // x 12 size is overwritten, which shows that rendering checks the size again and does not rely
    // on UpdateBoundsMulti.
    RB.BitmapSize = {9000, 9000};
    EXPECT_THROW(TktShapeBitmapFactory::RenderShapeAndSizeBitmap(RB, PathShape(Box, 10, 10), Bitmap, false,
                                                                 AllLayers, nullptr),
                 Exception);
    EXPECT_EQ(Bitmap.Width(), 3);
    // A shape far wider than the cap gets a capped bitmap.
    auto Wide = PathShape(Box, 10000, 20);
    TktBitmapAgg Big;
    TktShapeBitmapFactory::RenderShapeAndSizeBitmap(Wide, {0, 0}, Big, false, AllLayers, nullptr, 1, 1);
    EXPECT_EQ(Big.Width(), ShapeRasterMaxSide);
    // The height is not affected by the cap on the width: 20 pixels run from -1 to 21 after margin
    // and rounding, which is 22.
    EXPECT_EQ(Big.Height(), 22);
}

TEST(ShapeBitmapFactory, DrawsFillStrokeAndMaskAtThePlacement) {
    auto Shape = PathShape(Box, 20, 10, true);
    // The 20 x 10 box at (100, 50) has fill bounds (100, 50, 120, 60) and, with the stroke, vector
    // bounds (98, 48, 122, 62). The raster is then (97, 47, 123, 63), hence 26 x 16 below.
    const auto RB = TktShapeBitmapFactory::GetBoundsMulti(Shape, {100, 50}, {}, nullptr, 1, 1);
    // The stroke of 4 pixels reaches 2 beyond the box on every side.
    EXPECT_FLOAT_EQ(RB.ClientVectorBounds.Left, 98);
    EXPECT_FLOAT_EQ(RB.ClientVectorBounds.Bottom, 62);
    EXPECT_FLOAT_EQ(RB.ClientFillBounds.Left, 100);
    TktBitmapAgg Bitmap;
    const TPoint At =
        TktShapeBitmapFactory::RenderShapeAndSizeBitmap(RB, Shape, Bitmap, false, AllLayers, nullptr);
    EXPECT_EQ(At, (TPoint{97, 47}));
    EXPECT_EQ(Bitmap.Width(), 26);
    EXPECT_EQ(Bitmap.Height(), 16);
    // Bitmap pixels are client pixels less the placement (97, 47): (13, 8) is client (110, 55),
    // the middle of the box, and (3, 8) is client (100, 55), on its left edge.
    EXPECT_EQ(PixelAt(Bitmap, 13, 8), 0xFFFF0000u); // fill
    EXPECT_EQ(PixelAt(Bitmap, 3, 8), 0xFF0000FFu);  // stroke on the left edge
    EXPECT_EQ(PixelAt(Bitmap, 0, 0), 0u);           // margin
    TktBitmapAgg Mask;
    TktShapeBitmapFactory::RenderShapeAndSizeBitmap(RB, Shape, Mask, true, AllLayers, nullptr);
    // The mask shows coverage and not colour, so the red fill and the blue stroke both come out as
    // opaque white.
    EXPECT_EQ(PixelAt(Mask, 13, 8), 0xFFFFFFFFu);
    EXPECT_EQ(PixelAt(Mask, 3, 8), 0xFFFFFFFFu);
    // A clipping that misses the shape sizes the bitmap to nothing.
    auto Off = RB;
    // Only the clipping changes; the vector bounds in the copied record are used again, and
    // nothing is left of them inside (0, 0, 10, 10).
    TktShapeBitmapFactory::UpdateBoundsMulti(Off, {0, 0, 10, 10});
    EXPECT_TRUE(Off.BitmapClipped);
    TktShapeBitmapFactory::RenderShapeAndSizeBitmap(Off, Shape, Bitmap, false, AllLayers, nullptr);
    EXPECT_EQ(Bitmap.Width(), 0);
}

// A 200 x 100 shape in a 100 x 100 bitmap is scaled by 0.5 to 100 x 50. Centred it covers y from
// 25 to 75, so rows 10 and 90 stay clear; at the top left it covers y from 0 to 50, so row 10 is
// red and row 60 is clear.
TEST(ShapeBitmapFactory, FitCentresTheShapeOrKeepsItTopLeft) {
    for (bool Center : {true, false}) {
        auto Shape = PathShape(Box, 200, 100);
        TktBitmapAgg Bitmap(100, 100);
        Bitmap.Clear(0);
        TktShapeBitmapFactory::RenderShapeFit(Shape, Bitmap, Center);
        if (Center) {
            EXPECT_EQ(PixelAt(Bitmap, 50, 50), 0xFFFF0000u);
            EXPECT_EQ(PixelAt(Bitmap, 50, 10), 0u);
            EXPECT_EQ(PixelAt(Bitmap, 50, 90), 0u);
        } else {
            EXPECT_EQ(PixelAt(Bitmap, 50, 10), 0xFFFF0000u);
            EXPECT_EQ(PixelAt(Bitmap, 50, 60), 0u);
        }
    }
    // A shape of no width draws nothing and raises nothing.
    TktBitmapAgg Bitmap(10, 10);
    TktShapeBitmapFactory::RenderShapeFit(PathShape(Box, 0, 10), Bitmap, true);
}

TEST(ShapeBitmapFactory, DrawsOntoACanvasAtThePlacement) {
    TktBitmapAgg Target(64, 64);
    Target.Clear(0);
    auto Canvas = Target.CanvasClass()->CreateCanvas(Target);
    // Drawing has to lie between BeginScene and EndScene, and the target's pixels are read after
    // the scene has ended.
    ASSERT_TRUE(Canvas->BeginScene());
    const TPoint At = TktShapeBitmapFactory::RenderShapeToCanvas(
        PathShape(Box, 20, 20), *Canvas, TRect{0, 0, 64, 64}, {10, 10}, false, AllLayers, nullptr, 1, 1);
    // This overload fits the shape into the given rectangle and returns that rectangle's corner
    // without a margin. The call above places the shape by origin and returns the raster's corner,
    // 10 - 0.5 rounded down to 9.
    EXPECT_EQ(
        TktShapeBitmapFactory::RenderShapeToCanvas(PathShape(Box, 20, 20), *Canvas, TRect{40, 40, 60, 60}),
        (TPoint{40, 40}));
    // An empty rectangle is no error; the call returns (0, 0).
    EXPECT_EQ(TktShapeBitmapFactory::RenderShapeToCanvas(PathShape(Box, 20, 20), *Canvas, TRect{}),
              (TPoint{}));
    Canvas->EndScene();
    EXPECT_EQ(At, (TPoint{9, 9}));
    EXPECT_EQ(PixelAt(Target, 20, 20), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(Target, 50, 50), 0xFFFF0000u);
    // Lies between the first box, which covers 10 to 30, and the second, which covers 40 to 60.
    EXPECT_EQ(PixelAt(Target, 35, 35), 0u);
}

TEST(ShapeBitmapFactory, ValidateShapeReportsTheRenderersMessage) {
    // Starts non-empty so that the check below proves a successful validation clears the text.
    std::u16string Error = u"x";
    EXPECT_TRUE(TktShapeBitmapFactory::ValidateShape(PathShape(Box, 10, 10), Error));
    EXPECT_EQ(Error, u"");
    EXPECT_FALSE(TktShapeBitmapFactory::ValidateShape(
        PathShape(u"<moveTo><pt x=\"nope\" y=\"0\"/></moveTo>", 10, 10), Error));
    EXPECT_NE(Error, u"");
    EXPECT_FALSE(TktShapeBitmapFactory::ValidateShape(std::make_shared<TNoKindShape>(), Error));
    EXPECT_EQ(Error, u"No memory renderer available for this shape.");
    TktBitmapAgg Bitmap(4, 4);
    try {
        // ValidateShape reports an unsupported kind through its result and message, while
        // rendering the same shape raises. ADD_FAILURE catches the case where no exception
        // arrives.
        TktShapeBitmapFactory::RenderShape(std::make_shared<TNoKindShape>(), Bitmap, {}, false, AllLayers,
                                           nullptr, 1, 1);
        ADD_FAILURE();
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), u"Unsupported shape.");
    }
}

TEST(ShapeBitmapFactory, SVGShapesMeasureTheirFrameAndDrawStretched) {
    auto Shape = ShapeFromXML(SVGToShapeXML(
        u"<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\" width=\"10\" height=\"10\">"
        u"<rect width=\"10\" height=\"10\" fill=\"#00ff00\"/></svg>"));
    // The square 10 x 10 view box has to fill a 40 x 20 frame, so the picture is stretched by
    // different factors in x and y.
    Shape->SetExtents({40, 20});
    TktBitmapAgg Bitmap;
    const TPoint At = TktShapeBitmapFactory::RenderShapeAndSizeBitmap(Shape, {0, 0}, Bitmap, false, AllLayers,
                                                                      nullptr, 2, 1);
    EXPECT_EQ(At, (TPoint{-1, -1}));
    // The scale of 2 makes the frame 80 x 40, and the margin adds one pixel on each side: 82 x 42,
    // placed at (-1, -1).
    EXPECT_EQ(Bitmap.Width(), 82);
    EXPECT_EQ(Bitmap.Height(), 42);
    // With its proportions kept and centred, the square would span x from 20 to 60 and leave this
    // pixel clear, so green here proves the stretch.
    EXPECT_EQ(PixelAt(Bitmap, 70, 35), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(Bitmap, 0, 0), 0u);
    // Only DrawingML shapes record their paths for editing.
    EXPECT_EQ(TktShapeBitmapFactory::GetPathExtFactoryProcForShape(Shape), nullptr);
    // The returned procedure is a factory with an out parameter: it fills Ext with a new path
    // extension of the type the DrawingML renderer feeds.
    const auto Proc = TktShapeBitmapFactory::GetPathExtFactoryProcForShape(PathShape(Box, 10, 10));
    ASSERT_NE(Proc, nullptr);
    std::shared_ptr<IktShapeTransformerPathExt> Ext;
    Proc(Ext);
    EXPECT_TRUE(std::dynamic_pointer_cast<TktShapeFMXMLPathExt>(Ext));
}

namespace {

// Renders at scale 1 from the origin and returns the pixels row by row. At and Size are returned
// too, since the list alone doesn't tell a 2 x 3 raster from a 3 x 2 one.
std::vector<uint32_t> Pixels(const std::shared_ptr<IktShape>& Shape, TPoint& At, TktShapeBitmapSize& Size) {
    TktBitmapAgg Bitmap;
    At = TktShapeBitmapFactory::RenderShapeAndSizeBitmap(Shape, {0, 0}, Bitmap, false, AllLayers, nullptr, 1,
                                                         1);
    Size = {Bitmap.Width(), Bitmap.Height()};
    std::vector<uint32_t> Out;
    for (int y = 0; y < Bitmap.Height(); ++y)
        for (int x = 0; x < Bitmap.Width(); ++x)
            Out.push_back(PixelAt(Bitmap, x, y));
    return Out;
}

} // namespace

TEST(ShapeFlatten, TheFlattenedGeometryDrawsTheSameOutline) {
    // A curve and an arc, which arrive in the target as cubic curves.
    auto Source =
        PathShape(u"<moveTo><pt x=\"0\" y=\"50\"/></moveTo><arcTo wR=\"50\" hR=\"50\" stAng=\"10800000\" "
                  u"swAng=\"10800000\"/><cubicBezTo><pt x=\"100\" y=\"100\"/><pt x=\"0\" y=\"100\"/>"
                  u"<pt x=\"0\" y=\"50\"/></cubicBezTo><close/>",
                  40, 30, true);
    auto Target = NewEmptyValidMLShape();
    Target->SetExtents({40, 30});
    // Both shapes need the same fill, stroke and stroke width, or the pixel comparison would
    // measure the style and not the outline.
    SetShapePaintStyle(Target, GetShapePaintStyle(Source));
    const auto Flatten = TktShapeFlattenFactory::NewDrawingMLShapeToDrawingMLShape();
    // Each call makes a new object, so two flattenings share no state.
    EXPECT_NE(Flatten, TktShapeFlattenFactory::NewDrawingMLShapeToDrawingMLShape());
    const TRectF Written = Flatten->RenderToDrawingMLShape(Source, Target, false, 0, 0, 1);
    // The result is in EMU, 9525 to a pixel. The curve starts at y = 50 with control points at y =
    // 100, so it reaches 50 + 0.75 * 50 = 87.5 of 100, which is the 0.875 below.
    EXPECT_NEAR(Written.Right, 40 * 9525, 40);
    EXPECT_NEAR(Written.Bottom, 0.875 * 30 * 9525, 40); // the curve reaches 3/4 of its control depth
    TPoint A1, A2;
    TktShapeBitmapSize S1, S2;
    const auto P1 = Pixels(Source, A1, S1);
    const auto P2 = Pixels(Target, A2, S2);
    EXPECT_EQ(A1, A2);
    EXPECT_EQ(S1, S2);
    // Stops the test here on a mismatch, because the loop below indexes both lists by the size of
    // the first.
    ASSERT_EQ(P1.size(), P2.size());
    size_t Different = 0;
    for (size_t i = 0; i < P1.size(); ++i)
        Different += P1[i] != P2[i];
    // Up to one pixel in a hundred may differ, as the arc was replaced by cubic curves and edge
    // pixels can round differently.
    EXPECT_LE(Different, P1.size() / 100);

    // The same object also offers its fills as polygons through a second interface. A path with
    // fill "none" yields no polygon, even when it is stroked.
    auto Polygons = std::dynamic_pointer_cast<IktShapeRenderFillsToPolygonsSupport>(Flatten);
    ASSERT_TRUE(Polygons);
    EXPECT_EQ(Polygons->RenderFillsToPolygons(Source).size(), 1u);
    EXPECT_TRUE(Polygons->RenderFillsToPolygons(PathShape(Box, 10, 10, true, u"none")).empty());
}

// An arc gives radii and angles but no centre; its position follows from the current point, and no
// moveTo has set one here.
TEST(ShapeFlatten, AnArcCannotBeginAPath) {
    std::u16string Error;
    EXPECT_FALSE(TktShapeBitmapFactory::ValidateShape(
        PathShape(u"<arcTo wR=\"50\" hR=\"50\" stAng=\"0\" swAng=\"5400000\"/>", 10, 10), Error));
    EXPECT_EQ(Error, u"Invalid geometry: ArcTo cannot begin a path.");
}
