/*
 * Tests the part of the formatter that surrounds the line layout: its settings hash, the dropping
 * of a layout, the comparison of target boxes, the splitting of a document by lines, the selection
 * handed to a renderer and the search for a font scale that fills a box. The usual path is to make
 * a document, format it and then query the formatter, since most answers describe the last layout.
 * Where exact heights matter, small subclasses override the reported height, so the expected scale
 * or number of parts follows from plain arithmetic and not from font metrics. The fixture counts
 * invalidation callbacks, which shows when holders of pieces are told to let go.
 */
#include "richtext/format/KT.AdvEditFormatterWin.h"

#include "richtext/format/tests/KT.FormatTestFonts.h"
#include "richtext/test/KT.TextDataShape.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

class FormatterBase : public ::testing::Test {
protected:
    void SetUp() override {
        UsePinnedFormatFonts();
        // Each call means that selection points held elsewhere refer to pieces about to go; the
        // tests compare this running total.
        F.OnInvalidateSelectionPoints = [this](TaeTextFormatterBase&) { ++Invalidations; };
    }
    TaeTextFormatterWin F;
    int Invalidations = 0;
};

// A formatter whose text is as tall as 100 pixels times the font scale and never too wide.
class TScaledHeightFormatter : public TaeTextFormatterWin {
public:
    float GetFormatHeight() override { return 100.0f * FontScale(); }
    // A width of 0 takes the width out of the fit, so the height alone decides the scale.
    float GetMaxLineWidth() const override { return 0; }
};

// Only the size is set and the other fields keep their defaults; tests that need a polygon add it
// afterwards.
TktFormatElementTargetDims BoxDims(float Width, float Height) {
    TktFormatElementTargetDims dims;
    dims.Size = {Width, Height};
    return dims;
}

} // namespace

TEST_F(FormatterBase, SettingsHashFollowsEverySetting) {
    TaeTextFormatterWin other;
    EXPECT_EQ(F.FormatSettingsHash(), other.FormatSettingsHash());
    auto doc = MakeDoc({{u"x"}});
    F.Format(*doc, 100.0f);
    EXPECT_EQ(F.FormatSettingsHash(), other.FormatSettingsHash()); // layout state does not count
    // Each entry moves one setting away from its default. A value equal to the default would leave
    // the hash as it is and fail the test, so a new entry needs a value that differs.
    const std::function<void(TaeTextFormatterWin&)> changes[] = {
        [](auto& f) { f.SetFixedLineHeight(5); },
        [](auto& f) { f.SetWordWrap(false); },
        [](auto& f) { f.SetTransforms(TaeFormatTransforms(TaeFormatTransform::ftCapAll)); },
        [](auto& f) { f.SetFontScale(2); },
        [](auto& f) { f.SetOptimalVisualWrapping(false); },
        [](auto& f) { f.SetIgnoreAlignment(true); },
        [](auto& f) { f.SetTagFormatting(false); },
        [](auto& f) { f.SetActualTextScrolling(TaeTextScrollType::tstStatic); },
        [](auto& f) { f.SetTextScrolling(TaeTextScrollType::tstScrolling); },
        [](auto& f) { f.SetFormatMode(TaeFormatMode::fmOutline); },
        [](auto& f) { f.SetAutoListLevelIndent(false); },
        [](auto& f) { f.SetAutoListLevelMargin(10); },
        [](auto& f) { f.SetFormatFontsForPlatformRender(true); },
        [](auto& f) { f.AssignCapWords(u"lord"); },
        [](auto& f) { f.SetDPIHelper(std::make_shared<TktPointDPIHelper>(72)); },
    };
    int i = 0;
    for (const auto& change : changes) {
        // A fresh formatter for each change keeps the settings from adding up, so a failure points
        // to the one entry whose index is printed.
        TaeTextFormatterWin f;
        change(f);
        EXPECT_NE(f.FormatSettingsHash(), other.FormatSettingsHash()) << "change " << i;
        TaeTextFormatterWin copy;
        // AssignSettings has to carry over whatever the hash covers. A setting that is hashed but
        // not copied shows up here as two unequal hashes.
        copy.AssignSettings(f);
        EXPECT_EQ(copy.FormatSettingsHash(), f.FormatSettingsHash()) << "change " << i;
        ++i;
    }
}

TEST_F(FormatterBase, InvalidationTellsHoldersOnlyWhenALayoutExisted) {
    F.SetSelectionCharsForRenderer(2, 3);
    // No layout exists yet, so nobody is told, but the renderer's selection is still reset: its
    // first character reads -1 afterwards.
    F.InvalidateFormatting();
    EXPECT_EQ(Invalidations, 0);
    int32_t first = 0, last = 0;
    F.GetSelectionCharsForRenderer(first, last);
    EXPECT_EQ(first, -1);
    auto doc = MakeDoc({{u"x"}});
    F.Format(*doc, 100.0f);
    EXPECT_EQ(Invalidations, 1); // every pass
    F.SetWordWrap(true);         // unchanged: nothing
    EXPECT_EQ(Invalidations, 1);
    EXPECT_TRUE(F.Formatted());
    F.SetWordWrap(false);
    EXPECT_EQ(Invalidations, 2);
    EXPECT_FALSE(F.Formatted());
    F.Format(*doc, 100.0f);
    // The count stood at 2 after the word wrap change and the Format before this line made it 3.
    // The scale change drops the layout without adding to it, so it is still 3 below.
    F.SetFontScale(2); // clears the layout silently
    EXPECT_FALSE(F.Formatted());
    EXPECT_EQ(Invalidations, 3);
    F.Format(*doc, 100.0f);
    // Switching the indent off drops the layout, hence the new Format before the margin is tried.
    F.SetAutoListLevelIndent(false);
    F.Format(*doc, 100.0f);
    const uint32_t before = F.FormatSettingsHash();
    F.SetAutoListLevelMargin(20); // no indent: the layout stands
    EXPECT_TRUE(F.Formatted());
    // The hash covers the margin even while it has no effect on the layout.
    EXPECT_NE(F.FormatSettingsHash(), before);
}

TEST_F(FormatterBase, FormatDiffTellsWhetherTheBoxChanged) {
    auto doc = MakeDoc({{u"some words"}});
    TktFormatElementTargetDims dims = BoxDims(200, 100);
    F.Format(*doc, dims);
    // The box is compared with the one given to the last Format, so an unchanged box needs no new
    // layout.
    EXPECT_FALSE(F.FormatDiff(dims));
    EXPECT_TRUE(F.FormatDiff(BoxDims(201, 100)));
    TktFormatElementTargetDims poly = dims;
    // The polygon covers the same 200 by 100 area as the box, yet wrapping in a polygon counts as
    // a different target from wrapping in a plain box.
    poly.PolygonWrap = NewRectanglePolygonWrap({0, 0, 200, 100});
    EXPECT_TRUE(F.FormatDiff(poly));
    F.Format(*doc, poly);
    EXPECT_FALSE(F.FormatDiff(poly));
    poly.VAlignPoly = TaeVerticalAlign::fvaCenter;
    EXPECT_TRUE(F.FormatDiff(poly));
    // The alignment goes back to the value last formatted with, which leaves the polygon's height,
    // 120 against 100, as the only difference.
    poly.VAlignPoly = TaeVerticalAlign::fvaTop;
    poly.PolygonWrap = NewRectanglePolygonWrap({0, 0, 200, 120});
    EXPECT_TRUE(F.FormatDiff(poly));
}

TEST_F(FormatterBase, DivideTextDataSplitsByLines) {
    auto doc = MakeDoc({{u"one\u2029two\u2029three"}});
    F.Format(*doc, 300.0f);
    ASSERT_EQ(F.VisibleLineCount(), 3);
    // One pixel more than the whole text needs, so all three lines fit into a single part, and
    // there the paragraph marks are kept.
    auto whole = F.DivideTextData(*doc, F.FormatHeight() + 1);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(Shape(*whole[0]), u"one|/two|/three|/");
    // Target height 1: the divisor is not above 0, so one part per line.
    auto lines = F.DivideTextData(*doc, 1);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(Shape(*lines[0]), u"one/"); // a line's range ends before its mark
    EXPECT_EQ(Shape(*lines[2]), u"three/");
}

// One-pixel lines and a target of one pixel: the divisor is exactly 0, so one part per line.
TEST_F(FormatterBase, DivideTextDataOfOnePixelLinesGivesOnePartPerLine) {
    class TOnePixelLines : public TaeTextFormatterWin {
    public:
        // A height of 2 over two lines makes each line exactly one pixel high.
        float GetFormatHeight() override { return 2.0f; }
    } thin;
    auto doc = MakeDoc({{u"one\u2029two"}});
    thin.Format(*doc, 300.0f);
    ASSERT_EQ(thin.VisibleLineCount(), 2);
    auto parts = thin.DivideTextData(*doc, 1);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(Shape(*parts[0]), u"one/");
    EXPECT_EQ(Shape(*parts[1]), u"two/");
}

TEST_F(FormatterBase, DivideTextDataSurvivesLinesBelowHalfAPixel) {
    class TFlat : public TaeTextFormatterWin {
    public:
        // 0.4 over two lines is 0.2 for each, which rounds to 0. No count of lines per part can be
        // worked out from that, so the document comes back as one part.
        float GetFormatHeight() override { return 0.4f; }
    } flat;
    auto doc = MakeDoc({{u"one\u2029two"}});
    flat.Format(*doc, 300.0f);
    auto parts = flat.DivideTextData(*doc, 0.1f); // the line height rounds to 0
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(Shape(*parts[0]), u"one|/two|/");
    TaeTextFormatterWin empty;
    // Without a layout there are no lines to split by, so the whole document is the only part.
    EXPECT_EQ(empty.DivideTextData(*doc, 5).size(), 1u);
}

TEST_F(FormatterBase, LayoutBoundsSkipEmptyParagraphsAndTrailingSpace) {
    EXPECT_EQ(F.CalcItemsLayoutBounds(), TRectF{});
    auto empty = MakeDoc({{u""}});
    F.Format(*empty, 300.0f);
    // The empty paragraph does have a piece for its mark, but that piece adds nothing to the
    // bounds.
    EXPECT_EQ(F.CalcItemsLayoutBounds(), TRectF{});
    auto doc = MakeDoc({{u"ab "}});
    // With alignment ignored the line starts at 0, whatever alignment the paragraph carries.
    F.SetIgnoreAlignment(true);
    F.Format(*doc, 300.0f);
    const TRectF r = F.CalcItemsLayoutBounds();
    EXPECT_EQ(r.Left, 0);
    // The space after ab has its own piece, which is left out of the width.
    EXPECT_EQ(r.Width(), F.GetFormattedEditItems()[0]->GetWidth());
}

TEST_F(FormatterBase, RendererSelectionFollowsTheSelection) {
    auto doc = MakeDoc({{u"ab cd"}});
    F.Format(*doc, 300.0f);
    const auto& items = F.GetFormattedEditItems();
    // from after "cd"'s c back to the start of "ab": reversed, characters 1 to 4
    TaeSelectionInfo s{{items[2], 1}, {items[0], 0}};
    int32_t first = 0, last = 0;
    bool reversed = false;
    ASSERT_TRUE(F.GetSelectionCharsFromSelectionInfo(s, first, last, reversed));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 4);
    EXPECT_TRUE(reversed);
    // Exchanging the two ends selects the same characters; only the direction flag changes.
    std::swap(s.SelectAnchor, s.CaretPos);
    ASSERT_TRUE(F.GetSelectionCharsFromSelectionInfo(s, first, last, reversed));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 4);
    EXPECT_FALSE(reversed);
    F.SetSelectionInfoForRenderer(s);
    const TRectF bounds = F.GetSelectedItemsBoundsForRenderer();
    EXPECT_EQ(bounds.Left, items[0]->GetLeft());
    // The bounds are made of whole pieces: the selection stops after the c, but the right edge is
    // that of cd.
    EXPECT_EQ(bounds.Right, items[2]->GetLayoutBounds().Right);
    F.ClearSelectionInfoForRenderer();
    EXPECT_EQ(F.GetSelectedItemsBoundsForRenderer(), TRectF{});
}

TEST_F(FormatterBase, AutoSizeFindsTheScaleThatFillsTheBox) {
    // The two numbers after the document are the largest and smallest size in points. The text is
    // 20 points, so a largest size of 40 means a scale of 2.0. In the second case the smallest
    // size of 30 gives 1.5 and so 150 pixels, too many for 50, which is why 40 / 20 = 2.0 is
    // returned.
    TScaledHeightFormatter f;
    auto doc = MakeDoc({{u"verse", u"DejaVu Sans", 20}});
    // 100 x scale pixels in a box 50 high: the text fills it at half its size, 10 points
    EXPECT_FLOAT_EQ(f.CalcOptimalFillFontScale(*doc, 40, 4, BoxDims(500, 50), false), 0.5f);
    // too tall even at the minimum: the scale of the maximum, left to overflow
    EXPECT_FLOAT_EQ(f.CalcOptimalFillFontScale(*doc, 40, 30, BoxDims(500, 50), false), 2.0f);
    // fits at its own size with the maximum at that size: at once 1.0
    EXPECT_FLOAT_EQ(f.CalcOptimalFillFontScale(*doc, 20, 4, BoxDims(500, 500), false), 1.0f);
    // With static scrolling the height of the box does not limit the text: it gets the largest
    // scale, 40 / 20 = 2.0, although it is then 200 pixels high.
    f.SetTextScrolling(TaeTextScrollType::tstStatic);
    EXPECT_FLOAT_EQ(f.CalcOptimalFillFontScale(*doc, 40, 4, BoxDims(500, 50), false), 2.0f);
    TaeTextData empty;
    // An empty text has no size to scale from, so the scale stays neutral.
    EXPECT_FLOAT_EQ(f.CalcOptimalFillFontScale(empty, 40, 4, BoxDims(500, 50), false), 1.0f);
}

TEST_F(FormatterBase, AutoSizeScrollIfNeeded) {
    TScaledHeightFormatter f;
    auto doc = MakeDoc({{u"verse"}});
    f.SetTextScrolling(TaeTextScrollType::tstScrollIfNeeded);
    f.CalcOptimalFillFontScale(*doc, 20, 4, BoxDims(500, 500), false);
    // The setting asks for scrolling if needed; the search itself settles which kind is in force.
    // At its largest size of 20 points the text is 100 pixels high and fits into 500, so it stays
    // static.
    EXPECT_EQ(f.ActualTextScrolling(), TaeTextScrollType::tstStatic);
    // a word wider than the box does not fit: scrolling takes over
    TaeTextFormatterWin real;
    // The real formatter is needed here, because the scaled one reports a width of 0 and could not
    // be too wide.
    real.SetTextScrolling(TaeTextScrollType::tstScrollIfNeeded);
    auto wide = MakeDoc({{u"unbreakableword"}});
    // With 5000 pixels of height only the width of 50 can fail.
    real.CalcOptimalFillFontScale(*wide, 60, 4, BoxDims(50, 5000), false);
    EXPECT_EQ(real.ActualTextScrolling(), TaeTextScrollType::tstScrolling);
}

TEST_F(FormatterBase, AutoSizeOfSeveralTexts) {
    TScaledHeightFormatter f;
    // With no texts nothing limits the scale, so the largest float comes back; a caller has to
    // expect that value before multiplying by it.
    EXPECT_EQ(f.CalcOptimalFillFontMultiple(40, 4, BoxDims(500, 50), true, {}),
              std::numeric_limits<float>::max());
    auto a = MakeDoc({{u"a", u"DejaVu Sans", 20}});
    auto b = MakeDoc({{u"b", u"DejaVu Sans", 10}});
    // Both texts reach 50 pixels at a scale of 0.5. The texts themselves are changed by the call,
    // so the 20 points of the first one read as 10 afterwards.
    const float scale = f.CalcOptimalFillFontMultiple(40, 4, BoxDims(500, 50), true, {a.get(), b.get()});
    EXPECT_FLOAT_EQ(scale, 0.5f);
    int32_t lo = 0, hi = 0;
    a->GetFontSizeIntMinMax(lo, hi);
    EXPECT_EQ(hi, 10);
}
