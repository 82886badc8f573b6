// Shape XML from documents and archives: a geometry that loads is validated, its guides are
// evaluated, its handles dragged, its paths streamed before and after a resize, drawn into small
// bitmaps at its own extent and fitted to one, and made editable. Each input has a time limit of its
// own (CR_FUZZ_SHAPE_SECONDS, 10 by default): a shape that takes longer is a finding. Bad XML,
// unknown operators or names, forward references, huge values, deep nesting and short path commands are
// refused with the engine's exceptions; nothing may hang, recurse without bound or read past a list.
#include "fuzz/KT.Fuzz.h"

#include "base/core/KT.Services.h"
#include "base/core/KT.Utf8.h"
#include "graphics/canvas/KT.Bitmap.Agg.h"
#include "shapes/drawingml/KT.Shape.DrawingML.GeomEdit.h"
#include "shapes/drawingml/KT.Shape.DrawingML.PresetGeom.h"
#include "shapes/drawingml/KT.Shape.DrawingML.RenderParser.h"
#include "shapes/drawingml/KT.Shape.DrawingML.Shape.h"
#include "shapes/drawingml/KT.Shape.DrawingML.h"
#include "shapes/fmx/KT.Shape.BitmapFactory.h"
#include "shapes/fmx/KT.Shape.FMX.DrawingMLRender.h"

#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <string>

namespace {

// Counts the calls and checks that every coordinate is a number.
class TCheckingCallback : public IktShapeDrawingMLParserCallback {
public:
    void Path_ShapeBegin(const TSizeF&) override {}
    void Path_ShapeEnd() override {}
    void Path_PathBegin(const IXMLNodePtr&, const TSizeF&) override {}
    void Path_PathEnd(const IXMLNodePtr&, TktShapePaintFillStyle, bool, bool) override {}
    void Path_ListNew(const IXMLNodePtr&) override {}
    void Path_Close(const IXMLNodePtr&) override {}
    void Path_MoveTo(const IXMLNodePtr&, float x, float y) override { Check({x, y}); }
    void Path_LineTo(const IXMLNodePtr&, float x, float y) override { Check({x, y}); }
    void Path_ArcTo(const IXMLNodePtr&, float wr, float hr, double st, double sw) override {
        Check({wr, hr, static_cast<float>(st), static_cast<float>(sw)});
        KT_FUZZ_CHECK(wr >= 0.1f && hr >= 0.1f);
    }
    void Path_CubicCurveTo(const IXMLNodePtr&, float x1, float y1, float x2, float y2, float x3,
                           float y3) override {
        Check({x1, y1, x2, y2, x3, y3});
    }
    void Path_QuadCurveTo(const IXMLNodePtr&, float x1, float y1, float x2, float y2) override {
        Check({x1, y1, x2, y2});
    }

private:
    static void Check(std::initializer_list<float> Values) {
        for (const float v : Values)
            KT_FUZZ_CHECK(std::isfinite(v));
    }
};

// The built-in default shape as the catalogue, so that a prstGeom can name it.
void InstallCatalogue() {
    if (PresetGeomInitialized())
        return;
    const std::string xml =
        "<presetShapeDefinitons>" + KTStr::ToUTF8(BuiltinDefaultShapeXML()) +
        "<rect><pathLst><path><moveTo><pt x=\"l\" y=\"t\"/></moveTo><lnTo><pt x=\"r\" y=\"b\"/>"
        "</lnTo><close/></path></pathLst></rect></presetShapeDefinitons>";
    KTServices::Exchange<IktShapeDrawingMLPresetGeoms>(TktShapeDrawingMLPresetGeoms::CreateFromString(xml));
}

// Arms a timer for one input; past it the process ends with a message, as a hang would be reported.
class TTimeLimit {
public:
    TTimeLimit() {
        const char* text = std::getenv("CR_FUZZ_SHAPE_SECONDS");
        const int seconds = text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : 10;
        std::signal(SIGALRM, &TTimeLimit::Expired);
        alarm(static_cast<unsigned>(seconds));
    }
    ~TTimeLimit() { alarm(0); }
    TTimeLimit(const TTimeLimit&) = delete;
    TTimeLimit& operator=(const TTimeLimit&) = delete;

private:
    static void Expired(int) {
        static constexpr char message[] = "shape input ran past its time limit\n";
        (void)!write(2, message, sizeof message - 1);
        std::abort();
    }
};

// Drawn through the renderer at the geometry's own extent and its stroke, then fitted to the bitmap
// through the factory.
void Rasterise(const std::shared_ptr<IktShapeDrawingML>& Geom) {
    const auto shape = std::make_shared<TktDrawingMLShape>(Geom);
    TktBitmapAgg bitmap(48, 32);
    KTFuzz::Refusable([&] { NewDrawingMLBitmapRenderer(bitmap)->Render(shape, {0, 0}, 7, 1, 1); });
    KTFuzz::Refusable([&] { TktShapeBitmapFactory::RenderShapeFit(shape, bitmap, true); });
}

void Exercise(const std::shared_ptr<IktShapeDrawingML>& Geom) {
    float l, t, r, b;
    Geom->GetEmuTextRect(l, t, r, b);
    TCheckingCallback callback;
    TktShapeDrawingMLParser parser(callback);
    KTFuzz::Refusable([&] { parser.ParseDrawingML(Geom); });
    Rasterise(Geom);
    TktDrawingMLPoints points;
    for (const auto& handle : Geom->GetAdjustHandleNodes()) {
        Geom->GetHandleAdjustStyle(handle);
        KTFuzz::Refusable([&] { Geom->GetChildPosValues(handle, points); });
        KTFuzz::Refusable([&] { Geom->AdjustHandle(handle, 1000, 2000, 1); });
    }
    Geom->SetEmuExtent(Geom->GetEmuExtent().Width * 2 + 1, 0);
    KTFuzz::Refusable([&] { parser.ParseDrawingML(Geom); });
    // The editing road: an editable copy, a point inserted and one deleted, trailing moveTos.
    KTFuzz::Refusable([&] {
        const auto editable = NewEmptyCustomShapeDrawingML();
        CopyDrawingMLEditable(Geom, editable);
        if (const IXMLNodePtr paths = editable->GetCustGeomPathLstNode(false))
            for (const auto& path : paths->ChildNodes())
                for (const auto& segment : path->ChildNodes()) {
                    KTFuzz::Refusable([&] { AddPointToSegment(editable, segment, 7, 9); });
                    break;
                }
        if (!editable->GetAdjustHandleNodes().empty()) {
            const IXMLNodePtr handle = editable->GetAdjustHandleNodes().front();
            KTFuzz::Refusable([&] { DeletePointForHandleNode(editable, handle); });
        }
        RemoveTrailingMoveTos(editable);
        parser.ParseDrawingML(editable);
    });
    TXMLDocument out;
    Geom->SerializeTo(out.AddChild(u"out"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    InstallCatalogue();
    const TTimeLimit limit;
    TXMLDocument document;
    if (!KTFuzz::Refusable([&] { document.LoadFromBytes(Data, Size); }))
        return 0;
    std::shared_ptr<IktShapeDrawingML> geometry;
    if (!KTFuzz::Refusable([&] { geometry = NewShapeDrawingMLFromNode(document.DocumentElement(), true); }))
        return 0;
    KTFuzz::Refusable([&] { Exercise(geometry); });
    return 0;
}
