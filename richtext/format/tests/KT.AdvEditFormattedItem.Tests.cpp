/*
 * Exercises single pieces of laid-out text, as opposed to whole layouts. Most tests build a small
 * document, run the formatter over it and read the resulting pieces by index, asking them for
 * geometry, text range, hashes, glyph advances and outlines. One test builds a piece by hand to
 * hash it without any layout, and the last two compare outlines with those the glyph layer makes
 * directly. Fonts have to be pinned before the first Format, because glyph counts, widths and
 * fallback names depend on the faces found. The shaping font cache and the outline cache outlive a
 * single test, so tests that depend on their contents clear them.
 */
#include "richtext/format/KT.AdvEditAggGlyphs.h"
#include "richtext/format/KT.AdvEditFormatterWin.h"
#include "richtext/glyphs/KT.AdvEditGlyphPaths.h"

#include "richtext/format/tests/KT.FormatTestFonts.h"

#include <gtest/gtest.h>

namespace {

class FormattedItem : public ::testing::Test {
protected:
    void SetUp() override { UsePinnedFormatFonts(); }
    // The list is read from the formatter at each call, so an index refers to the latest Format
    // and not to an earlier one.
    const std::vector<PaeFormattedItemWin>& Items() const { return F.GetFormattedEditItems(); }
    TaeTextFormatterWin F;
};

} // namespace

TEST_F(FormattedItem, TrailingSpaceOfAWrappedLineIsALineBreak) {
    auto doc = MakeDoc({{u"aaaa bbbb cccc"}});
    F.Format(*doc, 2000.0f);
    EXPECT_FALSE(Items()[1]->GetIsLineBreak()); // a space inside a line
    // The pieces are aaaa, space, bbbb, space, cccc and the paragraph mark, numbered 0 to 5. The
    // first three widths plus 2 pixels leave no room for cccc, so the break falls after piece 3.
    F.Format(*doc, Items()[0]->GetWidth() + Items()[1]->GetWidth() + Items()[2]->GetWidth() + 2);
    ASSERT_EQ(F.Lines().size(), 2u);
    EXPECT_FALSE(Items()[1]->GetIsLineBreak());
    EXPECT_TRUE(Items()[3]->GetIsLineBreak()); // the space after bbbb ends the first line
    // The last piece is the paragraph mark, which counts as a line break too.
    EXPECT_TRUE(Items().back()->GetIsLineBreak());
}

TEST_F(FormattedItem, GeometryAndRanges) {
    auto doc = MakeDoc({{u"abc de"}});
    F.Format(*doc, 300.0f);
    // Characters count from 1 and both ends of a range are included: abc is 1 to 3, so the range 3
    // to 9 shares character 3 with it while 4 to 9 shares none.
    const PaeFormattedItemWin& abc = Items()[0];
    EXPECT_TRUE(abc->IsPartOfTextRange1(3, 9)); // touches its last character
    EXPECT_TRUE(abc->IsPartOfTextRange1(-5, 1));
    EXPECT_FALSE(abc->IsPartOfTextRange1(4, 9));
    int32_t first = 0, last = 0;
    // abc takes characters 1 to 3 and the space 4, which puts de at 5 and 6.
    Items()[2]->GetTextDataPosition1(first, last);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(last, 6);
    EXPECT_GE(abc->UnderscoreSize(), 1.0f);
    const TPointF origin = abc->GetLayoutOrigin();
    // The layout origin lies on the baseline, which is the bottom edge of the piece less the
    // descent of its font.
    EXPECT_FLOAT_EQ(origin.Y, abc->GetTop() + abc->GetHeight() - abc->Data()->PixelDescent);
    float offset = 0, height = 0;
    abc->GetCaretDims(offset, height);
    EXPECT_EQ(height, abc->GetHeight());
}

TEST_F(FormattedItem, SuperscriptHashesItsBaseFontAtTheReducedSize) {
    TaeTextAttributes big;
    big.SetFont(u"DejaVu Sans");
    big.SetSize(40);
    TaeTextAttributes super = big;
    super.SetSuperscript(true);
    // The piece keeps only the address of the attributes, so they must live until the hash is
    // taken. Here the piece dies inside the call, before its argument can.
    auto hashOf = [](const TaeTextAttributes& A) {
        PaeFormattedItemWin piece = NewFormattedItemWin();
        piece->Data()->RenderAttributes = &A;
        piece->Data()->DPIHelper = std::make_shared<TktPointDPIHelper>(96);
        return piece->CalcRenderBaseFontHash();
    };
    TaeTextAttributes at26 = big;
    at26.SetSize(26); // 40 x 65 / 100
    EXPECT_EQ(hashOf(super), hashOf(at26));
    EXPECT_NE(hashOf(super), hashOf(big));
}

TEST_F(FormattedItem, RenderHashesNameTheFallbackFace) {
    auto doc = MakeDoc({{u"ab \u0915"}});
    F.Format(*doc, 300.0f);
    // DejaVu Sans has no Devanagari, so the third piece is drawn in a fallback face. UseFont has
    // to name that face, or two pieces drawn from different fonts would share a render hash.
    EXPECT_EQ(Items()[2]->UseFont(), Items()[2]->Data()->OverrideFont);
    EXPECT_NE(Items()[0]->RenderHash(), Items()[2]->RenderHash());
    auto other = MakeDoc({{u"xy"}});
    TaeTextFormatterWin g;
    g.Format(*other, 300.0f);
    // Different text from a different formatter gives the same hash: it describes how a piece is
    // rendered, not what it says.
    EXPECT_EQ(Items()[0]->RenderHash(), g.GetFormattedEditItems()[0]->RenderHash());
}

TEST_F(FormattedItem, GlyphAdvancesMapLigaturesToTheirLastCharacter) {
    auto doc = MakeDoc({{u"ffi"}}); // DejaVu Sans joins ffi into one glyph
    F.Format(*doc, 300.0f);
    std::vector<TaeGlyphXAdvance> advances;
    Items()[0]->GetGlyphXAdvances(advances);
    ASSERT_EQ(advances.size(), 1u);
    // CharIndex0 counts from 0. The one glyph covers characters 0, 1 and 2, so its single entry
    // carries index 2 and the width of the whole piece.
    EXPECT_EQ(advances[0].CharIndex0, 2);
    EXPECT_EQ(advances[0].Advance, Items()[0]->GetWidth());
}

// A piece whose shaping failed has no glyphs but a zero cluster per character; the advance
// step must not index the empty glyph array, and hit tests answer the piece's edges.
TEST_F(FormattedItem, PieceWithoutGlyphsIsSafe) {
    FcConfig* pinned = FcConfigGetCurrent();
    // Setting another current configuration drops the library's reference to this one. The extra
    // reference keeps it alive until it is put back below, after which it is released.
    FcConfigReference(pinned);
    FcConfig* none = FcConfigCreate(); // no fonts at all: no face opens
    FcConfigSetCurrent(none);
    FcConfigDestroy(none);
    // Faces opened by earlier tests would still be served from the cache and hide the empty
    // configuration. The second clearing, after the fonts are back, keeps results made without
    // fonts from reaching later tests.
    TaeShapingFont::ClearCache();
    auto doc = MakeDoc({{u"abc"}});
    F.Format(*doc, 300.0f);
    FcConfigSetCurrent(pinned);
    FcConfigDestroy(pinned);
    TaeShapingFont::ClearCache();
    ASSERT_EQ(Items().size(), 2u);
    const PaeFormattedItemWin& piece = Items()[0];
    EXPECT_EQ(piece->Data()->GlyphCount, 0);
    EXPECT_EQ(piece->Data()->Clust.size(), 3u);
    // The piece still reports a width of one pixel, although it has no glyphs to add up.
    EXPECT_EQ(piece->GetWidth(), 1.0f);
    std::vector<TaeGlyphXAdvance> advances;
    piece->GetGlyphXAdvances(advances);
    EXPECT_TRUE(advances.empty());
    TAggPathList paths;
    std::dynamic_pointer_cast<IaeFormattedItemVectorAGG>(piece)->CopyRunGlyphPathsAgg(paths, true);
    EXPECT_TRUE(paths.empty());
    // it takes no room on its line (no advance), so every caret position is its left edge
    EXPECT_EQ(Items()[1]->GetLeft(), piece->GetLeft());
    // Three characters have four caret positions, 0 to 3, the last one being after the final
    // character.
    for (int32_t pos = 0; pos <= 3; ++pos)
        EXPECT_EQ(F.GetXYFromItem(piece, pos).X, piece->GetLeft()) << pos;
    EXPECT_TRUE(F.GetSelectionPointFromXY(piece->GetLeft() + 5, piece->GetTop() + 1, true).Item);
}

// A piece's outlines follow the hinting flag of its density helper, in both outline kinds.
TEST(FormattedItemOutlines, FollowTheDensityHelpersHinting) {
    UsePinnedFormatFonts();
    for (const bool hinting : {false, true}) {
        auto dpi = std::make_shared<TktPointDPIHelper>(96);
        dpi->SetHinting(hinting);
        TaeTextFormatterWin formatter(dpi);
        auto doc = MakeDoc({{u"so", u"DejaVu Sans", 9}});
        formatter.Format(*doc, 1000.0f);
        const PaeFormattedItemWin piece = formatter.GetFormattedEditItems()[0];
        const TaeFormatterItemData& d = *piece->Data();
        // One outline per glyph is compared below, so s and o must stay two separate glyphs.
        ASSERT_EQ(d.Glyphs.size(), 2u);
        TAggPathList agg;
        std::dynamic_pointer_cast<IaeFormattedItemVectorAGG>(piece)->CopyRunGlyphPathsAgg(agg, false);
        std::vector<std::unique_ptr<TPathData>> fmx;
        std::dynamic_pointer_cast<IaeFormattedItemVectorFMX>(piece)->CopyRunGlyphPathsFMX(fmx, false);
        ASSERT_EQ(agg.size(), 2u);
        ASSERT_EQ(fmx.size(), 2u);
        // Reading moves the path's own cursor, which is why the path is taken by non-const
        // reference and rewound first.
        auto aggPoints = [](agg::path_storage& P) {
            std::vector<std::pair<double, double>> points;
            double x = 0, y = 0;
            P.rewind(0);
            for (unsigned cmd = P.vertex(&x, &y); !agg::is_stop(cmd); cmd = P.vertex(&x, &y))
                points.emplace_back(x, y);
            return points;
        };
        // the first glyph at the origin: its outline as the glyph layer makes it at each setting
        for (const bool kind : {hinting, !hinting}) {
            // Each piece is compared with outlines made at both settings and may match only its
            // own. With hinting false, the unhinted outline must be equal and the hinted one
            // different, so the test also needs a size at which hinting really moves points.
            auto direct = TaeTrueTypeWinGlyphToAggPath::CreateGlyphPathDataAGG(*d.RenderAttributes, u"", *dpi,
                                                                               d.Glyphs[0], kind);
            auto directFMX = TaeTrueTypeWinGlyphToFMXPath::CreateGlyphPathDataFMX(*d.RenderAttributes, *dpi,
                                                                                  d.Glyphs[0], kind, u"");
            EXPECT_EQ(aggPoints(*agg[0]) == aggPoints(*direct), kind == hinting) << hinting;
            EXPECT_EQ(*fmx[0] == *directFMX, kind == hinting) << hinting;
        }
    }
}

TEST(AggGlyphCache, OutlinesAreCopiesKeyedByHinting) {
    UsePinnedFormatFonts();
    auto& cache = TaeTrueTypeWinGlyphToAggPath::Cache();
    // The cache is shared by the whole process, so the exact count expected below holds only from
    // an empty start.
    cache.Clear();
    TaeTextAttributes a;
    a.SetFont(u"DejaVu Sans");
    a.SetSize(40);
    TktPointDPIHelper dpi(96);
    const uint32_t o = GlyphIndexOfChar(u"DejaVu Sans", 0, U'o'),
                   space = GlyphIndexOfChar(u"DejaVu Sans", 0, U' ');
    auto ring = TaeTrueTypeWinGlyphToAggPath::CreateGlyphPathDataAGG(a, u"", dpi, o, false);
    ring->rewind(0);
    double x = 0, y = 0, minY = 1e9;
    // Commands that close a polygon carry no point, so only real vertices may take part in the
    // minimum.
    for (unsigned cmd = ring->vertex(&x, &y); !agg::is_stop(cmd); cmd = ring->vertex(&x, &y))
        if (agg::is_vertex(cmd))
            minY = std::min(minY, y);
    EXPECT_LT(minY, 0); // turned downwards: the letter lies above its baseline
    // A space yields a path without vertices, yet it takes up a cache entry like any other glyph.
    EXPECT_EQ(
        TaeTrueTypeWinGlyphToAggPath::CreateGlyphPathDataAGG(a, u"", dpi, space, false)->total_vertices(),
        0u);
    TaeTrueTypeWinGlyphToAggPath::CreateGlyphPathDataAGG(a, u"", dpi, o, true);
    // The three entries are the unhinted o, the unhinted space and the hinted o: the hinting flag
    // is part of the key.
    EXPECT_EQ(TaeTrueTypeWinGlyphToAggPath::GetCacheCount(), 3);
    const int64_t hits = TaeTrueTypeWinGlyphToAggPath::GetCacheHits();
    // The same glyph at the same settings must be answered from the cache, adding exactly one hit,
    // although the first path was already rewound and read.
    auto again = TaeTrueTypeWinGlyphToAggPath::CreateGlyphPathDataAGG(a, u"", dpi, o, false);
    EXPECT_EQ(again->total_vertices(), ring->total_vertices());
    EXPECT_EQ(TaeTrueTypeWinGlyphToAggPath::GetCacheHits(), hits + 1);
}
