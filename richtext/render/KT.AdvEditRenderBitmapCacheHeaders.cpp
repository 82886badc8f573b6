/*
 * Builds the keys under which masks are cached and feeds them into a running 32-bit hash. Keys
 * nest: a glyph or run fill key starts from the base details, a stroke key adds stroke details to
 * a fill key, and a shadow key adds shadow details to a run's stroke key. Each Create normalises
 * settings that have no effect, so that equal-looking items can share a mask, and each
 * UpdateHashCode hashes the nested part first and then its own fields. The order and the grouping
 * of the hashed bytes are part of the result.
 */
#include "richtext/render/KT.AdvEditRenderBitmapCacheHeaders.h"

#include "base/containers/KT.Hash.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

// Little-endian bytes of a scalar, as the hash is defined over them.
template <class T>
void HashValue(uint32_t& Hash, T Value) noexcept {
    // Copied through a byte buffer so that a double or integer is hashed by its exact bits, in the
    // same order on big-endian machines.
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &Value, sizeof(T));
    if constexpr (std::endian::native == std::endian::big)
        std::reverse(bytes, bytes + sizeof(T));
    HashStep(Hash, bytes, sizeof(T));
}

} // namespace

void HashStep(uint32_t& Hash, const void* Data, size_t Size) noexcept {
    // The hash so far is the seed of the next step, which chains the fields and makes their order
    // count.
    Hash = KTHasher::HashLittle(Data, Size, Hash);
}

TBaseDetails TBaseDetails::Create(double Scale, const TPointF& SubPixel, IaeFormattedItem& Item) {
    // The cast keeps the 32 bits of the item's hash; a value above the signed range merely turns
    // negative.
    return {static_cast<int32_t>(Item.CalcRenderBaseFontHash()), Scale, SubPixel};
}

void TBaseDetails::UpdateHashCode(uint32_t& Hash) const noexcept {
    HashValue(Hash, BaseFontHash);
    HashValue(Hash, Scale);
    // Both coordinates go in as one block of 8 bytes; hashing them in two steps of 4 would give
    // another value.
    uint8_t sub[8];
    std::memcpy(sub, &Subpixel.X, 4);
    std::memcpy(sub + 4, &Subpixel.Y, 4);
    HashStep(Hash, sub, sizeof sub);
}

TStrokeDetails TStrokeDetails::Create(const TaeTextAttributes& Attributes, const IktDPIHelper& DPIHelper) {
    // Without a stroke the width, join and position left in the attributes are ignored, so they
    // cannot split otherwise equal keys.
    if (!Attributes.IsStroked())
        return {};
    return {Attributes.GetStrokeWidth(DPIHelper), Attributes.GetStrokeJoin(), Attributes.GetStrokePosition()};
}

void TStrokeDetails::UpdateHashCode(uint32_t& Hash) const noexcept {
    HashValue(Hash, Width);
    HashValue(Hash, static_cast<uint8_t>(Join));
    HashValue(Hash, static_cast<uint8_t>(Pos));
}

TShadowDetails TShadowDetails::Create(const TaeTextAttributes& Attributes, const IktDPIHelper& DPIHelper,
                                      double Scale) {
    // The radius is rounded up to whole pixels, then limited to 0 to 254 before the cast: 2.3 at
    // scale 1.5 is 3.45 and gives 4, while 300 gives 254. Radii that round to the same pixel count
    // share a key.
    const double r = std::ceil(Attributes.GetShadowRadiusScaled(DPIHelper) * Scale);
    TShadowDetails d;
    d.ScaledBlurRadius = static_cast<int32_t>(std::clamp(r, 0.0, 254.0));
    d.TextFillAlpha = Attributes.GetAlpha();
    // An unstroked item records 0, whatever stroke alpha its attributes hold.
    d.StrokeAlpha = Attributes.IsStroked() ? Attributes.GetStrokeAlpha() : 0;
    return d;
}

void TShadowDetails::UpdateHashCode(uint32_t& Hash) const noexcept {
    HashValue(Hash, ScaledBlurRadius);
    HashValue(Hash, TextFillAlpha);
    HashValue(Hash, StrokeAlpha);
}

THeader_Mask_Fill_Glyph THeader_Mask_Fill_Glyph::Create(double Scale, uint32_t GlyphIndex,
                                                        const TPointF& SubPixel,
                                                        IaeFormattedItem& FormattedItem) {
    return {TBaseDetails::Create(Scale, SubPixel, FormattedItem), GlyphIndex};
}

void THeader_Mask_Fill_Glyph::UpdateHashCode(uint32_t& Hash) const noexcept {
    BaseDetails.UpdateHashCode(Hash);
    HashValue(Hash, GlyphIndex);
}

THeader_Mask_Stroke_Glyph THeader_Mask_Stroke_Glyph::Create(double Scale, uint32_t GlyphIndex,
                                                            const TPointF& SubPixel,
                                                            IaeFormattedItem& FormattedItem,
                                                            const IktDPIHelper& DPIHelper) {
    return {THeader_Mask_Fill_Glyph::Create(Scale, GlyphIndex, SubPixel, FormattedItem),
            TStrokeDetails::Create(*FormattedItem.GetRenderAttributes(), DPIHelper)};
}

void THeader_Mask_Stroke_Glyph::UpdateHashCode(uint32_t& Hash) const noexcept {
    BaseGlyphHeader.UpdateHashCode(Hash);
    StrokeDetails.UpdateHashCode(Hash);
}

// Describes a whole run by its glyphs, base details and line decoration. The start and end flags
// are recorded even for a run without underline or strike-through, so they also tell undecorated
// runs apart.
THeader_Mask_Fill_Run THeader_Mask_Fill_Run::Create(double Scale, const TPointF& Subpixel,
                                                    const TRect& LinePixels,
                                                    IaeFormattedItem& FormattedItem) {
    THeader_Mask_Fill_Run h;
    h.BaseDetails = TBaseDetails::Create(Scale, Subpixel, FormattedItem);
    h.GlyphIndexes = FormattedItem.GetGlyphIndexes();
    const TaeTextAttributes& a = *FormattedItem.GetRenderAttributes();
    if (a.IsUnderline())
        h.LineFlags |= LineFlag(TItemLineFlag::lfUnderline);
    if (a.IsStrikethrough())
        h.LineFlags |= LineFlag(TItemLineFlag::lfStrikethrough);
    if (FormattedItem.GetStartsDrawLineStyle())
        h.LineFlags |= LineFlag(TItemLineFlag::lfStartsLineAttributes);
    if (FormattedItem.GetEndsDrawLineStyle())
        h.LineFlags |= LineFlag(TItemLineFlag::lfEndsLineAttributes);
    // Only decoration bands depend on the line's rectangle. Leaving it at its default for other
    // runs lets the same text share a mask wherever it stands in a line, provided its subpixel
    // fraction matches.
    if (h.LineFlags & (LineFlag(TItemLineFlag::lfUnderline) | LineFlag(TItemLineFlag::lfStrikethrough)))
        h.LinePixels = LinePixels;
    return h;
}

void THeader_Mask_Fill_Run::UpdateHashCode(uint32_t& Hash) const noexcept {
    BaseDetails.UpdateHashCode(Hash);
    uint8_t rect[16];
    const int32_t edges[4] = {LinePixels.Left, LinePixels.Top, LinePixels.Right, LinePixels.Bottom};
    // Writes each edge low byte first on any machine: 258 becomes 2, 1, 0, 0. The cast to unsigned
    // makes negative edges shift in a defined way, so -1 becomes four bytes of 255.
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            rect[i * 4 + k] = static_cast<uint8_t>(static_cast<uint32_t>(edges[i]) >> (8 * k));
    HashStep(Hash, rect, sizeof rect);
    HashValue(Hash, LineFlags);
    // Two bytes go in per glyph, low byte first, so index 300 becomes 44, 1. All glyphs form one
    // block, and a run without glyphs adds no step.
    if (!GlyphIndexes.empty()) {
        std::vector<uint8_t> bytes(GlyphIndexes.size() * 2);
        for (size_t i = 0; i < GlyphIndexes.size(); ++i) {
            bytes[2 * i] = static_cast<uint8_t>(GlyphIndexes[i]);
            bytes[2 * i + 1] = static_cast<uint8_t>(GlyphIndexes[i] >> 8);
        }
        HashStep(Hash, bytes.data(), bytes.size());
    }
}

THeader_Mask_Stroke_Run THeader_Mask_Stroke_Run::Create(double Scale, const TPointF& Subpixel,
                                                        const TRect& LinePixels,
                                                        IaeFormattedItem& FormattedItem,
                                                        const IktDPIHelper& DPIHelper) {
    const TaeTextAttributes& a = *FormattedItem.GetRenderAttributes();
    THeader_Mask_Stroke_Run h;
    h.BaseRunHeader = THeader_Mask_Fill_Run::Create(Scale, Subpixel, LinePixels, FormattedItem);
    h.StrokeDetails = TStrokeDetails::Create(a, DPIHelper);
    // Of the text alpha only this one distinction enters the key. With an outside stroke, alphas
    // 128 and 200 both give true and share a key, while 255 gives false; with another stroke
    // position the alpha plays no part.
    h.TextIsTransparentWithOuterStroke =
        a.IsStroked() && a.GetAlpha() != 255 && a.GetStrokePosition() == TaeStrokePosition::spOutside;
    return h;
}

void THeader_Mask_Stroke_Run::UpdateHashCode(uint32_t& Hash) const noexcept {
    BaseRunHeader.UpdateHashCode(Hash);
    StrokeDetails.UpdateHashCode(Hash);
    HashValue(Hash, static_cast<uint8_t>(TextIsTransparentWithOuterStroke ? 1 : 0));
}

THeader_Mask_Shadow_Run THeader_Mask_Shadow_Run::Create(double Scale, const TPointF& Subpixel,
                                                        const TRect& LinePixels,
                                                        IaeFormattedItem& FormattedItem,
                                                        const IktDPIHelper& DPIHelper) {
    // Unlike the stroke key inside it, the shadow key holds the exact text and stroke alphas, so
    // runs that share a stroke mask may still need separate shadow masks.
    return {THeader_Mask_Stroke_Run::Create(Scale, Subpixel, LinePixels, FormattedItem, DPIHelper),
            TShadowDetails::Create(*FormattedItem.GetRenderAttributes(), DPIHelper, Scale)};
}

void THeader_Mask_Shadow_Run::UpdateHashCode(uint32_t& Hash) const noexcept {
    BaseRunHeader.UpdateHashCode(Hash);
    ShadowDetails.UpdateHashCode(Hash);
}
