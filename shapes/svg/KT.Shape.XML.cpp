/*
 * Writes a shape as an XML document and builds a shape from one. The element name carries the
 * kind: writing picks it from the interfaces the shape supports, and reading picks the empty shape
 * to create from it. The content is left to the shape's own IktShapeXMLSerialization.
 */
#include "shapes/svg/KT.Shape.XML.h"

#include "base/core/KT.Exceptions.h"
#include "base/formats/KT.XMLDoc.h"
#include "shapes/drawingml/KT.Shape.DrawingML.Shape.h"
#include "shapes/svg/KT.Shape.Factories.h"

#include <vector>

namespace {

[[noreturn]] void NoXML() {
    throw TraceRaise(EKTException(u"Shape does not support XML"));
}

std::shared_ptr<IktShape> LoadInto(std::shared_ptr<IktShape> Shape, const IXMLNodePtr& Node) {
    auto Serial = std::dynamic_pointer_cast<IktShapeXMLSerialization>(Shape);
    if (!Serial)
        NoXML();
    Serial->LoadFromXML(Node);
    return Shape;
}

} // namespace

std::u16string ShapeToXML(const std::shared_ptr<IktShape>& Shape) {
    TXMLDocument Doc;
    Doc.SetVersion(u"1.0");
    auto Root = Doc.AddChild(u"xml");
    auto Serial = std::dynamic_pointer_cast<IktShapeXMLSerialization>(Shape);
    if (!Serial)
        NoXML();
    // SVG support is asked first, so a shape with both interfaces is stored as "SVGShape".
    // ShapeFromXML does not look for "UnknownShape".
    const char16_t* Name = std::dynamic_pointer_cast<IktShapeSVGSupport>(Shape)         ? u"SVGShape"
                           : std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(Shape) ? u"DMLShape"
                                                                                        : u"UnknownShape";
    auto Element = Root->AddChild(Name);
    Element->SetAttribute(u"xmlns", ShapeXMLNamespace);
    Serial->SaveToXML(Element);
    return Doc.SaveToXML();
}

std::shared_ptr<IktShape> ShapeFromXML(std::u16string_view Text) {
    TXMLDocument Doc;
    Doc.LoadFromXML(Text);
    // Depth first in document order, with a stack of its own so that deep nesting cannot
    // exhaust the call stack.
    std::vector<IXMLNodePtr> Pending{Doc.Node()};
    while (!Pending.empty()) {
        const IXMLNodePtr Node = Pending.back();
        Pending.pop_back();
        if (Node->NodeType() == TNodeType::ntElement) {
            const std::u16string Name = Node->NodeName();
            // The first match decides: if its content fails to load, the error leaves the function
            // and no later shape is tried.
            if (Name == u"SVGShape")
                return LoadInto(TktShapeEmptySVGFactory::NewUninitializedSVGShape(), Node);
            if (Name == u"DMLShape")
                return LoadInto(NewEmptyShape(), Node);
        }
        const IXMLNodes Children = Node->ChildNodes();
        // Pushed in reverse because the stack pops the last one first: for children a and b, b is
        // pushed, then a, and a is visited next.
        for (auto It = Children.rbegin(); It != Children.rend(); ++It)
            if ((*It)->NodeType() == TNodeType::ntElement)
                Pending.push_back(*It);
    }
    return nullptr;
}
