// Search texts parsed into words and phrases, and texts tested against them.
#include "data/search/KT.SearchUtils.h"

#include <gtest/gtest.h>

namespace {

using W = TktSearchWord;
using Op = TStrOp;

} // namespace

// Checks the two results of parsing: a flat list of all words, and the quoted phrases, whose words
// also appear in the flat list. The last word counts as still being typed and matches as a prefix,
// so "grace pea" wants grace exactly and pea as a beginning.
TEST(SearchData, ParsesWordsPhrasesAndWildcards) {
    struct Case {
        std::u16string Text;
        std::vector<W> Words;
        std::vector<std::vector<W>> Phrases;
    };
    // A closing quote completes the last word, an open one leaves it a prefix. A leading star
    // gives Contains on the last word but EndsWith when another word follows. Apostrophes and
    // quotes inside a word vanish without splitting it, while the emoji splits a from b.
    const std::vector<Case> cases = {
        {u"grace pea", {{u"grace", Op::Equals}, {u"pea", Op::StartsWith}}, {}},
        {u"\"grace and peace\" lord",
         {{u"grace", Op::Equals}, {u"and", Op::Equals}, {u"peace", Op::Equals}, {u"lord", Op::StartsWith}},
         {{{u"grace", Op::Equals}, {u"and", Op::Equals}, {u"peace", Op::Equals}}}},
        {u"\"grace and pea",
         {{u"grace", Op::Equals}, {u"and", Op::Equals}, {u"pea", Op::StartsWith}},
         {{{u"grace", Op::Equals}, {u"and", Op::Equals}, {u"pea", Op::StartsWith}}}},
        {u"*ness", {{u"ness", Op::Contains}}, {}},
        {u"*ness thing", {{u"ness", Op::EndsWith}, {u"thing", Op::StartsWith}}, {}},
        {u"bless*", {{u"bless", Op::StartsWith}}, {}},
        {u"* abc", {{u"abc", Op::StartsWith}}, {}},
        {u"don't", {{u"dont", Op::StartsWith}}, {}},
        {u"abc\"def", {{u"abcdef", Op::StartsWith}}, {}},
        {u"GRACE \u00C9", {{u"grace", Op::Equals}, {u"\u00E9", Op::StartsWith}}, {}},
        {u"a\U0001F600b", {{u"a", Op::Equals}, {u"b", Op::StartsWith}}, {}},
        {u"", {}, {}},
        {u"\"\"", {}, {}},
    };
    for (const Case& c : cases) {
        const TktSearchData data(c.Text, 7);
        EXPECT_EQ(data.Words(), c.Words) << c.Text.size();
        EXPECT_EQ(data.Phrases(), c.Phrases) << c.Text.size();
        EXPECT_EQ(data.Flag(), 7);
    }
}

TEST(SearchData, TestsTextsForWordsAndPhrases) {
    struct Case {
        std::u16string Search, Text;
        bool Found;
    };
    // A trailing space completes a word, so "grace " does not find graceful while "gra" finds
    // grace. In "a a a a c a b" the c keeps two a's from standing directly before b.
    const std::vector<Case> cases = {
        {u"Grace", u"AMAZING GRACE how sweet", true},
        {u"gra", u"amazing grace", true},
        {u"grace ", u"graceful", false},
        {u"caf\u00E9 ", u"CAF\u00C9 noir", true},
        {u"cafe ", u"caf\u00E9", false},
        {u"dont", u"I don't know", true},
        {u"\"grace peace\"", u"grace, peace be with you", true},
        {u"\"grace peace\"", u"grace and peace", false},
        // A partial match that fails starts again at the token after its first one.
        {u"\"grace grace peace\"", u"grace grace grace peace", true},
        {u"\"holy holy lord\"", u"Holy, holy, holy, Lord God Almighty", true},
        {u"\"holy holy is\"", u"Holy, holy, holy, is the LORD of hosts", true},
        {u"\"a a b\"", u"a a a a c a b", false},
        {u"\"a b a c\"", u"a b a b a c", true},
        {u"*ness", u"holiness", true},
        {u"*ness x", u"witnesses x", false},
        {u"100%", u"a 1000 b", true},
    };
    // The phrase test alone may pass where the combined test fails. Its expected value is false
    // just when all words are found, a phrase exists and the combined test still says no.
    for (const Case& c : cases) {
        EXPECT_EQ(TktSearchData(c.Search, 0).FoundAllWordsAndPhrasesInText(c.Text, nullptr), c.Found)
            << c.Search.size() << " " << c.Text.size();
        // The phrase test alone reads the text token by token.
        EXPECT_EQ(TktSearchData(c.Search, 0).FoundAllPhrasesInText(c.Text, nullptr),
                  c.Found || TktSearchData(c.Search, 0).Phrases().empty() ||
                      !TktSearchData(c.Search, 0).FoundAllWordsInText(c.Text, nullptr))
            << c.Search.size() << " " << c.Text.size();
    }
    // Phrases past 64 words, and 64 words exactly, on both ways of testing.
    for (const size_t n : {64u, 65u, 70u}) {
        // For n words the phrase runs b a b a and so on, and the text puts an a before it and a c
        // after it, so the match has to begin at the second token.
        std::u16string phrase, text = u"a ";
        for (size_t i = 0; i < n; ++i)
            phrase += i % 2 ? u"a " : u"b ";
        text += phrase + u"c";
        const TktSearchData search(u"\"" + phrase + u"\"", 0);
        EXPECT_TRUE(search.FoundAllPhrasesInText(text, nullptr)) << n;
        // Dropping four characters removes the leading "a b ", which leaves n - 1 words of the
        // phrase, one too few.
        EXPECT_FALSE(search.FoundAllPhrasesInText(text.substr(4), nullptr)) << n;
        EXPECT_TRUE(search.FoundAllWordsAndPhrasesInText(text, nullptr)) << n;
    }
    // Only a text with visible characters but no word in it matches nothing; an empty or blank
    // text does not count as such.
    EXPECT_TRUE(TktSearchData(u"!!!", 0).MatchesNothing());
    EXPECT_FALSE(TktSearchData(u"", 0).MatchesNothing());
    EXPECT_FALSE(TktSearchData(u"  \t", 0).MatchesNothing());
    EXPECT_FALSE(TktSearchData(u"a!", 0).MatchesNothing());
}
