/*
 * Follows text through the formatter from cutting to finished lines. Paragraphs are cut into
 * pieces at words, spaces, separators and attribute changes; the pieces are shaped, with fallback
 * faces where glyphs are missing, and then placed on lines, in a polygon if one is given. Tests
 * often format twice: a first pass supplies real piece widths, from which the box for the second
 * is computed, so the expected break does not depend on font metrics. Another Format can replace
 * the pieces, so glyphs and advances needed later are copied out first. ReformatWidth, in
 * contrast, lays out the same pieces again.
 */
#include "richtext/format/KT.AdvEditFormatterWin.h"

#include "base/core/KT.Utf8.h"
#include "richtext/format/tests/KT.FormatTestFonts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class FormatterWin : public ::testing::Test {
protected:
    void SetUp() override { UsePinnedFormatFonts(); }
    const std::vector<PaeFormattedItemWin>& Items() const { return F.GetFormattedEditItems(); }
    TaeTextFormatterWin F;
};

// The pieces' texts, the paragraph mark shown as "|" and the line separator as "/".
std::string Pieces(const std::vector<PaeFormattedItemWin>& Items) {
    std::string s;
    for (const auto& p : Items) {
        // Works on a copy, so the marks are replaced in the printed text and not in the piece.
        std::u16string t = p->GetText();
        for (auto& c : t)
            c = c == u'\u2029' ? u'|' : c == u'\u2028' ? u'/' : c;
        s += "[" + KTStr::ToUTF8(t) + "]";
    }
    return s;
}

void SetAlignment(TaeTextData& D, TaeParagraphAlignment A) {
    // This changes the document only; a layout made before has to be formatted again to show it.
    for (int32_t p = 0; p < D.ParagraphCount(); ++p)
        D.Paragraph(p).ParagraphAttributes().SetAlignment(A);
}

// Each character of the document lies in exactly one piece, in order.
void ExpectEveryCharacterOnce(const TaeTextFormatterWin& F, const TaeTextData& D) {
    // Offsets count from 1 and the mark is a character too. For "a b" the pieces start at 1, 2, 3
    // and 4, which leaves next at 5, the text length of 4 plus 1. A gap or an overlap fails at the
    // first piece after it.
    int32_t next = 1;
    for (const auto& p : F.GetFormattedEditItems()) {
        EXPECT_EQ(p->GetOffsetInText(), next) << KTStr::ToUTF8(p->GetText());
        next += static_cast<int32_t>(p->GetText().size());
    }
    EXPECT_EQ(next, D.TextLength() + 1);
}

} // namespace

TEST_F(FormatterWin, CutsParagraphsIntoPieces) {
    // Punctuation stays with its word, a space is a piece of its own, and so is the line
    // separator. A paragraph that is empty or holds a single space comes down to its mark.
    struct Case {
        std::u16string Text;
        std::string Pieces;
    } cases[] = {
        {u"Hello world", "[Hello][ ][world][|]"}, {u"", "[|]"}, {u" ", "[|]"}, {u"a, b.", "[a,][ ][b.][|]"},
        {u"one\u2028two", "[one][/][two][|]"},
    };
    for (const Case& c : cases) {
        auto doc = MakeDoc({{c.Text}});
        F.Format(*doc, 300.0f);
        EXPECT_EQ(Pieces(Items()), c.Pieces) << KTStr::ToUTF8(c.Text);
        // The two documents reduced to their mark are left out, because a piece for the mark alone
        // does not account for a dropped space.
        if (!c.Text.empty() && c.Text != u" ")
            ExpectEveryCharacterOnce(F, *doc);
    }
}

TEST_F(FormatterWin, EmptyParagraphsMakeOneMarkPiece) {
    for (std::u16string text : {u"", u" "}) {
        auto doc = MakeDoc({{text}});
        F.Format(*doc, 300.0f);
        ASSERT_EQ(Items().size(), 1u);
        // A paragraph with one space is treated as empty, so the caret still has exactly one piece
        // to stand on.
        EXPECT_TRUE(Items()[0]->GetEmptyParagraph());
        EXPECT_EQ(Items()[0]->GetText(), u"\u2029");
    }
}

TEST_F(FormatterWin, LongWordIsCutAt200Characters) {
    auto doc = MakeDoc({{std::u16string(450, u'x')}});
    F.Format(*doc, 300.0f);
    ASSERT_EQ(Items().size(), 4u); // 200, 200, 50 and the mark
    EXPECT_EQ(Items()[0]->GetText().size(), 200u);
    EXPECT_EQ(Items()[1]->GetText().size(), 200u);
    EXPECT_EQ(Items()[2]->GetText().size(), 50u);
    EXPECT_TRUE(Items()[0]->Data()->CanBreak);
    EXPECT_TRUE(Items()[1]->Data()->CanBreak);
    EXPECT_FALSE(Items()[2]->Data()->CanBreak); // no break opportunity inside the word
    ExpectEveryCharacterOnce(F, *doc);
}

TEST_F(FormatterWin, ForcedCutKeepsClustersWhole) {
    // 199 letters then e + combining acute: the cut may not fall between the two
    auto doc = MakeDoc({{std::u16string(199, u'x') + u"e\u0301" + std::u16string(10, u'x')}});
    F.Format(*doc, 300.0f);
    // The limit of 200 characters would fall after the e, which is character 200, and leave its
    // accent, 201, in the next piece. The cut moves back in front of the e instead.
    EXPECT_EQ(Items()[0]->GetText().size(), 199u);
    ExpectEveryCharacterOnce(F, *doc);
}

TEST_F(FormatterWin, HiddenRunsMakeNoPiecesInWYSIWYGOnly) {
    auto doc = MakeDoc({{u"seen "}, {u"hidden", u"DejaVu Sans", 20, true}});
    // Hidden is a flag on the run and not an attribute, so the text stays in the document and only
    // the layout leaves it out.
    doc->Paragraph(0).RunPtr(1)->WYSIWYGHidden = true;
    F.Format(*doc, 300.0f);
    EXPECT_EQ(Pieces(Items()), "[seen][ ]"); // the mark belongs to the hidden run
    // In plain text mode the flag is ignored, and the hidden word and the mark it carries appear
    // again.
    F.SetFormatMode(TaeFormatMode::fmPlainText);
    F.Format(*doc, 300.0f);
    EXPECT_EQ(Pieces(Items()), "[seen][ ][hidden][|]");
}

TEST_F(FormatterWin, WordWrapAndLineSeparator) {
    auto doc = MakeDoc({{u"one two\u2028three four"}});
    F.Format(*doc, 2000.0f);
    ASSERT_EQ(F.Lines().size(), 2u);
    // The flag sits on the line that follows the separator, not on the one that ends with it.
    EXPECT_TRUE(F.Lines()[1].SoftLineBreak);
    // Without word wrap neither the ten pixels of width nor the separator breaks the line.
    F.SetWordWrap(false);
    F.Format(*doc, 10.0f);
    EXPECT_EQ(F.Lines().size(), 1u);
}

TEST_F(FormatterWin, SpacesHangAtTheWrapPoint) {
    auto doc = MakeDoc({{u"aaaa     bbbb"}});
    F.Format(*doc, 10.0f);
    // The pass before only serves to measure aaaa. The argument is worked out before this Format
    // starts, so it uses that width; 2 pixels more are too few for the bbbb that follows the
    // spaces.
    F.Format(*doc, Items()[0]->GetWidth() + 2);
    ASSERT_EQ(F.Lines().size(), 2u);
    const auto& first = F.Lines()[0];
    // The five spaces hang past the edge: they belong to the first line but are not counted in its
    // width, so they cannot push anything down.
    EXPECT_EQ(first.HorizontalPixelsUsed, Items()[0]->GetWidth());
    for (int32_t k = first.FirstItem + 1; k <= first.LastItem; ++k)
        EXPECT_TRUE(Items()[k]->GetNoRenderEndingWhitespace());
    EXPECT_EQ(Items()[first.LastItem + 1]->GetText(), u"bbbb");
}

TEST_F(FormatterWin, ParagraphGapIsTheLargerMarginOrANegativeTopAdded) {
    // Margins do not add up: 10 below and 25 above give 25, not 35. A negative top margin is the
    // exception and is added, so 10 and -5 give 5.
    struct Case {
        float Bottom, Top, Gap;
    } cases[] = {{10, 25, 25}, {25, 10, 25}, {10, -5, 5}};
    for (const Case& c : cases) {
        auto doc = MakeDoc({{u"one\u2029two"}});
        doc->Paragraph(0).ParagraphAttributes().SetMarginBottom(c.Bottom);
        doc->Paragraph(1).ParagraphAttributes().SetMarginTop(c.Top);
        F.Format(*doc, 300.0f);
        ASSERT_EQ(F.Lines().size(), 2u);
        EXPECT_FLOAT_EQ(F.Lines()[1].Bounds.Top - F.Lines()[0].Bounds.Bottom, c.Gap)
            << c.Bottom << " " << c.Top;
    }
}

TEST_F(FormatterWin, CentredParagraphBalancesItsLines) {
    auto doc = MakeDoc({{u"word word word word"}});
    SetAlignment(*doc, TaeParagraphAlignment::aepaCenter);
    F.Format(*doc, 2000.0f);
    const float word = Items()[0]->GetWidth(), space = Items()[1]->GetWidth();
    // Four words would need four word widths and three spaces, more than this by a whole word and
    // a space less one pixel.
    const float width = 3 * word + 2 * space + 1; // three words fit, four do not
    // The plain filling of lines comes first, for comparison: it puts three words on the first
    // line and leaves one for the second.
    F.SetOptimalVisualWrapping(false);
    F.Format(*doc, width);
    ASSERT_EQ(F.Lines().size(), 2u);
    EXPECT_EQ(F.Lines()[0].LastItem - F.Lines()[0].FirstItem, 5); // three words and their spaces
    F.SetOptimalVisualWrapping(true);
    F.Format(*doc, width);
    ASSERT_EQ(F.Lines().size(), 2u);
    // Balancing keeps the number of lines but moves a word down, so both lines hold two words and
    // one space.
    EXPECT_FLOAT_EQ(F.Lines()[0].HorizontalPixelsUsed, F.Lines()[1].HorizontalPixelsUsed);
    EXPECT_FLOAT_EQ(F.Lines()[0].HorizontalPixelsUsed, 2 * word + space);
}

TEST_F(FormatterWin, RightToLeftRunsDisplayInVisualOrder) {
    // Latin, then two Hebrew words, then Latin
    auto doc = MakeDoc({{u"abc \u05D0\u05D1 \u05D2\u05D3 xyz"}});
    SetAlignment(*doc, TaeParagraphAlignment::aepaLeft);
    F.Format(*doc, 2000.0f);
    // The list of pieces follows the order of the text. Only the positions show the reversal, so
    // neighbours in the list need not be neighbours on screen.
    ASSERT_EQ(Pieces(Items()), "[abc][ ][\u05D0\u05D1][ ][\u05D2\u05D3][ ][xyz][|]");
    const PaeFormattedItemWin alefBet = Items()[2], gimelDalet = Items()[4];
    EXPECT_TRUE(alefBet->Data()->ScriptAnalysis.RTL());
    EXPECT_GT(alefBet->GetLeft(), gimelDalet->GetLeft()); // the first Hebrew word is shown right
    // The item order goes with the text as well: the first Hebrew word comes earlier although it
    // stands further right.
    EXPECT_LT(alefBet->GetItemOrder(), gimelDalet->GetItemOrder());
    EXPECT_EQ(alefBet->Data()->OverrideFont, u""); // DejaVu Sans has Hebrew
}

// A character no face shows (U+05EF) keeps its piece's run right to left, and every later word
// of the run keeps the glyph order it has without that character.
TEST_F(FormatterWin, AnUnshowableCharacterKeepsItsRunRightToLeft) {
    // Formats the text and returns the glyphs of the first piece that reads exactly Word, after
    // checking that it runs right to left. The glyphs are returned by value, since the next call
    // formats again.
    auto glyphsOf = [&](const std::u16string& Text, const std::u16string& Word) {
        auto doc = MakeDoc({{Text}});
        F.Format(*doc, 2000.0f);
        for (const auto& item : Items())
            if (item->GetText() == Word) {
                EXPECT_TRUE(item->Data()->ScriptAnalysis.RTL()) << KTStr::ToUTF8(Word);
                return item->Data()->Glyphs;
            }
        // A lambda that returns a value cannot use a fatal assertion, so the failure is recorded
        // and an empty list returned.
        ADD_FAILURE() << "no piece " << KTStr::ToUTF8(Word);
        return std::vector<uint16_t>{};
    };
    const std::u16string later = u"\u05D2\u05D3\u05D4";
    const std::vector<uint16_t> plain = glyphsOf(u"\u05D0\u05D1 " + later, later);
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_EQ(glyphsOf(u"\u05D0\u05EF\u05D1 " + later, later), plain);
    // Called only for the check inside it: the piece that contains the unshowable character must
    // be right to left too.
    glyphsOf(u"\u05D0\u05EF\u05D1 " + later, u"\u05D0\u05EF\u05D1");
}

// Runs that differ only in colour or underline, in one word of one face.
std::unique_ptr<TaeTextData> MarkedDoc(std::initializer_list<std::pair<std::u16string, bool>> Runs,
                                       const std::u16string& Font, bool Underline) {
    auto doc = std::make_unique<TaeTextData>();
    doc->Clear();
    for (const auto& [text, marked] : Runs) {
        TaeTextAttributes a;
        a.SetFont(Font);
        a.SetSize(40);
        a.SetBold(false);
        // One flag picks the kind of mark for the whole document. Font, size and weight stay equal
        // in all runs, so they share one face and can be shaped together.
        if (marked)
            Underline ? a.SetUnderline(true) : a.SetColor(0x0000FF);
        doc->AppendText(text, &a);
    }
    doc->AddWYSIWYGParagraphIfNeeded();
    return doc;
}

// A colour or an underline inside a word keeps the word's joining and kerning: its pieces hold
// the glyphs and advances of the word shaped whole.
TEST_F(FormatterWin, AnAttributeChangeInsideAWordKeepsJoiningAndKerning) {
    struct Case {
        std::initializer_list<std::pair<std::u16string, bool>> Runs;
        std::u16string Font;
        bool Underline;
    } cases[] = {
        {{{u"\u0627\u0644", false}, {u"\u0633", true}, {u"\u0644\u0627\u0645", false}},
         u"Noto Sans Arabic",
         false},
        {{{u"\u0628", true}, {u"\u0628\u0628", false}}, u"Noto Sans Arabic", true},
        {{{u"T", true}, {u"o", false}}, u"DejaVu Sans", false},
        {{{u"A", false}, {u"V", true}, {u"A", false}}, u"DejaVu Sans", true},
    };
    for (const Case& c : cases) {
        std::u16string word;
        for (const auto& run : c.Runs)
            word += run.first;
        auto whole = MakeDoc({{word, c.Font, 40}});
        F.Format(*whole, 2000.0f);
        // These are copies, because the same formatter lays out the marked document next and its
        // pieces then take the place of these.
        const std::vector<uint16_t> glyphs = Items()[0]->Data()->Glyphs;
        const std::vector<int32_t> advances = Items()[0]->Data()->AdvanceWidths;
        ASSERT_EQ(Items()[0]->GetText(), word);
        auto doc = MarkedDoc(c.Runs, c.Font, c.Underline);
        F.Format(*doc, 2000.0f);
        // Each run gives one piece, and the paragraph mark is the additional one.
        ASSERT_EQ(Items().size(), c.Runs.size() + 1) << KTStr::ToUTF8(word);
        // pieces in visual order: right to left for Arabic
        std::vector<PaeFormattedItemWin> pieces(Items().begin(), Items().end() - 1);
        if (pieces.front()->Data()->ScriptAnalysis.RTL())
            std::reverse(pieces.begin(), pieces.end());
        // Glyphs are kept from left to right as they are drawn, so in an Arabic word the last
        // piece supplies the first glyphs. Reversing the pieces lets the joined list line up with
        // the word shaped whole.
        std::vector<uint16_t> joined;
        std::vector<int32_t> joinedAdvances;
        for (const auto& p : pieces) {
            const TaeFormatterItemData& d = *p->Data();
            joined.insert(joined.end(), d.Glyphs.begin(), d.Glyphs.end());
            // AdvanceWidths has one entry more than there are glyphs. It is dropped from each
            // piece, and from the whole word in the comparison below, or extra entries would stand
            // between the letters.
            joinedAdvances.insert(joinedAdvances.end(), d.AdvanceWidths.begin(), d.AdvanceWidths.end() - 1);
        }
        EXPECT_EQ(joined, glyphs) << KTStr::ToUTF8(word);
        EXPECT_EQ(joinedAdvances, std::vector<int32_t>(advances.begin(), advances.end() - 1))
            << KTStr::ToUTF8(word);
    }
    // the Latin words kern: apart their letters are wider
    TaeShapeResult t, o, to;
    // Asks the face directly, without the formatter, whether To is narrower than T and o apart. If
    // the font did not kern this pair, the Latin case with it above would pass without proving
    // anything.
    auto face = TaeShapingFont::Get(u"DejaVu Sans", false, false, 40, 96);
    face->Shape(u"T", {}, t);
    face->Shape(u"o", {}, o);
    face->Shape(u"To", {}, to);
    EXPECT_LT(to.ABC.Total(), t.ABC.Total() + o.ABC.Total());
}

// A colour change inside a mandatory ligature keeps the ligature: lam-alef stays one glyph, drawn
// in the lam's colour, whichever of the two letters is coloured.
TEST_F(FormatterWin, AColourChangeInsideLamAlefKeepsTheLigature) {
    auto whole = MakeDoc({{u"\u0628\u0644\u0627", u"Noto Sans Arabic", 40}});
    F.Format(*whole, 2000.0f);
    const std::vector<uint16_t> glyphs = Items()[0]->Data()->Glyphs;
    ASSERT_EQ(glyphs.size(), 2u); // beh, lam-alef
    // In the first pair the lam is coloured, in the second the alef. Either way the change of
    // colour falls between the two letters of the ligature.
    const std::pair<bool, bool> marks[] = {{true, false}, {false, true}};
    for (const auto& [lam, alef] : marks) {
        auto doc =
            MarkedDoc({{u"\u0628", false}, {u"\u0644", lam}, {u"\u0627", alef}}, u"Noto Sans Arabic", false);
        F.Format(*doc, 2000.0f);
        // The last piece is the paragraph mark and has no part in the word.
        std::vector<PaeFormattedItemWin> pieces(Items().begin(), Items().end() - 1);
        if (pieces.front()->Data()->ScriptAnalysis.RTL())
            std::reverse(pieces.begin(), pieces.end());
        std::vector<uint16_t> joined;
        for (const auto& p : pieces)
            joined.insert(joined.end(), p->Data()->Glyphs.begin(), p->Data()->Glyphs.end());
        EXPECT_EQ(joined, glyphs) << lam;
        // A single glyph cannot be divided between two pieces, so the piece that holds the lam
        // must hold the alef as well, in spite of the change of colour.
        for (const auto& p : pieces)
            if (p->GetText().find(u'\u0644') != std::u16string::npos)
                EXPECT_EQ(p->GetText().find(u'\u0627') != std::u16string::npos, true);
    }
}

// A change of face inside a word still joins: the neighbours are context.
TEST_F(FormatterWin, AFaceChangeInsideAnArabicWordStillJoins) {
    auto whole = MakeDoc({{u"\u0628\u0628\u0628", u"Noto Sans Arabic", 40}});
    F.Format(*whole, 2000.0f);
    // Of three joined letters the middle one has index 1 whichever way the glyphs are ordered, so
    // no reversal is needed here.
    const uint16_t middle = Items()[0]->Data()->Glyphs[1];
    // The different size in the middle means that the three runs cannot be shaped as one. A glyph
    // number does not depend on the size, so the middle piece can be compared with the whole word:
    // it keeps its joined form only if it sees its neighbours.
    auto doc = MakeDoc({{u"\u0628", u"Noto Sans Arabic", 40},
                        {u"\u0628", u"Noto Sans Arabic", 60},
                        {u"\u0628", u"Noto Sans Arabic", 40}});
    F.Format(*doc, 2000.0f);
    ASSERT_EQ(Items().size(), 4u);
    ASSERT_EQ(Items()[1]->Data()->Glyphs.size(), 1u);
    EXPECT_EQ(Items()[1]->Data()->Glyphs[0], middle);
}

// A line broken at a soft hyphen ends with a hyphen, drawn and counted in the line's width; where
// the word part and its hyphen do not fit, the part goes down; elsewhere the hyphen is not shown.
TEST_F(FormatterWin, ALineBrokenAtASoftHyphenShowsAndCountsItsHyphen) {
    auto doc = MakeDoc({{u"xx bbb\u00ADc"}});
    SetAlignment(*doc, TaeParagraphAlignment::aepaLeft);
    F.Format(*doc, 2000.0f);
    ASSERT_EQ(Pieces(Items()), "[xx][ ][bbb\u00AD][c][|]");
    // Taken while everything fits on one line, so the width of the part does not include a hyphen
    // yet.
    const float before = Items()[0]->GetWidth() + Items()[1]->GetWidth(), part = Items()[2]->GetWidth();
    // A copy from the state without a hyphen; later passes change the piece's own record, and the
    // hidden glyph is compared with this one at the end.
    const TaeSoftHyphen soft = Items()[2]->Data()->SoftHyphen;
    ASSERT_GE(soft.Glyph, 0);
    EXPECT_FALSE(soft.Shown);
    auto face = TaeShapingFont::Get(u"DejaVu Sans", false, false, 20, 96);
    TaeShapeResult hyphen;
    ASSERT_TRUE(face->Shape(u"-", {}, hyphen));
    // The expected hyphen is measured from the same face, size and density as the text, so the
    // sums below are exact and not estimates.
    const float h = static_cast<float>(hyphen.AdvanceWidths[0]);
    ASSERT_GT(h, 0);

    // room for the part and its hyphen: the line ends there, with the hyphen
    F.Format(*doc, before + part + h);
    ASSERT_EQ(F.Lines().size(), 2u);
    // Piece 2 is bbb with its soft hyphen, so only the c goes to the second line.
    EXPECT_EQ(F.Lines()[0].LastItem, 2);
    const TaeFormatterItemData& d = *Items()[2]->Data();
    EXPECT_TRUE(d.SoftHyphen.Shown);
    // Showing the hyphen swaps one glyph in place: the entry at the soft hyphen's index now holds
    // the face's real hyphen, and the number of glyphs stays the same.
    EXPECT_EQ(d.Glyphs[soft.Glyph], hyphen.Glyphs[0]);
    EXPECT_FLOAT_EQ(Items()[2]->GetWidth(), part + h);
    EXPECT_FLOAT_EQ(F.Lines()[0].HorizontalPixelsUsed, before + part + h);
    TAggPathList paths;
    std::dynamic_pointer_cast<IaeFormattedItemVectorAGG>(Items()[2])->CopyRunGlyphPathsAgg(paths, false);
    ASSERT_EQ(paths.size(), d.Glyphs.size());
    // The outline has to follow the swap too, otherwise the line would keep room for a hyphen that
    // is not drawn.
    EXPECT_GT(paths[soft.Glyph]->total_vertices(), 0u);

    // a pixel less: the part no longer fits with its hyphen and starts the next line
    F.Format(*doc, before + part + h - 1);
    ASSERT_EQ(F.Lines().size(), 2u);
    // bbb alone would still fit here, but not with the hyphen it needs at a break. The line
    // therefore ends at piece 1, the space, and the part moves down without a hyphen.
    EXPECT_EQ(F.Lines()[0].LastItem, 1);
    EXPECT_FALSE(Items()[2]->Data()->SoftHyphen.Shown);
    EXPECT_FLOAT_EQ(Items()[2]->GetWidth(), part);

    // the same pieces laid out again: one line, the hyphen hidden and its width given back
    F.Format(*doc, before + part + h);
    ASSERT_TRUE(Items()[2]->Data()->SoftHyphen.Shown);
    // Reformatting uses the pieces as the last pass left them, so the hyphen shown there must be
    // taken back, both its glyph and its width. Without that, bbb would keep a hyphen in the
    // middle of the line.
    F.ReformatWidth(2000.0f);
    ASSERT_EQ(F.Lines().size(), 1u);
    EXPECT_FALSE(Items()[2]->Data()->SoftHyphen.Shown);
    EXPECT_EQ(Items()[2]->Data()->Glyphs[soft.Glyph], soft.HiddenGlyph);
    EXPECT_FLOAT_EQ(Items()[2]->GetWidth(), part);
    // balanced centred lines end with the hyphen where they break at it
    SetAlignment(*doc, TaeParagraphAlignment::aepaCenter);
    F.SetOptimalVisualWrapping(true);
    F.Format(*doc, before + part + h);
    ASSERT_EQ(F.Lines().size(), 2u);
    // Balancing may choose the space or the soft hyphen as the break, so the check ties the hyphen
    // to the break and not to one expected place.
    EXPECT_EQ(Items()[2]->Data()->SoftHyphen.Shown, F.Lines()[0].LastItem == 2);
}

TEST_F(FormatterWin, MissingGlyphsComeFromAFallbackFace) {
    auto doc = MakeDoc({{u"\u0915\u093F \U0001D400"}}); // Devanagari ki (a vowel sign), mathematical bold A
    F.Format(*doc, 2000.0f);
    ASSERT_GE(Items().size(), 3u);
    // DejaVu Sans has no Devanagari, so the syllable as a whole is taken from one fallback face.
    // It needs at least two glyphs, one for the consonant and one for the vowel sign.
    const TaeFormatterItemData& ki = *Items()[0]->Data();
    EXPECT_EQ(ki.OverrideFont, u"Noto Sans Devanagari");
    EXPECT_GE(ki.GlyphCount, 2);
    // Glyph 0 is the box a font draws for a missing character, so a zero would mean that the
    // fallback did not cover the text.
    for (uint16_t g : ki.Glyphs)
        EXPECT_NE(g, 0);
    EXPECT_EQ(Items()[2]->Data()->OverrideFont, u"Noto Sans Math");
    // the outlines come from the fallback face
    auto vector = std::dynamic_pointer_cast<IaeFormattedItemVectorAGG>(Items()[0]);
    TAggPathList paths;
    vector->CopyRunGlyphPathsAgg(paths, false);
    ASSERT_EQ(paths.size(), ki.Glyphs.size());
    for (const auto& p : paths)
        EXPECT_GT(p->total_vertices(), 0u);
}

// Emoji in song texts come from the outline emoji face the install script brings (the default
// fallback of their blocks), not as missing-glyph boxes.
TEST_F(FormatterWin, EmojiComeFromTheOutlineEmojiFace) {
    // Being static, the font file is added once in a process, even if the test is repeated.
    static const bool added = FcConfigAppFontAddFile(
        UsePinnedFonts(),
        reinterpret_cast<const FcChar8*>("/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf"));
    ASSERT_TRUE(added) << "fonts-symbola is not installed";
    auto doc = MakeDoc({{u"Joy \U0001F525 \U0001F64F \U0001F30D \U0001F680"}});
    F.Format(*doc, 2000.0f);
    int32_t emoji = 0;
    for (const auto& item : Items()) {
        const TaeFormatterItemData& d = *item->Data();
        // These emoji lie above U+FFFF and take two UTF-16 units each. No other piece here has
        // that length: Joy has three, the spaces and the mark one.
        if (d.Text.size() != 2)
            continue;
        ++emoji;
        EXPECT_EQ(d.OverrideFont, u"Symbola") << KTStr::ToUTF8(d.Text);
        ASSERT_EQ(d.Glyphs.size(), 1u);
        EXPECT_NE(d.Glyphs[0], 0);
        TAggPathList paths;
        std::dynamic_pointer_cast<IaeFormattedItemVectorAGG>(item)->CopyRunGlyphPathsAgg(paths, false);
        ASSERT_EQ(paths.size(), 1u);
        EXPECT_GT(paths[0]->total_vertices(), 0u);
    }
    // Without this count the test would pass if the loop had skipped every piece.
    EXPECT_EQ(emoji, 4);
}

TEST_F(FormatterWin, AMarksOutlineSitsAboveItsBase) {
    auto doc = MakeDoc({{u"\u0915\u0947"}}); // ka + vowel sign e, drawn above the base
    F.Format(*doc, 2000.0f);
    auto vector = std::dynamic_pointer_cast<IaeFormattedItemVectorFMX>(Items()[0]);
    std::vector<std::unique_ptr<TPathData>> paths;
    vector->CopyRunGlyphPathsFMX(paths, false);
    ASSERT_EQ(paths.size(), 2u);
    auto topOf = [](const TPathData& P) {
        // y grows downwards, so the top of an outline is its smallest y, searched from a start
        // value larger than any coordinate here.
        float top = 1e9f;
        for (const auto& pt : P.Points())
            top = std::min(top, pt.Point.Y);
        return top;
    };
    EXPECT_LT(topOf(*paths[1]), topOf(*paths[0])); // y grows downwards
}

TEST_F(FormatterWin, OverflowStacksLinesBelowThePolygonBox) {
    // A box of two lines holding six: the overflow starts four units below the box.
    auto doc = MakeDoc({{u"aa bb cc dd ee ff"}});
    SetAlignment(*doc, TaeParagraphAlignment::aepaLeft);
    // A first wide pass supplies the line height and the width of a word, from which the box is
    // built.
    F.Format(*doc, 2000.0f);
    const float lineHeight = F.Lines()[0].Bounds.Height();
    // One word and 5 pixels wide, so a second word does not fit beside the first: six words make
    // six lines, of which the box holds two.
    auto box = NewRectanglePolygonWrap({0, 0, Items()[0]->GetWidth() + 5, 2 * lineHeight});
    F.Format(*doc, box);
    EXPECT_TRUE(F.Overflowed());
    ASSERT_EQ(F.Lines().size(), 6u);
    EXPECT_FALSE(F.Lines()[1].Overflow);
    EXPECT_TRUE(F.Lines()[2].Overflow);
    // The 4 units are added once, before the first line outside the box. The next one follows
    // directly, one line height further down.
    EXPECT_FLOAT_EQ(F.Lines()[2].Bounds.Top, 2 * lineHeight + 4);
    EXPECT_FLOAT_EQ(F.Lines()[3].Bounds.Top, 3 * lineHeight + 4);
}

TEST_F(FormatterWin, MeasurementCacheShapesEachSegmentOnce) {
    auto doc = MakeDoc({{u"la la la la"}});
    F.Format(*doc, 300.0f);
    const int32_t segments = F.MeasurementCacheCount();
    EXPECT_EQ(segments, 2); // "la" and " " (the mark is shaped as a space)
    F.Format(*doc, 300.0f);
    EXPECT_EQ(F.MeasurementCacheCount(), segments);
    // Turning the cache off also empties it, and the pass after that must leave it empty and still
    // make the same pieces.
    F.SetCacheMeasurements(false);
    EXPECT_EQ(F.MeasurementCacheCount(), 0);
    F.Format(*doc, 300.0f);
    EXPECT_EQ(F.MeasurementCacheCount(), 0);
    EXPECT_EQ(Pieces(Items()), "[la][ ][la][ ][la][ ][la][|]");
}

TEST_F(FormatterWin, MeasuringWithoutTheCacheGivesTheSameShapes) {
    // Repeated words, a Hebrew word and a second font are mixed, so that reuse from the cache,
    // direction and a change of face are all compared with fresh shaping.
    auto doc = MakeDoc(
        {{u"Illumination la Illumination \u05E9\u05DC\u05D5\u05DD la"}, {u" serif words", u"DejaVu Serif"}});
    F.Format(*doc, 300.0f);
    std::vector<TaeFormatterItemData> cached;
    for (const auto& p : Items())
        cached.push_back(*p->Data());
    F.SetCacheMeasurements(false);
    F.Format(*doc, 300.0f);
    ASSERT_EQ(Items().size(), cached.size());
    for (size_t i = 0; i < cached.size(); ++i) {
        const TaeFormatterItemData& d = *Items()[i]->Data();
        EXPECT_EQ(d.Glyphs, cached[i].Glyphs) << i;
        EXPECT_EQ(d.AdvanceWidths, cached[i].AdvanceWidths) << i;
        EXPECT_EQ(d.Clust, cached[i].Clust) << i;
        EXPECT_EQ(d.Width, cached[i].Width) << i;
        EXPECT_EQ(d.Left, cached[i].Left) << i;
        EXPECT_EQ(d.ScriptAnalysis.Word0, cached[i].ScriptAnalysis.Word0) << i;
    }
}

TEST_F(FormatterWin, ReflowKeepsThePieces) {
    auto doc = MakeDoc({{u"one two three four"}});
    F.Format(*doc, 2000.0f);
    const PaeFormattedItemWin first = Items()[0];
    std::string events;
    // Both handlers write into one string, so the check covers their order as well as the fact
    // that each ran once.
    F.OnBeforeReformatWidth = [&](TaeTextFormatterBase&) { events += "before "; };
    F.OnAfterReformatWidth = [&](TaeTextFormatterBase&) { events += "after"; };
    F.ReformatWidth(60);
    EXPECT_EQ(events, "before after");
    // Comparing pointers shows that the very same piece was placed again, so whoever holds a piece
    // may keep it across a change of width.
    EXPECT_EQ(Items()[0], first);
    EXPECT_GT(F.Lines().size(), 1u);
    EXPECT_TRUE(F.GetItemsSurviveReformatWidth());
    // A width of 0 is raised to 1, so the layout has a positive width to work with.
    F.ReformatWidth(0); // at least one pixel
    EXPECT_EQ(F.FormatWidth(), 1.0f);
}

TEST_F(FormatterWin, SuperscriptIsMeasuredSmallerAndRaised) {
    auto doc = MakeDoc({{u"x"}, {u"2", u"DejaVu Sans", 20, true}});
    doc->Paragraph(0).RunAttributes(1)->SetSuperscript(true);
    F.Format(*doc, 300.0f);
    const TaeFormatterItemData& base = *Items()[0]->Data();
    const TaeFormatterItemData& super = *Items()[1]->Data();
    // 13 points (20 x 65 %): the height of that font, shifted up by 30 % of the full height
    EXPECT_EQ(super.Height, TaeShapingFont::Get(u"DejaVu Sans", true, false, 13, 96)->Metrics().Height);
    // The piece's height is already reduced to 65 %, so it is scaled back before the 30 % are
    // taken: a height of 13 would give 20 and a shift of -6, negative being upwards.
    EXPECT_FLOAT_EQ(super.SuperSubAdjust, -0.30f * super.Height * 100 / 65);
    EXPECT_LT(super.Top, base.Top);
}

TEST_F(FormatterWin, FixedLineHeightCentresTheText) {
    auto doc = MakeDoc({{u"one\u2029two"}});
    F.SetFixedLineHeight(80);
    F.Format(*doc, 300.0f);
    const TaeFormatterItemData& d = *Items()[0]->Data();
    EXPECT_EQ(d.LinePixelHeight, 80);
    // Half of the fixed 80 is 40, so the middle of the piece lies on the middle of the line,
    // however high the font is.
    EXPECT_FLOAT_EQ(d.Top, d.LineTop + 40 - d.Height / 2);
}

TEST_F(FormatterWin, PlatformRenderMeasuresHintedAndForgetsUnhintedMeasurements) {
    auto doc = MakeDoc({{u"Illumination"}});
    EXPECT_EQ(F.GetFontQuality(), ANTIALIASED_QUALITY);
    F.Format(*doc, 300.0f);
    EXPECT_GT(F.MeasurementCacheCount(), 0);
    const std::vector<uint16_t> glyphs = Items()[0]->Data()->Glyphs;
    // The flag changes the quality used for measuring. Widths taken before do not hold for hinted
    // text, so both the layout and the cached measurements have to go.
    F.SetFormatFontsForPlatformRender(true);
    EXPECT_EQ(F.GetFontQuality(), DEFAULT_QUALITY);
    EXPECT_FALSE(F.Formatted());
    EXPECT_EQ(F.MeasurementCacheCount(), 0);
    F.Format(*doc, 300.0f);
    // Hinting may alter widths but not the choice of glyphs, so the numbers are the same as
    // before.
    EXPECT_EQ(Items()[0]->Data()->Glyphs, glyphs);
    EXPECT_GT(Items()[0]->GetWidth(), 1.0f);
}

namespace {
// The using declarations make the two inherited functions callable from a test without changing
// what they do.
struct TRenderHooks : TaeTextFormatterWin {
    using TaeTextFormatterBase::GetRenderParagraphAttributes;
    using TaeTextFormatterBase::GetRenderRunAttributes;
};
} // namespace

TEST_F(FormatterWin, RenderAttributesAreTheRunsOwnUnlessAHookChangesACopy) {
    TRenderHooks H;
    TaeTextAttributes run;
    run.SetSize(20);
    TaeParagraphAttributes para;
    auto paragraph = TaeRawParagraph::Create(&run, &para);
    // The owners belong to the caller and stay empty unless a hook is set. Only then do they
    // receive the copy that the returned reference points to, so they must outlive that reference.
    std::unique_ptr<TaeTextAttributes> ownedRun;
    std::unique_ptr<TaeParagraphAttributes> ownedPara;
    // Compares addresses, not values: without a hook the caller's own object comes back and
    // nothing is copied.
    EXPECT_EQ(&H.GetRenderRunAttributes(*paragraph, run, ownedRun), &run);
    EXPECT_EQ(&H.GetRenderParagraphAttributes(*paragraph, para, ownedPara), &para);
    EXPECT_FALSE(ownedRun || ownedPara);
    H.OnGetRenderRunAttribtues = [](void*, const TaeRawParagraph&, TaeTextAttributes& A) { A.SetSize(30); };
    H.OnGetRenderParagraphAttribtues = [](void*, const TaeRawParagraph&, TaeParagraphAttributes& A) {
        A.SetListLevel(7);
    };
    // The hook edits a copy, which ownedRun now holds, so a change made for rendering does not
    // reach the document.
    const TaeTextAttributes& r = H.GetRenderRunAttributes(*paragraph, run, ownedRun);
    const TaeParagraphAttributes& p = H.GetRenderParagraphAttributes(*paragraph, para, ownedPara);
    EXPECT_EQ(&r, ownedRun.get());
    EXPECT_EQ(&p, ownedPara.get());
    EXPECT_EQ(r.GetSize(), 30);
    EXPECT_EQ(run.GetSize(), 20); // the run's own attributes stay
    EXPECT_EQ(p.GetListLevel(), 7);
    EXPECT_NE(para.GetListLevel(), 7);
}
