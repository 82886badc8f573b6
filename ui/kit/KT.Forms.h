#pragma once
// The base of every window: a message handle for deferred work on the main thread, one-time
// steps around the first showing (before shown, initial show at the first paint, after initial
// show when the posted notice arrives), a modal showing that can wait for a condition before the
// window appears, a paint lock, and the closing of open popups when the window moves or resizes.
#include "base/threading/KT.MsgHandle.h"
#include "ui/kit/KT.MessageDlg.h"
#include "ui/kit/KT.PaintLock.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class TktForm;

// Wait stays true to hold the modal loop back; a modal result set meanwhile ends it unshown.
using TktOnModalCallBackEvent = std::function<void(TktForm& Form, bool& Wait)>;

inline constexpr int64_t KT_MSG_INITIAL_SHOWN = 36915;
inline constexpr int64_t KT_MSG_SAFE_SET_FOCUS = 36916;

class TktForm : public QWidget {
public:
    explicit TktForm(QWidget* Owner = nullptr);
    ~TktForm() override;

    TktOnModalCallBackEvent OnModalCallBack;

    TModalResult ShowModal();
    TModalResult ktShowModal() { return ShowModal(); }
    bool CanShowModal() const { return !isVisible() && !FInModal; }
    TModalResult ModalResult() const { return FModalResult; }
    // Ends a running modal loop with Value.
    void SetModalResult(TModalResult Value);
    // Stores Value and sets it later, out of the current event handler.
    void SafeSetModalResult(TModalResult Value);
    void SafeSetFocus(QWidget* Control);

    void LockPaint();
    bool UnLockPaint();
    bool IsPaintLocked() const { return !FInitialShown || FPaintLock.IsLocked(); }
    int32_t LockPaintCount() const { return FPaintLock.Count(); }

    bool Shown() const { return FShown; }
    bool InitialShown() const { return FInitialShown; }
    bool Resizing() const { return FResizing; }
    const std::shared_ptr<IktMsgHandle>& MsgHandle() const { return FMsgHandle; }

    // Stored for the main window, which keeps a window of its own from being minimised.
    bool CanMinimize() const { return FCanMinimize; }
    void SetCanMinimize(bool Value) { FCanMinimize = Value; }
    bool CanRoundWndSize() const { return FCanRoundWndSize; }
    void SetCanRoundWndSize(bool Value) { FCanRoundWndSize = Value; }
    // The normal bounds a form first shown maximized restores to; cleared once applied.
    const QRect& WindowPlacementRect() const { return FWindowPlacementRect; }
    void SetWindowPlacementRect(const QRect& Value) { FWindowPlacementRect = Value; }
    bool WantProportionalSizing() const { return GetWantProportionalSizing(); }

    // New bounds, after closing the active popups (moving is announced by moveEvent).
    void SetBounds(const QRect& Bounds);
    void SetBoundsF(const QRectF& Bounds);
    // Starts a frame drag from Edges through the window system and announces it; the mouse-up
    // that ends it announces the end.
    void StartWindowResize(Qt::Edges Edges);
    // Limits a normal window to its screen's work area and brings it back inside.
    void CheckFitInMonitorWorkArea();
    // The drop target under Point (form coordinates): depth first, last child first, a visible
    // and enabled widget that accepts drops and contains the point; nullptr when none does.
    QWidget* FindTarget(const QPoint& Point) const;

    // Whether the modal loop of Form must still wait: its DoModalCallBack for a base form.
    static bool InModalCallBack(QWidget* Form);
    // Runs Change, which moves native child windows inside ParentControl, with their redrawing
    // and the paint of ParentControl's form suspended when anybody hosts one there.
    static void ChangeNativeChildren(QWidget* ParentControl, const std::function<void()>& Change);

    // The form in front: a modal form while its loop runs, else the main window.
    static TktForm* CurrentForm();
    static void SetCurrentForm(TktForm* Form);
    // Deferred deletion, the toolkit's counterpart of freeing a window on another thread.
    static void FreeInThread(TktForm*& aForm);

protected:
    // After the window took the new background colour.
    virtual void InterfaceColorChanged() {}
    virtual void BeforeShown() {}
    virtual void DoInitialShow() {}
    virtual void DoAfterInitialShow() {}
    // The show step: applies the placement rectangle of a maximized form.
    virtual void DoShow();
    virtual bool DoModalCallBack();
    virtual bool GetWantProportionalSizing() const { return FResizing; }

    void showEvent(QShowEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    void HandleMsg(TktMsgHandleMsg& Msg);
    void ApplyWindowColor();
    // Announces the window's scale when it differs from the last announced one.
    void ScaleChanged();

    bool FShown = false;
    bool FInitialState = false;
    bool FBeforeShown = false;
    bool FInitialShown = false;
    bool FResizing = false;
    bool FInModal = false;
    bool FCanMinimize = true;
    bool FCanRoundWndSize = false;
    QRect FWindowPlacementRect;
    TModalResult FModalResult = mrNone;
    TModalResult FPendingModalResult = mrNone;
    TktPaintLock FPaintLock;
    std::shared_ptr<IktMsgHandle> FMsgHandle;
    int32_t FInterfaceColorChangedId = 0;
    float FLastScale = 0;
    QPoint FLastPos;
};
