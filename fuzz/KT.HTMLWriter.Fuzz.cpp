// The HTML of report memos, written from rich text read from outside RTF (bytes as text: see
// FuzzBytesAsText): text never becomes markup. Every "<" opens one of the style tags, each
// closed in order by the end, every "&" one of the three entities, and what is left once tags
// and breaks are taken out and entities read is the text of the paragraphs.
#include "fuzz/KT.Fuzz.h"

#include "richtext/fuzz/KT.RTFFuzzCheck.h"
#include "richtext/html/KT.AdvEditHTML.h"
#include "richtext/rtf/KT.AdvEditRTF.h"

#include <array>
#include <vector>

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

constexpr std::array<std::u16string_view, 6> Tags = {u"<b>", u"</b>", u"<i>", u"</i>", u"<u>", u"</u>"};
constexpr std::array<std::pair<std::u16string_view, char16_t>, 3> Entities = {
    {{u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}}};

// The characters of the HTML with tags and line breaks taken out; open tags checked as they go.
std::u16string TextOf(std::u16string_view Html) {
    std::u16string text;
    std::vector<char16_t> open;
    size_t i = 0;
    while (i < Html.size()) {
        const std::u16string_view rest = Html.substr(i);
        if (rest.starts_with(u"<")) {
            const auto* tag =
                std::find_if(Tags.begin(), Tags.end(), [&](auto T) { return rest.starts_with(T); });
            KT_FUZZ_CHECK(tag != Tags.end());
            if ((*tag)[1] == u'/') {
                KT_FUZZ_CHECK(!open.empty() && open.back() == (*tag)[2]);
                open.pop_back();
            } else {
                open.push_back((*tag)[1]);
            }
            i += tag->size();
        } else if (rest.starts_with(u"&")) {
            const auto* entity = std::find_if(Entities.begin(), Entities.end(),
                                              [&](auto E) { return rest.starts_with(E.first); });
            KT_FUZZ_CHECK(entity != Entities.end());
            text += entity->second;
            i += entity->first.size();
        } else if (rest[0] == u'\r' || rest[0] == u'\n') {
            ++i;
        } else {
            text += Html[i++];
        }
    }
    KT_FUZZ_CHECK(open.empty());
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    TaeTextData text;
    SetTextDataRTF(text, FuzzBytesAsText(Data, Size));
    TaeHTMLWriter writer;
    writer.AddTextData(text);
    // Breaks, object marks and NUL are no text of the memo; a tab is four blanks.
    std::u16string expected;
    for (int32_t p = 0; p < text.ParagraphCount(); ++p)
        for (const char16_t c : text.Paragraph(p).Text()) {
            if (c == u'\t')
                expected += u"    ";
            else if (c != u'\u2029' && c != u'\u2028' && c != u'\uFFFC' && c != 0 && c != u'\r' && c != u'\n')
                expected += c;
        }
    KT_FUZZ_CHECK(TextOf(writer.HTML()) == expected);
    return 0;
}
