#pragma once
// The installed-font list: the family names of the outline faces fontconfig knows, sorted without
// letter case, each once. Font pickers show it and the font-link chain keeps only faces on it.
// Any thread may ask; holders of a copy compare GetVersion with the version of their copy.
#include <cstdint>
#include <string>
#include <vector>

// The lines of a font settings file (UTF-8, a byte order mark dropped, blank lines skipped); empty
// when the file is missing or unreadable.
std::vector<std::u16string> LoadFontSettingsLines(std::u16string_view FileName);
// The lines, each ended by CR LF, as the whole new file; False when it cannot be written.
bool SaveFontSettingsLines(const std::vector<std::u16string>& Lines, std::u16string_view FileName);

class TaeFontEnumerator {
public:
    // Dest := the list, built on the first request after start-up or Reset.
    static void GetValidFonts(std::vector<std::u16string>& Dest);
    static std::vector<std::u16string> GetValidFonts();
    static int32_t GetVersion();
    // Drops the list (fontconfig rereads changed font folders first) and counts a new version.
    static void Reset();
    // Whether Name is on the list, letter case ignored.
    static bool IsValidFont(const std::u16string& Name);
};
