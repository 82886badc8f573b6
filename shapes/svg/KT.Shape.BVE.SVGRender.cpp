/*
 * Draws an SVG shape into a bitmap, or only works out where it would land, along one path. The
 * drawing and measuring calls end in RenderCore, which takes the parsed document from the shape,
 * builds one matrix from transformer, zoom and origin, and returns the bounding rectangle. Target
 * and transformer are kept between calls, so a transformer must be set before the call it is to
 * affect. Border, document and adjustment handles are painted in that order, which leaves the
 * handles on top.
 */
#include "shapes/svg/KT.Shape.BVE.SVGRender.h"

#include "base/core/KT.Exceptions.h"
#include "graphics/canvas/KT.Bitmap.Agg.h"
#include "graphics/geometry/KT.FrameworkTypes.h"
#include "shapes/svg/KT.Shape.BVE.SVGObj.h"
#include "shapes/transform/KT.Shape.FMX.HandleRender.h"
#include "shapes/transform/KT.Shape.Transformer.h"

#include <algorithm>

namespace {

[[noreturn]] void Raise(std::u16string Text) {
    throw TraceRaise(EKTException(std::move(Text)));
}

constexpr TktShapeRenderLayers AllLayers = 7;

// The layer's enum value is a bit position, not a mask: position 2 tests for 4, which is in 7 but
// not in 3.
bool HasHandlesLayer(TktShapeRenderLayers Layers) {
    return (Layers & (1u << static_cast<unsigned>(TktShapeRenderLayer::srlHandles))) != 0;
}

} // namespace

std::shared_ptr<TktSVGShapeBVERender> TktSVGShapeBVERender::CreateBitmap(TktBitmap& Bitmap) {
    std::shared_ptr<TktSVGShapeBVERender> R(new TktSVGShapeBVERender);
    // Only the address is kept, so Bitmap must outlive the last call on the renderer.
    R->FTarget = &Bitmap;
    return R;
}

std::shared_ptr<TktSVGShapeBVERender> TktSVGShapeBVERender::CreateMem(int32_t Width, int32_t Height) {
    std::shared_ptr<TktSVGShapeBVERender> R(new TktSVGShapeBVERender);
    // A software bitmap: measuring may run off the main thread.
    R->FMemBitmap = std::make_unique<TktBitmapAgg>();
    R->FMemBitmap->SetSize(Width, Height, TPixelFormat::BGRA);
    R->FTarget = R->FMemBitmap.get();
    return R;
}

void TktSVGShapeBVERender::Render(const std::shared_ptr<IktShape>& Shape, TktShapeRenderLayers RenderLayers) {
    RenderCore(Shape, TPointF{0, 0}, RenderLayers, 1.0f, false);
}

void TktSVGShapeBVERender::Render(const std::shared_ptr<IktShape>& Shape, TPointF Origin,
                                  TktShapeRenderLayers RenderLayers, float Zoom, float) {
    RenderCore(Shape, Origin, RenderLayers, Zoom, false);
}

TRectF TktSVGShapeBVERender::Calculate(const std::shared_ptr<IktShape>& Shape, TPointF Origin, float Zoom,
                                       float) {
    return RenderCore(Shape, Origin, AllLayers, Zoom, true);
}

TRectF TktSVGShapeBVERender::Calculate2(const std::shared_ptr<IktShape>& Shape, TPointF Origin,
                                        TRectF& FillOnly, float Zoom, float) {
    FillOnly = RenderCore(Shape, Origin, AllLayers, Zoom, true);
    return FillOnly;
}

TRectF TktSVGShapeBVERender::RenderToDrawingMLShape(const std::shared_ptr<IktShape>& SourceShape,
                                                    const std::shared_ptr<IktShape>& TargetShape, bool,
                                                    float EMUOffX, float EMUOffY, float) {
    if (!std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(TargetShape))
        Raise(u"DrawingML not supported in TargetShape");
    return RenderCore(SourceShape, TPointF{EMUOffX, EMUOffY}, AllLayers, 1.0f, false);
}

// RenderLayers decides only about border and handles; the document is painted under any mask
// unless MeasureOnly is set.
TRectF TktSVGShapeBVERender::RenderCore(const std::shared_ptr<IktShape>& Shape, TPointF Origin,
                                        TktShapeRenderLayers RenderLayers, float Zoom, bool MeasureOnly) {
    // A null Shape casts to null too and raises the same message as a shape of another kind.
    auto Support = std::dynamic_pointer_cast<IktShapeSVGSupport>(Shape);
    if (!Support)
        Raise(u"Shape does not support IktShapeSVGObject");
    auto Document = std::dynamic_pointer_cast<TktSVGShapeDocument>(Support->SVGObject());
    if (!Document)
        Raise(u"Unsupported SVG object");
    TRectF Bounds;
    TMatrix M = TMatrix::Identity();
    // The handles are drawn also while measuring, so that they count in the bounds.
    const auto HandlePass = [&](bool Border) {
        if (!FTransformer || FTransformer->GetSupportHandles() == 0 || !HasHandlesLayer(RenderLayers))
            return;
        if (Border && !std::dynamic_pointer_cast<IktShapeOutsideAdjustHandles>(FTransformer))
            return;
        if (!FTarget)
            Raise(u"FMX target required to paint handles.");
        TktShapeCanvas Canvas(*FTarget);
        if (!Canvas.BeginScene())
            return;
        if (Border)
            PaintShapeBorder(Canvas, FTransformer, false, Bounds);
        else
            PaintAdjustHandles(Canvas, FTransformer, false, Bounds);
    };
    if (FTransformer) {
        FTransformer->InitShape(Shape, Origin, Zoom);
        // Inside handles still held by the transformer are dropped before either handle pass, or
        // they would be shown on a shape that offers none.
        if (auto Inside = std::dynamic_pointer_cast<IktShapeInsideAdjustHandles>(FTransformer);
            Inside && TransformerShowsInsideHandles(FTransformer))
            Inside->SetInsideAdjustHandles(nullptr);
        const TPointF Live = FTransformer->GetLiveAdjustmentTranslate();
        // Applied left to right: the centre moves to zero, the live offset is added, then the
        // turn, then the way back. The offset comes before the turn, so it follows the turned
        // axes. A 60 x 40 shape given a quarter turn about (30, 20) covers x 10 to 50 and y -10 to
        // 50.
        M = TMatrix::CreateTranslation(-FTransformer->GetCenterX(), -FTransformer->GetCenterY()) *
            TMatrix::CreateTranslation(Live.X, Live.Y) *
            TMatrix::CreateRotation(FTransformer->GetRotation()) *
            TMatrix::CreateTranslation(FTransformer->GetCenterX(), FTransformer->GetCenterY());
    }
    HandlePass(true);
    // Zoom comes before the origin, so the origin itself is not scaled: at zoom 2 and origin (20,
    // 30) an unturned corner (60, 40) lands at (140, 110).
    M = M * TMatrix::CreateScaling(Zoom, Zoom) * TMatrix::CreateTranslation(Origin.X, Origin.Y);
    const TSizeF Size = Shape->GetExtents();
    const TPointF Corners[] = {M.Transform({0, 0}), M.Transform({Size.Width, 0}),
                               M.Transform({Size.Width, Size.Height}), M.Transform({0, Size.Height})};
    // Starting from a real corner keeps (0, 0) out of the box when the shape lies elsewhere.
    TRectF R{Corners[0].X, Corners[0].Y, Corners[0].X, Corners[0].Y};
    for (const TPointF& P : Corners) {
        R.Left = std::min(R.Left, P.X);
        R.Top = std::min(R.Top, P.Y);
        R.Right = std::max(R.Right, P.X);
        R.Bottom = std::max(R.Bottom, P.Y);
    }
    if (!MeasureOnly && FTarget != nullptr)
        Document->Paint(*FTarget, M, Size);
    // Without a border there is nothing to unite with. Joining an all-zero rectangle would pull
    // the box to the origin: a frame of (20, 30, 80, 70) would grow to (0, 0, 80, 70).
    if (Bounds.Width() == 0 || Bounds.Height() == 0)
        Bounds = R;
    else
        Bounds = {std::min(Bounds.Left, R.Left), std::min(Bounds.Top, R.Top), std::max(Bounds.Right, R.Right),
                  std::max(Bounds.Bottom, R.Bottom)};
    HandlePass(false);
    return Bounds;
}

std::shared_ptr<IktShapeRenderer> NewSVGBitmapRenderer(TktBitmap& Bitmap) {
    return TktSVGShapeBVERender::CreateBitmap(Bitmap);
}

std::shared_ptr<IktShapeRenderer> NewSVGMemRenderer(int32_t Width, int32_t Height) {
    return TktSVGShapeBVERender::CreateMem(Width, Height);
}
