#include "base/settings/KT.ThumbnailCache.h"

#include <gtest/gtest.h>

namespace {

constexpr TPoint Small{16, 9}, Large{32, 18};

std::unique_ptr<TktBitmap> Picture(TAlphaColor Color, int32_t Width = 2) {
    auto Bitmap = TktBitmap::CreateBitmap(TktBitmapType::btGUI, Width, 2);
    Bitmap->Clear(Color);
    return Bitmap;
}

TAlphaColor FirstPixel(TktBitmap& Bitmap) {
    TktBitmapData Data;
    EXPECT_TRUE(Bitmap.Map(TMapAccess::Read, Data));
    const TAlphaColor Result = PixelToAlphaColor(Data.Data, Data.PixelFormat());
    Bitmap.Unmap(Data);
    return Result;
}

struct ThumbnailCache : ::testing::Test {
    TktThumbnailCache Cache;
    std::unique_ptr<TktBitmap> Red = Picture(0xFFFF0000);

    void Fill(int64_t FirstRow, int64_t LastRow) {
        for (int64_t Row = FirstRow; Row <= LastRow; ++Row)
            Cache.AddOrUpdateThumbnailInCache(Row, u"thumb", 1, Small, *Red);
    }
    bool Has(int64_t Row) { return Cache.ThumbnailExistsInCache(Row, u"thumb", 1, Small); }
};

TEST_F(ThumbnailCache, FullCacheReusesTheLeastRecentlyUsedItem) {
    Fill(1, 201);
    EXPECT_EQ(Cache.Count(), TktThumbnailCache::MaxThumbsCached);
    EXPECT_FALSE(Has(1));
    EXPECT_TRUE(Has(2));
    EXPECT_TRUE(Has(201));
}

TEST_F(ThumbnailCache, HitSurvivesTheNextEviction) {
    Fill(1, 200);
    auto Out = TktBitmap::CreateBitmap(TktBitmapType::btGUI);
    ASSERT_TRUE(Cache.FindThumbnailInCache(1, u"thumb", 1, Small, *Out));
    Fill(201, 201);
    EXPECT_TRUE(Has(1));
    EXPECT_FALSE(Has(2));
}

TEST_F(ThumbnailCache, FindCopiesThePictureAndChecksRevisionAndSize) {
    Cache.AddOrUpdateThumbnailInCache(7, u"thumb", 3, Small, *Red);
    Red->Clear(0xFF00FF00); // the cache holds its own copy
    auto Out = TktBitmap::CreateBitmap(TktBitmapType::btGUI);
    EXPECT_FALSE(Cache.FindThumbnailInCache(7, u"thumb", 4, Small, *Out));
    EXPECT_FALSE(Cache.FindThumbnailInCache(7, u"thumb", 3, Large, *Out));
    EXPECT_FALSE(Cache.FindThumbnailInCache(7, u"Thumb", 3, Small, *Out));
    EXPECT_FALSE(Cache.FindThumbnailInCache(8, u"thumb", 3, Small, *Out));
    EXPECT_TRUE(Out->IsEmpty());
    ASSERT_TRUE(Cache.FindThumbnailInCache(7, u"thumb", 3, Small, *Out));
    EXPECT_EQ(FirstPixel(*Out), 0xFFFF0000u);
    EXPECT_TRUE(Cache.ThumbnailExistsInCache(7, u"thumb", 3, Small));
}

TEST_F(ThumbnailCache, FindWithRevisionZeroServesStalePictureAndMarksIt) {
    Cache.AddOrUpdateThumbnailInCache(7, u"thumb", 3, Small, *Red);
    auto Out = TktBitmap::CreateBitmap(TktBitmapType::btGUI);
    ASSERT_TRUE(Cache.FindThumbnailInCache(7, u"thumb", 0, Large, *Out));
    EXPECT_EQ(FirstPixel(*Out), 0xFFFF0000u);
    EXPECT_FALSE(Cache.ThumbnailExistsInCache(7, u"thumb", 3, Small));
    EXPECT_FALSE(Cache.FindThumbnailInCache(7, u"thumb", 3, Small, *Out));
    EXPECT_TRUE(Cache.FindThumbnailInCache(7, u"thumb", 0, Small, *Out));
}

TEST_F(ThumbnailCache, AddForCachedRowAndNameUpdatesInPlace) {
    Cache.AddOrUpdateThumbnailInCache(1, u"thumb", 1, Small, *Red);
    EXPECT_EQ(Cache.AddOrUpdateThumbnailInCache(2, u"thumb", 1, Small, *Red), 0);
    auto Blue = Picture(0xFF0000FF, 4);
    // Row 1 is second now; updating it keeps its place and returns that index.
    EXPECT_EQ(Cache.AddOrUpdateThumbnailInCache(1, u"thumb", 2, Large, *Blue), 1);
    EXPECT_EQ(Cache.Count(), 2);
    EXPECT_FALSE(Cache.ThumbnailExistsInCache(1, u"thumb", 1, Small));
    EXPECT_TRUE(Cache.ThumbnailExistsInCache(1, u"thumb", 2, Large));
    auto Out = TktBitmap::CreateBitmap(TktBitmapType::btGUI);
    ASSERT_TRUE(Cache.FindThumbnailInCache(1, u"thumb", 2, Large, *Out));
    EXPECT_EQ(Out->Width(), 4);
    EXPECT_EQ(FirstPixel(*Out), 0xFF0000FFu);
    // Names are case-sensitive keys of their own.
    EXPECT_EQ(Cache.AddOrUpdateThumbnailInCache(1, u"Thumb", 1, Small, *Red), 0);
    EXPECT_EQ(Cache.Count(), 3);
}

TEST_F(ThumbnailCache, RemoveMatchesRowNameAndSize) {
    Fill(1, 2);
    Cache.RemoveThumbnailInCache(1, u"thumb", Large);
    Cache.RemoveThumbnailInCache(1, u"other", Small);
    EXPECT_EQ(Cache.Count(), 2);
    Cache.RemoveThumbnailInCache(1, u"thumb", Small);
    EXPECT_FALSE(Has(1));
    EXPECT_TRUE(Has(2));
}

TEST_F(ThumbnailCache, WipeRevisionsKeepsPicturesForStaleLookups) {
    Fill(1, 3);
    Cache.WipeRevisions();
    auto Out = TktBitmap::CreateBitmap(TktBitmapType::btGUI);
    for (int64_t Row = 1; Row <= 3; ++Row) {
        EXPECT_FALSE(Has(Row));
        EXPECT_TRUE(Cache.FindThumbnailInCache(Row, u"thumb", 0, Small, *Out));
    }
}

TEST_F(ThumbnailCache, ClearRemovesAllOrTheGivenRows) {
    Fill(1, 6);
    const int64_t Rows[] = {5, 2, 9, 2};
    Cache.Clear(Rows);
    EXPECT_EQ(Cache.Count(), 4);
    for (int64_t Row : {1, 3, 4, 6})
        EXPECT_TRUE(Has(Row)) << Row;
    EXPECT_FALSE(Has(2));
    EXPECT_FALSE(Has(5));
    Cache.Clear();
    EXPECT_EQ(Cache.Count(), 0);
}

TEST(ThumbnailCacheItem, AssignCopiesKeysNotPicture) {
    TktNamedThumbnailCacheItem Src, Dest;
    Src.RowID = 4;
    Src.Size = Large;
    Src.Rev = 9;
    Src.Saved = true;
    Src.Name = u"n";
    Src.Image->SetSize(3, 3);
    Dest.Assign(Src);
    EXPECT_EQ(Dest.RowID, 4);
    EXPECT_EQ(Dest.Size, Large);
    EXPECT_EQ(Dest.Rev, 9);
    EXPECT_TRUE(Dest.Saved);
    EXPECT_EQ(Dest.Name, u"n");
    EXPECT_TRUE(Dest.Image->IsEmpty());
}

} // namespace
