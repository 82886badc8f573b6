#pragma once
// Glyph outlines as framework paths: the converter from native outlines, the cloner, and the
// class front over the process-wide path cache.
#include "graphics/geometry/KT.FrameworkTypes.h"
#include "richtext/glyphs/KT.AdvEditGlyphCache.h"
#include "richtext/model/KT.AdvEditAttributes.Text.h"

#include <memory>
#include <string>

// Native outline records to a path, y turned downwards; an empty path for no outline.
void ConvertNativeOutlineToPath(const uint8_t* Buffer, int32_t Size, std::unique_ptr<TPathData>& Path);
void ClonePathData(const TPathData& Source, std::unique_ptr<TPathData>& Copy);

class TaeTrueTypeWinGlyphToFMXPath {
public:
    // A new path of the glyph in the attributes' font, or in OverrideFont when that is not empty
    // (a glyph shaped in a fallback font must come from that font).
    static std::unique_ptr<TPathData> CreateGlyphPathDataFMX(const TaeTextAttributes& Attributes,
                                                             const IktDPIHelper& DPIHelper,
                                                             uint32_t GlyphIndex, bool Hinting,
                                                             const std::u16string& OverrideFont = u"");
    // The size the cache is asked for: size x scale rounded, 65 % of it for super- and subscript.
    static int32_t GlyphSize(const TaeTextAttributes& Attributes);
    static void Clean();
    static void Clear();
    static int64_t GetCacheCount();
    static int64_t GetCacheHits();
    static int64_t GetCacheMisses();
    static int64_t GetCacheCreateCollisions();
    static TaeTrueTypeGlyphPaths<TPathData>& Cache();
};
