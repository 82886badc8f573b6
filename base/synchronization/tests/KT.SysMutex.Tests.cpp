#include "base/core/KT.Utf8.h"
#include "base/synchronization/KT.SysMutex.h"
#include "base/test/KT.TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Mutex names are machine-wide: the process id keeps concurrent test runs apart.
std::u16string Unique(std::u16string_view Name) {
    return std::u16string(Name) + u"." + KTStr::FromUTF8(std::to_string(getpid()));
}

// Every test gets its own runtime folder, inherited by the helper processes it starts.
class KTSysMutexLock : public testing::Test {
protected:
    void SetUp() override {
        if (const char* old = getenv("XDG_RUNTIME_DIR"))
            FOldRuntime = old;
        char pattern[] = "/tmp/kt-sysmutex-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        FFolder = pattern;
        setenv("XDG_RUNTIME_DIR", FFolder.c_str(), 1);
    }
    void TearDown() override {
        if (FOldRuntime.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", FOldRuntime.c_str(), 1);
        std::error_code ignored;
        fs::remove_all(FFolder, ignored);
    }

    std::set<std::string> FolderEntries() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(FFolder))
            names.insert(entry.path().filename().string());
        return names;
    }

    std::string FFolder;
    std::string FOldRuntime;
};

// The helper process: locks or creates a mutex, reports "ready", ends when told to.
class THolder {
public:
    THolder(const std::u16string& Name, const char* Mode) {
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        const std::string name = KTStr::ToUTF8(Name);
        char* argv[] = {const_cast<char*>(KT_SYSMUTEX_HOLDER), const_cast<char*>(name.c_str()),
                        const_cast<char*>(Mode), nullptr};
        if (posix_spawn(&FPid, KT_SYSMUTEX_HOLDER, &actions, nullptr, argv, environ) != 0)
            FPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        FIn = toChild[1];
        FOut = fromChild[0];
    }
    ~THolder() {
        if (FPid > 0) {
            kill(FPid, SIGKILL);
            Reap();
        }
        close(FIn);
        close(FOut);
    }

    // True once the helper printed "ready" within the time.
    bool WaitReady(int TimeoutMS = 10000) {
        pollfd fd{FOut, POLLIN, 0};
        char text[16] = {};
        return FPid > 0 && poll(&fd, 1, TimeoutMS) == 1 && read(FOut, text, sizeof text - 1) > 0 &&
               std::string(text).rfind("ready", 0) == 0;
    }
    // Lets the helper unlock and end; its exit code.
    int Finish() {
        (void)!write(FIn, "\n", 1);
        return Reap();
    }
    void Kill() {
        kill(FPid, SIGKILL);
        Reap();
    }

private:
    int Reap() {
        int status = -1;
        for (int i = 0; i < 1000 && FPid > 0; ++i) {
            if (waitpid(FPid, &status, WNOHANG) == FPid) {
                FPid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    pid_t FPid = -1;
    int FIn = -1;
    int FOut = -1;
};

bool LockElsewhere(const std::shared_ptr<IktMutex>& Mutex, int32_t WaitTime) {
    bool locked = false;
    std::thread([&] {
        locked = Mutex->Lock(WaitTime);
        if (locked)
            Mutex->UnLock(false);
    }).join();
    return locked;
}

TEST_F(KTSysMutexLock, EveryLockOfTheOwnerNeedsItsUnlock) {
    auto mutex = TktMutex::Create(Unique(u"KTSysMutex.Levels"));
    ASSERT_NE(mutex, nullptr);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(mutex->Lock(0));
    mutex->UnLock(false);
    mutex->UnLock(false);
    EXPECT_FALSE(LockElsewhere(mutex, 0));
    mutex->UnLock(false);
    EXPECT_TRUE(LockElsewhere(mutex, 0));

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(TktMutex::Lock(mutex, 0));
    mutex->UnLock(true);
    EXPECT_TRUE(LockElsewhere(mutex, 0));
}

TEST_F(KTSysMutexLock, UnlockByAThreadThatDoesNotOwnItChangesNothing) {
    auto mutex = TktMutex::Create(Unique(u"KTSysMutex.Foreign"));
    ASSERT_TRUE(mutex->Lock(0));
    std::thread([&] {
        mutex->UnLock(true);
        TktMutex::UnLock(mutex);
    }).join();
    EXPECT_FALSE(LockElsewhere(mutex, 20));
    mutex->UnLock(false);
    EXPECT_TRUE(LockElsewhere(mutex, 1000));
}

TEST_F(KTSysMutexLock, NilMutexClassOperations) {
    std::shared_ptr<IktMutex> none;
    EXPECT_FALSE(TktMutex::Lock(none, 0));
    TktMutex::UnLock(none);
}

TEST_F(KTSysMutexLock, NameExistsWhileAnObjectHoldsItOpen) {
    const std::u16string name = Unique(u"KTSysMutex.Exists");
    EXPECT_EQ(TktMutex::Open(name), nullptr);
    auto first = TktMutex::Create(name);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->GetAlreadyExisted());
    auto second = TktMutex::Create(name);
    EXPECT_TRUE(second->GetAlreadyExisted());
    auto opened = TktMutex::Open(name);
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->GetAlreadyExisted());
    first.reset();
    second.reset();
    opened.reset();
    EXPECT_EQ(TktMutex::Open(name), nullptr);
}

TEST_F(KTSysMutexLock, ObjectsOfOneNameShareOneThreadOwnedMutex) {
    auto first = TktMutex::Create(Unique(u"KTSysMutex.Shared"));
    auto second = TktMutex::Create(Unique(u"KTSysMutex.Shared"));
    ASSERT_TRUE(first->Lock(0));
    ASSERT_TRUE(second->Lock(0)); // the same thread owns the system mutex already
    first->UnLock(false);
    EXPECT_FALSE(LockElsewhere(first, 0));
    second->UnLock(false);
    EXPECT_TRUE(LockElsewhere(first, 0));
}

TEST_F(KTSysMutexLock, LockByNameAnswersNilWhileAnotherThreadOwnsIt) {
    auto owner = TktMutex::Lock(Unique(u"KTSysMutex.ByName"), 0);
    ASSERT_NE(owner, nullptr);
    std::shared_ptr<IktMutex> other = owner;
    std::thread([&] { other = TktMutex::Lock(Unique(u"KTSysMutex.ByName"), 10); }).join();
    EXPECT_EQ(other, nullptr);
}

TEST_F(KTSysMutexLock, UnnamedMutexBelongsToItsObjectAlone) {
    auto mutex = TktMutex::Create(u"");
    ASSERT_NE(mutex, nullptr);
    EXPECT_FALSE(mutex->GetAlreadyExisted());
    EXPECT_FALSE(TktMutex::Create(u"")->GetAlreadyExisted());
    EXPECT_EQ(TktMutex::Open(u""), nullptr);
    ASSERT_TRUE(mutex->Lock(0));
    EXPECT_FALSE(LockElsewhere(mutex, 0));
    mutex->UnLock(false);
}

TEST_F(KTSysMutexLock, NamesNeverLeaveTheFolderNorShareAFile) {
    const std::u16string names[] = {u"..",      u".",    u"../escape",   u"a/b",
                                    u"a%002Fb", u"/abs", u"Stra\u00dfe", u" "};
    std::vector<std::shared_ptr<IktMutex>> mutexes;
    for (const auto& name : names) {
        mutexes.push_back(TktMutex::Create(name));
        ASSERT_NE(mutexes.back(), nullptr) << KTStr::ToUTF8(name);
        EXPECT_FALSE(mutexes.back()->GetAlreadyExisted()) << KTStr::ToUTF8(name);
    }
    const auto entries = FolderEntries();
    EXPECT_EQ(entries.size(), std::size(names));
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.rfind("kt-mutex-", 0), 0u) << entry;
        EXPECT_EQ(entry.find('/'), std::string::npos) << entry;
    }
    EXPECT_FALSE(fs::exists(fs::path(FFolder).parent_path() / "escape"));
    EXPECT_EQ(TktMutex::Create(std::u16string(300, u'x')), nullptr);
}

TEST_F(KTSysMutexLock, FolderFallsBackToAPrivateFolderNamedWithTheUserId) {
    EXPECT_EQ(KTSysMutex::LockFolder(), FFolder);
    chmod(FFolder.c_str(), 0777); // others could plant files: not used
    const std::string fallback = "/tmp/cantorellia-" + std::to_string(geteuid());
    EXPECT_EQ(KTSysMutex::LockFolder(), fallback);
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(KTSysMutex::LockFolder(), fallback);
    struct stat info {};
    ASSERT_EQ(stat(fallback.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(KTSysMutexLock, AnotherProcessOwnsItUntilItUnlocks) {
    const std::u16string name = Unique(u"KTSysMutex.TwoProcesses");
    THolder holder(name, "lock");
    ASSERT_TRUE(holder.WaitReady());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(TktMutex::Lock(name, 0), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)); // no hidden wait
    auto mutex = TktMutex::Create(name);
    ASSERT_NE(mutex, nullptr);
    EXPECT_TRUE(mutex->GetAlreadyExisted());
    EXPECT_NE(TktMutex::Open(name), nullptr);
    EXPECT_FALSE(mutex->Lock(30));

    TLogCapture log;
    EXPECT_EQ(holder.Finish(), 0);
    EXPECT_TRUE(mutex->Lock(5000));
    mutex->UnLock(false);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(KTSysMutexLock, NameCreatedByAnotherProcessAlreadyExists) {
    const std::u16string name = Unique(u"KTSysMutex.CreatedElsewhere");
    THolder holder(name, "create");
    ASSERT_TRUE(holder.WaitReady());
    auto mutex = TktMutex::Create(name);
    ASSERT_NE(mutex, nullptr);
    EXPECT_TRUE(mutex->GetAlreadyExisted());
    EXPECT_TRUE(mutex->Lock(0)); // created, not owned
    mutex->UnLock(false);
    EXPECT_EQ(holder.Finish(), 0);
}

TEST_F(KTSysMutexLock, DeadOwnerProcessLeavesItAbandonedAndTheNextWaitOwnsIt) {
    const std::u16string name = Unique(u"KTSysMutex.Abandoned");
    THolder holder(name, "lock");
    ASSERT_TRUE(holder.WaitReady());
    auto mutex = TktMutex::Create(name);
    EXPECT_FALSE(mutex->Lock(0));
    holder.Kill();

    TLogCapture log;
    ASSERT_TRUE(mutex->Lock(5000));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].Level, TLogSeverity::Warning);
    EXPECT_NE(log.Texts()[0].find(u"was abandoned by its owner"), std::u16string::npos);
    // A proper release clears the mark: the next owner gets it quietly.
    mutex->UnLock(false);
    EXPECT_TRUE(LockElsewhere(mutex, 1000));
    EXPECT_EQ(log.Entries().size(), 1u);
}

TEST_F(KTSysMutexLock, ThreadThatEndsWhileOwningAbandonsIt) {
    auto mutex = TktMutex::Create(Unique(u"KTSysMutex.ThreadEnds"));
    std::thread([&] { ASSERT_TRUE(mutex->Lock(0)); }).join();
    TLogCapture log;
    EXPECT_TRUE(mutex->Lock(1000));
    EXPECT_EQ(log.Entries().size(), 1u);
    mutex->UnLock(false);
}

} // namespace
