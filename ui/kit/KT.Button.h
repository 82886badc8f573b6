#pragma once
// The styled button: it draws its fill, border, text and picture from the style resources in
// the state the mouse and selection put it in (disabled being a state of its own; the default
// button framed; a drop-down arrow when it opens a menu; keyboard focus by its focus ring), and supports
// sticky selection with radio groups (siblings with the same group name), hover groups (buttons of one window
// with the same mouse group light up as one), auto-repeat, a drop-down menu and a select event.
//
// Pressing is its own, not Qt's: a press within 250 ms of the last release is swallowed (so a
// double click presses once), a pressed lock keeps the button drawn pressed while a menu or
// popup it opened is up, and the visual states are announced as triggers when they change.
#include "base/core/KT.Exceptions.h"
#include "ui/kit/KT.ButtonLook.h"
#include "ui/kit/KT.ButtonStates.h"
#include "ui/kit/KT.PictureHelper.h"
#include "ui/kit/KT.StyleResource.h"

#include <QAbstractButton>
#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QStaticText>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>

enum class TktCustomButtonMouseGroupMessageType : uint8_t {
    mtInMouseEnter,
    mtInMouseLeave,
    mtWantMouseGroupRect,
    mtInMouseGroupRectSet
};

// Between the buttons of one hover group (Value: the group's name).
struct TktCustomButtonMouseGroupMessage {
    QString Value;
    QWidget* Sender = nullptr;
    TktCustomButtonMouseGroupMessageType MsgType = TktCustomButtonMouseGroupMessageType::mtInMouseEnter;
    mutable QRect MouseGroupRect; // screen coordinates; grown by mtWantMouseGroupRect
};

// A sticky button was selected in group Value: the others of that group in the window let go.
struct TSpeedButtonGroupMessage {
    QString Value;
    QWidget* Sender = nullptr;
};

// A component's property given a value it cannot take.
class EComponentError : public EKTException {
public:
    using EKTException::EKTException;
    KT_EXCEPTION_CLASS_NAME(EComponentError)
};

class TktCustomButton : public QAbstractButton {
public:
    explicit TktCustomButton(QWidget* Parent = nullptr);
    ~TktCustomButton() override;

    std::function<void(TktCustomButton&)> OnSelect;
    std::function<void(TktCustomButton&)> OnChange;
    // A visual state changed (Trigger: "IsHot", "IsSelected", ...): style animations start here.
    std::function<void(TktCustomButton&, const char* Trigger, bool Value)> OnTrigger;

    bool IsButton() const { return true; }
    bool StaysSelected() const { return FStaysSelected; }
    bool StaysPressed() const { return FStaysSelected; }
    void SetStaysSelected(bool Value);
    bool AllowAllUnSelected = false;
    bool SelectOnMouseDown = false;
    bool IsSelected() const { return GetIsSelectedNoCheck(); }
    // With a valid group name, selecting deselects the others of the group; deselecting the
    // selected one of a group is refused unless AllowAllUnSelected. Without StaysSelected the
    // wish is kept until StaysSelected comes on.
    virtual void SetIsSelected(bool Value);
    virtual void SetIsSelectedNoCheck(bool Value);
    bool IsChecked() const { return GetIsChecked(); }
    bool GetIsChecked() const { return GetIsSelectedNoCheck(); }
    void SetIsChecked(bool Value) { SetIsSelected(Value); }
    bool IsCheckedStored() const { return FStaysSelected && FSelected; }
    bool CheckedNoChange() const { return IsChecked(); }
    void SetCheckedNoChange(bool Value) { SetIsSelectedNoCheck(Value); }
    const QString& GroupName() const { return FGroupName; }
    const QString& GetGroupName() const { return FGroupName; }
    // Stored trimmed when empty or a whole number, else as given.
    void SetGroupName(const QString& Value);
    bool GroupNameStored() const { return IsValidGroupName(FGroupName); }
    const QString& MouseGroup() const { return FMouseGroup; }
    void SetMouseGroup(const QString& Value);
    bool RepeatClick() const { return FRepeatTimer != nullptr; }
    // First repeat after 500 ms, then every 25 ms while held over the button.
    virtual void SetRepeatClick(bool Value);
    // Links the button to Action: its text, enablement and checked state follow the action, a
    // click triggers it, and the selection writes the action's checked state. The action's
    // "GroupIndex" property, when not 0, becomes the group name.
    QAction* Action() const { return FAction; }
    void SetAction(QAction* Action);
    // Takes the action's state (CheckDefaults: only where the button has none of its own).
    virtual void ActionChange(QAction* Sender, bool CheckDefaults);
    // A drag with an OnDragOver handler is over the button; with EnableDragHighlight it draws
    // the focus frame meanwhile.
    std::function<void(TktCustomButton&, QDragMoveEvent&)> OnDragOver;
    bool EnableDragHighlight = true;
    bool IsDragOver() const { return FIsDragHover; }
    QMenu* DropDownMenu() const { return FDropDownMenu; }
    void SetDropDownMenu(QMenu* Menu) { FDropDownMenu = Menu; }
    // An icon, or else the picture helper's picture, is drawn before the text.
    void SetPicture(const QIcon& Picture) {
        FPicture = Picture;
        UpdateGlyph();
    }
    // Its picture at its natural size, or with ScaleSize at the icon size; a change repaints.
    TktPictureHelperBS& PictureHelper() { return FPictureHelper; }
    // The size the picture takes before the text (empty without one).
    QSize GlyphSize() const { return FGlyphSize; }
    void UpdateGlyph();
    // Where picture and text sit as one group: centred both ways (the default: the picture at
    // the left, the text centred in the rest), or leading, centred or trailing on each axis.
    Qt::Alignment TextAlign() const { return FTextAlign; }
    void SetTextAlign(Qt::Alignment Value);
    // The group's rectangle inside the button's padding (the whole area when centred both ways).
    QRect LayoutMainRect() {
        RealignLayoutMain();
        return FLayoutMainRect;
    }
    virtual void RealignLayoutMain();
    void ApplyLayoutMain();
    void SetStyleLookupPrefix(const std::u16string& Prefix);
    static QString GetDefaultStyleLookupName() { return QStringLiteral("kt.button.style"); }

    virtual bool GetIsNormal() const { return States().IsNormal; }
    virtual bool GetIsHot() const { return States().IsHot; }
    virtual bool GetIsHotDown() const { return States().IsHotDown; }
    virtual bool GetIsHotSelected() const { return States().IsHotSelected; }
    virtual bool GetIsSelectedEx() const { return States().IsSelectedEx; }
    virtual bool GetIsSelectedNoCheck() const;
    virtual bool GetIsFramed() const { return States().IsFramed; }
    virtual bool GetIsPressed() const { return States().IsPressed; }
    // Answers Return in its window: drawn with the default frame.
    virtual bool IsDefaultButton() const { return false; }
    // What the button is drawn with now.
    TktButtonLook Look();
    // An enclosing button is hot (or selected, when sticky).
    bool IsParentHot() const;
    // The screen rectangle of the hover group (own rectangle without one), one pixel wider and
    // taller with one.
    QRect MouseGroupRect();
    // The picture's natural size; 0 × 0 without one.
    QPoint GlyphDims() const;
    int LayoutWidth() const;

    // Keeps the button drawn pressed (a popup it opened is up).
    void PressedLockEnter();
    void PressedLockLeave();
    bool IsPressedLocked() const { return FPressedLockedCount > 0; }
    // A press now would be swallowed (within 250 ms of the last release).
    bool IsMouseDownSuppressed() const { return FSupressMouseDownTimer.isActive(); }

    TktButtonStates States() const;
    bool InGroup() const;
    bool IsMouseOver() const { return FHover; }
    // A left press and release on the button.
    void PressButton();
    // Announces every state whose value changed since the last announcement, then does the
    // same for the buttons inside this one.
    void UpdateTriggers();
    QSize sizeHint() const override;

    static bool IsValidGroupName(const QString& Name);

protected:
    virtual void DoSelectedChanged();
    virtual void DoSelect();
    // "Pressed" is not announced: the button's own states say it.
    virtual void StartTriggerAnimation(const char* Trigger, bool Value);

    void paintEvent(QPaintEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void nextCheckState() override {}
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dragLeaveEvent(QDragLeaveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    class TTriggerLock;
    void MouseEnterStep();
    void MouseLeaveStep();
    void Release();
    void RepeatTick();
    void GroupMessage(const TktCustomButtonMouseGroupMessage& Msg);
    void SendGroupMessage(TktCustomButtonMouseGroupMessageType Type);
    bool SameWindow(const QWidget* Other) const;

    bool FStaysSelected = false;
    bool FSelected = false;
    bool FWantIsSelected = false;
    bool FHover = false;
    bool FIsPressed = false;
    bool FWasSelected = false;
    bool FDoubleClick = false;
    bool FWantTrigger = false;
    bool FInMouseGroupMessage = false;
    int32_t FPressedLockedCount = 0;
    int32_t FTriggerLockedCount = 0;
    std::array<bool, 11> FLast{};
    QString FGroupName;
    QString FMouseGroup;
    QRect FMouseGroupRect;
    QRect FLastScreenRect;
    QIcon FPicture;
    TktPictureHelperBS FPictureHelper;
    QSize FGlyphSize;
    Qt::Alignment FTextAlign = Qt::AlignCenter;
    QRect FLayoutMainRect;
    QPointer<QMenu> FDropDownMenu;
    QPointer<QAction> FAction;
    QMetaObject::Connection FActionChanged;
    bool FIsDragHover = false;
    QTimer FSupressMouseDownTimer;
    std::unique_ptr<QTimer> FRepeatTimer;
    int32_t FGroupId = 0;
    int32_t FMouseGroupId = 0;
    // The style's colours, each resource keeping what it found.
    TktButtonStyle FStyle;
    // The caption laid out once per text and font ("&" shows as an underlined accelerator).
    QStaticText FCaption;
    QString FCaptionSource;
    QFont FCaptionFont;
    QLineF FCaptionUnderline; // under the accelerator, from the caption's top left
    const QStaticText& Caption();
    void DrawArrow(QPainter& Painter, const QRect& Area, TAlphaColor Color) const;
};

// A button with default (Return) and cancel (Escape) keys; Return or space presses the focused
// one. The default one is drawn with a frame of its own.
class TktButton : public TktCustomButton {
public:
    explicit TktButton(QWidget* Parent = nullptr) : TktCustomButton(Parent) {}

    bool Default() const { return FDefault; }
    void SetDefault(bool Value) {
        FDefault = Value;
        update();
    }
    bool IsDefaultButton() const override { return FDefault; }
    bool Cancel() const { return FCancel; }
    void SetCancel(bool Value) { FCancel = Value; }

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    // Return and Escape that nobody in the window took (the dialog-key path).
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    bool FDefault = false;
    bool FCancel = false;
    QPointer<QWidget> FWatched;
};

// A button that never takes the focus (tool bars).
class TktSpeedButton : public TktCustomButton {
public:
    explicit TktSpeedButton(QWidget* Parent = nullptr) : TktCustomButton(Parent) {
        setFocusPolicy(Qt::NoFocus);
    }
    bool CanFocus() const { return false; }
};

// Selects the first direct child button of Parent whose "Tag" property is Tag.
void SelectChildButtonByTag(QWidget* Parent, int Tag);
