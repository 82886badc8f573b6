#include "base/core/KT.Exceptions.h"
#include "base/synchronization/KT.EventObj.h"
#include "base/synchronization/KT.ScopedLocks.h"
#include "base/test/KT.ServiceScope.h"
#include "base/threading/KT.MainThread.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.ShowRoutines.h"
#include "presentation/show/CR.Slide.h"
#include "presentation/show/CR.SlideAutoSize.h"
#include "presentation/show/tests/CR.ShowTestRenderer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using enum TktGoLiveState;

// Counts the frames it is asked for; a test waits for the next one.
class TFrameRenderer : public TNullRenderer {
public:
    void PauseAnimation() override { ++Paused; }
    void ResumeAnimation() override { --Paused; }
    bool AnimationPaused() const noexcept override { return Paused > 0; }
    void SetLockOutput(bool Value) override { LockOutput = Value; }
    void Paint() override { Frame(Paints); }
    void PaintThread() override { Frame(ThreadPaints); }
    void SafePaint() override { Frame(SafePaints); }
    void CheckReadyState() override { ++ReadyChecks; }
    // With a gate, the freeze waits until the gate opens (the gate outlives the renderer: a
    // worker left waiting in here touches nothing of it again).
    void FreezeOutput() override {
        ++Freezes;
        if (FreezeFails)
            throw EKTException(u"no picture to hold");
        if (auto gate = FreezeGate) {
            FreezeEntered->SetEvent();
            gate->WaitForSet(-1);
        }
    }
    std::shared_ptr<TktLazyEventObj> FreezeGate;
    std::atomic<bool> FreezeFails{false};
    std::shared_ptr<TktLazyEventObj> FreezeEntered = TktLazyEventObj::Create(false);

    // True when at least Count frames were asked for within twenty seconds (a loaded machine).
    bool WaitFrames(int Count) {
        std::unique_lock lock(FLock);
        return FChanged.wait_for(lock, 20s, [&] { return Frames >= Count; });
    }
    int FrameCount() {
        std::lock_guard lock(FLock);
        return Frames;
    }

    std::atomic<int> Paints{0}, ThreadPaints{0}, SafePaints{0}, ReadyChecks{0}, Paused{0}, Freezes{0};
    std::atomic<bool> LockOutput{true};

private:
    void Frame(std::atomic<int>& Kind) {
        ++Kind;
        std::lock_guard lock(FLock);
        ++Frames;
        FChanged.notify_all();
    }
    std::mutex FLock;
    std::condition_variable FChanged;
    int Frames = 0;
};

// Fits every text at once; OnFit runs first (on the preparing thread, with the model lock
// held), then a text that starts with an entry of Failing raises its own text.
struct THookFitter : IktTextSizeFitter {
    std::function<void(const std::u16string& Text)> OnFit;
    std::vector<std::u16string> Failing;

    double FitScale(TktSlideElement& Element, double) override {
        std::u16string text = static_cast<TktTextResource*>(Element.ForegroundResource())->Text().Text();
        text = text.substr(0, text.find_first_of(u"\x2029\r\n"));
        if (OnFit)
            OnFit(text);
        for (const auto& start : Failing)
            if (text.starts_with(start))
                throw EKTException(text);
        return 1;
    }
};

TktSlide* AddSlide(TktPresentation* P, const char16_t* Text) {
    TktSlide* slide = P->CreateSlide();
    // Its text is fitted while the slide is prepared: a test hooks in there.
    TktSlideElement* text = TktPresentationsLoader::CreateTextElement(slide->ElementList(), u"TITLE");
    text->SetForegroundResource(TktPresentationsLoader::CreateResource(TktShowResourceType::rtText, u"T"));
    static_cast<TktTextResource*>(text->ForegroundResource())->Text().SetText(Text);
    text->SetTextAutoSize(TktElementTextAutoSize::tasText);
    return slide;
}

// A live output with a show of two slides, another presentation, black, logo and an options
// screen, each a presentation of one or two slides.
struct TLiveFixture {
    TServiceScope<IktTextSizeFitter> Fitter{std::make_shared<THookFitter>()};
    TFrameRenderer Renderer;
    std::unique_ptr<TktShowController> Owned = std::make_unique<TktShowController>();
    TktShowController& C = *Owned;
    TktPresentation *Show, *Other, *Black, *Logo, *Options;
    TktSlide *P1, *P2, *Q1, *B1, *L1, *O1;

    TLiveFixture() {
        C.SetDisplayMode(TktPresentationDisplayMode::dmLive);
        C.SetRenderer(&Renderer);
        auto& list = C.PresentationList();
        Show = list.CreatePresentation(TPresentationKind::Song);
        Other = list.CreatePresentation(TPresentationKind::Presentation);
        Black = list.CreatePresentation(TPresentationKind::Presentation);
        Logo = list.CreatePresentation(TPresentationKind::Presentation);
        Options = list.CreatePresentation(TPresentationKind::Presentation);
        P1 = AddSlide(Show, u"p1 verse");
        P2 = AddSlide(Show, u"p2 chorus");
        Q1 = AddSlide(Other, u"q1");
        B1 = AddSlide(Black, u"b1");
        L1 = AddSlide(Logo, u"l1");
        O1 = AddSlide(Options, u"o1");
        Black->SetCurrentSlideLow(B1);
        Logo->SetCurrentSlideLow(L1);
        C.SetBlackPresentation(Black);
        C.SetLogoPresentation(Logo);
    }
    // A PowerPoint show on the screen, its live element playing; answers a slide of another
    // PowerPoint show: going live with it freezes the output first.
    TktSlide* PowerPointShows() {
        struct TPowerPoint : TktShowResource, IktPowerPointResourceInfo {
            TPowerPoint() : TktShowResource(TktShowResourceType::rtPowerPoint, u"PPT") {}
            bool ValidPowerPointVersion() const override { return true; }
        };
        struct TPowerPointData : TktShowResourceData {
            TPowerPointData() : TktShowResourceData(TktShowResourceType::rtPowerPoint, nullptr) {}
        };
        auto& list = C.PresentationList();
        TktSlide* shown = AddSlide(list.CreatePresentation(TPresentationKind::PowerPoint), u"shown");
        TktSlideElement* live =
            shown->ElementList().CreateElement(TktSlideElementType::etVideo, -1, u"POWERPOINT");
        live->SetForegroundResource(std::make_unique<TPowerPoint>());
        live->ForegroundPainter().SetResourceData(std::make_shared<TPowerPointData>());
        PutOnScreen(shown);
        return AddSlide(list.CreatePresentation(TPresentationKind::PowerPoint), u"next");
    }
    // The worker waits in a freeze of the output until the answered gate opens (null when it
    // never got there); the controller waits only 100 ms for it.
    std::shared_ptr<TktLazyEventObj> StickInAFreeze() {
        auto gate = TktLazyEventObj::Create(false);
        Renderer.FreezeGate = gate;
        C.SetPrepareWorkerWaitMS(100);
        C.GoLive(lsNextPresentation, PowerPointShows());
        return Renderer.FreezeEntered->WaitForSet(5000) ? gate : nullptr;
    }
    // The controller goes first, while its renderer still exists.
    ~TLiveFixture() { Owned.reset(); }
    // The painting took Slide to the screen.
    void PutOnScreen(TktSlide* Slide) {
        TScopedLock<TktShowController> lock(C);
        ShowSlideOnController(&C, Slide);
    }
    THookFitter& fitter() { return static_cast<THookFitter&>(*Fitter.Service()); }
    TktSlide* slot(TktRenderStateSlot Slot) {
        TScopedLock<TktShowController> lock(C);
        return C.RenderState(Slot).Slide();
    }
    TktGoLiveState paintState() {
        TScopedLock<TktShowController> lock(C);
        return C.RenderState(TktRenderStateSlot::rsPaint).State;
    }
    // Every notice and queued report of the controller so far.
    static void Drain() {
        while (CheckSynchronize(0)) {
        }
    }
};

struct TStep {
    const char* Name;
    TktGoLiveState Request;
    TktSlide* TLiveFixture::*Slide; // nullptr: none
    TktSlide* TLiveFixture::*Painted;
    TktSlide* TLiveFixture::*Current;
    TktGoLiveState PaintedAs; // on the worker; inline every request paints as lsPaint
    bool Black, Logo, Clear, Options, BookMark;
};

// One show through every request kind; each step ends with a slide in the paint state.
const std::vector<TStep>& Script() {
    static const std::vector<TStep> script = {
        {"next presentation", lsNextPresentation, &TLiveFixture::P1, &TLiveFixture::P1, &TLiveFixture::P1,
         lsNextPresentation, false, false, false, false, false},
        {"slide", lsSlide, &TLiveFixture::P2, &TLiveFixture::P2, &TLiveFixture::P2, lsSlide, false, false,
         false, false, false},
        {"next presentation keeping a bookmark", lsNextPresSaveBookMark, &TLiveFixture::Q1, &TLiveFixture::Q1,
         &TLiveFixture::Q1, lsNextPresSaveBookMark, false, false, false, false, true},
        {"back to the bookmark", lsRestoreBookMark, nullptr, &TLiveFixture::P2, &TLiveFixture::P2,
         lsRestoreBookMark, false, false, false, false, false},
        {"black", lsBlack, nullptr, &TLiveFixture::B1, &TLiveFixture::P2, lsBlack, true, false, false, false,
         false},
        {"a slide while black moves the show", lsSlide, &TLiveFixture::P1, &TLiveFixture::P1,
         &TLiveFixture::P1, lsSlide, true, false, false, false, false},
        {"logo replaces black", lsLogo, nullptr, &TLiveFixture::L1, &TLiveFixture::P1, lsLogo, false, true,
         false, false, false},
        {"leaving the logo shows the show's slide", lsUnLogo, nullptr, &TLiveFixture::P1, &TLiveFixture::P1,
         lsUnLogo, false, false, false, false, false},
        {"clear", lsClear, nullptr, &TLiveFixture::P1, &TLiveFixture::P1, lsClear, false, false, true, false,
         false},
        {"unclear", lsUnClear, nullptr, &TLiveFixture::P1, &TLiveFixture::P1, lsUnClear, false, false, false,
         false, false},
        {"black again", lsBlack, nullptr, &TLiveFixture::B1, &TLiveFixture::P1, lsBlack, true, false, false,
         false, false},
        {"options over black", lsOptions, &TLiveFixture::O1, &TLiveFixture::O1, &TLiveFixture::O1, lsOptions,
         false, false, false, true, false},
        {"leaving options returns to black", lsRestoreOptions, nullptr, &TLiveFixture::B1, &TLiveFixture::P1,
         lsBlack, true, false, false, false, false},
        {"reset leaves black", lsReset, nullptr, &TLiveFixture::P1, &TLiveFixture::P1, lsReset, false, false,
         false, false, false},
        {"black once more", lsBlack, nullptr, &TLiveFixture::B1, &TLiveFixture::P1, lsBlack, true, false,
         false, false, false},
        {"unblack", lsUnBlack, nullptr, &TLiveFixture::P1, &TLiveFixture::P1, lsUnBlack, false, false, false,
         false, false},
    };
    return script;
}

void RunScript(bool OnWorker) {
    TLiveFixture f;
    for (const TStep& step : Script()) {
        SCOPED_TRACE(step.Name);
        const int frames = f.Renderer.FrameCount();
        TktSlide* slide = step.Slide ? f.*step.Slide : nullptr;
        if (OnWorker)
            f.C.GoLive(step.Request, slide);
        else
            f.C.GoLiveLow(step.Request, slide, false, true, true);
        ASSERT_TRUE(f.Renderer.WaitFrames(frames + 1));
        EXPECT_EQ(f.slot(TktRenderStateSlot::rsPaint), f.*step.Painted);
        EXPECT_EQ(f.paintState(), OnWorker ? step.PaintedAs : lsPaint);
        EXPECT_EQ(f.slot(TktRenderStateSlot::rsPrepare), nullptr);
        EXPECT_EQ(f.C.CurrentSlide(), f.*step.Current);
        EXPECT_EQ(f.C.BlackScreen(), step.Black);
        EXPECT_EQ(f.C.LogoScreen(), step.Logo);
        EXPECT_EQ(f.C.ClearScreen(), step.Clear);
        EXPECT_EQ(f.C.OptionsActive(), step.Options);
        EXPECT_EQ(f.C.BookMarkActive(), step.BookMark);
        // The painting takes the paint state; the next request starts from an empty one.
        f.PutOnScreen(f.C.CurrentSlide());
    }
    // A change of content paints at once; a go-live asks the render thread (also lsReset, which
    // is prepared inline).
    EXPECT_EQ(f.Renderer.ThreadPaints.load(), OnWorker ? static_cast<int>(Script().size()) : 0);
}

} // namespace

TEST(CRShowControllerGoLive, EveryRequestKindInline) {
    RunScript(false);
}

TEST(CRShowControllerGoLive, EveryRequestKindOnTheWorker) {
    RunScript(true);
}

TEST(CRShowControllerGoLive, RequestsWhosePreconditionFailsChangeNothing) {
    TLiveFixture f;
    f.C.GoLiveLow(lsNextPresentation, f.P1, false, true, true);
    ASSERT_TRUE(f.Renderer.WaitFrames(1)) << "the worker's frame comes before the count is taken";
    const int frames = f.Renderer.FrameCount();
    struct TCase {
        const char* Name;
        TktGoLiveState Request;
    } cases[] = {{"unblack without black", lsUnBlack},
                 {"unlogo without logo", lsUnLogo},
                 {"unclear without clear", lsUnClear},
                 {"restore options without options", lsRestoreOptions},
                 {"restore without a bookmark", lsRestoreBookMark},
                 {"reset with nothing up", lsReset},
                 {"a repaint is no request", lsPaint},
                 {"slide without a slide", lsSlide}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        f.C.GoLiveLow(c.Request, nullptr, false, true, true);
        EXPECT_EQ(f.slot(TktRenderStateSlot::rsPaint), nullptr);
        EXPECT_EQ(f.C.CurrentSlide(), f.P1);
        EXPECT_FALSE(f.C.BlackScreen() || f.C.LogoScreen() || f.C.ClearScreen() || f.C.OptionsActive());
    }
    EXPECT_EQ(f.Renderer.FrameCount(), frames);
    // Black without a black presentation, and setting a screen to the value it has.
    f.C.SetBlackPresentation(nullptr);
    f.C.SetBlackScreen(true);
    EXPECT_FALSE(f.C.BlackScreen());
    f.C.SetLogoScreen(false);
    EXPECT_EQ(f.Renderer.FrameCount(), frames);
    // Clear while the logo is up only sets the flag.
    f.C.GoLiveLow(lsLogo, nullptr, false, true, true);
    ASSERT_TRUE(f.Renderer.WaitFrames(frames + 1));
    f.PutOnScreen(f.C.CurrentSlide());
    f.C.GoLiveLow(lsClear, nullptr, false, true, true);
    EXPECT_TRUE(f.C.ClearScreen());
    EXPECT_EQ(f.slot(TktRenderStateSlot::rsPaint), nullptr);
    EXPECT_EQ(f.Renderer.FrameCount(), frames + 1);
}

TEST(CRShowControllerGoLive, ALeftPresentationIsMarkedDeletedOnlyAtTheNextGoLive) {
    TLiveFixture f;
    f.C.SetPlayStateLow(TktPlayBackState::pbsPaused);
    // Writing the current slide is a change of content: prepared inline, play state kept.
    f.C.SetCurrentSlide(f.Q1);
    EXPECT_EQ(f.slot(TktRenderStateSlot::rsPaint), f.Q1);
    EXPECT_EQ(f.paintState(), lsPaint);
    EXPECT_EQ(f.C.PlayState(), TktPlayBackState::pbsPaused);
    EXPECT_EQ(f.Renderer.Paints.load(), 1);
    f.PutOnScreen(f.Q1);
    f.C.SetCurrentSlide(f.P1);
    EXPECT_FALSE(f.Other->Deleted()) << "its slide may still be on the screen";
    f.PutOnScreen(f.P1);
    f.C.SetCurrentSlide(f.P2); // a slide of the current show
    EXPECT_TRUE(f.Other->Deleted());
    EXPECT_FALSE(f.Show->Deleted());
    EXPECT_EQ(f.C.PlayState(), TktPlayBackState::pbsPaused);
}

TEST(CRShowControllerGoLive, AGoLiveReplacesOneStillPreparing) {
    TLiveFixture f;
    bool sawPreparation = false;
    // The next request arrives while the worker is inside the first slide's preparation.
    f.fitter().OnFit = [&](const std::u16string& Text) {
        if (!Text.starts_with(u"p1"))
            return;
        sawPreparation = f.C.InThreadPrepareSlide();
        f.C.GoLive(lsSlide, f.P2);
        EXPECT_TRUE(f.C.PrepareAborting());
    };
    f.C.GoLive(lsNextPresentation, f.P1);
    ASSERT_TRUE(f.Renderer.WaitFrames(1));
    ASSERT_TRUE(f.C.Reset());
    EXPECT_TRUE(sawPreparation);
    EXPECT_EQ(f.slot(TktRenderStateSlot::rsPaint), f.P2);
    EXPECT_EQ(f.paintState(), lsSlide);
    EXPECT_EQ(f.slot(TktRenderStateSlot::rsDelayed), nullptr);
    EXPECT_EQ(f.C.CurrentSlide(), f.P2);
    EXPECT_TRUE(f.P1->WaitForPrepareEvent(0)) << "the dropped slide's waiters were let go";
    EXPECT_EQ(f.Renderer.FrameCount(), 1) << "only the newest request reaches the screen";
}

// A go-live places its request, lets go of the lock, then runs its prepare step: a worker
// between passes may take the request in that gap. The step then finds an empty slot and must
// leave the running preparation, which is its own, alone. The hook plays the main thread's part
// from inside the preparations, where the worker holds the lock.
TEST(CRShowControllerGoLive, ARequestTheWorkerTookBeforeTheGoLivesPrepareStepIsNotDropped) {
    TLiveFixture f;
    bool placed = false, stepped = false;
    f.fitter().OnFit = [&](const std::u16string& Text) {
        if (Text.starts_with(u"p1") && !std::exchange(placed, true)) {
            // P2's request is placed (P1 is dropped for it), its prepare step not run yet.
            f.C.GoLiveLow(lsNextPresentation, f.P2, false, false, false);
        } else if (Text.starts_with(u"p2") && !std::exchange(stepped, true)) {
            // The worker took P2 on its next pass; now the go-live's prepare step runs.
            f.C.GoLivePrepare(lsNextPresentation, false);
            EXPECT_FALSE(f.C.PrepareAborting()) << "the slot was empty: the request is the running one";
        }
    };
    f.C.GoLive(lsNextPresentation, f.P1);
    ASSERT_TRUE(f.Renderer.WaitFrames(1));
    ASSERT_TRUE(f.C.Reset());
    EXPECT_TRUE(stepped);
    EXPECT_EQ(f.slot(TktRenderStateSlot::rsPaint), f.P2);
    EXPECT_EQ(f.Renderer.FrameCount(), 1);
}

// A preparation that raises drops that request only: the main thread hears of each failure in
// order, the output keeps what it showed, and a request that arrived meanwhile still shows.
TEST(CRShowControllerGoLive, AFailedPreparationIsReportedAndTheShowKeepsItsPicture) {
    TLiveFixture f;
    f.C.GoLiveLow(lsNextPresentation, f.P1, false, true, true);
    f.PutOnScreen(f.P1);
    std::vector<std::u16string> failures;
    std::vector<bool> onMain;
    f.C.SetOnPrepareFailed([&](TktShowController* Sender, const std::u16string& Message) {
        EXPECT_EQ(Sender, &f.C);
        failures.push_back(Message);
        onMain.push_back(TThread::IsMainThread());
    });
    f.fitter().Failing = {u"p2", u"q1"};
    f.C.GoLive(lsSlide, f.P2);
    ASSERT_TRUE(f.P2->WaitForPrepareEvent(5000));
    f.C.GoLive(lsNextPresentation, f.Q1);
    ASSERT_TRUE(f.Q1->WaitForPrepareEvent(5000)); // reported before its waiters are let go
    EXPECT_TRUE(failures.empty()) << "reported on the main thread's queue, not on the worker";
    ASSERT_TRUE(f.C.Reset());
    TLiveFixture::Drain();
    EXPECT_EQ(failures, (std::vector<std::u16string>{u"p2 chorus", u"q1"}));
    EXPECT_EQ(onMain, (std::vector<bool>{true, true}));
    EXPECT_EQ(f.slot(TktRenderStateSlot::rsActive), f.P1) << "the output keeps its picture";
    EXPECT_EQ(f.slot(TktRenderStateSlot::rsPaint), nullptr);
    EXPECT_EQ(f.Renderer.FrameCount(), 1);

    // A request that arrives while a preparation fails is still prepared by the same loop.
    static_cast<TktTextResource*>(f.P1->FindElementByUID(u"TITLE")->ForegroundResource())
        ->InvalidateTextStyles();
    f.fitter().Failing = {u"p1"};
    f.fitter().OnFit = [&](const std::u16string& Text) {
        if (Text.starts_with(u"p1"))
            f.C.GoLive(lsSlide, f.P2);
    };
    f.C.GoLive(lsNextPresentation, f.P1);
    ASSERT_TRUE(f.Renderer.WaitFrames(2));
    ASSERT_TRUE(f.C.Reset());
    EXPECT_EQ(f.slot(TktRenderStateSlot::rsPaint), f.P2);
    TLiveFixture::Drain();
    EXPECT_EQ(failures, (std::vector<std::u16string>{u"p2 chorus", u"q1", u"p1 verse"}));
}

// A failure before the request is taken (the output would not freeze) drops that request
// instead of failing on it for ever.
TEST(CRShowControllerGoLive, AFailureBeforeTheRequestIsTakenEndsTheLoop) {
    TLiveFixture f;
    f.Renderer.FreezeFails = true;
    std::vector<std::u16string> failures;
    f.C.SetOnPrepareFailed(
        [&](TktShowController*, const std::u16string& Message) { failures.push_back(Message); });
    TktSlide* next = f.PowerPointShows();
    f.C.GoLive(lsNextPresentation, next);
    EXPECT_TRUE(next->WaitForPrepareEvent(5000));
    f.C.SetPrepareWorkerWaitMS(1000);
    EXPECT_TRUE(f.C.Reset()) << "the worker came to rest";
    EXPECT_EQ(f.slot(TktRenderStateSlot::rsPrepare), nullptr);
    TLiveFixture::Drain();
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.front(), u"no picture to hold");
    EXPECT_EQ(failures.size(), 1u);
}

TEST(CRShowControllerGoLive, ASlaveIsPreparedByItsMastersPreparation) {
    TLiveFixture f;
    TFrameRenderer slaveRenderer;
    TktShowController slave;
    slave.SetDisplayMode(TktPresentationDisplayMode::dmFoldBack);
    slave.SetRenderer(&slaveRenderer);
    slave.SetMasterShowController(&f.C);
    TktPresentation* foldBack = slave.PresentationList().CreatePresentation(TPresentationKind::Song);
    TktSlide* s1 = AddSlide(foldBack, u"s1");
    // The owner of the outputs applies the request to each controller, then prepares the master.
    slave.GoLiveLow(lsNextPresentation, s1, false, false, false);
    f.C.GoLive(lsNextPresentation, f.P1);
    ASSERT_TRUE(f.Renderer.WaitFrames(1));
    ASSERT_TRUE(slaveRenderer.WaitFrames(1));
    {
        TScopedLock<TktShowController> lock(f.C);
        EXPECT_EQ(f.C.RenderState(TktRenderStateSlot::rsPaint).Slide(), f.P1);
        EXPECT_EQ(slave.RenderState(TktRenderStateSlot::rsPaint).Slide(), s1);
    }
    EXPECT_FALSE(slaveRenderer.LockOutput) << "the slave presents frames again";
    // A request for the slave alone goes through the master's loop even without one of its own.
    TktSlide* s2 = AddSlide(foldBack, u"s2");
    f.C.Children().GoLiveLow(lsSlide, s2, false, false);
    f.C.GoLivePrepare(lsNone, false);
    ASSERT_TRUE(slaveRenderer.WaitFrames(2));
    ASSERT_TRUE(f.C.Reset());
    EXPECT_EQ(f.slot(TktRenderStateSlot::rsPrepare), nullptr);
    {
        TScopedLock<TktShowController> lock(f.C);
        EXPECT_EQ(slave.RenderState(TktRenderStateSlot::rsPaint).Slide(), s2);
    }
    slave.SetRenderer(nullptr);
}

TEST(CRShowControllerGoLive, PreviewsPaintUnpreparedSlidesAndDelayedSlidesMoveOnWhenReady) {
    TLiveFixture f;
    f.C.SetDisplayMode(TktPresentationDisplayMode::dmPreview);
    f.C.GoLive(lsNextPresentation, f.P1);
    // No preparing outside the live modes: straight to the paint state, at full view.
    EXPECT_EQ(f.slot(TktRenderStateSlot::rsPaint), f.P1);
    EXPECT_FLOAT_EQ(f.P1->ViewPercent(), 1.0f);
    EXPECT_EQ(f.Renderer.ThreadPaints.load(), 1);

    // A slide parked in the delayed state moves on once it is ready.
    {
        TScopedLock<TktShowController> lock(f.C);
        f.C.RenderState(TktRenderStateSlot::rsPaint).Clear();
        f.C.RenderState(TktRenderStateSlot::rsDelayed).SetSlide(f.P2);
    }
    f.C.CheckReadyState(f.P1); // not the delayed slide
    EXPECT_EQ(f.slot(TktRenderStateSlot::rsDelayed), f.P2);
    EXPECT_TRUE(f.P2->CheckReady());
    EXPECT_EQ(f.slot(TktRenderStateSlot::rsDelayed), nullptr);
    EXPECT_EQ(f.slot(TktRenderStateSlot::rsPaint), f.P2);
    EXPECT_EQ(f.Renderer.ReadyChecks.load(), 2);

    // A render data that becomes ready moves a waiting slide on, through the main thread.
    struct TSlowData : TktShowResourceData {
        explicit TSlowData(IktShowResourceDataHost* Host)
            : TktShowResourceData(TktShowResourceType::rtVideo, Host) {}
    };
    auto data = std::make_shared<TSlowData>(&f.C);
    f.P1->FindElementByUID(u"TITLE")->BackgroundPainter().SetResourceData(data);
    {
        TScopedLock<TktShowController> lock(f.C);
        f.C.RenderState(TktRenderStateSlot::rsPaint).Clear();
        f.C.RenderState(TktRenderStateSlot::rsDelayed).SetSlide(f.P1);
    }
    EXPECT_FALSE(f.P1->CheckReady());
    data->SetReady(true);
    EXPECT_EQ(f.slot(TktRenderStateSlot::rsDelayed), f.P1) << "not on the reporting thread";
    TLiveFixture::Drain();
    EXPECT_EQ(f.slot(TktRenderStateSlot::rsDelayed), nullptr);
    EXPECT_EQ(f.slot(TktRenderStateSlot::rsPaint), f.P1);
    f.P1->FindElementByUID(u"TITLE")->BackgroundPainter().SetResourceData(nullptr);

    // Aborting shows what waits at once.
    f.C.SetDisplayMode(TktPresentationDisplayMode::dmLive);
    f.C.AbortGoLive();
    EXPECT_EQ(f.slot(TktRenderStateSlot::rsActive), f.P1);
    EXPECT_EQ(f.slot(TktRenderStateSlot::rsPaint), nullptr);
    EXPECT_EQ(f.Renderer.Paused.load(), 0);
}

TEST(CRShowControllerGoLive, AWebPageThatFinishedLoadingLeavesTheDelayedState) {
    struct TWebData : TktShowResourceData {
        TWebData() : TktShowResourceData(TktShowResourceType::rtWeb, nullptr) {}
    };
    TLiveFixture f;
    TktSlide* page = f.C.PresentationList().CreatePresentation(TPresentationKind::Web)->CreateSlide();
    TktSlideElement* web = page->ElementList().CreateElement(TktSlideElementType::etWeb, -1, u"WEB");
    auto data = std::make_shared<TWebData>();
    web->ForegroundPainter().SetResourceData(data);
    f.C.DoWebReady(nullptr); // nothing delayed: nothing happens
    EXPECT_FALSE(data->Ready());
    {
        TScopedLock<TktShowController> lock(f.C);
        f.C.RenderState(TktRenderStateSlot::rsDelayed).SetSlide(page);
    }
    f.C.DoWebReady(nullptr);
    EXPECT_TRUE(data->Ready());
    EXPECT_EQ(f.slot(TktRenderStateSlot::rsDelayed), nullptr);
    EXPECT_EQ(f.slot(TktRenderStateSlot::rsPaint), page);
    EXPECT_EQ(f.Renderer.ThreadPaints.load(), 1);
}

TEST(CRShowControllerGoLive, FoldBackTextsReachOnlyAFoldBackOutput) {
    TLiveFixture f;
    f.C.GoLiveLow(lsNextPresentation, f.P1, false, true, true);
    f.C.UpdateFoldBackNextItem(u"next song", 50);
    EXPECT_TRUE(f.C.FoldBackNextItem().empty()) << "a main output ignores it";
    f.C.SetDisplayType(TktPresentationDisplayType::dtFoldBack);
    f.C.UpdateFoldBackNextItem(u"next song", 50);
    f.C.UpdateFoldBackDurationLeft(70);
    EXPECT_EQ(f.C.FoldBackNextItem(), u"next song");
    EXPECT_EQ(f.C.FoldBackDurationLeft(), 70);
    // An options screen shows a sample and gives the text back when it goes.
    f.C.GoLiveLow(lsOptions, f.O1, false, true, true);
    EXPECT_EQ(f.C.FoldBackNextItem(), u"next line");
    f.C.GoLiveLow(lsRestoreOptions, nullptr, false, true, true);
    EXPECT_EQ(f.C.FoldBackNextItem(), u"next song");
    f.C.UpdateNurseryAlert(u"Parents of 42, please");
}

// A preparation that never ends does not hold up the controller's end: the stop waits a bounded
// time, then the worker is left to itself. Here the worker waits for a PowerPoint output to
// freeze (outside the model lock) and the freeze never comes.
TEST(CRShowControllerGoLive, DestroyingWhileAPreparationIsStuckCompletes) {
    TLiveFixture f;
    const auto gate = f.StickInAFreeze();
    ASSERT_TRUE(gate);
    EXPECT_TRUE(f.C.TryLock()) << "the freeze is awaited outside the model lock";
    f.C.UnLock();
    std::unique_ptr<TktShowController> doomed = std::move(f.Owned);
    std::atomic<bool> stopped{true};
    auto gone = TktLazyEventObj::Create(false);
    // Off the test's thread, so that a wait without limit fails the test instead of hanging it.
    std::thread destroyer([&] {
        stopped = doomed->Reset();
        doomed.reset();
        gone->SetEvent();
    });
    const bool ended = gone->WaitForSet(10000);
    if (!ended)
        gate->SetEvent(); // the unbounded form: let the worker go so that the test ends
    destroyer.join();
    EXPECT_FALSE(stopped) << "bounded: the worker still waits for the freeze";
    EXPECT_TRUE(ended) << "the destructor waited for the stuck preparation";
}

// A worker left behind by the bounded stop frees itself once its preparation returns, and
// touches nothing of the controller that went meanwhile (ASan would report it).
TEST(CRShowControllerGoLive, AStuckWorkerLeftBehindFreesItselfOnceItEnds) {
    TLiveFixture f;
    const auto gate = f.StickInAFreeze();
    ASSERT_TRUE(gate);
    const std::weak_ptr<const void> worker = f.C.PrepareWorkerAlive();
    f.Owned.reset();
    EXPECT_FALSE(worker.expired()) << "still waiting for the freeze";
    gate->SetEvent();
    // Nothing to wait on from here: the worker's end leaves no signal behind but its memory.
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (!worker.expired() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(worker.expired()) << "the worker was never freed";
}

// A live output with a slave whose preparation is stuck in a freeze of the slave's output: the
// master goes live, and its worker prepares the slave inside its own preparation.
struct TStuckSlave {
    TLiveFixture Master;
    TLiveFixture Slave;
    std::shared_ptr<TktLazyEventObj> Gate = TktLazyEventObj::Create(false);
    TStuckSlave() {
        Slave.Renderer.FreezeGate = Gate;
        Slave.C.SetMasterShowController(&Master.C);
        Slave.C.GoLiveLow(lsNextPresentation, Slave.PowerPointShows(), false, false, false);
        Master.C.GoLive(lsNextPresentation, Master.P1);
    }
    bool Stuck() { return Slave.Renderer.FreezeEntered->WaitForSet(5000); }
};

// A slave stuck in its freeze holds up the master's preparation while the master's slide waits
// in the work slot; clearing the master's presentations meanwhile takes the slide out of it,
// and the preparation drops it instead of showing a freed slide.
TEST(CRShowControllerGoLive, ClearingPresentationsWhileASlaveIsStuckDropsTheHeldSlide) {
    TStuckSlave t;
    auto &f = t.Master, &s = t.Slave;
    ASSERT_TRUE(t.Stuck());
    f.C.SetPrepareWorkerWaitMS(100);
    EXPECT_FALSE(f.C.Reset()) << "the master's worker waits in the slave";
    f.C.PresentationList().Clear();
    EXPECT_EQ(f.C.PresentationList().Count(), 0);
    t.Gate->SetEvent();
    f.C.SetPrepareWorkerWaitMS(10000);
    ASSERT_TRUE(f.C.Reset());
    EXPECT_EQ(f.slot(TktRenderStateSlot::rsPaint), nullptr) << "the freed slide is not shown";
    EXPECT_EQ(f.slot(TktRenderStateSlot::rsDelayed), nullptr);
    EXPECT_EQ(f.Renderer.FrameCount(), 0);
    EXPECT_NE(s.slot(TktRenderStateSlot::rsPaint), nullptr) << "the slave's own request went on";
    EXPECT_FALSE(s.Renderer.LockOutput) << "the slave presents frames again";
    s.C.SetMasterShowController(nullptr);
}

// A slave destroyed while its master's worker waits in the slave's freeze: the worker comes
// back without touching the slave and goes on with the master's own request.
TEST(CRShowControllerGoLive, DestroyingASlaveWhileTheMastersWorkerIsStuckInItIsSafe) {
    TStuckSlave t;
    auto &f = t.Master, &s = t.Slave;
    ASSERT_TRUE(t.Stuck());
    s.Owned.reset();
    EXPECT_EQ(f.C.Children().Count(), 0);
    t.Gate->SetEvent();
    ASSERT_TRUE(f.Renderer.WaitFrames(1));
    ASSERT_TRUE(f.C.Reset());
    EXPECT_EQ(f.slot(TktRenderStateSlot::rsPaint), f.P1);
}

// The worker carries the surface's name for debuggers.
TEST(CRShowControllerGoLive, ThePrepareWorkerIsNamedAfterTheDisplayMode) {
    using DM = TktPresentationDisplayMode;
    TktShowController c;
    c.SetDisplayMode(DM::dmEdit); // unchanged: the name made at creation stays
    EXPECT_EQ(c.PrepareWorkerThreadName(), u"ShowControllerPrepare");
    const std::pair<DM, const char16_t*> cases[] = {
        {DM::dmLive, u"ShowControllerPrepare (Live)"},
        {DM::dmPreview, u"ShowControllerPrepare (Preview)"},
        {DM::dmPreviewEdit, u"ShowControllerPrepare (PreviewEdit)"},
        {DM::dmFoldBack, u"ShowControllerPrepare (FoldBack)"},
        {DM::dmPreviewTransition, u"ShowControllerPrepare (PreviewTran)"},
        {DM::dmPreviewEditorTransition, u"ShowControllerPrepare (PreviewEditorTran)"},
        {DM::dmThumbs, u"ShowControllerPrepare (Thumbs)"},
        {DM::dmEdit, u"ShowControllerPrepare (Edit)"},
        {static_cast<DM>(200), u"ShowControllerPrepare (unknown)"},
    };
    for (const auto& [mode, name] : cases) {
        c.SetDisplayMode(mode);
        EXPECT_EQ(c.PrepareWorkerThreadName(), name) << static_cast<int>(mode);
    }
    c.SetDisplayMode(DM::dmEdit);
}

// ---- pair locks ----

namespace {

// Holds B's lock on another thread until told to let go.
struct THolder {
    TktShowController& Controller;
    std::shared_ptr<TktLazyEventObj> Held = TktLazyEventObj::Create(false);
    std::shared_ptr<TktLazyEventObj> Release = TktLazyEventObj::Create(false);
    std::thread Thread;
    explicit THolder(TktShowController& C, int32_t HoldMS = -1) : Controller(C) {
        Thread = std::thread([this, HoldMS] {
            Controller.Lock();
            Held->SetEvent();
            Release->WaitForSet(HoldMS);
            Controller.UnLock();
        });
        Held->WaitForSet(5000);
    }
    ~THolder() {
        Release->SetEvent();
        Thread.join();
    }
};

} // namespace

TEST(CRShowControllerLockPair, TriesBackOffAndGiveUpAfterTheTimeLimit) {
    TktShowController a, b;
    // b is held for three seconds: a pair attempt limited to 300 ms gives up with an error.
    THolder holder(b, 3000);
    std::atomic<int> tries{0};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(LockPair([&] { return a.TryLock(); }, [&] { a.UnLock(); },
                          [&] {
                              ++tries;
                              return b.TryLock();
                          },
                          300),
                 EInvalidOperation);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
    EXPECT_EQ(a.LockDepth(), 0) << "nothing held after giving up";
    // A try every few milliseconds, not a spin of hundreds of thousands.
    EXPECT_GT(tries.load(), 5);
    EXPECT_LT(tries.load(), 1000);
}

TEST(CRShowControllerLockPair, APairLockIsRefusedWhileTheThreadHoldsAModelLock) {
    TktShowController a, b;
    {
        // Each thread holds one lock and wants the other: without the refusal this one would
        // try until the other lets go (here after three seconds).
        THolder holder(b, 3000);
        a.Lock();
        const auto start = std::chrono::steady_clock::now();
        try {
            LockShowControllerPair(&a, &b);
            ADD_FAILURE() << "the pair lock was taken";
        } catch (const EInvalidOperation& e) {
            EXPECT_NE(e.Message().find(u"refused"), std::u16string::npos) << "refused, not timed out";
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
        EXPECT_EQ(a.LockDepth(), 1) << "the lock held before is still held, once";
        a.UnLock();
    }
    // Holding a lock is no obstacle when the pair is free.
    a.Lock();
    const auto pair = LockShowControllerPair(&a, &b);
    EXPECT_EQ(a.LockDepth(), 2);
    UnLockShowControllerPair(pair);
    a.UnLock();
    EXPECT_EQ(a.LockDepth(), 0);
    EXPECT_EQ(b.LockDepth(), 0);
}

namespace {

// Paints on a thread of its own, as the renderer does: a request wakes it, and it runs the
// controller's frame steps under the controller's lock.
class TThreadedRenderer : public TNullRenderer {
public:
    explicit TThreadedRenderer(TktShowController& C) : FController(C), FThread([this, &C] { Run(C); }) {}
    ~TThreadedRenderer() override {
        {
            std::lock_guard lock(FLock);
            FStop = true;
        }
        FChanged.notify_all();
        FThread.join();
    }
    void Paint() override { Request(); }
    void PaintThread() override { Request(); }
    void SafePaint() override { Request(); }
    // True when more than Seen frames were painted within twenty seconds.
    bool WaitFramesAfter(int Seen) {
        std::unique_lock lock(FLock);
        return FChanged.wait_for(lock, 20s, [&] { return FFrames > Seen; });
    }
    int Frames() {
        std::lock_guard lock(FLock);
        return FFrames;
    }
    // True once Done holds, asked under the controller's lock after each frame, within the
    // frames of twenty seconds.
    template <class F>
    bool PaintedUntil(F Done) {
        for (;;) {
            const int seen = Frames();
            {
                TScopedLock<TktShowController> lock(FController);
                if (Done())
                    return true;
            }
            if (!WaitFramesAfter(seen))
                return false;
        }
    }

private:
    void Request() {
        {
            std::lock_guard lock(FLock);
            FWanted = true;
        }
        FChanged.notify_all();
    }
    void Run(TktShowController& C) {
        for (;;) {
            {
                std::unique_lock lock(FLock);
                FChanged.wait_for(lock, 50ms, [&] { return FWanted || FStop; });
                if (FStop)
                    return;
                FWanted = false;
            }
            {
                TScopedLock<TktShowController> lock(C);
                C.BeginPaint();
                C.Prepare();
                C.Render();
                C.EndPaint();
            }
            std::lock_guard lock(FLock);
            ++FFrames;
            FChanged.notify_all();
        }
    }
    TktShowController& FController;
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FWanted = false, FStop = false;
    int FFrames = 0;
    std::thread FThread;
};

} // namespace

// A picture whose preparation (on the worker, the model lock left) waits at a gate once it
// has said so.
struct TGatedPictureData : TktShowResourceData {
    explicit TGatedPictureData(IktShowResourceDataHost* Host)
        : TktShowResourceData(TktShowResourceType::rtImage, Host) {}
    bool GetTransparent() override { return false; }
    bool Prepare(bool Force, TktSlideElement* Element, TktShowResource* Resource) override {
        Entered->SetEvent();
        Gate->WaitForSet(10000);
        return TktShowResourceData::Prepare(Force, Element, Resource);
    }
    std::shared_ptr<TktLazyEventObj> Gate = TktLazyEventObj::Create(false);
    std::shared_ptr<TktLazyEventObj> Entered = TktLazyEventObj::Create(false);
};

struct TGatedPicture : TktShowResource {
    explicit TGatedPicture(std::shared_ptr<TktShowResourceData> AData)
        : TktShowResource(TktShowResourceType::rtImage, u"GATED"), Data(std::move(AData)) {}
    std::shared_ptr<TktShowResourceData> CreateResourceData(uint32_t, IktShowResourceDataHost*) override {
        return Data;
    }
    // Its own: shared with no other data of the list.
    uint32_t PainterDataHash(TktElementPainter&) override {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Data.get()));
    }
    std::shared_ptr<TktShowResourceData> Data;
};

// A song removed from the list and deleted while the worker prepares one of its slides and the
// render thread paints: nothing reads the song once it is freed (the address sanitizer reports a
// late reader, the thread sanitizer an unguarded one). Every tenth round the removal lands
// exactly while a picture of the slide prepares with the model lock left; the others land
// before, inside or after the preparation as the timing falls.
TEST(CRShowControllerGoLive, ASongRemovedAndDeletedWhileItsSlidePreparesIsFreedOnlyOnceLetGo) {
    TServiceScope<IktTextSizeFitter> fitter{std::make_shared<THookFitter>()};
    TktShowController controller;
    controller.SetDisplayMode(TktPresentationDisplayMode::dmLive);
    TThreadedRenderer renderer(controller);
    controller.SetRenderer(&renderer);
    TScopeExit detach([&] {
        controller.Reset();
        controller.SetRenderer(nullptr);
    });
    auto& list = controller.PresentationList();
    TktPresentation* kept = list.CreatePresentation(TPresentationKind::Song);
    TktSlide* keptSlide = AddSlide(kept, u"kept");
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        TktPresentation* song = list.CreatePresentation(TPresentationKind::Song);
        TktSlide* verse = AddSlide(song, u"verse");
        AddSlide(song, u"chorus");
        std::shared_ptr<TGatedPictureData> gated;
        if (round % 10 == 0) {
            gated = std::make_shared<TGatedPictureData>(&controller);
            TktSlideElement* picture = verse->CreateElement(TktSlideElementType::etImage);
            picture->BackgroundPainter().SetResource(std::make_unique<TGatedPicture>(gated));
        }
        controller.GoLive(lsNextPresentation, verse);
        if (gated) {
            ASSERT_TRUE(gated->Entered->WaitForSet(10000));
            list.RemovePresentation(song);
            gated->Gate->SetEvent(); // the worker comes back to a removed song
        } else {
            // Jitter, not a wait.
            for (int i = 0; i < (round % 10) * 200; ++i)
                std::this_thread::yield();
            list.RemovePresentation(song);
        }
        delete song;
    }
    // The show goes on: the last go-live reaches the screen.
    controller.GoLive(lsNextPresentation, keptSlide);
    EXPECT_TRUE(renderer.PaintedUntil([&] { return controller.ActiveSlide() == keptSlide; }));
}

// 2,000 go-lives in quick succession, across two songs and slide by slide, while the render
// thread paints: whatever the worker dropped on the way, the last one reaches the screen.
TEST(CRShowControllerGoLive, TheLastOfTwoThousandQuickGoLivesReachesTheScreen) {
    TServiceScope<IktTextSizeFitter> fitter{std::make_shared<THookFitter>()};
    TktShowController controller;
    controller.SetDisplayMode(TktPresentationDisplayMode::dmLive);
    controller.SetAutoCleanup(false); // a song left stays in the list
    TThreadedRenderer renderer(controller);
    controller.SetRenderer(&renderer);
    TScopeExit detach([&] {
        controller.Reset();
        controller.SetRenderer(nullptr);
    });
    auto& list = controller.PresentationList();
    std::vector<TktSlide*> slides;
    for (TktPresentation* song :
         {list.CreatePresentation(TPresentationKind::Song), list.CreatePresentation(TPresentationKind::Song)})
        for (const char16_t* text : {u"verse", u"chorus", u"bridge"})
            slides.push_back(AddSlide(song, text));
    TktSlide* last = nullptr;
    for (int i = 0; i < 2000; ++i) {
        last = slides[static_cast<size_t>(i * 7 % 6)];
        const bool sameSong = controller.CurrentPresentation() == last->Presentation();
        controller.GoLive(sameSong ? lsSlide : lsNextPresentation, last);
    }
    EXPECT_TRUE(renderer.PaintedUntil([&] { return controller.ActiveSlide() == last; }));
}
