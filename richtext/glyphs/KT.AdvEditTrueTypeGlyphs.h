#pragma once
// Glyph identity and the native outline of a glyph. The key names a glyph of a font at a size and
// density; the outline comes in the native record form the path converters read: a polygon per
// contour (a header with its byte size, type and start point), a curve record per segment (type
// 1 line, 2 quadratic spline, 3 cubic, a point count, the points), coordinates 16.16 fixed.
#include <cstdint>
#include <string>
#include <vector>

// Font style bits of the key: bit 0 bold, bit 1 italic.
inline constexpr uint8_t GlyphStyleBold = 1;
inline constexpr uint8_t GlyphStyleItalic = 2;

struct TaeTrueTypeGlyphID {
    std::u16string Name;
    int32_t Size = 0;
    uint8_t Styles = 0;
    uint32_t GlyphIndex = 0;
    bool Hinted = false;
    int32_t CanvasDPI = 0;
};

struct TGlyphIDEqualityComparer {
    // The names compare exactly: letter case matters.
    bool Equals(const TaeTrueTypeGlyphID& Left, const TaeTrueTypeGlyphID& Right) const;
    // lookup3 chained field by field: name (UTF-16LE), size, styles, glyph index, hinted, DPI.
    uint32_t GetHashCode(const TaeTrueTypeGlyphID& Value) const;
    bool operator()(const TaeTrueTypeGlyphID& L, const TaeTrueTypeGlyphID& R) const { return Equals(L, R); }
    size_t operator()(const TaeTrueTypeGlyphID& V) const { return GetHashCode(V); }
};

// A 16.16 fixed value: the integer part plus the fraction / 65536.
struct TNativeFixed {
    uint16_t Fract = 0;
    int16_t Value = 0;
    double ToDouble() const { return Value + Fract / 65536.0; }
    static TNativeFixed From16Dot16(int32_t V);
};
struct TNativePointFx {
    TNativeFixed X, Y;
};
struct TNativePolygonHeader {
    uint32_t ByteSize = 0; // header and curve records
    uint32_t Type = 24;
    TNativePointFx Start;
};
struct TNativeCurveHeader {
    uint16_t Type = 0;
    uint16_t PointCount = 0;
};
inline constexpr uint16_t NativeCurveLine = 1;
inline constexpr uint16_t NativeCurveQSpline = 2;
inline constexpr uint16_t NativeCurveCubic = 3;

// The glyph's outline at the key's size and density (unhinted unless the key says hinted); empty
// when the font, the glyph or the outline cannot be had, or the glyph has none.
std::vector<uint8_t> ReadNativeGlyphOutline(const TaeTrueTypeGlyphID& Key);
// The glyph index of a character in the font the key's name and styles select; 0 when missing.
uint32_t GlyphIndexOfChar(const std::u16string& FontName, uint8_t Styles, char32_t Char);
// What fontconfig asks to be synthesised when the face it picks lacks the style asked: a bolder
// outline (FC_EMBOLDEN) and a shape matrix (FC_MATRIX, a slant for a missing italic). Outlines
// and advances apply the same: the matrix first, then the emboldening, as FreeType renders it.
struct TaeFontSynthesis {
    bool Embolden = false;
    double XX = 1, XY = 0, YX = 0, YY = 1; // x' = XX x + XY y, y' = YX x + YY y (y upwards)

    bool HasMatrix() const { return XX != 1 || XY != 0 || YX != 0 || YY != 1; }
    bool Any() const { return Embolden || HasMatrix(); }
    bool operator==(const TaeFontSynthesis&) const = default;
    auto operator<=>(const TaeFontSynthesis&) const = default;
};
// FreeType's synthetic bold strength, in 26.6 pixels, for an em of Em26Dot6 (26.6 pixels): the
// outline grows by it to the right and upwards and the advance by it.
inline int64_t SyntheticBoldStrength(int64_t Em26Dot6) {
    return Em26Dot6 / 24;
}

// The font file and face index fontconfig picks for a family and styles (bit 0 bold, bit 1
// italic), and what it asks to synthesise; False when it picks none. Shaping and outlines read the
// same file this way.
bool ResolveFontFile(const std::u16string& Name, uint8_t Styles, std::string& File, int& Index,
                     TaeFontSynthesis* Synthesis = nullptr);
