#pragma once
// Elements named by element undo actions. An action refers to other elements without owning
// them; beside each reference it keeps a weak link to the element, so that an element freed since
// is refused instead of being touched.
#include "base/undo/KT.Undo.h"

#include <string>

class TktSlideElement;

// Stores Element (may be nullptr) as the reference Key of Action.
void SetUndoElementRef(IktUndoActionPropSet& Action, const std::u16string& Key, TktSlideElement* Element);
// False when Action holds no reference Key. Raises "Incorrect undo object" when the element it
// names was freed since.
bool GetUndoElementRef(IktUndoActionPropSet& Action, const std::u16string& Key, TktSlideElement*& Element);
