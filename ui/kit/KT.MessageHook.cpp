/*
 * Offers the program's key, mouse and activation events to subscribers before the target widget
 * gets them, and keeps the background colours of windows. An event passes from the application
 * filter through the propagation check to Process, which builds a message and runs the listeners
 * of its kind; a handled message stops the event, except for application activation.
 * Subscriptions, the filter's state and the swallowed mouse buttons live in one object reached
 * through State(). Subscribing and unsubscribing call Follow, which ties the filter to the list.
 */
#include "ui/kit/KT.MessageHook.h"

#include "base/core/KT.Services.h"
#include "base/ui/KT.ShortCutText.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <variant>
#include <vector>

namespace {

// Kind decides which alternative Listener holds: etKey the key listener, etMouse the mouse
// listener, other kinds the base one. Offer relies on this, as std::get throws on a mismatch.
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

// Extra buttons such as back and forward become mbNone, as does the missing button of a move, so
// FilterCapturedButton lets them pass.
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

// What makes one input event itself: Qt hands a propagated mouse event to each parent as a
// fresh copy (often at the same stack address as the next, unrelated event), so identity is the
// event's content and the chain of widgets it travels up, never its address.
struct TInputSignature {
    QEvent::Type Type = QEvent::None;
    quint64 Timestamp = 0;
    QPointF GlobalPos;
    int Key = 0; // key code, or mouse button
    int Buttons = 0;
    int Modifiers = 0;
    bool operator==(const TInputSignature&) const = default;

    // Key serves both kinds of event without confusion, because Type is compared too and tells a
    // key press from a mouse press.
    static TInputSignature Of(const QEvent& Event) {
        TInputSignature s;
        s.Type = Event.type();
        if (auto* input = dynamic_cast<const QInputEvent*>(&Event)) {
            s.Timestamp = input->timestamp();
            s.Modifiers = int(input->modifiers());
        }
        if (auto* mouse = dynamic_cast<const QMouseEvent*>(&Event)) {
            s.GlobalPos = mouse->globalPosition();
            s.Key = int(mouse->button());
            s.Buttons = int(mouse->buttons());
        } else if (auto* key = dynamic_cast<const QKeyEvent*>(&Event)) {
            s.Key = key->key();
        }
        return s;
    }
};

// The filter and the subscribers. Qt offers a propagated event to the filter once per widget it
// passes; the hook sees it once, at the first: a later offer with the same signature, to an
// ancestor of the widget that had it last, is that event going up.
class TktMessageHookState final : public QObject {
public:
    std::vector<TSubscription> Subscriptions;
    // Starts at 1 so that 0 can mean "not subscribed" in SubscribeOther.
    int32_t NextId = 1;
    bool Installed = false;
    uint8_t Suppressed = 0; // one bit per TktMouseButton

    // Brings the filter in line with the list, so call it after each change of Subscriptions.
    // Without an application object nothing is installed, and the next subscribe or unsubscribe
    // tries again. The last event is forgotten on installing, so that an old signature cannot
    // match a new event.
    void Follow() {
        const bool want = !Subscriptions.empty() && QCoreApplication::instance();
        if (want && !Installed) {
            FLast = {};
            FLastReceiver = nullptr;
            QCoreApplication::instance()->installEventFilter(this);
        } else if (!want && Installed && QCoreApplication::instance())
            QCoreApplication::instance()->removeEventFilter(this);
        Installed = want;
    }

    // True when Event is the last one seen, propagated to Widget; remembers it otherwise.
    bool IsPropagation(QWidget* Widget, const QEvent& Event) {
        const TInputSignature signature = TInputSignature::Of(Event);
        const bool propagated = Widget && FLastReceiver && signature == FLast && Widget != FLastReceiver &&
                                Widget->isAncestorOf(FLastReceiver);
        // Remembered for a propagated event too, so each step is compared with the one before. For
        // a click on a label in a panel in a window, the label is offered as new, the panel
        // matches as its ancestor, and the window then matches as the panel's ancestor.
        FLast = signature;
        FLastReceiver = Widget;
        return propagated;
    }

    bool eventFilter(QObject* Watched, QEvent* Event) override {
        auto* widget = qobject_cast<QWidget*>(Watched);
        // These are the types that travel up the parents. A key or mouse type added to
        // GetEventType belongs here as well if Qt propagates it, or subscribers would see it once
        // per parent.
        switch (Event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            // Subscribers have had this event already, so the parent receives it without another
            // offer.
            if (IsPropagation(widget, *Event))
                return false;
            break;
        default:
            break;
        }
        // Tested before the widget condition below, because this event goes to the application
        // object, where widget is null.
        if (Event->type() == QEvent::ApplicationStateChange)
            return !Process(nullptr, Event);
        // Objects that are not widgets, such as the native window objects that see input first,
        // pass through unoffered; the widget's own event follows.
        return widget && !Process(widget, Event);
    }

    // True: nobody handled it.
    bool Process(QWidget* Widget, QEvent* Event) {
        switch (TktMessageHook::GetEventType(*Event)) {
        case TktEventType::etKey:
            return !OfferKey(Widget, static_cast<QKeyEvent*>(Event));
        case TktEventType::etMouse:
            // Leave is a plain QEvent and not a QMouseEvent, so it must branch off before the cast
            // below. Leaving a child widget is not reported, only leaving the whole window.
            if (Event->type() == QEvent::Leave)
                return !(Widget->isWindow() && OfferLeave(Widget));
            return !OfferMouse(Widget, static_cast<QMouseEvent*>(Event));
        case TktEventType::etActivateApp:
            return !OfferOther(TktEventType::etActivateApp, nullptr,
                               static_cast<QApplicationStateChangeEvent*>(Event)->applicationState() ==
                                   Qt::ApplicationActive,
                               Event->type());
        case TktEventType::etActivateNC:
            // Qt passes activation on to child widgets as well; this check reports it once per
            // window.
            if (Widget && Widget->isWindow())
                return !OfferOther(TktEventType::etActivateNC, Widget,
                                   Event->type() == QEvent::WindowActivate, Event->type());
            return true;
        default:
            return true;
        }
    }

    template <class TMsg>
    bool Offer(TktEventType Kind, TMsg& Msg) {
        // A copy: listeners may subscribe or unsubscribe while they run.
        const auto subscriptions = Subscriptions;
        for (const auto& s : subscriptions)
            if (s.Kind == Kind)
                std::get<TktHookListener<TMsg>>(s.Listener)(Msg);
        return Msg.Handled;
    }

private:
public:
    bool OfferKey(QWidget* Widget, QKeyEvent* Event) {
        TktHookMsgKey msg;
        msg.EventType = TktEventType::etKey;
        msg.Form = Widget->window();
        msg.KeyState = Event->type() == QEvent::KeyRelease ? TktKeyState::ksUp : TktKeyState::ksDown;
        // Alt makes a key a system key, whatever other modifiers are down.
        msg.KeyType = Event->modifiers() & Qt::AltModifier ? TktKeyType::ktSys : TktKeyType::ktNorm;
        msg.ShiftState = ShiftOf(Event->modifiers());
        msg.Key = static_cast<uint16_t>(Event->key());
        const QString text = Event->text();
        // Keys without text, such as a lone Shift, give 0.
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
        // Qt sends a double click in place of the second press, so it counts as a button going
        // down; otherwise that press would be missing between two releases.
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
        QWidget* grabber = QWidget::mouseGrabber();
        // The grab counts only if it is held within the same window as this event.
        const bool captures = grabber && grabber->window() == msg.Form;
        // Comes before the offer, so subscribers do not see a swallowed press or release either.
        if (TktMessageHook::FilterCapturedButton(msg, QGuiApplication::mouseButtons(), captures))
            return true; // swallowed
        return Offer(TktEventType::etMouse, msg);
    }

    bool OfferLeave(QWidget* Form) {
        TktHookMsgMouse msg;
        msg.EventType = TktEventType::etMouse;
        msg.Form = Form;
        msg.MouseState = TktMouseState::msExit;
        // A point just outside the window, since Leave carries no position here. With the client
        // area at (100, 50) on the screen, ScreenPos becomes (99, 49).
        msg.FormPos = QPointF(-1, -1);
        msg.ScreenPos = Form->mapToGlobal(msg.FormPos);
        return Offer(TktEventType::etMouse, msg);
    }

    bool OfferOther(TktEventType Kind, QWidget* Form, bool Active, QEvent::Type Type) {
        bool handled = false;
        if (Kind == TktEventType::etActivateApp) {
            TktHookMsgActApp app;
            app.EventType = Kind;
            app.Form = Form;
            app.Msg = Type;
            app.Active = Active;
            // The type is spelled out because listeners of these kinds are stored for
            // TktHookMsgBase; deduction would pick the derived message, which the variant does not
            // hold. EventType tells a listener which message it has.
            handled = Offer<TktHookMsgBase>(Kind, app);
        } else {
            TktHookMsgActNC nc;
            nc.EventType = Kind;
            nc.Form = Form;
            nc.Msg = Type;
            nc.Active = Active;
            handled = Offer<TktHookMsgBase>(Kind, nc);
        }
        return handled &&
               Kind != TktEventType::etActivateApp; // the application's state change always happens
    }

    TInputSignature FLast;
    QPointer<QWidget> FLastReceiver;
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
    // Key and mouse kinds are refused because Offer would look for their own listener type in an
    // entry that holds a base listener.
    if (EventType != TktEventType::etActivateNC && EventType != TktEventType::etActivateApp &&
        EventType != TktEventType::etGetMinMaxInfo && EventType != TktEventType::etDockIconClick)
        return 0;
    return Subscribe(EventType, std::move(Listener));
}

// Ids are unique over all kinds, so the kind does not matter here. An unknown id, 0 included,
// removes nothing. Removing the last subscriber takes the filter off.
void TktMessageHook::Unsubscribe(int32_t Id) {
    auto& state = State();
    std::erase_if(state.Subscriptions, [Id](const TSubscription& s) { return s.Id == Id; });
    state.Follow();
}

// One total over all kinds.
int32_t TktMessageHook::SubscriberCount() {
    return static_cast<int32_t>(State().Subscriptions.size());
}

TktEventType TktMessageHook::GetEventType(const QEvent& Event) {
    switch (Event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return TktEventType::etKey;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Leave:
        return TktEventType::etMouse;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        return TktEventType::etActivateNC;
    case QEvent::ApplicationStateChange:
        return TktEventType::etActivateApp;
    default:
        return TktEventType::etNone;
    }
}

// Goes past the propagation check of the filter, so offering one event for several widgets reaches
// the subscribers each time.
bool TktMessageHook::ProcessMessage(QWidget* Widget, QEvent* Event) {
    return State().Process(Widget, Event);
}

// Answers true when nobody handled the key, like ProcessMessage. Form is handed on without being
// used here.
bool TktMessageHook::ProcessMessageKey(QWidget* Form, TktKeyType KeyType, TktKeyState KeyState, uint16_t Key,
                                       char16_t Ch, TktShiftState ShiftState) {
    TktHookMsgKey msg;
    msg.EventType = TktEventType::etKey;
    msg.Form = Form;
    msg.KeyType = KeyType;
    msg.KeyState = KeyState;
    msg.Key = Key;
    msg.Ch = Ch;
    msg.ShiftState = ShiftState;
    return !State().Offer(TktEventType::etKey, msg);
}

// Say left is held with the mouse grabbed and right goes down: two buttons are down, so bit 2 (1
// shifted by mbRight) is set and the press is swallowed. The release of right finds the bit,
// clears it and is swallowed too, while the release of left passes. ButtonsDown must already
// include the button being pressed.
bool TktMessageHook::FilterCapturedButton(const TktHookMsgMouse& Msg, Qt::MouseButtons ButtonsDown,
                                          bool FormCaptures) {
    if (Msg.MouseType != TktMouseType::mtNorm || Msg.Button == TktMouseButton::mbNone)
        return false;
    uint8_t& suppressed = State().Suppressed;
    const uint8_t bit = uint8_t(1u << static_cast<int>(Msg.Button));
    if (Msg.MouseState == TktMouseState::msDown) {
        const int down = int((ButtonsDown & Qt::LeftButton) != 0) +
                         int((ButtonsDown & Qt::MiddleButton) != 0) +
                         int((ButtonsDown & Qt::RightButton) != 0);
        if (FormCaptures && down > 1) {
            suppressed |= bit;
            return true;
        }
        // A press that passes starts afresh, so a release that never arrived cannot leave a bit
        // behind to swallow a later one.
        suppressed = 0;
        return false;
    }
    if (Msg.MouseState == TktMouseState::msUp && (suppressed & bit)) {
        suppressed &= uint8_t(~bit);
        return true;
    }
    return false;
}

// Left is bit 1, right 2 and middle 4, after the order of TktMouseButton.
uint8_t TktMessageHook::SuppressedButtons() {
    return State().Suppressed;
}

namespace {

// The pointers in OwnColour are compared but not followed, and they are not owned; an entry leaves
// the list through ForgetWindowBackground.
struct TktWindowBackground {
    uint32_t Default = 0;
    bool HasDefault = false;
    std::vector<QWidget*> OwnColour; // windows with a colour of their own
};

TktWindowBackground& WindowBackground() {
    return *KTServices::FindOrInstall<TktWindowBackground>(
        [] { return std::make_shared<TktWindowBackground>(); });
}

void ApplyBackground(QWidget* Form, uint32_t Color) {
    QPalette palette = Form->palette();
    // fromRgba keeps the alpha byte, which the plain QColor constructor would drop: 0x80FF0000 is
    // red at about half opacity.
    palette.setColor(QPalette::Window, QColor::fromRgba(Color));
    Form->setPalette(palette);
    // Without this a child widget would not paint the Window colour behind itself.
    Form->setAutoFillBackground(true);
}

} // namespace

// Without PerForm, Form may be null: the colour is then just stored as the default. A window is
// listed once however often its colour is set.
void SetFormBackgroundColor(QWidget* Form, uint32_t Color, bool PerForm) {
    auto& background = WindowBackground();
    if (PerForm) {
        if (std::find(background.OwnColour.begin(), background.OwnColour.end(), Form) ==
            background.OwnColour.end())
            background.OwnColour.push_back(Form);
    } else {
        background.Default = Color;
        background.HasDefault = true;
    }
    if (Form)
        ApplyBackground(Form, Color);
}

// The entry goes first, then the window gets the default colour if one was ever set. HasDefault
// decides that and not the value, since 0 is a possible colour. Otherwise an empty palette lets
// the window inherit its colours again.
void ForgetWindowBackground(QWidget* Form) {
    auto& background = WindowBackground();
    std::erase(background.OwnColour, Form);
    if (!Form)
        return;
    if (background.HasDefault)
        ApplyBackground(Form, background.Default);
    else
        Form->setPalette(QPalette());
}
