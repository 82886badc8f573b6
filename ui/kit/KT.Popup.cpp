/*
 * Opens a control's content in a frameless window and closes it on outside events. TktPopup::Popup
 * moves the control into its form, sizes and places that form, and shows it; a TktPopupForm joins
 * the active-popup list, while a plain overlay form does not. Closing a popup form runs through
 * DoCloseUp, which hides it, takes it off the list and lets FormClosed return the content to its
 * owner. The form itself is kept for the next opening. Modal waits process events in a loop, so
 * the form may be destroyed during them and is watched through a QPointer.
 */
#include "ui/kit/KT.Popup.h"

#include "base/threading/KT.MainThread.h"
#include "ui/kit/KT.Forms.h"
#include "ui/kit/KT.MessageHook.h"
#include "ui/kit/KT.StyleResource.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

namespace {

// The hook subscriptions of the list, held exactly while a popup is open.
struct TPopupListener {
    // Subscription ids, kept so that Listen(false) can end exactly what Listen(true) began; 0 when
    // not listening.
    int32_t Mouse = 0;
    int32_t ActivateApp = 0;

    void Listen(bool On) {
        if (On) {
            Mouse = TktMessageHook::SubscribeMouse([](TktHookMsgMouse& Msg) {
                // Only a press counts. A press inside the top popup, or one made while closing is
                // locked, closes nothing.
                if (Msg.MouseState != TktMouseState::msDown)
                    return;
                auto* top = ActivePopups().TopActivePopup();
                if (top && !top->Contains(Msg.Form) && !top->IsCloseLocked())
                    ActivePopups().CloseActivePopups(Msg.Form, false,
                                                     false); // the click goes on to its widget
            });
            ActivateApp =
                TktMessageHook::SubscribeOther(TktEventType::etActivateApp, [](TktHookMsgBase& Msg) {
                    if (!static_cast<TktHookMsgActApp&>(Msg).Active)
                        ActivePopups().CloseActivePopups(nullptr, true, false);
                });
        } else {
            TktMessageHook::Unsubscribe(Mouse);
            TktMessageHook::Unsubscribe(ActivateApp);
            Mouse = ActivateApp = 0;
        }
    }
};

// Installs the listener once for the shared list, however many popup forms are created. The
// shared_ptr lets copies of the std::function work on the same subscription ids.
void EnsureListener() {
    auto& list = ActivePopups();
    if (!list.OnListenChanged)
        list.OnListenChanged = [listener = std::make_shared<TPopupListener>()](bool On) {
            listener->Listen(On);
        };
}

} // namespace

TktOverlayForm::TktOverlayForm(QWidget* Owner)
    : QWidget(Owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The handler captures this, so the destructor has to remove the handle. Focus goes only to a
    // control inside this form; other targets are ignored.
    FMsgHandle = TktMsgHandler::CreateMsgHandle([this](TktMsgHandleMsg& Msg) {
        if (Msg.Msg != KT_MSG_SAFE_SET_FOCUS)
            return;
        if (auto* control = reinterpret_cast<QWidget*>(Msg.wParam); control && isAncestorOf(control))
            control->setFocus(Qt::OtherFocusReason);
    });
}

TktOverlayForm::~TktOverlayForm() {
    TktMsgHandler::RemoveHandle(FMsgHandle);
}

// An empty rectangle ends absolute placement but leaves the current geometry as it is.
void TktOverlayForm::SetPlacementRect(const QRect& Value) {
    FPlacementRect = Value;
    if (!Value.isEmpty())
        SetBoundsF(QRectF(Value));
}

void TktOverlayForm::SetBoundsF(const QRectF& Bounds) {
    // With a placement rectangle, Bounds is ignored: a 100 x 50 rectangle with margins of 5 gives
    // a 110 x 60 form. Popup forms are excepted and take the bounds they are given.
    if (!FPlacementRect.isEmpty() && !dynamic_cast<TktPopupForm*>(this)) {
        const QMargins padding = contentsMargins();
        setGeometry(FPlacementRect.marginsAdded(padding));
        return;
    }
    setGeometry(Bounds.toRect());
}

void TktOverlayForm::SafeSetFocus(QWidget* Control) {
    TktMsgHandler::PostMessage(FMsgHandle, KT_MSG_SAFE_SET_FOCUS, reinterpret_cast<int64_t>(Control), 0);
}

void TktOverlayForm::DoCloseUp() {
    hide();
}

void TktOverlayForm::keyPressEvent(QKeyEvent* Event) {
    // The base handler ignores keys it has no use for, so accepting has to come after it;
    // otherwise Escape and Return would travel on to the parent.
    QWidget::keyPressEvent(Event);
    if (Event->key() == Qt::Key_Escape || Event->key() == Qt::Key_Return)
        Event->accept(); // consumed
}

TktPopupForm::TktPopupForm(QWidget* Owner, TktPopup* Popup)
    : TktOverlayForm(Owner), FOwner(Owner), FPopup(Popup) {
    EnsureListener();
}

bool TktPopupForm::DoModalCallBack() {
    return FPopup && FPopup->DoModalCallBack();
}

bool TktPopupForm::InModalCallBack(QWidget* Form) {
    auto* form = dynamic_cast<TktPopupForm*>(Form);
    return form && form->DoModalCallBack();
}

TktPopupForm::~TktPopupForm() {
    ActivePopups().Unregister(this);
}

void TktPopupForm::Popup(const QPoint& Pos) {
    FEscapeKeyPressed = false;
    FModalResult = mrNone;
    // Moved before limiting, because LimitedHeight measures from the form's current y().
    move(Pos);
    if (LimitHeight || LimitHeightOnPopup)
        resize(width(), LimitedHeight(height()));
    // On the list before it shows, so OnOpened already finds it registered.
    ActivePopups().Register(this);
    show();
    if (OnOpened)
        OnOpened();
}

// Runs in two phases: first the wait condition holds the form back unseen, then the form is shown
// until it hides or gets a result. A result set during the first phase is answered without showing
// the form at all. A form that closes without a result, or is destroyed, answers mrCancel.
TModalResult TktPopupForm::PopupModal(const QPoint& Pos) {
    QPointer<TktPopupForm> self(this);
    QEventLoop loop;
    FModalResult = mrNone;
    // The wait condition holds the popup back; events keep being served meanwhile.
    while (self && FModalResult == mrNone && DoModalCallBack())
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    if (!self || FModalResult != mrNone)
        return self ? FModalResult : mrCancel;
    Popup(Pos);
    while (self && isVisible() && FModalResult == mrNone)
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return self ? (FModalResult == mrNone ? mrCancel : FModalResult) : mrCancel;
}

void TktPopupForm::SetModalResult(TModalResult Value) {
    // Stored before closing, since the modal loop also ends on the hide and then reads the result.
    FModalResult = Value;
    DoCloseUp();
}

int32_t TktPopupForm::LimitedHeight(int32_t NewHeight) const {
    const QWidget* owner = FOwner ? FOwner->window() : nullptr;
    if (!owner)
        return NewHeight;
    const QRect frame = owner->geometry();
    // An owner window at top 100 with height 600 ends at 700; a popup at y 500 gets at most 200.
    // Smaller heights pass unchanged.
    return std::min(NewHeight, frame.top() + frame.height() - y());
}

void TktPopupForm::AdjustHeight(int32_t NewHeight) {
    resize(width(), LimitHeight ? LimitedHeight(NewHeight) : NewHeight);
}

TktPopupForm* TktPopupForm::TopActivePopup() {
    return dynamic_cast<TktPopupForm*>(ActivePopups().TopActivePopup());
}

void TktPopupForm::CloseActivePopups(QWidget* Form, bool aWantDeactivate, bool aWantHide) {
    ActivePopups().CloseActivePopups(Form, aWantDeactivate, aWantHide);
}

// A refusal by OnCloseQuery leaves the form visible, on the list and still holding its content.
// FormClosed comes last because it takes the content out of the form, which should be hidden by
// then.
void TktPopupForm::DoCloseUp() {
    if (OnCloseQuery && !OnCloseQuery())
        return;
    TktOverlayForm::DoCloseUp();
    ActivePopups().Unregister(this);
    if (FPopup)
        FPopup->FormClosed();
}

bool TktPopupForm::Contains(const void* Form) const {
    return Form == static_cast<const QWidget*>(this);
}

void TktPopupForm::keyPressEvent(QKeyEvent* Event) {
    // The opening popup sees each key first. Only when it does not consume Escape does that key
    // close the form here.
    if (FPopup && FPopup->DialogKey(Event->key(), Event->modifiers())) {
        Event->accept();
        return;
    }
    if (Event->key() == Qt::Key_Escape) {
        FEscapeKeyPressed = true;
        DoCloseUp();
        Event->accept();
        return;
    }
    QWidget::keyPressEvent(Event);
}

// A popup is a frameless window: it draws its own background and frame.
void TktPopupForm::paintEvent(QPaintEvent* Event) {
    QWidget::paintEvent(Event);
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(TktStyleResource::GetColor(u"kt.popup.bk.clr", u"")));
        painter.setPen(QColor::fromRgba(TktStyleResource::GetColor(u"kt.popup.border.clr", u"")));
        // Qt's one-pixel pen draws a rectangle one pixel wider and higher than its size, so the
        // right and bottom edges need the -1 to stay inside the window.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    if (FPainted)
        return;
    // Set before the callback, so a repaint it causes does not start this again. Nothing resets
    // it, so a reused form does this on its first paint only.
    FPainted = true;
    if (OnSetInitialState)
        OnSetInitialState();
    // Loading starts after the first picture is on screen.
    QPointer<TktPopupForm> self(this);
    TThread::ForceQueue(nullptr, [self] {
        if (self && self->OnStartLoading)
            self->OnStartLoading();
    });
}

TktPopup::TktPopup(QWidget* Owner) : QWidget(Owner), FOwner(Owner) {
    FLockVisible = false;
    // An explicit hide also keeps Qt from showing this child along with its owner.
    QWidget::setVisible(false); // shown only inside its popup form
    setFocusPolicy(Qt::NoFocus);
    FMsgHandle = TktMsgHandler::CreateMsgHandle([this](TktMsgHandleMsg& Msg) {
        if (Msg.Msg == KT_MSG_INITIAL_SHOWN)
            DoStartLoading();
    });
}

TktPopup::~TktPopup() {
    TktMsgHandler::RemoveHandle(FMsgHandle);
    if (FPopupForm) {
        FPopupForm->hide();
        FPopupForm->deleteLater(); // also when the form itself is taking this popup down
    }
}

void TktPopup::setVisible(bool Visible) {
    // The content shows only inside its popup form.
    if (FLockVisible || (Visible && (!FPopupForm || parentWidget() != FPopupForm)))
        return;
    QWidget::setVisible(Visible);
}

TktOverlayForm* TktPopup::CreatePopupFormOf(bool AWantOverlay) {
    QWidget* owner = FOwner ? FOwner->window() : nullptr;
    TktOverlayForm* form = AWantOverlay ? new TktOverlayForm(owner) : new TktPopupForm(owner, this);
    form->setContentsMargins(0, 0, 0, 0);
    return form;
}

// Absolute placement ignores FormSize. An absolute placement with an empty rectangle falls back to
// the place below the target, and without a target or owner to the global origin.
QRect TktPopup::PlacedBounds(const QSize& FormSize) const {
    if (Placement == TktPopupPlacement::Absolute && !PlacementRect.isEmpty())
        return PlacementRect;
    const QWidget* target = PlacementTarget ? PlacementTarget.data() : FOwner.data();
    const QPoint at = target ? target->mapToGlobal(QPoint(0, target->height())) : QPoint();
    return QRect(at, FormSize);
}

// Reads the position of FPopupForm, so callers must have a form before calling this.
int32_t TktPopup::LimitedFormHeight(int32_t NewHeight) const {
    // The first base form up the owner chain; without one the height is not limited.
    for (QWidget* w = FOwner; w; w = w->parentWidget())
        if (auto* form = dynamic_cast<TktForm*>(w)) {
            const QRect frame = form->geometry();
            return std::min(NewHeight, frame.top() + frame.height() - FPopupForm->y());
        }
    return NewHeight;
}

TModalResult TktPopup::Popup(bool AShowModal) {
    FEscapeKeyPressed = false;
    const int32_t border = 2 * BorderWidth;
    // A kept form of the wrong kind is replaced. It is deleted later, not at once, because the
    // content may still be its child until setParent below moves it.
    if (FPopupForm && (dynamic_cast<TktPopupForm*>(FPopupForm.data()) == nullptr) != FWantOverlay) {
        FPopupForm->deleteLater();
        FPopupForm = nullptr;
    }
    if (!FPopupForm)
        FPopupForm = CreatePopupFormOf(FWantOverlay);
    TktOverlayForm* form = FPopupForm;
    // Constraints of the content, grown by the border; 0 stays "none".
    auto grown = [](int32_t Value, int32_t By) { return Value != 0 ? Value + By : 0; };
    // The form carries the constraints, because the content is fitted to whatever size the form
    // ends up with.
    form->setMinimumSize(grown(Constraints.MinWidth, border), grown(Constraints.MinHeight, border));
    form->setMaximumSize(Constraints.MaxWidth ? grown(Constraints.MaxWidth, border) : QWIDGETSIZE_MAX,
                         Constraints.MaxHeight ? grown(Constraints.MaxHeight, border) : QWIDGETSIZE_MAX);
    QWidget::setParent(form);
    // setParent hides the widget and resets its position, so moving and showing have to follow it.
    move(BorderWidth, BorderWidth);
    QWidget::setVisible(true);
    // A 300 x 200 content asks for a 302 x 202 form.
    const QRect bounds = PlacedBounds(size() + QSize(border, border));
    if (Placement == TktPopupPlacement::Absolute && FWantOverlay)
        form->SetPlacementRect(bounds);
    else
        form->SetBoundsF(QRectF(bounds));
    // The form may have taken another size through its constraints or an absolute rectangle, so
    // the content follows it, less the border.
    resize(form->size() - QSize(border, border));
    auto* popupForm = dynamic_cast<TktPopupForm*>(form);
    // An overlay form opens without a modal wait and has no OnOpened, so Opened is called
    // directly.
    if (!popupForm) {
        form->show();
        Opened();
        return mrNone;
    }
    popupForm->LimitHeightOnPopup = false; // the popup limits its form itself, in Opened
    // The form outlives this control when its deletion is deferred, hence the guarded pointer in
    // the callback.
    QPointer<TktPopup> self(this);
    popupForm->OnOpened = [self] {
        if (self)
            self->Opened();
    };
    if (AShowModal)
        return popupForm->PopupModal(form->pos());
    popupForm->Popup(form->pos());
    return mrNone;
}

TModalResult TktPopup::Overlay(bool AShowModal) {
    FWantOverlay = true;
    return Popup(AShowModal);
}

void TktPopup::Opened() {
    // The handler runs before the limit, so a height it changes is still cut to the owner form.
    if (OnPopup)
        OnPopup();
    if (LimitHeightOnPopup() && FPopupForm) {
        const int32_t border = 2 * BorderWidth;
        FPopupForm->resize(FPopupForm->width(), LimitedFormHeight(FPopupForm->height()));
        resize(FPopupForm->size() - QSize(border, border));
    }
}

void TktPopup::CloseUp() {
    if (FPopupForm)
        FPopupForm->DoCloseUp();
}

// Only hides: unlike CloseUp it asks no close query, keeps the form on the list and leaves the
// content in it. A modal wait ends with mrCancel unless a result was set.
void TktPopup::HidePopup() {
    if (FPopupForm)
        FPopupForm->hide();
}

void TktPopup::AdjustHeight(int32_t NewHeight) {
    if (!FPopupForm)
        return;
    const int32_t border = 2 * BorderWidth;
    // Only the permanent limit applies here; the on-popup limit works once, in Opened.
    if (FLimitHeight)
        NewHeight = LimitedFormHeight(NewHeight);
    FPopupForm->resize(FPopupForm->width(), NewHeight);
    resize(FPopupForm->size() - QSize(border, border));
}

bool TktPopup::DoModalCallBack() {
    // Starts true when a handler exists, so the handler has to clear it to let the popup show.
    // Without a handler there is no wait.
    bool wait = static_cast<bool>(OnModalCallBack);
    if (OnModalCallBack)
        OnModalCallBack(*this, wait);
    return wait;
}

bool TktPopup::DialogKey(int Key, Qt::KeyboardModifiers Shift) {
    // Recorded before the handler runs, so EscapeKeyPressed answers true even when the handler
    // consumes the key.
    if (Key == Qt::Key_Escape)
        FEscapeKeyPressed = true;
    if (!OnDialogKey || Key == 0)
        return false;
    OnDialogKey(*this, Key, Shift);
    // Key is a local copy that the handler changes by reference; setting it to 0 tells the form to
    // stop handling the key.
    return Key == 0;
}

// Does nothing when the owner is gone or already holds the content.
void TktPopup::FormClosed() {
    if (!FOwner || parentWidget() == FOwner)
        return;
    QWidget::setParent(FOwner); // hidden again until the next opening
}

void TktPopup::DoSetInitialState() {
    if (OnSetInitialState)
        OnSetInitialState();
}

void TktPopup::DoStartLoading() {
    if (OnStartLoading)
        OnStartLoading();
}

void TktPopup::paintEvent(QPaintEvent* Event) {
    QWidget::paintEvent(Event);
    if (FPainted)
        return;
    // The first paint alone triggers loading; later openings do not repeat it. The posted message
    // comes back to the handler set in the constructor, which calls DoStartLoading.
    FPainted = true;
    DoSetInitialState();
    TktMsgHandler::PostMessage(FMsgHandle, KT_MSG_INITIAL_SHOWN, 0, 0);
}
