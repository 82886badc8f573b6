#pragma once
// Drop-down popups: a frameless tool window that opens over its owner and takes part in the
// active-popup list, so that a click outside the top popup, the application losing activation
// or a form moving closes popups from the top down. The click that closes popups still reaches
// the widget it was meant for. A popup can limit its height to its owner's window and can wait
// modally for its result.
//
// TktPopup is the control that opens them: its content (its children) is shown inside a popup
// form made on each opening, an overlay form when Overlay asked for one, else a popup form of
// the list. The form is bordered and constrained as the popup says.
#include "base/threading/KT.MsgHandle.h"
#include "ui/kit/KT.ActivePopups.h"
#include "ui/kit/KT.MessageDlg.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class TktPopup;

// A frameless window over its owner with a message handle of its own; with Absolute placement
// it covers its placement rectangle (grown by its padding) whatever bounds it is given.
class TktOverlayForm : public QWidget {
public:
    explicit TktOverlayForm(QWidget* Owner);
    ~TktOverlayForm() override;

    bool CanRoundWndSize() const { return FCanRoundWndSize; }
    void SetCanRoundWndSize(bool Value) { FCanRoundWndSize = Value; }
    // Absolute placement: the rectangle (global coordinates) the form covers; empty: none.
    const QRect& PlacementRect() const { return FPlacementRect; }
    void SetPlacementRect(const QRect& Value);
    void SetBoundsF(const QRectF& Bounds);
    void SafeSetFocus(QWidget* Control);
    // Closes the form (hides it).
    virtual void DoCloseUp();
    const std::shared_ptr<IktMsgHandle>& MsgHandle() const { return FMsgHandle; }

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    bool FCanRoundWndSize = true;
    QRect FPlacementRect;
    std::shared_ptr<IktMsgHandle> FMsgHandle;
};

class TktPopupForm : public TktOverlayForm, public IktActivePopup {
public:
    explicit TktPopupForm(QWidget* Owner, TktPopup* Popup = nullptr);
    ~TktPopupForm() override;

    // Answers false to refuse closing (the popup then stays the top one).
    std::function<bool()> OnCloseQuery;
    std::function<void()> OnSetInitialState;
    std::function<void()> OnStartLoading;
    // Right after each opening, before a modal wait.
    std::function<void()> OnOpened;

    bool LimitHeight = false;
    bool LimitHeightOnPopup = false;

    // Opens at the global point Pos; modal waits in a nested loop until the popup closes.
    void Popup(const QPoint& Pos);
    TModalResult PopupModal(const QPoint& Pos);
    void CloseUp() { DoCloseUp(); }
    void SetModalResult(TModalResult Value);
    bool EscapeKeyPressed() const { return FEscapeKeyPressed; }
    // The height the popup takes for NewHeight: with LimitHeight no taller than the distance from
    // its top to the bottom of its owner's window.
    int32_t LimitedHeight(int32_t NewHeight) const;
    void AdjustHeight(int32_t NewHeight);

    static TktPopupForm* TopActivePopup();
    static void CloseActivePopups(QWidget* Form, bool aWantDeactivate, bool aWantHide);
    static void LockActivePopup() { ActivePopups().LockActivePopup(); }
    static void UnLockActivePopup() { ActivePopups().UnLockActivePopup(); }
    // Whether the modal wait of Form goes on: its DoModalCallBack for a popup form.
    static bool InModalCallBack(QWidget* Form);
    TktPopup* Popup() const { return FPopup; }
    // The opening popup's wait condition; false without one.
    virtual bool DoModalCallBack();

    void Deactivate() override {}
    void HidePopup() override { hide(); }
    void DoCloseUp() override;
    bool Contains(const void* Form) const override;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    QWidget* FOwner;
    QPointer<TktPopup> FPopup;
    bool FPainted = false;
    bool FEscapeKeyPressed = false;
    TModalResult FModalResult = mrNone;
};

struct TktSizeConstraints {
    int32_t MinWidth = 0, MaxWidth = 0, MinHeight = 0, MaxHeight = 0; // 0: none
};

// Key (changeable: 0 consumes it) and its modifiers, for keys the popup form did not take.
using TktPopupDialogKeyEvent = std::function<void(TktPopup& Sender, int& Key, Qt::KeyboardModifiers Shift)>;
// Wait stays true to hold the modal popup back before it shows.
using TktPopupOnModalCallBackEvent = std::function<void(TktPopup& Popup, bool& Wait)>;

enum class TktPopupPlacement : uint8_t { Bottom, Absolute };

// The popup control: hidden in its owner until opened; its size is the content's size.
class TktPopup : public QWidget {
public:
    explicit TktPopup(QWidget* Owner);
    ~TktPopup() override;

    // The border around the content inside the popup form: twice the frame width.
    static constexpr int32_t BorderWidth = 1;

    TktSizeConstraints Constraints;
    TktPopupDialogKeyEvent OnDialogKey;
    std::function<void()> OnSetInitialState;
    std::function<void()> OnStartLoading;
    std::function<void()> OnPopup;
    TktPopupOnModalCallBackEvent OnModalCallBack;
    // Bottom: below PlacementTarget (the owner when none); Absolute: over PlacementRect (global).
    TktPopupPlacement Placement = TktPopupPlacement::Bottom;
    QPointer<QWidget> PlacementTarget;
    QRect PlacementRect;

    // Opens the popup form; modal waits for its result (mrNone when not modal).
    TModalResult Popup(bool AShowModal = false);
    // From now on opens overlay forms, which do not take part in the popup list.
    TModalResult Overlay(bool AShowModal = false);
    void CloseUp();
    void HidePopup();
    void AdjustHeight(int32_t NewHeight);
    TktOverlayForm* PopupForm() const { return FPopupForm; }
    bool Resizing() const { return FResizing; }
    bool EscapeKeyPressed() const { return FEscapeKeyPressed; }
    bool LimitHeight() const { return FLimitHeight; }
    void SetLimitHeight(bool Value) { FLimitHeight = Value; }
    bool LimitHeightOnPopup() const { return FLimitHeight || FLimitHeightOnPopUp; }
    void SetLimitHeightOnPopup(bool Value) { FLimitHeightOnPopUp = Value; }
    bool Painted() const { return FPainted; }
    const std::shared_ptr<IktMsgHandle>& MsgHandle() const { return FMsgHandle; }

    virtual bool DoModalCallBack();
    // The popup form saw Key first; answers whether it was consumed.
    bool DialogKey(int Key, Qt::KeyboardModifiers Shift);
    // The popup form closed: the content goes back to the owner.
    void FormClosed();

    void setVisible(bool Visible) override;

protected:
    virtual TktOverlayForm* CreatePopupFormOf(bool AWantOverlay);
    virtual void DoSetInitialState();
    virtual void DoStartLoading();
    void paintEvent(QPaintEvent* Event) override;

private:
    void Opened();
    QRect PlacedBounds(const QSize& FormSize) const;
    int32_t LimitedFormHeight(int32_t NewHeight) const;

    bool FLockVisible = true;
    bool FWantOverlay = false;
    bool FResizing = false;
    bool FPainted = false;
    bool FEscapeKeyPressed = false;
    bool FLimitHeight = false;
    bool FLimitHeightOnPopUp = false;
    QPointer<QWidget> FOwner;
    QPointer<TktOverlayForm> FPopupForm;
    std::shared_ptr<IktMsgHandle> FMsgHandle;
};
