#pragma once
// The parsed form of a typed search text: search words, each matched whole, as a prefix, a suffix
// or a part, and phrases in quotation marks; and the tests of a text to look in against them.
#include "base/core/KT.Str.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TktThread;

struct TktSearchWord {
    std::u16string Text; // folded to lower case
    TStrOp Op = TStrOp::Equals;
    bool operator==(const TktSearchWord&) const = default;
};

class TktSearchData {
public:
    TktSearchData(std::u16string SearchText, int32_t SearchFlag);

    const std::vector<TktSearchWord>& Words() const { return FWords; }
    const std::vector<std::vector<TktSearchWord>>& Phrases() const { return FPhrases; }
    const std::u16string& Text() const { return FText; }
    int32_t Flag() const { return FFlag; }

    // Thread may be null; its abort flag stops a test early (see each).
    // Every word matches a token; true once aborted.
    bool FoundAllWordsInText(std::u16string_view SearchText, const TktThread* Thread) const;
    // Every phrase matches consecutive tokens; true when aborted between phrases, false within one.
    bool FoundAllPhrasesInText(std::u16string_view SearchText, const TktThread* Thread) const;
    bool FoundAllWordsAndPhrasesInText(std::u16string_view SearchText, const TktThread* Thread) const;
    // No words, yet something other than white space was typed.
    bool MatchesNothing() const;

    static bool IsWordChar(char16_t C);
    // The tokens of a text to look in: runs of word characters, folded, apostrophes dropped.
    static std::vector<std::u16string> Tokens(std::u16string_view Text);
    static bool TokenMatches(std::u16string_view Token, const TktSearchWord& Word);

    // The same tokens in one folded buffer, each as its start and length there: texts are tested
    // without a string per token.
    struct TTokenText {
        std::u16string Folded;
        std::vector<std::pair<size_t, size_t>> Tokens;
        std::u16string_view Token(size_t I) const {
            return std::u16string_view(Folded).substr(Tokens[I].first, Tokens[I].second);
        }
    };
    static TTokenText CutTokens(std::u16string_view Text);

private:
    void Parse();
    bool WordsIn(const TTokenText& Tokens, const TktThread* Thread) const;
    bool PhrasesIn(const TTokenText& Tokens, const TktThread* Thread) const;

    std::vector<TktSearchWord> FWords;
    std::vector<std::vector<TktSearchWord>> FPhrases;
    std::u16string FText;
    int32_t FFlag = 0;
};
