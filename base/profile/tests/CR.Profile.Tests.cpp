#include "base/profile/CR.Profile.h"

#include "base/test/KT.ChildProcess.h"
#include "base/test/KT.TestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

class CRProfile : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FTree.Valid()); }
    std::shared_ptr<IProfile> Make(const std::u16string& Root,
                                   const std::u16string& Options = u"Default") const {
        return NewProfile({TcrUId::New(), TFileSeg(u"Main"), TFilePath(Root), TFileSeg(Options)});
    }
    std::string LockFile(const std::string& Name) const {
        return FTree.At("data/v6.1/Databases/Locks/" + Name);
    }

    TTestTempFolder FTree;
};

TEST_F(CRProfile, OpeningMakesTheFoldersAndRegisters) {
    auto profile = Make(FTree.At16("data"));
    EXPECT_EQ(profile->GetName(), u"Main");
    EXPECT_FALSE(profile->GetIsOpen());
    TProfileLockError error = TProfileLockError::InUse;
    ASSERT_EQ(profile->TryOpen(error), TProfileOpenResult::Success);
    EXPECT_EQ(error, TProfileLockError::None);
    EXPECT_TRUE(profile->GetIsOpen());
    for (const char* folder : {"data/Default", "data/v6.1/Options/Default.cro/Data", "data/Resources/Themes"})
        EXPECT_TRUE(FTree.Exists(folder)) << folder;
    EXPECT_TRUE(fs::exists(LockFile("Client (1).ulck")));
    EXPECT_EQ(profile->GetTokens()->FromTokenized(u"<themes>a.crt").Text(),
              FTree.At16("data/Resources/Themes/a.crt"));

    profile->Close();
    EXPECT_FALSE(profile->GetIsOpen());
    EXPECT_FALSE(fs::exists(LockFile("Client (1).ulck")));
    EXPECT_TRUE(profile->TryOpen());
    profile.reset(); // disposal closes
    EXPECT_FALSE(fs::exists(LockFile("Client (1).ulck")));
}

TEST_F(CRProfile, UnusableReferencesAreRefusedBeforeAnyFolderIsMade) {
    FTree.Write("plain-file", "not a folder");
    struct TCase {
        std::u16string Root;
        std::u16string Options;
        TProfileOpenResult Result;
    };
    const TCase cases[] = {
        {u"", u"Default", TProfileOpenResult::NoDataRoot},
        {u"  ", u"Default", TProfileOpenResult::NoDataRoot},
        {FTree.At16("data"), u"", TProfileOpenResult::NoOptions},
        // An options name from a reference file never leads out of the profile's folders.
        {FTree.At16("data"), u"../../escape", TProfileOpenResult::NoOptions},
        {FTree.At16("data"), u"..", TProfileOpenResult::NoOptions},
        {FTree.At16("plain-file"), u"Default", TProfileOpenResult::AccessDenied},
    };
    for (const TCase& c : cases) {
        TProfileLockError error;
        EXPECT_EQ(Make(c.Root, c.Options)->TryOpen(error), c.Result) << KTStr::ToUTF8(c.Root);
        EXPECT_EQ(error, TProfileLockError::None);
    }
    EXPECT_FALSE(FTree.Exists("data"));
}

TEST_F(CRProfile, TwoProgramsShareAProfileButNeitherGetsExclusiveUse) {
    TChildProcess other(CR_PROFILE_HOLDER, {"open", FTree.At("data")});
    ASSERT_EQ(other.ReadLine(), "ready " + LockFile("Client (1).ulck"));
    auto profile = Make(FTree.At16("data"));
    ASSERT_TRUE(profile->TryOpen());
    EXPECT_EQ(KTStr::ToUTF8(profile->GetLock()->GetSharedFile().Text()), LockFile("Client (2).ulck"));
    TProfileLockError error;
    EXPECT_EQ(profile->GetLock()->TryExclusive(TFilePath(), error, 0), nullptr);
    EXPECT_EQ(error, TProfileLockError::InUse);

    // A third program cannot have it exclusively either, while this one is registered.
    TChildProcess third(CR_PROFILE_HOLDER, {"exclusive", FTree.At("data")});
    EXPECT_EQ(third.ReadLine(), "failed " + std::to_string(static_cast<int>(TProfileLockError::InUse)));

    EXPECT_EQ(other.Finish(), 0);
    EXPECT_NE(profile->GetLock()->TryExclusive(TFilePath(), error, 0), nullptr);
}

} // namespace
