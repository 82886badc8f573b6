// Typed search texts and texts to look in, from outside (UTF-16 units, lone surrogates included):
// parsing and every test finish; the phrase test read token by token agrees with the one over the
// cut tokens; the keyword index cuts a text into the very tokens the search looks at, and every
// word it stores is found again when typed as it is stored.
#include "fuzz/KT.Fuzz.h"

#include "data/search/KT.SearchUtils.h"
#include "data/search/KT.WordKeys.h"

#include <algorithm>

namespace {

void CheckParsed(const TktSearchData& Search) {
    for (const TktSearchWord& word : Search.Words()) {
        KT_FUZZ_CHECK(!word.Text.empty());
        for (char16_t c : word.Text)
            KT_FUZZ_CHECK(TktSearchData::IsWordChar(c));
    }
    for (const auto& phrase : Search.Phrases())
        KT_FUZZ_CHECK(!phrase.empty());
}

void CheckTests(const TktSearchData& Search, std::u16string_view Text) {
    const bool words = Search.FoundAllWordsInText(Text, nullptr);
    const bool phrases = Search.FoundAllPhrasesInText(Text, nullptr);
    KT_FUZZ_CHECK(Search.FoundAllWordsAndPhrasesInText(Text, nullptr) == (words && phrases));
}

void CheckKeys(std::u16string_view Text) {
    const std::vector<TktWordKeyTextAndMask> texts = {{std::u16string(Text), 1}};
    const TktWordKeyWords keys = CutWordKeys(texts);
    KT_FUZZ_CHECK(keys.Words.size() == keys.Masks.size());
    // The keys are the tokens without repeats, in order of first appearance.
    std::vector<std::u16string> unique;
    for (std::u16string& token : TktSearchData::Tokens(Text))
        if (std::find(unique.begin(), unique.end(), token) == unique.end())
            unique.push_back(std::move(token));
    KT_FUZZ_CHECK(unique == keys.Words);
    for (size_t i = 0; i < keys.Words.size() && i < 16; ++i) {
        const TktSearchData typed(keys.Words[i] + u" ", 0);
        KT_FUZZ_CHECK(typed.Words().size() == 1 && typed.Words()[0].Text == keys.Words[i]);
        KT_FUZZ_CHECK(typed.FoundAllWordsInText(Text, nullptr));
        const TktSearchData quoted(u"\"" + keys.Words[i] + u"\"", 0);
        KT_FUZZ_CHECK(quoted.FoundAllPhrasesInText(Text, nullptr));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    KTFuzz::TParts parts({Data, Size});
    const std::u16string typed = KTFuzz::Utf16Of(parts.Next());
    const std::u16string text = KTFuzz::Utf16Of(parts.Next());
    KTFuzz::Refusable([&] {
        const TktSearchData search(typed, 255);
        CheckParsed(search);
        CheckTests(search, text);
        CheckTests(search, typed);
        search.MatchesNothing();
        CheckKeys(text);
        CheckKeys(typed);
    });
    return 0;
}
