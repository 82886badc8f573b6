#pragma once
// Two small hash containers keyed by a 64-bit value, used above all for sets of row ids:
// TktBucketList, a set of values, and TktBucketListData, a map from value to a pointer-size datum.
//
// Entries spread over a power-of-two number of buckets chosen from the expected size; the bucket
// of a value is its low bits. There is no rehashing: the bucket count stays fixed until SetSize
// is called again, so size the container for the number of entries it will hold (for example
// the row count of a query, with 1 item per bucket for the largest spread). Each bucket is one
// growable array, so adding allocates only when a bucket's spare room runs out.
//
// Neither container is thread-safe; callers serialise access.
#include "base/containers/KT.Objects.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct TktBucket {
    int32_t Count = 0;          // entries in use
    std::vector<int64_t> Items; // its size is the room; entries from Count on are spare
};
using TktBucketArray = std::vector<TktBucket>;

struct TktBucketDataItem {
    int64_t Item = 0;
    void* Data = nullptr;
};
struct TktBucketData {
    int32_t Count = 0;
    std::vector<TktBucketDataItem> Items;
};

// Called for each entry by TktBucketList::ForEach; setting AContinue to false stops the walk.
using TktBucketProc = std::function<void(void* AInfo, int64_t Value, bool& AContinue)>;

class TktBucketList {
public:
    TktBucketList(int32_t Size, int32_t ItemsPerBucket) { SetSize(Size, ItemsPerBucket); }
    TktBucketList(const TktBucketList&) = delete;
    TktBucketList& operator=(const TktBucketList&) = delete;

    // Removes every entry and chooses the bucket count for Size entries. ItemsPerBucket below 2
    // counts as 1.
    void SetSize(int32_t Size, int32_t ItemsPerBucket);
    void Clear();

    bool Exists(int64_t Value) const noexcept;
    // Adds Value unless it is present.
    void Add(int64_t Value);
    // Adds without looking for Value: duplicates are then possible; lookups find the first.
    void AddNoCheck(int64_t Value);
    // Removes one occurrence of Value when present.
    void Remove(int64_t Value);

    // The entry at Index, counted over the buckets in order and within a bucket in storage order.
    int64_t GetItem(int32_t Index) const;
    int64_t Items(int32_t Index) const { return GetItem(Index); }
    int32_t Count() const noexcept { return FCount; }
    bool GetIsEmpty() const noexcept { return FCount == 0; }
    bool IsEmpty() const noexcept { return GetIsEmpty(); }
    int32_t BucketCount() const noexcept { return static_cast<int32_t>(FBuckets.size()); }
    int32_t ItemsPerBucket() const noexcept { return FItemsPerBucket; }

    // Calls AProc for every entry (buckets in order, within a bucket from the last entry to the
    // first) until it clears AContinue; answers whether every entry was visited. The list refuses
    // changes while the walk runs.
    bool ForEach(const TktBucketProc& AProc, void* AInfo) const;
    // Clear, then Add of every entry of Src.
    void Assign(const TktBucketList& Src);
    // A new list sized for Src's entries with Src's items per bucket, holding Src's entries.
    static std::unique_ptr<TktBucketList> Clone(const TktBucketList& Src);

private:
    void CheckNotLocked() const;

    TktBucketArray FBuckets;
    int32_t FCount = 0;
    int32_t FItemsPerBucket = 1;
    mutable bool FListLocked = false; // a ForEach is running
};

class TktBucketListData {
public:
    TktBucketListData(int32_t Size, int32_t ItemsPerBucket) { SetSize(Size, ItemsPerBucket); }
    TktBucketListData(const TktBucketListData&) = delete;
    TktBucketListData& operator=(const TktBucketListData&) = delete;

    void SetSize(int32_t Size, int32_t ItemsPerBucket);
    void Clear() noexcept;

    bool Exists(int64_t Value) const noexcept;
    // Adds Value with Data unless Value is present; a present value keeps its old datum.
    void Add(int64_t Value, void* Data);
    void AddNoCheck(int64_t Value, void* Data);
    void Remove(int64_t Value);
    // The datum stored with Value; nullptr when absent.
    void* FindData(int64_t Value) const noexcept;

    TktBucketDataItem GetItem(int32_t Index) const;
    TktBucketDataItem Items(int32_t Index) const { return GetItem(Index); }
    int32_t Count() const noexcept { return FCount; }
    int32_t BucketCount() const noexcept { return static_cast<int32_t>(FBuckets.size()); }
    int32_t ItemsPerBucket() const noexcept { return FItemsPerBucket; }

private:
    std::vector<TktBucketData> FBuckets;
    int32_t FCount = 0;
    int32_t FItemsPerBucket = 1;
};
