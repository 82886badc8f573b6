/*
 * Reads registry-style keys and values out of an INI file through TktRegistry objects that share a
 * TIniRegistryStore. The fixture writes the same text into a fresh temporary folder before a test
 * and removes the folder afterwards, so a test may rewrite or delete the file without affecting
 * the others. A test usually opens a key first and then reads values relative to it. The one test
 * outside the fixture works on the default store instead and has to put its file name back.
 */
#include "base/core/KT.Utf8.h"
#include "base/formats/KT.Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The byte order mark and the comment line come before the first section, so finding that section
// at all proves that both are skipped. The blanks around "Main hall" are there to be trimmed, and
// "Bad" holds a word where number reads expect digits.
constexpr const char* Settings = "\xEF\xBB\xBF"
                                 "; the machine's stand-in registry\r\n"
                                 "[HKEY_CURRENT_USER\\Software\\Tessarine\\Cantorellia]\r\n"
                                 "Name = Main hall \r\n"
                                 "Count=42\r\n"
                                 "Mask=4294967295\r\n"
                                 "Hex=$1F\r\n"
                                 "Enabled=1\r\n"
                                 "Visible=false\r\n"
                                 "Price=12.5\r\n"
                                 "Bad=twelve\r\n"
                                 "Empty=\r\n"
                                 "@=default value\r\n"
                                 "Lines=\"one&#13;&#10;two\"\r\n"
                                 "Quoted=\"C:\\new\"\r\n"
                                 "\r\n"
                                 "[HKEY_LOCAL_MACHINE\\Software\\Tessarine\\Fonts]\r\n"
                                 "Arial=arial.ttf\r\n";

class KTRegistryFile : public testing::Test {
protected:
    // mkdtemp replaces the X characters in place, so it needs a writable string and not a literal.
    // The stream is a temporary that closes at the end of its statement, so the text is on disk
    // before the store is made. Binary mode keeps the line ends as written.
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "kt-registry-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        FFolder = pattern;
        FFile = FFolder / "registry.ini";
        std::ofstream(FFile, std::ios::binary) << Settings;
        FStore = KT::MakeShared<TIniRegistryStore>(KTStr::FromUTF8(FFile.string()));
    }
    void TearDown() override { std::filesystem::remove_all(FFolder); }

    // EXPECT is used because the ASSERT macros need a function returning void. A key that fails to
    // open is therefore recorded, and the caller still gets a registry. No root is set here, so
    // the paths are looked up under HKEY_CURRENT_USER.
    TktRegistry OpenedAt(std::u16string_view Key) {
        TktRegistry registry(FStore);
        EXPECT_TRUE(registry.OpenKeyReadOnly(Key));
        return registry;
    }

    std::filesystem::path FFolder;
    std::filesystem::path FFile;
    std::shared_ptr<TIniRegistryStore> FStore;
};

TEST_F(KTRegistryFile, ReadsTypedValuesWithoutLetterCase) {
    const TktRegistry registry = OpenedAt(u"\\software\\tessarine\\CANTORELLIA");
    EXPECT_EQ(registry.ReadString(u"name"), u"Main hall");
    EXPECT_EQ(registry.ReadInteger(u"Count"), 42);
    // 4294967295 is 0xFFFFFFFF, which wraps to -1 in a signed 32-bit integer instead of being
    // refused.
    EXPECT_EQ(registry.ReadInteger(u"Mask"), -1);
    // A leading "$" marks hexadecimal: 1 * 16 + 15 = 31.
    EXPECT_EQ(registry.ReadInteger(u"Hex"), 31);
    EXPECT_TRUE(registry.ReadBool(u"Enabled"));
    // The default is true, so false can only come from the stored text.
    EXPECT_FALSE(registry.ReadBool(u"Visible", true));
    // TCurrency counts ten-thousandths: 12.5 * 10000 = 125000.
    EXPECT_EQ(registry.ReadCurrency(u"Price"), TCurrency{125000});
    EXPECT_EQ(registry.ReadString(u"Empty"), u"");
    // An empty name reads the "@" entry of the section.
    EXPECT_EQ(registry.ReadString(u""), u"default value");
    EXPECT_TRUE(registry.ValueExists(u"Empty"));
    EXPECT_FALSE(registry.ValueExists(u"Arial"));
}

TEST_F(KTRegistryFile, DefaultsStandInForMissingValuesOnly) {
    const TktRegistry registry = OpenedAt(u"Software\\Tessarine\\Cantorellia");
    EXPECT_EQ(registry.ReadString(u"Missing", u"fallback"), u"fallback");
    EXPECT_EQ(registry.ReadInteger(u"Missing", 7), 7);
    EXPECT_TRUE(registry.ReadBool(u"Missing", true));
    EXPECT_EQ(registry.ReadCurrency(u"Missing", TCurrency{5}), TCurrency{5});
    // A stored value wins over the default, so 42 comes back and not 7.
    EXPECT_EQ(registry.ReadInteger(u"Count", 7), 42);
    // A value of another type is an error with or without a default.
    EXPECT_THROW(registry.ReadInteger(u"Bad", 7), ERegistryException);
    EXPECT_THROW(registry.ReadCurrency(u"Bad", TCurrency{}), ERegistryException);
}

TEST_F(KTRegistryFile, ReadsWithoutDefaultRaiseForMissingOrMistypedValues) {
    const TktRegistry registry = OpenedAt(u"Software\\Tessarine\\Cantorellia");
    // FAIL runs only if the read returns normally, and it leaves the test at once. The two
    // messages keep a missing value apart from one that is present but cannot be converted.
    try {
        registry.ReadString(u"Missing");
        FAIL() << "no exception";
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), u"Failed to get data for 'Missing'");
    }
    try {
        registry.ReadInteger(u"Bad");
        FAIL() << "no exception";
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), u"Invalid data type for 'Bad'");
    }
    EXPECT_THROW(registry.ReadBool(u"Bad"), ERegistryException);
    EXPECT_THROW(registry.ReadCurrency(u"Missing"), ERegistryException);
}

TEST_F(KTRegistryFile, KeysOpenBelowTheRootOrTheOpenKey) {
    TktRegistry registry(FStore);
    // No section is named "Software\Tessarine"; it exists because longer section paths run through
    // it. Paths match by whole segments, so "Tess" is not found.
    EXPECT_TRUE(registry.KeyExists(u"Software\\Tessarine"));
    EXPECT_FALSE(registry.KeyExists(u"Software\\Tess"));
    EXPECT_FALSE(registry.OpenKey(u"Software\\Missing", true));
    EXPECT_EQ(registry.CurrentPath(), u"");

    // The trailing backslash is dropped from CurrentPath. The next OpenKey has no leading
    // backslash and so continues below the open key.
    ASSERT_TRUE(registry.OpenKey(u"Software\\Tessarine\\"));
    EXPECT_EQ(registry.CurrentPath(), u"Software\\Tessarine");
    ASSERT_TRUE(registry.OpenKey(u"Cantorellia"));
    EXPECT_EQ(registry.CurrentPath(), u"Software\\Tessarine\\Cantorellia");
    EXPECT_EQ(registry.ReadInteger(u"Count"), 42);

    // Another root closes the key; its own keys are separate.
    registry.SetRootKey(u"HKEY_LOCAL_MACHINE");
    EXPECT_EQ(registry.CurrentPath(), u"");
    EXPECT_FALSE(registry.OpenKey(u"Software\\Tessarine\\Cantorellia"));
    ASSERT_TRUE(registry.OpenKey(u"\\Software\\Tessarine\\Fonts"));
    EXPECT_EQ(registry.ReadString(u"Arial"), u"arial.ttf");
    registry.CloseKey();
    EXPECT_EQ(registry.CurrentPath(), u"");
}

TEST_F(KTRegistryFile, EditsOfTheFileShowAtOnce) {
    const TktRegistry registry = OpenedAt(u"Software\\Tessarine\\Cantorellia");
    // The store and the open key are older than this rewrite, so reading 43 shows that old content
    // is not kept. Once the file is gone, the value counts as missing and the default applies.
    std::ofstream(FFile, std::ios::binary)
        << "[HKEY_CURRENT_USER\\Software\\Tessarine\\Cantorellia]\nCount=43\n";
    EXPECT_EQ(registry.ReadInteger(u"Count"), 43);
    std::filesystem::remove(FFile);
    EXPECT_EQ(registry.ReadInteger(u"Count", -5), -5);
}

TEST(KTRegistryDefault, WithoutAFileEveryValueIsMissing) {
    // The name is saved because other tests in the process use the same default store. The checks
    // below are EXPECT ones, which do not leave the test early, so the restoring call at the end
    // is still reached.
    const std::u16string previous = DefaultRegistryStore()->FileName();
    SetRegistryFileName(u"");
    TktRegistry registry;
    EXPECT_FALSE(registry.OpenKey(u"Software"));
    EXPECT_EQ(registry.ReadString(u"Anything", u"default"), u"default");
    EXPECT_THROW(registry.ReadString(u"Anything"), ERegistryException);
    SetRegistryFileName(previous);
}

// Values written by the INI files with a line break read back whole; other values as written.
TEST_F(KTRegistryFile, QuotedValuesOfTheIniFilesReadBackWhole) {
    const TktRegistry registry = OpenedAt(u"\\Software\\Tessarine\\Cantorellia");
    // The character references become a real line break and the outer quotes go. "Quoted" has no
    // such reference, so its quotes stay part of the value.
    EXPECT_EQ(registry.ReadString(u"Lines"), u"one\r\ntwo");
    EXPECT_EQ(registry.ReadString(u"Quoted"), u"\"C:\\new\"");
    EXPECT_FALSE(registry.ValueExists(u"Lines=\"one"));
}

} // namespace
