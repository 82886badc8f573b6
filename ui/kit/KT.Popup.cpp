#include "ui/kit/KT.Popup.h"

#include "base/threading/KT.MainThread.h"
#include "ui/kit/KT.MessageHook.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>

namespace {

// The hook subscriptions of the list, held exactly while a popup is open.
struct TPopupListener {
    int32_t Mouse = 0;
    int32_t ActivateApp = 0;

    void Listen(bool On) {
        if (On) {
            Mouse = TktMessageHook::SubscribeMouse([](TktHookMsgMouse& Msg) {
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

void EnsureListener() {
    auto& list = ActivePopups();
    if (!list.OnListenChanged)
        list.OnListenChanged = [listener = std::make_shared<TPopupListener>()](bool On) {
            listener->Listen(On);
        };
}

} // namespace

TktPopupForm::TktPopupForm(QWidget* Owner)
    : QWidget(Owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), FOwner(Owner) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    EnsureListener();
}

TktPopupForm::~TktPopupForm() {
    ActivePopups().Unregister(this);
}

void TktPopupForm::Popup(const QPoint& Pos) {
    FEscapeKeyPressed = false;
    FModalResult = mrNone;
    move(Pos);
    if (LimitHeight || LimitHeightOnPopup)
        resize(width(), LimitedHeight(height()));
    ActivePopups().Register(this);
    show();
}

TModalResult TktPopupForm::PopupModal(const QPoint& Pos) {
    Popup(Pos);
    QPointer<TktPopupForm> self(this);
    QEventLoop loop;
    while (self && isVisible() && FModalResult == mrNone)
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return self ? (FModalResult == mrNone ? mrCancel : FModalResult) : mrCancel;
}

void TktPopupForm::SetModalResult(TModalResult Value) {
    FModalResult = Value;
    DoCloseUp();
}

int32_t TktPopupForm::LimitedHeight(int32_t NewHeight) const {
    const QWidget* owner = FOwner ? FOwner->window() : nullptr;
    if (!owner)
        return NewHeight;
    const QRect frame = owner->geometry();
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

void TktPopupForm::DoCloseUp() {
    if (OnCloseQuery && !OnCloseQuery())
        return;
    hide();
    ActivePopups().Unregister(this);
}

bool TktPopupForm::Contains(const void* Form) const {
    return Form == static_cast<const QWidget*>(this);
}

void TktPopupForm::keyPressEvent(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_Escape) {
        FEscapeKeyPressed = true;
        DoCloseUp();
        Event->accept();
        return;
    }
    QWidget::keyPressEvent(Event);
}

void TktPopupForm::paintEvent(QPaintEvent* Event) {
    QWidget::paintEvent(Event);
    if (FPainted)
        return;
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
