// The kit's widgets under the offscreen platform: the main loop serving the main-thread queue,
// the message hook, the base form's one-time steps, modal callback and paint lock, and popups.
#include "base/threading/KT.MainThread.h"
#include "base/threading/KT.MsgHandle.h"
#include "ui/kit/KT.Forms.h"
#include "ui/kit/KT.MainLoop.h"
#include "ui/kit/KT.MessageHook.h"
#include "ui/kit/KT.Messages.h"
#include "ui/kit/KT.Popup.h"
#include "ui/test/KT.ServeEvents.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs Qt's loop only (no direct CheckSynchronize) until Done, at most Limit ms.
bool RunQtUntil(const std::function<bool()>& Done, int Limit = 5000) {
    // Done is tested again after the loop, so a condition met by the very last round still counts
    // when the time limit has passed too.
    QElapsedTimer clock;
    clock.start();
    while (!Done() && clock.elapsed() < Limit)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return Done();
}

TEST(MainLoopBinding, QtsLoopServesWorkQueuedFromAWorker) {
    // Connects the main-thread queue to Qt's loop and must live for the whole test: RunQtUntil
    // only processes Qt events, so nothing else here would run the queued calls.
    TktMainLoopBinding binding;
    std::atomic<int> order{0};
    int queued = 0, delayed = 0;
    std::thread worker([&] {
        TThread::Queue(nullptr, [&] { queued = ++order; });
        TThread::ForceQueue(
            nullptr, [&] { delayed = ++order; }, 30);
    });
    // After the join both calls are in the queue, and the worker is gone before the checks read
    // the captured locals.
    worker.join();
    // Waiting for the delayed call is enough, as it is due last: the shared counter gives 1 to the
    // plain call and 2 to the one held back 30 ms.
    EXPECT_TRUE(RunQtUntil([&] { return delayed != 0; }));
    EXPECT_EQ(queued, 1);
    EXPECT_EQ(delayed, 2);
}

// A form that records its one-time steps.
class TStepForm : public TktForm {
public:
    std::vector<std::string> Steps;

protected:
    void BeforeShown() override { Steps.push_back("BeforeShown"); }
    void DoInitialShow() override { Steps.push_back("DoInitialShow"); }
    void DoAfterInitialShow() override { Steps.push_back("DoAfterInitialShow"); }
};

TEST(Form, FirstShowStepsRunOnceInOrderAndPaintStaysLockedUntilTheNotice) {
    TStepForm form;
    form.resize(200, 100);
    // The lock is held from construction and outlasts show() itself; only serving events brings
    // the notice that releases it.
    EXPECT_TRUE(form.IsPaintLocked());
    form.show();
    EXPECT_TRUE(form.IsPaintLocked());
    ASSERT_TRUE(ServeEventsUntil([&] { return form.InitialShown(); }));
    EXPECT_FALSE(form.IsPaintLocked());
    // A second show and a repaint request must not repeat any step, so the list checked below
    // still holds three entries.
    form.hide();
    form.show();
    form.update();
    // The condition is never true, so this just serves events for 50 ms, giving a wrongly repeated
    // step time to turn up.
    ServeEventsUntil([] { return false; }, 50);
    EXPECT_EQ(form.Steps, (std::vector<std::string>{"BeforeShown", "DoInitialShow", "DoAfterInitialShow"}));
}

TEST(Form, PaintLockNestsAndAnUnmatchedUnlockLeavesItUsable) {
    TktForm form;
    form.show();
    ASSERT_TRUE(ServeEventsUntil([&] { return form.InitialShown(); }));
    // Two locks need two unlocks. UnLockPaint returns true only for the call that takes the count
    // from 1 to 0, which is also when updates are enabled again.
    form.LockPaint();
    form.LockPaint();
    EXPECT_FALSE(form.updatesEnabled());
    EXPECT_FALSE(form.UnLockPaint());
    EXPECT_TRUE(form.IsPaintLocked());
    EXPECT_TRUE(form.UnLockPaint());
    EXPECT_TRUE(form.updatesEnabled());
    EXPECT_FALSE(form.UnLockPaint()); // unmatched
    // The count stops at 0. If the unmatched call had left it at -1, the next LockPaint would only
    // bring it back to 0 and the form would stay unlocked.
    EXPECT_EQ(form.LockPaintCount(), 0);
    form.LockPaint();
    EXPECT_TRUE(form.IsPaintLocked());
    form.UnLockPaint();
}

TEST(Form, ModalCallBackHoldsTheLoopAndItsResultEndsItUnshown) {
    TktForm form;
    int asked = 0;
    bool timerRan = false;
    // Can fire only if events are served between two calls of the callback, which is what the test
    // wants to see.
    QTimer::singleShot(0, [&] { timerRan = true; });
    // While the timer has not run, Wait keeps ShowModal asking without showing the form. Once it
    // has, the callback sets mrRetry and still leaves Wait true, so a result set here ends the
    // loop whatever Wait says. That takes at least one call before the timer and one after it.
    form.OnModalCallBack = [&](TktForm& Form, bool& Wait) {
        ++asked;
        EXPECT_FALSE(Form.isVisible());
        if (timerRan) // events keep being served while the loop waits
            Form.SetModalResult(mrRetry);
        Wait = true;
    };
    EXPECT_EQ(form.ShowModal(), mrRetry);
    EXPECT_GE(asked, 2);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(TktForm::CurrentForm(), nullptr);
}

TEST(Form, ShowModalReturnsTheResultSetWhileShownAndRestoresTheCurrentForm) {
    TktMainLoopBinding binding; // the posted result arrives through the main-thread queue
    TktForm main;
    // A current form other than null lets the check after the modal run tell restoring the earlier
    // form from merely clearing it.
    TktForm::SetCurrentForm(&main);
    TktForm form;
    TktForm* currentInside = nullptr;
    // ShowModal blocks, so the look at the current form and the result have to come from a timer
    // that its loop serves.
    QTimer::singleShot(10, [&] {
        currentInside = TktForm::CurrentForm();
        form.SafeSetModalResult(mrOk);
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(currentInside, &form);
    EXPECT_EQ(TktForm::CurrentForm(), &main);
    // The current form is static state shared between tests, so it is cleared before the local
    // main goes out of scope.
    TktForm::SetCurrentForm(nullptr);
}

TEST(Form, MovesScaleAndClosingAreAnnounced) {
    TktForm form;
    form.setGeometry(10, 10, 100, 100);
    std::vector<std::string> seen;
    // The channels are shared by all forms, so each handler keeps only the messages that name this
    // form.
    const int moved = TktMessageChannel<TktFormMovedMessage>::Subscribe([&](const auto& M) {
        if (M.Form == &form)
            seen.push_back("moved");
    });
    const int scale = TktMessageChannel<TktScaleChangedMessage>::Subscribe([&](const auto& M) {
        if (M.Form == &form)
            seen.push_back("scale " + std::to_string(int(M.Scale)));
    });
    const int closed = TktMessageChannel<TktAfterFormCloseMessage>::Subscribe([&](const auto& M) {
        if (M.Form == &form)
            seen.push_back("closed");
    });
    form.show();
    // Also drops the scale message of the first show; the fresh form further down checks that one.
    seen.clear();          // placing the window may move it
    form.resize(120, 120); // resizing alone is no move
    // Only x changes, from 10 to 31, which gives the single "moved". The hide and the second show
    // add nothing, and close() adds "closed".
    form.move(31, 10);
    form.hide();
    form.show(); // the same scale: not announced again
    form.close();
    EXPECT_EQ(seen, (std::vector<std::string>{"moved", "closed"}));
    // The handlers capture locals by reference, so they must be gone before the test returns. The
    // checks above are EXPECTs, which carry on after a failure and so always reach these lines.
    TktMessageChannel<TktFormMovedMessage>::Unsubscribe(moved);
    TktMessageChannel<TktScaleChangedMessage>::Unsubscribe(scale);
    TktMessageChannel<TktAfterFormCloseMessage>::Unsubscribe(closed);
    TktForm fresh;
    // Counts without looking at the form, so a second announcement from any form would fail the
    // check too.
    int announced = 0;
    const int id = TktMessageChannel<TktScaleChangedMessage>::Subscribe([&](const auto&) { ++announced; });
    fresh.show();
    EXPECT_EQ(announced, 1);
    TktMessageChannel<TktScaleChangedMessage>::Unsubscribe(id);
}

TEST(Form, SafeSetFocusFocusesAfterTheCurrentEvent) {
    TktForm form;
    auto* a = new QLineEdit(&form);
    auto* b = new QLineEdit(&form);
    b->move(0, 30);
    form.show();
    form.activateWindow();
    a->setFocus();
    form.SafeSetFocus(b);
    // Straight after the call the focus has not moved yet; it arrives only once events are served.
    EXPECT_FALSE(b->hasFocus());
    EXPECT_TRUE(ServeEventsUntil([&] { return b->hasFocus(); }));
}

TEST(MessageHook, SeesKeysAndMouseOfEveryOwnWindowAndCanSwallowThem) {
    QWidget one, two;
    auto* edit = new QLineEdit(&two);
    one.resize(100, 100);
    two.resize(100, 100);
    one.show();
    two.show();
    std::vector<std::pair<QWidget*, int>> keys;
    std::vector<QWidget*> downs;
    // A key click sends a press and a release. Only the press is recorded, but Handled is set for
    // both, so the whole X click is swallowed.
    const int keyId = TktMessageHook::SubscribeKey([&](TktHookMsgKey& Msg) {
        if (Msg.KeyState == TktKeyState::ksDown)
            keys.push_back({Msg.Form, Msg.Key});
        Msg.Handled = Msg.Key == Qt::Key_X; // swallowed
    });
    const int mouseId = TktMessageHook::SubscribeMouse([&](TktHookMsgMouse& Msg) {
        if (Msg.MouseState == TktMouseState::msDown)
            downs.push_back(Msg.Form);
    });
    QTest::keyClick(edit, Qt::Key_A);
    QTest::keyClick(edit, Qt::Key_X);
    QTest::mouseClick(&one, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(2, 2));
    // Both keys went to the line edit, yet the hook names its window. The swallowed X is listed as
    // well, since the hook sees a key before the edit does.
    EXPECT_EQ(keys, (std::vector<std::pair<QWidget*, int>>{{&two, Qt::Key_A}, {&two, Qt::Key_X}}));
    EXPECT_EQ(edit->text(), QString("a"));
    EXPECT_EQ(downs, (std::vector<QWidget*>{&one, &two}));
    TktMessageHook::Unsubscribe(keyId);
    TktMessageHook::Unsubscribe(mouseId);
    EXPECT_EQ(TktMessageHook::SubscriberCount(), 0);
    // The mouse click may have moved the text cursor, so it is put back at the end; otherwise the
    // x could land before the a.
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_X); // no longer swallowed
    EXPECT_EQ(edit->text(), QString("ax"));
}

// Gives each popup test a shown owner at (100, 100) with a button that counts its clicks. The
// button is a child of Owner and is deleted with it.
struct TPopupFixture : testing::Test {
    TktForm Owner;
    QPushButton* Button = nullptr;
    int Clicks = 0;
    void SetUp() override {
        Owner.setGeometry(100, 100, 300, 200);
        Button = new QPushButton("b", &Owner);
        Button->setObjectName("ownerButton");
        Button->setGeometry(10, 150, 80, 30);
        QObject::connect(Button, &QPushButton::clicked, [this] { ++Clicks; });
        Owner.show();
        // The first-show steps are finished here, so they cannot interfere with the popups opened
        // later.
        ServeEventsUntil([&] { return Owner.InitialShown(); });
    }
};

TEST_F(TPopupFixture, ClickIntoTheLowerPopupClosesTheUpperAndAnOutsideClickClosesAllAndStillArrives) {
    TktPopupForm lower(&Owner), upper(&Owner);
    lower.resize(80, 80);
    upper.resize(80, 80);
    // Popup points are screen coordinates. The lower popup covers x 110 to 189 and the upper one
    // starts at 200, so they do not overlap, and the button at y 250 lies below both.
    lower.Popup(QPoint(110, 110));
    upper.Popup(QPoint(200, 110));
    EXPECT_EQ(TktPopupForm::TopActivePopup(), &upper);
    QTest::mouseClick(&lower, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(upper.isVisible());
    EXPECT_TRUE(lower.isVisible());
    EXPECT_EQ(TktPopupForm::TopActivePopup(), &lower);
    QTest::mouseClick(Button, Qt::LeftButton);
    EXPECT_FALSE(lower.isVisible());
    EXPECT_EQ(TktPopupForm::TopActivePopup(), nullptr);
    EXPECT_EQ(Clicks, 1); // the click that closed them was not lost
    // With no popup left open, no hook subscription may remain either.
    EXPECT_EQ(TktMessageHook::SubscriberCount(), 0);
}

TEST_F(TPopupFixture, DeactivationClosesAllButALockedOneAndMovingTheFormClosesToo) {
    TktPopupForm a(&Owner), b(&Owner);
    a.Popup(QPoint(110, 110));
    b.Popup(QPoint(150, 110));
    // The lock is taken while b is on top, yet it keeps a open as well: the first deactivation
    // closes neither.
    ActivePopups().LockActivePopup(); // b shows a dialog of its own
    // Stands in for the application losing activation. sendEvent delivers it before returning, so
    // the checks can follow without serving events.
    QApplicationStateChangeEvent inactive(Qt::ApplicationInactive);
    QCoreApplication::sendEvent(qApp, &inactive);
    EXPECT_TRUE(a.isVisible());
    EXPECT_TRUE(b.isVisible());
    ActivePopups().UnLockActivePopup();
    QCoreApplication::sendEvent(qApp, &inactive);
    EXPECT_FALSE(a.isVisible());
    EXPECT_FALSE(b.isVisible());
    a.Popup(QPoint(110, 110));
    Owner.move(120, 100);
    ServeEventsUntil([&] { return !a.isVisible(); }, 1000);
    EXPECT_FALSE(a.isVisible());
}

TEST_F(TPopupFixture, RefusingPopupStopsClosingAndHeightIsLimitedToTheOwner) {
    TktPopupForm popup(&Owner);
    bool allow = false;
    popup.OnCloseQuery = [&] { return allow; };
    popup.resize(80, 500);
    popup.LimitHeightOnPopup = true;
    popup.Popup(QPoint(110, 250));
    // The owner spans y 100 to 299, and QRect::bottom() is the last row inside, so the height of
    // 500 is cut to 299 + 1 - 250 = 50.
    EXPECT_EQ(popup.height(), Owner.geometry().bottom() + 1 - 250);
    TktPopupForm::CloseActivePopups(nullptr, false, false); // refuses: returns instead of spinning
    EXPECT_TRUE(popup.isVisible());
    allow = true;
    TktPopupForm::CloseActivePopups(nullptr, false, false);
    EXPECT_FALSE(popup.isVisible());
}

TEST_F(TPopupFixture, ModalPopupReturnsItsResultAndEscapeCancels) {
    TktPopupForm popup(&Owner);
    // PopupModal blocks until there is a result, so the timer supplies it from inside the modal
    // loop.
    QTimer::singleShot(10, [&] { popup.SetModalResult(mrYes); });
    EXPECT_EQ(popup.PopupModal(QPoint(110, 110)), mrYes);
    QTimer::singleShot(10, [&] { QTest::keyClick(&popup, Qt::Key_Escape); });
    // The same popup is opened again, so the mrYes of the first run must not carry over into this
    // one.
    EXPECT_EQ(popup.PopupModal(QPoint(110, 110)), mrCancel);
    EXPECT_TRUE(popup.EscapeKeyPressed());
}

} // namespace
