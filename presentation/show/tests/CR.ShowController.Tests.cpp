/*
 * Exercises the show controller's locking, its deferred notices, its text render cache and its
 * links to slaves, renderer and shared resource data. A controller with a master takes its
 * master's lock, so the threaded tests watch the depth counters of both sides and probe from a
 * second thread. Notices are queued for the main thread, which is why tests drain the queue with
 * CheckSynchronize before they look at a counter. Slaves are attached through
 * SetMasterShowController, and steps meant for them run through the children list. Two small
 * groups cover helpers beside the controller: temporary row IDs, easing curves and cloned
 * scrolling data.
 */
#include "base/core/KT.Exceptions.h"
#include "base/synchronization/KT.Sync.h"
#include "base/test/KT.ServeUntil.h"
#include "base/test/KT.ServiceScope.h"
#include "base/test/KT.TestTimerClock.h"
#include "base/threading/KT.MainThread.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.ShowRoutines.h"
#include "presentation/show/CR.Slide.h"
#include "presentation/show/tests/CR.ShowTestFakes.h"
#include "presentation/show/tests/CR.ShowTestRenderer.h"
#include "richtext/render/KT.AdvEditRenderBitmapCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Spins until Done or about Limit milliseconds passed; true when Done.
template <class F>
bool WaitUntil(F Done, int Limit = 5000) {
    // Done is called again after the loop, so it must bear repeated calls. A sleep can last longer
    // than the millisecond asked for, so Limit bounds the number of tries rather than the exact
    // time.
    for (int i = 0; i < Limit && !Done(); ++i)
        std::this_thread::sleep_for(1ms);
    return Done();
}

} // namespace

TEST(CRShowController, LockPairInOppositeOrdersFromTwoThreadsCompletes) {
    TktShowController a, b;
    std::atomic<int> rounds{0};
    const auto worker = [&](TktShowController* first, TktShowController* second) {
        for (int i = 0; i < 2000; ++i) {
            // The threads name the same two controllers in opposite order. If each took its first
            // lock and then simply waited for the second, both could wait on each other for good,
            // and the joins below would not return.
            const auto pair = LockShowControllerPair(first, second);
            ++rounds;
            UnLockShowControllerPair(pair);
        }
    };
    std::thread t1(worker, &a, &b), t2(worker, &b, &a);
    t1.join();
    t2.join();
    // Two threads with 2000 rounds each. The depths of 0 show that each lock taken through a pair
    // was given back.
    EXPECT_EQ(rounds.load(), 4000);
    EXPECT_EQ(a.LockDepth(), 0);
    EXPECT_EQ(b.LockDepth(), 0);
}

TEST(CRShowController, LockPairLeavesTheGateWhenACallRaises) {
    TktShowController a;
    // The second lock attempt throws after the first has succeeded. LockPair has to undo the first
    // lock, leave its gate and let the int pass through to the caller.
    EXPECT_THROW(LockPair([&] { return a.TryLock(); }, [&] { a.UnLock(); }, []() -> bool { throw 1; }), int);
    EXPECT_EQ(a.LockDepth(), 0); // the first lock was left too
    TktShowController b;
    const auto pair = LockShowControllerPair(&a, &b); // the gate is free again
    UnLockShowControllerPair(pair);
}

TEST(CRShowController, ASlaveSharesItsMastersLockAndDepth) {
    TktShowController master, slave;
    slave.SetMasterShowController(&master);
    EXPECT_EQ(master.ChildCount(), 1);
    slave.Lock();
    EXPECT_EQ(master.LockDepth(), 1);
    // The depth is counted where the lock lives: the slave's call raises the master's counter and
    // leaves its own at 0.
    EXPECT_EQ(slave.LockDepth(), 0);
    // got starts as true, so the false expected below can only come from the thread having run its
    // attempt. The attempt is made on a second thread because the lock is there to keep other
    // threads out.
    std::atomic<bool> tried{false}, got{true};
    std::thread other([&] {
        got = master.TryLock();
        tried = true;
    });
    other.join();
    EXPECT_TRUE(tried);
    EXPECT_FALSE(got);
    slave.UnLock();
    EXPECT_EQ(master.LockDepth(), 0);
}

TEST(CRShowController, AMasterChangedWhileAThreadWaitsSendsItToTheNewLock) {
    TktShowController oldMaster, newMaster, slave;
    slave.SetMasterShowController(&oldMaster);
    // This thread must hold the old master's lock before the waiter starts; otherwise the waiter
    // would get through at once and have nothing to re-check.
    oldMaster.Lock();
    std::atomic<uint32_t> waiterID{0};
    std::atomic<bool> locked{false}, release{false};
    std::thread waiter([&] {
        waiterID = GetCurrentThreadId();
        slave.Lock(); // waits on the old master's lock
        locked = true;
        while (!release)
            std::this_thread::sleep_for(1ms);
        slave.UnLock();
    });
    ASSERT_TRUE(WaitUntil([&] { return waiterID != 0; }));
    // A known thread ID does not yet mean that the thread waits. The master may be changed only
    // once the waiter is really blocked, or the test would miss the case it is about.
    ASSERT_TRUE(AwaitThreadBlocked(waiterID));
    slave.SetMasterShowController(&newMaster); // this thread holds the old lock; the new one is free
    oldMaster.UnLock();
    ASSERT_TRUE(WaitUntil([&] { return locked.load(); }));
    // The waiter re-checked and holds the new master's lock, not the old one.
    EXPECT_EQ(newMaster.LockDepth(), 1);
    EXPECT_EQ(oldMaster.LockDepth(), 0);
    // Both flags start at the opposite of what is expected, so a probe that did nothing would fail
    // the test. The old lock is given back if taken, as the thread ends right after.
    std::atomic<bool> oldFree{false}, newFree{true};
    std::thread probe([&] {
        oldFree = oldMaster.TryLock();
        if (oldFree)
            oldMaster.UnLock();
        newFree = newMaster.TryLock();
    });
    probe.join();
    EXPECT_TRUE(oldFree);
    EXPECT_FALSE(newFree);
    // The waiter holds the new lock until this point, so it has to come after the probe and before
    // the join.
    release = true;
    waiter.join();
    EXPECT_EQ(newMaster.LockDepth(), 0);
    EXPECT_EQ(oldMaster.ChildCount(), 0);
    EXPECT_EQ(newMaster.ChildCount(), 1);
}

// The setter adds the controller to the new master's children under that master's lock: while
// another thread holds it, the new master's list is not touched.
TEST(CRShowController, MasterSetterWaitsForTheNewMastersLock) {
    TktShowController master, slave;
    master.Lock();
    std::atomic<bool> started{false}, done{false};
    std::thread setter([&] {
        started = true;
        slave.SetMasterShowController(&master);
        done = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return started.load(); }));
    // Without the lock the setter ends within microseconds; give it a generous while to show it.
    EXPECT_FALSE(WaitUntil([&] { return done.load(); }, 300));
    // Read while this thread still holds the master's lock, which is the lock the setter needs to
    // change the list.
    EXPECT_EQ(master.ChildCount(), 0);
    master.UnLock();
    setter.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(master.ChildCount(), 1);
    EXPECT_EQ(slave.Root(), &master);
}

TEST(CRShowController, MasterSetterRefusesCyclesAndIgnoresTheSameValue) {
    TktShowController a, b;
    b.SetMasterShowController(&a);
    // Repeating the same master must not enter the child a second time, hence the count of 1.
    b.SetMasterShowController(&a);
    EXPECT_EQ(a.ChildCount(), 1);
    // a is already b's master, so accepting this would make a ring in which the search for the
    // root never ends. A controller as its own master is the shortest such ring.
    EXPECT_THROW(a.SetMasterShowController(&b), EInvalidOperation);
    EXPECT_THROW(a.SetMasterShowController(&a), EInvalidOperation);
    // The refusals come before anything is stored, so a still has no master.
    EXPECT_EQ(a.MasterShowController(), nullptr);
}

TEST(CRShowController, FreeingAMasterFreesItsSlavesFromIt) {
    auto slave = std::make_unique<TktShowController>();
    {
        TktShowController master;
        slave->SetMasterShowController(&master);
    }
    EXPECT_EQ(slave->MasterShowController(), nullptr);
    // With the master gone the slave must fall back on its own lock; a leftover pointer would lead
    // into a destroyed object.
    EXPECT_TRUE(slave->TryLock());
    slave->UnLock();
}

TEST(CRShowController, LockShowControllerPairWithNilsLocksWhatIsThere) {
    TktShowController a;
    // A null side is skipped, both when locking and when unlocking, so callers need no check of
    // their own. With two nulls the pair is empty and unlocking it does nothing.
    auto pair = LockShowControllerPair(&a, nullptr);
    EXPECT_EQ(a.LockDepth(), 1);
    UnLockShowControllerPair(pair);
    EXPECT_EQ(a.LockDepth(), 0);
    pair = LockShowControllerPair(nullptr, nullptr);
    UnLockShowControllerPair(pair);
}

TEST(CRPresentationsUnit, TempRowIDsAreUniqueAcrossThreads) {
    // Each thread fills its own vector, so NextTempRowID is the one thing the two share.
    std::vector<int64_t> first, second;
    std::thread t1([&] {
        for (int i = 0; i < 5000; ++i)
            first.push_back(NextTempRowID());
    });
    std::thread t2([&] {
        for (int i = 0; i < 5000; ++i)
            second.push_back(NextTempRowID());
    });
    t1.join();
    t2.join();
    std::set<int64_t> all(first.begin(), first.end());
    all.insert(second.begin(), second.end());
    // A set drops duplicates: 2 * 5000 calls leave 10000 entries only if no ID was given out
    // twice. Its last entry is the largest, so finding that below 0 proves that all of them are
    // negative.
    EXPECT_EQ(all.size(), 10000u);
    EXPECT_LT(*all.rbegin(), 0);
}

TEST(CRPresentationsUnit, SineEasingsEndAtOne) {
    // Input beyond 1 is held at the end value, which is why 1.5 is compared exactly. At 0.5 the
    // ease-out curve must be ahead of the straight line and the ease-in curve behind it.
    EXPECT_EQ(SineEaseOut(1.5f), 1.0f);
    EXPECT_EQ(SineEaseIn(1.5f), 1.0f);
    EXPECT_FLOAT_EQ(SineEaseOut(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(SineEaseIn(1.0f), 1.0f);
    EXPECT_GT(SineEaseOut(0.5f), 0.5f);
    EXPECT_LT(SineEaseIn(0.5f), 0.5f);
}

TEST(CRShowController, NoticesRunOnTheMainThreadOnceAndNotWhileLoading) {
    TktShowController controller;
    int changes = 0, slideChanges = 0;
    controller.SetOnChange([&](TktShowController*) { ++changes; });
    controller.SetOnSlideChange([&](TktShowController*) { ++slideChanges; });
    controller.ShowContentChanged();
    controller.ShowContentChanged(); // one notice pending at a time
    EXPECT_EQ(changes, 0);           // always deferred
    // CheckSynchronize(0) runs what is queued without waiting, and the loop repeats until nothing
    // is left.
    while (CheckSynchronize(0)) {
    }
    EXPECT_EQ(changes, 1);
    // A mark cleared before the notice arrives raises nothing.
    controller.SlideChanged();
    // The queued notice looks at this mark when it arrives, so clearing the mark is enough to
    // silence it without taking it out of the queue.
    controller.FWantSlideChanged = false;
    while (CheckSynchronize(0)) {
    }
    EXPECT_EQ(slideChanges, 0);
    controller.BeginLoad();
    controller.SlideChanged();
    while (CheckSynchronize(0)) {
    }
    // The queue was drained while loading, and ending the load must not bring the suppressed
    // notice back.
    controller.EndLoad();
    EXPECT_EQ(slideChanges, 0);
    controller.HandleNotice(12345); // unknown numbers are ignored
}

TEST(CRShowController, ANoticeQueuedForAFreedControllerIsDropped) {
    // Lives outside the block, so the handler would still have a valid counter to raise if the
    // notice were wrongly delivered.
    int changes = 0;
    {
        TktShowController controller;
        controller.SetOnChange([&](TktShowController*) { ++changes; });
        controller.ShowContentChanged();
    }
    while (CheckSynchronize(0)) {
    }
    EXPECT_EQ(changes, 0);
}

TEST(CRShowController, TheTextRenderCacheComesFromTheInstalledSource) {
    {
        TServiceScope<TktTextRenderCacheSource> none(nullptr);
        TktShowController bare;
        // A try block instead of EXPECT_THROW, because the message is checked too. ADD_FAILURE
        // covers the case that nothing is raised.
        try {
            bare.TextRenderCache();
            ADD_FAILURE() << "no cache installed, yet one was handed out";
        } catch (const EKTException& E) {
            EXPECT_EQ(E.Message(),
                      u"No text render cache registered. Call RegisterShowTextRenderCache at start-up, "
                      u"before the first show controller is made.");
        }
    }
    auto cache = std::make_shared<TaeRenderBitmapCache>();
    int made = 0;
    TServiceScope<TktTextRenderCacheSource> source(
        std::make_shared<TktTextRenderCacheSource>(TktTextRenderCacheSource{[&] {
            ++made;
            return cache;
        }}));
    {
        TktShowController a, b;
        EXPECT_EQ(a.TextRenderCache(), cache.get());
        EXPECT_EQ(b.TextRenderCache(), cache.get());
    }
    // The source is asked once for each controller, although it hands both the same cache. Sharing
    // is therefore the decision of the source and not of the controller.
    EXPECT_EQ(made, 2);
}

TEST(CRShowController, RegisteringATextRenderCacheFactoryInstallsItAndAnEmptyOneRemovesIt) {
    // Begins with no source installed, so the two Installed checks answer for the Register calls
    // alone.
    TServiceScope<TktTextRenderCacheSource> none(nullptr);
    TktShowController::RegisterTextRenderCacheFactory(
        [] { return std::make_shared<TaeRenderBitmapCache>(); });
    EXPECT_TRUE(KTServices::Installed<TktTextRenderCacheSource>());
    TktShowController::RegisterTextRenderCacheFactory(nullptr);
    EXPECT_FALSE(KTServices::Installed<TktTextRenderCacheSource>());
}

TEST(CRShowController, CreationDefaultsAssigningAndChildren) {
    TktShowController master, a, b;
    EXPECT_TRUE(master.MainShowController());
    EXPECT_TRUE(master.AutoCleanup());
    EXPECT_EQ(master.Volume(), 100);
    EXPECT_EQ(master.OutputWidth(), 64);
    EXPECT_DOUBLE_EQ(master.OutputAspect(), 1.3333);
    // Index grows in the order of construction, and master is declared before a.
    EXPECT_GT(a.Index(), master.Index());
    a.SetMasterShowController(&master);
    b.SetMasterShowController(&master);
    std::vector<int32_t> seen;
    master.DoProcForChildren([&](TktShowController& c) { seen.push_back(c.Index()); });
    // Children are visited in the order in which they were attached.
    EXPECT_EQ(seen, (std::vector<int32_t>{a.Index(), b.Index()}));
    master.StartAssigning();
    master.AssignList()->push_back(u"x");
    // A second start empties the list instead of nesting: one EndAssigning is enough to finish
    // although assigning was started twice.
    master.StartAssigning();
    EXPECT_TRUE(master.AssignList()->empty());
    master.EndAssigning();
    EXPECT_FALSE(master.Assigning());
}

TEST(CRPresentationsUnit, TextScrollingDataClonesAndAudioIconAspectDefaultsToOne) {
    TktTextScrollingData data;
    data.SetTextScrolling(TaeTextScrollType::tstScrollIfNeeded);
    data.SetTextChanged(true);
    const auto copy = data.Clone();
    EXPECT_EQ(copy->GetTextScrolling(), TaeTextScrollType::tstScrollIfNeeded);
    EXPECT_TRUE(copy->GetTextChanged());
    SetAudioIconImage(nullptr);
    EXPECT_DOUBLE_EQ(AudioIconAspect(), 1.0);
}

TEST(CRShowController, TheProgressTimerIsCreatedDisabledAndStopsWithItsController) {
    auto controller = std::make_unique<TktShowController>();
    EXPECT_FALSE(controller->ProgressTimer().Enabled());
    EXPECT_EQ(controller->ProgressTimer().Interval(), 30);
    auto clock = std::make_shared<TTestTimerClock>();
    controller->ProgressTimer().SetClock(clock);
    controller->ProgressTimer().SetEnabled(true);
    // The clock may be moved only once the timer is waiting on it. Advancing by 30, one full
    // interval, then releases exactly that wait, and the second wait shows that the tick has been
    // dealt with.
    ASSERT_TRUE(clock->AwaitWaits(1, 5000));
    clock->Advance(30);
    ASSERT_TRUE(clock->AwaitWaits(2, 5000)); // a tick is queued
    // The controller goes while its tick is still queued for the main thread; draining the queue
    // afterwards must not reach the freed object.
    controller.reset();
    while (CheckSynchronize(0)) { // what was queued is dropped with the handle
    }
}

// A change of shared render data reported while another thread holds the model lock does not
// wait: the main thread applies it once the lock is free.
TEST(CRShowController, RenderDataChangesReportedWhileTheLockIsBusyArriveOnTheMainThread) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    auto data = std::make_shared<TktShowResourceData>(TktShowResourceType::rtVideo, &controller);
    controller.ResourceDataList().Add(data);
    p->SetCurrentSlide(p->CreateSlide());
    TktSlideElement* video = p->GetSlide(0)->CreateElement(TktSlideElementType::etVideo);
    // The painter uses the shared data, which makes the element's ChangeCount a witness for
    // whether a change of the data has been applied.
    video->ForegroundPainter().SetResourceData(data);
    std::atomic<bool> locked{false}, release{false};
    std::thread holder([&] {
        controller.Lock();
        locked = true;
        while (!release)
            std::this_thread::yield();
        controller.UnLock();
    });
    ASSERT_TRUE(WaitUntil([&] { return locked.load(); }));
    const int32_t before = video->ChangeCount();
    // Called while the other thread holds the lock. If it waited, the test would hang, because
    // release is set further down.
    data->ResourceChanged(ResourceDataFlags::cfDimsChanged); // returns without the lock
    EXPECT_EQ(video->ChangeCount(), before);
    release = true;
    holder.join();
    // The change is applied from the main thread's queue, so the test has to serve that queue and
    // cannot just sleep until the count rises.
    EXPECT_TRUE(ServeUntil([&] { return video->ChangeCount() > before; }));
    EXPECT_EQ(controller.ResourceDataList().ResourceChangedDelay(), 0u); // applied once
}

TEST(CRShowController, ChildrenListRunsOneStepOnEverySlave) {
    TktShowController master, a, b;
    a.SetMasterShowController(&master);
    b.SetMasterShowController(&master);
    auto& children = master.Children();
    // Takes a member function and its arguments and calls it on each slave.
    children.DoProcForObject(&TktShowController::SetMute, true);
    children.DoProcForObject(&TktShowController::SetVolume, int32_t{30});
    EXPECT_TRUE(a.Mute() && b.Mute());
    EXPECT_EQ(b.Volume(), 30);
    children.DoProcForObject(&TktShowController::Invalidate);
    EXPECT_EQ(a.InvalidateCount() + b.InvalidateCount(), 2);
    TLockOutputRenderer renderer;
    // Only b gets a renderer, so the call below must also cope with a slave that has none.
    b.SetRenderer(&renderer);
    children.UnLockRenderer();
    EXPECT_FALSE(renderer.LockOutput);
    b.SetRenderer(nullptr);
    // A looping current slide restarts and answers false.
    TktPresentation* p = a.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    TktSlide* slide = p->CreateSlide();
    ShowSlideOnController(&a, slide);
    EXPECT_TRUE(children.GraphComplete());
    slide->SetLooping(true);
    // The master has no slide and answers true, so the && goes on to the children, where the
    // looping slide on a turns the result to false.
    EXPECT_FALSE(master.GraphComplete() && children.GraphComplete());
    EXPECT_GE(slide->RestartCount(), 1);
    a.RenderState(TktRenderStateSlot::rsCurrent).Clear();
    a.RenderState(TktRenderStateSlot::rsActive).Clear();
}

TEST(CRShowController, ItsResourceDataListReachesItsRenderer) {
    auto controller = std::make_unique<TktShowController>();
    TktShowResourceDataList& list = controller->ResourceDataList();
    // The list asks its controller for renderer and context when needed, so a renderer attached
    // later is visible without telling the list.
    EXPECT_EQ(list.GetShowController(), controller.get());
    EXPECT_EQ(list.GetRenderer(), nullptr);
    EXPECT_EQ(list.GetContext(), nullptr);
    TLockOutputRenderer renderer;
    controller->SetRenderer(&renderer);
    EXPECT_EQ(list.GetRenderer(), &renderer);
    EXPECT_EQ(list.GetContext(), nullptr); // the renderer has none yet
    // After this the list has no controller to ask, so the renderer is out of reach although the
    // controller still has it.
    list.ForgetHost();
    EXPECT_EQ(list.GetShowController(), nullptr);
    EXPECT_EQ(list.GetRenderer(), nullptr);
    controller->SetRenderer(nullptr);
}

TEST(CRShowController, SurfaceQueriesWithoutWhatTheyRead) {
    TktShowController controller;
    EXPECT_EQ(controller.ParentWinResponder(), nullptr);
    {
        // The local pointer is the sole owner, so the responder dies with the block and the
        // controller's weak reference then answers null.
        auto window = std::make_shared<IktPresWinResponder>();
        controller.SetParentWinResponder(window);
        EXPECT_EQ(controller.ParentWinResponder(), window);
    }
    EXPECT_EQ(controller.ParentWinResponder(), nullptr); // held weakly
    EXPECT_EQ(controller.GetDragStartControl(), nullptr);
    int control = 0;
    controller.SetOnGetDragStartControl([&](TktShowController*) { return static_cast<void*>(&control); });
    EXPECT_EQ(controller.GetDragStartControl(), &control);
    EXPECT_FALSE(controller.InTransition());
    EXPECT_EQ(controller.AnimationCounter(), 0);
    EXPECT_FALSE(controller.ThumbnailResultGood());
    EXPECT_EQ(controller.SelectedTypes(), 0u);
    EXPECT_EQ(controller.FocusedType(), TktSlideElementType::etNone);
    EXPECT_EQ(controller.HotPlayBackAttributes(), 0);
    TktPresentation* song = controller.PresentationList().CreatePresentation(TPresentationKind::Song);
    TktSlide* slide = song->CreateSlide();
    ShowSlideOnController(&controller, slide);
    // The song slide alone offers next and previous. The answer is a bit set in which the
    // attribute's number is the bit position.
    EXPECT_EQ(controller.HotPlayBackAttributes(),
              1u << static_cast<unsigned>(TktPlayBackAttribute::pbaNextPrev));
    TktSlideElement* shape = slide->CreateElement(TktSlideElementType::etShape);
    shape->SetSelected(true);
    // The selection is again a set of bits, one per element type, so several selected elements of
    // one type would still give a single bit.
    EXPECT_EQ(controller.SelectedTypes(), 1u << static_cast<unsigned>(TktSlideElementType::etShape));
    // Outside editing: an editing surface's output follows its target.
    controller.SetDisplayMode(TktPresentationDisplayMode::dmLive);
    controller.ApplyOutputSize(TRect{0, 0, 800, 600});
    EXPECT_EQ(controller.OutputWidth(), 800);
}
