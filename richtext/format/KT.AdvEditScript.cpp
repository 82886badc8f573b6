// The text platform over ICU and HarfBuzz.
#include "richtext/format/KT.AdvEditScript.h"

#include "richtext/glyphs/KT.AdvEditTrueTypeGlyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

// Turns paragraph text into items of one script and level, break flags, visual order, glyphs with
// advances, and caret positions. An item's Analysis gives TaeShapingFont::Shape its direction and
// script, and the cluster map and advances Shape returns are the kind of data the two caret
// functions read through TaeRunGeometry. Fonts come from TaeShapingFont::Get, which goes through
// one process-wide cache in three steps: name to file, file to face, key to sized font. Each font
// also keeps its own list of shaping plans under a lock, because threads share it.
EScriptCallError::EScriptCallError(std::u16string_view Call, uint32_t Result)
    : EKTException(Format(u"Call to %s failed with result 0x%.8x",
                          {std::u16string(Call), static_cast<int64_t>(Result)})) {}

namespace {

// ---- itemizing

bool IsNeutralScript(UScriptCode S) {
    return S == USCRIPT_COMMON || S == USCRIPT_INHERITED || S == USCRIPT_INVALID_CODE;
}

// Script per UTF-16 unit; common and inherited characters take the script before them, or the
// first real script after them at the start.
std::vector<UScriptCode> ScriptsOf(std::u16string_view Text) {
    std::vector<UScriptCode> scripts(Text.size(), USCRIPT_COMMON);
    UScriptCode last = USCRIPT_COMMON;
    for (size_t i = 0; i < Text.size();) {
        size_t at = i;
        UChar32 c;
        // Moves i past the whole code point, so at to i covers one or two units and both halves of
        // a surrogate pair get the same script.
        U16_NEXT(Text.data(), i, Text.size(), c);
        UErrorCode status = U_ZERO_ERROR;
        UScriptCode s = uscript_getScript(c, &status);
        if (U_FAILURE(status) || IsNeutralScript(s))
            s = last;
        else
            last = s;
        for (size_t k = at; k < i; ++k)
            scripts[k] = s;
    }
    // Fills the neutral characters left at the start: in "(abc" the bracket takes Latin from the
    // a. Text with neutrals only, such as "123", stays USCRIPT_COMMON, which is 0 and so becomes
    // the undefined script of the analysis.
    UScriptCode first = USCRIPT_COMMON;
    for (UScriptCode s : scripts)
        if (!IsNeutralScript(s)) {
            first = s;
            break;
        }
    for (auto& s : scripts) {
        if (!IsNeutralScript(s))
            break;
        s = first;
    }
    return scripts;
}

// Below U+0590 there is no right-to-left or Arabic-number character and no explicit direction
// control, so at base level 0 every level is 0 (numbers follow the left-to-right start).
bool AllLeftToRightAtLevel0(std::u16string_view Text) {
    return std::all_of(Text.begin(), Text.end(), [](char16_t C) { return C < 0x0590; });
}

std::vector<uint8_t> LevelsOf(std::u16string_view Text) {
    std::vector<uint8_t> levels(Text.size(), 0);
    if (AllLeftToRightAtLevel0(Text))
        return levels;
    UErrorCode status = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(static_cast<int32_t>(Text.size()), 0, &status);
    if (U_FAILURE(status))
        throw TraceRaise(EScriptCallError(u"ubidi_openSized", static_cast<uint32_t>(status)));
    // The paragraph level is fixed at 0, not taken from the text: Hebrew letters get level 1 and
    // European digits that follow them level 2.
    ubidi_setPara(bidi, reinterpret_cast<const UChar*>(Text.data()), static_cast<int32_t>(Text.size()), 0,
                  nullptr, &status);
    const UBiDiLevel* l = U_SUCCESS(status) ? ubidi_getLevels(bidi, &status) : nullptr;
    if (U_SUCCESS(status) && l)
        std::copy(l, l + Text.size(), levels.begin());
    // The level array belongs to bidi, so it is copied before the close, and the close comes
    // before the throw so that a failure does not leak the object.
    ubidi_close(bidi);
    if (U_FAILURE(status))
        throw TraceRaise(EScriptCallError(u"ubidi_setPara", static_cast<uint32_t>(status)));
    return levels;
}

// ---- breaking

// Opening an iterator loads its rules: each thread keeps one of each kind and gives it new text.
class TBreakIterators {
public:
    ~TBreakIterators() {
        for (UBreakIterator* it : FIterators)
            if (it)
                ubrk_close(it);
    }
    // Opens the iterator on first use and then only changes its text. ICU reads the text in place,
    // so the iterator is usable only while Text lives; ForEachBoundary is done with it before it
    // returns.
    UBreakIterator* Get(UBreakIteratorType Type, std::u16string_view Text) {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator*& it = FIterators[Type];
        if (!it)
            it = ubrk_open(Type, "", nullptr, 0, &status);
        if (!it || U_FAILURE(status))
            return nullptr;
        ubrk_setText(it, reinterpret_cast<const UChar*>(Text.data()), static_cast<int32_t>(Text.size()),
                     &status);
        return U_SUCCESS(status) ? it : nullptr;
    }

private:
    // Indexed directly by the ICU type, so a type above UBRK_SENTENCE would fall outside the
    // array.
    UBreakIterator* FIterators[UBRK_SENTENCE + 1] = {};
};

// Calls Fn with each boundary except the one at the end of the text, because callers use the
// position as an index into one entry per unit. For "ab cd" the word boundaries are 0, 2, 3 and 5,
// and Fn sees 0, 2 and 3.
template <class F>
void ForEachBoundary(UBreakIteratorType Type, std::u16string_view Text, F Fn) {
    static thread_local TBreakIterators iterators;
    UBreakIterator* it = iterators.Get(Type, Text);
    if (!it)
        return;
    for (int32_t b = ubrk_first(it); b != UBRK_DONE; b = ubrk_next(it))
        if (b < static_cast<int32_t>(Text.size()))
            Fn(b);
}

// No-break spaces hold words together: they are not break white space.
bool IsBreakWhiteSpace(char16_t C) {
    if (C < 0x80)
        return C == u' ' || (C >= 0x09 && C <= 0x0D);
    // U+00A0, U+202F and U+2007 have the Unicode White_Space property, so they have to be taken
    // out by hand before the lookup.
    return C != 0x00A0 && C != 0x202F && C != 0x2007 && C != 0xFEFF && u_isUWhiteSpace(C);
}

// Below U+0300 (the first combining mark) grapheme clusters are single characters, but CR LF.
bool AllBelowCombiningMarks(std::u16string_view Text) {
    return std::all_of(Text.begin(), Text.end(), [](char16_t C) { return C < 0x0300; });
}

} // namespace

std::vector<TaeScriptItem> ScriptItemize(std::u16string_view Text) {
    std::vector<TaeScriptItem> items;
    if (Text.empty())
        return items;
    const std::vector<UScriptCode> scripts = ScriptsOf(Text);
    const std::vector<uint8_t> levels = LevelsOf(Text);
    for (size_t i = 0; i < Text.size(); ++i) {
        if (i > 0 && scripts[i] == scripts[i - 1] && levels[i] == levels[i - 1])
            continue;
        // An item must not begin in the middle of a surrogate pair, whatever the levels say.
        if (i > 0 && U16_IS_TRAIL(Text[i]))
            continue;
        TaeScriptItem item;
        item.Start = static_cast<int32_t>(i);
        // Script codes are signed in ICU, and a negative one becomes 0. The mask keeps the code
        // out of bit 10, which an odd, right-to-left level sets: Hebrew is script 19, so at level
        // 1 Word0 is 0x0413.
        const auto script = static_cast<uint16_t>(std::max<int>(0, scripts[i]));
        item.Analysis.Word0 = static_cast<uint16_t>((script & TaeScriptAnalysis::ScriptMask) |
                                                    ((levels[i] & 1) ? TaeScriptAnalysis::RTLBit : 0));
        item.Analysis.Level = levels[i];
        items.push_back(item);
    }
    return items;
}

// The white-space flags must be set first, since the word pass reads them. For "ab cd" the result
// is a soft break at 3, word stops at 0 and 3, and a caret stop on every character.
std::vector<TaeLogAttr> ScriptBreak(std::u16string_view Text) {
    std::vector<TaeLogAttr> attrs(Text.size());
    for (size_t i = 0; i < Text.size(); ++i)
        if (IsBreakWhiteSpace(Text[i]))
            attrs[i].Bits |= TaeLogAttr::fWhiteSpace;
    if (AllBelowCombiningMarks(Text)) {
        // no extending, joining or surrogate character: every character is its own cluster but LF after CR
        for (size_t i = 0; i < Text.size(); ++i)
            if (i == 0 || Text[i - 1] != u'\r' || Text[i] != u'\n')
                attrs[i].Bits |= TaeLogAttr::fCharStop;
    } else {
        ForEachBoundary(UBRK_CHARACTER, Text, [&](int32_t b) { attrs[b].Bits |= TaeLogAttr::fCharStop; });
    }
    ForEachBoundary(UBRK_LINE, Text, [&](int32_t b) {
        // The start of the text is a boundary for ICU but not a place to break a line.
        if (b > 0)
            attrs[b].Bits |= TaeLogAttr::fSoftBreak;
    });
    ForEachBoundary(UBRK_WORD, Text, [&](int32_t b) {
        // Word boundaries also fall where a run of spaces begins; those do not start a word.
        if (!attrs[b].Has(TaeLogAttr::fWhiteSpace))
            attrs[b].Bits |= TaeLogAttr::fWordStop;
    });
    return attrs;
}

// The result is indexed by visual position and holds logical indexes: levels 0, 1, 1, 0 give 0, 2,
// 1, 3, the two right-to-left runs swapped.
std::vector<int32_t> ScriptLayout(const std::vector<uint8_t>& Levels) {
    std::vector<int32_t> map(Levels.size());
    for (size_t i = 0; i < map.size(); ++i)
        map[i] = static_cast<int32_t>(i);
    if (!Levels.empty())
        ubidi_reorderVisual(Levels.data(), static_cast<int32_t>(Levels.size()), map.data());
    return map;
}

// ---- fonts

namespace {

// Holds what tells one sized font from another. A setting that changes shapes or advances must be
// compared here, or two different fonts would share one cache entry. The size is in pixels, so 12
// points at 96 DPI and 16 points at 72 DPI both have Em 16 and use the same font.
struct TFontKey {
    std::string File;
    int Index = 0;
    int32_t Em = 0;
    bool Hinted = false;
    TaeFontSynthesis Synthesis;
    bool operator<(const TFontKey& O) const {
        return std::tie(File, Index, Em, Hinted, Synthesis) <
               std::tie(O.File, O.Index, O.Em, O.Hinted, O.Synthesis);
    }
};

class TFontCache {
public:
    static TFontCache& Instance() {
        static TFontCache cache;
        return cache;
    }
    ~TFontCache() {
        // The cached fonts go before the library, because FT_Done_FreeType also discards the faces
        // that were opened from it.
        Clear();
        if (FLibrary)
            FT_Done_FreeType(FLibrary);
    }

    bool Resolve(const std::u16string& Family, uint8_t Styles, TFontKey& Key) {
        std::lock_guard guard(FLock);
        auto key = std::make_pair(Family, Styles);
        if (auto it = FNames.find(key); it != FNames.end()) {
            std::tie(Key.File, Key.Index, Key.Synthesis) = it->second;
            return !Key.File.empty();
        }
        if (!ResolveFontFile(Family, Styles, Key.File, Key.Index, &Key.Synthesis))
            Key.File.clear();
        // A failed search is stored too, with an empty file name, so an unknown family is looked
        // up once and then answered from the map until Clear.
        FNames[key] = {Key.File, Key.Index, Key.Synthesis};
        return !Key.File.empty();
    }
    hb_face_t* Face(const std::string& File, int Index) {
        std::lock_guard guard(FLock);
        auto& slot = FFaces[{File, Index}];
        if (!slot) {
            hb_blob_t* blob = hb_blob_create_from_file_or_fail(File.c_str());
            // The slot stays null on failure, so the next call for this file tries again.
            if (!blob)
                return nullptr;
            slot = hb_face_create(blob, static_cast<unsigned>(Index));
            // The face holds its own reference to the blob, so this one can be dropped at once.
            hb_blob_destroy(blob);
            hb_face_make_immutable(slot);
        }
        return slot;
    }
    // A FreeType face of its own at the key's size, for hinted advances; null when it cannot open.
    // Called while a font is made, under FLock: the library has a lock of its own.
    FT_Face SizedFace(const TFontKey& Key) {
        std::lock_guard guard(FFreeTypeLock);
        if (!FLibrary && FT_Init_FreeType(&FLibrary) != 0)
            FLibrary = nullptr;
        FT_Face face = nullptr;
        if (!FLibrary || FT_New_Face(FLibrary, Key.File.c_str(), Key.Index, &face) != 0)
            return nullptr;
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(Key.Em)) != 0) {
            FT_Done_Face(face);
            return nullptr;
        }
        return face;
    }
    // MakeFont runs with FLock held, and the mutex is not recursive: it must not call Resolve,
    // Face, Font or Clear. That is why Get fetches the name and the face before it comes here. A
    // null result is not kept as an answer; the next call runs MakeFont again.
    template <class Make>
    PaeShapingFont Font(const TFontKey& Key, Make MakeFont) {
        std::lock_guard guard(FLock);
        auto& slot = FFonts[Key];
        if (!slot)
            slot = MakeFont();
        return slot;
    }
    // Drops only the cache's own references. A font that a caller still holds lives on through its
    // shared pointer, together with the HarfBuzz face it refers to.
    void Clear() {
        std::lock_guard guard(FLock);
        FFonts.clear();
        FNames.clear();
        for (auto& [key, face] : FFaces)
            hb_face_destroy(face);
        FFaces.clear();
    }

private:
    std::mutex FLock;
    std::mutex FFreeTypeLock; // after FLock
    FT_Library FLibrary = nullptr;
    std::map<std::pair<std::u16string, uint8_t>, std::tuple<std::string, int, TaeFontSynthesis>> FNames;
    std::map<std::pair<std::string, int>, hb_face_t*> FFaces;
    std::map<TFontKey, PaeShapingFont> FFonts;
};

// The pixel size of a point size, from 1 to 8192: FreeType gives hinted advances in 16.16 pixels
// within 32 bits, so a glyph four em wide still measures right at the largest size.
int32_t EmOf(int32_t Points, int32_t DPI) {
    constexpr double maxEm = 8192;
    // Multiplying as double keeps a large size times DPI from overflowing 32 bits. 10 points at 96
    // DPI give 13.33 and so 13; 0 points are raised to 1.
    const double em = std::round(static_cast<double>(Points) * DPI / 72.0);
    return static_cast<int32_t>(std::isnan(em) ? 1.0 : std::clamp(em, 1.0, maxEm));
}

// Positions are 26.6 fixed point, 64 units to the pixel. Halves round away from zero: 96 gives 2
// and -96 gives -2.
int32_t Px(hb_position_t V) {
    return static_cast<int32_t>(std::lround(V / 64.0));
}

// Asks for Fallback when the font lacks Tag. Callers with nothing to fall back to pass the same
// tag twice.
hb_position_t Metric(hb_font_t* Font, hb_ot_metrics_tag_t Tag, hb_ot_metrics_tag_t Fallback) {
    hb_position_t v = 0;
    if (!hb_ot_metrics_get_position(Font, Tag, &v))
        hb_ot_metrics_get_position(Font, Fallback, &v);
    return v;
}

} // namespace

TaeFontMetrics TaeShapingFont::MetricsOf(const TaeShapingFont& Shaping) {
    hb_font_t* Font = Shaping.FFont;
    TaeFontMetrics m;
    m.Ascent = std::abs(Px(
        Metric(Font, HB_OT_METRICS_TAG_HORIZONTAL_CLIPPING_ASCENT, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER)));
    // The clipping descent is a distance and positive, while the fallback descender is a position
    // below the baseline and negative; the absolute value turns both into a distance.
    m.Descent = std::abs(Px(
        Metric(Font, HB_OT_METRICS_TAG_HORIZONTAL_CLIPPING_DESCENT, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER)));
    m.Height = m.Ascent + m.Descent;
    m.UnderscorePosition =
        Px(Metric(Font, HB_OT_METRICS_TAG_UNDERLINE_OFFSET, HB_OT_METRICS_TAG_UNDERLINE_OFFSET));
    m.UnderscoreSize = Px(Metric(Font, HB_OT_METRICS_TAG_UNDERLINE_SIZE, HB_OT_METRICS_TAG_UNDERLINE_SIZE));
    m.StrikeoutPosition =
        Px(Metric(Font, HB_OT_METRICS_TAG_STRIKEOUT_OFFSET, HB_OT_METRICS_TAG_STRIKEOUT_OFFSET));
    m.StrikeoutSize = Px(Metric(Font, HB_OT_METRICS_TAG_STRIKEOUT_SIZE, HB_OT_METRICS_TAG_STRIKEOUT_SIZE));
    hb_codepoint_t space = 0;
    if (hb_font_get_nominal_glyph(Font, ' ', &space))
        m.SpaceWidth = Px(Shaping.Advance(hb_font_get_glyph_h_advance(Font, space)));
    return m;
}

// A zero advance stays zero, so a combining mark does not push the text on by the bold strength.
// Otherwise the strength is added after scaling: with XX 1 and strength 32, 640 becomes 672, which
// is 10.5 pixels and rounds to 11.
hb_position_t TaeShapingFont::Advance(hb_position_t X) const {
    if (X == 0)
        return 0;
    return static_cast<hb_position_t>(std::lround(X * FSynthesis.XX)) +
           static_cast<hb_position_t>(FBoldStrength);
}

// HarfBuzz counts y upwards and dv counts downwards, hence the minus. With a slant of XY 0.25 and
// the rest of the matrix neutral, an offset of (0, 256) becomes du 1 and dv -4.
TaeGlyphOffset TaeShapingFont::Offset(hb_position_t X, hb_position_t Y) const {
    if (!FSynthesis.HasMatrix())
        return {Px(X), -Px(Y)};
    const double x = FSynthesis.XX * X + FSynthesis.XY * Y, y = FSynthesis.YX * X + FSynthesis.YY * Y;
    return {static_cast<int32_t>(std::lround(x / 64.0)), -static_cast<int32_t>(std::lround(y / 64.0))};
}

// The ink's left edge and width: the bounds through the shape matrix, then widened to the right
// by the emboldening (an empty glyph stays empty, as its outline has no points).
void TaeShapingFont::InkSpan(const hb_glyph_extents_t& Ext, int32_t& Left, int32_t& Width) const {
    if (!FSynthesis.Any() || (Ext.width == 0 && Ext.height == 0)) {
        Left = Px(Ext.x_bearing);
        Width = Px(Ext.width);
        return;
    }
    // Slanting moves the top and bottom edges by different amounts, so all four corners are tried.
    // With XX 1 and XY 0.25, a box 640 wide and reaching from 0 to 640 in height has corners at 0,
    // 160, 640 and 800: the width is 12.5 pixels and rounds to 13.
    double x0 = HUGE_VAL, x1 = -HUGE_VAL;
    for (const double x : {double(Ext.x_bearing), double(Ext.x_bearing + Ext.width)})
        for (const double y : {double(Ext.y_bearing), double(Ext.y_bearing + Ext.height)}) {
            const double t = FSynthesis.XX * x + FSynthesis.XY * y;
            x0 = std::min(x0, t);
            x1 = std::max(x1, t);
        }
    Left = static_cast<int32_t>(std::lround(x0 / 64.0));
    Width = static_cast<int32_t>(std::lround((x1 - x0 + static_cast<double>(FBoldStrength)) / 64.0));
}

namespace {

// The ICU short name is the four-letter ISO 15924 code, such as Latn, which HarfBuzz can parse.
// Script 0 gives the invalid script, and that leaves the choice to
// hb_buffer_guess_segment_properties in Shape.
hb_script_t HbScriptOf(uint16_t Script) {
    if (Script == 0)
        return HB_SCRIPT_INVALID;
    const char* name = uscript_getShortName(static_cast<UScriptCode>(Script));
    return name ? hb_script_from_string(name, -1) : HB_SCRIPT_INVALID;
}

hb_script_t HbScript(uint16_t Script) {
    // Built once, on first use, for every value the mask lets through, so the lookup below cannot
    // leave the table.
    static const std::vector<hb_script_t> scripts = [] {
        std::vector<hb_script_t> all(TaeScriptAnalysis::ScriptMask + 1);
        for (size_t s = 0; s < all.size(); ++s)
            all[s] = HbScriptOf(static_cast<uint16_t>(s));
        return all;
    }();
    return scripts[Script & TaeScriptAnalysis::ScriptMask];
}

// Per UTF-16 unit, the lowest visual index of the glyphs of its cluster.
void ClusterMap(const hb_glyph_info_t* Infos, unsigned Count, size_t Chars, std::vector<uint16_t>& Clust) {
    constexpr int32_t None = -1;
    static thread_local std::vector<int32_t> first; // at a cluster's start: its lowest visual glyph index
    first.assign(Chars, None);
    for (unsigned g = 0; g < Count; ++g)
        if (const uint32_t c = Infos[g].cluster;
            c < Chars && (first[c] == None || static_cast<int32_t>(g) < first[c]))
            first[c] = static_cast<int32_t>(g);
    Clust.assign(Chars, 0);
    int32_t carried = None;
    for (size_t c = 0; c < Chars; ++c) {
        if (first[c] != None)
            carried = first[c];
        // characters before the first cluster start (none in practice) join the first cluster
        Clust[c] = static_cast<uint16_t>(carried != None ? carried : 0);
    }
    if (Chars > 0 && first[0] == None)
        for (size_t c = 0; c < Chars && first[c] == None; ++c)
            for (size_t k = c; k < Chars; ++k)
                if (first[k] != None) {
                    Clust[c] = static_cast<uint16_t>(first[k]);
                    break;
                }
}

bool IsShapingControl(char16_t C) {
    return C < 0x20 || C == 0x7F;
}

} // namespace

PaeShapingFont TaeShapingFont::Get(const std::u16string& Family, bool Bold, bool Italic, int32_t Points,
                                   int32_t DPI, bool Hinted) {
    TFontCache& cache = TFontCache::Instance();
    const auto styles = static_cast<uint8_t>((Bold ? GlyphStyleBold : 0) | (Italic ? GlyphStyleItalic : 0));
    TFontKey key;
    if (!cache.Resolve(Family, styles, key))
        return nullptr;
    key.Em = EmOf(Points, DPI);
    key.Hinted = Hinted;
    hb_face_t* face = cache.Face(key.File, key.Index);
    // HarfBuzz makes an empty face from data it cannot read instead of failing, so the glyph count
    // is what shows that the file holds no usable font.
    if (!face || hb_face_get_glyph_count(face) == 0)
        return nullptr;
    return cache.Font(key, [&]() -> PaeShapingFont {
        auto font = std::shared_ptr<TaeShapingFont>(new TaeShapingFont());
        font->FEm = key.Em;
        font->FSynthesis = key.Synthesis;
        font->FBoldStrength = key.Synthesis.Embolden ? SyntheticBoldStrength(int64_t{key.Em} * 64) : 0;
        if (key.Hinted) {
            // hb-ft serialises its use of the face; the font holds the only reference to it
            FT_Face sized = cache.SizedFace(key);
            if (!sized)
                return nullptr;
            // The HarfBuzz font takes a reference of its own, so FT_Done_Face below gives up only
            // the local one.
            font->FFont = hb_ft_font_create_referenced(sized);
            FT_Done_Face(sized);
            hb_ft_font_set_load_flags(font->FFont, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP);
        } else {
            font->FFont = hb_font_create(face);
            // At this scale HarfBuzz reports positions in 26.6 pixels, the unit Px, Advance and
            // InkSpan expect.
            const auto scale = static_cast<int>(int64_t{key.Em} * 64);
            hb_font_set_scale(font->FFont, scale, scale);
        }
        hb_font_make_immutable(font->FFont);
        // Must come last: the space width needs FFont, FSynthesis and FBoldStrength already set.
        font->FMetrics = MetricsOf(*font);
        return font;
    });
}

void TaeShapingFont::ClearCache() {
    TFontCache::Instance().Clear();
}

// Shape is const and may run on one font from several threads, so the list that grows behind it
// has its own lock.
struct TaeShapingFont::TPlans {
    struct TPlan {
        hb_segment_properties_t Properties;
        hb_shape_plan_t* Plan = nullptr;
    };
    std::mutex Lock;
    std::vector<TPlan> Plans;

    ~TPlans() {
        for (const TPlan& plan : Plans)
            hb_shape_plan_destroy(plan.Plan);
    }
};

TaeShapingFont::TaeShapingFont() : FPlans(std::make_unique<TPlans>()) {}

TaeShapingFont::~TaeShapingFont() {
    // The plans were made for the face that FFont keeps alive, so they are released before the
    // font.
    FPlans.reset();
    hb_font_destroy(FFont);
}

// Finding the face's plan for every short segment costs as much as shaping a word: each font
// keeps the plans it used, one per script, direction and language.
hb_shape_plan_t* TaeShapingFont::Plan(hb_buffer_t* Buffer) const {
    hb_segment_properties_t props;
    hb_buffer_get_segment_properties(Buffer, &props);
    std::lock_guard guard(FPlans->Lock);
    for (const TPlans::TPlan& plan : FPlans->Plans)
        if (hb_segment_properties_equal(&plan.Properties, &props))
            return plan.Plan;
    // The plan is made without user features, which has to match the null feature list Shape
    // passes to hb_shape_plan_execute.
    hb_shape_plan_t* plan = hb_shape_plan_create_cached(hb_font_get_face(FFont), &props, nullptr, 0, nullptr);
    FPlans->Plans.push_back({props, plan});
    return plan;
}

bool TaeShapingFont::HasChar(char32_t C) const {
    hb_codepoint_t glyph = 0;
    // Glyph 0 is .notdef, the shape for a missing character, so it does not count as having one.
    return hb_font_get_nominal_glyph(FFont, C, &glyph) && glyph != 0;
}

bool TaeShapingFont::Shape(std::u16string_view Text, const TaeScriptAnalysis& Analysis,
                           TaeShapeResult& Result) const {
    return Shape(TaeShapeContext{Text, 0, Text.size(), 0, Text.size()}, Analysis, Result);
}

// Shapes the range with its context, cuts out the piece's glyphs, then rounds each to whole
// pixels. The piece must lie within the shaped range, and that range within Text. On false, Result
// may be empty but never complete.
bool TaeShapingFont::Shape(const TaeShapeContext& Context, const TaeScriptAnalysis& Analysis,
                           TaeShapeResult& Result) const {
    Result = {};
    // HarfBuzz looks at no more than 5 characters of context on either side.
    constexpr size_t contextLength = 5;
    const size_t from = Context.ShapeFrom - std::min(Context.ShapeFrom, contextLength);
    const size_t to = std::min(Context.Text.size(), Context.ShapeTo + contextLength);
    std::u16string copy;
    std::u16string_view text = Context.Text.substr(from, to - from);
    // Control characters are replaced one for one, so cluster indexes still match the caller's
    // text. The view then points into copy, which has to live until the shaping is done.
    if (std::any_of(text.begin(), text.end(), IsShapingControl)) {
        copy.assign(text);
        std::replace_if(copy.begin(), copy.end(), IsShapingControl, u' ');
        text = copy;
    }
    // Positions below are in text: the shaped part, then the piece's part of it.
    const auto shapeFrom = static_cast<uint32_t>(Context.ShapeFrom - from);
    const auto shapeTo = static_cast<uint32_t>(Context.ShapeTo - from);
    const auto pieceFrom = static_cast<uint32_t>(Context.From - from);
    const auto pieceTo = static_cast<uint32_t>(Context.To - from);
    struct TBuffer {
        hb_buffer_t* B = hb_buffer_create();
        ~TBuffer() { hb_buffer_destroy(B); }
    };
    static thread_local TBuffer reused;
    hb_buffer_t* buffer = reused.B;
    hb_buffer_reset(buffer);
    // HarfBuzz counts clusters from the start of text, context included, not from shapeFrom. With
    // ShapeFrom and From both 20, from is 15 and the first cluster is 5, which is why pieceFrom is
    // subtracted further down.
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.data()), static_cast<int>(text.size()),
                        shapeFrom, static_cast<int>(shapeTo - shapeFrom));
    hb_buffer_set_direction(buffer, Analysis.RTL() ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, HbScript(Analysis.Script()));
    // Fills in only what is still unset: the language, and the script when the analysis had none.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape_plan_execute(Plan(buffer), FFont, buffer, nullptr, 0);
    unsigned all = 0;
    const hb_glyph_info_t* allInfos = hb_buffer_get_glyph_infos(buffer, &all);
    const hb_glyph_position_t* allPositions = hb_buffer_get_glyph_positions(buffer, &all);
    if (!hb_buffer_allocation_successful(buffer))
        return false;
    // The piece's glyphs lie together in either direction; its edges must start clusters.
    unsigned first = 0, count = all;
    static thread_local std::vector<hb_glyph_info_t> pieceInfos;
    const hb_glyph_info_t* infos = allInfos;
    if (pieceFrom != shapeFrom || pieceTo != shapeTo) {
        bool startsAtFrom = pieceFrom == shapeFrom, startsAtTo = pieceTo == shapeTo;
        unsigned last = 0;
        count = 0;
        for (unsigned g = 0; g < all; ++g) {
            const uint32_t c = allInfos[g].cluster;
            startsAtFrom = startsAtFrom || c == pieceFrom;
            startsAtTo = startsAtTo || c == pieceTo;
            if (c >= pieceFrom && c < pieceTo) {
                if (count == 0)
                    first = g;
                last = g;
                ++count;
            }
        }
        // Fails when an edge falls inside a cluster or other glyphs lie between the piece's own.
        // If "fi" became one ligature and the piece is only the f, no glyph has cluster 1, so
        // startsAtTo stays false.
        if (!startsAtFrom || !startsAtTo || count == 0 || last - first + 1 != count)
            return false;
        pieceInfos.assign(allInfos + first, allInfos + first + count);
        for (hb_glyph_info_t& info : pieceInfos)
            info.cluster -= pieceFrom;
        infos = pieceInfos.data();
    } else if (pieceFrom != 0) {
        pieceInfos.assign(allInfos, allInfos + all);
        for (hb_glyph_info_t& info : pieceInfos)
            info.cluster -= pieceFrom;
        infos = pieceInfos.data();
    }
    const hb_glyph_position_t* positions = allPositions + first;
    // Clust stores glyph indexes in 16 bits.
    if (count >= 0xFFFF)
        return false;
    ClusterMap(infos, count, pieceTo - pieceFrom, Result.Clust);
    Result.Glyphs.reserve(count);
    Result.AdvanceWidths.reserve(count + 1); // the formatter adds a trailing 0
    Result.GlyphOffsets.reserve(count);
    Result.GlyphABCs.reserve(count);
    for (unsigned g = 0; g < count; ++g) {
        const auto glyph = static_cast<uint16_t>(infos[g].codepoint);
        Result.MissingGlyph = Result.MissingGlyph || glyph == 0;
        Result.Glyphs.push_back(glyph);
        const int32_t advance = Px(Advance(positions[g].x_advance));
        Result.AdvanceWidths.push_back(advance);
        // dv in screen direction (down), as the outlines are turned
        Result.GlyphOffsets.push_back(Offset(positions[g].x_offset, positions[g].y_offset));
        hb_glyph_extents_t ext{};
        TaeABC abc;
        if (hb_font_get_glyph_extents(FFont, glyph, &ext))
            InkSpan(ext, abc.abcA, abc.abcB);
        // Taking the rest as C makes the three parts add up to the rounded advance. It is negative
        // when the ink hangs over: advance 10 with A 1 and B 10 gives -1.
        abc.abcC = advance - abc.abcA - abc.abcB;
        Result.GlyphABCs.push_back(abc);
    }
    int32_t total = 0;
    for (int32_t a : Result.AdvanceWidths)
        total += a;
    // The outer bearings come from the first and last glyph in visual order, and B takes the
    // remainder, so Total equals the sum of the advances. Without glyphs all three are 0.
    if (count > 0) {
        Result.ABC.abcA = Result.GlyphABCs.front().abcA;
        Result.ABC.abcC = Result.GlyphABCs.back().abcC;
    }
    Result.ABC.abcB = total - Result.ABC.abcA - Result.ABC.abcC;
    return true;
}

// ---- caret mapping

namespace {

struct TCharSpan {
    double Left = 0, Right = 0;
};

// The span of every character in visual x; a cluster's width is shared evenly by its stops.
std::vector<TCharSpan> CharSpans(const TaeRunGeometry& Run) {
    std::vector<TCharSpan> spans(Run.Chars);
    std::vector<double> glyphX(Run.GlyphCount + 1, 0);
    for (int32_t g = 0; g < Run.GlyphCount; ++g)
        glyphX[g + 1] = glyphX[g] + Run.AdvanceWidths[g];
    auto glyphStart = [&](int32_t C) { return std::min<int32_t>(Run.Clust[C], Run.GlyphCount); };
    for (int32_t c0 = 0; c0 < Run.Chars;) {
        int32_t c1 = c0 + 1;
        while (c1 < Run.Chars && glyphStart(c1) == glyphStart(c0))
            ++c1;
        // The cluster's glyphs run to the next cluster's start in visual order.
        const int32_t g0 = glyphStart(c0);
        int32_t g1 = Run.GlyphCount;
        // Looks through all characters because in right-to-left text the next glyph belongs to an
        // earlier one: with Clust 2, 1, 0 and three glyphs, the first character runs from glyph 2
        // to the end.
        for (int32_t c = 0; c < Run.Chars; ++c)
            if (glyphStart(c) > g0)
                g1 = std::min(g1, glyphStart(c));
        const double left = glyphX[g0], right = glyphX[g1];
        int32_t stops = 0;
        // The first character always counts as a stop, so the division below never has a zero
        // divisor.
        for (int32_t c = c0; c < c1; ++c)
            stops += (c == c0 || !Run.LogAttrs || Run.LogAttrs[c].Has(TaeLogAttr::fCharStop)) ? 1 : 0;
        const double share = (right - left) / stops;
        double at = 0;
        for (int32_t c = c0; c < c1; ++c) {
            const bool stop = c == c0 || !Run.LogAttrs || Run.LogAttrs[c].Has(TaeLogAttr::fCharStop);
            const double from = at, to = at + (stop ? share : 0);
            at = to;
            spans[c] = Run.RTL ? TCharSpan{right - to, right - from} : TCharSpan{left + from, left + to};
        }
        c0 = c1;
    }
    return spans;
}

double RunWidth(const TaeRunGeometry& Run) {
    double w = 0;
    for (int32_t g = 0; g < Run.GlyphCount; ++g)
        w += Run.AdvanceWidths[g];
    return w;
}

} // namespace

bool ScriptXtoCP(int32_t X, const TaeRunGeometry& Run, int32_t& CP, int32_t& Trailing) {
    CP = 0;
    Trailing = 0;
    if (Run.Chars <= 0)
        return false;
    const bool before = X < 0, after = X >= RunWidth(Run);
    if (before || after) {
        // The right edge is the logical end only in left-to-right text. Past it the answer is the
        // last character, trailing; in a right-to-left run it is (0, 0).
        const bool atEnd = after != Run.RTL;
        CP = atEnd ? Run.Chars - 1 : 0;
        Trailing = atEnd ? 1 : 0;
        return true;
    }
    const std::vector<TCharSpan> spans = CharSpans(Run);
    for (int32_t c = 0; c < Run.Chars; ++c) {
        const TCharSpan& s = spans[c];
        if (s.Right > s.Left && X >= s.Left && X < s.Right) {
            // In a left-to-right character from 0 to 10, X 4 is the leading half and X 5 already
            // the trailing one; right-to-left swaps the two.
            const bool rightHalf = X >= (s.Left + s.Right) / 2;
            CP = c;
            Trailing = rightHalf != Run.RTL ? 1 : 0;
            // a trailing edge inside a cluster ends at its last character
            while (Trailing && CP + 1 < Run.Chars && spans[CP + 1].Right <= spans[CP + 1].Left)
                ++CP;
            return true;
        }
    }
    CP = Run.Chars - 1;
    Trailing = 1;
    return true;
}

bool ScriptCPtoX(int32_t CP, bool Trailing, const TaeRunGeometry& Run, int32_t& X) {
    X = 0;
    if (Run.Chars <= 0)
        return false;
    const double width = RunWidth(Run);
    if (CP < 0 || CP >= Run.Chars) {
        // A CP outside the run means one of its edges: CP -1 gives 0 in left-to-right text and the
        // full width in right-to-left text, and CP at or past Chars gives the opposite edge.
        const bool runEnd = CP >= Run.Chars;
        X = static_cast<int32_t>(std::lround(runEnd != Run.RTL ? width : 0));
        return true;
    }
    const TCharSpan s = CharSpans(Run)[CP];
    // The trailing edge is on the right in left-to-right text and on the left otherwise.
    const double x = Trailing != Run.RTL ? s.Right : s.Left;
    X = static_cast<int32_t>(std::lround(x));
    return true;
}
