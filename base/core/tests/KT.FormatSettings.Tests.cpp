#include "base/core/KT.DateTime.h"
#include "base/core/KT.FormatSettings.h"
#include "base/core/KT.Utf8.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

std::string U8(std::u16string_view S) {
    return KTStr::ToUTF8(S);
}

struct TPatternCase {
    const char16_t* Pattern;
    char16_t DateSeparator;
    char16_t TimeSeparator;
    bool FullYear;
    const char* Expected;
};

TEST(FormatSettings, IcuPatternsBecomeRunTimeFormats) {
    const TPatternCase cases[] = {
        {u"dd.MM.yy", u'.', 0, true, "dd/mm/yyyy"},
        {u"M/d/yy", u'/', 0, false, "m/d/yy"},
        {u"y. MM. dd.", u'.', 0, true, "yyyy/ mm/ dd/"},
        {u"EEEE, d. MMMM y", 0, 0, false, "dddd, d. mmmm yyyy"},
        {u"EEE d MMM", 0, 0, false, "ddd d mmm"},
        {u"h:mm:ss\u202Fa", 0, u':', false, "h:nn:ss ampm"},
        {u"H.mm.ss", 0, u'.', false, "h:nn:ss"},
        {u"HH:mm:ss.SSS", 0, u':', false, "hh:nn:ss.zzz"},
        // Quoted and unquoted letters stay literal; eras and zones are dropped.
        {u"d 'de' MMMM 'de' y", 0, 0, false, "d \"de\" mmmm \"de\" yyyy"},
        {u"h 'o''clock' a", 0, 0, false, "h \"o\"\"'\"\"clock\" ampm"},
        {u"y G", 0, 0, false, "yyyy "},
        {u"HH:mm z", 0, u':', false, "hh:nn "},
        {u"d/M", u'.', 0, false, "d\"/\"m"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(U8(IcuPatternToFormat(c.Pattern, c.DateSeparator, c.TimeSeparator, c.FullYear)), c.Expected)
            << U8(c.Pattern);
}

TEST(FormatSettings, ConvertedPatternsFormatLikeTheLocale) {
    const TDateTime value = EncodeDate(2024, 3, 5) + EncodeTime(19, 8, 9, 0);
    const auto german = TFormatSettings::Create("de_DE");
    EXPECT_EQ(german.DateSeparator, u'.');
    EXPECT_EQ(german.TimeSeparator, u':');
    EXPECT_EQ(U8(german.ShortDateFormat), "dd/mm/yyyy");
    EXPECT_EQ(U8(FormatDateTime(u"ddddd tt", value, german)), "05.03.2024 19:08:09");
    EXPECT_EQ(U8(german.LongMonthNames[2]), "März");
    EXPECT_EQ(U8(german.LongDayNames[0]), "Sonntag");
    EXPECT_EQ(U8(FormatDateTime(u"dddddd", value, german)), "Dienstag, 5. März 2024");

    const auto american = TFormatSettings::Create("en_US");
    EXPECT_EQ(U8(american.ShortDateFormat), "m/d/yyyy");
    EXPECT_EQ(U8(FormatDateTime(u"c", value, american)), "3/5/2024 7:08:09 PM");

    const auto finnish = TFormatSettings::Create("fi_FI");
    EXPECT_EQ(finnish.TimeSeparator, u'.');
    EXPECT_EQ(U8(FormatDateTime(u"tt", value, finnish)), "19.08.09");
}

class UserLocale : public testing::Test {
protected:
    static constexpr const char* Names[] = {"LC_ALL", "LC_TIME", "LANG"};

    void SetUp() override {
        for (size_t i = 0; i < 3; ++i) {
            if (const char* value = std::getenv(Names[i]))
                FSaved[i] = value;
            unsetenv(Names[i]);
        }
    }
    void TearDown() override {
        for (size_t i = 0; i < 3; ++i) {
            if (FSaved[i])
                setenv(Names[i], FSaved[i]->c_str(), 1);
            else
                unsetenv(Names[i]);
        }
    }

private:
    std::optional<std::string> FSaved[3];
};

TEST_F(UserLocale, NameComesFromTheFirstLocaleVariableSet) {
    EXPECT_EQ(UserLocaleName(), "en_US_POSIX");
    setenv("LANG", "C.UTF-8", 1);
    EXPECT_EQ(UserLocaleName(), "en_US_POSIX");
    setenv("LANG", "nl_NL.UTF-8", 1);
    EXPECT_EQ(UserLocaleName(), "nl_NL");
    setenv("LC_TIME", "fr_FR@euro", 1);
    EXPECT_EQ(UserLocaleName(), "fr_FR");
    setenv("LC_ALL", "de_AT.UTF-8", 1);
    EXPECT_EQ(UserLocaleName(), "de_AT");
}

} // namespace
