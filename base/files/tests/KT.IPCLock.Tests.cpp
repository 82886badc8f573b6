#include "base/files/KT.IPCLock.h"

#include "base/test/KT.ChildProcess.h"
#include "base/test/KT.TestTempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A process that holds one lock of the given kind ("read", "write", "mutex") until finished.
class TLockHolder : public TChildProcess {
public:
    TLockHolder(const char* Mode, const std::string& Path) : TChildProcess(KT_IPCLOCK_HOLDER, {Mode, Path}) {}
    bool WaitReady() { return ReadLine() == "ready"; }
};

// Runs Work on another thread; its result within the time, false when it did not end.
bool OnOtherThread(const std::function<bool()>& Work, std::chrono::milliseconds Limit = 10s) {
    auto result = std::async(std::launch::async, Work);
    return result.wait_for(Limit) == std::future_status::ready && result.get();
}

class KTIPCLock : public TTempFolderTest {
protected:
    std::string FLockPath = At("locks/a.lck");
    std::u16string FLockPath16 = KTStr::FromUTF8(FLockPath);
    bool LockFileExists() const { return FTemp.Exists("locks/a.lck"); }
};

TEST_F(KTIPCLock, ReadersOfTwoProcessesShareAndTheLastReleaseDeletesTheFile) {
    TLockHolder other("read", FLockPath);
    ASSERT_TRUE(other.WaitReady());
    auto reader = NewFileRWLock(FLockPath16);
    auto writer = NewFileRWLock(FLockPath16);
    EXPECT_TRUE(reader->TryBeginRead());
    EXPECT_FALSE(writer->TryBeginWrite());

    reader->EndRead();
    EXPECT_TRUE(LockFileExists()); // the other process still holds it
    EXPECT_TRUE(IsLockFileHeld(FLockPath16));
    EXPECT_FALSE(writer->TryBeginWrite());

    EXPECT_EQ(other.Finish(), 0);
    EXPECT_FALSE(LockFileExists());
    EXPECT_TRUE(writer->TryBeginWrite());
    writer->EndWrite();
    EXPECT_FALSE(LockFileExists());
}

TEST_F(KTIPCLock, AWriterInAnotherProcessExcludesEveryone) {
    TLockHolder other("write", FLockPath);
    ASSERT_TRUE(other.WaitReady());
    auto lock = NewFileRWLock(FLockPath16);
    EXPECT_FALSE(lock->TryBeginRead());
    EXPECT_FALSE(lock->BeginWrite(60));
    EXPECT_FALSE(TryLockFileMutex(FLockPath16, 0));
    EXPECT_EQ(other.Finish(), 0);
    EXPECT_TRUE(lock->BeginRead(5000));
    lock->EndRead();
}

TEST_F(KTIPCLock, TheWritingThreadMayReadAndTheFileStaysHeldUntilTheWriteEnds) {
    auto lock = NewFileRWLock(FLockPath16);
    ASSERT_TRUE(lock->TryBeginWrite());
    ASSERT_TRUE(lock->TryBeginWrite()); // nested
    ASSERT_TRUE(lock->TryBeginRead());
    lock->EndRead();
    lock->EndWrite();
    EXPECT_TRUE(IsLockFileHeld(FLockPath16));
    lock->EndWrite();
    EXPECT_FALSE(IsLockFileHeld(FLockPath16));
    EXPECT_FALSE(LockFileExists());
}

TEST_F(KTIPCLock, AnotherThreadWaitsForTheWriterEvenWhileTheWriterReads) {
    auto lock = NewFileRWLock(FLockPath16);
    ASSERT_TRUE(lock->TryBeginWrite());
    ASSERT_TRUE(lock->TryBeginRead());
    EXPECT_FALSE(OnOtherThread([&] { return lock->TryBeginRead(); }));
    EXPECT_FALSE(OnOtherThread([&] { return lock->TryBeginWrite(); }));
    // Ends from a thread that does not write change nothing.
    OnOtherThread([&] {
        lock->EndWrite();
        return true;
    });
    EXPECT_FALSE(OnOtherThread([&] { return lock->TryBeginRead(); }));

    // The write ends while its thread still reads: the file stays held, as a shared lock.
    lock->EndWrite();
    EXPECT_TRUE(IsLockFileHeld(FLockPath16));
    auto writer = NewFileRWLock(FLockPath16);
    EXPECT_FALSE(writer->TryBeginWrite());
    auto reader = NewFileRWLock(FLockPath16);
    EXPECT_TRUE(reader->TryBeginRead());
    reader->EndRead();
    EXPECT_TRUE(OnOtherThread([&] { return lock->TryBeginRead(); }));

    lock->EndRead();
    lock->EndRead();
    EXPECT_FALSE(LockFileExists());
    EXPECT_TRUE(writer->TryBeginWrite());
    writer->EndWrite();
}

TEST_F(KTIPCLock, AWaitingReaderGetsTheLockOnceTheWriterEnds) {
    auto lock = NewFileRWLock(FLockPath16);
    ASSERT_TRUE(lock->TryBeginWrite());
    auto reading = std::async(std::launch::async, [&] {
        const bool got = lock->BeginRead(10000);
        if (got)
            lock->EndRead();
        return got;
    });
    lock->EndWrite();
    ASSERT_EQ(reading.wait_for(12s), std::future_status::ready);
    EXPECT_TRUE(reading.get());
    EXPECT_FALSE(LockFileExists());
}

TEST_F(KTIPCLock, MutexIsReentrantForItsOwnerAndIgnoresOtherThreadsUnlocks) {
    auto mutex = NewFileLockMutex(FLockPath16);
    ASSERT_TRUE(mutex->TryLock());
    ASSERT_TRUE(mutex->Lock(0));
    EXPECT_FALSE(OnOtherThread([&] { return mutex->TryLock(); }));
    OnOtherThread([&] {
        mutex->Unlock();
        return true;
    });
    mutex->Unlock();
    EXPECT_TRUE(IsLockFileHeld(FLockPath16));
    EXPECT_FALSE(TryLockFileMutex(FLockPath16, 0));
    mutex->Unlock();
    EXPECT_FALSE(LockFileExists());
    EXPECT_TRUE(OnOtherThread([&] {
        const bool got = mutex->TryLock();
        mutex->Unlock();
        return got;
    }));
}

TEST_F(KTIPCLock, LockWithoutLimitWaitsUntilTheOtherProcessReleases) {
    TLockHolder other("mutex", FLockPath);
    ASSERT_TRUE(other.WaitReady());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(NewFileLockMutex(FLockPath16)->Lock(0));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s); // one attempt, no wait
    auto waiting =
        std::async(std::launch::async, [&] { return TryLockFileMutex(FLockPath16, -1) != nullptr; });
    EXPECT_EQ(other.Finish(), 0);
    ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(waiting.get());
    EXPECT_FALSE(LockFileExists()); // the waiter's mutex was dropped with its result
}

TEST_F(KTIPCLock, DroppingALockReleasesIt) {
    auto mutex = TryLockFileMutex(FLockPath16, 0);
    ASSERT_TRUE(mutex);
    mutex.reset();
    EXPECT_FALSE(LockFileExists());
    auto lock = NewFileRWLock(FLockPath16);
    ASSERT_TRUE(lock->TryBeginRead());
    lock->Dispose();
    EXPECT_FALSE(LockFileExists());
    EXPECT_FALSE(lock->TryBeginRead()); // a disposed lock takes nothing any more
}

TEST_F(KTIPCLock, HeldTestSeesLiveHoldersOnly) {
    EXPECT_FALSE(IsLockFileHeld(FLockPath16));
    {
        TLockHolder other("mutex", FLockPath);
        ASSERT_TRUE(other.WaitReady());
        EXPECT_TRUE(IsLockFileHeld(FLockPath16));
        other.Kill();
    }
    // A crashed holder leaves the file, but not held.
    EXPECT_TRUE(LockFileExists());
    EXPECT_FALSE(IsLockFileHeld(FLockPath16));
    EXPECT_TRUE(TryLockFileMutex(FLockPath16, 0));
}

} // namespace
