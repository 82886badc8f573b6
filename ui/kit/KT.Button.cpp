#include "ui/kit/KT.Button.h"

#include "ui/kit/KT.FocusRing.h"
#include "ui/kit/KT.Messages.h"
#include "ui/kit/KT.PanelCache.h"
#include "ui/kit/KT.WinUtils.h"

#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <string_view>

namespace {

QColor ToQColor(TAlphaColor Color) {
    return QColor::fromRgba(Color);
}

constexpr int ArrowWidth = 12; // the drop-down arrow's room at the right

QRect ScreenRect(const QWidget* W) {
    return QRect(W->mapToGlobal(QPoint(0, 0)), W->size());
}

// The trigger names in the order they are announced.
constexpr const char* TriggerNames[11] = {"IsNormal",  "IsSelected",    "IsChecked",    "IsHot",
                                          "IsHotDown", "IsHotSelected", "IsSelectedEx", "IsPressed",
                                          "IsFocused", "IsFramed",      "IsParentHot"};

} // namespace

// Defers trigger updates to the end of a step; the outermost one runs what was deferred.
class TktCustomButton::TTriggerLock {
public:
    explicit TTriggerLock(TktCustomButton& Button) : FButton(Button) { ++FButton.FTriggerLockedCount; }
    ~TTriggerLock() {
        if (--FButton.FTriggerLockedCount == 0 && FButton.FWantTrigger)
            FButton.UpdateTriggers();
    }

private:
    TktCustomButton& FButton;
};

TktCustomButton::TktCustomButton(QWidget* Parent) : QAbstractButton(Parent) {
    setAttribute(Qt::WA_Hover);
    TktFocusRing::Install(this);
    setProperty("StyleLookup", GetDefaultStyleLookupName());
    FPictureHelper.OnChange = [this](TktPersistent&) { UpdateGlyph(); };
    FSupressMouseDownTimer.setSingleShot(true);
    FSupressMouseDownTimer.setInterval(250);
    FGroupId =
        TktMessageChannel<TSpeedButtonGroupMessage>::Subscribe([this](const TSpeedButtonGroupMessage& Msg) {
            if (FGroupName.isEmpty() || Msg.Sender == this ||
                FGroupName.compare(Msg.Value, Qt::CaseInsensitive) != 0 || !SameWindow(Msg.Sender))
                return;
            FSelected = false; // no OnChange: the newly selected one announces the change
            UpdateTriggers();
            update();
        });
    FMouseGroupId = TktMessageChannel<TktCustomButtonMouseGroupMessage>::Subscribe(
        [this](const TktCustomButtonMouseGroupMessage& Msg) { GroupMessage(Msg); });
}

TktCustomButton::~TktCustomButton() {
    TktMessageChannel<TSpeedButtonGroupMessage>::Unsubscribe(FGroupId);
    TktMessageChannel<TktCustomButtonMouseGroupMessage>::Unsubscribe(FMouseGroupId);
}

bool TktCustomButton::IsValidGroupName(const QString& Name) {
    const QString trimmed = Name.trimmed();
    return !trimmed.isEmpty() && trimmed != QStringLiteral("0") && trimmed != QStringLiteral("-1");
}

bool TktCustomButton::SameWindow(const QWidget* Other) const {
    return Other && Other->window() == window();
}

void TktCustomButton::SetGroupName(const QString& Value) {
    const QString trimmed = Value.trimmed();
    if (trimmed == FGroupName)
        return;
    bool number = false;
    const int index = trimmed.toInt(&number);
    if (trimmed.isEmpty() || number) {
        FGroupName = trimmed;
        if (FAction)
            FAction->setProperty("GroupIndex", index);
        return;
    }
    if (FAction) // the action's group is a number
        throw TraceRaise(EComponentError(u"Invalid property value"));
    FGroupName = Value;
}

void TktCustomButton::SetAction(QAction* Action) {
    if (FAction)
        disconnect(FActionChanged);
    FAction = Action;
    if (!Action)
        return;
    FActionChanged = connect(Action, &QAction::changed, this, [this] { ActionChange(FAction, false); });
    ActionChange(Action, true);
}

void TktCustomButton::ActionChange(QAction* Sender, bool CheckDefaults) {
    if (!Sender)
        return;
    if (!CheckDefaults || text().isEmpty())
        setText(Sender->text().remove(QLatin1Char('&')));
    if (!CheckDefaults || isEnabled())
        setEnabled(Sender->isEnabled());
    if (!CheckDefaults || !IsChecked())
        SetIsChecked(Sender->isChecked());
    if (CheckDefaults && !FGroupName.isEmpty() && FGroupName != QStringLiteral("0"))
        return;
    if (const int group = Sender->property("GroupIndex").toInt(); group != 0)
        FGroupName = QString::number(group);
}

void TktCustomButton::SetMouseGroup(const QString& Value) {
    const QString trimmed = Value.trimmed();
    if (trimmed == FMouseGroup)
        return;
    FMouseGroup = trimmed;
    FLastScreenRect = QRect();
}

bool TktCustomButton::InGroup() const {
    return FHover && parentWidget();
}

bool TktCustomButton::GetIsSelectedNoCheck() const {
    return States().IsSelectedNoCheck;
}

TktButtonStates TktCustomButton::States() const {
    return ButtonStates(
        {InGroup(), FIsPressed, FSelected, FStaysSelected, hasFocus(), FPressedLockedCount > 0});
}

bool TktCustomButton::IsParentHot() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* button = dynamic_cast<TktCustomButton*>(w)) {
            const TktButtonStates s = button->States();
            if (button->FStaysSelected ? s.IsSelectedNoCheck : (s.IsHot || s.IsHotDown || s.IsHotSelected))
                return true;
        }
    return false;
}

void TktCustomButton::UpdateTriggers() {
    if (FTriggerLockedCount > 0) {
        FWantTrigger = true;
        return;
    }
    FWantTrigger = false;
    const TktButtonStates s = States();
    const bool values[11] = {s.IsNormal,  s.IsSelectedNoCheck, s.IsSelectedNoCheck, s.IsHot,
                             s.IsHotDown, s.IsHotSelected,     s.IsSelectedEx,      s.IsPressed,
                             hasFocus(),  s.IsFramed,          IsParentHot()};
    bool changed = false;
    for (size_t i = 0; i < FLast.size(); ++i)
        if (values[i] != FLast[i]) {
            FLast[i] = values[i];
            changed = true;
            StartTriggerAnimation(TriggerNames[i], values[i]);
        }
    if (changed)
        update();
    for (TktCustomButton* inner : findChildren<TktCustomButton*>())
        inner->UpdateTriggers();
}

void TktCustomButton::StartTriggerAnimation(const char* Trigger, bool Value) {
    if (std::string_view(Trigger) == "IsPressed")
        return;
    if (OnTrigger)
        OnTrigger(*this, Trigger, Value);
}

void TktCustomButton::SetStaysSelected(bool Value) {
    FStaysSelected = Value;
    if (!Value)
        FSelected = false;
    else if (FWantIsSelected) {
        FWantIsSelected = false;
        SetIsSelected(true);
    }
    UpdateTriggers();
    update();
}

void TktCustomButton::SetIsSelectedNoCheck(bool Value) {
    if (!FStaysSelected) {
        FWantIsSelected = Value;
        return;
    }
    if (Value == FSelected)
        return;
    FSelected = Value;
    DoSelectedChanged();
    UpdateTriggers();
    update();
}

void TktCustomButton::SetIsSelected(bool Value) {
    if (!FStaysSelected) {
        FWantIsSelected = Value;
        return;
    }
    if (Value == FSelected)
        return;
    if (!Value && IsValidGroupName(FGroupName) && !AllowAllUnSelected)
        return; // a radio group keeps one selected
    FSelected = Value;
    DoSelectedChanged();
    UpdateTriggers();
    update();
    if (OnChange)
        OnChange(*this);
}

void TktCustomButton::DoSelectedChanged() {
    if (FAction && FAction->isCheckable()) {
        FAction->setChecked(FSelected);
        return;
    }
    if (FSelected && IsValidGroupName(FGroupName))
        TktMessageChannel<TSpeedButtonGroupMessage>::Send({FGroupName, this});
}

void TktCustomButton::DoSelect() {
    if (OnSelect)
        OnSelect(*this);
    if (FDropDownMenu) {
        const QRect r = MouseGroupRect();
        FIsPressed = false; // the press ends; the pressed lock keeps it drawn pressed
        FDropDownMenu->exec(QPoint(r.left(), r.top() + r.height()));
    }
}

void TktCustomButton::SetRepeatClick(bool Value) {
    if (Value == RepeatClick())
        return;
    if (!Value) {
        FRepeatTimer.reset();
        return;
    }
    FRepeatTimer = std::make_unique<QTimer>();
    FRepeatTimer->setInterval(25);
    connect(FRepeatTimer.get(), &QTimer::timeout, this, [this] { RepeatTick(); });
}

void TktCustomButton::RepeatTick() {
    FRepeatTimer->setInterval(25); // after the first wait of 500 ms
    if (!FIsPressed || !FHover) {
        FRepeatTimer->stop();
        return;
    }
    click();
}

void TktCustomButton::SetStyleLookupPrefix(const std::u16string& Prefix) {
    FStyle.SetPrefix(Prefix);
    update();
}

QRect TktCustomButton::MouseGroupRect() {
    const QRect own = ScreenRect(this);
    if (own == FLastScreenRect && !FMouseGroupRect.isEmpty())
        return FMouseGroupRect;
    FLastScreenRect = own;
    if (FMouseGroup.isEmpty()) {
        FMouseGroupRect = own;
        return own;
    }
    TktCustomButtonMouseGroupMessage want{FMouseGroup, this,
                                          TktCustomButtonMouseGroupMessageType::mtWantMouseGroupRect, own};
    TktMessageChannel<TktCustomButtonMouseGroupMessage>::Send(want);
    const QRect united = want.MouseGroupRect.adjusted(0, 0, 1, 1);
    TktMessageChannel<TktCustomButtonMouseGroupMessage>::Send(
        {FMouseGroup, this, TktCustomButtonMouseGroupMessageType::mtInMouseGroupRectSet, united});
    FMouseGroupRect = united;
    return united;
}

void TktCustomButton::GroupMessage(const TktCustomButtonMouseGroupMessage& Msg) {
    if (FInMouseGroupMessage || Msg.Sender == this || FMouseGroup.isEmpty() ||
        FMouseGroup.compare(Msg.Value, Qt::CaseInsensitive) != 0 || !SameWindow(Msg.Sender))
        return;
    FInMouseGroupMessage = true;
    switch (Msg.MsgType) {
    case TktCustomButtonMouseGroupMessageType::mtWantMouseGroupRect:
        Msg.MouseGroupRect = Msg.MouseGroupRect.united(ScreenRect(this));
        break;
    case TktCustomButtonMouseGroupMessageType::mtInMouseGroupRectSet:
        FMouseGroupRect = Msg.MouseGroupRect;
        FLastScreenRect = ScreenRect(this);
        break;
    case TktCustomButtonMouseGroupMessageType::mtInMouseEnter:
        MouseEnterStep();
        break;
    case TktCustomButtonMouseGroupMessageType::mtInMouseLeave:
        MouseLeaveStep();
        break;
    }
    FInMouseGroupMessage = false;
}

void TktCustomButton::UpdateGlyph() {
    QSize size;
    if (!FPicture.isNull())
        size = iconSize();
    else if (FPictureHelper.Valid())
        size = FPictureHelper.ScaleSize ? iconSize() : QSize(FPictureHelper.Width(), FPictureHelper.Height());
    if (size != FGlyphSize) {
        FGlyphSize = size;
        updateGeometry();
    }
    ApplyLayoutMain();
}

void TktCustomButton::SetTextAlign(Qt::Alignment Value) {
    FTextAlign = Value;
    ApplyLayoutMain();
}

void TktCustomButton::ApplyLayoutMain() {
    RealignLayoutMain();
    update();
}

void TktCustomButton::RealignLayoutMain() {
    const QRect area = rect().adjusted(6, 2, -6, -2);
    if ((FTextAlign & Qt::AlignHorizontal_Mask) == Qt::AlignHCenter &&
        (FTextAlign & Qt::AlignVertical_Mask) == Qt::AlignVCenter) {
        FLayoutMainRect = area;
        return;
    }
    const int w = std::min(LayoutWidth(), area.width());
    const int h = std::min(std::max(FGlyphSize.height(), fontMetrics().height()), area.height());
    int x = area.left(), y = area.top();
    if (FTextAlign & Qt::AlignHCenter)
        x += (area.width() - w) / 2;
    else if (FTextAlign & Qt::AlignRight)
        x = area.right() + 1 - w;
    if (FTextAlign & Qt::AlignVCenter)
        y += (area.height() - h) / 2;
    else if (FTextAlign & Qt::AlignBottom)
        y = area.bottom() + 1 - h;
    FLayoutMainRect = QRect(x, y, w, h);
}

void TktCustomButton::resizeEvent(QResizeEvent* Event) {
    QAbstractButton::resizeEvent(Event);
    RealignLayoutMain();
}

QPoint TktCustomButton::GlyphDims() const {
    if (FPicture.isNull() && FPictureHelper.Valid())
        return {FPictureHelper.Width(), FPictureHelper.Height()};
    if (FPicture.isNull())
        return {};
    const QList<QSize> sizes = FPicture.availableSizes();
    const QSize natural = sizes.isEmpty() ? iconSize() : sizes.first();
    return {natural.width(), natural.height()};
}

int TktCustomButton::LayoutWidth() const {
    const int picture = !FPicture.isNull()     ? iconSize().width() + 5
                        : FGlyphSize.isEmpty() ? 0
                                               : FGlyphSize.width() + 5;
    return fontMetrics().size(Qt::TextShowMnemonic, text()).width() + picture;
}

void TktCustomButton::SendGroupMessage(TktCustomButtonMouseGroupMessageType Type) {
    if (!FInMouseGroupMessage && IsValidGroupName(FMouseGroup))
        TktMessageChannel<TktCustomButtonMouseGroupMessage>::Send({FMouseGroup, this, Type, {}});
}

void TktCustomButton::MouseEnterStep() {
    FHover = true;
    SendGroupMessage(TktCustomButtonMouseGroupMessageType::mtInMouseEnter);
    UpdateTriggers();
    update();
}

void TktCustomButton::MouseLeaveStep() {
    if (FPressedLockedCount == 0) {
        FHover = false;
        SendGroupMessage(TktCustomButtonMouseGroupMessageType::mtInMouseLeave);
    }
    UpdateTriggers();
    update();
}

void TktCustomButton::enterEvent(QEnterEvent* Event) {
    QAbstractButton::enterEvent(Event);
    MouseEnterStep();
}

void TktCustomButton::leaveEvent(QEvent* Event) {
    QAbstractButton::leaveEvent(Event);
    MouseLeaveStep();
}

void TktCustomButton::focusInEvent(QFocusEvent* Event) {
    QAbstractButton::focusInEvent(Event);
    UpdateTriggers();
}

void TktCustomButton::focusOutEvent(QFocusEvent* Event) {
    QAbstractButton::focusOutEvent(Event);
    UpdateTriggers();
}

void TktCustomButton::PressedLockEnter() {
    if (++FPressedLockedCount == 1) {
        UpdateTriggers();
        update();
    }
}

void TktCustomButton::PressedLockLeave() {
    if (FPressedLockedCount == 0)
        return;
    if (--FPressedLockedCount == 0) {
        Release();
        UpdateTriggers();
        update();
    }
}

void TktCustomButton::Release() {
    // The mouse may have left while the lock held the hover.
    if (FHover && !underMouse())
        MouseLeaveStep();
    FSupressMouseDownTimer.start();
}

void TktCustomButton::PressButton() {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(0, 0), mapToGlobal(QPointF(0, 0)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    mousePressEvent(&press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(0, 0), mapToGlobal(QPointF(0, 0)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    mouseReleaseEvent(&release);
}

void TktCustomButton::mousePressEvent(QMouseEvent* Event) {
    QWidget::mousePressEvent(Event);
    if (Event->button() != Qt::LeftButton)
        return;
    Event->accept();
    if (FSupressMouseDownTimer.isActive()) {
        FSupressMouseDownTimer.stop();
        return;
    }
    if (FPressedLockedCount > 0 || FDoubleClick)
        return;
    FWasSelected = GetIsSelectedNoCheck();
    ++FPressedLockedCount;
    {
        TTriggerLock triggers(*this);
        FIsPressed = true;
        if (SelectOnMouseDown)
            SetIsSelected(!FSelected);
        if (!FStaysSelected && FRepeatTimer)
            FRepeatTimer->start(500);
        UpdateTriggers();
    }
    if (SelectOnMouseDown)
        DoSelect();
    update();
    PressedLockLeave();
}

void TktCustomButton::mouseReleaseEvent(QMouseEvent* Event) {
    const bool wasDoubleClick = FDoubleClick;
    FDoubleClick = false;
    bool clicked = false;
    if (FIsPressed) {
        ++FPressedLockedCount;
        {
            TTriggerLock triggers(*this);
            FIsPressed = false;
            if (FRepeatTimer)
                FRepeatTimer->stop();
            clicked = !wasDoubleClick && !SelectOnMouseDown && rect().contains(Event->position().toPoint());
            if (clicked && FStaysSelected) {
                FSelected = FWasSelected;
                SetIsSelected(!FWasSelected);
            }
            UpdateTriggers();
        }
        if (clicked)
            DoSelect();
        update();
        PressedLockLeave();
    }
    QWidget::mouseReleaseEvent(Event);
    Event->accept();
    if (clicked) {
        QPointer<TktCustomButton> self(this);
        click(); // clicked(), and what is connected to it
        // The selection already set a checkable action's state: announce it, do not toggle it.
        if (self && FAction && FAction->isEnabled())
            Q_EMIT FAction->triggered(FAction->isChecked());
    }
}

void TktCustomButton::dragEnterEvent(QDragEnterEvent* Event) {
    QAbstractButton::dragEnterEvent(Event);
    if (OnDragOver) {
        FIsDragHover = true;
        update();
    }
}

void TktCustomButton::dragMoveEvent(QDragMoveEvent* Event) {
    QAbstractButton::dragMoveEvent(Event);
    if (OnDragOver)
        OnDragOver(*this, *Event);
}

void TktCustomButton::dragLeaveEvent(QDragLeaveEvent* Event) {
    QAbstractButton::dragLeaveEvent(Event);
    FIsDragHover = false;
    update();
}

void TktCustomButton::dropEvent(QDropEvent* Event) {
    QAbstractButton::dropEvent(Event);
    FIsDragHover = false;
    update();
}

void TktCustomButton::mouseDoubleClickEvent(QMouseEvent* Event) {
    // The second press of a double click never presses the button.
    FDoubleClick = true;
    Event->accept();
}

// While the button holds the mouse Qt sends no enter or leave: a held press follows the pointer
// by its position, as Qt's own buttons do, so that auto-repeat stops outside and resumes inside.
void TktCustomButton::mouseMoveEvent(QMouseEvent* Event) {
    QWidget::mouseMoveEvent(Event);
    if (FIsPressed) {
        const bool inside = rect().contains(Event->position().toPoint());
        if (inside && !FHover) {
            MouseEnterStep();
            if (FRepeatTimer && !FStaysSelected)
                FRepeatTimer->start(500);
        } else if (!inside && FHover) {
            MouseLeaveStep();
            if (FRepeatTimer)
                FRepeatTimer->stop();
        }
    }
    UpdateTriggers();
}

// Text and picture with the margins paintEvent leaves, at least a message box button's size.
QSize TktCustomButton::sizeHint() const {
    const QSize text = fontMetrics().size(Qt::TextSingleLine | Qt::TextShowMnemonic, this->text());
    const int picture = !FPicture.isNull()     ? iconSize().width() + 5
                        : FGlyphSize.isEmpty() ? 0
                                               : FGlyphSize.width() + 5;
    const int arrow = FDropDownMenu ? ArrowWidth : 0;
    return {std::max(80, text.width() + picture + arrow + 20), std::max(25, text.height() + 8)};
}

TktButtonLook TktCustomButton::Look() {
    return ButtonLook(FStyle.Colors(),
                      {ButtonStyleState(States()), isEnabled(), IsDefaultButton(), FDropDownMenu != nullptr});
}

const QStaticText& TktCustomButton::Caption() {
    const QString& source = text();
    if (source == FCaptionSource && font() == FCaptionFont)
        return FCaption;
    FCaptionSource = source;
    FCaptionFont = font();
    const TktCaptionText caption = CaptionText(source.toStdU16String());
    const QString shown = QString::fromStdU16String(caption.Text);
    FCaption.setTextFormat(Qt::PlainText);
    FCaption.setText(shown);
    FCaptionUnderline = QLineF();
    if (caption.Accelerator >= 0) { // under the accelerator, as Qt's buttons draw it
        const QFontMetricsF metrics(font());
        const qreal left = metrics.horizontalAdvance(shown.left(caption.Accelerator));
        const qreal y = metrics.ascent() + metrics.underlinePos();
        FCaptionUnderline =
            QLineF(left, y, left + metrics.horizontalAdvance(shown.mid(caption.Accelerator, 1)), y);
    }
    FCaption.setPerformanceHint(QStaticText::AggressiveCaching);
    FCaption.prepare(QTransform(), font());
    return FCaption;
}

void TktCustomButton::DrawArrow(QPainter& Painter, const QRect& Area, TAlphaColor Color) const {
    const QPointF centre(Area.right() - ArrowWidth / 2.0 + 1, Area.center().y() + 1);
    const QPointF arrow[] = {centre + QPointF(-3.5, -2), centre + QPointF(3.5, -2), centre + QPointF(0, 2)};
    Painter.save();
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(QColor::fromRgba(Color));
    Painter.drawPolygon(arrow, 3);
    Painter.restore();
}

void TktCustomButton::paintEvent(QPaintEvent*) {
    const TktButtonLook look = Look();
    QPainter painter(this);
    painter.drawPixmap(0, 0, ButtonPanel(look, size(), devicePixelRatioF()));
    const bool centred = (FTextAlign & Qt::AlignHorizontal_Mask) == Qt::AlignHCenter &&
                         (FTextAlign & Qt::AlignVertical_Mask) == Qt::AlignVCenter;
    if (!centred)
        RealignLayoutMain(); // Qt defers resize events of hidden widgets
    QRect area = centred ? rect().adjusted(6, 2, -6, -2) : FLayoutMainRect;
    if (look.Arrow) {
        DrawArrow(painter, area, look.Text);
        area.setRight(area.right() - ArrowWidth);
    }
    if (!FPicture.isNull()) {
        const int side = std::min(iconSize().height(), area.height());
        const QRect glyph(area.left(), area.top() + (area.height() - side) / 2, side, side);
        FPicture.paint(&painter, glyph, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        area.setLeft(glyph.right() + 5);
    } else if (!FGlyphSize.isEmpty()) {
        const int w = std::min(FGlyphSize.width(), area.width()),
                  h = std::min(FGlyphSize.height(), area.height());
        const QRect glyph(area.left(), area.top() + (area.height() - h) / 2, w, h);
        const qreal scale = devicePixelRatioF();
        QImage picture = FPictureHelper.GetCachedBitmap(qRound(w * scale), qRound(h * scale));
        picture.setDevicePixelRatio(scale);
        if (!isEnabled())
            painter.setOpacity(0.45);
        painter.drawImage(glyph.topLeft(), picture);
        painter.setOpacity(1);
        area.setLeft(glyph.right() + 5);
    }
    const QStaticText& caption = Caption();
    const QSizeF extent = caption.size();
    const qreal x = centred ? area.left() + (area.width() - extent.width()) / 2 : area.left();
    const qreal y = area.top() + (area.height() - extent.height()) / 2;
    painter.setPen(ToQColor(look.Text));
    painter.setClipRect(area);
    const QPointF origin(std::round(x), std::round(y));
    painter.drawStaticText(origin, caption);
    if (!FCaptionUnderline.isNull())
        painter.drawLine(FCaptionUnderline.translated(origin));
    painter.setClipping(false);
    if (FIsDragHover && EnableDragHighlight)
        KTWinUtils::DrawFocusRect(painter, QRectF(rect()), false);
}

void TktButton::keyPressEvent(QKeyEvent* Event) {
    const int key = Event->key();
    const bool dialogKey =
        (FDefault && (key == Qt::Key_Return || key == Qt::Key_Enter)) || (FCancel && key == Qt::Key_Escape);
    if (!dialogKey &&
        (key == Qt::Key_Return || (key == Qt::Key_Space && Event->modifiers() == Qt::NoModifier))) {
        PressButton();
        Event->accept();
        return;
    }
    if (dialogKey) {
        click();
        Event->accept();
        return;
    }
    QWidget::keyPressEvent(Event);
}

void TktButton::showEvent(QShowEvent* Event) {
    TktCustomButton::showEvent(Event);
    if (FWatched != window()) {
        if (FWatched)
            FWatched->removeEventFilter(this);
        FWatched = window();
        FWatched->installEventFilter(this);
    }
}

bool TktButton::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FWatched && Event->type() == QEvent::KeyPress && isVisible() && isEnabled()) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        if ((FDefault && (key == Qt::Key_Return || key == Qt::Key_Enter)) ||
            (FCancel && key == Qt::Key_Escape)) {
            click();
            return true;
        }
    }
    return TktCustomButton::eventFilter(Watched, Event);
}

void SelectChildButtonByTag(QWidget* Parent, int Tag) {
    for (QObject* child : Parent->children())
        if (auto* button = dynamic_cast<TktCustomButton*>(child);
            button && button->property("Tag").toInt() == Tag) {
            button->SetIsSelected(true);
            return;
        }
}
