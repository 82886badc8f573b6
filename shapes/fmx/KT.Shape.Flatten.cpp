/*
 * Redraws a DrawingML shape as custom geometry by running the renderer into another shape, and
 * serves the XML of preset shapes. FlattenDrawingMLShape does the core work and reports how far
 * the result's origin moved. The functions around it either return a new shape or write the result
 * back into existing geometry, and most then pass the offset to the transformer so that it can
 * follow. The preset functions at the end share one locked, process-wide cache.
 */
#include "shapes/fmx/KT.Shape.Flatten.h"

#include "base/core/KT.Services.h"
#include "base/formats/KT.XMLDoc.h"
#include "shapes/drawingml/KT.Shape.DrawingML.GeomEdit.h"
#include "shapes/drawingml/KT.Shape.DrawingML.PresetGeom.h"
#include "shapes/drawingml/KT.Shape.DrawingML.Shape.h"
#include "shapes/drawingml/KT.Shape.DrawingML.Utils.h"
#include "shapes/drawingml/KT.Shape.DrawingML.h"
#include "shapes/fmx/KT.Shape.FMX.DrawingMLRender.h"
#include "shapes/svg/KT.Shape.XML.h"
#include "shapes/transform/KT.Shape.Transformer.h"

#include <cmath>
#include <map>
#include <mutex>
#include <vector>

namespace {

[[noreturn]] void Raise(std::u16string Text) {
    throw TraceRaise(EktDrawingMLException(std::move(Text)));
}

// A null Shape raises as well, because the cast of a null pointer gives null.
std::shared_ptr<IktShapeDrawingMLSupport> DrawingMLOf(const std::shared_ptr<IktShape>& Shape) {
    auto Support = std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(Shape);
    if (!Support)
        Raise(u"Shape does not support DrawingML");
    return Support;
}

// The process-wide preset shape XML, by exact name; entries stay.
struct TktPresetShapeXMLCache {
    std::mutex Lock;
    // The transparent comparator lets find take a string view without building a string first.
    std::map<std::u16string, std::u16string, std::less<>> Entries;
};

} // namespace

// With Stretch the result is sized to the bounds of what the source draws; without it the source's
// EMU extent is kept and both offsets come back as 0. OffX and OffY are outputs only, and their
// incoming values are ignored.
std::shared_ptr<IktShape> FlattenDrawingMLShape(const std::shared_ptr<IktShape>& Source, bool Stretch,
                                                float& OffX, float& OffY) {
    const auto Support = DrawingMLOf(Source);
    auto Probe = NewEmptyValidMLShape();
    Probe->SetExtents(Source->GetExtents());
    TRectF R;
    if (!Stretch) {
        const TSizeF Ext = Support->GetDrawingML()->GetEmuExtent();
        R = TRectF{0, 0, Ext.Width, Ext.Height};
        OffX = OffY = 0;
    } else {
        // First pass, for measuring only: the probe is dropped and just the bounds are used.
        // Bounds of -100.4 to 900.6 across round to -100 and 901, giving a width of 1001 and an
        // OffX of 100.
        const TRectF B = TktShapeFlattenFactory::NewDrawingMLShapeToDrawingMLShape()->RenderToDrawingMLShape(
            Source, Probe, true, 0, 0, 1.0f);
        R = TRectF{std::nearbyint(B.Left), std::nearbyint(B.Top), std::nearbyint(B.Right),
                   std::nearbyint(B.Bottom)};
        OffX = -R.Left;
        OffY = -R.Top;
    }
    auto Result = NewEmptyValidMLShape();
    const auto ResultGeom = DrawingMLOf(Result)->GetDrawingML();
    // A flat or empty drawing, such as one horizontal line, has no usable area, so the source's
    // extents are used instead. Writing the test as a negation also sends NaN sizes this way.
    if (!(R.Width() > 0 && R.Height() > 0))
        Result->SetExtents(Source->GetExtents());
    else
        ResultGeom->SetEmuExtent(R.Width(), R.Height());
    // Second pass, writing the paths moved so that the measured top left lands on 0, 0. Stretch is
    // false here because the result's extent is now that of the bounds, and mapping the source's
    // extent onto it would scale the drawing.
    TktShapeFlattenFactory::NewDrawingMLShapeToDrawingMLShape()->RenderToDrawingMLShape(Source, Result, false,
                                                                                        OffX, OffY, 1.0f);
    RemoveTrailingMoveTos(ResultGeom);
    // The sign turns round for the caller: the paths were moved by 100 to fit, so the result's
    // origin lies at -100 in the source's coordinates.
    OffX = -OffX;
    OffY = -OffY;
    // -0 reads as 0.
    OffX += 0.0f;
    OffY += 0.0f;
    return Result;
}

std::shared_ptr<IktShape> ShapeToCustomGeometry(const std::shared_ptr<IktShape>& Source, float& OffX,
                                                float& OffY) {
    const auto Flat = FlattenDrawingMLShape(Source, true, OffX, OffY);
    auto Result = NewEmptyValidMLShape();
    Result->SetExtents(Flat->GetExtents());
    CopyDrawingMLEditable(DrawingMLOf(Flat)->GetDrawingML(), DrawingMLOf(Result)->GetDrawingML());
    return Result;
}

std::shared_ptr<IktShape> FlattenShape(const std::shared_ptr<IktShape>& Shape,
                                       const std::shared_ptr<IktShapeTransformer>& Transformer) {
    // Called only for its exception; the returned interface is not needed.
    DrawingMLOf(Shape);
    float OffX = 0, OffY = 0;
    auto Result = FlattenDrawingMLShape(Shape, true, OffX, OffY);
    // The offset is applied with the original Shape, not with Result. Without a transformer it is
    // dropped.
    if (Transformer)
        ApplyShapeOffsetToTransformer(Transformer, Shape, OffX, OffY);
    return Result;
}

void ConvertShapeToCustomGeometry(std::shared_ptr<IktShape>& Shape,
                                  const std::shared_ptr<IktShapeTransformer>& Transformer) {
    DrawingMLOf(Shape);
    float OffX = 0, OffY = 0;
    // Shape is replaced only once the conversion has succeeded, so an exception leaves the
    // caller's pointer as it was. The transformer below then receives the new shape.
    Shape = ShapeToCustomGeometry(Shape, OffX, OffY);
    if (Transformer)
        ApplyShapeOffsetToTransformer(Transformer, Shape, OffX, OffY);
}

namespace {

// Does nothing for a null transformer or one without inside handles.
void ClearInsideHandles(const std::shared_ptr<IktShapeTransformer>& Transformer) {
    if (auto Inside = std::dynamic_pointer_cast<IktShapeInsideAdjustHandles>(Transformer))
        Inside->ClearInsideAdjustHandles();
}

} // namespace

// Rewrites the shape in place, so holders of Shape and of its geometry keep the same objects.
void FlattenShapeAfterHandleMovement(const std::shared_ptr<IktShape>& Shape,
                                     const std::shared_ptr<IktShapeTransformer>& Transformer) {
    ClearInsideHandles(Transformer);
    const auto Support = std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(Shape);
    if (!Support)
        Raise(u"Invalid shape for this procedure");
    const auto G = Support->GetDrawingML();
    float OffX = 0, OffY = 0;
    const auto Flat = FlattenDrawingMLShape(Shape, true, OffX, OffY);
    // G is the geometry that Flat was drawn from, so it may be emptied only after the flattening
    // is done.
    ResetToEmptyCustomGeometry(G);
    Shape->SetExtents(Flat->GetExtents());
    CopyDrawingMLEditable(DrawingMLOf(Flat)->GetDrawingML(), G);
    ApplyShapeOffsetToTransformer(Transformer, Shape, OffX, OffY);
}

// Flattens without Stretch, so the extent stays and the offsets are 0; that is why the transformer
// is not moved here and only loses its inside handles.
void FlattenShapeForPointEditing(const std::shared_ptr<IktShape>& Shape,
                                 const std::shared_ptr<IktShapeTransformer>& Transformer,
                                 const std::shared_ptr<IktShapeDrawingML>& Geometry) {
    ClearInsideHandles(Transformer);
    float OffX = 0, OffY = 0;
    const auto Flat = FlattenDrawingMLShape(Shape, false, OffX, OffY);
    ResetToEmptyCustomGeometry(Geometry);
    Shape->SetExtents(Flat->GetExtents());
    CopyDrawingMLEditable(DrawingMLOf(Flat)->GetDrawingML(), Geometry);
}

namespace {

class TktShapeHandleMovementFlattening final : public IktShapeHandleMovementFlattening {
public:
    // The leading :: in the body picks the free function; without it the method would call itself
    // without end.
    void FlattenShapeAfterHandleMovement(const std::shared_ptr<IktShape>& Shape,
                                         const std::shared_ptr<IktShapeTransformer>& Transformer) override {
        ::FlattenShapeAfterHandleMovement(Shape, Transformer);
    }
};

} // namespace

std::shared_ptr<IktShapeHandleMovementFlattening> NewShapeHandleMovementFlattening() {
    return std::make_shared<TktShapeHandleMovementFlattening>();
}

// Only checks the transformer and hands out the shape's live geometry; nothing is flattened or
// copied.
std::shared_ptr<IktShapeDrawingML>
ShapeDrawingMLForEditing(const std::shared_ptr<IktShape>& Shape,
                         const std::shared_ptr<IktShapeTransformer>& Transformer) {
    if (!Transformer)
        Raise(u"Transformer can not be nil");
    return DrawingMLOf(Shape)->GetDrawingML();
}

std::u16string PresetShapeXML(std::u16string_view PresetName) {
    return ShapeToXML(ShapeFromPreset(PresetName, true));
}

std::u16string CachedPresetShapeXML(std::u16string_view PresetName) {
    const auto Cache = KTServices::FindOrInstall<TktPresetShapeXMLCache>(
        [] { return std::make_shared<TktPresetShapeXMLCache>(); });
    // Computed under the lock, so that two threads asking for one name build it once.
    std::lock_guard Guard(Cache->Lock);
    if (const auto It = Cache->Entries.find(PresetName); It != Cache->Entries.end())
        return It->second;
    // If the preset cannot be built, the exception leaves before the insert, so no entry is stored
    // and the next request tries again.
    std::u16string XML = PresetShapeXML(PresetName);
    Cache->Entries.emplace(std::u16string(PresetName), XML);
    return XML;
}

std::u16string PresetShapeXMLForShapeXML(const std::u16string& ShapeXML) {
    try {
        TXMLDocument Doc;
        Doc.LoadFromXML(ShapeXML);
        std::u16string Name;
        bool Found = false;
        // Depth first, with a stack of its own; within one list the first prstGeom ends the scan
        // of that list, and a later one in the walk replaces an earlier.
        std::vector<IXMLNodes> Lists{Doc.Node()->ChildNodes()};
        while (!Lists.empty()) {
            // The list is moved out before pop_back destroys its slot.
            const IXMLNodes List = std::move(Lists.back());
            Lists.pop_back();
            std::vector<IXMLNodes> Inner;
            for (const auto& Node : List) {
                // The local name matches whatever the namespace prefix. A prstGeom without a prst
                // attribute is treated like any other node, and its children are searched.
                if (Node->NodeType() == TNodeType::ntElement && Node->LocalName() == u"prstGeom" &&
                    Node->HasAttribute(u"prst")) {
                    Name = Node->GetAttribute(u"prst");
                    Found = true;
                    // Child lists gathered before the match are still walked. For a list holding
                    // sp and then prstGeom A, with prstGeom B inside sp, A is taken first and B
                    // then replaces it.
                    break;
                }
                if (Node->HasChildNodes())
                    Inner.push_back(Node->ChildNodes());
            }
            // Pushed in reverse, so that the first child list is popped first and the walk follows
            // document order.
            for (auto It = Inner.rbegin(); It != Inner.rend(); ++It)
                Lists.push_back(std::move(*It));
        }
        // Found is kept apart from Name so that an empty prst value still counts as a match and
        // goes to the lookup.
        if (Found)
            return CachedPresetShapeXML(Name);
    } catch (...) {
        // an unreadable text or an unknown preset gives the text back
    }
    return ShapeXML;
}
