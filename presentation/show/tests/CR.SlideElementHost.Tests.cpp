#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"

#include <gtest/gtest.h>

TEST(CRSlideElementHost, AnElementReachesItsSlidesControllerThroughTheHost) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    TktSlide* slide = p->CreateSlide();
    TktSlideElement* title = TktPresentationsLoader::CreateTextElement(slide->ElementList(), u"TITLE");
    IktElementHost* host = title->Host();
    ASSERT_EQ(host, &slide->ElementHost());
    EXPECT_EQ(host->ShowController(), static_cast<IktShowResourceDataHost*>(&controller));
    EXPECT_EQ(host->ResourceDataList(), &controller.ResourceDataList());
    EXPECT_FALSE(host->HasRenderer());

    controller.SetDisplayMode(TktPresentationDisplayMode::dmEdit);
    EXPECT_TRUE(host->EditMode());
    controller.SetDisplayMode(TktPresentationDisplayMode::dmLive);
    EXPECT_FALSE(host->EditMode());
    controller.SetVolume(40);
    controller.SetMute(true);
    controller.SetPlayStateLow(TktPlayBackState::pbsPlaying);
    EXPECT_EQ(host->ControllerVolume(), 40);
    EXPECT_TRUE(host->ControllerMuted());
    EXPECT_TRUE(host->ControllerPlaying());

    const int32_t before = slide->PlayBackChangeCount();
    host->PlayBackChanged();
    EXPECT_EQ(slide->PlayBackChangeCount(), before + 1);
}

TEST(CRSlideElementHost, ASlideOutOfItsPresentationLeavesItsElementsWithoutController) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    TktSlide* slide = p->CreateSlide();
    TktSlideElement* title = TktPresentationsLoader::CreateTextElement(slide->ElementList(), u"TITLE");
    slide->PrepareForDestroy(); // out of the presentation, kept by the test
    std::unique_ptr<TktSlide> owned(slide);
    EXPECT_EQ(title->Host()->ShowController(), nullptr);
    EXPECT_EQ(title->Host()->ResourceDataList(), nullptr);
    EXPECT_FALSE(title->Host()->EditMode());
    EXPECT_EQ(title->Host()->ControllerVolume(), 100);
}
