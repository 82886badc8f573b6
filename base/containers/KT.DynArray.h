#pragma once
// Growable arrays over shared storage: TArrayBuilder (appends, sorted inserts, range deletes),
// TArrayQueue (a double-ended ring queue) and TArrayLookup (elements with a case-insensitive
// sorted index of string keys).
//
// Storage is a reference-counted array (TSharedArray): copying a builder or a queue shares it,
// and every operation that changes elements makes a shared storage private first (copy on
// write). ToArray hands the builder's trimmed storage itself to the caller, so the two share it
// until one of them writes: the builder copies before its next change, while writes through the
// returned array are seen by the builder.
//
// Slots beyond the count always hold empty values (T{}): removed elements are released at once.
// Elements move with their move operations.
//
//   TArrayBuilder<int32_t> ids;
//   ids.AddSorted(42, KTComparer::ForType<int32_t>());
//   TSharedArray<int32_t> all = ids.ToArray();
#include "base/containers/KT.Sort.h"
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Str.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <ranges>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// The platform's reference-counted dynamic array: nullptr is the empty array.
template <class T>
using TSharedArray = std::shared_ptr<std::vector<T>>;

namespace KTArray {

// Replaces the builder growth rule for the whole process: the new capacity for a collection of
// OldCapacity that must hold NeededCount. nullptr restores the built-in rule.
using TGrowCollectionFunc = int64_t (*)(int64_t OldCapacity, int64_t NeededCount);
void SetGrowCollectionFunc(TGrowCollectionFunc Func) noexcept;
TGrowCollectionFunc GetGrowCollectionFunc() noexcept;

// The capacity after growing from Capacity to hold Needed: from Capacity on, repeatedly +4 while
// it is at most 8, +16 while at most 64, then half as much again, until it suffices (from empty:
// 4, 8, 12, 28, 44, 60, 76, 114, 171, 256, ...). Raises EOutOfMemory on overflow.
int64_t GrowCapacity(int64_t Capacity, int64_t Needed);

// Dest becomes the first Count elements of Source; Count beyond Source raises
// EInvalidArgumentException.
template <std::ranges::contiguous_range R, class T = KTSortDetail::TElementOf<R>>
void CopyInto(std::vector<T>& Dest, const R& Source, int32_t Count) {
    if (Count < 0 || static_cast<size_t>(Count) > std::ranges::size(Source))
        RaiseInvalidArgument(u"KTArray.CopyInto", u"Count", u"outside the source");
    const T* first = std::ranges::data(Source);
    Dest.assign(first, first + Count);
}

// Sorts Values in place by Cmp.
template <std::ranges::contiguous_range R, class T = KTSortDetail::TElementOf<R>>
void Sort(R&& Values, const TComparerArg<T>& Cmp) {
    KTSort::ItemsRaw(std::ranges::data(Values), static_cast<int64_t>(std::ranges::size(Values)), Cmp.get());
}

} // namespace KTArray

namespace KTArrayDetail {
// "TArrayBuilder.Name: index I out of bounds (0, Limit)".
[[noreturn]] void RaiseBuilderIndex(std::u16string_view Name, int64_t Index, int64_t Limit);
[[noreturn]] void RaiseQueueEmpty(std::u16string_view Name);
[[noreturn]] void RaiseLookupIndex(std::u16string_view Name, int64_t Index, int64_t Limit);
[[noreturn]] void RaiseNegativeCount(std::u16string_view Method);

// Whether P points into the storage (a value about to be added may be one of its elements).
template <class T>
bool PointsInto(const TSharedArray<T>& Data, const T* P) {
    if (!Data || Data->empty())
        return false;
    const std::less<const T*> before;
    return !before(P, Data->data()) && before(P, Data->data() + Data->size());
}

template <class T>
void MakeUnique(TSharedArray<T>& Data) {
    if (Data && Data.use_count() > 1)
        Data = std::make_shared<std::vector<T>>(*Data);
}

// The platform's set-length: a shared storage is copied first; new slots are empty; length 0 is nil.
template <class T>
void SetLength(TSharedArray<T>& Data, int64_t Length) {
    const auto length = static_cast<size_t>(Length);
    if (Length <= 0) {
        Data.reset();
    } else if (!Data) {
        Data = std::make_shared<std::vector<T>>(length);
    } else if (Data.use_count() > 1) {
        auto copy = std::make_shared<std::vector<T>>();
        copy->reserve(length);
        copy->assign(Data->begin(), Data->begin() + static_cast<ptrdiff_t>(std::min(length, Data->size())));
        copy->resize(length);
        Data = std::move(copy);
    } else if (length > Data->size()) {
        Data->reserve(length);
        Data->resize(length);
    } else {
        Data->resize(length);
        Data->shrink_to_fit();
    }
}
} // namespace KTArrayDetail

// ---- TArrayBuilder ----------------------------------------------------------------------------

// The builder's counters. A builder whose storage is nil is empty whatever they hold.
struct TArrayBuilderImpl {
    int64_t FCapacity = 0; // the storage's length
    int64_t FCount = 0;    // elements in use
};

// A growable array. Index errors raise EKTException "TArrayBuilder.<operation>: index I out of
// bounds (0, Limit)" and leave the builder unchanged.
template <class T>
class TArrayBuilder {
    static_assert(std::is_default_constructible_v<T> && std::is_copy_constructible_v<T>,
                  "TArrayBuilder holds copyable values with an empty state");

public:
    TArrayBuilder() = default;

    int32_t Count() const noexcept { return FData ? static_cast<int32_t>(FInfo.FCount) : 0; }
    int32_t High() const noexcept { return Count() - 1; }
    int64_t Capacity() const noexcept { return FData ? FInfo.FCapacity : 0; }

    // Appends one element and answers its index.
    int32_t Add(T Value) {
        Grow(1);
        (*FData)[static_cast<size_t>(FInfo.FCount)] = std::move(Value);
        return static_cast<int32_t>(FInfo.FCount++);
    }
    // Appends the values and answers the index of the first (0 and no change when there are none).
    int32_t Add(std::span<const T> Values) {
        if (Values.empty())
            return 0;
        if (KTArrayDetail::PointsInto(FData, Values.data())) {
            const std::vector<T> copy(Values.begin(), Values.end());
            return Add(std::span<const T>(copy));
        }
        Grow(static_cast<int64_t>(Values.size()));
        const int64_t first = FInfo.FCount;
        std::copy(Values.begin(), Values.end(), FData->begin() + first);
        FInfo.FCount += static_cast<int64_t>(Values.size());
        return static_cast<int32_t>(first);
    }
    int32_t Add(std::initializer_list<T> Values) {
        return Add(std::span<const T>(Values.begin(), Values.size()));
    }
    // Appends an empty element and answers its address for the caller to fill.
    T* Add() {
        Grow(1);
        return &(*FData)[static_cast<size_t>(FInfo.FCount++)];
    }

    // Index may equal Count (an append); the elements from Index on move up by one.
    void Insert(int32_t Index, T Value) { *OpenGap(Index, u"Insert") = std::move(Value); }
    // The same with an empty element, whose address is answered.
    T* Insert(int32_t Index) { return OpenGap(Index, u"InsertPtr"); }

    // Inserts after the last element equal to Value; the builder must be sorted by Cmp.
    int32_t AddSorted(T Value, const TComparerArg<T>& Cmp) {
        const int32_t index = KTSearch::UpperBound(Elements(), Value, Cmp);
        Insert(index, std::move(Value));
        return index;
    }
    // Inserts at the lower bound unless an equal element is there; True when inserted.
    bool AddSortedUnique(T Value, const TComparerArg<T>& Cmp) {
        int32_t index = 0;
        if (KTSearch::BinarySearch(Elements(), Value, index, Cmp))
            return false;
        Insert(index, std::move(Value));
        return true;
    }
    // Appends the values, then sorts the whole array by Cmp.
    void AddRangeSorted(std::span<const T> Values, const TComparerArg<T>& Cmp) {
        Add(Values);
        Sort(Cmp);
    }

    void Delete(int32_t Index) {
        CheckIndex(Index, FData ? FInfo.FCount - 1 : -1, u"Delete");
        RemoveRange(Index, 1);
    }
    // Count 0 does nothing; a negative Count raises EInvalidArgumentException.
    void DeleteRange(int32_t Index, int32_t Count) {
        if (Count < 0)
            KTArrayDetail::RaiseNegativeCount(u"TArrayBuilder.DeleteRange");
        if (Count == 0)
            return;
        ResetIfNil();
        CheckIndex(Index, FInfo.FCount - 1, u"Delete");
        if (Count > 1)
            CheckIndex(static_cast<int64_t>(Index) + Count - 1, FInfo.FCount - 1, u"Delete");
        RemoveRange(Index, Count);
    }
    void DeleteLast() {
        if (Count() == 0)
            return;
        KTArrayDetail::MakeUnique(FData);
        (*FData)[static_cast<size_t>(--FInfo.FCount)] = T{};
    }
    // Releases the storage.
    void Clear() noexcept {
        FData.reset();
        FInfo = {};
    }
    // Replaces a shared storage by a private copy.
    void EnsureUnique() { KTArrayDetail::MakeUnique(FData); }

    // Growing appends empty elements; shrinking deletes the tail.
    void SetCount(int32_t NewCount) {
        ResetIfNil();
        if (NewCount > FInfo.FCount) {
            Grow(NewCount - FInfo.FCount);
            FInfo.FCount = NewCount;
        } else if (NewCount < FInfo.FCount) {
            DeleteRange(NewCount, static_cast<int32_t>(FInfo.FCount - NewCount));
        }
    }

    // A new array of the elements in use.
    std::vector<T> Copy() const { return std::vector<T>(begin(), end()); }
    // A new array of that range of the storage (whose length is the capacity), clamped to it.
    std::vector<T> Copy(int32_t Index, int32_t Count) const {
        const int64_t length = FData ? static_cast<int64_t>(FData->size()) : 0;
        const int64_t from = std::clamp<int64_t>(Index, 0, length);
        const int64_t count = std::clamp<int64_t>(Count, 0, length - from);
        if (count == 0)
            return {};
        return std::vector<T>(FData->begin() + from, FData->begin() + from + count);
    }

    // Sorts the elements in use by the element type's natural order, by Cmp, or by a comparison.
    void Sort() { Sort(KTComparer::ForType<T>()); }
    void Sort(const TComparerArg<T>& Cmp) {
        if (Count() < 2)
            return;
        KTArrayDetail::MakeUnique(FData);
        KTSort::ItemsRaw(FData->data(), FInfo.FCount, Cmp.get());
    }
    template <class F>
    requires CSortCompare<F, T>
    void Sort(F Compare) {
        if (Count() < 2)
            return;
        KTArrayDetail::MakeUnique(FData);
        KTSort::ItemsRaw(FData->data(), FInfo.FCount, std::move(Compare));
    }

    // Trims the storage to the count and answers it, shared with the builder (nullptr when empty).
    TSharedArray<T> ToArray() {
        ResetIfNil();
        KTArrayDetail::SetLength(FData, FInfo.FCount);
        FInfo.FCapacity = FInfo.FCount;
        return FData;
    }

    // Element access, checked against the elements in use. The writable forms make a shared
    // storage private first.
    const T* GetItemPtr(int32_t Index) const { return &At(Index, u"GetItemPtr"); }
    T* GetItemPtr(int32_t Index) { return &WritableAt(Index, u"GetItemPtr"); }
    T GetItemValue(int32_t Index) const { return At(Index, u"GetItemValue"); }
    void SetItemValue(int32_t Index, T Value) { WritableAt(Index, u"SetItemValue") = std::move(Value); }
    const T* GetLastPtr() const { return &At(High(), u"GetLastPtr"); }
    T* GetLastPtr() { return &WritableAt(High(), u"GetLastPtr"); }

    // The elements in use, front to back.
    const T* begin() const noexcept { return FData ? FData->data() : nullptr; }
    const T* end() const noexcept { return begin() + Count(); }
    std::span<const T> Elements() const noexcept { return {begin(), static_cast<size_t>(Count())}; }

private:
    void ResetIfNil() noexcept {
        if (!FData)
            FInfo = {};
    }

    // Room for N more elements in a private storage.
    void Grow(int64_t N) {
        ResetIfNil();
        const int64_t needed = FInfo.FCount + N;
        if (FInfo.FCapacity >= needed) {
            KTArrayDetail::MakeUnique(FData);
            return;
        }
        const int64_t capacity = KTArray::GrowCapacity(FInfo.FCapacity, needed);
        KTArrayDetail::SetLength(FData, capacity);
        FInfo.FCapacity = capacity;
    }

    void CheckIndex(int64_t Index, int64_t Limit, std::u16string_view Name) const {
        if (!FData || Index > Limit || Index < 0)
            KTArrayDetail::RaiseBuilderIndex(Name, Index, Limit);
    }

    const T& At(int32_t Index, std::u16string_view Name) const {
        CheckIndex(Index, FData ? FInfo.FCount - 1 : -1, Name);
        return (*FData)[static_cast<size_t>(Index)];
    }
    T& WritableAt(int32_t Index, std::u16string_view Name) {
        At(Index, Name);
        KTArrayDetail::MakeUnique(FData);
        return (*FData)[static_cast<size_t>(Index)];
    }

    // Moves the elements from Index up by one and answers the emptied slot.
    T* OpenGap(int32_t Index, std::u16string_view Name) {
        ResetIfNil();
        if (Index < 0 || Index > FInfo.FCount)
            KTArrayDetail::RaiseBuilderIndex(Name, Index, FInfo.FCount);
        Grow(1);
        T* p = FData->data();
        std::move_backward(p + Index, p + FInfo.FCount, p + FInfo.FCount + 1);
        p[Index] = T{};
        ++FInfo.FCount;
        return p + Index;
    }

    // Releases [Index, Index + N) and closes the gap.
    void RemoveRange(int64_t Index, int64_t N) {
        KTArrayDetail::MakeUnique(FData);
        T* p = FData->data();
        std::move(p + Index + N, p + FInfo.FCount, p + Index);
        std::fill(p + FInfo.FCount - N, p + FInfo.FCount, T{});
        FInfo.FCount -= N;
    }

    TSharedArray<T> FData;
    TArrayBuilderImpl FInfo;
};

// ---- TArrayQueue ------------------------------------------------------------------------------

// The ring's counters: element i (0 = front) lives at slot (FHead + i) & (FCapacity - 1).
struct TArrayQueueImpl {
    int64_t FCapacity = 0; // a power of two, at least 8 once allocated
    int64_t FCount = 0;
    int64_t FHead = 0;
};

// A double-ended queue in a ring. Take and TakeLast on an empty queue raise EKTException
// "TArrayQueue.<operation>: queue is empty"; the Try forms answer False.
template <class T>
class TArrayQueue {
    static_assert(std::is_default_constructible_v<T> && std::is_copy_constructible_v<T>,
                  "TArrayQueue holds copyable values with an empty state");

public:
    class TIterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;
        TIterator() = default;
        TIterator(const TArrayQueue* Queue, int64_t Index) : FQueue(Queue), FIndex(Index) {}
        const T& operator*() const { return FQueue->Slot(FIndex); }
        TIterator& operator++() {
            ++FIndex;
            return *this;
        }
        TIterator operator++(int) {
            TIterator old = *this;
            ++FIndex;
            return old;
        }
        friend bool operator==(const TIterator& A, const TIterator& B) noexcept {
            return A.FIndex == B.FIndex;
        }

    private:
        const TArrayQueue* FQueue = nullptr;
        int64_t FIndex = 0;
    };

    TArrayQueue() = default;

    int32_t Count() const noexcept { return FData ? static_cast<int32_t>(FInfo.FCount) : 0; }
    int64_t Capacity() const noexcept { return FData ? FInfo.FCapacity : 0; }

    void Add(T Value) { *AddSlot() = std::move(Value); }
    // Appends the values in order.
    void Add(std::span<const T> Values) {
        if (Values.empty())
            return;
        if (KTArrayDetail::PointsInto(FData, Values.data())) {
            const std::vector<T> copy(Values.begin(), Values.end());
            return Add(std::span<const T>(copy));
        }
        Prepare(static_cast<int64_t>(Values.size()));
        for (const T& value : Values)
            SlotAt(FInfo.FCount++) = value;
    }
    // A new empty back slot, for the caller to fill.
    T* Add() { return AddSlot(); }
    void AddFront(T Value) {
        Prepare(1);
        FInfo.FHead = (FInfo.FHead - 1) & (FInfo.FCapacity - 1);
        ++FInfo.FCount;
        SlotAt(0) = std::move(Value);
    }

    T Take() {
        T value;
        Take(value);
        return value;
    }
    void Take(T& Value) {
        if (!TryTake(Value))
            KTArrayDetail::RaiseQueueEmpty(u"Take");
    }
    T TakeLast() {
        T value;
        TakeLast(value);
        return value;
    }
    void TakeLast(T& Value) {
        if (!TryTakeLast(Value))
            KTArrayDetail::RaiseQueueEmpty(u"TakeLast");
    }
    bool TryTake(T& Value) {
        if (Count() == 0)
            return false;
        KTArrayDetail::MakeUnique(FData);
        T& slot = SlotAt(0);
        Value = std::move(slot);
        slot = T{};
        FInfo.FHead = (FInfo.FHead + 1) & (FInfo.FCapacity - 1);
        --FInfo.FCount;
        return true;
    }
    bool TryTakeLast(T& Value) {
        if (Count() == 0)
            return false;
        KTArrayDetail::MakeUnique(FData);
        T& slot = SlotAt(FInfo.FCount - 1);
        Value = std::move(slot);
        slot = T{};
        --FInfo.FCount;
        return true;
    }

    // A new array of the elements front to back.
    std::vector<T> ToArray() const {
        std::vector<T> result;
        result.reserve(static_cast<size_t>(Count()));
        for (int64_t i = 0; i < Count(); ++i)
            result.push_back(Slot(i));
        return result;
    }
    // The smallest capacity for the elements; an empty queue releases its storage.
    void TrimExcess() {
        if (Count() == 0)
            Clear();
        else
            Resize(FInfo.FCount);
    }
    void Clear() noexcept {
        FData.reset();
        FInfo = {};
    }
    void EnsureUnique() { KTArrayDetail::MakeUnique(FData); }

    TIterator begin() const noexcept { return TIterator(this, 0); }
    TIterator end() const noexcept { return TIterator(this, Count()); }

private:
    static int64_t AllowedCapacity(int64_t Count) noexcept {
        return Count <= 8 ? 8 : static_cast<int64_t>(std::bit_ceil(static_cast<uint64_t>(Count)));
    }

    T& SlotAt(int64_t I) { return (*FData)[static_cast<size_t>((FInfo.FHead + I) & (FInfo.FCapacity - 1))]; }
    const T& Slot(int64_t I) const {
        return (*FData)[static_cast<size_t>((FInfo.FHead + I) & (FInfo.FCapacity - 1))];
    }

    T* AddSlot() {
        Prepare(1);
        return &SlotAt(FInfo.FCount++);
    }

    // A private storage with room for N more elements.
    void Prepare(int64_t N) {
        if (!FData)
            FInfo = {};
        KTArrayDetail::MakeUnique(FData);
        const int64_t needed = FInfo.FCount + N;
        if (FInfo.FCapacity >= needed)
            return;
        const int64_t oldCapacity = FInfo.FCapacity;
        const int64_t capacity = AllowedCapacity(needed);
        KTArrayDetail::SetLength(FData, capacity);
        FInfo.FCapacity = capacity;
        // Elements that wrapped past the old end move behind it, so the sequence is contiguous again.
        const int64_t wrapped = FInfo.FHead + FInfo.FCount - oldCapacity;
        if (oldCapacity > 0 && wrapped > 0) {
            T* p = FData->data();
            std::move(p, p + wrapped, p + oldCapacity);
            std::fill(p, p + wrapped, T{});
        }
    }

    // A new storage of the allowed capacity for max(Requested, Count), elements from slot 0.
    void Resize(int64_t Requested) {
        const int64_t capacity = AllowedCapacity(std::max(Requested, FInfo.FCount));
        if (capacity == FInfo.FCapacity)
            return;
        auto data = std::make_shared<std::vector<T>>(static_cast<size_t>(capacity));
        const bool shared = FData.use_count() > 1;
        for (int64_t i = 0; i < FInfo.FCount; ++i)
            (*data)[static_cast<size_t>(i)] = shared ? SlotAt(i) : std::move(SlotAt(i));
        FData = std::move(data);
        FInfo.FCapacity = capacity;
        FInfo.FHead = 0;
    }

    TSharedArray<T> FData;
    TArrayQueueImpl FInfo;
};

// ---- TArrayLookup -----------------------------------------------------------------------------

struct TKeyAndIndex {
    std::u16string Key;
    int32_t Index = 0;
};

// A sorted index of string keys, folded by TStrFold::Unicode.
struct TArrayLookupImpl {
    TSharedArray<TKeyAndIndex> FIndex;

    // (GetKey(i), i) for i from 0 to Count - 1.
    void Build(int32_t Count, const std::function<std::u16string(int32_t)>& GetKey);
    // (Keys[i], i).
    void Build(const std::vector<std::u16string>& Keys);
    // A ready index, shared with the caller (which sees it sorted).
    void Build(TSharedArray<TKeyAndIndex> Indexes);

    // The stored index of an entry whose key equals Key under the fold, or -1.
    int32_t IndexOf(std::u16string_view Key) const;
    int32_t Count() const noexcept { return FIndex ? static_cast<int32_t>(FIndex->size()) : 0; }

private:
    void SortIndex();
};

// Elements found by a string key without letter case. Among duplicate keys one is found.
template <class T>
class TArrayLookup {
public:
    void Init(TSharedArray<T> Items, const std::function<std::u16string(int32_t)>& GetKey) {
        FItems = std::move(Items);
        FImpl.Build(FItems ? static_cast<int32_t>(FItems->size()) : 0, GetKey);
    }
    void Init(TSharedArray<T> Items, const std::vector<std::u16string>& Keys) {
        FItems = std::move(Items);
        FImpl.Build(Keys);
    }
    void Init(TSharedArray<T> Items, TSharedArray<TKeyAndIndex> Indexes) {
        FItems = std::move(Items);
        FImpl.Build(std::move(Indexes));
    }

    int32_t IndexOf(std::u16string_view Key) const { return FImpl.IndexOf(Key); }
    bool Has(std::u16string_view Key) const { return IndexOf(Key) >= 0; }
    // Copies the element of Key into Value; False when the key is absent. An entry that names no
    // element raises EKTException "TArrayLookup.GetItemValue: index I out of bounds (0, Keys)".
    bool Find(std::u16string_view Key, T& Value) const {
        const int32_t index = IndexOf(Key);
        if (index < 0)
            return false;
        const int32_t keys = FImpl.Count();
        if (!FItems || index >= keys || index >= static_cast<int64_t>(FItems->size()))
            KTArrayDetail::RaiseLookupIndex(u"GetItemValue", index, keys);
        Value = (*FItems)[static_cast<size_t>(index)];
        return true;
    }

    int32_t GetCount() const noexcept { return FImpl.Count(); }
    int32_t GetHigh() const noexcept { return GetCount() - 1; }
    const TSharedArray<T>& Items() const noexcept { return FItems; }
    operator const TSharedArray<T>&() const noexcept { return FItems; }

    // The elements in array order.
    const T* begin() const noexcept { return FItems ? FItems->data() : nullptr; }
    const T* end() const noexcept { return FItems ? FItems->data() + FItems->size() : nullptr; }

private:
    TSharedArray<T> FItems;
    TArrayLookupImpl FImpl;
};
