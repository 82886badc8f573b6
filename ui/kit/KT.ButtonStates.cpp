/*
 * Derives overlapping visual flags from raw input, then reduces them to the one style state to
 * draw, the first match winning.
 */
#include "ui/kit/KT.ButtonStates.h"

TktButtonStates ButtonStates(const TktButtonInput& In) {
    const bool pressed = (In.Pressed && In.InGroup) || In.PressedLocked;
    // Without StaysSelected, selected equals pressed, so an ordinary button held under the mouse
    // is IsHotSelected; IsHotDown needs a sticky button not yet selected.
    const bool selected = In.StaysSelected ? In.Selected : pressed;
    TktButtonStates s{};
    s.IsPressed = pressed;
    s.IsSelectedNoCheck = selected;
    s.IsNormal = !In.InGroup && !pressed && !selected && !In.Focused;
    s.IsHot = In.InGroup && !pressed && !selected;
    s.IsHotDown = In.InGroup && pressed && !selected;
    s.IsHotSelected = In.InGroup && selected;
    s.IsSelectedEx = selected && !s.IsHotSelected;
    s.IsFramed = In.Focused && !In.InGroup && !pressed;
    return s;
}

TktStyleState ButtonStyleState(const TktButtonStates& States) {
    if (States.IsHotSelected)
        return TktStyleState::HotSelected;
    if (States.IsHotDown)
        return TktStyleState::HotDown;
    if (States.IsHot)
        return TktStyleState::Hot;
    // A selected button that also has focus can be IsFramed too; testing this first draws it
    // Selected.
    if (States.IsSelectedEx)
        return TktStyleState::Selected;
    if (States.IsFramed)
        return TktStyleState::Focused;
    return TktStyleState::Normal;
}
