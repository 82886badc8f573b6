/*
 * Paints the border and handles of a transformed shape into an in-memory bitmap, then checks
 * single pixels, the measured bounds or a stored reference image. TScene ties the pieces together:
 * it places a box shape through a real transformer, adds three fixed inside handles and runs the
 * border painter before the handle painter over one shared bounds rectangle. The look can be
 * changed between building a scene and painting it, since the painters read it from the
 * transformer. Path snapping, an unknown handle kind and a transformer that lacks the handle
 * interfaces are tested by calling the painters directly.
 */
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Utf8.h"
#include "graphics/canvas/KT.Bitmap.Agg.h"
#include "shapes/core/KT.Shape.Color.h"
#include "shapes/core/KT.Shape.HandleVisibleProps.h"
#include "shapes/transform/KT.Shape.FMX.HandleRender.h"
#include "shapes/transform/KT.Shape.Transformer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace {

// A shape that is nothing but a size: extents, width, height and designed size all read FSize, so
// they cannot disagree after one of the setters runs.
class TBoxShape final : public IktShape {
public:
    TBoxShape(float W, float H) : FSize{W, H} {}
    TSizeF GetExtents() const override { return FSize; }
    void SetExtents(TSizeF Value) override { FSize = Value; }
    float GetWidth() const override { return FSize.Width; }
    void SetWidth(float Value) override { FSize.Width = Value; }
    float GetHeight() const override { return FSize.Height; }
    void SetHeight(float Value) override { FSize.Height = Value; }
    bool GetDefinesTextRect() const override { return false; }
    TRectF GetTextRect() const override { return {}; }
    bool IsEmpty() const override { return false; }
    bool GetCanRenderLayers() const override { return true; }
    TSizeF DesignedDims() const override { return FSize; }

private:
    TSizeF FSize;
};

// An inside handle fixed at one point, whose move calls do nothing. Its coordinates are device
// pixels: the handle built at (35, 45) is expected at pixel (35, 45), although the shape's origin
// is (20, 30).
class TPointHandle final : public IktShapeAdjustmentHandle {
public:
    // Without LineTo the line end stays at (0, 0), which is also a valid position, so GetHasLineTo
    // is what tells the two cases apart.
    TPointHandle(TPointF P, TktShapeRenderHandleStyle Style, bool LineTo = false, TPointF To = {})
        : FP(P), FTo(To), FStyle(Style), FLineTo(LineTo) {}
    // The full width, not the half: a handle at X = 35 runs from 31 to 39, which is why its left
    // line is looked for in pixel column 31.
    float GetSize() const override { return 8; }
    float GetX() const override { return FP.X; }
    float GetY() const override { return FP.Y; }
    TPointF GetXY() const override { return FP; }
    float GetLineToX() const override { return FTo.X; }
    float GetLineToY() const override { return FTo.Y; }
    bool GetHasLineTo() const override { return FLineTo; }
    TktShapeRenderHandleStyle GetHandleStyle() const override { return FStyle; }
    TktShapeRenderHandleMovement GetHandleMovement() const override {
        return TktShapeRenderHandleMovement::srhmInsideAdjustHandle;
    }
    TktShapeHandleKind GetHandleKind() const override { return TktShapeHandleKind::hskInternal; }
    TCursor GetCursor() const override { return -21; }
    bool GetCanDeletePoint() const override { return false; }
    TPointF GetShapeOrigin() const override { return {}; }
    void TransformerMoveX(float) override {}
    void TransformerMoveY(float) override {}
    void TransformerMoveXY(float, float) override {}

private:
    TPointF FP, FTo;
    TktShapeRenderHandleStyle FStyle;
    bool FLineTo;
};

// A 60 x 40 shape at (20, 30), zoom 1, its own handle look; one polar guide point, one plain
// point and one control point with its line.
struct TScene {
    // Both callbacks and the path extension factory are null, as these tests paint and never drag
    // a handle.
    std::shared_ptr<IktShapeTransformer> T = NewShapeTransformer(nullptr, nullptr, false, nullptr);
    std::shared_ptr<IktShapeAdjustmentHandleVisibleProperties> Props = NewHandleVisibleProperties();
    // Large enough for everything in the scene: the shape ends at (80, 70) and the control line at
    // (95, 90). Tests count a pixel value of 0 as untouched.
    TktBitmapAgg Bitmap{120, 100};
    TScene() {
        // The transformer keeps this same object, so a colour set later through Props shows in the
        // next Paint. Pointing Props at another object has no effect until this call is repeated.
        T->SetHandleVisibleProperties(Props);
        // Puts the corners at (20, 30) and (80, 70) and the centre at (50, 50); the expected pixel
        // positions in the tests follow from these numbers.
        T->InitShape(std::make_shared<TBoxShape>(60, 40), {20, 30}, 1);
        // The factory returns the general interface, while the inside handles belong to a sibling
        // interface of the same object, hence the cast across. Handles added to the returned list
        // are the ones the painter finds.
        auto List = std::dynamic_pointer_cast<IktShapeInsideAdjustHandles>(T)->InsideAdjustHandles();
        List->AddHandle(std::make_shared<TPointHandle>(TPointF{35, 45}, TktShapeRenderHandleStyle::srhsRA));
        List->AddHandle(std::make_shared<TPointHandle>(TPointF{50, 55}, TktShapeRenderHandleStyle::srhsXY));
        // Same style as the handle before it, so the line is the difference between the two: with
        // it the point is filled as a control point, without it as a guide point.
        List->AddHandle(std::make_shared<TPointHandle>(TPointF{65, 45}, TktShapeRenderHandleStyle::srhsXY,
                                                       true, TPointF{95, 90}));
    }
    // Returns the union of what both painters covered. The canvas lives only for this call, so it
    // is gone before At maps the bitmap.
    TRectF Paint(bool MeasureOnly) {
        TktShapeCanvas Canvas(Bitmap);
        EXPECT_TRUE(Canvas.BeginScene());
        // Starts empty, and the painters must take that as nothing measured yet; if (0, 0) were
        // merged in, Left would come out as 0 instead of 15.5.
        TRectF Bounds;
        PaintShapeBorder(Canvas, T, MeasureOnly, Bounds);
        PaintAdjustHandles(Canvas, T, MeasureOnly, Bounds);
        return Bounds;
    }
    // Reads one pixel as 0xAARRGGBB. Pitch counts bytes per row and may exceed Width * 4, so the
    // row offset must use it. The map check is an EXPECT because a fatal assertion cannot be used
    // in a function that returns a value.
    uint32_t At(int X, int Y) {
        TktBitmapData D;
        EXPECT_TRUE(Bitmap.Map(TMapAccess::Read, D));
        uint32_t P = 0;
        std::memcpy(&P, D.Data + Y * D.Pitch + X * 4, 4);
        Bitmap.Unmap(D);
        return P;
    }
};

constexpr uint32_t Black = 0xFF000000, White = 0xFFFFFFFF, Yellow = 0xFFFFFF00, Grey = 0xFF808080;

// Per channel within Tolerance; the number of pixels off.
int PixelsOff(TktBitmap& A, TktBitmap& B, int Tolerance) {
    // Both bitmaps are walked with the dimensions of A, so B must be at least as large; the caller
    // checks the width before calling.
    TktBitmapData DA, DB;
    EXPECT_TRUE(A.Map(TMapAccess::Read, DA));
    EXPECT_TRUE(B.Map(TMapAccess::Read, DB));
    int Off = 0;
    for (int Y = 0; Y < DA.Height; ++Y)
        for (int X = 0; X < DA.Width * 4; X += 4)
            for (int C = 0; C < 4; ++C)
                if (std::abs(int(DA.Data[Y * DA.Pitch + X + C]) - int(DB.Data[Y * DB.Pitch + X + C])) >
                    Tolerance) {
                    // Leaving the channel loop at the first difference counts a pixel once,
                    // however many of its channels are off.
                    ++Off;
                    break;
                }
    A.Unmap(DA);
    B.Unmap(DB);
    return Off;
}

} // namespace

TEST(ShapeHandlePaint, DefaultLookMatchesTheGolden) {
    TScene S;
    // Swaps the scene's own look for the default one, which has to be handed to the transformer
    // again to be painted.
    S.Props = DefaultHandleVisibleProperties();
    S.T->SetHandleVisibleProperties(S.Props);
    S.Paint(false);
    // Sizing handles white squares, the rotation handle a white circle, inside points yellow,
    // control points white, all with black lines; the frame grey; lines on whole pixels.
    EXPECT_EQ(S.At(20, 30), White);
    // The handle starts at 20 - 4 = 16; moved by half a pixel, its line of width 1 fills column 16
    // exactly and stays pure black.
    EXPECT_EQ(S.At(16, 30), Black); // the left line of the top-left handle
    EXPECT_EQ(S.At(35, 30), Grey);  // the frame between two handles
    EXPECT_EQ(S.At(50, 10), White); // the rotation handle
    EXPECT_EQ(S.At(35, 45), Yellow);
    EXPECT_EQ(S.At(50, 55), Yellow);
    EXPECT_EQ(S.At(65, 45), White);
    EXPECT_EQ(S.At(5, 90), 0u);
    const std::filesystem::path Golden = CR_HANDLE_GOLDEN_DIR "/ShapeHandlePaint_DefaultLook.png";
    // With the variable set, to whatever value, the reference image is rewritten from this run
    // first, so the comparison below then reads back what was just saved.
    if (std::getenv("CR_UPDATE_GOLDENS"))
        S.Bitmap.SaveToFile(KTStr::FromUTF8(Golden.string()));
    auto Expected = TktBitmapAgg::CreateFromFile(KTStr::FromUTF8(Golden.string()));
    // Fatal on purpose: PixelsOff would index the reference image with the wrong dimensions if the
    // widths differed.
    ASSERT_EQ(Expected->Width(), 120);
    EXPECT_EQ(PixelsOff(S.Bitmap, *Expected, 2), 0);
}

TEST(ShapeHandlePaint, MeasuringDrawsNothingAndCoversEveryHandle) {
    TScene S;
    const TRectF B = S.Paint(true);
    // Samples every third pixel in both directions and stops at the first one painted.
    for (int Y = 0; Y < 100; Y += 3)
        for (int X = 0; X < 120; X += 3)
            ASSERT_EQ(S.At(X, Y), 0u) << X << "," << Y;
    // Top-left handle from 16.5 less the line width; the rotation circle reaches 10 - 8 + 0.5 - 1;
    // the bottom-right handle 80 + 4.5 + 1. The control line's far end is not measured.
    EXPECT_FLOAT_EQ(B.Left, 15.5f);
    EXPECT_FLOAT_EQ(B.Top, 1.5f);
    EXPECT_FLOAT_EQ(B.Right, 85.5f);
    EXPECT_FLOAT_EQ(B.Bottom, 75.5f);
}

TEST(ShapeHandlePaint, TheHandleSetDecidesWhatIsPainted) {
    TScene S;
    // Replaces the whole set with a single bit, so the frame, the sizing handles and the inside
    // handles all drop out together.
    S.T->SetSupportHandles(TransformerHandleBit(TktShapeTransformerHandle::stfRotation));
    S.Paint(false);
    EXPECT_EQ(S.At(50, 10), White);
    EXPECT_EQ(S.At(35, 30), 0u); // no frame
    EXPECT_EQ(S.At(20, 30), 0u); // no sizing handle
    EXPECT_EQ(S.At(35, 45), 0u); // no inside handle

    TScene Inside;
    Inside.T->SetSupportHandles(TransformerHandleBit(TktShapeTransformerHandle::stfInsideAdjust));
    // The inside bit is on but the list is emptied, so there is nothing to paint and the bounds
    // must stay empty too.
    std::dynamic_pointer_cast<IktShapeInsideAdjustHandles>(Inside.T)->ClearInsideAdjustHandles();
    TRectF B = Inside.Paint(false);
    EXPECT_EQ(B.Width(), 0);
    // This pixel lies on the control line, on the right side of the frame and inside the
    // bottom-right handle, so 0 rules out all three.
    EXPECT_EQ(Inside.At(80, 67), 0u);
}

// A clear fill leaves a point's outline in place, while a sizing handle with both fill and line
// clear vanishes. The bounds do not depend on colour: Left is the same 15.5 as in the measuring
// test.
TEST(ShapeHandlePaint, ClearColoursAreNotDrawnButStillMeasured) {
    TScene S;
    S.Props->SetPointFillColor(ShapeColorFromRGBA(0, 0, 0, 0));
    S.Props->SetOuterOuterFillColor(ShapeColorFromRGBA(0, 0, 0, 0));
    S.Props->SetOuterStrokeColor(ShapeColorFromRGBA(0, 0, 0, 0));
    S.Props->SetOuterBoundsLineColor(ShapeColorFromRGBA(0, 0, 0, 0));
    const TRectF B = S.Paint(false);
    EXPECT_EQ(S.At(35, 45), 0u);    // only outlined
    EXPECT_EQ(S.At(31, 45), Black); // its left line
    EXPECT_EQ(S.At(20, 30), 0u);    // sizing handles not drawn at all
    EXPECT_EQ(S.At(16, 30), 0u);
    EXPECT_FLOAT_EQ(B.Left, 15.5f);
    // Halfway along the line from (65, 45) to (95, 90): X = 80 gives Y = 45 + 22.5 = 67.5, inside
    // pixel row 67. The outer colours must be clear here, or the bottom-right handle, from 76 to
    // 84 across, would cover it.
    const uint32_t Line = S.At(80, 67); // on the control line: red, partly covered
    EXPECT_GT((Line >> 16) & 0xFF, 0u);
    // The low 16 bits are green and blue; partial coverage weakens red but must not bring in
    // either of them.
    EXPECT_EQ(Line & 0xFFFF, 0u);
}

TEST(ShapeHandlePaint, OddLinesOnAnIdentityCanvasSnapToPixelCentres) {
    struct TCase {
        float Width;
        bool Scaled;
        float Shift;
    };
    // A line of width 1 centred on X = 10 would half cover columns 9 and 10; at 10.5 it fills
    // column 10. The fractional widths guard the oddness test: cutting 3.5 down to 3, or rounding
    // 2.5 up to 3, would wrongly shift the path. The last case has an odd width but a scaled
    // canvas, where no shift is expected.
    const TCase Cases[] = {{1, false, 0.5f}, {3, false, 0.5f}, {2, false, 0},
                           {2.5f, false, 0}, {3.5f, false, 0}, {1, true, 0}};
    for (const TCase& C : Cases) {
        // Needs no bitmap, as snapping draws nothing; the path is changed in place and read back
        // below.
        TktShapeCanvas Canvas;
        if (C.Scaled)
            Canvas.SetMatrix(TMatrix::CreateScaling(2, 2));
        TPathData P;
        P.MoveTo({10, 10});
        SnapPathToPixels(Canvas, P, C.Width);
        EXPECT_EQ(P.Points()[0].Point.X, 10 + C.Shift) << C.Width << " " << C.Scaled;
    }
}

TEST(ShapeHandlePaint, AnUnknownKindRaisesAfterMeasuring) {
    TScene S;
    TktShapeCanvas Canvas(S.Bitmap);
    TRectF B;
    try {
        PaintHandle(Canvas, {50, 50}, S.Props, 0, 5, 8, false, B);
        // FAIL returns from the test rather than throwing, so the handler below cannot swallow it.
        FAIL();
    } catch (const Exception& E) {
        EXPECT_STREQ(E.what(), "Unhandled adjustment handle paint kind");
    }
    // The bounds were already extended when the exception left the call: 50 - 4 + 0.5 - 1 = 45.5.
    EXPECT_FLOAT_EQ(B.Left, 45.5f);
    PaintHandle(Canvas, {50, 50}, S.Props, 0, 5, 8, true, B); // measuring never asks for colours
}

namespace {

// A transformer with neither handle list: only the matrix and the handle set answer.
class TBareTransformer final : public IktShapeTransformer {
public:
    // The transforms leave their arguments as they are, so shape space and device space coincide.
    void TransformPointToDevice(float&, float&) const override {}
    void TransformPointToDevice(TPointF&) const override {}
    void TransformPointToShape(float&, float&) const override {}
    void TransformPointToShape(TPointF&) const override {}
    void TransformDistanceToDevice(float&, float&) const override {}
    void TransformDistanceToShape(float&, float&) const override {}
    void TransformSizeToDevice(float&, float&) const override {}
    void TransformSizeToShape(float&, float&) const override {}
    void TransformPointToShapeUser(float&, float&) const override {}
    TPointF Transform_GetOrigin() const override { return {}; }
    std::shared_ptr<IktShapeAdjustmentHandleVisibleProperties> GetHandleVisibleProperties() const override {
        return NewHandleVisibleProperties();
    }
    void
    SetHandleVisibleProperties(const std::shared_ptr<IktShapeAdjustmentHandleVisibleProperties>&) override {}
    void InitShape(const std::shared_ptr<IktShape>&, TPointF, float) override {}
    void InitShapeUserMatrix(const std::shared_ptr<IktShape>&, const TMatrix&) override {}
    float GetRotation() const override { return 0; }
    void SetRotation(float) override {}
    void ApplyRotation(float) override {}
    float GetCenterX() const override { return 0; }
    float GetCenterY() const override { return 0; }
    TPointF GetLiveAdjustmentTranslate() const override { return {}; }
    TPointF GetOrigin() const override { return {}; }
    // Claims a set origin although InitShape does nothing, so the object looks initialised from
    // the start.
    bool GetOriginSet() const override { return true; }
    float GetZoom() const override { return 1; }
    TSizeF GetLastSize() const override { return {}; }
    void ResetCenter() override {}
    bool GetResetCenterOnNewSize() const override { return true; }
    void SetResetCenterOnNewSize(bool) override {}
    bool GetIsFlipped() const override { return false; }
    void SetIsFlipped(bool) override {}
    std::shared_ptr<IktShapeAdjustmentHandle> GetSelectedHandle() const override { return nullptr; }
    void SetSelectedHandle(const std::shared_ptr<IktShapeAdjustmentHandle>&) override {}
    std::shared_ptr<IktShapeAdjustmentHandle> GetPenEditAdjustHandle(bool) override { return nullptr; }
    TktShapeTransformerUpdate GetOnShapeUpdate() const override { return nullptr; }
    void SetOnShapeUpdate(TktShapeTransformerUpdate) override {}
    TktShapeTransformerMove GetOnShapeMove() const override { return nullptr; }
    void SetOnShapeMove(TktShapeTransformerMove) override {}
    // The three lowest bits are on, so a painter that skips this transformer cannot be doing so
    // because the handle set is empty.
    TktShapeTransformerHandles GetSupportHandles() const override { return 0x07; }
    void SetSupportHandles(TktShapeTransformerHandles) override {}
    void AdjustDeviceWidth(float, bool) override {}
    void AdjustDeviceHeight(float, bool) override {}
    void AdjustDeviceOrigin(float, float) override {}
    void GetProperties(float&, float&, float&, float&) const override {}
    void GetDeviceCenter(float&, float&) const override {}
    void GetDeviceCorners(TPointF&, TPointF&, TPointF&, TPointF&) const override {}
    void GetShapeCorners(TPointF&, TPointF&, TPointF&, TPointF&) const override {}
    void MoveHandleX(const std::shared_ptr<IktShapeAdjustmentHandle>&, float) override {}
    void MoveHandleY(const std::shared_ptr<IktShapeAdjustmentHandle>&, float) override {}
    void MoveHandleXY(const std::shared_ptr<IktShapeAdjustmentHandle>&, float, float) override {}
    void FinishMovement(bool, bool) override {}
    std::shared_ptr<IktShapeAdjustmentHandle> GetHandleAtXY(float, float) override { return nullptr; }
    bool IsPointInFill(float, float) override { return false; }
    bool IsPointInStroke(float, float, float) override { return false; }
    bool RectIntersectsFill(TRectF) override { return false; }
    bool RectIntersectsStroke(TRectF, float) override { return false; }
};

// Turns an exception into its text so that one EXPECT_EQ covers both outcomes. The text is copied
// into the result before the exception object goes away. Types other than Exception pass through
// and fail the test.
std::string Raised(const std::function<void()>& F) {
    try {
        F();
    } catch (const Exception& E) {
        return E.what();
    }
    return "(nothing raised)";
}

} // namespace

TEST(ShapeHandlePaint, ATransformerWithoutHandleListsIsRefusedOrSkipped) {
    const std::shared_ptr<IktShapeTransformer> T = std::make_shared<TBareTransformer>();
    TktShapeCanvas Canvas;
    TRectF B;
    // The check applies even when only measuring, and comes before anything is added to B.
    EXPECT_EQ(Raised([&] { PaintShapeBorder(Canvas, T, true, B); }),
              "IktShapeOutsideAdjustHandles must be supported by Transformer");
    EXPECT_EQ(Raised([&] { PaintOutsideHandles(Canvas, T, true, B); }),
              "IktShapeOutsideAdjustHandles must be supported by Transformer");
    EXPECT_EQ(Raised([&] { PaintInsideHandles(Canvas, T, true, B); }),
              "IktShapeInsideAdjustHandles must be supported by Transformer");
    // The combined painter skips a missing interface quietly, unlike the single painters above,
    // which raise. B has gone through all four calls and must still be empty.
    EXPECT_EQ(Raised([&] { PaintAdjustHandles(Canvas, T, true, B); }), "(nothing raised)");
    EXPECT_EQ(B.Width(), 0);
}
