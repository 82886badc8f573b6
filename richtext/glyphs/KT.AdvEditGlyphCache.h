#pragma once
// TaeTrueTypeGlyphPaths<T>: a thread-safe cache of glyph outline paths of path type T, keyed by
// glyph identity. A request returns a private copy made by the cloner; a miss reads the native
// outline and converts it outside the dictionary lock, so two threads may convert one glyph at
// once: the later one counts a collision and drops its result. When the last running request
// leaves, the cache trims itself from 800 entries to the 500 most recently used.
//
// Locks: the clean lock (shared by requests, exclusive for trimming and clearing), then the
// dictionary lock for each lookup. Counters and access stamps are atomic 64-bit values; the trim
// orders entries by comparing the 64-bit stamps themselves.
#include "richtext/glyphs/KT.AdvEditTrueTypeGlyphs.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

template <class T>
struct TaeTTFConvertedPathCacheWrap {
    std::unique_ptr<T> FPathData;
    std::atomic<int64_t> FLastAccess{0};
};

template <class T>
class TaeTrueTypeGlyphPaths {
public:
    // Buffer and size of a native outline (none: nullptr, 0) to a new path.
    using TConvertor = std::function<void(const uint8_t* Buffer, int32_t Size, std::unique_ptr<T>& Path)>;
    using TCloner = std::function<void(const T& Cached, std::unique_ptr<T>& Copy)>;
    // Where outlines come from; the platform's glyph reader unless a test gives its own.
    using TOutlineReader = std::function<std::vector<uint8_t>(const TaeTrueTypeGlyphID& Key)>;

    TaeTrueTypeGlyphPaths(TConvertor ConvertorProc, TCloner ClonerProc,
                          TOutlineReader Reader = ReadNativeGlyphOutline)
        : FConvertor(std::move(ConvertorProc)), FCloner(std::move(ClonerProc)), FReader(std::move(Reader)) {}
    ~TaeTrueTypeGlyphPaths() { std::unique_lock wait(FCleanSRWLock); }

    std::unique_ptr<T> CreateOrCopyGlyphPathFromCache(const std::u16string& FontName, int32_t Size,
                                                      int32_t CanvasDPI, bool Bold, bool Italic,
                                                      uint32_t GlyphIndex, bool Hinted);
    void Clean(int32_t Threshold, int32_t TrimTo);
    void Clear();
    int64_t GetCacheCount() const { return FCacheCountLocal.load(); }
    int64_t GetCacheHits() const { return FCacheHits.load(); }
    int64_t GetCacheMisses() const { return FCacheMisses.load(); }
    int64_t GetCacheCreateCollisions() const { return FCacheCreateCollisions.load(); }
    // Moves the access stamp counter, so that tests can reach stamps far apart.
    void SetLastAccessStampForTest(int64_t Stamp) { FLastAccessStamp.store(Stamp); }

private:
    using TEntry = TaeTTFConvertedPathCacheWrap<T>;
    using TMap = std::unordered_map<TaeTrueTypeGlyphID, std::unique_ptr<TEntry>, TGlyphIDEqualityComparer,
                                    TGlyphIDEqualityComparer>;

    std::unique_ptr<TEntry> Convert(const TaeTrueTypeGlyphID& Key) const;
    TEntry* FindOrAdd(const TaeTrueTypeGlyphID& Key);

    std::atomic<int64_t> FGettingThreadCount{0};
    std::atomic<int64_t> FLastAccessStamp{0};
    std::atomic<int64_t> FCacheHits{0};
    std::atomic<int64_t> FCacheMisses{0};
    std::atomic<int64_t> FCacheCreateCollisions{0};
    std::atomic<int64_t> FCacheCountLocal{0};
    TConvertor FConvertor;
    TCloner FCloner;
    TOutlineReader FReader;
    std::mutex FLock;                // guards FGlyphCache
    TMap FGlyphCache;                // owns its entries
    std::shared_mutex FCleanSRWLock; // shared: requests; exclusive: trim and clear
};

template <class T>
std::unique_ptr<typename TaeTrueTypeGlyphPaths<T>::TEntry>
TaeTrueTypeGlyphPaths<T>::Convert(const TaeTrueTypeGlyphID& Key) const {
    auto entry = std::make_unique<TEntry>();
    const std::vector<uint8_t> outline = FReader(Key);
    if (outline.empty())
        FConvertor(nullptr, 0, entry->FPathData);
    else
        FConvertor(outline.data(), static_cast<int32_t>(outline.size()), entry->FPathData);
    return entry;
}

template <class T>
typename TaeTrueTypeGlyphPaths<T>::TEntry*
TaeTrueTypeGlyphPaths<T>::FindOrAdd(const TaeTrueTypeGlyphID& Key) {
    {
        std::lock_guard guard(FLock);
        if (auto it = FGlyphCache.find(Key); it != FGlyphCache.end()) {
            ++FCacheHits;
            return it->second.get();
        }
    }
    ++FCacheMisses;
    std::unique_ptr<TEntry> fresh = Convert(Key);
    std::lock_guard guard(FLock);
    auto [it, added] = FGlyphCache.try_emplace(Key, nullptr);
    if (!added) {
        ++FCacheCreateCollisions;
        return it->second.get(); // fresh is dropped
    }
    it->second = std::move(fresh);
    ++FCacheCountLocal;
    return it->second.get();
}

template <class T>
std::unique_ptr<T>
TaeTrueTypeGlyphPaths<T>::CreateOrCopyGlyphPathFromCache(const std::u16string& FontName, int32_t Size,
                                                         int32_t CanvasDPI, bool Bold, bool Italic,
                                                         uint32_t GlyphIndex, bool Hinted) {
    ++FGettingThreadCount;
    const TaeTrueTypeGlyphID key{
        FontName,
        Size,
        static_cast<uint8_t>((Bold ? GlyphStyleBold : 0) | (Italic ? GlyphStyleItalic : 0)),
        GlyphIndex,
        Hinted,
        CanvasDPI};
    std::unique_ptr<T> copy;
    {
        std::shared_lock shared(FCleanSRWLock);
        TEntry* entry = FindOrAdd(key);
        entry->FLastAccess.store(++FLastAccessStamp);
        FCloner(*entry->FPathData, copy);
    }
    if (--FGettingThreadCount == 0)
        Clean(800, 500);
    return copy;
}

template <class T>
void TaeTrueTypeGlyphPaths<T>::Clean(int32_t Threshold, int32_t TrimTo) {
    if (FCacheCountLocal.load() < Threshold)
        return;
    if (TrimTo <= 0)
        return Clear();
    std::vector<std::pair<TaeTrueTypeGlyphID, std::unique_ptr<TEntry>>> removed;
    {
        std::unique_lock exclusive(FCleanSRWLock);
        std::lock_guard guard(FLock);
        if (FGlyphCache.size() < static_cast<size_t>(Threshold))
            return;
        std::vector<std::pair<int64_t, TaeTrueTypeGlyphID>> byAccess;
        byAccess.reserve(FGlyphCache.size());
        for (const auto& [key, entry] : FGlyphCache)
            byAccess.emplace_back(entry->FLastAccess.load(), key);
        // The stamps themselves are compared: a 32-bit difference orders nothing after 2^31
        // requests and would break the sort's ordering contract.
        std::sort(byAccess.begin(), byAccess.end(),
                  [](const auto& A, const auto& B) { return A.first < B.first; });
        const size_t excess = FGlyphCache.size() - static_cast<size_t>(TrimTo);
        for (size_t i = 0; i < excess; ++i) {
            auto node = FGlyphCache.extract(byAccess[i].second);
            removed.emplace_back(std::move(node.key()), std::move(node.mapped()));
        }
        FCacheCountLocal.store(static_cast<int64_t>(FGlyphCache.size()));
    }
    // removed frees the trimmed entries here, outside the locks.
}

template <class T>
void TaeTrueTypeGlyphPaths<T>::Clear() {
    TMap old;
    {
        std::unique_lock exclusive(FCleanSRWLock);
        std::lock_guard guard(FLock);
        FCacheCountLocal.store(0);
        old.swap(FGlyphCache);
    }
}
