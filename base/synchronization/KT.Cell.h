#pragma once
// Change-counted cells through which a value (the current profile, for one) is published to the
// threads of the program. Any thread may read and write: the value only under the cell's
// reader/writer lock, the version atomically. Each write increments the version, so a reader can
// tell cheaply whether the value changed since it last looked.
#include "base/core/KT.Disposable.h"
#include "base/synchronization/KT.Sync.h"

#include <cstdint>
#include <utility>

class TSyncCell : public IInterface {
public:
    TSyncCell() = default;
    TSyncCell(const TSyncCell&) = delete;
    TSyncCell& operator=(const TSyncCell&) = delete;

    // Read atomically, without the lock.
    int32_t Version() const noexcept { return FVersion.Value(); }

protected:
    // Runs Replace under the write lock and increments the version; the new version.
    template <class F>
    int32_t WriteLocked(F&& Replace) {
        FLock.BeginWrite();
        TEndWrite end{FLock};
        std::forward<F>(Replace)();
        return FVersion.Inc();
    }
    // Runs Read under the read lock; the version it saw.
    template <class F>
    int32_t ReadLocked(F&& Read) const {
        FLock.BeginRead();
        TEndRead end{FLock};
        std::forward<F>(Read)();
        return FVersion.Value();
    }

private:
    struct TEndWrite {
        TRWLock& Lock;
        ~TEndWrite() { Lock.EndWrite(); }
    };
    struct TEndRead {
        TRWLock& Lock;
        ~TEndRead() { Lock.EndRead(); }
    };

    mutable TRWLock FLock;
    TAtomicInt FVersion;
};

// A cell of one value.
template <class T>
class TSyncValueCell : public TSyncCell {
public:
    TSyncValueCell() = default;
    explicit TSyncValueCell(T Value) : FValue(std::move(Value)) {}

    // Replaces the value; the new version.
    int32_t Write(T Value) {
        return WriteLocked([&] { FValue = std::move(Value); });
    }
    // A copy of the value and the version it belongs to.
    T Read(int32_t& AVersion) const {
        T value{};
        AVersion = ReadLocked([&] { value = FValue; });
        return value;
    }
    T Value() const {
        int32_t version = 0;
        return Read(version);
    }

private:
    T FValue{};
};
