// Loading an XML element with many attributes: the document's load (which also checks that no
// attribute name repeats) against pugixml's parse alone.
#include "base/formats/KT.XMLDoc.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <string>

namespace {

std::string ElementWithAttributes(int64_t Count) {
    std::string xml = "<r";
    for (int64_t i = 0; i < Count; ++i)
        xml += " a" + std::to_string(i) + "=\"\"";
    return xml + "/>";
}

void BM_XMLDocumentManyAttributes(benchmark::State& state) {
    const std::string xml = ElementWithAttributes(state.range(0));
    for (auto _ : state) {
        TXMLDocument doc;
        doc.LoadFromBytes(xml.data(), xml.size());
        benchmark::DoNotOptimize(doc.DocumentElement());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_XMLDocumentManyAttributes)->RangeMultiplier(10)->Range(1000, 100000)->Complexity();

void BM_PugixmlParseManyAttributes(benchmark::State& state) {
    const std::string xml = ElementWithAttributes(state.range(0));
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(xml.data(), xml.size()));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PugixmlParseManyAttributes)->RangeMultiplier(10)->Range(1000, 100000)->Complexity();

} // namespace

BENCHMARK_MAIN();
