// "locale.dat": its two forms, its encodings, and what Save writes.
#include "data/access/CR.CollationSettings.h"

#include "base/core/KT.Exceptions.h"
#include "base/test/KT.TestSupport.h"
#include "base/test/KT.TestTempFolder.h"

#include <gtest/gtest.h>

namespace CS = CRCollationSetting;

TEST(CollationSetting, RootFormatsAndParsesBack) {
    const std::u16string line = CS::Format(TICULocaleID::Root());
    EXPECT_EQ(line, u"\"root [icu]\",\"Root\"");
    // Starts from a locale other than root, so that IsRoot below proves Parse replaced the value.
    TICULocaleID locale = TICULocaleID::New(u"de");
    EXPECT_TRUE(CS::Parse(line, locale));
    EXPECT_TRUE(locale.IsRoot());
}

// With the " [icu]" marker the text before it is the locale, and an empty text means root. Without
// the marker "fr-FR" becomes fr_FR, and an empty first string gives root even with "x" after it.
// Text around the quoted pair is ignored; a text without the pair gives false and root.
TEST(CollationSetting, ParseForms) {
    struct TCase {
        std::u16string_view Text;
        bool Result;
        std::u16string_view Locale; // Name() of the parsed locale
    } cases[] = {
        {u"\"de_DE@collation=phonebook [icu]\",\"de-DE_phoneb\"", true, u"de_DE@collation=phonebook"},
        {u"\" [icu]\",\"Root\"", true, u"root"},
        {u"junk \"sv [icu]\"  ,\t \"sv-SE\" more", true, u"sv"},
        {u"\"fr-FR\",\"fr-FR\"", true, u"fr_FR"},
        {u"\"\",\"x\"", true, u"root"},
        {u"de_DE", false, u"root"},
        {u"", false, u"root"},
    };
    for (const auto& c : cases) {
        TICULocaleID locale;
        EXPECT_EQ(CS::Parse(c.Text, locale), c.Result) << KTStr::ToUTF8(c.Text);
        EXPECT_EQ(locale.Name(), c.Locale) << KTStr::ToUTF8(c.Text);
    }
}

// The quoted pair is there but names no locale: that raises, where a text without any pair merely
// returns false.
TEST(CollationSetting, OlderFormWithoutAWindowsNameRaises) {
    TICULocaleID locale;
    TLogCapture quiet;
    EXPECT_THROW(CS::Parse(u"\"###\",\"###\"", locale), EInvalidArgumentException);
}

TEST(CollationSetting, QuotesInANameAreRefusedBeforeWriting) {
    TTestTempFolder folder;
    TICULocaleID bad;
    bad.Init(u"de\"x");
    try {
        CS::Save(TFilePath(folder.Path16()), bad);
        FAIL();
    } catch (const EKTException& e) {
        EXPECT_EQ(e.Message(), u"CRCollationSetting.Format: Invalid locale: de\"x");
    }
    EXPECT_FALSE(folder.Exists("locale.dat"));
}

// The file has no byte order mark and no line end. The second line saved is shorter than the
// first, so a remainder of the old content would show in the last comparison.
TEST(CollationSetting, SaveWritesOneUtf8LineAndLoadReadsIt) {
    TTestTempFolder folder;
    const TFilePath dir(folder.Path16());
    CS::Save(dir, TICULocaleID::New(u"de_DE@collation=phonebook"));
    EXPECT_EQ(folder.Read("locale.dat"), "\"de_DE@collation=phonebook [icu]\",\"de-DE_phoneb\"");
    EXPECT_EQ(CS::Load(dir).Name(), u"de_DE@collation=phonebook");
    CS::Save(dir, TICULocaleID::Root()); // replaces the file
    EXPECT_EQ(folder.Read("locale.dat"), "\"root [icu]\",\"Root\"");
}

TEST(CollationSetting, FilesInOtherEncodings) {
    TTestTempFolder folder;
    const TFilePath dir(folder.Path16());
    TICULocaleID locale;
    EXPECT_FALSE(CS::TryLoad(dir, locale)); // no file
    EXPECT_TRUE(locale.IsRoot());

    std::string utf16 = "\xFF\xFE";
    // UTF-16 little endian after its FF FE mark: each ASCII character is followed by a zero byte.
    // The braces make a string of two characters; parentheses would read c as a count.
    for (char c : std::string("\"nb [icu]\",\"nb-NO\""))
        utf16 += std::string{c, '\0'};
    folder.Write("locale.dat", utf16);
    EXPECT_TRUE(CS::TryLoad(dir, locale));
    EXPECT_EQ(locale.Name(), u"nb");

    folder.Write("locale.dat", "\xEF\xBB\xBF\"da [icu]\",\"da-DK\"");
    EXPECT_EQ(CS::Load(dir).Name(), u"da");

    // Not UTF-8: read as Windows-1252, the setting itself is still found.
    folder.Write("locale.dat", "\xE9\"is [icu]\",\"is-IS\"");
    // E9 opens a three-byte UTF-8 sequence that the quote after it cannot continue, so the file
    // fails as UTF-8.
    EXPECT_EQ(CS::Load(dir).Name(), u"is");

    folder.Write("locale.dat", "nothing here");
    // The locale still holds "nb" from the UTF-16 file, so this also shows that a failed load
    // resets it to root.
    EXPECT_FALSE(CS::TryLoad(dir, locale));
    EXPECT_TRUE(locale.IsRoot());
}
