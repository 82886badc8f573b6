#pragma once
// Messages between windows and controls of the main thread: one channel per message type,
// reached as a service, with listeners called synchronously in subscription order. A listener
// may subscribe or unsubscribe while a message is being sent; the change counts from the next
// message on.
#include "base/core/KT.Geometry.h"
#include "base/core/KT.Services.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TktForm;
class QWidget;

template <class TMsg>
class TktMessageChannel {
public:
    using TListener = std::function<void(const TMsg&)>;

    static int32_t Subscribe(TListener Listener) {
        auto& self = Instance();
        const int32_t id = self.FNextId++;
        self.FListeners.emplace_back(id, std::move(Listener));
        return id;
    }
    static void Unsubscribe(int32_t Id) {
        std::erase_if(Instance().FListeners, [Id](const auto& Entry) { return Entry.first == Id; });
    }
    static void Send(const TMsg& Msg) {
        const auto listeners = Instance().FListeners;
        for (const auto& [id, listener] : listeners)
            listener(Msg);
    }

private:
    static TktMessageChannel& Instance() {
        return *KTServices::FindOrInstall<TktMessageChannel>(
            [] { return std::make_shared<TktMessageChannel>(); });
    }

    std::vector<std::pair<int32_t, TListener>> FListeners;
    int32_t FNextId = 1;
};

struct TktFormMovedMessage {
    TktForm* Form = nullptr;
};
struct TktScaleChangedMessage {
    TktForm* Form = nullptr;
    float Scale = 1;
};
struct TktAfterFormCloseMessage {
    TktForm* Form = nullptr;
};

// Around a drag of a window frame (and of splitters and headers, which send the same pair).
struct TktMessageSizeBase {
    TktForm* Form = nullptr;
};
struct TktMessageSizeBegin : TktMessageSizeBase {};
struct TktMessageSizeEnd : TktMessageSizeBase {};

enum class TktSetRedrawFlag : uint8_t { Lock, UnLock, IsLocked };

// Asked before a control moves native child windows inside ParentControl: IsLocked asks whether
// anybody hosts one there (a host sets the answer), Lock stops their redrawing, UnLock resumes it
// (a host that redrew sets the answer). Without an answer pointer the message's own flag answers.
// Not copyable: the answer may point into the message itself.
struct TktSetRedrawMessage {
    TktSetRedrawMessage(QWidget* AParentControl, TktSetRedrawFlag AFlag, bool* AResult = nullptr)
        : ParentControl(AParentControl), RedrawFlag(AFlag), Result(AResult ? AResult : &Own) {}
    TktSetRedrawMessage(const TktSetRedrawMessage&) = delete;
    TktSetRedrawMessage& operator=(const TktSetRedrawMessage&) = delete;

    void SetResult(bool Value) const { *Result = Value; }
    bool Answer() const { return *Result; }

    QWidget* ParentControl;
    TktSetRedrawFlag RedrawFlag;

private:
    bool* Result;
    mutable bool Own = false;
};

// A popup's rectangle on the screen changed; hosts of native windows below it listen.
struct TktPopupAbsoluteRectChanged {
    QWidget* ParentControl = nullptr;
    TRectF PopupAbsoluteRect;
};
