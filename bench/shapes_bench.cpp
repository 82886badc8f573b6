// The shape engine against a 60 Hz frame (16.7 ms): (a) every preset of the shipped catalogue made
// at 1920 x 1080 from a cold cache, its guides evaluated and its commands streamed, within one
// frame for all presets; (b) one adjust-handle drag step (the bisection solver) on "roundRect",
// "rightArrow" and "star24", within a tenth of a frame; (c) re-evaluating every guide after a
// resize with the dependency cache ("Cached") against evaluating them all afresh ("Fresh", the
// base row).
#include "base/core/KT.Services.h"
#include "base/core/KT.Utf8.h"
#include "bench/BenchRatio.h"
#include "shapes/drawingml/KT.Shape.DrawingML.PresetGeom.h"
#include "shapes/drawingml/KT.Shape.DrawingML.RenderParser.h"
#include "shapes/drawingml/KT.Shape.DrawingML.Shape.h"
#include "shapes/drawingml/KT.Shape.DrawingML.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

// Counts the calls, so that the stream is not optimised away.
class TCountingCallback : public IktShapeDrawingMLParserCallback {
public:
    int64_t Calls = 0;
    void Path_ShapeBegin(const TSizeF&) override { ++Calls; }
    void Path_ShapeEnd() override { ++Calls; }
    void Path_PathBegin(const IXMLNodePtr&, const TSizeF&) override { ++Calls; }
    void Path_PathEnd(const IXMLNodePtr&, TktShapePaintFillStyle, bool, bool) override { ++Calls; }
    void Path_ListNew(const IXMLNodePtr&) override { ++Calls; }
    void Path_Close(const IXMLNodePtr&) override { ++Calls; }
    void Path_MoveTo(const IXMLNodePtr&, float, float) override { ++Calls; }
    void Path_LineTo(const IXMLNodePtr&, float, float) override { ++Calls; }
    void Path_ArcTo(const IXMLNodePtr&, float, float, float, float) override { ++Calls; }
    void Path_CubicCurveTo(const IXMLNodePtr&, float, float, float, float, float, float) override { ++Calls; }
    void Path_QuadCurveTo(const IXMLNodePtr&, float, float, float, float) override { ++Calls; }
};

constexpr float SlideWidthEmu = 1920 * 9525.0f;
constexpr float SlideHeightEmu = 1080 * 9525.0f;

bool LoadCatalogue() {
    if (PresetGeomInitialized())
        return true;
    if (!std::filesystem::exists(CR_PRESET_SHAPES_FILE)) {
        std::fprintf(stderr, "No preset catalogue at %s (run scripts/install-deps.sh)\n",
                     CR_PRESET_SHAPES_FILE);
        return false;
    }
    InitPresetGeom(KTStr::FromUTF8(CR_PRESET_SHAPES_FILE));
    return true;
}

std::shared_ptr<TktShapeDrawingML> Preset(std::u16string_view Name) {
    auto geom = std::make_shared<TktShapeDrawingML>(
        u"<spPr><xfrm><ext cx=\"1905000\" cy=\"1905000\"/></xfrm><prstGeom prst=\"" + std::u16string(Name) +
        u"\"/></spPr>");
    geom->SetEmuExtent(SlideWidthEmu, SlideHeightEmu);
    return geom;
}

// The names of a preset's adjust values and guides, in order.
std::vector<std::u16string> GuideNames(const TktShapeDrawingML& Geom) {
    std::vector<std::u16string> names;
    for (const auto& list : Geom.GetPresetGeomNode()->ChildNodes().front()->ChildNodes())
        if (list->LocalName() == u"avLst" || list->LocalName() == u"gdLst")
            for (const auto& gd : list->ChildNodes())
                if (gd->LocalName() == u"gd")
                    names.push_back(gd->GetAttribute(u"name"));
    return names;
}

void BM_AllPresetsColdAt1920x1080(benchmark::State& state) {
    if (!LoadCatalogue()) {
        state.SkipWithError("no preset catalogue");
        return;
    }
    const auto catalogue = PresetShapeDefinitions();
    // Each preset's name with its guide names, gathered once outside the timing.
    std::vector<std::pair<std::u16string, std::vector<std::u16string>>> presets;
    for (int32_t i = 0; i < catalogue->ShapeCount(); ++i) {
        const std::u16string name = catalogue->GetShapeName(i);
        presets.emplace_back(name, GuideNames(*Preset(name)));
    }
    TCountingCallback callback;
    TktShapeDrawingMLParser parser(callback);
    for (auto _ : state) {
        for (const auto& [name, guides] : presets) {
            const auto geom = Preset(name);
            for (const auto& guide : guides)
                benchmark::DoNotOptimize(geom->CalcValue(guide, nullptr));
            parser.ParseDrawingML(geom);
        }
    }
    state.counters["presets"] = static_cast<double>(presets.size());
    benchmark::DoNotOptimize(callback.Calls);
}
BENCHMARK(BM_AllPresetsColdAt1920x1080)->Unit(benchmark::kMillisecond);

void BM_AdjustHandleDragStep(benchmark::State& state, const char16_t* Name) {
    if (!LoadCatalogue()) {
        state.SkipWithError("no preset catalogue");
        return;
    }
    const auto geom = Preset(Name);
    const auto handle = geom->GetAdjustHandleNodes().front();
    TktDrawingMLPoints points;
    geom->GetChildPosValues(handle, points);
    const TPointF start = points.at(0);
    const float tolerance = 4762; // half a pixel of a 1920-wide output
    int64_t step = 0;
    for (auto _ : state) {
        const float offset = (step++ % 2 == 0) ? 190500 : -190500; // 20 pixels to and fro
        geom->AdjustHandle(handle, start.X + offset, start.Y + offset, tolerance);
    }
}
BENCHMARK_CAPTURE(BM_AdjustHandleDragStep, roundRect, u"roundRect")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_AdjustHandleDragStep, rightArrow, u"rightArrow")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_AdjustHandleDragStep, star24, u"star24")->Unit(benchmark::kMicrosecond);

// Every guide of "star24" (many guides, most computed from the extent) after a width change.
void ResizeAndEvaluate(benchmark::State& state, bool Fresh) {
    if (!LoadCatalogue()) {
        state.SkipWithError("no preset catalogue");
        return;
    }
    const auto geom = Preset(u"star24");
    const auto names = GuideNames(*geom);
    int64_t step = 0;
    for (auto _ : state) {
        geom->SetEmuExtent((step++ % 2 == 0) ? SlideWidthEmu / 2 : SlideWidthEmu, 0);
        if (Fresh)
            geom->CachedValues()->Clear();
        for (const auto& name : names)
            benchmark::DoNotOptimize(geom->CalcValue(name, nullptr));
    }
}
void BM_ResizeGuides_Cached(benchmark::State& state) {
    ResizeAndEvaluate(state, false);
}
void BM_ResizeGuides_Fresh(benchmark::State& state) {
    ResizeAndEvaluate(state, true);
}
double Least(const std::vector<double>& V) {
    return *std::min_element(V.begin(), V.end());
}
BENCHMARK(BM_ResizeGuides_Cached)
    ->Name("ResizeGuides/Cached")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ComputeStatistics("min", Least)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ResizeGuides_Fresh)
    ->Name("ResizeGuides/Fresh")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ComputeStatistics("min", Least)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    TRatioReporter reporter("Fresh",
                            "Guide re-evaluation after a resize, time relative to evaluating afresh:", true);
    return RunInterleaved(argc, argv, reporter);
}
