/*
 * Covers the parts of a layout that go beyond plain words: list bullets, capitalised text,
 * immutable tags, wrapping inside a circle and the one-call text measurer. The documents are built
 * in code, formatted, and judged by the pieces and lines that result. Bullets live in a list of
 * their own beside the editable pieces, while a tag's pieces stand among the editable ones and are
 * recognised by their immutable type. Transforms change the text a piece shows but must leave its
 * character offsets alone, since those refer to the document.
 */
#include "richtext/format/KT.AdvEditFormatterWin.h"
#include "richtext/format/KT.AdvEditQuickMeasure.h"

#include "base/core/KT.Utf8.h"
#include "richtext/format/tests/KT.FormatTestFonts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class FormatterLists : public ::testing::Test {
protected:
    void SetUp() override { UsePinnedFormatFonts(); }
    TaeTextFormatterWin F;
};

std::string BulletTexts(const TaeTextFormatterWin& F) {
    std::string s;
    // Pieces that are nothing but a paragraph mark are passed over, so the result reads like
    // "[1.][2.]".
    for (const auto& b : F.FormattedBulletItems())
        if (b->GetText() != u"\u2029")
            s += "[" + KTStr::ToUTF8(b->GetText()) + "]";
    return s;
}

} // namespace

TEST_F(FormatterLists, NumberedParagraphsGetBulletPiecesLeftOfTheirText) {
    auto doc = MakeDoc({{u"first\u2029second\u2029inner\u2029third"}});
    for (int32_t p = 0; p < doc->ParagraphCount(); ++p) {
        TaeParagraphAttributes& a = doc->Paragraph(p).ParagraphAttributes();
        a.SetAlignment(TaeParagraphAlignment::aepaLeft);
        // The third paragraph is one level deeper than the others. It starts a count of its own at
        // 1, and the paragraph after it goes on with 3 on the outer level.
        a.SetListLevel(p == 2 ? 1 : 0);
        a.SetListBulletType(TaeListBulletType::lbtNumberPeriod);
        a.SetBulletTextIndent(10);
    }
    F.Format(*doc, 1000.0f);
    EXPECT_EQ(BulletTexts(F), "[1.][2.][1.][3.]");
    const PaeFormattedItemWin& bullet = F.FormattedBulletItems()[0];
    const PaeFormattedItemWin& text = F.GetFormattedEditItems()[0];
    EXPECT_TRUE(bullet->Data()->IsBullet);
    EXPECT_TRUE(bullet->GetNonEditItem());
    EXPECT_LT(bullet->GetLeft(), text->GetLeft());
    EXPECT_EQ(bullet->GetLineIndex(), text->GetLineIndex());
    EXPECT_FLOAT_EQ(bullet->GetLayoutOrigin().Y, text->GetLayoutOrigin().Y); // one baseline
    // the inner level is indented further
    const auto& items = F.GetFormattedEditItems();
    auto inner =
        std::find_if(items.begin(), items.end(), [](const auto& I) { return I->GetText() == u"inner"; });
    EXPECT_GT((*inner)->GetLeft(), text->GetLeft());
    // Bullets and editable pieces are separate sets, so their counts add up to that of all pieces.
    EXPECT_EQ(F.GetAllFormattedItems().size(), items.size() + F.FormattedBulletItems().size());
}

TEST_F(FormatterLists, CapitalisingKeepsOffsets) {
    auto doc = MakeDoc({{u"stra\u00DFe lord"}});
    F.SetTransforms(TaeFormatTransforms(TaeFormatTransform::ftCapAll));
    F.Format(*doc, 1000.0f);
    EXPECT_EQ(F.GetFormattedEditItems()[0]->GetText(),
              u"STRA\u00DFE"); // ß stays: SS would shift every offset
    // straße takes characters 1 to 6 and the space 7, so lord starts at 8. With SS in place of ß
    // it would start at 9 and no longer match the document.
    EXPECT_EQ(F.GetFormattedEditItems()[2]->GetOffsetInText(), 8);
    F.SetTransforms(TaeFormatTransforms(TaeFormatTransform::ftCapCertainWords));
    F.AssignCapWords(u"Lord");
    F.Format(*doc, 1000.0f);
    // In this mode only listed words are changed: lord becomes Lord and not LORD as under the
    // transform before.
    EXPECT_EQ(F.GetFormattedEditItems()[2]->GetText(), u"Lord");
}

TEST_F(FormatterLists, TagsNeverBreakInsideAndArePadded) {
    auto doc = std::make_unique<TaeTextData>();
    TaeTextAttributes a;
    a.SetFont(u"DejaVu Sans");
    a.SetSize(20);
    doc->AppendText(u"see ", &a);
    // The shown text contains a space, so the tag is cut into several pieces like ordinary words;
    // the checks below make sure that they still behave as one unit.
    doc->AppendImmutable(TaeTextRunImmutableType::itTagText, u"two words", u"{tag}", &a);
    doc->AppendText(u" end", &a);
    F.Format(*doc, 1000.0f);
    std::vector<PaeFormattedItemWin> tag;
    for (const auto& item : F.GetFormattedEditItems())
        if (item->GetImmutableType() == TaeTextRunImmutableType::itTagText)
            tag.push_back(item);
    ASSERT_GE(tag.size(), 2u);
    // Half the height is added at the outer edges of the tag: left of its first piece and right of
    // its last.
    EXPECT_FLOAT_EQ(tag.front()->GetPadding().Left, tag.front()->GetHeight() / 2);
    EXPECT_FLOAT_EQ(tag.back()->GetPadding().Right, tag.back()->GetHeight() / 2);
    // Starts at 1 because the rule is about places inside the tag, and the first piece borders on
    // the text before it.
    for (size_t i = 1; i < tag.size(); ++i)
        EXPECT_FALSE(tag[i]->Data()->CanBreak);
    // a box narrower than the tag still keeps it on one line
    F.Format(*doc, 10.0f);
    for (const auto& piece : tag)
        EXPECT_EQ(piece->GetLineIndex(), tag.front()->GetLineIndex());
}

// A tag that ends a paragraph stored without its mark: the mark laid out after it is a piece of
// its own, plain, one past the text.
TEST_F(FormatterLists, ATagEndingAParagraphLeavesItsMarkOut) {
    auto doc = std::make_unique<TaeTextData>();
    TaeTextAttributes a;
    a.SetFont(u"DejaVu Sans");
    a.SetSize(20);
    doc->AppendText(u"see ", &a);
    doc->AppendImmutable(TaeTextRunImmutableType::itTagText, u"two", u"{tag}", &a);
    // The stored mark is taken away so that the formatter has to lay out one that the document
    // does not hold.
    doc->Paragraph(0).RemoveParaSeparator();
    ASSERT_NE(doc->Paragraph(0).Text().back(), u'\u2029');
    F.Format(*doc, 1000.0f);
    const auto& items = F.GetFormattedEditItems();
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.back()->GetText(), u"\u2029");
    EXPECT_EQ(items.back()->GetImmutableType(), TaeTextRunImmutableType::itNone);
    // Offsets count from 1, so the length plus 1 is the first position after the stored text.
    EXPECT_EQ(items.back()->GetOffsetInText(), doc->TextLength() + 1);
    EXPECT_EQ(items[items.size() - 2]->GetImmutableType(), TaeTextRunImmutableType::itTagText);
}

TEST_F(FormatterLists, CircleHoldsCellsAndCentresItsText) {
    // a circle of radius 150 as a 64-gon
    TPolygon circle;
    // The loop runs to 64 inclusive, giving 65 points: each step is a 32nd of pi, so the last
    // point falls on the first and closes the ring. The centre is at 150, 150.
    for (int i = 0; i <= 64; ++i)
        circle.push_back({150 + 150 * static_cast<float>(std::cos(i * M_PI / 32)),
                          150 + 150 * static_cast<float>(std::sin(i * M_PI / 32))});
    auto wrap = std::make_shared<TktPolygonWrap>(TktPolygons{circle});
    auto doc = MakeDoc({{u"the quick brown fox jumps over the lazy dog"}});
    F.Format(*doc, wrap);
    ASSERT_GT(F.Lines().size(), 1u);
    for (const auto& line : F.Lines()) {
        // Lines must stay within the circle's extent of 0 to 300, with half a pixel allowed for
        // rounding.
        EXPECT_GE(line.Bounds.Left, -0.5f);
        EXPECT_LE(line.Bounds.Right, 300.5f);
    }
    EXPECT_FALSE(F.Overflowed());
    const float top = F.Lines().front().Bounds.Top;
    F.SetPolygonWrapVAlign(TaeVerticalAlign::fvaCenter);
    // The alignment takes effect in a new pass, which moves the lines down until their middle is
    // near the circle's centre at 150.
    F.Format(*doc, wrap);
    EXPECT_GT(F.Lines().front().Bounds.Top, top);
    const TRectF lines = F.GetLinesBounds();
    EXPECT_NEAR((lines.Top + lines.Bottom) / 2, 150, 20);
}

TEST(QuickMeasure, MeasuresOneLineUnlessWrapped) {
    UsePinnedFormatFonts();
    TaeQuickMeasure m;
    m.SetFontName(u"DejaVu Sans");
    m.SetFontSize(20);
    m.SetBold(false);
    EXPECT_EQ(m.Measurements(u"").Width, 0);
    EXPECT_EQ(m.Measurements(u"").Height, 0);
    // Without word wrap the line separator does not break, so both words are measured side by side
    // on one line.
    const TSizeF one = m.Measurements(u"one\u2028two");
    m.SetBold(true);
    // The bold text is wider but equally high, which shows that the change of weight reaches the
    // next measurement.
    const TSizeF bold = m.Measurements(u"one\u2028two");
    EXPECT_GT(bold.Width, one.Width);
    EXPECT_EQ(bold.Height, one.Height);
    m.SetBold(false);
    m.SetWordWrap(true);
    m.SetMaxWidth(1000);
    // 1000 pixels are ample for both words, so the separator alone makes the second line: twice
    // the height and less width than the two words side by side.
    const TSizeF two = m.Measurements(u"one\u2028two");
    EXPECT_NEAR(two.Height, 2 * one.Height, 1);
    EXPECT_LT(two.Width, one.Width);
}
