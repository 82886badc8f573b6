#pragma once
// The toolkit's key codes and modifiers as the editors' virtual keys and shift state.
#include "richtext/input/KT.VirtualKeys.h"

#include <Qt>

#include <cstdint>

// 0 for a key the editors have no code for.
uint16_t VirtualKeyFromQtKey(int Key);
TShiftState ShiftStateFromQt(Qt::KeyboardModifiers Modifiers);
