// The base form's placement, bounds, frame drags, drop targets and the redraw protocol.
#include "ui/kit/KT.FormPlacement.h"
#include "ui/kit/KT.Forms.h"
#include "ui/kit/KT.Messages.h"
#include "ui/test/KT.ServeEvents.h"

#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Whether a window is inside, and where it is pushed back to, goes by the widened area; its size
// is limited by the plain work area. So 2000 × 1500 shrinks to 1000 × 800 and then starts at -8,
// the widened left edge.
TEST(FormPlacement, FitsAWindowBackOntoTheWorkArea) {
    const TRect work{0, 0, 1000, 800};
    const TRect widened{-8, 0, 1008, 808};
    struct TCase {
        const char* Name;
        TRect Bounds, Expected;
    } cases[] = {
        {"inside", {10, 10, 510, 410}, {10, 10, 510, 410}},
        {"inside the widened area only", {-8, 0, 1007, 807}, {-8, 0, 1007, 807}},
        {"right edge on the widened edge is outside", {100, 0, 1008, 400}, {100, 0, 1008, 400}},
        {"off to the right", {700, 100, 1200, 500}, {508, 100, 1008, 500}},
        {"off below", {100, 600, 500, 1000}, {100, 408, 500, 808}},
        {"off to the left and above", {-300, -50, 200, 350}, {-8, 0, 492, 400}},
        {"larger than the work area", {-50, -50, 1950, 1450}, {-8, 0, 992, 800}},
    };
    // Off to the right, the width of 500 is kept and the right edge is put on 1008, which gives a
    // left of 508. A right edge already on 1008 counts as outside, but the push lands on the same
    // bounds.
    for (const auto& c : cases) {
        const TRect r = FitInMonitorWorkArea(c.Bounds, work, widened);
        EXPECT_EQ(r, c.Expected) << c.Name << ": " << r.Left << "," << r.Top << "," << r.Right << ","
                                 << r.Bottom;
    }
}

TEST(Form, AFormOffItsScreenIsShrunkAndMovedBackAndOneInsideKeepsItsBounds) {
    TktForm form;
    form.show();
    const QRect area = form.screen()->availableGeometry();
    form.setGeometry(area.left() + 10, area.top() + 10, 100, 80);
    form.CheckFitInMonitorWorkArea();
    EXPECT_EQ(form.geometry(), QRect(area.left() + 10, area.top() + 10, 100, 80));
    // The form is 40 wider than the screen area and starts near its right edge, so it needs both
    // steps: the width is cut to the area's and the left edge moves back. Top and height already
    // fit and stay.
    form.setGeometry(area.right() - 50, area.top() + 20, area.width() + 40, 100);
    form.CheckFitInMonitorWorkArea();
    EXPECT_EQ(form.geometry(), QRect(area.left(), area.top() + 20, area.width(), 100));
}

TEST(Form, BoundsByAFractionAnnounceAMoveAndFrameDragsAreBracketed) {
    TktForm form;
    form.setGeometry(10, 10, 100, 100);
    form.show();
    std::vector<std::string> seen;
    // Subscribed after the first setGeometry and show, so that placing the form for the test
    // leaves no entry in the list.
    const int moved = TktMessageChannel<TktFormMovedMessage>::Subscribe([&](const auto& M) {
        if (M.Form == &form)
            seen.push_back("moved");
    });
    // A begin or end of another form is recorded under its own name, so a stray one would break
    // the comparison below.
    const int begin = TktMessageChannel<TktMessageSizeBegin>::Subscribe(
        [&](const auto& M) { seen.push_back(M.Form == &form ? "begin" : "begin of another"); });
    const int end = TktMessageChannel<TktMessageSizeEnd>::Subscribe(
        [&](const auto& M) { seen.push_back(M.Form == &form ? "end" : "end of another"); });
    form.SetBoundsF(QRectF(10.6, 10, 100, 100)); // rounds to 11
    EXPECT_EQ(form.geometry().topLeft(), QPoint(11, 10));
    // The corner stays at (11, 10), so no second "moved" may appear in the list.
    form.SetBoundsF(QRectF(11, 10, 140, 120)); // size only
    form.StartWindowResize(Qt::RightEdge);
    EXPECT_TRUE(form.Resizing());
    EXPECT_TRUE(form.WantProportionalSizing());
    // The mouse release is what closes the drag that StartWindowResize opened: it clears Resizing
    // and sends the end message.
    QTest::mouseRelease(&form, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(form.Resizing());
    QTest::mouseRelease(&form, Qt::LeftButton, {}, QPoint(5, 5)); // no drag: no end
    EXPECT_EQ(seen, (std::vector<std::string>{"moved", "begin", "end"}));
    // The handlers capture the form and the list by reference, so they must leave the channel
    // before these locals are gone.
    TktMessageChannel<TktFormMovedMessage>::Unsubscribe(moved);
    TktMessageChannel<TktMessageSizeBegin>::Unsubscribe(begin);
    TktMessageChannel<TktMessageSizeEnd>::Unsubscribe(end);
}

TEST(Form, AMaximizedFormRestoresToItsPlacementRect) {
    TktForm form;
    EXPECT_TRUE(form.CanMinimize());
    // The rectangle is set while the form is still normal. Maximizing uses it up, and it comes
    // back as the geometry once the form is normal again.
    form.SetWindowPlacementRect(QRect(40, 50, 300, 200));
    form.showMaximized();
    // A window state can change with a later event, so events are served until it has, up to a
    // limit.
    ServeEventsUntil([&] { return form.isMaximized(); }, 1000);
    EXPECT_TRUE(form.WindowPlacementRect().isEmpty()); // applied once
    form.showNormal();
    ServeEventsUntil([&] { return !form.isMaximized(); }, 1000);
    EXPECT_EQ(form.geometry(), QRect(40, 50, 300, 200));
}

// Siblings created later lie above earlier ones, so the order of creation here is the stacking
// order the search has to go through.
TEST(Form, FindTargetTakesTheTopmostDropWidgetUnderThePoint) {
    TktForm form;
    form.resize(200, 200);
    auto* panel = new QWidget(&form);
    panel->setGeometry(0, 0, 100, 100);
    panel->setAcceptDrops(true);
    auto* inner = new QWidget(panel);
    inner->setGeometry(10, 10, 30, 30);
    inner->setAcceptDrops(true);
    auto* over = new QWidget(&form); // above the panel, takes no drops
    over->setGeometry(50, 50, 100, 100);
    // This one covers the whole form and takes drops; if hidden widgets counted, every probe below
    // would come out wrong.
    auto* hidden = new QWidget(&form);
    hidden->setGeometry(0, 0, 200, 200);
    hidden->setAcceptDrops(true);
    hidden->hide();
    auto* disabled = new QWidget(&form);
    disabled->setGeometry(150, 150, 40, 40);
    disabled->setAcceptDrops(true);
    disabled->setEnabled(false);
    form.show();
    EXPECT_EQ(form.FindTarget(QPoint(15, 15)), inner);
    EXPECT_EQ(form.FindTarget(QPoint(45, 45)), panel);
    EXPECT_EQ(form.FindTarget(QPoint(60, 60)), panel); // the upper widget takes none: the lower does
    // Only the disabled widget and the hidden one lie here, and neither is a target although both
    // accept drops. The form itself is not returned either.
    EXPECT_EQ(form.FindTarget(QPoint(160, 160)), nullptr);
    EXPECT_EQ(form.FindTarget(QPoint(120, 10)), nullptr);
}

TEST(Form, NativeChildrenChangeWithTheirRedrawSuspendedOnlyWhenSomebodyHostsOne) {
    TktForm form;
    auto* splitter = new QWidget(&form);
    form.show();
    ASSERT_TRUE(ServeEventsUntil([&] { return form.InitialShown(); }));
    std::vector<std::string> seen;
    bool hosts = false;
    // Plays the part of a host of native children: it answers for this splitter alone, and only
    // once hosts is set.
    const int id = TktMessageChannel<TktSetRedrawMessage>::Subscribe([&](const TktSetRedrawMessage& M) {
        if (M.ParentControl != splitter || !hosts)
            return;
        // Indexed by the flag's value, so the names must stay in the order of the enum.
        const char* names[] = {"lock", "unlock", "asked"};
        seen.push_back(names[static_cast<int>(M.RedrawFlag)]);
        M.SetResult(true);
    });
    int changed = 0;
    // With nobody answering, the change still has to run, just without a lock around it.
    TktForm::ChangeNativeChildren(splitter, [&] { ++changed; });
    EXPECT_TRUE(seen.empty());
    hosts = true;
    // The question comes first; the answer true leads to the lock before the callback and the
    // unlock after it. Inside the callback the form's paint lock is on as well.
    TktForm::ChangeNativeChildren(splitter, [&] {
        ++changed;
        EXPECT_TRUE(form.IsPaintLocked());
    });
    EXPECT_EQ(changed, 2);
    EXPECT_FALSE(form.IsPaintLocked());
    EXPECT_EQ(seen, (std::vector<std::string>{"asked", "lock", "unlock"}));
    // The handler is still subscribed and hosts is still true, so it answers this message too. Its
    // extra "asked" comes after the list was compared.
    TktSetRedrawMessage own(splitter, TktSetRedrawFlag::IsLocked);
    TktMessageChannel<TktSetRedrawMessage>::Send(own);
    EXPECT_TRUE(own.Answer()); // no pointer given: the message's own flag answers
    TktMessageChannel<TktSetRedrawMessage>::Unsubscribe(id);
}

TEST(Form, InModalCallBackAsksOnlyBaseForms) {
    QWidget plain;
    TktForm form;
    EXPECT_FALSE(TktForm::InModalCallBack(&plain));
    EXPECT_FALSE(TktForm::InModalCallBack(&form));
    // A form without a handler does not wait; the handler's Wait flag becomes the answer.
    form.OnModalCallBack = [](TktForm&, bool& Wait) { Wait = true; };
    EXPECT_TRUE(TktForm::InModalCallBack(&form));
}

} // namespace
