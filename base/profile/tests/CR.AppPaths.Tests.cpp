#include "base/profile/CR.AppPaths.h"

#include "base/core/KT.Utf8.h"
#include "base/test/KT.TestTempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>

namespace {

// Sets (or, with nullptr, removes) an environment variable for one scope.
class TEnvOverride {
public:
    TEnvOverride(const char* Name, const char* Value) : FName(Name) {
        if (const char* old = getenv(Name))
            FOld = old;
        if (Value != nullptr)
            setenv(Name, Value, 1);
        else
            unsetenv(Name);
    }
    ~TEnvOverride() {
        if (FOld)
            setenv(FName, FOld->c_str(), 1);
        else
            unsetenv(FName);
    }
    TEnvOverride(const TEnvOverride&) = delete;
    TEnvOverride& operator=(const TEnvOverride&) = delete;

private:
    const char* FName;
    std::optional<std::string> FOld;
};

bool IsFolder(const std::u16string& Path) {
    struct stat info {};
    return stat(KTStr::ToUTF8(Path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The four roots moved into a temporary tree, as a test run needs them.
class AppPathsTree : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FTree.Valid()); }

    std::u16string Root(const std::string& Name) const { return FTree.At16(Name) + u"/"; }

    TcrAppPaths MakePaths(TAppMajor Version = TAppMajor::v8) const {
        TcrSysPaths sys;
        sys.Init();
        TcrAppPaths paths;
        paths.Init(Version, NewAppRootPaths(sys));
        return paths;
    }

    TTestTempFolder FTree;
    TEnvOverride FCompany{CompanyRootVariable, FTree.At("company").c_str()};
    TEnvOverride FUser{UserRootVariable, FTree.At("user").c_str()};
    TEnvOverride FShared{SharedRootVariable, FTree.At("shared").c_str()};
    TEnvOverride FTemp{TempRootVariable, FTree.At("temp").c_str()};
};

} // namespace

TEST_F(AppPathsTree, EnvironmentMovesEachRoot) {
    TcrSysPaths sys;
    sys.Init();
    EXPECT_EQ(sys.FPublic.Text(), Root("company"));
    EXPECT_EQ(sys.FHome.Text(), Root("user"));
    EXPECT_EQ(sys.FSharedDocuments.Text(), Root("shared"));
    EXPECT_EQ(sys.FTemp.Text(), Root("temp"));
    const TAppRootPaths roots = NewAppRootPaths(sys);
    EXPECT_EQ(At(roots, TAppRoot::Company), sys.FPublic);
    EXPECT_EQ(At(roots, TAppRoot::User), sys.FHome);
    EXPECT_EQ(At(roots, TAppRoot::Shared), sys.FSharedDocuments);
    EXPECT_EQ(At(roots, TAppRoot::Temp), sys.FTemp);
}

TEST_F(AppPathsTree, RelativeOverrideIsNoRoot) {
    TEnvOverride relative(CompanyRootVariable, "company");
    TcrSysPaths sys;
    sys.Init();
    EXPECT_EQ(sys.FPublic.Text(), u"");
}

TEST_F(AppPathsTree, FoldersResolveBelowTheirRoots) {
    const TcrAppPaths paths = MakePaths();
    const std::u16string company = Root("company") + u"Tessarine/Cantorellia.v8/";
    const std::u16string user = Root("user") + u"Tessarine/Cantorellia.v8/";
    EXPECT_EQ(paths.FCompanyRoot.Text(), Root("company") + u"Tessarine/");
    EXPECT_EQ(paths.FSharedRoot.Text(), Root("shared") + u"Tessarine/Cantorellia/");
    EXPECT_EQ(paths.FProfiles.Text(), company + u"Profiles");
    EXPECT_EQ(paths.FBibleLocks.Text(), company + u"Plugins/Bibles/Locks/");
    EXPECT_EQ(paths.FShapesListFileExt.Text(), company + u"Plugins/Shapes/*.List.xml");
    EXPECT_EQ(paths.FComputerIDFile.Text(), company + u"Settings/ComputerID.ini");
    EXPECT_EQ(paths.FOldComputerSettingsFile.Text(),
              Root("company") + u"Tessarine/Cantorellia/Settings/ComputerSettings.ini");
    EXPECT_EQ(paths.FUserSpelling.Text(), user + u"Spelling");
    EXPECT_EQ(paths.FRetiredBibleSettingsFile.Text(), user + u"Datacache/BibleSettings.ini");
    EXPECT_EQ(paths.FTempRoot.Text(), Root("temp") + u"tssrn/cr/v8/");
    EXPECT_EQ(paths.FTemp.Text(), Root("temp") + u"tssrn/cr/v8/temp");
    EXPECT_EQ(paths.BibleLock(42).Text(), company + u"Plugins/Bibles/Locks/kh.bible.42.lck");
    EXPECT_EQ(TcrAppPaths::ProgramFolder(TFilePath(u"/opt")).Text(), u"/opt/Tessarine/Cantorellia/");

    EXPECT_EQ(At(paths.FSettingsFileNames, TSettingsFile::Computer), paths.FComputerSettingsFile);
    EXPECT_EQ(At(paths.FSettingsFileNames, TSettingsFile::User), paths.FUserSettingsFile);
    EXPECT_EQ(At(paths.FSettingsFileNames, TSettingsFile::Window), paths.FWindowSettingsFile);
    EXPECT_EQ(At(paths.FSettingsFileNames, TSettingsFile::HotKey), paths.FHotKeySettingsFile);
    EXPECT_EQ(At(paths.FSettingsFileNames, TSettingsFile::RemoteControl), paths.FRemoteControlSettingsFile);
    EXPECT_EQ(At(paths.FSettingsFileNames, TSettingsFile::History), paths.FHistoryFile);
}

TEST_F(AppPathsTree, OlderVersionKeepsTheRootsAndChangesTheVersionFolder) {
    const TcrAppPaths paths = MakePaths(TAppMajor::v5);
    EXPECT_EQ(paths.FProfiles.Text(), Root("company") + u"Tessarine/Cantorellia/Profiles");
    TcrSysPaths sys;
    sys.Init();
    EXPECT_EQ(ComputerIdFileOfVersion(TAppMajor::v7, sys).Text(),
              Root("company") + u"Tessarine/Cantorellia.v7/Settings/ComputerID.ini");
    EXPECT_EQ(UserIdFileOfVersion(TAppMajor::v6, sys).Text(),
              Root("user") + u"Tessarine/Cantorellia.v6.1/Settings/UserID.ini");
}

TEST_F(AppPathsTree, MaterializeMakesPrivateFoldersAndMovesTheRetiredFile) {
    const TcrAppPaths paths = MakePaths();
    paths.Materialize();
    for (const TFilePath* folder :
         {&paths.FCompanyRoot, &paths.FProfiles, &paths.FComputerSettings, &paths.FUserSettings,
          &paths.FComputerAddictDict, &paths.FUserSpelling, &paths.FBiblePlugins, &paths.FBibleLocks,
          &paths.FPackagesPlugins, &paths.FExtensions, &paths.FTransitions, &paths.FEffects, &paths.FShapes,
          &paths.FComputerDataCache, &paths.FComputerData, &paths.FWeb, &paths.FUpdates, &paths.FUserData}) {
        SCOPED_TRACE(KTStr::ToUTF8(folder->Text()));
        ASSERT_TRUE(IsFolder(folder->Text()));
        struct stat info {};
        stat(KTStr::ToUTF8(folder->Text()).c_str(), &info);
        EXPECT_EQ(info.st_mode & (S_IWGRP | S_IXGRP | S_IWOTH | S_IXOTH), 0u);
    }
    EXPECT_FALSE(IsFolder(paths.FTemp.Text())); // made when a presentation folder is asked for

    const std::string retired = KTStr::ToUTF8(paths.FRetiredBibleSettingsFile.Text());
    const std::string current = KTStr::ToUTF8(paths.FBibleSettingsFile.Text());
    FTree.Write(retired.substr(FTree.Path().size() + 1), "retired");
    FTree.Write(current.substr(FTree.Path().size() + 1), "current");
    paths.Materialize();
    EXPECT_EQ(FTree.Read(current.substr(FTree.Path().size() + 1)), "retired");
    EXPECT_FALSE(FTree.Exists(retired.substr(FTree.Path().size() + 1)));
    paths.Materialize(); // nothing left to move: the current file stays
    EXPECT_EQ(FTree.Read(current.substr(FTree.Path().size() + 1)), "retired");
}

TEST_F(AppPathsTree, MaterializeMakesNothingBelowABlankRoot) {
    TEnvOverride relative(CompanyRootVariable, "relative");
    const TcrAppPaths paths = MakePaths();
    ASSERT_EQ(paths.FCompanyRoot.Text(), u"Tessarine/");
    paths.Materialize();
    struct stat info {};
    EXPECT_NE(stat("Tessarine", &info), 0) << "a folder was made in the current folder";
    EXPECT_TRUE(IsFolder(paths.FUserSettings.Text()));
}

TEST_F(AppPathsTree, NewPresentationDirIsFreshAndEndsWithDelimiter) {
    const TcrAppPaths paths = MakePaths();
    std::set<std::u16string> seen;
    for (int i = 0; i < 3; ++i) {
        const std::u16string folder = paths.NewPresentationDir();
        ASSERT_FALSE(folder.empty());
        EXPECT_EQ(folder.back(), u'/');
        EXPECT_EQ(folder.rfind(paths.FTemp.Text() + u"/pres-", 0), 0u) << KTStr::ToUTF8(folder);
        EXPECT_TRUE(IsFolder(folder));
        EXPECT_TRUE(seen.insert(folder).second);
    }
}

TEST_F(AppPathsTree, FindNewestProfilesVersionLooksDownFromTheGivenVersion) {
    TcrSysPaths sys;
    sys.Init();
    TAppMajor found = TAppMajor::v8;
    EXPECT_FALSE(FindNewestProfilesVersion(TAppMajor::v8, found, sys));
    FTree.MakeFolder("company/Tessarine/Cantorellia.v6.1/Profiles");
    ASSERT_TRUE(FindNewestProfilesVersion(TAppMajor::v8, found, sys));
    EXPECT_EQ(found, TAppMajor::v6);
    FTree.MakeFolder("company/Tessarine/Cantorellia/Profiles");
    ASSERT_TRUE(FindNewestProfilesVersion(TAppMajor::v5, found, sys));
    EXPECT_EQ(found, TAppMajor::v5);
    FTree.Write("company/Tessarine/Cantorellia.v8/Profiles", "a file, not a folder");
    ASSERT_TRUE(FindNewestProfilesVersion(TAppMajor::v8, found, sys));
    EXPECT_EQ(found, TAppMajor::v6);
}

// The process-wide records fill themselves on first use: checked in a child process, so that
// this one never makes the folders (and the child sees only the temporary tree).
TEST_F(AppPathsTree, GlobalRecordsStartInTheOverriddenTree) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::u16string profiles = Root("company") + u"Tessarine/Cantorellia.v8/Profiles";
    EXPECT_EXIT(
        {
            const TcrAppPaths& paths = GlobalAppPaths();
            const bool ok = paths.FVersion == TAppMajor::v8 && paths.FProfiles.Text() == profiles &&
                            IsFolder(profiles) && &paths == &GlobalAppPaths() &&
                            GlobalSysPaths().FHome.Text() == Root("user");
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
