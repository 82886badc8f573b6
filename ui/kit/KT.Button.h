#pragma once
// The styled button: it draws its fill, border, text and picture from the style resources in
// the state the mouse and selection put it in, and supports sticky selection with radio groups
// (siblings with the same group name), hover groups (siblings with the same mouse group light up
// as one), auto-repeat and a select event.
#include "ui/kit/KT.ButtonStates.h"
#include "ui/kit/KT.StyleResource.h"

#include <QAbstractButton>
#include <QIcon>

#include <array>
#include <functional>

class TktCustomButton : public QAbstractButton {
public:
    explicit TktCustomButton(QWidget* Parent = nullptr);

    std::function<void(TktCustomButton&)> OnSelect;
    std::function<void(TktCustomButton&)> OnChange;

    bool StaysSelected() const { return FStaysSelected; }
    void SetStaysSelected(bool Value);
    bool AllowAllUnSelected = false;
    bool IsSelected() const { return States().IsSelectedNoCheck; }
    // With a valid group name, selecting deselects the siblings of the group; deselecting the
    // selected one of a group is refused unless AllowAllUnSelected.
    void SetIsSelected(bool Value);
    void SetIsSelectedNoCheck(bool Value);
    const QString& GroupName() const { return FGroupName; }
    void SetGroupName(const QString& Value) { FGroupName = Value.trimmed(); }
    const QString& MouseGroup() const { return FMouseGroup; }
    void SetMouseGroup(const QString& Value) { FMouseGroup = Value.trimmed(); }
    // First repeat after 500 ms, then every 25 ms while held.
    void SetRepeatClick(bool Value);
    void SetPicture(const QIcon& Picture) { FPicture = Picture; }
    void SetStyleLookupPrefix(const std::u16string& Prefix);

    TktButtonStates States() const;
    bool InGroup() const;
    void PressButton() { click(); }
    QSize sizeHint() const override;

    static bool IsValidGroupName(const QString& Name);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void nextCheckState() override {}
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    void RefreshMouseGroup();

    bool FStaysSelected = false;
    bool FSelected = false;
    bool FHover = false;
    QString FGroupName;
    QString FMouseGroup;
    QIcon FPicture;
    // One resource per state, each keeping what it found.
    std::array<TktStyleResource, 6> FFills;
    TktStyleResource FBorder{u"kt.button.border.clr"};
    TktStyleResource FText{u"kt.button.text.clr"};
};

class TktButton : public TktCustomButton {
public:
    using TktCustomButton::TktCustomButton;
};

// A button that never takes the focus (tool bars).
class TktSpeedButton : public TktCustomButton {
public:
    explicit TktSpeedButton(QWidget* Parent = nullptr) : TktCustomButton(Parent) {
        setFocusPolicy(Qt::NoFocus);
    }
};
