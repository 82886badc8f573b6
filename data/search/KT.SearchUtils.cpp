#include "data/search/KT.SearchUtils.h"

#include "base/threading/KT.Threads.h"

namespace {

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

bool Aborted(const TktThread* Thread) {
    return Thread && Thread->AbortThread();
}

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

void TktSearchData::Parse() {
    TktSearchWord word;
    bool inPhrase = false;
    std::vector<TktSearchWord> phrase;
    const auto add = [&] {
        if (word.Text.empty())
            return;
        FWords.push_back(word);
        if (inPhrase)
            phrase.push_back(word);
    };
    const auto reset = [&] {
        word.Text.clear();
        word.Op = TStrOp::Equals;
    };
    const auto endPhrase = [&] {
        add();
        if (!phrase.empty())
            FPhrases.push_back(std::move(phrase));
        phrase.clear();
        reset();
        inPhrase = false;
    };
    for (size_t i = 0; i < FText.size(); ++i) {
        const char16_t c = FText[i];
        if (IsQuote(c)) {
            if (inPhrase) {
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
                word.Op = TStrOp::EndsWith;
            } else {
                word.Op = word.Op == TStrOp::EndsWith ? TStrOp::Contains : TStrOp::StartsWith;
                add();
                reset();
            }
        } else {
            add();
            reset();
        }
    }
    if (!word.Text.empty())
        word.Op = AsPrefix(word.Op);
    if (inPhrase)
        endPhrase();
    else
        add();
}

std::vector<std::u16string> TktSearchData::Tokens(std::u16string_view Text) {
    std::vector<std::u16string> tokens;
    std::u16string token;
    for (char16_t c : Text) {
        if (IsApostrophe(c))
            continue;
        if (IsWordChar(c)) {
            token += FoldUnicodeChar(c);
        } else if (!token.empty()) {
            tokens.push_back(std::move(token));
            token.clear();
        }
    }
    if (!token.empty())
        tokens.push_back(std::move(token));
    return tokens;
}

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

bool TktSearchData::WordsIn(const std::vector<std::u16string>& Tokens, const TktThread* Thread) const {
    for (const TktSearchWord& word : FWords) {
        if (Aborted(Thread))
            return true;
        bool found = false;
        for (const std::u16string& token : Tokens)
            if ((found = TokenMatches(token, word)))
                break;
        if (!found)
            return false;
    }
    return true;
}

namespace {

// The phrase at some token of Tokens; every start is tried, so a partial match that fails (the
// first words of a phrase repeated in the text) is no loss.
bool PhraseOccurs(const std::vector<std::u16string>& Tokens, const std::vector<TktSearchWord>& Phrase,
                  const TktThread* Thread) {
    for (size_t start = 0; start + Phrase.size() <= Tokens.size(); ++start) {
        if (Aborted(Thread))
            return false;
        size_t p = 0;
        while (p < Phrase.size() && TktSearchData::TokenMatches(Tokens[start + p], Phrase[p]))
            ++p;
        if (p == Phrase.size())
            return true;
    }
    return false;
}

} // namespace

bool TktSearchData::PhrasesIn(const std::vector<std::u16string>& Tokens, const TktThread* Thread) const {
    for (const auto& phrase : FPhrases) {
        if (Aborted(Thread))
            return true;
        if (!PhraseOccurs(Tokens, phrase, Thread))
            return false;
    }
    return true;
}

bool TktSearchData::FoundAllWordsInText(std::u16string_view SearchText, const TktThread* Thread) const {
    return FWords.empty() || WordsIn(Tokens(SearchText), Thread);
}

bool TktSearchData::FoundAllPhrasesInText(std::u16string_view SearchText, const TktThread* Thread) const {
    return FPhrases.empty() || PhrasesIn(Tokens(SearchText), Thread);
}

bool TktSearchData::FoundAllWordsAndPhrasesInText(std::u16string_view SearchText,
                                                  const TktThread* Thread) const {
    const std::vector<std::u16string> tokens = Tokens(SearchText);
    return WordsIn(tokens, Thread) && PhrasesIn(tokens, Thread);
}

bool TktSearchData::MatchesNothing() const {
    if (!FWords.empty())
        return false;
    for (char16_t c : FText)
        if (!IsWhite(c))
            return true;
    return false;
}
