#pragma once
// One map of masks under one lock. The map holds counted references: removing an entry never
// frees a mask that a render still holds. Stores and hits call back (the render cache stamps
// the mask there) while the lock is held.
#include "richtext/render/KT.AdvEditCachedBitmap.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

class TaeBitmapCacheBaseObj {
public:
    virtual ~TaeBitmapCacheBaseObj() = default;
};

using TaeBitmapCacheBaseEvent = std::function<void(TaeBitmapCacheBaseObj* Sender, IaeCachedBitmap& Bitmap)>;
using TaeBitmapCacheBaseGetDataSizeProc = std::function<int64_t(const IaeCachedBitmap& Bitmap)>;
using TaeBitmapCacheBaseRemoveItemsCallback =
    std::function<void(void* Data, IaeCachedBitmap& Item, bool& Remove)>;
using TaeCachedBitmapComparer = std::function<int(const PaeCachedBitmap& Left, const PaeCachedBitmap& Right)>;

// Masks above this size (8100 x 8100 one-byte pixels) are used once and not kept.
inline constexpr int64_t MaxCacheableBitmapBytes = 65'610'000;

template <class THeader, class TComparer>
class TaeBitmapCacheBase : public TaeBitmapCacheBaseObj {
public:
    TaeBitmapCacheBase(TaeBitmapCacheBaseEvent OnGet, TaeBitmapCacheBaseEvent OnSet,
                       TaeBitmapCacheBaseGetDataSizeProc GetDataSize)
        : FOnGet(std::move(OnGet)), FOnSet(std::move(OnSet)), FGetDataSize(std::move(GetDataSize)) {}
    TaeBitmapCacheBase(const TaeBitmapCacheBase&) = delete;
    TaeBitmapCacheBase& operator=(const TaeBitmapCacheBase&) = delete;

    int64_t Dataused() const noexcept { return FDataUsed.load(); }
    int32_t Count() const {
        std::lock_guard lock(FLock);
        return static_cast<int32_t>(FCache.size());
    }

    bool GetIfExists(const THeader& Header, PaeCachedBitmap& Bitmap) {
        std::lock_guard lock(FLock);
        auto it = FCache.find(Header);
        if (it == FCache.end())
            return false;
        Bitmap = it->second;
        if (FOnGet)
            FOnGet(this, *Bitmap);
        return true;
    }

    // True when no entry had the key, whether or not the bitmap was then kept; an existing entry
    // and its stamp stay as they are.
    bool SetIfNotExists(const THeader& Header, const PaeCachedBitmap& Bitmap) {
        std::lock_guard lock(FLock);
        if (FCache.contains(Header))
            return false;
        const int64_t size = FGetDataSize(*Bitmap);
        if (size > MaxCacheableBitmapBytes)
            return true;
        FCache.emplace(Header, Bitmap);
        FDataUsed += size;
        if (FOnSet)
            FOnSet(this, *Bitmap);
        return true;
    }

    void CopyAllItems(std::vector<PaeCachedBitmap>& Dest, const TaeCachedBitmapComparer& SortComparer = {}) {
        Dest.clear();
        {
            std::lock_guard lock(FLock);
            Dest.reserve(FCache.size());
            for (const auto& [key, bitmap] : FCache)
                Dest.push_back(bitmap);
        }
        if (SortComparer)
            std::sort(Dest.begin(), Dest.end(), [&](const PaeCachedBitmap& L, const PaeCachedBitmap& R) {
                return SortComparer(L, R) < 0;
            });
    }

    // The number removed. An exception while the new map is built leaves the cache as it was.
    int32_t RemoveItems(const TaeBitmapCacheBaseRemoveItemsCallback& Callback, void* Data) {
        TMap dropped;
        int32_t removed = 0;
        {
            std::lock_guard lock(FLock);
            TMap kept;
            int64_t total = 0;
            for (const auto& [key, bitmap] : FCache) {
                bool remove = false;
                Callback(Data, *bitmap, remove);
                if (remove) {
                    ++removed;
                } else {
                    kept.emplace(key, bitmap);
                    total += FGetDataSize(*bitmap);
                }
            }
            FDataUsed = total;
            FCache.swap(kept);
            dropped.swap(kept);
        }
        return removed; // the old map, and with it the dropped references, go outside the lock
    }

    void Clear() {
        TMap dropped;
        std::lock_guard lock(FLock);
        FDataUsed = 0;
        FCache.swap(dropped);
    }

private:
    using TMap = std::unordered_map<THeader, PaeCachedBitmap, TComparer, TComparer>;

    std::atomic<int64_t> FDataUsed{0};
    TaeBitmapCacheBaseEvent FOnGet, FOnSet;
    TaeBitmapCacheBaseGetDataSizeProc FGetDataSize;
    TMap FCache; // guarded by FLock
    mutable std::mutex FLock;
};
