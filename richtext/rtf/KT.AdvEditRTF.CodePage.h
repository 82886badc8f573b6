#pragma once
// Bytes of \'hh escapes decoded in a Windows code page through ICU's converters.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

struct UConverter;

class TRTFCodePages {
public:
    TRTFCodePages() = default;
    TRTFCodePages(const TRTFCodePages&) = delete;
    TRTFCodePages& operator=(const TRTFCodePages&) = delete;
    ~TRTFCodePages();
    // The text of Bytes in CodePage; empty for a code page without a converter.
    std::u16string Decode(std::string_view Bytes, uint32_t CodePage);

private:
    UConverter* Converter(uint32_t CodePage);
    std::map<uint32_t, UConverter*> FConverters;
};
