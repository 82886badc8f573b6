// Masks, the mask caches' stores and limits, and the cleaner thread against renders in progress.
#include "richtext/render/KT.AdvEditRenderBitmapCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

THeader_Mask_Fill_Glyph GlyphKey(uint32_t Glyph, float SubX = 0) {
    return {{7, 1.0, {SubX, 0}}, Glyph};
}

PaeCachedBitmap SmallMask(uint8_t Fill = 1) {
    return NewCachedBitmapMask8({0, 0, 2, 2}, Fill);
}

// Counts the cleaner's passes; waits for the next ones with a bound.
class TCleanWatch {
public:
    explicit TCleanWatch(TaeRenderBitmapCache& Cache) {
        Cache.OnCleaned = [this](int32_t Removed) {
            std::lock_guard lock(FLock);
            ++FPasses;
            FRemoved += Removed;
            FChanged.notify_all();
        };
    }
    // Waits until Passes passes have run; false after 10 s.
    bool WaitPasses(int32_t Passes) {
        std::unique_lock lock(FLock);
        return FChanged.wait_for(lock, std::chrono::seconds(10), [&] { return FPasses >= Passes; });
    }
    int32_t Passes() {
        std::lock_guard lock(FLock);
        return FPasses;
    }
    int32_t Removed() {
        std::lock_guard lock(FLock);
        return FRemoved;
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    int32_t FPasses = 0, FRemoved = 0;
};

TEST(CachedBitmap, EmptyBoundsHoldNoBuffer) {
    for (TRect r : {TRect{0, 0, 0, 0}, TRect{5, 5, 5, 9}, TRect{3, 3, 1, 1}}) {
        auto m = NewCachedBitmapMask8(r, 0);
        EXPECT_TRUE(m->GetIsEmpty());
        EXPECT_EQ(m->GetDataSize(), 0);
        EXPECT_EQ(m->GetBitmapData().Data, nullptr);
    }
}

TEST(CachedBitmap, FilledAndSerialNumbered) {
    auto a = NewCachedBitmapMask8({-2, -3, 3, 1}, 9);
    auto b = NewCachedBitmapMask8({0, 0, 1, 1}, 0);
    EXPECT_EQ(b->GetRowID(), a->GetRowID() + 1);
    const TktBitmapData d = a->GetBitmapData();
    ASSERT_EQ(d.Width, 5);
    ASSERT_EQ(d.Height, 4);
    EXPECT_EQ(d.Pitch, 5);
    EXPECT_EQ(a->GetDataSize(), 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(d.Data[i], 9);
}

// A mask never loses rows silently: one over the buffer limit is refused whole.
TEST(CachedBitmap, OversizeMaskIsRefusedNotCutShort) {
    auto full = NewCachedBitmapMask8({0, 0, 10000, 10000}, 0);
    EXPECT_EQ(full->GetBitmapData().Height, 10000);
    EXPECT_THROW(NewCachedBitmapMask8({0, 0, 2000, 60000}, 0), EMaskTooLarge);
    EXPECT_THROW(NewCachedBitmapMask8({0, 0, 10000, 10001}, 0), EMaskTooLarge);
}

TEST(BitmapCache, SecondStoreUnderEqualKeyKeepsTheFirst) {
    TaeRenderBitmapCache cache;
    auto first = SmallMask(1), second = SmallMask(2);
    EXPECT_TRUE(cache.Masks_Fill_Glyph().SetIfNotExists(GlyphKey(3), first));
    const int64_t stamp = first->GetCacheAccessStamp();
    EXPECT_GT(stamp, 1);
    EXPECT_FALSE(cache.Masks_Fill_Glyph().SetIfNotExists(GlyphKey(3), second));
    EXPECT_EQ(first->GetCacheAccessStamp(), stamp);
    PaeCachedBitmap got;
    ASSERT_TRUE(cache.Masks_Fill_Glyph().GetIfExists(GlyphKey(3), got));
    EXPECT_EQ(got, first);
    EXPECT_GT(first->GetCacheAccessStamp(), stamp); // a hit stamps anew
    EXPECT_FALSE(cache.Masks_Fill_Glyph().GetIfExists(GlyphKey(3, 0.25f), got));
    EXPECT_EQ(cache.DataUsed(), 4);
    EXPECT_EQ(cache.CacheCount_Total(), 1);
}

TEST(BitmapCache, MasksOverTheCacheableSizeAreUsedOnceNotKept) {
    TaeRenderBitmapCache cache;
    auto fits = NewCachedBitmapMask8({0, 0, 8100, 8100}, 0);
    auto over = NewCachedBitmapMask8({0, 0, 65'610'001, 1}, 0);
    EXPECT_TRUE(cache.Masks_Fill_Glyph().SetIfNotExists(GlyphKey(1), fits));
    EXPECT_TRUE(cache.Masks_Fill_Glyph().SetIfNotExists(GlyphKey(2), over));
    EXPECT_EQ(cache.Masks_Fill_Glyph().Count(), 1);
    EXPECT_EQ(cache.DataUsed(), 65'610'000);
}

TEST(BitmapCacheKeys, RunKeysKeepLinePixelsOnlyWhenDecorated) {
    THeader_Mask_Fill_Run a, b;
    a.GlyphIndexes = b.GlyphIndexes = {1, 2, 3};
    b.LinePixels = {0, 0, 50, 20};
    EXPECT_FALSE(a == b);
    b.LinePixels = {};
    EXPECT_TRUE(a == b);
    TEqualityComparer_Mask_Fill_Run cmp;
    EXPECT_EQ(cmp.GetHashCode(a), cmp.GetHashCode(b));
    b.GlyphIndexes = {1, 2};
    EXPECT_FALSE(a == b);
    THeader_Mask_Stroke_Run s1, s2;
    s2.TextIsTransparentWithOuterStroke = true;
    EXPECT_FALSE(s1 == s2);
    EXPECT_NE(TEqualityComparer_Mask_Stroke_Run().GetHashCode(s1),
              TEqualityComparer_Mask_Stroke_Run().GetHashCode(s2));
}

TEST(BitmapCacheKeys, HashChainsLookup3OverTheFieldBytes) {
    // Key of font hash 0, scale 0, sub-pixel (0, 0), glyph 0: 20 zero bytes in three steps.
    THeader_Mask_Fill_Glyph k{};
    uint32_t expected = 0;
    const uint8_t zeros[8] = {};
    HashStep(expected, zeros, 4);
    HashStep(expected, zeros, 8);
    HashStep(expected, zeros, 8);
    HashStep(expected, zeros, 4);
    EXPECT_EQ(TEqualityComparer_Mask_Fill_Glyph().GetHashCode(k), expected);
    EXPECT_NE(TEqualityComparer_Mask_Fill_Glyph().GetHashCode(GlyphKey(1)),
              TEqualityComparer_Mask_Fill_Glyph().GetHashCode(GlyphKey(2)));
}

void FillGlyphCache(TaeRenderBitmapCache& Cache, uint32_t First, int32_t Count,
                    std::vector<PaeCachedBitmap>* Keep = nullptr) {
    for (int32_t i = 0; i < Count; ++i) {
        auto m = SmallMask();
        Cache.Masks_Fill_Glyph().SetIfNotExists(GlyphKey(First + i), m);
        if (Keep)
            Keep->push_back(m);
    }
}

TEST(BitmapCacheCleaner, TrimsTheOldestMaskAfterABlockOfUse) {
    TaeRenderBitmapCache cache;
    TCleanWatch watch(cache);
    std::vector<PaeCachedBitmap> held;
    FillGlyphCache(cache, 0, GlyphMaskCountLimit + 1, &held); // glyph 0 is the oldest
    cache.BeginUsing();
    cache.EndUsing();
    ASSERT_TRUE(watch.WaitPasses(1));
    EXPECT_EQ(watch.Removed(), 1);
    EXPECT_EQ(cache.Masks_Fill_Glyph().Count(), GlyphMaskCountLimit);
    PaeCachedBitmap got;
    EXPECT_FALSE(cache.Masks_Fill_Glyph().GetIfExists(GlyphKey(0), got));
    // Removal dropped only the cache's reference: the holder's mask is whole.
    EXPECT_EQ(held[0]->GetBitmapData().Data[3], 1);
}

// A render that used a mask in the current block keeps it, however old its first store.
TEST(BitmapCacheCleaner, NeverRemovesAMaskUsedInTheCurrentBlock) {
    TaeRenderBitmapCache cache;
    TCleanWatch watch(cache);
    FillGlyphCache(cache, 0, GlyphMaskCountLimit + 1);
    cache.BeginUsing();
    PaeCachedBitmap got;
    ASSERT_TRUE(cache.Masks_Fill_Glyph().GetIfExists(GlyphKey(0), got));
    FillGlyphCache(cache, 20000, 1); // stored in the block
    cache.EndUsing();
    ASSERT_TRUE(watch.WaitPasses(1));
    // Two over the limit, but only glyphs 1 and 2 are older than the block.
    EXPECT_EQ(watch.Removed(), 2);
    EXPECT_TRUE(cache.Masks_Fill_Glyph().GetIfExists(GlyphKey(0), got));
    EXPECT_TRUE(cache.Masks_Fill_Glyph().GetIfExists(GlyphKey(20000), got));
    EXPECT_FALSE(cache.Masks_Fill_Glyph().GetIfExists(GlyphKey(1), got));
}

TEST(BitmapCacheCleaner, KeepsEveryMaskWhenAllWereUsedInTheBlock) {
    TaeRenderBitmapCache cache;
    TCleanWatch watch(cache);
    cache.BeginUsing();
    FillGlyphCache(cache, 0, GlyphMaskCountLimit + 1);
    cache.EndUsing();
    ASSERT_TRUE(watch.WaitPasses(1));
    EXPECT_EQ(watch.Removed(), 0);
    EXPECT_EQ(cache.Masks_Fill_Glyph().Count(), GlyphMaskCountLimit + 1);
}

TEST(BitmapCacheCleaner, AMaskHitWhileChosenForRemovalStays) {
    TaeRenderBitmapCache cache;
    TCleanWatch watch(cache);
    FillGlyphCache(cache, 0, GlyphMaskCountLimit + 2);
    cache.OnBeforeRemoveStale = [&] {
        PaeCachedBitmap hit;
        cache.Masks_Fill_Glyph().GetIfExists(GlyphKey(0), hit);
    };
    cache.BeginUsing();
    cache.EndUsing(); // mark = now: glyphs 0 and 1 are stale
    ASSERT_TRUE(watch.WaitPasses(1));
    PaeCachedBitmap got;
    EXPECT_TRUE(cache.Masks_Fill_Glyph().GetIfExists(GlyphKey(0), got));
    EXPECT_FALSE(cache.Masks_Fill_Glyph().GetIfExists(GlyphKey(1), got));
}

TEST(BitmapCacheCleaner, ACleanDuringARenderIsPutOffUntilItEnds) {
    TaeRenderBitmapCache cache;
    TCleanWatch watch(cache);
    FillGlyphCache(cache, 0, GlyphMaskCountLimit + 1);
    cache.BeginUsing();                // first render
    cache.BeginUsing();                // second, overlapping
    cache.EndUsing();                  // not the last: nothing asked
    EXPECT_EQ(cache.CleanCaches(), 0); // a clean that finds a render is put off
    EXPECT_EQ(cache.Masks_Fill_Glyph().Count(), GlyphMaskCountLimit + 1);
    cache.EndUsing(); // the last render ends: the put-off clean runs
    ASSERT_TRUE(watch.WaitPasses(1));
    EXPECT_EQ(watch.Removed(), 1);
}

TEST(BitmapCacheCleaner, OneCleanPerBlockAndNoneWithoutAutoClean) {
    TaeRenderBitmapCache cache;
    cache.SetAutoCleanCache(false);
    FillGlyphCache(cache, 0, GlyphMaskCountLimit + 1);
    cache.BeginUsing();
    cache.EndUsing();
    // Without auto-clean only a direct pass trims; a second pass in the same block does nothing.
    EXPECT_EQ(cache.CleanCaches(), 1);
    FillGlyphCache(cache, 10000, 1);
    EXPECT_EQ(cache.CleanCaches(), 0);
}

// Renders on two threads share the caches with the cleaner: every mask a render holds stays
// whole until it lets go, and the counts settle under the limit. Run under ThreadSanitizer too.
TEST(BitmapCacheCleaner, RendersAndCleanerShareTheCaches) {
    TaeRenderBitmapCache cache;
    TCleanWatch watch(cache);
    std::atomic<int64_t> bad{0};
    auto render = [&](uint32_t Base) {
        for (int round = 0; round < 30; ++round) {
            TaeRenderBitmapCacheUse use(cache);
            std::vector<PaeCachedBitmap> held;
            for (uint32_t g = 0; g < 400; ++g) {
                const auto key = GlyphKey(Base + round * 400 + g);
                PaeCachedBitmap m;
                if (!cache.Masks_Fill_Glyph().GetIfExists(key, m)) {
                    m = NewCachedBitmapMask8({0, 0, 4, 4}, static_cast<uint8_t>(g | 1));
                    cache.Masks_Fill_Glyph().SetIfNotExists(key, m);
                }
                held.push_back(m);
            }
            for (uint32_t g = 0; g < held.size(); ++g) {
                const TktBitmapData d = held[g]->GetBitmapData();
                for (int i = 0; i < 16; ++i)
                    bad += d.Data[i] != static_cast<uint8_t>(g | 1);
            }
        }
    };
    std::thread a(render, 0), b(render, 100000);
    a.join();
    b.join();
    EXPECT_EQ(bad.load(), 0);
    // A pass asked for during the renders may still run and find the next block in use; each
    // new block asks again, so a few rounds settle it.
    for (int round = 0; round < 5 && cache.Masks_Fill_Glyph().Count() > GlyphMaskCountLimit; ++round) {
        const int32_t before = watch.Passes();
        cache.BeginUsing();
        cache.EndUsing();
        ASSERT_TRUE(watch.WaitPasses(before + 1));
    }
    EXPECT_LE(cache.Masks_Fill_Glyph().Count(), GlyphMaskCountLimit);
}

} // namespace
