#pragma once
// Shape XML: the stored form of a whole shape of either kind. A document element "xml" holds one
// shape element ("SVGShape", "DMLShape", or "UnknownShape" for a further kind that serialises
// itself) in the shape namespace, whose content the shape writes.
#include "shapes/core/KT.Shape.Intf.h"

#include <memory>
#include <string>
#include <string_view>

inline constexpr char16_t ShapeXMLNamespace[] = u"urn:cantorellia:shape";

// Raises "Shape does not support XML" for a shape that cannot write itself.
std::u16string ShapeToXML(const std::shared_ptr<IktShape>& Shape);
// The first "SVGShape" or "DMLShape" element in document order, at any depth, loaded; null when
// there is none. Malformed XML raises the parser's error and a shape that cannot load its content
// raises its error: nothing is returned then.
std::shared_ptr<IktShape> ShapeFromXML(std::u16string_view Text);
