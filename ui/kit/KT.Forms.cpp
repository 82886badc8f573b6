/*
 * Turns Qt's show, paint, move, key and close events into one-time hooks, channel messages and the
 * closing of open popups. The first showEvent runs BeforeShown, the first paintEvent after it runs
 * DoInitialShow and posts a notice to FMsgHandle, and HandleMsg answers that notice with
 * DoAfterInitialShow. ShowModal turns an event loop of its own and watches FModalResult, which
 * handlers running inside that loop set. Work that must wait until the current handler has
 * returned goes through the message handle, which the constructor creates and the destructor
 * removes.
 */
#include "ui/kit/KT.Forms.h"

#include "base/core/KT.Services.h"
#include "base/ui/KT.InterfaceColorType.h"
#include "ui/kit/KT.ActivePopups.h"
#include "ui/kit/KT.FormPlacement.h"
#include "ui/kit/KT.InterfaceColor.h"
#include "ui/kit/KT.Messages.h"
#include "ui/kit/KT.StyleResource.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {

// Guarded, so that a form that goes while it is current leaves nothing dangling. Main thread only.
struct TktCurrentFormSlot {
    QPointer<TktForm> Form;
};

// The slot is created at first use. The returned reference stays good because the installed
// service keeps the slot alive.
QPointer<TktForm>& CurrentFormSlot() {
    return KTServices::FindOrInstall<TktCurrentFormSlot>(
               [] { return std::make_shared<TktCurrentFormSlot>(); })
        ->Form;
}

} // namespace

// Qt::Window keeps a form with an owner a separate window; without the flag Qt would embed it in
// the owner as a child.
TktForm::TktForm(QWidget* Owner) : QWidget(Owner, Owner ? Qt::Window : Qt::WindowFlags()) {
    FMsgHandle = TktMsgHandler::CreateMsgHandle([this](TktMsgHandleMsg& Msg) { HandleMsg(Msg); });
    FInterfaceColorChangedId = TktInterfaceColorChangedMessage::Subscribe([this] {
        ApplyWindowColor();
        InterfaceColorChanged();
    });
    // The colour is applied without InterfaceColorChanged: a virtual call from here would not
    // reach a derived class. Derived forms hear of later changes only.
    ApplyWindowColor();
}

// Both registrations captured a bare this, so they must end before the members go.
TktForm::~TktForm() {
    TktInterfaceColorChangedMessage::Unsubscribe(FInterfaceColorChangedId);
    TktMsgHandler::RemoveHandle(FMsgHandle); // notices still queued for the form are dropped
}

// X11 has no caption colour of our own choosing: the window's background takes the colour.
void TktForm::ApplyWindowColor() {
    const auto state = KTServices::Find<TktInterfaceColorState>();
    // Until an interface colour has been chosen the form keeps its present palette.
    if (!state || !state->InterfaceColorChosen)
        return;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window,
                     QColor::fromRgba(TktStyleResource::GetColor(u"kt.window.bk2.clr", u"")));
    setPalette(palette);
}

TktForm* TktForm::CurrentForm() {
    return CurrentFormSlot().data();
}

void TktForm::SetCurrentForm(TktForm* Form) {
    CurrentFormSlot() = Form;
}

// The form disappears at once but lives until the event loop runs the deferred deletion, so a
// handler of the form itself may call this. The caller's pointer is cleared now; null is accepted.
void TktForm::FreeInThread(TktForm*& aForm) {
    if (!aForm)
        return;
    aForm->hide();
    aForm->deleteLater();
    aForm = nullptr;
}

void TktForm::HandleMsg(TktMsgHandleMsg& Msg) {
    if (Msg.Msg == KT_MSG_INITIAL_SHOWN) {
        // Set before the hook, so that IsPaintLocked no longer reports the initial lock inside
        // DoAfterInitialShow.
        FInitialShown = true;
        DoAfterInitialShow();
    } else if (Msg.Msg == KT_MSG_SAFE_SET_FOCUS) {
        if (auto* control = reinterpret_cast<QWidget*>(Msg.wParam); control && isAncestorOf(control))
            control->setFocus(Qt::OtherFocusReason);
    }
}

bool TktForm::DoModalCallBack() {
    // With a handler the answer starts as "wait", so the handler must set it to false to let the
    // window appear. Without one ShowModal goes straight to showing.
    bool wait = static_cast<bool>(OnModalCallBack);
    if (OnModalCallBack)
        OnModalCallBack(*this, wait);
    return wait;
}

// Never returns mrNone: a window closed or hidden without a result yields mrCancel. A result set
// while the condition is still awaited is returned without the window being shown.
TModalResult TktForm::ShowModal() {
    TktForm* previous = CurrentForm();
    SetCurrentForm(this);
    FInModal = true;
    FModalResult = mrNone;
    QEventLoop loop;
    // The condition is asked between turns of a nested loop: events keep being served.
    while (FModalResult == mrNone && DoModalCallBack())
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    if (FModalResult == mrNone) {
        // Qt applies a modality change only at the next showing, so this must come before show().
        setWindowModality(Qt::ApplicationModal);
        show();
        while (FModalResult == mrNone && isVisible())
            loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        hide();
        if (FModalResult == mrNone)
            FModalResult = mrCancel;
    }
    FInModal = false;
    // Nested modal forms unwind in order, each handing the front back to the form that was current
    // when it started.
    SetCurrentForm(previous);
    return FModalResult;
}

void TktForm::SetModalResult(TModalResult Value) {
    FModalResult = Value;
}

// The value is read when the queued call runs, not when it is queued: after two calls in one
// handler both queued calls set the second value. The guarded pointer covers a form deleted in
// between.
void TktForm::SafeSetModalResult(TModalResult Value) {
    FPendingModalResult = Value;
    QPointer<TktForm> self(this);
    FMsgHandle->Queue([self] {
        if (self)
            self->SetModalResult(self->FPendingModalResult);
    });
}

void TktForm::SafeSetFocus(QWidget* Control) {
    TktMsgHandler::PostMessage(FMsgHandle, KT_MSG_SAFE_SET_FOCUS, reinterpret_cast<int64_t>(Control), 0);
}

void TktForm::LockPaint() {
    // A form that is not visible takes the lock without having its updates switched off.
    if (FPaintLock.Lock() && isVisible())
        setUpdatesEnabled(false);
}

bool TktForm::UnLockPaint() {
    if (!FPaintLock.UnLock())
        return false;
    setUpdatesEnabled(true); // nothing repaints by itself: callers update what changed
    return true;
}

void TktForm::showEvent(QShowEvent* Event) {
    // BeforeShown runs once in the form's life and while Shown() is still false; DoShow runs at
    // every showing.
    if (!FBeforeShown) {
        FBeforeShown = true;
        BeforeShown();
    }
    FShown = true;
    DoShow();
    ScaleChanged(); // the first call always announces: the last scale starts at 0
    QWidget::showEvent(Event);
}

void TktForm::DoShow() {
    // A form shown in normal state leaves the rectangle stored, so a later maximized showing can
    // still apply it.
    if (!(windowState() & Qt::WindowMaximized) || FWindowPlacementRect.isEmpty())
        return;
    // Geometry set while not maximized becomes the normal geometry the window restores to.
    const Qt::WindowStates state = windowState();
    setWindowState(state & ~Qt::WindowMaximized);
    setGeometry(FWindowPlacementRect);
    setWindowState(state);
    // Cleared so that the next showing does not undo bounds the user has chosen since.
    FWindowPlacementRect = QRect();
}

void TktForm::SetBounds(const QRect& Bounds) {
    ActivePopups().CloseActivePopups(nullptr, false, true);
    setGeometry(Bounds);
}

void TktForm::SetBoundsF(const QRectF& Bounds) {
    const TRect r = RoundRectF({static_cast<float>(Bounds.left()), static_cast<float>(Bounds.top()),
                                static_cast<float>(Bounds.right()), static_cast<float>(Bounds.bottom())});
    SetBounds(QRect(r.Left, r.Top, r.Width(), r.Height()));
}

void TktForm::StartWindowResize(Qt::Edges Edges) {
    if (QWindow* window = windowHandle())
        window->startSystemResize(Edges);
    FResizing = true;
    TktMessageChannel<TktMessageSizeBegin>::Send({{this}});
}

void TktForm::mouseReleaseEvent(QMouseEvent* Event) {
    QWidget::mouseReleaseEvent(Event);
    if (FResizing) {
        // Cleared before the message, so a listener asking Resizing() already gets false. A
        // release without a started resize announces nothing.
        FResizing = false;
        TktMessageChannel<TktMessageSizeEnd>::Send({{this}});
    }
}

void TktForm::leaveEvent(QEvent* Event) {
    // A control of the form holding the mouse still follows it: not a leave.
    if (QWidget* grabber = QWidget::mouseGrabber(); grabber && isAncestorOf(grabber))
        return;
    QWidget::leaveEvent(Event);
}

void TktForm::CheckFitInMonitorWorkArea() {
    if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        return;
    QScreen* screen = this->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // QRect::right() is left + width - 1, while TRect has exclusive edges, so they are summed
    // here: an area at 0 with width 1920 ends at 1920, not 1919.
    const QRect bounds = geometry();
    // X11 draws no invisible frame around a window: the work area is not widened.
    const TRect work{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    const TRect fitted = FitInMonitorWorkArea(
        {bounds.left(), bounds.top(), bounds.left() + bounds.width(), bounds.top() + bounds.height()}, work,
        work);
    // SetBounds closes popups, so it is called only for a real change. On a 1920 x 1080 work area,
    // a 400 x 300 window at 1800,100 would end at 2200; it is shifted left by 280 to 1520,100.
    if (fitted.Left != bounds.left() || fitted.Top != bounds.top() || fitted.Width() != bounds.width() ||
        fitted.Height() != bounds.height())
        SetBounds(QRect(fitted.Left, fitted.Top, fitted.Width(), fitted.Height()));
}

namespace {

// Qt keeps the topmost sibling last, hence the reverse walk. The deepest accepting widget wins
// over its parents. A child that contains the point but yields no target does not end the search:
// the siblings beneath it are tried next.
QWidget* FindTargetIn(QWidget* Parent, const QPoint& Point) {
    const QObjectList& children = Parent->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* child = qobject_cast<QWidget*>(*it);
        if (!child || child->isWindow() || !child->isVisible() || !child->isEnabled())
            continue;
        const QPoint local = child->mapFrom(Parent, Point);
        if (!child->rect().contains(local))
            continue; // children are clipped to their parent
        if (QWidget* inner = FindTargetIn(child, local))
            return inner;
        if (child->acceptDrops())
            return child;
    }
    return nullptr;
}

} // namespace

// Only descendants are candidates; the form itself is never returned.
QWidget* TktForm::FindTarget(const QPoint& Point) const {
    return FindTargetIn(const_cast<TktForm*>(this), Point);
}

bool TktForm::InModalCallBack(QWidget* Form) {
    // TktForm declares no Q_OBJECT, so qobject_cast cannot be used. Null or another kind of widget
    // counts as not waiting.
    auto* form = dynamic_cast<TktForm*>(Form);
    return form && form->DoModalCallBack();
}

void TktForm::ChangeNativeChildren(QWidget* ParentControl, const std::function<void()>& Change) {
    // The first message is a question: listeners answer through the pointer to this local. With no
    // answer Change runs without any locking.
    bool hosted = false;
    TktMessageChannel<TktSetRedrawMessage>::Send({ParentControl, TktSetRedrawFlag::IsLocked, &hosted});
    if (!hosted) {
        Change();
        return;
    }
    auto* form = dynamic_cast<TktForm*>(ParentControl ? ParentControl->window() : nullptr);
    TktMessageChannel<TktSetRedrawMessage>::Send({ParentControl, TktSetRedrawFlag::Lock});
    if (form)
        form->LockPaint();
    // Unlocks in a destructor so that the hosts and the form are released even when Change throws.
    // The hosts go first, while the form's paint is still locked.
    struct TResume {
        QWidget* Parent;
        TktForm* Form;
        ~TResume() {
            // X11 needs no compositor flush after the hosts redrew.
            TktMessageChannel<TktSetRedrawMessage>::Send({Parent, TktSetRedrawFlag::UnLock});
            if (Form)
                Form->UnLockPaint();
        }
    } resume{ParentControl, form};
    Change();
}

void TktForm::paintEvent(QPaintEvent* Event) {
    QWidget::paintEvent(Event);
    if (FShown && !FInitialState) {
        // Set before the hook, so a paint caused by DoInitialShow does not run it again. The
        // notice is posted so that DoAfterInitialShow runs after this paint has returned.
        FInitialState = true;
        DoInitialShow();
        TktMsgHandler::PostMessage(FMsgHandle, KT_MSG_INITIAL_SHOWN, 0, 0);
    }
}

void TktForm::moveEvent(QMoveEvent* Event) {
    ActivePopups().CloseActivePopups(nullptr, false, true);
    QWidget::moveEvent(Event);
    if (pos() != FLastPos) {
        FLastPos = pos();
        TktMessageChannel<TktFormMovedMessage>::Send({this});
    }
}

void TktForm::resizeEvent(QResizeEvent* Event) {
    ActivePopups().CloseActivePopups(nullptr, false, true);
    QWidget::resizeEvent(Event);
}

void TktForm::keyPressEvent(QKeyEvent* Event) {
    QWidget::keyPressEvent(Event);
    if (Event->key() == Qt::Key_Escape || Event->key() == Qt::Key_Return) {
        if (FInModal && Event->key() == Qt::Key_Escape)
            SetModalResult(mrCancel);
        // QWidget's handler marks the key as ignored, so accepting must come after it. Otherwise
        // Escape and Return would travel on to the parent.
        Event->accept(); // consumed
    }
}

void TktForm::closeEvent(QCloseEvent* Event) {
    QWidget::closeEvent(Event);
    if (Event->isAccepted())
        TktMessageChannel<TktAfterFormCloseMessage>::Send({this});
}

void TktForm::ScaleChanged() {
    const auto scale = static_cast<float>(devicePixelRatioF());
    if (scale == FLastScale)
        return;
    // Stored before sending, so a listener that leads back here does not announce the same scale
    // twice.
    FLastScale = scale;
    TktMessageChannel<TktScaleChangedMessage>::Send({this, scale});
}

void TktForm::changeEvent(QEvent* Event) {
    QWidget::changeEvent(Event);
    // Moving to a screen of equal scale ends in ScaleChanged without a message.
    if (Event->type() == QEvent::ScreenChangeInternal)
        ScaleChanged();
}
