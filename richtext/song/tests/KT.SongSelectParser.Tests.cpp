// Downloaded lyrics texts in several site languages, the label word table, and hostile input.
#include "richtext/song/KT.SongSelectParser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Used for failure messages only; every unit outside ASCII is shown as "?", so different texts may
// look alike there.
std::string U8(std::u16string_view S) {
    std::string r;
    for (char16_t c : S)
        r += c < 128 ? char(c) : '?';
    return r;
}

// One text for most rules of the parser: a double blank line, a bracketed label and a bracketed
// non-label, several "Misc" forms, a number followed by spaces and semicolons, and a licence line
// at the bottom that must not be taken for the song number.
const char16_t* const English = u"Amazing Grace\r\n"
                                u"\r\n"
                                u"Verse 1\r\n"
                                u"Amazing grace how sweet the sound\r\n"
                                u"That saved a wretch like me\r\n"
                                u"\r\n"
                                u"\r\n"
                                u"(Chorus)\r\n"
                                u"My chains are gone\r\n"
                                u"(Repeat)\r\n"
                                u"Misc 2\r\n"
                                u"misc 3\r\n"
                                u"Misc \r\n"
                                u"Miscellaneous 10\r\n"
                                u"Misc\r\n"
                                u"Misc 2a\r\n"
                                u"\r\n"
                                u"CCLI Song # 4768151 ;; \r\n"
                                u"Chris Tomlin | John Newton | Louie Giglio\r\n"
                                u"\r\n"
                                u"© 2006 sixsteps Music (Admin. by Capitol CMG Publishing)\r\n"
                                u"For use solely with the SongSelect® Terms of Use.  All rights reserved.\r\n"
                                u"CCLI License # 1234\r\n";

TEST(LyricsParser, EnglishTextGivesSongData) {
    std::u16string error;
    const PktParsedLyricsData d = TktSongSelectParserLib::ParseLyrics(English, &error);
    ASSERT_TRUE(d) << U8(error);
    EXPECT_TRUE(d->GetValid());
    EXPECT_EQ(d->GetTitle(), u"Amazing Grace");
    EXPECT_EQ(d->GetSongNumber(), u"4768151");
    EXPECT_EQ(d->GetAuthor(), u"Chris Tomlin | John Newton | Louie Giglio");
    EXPECT_EQ(d->GetCopyright(), u"© 2006 sixsteps Music");
    EXPECT_EQ(d->GetAdmin(), u"Capitol CMG Publishing");
    // The two blank lines before the chorus shrink to one. "Misc 2", "misc 3", "Misc " and
    // "Miscellaneous 10" are dropped; "Misc" stays because no space follows it, and "Misc 2a"
    // because of the letter.
    EXPECT_EQ(d->GetWords(), u"Verse 1\r\n"
                             u"Amazing grace how sweet the sound\r\n"
                             u"That saved a wretch like me\r\n"
                             u"\r\n"
                             u"Chorus\r\n"
                             u"My chains are gone\r\n"
                             u"(Repeat)\r\n"
                             u"Misc\r\n"
                             u"Misc 2a");
    EXPECT_EQ(d->GetKey(), u"");
    // *d has the interface type, so this calls the constructor that copies through the getters,
    // not the implicit copy constructor.
    TktParsedLyricsData copy(*d);
    EXPECT_EQ(copy.GetWords(), d->GetWords());
    EXPECT_TRUE(copy.GetValid());
}

TEST(LyricsParser, FootersOfOtherSiteLanguages) {
    struct TCase {
        const char16_t* Number;
        const char16_t* Terms;
    };
    // The Korean terms entry in the footer table ends in a space, and lines are trimmed before
    // comparison, so the sample line needs further text after it to match.
    const TCase cases[] = {
        {u"CCLI Sang # 77", u"Til anvendelse kun med SongSelect vilkår"},
        {u"CCLI-Liednummer 77", u"Nutzung ausschließlich im Rahmen der SongSelect-Nutzungsbedingungen"},
        {u"CCLI 곡 번호 77", u"SongSelect® 이용약관 에 명시된 권리 용도로만 사용가능 합니다. 저작권"},
        {u"Música CCLI nº 77", u"Utilização regulada pelos do SongSelect"},
        {u"CCLI Sång # 77", u"Endast för användning med SongSelect"},
    };
    for (const TCase& c : cases) {
        // Lines end in a bare LF here, while the expected words use CR LF: the parser writes its
        // own line ends whatever the input had.
        const std::u16string text = std::u16string(u"Titel\nVers 1\nOrd\n\n") + c.Number +
                                    u"\nA\nB (Admin. by C)\n" + c.Terms + u"\n";
        const PktParsedLyricsData d = TktSongSelectParserLib::ParseLyrics(text);
        ASSERT_TRUE(d) << U8(c.Number);
        EXPECT_EQ(d->GetSongNumber(), u"77");
        EXPECT_EQ(d->GetWords(), u"Vers 1\r\nOrd");
        EXPECT_EQ(d->GetAdmin(), u"C");
    }
}

TEST(LyricsParser, TextsThatAreNotLyrics) {
    const char16_t* const cases[] = {
        u"",
        u"Just some words\nwithout a footer\n",
        // the terms-of-use line lies above the song-number line
        u"Title\nWords\nFor use solely with the SongSelect\nCCLI Song # 1\nA\nB\n",
        // the song-number line is the first line
        u"CCLI Song # 1\nA\nB\nFor use solely with the SongSelect\n",
        // nothing after the author (here the terms-of-use line)
        u"Title\nWords\nCCLI Song # 1\n\nFor use solely with the SongSelect\n",
        // no words between title and footer
        u"Title\n\n\nCCLI Song # 1\nA\nB\nFor use solely with the SongSelect\n",
        // an empty song number
        u"Title\nWords\nCCLI Song #    \nA\nB\nFor use solely with the SongSelect\n",
    };
    for (const char16_t* c : cases) {
        std::u16string error;
        EXPECT_FALSE(TktSongSelectParserLib::ParseLyrics(c, &error)) << U8(c);
        // ParseLyrics owes a reason for every refusal; where Parse itself gives none, the
        // constructor supplies the general one.
        EXPECT_FALSE(error.empty());
    }
}

TEST(LyricsParser, CopyrightWithoutAdministratorPartStaysEmpty) {
    // The first line lacks the administrator mark. In the second the first ")" is at 3, before the
    // mark at 5, so the pair is not accepted. The song stays valid in both cases.
    for (const char16_t* line : {u"© Someone", u"© X) (Admin. by Y"}) {
        const std::u16string text =
            std::u16string(u"T\nW\nCCLI Song # 5\nA\n") + line + u"\nFor use solely with the SongSelect\n";
        const PktParsedLyricsData d = TktSongSelectParserLib::ParseLyrics(text);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->GetCopyright(), u"");
        EXPECT_EQ(d->GetAdmin(), u"");
    }
}

TEST(LyricsLabels, LongestWordAtStartOrEnd) {
    struct TCase {
        const char16_t* Text;
        const char16_t* Label;
    };
    // "Pre-Chorus" also ends with "Chorus", so the longer word has to win. "Intro" is shorter than
    // "Introduction", which is therefore not tried against it. In "My Chorus Line" the word is
    // neither at the start nor at the end. "2 VERSE" returns the table's spelling, not the one of
    // the text.
    const TCase cases[] = {
        {u"Pre-Chorus", u"Pre-Chorus"},
        {u"Pre-Chorus 2", u"Pre-Chorus"},
        {u"Intro", u"Intro"},
        {u"Introduction", u"Introduction"},
        {u"My Chorus Line", u""},
        {u"2 VERSE", u"Verse"},
        {u"Refrein 2", u"Refrein"},
        {u"절 1", u"절"},
        {u"", u""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TktSongSelectParserLib::GetLabel(c.Text), c.Label) << U8(c.Text);
    EXPECT_TRUE(TktSongSelectParserLib::CompareLabel(u"Refrein 2", u"CHORUS"));
    EXPECT_TRUE(TktSongSelectParserLib::CompareLabel(u"Verse", u"Vers"));
    EXPECT_FALSE(TktSongSelectParserLib::CompareLabel(u"Verse", u"Chorus"));
    // Equal texts are still not the same label when neither holds a label word.
    EXPECT_FALSE(TktSongSelectParserLib::CompareLabel(u"nothing", u"nothing"));
}

TEST(LyricsLabels, EndTrimRemovesTrailingSpaceAndSemicolons) {
    // A run that is the whole line leaves an empty string, while the semicolon inside "a; b" stays
    // because the run has to reach the end of the line.
    for (auto [in, out] : {std::pair<std::u16string, std::u16string>{u"abc ;; \t", u"abc"},
                           {u"abc", u"abc"},
                           {u" ;; ", u""},
                           {u"a; b", u"a; b"},
                           {u"", u""}})
        EXPECT_EQ(LyricsEndTrim(in), out) << U8(in);
}

// Hostile input never hangs: long runs are matched in one scan, over-long lines and texts are
// refused with a reason, and broken UTF-16 or NUL characters are read like any other.
TEST(LyricsParser, HostileInputGivesDataOrAReason) {
    std::u16string error;
    const std::u16string longLine(MaxLyricsLineLength + 1, u' ');
    // The text would be a complete song without its last line, so the refusal comes from the
    // length check alone, which runs before the footer is looked for.
    EXPECT_FALSE(TktSongSelectParserLib::ParseLyrics(std::u16string(English) + longLine + u"x\n", &error));
    EXPECT_EQ(error, u"A line of the lyrics text is too long.");
    EXPECT_FALSE(TktSongSelectParserLib::ParseLyrics(std::u16string(MaxLyricsTextLength + 1, u'\n'), &error));
    EXPECT_EQ(error, u"The lyrics text is too long.");
    // The longest allowed lines of spaces and semicolons, many of them, each ending in a letter.
    std::u16string many;
    // Each line is 9,999 + 1 = 10,000 units, exactly the limit, and 90 of them with their breaks
    // make 900,090, below the text limit. Every line is therefore trimmed, and the text is refused
    // only for want of a footer.
    for (int i = 0; i < 90; ++i)
        many += std::u16string(MaxLyricsLineLength - 1, i % 2 ? u' ' : u';') + u"x\n";
    EXPECT_FALSE(TktSongSelectParserLib::ParseLyrics(many, &error));
    // LyricsEndTrim has no length limit of its own: this line is 10,001 units long and comes back
    // unchanged, as its run of spaces does not reach the end.
    EXPECT_EQ(LyricsEndTrim(std::u16string(MaxLyricsLineLength, u' ') + u"x"),
              std::u16string(MaxLyricsLineLength, u' ') + u"x");
    std::u16string broken = u"T\xD800itle\nW_rds\xDC00;\nCCLI Song # 9\xD801 ;\nA\nB (Admin. by C)\n"
                            u"For use solely with the SongSelect\n";
    // The NUL is put in afterwards, because inside the literal it would end the string at that
    // point.
    broken[broken.find(u'_')] = 0;
    const PktParsedLyricsData d = TktSongSelectParserLib::ParseLyrics(broken, &error);
    ASSERT_TRUE(d) << U8(error);
    EXPECT_EQ(d->GetSongNumber(), u"9\xD801");
    // The explicit length 7 keeps the NUL from ending the expected text. The semicolon remains,
    // since words are stripped only of spaces and control characters, while the number above lost
    // its " ;".
    EXPECT_EQ(d->GetWords(), std::u16string(u"W\0rds\xDC00;", 7));
    EXPECT_EQ(d->GetTitle(), u"T\xD800itle");
}

} // namespace
