#pragma once
// Keyboard shortcuts in three forms: the 16-bit shortcut word (key code in the low byte, 0x1000
// Command, 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt), the setting text the hot-key settings and the
// slide labels store ("C-65" for Ctrl+A: modifier letters C, A, S, M in that order, a dash, the
// decimal key code), and the upper-case display text ("CTRL+A"). Lists are setting texts joined
// by commas.
#include <cstdint>
#include <string>
#include <string_view>

using TShortCut = uint16_t;

inline constexpr TShortCut scCommand = 0x1000, scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;

// Modifier keys held during a key event.
enum TktShiftFlag : uint8_t { ssShift = 1, ssCtrl = 2, ssAlt = 4, ssCommand = 8 };

TShortCut ShortCutFromText(std::u16string_view Text);
std::u16string ShortCutToSettingText(TShortCut ShortCut);
std::u16string ShortCutToKeyText(TShortCut ShortCut);
std::u16string ShortCutTextToKeyText(std::u16string_view Text);
// Each item as display text, joined by ", ".
std::u16string ShortCutListToKeyText(std::u16string_view List);
bool IsShortCutSettingText(std::u16string_view Text);
// The setting text whose display text equals Text (ignoring case); empty when none does.
std::u16string KeyTextToShortCutText(std::u16string_view Text);
// A stored list with every item a setting text: "0", repeats and unknown texts dropped, display
// texts converted. A list of valid items comes back unchanged.
std::u16string NormalizeShortCutList(std::u16string_view List);
bool ShortCutTextInList(std::u16string_view Text, std::u16string_view List);
// Whether ShortCut's setting text is one item of List, whose items are separated by commas or
// spaces (hot keys and slide labels store them so).
bool HotKeyInList(TShortCut ShortCut, std::u16string_view List);
// Key 0 takes the key of KeyChar (letters and digits). Shift is a set of TktShiftFlag.
TShortCut KeyToShortCut(uint16_t Key, char16_t KeyChar, uint8_t Shift);
