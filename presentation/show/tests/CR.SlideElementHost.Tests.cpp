#include "base/synchronization/KT.ScopedLocks.h"
#include "base/undo/KT.UndoStack.h"
#include "graphics/context/KT.FilterGaussianBlur.h"
#include "graphics/context/tests/KT.FakeContext.h"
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

namespace {

int64_t IntOf(const TVariant& V) {
    return V.IsEmpty() ? -1 : V.VInt();
}

// A presentation whose slide follows a master slide of its theme, beside a global theme.
struct TChainFixture {
    TktShowController Controller;
    TktPresentation* P;
    TktPresentation* Global;
    TktSlide* GlobalMaster;
    TktSlide* Master;
    TktSlide* Slide;

    TChainFixture() {
        P = Controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
        Global = P->Themes().CreatePresentation(TPresentationKind::Theme);
        Global->SetUID(u"GLOBAL");
        GlobalMaster = Global->CreateSlide();
        GlobalMaster->SetUID(u"MASTER");
        TktPresentation* theme = P->Themes().CreatePresentation(TPresentationKind::PresentationTheme);
        Master = theme->CreateSlide();
        Master->SetUID(u"TITLE_CONTENT");
        Master->ElementList().CreateElement(TktSlideElementType::etText, -1, u"CONTENT");
        Slide = P->CreateSlide();
        Slide->SetMasterSlide(Master);
    }
};

} // namespace

TEST(CRSlideElementHost, AnElementReadsItsMasterSlideTheGlobalThemeAndTheDefaultsThroughItsSlide) {
    TChainFixture f;
    TktSlideElement* masterContent = f.Master->FindElementByUID(u"CONTENT");
    masterContent->SetStylePropertyValue(u"Shadow", u"Offset", TktFieldType::Int, 6);
    TktSlideElement* themeDefault =
        f.GlobalMaster->ElementList().CreateElement(TktSlideElementType::etText, -1, u"DEFAULT");
    themeDefault->SetElementStyleType(TktSlideElementStyleType::estDefault);
    themeDefault->SetStylePropertyValue(u"Reflection", u"Size", TktFieldType::Int, 42);
    PresentationDefaults()
        .Field(u"Border", true, TktFieldType::PropSet)
        ->GetPropSet()
        ->SetPropertyValue(u"Size", TktFieldType::Int, 3);
    TScopeExit restore([] { PresentationDefaults().Remove(u"Border"); });

    TktSlideElement* content = f.Slide->FindElementByUID(u"CONTENT");
    ASSERT_NE(content, nullptr);
    TktSlideElement* loose = f.Slide->ElementList().CreateElement(TktSlideElementType::etText, -1, u"LOOSE");
    IktElementHost* host = content->Host();
    EXPECT_EQ(host->MasterSlideElements(), &f.Master->ElementList());
    EXPECT_EQ(host->MasterSlidePresentationKey(), f.Master->Presentation());
    EXPECT_EQ(host->GlobalThemeSlideElements(u"MASTER"), &f.GlobalMaster->ElementList());
    EXPECT_EQ(f.GlobalMaster->ElementList().Host()->GlobalThemeSlideElements(u"MASTER"), nullptr);
    EXPECT_TRUE(f.Master->ElementList().Host()->IsThemeEdit());
    EXPECT_FALSE(f.GlobalMaster->ElementList().Host()->IsThemeEdit()) << "the global theme has no backups";
    EXPECT_FALSE(host->IsThemeEdit());

    struct {
        TktSlideElement* Element;
        const char16_t* Section;
        const char16_t* Field;
        int64_t Expected;
    } cases[] = {
        {content, u"Shadow", u"Offset", 6},     // the master slide's element of the same uid
        {loose, u"Shadow", u"Offset", -1},      // no master element, nothing set anywhere
        {loose, u"Reflection", u"Size", 42},    // the global theme's default element
        {content, u"Border", u"Size", 3},       // the process-wide defaults
        {masterContent, u"Border", u"Size", 3}, // the same on the theme's own slide
    };
    for (const auto& c : cases)
        EXPECT_EQ(IntOf(c.Element->GetStylePropertyValue(c.Section, c.Field)), c.Expected)
            << std::string(c.Element->UID().begin(), c.Element->UID().end());

    // An own value equal to the master's is not stored; another one is, and wins.
    EXPECT_FALSE(content->SetStylePropertyValue(u"Shadow", u"Offset", TktFieldType::Int, 6));
    EXPECT_TRUE(content->SetStylePropertyValue(u"Shadow", u"Offset", TktFieldType::Int, 8));
    EXPECT_EQ(IntOf(content->GetStylePropertyValue(u"Shadow", u"Offset")), 8);
    // A global theme element resets to the defaults (that theme keeps no backup to reset to).
    themeDefault->ResetStyleSection(u"Reflection");
    EXPECT_EQ(IntOf(themeDefault->GetStylePropertyValue(u"Reflection", u"Size")), -1);
    // Every bracket the write opened is closed again.
    EXPECT_FALSE(f.Slide->IsUpdating());
    EXPECT_FALSE(f.P->IsUpdating());
    EXPECT_FALSE(f.Controller.IsUpdating());
}

TEST(CRSlideElementHost, ElementEditsAreUndoneAndRedoneThroughThePresentationsStack) {
    TChainFixture f;
    auto stack = NewUndoStack(f.P->UndoAwareRef());
    f.P->InitUndoStackInfo(stack);
    TktSlideElement* content = f.Slide->FindElementByUID(u"CONTENT");
    f.Master->FindElementByUID(u"CONTENT")->SetStylePropertyValue(u"Shadow", u"Offset", TktFieldType::Int, 6);
    stack->Clear();

    content->SetStylePropertyValue(u"Shadow", u"Offset", TktFieldType::Int, 9);
    content->SetSelected(true);
    ASSERT_TRUE(stack->CanUndo());
    stack->Undo(); // the selection
    EXPECT_FALSE(content->Selected());
    stack->Undo(); // the style value: the master's shows again
    EXPECT_EQ(IntOf(content->GetStylePropertyValue(u"Shadow", u"Offset")), 6);
    stack->Redo();
    EXPECT_EQ(IntOf(content->GetStylePropertyValue(u"Shadow", u"Offset")), 9);

    // A selected element deleted and brought back comes back selected.
    stack->Redo();
    f.Slide->DeleteElement(f.Slide->IndexOfElementByUID(u"CONTENT"));
    EXPECT_EQ(f.Slide->FindElementByUID(u"CONTENT"), nullptr);
    stack->Undo();
    ASSERT_EQ(f.Slide->FindElementByUID(u"CONTENT"), content);
    EXPECT_TRUE(content->Selected());
    stack->Clear();
}

TEST(CRSlideElementHost, TheSlideAnswersNoticesCaretAndPlaybackOfItsController) {
    TChainFixture f;
    TktSlideElement* content = f.Slide->FindElementByUID(u"CONTENT");
    IktElementHost* host = content->Host();
    host->SetCaretElement(content);
    EXPECT_EQ(f.Controller.CaretElement(), content);
    EXPECT_EQ(host->CaretElement(), content);
    host->SetCaretElement(nullptr);

    host->BeginControllerUpdate();
    EXPECT_TRUE(f.Controller.IsUpdating());
    host->EndControllerUpdate();
    EXPECT_FALSE(f.Controller.IsUpdating());
    host->EndControllerUpdate(); // unbalanced: ignored

    f.Controller.SetDisplayMode(TktPresentationDisplayMode::dmLive);
    f.Controller.SetDisplayType(TktPresentationDisplayType::dtMain);
    EXPECT_TRUE(host->LiveMainOutput());
    f.Controller.SetDisplayType(TktPresentationDisplayType::dtFoldBack);
    EXPECT_FALSE(host->LiveMainOutput());

    const int32_t before = f.Controller.AnimationCounter();
    host->StartAnimation();
    EXPECT_EQ(f.Controller.AnimationCounter(), before + 1);
    host->StopAnimation();
    EXPECT_EQ(f.Controller.AnimationCounter(), before);

    host->SetMessageScrollSpeed(70);
    EXPECT_EQ(f.P->MessageScrollSpeed(), 70);
    EXPECT_EQ(host->MessageScrollSpeed(), 70);
    EXPECT_EQ(host->SlideLevel(), 1);
    EXPECT_EQ(host->PresentationUID(), f.P->UID());
    // The other slides of the same master are its siblings.
    TktSlide* sibling = f.P->CreateSlide();
    sibling->SetMasterSlide(f.Master);
    EXPECT_EQ(host->SiblingSlideElements(), std::vector<TktSlideElementList*>{&sibling->ElementList()});
    EXPECT_EQ(host->DPIHelper(), f.P->DPIHelper());
    const TRect target = f.P->TargetSize();
    EXPECT_EQ(host->TargetSize().X, static_cast<float>(target.Width()));
    // Without a renderer nothing draws outlines.
    float cut = -1;
    EXPECT_EQ(host->CreateOutlineTexture(2, 1, cut), nullptr);
    EXPECT_EQ(host->CreateHandleTexture(9, 0), nullptr);
    EXPECT_EQ(cut, 0);
}

TEST(CRSlideElementHost, TheSlidesOfAControllerShareOneBlurPerContext) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    IktElementHost& first = p->CreateSlide()->ElementHost();
    IktElementHost& second = p->CreateSlide()->ElementHost();
    auto context = TFakeContext::Create();
    ASSERT_TRUE(context->InitContext(nullptr));
    // No context makes no blur, and leaves the blur available for later.
    EXPECT_EQ(first.GaussianBlurFilter(nullptr), nullptr);
    EXPECT_FALSE(TktFilterGaussianBlur::Unavailable());
    const std::shared_ptr<IktContextFilter> blur = first.GaussianBlurFilter(context);
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(second.GaussianBlurFilter(context), blur);
    // A new context (the renderer changed) gets a blur of its own.
    auto other = TFakeContext::Create();
    ASSERT_TRUE(other->InitContext(nullptr));
    const std::shared_ptr<IktContextFilter> otherBlur = second.GaussianBlurFilter(other);
    ASSERT_NE(otherBlur, nullptr);
    EXPECT_NE(otherBlur, blur);
    EXPECT_EQ(first.GaussianBlurFilter(other), otherBlur);
    // A slide out of any controller keeps its own.
    TktPresentation alone(nullptr, TPresentationKind::Presentation);
    IktElementHost& loose = alone.CreateSlide()->ElementHost();
    const std::shared_ptr<IktContextFilter> own = loose.GaussianBlurFilter(context);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, blur);
    EXPECT_EQ(loose.GaussianBlurFilter(context), own);
}
