#include "base/i18n/KT.Locale.h"

#include "base/core/KT.SysUtils.h"
#include "base/core/KT.Utf8.h"
#include "base/i18n/KT.ICU.h"
#include "base/test/KT.EnvScope.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

TEST(ICULocaleID, RootEmptyAndUndDenoteTheRootLocale) {
    for (const std::u16string_view text : {u"", u"root", u"ROOT", u"Root", u"und", u"UND"}) {
        const TICULocaleID id = TICULocaleID::New(text);
        EXPECT_TRUE(id.IsRoot()) << KTStr::ToUTF8(text);
        EXPECT_EQ(id.Name(), u"root");
        EXPECT_EQ(id.DisplayName(), u"Root");
    }
    EXPECT_TRUE(TICULocaleID::Empty().IsRoot());
    EXPECT_EQ(TICULocaleID::Empty().Name(), u"root");
    EXPECT_NE(TICULocaleID::Root().FValue, TICULocaleID::Empty().FValue);
}

TEST(ICULocaleID, KeepsOtherTextsAsGiven) {
    TICULocaleID id = TICULocaleID::New(u"DE_de@Collation=Phonebook");
    EXPECT_FALSE(id.IsRoot());
    EXPECT_EQ(id.Name(), u"DE_de@Collation=Phonebook");
    id.Clear();
    EXPECT_TRUE(id.IsRoot());
}

TEST(ICULocaleID, EqualityIgnoresCaseAndEmptyEqualsRoot) {
    EXPECT_EQ(TICULocaleID::Empty(), TICULocaleID::Root());
    EXPECT_EQ(TICULocaleID::New(u"de_DE"), TICULocaleID::New(u"DE_de"));
    EXPECT_NE(TICULocaleID::New(u"de_DE"), TICULocaleID::New(u"de_AT"));
    EXPECT_NE(TICULocaleID::New(u"de"), TICULocaleID::Root());
}

TEST(LocaleNormalize, GivesICUsNormalFormOrNothing) {
    const struct {
        std::u16string_view Id, Normal;
    } cases[] = {
        {u"", u""},           {u"DE_de", u"de_DE"},
        {u"en-US", u"en_US"}, {u"de@collation=phonebook", u"de@collation=phonebook"},
        {u"root", u""},       {u"x@=y", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KTLocale::Normalize(c.Id), c.Normal) << KTStr::ToUTF8(c.Id);
}

TEST(LocaleUserDefault, IsTheNormalisedUserLocale) {
    TEnvScope env({"LC_ALL", "LC_COLLATE", "LANG"});
    TEnvScope::Set("LANG", "de_DE.UTF-8");
    EXPECT_EQ(KTLocale::UserDefault().FValue, u"de_DE");
    TEnvScope::Set("LC_COLLATE", "C.UTF-8");
    EXPECT_TRUE(KTLocale::UserDefault().IsRoot());
}

// Display names come in ICU's default locale, which the tests fix.
class LocaleDisplayName : public testing::Test {
protected:
    void SetUp() override {
        FSavedDefault = ICU::uloc_getDefault();
        SetDisplayLocale("en_US");
    }
    void TearDown() override {
        SetDisplayLocale(FSavedDefault.c_str());
        TICULocaleID::PurgeDisplayNames();
    }
    static void SetDisplayLocale(const char* Locale) {
        UErrorCode status = U_ZERO_ERROR;
        ICU::uloc_setDefault(Locale, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        TICULocaleID::PurgeDisplayNames();
    }

private:
    std::string FSavedDefault;
};

TEST_F(LocaleDisplayName, LeavesOutTheLabelsOfKeywords) {
    EXPECT_EQ(KTLocale::GetKeywordLabel(u"collation"), u"Sort Order");
    EXPECT_EQ(KTLocale::GetDisplayName(u"de_DE"), u"German (Germany)");
    EXPECT_EQ(KTLocale::GetDisplayName(u"de@collation=phonebook"), u"German (Phonebook Sort Order)");
    EXPECT_EQ(KTLocale::GetDisplayName(u"zh_Hans_CN@collation=pinyin;currency=EUR"),
              u"Chinese (Simplified, China, Pinyin Sort Order, Euro)");
}

TEST_F(LocaleDisplayName, IdICUCannotNameRaises) {
    EXPECT_THAT([] { KTLocale::GetDisplayName(u"x@=y"); },
                testing::ThrowsMessage<Exception>(
                    testing::StrEq("Unable to get display name for x@=y [U_INVALID_FORMAT_ERROR]")));
    EXPECT_THROW(TICULocaleID::New(u"x@=y").DisplayName(), Exception);
}

TEST_F(LocaleDisplayName, IsComputedOncePerIdUntilPurged) {
    std::vector<std::u16string> names(4);
    std::vector<std::thread> threads;
    for (auto& name : names)
        threads.emplace_back([&name] { name = TICULocaleID::New(u"de_DE").DisplayName(); });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(names, std::vector<std::u16string>(4, u"German (Germany)"));

    // The cached name stays, also for the same id in other letter case, until the cache is purged.
    UErrorCode status = U_ZERO_ERROR;
    ICU::uloc_setDefault("de_DE", &status);
    EXPECT_EQ(TICULocaleID::New(u"DE_de").DisplayName(), u"German (Germany)");
    TICULocaleID::PurgeDisplayNames();
    EXPECT_EQ(TICULocaleID::New(u"de_DE").DisplayName(), u"Deutsch (Deutschland)");
}
