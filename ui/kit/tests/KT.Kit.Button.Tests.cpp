// Buttons: the state table, radio and hover groups, auto-repeat and painting in the style's
// colours.
#include "base/core/KT.Services.h"
#include "base/ui/KT.InterfaceColorType.h"
#include "ui/kit/KT.Button.h"
#include "ui/kit/KT.ButtonStates.h"
#include "ui/test/KT.ServeEvents.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(ButtonStates, FollowMouseSelectionAndFocus) {
    struct TCase {
        TktButtonInput In;
        TktStyleState Expected;
    };
    // The five inputs are, in order: mouse over, pressed, selected, stays selected and focused.
    // Focus is the weakest: it shows on an otherwise idle button, and the last case has Selected
    // win over it. A press shows just while the mouse is over the button, as HotDown on a sticky
    // button and HotSelected on others.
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
    // Group names are compared after trimming, so " 1 " and "1" make one group and selecting b
    // clears a.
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
    // A press soon after a release is swallowed, so without this wait the second click would do
    // nothing and the test would fail for the wrong reason.
    ASSERT_TRUE(ServeEventsUntil([&] { return !b.IsMouseDownSuppressed(); }, 2000));
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_FALSE(b.IsSelected());
    // One change for the click that selected b and one for the click that cleared it. The refused
    // SetIsSelected(false) in between does not count.
    EXPECT_EQ(changes, 2);
    // Outside a group nothing has to stay selected, so c can be cleared without
    // AllowAllUnSelected.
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
    // The enter and leave events are sent by hand, so the test needs neither a shown window nor
    // the real pointer. They go to a alone; b changes through the shared group name.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&a, &enter);
    EXPECT_TRUE(b.States().IsHot);
    EXPECT_FALSE(other.States().IsHot);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&a, &leave);
    EXPECT_FALSE(b.States().IsHot);
    EXPECT_EQ(b.focusPolicy(), Qt::NoFocus);
    // 80 is the least width of the size hint: the long caption pushes a above it, while b stays at
    // or over it with no caption set.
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
    // A plain click is counted at the release. The button is still down during the wait, so the
    // clicks seen there come from the repeat timer, which needs the event loop to run.
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_TRUE(ServeEventsUntil([&] { return clicks >= 3; }, 5000));
    QTest::mouseRelease(&button, Qt::LeftButton);
}

// Qt sends no leave while the button holds the mouse: the position says where the pointer is.
TEST(Button, RepeatClickStopsWhenThePointerLeavesWhileHeldAndResumesInside) {
    QWidget window;
    // The window has to be larger than the button so that the pointer can leave one without
    // leaving the other. The point (120, 60) of the button is (130, 70) in the window, inside its
    // 200 × 100 but outside the button's 40 × 20.
    window.resize(200, 100);
    TktButton button(&window);
    button.setGeometry(10, 10, 40, 20);
    window.show();
    button.SetRepeatClick(true);
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    QTest::mouseMove(&button, QPoint(20, 10)); // the pointer comes in first, as a user's does
    ASSERT_TRUE(ServeEventsUntil([&] { return button.IsMouseOver(); }, 5000));
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(20, 10), 1000); // no double click
    ASSERT_TRUE(ServeEventsUntil([&] { return clicks >= 1; }, 5000));
    QTest::mouseMove(&button, QPoint(120, 60)); // outside, the button still held
    EXPECT_FALSE(button.IsMouseOver());
    // Any number of repeats may have fired by now, so the test compares with this count and not
    // with a fixed one.
    const int atLeave = clicks;
    QTest::qWait(700); // longer than the first delay and many repeats
    EXPECT_EQ(clicks, atLeave);
    // Coming back inside resumes the repeat without a new press, as the mouse button was held
    // throughout.
    QTest::mouseMove(&button, QPoint(20, 10));
    EXPECT_TRUE(button.IsMouseOver());
    EXPECT_TRUE(ServeEventsUntil([&] { return clicks > atLeave; }, 5000));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(20, 10));
}

TEST(Button, PaintsItsFillFromTheStyleInBothInterfaceColours) {
    // SetInterfaceColor changes the shared state, so the test works on a fresh one and puts the
    // old one back at the end.
    auto old = KTServices::Exchange(std::make_shared<TktInterfaceColorState>());
    TktButton button;
    button.resize(60, 24);
    // grab() paints the widget without showing it. The pixel is halfway across the 60 wide button
    // and three rows below its top edge, on the fill.
    const auto fillAt = [&] { return button.grab().toImage().pixel(30, 3); };
    EXPECT_EQ(fillAt(), TktStyleResource::GetColor(u"kt.button.bk.clr", u""));
    SetInterfaceColor(TktInterfaceColorType::icDark);
    EXPECT_EQ(fillAt(), TktStyleResource::GetColor(u"kt.button.bk.clr", u""));
    // The check before this one compares two lookups that would agree even if the switch had no
    // effect. The fixed colour proves that the dark scheme is really in use.
    EXPECT_EQ(fillAt(), 0xFF3C3C3Cu);
    KTServices::Exchange(old);
}

TEST(Button, APressRightAfterAReleaseAndADoubleClickDoNotPress) {
    TktButton button;
    button.resize(40, 20);
    button.show();
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(&button, Qt::LeftButton);
    // The release starts the time in which presses are ignored, so this holds right after the
    // click.
    EXPECT_TRUE(button.IsMouseDownSuppressed());
    QTest::mouseClick(&button, Qt::LeftButton); // within 250 ms: swallowed
    EXPECT_EQ(clicks, 1);
    ASSERT_TRUE(ServeEventsUntil([&] { return !button.IsMouseDownSuppressed(); }, 2000));
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseDClick(&button, Qt::LeftButton); // a double click's second press
    QTest::mouseRelease(&button, Qt::LeftButton);
    // One click came from the first mouseClick and one from the click after the wait. The
    // swallowed click and the double click add none.
    EXPECT_EQ(clicks, 2); // did not press again
}

TEST(Button, GroupNamesAreTrimmedNumbersAndSelectionWaitsForStaysSelected) {
    TktSpeedButton button;
    // Trimming applies to names that are numbers: " 12 " becomes "12", while " tabs " keeps its
    // spaces.
    button.SetGroupName(" 12 ");
    EXPECT_EQ(button.GroupName(), QString("12"));
    button.SetGroupName(" tabs ");
    EXPECT_EQ(button.GroupName(), QString(" tabs ")); // not a number: as given
    EXPECT_TRUE(button.GroupNameStored());
    // A selection set before SetStaysSelected is held back and applied once the button is sticky,
    // so the two setters may be called in either order.
    button.SetIsSelected(true); // not sticky yet: remembered
    EXPECT_FALSE(button.IsSelected());
    button.SetStaysSelected(true);
    EXPECT_TRUE(button.IsSelected());
    EXPECT_TRUE(button.IsChecked());
    EXPECT_FALSE(button.CanFocus());
    QWidget options;
    TktSpeedButton first(&options), second(&options);
    first.SetStaysSelected(true);
    second.SetStaysSelected(true);
    // The helper finds the child by its "Tag" property. The buttons have no group name here, so
    // first stays unselected simply because it was not picked.
    second.setProperty("Tag", 7);
    SelectChildButtonByTag(&options, 7);
    EXPECT_TRUE(second.IsSelected());
    EXPECT_FALSE(first.IsSelected());
}

TEST(Button, TriggersAnnounceChangedStatesOnceAndFollowThePressedLock) {
    QWidget panel;
    TktSpeedButton outer(&panel);
    outer.resize(100, 40);
    // inner is a child of outer, not a sibling, so that hovering outer also reaches inner as
    // IsParentHot.
    TktSpeedButton inner(&outer);
    std::vector<std::string> seen;
    outer.OnTrigger = [&](TktCustomButton&, const char* Trigger, bool Value) {
        seen.push_back(std::string(Trigger) + (Value ? "=true" : "=false"));
    };
    std::vector<std::string> innerSeen;
    inner.OnTrigger = [&](TktCustomButton&, const char* Trigger, bool Value) {
        // inner reports its own states through the same callback; the filter keeps just the one
        // that follows the parent.
        if (std::string(Trigger) == "IsParentHot")
            innerSeen.push_back(Value ? "parent hot" : "parent cold");
    };
    outer.UpdateTriggers(); // the first time: every true state once
    EXPECT_EQ(seen, (std::vector<std::string>{"IsNormal=true"}));
    seen.clear();
    outer.UpdateTriggers();
    EXPECT_TRUE(seen.empty());
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&outer, &enter);
    // The state that ends is announced before the one that begins, so a listener handling them in
    // order finishes on the new state.
    EXPECT_EQ(seen, (std::vector<std::string>{"IsNormal=false", "IsHot=true"}));
    EXPECT_EQ(innerSeen, (std::vector<std::string>{"parent hot"}));
    EXPECT_TRUE(inner.IsParentHot());
    seen.clear();
    outer.PressedLockEnter(); // drawn pressed; the pressed trigger itself is not announced
    EXPECT_TRUE(outer.GetIsPressed());
    EXPECT_TRUE(outer.GetIsHotSelected());
    // A pressed button that is not sticky counts as selected, so the lock turns IsSelected and
    // IsChecked on. With the mouse over it, IsHot then gives way to IsHotSelected.
    EXPECT_EQ(seen, (std::vector<std::string>{"IsSelected=true", "IsChecked=true", "IsHot=false",
                                              "IsHotSelected=true"}));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&outer, &leave);
    EXPECT_TRUE(outer.IsMouseOver()); // the lock keeps the hover
    outer.PressedLockLeave();
    EXPECT_FALSE(outer.GetIsPressed());
    // The leave event was held back by the lock and not lost: PressedLockLeave looks at the mouse
    // again, and both the hover and the pressed look end together.
    EXPECT_FALSE(outer.IsMouseOver()); // released where the mouse is not
    EXPECT_TRUE(outer.GetIsNormal());
}

TEST(Button, HoverGroupRectCoversTheGroupOneWiderAndTaller) {
    QWidget panel;
    TktSpeedButton a(&panel), b(&panel), c(&panel);
    a.setGeometry(0, 0, 30, 20);
    b.setGeometry(30, 0, 40, 20);
    c.setGeometry(0, 50, 10, 10);
    // a joins while it is the only member. Its rectangle must grow when b joins later, which the
    // check on a below covers.
    a.SetMouseGroup("G");
    b.SetMouseGroup("g"); // names compare ignoring case
    // Group rectangles are in screen coordinates, so the expected ones start from the panel's own
    // position on the screen.
    const QPoint origin = panel.mapToGlobal(QPoint(0, 0));
    // a spans x 0 to 30 and b 30 to 70, together 70 × 20, and one more each way makes 71 × 21. c
    // is in no group and gets its plain 10 × 10 without the extra.
    EXPECT_EQ(a.MouseGroupRect(), QRect(origin, QSize(71, 21)));
    EXPECT_EQ(b.MouseGroupRect(), QRect(origin, QSize(71, 21))); // stored by the set message
    EXPECT_EQ(c.MouseGroupRect(), QRect(origin + QPoint(0, 50), QSize(10, 10)));
    EXPECT_EQ(a.GlyphDims(), QPoint(0, 0));
}

TEST(Button, DefaultAndCancelKeysClickFromAnywhereInTheWindowAndSpacePresses) {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* ok = new TktButton(&window);
    auto* cancel = new TktButton(&window);
    ok->SetDefault(true);
    cancel->SetCancel(true);
    std::vector<std::string> clicked;
    QObject::connect(ok, &QAbstractButton::clicked, [&] { clicked.push_back("ok"); });
    QObject::connect(cancel, &QAbstractButton::clicked, [&] { clicked.push_back("cancel"); });
    window.show();
    // The edit holds the focus while Return and Escape are typed, so the buttons get their clicks
    // through the window and not as the focused widget.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Escape);
    cancel->setFocus();
    ASSERT_TRUE(ServeEventsUntil([&] { return !ok->IsMouseDownSuppressed(); }, 2000));
    QTest::keyClick(cancel, Qt::Key_Space);
    // ok is clicked once by Return. cancel is clicked twice, by Escape from the edit and then by
    // Space while it has the focus itself.
    EXPECT_EQ(clicked, (std::vector<std::string>{"ok", "cancel", "cancel"}));
}

TEST(Button, TheDropDownMenuOpensBelowTheButtonWhileItStaysPressed) {
    QWidget window;
    auto* button = new TktButton(&window);
    button->setGeometry(10, 10, 60, 20);
    QMenu menu;
    menu.addAction("one");
    button->SetDropDownMenu(&menu);
    window.show();
    bool pressedWhileOpen = false;
    QPoint menuAt;
    int selects = 0;
    button->OnSelect = [&](TktCustomButton&) { ++selects; };
    // The timer has to be set before the click: mouseClick does not return until the menu is
    // closed, and the timer fires inside that wait. It notes the state while the menu is open and
    // then closes it, which lets the click return.
    QTimer::singleShot(20, [&] {
        pressedWhileOpen = button->IsPressedLocked();
        menuAt = menu.pos();
        menu.close();
    });
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(selects, 1);
    EXPECT_TRUE(pressedWhileOpen);
    // The menu opens at the button's lower left corner: the button is 20 high, so that is (0, 20)
    // in its own coordinates wherever the click was.
    EXPECT_EQ(menuAt, button->mapToGlobal(QPoint(0, 20)));
    EXPECT_FALSE(button->IsPressedLocked());
}

TEST(Button, AnActionLendsItsStateTakesTheSelectionAndFixesTheGroupToNumbers) {
    QWidget panel;
    TktSpeedButton button(&panel);
    button.resize(40, 20);
    button.SetStaysSelected(true);
    QAction action("&Bold");
    action.setCheckable(true);
    action.setChecked(true);
    // The action is set up completely before SetAction, which takes over its text without the
    // ampersand, its checked state, and its GroupIndex as the group name "3".
    action.setProperty("GroupIndex", 3);
    int triggered = 0;
    QObject::connect(&action, &QAction::triggered, [&] { ++triggered; });
    button.SetAction(&action);
    EXPECT_EQ(button.text(), QString("Bold"));
    EXPECT_TRUE(button.IsChecked());
    EXPECT_EQ(button.GroupName(), QString("3"));
    action.setEnabled(false);
    EXPECT_FALSE(button.isEnabled());
    action.setEnabled(true);
    // The action put the button into group 3, which would refuse to clear its last selected
    // button.
    button.AllowAllUnSelected = true;
    button.SetIsSelected(false); // the selection writes the action's checked state
    EXPECT_FALSE(action.isChecked());
    QTest::mouseClick(&button, Qt::LeftButton);
    // The click both selects the button and triggers a checkable action. If each toggled the
    // checked state, the two would cancel out, so the test expects one trigger and a state that
    // stays checked.
    EXPECT_EQ(triggered, 1);
    EXPECT_TRUE(button.IsSelected());
    EXPECT_TRUE(action.isChecked()); // the click's selection, not toggled back
    // The link works in this direction too: the name is trimmed and written to the action as the
    // number 5. The refused name below throws and leaves the group at 5.
    button.SetGroupName(" 5 ");
    EXPECT_EQ(action.property("GroupIndex").toInt(), 5);
    EXPECT_THROW(button.SetGroupName("tabs"), EComponentError); // an action's group is a number
    EXPECT_EQ(button.GroupName(), QString("5"));
}

TEST(Button, APictureHelpersPictureTakesItsNaturalSizeUnlessScaled) {
    auto old = KTServices::Exchange(std::make_shared<TktImageCollectionList>());
    auto icons = std::make_shared<TktImageCollection>(u"icons");
    icons->Add({u"wide",
                {R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="12">)"
                 R"(<rect width="24" height="12" fill="#000"/></svg>)",
                 {}}});
    ImageCollections().Register(icons);
    TktButton button;
    button.resize(100, 24);
    // The icon size differs from the picture's 24 × 12 on purpose, so the checks can tell which of
    // the two is used.
    button.setIconSize(QSize(16, 16));
    EXPECT_TRUE(button.GlyphSize().isEmpty());
    button.PictureHelper().SetPicture(u"icons", u"wide");
    EXPECT_EQ(button.GlyphSize(), QSize(24, 12)); // the change reached the button
    EXPECT_EQ(button.GlyphDims(), QPoint(24, 12));
    // Of the 29 pixels, 24 are the picture's width. LayoutWidth measures the contents and not the
    // button, which is 100 wide here.
    EXPECT_EQ(button.LayoutWidth(), button.fontMetrics().horizontalAdvance(button.text()) + 29);
    const QImage shot = button.grab().toImage();
    // The contents start 6 from the left edge and the picture is 24 wide, so 6 + 12 is its middle;
    // row 12 is the middle of the 24 high button.
    EXPECT_EQ(qAlpha(shot.pixel(6 + 12, 12)), 255); // the picture sits left in the button
    button.PictureHelper().ScaleSize = true;
    // ScaleSize is a plain field, so setting it tells the button nothing and UpdateGlyph has to be
    // called. The glyph then takes the whole 16 × 16 icon size although the picture is twice as
    // wide as high.
    button.UpdateGlyph();
    EXPECT_EQ(button.GlyphSize(), QSize(16, 16));
    KTServices::Exchange(old);
}

TEST(Button, TheTextAlignmentPlacesPictureAndTextAsOneGroup) {
    TktButton button;
    button.setText("OK");
    button.resize(200, 40);
    const int width = button.LayoutWidth();
    // The area is the button less 6 at the left and right and 2 at the top and bottom: 200 - 12 =
    // 188 and 40 - 4 = 36.
    EXPECT_EQ(button.LayoutMainRect(), QRect(6, 2, 188, 36)); // centred both ways: the whole area
    // Left alignment starts at 6, right alignment ends at 200 - 6 = 194, and centring halves what
    // the contents leave of the 188. Aligned in either direction, the rectangle shrinks to the
    // contents' width, unlike the fully centred case above.
    struct TCase {
        Qt::Alignment Align;
        int X;
    } cases[] = {{Qt::AlignLeft | Qt::AlignTop, 6},
                 {Qt::AlignRight | Qt::AlignVCenter, 194 - width},
                 {Qt::AlignHCenter | Qt::AlignBottom, 6 + (188 - width) / 2}};
    for (const auto& c : cases) {
        button.SetTextAlign(c.Align);
        EXPECT_EQ(button.LayoutMainRect().x(), c.X) << int(c.Align);
        EXPECT_EQ(button.LayoutMainRect().width(), width);
    }
    const int h = button.LayoutMainRect().height();
    // QRect's bottom() is the last row inside the rectangle, so an area from 2 with 36 rows ends
    // at 2 + 36 - 1 = 37.
    EXPECT_EQ(button.LayoutMainRect().bottom(), 37); // bottom-aligned
    button.SetTextAlign(Qt::AlignLeft | Qt::AlignTop);
    EXPECT_EQ(button.LayoutMainRect(), QRect(6, 2, width, h));
    button.resize(300, 40); // realigned with the size
    button.SetTextAlign(Qt::AlignRight | Qt::AlignTop);
    // right() is inclusive as well: 300 - 6 - 1 = 293. A rectangle left over from the width of 200
    // would give 193.
    EXPECT_EQ(button.LayoutMainRect().right(), 293);
}

} // namespace
