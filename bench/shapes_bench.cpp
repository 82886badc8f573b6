// The shape engine against a 60 Hz frame (16.7 ms): (a) every preset of the shipped catalogue made
// at 1920 x 1080 from a cold cache, its guides evaluated and its commands streamed, within one
// frame for all presets; (b) one adjust-handle drag step (the bisection solver) on "roundRect",
// "rightArrow" and "star24", within a tenth of a frame; (c) re-evaluating every guide after a
// resize with the dependency cache ("Cached") against evaluating them all afresh ("Fresh", the
// base row); (d) every preset drawn into a 256 x 256 and a 1920 x 1080 32-bit bitmap with a solid
// fill and a 3 px stroke through the shape bitmap factory ("Factory"), against cairo filling and
// stroking the same shapes into an image surface of that size ("Cairo"), aiming at most 1.0x: the
// peer does the same geometry work each time (guides evaluated, paths built in device pixels
// through the renderer's DevicePaths) and leaves only the rasterising to cairo; (e)
// PathDataBounds of one cubic without control points and SplitCubicAtNearestPoint, per call; (f) a
// geometry of the most guides a shape may have, loaded and evaluated.
#include "base/core/KT.Services.h"
#include "base/core/KT.Utf8.h"
#include "bench/BenchRatio.h"
#include "graphics/canvas/KT.Bitmap.Agg.h"
#include "shapes/core/KT.Shape.Color.h"
#include "shapes/drawingml/KT.Shape.DrawingML.PaintStyle.h"
#include "shapes/drawingml/KT.Shape.DrawingML.PresetGeom.h"
#include "shapes/drawingml/KT.Shape.DrawingML.RenderParser.h"
#include "shapes/drawingml/KT.Shape.DrawingML.Shape.h"
#include "shapes/drawingml/KT.Shape.DrawingML.Utils.h"
#include "shapes/drawingml/KT.Shape.DrawingML.h"
#include "shapes/fmx/KT.Shape.BitmapFactory.h"
#include "shapes/fmx/KT.Shape.FMX.DrawingMLRender.h"
#include "shapes/transform/KT.Shape.FMX.Utils.h"

#include <cairo.h>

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
    void Path_ArcTo(const IXMLNodePtr&, float, float, double, double) override { ++Calls; }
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

struct TBitmapSize {
    int Width, Height;
};
constexpr TBitmapSize BitmapSizes[] = {{256, 256}, {1920, 1080}};

// Every preset as a shape 6 px smaller than the bitmap, with a solid fill and a 3 px stroke.
std::vector<std::shared_ptr<IktShape>> PresetShapes(TBitmapSize Size) {
    std::vector<std::shared_ptr<IktShape>> shapes;
    const auto catalogue = PresetShapeDefinitions();
    for (int32_t i = 0; i < catalogue->ShapeCount(); ++i) {
        auto shape = ShapeFromPreset(catalogue->GetShapeName(i), false);
        shape->SetExtents({static_cast<float>(Size.Width - 6), static_cast<float>(Size.Height - 6)});
        auto style = DefaultShapePaintStyle();
        style->SetFillColor(ShapeColorFromAlphaColor(0xFF4174C6));
        style->SetStrokeColor(ShapeColorFromAlphaColor(0xFF202020));
        style->SetStrokeSize(3);
        SetShapePaintStyle(shape, style);
        shapes.push_back(shape);
    }
    return shapes;
}

void BM_PresetBitmaps_Factory(benchmark::State& state, size_t SizeIndex) {
    if (!LoadCatalogue()) {
        state.SkipWithError("no preset catalogue");
        return;
    }
    const TBitmapSize size = BitmapSizes[SizeIndex];
    const auto shapes = PresetShapes(size);
    TktBitmapAgg bitmap(size.Width, size.Height);
    for (auto _ : state)
        for (const auto& shape : shapes) {
            bitmap.Clear(0);
            TktShapeBitmapFactory::RenderShapeFit(shape, bitmap, true);
        }
    state.counters["presets"] = static_cast<double>(shapes.size());
}

void BM_PresetBitmaps_Cairo(benchmark::State& state, size_t SizeIndex) {
    if (!LoadCatalogue()) {
        state.SkipWithError("no preset catalogue");
        return;
    }
    const TBitmapSize size = BitmapSizes[SizeIndex];
    const auto shapes = PresetShapes(size);
    const auto geometry = TktDrawingMLShapeFMXRender::CreateMem(1, 1);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.Width, size.Height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_width(cr, 3);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // One path of the shape into cairo's current path.
    const auto addPath = [cr](const TPathData& Path) {
        const auto& pts = Path.Points();
        for (size_t i = 0; i < pts.size(); ++i) {
            const TPointF& p = pts[i].Point;
            switch (pts[i].Kind) {
            case TPathPointKind::MoveTo:
                cairo_move_to(cr, p.X, p.Y);
                break;
            case TPathPointKind::LineTo:
                cairo_line_to(cr, p.X, p.Y);
                break;
            case TPathPointKind::CurveTo:
                if (i + 2 < pts.size())
                    cairo_curve_to(cr, p.X, p.Y, pts[i + 1].Point.X, pts[i + 1].Point.Y, pts[i + 2].Point.X,
                                   pts[i + 2].Point.Y);
                i += 2;
                break;
            case TPathPointKind::Close:
                cairo_close_path(cr);
                break;
            }
        }
    };
    for (auto _ : state)
        for (const auto& preset : shapes) {
            // The geometry work the factory does: the device paths afresh, from a cold cache.
            if (const auto drawingML = std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(preset))
                drawingML->GetDrawingML()->SetEmuExtent(0, 0);
            const std::vector<TktShapeDevicePath> shape = geometry->DevicePaths(preset, {0, 0}, 1);
            // Fitted and centred as the factory does it: measured with the stroke, then scaled.
            cairo_identity_matrix(cr);
            cairo_new_path(cr);
            for (const auto& path : shape)
                addPath(path.Path);
            double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            cairo_stroke_extents(cr, &x1, &y1, &x2, &y2);
            cairo_new_path(cr);
            if (x2 <= x1 || y2 <= y1)
                continue;
            const double zoom = std::min(size.Width / (x2 - x1), size.Height / (y2 - y1));
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            cairo_paint(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            cairo_translate(cr, (size.Width - (x2 - x1) * zoom) / 2, (size.Height - (y2 - y1) * zoom) / 2);
            cairo_scale(cr, zoom, zoom);
            cairo_translate(cr, -x1, -y1);
            for (const auto& path : shape) {
                cairo_new_path(cr);
                addPath(path.Path);
                if (path.Fill != TktShapePaintFillStyle::spfsClear) {
                    cairo_set_source_rgba(cr, 0x41 / 255.0, 0x74 / 255.0, 0xC6 / 255.0, 1);
                    cairo_fill_preserve(cr);
                }
                if (path.Stroke) {
                    cairo_set_source_rgba(cr, 0x20 / 255.0, 0x20 / 255.0, 0x20 / 255.0, 1);
                    cairo_stroke(cr);
                }
            }
        }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK_CAPTURE(BM_PresetBitmaps_Factory, s256x256, 0)
    ->Name("PresetBitmaps/Factory/256x256")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ComputeStatistics("min", Least)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_PresetBitmaps_Cairo, s256x256, 0)
    ->Name("PresetBitmaps/Cairo/256x256")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ComputeStatistics("min", Least)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_PresetBitmaps_Factory, s1920x1080, 1)
    ->Name("PresetBitmaps/Factory/1920x1080")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ComputeStatistics("min", Least)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_PresetBitmaps_Cairo, s1920x1080, 1)
    ->Name("PresetBitmaps/Cairo/1920x1080")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ComputeStatistics("min", Least)
    ->ReportAggregatesOnly(true);

// A custom geometry of MaxGuideCount guides, each a sum with the width, loaded and its last
// guide evaluated: the guides are indexed by name as they load.
void BM_LoadMaxGuides(benchmark::State& state) {
    std::u16string guides = u"<gd name=\"g0\" fmla=\"val 1\"/>";
    for (int32_t i = 1; i < MaxGuideCount; ++i)
        guides += KTStr::FromUTF8("<gd name=\"g" + std::to_string(i) + "\" fmla=\"+- w " + std::to_string(i) +
                                  " 0\"/>");
    const std::u16string xml = u"<spPr><custGeom><gdLst>" + guides + u"</gdLst></custGeom></spPr>";
    const std::u16string last = KTStr::FromUTF8("g" + std::to_string(MaxGuideCount - 1));
    for (auto _ : state) {
        TktShapeDrawingML geom(xml);
        benchmark::DoNotOptimize(geom.CalcValue(last, nullptr));
    }
}
BENCHMARK(BM_LoadMaxGuides)->Unit(benchmark::kMillisecond);

void BM_PathDataBounds(benchmark::State& state) {
    TPathData path;
    path.MoveTo({0, 0});
    path.CurveTo({0, 100}, {100, 100}, {100, 0});
    for (auto _ : state)
        benchmark::DoNotOptimize(PathDataBounds(path, false));
}
BENCHMARK(BM_PathDataBounds)->Unit(benchmark::kMicrosecond);

void BM_SplitCubic(benchmark::State& state) {
    const TktCubicSegment curve{{0, 100}, {100, 100}, {100, 0}};
    TktCubicSegment first, second;
    for (auto _ : state) {
        SplitCubicAtNearestPoint({0, 0}, curve, {60, 70}, first, second);
        benchmark::DoNotOptimize(first);
    }
}
BENCHMARK(BM_SplitCubic)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    TRatioReporter reporter("Fresh",
                            "Guide re-evaluation after a resize, time relative to evaluating afresh:", true);
    return RunInterleaved(argc, argv, reporter);
}
