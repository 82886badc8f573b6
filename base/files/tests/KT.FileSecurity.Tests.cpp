#include "base/files/KT.FileSecurity.h"

#include "base/test/KT.TestTempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// The umask for one scope (tests only: it is process-wide).
class TUmaskScope {
public:
    explicit TUmaskScope(mode_t Mask) : FOld(umask(Mask)) {}
    ~TUmaskScope() { umask(FOld); }
    TUmaskScope(const TUmaskScope&) = delete;
    TUmaskScope& operator=(const TUmaskScope&) = delete;

private:
    mode_t FOld;
};

mode_t ModeOf(const std::string& Path) {
    struct stat info {};
    return stat(Path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class FileSecurity : public TTempFolderTest {
protected:
    std::string MakeFile(const std::string& Name, mode_t Mode) {
        const std::string path = At(Name);
        Write(path, "x");
        chmod(path.c_str(), Mode);
        return path;
    }
};

} // namespace

TEST_F(FileSecurity, GrantGivesOthersOnlyTheReadRightTheUmaskAllows) {
    struct TCase {
        mode_t Umask;
        TFileTrustee Trustee;
        mode_t Before;
        mode_t After;
    };
    const TCase cases[] = {
        {022, TFileTrustee::Users, 0600, 0640},    {022, TFileTrustee::Everyone, 0600, 0604},
        {027, TFileTrustee::Everyone, 0600, 0600}, {077, TFileTrustee::Users, 0700, 0700},
        {022, TFileTrustee::Users, 0700, 0740},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << "umask " << c.Umask << " mode " << c.Before);
        const std::string file = MakeFile("f", c.Before);
        TUmaskScope mask(c.Umask);
        EXPECT_TRUE(GrantFileAccess(KTStr::FromUTF8(file), c.Trustee, AllFileAccessRights));
        EXPECT_EQ(ModeOf(file), c.After);
    }
    TUmaskScope open(0);
    const std::string file = MakeFile("g", 0600);
    EXPECT_TRUE(
        GrantFileAccess(KTStr::FromUTF8(file), TFileTrustee::Users,
                        {TFileAccessRight::Write, TFileAccessRight::Execute, TFileAccessRight::Delete}));
    EXPECT_EQ(ModeOf(file), 0600u);
}

TEST_F(FileSecurity, GrantFailsForUnknownTrusteeAndMissingPath) {
    const std::string file = MakeFile("f", 0600);
    errno = 0;
    EXPECT_FALSE(GrantFileAccess(KTStr::FromUTF8(file), static_cast<TFileTrustee>(7), AllFileAccessRights));
    EXPECT_EQ(errno, EINVAL);
    EXPECT_FALSE(GrantFileAccess(At16("missing"), TFileTrustee::Users, AllFileAccessRights));
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(FileSecurity, HasFileAccessChecksEveryRightAsked) {
    const std::u16string file = KTStr::FromUTF8(MakeFile("f", 0600));
    EXPECT_TRUE(HasFileAccess(file, {TFileAccessRight::Read, TFileAccessRight::Write}));
    EXPECT_TRUE(HasFileAccess(file, TFileAccessRight::Delete));
    EXPECT_FALSE(HasFileAccess(file, {TFileAccessRight::Read, TFileAccessRight::Execute}));
    EXPECT_FALSE(HasFileAccess(At16("missing"), TFileAccessRight::Read));
    EXPECT_TRUE(HasFileAccess(KTStr::FromUTF8(MakeFile("x", 0700)), TFileAccessRight::Execute));

    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser passes the read, write and delete checks";
    EXPECT_FALSE(HasFileAccess(KTStr::FromUTF8(MakeFile("r", 0400)), TFileAccessRight::Write));
    FTemp.MakeFolder("locked");
    const std::string inside = MakeFile("locked/f", 0600);
    chmod(At("locked").c_str(), 0500);
    EXPECT_TRUE(HasFileAccess(KTStr::FromUTF8(inside), TFileAccessRight::Write));
    EXPECT_FALSE(HasFileAccess(KTStr::FromUTF8(inside), TFileAccessRight::Delete));
}
