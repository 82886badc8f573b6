#include "richtext/format/KT.AdvEditScript.h"

#include "richtext/format/tests/KT.FormatTestFonts.h"

#include <gtest/gtest.h>

TEST(AdvEditScript, EmFollowsPointsAndDPI) {
    UsePinnedFormatFonts();
    struct Case {
        int32_t Points, DPI, Em;
    } cases[] = {{20, 96, 27},         {40, 96, 53},          {12, 72, 12},      {0, 96, 1},
                 {25165824, 96, 8192}, {INT32_MAX, 96, 8192}, {INT32_MIN, 96, 1}};
    for (const Case& c : cases) {
        for (const bool hinted : {false, true}) {
            auto font = TaeShapingFont::Get(u"DejaVu Sans", true, false, c.Points, c.DPI, hinted);
            ASSERT_TRUE(font);
            EXPECT_EQ(font->Em(), c.Em) << c.Points << " at " << c.DPI;
            // the font units of the largest size still fit: shaping gives a positive advance
            TaeShapeResult shaped;
            ASSERT_TRUE(font->Shape(u"Wx", TaeScriptAnalysis{}, shaped));
            EXPECT_GT(shaped.ABC.Total(), 0) << c.Points;
        }
    }
}

// Control characters take the space glyph and its advance, one glyph each, and are never missing.
TEST(AdvEditScript, ControlCharactersShapeAsSpaces) {
    UsePinnedFormatFonts();
    auto font = TaeShapingFont::Get(u"DejaVu Sans", false, false, 20, 96);
    TaeShapeResult space;
    ASSERT_TRUE(font->Shape(u" ", {}, space));
    for (const char16_t control : {u'\t', u'\x01', u'\x1F', u'\x7F', u'\0', u'\r'}) {
        const std::u16string text = std::u16string(u"a") + control + u"b";
        TaeShapeResult shaped;
        ASSERT_TRUE(font->Shape(text, {}, shaped));
        EXPECT_FALSE(shaped.MissingGlyph) << int(control);
        ASSERT_EQ(shaped.Glyphs.size(), 3u) << int(control);
        EXPECT_EQ(shaped.Glyphs[1], space.Glyphs[0]) << int(control);
        EXPECT_EQ(shaped.AdvanceWidths[1], space.AdvanceWidths[0]) << int(control);
        EXPECT_EQ(shaped.Clust, (std::vector<uint16_t>{0, 1, 2})) << int(control);
    }
}

TEST(AdvEditScript, MetricsComeFromTheFontTables) {
    UsePinnedFormatFonts();
    const TaeFontMetrics& m = TaeShapingFont::Get(u"DejaVu Sans", false, false, 72, 72)->Metrics();
    // DejaVu Sans: usWinAscent 1901, usWinDescent 483 of 2048 units per em
    EXPECT_EQ(m.Ascent, 67);
    EXPECT_EQ(m.Descent, 17);
    EXPECT_EQ(m.Height, 84);
    EXPECT_LT(m.UnderscorePosition, 0); // below the baseline
    EXPECT_GT(m.StrikeoutPosition, 0);
    EXPECT_GT(m.SpaceWidth, 0);
}

TEST(AdvEditScript, BreakFlags) {
    const std::u16string text = u"ab cd e\u0301";
    const std::vector<TaeLogAttr> a = ScriptBreak(text);
    auto bits = [&](size_t i) { return a[i].Bits; };
    EXPECT_TRUE(a[0].Has(TaeLogAttr::fCharStop));
    EXPECT_FALSE(a[0].Has(TaeLogAttr::fSoftBreak));
    EXPECT_TRUE(a[2].Has(TaeLogAttr::fWhiteSpace));
    EXPECT_TRUE(a[3].Has(TaeLogAttr::fSoftBreak));
    EXPECT_TRUE(a[3].Has(TaeLogAttr::fWordStop));
    EXPECT_FALSE(a[4].Has(TaeLogAttr::fWordStop));
    EXPECT_FALSE(a[7].Has(TaeLogAttr::fCharStop)) << int(bits(7)); // a combining mark
    // a lone surrogate is a character of its own and breaks nothing
    EXPECT_EQ(ScriptBreak(std::u16string(1, u'\xD800')).size(), 1u);
    // plain Latin text takes a shorter road to the same stops: all but LF after CR
    const std::vector<TaeLogAttr> crlf = ScriptBreak(u"a\r\n\u00E9\t\u00AD");
    for (size_t i = 0; i < crlf.size(); ++i)
        EXPECT_EQ(crlf[i].Has(TaeLogAttr::fCharStop), i != 2) << i;
    EXPECT_TRUE(crlf[4].Has(TaeLogAttr::fWhiteSpace));
    EXPECT_FALSE(ScriptBreak(u"a\u00A0b")[1].Has(TaeLogAttr::fWhiteSpace)); // a no-break space holds
}

TEST(AdvEditScript, ItemsSplitByLevelAndScript) {
    const std::vector<TaeScriptItem> items = ScriptItemize(u"ab \u05D0\u05D1 cd");
    ASSERT_EQ(items.size(), 4u); // "ab ", the Hebrew word, the space back at level 0, "cd"
    EXPECT_EQ(items[1].Start, 3);
    EXPECT_TRUE(items[1].Analysis.RTL());
    EXPECT_EQ(items[1].Analysis.Level, 1);
    EXPECT_EQ(items[2].Start, 5);
    EXPECT_FALSE(items[2].Analysis.RTL());
    EXPECT_EQ(items[3].Analysis.Script(), items[0].Analysis.Script());
    EXPECT_NE(items[0].Analysis.Script(), items[1].Analysis.Script());
    EXPECT_TRUE(ScriptItemize(u"").empty());
}

TEST(AdvEditScript, VisualOrderOfLevels) {
    EXPECT_EQ(ScriptLayout({0, 1, 1, 0}), (std::vector<int32_t>{0, 2, 1, 3}));
    EXPECT_TRUE(ScriptLayout({}).empty());
}

TEST(AdvEditScript, CaretMappingSharesALigatureEvenly) {
    // "ffi" as one glyph 30 wide, then "x" 10 wide
    const uint16_t clust[] = {0, 0, 0, 1};
    const int32_t advances[] = {30, 10};
    const TaeRunGeometry run{4, 2, clust, advances, nullptr, false};
    struct Case {
        int32_t X, CP, Trailing;
    } hits[] = {{-5, 0, 0}, {4, 0, 0}, {6, 0, 1}, {14, 1, 0}, {24, 2, 0}, {36, 3, 1}, {99, 3, 1}};
    for (const Case& c : hits) {
        int32_t cp = -9, trailing = -9;
        ASSERT_TRUE(ScriptXtoCP(c.X, run, cp, trailing));
        EXPECT_EQ(cp, c.CP) << c.X;
        EXPECT_EQ(trailing, c.Trailing) << c.X;
    }
    struct Pos {
        int32_t CP;
        bool Trailing;
        int32_t X;
    } positions[] = {{-1, true, 0},  {0, true, 10}, {1, true, 20},
                     {2, false, 20}, {3, true, 40}, {4, false, 40}};
    for (const Pos& p : positions) {
        int32_t x = -1;
        ASSERT_TRUE(ScriptCPtoX(p.CP, p.Trailing, run, x));
        EXPECT_EQ(x, p.X) << p.CP;
    }
}

TEST(AdvEditScript, CaretMappingOfRightToLeftAndEmptyRuns) {
    const uint16_t clust[] = {1, 0}; // two characters, shown right to left
    const int32_t advances[] = {10, 20};
    const TaeRunGeometry rtl{2, 2, clust, advances, nullptr, true};
    int32_t x = 0, cp = 0, trailing = 0;
    ASSERT_TRUE(ScriptCPtoX(-1, true, rtl, x));
    EXPECT_EQ(x, 30); // the leading edge is the right end
    ASSERT_TRUE(ScriptCPtoX(0, true, rtl, x));
    EXPECT_EQ(x, 10);
    ASSERT_TRUE(ScriptXtoCP(25, rtl, cp, trailing));
    EXPECT_EQ(cp, 0);
    // A run whose shaping failed: no glyphs, a zero cluster per character
    const uint16_t zeros[] = {0, 0, 0};
    const TaeRunGeometry failed{3, 0, zeros, nullptr, nullptr, false};
    ASSERT_TRUE(ScriptXtoCP(5, failed, cp, trailing));
    ASSERT_TRUE(ScriptCPtoX(1, true, failed, x));
    EXPECT_EQ(x, 0);
    EXPECT_FALSE(ScriptXtoCP(0, TaeRunGeometry{}, cp, trailing));
}

TEST(AdvEditScript, CallErrorsNameTheFailingCall) {
    EXPECT_EQ(EScriptCallError(u"ubidi_setPara", 0x80040200u).Message(),
              u"Call to ubidi_setPara failed with result 0x80040200");
    EXPECT_EQ(EScriptCallError(u"ubrk_open", 7).Message(),
              u"Call to ubrk_open failed with result 0x00000007");
}

TEST(AdvEditScript, HintedFontsShapeTheSameGlyphsInWholePixels) {
    UsePinnedFormatFonts();
    auto plain = TaeShapingFont::Get(u"DejaVu Sans", false, false, 9, 96);
    auto hinted = TaeShapingFont::Get(u"DejaVu Sans", false, false, 9, 96, true);
    ASSERT_TRUE(plain && hinted);
    EXPECT_NE(plain, hinted);
    TaeShapeResult a, b;
    const TaeScriptAnalysis latin = ScriptItemize(u"Illumination").front().Analysis;
    ASSERT_TRUE(plain->Shape(u"Illumination", latin, a));
    ASSERT_TRUE(hinted->Shape(u"Illumination", latin, b));
    EXPECT_EQ(a.Glyphs, b.Glyphs);
    for (int32_t advance : b.AdvanceWidths)
        EXPECT_GT(advance, 0);
    EXPECT_EQ(hinted->Metrics().Height, plain->Metrics().Height);
}
