/*
 * Edits Qt menus in place and then works out afresh which separators show. The reduction copies a
 * level into plain lines, lets ReduceMenuLines decide and writes the result back; it reaches the
 * submenus of visible items by calling AutoLineReduction again for each.
 */
#include "ui/kit/KT.MenuUtils.h"

#include "ui/kit/KT.MenuLines.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

bool IsSeparator(const QAction* Action) {
    return Action->isSeparator() || Action->text() == QStringLiteral("-");
}

void Reduce(const QList<QAction*>& Actions) {
    std::vector<TktMenuLine> lines;
    lines.reserve(Actions.size());
    for (QAction* action : Actions) {
        TktMenuLine line{IsSeparator(action), action->isVisible(), nullptr};
        if (QMenu* sub = action->menu())
            line.ReduceChildren = [sub] { TktMenuUtils::AutoLineReduction(sub); };
        lines.push_back(std::move(line));
    }
    ReduceMenuLines(lines);
    // Only separators are written back; the visibility of ordinary items is input here and stays
    // as it was.
    for (qsizetype i = 0; i < Actions.size(); ++i)
        if (lines[i].Separator)
            Actions[i]->setVisible(lines[i].Visible);
}

void SetVisibleByTag(QMenu* Menu, int Flags) {
    for (QAction* action : Menu->actions()) {
        if (QMenu* sub = action->menu())
            SetVisibleByTag(sub, Flags);
        // Missing or non-numeric data gives tag 0, which shares no bit and so shows only for 255.
        // An item with tag 6 shows for Flags 2 and hides for Flags 8.
        const int tag = action->data().toInt();
        if (tag != 1)
            action->setVisible(Flags == 255 || (Flags & tag) != 0);
    }
}

} // namespace

QAction* TktMenuUtils::FindActionItem(const QWidget* Owner, const QString& Name) {
    for (QAction* action : Owner->actions())
        if (action->objectName() == Name)
            return action;
    return nullptr;
}

QObject* TktMenuUtils::FindMenuItem(QMenu* Menu, const QString& Name) {
    if (!Menu)
        return nullptr;
    if (Menu->objectName() == Name)
        return Menu;
    for (QAction* action : Menu->actions()) {
        if (action->objectName() == Name)
            return action;
        if (QObject* found = FindMenuItem(action->menu(), Name))
            return found;
    }
    return nullptr;
}

void TktMenuUtils::FixMenuForOS(QMenu* Menu, QMenuBar* Bar) {
    for (QAction* action : Menu->actions()) {
        // The loop runs over its own copy of the list, so removing does not disturb it. The
        // removed action stays alive with its owner.
        Menu->removeAction(action);
        if (action->objectName() == QStringLiteral("MItem_Apple"))
            continue;
        Bar->addAction(action);
    }
    AutoLineReduction(Bar);
}

// The order matters: the tags may hide separators as well, and the reduction then sets them afresh
// from the items left visible.
void TktMenuUtils::SetInitialMenuItems(QMenu* TopMenu, int Flags) {
    SetVisibleByTag(TopMenu, Flags);
    AutoLineReduction(TopMenu);
}

void TktMenuUtils::AppendMenus(QMenu* Dst, QMenu* Src) {
    if (!Dst || !Src || Src->actions().isEmpty())
        return;
    if (!Dst->actions().isEmpty())
        Dst->addSeparator();
    for (QAction* original : Src->actions()) {
        if (original->isSeparator()) {
            Dst->addSeparator();
            continue;
        }
        auto* copy = new QAction(original->icon(), original->text(), Dst);
        copy->setObjectName(original->objectName());
        copy->setShortcut(original->shortcut());
        copy->setCheckable(original->isCheckable());
        copy->setChecked(original->isChecked());
        copy->setEnabled(original->isEnabled());
        copy->setVisible(original->isVisible());
        copy->setData(original->data());
        // Both actions open the same QMenu; its items are not copied, and setMenu takes no
        // ownership.
        copy->setMenu(original->menu());
        QObject::connect(copy, &QAction::triggered, original, &QAction::trigger);
        Dst->addAction(copy);
    }
    AutoLineReduction(Dst);
}

void TktMenuUtils::InsertSubMenuItem(QMenu* Menu, const QString& FileName, int Offset,
                                     const std::function<void()>& OnClick) {
    QString caption = FileName;
    // Qt shows a doubled & as one character instead of a shortcut mark, so R&D.txt becomes
    // R&&D.txt. The search below compares this escaped form.
    caption.replace(QStringLiteral("&"), QStringLiteral("&&"));
    auto actions = Menu->actions();
    for (qsizetype i = Offset; i < actions.size(); ++i) {
        if (actions[i]->text() != caption)
            continue;
        // An entry found at Offset is already the newest. One found lower is moved, not rebuilt,
        // and keeps the handler it was created with.
        if (i > Offset) {
            Menu->removeAction(actions[i]);
            Menu->insertAction(Menu->actions().value(Offset), actions[i]);
            AutoLineReduction(Menu);
        }
        return;
    }
    auto* entry = new QAction(caption, Menu);
    QObject::connect(entry, &QAction::triggered, [OnClick] {
        if (OnClick)
            OnClick();
    });
    Menu->insertAction(actions.value(Offset), entry);
    // The limit counts actions from Offset to the end of the menu, so the entries belong at its
    // tail: with Offset 2 the menu keeps 12 actions and loses those from index 12 on.
    while (Menu->actions().size() > Offset + 10) {
        QAction* dropped = Menu->actions().at(Offset + 10);
        Menu->removeAction(dropped);
        if (dropped->parent() == Menu)
            delete dropped;
    }
    AutoLineReduction(Menu);
}

void TktMenuUtils::AutoLineReduction(QMenu* Menu) {
    if (Menu)
        Reduce(Menu->actions());
}

void TktMenuUtils::AutoLineReduction(QMenuBar* Bar) {
    if (Bar)
        Reduce(Bar->actions());
}
