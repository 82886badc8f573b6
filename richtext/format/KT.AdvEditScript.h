#pragma once
// The text platform of the formatter: itemizing (ICU bidi and scripts), break flags (ICU line,
// character and word iterators), visual order, shaping (HarfBuzz on the faces fontconfig picks),
// font metrics, and the caret/character mapping of a shaped run.
//
// Fonts are immutable once made and shared by every thread; the caches take their own lock.
#include "base/core/KT.Exceptions.h"
#include "richtext/glyphs/KT.AdvEditTrueTypeGlyphs.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A text call that failed and stops the format pass: "Call to %s failed with result 0x%.8x".
class EScriptCallError : public EKTException {
public:
    EScriptCallError(std::u16string_view Call, uint32_t Result);
    KT_EXCEPTION_CLASS_NAME(EScriptCallError)
};

// Analysis of one item: the script code in the low bits of the first word, right-to-left at bit
// 10, and the bidi level. Script 0 means undefined (shaped with the font's default forms).
struct TaeScriptAnalysis {
    static constexpr uint16_t RTLBit = 1u << 10;
    static constexpr uint16_t ScriptMask = 0x3FF;
    uint16_t Word0 = 0;
    uint8_t Level = 0;

    uint16_t Script() const { return Word0 & ScriptMask; }
    bool RTL() const { return (Word0 & RTLBit) != 0; }
};

// Break flags of one character: a line may break before it, it is white space, a caret may
// stand before it, a word starts at it.
struct TaeLogAttr {
    static constexpr uint8_t fSoftBreak = 1, fWhiteSpace = 2, fCharStop = 4, fWordStop = 8;
    uint8_t Bits = 0;

    bool Has(uint8_t F) const { return (Bits & F) != 0; }
};

struct TaeScriptItem {
    int32_t Start = 0;
    TaeScriptAnalysis Analysis;
};

struct TaeABC {
    int32_t abcA = 0;
    int32_t abcB = 0;
    int32_t abcC = 0;
    int32_t Total() const { return abcA + abcB + abcC; }
};

struct TaeGlyphOffset {
    int32_t du = 0;
    int32_t dv = 0;
};

// Items of a paragraph at base level 0, split where the level or the script changes; never
// empty for a non-empty text. Raises EScriptCallError when the bidi analysis fails.
std::vector<TaeScriptItem> ScriptItemize(std::u16string_view Text);
// One flag set per UTF-16 unit.
std::vector<TaeLogAttr> ScriptBreak(std::u16string_view Text);
// Logical indexes of runs with these levels in visual order.
std::vector<int32_t> ScriptLayout(const std::vector<uint8_t>& Levels);

// The metrics the formatter needs of a face at a size, in whole pixels (our stand-in for the
// platform's outline text metrics): ascent and descent from OS/2 usWinAscent/usWinDescent (hhea
// without OS/2), underline from post, strike-out from OS/2; positions are above the baseline.
struct TaeFontMetrics {
    int32_t Ascent = 0;
    int32_t Descent = 0;
    int32_t Height = 0;
    int32_t UnderscorePosition = 0; // negative: below the baseline
    int32_t UnderscoreSize = 0;
    int32_t StrikeoutPosition = 0;
    int32_t StrikeoutSize = 0;
    int32_t SpaceWidth = 0;
};

struct hb_font_t;
struct hb_glyph_extents_t;
struct hb_buffer_t;
struct hb_shape_plan_t;
class TaeShapingFont;
using PaeShapingFont = std::shared_ptr<const TaeShapingFont>;

// A piece in the text around it: Text[ShapeFrom, ShapeTo) is shaped as one, with the characters
// on either side as context (joining, contextual forms), and the piece takes the glyphs of
// Text[From, To) (kerning and joining across attribute changes that keep the font).
struct TaeShapeContext {
    std::u16string_view Text;
    size_t ShapeFrom = 0, ShapeTo = 0;
    size_t From = 0, To = 0;
};

struct TaeShapeResult {
    std::vector<uint16_t> Glyphs;
    std::vector<uint16_t> Clust; // per character, the glyph its cluster starts with (visual index)
    std::vector<int32_t> AdvanceWidths;
    std::vector<TaeGlyphOffset> GlyphOffsets;
    std::vector<TaeABC> GlyphABCs;
    TaeABC ABC;
    bool MissingGlyph = false;
};

class TaeShapingFont {
public:
    // The face fontconfig picks for the family and styles at Em = MulDiv(Points, DPI, 72) pixels
    // (at least 1); none when no face can be opened. Hinted: advances as FreeType's hinting
    // gives them (the platform's own rendering); otherwise the unhinted OpenType metrics.
    static PaeShapingFont Get(const std::u16string& Family, bool Bold, bool Italic, int32_t Points,
                              int32_t DPI, bool Hinted = false);
    // Drops the cached faces (after the installed fonts or the configuration changed).
    static void ClearCache();

    ~TaeShapingFont();
    const TaeFontMetrics& Metrics() const { return FMetrics; }
    int32_t Em() const { return FEm; }
    // What is synthesised on this face (its outlines get the same from the glyph layer).
    const TaeFontSynthesis& Synthesis() const { return FSynthesis; }
    bool HasChar(char32_t C) const;
    // Shapes Text (control characters take the space glyph) in the analysis' direction and script.
    bool Shape(std::u16string_view Text, const TaeScriptAnalysis& Analysis, TaeShapeResult& Result) const;
    // The same for a piece in its context; false too when a cluster crosses the piece's edge
    // (the piece is then shaped alone in its context).
    bool Shape(const TaeShapeContext& Context, const TaeScriptAnalysis& Analysis,
               TaeShapeResult& Result) const;

private:
    TaeShapingFont();
    static TaeFontMetrics MetricsOf(const TaeShapingFont& Shaping);
    // Positions in 26.6 pixels as the synthesis changes them.
    int32_t Advance(int32_t X) const;
    TaeGlyphOffset Offset(int32_t X, int32_t Y) const;
    void InkSpan(const hb_glyph_extents_t& Ext, int32_t& Left, int32_t& Width) const;
    hb_shape_plan_t* Plan(hb_buffer_t* Buffer) const;

    struct TPlans;
    std::unique_ptr<TPlans> FPlans;

    hb_font_t* FFont = nullptr;
    int32_t FEm = 1;
    TaeFontSynthesis FSynthesis;
    int64_t FBoldStrength = 0; // 26.6 pixels
    TaeFontMetrics FMetrics;
};

// Caret mapping of a shaped run, our own: a cluster's width is shared evenly by the character
// stops in it (a ligature of two letters gives each half). X counts from the run's left edge.
struct TaeRunGeometry {
    int32_t Chars = 0;
    int32_t GlyphCount = 0;
    const uint16_t* Clust = nullptr;
    const int32_t* AdvanceWidths = nullptr;
    const TaeLogAttr* LogAttrs = nullptr; // may be null: every character is a stop
    bool RTL = false;
};
// False when the run has no characters. Before the run's start: (0, 0) for left-to-right text.
bool ScriptXtoCP(int32_t X, const TaeRunGeometry& Run, int32_t& CP, int32_t& Trailing);
// False when the run has no characters; CP -1 (trailing) is the run's leading edge.
bool ScriptCPtoX(int32_t CP, bool Trailing, const TaeRunGeometry& Run, int32_t& X);
