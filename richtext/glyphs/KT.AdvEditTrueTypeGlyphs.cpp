// Glyph keys.
#include "richtext/glyphs/KT.AdvEditTrueTypeGlyphs.h"

#include "base/containers/KT.Hash.h"

bool TGlyphIDEqualityComparer::Equals(const TaeTrueTypeGlyphID& L, const TaeTrueTypeGlyphID& R) const {
    return L.GlyphIndex == R.GlyphIndex && L.CanvasDPI == R.CanvasDPI && L.Size == R.Size &&
           L.Styles == R.Styles && L.Hinted == R.Hinted && L.Name == R.Name;
}

uint32_t TGlyphIDEqualityComparer::GetHashCode(const TaeTrueTypeGlyphID& V) const {
    using KTHasher::HashLittle;
    uint32_t h = HashLittle(V.Name.data(), V.Name.size() * sizeof(char16_t), 0);
    h = HashLittle(&V.Size, sizeof V.Size, h);
    h = HashLittle(&V.Styles, sizeof V.Styles, h);
    h = HashLittle(&V.GlyphIndex, sizeof V.GlyphIndex, h);
    const uint8_t hinted = V.Hinted ? 1 : 0;
    h = HashLittle(&hinted, 1, h);
    return HashLittle(&V.CanvasDPI, sizeof V.CanvasDPI, h);
}

TNativeFixed TNativeFixed::From16Dot16(int32_t V) {
    TNativeFixed f;
    f.Value = static_cast<int16_t>(V >> 16);
    f.Fract = static_cast<uint16_t>(V & 0xFFFF);
    return f;
}
