// RTF from outside (the clipboard, stored slides, archives): any input reads without crash or
// hang; read, write, read, write gives the same RTF twice; and the paragraph preparation of the
// formatter (bullets and numbering, the text transforms) takes what was read. Bytes as text: see
// FuzzBytesAsText. An exception escaping the reader is a finding too: RTF is never refused.
#include "fuzz/KT.Fuzz.h"

#include "richtext/fuzz/KT.RTFFuzzCheck.h"
#include "richtext/layout/KT.AdvEditFormatParagraphs.h"
#include "richtext/rtf/KT.AdvEditRTF.h"

#include <cstdio>
#include <cstdlib>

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
            for (const auto transforms :
                 {TaeFormatTransforms{TaeFormatTransform::ftCapAll},
                  TaeFormatTransforms{TaeFormatTransform::ftCapCertainWords, TaeFormatTransform::ftCapFirstLineChar}}) {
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
    return 0;
}
