#pragma once
// Point and pen editing of a DrawingML shape's own geometry: add a point on a segment, delete the
// point of a handle, draw a new path point by point with the pen, finish or cancel it. Each edit
// that changes the geometry ends with a flattening, which rebuilds the editable form (and so the
// handles of the next render). An operation that answers false changes nothing.
//
// A pen path is a "path" with "penEdit" "true": a "moveTo", then one "lnTo" a fixed point, the
// last "lnTo" being the rubber band that follows the pointer through the transformer's pen handle.
// Points enter in user space (the geometry's EMU space, which the renderer sets), rounded to
// integers.
#include "graphics/polygons/KT.PolygonWrap.h"
#include "shapes/core/KT.Shape.Intf.h"

#include <cstdint>
#include <memory>

class TktShapeDMLUserEdit {
public:
    // Both need a transformer with a path extension (else EktDrawingMLException "Invalid
    // transformer for adding a point"); no extension yet (before a render) gives false.
    static bool AddPointToPath(const std::shared_ptr<IktShape>& Shape, float X, float Y,
                               const std::shared_ptr<IktShapeTransformer>& Transformer);
    static bool CanAddPointToPath(const std::shared_ptr<IktShape>& Shape, float X, float Y,
                                  const std::shared_ptr<IktShapeTransformer>& Transformer);
    // Raises EktDrawingMLException "Unable to get XML Node for adjustment handle" for a handle that
    // is no DrawingML adjust handle.
    static bool DeletePointForHandle(const std::shared_ptr<IktShape>& Shape,
                                     const std::shared_ptr<IktShapeAdjustmentHandle>& AdjustmentHandle,
                                     const std::shared_ptr<IktShapeTransformer>& Transformer);
    // False with no change when the geometry cannot be edited (a preset).
    static bool PenAddNewPath(const std::shared_ptr<IktShape>& Shape, float X, float Y,
                              const std::shared_ptr<IktShapeTransformer>& Transformer);
    // The pen operations below raise EktDrawingMLException "Pen handle is not valid." without a
    // pen handle and "Invalid path data for pen editing" without a pen path.
    static bool PenAddNewPointToPath(const std::shared_ptr<IktShape>& Shape,
                                     const std::shared_ptr<IktShapeTransformer>& Transformer);
    static bool PenCancelPath(const std::shared_ptr<IktShape>& Shape,
                              const std::shared_ptr<IktShapeTransformer>& Transformer);
    // Fixed segments of the pen path; 0 without one.
    static int32_t PenEditPathSegmentCount(const std::shared_ptr<IktShape>& Shape);
    // With no fixed segment the pen path is removed; true then too.
    static bool PenFinishPath(const std::shared_ptr<IktShape>& Shape,
                              const std::shared_ptr<IktShapeTransformer>& Transformer, bool ClosePath,
                              TktShapePaintFillStyle FillStyle);
};

TPoint DeviceToUserPoint(const std::shared_ptr<IktShapeTransformer>& Transformer, float X, float Y);
void GetPenEditParts(const std::shared_ptr<IktShapeTransformer>& Transformer,
                     const std::shared_ptr<IktShapeDrawingML>& Geometry,
                     std::shared_ptr<IktShapeAdjustmentHandle>& PenHandle, IXMLNodePtr& PenPath);

// A unit box with both diagonals, unfilled, stroked red at 1.0: what a shape element shows without
// usable shape data.
std::shared_ptr<IktShape> NewPlaceholderShape();
// Null for a shape without DrawingML.
std::shared_ptr<IktShapeRenderFillsToPolygonsSupport>
GetShapeFillRenderer(const std::shared_ptr<IktShape>& Shape);
// The filled outline text flows around; the text rectangle when there is none. Null for no shape.
std::shared_ptr<IktPolygonWrap> GetShapeWrapPolygons(const std::shared_ptr<IktShape>& Shape);
