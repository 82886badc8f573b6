#pragma once
// The visual states of a styled button from what the mouse, keyboard and selection did, free of
// the toolkit. "In group" means the mouse is over the button (or over its hover group).
#include "ui/kit/KT.StyleResource.h"

struct TktButtonInput {
    bool InGroup = false;
    bool Pressed = false;  // left button down on it
    bool Selected = false; // the sticky selection (only with StaysSelected)
    bool StaysSelected = false;
    bool Focused = false;
    bool PressedLocked = false; // drawn pressed whatever the mouse does
};

struct TktButtonStates {
    bool IsNormal, IsHot, IsHotDown, IsHotSelected, IsSelectedEx, IsSelectedNoCheck, IsPressed, IsFramed;
};

TktButtonStates ButtonStates(const TktButtonInput& In);
// The style state the button draws in.
TktStyleState ButtonStyleState(const TktButtonStates& States);
