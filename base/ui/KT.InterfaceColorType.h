#pragma once
// The two interface colours and the process-wide choice between them. The choice is a service
// (installed at start-up); without one the interface is light.
#include <cstdint>
#include <string>

enum class TktInterfaceColorType : uint8_t { icLight = 0, icDark = 1 };

// Main thread only: the user interface writes it, everything drawn for the user reads it.
class TktInterfaceColorState {
public:
    TktInterfaceColorType Color = TktInterfaceColorType::icLight;
    // Set by a selector's assignment, even of the current colour.
    bool InterfaceColorChosen = false;
    // The stored name the picture helpers read; follows Color at the points the selector sets it.
    std::u16string InterfaceColorName = u"light";
};

TktInterfaceColorType GetInterfaceColor();
// Stores the colour and marks it chosen; announces nothing. Raises when no state is installed.
void SetInterfaceColor(TktInterfaceColorType Value);
// "dark" or "light", from the current colour.
std::u16string GetInterfaceColorName();
