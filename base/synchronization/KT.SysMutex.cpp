#include "base/synchronization/KT.SysMutex.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Log.h"
#include "base/io/KT.PosixIO.h"
#include "base/synchronization/KT.SysEvent.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

// ---- Lock files -------------------------------------------------------------------------------

namespace {

// Byte ranges of a lock file. The file's first byte holds the ownership mark: 1 while a thread
// owns the mutex, 0 after a proper release; a new owner that finds 1 took over from a dead one.
constexpr off_t OwnerByte = 0;
constexpr off_t ExistByte = 1;
constexpr off_t GateByte = 2;
constexpr char FilePrefix[] = "kt-mutex-";

// A lock of one byte; false with errno.
bool LockByte(int Fd, short Type, off_t Byte, bool Wait = false) noexcept {
    return KTPosix::SetLock(Fd, Type, Wait, Byte, 1);
}

// Some other open description of the file holds the existence byte.
bool OthersHoldIt(int Fd) noexcept {
    return KTPosix::OthersHoldLock(Fd, F_WRLCK, ExistByte, 1);
}

// WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED. Bounded waits poll, with pauses growing to 16 ms.
uint32_t LockOwnerByte(int Fd, int32_t WaitTime) noexcept {
    if (WaitTime < 0)
        return LockByte(Fd, F_WRLCK, OwnerByte, true) ? WAIT_OBJECT_0 : WAIT_FAILED;
    const TWaitDeadline deadline(WaitTime);
    int32_t pause = 1;
    for (;;) {
        if (LockByte(Fd, F_WRLCK, OwnerByte))
            return WAIT_OBJECT_0;
        if (errno != EAGAIN && errno != EACCES)
            return WAIT_FAILED;
        const int32_t left = deadline.RemainingMS();
        if (left == 0)
            return WAIT_TIMEOUT;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(pause, left)));
        pause = std::min(pause * 2, 16);
    }
}

bool ReadMark(int Fd) noexcept {
    char mark = 0;
    return pread(Fd, &mark, 1, 0) == 1 && mark == 1;
}

void WriteMark(int Fd, bool Owned) noexcept {
    const char mark = Owned ? 1 : 0;
    if (pwrite(Fd, &mark, 1, 0) != 1)
        KTLog::WarningFmt(u"TktMutex", u"cannot write the ownership mark: %s", {SysErrorMessage(errno)});
}

// A real folder of this user that nobody else can write to. The fallback folder is ours: its
// mode is narrowed to 0700; the runtime folder of the session is left as it is.
bool IsPrivateFolder(const std::string& Path, bool OwnFolder) {
    struct stat info {};
    if (lstat(Path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid())
        return false;
    if (OwnFolder)
        return (info.st_mode & 077) == 0 || chmod(Path.c_str(), 0700) == 0;
    return (info.st_mode & 022) == 0;
}

// ---- Ownership by threads ---------------------------------------------------------------------

// The system mutex belongs to a thread, which may take it again (counted) through any object
// of that name; other threads, also of this process, wait on the file lock. One entry per file
// owned by a thread of this process, holding the descriptor whose lock is the ownership.
struct TFileKey {
    dev_t Dev;
    ino_t Ino;
    auto operator<=>(const TFileKey&) const = default;
};

struct TOwnership {
    uint32_t Owner;
    int32_t Count;
    int Fd;
};

class TOwnershipTable {
public:
    // Counts a further level when the calling thread owns the file already.
    bool TryReenter(const TFileKey& Key, uint32_t Me) {
        std::lock_guard guard(FLock);
        auto found = FEntries.find(Key);
        if (found == FEntries.end() || found->second.Owner != Me)
            return false;
        ++found->second.Count;
        return true;
    }

    void Add(const TFileKey& Key, uint32_t Me, int Fd) {
        std::lock_guard guard(FLock);
        FEntries[Key] = {Me, 1, Fd};
    }

    // The descriptor to close when this was the owner's last level, else -1.
    int Release(const TFileKey& Key, uint32_t Me) {
        std::lock_guard guard(FLock);
        auto found = FEntries.find(Key);
        if (found == FEntries.end() || found->second.Owner != Me || --found->second.Count > 0)
            return -1;
        const int fd = found->second.Fd;
        FEntries.erase(found);
        return fd;
    }

    // Every level at once, for a thread that ends while owning; the descriptor, else -1.
    int Abandon(const TFileKey& Key, uint32_t Me) {
        std::lock_guard guard(FLock);
        auto found = FEntries.find(Key);
        if (found == FEntries.end() || found->second.Owner != Me)
            return -1;
        const int fd = found->second.Fd;
        FEntries.erase(found);
        return fd;
    }

private:
    std::mutex FLock;
    std::map<TFileKey, TOwnership> FEntries;
};

TOwnershipTable& Ownerships() {
    static auto* table = new TOwnershipTable; // used by threads ending after static destruction
    return *table;
}

// The files the calling thread owns. A thread that ends while owning abandons them: its locks
// go, the ownership marks stay, and the next owner is told.
struct TThreadOwnerships {
    uint32_t Thread = GetCurrentThreadId();
    std::vector<TFileKey> Keys;

    void Forget(const TFileKey& Key) {
        auto found = std::find(Keys.begin(), Keys.end(), Key);
        if (found != Keys.end())
            Keys.erase(found);
    }

    ~TThreadOwnerships() {
        for (const TFileKey& key : Keys)
            if (const int fd = Ownerships().Abandon(key, Thread); fd >= 0)
                KTPosix::Close(fd);
    }
};

thread_local TThreadOwnerships ThreadOwnerships;

// ---- The Linux mutex object -------------------------------------------------------------------

class TktMutexLinux final : public TktMutex {
public:
    TktMutexLinux(std::u16string Name, std::string Path, int Handle, TFileKey Key)
        : FName(std::move(Name)), FPath(std::move(Path)), FHandle(Handle), FKey(Key) {}
    ~TktMutexLinux() override { Close(); }

protected:
    bool DoClose() override {
        if (FHandle < 0)
            return false;
        KTPosix::Close(FHandle);
        FHandle = -1;
        return true;
    }

    bool DoIsOpen() override { return FHandle >= 0; }

    bool DoWait(int32_t WaitTime) override {
        const uint32_t code = WaitForOwnership(WaitTime);
        if (code == WAIT_ABANDONED)
            KTLog::WarningFmt(u"TktMutex.Lock",
                              u"mutex \"%s\" was abandoned by its owner; it is now owned here", {FName});
        return code == WAIT_OBJECT_0 || code == WAIT_ABANDONED;
    }

    void DoRelease() override {
        const int fd = Ownerships().Release(FKey, GetCurrentThreadId());
        if (fd < 0)
            return;
        ThreadOwnerships.Forget(FKey);
        WriteMark(fd, false);
        KTPosix::Close(fd); // drops the file lock
    }

private:
    uint32_t WaitForOwnership(int32_t WaitTime) {
        const uint32_t me = GetCurrentThreadId();
        if (Ownerships().TryReenter(FKey, me))
            return WAIT_OBJECT_0;
        const int fd = OpenOwnerDescriptor();
        if (fd < 0)
            return WAIT_FAILED;
        const uint32_t code = LockOwnerByte(fd, WaitTime);
        if (code != WAIT_OBJECT_0) {
            KTPosix::Close(fd);
            return code;
        }
        const bool abandoned = ReadMark(fd);
        WriteMark(fd, true);
        Ownerships().Add(FKey, me, fd);
        ThreadOwnerships.Keys.push_back(FKey);
        return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
    }

    // A new open description of the same file: its lock conflicts with every other description,
    // those of this process included.
    int OpenOwnerDescriptor() const {
        const std::string self = "/proc/self/fd/" + std::to_string(FHandle);
        int fd = KTPosix::Open(self.c_str(), O_RDWR);
        if (fd < 0 && !FPath.empty())
            fd = KTPosix::Open(FPath.c_str(), O_RDWR | O_NOFOLLOW);
        return fd;
    }

    std::u16string FName;
    std::string FPath; // empty for an unnamed mutex
    int FHandle;       // holds the shared existence lock
    TFileKey FKey;
};

// Every creator and opener takes the gate, so that "does it exist" and "now it exists" are one
// step. The file gets its mark byte on creation.
bool JoinUnderGate(int Fd, bool MustExist, bool& AlreadyExisted) {
    if (!LockByte(Fd, F_WRLCK, GateByte, true))
        return false;
    AlreadyExisted = OthersHoldIt(Fd);
    bool joined = AlreadyExisted || !MustExist;
    struct stat info {};
    if (joined && fstat(Fd, &info) == 0 && info.st_size == 0)
        joined = ftruncate(Fd, 1) == 0;
    if (joined)
        joined = LockByte(Fd, F_RDLCK, ExistByte);
    LockByte(Fd, F_UNLCK, GateByte);
    return joined;
}

std::shared_ptr<IktMutex> MakeMutex(const std::u16string& Name, bool MustExist) {
    std::string path;
    int fd;
    if (Name.empty()) {
        if (MustExist)
            return nullptr;
        fd = memfd_create("kt-mutex", MFD_CLOEXEC);
    } else {
        const std::string folder = KTSysMutex::LockFolder();
        const std::string file = KTSysMutex::LockFileName(Name);
        if (folder.empty() || file.empty())
            return nullptr;
        path = folder + "/" + file;
        fd = KTPosix::Open(path.c_str(), O_RDWR | O_NOFOLLOW | (MustExist ? 0 : O_CREAT), 0600);
    }
    if (fd < 0)
        return nullptr;
    bool existed = false;
    struct stat info {};
    if (!JoinUnderGate(fd, MustExist, existed) || fstat(fd, &info) != 0) {
        KTPosix::Close(fd);
        return nullptr;
    }
    auto mutex = std::make_shared<TktMutexLinux>(Name, path, fd, TFileKey{info.st_dev, info.st_ino});
    mutex->SetAlreadyExisted(existed);
    return mutex;
}

} // namespace

// ---- KTSysMutex -------------------------------------------------------------------------------

namespace KTSysMutex {

std::string LockFolder() {
    if (const char* runtime = getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        const std::string folder = runtime;
        if (IsPrivateFolder(folder, false))
            return folder;
    }
    const std::string fallback = "/tmp/cantorellia-" + std::to_string(geteuid());
    if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return IsPrivateFolder(fallback, true) ? fallback : std::string();
}

std::string LockFileName(const std::u16string& MutexName) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string file = FilePrefix;
    for (char16_t c : MutexName) {
        const bool plain = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                           c == u'_' || c == u'-';
        if (plain) {
            file += static_cast<char>(c);
            continue;
        }
        file += '%';
        for (int shift = 12; shift >= 0; shift -= 4)
            file += Hex[(c >> shift) & 0xF];
    }
    return file.size() <= NAME_MAX ? file : std::string();
}

} // namespace KTSysMutex

// ---- TktMutex ---------------------------------------------------------------------------------

std::shared_ptr<IktMutex> TktMutex::Create(const std::u16string& MutexName) {
    return MakeMutex(MutexName, false);
}

std::shared_ptr<IktMutex> TktMutex::Open(const std::u16string& MutexName) {
    return MakeMutex(MutexName, true);
}

std::shared_ptr<IktMutex> TktMutex::Lock(const std::u16string& MutexName, int32_t WaitTime) {
    auto mutex = Create(MutexName);
    if (mutex && mutex->Lock(WaitTime))
        return mutex;
    return nullptr;
}

bool TktMutex::Lock(const std::shared_ptr<IktMutex>& Mutex, int32_t WaitTime) {
    return Mutex && Mutex->Lock(WaitTime);
}

void TktMutex::UnLock(const std::shared_ptr<IktMutex>& Mutex) {
    if (Mutex)
        Mutex->UnLock(false);
}

bool TktMutex::GetAlreadyExisted() const {
    std::lock_guard guard(FLock);
    return FAlreadyExisted;
}

void TktMutex::SetAlreadyExisted(bool Value) {
    std::lock_guard guard(FLock);
    FAlreadyExisted = Value;
}

bool TktMutex::Lock(int32_t WaitTime) {
    const uint32_t me = GetCurrentThreadId();
    {
        std::lock_guard guard(FLock);
        if (!DoIsOpen())
            return false;
        if (FOwnerID == me) {
            ++FLockCount;
            return true;
        }
    }
    if (!DoWait(WaitTime))
        return false;
    std::lock_guard guard(FLock);
    FOwnerID = me;
    FLockCount = 1;
    return true;
}

void TktMutex::UnLock(bool All) {
    std::lock_guard guard(FLock);
    if (!DoIsOpen() || FOwnerID != GetCurrentThreadId() || FLockCount == 0)
        return;
    if (All)
        FLockCount = 1;
    if (--FLockCount <= 0) {
        FOwnerID = 0;
        DoRelease();
    }
}

void TktMutex::Close() noexcept {
    try {
        UnLock(true);
    } catch (...) {
        LogCurrentError(u"TktMutex.Destroy", u"unlock failed");
    }
    DoClose();
}
