#include "base/profile/CR.ProfileLock.h"

#include "base/test/KT.ChildProcess.h"
#include "base/test/KT.TestSupport.h"
#include "base/test/KT.TestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;

// Another program on the same profile (see helpers/CR.Profile.Holder.cpp).
class TOtherProgram : public TChildProcess {
public:
    TOtherProgram(const char* Mode, const std::string& Root)
        : TChildProcess(CR_PROFILE_HOLDER, {Mode, Root}) {}
    // The lock file it holds, once it holds it; empty when it failed.
    std::string WaitHeld() {
        const std::string line = ReadLine();
        return line.rfind("ready ", 0) == 0 ? line.substr(6) : std::string();
    }
};

TEST(CRProfileLockNumbers, NextClientNumberIsTheSmallestFree) {
    struct TCase {
        std::vector<std::u16string> Files;
        int32_t Next;
    };
    const TCase cases[] = {
        {{}, 1},
        {{u"/l/Client (1).ulck", u"/l/Client (3).ulck"}, 2},
        {{u"/l/Client (2).ulck", u"/l/Client (1).ulck"}, 3},
        {{u"/l/Client (x).ulck", u"/l/Client (0).ulck", u"/l/Client ().ulck"}, 1},
        {{u"/l/client (1).ULCK", u"/l/CLIENT (2).ulck"}, 3},
        {{u"/l/Client (2).ulck"}, 1},
        {{u"/l/Other (1).ulck"}, 1},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TProfileLock::NextClientNumber(c.Files), c.Next);
}

class CRProfileLock : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FTree.Valid());
        FPaths.Init(FTree.At16("profile"), TFileSeg(u"Default"));
        FPaths.Materialize();
    }
    std::string LockFile(const std::string& Name) const {
        return FTree.At("profile/v6.1/Databases/Locks/" + Name);
    }
    std::set<std::string> LockFolder() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(FTree.At("profile/v6.1/Databases/Locks")))
            names.insert(entry.path().filename().string());
        return names;
    }
    std::shared_ptr<IProfileLock> NewLock() const { return NewProfileLock(FPaths); }

    TTestTempFolder FTree;
    std::string FRoot = FTree.At("profile");
    TcrProfilePaths FPaths;
};

TEST_F(CRProfileLock, RegistrationHoldsAClientFileUntilUnregistered) {
    auto lock = NewLock();
    TProfileLockError error = TProfileLockError::GateLocked;
    ASSERT_TRUE(lock->TryRegister(error, 0));
    EXPECT_EQ(error, TProfileLockError::None);
    EXPECT_TRUE(lock->GetIsRegistered());
    EXPECT_EQ(KTStr::ToUTF8(lock->GetSharedFile().Text()), LockFile("Client (1).ulck"));
    EXPECT_EQ(LockFolder(), (std::set<std::string>{"Client (1).ulck", "Protocol.elck"}));
    EXPECT_EQ(FTree.Read("profile/v6.1/Databases/Locks/Protocol.elck"), "\x01");

    fs::remove(LockFile("Protocol.elck")); // a second registration touches no file
    EXPECT_TRUE(lock->TryRegister(error, 0));
    EXPECT_FALSE(fs::exists(LockFile("Protocol.elck")));

    lock->Unregister();
    EXPECT_FALSE(lock->GetIsRegistered());
    EXPECT_TRUE(lock->GetSharedFile().Text().empty());
    EXPECT_FALSE(fs::exists(LockFile("Client (1).ulck")));
}

TEST_F(CRProfileLock, ClientsOfTwoProgramsTakeTheLowestFreeNumbers) {
    TOtherProgram other("open", FRoot);
    ASSERT_EQ(other.WaitHeld(), LockFile("Client (1).ulck"));
    FTree.Write("profile/v6.1/Databases/Locks/Client (2).ulck", ""); // left by a crashed program
    auto lock = NewLock();
    TProfileLockError error;
    ASSERT_TRUE(lock->TryRegister(error, 0));
    EXPECT_EQ(KTStr::ToUTF8(lock->GetSharedFile().Text()), LockFile("Client (2).ulck"));

    EXPECT_EQ(other.Finish(), 0);
    EXPECT_FALSE(fs::exists(LockFile("Client (1).ulck")));
    auto third = NewLock();
    ASSERT_TRUE(third->TryRegister(error, 0));
    EXPECT_EQ(KTStr::ToUTF8(third->GetSharedFile().Text()), LockFile("Client (1).ulck"));
}

TEST_F(CRProfileLock, AClientLeftByACrashIsRemovedAndItsNumberReused) {
    {
        TOtherProgram other("open", FRoot);
        ASSERT_FALSE(other.WaitHeld().empty());
        other.Kill();
    }
    EXPECT_TRUE(fs::exists(LockFile("Client (1).ulck")));
    auto lock = NewLock();
    TProfileLockError error;
    auto scope = lock->TryExclusive(TFilePath(), error, 0);
    ASSERT_NE(scope, nullptr) << static_cast<int>(error);
    EXPECT_FALSE(fs::exists(LockFile("Client (1).ulck")));
    scope.reset();
    ASSERT_TRUE(lock->TryRegister(error, 0));
    EXPECT_EQ(KTStr::ToUTF8(lock->GetSharedFile().Text()), LockFile("Client (1).ulck"));
}

TEST_F(CRProfileLock, ExclusiveUseIsRefusedWhileAnotherProgramIsRegistered) {
    TOtherProgram other("open", FRoot);
    const std::string otherClient = other.WaitHeld();
    ASSERT_FALSE(otherClient.empty());
    auto lock = NewLock();
    TProfileLockError error;
    ASSERT_TRUE(lock->TryRegister(error, 0));
    EXPECT_EQ(lock->TryExclusive(TFilePath(), error, 0), nullptr);
    EXPECT_EQ(error, TProfileLockError::InUse);

    auto scope = lock->TryExclusive(TFilePath(KTStr::FromUTF8(otherClient)), error, 0);
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(error, TProfileLockError::None);
    EXPECT_EQ(KTStr::ToUTF8(scope->GetLockFile().Text()), LockFile("Protocol.elck"));
    scope.reset();

    EXPECT_EQ(other.Finish(), 0);
    scope = lock->TryExclusive(TFilePath(), error, 0); // only this program is registered
    EXPECT_NE(scope, nullptr);
    scope.reset();
    EXPECT_TRUE(fs::exists(LockFile("Protocol.elck"))); // the gate file stays
}

TEST_F(CRProfileLock, NobodyRegistersWhileAnotherProgramHasExclusiveUse) {
    TOtherProgram other("exclusive", FRoot);
    ASSERT_EQ(other.WaitHeld(), LockFile("Protocol.elck"));
    auto lock = NewLock();
    TProfileLockError error;
    EXPECT_FALSE(lock->TryRegister(error, 100));
    EXPECT_EQ(error, TProfileLockError::GateLocked);
    EXPECT_EQ(lock->TryExclusive(TFilePath(), error, 0), nullptr);
    EXPECT_EQ(error, TProfileLockError::GateLocked);
    EXPECT_FALSE(lock->GetIsRegistered());

    EXPECT_EQ(other.Finish(), 0);
    EXPECT_TRUE(lock->TryRegister(error, 5000));
}

TEST_F(CRProfileLock, TheOptionsLockIsHeldByOneProgram) {
    TOtherProgram other("options", FRoot);
    ASSERT_EQ(other.WaitHeld(), LockFile("profile.lck"));
    auto lock = NewLock();
    TProfileLockError error;
    EXPECT_EQ(lock->TryOptions(error, 0), nullptr);
    EXPECT_EQ(error, TProfileLockError::OptionsLocked);
    // The options lock is independent of the gate.
    EXPECT_TRUE(lock->TryRegister(error, 0));

    EXPECT_EQ(other.Finish(), 0);
    EXPECT_FALSE(fs::exists(LockFile("profile.lck")));
    auto scope = lock->TryOptions(error, 0);
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(KTStr::ToUTF8(scope->GetLockFile().Text()), LockFile("profile.lck"));
    lock.reset(); // the scope keeps the lock alive
    EXPECT_TRUE(fs::exists(LockFile("profile.lck")));
    scope.reset();
    EXPECT_FALSE(fs::exists(LockFile("profile.lck")));
}

TEST_F(CRProfileLock, GateGetsItsProtocolByteWithoutLosingTheRest) {
    const std::string gate = "profile/v6.1/Databases/Locks/Protocol.elck";
    for (const auto& [before, after] : std::vector<std::pair<std::string, std::string>>{
             {"", "\x01"}, {"\x05rest", "\x01rest"}, {"\x01rest", "\x01rest"}}) {
        FTree.Write(gate, before);
        TLogCapture log;
        TGateFileLockMutex mutex(KTStr::FromUTF8(FTree.At(gate)));
        ASSERT_TRUE(mutex.Lock(0));
        ASSERT_TRUE(mutex.Lock(0)); // re-entry
        mutex.Unlock();
        mutex.Unlock();
        mutex.Dispose();
        EXPECT_EQ(FTree.Read(gate), after);
        EXPECT_TRUE(log.Entries().empty());
    }
}

} // namespace
