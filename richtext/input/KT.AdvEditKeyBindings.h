#pragma once
// The key table of the editors: a key with its modifiers calls one responder command.
#include "richtext/input/KT.AdvEditKeyBindingResponderIntf.h"
#include "richtext/input/KT.VirtualKeys.h"

#include <cstdint>

// Calls the command bound to Key with Shift and answers True, or answers False and calls nothing.
// Alt with anything is never bound; modifiers other than Shift, Alt and Ctrl are ignored.
bool ProcessKeyBinding(IaeKeyBindingResponder& Responder, uint16_t Key, TShiftState Shift);
