#pragma once
// The collation locale of a profile's data folder, kept as the one line of "locale.dat":
//   "<icu id> [icu]","<Windows name>"        ("root [icu]","Root" for the root locale)
// Only the ICU id is read back; the Windows name serves older readers. The older form
// "<Windows name>","<Windows name>" without the mark is still read.
#include "base/core/KT.FilePath.h"
#include "base/i18n/KT.Locale.h"

#include <string>
#include <string_view>

namespace CRCollationSetting {

inline constexpr std::u16string_view FileName = u"locale.dat";

// The folder's locale; the root locale when there is no readable setting.
TICULocaleID Load(const TFilePath& Folder);
// True when "locale.dat" exists and holds a setting in either form; else Locale is the root
// locale. An older form whose first field is no Windows locale name raises.
bool TryLoad(const TFilePath& Folder, TICULocaleID& Locale);
bool Parse(std::u16string_view Text, TICULocaleID& Locale);
// The line to store; a name holding a double quote raises "CRCollationSetting.Format: Invalid
// locale: %s".
std::u16string Format(const TICULocaleID& Locale);
// Writes Format(Locale) as UTF-8 without byte order mark or line break, through a temporary file
// renamed over "locale.dat".
void Save(const TFilePath& Folder, const TICULocaleID& Locale);

// The Windows locale name of an ICU id ("de_DE@collation=phonebook" gives "de-DE_phoneb"),
// "Root" for the root locale.
std::u16string WindowsLocaleName(const TICULocaleID& Locale);

} // namespace CRCollationSetting
