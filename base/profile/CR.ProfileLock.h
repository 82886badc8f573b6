#pragma once
// The lock protocol through which every program of the system that opens a profile registers
// itself, and through which one program gains exclusive use of the profile or of its options.
// The main program and the helper program use it on the same files, also across computers that
// share the profile's folder.
//
// In the profile's locks folder:
//   "Protocol.elck"      the gate: held exclusively while a program registers or checks for
//                        exclusive use; never deleted, and holding the byte 0x01 at offset 0
//   "Client (n).ulck"    one per registered program (n the lowest number free), held
//                        exclusively for as long as the program has the profile open
//   "profile.lck"        the options lock, independent of the gate
// A file left behind by a crashed program is held by nobody; the next listing deletes it.
#include "base/core/KT.Disposable.h"
#include "base/core/KT.FilePath.h"
#include "base/core/KT.TypInfo.h"
#include "base/files/KT.IPCLock.h"
#include "base/profile/CR.ProfilePaths.h"
#include "base/synchronization/KT.Sync.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

enum class TProfileLockError : uint8_t { None, GateLocked, ClientSlot, InUse, OptionsLocked };
KT_ENUM_INFO("CR.ProfileLock", TProfileLockError, None, GateLocked, ClientSlot, InUse, OptionsLocked)

class IProfileLockScope : public virtual IDisposable {
public:
    virtual TFilePath GetLockFile() = 0;
};

// Operations report failure through Error and a False or nil result; none raises.
class IProfileLock : public virtual IDisposable {
public:
    // This process's client file; empty while not registered.
    virtual TFilePath GetSharedFile() = 0;
    virtual bool GetIsRegistered() = 0;
    virtual bool TryRegister(TProfileLockError& Error, int32_t TimeoutMS) = 0;
    // Releases (and deletes) the client file.
    virtual void Unregister() = 0;
    // Exclusive use: while the scope lives no other program can register or gain exclusive use.
    // Nil with InUse while another client (other than Exclude) is registered.
    virtual std::shared_ptr<IProfileLockScope> TryExclusive(const TFilePath& Exclude,
                                                            TProfileLockError& Error, int32_t TimeoutMS) = 0;
    virtual std::shared_ptr<IProfileLockScope> TryOptions(TProfileLockError& Error, int32_t TimeoutMS) = 0;
};

class TProfileLock : public TDisposable, public IProfileLock {
public:
    explicit TProfileLock(const TcrProfilePaths& Paths);

    TFilePath GetSharedFile() override;
    bool GetIsRegistered() override;
    bool TryRegister(TProfileLockError& Error, int32_t TimeoutMS) override;
    void Unregister() override;
    std::shared_ptr<IProfileLockScope> TryExclusive(const TFilePath& Exclude, TProfileLockError& Error,
                                                    int32_t TimeoutMS) override;
    std::shared_ptr<IProfileLockScope> TryOptions(TProfileLockError& Error, int32_t TimeoutMS) override;

    // The live clients' files in the locks folder other than this process's own and Exclude
    // (when given); files nobody holds are deleted on the way.
    std::vector<std::u16string> ListOtherClients(const TFilePath& Exclude);
    // The smallest positive number that no "Client (n).ulck" among Files uses.
    static int32_t NextClientNumber(const std::vector<std::u16string>& Files);

protected:
    void DoDispose() override;

private:
    std::shared_ptr<IMutex> AcquireGate(int32_t TimeoutMS) const;

    std::mutex FMonitor; // guards FClientFile and FClientMutex
    const TFilePath FLocks;
    const TFilePath FOptionsFile;
    TFilePath FClientFile;
    std::shared_ptr<IMutex> FClientMutex;
};

std::shared_ptr<IProfileLock> NewProfileLock(const TcrProfilePaths& Paths);

class TProfileLockScope : public TDisposable, public IProfileLockScope {
public:
    TProfileLockScope(std::shared_ptr<IProfileLock> Lock, std::shared_ptr<IMutex> Mutex, TFilePath LockFile);
    TFilePath GetLockFile() override { return FFile; }

protected:
    // Releases the held lock, then the profile lock.
    void DoDispose() override;

private:
    std::shared_ptr<IProfileLock> FLock;
    std::shared_ptr<IMutex> FMutex;
    TFilePath FFile;
};

// The gate's mutex: a file lock mutex that makes sure of the protocol byte after each opening
// acquisition and never deletes its file.
class TGateFileLockMutex : public TFileLockMutex {
public:
    explicit TGateFileLockMutex(std::u16string LockPath) : TFileLockMutex(std::move(LockPath)) {}

protected:
    void WriteOpened(int Handle) override;
    void CloseFile(int Handle) noexcept override;
};
