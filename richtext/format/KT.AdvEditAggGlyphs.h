#pragma once
// Glyph outlines as AGG path storages, over the process-wide outline cache of that path kind.
#include "richtext/glyphs/KT.AdvEditGlyphCache.h"
#include "richtext/model/KT.AdvEditAttributes.Text.h"

#include <agg_path_storage.h>

#include <memory>
#include <string>

// Native outline records to a path storage, y turned downwards; an empty storage for none.
void ConvertNativeOutlineToAgg(const uint8_t* Buffer, int32_t Size, std::unique_ptr<agg::path_storage>& Path);
void CloneAggPath(const agg::path_storage& Source, std::unique_ptr<agg::path_storage>& Copy);

class TaeTrueTypeWinGlyphToAggPath {
public:
    // A new outline, the caller's, in OverrideFont when that is set, else the attributes' font.
    static std::unique_ptr<agg::path_storage> CreateGlyphPathDataAGG(const TaeTextAttributes& Attributes,
                                                                     const std::u16string& OverrideFont,
                                                                     const IktDPIHelper& DPIHelper,
                                                                     uint32_t GlyphIndex, bool Hinting);
    static void Clean();
    static void Clear();
    static int64_t GetCacheHits();
    static int64_t GetCacheMisses();
    static int64_t GetCacheCreateCollisions();
    static int64_t GetCacheCount();
    static TaeTrueTypeGlyphPaths<agg::path_storage>& Cache();
};
