#pragma once
// Locks between processes, held through lock files: a lock lasts exactly as long as its holder
// keeps the file open with a whole-file lock that excludes the competitors, so it vanishes with
// a process that ends or crashes. Both lock classes are re-entrant per thread; a second thread
// of the same process waits like another process would.
//
// Waits follow the time-out convention (negative without limit, 0 one attempt, positive at most
// that long) and poll: one attempt at once, then random pauses of 50 to 500 ms between attempts.
// Acquisitions never raise; ends and unlocks that match no lock of the calling thread are
// ignored.
#include "base/core/KT.Disposable.h"
#include "base/io/KT.PlatformFiles.h"
#include "base/synchronization/KT.Sync.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

// Whether the existing file is held by some live open (of any process, this one included).
// False for a missing file.
bool IsLockFileHeld(std::u16string_view Path);

// Readers share the lock file, a writer holds it alone. Read locks of one process share one
// open; the writing thread may also read. Another thread waits while one thread writes, and a
// write that ends while its thread still reads leaves the file held for those reads.
class TFileRWLock : public TDisposable, public IRWLock {
public:
    // Touches no file; the lock is free.
    explicit TFileRWLock(std::u16string LockPath);

    bool TryBeginRead() override { return BeginRead(0); }
    bool BeginRead(int32_t TimeoutMS) override;
    void EndRead() override;
    bool TryBeginWrite() override { return BeginWrite(0); }
    bool BeginWrite(int32_t TimeoutMS) override;
    void EndWrite() override;

    const std::u16string& FileName() const noexcept { return FFileName; }

protected:
    // Releases a held lock file.
    void DoDispose() override;
    // After a write lock that opened the file (not after a re-entry), under the monitor.
    virtual void WriteOpened(int /*Handle*/) {}
    // Gives up the held handle: by default closes it and deletes the file unless another
    // process holds it.
    virtual void CloseFile(int Handle) noexcept;

private:
    // Under FMonitor: the calling thread may count one more read without opening the file.
    bool CanJoinRead(uint32_t Thread) const noexcept;
    bool TryOpenShared();
    bool TryOpenExclusive(uint32_t Thread);
    // Under FMonitor.
    void ReleaseFile() noexcept;

    mutable std::mutex FMonitor; // guards the fields below; never held while opening the file
    const std::u16string FFileName;
    int FFileHandle = InvalidHandleValue;
    int32_t FReaderCount = 0;
    uint32_t FWriteOwner = 0;
    int32_t FWriteDepth = 0;
    bool FClosed = false; // disposed: acquires nothing any more
};

// A mutex over one lock file, re-entrant for the owning thread: the write side of a file
// read/write lock.
class TFileLockMutex : public TFileRWLock, public IMutex {
public:
    explicit TFileLockMutex(std::u16string LockPath) : TFileRWLock(std::move(LockPath)) {}

    bool TryLock() override { return BeginWrite(0); }
    bool Lock(int32_t TimeoutMS) override { return BeginWrite(TimeoutMS); }
    // One level; at the last one the lock file is released.
    void Unlock() override { EndWrite(); }
};

std::shared_ptr<IRWLock> NewFileRWLock(const std::u16string& LockPath);
// Not locked.
std::shared_ptr<IMutex> NewFileLockMutex(const std::u16string& LockPath);
// A new mutex already locked by the calling thread; nil when Lock(TimeoutMS) failed.
std::shared_ptr<IMutex> TryLockFileMutex(const std::u16string& LockPath, int32_t TimeoutMS);
