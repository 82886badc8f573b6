#pragma once
// The shapes the shape XML reader loads into.
#include "shapes/core/KT.Shape.Intf.h"

#include <memory>

class TktShapeEmptySVGFactory {
public:
    // An SVG shape without document, ready for LoadFromXML.
    static std::shared_ptr<IktShape> NewUninitializedSVGShape();
};
