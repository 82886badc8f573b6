#include "ui/kit/KT.Glyph.h"

#include "ui/kit/KT.StyleResource.h"

#include <QChildEvent>
#include <QPainter>

TktGlyph::TktGlyph(QWidget* Parent) : QWidget(Parent) {
    resize(16, 16);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    UpdateVisibility();
}

void TktGlyph::UpdateVisibility() {
    FBitmapExists = FPictureHelper.Valid();
    if (FAutoHide)
        setVisible(FBitmapExists);
}

void TktGlyph::ImagesChanged() {
    UpdateVisibility();
    if (OnChanged)
        OnChanged(*this);
    update();
}

void TktGlyph::SetAutoHide(bool Value) {
    if (Value == FAutoHide)
        return;
    FAutoHide = Value;
    UpdateVisibility();
}

void TktGlyph::paintEvent(QPaintEvent*) {
    const qreal scale = devicePixelRatioF();
    const int w = qRound(width() * scale), h = qRound(height() * scale);
    QImage picture = FPictureHelper.Render(w, h); // exactly the device pixels it covers
    if (picture.isNull())
        return;
    picture.setDevicePixelRatio(scale);
    QPainter(this).drawImage(QPointF(0, 0), picture);
}

void TktStyledLayout::SetAutoSize(bool Value) {
    if (Value == FAutoSize)
        return;
    FAutoSize = Value;
    AutoSizeToChildren();
}

void TktStyledLayout::SetStyleLookup(const std::u16string& Lookup) {
    FStyleLookup = Lookup;
    update();
}

bool TktStyledLayout::AutoSizeToChildren() {
    if (!FAutoSize || FDisableAutoSize)
        return false;
    QRect extent;
    for (QObject* child : children())
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isHidden())
            extent = extent.united(widget->geometry());
    const QMargins padding = contentsMargins();
    const QSize wanted(extent.right() + 1 + padding.right(), extent.bottom() + 1 + padding.bottom());
    if (extent.isNull() || wanted == size())
        return false;
    FDisableAutoSize = true; // the resize realigns; it must not size again
    resize(wanted);
    FDisableAutoSize = false;
    return true;
}

void TktStyledLayout::childEvent(QChildEvent* Event) {
    QWidget::childEvent(Event);
    if (Event->type() == QEvent::ChildAdded && Event->child()->isWidgetType())
        Event->child()->installEventFilter(this); // children moving or showing size the layout
    if (Event->type() == QEvent::ChildAdded || Event->type() == QEvent::ChildRemoved)
        AutoSizeToChildren();
}

bool TktStyledLayout::eventFilter(QObject* Watched, QEvent* Event) {
    switch (Event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (Watched->parent() == this)
            AutoSizeToChildren();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(Watched, Event);
}

bool TktStyledLayout::event(QEvent* Event) {
    const bool result = QWidget::event(Event);
    if (Event->type() == QEvent::LayoutRequest)
        AutoSizeToChildren();
    return result;
}

void TktStyledLayout::paintEvent(QPaintEvent*) {
    if (FStyleLookup.empty())
        return;
    QPainter(this).fillRect(rect(), QColor::fromRgba(TktStyleResource::GetColor(FStyleLookup, u"")));
}
