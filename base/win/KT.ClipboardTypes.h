#pragma once
// The clipboard data types of the system: 16-bit clipboard format numbers. Plain text and
// Unicode text are the system's standard formats 1 and 13; the others are registered by name in
// the process-wide format registry, which registers "Rich Text Format", "Shell IDList Array",
// "Cantorellia Presentation Data" and "Cantorellia Clipboard Source ID" before anything else, so
// their numbers are fixed for the program's life.
//
// The registry knows nothing of a toolkit: the UI layer maps format names to the MIME types of
// the desktop's clipboard and drag and drop.
#include <cstdint>
#include <string>
#include <string_view>

using TktClipboardFormat = uint16_t;

namespace KTClipboardTypes {

// The 8-bit text format (the data is UTF-8).
inline constexpr TktClipboardFormat CF_TEXT = 1;
// The UTF-16 text format.
inline constexpr TktClipboardFormat CF_UNICODETEXT = 13;
// Registered format numbers lie in 0xC000..0xFFFF, as on other desktops.
inline constexpr TktClipboardFormat FirstRegisteredFormat = 0xC000;

inline constexpr std::u16string_view RTFName = u"Rich Text Format";
inline constexpr std::u16string_view ShellIDListName = u"Shell IDList Array";
inline constexpr std::u16string_view PresentationDataName = u"Cantorellia Presentation Data";
inline constexpr std::u16string_view SourceIDName = u"Cantorellia Clipboard Source ID";

// The four registered formats of the system.
TktClipboardFormat CF_RTF();
TktClipboardFormat CF_SHELLIDLIST();
TktClipboardFormat CF_PRESENTATIONDATA();
TktClipboardFormat CF_SOURCEID();

// Registers the four formats above; later calls do nothing. Every registry use calls it first.
void RegisterClipboardFormats();

// The number of the format named Name (compared without letter case), registering the name when
// it is new; 0 for an empty name or when every registered number is taken.
TktClipboardFormat RegisterClipboardFormat(std::u16string_view Name);
// The name a format was registered with; false for the standard formats and unknown numbers.
bool GetClipboardFormatName(TktClipboardFormat Format, std::u16string& Name);

} // namespace KTClipboardTypes
