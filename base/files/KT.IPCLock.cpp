#include "base/files/KT.IPCLock.h"

#include "base/core/KT.FilePath.h"
#include "base/files/KT.FileDirUtils.h"
#include "base/io/KT.PosixIO.h"

#include <fcntl.h>

#include <utility>

namespace {

constexpr int32_t PollMinMS = 50;
constexpr int32_t PollMaxMS = 500;

bool PollAttempts(const KTWait::TCondition& Attempt, int32_t TimeoutMS) {
    return KTWait::Poll(Attempt, TimeoutMS, PollMinMS, PollMaxMS);
}

// A missing folder only makes every attempt fail, so the result is not checked.
void ForceLockFolder(const std::u16string& LockPath) {
    const TFilePath folder = TFilePath(LockPath).Parent();
    if (!folder.Text().empty())
        ForceDirectories(folder.Text());
}

// Turns the write lock of an exclusive open into a read lock in one step, so that no other
// writer can slip in between. False when the system refuses; the write lock then stays.
bool DowngradeToRead(int Handle) noexcept {
    return KTPosix::SetLock(Handle, F_RDLCK);
}

} // namespace

bool IsLockFileHeld(std::u16string_view Path) {
    return IsFileLocked(Path);
}

// ---- TFileRWLock ------------------------------------------------------------------------------

TFileRWLock::TFileRWLock(std::u16string LockPath) : FFileName(std::move(LockPath)) {}

bool TFileRWLock::CanJoinRead(uint32_t Thread) const noexcept {
    // Readers of another thread never join a writer: they wait for the write to end.
    return !FClosed && (FWriteOwner == Thread || (FWriteOwner == 0 && FReaderCount > 0));
}

bool TFileRWLock::BeginRead(int32_t TimeoutMS) {
    const uint32_t thread = GetCurrentThreadId();
    {
        std::lock_guard guard(FMonitor);
        if (CanJoinRead(thread)) {
            ++FReaderCount;
            return true;
        }
    }
    ForceLockFolder(FFileName);
    return PollAttempts(
        [&] {
            {
                std::lock_guard guard(FMonitor);
                if (CanJoinRead(thread)) {
                    ++FReaderCount;
                    return true;
                }
            }
            return TryOpenShared();
        },
        TimeoutMS);
}

bool TFileRWLock::TryOpenShared() {
    const int handle = OpenLockFileShared(FFileName);
    if (handle == InvalidHandleValue)
        return false;
    std::lock_guard guard(FMonitor);
    if (!FClosed && FFileHandle == InvalidHandleValue) {
        FFileHandle = handle;
        ++FReaderCount;
        return true;
    }
    // Another thread of this process opened the file at the same moment: its open serves both.
    const bool joined = CanJoinRead(GetCurrentThreadId());
    if (joined)
        ++FReaderCount;
    KTPosix::Close(handle);
    return joined;
}

bool TFileRWLock::BeginWrite(int32_t TimeoutMS) {
    const uint32_t thread = GetCurrentThreadId();
    {
        std::lock_guard guard(FMonitor);
        if (FWriteOwner == thread) {
            ++FWriteDepth;
            return true;
        }
    }
    ForceLockFolder(FFileName);
    // While this process itself holds read locks the exclusive open keeps failing until they end.
    return PollAttempts([&] { return TryOpenExclusive(thread); }, TimeoutMS);
}

bool TFileRWLock::TryOpenExclusive(uint32_t Thread) {
    const int handle = OpenLockFileExclusive(FFileName);
    if (handle == InvalidHandleValue)
        return false;
    std::lock_guard guard(FMonitor);
    // The exclusive open succeeded, so no open of this object holds the file.
    if (FClosed || FFileHandle != InvalidHandleValue) {
        KTPosix::Close(handle);
        return false;
    }
    FFileHandle = handle;
    FWriteOwner = Thread;
    FWriteDepth = 1;
    WriteOpened(handle);
    return true;
}

void TFileRWLock::EndRead() {
    std::lock_guard guard(FMonitor);
    if (FReaderCount <= 0)
        return;
    if (--FReaderCount == 0 && FWriteOwner == 0)
        ReleaseFile();
}

void TFileRWLock::EndWrite() {
    std::lock_guard guard(FMonitor);
    if (FWriteOwner != GetCurrentThreadId() || FWriteDepth <= 0)
        return;
    if (--FWriteDepth > 0)
        return;
    FWriteOwner = 0;
    // The writing thread's remaining reads keep the file: as a read lock when the system allows,
    // else still exclusive until the last of them ends.
    if (FReaderCount > 0)
        DowngradeToRead(FFileHandle);
    else
        ReleaseFile();
}

void TFileRWLock::ReleaseFile() noexcept {
    if (FFileHandle == InvalidHandleValue)
        return;
    CloseFile(FFileHandle);
    FFileHandle = InvalidHandleValue;
}

void TFileRWLock::CloseFile(int Handle) noexcept {
    CloseAndDeleteLockFile(Handle, FFileName);
}

void TFileRWLock::DoDispose() {
    std::lock_guard guard(FMonitor);
    ReleaseFile();
    FReaderCount = 0;
    FWriteOwner = 0;
    FWriteDepth = 0;
    FClosed = true;
}

// ---- Factories --------------------------------------------------------------------------------

std::shared_ptr<IRWLock> NewFileRWLock(const std::u16string& LockPath) {
    return KT::MakeShared<TFileRWLock>(LockPath);
}

std::shared_ptr<IMutex> NewFileLockMutex(const std::u16string& LockPath) {
    return KT::MakeShared<TFileLockMutex>(LockPath);
}

std::shared_ptr<IMutex> TryLockFileMutex(const std::u16string& LockPath, int32_t TimeoutMS) {
    auto mutex = NewFileLockMutex(LockPath);
    return mutex->Lock(TimeoutMS) ? mutex : nullptr;
}
