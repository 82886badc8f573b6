#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Context dimensions that map element space onto a 1000 x 500 screen and record what they got.
class TFakeContextDims : public TktContextDims {
public:
    TktVectorRectF ElementToScreen(const TktVectorRectF& Value) override {
        Last = Value;
        return Scaled(Value, 1000, 500);
    }
    TktVectorRectF ScreenToElement(const TktVectorRectF& Value) override {
        return Scaled(Value, 1 / 1000.0f, 1 / 500.0f);
    }
    TPointF ValToElement(const TPointF& Value, bool) override { return {Value.X / 1000, Value.Y / 500}; }
    TPointF ElementToVal(const TPointF& Value, bool) override { return {Value.X * 1000, Value.Y * 500}; }

    TktVectorRectF Last;

private:
    static TktVectorRectF Scaled(const TktVectorRectF& R, float X, float Y) {
        TktVectorRectF r;
        r.Left = R.Left * X;
        r.Top = R.Top * Y;
        r.Width = R.Width * X;
        r.Height = R.Height * Y;
        return r;
    }
};

} // namespace

TEST(CRPresentationGeometry, AspectDimensionsOfTheSpecifiedOutputs) {
    struct TCase {
        double Ratio;
        bool UseOutput;
        int W, H;
        TktContextAspectDims Expected;
    } cases[] = {
        {1.3333, false, 1920, 1080, {0.125, 0, 1.3334, 1, 1, 1}},
        {1.7778, false, 1024, 768, {0, 0.125, 1, 1.3334, 1, 1}},
        {0, false, 1920, 1080, {0, 0, 1, 1, 1, 1}},
        {1.7778, true, 1000, 562, {0, 0, 1, 1, 1, 1}},
        {1.3333, false, 0, 1080, {0, 0, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        const auto d = CalcAspectDims(c.Ratio, c.UseOutput, c.W, c.H, c.W, c.H);
        EXPECT_DOUBLE_EQ(d.xOffset, c.Expected.xOffset) << c.W << "x" << c.H;
        EXPECT_DOUBLE_EQ(d.yOffset, c.Expected.yOffset) << c.W << "x" << c.H;
        EXPECT_DOUBLE_EQ(d.xFactor, c.Expected.xFactor) << c.W << "x" << c.H;
        EXPECT_DOUBLE_EQ(d.yFactor, c.Expected.yFactor) << c.W << "x" << c.H;
    }
    // The target factors follow the ratio in use against the target's.
    const auto d = CalcAspectDims(0, false, 1920, 1080, 1000, 1000);
    EXPECT_DOUBLE_EQ(d.xFactorTar, 1);
    EXPECT_DOUBLE_EQ(d.yFactorTar, 1.7778);
    EXPECT_EQ(OutputAspectOf(1920, 0), 0.0);
}

TEST(CRPresentationGeometry, EditorOutputTakesTheSlideRatioInsideTheTarget) {
    TktShowController controller;
    controller.SetTargetSize({0, 0, 1000, 1000});
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    p->SetAspectRatioStr(u"16:9");
    EXPECT_EQ(controller.OutputSize(), (TRect{0, 219, 1000, 781}));
    EXPECT_DOUBLE_EQ(p->AspectDims().xFactor, 1);
    EXPECT_DOUBLE_EQ(p->AspectDims().yOffset, 0);
    p->SetAspectRatioStr(u"nonsense");
    EXPECT_EQ(p->AspectRatio(), 0);
}

TEST(CRPresentationGeometry, ElementToScreenAndBackWithAFakeContext) {
    TktShowController controller;
    controller.SetDisplayMode(TktPresentationDisplayMode::dmPreview);
    controller.SetTargetSize({0, 0, 1920, 1080});
    controller.SetOutputSize({0, 0, 1920, 1080});
    auto dims = std::make_shared<TFakeContextDims>();
    controller.SetContextDims(dims);
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    p->SetAspectRatioStr(u"4:3");
    const TktVectorRectF unit = TktVectorRectF::Full();
    p->ElementToScreen(unit);
    EXPECT_NEAR(dims->Last.Left, 0.125, 1e-6);
    EXPECT_NEAR(dims->Last.GetRight(), 0.875, 1e-4);
    // The inverse is exact, in every display mode.
    TktVectorRectF r = TktVectorRectF::Create(TPointF{0.2f, 0.3f}, 0.4f, 0.5f);
    const TktVectorRectF back = p->ScreenToElement(p->ElementToScreen(r));
    EXPECT_NEAR(back.Left, 0.2, 1e-5);
    EXPECT_NEAR(back.Top, 0.3, 1e-5);
    EXPECT_NEAR(back.Width, 0.4, 1e-5);
    EXPECT_NEAR(back.Height, 0.5, 1e-5);
    const TPointF val = p->ElementToVal({0.5f, 0.5f}, false);
    const TPointF element = p->ValToElement(val, false);
    EXPECT_NEAR(element.X, 0.5, 1e-5);
    EXPECT_EQ(p->TargetArea(), 1500);
}

TEST(CRPresentationGeometry, WithoutAControllerTheOwnOutputIsUsed) {
    TktPresentation p(nullptr, TPresentationKind::Song);
    p.SetOutputSize({0, 0, 800, 0});
    EXPECT_EQ(p.OutputAspect(), 0.0);
    p.SetOutputSize({0, 0, 800, 600});
    p.SetTargetSize({0, 0, 1600, 900});
    EXPECT_EQ(p.ActualTargetSize(), (TRect{200, 0, 1400, 900}));
    const TktVectorRectF screen = p.ElementToScreen(TktVectorRectF::Full());
    EXPECT_FLOAT_EQ(screen.Width, 800);
    const TPointF target = p.ElementToTargetVal({1, 1});
    EXPECT_NEAR(p.TargetValToElement(target).X, 1, 1e-6);
}

TEST(CRPresentationGeometry, ConversionsThatNeedAnOutputRaiseWithoutOne) {
    TktPresentation p(nullptr, TPresentationKind::Song);
    p.SetOutputSize({0, 0, 800, 600});
    const TktVectorRectF r = TktVectorRectF::Full();
    const std::function<void()> conversions[] = {
        [&] { p.ValToElement({1, 1}, false); }, [&] { p.MouseValToElement({1, 1}, false); },
        [&] { p.MouseToElement({1, 1}); },      [&] { p.ElementToValPt({1, 1}, false); },
        [&] { p.ElementToVal({1, 1}, false); }, [&] { p.TargetValToScreen({1, 1}, false); },
        [&] { p.ElementToMouse(r); },           [&] { p.ScreenToElement(r); },
        [&] { p.ElementToWorld(r); },           [&] { p.ElementToWorldPaint(r); },
        [&] { p.WorldToElement(r); },
    };
    for (size_t i = 0; i < std::size(conversions); ++i)
        EXPECT_THROW(conversions[i](), EInvalidOperation) << "conversion " << i;
}

namespace {

// Context dimensions whose own extent is a fixed world rectangle shown 1:1.
class TExtentDims : public TFakeContextDims {
public:
    TktVectorRectF CalculateMinMaxDims(bool) override { return TktVectorRectF::Create(0, 0, 1000, 500); }
    TktVectorRectF WorldToScreen(const TktVectorRectF& Value) override { return Value; }
};

} // namespace

TEST(CRPresentationGeometry, SlideExtentGrowsByItsElements) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    TktSlide* slide = p->CreateSlide();
    EXPECT_TRUE(slide->MinMaxDims().IsEmpty()); // no context
    controller.SetContextDims(std::make_shared<TExtentDims>());
    TktSlideElement* wide = slide->CreateElement(TktSlideElementType::etShape);
    wide->SetPositionLow({-0.5f, 0.25f, 2.0f, 0.5f});
    const TktVectorRectF extent = slide->MinMaxDims();
    EXPECT_FLOAT_EQ(extent.Left, -500);
    EXPECT_FLOAT_EQ(extent.GetRight(), 1500);
    EXPECT_FLOAT_EQ(extent.Top, 0);
    EXPECT_FLOAT_EQ(extent.GetBottom(), 500);
    controller.SetContextDims(nullptr);
}

TEST(CRPresentationGeometry, ConstrainedElementsKeepTheirShapeWhenTheRatioChanges) {
    TktShowController controller;
    controller.SetDisplayMode(
        TktPresentationDisplayMode::dmLive); // the editor's output takes the ratio itself
    controller.SetContextDims(std::make_shared<TFakeContextDims>());
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    TktSlide* slide = p->CreateSlide();
    TktSlideElement* logo = slide->CreateElement(TktSlideElementType::etImage);
    logo->SetStylePropertyValue(u"Element", u"ConstrainDims", TktFieldType::Boolean, TVariant(true));
    logo->SetPositionLow({0.2f, 0.2f, 0.1f, 0.2f}); // 100 x 100 value units
    TktSlideElement* free = slide->CreateElement(TktSlideElementType::etImage);
    free->SetPositionLow({0.5f, 0.5f, 0.1f, 0.2f});
    const int64_t freeRevision = free->GetStylePropertyValue(u"Text_Format", u"$revision$").VInt();
    p->CalculateAspectDims();
    p->CalculateAspectDims(); // the second computation records the geometry
    ASSERT_TRUE(slide->FMaintainSpacing);
    EXPECT_NEAR(logo->FMaintainSpacingAspect, 1.0, 1e-6);
    p->SetAspectRatioStr(u"8:3"); // twice the output's ratio: value heights halve
    const TktElementDims& dims = logo->Dims();
    const TPointF size = p->ElementToVal({dims.Width, dims.Height}, false);
    const TPointF place = p->ElementToVal({dims.X, dims.Y}, false);
    EXPECT_NEAR(size.X, 50, 0.01);
    EXPECT_NEAR(size.Y, 50, 0.01);
    // Centred where it was: shifted right by half the width lost.
    const TPointF recordedPlace = p->ElementToVal({0.2f, 0.2f}, false);
    EXPECT_NEAR(place.X, recordedPlace.X + 25, 0.01);
    EXPECT_NEAR(place.Y, recordedPlace.Y, 0.01);
    EXPECT_TRUE(free->Dims() == (TktElementDims{0.5f, 0.5f, 0.1f, 0.2f}));
    // Auto size runs again: a fresh revision.
    EXPECT_GT(free->GetStylePropertyValue(u"Text_Format", u"$revision$").VInt(), freeRevision);
    controller.SetContextDims(nullptr);
}
