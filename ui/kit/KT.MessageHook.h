#pragma once
// The application-wide message hook: key, mouse and activation events of every window of the
// program reach subscribers before the widget they are meant for. A subscriber that marks a
// message handled keeps the event from its widget. One Qt event filter on the application does
// this, installed exactly while somebody subscribes.
//
// There is no foreground window lock on X11: a window manager decides which frame looks active.
// Neither does X11 send size-limit queries nor dock-icon clicks: subscriptions to those kinds are
// taken but never called here.
#include <QPointF>
#include <Qt>

#include <cstdint>
#include <functional>

class QEvent;
class QWidget;
class QObject;

enum class TktEventType : uint8_t {
    etNone,
    etKey,
    etMouse,
    etActivateNC,
    etActivateApp,
    etGetMinMaxInfo,
    etDockIconClick
};
enum class TktMouseState : uint8_t { msDown, msUp, msOther, msExit };
enum class TktMouseType : uint8_t { mtNorm, mtNC };
enum class TktMouseButton : uint8_t { mbLeft, mbRight, mbMiddle, mbNone };
enum class TktKeyState : uint8_t { ksDown, ksUp };
enum class TktKeyType : uint8_t { ktNorm, ktSys };

// Modifier keys: ssShift, ssCtrl, ssAlt, ssCommand of base/ui's shortcut texts.
using TktShiftState = uint8_t;

struct TktHookMsgBase {
    TktEventType EventType = TktEventType::etNone;
    // The top-level window the event belongs to.
    QWidget* Form = nullptr;
    bool Handled = false;
};

// Any other window event: Msg is Qt's event type; wParam and lParam carry nothing here.
struct TktHookMsgOther : TktHookMsgBase {
    uint32_t Msg = 0;
    uint64_t wParam = 0;
    uint64_t lParam = 0;
};
struct TktHookMsgActNC : TktHookMsgOther {
    bool Active = false;
};
struct TktHookMsgActApp : TktHookMsgOther {
    bool Active = false;
};
struct TktHookMsgGetMinMaxInfo : TktHookMsgOther {};
struct TktHookMsgDockAct : TktHookMsgOther {};

struct TktHookMsgKey : TktHookMsgBase {
    TktKeyState KeyState = TktKeyState::ksDown;
    TktKeyType KeyType = TktKeyType::ktNorm;
    TktShiftState ShiftState = 0;
    uint16_t Key = 0; // Qt's key code, cut to 16 bits for letters, digits and the keypad
    char16_t Ch = 0;
};

struct TktHookMsgMouse : TktHookMsgBase {
    TktMouseState MouseState = TktMouseState::msOther;
    TktMouseType MouseType = TktMouseType::mtNorm;
    TktMouseButton Button = TktMouseButton::mbNone;
    TktShiftState ShiftState = 0;
    QPointF ScreenPos, FormPos, ControlPos;
    // The widget under the mouse.
    QWidget* Control = nullptr;
};

template <class TMsg>
using TktHookListener = std::function<void(TMsg& Msg)>;

class TktMessageHook {
public:
    TktMessageHook() = delete;
    // Each answers an id for the matching unsubscribe. SubscribeOther takes etActivateNC or
    // etActivateApp; other types answer 0 and subscribe nothing.
    static int32_t SubscribeKey(TktHookListener<TktHookMsgKey> Listener);
    static int32_t SubscribeMouse(TktHookListener<TktHookMsgMouse> Listener);
    static int32_t SubscribeOther(TktEventType EventType, TktHookListener<TktHookMsgBase> Listener);
    static void Unsubscribe(int32_t Id);
    static void UnsubscribeKey(int32_t Id) { Unsubscribe(Id); }
    static void UnsubscribeMouse(int32_t Id) { Unsubscribe(Id); }
    static void UnsubscribeOther(int32_t Id) { Unsubscribe(Id); }
    // Subscribers of each kind, for tests and for the event filter's life.
    static int32_t SubscriberCount();

    // What kind of hook message an event of Qt's is (etNone: none).
    static TktEventType GetEventType(const QEvent& Event);
    // Offers an event of Form's (a widget of it) to the subscribers; false when one handled it,
    // so that it goes no further. The application filter calls it for every event.
    static bool ProcessMessage(QWidget* Widget, QEvent* Event);
    // Offers a key that did not come as an event (a window layer of our own).
    static bool ProcessMessageKey(QWidget* Form, TktKeyType KeyType, TktKeyState KeyState, uint16_t Key,
                                  char16_t Ch, TktShiftState ShiftState);
    // While a widget of the form holds the mouse and another of left, middle and right is
    // pressed as well, that second button's press and release are swallowed, so the capture
    // goes on undisturbed. Answers whether Msg is swallowed.
    static bool FilterCapturedButton(const TktHookMsgMouse& Msg, Qt::MouseButtons ButtonsDown,
                                     bool FormCaptures);
    // The buttons whose release is still to be swallowed.
    static uint8_t SuppressedButtons();
};

// A window's background colour (ARGB): its own with PerForm, else the default of every window
// without one. ForgetWindowBackground takes its own colour back.
void SetFormBackgroundColor(QWidget* Form, uint32_t Color, bool PerForm);
void ForgetWindowBackground(QWidget* Form);
