// Remeasuring one edited paragraph must lay out exactly what a full pass lays out.
#include "richtext/format/KT.AdvEditFormatterWin.h"

#include "base/core/KT.Utf8.h"
#include "richtext/format/tests/KT.FormatTestFonts.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

// Insert Text at Pos, or (Text empty) delete Count characters at Pos; positions are 1-based.
struct TEdit {
    int32_t Pos;
    std::u16string Text;
    int32_t Count = 0;
};

struct TCase {
    const char* Name;
    std::vector<TEdit> Edits;
};

// Four paragraphs: "alpha beta gamma delta" (1..22, mark 23), "Kyrie eleison, Christe
// eleison" in a second font (24..53, mark 54), "" (mark 55), "end" (56..58).
std::unique_ptr<TaeTextData> MakeSong() {
    auto doc = MakeDoc({{u"alpha beta gamma delta\u2029"},
                        {u"Kyrie eleison, Christe eleison\u2029", u"DejaVu Serif", 18, true},
                        {u"\u2029end"}});
    for (int32_t p = 0; p < doc->ParagraphCount(); ++p)
        doc->Paragraph(p).ParagraphAttributes().SetAlignment(TaeParagraphAlignment::aepaCenter);
    return doc;
}

// Everything a host reads of a layout: lines, pieces, carets at every position and clicks.
std::string Describe(TaeTextFormatterWin& F, const TaeTextData& Doc) {
    std::ostringstream o;
    o << "height " << F.GetFormatHeight() << " width " << F.GetMaxLineWidth() << '\n';
    for (const TaeFormattedLineInfo& l : F.Lines())
        o << "line " << l.FirstItem << '-' << l.LastItem << " p" << l.ParagraphIndex << ' ' << l.Bounds.Left
          << ',' << l.Bounds.Top << ',' << l.Bounds.Right << ',' << l.Bounds.Bottom << " b"
          << l.BaselineOffset << " soft" << l.SoftLineBreak << '\n';
    const auto order = [](const PaeFormattedItem& I) { return I ? I->GetItemOrder() : -1; };
    for (const PaeFormattedItemWin& i : F.GetFormattedEditItems())
        o << "item '" << KTStr::ToUTF8(i->GetText()) << "' @" << i->GetOffsetInText() << " p"
          << i->GetParagraphIndex() << ' ' << i->GetLeft() << ',' << i->GetTop() << " w" << i->GetWidth()
          << " first" << i->GetFirstInParagraph() << " line" << i->GetLineIndex() << " #" << i->GetItemOrder()
          << " real" << order(i->GetPrevRealItem()) << '/' << order(i->GetNextRealItem()) << " visible"
          << order(i->GetPrevVisibleItem()) << '/' << order(i->GetNextVisibleItem()) << " draw"
          << i->GetStartsDrawLineStyle() << i->GetEndsDrawLineStyle() << " hidden" << i->GetInvisible()
          << '\n';
    for (const PaeFormattedItemWin& b : F.FormattedBulletItems())
        o << "bullet '" << KTStr::ToUTF8(b->GetText()) << "' p" << b->GetParagraphIndex() << ' '
          << b->GetLeft() << ',' << b->GetTop() << " line" << b->GetLineIndex() << '\n';
    for (const TRectF& r : F.GetFormatCellsBounds())
        o << "cell " << r.Left << ',' << r.Top << ',' << r.Right << ',' << r.Bottom << '\n';
    o << "lines " << F.VisibleLineCount() << " tallest " << F.GetMaxLineHeight() << '\n';
    for (int32_t pos = 1; pos <= Doc.TextLength(); ++pos)
        for (bool after : {false, true}) {
            const TaeSelectionPoint p = F.GetSelectionPointFromSelectionPos({pos, after});
            const TPointF xy = F.GetXYFromSelectionPoint(p);
            o << "caret " << pos << after << " -> " << xy.X << ',' << xy.Y << '\n';
        }
    for (float y = -5; y < F.GetFormatHeight() + 10; y += 7)
        for (float x = -5; x < 260; x += 11) {
            const TaeSelectionPos p =
                F.GetSelectionPosFromSelectionPoint(F.GetSelectionPointFromXY(x, y, true));
            o << "hit " << x << ',' << y << " -> " << p.TextPos << p.AfterChar << '\n';
        }
    return o.str();
}

void Apply(TaeTextData& Doc, const TEdit& E) {
    if (E.Text.empty())
        Doc.DeleteText(E.Pos, E.Count, false);
    else
        Doc.InsertText(E.Text, E.Pos, true, nullptr);
}

class ReformatParagraph : public ::testing::TestWithParam<TCase> {
protected:
    void SetUp() override { UsePinnedFormatFonts(); }
};

} // namespace

TEST_P(ReformatParagraph, EqualsAFullPass) {
    const TCase& c = GetParam();
    auto doc = MakeSong();
    TaeTextFormatterWin incremental;
    incremental.Format(*doc, 240.0f);
    for (const TEdit& e : c.Edits) {
        const int32_t para = doc->ParagraphAtCharIndex(e.Pos);
        const int32_t other = para == 0 ? 1 : 0;
        const PaeFormattedItem kept = incremental.CreateParaFormattedItems(other).front();
        const int32_t paragraphs = doc->ParagraphCount();
        Apply(*doc, e);
        ASSERT_EQ(doc->ParagraphCount(), paragraphs) << "an edit inside one paragraph";
        incremental.ReformatParagraph(*doc, para);
        // the untouched paragraphs keep their pieces: the pass was not a full one
        EXPECT_EQ(incremental.CreateParaFormattedItems(other).front(), kept);
    }
    TaeTextFormatterWin full;
    full.Format(*doc, 240.0f);
    EXPECT_EQ(Describe(incremental, *doc), Describe(full, *doc));
}

INSTANTIATE_TEST_SUITE_P(
    Edits, ReformatParagraph,
    ::testing::Values(
        TCase{"OneCharInTheMiddle", {{30, u"x"}}}, TCase{"AtTheStartOfTheFirstParagraph", {{1, u"Q"}}},
        TCase{"AtTheEndOfAParagraph", {{23, u"!"}}},
        TCase{"DeleteTheLastCharacterOfAParagraph", {{53, u"", 1}}},
        TCase{"DeleteTheFirstCharacterOfAParagraph", {{24, u"", 1}}},
        TCase{"MoreLines", {{12, u"and a rather long stretch of words here "}}},
        TCase{"FewerLines", {{6, u"", 17}}}, TCase{"EmptiedParagraph", {{56, u"", 3}}},
        TCase{"TypingIntoAnEmptyParagraph", {{55, u"new"}}},
        TCase{"TheEndOfTheLastParagraph", {{59, u"ing"}}},
        TCase{"LineBreakTypedThenTextAfterIt", {{12, u"\u2028"}, {14, u"more"}, {12, u"", 1}}},
        TCase{"TypedWordThenBackspaces",
              {{30, u"a"}, {31, u"b"}, {32, u" "}, {33, u"c"}, {33, u"", 1}, {1, u"Z"}, {2, u"", 1}}},
        TCase{"ShrinkThenGrowTwoParagraphs", {{24, u"", 15}, {1, u"a long new start of it all "}}}),
    [](const ::testing::TestParamInfo<TCase>& I) { return std::string(I.param.Name); });

// Margins around the edited paragraph, an underline across its lines, a right-to-left paragraph
// and a bullet after it: the lines after the edit move, their bullets with them.
std::unique_ptr<TaeTextData> MakeRichSong() {
    auto doc = MakeDoc({{u"one two three four five six seven eight\u2029"},
                        {u"alpha beta gamma delta epsilon zeta eta theta\u2029", u"DejaVu Serif", 18},
                        {u"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd abc \u05d8\u05d5\u05d1 "
                         u"\u05de\u05d0\u05d3 \u05de\u05d0\u05d3\u2029"},
                        {u"a bulleted item of text\u2029"},
                        {u"tail words here"}});
    for (int32_t p = 0; p < doc->ParagraphCount(); ++p)
        doc->Paragraph(p).ParagraphAttributes().SetAlignment(TaeParagraphAlignment::aepaCenter);
    TaeParagraphAttributes& middle = doc->Paragraph(1).ParagraphAttributes();
    middle.SetMarginTop(12);
    middle.SetMarginBottom(7);
    middle.SetMarginLeft(9);
    doc->Paragraph(2).ParagraphAttributes().SetAlignment(TaeParagraphAlignment::aepaRight);
    doc->Paragraph(3).ParagraphAttributes().SetListBulletType(TaeListBulletType::lbtBullet);
    doc->Paragraph(3).ParagraphAttributes().SetListLevel(0);
    for (TaeTextAttributes* a : doc->AttributeModificationRunArray(51, 20))
        a->SetUnderline(true);
    return doc;
}

class ReformatParagraphLines : public ::testing::TestWithParam<TCase> {
protected:
    void SetUp() override { UsePinnedFormatFonts(); }
};

TEST_P(ReformatParagraphLines, EqualsAFullPass) {
    const TCase& c = GetParam();
    auto doc = MakeRichSong();
    TaeTextFormatterWin incremental;
    incremental.Format(*doc, 200.0f);
    for (const TEdit& e : c.Edits) {
        const int32_t para = doc->ParagraphAtCharIndex(e.Pos);
        Apply(*doc, e);
        incremental.ReformatParagraph(*doc, para);
        TaeTextFormatterWin full;
        full.Format(*doc, 200.0f);
        EXPECT_EQ(Describe(incremental, *doc), Describe(full, *doc));
    }
}

// Positions: paragraph 1 is 41..87, paragraph 2 89..., the underline 51..70.
INSTANTIATE_TEST_SUITE_P(
    Edits, ReformatParagraphLines,
    ::testing::Values(
        TCase{"SameLines", {{45, u"x"}}},
        TCase{"MoreLines", {{45, u"a long stretch of words that wraps again and again "}}},
        TCase{"FewerLines", {{42, u"", 30}}}, TCase{"InsideTheUnderline", {{60, u"uu"}}},
        TCase{"RightToLeft", {{92, u"\u05d0\u05d1 "}, {92, u"", 3}}},
        TCase{"SoftLineBreak", {{50, u"\u2028"}, {52, u"more"}, {50, u"", 1}}},
        TCase{"AWordWiderThanTheBox", {{45, u"Supercalifragilisticexpialidocious"}, {45, u"", 34}}},
        TCase{"BulletedParagraphAfterGrowingOnes", {{45, u"more words "}, {100, u"x y z "}, {45, u"", 11}}}),
    [](const ::testing::TestParamInfo<TCase>& I) { return std::string(I.param.Name); });

TEST(ReformatParagraphFallback, WhatItCannotVouchForTakesTheFullPass) {
    UsePinnedFormatFonts();
    auto doc = MakeSong();
    TaeTextFormatterWin f;
    // never formatted, another paragraph count, a paragraph out of range
    f.ReformatParagraph(*doc, 0);
    EXPECT_TRUE(f.Formatted());
    doc->SplitParagraphAtCharIndex(5, false);
    f.ReformatParagraph(*doc, 0);
    f.ReformatParagraph(*doc, 99);
    TaeTextFormatterWin full;
    full.Format(*doc, f.FormatWidth());
    EXPECT_EQ(Describe(f, *doc), Describe(full, *doc));
    // a paragraph with a bullet: its emptiness decides whether the bullet shows
    doc->Paragraph(3).ParagraphAttributes().SetListBulletType(TaeListBulletType::lbtBullet);
    f.Format(*doc, 240.0f);
    doc->InsertText(u"x", doc->CharIndexForParagraph(3), true, nullptr);
    f.ReformatParagraph(*doc, 3);
    full.Format(*doc, 240.0f);
    EXPECT_EQ(Describe(f, *doc), Describe(full, *doc));
}
