/*
 * Carries out a switch of interface colour in a fixed order: the colour is stored, the application
 * palette rebuilt, the subscribers called, the stored name brought up to date and last the
 * selector's window repainted. Listeners and colour state are held as services, so selectors share
 * them. While loading, a write goes no further than storing; Loaded then sets the name and the
 * palette without calling the subscribers.
 */
#include "ui/kit/KT.InterfaceColor.h"

#include "base/core/KT.Services.h"
#include "ui/kit/KT.InterfacePalette.h"

#include <QWidget>

#include <vector>

namespace {

struct TktInterfaceColorListeners {
    std::vector<std::pair<int32_t, std::function<void()>>> Listeners;
    int32_t NextId = 1;
};

TktInterfaceColorListeners& Listeners() {
    return *KTServices::FindOrInstall<TktInterfaceColorListeners>(
        [] { return std::make_shared<TktInterfaceColorListeners>(); });
}

// Children first, so that nested widgets have re-read their style when their parent does.
void RefreshStyles(QWidget* Widget) {
    for (QObject* child : Widget->children())
        if (auto* widget = qobject_cast<QWidget*>(child))
            RefreshStyles(widget);
    Widget->update();
}

} // namespace

int32_t TktInterfaceColorChangedMessage::Subscribe(std::function<void()> Listener) {
    auto& listeners = Listeners();
    const int32_t id = listeners.NextId++;
    listeners.Listeners.emplace_back(id, std::move(Listener));
    return id;
}

void TktInterfaceColorChangedMessage::Unsubscribe(int32_t Id) {
    std::erase_if(Listeners().Listeners, [Id](const auto& entry) { return entry.first == Id; });
}

void TktInterfaceColorChangedMessage::Send() {
    // A listener added during the run is not in this copy and first hears the next switch.
    const auto listeners = Listeners().Listeners; // a listener may unsubscribe while it runs
    for (const auto& [id, listener] : listeners)
        listener();
}

void TktInterfaceColorSelector::SetActiveColor(TktInterfaceColorType Value) {
    auto state = KTServices::Get<TktInterfaceColorState>();
    // The first choice applies the palette even when it names the colour already in force;
    // repeating that choice then does nothing.
    const bool first = !state->InterfaceColorChosen;
    state->InterfaceColorChosen = true;
    if (Value == state->Color) {
        if (first && !FLoading)
            ApplyInterfacePalette();
        return;
    }
    SetInterfaceColor(Value);
    if (FLoading)
        return;
    ApplyInterfacePalette();                 // Qt's own widgets follow the colour too
    TktInterfaceColorChangedMessage::Send(); // listeners still read the old stored name
    state->InterfaceColorName = GetInterfaceColorName();
    if (FForm)
        RefreshStyles(FForm->window());
}

void TktInterfaceColorSelector::Loaded() {
    FLoading = false;
    KTServices::Get<TktInterfaceColorState>()->InterfaceColorName = GetInterfaceColorName();
    ApplyInterfacePalette();
}
