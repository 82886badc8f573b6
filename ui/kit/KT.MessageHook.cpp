#include "ui/kit/KT.MessageHook.h"

#include "base/core/KT.Services.h"
#include "base/ui/KT.ShortCutText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <variant>
#include <vector>

namespace {

struct TSubscription {
    int32_t Id = 0;
    TktEventType Kind = TktEventType::etNone;
    std::variant<TktHookListener<TktHookMsgKey>, TktHookListener<TktHookMsgMouse>,
                 TktHookListener<TktHookMsgBase>>
        Listener;
};

TktShiftState ShiftOf(Qt::KeyboardModifiers Modifiers) {
    TktShiftState shift = 0;
    if (Modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (Modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    if (Modifiers & Qt::AltModifier)
        shift |= ssAlt;
    if (Modifiers & Qt::MetaModifier)
        shift |= ssCommand;
    return shift;
}

TktMouseButton ButtonOf(Qt::MouseButton Button) {
    switch (Button) {
    case Qt::LeftButton:
        return TktMouseButton::mbLeft;
    case Qt::RightButton:
        return TktMouseButton::mbRight;
    case Qt::MiddleButton:
        return TktMouseButton::mbMiddle;
    default:
        return TktMouseButton::mbNone;
    }
}

// The filter and the subscribers. Qt offers a propagated event to the filter once per widget it
// passes; the hook sees it once, at the first. Events the filter does not look at leave the
// memory of the last one alone.
class TktMessageHookState final : public QObject {
public:
    std::vector<TSubscription> Subscriptions;
    int32_t NextId = 1;
    bool Installed = false;

    void Follow() {
        const bool want = !Subscriptions.empty() && QCoreApplication::instance();
        if (want && !Installed)
            QCoreApplication::instance()->installEventFilter(this);
        else if (!want && Installed && QCoreApplication::instance())
            QCoreApplication::instance()->removeEventFilter(this);
        Installed = want;
    }

    bool eventFilter(QObject* Watched, QEvent* Event) override {
        switch (Event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            // Propagation hands the same event to each parent in turn, with nothing in between.
            if (Event == FLastSeen && Event->type() == FLastType)
                return false;
            FLastSeen = Event;
            FLastType = Event->type();
            if (auto* widget = qobject_cast<QWidget*>(Watched))
                return Event->type() == QEvent::KeyPress || Event->type() == QEvent::KeyRelease
                           ? OfferKey(widget, static_cast<QKeyEvent*>(Event))
                           : OfferMouse(widget, static_cast<QMouseEvent*>(Event));
            return false;
        case QEvent::ApplicationStateChange:
            return OfferOther(TktEventType::etActivateApp, nullptr,
                              static_cast<QApplicationStateChangeEvent*>(Event)->applicationState() ==
                                  Qt::ApplicationActive);
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            if (auto* widget = qobject_cast<QWidget*>(Watched); widget && widget->isWindow())
                return OfferOther(TktEventType::etActivateNC, widget,
                                  Event->type() == QEvent::WindowActivate);
            return false;
        default:
            return false;
        }
    }

private:
    template <class TMsg>
    bool Offer(TktEventType Kind, TMsg& Msg) {
        // A copy: listeners may subscribe or unsubscribe while they run.
        const auto subscriptions = Subscriptions;
        for (const auto& s : subscriptions)
            if (s.Kind == Kind)
                std::get<TktHookListener<TMsg>>(s.Listener)(Msg);
        return Msg.Handled;
    }

    bool OfferKey(QWidget* Widget, QKeyEvent* Event) {
        TktHookMsgKey msg;
        msg.EventType = TktEventType::etKey;
        msg.Form = Widget->window();
        msg.KeyState = Event->type() == QEvent::KeyRelease ? TktKeyState::ksUp : TktKeyState::ksDown;
        msg.KeyType = Event->modifiers() & Qt::AltModifier ? TktKeyType::ktSys : TktKeyType::ktNorm;
        msg.ShiftState = ShiftOf(Event->modifiers());
        msg.Key = static_cast<uint16_t>(Event->key());
        const QString text = Event->text();
        msg.Ch = text.isEmpty() ? 0 : char16_t(text.at(0).unicode());
        return Offer(TktEventType::etKey, msg);
    }

    bool OfferMouse(QWidget* Widget, QMouseEvent* Event) {
        TktHookMsgMouse msg;
        msg.EventType = TktEventType::etMouse;
        msg.Form = Widget->window();
        msg.Control = Widget;
        switch (Event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            msg.MouseState = TktMouseState::msDown;
            break;
        case QEvent::MouseButtonRelease:
            msg.MouseState = TktMouseState::msUp;
            break;
        default:
            msg.MouseState = TktMouseState::msOther;
            break;
        }
        msg.Button = ButtonOf(Event->button());
        msg.ShiftState = ShiftOf(Event->modifiers());
        msg.ScreenPos = Event->globalPosition();
        msg.ControlPos = Event->position();
        msg.FormPos = Widget->mapTo(msg.Form, Event->position());
        return Offer(TktEventType::etMouse, msg);
    }

    bool OfferOther(TktEventType Kind, QWidget* Form, bool Active) {
        TktHookMsgBase msg;
        msg.EventType = Kind;
        msg.Form = Form;
        bool handled = false;
        if (Kind == TktEventType::etActivateApp) {
            TktHookMsgActApp app;
            static_cast<TktHookMsgBase&>(app) = msg;
            app.Active = Active;
            handled = Offer<TktHookMsgBase>(Kind, app);
        } else {
            TktHookMsgActNC nc;
            static_cast<TktHookMsgBase&>(nc) = msg;
            nc.Active = Active;
            handled = Offer<TktHookMsgBase>(Kind, nc);
        }
        return handled &&
               Kind != TktEventType::etActivateApp; // the application's state change always happens
    }

    const QEvent* FLastSeen = nullptr;
    QEvent::Type FLastType = QEvent::None;
};

TktMessageHookState& State() {
    return *KTServices::FindOrInstall<TktMessageHookState>(
        [] { return std::make_shared<TktMessageHookState>(); });
}

template <class TListener>
int32_t Subscribe(TktEventType Kind, TListener Listener) {
    auto& state = State();
    const int32_t id = state.NextId++;
    state.Subscriptions.push_back({id, Kind, std::move(Listener)});
    state.Follow();
    return id;
}

} // namespace

int32_t TktMessageHook::SubscribeKey(TktHookListener<TktHookMsgKey> Listener) {
    return Subscribe(TktEventType::etKey, std::move(Listener));
}

int32_t TktMessageHook::SubscribeMouse(TktHookListener<TktHookMsgMouse> Listener) {
    return Subscribe(TktEventType::etMouse, std::move(Listener));
}

int32_t TktMessageHook::SubscribeOther(TktEventType EventType, TktHookListener<TktHookMsgBase> Listener) {
    if (EventType != TktEventType::etActivateNC && EventType != TktEventType::etActivateApp)
        return 0;
    return Subscribe(EventType, std::move(Listener));
}

void TktMessageHook::Unsubscribe(int32_t Id) {
    auto& state = State();
    std::erase_if(state.Subscriptions, [Id](const TSubscription& s) { return s.Id == Id; });
    state.Follow();
}

int32_t TktMessageHook::SubscriberCount() {
    return static_cast<int32_t>(State().Subscriptions.size());
}
