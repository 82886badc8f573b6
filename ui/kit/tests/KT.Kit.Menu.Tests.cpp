// Menu helpers: separator tidying as a table over the toolkit-free lines, and the Qt menu
// operations built on it.
#include "ui/kit/KT.MenuLines.h"
#include "ui/kit/KT.MenuUtils.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <string>

namespace {

// Lines written as text: "-" a separator, "x" an item, "h" a hidden item; the answer shows
// the separators left visible as "-".
std::string Reduced(const std::string& Pattern) {
    std::vector<TktMenuLine> lines;
    // The first two values are Separator and Visible: just "h" starts out hidden, and separators
    // start out visible so that the reduction has something to hide.
    for (char c : Pattern)
        lines.push_back({c == '-', c != 'h', nullptr});
    ReduceMenuLines(lines);
    std::string shown;
    for (const auto& line : lines)
        if (line.Visible)
            shown += line.Separator ? '-' : 'x';
    return shown;
}

TEST(MenuLines, SeparatorsAreHiddenAtTheEdgesAndInRuns) {
    // Hidden items do not count as neighbours. In "x-h-x" the two separators become a run and one
    // is left, giving "x-x"; in "x-h" nothing visible follows the separator, so it goes as well.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},         {"-", ""},    {"x-x", "x-x"}, {"-x", "x"}, {"x-", "x"},          {"x--x", "x-x"},
        {"x-h-x", "x-x"}, {"x-h", "x"}, {"x---", "x"},  {"---", ""}, {"x-x--x-", "x-x-x"}, {"h-x", "x"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Reduced(in), out) << "lines " << in;
}

QStringList Texts(QMenu& Menu, int From = 0) {
    QStringList texts;
    const auto actions = Menu.actions();
    // From skips the fixed entries at the top of a menu; a start beyond the end gives an empty
    // list.
    for (qsizetype i = From; i < actions.size(); ++i)
        texts << actions[i]->text();
    return texts;
}

TEST(MenuUtils, RecentFilesKeepTenNewestFirstAndMoveARepeatUp) {
    QMenu menu;
    menu.addAction("Open...");
    menu.addSeparator();
    // Each file goes in at index 2, below "Open..." and the separator, so the newest is on top.
    // The eleventh insert pushes out the oldest, f1.
    for (int i = 1; i <= 11; ++i)
        TktMenuUtils::InsertSubMenuItem(&menu, QString("f%1").arg(i), 2, nullptr);
    EXPECT_EQ(Texts(menu, 2), (QStringList{"f11", "f10", "f9", "f8", "f7", "f6", "f5", "f4", "f3", "f2"}));
    int clicked = 0;
    TktMenuUtils::InsertSubMenuItem(&menu, "f5", 2, [&] { ++clicked; });
    EXPECT_EQ(Texts(menu, 2).first(), "f5");
    // Two fixed entries and ten files: the repeated f5 was moved and not added a second time.
    EXPECT_EQ(menu.actions().size(), 12);
    TktMenuUtils::InsertSubMenuItem(&menu, "a&b", 2, [&] { ++clicked; });
    // Qt reads a single "&" in an action's text as a mnemonic mark, so one in a file name has to
    // be doubled to be shown.
    EXPECT_EQ(menu.actions().at(2)->text(), "a&&b");
    menu.actions().at(2)->trigger();
    EXPECT_EQ(clicked, 1);
}

TEST(MenuUtils, FindsByNameShowsByTagAndAppendsCopiesThatTriggerTheOriginals) {
    QMenu top, sub("sub"), extra;
    auto* a = top.addAction("a");
    a->setData(2);
    top.addSeparator();
    auto* keep = top.addAction("keep");
    keep->setData(1);
    keep->setVisible(false);
    top.addMenu(&sub);
    auto* deep = sub.addAction("deep");
    deep->setObjectName("MItem_Deep");
    deep->setData(4);
    EXPECT_EQ(TktMenuUtils::FindMenuItem(&top, "MItem_Deep"), deep);
    EXPECT_EQ(TktMenuUtils::FindMenuItem(&top, "none"), nullptr);
    // The tag asked for is 4: deep matches and stays visible, while the item tagged 2 is hidden.
    // The item tagged 1 was hidden by hand above and must not be brought back.
    TktMenuUtils::SetInitialMenuItems(&top, 4);
    EXPECT_FALSE(a->isVisible());
    EXPECT_FALSE(keep->isVisible()); // tag 1: left alone
    EXPECT_TRUE(deep->isVisible());
    EXPECT_FALSE(top.actions().at(1)->isVisible()); // a separator with nothing shown above
    int triggered = 0;
    QObject::connect(extra.addAction("x"), &QAction::triggered, [&] { ++triggered; });
    QMenu dst;
    TktMenuUtils::AppendMenus(&dst, &extra);
    dst.addAction("y");
    TktMenuUtils::AppendMenus(&dst, &extra);
    // The first append finds an empty menu and adds no separator. The second follows "y" and does,
    // so the order is copy, "y", separator, copy.
    ASSERT_EQ(dst.actions().size(), 4);
    EXPECT_TRUE(dst.actions().at(2)->isSeparator());
    dst.actions().at(3)->trigger();
    EXPECT_EQ(triggered, 1);
}

} // namespace
