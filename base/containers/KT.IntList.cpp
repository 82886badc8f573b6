#include "base/containers/KT.IntList.h"

#include "base/containers/KT.Objects.h"
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Format.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <limits>

namespace {

[[noreturn]] void RaiseListError(std::u16string_view Fmt, int64_t Value) {
    throw TraceRaise(EListError(Format(Fmt, {Value})));
}

template <class T>
T LoadLE(const uint8_t* Bytes) noexcept {
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<T>(Bytes[i]) << (8 * i);
    return value;
}

template <class T>
void StoreLE(const T* Values, size_t Count, uint8_t* Out) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(Out, Values, Count * sizeof(T));
    } else {
        for (size_t n = 0; n < Count; ++n)
            for (size_t i = 0; i < sizeof(T); ++i)
                *Out++ = static_cast<uint8_t>(Values[n] >> (8 * i));
    }
}

} // namespace

namespace KTIntList {

template <class T>
int32_t BinarySearch(const T* Values, int32_t Count, T Target) noexcept {
    if (Count <= 0)
        return -1;
    int32_t lo = 0;
    int32_t hi = Count - 1;
    int32_t mid = hi / 2;
    while (lo + 1 < hi) {
        if (Values[mid] < Target)
            lo = mid;
        else
            hi = mid;
        mid = lo + (hi - lo) / 2;
    }
    if (mid + 1 < Count && Values[mid + 1] == Target)
        return mid + 1;
    return Values[mid] == Target ? mid : -1;
}

template int32_t BinarySearch<uint32_t>(const uint32_t*, int32_t, uint32_t) noexcept;
template int32_t BinarySearch<uint64_t>(const uint64_t*, int32_t, uint64_t) noexcept;

} // namespace KTIntList

// ---- Count, capacity and single values --------------------------------------------------------

template <class T>
void TktIntList<T>::SetCount(int32_t Value) {
    if (Value < 0)
        RaiseListError(u"List count out of bounds (%d)", Value);
    if (Value > Capacity())
        SetCapacity(Value);
    FCount = Value;
}

template <class T>
void TktIntList<T>::SetCapacity(int32_t Value) {
    if (Value < FCount)
        RaiseListError(u"List capacity out of bounds (%d)", Value);
    if (Value != Capacity())
        FItems.resize(static_cast<size_t>(Value)); // strong guarantee: a failed growth changes nothing
}

template <class T>
void TktIntList<T>::Grow() {
    const int64_t capacity = Capacity();
    const int64_t delta = capacity > 64 ? capacity / 4 : capacity > 8 ? 16 : 4;
    if (capacity == INT32_MAX)
        RaiseListError(u"List count out of bounds (%d)", capacity + 1);
    SetCapacity(static_cast<int32_t>(std::min<int64_t>(capacity + delta, INT32_MAX)));
}

template <class T>
int32_t TktIntList<T>::Add(T Item) {
    if (FCount == Capacity())
        Grow();
    FItems[static_cast<size_t>(FCount)] = Item;
    FSorted = false;
    return FCount++;
}

template <class T>
void TktIntList<T>::Clear() noexcept {
    FItems = {};
    FCount = 0;
}

template <class T>
void TktIntList<T>::Delete(int32_t Index) {
    if (Index < 0 || Index >= FCount)
        RaiseListError(u"List index out of bounds (%d)", Index);
    std::copy(FItems.begin() + Index + 1, FItems.begin() + FCount, FItems.begin() + Index);
    --FCount;
}

template <class T>
void TktIntList<T>::AddCachedDelete(int32_t idx, int32_t& DelStart, int32_t& DelEnd) noexcept {
    if (DelStart == -1)
        DelStart = idx;
    DelEnd = idx;
}

template <class T>
void TktIntList<T>::CachedDelete(int32_t& DelStart, int32_t& DelEnd) {
    if (DelStart == -1)
        return;
    const int32_t first = std::min(DelStart, DelEnd);
    const int32_t last = std::max(DelStart, DelEnd);
    if (first < 0 || last >= FCount)
        RaiseListError(u"List index out of bounds (%d)", first < 0 ? first : last);
    std::copy(FItems.begin() + last + 1, FItems.begin() + FCount, FItems.begin() + first);
    FCount -= last - first + 1;
    DelStart = -1;
}

// ---- Search and order -------------------------------------------------------------------------

template <class T>
int32_t TktIntList<T>::IndexOf(T Value) const noexcept {
    if (FSorted)
        return KTIntList::BinarySearch(FItems.data(), FCount, Value);
    const auto values = Values();
    const auto found = std::find(values.begin(), values.end(), Value);
    return found == values.end() ? -1 : static_cast<int32_t>(found - values.begin());
}

template <class T>
void TktIntList<T>::Sort() noexcept {
    std::sort(FItems.begin(), FItems.begin() + FCount);
    FSorted = true;
}

template <class T>
bool TktIntList<T>::EnumRangesUpTo(T& StartValue, T& EndValue, int32_t& Offset, T Last) const noexcept {
    if (Offset < 0 || Offset >= FCount)
        return false;
    StartValue = FItems[static_cast<size_t>(Offset)];
    EndValue = StartValue;
    ++Offset;
    while (Offset < FCount && EndValue != Last && FItems[static_cast<size_t>(Offset)] == EndValue + 1) {
        EndValue = FItems[static_cast<size_t>(Offset)];
        ++Offset;
    }
    return true;
}

// ---- Set operators ----------------------------------------------------------------------------

template <class T>
std::vector<T> TktIntList<T>::SortedValues() const {
    std::vector<T> values(Values().begin(), Values().end());
    if (!FSorted)
        std::sort(values.begin(), values.end());
    return values;
}

template <class T>
std::vector<T> TktIntList<T>::Missing(std::span<const T> Source, std::span<const T> Target) {
    std::vector<T> missing;
    size_t cursor = 0;
    for (const T value : Source) {
        while (cursor < Target.size() && Target[cursor] < value)
            ++cursor;
        if (cursor == Target.size() || Target[cursor] != value)
            missing.push_back(value);
    }
    return missing;
}

// Walks the target from its last value down so that each run of deleted values moves only once.
template <class T>
void TktIntList<T>::DeleteByMembership(std::span<const T> Source, bool Present) {
    int32_t delStart = -1;
    int32_t delEnd = -1;
    auto cursor = static_cast<int64_t>(Source.size()) - 1;
    for (int32_t i = FCount - 1; i >= 0; --i) {
        const T value = FItems[static_cast<size_t>(i)];
        bool inSource = false;
        if (FSorted) {
            while (cursor >= 0 && Source[static_cast<size_t>(cursor)] > value)
                --cursor;
            inSource = cursor >= 0 && Source[static_cast<size_t>(cursor)] == value;
        } else {
            inSource =
                KTIntList::BinarySearch(Source.data(), static_cast<int32_t>(Source.size()), value) >= 0;
        }
        if (inSource == Present)
            AddCachedDelete(i, delStart, delEnd);
        else
            CachedDelete(delStart, delEnd);
    }
    CachedDelete(delStart, delEnd);
}

template <class T>
void TktIntList<T>::AssignSorted(const std::vector<T>& Source, TktListAssignOp AOperator) {
    switch (AOperator) {
    case TktListAssignOp::slaAnd:
        if (Source.empty())
            Clear();
        else
            DeleteByMembership(Source, false);
        break;
    case TktListAssignOp::slaSubSrc:
        DeleteByMembership(Source, true);
        break;
    case TktListAssignOp::slaOr:
        for (const T value : Missing(Source, SortedValues()))
            Add(value);
        break;
    case TktListAssignOp::slaXor: {
        const std::vector<T> appended = Missing(Source, SortedValues());
        DeleteByMembership(Source, true);
        const int64_t total = static_cast<int64_t>(FCount) + static_cast<int64_t>(appended.size());
        if (total > Capacity())
            SetCapacity(static_cast<int32_t>(total));
        for (const T value : appended)
            Add(value);
        break;
    }
    case TktListAssignOp::slaSubDest: {
        const std::vector<T> result = Missing(Source, SortedValues());
        FItems = result;
        FCount = static_cast<int32_t>(result.size());
        FSorted = false;
        break;
    }
    default:
        RaiseUnhandledCase(u"TktIntList.Assign", AOperator);
    }
}

template <class T>
void TktIntList<T>::Assign(std::span<const T> Source, TktListAssignOp AOperator) {
    if (Source.size() > static_cast<size_t>(INT32_MAX))
        RaiseListError(u"List count out of bounds (%d)", static_cast<int64_t>(Source.size()));
    std::vector<T> values(Source.begin(), Source.end());
    if (AOperator == TktListAssignOp::slaCopy) {
        FItems = std::move(values);
        FCount = static_cast<int32_t>(FItems.size());
        FSorted = false;
        return;
    }
    std::sort(values.begin(), values.end());
    AssignSorted(values, AOperator);
}

template <class T>
void TktIntList<T>::Assign(const TktIntList& Source, TktListAssignOp AOperator) {
    std::vector<T> values(Source.Values().begin(), Source.Values().end());
    if (AOperator == TktListAssignOp::slaCopy) {
        FSorted = Source.FSorted;
        FItems = std::move(values);
        FCount = static_cast<int32_t>(FItems.size());
        return;
    }
    if (!Source.FSorted)
        std::sort(values.begin(), values.end());
    AssignSorted(values, AOperator);
}

// ---- Stream form ------------------------------------------------------------------------------

template <class T>
void TktIntList<T>::LoadValues(std::span<const uint8_t> Bytes, bool Append) {
    const int64_t n = static_cast<int64_t>(Bytes.size() / sizeof(T));
    const int64_t start = Append ? FCount : 0;
    if (start + n > INT32_MAX)
        RaiseListError(u"List count out of bounds (%d)", start + n);
    SetCount(static_cast<int32_t>(start + n));
    for (int64_t i = 0; i < n; ++i)
        FItems[static_cast<size_t>(start + i)] = LoadLE<T>(Bytes.data() + i * sizeof(T));
}

template <class T>
void TktIntList<T>::LoadFromStream(IInStream& Stream, bool Append, TktListAssignOp AOperator) {
    TBytes read;
    std::span<const uint8_t> bytes;
    if (auto* memory = dynamic_cast<IMemoryStream*>(&Stream)) {
        bytes = memory->Bytes();
    } else {
        read = Stream.ReadFull(std::numeric_limits<int64_t>::max());
        bytes = read;
    }
    if (AOperator == TktListAssignOp::slaCopy) {
        LoadValues(bytes, Append);
    } else {
        TktIntList loaded;
        loaded.LoadValues(bytes, false);
        Assign(loaded, AOperator);
    }
    FSorted = false;
}

template <class T>
void TktIntList<T>::SaveToStream(IOutStream& Stream) const {
    const size_t size = static_cast<size_t>(FCount) * sizeof(T);
    if (auto* memory = dynamic_cast<IMemoryStream*>(&Stream)) {
        memory->SetSize(static_cast<int64_t>(size));
        if (size > 0)
            StoreLE(FItems.data(), static_cast<size_t>(FCount), memory->Memory());
        return;
    }
    TBytes bytes(size);
    if (size > 0)
        StoreLE(FItems.data(), static_cast<size_t>(FCount), bytes.data());
    Stream.WriteBytes(bytes.data(), static_cast<int64_t>(size));
}

template class TktIntList<uint32_t>;
template class TktIntList<uint64_t>;
