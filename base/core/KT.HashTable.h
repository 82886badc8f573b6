#pragma once
// The library's one hash-table engine, an open-addressing "Swiss" table.
//
// TSwissTable keeps one control byte per slot and reads the control bytes in groups of 8 as one
// little-endian 64-bit word, so a group is tested with a few word operations:
//   0xFF       empty (never used since the last rehash or clear)
//   0x80       deleted (a tombstone: lookups must probe past it)
//   0x00-0x7F  occupied, holding the top 7 bits of the element's mixed hash (its tag)
// It owns probing, growth, tombstones and slot iteration; it knows nothing of the elements.
//
// THashCollection<T, TKeyOf, THasher> puts element storage and a hasher over it: slot i of the
// table is element i of the storage. Maps, sets and caches derive from it. TKeyOf picks the key
// out of an element (the element itself, or the Key field of a key/value entry); THasher is any
// type with Equals(stored key, searched key) and GetHashCode(key), by default an IHasher held
// through TIntfHasher. A hasher type known at compile time lets the calls inline.
//
// Elements are moved between slots with their move constructor, never as raw bytes.
#include "base/core/KT.Disposable.h"
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Inspect.h"
#include "base/core/KT.Types.h"

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

static_assert(std::endian::native == std::endian::little, "control groups are read as little-endian words");

// ---- Group word tests -------------------------------------------------------------------------

namespace KTSwiss {

inline constexpr uint8_t CtrlEmpty = 0xFF;
inline constexpr uint8_t CtrlDeleted = 0x80;
inline constexpr int64_t GroupWidth = 8;

inline constexpr uint64_t LowBits = 0x0101010101010101ull;
inline constexpr uint64_t HighBits = 0x8080808080808080ull;

// Bytes whose bit 7 is clear.
constexpr uint64_t MatchOccupied(uint64_t Word) noexcept {
    return (Word & HighBits) ^ HighBits;
}
constexpr uint64_t MatchEmptyOrDeleted(uint64_t Word) noexcept {
    return Word & HighBits;
}
// Only 0xFF has both bit 7 and bit 6 set.
constexpr uint64_t MatchEmpty(uint64_t Word) noexcept {
    return Word & (Word << 1) & HighBits;
}
// Candidate bytes equal to Tag; may report false candidates above a true one, never misses one.
constexpr uint64_t MatchTag(uint64_t Word, uint8_t Tag) noexcept {
    const uint64_t x = Word ^ (LowBits * Tag);
    return (x - LowBits) & ~x & HighBits;
}
// Byte index of the lowest set bit of a non-zero match mask.
constexpr int64_t LowestByte(uint64_t Mask) noexcept {
    return static_cast<int64_t>(static_cast<uint32_t>(std::countr_zero(Mask)) >> 3); // no sign extension
}

constexpr uint8_t TagOf(uint32_t MixedHash) noexcept {
    return static_cast<uint8_t>(MixedHash >> 25);
}

} // namespace KTSwiss

// ---- Hashers ----------------------------------------------------------------------------------

// What THashCollection needs of its hasher: equality and a 32-bit hash code of keys.
template <class H, class K>
concept CKeyHasher = requires(const H& Hasher, const K& Key) {
    { Hasher.Equals(Key, Key) } -> std::convertible_to<bool>;
    { Hasher.GetHashCode(Key) } -> std::convertible_to<uint32_t>;
};

// An IHasher held for the table's life.
template <class K>
class TIntfHasher {
public:
    // Not explicit: collections are created straight from the interface or any class of it.
    template <class U>
    requires std::convertible_to<std::shared_ptr<U>, std::shared_ptr<IHasher<K>>>
    TIntfHasher(std::shared_ptr<U> Hasher) : FHasher(std::move(Hasher)) {
        if (!FHasher)
            RaiseInvalidArgument(u"TSwissTable.Create", u"Hasher", u"nil");
    }

    bool Equals(const K& Left, const K& Right) const { return FHasher->Equals(Left, Right); }
    uint32_t GetHashCode(const K& Value) const { return FHasher->GetHashCode(Value); }
    const std::shared_ptr<IHasher<K>>& Intf() const noexcept { return FHasher; }

private:
    std::shared_ptr<IHasher<K>> FHasher;
};

// The key of an element that is its own key (sets).
template <class T>
struct THashSelfKey {
    using TKey = T;
    static const T& Get(const T& Element) noexcept { return Element; }
};

// The key of an entry record with a Key field (maps, caches).
template <class TEntry>
struct THashEntryKey {
    using TKey = std::remove_cvref_t<decltype(std::declval<const TEntry&>().Key)>;
    static const TKey& Get(const TEntry& Element) noexcept { return Element.Key; }
};

// ---- TSwissTable ------------------------------------------------------------------------------

class TSwissTable : public TDisposable, public virtual IInspectable {
public:
    // Handed to RehashElements: the control bytes as they were before the rehash.
    struct TRehashState {
        const uint8_t* OldCtrl = nullptr;
        int64_t OldCapacity = 0;
    };

    // Walks the occupied slots in ascending order; erasing the slot just returned is allowed.
    struct TSlotIterator {
        int64_t GroupIdx = 0;
        uint64_t Mask = 0; // occupied slots of that group not yet visited
    };

    // The number of live elements; beyond the 32-bit range raises the range error.
    int32_t GetCount() const;
    bool GetIsEmpty() const noexcept { return FCount == 0; }
    int64_t Count64() const noexcept { return FCount; }
    int64_t Capacity() const noexcept { return FCapacity; }
    // How many more never-used slots may be filled before the next rehash.
    int64_t Growth() const noexcept { return FGrowth; }
    // The control byte of a slot; an index outside the table raises the range error.
    uint8_t ControlByte(int64_t Slot) const;

    void StartIteration(TSlotIterator& Iterator) const noexcept {
        Iterator.GroupIdx = 0;
        Iterator.Mask = KTSwiss::MatchOccupied(GroupWord(0));
    }
    // The next occupied slot, or -1 after the last one (and on every call after that).
    int64_t NextSlot(TSlotIterator& Iterator) const noexcept {
        while (Iterator.Mask == 0) {
            if (Iterator.GroupIdx >= FGroupMask)
                return -1;
            ++Iterator.GroupIdx;
            Iterator.Mask = KTSwiss::MatchOccupied(GroupWord(static_cast<uint64_t>(Iterator.GroupIdx)));
        }
        const int64_t slot = Iterator.GroupIdx * KTSwiss::GroupWidth + KTSwiss::LowestByte(Iterator.Mask);
        Iterator.Mask &= Iterator.Mask - 1;
        return slot;
    }

    // Writes "Count".
    void InspectProps(IInspectWriter& Writer) const override;

protected:
    TSwissTable();
    ~TSwissTable() override;

    // Moves every element whose old control byte was occupied into the slots of the new control
    // array (claim with FirstFreeSlot, then PlaceTag). On an exception it must leave the elements
    // where they were: the table then restores its old control array and the rehash has no effect.
    virtual void RehashElements(const TRehashState& State) = 0;

    static uint32_t MixHash(uint32_t HashCode) noexcept { return HashMix32(HashCode); }

    uint64_t GroupWord(uint64_t Group) const noexcept {
        uint64_t word;
        std::memcpy(&word, FCtrl + Group * KTSwiss::GroupWidth, sizeof word);
        return word;
    }
    uint64_t FirstGroup(uint32_t MixedHash) const noexcept {
        return MixedHash & static_cast<uint64_t>(FGroupMask);
    }
    // Triangular steps: with a power-of-two number of groups every group is reached.
    uint64_t NextGroup(uint64_t Group, uint64_t Step) const noexcept {
        return (Group + Step) & static_cast<uint64_t>(FGroupMask);
    }

    // The lowest empty or deleted slot of the first group on the probe path that has one.
    int64_t FirstFreeSlot(uint32_t MixedHash) const noexcept {
        uint64_t group = FirstGroup(MixedHash);
        for (uint64_t step = 1;; ++step) {
            if (const uint64_t free = KTSwiss::MatchEmptyOrDeleted(GroupWord(group)))
                return static_cast<int64_t>(group) * KTSwiss::GroupWidth + KTSwiss::LowestByte(free);
            group = NextGroup(group, step);
        }
    }
    // Marks a free slot as holding an element of that hash; a tombstone is reused without
    // consuming growth.
    void TakeSlot(int64_t Slot, uint32_t MixedHash) noexcept {
        if (FCtrl[Slot] == KTSwiss::CtrlEmpty)
            --FGrowth;
        FCtrl[Slot] = KTSwiss::TagOf(MixedHash);
        ++FCount;
    }
    // Rehash only: writes the tag, counts unchanged.
    void PlaceTag(int64_t Slot, uint32_t MixedHash) noexcept { FCtrl[Slot] = KTSwiss::TagOf(MixedHash); }

    // Releases the control byte of an occupied slot; the caller destroys its element. A slot that
    // is not occupied raises the range error.
    void EraseSlot(int64_t Slot);
    // Drops tombstones, doubling the capacity when more than half of it is live.
    void Rehash();
    // Every slot empty, count 0, full growth; the capacity is kept.
    void ResetControl() noexcept;
    // Disposal: frees the control array and leaves an empty table with no storage, which
    // rehashes (and allocates again) on its next insertion.
    void ReleaseControl() noexcept;

    uint8_t* FCtrl = nullptr;
    int64_t FGrowth = 0;
    int64_t FGroupMask = 0;
    int64_t FCapacity = 0;
    int64_t FCount = 0;

private:
    static uint8_t* NewControl(int64_t Capacity);
    void FreeControl(uint8_t* Ctrl) noexcept;
};

namespace KTHashTableDetail {
[[noreturn]] void RaiseRangeError();
int32_t CheckedCount(int64_t Count);
} // namespace KTHashTableDetail

// ---- THashCollection --------------------------------------------------------------------------

template <class T, class TKeyOf = THashSelfKey<T>, class THasher = TIntfHasher<typename TKeyOf::TKey>>
class THashCollection : public TSwissTable {
public:
    using TElement = T;
    using TKey = typename TKeyOf::TKey;

    static_assert(CKeyHasher<THasher, TKey>, "THasher needs Equals(Key, Key) and GetHashCode(Key)");
    static_assert(std::is_nothrow_move_constructible_v<T>, "elements are moved between slots by a rehash");

    THashCollection() requires std::is_default_constructible_v<THasher> : THashCollection(THasher()) {}
    explicit THashCollection(THasher Hasher) : FHasher(std::move(Hasher)) {
        FElements = AllocateSlots(FCapacity);
    }
    ~THashCollection() override { ReleaseElements(); }

    const THasher& Hasher() const noexcept { return FHasher; }

    // Slot of the element whose key equals Key, -1 when absent.
    int64_t IndexOf(const TKey& Key) const {
        const uint32_t hash = HashOf(Key);
        const uint8_t tag = KTSwiss::TagOf(hash);
        uint64_t group = FirstGroup(hash);
        PrefetchSlots(group);
        for (uint64_t step = 1;; ++step) {
            const uint64_t word = GroupWord(group);
            for (uint64_t match = KTSwiss::MatchTag(word, tag); match != 0; match &= match - 1) {
                const int64_t slot =
                    static_cast<int64_t>(group) * KTSwiss::GroupWidth + KTSwiss::LowestByte(match);
                if (FHasher.Equals(TKeyOf::Get(FElements[slot]), Key))
                    return slot;
            }
            if (KTSwiss::MatchEmpty(word) != 0)
                return -1;
            group = NextGroup(group, step);
        }
    }

    // The slot of the element equal to Key (IsNew false, Args unused), or a new slot holding an
    // element built from Args (IsNew true). Args may refer to elements of this table. When the
    // hasher or the element's constructor raises, the table is unchanged.
    template <class... A>
    int64_t FindOrPrepareInsert(const TKey& Key, bool& IsNew, A&&... Args) {
        const uint32_t hash = HashOf(Key);
        int64_t free = -1;
        const int64_t found = FindOrFree(hash, Key, free);
        IsNew = found < 0;
        if (!IsNew)
            return found;
        if (FGrowth > 0) {
            // The storage of a free slot holds no object: build there first, claim after.
            Construct(free, std::forward<A>(Args)...);
            TakeSlot(free, hash);
            return free;
        }
        // The rehash moves elements that Args may refer to: build the element beforehand.
        T element(std::forward<A>(Args)...);
        Rehash();
        const int64_t slot = FirstFreeSlot(hash);
        ::new (static_cast<void*>(FElements + slot)) T(std::move(element));
        TakeSlot(slot, hash);
        return slot;
    }

    // False when an element with an equal key is present (it is left untouched).
    bool Add(const T& Element) { return Insert(Element); }
    bool Add(T&& Element) { return Insert(std::move(Element)); }
    void AddRange(std::span<const T> Elements) {
        for (const T& element : Elements)
            Add(element);
    }

    // False when absent; otherwise the element-removed hook sees the element before it goes.
    bool Remove(const TKey& Key) {
        const int64_t slot = IndexOf(Key);
        if (slot < 0)
            return false;
        ElementRemoved(FElements[slot]);
        EraseElement(slot);
        return true;
    }

    // Removes, in slot order, every element Filter(const T&) accepts; answers how many.
    template <class F>
    int32_t RemoveWhere(F&& Filter) {
        int64_t removed = 0;
        TSlotIterator it;
        StartIteration(it);
        for (int64_t slot = NextSlot(it); slot >= 0; slot = NextSlot(it)) {
            if (!Filter(std::as_const(FElements[slot])))
                continue;
            ElementRemoved(FElements[slot]);
            EraseElement(slot);
            ++removed;
        }
        return KTHashTableDetail::CheckedCount(removed);
    }

    // The elements in slot order.
    void ToArray(std::vector<T>& Dest) const {
        std::vector<T> result;
        result.reserve(static_cast<size_t>(FCount));
        for (const T& element : *this)
            result.push_back(element);
        Dest = std::move(result);
    }
    std::vector<T> ToArray() const {
        std::vector<T> result;
        ToArray(result);
        return result;
    }

    // Releases every element after the before-clear hook; the capacity is kept.
    void Clear() {
        BeforeClear();
        DestroyElements();
        ResetControl();
    }

    // The element in an occupied slot (IndexOf, NextSlot, FindOrPrepareInsert answer those).
    T& ElementAt(int64_t Slot) noexcept { return FElements[Slot]; }
    const T& ElementAt(int64_t Slot) const noexcept { return FElements[Slot]; }

    // Writes "Count", then every element in slot order as a value.
    void InspectProps(IInspectWriter& Writer) const override {
        TSwissTable::InspectProps(Writer);
        for (const T& element : *this)
            Writer.Value(static_cast<const void*>(std::addressof(element)), TypeInfo<T>());
    }

    // Range-for over the elements in slot order. The table must not change meanwhile, except
    // through erasing the element just visited.
    template <bool Const>
    class TIterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<Const, const T&, T&>;
        using pointer = std::conditional_t<Const, const T*, T*>;
        using TOwner = std::conditional_t<Const, const THashCollection, THashCollection>;

        TIterator() = default;
        TIterator(TOwner* Owner, bool AtEnd) : FOwner(Owner) {
            if (AtEnd)
                return;
            Owner->StartIteration(FIter);
            FSlot = Owner->NextSlot(FIter);
        }
        reference operator*() const noexcept { return FOwner->FElements[FSlot]; }
        pointer operator->() const noexcept { return FOwner->FElements + FSlot; }
        int64_t Slot() const noexcept { return FSlot; }
        TIterator& operator++() noexcept {
            FSlot = FOwner->NextSlot(FIter);
            return *this;
        }
        TIterator operator++(int) noexcept {
            TIterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const TIterator& A, const TIterator& B) noexcept { return A.FSlot == B.FSlot; }

    private:
        TOwner* FOwner = nullptr;
        TSlotIterator FIter;
        int64_t FSlot = -1;
    };

    TIterator<false> begin() { return {this, false}; }
    TIterator<false> end() { return {this, true}; }
    TIterator<true> begin() const { return {this, false}; }
    TIterator<true> end() const { return {this, true}; }

protected:
    // Called with an element just before a removal destroys it.
    virtual void ElementRemoved(T& /*Element*/) {}
    // Called before Clear or disposal releases all elements.
    virtual void BeforeClear() {}

    // Destroys the element of an occupied slot and releases the slot; no hook.
    void EraseElement(int64_t Slot) {
        EraseSlot(Slot);
        std::destroy_at(FElements + Slot);
    }

    void DoDispose() override {
        BeforeClear();
        ReleaseElements();
        ReleaseControl();
        TSwissTable::DoDispose();
    }

    void RehashElements(const TRehashState& State) override {
        T* fresh = AllocateSlots(FCapacity);
        try {
            if constexpr (HashIsNoexcept)
                ForEachOccupied(State, [&](int64_t Old) { MoveToFresh(Old, HashOf(KeyAt(Old)), fresh); });
            else
                MoveWithHashesFirst(State, fresh);
        } catch (...) {
            DeallocateSlots(fresh, FCapacity);
            throw;
        }
        DeallocateSlots(FElements, State.OldCapacity);
        FElements = fresh;
    }

private:
    static constexpr bool HashIsNoexcept =
        noexcept(std::declval<const THasher&>().GetHashCode(std::declval<const TKey&>()));

    uint32_t HashOf(const TKey& Key) const { return MixHash(FHasher.GetHashCode(Key)); }
    const TKey& KeyAt(int64_t Slot) const noexcept { return TKeyOf::Get(FElements[Slot]); }

    // Occupied slots sit at the low end of their group, so the group's first line is the likely
    // one: fetching it alongside the control word overlaps two memory misses of a large table.
    void PrefetchSlots(uint64_t Group) const noexcept {
        __builtin_prefetch(FElements + Group * KTSwiss::GroupWidth);
    }

    // The lookup of FindOrPrepareInsert: also notes the slot an insertion would claim.
    int64_t FindOrFree(uint32_t Hash, const TKey& Key, int64_t& Free) const {
        const uint8_t tag = KTSwiss::TagOf(Hash);
        uint64_t group = FirstGroup(Hash);
        PrefetchSlots(group);
        for (uint64_t step = 1;; ++step) {
            const uint64_t word = GroupWord(group);
            for (uint64_t match = KTSwiss::MatchTag(word, tag); match != 0; match &= match - 1) {
                const int64_t slot =
                    static_cast<int64_t>(group) * KTSwiss::GroupWidth + KTSwiss::LowestByte(match);
                if (FHasher.Equals(KeyAt(slot), Key))
                    return slot;
            }
            const uint64_t free = KTSwiss::MatchEmptyOrDeleted(word);
            if (Free < 0 && free != 0)
                Free = static_cast<int64_t>(group) * KTSwiss::GroupWidth + KTSwiss::LowestByte(free);
            if (KTSwiss::MatchEmpty(word) != 0)
                return -1;
            group = NextGroup(group, step);
        }
    }

    template <class E>
    bool Insert(E&& Element) {
        bool isNew;
        FindOrPrepareInsert(TKeyOf::Get(Element), isNew, std::forward<E>(Element));
        return isNew;
    }

    template <class... A>
    void Construct(int64_t Slot, A&&... Args) {
        ::new (static_cast<void*>(FElements + Slot)) T(std::forward<A>(Args)...);
    }

    template <class F>
    static void ForEachOccupied(const TRehashState& State, F&& Visit) {
        const int64_t groups = State.OldCapacity / KTSwiss::GroupWidth;
        for (int64_t g = 0; g < groups; ++g) {
            uint64_t word;
            std::memcpy(&word, State.OldCtrl + g * KTSwiss::GroupWidth, sizeof word);
            for (uint64_t m = KTSwiss::MatchOccupied(word); m != 0; m &= m - 1)
                Visit(g * KTSwiss::GroupWidth + KTSwiss::LowestByte(m));
        }
    }

    // A hasher that may raise hashes every element before the first one moves.
    void MoveWithHashesFirst(const TRehashState& State, T* Fresh) {
        std::vector<uint32_t> hashes;
        hashes.reserve(static_cast<size_t>(FCount));
        ForEachOccupied(State, [&](int64_t Old) { hashes.push_back(HashOf(KeyAt(Old))); });
        size_t i = 0;
        ForEachOccupied(State, [&](int64_t Old) noexcept { MoveToFresh(Old, hashes[i++], Fresh); });
    }

    void MoveToFresh(int64_t Old, uint32_t Hash, T* Fresh) noexcept {
        const int64_t slot = FirstFreeSlot(Hash);
        PlaceTag(slot, Hash);
        ::new (static_cast<void*>(Fresh + slot)) T(std::move(FElements[Old]));
        std::destroy_at(FElements + Old);
    }

    void DestroyElements() noexcept {
        if constexpr (!std::is_trivially_destructible_v<T>) {
            TSlotIterator it;
            StartIteration(it);
            for (int64_t slot = NextSlot(it); slot >= 0; slot = NextSlot(it))
                std::destroy_at(FElements + slot);
        }
    }

    void ReleaseElements() noexcept {
        DestroyElements();
        DeallocateSlots(FElements, FCapacity);
        FElements = nullptr;
        FCount = 0;
    }

    static T* AllocateSlots(int64_t Count) {
        return std::allocator<T>().allocate(static_cast<size_t>(Count));
    }
    static void DeallocateSlots(T* Slots, int64_t Count) noexcept {
        if (Slots != nullptr)
            std::allocator<T>().deallocate(Slots, static_cast<size_t>(Count));
    }

    T* FElements = nullptr;
    [[no_unique_address]] THasher FHasher;
};
