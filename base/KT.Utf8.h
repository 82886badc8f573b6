#pragma once
// The one pair of conversions between the system's UTF-16 strings and UTF-8, used at the
// boundaries (file system, environment, standard error, UTF-8 libraries).
#include <string>
#include <string_view>

namespace KTStr {

// Unpaired surrogates and malformed sequences become U+FFFD.
std::string ToUTF8(std::u16string_view s);
std::u16string FromUTF8(std::string_view s);
// Strict: overlong forms, surrogates and code points beyond U+10FFFF are invalid.
bool IsValidUTF8(std::string_view s);

} // namespace KTStr
