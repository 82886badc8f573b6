#pragma once
// The application-wide message hook: key, mouse and activation events of every window of the
// program reach subscribers before the widget they are meant for. A subscriber that marks a
// message handled keeps the event from its widget. One Qt event filter on the application does
// this, installed exactly while somebody subscribes.
//
// There is no foreground window lock on X11: a window manager decides which frame looks active.
#include <QPointF>

#include <cstdint>
#include <functional>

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

struct TktHookMsgActNC : TktHookMsgBase {
    bool Active = false;
};
struct TktHookMsgActApp : TktHookMsgBase {
    bool Active = false;
};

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
    // Subscribers of each kind, for tests and for the event filter's life.
    static int32_t SubscriberCount();
};
