#include "base/i18n/KT.Collator.h"

#include "base/containers/KT.Sort.h"
#include "base/core/KT.Utf8.h"
#include "base/test/KT.EnvScope.h"
#include "base/test/KT.TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using testing::StrEq;
using testing::ThrowsMessage;

namespace {

std::shared_ptr<ICollator> Collator(std::u16string_view Locale, bool NumericalSort = false,
                                    TCollatorOptions Options = {}) {
    return NewCollator(TICULocaleID::New(Locale), NumericalSort, Options);
}

} // namespace

TEST(Collator, EmptyTextsOrderBeforeOthersWithoutICU) {
    const auto collator = Collator(u"root");
    const struct { int32_t Count1, Count2, Order; } cases[] = {{0, 0, 0}, {0, -1, 0}, {0, 3, -1}, {3, 0, 1}};
    for (const auto& c : cases) {
        // No text behind the pointers: ICU must not be asked.
        EXPECT_EQ(collator->CompareUTF16(c.Count1, nullptr, c.Count2, nullptr), c.Order)
            << c.Count1 << c.Count2;
        EXPECT_EQ(collator->CompareUTF8(c.Count1, nullptr, c.Count2, nullptr), c.Order)
            << c.Count1 << c.Count2;
    }
    EXPECT_EQ(collator->Compare(u"", u""), 0);
    EXPECT_EQ(collator->Compare(u"", u"a"), -1);
    EXPECT_EQ(collator->Compare(u"a", u""), 1);
}

TEST(Collator, NumericalSortOrdersDigitRunsByValue) {
    EXPECT_EQ(Collator(u"root", true)->Compare(u"Psalm 2", u"Psalm 10"), -1);
    EXPECT_EQ(Collator(u"root", false)->Compare(u"Psalm 2", u"Psalm 10"), 1);
    EXPECT_EQ(Collator(u"en_US", true)->Compare(u"Psalm 010", u"Psalm 9"), 1);
}

TEST(Collator, OptionsChooseWhetherCaseAndAccentsCount) {
    using enum TCollatorOption;
    const struct {
        TCollatorOptions Options;
        bool CaseCounts, AccentsCount;
    } cases[] = {
        {{}, true, true},
        {{IgnoreCase}, false, true},
        {{IgnoreAccents}, true, false},
        {{IgnoreCase, IgnoreAccents}, false, false},
    };
    for (const auto& c : cases) {
        const auto collator = Collator(u"root", false, c.Options);
        SCOPED_TRACE(c.Options.Mask());
        EXPECT_EQ(collator->Compare(u"abc", u"ABC") != 0, c.CaseCounts);
        EXPECT_EQ(collator->Compare(u"abc", u"\u00e0bc") != 0, c.AccentsCount);
        EXPECT_EQ(collator->Compare(u"ABC", u"\u00e0bc") != 0, c.CaseCounts || c.AccentsCount);
        // Base letters always count.
        EXPECT_EQ(collator->Compare(u"abc", u"abd"), -1);
    }
}

TEST(Collator, NumericalSortWithIgnoredCaseSortsTitles) {
    const auto collator = Collator(u"en_US", true, {TCollatorOption::IgnoreCase});
    std::vector<std::u16string> titles{u"psalm 10", u"Psalm 2", u"PSALM 1", u"Amazing Grace", u"psalm 2b"};
    std::sort(titles.begin(), titles.end(),
              [&collator](const auto& A, const auto& B) { return collator->Compare(A, B) < 0; });
    EXPECT_EQ(titles, (std::vector<std::u16string>{u"Amazing Grace", u"PSALM 1", u"Psalm 2", u"psalm 2b",
                                                   u"psalm 10"}));
    EXPECT_EQ(collator->Compare(u"PSALM 10", u"psalm 10"), 0);
}

TEST(Collator, OrderFollowsTheLocale) {
    // German sorts a-umlaut with a, Swedish after z.
    EXPECT_EQ(Collator(u"de")->Compare(u"\u00e4", u"z"), -1);
    EXPECT_EQ(Collator(u"sv")->Compare(u"\u00e4", u"z"), 1);
    // The phonebook variant reads a-umlaut as "ae": "Maerz" before "Mafia".
    EXPECT_EQ(Collator(u"de")->Compare(u"M\u00e4rz", u"Mafia"), 1);
    EXPECT_EQ(Collator(u"de@collation=phonebook")->Compare(u"M\u00e4rz", u"Mafia"), -1);
}

TEST(Collator, ComparePrefixComparesTheTextsLeadingCharacters) {
    const auto collator = Collator(u"root", false, {TCollatorOption::IgnoreCase});
    EXPECT_EQ(collator->ComparePrefix(u"genesis 1:1", u"Genesis"), 0);
    EXPECT_NE(collator->ComparePrefix(u"Gen", u"Genesis"), 0);
    EXPECT_EQ(collator->ComparePrefix(u"Exodus", u""), 0);
    EXPECT_EQ(collator->ComparePrefix(u"Exodus", u"Genesis"), -1);
    EXPECT_NE(Collator(u"root")->ComparePrefix(u"genesis 1:1", u"Genesis"), 0);
}

TEST(Collator, UTF8ComparisonAgreesWithUTF16) {
    const auto collator = Collator(u"de", true, {TCollatorOption::IgnoreCase});
    const std::u16string texts[] = {u"a", u"B", u"\u00e4", u"Psalm 2", u"psalm 10", u"\U0001F600", u"z"};
    for (const auto& a : texts) {
        for (const auto& b : texts) {
            const std::string a8 = KTStr::ToUTF8(a), b8 = KTStr::ToUTF8(b);
            EXPECT_EQ(collator->CompareUTF8(int32_t(a8.size()), a8.data(), int32_t(b8.size()), b8.data()),
                      collator->Compare(a, b))
                << a8 << " / " << b8;
        }
    }
}

TEST(Collator, UTF8InputICURejectsRaises) {
    const auto collator = Collator(u"root");
    EXPECT_THAT(
        [&] { collator->CompareUTF8(3, nullptr, 3, "abc"); },
        ThrowsMessage<ECollatorError>(StrEq("Failure on ucol_strcollUTF8 [1, U_ILLEGAL_ARGUMENT_ERROR]")));
}

TEST(Collator, LocaleICUCannotOpenRaises) {
    EXPECT_THAT([] { Collator(u"@colStrength=xx"); },
                ThrowsMessage<ECollatorError>(StrEq("Unable to open collator for @colStrength=xx [1]")));
}

TEST(Collator, ComparerIsOneObjectThatKeepsItsCollatorAlive) {
    auto collator = Collator(u"root", true);
    const auto comparer = collator->GetComparer();
    EXPECT_EQ(comparer.get(), collator->GetComparer().get());
    collator.reset();
    EXPECT_EQ(comparer->Compare(u"Psalm 2", u"Psalm 10"), -1);
    std::vector<std::u16string> items{u"b10", u"B2", u"a"};
    KTSort::Items(items, comparer);
    EXPECT_EQ(items, (std::vector<std::u16string>{u"a", u"B2", u"b10"}));
}

TEST(Collator, ReportsTheLocaleICUUses) {
    EXPECT_EQ(Collator(u"de_DE")->GetICULocaleID().Name(), u"de");
    EXPECT_EQ(Collator(u"de@collation=phonebook")->GetICULocaleID().Name(), u"de@collation=phonebook");
    EXPECT_TRUE(Collator(u"xx_YY")->GetICULocaleID().IsRoot());
    EXPECT_TRUE(Collator(u"")->GetICULocaleID().IsRoot());
}

TEST(CollatorLocale, ValidAndActualLocalesOfAnId) {
    EXPECT_EQ(ValidCollatorLocale(u"de_DE"), u"de");
    EXPECT_EQ(ActualCollatorLocale(u"de_DE"), u"root"); // German needs no rules of its own
    EXPECT_EQ(ActualCollatorLocale(u"sv_SE"), u"sv");
    EXPECT_EQ(ValidCollatorLocale(u""), u"");
    EXPECT_EQ(ValidCollatorLocale(u"@colStrength=xx"), u"");
}

TEST(CollatorLocale, DefaultsFollowTheUserLocale) {
    TEnvScope env({"LC_ALL", "LC_COLLATE", "LANG"});
    TEnvScope::Set("LANG", "sv_SE.UTF-8");
    EXPECT_EQ(DefaultValidCollatorLocale().Name(), u"sv");
    EXPECT_EQ(DefaultActualCollatorLocale().Name(), u"sv");
    TEnvScope::Set("LANG", "C");
    EXPECT_TRUE(DefaultValidCollatorLocale().IsRoot());
    EXPECT_TRUE(DefaultActualCollatorLocale().IsRoot());
}

TEST(CollatorLocale, AvailableLocalesListRootFirstAndCommonVariants) {
    const std::vector<TICULocaleID> locales = AvailableCollatorLocales();
    ASSERT_FALSE(locales.empty());
    EXPECT_TRUE(locales.front().IsRoot());
    const auto contains = [&locales](std::u16string_view Name) {
        return std::any_of(locales.begin(), locales.end(),
                           [Name](const auto& Id) { return Id.Name() == Name; });
    };
    EXPECT_TRUE(contains(u"de"));
    EXPECT_TRUE(contains(u"de@collation=phonebook"));
    EXPECT_TRUE(contains(u"zh@collation=stroke"));
    for (const auto& id : locales) {
        const std::u16string name = id.Name();
        for (const std::u16string_view unlisted : {u"=standard", u"=search", u"=emoji", u"=searchjl"})
            EXPECT_FALSE(name.ends_with(unlisted)) << KTStr::ToUTF8(name);
    }
    // Each variant follows its locale.
    const auto phonebook = std::find_if(locales.begin(), locales.end(), [](const auto& Id) {
        return Id.Name() == u"de@collation=phonebook";
    });
    EXPECT_EQ(std::prev(phonebook)->Name().substr(0, 2), u"de");
}

// ---- Callbacks in SQLite's form -----------------------------------------------------------------

namespace {

int Collate8(const std::shared_ptr<ICollator>& Collator, std::string_view A, std::string_view B) {
    return CollateUTF8Callback(Collator.get(), int(A.size()), A.data(), int(B.size()), B.data());
}

// The texts' UTF-16 bytes at an odd address, as SQLite may pass them.
int Collate16Unaligned(void* Collator, std::u16string_view A, std::u16string_view B) {
    std::vector<char> bytes(1 + (A.size() + B.size()) * 2);
    char* a = bytes.data() + 1;
    char* b = a + A.size() * 2;
    std::memcpy(a, A.data(), A.size() * 2);
    std::memcpy(b, B.data(), B.size() * 2);
    return CollateUTF16Callback(Collator, int(A.size() * 2), a, int(B.size() * 2), b);
}

class TFailingCollator final : public ICollator {
public:
    TICULocaleID GetICULocaleID() const override { return {}; }
    int32_t Compare(std::u16string_view, std::u16string_view) const override {
        throw ECollatorError(u"broken");
    }
    int32_t ComparePrefix(std::u16string_view, std::u16string_view) const override { return 0; }
    int32_t CompareUTF16(int32_t, const char16_t*, int32_t, const char16_t*) const override { return 0; }
    int32_t CompareUTF8(int32_t, const char*, int32_t, const char*) const override {
        throw ECollatorError(u"broken");
    }
    std::shared_ptr<IComparer<std::u16string>> GetComparer() const override { return nullptr; }
};

} // namespace

TEST(CollateCallback, ComparesWithTheCollator) {
    const auto collator = Collator(u"root", true, {TCollatorOption::IgnoreCase});
    EXPECT_EQ(Collate8(collator, "Psalm 2", "psalm 10"), -1);
    EXPECT_EQ(Collate8(collator, "ABC", "abc"), 0);
    EXPECT_EQ(Collate8(collator, "", "a"), -1);
    EXPECT_EQ(Collate16Unaligned(collator.get(), u"Psalm 2", u"psalm 10"), -1);
    EXPECT_EQ(Collate16Unaligned(collator.get(), u"psalm 10", u"Psalm 2"), 1);
    EXPECT_EQ(Collate16Unaligned(collator.get(), u"ABC", u"abc"), 0);
    const std::u16string a = u"b", b = u"a";
    EXPECT_EQ(CollateUTF16Callback(collator.get(), 2, a.data(), 2, b.data()), 1);
}

TEST(CollateCallback, FailureIsLoggedAndFallsBackToCodeUnitOrder) {
    TFailingCollator failing;
    TLogCapture log;
    // Code-unit order puts "B" before "a", which no collator would.
    EXPECT_EQ(CollateUTF8Callback(&failing, 1, "a", 1, "B"), 1);
    EXPECT_EQ(CollateUTF8Callback(nullptr, 2, "ab", 1, "a"), 1);
    EXPECT_EQ(CollateUTF8Callback(nullptr, 1, "a", 1, "a"), 0);
    EXPECT_EQ(Collate16Unaligned(&failing, u"B", u"a"), -1);
    EXPECT_EQ(Collate16Unaligned(nullptr, u"a", u"ab"), -1);
    const auto texts = log.Texts();
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_NE(texts[0].find(u"CollateUTF8Callback"), std::u16string::npos);
    EXPECT_NE(texts[0].find(u"broken"), std::u16string::npos);
    EXPECT_NE(texts[3].find(u"CollateUTF16Callback"), std::u16string::npos);
    // A null text with a length reads as empty rather than being dereferenced.
    EXPECT_EQ(CollateUTF8Callback(&failing, 5, nullptr, 1, "a"), -1);
}
