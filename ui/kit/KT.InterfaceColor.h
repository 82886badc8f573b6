#pragma once
// Switching the whole interface between light and dark: the selector on the main window stores
// the colour, announces the change once to every subscriber (style resources, forms, controls)
// and has the widgets of its own window re-read their style before their next paint.
#include "base/ui/KT.InterfaceColorType.h"

#include <cstdint>
#include <functional>

class QWidget;

// The announcement of a switch. Main thread only; subscribers run synchronously.
class TktInterfaceColorChangedMessage {
public:
    TktInterfaceColorChangedMessage() = delete;
    static int32_t Subscribe(std::function<void()> Listener);
    static void Unsubscribe(int32_t Id);
    static void Send();
};

class TktInterfaceColorSelector {
public:
    // Form: the window the selector sits on, whose widgets it refreshes itself.
    explicit TktInterfaceColorSelector(QWidget* Form = nullptr) : FForm(Form) {}

    TktInterfaceColorType ActiveColor() const { return GetInterfaceColor(); }
    void SetActiveColor(TktInterfaceColorType Value);

    // While loading, a write stores the colour only; Loaded sets the stored name.
    void BeginLoading() { FLoading = true; }
    void Loaded();

private:
    QWidget* FForm;
    bool FLoading = false;
};
