#include "base/profile/CR.FolderScope.h"

#include "base/core/KT.Exceptions.h"
#include "base/profile/CR.AppPaths.h"
#include "base/test/KT.ChildProcess.h"
#include "base/test/KT.EnvScope.h"
#include "base/test/KT.TestSupport.h"
#include "base/test/KT.TestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(CRFolderScopePresence, FileLiesBesideTheFolderForEitherSpelling) {
    EXPECT_EQ(TFolderScope::PresenceFile(TFilePath(u"/w/job1")).Text(), u"/w/cr.scope.job1");
    EXPECT_EQ(TFolderScope::PresenceFile(TFilePath(u"/w/job1/")).Text(), u"/w/cr.scope.job1");
}

TEST(CRFolderScopePresence, BlankFolderRaises) {
    for (const char16_t* folder : {u"", u"  "}) {
        try {
            NewFolderScope(TFilePath(folder));
            ADD_FAILURE() << "no exception";
        } catch (const EKTException& e) {
            EXPECT_EQ(e.Message(), u"FolderScope requires a folder");
        }
    }
}

TEST(CRFolderScopePresence, PresenceThatCannotBeMadeRaisesInsteadOfWaiting) {
    TTestTempFolder temp;
    temp.Write("file", "x");
    EXPECT_THROW(NewFolderScope(temp.At16("file/job")), EKTException);
}

// Scoped folders inside a temporary tree that stands for the program's temporary area, in this
// process and in the helper processes it starts.
class CRFolderScopeUse : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FTree.Valid());
        TEnvScope::Set(TempRootVariable, FTree.Path().c_str());
        FPrevious = CRFolderScopeDetail::SetTemporaryArea(FTree.Path16());
        FTree.MakeFolder("job1");
    }
    void TearDown() override { CRFolderScopeDetail::SetTemporaryArea(FPrevious); }
    void Fill() const {
        FTree.Write("job1/a.txt", "a");
        FTree.Write("job1/sub/b.txt", "b");
    }
    bool IsEmpty() const { return fs::is_directory(FFolder) && fs::is_empty(FFolder); }
    bool PresenceExists() const { return FTree.Exists("cr.scope.job1"); }
    std::u16string Folder16() const { return KTStr::FromUTF8(FFolder); }

    TTestTempFolder FTree;
    TEnvScope FChildArea{TempRootVariable};
    TFilePath FPrevious;
    std::string FBase = FTree.Path();
    std::string FFolder = FTree.At("job1");
};

TEST_F(CRFolderScopeUse, TheLastScopeOfAnyProcessEmptiesTheFolder) {
    TChildProcess other(KT_IPCLOCK_HOLDER, {"scope", FFolder});
    ASSERT_EQ(other.ReadLine(), "ready");
    auto scope = NewFolderScope(Folder16());
    Fill();
    scope.reset();
    EXPECT_TRUE(fs::exists(FFolder + "/sub/b.txt")); // still in use by the other process
    EXPECT_TRUE(PresenceExists());

    EXPECT_EQ(other.Finish(), 0);
    EXPECT_TRUE(IsEmpty());
    EXPECT_FALSE(PresenceExists());
}

TEST_F(CRFolderScopeUse, ScopesOfOneProcessCountEachAndTheFolderStays) {
    auto first = NewFolderScope(Folder16());
    auto second = NewFolderScope(Folder16() + u"/");
    EXPECT_EQ(second->Folder().Text(), Folder16() + u"/");
    Fill();
    first->Dispose();
    EXPECT_TRUE(fs::exists(FFolder + "/a.txt"));
    second.reset();
    EXPECT_TRUE(IsEmpty());
    EXPECT_FALSE(PresenceExists());
}

TEST_F(CRFolderScopeUse, EmptyingRemovesLinksWithoutFollowingThem) {
    TTestTempFolder outside;
    outside.Write("keep/data.txt", "precious");
    fs::create_directory_symlink(outside.At("keep"), FFolder + "/to-folder");
    fs::create_symlink(outside.At("keep/data.txt"), FFolder + "/to-file");
    NewFolderScope(Folder16()).reset();
    EXPECT_TRUE(IsEmpty());
    EXPECT_EQ(outside.Read("keep/data.txt"), "precious");
}

TEST_F(CRFolderScopeUse, AFolderThatIsALinkIsNotEmptied) {
    TTestTempFolder outside;
    outside.Write("data.txt", "precious");
    const std::string link = FBase + "/linked";
    fs::create_directory_symlink(outside.Path(), link);
    TLogCapture log;
    NewFolderScope(KTStr::FromUTF8(link)).reset();
    EXPECT_EQ(outside.Read("data.txt"), "precious");
    EXPECT_EQ(log.Entries().size(), 1u);
}

TEST(CRFolderScopeEmpty, OnlyFoldersStrictlyInsideTheAreaAreEmptied) {
    TTestTempFolder temp;
    temp.Write("area/job/a.txt", "a");
    temp.Write("elsewhere/b.txt", "b");
    const TFilePath area(temp.At16("area"));
    EXPECT_FALSE(CRFolderScope::EmptyFolderInside(temp.At16("elsewhere"), area));
    EXPECT_FALSE(CRFolderScope::EmptyFolderInside(area, area));
    EXPECT_FALSE(CRFolderScope::EmptyFolderInside(TFilePath(u"/"), area));
    EXPECT_FALSE(CRFolderScope::EmptyFolderInside(temp.At16("area/job"), TFilePath(u"/")));
    EXPECT_FALSE(CRFolderScope::EmptyFolderInside(temp.At16("area/../elsewhere"), area));
    EXPECT_TRUE(temp.Exists("elsewhere/b.txt"));
    EXPECT_TRUE(temp.Exists("area/job/a.txt"));

    EXPECT_TRUE(CRFolderScope::EmptyFolderInside(temp.At16("area/job"), area));
    EXPECT_TRUE(temp.Exists("area/job"));
    EXPECT_FALSE(temp.Exists("area/job/a.txt"));
}

TEST(CRFolderScopeEmpty, ALinkIsNotFollowedEvenWithATrailingDelimiter) {
    // A trailing "/" makes the system resolve a final link despite O_NOFOLLOW.
    TTestTempFolder temp;
    temp.Write("area/job/a.txt", "a");
    fs::create_directory_symlink(temp.At("area/job"), temp.At("area/link"));
    const TFilePath area(temp.At16("area"));
    EXPECT_FALSE(CRFolderScope::EmptyFolderInside(TFilePath(temp.At16("area/link")).AsDir(), area));
    EXPECT_TRUE(temp.Exists("area/job/a.txt"));
}

} // namespace
