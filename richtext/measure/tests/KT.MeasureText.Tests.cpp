// Widths in the pinned fonts, settings that mark a change only when they differ, plain-text
// wrapping and line measuring, and verse lists from the builder.
#include "richtext/measure/KT.MeasureText.h"

#include "base/core/KT.Services.h"
#include "richtext/fonts/KT.AdvEditFontFallback.h"
#include "richtext/format/KT.AdvEditScript.h"
#include "richtext/test/KT.PinnedFonts.h"

#include <gtest/gtest.h>

namespace {

class MeasureText : public testing::Test {
protected:
    static void SetUpTestSuite() {
        UsePinnedFonts();
        TaeShapingFont::ClearCache();
        KTServices::Exchange<TktFontLinkTable>(TktFontLinkTable::Build());
        KTServices::Exchange<TktAdvFontFallback>(NewFontFallback(u""));
        TktWordBreaks::RegisterDefaultCreateMethod(NewICUWordBreaks);
    }
};

} // namespace

TEST_F(MeasureText, WidthsFollowTextAndFontButNotScale) {
    TktMeasureText m;
    m.SetFontName(u"DejaVu Sans");
    m.SetFontSize(20);
    EXPECT_TRUE(m.NeedsUpdate());
    const float ab = m.TextWidth(u"ab");
    EXPECT_FALSE(m.NeedsUpdate());
    EXPECT_GT(ab, 10);
    EXPECT_GT(m.TextWidth(u"abc"), ab);
    EXPECT_EQ(m.TextWidth(u""), 0);
    m.SetFontSize(20);
    m.SetFontName(u"DejaVu Sans");
    EXPECT_FALSE(m.NeedsUpdate()); // same values mark nothing
    m.SetScale(2.5f);
    EXPECT_TRUE(m.NeedsUpdate());
    EXPECT_EQ(m.TextWidth(u"ab"), ab);
    EXPECT_EQ(TktMeasureText::GetScaledFactor(3), 1.0f);
    m.SetFontSize(40);
    EXPECT_NEAR(m.TextWidth(u"ab"), 2 * ab, 3); // hinting rounds each size apart
    m.SetFontSize(20);
    m.SetFontStyle(TktMeasureFontStyles{TktMeasureFontStyle::Bold});
    EXPECT_GT(m.TextWidth(u"ab"), ab);
}

TEST_F(MeasureText, WrapsAndMeasuresLines) {
    TktMeasureText m;
    m.SetFontSize(20);
    const float word = m.TextWidth(u"word ");
    EXPECT_EQ(m.WordWrapText(u"word word word", word * 2 + 1), u"word word \r\nword");
    EXPECT_EQ(m.WordWrapText(u"", 100), u"");
    const TktTextLines lines = MeasureTextLines(u"a\r\nabc\nab\r\n", m);
    EXPECT_EQ(lines.Count, 3);
    EXPECT_EQ(lines.Width, m.TextWidth(u"abc"));
    EXPECT_EQ(MeasureTextLines(u"", m).Count, 0);
}

TEST_F(MeasureText, BuilderMakesVerseListsInTheFont) {
    const auto builder = NewWordWrapBuilder();
    EXPECT_EQ(builder->ScaleFactor(2), 1.0f);
    const TBytes small = builder->NewBatch(u"DejaVu Sans", 12, 1)->Build(u"In the beginning God\ncreated");
    const TBytes large = builder->NewBatch(u"DejaVu Sans", 48, 1)->Build(u"In the beginning God\ncreated");
    ASSERT_EQ(small.size(), 6u);
    EXPECT_EQ(small[4], 255);
    EXPECT_GT(WordWrapListLineCount(large, 200, 5), WordWrapListLineCount(small, 200, 5));
}
