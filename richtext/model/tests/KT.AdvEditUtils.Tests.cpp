// Text helpers, list numbering and the line-break class table.
#include "richtext/model/KT.AdvEditUtils.h"
#include "richtext/model/KT.LineBreakData.h"

#include <gtest/gtest.h>

namespace {

// The end loses both trailing characters here, while at the start one character goes: in the
// second case the paragraph separator is dropped and the space after it stays.
TEST(AdvEditUtils, TrimsSeparatorsFromEndThenStart) {
    EXPECT_EQ(TrimParagraphSeparators(u" text\u2029\uFFFC"), u"text");
    EXPECT_EQ(TrimParagraphSeparators(u"\u2029 a"), u" a");
    // One U+2029 goes per call, and a line separator U+2028 does not count as one.
    EXPECT_EQ(RemoveTrailingParagraphSeparator(u"a\u2029\u2029"), u"a\u2029");
    EXPECT_EQ(RemoveTrailingParagraphSeparator(u"a\u2028"), u"a\u2028");
}

TEST(AdvEditUtils, ConvertsLinesTable) {
    struct Case {
        std::u16string In, Joined, Plain;
    } cases[] = {
        {u"a\nb", u"a b", u"a b"}, {u"a\r\nb", u"a  b", u"a  b"},
        {u"a\n", u"a", u"a "},     {u"a\u2028b\tc\nd", u"a b\tc d", u"a\r\nb\tc d"},
        {u"", u"", u""},
    };
    // CR and LF each turn into a space, so CRLF gives two. A final LF vanishes when joining but
    // leaves a space in the plain text, where U+2028 becomes CRLF instead.
    for (const Case& c : cases) {
        // Narrowing keeps the low byte of each unit, which is enough for a trace label.
        SCOPED_TRACE(std::string(c.In.begin(), c.In.end()));
        EXPECT_EQ(JoinLinesWithSpaces(c.In), c.Joined);
        EXPECT_EQ(ToPlainLineText(c.In), c.Plain);
    }
}

TEST(AdvEditUtils, ClassifiesCharacters) {
    EXPECT_TRUE(HasLetterOrDigit(u"--\u00E9"));
    EXPECT_TRUE(HasLetterOrDigit(u" 7 "));
    EXPECT_FALSE(HasLetterOrDigit(u" .,!\u2029"));
    EXPECT_TRUE(EndsWithWhiteSpace(u"a\u00A0"));
    EXPECT_TRUE(EndsWithWhiteSpace(u"a\u2029"));
    EXPECT_FALSE(EndsWithWhiteSpace(u""));
    EXPECT_FALSE(EndsWithWhiteSpace(u"a"));
}

bool Sniff(std::string Bytes, int32_t MaxLen) {
    auto stream = NewMemoryStream(TBytes(Bytes.begin(), Bytes.end()));
    // Gives 1 for non-empty input and 0 for an empty one (1 % 1), so the check below sees a
    // restored position other than the start.
    stream->SetPosition(1 % (Bytes.size() + 1));
    const int64_t before = stream->GetPosition();
    const bool result = IsUTF8Stream(stream, MaxLen);
    EXPECT_EQ(stream->GetPosition(), before);
    return result;
}

TEST(AdvEditUtils, SniffsUTF8) {
    EXPECT_TRUE(Sniff("", 100));
    EXPECT_FALSE(Sniff("\xE9", 100000));
    EXPECT_TRUE(Sniff("\xC3\xA9", 100000));
    EXPECT_TRUE(Sniff("ab\xE2\x82\xAC", 3)); // the euro sign cut by the limit
    EXPECT_FALSE(Sniff("ab\xE2\x82", 100));  // cut by the end of the stream
    EXPECT_FALSE(Sniff("\xE9xxxxxx", 5));
    EXPECT_TRUE(Sniff("\xF0\x9F\x98\x80 ok", 0));
}

TEST(AdvEditUtils, NumbersListLabels) {
    EXPECT_EQ(RomanNumeral(1994), u"MCMXCIV");
    EXPECT_EQ(RomanNumeral(4000), u"MMMM");
    EXPECT_EQ(RomanNumeral(0), u"0");
    EXPECT_EQ(RomanNumeral(-2), u"-2");
    // There is no zero digit: 52 is 1 * 26 + 26, hence "az", and 703 is 676 + 26 + 1, hence "aaa".
    // Numbers below 1 fall back to decimal.
    const std::pair<int32_t, std::u16string> latin[] = {
        {1, u"a"},   {26, u"z"},   {27, u"aa"},  {28, u"ab"},   {52, u"az"},
        {53, u"ba"}, {677, u"za"}, {702, u"zz"}, {703, u"aaa"}, {-3, u"-3"}};
    for (const auto& [n, text] : latin)
        EXPECT_EQ(LatinLetters(n), text) << n;
}

TEST(LineBreakData, HoldsTheOlderClassesOfCodePoints) {
    LoadLineBreakData();
    // ASSERT ends the test here if loading left no table, before the pointer is used.
    ASSERT_NE(UnicodeLineBreakData, nullptr);
    EXPECT_EQ(UnicodeLineBreakIndex, reinterpret_cast<const uint16_t*>(UnicodeLineBreakData + 20));
    EXPECT_EQ(LineBreakClassOf(0x41), TaeLineBreakClass::AL);
    EXPECT_EQ(LineBreakClassOf(0x20), TaeLineBreakClass::SP);
    EXPECT_EQ(LineBreakClassOf(0x4E00), TaeLineBreakClass::ID);
    EXPECT_EQ(LineBreakClassOf(0x28), TaeLineBreakClass::OP);
    EXPECT_EQ(LineBreakClassOf(0x29), TaeLineBreakClass::CL);   // CP in newer Unicode
    EXPECT_EQ(LineBreakClassOf(0x05D0), TaeLineBreakClass::AL); // HL in newer Unicode
    EXPECT_EQ(LineBreakClassOf(0x3041), TaeLineBreakClass::NS); // CJ in newer Unicode
    // The last variation selector; the next code point is unassigned.
    EXPECT_EQ(LineBreakClassOf(0xE01EF), TaeLineBreakClass::CM);
    EXPECT_EQ(LineBreakClassOf(0xE01F0), TaeLineBreakClass::XX);
}

} // namespace
