// Song texts and labels from outside: lyrics downloaded as plain text (UTF-16, lone surrogates
// included), and each of their lines read as a slide's first line against the default labels.
// Invariants: a lyrics text that reads is valid and keeps within the fixed sizes; a line whose
// label word is found compares equal to itself; a line split into a label gives a label.
#include "fuzz/KT.Fuzz.h"

#include "base/core/KT.Services.h"
#include "richtext/song/KT.SongLabels.h"
#include "richtext/song/KT.SongSelectParser.h"

namespace {

void ReadLine(std::u16string_view Line) {
    std::u16string word;
    const int32_t kind = TktSongSelectParserLib::LabelKind(Line, &word);
    if (kind >= 0)
        KT_FUZZ_CHECK(TktSongSelectParserLib::CompareLabel(Line, Line));
    TktSongSelectParserLib::GetLabel(Line);
    LyricsEndTrim(Line);
    std::u16string shortCut, number;
    for (const bool fallback : {false, true}) {
        ParseSlideLabel(Line, 0, shortCut, number, fallback, fallback);
        if (SplitSlideLabel(Line, shortCut, number, fallback))
            KT_FUZZ_CHECK(IsSlideLabel(Line, fallback));
        FindLabelInfo(Line, ScriptureTitleTemplateStyle, fallback);
        LookupLabelInfo(Line, fallback);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    [[maybe_unused]] static const bool installed = [] {
        auto labels = std::make_shared<TcrLabelInfos>();
        AddDefaultLabelInfos(*labels);
        KTServices::Exchange<TcrLabelInfos>(labels);
        return true;
    }();
    const std::u16string text = KTFuzz::Utf16Of({Data, Size});
    std::u16string error;
    if (const auto lyrics = TktSongSelectParserLib::ParseLyrics(text, &error)) {
        KT_FUZZ_CHECK(lyrics->GetValid());
        KT_FUZZ_CHECK(lyrics->GetWords().size() <= MaxLyricsTextLength * 2);
    }
    size_t start = 0, lines = 0;
    while (start <= text.size() && lines++ < 256) {
        const size_t end = std::min(text.find_first_of(u"\r\n", start), text.size());
        ReadLine(std::u16string_view(text).substr(start, std::min<size_t>(end - start, MaxLyricsLineLength)));
        start = end + 1;
    }
    return 0;
}
