// The popup control: its form (popup or overlay), border and constraints, first painting and
// loading, height limit on opening, dialog keys and the modal wait.
#include "ui/kit/KT.Forms.h"
#include "ui/kit/KT.MainLoop.h"
#include "ui/kit/KT.Popup.h"
#include "ui/test/KT.ServeEvents.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test starts from a shown 300 x 200 owner with a small target widget inside. The target is a
// child of Owner, which deletes it.
struct TPopupControl : testing::Test {
    TktForm Owner;
    QWidget* Target = nullptr;
    void SetUp() override {
        Owner.setGeometry(100, 100, 300, 200);
        Target = new QWidget(&Owner);
        Target->setGeometry(10, 10, 80, 20);
        Owner.show();
        // The tests compare positions on the screen, so they begin only after the owner has gone
        // through its first showing.
        ServeEventsUntil([&] { return Owner.InitialShown(); });
    }
};

TEST_F(TPopupControl, OpensBelowItsTargetInABorderedPopupFormWithGrownConstraints) {
    TktPopup popup(&Owner);
    popup.setVisible(true); // hidden until opened
    EXPECT_FALSE(popup.isVisible());
    popup.resize(120, 90);
    popup.PlacementTarget = Target;
    // The first two values limit the width to between 50 and 200. The form wraps the content in a
    // border of 1 pixel on each side, so its own limits become 52 and 202.
    popup.Constraints = {50, 200, 0, 0};
    std::vector<std::string> steps;
    popup.OnPopup = [&] { steps.push_back("popup"); };
    popup.OnSetInitialState = [&] { steps.push_back("initial state"); };
    popup.OnStartLoading = [&] { steps.push_back("loading"); };
    popup.Popup();
    auto* form = dynamic_cast<TktPopupForm*>(popup.PopupForm());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Popup(), &popup);
    EXPECT_EQ(TktPopupForm::TopActivePopup(), form);
    // The target is 20 high, so (0, 20) is its lower left corner. The content of 120 x 90 plus 1
    // pixel on each side gives 122 x 92, and the content itself sits at (1, 1).
    EXPECT_EQ(form->geometry(), QRect(Target->mapToGlobal(QPoint(0, 20)), QSize(122, 92)));
    EXPECT_EQ(form->minimumSize(), QSize(52, 0)); // a constraint of 0 stays 0
    EXPECT_EQ(form->maximumWidth(), 202);
    EXPECT_EQ(popup.geometry(), QRect(1, 1, 120, 90));
    EXPECT_TRUE(popup.isVisible());
    // The steps tied to the first painting arrive only while events are served, so the test waits
    // for all three before it compares their order.
    ASSERT_TRUE(ServeEventsUntil([&] { return steps.size() == 3; }));
    EXPECT_EQ(steps, (std::vector<std::string>{"popup", "initial state", "loading"}));
    popup.CloseUp();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(popup.parentWidget(), &Owner); // the content goes back, hidden
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(TktPopupForm::TopActivePopup(), nullptr);
    popup.Popup(); // opens again; the first-painting steps do not repeat
    // The condition is never met, so events are served up to the limit of 50. That gives repeated
    // first-painting steps time to show up; only the "popup" step is added, making 4.
    ServeEventsUntil([] { return false; }, 50);
    EXPECT_EQ(steps.size(), 4u);
    popup.CloseUp();
}

TEST_F(TPopupControl, LimitsItsHeightOnOpeningToTheOwningForm) {
    TktPopup popup(&Owner);
    popup.resize(100, 400);
    popup.PlacementTarget = Target;
    // The two limits are separate settings: this one acts when the popup opens and leaves
    // LimitHeight() off.
    popup.SetLimitHeightOnPopup(true);
    EXPECT_FALSE(popup.LimitHeight());
    EXPECT_TRUE(popup.LimitHeightOnPopup());
    popup.Popup();
    const QRect owner = Owner.geometry();
    // The form ends at the owner's lower edge instead of taking the 400 asked for. With the owner
    // at y 100, the popup opens at 100 + 10 + 20 = 130 and is 300 - 130 = 170 high; the content
    // gets 2 less for the border.
    EXPECT_EQ(popup.PopupForm()->height(), owner.top() + owner.height() - popup.PopupForm()->y());
    EXPECT_EQ(popup.height(), popup.PopupForm()->height() - 2);
    popup.AdjustHeight(500); // LimitHeight is off: not limited
    EXPECT_EQ(popup.PopupForm()->height(), 500);
    popup.SetLimitHeight(true);
    popup.AdjustHeight(500);
    EXPECT_EQ(popup.PopupForm()->height(), owner.top() + owner.height() - popup.PopupForm()->y());
    popup.CloseUp();
}

TEST_F(TPopupControl, DialogKeysReachTheHandlerAndEscapeIsRemembered) {
    TktPopup popup(&Owner);
    popup.resize(50, 50);
    std::vector<int> keys;
    // The key is passed by reference, and setting it to 0 stops any further handling. Down is
    // consumed, so the form stays open. Escape passes through the handler unchanged, after which
    // it closes the form and is remembered.
    popup.OnDialogKey = [&](TktPopup&, int& Key, Qt::KeyboardModifiers) {
        keys.push_back(Key);
        if (Key == Qt::Key_Down)
            Key = 0; // consumed
    };
    popup.Popup();
    auto* form = popup.PopupForm();
    QTest::keyClick(form, Qt::Key_Down);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(popup.EscapeKeyPressed());
    QTest::keyClick(form, Qt::Key_Escape);
    EXPECT_TRUE(popup.EscapeKeyPressed());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(keys, (std::vector<int>{Qt::Key_Down, Qt::Key_Escape}));
}

TEST_F(TPopupControl, AModalPopupWaitsForItsConditionAndCanEndUnshown) {
    TktMainLoopBinding binding;
    TktPopup popup(&Owner);
    popup.resize(50, 50);
    bool timerRan = false;
    // This timer can run only when events are served. The first question comes before that, so at
    // least two are needed to reach the branch that ends the wait.
    QTimer::singleShot(0, [&] { timerRan = true; });
    int asked = 0;
    popup.OnModalCallBack = [&](TktPopup& P, bool& Wait) {
        ++asked;
        EXPECT_FALSE(P.PopupForm()->isVisible());
        // Setting a modal result ends the wait even though the callback still asks to wait, so the
        // form never shows and Popup(true) returns mrAbort.
        if (timerRan) // events are served while it waits
            dynamic_cast<TktPopupForm*>(P.PopupForm())->SetModalResult(mrAbort);
        Wait = true;
    };
    EXPECT_EQ(popup.Popup(true), mrAbort);
    EXPECT_GE(asked, 2);
    EXPECT_FALSE(popup.PopupForm()->isVisible());
    // InModalCallBack gets its answer by asking the form's callback whether to wait. An ordinary
    // form such as Owner is not a popup form and answers false.
    popup.OnModalCallBack = [](TktPopup&, bool& Wait) { Wait = true; };
    EXPECT_TRUE(TktPopupForm::InModalCallBack(popup.PopupForm()));
    EXPECT_FALSE(TktPopupForm::InModalCallBack(&Owner));
    popup.OnModalCallBack = nullptr;
    // With no callback the popup waits on its modal result alone. The timer is started first
    // because Popup(true) does not return until that result is set.
    QTimer::singleShot(10, [&] { dynamic_cast<TktPopupForm*>(popup.PopupForm())->SetModalResult(mrOk); });
    EXPECT_EQ(popup.Popup(true), mrOk);
}

TEST_F(TPopupControl, AnOverlayCoversItsRectangleAndStaysOutOfThePopupList) {
    TktPopup popup(&Owner);
    popup.resize(50, 50);
    popup.Placement = TktPopupPlacement::Absolute;
    popup.PlacementRect = QRect(150, 160, 200, 100);
    popup.Overlay();
    auto* form = popup.PopupForm();
    ASSERT_NE(form, nullptr);
    // An overlay uses another kind of form than a popup does, and that form is not entered among
    // the active popups.
    EXPECT_EQ(dynamic_cast<TktPopupForm*>(form), nullptr);
    EXPECT_EQ(TktPopupForm::TopActivePopup(), nullptr);
    EXPECT_EQ(form->geometry(), QRect(150, 160, 200, 100));
    // The rectangle overrides the 50 x 50 set before; the border takes 2 from each dimension.
    EXPECT_EQ(popup.size(), QSize(198, 98));
    form->SetBoundsF(QRectF(0, 0, 10, 10)); // placed absolutely: other bounds are ignored
    EXPECT_EQ(form->geometry(), QRect(150, 160, 200, 100));
    auto* edit = new QWidget(&popup);
    edit->setFocusPolicy(Qt::StrongFocus);
    edit->show();
    form->SafeSetFocus(edit);
    // SafeSetFocus only arranges the change, so the focus moves once events are served.
    EXPECT_NE(form->focusWidget(), edit); // after the current event
    EXPECT_TRUE(ServeEventsUntil([&] { return form->focusWidget() == edit; }));
    popup.CloseUp();
    EXPECT_FALSE(form->isVisible());
}

} // namespace
