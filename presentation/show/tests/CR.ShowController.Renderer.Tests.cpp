// The controller's renderer, output geometry, icon textures, presentations taken in and playback
// properties.
#include "base/test/KT.ServiceScope.h"
#include "graphics/context/tests/KT.FakeContext.h"
#include "graphics/svg/KT.SVGImage.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.ShowRoutines.h"
#include "presentation/show/CR.Slide.h"
#include "presentation/show/tests/CR.ShowTestRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace std::string_literals;

namespace {

// A renderer with the geometry of a real one: it keeps what it is given and records its calls.
class TGeometryRenderer : public TNullRenderer {
public:
    // Freed, when given, must point to a flag that outlives the renderer, because the destructor
    // writes through it. With the default nullptr the renderer goes unreported.
    explicit TGeometryRenderer(bool* Freed = nullptr) : FFreed(Freed) {}
    ~TGeometryRenderer() override {
        if (FFreed)
            *FFreed = true;
    }
    // Starts and stops share one signed counter, so a balanced caller brings it back to 0 and a
    // stop without a start would show as -1.
    void StartAnimation() override { ++Animations; }
    void StopAnimation() override { --Animations; }
    int32_t AnimationCount() const noexcept override { return Animations; }
    std::shared_ptr<IktContext> Context() const override { return FContext; }
    // Nothing is filtered on the way in, so a controller that registers twice would be listed
    // twice and fail the tests that compare the list or its size.
    void AddShowController(TktShowController* Controller) override { Controllers.push_back(Controller); }
    void RemoveShowController(TktShowController* Controller) override { std::erase(Controllers, Controller); }
    // Init stores its arguments without touching OutputSizeCalls. That counter therefore speaks
    // for SetOutputSize alone, and the size a renderer starts with does not count as a change.
    bool Init(std::shared_ptr<IktContextHandle>, const TRect& Size, bool Simple, bool Flip,
              bool Retrace) override {
        Output = Size;
        SimpleOutput = Simple;
        FlipMode = Flip;
        RetraceChecking = Retrace;
        return true;
    }
    TRect OutputSize() const override { return Output; }
    void SetOutputSize(const TRect& Value) override {
        Output = Value;
        ++OutputSizeCalls;
    }
    TRect TargetSize() const override { return Target; }
    void SetTargetSize(const TRect& Value) override { Target = Value; }
    // A fixed rectangle that no fitting of the sizes used here would give. When a test reads 1, 2,
    // 3, 4 from the controller, the answer must have come from the renderer and not from the
    // controller's own arithmetic.
    TRect ActualTargetSize() override { return {1, 2, 3, 4}; }
    float ZoomBorder() override { return Border; }
    void SetZoomBorder(float Value) override { Border = Value; }
    float ZoomMin() override { return Min; }
    void SetZoomMin(float Value) override { Min = Value; }
    float ZoomMax() override { return Max; }
    void SetZoomMax(float Value) override { Max = Value; }

    // A context of its own, in which icon textures can be made.
    void MakeContext() {
        // The ASSERT leaves this helper but not the calling test. If InitContext failed, FContext
        // would stay null and the test would go on with a renderer that has no context.
        auto context = TFakeContext::Create();
        ASSERT_TRUE(context->InitContext(nullptr));
        FContext = context;
    }

    TRect Output{0, 0, 640, 480};
    TRect Target{0, 0, 640, 480};
    bool SimpleOutput = false, FlipMode = false, RetraceChecking = false;
    float Border = 0, Min = 0, Max = 0;
    int32_t Animations = 0;
    int32_t OutputSizeCalls = 0;
    std::vector<TktShowController*> Controllers;

private:
    // Null until MakeContext runs. Several tests rely on this to stand for a renderer whose device
    // does not exist yet.
    std::shared_ptr<IktContext> FContext;
    bool* FFreed;
};

// Installs a factory that makes geometry renderers and remembers the last one.
class TRendererFactoryScope {
public:
    // The factory lambda captures this, and the renderers it makes hold the address of LastFreed.
    // The scope must therefore be declared before the controllers that own such renderers, so that
    // it is destroyed after them.
    TRendererFactoryScope()
        : FScope(std::make_shared<TktPresentationsRendererFactory>(
              TktPresentationsRendererFactory{[this](TktPresentationDisplayMode, TktPresentationDisplayType,
                                                     IktPresentationsRenderer* Master) {
                  auto renderer = std::make_unique<TGeometryRenderer>(&LastFreed);
                  LastFreed = false;
                  LastMaster = Master;
                  // Ownership leaves with the return below, so Last merely observes. It dangles
                  // once the owner frees the renderer, and from then on LastFreed is the one thing
                  // left to read.
                  Last = renderer.get();
                  return renderer;
              }})) {}
    TGeometryRenderer* Last = nullptr;
    IktPresentationsRenderer* LastMaster = nullptr;
    bool LastFreed = false;

private:
    // Declared last and so destroyed first: the factory scope ends while the fields its lambda
    // writes to still exist.
    TServiceScope<TktPresentationsRendererFactory> FScope;
};

// A 2:1 icon image installed for the test's duration.
class TIconImageScope {
public:
    // One image serves three icons. The locked sizer icon is left out on purpose of the setters
    // below, and the edit icon test counts on its getter answering null.
    TIconImageScope() {
        auto image = std::make_shared<TktSVGImage>();
        image->SetSVG({u"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"50\">"
                       u"<rect width=\"100\" height=\"50\" fill=\"red\"/></svg>"});
        SetAudioIconImage(image);
        SetRotateIconImage(image);
        SetCloseLiveIconImage(image);
    }
    // The images are set through free functions and not on a controller, so they would outlast the
    // test. Clearing them here also covers a test that leaves early through an ASSERT.
    ~TIconImageScope() {
        SetAudioIconImage(nullptr);
        SetRotateIconImage(nullptr);
        SetCloseLiveIconImage(nullptr);
    }
};

} // namespace

TEST(ShowControllerRenderer, WithoutRendererTheStoredSizesAnswer) {
    TktShowController controller;
    EXPECT_EQ(controller.Zoom(), 1.0f);
    EXPECT_EQ(controller.OutputScale(), 1.0f);
    EXPECT_EQ(controller.OutputSize(), (TRect{0, 0, 64, 48}));
    // The aspect is held to four decimals: 64 / 48 is expected as 1.3333 and, further down, 1920 /
    // 1080 as 1.7778. EXPECT_DOUBLE_EQ allows a few units in the last place, so an unrounded 4.0 /
    // 3 would fail.
    EXPECT_DOUBLE_EQ(controller.OutputAspect(), 1.3333);
    EXPECT_EQ(controller.ValToScreen({3, 4}).X, 3);
    controller.SetOutputSize({0, 0, 1920, 1080});
    EXPECT_EQ(controller.OutputWidth(), 1920);
    EXPECT_EQ(controller.OutputHeight(), 1080);
    EXPECT_DOUBLE_EQ(controller.OutputAspect(), 1.7778);
    // The 16:9 output's proportions fitted into the 64 x 48 target, centred.
    EXPECT_EQ(controller.ActualTargetSize(), (TRect{0, 6, 64, 42}));
    controller.SetTargetSize({0, 0, 160, 90});
    EXPECT_EQ(controller.ActualTargetSize(), (TRect{0, 0, 160, 90}));
    // The expected figure is the mean of the two sides, (160 + 90) / 2 = 125, and not their
    // product, 14400.
    EXPECT_EQ(controller.TargetArea(), 125);
    EXPECT_EQ(controller.DPIHelper()->GetOutputSize(), (TRect{0, 0, 160, 90}));
    EXPECT_TRUE(controller.CloseLiveIconRect().IsEmpty());
    EXPECT_EQ(controller.AudioIconTexture(), nullptr);
}

TEST(ShowControllerRenderer, CreateRendererSetsTheZoomLimitsAndOutputWishesOfTheMode) {
    // One row per mode: what goes in (the mode and the buffered wish), then the three zoom values
    // and the three flags that must arrive at the renderer.
    struct TCase {
        TktPresentationDisplayMode Mode;
        bool Buffered;
        float Border, Min, Max;
        bool Simple, Flip, Retrace;
    };
    // The editing modes get a border of 64 / 480, about 0.133, where 480 is the height of the
    // output made below; the other rows have no border and a zoom range of 0 to 10. Simple output
    // is expected for the buffered row and also for dmThumbs, which does not ask for buffering.
    const TCase cases[] = {
        {TktPresentationDisplayMode::dmEdit, false, 64.0f / 480, 0.25f, 2.5f, false, false, false},
        {TktPresentationDisplayMode::dmPreviewEditorTransition, true, 64.0f / 480, 0.25f, 2.5f, true, false,
         true},
        {TktPresentationDisplayMode::dmLive, false, 0, 0, 10, false, true, true},
        {TktPresentationDisplayMode::dmFoldBack, false, 0, 0, 10, false, true, true},
        {TktPresentationDisplayMode::dmPreviewTransition, false, 0, 0, 10, false, false, true},
        {TktPresentationDisplayMode::dmThumbs, false, 0, 0, 10, true, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Mode));
        // A new factory scope and controller for each row, so that no value left by one mode can
        // satisfy the next.
        TRendererFactoryScope factory;
        TktShowController controller;
        // Mode and target are set before the renderer exists. CreateRenderer has to read both from
        // the controller, so setting them afterwards would test a different path.
        controller.SetDisplayMode(c.Mode);
        controller.SetTargetSize({0, 0, 320, 180});
        IktPresentationsRenderer* renderer = controller.CreateRenderer(nullptr, {0, 0, 640, 480}, c.Buffered);
        // An ASSERT, because the next line dereferences Last. It also shows that the returned
        // pointer is the factory's object itself.
        ASSERT_EQ(renderer, factory.Last);
        TGeometryRenderer& made = *factory.Last;
        // The border comes from a float division, hence the tolerance. The limits are plain
        // constants that pass through unchanged and are compared exactly.
        EXPECT_NEAR(made.Border, c.Border, 1e-6);
        EXPECT_EQ(made.Min, c.Min);
        EXPECT_EQ(made.Max, c.Max);
        EXPECT_EQ(made.SimpleOutput, c.Simple);
        EXPECT_EQ(made.FlipMode, c.Flip);
        EXPECT_EQ(made.RetraceChecking, c.Retrace);
        EXPECT_EQ(made.Target, (TRect{0, 0, 320, 180})); // the controller's target went over
        EXPECT_TRUE(controller.OwnsRenderer());
        // Comparing the whole list proves that the controller registered itself, and did so
        // exactly once.
        EXPECT_EQ(made.Controllers, std::vector<TktShowController*>{&controller});
        EXPECT_EQ(controller.OutputWidth(), 640);
        EXPECT_EQ(controller.ActualTargetSize(), (TRect{1, 2, 3, 4})); // the renderer's
        // This frees the owned renderer, so the reference made dangles from here on. What is
        // checked next lives in the factory scope.
        controller.SetRenderer(nullptr);
        EXPECT_TRUE(factory.LastFreed);
    }
}

TEST(ShowControllerRenderer, CreateRendererWithoutFactoryRaisesAndASlaveRendersUnderItsMaster) {
    {
        // A null service takes the factory's place for this block, which makes CreateRenderer fail
        // for want of a maker.
        TServiceScope<TktPresentationsRendererFactory> none(nullptr);
        TktShowController controller;
        EXPECT_THROW(controller.CreateRenderer(nullptr, {0, 0, 64, 48}, false), EKTException);
        // The failed call must leave no renderer behind, neither a half-made one nor one the
        // controller believes it owns.
        EXPECT_EQ(controller.Renderer(), nullptr);
    }
    TRendererFactoryScope factory;
    TktShowController master, slave;
    slave.SetMasterShowController(&master);
    // The master's renderer has to exist before the slave's is made, since the factory is handed
    // the master's renderer as an argument at that moment.
    IktPresentationsRenderer* masterRenderer = master.CreateRenderer(nullptr, {0, 0, 64, 48}, false);
    slave.CreateRenderer(nullptr, {0, 0, 64, 48}, false);
    EXPECT_EQ(factory.LastMaster, masterRenderer);
    slave.SetMasterShowController(nullptr);
}

TEST(ShowControllerRenderer, AnEmptyEditingOutputKeepsItsZoomBorder) {
    TRendererFactoryScope factory;
    TktShowController controller;
    controller.CreateRenderer(nullptr, {0, 0, 0, 0}, false);
    EXPECT_EQ(factory.Last->Border, 0); // not 64 / 0
    // The border is divided by the height alone, so a width of 800 does not help. With a height of
    // 0 a float division would give infinity, and that would spread into every zoom computed from
    // it.
    controller.SetOutputSize({0, 0, 800, 0});
    EXPECT_TRUE(std::isfinite(factory.Last->Border));
    EXPECT_EQ(factory.Last->Border, 0);
}

TEST(ShowControllerRenderer, AGivenRendererIsNotOwnedAndItsSizesAreTaken) {
    bool freed = false;
    TGeometryRenderer renderer(&freed);
    // The sizes are written straight into the fields, which leaves OutputSizeCalls at 0 and makes
    // the count below start from a known value.
    renderer.Output = {0, 0, 1920, 1080};
    renderer.Target = {0, 0, 1280, 720};
    TktShowController controller;
    controller.SetRenderer(&renderer);
    EXPECT_FALSE(controller.OwnsRenderer());
    EXPECT_EQ(renderer.Controllers.size(), 1u);
    EXPECT_EQ(controller.OutputWidth(), 1920);
    EXPECT_DOUBLE_EQ(controller.OutputAspect(), 1.7778);
    // The controller's stored default target has to give way to the renderer's, the opposite
    // direction from CreateRenderer, where the controller's target goes over to the new renderer.
    EXPECT_EQ(controller.TargetSize(), (TRect{0, 0, 1280, 720}));
    controller.SetOutputSize({0, 0, 1920, 1080}); // the value it has
    // The setter compares before it forwards: an equal size must not reach the renderer. The next
    // call, with a different size, brings the count to 1.
    EXPECT_EQ(renderer.OutputSizeCalls, 0);
    controller.SetOutputSize({0, 0, 1024, 768});
    EXPECT_EQ(renderer.OutputSizeCalls, 1);
    EXPECT_EQ(controller.OutputHeight(), 768);
    EXPECT_DOUBLE_EQ(controller.OutputAspect(), 1.3333);
    controller.SetRenderer(nullptr);
    // Detaching takes the controller off the renderer's list, yet the renderer lives on. It is a
    // local of the test, so it has to be left for the test to destroy.
    EXPECT_TRUE(renderer.Controllers.empty());
    EXPECT_FALSE(freed);
}

TEST(ShowControllerRenderer, ARendererWithoutTargetShowsItsOutputAtItsOwnSize) {
    TGeometryRenderer renderer;
    renderer.MakeContext();
    renderer.Target = {};
    renderer.Output = {0, 0, 320, 240};
    TktShowController controller; // editing: its output follows its target
    // The presentation is made before the renderer is attached, so the step that lets the output
    // follow the target has something to work on as soon as the renderer arrives.
    controller.CreatePresentation(TPresentationKind::Presentation);
    controller.SetRenderer(&renderer);
    // The empty target is filled from the output, 320 x 240. Were it taken as it stands, an
    // editing controller would make its output follow an empty rectangle.
    EXPECT_EQ(renderer.Target, (TRect{0, 0, 320, 240}));
    EXPECT_EQ(controller.TargetSize(), (TRect{0, 0, 320, 240}));
    // Adding a presentation and a slide afterwards must not disturb the sizes: target and output
    // already agree, so the output stays at 320 x 240.
    controller.CreatePresentation(TPresentationKind::Song)->CreateSlide();
    EXPECT_EQ(renderer.Output, (TRect{0, 0, 320, 240}));
    EXPECT_EQ(controller.OutputWidth(), 320);
    controller.SetRenderer(nullptr);
}

TEST(ShowControllerRenderer, CloseLiveIconFollowsTheOutputWidth) {
    TIconImageScope images;
    struct TCase {
        int32_t OutputWidth;
        uint32_t IconWidth; // 0: none made
    };
    // The expected widths fit half the output width with a ceiling of 50: 60 gives 30, 1920 would
    // give 960 and is held to 50, and 3 gives 1.5, which becomes 2. For a width of 1 the half is
    // 0.5 and no texture is made.
    for (const TCase c : {TCase{60, 30}, TCase{1920, 50}, TCase{3, 2}, TCase{1, 0}}) {
        SCOPED_TRACE(c.OutputWidth);
        TGeometryRenderer renderer;
        renderer.MakeContext();
        // The height stays at 40 in all four cases, so the width alone explains the differences.
        renderer.Output = {0, 0, c.OutputWidth, 40};
        TktShowController controller;
        controller.SetDisplayMode(TktPresentationDisplayMode::dmLive);
        controller.SetRenderer(&renderer);
        const auto texture = controller.CloseLiveIconTexture();
        if (c.IconWidth == 0) {
            EXPECT_EQ(texture, nullptr);
            // Without a texture the rectangle has to be empty as well, or there would be a spot
            // for an icon that is not drawn.
            EXPECT_TRUE(controller.CloseLiveIconRect().IsEmpty());
        } else {
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(texture->Width(), c.IconWidth);
            EXPECT_EQ(texture->Height(), c.IconWidth / 2); // the image is 2:1
            const TktVectorRectF rect = controller.CloseLiveIconRect();
            EXPECT_EQ(rect.Top, 0);
            EXPECT_EQ(rect.Width, static_cast<float>(c.IconWidth));
            // The icon sits in the top right corner. Its right edge is compared with the display
            // area of the controller's own context dimensions, so the check holds whatever zoom
            // applies there.
            EXPECT_EQ(rect.GetRight(), controller.ContextDims()->DisplayArea().GetRight());
        }
        controller.SetRenderer(nullptr);
    }
}

TEST(ShowControllerRenderer, EditIconsAreMadeAtTheWindowScaleAndKeptWhileTheirSizeHolds) {
    TIconImageScope images;
    TGeometryRenderer renderer;
    renderer.MakeContext();
    TktShowController controller;
    controller.SetRenderer(&renderer);
    const auto audio = controller.AudioIconTexture();
    ASSERT_NE(audio, nullptr);
    // The audio icon has a base width of 512 whatever the image measures; the height follows from
    // the image's 2:1 shape, 512 / 2 = 256.
    EXPECT_EQ(audio->Width(), 512u);
    EXPECT_EQ(audio->Height(), 256u);
    // The same pointer comes back, so asking again at an unchanged size builds no second texture.
    EXPECT_EQ(controller.AudioIconTexture(), audio);
    EXPECT_EQ(controller.RotateIconTexture()->Width(), 100u); // the image's own width
    EXPECT_EQ(controller.LockedSizerIconTexture(), nullptr);  // no image set
    // Both icons grow with the scale from their own base: 512 * 2 = 1024 for audio and 100 * 2 =
    // 200 for rotate.
    controller.SetWindowScale(2);
    EXPECT_EQ(controller.AudioIconTexture()->Width(), 1024u);
    EXPECT_EQ(controller.RotateIconTexture()->Width(), 200u);
    // Scales no device can take make nothing and keep what there is.
    const auto kept = controller.AudioIconTexture();
    // Zero and negative scales give no usable width, 1e9 gives one far beyond what a texture can
    // have, and infinity has no integer value. NaN is listed because each ordered comparison with
    // it is false, so a check written as "too small or too large" would let it through.
    for (float scale : {0.0f, -1.0f, 1e9f, std::numeric_limits<float>::quiet_NaN(),
                        std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(scale);
        controller.SetWindowScale(scale);
        // The two getters part ways here: the audio getter hands back the last texture it made,
        // while the rotate getter answers null. A caller cannot assume one behaviour for both.
        EXPECT_EQ(controller.AudioIconTexture(), kept);
        EXPECT_EQ(controller.RotateIconTexture(), nullptr);
    }
    // Outside editing the getters only answer what exists.
    controller.SetWindowScale(1);
    // The scale is back at 1, yet the audio texture kept from scale 2 is still returned: outside
    // editing its size is not compared any more. The rotate icon stays null because nothing is
    // made in this mode.
    controller.SetDisplayMode(TktPresentationDisplayMode::dmPreview);
    EXPECT_EQ(controller.AudioIconTexture(), kept);
    EXPECT_EQ(controller.RotateIconTexture(), nullptr);
    controller.SetRenderer(nullptr); // the device is lost for the controller
    EXPECT_EQ(controller.AudioIconTexture(), nullptr);
}

TEST(ShowControllerRenderer, SwitchingRenderersDropsTheTexturesOfTheOldContext) {
    TIconImageScope images;
    TGeometryRenderer first, second;
    // Only the first renderer gets a context. If the controller kept its texture across the
    // switch, the null check on the second renderer would fail, as nothing new can be made there.
    first.MakeContext();
    TktShowController controller;
    controller.SetDisplayMode(TktPresentationDisplayMode::dmLive);
    controller.SetRenderer(&first);
    ASSERT_NE(controller.CloseLiveIconTexture(), nullptr);
    controller.SetRenderer(&second); // no context: nothing can be made there
    EXPECT_EQ(controller.CloseLiveIconTexture(), nullptr);
    // Replacing a renderer also signs the controller off from the old one, without a
    // SetRenderer(nullptr) in between.
    EXPECT_TRUE(first.Controllers.empty());
    controller.SetRenderer(nullptr);
}

TEST(ShowControllerRenderer, TakingAPresentationFromAnotherControllerTakesItOutOfItsList) {
    TktShowController from, to;
    TktPresentation* p = from.CreatePresentation(TPresentationKind::Song);
    p->CreateSlide();
    // The presentation itself moves, not a copy, so p stays valid and the same pointer comes back.
    // The counts of both lists show that it is never listed in two places.
    EXPECT_EQ(to.TakePresentation(p), p);
    EXPECT_EQ(from.PresentationCount(), 0);
    ASSERT_EQ(to.PresentationCount(), 1);
    EXPECT_EQ(p->ShowController(), &to);
    // The helper must be exchanged together with the owner. Otherwise the presentation would go on
    // measuring with the output of the controller it has left.
    EXPECT_EQ(p->DPIHelper(), to.DPIHelper());
    to.TakePresentation(p); // taken twice: listed once
    EXPECT_EQ(to.PresentationCount(), 1);
    // Null in, null out, without a raise.
    EXPECT_EQ(to.TakePresentation(nullptr), nullptr);
}

TEST(ShowControllerRenderer, AddedPresentationsAreDeepCopiesAtTheSourcesSlide) {
    TktShowController from, to;
    // Set apart from the source's controller so that the quick copy can be seen to take the
    // display type of the controller it joins.
    to.SetDisplayType(TktPresentationDisplayType::dtFoldBack);
    TktPresentation* source = from.CreatePresentation(TPresentationKind::Song);
    for (int i = 0; i < 3; ++i)
        source->CreateSlide();
    // The s suffix builds the string with its full length. Without it the literal would end at the
    // embedded zero and the two dots behind it would be lost, so the test could not show that a
    // title is copied whole.
    source->SetTitle(u"Amazing \"grace\"\r\n\0.."s);
    // Slide 2 is neither the first nor a value a fresh copy would start with, so finding it in the
    // copy proves that the position was carried over.
    source->SetCurrentSlideNum(2);
    TktPresentation* copy = to.AddPresentation(source);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->ShowController(), &to);
    EXPECT_EQ(copy->SlideCount(), 3);
    EXPECT_EQ(copy->CurrentSlideNum(), 2);
    EXPECT_EQ(copy->Title(), source->Title());
    EXPECT_EQ(copy->DPIHelper(), to.DPIHelper());
    // In contrast to TakePresentation, the source stays listed with its own controller.
    EXPECT_EQ(from.PresentationCount(), 1);
    TktPresentation* quick = to.AddPresentationQuick(source, nullptr, nullptr);
    ASSERT_NE(quick, nullptr);
    EXPECT_EQ(quick->ShowController(), &to);
    EXPECT_EQ(quick->SlideCount(), 3);
    EXPECT_EQ(quick->DisplayType(), TktPresentationDisplayType::dtFoldBack);
    // The normal and the quick copy are both listed. The null sources that follow have to return
    // null instead of adding an empty entry.
    EXPECT_EQ(to.PresentationCount(), 2);
    EXPECT_EQ(to.AddPresentation(nullptr), nullptr);
    EXPECT_EQ(to.AddPresentationQuick(nullptr, nullptr, nullptr), nullptr);
    to.ClearPresentations();
    EXPECT_EQ(to.PresentationCount(), 0);
}

TEST(ShowControllerRenderer, ACaretElementHoldsOneAnimationCountAndTheDropCaretRepaints) {
    TGeometryRenderer renderer;
    TktShowController controller;
    controller.SetRenderer(&renderer);
    TktPresentation* p = controller.CreatePresentation(TPresentationKind::Presentation);
    TktSlide* slide = p->CreateSlide();
    TktSlideElement* a = slide->CreateElement(TktSlideElementType::etText);
    TktSlideElement* b = slide->CreateElement(TktSlideElementType::etText);
    // Setting a, a again and then b would leave a count of 3 if each call started an animation.
    // The count stays at 1 because an unchanged element starts nothing and a change hands the one
    // count over.
    controller.SetCaretElement(a);
    controller.SetCaretElement(a);
    controller.SetCaretElement(b);
    EXPECT_EQ(controller.AnimationCounter(), 1);
    // The renderer's own counter is read as well, which shows that the controller passes its
    // animation starts on.
    EXPECT_EQ(renderer.Animations, 1);
    controller.SetCaretElement(nullptr);
    EXPECT_EQ(controller.AnimationCounter(), 0);
    const int32_t before = controller.InvalidateCount();
    // Clearing a drop caret that is not set changes nothing on screen, so it asks for no repaint.
    controller.SetDragCaretElement(nullptr);
    EXPECT_EQ(controller.InvalidateCount(), before);
    controller.SetDragCaretElement(a);
    controller.SetDragCaretElement(a); // the caret moved inside the element
    controller.SetDragCaretElement(nullptr);
    // Three repaints: setting a, setting a again and clearing it. Unlike SetCaretElement, an equal
    // element is not skipped, because the position within it may have changed.
    EXPECT_EQ(controller.InvalidateCount(), before + 3);
    controller.SetRenderer(nullptr);
}

TEST(ShowControllerRenderer, VolumeIsKeptInRangeAndReachesEverySlave) {
    TktShowController master, slave;
    slave.SetMasterShowController(&master);
    master.SetVolume(30);
    EXPECT_EQ(slave.Volume(), 30);
    // The slave is moved to 50 on its own so that the next call can be told apart: if the master
    // skipped a value it already has, the slave would stay at 50.
    slave.SetVolume(50);
    master.SetVolume(30); // unchanged here, still passed on
    EXPECT_EQ(slave.Volume(), 30);
    // Pairs of the value given and the value kept, which lies between 0 and 100. The extreme
    // integers make sure that the limit is applied by comparing and not by arithmetic that could
    // overflow.
    for (auto [given, kept] : {std::pair{150, 100},
                               {-5, 0},
                               {std::numeric_limits<int32_t>::min(), 0},
                               {std::numeric_limits<int32_t>::max(), 100}}) {
        master.SetVolume(given);
        EXPECT_EQ(master.Volume(), kept) << given;
        EXPECT_EQ(slave.Volume(), kept) << given;
    }
    master.SetMute(true);
    EXPECT_TRUE(master.Mute());
    EXPECT_FALSE(master.Repeating()); // no current slide
    slave.SetMasterShowController(nullptr);
}

TEST(ShowControllerRenderer, ProgressIsReportedOncePerChangeAndNotBySlaves) {
    TktShowController master, slave;
    slave.SetMasterShowController(&master);
    int reports = 0, slaveReports = 0;
    master.SetOnProgressChange([&](TktShowController*) { ++reports; });
    slave.SetOnProgressChange([&](TktShowController*) { ++slaveReports; });
    // The values are set, but without the valid mark UpdateProgress reports nothing.
    master.SetDurationAndProgress(100, 10);
    master.UpdateProgress(); // not valid yet
    EXPECT_EQ(reports, 0);
    // Both controllers go through the same steps. The second UpdateProgress finds nothing changed,
    // which leaves one report for the master, and the slave stays silent although it has a handler
    // too.
    for (TktShowController* c : {&master, &slave}) {
        c->SetProgressValid(true);
        c->SetDurationAndProgress(100, 10);
        c->UpdateProgress();
        c->UpdateProgress();
    }
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(slaveReports, 0);
    master.SetProgress(20); // no current slide: the slaves are set and the report follows
    slave.SetMasterShowController(nullptr);
}

TEST(ShowControllerRenderer, LiveSpellUpdatesAreRaisedAtOnceOrWhenTheBracketCloses) {
    TktShowController controller;
    std::vector<std::pair<TktLiveSpellUpdateState, bool>> raised;
    controller.SetOnLiveSpellUpdate([&](TktShowController*, TktLiveSpellUpdateState State, bool Changed) {
        raised.emplace_back(State, Changed);
    });
    controller.LiveSpellUpdate(true);
    // Outside a bracket the event fires during the call itself. ASSERT guards the indexing that
    // follows.
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].first, TktLiveSpellUpdateState::lsusFocusedElement);
    EXPECT_TRUE(raised[0].second);
    controller.BeginUpdate();
    // Two requests inside the bracket merge into one event on EndUpdate. It carries false from the
    // second call, so a later request replaces an earlier one.
    controller.LiveSpellUpdate(true);
    controller.LiveSpellUpdate(false);
    EXPECT_EQ(raised.size(), 1u);
    controller.EndUpdate();
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_FALSE(raised[1].second); // the last argument
}

TEST(ShowControllerRenderer, DisplayModesNameThePrepareWorkerAndOnlyEditingCachesText) {
    EXPECT_EQ(PrepareWorkerName(TktPresentationDisplayMode::dmLive), u"ShowControllerPrepare (Live)");
    // The worker name uses a shortened form of the mode, so it cannot be built from the
    // enumerator's name.
    EXPECT_EQ(PrepareWorkerName(TktPresentationDisplayMode::dmPreviewEditorTransition),
              u"ShowControllerPrepare (PreviewEditorTran)");
    // 200 matches no mode and stands for a value that a switch over the modes does not cover.
    EXPECT_EQ(DisplayModeName(static_cast<TktPresentationDisplayMode>(200)), u"unknown");
    TktShowController controller;
    controller.SetDisplayMode(TktPresentationDisplayMode::dmLive);
    // No cache source is installed here, and none is needed: in live mode the getter answers null
    // before it would have to look for one.
    EXPECT_EQ(controller.TextRenderCache(), nullptr);
}

namespace {

// A medium that offers the playback controls it is given.
class TPlayableResource : public TktShowResource {
public:
    // The attributes are fixed at construction, so the controller sees exactly the set a test
    // hands in, without a real medium behind it.
    TPlayableResource(TktShowResourceType Type, TktPlayBackAttributes Attributes)
        : TktShowResource(Type, u"playable"), FAttributes(Attributes) {}
    TktPlayBackAttributes GetPlayBackAttributes() override { return FAttributes; }

private:
    TktPlayBackAttributes FAttributes;
};

// Each attribute is a bit position and not a mask: an attribute with the value 3 contributes 1 <<
// 3 = 8. An empty list gives 0.
TktPlayBackAttributes Attrs(std::initializer_list<TktPlayBackAttribute> List) {
    TktPlayBackAttributes result = 0;
    for (auto a : List)
        result |= static_cast<TktPlayBackAttributes>(1u << static_cast<unsigned>(a));
    return result;
}

// A medium on the foreground of a new element of Slide.
TktElementPainter& AddMedium(TktSlide& Slide, TktShowResourceType Type, TktPlayBackAttributes Attributes,
                             bool Interactive, TktTriState Repeating) {
    // The slide owns the new element, so the painter reference returned at the end is valid as
    // long as the element is.
    TktSlideElement* element = Slide.CreateElement(TktSlideElementType::etShape);
    TktElementPainter& painter = element->ForegroundPainter();
    painter.SetResource(std::make_unique<TPlayableResource>(Type, Attributes));
    painter.SetInteractive(Interactive);
    painter.SetRepeatingType(Repeating);
    return painter;
}

} // namespace

TEST(ShowControllerRenderer, PlayBackTypeChangeCombinesTheShownMedia) {
    using A = TktPlayBackAttribute;
    // Only this set holds chapters and menu at first, so their presence in a result can be traced
    // to the video.
    const TktPlayBackAttributes video = Attrs({A::pbaPlayPause, A::pbaSeeking, A::pbaChapters, A::pbaMenu});
    const TktPlayBackAttributes audio = Attrs({A::pbaAudio, A::pbaPlayPause});
    TktShowController controller;
    TktPresentation* p = controller.CreatePresentation(TPresentationKind::Video);
    TktSlide* slide = p->CreateSlide();
    AddMedium(*slide, TktShowResourceType::rtVideo, video, true, TktTriState::tsFalse);
    AddMedium(*slide, TktShowResourceType::rtAudio, audio, false, TktTriState::tsFalse);
    // Media count when their slide is the one shown, so the slide is put on the controller before
    // the attributes are worked out.
    ShowSlideOnController(&controller, slide);
    controller.PlayBackTypeChange();
    // A medium the operator does not control only says there is sound.
    EXPECT_EQ(p->PlayBackAttributes(), video | Attrs({A::pbaAudio}));
    // Two media: no menu; a repeating one brings neither chapters nor menu.
    AddMedium(*slide, TktShowResourceType::rtVideo, video, true, TktTriState::tsFalse);
    controller.PlayBackTypeChange();
    // With a second controllable video the menu bit drops out, while play, seeking and chapters,
    // which both videos offer, remain. The earlier sound-only medium had not cost the menu.
    EXPECT_EQ(p->PlayBackAttributes(), (video & ~Attrs({A::pbaMenu})) | Attrs({A::pbaAudio}));
    // No other medium here offers pbaTime, so that one bit tells whether the looping medium was
    // counted.
    TktElementPainter& looped = AddMedium(*slide, TktShowResourceType::rtVideo,
                                          Attrs({A::pbaChapters, A::pbaTime}), true, TktTriState::tsTrue);
    controller.PlayBackTypeChange();
    EXPECT_TRUE(p->PlayBackAttributes() & Attrs({A::pbaTime}));
    // A hidden element adds nothing.
    looped.Element()->SetHidden(true);
    controller.PlayBackTypeChange();
    EXPECT_FALSE(p->PlayBackAttributes() & Attrs({A::pbaTime}));
    controller.RenderState(TktRenderStateSlot::rsCurrent).Clear();
    controller.RenderState(TktRenderStateSlot::rsActive).Clear();
}

TEST(ShowControllerRenderer, EndOfMediaPutsANonRepeatingSlideAtItsEnd) {
    TktShowController controller;
    // With no slide there is nothing to wait for, so the controller counts as complete and ready.
    EXPECT_TRUE(controller.GraphComplete());
    EXPECT_TRUE(controller.Ready());
    EXPECT_FALSE(controller.CalculateProgress(true)); // no current presentation
    TktPresentation* p = controller.CreatePresentation(TPresentationKind::Presentation);
    TktSlide* slide = p->CreateSlide();
    ShowSlideOnController(&controller, slide);
    // A slide that does not repeat is simply finished: true comes back and the restart count stays
    // at 0.
    EXPECT_TRUE(controller.GraphComplete());
    EXPECT_EQ(slide->RestartCount(), 0);
    controller.SetRepeating(true);
    EXPECT_TRUE(controller.Repeating());
    // False means that playback goes on: the slide has been started again instead of ending, as
    // the restart count of 1 confirms.
    EXPECT_FALSE(controller.GraphComplete());
    EXPECT_EQ(slide->RestartCount(), 1);
    controller.RenderState(TktRenderStateSlot::rsCurrent).Clear();
    controller.RenderState(TktRenderStateSlot::rsActive).Clear();
}

TEST(ShowControllerRenderer, AChangedContextZoomRecomputesTheSizes) {
    // Stands in for the context dimensions with a zoom the test can change at will, without a
    // renderer or a device.
    class TZoomDims : public TktContextDims {
    public:
        float Zoom() override { return Value; }
        float Value = 1;
    };
    auto dims = std::make_shared<TZoomDims>();
    TktShowController controller;
    controller.SetContextDims(dims);
    controller.CheckScreenZoom();
    EXPECT_EQ(controller.LastContextZoom(), 1.0f);
    dims->Value = 2;
    // The conversion reads the current zoom, 4 * 2 = 8, before CheckScreenZoom has run.
    // LastContextZoom, by contrast, is the value that the check records.
    EXPECT_EQ(controller.ValToScreen({3, 4}).Y, 8);
    controller.CheckScreenZoom();
    EXPECT_EQ(controller.LastContextZoom(), 2.0f);
    controller.SetContextDims(nullptr);
}

TEST(ShowControllerRenderer, PlayStateAndPreviewModeStepThePlaybackAndReachTheSlaves) {
    TktShowController master, slave;
    slave.SetMasterShowController(&master);
    master.SetPlayState(TktPlayBackState::pbsPlaying);
    EXPECT_EQ(master.PlayState(), TktPlayBackState::pbsPlaying);
    master.SetPlayState(TktPlayBackState::pbsPaused);
    EXPECT_EQ(master.PlayState(), TktPlayBackState::pbsPaused);
    // Starts from the paused state set above, so the change to playing can come from preview mode
    // alone.
    master.SetPreviewMode(true); // plays unless playing
    EXPECT_EQ(master.PlayState(), TktPlayBackState::pbsPlaying);
    EXPECT_TRUE(slave.PreviewMode());
    EXPECT_EQ(slave.PlayState(), TktPlayBackState::pbsPlaying);
    master.SetPreviewMode(false); // pauses what plays
    EXPECT_EQ(master.PlayState(), TktPlayBackState::pbsPaused);
    EXPECT_FALSE(slave.PreviewMode());
    slave.SetMasterShowController(nullptr);
}

TEST(ShowControllerRenderer, TextGoesOnlyWhereThereIsASlideAndAnOutputToTakeIt) {
    TGeometryRenderer renderer;
    TktShowController controller;
    // Each step below removes one obstacle and the answer is still false, now for the next reason:
    // no slide, no renderer, no context, no selected and focused element.
    EXPECT_FALSE(controller.InsertText(u"a"));
    TktPresentation* p = controller.CreatePresentation(TPresentationKind::Presentation);
    TktSlide* slide = p->CreateSlide();
    ShowSlideOnController(&controller, slide);
    EXPECT_FALSE(controller.InsertText(u"a")); // no renderer
    controller.SetRenderer(&renderer);
    EXPECT_FALSE(controller.InsertText(u"a")); // no context
    renderer.MakeContext();
    EXPECT_FALSE(controller.InsertText(u"a")); // editing: nothing selected and focused
    slide->CreateElement(TktSlideElementType::etShape)->SetSelected(true);
    EXPECT_FALSE(controller.InsertText(u"a\r\n\0"s)); // selected but not focused
    controller.AppActivated();                        // no live show on the slide: nothing to tell
    controller.RenderState(TktRenderStateSlot::rsCurrent).Clear();
    controller.RenderState(TktRenderStateSlot::rsActive).Clear();
    controller.SetRenderer(nullptr);
}

TEST(ShowControllerRenderer, LosingTheRendererEmptiesTheBorrowedRenderTargets) {
    TGeometryRenderer renderer;
    renderer.MakeContext();
    TktShowController controller;
    controller.SetRenderer(&renderer);
    // The local shared pointer keeps the texture alive throughout, so the counts below speak of
    // the list's own entries and not of the texture's life.
    auto texture = renderer.Context()->CreateTexture2(4, 4, TPixelFormat::BGRA,
                                                      {TktResourceType::rtRenderTarget}, nullptr);
    controller.RenderTargetList().Add(texture);
    controller.DeviceChanged();
    // DeviceChanged alone leaves the borrowed target in place; it is the loss of the renderer that
    // empties the list.
    EXPECT_EQ(controller.RenderTargetList().Count(), 1);
    controller.SetRenderer(nullptr);
    EXPECT_EQ(controller.RenderTargetList().Count(), 0);
    EXPECT_EQ(controller.GetResourceDataFromType(TktShowResourceType::rtVideo), nullptr);
}
