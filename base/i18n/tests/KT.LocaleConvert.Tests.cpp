#include "base/i18n/KT.LocaleConvert.h"

#include "base/core/KT.Utf8.h"
#include "base/test/KT.TestSupport.h"

#include <gtest/gtest.h>

#include <span>

namespace {
struct TConversion {
    std::u16string_view Name;
    std::u16string_view Id;
};

void ExpectConversions(std::u16string (*Convert)(std::u16string_view), std::span<const TConversion> Cases) {
    for (const auto& c : Cases)
        EXPECT_EQ(Convert(c.Name), c.Id) << KTStr::ToUTF8(c.Name);
}
} // namespace

TEST(LocaleConvertFromWindows, ConvertsLanguageScriptRegionAndSort) {
    const TConversion cases[] = {
        {u"", u"root"},
        {u"en-US", u"en_US"},
        {u"zh-Hans-CN", u"zh_Hans_CN"},
        {u"sr-Latn", u"sr_Latn"},
        {u"de-DE_phoneb", u"de_DE@collation=phonebook"},
        {u"ja-JP_radstr", u"ja_JP@collation=unihan"},
        {u"es-ES_tradnl", u"es_ES@collation=tradnl"},
        {u"hu-HU_technl", u"hu_HU@collation=technl"},
        {u"de_phoneb", u"de@collation=phonebook"},
        {u"123", u"123"},
        // Four letters followed by a fifth are a region, not a script.
        {u"xx-Abcde", u"xx_Abcde"},
        {u"xx-Abcd-EF", u"xx_Abcd_EF"},
        // What follows the name is ignored; sort names are case-sensitive.
        {u"en-US.UTF-8", u"en_US"},
        {u"en-US-", u"en_US"},
        {u"de-DE_PHONEB", u"de_DE@collation=PHONEB"},
    };
    ExpectConversions(LocaleConvert::FromWindows, cases);
}

TEST(LocaleConvertFromWindows, NameWithoutLanguageGivesEmptyIdAndIsReported) {
    for (const std::u16string_view name : {u"-en", u"_phoneb", u"\u00e9n-US"}) {
        TLogCapture log;
        EXPECT_EQ(LocaleConvert::FromWindows(name), u"");
        const auto texts = log.Texts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find(u"LocaleConvert.FromWindows"), std::u16string::npos);
        EXPECT_NE(texts[0].find(u"not a Windows locale name"), std::u16string::npos);
    }
}

TEST(LocaleConvertFromPosix, DropsCodesetAndModifiersButKeepsScripts) {
    const TConversion cases[] = {
        {u"", u"root"},
        {u"C", u"root"},
        {u"POSIX", u"root"},
        {u"C.UTF-8", u"root"},
        {u"de_DE.UTF-8", u"de_DE"},
        {u"fr_FR@euro", u"fr_FR"},
        {u"nl", u"nl"},
        {u"sr_RS@latin", u"sr_Latn_RS"},
        {u"sr_RS.UTF-8@latin", u"sr_Latn_RS"},
        {u"uz_UZ@cyrillic", u"uz_Cyrl_UZ"},
        {u"en_US.ISO-8859-1", u"en_US"},
    };
    ExpectConversions(LocaleConvert::FromPosix, cases);
}
