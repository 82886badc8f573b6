#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"
#include "presentation/show/tests/CR.ShowTestFakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(CRSlideShowing, TheStartPositionComesFromTheBookmarkOnlyWhenItMay) {
    struct TCase {
        const char* Name;
        bool Stored, AlwaysFromStart, Forced, WantGotoStart;
        int64_t Expected;
    };
    const TCase cases[] = {
        {"first showing", false, false, false, false, 0},
        {"bookmark", true, false, false, false, 500},
        {"always from the start", true, true, false, false, 0},
        {"forced bookmark over always from the start", true, true, true, false, 300},
        {"reset to start", true, false, false, true, 0},
    };
    for (const TCase& c : cases) {
        TShowFixture f;
        TktSlide* slide = f.Slide();
        TktSlide* other = f.Slides[2];
        slide->SetAlwaysStartFromBeginning(c.AlwaysFromStart);
        if (c.Stored) {
            slide->SetProgress(500);
            slide->StoreBookMark();
            slide->SetProgress(0);
        }
        if (c.Forced) {
            other->SetProgress(300);
            slide->SetStartPlayBackBookMarks(other);
        }
        if (c.WantGotoStart)
            slide->ResetSlideToStart();
        slide->ShowSlide();
        EXPECT_EQ(slide->Progress(), c.Expected) << c.Name;
        EXPECT_FALSE(slide->ForceBookMark()) << c.Name;
        slide->SetProgress(700);
        slide->ShowSlide(); // shown again without hiding: the position stays
        EXPECT_EQ(slide->Progress(), 700) << c.Name;
        slide->HideSlide();
        EXPECT_FALSE(slide->SlideStartPosSet()) << c.Name;
    }
}

TEST(CRSlideShowing, ADVDResumesWithItsNavigationState) {
    TShowFixture f;
    f.Media->Type = TktPlayerMediaType::pmtDVD;
    EXPECT_EQ(f.Slide()->GetDVDResourceData(), f.Media.get());
    EXPECT_EQ(f.Slides[0]->GetDVDResourceData(), nullptr);
    f.Slide()->StoreBookMark();
    f.Media->DVDState = "title 2";
    f.Log();
    f.Slide()->ResumeAtBookMark(true);
    EXPECT_EQ(f.Log(), "dvd title 1");
}

TEST(CRSlideShowing, TheSlideTimerRunsWhilePlayingAndAutoAdvanceAnimates) {
    TShowFixture f;
    TktSlide* slide = f.Slide();
    f.Controller.SetPlayStateLow(TktPlayBackState::pbsPaused);
    slide->StartSlideTimer();
    EXPECT_FALSE(slide->SlideTimerRunning());
    f.Controller.SetPlayStateLow(TktPlayBackState::pbsPlaying);
    slide->StartSlideTimer();
    EXPECT_TRUE(slide->SlideTimerRunning());
    EXPECT_EQ(f.Controller.AnimationCounter(), 0) << "advance by click: no animation";
    slide->PauseSlideTimer();
    EXPECT_FALSE(slide->SlideTimerRunning());
    EXPECT_EQ(f.Controller.AnimationCounter(), 0) << "no advance ran, none stopped";

    slide->SetStylePropertyValue(u"SlideAdvance", u"Action", TktFieldType::Int, TVariant(1));
    ASSERT_EQ(slide->GetEffectiveSlideAdvanceAction(), TktSlideAdvanceType::saAuto);
    slide->StartSlideTimer();
    slide->StartSlideTimer();
    EXPECT_EQ(f.Controller.AnimationCounter(), 1);
    slide->HideSlide();
    EXPECT_EQ(f.Controller.AnimationCounter(), 0);
    EXPECT_FALSE(slide->SlideAdvanceStarted());
}

TEST(CRSlideShowing, PlaybackCommandsReachTheMediaWhileTheSlideShows) {
    TShowFixture f(TPresentationKind::Presentation, true);
    TktSlide* slide = f.Slide();
    slide->PlaySlide(PlayFlags::Operator);
    EXPECT_EQ(f.Log(), "") << "not showing";
    slide->ShowSlide();
    EXPECT_EQ(f.Log(), "start, play 10");
    slide->PauseSlide(PlayFlags::Operator);
    EXPECT_EQ(f.Log(), "pause 12");
    slide->ResumeFromWaiting();
    EXPECT_EQ(f.Log(), "play 12");
    slide->PlayNext();
    EXPECT_TRUE(slide->SeekStart(false));
    slide->SetElementsAtEndOfSlide();
    EXPECT_EQ(f.Log(), "next, seek, end");
    slide->StopSlide();
    EXPECT_EQ(f.Log(), "stop, at 0");
    slide->HideSlide();
    f.Log();
    slide->SetProgress(40);
    slide->StopSlide();
    EXPECT_EQ(slide->Progress(), 0) << "a slide not showing still goes back to 0";
    EXPECT_EQ(f.Log(), "at 0") << "media take no position past their end";
}

TEST(CRSlideShowing, BuildsStepTheLiveShowOrMoveBetweenSlides) {
    struct TCase {
        const char* Name;
        TktPresentationDisplayMode Mode;
        bool Paused;
        bool Forward;
        const char* Log;
        int32_t Current;
    };
    const TCase cases[] = {
        {"running show steps back", TktPresentationDisplayMode::dmLive, false, false, "build back", 2},
        {"running show steps on", TktPresentationDisplayMode::dmLive, false, true, "build on", 2},
        {"paused show moves back", TktPresentationDisplayMode::dmLive, true, false, "", 1},
        {"preview has no live element", TktPresentationDisplayMode::dmPreview, false, true, "", 3},
    };
    for (const TCase& c : cases) {
        struct TPowerPoint : TktShowResource, IktPowerPointResourceInfo {
            TPowerPoint() : TktShowResource(TktShowResourceType::rtPowerPoint, u"PPT") {}
            bool ValidPowerPointVersion() const override { return true; }
        };
        TShowFixture f(TPresentationKind::PowerPoint);
        f.Controller.SetDisplayMode(c.Mode);
        f.Video->SetUID(u"POWERPOINT");
        f.Video->SetForegroundResource(std::make_unique<TPowerPoint>());
        f.Video->ForegroundPainter().SetResourceData(f.Media);
        f.Media->IsPaused = c.Paused;
        f.P->SetCurrentSlideNum(2);
        f.Log();
        c.Forward ? f.Slide()->NextBuild() : f.Slide()->PrevBuild();
        EXPECT_EQ(f.Log(), c.Log) << c.Name;
        EXPECT_EQ(f.P->CurrentSlideNum(), c.Current) << c.Name;
    }
}

TEST(CRSlideShowing, AnAutoAdvancingSlideWaitingForTheOperatorRestartsInsteadOfMovingBack) {
    TShowFixture f;
    TktSlide* slide = f.Slide();
    for (int32_t i = 0; i < slide->ElementCount(); ++i)
        slide->Elements(i)->SetPreparedFlag(true);
    slide->SetStylePropertyValue(u"SlideAdvance", u"Action", TktFieldType::Int, TVariant(1));
    f.P->SetCurrentSlideNum(2);
    f.Video->SetHidden(true);           // its medium is not loaded here
    f.P->CalculateProgress(true, true); // its time (none) is over: it waits, the show moves on
    ASSERT_TRUE(slide->WaitingForUserAction());
    f.P->SetCurrentSlideNum(2);
    slide->SetProgress(900);
    const int32_t restarts = slide->RestartCount();
    slide->PrevBuild();
    EXPECT_EQ(f.P->CurrentSlideNum(), 2);
    EXPECT_EQ(slide->RestartCount(), restarts + 1);
    EXPECT_EQ(slide->Progress(), 0);
    EXPECT_FALSE(slide->WaitingForUserAction());
}

TEST(CRSlideShowing, EachElementDecidesWhetherItNeedsItsRenderDataBeforeThePreparation) {
    struct TCase {
        const char* Name;
        TktPresentationDisplayMode Mode;
        bool Hidden;
        bool KeepsData;
    };
    const TCase cases[] = {
        {"shown in a preview", TktPresentationDisplayMode::dmPreview, false, true},
        {"hidden in a preview", TktPresentationDisplayMode::dmPreview, true, false},
        {"hidden on the live main output", TktPresentationDisplayMode::dmLive, true, true},
    };
    for (const TCase& c : cases) {
        TShowFixture f;
        TNullRenderer renderer;
        f.Controller.SetDisplayMode(c.Mode);
        f.Controller.SetRenderer(&renderer);
        f.Video->SetHidden(c.Hidden);
        f.Slide()->InitResourceData();
        EXPECT_EQ(f.Video->ForegroundPainter().ResourceData() != nullptr, c.KeepsData) << c.Name;
        f.Controller.SetRenderer(nullptr);
    }
}
