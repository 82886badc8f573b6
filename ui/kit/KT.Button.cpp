#include "ui/kit/KT.Button.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

QColor ToQColor(TAlphaColor Color) {
    return QColor::fromRgba(Color);
}

template <class F>
void ForSiblings(TktCustomButton* Self, F&& Each) {
    if (!Self->parentWidget())
        return;
    for (QObject* child : Self->parentWidget()->children())
        if (auto* button = dynamic_cast<TktCustomButton*>(child); button && button != Self)
            Each(*button);
}

} // namespace

TktCustomButton::TktCustomButton(QWidget* Parent) : QAbstractButton(Parent) {
    for (size_t i = 0; i < FFills.size(); ++i) {
        FFills[i].SetStyleLookup(u"kt.button.fill.clr");
        FFills[i].SetStyleState(StyleStateNames[i]);
    }
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::pressed, [this] { update(); });
    connect(this, &QAbstractButton::released, [this] { update(); });
}

bool TktCustomButton::IsValidGroupName(const QString& Name) {
    const QString trimmed = Name.trimmed();
    return !trimmed.isEmpty() && trimmed != QStringLiteral("0") && trimmed != QStringLiteral("-1");
}

bool TktCustomButton::InGroup() const {
    if (FHover)
        return true;
    if (FMouseGroup.isEmpty() || !parentWidget())
        return false;
    for (QObject* child : parentWidget()->children())
        if (auto* button = dynamic_cast<TktCustomButton*>(child);
            button && button->FHover && button->FMouseGroup == FMouseGroup)
            return true;
    return false;
}

TktButtonStates TktCustomButton::States() const {
    return ButtonStates({InGroup(), isDown(), FSelected, FStaysSelected, hasFocus()});
}

void TktCustomButton::SetStaysSelected(bool Value) {
    FStaysSelected = Value;
    if (!Value)
        FSelected = false;
    update();
}

void TktCustomButton::SetIsSelectedNoCheck(bool Value) {
    if (!FStaysSelected || Value == FSelected)
        return;
    FSelected = Value;
    update();
}

void TktCustomButton::SetIsSelected(bool Value) {
    if (!FStaysSelected || Value == FSelected)
        return;
    const bool grouped = IsValidGroupName(FGroupName);
    if (!Value && grouped && !AllowAllUnSelected)
        return; // a radio group keeps one selected
    FSelected = Value;
    if (Value && grouped)
        ForSiblings(this, [&](TktCustomButton& Other) {
            if (Other.FGroupName == FGroupName && Other.FSelected) {
                Other.FSelected = false;
                Other.update();
                if (Other.OnChange)
                    Other.OnChange(Other);
            }
        });
    update();
    if (OnChange)
        OnChange(*this);
}

void TktCustomButton::SetRepeatClick(bool Value) {
    setAutoRepeat(Value);
    setAutoRepeatDelay(500);
    setAutoRepeatInterval(25);
}

void TktCustomButton::SetStyleLookupPrefix(const std::u16string& Prefix) {
    for (auto& fill : FFills)
        fill.SetStyleLookup(Prefix + u".fill.clr");
    FBorder.SetStyleLookup(Prefix + u".border.clr");
    FText.SetStyleLookup(Prefix + u".text.clr");
}

void TktCustomButton::RefreshMouseGroup() {
    update();
    if (!FMouseGroup.isEmpty())
        ForSiblings(this, [&](TktCustomButton& Other) {
            if (Other.FMouseGroup == FMouseGroup)
                Other.update();
        });
}

void TktCustomButton::enterEvent(QEnterEvent* Event) {
    FHover = true;
    RefreshMouseGroup();
    QAbstractButton::enterEvent(Event);
}

void TktCustomButton::leaveEvent(QEvent* Event) {
    FHover = false;
    RefreshMouseGroup();
    QAbstractButton::leaveEvent(Event);
}

void TktCustomButton::mouseReleaseEvent(QMouseEvent* Event) {
    const bool clicked = isDown() && rect().contains(Event->position().toPoint());
    QAbstractButton::mouseReleaseEvent(Event);
    if (!clicked)
        return;
    if (FStaysSelected)
        SetIsSelected(!FSelected);
    if (OnSelect)
        OnSelect(*this);
}

// Text and picture with the margins paintEvent leaves, at least a message box button's size.
QSize TktCustomButton::sizeHint() const {
    const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
    const int picture = FPicture.isNull() ? 0 : iconSize().width() + 5;
    return {std::max(80, text.width() + picture + 20), std::max(25, text.height() + 8)};
}

void TktCustomButton::paintEvent(QPaintEvent*) {
    const TktStyleState state = ButtonStyleState(States());
    const TAlphaColor fill = FFills[static_cast<size_t>(state)].Color();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(ToQColor(FBorder.Color()));
    painter.setBrush(ToQColor(fill));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    QRect area = rect().adjusted(6, 2, -6, -2);
    if (!FPicture.isNull()) {
        const int side = std::min(iconSize().height(), area.height());
        const QRect glyph(area.left(), area.top() + (area.height() - side) / 2, side, side);
        FPicture.paint(&painter, glyph);
        area.setLeft(glyph.right() + 5);
    }
    painter.setPen(ToQColor(FText.Color()));
    painter.drawText(area, Qt::AlignCenter, text());
}
