/*
 * Checks what an element decides before and while it is painted: when it binds resource data, how
 * it works out its reflection mask, blur radii and border inset, and which selection handles it
 * draws. TFixture puts a fake graphics context behind THost and gives that host to the list, and
 * Picture makes an element that has something to bind. The tests change the host's zoom, output or
 * context between calls, and the element has to follow on its next call. The selection test builds
 * the same set-up by hand around TSelectionHost, which records paints instead of drawing them.
 */
#include "base/test/KT.ServiceScope.h"
#include "graphics/context/tests/KT.FakeContext.h"
#include "presentation/elements/CR.ElementHost.h"
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/elements/CR.GarbageCollector.h"
#include "presentation/elements/CR.ShowResources.h"
#include "presentation/elements/CR.SlideElements.h"

#include <gtest/gtest.h>

namespace {

using RT = TktShowResourceType;
using ET = TktSlideElementType;

// One object plays both roles: it is the element's host and also the controller that owns the data
// list, so ShowController returns the object itself and List is constructed with it.
struct THost : IktElementHost, IktShowResourceDataHost {
    THost() : List(this) {}
    int32_t ResourceDataVolume(TktShowResourceData&) override { return 0; }
    void ResourceDataChanged(TktShowResourceData&, uint32_t) override {}
    void ResourceDataReady(TktShowResourceData&) override {}
    int32_t ResourceDataHostIndex() const noexcept override { return 0; }
    IktShowResourceDataHost* ShowController() override { return this; }
    TktShowResourceDataList* ResourceDataList() override { return &List; }
    std::shared_ptr<IktContext> Context() override { return FContext; }
    // Follows the context, so a test that resets FContext takes the renderer away in the same
    // step.
    bool HasRenderer() override { return FContext != nullptr; }
    void LockShowController() override {}
    void UnLockShowController() override {}
    // A slide of 200 x 100 pixels at the origin keeps the arithmetic simple: a relative position
    // of 0.25 across is pixel 50.
    TktVectorRectF SlideScreenRect() override { return TktVectorRectF::Create(TPointF{0, 0}, 200, 100); }
    float Zoom() override { return ZoomValue; }
    bool LiveMainOutput() override { return LiveMain; }

    TktShowResourceDataList List;
    std::shared_ptr<IktContext> FContext;
    float ZoomValue = 1;
    bool LiveMain = false;
};

struct TResource : TktShowResource {
    explicit TResource(std::u16string UID) : TktShowResource(RT::rtImage, std::move(UID)) {}
    // The data take over the hash they were requested with and report to the host that asked for
    // them.
    std::shared_ptr<TktShowResourceData> CreateResourceData(uint32_t Hash,
                                                            IktShowResourceDataHost* Host) override {
        auto data = std::make_shared<TktShowResourceData>(ResourceType(), Host);
        data->SetDataHash(Hash);
        return data;
    }
};

// The order of the members matters. The null collector is in place before the host and the list
// exist and goes last, and List holds a pointer to Host, so Host has to be declared first to
// outlive it.
struct TFixture {
    TServiceScope<TktGarbageCollector> NoCollector{nullptr};
    THost Host;
    TktSlideElementList List{nullptr};
    TFixture() {
        Host.FContext = TFakeContext::Create();
        Host.FContext->InitContext(nullptr);
        List.SetHost(&Host);
    }
    // Gives the background painter a resource and marks the background as the element's own, so
    // InitResourceData has something to bind; an element straight from CreateElement has nothing.
    TktSlideElement* Picture() {
        TktSlideElement* element = List.CreateElement(ET::etImage);
        element->BackgroundPainter().SetResource(std::make_unique<TResource>(u"P"));
        element->AddMasterOverride(TktMasterOverrideFlag::mofBackground);
        return element;
    }
};

} // namespace

TEST(CRSlideElementPainting, AHiddenElementBindsDataOnlyOnTheLiveMainOutput) {
    TFixture f;
    TktSlideElement* element = f.Picture();
    EXPECT_TRUE(element->InitResourceData());
    EXPECT_NE(element->BackgroundPainter().ResourceData(), nullptr);
    // With LiveMain still false, hiding has to do two things: refuse new data and release what the
    // first call bound.
    element->SetHidden(true);
    EXPECT_FALSE(element->InitResourceData());
    EXPECT_EQ(element->BackgroundPainter().ResourceData(), nullptr) << "dropped";
    // The element stays hidden; the change of output alone makes it bind again.
    f.Host.LiveMain = true;
    EXPECT_TRUE(element->InitResourceData());
    // The "POWERPOINT" placeholder of a picture kind is not kept while hidden.
    element->SetUID(u"POWERPOINT");
    EXPECT_FALSE(element->InitResourceData());
    // Nothing to show, or no renderer: no data.
    TktSlideElement* empty = f.List.CreateElement(ET::etImage);
    EXPECT_FALSE(empty->InitResourceData());
    // HasRenderer now answers false. The UID goes back to an ordinary one and LiveMain is still
    // true, so the missing renderer is the one reason left for a refusal.
    f.Host.FContext.reset();
    element->SetUID(u"P");
    EXPECT_FALSE(element->InitResourceData());
}

TEST(CRSlideElementPainting, PreparingWithoutDataMarksTheElementPrepared) {
    TFixture f;
    TktSlideElement* element = f.List.CreateElement(ET::etImage);
    // Cleared first, so that the true read below can come from nowhere but PrepareLayers, which
    // has no data to work on here.
    element->SetPreparedFlag(false);
    element->PrepareLayers(false);
    EXPECT_TRUE(element->PreparedFlag());
}

TEST(CRSlideElementPainting, TheReflectionMaskFadesInTowardsTheBottomOverItsSize) {
    // Size 100: the whole height, from alpha 1 at the top to 255 at the bottom.
    const auto full = TktSlideElement::ReflectionMaskAlpha(101, 100);
    EXPECT_EQ(full.front(), 1);
    EXPECT_EQ(full.back(), 255);
    // The two ends alone would not catch a dip in between; the mask must not get fainter on the
    // way down.
    EXPECT_TRUE(std::is_sorted(full.begin(), full.end()));
    // Size 0: all but invisible.
    for (uint8_t a : TktSlideElement::ReflectionMaskAlpha(50, 0))
        EXPECT_LE(a, 1);
    // Size 25: the upper three quarters stay at most 1, the lower quarter rises to 255.
    const auto quarter = TktSlideElement::ReflectionMaskAlpha(101, 25);
    // With 101 rows, the row index is the percentage of the height. Row 74 is still above the
    // start of the fade at 75, and row 90 is 15 of 25 rows into it, 60 % of the way, where an even
    // rise would give about 153.
    EXPECT_LE(quarter[74], 1);
    EXPECT_GT(quarter[90], 100);
    EXPECT_EQ(quarter[100], 255);
    // Out-of-range sizes are clamped, and an empty height gives an empty mask.
    EXPECT_EQ(TktSlideElement::ReflectionMaskAlpha(10, 250), TktSlideElement::ReflectionMaskAlpha(10, 100));
    EXPECT_TRUE(TktSlideElement::ReflectionMaskAlpha(0, 50).empty());
    EXPECT_TRUE(TktSlideElement::ReflectionMaskAlpha(-3, 50).empty());
}

TEST(CRSlideElementPainting, BlurRadiiAreZeroOrAtLeastOnePixelAtAnyZoom) {
    TFixture f;
    TktSlideElement* element = f.Picture();
    // The zoom counts twice, so the radius is multiplied by its square: 10 at 0.5 gives 2.5 and
    // becomes 2, and 4 at 2 gives 16. A product below one pixel is raised to 1, as with 3 at 0.5,
    // which gives 0.75, while a radius of 0 stays 0 and means no blur.
    struct {
        int32_t Radius;
        float Zoom;
        int32_t Expected;
    } const cases[] = {{0, 1, 0},    {1, 0.1f, 1},  {3, 1, 3}, {3, 0.5f, 1},
                       {5, 0.5f, 1}, {10, 0.5f, 2}, {4, 2, 16}};
    for (const auto& c : cases) {
        // The same element serves all the cases, so a radius kept from an earlier zoom would show
        // up as a wrong result.
        f.Host.ZoomValue = c.Zoom;
        element->SetShadowRadius(static_cast<uint8_t>(c.Radius));
        element->SetReflectionBlur(c.Radius);
        // Window scale and zoom both scale the radius (the window scale follows the zoom here).
        EXPECT_EQ(element->ShadowBlurRadius(), c.Expected) << c.Radius << " " << c.Zoom;
        EXPECT_EQ(element->ReflectionBlurRadius(), c.Expected) << c.Radius << " " << c.Zoom;
    }
}

TEST(CRSlideElementPainting, BorderInsetIsHalfTheWidthWithABorderAndTheBackgroundHasNoDecorations) {
    TFixture f;
    TktSlideElement* element = f.Picture();
    // A width alone insets nothing; there has to be a border.
    EXPECT_EQ(element->BorderInset(6), 0);
    element->SetBorder(TktElementBorder::ebLine);
    element->SetBorderPosition(TktElementBorderPosition::ebpOuter);
    EXPECT_EQ(element->BorderInset(6), 3) << "the position always reads centred";
    element->SetShadow(true);
    element->SetReflection(true);
    // The border, shadow and reflection set above are not taken back. The UID alone makes the
    // getters answer that there are none, and the inset for the same width of 6 drops from 3 to 0.
    element->SetUID(u"BACKGROUND");
    EXPECT_EQ(element->Border(), TktElementBorder::ebNone);
    EXPECT_FALSE(element->Shadow());
    EXPECT_FALSE(element->Reflection());
    EXPECT_EQ(element->BorderInset(6), 0);
}

TEST(CRSlideElementPainting, ASolidFillNeedsAnOpaqueLayerAndAVisibleElement) {
    TFixture f;
    TktSlideElement* element = f.Picture();
    element->InitResourceData();
    // The base render data are transparent until a kind says otherwise.
    EXPECT_FALSE(element->HasSolidFill());
    // Here the answer comes from having no resource at all, whereas the picture above has data
    // that are not opaque.
    TktSlideElement* empty = f.List.CreateElement(ET::etImage);
    EXPECT_FALSE(empty->HasSolidFill());
}

namespace {

// The controller's edit decorations, recorded.
struct TSelectionHost : THost {
    void PaintElementOutline(const TktVectorRectF&, float, int32_t) override { ++Outlines; }
    // Handles are square, so the one size serves as width and height.
    std::shared_ptr<IktTexture> CreateHandleTexture(int32_t S, int32_t) override {
        uint32_t w = static_cast<uint32_t>(S), h = w;
        return FContext->CreateTexture(w, h, TPixelFormat::BGRA, {TktResourceType::rtTexture}, nullptr);
    }
    std::shared_ptr<IktTexture> RotateIconTexture() override { return Rotate; }
    std::shared_ptr<IktTexture> LockedSizerIconTexture() override { return Locked; }
    bool MouseDragging() override { return Dragging; }
    void PaintTexture(const std::shared_ptr<IktTexture>& Texture, const TPointF& Pos, int32_t Angle,
                      const TPointF&) override {
        // The raw pointer is kept to tell textures apart by address; it does not keep the texture
        // alive.
        Painted.push_back({Texture.get(), Pos, Angle});
    }
    struct TPaint {
        IktTexture* Texture;
        TPointF Pos;
        int32_t Angle;
    };
    // Locked stays null in the test, which is what leaves a static element without an icon.
    std::shared_ptr<IktTexture> Rotate, Locked;
    std::vector<TPaint> Painted;
    int32_t Outlines = 0;
    bool Dragging = false;
};

} // namespace

TEST(CRSlideElementPainting, ASelectedElementShowsEightHandlesAndARotateHandle) {
    EXPECT_EQ(TktSlideElement::HandleSize(1), 9);
    // From 9 pixels, a scale of 1.5 gives 13.5 and becomes 13, and 0.25 gives 2.25 and becomes 3.
    // The three sizes are odd, so a handle has a middle pixel to lay on its point.
    EXPECT_EQ(TktSlideElement::HandleSize(1.5f), 13);
    EXPECT_EQ(TktSlideElement::HandleSize(0.25f), 3);

    TServiceScope<TktGarbageCollector> noCollector{nullptr};
    TSelectionHost host;
    host.FContext = TFakeContext::Create();
    host.FContext->InitContext(nullptr);
    // The width and height of the rotate icon come back in its expected place further down.
    uint32_t w = 20, h = 10;
    host.Rotate =
        host.FContext->CreateTexture(w, h, TPixelFormat::BGRA, {TktResourceType::rtTexture}, nullptr);
    TktSlideElementList list(nullptr);
    list.SetHost(&host);
    TktSlideElement* element = list.CreateElement(ET::etImage);
    element->SetPositionLow({0.25f, 0.2f, 0.5f, 0.6f}); // 50, 20, 100 x 60 on the 200 x 100 slide

    element->PaintSelection();
    EXPECT_EQ(host.Outlines, 1) << "the outline of an element without border";
    EXPECT_TRUE(host.Painted.empty()) << "not selected: no handles";

    element->SetSelected(true);
    element->PaintSelection();
    // Eight handles and the rotate icon. The assertion stops the test here because the lines below
    // index into the list.
    ASSERT_EQ(host.Painted.size(), 9u);
    // A 9-pixel handle is centred on each point: top left at (50 - 4, 20 - 4).
    EXPECT_FLOAT_EQ(host.Painted[0].Pos.X, 46);
    EXPECT_FLOAT_EQ(host.Painted[0].Pos.Y, 16);
    // The third paint is the bottom right corner. The element spans 50 to 150 and 20 to 80, so its
    // last pixel is 149, 79, and half a handle less gives 145, 75.
    EXPECT_FLOAT_EQ(host.Painted[2].Pos.X, 149 - 4) << "right - 1";
    EXPECT_FLOAT_EQ(host.Painted[2].Pos.Y, 79 - 4) << "bottom - 1";
    // The rotate handle above the top centre.
    EXPECT_EQ(host.Painted[8].Texture, host.Rotate.get());
    // The middle of the top edge is at 50 + 100 / 2 = 100, less half the icon's width gives 90.
    // Upwards, the icon's height of 10 and half a handle of 4 are taken from the top at 20, which
    // gives 6.
    EXPECT_FLOAT_EQ(host.Painted[8].Pos.X, 100 - 10);
    EXPECT_FLOAT_EQ(host.Painted[8].Pos.Y, 20 - 10 - 4);

    // While dragging, focused, or static without a locked icon: fewer decorations.
    host.Painted.clear();
    // The element is still selected, so an empty list shows that dragging alone suppresses the
    // handles.
    host.Dragging = true;
    element->PaintSelection();
    EXPECT_TRUE(host.Painted.empty());
    host.Dragging = false;
    element->SetStaticElement(true);
    element->PaintSelection();
    EXPECT_TRUE(host.Painted.empty()) << "a static element has no rotate handle and here no locked icon";
    // Audio elements get no handles.
    TktSlideElement* audio = list.CreateElement(ET::etAudio);
    // Selected just like the picture that got nine paints; the kind of element makes the
    // difference.
    audio->SetSelected(true);
    host.Painted.clear();
    audio->PaintSelection();
    EXPECT_TRUE(host.Painted.empty());
}
