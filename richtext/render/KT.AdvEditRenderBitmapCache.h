#pragma once
// The five mask caches of the text renderer and their cleaner thread.
//
// Renders bracket their use with BeginUsing / EndUsing. Every store and hit stamps the mask from
// one growing counter; a block of use starts when the first render begins. When the last render
// of a block ends, the cleaner thread trims each cache over its count limit by least recent use,
// never removing a mask stamped since the block began. Removal drops only the cache's reference:
// a render that holds a mask keeps it. While renders run a clean is put off, unless the caches
// hold 500,000,000 bytes or more.
#include "richtext/render/KT.AdvEditBitmapCacheBase.h"
#include "richtext/render/KT.AdvEditRenderBitmapCacheHeaders.h"

#include "base/synchronization/KT.EventObj.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <unordered_set>
#include <vector>

using TMasks_Fill_Glyph = TaeBitmapCacheBase<THeader_Mask_Fill_Glyph, TEqualityComparer_Mask_Fill_Glyph>;
using TMasks_Fill_Run = TaeBitmapCacheBase<THeader_Mask_Fill_Run, TEqualityComparer_Mask_Fill_Run>;
using TMasks_Stroke_Glyph =
    TaeBitmapCacheBase<THeader_Mask_Stroke_Glyph, TEqualityComparer_Mask_Stroke_Glyph>;
using TMasks_Stroke_Run = TaeBitmapCacheBase<THeader_Mask_Stroke_Run, TEqualityComparer_Mask_Stroke_Run>;
using TMasks_Run_Shadows = TaeBitmapCacheBase<THeader_Mask_Shadow_Run, TEqualityComparer_Mask_Shadow_Run>;

inline constexpr int32_t GlyphMaskCountLimit = 3000;
inline constexpr int32_t RunMaskCountLimit = 1200;
inline constexpr int64_t CacheOverfullBytes = 500'000'000;

// Ascending access stamp.
int TCacheAccessComparer(const PaeCachedBitmap& Left, const PaeCachedBitmap& Right);
int64_t CachedBitmapDataSize(const IaeCachedBitmap& Bitmap);

class TaeRenderBitmapCache;

class TaeCacheCleanerThread {
public:
    explicit TaeCacheCleanerThread(TaeRenderBitmapCache& Owner);
    // Stops the thread and waits for it.
    ~TaeCacheCleanerThread();
    TaeCacheCleanerThread(const TaeCacheCleanerThread&) = delete;
    TaeCacheCleanerThread& operator=(const TaeCacheCleanerThread&) = delete;

    void WantCleanCheck();
    // Marks the thread killed and wakes it, so that the join in the destructor ends at once.
    void BeforeDestruction();
    bool Killed() const noexcept { return FKill.load() != 0; }

private:
    void Execute();

    TaeRenderBitmapCache& FOwner;
    std::shared_ptr<TktEventObj> FCleanCheck;
    std::atomic<int64_t> FKill{0};
    std::thread FThread;
};

class TaeRenderBitmapCache {
public:
    TaeRenderBitmapCache();
    // Stops the cleaner before the caches go.
    ~TaeRenderBitmapCache();
    TaeRenderBitmapCache(const TaeRenderBitmapCache&) = delete;
    TaeRenderBitmapCache& operator=(const TaeRenderBitmapCache&) = delete;

    TMasks_Fill_Glyph& Masks_Fill_Glyph() { return *FMasks_Fill_Glyph; }
    TMasks_Fill_Run& Masks_Fill_Run() { return *FMasks_Fill_Run; }
    TMasks_Stroke_Glyph& Masks_Stroke_Glyph() { return *FMasks_Stroke_Glyph; }
    TMasks_Stroke_Run& Masks_Stroke_Run() { return *FMasks_Stroke_Run; }
    TMasks_Run_Shadows& Masks_Run_Shadows() { return *FMasks_Run_Shadows; }

    int32_t CacheCount_Total() const;
    int64_t DataUsed() const;
    bool AutoCleanCache() const noexcept { return FAutoCleanCache.load(); }
    void SetAutoCleanCache(bool Value) noexcept { FAutoCleanCache.store(Value); }

    void BeginUsing();
    void EndUsing();
    void CleanCachesAsync();
    // Empties the five caches on the calling thread; stamps and marks stay.
    void ClearCaches();

    // One clean pass as the cleaner thread runs it; the number of masks removed.
    int32_t CleanCaches();

    // Called on the cleaner thread after each pass with the number removed. Set it before the
    // cache is used.
    std::function<void(int32_t Removed)> OnCleaned;
    // Called by a trim between choosing the stale masks and removing them.
    std::function<void()> OnBeforeRemoveStale;

private:
    template <class TCache>
    int32_t TrimCache(TCache& Cache, int32_t Limit);
    // Row ids of the first Count - Limit masks of Items (oldest first) stamped below the mark.
    std::unordered_set<int64_t> SelectStaleItems(const std::vector<PaeCachedBitmap>& Items,
                                                 int32_t Limit) const;
    // A chosen mask goes only when no render has used it since.
    bool RemoveIfStale(const std::unordered_set<int64_t>& Stale, const IaeCachedBitmap& Item) const;
    void StampAccess(IaeCachedBitmap& Bitmap);
    bool AnyCacheOverLimit() const;

    std::atomic<int64_t> FLastClean{0};
    std::atomic<int64_t> FCleaning{0};
    std::atomic<int64_t> FCacheLastAccessStamp{1};
    std::atomic<int64_t> FBeginBlockUsingAccessStamp{0};
    std::atomic<int64_t> FCleanNotAbove{0};
    std::atomic<int64_t> FUsingCount{0};
    std::atomic<bool> FAutoCleanCache{true};
    std::atomic<int64_t> FForceAutoCleanFlag{0};
    std::unique_ptr<TMasks_Fill_Glyph> FMasks_Fill_Glyph;
    std::unique_ptr<TMasks_Fill_Run> FMasks_Fill_Run;
    std::unique_ptr<TMasks_Stroke_Glyph> FMasks_Stroke_Glyph;
    std::unique_ptr<TMasks_Stroke_Run> FMasks_Stroke_Run;
    std::unique_ptr<TMasks_Run_Shadows> FMasks_Run_Shadows;
    std::unique_ptr<TaeCacheCleanerThread> FCleanerThread; // last member: stops first
};

// The default cache of renderers that are given none: a service installed at start-up; null
// when none is.
std::shared_ptr<TaeRenderBitmapCache> GlobalRenderBitmapCache();

// A render's BeginUsing / EndUsing, the end also on an exception.
class TaeRenderBitmapCacheUse {
public:
    explicit TaeRenderBitmapCacheUse(TaeRenderBitmapCache& Cache) : FCache(Cache) { FCache.BeginUsing(); }
    ~TaeRenderBitmapCacheUse() { FCache.EndUsing(); }
    TaeRenderBitmapCacheUse(const TaeRenderBitmapCacheUse&) = delete;
    TaeRenderBitmapCacheUse& operator=(const TaeRenderBitmapCacheUse&) = delete;

private:
    TaeRenderBitmapCache& FCache;
};
