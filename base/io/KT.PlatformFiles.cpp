/*
 * Turns UTF-16 paths into Linux file calls for lock files, write times, hidden and special files,
 * folder case rules and whole-file replacement. Lock files go through one sequence of open, lock
 * and identity check, and deletion repeats that check while holding the write lock. Hidden names
 * come from the folder's list as lines, and a changed list is written back through TReplaceFile. A
 * replacement runs from Open, which makes the temporary file, through writes to its handle, to
 * Commit, which syncs, closes and renames it; Abandon undoes an unfinished one.
 */
#include "base/io/KT.PlatformFiles.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Utf8.h"
#include "base/io/KT.PosixIO.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

namespace {

// 100-ns ticks from 1601-01-01 to 1970-01-01.
constexpr int64_t UnixEpochFileTicks = 116444736000000000;
constexpr int64_t FileTicksPerSecond = 10000000;
// Opens that find the file replaced between open and lock before a lock-file open gives up.
constexpr int LockOpenAttempts = 8;
constexpr int TempNameAttempts = 100;
constexpr char HiddenListName[] = ".hidden";

// File systems whose names compare without letter case.
constexpr std::array<uint32_t, 7> FoldingFileSystems = {
    0x4d44,     // vfat, msdos
    0x2011BAB0, // exfat
    0x5346544e, // ntfs (the old driver)
    0x7366746e, // ntfs3
    0xFF534D42, // cifs
    0xFE534D42, // smb2
    0x517B,     // smb
};

using KTPosix::CloseKeepingErrno;
using KTPosix::WriteAll;

int OpenFile(const std::string& Path, int Flags, mode_t Mode = 0) {
    return KTPosix::Open(Path.c_str(), Flags, Mode);
}

// The descriptor still refers to the file at Path (a holder may have deleted it meanwhile).
bool StillAtPath(int Fd, const std::string& Path) {
    struct stat held {};
    struct stat current {};
    // While Fd is open its inode number cannot be given to a new file, so a path deleted and
    // created again shows a different device and inode pair. A path that is gone fails in stat.
    return fstat(Fd, &held) == 0 && stat(Path.c_str(), &current) == 0 && held.st_dev == current.st_dev &&
           held.st_ino == current.st_ino;
}

// Opening and locking are two steps, so a holder may unlink the file between them. The lock then
// sits on a file with no name, while the next opener creates and locks a new one, and both would
// believe they hold the path. The identity check after locking catches this, and the loop opens
// the path again.
int OpenLockFile(std::u16string_view Path, int Access, short LockType) {
    const std::string path = KTStr::ToUTF8(Path);
    if (path.empty())
        return InvalidHandleValue;
    for (int attempt = 0; attempt < LockOpenAttempts; ++attempt) {
        const int fd = OpenFile(path, Access | O_CREAT | O_NOCTTY, 0666);
        if (fd < 0)
            return InvalidHandleValue;
        // Does not wait: a conflicting lock ends the call at once, without using up further
        // attempts. Closing keeps the errno of the failed lock.
        if (!KTPosix::SetLock(fd, LockType)) {
            CloseKeepingErrno(fd);
            return InvalidHandleValue;
        }
        if (StillAtPath(fd, path))
            return fd;
        KTPosix::Close(fd);
    }
    return InvalidHandleValue;
}

// ---- names and folders ----

std::string WithoutTrailingSlashes(std::string Path) {
    // A lone "/" must survive, or the root would turn into an empty path. "/a/b//" becomes "/a/b".
    while (Path.size() > 1 && Path.back() == '/')
        Path.pop_back();
    return Path;
}

// The last segment of Path; empty for "/" and "".
std::string NameOf(const std::string& Path) {
    const std::string trimmed = WithoutTrailingSlashes(Path);
    const size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// The folder part with its trailing "/", or "" for a bare name.
std::string FolderOf(const std::string& Path) {
    const std::string trimmed = WithoutTrailingSlashes(Path);
    const size_t slash = trimmed.rfind('/');
    // "/a/b/" gives "/a/", and "/" gives "/". The slash stays so that a name can be appended
    // directly, which also works for the empty folder part of a bare name.
    return slash == std::string::npos ? std::string() : trimmed.substr(0, slash + 1);
}

std::string RandomSuffix() {
    static constexpr char Alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    // The array holds 62 characters and the closing NUL, so its size is 63 and the last valid
    // index is 61. Both bounds of the distribution are inclusive.
    std::uniform_int_distribution<size_t> pick(0, sizeof Alphabet - 2);
    std::string suffix(6, ' ');
    for (char& c : suffix)
        c = Alphabet[pick(generator)];
    return suffix;
}

// A symbolic link is replaced through: the file it points to is the one rewritten.
std::string ResolveLink(const std::string& Path) {
    struct stat info {};
    if (lstat(Path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return Path;
    char* resolved = realpath(Path.c_str(), nullptr);
    if (!resolved)
        return Path;
    std::string result(resolved);
    // With a null buffer realpath allocates the result with malloc, so it must be released with
    // free.
    free(resolved);
    return result;
}

// ---- the folder's list of hidden names ----

bool ReadWholeFile(const std::string& Path, std::string& Data) {
    const KTPosix::TFdGuard fd(OpenFile(Path, O_RDONLY | O_NOCTTY));
    return fd.Get() >= 0 && KTPosix::ReadAll(fd.Get(), Data);
}

// The lines as written (a missing list is empty); names compare without a trailing CR.
std::vector<std::string> ReadHiddenList(const std::string& Folder) {
    std::string data;
    std::vector<std::string> lines;
    if (!ReadWholeFile(Folder + HiddenListName, data))
        return lines;
    size_t start = 0;
    while (start < data.size()) {
        // "a\nb" gives "a" and "b", and "a\nb\n" gives the same two, since a final line break
        // starts no further line. Empty lines in the middle are kept, so rewriting the list does
        // not drop them.
        size_t end = data.find('\n', start);
        if (end == std::string::npos)
            end = data.size();
        lines.push_back(data.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool IsListedName(const std::string& Line, const std::string& Name) {
    // For "a.txt" the line may have 5 bytes, or 6 with the CR last. The length test keeps longer
    // names such as "a.txt2" from matching on their beginning.
    return Line == Name || (Line.size() == Name.size() + 1 && Line.back() == '\r' && Line.starts_with(Name));
}

bool ListHolds(const std::vector<std::string>& Lines, const std::string& Name) {
    return std::any_of(Lines.begin(), Lines.end(),
                       [&](const std::string& L) { return IsListedName(L, Name); });
}

bool WriteHiddenList(const std::string& Folder, const std::vector<std::string>& Lines) {
    const std::string path = Folder + HiddenListName;
    // A list that does not exist is already the wanted result, so ENOENT counts as success.
    if (Lines.empty())
        return unlink(path.c_str()) == 0 || errno == ENOENT;
    std::string data;
    for (const std::string& line : Lines)
        data += line + '\n';
    // If the write or the commit fails, the old list stays as it was, and an uncommitted temporary
    // file goes with this object.
    TReplaceFile file;
    return file.Open(path) && WriteAll(file.Handle(), data.data(), data.size()) && file.Commit();
}

bool FoldsNames(int Fd) {
    struct statfs info {};
    if (fstatfs(Fd, &info) == 0) {
        // Narrowed to 32 bits because f_type can be a signed type: a value with its top bit set,
        // such as 0xFF534D42, could otherwise be negative or sign-extended and miss its entry in
        // the table.
        const auto type = static_cast<uint32_t>(info.f_type);
        if (std::find(FoldingFileSystems.begin(), FoldingFileSystems.end(), type) != FoldingFileSystems.end())
            return true;
    }
    // Other file systems can fold names folder by folder, which shows as a flag on the folder
    // itself. Where the flags cannot be read, the names count as case-sensitive.
    int flags = 0;
    return ioctl(Fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) != 0;
}

// One holder's line of /proc/locks ("1: POSIX  ADVISORY  WRITE 1234 08:01:5678 0 EOF"); a
// waiter's line ("1: -> POSIX ...") holds nothing. Parses its "major:minor:inode" field.
bool ParseLockLine(const std::string& Line, unsigned& Major, unsigned& Minor, uint64_t& Inode) {
    if (Line.find("->") != std::string::npos)
        return false;
    size_t start = 0;
    while (start < Line.size()) {
        // The last field has no space after it; min turns npos into the line's length.
        const size_t end = std::min(Line.find(' ', start), Line.size());
        const std::string field = Line.substr(start, end - start);
        unsigned long long inode = 0;
        char tail = 0;
        // "08:01:5678" gives major 8 and minor 1, both read as hex, and the decimal inode 5678.
        // The extra %c must find nothing: with trailing text sscanf returns 4 and the field is
        // refused. "1:" has one colon and is skipped.
        if (std::count(field.begin(), field.end(), ':') == 2 &&
            std::sscanf(field.c_str(), "%x:%x:%llu%c", &Major, &Minor, &inode, &tail) == 3) {
            Inode = inode;
            return true;
        }
        start = end + 1;
    }
    return false;
}

bool SameLockedFile(const struct stat& Info, unsigned Major, unsigned Minor, uint64_t Inode) {
    if (Inode != static_cast<uint64_t>(Info.st_ino))
        return false;
    // With equal inodes, a file on 8:1 does not match a lock on 8:2, but does match one on 0:31,
    // because major 0 marks an anonymous device whose number may differ between stat and the lock
    // table.
    const bool sameDevice = Major == major(Info.st_dev) && Minor == minor(Info.st_dev);
    return sameDevice || Major == 0 || major(Info.st_dev) == 0;
}

} // namespace

bool HasFileLocks(std::u16string_view Path) {
    struct stat info {};
    if (Path.empty() || stat(KTStr::ToUTF8(Path).c_str(), &info) != 0)
        return false;
    const int fd = KTPosix::Open("/proc/locks", O_RDONLY);
    std::string table;
    const bool read = fd >= 0 && KTPosix::ReadAll(fd, table);
    if (fd >= 0)
        KTPosix::Close(fd);
    // Without the table nothing can be ruled out, so the answer leans to "locked".
    if (!read)
        return true;
    size_t start = 0;
    while (start < table.size()) {
        const size_t end = std::min(table.find('\n', start), table.size());
        unsigned lockMajor = 0, lockMinor = 0;
        uint64_t inode = 0;
        if (ParseLockLine(table.substr(start, end - start), lockMajor, lockMinor, inode) &&
            SameLockedFile(info, lockMajor, lockMinor, inode))
            return true;
        start = end + 1;
    }
    return false;
}

void FlushFileHandle(int Handle) {
    // fdatasync leaves out metadata that is not needed to read the data back, such as the
    // modification time.
    if (fdatasync(Handle) == 0)
        return;
    if (errno == EINVAL || errno == EROFS) // a pipe, FIFO or socket: nothing to write to disk
        return;
    RaiseLastOSErrorTraced();
}

int OpenLockFileExclusive(std::u16string_view Path) {
    // A write lock needs a descriptor open for writing, a read lock one open for reading, so the
    // access mode and the lock type must be changed together.
    return OpenLockFile(Path, O_RDWR, F_WRLCK);
}

int OpenLockFileShared(std::u16string_view Path) {
    return OpenLockFile(Path, O_RDONLY, F_RDLCK);
}

// The handle is closed first because its own lock would conflict with the one taken through the
// second open. In that gap another process may lock the file; SetLock then fails, the file stays
// and the result is false.
bool CloseAndDeleteLockFile(int Handle, std::u16string_view Path) {
    if (Handle >= 0)
        KTPosix::Close(Handle);
    // Only the holder of the write lock may delete: a file another process still holds stays.
    const std::string path = KTStr::ToUTF8(Path);
    // Opened without O_CREAT, so a file that is already gone is not created just to be deleted.
    const int fd = path.empty() ? -1 : OpenFile(path, O_RDWR | O_NOCTTY);
    if (fd < 0)
        return false;
    // The unlink happens while the lock is held. Whoever opened the old file before it gets the
    // lock only after the close below, and then finds in StillAtPath that the path has moved on.
    const bool deleted = KTPosix::SetLock(fd, F_WRLCK) && StillAtPath(fd, path) && unlink(path.c_str()) == 0;
    CloseKeepingErrno(fd);
    return deleted;
}

bool IsFileLocked(std::u16string_view Path) {
    const std::string path = KTStr::ToUTF8(Path);
    if (path.empty())
        return false;
    // Any lock counts, a read lock too; a file this open cannot reach counts as free.
    const int access = O_RDWR | O_NOCTTY | O_NONBLOCK;
    return KTPosix::ProbeFileLock(path.c_str(), access, F_WRLCK) == KTPosix::TLockState::Held;
}

bool TryGetLastWriteTime(std::u16string_view Path, int64_t& Time) {
    struct stat info {};
    if (stat(KTStr::ToUTF8(Path).c_str(), &info) != 0) {
        Time = 0;
        return false;
    }
    // One second and 500 ns after the Unix epoch gives 10000000 + 5 + 116444736000000000 =
    // 116444736010000005. Parts below 100 ns are cut off.
    Time = static_cast<int64_t>(info.st_mtim.tv_sec) * FileTicksPerSecond + info.st_mtim.tv_nsec / 100 +
           UnixEpochFileTicks;
    return true;
}

bool IsHiddenFile(std::u16string_view Path) {
    const std::string path = KTStr::ToUTF8(Path);
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return false;
    const std::string name = NameOf(path);
    if (name.empty())
        return false;
    // The name is taken from the path as given, not from a link's target. A dot name is decided
    // without reading the list.
    return name.front() == '.' || ListHolds(ReadHiddenList(FolderOf(path)), name);
}

bool IsSystemFile(std::u16string_view Path) {
    struct stat info {};
    if (stat(KTStr::ToUTF8(Path).c_str(), &info) != 0)
        return false;
    // stat follows links, so a link to a regular file or a folder does not count as special.
    return !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

bool SetHiddenAttribute(std::u16string_view Path, bool Hidden) {
    const std::string path = KTStr::ToUTF8(Path);
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return false;
    const std::string name = NameOf(path);
    if (name.empty())
        return false;
    if (name.front() == '.') // hidden by its name, which only a rename could change
        return Hidden;
    const std::string folder = FolderOf(path);
    std::vector<std::string> lines = ReadHiddenList(folder);
    // When the list already says what is asked, it is not rewritten, so this succeeds even in a
    // folder that cannot be written.
    if (ListHolds(lines, name) == Hidden)
        return true;
    if (Hidden)
        lines.push_back(name);
    else
        std::erase_if(lines, [&](const std::string& L) { return IsListedName(L, name); });
    return WriteHiddenList(folder, lines);
}

TFolderCaseSensitivity GetFolderCaseSensitivity(std::u16string_view Folder) {
    const std::string path = KTStr::ToUTF8(Folder);
    if (path.empty())
        return TFolderCaseSensitivity::Unknown;
    // O_NONBLOCK keeps the open from waiting for a writer when the path turns out to be a FIFO.
    int fd = OpenFile(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd < 0 && errno == EACCES) // no read right: a path handle still tells the file system
        fd = OpenFile(path, O_PATH);
    if (fd < 0)
        return TFolderCaseSensitivity::Unknown;
    // On an O_PATH descriptor the flags ioctl fails, so there the file system type alone decides.
    const bool folds = FoldsNames(fd);
    KTPosix::Close(fd);
    return folds ? TFolderCaseSensitivity::CaseInsensitive : TFolderCaseSensitivity::CaseSensitive;
}

// ---- TReplaceFile ----

TReplaceFile::TReplaceFile(TReplaceFile&& Other) noexcept
    : FHandle(std::exchange(Other.FHandle, InvalidHandleValue)), FTempPath(std::move(Other.FTempPath)),
      FTargetPath(std::move(Other.FTargetPath)) {
    // A moved-from string may still hold text, and the destructor of Other would then unlink the
    // temporary file that now belongs to this object.
    Other.FTempPath.clear();
}

TReplaceFile& TReplaceFile::operator=(TReplaceFile&& Other) noexcept {
    // On self-assignment Abandon would delete the very file being kept. Otherwise it must run
    // first, or this object's own descriptor and temporary file would be left behind.
    if (this != &Other) {
        Abandon();
        FHandle = std::exchange(Other.FHandle, InvalidHandleValue);
        FTempPath = std::exchange(Other.FTempPath, std::string());
        FTargetPath = std::exchange(Other.FTargetPath, std::string());
    }
    return *this;
}

bool TReplaceFile::Open(std::u16string_view Target, uint32_t Rights) {
    return Open(KTStr::ToUTF8(Target), Rights);
}

bool TReplaceFile::Open(const std::string& Target, uint32_t Rights) {
    Abandon();
    if (Target.empty()) {
        errno = ENOENT;
        return false;
    }
    // Resolved before the folder is taken, so the temporary file lies beside the real file: rename
    // cannot cross file systems.
    const std::string target = ResolveLink(Target);
    struct stat info {};
    const bool exists = stat(target.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return false;
    }
    // rename asks for write permission on the folder, not on the file, so without this test a
    // read-only target would be replaced.
    if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return false;
    // The mask drops the file type bits: 0100640 becomes 0640.
    const mode_t mode = exists ? (info.st_mode & 07777) : (Rights & 07777);
    // "/d/app.conf" gets a temporary name like "/d/.app.conf.aB3xY9". At most 1 + 200 + 1 + 6 =
    // 208 bytes are used for the name.
    const std::string folder = FolderOf(target);
    // Hidden, and short enough for NAME_MAX with the suffix.
    const std::string stem = folder + "." + NameOf(target).substr(0, 200) + ".";
    for (int attempt = 0; attempt < TempNameAttempts; ++attempt) {
        std::string temp = stem + RandomSuffix();
        // O_EXCL makes the open fail on a name that exists, even as a link, so no other file is
        // overwritten. Another suffix helps only against EEXIST; other errors end the loop.
        const int fd = OpenFile(temp, O_RDWR | O_CREAT | O_EXCL | O_NOCTTY, mode);
        if (fd >= 0) {
            if (exists)
                fchmod(fd, mode); // the umask may have cut the target's own mode
            FHandle = fd;
            FTempPath = std::move(temp);
            FTargetPath = target;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool TReplaceFile::Commit() {
    if (FHandle < 0) {
        errno = EBADF;
        return false;
    }
    // From here the object no longer owns the descriptor, so a later Abandon cannot close it a
    // second time.
    const int fd = std::exchange(FHandle, InvalidHandleValue);
    // The data reaches the disk before the name points at it.
    bool ok = fsync(fd) == 0;
    int error = errno;
    // close may report a write error that came late, so it counts as a failure too. An earlier
    // fsync error is kept in preference.
    if (KTPosix::Close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && rename(FTempPath.c_str(), FTargetPath.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok)
        unlink(FTempPath.c_str());
    // After a successful rename the temporary name is no longer ours; left in place, it would be
    // unlinked by the destructor's Abandon.
    FTempPath.clear();
    if (!ok) {
        errno = error;
        return false;
    }
    // The rename is an entry in the folder, so the folder needs its own sync for the new name to
    // outlast a crash.
    KTPosix::SyncFolder(FolderOf(FTargetPath));
    return true;
}

void TReplaceFile::Abandon() noexcept {
    // Runs during cleanup after failures, also from the destructor, so errno is put back for the
    // caller. With nothing open it does nothing, and repeated calls are harmless.
    const int error = errno;
    if (FHandle >= 0)
        KTPosix::Close(std::exchange(FHandle, InvalidHandleValue));
    if (!FTempPath.empty())
        unlink(FTempPath.c_str());
    FTempPath.clear();
    errno = error;
}
