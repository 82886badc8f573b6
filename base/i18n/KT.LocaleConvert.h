#pragma once
// Locale names of the operating systems turned into ICU locale ids.
#include <string>
#include <string_view>

namespace LocaleConvert {

// A Windows locale name (language, optional script and region after "-", optional sort after
// "_": "de-DE_phoneb") as an ICU id ("de_DE@collation=phonebook"); "root" for an empty name.
// Text after the part that reads as a locale name is ignored. A name that is not a Windows locale
// name gives an empty id and a logged report.
std::u16string FromWindows(std::u16string_view LocaleName);

// A POSIX locale name (language, optional "_" territory, optional "." codeset, optional "@"
// modifier: "sr_RS.UTF-8@latin") as an ICU id ("sr_Latn_RS"). The script modifiers become the
// script; other modifiers and the codeset are dropped. An empty name, "C" and "POSIX" (with any
// codeset) give "root": they name no language, and the root order is the neutral one.
std::u16string FromPosix(std::u16string_view LocaleName);

} // namespace LocaleConvert
