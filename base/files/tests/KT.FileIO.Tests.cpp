/*
 * Checks folder and file searches, flat copying, list deletion, lock probing, visibility and write
 * times on a small tree that is built anew for each test. Expected results are full paths made
 * from names relative to the temporary folder, and lists are compared in order, so the order of a
 * search is tested too. Tests add their own files to the same tree, so a new file in the shared
 * part can change the result of the searches that start at its root.
 */
#include "base/files/KT.FileIO.h"

#include "base/core/KT.Exceptions.h"
#include "base/io/KT.PlatformFiles.h"
#include "base/test/KT.TestTempFolder.h"
#include "base/test/KT.TimeZoneScope.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The tree has a DLL on each of three levels to tell the search orders apart, one of them with an
// upper-case extension for the mask tests, and an empty folder "b".
class TFileIOTest : public ::testing::Test {
protected:
    void SetUp() override {
        FTemp.Write("a/a1/deep.dll", "x");
        FTemp.Write("a/lib.DLL", "x");
        FTemp.MakeFolder("b");
        FTemp.Write("root.dll", "x");
        FTemp.Write("notes.txt", "x");
    }
    std::vector<std::u16string> Paths(std::initializer_list<const char*> Names) const {
        std::vector<std::u16string> result;
        for (const char* name : Names)
            result.push_back(FTemp.At16(name));
        return result;
    }
    TTestTempFolder FTemp;
};

} // namespace

TEST_F(TFileIOTest, FolderOrderBreadthAndDepthFirst) {
    // Breadth first lists a whole level before going down, so "b" comes before "a/a1". Depth first
    // finishes everything below "a" before it turns to "b".
    EXPECT_EQ(DirSearch::GetAll(FTemp.Path16(), true, TTraversalOrder::toBreadthFirst),
              Paths({"a", "b", "a/a1"}));
    EXPECT_EQ(DirSearch::GetAll(FTemp.Path16(), true, TTraversalOrder::toDepthFirst),
              Paths({"a", "a/a1", "b"}));
    EXPECT_EQ(DirSearch::GetAll(FTemp.Path16(), false, TTraversalOrder::toDepthFirst), Paths({"a", "b"}));
}

TEST_F(TFileIOTest, VisitorStopsTheWholeSearch) {
    std::vector<std::u16string> visited;
    // The visitor's false ends the whole search, and Visit returns it. At the second folder the
    // test 2 < 2 fails, so "a/a1" is not reached.
    EXPECT_FALSE(
        DirSearch::Visit(FTemp.Path16(), true, TTraversalOrder::toBreadthFirst, [&](const auto& Path) {
            visited.push_back(Path);
            return visited.size() < 2;
        }));
    EXPECT_EQ(visited, Paths({"a", "b"}));
}

TEST_F(TFileIOTest, FileMaskIgnoresCaseAndRecursionIsOptional) {
    EXPECT_EQ(FileSearch::GetAll(FTemp.Path16(), u"*.dll", false, TTraversalOrder::toBreadthFirst),
              Paths({"root.dll"}));
    // Depth first takes the files of subfolders before those of the folder itself, so the deepest
    // file leads and root.dll ends the list.
    EXPECT_EQ(FileSearch::GetAll(FTemp.Path16(), u"*.dll", true, TTraversalOrder::toDepthFirst),
              Paths({"a/a1/deep.dll", "a/lib.DLL", "root.dll"}));
    EXPECT_EQ(FileSearch::GetAll(FTemp.Path16(), u"*", false, TTraversalOrder::toBreadthFirst,
                                 [](const std::u16string& Path) { return Path.ends_with(u".txt"); }),
              Paths({"notes.txt"}));
    // Breadth first looks at the root's own files first, so root.dll wins over the two deeper
    // matches.
    EXPECT_EQ(FileSearch::FindFirst(FTemp.Path16(), u"*.dll", true, TTraversalOrder::toBreadthFirst),
              FTemp.At16("root.dll"));
    EXPECT_EQ(FileSearch::FindFirst(FTemp.Path16(), u"*.exe", true, TTraversalOrder::toBreadthFirst), u"");
}

TEST_F(TFileIOTest, MissingRootYieldsNothingAndBadOrderRaises) {
    EXPECT_TRUE(DirSearch::GetAll(FTemp.At16("missing"), true, TTraversalOrder::toBreadthFirst).empty());
    // The cast makes a value outside the named orders. The root exists here, so the order is the
    // only thing wrong with the call.
    EXPECT_THROW(DirSearch::GetAll(FTemp.Path16(), true, static_cast<TTraversalOrder>(7)),
                 EUnhandledCaseException);
}

TEST_F(TFileIOTest, CopyAllFlattensAndLaterCopiesOverwriteUnlessSkipped) {
    FTemp.Write("src/x/same.txt", "first");
    FTemp.Write("src/y/same.txt", "second");
    const std::u16string src = FTemp.At16("src");
    // Source folders are not rebuilt in the target, so both files land on dst/same.txt. "x" is
    // visited before "y", so the second text wins and the target is listed twice. With skipping,
    // the first text stays and the second file is left out of the result.
    EXPECT_EQ(
        FileSearch::CopyAll(src, u"*.txt", FTemp.At16("dst"), true, TTraversalOrder::toDepthFirst, false),
        Paths({"dst/same.txt", "dst/same.txt"}));
    EXPECT_EQ(FTemp.Read("dst/same.txt"), "second");
    EXPECT_EQ(
        FileSearch::CopyAll(src, u"*.txt", FTemp.At16("dst2"), true, TTraversalOrder::toDepthFirst, true),
        Paths({"dst2/same.txt"}));
    EXPECT_EQ(FTemp.Read("dst2/same.txt"), "first");
    EXPECT_TRUE(
        FileSearch::CopyAll(src, u"*.none", FTemp.At16("dst3"), true, TTraversalOrder::toDepthFirst, false)
            .empty());
    // Without a match not even the target folder is made.
    EXPECT_FALSE(FTemp.Exists("dst3"));
    // A file stands where a parent folder is needed, so the target folder cannot be made, and this
    // must raise rather than return a short list.
    FTemp.Write("blocker", "file");
    EXPECT_THROW(FileSearch::CopyAll(src, u"*.txt", FTemp.At16("blocker/sub"), true,
                                     TTraversalOrder::toDepthFirst, false),
                 EOSError);
}

TEST_F(TFileIOTest, DeleteFileListReportsFailuresAndRespectsReadOnly) {
    FTemp.Write("del/ro.txt", "x");
    FTemp.Write("del/rw.txt", "x");
    // On POSIX systems deleting depends on the rights of the folder, not of the file, so the
    // refusal has to come from DeleteFileList itself.
    ASSERT_EQ(chmod(FTemp.At("del/ro.txt").c_str(), 0444), 0);
    const std::vector<std::u16string> files = Paths({"del/ro.txt", "del/missing.txt", "del/rw.txt"});
    EXPECT_EQ(DeleteFileList(files, false), Paths({"del/ro.txt", "del/missing.txt"}));
    EXPECT_FALSE(FTemp.Exists("del/rw.txt"));
    // The read-only file now goes, while rw.txt fails because the first call already deleted it.
    // Failures keep the order of the input.
    EXPECT_EQ(DeleteFileList(files, true), Paths({"del/missing.txt", "del/rw.txt"}));
    EXPECT_TRUE(IsFolderEmpty(FTemp.At16("del")));
    EXPECT_FALSE(IsFolderEmpty(FTemp.Path16()));
    // A missing folder counts as empty, so true does not prove that the folder exists.
    EXPECT_TRUE(IsFolderEmpty(FTemp.At16("missing")));
}

TEST_F(TFileIOTest, FileInUseWhileAnotherOpenHoldsALock) {
    EXPECT_FALSE(FileInUse(FTemp.At16("missing.txt")));
    EXPECT_FALSE(FileInUse(FTemp.At16("notes.txt")));
    const int held = OpenLockFileExclusive(FTemp.At16("notes.txt"));
    ASSERT_NE(held, InvalidHandleValue);
    EXPECT_TRUE(FileInUse(FTemp.At16("notes.txt")));
    close(held);
    EXPECT_FALSE(FileInUse(FTemp.At16("notes.txt")));
}

TEST_F(TFileIOTest, HidingAFileMakesItInvisible) {
    FTemp.Write(".dotfile", "x");
    // A pipe is neither a regular file nor a folder and counts as invisible, whereas a missing
    // path counts as visible.
    ASSERT_EQ(mkfifo(FTemp.At("pipe").c_str(), 0600), 0);
    EXPECT_TRUE(IsVisiblePath(FTemp.At16("notes.txt")));
    EXPECT_TRUE(IsVisiblePath(FTemp.At16("missing.txt")));
    EXPECT_FALSE(IsVisiblePath(FTemp.At16(".dotfile")));
    EXPECT_FALSE(IsVisiblePath(FTemp.At16("pipe")));
    EXPECT_TRUE(SetFileHidden(FTemp.At16("notes.txt"), true));
    EXPECT_FALSE(IsVisiblePath(FTemp.At16("notes.txt")));
    EXPECT_TRUE(SetFileHidden(FTemp.At16("notes.txt"), false));
    EXPECT_TRUE(IsVisiblePath(FTemp.At16("notes.txt")));
    EXPECT_FALSE(SetFileHidden(FTemp.At16("missing.txt"), true));
}

TEST_F(TFileIOTest, LastWriteTimeIsInLocalTicks) {
    // POSIX time zone texts count the offset westwards, so the minus sign means east of Greenwich.
    TTimeZoneScope zone("XXX-2"); // two hours ahead of UTC
    // 2021-01-01 00:00:00 UTC.
    const timespec times[2] = {{1609459200, 0}, {1609459200, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, FTemp.At("notes.txt").c_str(), times, 0), 0);
    constexpr int64_t TicksPerSecond = 10000000;
    // Ticks of 100 ns between 1601, where Windows file times start, and 1970.
    constexpr int64_t UnixEpochTicks = 116444736000000000;
    int64_t ticks = -1;
    ASSERT_TRUE(TryGetFileLastWrite(FTemp.At16("notes.txt"), ticks));
    EXPECT_EQ(ticks, UnixEpochTicks + (1609459200 + 2 * 3600) * TicksPerSecond);
    // The variable still holds the time read above, so the 0 checked next proves that a failure
    // resets it.
    EXPECT_FALSE(TryGetFileLastWrite(FTemp.At16("missing.txt"), ticks));
    EXPECT_EQ(ticks, 0);
}
