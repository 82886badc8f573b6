// RTF from outside (the clipboard, stored slides, archives): any input reads without crash or
// hang; read, write, read, write gives the same RTF twice; and the paragraph preparation of the
// formatter (bullets and numbering, the text transforms) takes what was read; the formatter lays
// it out at width 300 and then in a triangle, and answers a hit test in each. Bytes as text: see
// FuzzBytesAsText. An exception escaping the reader is a finding too: RTF is never refused.
#include "fuzz/KT.Fuzz.h"

#include "graphics/polygons/KT.PolygonWrap.h"
#include "richtext/format/KT.AdvEditFormatterWin.h"
#include "richtext/fuzz/KT.RTFFuzzCheck.h"
#include "richtext/layout/KT.AdvEditFormatParagraphs.h"
#include "richtext/rtf/KT.AdvEditRTF.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// fontconfig keeps its configuration for the life of the process in blocks the leak checker cannot
// trace (it stores offsets, not pointers); the layout below finds its fonts through it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

// The preparation half of a formatter, with bullets 10 units wide.
class TPreparation : public TaeTextFormatterParagraphs {
public:
    float GetFormatHeight() override { return 0; }
    int32_t GetOverflowedAmount() override { return 0; }
    int32_t LayoutLines(float) override { return 0; }
    TRectF GetLinesBounds() override { return {}; }
    float GetMaxBulletWidth(int32_t) override { return 10; }
    TaeParagraphAttributes& GetOwnedRenderParagraphAttributes(const TaeRawParagraph&,
                                                              TaeParagraphAttributes& Attributes) override {
        return Attributes;
    }

    void Prepare(const TaeTextData& Text) {
        BuildFormattingBullets(Text);
        KT_FUZZ_CHECK(FormattingBulletCount() == Text.ParagraphCount());
        FCapWords.SetCommaText(u"lord,god");
        for (int32_t i = 0; i < Text.ParagraphCount(); ++i) {
            const TaeRawParagraph& p = Text.Paragraph(i);
            float autoIndent = 0, bulletIndent = 0;
            CalcListIndents(p.ParagraphAttributes(), i, autoIndent, bulletIndent);
            CalcParagraphWidthDelta(p.ParagraphAttributes());
            for (const auto transforms : {TaeFormatTransforms{TaeFormatTransform::ftCapAll},
                                          TaeFormatTransforms{TaeFormatTransform::ftCapCertainWords,
                                                              TaeFormatTransform::ftCapFirstLineChar}}) {
                FTransforms = transforms;
                std::u16string item, shape;
                bool empty = false;
                PrepareParagraphText(p.Text(), item, shape, empty);
                KT_FUZZ_CHECK(item.size() == shape.size());
                KT_FUZZ_CHECK(empty || item.size() == p.Text().size() + (p.EndsWithParaSeparator() ? 0 : 1));
            }
        }
    }
};

// Every laid-out piece names characters of the text (a last paragraph stored without its
// separator is laid out with one, one past the end), and a click lands on a piece or on none.
void CheckLayout(TaeTextFormatterWin& Formatter, const TaeTextData& Text) {
    const int32_t length = Text.TextLength();
    for (const auto& item : Formatter.GetFormattedEditItems()) {
        int32_t first = 0, last = 0;
        item->GetTextDataPosition1(first, last);
        const bool mark = item->GetText() == u"\u2029";
        KT_FUZZ_CHECK(first >= 1 && first <= last && last <= length + (mark ? 1 : 0));
    }
    const TaeSelectionPoint hit = Formatter.GetSelectionPointFromXY(20, 20, true);
    KT_FUZZ_CHECK(!hit.Item || (hit.AfterCharPos >= 0 &&
                                hit.AfterCharPos <= static_cast<int32_t>(hit.Item->GetText().size())));
}

void Lay(const TaeTextData& Text) {
    TaeTextFormatterWin formatter;
    formatter.Format(Text, 300.0f);
    CheckLayout(formatter, Text);
    auto triangle = std::make_shared<TktPolygonWrap>(TktPolygons{{{0, 0}, {300, 0}, {150, 260}, {0, 0}}});
    formatter.Format(Text, triangle);
    CheckLayout(formatter, Text);
}

// What is written reads back the same: every paragraph's text, each character's size and the
// paragraph's auto-size factor.
void CheckWriteRead(const TaeTextData& Text) {
    TaeTextData again;
    SetTextDataRTF(again, TextDataRTF(Text));
    KT_FUZZ_CHECK(again.ParagraphCount() == Text.ParagraphCount());
    for (int32_t p = 0; p < Text.ParagraphCount(); ++p) {
        const TaeRawParagraph& a = Text.Paragraph(p);
        const TaeRawParagraph& b = again.Paragraph(p);
        KT_FUZZ_CHECK(b.Text() == a.Text());
        KT_FUZZ_CHECK(b.ParagraphAttributes().GetAutoSizeFactor() ==
                      a.ParagraphAttributes().GetAutoSizeFactor());
        for (int32_t i = 1; i <= a.TextLength(); ++i)
            KT_FUZZ_CHECK(b.GetRunAtPos(i)->Attributes->GetSize() == a.GetRunAtPos(i)->Attributes->GetSize());
    }
}

// The text as plain text reads back line by line, whichever line breaks it has.
void CheckPlainText(std::u16string_view Text) {
    for (const char16_t c : Text)
        if ((c < u' ' && c != u'\r' && c != u'\n' && c != u'\t') || c == u'\u2028' || c == u'\u2029' ||
            c == u'\uFFFC' || (c >= 0xD800 && c <= 0xDFFF))
            return;
    TaeTextData read;
    SetTextDataRTF(read, PlainTextToRTF(Text));
    std::u16string lines;
    for (int32_t p = 0; p < read.ParagraphCount(); ++p) {
        std::u16string line = read.Paragraph(p).Text();
        if (!line.empty() && line.back() == u'\u2029')
            line.pop_back();
        lines += (p > 0 ? u"\n" : u"") + line;
    }
    std::u16string expected(Text);
    for (size_t i = 0; (i = expected.find(u"\r\n", i)) != std::u16string::npos;)
        expected.erase(i, 1);
    std::replace(expected.begin(), expected.end(), u'\r', u'\n');
    std::replace(expected.begin(), expected.end(), u'\t', u' '); // the text model holds no tabs
    KT_FUZZ_CHECK(lines == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    const std::u16string rtf = FuzzBytesAsText(Data, Size);
    std::string why;
    if (!RTFRoundTripHolds(rtf, &why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        std::abort();
    }
    TaeTextData text;
    SetTextDataRTF(text, rtf);
    TPreparation().Prepare(text);
    Lay(text);
    CheckWriteRead(text);
    CheckPlainText(rtf);
    return 0;
}
