#include "base/settings/KT.ThumbnailCache.h"

#include <algorithm>
#include <mutex>

TktThumbnailCacheItem::TktThumbnailCacheItem() : Image(TktBitmap::CreateBitmap(TktBitmapType::btGUI)) {}

void TktThumbnailCacheItem::Assign(const TktThumbnailCacheItem& Src) {
    RowID = Src.RowID;
    Size = Src.Size;
    Rev = Src.Rev;
    Saved = Src.Saved;
}

void TktNamedThumbnailCacheItem::Assign(const TktThumbnailCacheItem& Src) {
    TktThumbnailCacheItem::Assign(Src);
    if (const auto* Named = dynamic_cast<const TktNamedThumbnailCacheItem*>(&Src))
        Name = Named->Name;
}

int32_t TktThumbnailCache::IndexOf(int64_t RowID, std::u16string_view Name) const noexcept {
    for (size_t I = 0; I < FThumbsCached.size(); ++I)
        if (FThumbsCached[I]->RowID == RowID && FThumbsCached[I]->Name == Name)
            return static_cast<int32_t>(I);
    return -1;
}

void TktThumbnailCache::MoveToFront(int32_t Index) {
    const auto It = FThumbsCached.begin() + Index;
    std::rotate(FThumbsCached.begin(), It, It + 1);
}

int32_t TktThumbnailCache::AddOrUpdateThumbnailInCache(int64_t RowID, std::u16string_view Name, int64_t Rev,
                                                       TPoint Size, const TktBitmap& Image) {
    std::lock_guard Guard(FLock);
    int32_t Index = IndexOf(RowID, Name);
    const int32_t Result = Index < 0 ? 0 : Index;
    if (Index < 0) {
        if (FThumbsCached.size() < static_cast<size_t>(MaxThumbsCached))
            FThumbsCached.insert(FThumbsCached.begin(), std::make_unique<TktNamedThumbnailCacheItem>());
        else
            MoveToFront(static_cast<int32_t>(FThumbsCached.size()) - 1);
        Index = 0;
    }
    auto& Item = *FThumbsCached[static_cast<size_t>(Index)];
    Item.RowID = RowID;
    Item.Rev = Rev;
    Item.Size = Size;
    Item.Image->Assign(Image);
    Item.Name = Name;
    return Result;
}

bool TktThumbnailCache::FindThumbnailInCache(int64_t RowID, std::u16string_view Name, int64_t Rev,
                                             TPoint Size, TktBitmap& Image) {
    std::lock_guard Guard(FLock);
    for (size_t I = 0; I < FThumbsCached.size(); ++I) {
        auto& Item = *FThumbsCached[I];
        if (Item.RowID != RowID || Item.Name != Name)
            continue;
        if (Rev != 0 && (Item.Rev != Rev || Item.Size != Size))
            continue;
        Image.Assign(*Item.Image);
        if (Rev == 0)
            Item.Rev = 0;
        MoveToFront(static_cast<int32_t>(I));
        return true;
    }
    return false;
}

bool TktThumbnailCache::ThumbnailExistsInCache(int64_t RowID, std::u16string_view Name, int64_t Revision,
                                               TPoint Size) {
    std::lock_guard Guard(FLock);
    return std::any_of(FThumbsCached.begin(), FThumbsCached.end(), [&](const auto& Item) {
        return Item->RowID == RowID && Item->Name == Name && Item->Rev == Revision && Item->Size == Size;
    });
}

void TktThumbnailCache::RemoveThumbnailInCache(int64_t RowID, std::u16string_view Name, TPoint Size) {
    std::lock_guard Guard(FLock);
    const auto It = std::find_if(FThumbsCached.begin(), FThumbsCached.end(), [&](const auto& Item) {
        return Item->RowID == RowID && Item->Name == Name && Item->Size == Size;
    });
    if (It != FThumbsCached.end())
        FThumbsCached.erase(It);
}

void TktThumbnailCache::WipeRevisions() {
    std::lock_guard Guard(FLock);
    for (auto& Item : FThumbsCached)
        Item->Rev = 0;
}

void TktThumbnailCache::Clear() {
    std::lock_guard Guard(FLock);
    FThumbsCached.clear();
}

void TktThumbnailCache::Clear(std::span<const int64_t> RowIDs) {
    std::vector<int64_t> Sorted(RowIDs.begin(), RowIDs.end());
    std::sort(Sorted.begin(), Sorted.end());
    std::lock_guard Guard(FLock);
    for (size_t I = FThumbsCached.size(); I-- > 0;)
        if (std::binary_search(Sorted.begin(), Sorted.end(), FThumbsCached[I]->RowID))
            FThumbsCached.erase(FThumbsCached.begin() + static_cast<ptrdiff_t>(I));
}

int32_t TktThumbnailCache::Count() {
    std::lock_guard Guard(FLock);
    return static_cast<int32_t>(FThumbsCached.size());
}
