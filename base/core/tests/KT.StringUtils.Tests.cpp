/*
 * Checks free functions that quote, split, compare, shorten and format UTF-16 text, each through
 * literal inputs and exact outputs. The functions keep no state between the calls made here, so
 * the tests can run in any order. Many of the cases sit at the edges: empty text, an index out of
 * range, a missing closing quote or mixed line breaks.
 */
#include "base/core/KT.StringUtils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Both functions double an apostrophe inside the text. Only QuoteDouble also puts a backslash
// before a double quote; QuoteSingle passes it through unchanged.
TEST(KTStringUtilsQuote, QuoteDoubleAndQuoteSingle) {
    EXPECT_EQ(QuoteDouble(u""), u"\"\"");
    EXPECT_EQ(QuoteDouble(u"it's \"x\""), u"\"it''s \\\"x\\\"\"");
    EXPECT_EQ(QuoteSingle(u""), u"''");
    EXPECT_EQ(QuoteSingle(u"it's \"x\""), u"'it''s \"x\"'");
}

// Index counts from 0, and blanks around an unquoted field are trimmed. An index that is negative
// or past the last field gives an empty result, so a caller cannot tell it from a field that is
// really empty. The backslash of an escaped quote stays in the result.
TEST(KTStringUtilsSplit, SplitQuotedFieldTable) {
    const struct {
        std::u16string_view Line;
        int32_t Index;
        char16_t Separator;
        std::u16string_view Field;
    } cases[] = {
        {u"a,\"b,c\",d", 0, u',', u"a"},
        {u"a,\"b,c\",d", 1, u',', u"b,c"},
        {u"a,\"b,c\",d", 2, u',', u"d"},
        {u"a,\"b,c\",d", 3, u',', u""},
        {u"  a  ;  b  ", 1, u';', u"b"},
        {u"a,,c", 1, u',', u""},
        {u"a,b,", 2, u',', u""},
        {u"", 0, u',', u""},
        // An escaped quotation mark is an ordinary character and does not start quoting.
        {u"x\\\"y,z", 0, u',', u"x\\\"y"},
        {u"x\\\"y,z", 1, u',', u"z"},
        // An unclosed quote runs to the end of the line.
        {u"\"a,b", 0, u',', u"a,b"},
        {u"a,b", -1, u',', u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitQuotedField(c.Line, c.Index, c.Separator), c.Field)
            << std::string(c.Line.begin(), c.Line.end()) << " #" << c.Index;
}

// Digit runs compare as numbers, so 2 comes before 10 although '2' sorts after '1'. The checks
// expect exactly -1, 0 or 1, not just a sign.
TEST(KTStringUtilsOrder, CompareLogicalOrdersDigitRunsByValueAndIgnoresCase) {
    EXPECT_EQ(CompareLogical(u"file2", u"file10"), -1);
    EXPECT_EQ(CompareLogical(u"file10", u"file2"), 1);
    EXPECT_EQ(CompareLogical(u"ABC", u"abc"), 0);
    EXPECT_EQ(CompareLogical(u"Song 9", u"song 10"), -1);
    EXPECT_EQ(CompareLogical(u"b", u"A"), 1);
    EXPECT_EQ(CompareLogical(u"", u""), 0);
}

TEST(KTStringUtilsLines, FirstLineEndsAtAnyBreak) {
    EXPECT_EQ(FirstLine(u""), u"");
    EXPECT_EQ(FirstLine(u"one"), u"one");
    EXPECT_EQ(FirstLine(u"one\r\ntwo"), u"one");
    EXPECT_EQ(FirstLine(u"one\ntwo"), u"one");
    EXPECT_EQ(FirstLine(u"one\rtwo"), u"one");
    EXPECT_EQ(FirstLine(u"\nsecond"), u"");
}

// The breaks between kept lines stay as they were, unlike TruncateLines, which rewrites them to CR
// LF.
TEST(KTStringUtilsLines, FirstLinesDropsLaterLinesAndTrailingWhiteSpace) {
    EXPECT_EQ(KeepFirstLines(u"Next\r\nsong  \nthird", 2), u"Next\r\nsong");
    EXPECT_EQ(KeepFirstLines(u"only \t", 2), u"only");
    EXPECT_EQ(KeepFirstLines(u"", 1), u"");
}

TEST(KTStringUtilsLines, TruncateLinesKeepsTheFirstLinesJoinedWithCrLf) {
    EXPECT_EQ(TruncateLines(u"a\nb\rc\r\nd", 2), u"a\r\nb");
    EXPECT_EQ(TruncateLines(u"a\nb\rc\r\nd", 3), u"a\r\nb\r\nc");
    EXPECT_EQ(TruncateLines(u"a\nb", 10), u"a\r\nb");
    // Trailing white space, blank lines and the last break go.
    EXPECT_EQ(TruncateLines(u"a  \n\n\nb", 3), u"a");
    EXPECT_EQ(TruncateLines(u"a\r\n", 5), u"a");
    EXPECT_EQ(TruncateLines(u"  lead\nx", 1), u"  lead");
    EXPECT_EQ(TruncateLines(u"a\nb", 0), u"");
    EXPECT_EQ(TruncateLines(u"", 3), u"");
}

TEST(KTStringUtilsFormat, FloatTextIsTheGeneralFormWithADot) {
    EXPECT_EQ(FloatText(1.5), u"1.5");
    EXPECT_EQ(FloatText(-0.25), u"-0.25");
    EXPECT_EQ(FloatText(100), u"100");
    // One third comes out with 15 significant digits.
    EXPECT_EQ(FloatText(1.0 / 3.0), u"0.333333333333333");
    EXPECT_EQ(FormatAnyDecimal(u"%s=%.2f", {u"x", 2.5}), u"x=2.50");
    EXPECT_THROW(FormatAnyDecimal(u"%d", {u"not a number"}), EConvertError);
}

} // namespace
