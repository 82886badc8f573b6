// Rich text: reading and writing the RTF dialect, building long paragraphs, outline lookups and
// the mask blur. Reading must stay linear in the input (Complexity reports the fit).
#include "richtext/effects/KT.AdvEditBlur.h"
#include "richtext/glyphs/KT.AdvEditGlyphPaths.h"
#include "richtext/rtf/KT.AdvEditRTF.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

std::u16string SongRTF(int Paragraphs) {
    TaeTextData doc;
    std::u16string text;
    for (int i = 0; i < Paragraphs; ++i)
        text += u"Amazing grace, how sweet the sound \u00E9\u2028that saved a wretch like me\n";
    doc.SetText(text);
    TaeTextAttributes italic;
    italic.SetItalicOn();
    for (int i = 0; i < doc.ParagraphCount(); i += 2)
        doc.Paragraph(i).InsertText(u"Refrain: ", 1, false, &italic, false);
    return TextDataRTF(doc);
}

void BM_ReadRTF(benchmark::State& State) {
    const std::u16string rtf = SongRTF(static_cast<int>(State.range(0)));
    for (auto _ : State) {
        TaeTextData doc;
        TaeRTFParser().RTFToTextData(rtf, &doc);
        benchmark::DoNotOptimize(doc.ParagraphCount());
    }
    State.SetComplexityN(State.range(0));
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * rtf.size() * sizeof(char16_t)));
}
BENCHMARK(BM_ReadRTF)->RangeMultiplier(4)->Range(4, 1024)->Complexity(benchmark::oN);

void BM_WriteRTF(benchmark::State& State) {
    TaeTextData doc;
    TaeRTFParser().RTFToTextData(SongRTF(static_cast<int>(State.range(0))), &doc);
    for (auto _ : State)
        benchmark::DoNotOptimize(TextDataRTF(doc));
    State.SetComplexityN(State.range(0));
}
BENCHMARK(BM_WriteRTF)->RangeMultiplier(4)->Range(4, 1024)->Complexity(benchmark::oN);

// One paragraph of N \uN? escapes: each escape is an append to the same paragraph.
void BM_ReadLongParagraphOfEscapes(benchmark::State& State) {
    std::u16string rtf = u"{\\rtf1 ";
    for (int64_t i = 0; i < State.range(0); ++i)
        rtf += u"\\u233?";
    rtf += u"}";
    for (auto _ : State) {
        TaeTextData doc;
        TaeRTFParser().RTFToTextData(rtf, &doc);
        benchmark::DoNotOptimize(doc.TextLength());
    }
    State.SetComplexityN(State.range(0));
}
BENCHMARK(BM_ReadLongParagraphOfEscapes)
    ->RangeMultiplier(8)
    ->Range(1 << 10, 1 << 18)
    ->Complexity(benchmark::oN);

void BM_GlyphPathFromCache(benchmark::State& State) {
    const uint32_t glyph = GlyphIndexOfChar(u"DejaVu Sans", 0, U'g');
    auto& cache = TaeTrueTypeWinGlyphToFMXPath::Cache();
    for (auto _ : State)
        benchmark::DoNotOptimize(
            cache.CreateOrCopyGlyphPathFromCache(u"DejaVu Sans", 48, 96, false, false, glyph, false));
}
BENCHMARK(BM_GlyphPathFromCache);

void BM_StackBlur(benchmark::State& State) {
    std::vector<uint8_t> pixels(512 * 512, 0);
    for (size_t i = 0; i < pixels.size(); i += 7)
        pixels[i] = 255;
    TktBitmapData mask;
    mask.Data = pixels.data();
    mask.Pitch = mask.Width = mask.Height = 512;
    mask.BytesPerPixel = 1;
    for (auto _ : State)
        StackBlurMask8(mask, static_cast<int32_t>(State.range(0)));
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * pixels.size()));
}
BENCHMARK(BM_StackBlur)->Arg(2)->Arg(16)->Arg(254);

} // namespace

BENCHMARK_MAIN();
