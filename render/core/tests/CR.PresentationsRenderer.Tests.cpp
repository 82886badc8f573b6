/*
 * Runs the presentation renderer with its render thread against recording fakes for the graphics
 * context and for the controllers' drawing. The fixture installs a back end that hands out
 * scripted contexts and a text cache, and builds 64 x 48 renderers around one controller; a live
 * tree adds a child output. A test usually asks for a frame, waits on a counter, and reads what
 * the fakes noted. It spins where the main thread must stay unserved and serves it where queued
 * calls matter. Children are detached under the master's lock before they go. The last tests cover
 * the command queue alone.
 */
#include "render/core/CR.PresentationsRenderer.h"

#include "base/synchronization/KT.Sync.h"
#include "base/test/KT.MainThreadTest.h"
#include "base/test/KT.ServeUntil.h"
#include "base/test/KT.ServiceScope.h"
#include "graphics/context/tests/KT.FakeContext.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"
#include "render/core/CR.PresentationsRender.h"
#include "render/core/KT.LayeredWindow.h"
#include "render/core/KT.PaintBuffer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace {

// A recording context whose presents can be made to fail.
class TScriptedContext : public TFakeContext {
public:
    // The number of coming presents that are to fail; each failure takes one off, after which
    // presents succeed again.
    std::atomic<int32_t> FailPresents{0};
    std::atomic<int32_t> Presents{0};

protected:
    bool DoPresent(bool FastPass) override {
        // Counted before the outcome is decided, so failed tries show up in Presents too.
        ++Presents;
        if (FailPresents > 0) {
            --FailPresents;
            return false;
        }
        return TFakeContext::DoPresent(FastPass);
    }
};

// What the frames did with each controller.
class TRecordingPainter : public IktShowControllerPainter {
public:
    // Atomic because frames write these on the render thread while the test thread polls them.
    std::atomic<int32_t> Renders{0};
    std::atomic<uint32_t> RenderThread{0};
    // Runs inside Render, after the count went up, on whichever thread is drawing. An exception it
    // throws leaves Render and reaches the renderer. Nothing guards it, so it has to be set before
    // frames are asked for.
    std::function<void()> OnRender;

    void BeginPaint(TktShowController&) override {}
    void Prepare(TktShowController&) override {}
    void Render(TktShowController&) override {
        RenderThread = GetCurrentThreadId();
        ++Renders;
        if (OnRender)
            OnRender();
    }
    void EndPaint(TktShowController&) override {}
    // False means the picture has changed, so animated frames are drawn; tests that wait for
    // several animated frames depend on it.
    bool CanSkipFrameRender(TktShowController&, int32_t&) override { return false; }
    bool InTransition(TktShowController&) override { return false; }
    // Goes on to Render, so one thumbnail raises both Thumbnails and Renders.
    void PaintThumbnail(TktShowController& ShowController) override {
        ++Thumbnails;
        Render(ShowController);
    }
    void UpdateClipping(TktShowController&) override { ++Clippings; }
    void ZoomChanged(TktShowController&) override { ++Zooms; }
    std::atomic<int32_t> Zooms{0};
    std::atomic<int32_t> Thumbnails{0};
    std::atomic<int32_t> Clippings{0};
};

// Spins (yielding) until Done or Limit ms; for waits where the main thread must not be served.
bool SpinUntil(const std::function<bool()>& Done, int32_t Limit = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Limit);
    // The condition is asked before the clock, so one that already holds passes even with a Limit
    // of 0. On a timeout the result is false and the caller's assertion reports it.
    while (!Done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// A live PowerPoint show's or web page's render data with a fixed surface.
class TLiveData : public IktLiveSurfaceData {
public:
    explicit TLiveData(std::shared_ptr<IktTexture> ASurface) : Surface(std::move(ASurface)) {}
    // The same texture comes back on each call, so tests recognise the live window's picture by
    // comparing pointers.
    std::shared_ptr<IktTexture> GetSurface() override { return Surface; }
    TktVectorRectF OutputRect() override { return TktVectorRectF::Create(8, 6, 56, 42); }
    void Freeze() override { ++Freezes; }
    void UnFreeze() override { ++UnFreezes; }
    uint32_t PreviewInterval() override { return Interval; }
    void SetPreviewInterval(uint32_t Value) override { Interval = Value; }
    bool ActivePreview() override { return Active; }
    void SetActivePreview(bool Value) override { Active = Value; }

    std::shared_ptr<IktTexture> Surface;
    std::atomic<int32_t> Freezes{0}, UnFreezes{0};
    std::atomic<uint32_t> Interval{0};
    std::atomic<bool> Active{false};
};

// A painter whose first controller asks for a view port and shows a live window, and whose child
// outputs' slides hold a target element.
struct TLivePainter : TRecordingPainter {
    // Not owned. The child outputs share this painter, and comparing a controller's renderer with
    // this one tells the live output from them.
    TktPresentationsRenderer* Renderer = nullptr;
    // The test thread changes these settings between frames while the render thread reads them,
    // hence the atomics.
    std::atomic<TktRenderViewPort> Asked{TktRenderViewPort::rvpDirectX};
    std::shared_ptr<TLiveData> PowerPoint, Web;
    std::atomic<bool> LiveShown{true};
    std::atomic<bool> IsReady{true};
    std::atomic<bool> TargetShown{true};
    std::shared_ptr<TktFoldBackTargetResourceData> Target = std::make_shared<TktFoldBackTargetResourceData>();
    std::atomic<int32_t> LastStates{0}, ActiveStates{0};
    // Guards AskedUID, a string that the render thread writes and the test thread reads.
    std::mutex UIDLock;
    std::u16string AskedUID;

    void BeginPaint(TktShowController& ShowController) override {
        // A child's controllers come through here as well; without the check they would also set
        // the view port of the live output.
        if (Renderer && ShowController.Renderer() == Renderer)
            Renderer->SetNewViewPort(Asked);
    }
    void RenderLastState(TktShowController&) override { ++LastStates; }
    void RenderActiveState(TktShowController&) override { ++ActiveStates; }
    bool Ready(TktShowController&) override { return IsReady; }
    // Only the live output's slide shows the live window.
    std::shared_ptr<IktLiveSurfaceData> LiveSurfaceData(TktShowController& ShowController,
                                                        TktRenderViewPort Kind) override {
        if (!LiveShown || !Renderer || ShowController.Renderer() != Renderer)
            return nullptr;
        // Each live window answers only to its own view port, so a test can tell which of the two
        // the renderer asked for; rvpDirectX gets none.
        return Kind == TktRenderViewPort::rvpPowerPoint ? PowerPoint
               : Kind == TktRenderViewPort::rvpWeb      ? Web
                                                        : nullptr;
    }
    std::shared_ptr<TktFoldBackTargetResourceData> TargetResourceData(TktShowController&,
                                                                      const std::u16string& UID) override {
        std::lock_guard lock(UIDLock);
        AskedUID = UID;
        // With TargetShown off, the slide behaves as if it held no target element.
        return TargetShown ? Target : nullptr;
    }
};

class CRPresentationsRenderer : public TMainThreadTest {
protected:
    void SetUp() override {
        TMainThreadTest::SetUp();
        // Contexts keeps each context in the order of making, and keeps it alive, so that a test
        // can read its records after the renderer has let go of it.
        FBackEnd.emplace(std::make_shared<TktContextBackEnd>(
            TktContextBackEnd{[this] {
                                  auto context = std::make_shared<TScriptedContext>();
                                  Contexts.push_back(context);
                                  return std::shared_ptr<IktContext>(context);
                              },
                              nullptr, nullptr}));
        FCache.emplace(NewShowTextRenderCache());
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp, while the main-thread part of the base fixture
        // still stands.
        FCache.reset();
        FBackEnd.reset();
        TMainThreadTest::TearDown();
    }

    // A renderer drawing through a frame texture of Size, with one controller.
    std::unique_ptr<TktPresentationsRenderer>
    NewRenderer(TktPresentationDisplayMode Mode = TktPresentationDisplayMode::dmLive,
                TRect Size = {0, 0, 64, 48}) {
        auto renderer = std::make_unique<TktPresentationsRenderer>(Mode, TktPresentationDisplayType::dtMain);
        EXPECT_TRUE(renderer->Init(nullptr, Size, true, false, false));
        renderer->SetShowControllerPainter(Painter);
        renderer->AddShowController(&Controller);
        // The link has two sides, the renderer's list and the controller's pointer. Tests that
        // take a controller out by hand clear both as well.
        Controller.SetRenderer(renderer.get());
        return renderer;
    }
    // The context made last, so at least one renderer must have been initialised. After a child's
    // Init this is the child's context: a test that needs the master's takes its reference before.
    TScriptedContext& Context() { return *Contexts.back(); }

    // A live output with a live painter, and an enabled child of Type drawing FoldBackController.
    struct TLiveTree {
        std::unique_ptr<TktPresentationsRenderer> Master;
        std::unique_ptr<TktPresentationsRenderer> Child;
        std::shared_ptr<TLivePainter> Painter = std::make_shared<TLivePainter>();
        // The child has to leave the master's list, under the lock they share, while both still
        // exist. Only after this body do the members go, in reverse order: Painter, Child, Master.
        ~TLiveTree() {
            if (Master && Child) {
                Master->Lock();
                Child->SetMasterRenderer(nullptr);
                Master->UnLock();
            }
        }
        // Draws one frame of the tree. The count is read before the request, or a quick render
        // thread could present in between and the wait would look for one frame too many. False
        // when nothing was presented in time.
        bool Frame() {
            const int64_t before = Master->PresentCount();
            Master->PaintThread();
            return SpinUntil([&] { return Master->PresentCount() > before; });
        }
    };
    void MakeLiveTree(TLiveTree& Tree,
                      TktPresentationDisplayType Type = TktPresentationDisplayType::dtFoldBack) {
        Tree.Master = NewRenderer();
        // Taken before the child's Init, after which Context() would return another context. The
        // live surface has to come from the master's.
        auto& context = Context();
        uint32_t w = 64, h = 48;
        auto surface = context.CreateTexture(w, h, TPixelFormat::BGRA, {}, nullptr);
        Tree.Painter->PowerPoint = std::make_shared<TLiveData>(surface);
        Tree.Painter->Web = std::make_shared<TLiveData>(surface);
        // The painter knows its renderer and its live data before the master gets it, so no frame
        // of the tree meets it half set up.
        Tree.Painter->Renderer = Tree.Master.get();
        Tree.Master->SetShowControllerPainter(Tree.Painter);
        Tree.Child = std::make_unique<TktPresentationsRenderer>(TktPresentationDisplayMode::dmFoldBack, Type,
                                                                Tree.Master.get());
        EXPECT_TRUE(Tree.Child->Init(nullptr, {0, 0, 32, 24}, true, false, false));
        Tree.Child->SetShowControllerPainter(Tree.Painter);
        Tree.Child->AddShowController(&FoldBackController);
        // Enabled last, once painter and controller are in place, because an enabled child is
        // drawn in its master's frame.
        Tree.Child->SetEnabled(true);
    }
    // The controller's active and current slide: a new slide of a presentation of Kind.
    TktSlide* ShowSlide(TPresentationKind Kind, TktGoLiveState State = TktGoLiveState::lsSlide) {
        // Both slots change under the controller's lock, so a frame cannot find the new slide in
        // one and the old one in the other.
        Controller.Lock();
        // Each call makes a new presentation, even for the same Kind. The test that drops a grab
        // of a presentation the master has left depends on this.
        TktSlide* slide = Controller.PresentationList().CreatePresentation(Kind)->CreateSlide();
        for (auto slot : {TktRenderStateSlot::rsActive, TktRenderStateSlot::rsCurrent}) {
            Controller.RenderState(slot).SetSlide(slide);
            Controller.RenderState(slot).State = State;
        }
        Controller.UnLock();
        return slide;
    }
    // Changes the state of the active slot and keeps its slide, as going black over a running show
    // does.
    void SetGoLiveState(TktGoLiveState State) {
        Controller.Lock();
        Controller.RenderState(TktRenderStateSlot::rsActive).State = State;
        Controller.UnLock();
    }

    std::vector<std::shared_ptr<TScriptedContext>> Contexts;
    std::shared_ptr<TRecordingPainter> Painter = std::make_shared<TRecordingPainter>();
    std::optional<TServiceScope<TktContextBackEnd>> FBackEnd;
    std::optional<TServiceScope<TktTextRenderCacheSource>> FCache;
    // Declared after the services, destroyed before them.
    TktShowController Controller;
    TktShowController FoldBackController;
};

} // namespace

TEST_F(CRPresentationsRenderer, APaintFromAnotherThreadDrawsTheControllersOnTheRenderThreadAndPresents) {
    auto renderer = NewRenderer();
    renderer->Paint();
    ASSERT_TRUE(SpinUntil([&] { return renderer->FrameCount() >= 1 && Context().Presents >= 1; }));
    EXPECT_GE(Painter->Renders, 1);
    // The id was stored inside Render: Paint only asked for the frame, and another thread drew it.
    EXPECT_NE(Painter->RenderThread.load(), GetCurrentThreadId());
    EXPECT_TRUE(renderer->DXResult());
}

TEST_F(CRPresentationsRenderer, ANotReadyRendererRemembersARequestAndRendersOnceWhenReady) {
    auto renderer = NewRenderer();
    renderer->SetReady(false);
    renderer->PaintThread();
    renderer->Paint();
    // Two requests have been made by now and neither has drawn anything.
    EXPECT_EQ(renderer->FrameCount(), 0);
    renderer->SetReady(true);
    ASSERT_TRUE(SpinUntil([&] { return renderer->FrameCount() >= 1; }));
    ASSERT_TRUE(renderer->WaitForRenderEvent(10000));
    // The two remembered requests end in one frame, not two.
    EXPECT_EQ(renderer->FrameCount(), 1);
}

TEST_F(CRPresentationsRenderer, ANestedLockReplaysARequestOnlyAtTheOutermostUnlock) {
    auto renderer = NewRenderer();
    renderer->Lock();
    renderer->Lock();
    // Asked for with the lock held twice. The first UnLock takes the depth from 2 to 1 and must
    // start nothing; the second takes it to 0 and replays the request.
    renderer->PaintThread();
    renderer->UnLock();
    EXPECT_EQ(renderer->FrameCount(), 0); // still held: the thread gave way
    renderer->UnLock();
    ASSERT_TRUE(SpinUntil([&] { return renderer->FrameCount() >= 1; }));
}

TEST_F(CRPresentationsRenderer, ALastingPresentFailureGivesUpAfterAFewTriesAndFreesTheLock) {
    auto renderer = NewRenderer();
    // Has to exceed the retry limit: with fewer failures a later try would succeed and the giving
    // up would not be seen.
    Context().FailPresents = 50;
    renderer->PaintThread();
    ASSERT_TRUE(SpinUntil([&] { return Context().Presents >= TktPresentationsRenderer::PresentRetryLimit; }));
    // The lock comes free while presents still fail: the frame does not loop holding it.
    ASSERT_TRUE(SpinUntil([&] {
        if (!renderer->TryLock())
            return false;
        renderer->UnLock();
        return true;
    }));
    // Read after the lock came free, when the frame is over, so the count is final: exactly the
    // limit, no try more.
    EXPECT_EQ(Context().Presents, TktPresentationsRenderer::PresentRetryLimit);
    EXPECT_FALSE(renderer->DXResult());
}

TEST_F(CRPresentationsRenderer, AFrameGivesUpAControllerLockWhenAnotherThreadWantsTheRenderer) {
    auto renderer = NewRenderer();
    renderer->SetShowControllerLockTimeOut(-1); // only the waiting locker may end the tries
    // Held by the test thread, so the frame cannot get the controller and keeps trying while it
    // holds the renderer lock.
    Controller.Lock();
    renderer->PaintThread();
    ASSERT_TRUE(SpinUntil([&] { return renderer->ShowControllerLockRetries() > 0; }));
    // Against the lock order on purpose: the model lock held, the renderer lock wanted.
    auto locked = std::async(std::launch::async, [&] {
        renderer->Lock();
        renderer->UnLock();
    });
    // Kept in a variable instead of asserted here: leaving the test at this point would keep the
    // controller locked, and the future's destructor would then wait for the helper thread.
    const bool got = locked.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    Controller.UnLock();
    locked.wait();
    EXPECT_TRUE(got) << "the frame kept the renderer lock while it spun on the controller";
    // The skipped frame is asked for again and drawn once the controller is free.
    ASSERT_TRUE(SpinUntil([&] { return Painter->Renders >= 1; }));
}

// A frame that gives up a busy controller lock presents nothing: the output keeps its last
// picture instead of flashing the cleared, transparent frame. Once the lock is free the frame
// is drawn and presented.
TEST_F(CRPresentationsRenderer, AFrameSkippedForABusyControllerLockPresentsNothing) {
    auto renderer = NewRenderer();
    renderer->PaintThread();
    // One picture must have been presented first, so that there is something for the output to
    // keep.
    ASSERT_TRUE(SpinUntil([&] { return Context().Presents >= 1; }));
    renderer->SetShowControllerLockTimeOut(20);
    // The locked and the free phase alternate on one renderer, so a skipped frame must not upset
    // the ones after it.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        Controller.Lock();
        // Read with the controller already locked, when no new frame can draw it.
        const int32_t presents = Context().Presents, renders = Painter->Renders;
        const int32_t retries = renderer->ShowControllerLockRetries();
        renderer->PaintThread();
        // Given up at least once, and that frame over (the renderer lock comes free).
        ASSERT_TRUE(SpinUntil([&] { return renderer->ShowControllerLockRetries() > retries; }));
        ASSERT_TRUE(SpinUntil([&] {
            if (!renderer->TryLock())
                return false;
            renderer->UnLock();
            return true;
        }));
        EXPECT_EQ(Context().Presents, presents) << "a skipped frame reached the output";
        EXPECT_EQ(Painter->Renders, renders);
        Controller.UnLock();
        // No new request is made here: the skipped frame has to come back by itself, and it must
        // both draw and present.
        ASSERT_TRUE(SpinUntil([&] { return Painter->Renders > renders && Context().Presents > presents; }));
    }
}

TEST_F(CRPresentationsRenderer, RenderThreadExceptionsReachTheMainThreadRateLimitedWithoutBlockingFrames) {
    auto renderer = NewRenderer();
    // Needs no lock: the handler runs on the main thread, while ServeUntil serves it.
    std::vector<std::u16string> reported;
    renderer->SetOnException([&](const std::u16string& Text) { reported.push_back(Text); });
    Painter->OnRender = [] { throw std::runtime_error("broken slide"); };
    renderer->StartAnimation();
    // The main thread serves nothing meanwhile: frames must go on regardless.
    ASSERT_TRUE(SpinUntil([&] { return renderer->ExceptionCount() >= 5; }));
    renderer->StopAnimation();
    renderer->PauseAnimation();
    // At least five exceptions were counted, yet only one report went out; the others fell under
    // the rate limit.
    EXPECT_EQ(renderer->ReportedExceptionCount(), 1);
    ServeUntil([&] { return !reported.empty(); });
    ASSERT_EQ(reported.size(), 1u);
    // Start and end of the text are looked for separately, so what stands between them is left
    // open.
    EXPECT_NE(reported[0].find(u">>> TktPresentationsRenderer.ThreadPaint exception "), std::u16string::npos);
    EXPECT_NE(reported[0].find(u"broken slide <<<"), std::u16string::npos);
}

TEST_F(CRPresentationsRenderer, DestroyingAnAnimatingRendererStartsNoFrameOnItsFreedList) {
    // Where in a frame the destruction lands is left to chance, so it is tried 20 times.
    for (int round = 0; round < 20; ++round) {
        auto renderer = NewRenderer();
        renderer->StartAnimation();
        ASSERT_TRUE(SpinUntil([&] { return renderer->FrameCount() >= 2; }));
        renderer.reset();
        // The destroyed renderer must have cleared the controller's pointer to it; NewRenderer
        // sets the pointer again in the next round.
        EXPECT_EQ(Controller.Renderer(), nullptr);
    }
}

TEST_F(CRPresentationsRenderer, ARendererDestroyedWhileItsFramesThrowRunsNoReportAfterwards) {
    int32_t reports = 0;
    Painter->OnRender = [] { throw std::runtime_error("broken slide"); };
    for (int round = 0; round < 10; ++round) {
        auto renderer = NewRenderer();
        renderer->SetOnException([&](const std::u16string&) { ++reports; });
        renderer->StartAnimation();
        // A report has to be on its way before the renderer goes, or the round would prove
        // nothing.
        ASSERT_TRUE(SpinUntil([&] { return renderer->ReportedExceptionCount() >= 1; }));
        renderer.reset();
    }
    // The reports were queued to the main thread, which served nothing meanwhile: they go with
    // their renderers instead of running on freed ones.
    ServeUntil([] { return false; }, 50);
    EXPECT_EQ(reports, 0);
}

TEST_F(CRPresentationsRenderer, AControllerThatGoesLeavesTheRenderersList) {
    auto renderer = NewRenderer();
    renderer->StartAnimation();
    {
        // Destroyed at the closing brace without being removed first: its going must take it off
        // the list, from 2 controllers to 1, while the animation runs.
        TktShowController leaving;
        renderer->AddShowController(&leaving);
        leaving.SetRenderer(renderer.get());
        ASSERT_EQ(renderer->ShowControllerCount(), 2);
        ASSERT_TRUE(SpinUntil([&] { return renderer->FrameCount() >= 2; }));
    }
    EXPECT_EQ(renderer->ShowControllerCount(), 1);
    // Counted from here, so the two frames awaited below are drawn with the remaining controller
    // alone.
    const auto frames = renderer->FrameCount();
    renderer->ResumeAnimation(); // the going controller paused it
    ASSERT_TRUE(SpinUntil([&] { return renderer->FrameCount() >= frames + 2; }));
}

TEST_F(CRPresentationsRenderer, AReentrantPaintInsideAFrameIsNotDrawnButKeptAsARequest) {
    auto renderer = NewRenderer();
    // Lets only the first Render ask again. Otherwise each frame would request the next and the
    // number of renders would not settle at 2.
    std::atomic<bool> once{false};
    Painter->OnRender = [&] {
        if (!once.exchange(true))
            renderer->Paint(); // on the render thread, inside the frame
    };
    renderer->PaintThread();
    ASSERT_TRUE(SpinUntil([&] { return renderer->FrameCount() >= 1; }));
    // The kept request comes back as a repaint through the main thread.
    ASSERT_TRUE(ServeUntil([&] { return renderer->FrameCount() >= 2; }));
    EXPECT_EQ(Painter->Renders, 2);
}

TEST_F(CRPresentationsRenderer, AMaskControllerIsDrawnIntoATextureOfItsOwnAfterTheMainPass) {
    auto renderer = NewRenderer();
    TktShowController mask;
    mask.SetMaskShowController(true);
    renderer->AddShowController(&mask);
    mask.SetRenderer(renderer.get());
    std::vector<std::pair<TktShowController*, std::shared_ptr<IktTexture>>> drawn;
    struct TTargetPainter : TRecordingPainter {
        TktPresentationsRenderer* Renderer = nullptr;
        std::vector<std::pair<TktShowController*, std::shared_ptr<IktTexture>>>* Drawn = nullptr;
        void Render(TktShowController& Controller) override {
            // Notes the target bound at the moment of drawing, which is what tells the mask's pass
            // from the main one.
            Drawn->emplace_back(&Controller, Renderer->Context()->RenderTarget());
        }
    };
    auto painter = std::make_shared<TTargetPainter>();
    painter->Renderer = renderer.get();
    painter->Drawn = &drawn;
    renderer->SetShowControllerPainter(painter);
    renderer->PaintThread();
    ASSERT_TRUE(SpinUntil([&] { return renderer->FrameCount() >= 1; }));
    // The vector is filled inside frames without a lock of its own; holding the renderer keeps the
    // render thread out while it is read and cleared.
    renderer->Lock();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].first, &Controller);
    EXPECT_EQ(drawn[1].first, &mask);
    ASSERT_TRUE(drawn[0].second && drawn[1].second);
    EXPECT_NE(drawn[0].second, drawn[1].second); // the mask has a texture of its own
    drawn.clear();
    renderer->UnLock();
    // The mask is declared after the renderer and so destroyed before it; it is taken out while
    // both exist.
    renderer->RemoveShowController(&mask);
    mask.SetRenderer(nullptr);
}

TEST_F(CRPresentationsRenderer, TheViewPortAFrameAsksForIsAppliedAfterItAndTheMainThreadHearsOfIt) {
    auto master = NewRenderer();
    TktPresentationsRenderer child(TktPresentationDisplayMode::dmFoldBack,
                                   TktPresentationDisplayType::dtFoldBack, master.get());
    // The child gets no Init and draws nothing; the test looks only at the view port state passed
    // on to it.
    child.SetEnabled(true);
    struct TAsking : TRecordingPainter {
        TktPresentationsRenderer* Renderer = nullptr;
        void BeginPaint(TktShowController&) override {
            Renderer->SetNewViewPort(TktRenderViewPort::rvpPowerPoint);
        }
    };
    auto painter = std::make_shared<TAsking>();
    painter->Renderer = master.get();
    master->SetShowControllerPainter(painter);
    // A plain int will do, as the notice arrives on the main thread, inside ServeUntil.
    int notices = 0;
    master->SetOnSetRenderViewPort([&] { ++notices; });
    EXPECT_EQ(master->ViewPort(), TktRenderViewPort::rvpDirectX);
    master->PaintThread();
    ASSERT_TRUE(ServeUntil([&] { return notices == 1; }));
    EXPECT_EQ(master->ViewPort(), TktRenderViewPort::rvpPowerPoint);
    EXPECT_EQ(master->WantViewPort(), TktRenderViewPort::rvpPowerPoint);
    master->Lock(); // the children are told under the lock, after the notice went out
    EXPECT_EQ(child.ViewPort(), TktRenderViewPort::rvpDirectX); // the stage display draws itself
    EXPECT_EQ(child.WantViewPort(), TktRenderViewPort::rvpPowerPoint);
    master->UnLock();
    // From another thread the setter goes through the queue and a frame.
    master->SetShowControllerPainter(Painter);
    // The asking painter has been replaced by now. It would request rvpPowerPoint again in each
    // frame and undo the rvpWeb set here.
    master->SetViewPort(TktRenderViewPort::rvpWeb);
    ASSERT_TRUE(ServeUntil([&] { return notices >= 2; }));
    master->Lock();
    child.SetMasterRenderer(nullptr);
    master->UnLock();
}

TEST_F(CRPresentationsRenderer, AViewPortChangeWaitsForTheLockItsChildListChangesUnder) {
    auto master = NewRenderer();
    TktPresentationsRenderer child(TktPresentationDisplayMode::dmFoldBack,
                                   TktPresentationDisplayType::dtFoldBack, master.get());
    // Another thread holds the renderer lock (it switches an output on, say).
    std::promise<void> locked, asked, release;
    // The three promises fix the order: locked says the holder has the lock, asked that the main
    // thread's change has been made and found deferred, release that the lock may go.
    std::thread holder([&] {
        master->Lock();
        locked.set_value();
        asked.get_future().wait();
        // A newer change made by the lock's holder itself applies at once.
        master->ApplyViewPort(TktRenderViewPort::rvpWeb);
        EXPECT_EQ(master->ViewPort(), TktRenderViewPort::rvpWeb);
        release.get_future().wait();
        master->UnLock();
    });
    locked.get_future().wait();
    // Returns without waiting although the lock is held elsewhere: the change is only remembered,
    // and the holder's later rvpWeb replaces it.
    master->ApplyViewPort(TktRenderViewPort::rvpPowerPoint);
    EXPECT_EQ(master->ViewPort(), TktRenderViewPort::rvpDirectX); // not applied past the lock
    EXPECT_EQ(child.WantViewPort(), TktRenderViewPort::rvpDirectX);
    asked.set_value();
    // Read while the holder still has the lock, so no frame can slip in between the reading and
    // the release.
    const int64_t before = master->PresentCount();
    release.set_value();
    holder.join();
    // The holder's last unlock lets the deferred change run in a frame: the newest one asked for.
    ASSERT_TRUE(SpinUntil([&] { return master->PresentCount() > before; }));
    master->Lock();
    EXPECT_EQ(master->ViewPort(), TktRenderViewPort::rvpWeb);
    EXPECT_EQ(child.WantViewPort(), TktRenderViewPort::rvpWeb);
    child.SetMasterRenderer(nullptr);
    master->UnLock();
}

TEST_F(CRPresentationsRenderer, FoldBackTimesReachTheChildrenWhileOutputsAreSwitchedOnAndOff) {
    auto master = NewRenderer();
    TktShowController foldBack;
    TktPresentationsRenderer child(TktPresentationDisplayMode::dmFoldBack,
                                   TktPresentationDisplayType::dtFoldBack);
    ASSERT_TRUE(child.Init(nullptr, {0, 0, 32, 24}, true, false, false));
    child.SetShowControllerPainter(Painter);
    child.AddShowController(&foldBack);
    // The main thread switches the stage display on and off while the model counts down.
    std::atomic<bool> done{false};
    std::thread model([&] {
        // Counts up from 1000, so none of these values can be the 42 that the test checks at the
        // end.
        for (int64_t left = 1000; !done; ++left)
            master->UpdateFoldBackDurationLeft(left);
    });
    for (int i = 0; i < 200; ++i)
        child.SetMasterRenderer(i % 2 ? nullptr : master.get());
    // The loop ends with i = 199, an odd turn that detached the child, so it has to be attached
    // again.
    child.SetMasterRenderer(master.get());
    done = true;
    // Joined before 42 is sent, which makes 42 the last value the child can get.
    model.join();
    master->UpdateFoldBackDurationLeft(42);
    master->PaintThread();
    ASSERT_TRUE(SpinUntil([&] { return child.FoldBackDurationLeft() == 42; }));
    master->Lock();
    child.SetMasterRenderer(nullptr);
    master->UnLock();
}

TEST_F(CRPresentationsRenderer, AZeroSizedOutputShowsBlack) {
    auto renderer = NewRenderer(TktPresentationDisplayMode::dmLive, {0, 0, 0, 0});
    renderer->PaintThread();
    ASSERT_TRUE(SpinUntil([&] { return Context().Presents >= 1; }));
    renderer->Lock(); // the context's log is written inside frames
    EXPECT_TRUE(Context().Logged("Clear"));
    renderer->UnLock();
    // An output without area draws no controller, though it still clears and presents.
    EXPECT_EQ(Painter->Renders, 0);
}

TEST_F(CRPresentationsRenderer, WithoutControllersAFrameIsPresentedAndCommandsWait) {
    auto renderer = NewRenderer();
    renderer->RemoveShowController(&Controller);
    Controller.SetRenderer(nullptr);
    renderer->PostCommand({4, 1, nullptr}, false);
    renderer->PaintThread();
    ASSERT_TRUE(SpinUntil([&] { return Context().Presents >= 1; }));
    ASSERT_TRUE(renderer->WaitForRenderEvent(10000));
    // A frame has been presented, yet the command posted before it must not have left a trace.
    EXPECT_FALSE(renderer->FoldBackFrozen());
}

TEST_F(CRPresentationsRenderer, AfterStopRenderingRequestsOnlySetTheRenderEvent) {
    auto renderer = NewRenderer();
    renderer->StopRendering();
    renderer->PaintThread();
    // The event comes although nothing is drawn any more, so a caller waiting for a frame is not
    // left hanging.
    ASSERT_TRUE(renderer->WaitForRenderEvent(10000));
    renderer->PauseAnimation();
    EXPECT_EQ(renderer->FrameCount(), 0);
}

TEST_F(CRPresentationsRenderer, ThumbnailsPaintOnlyThroughSafePaint) {
    auto renderer = NewRenderer(TktPresentationDisplayMode::dmThumbs);
    renderer->Paint();
    EXPECT_EQ(Painter->Renders, 0);
    // Draws on the calling thread before it returns. The counts can therefore be read without
    // waiting, and the thread noted is this one.
    renderer->SafePaint();
    EXPECT_EQ(Painter->Renders, 1);
    EXPECT_EQ(Painter->Thumbnails, 1); // a thumbnail output paints the controller's thumbnail
    EXPECT_EQ(Painter->RenderThread.load(), GetCurrentThreadId());
}

TEST_F(CRPresentationsRenderer, ChildrenShareTheMastersLockAndRenderInItsFrame) {
    auto master = NewRenderer();
    TktShowController foldBack;
    TktPresentationsRenderer child(TktPresentationDisplayMode::dmFoldBack,
                                   TktPresentationDisplayType::dtFoldBack, master.get());
    ASSERT_TRUE(child.Init(nullptr, {0, 0, 32, 24}, true, false, false));
    child.SetShowControllerPainter(Painter);
    child.AddShowController(&foldBack);
    child.SetEnabled(true);
    EXPECT_EQ(master->ChildCount(), 1);
    child.Lock();
    EXPECT_TRUE(master->TryLock()); // the same re-entrant lock, held by this thread
    master->UnLock();
    child.UnLock();
    // The child first gets a value of its own; the one sent through the master afterwards has to
    // replace it.
    child.UpdateFoldBackDurationLeft(5);
    master->UpdateFoldBackDurationLeft(15000000);
    master->PaintThread();
    // Both outputs share this painter: one Render for the master's controller and one for the
    // child's make 2.
    ASSERT_TRUE(SpinUntil([&] { return Painter->Renders >= 2; }));
    ASSERT_TRUE(SpinUntil([&] { return child.FoldBackDurationLeft() == 15000000; }));
    master->Lock();
    child.SetMasterRenderer(nullptr);
    master->UnLock();
    EXPECT_EQ(master->ChildCount(), 0);
}

TEST_F(CRPresentationsRenderer, AnEnabledChildPresentsAndFeedsItsPreviewsInItsMastersFrame) {
    auto master = NewRenderer();
    auto& masterContext = Context();
    TktShowController foldBack, alternate;
    TktPresentationsRenderer child(TktPresentationDisplayMode::dmFoldBack,
                                   TktPresentationDisplayType::dtFoldBack, master.get());
    ASSERT_TRUE(child.Init(nullptr, {0, 0, 32, 24}, true, false, false));
    auto& childContext = Context();
    // Set up exactly like the other child apart from SetEnabled, so the missing presents can only
    // come from its being disabled.
    TktPresentationsRenderer disabled(TktPresentationDisplayMode::dmFoldBack,
                                      TktPresentationDisplayType::dtAltOutput, master.get());
    ASSERT_TRUE(disabled.Init(nullptr, {0, 0, 32, 24}, true, false, false));
    auto& disabledContext = Context();
    for (auto [renderer, controller] : {std::pair{&child, &foldBack}, std::pair{&disabled, &alternate}}) {
        renderer->SetShowControllerPainter(Painter);
        renderer->AddShowController(controller);
    }
    child.SetEnabled(true);
    std::atomic<int32_t> previewFrames{0};
    auto preview = std::make_shared<TktPaintBuffer>(16);
    preview->SetOnPaint([&](const std::shared_ptr<IktPaintBufferData>&) { ++previewFrames; });
    child.AddPreviewWin(preview);

    master->PaintThread();
    ASSERT_TRUE(SpinUntil([&] { return master->PresentCount() >= 1; }));
    // Checked without another wait: the children have to present before the master's count goes
    // up.
    EXPECT_GE(childContext.Presents.load(), 1); // the stage display shows its picture
    EXPECT_EQ(child.PresentCount(), master->PresentCount());
    EXPECT_EQ(disabledContext.Presents.load(), 0);
    EXPECT_GE(masterContext.Presents.load(), 1);
    // The buffer paints on a thread of its own, so its callback may come after the present and has
    // to be waited for.
    EXPECT_TRUE(SpinUntil([&] { return previewFrames >= 1; }));

    child.RemovePreviewWin(preview);
    master->Lock();
    child.SetMasterRenderer(nullptr);
    disabled.SetMasterRenderer(nullptr);
    master->UnLock();
}

TEST_F(CRPresentationsRenderer, FreezingReachesEnabledFoldBackChildrenInTheNextFrame) {
    auto master = NewRenderer();
    TktShowController controllers[3];
    // Type and enabled state. The second and third rows each miss one of the two conditions for
    // freezing, so a check left out would show.
    const std::pair<TktPresentationDisplayType, bool> kinds[] = {
        {TktPresentationDisplayType::dtFoldBack, true},
        {TktPresentationDisplayType::dtFoldBack, false},
        {TktPresentationDisplayType::dtAltOutput, true}};
    std::vector<std::unique_ptr<TktPresentationsRenderer>> children;
    for (size_t i = 0; i < std::size(kinds); ++i) {
        children.push_back(std::make_unique<TktPresentationsRenderer>(TktPresentationDisplayMode::dmFoldBack,
                                                                      kinds[i].first, master.get()));
        ASSERT_TRUE(children.back()->Init(nullptr, {0, 0, 32, 24}, true, false, false));
        children.back()->SetShowControllerPainter(Painter);
        children.back()->AddShowController(&controllers[i]);
        children.back()->SetEnabled(kinds[i].second);
    }
    master->SetFoldBackRenderersFrozen(true);
    for (auto& child : children)
        EXPECT_FALSE(child->FoldBackFrozen()); // queued, not applied: nobody was woken
    const int64_t before = master->PresentCount();
    master->PaintThread();
    ASSERT_TRUE(SpinUntil([&] { return master->PresentCount() > before; }));
    EXPECT_TRUE(children[0]->FoldBackFrozen());
    EXPECT_FALSE(children[1]->FoldBackFrozen()); // disabled
    EXPECT_FALSE(children[2]->FoldBackFrozen()); // not a fold-back output

    master->Lock();
    for (auto& child : children)
        child->SetMasterRenderer(nullptr);
    master->UnLock();
}

TEST_F(CRPresentationsRenderer, AScrolledOutputClipsEveryControllerAgainUnderTheLock) {
    auto renderer = NewRenderer();
    TktShowController second;
    renderer->AddShowController(&second);
    renderer->ScreenScrollPosChanged();
    // One call for each controller in the list, made before ScreenScrollPosChanged returns.
    EXPECT_EQ(Painter->Clippings, 2);
    renderer->RemoveShowController(&second);
    // The value needs more than 32 bits, so a handle cut short on the way would not compare equal.
    renderer->SetPPHandle(0x1234'5678'9ABCull);
    EXPECT_EQ(renderer->PPHandle(), 0x1234'5678'9ABCull);
    EXPECT_EQ(renderer->HiddenHandle(), 0u);
}

TEST_F(CRPresentationsRenderer, ALiveFrameIsShownInThePreviewAndAlphaWindowsWhileTheyAreVisible) {
    auto renderer = NewRenderer();
    auto preview = std::make_shared<TFakeHandle>(), alpha = std::make_shared<TFakeHandle>();
    for (auto& handle : {preview, alpha}) {
        handle->UpdateNativeBounds(16, 12, 1, false);
        handle->SetVisible(true);
    }
    renderer->SetPreviewHandle(preview);
    renderer->SetAlphaHandle(alpha);
    EXPECT_TRUE(alpha->OnLockRenderer()); // the alpha window locks this renderer
    EXPECT_FALSE(preview->OnLockRenderer());
    // Runs the lock and unlock events once as the window would; an unbalanced pair would hold up
    // the frames below.
    alpha->LockRenderer();
    alpha->UnLockRenderer();

    auto frame = [&] {
        const int64_t before = renderer->PresentCount();
        renderer->PaintThread();
        return SpinUntil([&] { return renderer->PresentCount() > before; });
    };
    ASSERT_TRUE(frame());
    // The windows have a swap chain only after a frame was shown in them; the casts give access to
    // the fakes' present counts.
    auto previewChain = std::dynamic_pointer_cast<TFakeSwapChain>(preview->SwapChain());
    auto alphaChain = std::dynamic_pointer_cast<TFakeSwapChain>(alpha->SwapChain());
    ASSERT_TRUE(previewChain && alphaChain);
    EXPECT_EQ(previewChain->Presents, 1);
    EXPECT_EQ(alphaChain->Presents, 1);
    ASSERT_TRUE(frame());
    EXPECT_EQ(previewChain->Presents, 2); // the same window keeps its swap chain
    EXPECT_EQ(previewChain.get(), preview->SwapChain().get());

    // A hidden window is not drawn; a window taken away loses its lock events.
    preview->SetVisible(false);
    renderer->SetAlphaHandle(nullptr);
    EXPECT_FALSE(alpha->OnLockRenderer());
    ASSERT_TRUE(frame());
    // Both counts stay at 2 for different reasons: the preview is hidden, the alpha window
    // detached. The shared pointers held here keep the chains readable.
    EXPECT_EQ(previewChain->Presents, 2);
    EXPECT_EQ(alphaChain->Presents, 2);
}

TEST_F(CRPresentationsRenderer, TheLayeredWindowGetsTheFrameOnlyWhileAWebOrPowerPointViewPortIsAskedFor) {
    struct TUpdater : TktLayeredWindowUpdater {
        // Filled on the main thread by the queued paint call, the same thread that reads it, so it
        // needs no lock.
        std::vector<std::pair<int32_t, int32_t>> Painted; // sizes
    protected:
        bool UpdateLayeredWindow(IktContextHandle&, const TktLayeredPicture& Picture) override {
            Painted.emplace_back(Picture.Width, Picture.Height);
            return true;
        }
    };
    auto updater = std::make_shared<TUpdater>();
    TServiceScope<TktLayeredWindowUpdater> installed(updater);
    auto renderer = NewRenderer(TktPresentationDisplayMode::dmLive, {0, 0, 64, 48});
    auto layered = std::make_shared<TFakeHandle>();
    renderer->SetLayeredHandle(layered);
    std::atomic<TktRenderViewPort> asked{TktRenderViewPort::rvpDirectX};
    struct TAsking : TRecordingPainter {
        TktPresentationsRenderer* Renderer = nullptr;
        std::atomic<TktRenderViewPort>* Asked = nullptr;
        void BeginPaint(TktShowController&) override { Renderer->SetNewViewPort(*Asked); }
    };
    auto painter = std::make_shared<TAsking>();
    painter->Renderer = renderer.get();
    painter->Asked = &asked;
    renderer->SetShowControllerPainter(painter);
    auto frame = [&] {
        const int64_t before = renderer->PresentCount();
        renderer->PaintThread();
        return SpinUntil([&] { return renderer->PresentCount() > before; });
    };
    ASSERT_TRUE(frame());
    // Serves the main thread for 20 ms, time for a picture posted by mistake to be painted and
    // noticed.
    ServeUntil([] { return false; }, 20);
    EXPECT_TRUE(updater->Painted.empty()); // the output draws itself
    asked = TktRenderViewPort::rvpWeb;
    ASSERT_TRUE(frame());
    ASSERT_TRUE(ServeUntil([&] { return !updater->Painted.empty(); }));
    // The picture has the size of the output's frame, 64 x 48.
    EXPECT_EQ(updater->Painted[0], (std::pair<int32_t, int32_t>{64, 48}));
    renderer->SetLayeredHandle(nullptr);
}

TEST_F(CRPresentationsRenderer, ZoomAndScrollSettingsReachTheContextAndTheControllersHearOfThem) {
    // A buffered output of 64 x 48 showing a target of 32 x 48: fitted, the target is 32 wide.
    auto renderer = NewRenderer(TktPresentationDisplayMode::dmLive, {0, 0, 64, 48});
    renderer->SetTargetSize({0, 0, 32, 48});
    EXPECT_EQ(renderer->ActualTargetSize().Width(), 32);
    // The output's width over that of the fitted target: 64 / 32 = 2.
    EXPECT_FLOAT_EQ(renderer->Zoom(), 2.0f);
    auto dims = Context().Dims();
    renderer->SetZoomAuto(true);
    EXPECT_TRUE(dims->ZoomAuto());
    EXPECT_EQ(Painter->Zooms, 1);
    EXPECT_FLOAT_EQ(renderer->LastZoom(), 2.0f);
    renderer->SetZoomAuto(true); // unchanged: nobody hears of it
    EXPECT_EQ(Painter->Zooms, 1);
    renderer->SetZoom(1.5f);
    EXPECT_FALSE(renderer->ZoomAuto()); // a zoom set by hand ends the automatic one
    EXPECT_EQ(Painter->Zooms, 2);
    // The new maximum reaches the dimensions, but the zoom of 1.5 lies below 4 and stays, so Zooms
    // remains at 2.
    renderer->SetZoomMax(4.0f);
    EXPECT_FLOAT_EQ(dims->ZoomMax(), 4.0f);
    EXPECT_EQ(Painter->Zooms, 2);
    // Scrolling is passed on as new clipping, not as a zoom; setting the same position again
    // passes on nothing.
    renderer->SetScrollPos({3, 4});
    EXPECT_EQ(dims->ScrollPos(), (TPointF{3, 4}));
    EXPECT_EQ(Painter->Clippings, 1);
    renderer->SetScrollPos({3, 4});
    EXPECT_EQ(Painter->Clippings, 1);
}

TEST_F(CRPresentationsRenderer, UnchangedAnimatedFramesAreSkippedUnlessAStreamWantsEveryFrame) {
    struct TStill : TRecordingPainter {
        std::atomic<int32_t> Asked{0};
        bool CanSkipFrameRender(TktShowController&, int32_t&) override {
            ++Asked;
            return true;
        }
    };
    auto still = std::make_shared<TStill>();
    auto renderer = NewRenderer();
    renderer->SetShowControllerPainter(still);
    renderer->StartAnimation();
    // Three questions prove that the animation is running, so the 0 frames below come from
    // skipping and not from an idle thread.
    ASSERT_TRUE(SpinUntil([&] { return still->Asked >= 3; }));
    EXPECT_EQ(renderer->FrameCount(), 0); // nothing new to draw
    // The painter still answers that frames may be skipped; with the stream on they are drawn all
    // the same.
    renderer->SetEnableRemoteStream(true);
    ASSERT_TRUE(SpinUntil([&] { return renderer->FrameCount() >= 3; }));
    renderer->StopAnimation();
    renderer->PauseAnimation();
}

TEST_F(CRPresentationsRenderer, AChildNeedsFramesWhileItsMasterShowsAMediumOrALivePicture) {
    auto master = NewRenderer();
    TktPresentationsRenderer foldBack(TktPresentationDisplayMode::dmFoldBack,
                                      TktPresentationDisplayType::dtFoldBack, master.get());
    TktPresentationsRenderer alternate(TktPresentationDisplayMode::dmFoldBack,
                                       TktPresentationDisplayType::dtAltOutput, master.get());
    TktPresentationsRenderer disabled(TktPresentationDisplayMode::dmFoldBack,
                                      TktPresentationDisplayType::dtFoldBack, master.get());
    foldBack.SetEnabled(true);
    alternate.SetEnabled(true);
    struct TCase {
        std::optional<TPresentationKind> Kind; // none: no active slide
        bool FoldBack, Alternate;
    };
    // Video and Presentation count for the fold-back alone, Web and PowerPoint for both kinds of
    // output, a song or no slide for neither.
    const TCase cases[] = {
        {std::nullopt, false, false},
        {TPresentationKind::Video, true, false},
        {TPresentationKind::Presentation, true, false},
        {TPresentationKind::Song, false, false},
        {TPresentationKind::Web, true, true},
        {TPresentationKind::PowerPoint, true, true},
    };
    auto& list = Controller.PresentationList();
    for (const auto& c : cases) {
        TktSlide* slide = c.Kind ? list.CreatePresentation(*c.Kind)->CreateSlide() : nullptr;
        Controller.RenderState(TktRenderStateSlot::rsActive).SetSlide(slide);
        // Only labels a failed check; -1 stands for the case without a slide.
        const int kind = c.Kind ? static_cast<int>(*c.Kind) : -1;
        EXPECT_EQ(foldBack.NeedsFrames(), c.FoldBack) << kind;
        EXPECT_EQ(alternate.NeedsFrames(), c.Alternate) << kind;
        EXPECT_FALSE(disabled.NeedsFrames()) << kind;
    }
    EXPECT_FALSE(master->NeedsFrames()); // a master has no master to take frames from
    Controller.RenderState(TktRenderStateSlot::rsActive).SetSlide(nullptr);
    master->Lock();
    for (auto* child : {&foldBack, &alternate, &disabled})
        child->SetMasterRenderer(nullptr);
    master->UnLock();
}

TEST_F(CRPresentationsRenderer, GoingBlackOnALivePowerPointShowFreezesTheFoldBackOnItsLastPicture) {
    TLiveTree tree;
    MakeLiveTree(tree);
    auto& master = *tree.Master;
    auto& child = *tree.Child;
    auto& target = *tree.Painter->Target;
    ShowSlide(TPresentationKind::PowerPoint);
    tree.Painter->Asked = TktRenderViewPort::rvpPowerPoint;
    ASSERT_TRUE(tree.Frame());
    // A view port asked for in one frame takes effect after it, so the grabs are looked at only
    // after one more frame.
    ASSERT_TRUE(SpinUntil([&] { return master.ViewPort() == TktRenderViewPort::rvpPowerPoint; }));
    ASSERT_TRUE(tree.Frame());
    // While the show runs the stage display gets the live window's grabs.
    EXPECT_GE(target.ScrapedFrameCount(), 1);
    // Starts as false, so the true checked below must have been written by Frame.
    bool scraped = false;
    ASSERT_TRUE(target.Frame(&scraped));
    EXPECT_TRUE(scraped);
    EXPECT_EQ(target.Frame()->GetSurface(), tree.Painter->PowerPoint->Surface);
    {
        std::lock_guard lock(tree.Painter->UIDLock);
        EXPECT_EQ(tree.Painter->AskedUID, u"FOLDBACK_TARGET");
    }
    EXPECT_FALSE(child.FoldBackFrozen());

    SetGoLiveState(TktGoLiveState::lsBlack);
    ASSERT_TRUE(tree.Frame());
    EXPECT_TRUE(master.LastFoldBackFrozen());
    EXPECT_TRUE(child.FoldBackFrozen()); // told in the same frame, before the child drew
    // The number of grabs at the moment of freezing; two more frames must not raise it.
    const int32_t frozenAt = target.ScrapedFrameCount();
    ASSERT_TRUE(tree.Frame());
    ASSERT_TRUE(tree.Frame());
    EXPECT_EQ(target.ScrapedFrameCount(), frozenAt); // keeps the last picture
    EXPECT_TRUE(child.FoldBackFrozen());

    SetGoLiveState(TktGoLiveState::lsUnBlack);
    ASSERT_TRUE(tree.Frame());
    EXPECT_FALSE(master.LastFoldBackFrozen());
    EXPECT_FALSE(child.FoldBackFrozen());
    // The frame before lifted the freeze; this one gives the target a further grab to count.
    ASSERT_TRUE(tree.Frame());
    EXPECT_GT(target.ScrapedFrameCount(), frozenAt); // follows the show again

    // Black on a song freezes nothing: there is no live window to keep.
    ShowSlide(TPresentationKind::Song, TktGoLiveState::lsBlack);
    tree.Painter->Asked = TktRenderViewPort::rvpDirectX;
    ASSERT_TRUE(tree.Frame());
    ASSERT_TRUE(tree.Frame());
    EXPECT_FALSE(master.LastFoldBackFrozen());
}

TEST_F(CRPresentationsRenderer,
       AFoldBackWithoutItsTargetKeepsALiveGrabUntilTheTargetComesOrThePresentationChanges) {
    TLiveTree tree;
    MakeLiveTree(tree);
    auto& child = *tree.Child;
    auto& target = *tree.Painter->Target;
    ShowSlide(TPresentationKind::PowerPoint);
    tree.Painter->Asked = TktRenderViewPort::rvpPowerPoint;
    tree.Painter->TargetShown = false;
    ASSERT_TRUE(tree.Frame());
    ASSERT_TRUE(SpinUntil([&] { return tree.Master->ViewPort() == TktRenderViewPort::rvpPowerPoint; }));
    ASSERT_TRUE(tree.Frame());
    // The live window was grabbed, but the slide has no target to take the picture: the child
    // keeps it and the target's count stays 0.
    EXPECT_TRUE(child.HasPendingScrapedFrame());
    EXPECT_EQ(target.ScrapedFrameCount(), 0);

    // The window shows nothing new; the fold-back reaches the slide with its target: delivered.
    tree.Painter->LiveShown = false;
    tree.Painter->TargetShown = true;
    ASSERT_TRUE(tree.Frame());
    EXPECT_FALSE(child.HasPendingScrapedFrame());
    EXPECT_EQ(target.ScrapedFrameCount(), 1);

    // A grab of a presentation the master left meanwhile is dropped, never delivered.
    tree.Painter->LiveShown = true;
    tree.Painter->TargetShown = false;
    ASSERT_TRUE(tree.Frame());
    ASSERT_TRUE(child.HasPendingScrapedFrame());
    tree.Painter->LiveShown = false;
    // Another presentation of the same kind: the kept grab belongs to the one before, and an equal
    // kind must not be enough to deliver it.
    ShowSlide(TPresentationKind::PowerPoint);
    tree.Painter->TargetShown = true;
    ASSERT_TRUE(tree.Frame());
    EXPECT_FALSE(child.HasPendingScrapedFrame());
    EXPECT_EQ(target.ScrapedFrameCount(), 1);

    // Flushed from another thread: the target drops its picture.
    tree.Painter->LiveShown = true;
    // The target is still shown from the step before, so this grab goes straight to it instead of
    // being kept.
    ASSERT_TRUE(tree.Frame());
    ASSERT_TRUE(target.Frame());
    tree.Painter->LiveShown = false;
    child.FlushTargetBuffers();
    // The flush is carried out in a frame, so the target is looked at only after the next one.
    ASSERT_TRUE(tree.Frame());
    EXPECT_FALSE(target.Frame());
}

TEST_F(CRPresentationsRenderer, AFoldBackGetsTheMastersPictureOnlyWhileItNeedsFrames) {
    TLiveTree tree;
    MakeLiveTree(tree);
    auto& target = *tree.Painter->Target;
    ShowSlide(TPresentationKind::Song);
    ASSERT_TRUE(tree.Frame());
    EXPECT_EQ(target.FrameCount(), 0); // a song: the stage display draws its own slide
    EXPECT_EQ(tree.Painter->ActiveStates, 0);
    ShowSlide(TPresentationKind::Video);
    ASSERT_TRUE(tree.Frame());
    EXPECT_EQ(target.FrameCount(), 1);
    EXPECT_EQ(tree.Painter->ActiveStates, 1); // the active state drawn once for it
    // Starts as true, so the false checked below must have been written by Frame: this picture was
    // drawn, not grabbed.
    bool scraped = true;
    ASSERT_TRUE(target.Frame(&scraped));
    EXPECT_FALSE(scraped);
    // The master's width of 64, not the child's own 32.
    EXPECT_EQ(target.Frame()->GetWidth(), 64);

    // An alternate output takes no drawn pictures of its master.
    TLiveTree alternate;
    // This second tree uses the fixture's controllers again: the slide is still the video, which
    // gave the fold-back its picture above.
    MakeLiveTree(alternate, TktPresentationDisplayType::dtAltOutput);
    ASSERT_TRUE(alternate.Frame());
    EXPECT_EQ(alternate.Painter->Target->FrameCount(), 0);
    EXPECT_EQ(alternate.Painter->ActiveStates, 0);
}

TEST_F(CRPresentationsRenderer, SwitchingToALiveWindowHoldsTheLastPictureUntilTheControllerIsReady) {
    TLiveTree tree;
    MakeLiveTree(tree);
    auto& master = *tree.Master;
    auto& live = *tree.Painter->PowerPoint;
    ShowSlide(TPresentationKind::PowerPoint);
    tree.Painter->IsReady = false;
    tree.Painter->Asked = TktRenderViewPort::rvpPowerPoint;
    ASSERT_TRUE(tree.Frame());
    EXPECT_EQ(tree.Painter->LastStates, 1); // captured from the last state
    EXPECT_TRUE(master.HasHeldPicture());
    EXPECT_TRUE(master.WaitingForViewPort());
    ASSERT_TRUE(SpinUntil([&] { return master.ViewPort() == TktRenderViewPort::rvpPowerPoint; }));
    // The view port has changed by now, but the controller still reports that it is not ready, so
    // these frames go on with the held picture.
    ASSERT_TRUE(tree.Frame());
    ASSERT_TRUE(tree.Frame());
    EXPECT_TRUE(master.HasHeldPicture()); // not ready yet
    EXPECT_TRUE(master.WaitingForViewPort());
    tree.Painter->IsReady = true;
    // Leaving takes two frames: this one ends the waiting, the next one lets the held picture go.
    ASSERT_TRUE(tree.Frame());
    EXPECT_FALSE(master.WaitingForViewPort());
    ASSERT_TRUE(tree.Frame());
    EXPECT_FALSE(master.HasHeldPicture());
    EXPECT_EQ(live.UnFreezes, 1);
    // Still 1: the last state was drawn once and that picture served all the frames in between.
    EXPECT_EQ(tree.Painter->LastStates, 1);

    // A freeze asked for keeps the live window's own picture, frozen.
    ServeUntil([] { return false; }, 20); // the main thread's queued paint requests
    master.FreezeOutput();
    ASSERT_TRUE(SpinUntil([&] { return live.Freezes == 1; }));
    // How many frames the held picture lasts is left open, up to five; the check after the loop
    // decides.
    for (int i = 0; i < 5 && master.HasHeldPicture(); ++i)
        ASSERT_TRUE(tree.Frame());
    EXPECT_FALSE(master.HasHeldPicture());
    EXPECT_EQ(live.Freezes, 1);
    // One more than before the freeze: the live window was released again when the held picture
    // went.
    EXPECT_EQ(live.UnFreezes, 2);
}

TEST_F(CRPresentationsRenderer, ALiveWindowRefreshesForChildrenAndStreamsOnlyWhileItIsShown) {
    TLiveTree tree;
    MakeLiveTree(tree, TktPresentationDisplayType::dtAltOutput);
    auto& powerPoint = *tree.Painter->PowerPoint;
    auto& web = *tree.Painter->Web;
    ShowSlide(TPresentationKind::Song);
    tree.Painter->Asked = TktRenderViewPort::rvpPowerPoint;
    ASSERT_TRUE(tree.Frame());
    // A song needs no frames of the alternate output, and no stream is on.
    EXPECT_FALSE(powerPoint.Active);
    tree.Master->SetEnableRemoteStream(true);
    ASSERT_TRUE(tree.Frame());
    EXPECT_TRUE(powerPoint.Active);
    // Whole-number division: 1000 / 60 gives 16.
    EXPECT_EQ(powerPoint.Interval, 1000u / 60u);
    EXPECT_FALSE(web.Active); // the view port asks for the PowerPoint show
    // The stream is switched off, so from here on only the need of the alternate output can keep a
    // live window refreshing.
    tree.Master->SetEnableRemoteStream(false);
    ShowSlide(TPresentationKind::Web); // the alternate output needs the page's frames
    tree.Painter->Asked = TktRenderViewPort::rvpWeb;
    ASSERT_TRUE(tree.Frame());
    // The view port now asks for the page, so the PowerPoint window, refreshing two frames ago,
    // must have been switched off again.
    EXPECT_FALSE(powerPoint.Active);
    EXPECT_TRUE(web.Active);
}

TEST_F(CRPresentationsRenderer, PreviewBuffersShareOnePictureDrawnOverTheLiveWindow) {
    // Declared before the tree: the frames are let go only after the render thread ended.
    std::mutex lock;
    std::vector<std::shared_ptr<IktPaintBufferData>> frames[2];
    std::vector<std::shared_ptr<TktPaintBuffer>> buffers;
    TLiveTree tree;
    MakeLiveTree(tree);
    auto& master = *tree.Master;
    // The tree made two contexts, the master's first and the child's second, so the last but one
    // is the master's.
    auto& context = *Contexts[Contexts.size() - 2];
    for (int i = 0; i < 2; ++i) {
        buffers.push_back(std::make_shared<TktPaintBuffer>(16));
        // The index is captured by value, since the callback runs long after the loop variable has
        // moved on; it picks the list for this buffer.
        buffers.back()->SetOnPaint([&, i](const std::shared_ptr<IktPaintBufferData>& Data) {
            std::lock_guard guard(lock);
            frames[i].push_back(Data);
        });
        EXPECT_TRUE(master.AddPreviewWin(buffers.back()));
    }
    EXPECT_FALSE(master.AddPreviewWin(buffers.back())); // listed once, fed once a frame
    ShowSlide(TPresentationKind::PowerPoint);
    tree.Painter->Asked = TktRenderViewPort::rvpPowerPoint;
    ASSERT_TRUE(tree.Frame());
    ASSERT_TRUE(SpinUntil([&] { return master.ViewPort() == TktRenderViewPort::rvpPowerPoint; }));
    // Emptied so that a texture found at the end was drawn after the view port had changed.
    context.DrawnTextures.clear();
    ASSERT_TRUE(tree.Frame());
    // Both buffers get the same frame data (a buffer may skip a frame, never get another copy).
    ASSERT_TRUE(SpinUntil([&] {
        std::lock_guard guard(lock);
        // Looks for one object in both lists by pointer. Equal pictures in separate copies would
        // not pass.
        for (const auto& data : frames[0])
            if (std::find(frames[1].begin(), frames[1].end(), data) != frames[1].end())
                return true;
        return false;
    }));
    {
        std::lock_guard guard(lock);
        // The search above found a frame in this list, so back() has an element to return.
        EXPECT_EQ(frames[0].back()->GetWidth(), 64);
    }
    EXPECT_NE(std::find(context.DrawnTextures.begin(), context.DrawnTextures.end(),
                        tree.Painter->PowerPoint->Surface),
              context.DrawnTextures.end()); // the live window under the frame
    for (auto& buffer : buffers)
        master.RemovePreviewWin(buffer);
}

TEST(CRRendererCommandQueue, RepeatedCommandsCoalesceSoALaterUpdateIsNeverDropped) {
    TktRendererCommandQueue queue;
    for (int i = 0; i < 1500; ++i)
        ASSERT_TRUE(queue.Post({8, 0, nullptr}));
    EXPECT_TRUE(queue.Post({4, 0, nullptr}));
    EXPECT_TRUE(queue.Post({4, 1, nullptr}));
    // 1502 posts leave two entries, one for ID 8 and one for ID 4. A post that replaces a waiting
    // one does not count as dropped.
    EXPECT_EQ(queue.Count(), 2);
    EXPECT_EQ(queue.DroppedCount(), 0);
    TktRendererCommand command;
    ASSERT_TRUE(queue.TryTake(command));
    // Commands come out in the order in which their IDs were first posted.
    EXPECT_EQ(command.ID, 8);
    ASSERT_TRUE(queue.TryTake(command));
    EXPECT_EQ(command.ID, 4);
    EXPECT_EQ(command.Value, 1); // the newest value
}

TEST(CRRendererCommandQueue, AnOverflowIsCountedNotSilent) {
    TktRendererCommandQueue queue;
    for (int i = 0; i < TktRendererCommandQueue::Capacity; ++i)
        ASSERT_TRUE(queue.Post({100 + i, 0, nullptr}));
    EXPECT_FALSE(queue.Post({5000, 0, nullptr}));
    EXPECT_EQ(queue.DroppedCount(), 1);
}
