/*
 * Tests a list that AddSource fills from a path with a mask and that is then sorted, searched,
 * copied, moved, renamed or deleted as a whole. The order of the entries matters: a folder stands
 * before its content, and deleting has to respect that. The entries are a snapshot, so files
 * removed or added after gathering serve to provoke failures. Copying keeps the list, while the
 * other operations drop what they finished and leave the rest in it.
 */
#include "base/files/KT.FileList.h"

#include "base/core/KT.Exceptions.h"
#include "base/test/KT.TestTempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

class KTFileList : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FTemp.Valid()); }

    // The entries' paths relative to their source, in list order.
    static std::vector<std::string> Relative(const TktFileList& List) {
        std::vector<std::string> names;
        for (int32_t i = 0; i < List.Count(); ++i)
            names.push_back(KTStr::ToUTF8(List.GetItem(i)->RelativeName()));
        return names;
    }
    // Gives bare names without any folder, so entries from different levels cannot be told apart
    // here as they can with Relative.
    static std::vector<std::string> Names(const TktFileList& List) {
        std::vector<std::string> names;
        for (int32_t i = 0; i < List.Count(); ++i)
            names.push_back(KTStr::ToUTF8(List.GetItem(i)->SearchRec.Name));
        return names;
    }

    TTestTempFolder FTemp;
};

using TNames = std::vector<std::string>;

TEST_F(KTFileList, RecursiveGatherPutsFoldersBeforeTheirContent) {
    FTemp.Write("src/z.txt", "z");
    FTemp.Write("src/b/c.txt", "c");
    FTemp.Write("src/b/d/e.txt", "e");
    TktFileList list;
    // The count of 5 covers two folders and three files. In each folder, subfolders with their
    // content come before files, so "b/d" precedes "b/c.txt" although c sorts before d.
    EXPECT_EQ(list.AddSource(FTemp.At16("src/*"), faAnyFile, true), 5);
    EXPECT_EQ(Relative(list), (TNames{"b", "b/d", "b/d/e.txt", "b/c.txt", "z.txt"}));
    EXPECT_EQ(list.GetItem(0)->FullName, FTemp.At16("src/b"));
    EXPECT_TRUE(list.GetItem(0)->IsFolder());
}

TEST_F(KTFileList, FlatGatherTakesFilesOnlyAndHonoursTheMask) {
    FTemp.Write("src/a.txt", "");
    FTemp.Write("src/b.doc", "");
    FTemp.Write("src/sub/c.txt", "");
    TktFileList list;
    EXPECT_EQ(list.AddSource(FTemp.At16("src/*.txt"), faAnyFile - faDirectory, false), 1);
    EXPECT_EQ(Relative(list), (TNames{"a.txt"}));
}

TEST_F(KTFileList, RecursiveMaskEntersOnlyMatchingFolders) {
    FTemp.Write("src/1.txt", "");
    FTemp.Write("src/d.txt/2.txt", "");
    FTemp.Write("src/e/3.txt", "");
    TktFileList list;
    // The mask applies to folder names too: "d.txt" matches and is entered, while "e" does not, so
    // "e/3.txt" is missed although its own name fits.
    list.AddSource(FTemp.At16("src/*.txt"), faAnyFile, true);
    EXPECT_EQ(Relative(list), (TNames{"d.txt", "d.txt/2.txt", "1.txt"}));
}

TEST_F(KTFileList, LimitStopsEachLevelAtItsOwnCount) {
    for (const char* name : {"a/1", "a/2", "a/3", "a/4", "b", "c"})
        FTemp.Write(std::string("src/") + name, "");
    TktFileList flat;
    flat.SetLimit(2);
    EXPECT_EQ(flat.AddSource(FTemp.At16("src/a/*"), faAnyFile, false), 2);

    TktFileList nested;
    nested.SetLimit(3);
    // The level of "a" stops after three of its four files. The level above then counts "a" and
    // those three, 1 + 3 = 4, and takes neither "b" nor "c", so the total can exceed the limit.
    EXPECT_EQ(nested.AddSource(FTemp.At16("src/*"), faAnyFile, true), 4);
    EXPECT_EQ(Relative(nested), (TNames{"a", "a/1", "a/2", "a/3"}));
}

TEST_F(KTFileList, SymbolicLinksToFoldersAreListedButNotEntered) {
    FTemp.Write("target/inside.txt", "");
    FTemp.MakeFolder("src");
    ASSERT_EQ(symlink(FTemp.At("target").c_str(), FTemp.At("src/link").c_str()), 0);
    // This link points to its own folder, so entering links would lead into "src" again and again.
    ASSERT_EQ(symlink(".", FTemp.At("src/loop").c_str()), 0);
    TktFileList list;
    list.AddSource(FTemp.At16("src/*"), faAnyFile, true);
    EXPECT_EQ(Relative(list), (TNames{"link", "loop"}));
}

TEST_F(KTFileList, AttributeMatchRules) {
    EXPECT_TRUE(AttrMatches(faHidden | faArchive, faAnyFile));
    EXPECT_TRUE(AttrMatches(faArchive, faArchive));
    EXPECT_FALSE(AttrMatches(faArchive, faReadOnly));
    // faNormal accepts an entry without attributes or with just the reparse point mark, but not
    // one with the archive bit.
    EXPECT_TRUE(AttrMatches(0, faNormal));
    EXPECT_TRUE(AttrMatches(faReparsePoint, faNormal));
    EXPECT_FALSE(AttrMatches(faArchive, faNormal));
}

TEST_F(KTFileList, FindsEntriesByBareNameAndByPattern) {
    for (const char* name : {"src/a/b12.TXT", "src/readme.md"})
        FTemp.Write(name, "");
    TktFileList list;
    list.AddSource(FTemp.At16("src/*"), faAnyFile, true);
    ASSERT_EQ(Names(list), (TNames{"a", "b12.TXT", "readme.md"}));
    EXPECT_EQ(list.IndexOfFile(u"B12.txt"), 1);
    // Entries are compared by bare name, so a text with a folder in it finds nothing, even though
    // such a file was gathered.
    EXPECT_EQ(list.IndexOfFile(u"a/b12.TXT"), -1);
    // The pattern ignores case, as ".txt" finds ".TXT", and may match anywhere in the name unless
    // it is anchored. A broken pattern raises, so it cannot be mistaken for the -1 of no match.
    EXPECT_EQ(list.IndexOfFileRegex(u"^b\\d+\\.txt$"), 1);
    EXPECT_EQ(list.IndexOfFileRegex(u"\\.MD"), 2);
    EXPECT_EQ(list.IndexOfFileRegex(u"^x"), -1);
    EXPECT_THROW(list.IndexOfFileRegex(u"(unclosed"), EInvalidArgumentException);
}

TEST_F(KTFileList, IndexOutOfRangeRaisesAndPutItemReplaces) {
    FTemp.Write("src/a", "");
    TktFileList list;
    list.AddSource(FTemp.At16("src/*"), faAnyFile, false);
    EXPECT_THROW(list.GetItem(1), ERangeError);
    EXPECT_THROW(list.GetItem(-1), ERangeError);
    EXPECT_THROW(list.Delete(1), ERangeError);
    auto item = std::make_unique<TktFileListObject>();
    item->FullName = u"/x/y";
    list.PutItem(0, std::move(item));
    EXPECT_EQ(list.GetItem(0)->FullName, u"/x/y");
}

TEST_F(KTFileList, SortsInLogicalOrder) {
    for (const char* name : {"f10", "f2", "F1", "e"})
        FTemp.Write(std::string("src/") + name, "");
    TktFileList list;
    list.AddSource(FTemp.At16("src/*"), faAnyFile, false);
    list.Sort();
    // Runs of digits compare as numbers and case is ignored. Plain character order would give F1,
    // e, f10, f2.
    EXPECT_EQ(Names(list), (TNames{"e", "F1", "f2", "f10"}));
}

TEST_F(KTFileList, CopiesFilesBelowTheDestinationWithProgress) {
    FTemp.Write("src/a.txt", "alpha");
    FTemp.Write("src/sub/b.txt", "beta");
    FTemp.Write("dest/a.txt", "old");
    // The existing target is write-protected, and the copy must replace it all the same.
    ASSERT_EQ(chmod(FTemp.At("dest/a.txt").c_str(), 0444), 0);
    TktFileList list;
    list.AddSource(FTemp.At16("src/*"), faAnyFile, true);
    std::vector<int32_t> progress;
    list.SetOnProgressChanged([&](const std::u16string&, const std::u16string&, int32_t Value) {
        // The handler can also run when only a text has changed, so repeated values are dropped
        // here.
        if (progress.empty() || progress.back() != Value)
            progress.push_back(Value);
    });
    list.CopyFilesTo(FTemp.At16("dest"));
    EXPECT_EQ(FTemp.Read("dest/a.txt"), "alpha");
    EXPECT_EQ(FTemp.Read("dest/sub/b.txt"), "beta");
    EXPECT_EQ(FTemp.Read("src/a.txt"), "alpha");
    EXPECT_EQ(list.Count(), 3);
    // The three entries, folder included, count a third each, rounded down: 100 / 3 = 33, 200 / 3
    // = 66, then 100.
    EXPECT_EQ(progress, (std::vector<int32_t>{33, 66, 100}));
}

TEST_F(KTFileList, MoveAndRenameClearTheList) {
    FTemp.Write("src/a.txt", "alpha");
    FTemp.Write("src/sub/b.txt", "beta");
    TktFileList list;
    list.AddSource(FTemp.At16("src/*"), faAnyFile, true);
    list.MoveFilesTo(FTemp.At16("dest/"));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Progress(), 100);
    EXPECT_EQ(FTemp.Read("dest/sub/b.txt"), "beta");
    EXPECT_FALSE(FTemp.Exists("src/a.txt"));

    // The mask and the missing recursion leave out "sub", so only a.txt is renamed; its extension
    // is replaced, not extended.
    list.AddSource(FTemp.At16("dest/*.txt"), faAnyFile, false);
    list.RenameFilesTo(u".bak");
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(FTemp.Read("dest/a.bak"), "alpha");
    EXPECT_FALSE(FTemp.Exists("dest/a.txt"));
}

// A source that vanished after the gathering makes its copy, move or rename fail.
TEST_F(KTFileList, FailedTransfersRaiseKeepTheirTargetAndNeverReachFullProgress) {
    struct TCase {
        const char* Name;
        std::function<void(TktFileList&)> Transfer;
        const char* Target; // of the vanished a.txt, which holds "old" before and after
        const char* Done;   // b.txt's target
        // Move and rename take finished entries off the list, so what remains is what failed. A
        // copy leaves the list whole.
        bool ListKeepsOnlyTheFailed;
    };
    const TCase cases[] = {
        {"copy", [&](TktFileList& L) { L.CopyFilesTo(FTemp.At16("dest")); }, "dest/a.txt", "dest/b.txt",
         false},
        {"move", [&](TktFileList& L) { L.MoveFilesTo(FTemp.At16("dest")); }, "dest/a.txt", "dest/b.txt",
         true},
        {"rename", [](TktFileList& L) { L.RenameFilesTo(u".bak"); }, "src/a.bak", "src/b.bak", true},
    };
    for (const TCase& c : cases) {
        FTemp.Write("src/a.txt", "alpha");
        FTemp.Write("src/b.txt", "beta");
        FTemp.Write(c.Target, "old");
        TktFileList list;
        list.AddSource(FTemp.At16("src/*.txt"), faAnyFile, false);
        // Sorting puts a.txt first, so the failure comes before b.txt, whose success then shows
        // that the transfer went on.
        list.Sort();
        ASSERT_EQ(unlink(FTemp.At("src/a.txt").c_str()), 0);
        try {
            c.Transfer(list);
            // Reached only if nothing was thrown. It records the failure without leaving the loop.
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const EKTException& e) {
            EXPECT_NE(e.Message().find(u"1 of the files could not be"), std::u16string::npos) << c.Name;
            EXPECT_NE(e.Message().find(FTemp.At16("src/a.txt")), std::u16string::npos) << c.Name;
        }
        EXPECT_EQ(FTemp.Read(c.Target), "old") << c.Name;
        EXPECT_EQ(FTemp.Read(c.Done), "beta") << c.Name;
        // One of two entries succeeded, 1 * 100 / 2 = 50; the failed one adds nothing.
        EXPECT_EQ(list.Progress(), 50) << c.Name;
        EXPECT_EQ(Names(list), (c.ListKeepsOnlyTheFailed ? TNames{"a.txt"} : TNames{"a.txt", "b.txt"}))
            << c.Name;
        // Both folders go, so that no target of this case is still there when the next one starts.
        for (const char* name : {"src", "dest"})
            std::filesystem::remove_all(FTemp.At(name));
    }
}

TEST_F(KTFileList, DeleteAllFilesRemovesContentBeforeFolders) {
    FTemp.Write("src/a/b/c.txt", "");
    FTemp.Write("src/a/d.txt", "");
    FTemp.Write("src/e.txt", "");
    TktFileList list;
    list.AddSource(FTemp.At16("src/*"), faAnyFile, true);
    // The folder "a" stands before its content in the list, so deleting in list order would meet
    // it while it is still full. "src" is not an entry itself and stays.
    list.DeleteAllFiles();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Progress(), 100);
    EXPECT_FALSE(FTemp.Exists("src/a"));
    EXPECT_TRUE(FTemp.Exists("src"));
}

TEST_F(KTFileList, DeleteAllFilesKeepsAFolderThatIsNotEmpty) {
    FTemp.Write("src/a/b.txt", "");
    TktFileList list;
    list.AddSource(FTemp.At16("src/*"), faAnyFile, true);
    // Written after gathering, so the list does not know this file. It keeps "a" from becoming
    // empty, and the folder must then stay both on disk and in the list.
    FTemp.Write("src/a/new.txt", "");
    list.DeleteAllFiles();
    EXPECT_EQ(Relative(list), (TNames{"a"}));
    EXPECT_TRUE(FTemp.Exists("src/a/new.txt"));
    EXPECT_FALSE(FTemp.Exists("src/a/b.txt"));
}

TEST_F(KTFileList, DeleteAllFilesKeepsWhatCannotBeRemoved) {
    // Root is not bound by folder permissions, so nothing would fail.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may delete anything";
    FTemp.Write("src/locked/keep.txt", "");
    FTemp.Write("src/free.txt", "");
    // Mode 0500 lets the folder be listed and entered but not changed. Gathering therefore works,
    // but keep.txt cannot be deleted, and its folder is then not empty, so both entries stay.
    ASSERT_EQ(chmod(FTemp.At("src/locked").c_str(), 0500), 0);
    TktFileList list;
    list.AddSource(FTemp.At16("src/*"), faAnyFile, true);
    list.DeleteAllFiles();
    EXPECT_EQ(Relative(list), (TNames{"locked", "locked/keep.txt"}));
    EXPECT_FALSE(FTemp.Exists("src/free.txt"));
}

TEST_F(KTFileList, CancellingStopsDeleting) {
    for (const char* name : {"a", "b", "c"})
        FTemp.Write(std::string("src/") + name, "");
    TktFileList list;
    list.AddSource(FTemp.At16("src/*"), faAnyFile, false);
    // Deleting runs from the end, so the first file named is "c". The handler cancels there, yet
    // "c" is still deleted, and "a" and "b" remain. Events without a file name are passed over.
    list.SetOnProgressChanged([&list](const std::u16string& FileName, const std::u16string&, int32_t) {
        if (!FileName.empty())
            list.SetCancelled(true);
    });
    list.DeleteAllFiles();
    EXPECT_EQ(Names(list), (TNames{"a", "b"}));
    // Progress ends at 100 even after a cancel, so it does not tell whether everything was
    // deleted.
    EXPECT_EQ(list.Progress(), 100);
}

TEST_F(KTFileList, ProgressEventsOnlyForChangedValues) {
    TktFileList list;
    int events = 0;
    list.SetOnProgressChanged([&events](const std::u16string&, const std::u16string&, int32_t) { ++events; });
    // 0 and the empty text are the starting values, so these two calls raise no event. The first
    // "x" and the 5 are changes and the repeated "x" is not, which makes two.
    list.SetProgress(0);
    list.SetProgressFileName(u"");
    list.SetProgressAltText(u"x");
    list.SetProgressAltText(u"x");
    list.SetProgress(5);
    EXPECT_EQ(events, 2);
}

} // namespace
