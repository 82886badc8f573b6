#include "graphics/context/tests/KT.FakeContext.h"
#include "graphics/polygons/KT.PolygonWrap.h"
#include "presentation/elements/CR.ElementHost.h"
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/elements/CR.SlideElements.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using ET = TktSlideElementType;

struct TGeometryHost : IktElementHost {
    IktShowResourceDataHost* ShowController() override { return nullptr; }
    TktShowResourceDataList* ResourceDataList() override { return nullptr; }
    std::shared_ptr<IktContext> Context() override { return nullptr; }
    bool HasRenderer() override { return false; }
    void LockShowController() override {}
    void UnLockShowController() override {}
    TktVectorRectF SlideScreenRect() override { return TktVectorRectF::Create(TPointF{0, 0}, 100, 100); }
    std::shared_ptr<IktTexture> RotateIconTexture() override { return Icon; }
    std::shared_ptr<IktTexture> Icon;
};

struct TGeometrySlide {
    TGeometrySlide() { List.SetHost(&Host); }
    TktSlideElement* Add(TktElementDims Dims, ET Type = ET::etImage) {
        TktSlideElement* element = List.CreateElement(Type);
        element->SetPositionLow(Dims);
        return element;
    }
    TGeometryHost Host;
    TktSlideElementList List{nullptr};
};

TRectF Box(float Left, float Top, float Right, float Bottom) {
    return {Left, Top, Right, Bottom};
}

} // namespace

TEST(CRElementGeometry, ARectangleHitsTheFrameAndItsFourPixelMargin) {
    TGeometrySlide slide;
    TktSlideElement* e = slide.Add({0.2f, 0.2f, 0.2f, 0.2f}); // 20 .. 40 on the screen
    struct {
        TRectF Rect;
        bool Hit;
    } cases[] = {
        {Box(25, 25, 26, 26), true},  {Box(41, 41, 43, 43), true},    // the margin
        {Box(45, 45, 46, 46), false}, {Box(0, 0, 100, 100), true},    // around it
        {Box(10, 30, 15, 31), false}, {Box(43.5f, 30, 50, 31), true}, // left clear, right in the margin
    };
    for (const auto& c : cases)
        EXPECT_EQ(e->IntersectsWith(c.Rect), c.Hit) << c.Rect.Left << "," << c.Rect.Top;
}

TEST(CRElementGeometry, ARotatedElementIsHitWhereItIsPainted) {
    TGeometrySlide slide;
    TktSlideElement* bar = slide.Add({0.1f, 0.45f, 0.8f, 0.1f}); // x 10 .. 90, y 45 .. 55
    const TRectF alongX = Box(12, 48, 14, 52), alongY = Box(48, 12, 52, 14);
    EXPECT_TRUE(bar->IntersectsWith(alongX));
    EXPECT_FALSE(bar->IntersectsWith(alongY));
    bar->SetRotation(90); // now upright: x 45 .. 55, y 10 .. 90
    EXPECT_FALSE(bar->IntersectsWith(alongX));
    EXPECT_TRUE(bar->IntersectsWith(alongY));
    // A turn of 30 degrees clockwise lifts the right end.
    bar->SetRotation(30);
    EXPECT_TRUE(bar->IntersectsWith(Box(83, 71, 85, 73)));
    EXPECT_FALSE(bar->IntersectsWith(Box(83, 27, 85, 29)));
    bar->SetRotation(330);
    EXPECT_TRUE(bar->IntersectsWith(Box(83, 27, 85, 29)));
}

TEST(CRElementGeometry, TheRotateHandleHitsEveryElementButAudio) {
    TGeometrySlide slide;
    auto icon = std::make_shared<TFakeTexture>();
    icon->SetDims(10, 10, TPixelFormat::BGRA);
    slide.Host.Icon = icon;
    TktSlideElement* image = slide.Add({0.4f, 0.4f, 0.2f, 0.2f}); // 40 .. 60
    TktSlideElement* audio = slide.Add({0.4f, 0.4f, 0.2f, 0.2f}, ET::etAudio);
    const TktVectorRectF handle = image->RotateIconRect(); // above the top edge, centred
    EXPECT_FLOAT_EQ(handle.Left, 45);
    EXPECT_FLOAT_EQ(handle.Top, 40 - 10 - 3.5f);
    const TRectF overHandle = Box(49, 27, 51, 29);
    EXPECT_TRUE(image->IntersectsWith(overHandle));
    EXPECT_FALSE(audio->IntersectsWith(overHandle));
    image->SetStaticElement(true); // a static element shows no handle
    EXPECT_FALSE(image->IntersectsWith(overHandle));
}

TEST(CRElementGeometry, RotatedOuterBoundsAndTheBookmark) {
    TGeometrySlide slide;
    TktSlideElement* e = slide.Add({0.1f, 0.45f, 0.8f, 0.1f});
    e->SetRotation(90);
    const TktVectorRectF bounds = e->ScreenOuterAngleDims(false);
    EXPECT_NEAR(bounds.Left, 45, 1e-4);
    EXPECT_NEAR(bounds.Top, 10, 1e-4);
    EXPECT_NEAR(bounds.Width, 10, 1e-4);
    EXPECT_NEAR(bounds.Height, 80, 1e-4);
    e->SetSelected(true);
    e->BookMarkDims();
    EXPECT_TRUE(e->BookMarkSelected());
    EXPECT_FALSE(e->BookMarkRotated());
    EXPECT_DOUBLE_EQ(e->BookMarkAspect(), 8.0);
    EXPECT_FLOAT_EQ(e->BookMarkScreenDims().Width, 80);
    // Without a renderer there is no caret.
    TktVectorRectF caret;
    EXPECT_FALSE(e->GetCaretDims(false, caret, true));
}

TEST(CRElementGeometry, TextWrapsInsideTheElementRectangleTurnedByTheRotationsBetween) {
    TGeometrySlide slide; // target 100 x 100
    TktSlideElement* e = slide.Add({0.1f, 0.1f, 0.5f, 0.2f});
    std::shared_ptr<IktPolygonWrap> wrap;
    TPointF centre;
    e->GetPolygonWrapping(wrap, centre);
    ASSERT_NE(wrap, nullptr);
    ASSERT_EQ(wrap->GetPolygons().size(), 1u);
    EXPECT_EQ(wrap->GetPolygons()[0].size(), 5u);
    EXPECT_FLOAT_EQ(wrap->GetBounds().Right, 50);
    EXPECT_FLOAT_EQ(wrap->GetBounds().Bottom, 20);
    EXPECT_FLOAT_EQ(centre.X, 25);
    EXPECT_FLOAT_EQ(centre.Y, 10);
    e->SetRotation(90);
    // The text turns with the element: nothing to blend, the polygons come back as they are.
    std::shared_ptr<IktPolygonWrap> same = e->GetPolygonWrappingBlendedRotation(90);
    EXPECT_EQ(same->GetPolygons(), wrap->GetPolygons());
    // Upright text in a turned element wraps in the turned rectangle: 20 wide, 50 high.
    const TRectF turned = e->GetPolygonWrappingBlendedRotation(0)->GetBounds();
    EXPECT_NEAR(turned.Right - turned.Left, 20, 1e-3);
    EXPECT_NEAR(turned.Bottom - turned.Top, 50, 1e-3);
    EXPECT_NEAR(turned.Left, 15, 1e-3);
    // A flipped element mirrors about the centre (the rectangle maps onto itself).
    e->SetRotation(0);
    e->SetIsFlipped(true);
    const TRectF mirrored = e->GetPolygonWrappingBlendedRotation(0)->GetBounds();
    EXPECT_NEAR(mirrored.Left, 0, 1e-4);
    EXPECT_NEAR(mirrored.Right, 50, 1e-4);
}
