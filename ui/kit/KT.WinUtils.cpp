/*
 * Widget helpers for focus, placement, sizing, visibility and painting. Outer margins and
 * alignment are not Qt's own: they are stored as properties on each widget, where the placement
 * and sizing functions read them, while contentsMargins serves as a container's inner padding.
 * Geometry that spans several parents is computed in global coordinates and mapped back at the
 * end. The arithmetic for edges, auto-sizing, covering and centring is handed to functions on
 * plain rectangles, with the code here converting from and to Qt's types. The margin, alignment
 * and placement functions need a non-null control.
 */
#include "ui/kit/KT.WinUtils.h"

#include "base/core/KT.Services.h"
#include "base/threading/KT.MainThread.h"
#include "ui/kit/KT.Forms.h"
#include "ui/kit/KT.Popup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QSysInfo>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace {

struct TktMainWindowRectSlot {
    QRect Rect;
};

// One rectangle shared by the whole application, created empty on first use, so MainWindowRect
// reads empty until SetMainWindowRect is called.
TktMainWindowRectSlot& MainWindowRectSlot() {
    return *KTServices::FindOrInstall<TktMainWindowRectSlot>(
        [] { return std::make_shared<TktMainWindowRectSlot>(); });
}

// A widget that never had these set gives an invalid QVariant, which reads as zero margins,
// alignment value 0 and an empty style lookup.
const char* const MarginsProperty = "ktMargins";
const char* const AlignProperty = "ktAlign";
const char* const StyleLookupProperty = "StyleLookup";

// Direct children only, in Qt's stacking order with the topmost last, which GetVisibleRect relies
// on. Child windows such as dialogs are left out, as they are not laid out inside the parent.
std::vector<QWidget*> ChildWidgets(const QWidget* Parent) {
    std::vector<QWidget*> result;
    for (QObject* child : Parent->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
            result.push_back(w);
    return result;
}

TRectF ToRectF(const QRect& R) {
    // QRect::right() is left + width - 1, so the far edges are computed: left 10 and width 5 give
    // 15, not 14.
    return {float(R.left()), float(R.top()), float(R.left() + R.width()), float(R.top() + R.height())};
}

QRect ToQRect(const TRectF& R) {
    return QRect(qRound(R.Left), qRound(R.Top), qRound(R.Width()), qRound(R.Height()));
}

QRect GlobalRect(const QWidget* W) {
    return QRect(W->mapToGlobal(QPoint(0, 0)), W->size());
}

// Qt clips every child to its parent, so a sibling covers no more than its own rectangle.
void SubtractWidget(TRectF& Visible, const QWidget* W) {
    Visible = SubtractBand(Visible, ToRectF(GlobalRect(W)));
}

} // namespace

namespace KTWinUtils {

QWidget* GetControlForm(const QWidget* Control) {
    return Control ? Control->window() : nullptr;
}

double GetControlScale(const QWidget* Control) {
    const QWidget* form = GetControlForm(Control);
    return form ? form->devicePixelRatioF() : 1.0;
}

bool IsControlShowing(const QWidget* Control) {
    return Control && Control->isVisible();
}

bool HasFocusWithin(const QWidget* Control) {
    const QWidget* focused = QApplication::focusWidget();
    return Control && focused && IsChildOf(focused, Control);
}

// A control counts as its own child, which lets HasFocusWithin accept focus on the control itself.
// The walk does not stop at windows, so a dialog counts as a child of its parent widget.
bool IsChildOf(const QWidget* Control, const QWidget* Ancestor) {
    for (const QWidget* w = Control; w; w = w->parentWidget())
        if (w == Ancestor)
            return true;
    return false;
}

int GetInnerWidth(const QWidget* Control) {
    const QMargins p = Control->contentsMargins();
    return Control->width() - p.left() - p.right();
}

int GetInnerHeight(const QWidget* Control) {
    const QMargins p = Control->contentsMargins();
    return Control->height() - p.top() - p.bottom();
}

void SafeSetFocus(QWidget* Control) {
    if (!Control)
        return;
    if (auto* form = dynamic_cast<TktForm*>(Control->window())) {
        form->SafeSetFocus(Control);
        return;
    }
    if (auto* overlay = dynamic_cast<TktOverlayForm*>(Control->window())) {
        overlay->SafeSetFocus(Control);
        return;
    }
    // The two form classes handle focus themselves. In other windows it is set from the queue, and
    // the QPointer turns null if the widget is deleted before that.
    QPointer<QWidget> control(Control);
    TThread::ForceQueue(nullptr, [control] {
        if (control)
            control->setFocus(Qt::OtherFocusReason);
    });
}

void CenterOnWorkArea(QWidget* Form, const QRect& Rect) {
    QScreen* screen = QGuiApplication::screenAt(Rect.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen || !Form)
        return;
    const QRect area = screen->availableGeometry();
    // The frame size is used because move places a window by its frame. An 800 x 600 frame in a
    // 1920 x 1040 area at 0, 0 goes to 560, 220.
    const QSize size = Form->frameGeometry().size();
    Form->move(area.left() + (area.width() - size.width()) / 2,
               area.top() + (area.height() - size.height()) / 2);
}

void CenterOnWorkArea(QWidget* Form) {
    const QRect rect = MainWindowRect();
    if (!rect.isEmpty()) {
        CenterOnWorkArea(Form, rect);
        return;
    }
    if (QScreen* screen = QGuiApplication::primaryScreen())
        CenterOnWorkArea(Form, screen->geometry());
}

QRect MainWindowRect() {
    return MainWindowRectSlot().Rect;
}

void SetMainWindowRect(const QRect& Rect) {
    MainWindowRectSlot().Rect = Rect;
}

QWindow* GetControlWindowHandle(const QWidget* Control) {
    const QWidget* form = GetControlForm(Control);
    return form ? form->windowHandle() : nullptr;
}

QWidget* GetRootFocused(const QWidget* Control) {
    const QWidget* form = GetControlForm(Control);
    // A form remembers its focus widget while inactive, so IsControlFocused can be true when
    // HasFocusWithin, which asks the application, is false.
    return form ? form->focusWidget() : nullptr;
}

bool IsControlFocused(const QWidget* Control) {
    return Control && GetRootFocused(Control) == Control;
}

bool IsChildItem(const QWidget* Container, const QWidget* Object) {
    return Container && Object && Object->parent() == Container;
}

bool IsUnstyledControl(const QWidget* Object, bool OnlyVisible) {
    // isHidden looks at the widget's own flag and not at its parents, so children of a form that
    // is not shown yet can still pass as visible.
    if (!Object || (OnlyVisible && Object->isHidden()))
        return false;
    return Object->property(StyleLookupProperty).toString().isEmpty();
}

bool IsBeyondParentRight(const QWidget* Control) {
    const QWidget* parent = Control ? Control->parentWidget() : nullptr;
    if (!parent || Control->isHidden())
        return false;
    // The margin counts as part of the control: x 90, width 20 and right margin 5 make 115, beyond
    // a 120 wide parent with padding 10. Touching the padding edge still fits.
    return Control->x() + Control->width() + GetControlMargins(Control).right() >
           parent->width() - parent->contentsMargins().right();
}

bool AnyChildBeyondRight(const QWidget* Container) {
    for (QWidget* child : ChildWidgets(Container))
        if (IsBeyondParentRight(child))
            return true;
    return false;
}

bool IsOutsideWorkArea(const QWidget* Control) {
    const QRect bounds = GlobalRect(Control);
    QScreen* screen = QGuiApplication::screenAt(bounds.center());
    if (!screen)
        return true;
    // One pixel over the edge of the work area is enough for true.
    return !screen->availableGeometry().contains(bounds);
}

QPoint GetMouseCursorPos() {
    return QCursor::pos();
}

QString GetLocalComputerName() {
    return QSysInfo::machineHostName();
}

QSize DefaultEditSize(const QWidget*) {
    // Qt cannot create a widget such as QLineEdit without a QApplication, so a fixed height stands
    // in.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return QSize(150, 22);
    return QSize(150, QLineEdit().sizeHint().height());
}

int GetScrollBarWidth() {
    return 18;
}

double CaptionTextWidth(const QWidget* Control) {
    if (!Control)
        return 0;
    QString caption;
    // The mnemonic flag leaves the marker out, so "&Save" is as wide as "Save". Labels and window
    // titles are measured as stored.
    if (auto* button = qobject_cast<const QAbstractButton*>(Control)) // "&" marks an accelerator
        return QFontMetricsF(Control->font()).size(Qt::TextShowMnemonic, button->text()).width();
    else if (auto* label = qobject_cast<const QLabel*>(Control))
        caption = label->text();
    else
        caption = Control->windowTitle();
    return caption.isEmpty() ? 0 : QFontMetricsF(Control->font()).horizontalAdvance(caption);
}

float WheelScrollDistance(int32_t Delta, float LineSize, float PageSize) {
    const int lines =
        qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::wheelScrollLines() : 3;
    // The leading :: is needed: inside this namespace the plain name finds only the three-argument
    // function. A negative line count is passed on as page scrolling.
    return ::WheelScrollDistance(Delta, LineSize, PageSize, lines < 0 ? WheelPageScroll : uint32_t(lines));
}

QString UniqueComponentName(const QWidget* Owner, const QString& Prefix) {
    auto taken = [Owner](const QString& Name) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == Name)
                return true;
        return Owner && Owner->findChild<QObject*>(Name) != nullptr;
    };
    // The first free number is taken: with Edit1 and Edit3 in use, the prefix Edit gives Edit2.
    // Nothing is reserved, so the name must be set before the next call.
    for (int i = 1;; ++i) {
        const QString name = QString::asprintf("%s%d", Prefix.toUtf8().constData(), i);
        if (!taken(name))
            return name;
    }
}

QMargins GetControlMargins(const QWidget* Control) {
    return Control->property(MarginsProperty).value<QMargins>();
}

void SetControlMargins(QWidget* Control, const QMargins& Margins) {
    Control->setProperty(MarginsProperty, QVariant::fromValue(Margins));
}

TktAlignLayout GetControlAlign(const QWidget* Control) {
    return static_cast<TktAlignLayout>(Control->property(AlignProperty).toInt());
}

void SetControlAlign(QWidget* Control, TktAlignLayout Align) {
    Control->setProperty(AlignProperty, static_cast<int>(Align));
}

int GetWidthWithMargins(const QWidget* Control) {
    const QMargins m = GetControlMargins(Control);
    return Control->width() + m.left() + m.right();
}

int GetHeightWithMargins(const QWidget* Control) {
    const QMargins m = GetControlMargins(Control);
    return Control->height() + m.top() + m.bottom();
}

QSize GetSizeWithMargins(const QWidget* Control) {
    return QSize(GetWidthWithMargins(Control), GetHeightWithMargins(Control));
}

int GetRightWithMargins(const QWidget* Control) {
    return Control->x() + Control->width() + GetControlMargins(Control).right();
}

int GetBottomWithMargins(const QWidget* Control) {
    return Control->y() + Control->height() + GetControlMargins(Control).bottom();
}

void PlaceControlRightOf(const QWidget* Control, QWidget* Other) {
    // Margins add up instead of overlapping: a right edge at 60 with margin 4 and a left margin of
    // 6 give x = 70. Both widgets need the same parent, since positions are relative to it.
    Other->move(GetRightWithMargins(Control) + GetControlMargins(Other).left(), Other->y());
}

void PlaceControlBelow(const QWidget* Control, QWidget* Other) {
    Other->move(Other->x(), GetBottomWithMargins(Control) + GetControlMargins(Other).top());
}

void PlaceControlLeftOf(const QWidget* Control, QWidget* Other) {
    const int left = Control->x() - GetControlMargins(Control).left();
    // Other's current width enters the result, so size it first: x 100, left margin 5, width 40
    // and right margin 3 give 100 - 5 - 40 - 3 = 52.
    Other->move(left - Other->width() - GetControlMargins(Other).right(), Other->y());
}

void DistributeChildren(QWidget* Container) {
    if (!IsUnstyledControl(Container, false))
        return;
    std::vector<QWidget*> children;
    int total = 0;
    for (QWidget* child : ChildWidgets(Container))
        if (IsUnstyledControl(child, true)) {
            children.push_back(child);
            total += GetControlMargins(child).left() + GetControlMargins(child).right();
        }
    // Also keeps the width calculation from dividing by zero.
    if (children.empty())
        return;
    const QMargins padding = Container->contentsMargins();
    // A 320 wide container with padding 10 on both sides and three children with margins 2 + 2
    // gives (300 - 12) / 3 = 96 each. A remainder of the division stays free at the right.
    const int width = (Container->width() - padding.left() - padding.right() - total) / int(children.size());
    const bool updates = Container->updatesEnabled();
    Container->setUpdatesEnabled(false);
    int x = padding.left();
    for (QWidget* child : children) {
        const QMargins m = GetControlMargins(child);
        child->setGeometry(x + m.left(), child->y(), width, child->height());
        SetControlAlign(child, TktAlignLayout::Left);
        // Read back from the child because setGeometry respects its minimum and maximum size,
        // which can make it wider or narrower than asked.
        x = GetRightWithMargins(child);
    }
    Container->setUpdatesEnabled(updates);
}

void AlignControlEdges(const std::vector<QWidget*>& Controls, const std::vector<bool>& Stretch, TktEdge Edge,
                       TktEdge Pick) {
    std::vector<TRectF> rects;
    for (QWidget* c : Controls)
        rects.push_back(ToRectF(GlobalRect(c)));
    const auto aligned = AlignEdges(rects, Stretch, Edge, Pick);
    for (size_t i = 0; i < aligned.size(); ++i) {
        // An empty entry leaves the control as it is, stored alignment included.
        if (!aligned[i])
            continue;
        QWidget* c = Controls[i];
        SetControlAlign(c, TktAlignLayout::None);
        const QRect global = ToQRect(*aligned[i]);
        const QPoint topLeft =
            c->parentWidget() ? c->parentWidget()->mapFromGlobal(global.topLeft()) : global.topLeft();
        c->setGeometry(QRect(topLeft, global.size()));
    }
}

// Width and Height carry the proposed size in and the result out, with fractions cut off; the
// container itself is not resized. A null container leaves both untouched.
bool AutoSizeToChildren(const QWidget* Container, int& Width, int& Height) {
    if (!Container)
        return false;
    std::vector<TktChildExtent> children;
    for (QWidget* child : ChildWidgets(Container)) {
        const QMargins m = GetControlMargins(child);
        TktChildExtent e;
        e.Align = GetControlAlign(child);
        e.Visible = !child->isHidden();
        e.X = float(child->x());
        e.Y = float(child->y());
        QSize size = child->size();
        if (auto* label = qobject_cast<QLabel*>(child)) {
            // A label takes the size its text needs, at its width when stacked.
            const bool stacked = e.Align == TktAlignLayout::Top || e.Align == TktAlignLayout::Bottom ||
                                 e.Align == TktAlignLayout::MostTop || e.Align == TktAlignLayout::MostBottom;
            // Only a label whose height depends on its width, such as a word-wrapped one, is asked
            // for heightForWidth; other labels use their size hint, stacked or not.
            size = stacked && label->hasHeightForWidth()
                       ? QSize(label->width(), label->heightForWidth(label->width()))
                       : label->sizeHint();
        }
        e.Width = float(size.width() + m.left() + m.right());
        e.Height = float(size.height() + m.top() + m.bottom());
        e.Margins = {float(m.left()), float(m.top()), float(m.right()), float(m.bottom())};
        children.push_back(e);
    }
    const QMargins p = Container->contentsMargins();
    const auto r = AutoSizeToChildExtents(
        GetControlAlign(Container), {float(p.left()), float(p.top()), float(p.right()), float(p.bottom())},
        children, float(Width), float(Height));
    Width = int(r.Width);
    Height = int(r.Height);
    return r.Changed;
}

// Works in global coordinates in two passes: up the parents to clip the rectangle, then from the
// outermost down, taking away what siblings stacked above each level cover. The result is in
// Control's own coordinates, empty when nothing is left.
QRect GetVisibleRect(const QWidget* Control) {
    if (!Control || !Control->isVisible())
        return {};
    QRect clip = GlobalRect(Control);
    std::vector<const QWidget*> chain{Control};
    for (const QWidget* w = Control->parentWidget(); w; w = w->parentWidget()) {
        if (!w->isVisible())
            return {};
        // Qt clips every child to its parent (a form to its client area).
        clip = clip.intersected(GlobalRect(w));
        if (clip.isEmpty())
            return {};
        chain.push_back(w);
        if (w->isWindow())
            break;
    }
    TRectF visible = ToRectF(clip);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const QWidget* member = *it;
        const QWidget* parent = member->isWindow() ? nullptr : member->parentWidget();
        if (!parent)
            continue;
        const auto siblings = ChildWidgets(parent);
        // Runs from the topmost sibling down to the member itself; those below it cannot cover it.
        for (auto s = siblings.rbegin(); s != siblings.rend() && *s != member; ++s) {
            if ((*s)->isHidden() || (*s)->testAttribute(Qt::WA_TransparentForMouseEvents))
                continue; // decorations draw over controls without hiding them
            SubtractWidget(visible, *s);
            if (visible.Width() <= 0 || visible.Height() <= 0)
                return {};
        }
    }
    const QRect global = ToQRect(visible);
    // A control at global x 50 whose parent starts at 60 gets a left edge of 10.
    return QRect(Control->mapFromGlobal(global.topLeft()), global.size());
}

void SetClientSizeCentered(QWidget* Form, const QSize& ClientSize) {
    if (!Form)
        return;
    const QRect frame = Form->frameGeometry(), client = Form->geometry();
    QScreen* screen = Form->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 20, 1 << 20);
    // What borders and title add: an 816 x 639 frame around an 800 x 600 client gives 16 and 39.
    // With a left border of 8, an outer left of 100 then becomes a client left of 108.
    const int frameW = frame.width() - client.width(), frameH = frame.height() - client.height();
    const TRect r = ClientSizeCenteredBounds(
        {frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()}, frameW,
        frameH, ClientSize.width(), ClientSize.height(),
        {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()});
    // Back from the outer rectangle to the client one Qt places.
    const QRect bounds(r.Left + (client.left() - frame.left()), r.Top + (client.top() - frame.top()),
                       r.Width() - frameW, r.Height() - frameH);
    if (auto* form = dynamic_cast<TktForm*>(Form))
        form->SetBounds(bounds);
    else
        Form->setGeometry(bounds);
}

void InvalidateControlRect(QWidget* Control) {
    if (Control)
        Control->update();
}

void RepaintFormNow(QWidget* Control) {
    // Unlike update, repaint paints before it returns, so calling this from a paint event can
    // recurse without end.
    if (QWidget* form = GetControlForm(Control))
        form->repaint();
}

void DrawFocusRect(QPainter& Painter, const QRectF& Rect, bool KeepColour) {
    Painter.save();
    // The painter's colour has to be read before setPen replaces it. fromRgba keeps the alpha
    // byte, here 0xB2 or about 70 percent.
    QPen pen(KeepColour ? Painter.pen().color() : QColor::fromRgba(0xB2005ACC));
    pen.setWidthF(3);
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    Painter.setPen(pen);
    Painter.setBrush(Qt::NoBrush);
    Painter.setOpacity(1);
    // Half the pen width of 3 is taken off each side, so the stroke covers the outer 3 units of
    // Rect and does not reach past it.
    Painter.drawRoundedRect(Rect.adjusted(1.5, 1.5, -1.5, -1.5), 1, 1);
    Painter.restore();
}

} // namespace KTWinUtils
