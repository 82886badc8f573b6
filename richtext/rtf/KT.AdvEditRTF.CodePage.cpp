// Code-page decoding of \'hh escapes.
#include "richtext/rtf/KT.AdvEditRTF.CodePage.h"

#include <unicode/ucnv.h>

#include <string>

// Turns bytes into UTF-16 through ICU converters, which are opened on first use and kept per code
// page until the destructor closes them. Decode gets the page's converter, resets it and converts
// the whole run in one call.
TRTFCodePages::~TRTFCodePages() {
    for (auto& [page, converter] : FConverters)
        if (converter)
            ucnv_close(converter);
}

UConverter* TRTFCodePages::Converter(uint32_t CodePage) {
    if (auto it = FConverters.find(CodePage); it != FConverters.end())
        return it->second;
    UConverter* converter = nullptr;
    for (const std::string& name : {"windows-" + std::to_string(CodePage), "cp" + std::to_string(CodePage)}) {
        UErrorCode status = U_ZERO_ERROR;
        converter = ucnv_open(name.c_str(), &status);
        if (U_SUCCESS(status))
            break;
        converter = nullptr;
    }
    // A failure is stored as null too, so an unknown page is tried only once; users of the map
    // must therefore check for null.
    FConverters[CodePage] = converter;
    return converter;
}

std::u16string TRTFCodePages::Decode(std::string_view Bytes, uint32_t CodePage) {
    UConverter* converter = Converter(CodePage);
    if (!converter || Bytes.empty())
        return {};
    // Two units for each byte, plus two spare, leave room for surrogate pairs.
    std::u16string text(Bytes.size() * 2 + 2, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(converter);
    const int32_t length = ucnv_toUChars(converter, text.data(), static_cast<int32_t>(text.size()),
                                         Bytes.data(), static_cast<int32_t>(Bytes.size()), &status);
    if (U_FAILURE(status))
        return {};
    text.resize(length);
    return text;
}
