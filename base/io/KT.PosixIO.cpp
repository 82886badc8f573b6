/*
 * Wraps the Linux calls for reading, writing, syncing, locking and removing files, with
 * interrupted calls repeated in loops around the call itself. Lock requests and lock queries build
 * the same range record, and ProbeFileLock adds an open and a close around the query. Sync,
 * SyncFolder and Rename report to an optional trace callback held in one atomic pointer shared by
 * all threads. RemoveTreeAt walks a tree with a stack of levels, emptying each folder through
 * RemoveFilesIn before it goes back up and removes it.
 */
#include "base/io/KT.PosixIO.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <set>

namespace KTPosix {

namespace {

flock Range(short Type, off_t Start, off_t Len) noexcept {
    // Zeroing the record matters beyond tidiness: the OFD lock commands require l_pid to be 0 and
    // fail otherwise.
    flock lock{};
    lock.l_type = Type;
    lock.l_whence = SEEK_SET;
    lock.l_start = Start;
    lock.l_len = Len;
    return lock;
}

} // namespace

int Open(const char* Path, int Flags, mode_t Mode) noexcept {
    int fd;
    do
        fd = open(Path, Flags | O_CLOEXEC, Mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

ssize_t Read(int Fd, void* Buffer, size_t Size) noexcept {
    ssize_t count;
    do
        count = read(Fd, Buffer, Size);
    while (count < 0 && errno == EINTR);
    return count;
}

ssize_t Write(int Fd, const void* Data, size_t Size) noexcept {
    ssize_t count;
    do
        count = write(Fd, Data, Size);
    while (count < 0 && errno == EINTR);
    return count;
}

bool WriteAll(int Fd, const void* Data, size_t Size) noexcept {
    const char* next = static_cast<const char*>(Data);
    while (Size > 0) {
        const ssize_t written = Write(Fd, next, Size);
        // If 4 of 10 bytes were written, the next round starts 4 bytes on with 6 left. A write of
        // 0 bytes counts as failure, since going on could loop forever.
        if (written <= 0)
            return false;
        next += written;
        Size -= static_cast<size_t>(written);
    }
    return true;
}

bool ReadAll(int Fd, std::string& Bytes) {
    char buffer[65536];
    for (;;) {
        // Reads until the end instead of asking for the size, because files under /proc report 0.
        // After an error the bytes read so far stay in Bytes.
        const ssize_t count = Read(Fd, buffer, sizeof buffer);
        if (count <= 0)
            return count == 0;
        Bytes.append(buffer, static_cast<size_t>(count));
    }
}

int Close(int Fd) noexcept {
    return close(Fd);
}

void CloseKeepingErrno(int Fd) noexcept {
    const int error = errno;
    close(Fd);
    errno = error;
}

namespace {

std::atomic<TCallTrace> CallTrace{nullptr};

void Trace(const char* Call, const std::string& Path) noexcept {
    // Loaded once into a local, so the pointer tested is the one called even if another thread
    // clears the trace meanwhile.
    if (const TCallTrace trace = CallTrace.load())
        trace(Call, Path);
}

std::string PathOfFd(int Fd) {
    char buffer[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(Fd);
    // readlink writes no closing NUL, so the returned length marks the end of the path.
    const ssize_t length = readlink(link.c_str(), buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

} // namespace

void SetCallTrace(TCallTrace Value) noexcept {
    CallTrace.store(Value);
}

void SyncFolder(const std::string& Folder) noexcept {
    // open refuses an empty path, so the current folder has to be named ".".
    const std::string name = Folder.empty() ? "." : Folder;
    const int fd = Open(name.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
        Trace("fsync folder", name);
    }
}

int Sync(int Fd) noexcept {
    int result;
    do
        result = fsync(Fd);
    while (result < 0 && errno == EINTR);
    // The path is looked up only when someone listens. The try covers building the strings, which
    // may run out of memory; an exception from the callback itself would end the program in the
    // noexcept Trace.
    if (result == 0 && CallTrace.load()) {
        try {
            Trace("fsync", PathOfFd(Fd));
        } catch (...) {
        }
    }
    return result;
}

int Rename(const char* From, const char* To) noexcept {
    const int result = rename(From, To);
    if (result == 0 && CallTrace.load()) {
        const int error = errno;
        try {
            Trace("rename", To);
        } catch (...) {
        }
        errno = error;
    }
    return result;
}

namespace {

// One folder of the walk: its name in the folder above, its identity, and the names in it that
// stay.
struct TRemoveLevel {
    std::string Name;
    dev_t Device = 0;
    ino_t Inode = 0;
    // Entries that could not be removed. RemoveFilesIn skips them; otherwise the walk would be
    // handed the same stubborn folder again without end.
    std::set<std::string> Kept;
};

// Levels "a" and "b" with child "c" give "a/b/c"; an empty child gives the path of the deepest
// level.
std::string LevelPath(const std::vector<TRemoveLevel>& Levels, const std::string& Child) {
    std::string path;
    for (const TRemoveLevel& level : Levels)
        path += (path.empty() ? "" : "/") + level.Name;
    return Child.empty() ? path : path + "/" + Child;
}

// Removes the entries of the open folder Folder that are no folders; gives the first folder
// among them (empty when none is left).
std::string RemoveFilesIn(int Folder, std::vector<TRemoveLevel>& Levels, std::vector<std::string>& Failed) {
    // closedir closes the descriptor it was given, so the listing uses a copy and Folder stays
    // open for the calls below.
    const int copy = fcntl(Folder, F_DUPFD_CLOEXEC, 0);
    DIR* dir = copy >= 0 ? fdopendir(copy) : nullptr;
    if (!dir) {
        if (copy >= 0)
            close(copy);
        // Looks like an empty folder to the caller, whose attempt to remove it then fails and is
        // reported if anything is left inside.
        return {};
    }
    // The copy shares its read position with Folder, which an earlier listing may have left at the
    // end.
    rewinddir(dir);
    // Names are collected before anything is removed, since deleting while readdir is running may
    // make it skip entries.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && !Levels.back().Kept.contains(name))
            names.push_back(name);
    }
    closedir(dir);
    for (const std::string& name : names) {
        struct stat info {};
        if (fstatat(Folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone meanwhile
        // Stops at the first folder; the files after it are left for the next call, once that
        // folder is gone or kept.
        if (S_ISDIR(info.st_mode))
            return name;
        if (unlinkat(Folder, name.c_str(), 0) != 0 && errno != ENOENT) {
            Levels.back().Kept.insert(name);
            Failed.push_back(LevelPath(Levels, name));
        }
    }
    return {};
}

} // namespace

std::vector<std::string> RemoveTreeAt(int Parent, const std::string& Name) {
    std::vector<std::string> failed;
    struct stat info {};
    if (fstatat(Parent, Name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            failed.push_back(Name);
        return failed;
    }
    if (!S_ISDIR(info.st_mode)) {
        if (unlinkat(Parent, Name.c_str(), 0) != 0 && errno != ENOENT)
            failed.push_back(Name);
        return failed;
    }
    // O_NOFOLLOW refuses a link put in the folder's place since the check above.
    int current = openat(Parent, Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (current < 0) {
        failed.push_back(Name);
        return failed;
    }
    // One descriptor at a time: the walk goes down by name and up by "..", checked against the
    // folder it came from.
    std::vector<TRemoveLevel> levels{{Name, info.st_dev, info.st_ino, {}}};
    for (;;) {
        const std::string down = RemoveFilesIn(current, levels, failed);
        if (!down.empty()) {
            const int child = openat(current, down.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            struct stat childInfo {};
            if (child < 0 || fstat(child, &childInfo) != 0) {
                if (child >= 0)
                    close(child);
                // Marking the folder as kept lets the loop list the same folder again and go on
                // with the other entries.
                levels.back().Kept.insert(down);
                failed.push_back(LevelPath(levels, down));
                continue;
            }
            levels.push_back({down, childInfo.st_dev, childInfo.st_ino, {}});
            close(current);
            current = child;
            continue;
        }
        if (levels.size() == 1) {
            close(current);
            if (unlinkat(Parent, Name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
                failed.push_back(Name);
            return failed;
        }
        // Opened before current is closed, as ".." can be reached only from there.
        const int up = openat(current, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(current);
        const TRemoveLevel& above = levels[levels.size() - 2];
        struct stat upInfo {};
        // If the folder was moved during the walk, ".." leads somewhere else, and removing by name
        // there could hit a folder outside the tree.
        if (up < 0 || fstat(up, &upInfo) != 0 || upInfo.st_dev != above.Device ||
            upInfo.st_ino != above.Inode) {
            if (up >= 0)
                close(up);
            failed.push_back(LevelPath(levels, {}));
            return failed;
        }
        const std::string name = levels.back().Name;
        levels.pop_back();
        // Fails when something below was kept, so a stuck file a/b/f is reported as a/b/f, a/b and
        // a.
        if (unlinkat(up, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
            levels.back().Kept.insert(name);
            failed.push_back(LevelPath(levels, name));
        }
        current = up;
    }
}

bool IsFolder(const std::string& Path) noexcept {
    struct stat info {};
    return stat(Path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool WaitChild(pid_t Pid, int& Status) noexcept {
    while (waitpid(Pid, &Status, 0) < 0)
        if (errno != EINTR)
            return false;
    return true;
}

bool SetLock(int Fd, short Type, bool Wait, off_t Start, off_t Len) noexcept {
    // Locks set through the same open replace each other instead of conflicting, so this can also
    // change a lock already held.
    flock lock = Range(Type, Start, Len);
    int result;
    do
        result = fcntl(Fd, Wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
    while (result < 0 && errno == EINTR);
    return result == 0;
}

bool OthersHoldLock(int Fd, short Type, off_t Start, off_t Len) noexcept {
    flock lock = Range(Type, Start, Len);
    // The query overwrites the record with a conflicting lock, or sets its type to F_UNLCK when
    // there is none. Locks held through Fd itself do not conflict and are not reported.
    return fcntl(Fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

std::string UriPathEscaped(const std::string& Path) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(Path.size());
    // The bytes are read as unsigned, or those from 0x80 up could be negative and index outside
    // Hex. A space (0x20) becomes "%20", and "%" itself becomes "%25", so the result decodes to
    // the same path.
    for (const unsigned char c : Path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            escaped += Hex[c >> 4];
            escaped += Hex[c & 15];
        }
    }
    return escaped;
}

TLockState ProbeFileLock(const char* Path, int OpenFlags, short Type) noexcept {
    const int fd = Open(Path, OpenFlags);
    if (fd < 0)
        return TLockState::NotOpened;
    const bool held = OthersHoldLock(fd, Type);
    CloseKeepingErrno(fd);
    return held ? TLockState::Held : TLockState::Free;
}

} // namespace KTPosix
