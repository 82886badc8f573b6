#pragma once
// Small routines over widgets and windows: the window of a widget and its scale, whether a
// widget is showing or holds the focus, sizes inside the padding, focusing after the
// current event and centring a window on the work area of a screen.
//
// Margins (the space a control keeps around itself inside its parent) and alignment are ours:
// Qt widgets have neither, so they are kept as properties of the widget (SetControlMargins,
// SetControlAlign). Padding is Qt's contents margins. A widget's style name is its
// "StyleLookup" property.
#include "ui/kit/KT.ControlLayout.h"

#include <QMargins>
#include <QRect>
#include <QString>

#include <vector>

class QPainter;
class QWidget;
class QWindow;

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
// The same over the main window's rectangle (SetMainWindowRect; the primary screen without one).
void CenterOnWorkArea(QWidget* Form);
// The main window's rectangle that start-up restores from the settings.
QRect MainWindowRect();
void SetMainWindowRect(const QRect& Rect);

QWindow* GetControlWindowHandle(const QWidget* Control);
// The focused widget of Control's window (also when the window is not active), or nullptr.
QWidget* GetRootFocused(const QWidget* Control);
bool IsControlFocused(const QWidget* Control);
// Object is one of Container's direct children.
bool IsChildItem(const QWidget* Container, const QWidget* Object);
// A widget (shown, when OnlyVisible) without a style name.
bool IsUnstyledControl(const QWidget* Object, bool OnlyVisible);
bool IsBeyondParentRight(const QWidget* Control);
bool AnyChildBeyondRight(const QWidget* Container);
bool IsOutsideWorkArea(const QWidget* Control);
// The mouse position on the screen.
QPoint GetMouseCursorPos();
// The computer's host name; empty when it cannot be read.
QString GetLocalComputerName();
// The size an edit takes by default: the style's line edit, 150 × 22 without an application.
QSize DefaultEditSize(const QWidget* Control);
// 18 on the desktop.
int GetScrollBarWidth();
// The width of Control's caption (a button's or label's text, else its window title) in its
// font; 0 without one.
double CaptionTextWidth(const QWidget* Control);
// The wheel distance of Delta (120 a notch) with the system's lines per notch, unsigned.
float WheelScrollDistance(int32_t Delta, float LineSize, float PageSize);
// Prefix followed by 1, 2, 3 ... : the first that no top-level widget and no child of Owner
// bears as its object name.
QString UniqueComponentName(const QWidget* Owner, const QString& Prefix);

QMargins GetControlMargins(const QWidget* Control);
void SetControlMargins(QWidget* Control, const QMargins& Margins);
TktAlignLayout GetControlAlign(const QWidget* Control);
void SetControlAlign(QWidget* Control, TktAlignLayout Align);

int GetWidthWithMargins(const QWidget* Control);
int GetHeightWithMargins(const QWidget* Control);
QSize GetSizeWithMargins(const QWidget* Control);
int GetRightWithMargins(const QWidget* Control);
int GetBottomWithMargins(const QWidget* Control);
void PlaceControlRightOf(const QWidget* Control, QWidget* Other);
void PlaceControlBelow(const QWidget* Control, QWidget* Other);
void PlaceControlLeftOf(const QWidget* Control, QWidget* Other);
// Gives the shown unstyled children of an unstyled Container equal widths side by side.
void DistributeChildren(QWidget* Container);
// Lines up Edge of Controls with the one Pick chooses (see AlignEdges).
void AlignControlEdges(const std::vector<QWidget*>& Controls, const std::vector<bool>& Stretch, TktEdge Edge,
                       TktEdge Pick);
// Sizes Width and Height (in and out) to Container's aligned children; true when one changed.
bool AutoSizeToChildren(const QWidget* Container, int& Width, int& Height);
// The part of Control (local coordinates) not clipped by its parents nor covered by siblings
// above it or above one of its parents, cut in whole bands.
QRect GetVisibleRect(const QWidget* Control);
// Form's client area becomes ClientSize (at least 300 × 300), centred where the form was and
// kept on its work area.
void SetClientSizeCentered(QWidget* Form, const QSize& ClientSize);
void InvalidateControlRect(QWidget* Control);
// Paints Control's window at once.
void RepaintFormNow(QWidget* Control);
// The focus frame: Rect inset by 1.5, 3 wide, corner radius 1, blue unless KeepColour (then the
// painter's pen colour).
void DrawFocusRect(QPainter& Painter, const QRectF& Rect, bool KeepColour);

} // namespace KTWinUtils
