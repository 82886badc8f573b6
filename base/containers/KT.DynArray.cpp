// Growth rule, messages and the string-key index of the dynamic-array records.
#include "base/containers/KT.DynArray.h"

#include <atomic>
#include <limits>

namespace {

std::atomic<KTArray::TGrowCollectionFunc> GrowCollectionFunc{nullptr};

// Sorting and searching must share this comparison: with different folds the binary search could
// miss keys that are present.
int32_t CompareKeys(const std::u16string& Left, std::u16string_view Right) {
    return KTStr::Compare(Left, Right, TStrFold::Unicode);
}

} // namespace

// ---- Growth -----------------------------------------------------------------------------------

namespace KTArray {

void SetGrowCollectionFunc(TGrowCollectionFunc Func) noexcept {
    // Pairs with the acquire load in GetGrowCollectionFunc, so a thread that sees the new function
    // also sees what was written before it was set.
    GrowCollectionFunc.store(Func, std::memory_order_release);
}

TGrowCollectionFunc GetGrowCollectionFunc() noexcept {
    return GrowCollectionFunc.load(std::memory_order_acquire);
}

int64_t GrowCapacity(int64_t Capacity, int64_t Needed) {
    if (Needed < 0)
        throw TraceRaise(EOutOfMemory());
    // The pointer is read once, so another thread resetting it between the test and the call
    // cannot lead to a call through null. A result below Needed is raised to Needed.
    if (TGrowCollectionFunc grow = GetGrowCollectionFunc()) {
        const int64_t capacity = grow(Capacity, Needed);
        return capacity < Needed ? Needed : capacity;
    }
    int64_t c = std::max<int64_t>(Capacity, 0);
    while (c < Needed) {
        // Tested before c * 3 is computed, which could otherwise overflow. Growing from 10 to hold
        // 50 steps through 26 and 42 to 58.
        if (c > std::numeric_limits<int64_t>::max() / 3)
            throw TraceRaise(EOutOfMemory());
        c = c > 64 ? c * 3 / 2 : c > 8 ? c + 16 : c + 4;
    }
    return c;
}

} // namespace KTArray

// ---- Messages ---------------------------------------------------------------------------------

namespace KTArrayDetail {

// Must throw on every path, like the other raisers here: the builder's At uses the element
// straight after its check. An empty builder passes Limit -1 from there.
void RaiseBuilderIndex(std::u16string_view Name, int64_t Index, int64_t Limit) {
    throw TraceRaise(EKTException(Format(u"TArrayBuilder.%s: index %d out of bounds (0, %d)",
                                         {Name, static_cast<int32_t>(Index), Limit})));
}

void RaiseQueueEmpty(std::u16string_view Name) {
    throw TraceRaise(EKTException(Format(u"TArrayQueue.%s: queue is empty", {Name})));
}

void RaiseLookupIndex(std::u16string_view Name, int64_t Index, int64_t Limit) {
    throw TraceRaise(EKTException(Format(u"TArrayLookup.%s: index %d out of bounds (0, %d)",
                                         {Name, static_cast<int32_t>(Index), Limit})));
}

void RaiseNegativeCount(std::u16string_view Method) {
    RaiseInvalidArgument(Method, u"Count", u"negative");
}

} // namespace KTArrayDetail

// ---- TArrayLookupImpl -------------------------------------------------------------------------

void TArrayLookupImpl::Build(int32_t Count, const std::function<std::u16string(int32_t)>& GetKey) {
    // The new index is filled locally and stored only when complete, so an exception from GetKey
    // leaves the old one in place.
    auto index = std::make_shared<std::vector<TKeyAndIndex>>();
    index->reserve(static_cast<size_t>(std::max(Count, 0)));
    for (int32_t i = 0; i < Count; ++i)
        index->push_back({GetKey(i), i});
    FIndex = std::move(index);
    SortIndex();
}

void TArrayLookupImpl::Build(const std::vector<std::u16string>& Keys) {
    auto index = std::make_shared<std::vector<TKeyAndIndex>>();
    index->reserve(Keys.size());
    for (size_t i = 0; i < Keys.size(); ++i)
        index->push_back({Keys[i], static_cast<int32_t>(i)});
    FIndex = std::move(index);
    SortIndex();
}

void TArrayLookupImpl::Build(TSharedArray<TKeyAndIndex> Indexes) {
    FIndex = std::move(Indexes);
    SortIndex();
}

void TArrayLookupImpl::SortIndex() {
    // An empty index becomes nil, so the null test in IndexOf covers both cases.
    if (FIndex && FIndex->empty())
        FIndex.reset();
    if (!FIndex)
        return;
    // Each entry carries its original position through the sort: keys b, A, c become (A, 1), (b,
    // 0), (c, 2), so looking up B answers 0, not its sorted position 1.
    KTSort::Items(*FIndex,
                  [](const TKeyAndIndex& A, const TKeyAndIndex& B) { return CompareKeys(A.Key, B.Key); });
}

int32_t TArrayLookupImpl::IndexOf(std::u16string_view Key) const {
    if (!FIndex)
        return -1;
    int32_t found = 0;
    if (!KTSearch::BinarySearchBy(*FIndex, Key, found, [](const TKeyAndIndex& E, std::u16string_view K) {
            return CompareKeys(E.Key, K);
        }))
        return -1;
    return (*FIndex)[static_cast<size_t>(found)].Index;
}
