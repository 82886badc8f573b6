#include "base/i18n/KT.Port.Locale.h"

#include "base/test/KT.EnvScope.h"

#include <gtest/gtest.h>

TEST(UserDefaultLocaleName, ComesFromTheFirstCollationVariableSet) {
    TEnvScope env({"LC_ALL", "LC_COLLATE", "LANG", "LC_MESSAGES"});
    EXPECT_EQ(UserDefaultLocaleName(), u"root");
    // Each step sets one variable on top of the ones before.
    const struct {
        const char* Variable;
        const char* Value;
        std::u16string_view Id;
    } steps[] = {
        {"LC_MESSAGES", "fr_FR.UTF-8", u"root"},        {"LANG", "nl_NL.UTF-8", u"nl_NL"},
        {"LC_COLLATE", "sv_SE.UTF-8", u"sv_SE"},        {"LC_ALL", "", u"sv_SE"},
        {"LC_ALL", "sr_RS.UTF-8@latin", u"sr_Latn_RS"}, {"LC_ALL", "C", u"root"},
    };
    for (const auto& step : steps) {
        TEnvScope::Set(step.Variable, step.Value);
        EXPECT_EQ(UserDefaultLocaleName(), step.Id) << step.Variable << "=" << step.Value;
    }
}
