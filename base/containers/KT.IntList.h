#pragma once
// The common core of the integer lists (TktInt32List, TktInt64List): a growable array of unsigned
// values with a count, a sorted flag, set operators and a raw stream form.
//
// Values compare as unsigned integers of their width. Sorted is a promise made by whoever sets it
// (Sort sets it, Add clears it); the list never checks it against the data, so binary searches
// and the set operators trust it.
//
// Stream form: the values and nothing else, each little-endian in its width, in list order.
#include "base/core/KT.TypInfo.h"
#include "base/io/KT.Streams.h"

#include <cstdint>
#include <span>
#include <vector>

// The set operators of Assign. Values of the target afterwards:
//   slaCopy     exactly the source's values, in its order, with its Sorted flag
//   slaAnd      the target's values that occur in the source (an empty source clears the target)
//   slaOr       the target's values, then the source's values missing in the target, ascending
//   slaXor      the target's values missing in the source, then the source's values missing in the
//               target, ascending
//   slaSubSrc   the target's values missing in the source
//   slaSubDest  the source's values missing in the target, ascending
enum class TktListAssignOp : uint8_t { slaCopy, slaAnd, slaOr, slaXor, slaSubSrc, slaSubDest };
KT_ENUM_INFO("KT.IntList", TktListAssignOp, slaCopy, slaAnd, slaOr, slaXor, slaSubSrc, slaSubDest)

// T is uint32_t or uint64_t. The storage's length is the capacity; only the first Count entries
// are values. Not safe for concurrent use.
template <class T>
class TktIntList {
public:
    using TValue = T;

    TktIntList() = default;

    // The storage itself: entries 0 to Count - 1 are the values.
    const std::vector<T>& Items() const noexcept { return FItems; }
    // The values.
    std::span<const T> Values() const noexcept { return {FItems.data(), static_cast<size_t>(FCount)}; }
    int32_t Count() const noexcept { return FCount; }
    // Negative raises EListError "List count out of bounds (%d)"; a count above the capacity first
    // raises the capacity to it. Exposed entries keep what the storage holds (0 if never used).
    void SetCount(int32_t Value);
    int32_t Capacity() const noexcept { return static_cast<int32_t>(FItems.size()); }
    // Below Count raises EListError "List capacity out of bounds (%d)"; otherwise the storage
    // becomes exactly that long, new entries 0.
    void SetCapacity(int32_t Value);
    bool Sorted() const noexcept { return FSorted; }
    // Does not sort.
    void SetSorted(bool Value) noexcept { FSorted = Value; }

    // Appends and clears Sorted; answers the new value's index.
    int32_t Add(T Item);
    // Count and capacity 0 (the storage is released); Sorted stays.
    void Clear() noexcept;
    // An index outside 0 .. Count - 1 raises EListError "List index out of bounds (%d)".
    void Delete(int32_t Index);
    // A pending run of deletions for walks from the last index down; DelStart -1 means none.
    static void AddCachedDelete(int32_t idx, int32_t& DelStart, int32_t& DelEnd) noexcept;
    // Removes the pending run (both ends included) with one move of the values behind it; a run
    // outside 0 .. Count - 1 raises EListError "List index out of bounds (%d)".
    void CachedDelete(int32_t& DelStart, int32_t& DelEnd);

    // -1 when absent. A sorted list answers one of several equal values' indexes, not
    // necessarily the first; an unsorted one the first.
    int32_t IndexOf(T Value) const noexcept;
    // Ascending; sets Sorted.
    void Sort() noexcept;

    // Combines Source into this list (Source may be this list). Sorted afterwards: slaCopy takes
    // the source's flag; slaOr and slaXor clear it when they appended anything; slaSubDest clears
    // it; slaAnd and slaSubSrc keep it.
    void Assign(const TktIntList& Source, TktListAssignOp AOperator);
    void Assign(std::span<const T> Source, TktListAssignOp AOperator);

    // Reads the whole content as values; trailing bytes short of a value are ignored. A memory
    // stream is read from its start whatever its position, any other stream from its position.
    // slaCopy puts the values after the existing ones (Append) or in their place; other operators
    // combine them by Assign (Append has no effect). Sorted is false afterwards.
    void LoadFromStream(IInStream& Stream, bool Append = false,
                        TktListAssignOp AOperator = TktListAssignOp::slaCopy);
    // A memory stream becomes exactly the values (its position stays); any other stream gets them
    // in one write at its position.
    void SaveToStream(IOutStream& Stream) const;

protected:
    // The next run of consecutive values from Offset; a run does not go past Last.
    bool EnumRangesUpTo(T& StartValue, T& EndValue, int32_t& Offset, T Last) const noexcept;

private:
    void Grow();
    void LoadValues(std::span<const uint8_t> Bytes, bool Append);
    // Deletes the target values whose membership in Sorted Source is Present.
    void DeleteByMembership(std::span<const T> Source, bool Present);
    // The values of Source missing in Target, both ascending.
    static std::vector<T> Missing(std::span<const T> Source, std::span<const T> Target);
    std::vector<T> SortedValues() const;
    void AssignSorted(const std::vector<T>& Source, TktListAssignOp AOperator);

    std::vector<T> FItems;
    int32_t FCount = 0;
    bool FSorted = false;
};

extern template class TktIntList<uint32_t>;
extern template class TktIntList<uint64_t>;

namespace KTIntList {
// The binary search of sorted lists over the first Count values: -1 when absent; among equal
// values one of their indexes (in [5, 5, 5] the search for 5 answers 1).
template <class T>
int32_t BinarySearch(const T* Values, int32_t Count, T Target) noexcept;
} // namespace KTIntList
