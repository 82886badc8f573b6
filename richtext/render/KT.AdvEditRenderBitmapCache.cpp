/*
 * Keeps the mask caches within their count limits without disturbing renders in progress. Stores
 * and hits stamp masks from one atomic counter, and the first BeginUsing of a block records a mark
 * in the same sequence, so comparing a stamp with the mark tells whether a mask was used in the
 * block. EndUsing decides whether to wake the cleaner thread, which runs CleanCaches; that copies
 * the mark and trims each cache in turn. The use count ties both sides together, as a clean counts
 * itself as a user too.
 */
#include "richtext/render/KT.AdvEditRenderBitmapCache.h"

#include "base/core/KT.Services.h"

#include <pthread.h>

// Compares rather than subtracts, because the 64-bit difference of two stamps may not fit the int
// result.
int TCacheAccessComparer(const PaeCachedBitmap& Left, const PaeCachedBitmap& Right) {
    const int64_t l = Left->GetCacheAccessStamp(), r = Right->GetCacheAccessStamp();
    return l < r ? -1 : (l > r ? 1 : 0);
}

int64_t CachedBitmapDataSize(const IaeCachedBitmap& Bitmap) {
    return Bitmap.GetDataSize();
}

std::shared_ptr<TaeRenderBitmapCache> GlobalRenderBitmapCache() {
    return KTServices::Find<TaeRenderBitmapCache>();
}

// ---- cleaner thread ----------------------------------------------------------------------------

TaeCacheCleanerThread::TaeCacheCleanerThread(TaeRenderBitmapCache& Owner)
    : FOwner(Owner), FCleanCheck(TktEventObj::Create(false)) {
    // Started in the body, once the event and the kill counter exist, as Execute uses both at
    // once.
    FThread = std::thread([this] { Execute(); });
}

void TaeCacheCleanerThread::BeforeDestruction() {
    // Raised before the event is set, so that the woken thread finds itself killed and leaves the
    // loop.
    ++FKill;
    FCleanCheck->SetEvent();
}

TaeCacheCleanerThread::~TaeCacheCleanerThread() {
    BeforeDestruction();
    if (FThread.joinable())
        FThread.join();
}

void TaeCacheCleanerThread::WantCleanCheck() {
    if (!Killed())
        FCleanCheck->SetEvent();
}

void TaeCacheCleanerThread::Execute() {
    pthread_setname_np(pthread_self(), "MaskCacheClean");
    while (!Killed()) {
        FCleanCheck->WaitFor(-1);
        if (Killed())
            break;
        // Reset before the pass, not after it: a request that arrives while cleaning sets the
        // event again and gets a pass of its own. A kill whose event is reset here is still
        // noticed by the loop condition.
        FCleanCheck->ResetEvent();
        const int32_t removed = FOwner.CleanCaches();
        if (FOwner.OnCleaned)
            FOwner.OnCleaned(removed);
    }
}

// ---- render bitmap cache -----------------------------------------------------------------------

TaeRenderBitmapCache::TaeRenderBitmapCache() {
    auto stamp = [this](TaeBitmapCacheBaseObj*, IaeCachedBitmap& Bitmap) { StampAccess(Bitmap); };
    auto size = [](const IaeCachedBitmap& Bitmap) { return CachedBitmapDataSize(Bitmap); };
    FMasks_Fill_Glyph = std::make_unique<TMasks_Fill_Glyph>(stamp, stamp, size);
    FMasks_Fill_Run = std::make_unique<TMasks_Fill_Run>(stamp, stamp, size);
    FMasks_Stroke_Glyph = std::make_unique<TMasks_Stroke_Glyph>(stamp, stamp, size);
    FMasks_Stroke_Run = std::make_unique<TMasks_Stroke_Run>(stamp, stamp, size);
    FMasks_Run_Shadows = std::make_unique<TMasks_Run_Shadows>(stamp, stamp, size);
    FCleanerThread = std::make_unique<TaeCacheCleanerThread>(*this);
}

TaeRenderBitmapCache::~TaeRenderBitmapCache() {
    FCleanerThread.reset();
}

void TaeRenderBitmapCache::StampAccess(IaeCachedBitmap& Bitmap) {
    Bitmap.SetCacheAccessStamp(++FCacheLastAccessStamp);
}

int32_t TaeRenderBitmapCache::CacheCount_Total() const {
    return FMasks_Fill_Glyph->Count() + FMasks_Fill_Run->Count() + FMasks_Stroke_Glyph->Count() +
           FMasks_Stroke_Run->Count() + FMasks_Run_Shadows->Count();
}

int64_t TaeRenderBitmapCache::DataUsed() const {
    return FMasks_Fill_Glyph->Dataused() + FMasks_Fill_Run->Dataused() + FMasks_Stroke_Glyph->Dataused() +
           FMasks_Stroke_Run->Dataused() + FMasks_Run_Shadows->Dataused();
}

void TaeRenderBitmapCache::BeginUsing() {
    // The stamp is drawn before the count rises, so masks used by this render get higher ones.
    // With the counter at 10 the mark becomes 11 and the block's masks are stamped from 12 on. A
    // nested or parallel begin leaves the mark alone.
    const int64_t s = ++FCacheLastAccessStamp;
    if (++FUsingCount == 1)
        FBeginBlockUsingAccessStamp = s;
}

void TaeRenderBitmapCache::EndUsing() {
    const int64_t n = --FUsingCount;
    // An overfull cache is acted on even while other renders run, unless a clean is already under
    // way. Otherwise only the last render out asks, and only with automatic cleaning on or a clean
    // put off earlier.
    const bool overfull = FCleaning.load() == 0 && DataUsed() >= CacheOverfullBytes;
    if (!overfull && !(n == 0 && (AutoCleanCache() || FForceAutoCleanFlag.load() != 0)))
        return;
    FForceAutoCleanFlag = 0;
    if (overfull)
        FBeginBlockUsingAccessStamp = ++FCacheLastAccessStamp; // everything used so far may go
    // Trimming is by count alone: with every cache within its limit a clean would remove nothing,
    // so the cleaner is not woken after each render.
    if (overfull || AnyCacheOverLimit())
        CleanCachesAsync();
}

bool TaeRenderBitmapCache::AnyCacheOverLimit() const {
    return FMasks_Fill_Glyph->Count() > GlyphMaskCountLimit || FMasks_Fill_Run->Count() > RunMaskCountLimit ||
           FMasks_Stroke_Glyph->Count() > GlyphMaskCountLimit ||
           FMasks_Stroke_Run->Count() > RunMaskCountLimit || FMasks_Run_Shadows->Count() > RunMaskCountLimit;
}

void TaeRenderBitmapCache::CleanCachesAsync() {
    FCleanerThread->WantCleanCheck();
}

void TaeRenderBitmapCache::ClearCaches() {
    FMasks_Fill_Glyph->Clear();
    FMasks_Fill_Run->Clear();
    FMasks_Stroke_Glyph->Clear();
    FMasks_Stroke_Run->Clear();
    FMasks_Run_Shadows->Clear();
}

int32_t TaeRenderBitmapCache::CleanCaches() {
    const bool overfull = DataUsed() >= CacheOverfullBytes;
    // The pass counts itself, so a value above 1 means that others are active. A render that
    // begins meanwhile is not the first user and therefore does not move the mark.
    const int64_t u = ++FUsingCount;
    if (!overfull && u > 1) {
        // Others are rendering: ask again when the last of them ends.
        ++FForceAutoCleanFlag;
        // With one render running, the count went from 1 to 2 and returns to 1 here; the flag then
        // makes that render's end ask again, even with automatic cleaning off. If the render has
        // ended in between, this call is the last one out and asks itself.
        EndUsing();
        return 0;
    }
    int32_t removed = 0;
    FForceAutoCleanFlag = 0;
    if (++FCleaning <= 1) {
        // Copied so that choosing and removing use one fixed limit throughout the pass.
        FCleanNotAbove = FBeginBlockUsingAccessStamp.load();
        // A mark that was already handled is not trimmed for again. Both values start at 0, so a
        // clean before the first use removes nothing.
        if (FCleanNotAbove.load() != FLastClean.load()) {
            FLastClean = FCleanNotAbove.load();
            removed += TrimCache(*FMasks_Fill_Glyph, GlyphMaskCountLimit);
            removed += TrimCache(*FMasks_Fill_Run, RunMaskCountLimit);
            removed += TrimCache(*FMasks_Stroke_Glyph, GlyphMaskCountLimit);
            removed += TrimCache(*FMasks_Stroke_Run, RunMaskCountLimit);
            removed += TrimCache(*FMasks_Run_Shadows, RunMaskCountLimit);
        }
    }
    --FCleaning;
    // Decremented directly, since EndUsing could wake the cleaner again and again while a cache
    // stays over its limit with masks too new to remove.
    --FUsingCount;
    return removed;
}

std::unordered_set<int64_t> TaeRenderBitmapCache::SelectStaleItems(const std::vector<PaeCachedBitmap>& Items,
                                                                   int32_t Limit) const {
    const int64_t notAbove = FCleanNotAbove.load();
    std::unordered_set<int64_t> stale(Items.size());
    // The size is compared first because an unsigned subtraction would wrap. With 3200 masks and a
    // limit of 3000 only the oldest 200 are considered; if 50 of those are stamped at or above the
    // mark, 150 are chosen and 3050 remain.
    const size_t over = Items.size() > static_cast<size_t>(Limit) ? Items.size() - Limit : 0;
    for (size_t i = 0; i < over; ++i)
        if (Items[i]->GetCacheAccessStamp() < notAbove)
            stale.insert(Items[i]->GetRowID());
    return stale;
}

bool TaeRenderBitmapCache::RemoveIfStale(const std::unordered_set<int64_t>& Stale,
                                         const IaeCachedBitmap& Item) const {
    // A mask hit since it was chosen carries a newer stamp and stays.
    return Stale.contains(Item.GetRowID()) && Item.GetCacheAccessStamp() < FCleanNotAbove.load();
}

template <class TCache>
int32_t TaeRenderBitmapCache::TrimCache(TCache& Cache, int32_t Limit) {
    if (Cache.Count() <= Limit)
        return 0;
    std::vector<PaeCachedBitmap> items;
    // Oldest first, as SelectStaleItems takes its candidates from the front.
    Cache.CopyAllItems(items, TCacheAccessComparer);
    const std::unordered_set<int64_t> stale = SelectStaleItems(items, Limit);
    // Drops the copied references, so that the removal below can free masks nobody else holds.
    items.clear();
    if (stale.empty())
        return 0;
    if (OnBeforeRemoveStale)
        OnBeforeRemoveStale();
    return Cache.RemoveItems(
        [&](void*, IaeCachedBitmap& Item, bool& Remove) { Remove = RemoveIfStale(stale, Item); }, nullptr);
}
