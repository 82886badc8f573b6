/*
 * Splits a search text into words and phrases and tests whether other texts contain them. The
 * constructor parses once into FWords and FPhrases, which the const Found methods then only read.
 * Texts to look in are cut by TokenChar, which folds letters, drops apostrophes and separates at
 * other characters; Parse has to treat letters and apostrophes the same way, or words and tokens
 * would no longer meet. Phrases are normally followed while the text is read, and cut tokens serve
 * the rest.
 */
#include "data/search/KT.SearchUtils.h"

#include "base/threading/KT.Threads.h"

#include <algorithm>
#include <array>

namespace {

// Opening and closing quotes are not told apart; Parse decides by position.
bool IsQuote(char16_t C) {
    return C == 0x22 || C == 0xAB || C == 0xBB || C == 0x201C || C == 0x201D || C == 0x201E || C == 0xFF02;
}

bool IsApostrophe(char16_t C) {
    return C == 0x27 || C == 0x60 || C == 0x2BB || C == 0x2BC || C == 0x2018 || C == 0x2019 || C == 0x201A ||
           C == 0xFF07;
}

bool IsWildcard(char16_t C) {
    return C == u'%' || C == u'*';
}

bool IsWhite(char16_t C) {
    const uint8_t c = CharClass(C);
    return c == 27 || c == 28 || c == 29 || c == 31;
}

// A null thread means the search cannot be aborted.
bool Aborted(const TktThread* Thread) {
    return Thread && Thread->AbortThread();
}

// For a last word that may still be incomplete: Equals becomes StartsWith, and EndsWith becomes
// Contains.
TStrOp AsPrefix(TStrOp Op) {
    return Op == TStrOp::EndsWith ? TStrOp::Contains : TStrOp::StartsWith;
}

} // namespace

TktSearchData::TktSearchData(std::u16string SearchText, int32_t SearchFlag)
    : FText(std::move(SearchText)), FFlag(SearchFlag) {
    if (!FText.empty())
        Parse();
}

bool TktSearchData::IsWordChar(char16_t C) {
    const uint8_t c = CharClass(C);
    return (c >= 5 && c <= 9) || c == 13; // Ll Lm Lo Lt Lu, Nd
}

// One pass with a pending word and, between quotes, a pending phrase. "*ing lord" gives EndsWith
// "ing" and, as the text ends there, StartsWith "lord".
void TktSearchData::Parse() {
    TktSearchWord word;
    bool inPhrase = false;
    std::vector<TktSearchWord> phrase;
    const auto add = [&] {
        if (word.Text.empty())
            return;
        // Words of a phrase are also kept as single words, so the word test covers them too.
        FWords.push_back(word);
        if (inPhrase)
            phrase.push_back(word);
    };
    const auto reset = [&] {
        word.Text.clear();
        word.Op = TStrOp::Equals;
    };
    // The pending word is added while inPhrase is still set; otherwise the last word would be
    // missing from the phrase.
    const auto endPhrase = [&] {
        add();
        if (!phrase.empty())
            FPhrases.push_back(std::move(phrase));
        // A moved-from vector has no guaranteed content, so it is cleared before the next phrase.
        phrase.clear();
        reset();
        inPhrase = false;
    };
    for (size_t i = 0; i < FText.size(); ++i) {
        const char16_t c = FText[i];
        if (IsQuote(c)) {
            if (inPhrase) {
                // A quote directly before a word character does not close the phrase.
                if (i + 1 == FText.size() || !IsWordChar(FText[i + 1]))
                    endPhrase();
            } else if (word.Text.empty()) {
                inPhrase = true;
                word.Op = TStrOp::Equals;
            }
        } else if (IsApostrophe(c)) {
            continue; // left out of the word; tested first, as U+02BB and U+02BC are letters
        } else if (IsWordChar(c)) {
            word.Text += FoldUnicodeChar(c);
        } else if (IsWildcard(c)) {
            if (word.Text.empty()) {
                // Holds only if a word follows at once: in "* ing" the space resets it to Equals.
                word.Op = TStrOp::EndsWith;
            } else {
                // The wildcard also ends the word, so "gr*ce " gives StartsWith "gr" and then
                // Equals "ce".
                word.Op = word.Op == TStrOp::EndsWith ? TStrOp::Contains : TStrOp::StartsWith;
                add();
                reset();
            }
        } else {
            add();
            reset();
        }
    }
    // Done before endPhrase, so an unclosed phrase gets it too: "amazing gra" after an opening
    // quote looks for "amazing" followed by a token starting with "gra". A closed phrase has left
    // no pending word and keeps its last word as it was.
    if (!word.Text.empty())
        word.Op = AsPrefix(word.Op);
    if (inPhrase)
        endPhrase();
    else
        add();
}

namespace {

// Neither marker is a word character, so no folded letter or digit can be mistaken for one.
constexpr char16_t Skip = 0xFFFF; // an apostrophe: left out of the word
constexpr char16_t Cut = 0;       // a character between words

// TokenChar of the ASCII characters, the common case, from one table without branches.
constexpr std::array<char16_t, 128> AsciiTokenChars = [] {
    // Must agree with IsApostrophe and IsWordChar for these 128 characters. Upper case moves by
    // 32, as "A" (65) to "a" (97).
    std::array<char16_t, 128> chars{};
    for (char16_t c = 0; c < 128; ++c)
        chars[c] = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ? c
                   : c >= u'A' && c <= u'Z'                             ? static_cast<char16_t>(c + 32)
                   : c == 0x27 || c == 0x60                             ? Skip
                                                                        : Cut;
    return chars;
}();

// What a character of a text to look in is: a folded word character, Skip or Cut.
char16_t TokenChar(char16_t C) {
    if (C < 128)
        return AsciiTokenChars[C];
    if (IsApostrophe(C))
        return Skip;
    return TktSearchData::IsWordChar(C) ? FoldUnicodeChar(C) : Cut;
}

// Calls Each with every token of Text, folded, until it answers true; whether one did.
template <class F>
bool ForEachToken(std::u16string_view Text, std::u16string& Token, F&& Each) {
    // Token is the caller's buffer, reused to save allocations; the view given to Each holds only
    // during that call.
    Token.clear();
    for (char16_t c : Text) {
        const char16_t t = TokenChar(c);
        if (t == Skip)
            continue;
        if (t != Cut) {
            Token += t;
        } else if (!Token.empty()) {
            if (Each(std::u16string_view(Token)))
                return true;
            Token.clear();
        }
    }
    // The last token has no separator after it and is handed over here.
    return !Token.empty() && Each(std::u16string_view(Token));
}

} // namespace

TktSearchData::TTokenText TktSearchData::CutTokens(std::u16string_view Text) {
    TTokenText cut;
    cut.Folded.reserve(Text.size());
    std::u16string token;
    ForEachToken(Text, token, [&](std::u16string_view T) {
        // The start is taken before the token is appended. "Don't go" becomes "dontgo" with the
        // pairs (0, 4) and (4, 2).
        cut.Tokens.emplace_back(cut.Folded.size(), T.size());
        cut.Folded += T;
        return false;
    });
    return cut;
}

std::vector<std::u16string> TktSearchData::Tokens(std::u16string_view Text) {
    const TTokenText cut = CutTokens(Text);
    std::vector<std::u16string> tokens;
    tokens.reserve(cut.Tokens.size());
    for (size_t i = 0; i < cut.Tokens.size(); ++i)
        tokens.emplace_back(cut.Token(i));
    return tokens;
}

// Folds while comparing, so Token need not be folded already, unlike in FoldedMatches.
bool TktSearchData::TokenMatches(std::u16string_view Token, const TktSearchWord& Word) {
    switch (Word.Op) {
    case TStrOp::Equals:
        return KTStr::Same(Token, Word.Text, TStrFold::Unicode);
    case TStrOp::StartsWith:
        return Token.size() >= Word.Text.size() &&
               KTStr::Same(Token.substr(0, Word.Text.size()), Word.Text, TStrFold::Unicode);
    case TStrOp::EndsWith:
        return Token.size() >= Word.Text.size() &&
               KTStr::Same(Token.substr(Token.size() - Word.Text.size()), Word.Text, TStrFold::Unicode);
    case TStrOp::Contains:
        for (size_t at = 0; at + Word.Text.size() <= Token.size(); ++at)
            if (KTStr::Same(Token.substr(at, Word.Text.size()), Word.Text, TStrFold::Unicode))
                return true;
        return false;
    }
    return false;
}

bool TktSearchData::WordsIn(const TTokenText& Tokens, const TktThread* Thread) const {
    for (const TktSearchWord& word : FWords) {
        // An abort gives the same answer as a full match; only the thread's state tells them
        // apart.
        if (Aborted(Thread))
            return true;
        bool found = false;
        // Each word searches from the first token, so order does not matter and one token may
        // satisfy several words.
        for (size_t i = 0; i < Tokens.Tokens.size(); ++i)
            if ((found = TokenMatches(Tokens.Token(i), word)))
                break;
        if (!found)
            return false;
    }
    return true;
}

namespace {

// Token and word both folded already.
bool FoldedMatches(std::u16string_view Token, const TktSearchWord& Word) {
    switch (Word.Op) {
    case TStrOp::Equals:
        return Token == Word.Text;
    case TStrOp::StartsWith:
        return Token.starts_with(Word.Text);
    case TStrOp::EndsWith:
        return Token.ends_with(Word.Text);
    case TStrOp::Contains:
        return Token.find(Word.Text) != std::u16string_view::npos;
    }
    return false;
}

// The phrase at some token of Tokens; every start is tried, so a partial match that fails (the
// first words of a phrase repeated in the text) is no loss.
bool PhraseOccurs(const TktSearchData::TTokenText& Tokens, const std::vector<TktSearchWord>& Phrase,
                  const TktThread* Thread) {
    // Written as a sum because the sizes are unsigned: subtracting a longer phrase from a shorter
    // text would wrap around.
    for (size_t start = 0; start + Phrase.size() <= Tokens.Tokens.size(); ++start) {
        if (Aborted(Thread))
            return false;
        size_t p = 0;
        while (p < Phrase.size() && FoldedMatches(Tokens.Token(start + p), Phrase[p]))
            ++p;
        if (p == Phrase.size())
            return true;
    }
    return false;
}

// Whether the phrase occurs in Text, read token by token without keeping them: bit p of the state
// says the last p + 1 tokens match the phrase's first p + 1 words, so every start is followed at
// once. Phrases of up to 64 words.
bool PhraseInText(std::u16string_view Text, const std::vector<TktSearchWord>& Phrase, std::u16string& Token) {
    // Needs a phrase of at least one word, which endPhrase ensures. For the phrase "a b" in "a a
    // b", last is 2 and the state runs 1, 1, 2, so the third token completes it.
    const uint64_t last = uint64_t{1} << (Phrase.size() - 1);
    uint64_t state = 0;
    return ForEachToken(Text, Token, [&](std::u16string_view T) {
        // The shift moves each partial match on to its next word, and the 1 lets a new match start
        // at this token.
        const uint64_t open = (state << 1) | 1;
        state = 0;
        for (size_t p = 0; p < Phrase.size(); ++p)
            if ((open >> p & 1) && FoldedMatches(T, Phrase[p]))
                state |= uint64_t{1} << p;
        return (state & last) != 0;
    });
}

} // namespace

bool TktSearchData::PhrasesIn(const TTokenText& Tokens, const TktThread* Thread) const {
    for (const auto& phrase : FPhrases) {
        if (Aborted(Thread))
            return true;
        if (!PhraseOccurs(Tokens, phrase, Thread))
            return false;
    }
    return true;
}

bool TktSearchData::FoundAllWordsInText(std::u16string_view SearchText, const TktThread* Thread) const {
    return FWords.empty() || WordsIn(CutTokens(SearchText), Thread);
}

bool TktSearchData::FoundAllPhrasesInText(std::u16string_view SearchText, const TktThread* Thread) const {
    if (FPhrases.empty())
        return true;
    // The state has 64 bits. A single longer phrase sends all of them through the cut tokens
    // instead.
    const bool streamed =
        std::all_of(FPhrases.begin(), FPhrases.end(), [](const auto& Phrase) { return Phrase.size() <= 64; });
    if (!streamed)
        return PhrasesIn(CutTokens(SearchText), Thread);
    std::u16string token;
    for (const auto& phrase : FPhrases) {
        if (Aborted(Thread))
            return true;
        if (!PhraseInText(SearchText, phrase, token))
            return false;
    }
    return true;
}

bool TktSearchData::FoundAllWordsAndPhrasesInText(std::u16string_view SearchText,
                                                  const TktThread* Thread) const {
    // Cut once for both tests. Words go first, since a missing one settles the answer without
    // trying any phrase.
    const TTokenText tokens = CutTokens(SearchText);
    return WordsIn(tokens, Thread) && PhrasesIn(tokens, Thread);
}

// Tells a text such as "?!" from a blank one. Both give no words, and the Found methods answer
// true without words; this returns true for "?!" and false for blank or empty text.
bool TktSearchData::MatchesNothing() const {
    if (!FWords.empty())
        return false;
    for (char16_t c : FText)
        if (!IsWhite(c))
            return true;
    return false;
}
