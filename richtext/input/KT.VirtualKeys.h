#pragma once
// Key codes as the key table and stored shortcut texts keep them: the Windows virtual-key codes,
// whatever the platform delivers. The widget layer maps its own key codes onto these.
#include "base/core/KT.Types.h"

#include <cstdint>

enum class TktVirtualKey : uint16_t {
    vkBack = 8,
    vkTab = 9,
    vkReturn = 13,
    vkShift = 16,
    vkControl = 17,
    vkMenu = 18,
    vkEscape = 27,
    vkSpace = 32,
    vkPrior = 33,
    vkNext = 34,
    vkEnd = 35,
    vkHome = 36,
    vkLeft = 37,
    vkUp = 38,
    vkRight = 39,
    vkDown = 40,
    vkInsert = 45,
    vkDelete = 46,
    vk0 = 48, // '0' to '9' follow
    vkA = 65, // 'A' to 'Z' follow
    vkC = 67,
    vkV = 86,
    vkX = 88,
    vkZ = 90,
    vkF1 = 112, // F1 to F24 follow
};

// Modifier and mouse state that comes with a key or a click.
enum class TShiftStateFlag : uint8_t {
    ssShift,
    ssAlt,
    ssCtrl,
    ssLeft,
    ssRight,
    ssMiddle,
    ssDouble,
    ssTouch,
    ssPen,
    ssCommand
};
using TShiftState = TFlags<TShiftStateFlag>;
