/*
 * Exercises the playback side of a show controller: commands, posted notices, animation counting,
 * seeking, dragging and progress reports. A test builds a controller or a whole show, drives it by
 * direct calls, and then reads back three things: the controller's state, the text log of what
 * reached the media, and the names of the events raised. Notices are posted to the main thread, so
 * a test has to drain that queue before it can see them; an empty log before draining shows that a
 * notice was posted and not raised inline. Links to a master, a renderer or context dimensions are
 * undone at the end of a test, while both sides still exist.
 */
#include "base/synchronization/KT.ScopedLocks.h"
#include "base/test/KT.ServeUntil.h"
#include "base/test/KT.TestTimerClock.h"
#include "base/threading/KT.MainThread.h"
#include "graphics/context/KT.ContextDims.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/tests/CR.ShowTestFakes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

// Keeps serving the main thread's queue until CheckSynchronize reports that nothing was run, so
// notices posted by a handler that is itself being served are delivered too. Call it on the main
// thread.
void Drain() {
    while (CheckSynchronize(0)) {
    }
}

// A show whose interactive video's slide is current and showing on the controller.
struct TLiveShow : TShowFixture {
    // Log() hands over the entries gathered so far and empties the log. Calling it last drops what
    // showing the slide wrote, so a test starts from an empty log.
    explicit TLiveShow(TPresentationKind Kind = TPresentationKind::Presentation) : TShowFixture(Kind, true) {
        ShowSlideOnController(&Controller, Slide());
        Slide()->ShowSlide();
        Log();
    }
    // Runs before the base fixture is torn down, so the render states let go of the slide while
    // the fixture still exists.
    ~TLiveShow() {
        for (auto slot : {TktRenderStateSlot::rsCurrent, TktRenderStateSlot::rsActive})
            Controller.RenderState(slot).Clear();
    }
    // The slide's position runs from 0 to Seconds: timed for one computation, then advanced by
    // click again, so that no slide timer counts in the animation.
    void SetDuration(int64_t Seconds) {
        Slide()->SetStylePropertyValue(u"SlideAdvance", u"Action", TktFieldType::Int, TVariant(2));
        // Delay is in milliseconds, while the resulting duration counts 10,000,000 units to the
        // second: 20 seconds go in as 20,000 and come out as 200,000,000.
        Slide()->SetStylePropertyValue(u"SlideAdvance", u"Delay", TktFieldType::Int,
                                       TVariant(Seconds * 1000));
        // Has to run while the slide is still timed, because the duration is worked out from the
        // delay set above. The controller then takes over the computed value with the position at
        // 0.
        Slide()->CalculateProgress();
        Slide()->SetStylePropertyValue(u"SlideAdvance", u"Action", TktFieldType::Int, TVariant(0));
        Controller.SetDurationAndProgress(Slide()->Duration(), 0);
    }
    // Moves the slide and the controller together, since a seek steps from the controller's
    // position and writes the result to the slide. The log is emptied so that the move does not
    // show up in a test's expectations.
    void SetPosition(int64_t Value) {
        Slide()->SetProgress(Value);
        Controller.SetDurationAndProgress(Controller.Duration(), Value);
        Log();
    }
};

// Records the controller's events by name, with whether each came on the main thread.
struct TEventLog {
    std::vector<std::string> Names;
    // Stays false once a single event has come on another thread; Take() does not reset it.
    bool AllOnMainThread = true;

    // The handlers keep the address of this log, so it must stay where it is once attached. The
    // names are string literals and can be kept as bare pointers.
    void Attach(TktShowController& C) {
        const auto note = [this](const char* Name) {
            return [this, Name](TktShowController*) { Add(Name); };
        };
        C.SetOnChange(note("change"));
        C.SetOnChangeHot(note("change hot"));
        C.SetOnSelectionChange(note("selection"));
        C.SetOnCaretChange(note("caret"));
        C.SetOnSlideChange(note("slide"));
        C.SetOnShowEnd(note("show end"));
        C.SetOnPlayBackStateChange(note("state"));
        C.SetOnPlayBackTypeChange(note("type"));
        C.SetOnSlideMinMaxChanged(note("extent"));
        C.SetOnLiveSpellUpdate([this](TktShowController*, TktLiveSpellUpdateState, bool TextChanged) {
            Add(TextChanged ? "spell, text changed" : "spell");
        });
    }
    // Takes no lock: the list relies on the events arriving on the main thread, which is also
    // where Take() reads it.
    void Add(const char* Name) {
        Names.emplace_back(Name);
        AllOnMainThread = AllOnMainThread && TThread::IsMainThread();
    }
    // Joins the names in order of arrival and clears them, so each check covers only what came
    // since the last one.
    std::string Take() {
        std::string text;
        for (const std::string& name : Names)
            text += (text.empty() ? "" : ", ") + name;
        Names.clear();
        return text;
    }
};

} // namespace

TEST(CRShowControllerPlayback, CommandsReachTheMediaOfTheCurrentSlideOnMasterAndSlave) {
    TLiveShow master, slave;
    slave.Controller.SetMasterShowController(&master.Controller);
    struct TStep {
        const char* Name;
        void (TktShowController::*Command)();
        const char* Log;
        TktPlayBackState State;
    };
    // The order matters, because the steps run on the same pair of shows and the state carries
    // over. Next and previous are expected to be playing after the play step; run straight after
    // pause they would start from a paused show.
    const TStep steps[] = {
        {"pause", &TktShowController::Pause, "pause 12", TktPlayBackState::pbsPaused},
        {"play", &TktShowController::Play, "play 12", TktPlayBackState::pbsPlaying},
        {"next", &TktShowController::PlayNext, "next", TktPlayBackState::pbsPlaying},
        {"previous", &TktShowController::PlayPrev, "prev", TktPlayBackState::pbsPlaying},
        {"stop", &TktShowController::Stop, "stop, at 0", TktPlayBackState::pbsStopped},
    };
    for (const TStep& s : steps) {
        (master.Controller.*s.Command)();
        EXPECT_EQ(master.Log(), s.Log) << s.Name;
        EXPECT_EQ(slave.Log(), s.Log) << s.Name << " on the slave";
        EXPECT_EQ(master.Controller.PlayState(), s.State) << s.Name;
        EXPECT_EQ(slave.Controller.PlayState(), s.State) << s.Name << " on the slave";
    }
    slave.Controller.SetMasterShowController(nullptr);
}

// The master has no current slide. Stop then changes the master's own state and ends its preview
// mode, but posts no notice and leaves the slave playing.
TEST(CRShowControllerPlayback, StopWithoutACurrentSlideOnlyStoresTheState) {
    TShowFixture master;
    TLiveShow slave;
    slave.Controller.SetMasterShowController(&master.Controller);
    TEventLog events;
    events.Attach(master.Controller);
    master.Controller.SetPreviewMode(true);
    master.Controller.Stop();
    Drain();
    EXPECT_EQ(master.Controller.PlayState(), TktPlayBackState::pbsStopped);
    EXPECT_FALSE(master.Controller.PreviewMode());
    EXPECT_EQ(events.Take(), "");
    EXPECT_EQ(slave.Controller.PlayState(), TktPlayBackState::pbsPlaying) << "the slaves are not reached";
    EXPECT_EQ(slave.Log(), "");
    // Play and pause without a slide still set the state and tell about it.
    master.Controller.Pause();
    Drain();
    EXPECT_EQ(master.Controller.PlayState(), TktPlayBackState::pbsPaused);
    EXPECT_EQ(events.Take(), "state");
    slave.Controller.SetMasterShowController(nullptr);
}

TEST(CRShowControllerPlayback, PlayInPreviewModeTellsTheStateOnceMoreButABurstPostsOne) {
    TLiveShow show;
    TEventLog events;
    events.Attach(show.Controller);
    show.Controller.SetPreviewMode(true);
    show.Controller.Play();
    // Comes before the queue is served, so the notice from Play is still waiting and no second one
    // is posted. The notice carries no state of its own; a handler that asks the controller gets
    // the latest one.
    show.Controller.Pause();
    Drain();
    EXPECT_EQ(events.Take(), "state") << "one notice pending at a time";
    // A slave never tells: its master does.
    TShowFixture master;
    show.Controller.SetMasterShowController(&master.Controller);
    show.Controller.Play();
    Drain();
    EXPECT_EQ(events.Take(), "");
    // The master was declared after the show and is destroyed first, so the link has to go before
    // the test ends.
    show.Controller.SetMasterShowController(nullptr);
}

TEST(CRShowControllerPlayback, NoticesPostedFromAnyThreadArriveOnTheMainThreadInOrder) {
    TktShowController controller;
    TEventLog events;
    events.Attach(controller);
    std::thread poster([&] {
        controller.ShowContentChanged();
        controller.SelectionChanged();
        controller.CaretChanged();
        controller.PlayBackStateChanged();
        controller.PlayBackTypeChanged();
        controller.SlideChanged();
        controller.ShowEnd();
        controller.ShowContentChanged(); // still pending: no second one
    });
    // Once the thread has ended all its posts have been made, so the empty log that follows cannot
    // be a matter of timing.
    poster.join();
    EXPECT_EQ(events.Take(), "") << "nothing is raised before the main thread runs";
    Drain();
    EXPECT_EQ(events.Take(), "change, selection, caret, state, type, slide, show end");
    EXPECT_TRUE(events.AllOnMainThread);
    EXPECT_EQ(controller.InvalidateCount(), 1) << "a selection change repaints";
}

TEST(CRShowControllerPlayback, AnUpdateBracketReplaysItsNoticesInTheFixedOrderWhenItCloses) {
    TktShowController controller;
    TEventLog events;
    events.Attach(controller);
    controller.BeginUpdate();
    controller.BeginUpdate();
    // The notices are requested in roughly the reverse of the order in which they are replayed, so
    // the result can only come from the controller's fixed order. Type comes before state there,
    // whereas notices posted outside a bracket keep the order of the calls.
    controller.ShowEnd();
    controller.LiveSpellUpdate(false);
    controller.LiveSpellUpdate(true); // the last argument is kept
    controller.SlideChanged();
    controller.PlayBackStateChanged();
    controller.PlayBackTypeChanged();
    controller.CaretChanged();
    controller.SelectionChanged();
    controller.ShowContentChanged();
    controller.EndUpdate();
    Drain();
    EXPECT_EQ(events.Take(), "") << "inner bracket";
    controller.EndUpdate();
    EXPECT_EQ(events.Take(), "spell, text changed") << "the spelling notice is raised at once";
    Drain();
    EXPECT_EQ(events.Take(), "change, selection, caret, type, state, slide, show end");
    // Outside a bracket the notice is raised inside the call with its own argument; the true kept
    // earlier does not linger.
    controller.LiveSpellUpdate(false);
    EXPECT_EQ(events.Take(), "spell");
}

TEST(CRShowControllerPlayback, AChangeBracketRaisesTheHotChangeDuringAndOneChangeAfter) {
    TktShowController controller;
    TEventLog events;
    events.Attach(controller);
    controller.ChangeBegin();
    controller.ChangeBegin();
    // Two changes inside the bracket give one hot change, as the second finds the first still
    // pending. The plain change is owed until the outer bracket closes.
    controller.ShowChanged();
    controller.ShowChanged();
    Drain();
    EXPECT_EQ(events.Take(), "change hot");
    controller.CallChangeIfNeeded(); // inside the bracket the change still waits
    controller.ChangeEnd();
    Drain();
    EXPECT_EQ(events.Take(), "");
    // Read just before the outer bracket closes, to show that closing it repaints exactly once
    // however many changes were made inside.
    const int32_t invalidated = controller.InvalidateCount();
    controller.ChangeEnd();
    EXPECT_EQ(controller.InvalidateCount(), invalidated + 1);
    Drain();
    EXPECT_EQ(events.Take(), "change");
    // One bracket per mouse gesture.
    controller.MouseChangeBegin();
    // A repeated begin does not nest: the lock count stays at 1, so the first end brings it to 0
    // and the second has nothing left to undo.
    controller.MouseChangeBegin();
    EXPECT_EQ(controller.ChangeLockCount(), 1);
    controller.MouseChangeEnd();
    controller.MouseChangeEnd();
    EXPECT_EQ(controller.ChangeLockCount(), 0);
    // Nothing while loading.
    controller.BeginLoad();
    controller.ShowChanged();
    controller.EndLoad();
    Drain();
    EXPECT_EQ(events.Take(), "");
    // Without handlers nothing is posted.
    TktShowController bare;
    bare.ShowChanged();
    bare.PlayBackStateChanged();
    bare.PlayBackTypeChanged();
    // With no handler set, neither the wanted nor the waiting marks may be left behind, or a later
    // request would be taken for one already pending.
    EXPECT_FALSE(bare.FWantShowChanged || bare.FWantPlayBackStateChange || bare.FWantPlayBackTypeChange);
    EXPECT_EQ(bare.FWaitingShowChangedMsg.load() + bare.FWaitingPlaybackStateChangeMsg.load(), 0);
}

TEST(CRShowControllerPlayback, AnimationStepsFromAndToZeroReachTheRenderer) {
    TktShowController controller;
    TLockOutputRenderer renderer;
    controller.SetRenderer(&renderer);
    controller.StartAnimation();
    controller.StartAnimation();
    // The counter goes 1, 2 and back to 1 here. The renderer is started on the step from 0 to 1
    // and stopped on the step from 1 to 0, so it has not been stopped yet.
    controller.StopAnimation();
    EXPECT_EQ(renderer.Starts.load(), 1);
    EXPECT_EQ(renderer.Stops.load(), 0);
    controller.StopAnimation();
    // The counter holds at 0. If it fell to -1, the next start would only bring it back to 0 and
    // the renderer would not be started.
    controller.StopAnimation(); // unpaired
    EXPECT_EQ(renderer.Stops.load(), 1);
    EXPECT_EQ(controller.AnimationCounter(), 0);
    // The renderer is destroyed before the controller, being declared after it, so the controller
    // must let go of it first.
    controller.SetRenderer(nullptr);
}

TEST(CRShowControllerPlayback, AnimationsCountedFromManyThreadsLeaveTheRendererBalanced) {
    TktShowController controller;
    TLockOutputRenderer renderer;
    controller.SetRenderer(&renderer);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                controller.StartAnimation();
                controller.StopAnimation();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(controller.AnimationCounter(), 0);
    // The number of starts depends on timing. Overlapping animations share one start, so 4,000
    // pairs may give anything from 1 start to 4,000; what must hold is that the stops match.
    EXPECT_GE(renderer.Starts.load(), 1);
    EXPECT_EQ(renderer.Starts.load(), renderer.Stops.load());
    controller.SetRenderer(nullptr);
}

TEST(CRShowControllerPlayback, SeekingAtEitherEndDoesNothing) {
    TLiveShow show;
    show.SetDuration(20);
    // At the full duration there is nothing left ahead, so the forward seek does not begin: no
    // animation is counted and the media hear nothing. Rewinding at 0 is the mirror case.
    show.SetPosition(show.Controller.Duration());
    show.Controller.SeekForward();
    EXPECT_FALSE(show.Controller.InSeek());
    show.SetPosition(0);
    show.Controller.SeekRewind();
    EXPECT_FALSE(show.Controller.InSeek());
    EXPECT_EQ(show.Controller.AnimationCounter(), 0);
    EXPECT_EQ(show.Log(), "");
}

TEST(CRShowControllerPlayback, ASeekSpeedsUpTheLongerItIsHeldAndStaysWithinTheMedia) {
    struct TCase {
        const char* Name;
        // How long the seek has been held when the tick comes; it sets the speed of that step.
        uint64_t HeldMS;
        bool Rewinding;
        // Start and expected positions count 10,000,000 to the second, unlike the duration, which
        // is in whole seconds.
        int64_t From;
        int64_t Duration; // seconds
        int64_t Expected;
    };
    constexpr int64_t Second = 10'000'000;
    // One tick stands for 15 ms, which is 150,000 units at real speed. A quarter of that is
    // 37,500, half is 75,000 and 32 times is 4,800,000. The result is kept between 0 and the
    // duration: 1,000 - 4,800,000 gives 0. A start at 25 s in a 20 s medium is first brought back
    // to 200,000,000 and then stepped down to 199,962,500.
    const TCase cases[] = {
        {"a quarter of real speed at first", 0, false, 0, 20, 37'500},
        {"still a quarter just before 250 ms", 249, false, 0, 20, 37'500},
        {"half from 250 ms", 250, false, 0, 20, 75'000},
        {"32 times real speed after 8 s", 8'000, false, 0, 20, 4'800'000},
        {"held for 9 s", 9'000, true, 10 * Second, 20, 10 * Second - 4'800'000},
        {"never past the end", 9'000, false, 20 * Second - 1, 20, 20 * Second},
        {"never below 0", 9'000, true, 1'000, 20, 0},
        {"a position past the end is taken back into the media", 0, true, 25 * Second, 20,
         20 * Second - 37'500},
    };
    for (const TCase& c : cases) {
        TLiveShow show;
        show.SetDuration(c.Duration);
        show.SetPosition(c.From);
        uint64_t now = 5'000;
        // The controller reads this clock instead of the real one, so raising now below is what
        // makes the seek count as held. It starts at 5,000 to show that the time since the start
        // of the seek matters, not the tick count itself.
        show.Controller.SetSeekTickCount([&] { return now; });
        show.Controller.SeekStart(c.Rewinding);
        ASSERT_TRUE(show.Controller.InSeek()) << c.Name;
        EXPECT_EQ(show.Log(), "seek") << c.Name;
        now += c.HeldMS;
        // One direct call makes one step. The queue is not drained in this test, so ticks from the
        // timer itself cannot add another.
        show.Controller.SeekTimerTick();
        EXPECT_EQ(show.Slide()->Progress(), c.Expected) << c.Name;
        show.Controller.SeekEnd();
    }
}

// Durations at the limit of the type: stepping near it must not overflow.
TEST(CRShowControllerPlayback, ASeekNearTheLargestDurationStopsAtIt) {
    TLiveShow show;
    show.SetDuration(20);
    const int64_t last = std::numeric_limits<int64_t>::max();
    show.Slide()->SetProgress(1);
    // The controller stands 10 units before the largest value, so adding a step of 4,800,000 would
    // overflow; the step has to be limited by the distance left. The slide is put at 1 to tell the
    // two positions apart: a step from there would end at 4,800,001.
    show.Controller.SetDurationAndProgress(last, last - 10);
    uint64_t now = 0;
    show.Controller.SetSeekTickCount([&] { return now; });
    show.Controller.SeekForward();
    now = 9'000;
    show.Controller.SeekTimerTick();
    EXPECT_EQ(show.Slide()->Progress(), last);
    show.Controller.SeekEnd();
}

TEST(CRShowControllerPlayback, TheSeekTimerMovesThePositionOnTheMainThread) {
    TLiveShow show;
    show.SetDuration(20);
    auto clock = std::make_shared<TTestTimerClock>();
    show.Controller.SeekTimer().SetClock(clock);
    show.Controller.SeekForward();
    EXPECT_TRUE(show.Controller.SeekTimer().Enabled()) << "the video asked for timer-driven seeking";
    EXPECT_EQ(show.Controller.SeekTimer().Interval(), 15);
    // The timer must already be waiting on the test clock, so that the 15 ms advance ends that
    // wait.
    ASSERT_TRUE(clock->AwaitWaits(1, 5000));
    clock->Advance(15);
    // The tick takes effect on the main thread, so this thread has to serve its queue while it
    // waits for the slide to move.
    EXPECT_TRUE(ServeUntil([&] { return show.Slide()->Progress() > 0; }));
    show.Controller.SeekEnd();
    EXPECT_FALSE(show.Controller.SeekTimer().Enabled());
    EXPECT_EQ(show.Log(), "seek, seek end") << "a position past the medium's end is not handed to it";
    EXPECT_EQ(show.Controller.AnimationCounter(), 0);
}

TEST(CRShowControllerPlayback, ASlaveSeeksWithoutItsOwnTimer) {
    TShowFixture master;
    TLiveShow slave;
    slave.SetDuration(20);
    slave.Controller.SetMasterShowController(&master.Controller);
    slave.Controller.SeekForward();
    EXPECT_TRUE(slave.Controller.InSeek());
    // The slave still counts its own animation for the seek, so its own SeekEnd has to take it
    // back.
    EXPECT_EQ(slave.Controller.AnimationCounter(), 1);
    EXPECT_FALSE(slave.Controller.SeekTimer().Enabled());
    EXPECT_EQ(slave.Log(), "") << "the master drives the seek";
    slave.Controller.SeekEnd();
    EXPECT_EQ(slave.Controller.AnimationCounter(), 0);
    slave.Controller.SetMasterShowController(nullptr);
}

TEST(CRShowControllerPlayback, ASeekWhoseSlideWentStillStopsItsAnimation) {
    TLiveShow show;
    show.SetDuration(20);
    show.Controller.SeekForward();
    ASSERT_EQ(show.Controller.AnimationCounter(), 1);
    // Takes the current slide away in the middle of the seek. SeekEnd then finds no slide to tell,
    // but must still give back the animation counted at the start.
    show.Controller.RenderState(TktRenderStateSlot::rsCurrent).Clear();
    show.Controller.SeekEnd();
    EXPECT_EQ(show.Controller.AnimationCounter(), 0) << "the render loop would never stop";
}

TEST(CRShowControllerPlayback, TurningASeekAroundCountsItsAnimationOnce) {
    TLiveShow show;
    show.SetDuration(20);
    // One second in, away from both ends: a rewind from 0 would not begin a seek at all.
    show.SetPosition(10'000'000);
    show.Controller.SeekForward();
    show.Controller.SeekRewind();
    EXPECT_EQ(show.Log(), "seek, seek") << "the media turn round";
    // A single end must be enough. Had the turn counted a second animation, the counter would stay
    // at 1 here.
    show.Controller.SeekEnd();
    EXPECT_EQ(show.Controller.AnimationCounter(), 0);
}

TEST(CRShowControllerPlayback, ASeekTickArrivingAfterTheSeekEndedMovesNothing) {
    TLiveShow show;
    show.SetDuration(20);
    show.Controller.SeekForward();
    show.Controller.SeekEnd();
    show.Log();
    show.Controller.SeekTimerTick(); // as a tick queued before the end would
    EXPECT_EQ(show.Slide()->Progress(), 0);
    EXPECT_EQ(show.Log(), "");
}

TEST(CRShowControllerPlayback, DraggingThePositionCountsOnceAndBookmarksUnderTheLogo) {
    TLiveShow master, slave;
    slave.Controller.SetMasterShowController(&master.Controller);
    master.Controller.ProgressEnd(); // not dragging: nothing
    master.Controller.ProgressStart();
    // A second start during a drag is ignored: the animation stays counted once and the media are
    // told once.
    master.Controller.ProgressStart();
    EXPECT_EQ(master.Controller.AnimationCounter(), 1);
    EXPECT_EQ(master.Log(), "drag");
    EXPECT_EQ(slave.Log(), "drag");
    EXPECT_TRUE(slave.Controller.InProgress());
    // Puts up the logo on the master only. This decides what ProgressEnd does with the position:
    // under a logo it is also kept as a bookmark on the slide.
    master.Controller.SetBlackLogoScreenLow(false, true);
    master.Slide()->SetProgress(12'345);
    // Drops what the logo and the move wrote, leaving only the end of the drag to check.
    master.Log();
    master.Controller.ProgressEnd();
    EXPECT_EQ(master.Log(), "dropped");
    EXPECT_EQ(slave.Log(), "dropped");
    EXPECT_EQ(master.Controller.AnimationCounter(), 0);
    EXPECT_FALSE(slave.Controller.InProgress());
    // Taking the logo down resumes the show at the dragged position.
    EXPECT_EQ(master.Controller.BlackLogoSlide(), master.Slide());
    EXPECT_TRUE(master.Slide()->BookMarkValid());
    EXPECT_EQ(master.Slide()->PlayBackBookMark(), 12'345);
    EXPECT_EQ(slave.Controller.BlackLogoSlide(), nullptr) << "no logo on the slave";
    master.Controller.SetBlackLogoScreenLow(false, false);
    slave.Controller.SetMasterShowController(nullptr);
}

TEST(CRShowControllerPlayback, TheSlideExtentIsPostedWhenItChangedAndHeldBackByABracket) {
    TLiveShow show;
    TEventLog events;
    events.Attach(show.Controller);
    TLockOutputRenderer renderer;
    show.Controller.SetRenderer(&renderer);
    auto dims = std::make_shared<TktContextDims>();
    show.Controller.SetContextDims(dims);
    show.Video->SetPositionLow({-0.5f, 0.0f, 2.0f, 1.0f}); // wider than the slide
    show.Controller.ChangeBegin();
    // The new extent is remembered while the bracket is open and posted once it closes, without
    // another call.
    show.Controller.SlideMinMaxChanged();
    Drain();
    EXPECT_EQ(events.Take(), "") << "held back during the change";
    show.Controller.ChangeEnd();
    Drain();
    EXPECT_EQ(events.Take(), "extent") << "applied when the bracket closed";
    show.Controller.SlideMinMaxChanged();
    Drain();
    EXPECT_EQ(events.Take(), "") << "unchanged";
    // The extent has to differ from the last one reported, since an unchanged one raises nothing
    // even when asked for again.
    show.Video->SetPositionLow({0.0f, 0.0f, 1.0f, 1.0f});
    // Passing true raises the event within the call, so the check below needs no drain.
    show.Controller.SlideMinMaxChanged(true);
    EXPECT_EQ(events.Take(), "extent") << "raised inline";
    show.Controller.SetContextDims(nullptr);
    show.Controller.SetRenderer(nullptr);
}

TEST(CRShowControllerPlayback, ARenderDataChangeAppliedAtOnceIsNotHandedOnAgain) {
    TLiveShow show;
    auto data = std::make_shared<TktShowResourceData>(TktShowResourceType::rtAudio, &show.Controller);
    show.Controller.ResourceDataList().Add(data);
    show.Video->BackgroundPainter().SetResourceData(data);
    const int32_t before = show.Video->ChangeCount();
    const int32_t invalidated = show.Controller.InvalidateCount();
    // Both flags travel in one notice and count as one change of the video. It is applied within
    // the call, as the counts below are read without serving the queue.
    data->ResourceChanged(ResourceDataFlags::cfInvalidate | ResourceDataFlags::cfDimsChanged);
    EXPECT_EQ(show.Video->ChangeCount(), before + 1);
    EXPECT_GT(show.Controller.InvalidateCount(), invalidated);
    // Returns true although there is nothing left to apply; the unchanged count below shows that
    // the data was not handed to the video a second time.
    EXPECT_TRUE(show.Controller.ApplyResourceDataChanges(false));
    EXPECT_EQ(show.Video->ChangeCount(), before + 1) << "applied once";
}

TEST(CRShowControllerPlayback, MisspelledWordsAndPowerPointResizesReachTheirReceivers) {
    TktShowController controller;
    controller.MisspelledWordRightClicked(nullptr, u"teh", 2, nullptr); // no handler
    int menu = 0;
    std::u16string word;
    int32_t index = -1;
    void* popup = nullptr;
    controller.SetOnMisspelledWordRightClick([&](void*, const std::u16string& W, int32_t I, void* P) {
        word = W;
        index = I;
        popup = P;
    });
    controller.MisspelledWordRightClicked(&controller, u"teh", 2, &menu);
    EXPECT_EQ(word, u"teh");
    EXPECT_EQ(index, 2);
    EXPECT_EQ(popup, &menu);

    // Stands in for a PowerPoint resource of a valid version, so that the display mode is what
    // decides between the two runs: the resize reaches the media in live mode and not in preview.
    struct TPowerPoint : TktShowResource, IktPowerPointResourceInfo {
        TPowerPoint() : TktShowResource(TktShowResourceType::rtPowerPoint, u"PPT") {}
        bool ValidPowerPointVersion() const override { return true; }
    };
    for (auto mode : {TktPresentationDisplayMode::dmPreview, TktPresentationDisplayMode::dmLive}) {
        TLiveShow show(TPresentationKind::PowerPoint);
        show.Controller.SetDisplayMode(mode);
        show.Video->SetUID(u"POWERPOINT");
        show.Video->SetForegroundResource(std::make_unique<TPowerPoint>());
        show.Video->ForegroundPainter().SetResourceData(show.Media);
        show.Controller.PowerPointOutputResized();
        EXPECT_EQ(show.Media->Resized, mode == TktPresentationDisplayMode::dmLive ? 1 : 0);
    }
}

// The render thread computes the duration and progress while the main thread reports them: both
// sides see one pair (the thread sanitizer reports an unguarded one), and the main thread
// reports each pair it sees once.
TEST(CRShowControllerPlayback, TheProgressComputedOnTheRenderThreadIsReportedOnTheMainThreadAsAPair) {
    TktShowController controller;
    controller.SetProgressValid(true);
    int reports = 0;
    bool pairsHeld = true;
    controller.SetOnProgressChange([&](TktShowController* C) {
        ++reports;
        // The writer sets the duration to twice the progress. Reading an old duration with a new
        // progress breaks this: 2 from the first pass with 2 from the second gives 4 against 2.
        pairsHeld = pairsHeld && C->Progress() * 2 <= C->Duration();
    });
    std::atomic<bool> done{false};
    std::thread render([&] {
        for (int64_t i = 1; i <= 2000; ++i) {
            // Held for one pass only, so the main thread can get in between two pairs.
            TScopedLock<TktShowController> lock(controller);
            controller.SetDurationAndProgress(i * 2, i);
        }
        done = true;
    });
    while (!done.load())
        controller.UpdateProgress();
    render.join();
    // The loop may end before the last pair was seen, so this call picks up 4,000 and 2,000. The
    // next one finds nothing new to report.
    controller.UpdateProgress();
    controller.UpdateProgress();
    // How many pairs the main thread catches depends on timing, so only the lower bound is fixed.
    EXPECT_GE(reports, 1);
    EXPECT_TRUE(pairsHeld);
    EXPECT_EQ(controller.Progress(), 2000);
}
