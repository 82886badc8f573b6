/*
 * Checks building, splitting and joining UTF-16 text by comparing exact results. The builder tests
 * pin down the sequence of capacities and how out-of-range arguments are handled, since both can
 * be observed from outside. The tokenizer is driven through its one-call forms and also step by
 * step, where Init must come before Next and Token gives the piece that the last successful Next
 * found. The joining tests end with a round trip, so the quoting that JoinCSV writes has to match
 * what SplitCSV reads.
 */
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.StrBuilder.h"
#include "base/core/KT.Utf8.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using TStrings = std::vector<std::u16string>;

// Failure messages go to a narrow stream, so the UTF-16 case text is converted to UTF-8 before it
// is printed.
std::string Show(std::u16string_view S) {
    return KTStr::ToUTF8(S);
}

// ---- TStrBuilder ------------------------------------------------------------------------------

TEST(TStrBuilder, DefaultBuilderIsEmpty) {
    const TStrBuilder Builder;
    EXPECT_EQ(Builder.ToString(), u"");
    EXPECT_EQ(Builder.ToString(0, 5), u"");
    EXPECT_EQ(Builder.Length(), 0);
    EXPECT_EQ(Builder.Capacity(), 0);
}

// The step depends on the current capacity: 4 while it is at most 8, 16 from 12 up to 60, and half
// of the capacity from 76 on, so 76 + 38 = 114 and 114 + 57 = 171. Changing a threshold changes
// this list.
TEST(TStrBuilder, GrowsBy4Then16ThenByHalf) {
    TStrBuilder Builder;
    std::vector<int32_t> Capacities;
    for (int I = 0; I < 120; ++I) {
        Builder.Add(char16_t(u'a' + I % 26));
        // Records a capacity only when it differs from the last one seen, so 120 additions shrink
        // to nine entries.
        if (Capacities.empty() || Capacities.back() != Builder.Capacity())
            Capacities.push_back(Builder.Capacity());
    }
    EXPECT_EQ(Capacities, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 114, 171}));
    EXPECT_EQ(Builder.Length(), 120);

    // A single large addition lands on the same series: 114 is its first value that holds 100
    // characters, so the capacity is not cut to the exact length.
    TStrBuilder AtOnce;
    AtOnce.Add(std::u16string(100, u'x'));
    EXPECT_EQ(AtOnce.Capacity(), 114);
    EXPECT_EQ(AtOnce.ToString(), std::u16string(100, u'x'));
}

TEST(TStrBuilder, AddsCharactersStringsAndBufferSlices) {
    TStrBuilder Builder;
    Builder.Add(u'<');
    Builder.Add(u"abc");
    // The arguments after the buffer are start and count: 3 and 4 pick "3456". A count of zero or
    // less, as in the next two calls, adds nothing and raises nothing.
    Builder.Add(u"0123456789", 3, 4);
    Builder.Add(u"ignored", 0, 0);
    Builder.Add(u"ignored", 0, -2);
    Builder.Add(u'>');
    EXPECT_EQ(Builder.ToString(), u"<abc3456>");
    EXPECT_EQ(Builder.ToString(1, 3), u"abc");
    // The text has 9 characters, so from index 7 only two remain and the count of 10 is clipped. A
    // start past the end gives an empty string, and a negative start counts as 0 without
    // shortening the count, which is why (-1, 2) still returns two characters.
    EXPECT_EQ(Builder.ToString(7, 10), u"6>");
    EXPECT_EQ(Builder.ToString(20, 1), u"");
    EXPECT_EQ(Builder.ToString(-1, 2), u"<a");
}

TEST(TStrBuilder, ClearKeepsCapacityAndSetCapacityCutsTheText) {
    TStrBuilder Builder;
    Builder.Add(u"0123456789");
    const int32_t Capacity = Builder.Capacity();
    Builder.Clear();
    EXPECT_EQ(Builder.ToString(), u"");
    EXPECT_EQ(Builder.Capacity(), Capacity);
    Builder.Add(u"abcdef");
    // A capacity below the length drops the tail: six characters become "abc". The builder stays
    // usable, and the next Add grows it again from the cut end.
    Builder.SetCapacity(3);
    EXPECT_EQ(Builder.ToString(), u"abc");
    Builder.Add(u'd');
    EXPECT_EQ(Builder.ToString(), u"abcd");
    Builder.SetCapacity(0);
    EXPECT_EQ(Builder.ToString(), u"");
    EXPECT_THROW(Builder.SetCapacity(-1), EInvalidArgumentException);
}

// The length is 2, so adding 2147483647 more would pass the int32_t range. The failed call must
// leave the earlier text as it was, which the last check confirms.
TEST(TStrBuilder, LengthOverflowRaisesOutOfMemory) {
    TStrBuilder Builder;
    Builder.Add(u"ab");
    // The count is checked before anything is read from the buffer.
    EXPECT_THROW(Builder.Add(u"", 0, std::numeric_limits<int32_t>::max()), EOutOfMemory);
    EXPECT_EQ(Builder.ToString(), u"ab");
}

// ---- TStrTokenizer ----------------------------------------------------------------------------

struct TTokenCase {
    std::u16string_view Text;
    TStrings Expected;
};

// An empty text has no fields, but a separator always has a field on both sides, so "a," gives
// two. A quoted field ends at its closing quote even when no comma follows: "ab"cd becomes ab and
// cd. A doubled quote inside quotes stands for one quote, an unclosed quote runs to the end of the
// text, and a quote that is not at the start of a field is plain text.
TEST(TStrTokenizer, SplitCSVReadsQuotedAndEmptyFields) {
    for (const auto& c : std::vector<TTokenCase>{
             {u"a,\"b,c\",,\"d\"\"e\"", {u"a", u"b,c", u"", u"d\"e"}},
             {u"", {}},
             {u"a,", {u"a", u""}},
             {u",", {u"", u""}},
             {u",,a", {u"", u"", u"a"}},
             {u"\"\"", {u""}},
             {u"\"a\",", {u"a", u""}},
             {u"a,\"\"", {u"a", u""}},
             {u"a,\"\",b", {u"a", u"", u"b"}},
             {u"\"ab\"cd", {u"ab", u"cd"}},
             {u"\"ab\"cd,e", {u"ab", u"cd", u"e"}},
             {u"\"a\"\"", {u"a\""}},
             {u"\"open,end", {u"open,end"}},
             {u"x\"y,z", {u"x\"y", u"z"}},
             {u" a , b ", {u" a ", u" b "}},
         })
        EXPECT_EQ(SplitCSV(c.Text), c.Expected) << Show(c.Text);
}

// Quotes mean nothing to SplitByChars: a comma between them still separates, as the last case
// shows. Dropping blanks removes leading, inner and trailing empty pieces alike, so ";;" goes from
// three pieces to none.
TEST(TStrTokenizer, SplitByCharsKeepsOrDropsBlanks) {
    const TCharSet Separators{u',', u';'};
    struct TCase {
        std::u16string_view Text;
        TStrings Kept, Dropped;
    };
    for (const auto& c : std::vector<TCase>{
             {u"", {}, {}},
             {u"a", {u"a"}, {u"a"}},
             {u"a,b;c", {u"a", u"b", u"c"}, {u"a", u"b", u"c"}},
             {u",a,;b,", {u"", u"a", u"", u"b", u""}, {u"a", u"b"}},
             {u";;", {u"", u"", u""}, {}},
             {u"\"a,b\"", {u"\"a", u"b\""}, {u"\"a", u"b\""}},
         }) {
        EXPECT_EQ(SplitByChars(c.Text, Separators, false), c.Kept) << Show(c.Text);
        EXPECT_EQ(SplitByChars(c.Text, Separators, true), c.Dropped) << Show(c.Text);
    }
}

// An empty quoted token is skipped when KeepBlanks is off, and scanning must go on behind it:
// taking the empty result for the end of the text would lose the b in "",b. Four quotes in a row
// are an opening quote, an escaped pair and a closing quote, so they give one quote character.
TEST(TStrTokenizer, EmptyQuotedTokensWithoutKeepBlanksDoNotEndTheText) {
    for (const auto& c : std::vector<TTokenCase>{
             {u"\"\",b", {u"b"}},
             {u"a,\"\",b", {u"a", u"b"}},
             {u"a,\"\"", {u"a"}},
             {u"\"\"\"\"", {u"\""}},
             {u"\"\"b", {u"b"}},
             {u"\"\" , \"\"", {u" ", u" \"\""}}, // a qualifier inside a token is a plain character
         })
        EXPECT_EQ(TStrTokenizer::Exec(c.Text, TCharSet(u','), u'"', TCharSet(), {}), c.Expected)
            << Show(c.Text);
}

// By default the doubled qualifier in 'a''b' is an escaped one and the token continues. With
// NoQualEscape the second qualifier closes the first token and the third opens a new one, without
// a separator between them.
TEST(TStrTokenizer, NoQualEscapeClosesAtEveryQualifier) {
    EXPECT_EQ(TStrTokenizer::Exec(u"'a''b'", TCharSet(u' '), u'\'', TCharSet(), {}), (TStrings{u"a'b"}));
    EXPECT_EQ(
        TStrTokenizer::Exec(u"'a''b'", TCharSet(u' '), u'\'', TCharSet(), TStrTokenizerOption::NoQualEscape),
        (TStrings{u"a", u"b"}));
}

TEST(TStrTokenizer, OmissionsAreDroppedOutsideQuotesOnly) {
    const TCharSet Space(u' ');
    const TCharSet Dashes{u'-', u'_'};
    EXPECT_EQ(TStrTokenizer::Exec(u"a-b  --c_d- -", Space, u'\0', Dashes, {}), (TStrings{u"ab", u"cd"}));
    // KeepBlanks keeps the empty piece between the two spaces, but the final piece, which holds
    // nothing except an omitted dash, yields no token even here.
    EXPECT_EQ(TStrTokenizer::Exec(u"a-b  --c_d- -", Space, u'\0', Dashes, TStrTokenizerOption::KeepBlanks),
              (TStrings{u"ab", u"", u"cd"}));
    EXPECT_EQ(TStrTokenizer::Exec(u"\"a-b c\" -d", Space, u'"', Dashes, {}), (TStrings{u"a-b c", u"d"}));
}

TEST(TStrTokenizer, NextAndTokenStepThroughTheText) {
    const std::u16string Text = u"  alpha beta";
    TStrTokenizer Tokenizer;
    Tokenizer.Init(Text, TCharSet(u' '), u'\0', TCharSet(), {});
    ASSERT_TRUE(Tokenizer.Next());
    EXPECT_EQ(Tokenizer.Token(), u"alpha");
    ASSERT_TRUE(Tokenizer.Next());
    EXPECT_EQ(Tokenizer.Token(), u"beta");
    // Next can be called again after the end: it keeps returning false, and Token is then empty
    // instead of still holding "beta".
    EXPECT_FALSE(Tokenizer.Next());
    EXPECT_FALSE(Tokenizer.Next());
    EXPECT_EQ(Tokenizer.Token(), u"");

    // Re-initialising starts over with the new options.
    Tokenizer.Init(Text, TCharSet(u' '), u'\0', TCharSet(), TStrTokenizerOption::KeepBlanks);
    // The text starts with a space, so with KeepBlanks the first token is the empty piece before
    // it. The first run skipped that piece and began at "alpha".
    ASSERT_TRUE(Tokenizer.Next());
    EXPECT_EQ(Tokenizer.Token(), u"");
}

// ---- JoinCSV ----------------------------------------------------------------------------------

TEST(TStrTokenizer, JoinCSVQuotesOnlyCommasAndQuotes) {
    struct TCase {
        TStrings Fields;
        std::u16string_view Expected;
    };
    for (const auto& c : std::vector<TCase>{
             {{}, u""},
             {{u""}, u"\"\""},
             {{u"", u""}, u","},
             {{u"a", u"b,c", u"", u"d\"e"}, u"a,\"b,c\",,\"d\"\"e\""},
             {{u"line\nbreak", u" x "}, u"line\nbreak, x "},
             {{u"\""}, u"\"\"\"\""},
         })
        EXPECT_EQ(JoinCSV(c.Fields), c.Expected) << Show(c.Expected);
}

TEST(TStrTokenizer, JoinCSVReadsBackThroughSplitCSV) {
    for (const TStrings& Fields : std::vector<TStrings>{
             {u""},
             {u"", u""},
             {u"a"},
             {u"a", u""},
             {u"", u"b"},
             {u"x,y", u"\"quoted\"", u"", u"\"", u",", u"plain"},
         })
        EXPECT_EQ(SplitCSV(JoinCSV(Fields)), Fields) << Show(JoinCSV(Fields));
}

} // namespace
