#pragma once
// Painting the handles of a shape being edited, in device pixels, with the colours and widths of
// the transformer's handle visible properties: the border of its frame (behind the shape), then
// the sizing and rotation handles and the inside handles with their control lines (over it).
// Every routine unites what it covers (lines grown by their width) into Bounds, an empty Bounds
// being replaced; with MeasureOnly nothing is drawn and control lines are not measured.
#include "graphics/geometry/KT.FrameworkTypes.h"
#include "shapes/core/KT.Shape.Intf.h"
#include "shapes/transform/KT.Shape.Canvas.h"

#include <cstdint>
#include <memory>

// Raises Exception "IktShapeOutsideAdjustHandles must be supported by Transformer".
void PaintShapeBorder(TktShapeCanvas& Canvas, const std::shared_ptr<IktShapeTransformer>& Transformer,
                      bool MeasureOnly, TRectF& Bounds);
// The outside handles, then the inside ones, each only when the transformer has and shows them.
void PaintAdjustHandles(TktShapeCanvas& Canvas, const std::shared_ptr<IktShapeTransformer>& Transformer,
                        bool MeasureOnly, TRectF& Bounds);
// Raises as PaintShapeBorder.
void PaintOutsideHandles(TktShapeCanvas& Canvas, const std::shared_ptr<IktShapeTransformer>& Transformer,
                         bool MeasureOnly, TRectF& Bounds);
// Raises Exception "IktShapeInsideAdjustHandles must be supported by Transformer".
void PaintInsideHandles(TktShapeCanvas& Canvas, const std::shared_ptr<IktShapeTransformer>& Transformer,
                        bool MeasureOnly, TRectF& Bounds);
// Kind 0 polar guide point, 1 other point, 2 control point, 3 rotation (a circle), 4 sizing; any
// other kind raises Exception "Unhandled adjustment handle paint kind" (after measuring).
void PaintHandle(TktShapeCanvas& Canvas, const TPointF& Point,
                 const std::shared_ptr<IktShapeAdjustmentHandleVisibleProperties>& Props, float Angle,
                 uint8_t Kind, float Size, bool MeasureOnly, TRectF& Bounds);
void PaintControlLine(TktShapeCanvas& Canvas, const TPointF& P1, const TPointF& P2,
                      const std::shared_ptr<IktShapeAdjustmentHandleVisibleProperties>& Props);
// Moves Path by half a pixel when the canvas matrix is the identity and LineWidth rounds (halves
// to even) to an odd number, so that the line covers whole pixels.
void SnapPathToPixels(const TktShapeCanvas& Canvas, TPathData& Path, float LineWidth);
