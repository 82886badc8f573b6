// Number text from outside: what reads as a number is the correctly rounded double (the C
// library's strtod, in the C locale, is the reference for the syntax both accept), the shortest
// text of a double reads back to it, and currency text reads back through its own writing.
#include "fuzz/KT.Fuzz.h"

#include "base/core/KT.NumText.h"
#include "base/core/KT.Utf8.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool SameDouble(double A, double B) {
    return std::memcmp(&A, &B, sizeof A) == 0 || (std::isnan(A) && std::isnan(B));
}

bool IsAscii(std::u16string_view Text) {
    for (const char16_t c : Text)
        if (c == 0 || c > 0x7F)
            return false;
    return true;
}

// strtod reads hexadecimal, "inf" and "nan" as well, and allows text after the number: compare
// only where it consumed the whole decimal text.
void CheckAgainstStrtod(std::u16string_view Text, double Value) {
    if (!IsAscii(Text))
        return;
    const std::string ascii = KTStr::ToUTF8(Text);
    char* end = nullptr;
    const double reference = std::strtod(ascii.c_str(), &end);
    if (end == ascii.c_str() + ascii.size())
        KT_FUZZ_CHECK(SameDouble(Value, reference));
}

void CheckFloat(std::u16string_view Text) {
    double value = 0;
    if (!TryTextToFloat(Text, value))
        return;
    CheckAgainstStrtod(Text, value);
    double again = 0;
    KT_FUZZ_CHECK(TryTextToFloat(FloatToText(value), again) || !std::isfinite(value));
    // Both zeros are written "0".
    if (std::isfinite(value))
        KT_FUZZ_CHECK(value == 0 ? again == 0 : SameDouble(value, again));
}

void CheckCurrency(std::u16string_view Text) {
    int64_t units = 0;
    if (!TryTextToCurrency(Text, units))
        return;
    int64_t again = 0;
    KT_FUZZ_CHECK(TryTextToCurrency(CurrencyToText(units), again));
    KT_FUZZ_CHECK(again == units);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    // Number text is ASCII in practice: read the bytes as UTF-8 so that the digits are reached.
    const std::u16string text = KTFuzz::TextOf({Data, Size});
    KTFuzz::Refusable([&] {
        CheckFloat(text);
        CheckCurrency(text);
        bool negative = false;
        std::string digits;
        int32_t exponent = 0;
        ParseDecimalText(text, negative, digits, exponent);
    });
    return 0;
}
