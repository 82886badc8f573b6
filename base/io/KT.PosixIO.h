#pragma once
// Every POSIX file call of the lower layers behind one small wrapper, so that interrupted calls
// are retried in one place and the lock protocol is written once.
//
// Open descriptors are close-on-exec. Locks are open file description (OFD) locks: they belong
// to one open, conflict between two opens even in one process, and go with the open's last
// descriptor or with the process. Close is never retried: Linux frees the descriptor even when
// close reports EINTR, and a retry could close a descriptor another thread just opened.
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace KTPosix {

// open() with O_CLOEXEC added, retried while interrupted; -1 with errno on failure.
int Open(const char* Path, int Flags, mode_t Mode = 0) noexcept;
// One read(), retried while interrupted: the bytes read, 0 at the end, -1 with errno.
ssize_t Read(int Fd, void* Buffer, size_t Size) noexcept;
// One write(), retried while interrupted: the bytes written, -1 with errno.
ssize_t Write(int Fd, const void* Data, size_t Size) noexcept;
// Writes all of Data, going on after partial writes; false on a failure (errno tells why).
bool WriteAll(int Fd, const void* Data, size_t Size) noexcept;
// Appends what is left up to the end to Bytes; false on a read error (errno tells why).
bool ReadAll(int Fd, std::string& Bytes);
// close(), once: its result, with errno on failure.
int Close(int Fd) noexcept;
// Closes a valid descriptor on an error path, keeping the errno that tells the caller why.
void CloseKeepingErrno(int Fd) noexcept;
// Makes the renames in Folder ("" for the current folder) durable; a failure only weakens that.
void SyncFolder(const std::string& Folder) noexcept;
// fsync(), retried while interrupted: 0, or -1 with errno.
int Sync(int Fd) noexcept;
// rename(): 0, or -1 with errno.
int Rename(const char* From, const char* To) noexcept;
// Tests watch the order of the calls that make a replace durable: Call is "fsync" (Path: the
// file), "fsync folder" (the folder) or "rename" (the new name). Null stops the trace.
using TCallTrace = void (*)(const char* Call, const std::string& Path);
void SetCallTrace(TCallTrace Trace) noexcept;

// Removes the entry Name of the folder Parent with everything below it, one folder at a time
// through descriptors, so a tree of any depth goes; links are removed, never followed. Gives the
// paths (Name and below) it could not remove; a tree that moves while it is removed stops the
// walk and is reported.
std::vector<std::string> RemoveTreeAt(int Parent, const std::string& Name);
// Whether Path names a folder, following links; false when it cannot be read.
bool IsFolder(const std::string& Path) noexcept;
// waitpid() for the child Pid, retried while interrupted; false when the wait fails.
bool WaitChild(pid_t Pid, int& Status) noexcept;

// Sets a Type lock (F_RDLCK, F_WRLCK or F_UNLCK) on Len bytes from Start (Len 0: to any end);
// with Wait it waits for a conflicting lock to go (retried while interrupted). False with errno
// (EAGAIN or EACCES: another open holds a conflicting lock).
bool SetLock(int Fd, short Type, bool Wait = false, off_t Start = 0, off_t Len = 0) noexcept;
// The lock-state probe: whether another open holds a lock that keeps a Type lock off the range
// (F_RDLCK asks for a write lock, F_WRLCK for any lock). False when the system cannot tell.
bool OthersHoldLock(int Fd, short Type, off_t Start = 0, off_t Len = 0) noexcept;

// Path quoted for the path part of a file URI: every byte but the unreserved ones and "/" as
// %XX in upper-case hex.
std::string UriPathEscaped(const std::string& Path);

enum class TLockState : uint8_t { Free, Held, NotOpened };
// Opens Path with OpenFlags just to probe the whole file with Type (OthersHoldLock) and closes
// it. NotOpened keeps the open's errno. Closing drops this process's own traditional POSIX
// record locks on the file; its OFD locks stay.
TLockState ProbeFileLock(const char* Path, int OpenFlags, short Type) noexcept;

// Closes the descriptor it holds (if any) when it goes, keeping errno.
class TFdGuard {
public:
    explicit TFdGuard(int Fd) noexcept : FFd(Fd) {}
    ~TFdGuard() {
        if (FFd >= 0)
            CloseKeepingErrno(FFd);
    }
    TFdGuard(const TFdGuard&) = delete;
    TFdGuard& operator=(const TFdGuard&) = delete;
    int Get() const noexcept { return FFd; }

private:
    int FFd;
};

} // namespace KTPosix
