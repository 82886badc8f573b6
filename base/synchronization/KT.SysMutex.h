#pragma once
// Named system mutexes shared by the processes of one user (single-instance checks, the helper
// and hook conversations), with re-entry by the owning thread counted.
//
// Each name is a lock file in the user's runtime folder ($XDG_RUNTIME_DIR, else a 0700 folder
// in /tmp named with the user id). Open file description locks stand for the system object:
// every open mutex object holds a shared lock on the existence byte (so a name "exists" while
// some process has it open), and the owning thread holds an exclusive lock on the ownership
// byte through its own descriptor. Locks vanish with their process, so a crashed owner never
// leaves the mutex held; the next owner finds the mark the dead one left in the file and
// reports the mutex abandoned.
#include "base/core/KT.Disposable.h"
#include "base/synchronization/KT.CriticalSection.h"

#include <cstdint>
#include <memory>
#include <string>

class IktMutex : public virtual IInterface {
public:
    virtual bool GetAlreadyExisted() const = 0;
    virtual void SetAlreadyExisted(bool Value) = 0;
    // Under the time-out convention; true when the calling thread owns the mutex.
    virtual bool Lock(int32_t WaitTime) = 0;
    // One level, or every level with All; nothing for a thread that does not own the mutex.
    virtual void UnLock(bool All) = 0;
};

class TktMutex : public IktMutex {
public:
    ~TktMutex() override = default;
    TktMutex(const TktMutex&) = delete;
    TktMutex& operator=(const TktMutex&) = delete;

    // Creates or opens the named mutex without owning it; nil when the system refuses. An empty
    // name makes a mutex of this object alone.
    static std::shared_ptr<IktMutex> Create(const std::u16string& MutexName);
    // Opens a mutex that some process holds open; nil when there is none.
    static std::shared_ptr<IktMutex> Open(const std::u16string& MutexName);
    // Create, then Lock(WaitTime): the locked object, or nil on time-out or failure.
    static std::shared_ptr<IktMutex> Lock(const std::u16string& MutexName, int32_t WaitTime);
    // False for nil.
    static bool Lock(const std::shared_ptr<IktMutex>& Mutex, int32_t WaitTime);
    // UnLock(false); nothing for nil.
    static void UnLock(const std::shared_ptr<IktMutex>& Mutex);

    bool GetAlreadyExisted() const override;
    void SetAlreadyExisted(bool Value) override;
    bool Lock(int32_t WaitTime) override;
    void UnLock(bool All) override;

protected:
    TktMutex() = default;

    virtual bool DoClose() = 0;
    virtual bool DoIsOpen() = 0;
    // True once the calling thread owns the system mutex (also when it was abandoned).
    virtual bool DoWait(int32_t WaitTime) = 0;
    virtual void DoRelease() = 0;

    // The destruction steps; the most derived destructor calls it.
    void Close() noexcept;

private:
    mutable TktCriticalSection FLock; // guards the fields below; never held while waiting
    uint32_t FOwnerID = 0;
    int32_t FLockCount = 0;
    bool FAlreadyExisted = false;
};

namespace KTSysMutex {

// The folder of the lock files (UTF-8), made when missing; empty when no safe folder exists.
std::string LockFolder();
// The file name that stands for a mutex name: a prefix, then the name with every UTF-16 unit
// outside [A-Za-z0-9_-] written as %XXXX, so that no name can leave the folder ("/", "..") and
// distinct names never share a file. Empty when the result is too long for a file name.
std::string LockFileName(const std::u16string& MutexName);

} // namespace KTSysMutex
