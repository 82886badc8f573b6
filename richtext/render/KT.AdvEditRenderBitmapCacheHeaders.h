/*
 * Identifies cached text masks by value, so that two drawings with equal inputs can share one
 * mask. The structs nest: a stroke key contains the fill key of the same glyph or run, and the
 * shadow key contains the whole stroke-run key. A header's Create builds it from scale, subpixel
 * position and formatted item, and UpdateHashCode folds it into a running hash.
 * TEqualityComparer_Mask ties equality and hash together for a map, where equal keys must give
 * equal hashes.
 */
#pragma once
// Keys of the mask caches: each holds everything the pixels of its mask depend on. Hashes chain
// lookup3's hashlittle over the fields' bytes, seeded with the running value from 0.
#include "base/core/KT.Geometry.h"
#include "richtext/format/KT.AdvEditFormattedItem.h"

#include <cstdint>
#include <vector>

enum class TItemLineFlag : uint8_t {
    lfStrikethrough,
    lfUnderline,
    lfStartsLineAttributes,
    lfEndsLineAttributes
};
// Bit i for member i.
using TItemLineFlags = uint8_t;
// lfUnderline is member 1 and gives 2, lfEndsLineAttributes is member 3 and gives 8. Flags combine
// with |, and a uint8_t has room for eight members.
constexpr TItemLineFlags LineFlag(TItemLineFlag F) noexcept {
    return static_cast<TItemLineFlags>(1u << int(F));
}

// Feeds Size bytes into the running hash.
void HashStep(uint32_t& Hash, const void* Data, size_t Size) noexcept;

struct TBaseDetails {
    int32_t BaseFontHash = 0;
    double Scale = 0;
    TPointF Subpixel;

    static TBaseDetails Create(double Scale, const TPointF& SubPixel, IaeFormattedItem& Item);
    // Written out by hand, unlike the defaulted comparisons below: a field added to this struct
    // must be added here too, or keys that differ only in it would match and fetch the wrong mask.
    // Values compare exactly, so subpixel X 0.25 and 0.26 are different keys.
    friend bool operator==(const TBaseDetails& L, const TBaseDetails& R) noexcept {
        return L.Subpixel.X == R.Subpixel.X && L.Subpixel.Y == R.Subpixel.Y && L.Scale == R.Scale &&
               L.BaseFontHash == R.BaseFontHash;
    }
    void UpdateHashCode(uint32_t& Hash) const noexcept;
};

struct TStrokeDetails {
    double Width = 0;
    TaeStrokeJoin Join = TaeStrokeJoin::sjRound;
    TaeStrokePosition Pos = TaeStrokePosition::spOutside;

    // All zero for an item that is not stroked.
    static TStrokeDetails Create(const TaeTextAttributes& Attributes, const IktDPIHelper& DPIHelper);
    friend bool operator==(const TStrokeDetails&, const TStrokeDetails&) = default;
    void UpdateHashCode(uint32_t& Hash) const noexcept;
};

// Holds neither colour nor offset, so shadows that differ only in those compare equal here.
struct TShadowDetails {
    int32_t ScaledBlurRadius = 0;
    uint8_t TextFillAlpha = 0;
    uint8_t StrokeAlpha = 0;

    static TShadowDetails Create(const TaeTextAttributes& Attributes, const IktDPIHelper& DPIHelper,
                                 double Scale);
    friend bool operator==(const TShadowDetails&, const TShadowDetails&) = default;
    void UpdateHashCode(uint32_t& Hash) const noexcept;
};

struct THeader_Mask_Fill_Glyph {
    TBaseDetails BaseDetails;
    uint32_t GlyphIndex = 0;

    static THeader_Mask_Fill_Glyph Create(double Scale, uint32_t GlyphIndex, const TPointF& SubPixel,
                                          IaeFormattedItem& FormattedItem);
    friend bool operator==(const THeader_Mask_Fill_Glyph&, const THeader_Mask_Fill_Glyph&) = default;
    void UpdateHashCode(uint32_t& Hash) const noexcept;
};

// Two strokes of one glyph match only if the fill part and the stroke's width, join and position
// all match.
struct THeader_Mask_Stroke_Glyph {
    THeader_Mask_Fill_Glyph BaseGlyphHeader;
    TStrokeDetails StrokeDetails;

    static THeader_Mask_Stroke_Glyph Create(double Scale, uint32_t GlyphIndex, const TPointF& SubPixel,
                                            IaeFormattedItem& FormattedItem, const IktDPIHelper& DPIHelper);
    friend bool operator==(const THeader_Mask_Stroke_Glyph&, const THeader_Mask_Stroke_Glyph&) = default;
    void UpdateHashCode(uint32_t& Hash) const noexcept;
};

struct THeader_Mask_Fill_Run {
    TBaseDetails BaseDetails;
    TItemLineFlags LineFlags = 0;
    TRect LinePixels;
    // Compared by length, then element by element, so {5, 7} and {7, 5} are different runs.
    // Indexes are 16 bits wide here and 32 in the single-glyph key.
    std::vector<uint16_t> GlyphIndexes;

    // LinePixels is kept only for decorated runs: plain runs share masks across lines.
    static THeader_Mask_Fill_Run Create(double Scale, const TPointF& Subpixel, const TRect& LinePixels,
                                        IaeFormattedItem& FormattedItem);
    friend bool operator==(const THeader_Mask_Fill_Run&, const THeader_Mask_Fill_Run&) = default;
    void UpdateHashCode(uint32_t& Hash) const noexcept;
};

struct THeader_Mask_Stroke_Run {
    THeader_Mask_Fill_Run BaseRunHeader;
    TStrokeDetails StrokeDetails;
    // Takes part in the defaulted comparison, so runs alike in everything else still get separate
    // keys when this differs.
    bool TextIsTransparentWithOuterStroke = false;

    static THeader_Mask_Stroke_Run Create(double Scale, const TPointF& Subpixel, const TRect& LinePixels,
                                          IaeFormattedItem& FormattedItem, const IktDPIHelper& DPIHelper);
    friend bool operator==(const THeader_Mask_Stroke_Run&, const THeader_Mask_Stroke_Run&) = default;
    void UpdateHashCode(uint32_t& Hash) const noexcept;
};

// A change of stroke width, join or position also makes a different shadow key, because the stroke
// part is compared too.
struct THeader_Mask_Shadow_Run {
    THeader_Mask_Stroke_Run BaseRunHeader;
    TShadowDetails ShadowDetails;

    static THeader_Mask_Shadow_Run Create(double Scale, const TPointF& Subpixel, const TRect& LinePixels,
                                          IaeFormattedItem& FormattedItem, const IktDPIHelper& DPIHelper);
    friend bool operator==(const THeader_Mask_Shadow_Run&, const THeader_Mask_Shadow_Run&) = default;
    void UpdateHashCode(uint32_t& Hash) const noexcept;
};

// Equality and hash of a key, for the caches' maps.
template <class THeader>
struct TEqualityComparer_Mask {
    bool Equals(const THeader& Left, const THeader& Right) const { return Left == Right; }
    uint32_t GetHashCode(const THeader& Value) const {
        // Starting from 0 on each call makes the result depend on the key alone.
        uint32_t h = 0;
        Value.UpdateHashCode(h);
        return h;
    }
    // The two call operators differ in argument count, so one type can serve as both the equality
    // and the hash parameter of a standard unordered map.
    bool operator()(const THeader& L, const THeader& R) const { return Equals(L, R); }
    size_t operator()(const THeader& V) const { return GetHashCode(V); }
};
using TEqualityComparer_Mask_Fill_Glyph = TEqualityComparer_Mask<THeader_Mask_Fill_Glyph>;
using TEqualityComparer_Mask_Stroke_Glyph = TEqualityComparer_Mask<THeader_Mask_Stroke_Glyph>;
using TEqualityComparer_Mask_Fill_Run = TEqualityComparer_Mask<THeader_Mask_Fill_Run>;
using TEqualityComparer_Mask_Stroke_Run = TEqualityComparer_Mask<THeader_Mask_Stroke_Run>;
using TEqualityComparer_Mask_Shadow_Run = TEqualityComparer_Mask<THeader_Mask_Shadow_Run>;
