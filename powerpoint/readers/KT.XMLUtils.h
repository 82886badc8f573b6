#pragma once
// Plain-text scanners over XML text, for readers that pick a few values out of a part without
// building a tree. Comparisons ignore ASCII letter case; the scanners decode nothing, and
// DecodeEntities decodes what they found.
#include <cstddef>
#include <string>
#include <string_view>

namespace KTXMLUtils {

// From Pos (0-based), the next tag starting with Tag that carries ` Attr="`: Value is the text up
// to the next double quote and Pos moves past it. False (Pos at the end reached) when none is.
bool GetTagAttribute(std::u16string_view Tag, std::u16string_view Attr, std::u16string_view Text,
                     std::u16string& Value, size_t& Pos);
// From Pos (1-based), the text between "<Tag>" and the next "</Tag>"; Pos becomes the position of
// the closing text. False, with Pos past the end, when none is found.
bool GetElementText(std::u16string_view Tag, std::u16string_view Text, std::u16string& Value, size_t& Pos);
bool GetElementText(std::u16string_view Tag, std::u16string_view Text, std::u16string& Value);
// The same over UTF-8 text: Value is the bytes between the tags (ASCII letters in Tag).
bool GetElementText(std::u16string_view Tag, std::string_view Text, std::string& Value, size_t& Pos);
// The text with every Tag element removed (nested ones counted), each replaced by an empty
// element unless RemoveOnly.
std::u16string RemoveElements(std::u16string_view Text, std::u16string_view Tag, bool RemoveOnly);
// The text with the predefined entities (&amp; &lt; &gt; &quot; &apos;) and the numeric character
// references decoded. A reference to a character XML does not allow (NUL and other controls, a
// surrogate, beyond U+10FFFF, however many digits) gives U+FFFD; an unknown or unterminated one
// stays as it stands.
std::u16string DecodeEntities(std::u16string_view Text);

} // namespace KTXMLUtils
