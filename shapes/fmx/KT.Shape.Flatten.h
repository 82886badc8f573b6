#pragma once
// Flattened geometry: a DrawingML shape's outline as custom geometry of literal points, for the
// editors, and the shape XML of preset shapes with its process-wide cache.
#include "shapes/core/KT.Shape.Intf.h"
#include "shapes/drawingml/KT.Shape.DrawingML.Shape.h"

#include <memory>
#include <string>
#include <string_view>

// A new shape holding Source's outline; (OffX, OffY) is where the outline's top-left lies in
// Source's frame, in EMU ((0, 0) without Stretch, which keeps Source's frame).
std::shared_ptr<IktShape> FlattenDrawingMLShape(const std::shared_ptr<IktShape>& Source, bool Stretch,
                                                float& OffX, float& OffY);
// The flattened outline in editable form in a new shape.
std::shared_ptr<IktShape> ShapeToCustomGeometry(const std::shared_ptr<IktShape>& Source, float& OffX,
                                                float& OffY);
// FlattenDrawingMLShape with Stretch; the transformer (when given) is moved so that the outline
// stays where it was. Shape itself is not changed.
std::shared_ptr<IktShape> FlattenShape(const std::shared_ptr<IktShape>& Shape,
                                       const std::shared_ptr<IktShapeTransformer>& Transformer);
// Shape becomes ShapeToCustomGeometry(Shape); the transformer (when given) follows it.
void ConvertShapeToCustomGeometry(std::shared_ptr<IktShape>& Shape,
                                  const std::shared_ptr<IktShapeTransformer>& Transformer);
// In place: Shape's geometry object gets the flattened outline in editable form, sized to its
// bounds, and the transformer (required) moves so that nothing jumps. Raises
// EktDrawingMLException "Invalid shape for this procedure" for a shape without DrawingML, after
// clearing the transformer's inside handles.
void FlattenShapeAfterHandleMovement(const std::shared_ptr<IktShape>& Shape,
                                     const std::shared_ptr<IktShapeTransformer>& Transformer);
// In place, the frame unchanged: Geometry (Shape's) gets Shape's flattened outline in editable form.
void FlattenShapeForPointEditing(const std::shared_ptr<IktShape>& Shape,
                                 const std::shared_ptr<IktShapeTransformer>& Transformer,
                                 const std::shared_ptr<IktShapeDrawingML>& Geometry);
// The flattening after a handle drag as the service the shape object finishes a movement with.
std::shared_ptr<IktShapeHandleMovementFlattening> NewShapeHandleMovementFlattening();

// The shape's own geometry, for point and pen editing.
std::shared_ptr<IktShapeDrawingML>
ShapeDrawingMLForEditing(const std::shared_ptr<IktShape>& Shape,
                         const std::shared_ptr<IktShapeTransformer>& Transformer);

// Shape XML of the catalogue's shape of that name, as custom geometry.
std::u16string PresetShapeXML(std::u16string_view PresetName);
// The same, computed once per name and process.
std::u16string CachedPresetShapeXML(std::u16string_view PresetName);
// The cached preset shape XML when ShapeXML names a preset geometry; ShapeXML otherwise, also
// when it cannot be read.
std::u16string PresetShapeXMLForShapeXML(const std::u16string& ShapeXML);
