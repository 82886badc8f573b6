/*
 * Checks how a show controller's render states hold slides: setting a slide in a state takes a
 * delete lock on the slide's presentation, and freeing the slide or its owner must empty the state
 * or move it to another slide. Most tests build a fresh controller, put a slide in one or more
 * slots, destroy or detach something, then read the slots back. Two tables of free actions feed
 * the loops that cover every slot. The rest check which presentations a cleanup keeps, how a state
 * is copied, and that thousands of slides fit under a small descriptor limit.
 */
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"
#include "presentation/show/CR.SlideList.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Name appears only in failure messages. After Free has run, the presentation and slide pointers
// passed to it may dangle, so a test may compare them but not follow them.
struct TFreeCase {
    const char* Name;
    // Frees or detaches what holds Slide; answers nothing.
    std::function<void(TktShowController&, TktPresentation*, TktSlide*)> Free;
};

const TFreeCase FreeCases[] = {
    {"presentation freed", [](TktShowController&, TktPresentation* p, TktSlide*) { delete p; }},
    {"slide freed", [](TktShowController&, TktPresentation*, TktSlide* s) { delete s; }},
    {"slide deleted",
     [](TktShowController&, TktPresentation* p, TktSlide* s) { p->DeleteSlide(p->SlideList().IndexOf(s)); }},
    {"list cleared", [](TktShowController& c, TktPresentation*, TktSlide*) { c.PresentationList().Clear(); }},
    {"presentation removed",
     [](TktShowController& c, TktPresentation* p, TktSlide*) {
         // Removal takes p out of the list without freeing it, which leaves the caller to delete
         // it.
         c.PresentationList().RemovePresentation(p);
         delete p;
     }},
};

} // namespace

// Every render state lets go of a slide before the slide or its presentation goes; under the
// address sanitizer a state left behind would be read after free by the next frame.
TEST(CRRenderStates, EveryStateHoldingAFreedSlideIsCleared) {
    // Each pair of case and slot gets its own controller, because the free action destroys what
    // the round was built on.
    for (const auto& c : FreeCases)
        for (int i = 0; i < RenderStateSlotCount; ++i) {
            const auto slot = static_cast<TktRenderStateSlot>(i);
            TktShowController controller;
            TktPresentation* p =
                controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
            TktSlide* slide = p->CreateSlide();
            // A second slide gives the show somewhere to go when only the first one is freed.
            TktSlide* other = p->CreateSlide();
            controller.RenderState(slot).SetSlide(slide);
            EXPECT_EQ(p->DeleteLockCount(), 1);
            c.Free(controller, p, slide);
            // From here slide is used as an address only; reading through it would touch freed
            // memory in the cases that delete it.
            TktSlide* held = controller.RenderState(slot).Slide();
            EXPECT_NE(held, slide) << c.Name << " slot " << i;
            // Current, Active and Paused follow the show to the new current slide.
            if (held) {
                EXPECT_EQ(held, other) << c.Name << " slot " << i;
            }
            // Where the show moved on, the state now holds other, so it lets go before the
            // controller is destroyed at the end of the round.
            controller.RenderState(slot).Clear();
        }
}

namespace {

// Ways in which the presentation that owns a theme goes.
const TFreeCase OwnerFreeCases[] = {
    {"presentation freed", [](TktShowController&, TktPresentation* p, TktSlide*) { delete p; }},
    {"presentation removed, then freed",
     [](TktShowController& c, TktPresentation* p, TktSlide*) {
         c.PresentationList().RemovePresentation(p);
         delete p;
     }},
    {"deleted presentations freed",
     [](TktShowController& c, TktPresentation* p, TktSlide*) {
         // The mark alone frees nothing; the call after it does. The state's lock sits on the
         // theme, not on p, so it does not keep p in the list.
         p->SetDeleted(true);
         c.PresentationList().FreeDeletedPresentations();
     }},
    {"item replaced",
     [](TktShowController& c, TktPresentation* p, TktSlide*) {
         auto& list = c.PresentationList();
         TktPresentation* other = list.CreatePresentation(TPresentationKind::Song);
         // The new song is created in the list, so it has to leave it before it can take p's
         // place. With p at 0 and other at 1, the removal leaves p alone at 0, and SetItem then
         // puts other there.
         list.RemovePresentation(other);
         list.SetItem(list.IndexOf(p), other);
     }},
    {"list cleared", [](TktShowController& c, TktPresentation*, TktSlide*) { c.PresentationList().Clear(); }},
};

} // namespace

// A state that shows a slide of a theme lets go of it when the theme's owner goes: the theme goes
// with it, and the next frame would read the slide after free.
TEST(CRRenderStates, EveryStateHoldingAFreedThemeSlideIsCleared) {
    for (const auto& c : OwnerFreeCases)
        for (int i = 0; i < RenderStateSlotCount; ++i) {
            const auto slot = static_cast<TktRenderStateSlot>(i);
            TktShowController controller;
            TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Song);
            p->CreateSlide();
            TktPresentation* theme = p->Themes().CreatePresentation(TPresentationKind::SongTheme);
            TktSlide* themeSlide = theme->CreateSlide();
            controller.RenderState(slot).SetSlide(themeSlide);
            // The lock is counted on the theme that directly owns the slide, not on the song that
            // owns the theme.
            EXPECT_EQ(theme->DeleteLockCount(), 1);
            c.Free(controller, p, themeSlide);
            EXPECT_EQ(controller.RenderState(slot).Slide(), nullptr) << c.Name << " slot " << i;
        }
}

// A theme that goes to the undo limbo leaves the list while an action keeps it: no state may keep
// showing its slides, since the action frees it with the stack.
TEST(CRRenderStates, ThemeMovedToUndoLimboLeavesEveryState) {
    for (int i = 0; i < RenderStateSlotCount; ++i) {
        const auto slot = static_cast<TktRenderStateSlot>(i);
        TktShowController controller;
        TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Song);
        auto stack = NewUndoStack(p->UndoAwareRef());
        // Song and theme are tied to the same stack, so that dropping the theme below is recorded
        // as an action instead of freeing it at once.
        p->InitUndoStackInfo(stack);
        p->CreateSlide();
        TktPresentation* theme = p->Themes().CreatePresentation(TPresentationKind::SongTheme);
        theme->InitUndoStackInfo(stack);
        controller.RenderState(slot).SetSlide(theme->CreateSlide());
        p->DeleteThemeIfNotUsed(theme);
        // A negative index means the theme is no longer in the list. The pointer is still valid,
        // since the action keeps the theme, and so its lock count can be read below until the
        // stack is cleared.
        ASSERT_LT(p->Themes().IndexOf(theme), 0) << "slot " << i;
        EXPECT_EQ(controller.RenderState(slot).Slide(), nullptr) << "slot " << i;
        EXPECT_EQ(theme->DeleteLockCount(), 0) << "slot " << i;
        stack->Clear(); // frees the theme with its action
    }
}

// Clearing one presentation's themes leaves the slides of every other presentation where they are.
TEST(CRRenderStates, ThemeListClearsOnlyItsOwnThemesSlides) {
    TktShowController controller;
    auto& list = controller.PresentationList();
    TktPresentation* p = list.CreatePresentation(TPresentationKind::Song);
    TktPresentation* other = list.CreatePresentation(TPresentationKind::Song);
    TktSlide* otherSlide = other->CreateSlide();
    TktPresentation* otherTheme = other->Themes().CreatePresentation(TPresentationKind::SongTheme);
    TktSlide* otherThemeSlide = otherTheme->CreateSlide();
    TktPresentation* theme = p->Themes().CreatePresentation(TPresentationKind::SongTheme);
    TktSlide* themeSlide = theme->CreateSlide();
    // Three slots hold three kinds of slide: another song's own, another song's theme's, and one
    // of the theme about to go. Only the last may be emptied.
    controller.RenderState(TktRenderStateSlot::rsActive).SetSlide(otherSlide);
    controller.RenderState(TktRenderStateSlot::rsPaint).SetSlide(otherThemeSlide);
    controller.RenderState(TktRenderStateSlot::rsPrepare).SetSlide(themeSlide);
    p->Themes().Clear();
    EXPECT_EQ(controller.RenderState(TktRenderStateSlot::rsActive).Slide(), otherSlide);
    EXPECT_EQ(controller.RenderState(TktRenderStateSlot::rsPaint).Slide(), otherThemeSlide);
    EXPECT_EQ(controller.RenderState(TktRenderStateSlot::rsPrepare).Slide(), nullptr);
}

// Of the presentations marked deleted, only those that nothing holds are freed; an unmarked one
// stays even without a lock.
TEST(CRRenderStates, FreeDeletedPresentationsKeepsLockedAndActiveOnes) {
    TktShowController controller;
    auto& list = controller.PresentationList();
    TktPresentation* locked = list.CreatePresentation(TPresentationKind::Song);
    TktPresentation* active = list.CreatePresentation(TPresentationKind::Song);
    TktPresentation* gone = list.CreatePresentation(TPresentationKind::Song);
    TktPresentation* kept = list.CreatePresentation(TPresentationKind::Song);
    for (TktPresentation* p : {locked, active, gone})
        p->SetDeleted(true);
    // Taken by hand, with no render state involved, which shows that the lock count alone is
    // enough to keep a presentation.
    locked->AquireDeleteLock(); // as a render state holding one of its slides does
    controller.RenderState(TktRenderStateSlot::rsActive).SetSlide(active->CreateSlide());
    list.FreeDeletedPresentations();
    // Four were created, three marked and one freed, which leaves three. The freed one is checked
    // by this count, as its pointer no longer leads anywhere.
    EXPECT_EQ(list.Count(), 3);
    EXPECT_GE(list.IndexOf(locked), 0);
    EXPECT_GE(list.IndexOf(active), 0);
    EXPECT_GE(list.IndexOf(kept), 0);
    // Pairs the lock taken by hand, so the count is back to zero before the controller and its
    // list go.
    locked->ReleaseDeleteLock();
}

// A copied state is a holder in its own right: it takes its own delete lock and gives back just
// that one when cleared.
TEST(CRRenderStates, AssignCopiesTheRequestAndHoldsTheSlide) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Song);
    TktSlide* slide = p->CreateSlide();
    auto& paint = controller.RenderState(TktRenderStateSlot::rsPaint);
    paint.SetSlide(slide);
    paint.State = TktGoLiveState::lsSlide;
    paint.ClearScreen = true;
    auto& active = controller.RenderState(TktRenderStateSlot::rsActive);
    active.Assign(paint);
    EXPECT_EQ(active.Slide(), slide);
    EXPECT_EQ(active.State, TktGoLiveState::lsSlide);
    EXPECT_TRUE(active.ClearScreen);
    // One lock for the paint state and one for the active state, both on the same presentation.
    EXPECT_EQ(p->DeleteLockCount(), 2);
    EXPECT_EQ(controller.ActiveGoLiveState(), TktGoLiveState::lsSlide);
    controller.RenderState(TktRenderStateSlot::rsPaused).SetSlide(slide);
    EXPECT_EQ(controller.ActiveSlide(), slide);
    active.Clear();
    EXPECT_EQ(active.State, TktGoLiveState::lsNone);
    // The paused state had raised the count to three; clearing the active one brings it back to
    // two, held by paint and paused.
    EXPECT_EQ(p->DeleteLockCount(), 2);
}

// Slides must not each open a descriptor when created: 50 songs of 100 slides make 5000, far above
// the limit of 256. The handle of a prepare event is asked for at the end to show that one can
// still be had.
TEST(CRRenderStates, FiveThousandSlidesLiveUnderTwoHundredFiftySixDescriptors) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so an unprivileged process
    // can raise the soft one again afterwards.
    small.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &small), 0);
    {
        // The inner scope destroys the controller and its slides while the low limit still
        // applies.
        TktShowController controller;
        for (int p = 0; p < 50; ++p) {
            TktPresentation* presentation =
                controller.PresentationList().CreatePresentation(TPresentationKind::Song);
            for (int s = 0; s < 100; ++s)
                presentation->CreateSlide();
        }
        int total = 0;
        for (int i = 0; i < controller.PresentationCount(); ++i)
            total += controller.GetPresentation(i)->SlideCount();
        EXPECT_EQ(total, 5000);
        // A handle is still there when something asks for one.
        EXPECT_GE(controller.GetPresentation(0)->GetSlide(0)->PrepareEvent()->GetHandle(), 0);
    }
    // The limit belongs to the whole process, so tests that run later would inherit 256 without
    // this.
    setrlimit(RLIMIT_NOFILE, &saved);
}
