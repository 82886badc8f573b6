#include "base/test/KT.ServiceScope.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Counts the fits and notes how deep the controller's lock was held meanwhile.
struct TLockProbe : IktTextSizeFitter {
    TktShowController* Controller = nullptr;
    int32_t Fits = 0;
    int32_t DepthSeen = -1;
    double FitScale(TktSlideElement&, double) override {
        ++Fits;
        DepthSeen = Controller->LockDepth();
        return 0.5;
    }
};

struct TPrepareFixture {
    TktShowController Controller;
    TktPresentation* P;
    TktSlide* Slide;
    TktSlideElement* Title;
    TServiceScope<IktTextSizeFitter> Fitter{std::make_shared<TLockProbe>()};

    TPrepareFixture() {
        P = Controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
        Slide = P->CreateSlide();
        Title = TktPresentationsLoader::CreateTextElement(Slide->ElementList(), u"TITLE");
        Title->SetForegroundResource(
            TktPresentationsLoader::CreateResource(TktShowResourceType::rtText, u"T"));
        static_cast<TktTextResource*>(Title->ForegroundResource())->Text().SetText(u"Grace");
        Title->SetTextAutoSize(TktElementTextAutoSize::tasText);
        probe().Controller = &Controller;
    }
    TLockProbe& probe() { return static_cast<TLockProbe&>(*Fitter.Service()); }
    std::string Flags() {
        std::string text;
        for (int32_t i = 0; i < Slide->ElementCount(); ++i)
            text += Slide->Elements(i)->PreparedFlag() ? '1' : '0';
        return text;
    }
};

} // namespace

TEST(CRSlidePreparation, EveryElementIsPreparedAndAForcedPreparationStartsOver) {
    TPrepareFixture f;
    f.Controller.Lock();
    f.Slide->PrepareSlide(false);
    // Background, audio and text are ready: without a renderer the text is laid out, with no
    // texture to draw into.
    EXPECT_EQ(f.Flags(), "111");
    EXPECT_EQ(f.probe().Fits, 1);
    EXPECT_EQ(f.probe().DepthSeen, 4) << "inline, the lock stays held (and auto-size takes it thrice)";

    f.Slide->PrepareSlide(false);
    EXPECT_EQ(f.probe().Fits, 1) << "nothing changed for the text";
    f.Slide->SetForcePrepare(true);
    f.Slide->PrepareSlide(false);
    EXPECT_EQ(f.Flags(), "111");
    EXPECT_FALSE(f.Slide->ForcePrepare());
    f.Controller.UnLock();
}

TEST(CRSlidePreparation, OnTheWorkerAutoSizeRunsWithoutTheLockAndAnAbortStopsThePasses) {
    TPrepareFixture f;
    f.Controller.Lock();
    f.Slide->PrepareSlide(true);
    EXPECT_EQ(f.probe().DepthSeen, 3) << "the model lock is left around auto-size, which takes it thrice";
    EXPECT_EQ(f.Controller.LockDepth(), 1) << "and taken again";
    EXPECT_EQ(f.Flags(), "111");

    f.Slide->UnPrepared();
    f.Controller.SetPrepareAborting(true);
    f.Slide->PrepareSlide(true);
    EXPECT_EQ(f.Flags(), "000");
    f.Slide->PrepareSlide(false); // inline preparations do not abort
    EXPECT_EQ(f.Flags(), "111");
    f.Controller.UnLock();
}

TEST(CRSlidePreparation, TheLockIsTakenAgainWhenAutoSizeRaises) {
    struct TRaising : IktTextSizeFitter {
        double FitScale(TktSlideElement&, double) override { throw EKTException(u"no fonts"); }
    };
    TPrepareFixture f;
    TServiceScope<IktTextSizeFitter> raising(std::make_shared<TRaising>());
    f.Controller.Lock();
    EXPECT_THROW(f.Slide->PrepareSlide(true), EKTException);
    EXPECT_EQ(f.Controller.LockDepth(), 1);
    f.Controller.UnLock();
}

TEST(CRSlidePreparation, ThePrepareEventDVDsAndMessageAlerts) {
    TPrepareFixture f;
    EXPECT_FALSE(f.Slide->WaitForPrepareEvent(0));
    f.Slide->PrepareEvent()->SetEvent();
    EXPECT_TRUE(f.Slide->WaitForPrepareEvent(0));
    EXPECT_TRUE(f.Slide->WaitForPrepareEvent(UINT32_MAX)) << "a set event answers at once";

    EXPECT_FALSE(f.Slide->HasDVD());
    f.Slide->CreateElement(TktSlideElementType::etDVD);
    EXPECT_TRUE(f.Slide->HasDVD());

    TktSlideElement* alert =
        TktPresentationsLoader::CreateTextElement(f.Slide->ElementList(), u"MESSAGE_ALERT");
    TktMessageAlerts queue;
    alert->UpdateMessageAlerts(&queue);
    f.Slide->RefereshMessageAlerts();
    EXPECT_EQ(alert->MessageAlerts(), &queue);
    EXPECT_EQ(f.Title->MessageAlerts(), nullptr);
}

TEST(CRSlidePreparation, FoldBackClockAndIntervalTakeTheirTokenFormatsAndEmptyOnesTheirTag) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::FoldBack);
    TktSlide* slide = p->CreateSlide();
    const auto addText = [&](const char16_t* UID, const char16_t* Text) {
        TktSlideElement* e = TktPresentationsLoader::CreateTextElement(slide->ElementList(), UID);
        e->SetForegroundResource(TktPresentationsLoader::CreateResource(TktShowResourceType::rtText, UID));
        static_cast<TktTextResource*>(e->ForegroundResource())->Text().SetText(Text);
        e->SetPreparedFlag(true);
        return e;
    };
    TktSlideElement* clock = addText(u"FOLDBACK_CLOCK", u"");
    TktSlideElement* interval = addText(u"FOLDBACK_SI", u"Time left");
    TktTokenItem clockToken(u"CLOCK"), intervalToken(u"SERVICE_INTERVAL");
    clockToken.Format = intervalToken.Format = u"old";
    p->TokenData().AddUpdate(clockToken);
    p->TokenData().AddUpdate(intervalToken);

    controller.Lock();
    slide->PrepareSlide(false);
    controller.UnLock();
    EXPECT_EQ(p->TokenData().FindTokenItem(u"CLOCK")->Format, u"hh:nn");
    EXPECT_EQ(p->TokenData().FindTokenItem(u"SERVICE_INTERVAL")->Format, u"hh:nn{ss}");
    const auto text = [](TktSlideElement* E) {
        return static_cast<TktTextResource*>(E->ForegroundResource())->Text().Text();
    };
    EXPECT_NE(text(clock), u"") << "the empty clock got its token";
    EXPECT_EQ(static_cast<TktTextResource*>(clock->ForegroundResource())
                  ->Text()
                  .Paragraph(0)
                  .ParagraphAttributes()
                  .GetTemplateStyle(),
              401);
    EXPECT_EQ(text(interval).substr(0, 9), u"Time left") << "text of its own stays";
}
