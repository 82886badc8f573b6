/*
 * Spreads entries by the low bits of their 64-bit key over a fixed table of small arrays, with one
 * set of templates doing the lookup, append, removal and indexing for both the plain set and the
 * map with data. An add or removal picks one bucket, changes it, then adjusts FCount, which must
 * equal the sum of the bucket counts because ItemAt walks by them. SetSize makes the table, so the
 * constructors call it before anything else can run. ForEach on the set locks out changes while
 * its callback runs.
 */
#include "base/containers/KT.BucketList.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Format.h"

#include <algorithm>

namespace {

// The largest bucket count: 2^16.
constexpr int32_t MaxBucketBits = 16;

int64_t KeyOf(int64_t Item) noexcept {
    return Item;
}
int64_t KeyOf(const TktBucketDataItem& Item) noexcept {
    return Item.Item;
}

// Keeps the value at 1 or more, since BucketCountFor divides by it and AppendToBucket uses it as
// the first growth step.
int32_t NormalItemsPerBucket(int32_t ItemsPerBucket) noexcept {
    return ItemsPerBucket < 2 ? 1 : ItemsPerBucket;
}

// The smallest 2^k - 1 (k = 1..16) that is at least Size / ItemsPerBucket, plus 1.
int32_t BucketCountFor(int32_t Size, int32_t ItemsPerBucket) noexcept {
    // Size 100 with 1 per bucket wants 100, which 127 is the first to reach, so 128 buckets; Size
    // 128 gives 256. A zero or negative Size gives 2. Beyond 65535 wanted, the count stays 65536
    // and the buckets grow longer.
    const int32_t wanted = std::max(Size / ItemsPerBucket, 1);
    for (int32_t bits = 1; bits < MaxBucketBits; ++bits)
        if ((int32_t{1} << bits) - 1 >= wanted)
            return int32_t{1} << bits;
    return int32_t{1} << MaxBucketBits;
}

// The bucket of a value is its low bits.
size_t BucketIndex(size_t BucketCount, int64_t Value) noexcept {
    // The mask works as a modulo only because the count is a power of two. The unsigned cast
    // covers negative values: -1 in 8 buckets goes to bucket 7.
    return static_cast<size_t>(static_cast<uint64_t>(Value) & (BucketCount - 1));
}

template <class TBucket>
TBucket& BucketOf(std::vector<TBucket>& Buckets, int64_t Value) noexcept {
    return Buckets[BucketIndex(Buckets.size(), Value)];
}

template <class TBucket>
const TBucket& BucketOf(const std::vector<TBucket>& Buckets, int64_t Value) noexcept {
    return Buckets[BucketIndex(Buckets.size(), Value)];
}

// The position of the first entry with Value in the bucket, or -1.
template <class TBucket>
int32_t PosInBucket(const TBucket& Bucket, int64_t Value) noexcept {
    for (int32_t i = 0; i < Bucket.Count; ++i)
        if (KeyOf(Bucket.Items[static_cast<size_t>(i)]) == Value)
            return i;
    return -1;
}

// A full bucket grows by ItemsPerBucket when empty, else by half of it (above 3) or by 1.
template <class TBucket, class TItem>
void AppendToBucket(TBucket& Bucket, const TItem& Item, int32_t ItemsPerBucket) {
    const size_t room = Bucket.Items.size();
    if (static_cast<size_t>(Bucket.Count) == room) {
        // With 8 per bucket the room goes 8, 12, 16; with 1 it goes 1, 2, 3. Count changes only
        // after the resize, so a failed allocation leaves the bucket as it was.
        const size_t step = room == 0            ? static_cast<size_t>(ItemsPerBucket)
                            : ItemsPerBucket > 3 ? static_cast<size_t>(ItemsPerBucket / 2)
                                                 : 1;
        Bucket.Items.resize(room + step);
    }
    Bucket.Items[static_cast<size_t>(Bucket.Count++)] = Item;
}

// Later entries move down; a bucket left empty releases its array.
template <class TBucket>
void RemoveFromBucket(TBucket& Bucket, int32_t Pos) {
    if (Bucket.Count == 1) {
        Bucket.Items = {};
        Bucket.Count = 0;
        return;
    }
    auto first = Bucket.Items.begin() + Pos;
    // Moving down, instead of filling the hole with the last entry, keeps storage order, so the
    // earliest remaining duplicate is still the one found. The vacated slot becomes spare room.
    std::move(first + 1, Bucket.Items.begin() + Bucket.Count, first);
    --Bucket.Count;
}

template <class TBucket>
void ClearBuckets(std::vector<TBucket>& Buckets) noexcept {
    for (auto& bucket : Buckets) {
        bucket.Items = {};
        bucket.Count = 0;
    }
}

template <class TBucket>
const auto& ItemAt(const std::vector<TBucket>& Buckets, int32_t Count, int32_t Index) {
    if (Index < 0 || Index >= Count)
        throw TraceRaise(EListError(Format(u"List index out of bounds (%d)", {Index})));
    // With bucket counts 2, 0 and 3, Index 3 leaves 1 after the first two buckets and so names
    // entry 1 of the third. Each call walks from the first bucket.
    int32_t rest = Index;
    for (const auto& bucket : Buckets) {
        if (rest < bucket.Count)
            return bucket.Items[static_cast<size_t>(rest)];
        rest -= bucket.Count;
    }
    throw TraceRaise(EListError(Format(u"List index out of bounds (%d)", {Index}))); // counts disagree
}

// Holds the list's lock for a walk and restores the previous state, also on an exception.
class TListLockScope {
public:
    // Saving the old state matters for nested walks: when an inner ForEach ends, the list stays
    // locked for the outer one.
    explicit TListLockScope(bool& Locked) : FLocked(Locked), FPrevious(Locked) { FLocked = true; }
    ~TListLockScope() { FLocked = FPrevious; }
    TListLockScope(const TListLockScope&) = delete;
    TListLockScope& operator=(const TListLockScope&) = delete;

private:
    bool& FLocked;
    bool FPrevious;
};

} // namespace

// ---- TktBucketList ----------------------------------------------------------------------------

void TktBucketList::CheckNotLocked() const {
    if (FListLocked)
        throw TraceRaise(EListError(u"List is locked during an active ForEach"));
}

void TktBucketList::SetSize(int32_t Size, int32_t ItemsPerBucket) {
    CheckNotLocked();
    FItemsPerBucket = NormalItemsPerBucket(ItemsPerBucket);
    FBuckets = TktBucketArray(static_cast<size_t>(BucketCountFor(Size, FItemsPerBucket)));
    FCount = 0;
}

void TktBucketList::Clear() {
    CheckNotLocked();
    ClearBuckets(FBuckets);
    FCount = 0;
}

bool TktBucketList::Exists(int64_t Value) const noexcept {
    return PosInBucket(BucketOf(FBuckets, Value), Value) >= 0;
}

void TktBucketList::Add(int64_t Value) {
    // Tested before the lookup, so adding a value already present raises during a walk too.
    CheckNotLocked();
    if (!Exists(Value))
        AddNoCheck(Value);
}

void TktBucketList::AddNoCheck(int64_t Value) {
    CheckNotLocked();
    AppendToBucket(BucketOf(FBuckets, Value), Value, FItemsPerBucket);
    ++FCount;
}

void TktBucketList::Remove(int64_t Value) {
    CheckNotLocked();
    auto& bucket = BucketOf(FBuckets, Value);
    const int32_t pos = PosInBucket(bucket, Value);
    if (pos < 0)
        return;
    RemoveFromBucket(bucket, pos);
    --FCount;
}

int64_t TktBucketList::GetItem(int32_t Index) const {
    return ItemAt(FBuckets, FCount, Index);
}

bool TktBucketList::ForEach(const TktBucketProc& AProc, void* AInfo) const {
    TListLockScope lock(FListLocked);
    bool doContinue = true;
    for (const auto& bucket : FBuckets)
        for (int32_t i = bucket.Count - 1; i >= 0; --i) {
            // The callback may read the list or start another walk. Clearing doContinue on the
            // very last entry still makes the result false.
            AProc(AInfo, bucket.Items[static_cast<size_t>(i)], doContinue);
            if (!doContinue)
                return false;
        }
    return true;
}

void TktBucketList::Assign(const TktBucketList& Src) {
    if (&Src == this)
        return; // clearing first would lose the entries
    // This list keeps its own bucket count. Going through Add drops duplicates held by Src, so the
    // counts can differ, and the backward walk can reverse the order of entries sharing a bucket.
    Clear();
    Src.ForEach([this](void*, int64_t Value, bool&) { Add(Value); }, nullptr);
}

std::unique_ptr<TktBucketList> TktBucketList::Clone(const TktBucketList& Src) {
    auto list = std::make_unique<TktBucketList>(Src.Count(), Src.FItemsPerBucket);
    list->Assign(Src);
    return list;
}

// ---- TktBucketListData ------------------------------------------------------------------------

void TktBucketListData::SetSize(int32_t Size, int32_t ItemsPerBucket) {
    // No lock test is needed, as this class has no callback walk. Stored Data pointers are dropped
    // without being freed, here and in Clear and Remove.
    FItemsPerBucket = NormalItemsPerBucket(ItemsPerBucket);
    FBuckets = std::vector<TktBucketData>(static_cast<size_t>(BucketCountFor(Size, FItemsPerBucket)));
    FCount = 0;
}

void TktBucketListData::Clear() noexcept {
    ClearBuckets(FBuckets);
    FCount = 0;
}

bool TktBucketListData::Exists(int64_t Value) const noexcept {
    return PosInBucket(BucketOf(FBuckets, Value), Value) >= 0;
}

void TktBucketListData::Add(int64_t Value, void* Data) {
    if (!Exists(Value))
        AddNoCheck(Value, Data);
}

void TktBucketListData::AddNoCheck(int64_t Value, void* Data) {
    AppendToBucket(BucketOf(FBuckets, Value), TktBucketDataItem{Value, Data}, FItemsPerBucket);
    ++FCount;
}

void TktBucketListData::Remove(int64_t Value) {
    auto& bucket = BucketOf(FBuckets, Value);
    const int32_t pos = PosInBucket(bucket, Value);
    if (pos < 0)
        return;
    RemoveFromBucket(bucket, pos);
    --FCount;
}

void* TktBucketListData::FindData(int64_t Value) const noexcept {
    const auto& bucket = BucketOf(FBuckets, Value);
    const int32_t pos = PosInBucket(bucket, Value);
    // A stored null looks the same as an absent value; Exists tells them apart.
    return pos < 0 ? nullptr : bucket.Items[static_cast<size_t>(pos)].Data;
}

TktBucketDataItem TktBucketListData::GetItem(int32_t Index) const {
    return ItemAt(FBuckets, FCount, Index);
}
