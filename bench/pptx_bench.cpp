// Reading a generated 200-slide .pptx (text, a table, a picture and a timing tree on every slide):
// the slide reader (slide list and texts) and the package parsed into the slide timing calculator
// (slide list, texts and video timings), against the floor of any reader: every part inflated into
// memory and parsed by pugixml. A 5000-slide deck shows the slide reader against the floor as the
// deck grows.
#include "base/core/KT.Utf8.h"
#include "bench/BenchRatio.h"
#include "powerpoint/ooxml/KT.OfficeOpenXML.PresTiming.h"
#include "powerpoint/readers/CR.PPTXReader.h"

#include <pugixml.hpp>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// This is also DeckFile's default, so Package, which has no slide count of its own, builds this
// deck and checks its result against this number.
constexpr int SlideCount = 200;
// A long deck for the slide reader alone: its work grows with the slide count, not its square.
constexpr int LongSlideCount = 5000;

// Ns has no space at either end, so each root element that takes it must put a space before it, as
// in "<p:sld " + Ns + ">".
const std::string Ns = "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
                       "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
// The trailing slash matters: Rels appends a bare type name, so "slide" becomes a relationship
// type ending in "/relationships/slide".
const std::string RelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Ids come from position alone, starting at 1: the first item is rId1, the second rId2. The XML
// made elsewhere refers to these ids by number, so reordering or inserting items in a caller's
// list silently points those references at other parts. Items are pasted in without escaping and
// must hold no XML special characters.
std::string Rels(const std::vector<std::pair<std::string, std::string>>& Items) {
    std::string xml =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (size_t i = 0; i < Items.size(); ++i)
        xml += "<Relationship Id=\"rId" + std::to_string(i + 1) + "\" Type=\"" + RelNs + Items[i].first +
               "\" Target=\"" + Items[i].second + "\"/>";
    return xml + "</Relationships>";
}

// N goes only into the text of the four shapes, so all slides have the same structure and nearly
// the same size. Shape ids are 2 to 5 for the text, 9 for the picture and 10 for the table; the
// timing tree below refers to the text shapes by these ids.
std::string SlideXml(int N) {
    std::string tree;
    for (int shape = 0; shape < 4; ++shape)
        tree += "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(shape + 2) +
                "\" name=\"T\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
                "<a:ext cx=\"100\" cy=\"100\"/></a:xfrm></p:spPr><p:txBody><a:bodyPr/><a:p><a:r><a:rPr "
                "lang=\"en\"/>"
                "<a:t>Slide " +
                std::to_string(N) + " line " + std::to_string(shape) +
                " with some words</a:t></a:r></a:p></p:txBody></p:sp>";
    // rId2 is the image because DeckParts lists it second, after the layout, in each slide's
    // relationships.
    tree += "<p:pic><p:nvPicPr><p:cNvPr id=\"9\" name=\"P\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill>"
            "<a:blip r:embed=\"rId2\"/><a:stretch><a:fillRect/></a:stretch></p:blipFill><p:spPr/></p:pic>";
    tree +=
        "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"10\" name=\"G\"/><p:cNvGraphicFramePr/><p:nvPr/>"
        "</p:nvGraphicFramePr><p:xfrm/><a:graphic><a:graphicData><a:tbl><a:tblGrid><a:gridCol w=\"100\"/>"
        "<a:gridCol w=\"100\"/></a:tblGrid>";
    // The two cells in each row match the two gridCol entries written just above.
    for (int row = 0; row < 3; ++row) {
        tree += "<a:tr h=\"10\">";
        for (int col = 0; col < 2; ++col)
            tree +=
                "<a:tc><a:txBody><a:bodyPr/><a:p><a:r><a:t>cell</a:t></a:r></a:p></a:txBody><a:tcPr/></a:tc>";
        tree += "</a:tr>";
    }
    tree += "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
    // The string is left open inside the main sequence's child list, so the loop can append its
    // click steps there; the closing tags follow after the loop.
    std::string timing =
        "<p:timing><p:tnLst><p:par><p:cTn id=\"1\" dur=\"indefinite\" nodeType=\"tmRoot\"><p:childTnLst>"
        "<p:seq concurrent=\"1\" nextAc=\"seek\"><p:cTn id=\"2\" dur=\"indefinite\" nodeType=\"mainSeq\">"
        "<p:childTnLst>";
    // Each step waits for an advance (delay "indefinite") and then makes one shape visible. Clicks
    // 0, 1 and 2 target shape ids 2, 3 and 4, so the fourth text shape, id 5, has no effect.
    for (int click = 0; click < 3; ++click)
        timing +=
            "<p:par><p:cTn fill=\"hold\"><p:stCondLst><p:cond "
            "delay=\"indefinite\"/></p:stCondLst><p:childTnLst>"
            "<p:par><p:cTn><p:childTnLst><p:set><p:cBhvr><p:cTn dur=\"500\"/><p:tgtEl><p:spTgt spid=\"" +
            std::to_string(click + 2) +
            "\"/></p:tgtEl><p:attrNameLst><p:attrName>style.visibility</p:attrName></p:attrNameLst></p:cBhvr>"
            "<p:to><p:strVal val=\"visible\"/></p:to></p:set></p:childTnLst></p:cTn></p:par></p:childTnLst>"
            "</p:cTn></p:par>";
    timing += "</p:childTnLst></p:cTn><p:prevCondLst><p:cond "
              "evt=\"onPrev\"/></p:prevCondLst></p:seq></p:childTnLst>"
              "</p:cTn></p:par></p:tnLst><p:bldLst><p:bldP spid=\"2\" grpId=\"0\"/></p:bldLst></p:timing>";
    // The order is fixed by the slide schema: content first, then the transition, then the timing.
    return "<?xml version=\"1.0\"?><p:sld " + Ns + "><p:cSld><p:spTree>" + tree +
           "</p:spTree></p:cSld><p:transition spd=\"slow\"><p:fade/></p:transition>" + timing + "</p:sld>";
}

// Maps part names to their contents, with the whole deck held in memory. The map sorts by name, so
// slide10.xml comes before slide2.xml in the archive; slide order is given only by the id list in
// presentation.xml. All slides share one layout and one image.
std::map<std::string, std::string> DeckParts(int Slides) {
    std::map<std::string, std::string> parts;
    std::string ids;
    // The master is put in first and takes rId1, which shifts the slides by one: slide 1 is rId2
    // and slide 200 is rId201. The r:id written in the loop relies on this.
    std::vector<std::pair<std::string, std::string>> rels{{"slideMaster", "slideMasters/slideMaster1.xml"}};
    for (int i = 1; i <= Slides; ++i) {
        const std::string n = std::to_string(i);
        parts["ppt/slides/slide" + n + ".xml"] = SlideXml(i);
        parts["ppt/slides/_rels/slide" + n + ".xml.rels"] =
            Rels({{"slideLayout", "../slideLayouts/slideLayout1.xml"}, {"image", "../media/image1.png"}});
        rels.push_back({"slide", "slides/slide" + n + ".xml"});
        // Slide ids start at 256, the lowest the format allows, so slide 1 gets 256 and slide 200
        // gets 455.
        ids += "<p:sldId id=\"" + std::to_string(255 + i) + "\" r:id=\"rId" + std::to_string(i + 1) + "\"/>";
    }
    parts["[Content_Types].xml"] =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Override "
        "PartName=\"/ppt/presentation.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml\"/>"
        "<Override PartName=\"/docProps/core.xml\" "
        "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/></Types>";
    parts["docProps/core.xml"] =
        "<cp:coreProperties "
        "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:creator>Ann</dc:creator>"
        "</cp:coreProperties>";
    parts["_rels/.rels"] = Rels({{"officeDocument", "ppt/presentation.xml"}});
    parts["ppt/presentation.xml"] = "<p:presentation " + Ns +
                                    "><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/>"
                                    "</p:sldMasterIdLst><p:sldIdLst>" +
                                    ids +
                                    "</p:sldIdLst><p:sldSz cx=\"9144000\" cy=\"6858000\"/></p:presentation>";
    // This has to come after the loop, which adds one relationship for each slide.
    parts["ppt/_rels/presentation.xml.rels"] = Rels(rels);
    parts["ppt/slideMasters/slideMaster1.xml"] =
        "<p:sldMaster " + Ns +
        "><p:cSld><p:spTree/></p:cSld><p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/>"
        "</p:sldLayoutIdLst></p:sldMaster>";
    parts["ppt/slideMasters/_rels/slideMaster1.xml.rels"] =
        Rels({{"slideLayout", "../slideLayouts/slideLayout1.xml"}});
    parts["ppt/slideLayouts/slideLayout1.xml"] =
        "<p:sldLayout " + Ns + "><p:cSld><p:spTree/></p:cSld></p:sldLayout>";
    parts["ppt/slideLayouts/_rels/slideLayout1.xml.rels"] =
        Rels({{"slideMaster", "../slideMasters/slideMaster1.xml"}});
    // A filler of 20000 equal bytes, not a decodable image, and it deflates to very little. Floor
    // skips it by its name.
    parts["ppt/media/image1.png"] = std::string(20000, '\x7f');
    return parts;
}

// Shared by DeckFile, which adds an entry for each deck size asked for, and main, which deletes
// those files at the end.
std::map<int, std::string>& DeckPaths() {
    static std::map<int, std::string> paths;
    return paths;
}

// The deck of that many slides, written once to a file of the temporary folder.
const std::string& DeckFile(int Slides = SlideCount) {
    // Indexing inserts an empty path for a new size, and an empty path means the file is still to
    // be written. Later insertions don't move map elements, so the returned reference stays valid.
    std::string& path = DeckPaths()[Slides];
    if (path.empty()) {
        // The process id keeps simultaneous runs apart and the slide count keeps the decks apart,
        // as in pptx_bench_1234_200.pptx.
        path = "/tmp/pptx_bench_" + std::to_string(::getpid()) + "_" + std::to_string(Slides) + ".pptx";
        int code = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        // The parts must outlive zip_close: zip_source_buffer keeps only a pointer to the text,
        // and libzip reads it when the archive is closed.
        const std::map<std::string, std::string> parts = DeckParts(Slides);
        for (const auto& [name, text] : parts)
            zip_file_add(archive, name.c_str(), zip_source_buffer(archive, text.data(), text.size(), 0), 0);
        zip_close(archive);
    }
    return path;
}

// The floor: every XML part inflated into memory and parsed.
template <int Slides>
void Floor(benchmark::State& State) {
    // Fetched before the timed loop, so generating and compressing the deck doesn't count in the
    // result.
    const std::string& deck = DeckFile(Slides);
    for (auto _ : State) {
        int code = 0;
        // Opening is inside the loop, so reading the archive's directory is part of the floor's
        // time.
        zip_t* archive = zip_open(deck.c_str(), ZIP_RDONLY, &code);
        const zip_int64_t count = zip_get_num_entries(archive, 0);
        size_t nodes = 0;
        for (zip_int64_t i = 0; i < count; ++i) {
            const std::string name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
            if (!name.ends_with(".xml") && !name.ends_with(".rels"))
                continue;
            zip_stat_t stat;
            // The uncompressed size from the archive's directory sizes the buffer, so the part is
            // read in one call with no regrowing.
            zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
            std::string bytes(stat.size, '\0');
            zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
            zip_fread(file, bytes.data(), bytes.size());
            zip_fclose(file);
            // One document for each part, destroyed before the next, so freeing the tree is timed
            // too.
            pugi::xml_document doc;
            doc.load_buffer(bytes.data(), bytes.size());
            // Counts the parts that gave at least one node; passing the total to DoNotOptimize
            // keeps the parsing from being optimized away.
            nodes += doc.first_child() ? 1 : 0;
        }
        zip_close(archive);
        benchmark::DoNotOptimize(nodes);
    }
}

template <int Slides>
void Reader(benchmark::State& State) {
    // The path is converted once, outside the timed loop; opening, reading and destroying the
    // reader are timed.
    const std::u16string deck = KTStr::FromUTF8(DeckFile(Slides));
    for (auto _ : State) {
        TktPPTXReader reader;
        reader.OpenFile(deck, {TktPPTXReaderFileType::pptFTPres, TktPPTXReaderFileType::pptFTSlides});
        reader.LoadSlideText();
        if (reader.SlideCount() != Slides)
            State.SkipWithError("wrong slide count");
    }
}

// The package parsed into the slide timing calculator: slide list, texts and video timings.
void Package(benchmark::State& State) {
    const std::u16string deck = KTStr::FromUTF8(DeckFile());
    for (auto _ : State) {
        TktOOXPackage package(deck);
        auto calc = std::make_shared<TktCalcOOXSlideTiming>(5000);
        package.BuildPresentation(calc);
        // One entry for each slide is expected here, although the generated slides contain no
        // video.
        const auto timings = calc->GetPresVideoTimings();
        benchmark::DoNotOptimize(calc->PresentationText());
        if (timings.size() != SlideCount)
            State.SkipWithError("wrong slide count");
    }
}

} // namespace

// Takes the times of a case's repetitions and must get at least one. Disturbances mostly add time,
// so the smallest is the steadiest figure to compare: 41, 39 and 44 give 39.
double Least(const std::vector<double>& Times) {
    return *std::min_element(Times.begin(), Times.end());
}

BENCHMARK(Floor<SlideCount>)
    ->Name("deck200/floor")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ComputeStatistics("min", Least);
BENCHMARK(Reader<SlideCount>)
    ->Name("deck200/reader")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ComputeStatistics("min", Least);
BENCHMARK(Package)
    ->Name("deck200/parse")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ComputeStatistics("min", Least);

// Each pass handles 25 times as many slides as the short deck, with three repetitions in place of
// five.
BENCHMARK(Floor<LongSlideCount>)
    ->Name("deck5000/floor")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ComputeStatistics("min", Least);
BENCHMARK(Reader<LongSlideCount>)
    ->Name("deck5000/reader")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ComputeStatistics("min", Least);

// Written out in place of BENCHMARK_MAIN to pass in the ratio reporter and to delete the decks
// afterwards. The "floor" given here is the last part of the names of the two Floor cases.
int main(int argc, char** argv) {
    TRatioReporter reporter("floor", "Time relative to inflating and parsing every part (floor = 1):", true);
    const int result = RunInterleaved(argc, argv, reporter);
    // Runs only when all cases are done, since they reopen the files in every iteration. Only
    // decks that were asked for are listed.
    for (const auto& [slides, path] : DeckPaths())
        ::unlink(path.c_str());
    return result;
}
