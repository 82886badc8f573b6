// The frame painting of a show controller: render states moved per frame, transitions chosen from
// the slide's sections, black, logo and clear, frozen live outputs, repaint requests.
#include "base/core/KT.Exceptions.h"
#include "base/test/KT.ServiceScope.h"
#include "base/threading/KT.MainThread.h"
#include "graphics/context/tests/KT.FakeContext.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"
#include "presentation/show/CR.SlidePlaybackPorts.h"
#include "presentation/show/CR.TransitionHandle.h"
#include "presentation/show/tests/CR.FakeRenderer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <string>
#include <vector>

namespace {

using GL = TktGoLiveState;
using DM = TktPresentationDisplayMode;
using RS = TktRenderStateSlot;

// A renderer that counts what the controller asks of it and draws with a recording context.
class TPaintRenderer : public TFakeShowRenderer {
public:
    // Gives the renderer a recording context from the start, with a 64 by 48 screen, so frames and
    // thumbnails can run without a real device.
    TPaintRenderer() {
        FContext = TFakeContext::Create();
        FContext->InitContext(nullptr);
        FContext->Dims()->SetScreenSize(64, 48, 1);
    }
    std::shared_ptr<IktContext> Context() const override { return FContext; }
    void Paint() override { ++Paints; }
    void Invalidate() override { ++Invalidates; }
    TktRenderViewPort ViewPort() const noexcept override { return Port; }
    // Port stays at its initial value while NextPort takes what SetNewViewPort stores. A test can
    // therefore read in NextPort which view port the controller asked for, without the switch
    // having taken effect.
    TktRenderViewPort NewViewPort() const noexcept override { return NextPort; }
    void SetNewViewPort(TktRenderViewPort Value) noexcept override { NextPort = Value; }

    std::shared_ptr<TFakeContext> FContext;
    int32_t Paints = 0, Invalidates = 0;
    TktRenderViewPort Port = TktRenderViewPort::rvpDirectX;
    TktRenderViewPort NextPort = TktRenderViewPort::rvpDirectX;
};

// A transition whose progress the test sets; it records its steps.
class TFakeTransition : public TktPresentationsTransitionHandle {
public:
    using TktPresentationsTransitionHandle::TktPresentationsTransitionHandle;
    // The base class still gets the arguments, so Duration() can be checked afterwards, but its
    // result is dropped. The returned code depends on the UID alone: "fails" gives -1, which the
    // controller must treat as a transition that did not start.
    int32_t Init(const std::shared_ptr<IktContext>& Context, int32_t X, int32_t Y, int32_t W, int32_t H,
                 int32_t Duration, int8_t Easing, bool Mirror, const TktPropertySet* Values) override {
        TktPresentationsTransitionHandle::Init(Context, X, Y, W, H, Duration, Easing, Mirror, Values);
        return UID() == u"fails" ? -1 : 0;
    }
    // The two shares add up to 1: with Progress at 0.25 the incoming slide gets 0.25 and the
    // outgoing one 0.75.
    void GetPercents(float& Percent, float& PercentRev) override {
        Percent = Progress;
        PercentRev = 1 - Progress;
    }
    // Keeps the forward share only. The reverse share and both textures are ignored, so one entry
    // in Steps stands for one rendered step.
    void Step(float Percent, float, const std::shared_ptr<IktTexture>&,
              const std::shared_ptr<IktTexture>&) override {
        Steps.push_back(Percent);
    }
    float Progress = 0;
    std::vector<float> Steps;
    // Tells handles apart where a new one may take a freed one's address.
    const int32_t Serial = ++Made;
    // Counts over the whole test run and is never reset, so a Serial may be compared with another
    // one but not with a fixed number.
    static inline int32_t Made = 0;
};

// Installed transitions: every UID but "unknown".
TktTransitionHandleSource FakeTransitions() {
    // A null handle stands for a transition that is not installed. That is a different failure
    // from "fails", where a handle exists and its Init reports the error.
    return {[](const std::u16string& UID) -> std::unique_ptr<TktPresentationsTransitionHandle> {
        if (UID == u"unknown")
            return nullptr;
        return std::make_unique<TFakeTransition>(UID);
    }};
}

// A live show's render data that records its marks.
struct TLiveData : TktShowResourceData, IktLiveShowData {
    explicit TLiveData(TktLiveDataKind AKind)
        : TktShowResourceData(TktShowResourceType::rtVideo, nullptr), Kind(AKind) {}
    TktLiveDataKind LiveDataKind() const override { return Kind; }
    bool Paused() override { return false; }
    void PrevBuild(TktSlideElement*) override {}
    void NextBuild(TktSlideElement*) override {}
    // Marked is the freeze mark: the controller sets it while the show must hold its last picture
    // and clears it when the transition is over. The tests read the field directly.
    bool Transitioning() override { return Marked; }
    void SetTransitioning(bool Value) override { Marked = Value; }
    void SetCurrentSlide(int32_t SlideNo) override { CurrentSlide = SlideNo; }
    TktLiveDataKind Kind;
    bool Marked = false;
    int32_t CurrentSlide = 0;
};

// A PowerPoint show the installed PowerPoint can run.
struct TPowerPointResource : TktShowResource, IktPowerPointResourceInfo {
    TPowerPointResource() : TktShowResource(TktShowResourceType::rtPowerPoint, u"show") {}
    bool ValidPowerPointVersion() const override { return true; }
};

// A picture whose render data cannot be made.
struct TBrokenPicture : TktShowResource {
    TBrokenPicture() : TktShowResource(TktShowResourceType::rtImage, u"broken") {}
    std::shared_ptr<TktShowResourceData> CreateResourceData(uint32_t, IktShowResourceDataHost*) override {
        // Thrown while the render data is being made, so the failure surfaces during the slide's
        // preparation and not when the resource is assigned to the element.
        throw EKTException(u"The picture cannot be read");
    }
};

// Writes just the two values a transition is chosen by. Calling it again for the same section
// replaces them, which lets a test override what the fixture set.
void SetTransition(TktSlide* Slide, const std::u16string& Section, const std::u16string& UID,
                   int32_t Duration) {
    Slide->SetStylePropertyValue(Section, u"UID", TktFieldType::Str, UID);
    Slide->SetStylePropertyValue(Section, u"Duration", TktFieldType::Int, Duration);
}

struct TPaintFixture {
    // Member order matters here. Members are destroyed in reverse, so the controller goes before
    // the renderer it points to, and the transition source outlives both.
    TServiceScope<TktTransitionHandleSource> Transitions{
        std::make_shared<TktTransitionHandleSource>(FakeTransitions())};
    TPaintRenderer Renderer;
    TktShowController Controller;
    TktPresentation* P;
    TktPresentation* Black;
    TktSlide* BlackSlide;
    std::vector<TktSlide*> Slides;

    // Kind applies to the presentation under test only; the one holding the black slide is always
    // an ordinary presentation. Renderer and live mode are set first, so a test starts as a live
    // output unless it changes the mode.
    explicit TPaintFixture(TPresentationKind Kind = TPresentationKind::Presentation) {
        Controller.SetRenderer(&Renderer);
        Controller.SetDisplayMode(DM::dmLive);
        P = Controller.PresentationList().CreatePresentation(Kind);
        for (int i = 0; i < 3; ++i) {
            Slides.push_back(P->CreateSlide());
            SetTransition(Slides.back(), u"TransitionIn", u"slide-in", 500);
        }
        Black = Controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
        BlackSlide = Black->CreateSlide();
        // "TransitionIn" has 12 letters, so substr(12) leaves the section's own ending as the UID:
        // "TransitionInBlack" gets "Black". A running UID then tells which section was read.
        for (const char16_t* section : {u"TransitionInBlack", u"TransitionInLogo", u"TransitionInClear"})
            SetTransition(BlackSlide, section, std::u16string(section).substr(12), 300);
        // These slides name "Clear-own" where the black slide names "Clear", so a test can see
        // which slide the clear transition was read from. They get no black or logo section at
        // all.
        for (TktSlide* slide : Slides)
            SetTransition(slide, u"TransitionInClear", u"Clear-own", 300);
    }
    ~TPaintFixture() {
        // The transition is ended while the renderer is still attached, so that its animation can
        // be stopped there. Only then is the renderer detached, before the members are destroyed.
        Controller.EndTransition(false);
        Controller.SetRenderer(nullptr);
    }
    TktShowControllerRenderState& State(RS Slot) { return Controller.RenderState(Slot); }
    // A request as the go-live leaves it in the paint state.
    void Request(TktSlide* Slide, GL State) {
        // Only the paint state is written. Nothing on the output changes until the next BeginPaint
        // takes the request over.
        auto& paint = Controller.RenderState(RS::rsPaint);
        paint.SetSlide(Slide);
        paint.State = State;
    }
    // One whole frame in the order the controller expects. BeginPaint takes the request and starts
    // or ends transitions, Render steps the running one, and EndPaint drops what is left of the
    // request. Tests that stop after BeginPaint look at the choice before any step is drawn.
    void Frame() {
        Controller.BeginPaint();
        Controller.Prepare();
        Controller.Render();
        Controller.EndPaint();
    }
    // Null when no transition runs, so callers that dereference it must first know that one does.
    // The handle belongs to the controller and may be gone after the next BeginPaint.
    TFakeTransition* Running() { return dynamic_cast<TFakeTransition*>(Controller.TransitionHandle()); }
    std::u16string RunningUID() { return Running() ? Running()->UID() : u"(none)"; }
};

} // namespace

// Each row shows one state, ends whatever transition that started, then makes the second request
// and reads the UID chosen for it.
TEST(CRShowPainting, FirstFrameOfARequestChoosesTheTransitionOfItsSection) {
    struct TCase {
        GL From, To;
        bool ToBlack; // the request shows the black slide
        const char16_t* Expected;
    };
    const TCase cases[] = {
        {GL::lsSlide, GL::lsSlide, false, u"slide-in"},
        {GL::lsSlide, GL::lsNextPresentation, false, u"slide-in"},
        {GL::lsSlide, GL::lsRestoreBookMark, false, u"slide-in"},
        {GL::lsSlide, GL::lsBlack, true, u"Black"},
        {GL::lsBlack, GL::lsUnBlack, false, u"Black"}, // read from the black slide leaving
        {GL::lsSlide, GL::lsLogo, true, u"Logo"},
        {GL::lsLogo, GL::lsUnLogo, false, u"Logo"},
        {GL::lsSlide, GL::lsClear, false, u"Clear-own"},
        {GL::lsSlide, GL::lsOptions, false, u"ktDXBlend"},
        {GL::lsSlide, GL::lsReset, false, u"(none)"},
        {GL::lsSlide, GL::lsPaint, false, u"(none)"},
    };
    for (const TCase& c : cases) {
        TPaintFixture f;
        // Starting from black or logo means that the black slide is the one on the output, as it
        // would be when the operator leaves that state.
        f.Request(c.From == GL::lsSlide ? f.Slides[0] : f.BlackSlide, c.From);
        f.Frame();
        // Without this a transition left over from the first frame could be mistaken for the one
        // under test, or add to the animation count.
        f.Controller.EndTransition(false);
        f.Request(c.ToBlack ? f.BlackSlide : f.Slides[1], c.To);
        f.Controller.BeginPaint();
        EXPECT_EQ(f.RunningUID(), std::u16string(c.Expected)) << static_cast<int>(c.To);
        // Animations is the balance of starts and stops, so it must be 1 with a transition running
        // and 0 without. A choice that yields no handle must not leave the renderer animating.
        EXPECT_EQ(f.Renderer.Animations, f.Running() ? 1 : 0) << static_cast<int>(c.To);
        // No slide in the fixture names ktDXBlend, so for lsOptions the blend comes from the
        // controller itself and not from a section.
        if (const auto* handle = f.Running(); handle && c.To == GL::lsOptions) {
            EXPECT_EQ(handle->Duration(), 500);
        }
    }
}

// The first row is the one that works, and the others change the surface, the presentation kind,
// the request or the slide's values. The two preview rows differ in the request alone: a preview
// fades within a presentation but not on the way to the next one.
TEST(CRShowPainting, NoTransitionWhereTheSurfaceOrTheSlideRulesItOut) {
    struct TCase {
        const char* Name;
        DM Mode;
        TktPresentationDisplayType Type;
        TPresentationKind Kind;
        GL Request;
        const char16_t* UID;
        int32_t Duration;
        bool Expected;
    };
    const auto main = TktPresentationDisplayType::dtMain;
    const auto P = TPresentationKind::Presentation;
    const TCase cases[] = {
        {"live", DM::dmLive, main, P, GL::lsSlide, u"slide-in", 500, true},
        {"duration 0", DM::dmLive, main, P, GL::lsSlide, u"slide-in", 0, false},
        {"no uid", DM::dmLive, main, P, GL::lsSlide, u"", 500, false},
        {"not installed", DM::dmLive, main, P, GL::lsSlide, u"unknown", 500, false},
        {"fails to start", DM::dmLive, main, P, GL::lsSlide, u"fails", 500, false},
        {"fold-back output", DM::dmLive, TktPresentationDisplayType::dtFoldBack, P, GL::lsSlide, u"slide-in",
         500, false},
        {"editor", DM::dmEdit, main, P, GL::lsSlide, u"slide-in", 500, false},
        {"edit preview", DM::dmPreviewEdit, main, P, GL::lsSlide, u"slide-in", 500, false},
        {"preview, same presentation", DM::dmPreview, main, P, GL::lsSlide, u"slide-in", 500, true},
        {"preview, next presentation", DM::dmPreview, main, P, GL::lsNextPresentation, u"slide-in", 500,
         false},
        {"PowerPoint", DM::dmLive, main, TPresentationKind::PowerPoint, GL::lsSlide, u"slide-in", 500, false},
        {"web", DM::dmLive, main, TPresentationKind::Web, GL::lsSlide, u"slide-in", 500, false},
        {"nursery", DM::dmLive, main, TPresentationKind::Nursery, GL::lsSlide, u"slide-in", 500, false},
        {"message", DM::dmLive, main, TPresentationKind::Message, GL::lsSlide, u"slide-in", 500, false},
    };
    for (const TCase& c : cases) {
        TPaintFixture f(c.Kind);
        f.Controller.SetDisplayMode(c.Mode);
        f.Controller.SetDisplayType(c.Type);
        f.Request(f.Slides[0], GL::lsSlide);
        f.Frame();
        f.Controller.EndTransition(false);
        // Replaces the fixture's "slide-in" and 500 on the incoming slide only, after the first
        // slide is already up, so the row's values affect just the change being tested.
        SetTransition(f.Slides[1], u"TransitionIn", c.UID, c.Duration);
        f.Request(f.Slides[1], c.Request);
        f.Controller.BeginPaint();
        EXPECT_EQ(f.Controller.InTransition(), c.Expected) << c.Name;
        // The slide changes either way.
        EXPECT_EQ(f.State(RS::rsActive).Slide(), f.Slides[1]) << c.Name;
    }
}

// Follows one fade through three frames: at 0 the outgoing slide is fully visible, at 0.25 the two
// share 0.25 and 0.75, and at the end only the incoming slide is left.
TEST(CRShowPainting, CrossFadeStepsUntilDoneThenReleasesTheOutgoingSlide) {
    TPaintFixture f;
    f.Request(f.Slides[0], GL::lsSlide);
    f.Frame();
    f.Request(f.Slides[1], GL::lsSlide);
    f.Frame();
    ASSERT_TRUE(f.Controller.InTransition());
    EXPECT_EQ(f.State(RS::rsActive).State, GL::lsNone) << "drawn once: chosen no more";
    // The outgoing slide stays in rsLastActive for as long as the fade needs its picture.
    // Finishing the transition empties that state, which is checked below.
    EXPECT_EQ(f.State(RS::rsLastActive).Slide(), f.Slides[0]);
    EXPECT_EQ(f.Running()->Steps, std::vector<float>{0.0f}) << "the first frame shows the outgoing slide";
    EXPECT_FLOAT_EQ(f.Slides[0]->ViewPercent(), 1.0f);

    f.Running()->Progress = 0.25f;
    f.Frame();
    EXPECT_FLOAT_EQ(f.Slides[1]->ViewPercent(), 0.25f);
    EXPECT_FLOAT_EQ(f.Slides[0]->ViewPercent(), 0.75f);

    f.Running()->Progress = 1;
    // The done mark is enough to end a transition: the frozen marks test sets it with Progress
    // still at 0 and the next BeginPaint finishes.
    f.Running()->SetDone(true);
    f.Frame();
    EXPECT_FALSE(f.Controller.InTransition());
    EXPECT_EQ(f.Renderer.Animations, 0);
    EXPECT_EQ(f.State(RS::rsLastActive).Slide(), nullptr);
    EXPECT_FLOAT_EQ(f.Slides[1]->ViewPercent(), 1.0f);
    EXPECT_FLOAT_EQ(f.Slides[0]->ViewPercent(), 0.0f);
    EXPECT_FALSE(f.Slides[0]->Showing());
    EXPECT_EQ(f.Controller.LastSlidePainted(), f.Slides[1]);
}

// Three slides in a row: the second request's fade is cut off by the third, whose fade must start
// from slide 1 and let go of slide 0.
TEST(CRShowPainting, ARequestDuringATransitionEndsItAtOnce) {
    TPaintFixture f;
    f.Request(f.Slides[0], GL::lsSlide);
    f.Frame();
    f.Request(f.Slides[1], GL::lsSlide);
    f.Frame();
    ASSERT_NE(f.Running(), nullptr);
    // Copied out before the next request, because the handle itself is released when its
    // replacement starts and must not be read afterwards.
    const int32_t first = f.Running()->Serial;
    f.Request(f.Slides[2], GL::lsSlide);
    f.Controller.BeginPaint();
    ASSERT_NE(f.Running(), nullptr);
    EXPECT_NE(f.Running()->Serial, first);
    // One start, one stop and one more start leave a balance of 1. A missing stop would show up as
    // 2.
    EXPECT_EQ(f.Renderer.Animations, 1) << "the first one stopped its animation";
    EXPECT_EQ(f.State(RS::rsLastActive).Slide(), f.Slides[1]) << "starts from the current picture";
    EXPECT_FALSE(f.Slides[0]->Showing());
}

TEST(CRShowPainting, WhileBlackIsUpARequestWaitsPausedAndTheOutputStaysBlack) {
    TPaintFixture f;
    f.Request(f.Slides[0], GL::lsSlide);
    f.Frame();
    // The flag tells the controller that black is up, and the request brings the black slide. The
    // flag is what keeps later requests waiting, so it has to change together with the matching
    // lsBlack or lsUnBlack request.
    f.Controller.SetBlackScreenLow(true);
    f.Request(f.BlackSlide, GL::lsBlack);
    f.Frame();
    EXPECT_EQ(f.State(RS::rsActive).Slide(), f.BlackSlide);
    EXPECT_EQ(f.State(RS::rsPaused).Slide(), f.Slides[0]) << "the covered slide waits";
    // Ends the fade into black, so that the later check for no transition speaks about the waiting
    // request alone.
    f.Controller.EndTransition(false);

    f.Request(f.Slides[1], GL::lsSlide);
    f.Frame();
    EXPECT_EQ(f.State(RS::rsActive).Slide(), f.BlackSlide) << "the output keeps showing black";
    // The newer request replaces slide 0 as the waiting one. Only the latest slide is kept for the
    // moment black is lifted.
    EXPECT_EQ(f.State(RS::rsPaused).Slide(), f.Slides[1]);
    EXPECT_EQ(f.State(RS::rsPaint).Slide(), nullptr) << "dropped by the same frame's EndPaint";
    EXPECT_FALSE(f.Controller.InTransition());
    EXPECT_EQ(f.Controller.LastSlidePainted(), f.BlackSlide);

    // The flag goes down before the lsUnBlack request is painted. The waiting slide then becomes
    // active and rsPaused is emptied, so no slide is held twice.
    f.Controller.SetBlackScreenLow(false);
    f.Request(f.Slides[1], GL::lsUnBlack);
    f.Frame();
    EXPECT_EQ(f.State(RS::rsActive).Slide(), f.Slides[1]);
    EXPECT_EQ(f.State(RS::rsPaused).Slide(), nullptr);
    EXPECT_EQ(f.RunningUID(), u"Black") << "leaving black uses the black slide's values";
}

// Walks through logo and then clear. Logo swaps in another slide and parks the covered one, while
// clear keeps the same slide active and only sets marks on its state.
TEST(CRShowPainting, LogoKeepsALogoRequestAndClearPaintsTheClearedSlide) {
    TPaintFixture f;
    f.Request(f.Slides[0], GL::lsSlide);
    f.Frame();
    f.Controller.SetLogoScreenLow(true);
    f.Request(f.BlackSlide, GL::lsLogo);
    f.Frame();
    EXPECT_EQ(f.State(RS::rsActive).Slide(), f.BlackSlide);
    EXPECT_EQ(f.State(RS::rsPaused).Slide(), f.Slides[0]);
    f.Controller.EndTransition(false);
    f.Controller.SetLogoScreenLow(false);
    f.Request(f.Slides[0], GL::lsUnLogo);
    f.Frame();
    EXPECT_EQ(f.State(RS::rsPaused).Slide(), nullptr);
    f.Controller.EndTransition(false);

    f.Controller.SetClearScreenLow(true);
    // The request names the slide that is already active. It still counts as a change, because its
    // state is lsClear, and it gets a transition of its own.
    f.Request(f.Slides[0], GL::lsClear);
    f.Frame();
    EXPECT_TRUE(f.State(RS::rsActive).ClearScreen);
    EXPECT_EQ(f.RunningUID(), u"Clear-own") << "clearing reads the active slide";
    f.Controller.EndTransition(false);
    // ClearScreen is set as soon as the request is taken, ClearScreenActive once the transition
    // ends. Between the two the fade still runs from the uncleared picture.
    EXPECT_TRUE(f.State(RS::rsActive).ClearScreenActive) << "taken over when the transition finished";
    f.Controller.SetClearScreenLow(false);
    f.Request(f.Slides[0], GL::lsUnClear);
    f.Frame();
    EXPECT_FALSE(f.State(RS::rsActive).ClearScreen);
}

// Calls FreezeLiveSurfaces directly on states filled by hand, so each condition can be tested
// alone: a live output and a change to another presentation are both needed.
TEST(CRShowPainting, LeavingALiveShowForAnotherPresentationHoldsItsPicture) {
    TPaintFixture f(TPresentationKind::PowerPoint);
    TktSlide* show = f.Slides[0];
    TktSlideElement* window = show->CreateElement(TktSlideElementType::etPowerPoint);
    window->SetUID(u"POWERPOINT");
    window->SetForegroundResource(std::make_unique<TPowerPointResource>());
    auto data = std::make_shared<TLiveData>(TktLiveDataKind::ldkPowerPoint);
    window->ForegroundPainter().SetResourceData(data);
    // Stops the test if the slide does not find its live data through the element, since the
    // checks for an unset mark would then pass without testing anything.
    ASSERT_EQ(show->GetLivePowerPointResourceData(), data.get());
    auto& from = f.State(RS::rsLastActive);
    auto& to = f.State(RS::rsActive);
    from.SetSlide(show);
    to.SetSlide(f.Slides[1]);
    EXPECT_FALSE(f.Controller.FreezeLiveSurfaces(from, to)) << "the same presentation";
    EXPECT_FALSE(data->Marked);

    TktPresentation* other = f.Controller.PresentationList().CreatePresentation(TPresentationKind::Song);
    to.SetSlide(other->CreateSlide());
    f.Controller.SetDisplayMode(DM::dmPreview);
    EXPECT_FALSE(f.Controller.FreezeLiveSurfaces(from, to)) << "only a live output";
    f.Controller.SetDisplayMode(DM::dmLive);
    EXPECT_TRUE(f.Controller.FreezeLiveSurfaces(from, to));
    EXPECT_TRUE(data->Marked);
    // There is no handle here, yet the mark and the last active slide must still be released.
    // Otherwise the show would stay frozen after a change without a transition.
    f.Controller.FinishTransition();
    EXPECT_FALSE(data->Marked) << "no transition runs: released at once";
    EXPECT_EQ(f.State(RS::rsLastActive).Slide(), nullptr);
}

// Covers the whole life of a mark within real frames: set by BeginPaint, kept through Render and
// EndPaint, and cleared by the BeginPaint that finds the transition done.
TEST(CRShowPainting, FinishingATransitionClearsTheFrozenMarks) {
    TPaintFixture f(TPresentationKind::Web);
    TktSlide* page = f.Slides[0];
    TktSlideElement* web = page->CreateElement(TktSlideElementType::etWeb);
    web->SetUID(u"WEB");
    f.Request(page, GL::lsSlide);
    f.Frame();
    EXPECT_EQ(f.Renderer.NextPort, TktRenderViewPort::rvpWeb);
    // The page's data as its preparation would have bound it (this one has no resource to bind).
    auto data = std::make_shared<TLiveData>(TktLiveDataKind::ldkWeb);
    // Bound after the first frame, so the page is already active when it gets its data and the
    // next request finds something to freeze.
    web->ForegroundPainter().SetResourceData(data);
    ASSERT_EQ(page->GetLiveWebResourceData(), data.get());

    TktPresentation* song = f.Controller.PresentationList().CreatePresentation(TPresentationKind::Song);
    TktSlide* next = song->CreateSlide();
    SetTransition(next, u"TransitionIn", u"slide-in", 500);
    f.Request(next, GL::lsNextPresentation);
    f.Controller.BeginPaint();
    EXPECT_TRUE(data->Marked) << "the page holds its last picture";
    EXPECT_FALSE(page->Showing());
    // The fade is drawn with DirectX, so the view port leaves the web surface as soon as the
    // transition begins and not when it ends.
    EXPECT_EQ(f.Renderer.NextPort, TktRenderViewPort::rvpDirectX);
    f.Controller.Render();
    f.Controller.EndPaint();
    EXPECT_TRUE(data->Marked) << "held while the transition runs";
    // Only the done mark is set; the following BeginPaint must both finish the transition and
    // release the page.
    f.Running()->SetDone(true);
    f.Controller.BeginPaint();
    EXPECT_FALSE(f.Controller.InTransition());
    EXPECT_FALSE(data->Marked);
}

TEST(CRShowPainting, PaintWaitsForTheUpdateBracketAndInvalidateReachesTheRenderer) {
    TPaintFixture f;
    f.Controller.BeginUpdate();
    // Inside the update bracket the request is only remembered as flag 4, and the renderer is not
    // called.
    f.Controller.Paint();
    EXPECT_EQ(f.Renderer.Paints, 0);
    EXPECT_TRUE(f.Controller.IsUpdateFlagSet(4));
    f.Controller.EndPaint(); // a frame drawn meanwhile takes the pending request
    EXPECT_FALSE(f.Controller.IsUpdateFlagSet(4));
    // Nothing is pending any more, as EndPaint took the request, so closing the bracket must not
    // paint. The explicit Paint after it brings the count to 1; a repeated request would make it
    // 2.
    f.Controller.EndUpdate();
    f.Controller.Paint();
    EXPECT_EQ(f.Renderer.Paints, 1);
    f.Controller.Invalidate();
    EXPECT_EQ(f.Renderer.Invalidates, 1);
    f.Controller.SetDisplayMode(DM::dmThumbs);
    f.Controller.Paint();
    f.Controller.Invalidate();
    // The sum is still the one paint and one invalidate from before, so neither call got through
    // in thumbnail mode.
    EXPECT_EQ(f.Renderer.Paints + f.Renderer.Invalidates, 2) << "thumbnails draw themselves";
}

TEST(CRShowPainting, ThumbnailRestoresTheDisplayModeAndReportsAMissingContext) {
    TPaintFixture f;
    // Without a renderer there is no context to draw with. PaintThumbnail must then report a bad
    // result and still put back the live mode it started from.
    f.Controller.SetRenderer(nullptr);
    ShowSlideOnController(&f.Controller, f.Slides[1]);
    f.Controller.PaintThumbnail();
    EXPECT_EQ(f.Controller.DisplayMode(), DM::dmLive);
    EXPECT_FALSE(f.Controller.ThumbnailResultGood());
    EXPECT_TRUE(f.Slides[1]->FirstSlide());
    // Attached again so that the fixture's destructor finds the controller as the constructor left
    // it.
    f.Controller.SetRenderer(&f.Renderer);
}

// On success the thumbnail has the output's width, and its revision equals the desired one, which
// marks it as up to date.
TEST(CRShowPainting, ThumbnailWithAContextTakesTheSlidesRevision) {
    TPaintFixture f;
    ShowSlideOnController(&f.Controller, f.Slides[1]);
    f.Controller.SetOutputSize({0, 0, 32, 24});
    f.Controller.PaintThumbnail();
    EXPECT_TRUE(f.Controller.ThumbnailResultGood());
    EXPECT_EQ(f.Slides[1]->Thumbnail().Width(), 32);
    EXPECT_EQ(f.Slides[1]->ThumbRev(), f.Slides[1]->ThumbDesiredRev());
    EXPECT_EQ(f.Controller.DisplayMode(), DM::dmLive);
}

TEST(CRShowPainting, AThumbnailKeepsThePresentationsAspectAtTheOutputHeight) {
    struct TCase {
        const char16_t* Ratio;
        int32_t Width;
    };
    // A 4:3 picture of a 32 x 24 output: a 16:9 presentation takes its middle 32 x 18, widened
    // to 43 x 24; a 1:1 one its middle 24 x 24.
    const TCase cases[] = {{u"", 32}, {u"4:3", 32}, {u"16:9", 43}, {u"1:1", 24}};
    // For 16:9 the middle part is 32 * 9 / 16 = 18 high; scaling it to 24 gives 32 * 24 / 18 =
    // 42.67, rounded to 43. The height is 24 in each row, so only the width follows the ratio.
    for (const TCase& c : cases) {
        TPaintFixture f;
        f.P->SetAspectRatioStr(c.Ratio);
        f.Controller.SetOutputSize({0, 0, 32, 24});
        ShowSlideOnController(&f.Controller, f.Slides[1]);
        f.Controller.PaintThumbnail();
        EXPECT_EQ(f.Slides[1]->Thumbnail().Width(), c.Width) << c.Width;
        EXPECT_EQ(f.Slides[1]->Thumbnail().Height(), 24);
    }
}

TEST(CRShowPainting, ATransitionWhoseSlideWentMeanwhileEndsAndStopsAnimating) {
    TPaintFixture f;
    f.Request(f.Slides[0], GL::lsSlide);
    f.Frame();
    f.Request(f.Slides[1], GL::lsSlide);
    f.Frame();
    ASSERT_TRUE(f.Controller.InTransition());
    // The presentation goes while the fade runs: every state that held its slides is cleared.
    f.Controller.ClearRenderStates([](TktSlide*) { return true; });
    // The handle outlives the cleared states and can still be marked done. The next frame must
    // finish it although there is neither an incoming nor an outgoing slide left.
    f.Running()->SetDone(true);
    f.Frame();
    EXPECT_FALSE(f.Controller.InTransition());
    EXPECT_EQ(f.Renderer.Animations, 0) << "the renderer would animate for good";
}

TEST(CRShowPainting, AStoredDurationPastTheIntegerRangeIsTheLongestTransition) {
    TPaintFixture f;
    f.Request(f.Slides[0], GL::lsSlide);
    f.Frame();
    f.Controller.EndTransition(false);
    // Replaces the stored 500 by a 64-bit value. Plain narrowing would keep the low 32 bits, all
    // ones, which read as -1; the duration must stop at the largest 32-bit value, 2147483647.
    f.Slides[1]->SetStylePropertyValue(u"TransitionIn", u"Duration", TktFieldType::Int64,
                                       std::numeric_limits<int64_t>::max());
    f.Request(f.Slides[1], GL::lsSlide);
    f.Controller.BeginPaint();
    ASSERT_TRUE(f.Controller.InTransition());
    EXPECT_EQ(f.Running()->Duration(), std::numeric_limits<int32_t>::max());
}

TEST(CRShowPainting, BorderBitmapMeasuresItsMarginAndBoxWithoutDrawing) {
    struct TCase {
        const char* Name;
        bool WithRect;
        float LineWidth;
        int32_t Inset, Rotation;
        float Margin;
        TktVectorRectF Out; // the rectangle handed back
        TPointF Offset;     // how far the turned stroke reaches past the inner rectangle
    };
    // The margins fit twice the inset plus one and a half times the line width, with that width
    // counted as at least 4: 2 * 3 + 6 = 12 and 2 * 2 + 6 = 10. The 6.5 line gives 9, as a width
    // of 6 would.
    const TCase cases[] = {
        {"a rect grown by the inset",
         true,
         2,
         3,
         0,
         12,
         TktVectorRectF::Create(TPointF{7, 7}, 26, 16),
         {0, 0}},
        {"a wide line", true, 6.5f, 0, 0, 9, TktVectorRectF::Create(TPointF{10, 10}, 20, 10), {0, 0}},
        {"turned a quarter", true, 2, 3, 90, 12, TktVectorRectF::Create(TPointF{12, 2}, 16, 26), {-5, 5}},
        {"no rect: a square", false, 1, 2, 0, 10, {}, {0, 0}},
    };
    // The quarter turn works on the grown rectangle, 26 x 16 at (7, 7) with its centre at (20,
    // 15). Turned, it is 16 x 26 from (12, 2), and the offset is the old corner minus the new one:
    // 7 - 12 = -5 and 7 - 2 = 5.
    for (const TCase& c : cases) {
        // Made anew for each row, because the call writes its result back into the same rectangle.
        TktVectorRectF rect = TktVectorRectF::Create(TPointF{10, 10}, 20, 10);
        float margin = 0;
        // Starts at a value that no row expects, so a call that leaves the offset unwritten fails
        // even where 0 is the right answer.
        TPointF offset{-1, -1};
        // The true before the offset asks for measurements only, which is why a null bitmap is the
        // correct result here and not an error.
        EXPECT_EQ(TktShowController::CreateBorderBitmap(c.WithRect ? &rect : nullptr, 0xFF000000, 0,
                                                        c.LineWidth, TktElementBorderJoin::ebjMitter, c.Inset,
                                                        c.Rotation, &margin, true, &offset),
                  nullptr)
            << c.Name;
        EXPECT_FLOAT_EQ(margin, c.Margin) << c.Name;
        EXPECT_NEAR(offset.X, c.Offset.X, 0.01f) << c.Name;
        EXPECT_NEAR(offset.Y, c.Offset.Y, 0.01f) << c.Name;
        if (c.WithRect) {
            EXPECT_NEAR(rect.Left, c.Out.Left, 0.01f) << c.Name;
            EXPECT_NEAR(rect.Top, c.Out.Top, 0.01f) << c.Name;
            EXPECT_NEAR(rect.Width, c.Out.Width, 0.01f) << c.Name;
            EXPECT_NEAR(rect.Height, c.Out.Height, 0.01f) << c.Name;
        }
    }
}

TEST(CRShowPainting, BorderBitmapDrawsTheLineAroundTheFillInsideTheInset) {
    TktVectorRectF rect = TktVectorRectF::Create(TPointF{0, 0}, 20, 10);
    auto bitmap = TktShowController::CreateBorderBitmap(
        &rect, 0xFFFF0000, 0xFF0000FF, 2, TktElementBorderJoin::ebjMitter, 3, 0, nullptr, false, nullptr);
    ASSERT_NE(bitmap, nullptr);
    // The inset is added on both sides: 20 + 2 * 3 = 26 wide and 10 + 2 * 3 = 16 high.
    EXPECT_EQ(bitmap->Width(), 26);
    EXPECT_EQ(bitmap->Height(), 16);
    EXPECT_EQ(bitmap->GetPixel(1, 1) >> 24, 0u) << "the inset stays clear";
    EXPECT_EQ(bitmap->GetPixel(4, 8), 0xFFFF0000u) << "the line";
    EXPECT_EQ(bitmap->GetPixel(13, 8), 0xFF0000FFu) << "the fill";

    TPaintFixture f;
    auto texture = f.Controller.CreateBorderTexture(nullptr, 0xFFFFFFFF, 0, 1, TktElementBorderJoin::ebjRound,
                                                    2, 0, nullptr, false, nullptr);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Width(), 4u * 2 + 3 * 4 + 6);
}

// The same failure is met on two paths: PaintThumbnail passes it on to its caller, while a frame
// catches it, draws on and reports it through the callback.
TEST(CRShowPainting, AFailingPreparationLeavesTheDisplayModeAndTheFrameStillDraws) {
    TPaintFixture f;
    TktSlide* slide = f.Slides[1];
    TktSlideElement* picture = slide->CreateElement(TktSlideElementType::etImage);
    picture->BackgroundPainter().SetResource(std::make_unique<TBrokenPicture>());
    picture->AddMasterOverride(TktMasterOverrideFlag::mofBackground);
    ShowSlideOnController(&f.Controller, slide);
    bool raised = false;
    try {
        // Tries the preparation by itself first. The rest only means something if the broken
        // picture really raises there; if it does not, the test is skipped.
        slide->PrepareSlide(false);
    } catch (const std::exception&) {
        raised = true;
    }
    if (!raised)
        GTEST_SKIP() << "the slide's preparation keeps the failure to itself";
    EXPECT_ANY_THROW(f.Controller.PaintThumbnail());
    // The mode must be restored on the way out of the exception too, or the controller would stay
    // in thumbnail mode and ignore later Paint and Invalidate calls.
    EXPECT_EQ(f.Controller.DisplayMode(), DM::dmLive);

    std::vector<std::u16string> failures;
    f.Controller.SetOnPrepareFailed(
        [&](TktShowController*, const std::u16string& Message) { failures.push_back(Message); });
    f.Request(slide, GL::lsSlide);
    EXPECT_NO_THROW(f.Frame()) << "the render thread never sees it";
    EXPECT_EQ(f.State(RS::rsActive).Slide(), slide);
    EXPECT_EQ(f.Controller.LastSlidePainted(), slide);
    // Two more frames with the slide still failing, three in all, to show that a repeated failure
    // is not reported again.
    f.Frame();
    f.Frame();
    // Runs the calls queued for the main thread until none is left, without waiting. The report
    // arrives this way, so the count is read only afterwards.
    while (CheckSynchronize(0)) {
    }
    EXPECT_EQ(failures.size(), 1u) << "reported on the main thread, once while it repeats";
}
