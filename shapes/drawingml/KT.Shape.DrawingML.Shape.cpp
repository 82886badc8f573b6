/*
 * Implements the shape object as a thin layer over a DrawingML geometry, which holds the outline,
 * the extent and the text rectangle, while the shape adds a paint style and converts between
 * pixels and EMU. Factories build shapes from a document, a node, a snippet or nothing. The free
 * functions at the end ask about any shape by first getting at its geometry.
 */
#include "shapes/drawingml/KT.Shape.DrawingML.Shape.h"

#include "base/core/KT.Numbers.h"
#include "base/core/KT.Services.h"
#include "shapes/drawingml/KT.Shape.DrawingML.PaintStyle.h"
#include "shapes/drawingml/KT.Shape.DrawingML.Utils.h"
#include "shapes/drawingml/KT.Shape.DrawingML.h"

#include <algorithm>

TktDrawingMLShape::TktDrawingMLShape(const IXMLNodePtr& Node, bool ChildrenOnly)
    : FDrawingML(NewShapeDrawingMLFromNode(Node, ChildrenOnly)) {}

TktDrawingMLShape::TktDrawingMLShape(std::u16string_view XMLSnippet)
    : FDrawingML(NewShapeDrawingMLFromXML(XMLSnippet)) {}

TktDrawingMLShape::TktDrawingMLShape(std::shared_ptr<IktShapeDrawingML> DrawingML)
    : FDrawingML(std::move(DrawingML)) {}

std::shared_ptr<TktDrawingMLShape> TktDrawingMLShape::CreateEmpty() {
    return std::make_shared<TktDrawingMLShape>(NewEmptyShapeDrawingML());
}

std::shared_ptr<TktDrawingMLShape> TktDrawingMLShape::CreateEmptyValidML() {
    return std::make_shared<TktDrawingMLShape>(NewEmptyCustomShapeDrawingML());
}

// Writes the geometry alone; the paint style is not part of what is saved.
void TktDrawingMLShape::SaveToXML(const IXMLNodePtr& ParentNode) {
    FDrawingML->SerializeTo(ParentNode);
}

// Only the geometry is replaced: a paint style already set or created stays. A geometry fetched
// earlier through GetDrawingML remains the old one and no longer follows this shape.
void TktDrawingMLShape::LoadFromXML(const IXMLNodePtr& ParentNode) {
    auto geometry = NewShapeDrawingMLFromNode(ParentNode, true);
    FDrawingML = std::move(geometry);
}

// The return value tells whether the flattening was done here. The geometry is asked first, so a
// shape that keeps its form never looks for the service.
bool TktDrawingMLShape::DoCustomFinishMovement(const std::shared_ptr<IktShapeTransformer>& Transformer) {
    if (FDrawingML->PreserveGeometryAfterHandleMovement())
        return false;
    const auto Flattening = KTServices::Find<IktShapeHandleMovementFlattening>();
    // Gives null when no shared pointer owns the shape, for example one on the stack, where
    // shared_from_this would throw. The service needs a shared pointer, so such a shape is left as
    // it is.
    const auto Self = weak_from_this().lock();
    if (!Flattening || !Self)
        return false;
    Flattening->FlattenShapeAfterHandleMovement(Self, Transformer);
    return true;
}

// Setting a null style through SetPaintStyle brings the default back on the next call.
std::shared_ptr<IktShapePaintStyle> TktDrawingMLShape::GetPaintStyle() {
    if (!FPaintStyle)
        FPaintStyle = DefaultShapePaintStyle();
    return FPaintStyle;
}

bool TktDrawingMLShape::GetDefinesTextRect() const {
    return FDrawingML->DefinesTextRect();
}

TRectF TktDrawingMLShape::GetTextRect() const {
    float l, t, r, b;
    FDrawingML->GetEmuTextRect(l, t, r, b);
    // Each edge is rounded to a whole EMU before the conversion, so 95249.6 counts as 95250 and
    // gives 10 pixels.
    const auto px = [](float v) { return EMUToPixels(static_cast<float>(RoundEven(v))); };
    return {px(l), px(t), px(r), px(b)};
}

bool TktDrawingMLShape::IsEmpty() const {
    return FDrawingML->IsEmptyGeometry();
}

// Converted from the geometry on every call; no pixel size is stored that could fall out of step
// with it.
TSizeF TktDrawingMLShape::DesignedDims() const {
    const TSizeF ext = FDrawingML->GetEmuExtent();
    return {EMUToPixels(ext.Width), EMUToPixels(ext.Height)};
}

// The extent is stored in whole EMU, so a size can come back slightly changed: 1.25 pixels is
// 11906.25 EMU, stored as 11906 and read back as about 1.24997. SetWidth and SetHeight also end
// here, passing the other side as read through DesignedDims.
void TktDrawingMLShape::SetDesignedDims(float cx, float cy) {
    FDrawingML->SetEmuExtent(static_cast<float>(RoundEven(PixelsToEMU(cx))),
                             static_cast<float>(RoundEven(PixelsToEMU(cy))));
}

// If FindNode has no answer, the top-level elements are compared by their full node name and the
// first match is taken. When that fails too, a null node is passed on.
std::shared_ptr<IktShape> ShapeFromXMLDocument(const TXMLDocument& Document) {
    IXMLNodePtr node = Document.Node()->FindNode(u"xml");
    if (!node) {
        for (const auto& child : Document.Node()->ChildNodes())
            if (child->NodeType() == TNodeType::ntElement && child->NodeName() == u"xml") {
                node = child;
                break;
            }
    }
    return ShapeFromXMLNode(node, true);
}

std::shared_ptr<IktShape> ShapeFromXMLNode(const IXMLNodePtr& Node, bool ChildrenOnly) {
    return std::make_shared<TktDrawingMLShape>(Node, ChildrenOnly);
}

std::shared_ptr<IktShape> ShapeFromXMLSnippet(std::u16string_view XMLSnippet) {
    return std::make_shared<TktDrawingMLShape>(XMLSnippet);
}

std::shared_ptr<IktShape> NewEmptyShape() {
    return TktDrawingMLShape::CreateEmpty();
}

std::shared_ptr<IktShape> NewEmptyValidMLShape() {
    return TktDrawingMLShape::CreateEmptyValidML();
}

namespace {

// Answers null for a null shape as well as for one without DrawingML support, so the predicates
// below return false for both.
std::shared_ptr<IktShapeDrawingML> GeometryOf(const std::shared_ptr<IktShape>& Shape) {
    const auto support = std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(Shape);
    return support ? support->GetDrawingML() : nullptr;
}

// Carries the highest style so far in Max through the whole walk, comparing styles by their order
// in the enumeration.
void MaxFill(const std::shared_ptr<IktShapeDrawingMLSupport>& Support, const IXMLNodePtr& Node,
             TktShapePaintFillStyle& Max, int32_t Depth) {
    if (!Node)
        return;
    CheckDrawingMLDepth(Depth);
    const std::u16string name = Node->LocalName();
    if (name == u"path") {
        // A path without the attribute counts as "norm", the same default the render parser uses,
        // while "none" leaves Max alone. Paths are not searched any deeper.
        const std::u16string fill = Node->HasAttribute(u"fill") ? Node->GetAttribute(u"fill") : u"norm";
        if (fill != u"none")
            Max = std::max(Max, FillStyleFromText(fill));
    } else if (name == u"prstGeom") {
        // Passing a null Support is what stops a "prstGeom" within the definition from being
        // followed again. A missing preset node ends at the null check above.
        if (Support)
            MaxFill(nullptr, Support->GetDrawingML()->GetPresetGeomNode(), Max, Depth + 1);
    } else {
        for (const auto& child : Node->ChildNodes())
            MaxFill(Support, child, Max, Depth + 1);
    }
}

} // namespace

bool ShapeIsCustomGeometry(const std::shared_ptr<IktShape>& Shape) {
    const auto geometry = GeometryOf(Shape);
    return geometry && geometry->IsCustomGeometry();
}

bool ShapeIsPreset(const std::shared_ptr<IktShape>& Shape) {
    const auto geometry = GeometryOf(Shape);
    return geometry && geometry->IsPreset();
}

// A shape without a geometry answers false here, just as one that preserves its geometry does.
bool ShapeFlattensAfterHandleMovement(const std::shared_ptr<IktShape>& Shape) {
    const auto geometry = GeometryOf(Shape);
    return geometry && !geometry->PreserveGeometryAfterHandleMovement();
}

TktShapePaintFillStyle MaxPathFillStyle(const std::shared_ptr<IktShapeDrawingMLSupport>& Support,
                                        const IXMLNodePtr& Node) {
    // The starting value is also the answer for a null Node, for a tree without paths and when
    // every path has the fill "none".
    TktShapePaintFillStyle max = TktShapePaintFillStyle::spfsClear;
    MaxFill(Support, Node, max, 0);
    return max;
}
