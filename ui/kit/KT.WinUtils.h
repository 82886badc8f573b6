#pragma once
// Small routines over widgets and windows: the window of a widget and its scale, whether a
// widget is showing or holds the focus, sizes inside the padding, focusing after the
// current event and centring a window on the work area of a screen.
#include <QMargins>
#include <QRect>

class QWidget;

namespace KTWinUtils {

// The top-level window of Control, or nullptr.
QWidget* GetControlForm(const QWidget* Control);
// The device pixel ratio of Control's window; 1 without one.
double GetControlScale(const QWidget* Control);
bool IsControlShowing(const QWidget* Control);
bool HasFocusWithin(const QWidget* Control);
// Control itself counts as its own child.
bool IsChildOf(const QWidget* Control, const QWidget* Ancestor);
int GetInnerWidth(const QWidget* Control);
int GetInnerHeight(const QWidget* Control);
// Focuses Control after the current event (through its form's handle when it is a base form);
// nothing when Control is gone by then.
void SafeSetFocus(QWidget* Control);
// Centres Form on the available area of the screen that holds Rect (the primary screen when
// none does).
void CenterOnWorkArea(QWidget* Form, const QRect& Rect);

} // namespace KTWinUtils
