/*
 * Coordinates the programs that use one profile through locked files in its locks folder.
 * Registering and gaining exclusive use both take the gate first and then list the client files,
 * dropping those nobody holds. Registering goes on to lock a numbered file of its own and lets the
 * gate go, while exclusive use keeps the gate inside the returned scope. The options lock works
 * without the gate. FMonitor guards only the client file and its mutex in memory and is not held
 * while waiting for a file lock.
 */
#include "base/profile/CR.ProfileLock.h"

#include "base/core/KT.Format.h"
#include "base/core/KT.Log.h"
#include "base/core/KT.PathText.h"
#include "base/core/KT.Str.h"
#include "base/files/KT.FileIO.h"
#include "base/io/KT.PosixIO.h"
#include "base/types/KT.TypeEx.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

namespace {

constexpr char16_t GateFileName[] = u"Protocol.elck";
constexpr char16_t ClientPrefix[] = u"Client (";
constexpr char16_t ClientSuffix[] = u")";
constexpr char16_t ClientMask[] = u"*.ulck";
constexpr char16_t ClientExtension[] = u".ulck";
constexpr uint8_t ProtocolByte = 0x01;

// An empty B matches no file, so a missing Exclude or an unregistered process hides no client from
// the listing.
bool SameFile(const std::u16string& A, const TFilePath& B) {
    return !B.Text().empty() && SamePath(A, B.Text(), TStrFold::Ascii);
}

// The number n of a name "Client (n)" (letters without case); False for any other name.
bool TryClientNumber(const std::u16string& Stem, int64_t& Number) {
    const size_t prefix = std::char_traits<char16_t>::length(ClientPrefix);
    const size_t suffix = std::char_traits<char16_t>::length(ClientSuffix);
    // The size test comes first, so the subtraction below cannot wrap and "Client ()" is refused.
    // For "Client (12)" the size is 11, the prefix 8 and the suffix 1, which leaves the two
    // characters "12".
    return Stem.size() > prefix + suffix && KTStr::StartsWith(Stem, ClientPrefix, TStrFold::Unicode) &&
           KTStr::EndsWith(Stem, ClientSuffix, TStrFold::Unicode) &&
           KTType::TryStrToInt64(std::u16string_view(Stem).substr(prefix, Stem.size() - prefix - suffix),
                                 Number);
}

} // namespace

// ---- TProfileLock -----------------------------------------------------------------------------

TProfileLock::TProfileLock(const TcrProfilePaths& Paths)
    : FLocks(Paths.FLocks), FOptionsFile(Paths.FOptionsLock) {}

TFilePath TProfileLock::GetSharedFile() {
    std::lock_guard guard(FMonitor);
    return FClientFile;
}

bool TProfileLock::GetIsRegistered() {
    std::lock_guard guard(FMonitor);
    return FClientMutex != nullptr;
}

// The caller has the gate for as long as it keeps the returned pointer; null means it was not
// obtained.
std::shared_ptr<IMutex> TProfileLock::AcquireGate(int32_t TimeoutMS) const {
    auto gate = KT::MakeShared<TGateFileLockMutex>((FLocks / TFilePath(GateFileName)).Text());
    return gate->Lock(TimeoutMS) ? gate : nullptr;
}

// TryRegister and TryExclusive call this with the gate held, so no other program following the
// protocol can register between the listing and the decision based on it.
std::vector<std::u16string> TProfileLock::ListOtherClients(const TFilePath& Exclude) {
    const TFilePath own = GetSharedFile();
    std::vector<std::u16string> live;
    for (const std::u16string& file :
         FileSearch::GetAll(FLocks.Text(), ClientMask, false, TTraversalOrder::toBreadthFirst)) {
        if (IsLockFileHeld(file)) {
            if (!SameFile(file, own) && !SameFile(file, Exclude))
                live.push_back(file);
        } else {
            // Left by a crashed client. Deleted only under its write lock, so a client that takes
            // the file meanwhile keeps it.
            CloseAndDeleteLockFile(InvalidHandleValue, file);
        }
    }
    return live;
}

int32_t TProfileLock::NextClientNumber(const std::vector<std::u16string>& Files) {
    std::vector<int64_t> numbers;
    for (const std::u16string& file : Files) {
        int64_t number = 0;
        if (TryClientNumber(FileNameNoExt(file), number))
            numbers.push_back(number);
    }
    std::sort(numbers.begin(), numbers.end());
    // Walks the sorted numbers up to the first gap: for 1, 2, 4 the candidate goes to 2, then 3,
    // and 4 ends the loop with 3. Duplicates and numbers below 1 match nothing and are passed
    // over; an empty list gives 1.
    int32_t candidate = 1;
    for (const int64_t number : numbers) {
        if (number > candidate)
            break;
        if (number == candidate)
            ++candidate;
    }
    return candidate;
}

bool TProfileLock::TryRegister(TProfileLockError& Error, int32_t TimeoutMS) {
    Error = TProfileLockError::None;
    // Being registered already counts as success and needs no gate.
    if (GetIsRegistered())
        return true;
    // Held until this method returns, so the new client file is locked before another program can
    // list the clients.
    const auto gate = AcquireGate(TimeoutMS);
    if (!gate) {
        Error = TProfileLockError::GateLocked;
        return false;
    }
    // Another thread may have registered while this one waited for the gate.
    if (GetIsRegistered())
        return true;
    const int32_t number = NextClientNumber(ListOtherClients(TFilePath()));
    const TFilePath file =
        FLocks / TFilePath(Format(u"%s%d%s%s", {ClientPrefix, number, ClientSuffix, ClientExtension}));
    // TimeoutMS counts afresh here: with 5000, the gate and the slot together can take up to about
    // 10000 milliseconds.
    auto mutex = TryLockFileMutex(file.Text(), TimeoutMS);
    if (!mutex) {
        Error = TProfileLockError::ClientSlot;
        return false;
    }
    // Taken only now, so GetIsRegistered and GetSharedFile do not block during the waits above.
    // File and mutex change together under it.
    std::lock_guard guard(FMonitor);
    FClientFile = file;
    FClientMutex = std::move(mutex);
    return true;
}

void TProfileLock::Unregister() {
    // Declared outside the block so that the file is closed and deleted after FMonitor is
    // released. When nothing is registered the pointer is null and nothing happens.
    std::shared_ptr<IMutex> mutex;
    {
        std::lock_guard guard(FMonitor);
        mutex = std::move(FClientMutex);
        FClientFile = TFilePath();
    }
    // Dropping the client mutex closes and deletes the client file.
}

std::shared_ptr<IProfileLockScope> TProfileLock::TryExclusive(const TFilePath& Exclude,
                                                              TProfileLockError& Error, int32_t TimeoutMS) {
    Error = TProfileLockError::None;
    auto gate = AcquireGate(TimeoutMS);
    if (!gate) {
        Error = TProfileLockError::GateLocked;
        return nullptr;
    }
    // This process's own registration does not stand in the way, since the listing leaves it out.
    // On refusal the local gate pointer is dropped, which frees the gate.
    if (!ListOtherClients(Exclude).empty()) {
        Error = TProfileLockError::InUse;
        return nullptr;
    }
    // The gate moves into the scope, so other programs' TryRegister and TryExclusive fail with
    // GateLocked once their timeout passes. The scope also keeps this object alive.
    return KT::MakeShared<TProfileLockScope>(SharedThis<IProfileLock>(), std::move(gate),
                                             FLocks / TFilePath(GateFileName));
}

std::shared_ptr<IProfileLockScope> TProfileLock::TryOptions(TProfileLockError& Error, int32_t TimeoutMS) {
    Error = TProfileLockError::None;
    auto mutex = TryLockFileMutex(FOptionsFile.Text(), TimeoutMS);
    if (!mutex) {
        Error = TProfileLockError::OptionsLocked;
        return nullptr;
    }
    return KT::MakeShared<TProfileLockScope>(SharedThis<IProfileLock>(), std::move(mutex), FOptionsFile);
}

void TProfileLock::DoDispose() {
    Unregister();
    TDisposable::DoDispose();
}

std::shared_ptr<IProfileLock> NewProfileLock(const TcrProfilePaths& Paths) {
    return KT::MakeShared<TProfileLock>(Paths);
}

// ---- TProfileLockScope ------------------------------------------------------------------------

TProfileLockScope::TProfileLockScope(std::shared_ptr<IProfileLock> Lock, std::shared_ptr<IMutex> Mutex,
                                     TFilePath LockFile)
    : FLock(std::move(Lock)), FMutex(std::move(Mutex)), FFile(std::move(LockFile)) {}

// Frees the lock at disposal, even if references to the scope remain; FFile is kept, so
// GetLockFile still answers.
void TProfileLockScope::DoDispose() {
    FMutex.reset();
    FLock.reset();
    TDisposable::DoDispose();
}

// ---- TGateFileLockMutex -----------------------------------------------------------------------

void TGateFileLockMutex::WriteOpened(int Handle) {
    // A new, empty file gives 0 bytes and a failed read gives -1; both lead to the write, as does
    // a different first byte. A failed write is only logged, and the acquisition goes on.
    uint8_t first = 0;
    if (pread(Handle, &first, 1, 0) == 1 && first == ProtocolByte)
        return;
    // The bytes behind the first stay as they are.
    if (pwrite(Handle, &ProtocolByte, 1, 0) != 1)
        KTLog::WarningFmt(u"TGateFileLockMutex.EnsureProtocol",
                          u"Could not write the SMB protocol byte to %s", {FileName()});
}

void TGateFileLockMutex::CloseFile(int Handle) noexcept {
    // The gate file stays: deleting it would let a program that opened it meanwhile hold a gate
    // that is no longer at the path.
    KTPosix::Close(Handle);
}
