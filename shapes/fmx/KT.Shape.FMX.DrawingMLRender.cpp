/*
 * Turns the geometry of a DrawingML shape into pixels, a mask, measured extents, polygons, device
 * paths or paths in another shape. An entry point sets the mode members and calls RenderCore,
 * which builds the matrices and lets TktShapeDrawingMLParser call back the Path_ methods. These
 * gather one path in its own coordinates, and Path_PathEnd maps it to device space and passes it
 * to the outputs that are switched on. With a transformer attached, the same run also records path
 * steps for hit testing and rebuilds the adjust handles. All of this lives in members, so an
 * instance can do one render at a time.
 */
#include "shapes/fmx/KT.Shape.FMX.DrawingMLRender.h"

#include "base/core/KT.Exceptions.h"
#include "graphics/canvas/KT.Bitmap.Agg.h"
#include "shapes/core/KT.Shape.Color.h"
#include "shapes/drawingml/KT.Shape.DrawingML.AdjustHandles.h"
#include "shapes/drawingml/KT.Shape.DrawingML.GeomEdit.h"
#include "shapes/drawingml/KT.Shape.DrawingML.RenderParser.h"
#include "shapes/drawingml/KT.Shape.DrawingML.Shape.h"
#include "shapes/drawingml/KT.Shape.DrawingML.Utils.h"
#include "shapes/drawingml/KT.Shape.DrawingML.h"
#include "shapes/transform/KT.Shape.FMX.HandleRender.h"
#include "shapes/transform/KT.Shape.FMX.Utils.h"
#include "shapes/transform/KT.Shape.Transformer.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The bits 1, 2 and 4 together, that is the layers numbered 0 to 2 in LayerBit.
constexpr TktShapeRenderLayers AllLayers = 7;

constexpr TktShapeRenderLayers LayerBit(TktShapeRenderLayer L) {
    return static_cast<TktShapeRenderLayers>(1u << static_cast<int>(L));
}

bool Shows(const IktShapeTransformer& T, TktShapeTransformerHandle H) {
    return (T.GetSupportHandles() & TransformerHandleBit(H)) != 0;
}

bool IsEmptyRect(const TRectF& R) {
    return R.Width() == 0 || R.Height() == 0;
}

// The accumulators start as an empty rectangle at the origin. Taking B whole in that case keeps
// the point 0, 0 from being drawn into the union.
void UniteInto(TRectF& R, const TRectF& B) {
    if (IsEmptyRect(R)) {
        R = B;
        return;
    }
    R.Left = std::min(R.Left, B.Left);
    R.Top = std::min(R.Top, B.Top);
    R.Right = std::max(R.Right, B.Right);
    R.Bottom = std::max(R.Bottom, B.Bottom);
}

// Builds a new path and leaves the source in path coordinates, since the caller may still need it
// there.
TPathData Transformed(const TPathData& Path, const TMatrix& M) {
    TPathData R;
    const auto& Pts = Path.Points();
    for (size_t I = 0; I < Pts.size(); ++I) {
        const TPointF Q = M.Transform(Pts[I].Point);
        switch (Pts[I].Kind) {
        case TPathPointKind::MoveTo:
            R.MoveTo(Q);
            break;
        case TPathPointKind::LineTo:
            R.LineTo(Q);
            break;
        case TPathPointKind::CurveTo:
            // A curve takes three consecutive points, two controls and the end, so all three are
            // mapped together and the index skips the two already used.
            if (I + 2 < Pts.size())
                R.CurveTo(Q, M.Transform(Pts[I + 1].Point), M.Transform(Pts[I + 2].Point));
            I += 2;
            break;
        case TPathPointKind::Close:
            R.ClosePath();
            break;
        }
    }
    return R;
}

// The point a new segment starts from: the last point, or the start of a contour just closed.
TPointF CurrentPoint(const TPathData& P) {
    // After a close the pen stands at the start of the contour, not at the last point drawn.
    if (!P.IsEmpty() && P.Points().back().Kind == TPathPointKind::Close)
        return LastMoveToPoint(P);
    return P.LastPoint();
}

// A segment needs a start: a path that has none starts at the origin, one just closed where the
// closed contour began.
void EnsureStart(TPathData& P) {
    if (P.IsEmpty())
        P.MoveTo({0, 0});
    else if (P.Points().back().Kind == TPathPointKind::Close)
        P.MoveTo(LastMoveToPoint(P));
}

// The mask's base grey: 255 divided by the factor of the lightest fill mode, so that the
// mode's scaled luminance comes out white (Ceil(255 / 0.8) = 319 for darken).
int32_t MaskGrey(TktShapePaintFillStyle Mode) {
    // Indexed by the numeric value of the fill style, so the order must match the enum. Entry 0
    // would divide by zero; RenderMask handles spfsClear itself and does not call this for it. For
    // a factor of 1.2 the result is Ceil(212.5) = 213.
    static constexpr float Factors[] = {0.0f, 0.8f, 0.9f, 1.0f, 1.1f, 1.2f};
    return static_cast<int32_t>(std::ceil(255.0f / Factors[static_cast<int>(Mode)]));
}

} // namespace

// --- TaeDrawingMLShapeFMXTransformMatrix ----------------------------------------------------------

TaeDrawingMLShapeFMXTransformMatrix::TaeDrawingMLShapeFMXTransformMatrix(TPointF Origin,
                                                                         const TMatrix& Matrix)
    : FOrigin(Origin), FMatrix(Matrix), FMatrixInverse(InvertedMatrix(Matrix)), FDistance(Matrix) {
    // A distance has no position, so the translation is removed and the rest kept. With a scale of
    // 2 and a shift of 10, the point 5, 5 maps to 20, 20 but the distance 5, 5 to 10, 10.
    FDistance.m31 = 0;
    FDistance.m32 = 0;
    // Computed here and not in the initializer list, because the translation has to be cleared
    // first.
    FDistanceInverse = InvertedMatrix(FDistance);
}

void TaeDrawingMLShapeFMXTransformMatrix::TransformPointToDevice(float& X, float& Y) const {
    const TPointF P = FMatrix.Transform({X, Y});
    X = P.X, Y = P.Y;
}
void TaeDrawingMLShapeFMXTransformMatrix::TransformPointToDevice(TPointF& Point) const {
    Point = FMatrix.Transform(Point);
}
void TaeDrawingMLShapeFMXTransformMatrix::TransformPointToShape(float& X, float& Y) const {
    const TPointF P = FMatrixInverse.Transform({X, Y});
    X = P.X, Y = P.Y;
}
void TaeDrawingMLShapeFMXTransformMatrix::TransformPointToShape(TPointF& Point) const {
    Point = FMatrixInverse.Transform(Point);
}
// Rotates as well as scales: in a shape given a quarter turn, a horizontal distance becomes a
// vertical one. TransformSizeToDevice leaves the rotation out.
void TaeDrawingMLShapeFMXTransformMatrix::TransformDistanceToDevice(float& X, float& Y) const {
    const TPointF P = FDistance.Transform({X, Y});
    X = P.X, Y = P.Y;
}
void TaeDrawingMLShapeFMXTransformMatrix::TransformDistanceToShape(float& X, float& Y) const {
    const TPointF P = FDistanceInverse.Transform({X, Y});
    X = P.X, Y = P.Y;
}
// Scales each axis by itself and ignores rotation, so a width stays a width in a turned shape.
void TaeDrawingMLShapeFMXTransformMatrix::TransformSizeToDevice(float& X, float& Y) const {
    const TPointF S = ExtractScale(FMatrix);
    X *= S.X, Y *= S.Y;
}
void TaeDrawingMLShapeFMXTransformMatrix::TransformSizeToShape(float& X, float& Y) const {
    const TPointF S = ExtractScale(FMatrixInverse);
    X *= S.X, Y *= S.Y;
}

// --- construction ---------------------------------------------------------------------------------

std::shared_ptr<TktDrawingMLShapeFMXRender> TktDrawingMLShapeFMXRender::CreateBmp(TktBitmap& DestBitmap) {
    // The renderer draws into the caller's bitmap and leaves FBitmap unset; CreateMem makes and
    // owns its own.
    std::shared_ptr<TktDrawingMLShapeFMXRender> R(new TktDrawingMLShapeFMXRender);
    R->FTargetCanvas = std::make_unique<TktShapeCanvas>(DestBitmap);
    return R;
}

std::shared_ptr<TktDrawingMLShapeFMXRender> TktDrawingMLShapeFMXRender::CreateMem(int32_t Width,
                                                                                  int32_t Height) {
    std::shared_ptr<TktDrawingMLShapeFMXRender> R(new TktDrawingMLShapeFMXRender);
    R->FBitmap = std::make_unique<TktBitmapAgg>();
    // The bitmap gets its size and format before the canvas is built on it.
    R->FBitmap->SetSize(Width, Height, TPixelFormat::BGRA);
    R->FTargetCanvas = std::make_unique<TktShapeCanvas>(*R->FBitmap);
    return R;
}

// --- the render core ------------------------------------------------------------------------------

bool TktDrawingMLShapeFMXRender::HasLayer(TktShapeRenderLayer L) const {
    return (FRenderingLayers & LayerBit(L)) != 0;
}

// The common path of all entry points, which must have set the mode members beforehand. It resets
// the per-render state, derives the matrices, runs the parser, and then handles the adjust
// handles. A null shape fails the cast below and raises like an unsupported one.
void TktDrawingMLShapeFMXRender::RenderCore(const std::shared_ptr<IktShape>& Shape, TPointF Origin,
                                            float Zoom, TSizeF RenderSize, bool ScaleToRenderSize,
                                            TktShapeRenderLayers RenderLayers, float aWindowScale) {
    const auto Support = std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(Shape);
    if (!Support)
        throw TraceRaise(EktDrawingMLException(u"This shape does not support IktShapeDrawingMLSupport"));
    if (!FTargetCanvas)
        return;
    // Cleared at the start and left standing at the end, since Calculate2 reads the extents after
    // this method has returned.
    FRenderExtent = {};
    FRenderFillExtent = {};
    FOrigin = Origin;
    FZoom = Zoom;
    FRenderingLayers = RenderLayers;
    FRenderSize = RenderSize;
    FDrawingML = Support->GetDrawingML();
    FPaintStyle = Support->GetPaintStyle();
    FEmuExt = FDrawingML->GetEmuExtent();

    FPathExt.reset();
    // Passing true creates the extension if there is none yet. This is what later allows points to
    // be added to a path, as the editing code asks for an existing one only.
    if (const auto ExtSupport = std::dynamic_pointer_cast<IktShapeTransformerPathExtSupport>(FTransformer))
        FPathExt = std::dynamic_pointer_cast<IktShapeFMXMLPathExt>(ExtSupport->GetPathExt(true));
    if (FPathExt) {
        if (FCurrentPathStep)
            FCurrentPathStep->Clear();
        else
            FCurrentPathStep.emplace();
    }
    // The separate tracing of the last pen segment is a matter of display. When geometry or
    // polygons are produced it stays off, because the diverted segment would be missing from the
    // main path.
    FCheckSpecialPathEnd =
        !FTargetDrawingML && !FPolygonsRender && FPaintStyle && FPaintStyle->GetAlwaysTracePenPathEnd();
    FOriginMatrix = TMatrix::CreateTranslation(Origin.X, Origin.Y);
    FCurrentPathScale = TMatrix::Identity();

    float Rotation = 0;
    TPointF Centre, Live;
    bool Flipped = false;
    if (FTransformer) {
        // Comes before the getters below, so that they answer for this shape, origin and zoom.
        FTransformer->InitShape(Shape, Origin, Zoom);
        Live = FTransformer->GetLiveAdjustmentTranslate();
        Rotation = FTransformer->GetRotation();
        // Without rotation the centre can stay at zero: the shifts by -Centre and +Centre in the
        // shape matrix would cancel out.
        if (Rotation != 0)
            Centre = {FTransformer->GetCenterX() * Zoom, FTransformer->GetCenterY() * Zoom};
        Live = {Live.X * Zoom, Live.Y * Zoom};
        Flipped = FTransformer->GetIsFlipped();
    }
    TPointF Scale{1, 1};
    // Maps the EMU extent to the zoomed render size. With 914400 EMU, a render width of 96 and a
    // zoom of 2, x = 457200 lands at 96, the middle of 192. A zero extent gives scale 0 instead of
    // a division by zero. Without scaling, EMU values pass through one to one.
    if (ScaleToRenderSize)
        Scale = {FEmuExt.Width != 0 ? RenderSize.Width / FEmuExt.Width * Zoom : 0,
                 FEmuExt.Height != 0 ? RenderSize.Height / FEmuExt.Height * Zoom : 0};
    TMatrix M = TMatrix::Identity();
    // Mirrors within the shape's own box: at a width of 100, x = 30 goes to -30 and then to 70. It
    // happens in EMU space, hence the unscaled width.
    if (Flipped)
        M = TMatrix::CreateScaling(-1, 1) * TMatrix::CreateTranslation(FEmuExt.Width, 0);
    // The factors apply from left to right: flip, scale, centre to the origin, live shift,
    // rotation, centre back. Because the live shift precedes the rotation, it runs along the
    // shape's own axes; after a quarter turn a shift in x shows up as a vertical one.
    FShapeMatrix = M * TMatrix::CreateScaling(Scale.X, Scale.Y) *
                   TMatrix::CreateTranslation(-Centre.X, -Centre.Y) *
                   TMatrix::CreateTranslation(Live.X, Live.Y) * TMatrix::CreateRotation(Rotation) *
                   TMatrix::CreateTranslation(Centre.X, Centre.Y);
    FCurrentPath.Clear();
    FInPath = false;
    // Has to wait for the finished shape matrix. The inverse takes device points back to the
    // shape's EMU space, which pen and point editing write into; the path scale is left out, as it
    // belongs to a single path.
    if (FTransformer)
        FTransformer->InitShapeUserMatrix(Shape, InvertedMatrix(FShapeMatrix * FOriginMatrix));

    // Measuring and writing draw nothing, so they need no pixels.
    if (!FSkipRasterization && !FTargetCanvas->BeginScene())
        throw TraceRaise(EktDrawingMLException(u"Unable to begin scene on canvas"));
    // A destructor does the clean-up so that it also happens when the parser or a Path_ method
    // raises on invalid geometry. The references to the geometry and style are not held beyond the
    // render.
    struct TSceneEnd {
        TktDrawingMLShapeFMXRender& R;
        ~TSceneEnd() {
            R.FTargetCanvas->EndScene();
            R.FDrawingML.reset();
            R.FPaintStyle.reset();
            R.FRenderSize = {};
            R.FInPath = false;
        }
    } SceneEnd{*this};

    const bool Handles = FTransformer && FTransformer->GetSupportHandles() != 0;
    // Painted before the geometry, so the border lies beneath the shape, while the adjust handles
    // further down are painted on top.
    if (Handles && HasLayer(TktShapeRenderLayer::srlHandles) &&
        std::dynamic_pointer_cast<IktShapeOutsideAdjustHandles>(FTransformer))
        PaintShapeBorder(*FTargetCanvas, FTransformer, FSkipRasterization, FRenderExtent);
    // The parser calls back into this object; all Path_ methods run inside this call.
    TktShapeDrawingMLParser(*this).ParseDrawingML(FDrawingML);
    if (Handles) {
        FCurrentPathScale = TMatrix::Identity();
        // Rebuilt before painting, and also when the handle layer is off, so that the
        // transformer's handles match the geometry just rendered.
        BuildInsideHandles(Origin, aWindowScale);
        if (HasLayer(TktShapeRenderLayer::srlHandles))
            PaintAdjustHandles(*FTargetCanvas, FTransformer, FSkipRasterization, FRenderExtent);
    }
}

// Creates handles from the geometry's handle nodes and gives them to the transformer. Control
// points, those nodes for which HandleHasLineTo holds, are filtered by the supported handle set
// and the current selection.
void TktDrawingMLShapeFMXRender::BuildInsideHandles(TPointF Origin, float aWindowScale) {
    const auto Inside = std::dynamic_pointer_cast<IktShapeInsideAdjustHandles>(FTransformer);
    if (!Inside)
        return;
    const IXMLNodes& Nodes = FDrawingML->GetAdjustHandleNodes();
    std::shared_ptr<IktShapeAdjustmentHandles> List;
    std::shared_ptr<IktShapeAdjustmentHandle> LastPenPoint;
    const auto Set = FTransformer->GetSupportHandles();
    const auto Has = [Set](TktShapeTransformerHandle H) { return (Set & TransformerHandleBit(H)) != 0; };
    if (!Nodes.empty() && Has(TktShapeTransformerHandle::stfInsideAdjust)) {
        List = NewDrawingMLHandleList();
        // One matrix object is shared by all handles of this render. It leaves out the path scale,
        // so handles work in the shape's EMU space.
        const auto TM =
            std::make_shared<TaeDrawingMLShapeFMXTransformMatrix>(FOrigin, FShapeMatrix * FOriginMatrix);
        // Read before the list is replaced below. Comparing by node lets the selection made on an
        // earlier handle object still count here.
        const IXMLNodePtr Selected = GetAdjustHandleNode(FTransformer->GetSelectedHandle());
        for (const IXMLNodePtr& Node : Nodes) {
            const bool Control = HandleHasLineTo(Node);
            bool Hidden = false;
            // Without stfAllControlPoints, a control point shows when it shares its anchor with
            // the selected handle; with nothing selected, these points are all hidden.
            if (!Has(TktShapeTransformerHandle::stfAllControlPoints) && Control)
                Hidden = !(Selected && HandlesShareAnchor(Node, Selected));
            // Overrides the rule above: with this flag even the control points of the selected
            // anchor disappear.
            if (!Hidden && Has(TktShapeTransformerHandle::stfHideControlPoints) && Control)
                Hidden = true;
            if (Hidden)
                continue;
            auto H = NewDrawingMLAdjustHandle(FDrawingML, Node, TM, Origin, aWindowScale);
            List->AddHandle(H);
            // Later nodes overwrite earlier ones, so the last visible handle of the pen path
            // remains, which is the one at its drawing end.
            if (Node->GetAttribute(u"inPenEditPath") == u"true")
                LastPenPoint = H;
        }
    }
    // Both setters run even with null values, so handles from an earlier render do not linger when
    // the shape has none now.
    Inside->SetInsideAdjustHandles(List);
    Inside->SetInsideAdjustHandleLastPenPathPoint(LastPenPoint);
}

// --- path building --------------------------------------------------------------------------------

TMatrix TktDrawingMLShapeFMXRender::CurrentPathMatrix() const {
    // Applied from left to right: path grid to shape EMU, then to the placed shape, then to the
    // origin. It is valid while FCurrentPathScale still belongs to the current path.
    return FCurrentPathScale * FShapeMatrix * FOriginMatrix;
}

void TktDrawingMLShapeFMXRender::Path_ListNew(const IXMLNodePtr&) {
    if (FInPath)
        throw TraceRaise(EktDrawingMLException(u"Invalid geometry."));
    FCurrentPathScale = TMatrix::Identity();
}

void TktDrawingMLShapeFMXRender::Path_PathBegin(const IXMLNodePtr&, const TSizeF& PathEmuExtents) {
    if (FInPath)
        throw TraceRaise(EktDrawingMLException(u"Nested paths are not valid"));
    // Guards against nesting until Path_PathEnd. With a shape 200 EMU wide and a path width of 100
    // the scale below is 2, so a path x of 50 becomes 100.
    FInPath = true;
    // A path without its own extent is in the shape's EMU space.
    FCurrentPathScale =
        TMatrix::CreateScaling(PathEmuExtents.Width != 0 ? FEmuExt.Width / PathEmuExtents.Width : 1,
                               PathEmuExtents.Height != 0 ? FEmuExt.Height / PathEmuExtents.Height : 1);
    if (FCurrentPathStep)
        FCurrentPathStep->Clear();
}

// Starts a contour without recording a step, because a move has no segment that could be hit.
void TktDrawingMLShapeFMXRender::Path_MoveTo(const IXMLNodePtr&, float x, float y) {
    FCurrentPath.MoveTo({x, y});
    if (FCurrentPathStep)
        FCurrentPathStep->MoveTo({x, y});
}

// Hands the segment just built to the path extension, in device space and tied to its XML node, so
// that a hit on it leads back to the command to edit. The matrix goes along with it.
void TktDrawingMLShapeFMXRender::RecordStep(const IXMLNodePtr& Node) {
    if (!FPathExt || !FCurrentPathStep)
        return;
    const TMatrix M = CurrentPathMatrix();
    // Taken before the step is cleared, since the next segment starts from this point.
    const TPointF Last = FCurrentPathStep->LastPoint();
    FPathExt->AddPathStep(FDrawingML, Node, Transformed(*FCurrentPathStep, M), M);
    FCurrentPathStep->Clear();
    FCurrentPathStep->MoveTo(Last);
}

// Decides whether the segment about to be added goes to the trace path instead of the main path.
// Callers must ask after EnsureStart and before adding the segment, because the trace is begun
// from the main path as it stands.
bool TktDrawingMLShapeFMXRender::DivertToTrace(const IXMLNodePtr& Node) {
    if (!FCheckSpecialPathEnd || FAlternateTracePath || !IsLastPenEditCommand(Node))
        return false;
    // With tracing on, the trace replaces the outline and so needs a copy of everything so far;
    // otherwise it holds the last segment alone, from the current point.
    if (FPaintStyle->GetTracePaths())
        FAlternateTracePath.emplace(FCurrentPath);
    else {
        FAlternateTracePath.emplace();
        FAlternateTracePath->MoveTo(CurrentPoint(FCurrentPath));
    }
    return true;
}

void TktDrawingMLShapeFMXRender::Path_LineTo(const IXMLNodePtr& Node, float x, float y) {
    const TPointF P{x, y};
    // A line to where the path stands draws nothing; written into another geometry it stays, so
    // that a pen path's rubber band, which starts on the path's first point, survives a rebuild.
    if (!FTargetDrawingML && !FCurrentPath.IsEmpty() && CurrentPoint(FCurrentPath) == P)
        return;
    EnsureStart(FCurrentPath);
    if (DivertToTrace(Node)) {
        FAlternateTracePath->LineTo(P);
        // The main path skips the diverted segment but moves to its end, so that whatever follows
        // starts in the right place.
        FCurrentPath.MoveTo(P);
    } else
        FCurrentPath.LineTo(P);
    // The step is recorded for diverted segments too, so they stay reachable for hit testing.
    if (FCurrentPathStep) {
        EnsureStart(*FCurrentPathStep);
        FCurrentPathStep->LineTo(P);
        RecordStep(Node);
    }
}

// Unlike a line, a curve ending where it began is kept, as its control points can still make it a
// visible loop.
void TktDrawingMLShapeFMXRender::Path_CubicCurveTo(const IXMLNodePtr& Node, float x1, float y1, float x2,
                                                   float y2, float x3, float y3) {
    EnsureStart(FCurrentPath);
    if (DivertToTrace(Node)) {
        FAlternateTracePath->CurveTo({x1, y1}, {x2, y2}, {x3, y3});
        FCurrentPath.MoveTo({x3, y3});
    } else
        FCurrentPath.CurveTo({x1, y1}, {x2, y2}, {x3, y3});
    if (FCurrentPathStep) {
        EnsureStart(*FCurrentPathStep);
        FCurrentPathStep->CurveTo({x1, y1}, {x2, y2}, {x3, y3});
        RecordStep(Node);
    }
}

// Follows the cubic case with one control point. Transformed has no quadratic kind, so the segment
// must be held in the path as CurveTo points.
void TktDrawingMLShapeFMXRender::Path_QuadCurveTo(const IXMLNodePtr& Node, float x1, float y1, float x2,
                                                  float y2) {
    EnsureStart(FCurrentPath);
    if (DivertToTrace(Node)) {
        FAlternateTracePath->QuadCurveTo({x1, y1}, {x2, y2});
        FCurrentPath.MoveTo({x2, y2});
    } else
        FCurrentPath.QuadCurveTo({x1, y1}, {x2, y2});
    if (FCurrentPathStep) {
        EnsureStart(*FCurrentPathStep);
        FCurrentPathStep->QuadCurveTo({x1, y1}, {x2, y2});
        RecordStep(Node);
    }
}

// A DrawingML arc gives radii and angles but no centre, which follows from the current point. From
// 100, 50 with radii 100 and 50 and start angle 0, the centre is 0, 50; a swing of a quarter turn
// ends at 0, 100. An empty path has no such point, hence the exception.
void TktDrawingMLShapeFMXRender::Path_ArcTo(const IXMLNodePtr& Node, float WidthRadius, float HeightRadius,
                                            double StartRadians, double SwingRadians) {
    if (FCurrentPath.IsEmpty())
        throw TraceRaise(EktDrawingMLException(u"Invalid geometry: ArcTo cannot begin a path."));
    EnsureStart(FCurrentPath);
    AddDrawingMLArc(FCurrentPath, WidthRadius, HeightRadius, StartRadians, SwingRadians);
    if (FCurrentPathStep) {
        EnsureStart(*FCurrentPathStep);
        AddDrawingMLArc(*FCurrentPathStep, WidthRadius, HeightRadius, StartRadians, SwingRadians);
        RecordStep(Node);
    }
}

void TktDrawingMLShapeFMXRender::Path_Close(const IXMLNodePtr& Node) {
    if (FCurrentPath.IsEmpty())
        return;
    const TPathPointKind Last = FCurrentPath.Points().back().Kind;
    // A contour with no segment, or one already closed, has nothing to close, so a repeated close
    // is harmless.
    if (Last == TPathPointKind::MoveTo || Last == TPathPointKind::Close)
        return;
    // The next segment starts where this contour began (EnsureStart); no lone move point is
    // left behind for a path that ends here.
    const TPointF Start = LastMoveToPoint(FCurrentPath);
    FCurrentPath.ClosePath();
    if (FCurrentPathStep) {
        EnsureStart(*FCurrentPathStep);
        // The closing edge is recorded as a line back to the start, tied to the close node, so it
        // can be hit like a drawn segment.
        FCurrentPathStep->LineTo(Start);
        RecordStep(Node);
    }
}

// Maps the gathered path to device space once and offers it to each output in turn; several can be
// active in one render. A path without any command produces no output.
void TktDrawingMLShapeFMXRender::Path_PathEnd(const IXMLNodePtr& PathNode, TktShapePaintFillStyle FillStyle,
                                              bool Stroke, bool) {
    FInPath = false;
    if (!FCurrentPath.IsEmpty()) {
        const TMatrix M = CurrentPathMatrix();
        const TPathData Device = Transformed(FCurrentPath, M);
        if (FTargetDrawingML) {
            auto Node = FTargetDrawingML->GetCustGeomPathLstNode(true)->AddChild(u"path");
            // The source attributes come first, so that w and h below replace the copied values
            // and describe the new coordinates.
            if (PathNode)
                CopyPathAttributes(PathNode, Node, false);
            const auto W = std::to_string(std::lrint(FRenderSize.Width)),
                       H = std::to_string(std::lrint(FRenderSize.Height));
            // The path grid equals the target's extent, so with a width of 914400 the path reads
            // back at scale 1. The digits are plain ASCII and widen character by character.
            Node->SetAttribute(u"w", std::u16string(W.begin(), W.end()));
            Node->SetAttribute(u"h", std::u16string(H.begin(), H.end()));
            PathDataToDrawingML(Device, Node);
            UniteInto(FTargetDMLExtents, PathDataBounds(Device, false));
        }
        // Paths marked as unfilled are left out, so purely decorative lines do not affect the
        // polygons.
        if (FPolygonsRender && FillStyle != TktShapePaintFillStyle::spfsClear)
            FTargetPolygons.push_back(Device.FlattenToPolygon());
        if (FCollect)
            FCollect->push_back({Device, FillStyle, Stroke, PathNode});
        // Must run before the path scale is reset below, because it calls CurrentPathMatrix again
        // for the trace path.
        FinishPath(Device, FillStyle, Stroke);
        if (FPathExt)
            FPathExt->AddRenderedPath(FDrawingML, PathNode, Device, Stroke,
                                      FillStyle != TktShapePaintFillStyle::spfsClear, M);
        FCurrentPath.Clear();
    }
    FCurrentPathScale = TMatrix::Identity();
    if (FCurrentPathStep)
        FCurrentPathStep->Clear();
}

// Either measures or draws one path that is already in device space. Measuring returns early and
// needs no canvas; drawing goes fill, stroke, trace, so that later parts lie on top.
void TktDrawingMLShapeFMXRender::FinishPath(const TPathData& DevicePath, TktShapePaintFillStyle FillStyle,
                                            bool Stroke) {
    const bool Filled = FillStyle != TktShapePaintFillStyle::spfsClear;
    // Only measuring reads the extents; a drawing render spares the curve sampling.
    if (FSkipRasterization) {
        TRectF B = PathDataBounds(DevicePath, false);
        // United before the stroke widens B, so the fill extent covers the outline alone.
        if (Filled)
            UniteInto(FRenderFillExtent, B);
        if (Stroke && FPaintStyle && FPaintStyle->GetAllowStroke()) {
            // A stroke lies half on each side of the outline: size 4 at zoom 1.5 is 6 wide and
            // adds 3 to every edge.
            const float W = FPaintStyle->GetStrokeSize() * FZoom / 2;
            B = {B.Left - W, B.Top - W, B.Right + W, B.Bottom + W};
        }
        UniteInto(FRenderExtent, B);
        return;
    }
    // RenderMask draws with its own copy of the style, leaving that of the shape unchanged.
    const auto& Style = FMasking ? FMasking_PaintStyle : FPaintStyle;
    if (!Style)
        return;
    if (Filled && Style->GetAllowFill() && HasLayer(TktShapeRenderLayer::srlFill))
        FTargetCanvas->FillPath(DevicePath, Style->GetFillColor(FillStyle)->GetAlphaColor());
    if (!HasLayer(TktShapeRenderLayer::srlStroke))
        return;
    if (Stroke && Style->GetAllowStroke()) {
        // Any cap other than round is drawn as butt.
        const auto Cap = Style->GetLineCap() == TktShapePaintLineCap::slcRound
                             ? TktShapePaintLineCap::slcRound
                             : TktShapePaintLineCap::slcButt;
        // Thin lines are kept at 1.0 or more, so a size of 0.25 at zoom 2 is drawn at 1.0 rather
        // than 0.5.
        FTargetCanvas->DrawPath(DevicePath, Style->GetStrokeColor()->GetAlphaColor(),
                                std::max(1.0f, Style->GetStrokeSize() * FZoom), Cap, Style->GetLineJoin());
    }
    // The trace belongs to the stroke layer but does not depend on AllowStroke, and its width of
    // 1.0 does not grow with the zoom.
    const TAlphaColor Trace = Style->GetTraceColor()->GetAlphaColor();
    const auto DrawTrace = [&](const TPathData& P) {
        FTargetCanvas->DrawPath(P, Trace, 1.0f, TktShapePaintLineCap::slcButt,
                                TktShapePaintLineJoin::sljBevel);
    };
    const TMatrix M = CurrentPathMatrix();
    // The alternate path is still in path coordinates and is mapped here, whereas DevicePath has
    // been mapped already. With tracing off, the diverted last segment is the only thing traced.
    if (Style->GetTracePaths())
        DrawTrace(FAlternateTracePath ? Transformed(*FAlternateTracePath, M) : DevicePath);
    else if (FAlternateTracePath)
        DrawTrace(Transformed(*FAlternateTracePath, M));
}

// --- entry points ---------------------------------------------------------------------------------

void TktDrawingMLShapeFMXRender::Render(const std::shared_ptr<IktShape>& Shape,
                                        TktShapeRenderLayers RenderLayers) {
    Render(Shape, TPointF{0, 0}, RenderLayers, 1.0f, 1.0f);
}

void TktDrawingMLShapeFMXRender::Render(const std::shared_ptr<IktShape>& Shape, TPointF Origin,
                                        TktShapeRenderLayers RenderLayers, float Zoom, float aWindowScale) {
    // Set on every call, as the same instance may have been used for measuring before.
    FSkipRasterization = false;
    FMasking = false;
    // The null check on the shape merely avoids a crash while the arguments are evaluated;
    // RenderCore then raises the proper exception.
    RenderCore(Shape, Origin, Zoom, Shape ? Shape->GetExtents() : TSizeF{}, true, RenderLayers, aWindowScale);
}

// Draws the shape in white and greys that keep the alpha of the original colours. The grey is
// chosen by the lightest fill mode in use, so darker modes of the same shape come out below white.
void TktDrawingMLShapeFMXRender::RenderMask(const std::shared_ptr<IktShape>& Shape, TPointF Origin,
                                            TktShapeRenderLayers RenderLayers, float Zoom,
                                            float aWindowScale) {
    const auto Support = std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(Shape);
    if (!Support)
        throw TraceRaise(EktDrawingMLException(u"This shape does not support IktShapeDrawingMLSupport"));
    FSkipRasterization = false;
    FMasking = true;
    const auto Style = Support->GetPaintStyle();
    // The colours below are changed on a clone, as the style belongs to the shape.
    FMasking_PaintStyle = Style->Clone();
    int32_t R, G, B, A;
    Style->GetStrokeColor()->GetRGBA(R, G, B, A);
    FMasking_PaintStyle->SetStrokeColor(ShapeColorFromRGBA(255, 255, 255, A));
    const TktShapePaintFillStyle MaxMode = MaxPathFillStyle(Support, Support->GetDrawingML()->GetShapeNode());
    // Reuses the four variables, of which A alone matters: it becomes the alpha of the grey.
    Style->GetFillColor()->GetRGBA(R, G, B, A);
    // No path is filled, so the fill is made fully transparent. This also keeps factor 0 away from
    // MaskGrey.
    if (MaxMode == TktShapePaintFillStyle::spfsClear)
        FMasking_PaintStyle->SetFillColor(ShapeColorFromRGBA(0, 0, 0, 0));
    else {
        const int32_t Grey = MaskGrey(MaxMode);
        FMasking_PaintStyle->SetFillColor(ShapeColorFromRGBA(Grey, Grey, Grey, A));
    }
    // Restores the transformer and ends the masking even when the render raises.
    struct TRestore {
        TktDrawingMLShapeFMXRender& R;
        std::shared_ptr<IktShapeTransformer> T;
        TktShapeTransformerHandles Saved = 0;
        ~TRestore() {
            if (T)
                T->SetSupportHandles(Saved);
            R.FMasking = false;
            R.FMasking_PaintStyle.reset();
        }
    } Restore{*this, FTransformer};
    if (FTransformer) {
        Restore.Saved = FTransformer->GetSupportHandles();
        // With no handles supported, RenderCore neither paints handles nor rebuilds them, so they
        // stay out of the mask and the transformer keeps its current ones.
        FTransformer->SetSupportHandles(0);
    }
    RenderCore(Shape, Origin, Zoom, Shape->GetExtents(), true, RenderLayers, aWindowScale);
}

TRectF TktDrawingMLShapeFMXRender::Calculate(const std::shared_ptr<IktShape>& Shape, TPointF Origin,
                                             float Zoom, float aWindowScale) {
    TRectF FillOnly;
    return Calculate2(Shape, Origin, FillOnly, Zoom, aWindowScale);
}

// Runs a full render with rasterization off. The result includes stroke widths, and the handle
// painting also receives FRenderExtent; FillOnly covers the filled outlines without strokes.
TRectF TktDrawingMLShapeFMXRender::Calculate2(const std::shared_ptr<IktShape>& Shape, TPointF Origin,
                                              TRectF& FillOnly, float Zoom, float aWindowScale) {
    FSkipRasterization = true;
    RenderCore(Shape, Origin, Zoom, Shape ? Shape->GetExtents() : TSizeF{}, true, AllLayers, aWindowScale);
    FillOnly = FRenderFillExtent;
    return FRenderExtent;
}

// Appends the source's paths to the target's path list, with rotation, flip and live shift already
// worked into the coordinates. The returned rectangle is the union of the path bounds without
// stroke widths.
TRectF TktDrawingMLShapeFMXRender::RenderToDrawingMLShape(const std::shared_ptr<IktShape>& SourceShape,
                                                          const std::shared_ptr<IktShape>& TargetShape,
                                                          bool Stretch, float EMUOffX, float EMUOffY,
                                                          float aWindowScale) {
    const auto Target = std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(TargetShape);
    if (!Target)
        throw TraceRaise(EktDrawingMLException(u"DrawingML not supported in TargetShape"));
    FSkipRasterization = true;
    FTargetDMLExtents = {};
    FTargetDrawingML = Target->GetDrawingML();
    // Cleared even on an exception, because a leftover target would make the next render write
    // into it and would change how Path_LineTo treats empty lines.
    struct TReset {
        TktDrawingMLShapeFMXRender& R;
        ~TReset() { R.FTargetDrawingML.reset(); }
    } Reset{*this};
    // The device space of this render is the target's EMU space.
    RenderCore(SourceShape, {EMUOffX, EMUOffY}, 1.0f, FTargetDrawingML->GetEmuExtent(), Stretch, AllLayers,
               aWindowScale);
    return FTargetDMLExtents;
}

// Gives one flattened polygon for each filled, non-empty path, in the shape's own units at zoom 1
// and origin 0, 0.
std::vector<TPolygon>
TktDrawingMLShapeFMXRender::RenderFillsToPolygons(const std::shared_ptr<IktShape>& SourceShape) {
    FTargetPolygons.clear();
    FSkipRasterization = true;
    FPolygonsRender = true;
    struct TReset {
        TktDrawingMLShapeFMXRender& R;
        ~TReset() { R.FPolygonsRender = false; }
    } Reset{*this};
    RenderCore(SourceShape, {0, 0}, 1.0f, SourceShape ? SourceShape->GetExtents() : TSizeF{}, true,
               LayerBit(TktShapeRenderLayer::srlFill), 1.0f);
    // Moved out to avoid a copy; the member is cleared at the start of the next call, so its
    // leftover state does not matter.
    return std::move(FTargetPolygons);
}

// Returns the paths as drawn, together with fill style, stroke flag and source node, without
// drawing them.
std::vector<TktShapeDevicePath>
TktDrawingMLShapeFMXRender::DevicePaths(const std::shared_ptr<IktShape>& Shape, TPointF Origin, float Zoom) {
    std::vector<TktShapeDevicePath> Paths;
    FCollect = &Paths;
    // Declared after Paths, so it is destroyed first and FCollect does not outlive the local
    // vector it points to.
    struct TReset {
        TktDrawingMLShapeFMXRender& R;
        ~TReset() { R.FCollect = nullptr; }
    } Reset{*this};
    FSkipRasterization = true;
    RenderCore(Shape, Origin, Zoom, Shape ? Shape->GetExtents() : TSizeF{}, true, AllLayers, 1.0f);
    return Paths;
}

std::shared_ptr<IktShapeRenderer> NewDrawingMLBitmapRenderer(TktBitmap& Bitmap) {
    return TktDrawingMLShapeFMXRender::CreateBmp(Bitmap);
}

std::shared_ptr<IktShapeRenderer> NewDrawingMLMemRenderer(int32_t Width, int32_t Height) {
    return TktDrawingMLShapeFMXRender::CreateMem(Width, Height);
}

// Writing into another shape touches no pixels, so the smallest bitmap will do.
std::shared_ptr<IktShapeRenderToDrawingMLSupport>
TktShapeFlattenFactory::NewDrawingMLShapeToDrawingMLShape() {
    return TktDrawingMLShapeFMXRender::CreateMem(1, 1);
}
