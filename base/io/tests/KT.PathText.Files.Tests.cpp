#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Utf8.h"
#include "base/io/KT.PathText.Files.h"

#include "base/core/KT.PathText.h"
#include "base/test/KT.TestTempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using enum TPathEncoding;

std::string U8(std::u16string_view Text) {
    return KTStr::ToUTF8(Text);
}

// A temporary folder for the file tests, removed with everything in it.
class KTPathTextFiles : public TTempFolderTest {};

TEST_F(KTPathTextFiles, MoveReplacesAReadOnlyTarget) {
    Write(At("src"), "new");
    Write(At("dst"), "old");
    chmod(At("dst").c_str(), 0444);
    EXPECT_TRUE(MoveFileReplace(At16("src"), At16("dst")));
    EXPECT_EQ(Read(At("dst")), "new");
    EXPECT_FALSE(std::filesystem::exists(At("src")));
}

TEST_F(KTPathTextFiles, MoveFailuresAnswerFalseWithErrno) {
    errno = 0;
    EXPECT_FALSE(MoveFileReplaceEx(At16("missing"), At16("dst"), true));
    EXPECT_EQ(errno, ENOENT);
    Write(At("src"), "x");
    std::filesystem::create_directory(At("folder"));
    EXPECT_FALSE(MoveFileReplace(At16("src"), At16("folder")));
    EXPECT_EQ(Read(At("src")), "x");
}

TEST_F(KTPathTextFiles, CopyMoveKeepsDataModeAndTimeAndLeavesNoTemporaryFile) {
    std::string data(200000, 'x');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>('a' + i % 26);
    Write(At("src"), data);
    chmod(At("src").c_str(), 0640);
    const struct timespec times[2] = {{1000000000, 0}, {1200000000, 500}};
    utimensat(AT_FDCWD, At("src").c_str(), times, 0);
    Write(At("dst"), "old");

    ASSERT_TRUE(KTPathTextDetail::MoveByCopy(At("src"), At("dst")));
    EXPECT_EQ(Read(At("dst")), data);
    EXPECT_FALSE(std::filesystem::exists(At("src")));
    struct stat info {};
    ASSERT_EQ(stat(At("dst").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(info.st_mtim.tv_sec, 1200000000);
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(KTPathTextFiles, CopyMoveRefusesFoldersAndCleansUpOnFailure) {
    std::filesystem::create_directory(At("folder"));
    errno = 0;
    EXPECT_FALSE(KTPathTextDetail::MoveByCopy(At("folder"), At("dst")));
    EXPECT_EQ(errno, EXDEV);
    Write(At("src"), "x");
    errno = 0;
    EXPECT_FALSE(KTPathTextDetail::MoveByCopy(At("src"), At("no-such-folder/dst")));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(Read(At("src")), "x");
    EXPECT_EQ(EntryCount(), 2u);
}

TEST_F(KTPathTextFiles, MovesAcrossFileSystemsOnlyWhenCopyIsAllowed) {
    struct stat here {
    }, shm{};
    if (stat(FFolder.c_str(), &here) != 0 || stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev ||
        access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable file system";
    std::string far = "/dev/shm/kt-pathtext-XXXXXX";
    ASSERT_NE(mkdtemp(far.data()), nullptr);
    Write(At("src"), "data");
    const std::u16string target = KTStr::FromUTF8(far + "/dst");
    errno = 0;
    EXPECT_FALSE(MoveFileReplaceEx(At16("src"), target, false));
    EXPECT_EQ(errno, EXDEV);
    EXPECT_TRUE(MoveFileReplaceEx(At16("src"), target, true));
    EXPECT_EQ(Read(far + "/dst"), "data");
    EXPECT_FALSE(std::filesystem::exists(At("src")));
    std::filesystem::remove_all(far);
}

TEST_F(KTPathTextFiles, DeleteFileProcDeletesFilesOnly) {
    Write(At("f"), "x");
    EXPECT_TRUE(DeleteFileProc(At16("f")));
    EXPECT_FALSE(DeleteFileProc(At16("f")));
    std::filesystem::create_directory(At("folder"));
    EXPECT_FALSE(DeleteFileProc(At16("folder")));
    DoNothing();
    CloseHandleProc(-1);
}

} // namespace
