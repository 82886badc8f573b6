#pragma once
// The preset geometry catalogue: a document whose definitions element ("presetShapeDefinitons",
// spelled so) holds one element per preset, named by the preset. One catalogue serves the whole
// process through the services pool; geometries take copies of its elements.
#include "base/formats/KT.XMLDoc.h"
#include "base/io/KT.Streams.h"
#include "shapes/core/KT.Shape.Intf.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The namespace of the root element a geometry holds its preset's definition under.
inline constexpr std::u16string_view PresetLocalNamespace = u"urn:cantorellia:shapes:preset";

// A preset's definition as every geometry of it reads it: the element alone under a root element
// "kt:PresetLocalNode", and the nodes a geometry lists, in document order: adjust values ("gd" in
// "avLst"), guides ("gd" in "gdLst"), handles ("ahXY", "ahPolar" in "ahLst") and text rectangles
// ("rect" without children).
struct TktPresetDefinition {
    enum class TKind : uint8_t { AdjustValue, Guide, Handle, TextRect };
    struct TItem {
        TKind Kind;
        IXMLNodePtr Node;
        std::u16string Name; // of an adjust value or guide
        // Its formula split into operator and arguments (SplitDrawingMLFormula), where it has one.
        std::optional<std::vector<std::u16string>> Formula;
    };
    std::shared_ptr<const TXMLDocument> Document;
    std::vector<TItem> Items;
};

class TktShapeDrawingMLPresetGeoms : public IktShapeDrawingMLPresetGeoms {
public:
    // Each loads a document and checks it; a failure raises and makes no catalogue.
    static std::shared_ptr<TktShapeDrawingMLPresetGeoms> Create(const std::u16string& XMLFileName);
    static std::shared_ptr<TktShapeDrawingMLPresetGeoms> CreateFromStream(IInStream& Stream);
    static std::shared_ptr<TktShapeDrawingMLPresetGeoms> CreateFromString(std::string_view XML);

    int32_t ShapeCount() const override { return static_cast<int32_t>(FShapes.size()); }
    std::u16string GetShapeName(int32_t Index) const override;
    std::u16string GetShapeXML(int32_t Index) const override;
    std::u16string GetShapeXMLByName(std::u16string_view ShapeName) const override;
    int32_t IndexOfShapeName(std::u16string_view ShapeName) const override;

    // The preset's definition element; nullptr when the catalogue has none of that name.
    IXMLNodePtr FindShapeNode(std::u16string_view ShapeName) const;
    // The definition, parsed on first use (from any thread) and shared by every geometry of the
    // preset, which only read it; nullptr when the catalogue has none of that name.
    std::shared_ptr<const TktPresetDefinition> SharedShapeDefinition(std::u16string_view ShapeName) const;

private:
    TktShapeDrawingMLPresetGeoms() = default;
    void CheckDocument();
    const IXMLNodePtr& At(int32_t Index) const;

    std::unique_ptr<TXMLDocument> FXMLDocument;
    IXMLNodePtr FDefsNode;
    // The preset elements in catalogue order, with their names.
    IXMLNodes FShapes;
    std::vector<std::u16string> FNames;
    mutable std::mutex FDefinitionsLock;
    // By index, null until made; guarded by FDefinitionsLock.
    mutable std::vector<std::shared_ptr<const TktPresetDefinition>> FDefinitions;
};

// Loads the file and makes it the process-wide catalogue; a failure keeps the previous one.
void InitPresetGeom(const std::u16string& XMLFileName);
// Raises when there is no process-wide catalogue.
std::shared_ptr<IktShapeDrawingMLPresetGeoms> PresetShapeDefinitions();
bool PresetGeomInitialized();
// Copies the preset's definition element under Destination; raises without a catalogue or preset.
void CopyPresetGeometry(const IXMLNodePtr& Destination, std::u16string_view PresetName);
// A document "xml" > "spPr" > "prstGeom", or with AsCustom "custGeom" holding the definition.
std::shared_ptr<TXMLDocument> NewPresetShapeDocument(std::u16string_view PresetName, bool AsCustom);
std::shared_ptr<IktShape> ShapeFromPreset(std::u16string_view PresetName, bool AsCustom);

// The program's own default shape, shipped in the catalogue and built in for when it is missing.
inline constexpr std::u16string_view DefaultShapePresetName = u"defaultRect";
// The definition element of the built-in default shape (a rectangle; "crAdj1" rounds its corners,
// "crAdj2" insets its text rectangle).
std::u16string_view BuiltinDefaultShapeXML();
// ShapeFromPreset as custom geometry; without the catalogue or the preset, logs and answers the
// built-in default shape, so that one missing preset never aborts loading a whole document.
std::shared_ptr<IktShape> ShapeFromPresetOrDefault(std::u16string_view PresetName);
