// Nursery alerts on a steered service clock and a timer clock that moves only when the test moves
// it; the expiry ticks reach the list through the main thread.
#include "presentation/alerts/CR.NurseryAlerts.h"

#include "base/core/KT.DateUtils.h"
#include "base/test/KT.ServeUntil.h"
#include "base/test/KT.TestTimerClock.h"
#include "base/threading/KT.MainThread.h"
#include "presentation/alerts/CR.MessageAlertsPresentation.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/tokens/CR.Clock.h"

#include <gtest/gtest.h>

namespace {

// Two clocks are steered apart: Now decides how much time an ID has left, while TimerClock decides
// when the timer ticks. Shown records the text that reached the controller and Changes counts the
// notices, so a test can tell stored text from shown text.
class CRNurseryAlerts : public testing::Test {
protected:
    void SetUp() override {
        TThread::SetMainThreadID(GetCurrentThreadId());
        // The source reads Now through the fixture, which is why TearDown has to put the system
        // clock back before the fixture goes.
        ServiceClock().SetSource({[this] { return Now; }, [] { return int64_t{0}; }});
        List = std::make_unique<TktNurseryAlerts>();
        List->SetTimerClock(TimerClock);
        List->SetUpdateNurseryAlert([this](TktShowController&, const std::u16string& Text) { Shown = Text; });
        List->SetOnChanged([this](TktNurseryAlerts&) { ++Changes; });
    }
    void TearDown() override {
        // The list goes first, then the queue is served until nothing is left, so calls queued by
        // one test do not run in the next.
        List.reset();
        while (CheckSynchronize(0)) {
        }
        ServiceClock().SetSource(TktClockSource::System());
        TThread::SetMainThreadID(0);
    }
    // The nursery layer's controller with its settings.
    TktShowController& Layer(bool AutoRemove, int32_t Delay) {
        TktPresentation* p =
            Controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
        p->Themes().CreatePresentation(TPresentationKind::Theme)->SetUID(u"GLOBAL");
        p->SetGlobalStylePropertyValue(u"P", u"Nursery_Attributes", u"Auto_Remove", TktFieldType::Boolean,
                                       TVariant(AutoRemove));
        p->SetGlobalStylePropertyValue(u"P", u"Nursery_Attributes", u"Delay", TktFieldType::Int,
                                       TVariant(Delay));
        return Controller;
    }
    void SetTime(uint16_t H, uint16_t N, uint16_t S) {
        // Only the service clock moves here; expired IDs stay listed until a tick or another call
        // that updates the timer.
        Now = EncodeDate(2024, 5, 5) + EncodeTime(H, N, S, 0);
        ServiceClock().SetSource({[this] { return Now; }, [] { return int64_t{0}; }}); // resyncs
    }
    // Moves the timer's clock on until the list changes (a tick), serving the main thread.
    bool AwaitTick() {
        // Every tick that is handled raises OnChanged, so a changed count shows that TimerEvent
        // has run. The count is checked before each further 1000 ms step, and overshooting does no
        // harm because the time left is worked out from Now.
        const int before = Changes;
        return ServeUntil([&] {
            if (Changes != before)
                return true;
            TimerClock->Advance(1000);
            return false;
        });
    }

    TDateTime Now = EncodeDate(2024, 5, 5) + EncodeTime(10, 0, 0, 0);
    std::shared_ptr<TTestTimerClock> TimerClock = std::make_shared<TTestTimerClock>();
    TktShowController Controller;
    std::unique_ptr<TktNurseryAlerts> List;
    std::u16string Shown;
    int Changes = 0;
};

} // namespace

TEST_F(CRNurseryAlerts, IDsShowJoinedInTheOrderTheyWereLastAdded) {
    List->AddNurseryAlert(u"12");
    EXPECT_EQ(List->NurseryText(), u"12");
    EXPECT_EQ(Shown, u"") << "no controller yet: the list only keeps the IDs";
    List->SetShowController(&Layer(false, 60000));
    // Setting the controller only re-arms the timer; this call is what sends the text already
    // collected.
    List->UpdateNurseryText();
    List->AddNurseryAlert(u"7");
    List->AddNurseryAlert(u"31");
    EXPECT_EQ(Shown, u"12, 7, 31");
    // A repeated ID moves to the end instead of appearing twice.
    List->AddNurseryAlert(u"7");
    EXPECT_EQ(Shown, u"12, 31, 7");
    EXPECT_EQ(List->IndexOfID(u"31"), 1);
    EXPECT_EQ(List->IndexOfID(u"3"), -1);
    EXPECT_FALSE(List->TimerActive()) << "without automatic removal IDs stay";
    List->RemoveNurseryAlert(u"12");
    List->RemoveNurseryAlert(u"31");
    List->RemoveNurseryAlert(u"7");
    EXPECT_EQ(Shown, u"");
    // Removing an absent ID returns early, without a notice.
    const int before = Changes;
    List->RemoveNurseryAlert(u"7");
    EXPECT_EQ(Changes, before);
}

TEST_F(CRNurseryAlerts, IDsExpireAfterTheDelayWithTheTimerReArmedForTheRest) {
    List->SetShowController(&Layer(true, 60000));
    EXPECT_EQ(List->Delay(), 60000u);
    List->AddNurseryAlert(u"12");
    EXPECT_EQ(List->TimerInterval(), 60000);
    // At 10:00:30 the ID 12 has 30000 ms left and 7 has the full 60000, so the shared timer takes
    // the smaller value.
    SetTime(10, 0, 30);
    List->AddNurseryAlert(u"7");
    EXPECT_EQ(List->TimerInterval(), 30000);
    // Now 12 has used its 60000 ms and goes at the tick, while 7 has used 30000 and stays.
    SetTime(10, 1, 0);
    ASSERT_TRUE(AwaitTick());
    EXPECT_EQ(Shown, u"7");
    EXPECT_EQ(List->TimerInterval(), 30000) << "re-armed for the remaining time of 7";
    // With 7 expired too, the list is empty and the timer is dropped instead of re-armed.
    SetTime(10, 1, 30);
    ASSERT_TRUE(AwaitTick());
    EXPECT_EQ(Shown, u"");
    EXPECT_FALSE(List->TimerActive());
}

TEST_F(CRNurseryAlerts, ADelayOfZeroRemovesTheIDWithinTheCallThatAddedIt) {
    List->SetShowController(&Layer(true, 0));
    // Elapsed and delay are both 0, so no time is left: UpdateTimer removes the ID before the text
    // is built, and no timer is created.
    List->AddNurseryAlert(u"5");
    EXPECT_EQ(List->Count(), 0);
    EXPECT_EQ(Shown, u"");
    EXPECT_FALSE(List->TimerActive());
}

TEST(CRMessageAlertsPresentation, EnablingHandsTheQueueToTheMessageElements) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    p->Themes().CreatePresentation(TPresentationKind::Theme)->SetUID(u"GLOBAL");
    TktMessageAlerts queue;
    EnablePresentationMessageAlerts(*p, true, &queue);
    EXPECT_TRUE(PresentationMessageAlertsEnabled(*p));
    // Switching off passes null, the case of an output without a queue; only the option itself is
    // checked afterwards.
    EnablePresentationMessageAlerts(*p, false, nullptr);
    EXPECT_FALSE(PresentationMessageAlertsEnabled(*p));
}
