#pragma once
// The library's re-entrant lock object, passed around through IktCriticalSection: the owning
// thread may enter again and must leave as often; leaving from another thread raises.
#include "base/core/KT.Disposable.h"
#include "base/synchronization/KT.Sync.h"

class IktCriticalSection : public virtual IInterface {
public:
    virtual bool TryEnter() = 0;
    virtual void Enter() = 0;
    virtual void Leave() = 0;
};

class TktCriticalSection : public IktCriticalSection {
public:
    TktCriticalSection() = default;
    TktCriticalSection(const TktCriticalSection&) = delete;
    TktCriticalSection& operator=(const TktCriticalSection&) = delete;

    void Acquire() { FMonitor.Enter(); }
    // Raises EMonitorLockException when the calling thread does not hold the lock.
    void Release() { FMonitor.Leave(); }
    bool TryEnter() override { return FMonitor.TryEnter(); }
    void Enter() override { Acquire(); }
    void Leave() override { Release(); }

    // For std::lock_guard and std::unique_lock.
    void lock() { Acquire(); }
    bool try_lock() { return TryEnter(); }
    void unlock() { Release(); }

private:
    TMonitorLock FMonitor;
};
