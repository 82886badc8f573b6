#pragma once
// TaeAdvEditClipboard: the text editors' use of the clipboard port: RTF and text in a fixed order
// of preference. A missing clipboard (none installed, or the platform could not open it) makes
// every operation a no-op: nothing is read, nothing is put.
#include "richtext/input/KT.AdvEditClipboardIntf.h"

#include <string>

class TaeAdvEditClipboard {
public:
    // RTF unless ForcePlainText, trimmed of white space and control characters at both ends;
    // else the text. IsRTF is left unchanged without a clipboard. RTF above MaxBytes reads as
    // empty (IsRTF True): the caller pastes nothing rather than something else.
    static std::u16string GetClipboardText(const IktClipboard* Clipboard, bool ForcePlainText, bool& IsRTF,
                                           size_t MaxBytes = SIZE_MAX);
    // Replaces the content: the text always (the Unicode form when given, else PlainText),
    // RTF when not empty.
    static void SetClipboardText(IktClipboard* Clipboard, const std::u16string& PlainText,
                                 const std::u16string& RTFText, const std::u16string& Unicode);
    static bool ValidTextEditorClipboardData(const IktClipboard* Clipboard);
};
