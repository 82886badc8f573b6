#pragma once
// The undo actions of presentations, slides, element lists and slide elements: property-set
// actions marked by the kind of owner that made them, so that each owner's undo and redo code
// knows its own actions on the shared stack; and element rectangles stored in actions as four
// Numeric values Prefix + "x", "y", "w", "h".
#include "base/undo/KT.Undo.h"

#include <memory>
#include <string>
#include <string_view>

std::shared_ptr<IktUndoActionPropSet> NewSlideElementUndoAction(const TGUID& OwnerID,
                                                                std::u16string_view Caption);
std::shared_ptr<IktUndoActionPropSet> NewPresentationUndoAction(const TGUID& OwnerID,
                                                                std::u16string_view Caption);
std::shared_ptr<IktUndoActionPropSet> NewSlideUndoAction(const TGUID& OwnerID, std::u16string_view Caption);
std::shared_ptr<IktUndoActionPropSet> NewElementListUndoAction(const TGUID& OwnerID,
                                                               std::u16string_view Caption);

// True for a property-set action that holds its kind's mark set to true.
bool IsSlideElementUndoAction(const std::shared_ptr<IktUndoAction>& Action);
bool IsPresentationUndoAction(const std::shared_ptr<IktUndoAction>& Action);
bool IsSlideUndoAction(const std::shared_ptr<IktUndoAction>& Action);
bool IsElementListUndoAction(const std::shared_ptr<IktUndoAction>& Action);

void SetUndoActionRect(IktUndoActionPropSet& Action, float X, float Y, float W, float H,
                       std::u16string_view Prefix);
// False, leaving X, Y, W and H as they are, unless all four values are there.
bool GetUndoActionRect(const IktUndoActionPropSet& Action, float& X, float& Y, float& W, float& H,
                       std::u16string_view Prefix);
