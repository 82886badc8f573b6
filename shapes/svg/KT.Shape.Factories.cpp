/*
 * Gives the shape XML reader an empty SVG shape to fill.
 */
#include "shapes/svg/KT.Shape.Factories.h"

#include "shapes/svg/KT.Shape.BVE.SVGObj.h"

std::shared_ptr<IktShape> TktShapeEmptySVGFactory::NewUninitializedSVGShape() {
    return NewEmptySVGShape();
}
