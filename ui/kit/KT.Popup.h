#pragma once
// Drop-down popups: a frameless tool window that opens over its owner and takes part in the
// active-popup list, so that a click outside the top popup, the application losing activation
// or a form moving closes popups from the top down. The click that closes popups still reaches
// the widget it was meant for. A popup can limit its height to its owner's window and can wait
// modally for its result.
#include "ui/kit/KT.ActivePopups.h"
#include "ui/kit/KT.MessageDlg.h"

#include <QWidget>

#include <functional>

class TktPopupForm : public QWidget, public IktActivePopup {
public:
    explicit TktPopupForm(QWidget* Owner);
    ~TktPopupForm() override;

    // Answers false to refuse closing (the popup then stays the top one).
    std::function<bool()> OnCloseQuery;
    std::function<void()> OnSetInitialState;
    std::function<void()> OnStartLoading;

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

    void Deactivate() override {}
    void HidePopup() override { hide(); }
    void DoCloseUp() override;
    bool Contains(const void* Form) const override;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    QWidget* FOwner;
    bool FPainted = false;
    bool FEscapeKeyPressed = false;
    TModalResult FModalResult = mrNone;
};
