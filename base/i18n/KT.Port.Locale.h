#pragma once
// The user's locale as the operating system gives it.
#include <string>

// The ICU locale id of the user's collation locale: the first of LC_ALL, LC_COLLATE and LANG that
// is set and not empty, converted from its POSIX form (LocaleConvert::FromPosix); "root" when
// none is set.
std::u16string UserDefaultLocaleName();
