#include "richtext/input/KT.AdvEditKeyBindings.h"

namespace {

using TCommand = void (IaeKeyBindingResponder::*)();
using R = IaeKeyBindingResponder;

struct TKeyRow {
    TktVirtualKey Key;
    TCommand Plain, Shift, Ctrl, CtrlShift;
};

constexpr TKeyRow KeyTable[] = {
    {TktVirtualKey::vkBack, &R::BackspaceByDecomposing, nullptr, &R::DeleteWordBackward, nullptr},
    {TktVirtualKey::vkTab, &R::InsertTab, &R::InsertBacktab, nullptr, nullptr},
    {TktVirtualKey::vkReturn, &R::InsertNewline, &R::InsertLineBreak, nullptr, nullptr},
    {TktVirtualKey::vkPrior, &R::PageUp, &R::PageUpAndModifySelection, nullptr, nullptr},
    {TktVirtualKey::vkNext, &R::PageDown, &R::PageDownAndModifySelection, nullptr, nullptr},
    {TktVirtualKey::vkEnd, &R::MoveToEndOfLine, &R::MoveToEndOfLineAndModifySelection,
     &R::MoveToEndOfDocument, &R::MoveToEndOfDocumentAndModifySelection},
    {TktVirtualKey::vkHome, &R::MoveToBeginningOfLine, &R::MoveToBeginningOfLineAndModifySelection,
     &R::MoveToBeginningOfDocument, &R::MoveToBeginningOfDocumentAndModifySelection},
    {TktVirtualKey::vkLeft, &R::MoveBackward, &R::MoveBackwardAndModifySelection, &R::MoveWordBackward,
     &R::MoveWordLeftAndModifySelection},
    {TktVirtualKey::vkUp, &R::MoveUp, &R::MoveUpAndModifySelection, &R::MoveParagraphBackward,
     &R::MoveParagraphBackwardAndModifySelection},
    {TktVirtualKey::vkRight, &R::MoveForward, &R::MoveForwardAndModifySelection, &R::MoveWordForward,
     &R::MoveWordRightAndModifySelection},
    {TktVirtualKey::vkDown, &R::MoveDown, &R::MoveDownAndModifySelection, &R::MoveParagraphForward,
     &R::MoveParagraphForwardAndModifySelection},
    {TktVirtualKey::vkInsert, &R::ToggleOverwriteMode, &R::Paste, nullptr, nullptr},
    {TktVirtualKey::vkDelete, &R::Delete, &R::Cut, &R::DeleteWordForward, nullptr},
    {TktVirtualKey::vkA, nullptr, nullptr, &R::SelectAll, nullptr},
    {TktVirtualKey::vkC, nullptr, nullptr, &R::Copy, nullptr},
    {TktVirtualKey::vkV, nullptr, nullptr, &R::Paste, nullptr},
    {TktVirtualKey::vkX, nullptr, nullptr, &R::Cut, nullptr},
};

} // namespace

bool ProcessKeyBinding(IaeKeyBindingResponder& Responder, uint16_t Key, TShiftState Shift) {
    if (Shift.Contains(TShiftStateFlag::ssAlt))
        return false;
    const bool ctrl = Shift.Contains(TShiftStateFlag::ssCtrl),
               shift = Shift.Contains(TShiftStateFlag::ssShift);
    for (const TKeyRow& row : KeyTable) {
        if (static_cast<uint16_t>(row.Key) != Key)
            continue;
        const TCommand command = ctrl && shift ? row.CtrlShift
                                 : ctrl        ? row.Ctrl
                                 : shift       ? row.Shift
                                               : row.Plain;
        if (!command)
            return false;
        (Responder.*command)();
        return true;
    }
    return false;
}
