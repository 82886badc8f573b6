/*
 * Exercises routines for path text, size text, folders, attributes, copying, lock files and
 * shortcuts against real files. Tests that touch the disk use a fixture with a temporary folder,
 * and GoogleTest builds a new fixture object for each test, so they share no files. Environment
 * variables are changed only through a scope object that puts the old state back. The lock tests
 * hold a descriptor or a lock record and probe the same path through a second open in the same
 * process.
 */
#include "base/files/KT.FileDirUtils.h"

#include "base/core/KT.DateTime.h"
#include "base/core/KT.DateUtils.h"
#include "base/core/KT.HighResTimer.h"
#include "base/files/KT.FileSearch.h"
#include "base/files/KT.IPCLock.h"
#include "base/test/KT.TestTempFolder.h"
#include "base/win/KT.ShortcutTargetWin.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// Sets an environment variable for one scope.
class TEnvScope {
public:
    // The old value is copied before setenv runs, because the pointer from getenv may no longer be
    // valid after the change. Name is kept as a bare pointer and must outlive the object, which
    // the string literals used here do.
    TEnvScope(const char* Name, const std::string& Value) : FName(Name) {
        if (const char* old = getenv(Name))
            FOld = old;
        setenv(Name, Value.c_str(), 1);
    }
    // An unset variable and an empty one are different states. An empty optional means the
    // variable did not exist, so it is removed rather than set to an empty text.
    ~TEnvScope() {
        if (FOld)
            setenv(FName, FOld->c_str(), 1);
        else
            unsetenv(FName);
    }

private:
    const char* FName;
    std::optional<std::string> FOld;
};

// The mask 07777 keeps the permission bits with set-user-id, set-group-id and sticky, and drops
// the file type. A failed stat yields 0, the same value as a file without any permission.
mode_t ModeOf(const std::string& Path) {
    struct stat info {};
    return stat(Path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// ---- Names and sizes ----

TEST(KTFileDirUtilsNames, PathTextRoutines) {
    struct TCase {
        const char16_t* Path;
        const char16_t* StripExt;
        const char16_t* BaseName;
    };
    // The extension starts at the last dot of the last path part: "/a.b/c" keeps its folder's dot,
    // and "x.tar.gz" loses just ".gz". A leading dot counts too, so "/a/.bashrc" is cut to "/a/"
    // and its base name is empty.
    const TCase cases[] = {
        {u"/a/b.txt", u"/a/b", u"b"},
        {u"/a.b/c", u"/a.b/c", u"c"},
        {u"x.tar.gz", u"x.tar", u"x.tar"},
        {u"/a/.bashrc", u"/a/", u""},
        {u"", u"", u""},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(StripExt(c.Path), c.StripExt) << KTStr::ToUTF8(c.Path);
        EXPECT_EQ(FileBaseName(c.Path), c.BaseName) << KTStr::ToUTF8(c.Path);
    }
    // An empty path stays empty, since a slash added to it would name the root folder. A text in
    // angle brackets is also expected back without a slash.
    EXPECT_EQ(IncludeTrailingDelim(u""), u"");
    EXPECT_EQ(IncludeTrailingDelim(u"/a"), u"/a/");
    EXPECT_EQ(IncludeTrailingDelim(u"/a/"), u"/a/");
    EXPECT_EQ(IncludeTrailingDelim(u"<data>"), u"<data>");
    // The suffix is matched without regard to case and only at the end of the name, so "x.lnk.txt"
    // stays whole.
    EXPECT_EQ(StripShortcutSuffix(u"x.LNK"), u"x");
    EXPECT_EQ(StripShortcutSuffix(u"x alias"), u"x");
    EXPECT_EQ(StripShortcutSuffix(u"x.lnk.txt"), u"x.lnk.txt");
}

TEST(KTFileDirUtilsNames, ValidAndSanitizedNames) {
    EXPECT_TRUE(IsValidFileName(u"Song 1 (live).txt"));
    EXPECT_FALSE(IsValidFileName(u""));
    for (const char16_t* bad : {u"a:b", u"a/b", u"a\\b", u"a|b", u"a?", u"a*", u"\"a\"", u"<a>", u"a\tb"})
        EXPECT_FALSE(IsValidFileName(bad)) << KTStr::ToUTF8(bad);
    // Each refused character becomes one dash, here the slash, the colon, the question mark and
    // the control character. The hex escape ends before "ä" because that is no hex digit; a digit
    // or a letter from a to f in its place would become part of the number.
    EXPECT_EQ(SanitizeFileName(u"a/b:c?\x01ä"), u"a-b-c--ä");
}

TEST(KTFileDirUtilsNames, SizeTexts) {
    struct TCase {
        int64_t Bytes;
        const char16_t* Text;
    };
    // A unit starts only above its own size: 1024 still reads as bytes, and 1025 / 1024 = 1.00098
    // rounds to "1 KB". In the same way 1048576 stays "1024 KB", while 1310720 / 1048576 gives
    // exactly 1.25 MB.
    const TCase cases[] = {
        {0, u"0 bytes"},       {1024, u"1024 bytes"},   {1025, u"1 KB"},       {1536, u"1.5 KB"},
        {1048576, u"1024 KB"}, {1048577, u"1 MB"},      {1310720, u"1.25 MB"}, {1073741824, u"1024 MB"},
        {1073741825, u"1 GB"}, {5905580032, u"5.5 GB"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(KTFileDirUtilsDetail::SizeTextWith(c.Bytes, u'.'), c.Text) << c.Bytes;
    EXPECT_EQ(KTFileDirUtilsDetail::SizeTextWith(1536, u','), u"1,5 KB");
    // 1.005001 lies clearly above the midpoint of 1.00 and 1.01, so the result does not hang on
    // how a double stores 1.005. 2.999 rounds to 3.00, which loses its zeros and its separator.
    EXPECT_EQ(KTFileDirUtilsDetail::FormatUpTo2Decimals(1.005001, u'.'), u"1.01");
    EXPECT_EQ(KTFileDirUtilsDetail::FormatUpTo2Decimals(2.999, u'.'), u"3");
}

// ---- Folders, unique names, special folders ----

class KTFileDirUtils : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without its
    // folder.
    void SetUp() override { ASSERT_TRUE(FTemp.Valid()); }
    TTestTempFolder FTemp;
};

TEST_F(KTFileDirUtils, UniqueFolderIsNewPrivateAndMadeWithItsParents) {
    // The parent is passed once without and once with a trailing slash, and the same prefix must
    // still give two different folders.
    const std::u16string first = CreateUniqueFolder(FTemp.At16("a/b"), u"job-");
    const std::u16string second = CreateUniqueFolder(FTemp.At16("a/b/"), u"job-");
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(KTStr::StartsWith(first, FTemp.At16("a/b/job-"), TStrFold::None));
    EXPECT_NE(LastChar(first), u'/');
    // The mask 077 keeps the rights of group and others. They must be zero for the new folder and
    // also for the parent "a", which was made on the way.
    EXPECT_EQ(ModeOf(KTStr::ToUTF8(first)) & 077, 0u);
    EXPECT_EQ(ModeOf(FTemp.At("a")) & 077, 0u);
    EXPECT_TRUE(ForceDirectories(FTemp.At16("x/y/z/")));
    EXPECT_TRUE(PathExists(FTemp.At16("x/y/z")));
}

TEST_F(KTFileDirUtils, UniqueFileNamesSkipTakenNames) {
    FTemp.Write("name.ext", "");
    FTemp.Write("name (1).ext", "");
    // With true the plain name is tried first and the numbers follow from 1; both "name.ext" and
    // "name (1).ext" are taken, so 2 is the first free one. With false the plain name is left out
    // and counting starts at 0.
    EXPECT_EQ(UniqueNumberedFileName(FTemp.Path16(), u"name", u".ext", true, u" (%d)"),
              FTemp.At16("name (2).ext"));
    EXPECT_EQ(UniqueNumberedFileName(FTemp.Path16(), u"name", u".ext", false, u" (%d)"),
              FTemp.At16("name (0).ext"));
    EXPECT_EQ(UniqueNumberedFileName(FTemp.Path16(), u"other", u".ext", true, u" (%d)"),
              FTemp.At16("other.ext"));
    // Only a name is produced. The file must not exist afterwards, so creating it is left to the
    // caller.
    const std::u16string unique = UniqueFileName(FTemp.Path16(), u"tmp-", u".dat");
    EXPECT_TRUE(KTStr::StartsWith(unique, FTemp.At16("tmp-"), TStrFold::None));
    EXPECT_TRUE(KTStr::EndsWith(unique, u".dat", TStrFold::None));
    EXPECT_FALSE(PathExists(unique));
}

TEST_F(KTFileDirUtils, TempFoldersArePrivateToTheUser) {
    // Redirecting TMPDIR keeps the test out of the real temporary folder. The effective user id is
    // part of the expected name, so different users get different folders.
    const TEnvScope tmp("TMPDIR", FTemp.Path() + "/");
    const std::u16string temp = TempFolder();
    EXPECT_EQ(temp, FTemp.At16("cantorellia-" + std::to_string(geteuid()) + "/"));
    EXPECT_EQ(ModeOf(KTStr::ToUTF8(temp)), 0700u);
    EXPECT_EQ(AppTempFolder(), temp + u"tssrn/");
    const std::u16string work = CreateUniqueTempFolder(u"w");
    EXPECT_TRUE(KTStr::StartsWith(work, temp + u"tssrn/w", TStrFold::None));
    EXPECT_EQ(LastChar(work), u'/');
    EXPECT_TRUE(PathExists(work));

    // Once group and others have rights on the folder, it must be refused: the path comes back
    // empty, and so does that of the unique folder built on it. This step comes last because the
    // checks above need the folder at 0700.
    ASSERT_EQ(chmod(KTStr::ToUTF8(temp).c_str(), 0777), 0);
    EXPECT_EQ(TempFolder(), u"");
    EXPECT_EQ(CreateUniqueTempFolder(u"w"), u"");
}

TEST_F(KTFileDirUtils, ShellFoldersFollowTheXdgVariables) {
    // Pointing the variable into the fixture's folder makes the result independent of the user's
    // own settings.
    const TEnvScope config("XDG_CONFIG_HOME", FTemp.At("config"));
    EXPECT_EQ(ShellFolderPath(CSIDL_APPDATA), FTemp.At16("config/"));
    EXPECT_EQ(ProgramFilesFolder(), u"/opt/");
    EXPECT_EQ(ShellFolderPath(12345), u"");
}

// ---- Existence, attributes, times ----

TEST_F(KTFileDirUtils, ExistenceCountsDanglingLinks) {
    // The link's target does not exist, so a check that follows links, as stat does, would call it
    // missing. The entry itself is what counts.
    ASSERT_EQ(symlink("nowhere", FTemp.At("dangling").c_str()), 0);
    EXPECT_TRUE(PathExists(FTemp.At16("dangling")));
    EXPECT_TRUE(PathExistsQuiet(FTemp.Path16()));
    EXPECT_FALSE(PathExists(FTemp.At16("missing")));
    EXPECT_FALSE(PathExists(u""));
}

TEST_F(KTFileDirUtils, AttributesToggleWriteRightsAndHiddenList) {
    FTemp.Write("f.txt", "");
    // The start mode shows that faNormal does not bring back the old one: read-only turns 0664
    // into 0444, and normal then adds just the owner's write bit, giving 0644.
    ASSERT_EQ(chmod(FTemp.At("f.txt").c_str(), 0664), 0);
    EXPECT_TRUE(SetFileAttributes(FTemp.At16("f.txt"), faReadOnly | faHidden));
    EXPECT_EQ(ModeOf(FTemp.At("f.txt")), 0444u);
    EXPECT_TRUE(IsHiddenFile(FTemp.At16("f.txt")));
    {
        // The search must report the read-only state as well, which ties its attributes to those
        // that SetFileAttributes changed.
        TktFileSearch search(FTemp.At16("f.txt"), faHidden);
        ASSERT_TRUE(search.Found());
        EXPECT_TRUE(search.HasAttr(faReadOnly));
    }
    EXPECT_TRUE(SetFileAttributes(FTemp.At16("f.txt"), faNormal));
    EXPECT_EQ(ModeOf(FTemp.At("f.txt")), 0644u);
    EXPECT_FALSE(IsHiddenFile(FTemp.At16("f.txt")));
    EXPECT_FALSE(SetFileAttributes(FTemp.At16("missing"), faNormal));
    EXPECT_TRUE(IsDirectoryAttr(faDirectory | faHidden));
    EXPECT_FALSE(IsDirectoryAttr(faArchive));
}

TEST_F(KTFileDirUtils, FileTimesRoundTripInLocalTime) {
    FTemp.Write("f", "");
    // A TDateTime counts in days, so a date and a time of day add up to one moment.
    const TDateTime when = EncodeDate(2021, 6, 7) + EncodeTime(8, 9, 10, 0);
    SetFileDateTime(FTemp.At16("f"), when);
    EXPECT_EQ(CompareDateTime(GetFileDateTime(FTemp.At16("f")), when), 0);
    EXPECT_EQ(GetFileDateTime(FTemp.At16("missing")), 0.0);
    // Setting the time of a missing file must not create it, as the touch command would.
    SetFileDateTime(FTemp.At16("missing"), when);
    EXPECT_FALSE(PathExists(FTemp.At16("missing")));
}

TEST_F(KTFileDirUtils, FileInUseWhileAnotherOpenHoldsAWriteLock) {
    FTemp.Write("f", "x");
    EXPECT_FALSE(IsFileInUse(FTemp.At16("missing")));
    EXPECT_FALSE(IsFileInUse(FTemp.At16("f")));
    // The lock is held by this same process, so the probe must notice a lock taken through another
    // open of the file. Classic fcntl record locks belong to the process and would not conflict
    // here.
    const int holder = OpenLockFileExclusive(FTemp.At16("f"));
    ASSERT_GE(holder, 0);
    EXPECT_TRUE(IsFileInUse(FTemp.At16("f")));
    close(holder);
    EXPECT_FALSE(IsFileInUse(FTemp.At16("f")));
}

// The three questions share one probe and differ where their contracts do: a read lock makes a
// lock file held but not a file in use.
TEST_F(KTFileDirUtils, LockProbesDifferOnlyWhereTheirContractsDo) {
    FTemp.Write("f", "x");
    const std::u16string path = FTemp.At16("f");
    struct TCase {
        const char* Holder;
        // Returns a descriptor that the loop has to close, or a negative value on failure.
        int (*Open)(std::u16string_view);
        bool Held; // IsLockFileHeld and IsFileLocked
        bool InUse;
    };
    const TCase cases[] = {
        {"shared", OpenLockFileShared, true, false},
        {"exclusive", OpenLockFileExclusive, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Holder);
        const int holder = c.Open(path);
        ASSERT_GE(holder, 0);
        EXPECT_EQ(IsLockFileHeld(path), c.Held);
        EXPECT_EQ(IsFileLocked(path), c.Held);
        EXPECT_EQ(IsFileInUse(path), c.InUse);
        close(holder);
        EXPECT_FALSE(IsLockFileHeld(path));
        EXPECT_FALSE(IsFileInUse(path));
    }
    // With mode 0 the owner cannot open the file. IsFileInUse reports that as in use, while
    // IsLockFileHeld must not take a failed open for a held lock.
    if (geteuid() != 0) { // root reads every file
        ASSERT_EQ(chmod(FTemp.At("f").c_str(), 0), 0);
        EXPECT_TRUE(IsFileInUse(path));
        EXPECT_FALSE(IsLockFileHeld(path));
    }
}

// ---- Copy, move, delete, load, save ----

TEST_F(KTFileDirUtils, CopyReportsProgressAndKeepsTimes) {
    // The content has to span at least two progress steps, as the check on copied.size() demands.
    const std::string data(600 * 1024, 'x');
    FTemp.Write("src", data);
    // UTIME_OMIT leaves the access time alone. The fixed modification time in the past exposes a
    // copy that merely carries the time of copying.
    const timespec times[2] = {{0, UTIME_OMIT}, {1600000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, FTemp.At("src").c_str(), times, 0), 0);
    std::vector<int64_t> copied;
    EXPECT_TRUE(CopyFileWithProgress(FTemp.At16("src"), FTemp.At16("dest"), [&](int64_t Total, int64_t Done) {
        EXPECT_EQ(Total, static_cast<int64_t>(data.size()));
        copied.push_back(Done);
        // False lets the copy go on; true would cancel it.
        return false;
    }));
    EXPECT_EQ(FTemp.Read("dest"), data);
    ASSERT_GE(copied.size(), 2u);
    EXPECT_EQ(copied.back(), static_cast<int64_t>(data.size()));
    struct stat info {};
    ASSERT_EQ(stat(FTemp.At("dest").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, 1600000000);
}

TEST_F(KTFileDirUtils, CancelledCopyLeavesTheTargetAsItWas) {
    FTemp.Write("src", std::string(600 * 1024, 'x'));
    FTemp.Write("dest", "old");
    // The callback cancels at its first call, yet the old content must survive, so the target may
    // not be emptied before the copy is complete.
    EXPECT_FALSE(
        CopyFileWithProgress(FTemp.At16("src"), FTemp.At16("dest"), [](int64_t, int64_t) { return true; }));
    EXPECT_EQ(FTemp.Read("dest"), "old");
    FTemp.Write("empty", "");
    // An empty source has no progress steps, so the callback that would cancel is never asked. The
    // copy succeeds and replaces "old" with nothing.
    bool called = false;
    EXPECT_TRUE(CopyFileWithProgress(FTemp.At16("empty"), FTemp.At16("dest"), [&](int64_t, int64_t) {
        called = true;
        return true;
    }));
    EXPECT_FALSE(called);
    EXPECT_EQ(FTemp.Read("dest"), "");
    EXPECT_FALSE(CopyFileWithProgress(FTemp.At16("missing"), FTemp.At16("dest")));
}

TEST_F(KTFileDirUtils, MoveReplacesAndRemoveRefusesFolders) {
    FTemp.Write("a", "new");
    FTemp.Write("b", "old");
    EXPECT_TRUE(MoveFileReplacing(FTemp.At16("a"), FTemp.At16("b")));
    EXPECT_EQ(FTemp.Read("b"), "new");
    EXPECT_FALSE(FTemp.Exists("a"));
    FTemp.MakeFolder("dir");
    // A folder is refused by RemoveFile, and removing the same file twice fails the second time
    // because nothing is left.
    EXPECT_FALSE(RemoveFile(FTemp.At16("dir")));
    EXPECT_TRUE(RemoveFile(FTemp.At16("b")));
    EXPECT_FALSE(RemoveFile(FTemp.At16("b")));
}

TEST_F(KTFileDirUtils, DeleteFilesAndFolderRemovesTheTree) {
    FTemp.Write("tree/a/b.txt", "");
    FTemp.Write("tree/c.txt", "");
    FTemp.Write("keep/d.txt", "");
    // With false the matching content goes, subfolders included, but the folder in front of the
    // mask stays; with true it goes too. The file written in between gives the second call
    // something to delete.
    DeleteFilesAndFolder(FTemp.At16("tree/*"), false);
    EXPECT_TRUE(FTemp.Exists("tree"));
    EXPECT_FALSE(FTemp.Exists("tree/a"));
    FTemp.Write("tree/e.txt", "");
    DeleteFilesAndFolder(FTemp.At16("tree/*"), true);
    EXPECT_FALSE(FTemp.Exists("tree"));
    EXPECT_TRUE(FTemp.Exists("keep/d.txt"));
}

TEST_F(KTFileDirUtils, StringsLoadAndSaveAsUtf8) {
    EXPECT_TRUE(SaveStringToFile(u"Grüße\r\n€", FTemp.At16("t.txt")));
    // The literal is split because a hex escape takes in every hex digit after it, so the "e"
    // would be read as part of \x9F. The expected bytes have no byte order mark and keep CR LF.
    EXPECT_EQ(FTemp.Read("t.txt"), "Gr\xC3\xBC\xC3\x9F"
                                   "e\r\n\xE2\x82\xAC");
    EXPECT_EQ(LoadFileAsString(FTemp.At16("t.txt")), u"Grüße\r\n€");
    EXPECT_EQ(LoadFileAsString(FTemp.At16("missing")), u"");
    EXPECT_EQ(LoadFileAsString(FTemp.Path16()), u"");
    EXPECT_FALSE(SaveStringToFile(u"x", FTemp.At16("missing/t.txt")));
}

// ---- Lock files ----

TEST_F(KTFileDirUtils, ExclusiveLockCreatesItsFolderAndExcludesOthers) {
    const std::u16string name = FTemp.At16("locks/sub/a.lck");
    TLockFile lock;
    // The folders "locks/sub" do not exist yet, so taking the lock has to make them.
    ASSERT_TRUE(TryCreateLockFile(name, lock, 0));
    EXPECT_TRUE(lock.Active);
    EXPECT_TRUE(lock.Exclusive);
    EXPECT_EQ(lock.FileName, name);
    TLockFile other;
    EXPECT_FALSE(TryCreateLockFile(name, other, 0));
    EXPECT_FALSE(TryCreateSharedLockFile(name, other, 0));
    EXPECT_FALSE(other.Active);
    EXPECT_TRUE(lock.Release());
    EXPECT_FALSE(lock.Active);
    EXPECT_FALSE(FTemp.Exists("locks/sub/a.lck"));
    // Releasing a record that is no longer active counts as success.
    EXPECT_TRUE(lock.Release());
}

TEST_F(KTFileDirUtils, SharedLocksCoexistAndTheLastOneDeletesTheFile) {
    const std::u16string name = FTemp.At16("s.lck");
    TLockFile first;
    TLockFile second;
    ASSERT_TRUE(TryCreateSharedLockFile(name, first, 0));
    ASSERT_TRUE(TryCreateSharedLockFile(name, second, 0));
    EXPECT_FALSE(second.Exclusive);
    TLockFile exclusive;
    EXPECT_FALSE(TryCreateLockFile(name, exclusive, 0));
    // The result tells whether the file is gone, not whether this lock was given up: it is false
    // while the second holder remains and true for the last one.
    EXPECT_FALSE(first.Release());
    EXPECT_TRUE(FTemp.Exists("s.lck"));
    EXPECT_TRUE(second.Release());
    EXPECT_FALSE(FTemp.Exists("s.lck"));
}

TEST_F(KTFileDirUtils, LockWaitsUntilItsTimeOut) {
    const std::u16string name = FTemp.At16("w.lck");
    TLockFile holder;
    ASSERT_TRUE(TryCreateLockFile(name, holder, 0));
    TLockFile waiter;
    const uint64_t start = GetTickCount64();
    EXPECT_FALSE(TryCreateLockFile(name, waiter, 100));
    // Only a lower bound is checked, since an upper one would depend on the load of the machine.
    EXPECT_GE(GetTickCount64() - start, 100u);
}

TEST_F(KTFileDirUtils, LockRecordReleasesWhenItDies) {
    const std::u16string name = FTemp.At16("d.lck");
    {
        TLockFile lock;
        ASSERT_TRUE(TryCreateLockFile(name, lock, 0));
        // The move hands the lock over and leaves the source inactive. At the end of the block
        // "moved" is destroyed first and deletes the file; "lock" then has nothing to release.
        TLockFile moved(std::move(lock));
        EXPECT_FALSE(lock.Active);
        EXPECT_TRUE(moved.Active);
    }
    EXPECT_FALSE(FTemp.Exists("d.lck"));
}

// ---- Shortcuts and shell ----

TEST_F(KTFileDirUtils, ShortcutsRoundTripTheirTarget) {
    const std::u16string link = FTemp.At16("song.lnk");
    EXPECT_TRUE(CreateShortcut(link, u"/home/user/Lieder/Grüße.txt"));
    EXPECT_EQ(ResolveShortcutTarget(link, false), u"/home/user/Lieder/Grüße.txt");
    EXPECT_EQ(ResolveShortcutTarget(link, true), u"/home/user/Lieder/Grüße.txt");
    // Creating a shortcut needs a name ending in .lnk. The " alias" ending is refused here,
    // although StripShortcutSuffix knows it.
    EXPECT_FALSE(CreateShortcut(FTemp.At16("song.txt"), u"/x"));
    EXPECT_FALSE(CreateShortcut(FTemp.At16("song alias"), u"/x"));
    // With true, a path that cannot be resolved or is no shortcut comes back unchanged; with
    // false, the broken link below gives an empty text.
    EXPECT_EQ(ResolveShortcutTarget(FTemp.At16("missing.lnk"), true), FTemp.At16("missing.lnk"));
    EXPECT_EQ(ResolveShortcutTarget(u"/x/song alias", true), u"/x/song alias");
    EXPECT_EQ(ResolveShortcutTarget(u"/x/song.txt", true), u"/x/song.txt");
    FTemp.Write("bad.lnk", "not a link at all, but long enough");
    EXPECT_EQ(ResolveShortcutTarget(FTemp.At16("bad.lnk"), false), u"");
}

// A link as Windows writes it: with a target id list before the link info, and a path in
// Windows-1252.
TEST(KTShortcutTargetWin, ParsesAfterTheTargetIdList) {
    // The header of a shell link takes 76 bytes and its flags start at offset 20. The id list
    // belongs directly behind the header, and the parser must skip 2 size bytes plus 4 bytes of
    // content to reach the link info.
    std::vector<uint8_t> bytes = BuildShellLink(u"C:\\x");
    bytes[20] |= 0x01;                                            // has a target id list
    const std::vector<uint8_t> idList = {4, 0, 0xAA, 0xBB, 0, 0}; // size 4: one item, the terminator
    bytes.insert(bytes.begin() + 76, idList.begin(), idList.end());
    EXPECT_EQ(ParseShellLinkTarget(bytes), u"C:\\x");

    std::vector<uint8_t> cp1252 = BuildShellLink(u"C:\\a");
    // The index relies on BuildShellLink writing exactly six bytes after the "a"; a change to that
    // tail moves the letter.
    cp1252[cp1252.size() - 7] = 0x80; // the "a": the euro sign in Windows-1252
    EXPECT_EQ(ParseShellLinkTarget(cp1252), u"C:\\€");
}

TEST(KTShortcutTargetWin, RefusesWhatIsNoLocalLink) {
    // Each case below spoils one thing in a copy of this valid link, so a refusal has a single
    // cause.
    const std::vector<uint8_t> good = BuildShellLink(u"/t");
    std::vector<uint8_t> noInfo = good;
    noInfo[20] = 0;
    EXPECT_EQ(ParseShellLinkTarget(noInfo), u"");
    std::vector<uint8_t> badClass = good;
    badClass[4] ^= 0xFF;
    EXPECT_EQ(ParseShellLinkTarget(badClass), u"");
    std::vector<uint8_t> network = good;
    // Without an id list the link info starts at 76, and its own flags lie 8 bytes further on.
    network[76 + 8] = 0x02; // common network relative link only
    EXPECT_EQ(ParseShellLinkTarget(network), u"");
    // The cuts leave nothing, part of the header, four bytes after the header, and a link info
    // without its end. std::min keeps the span inside the buffer.
    for (size_t length : {size_t{0}, size_t{23}, size_t{80}, size_t{110}})
        EXPECT_EQ(ParseShellLinkTarget(std::span(good.data(), std::min(length, good.size()))), u"") << length;
    std::vector<uint8_t> hugeIdList = good;
    // The flag announces an id list that is not there, so the first bytes of the link info are
    // read as its size and the parser ends up at a wrong place.
    hugeIdList[20] |= 0x01;
    EXPECT_EQ(ParseShellLinkTarget(hugeIdList), u"");
}

TEST_F(KTFileDirUtils, ShellOpenNeverStartsPrograms) {
    FTemp.Write("run.sh", "#!/bin/sh\n");
    // The script could be started through its execute bits, the desktop entry through its format.
    // Both must be refused.
    ASSERT_EQ(chmod(FTemp.At("run.sh").c_str(), 0755), 0);
    FTemp.Write("app.desktop", "[Desktop Entry]\n");
    EXPECT_FALSE(ShellOpen(FTemp.At16("run.sh"), FTemp.Path16()));
    EXPECT_FALSE(ShellOpen(FTemp.At16("app.desktop"), FTemp.Path16()));
    EXPECT_FALSE(ShellOpen(u"", u""));
    EXPECT_EQ(VolumeLabel(u""), u"");
}

} // namespace
