#include "base/containers/KT.Objects.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Format.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

// ---- TktList ----------------------------------------------------------------------------------

void TktList::CheckIndex(int32_t Index, int32_t Limit) const {
    if (Index < 0 || Index >= Limit)
        throw TraceRaise(EListError(Format(u"List index out of bounds (%d)", {Index})));
}

void TktList::SetCapacity(int32_t Value) {
    if (Value < Count())
        throw TraceRaise(EListError(Format(u"List capacity out of bounds (%d)", {Value})));
    if (Value > Capacity())
        FItems.reserve(static_cast<size_t>(Value));
    else
        FItems.shrink_to_fit();
}

void* TktList::Items(int32_t Index) const {
    CheckIndex(Index, Count());
    return FItems[static_cast<size_t>(Index)];
}

void TktList::SetItems(int32_t Index, void* Item) {
    CheckIndex(Index, Count());
    FItems[static_cast<size_t>(Index)] = Item;
}

int32_t TktList::Add(void* Item) {
    FItems.push_back(Item);
    return Count() - 1;
}

void TktList::Insert(int32_t Index, void* Item) {
    CheckIndex(Index, Count() + 1);
    FItems.insert(FItems.begin() + Index, Item);
}

void TktList::Delete(int32_t Index) {
    CheckIndex(Index, Count());
    FItems.erase(FItems.begin() + Index);
}

void TktList::Exchange(int32_t Index1, int32_t Index2) {
    CheckIndex(Index1, Count());
    CheckIndex(Index2, Count());
    std::swap(FItems[static_cast<size_t>(Index1)], FItems[static_cast<size_t>(Index2)]);
}

int32_t TktList::IndexOf(const void* Item) const noexcept {
    const auto found = std::find(FItems.begin(), FItems.end(), Item);
    return found == FItems.end() ? -1 : static_cast<int32_t>(found - FItems.begin());
}

// ---- TktObjectList ----------------------------------------------------------------------------

int32_t TktObjectList::Add(std::unique_ptr<TktObject> Item) {
    const int32_t index = FList.Add(Item.get());
    Item.release();
    return index;
}

void TktObjectList::Delete(int32_t Index) {
    TktObject* item = Items(Index);
    FList.Delete(Index);
    if (FList.IndexOf(item) < 0) // still listed elsewhere: freed with its last entry
        delete item;
}

int32_t TktObjectList::Remove(TktObject* Item) {
    const int32_t index = IndexOf(Item);
    if (index >= 0)
        Delete(index);
    return index;
}

void TktObjectList::RemoveNoDestroy(TktObject* Item) {
    const int32_t index = IndexOf(Item);
    if (index >= 0)
        FList.Delete(index);
}

void TktObjectList::Clear() noexcept {
    // Emptied first, so that no destructor sees a list holding freed objects.
    std::vector<TktObject*> items;
    items.reserve(static_cast<size_t>(Count()));
    for (int32_t i = 0; i < Count(); ++i)
        items.push_back(Items(i));
    FList.Clear();
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    for (TktObject* item : items)
        delete item;
}

// ---- TktBeginEndObject ------------------------------------------------------------------------

void TktBeginEndObject::BeginUpdate() {
    std::lock_guard guard(FLock);
    ++FLockCount;
}

uint32_t TktBeginEndObject::TakeFlagsIfIdle() {
    if (FLockCount != 0)
        return 0;
    return FUpdateFlags.exchange(0u, std::memory_order_relaxed);
}

void TktBeginEndObject::Deliver(uint32_t Flags) {
    if (Flags != 0)
        DoUpdate(Flags);
}

void TktBeginEndObject::EndUpdate() {
    uint32_t flags;
    {
        std::lock_guard guard(FLock);
        --FLockCount;
        flags = TakeFlagsIfIdle();
    }
    Deliver(flags);
}

bool TktBeginEndObject::IsUpdating() const {
    std::lock_guard guard(FLock);
    return FLockCount > 0;
}

bool TktBeginEndObject::DoUpdateAction(uint32_t Flag) {
    std::lock_guard guard(FLock);
    if (IsUpdating()) {
        FUpdateFlags |= Flag;
        return false;
    }
    FUpdateFlags &= ~Flag;
    return true;
}

void TktBeginEndObject::AddUpdateFlag(uint32_t Flag) {
    std::lock_guard guard(FLock);
    FUpdateFlags |= Flag;
}

void TktBeginEndObject::RemoveUpdateFlag(uint32_t Flag) {
    if ((FUpdateFlags.load(std::memory_order_acquire) & Flag) == 0)
        return;
    std::lock_guard guard(FLock);
    FUpdateFlags &= ~Flag;
}

bool TktBeginEndObject::IsUpdateFlagSet(uint32_t Flag) const {
    std::lock_guard guard(FLock);
    return (FUpdateFlags & Flag) == Flag;
}

void TktBeginEndObject::ClearUpdateFlags() {
    std::lock_guard guard(FLock);
    FUpdateFlags.store(0, std::memory_order_relaxed);
}

void TktBeginEndObject::CheckForUpdates() {
    uint32_t flags;
    {
        std::lock_guard guard(FLock);
        flags = TakeFlagsIfIdle();
    }
    Deliver(flags);
}

// ---- TUpdateBracket ---------------------------------------------------------------------------

void TUpdateBracket::End() {
    if (auto* object = std::exchange(FObject, nullptr))
        object->EndUpdate();
}

TUpdateBracket::~TUpdateBracket() {
    try {
        End();
    } catch (...) {
        LogCurrentError(u"TktBeginEndObject.EndUpdate", u"the update handler raised");
    }
}
