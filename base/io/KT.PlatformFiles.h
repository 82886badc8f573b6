#pragma once
// Thin wrappers over the file system calls that streams, settings files, lock files and path
// tokens need. Each routine is one system call or a short fixed sequence; retries and lock
// protocols belong to the callers.
//
// Handles are file descriptors, opened close-on-exec. Lock files are held by open file
// description (OFD) locks over the whole file: they conflict between processes and between two
// opens in one process, and vanish with the process. A lock file is deleted only by a holder of
// its write lock, and every locker checks after locking that the file it holds is still the one
// at its path, so a file unlinked in between is never taken for the live one.
//
// Hidden files: a name starting with "." or listed in its folder's ".hidden" file (the desktop
// file managers' convention). "System" files are the special ones: devices, FIFOs and sockets.
#include "base/core/KT.TypInfo.h"

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int InvalidHandleValue = -1;

enum class TFolderCaseSensitivity : uint8_t { Unknown, CaseSensitive, CaseInsensitive };
KT_ENUM_INFO("KT.PlatformFiles", TFolderCaseSensitivity, Unknown, CaseSensitive, CaseInsensitive)

// Writes the handle's data to disk; raises EOSError on failure. Handles that cannot be synced
// (pipes, sockets) count as flushed.
void FlushFileHandle(int Handle);

// Opens or creates the file for reading and writing with the exclusive lock; InvalidHandleValue
// while any other open holds a lock on it, or when the file cannot be opened.
int OpenLockFileExclusive(std::u16string_view Path);
// Opens or creates the file for reading with a shared lock; InvalidHandleValue while an exclusive
// lock is held, or when the file cannot be opened.
int OpenLockFileShared(std::u16string_view Path);
// Closes the handle (when valid), then deletes the file if no other open still holds a lock on
// it. Whether the file was deleted.
bool CloseAndDeleteLockFile(int Handle, std::u16string_view Path);
// Whether some open holds a lock on the existing file. False for a missing file or one that
// cannot be opened for reading and writing.
//
// Note: closing any descriptor of a file drops the process's own traditional POSIX record locks
// on it (SQLite's, for one); do not ask about a file this process holds such locks on.
bool IsFileLocked(std::u16string_view Path);

// Whether any open of any process, this one included, holds a lock of any kind on the existing
// file (traditional record locks such as SQLite's, OFD locks, flock locks and leases; waiters do
// not count). Read from the kernel's lock table: no descriptor of the file is opened, so unlike
// IsFileLocked it can never drop this process's own record locks. Locks match by inode and
// device, or by inode alone where either device is an anonymous one (subvolumes, overlays), so a
// doubt answers True. True as well when the lock table cannot be read; False for a missing file.
bool HasFileLocks(std::u16string_view Path);

// Last modification time as 100-ns ticks since 1601-01-01 UTC; 0 and False when the file's
// attributes cannot be read.
bool TryGetLastWriteTime(std::u16string_view Path, int64_t& Time);
bool IsHiddenFile(std::u16string_view Path);
bool IsSystemFile(std::u16string_view Path);
// Adds the name to, or removes it from, its folder's ".hidden" file (removed when it would be
// empty). A dot name is always hidden: hiding it succeeds, showing it fails. False when the file
// does not exist or the list cannot be written.
bool SetHiddenAttribute(std::u16string_view Path, bool Hidden);

// Unknown when the folder cannot be opened; CaseInsensitive on file systems that fold names
// (vfat, exfat, ntfs, cifs/smb) and in casefolded folders; CaseSensitive otherwise.
TFolderCaseSensitivity GetFolderCaseSensitivity(std::u16string_view Folder);

// A whole file written under a temporary name beside its target and renamed over the target on
// Commit, so that readers see the old file or the new one, never a part. Whatever is neither
// committed nor abandoned is abandoned on destruction.
class TReplaceFile {
public:
    TReplaceFile() = default;
    TReplaceFile(TReplaceFile&& Other) noexcept;
    TReplaceFile& operator=(TReplaceFile&& Other) noexcept;
    ~TReplaceFile() { Abandon(); }

    // Creates the temporary file, opened for reading and writing. A new target gets the mode
    // Rights (less the umask), an existing one keeps its own; a symbolic link is written through.
    // False with errno set when the target is a folder or read-only, or nothing can be created.
    bool Open(std::u16string_view Target, uint32_t Rights = 0666);
    // The same with a UTF-8 path.
    bool Open(const std::string& Target, uint32_t Rights = 0666);
    int Handle() const noexcept { return FHandle; }
    bool Active() const noexcept { return FHandle >= 0; }
    // Flushes and closes the temporary file, then renames it over the target. False with errno
    // set on failure; the temporary file is removed either way.
    bool Commit();
    // Closes and removes the temporary file.
    void Abandon() noexcept;

private:
    int FHandle = InvalidHandleValue;
    std::string FTempPath;
    std::string FTargetPath;
};
