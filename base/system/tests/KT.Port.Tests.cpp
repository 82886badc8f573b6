#include "base/system/KT.Port.h"

#include "base/test/KT.EnvScope.h"
#include "base/test/KT.TestTempFolder.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// Home, data and settings folders inside a temporary tree; no folder variable set but HOME.
class KTPortFolders : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FTemp.Valid());
        TEnvScope::Set("HOME", FTemp.At("home").c_str());
    }

    TTestTempFolder FTemp;
    TEnvScope FEnv{{"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR"}};
};

} // namespace

TEST_F(KTPortFolders, DataAndSettingsFoldersFollowTheirVariables) {
    EXPECT_EQ(ProgramDataDir(), FTemp.At16("home/.local/share"));
    EXPECT_EQ(UserAppDataDir(), FTemp.At16("home/.config"));
    TEnvScope::Set("XDG_DATA_HOME", FTemp.At("data/").c_str());
    TEnvScope::Set("XDG_CONFIG_HOME", FTemp.At("config").c_str());
    EXPECT_EQ(ProgramDataDir(), FTemp.At16("data"));
    EXPECT_EQ(CommonAppDataDir(), FTemp.At16("data"));
    EXPECT_EQ(KnownFolderPath(FOLDERID_LocalAppData), FTemp.At16("data"));
    EXPECT_EQ(KnownFolderPath(FOLDERID_RoamingAppData), FTemp.At16("config"));
    EXPECT_EQ(KnownFolderPath(TGUID{1, 2, 3, {}}), u"");
    TEnvScope::Set("XDG_DATA_HOME", "relative/data"); // not absolute: ignored
    EXPECT_EQ(ProgramDataDir(), FTemp.At16("home/.local/share"));
}

TEST_F(KTPortFolders, DocumentsComeFromTheVariableTheUserDirsFileOrTheHomeFolder) {
    EXPECT_EQ(PublicDocumentsDir(), FTemp.At16("home/Documents"));
    const std::pair<std::string, std::u16string> listed[] = {
        {"# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", FTemp.At16("home/Dokumente")},
        {"XDG_DOCUMENTS_DIR=\"/srv/docs/\"\r\n", u"/srv/docs"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", FTemp.At16("home/Documents")}, // disabled
        {"XDG_DOCUMENTS_DIR=\"docs\"\n", FTemp.At16("home/Documents")},   // not a valid form
        {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", FTemp.At16("home/Documents")},
    };
    for (const auto& [file, expected] : listed) {
        FTemp.Write("home/.config/user-dirs.dirs", file);
        EXPECT_EQ(PublicDocumentsDir(), expected) << file;
    }
    EXPECT_EQ(KnownFolderPath(FOLDERID_Documents), FTemp.At16("home/Documents"));
    TEnvScope::Set("XDG_DOCUMENTS_DIR", FTemp.At("moved").c_str());
    EXPECT_EQ(PublicDocumentsDir(), FTemp.At16("moved"));
}

TEST_F(KTPortFolders, WithoutAnyFolderVariableTheFoldersAreEmpty) {
    unsetenv("HOME");
    EXPECT_EQ(ProgramDataDir(), u"");
    EXPECT_EQ(UserAppDataDir(), u"");
    EXPECT_EQ(PublicDocumentsDir(), u"");
}

TEST(KTPortLibraries, LoadsByAbsolutePathOnlyAndLooksUpEntryPoints) {
    const TLibHandle handle = PortLoadLibrary(KTStr::FromUTF8(KT_TESTLIB));
    ASSERT_NE(handle, nullptr);
    const auto add =
        reinterpret_cast<int32_t (*)(int32_t, int32_t)>(PortGetProcAddress(handle, u"kt_testlib_add"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(40, 2), 42);
    EXPECT_EQ(PortGetProcAddress(handle, u"kt_testlib_none"), nullptr);
    EXPECT_EQ(PortGetProcAddress(nullptr, u"kt_testlib_add"), nullptr);
    PortFreeLibrary(handle);
    PortFreeLibrary(nullptr);

    EXPECT_EQ(PortLoadLibrary(u"libc.so.6"), nullptr); // would come from the linker's search
    EXPECT_EQ(PortLoadLibrary(u"./libkt_testlib.so"), nullptr);
    EXPECT_EQ(PortLoadLibrary(u"/nonexistent/libkt.so"), nullptr);
}

TEST(KTPortSystem, UserNameAndNanoClock) {
    EXPECT_FALSE(LoggedOnUserName().empty());
    const int64_t before = NanoClock();
    const int64_t steady = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
    const int64_t after = NanoClock();
    EXPECT_LE(before, steady);
    EXPECT_LE(steady, after);
    EXPECT_EQ(CompareLogical(u"Slide 9", u"slide 10"), -1);
}
