// URLs from outside text (UTF-16 units, lone surrogates included): parsing never fails, and what
// is written reads back as the same URL, also after resolving a second text against it. Text with
// a lone surrogate is only parsed: its conversion to UTF-8 makes the unit U+FFFD by design.
#include "fuzz/KT.Fuzz.h"

#include "base/formats/KT.Url.h"

namespace {

// A URL written and read again is the URL.
void CheckRoundTrip(const TUrl& Url) {
    const std::u16string text = Url.ToString();
    const TUrl again = TUrl::From(text);
    KT_FUZZ_CHECK(again == Url);
    KT_FUZZ_CHECK(again.ToString() == text);
}

void Exercise(const TUrl& Url, std::u16string_view Other) {
    Url.Segments();
    Url.FileName();
    Url.Parent();
    Url.AsDir();
    Url.SortParams();
    Url.ParamValue(Other);
    CheckRoundTrip(Url.Add(Other));
    CheckRoundTrip(Url.Resolve(Other));
    CheckRoundTrip(Url.SetParam(Other, Other));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    KTFuzz::TParts parts({Data, Size});
    const std::u16string text = KTFuzz::Utf16Of(parts.Next());
    const std::u16string other = KTFuzz::Utf16Of(parts.Next());

    if (KTFuzz::HasLoneSurrogate(text) || KTFuzz::HasLoneSurrogate(other)) {
        KTFuzz::Refusable([&] { TUrl::From(text).Resolve(other); });
        return 0;
    }
    KTFuzz::Refusable([&] {
        const TUrl url = TUrl::From(text);
        CheckRoundTrip(url);
        Exercise(url, other);
        KTUrl::Decode(text, true);
        KTUrl::RemoveDotSegments(text);
        for (int set = 0; set < 4; ++set)
            KT_FUZZ_CHECK(KTUrl::Decode(KTUrl::Encode(text, static_cast<KTUrl::TUrlCharSet>(set)), false) ==
                          text);
    });
    return 0;
}
