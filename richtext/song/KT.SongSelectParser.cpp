#include "richtext/song/KT.SongSelectParser.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Str.h"

// Must stand before the include, since pcre2.h picks its names by this width. With 16, char16_t
// text can be passed by a cast, and offsets count UTF-16 units just as string_view positions do.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <vector>

namespace {

constexpr int LabelRows = 13, LabelColumns = 13;

// The column index is what LabelKind returns, so a word in the wrong column changes its kind. A
// new column needs an entry in every row, because an omitted one is a null pointer from which
// LabelKind would build a string_view.
const char16_t* const LabelTable[LabelRows][LabelColumns] = {
    {u"Introduction", u"Pre-Chorus", u"Chorus", u"Bridge", u"Ending", u"Verse", u"Slide", u"Intro", u"Tag",
     u"End", u"Misc", u"Interlude", u"Vamp"},
    {u"Introduction", u"Pre-Chorus", u"Chorus", u"Bridge", u"Ending", u"Verse", u"Slide", u"Intro", u"Tag",
     u"End", u"Misc", u"Interlude", u"Vamp"},
    {u"Introduction", u"Pre-Chorus", u"Chorus", u"Bridge", u"Ending", u"Verse", u"Slide", u"Intro", u"Tag",
     u"End", u"Misc", u"Interlude", u"Vamp"},
    {u"Introduction", u"Pre-Chorus", u"Chorus", u"Bridge", u"Ending", u"Verse", u"Slide", u"Intro", u"Tag",
     u"End", u"Misc", u"Interlude", u"Vamp"},
    {u"Inleiding", u"Pre-Koor", u"Koor", u"Bridge", u"Einde", u"Vers", u"Skyfie", u"Intro", u"Tag", u"End",
     u"Misc", u"Tussenspel", u"Geïmproviseerde begeleiding"},
    {u"Introduktion", u"Bro til refræn", u"Refræn", u"Bridge", u"Slutning", u"Vers", u"Glide", u"Intro",
     u"Tag", u"Ende", u"Diverse", u"Mellemspil", u"Vamp"},
    {u"Invoering", u"Pre-Chorus", u"Chorus", u"Bridge", u"Schluss", u"Vers", u"Slide", u"Intro", u"Tag",
     u"End", u"Misc", u"Zwischenspiel", u"Vamp"},
    {u"Introduktion", u"Pre-Chorus", u"Kertosäe", u"Bridge", u"Lopetus", u"Säkeistö", u"Slide", u"Intro",
     u"Tag", u"End", u"Misc", u"Välisoitto", u"Sointukierto"},
    {u"소개", u"사전 코러스", u"합창", u"다리", u"종결", u"절", u"Slide", u"Intro", u"Tag", u"End", u"Misc",
     u"막간", u"간주"},
    {u"Introduksjon", u"Bro til refreng", u"Refreng", u"Bridge", u"Avslutning", u"Vers", u"Slide", u"Intro",
     u"Tag", u"End", u"Misc", u"Mellomspill", u"Vamp"},
    {u"Introducation", u"Inleiding refrein", u"Refrein", u"Brug", u"beëindigen", u"Couplet", u"Slide",
     u"Intro", u"Tag", u"End", u"Misc", u"Intermezzo", u"Vamp"},
    {u"Introducation", u"Pré-Coro", u"Coro", u"Ponte", u"Final", u"Verso", u"Slide", u"Intro", u"Tag", u"End",
     u"Misc", u"Interlúdio", u"Improviso"},
    {u"Introducation", u"Brygga till refrängen", u"Refräng", u"Stick", u"Slut", u"Vers", u"Slide", u"Intro",
     u"Tag", u"End", u"Misc", u"Mellanspel", u"Vamp"},
};

constexpr int FooterRows = 14;

// Column 0 begins the song-number line, column 1 the terms-of-use line. The number entries end in
// a space and Parse compares trimmed lines, so "CCLI Song #   " shrinks to "CCLI Song #", matches
// nothing, and a footer without a number is refused.
const char16_t* const FooterTable[FooterRows][2] = {
    {u"CCLI Song # ", u"For use solely with the SongSelect"},
    {u"CCLI Song # ", u"For use solely with the SongSelect"},
    {u"CCLI Song # ", u"For use solely with the SongSelect"},
    {u"CCLI Song # ", u"For use solely with the SongSelect"},
    {u"CCLI Lied # ", u"Slegs vir gebruik met die SongSelect"},
    {u"CCLI Sang # ", u"Til anvendelse kun med SongSelect"},
    {u"CCLI-Liednummer ", u"Nutzung ausschließlich im Rahmen der SongSelect"},
    {u"Número de la canción CCLI ", u"Para uso exclusivo con las Condiciones de Uso de SongSelect"},
    {u"CCLI Laulu # ", u"Käyttö sallittu ainoastaan SongSelect"},
    {u"CCLI 곡 번호 ", u"SongSelect® 이용약관 에 명시된 권리 용도로만 사용가능 합니다. "},
    {u"CCLI Sang # ", u"Kun for bruk med SongSelect"},
    {u"CCLI Lied # ", u"Uitsluitend voor gebruik onder de SongSelect"},
    {u"Música CCLI nº ", u"Utilização regulada pelos do SongSelect"},
    {u"CCLI Sång # ", u"Endast för användning med SongSelect"},
};

bool IsTrimSpace(char16_t C) {
    return C <= u' ';
}

std::u16string_view Trimmed(std::u16string_view S) {
    while (!S.empty() && IsTrimSpace(S.front()))
        S.remove_prefix(1);
    while (!S.empty() && IsTrimSpace(S.back()))
        S.remove_suffix(1);
    return S;
}

bool SameNoCase(std::u16string_view A, std::u16string_view B) {
    return KTStr::Same(A, B, TStrFold::Unicode);
}

// The trailing run of white space and semicolons, found by "(?:[\s;]+)\z". The look-behind lets
// only the start of a run begin a match, so a long run costs one scan, not one per position.
class TEndTrim {
public:
    // The pattern is compiled once per object, so Parse shares one TEndTrim among its lines. The
    // call operator writes into FMatch, so two threads must not use one object at once.
    TEndTrim() {
        int err;
        PCRE2_SIZE offset;
        // In "abc ;; " only index 3 can begin a match, as later positions follow a space or
        // semicolon. PCRE2_MATCH_INVALID_UTF keeps a lone surrogate from failing the whole call.
        static const char16_t Pattern[] = u"(?<![\\s;])(?:[\\s;]+)\\z";
        FCode = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(Pattern), PCRE2_ZERO_TERMINATED,
                              PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &err, &offset, nullptr);
        if (!FCode)
            throw TraceRaise(EInternalException(u"LyricsEndTrim", u"The trim pattern does not compile."));
        FMatch = pcre2_match_data_create_from_pattern(FCode, nullptr);
        FContext = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(FContext, 100'000);
    }
    ~TEndTrim() {
        pcre2_match_context_free(FContext);
        pcre2_match_data_free(FMatch);
        pcre2_code_free(FCode);
    }
    TEndTrim(const TEndTrim&) = delete;
    TEndTrim& operator=(const TEndTrim&) = delete;

    std::u16string operator()(std::u16string_view Line) {
        const int rc = pcre2_match(FCode, reinterpret_cast<PCRE2_SPTR>(Line.data()), Line.size(), 0, 0,
                                   FMatch, FContext);
        if (rc == PCRE2_ERROR_NOMATCH)
            return std::u16string(Line);
        // Other negative codes are real failures, such as reaching the match limit. The
        // TktParsedLyricsData constructor turns the exception into an error text; LyricsEndTrim
        // lets it through to its caller.
        if (rc < 0)
            throw TraceRaise(
                EInvalidArgumentException(u"LyricsEndTrim", u"Line", u"The line cannot be matched."));
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(FMatch);
        return std::u16string(Line.substr(0, ov[0]));
    }

private:
    pcre2_code* FCode = nullptr;
    pcre2_match_data* FMatch = nullptr;
    pcre2_match_context* FContext = nullptr;
};

// The comparison is case-sensitive. Rest becomes a view into Line, so it must be copied before
// Line's text goes away.
bool StartsWithPrefix(std::u16string_view Line, int Column, std::u16string_view* Rest) {
    for (const auto& row : FooterTable) {
        const std::u16string_view p = row[Column];
        if (Line.substr(0, p.size()) == p) {
            if (Rest)
                *Rest = Line.substr(p.size());
            return true;
        }
    }
    return false;
}

// "Miscellaneous" or "Misc", one space, then only digits (or nothing): a line SongSelect adds.
bool IsMiscLine(std::u16string_view Line) {
    for (std::u16string_view word : {std::u16string_view(u"Miscellaneous"), std::u16string_view(u"Misc")}) {
        if (Line.size() <= word.size() || !SameNoCase(Line.substr(0, word.size()), word) ||
            Line[word.size()] != u' ')
            continue;
        const std::u16string_view rest = Line.substr(word.size() + 1);
        bool digits = true;
        for (char16_t c : rest)
            digits = digits && c >= u'0' && c <= u'9';
        if (digits)
            return true;
    }
    return false;
}

// CR LF, a lone CR and a lone LF each end one line. A break at the very end adds no empty line:
// "a\n\nb\n" gives "a", "" and "b".
std::vector<std::u16string> SplitLyricsLines(std::u16string_view Text) {
    std::vector<std::u16string> lines;
    size_t start = 0;
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] != u'\r' && Text[i] != u'\n')
            continue;
        lines.emplace_back(Text.substr(start, i - start));
        if (Text[i] == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < Text.size())
        lines.emplace_back(Text.substr(start));
    return lines;
}

} // namespace

std::u16string LyricsEndTrim(std::u16string_view Line) {
    TEndTrim trim;
    return trim(Line);
}

// Only a strictly longer word replaces the best so far: "Inleiding refrein" first matches
// "Inleiding" (9 units, kind 0), then the whole phrase (17 units, kind 1). Word is written only on
// a match, so callers pass it in empty.
int32_t TktSongSelectParserLib::LabelKind(std::u16string_view Label, std::u16string* Word) {
    size_t best = 0;
    int32_t kind = -1;
    for (const auto& row : LabelTable)
        for (int32_t col = 0; col < LabelColumns; ++col) {
            const std::u16string_view w = row[col];
            if (w.size() <= best || w.size() > Label.size())
                continue;
            if (SameNoCase(Label.substr(0, w.size()), w) ||
                SameNoCase(Label.substr(Label.size() - w.size()), w)) {
                best = w.size();
                kind = col;
                if (Word)
                    *Word = w;
            }
        }
    return kind;
}

std::u16string TktSongSelectParserLib::GetLabel(std::u16string_view Label) {
    std::u16string word;
    LabelKind(Label, &word);
    return word;
}

bool TktSongSelectParserLib::CompareLabel(std::u16string_view Label1, std::u16string_view Label2) {
    const int32_t k = LabelKind(Label1);
    // Without the -1 test, two texts that both lack a label word would count as the same kind.
    return k != -1 && k == LabelKind(Label2);
}

PktParsedLyricsData TktSongSelectParserLib::ParseLyrics(std::u16string_view Lyrics, std::u16string* Error) {
    auto data = std::make_shared<TktParsedLyricsData>(Lyrics);
    if (Error)
        *Error = data->Error();
    return data->GetValid() ? data : nullptr;
}

// Reads through the interface, so any implementation can be the source. The error text is not part
// of that interface and stays empty here.
TktParsedLyricsData::TktParsedLyricsData(const IktParsedLyricsData& Src)
    : FAgent(Src.GetAgent()), FSID(Src.GetSID()), FSongNumber(Src.GetSongNumber()), FTitle(Src.GetTitle()),
      FAuthor(Src.GetAuthor()), FCopyright(Src.GetCopyright()), FAdmin(Src.GetAdmin()), FKey(Src.GetKey()),
      FWords(Src.GetWords()), FValid(Src.GetValid()) {}

TktParsedLyricsData::TktParsedLyricsData(std::u16string_view Lyrics) {
    try {
        Parse(Lyrics);
    } catch (const EInvalidArgumentException&) {
        FError = u"The lyrics text cannot be read.";
    }
    if (!FValid) {
        FTitle.clear(), FSongNumber.clear(), FAuthor.clear(), FCopyright.clear(), FAdmin.clear(),
            FWords.clear();
        if (FError.empty())
            FError = u"The text is not a lyrics text.";
    }
}

void TktParsedLyricsData::Parse(std::u16string_view Lyrics) {
    if (Lyrics.size() > MaxLyricsTextLength) {
        FError = u"The lyrics text is too long.";
        return;
    }
    std::vector<std::u16string> lines = SplitLyricsLines(Lyrics);
    for (const std::u16string& l : lines)
        if (l.size() > MaxLyricsLineLength) {
            FError = u"A line of the lyrics text is too long.";
            return;
        }
    TEndTrim trim;
    // The song-number line, from the bottom; a terms-of-use line counts only below it.
    bool termsSeen = false;
    int64_t numberLine = -1;
    for (int64_t i = static_cast<int64_t>(lines.size()) - 1; i >= 0; --i) {
        const std::u16string l = trim(lines[i]);
        if (!termsSeen && StartsWithPrefix(l, 1, nullptr))
            termsSeen = true;
        std::u16string_view rest;
        if (StartsWithPrefix(l, 0, &rest) && !rest.empty()) {
            FSongNumber = rest;
            numberLine = i;
            break;
        }
    }
    if (numberLine <= 0 || !termsSeen)
        return;
    FTitle = trim(lines[0]);
    size_t i = static_cast<size_t>(numberLine) + 1;
    auto nextNonEmpty = [&](size_t From) {
        while (From < lines.size() && Trimmed(lines[From]).empty())
            ++From;
        return From;
    };
    i = nextNonEmpty(i);
    if (i >= lines.size())
        return;
    FAuthor = trim(lines[i]);
    i = nextNonEmpty(i + 1);
    if (i >= lines.size())
        return;
    const std::u16string copyright = trim(lines[i]);
    static constexpr std::u16string_view AdminMark = u"(Admin. by";
    const size_t a = copyright.find(AdminMark), c = copyright.find(u')');
    // The first ")" must follow the mark, else both fields stay empty and the text can still be
    // valid. For "B (Admin. by C)", a is 2, c is 14 and from is 2 + 10 + 1 = 13, giving "C" and
    // "B".
    if (a != copyright.npos && c != copyright.npos && c > a) {
        // For "(Admin. by)" the start would be 11, past c at 10, and c - from would wrap to a huge
        // count; the minimum yields an empty name instead.
        const size_t from = std::min(a + AdminMark.size() + 1, c);
        FAdmin = copyright.substr(from, c - from);
        FCopyright = trim(std::u16string_view(copyright).substr(0, a));
    }
    // The footer has been read by now; cutting it off lets the loop below run to lines.size()
    // without taking footer lines as words.
    lines.resize(static_cast<size_t>(numberLine));
    i = nextNonEmpty(1);
    if (i >= lines.size())
        return;
    std::u16string words;
    while (i < lines.size()) {
        const std::u16string& line = lines[i];
        // The line before has already written its own CR LF, so one more makes a single blank line
        // however long the run is.
        if (Trimmed(line).empty()) {
            words += u"\r\n";
            i = nextNonEmpty(i);
            continue;
        }
        ++i;
        if (IsMiscLine(line))
            continue;
        // Brackets are removed only around text that starts or ends with a label word: "(Chorus)"
        // becomes "Chorus", while "(Repeat)" stays as it is.
        if (line.size() >= 2 && line.front() == u'(' && line.back() == u')') {
            const std::u16string_view inner = std::u16string_view(line).substr(1, line.size() - 2);
            if (!TktSongSelectParserLib::GetLabel(inner).empty()) {
                words += inner;
                words += u"\r\n";
                continue;
            }
        }
        words += line;
        words += u"\r\n";
    }
    // Drops the last CR LF and any blank line left before the footer, but no semicolons. FValid is
    // set last, so every earlier return leaves the object invalid.
    FWords = Trimmed(words);
    FValid = true;
}
