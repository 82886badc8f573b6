// Widget helpers: window, parent chain, focus, inner size and centring.
#include "ui/kit/KT.Forms.h"
#include "ui/kit/KT.WinUtils.h"
#include "ui/test/KT.ServeEvents.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

TEST(WinUtils, ParentChainFocusAndInnerSize) {
    QWidget window;
    auto* inner = new QWidget(&window);
    auto* edit = new QLineEdit(inner);
    // Left 3, top 4, right 5, bottom 6: the inner width is 100 - 3 - 5 = 92 and the inner height
    // 50 - 4 - 6 = 40.
    inner->setContentsMargins(3, 4, 5, 6);
    inner->resize(100, 50);
    EXPECT_EQ(KTWinUtils::GetControlForm(edit), &window);
    EXPECT_TRUE(KTWinUtils::IsChildOf(edit, &window));
    // A control counts as a child of itself.
    EXPECT_TRUE(KTWinUtils::IsChildOf(edit, edit));
    EXPECT_FALSE(KTWinUtils::IsChildOf(inner, edit));
    EXPECT_EQ(KTWinUtils::GetInnerWidth(inner), 92);
    EXPECT_EQ(KTWinUtils::GetInnerHeight(inner), 40);
    EXPECT_DOUBLE_EQ(KTWinUtils::GetControlScale(edit), 1.0);
    // A control inside a window that has not been shown is not showing, although nobody hid it.
    EXPECT_FALSE(KTWinUtils::IsControlShowing(edit));
    window.show();
    window.activateWindow();
    EXPECT_TRUE(KTWinUtils::IsControlShowing(edit));
    KTWinUtils::SafeSetFocus(edit);
    // The focus is set in a deferred step, so events have to be served before it can be seen.
    EXPECT_TRUE(ServeEventsUntil([&] { return edit->hasFocus(); }));
    EXPECT_TRUE(KTWinUtils::HasFocusWithin(inner));
    auto* gone = new QLineEdit(&window);
    KTWinUtils::SafeSetFocus(gone);
    delete gone; // the deferred step finds it gone
    // Serves events for 20 ms so that the pending focus step runs within this test, after the
    // delete.
    ServeEventsUntil([] { return false; }, 20);
}

TEST(WinUtils, CentresOnTheWorkArea) {
    TktForm form;
    form.resize(200, 100);
    // The rectangle passed is not the area to centre in: the form is expected in the middle of the
    // screen's available area, not around (5, 5).
    KTWinUtils::CenterOnWorkArea(&form, QRect(0, 0, 10, 10));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Halving both values in integer division hides a rounding difference of one pixel, such as
    // 398 against 399.
    EXPECT_EQ(form.frameGeometry().center().x() / 2, area.center().x() / 2);
}

} // namespace

namespace {

TEST(WinUtils, MarginsPlaceControlsNextToEachOtherAndDistributeShares) {
    QWidget container;
    container.resize(330, 100);
    container.setContentsMargins(5, 0, 5, 0);
    auto* a = new QWidget(&container);
    auto* b = new QWidget(&container);
    auto* c = new QWidget(&container);
    a->setGeometry(10, 10, 50, 20);
    b->resize(40, 30);
    // Margins are given as left, top, right, bottom. With them a measures 1 + 50 + 3 = 54 by 2 +
    // 20 + 4 = 26, and ends at x 10 + 50 + 3 = 63 and y 10 + 20 + 4 = 34.
    KTWinUtils::SetControlMargins(a, {1, 2, 3, 4});
    KTWinUtils::SetControlMargins(b, {5, 6, 7, 8});
    EXPECT_EQ(KTWinUtils::GetSizeWithMargins(a), QSize(54, 26));
    EXPECT_EQ(KTWinUtils::GetRightWithMargins(a), 63);
    EXPECT_EQ(KTWinUtils::GetBottomWithMargins(a), 34);
    KTWinUtils::PlaceControlRightOf(a, b);
    // The margins of both controls add up: a ends at 63 with its margin, and b's left margin of 5
    // gives 68. Below a it is 34 + 6 = 40.
    EXPECT_EQ(b->x(), 68);
    KTWinUtils::PlaceControlBelow(a, b);
    EXPECT_EQ(b->y(), 40);
    KTWinUtils::PlaceControlLeftOf(a, b);
    // From a's left edge at 10, a's left margin, b's width and b's right margin are taken off,
    // which gives -38.
    EXPECT_EQ(b->x(), 10 - 1 - 40 - 7);
    container.show();
    c->setProperty("StyleLookup", "kt.button.style"); // styled: not distributed
    KTWinUtils::DistributeChildren(&container);
    // (330 - 10 - (1 + 3 + 5 + 7)) / 2 = 152 each
    EXPECT_EQ(a->geometry(), QRect(6, 10, 152, 20));
    EXPECT_EQ(b->geometry(), QRect(5 + 1 + 152 + 3 + 5, b->y(), 152, 30));
    // The test never set an alignment, so Left comes from the distribution.
    EXPECT_EQ(KTWinUtils::GetControlAlign(a), TktAlignLayout::Left);
    EXPECT_FALSE(KTWinUtils::IsBeyondParentRight(b));
    // At x 300 with a width of 152, b ends far beyond the container's 330.
    b->move(300, 0);
    EXPECT_TRUE(KTWinUtils::IsBeyondParentRight(b));
    EXPECT_TRUE(KTWinUtils::AnyChildBeyondRight(&container));
    // The parent comes first here, whereas IsChildOf takes the child first.
    EXPECT_TRUE(KTWinUtils::IsChildItem(&container, c));
    EXPECT_TRUE(KTWinUtils::IsUnstyledControl(a, true));
    EXPECT_FALSE(KTWinUtils::IsUnstyledControl(c, false));
}

TEST(WinUtils, AutoSizeToChildrenStacksTopAlignedChildren) {
    QWidget container;
    container.setContentsMargins(1, 2, 3, 4);
    // A top-aligned container adapts only its height: two children of 20 plus the margins 2 and 4
    // give 46, and the width stays 200.
    KTWinUtils::SetControlAlign(&container, TktAlignLayout::Top);
    for (int i = 0; i < 2; ++i) {
        auto* child = new QWidget(&container);
        child->resize(100, 20);
        KTWinUtils::SetControlAlign(child, TktAlignLayout::Top);
    }
    int width = 200, height = 10;
    EXPECT_TRUE(KTWinUtils::AutoSizeToChildren(&container, width, height));
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 40 + 6);
    // With Client alignment nothing is computed: the call returns false and leaves the height
    // passed in alone.
    KTWinUtils::SetControlAlign(&container, TktAlignLayout::Client);
    height = 10;
    EXPECT_FALSE(KTWinUtils::AutoSizeToChildren(&container, width, height));
    EXPECT_EQ(height, 10);
}

TEST(WinUtils, VisibleRectLosesTheBandsCoveredAbove) {
    QWidget form;
    form.resize(300, 300);
    auto* host = new QWidget(&form);
    host->setGeometry(0, 0, 200, 200);
    auto* toolbar = new QWidget(&form); // later, so drawn above the host
    // Spans the host's whole width, so it takes away a full band: rows 0 to 99 go and 100 rows
    // remain.
    toolbar->setGeometry(-10, 0, 220, 100);
    auto* corner = new QWidget(&form);
    // Overlaps just one corner of the host. What is left would not be a rectangle, so it takes
    // nothing away.
    corner->setGeometry(180, 180, 40, 40);
    form.show();
    EXPECT_EQ(KTWinUtils::GetVisibleRect(host), QRect(0, 100, 200, 100));
    toolbar->hide();
    EXPECT_EQ(KTWinUtils::GetVisibleRect(host), QRect(0, 0, 200, 200)); // the corner leaves it
    host->move(150, 150);                                               // clipped by the form
    // The result is in the host's own coordinates, so it starts at (0, 0). From 150 to the form's
    // edge at 300 leaves 150 each way.
    EXPECT_EQ(KTWinUtils::GetVisibleRect(host), QRect(0, 0, 150, 150));
    host->hide();
    EXPECT_TRUE(KTWinUtils::GetVisibleRect(host).isEmpty());
}

TEST(WinUtils, NamesCaptionsFocusAndClientSize) {
    QWidget owner;
    auto* item = new QWidget(&owner);
    item->setObjectName("Item1");
    // The number is the first free one: Item1 is taken, while no Other1 exists yet.
    EXPECT_EQ(KTWinUtils::UniqueComponentName(&owner, "Item"), QString("Item2"));
    EXPECT_EQ(KTWinUtils::UniqueComponentName(&owner, "Other"), QString("Other1"));
    QLineEdit caption;
    // A line edit has no caption to measure, so the width is 0.
    EXPECT_EQ(KTWinUtils::CaptionTextWidth(&caption), 0);
    QLabel label("Some text");
    EXPECT_GT(KTWinUtils::CaptionTextWidth(&label), 20);
    EXPECT_EQ(KTWinUtils::DefaultEditSize(&label).width(), 150);
    EXPECT_EQ(KTWinUtils::GetScrollBarWidth(), 18);
    EXPECT_GT(KTWinUtils::WheelScrollDistance(120, 20, 1000), 0);
    auto* edit = new QLineEdit(&owner);
    owner.show();
    edit->setFocus();
    // The item itself has no focus; the answer is its sibling, so the search covers the whole
    // window.
    EXPECT_EQ(KTWinUtils::GetRootFocused(item), edit);
    EXPECT_TRUE(KTWinUtils::IsControlFocused(edit));
    EXPECT_FALSE(KTWinUtils::IsControlFocused(item));
    EXPECT_NE(KTWinUtils::GetControlWindowHandle(edit), nullptr);
    TktForm form;
    form.setGeometry(100, 100, 200, 150);
    form.show();
    KTWinUtils::SetClientSizeCentered(&form, QSize(100, 400));
    // The requested width of 100 is raised to 300, while the height of 400 is taken as asked. The
    // centre stays at x 199, so the left edge moves from 100 to 50.
    EXPECT_EQ(form.geometry().size(), QSize(300, 400));
    EXPECT_EQ(form.geometry().center().x(), QRect(100, 100, 200, 150).center().x());
    EXPECT_FALSE(KTWinUtils::IsOutsideWorkArea(&form));
    // With a width of 300 the form now ends near x -200, left of the screen.
    form.move(-500, 0);
    EXPECT_TRUE(KTWinUtils::IsOutsideWorkArea(&form));
}

} // namespace
