#include "base/core/KT.SysUtils.h"
#include "base/core/KT.Utf8.h"
#include "base/io/KT.PlatformFiles.h"

#include "base/test/KT.ChildProcess.h"
#include "base/test/KT.TestTempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class KTPlatformFiles : public TTempFolderTest {};

// ---- lock files ----

TEST_F(KTPlatformFiles, SharedOpensCoexistAndExcludeTheExclusiveOne) {
    const std::u16string path = At16("a.lck");
    const int first = OpenLockFileShared(path);
    const int second = OpenLockFileShared(path);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(OpenLockFileExclusive(path), InvalidHandleValue);
    EXPECT_TRUE(IsFileLocked(path));
    close(first);
    close(second);
    const int exclusive = OpenLockFileExclusive(path);
    ASSERT_GE(exclusive, 0);
    EXPECT_EQ(OpenLockFileShared(path), InvalidHandleValue);
    EXPECT_EQ(OpenLockFileExclusive(path), InvalidHandleValue);
    EXPECT_TRUE(IsFileLocked(path));
    close(exclusive);
    EXPECT_FALSE(IsFileLocked(path));
}

TEST_F(KTPlatformFiles, LockOpensCreateMissingFilesButNotFolders) {
    const int fd = OpenLockFileExclusive(At16("new.lck"));
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(std::filesystem::exists(At("new.lck")));
    close(fd);
    EXPECT_EQ(OpenLockFileExclusive(At16("missing/x.lck")), InvalidHandleValue);
    EXPECT_EQ(OpenLockFileShared(At16("missing/x.lck")), InvalidHandleValue);
    EXPECT_EQ(OpenLockFileShared(u""), InvalidHandleValue);
}

TEST_F(KTPlatformFiles, IsFileLockedIsFalseForMissingAndUnlockedFiles) {
    EXPECT_FALSE(IsFileLocked(At16("missing")));
    Write(At("plain"), "x");
    EXPECT_FALSE(IsFileLocked(At16("plain")));
    // A plain open holds no lock.
    const int fd = open(At("plain").c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_FALSE(IsFileLocked(At16("plain")));
    close(fd);
}

TEST_F(KTPlatformFiles, LastReleaseDeletesTheLockFile) {
    const std::u16string path = At16("r.lck");
    const int first = OpenLockFileShared(path);
    const int second = OpenLockFileShared(path);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_FALSE(CloseAndDeleteLockFile(first, path));
    EXPECT_TRUE(std::filesystem::exists(At("r.lck")));
    EXPECT_TRUE(CloseAndDeleteLockFile(second, path));
    EXPECT_FALSE(std::filesystem::exists(At("r.lck")));
    EXPECT_FALSE(CloseAndDeleteLockFile(InvalidHandleValue, path));
}

TEST_F(KTPlatformFiles, ExclusiveReleaseDeletesWhileNobodyElseHoldsIt) {
    const std::u16string path = At16("x.lck");
    const int fd = OpenLockFileExclusive(path);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(CloseAndDeleteLockFile(fd, path));
    EXPECT_FALSE(std::filesystem::exists(At("x.lck")));
}

// Waits at most TimeoutMS for one byte on Fd.
bool AwaitByte(int Fd, int TimeoutMS) {
    pollfd entry{Fd, POLLIN, 0};
    char byte = 0;
    return poll(&entry, 1, TimeoutMS) == 1 && read(Fd, &byte, 1) == 1;
}

TEST_F(KTPlatformFiles, AnotherProcessesLockIsSeenAndVanishesWithIt) {
    const std::string path = At("p.lck");
    int ready[2];
    int finish[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(finish, O_CLOEXEC), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls here: hold a write lock, report, wait, then die without unlocking.
        const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0666);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        const bool locked = fd >= 0 && fcntl(fd, F_OFD_SETLK, &lock) == 0;
        if (locked && write(ready[1], "r", 1) == 1)
            AwaitByte(finish[0], 10000);
        _exit(0);
    }
    close(ready[1]);
    close(finish[0]);
    const bool childReady = AwaitByte(ready[0], 10000);
    EXPECT_TRUE(childReady);
    if (childReady) {
        EXPECT_TRUE(IsFileLocked(KTStr::FromUTF8(path)));
        EXPECT_EQ(OpenLockFileShared(KTStr::FromUTF8(path)), InvalidHandleValue);
    }
    EXPECT_EQ(write(finish[1], "f", 1), 1);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    close(ready[0]);
    close(finish[1]);
    EXPECT_FALSE(IsFileLocked(KTStr::FromUTF8(path)));
    const int fd = OpenLockFileExclusive(KTStr::FromUTF8(path));
    EXPECT_GE(fd, 0);
    close(fd);
}

// ---- flush, times, attributes ----

// The record locks SQLite takes belong to the process and go with any close of the file: the
// descriptor probe ends them while their connection still counts on them.
TEST_F(KTPlatformFiles, LockTableProbeKeepsTheProcesssOwnRecordLocks) {
    const std::string path = At("db");
    std::ofstream(path) << "data";
    for (const bool lockTable : {false, true}) {
        const int fd = open(path.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        ASSERT_EQ(fcntl(fd, F_SETLK, &lock), 0);
        ASSERT_TRUE(OtherProcessSeesALock(path));
        if (lockTable) {
            EXPECT_TRUE(HasFileLocks(KTStr::FromUTF8(path)));
            EXPECT_TRUE(OtherProcessSeesALock(path)) << "the probe dropped the lock";
        } else {
            EXPECT_TRUE(IsFileLocked(KTStr::FromUTF8(path)));
            EXPECT_FALSE(OtherProcessSeesALock(path)) << "the descriptor probe's known fault is gone";
        }
        close(fd);
    }
    EXPECT_FALSE(HasFileLocks(KTStr::FromUTF8(path)));
    EXPECT_FALSE(HasFileLocks(At16("missing")));
    EXPECT_FALSE(HasFileLocks(u""));
}

TEST_F(KTPlatformFiles, LockTableProbeSeesOFDLocksAndFlockLocks) {
    const std::string path = At("locked");
    std::ofstream(path) << "data";
    const int ofd = OpenLockFileShared(KTStr::FromUTF8(path));
    ASSERT_GE(ofd, 0);
    EXPECT_TRUE(HasFileLocks(KTStr::FromUTF8(path)));
    close(ofd);
    EXPECT_FALSE(HasFileLocks(KTStr::FromUTF8(path)));
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_EQ(flock(fd, LOCK_SH), 0);
    EXPECT_TRUE(HasFileLocks(KTStr::FromUTF8(path)));
    close(fd);
    EXPECT_FALSE(HasFileLocks(KTStr::FromUTF8(path)));
}

TEST_F(KTPlatformFiles, FlushFileHandleFlushesFilesAndPipesAndRaisesForBadHandles) {
    Write(At("f"), "data");
    const int fd = open(At("f").c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_NO_THROW(FlushFileHandle(fd));
    close(fd);
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    EXPECT_NO_THROW(FlushFileHandle(ends[1]));
    close(ends[0]);
    close(ends[1]);
    try {
        FlushFileHandle(-1);
        ADD_FAILURE() << "no exception";
    } catch (const EOSError& E) {
        EXPECT_EQ(E.ErrorCode(), EBADF);
    }
}

TEST_F(KTPlatformFiles, LastWriteTimeIsInFileTicksSince1601) {
    Write(At("t"), "x");
    // 2020-01-01 00:00:00.5 UTC.
    const timespec times[2] = {{1577836800, 500000000}, {1577836800, 500000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, At("t").c_str(), times, 0), 0);
    int64_t ticks = -1;
    EXPECT_TRUE(TryGetLastWriteTime(At16("t"), ticks));
    EXPECT_EQ(ticks, 116444736000000000 + 1577836800LL * 10000000 + 5000000);
    EXPECT_FALSE(TryGetLastWriteTime(At16("missing"), ticks));
    EXPECT_EQ(ticks, 0);
}

TEST_F(KTPlatformFiles, HiddenFilesAreDotNamesOrListedInTheFolder) {
    Write(At(".dot"), "x");
    Write(At("plain"), "x");
    EXPECT_TRUE(IsHiddenFile(At16(".dot")));
    EXPECT_FALSE(IsHiddenFile(At16("plain")));
    EXPECT_FALSE(IsHiddenFile(At16("missing")));
    EXPECT_FALSE(IsHiddenFile(At16(".missing")));

    EXPECT_TRUE(SetHiddenAttribute(At16("plain"), true));
    EXPECT_TRUE(IsHiddenFile(At16("plain")));
    EXPECT_EQ(Read(At(".hidden")), "plain\n");
    EXPECT_TRUE(SetHiddenAttribute(At16("plain"), true));
    EXPECT_EQ(Read(At(".hidden")), "plain\n");
    // The last hidden name gone, the list goes too.
    EXPECT_TRUE(SetHiddenAttribute(At16("plain"), false));
    EXPECT_FALSE(IsHiddenFile(At16("plain")));
    EXPECT_FALSE(std::filesystem::exists(At(".hidden")));

    // A dot name cannot be shown without a rename.
    EXPECT_TRUE(SetHiddenAttribute(At16(".dot"), true));
    EXPECT_FALSE(SetHiddenAttribute(At16(".dot"), false));
    EXPECT_FALSE(SetHiddenAttribute(At16("missing"), true));
}

TEST_F(KTPlatformFiles, ShowingOneNameKeepsTheOtherLinesOfTheList) {
    Write(At("a"), "x");
    Write(At("b"), "x");
    Write(At(".hidden"), "other\r\nb\r\n");
    EXPECT_TRUE(IsHiddenFile(At16("b")));
    EXPECT_TRUE(SetHiddenAttribute(At16("a"), true));
    EXPECT_TRUE(SetHiddenAttribute(At16("b"), false));
    EXPECT_EQ(Read(At(".hidden")), "other\r\na\n");
    EXPECT_EQ(EntryCount(), 3u); // no temporary file left beside the list
}

TEST_F(KTPlatformFiles, SystemFilesAreTheSpecialOnes) {
    Write(At("f"), "x");
    ASSERT_EQ(mkfifo(At("fifo").c_str(), 0600), 0);
    EXPECT_FALSE(IsSystemFile(At16("f")));
    EXPECT_FALSE(IsSystemFile(KTStr::FromUTF8(FFolder)));
    EXPECT_TRUE(IsSystemFile(At16("fifo")));
    EXPECT_TRUE(IsSystemFile(u"/dev/null"));
    EXPECT_FALSE(IsSystemFile(At16("missing")));
}

TEST_F(KTPlatformFiles, FolderCaseSensitivity) {
    EXPECT_EQ(GetFolderCaseSensitivity(At16("missing")), TFolderCaseSensitivity::Unknown);
    EXPECT_EQ(GetFolderCaseSensitivity(u""), TFolderCaseSensitivity::Unknown);
    // The test folder lies on an ordinary Linux file system.
    EXPECT_EQ(GetFolderCaseSensitivity(KTStr::FromUTF8(FFolder)), TFolderCaseSensitivity::CaseSensitive);
}

// ---- whole-file replacement ----

TEST_F(KTPlatformFiles, ReplaceFileCommitsOverTheTargetKeepingItsMode) {
    Write(At("t"), "old");
    ASSERT_EQ(chmod(At("t").c_str(), 0640), 0);
    TReplaceFile file;
    ASSERT_TRUE(file.Open(At16("t")));
    ASSERT_EQ(write(file.Handle(), "new", 3), 3);
    EXPECT_EQ(Read(At("t")), "old"); // readers see the old file until the commit
    EXPECT_EQ(EntryCount(), 2u);
    EXPECT_TRUE(file.Commit());
    EXPECT_FALSE(file.Active());
    EXPECT_EQ(Read(At("t")), "new");
    struct stat info {};
    ASSERT_EQ(stat(At("t").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(KTPlatformFiles, ReplaceFileAbandonedOrDestroyedLeavesTheTarget) {
    Write(At("t"), "old");
    {
        TReplaceFile file;
        ASSERT_TRUE(file.Open(At16("t")));
        ASSERT_EQ(write(file.Handle(), "new", 3), 3);
    }
    TReplaceFile file;
    ASSERT_TRUE(file.Open(At16("t")));
    file.Abandon();
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(Read(At("t")), "old");
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(KTPlatformFiles, ReplaceFileWritesThroughSymbolicLinks) {
    Write(At("real"), "old");
    ASSERT_EQ(symlink("real", At("link").c_str()), 0);
    TReplaceFile file;
    ASSERT_TRUE(file.Open(At16("link")));
    ASSERT_EQ(write(file.Handle(), "new", 3), 3);
    ASSERT_TRUE(file.Commit());
    EXPECT_TRUE(std::filesystem::is_symlink(At("link")));
    EXPECT_EQ(Read(At("real")), "new");
}

TEST_F(KTPlatformFiles, ReplaceFileRefusesFoldersMissingFoldersAndReadOnlyTargets) {
    TReplaceFile file;
    ASSERT_EQ(mkdir(At("dir").c_str(), 0700), 0);
    EXPECT_FALSE(file.Open(At16("dir")));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_FALSE(file.Open(At16("missing/t")));
    EXPECT_EQ(errno, ENOENT);
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write read-only files";
    Write(At("ro"), "x");
    ASSERT_EQ(chmod(At("ro").c_str(), 0444), 0);
    EXPECT_FALSE(file.Open(At16("ro")));
    EXPECT_EQ(errno, EACCES);
}

} // namespace
