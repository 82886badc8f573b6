#include "base/i18n/KT.Port.Locale.h"

#include "base/core/KT.Utf8.h"
#include "base/i18n/KT.LocaleConvert.h"

#include <cstdlib>
#include <string_view>

std::u16string UserDefaultLocaleName() {
    std::string_view name;
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            name = value;
            break;
        }
    }
    return LocaleConvert::FromPosix(KTStr::FromUTF8(name));
}
