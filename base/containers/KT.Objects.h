#pragma once
// Root classes of the object model: TktObject, the plain and the owning object list, and
// TktBeginEndObject, whose update brackets collect bit flags and hand them to one update
// handler at the outermost EndUpdate.
#include "base/core/KT.SysUtils.h"
#include "base/synchronization/KT.CriticalSection.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// A list index outside the list.
class EListError : public Exception {
public:
    using Exception::Exception;
    KT_EXCEPTION_CLASS_NAME(EListError)
};

class TktObject {
public:
    TktObject() = default;
    virtual ~TktObject() = default;
};

// A list of untyped pointers.
class TktList {
public:
    int32_t Count() const noexcept { return static_cast<int32_t>(FItems.size()); }
    int32_t Capacity() const noexcept { return static_cast<int32_t>(FItems.capacity()); }
    void SetCapacity(int32_t Value);

    void* Items(int32_t Index) const;
    void SetItems(int32_t Index, void* Item);
    // The new item's index.
    int32_t Add(void* Item);
    void Insert(int32_t Index, void* Item);
    void Delete(int32_t Index);
    void Exchange(int32_t Index1, int32_t Index2);
    // -1 when absent.
    int32_t IndexOf(const void* Item) const noexcept;
    void Clear() noexcept { FItems.clear(); }

protected:
    void CheckIndex(int32_t Index, int32_t Limit) const;

    std::vector<void*> FItems;
};

// A list that owns its objects: deleting an item or clearing the list frees the object. An
// object that the list holds more than once is freed when its last entry goes.
class TktObjectList {
public:
    TktObjectList() = default;
    ~TktObjectList() { Clear(); }
    TktObjectList(const TktObjectList&) = delete;
    TktObjectList& operator=(const TktObjectList&) = delete;

    int32_t Count() const noexcept { return FList.Count(); }
    TktObject* Items(int32_t Index) const { return static_cast<TktObject*>(FList.Items(Index)); }
    // Takes ownership; the new item's index.
    int32_t Add(TktObject* Item) { return FList.Add(Item); }
    int32_t Add(std::unique_ptr<TktObject> Item);
    void Insert(int32_t Index, TktObject* Item) { FList.Insert(Index, Item); }
    void Exchange(int32_t Index1, int32_t Index2) { FList.Exchange(Index1, Index2); }
    int32_t IndexOf(const TktObject* Item) const noexcept { return FList.IndexOf(Item); }
    void Delete(int32_t Index);
    // Deletes the first occurrence; its index, or -1.
    int32_t Remove(TktObject* Item);
    // Takes the first occurrence out without freeing it; nothing when absent.
    void RemoveNoDestroy(TktObject* Item);
    void Clear() noexcept;

private:
    TktList FList;
};

// An object with its own re-entrant lock and update brackets. Inside BeginUpdate ... EndUpdate,
// changes record bit flags (DoUpdateAction) instead of acting; the EndUpdate that closes the
// outermost bracket hands every collected flag to DoUpdate in one call, outside the lock.
class TktBeginEndObject : public TktObject {
public:
    TktBeginEndObject() = default;
    TktBeginEndObject(const TktBeginEndObject&) = delete;
    TktBeginEndObject& operator=(const TktBeginEndObject&) = delete;

    void Lock() { FLock.Enter(); }
    void UnLock() { FLock.Leave(); }

    void BeginUpdate();
    // An exception of DoUpdate reaches the caller; the flags it was given are gone.
    void EndUpdate();
    bool IsUpdating() const;

    // False inside a bracket (the flag is recorded for the handler); true outside, where the
    // caller acts at once (and a pending record of the flag is dropped).
    bool DoUpdateAction(uint32_t Flag);
    void AddUpdateFlag(uint32_t Flag);
    void RemoveUpdateFlag(uint32_t Flag);
    // Every bit of Flag is pending.
    bool IsUpdateFlagSet(uint32_t Flag) const;
    // Every bit of Value is in Flags; for update handlers testing the set they were given.
    static bool IsUpdateFlagSet(uint32_t Flags, uint32_t Value) noexcept { return (Flags & Value) == Value; }
    // Drops the pending flags without delivering them.
    void ClearUpdateFlags();
    // Delivers pending flags when no bracket is open (flags added outside any bracket).
    void CheckForUpdates();

    // Holds the object's lock for a scope.
    class TLocked {
    public:
        explicit TLocked(TktBeginEndObject& Object) : FObject(Object) { FObject.Lock(); }
        ~TLocked() { FObject.UnLock(); }
        TLocked(const TLocked&) = delete;
        TLocked& operator=(const TLocked&) = delete;

    private:
        TktBeginEndObject& FObject;
    };

protected:
    // The update handler: the flags collected since the last delivery, never 0.
    virtual void DoUpdate(uint32_t Flags) = 0;

private:
    // Takes the pending flags when the count is exactly 0 (under the lock).
    uint32_t TakeFlagsIfIdle();
    void Deliver(uint32_t Flags);

    int64_t FLockCount = 0;
    mutable TktCriticalSection FLock;
    // Written under FLock; atomic so that removing a flag that is not set needs no lock (a
    // reconnection pass over every slide removes one from each).
    std::atomic<uint32_t> FUpdateFlags{0};
};

// An update bracket for a scope. End() closes it where a handler's exception may surface; a
// bracket left by an exception closes in the destructor, where a handler's exception is logged.
class TUpdateBracket {
public:
    explicit TUpdateBracket(TktBeginEndObject& Object) : FObject(&Object) { FObject->BeginUpdate(); }
    ~TUpdateBracket();
    TUpdateBracket(const TUpdateBracket&) = delete;
    TUpdateBracket& operator=(const TUpdateBracket&) = delete;

    void End();

private:
    TktBeginEndObject* FObject;
};
