// What a slide paints on each surface and in which order, its editing overlay and snap guides.
#include "graphics/context/tests/KT.FakeContext.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"
#include "presentation/show/tests/CR.FakeRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using ET = TktSlideElementType;
using DM = TktPresentationDisplayMode;
using DT = TktPresentationDisplayType;
using VP = TktRenderViewPort;

// A fake renderer whose port, frozen slide and context are plain fields, so a test can change them
// between calls without a real output.
class TFoldBackRenderer : public TFakeShowRenderer {
public:
    TktRenderViewPort ViewPort() const noexcept override { return Port; }
    // Derived from the same pointer as FoldBackFrozenSlide, so the two answers cannot disagree:
    // setting Frozen both freezes the fold-back and names the slide.
    bool FoldBackFrozen() const noexcept override { return Frozen != nullptr; }
    TktSlide* FoldBackFrozenSlide() const noexcept override { return Frozen; }
    std::shared_ptr<IktContext> Context() const override { return FContext; }
    VP Port = VP::rvpDirectX;
    TktSlide* Frozen = nullptr;
    // Null unless a test supplies one; tests that only ask for lists of elements run without it.
    std::shared_ptr<IktContext> FContext;
};

// Renderer is declared before Controller and therefore outlives it. The controller holds a plain
// pointer to it, which the destructor clears before either is destroyed.
struct TSlideFixture {
    TFoldBackRenderer Renderer;
    TktShowController Controller;
    TktPresentation* P;
    TktSlide* Slide;

    explicit TSlideFixture(TPresentationKind Kind = TPresentationKind::Presentation) {
        Controller.SetRenderer(&Renderer);
        Controller.SetOutputSize({0, 0, 640, 480});
        Controller.SetTargetSize({0, 0, 640, 480});
        P = Controller.PresentationList().CreatePresentation(Kind);
        // Follows the size calls because it works from them; a test that changes the output size
        // has to call it again.
        P->CalculateAspectDims();
        Slide = P->CreateSlide();
    }
    ~TSlideFixture() { Controller.SetRenderer(nullptr); }
    TktSlideElement* Add(ET Type, const std::u16string& UID) {
        TktSlideElement* e = Slide->CreateElement(Type);
        e->SetUID(UID);
        return e;
    }
    // Element at X, Y, W, H in pixels of the 640 x 480 output.
    TktSlideElement* Box(const std::u16string& UID, float X, float Y, float W, float H,
                         bool Selected = false) {
        TktSlideElement* e = Add(ET::etShape, UID);
        // Positions are stored as fractions of the output, so x 300 becomes 300 / 640 = 0.46875.
        // The pixel values hold only for the fixture's 640 x 480 size.
        e->SetPositionLow({X / 640, Y / 480, W / 640, H / 480});
        e->SetSelected(Selected);
        return e;
    }
};

// Joins the UIDs with single spaces and no trailing one, so an empty list gives an empty string.
std::string Names(const std::vector<TktSlideElement*>& List) {
    std::string text;
    for (TktSlideElement* e : List)
        text += (text.empty() ? "" : " ") + std::string(e->UID().begin(), e->UID().end());
    return text;
}

} // namespace

// Elements are added as A, C, T, B, H behind BACKGROUND and AUDIO. The target T moves up directly
// behind the background, hidden H drops out, and comment C appears only in edit mode, last and so
// on top.
TEST(CRSlidePainting, BackgroundLayerFirstAndTheEditorsSymbolsLast) {
    TSlideFixture f;
    f.Add(ET::etText, u"A");
    f.Add(ET::etComment, u"C");
    f.Add(ET::etFoldBackTarget, u"T");
    f.Add(ET::etImage, u"B");
    f.Add(ET::etImage, u"H")->SetHidden(true);
    f.Controller.SetDisplayMode(DM::dmLive);
    // The slide's own "AUDIO" element is no audio-type element: it paints like any other.
    EXPECT_EQ(Names(f.Slide->PaintList(false, 0)), "BACKGROUND T AUDIO A B");
    // The second argument picks the layers: 0 for everything, 1 for the background alone, 2 for
    // the rest without it.
    EXPECT_EQ(Names(f.Slide->PaintList(false, 1)), "BACKGROUND");
    EXPECT_EQ(Names(f.Slide->PaintList(true, 0)), "BACKGROUND") << "a cleared slide";
    EXPECT_EQ(Names(f.Slide->PaintList(false, 2)), "T AUDIO A B");
    f.Controller.SetDisplayMode(DM::dmEdit);
    EXPECT_EQ(Names(f.Slide->PaintList(false, 0)), "BACKGROUND T AUDIO A B C");
    // While locked the slide offers nothing to paint, even in edit mode. The lock is released
    // again by the matching call.
    f.Slide->LockPaint();
    EXPECT_EQ(Names(f.Slide->PaintList(false, 0)), "");
    f.Slide->UnLockPaint();
}

// PaintSlide may narrow the context's viewport while it works but has to put back the one it
// found, in live and edit mode and also when painting is locked.
TEST(CRSlidePainting, ClippingToAPartOfTheOutputEndsWithThePainting) {
    TSlideFixture f;
    auto context = TFakeContext::Create();
    ASSERT_TRUE(context->InitContext(nullptr));
    context->Dims()->SetScreenSize(640, 480, 1);
    f.Renderer.FContext = context;
    // An unusual small rectangle, so a viewport left behind by painting cannot be mistaken for it.
    const TktVectorRectF before = TktVectorRectF::Create(TPointF{1, 2}, 3, 4);
    context->SetViewPortPost(before);
    // As a transition draws a slide into a texture of a part of the output.
    const TktContextBufferingInfo buffering =
        context->Dims()->StartBuffering(TktVectorRectF::Create(TPointF{100, 100}, 200, 200));
    for (DM mode : {DM::dmLive, DM::dmEdit}) {
        f.Controller.SetDisplayMode(mode);
        f.Slide->PaintSlide(false, 0);
        EXPECT_EQ(context->ViewPortPost().Round(), before.Round()) << static_cast<int>(mode);
        f.Slide->LockPaint();
        f.Slide->PaintSlide(false, 0);
        f.Slide->UnLockPaint();
        EXPECT_EQ(context->ViewPortPost().Round(), before.Round()) << static_cast<int>(mode);
    }
    // Takes the state returned by StartBuffering, so the two calls have to stay paired.
    context->Dims()->EndBuffering(buffering);
}

// T is a fold-back target and F a text with the fold-back style. Which of them paints depends on
// output type, port and frozen slide, while the ordinary text A appears in each case.
TEST(CRSlidePainting, FoldBackAndAlternateOutputsFilterTheirElements) {
    struct TCase {
        const char* Name;
        DT Type;
        VP Port;
        int Frozen; // 0 not frozen, 1 on this slide, 2 on another
        const char* Expected;
    };
    // On the live fold-back output T shows unless another slide is frozen, in which case F takes
    // its place. Fold-back and alternate previews show neither, while the main and the live
    // alternate output show both.
    const TCase cases[] = {
        {"main", DT::dtMain, VP::rvpDirectX, 0, "BACKGROUND T F AUDIO A"},
        {"fold-back", DT::dtFoldBack, VP::rvpDirectX, 0, "BACKGROUND T AUDIO A"},
        {"fold-back frozen here", DT::dtFoldBack, VP::rvpDirectX, 1, "BACKGROUND T AUDIO A"},
        {"fold-back frozen elsewhere", DT::dtFoldBack, VP::rvpDirectX, 2, "BACKGROUND F AUDIO A"},
        {"fold-back preview", DT::dtFoldBack, VP::rvpPreview, 2, "BACKGROUND AUDIO A"},
        {"alternate preview", DT::dtAltOutput, VP::rvpPreview, 0, "BACKGROUND AUDIO A"},
        {"alternate", DT::dtAltOutput, VP::rvpDirectX, 0, "BACKGROUND T F AUDIO A"},
    };
    for (const TCase& c : cases) {
        TSlideFixture f;
        TktSlide* other = f.P->CreateSlide();
        f.Add(ET::etText, u"A");
        f.Add(ET::etFoldBackTarget, u"T");
        // The style, not the element type, puts F with T in front of AUDIO; plain text A stays
        // behind it.
        f.Add(ET::etText, u"F")->SetElementStyleType(TktSlideElementStyleType::estFoldBack);
        f.Controller.SetDisplayMode(DM::dmFoldBack);
        f.Controller.SetDisplayType(c.Type);
        f.Renderer.Port = c.Port;
        // Turns the case number into a pointer: 0 gives null (not frozen), 1 the slide being
        // painted, 2 the other slide of the same presentation.
        f.Renderer.Frozen = c.Frozen == 0 ? nullptr : c.Frozen == 1 ? f.Slide : other;
        EXPECT_EQ(Names(f.Slide->PaintList(false, 0)), c.Expected) << c.Name;
    }
}

TEST(CRSlidePainting, CopyrightLineOnlyOnTheFirstSlideWhenSoSet) {
    for (bool firstOnly : {true, false}) {
        TSlideFixture f;
        f.Controller.SetDisplayMode(DM::dmLive);
        TktSlideElement* copyright = f.Add(ET::etText, u"COPYRIGHT");
        copyright->SetStylePropertyValue(u"Song_Copyright_Attributes", u"First_Slide_Only",
                                         TktFieldType::Boolean, firstOnly);
        f.Slide->SetFirstSlide(false);
        EXPECT_EQ(Names(f.Slide->PaintList(false, 0)),
                  firstOnly ? "BACKGROUND AUDIO" : "BACKGROUND AUDIO COPYRIGHT");
        f.Slide->SetFirstSlide(true);
        EXPECT_EQ(Names(f.Slide->PaintList(false, 0)), "BACKGROUND AUDIO COPYRIGHT");
    }
}

// BACKGROUND is missing in both modes for this kind of presentation. The build video V is listed
// in the preview but not in thumbnails.
TEST(CRSlidePainting, PowerPointSlidesLeaveOutTheirBackgroundAndInThumbnailsTheirBuildVideo) {
    TSlideFixture f(TPresentationKind::PowerPoint);
    f.Add(ET::etBuildVideo, u"V");
    f.Add(ET::etText, u"A");
    f.Controller.SetDisplayMode(DM::dmPreview);
    EXPECT_EQ(Names(f.Slide->PaintList(false, 0)), "AUDIO V A");
    f.Controller.SetDisplayMode(DM::dmThumbs);
    EXPECT_EQ(Names(f.Slide->PaintList(false, 0)), "AUDIO A");
}

// Being selected is not enough for the overlay: BACKGROUND stays out regardless, and AUDIO stays
// out until it has a sound resource.
TEST(CRSlidePainting, EditingOverlayForSelectedAndEmptyElementsButNeverTheBackground) {
    TSlideFixture f;
    f.Slide->FindElementByUID(u"BACKGROUND")->SetSelected(true);
    TktSlideElement* audio = f.Slide->FindElementByUID(u"AUDIO");
    audio->SetSelected(true);
    f.Box(u"A", 10, 10, 50, 50, true);
    f.Box(u"B", 100, 10, 50, 50, false);
    const std::string overlay = Names(f.Slide->SelectionList());
    EXPECT_EQ(overlay.find("BACKGROUND"), std::string::npos) << overlay;
    EXPECT_EQ(overlay.find("AUDIO"), std::string::npos) << "an AUDIO element without sound: " << overlay;
    // Both BACKGROUND and AUDIO contain the letter A, but the two checks above have ruled them
    // out, so a match here must come from box A.
    EXPECT_NE(overlay.find('A'), std::string::npos) << overlay;
    audio->SetForegroundResource(std::make_unique<TktShowResource>(TktShowResourceType::rtAudio, u"song"));
    EXPECT_NE(Names(f.Slide->SelectionList()).find("AUDIO"), std::string::npos) << "one with a sound";
    f.Controller.SetDisplayMode(DM::dmThumbs);
    // A and AUDIO are still selected, yet thumbnails have no editing overlay.
    EXPECT_EQ(Names(f.Slide->SelectionList()), "");
}

// SnapGuides returns the correction to add to the dragged box's position, so a box left of its
// target gets a positive X and one right of it a negative X.
TEST(CRSlidePainting, SnapGuidesPullTheDraggedBoxOntoOtherElements) {
    struct TCase {
        const char* Name;
        TktSlideElementSizer Sizer;
        int32_t Rotation;
        float X; // left of the dragged box (100 wide, at y 100, 50 high)
        float ExpectX;
    };
    // The other box spans x 300..400; the background 0..640 with its centre at 320.
    const TCase cases[] = {
        {"left edge onto its left", TktSlideElementSizer::esMove, 0, 295, 5},
        {"right edge onto its left", TktSlideElementSizer::esMove, 0, 196, 4},
        {"out of reach", TktSlideElementSizer::esMove, 0, 150, 0},
        {"centre onto the background centre", TktSlideElementSizer::esMove, 0, 273, -3},
        {"sizing the left edge ignores the right", TktSlideElementSizer::esLeftCenter, 0, 196, 0},
        {"sizing the right edge", TktSlideElementSizer::esRightCenter, 0, 196, 4},
        {"sizing a turned box", TktSlideElementSizer::esRightCenter, 45, 196, 0},
        // Turned, the box's outer rectangle (106 wide) has its left at 397: 3 from the other's right.
        {"moving a turned box", TktSlideElementSizer::esMove, 45, 400, 3.03f},
    };
    // At x 196 the right edge is at 296, 4 short of 300. At 273 the centre is at 323, 3 past the
    // background's 320. At 150 no edge or centre is near a target. Turned by 45 degrees, the outer
    // width is (100 + 50) * 0.7071 = 106.07, so with its centre at 450 the left lies at 396.97,
    // 3.03 short of 400.
    for (const TCase& c : cases) {
        TSlideFixture f;
        f.Box(u"OTHER", 300, 300, 100, 50);
        TktSlideElement* dragged = f.Box(u"DRAG", c.X, 100, 100, 50, true);
        dragged->SetRotation(c.Rotation);
        f.Controller.SetMouseDragging(true);
        f.Controller.SetMouseDownElement(dragged);
        // The sizer decides which edges may snap: a move tries both sides and the centre, while
        // sizing uses just the edge being pulled, and a turned box gets no snapping when sized.
        f.Controller.SetMouseSizer(c.Sizer);
        const TPointF snap = f.Slide->SnapGuides(false);
        EXPECT_NEAR(snap.X, c.ExpectX, 0.05f) << c.Name;
    }
}

TEST(CRSlidePainting, SnapGuidesPreferTheNearestAndAnExactAlignmentIsNoCandidate) {
    TSlideFixture f;
    f.Controller.SetMouseDragging(false);
    f.Box(u"DRAG", 300, 100, 100, 50, true);
    EXPECT_EQ(f.Slide->SnapGuides(false).X, 0.0f) << "not dragging";
    f.Controller.SetMouseDragging(true);
    f.Controller.SetMouseSizer(TktSlideElementSizer::esNone); // taken as a move
    // Left edge already on OTHER's left (0), right edge 3 from NEAR's left: the 3 wins.
    f.Box(u"OTHER", 300, 300, 50, 50);
    f.Box(u"NEAR", 403, 300, 50, 50);
    // If a distance of 0 counted as a candidate, it would be the nearest and hide the useful 3
    // from the right edge at 400 to NEAR at 403.
    EXPECT_NEAR(f.Slide->SnapGuides(false).X, 3.0f, 0.01f);
}

// The count follows the width-to-height ratio: 3840 x 1080 gives 2 and 5760 x 1080 gives 3. It
// stays between 1 and 6, so an extreme ratio, a zero size and a portrait output still give a
// usable number.
TEST(CRSlidePainting, ScreenSlicesGiveGuidesOnlyForWideOutputs) {
    EXPECT_EQ(ScreenSliceCount(1920, 1080), 1);
    EXPECT_EQ(ScreenSliceCount(3840, 1080), 2);
    EXPECT_EQ(ScreenSliceCount(5760, 1080), 3);
    EXPECT_EQ(ScreenSliceCount(100000, 10), 6);
    EXPECT_EQ(ScreenSliceCount(0, 0), 1);
    EXPECT_EQ(ScreenSliceCount(1080, 1920), 1);
    // Two 16:9 screens side by side: a guide at the seam (x 640 of 1280).
    TSlideFixture f;
    f.Controller.SetOutputSize({0, 0, 1280, 360});
    f.Controller.SetTargetSize({0, 0, 1280, 360});
    // Repeated because the fixture calculated the dims for 640 x 480.
    f.P->CalculateAspectDims();
    // The centre of the background also lies at x 640, so leaving it visible would let the box
    // snap there without any slice guide.
    f.Slide->FindElementByUID(u"BACKGROUND")->SetHidden(true);
    TktSlideElement* dragged = f.Add(ET::etShape, u"DRAG");
    // Puts the left edge at 636, within reach of the seam 4 pixels further right.
    dragged->SetPositionLow({636.0f / 1280, 0.5f, 0.1f, 0.1f});
    dragged->SetSelected(true);
    f.Controller.SetMouseDragging(true);
    const TktVectorRectF box = dragged->ScreenOuterDims();
    const TPointF snap = f.Slide->SnapGuides(false);
    EXPECT_NEAR(box.Left + snap.X, 640.0f, 0.5f) << box.Left;
}

// A NaN distance compares false with everything, so once taken as the nearest it could not be
// replaced by a real one and would end up in the dragged position.
TEST(CRSlidePainting, ADamagedElementPositionNeverReachesTheSnapCorrection) {
    TSlideFixture f;
    f.Box(u"OTHER", 300, 300, 100, 50);
    // Added between the other two boxes, with a valid size but NaN for both coordinates. OTHER
    // must still pull DRAG from 295 to 300.
    f.Add(ET::etShape, u"BROKEN")->SetPositionLow({std::nanf(""), std::nanf(""), 0.1f, 0.1f});
    f.Box(u"DRAG", 295, 100, 100, 50, true);
    f.Controller.SetMouseDragging(true);
    const TPointF snap = f.Slide->SnapGuides(false);
    EXPECT_NEAR(snap.X, 5.0f, 0.05f);
    EXPECT_FALSE(std::isnan(snap.Y));
}
