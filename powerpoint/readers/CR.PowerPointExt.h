#pragma once
// PowerPoint files told by their extension (compared lower-cased).
#include <string_view>

namespace CRPowerPointExt {

bool IsPowerPointXMLFile(std::u16string_view FileName);
bool IsPowerPointFile(std::u16string_view FileName);

} // namespace CRPowerPointExt
