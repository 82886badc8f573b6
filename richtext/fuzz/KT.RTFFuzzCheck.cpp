// The RTF round-trip property.
#include "richtext/fuzz/KT.RTFFuzzCheck.h"

#include "base/core/KT.Utf8.h"
#include "richtext/rtf/KT.AdvEditRTF.h"

std::u16string FuzzBytesAsText(const uint8_t* Data, size_t Size) {
    std::u16string text;
    if (Size == 0)
        return text;
    if (Data[0] % 2 == 0) {
        text.assign(Data + 1, Data + Size);
        return text;
    }
    for (size_t i = 1; i + 1 < Size; i += 2)
        text += static_cast<char16_t>(Data[i] | (Data[i + 1] << 8));
    return text;
}

bool RTFRoundTripHolds(std::u16string_view RTF, std::string* Why) {
    TaeTextData first;
    SetTextDataRTF(first, RTF);
    const std::u16string written = TextDataRTF(first);
    TaeTextData second;
    SetTextDataRTF(second, written);
    const std::u16string rewritten = TextDataRTF(second);
    if (written == rewritten)
        return true;
    if (Why)
        *Why = "first write:\n" + KTStr::ToUTF8(written) + "\nsecond write:\n" + KTStr::ToUTF8(rewritten);
    return false;
}
