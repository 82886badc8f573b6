// Message alert items and the queue of an output, driven as the output's message element drives
// them: pick, scroll a pass, report it.
#include "presentation/tokens/CR.MessageAlerts.h"

#include "base/test/KT.ServeUntil.h"
#include "base/threading/KT.MainThread.h"
#include "presentation/tokens/CR.Alerts.h"
#include "presentation/tokens/CR.Tokens.h"
#include "presentation/tokens/tests/CR.TokensTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Plays the part of a display element against a message alert queue: GetNextMessage picks a
// message, SetScrolling(true) opens its pass and FinishedScrolling closes it. The fixture makes
// the test's own thread the main thread, gives each test a fresh queue and counts its change
// callbacks in Notices. Run plays whole passes and returns the picked IDs as one string, so an
// expected order reads like "ABA-". Tests that need a pass held open make the same calls by hand.
class CRMessageAlerts : public TServiceClockTest {
protected:
    void SetUp() override {
        TServiceClockTest::SetUp();
        TThread::SetMainThreadID(GetCurrentThreadId());
        Queue = std::make_unique<TktMessageAlerts>();
        Queue->SetOnChanged([this](TktMessageAlerts&) { ++Notices; });
    }
    void TearDown() override {
        // The queue goes first, then the loop runs down calls still pending for the main thread.
        // Both happen while this thread still counts as the main thread, so its ID is cleared only
        // afterwards.
        Queue.reset();
        while (CheckSynchronize(0)) {
        }
        TThread::SetMainThreadID(0);
        TServiceClockTest::TearDown();
    }
    void Add(std::initializer_list<std::pair<const char16_t*, int32_t>> Items) {
        // The empty text is the RTF and the null pointer the token data, so an item is defined by
        // its ID and repeat count alone.
        for (auto [id, repeat] : Items)
            Queue->AddMessageAlert(id, u"", repeat, nullptr);
    }
    // Passes of the output's element: pick, scroll, finish the pass. "-" for no message.
    std::u16string Run(int32_t Passes) {
        std::u16string shown;
        for (int32_t i = 0; i < Passes; ++i) {
            const auto message = Queue->GetNextMessage();
            // The first empty pick ends the run, so at most one "-" appears, and only at the end.
            // A result without it means that all the passes asked for found a message.
            if (!message)
                return shown + u"-";
            shown += message->ID();
            message->SetScrolling(true);
            message->FinishedScrolling();
        }
        return shown;
    }

    std::unique_ptr<TktMessageAlerts> Queue;
    // Adding messages counts too, so a test that looks at one step either brackets the adds or
    // compares with a value taken just before.
    int Notices = 0;
};

TktTokenItem Countdown(const char16_t* UID) {
    TktTokenItem item(UID, u"", u"hh:nn:ss");
    item.TokenType = TktTokenType::ttServiceStart;
    return item;
}

} // namespace

TEST_F(CRMessageAlerts, ItemsEndByTheirPassesTheirEndTokenOrByHand) {
    // A repeat count of -1 makes an item that ends by hand; 2 makes one that ends after two
    // passes.
    Add({{u"manual", -1}, {u"twice", 2}});
    const auto manual = Queue->ItemByID(u"manual");
    const auto twice = Queue->ItemByID(u"twice");
    EXPECT_EQ(manual->ExpirationType(), TktAlertEndType::etManual);
    manual->SetRepeatCount(5);
    EXPECT_EQ(manual->RepeatCount(), 0) << "an item ending by hand keeps its count";
    for (int i = 0; i < 3; ++i)
        manual->FinishedScrolling();
    EXPECT_FALSE(manual->MessageFinished());
    EXPECT_EQ(manual->Caption(), u"manual") << "without RTF the caption is the ID";

    twice->FinishedScrolling();
    EXPECT_FALSE(twice->MessageFinished());
    // Opens the second pass of two and holds it there, the state in which a finish by hand must
    // not show yet.
    twice->SetScrolling(true);
    twice->SetScrollCompleted(false);
    twice->SetMessageFinished(true);
    EXPECT_FALSE(twice->MessageFinished()) << "never finished in the middle of a pass";
    // Takes the request by hand back, so that the finish seen after the next FinishedScrolling
    // comes from the count: two passes of two.
    twice->SetMessageFinished(false);
    twice->FinishedScrolling();
    EXPECT_TRUE(twice->MessageFinished());

    TktAlert alert;
    alert.SetExpirationType(TktAlertEndType::etTimeToken);
    alert.SetEndToken(u"END");
    TktTokenData tokens;
    tokens.AddUpdate(Countdown(u"OTHER"));
    Queue->AddMessageAlert(u"token", alert, &tokens);
    const auto timed = Queue->ItemByID(u"token");
    EXPECT_FALSE(timed->MessageFinished()) << "its end token is not in its token data";
    // Now is Sunday 10:00; the start 09:50 passed within the grace, so the countdown expired.
    ASSERT_TRUE(ServiceClock().AddServiceInterval(DT(2024, 5, 5, 9, 50), DT(2024, 5, 5, 11, 0)));
    tokens.AddUpdate(Countdown(u"END"));
    // Adding under an ID already in the queue puts a new item in its place, told apart from the
    // old one by its instance ID.
    Queue->AddMessageAlert(u"token", alert, &tokens);
    const auto timed2 = Queue->ItemByID(u"token");
    EXPECT_NE(timed2->InstanceID(), timed->InstanceID());
    // Evaluates the item's tokens against the service clock before its end is checked. The start
    // at 09:50 is ten minutes behind the clock's 10:00.
    timed2->TokenData().CheckResourceChanged(u"R");
    EXPECT_TRUE(timed2->MessageFinished());
}

TEST_F(CRMessageAlerts, MessagesRunInTurnAndGoOnceFinished) {
    EXPECT_EQ(Queue->GetNextMessage(), nullptr);
    EXPECT_FALSE(Queue->Showing());
    Add({{u"A", 1}, {u"B", 1}, {u"C", 1}});
    // Three single passes use up A, B and C, and the fourth pick finds nothing. On the main thread
    // the picks also remove what is finished, hence the count of 0.
    EXPECT_EQ(Run(4), u"ABC-");
    EXPECT_EQ(Queue->Count(), 0);
    Add({{u"A", 2}, {u"B", 1}});
    // Messages alternate instead of using up their repeats in a row: A has one pass left after its
    // first, B ends, then A comes round again.
    EXPECT_EQ(Run(4), u"ABA-");
}

TEST_F(CRMessageAlerts, APriorityMessageWaitsForThePassAndRunsUntilItFinishes) {
    Add({{u"A", 5}, {u"B", 2}, {u"C", 5}});
    const auto a = Queue->GetNextMessage();
    a->SetScrolling(true);
    Queue->ItemByID(u"B")->SetPriority(true);
    EXPECT_TRUE(a->Current()) << "A is mid-pass on a showing queue";
    a->FinishedScrolling();
    // B plays both its passes back to back and is done. The turn then goes to A, which has used
    // one of its five passes, and after it to C.
    EXPECT_EQ(Run(4), u"BBAC");
}

TEST_F(CRMessageAlerts, NextMarksTakeOverAtOnceOnlyWhileNothingScrollsOnAShowingQueue) {
    Add({{u"A", 5}, {u"B", 5}, {u"C", 5}});
    Queue->GetNextMessage()->SetScrolling(true);
    Queue->ItemByID(u"C")->SetNext(true);
    EXPECT_TRUE(Queue->ItemByID(u"C")->Next());
    EXPECT_TRUE(Queue->ItemByID(u"A")->Current());
    // Hiding lifts the wait for A's open pass. B then takes over at once, and the mark C was still
    // holding is cleared.
    Queue->SetVisible(false);
    Queue->ItemByID(u"B")->SetNext(true);
    EXPECT_TRUE(Queue->ItemByID(u"B")->Current()) << "a hidden queue switches at once";
    EXPECT_FALSE(Queue->ItemByID(u"C")->Next());
}

TEST_F(CRMessageAlerts, RemovingTheCurrentMessageLetsAScrollingPassEnd) {
    // All three end by hand, so repeat counts play no part in the moves below.
    Add({{u"S", -1}, {u"M", -1}, {u"Z", -1}});
    const auto s = Queue->GetNextMessage();
    s->SetDisplayType(TktAlertDisplayType::dtStatic);
    Queue->RemoveMessageAlert(u"S");
    EXPECT_EQ(Queue->GetNextMessage()->ID(), u"M") << "a static message moves on at the next pick";
    const auto m = Queue->CurrentMessage();
    m->SetScrolling(true);
    Queue->RemoveMessageAlert(u"M");
    // The removed message stays the one picked until its pass is reported finished; only then does
    // Z get its turn.
    EXPECT_EQ(Queue->GetNextMessage(), m) << "a scrolling one ends its pass first";
    m->FinishedScrolling();
    EXPECT_EQ(Queue->GetNextMessage()->ID(), u"Z");
    const int before = Notices;
    // An unknown ID changes nothing and so must raise no notice.
    Queue->RemoveMessageAlert(u"NONE");
    EXPECT_EQ(Notices, before);
}

TEST_F(CRMessageAlerts, ResetCurrentAfterHidingMovesToThePriorityOrNextMessage) {
    Add({{u"A", 1}, {u"B", 5}});
    const auto a = Queue->GetNextMessage();
    a->SetScrolling(true);
    Queue->ItemByID(u"B")->SetNext(true);
    // A's pass is still open, yet the reset does not wait for it as a normal pick would: B, marked
    // as next, becomes current.
    Queue->ResetCurrent();
    EXPECT_EQ(Queue->CurrentMessage()->ID(), u"B");
    Queue->CurrentMessage()->SetScrolling(true);
    Queue->CurrentMessage()->SetMessageFinished(true);
    Queue->ResetCurrent();
    EXPECT_EQ(Queue->CurrentMessage(), nullptr) << "a finished message leaves no current one";
}

TEST_F(CRMessageAlerts, ChangesInsideOneOuterBracketGiveOneNotice) {
    Queue->BeginUpdate();
    // The digits 0 to 9 give ten different IDs, M0 to M9, so ten items are added rather than one
    // replaced ten times.
    for (int i = 0; i < 10; ++i)
        Queue->AddMessageAlert(u"M" + std::u16string(1, static_cast<char16_t>(u'0' + i)), u"", 1, nullptr);
    EXPECT_EQ(Notices, 0);
    Queue->EndUpdate();
    EXPECT_EQ(Notices, 1);
    // The bracket is already closed, so an EndUpdate without its BeginUpdate throws.
    EXPECT_THROW(Queue->EndUpdate(), EKTException);
    int presentation = 0;
    Queue->SetPresentationOnChanged([&](TktMessageAlerts&) { ++presentation; });
    Queue->SetVisible(false);
    // The queue is already hidden, so the second call changes nothing and the presentation
    // callback stays at one.
    Queue->SetVisible(false);
    EXPECT_EQ(presentation, 1);
}

// The element picks on its render thread: the removal of finished messages and the notices wait
// for the main thread.
TEST_F(CRMessageAlerts, PicksOffTheMainThreadLeaveRemovalsAndNoticesToTheMainThread) {
    Add({{u"A", 1}, {u"B", 2}});
    std::u16string shown;
    std::thread render([&] {
        for (int i = 0; i < 2; ++i) {
            const auto message = Queue->GetNextMessage();
            shown += message->ID();
            message->SetScrolling(true);
            message->FinishedScrolling();
        }
    });
    // The render thread writes to shown, so the string is read only after the join.
    render.join();
    EXPECT_EQ(shown, u"AB");
    const int before = Notices;
    EXPECT_EQ(Queue->Count(), 2) << "A waits for the main thread";
    // Serving the main thread lets the removal of A and its notice through, within 5000 ms. B has
    // played one pass of two and stays, which leaves a count of 1.
    EXPECT_TRUE(ServeUntil([&] { return Queue->Count() == 1 && Notices > before; }, 5000));
    EXPECT_EQ(Queue->ItemByID(u"A"), nullptr);
}

// The same type gives the same queue on each call, different types give different queues, and the
// value 3, cast from a plain number, has none.
TEST(CRMessageAlertsOf, OneQueuePerAlertType) {
    EXPECT_NE(MessageAlertsOf(TktAlertType::atLive), nullptr);
    EXPECT_EQ(MessageAlertsOf(TktAlertType::atLive), MessageAlertsOf(TktAlertType::atLive));
    EXPECT_NE(MessageAlertsOf(TktAlertType::atLive), MessageAlertsOf(TktAlertType::atAlt));
    EXPECT_EQ(MessageAlertsOf(static_cast<TktAlertType>(3)), nullptr);
}
