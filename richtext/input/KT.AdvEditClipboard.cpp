#include "richtext/input/KT.AdvEditClipboard.h"

#include "base/core/KT.Utf8.h"

namespace {

bool IsBlankOrControl(char C) {
    return static_cast<unsigned char>(C) <= 0x20 || C == 0x7F;
}

} // namespace

std::u16string TaeAdvEditClipboard::GetClipboardText(const IktClipboard* Clipboard, bool ForcePlainText,
                                                     bool& IsRTF, size_t MaxBytes) {
    if (!Clipboard)
        return {};
    std::string data;
    if (!ForcePlainText && Clipboard->GetFormat(CF_RTF, data)) {
        IsRTF = true;
        if (data.size() > MaxBytes)
            return {};
        size_t first = 0, last = data.size();
        while (first < last && IsBlankOrControl(data[first]))
            ++first;
        while (last > first && IsBlankOrControl(data[last - 1]))
            --last;
        return KTStr::FromUTF8OrWindows1252(std::string_view(data).substr(first, last - first));
    }
    IsRTF = false;
    if (Clipboard->GetFormat(CF_PLAIN_TEXT_UTF8, data))
        return KTStr::FromUTF8(data);
    return {};
}

void TaeAdvEditClipboard::SetClipboardText(IktClipboard* Clipboard, const std::u16string& PlainText,
                                           const std::u16string& RTFText, const std::u16string& Unicode) {
    if (!Clipboard)
        return;
    // One UTF-8 text format serves both the 8-bit and the Unicode text of older systems.
    TktClipboardFormats formats{
        {std::string(CF_PLAIN_TEXT_UTF8), KTStr::ToUTF8(Unicode.empty() ? PlainText : Unicode)}};
    if (!RTFText.empty())
        formats.insert(formats.begin(), {std::string(CF_RTF), KTStr::ToUTF8(RTFText)});
    Clipboard->SetFormats(formats);
}

bool TaeAdvEditClipboard::ValidTextEditorClipboardData(const IktClipboard* Clipboard) {
    return Clipboard && (Clipboard->HasFormat(CF_RTF) || Clipboard->HasFormat(CF_PLAIN_TEXT_UTF8));
}
