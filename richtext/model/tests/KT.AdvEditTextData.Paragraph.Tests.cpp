// Paragraphs: the separator invariant through every edit, runs kept in step, tags and splits.
#include "richtext/model/KT.AdvEditTextData.Paragraph.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The paragraph separator; a sound paragraph has exactly one, as its last character.
constexpr char16_t PS = u'\u2029';
// The object replacement character, used as the mark on both sides of an immutable tag.
constexpr char16_t OBJ = u'\uFFFC';

// The separator invariant and the run invariants of a paragraph.
void ExpectSound(const TaeRawParagraph& P) {
    const std::u16string& t = P.Text();
    // This has to be an ASSERT, because back() on an empty string is undefined.
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.back(), PS);
    // If the first separator found is also the last character, there is none inside the text.
    EXPECT_EQ(t.find(PS), t.size() - 1);
    EXPECT_EQ(t.find(u'\t'), std::u16string::npos);
    ASSERT_GE(P.RunCount(), 1);
    // Runs start at 1 and strictly ascend, so every character belongs to exactly one run and no
    // run before the last is empty.
    EXPECT_EQ(P.RunOffset(0), 1);
    for (int32_t i = 1; i < P.RunCount(); ++i)
        EXPECT_LT(P.RunOffset(i - 1), P.RunOffset(i));
}

std::unique_ptr<TaeRawParagraph> Para(std::u16string_view Text) {
    return TaeRawParagraph::Create(Text, nullptr, nullptr);
}

TEST(Paragraph, StoresTabsAsSpacesAndOneSeparator) {
    auto p = TaeRawParagraph::Create(nullptr, nullptr);
    EXPECT_EQ(p->Text(), u"\u2029");
    EXPECT_TRUE(p->EmptyParagraph());
    // A tab becomes one space, so offsets count the same before and after storing.
    p->InsertText(u"a\tb", 1, false, nullptr, false);
    EXPECT_EQ(p->Text(), u"a b\u2029");
    // Appended text goes in front of the separator, not after it.
    p->AppendText(u"cd", nullptr, false);
    EXPECT_EQ(p->Text(), u"a bcd\u2029");
    // Separators inside the input are dropped, so "e" and "f" land in the same paragraph. Creation
    // from text filters in the same way.
    p->AppendText(u"e\u2029\u2029f\u2029", nullptr, false);
    EXPECT_EQ(p->Text(), u"a bcdef\u2029");
    ExpectSound(*p);
    auto q = Para(u"x\u2029\u2029y\u2029\u2029");
    EXPECT_EQ(q->Text(), u"xy\u2029");
}

TEST(Paragraph, AppendWithOtherAttributesStartsARunBeforeTheSeparator) {
    auto p = Para(u"ab");
    TaeTextAttributes bold;
    bold.SetItalicOn();
    p->AppendText(u"cd", &bold, false);
    EXPECT_EQ(p->Text(), u"abcd\u2029");
    ASSERT_EQ(p->RunCount(), 2);
    // The separator stood at 3, where the new run now starts. It moves to the end and belongs to
    // that last run, hence "cd" plus separator.
    EXPECT_EQ(p->RunOffset(1), 3);
    EXPECT_EQ(p->RunText(1), u"cd\u2029");
    EXPECT_EQ(p->RunLength(0), 2);
    EXPECT_TRUE(p->RunAttributes(1)->IsItalic());
}

TEST(Paragraph, DeleteKeepsTheSeparatorAndRuns) {
    auto p = Para(u"hello");
    // The count is cut at the separator: 3 to 5 go, and the separator moves up to 3.
    p->DeleteText(3, 100);
    EXPECT_EQ(p->Text(), u"he\u2029");
    // This range includes the separator at 3, which survives all the same.
    p->DeleteText(1, 3);
    EXPECT_EQ(p->Text(), u"\u2029");
    // An empty range and one that lies before the text must leave the paragraph sound.
    p->DeleteText(1, 0);
    p->DeleteText(-5, 2);
    ExpectSound(*p);
    // Taking the separator out on purpose succeeds and leaves an empty text, the one state in this
    // test that breaks the invariant.
    EXPECT_FALSE(p->RemoveParaSeparator() == false);
    EXPECT_EQ(p->Text(), u"");
    p->AppendText(u"z", nullptr, false);
    EXPECT_EQ(p->Text(), u"z\u2029"); // the next change restores it
}

TEST(Paragraph, RandomEditsKeepTheInvariant) {
    // The fixed seed lets a failing step be repeated with the same build.
    std::mt19937 random(21);
    // The pieces mix plain text with a tab, separators alone and inside text, a line separator and
    // the tag mark, so every filter gets input.
    const std::u16string pieces[] = {u"a", u"b\tc", u"\u2029", u"d\u2029e", u"\u2028", u"\uFFFC", u"xyz"};
    TaeTextAttributes styles[3];
    styles[1].SetItalicOn();
    styles[2].SetFont(u"Other");
    auto p = Para(u"start");
    for (int step = 0; step < 600; ++step) {
        const auto& piece = pieces[random() % std::size(pieces)];
        const TaeTextAttributes* attributes = random() % 2 ? &styles[random() % 3] : nullptr;
        // The range runs from 0 to one past the text length, so positions just outside both ends
        // are tried as well.
        const int32_t at = static_cast<int32_t>(random() % (p->TextLength() + 2));
        switch (random() % 6) {
        case 0:
            p->AppendText(piece, attributes, random() % 2);
            break;
        case 1:
            p->InsertText(piece, at, random() % 2, attributes, random() % 2);
            break;
        case 2:
            p->DeleteText(at, static_cast<int32_t>(random() % 4));
            break;
        case 3:
            p->AppendText(piece, attributes, TaeTextRunImmutableType::itTagText, u"{g}", u"t");
            break;
        case 4:
            // The split returns the right part, and assigning it to p frees the left one. The walk
            // goes on with the tail.
            p = p->SplitParagraph(at);
            break;
        default:
            p->AppendTextFromParagraph(*Para(piece));
        }
        // An ASSERT in ExpectSound only returns from that function. This wrapper stops the loop at
        // the first broken step.
        ASSERT_NO_FATAL_FAILURE(ExpectSound(*p)) << "step " << step;
    }
}

TEST(Paragraph, SplitAndJoin) {
    auto p = Para(u"abcdef");
    p->ParagraphAttributes().SetListIndexOverride(3);
    p->SetUID(u"one");
    TaeTextAttributes italic;
    italic.SetItalicOn();
    // The italic X goes in front of "c" and splits the plain run, giving "ab", "X" and "cdef".
    p->InsertText(u"X", 3, false, &italic, false);
    // Position 4 is the first character of the tail, so the front keeps three characters and gets
    // a separator of its own.
    auto tail = p->SplitParagraph(4);
    EXPECT_EQ(p->Text(), u"abX\u2029");
    EXPECT_EQ(tail->Text(), u"cdef\u2029");
    // The UID is copied to the tail, but the list index override is not: the tail starts at 0 and
    // the front keeps 3.
    EXPECT_EQ(tail->UID(), u"one");
    EXPECT_EQ(tail->ParagraphAttributes().GetListIndexOverride(), 0);
    EXPECT_EQ(p->ParagraphAttributes().GetListIndexOverride(), 3);
    // Joining drops the front's separator. The runs "ab", "X" and "cdef" stay separate, as
    // neighbours differ in italic.
    p->AppendTextFromParagraph(*tail);
    EXPECT_EQ(p->Text(), u"abXcdef\u2029");
    EXPECT_EQ(p->RunCount(), 3);
    ExpectSound(*p);

    // A split at 1 moves all the text to the tail and leaves the front as a valid empty paragraph.
    auto whole = p->SplitParagraph(1);
    EXPECT_EQ(p->Text(), u"\u2029");
    EXPECT_EQ(whole->Text(), u"abXcdef\u2029");
    ExpectSound(*p);
}

TEST(Paragraph, InsertTakesTheLeftOrTheHoldingRun) {
    TaeTextAttributes italic;
    italic.SetItalicOn();
    auto p = Para(u"ab");
    p->AppendText(u"cd", &italic, false); // runs at 1 and 3
    // At the boundary, true gives the text to the run on the left, so the italic run moves from 3
    // to 4.
    p->InsertText(u"L", 3, true, nullptr, false);
    EXPECT_EQ(p->RunOffset(1), 4);
    // With false the run that holds position 4 takes the text, so its start stays at 4 and the run
    // grows.
    p->InsertText(u"R", 4, false, nullptr, false);
    EXPECT_EQ(p->RunOffset(1), 4);
    EXPECT_EQ(p->RunText(1), u"Rcd\u2029");
}

TEST(Paragraph, ForcedPlainTextNeverJoinsATag) {
    auto p = Para(u"");
    p->AppendText(u"Name", nullptr, TaeTextRunImmutableType::itTagText, u"{g1}", u"tag");
    EXPECT_EQ(p->Text(), u"Name\u2029");
    ASSERT_EQ(p->RunCount(), 2); // the separator sits in a plain run
    EXPECT_EQ(p->RunPtr(1)->ImmutableType, TaeTextRunImmutableType::itNone);
    // The same GUID and tag mean the same tag, so the text extends run 0 instead of starting
    // another run.
    p->AppendText(u"s", nullptr, TaeTextRunImmutableType::itTagText, u"{g1}", u"tag");
    EXPECT_EQ(p->RunText(0), u"Names");
    // The last argument forces plain text. Position 2 lies inside the tag, so the tag is split
    // around the new run: "N", "!" and "ames".
    p->InsertText(u"!", 2, false, nullptr, true);
    EXPECT_EQ(p->RunPtr(1)->ImmutableType, TaeTextRunImmutableType::itNone);
    EXPECT_EQ(p->RunText(1), u"!");
}

TEST(Paragraph, BracketsTwoTagsInARow) {
    auto p = Para(u"");
    p->AppendText(u"A", nullptr, TaeTextRunImmutableType::itTagText, u"{g1}", u"t1");
    p->AppendText(u"B", nullptr, TaeTextRunImmutableType::itTagText, u"{g2}", u"t2");
    p->AppendText(u" x ", nullptr, true);
    p->AppendText(u"C", nullptr, TaeTextRunImmutableType::itTagText, u"{g3}", u"t3");
    // Each tag run gets one mark before and one after its text. A and B touch but have different
    // GUIDs, so each has its own pair and two marks stand side by side. The separator stays
    // outside the last tag.
    p->ValidateImmutableTagSpans();
    const std::u16string expected =
        std::u16string() + OBJ + u"A" + OBJ + OBJ + u"B" + OBJ + u" x " + OBJ + u"C" + OBJ + PS;
    EXPECT_EQ(p->Text(), expected);
    EXPECT_EQ(p->RunText(0), std::u16string() + OBJ + u"A" + OBJ);
    EXPECT_EQ(p->RunText(1), std::u16string() + OBJ + u"B" + OBJ);
    EXPECT_EQ(p->TextNoObjs(), u"AB x C\u2029");
    ExpectSound(*p);
}

TEST(Paragraph, CloneClearsMisspellingsAndHashesEqual) {
    auto p = Para(u"word");
    p->RunAttributes(0)->SetMisspelled(0);
    // The flag true keeps misspelling indexes, whereas Clone resets them to -1. The hash
    // comparison therefore uses the kept copy.
    auto kept = TaeRawParagraph::Create(p.get(), true);
    auto clone = p->Clone();
    EXPECT_EQ(kept->RunAttributes(0)->GetMisspelled(), 0);
    EXPECT_EQ(clone->RunAttributes(0)->GetMisspelled(), -1);
    uint32_t h1 = 7, h2 = 7;
    p->UpdateFNVHash(h1);
    kept->UpdateFNVHash(h2);
    EXPECT_EQ(h1, h2);
}

TEST(Paragraph, Queries) {
    // A line separator alone still counts as empty, a space does not. The wider query also passes
    // over spaces, the no-break space among them.
    EXPECT_TRUE(Para(u"\u2028")->EmptyParagraph());
    EXPECT_FALSE(Para(u" ")->EmptyParagraph());
    EXPECT_TRUE(Para(u" \u00A0\u2028")->EmptyParagraphOrOnlySpaces());
    EXPECT_FALSE(Para(u" .")->EmptyParagraphOrOnlySpaces());
    auto p = Para(u"a\u2028b");
    p->RemoveParaLineSeparators();
    EXPECT_EQ(p->Text(), u"ab\u2029");
    EXPECT_TRUE(p->EndsWithParaSeparator());
    EXPECT_FALSE(p->StartsWithParaSeparator());
}

// Appending piece by piece repairs the separator at the end only; a rescan of the whole text
// per append would take quadratic time and run into the test's time-out.
TEST(Paragraph, LongParagraphBuiltPieceByPiece) {
    auto p = Para(u"");
    TaeTextAttributes italic;
    italic.SetItalicOn();
    // The character is a single UTF-16 unit, so the length is 200000 plus the separator. Italic is
    // passed at 0, 50000, 100000 and 150000, so the appends do not all take the same path.
    for (int i = 0; i < 200000; ++i)
        p->AppendText(u"\u00E9", i % 50000 == 0 ? &italic : nullptr, false);
    EXPECT_EQ(p->TextLength(), 200001);
    ExpectSound(*p);
}

} // namespace
