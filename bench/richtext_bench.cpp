// Rich text: reading and writing the RTF dialect, building long paragraphs, outline lookups and
// the mask blur. Reading must stay linear in the input (Complexity reports the fit).
#include "base/core/KT.Services.h"
#include "base/core/KT.Utf8.h"
#include "bench/BenchRatio.h"
#include "richtext/effects/KT.AdvEditBlur.h"
#include "richtext/fonts/KT.AdvEditFontFallback.h"
#include "richtext/format/KT.AdvEditFormatterWin.h"
#include "richtext/glyphs/KT.AdvEditGlyphPaths.h"
#include "richtext/input/KT.AdvEditInputManager.h"
#include "richtext/render/KT.AdvEditRenderAgg.h"
#include "richtext/rtf/KT.AdvEditRTF.h"
#include "richtext/test/KT.PinnedFonts.h"

#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <pango/pangoft2.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace {

// Times the rich text engine on fixed, generated inputs, and sets its formatting, rasterising and
// typing beside the same work done by Pango, Cairo and Qt. Small builders turn a case into a
// document for either side; the benchmark functions prepare it before their loop, so that the
// timed part is the operation itself. The BENCHMARK macros register the first group during static
// initialisation, while main registers the comparison rows by name, as case/row. The comparisons
// share one set of fonts and settings, installed once per process by Pinned() and QtApplication(),
// which must run before anything is measured.
std::u16string SongRTF(int Paragraphs) {
    TaeTextData doc;
    std::u16string text;
    for (int i = 0; i < Paragraphs; ++i)
        text += u"Amazing grace, how sweet the sound \u00E9\u2028that saved a wretch like me\n";
    doc.SetText(text);
    TaeTextAttributes italic;
    italic.SetItalicOn();
    // Every second paragraph gets an italic run, so the RTF holds changes of formatting and not
    // just plain text.
    for (int i = 0; i < doc.ParagraphCount(); i += 2)
        doc.Paragraph(i).InsertText(u"Refrain: ", 1, false, &italic, false);
    return TextDataRTF(doc);
}

void BM_ReadRTF(benchmark::State& State) {
    // The input is built outside the loop; the document and the parser are made anew inside it, so
    // their construction and destruction count towards the time.
    const std::u16string rtf = SongRTF(static_cast<int>(State.range(0)));
    for (auto _ : State) {
        TaeTextData doc;
        TaeRTFParser().RTFToTextData(rtf, &doc);
        benchmark::DoNotOptimize(doc.ParagraphCount());
    }
    State.SetComplexityN(State.range(0));
    // Bytes are counted as UTF-16 code units of two bytes: 1,000 units read in 10 iterations
    // report 20,000 bytes.
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * rtf.size() * sizeof(char16_t)));
}
// The sizes run 4, 16, 64, 256 and 1024 paragraphs, far enough apart for the fit to tell linear
// from quadratic growth.
BENCHMARK(BM_ReadRTF)->RangeMultiplier(4)->Range(4, 1024)->Complexity(benchmark::oN);

void BM_WriteRTF(benchmark::State& State) {
    TaeTextData doc;
    // The document to write comes out of the parser, so the writer is measured on what a read
    // produces.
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
// The sizes are 1024, 8192, 65536 and 262144 escapes. From the smallest to the largest the count
// grows 256 times; if an append copied the whole paragraph, the work would grow about 65,536
// times.
BENCHMARK(BM_ReadLongParagraphOfEscapes)
    ->RangeMultiplier(8)
    ->Range(1 << 10, 1 << 18)
    ->Complexity(benchmark::oN);

void BM_GlyphPathFromCache(benchmark::State& State) {
    const uint32_t glyph = GlyphIndexOfChar(u"DejaVu Sans", 0, U'g');
    // The same glyph, face and size are requested on each pass, so from the second iteration on
    // the request repeats one this cache has already been given.
    auto& cache = TaeTrueTypeWinGlyphToFMXPath::Cache();
    for (auto _ : State)
        benchmark::DoNotOptimize(
            cache.CreateOrCopyGlyphPathFromCache(u"DejaVu Sans", 48, 96, false, false, glyph, false));
}
BENCHMARK(BM_GlyphPathFromCache);

void BM_StackBlur(benchmark::State& State) {
    std::vector<uint8_t> pixels(512 * 512, 0);
    // One pixel in seven is lit. As 512 leaves a remainder of 1 when divided by 7, the pattern
    // shifts from row to row and forms diagonals instead of columns.
    for (size_t i = 0; i < pixels.size(); i += 7)
        pixels[i] = 255;
    TktBitmapData mask;
    mask.Data = pixels.data();
    // At one byte per pixel without padding, the pitch in bytes equals the width. The mask only
    // points into the vector, which has to outlive it.
    mask.Pitch = mask.Width = mask.Height = 512;
    mask.BytesPerPixel = 1;
    // The mask is not refilled between iterations, so each blur starts from whatever the one
    // before left in the buffer.
    for (auto _ : State)
        StackBlurMask8(mask, static_cast<int32_t>(State.range(0)));
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * pixels.size()));
}
BENCHMARK(BM_StackBlur)->Arg(2)->Arg(16)->Arg(254);

// ---- formatting against Pango: one text per case, 1600 px wide, 96 DPI, the same fonts

struct TFormatCase {
    std::vector<std::pair<std::u16string, std::u16string>> Runs; // text, family
    float Points;
    bool Centred;
    // Pango at the whole pixel size ours measures at (60 pt at 96 DPI: 80 px), not a fraction of it.
    bool WholePixels = false;
};

// 200 words of two to four syllables, nearly all different, as a slide's prose would be.
TFormatCase SlideParagraph() {
    static const char16_t* syllables[] = {u"gra", u"ce", u"lo",   u"ri", u"an", u"te",  u"mor", u"ning",
                                          u"sal", u"va", u"tion", u"ho", u"ly", u"pra", u"is",  u"ed"};
    TFormatCase c{{}, 40, false};
    // A fixed seed gives the same words on each run, which keeps results comparable.
    uint32_t seed = 12345;
    for (int i = 0; i < 200; ++i) {
        std::u16string word;
        // The syllable count is taken once, before the body advances the seed. For the first word
        // 12345 % 3 is 0, so it has two syllables; the next two draws give indices 12 and 4, hence
        // "lyan".
        for (int k = 0, n = 2 + static_cast<int>(seed % 3); k < n; ++k) {
            seed = seed * 1103515245u + 12345u;
            // The index comes from bits 16 to 19 because the low bits of such a generator repeat
            // after a few steps. The multiplication relies on unsigned wrap-around at 32 bits.
            word += syllables[(seed >> 16) % 16];
        }
        // The family changes with each word, so neighbouring words can't be shaped as one run.
        c.Runs.push_back({word + u" ", i % 2 ? u"DejaVu Serif" : u"DejaVu Sans"});
    }
    return c;
}

// The breaks are U+2028 line separators, so the three lines stay in one paragraph and one run.
TFormatCase SongVerse() {
    return {{{u"Amazing grace, how sweet the sound\u2028that saved a wretch like me;\u2028I once was lost, "
              u"but now am found",
              u"DejaVu Sans"}},
            60,
            true,
            true};
}

std::unique_ptr<TaeTextData> CaseDocument(const TFormatCase& C) {
    auto doc = std::make_unique<TaeTextData>();
    for (const auto& [text, family] : C.Runs) {
        TaeTextAttributes a;
        a.SetFont(family);
        a.SetSize(C.Points);
        a.SetBoldOff();
        doc->AppendText(text, &a);
    }
    // Setting paragraph 0 is enough, because the runs of these cases hold no paragraph breaks.
    doc->Paragraph(0).ParagraphAttributes().SetAlignment(C.Centred ? TaeParagraphAlignment::aepaCenter
                                                                   : TaeParagraphAlignment::aepaLeft);
    return doc;
}

void Pinned() {
    // The initialiser of a function-local static runs once, on the first call, and later calls
    // cost only a check. The fonts are set up first, so that the link table and the fallback are
    // built with them in place.
    static const bool started = [] {
        UsePinnedFonts();
        KTServices::Exchange<TktFontLinkTable>(TktFontLinkTable::Build());
        KTServices::Exchange<TktAdvFontFallback>(NewFontFallback(u""));
        return true;
    }();
    (void)started;
}

void BM_FormatOurs(benchmark::State& State, TFormatCase C) {
    Pinned();
    auto doc = CaseDocument(C);
    TaeTextFormatterWin f;
    // With measurement caching off, an iteration can't profit from widths kept by an earlier one;
    // this is the cold counterpart of BM_FormatOursWarm.
    f.SetCacheMeasurements(false);
    for (auto _ : State) {
        f.Format(*doc, 1600.0f);
        benchmark::DoNotOptimize(f.FormatHeight());
    }
}

void BM_FormatOursWarm(benchmark::State& State, TFormatCase C) {
    Pinned();
    auto doc = CaseDocument(C);
    TaeTextFormatterWin f;
    // This untimed pass does the first-time work, so the loop formats a text the formatter has
    // already seen.
    f.Format(*doc, 1600.0f);
    for (auto _ : State) {
        f.Format(*doc, 1600.0f);
        benchmark::DoNotOptimize(f.FormatHeight());
    }
}

void BM_ReformatWidth(benchmark::State& State, TFormatCase C) {
    Pinned();
    auto doc = CaseDocument(C);
    TaeTextFormatterWin f;
    f.Format(*doc, 1600.0f);
    float width = 1600;
    for (auto _ : State) {
        // The width flips between 1500 and 1600, starting at 1500 after the format at 1600, so no
        // call repeats the width before it. Both values are exact in a float, which makes the
        // comparison reliable.
        width = width == 1600 ? 1500 : 1600;
        f.ReformatWidth(width);
        benchmark::DoNotOptimize(f.FormatHeight());
    }
}

// Layout of many empty paragraphs: linear in their count.
void BM_FormatParagraphs(benchmark::State& State) {
    Pinned();
    TaeTextData doc;
    TaeTextAttributes a;
    a.SetFont(u"DejaVu Sans");
    a.SetSize(20);
    // N - 1 separators part N paragraphs: 1000 gives 999 characters. The argument must be at least
    // 1, as 0 would wrap to a huge length.
    doc.AppendText(std::u16string(static_cast<size_t>(State.range(0)) - 1, u'\u2029'), &a);
    TaeTextFormatterWin f;
    for (auto _ : State) {
        f.Format(doc, 1600.0f);
        benchmark::DoNotOptimize(f.FormatHeight());
    }
    State.SetComplexityN(State.range(0));
}
BENCHMARK(BM_FormatParagraphs)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_FormatPango(benchmark::State& State, TFormatCase C) {
    Pinned();
    PangoFontMap* map = pango_ft2_font_map_new();
    // Pango reads the fontconfig configuration that is current at this point, so Pinned() has to
    // come first.
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), FcConfigGetCurrent());
    pango_ft2_font_map_set_resolution(PANGO_FT2_FONT_MAP(map), 96, 96);
    PangoContext* context = pango_font_map_create_context(map);
    std::string text;
    PangoAttrList* attrs = pango_attr_list_new();
    for (const auto& [run, family] : C.Runs) {
        const std::string utf8 = KTStr::ToUTF8(run);
        PangoAttribute* face = pango_attr_family_new(KTStr::ToUTF8(family).c_str());
        // Pango attribute ranges are byte offsets into the UTF-8 text with an exclusive end, so
        // they are taken from the converted string, not from the UTF-16 length. A first run of
        // "lyan " covers 0 to 5 and the second starts at 5.
        face->start_index = static_cast<guint>(text.size());
        face->end_index = static_cast<guint>(text.size() + utf8.size());
        // The list takes ownership of the attribute, so it is not freed separately; releasing the
        // list frees it.
        pango_attr_list_insert(attrs, face);
        text += utf8;
    }
    // Without explicit indices the size covers the whole text. For 60 pt the absolute form gives
    // 60 * 96 / 72 = 80 px; 40 pt in the other form stays at 53.33 px and is not rounded.
    PangoAttribute* size =
        C.WholePixels
            ? pango_attr_size_new_absolute(static_cast<int>(std::lround(C.Points * 96 / 72)) * PANGO_SCALE)
            : pango_attr_size_new(static_cast<int>(C.Points * PANGO_SCALE));
    pango_attr_list_insert(attrs, size);
    for (auto _ : State) {
        // A Pango layout keeps its lines once computed, so a new one is needed per iteration. The
        // context and font map are shared, which leaves Pango's font caches warm.
        PangoLayout* layout = pango_layout_new(context);
        pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
        pango_layout_set_attributes(layout, attrs);
        pango_layout_set_width(layout, 1600 * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
        pango_layout_set_alignment(layout, C.Centred ? PANGO_ALIGN_CENTER : PANGO_ALIGN_LEFT);
        PangoRectangle ink, logical;
        // Pango lays out lazily: asking for the extents is what makes it break and measure the
        // lines.
        pango_layout_get_pixel_extents(layout, &ink, &logical);
        benchmark::DoNotOptimize(logical.height);
        g_object_unref(layout);
    }
    pango_attr_list_unref(attrs);
    g_object_unref(context);
    g_object_unref(map);
}

// The smallest repetition is the one least disturbed by other load on the machine. The list must
// not be empty, since the result of min_element is dereferenced.
double Least(const std::vector<double>& V) {
    return *std::min_element(V.begin(), V.end());
}

// Adds four rows under one case name, such as "song-verse/pango". The benchmark library copies the
// name and the case, so the caller may pass temporaries. Five repetitions are reduced to
// aggregates, among them the "min" from Least.
void RegisterFormatting(const std::string& Case, const TFormatCase& C) {
    auto add = [&](const std::string& Row, void (*Fn)(benchmark::State&, TFormatCase)) {
        benchmark::RegisterBenchmark((Case + "/" + Row).c_str(), Fn, C)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(5)
            ->ComputeStatistics("min", Least)
            ->ReportAggregatesOnly(true);
    };
    add("pango", BM_FormatPango);
    add("ours", BM_FormatOurs);
    add("ours-warm", BM_FormatOursWarm);
    add("reformat", BM_ReformatWidth);
}

// ---- rasterising a verse against pango-cairo: a 4-line verse at 60 pt, centred, into a
// 1920 x 1080 32-bit image, fill only; ours with cold and warm mask caches, and with outline and
// shadow (no peer)

const char16_t* const RasterVerse =
    u"Amazing grace, how sweet the sound\u2028that saved a wretch like me;\u2028"
    u"I once was lost, but now am found,\u2028was blind, but now I see.";

struct TRasterCase {
    bool Effects;
};

std::unique_ptr<TaeTextData> RasterDocument(bool Effects) {
    auto doc = std::make_unique<TaeTextData>();
    TaeTextAttributes a;
    a.SetFont(u"DejaVu Sans");
    a.SetSize(60);
    a.SetColor(0xFFFFFF);
    a.SetBoldOff();
    a.SetStroke(Effects);
    a.SetShadow(Effects);
    // Widths, colours and offsets are set only when the effects are on; the plain document is
    // white fill alone, matching the white source colour on the Cairo side.
    if (Effects) {
        a.SetStrokeWidthFactor(0.05f);
        a.SetStrokeColor(0);
        a.SetShadowColor(0);
        a.SetShadowRadiusFactor(0.05f);
        a.SetShadowOffsetFactor(0.05f);
    }
    doc->AppendText(RasterVerse, &a);
    doc->Paragraph(0).ParagraphAttributes().SetAlignment(TaeParagraphAlignment::aepaCenter);
    return doc;
}

void BM_RasterOurs(benchmark::State& State, bool Cold, bool Effects) {
    Pinned();
    auto doc = RasterDocument(Effects);
    TaeTextFormatterWin f;
    // Formatting happens once, before the loop, so the loop measures drawing alone, as it does for
    // Pango.
    f.Format(*doc, 1920.0f);
    std::vector<uint8_t> pixels(size_t(1920) * 1080 * 4);
    const TktBitmapData dest(pixels.data(), 1920 * 4, 1920, 1080, TPixelFormat::BGRA);
    auto cache = std::make_unique<TaeRenderBitmapCache>();
    TaeRenderAgg renderer;
    renderer.SetNonGlobalCache(cache.get());
    // An untimed render fills the mask cache, so the warm rows find it filled from their first
    // iteration.
    renderer.Render(dest, f, {0, 100}, false, 0, true, false, false);
    for (auto _ : State) {
        if (Cold) {
            State.PauseTiming();
            // The renderer holds a raw pointer to the cache, so it is detached before the
            // assignment destroys the old one. The swap is done with the timer paused to keep
            // freeing and allocating out of the cold figure.
            renderer.SetNonGlobalCache(nullptr);
            cache = std::make_unique<TaeRenderBitmapCache>();
            renderer.SetNonGlobalCache(cache.get());
            State.ResumeTiming();
        }
        renderer.Render(dest, f, {0, 100}, false, 0, true, false, false);
        benchmark::DoNotOptimize(pixels.data());
    }
}

// The two unnamed flags are ignored; they give this function the signature that
// RegisterRasterising expects of its rows.
void BM_RasterPangoCairo(benchmark::State& State, bool, bool) {
    Pinned();
    PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), FcConfigGetCurrent());
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), 96);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1920, 1080);
    cairo_t* cr = cairo_create(surface);
    PangoContext* context = pango_font_map_create_context(map);
    PangoLayout* layout = pango_layout_new(context);
    const std::string text = KTStr::ToUTF8(RasterVerse);
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 60");
    pango_layout_set_font_description(layout, font);
    pango_layout_set_width(layout, 1920 * PANGO_SCALE);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    for (auto _ : State) {
        // The SOURCE operator replaces pixels, so painting transparent black clears the image.
        // Under OVER that paint would change nothing and the verses would pile up on each other.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_rgb(cr, 1, 1, 1);
        // The current point is where the top left corner of the layout goes, here 100 px down as
        // in BM_RasterOurs.
        cairo_move_to(cr, 0, 100);
        pango_cairo_show_layout(cr, layout);
        // Cairo requires a flush before the pixels of an image surface are read directly.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    pango_font_description_free(font);
    g_object_unref(layout);
    g_object_unref(context);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(map);
}

void RegisterRasterising() {
    auto add = [](const std::string& Row, void (*Fn)(benchmark::State&, bool, bool), bool Cold,
                  bool Effects) {
        benchmark::RegisterBenchmark(("verse-raster/" + Row).c_str(), Fn, Cold, Effects)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(5)
            ->ComputeStatistics("min", Least)
            ->ReportAggregatesOnly(true);
    };
    add("pango", BM_RasterPangoCairo, false, false);
    add("ours-cold", BM_RasterOurs, true, false);
    add("ours-warm", BM_RasterOurs, false, false);
    // This row is warm as well: Cold is false and only the effects are on.
    add("ours-outline-shadow", BM_RasterOurs, false, true);
}

// ---- the input manager against QTextDocument: a 60-paragraph song of 3,000 words in two fonts,
// centred, 1600 px wide. Typing one character includes the reformat and the caret placement.

struct TSongText {
    std::vector<std::pair<std::u16string, std::u16string>> Paragraphs; // text, family
};

// Uses the same generator as SlideParagraph with another seed, for 60 paragraphs of 50 words. The
// last word of a paragraph gets no trailing space, and the family alternates by paragraph.
TSongText LongSong() {
    static const char16_t* syllables[] = {u"gra", u"ce", u"lo",   u"ri", u"an", u"te",  u"mor", u"ning",
                                          u"sal", u"va", u"tion", u"ho", u"ly", u"pra", u"is",  u"ed"};
    TSongText song;
    uint32_t seed = 777;
    for (int p = 0; p < 60; ++p) {
        std::u16string text;
        for (int w = 0; w < 50; ++w) {
            for (int k = 0, n = 2 + static_cast<int>(seed % 3); k < n; ++k) {
                seed = seed * 1103515245u + 12345u;
                text += syllables[(seed >> 16) % 16];
            }
            text += w == 49 ? u"" : u" ";
        }
        song.Paragraphs.push_back({text, p % 2 ? u"DejaVu Serif" : u"DejaVu Sans"});
    }
    return song;
}

std::unique_ptr<TaeTextData> SongDocument(const TSongText& Song) {
    auto doc = std::make_unique<TaeTextData>();
    for (size_t i = 0; i < Song.Paragraphs.size(); ++i) {
        TaeTextAttributes a;
        a.SetFont(Song.Paragraphs[i].second);
        a.SetSize(40);
        // The separator follows every paragraph but the last, so 60 texts give 60 paragraphs
        // without an empty one at the end.
        doc->AppendText(Song.Paragraphs[i].first + (i + 1 < Song.Paragraphs.size() ? u"\u2029" : u""), &a);
    }
    for (int32_t p = 0; p < doc->ParagraphCount(); ++p)
        doc->Paragraph(p).ParagraphAttributes().SetAlignment(TaeParagraphAlignment::aepaCenter);
    return doc;
}

// Creates the Qt application on the first call and keeps it until exit. The platform variable must
// be set before the constructor reads it; "offscreen" needs no display. Fonts can be added only
// once the application exists.
void QtApplication() {
    static std::unique_ptr<QGuiApplication> app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QGuiApplication keeps references to argc and argv, so these must live as long as it
        // does, hence static.
        static int argc = 1;
        static char name[] = "richtext_bench";
        static char* argv[] = {name, nullptr};
        auto a = std::make_unique<QGuiApplication>(argc, argv);
        for (const char* file : PinnedFontFiles)
            QFontDatabase::addApplicationFont(QString::fromUtf8(file));
        return a;
    }();
}

std::unique_ptr<QTextDocument> QtSongDocument(const TSongText& Song) {
    QtApplication();
    auto doc = std::make_unique<QTextDocument>();
    doc->setTextWidth(1600);
    QTextCursor c(doc.get());
    for (size_t i = 0; i < Song.Paragraphs.size(); ++i) {
        QTextBlockFormat block;
        block.setAlignment(Qt::AlignHCenter);
        QTextCharFormat chars;
        chars.setFont(QFont(QString::fromStdU16String(Song.Paragraphs[i].second), 40));
        // A new QTextDocument already holds one empty block. The first paragraph reuses it;
        // inserting a block there too would give 61 blocks and move block 30 to the wrong
        // paragraph.
        if (i == 0)
            c.setBlockFormat(block);
        else
            c.insertBlock(block);
        c.insertText(QString::fromStdU16String(Song.Paragraphs[i].first), chars);
    }
    // Asking for the size forces a full layout now, so the first timed edit doesn't pay for it.
    benchmark::DoNotOptimize(doc->documentLayout()->documentSize());
    return doc;
}

// A document, its formatter and the input manager, wired together. The manager receives plain
// pointers to the other two, so the member order matters: it is declared last and therefore
// destroyed first.
struct TInputBench {
    std::unique_ptr<TaeTextData> Doc;
    TaeTextFormatterWin Formatter;
    TaeInputManager Manager;

    explicit TInputBench(const TSongText& Song) : Doc(SongDocument(Song)) {
        Pinned();
        Formatter.Format(*Doc, 1600.0f);
        Manager.Attach(Doc.get(), &Formatter, false);
    }
};

void BM_TypeOurs(benchmark::State& State) {
    TInputBench b(LongSong());
    b.Manager.CaretMoveToParagraph(30);
    for (auto _ : State) {
        b.Manager.InsertText(u"x");
        State.PauseTiming();
        // The typed character is removed with the timer paused, so the paragraph doesn't grow with
        // the number of iterations.
        b.Manager.BackspaceWholeCharacter();
        State.ResumeTiming();
    }
}

void BM_TypeQt(benchmark::State& State) {
    auto doc = QtSongDocument(LongSong());
    QTextCursor c(doc->findBlockByNumber(30));
    for (auto _ : State) {
        c.insertText(QStringLiteral("x"));
        benchmark::DoNotOptimize(doc->documentLayout()->documentSize());
        benchmark::DoNotOptimize(c.block().layout()->lineCount());
        State.PauseTiming();
        c.deletePreviousChar();
        // Layout after the deletion is completed while the timer is paused; otherwise the next
        // insertion could be charged for it.
        benchmark::DoNotOptimize(doc->documentLayout()->documentSize());
        State.ResumeTiming();
    }
}

// One character typed, then the strip of its line repainted, as an editor does on a keystroke.
void BM_TypeRepaintOurs(benchmark::State& State) {
    TInputBench b(LongSong());
    b.Manager.CaretMoveToParagraph(30);
    // Declared before the renderer, so that it outlives the pointer the renderer is given.
    TaeRenderBitmapCache cache;
    TaeRenderAgg renderer;
    renderer.SetNonGlobalCache(&cache);
    std::vector<uint8_t> pixels;
    for (auto _ : State) {
        b.Manager.InsertText(u"x");
        const auto top = static_cast<float>(std::floor(b.Manager.CaretScreenPos().Y));
        // Rounding the top down can lose almost a pixel at the bottom, hence the extra row. A
        // caret at 100.9 with height 50 ends at 150.9: from row 100, 50 rows would stop at 150,
        // while 51 reach 151.
        const auto height = static_cast<int32_t>(std::ceil(b.Manager.CaretScreenHeight())) + 1;
        pixels.assign(size_t(1600) * height * 4, 0);
        const TktBitmapData strip(pixels.data(), 1600 * 4, 1600, height, TPixelFormat::BGRA);
        // The negative offset moves the line's top to row 0 of the strip, which is the full 1600
        // px wide.
        renderer.Render(strip, b.Formatter, {0, -top}, false, 0, true, false, true);
        benchmark::DoNotOptimize(pixels.data());
        State.PauseTiming();
        b.Manager.BackspaceWholeCharacter();
        State.ResumeTiming();
    }
}

void BM_TypeRepaintQt(benchmark::State& State) {
    auto doc = QtSongDocument(LongSong());
    QTextCursor c(doc->findBlockByNumber(30));
    for (auto _ : State) {
        c.insertText(QStringLiteral("x"));
        const QTextBlock block = c.block();
        const QTextLine line = block.layout()->lineForTextPosition(c.positionInBlock());
        // The line's rectangle is relative to its block, so the block's position is added to get
        // document coordinates.
        const QRectF rect = line.rect().translated(doc->documentLayout()->blockBoundingRect(block).topLeft());
        QImage strip(1600, static_cast<int>(std::ceil(rect.height())) + 1,
                     QImage::Format_ARGB32_Premultiplied);
        // QImage does not initialise its pixels, so they are cleared here, as assign does on our
        // side.
        strip.fill(Qt::transparent);
        QPainter painter(&strip);
        painter.translate(0, -std::floor(rect.top()));
        QAbstractTextDocumentLayout::PaintContext context;
        // The clip is in document coordinates and lets Qt skip blocks outside the strip.
        context.clip = QRectF(0, std::floor(rect.top()), 1600, strip.height());
        doc->documentLayout()->draw(&painter, context);
        painter.end();
        benchmark::DoNotOptimize(strip.constBits());
        State.PauseTiming();
        c.deletePreviousChar();
        benchmark::DoNotOptimize(doc->documentLayout()->documentSize());
        State.ResumeTiming();
    }
}

void BM_BoldAllOurs(benchmark::State& State) {
    TInputBench b(LongSong());
    bool bold = true;
    for (auto _ : State) {
        b.Manager.SelectAll();
        b.Manager.SetBold(bold);
        // Flipping the flag means each pass asks for the opposite of the last one, so there is a
        // change to apply.
        bold = !bold;
    }
}

void BM_BoldAllQt(benchmark::State& State) {
    auto doc = QtSongDocument(LongSong());
    bool bold = true;
    for (auto _ : State) {
        QTextCursor c(doc.get());
        c.select(QTextCursor::Document);
        QTextCharFormat f;
        f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
        // Merging touches just the weight and leaves family and size alone; replacing the format
        // would drop them.
        c.mergeCharFormat(f);
        benchmark::DoNotOptimize(doc->documentLayout()->documentSize());
        bold = !bold;
    }
}

void RegisterInputManager(TRatioReporter& Reporter) {
    auto add = [](const std::string& Name, void (*Fn)(benchmark::State&)) {
        benchmark::RegisterBenchmark(Name.c_str(), Fn)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(5)
            ->ComputeStatistics("min", Least)
            ->ReportAggregatesOnly(true);
    };
    add("input-type-char/qt", BM_TypeQt);
    add("input-type-char/ours", BM_TypeOurs);
    add("input-type-repaint/qt", BM_TypeRepaintQt);
    add("input-type-repaint/ours", BM_TypeRepaintOurs);
    add("input-bold-all/qt", BM_BoldAllQt);
    add("input-bold-all/ours", BM_BoldAllOurs);
    // These cases have no Pango row, so their base is set to "qt" in place of the "pango" that
    // main gives the reporter. The key is the part of the name before the slash.
    Reporter.SetCaseBase("input-type-char", "qt");
    Reporter.SetCaseBase("input-bold-all", "qt");
    Reporter.SetCaseBase("input-type-repaint", "qt");
}

} // namespace

int main(int argc, char** argv) {
    RegisterFormatting("slide-paragraph", SlideParagraph());
    RegisterFormatting("song-verse", SongVerse());
    RegisterRasterising();
    TRatioReporter reporter(
        "pango", "least CPU time relative to Pango, input cases to Qt (goal for ours: at most 1.0)", false);
    // The reporter has to exist before this call, which both registers the input rows and sets
    // their bases on it. Registration must be complete before RunInterleaved starts.
    RegisterInputManager(reporter);
    return RunInterleaved(argc, argv, reporter);
}
