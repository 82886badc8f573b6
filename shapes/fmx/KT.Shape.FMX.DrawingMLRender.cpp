#include "shapes/fmx/KT.Shape.FMX.DrawingMLRender.h"

#include "base/core/KT.Exceptions.h"
#include "graphics/canvas/KT.Bitmap.Agg.h"
#include "shapes/drawingml/KT.Shape.DrawingML.RenderParser.h"
#include "shapes/drawingml/KT.Shape.DrawingML.Utils.h"
#include "shapes/transform/KT.Shape.FMX.Utils.h"

#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_u.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr TktShapeRenderLayers LayerBit(TktShapeRenderLayer L) {
    return static_cast<TktShapeRenderLayers>(1u << static_cast<int>(L));
}
constexpr TktShapeRenderLayers AllLayers = 7;
constexpr float EMUPerPixel = 9525;

// Collects the geometry's paths in device pixels through matrix M (from shape pixels).
class TPathCollector final : public IktShapeDrawingMLParserCallback {
public:
    // PerEMU: device units per EMU (pixels: 1 / 9525).
    TPathCollector(const TMatrix& M, float PerEMU) : FM(M), FPerEMU(PerEMU) {}
    std::vector<TktShapeDevicePath> Paths;

    void Path_ShapeBegin(const TSizeF& E) override { FShape = E; }
    void Path_ShapeEnd() override {}
    void Path_PathBegin(const IXMLNodePtr&, const TSizeF& P) override {
        FSX = P.Width != 0 ? FShape.Width / P.Width * FPerEMU : FPerEMU;
        FSY = P.Height != 0 ? FShape.Height / P.Height * FPerEMU : FPerEMU;
        // Arcs are built in path units, then mapped with the rest.
        FLocal.Clear();
    }
    void Path_PathEnd(const IXMLNodePtr& Node, TktShapePaintFillStyle Fill, bool Stroke, bool) override {
        TktShapeDevicePath D;
        D.Node = Node;
        const TMatrix Scale = TMatrix::CreateScaling(FSX, FSY) * FM;
        const auto& Pts = FLocal.Points();
        for (size_t i = 0; i < Pts.size(); ++i) {
            const TPointF Q = Scale.Transform(Pts[i].Point);
            switch (Pts[i].Kind) {
            case TPathPointKind::MoveTo:
                D.Path.MoveTo(Q);
                break;
            case TPathPointKind::LineTo:
                D.Path.LineTo(Q);
                break;
            case TPathPointKind::CurveTo:
                if (i + 2 < Pts.size())
                    D.Path.CurveTo(Q, Scale.Transform(Pts[i + 1].Point), Scale.Transform(Pts[i + 2].Point));
                i += 2;
                break;
            case TPathPointKind::Close:
                D.Path.ClosePath();
                break;
            }
        }
        D.Fill = Fill;
        D.Stroke = Stroke;
        Paths.push_back(std::move(D));
    }
    void Path_ListNew(const IXMLNodePtr&) override {}
    void Path_Close(const IXMLNodePtr&) override {
        const TPointF Start = LastMoveToPoint(FLocal);
        FLocal.ClosePath();
        // A command after a close starts where the closed contour began.
        FPendingStart = Start;
        FHasPending = true;
    }
    void Path_MoveTo(const IXMLNodePtr&, float x, float y) override {
        FHasPending = false;
        FLocal.MoveTo({x, y});
    }
    void Path_LineTo(const IXMLNodePtr&, float x, float y) override {
        Resume();
        FLocal.LineTo({x, y});
    }
    void Path_ArcTo(const IXMLNodePtr&, float WR, float HR, float St, float Sw) override {
        if (FLocal.IsEmpty())
            throw TraceRaise(EktDrawingMLException(u"Invalid geometry: ArcTo cannot begin a path."));
        Resume();
        // Radii in path units, as the points.
        AddDrawingMLArc(FLocal, WR, HR, St, Sw);
    }
    void Path_CubicCurveTo(const IXMLNodePtr&, float x1, float y1, float x2, float y2, float x3,
                           float y3) override {
        Resume();
        FLocal.CurveTo({x1, y1}, {x2, y2}, {x3, y3});
    }
    void Path_QuadCurveTo(const IXMLNodePtr&, float x1, float y1, float x2, float y2) override {
        Resume();
        FLocal.QuadCurveTo({x1, y1}, {x2, y2});
    }

private:
    void Resume() {
        if (FHasPending) {
            FLocal.MoveTo(FPendingStart);
            FHasPending = false;
        } else if (FLocal.IsEmpty()) {
            FLocal.MoveTo({0, 0});
        }
    }
    TMatrix FM;
    float FPerEMU;
    TSizeF FShape;
    float FSX = 1, FSY = 1;
    TPathData FLocal;
    TPointF FPendingStart;
    bool FHasPending = false;
};

void AddToAgg(agg::path_storage& S, const TPathData& Path) {
    const auto& Pts = Path.Points();
    for (size_t i = 0; i < Pts.size(); ++i) {
        const TPointF& P = Pts[i].Point;
        switch (Pts[i].Kind) {
        case TPathPointKind::MoveTo:
            S.move_to(P.X, P.Y);
            break;
        case TPathPointKind::LineTo:
            S.line_to(P.X, P.Y);
            break;
        case TPathPointKind::CurveTo:
            if (i + 2 < Pts.size()) {
                S.curve4(P.X, P.Y, Pts[i + 1].Point.X, Pts[i + 1].Point.Y, Pts[i + 2].Point.X,
                         Pts[i + 2].Point.Y);
                i += 2;
            }
            break;
        case TPathPointKind::Close:
            S.close_polygon();
            break;
        }
    }
}

agg::rgba8 AggColor(TAlphaColor C) {
    return agg::rgba8((C >> 16) & 0xFF, (C >> 8) & 0xFF, C & 0xFF, (C >> 24) & 0xFF);
}

void Unite(TRectF& R, bool& Any, const TRectF& B) {
    if (!Any) {
        R = B;
        Any = true;
        return;
    }
    R.Left = std::min(R.Left, B.Left);
    R.Top = std::min(R.Top, B.Top);
    R.Right = std::max(R.Right, B.Right);
    R.Bottom = std::max(R.Bottom, B.Bottom);
}

} // namespace

std::shared_ptr<TktDrawingMLShapeFMXRender> TktDrawingMLShapeFMXRender::CreateBitmap(TktBitmap& Bitmap) {
    std::shared_ptr<TktDrawingMLShapeFMXRender> R(new TktDrawingMLShapeFMXRender);
    R->FTarget = &Bitmap;
    return R;
}

std::shared_ptr<TktDrawingMLShapeFMXRender> TktDrawingMLShapeFMXRender::CreateMem(int32_t Width,
                                                                                  int32_t Height) {
    std::shared_ptr<TktDrawingMLShapeFMXRender> R(new TktDrawingMLShapeFMXRender);
    R->FMemBitmap = std::make_unique<TktBitmapAgg>();
    R->FMemBitmap->SetSize(Width, Height, TPixelFormat::BGRA);
    R->FTarget = R->FMemBitmap.get();
    return R;
}

std::vector<TktShapeDevicePath>
TktDrawingMLShapeFMXRender::DevicePaths(const std::shared_ptr<IktShape>& Shape, TPointF Origin, float Zoom) {
    auto Support = std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(Shape);
    if (!Support)
        throw TraceRaise(EktDrawingMLException(u"This shape does not support IktShapeDrawingMLSupport"));
    TMatrix M = TMatrix::Identity();
    if (FTransformer) {
        FTransformer->InitShape(Shape, Origin, Zoom);
        const TPointF Live = FTransformer->GetLiveAdjustmentTranslate();
        M = TMatrix::CreateTranslation(-FTransformer->GetCenterX(), -FTransformer->GetCenterY()) *
            TMatrix::CreateTranslation(Live.X, Live.Y) *
            TMatrix::CreateRotation(FTransformer->GetRotation()) *
            TMatrix::CreateTranslation(FTransformer->GetCenterX(), FTransformer->GetCenterY());
    }
    M = M * TMatrix::CreateScaling(Zoom, Zoom) * TMatrix::CreateTranslation(Origin.X, Origin.Y);
    TPathCollector Collector(M, 1 / EMUPerPixel);
    TktShapeDrawingMLParser(Collector).ParseDrawingML(Support->GetDrawingML());
    return std::move(Collector.Paths);
}

TRectF TktDrawingMLShapeFMXRender::Core(const std::shared_ptr<IktShape>& Shape, TPointF Origin,
                                        TktShapeRenderLayers Layers, float Zoom, bool Paint, bool Mask,
                                        TRectF* FillOnly) {
    const auto Style = std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(Shape)
                           ? std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(Shape)->GetPaintStyle()
                           : nullptr;
    const std::vector<TktShapeDevicePath> Paths = DevicePaths(Shape, Origin, Zoom);
    const bool Fills = Style && Style->GetAllowFill() && (Layers & LayerBit(TktShapeRenderLayer::srlFill));
    const bool Strokes = Style && Style->GetAllowStroke() && Style->GetStrokeSize() > 0 &&
                         (Layers & LayerBit(TktShapeRenderLayer::srlStroke));
    // Never thinner than one device pixel, whatever the zoom.
    const float Width = Style ? std::max(Style->GetStrokeSize() * Zoom, 1.0f) : 0;

    TRectF Bounds, Fill;
    bool AnyBounds = false, AnyFill = false;
    for (const auto& P : Paths) {
        const TRectF B = PathDataBounds(P.Path, false);
        const bool Filled = Fills && P.Fill != TktShapePaintFillStyle::spfsClear;
        if (Filled)
            Unite(Fill, AnyFill, B);
        if (Strokes && P.Stroke)
            Unite(Bounds, AnyBounds,
                  TRectF{B.Left - Width / 2, B.Top - Width / 2, B.Right + Width / 2, B.Bottom + Width / 2});
        else if (Filled)
            Unite(Bounds, AnyBounds, B);
    }
    if (FillOnly)
        *FillOnly = Fill;
    if (!Paint || FTarget == nullptr || FTarget->Width() <= 0 || FTarget->Height() <= 0)
        return Bounds;

    TktBitmapData D;
    if (!FTarget->Map(TMapAccess::ReadWrite, D))
        return Bounds;
    agg::rendering_buffer Buffer(D.Data, D.Width, D.Height, D.Pitch);
    agg::pixfmt_bgra32_pre Pixels(Buffer);
    agg::renderer_base<agg::pixfmt_bgra32_pre> Base(Pixels);
    agg::rasterizer_scanline_aa<> Raster;
    agg::scanline_u8 Scanline;
    for (const auto& P : Paths) {
        agg::path_storage Storage;
        AddToAgg(Storage, P.Path);
        agg::conv_curve<agg::path_storage> Curves(Storage);
        if (Fills && P.Fill != TktShapePaintFillStyle::spfsClear) {
            const TAlphaColor C = Mask ? 0xFFFFFFFF : Style->GetFillColor(P.Fill)->GetAlphaColor();
            Raster.reset();
            Raster.filling_rule(agg::fill_non_zero);
            Raster.add_path(Curves);
            agg::render_scanlines_aa_solid(Raster, Scanline, Base, AggColor(C).premultiply());
        }
        if (Strokes && P.Stroke) {
            agg::conv_stroke<agg::conv_curve<agg::path_storage>> Stroke(Curves);
            Stroke.width(Width);
            Stroke.line_join(agg::round_join);
            Stroke.line_cap(agg::round_cap);
            const TAlphaColor C = Mask ? 0xFFFFFFFF : Style->GetStrokeColor()->GetAlphaColor();
            Raster.reset();
            Raster.add_path(Stroke);
            agg::render_scanlines_aa_solid(Raster, Scanline, Base, AggColor(C).premultiply());
        }
    }
    FTarget->Unmap(D);
    return Bounds;
}

void TktDrawingMLShapeFMXRender::Render(const std::shared_ptr<IktShape>& Shape,
                                        TktShapeRenderLayers RenderLayers) {
    Core(Shape, TPointF{0, 0}, RenderLayers, 1.0f, true, false, nullptr);
}

void TktDrawingMLShapeFMXRender::Render(const std::shared_ptr<IktShape>& Shape, TPointF Origin,
                                        TktShapeRenderLayers RenderLayers, float Zoom, float) {
    Core(Shape, Origin, RenderLayers, Zoom, true, false, nullptr);
}

void TktDrawingMLShapeFMXRender::RenderMask(const std::shared_ptr<IktShape>& Shape, TPointF Origin,
                                            TktShapeRenderLayers RenderLayers, float Zoom, float) {
    Core(Shape, Origin, RenderLayers, Zoom, true, true, nullptr);
}

TRectF TktDrawingMLShapeFMXRender::Calculate(const std::shared_ptr<IktShape>& Shape, TPointF Origin,
                                             float Zoom, float) {
    return Core(Shape, Origin, AllLayers, Zoom, false, false, nullptr);
}

TRectF TktDrawingMLShapeFMXRender::Calculate2(const std::shared_ptr<IktShape>& Shape, TPointF Origin,
                                              TRectF& FillOnly, float Zoom, float) {
    return Core(Shape, Origin, AllLayers, Zoom, false, false, &FillOnly);
}

TRectF TktDrawingMLShapeFMXRender::RenderToDrawingMLShape(const std::shared_ptr<IktShape>& SourceShape,
                                                          const std::shared_ptr<IktShape>& TargetShape,
                                                          bool Stretch, float EMUOffX, float EMUOffY, float) {
    auto Target = std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(TargetShape);
    if (!Target)
        throw TraceRaise(EktDrawingMLException(u"DrawingML not supported in TargetShape"));
    auto Source = std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(SourceShape);
    if (!Source)
        throw TraceRaise(EktDrawingMLException(u"This shape does not support IktShapeDrawingMLSupport"));
    const auto TargetGeom = Target->GetDrawingML();
    const TSizeF RenderSize = TargetGeom->GetEmuExtent();
    const TSizeF SourceSize = Source->GetDrawingML()->GetEmuExtent();
    TMatrix M = TMatrix::Identity();
    if (Stretch && SourceSize.Width != 0 && SourceSize.Height != 0)
        M = TMatrix::CreateScaling(RenderSize.Width / SourceSize.Width,
                                   RenderSize.Height / SourceSize.Height);
    M = M * TMatrix::CreateTranslation(EMUOffX, EMUOffY);
    TPathCollector Collector(M, 1.0f);
    TktShapeDrawingMLParser(Collector).ParseDrawingML(Source->GetDrawingML());
    TRectF Extents;
    bool Any = false;
    const auto W = std::to_string(std::lrint(RenderSize.Width)),
               H = std::to_string(std::lrint(RenderSize.Height));
    for (const auto& P : Collector.Paths) {
        auto Node = TargetGeom->GetCustGeomPathLstNode(true)->AddChild(u"path");
        if (P.Node)
            CopyPathAttributes(P.Node, Node, false);
        Node->SetAttribute(u"w", std::u16string(W.begin(), W.end()));
        Node->SetAttribute(u"h", std::u16string(H.begin(), H.end()));
        PathDataToDrawingML(P.Path, Node);
        Unite(Extents, Any, PathDataBounds(P.Path, false));
    }
    return Extents;
}

std::vector<TPolygon>
TktDrawingMLShapeFMXRender::RenderFillsToPolygons(const std::shared_ptr<IktShape>& SourceShape) {
    std::vector<TPolygon> Polygons;
    const auto Saved = FTransformer;
    FTransformer.reset();
    for (const auto& P : DevicePaths(SourceShape, TPointF{0, 0}, 1.0f))
        if (P.Fill != TktShapePaintFillStyle::spfsClear)
            Polygons.push_back(P.Path.FlattenToPolygon());
    FTransformer = Saved;
    return Polygons;
}

std::shared_ptr<IktShapeRenderer> NewDrawingMLBitmapRenderer(TktBitmap& Bitmap) {
    return TktDrawingMLShapeFMXRender::CreateBitmap(Bitmap);
}

std::shared_ptr<IktShapeRenderer> NewDrawingMLMemRenderer(int32_t Width, int32_t Height) {
    return TktDrawingMLShapeFMXRender::CreateMem(Width, Height);
}

std::shared_ptr<IktShapeRenderToDrawingMLSupport>
TktShapeFlattenFactory::NewDrawingMLShapeToDrawingMLShape() {
    return TktDrawingMLShapeFMXRender::CreateMem(1, 1);
}
