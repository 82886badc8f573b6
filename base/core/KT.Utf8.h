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
// Windows-1252, the code page of data written by older versions.
std::u16string FromWindows1252(std::string_view s);
// Valid UTF-8 as UTF-8, anything else as Windows-1252 (text of unknown origin).
std::u16string FromUTF8OrWindows1252(std::string_view s);

} // namespace KTStr
