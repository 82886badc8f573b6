#pragma once
// Messages between windows and controls of the main thread: one channel per message type,
// reached as a service, with listeners called synchronously in subscription order. A listener
// may subscribe or unsubscribe while a message is being sent; the change counts from the next
// message on.
#include "base/core/KT.Services.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TktForm;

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
