#include "ui/kit/KT.WinUtils.h"

#include "base/threading/KT.MainThread.h"
#include "ui/kit/KT.Forms.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QWidget>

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
    const QSize size = Form->frameGeometry().size();
    Form->move(area.left() + (area.width() - size.width()) / 2,
               area.top() + (area.height() - size.height()) / 2);
}

} // namespace KTWinUtils
