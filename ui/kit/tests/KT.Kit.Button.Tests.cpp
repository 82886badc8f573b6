// Buttons: the state table, radio and hover groups, auto-repeat and painting in the style's
// colours.
#include "base/core/KT.Services.h"
#include "base/ui/KT.InterfaceColorType.h"
#include "ui/kit/KT.Button.h"
#include "ui/kit/KT.ButtonStates.h"
#include "ui/test/KT.ServeEvents.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(ButtonStates, FollowMouseSelectionAndFocus) {
    struct TCase {
        TktButtonInput In;
        TktStyleState Expected;
    };
    const TCase cases[] = {
        {{false, false, false, false, false}, TktStyleState::Normal},
        {{true, false, false, false, false}, TktStyleState::Hot},
        {{true, true, false, false, false},
         TktStyleState::HotSelected}, // pressed counts as selected without sticky
        {{true, true, false, true, false}, TktStyleState::HotDown},
        {{false, true, false, true, false}, TktStyleState::Normal}, // pressed but dragged out
        {{true, false, true, true, false}, TktStyleState::HotSelected},
        {{false, false, true, true, false}, TktStyleState::Selected},
        {{false, false, false, false, true}, TktStyleState::Focused},
        {{false, false, true, true, true}, TktStyleState::Selected},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ButtonStyleState(ButtonStates(cases[i].In)), cases[i].Expected) << "case " << i;
}

TEST(Button, RadioGroupKeepsOneSelectedAndClicksToggleSticky) {
    QWidget panel;
    TktButton a(&panel), b(&panel), c(&panel);
    for (TktButton* button : {&a, &b, &c}) {
        button->SetStaysSelected(true);
        button->resize(40, 20);
    }
    a.SetGroupName(" 1 ");
    b.SetGroupName("1");
    c.SetGroupName("0"); // no group
    int changes = 0;
    b.OnChange = [&](TktCustomButton&) { ++changes; };
    a.SetIsSelected(true);
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_TRUE(b.IsSelected());
    EXPECT_FALSE(a.IsSelected());
    b.SetIsSelected(false); // the group keeps one
    EXPECT_TRUE(b.IsSelected());
    b.AllowAllUnSelected = true;
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_FALSE(b.IsSelected());
    EXPECT_EQ(changes, 2);
    c.SetIsSelected(true);
    c.SetIsSelected(false);
    EXPECT_FALSE(c.IsSelected());
    EXPECT_FALSE(TktCustomButton::IsValidGroupName(" -1"));
}

TEST(Button, HoverGroupLightsUpTogether) {
    QWidget panel;
    TktSpeedButton a(&panel), b(&panel), other(&panel);
    a.SetMouseGroup("g");
    b.SetMouseGroup("g");
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&a, &enter);
    EXPECT_TRUE(b.States().IsHot);
    EXPECT_FALSE(other.States().IsHot);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&a, &leave);
    EXPECT_FALSE(b.States().IsHot);
    EXPECT_EQ(b.focusPolicy(), Qt::NoFocus);
    a.setText("a text wider than the least width of a button");
    EXPECT_GT(a.sizeHint().width(), 80); // layouts give it room
    EXPECT_GE(b.sizeHint().width(), 80);
}

TEST(Button, RepeatClickRepeatsWhileHeld) {
    TktButton button;
    button.resize(40, 20);
    button.show();
    button.SetRepeatClick(true);
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_TRUE(ServeEventsUntil([&] { return clicks >= 3; }, 5000));
    QTest::mouseRelease(&button, Qt::LeftButton);
}

TEST(Button, PaintsItsFillFromTheStyleInBothInterfaceColours) {
    auto old = KTServices::Exchange(std::make_shared<TktInterfaceColorState>());
    TktButton button;
    button.resize(60, 24);
    const auto fillAt = [&] { return button.grab().toImage().pixel(30, 3); };
    EXPECT_EQ(fillAt(), TktStyleResource::GetColor(u"kt.button.bk.clr", u""));
    SetInterfaceColor(TktInterfaceColorType::icDark);
    EXPECT_EQ(fillAt(), TktStyleResource::GetColor(u"kt.button.bk.clr", u""));
    EXPECT_EQ(fillAt(), 0xFF3C3C3Cu);
    KTServices::Exchange(old);
}

} // namespace
