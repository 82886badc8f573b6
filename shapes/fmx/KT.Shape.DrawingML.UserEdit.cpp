/*
 * Edits the path geometry of a DrawingML shape: single points on existing segments, and whole
 * paths drawn with the pen. The editing methods fetch the editable geometry with
 * ShapeDrawingMLForEditing, locate the XML node concerned, change it, and flatten the shape if the
 * change succeeded. No state is held here between calls: an unfinished pen path is found again
 * through its "penEdit" attribute, and the pointer position comes from the transformer's pen
 * handle. A render must come first, because it sets up the transformer's path extension and user
 * matrix. The last functions supply a placeholder shape and the polygons for text wrap.
 */
#include "shapes/fmx/KT.Shape.DrawingML.UserEdit.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Numbers.h"
#include "shapes/core/KT.Shape.Color.h"
#include "shapes/drawingml/KT.Shape.DrawingML.AdjustHandles.h"
#include "shapes/drawingml/KT.Shape.DrawingML.GeomEdit.h"
#include "shapes/drawingml/KT.Shape.DrawingML.PaintStyle.h"
#include "shapes/drawingml/KT.Shape.DrawingML.Shape.h"
#include "shapes/drawingml/KT.Shape.DrawingML.Utils.h"
#include "shapes/drawingml/KT.Shape.DrawingML.h"
#include "shapes/fmx/KT.Shape.FMX.DrawingMLRender.h"
#include "shapes/fmx/KT.Shape.Flatten.h"

namespace {

// Being noreturn, it lets callers go on using a pointer straight after the null check that leads
// here.
[[noreturn]] void Raise(std::u16string Text) {
    throw TraceRaise(EktDrawingMLException(std::move(Text)));
}

// Two outcomes are kept apart: a transformer of the wrong kind raises, while a right one without
// an extension gives null, which callers turn into false.
std::shared_ptr<IktShapeTransformerPathExt>
PathExtOf(const std::shared_ptr<IktShapeTransformer>& Transformer) {
    const auto Support = std::dynamic_pointer_cast<IktShapeTransformerPathExtSupport>(Transformer);
    if (!Support)
        Raise(u"Invalid transformer for adding a point");
    // The false asks for an existing extension without creating one; RenderCore passes true, so
    // the first render with this transformer brings it into being.
    return Support->GetPathExt(false);
}

// Where a point is added: within this many device pixels of a segment.
constexpr float AddPointPixels = 6.0f;

// Counts elements alone, so white space or comments between the commands of a path do not upset
// the segment arithmetic built on this number.
int32_t ElementCount(const IXMLNodePtr& Node) {
    int32_t N = 0;
    for (const auto& Child : Node->ChildNodes())
        N += Child->NodeType() == TNodeType::ntElement;
    return N;
}

} // namespace

// Depends on the matrix RenderCore hands to InitShapeUserMatrix, the inverse of shape matrix times
// origin. The result is therefore in the shape's EMU space, not in the w/h grid of a single path.
TPoint DeviceToUserPoint(const std::shared_ptr<IktShapeTransformer>& Transformer, float X, float Y) {
    Transformer->TransformPointToShapeUser(X, Y);
    return TPoint{RoundEven(X), RoundEven(Y)};
}

// Fills both output parameters or raises, so callers use them unchecked. They call it before
// touching the geometry, which leaves the shape as it was on failure.
void GetPenEditParts(const std::shared_ptr<IktShapeTransformer>& Transformer,
                     const std::shared_ptr<IktShapeDrawingML>& Geometry,
                     std::shared_ptr<IktShapeAdjustmentHandle>& PenHandle, IXMLNodePtr& PenPath) {
    PenHandle = Transformer->GetPenEditAdjustHandle(false);
    if (!PenHandle)
        Raise(u"Pen handle is not valid.");
    PenPath = FindPathByAttribute(Geometry, u"penEdit", u"true");
    if (!PenPath)
        Raise(u"Invalid path data for pen editing");
}

// Runs the same hit test as AddPointToPath without changing the geometry, so it can answer while
// the pointer is merely hovering.
bool TktShapeDMLUserEdit::CanAddPointToPath(const std::shared_ptr<IktShape>& Shape, float X, float Y,
                                            const std::shared_ptr<IktShapeTransformer>& Transformer) {
    (void)ShapeDrawingMLForEditing(Shape, Transformer);
    const auto Ext = PathExtOf(Transformer);
    if (!Ext)
        return false;
    // An internal handle under the pointer takes precedence over the segment beneath it, so that a
    // spot where a handle can be grabbed is not offered for a new point.
    if (const auto H = Transformer->GetHandleAtXY(X, Y);
        H && H->GetHandleKind() == TktShapeHandleKind::hskInternal)
        return false;
    float UX = 0, UY = 0;
    return Ext->PathDrawingMLNodeAtXY(X, Y, AddPointPixels, UX, UY) != nullptr;
}

// The hit test yields both the XML node of the segment and the position on it; AddPointToSegment
// then splits that node at UX, UY.
bool TktShapeDMLUserEdit::AddPointToPath(const std::shared_ptr<IktShape>& Shape, float X, float Y,
                                         const std::shared_ptr<IktShapeTransformer>& Transformer) {
    const auto Geometry = ShapeDrawingMLForEditing(Shape, Transformer);
    const auto Ext = PathExtOf(Transformer);
    if (!Ext)
        return false;
    float UX = 0, UY = 0;
    const IXMLNodePtr Node = Ext->PathDrawingMLNodeAtXY(X, Y, AddPointPixels, UX, UY);
    if (!Node)
        return false;
    const bool Ok = AddPointToSegment(Geometry, Node, UX, UY);
    // Flattening is tied to success, since a refused edit left nothing to rebuild.
    if (Ok)
        FlattenShapeForPointEditing(Shape, Transformer, Geometry);
    return Ok;
}

// Works from the XML node behind the handle, so the handle has to stem from the geometry being
// edited. Flattening afterwards replaces the handles, and the one passed in should not be used
// again after a true result.
bool TktShapeDMLUserEdit::DeletePointForHandle(
    const std::shared_ptr<IktShape>& Shape, const std::shared_ptr<IktShapeAdjustmentHandle>& AdjustmentHandle,
    const std::shared_ptr<IktShapeTransformer>& Transformer) {
    const auto Geometry = ShapeDrawingMLForEditing(Shape, Transformer);
    const IXMLNodePtr Node = GetAdjustHandleNode(AdjustmentHandle);
    if (!Node)
        Raise(u"Unable to get XML Node for adjustment handle");
    const bool Ok = DeletePointForHandleNode(Geometry, Node);
    if (Ok)
        FlattenShapeForPointEditing(Shape, Transformer, Geometry);
    return Ok;
}

// Starts a pen path with two elements, a moveTo and a lnTo on the same point. The fixed segment
// count is thus 2 - 2 = 0 until PenAddNewPointToPath is called.
bool TktShapeDMLUserEdit::PenAddNewPath(const std::shared_ptr<IktShape>& Shape, float X, float Y,
                                        const std::shared_ptr<IktShapeTransformer>& Transformer) {
    const auto Geometry = ShapeDrawingMLForEditing(Shape, Transformer);
    const TPoint P = DeviceToUserPoint(Transformer, X, Y);
    const IXMLNodePtr Path = PenNewPath(Geometry, P);
    if (!Path)
        return false;
    // The later pen operations find the path by this mark. It is set before the flattening so that
    // the rebuilt geometry carries it too.
    Path->SetAttribute(u"penEdit", u"true");
    PenAddLineTo(Geometry, Path, P); // the rubber band starts on the first point
    FlattenShapeForPointEditing(Shape, Transformer, Geometry);
    return true;
}

// Fixes the current rubber band and appends a new one at the same place: moveTo, lnTo becomes
// moveTo, lnTo, lnTo, and the fixed segment count goes from 0 to 1.
bool TktShapeDMLUserEdit::PenAddNewPointToPath(const std::shared_ptr<IktShape>& Shape,
                                               const std::shared_ptr<IktShapeTransformer>& Transformer) {
    const auto Geometry = ShapeDrawingMLForEditing(Shape, Transformer);
    std::shared_ptr<IktShapeAdjustmentHandle> PenHandle;
    IXMLNodePtr PenPath;
    GetPenEditParts(Transformer, Geometry, PenHandle, PenPath);
    // The handle reports device coordinates, hence the conversion to user space before the point
    // is written.
    const TPointF Where = PenHandle->GetXY();
    if (!PenAddLineTo(Geometry, PenPath, DeviceToUserPoint(Transformer, Where.X, Where.Y)))
        return false;
    FlattenShapeForPointEditing(Shape, Transformer, Geometry);
    return true;
}

// Turns the pen path into an ordinary one, or removes it if nothing was fixed yet. Both outcomes
// end the pen mode for this shape, as no node with the mark remains.
bool TktShapeDMLUserEdit::PenFinishPath(const std::shared_ptr<IktShape>& Shape,
                                        const std::shared_ptr<IktShapeTransformer>& Transformer,
                                        bool ClosePath, TktShapePaintFillStyle FillStyle) {
    const auto Geometry = ShapeDrawingMLForEditing(Shape, Transformer);
    std::shared_ptr<IktShapeAdjustmentHandle> PenHandle;
    IXMLNodePtr PenPath;
    GetPenEditParts(Transformer, Geometry, PenHandle, PenPath);
    bool Result;
    // More than two elements means at least one fixed segment: moveTo, lnTo, lnTo is 3 and is
    // kept, while moveTo plus rubber band is 2 and is removed.
    if (ElementCount(PenPath) > 2) {
        // The rubber band has to go before the path is closed, while it is still the last node;
        // otherwise the closing edge would start from the pointer position.
        PenRemoveLastNode(Geometry, PenPath);
        if (ClosePath)
            PenClosePath(Geometry, PenPath);
        PenPath->RemoveAttribute(u"penEdit");
        SetPathFill(PenPath, FillStyle);
        Result = true;
    } else
        Result = PenRemovePath(Geometry, PenPath);
    if (Result)
        FlattenShapeAfterHandleMovement(Shape, Transformer);
    return Result;
}

// Drops the whole pen path, fixed segments included, whereas PenFinishPath keeps them.
bool TktShapeDMLUserEdit::PenCancelPath(const std::shared_ptr<IktShape>& Shape,
                                        const std::shared_ptr<IktShapeTransformer>& Transformer) {
    const auto Geometry = ShapeDrawingMLForEditing(Shape, Transformer);
    std::shared_ptr<IktShapeAdjustmentHandle> PenHandle;
    IXMLNodePtr PenPath;
    GetPenEditParts(Transformer, Geometry, PenHandle, PenPath);
    if (!PenRemovePath(Geometry, PenPath))
        return false;
    FlattenShapeAfterHandleMovement(Shape, Transformer);
    return true;
}

// Reads the shape without preparing it for editing and needs no transformer, so it is a plain
// query. A shape without DrawingML counts as having no pen path.
int32_t TktShapeDMLUserEdit::PenEditPathSegmentCount(const std::shared_ptr<IktShape>& Shape) {
    const auto Support = std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(Shape);
    if (!Support)
        return 0;
    const IXMLNodePtr PenPath = FindPathByAttribute(Support->GetDrawingML(), u"penEdit", u"true");
    // The moveTo and the rubber band are not fixed segments, hence minus 2: five elements give 3.
    return PenPath ? ElementCount(PenPath) - 2 : 0;
}

// The three paths use a 1 by 1 grid, which rendering scales to the shape's extent: x="1" lands on
// the right edge whatever the size. The diagonals are separate paths, each with its own moveTo.
std::shared_ptr<IktShape> NewPlaceholderShape() {
    auto Shape = ShapeFromXMLSnippet(
        u"<p:spPr xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
        u"xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:custGeom><a:avLst/><a:pathLst>"
        u"<a:path w=\"1\" h=\"1\" fill=\"none\"><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo><a:lnTo><a:pt "
        u"x=\"0\" "
        u"y=\"1\"/></a:lnTo><a:lnTo><a:pt x=\"1\" y=\"1\"/></a:lnTo><a:lnTo><a:pt x=\"1\" "
        u"y=\"0\"/></a:lnTo><close "
        u"/></a:path><a:path w=\"1\" h=\"1\" fill=\"none\"><a:moveTo><a:pt x=\"0\" "
        u"y=\"0\"/></a:moveTo><a:lnTo><a:pt "
        u"x=\"1\" y=\"1\"/></a:lnTo></a:path><a:path w=\"1\" h=\"1\" fill=\"none\"><a:moveTo><a:pt x=\"1\" "
        u"y=\"0\"/></a:moveTo><a:lnTo><a:pt x=\"0\" "
        u"y=\"1\"/></a:lnTo></a:path></a:pathLst></a:custGeom></p:spPr>");
    auto Style = DefaultShapePaintStyle();
    Style->SetStrokeColor(ShapeColorFromRGBA(255, 0, 0, 255));
    Style->SetStrokeSize(1.0f);
    SetShapePaintStyle(Shape, Style);
    return Shape;
}

// One pixel is enough for the renderer, since RenderFillsToPolygons collects outlines without
// rasterizing.
std::shared_ptr<IktShapeRenderFillsToPolygonsSupport>
GetShapeFillRenderer(const std::shared_ptr<IktShape>& Shape) {
    if (!std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(Shape))
        return nullptr;
    auto R = std::dynamic_pointer_cast<IktShapeRenderFillsToPolygonsSupport>(NewDrawingMLMemRenderer(1, 1));
    if (!R)
        throw TraceRaise(Exception(u"Unexpected invalid renderer."));
    return R;
}

// Tries the filled outlines first. A shape without DrawingML has no renderer and so reaches the
// rectangle by the same route as a shape with no filled path.
std::shared_ptr<IktPolygonWrap> GetShapeWrapPolygons(const std::shared_ptr<IktShape>& Shape) {
    if (!Shape)
        return nullptr;
    TktPolygons Polygons;
    if (const auto R = GetShapeFillRenderer(Shape))
        Polygons = R->RenderFillsToPolygons(Shape);
    if (Polygons.empty()) {
        const TRectF T = Shape->GetTextRect();
        // The first corner is repeated as the fifth point to close the outline.
        Polygons.push_back(
            {{T.Left, T.Top}, {T.Right, T.Top}, {T.Right, T.Bottom}, {T.Left, T.Bottom}, {T.Left, T.Top}});
    }
    return std::make_shared<TktPolygonWrap>(std::move(Polygons));
}
