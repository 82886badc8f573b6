// The message hook's own rules: event kinds, the captured-button filter, keys offered by hand,
// the leave of a window and window background colours.
#include "ui/kit/KT.MessageHook.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(MessageHook, EventsAreSortedIntoHookKinds) {
    struct TCase {
        QEvent::Type Type;
        TktEventType Expected;
    } cases[] = {
        {QEvent::KeyPress, TktEventType::etKey},
        {QEvent::KeyRelease, TktEventType::etKey},
        {QEvent::MouseButtonPress, TktEventType::etMouse},
        {QEvent::MouseMove, TktEventType::etMouse},
        {QEvent::Leave, TktEventType::etMouse},
        {QEvent::WindowDeactivate, TktEventType::etActivateNC},
        {QEvent::Paint, TktEventType::etNone},
        {QEvent::Resize, TktEventType::etNone},
    };
    for (const auto& c : cases) {
        QEvent event(c.Type);
        EXPECT_EQ(TktMessageHook::GetEventType(event), c.Expected) << c.Type;
    }
    EXPECT_EQ(TktMessageHook::SubscribeOther(TktEventType::etKey, [](TktHookMsgBase&) {}), 0);
    EXPECT_EQ(TktMessageHook::SubscribeOther(TktEventType::etMouse, [](TktHookMsgBase&) {}), 0);
    const int id = TktMessageHook::SubscribeOther(TktEventType::etGetMinMaxInfo, [](TktHookMsgBase&) {});
    EXPECT_NE(id, 0);
    TktMessageHook::UnsubscribeOther(id);
    EXPECT_EQ(TktMessageHook::SubscriberCount(), 0);
}

TEST(MessageHook, ASecondButtonDuringACaptureIsSwallowedDownAndUp) {
    auto msg = [](TktMouseState State, TktMouseButton Button, TktMouseType Type = TktMouseType::mtNorm) {
        TktHookMsgMouse m;
        m.MouseState = State;
        m.Button = Button;
        m.MouseType = Type;
        return m;
    };
    const Qt::MouseButtons both = Qt::LeftButton | Qt::RightButton;
    // The right button goes down while the left one holds a capture: swallowed, and so is its up.
    EXPECT_TRUE(TktMessageHook::FilterCapturedButton(msg(TktMouseState::msDown, TktMouseButton::mbRight),
                                                     both, true));
    EXPECT_EQ(TktMessageHook::SuppressedButtons(), 1u << int(TktMouseButton::mbRight));
    EXPECT_TRUE(TktMessageHook::FilterCapturedButton(msg(TktMouseState::msUp, TktMouseButton::mbRight),
                                                     Qt::LeftButton, true));
    EXPECT_EQ(TktMessageHook::SuppressedButtons(), 0u);
    // The left button's own up still arrives.
    EXPECT_FALSE(
        TktMessageHook::FilterCapturedButton(msg(TktMouseState::msUp, TktMouseButton::mbLeft), {}, true));
    // Without a capture, with one button, or outside the client area nothing is swallowed.
    EXPECT_FALSE(TktMessageHook::FilterCapturedButton(msg(TktMouseState::msDown, TktMouseButton::mbRight),
                                                      both, false));
    EXPECT_FALSE(TktMessageHook::FilterCapturedButton(msg(TktMouseState::msDown, TktMouseButton::mbRight),
                                                      Qt::RightButton, true));
    EXPECT_FALSE(TktMessageHook::FilterCapturedButton(
        msg(TktMouseState::msDown, TktMouseButton::mbRight, TktMouseType::mtNC), both, true));
    // A button-down that passes forgets what was suppressed.
    EXPECT_TRUE(TktMessageHook::FilterCapturedButton(msg(TktMouseState::msDown, TktMouseButton::mbMiddle),
                                                     Qt::LeftButton | Qt::MiddleButton, true));
    EXPECT_FALSE(TktMessageHook::FilterCapturedButton(msg(TktMouseState::msDown, TktMouseButton::mbLeft),
                                                      Qt::LeftButton, true));
    EXPECT_EQ(TktMessageHook::SuppressedButtons(), 0u);
}

TEST(MessageHook, KeysOfferedByHandAndTheLeaveOfAWindowReachSubscribers) {
    QWidget form;
    form.show();
    std::vector<std::string> seen;
    const int keys = TktMessageHook::SubscribeKey([&](TktHookMsgKey& Msg) {
        seen.push_back(Msg.KeyType == TktKeyType::ktSys ? "sys key" : "key");
        Msg.Handled = Msg.Key == 'Q';
    });
    const int mouse = TktMessageHook::SubscribeMouse([&](TktHookMsgMouse& Msg) {
        if (Msg.MouseState == TktMouseState::msExit && Msg.FormPos == QPointF(-1, -1) && Msg.Form == &form)
            seen.push_back("exit");
    });
    EXPECT_TRUE(
        TktMessageHook::ProcessMessageKey(&form, TktKeyType::ktNorm, TktKeyState::ksDown, 'A', u'a', 0));
    EXPECT_FALSE(TktMessageHook::ProcessMessageKey(&form, TktKeyType::ktSys, TktKeyState::ksDown, 'Q', 0, 0));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&form, &leave);
    EXPECT_EQ(seen, (std::vector<std::string>{"key", "sys key", "exit"}));
    TktMessageHook::UnsubscribeKey(keys);
    TktMessageHook::UnsubscribeMouse(mouse);
}

// One press as the window system hands it over: Qt builds each such event in the same place on
// the stack, so consecutive presses share an address; their times differ.
void Press(QWidget* Widget, quint64 Timestamp) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), Widget->mapToGlobal(QPointF(20, 20)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    press.setTimestamp(Timestamp);
    QApplication::sendEvent(Widget, &press);
}

// A popup's outside click: the popup closes on the press (its subscription goes with it) and
// opens again. The next press still arrives, and a press that goes up from a child to its
// parent arrives once.
TEST(MessageHook, APressAfterAPopupWasReopenedArrivesAndAPropagatedOneOnce) {
    QWidget form;
    form.resize(100, 100);
    QWidget child(&form); // ignores presses: they go up to the form
    child.setGeometry(10, 10, 50, 50);
    form.show();
    int downs = 0;
    int popup = 0;
    quint64 time = 1000;
    for (int round = 1; round <= 3; ++round) {
        popup = TktMessageHook::SubscribeMouse([&](TktHookMsgMouse& Msg) {
            if (Msg.MouseState != TktMouseState::msDown)
                return;
            ++downs;
            TktMessageHook::UnsubscribeMouse(popup); // an outside click closes it
        });
        Press(&child, time += 500);
        EXPECT_EQ(downs, round);
    }
    EXPECT_EQ(TktMessageHook::SubscriberCount(), 0);
    const int counting = TktMessageHook::SubscribeMouse([&](TktHookMsgMouse& Msg) {
        if (Msg.MouseState == TktMouseState::msDown)
            ++downs;
    });
    Press(&child, time += 500);
    EXPECT_EQ(downs, 4); // once, not once per widget it passed
    QTest::mouseClick(&child, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(downs, 5);
    TktMessageHook::UnsubscribeMouse(counting);
}

TEST(MessageHook, WindowsTakeTheirOwnBackgroundOrTheDefault) {
    QWidget own, other;
    SetFormBackgroundColor(&other, 0xFF102030, false); // the default
    SetFormBackgroundColor(&own, 0xFF405060, true);
    EXPECT_EQ(own.palette().color(QPalette::Window).rgba(), 0xFF405060u);
    EXPECT_EQ(other.palette().color(QPalette::Window).rgba(), 0xFF102030u);
    ForgetWindowBackground(&own); // back to the default
    EXPECT_EQ(own.palette().color(QPalette::Window).rgba(), 0xFF102030u);
}

} // namespace
