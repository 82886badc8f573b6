/*
 * Paints, or only measures, the frame and handles of a shape being edited. The border has its own
 * entry point, while the other handles go from a dispatcher through the outside and inside
 * routines to one routine that builds, turns, places and draws a single handle. No state is kept
 * here: the canvas and the growing bounds belong to the caller, and the transformer supplies
 * positions, visibility, colours and widths. Bounds are extended before anything is drawn, so a
 * measuring call and a painting call give the same box.
 */
#include "shapes/transform/KT.Shape.FMX.HandleRender.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Numbers.h"
#include "shapes/transform/KT.Shape.FMX.Utils.h"

#include <algorithm>

namespace {

// The miter join keeps the corners of the border and the square handles sharp. The cap matters
// only for control lines, since the other outlines are closed.
constexpr auto Miter = TktShapePaintLineJoin::sljMiter;
constexpr auto Flat = TktShapePaintLineCap::slcButt;

// The enumerator's value is a bit number, not a mask: a handle of value 3 is tested against 8.
bool Shows(const IktShapeTransformer& T, TktShapeTransformerHandle H) {
    return (T.GetSupportHandles() & (1u << static_cast<unsigned>(H))) != 0;
}

// A box with no width or no height counts as empty and is replaced. Otherwise a caller's initial
// {0, 0, 0, 0} would stretch the result to the origin.
void UniteBounds(TRectF& Bounds, const TRectF& R) {
    if (Bounds.Width() == 0 || Bounds.Height() == 0) {
        Bounds = R;
        return;
    }
    Bounds.Left = std::min(Bounds.Left, R.Left);
    Bounds.Top = std::min(Bounds.Top, R.Top);
    Bounds.Right = std::max(Bounds.Right, R.Right);
    Bounds.Bottom = std::max(Bounds.Bottom, R.Bottom);
}

// The box is taken over the control points, which enclose their curve, so it may be larger than
// the curve but not smaller. Growing by the full W leaves room for corners: with W = 2 a span of 0
// to 10 becomes -2 to 12, though the stroke reaches only 1 to each side.
void Cover(TRectF& Bounds, const TPathData& Path, float W) {
    const TRectF B = PathDataBounds(Path, true);
    UniteBounds(Bounds, TRectF{B.Left - W, B.Top - W, B.Right + W, B.Bottom + W});
}

std::shared_ptr<IktShapeOutsideAdjustHandles> OutsideOf(const std::shared_ptr<IktShapeTransformer>& T) {
    auto O = std::dynamic_pointer_cast<IktShapeOutsideAdjustHandles>(T);
    if (!O)
        throw TraceRaise(Exception(u"IktShapeOutsideAdjustHandles must be supported by Transformer"));
    return O;
}

// Draws a circle of radius H about the origin as four cubic quarters. K is the usual control
// distance for a quarter circle, so H = 10 puts the controls about 5.52 along each tangent.
void Ellipse(TPathData& P, float H) {
    constexpr float K = 0.5522847498f;
    const float C = H * K;
    P.MoveTo({H, 0});
    P.CurveTo({H, C}, {C, H}, {0, H});
    P.CurveTo({-C, H}, {-H, C}, {-H, 0});
    P.CurveTo({-H, -C}, {-C, -H}, {0, -H});
    P.CurveTo({C, -H}, {H, -C}, {H, 0});
    P.ClosePath();
}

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
            // A curve takes up three entries, the end point being the third. The test keeps the
            // reads inside the array and drops a curve cut short at the end of the path.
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

// The comparison is exact, so a matrix that differs by rounding alone counts as a transform and
// turns pixel snapping off.
bool IsIdentity(const TMatrix& M) {
    return M.m11 == 1 && M.m12 == 0 && M.m21 == 0 && M.m22 == 1 && M.m31 == 0 && M.m32 == 0;
}

} // namespace

void SnapPathToPixels(const TktShapeCanvas& Canvas, TPathData& Path, float LineWidth) {
    if (IsIdentity(Canvas.Matrix()) && RoundEven(LineWidth) % 2 != 0)
        Path.Translate(0.5f, 0.5f);
}

// The interface check comes before the visibility test, so an unsuitable transformer raises even
// when its border is hidden. A hidden border leaves Bounds as it was.
void PaintShapeBorder(TktShapeCanvas& Canvas, const std::shared_ptr<IktShapeTransformer>& Transformer,
                      bool MeasureOnly, TRectF& Bounds) {
    (void)OutsideOf(Transformer);
    if (!Shows(*Transformer, TktShapeTransformerHandle::stfBorder))
        return;
    TPointF TL, TR, BL, BR;
    Transformer->GetDeviceCorners(TL, TR, BL, BR);
    TPathData Path;
    Path.MoveTo(TL);
    Path.LineTo(TR);
    // The corners arrive with BL before BR, but the path must visit BR first to go round the
    // frame; in the order received its sides would cross.
    Path.LineTo(BR);
    Path.LineTo(BL);
    Path.ClosePath();
    const auto Props = Transformer->GetHandleVisibleProperties();
    const float W = Props->GetOuterBoundsLineWidth();
    SnapPathToPixels(Canvas, Path, W);
    Cover(Bounds, Path, W);
    if (!MeasureOnly)
        Canvas.DrawPath(Path, Props->GetOuterBoundsLineColor()->GetAlphaColor(), W, Flat, Miter);
}

void PaintAdjustHandles(TktShapeCanvas& Canvas, const std::shared_ptr<IktShapeTransformer>& Transformer,
                        bool MeasureOnly, TRectF& Bounds) {
    // The casts are tested here because the routines called raise when the interface is missing.
    // Either flag is enough to enter the outside routine, which tests each of them again for its
    // own handles.
    if (std::dynamic_pointer_cast<IktShapeOutsideAdjustHandles>(Transformer) &&
        (Shows(*Transformer, TktShapeTransformerHandle::stfBorder) ||
         Shows(*Transformer, TktShapeTransformerHandle::stfRotation)))
        PaintOutsideHandles(Canvas, Transformer, MeasureOnly, Bounds);
    if (std::dynamic_pointer_cast<IktShapeInsideAdjustHandles>(Transformer) &&
        Shows(*Transformer, TktShapeTransformerHandle::stfInsideAdjust))
        PaintInsideHandles(Canvas, Transformer, MeasureOnly, Bounds);
}

void PaintOutsideHandles(TktShapeCanvas& Canvas, const std::shared_ptr<IktShapeTransformer>& Transformer,
                         bool MeasureOnly, TRectF& Bounds) {
    const auto Outside = OutsideOf(Transformer);
    const auto Props = Transformer->GetHandleVisibleProperties();
    const float Angle = Transformer->GetRotation();
    if (Shows(*Transformer, TktShapeTransformerHandle::stfBorder)) {
        const auto List = Outside->BoundsAdjustHandles();
        for (int32_t I = 0; List && I < List->HandleCount(); ++I) {
            if (const auto H = List->GetHandle(I))
                PaintHandle(Canvas, H->GetXY(), Props, Angle, 4, H->GetSize(), MeasureOnly, Bounds);
        }
    }
    if (Shows(*Transformer, TktShapeTransformerHandle::stfRotation))
        if (const auto H = Outside->RotationAdjustHandle())
            PaintHandle(Canvas, H->GetXY(), Props, Angle, 3, H->GetSize(), MeasureOnly, Bounds);
}

void PaintInsideHandles(TktShapeCanvas& Canvas, const std::shared_ptr<IktShapeTransformer>& Transformer,
                        bool MeasureOnly, TRectF& Bounds) {
    const auto Inside = std::dynamic_pointer_cast<IktShapeInsideAdjustHandles>(Transformer);
    if (!Inside)
        throw TraceRaise(Exception(u"IktShapeInsideAdjustHandles must be supported by Transformer"));
    const auto List = Inside->InsideAdjustHandles();
    if (!List || List->HandleCount() == 0)
        return;
    const auto Props = Transformer->GetHandleVisibleProperties();
    // All control lines are drawn in a pass of their own before any handle, so that no line runs
    // over a handle, not even that of another entry.
    if (!MeasureOnly)
        for (int32_t I = 0; I < List->HandleCount(); ++I)
            if (const auto H = List->GetHandle(I); H && H->GetHasLineTo())
                PaintControlLine(Canvas, H->GetXY(), TPointF{H->GetLineToX(), H->GetLineToY()}, Props);
    const float Angle = Transformer->GetRotation();
    for (int32_t I = 0; I < List->HandleCount(); ++I) {
        const auto H = List->GetHandle(I);
        if (!H)
            continue;
        uint8_t Kind = 1;
        // A line takes precedence over the style: a handle with both is painted as a control
        // point.
        if (H->GetHasLineTo())
            Kind = 2;
        else if (const auto S = H->GetHandleStyle(); S == TktShapeRenderHandleStyle::srhsR ||
                                                     S == TktShapeRenderHandleStyle::srhsA ||
                                                     S == TktShapeRenderHandleStyle::srhsRA)
            Kind = 0;
        PaintHandle(Canvas, H->GetXY(), Props, Angle, Kind, H->GetSize(), MeasureOnly, Bounds);
    }
}

void PaintHandle(TktShapeCanvas& Canvas, const TPointF& Point,
                 const std::shared_ptr<IktShapeAdjustmentHandleVisibleProperties>& Props, float Angle,
                 uint8_t Kind, float Size, bool MeasureOnly, TRectF& Bounds) {
    const float H = Size / 2, W = Props->GetPointStrokeWidth();
    TPathData Outline;
    if (Kind == 3)
        Ellipse(Outline, H);
    else {
        Outline.MoveTo({-H, -H});
        Outline.LineTo({H, -H});
        Outline.LineTo({H, H});
        Outline.LineTo({-H, H});
        Outline.ClosePath();
    }
    // The outline is built about the origin because the rotation turns about it; the half-pixel
    // shift and the move to Point follow so that they are not turned too. With Size 8, W 1, no
    // angle, an identity canvas matrix and Point (20, 30), the outline spans 16.5 to 24.5 across
    // and Bounds receives 15.5 to 25.5.
    Outline = Transformed(Outline, TMatrix::CreateRotation(Angle));
    SnapPathToPixels(Canvas, Outline, W);
    Outline.Translate(Point.X, Point.Y);
    Cover(Bounds, Outline, W);
    if (MeasureOnly)
        return;
    IktShapeColorPtr Fill, Line;
    // Measuring has already returned, so an unknown kind raises only when painting. Each valid
    // case must set both colours, as both are dereferenced below.
    switch (Kind) {
    case 0:
    case 1:
        Fill = Props->GetPointFillColor(), Line = Props->GetPointStrokeColor();
        break;
    case 2:
        Fill = Props->GetControlPointFillColor(), Line = Props->GetControlPointStrokeColor();
        break;
    case 3:
    case 4:
        Fill = Props->GetOuterOuterFillColor(), Line = Props->GetOuterStrokeColor();
        break;
    default:
        throw TraceRaise(Exception(u"Unhandled adjustment handle paint kind"));
    }
    // The fill goes first so that the inner half of the stroke stays visible over it. A clear
    // colour skips its drawing step but does not shrink the bounds.
    if (!Fill->GetIsClear())
        Canvas.FillPath(Outline, Fill->GetAlphaColor());
    if (!Line->GetIsClear())
        Canvas.DrawPath(Outline, Line->GetAlphaColor(), W, Flat, Miter);
}

void PaintControlLine(TktShapeCanvas& Canvas, const TPointF& P1, const TPointF& P2,
                      const std::shared_ptr<IktShapeAdjustmentHandleVisibleProperties>& Props) {
    TPathData Line;
    Line.MoveTo(P1);
    Line.LineTo(P2);
    const float W = Props->GetControlLineWidth();
    // Both ends move by the same amount, which keeps the line's direction.
    SnapPathToPixels(Canvas, Line, W);
    Canvas.DrawPath(Line, Props->GetControlLineColor()->GetAlphaColor(), W, Flat, Miter);
}
