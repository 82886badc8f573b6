/*
 * Draws a picture on the device-pixel grid and provides a container that follows the size of its
 * children. In the glyph a change of picture passes through ImagesChanged, which settles the
 * visibility, then calls OnChanged and repaints; an open update block postpones this.
 * FHiddenByAutoHide separates the glyph's own hiding from its owner's. In the layout, child
 * events, filtered events of the children and layout requests all end in AutoSizeToChildren, where
 * FDisableAutoSize stops the layout's own resize from starting another round.
 */
#include "ui/kit/KT.Glyph.h"

#include "ui/kit/KT.StyleResource.h"
#include "ui/kit/KT.WinUtils.h"

#include <QChildEvent>
#include <QDragEnterEvent>
#include <QPainter>

#include <cmath>

TktGlyph::TktGlyph(QWidget* Parent) : QWidget(Parent) {
    resize(16, 16);
    // Clicks pass through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    UpdateVisibility();
}

// Auto-hide hides the glyph for its own reason; once that reason goes (a picture came, or
// auto-hide was turned off) it shows again, unless somebody else hid it meanwhile.
void TktGlyph::UpdateVisibility() {
    FBitmapExists = !FBitmap.isNull() || FPictureHelper.Valid();
    if (FAutoHide && !FBitmapExists) {
        // A glyph its owner has already hidden is not marked, so it stays hidden when a picture
        // arrives.
        if (!isHidden()) {
            QWidget::setVisible(false);
            FHiddenByAutoHide = true;
        }
    } else if (FHiddenByAutoHide) {
        FHiddenByAutoHide = false;
        if (!isWindow()) // a window's showing is its owner's business
            QWidget::setVisible(true);
    }
}

void TktGlyph::setVisible(bool Visible) {
    // A request to show an empty auto-hide glyph is remembered in the flag and carried out by
    // UpdateVisibility once there is a picture. A request to hide clears the flag, so a later
    // picture does not bring the glyph back.
    FHiddenByAutoHide = Visible && FAutoHide && !FBitmapExists;
    QWidget::setVisible(Visible && !FHiddenByAutoHide);
}

void TktGlyph::SetBitmap(const QImage& Value) {
    FBitmap = Value;
    ImagesChanged();
}

// A call made from OnChanged returns at once, which prevents recursion. Inside an update block
// only the fact of a change is kept, however many there are.
void TktGlyph::ImagesChanged() {
    if (FIsChanging)
        return;
    if (FUpdateCount > 0) {
        FIsChanged = true;
        return;
    }
    FIsChanging = true;
    // Resets both flags even when a handler throws. IsChanged() therefore still reads true in
    // OnChanged when the change comes from an update block.
    struct TDone {
        TktGlyph& Self;
        ~TDone() { Self.FIsChanged = Self.FIsChanging = false; }
    } done{*this};
    // Comes first, so that OnChanged sees the new BitmapExists().
    UpdateVisibility();
    DoChanged();
}

void TktGlyph::DoChanged() {
    if (OnChanged)
        OnChanged(*this);
    update();
}

// Blocks nest: after two BeginUpdate calls the first EndUpdate only counts down and the second
// announces. A surplus call is ignored.
void TktGlyph::EndUpdate() {
    if (FUpdateCount == 0)
        return;
    if (--FUpdateCount == 0)
        DoEndUpdate();
}

void TktGlyph::DoEndUpdate() {
    if (FIsChanged)
        ImagesChanged();
}

void TktGlyph::ClearCache() {
    if (FPictureHelper.Valid())
        FPictureHelper.ClearCache();
}

void TktGlyph::SetAutoHide(bool Value) {
    if (Value == FAutoHide)
        return;
    FAutoHide = Value;
    UpdateVisibility();
}

void TktGlyph::SetStretch(bool Value) {
    if (Value == FStretch)
        return;
    FStretch = Value;
    update();
}

namespace {

// Logical rectangle of a Width x Height device-pixel picture centred in Area, on the pixel grid.
QRectF CentredOnGrid(const QRectF& Area, int Width, int Height, qreal Scale) {
    const qreal w = Width / Scale, h = Height / Scale;
    // Snaps the corner to a whole device pixel. With width 16, scale 1.5 and a 21-pixel picture, w
    // is 14 and the margin 1, or 1.5 device pixels; floor makes it pixel 1, which is 0.667
    // logical.
    const qreal x = std::floor((Area.left() + (Area.width() - w) / 2) * Scale) / Scale;
    const qreal y = std::floor((Area.top() + (Area.height() - h) / 2) * Scale) / Scale;
    return QRectF(x, y, w, h);
}

} // namespace

void TktGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Drawn first, so the handler's output lies beneath the picture.
    if (OnPainting)
        OnPainting(*this, painter);
    const qreal scale = devicePixelRatioF();
    const QRectF local(rect());
    if (!FBitmap.isNull()) {
        const QRectF target =
            FStretch ? local : CentredOnGrid(local, FBitmap.width(), FBitmap.height(), scale);
        painter.drawImage(target, FBitmap); // nearest sampling: no smooth transform
        return;
    }
    if (!FPictureHelper.Valid())
        return;
    // Only the size of this rectangle is used below; CentredOnGrid works out the position.
    const QRectF device = FStretch ? QRectF(0, 0, local.width() * scale, local.height() * scale)
                                   : QRectF(FPictureHelper.GetBitmapRect(local).topLeft() * scale,
                                            FPictureHelper.GetBitmapRect(local).size() * scale);
    const int w = qRound(device.width()), h = qRound(device.height());
    const QImage& picture = FPictureHelper.Render(w, h); // exactly the device pixels it covers
    if (picture.isNull())
        return;
    // The borders shrink the centring area only without stretching; a stretched picture covers the
    // whole control.
    const QRectF area = FStretch ? local : local.marginsRemoved(QMarginsF(FPictureHelper.Borders));
    painter.drawImage(CentredOnGrid(area, w, h, scale), picture);
}

void TktStyledLayout::SetAutoSize(bool Value) {
    if (Value == FAutoSize)
        return;
    FAutoSize = Value;
    // Switching on sizes at once; switching off leaves the current size.
    AutoSizeToChildren();
}

void TktStyledLayout::SetStyleLookup(const std::u16string& Lookup) {
    FStyleLookup = Lookup;
    update();
}

bool TktStyledLayout::AutoSizeToChildren() {
    if (!FAutoSize || FDisableAutoSize)
        return false;
    int width = this->width(), height = this->height();
    FDisableAutoSize = true; // the resize realigns; it must not size again
    const bool changed = KTWinUtils::AutoSizeToChildren(this, width, height);
    if (changed)
        resize(width, height);
    FDisableAutoSize = false;
    return changed;
}

void TktStyledLayout::childEvent(QChildEvent* Event) {
    QWidget::childEvent(Event);
    // The child may still be under construction here, so nothing beyond its QObject part is used.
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
        // The filter is not removed when a child leaves, so events of a former child are told
        // apart by its parent.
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

void TktStyledLayout::PrepareForPaint() {
    if (OnPrepareForPaint)
        OnPrepareForPaint(*this);
}

void TktStyledLayout::paintEvent(QPaintEvent*) {
    // Runs before the lookup is read, so a style set by the handler already counts for this paint.
    PrepareForPaint();
    QPainter painter(this);
    if (!FStyleLookup.empty())
        painter.fillRect(rect(), QColor::fromRgba(TktStyleResource::GetColor(FStyleLookup, u"")));
    if (FIsDragOver && EnableDragHighlight)
        DrawDragHighlight(painter);
}

void TktStyledLayout::DrawDragHighlight(QPainter& Painter) {
    QRectF area(rect());
    bool handled = false;
    if (OnDrawDragHighlight)
        OnDrawDragHighlight(*this, area, handled);
    // A handler that only moves the rectangle leaves handled false and gets the standard frame at
    // the new place.
    if (!handled)
        KTWinUtils::DrawFocusRect(Painter, area, false);
}

void TktStyledLayout::dragEnterEvent(QDragEnterEvent* Event) {
    QWidget::dragEnterEvent(Event);
    FIsDragOver = true;
    update();
}

void TktStyledLayout::dragLeaveEvent(QDragLeaveEvent* Event) {
    QWidget::dragLeaveEvent(Event);
    FIsDragOver = false;
    update();
}

void TktStyledLayout::dropEvent(QDropEvent* Event) {
    QWidget::dropEvent(Event);
    // Qt sends no drag-leave event after a drop, so the highlight must be ended here too.
    FIsDragOver = false;
    update();
}
