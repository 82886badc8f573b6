#pragma once
// Helpers over Qt menus: finding actions and items by object name, showing items by a flag mask
// (an action's data is its tag), appending one menu to another, the recent-file entries and the
// tidying of separator lines.
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QObject;
class QWidget;

class TktMenuUtils {
public:
    TktMenuUtils() = delete;
    // The first action of Owner's direct actions named Name (exact case).
    static QAction* FindActionItem(const QWidget* Owner, const QString& Name);
    // Menu itself when named Name, else depth first through its actions and their submenus.
    static QObject* FindMenuItem(QMenu* Menu, const QString& Name);
    // Moves Menu's actions into Bar, dropping the one named "MItem_Apple", and tidies the bar.
    static void FixMenuForOS(QMenu* Menu, QMenuBar* Bar);
    // Items with tag 1 stay as they are; others show when Flags is 255 or shares a bit with the tag.
    static void SetInitialMenuItems(QMenu* TopMenu, int Flags);
    // Appends copies of Src's actions (a separator first when Dst has items) that trigger the originals.
    static void AppendMenus(QMenu* Dst, QMenu* Src);
    // A recent-file entry at Offset, newest first, ten at most; an entry already there moves up.
    static void InsertSubMenuItem(QMenu* Menu, const QString& FileName, int Offset,
                                  const std::function<void()>& OnClick);
    static void AutoLineReduction(QMenu* Menu);
    static void AutoLineReduction(QMenuBar* Bar);
    // Callers wrap modal loops in it; nothing to do here but run Proc.
    static void DisableAppMenuForMacDuring(const std::function<void()>& Proc) { Proc(); }
};
