/*
 * Translates Qt's key codes and modifier flags into the virtual keys and shift state the editors
 * use. Both functions are stateless, and a key is translated without regard to the modifiers held
 * with it.
 */
#include "ui/richedit/KT.QtKeys.h"

namespace {

struct TKeyPair {
    int Qt;
    TktVirtualKey Key;
};

// Several Qt keys may share one virtual key. Backtab is what Qt reports for Shift+Tab, so it
// becomes vkTab and the Shift has to come from the modifiers.
constexpr TKeyPair KeyPairs[] = {
    {Qt::Key_Backspace, TktVirtualKey::vkBack},  {Qt::Key_Tab, TktVirtualKey::vkTab},
    {Qt::Key_Backtab, TktVirtualKey::vkTab},     {Qt::Key_Return, TktVirtualKey::vkReturn},
    {Qt::Key_Enter, TktVirtualKey::vkReturn},    {Qt::Key_Shift, TktVirtualKey::vkShift},
    {Qt::Key_Control, TktVirtualKey::vkControl}, {Qt::Key_Alt, TktVirtualKey::vkMenu},
    {Qt::Key_Escape, TktVirtualKey::vkEscape},   {Qt::Key_Space, TktVirtualKey::vkSpace},
    {Qt::Key_PageUp, TktVirtualKey::vkPrior},    {Qt::Key_PageDown, TktVirtualKey::vkNext},
    {Qt::Key_End, TktVirtualKey::vkEnd},         {Qt::Key_Home, TktVirtualKey::vkHome},
    {Qt::Key_Left, TktVirtualKey::vkLeft},       {Qt::Key_Up, TktVirtualKey::vkUp},
    {Qt::Key_Right, TktVirtualKey::vkRight},     {Qt::Key_Down, TktVirtualKey::vkDown},
    {Qt::Key_Insert, TktVirtualKey::vkInsert},   {Qt::Key_Delete, TktVirtualKey::vkDelete},
};

} // namespace

uint16_t VirtualKeyFromQtKey(int Key) {
    // Letters and digits share their codes with the virtual keys.
    if ((Key >= Qt::Key_A && Key <= Qt::Key_Z) || (Key >= Qt::Key_0 && Key <= Qt::Key_9))
        return static_cast<uint16_t>(Key);
    // Relies on both sets numbering the function keys in sequence: F5 becomes vkF1 + 4.
    if (Key >= Qt::Key_F1 && Key <= Qt::Key_F24)
        return static_cast<uint16_t>(static_cast<int>(TktVirtualKey::vkF1) + (Key - Qt::Key_F1));
    for (const TKeyPair& p : KeyPairs)
        if (p.Qt == Key)
            return static_cast<uint16_t>(p.Key);
    // 0 means the key has no counterpart here.
    return 0;
}

// The flags are tested independently, so Ctrl+Shift yields both ssCtrl and ssShift.
TShiftState ShiftStateFromQt(Qt::KeyboardModifiers Modifiers) {
    TShiftState s;
    if (Modifiers & Qt::ShiftModifier)
        s.Include(TShiftStateFlag::ssShift);
    if (Modifiers & Qt::AltModifier)
        s.Include(TShiftStateFlag::ssAlt);
    if (Modifiers & Qt::ControlModifier)
        s.Include(TShiftStateFlag::ssCtrl);
    if (Modifiers & Qt::MetaModifier)
        s.Include(TShiftStateFlag::ssCommand);
    return s;
}
