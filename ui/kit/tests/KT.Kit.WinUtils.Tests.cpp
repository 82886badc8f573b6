// Widget helpers: window, parent chain, focus, inner size and centring.
#include "ui/kit/KT.Forms.h"
#include "ui/kit/KT.WinUtils.h"
#include "ui/test/KT.ServeEvents.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

TEST(WinUtils, ParentChainFocusAndInnerSize) {
    QWidget window;
    auto* inner = new QWidget(&window);
    auto* edit = new QLineEdit(inner);
    inner->setContentsMargins(3, 4, 5, 6);
    inner->resize(100, 50);
    EXPECT_EQ(KTWinUtils::GetControlForm(edit), &window);
    EXPECT_TRUE(KTWinUtils::IsChildOf(edit, &window));
    EXPECT_TRUE(KTWinUtils::IsChildOf(edit, edit));
    EXPECT_FALSE(KTWinUtils::IsChildOf(inner, edit));
    EXPECT_EQ(KTWinUtils::GetInnerWidth(inner), 92);
    EXPECT_EQ(KTWinUtils::GetInnerHeight(inner), 40);
    EXPECT_DOUBLE_EQ(KTWinUtils::GetControlScale(edit), 1.0);
    EXPECT_FALSE(KTWinUtils::IsControlShowing(edit));
    window.show();
    window.activateWindow();
    EXPECT_TRUE(KTWinUtils::IsControlShowing(edit));
    KTWinUtils::SafeSetFocus(edit);
    EXPECT_TRUE(ServeEventsUntil([&] { return edit->hasFocus(); }));
    EXPECT_TRUE(KTWinUtils::HasFocusWithin(inner));
    auto* gone = new QLineEdit(&window);
    KTWinUtils::SafeSetFocus(gone);
    delete gone; // the deferred step finds it gone
    ServeEventsUntil([] { return false; }, 20);
}

TEST(WinUtils, CentresOnTheWorkArea) {
    TktForm form;
    form.resize(200, 100);
    KTWinUtils::CenterOnWorkArea(&form, QRect(0, 0, 10, 10));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(form.frameGeometry().center().x() / 2, area.center().x() / 2);
}

} // namespace
