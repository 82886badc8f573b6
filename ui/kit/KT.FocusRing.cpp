/*
 * Shows a focus ring as a child widget laid over its control, driven by an event filter on that
 * control. Focus and enabled changes go through one decision that weighs focus, enabled state and
 * focus reason; resizes only update the geometry, so the ring fits even while hidden.
 */
#include "ui/kit/KT.FocusRing.h"

#include "ui/kit/KT.StyleResource.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>

namespace {

bool FromKeyboard(Qt::FocusReason Reason, const QWidget* Control) {
    switch (Reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        return true;
    case Qt::MouseFocusReason:
        return false;
    default: // set by the program: shown once the keyboard moved the focus in that window
        return Control->window()->testAttribute(Qt::WA_KeyboardFocusChange);
    }
}

} // namespace

TktFocusRing::TktFocusRing(QWidget* Control) : QWidget(Control) {
    setObjectName(QStringLiteral("FocusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(Control->rect());
    hide();
    // The ring learns of focus and size changes only through this filter, as it takes no focus
    // itself.
    Control->installEventFilter(this);
}

TktFocusRing* TktFocusRing::Install(QWidget* Control) {
    // A second ring would filter the same events and draw over the first, so an existing one is
    // returned.
    if (TktFocusRing* ring = Of(Control))
        return ring;
    return new TktFocusRing(Control);
}

TktFocusRing* TktFocusRing::Of(const QWidget* Control) {
    // Limited to direct children, so a container does not pick up the ring of a control nested
    // inside it.
    return Control ? Control->findChild<TktFocusRing*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void TktFocusRing::Follow(bool Focused, Qt::FocusReason Reason) {
    auto* control = parentWidget();
    const bool show = Focused && control->isEnabled() && FromKeyboard(Reason, control);
    if (show) {
        setGeometry(control->rect());
        // Siblings created later would otherwise cover the ring.
        raise();
    }
    setVisible(show);
}

bool TktFocusRing::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched != parentWidget())
        return false;
    switch (Event->type()) {
    case QEvent::FocusIn:
        Follow(true, static_cast<QFocusEvent*>(Event)->reason());
        break;
    case QEvent::FocusOut:
    case QEvent::EnabledChange:
        // FocusOut always hides. A control enabled while it holds focus passes OtherFocusReason,
        // so the window's keyboard flag decides.
        Follow(parentWidget()->hasFocus() && Event->type() == QEvent::EnabledChange, Qt::OtherFocusReason);
        break;
    case QEvent::Resize:
        setGeometry(parentWidget()->rect());
        break;
    default:
        break;
    }
    // The filter only observes; returning true would keep the event from the control.
    return false;
}

void TktFocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor::fromRgba(TktStyleResource::GetColor(u"kt.focusring.clr", u"")));
    // The pen is centred on a rectangle inset by 3, so the ring covers 2 to 4 pixels from the
    // edge.
    pen.setWidthF(2);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Inside the control's border with a gap, so that it reads apart from a default frame.
    painter.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 2, 2);
}
