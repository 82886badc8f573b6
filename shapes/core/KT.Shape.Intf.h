/*
 * Declares the enums, callbacks and abstract classes through which shapes, their colours and paint
 * styles, DrawingML geometry, parsers, renderers and transformers use each other. Geometry is read
 * by a parser and reported as drawing calls to a callback; a renderer draws a shape's layers and
 * can be given a transformer, which maps between device and shape space and moves handles. Objects
 * pass as shared pointers, so several holders can see one object change. The interfaces inherit
 * virtually from IInterface, so a class can implement several and still have one IInterface base;
 * getting from that base to an interface takes a dynamic cast.
 */
#pragma once
// The contracts the parts of the shape engine meet through. A shape is an IktShape; what else it
// can do is asked by casting it to a further interface, and a missing one means "not supported".
#include "base/core/KT.Disposable.h"
#include "base/core/KT.Geometry.h"
#include "base/formats/KT.XMLDoc.h"
#include "graphics/geometry/KT.FrameworkTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using TAlphaColor = uint32_t;
using TCursor = int16_t;
using IXMLNodePtr = std::shared_ptr<IXMLNode>;

// Both a handle and the DrawingML geometry report this style. srhsInvalid is 0, so a
// zero-initialised value reads as invalid and not as a real style.
enum class TktShapeRenderHandleStyle : uint8_t { srhsInvalid, srhsR, srhsA, srhsRA, srhsX, srhsY, srhsXY };
// What dragging the handle does to the shape. Zero is again the invalid value.
enum class TktShapeRenderHandleMovement : uint8_t {
    srhmInvalid,
    srhmSizeShape,
    srhmMoveShape,
    srhmRotateShape,
    srhmInsideAdjustHandle
};
// The eight positions around the bounds run row by row, from hskTopLeft = 4 to hskBottomRight =
// 11, with no entry for the centre. Code that steps through them by number depends on this order.
enum class TktShapeHandleKind : uint8_t {
    hskNone,
    hskInternal,
    hskRotation,
    hskMove,
    hskTopLeft,
    hskTop,
    hskTopRight,
    hskLeft,
    hskRight,
    hskBottomLeft,
    hskBottom,
    hskBottomRight
};
// These are bit positions, not masks: fill is bit value 1, stroke 2 and handles 4. Fill and stroke
// without handles is therefore 1 + 2 = 3, and passing srlStroke itself as a mask would mean the
// fill layer.
enum class TktShapeRenderLayer : uint8_t { srlFill, srlStroke, srlHandles };
using TktShapeRenderLayers = uint8_t; // bit (1 << layer) per TktShapeRenderLayer
using TktDrawingMLPoints = std::vector<TPointF>;
// Centre is 0, so it is what a zero-initialised alignment means.
enum class TktShapePaintStrokeAlignment : uint8_t { ssaCenter, ssaOutside, ssaInside };
enum class TktShapePaintLineCap : uint8_t { slcButt, slcRound, slcSquare };
enum class TktShapePaintLineJoin : uint8_t { sljMiter, sljRound, sljBevel };
// Ordered: a higher value is a lighter fill (MaxPathFillStyle compares them).
enum class TktShapePaintFillStyle : uint8_t {
    // The lowest value, so taking the higher of two styles prefers any other style to it.
    spfsClear,
    spfsDarken,
    spfsDarkenLess,
    // At 3, the unchanged fill sits above both darkening styles and below both lightening ones. A
    // new style has to be inserted where its lightness belongs, not appended.
    spfsNorm,
    spfsLightenLess,
    spfsLighten
};
// Bit positions again: border and rotation together are 1 + 2 = 3.
enum class TktShapeTransformerHandle : uint8_t {
    stfBorder,
    stfRotation,
    stfInsideAdjust,
    stfAllControlPoints,
    // A bit of its own (16), so the mask type does not stop it from being set together with
    // stfAllControlPoints (8).
    stfHideControlPoints
};
using TktShapeTransformerHandles = uint8_t; // bit (1 << handle) per TktShapeTransformerHandle

// Declared ahead so that shared pointers to these classes can appear in signatures before the
// classes are defined.
class IktShape;
class IktShapeColor;
class IktShapeDrawingML;
class IktShapePaintStyle;
class IktShapeAdjustmentHandle;

using TktShapeTransformerMove =
    std::function<void(const std::shared_ptr<IktShape>& Shape, TPointF NewOrigin)>;
using TktShapeTransformerUpdate = std::function<void(const std::shared_ptr<IktShape>& Shape)>;

// The basic contract that renderers and transformers work on. It has no drawing call: a shape is
// handed to an IktShapeRenderer to be drawn.
class IktShape : public virtual IInterface {
public:
    virtual TSizeF GetExtents() const = 0;
    virtual void SetExtents(TSizeF Value) = 0;
    virtual float GetWidth() const = 0;
    virtual void SetWidth(float Value) = 0;
    virtual float GetHeight() const = 0;
    virtual void SetHeight(float Value) = 0;
    // Ask this separately, because GetTextRect returns a plain rectangle and has no other way to
    // say that the shape defines none.
    virtual bool GetDefinesTextRect() const = 0;
    virtual TRectF GetTextRect() const = 0;
    virtual bool IsEmpty() const = 0;
    virtual bool GetCanRenderLayers() const = 0;
    virtual TSizeF DesignedDims() const = 0;
};

// Both calls take the parent node. SaveToXML is not const, so a shape held by const reference
// cannot be saved.
class IktShapeXMLSerialization : public virtual IInterface {
public:
    virtual void SaveToXML(const IXMLNodePtr& ParentNode) = 0;
    virtual void LoadFromXML(const IXMLNodePtr& ParentNode) = 0;
};

// Components travel as 32-bit integers, not bytes, so an implementation can carry values outside
// 0..255. Hue, lightness and saturation use the 0..240 scales of the HLS conversions in
// TktShapeColor.
class IktShapeColor : public virtual IInterface {
public:
    virtual bool GetIsClear() const = 0;
    // Packed with alpha in the top byte, then red, green and blue: opaque red is 0xFFFF0000.
    // TktShapeColor keeps only the low byte of each component here, so use GetRGBA to carry a
    // colour without loss.
    virtual TAlphaColor GetAlphaColor() const = 0;
    virtual void SetAlphaColor(TAlphaColor Value) = 0;
    // In TktShapeColor this leaves the alpha as it was; SetRGBA replaces all four.
    virtual void SetRGB(int32_t R, int32_t G, int32_t B) = 0;
    virtual void GetRGB(int32_t& R, int32_t& G, int32_t& B) const = 0;
    virtual void SetRGBA(int32_t R, int32_t G, int32_t B, int32_t A) = 0;
    virtual void GetRGBA(int32_t& R, int32_t& G, int32_t& B, int32_t& A) const = 0;
    virtual void SetHLSA(int32_t H, int32_t L, int32_t S, int32_t A) = 0;
    virtual void GetHLSA(int32_t& H, int32_t& L, int32_t& S, int32_t& A) const = 0;
    // Colours are shared by reference, so clone one before a change that must not reach its other
    // holders.
    virtual std::shared_ptr<IktShapeColor> Clone() const = 0;
};

// Device/shape/geometry mappings; every transform works in place.
class IktShapeTransformMatrix : public virtual IInterface {
public:
    // X and Y are both input and output. Copy them first if the original point is still needed.
    virtual void TransformPointToDevice(float& X, float& Y) const = 0;
    virtual void TransformPointToDevice(TPointF& Point) const = 0;
    virtual void TransformPointToShape(float& X, float& Y) const = 0;
    virtual void TransformPointToShape(TPointF& Point) const = 0;
    // Kept apart from the point mappings because a distance, unlike a point, has no position.
    virtual void TransformDistanceToDevice(float& X, float& Y) const = 0;
    virtual void TransformDistanceToShape(float& X, float& Y) const = 0;
    virtual void TransformSizeToDevice(float& X, float& Y) const = 0;
    virtual void TransformSizeToShape(float& X, float& Y) const = 0;
    // User space is offered in this direction only; the matrix leading to it is given to a
    // transformer through InitShapeUserMatrix.
    virtual void TransformPointToShapeUser(float& X, float& Y) const = 0;
    virtual TPointF Transform_GetOrigin() const = 0;
};

// One draggable point of a shape. The getters are const, while the TransformerMove calls at the
// end are the ones that can change something.
class IktShapeAdjustmentHandle : public virtual IInterface {
public:
    virtual float GetSize() const = 0;
    virtual float GetX() const = 0;
    virtual float GetY() const = 0;
    virtual TPointF GetXY() const = 0;
    // The end of a line belonging to the handle. Check GetHasLineTo first, since two plain floats
    // cannot show that there is no line.
    virtual float GetLineToX() const = 0;
    virtual float GetLineToY() const = 0;
    virtual bool GetHasLineTo() const = 0;
    virtual TktShapeRenderHandleStyle GetHandleStyle() const = 0;
    virtual TktShapeRenderHandleMovement GetHandleMovement() const = 0;
    virtual TktShapeHandleKind GetHandleKind() const = 0;
    virtual TCursor GetCursor() const = 0;
    virtual bool GetCanDeletePoint() const = 0;
    virtual TPointF GetShapeOrigin() const = 0;
    // These come in the same three forms as MoveHandleX, MoveHandleY and MoveHandleXY of
    // IktShapeTransformer, which take the handle as an argument.
    virtual void TransformerMoveX(float aValue) = 0;
    virtual void TransformerMoveY(float aValue) = 0;
    virtual void TransformerMoveXY(float aX, float aY) = 0;
};

// Single handles cannot be removed or replaced: to drop one, clear the list and add the others
// again. TktAdjustmentHandleList keeps them in the order added and accepts duplicates.
class IktShapeAdjustmentHandles : public virtual IInterface {
public:
    // Valid indexes run from 0 to HandleCount() - 1; TktAdjustmentHandleList raises EListError for
    // others, so an empty list has no valid index.
    virtual std::shared_ptr<IktShapeAdjustmentHandle> GetHandle(int32_t Index) const = 0;
    virtual int32_t HandleCount() const = 0;
    virtual void AddHandle(const std::shared_ptr<IktShapeAdjustmentHandle>& aHandle) = 0;
    virtual void Clear() = 0;
};

using IktShapeColorPtr = std::shared_ptr<IktShapeColor>;

// Each pair here is matched by a macro line in TktShapeAdjustmentHandleVisibleProperties. A pair
// added only here leaves that class abstract, and making an object of it no longer compiles.
class IktShapeAdjustmentHandleVisibleProperties : public virtual IInterface {
public:
    virtual IktShapeColorPtr GetOuterStrokeColor() const = 0;
    virtual void SetOuterStrokeColor(const IktShapeColorPtr& Value) = 0;
    virtual IktShapeColorPtr GetOuterBoundsLineColor() const = 0;
    virtual void SetOuterBoundsLineColor(const IktShapeColorPtr& Value) = 0;
    virtual float GetOuterBoundsLineWidth() const = 0;
    virtual void SetOuterBoundsLineWidth(float Value) = 0;
    virtual IktShapeColorPtr GetOuterOuterFillColor() const = 0;
    virtual void SetOuterOuterFillColor(const IktShapeColorPtr& Value) = 0;
    virtual IktShapeColorPtr GetPointStrokeColor() const = 0;
    virtual void SetPointStrokeColor(const IktShapeColorPtr& Value) = 0;
    virtual IktShapeColorPtr GetPointFillColor() const = 0;
    virtual void SetPointFillColor(const IktShapeColorPtr& Value) = 0;
    virtual float GetPointSize() const = 0;
    virtual void SetPointSize(float Value) = 0;
    virtual float GetPointStrokeWidth() const = 0;
    virtual void SetPointStrokeWidth(float Value) = 0;
    virtual IktShapeColorPtr GetControlLineColor() const = 0;
    virtual void SetControlLineColor(const IktShapeColorPtr& Value) = 0;
    virtual float GetControlLineWidth() const = 0;
    virtual void SetControlLineWidth(float Value) = 0;
    virtual IktShapeColorPtr GetControlPointStrokeColor() const = 0;
    virtual void SetControlPointStrokeColor(const IktShapeColorPtr& Value) = 0;
    virtual IktShapeColorPtr GetControlPointFillColor() const = 0;
    virtual void SetControlPointFillColor(const IktShapeColorPtr& Value) = 0;
};

// The DrawingML geometry of a shape; every length is in EMU.
class IktShapeDrawingML : public virtual IInterface {
public:
    virtual void Validate() = 0;
    virtual IXMLNodePtr GetPresetGeomNode() const = 0;
    virtual TSizeF GetEmuExtent() const = 0;
    // An inch is 914400 EMU, so 100 pixels at 96 DPI are 952500. Float holds each whole number
    // only up to 16777216, about 18.3 inches; above that, single EMUs can be lost.
    virtual void SetEmuExtent(float cx, float cy) = 0;
    virtual bool DefinesTextRect() const = 0;
    // The rectangle comes back through four references of one type, in the order left, top, right,
    // bottom, so the compiler does not catch a swap. Unlike DefinesTextRect, this is not const.
    virtual void GetEmuTextRect(float& l, float& t, float& r, float& b) = 0;
    virtual IXMLNodePtr GetShapeNode() const = 0;
    // With CreateIfNotExists set, a call that looks like a query can add to the geometry's XML.
    virtual IXMLNodePtr GetCustGeomPathLstNode(bool CreateIfNotExists) = 0;
    // Returns a reference into the implementation, so it must not outlive the geometry object.
    // Copy the list before doing anything that may change the handles.
    virtual const IXMLNodes& GetAdjustHandleNodes() const = 0;
    virtual int32_t GetChildPosValues(const IXMLNodePtr& Node, TktDrawingMLPoints& PointValueList) = 0;
    // The result is double because DrawingML angles do not fit float: a full turn is 21600000
    // units, and 21599999 would round to that same full turn.
    virtual double CalcValue(std::u16string_view Val, const IXMLNodePtr& CurrentNode) = 0;
    // Target and tolerance are in EMU, so a position in device pixels has to be converted before
    // the call.
    virtual void AdjustHandle(const IXMLNodePtr& HandleNode, float TargetXEmus, float TargetYEmus,
                              float ToleranceEmus) = 0;
    virtual bool GetCanDeletePoint(const IXMLNodePtr& HandleNode) = 0;
    virtual TktShapeRenderHandleStyle GetHandleAdjustStyle(const IXMLNodePtr& HandleNode) const = 0;
    virtual bool ContainsVariableGeometry() const = 0;
    // The result says whether the guide was found; read the value behind Val only after true.
    virtual bool GuideValueExists(std::u16string_view GuideName, float* Val) = 0;
    virtual void SerializeTo(const IXMLNodePtr& ParentNode) const = 0;
    virtual bool IsPreset() const = 0;
    virtual bool IsCustomGeometry() const = 0;
    virtual bool IsEmptyGeometry() = 0;
    virtual bool PreserveGeometryAfterHandleMovement() const = 0;
};

// How a shape is filled and stroked. Colours go in and out as shared pointers, so altering a
// colour object in place can reach a style without any setter being called.
class IktShapePaintStyle : public virtual IInterface {
public:
    // The colour for a path drawn darker, lighter or unchanged. There is no setter for one mode:
    // SetFillColor takes a single colour, and the variants are the implementation's to supply.
    virtual IktShapeColorPtr GetFillColor(TktShapePaintFillStyle FillMode) const = 0;
    virtual IktShapeColorPtr GetFillColor() const = 0;
    virtual IktShapeColorPtr GetStrokeColor() const = 0;
    virtual float GetStrokeSize() const = 0;
    // Separate from colour and size, so a stroke or fill can be turned off and on again without
    // setting those anew.
    virtual bool GetAllowStroke() const = 0;
    virtual bool GetAllowFill() const = 0;
    virtual bool GetTracePaths() const = 0;
    virtual bool GetAlwaysTracePenPathEnd() const = 0;
    virtual IktShapeColorPtr GetTraceColor() const = 0;
    virtual TktShapePaintLineCap GetLineCap() const = 0;
    virtual TktShapePaintLineJoin GetLineJoin() const = 0;
    virtual TktShapePaintStrokeAlignment GetStrokeAlignment() const = 0;
    virtual void SetFillColor(const IktShapeColorPtr& ShapeColor) = 0;
    virtual void SetStrokeColor(const IktShapeColorPtr& ShapeColor) = 0;
    // Measured in pixels by its parameter name, unlike the EMU lengths of IktShapeDrawingML.
    virtual void SetStrokeSize(float PixelWidth) = 0;
    virtual void SetAllowStroke(bool Value) = 0;
    virtual void SetAllowFill(bool Value) = 0;
    virtual void SetTracePaths(bool Value) = 0;
    virtual void SetAlwaysTracePenPathEnd(bool Value) = 0;
    virtual void SetTraceColor(const IktShapeColorPtr& ShapeColor) = 0;
    virtual void SetLineCap(TktShapePaintLineCap LineCap) = 0;
    virtual void SetLineJoin(TktShapePaintLineJoin LineJoin) = 0;
    virtual void SetStrokeAlignment(TktShapePaintStrokeAlignment StrokeAlignment) = 0;
    virtual std::shared_ptr<IktShapePaintStyle> Clone() const = 0;
};

// Asked for by a cast; it ties a shape to its DrawingML geometry and its paint style.
class IktShapeDrawingMLSupport : public virtual IInterface {
public:
    virtual std::shared_ptr<IktShapeDrawingML> GetDrawingML() const = 0;
    virtual void SetPaintStyle(const std::shared_ptr<IktShapePaintStyle>& PaintStyle) = 0;
    virtual std::shared_ptr<IktShapePaintStyle> GetPaintStyle() = 0;
};

// A catalogue of preset geometries, read by index or by name. Indexes run from 0 to ShapeCount() -
// 1.
class IktShapeDrawingMLPresetGeoms : public virtual IInterface {
public:
    virtual int32_t ShapeCount() const = 0;
    virtual std::u16string GetShapeName(int32_t Index) const = 0;
    virtual std::u16string GetShapeXML(int32_t Index) const = 0;
    virtual std::u16string GetShapeXMLByName(std::u16string_view ShapeName) const = 0;
    // Check that the result is a valid index before passing it to GetShapeName or GetShapeXML, as
    // the name may be unknown.
    virtual int32_t IndexOfShapeName(std::u16string_view ShapeName) const = 0;
};

// Receives a geometry's paths as drawing calls, in document order; angles in radians.
class IktShapeDrawingMLParserCallback : public virtual IInterface {
public:
    // Begin and end calls come in pairs, with the segment calls of a path between its
    // Path_PathBegin and Path_PathEnd.
    virtual void Path_ShapeBegin(const TSizeF& ShapeEmuExtents) = 0;
    virtual void Path_ShapeEnd() = 0;
    // A DrawingML path can state its own width and height, so its extents are passed apart from
    // those of the shape.
    virtual void Path_PathBegin(const IXMLNodePtr& PathNode, const TSizeF& PathEmuExtents) = 0;
    // Fill style, stroke and closedness arrive as arguments only at the end, so a receiver that
    // relies on them has to gather the segments first.
    virtual void Path_PathEnd(const IXMLNodePtr& PathNode, TktShapePaintFillStyle FillStyle, bool Stroke,
                              bool PathWasClosed) = 0;
    virtual void Path_ListNew(const IXMLNodePtr& PathListNode) = 0;
    virtual void Path_Close(const IXMLNodePtr& Node) = 0;
    // Each segment carries the XML node it came from, which lets a receiver lead from a drawn path
    // back to the document.
    virtual void Path_MoveTo(const IXMLNodePtr& Node, float x, float y) = 0;
    virtual void Path_LineTo(const IXMLNodePtr& Node, float x, float y) = 0;
    // The angles in double: a swing of one unit (a 60000th of a degree) must stay apart from a
    // full turn.
    virtual void Path_ArcTo(const IXMLNodePtr& Node, float WidthRadius, float HeightRadius,
                            double StartRadians, double SwingRadians) = 0;
    // Starts at the current point; the first two points are controls and the third is the end.
    virtual void Path_CubicCurveTo(const IXMLNodePtr& Node, float x1, float y1, float x2, float y2, float x3,
                                   float y3) = 0;
    // One control point, then the end. A receiver with cubic curves only can convert: from (0,0)
    // with control (30,60) to (60,0) is the cubic with controls (20,40) and (40,40).
    virtual void Path_QuadCurveTo(const IXMLNodePtr& Node, float x1, float y1, float x2, float y2) = 0;
};

// The call takes no callback, so an implementation must have been given its receiver before
// parsing starts.
class IktShapeDrawingMLParser : public virtual IInterface {
public:
    virtual void ParseDrawingML(const std::shared_ptr<IktShapeDrawingML>& DrawingML) = 0;
};

// --- renderers and transformers (implemented by the drawing side of the engine) ---------------

class IktShapeTransformer;

// Draws shapes or measures them. RenderLayers is a mask of bits, so 7 asks for fill, stroke and
// handles.
class IktShapeRenderer : public virtual IInterface {
public:
    virtual void SetTransformer(const std::shared_ptr<IktShapeTransformer>& aTransformer) = 0;
    // Without origin and zoom in the call, these have to come from elsewhere, such as the
    // transformer; the longer overload states them.
    virtual void Render(const std::shared_ptr<IktShape>& Shape, TktShapeRenderLayers RenderLayers) = 0;
    virtual void Render(const std::shared_ptr<IktShape>& Shape, TPointF Origin,
                        TktShapeRenderLayers RenderLayers, float Zoom, float aWindowScale) = 0;
    virtual void RenderMask(const std::shared_ptr<IktShape>& Shape, TPointF Origin,
                            TktShapeRenderLayers RenderLayers, float Zoom, float aWindowScale) = 0;
    // The device rectangle the shape covers.
    virtual TRectF Calculate(const std::shared_ptr<IktShape>& Shape, TPointF Origin, float Zoom,
                             float aWindowScale) = 0;
    // Gives two rectangles: one as the result and one for the fill alone through FillOnly.
    virtual TRectF Calculate2(const std::shared_ptr<IktShape>& Shape, TPointF Origin, TRectF& FillOnly,
                              float Zoom, float aWindowScale) = 0;
};

class IktShapeRenderToDrawingMLSupport : public virtual IInterface {
public:
    // Renders SourceShape as DrawingML geometry into TargetShape.
    virtual TRectF RenderToDrawingMLShape(const std::shared_ptr<IktShape>& SourceShape,
                                          const std::shared_ptr<IktShape>& TargetShape, bool Stretch,
                                          float EMUOffX, float EMUOffY, float aWindowScale) = 0;
};

class IktShapeRenderFillsToPolygonsSupport : public virtual IInterface {
public:
    // The filled areas as polygons (the polygon lists of graphics/polygons).
    virtual std::vector<TPolygon> RenderFillsToPolygons(const std::shared_ptr<IktShape>& SourceShape) = 0;
};

// The document is returned as a bare IInterface, so this header needs no SVG types; a caller casts
// it to the type it wants.
class IktShapeSVGSupport : public virtual IInterface {
public:
    // The parsed SVG document.
    virtual std::shared_ptr<IInterface> SVGObject() const = 0;
};

// Unlike the handles of IktShapeOutsideAdjustHandles, these can be replaced and cleared from
// outside. The last point of a pen path is held through its own getter and setter, apart from the
// list.
class IktShapeInsideAdjustHandles : public virtual IInterface {
public:
    virtual std::shared_ptr<IktShapeAdjustmentHandles> InsideAdjustHandles() const = 0;
    virtual std::shared_ptr<IktShapeAdjustmentHandle> InsideAdjustHandleLastPenPathPoint() const = 0;
    virtual void
    SetInsideAdjustHandles(const std::shared_ptr<IktShapeAdjustmentHandles>& AdjustmentHandles) = 0;
    virtual void SetInsideAdjustHandleLastPenPathPoint(
        const std::shared_ptr<IktShapeAdjustmentHandle>& AdjustmentHandle) = 0;
    virtual void ClearInsideAdjustHandles() = 0;
};

class IktShapeOutsideAdjustHandles : public virtual IInterface {
public:
    virtual std::shared_ptr<IktShapeAdjustmentHandles> BoundsAdjustHandles() const = 0;
    virtual std::shared_ptr<IktShapeAdjustmentHandle> RotationAdjustHandle() const = 0;
    virtual std::shared_ptr<IktShapeAdjustmentHandle> BorderHandle() const = 0;
};

// Hit tests on the paths a render produced.
class IktShapeTransformerPathExt : public virtual IInterface {
public:
    // The result is an object and not a bool, and it comes as a bare IInterface that needs a cast
    // before use.
    virtual std::shared_ptr<IInterface> ShapeFillHit(float DeviceX, float DeviceY, bool OnlyMLFilled) = 0;
    virtual std::shared_ptr<IInterface> ShapePathHit(float DeviceX, float DeviceY,
                                                     float StrokeDevicePixels) = 0;
    // Gives the node as the result and the position through UserX and UserY. Pixels is a tolerance
    // in device terms, so the reach in shape units depends on the zoom.
    virtual IXMLNodePtr PathDrawingMLNodeAtXY(float DeviceX, float DeviceY, float Pixels, float& UserX,
                                              float& UserY) = 0;
    virtual bool ShapeFillIntersectsRect(TRectF Rect, bool OnlyMLFilled) = 0;
    virtual bool ShapeStrokeIntersectsRect(TRectF Rect, float StrokePixels) = 0;
};

class IktShapeTransformerPathExtSupport : public virtual IInterface {
public:
    virtual std::shared_ptr<IktShapeTransformerPathExt> GetPathExt(bool CreateNew) = 0;
};

// Maps between shape and device space and owns the handles that move, size, rotate and reshape a
// shape. Rotation is in radians.
class IktShapeTransformer : public virtual IktShapeTransformMatrix {
public:
    virtual std::shared_ptr<IktShapeAdjustmentHandleVisibleProperties> GetHandleVisibleProperties() const = 0;
    virtual void
    SetHandleVisibleProperties(const std::shared_ptr<IktShapeAdjustmentHandleVisibleProperties>& Value) = 0;
    // Ties the transformer to a shape, an origin and a zoom, which the mappings between shape and
    // device depend on; call it before using them.
    virtual void InitShape(const std::shared_ptr<IktShape>& Shape, TPointF Origin, float Zoom) = 0;
    virtual void InitShapeUserMatrix(const std::shared_ptr<IktShape>& Shape, const TMatrix& ToUserMatrix) = 0;
    virtual float GetRotation() const = 0;
    // Notifies OnShapeUpdate when the value changes.
    virtual void SetRotation(float Value) = 0;
    // Sets the rotation and rebuilds the shape-to-device matrix, without notification.
    virtual void ApplyRotation(float Value) = 0;
    virtual float GetCenterX() const = 0;
    virtual float GetCenterY() const = 0;
    virtual TPointF GetLiveAdjustmentTranslate() const = 0;
    virtual TPointF GetOrigin() const = 0;
    // A separate flag is needed because (0, 0) is a valid origin and cannot stand for one not yet
    // set.
    virtual bool GetOriginSet() const = 0;
    virtual float GetZoom() const = 0;
    virtual TSizeF GetLastSize() const = 0;
    virtual void ResetCenter() = 0;
    virtual bool GetResetCenterOnNewSize() const = 0;
    virtual void SetResetCenterOnNewSize(bool Value) = 0;
    virtual bool GetIsFlipped() const = 0;
    virtual void SetIsFlipped(bool Value) = 0;
    virtual std::shared_ptr<IktShapeAdjustmentHandle> GetSelectedHandle() const = 0;
    virtual void SetSelectedHandle(const std::shared_ptr<IktShapeAdjustmentHandle>& Value) = 0;
    virtual std::shared_ptr<IktShapeAdjustmentHandle> GetPenEditAdjustHandle(bool Select) = 0;
    virtual TktShapeTransformerUpdate GetOnShapeUpdate() const = 0;
    // There is one callback, so setting it replaces the previous one; to keep both, read the old
    // one first and call it from the new. A callback that captures a shared pointer to its own
    // transformer keeps that transformer alive, so capture a weak one. An empty std::function
    // throws when called.
    virtual void SetOnShapeUpdate(TktShapeTransformerUpdate Value) = 0;
    virtual TktShapeTransformerMove GetOnShapeMove() const = 0;
    virtual void SetOnShapeMove(TktShapeTransformerMove Value) = 0;
    virtual TktShapeTransformerHandles GetSupportHandles() const = 0;
    // Replaces the whole mask. To add the rotation handle, combine the current value with 2 and
    // set the result.
    virtual void SetSupportHandles(TktShapeTransformerHandles Value) = 0;
    virtual void AdjustDeviceWidth(float Width, bool Origin) = 0;
    virtual void AdjustDeviceHeight(float Height, bool Origin) = 0;
    virtual void AdjustDeviceOrigin(float X, float Y) = 0;
    // Four floats in the order rotation, zoom, width, height; a mixed-up call still compiles.
    virtual void GetProperties(float& Rotation, float& Zoom, float& Width, float& Height) const = 0;
    virtual void GetDeviceCenter(float& X, float& Y) const = 0;
    // The corners come in reading order, not around the outline. Joining them as listed crosses
    // the shape, so swap the last two to draw a closed border.
    virtual void GetDeviceCorners(TPointF& TopLeft, TPointF& TopRight, TPointF& BottomLeft,
                                  TPointF& BottomRight) const = 0;
    virtual void GetShapeCorners(TPointF& TopLeft, TPointF& TopRight, TPointF& BottomLeft,
                                 TPointF& BottomRight) const = 0;
    virtual void MoveHandleX(const std::shared_ptr<IktShapeAdjustmentHandle>& Handle, float aValue) = 0;
    virtual void MoveHandleY(const std::shared_ptr<IktShapeAdjustmentHandle>& Handle, float aValue) = 0;
    // Moves both axes in one call, so a drag need not pass through a half-moved state between
    // MoveHandleX and MoveHandleY.
    virtual void MoveHandleXY(const std::shared_ptr<IktShapeAdjustmentHandle>& Handle, float aX,
                              float aY) = 0;
    // Ends a drag, so it belongs after the last MoveHandle call and not after each one.
    virtual void FinishMovement(bool AllowShapeCustom, bool ForceNewOrigin) = 0;
    virtual std::shared_ptr<IktShapeAdjustmentHandle> GetHandleAtXY(float X, float Y) = 0;
    virtual bool IsPointInFill(float X, float Y) = 0;
    // Extra widens the stroke for the test, so that a thin line can still be hit.
    virtual bool IsPointInStroke(float X, float Y, float Extra) = 0;
    virtual bool RectIntersectsFill(TRectF aRect) = 0;
    virtual bool RectIntersectsStroke(TRectF aRect, float Extra) = 0;
};

class IktShapeCustomFinishMovement : public virtual IInterface {
public:
    // Receives the whole transformer, so the hook can read the rotation, zoom and selected handle
    // as the move left them.
    virtual bool DoCustomFinishMovement(const std::shared_ptr<IktShapeTransformer>& Transformer) = 0;
};
