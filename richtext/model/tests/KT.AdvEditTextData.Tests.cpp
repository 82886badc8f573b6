// The text document: positions, line parsing, the delete table with joins, tags, copies and
// sizes.
#include "richtext/model/KT.AdvEditTextData.h"

#include "base/core/KT.SysUtils.h"

#include "richtext/test/KT.TextDataShape.h"

#include <gtest/gtest.h>

namespace {

// The mark that stands before and after the text of an immutable tag.
constexpr char16_t OBJ = u'\uFFFC';

std::unique_ptr<TaeTextData> Doc(std::u16string_view Text) {
    auto d = std::make_unique<TaeTextData>();
    d->SetText(Text);
    return d;
}

TEST(TextData, NewDocumentHasNoParagraph) {
    TaeTextData d;
    EXPECT_EQ(d.ParagraphCount(), 0);
    EXPECT_TRUE(d.IsEmptyText());
    EXPECT_EQ(d.TextLength(), 0);
    // Without paragraphs the lookup still answers 0, so the result alone does not prove that a
    // paragraph exists.
    EXPECT_EQ(d.ParagraphAtCharIndex(5), 0);
    EXPECT_EQ(d.Version(), 2);
    // A missing character reads as 0, but attributes and sizes have no such neutral answer and
    // throw.
    EXPECT_EQ(d.GetCharAtIndex(1), 0);
    EXPECT_THROW(d.GetAttributesAtPos(1), ERangeError);
    EXPECT_THROW(d.GetMaxRealFontSize(), ERangeError);
    // Even an empty text creates a paragraph. In the shapes, "|" is a separator and "/" closes a
    // paragraph, so "|/" is one paragraph holding just its separator.
    d.SetText(u"");
    EXPECT_EQ(Shape(d), u"|/");
    EXPECT_EQ(d.Version(), 0);
}

TEST(TextData, InsertParsesLines) {
    auto d = Doc(u"ab");
    // An index past the last separator still inserts in front of it. CR LF counts as one break,
    // and the final break leaves an empty paragraph that ends the document.
    d->InsertText(u"x\r\ny\n", d->TextLength() + 1, true, nullptr);
    EXPECT_EQ(Shape(*d), u"abx|/y|/|/");
    // A lone CR and U+2029 break lines too, so two CRs in a row give an empty paragraph between
    // "a" and "b".
    EXPECT_EQ(Shape(*Doc(u"a\r\rb\u2029c\0ignored")), u"a|/|/b|/c|/");
    EXPECT_EQ(Shape(*Doc(u"\nz")), u"|/z|/");
    auto e = Doc(u"abcd");
    // The first line joins the text before position 3 and the last line the text after it.
    e->InsertText(u"1\n2", 3, false, nullptr);
    EXPECT_EQ(Shape(*e), u"ab1|/2cd|/");
}

TEST(TextData, PositionArithmetic) {
    // Indexes run through the separators: "ab" is 1 and 2, its separator 3, "cde" 4 to 6 and the
    // last separator 7.
    auto d = Doc(u"ab\ncde");
    EXPECT_EQ(d->CharIndexForParagraph(1), 4);
    // A separator belongs to the paragraph it ends, so 3 gives 0, and an index past the end gives
    // the last paragraph.
    const std::pair<int32_t, int32_t> cases[] = {{1, 0}, {3, 0}, {4, 1}, {7, 1}, {99, 1}};
    for (const auto& [index, paragraph] : cases)
        EXPECT_EQ(d->ParagraphAtCharIndex(index), paragraph) << index;
    EXPECT_EQ(d->GetIndexInParagraph(5), 2);
    // Too large an offset and a paragraph that does not exist both end at 8, one past the last
    // separator.
    EXPECT_EQ(d->GetCharIndex(1, 10), 8);
    EXPECT_EQ(d->GetCharIndex(2, 1), 8);
    EXPECT_EQ(d->GetCharAtIndex(4), u'c');
    EXPECT_EQ(d->GetCharAtIndex(8), 0);
    EXPECT_TRUE(d->IsCharIndexPastParagraphDelimiterStart(9));
    EXPECT_FALSE(d->IsCharIndexPastParagraphDelimiterStart(8));
}

TEST(TextData, DeleteTable) {
    // In "abc\ndef" the first separator is at 4 and the last at 8. Deleting 2 characters at 3
    // takes "c" and the separator, so "ab" and "def" join. Removing a whole paragraph joins
    // nothing, since no part of it remains. Deleting 7 at 2 takes two separators, yet just "a" and
    // "gh" are joined, once.
    struct Case {
        std::u16string Text;
        int32_t Index, Count;
        bool Keep;
        std::u16string After;
        int Joins;
    } cases[] = {
        {u"abc\ndef", 3, 1, false, u"ab|/def|/", 0},     // ends before the separator
        {u"abc\ndef", 3, 2, false, u"abdef|/", 1},       // the separator joins
        {u"abc\ndef", 4, 1, false, u"abcdef|/", 1},      // the separator alone
        {u"abc\ndef", 4, 1, true, u"abc|/def|/", 0},     // kept end of paragraph
        {u"abc\ndef", 2, 4, false, u"aef|/", 1},         // across two paragraphs
        {u"abc\ndef", 2, 4, true, u"a|/ef|/", 0},        // across, keeping the separator
        {u"abc\ndef", 1, 8, false, u"|/", 0},            // everything
        {u"abc\ndef\ngh", 1, 4, false, u"def|/gh|/", 0}, // a whole first paragraph
        {u"abc\ndef\ngh", 2, 7, false, u"agh|/", 1},     // the middle one removed
        {u"abc\ndef", 7, 50, false, u"abc|/de|/", 0},    // to the end: the separator stays
        {u"abc\ndef", 12, 3, false, u"abc|/def|/", 0},   // past the end: clamped
        {u"abc", 2, 0, false, u"abc|/", 0},
    };
    for (const Case& c : cases) {
        auto d = Doc(c.Text);
        int joins = 0;
        // The handler is called once for each join, so counting the calls tells a join from a
        // plain removal. It is set after the document is built, so only the deletion is counted.
        d->OnCombineUIDs = [&](TaeTextData*, const std::u16string&, const std::u16string&) { ++joins; };
        d->DeleteText(c.Index, c.Count, c.Keep);
        const std::string label(c.Text.begin(), c.Text.end());
        EXPECT_EQ(Shape(*d), c.After) << label << " " << c.Index << "," << c.Count;
        EXPECT_EQ(joins, c.Joins) << label << " " << c.Index << "," << c.Count;
    }
}

TEST(TextData, DeletingEverythingKeepsTheFirstParagraphsAttributes) {
    auto d = Doc(u"abc\ndef");
    d->Paragraph(0).ParagraphAttributes().SetAlignment(TaeParagraphAlignment::aepaRight);
    // The document keeps one paragraph, and it has to be the first, so that text typed next still
    // has its alignment.
    d->DeleteText(1, d->TextLength(), false);
    ASSERT_EQ(d->ParagraphCount(), 1);
    EXPECT_EQ(d->Paragraph(0).ParagraphAttributes().GetAlignment(), TaeParagraphAlignment::aepaRight);
}

TEST(TextData, JoinReportsBothUIDs) {
    auto d = Doc(u"a\nb");
    d->Paragraph(0).SetUID(u"one");
    d->Paragraph(1).SetUID(u"two");
    std::u16string kept, removed;
    // The first UID is that of the paragraph that stays, the second that of the one absorbed into
    // it.
    d->OnCombineUIDs = [&](TaeTextData*, const std::u16string& A, const std::u16string& B) {
        kept = A;
        removed = B;
    };
    d->ConcatenateFollowingParagraph(0, false);
    EXPECT_EQ(Shape(*d), u"ab|/");
    EXPECT_EQ(kept, u"one");
    EXPECT_EQ(removed, u"two");
    auto m = Doc(u"a\nb\nc");
    // Merging puts a space at every join, while the concatenation above added none.
    m->MergeAllParagraphsToSingleLine();
    EXPECT_EQ(Shape(*m), u"a b c|/");
}

TEST(TextData, SplitAtParagraphStartInsertsBefore) {
    auto d = Doc(u"ab\ncd");
    d->Paragraph(1).ParagraphAttributes().SetAlignment(TaeParagraphAlignment::aepaLeft);
    // Position 4 is the start of "cd", so an empty paragraph goes in before it, with the same
    // alignment. The result 5 is where "cd" starts after the added separator.
    EXPECT_EQ(d->SplitParagraphAtCharIndex(4, true), 5);
    EXPECT_EQ(Shape(*d), u"ab|/|/cd|/");
    EXPECT_EQ(d->Paragraph(1).ParagraphAttributes().GetAlignment(), TaeParagraphAlignment::aepaLeft);
    EXPECT_TRUE(d->Paragraph(1).AsNewline());
    // Inside a paragraph the text itself is divided; 3 is the new place of "b", behind "a" and its
    // separator.
    EXPECT_EQ(d->SplitParagraphAtCharIndex(2, false), 3);
    EXPECT_EQ(Shape(*d), u"a|/b|/|/cd|/");
}

TEST(TextData, NewParagraphTakesNeighbourAttributesOrAsksTheHandler) {
    auto d = Doc(u"ab");
    d->Paragraph(0).RunAttributes(0)->SetItalicOn();
    TaeRawParagraph* next = d->NewParagraph(0, TaeNewParagraphUseAttribute::paPrior);
    EXPECT_TRUE(next->GetFirstRunAttribute()->IsItalic()); // paPrior at 0 became paNext
    int asked = 0;
    TaeTextData e;
    // The handler gets the owning pointer by reference, so it can change the new paragraph or put
    // another in its place.
    e.OnNewDefaultParagraph = [&](TaeTextData*, std::unique_ptr<TaeRawParagraph>& P) {
        ++asked;
        P->SetUID(u"fresh");
    };
    // An index far past the end is accepted in an empty document. With no neighbour to copy from,
    // the handler is asked, once.
    EXPECT_EQ(e.NewParagraph(5, TaeNewParagraphUseAttribute::paPrior)->UID(), u"fresh");
    EXPECT_EQ(asked, 1);
    // With its sole paragraph hidden, the document needs another one. The second call finds it
    // there and adds nothing.
    e.Paragraph(0).SetWYSIWYGHidden(true);
    EXPECT_TRUE(e.AddWYSIWYGParagraphIfNeeded());
    EXPECT_FALSE(e.AddWYSIWYGParagraphIfNeeded());
}

TEST(TextData, ImmutableTags) {
    auto d = Doc(u"Hello ");
    int32_t length = 0;
    // "Hello " fills 1 to 6, so the tag starts at 7. The returned length is 6: four letters and
    // two marks.
    d->InsertImmutable(TaeTextRunImmutableType::itTagText, u"Name", u"{tag}", 7, length, true, nullptr);
    EXPECT_EQ(length, 6);
    const TaeRawParagraph& p = d->Paragraph(0);
    // The runs are the text before the tag, the tag with its marks, and a plain run for the
    // separator.
    ASSERT_EQ(p.RunCount(), 3);
    EXPECT_EQ(p.RunText(1), std::u16string() + OBJ + u"Name" + OBJ);
    EXPECT_EQ(p.RunPtr(1)->ImmutableType, TaeTextRunImmutableType::itTagText);
    EXPECT_NE(p.RunPtr(1)->ImmutableGUID, EmptyGUIDString);
    EXPECT_EQ(d->TextPlain(), u"Hello Name");

    // The same text and tag GUID mean no change, reported as false. The span passed must include
    // both marks, hence 6 and, after the change to "Other", 7.
    EXPECT_FALSE(d->ReplaceImmutableTag(7, 6, u"Name", u"{tag}", true, true));
    EXPECT_TRUE(d->ReplaceImmutableTag(7, 6, u"Other", u"{tag}", true, true));
    EXPECT_EQ(d->TextPlain(), u"Hello Other");

    std::u16string seen;
    // The callback sees the text as stored, marks included, unlike TextPlain, which drops them.
    EXPECT_TRUE(d->PopulateTokenGUIDs(u"res", [&](TaeTextData*, const std::u16string& Resource,
                                                  const std::u16string& UID, const std::u16string& Text) {
        seen = Resource + u":" + UID + u":" + Text;
        return true;
    }));
    EXPECT_EQ(seen, std::u16string(u"res:{tag}:") + OBJ + u"Other" + OBJ);
    // The span is found by position and length; after this call its run is ordinary text.
    EXPECT_TRUE(d->ReplaceImmutableTag(7, 7, u"Other", u"", true, false));
    EXPECT_EQ(d->Paragraph(0).RunPtr(1)->ImmutableType, TaeTextRunImmutableType::itNone);
}

TEST(TextData, ForceSpaced) {
    auto d = Doc(u"ab cd");
    // There is no character before 1 to separate, and 99 lies outside the text, so nothing is
    // inserted.
    EXPECT_FALSE(d->ForceSpaced(1));
    EXPECT_FALSE(d->ForceSpaced(3)); // next to a space
    EXPECT_FALSE(d->ForceSpaced(99));
    // Position 5 is "d" with "c" before it, so the space goes between the two.
    EXPECT_TRUE(d->ForceSpaced(5));
    EXPECT_EQ(d->TextPlain(), u"ab c d");
}

TEST(TextData, TextForms) {
    auto d = Doc(u"A\nB");
    // The plain form puts CR LF between paragraphs only. The full text keeps each separator and
    // adds CR LF after every paragraph, the last one included.
    EXPECT_EQ(d->TextPlain(), u"A\r\nB");
    EXPECT_EQ(d->Text(), u"A\u2029\r\nB\u2029\r\n");
    std::vector<std::u16string> lines;
    d->SaveToStringList(lines);
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"A\u2029", u"B\u2029"}));
    // Both ends of a span are included: 1 to 3 is "A", its separator and "B".
    EXPECT_EQ(d->TextSpan(1, 3, false), u"A\u2029B");
    EXPECT_EQ(d->TextSpanPlain(1, 3, false), u"A\r\nB");
    EXPECT_TRUE(d->IsParaSeparatorInSelection(1, 3));
    // A span given backwards is not swapped but counts as holding nothing.
    EXPECT_FALSE(d->IsParaSeparatorInSelection(3, 1));
    auto e = Doc(u"abc");
    EXPECT_TRUE(e->IsPartialParagraph(2, 4));
    // The flag true turns the separator at 4 into a space.
    EXPECT_EQ(e->TextSpan(2, 4, true), u"bc ");
}

TEST(TextData, CopiesAndSections) {
    auto d = Doc(u"abc\ndef");
    d->Paragraph(0).RunAttributes(0)->SetMisspelled(1);
    // Cloning the document keeps misspelling indexes, but appending a copy of a single paragraph
    // resets them.
    EXPECT_EQ(d->Clone()->Paragraph(0).RunAttributes(0)->GetMisspelled(), 1);
    TaeTextData copies;
    copies.AppendCopyOfParagraph(d->Paragraph(0));
    EXPECT_EQ(copies.Paragraph(0).RunAttributes(0)->GetMisspelled(), -1);

    // Position 5 is "d", so the second paragraph is cut before its separator and stays without
    // one. In the next section, 2 to 4, the flag true replaces the separator with a space.
    EXPECT_EQ(Shape(*d->NewTextDataFromSection(2, 5, false)), u"bc|/d/");
    EXPECT_EQ(Shape(*d->NewTextDataFromSection(2, 4, true)), u"bc /");
    uint32_t h1 = 1, h2 = 1;
    d->UpdateFNVHash(h1);
    d->Clone()->UpdateFNVHash(h2);
    EXPECT_EQ(h1, h2);
}

TEST(TextData, InsertTextDataPastesBetween) {
    auto d = Doc(u"abcd");
    auto source = Doc(u"X\nY");
    // Without its separator the last source paragraph is open-ended, so "Y" runs on into the "cd"
    // behind the insertion point.
    source->Paragraph(1).RemoveParaSeparator();
    d->InsertTextData(*source, 3, false, false, nullptr, false);
    EXPECT_EQ(Shape(*d), u"abX|/Ycd|/");
    auto empty = Doc(u"");
    empty->InsertTextData(*source, 1, false, false, nullptr, false);
    EXPECT_EQ(Shape(*empty), u"X|/Y|/"); // the empty paragraph's end stays the document's end
}

TEST(TextData, SizesSkipHiddenParagraphs) {
    auto d = Doc(u"a\nb");
    d->Paragraph(0).SetWYSIWYGHidden(true);
    d->Paragraph(1).SetWYSIWYGHidden(true);
    // Starting from -1 shows that the call writes 0 to both when every paragraph is hidden.
    int32_t min = -1, max = -1;
    d->GetFontSizeIntMinMax(min, max);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 0);
    // From here on paragraph 1 alone counts, so its size sets the results.
    d->Paragraph(1).SetWYSIWYGHidden(false);
    d->Paragraph(1).RunAttributes(0)->SetSize(31);
    d->GetFontSizeIntMinMax(min, max);
    EXPECT_EQ(min, 31);
    EXPECT_EQ(d->GetMaxRealFontSize(), 31.0f);
    d->ReScale(2);
    EXPECT_EQ(d->GetConsistentScaleFactor(), 2.0f);
}

TEST(TextData, TemplateStyleDefaults) {
    auto d = Doc(u"a\nb");
    d->Paragraph(1).SetTemplateStyleNo(3);
    // The list holds the template numbers in use, here 0 and 3.
    auto list = d->GetAttributesDefaultTemplateList();
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Values()[0], 0u);
    EXPECT_EQ(list->Values()[1], 3u);
    TaeTextAttributes theme;
    theme.SetFont(u"Theme");
    // The theme reaches paragraphs with template number 3 and no others, so paragraph 0 keeps the
    // built-in font.
    d->SetDefaultTextAttributes(theme, 3, nullptr);
    EXPECT_EQ(d->Paragraph(0).RunAttributes(0)->GetFont(), u"Tahoma");
    EXPECT_EQ(d->Paragraph(1).RunAttributes(0)->GetFont(), u"Theme");
    // The handler's answer takes the place of the stored number. It returns 3 for every paragraph,
    // so paragraph 0 now gets the theme as well.
    d->OnResolveTemplateStyle = [](TaeTextData*, int32_t, int32_t, int32_t, void*) { return 3; };
    d->SetDefaultTextAttributes(theme, 3, nullptr);
    EXPECT_EQ(d->Paragraph(0).RunAttributes(0)->GetFont(), u"Theme");
}

} // namespace
