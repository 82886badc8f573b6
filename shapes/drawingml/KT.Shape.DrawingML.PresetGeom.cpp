/*
 * Loads a catalogue of preset shape definitions, checks its structure and answers lookups by index
 * or name. The loaders for files and streams only gather bytes; CreateFromString parses them and
 * has CheckDocument fill two parallel lists, names and elements, which all later lookups read.
 * InitPresetGeom puts one catalogue into the services pool, and the functions that copy a
 * definition fetch it from there, so a catalogue must be installed before they run. Shape creation
 * then builds a small document around the preset and hands it to ShapeFromXMLDocument.
 * ShapeFromPresetOrDefault alone replaces a missing catalogue or preset with a built-in rectangle.
 */
#include "shapes/drawingml/KT.Shape.DrawingML.PresetGeom.h"

#include "base/containers/KT.Objects.h"
#include "base/core/KT.Format.h"
#include "base/core/KT.Log.h"
#include "base/core/KT.Services.h"
#include "base/core/KT.Utf8.h"
#include "base/io/KT.PosixIO.h"
#include "shapes/drawingml/KT.Shape.DrawingML.Shape.h"
#include "shapes/drawingml/KT.Shape.DrawingML.Utils.h"
#include "shapes/drawingml/KT.Shape.DrawingML.h"

#include "shapes/drawingml/KT.Shape.DefaultRect.h" // generated from shapes/data/defaultRect.xml

#include <cerrno>

namespace {

[[noreturn]] void RaiseML(std::u16string Text) {
    throw TraceRaise(EktDrawingMLException(std::move(Text)));
}

// Must match the catalogue's element letter for letter: correcting the spelling here alone would
// make CheckDocument reject every file that uses it.
constexpr std::u16string_view DefinitionsName = u"presetShapeDefinitons";

} // namespace

std::shared_ptr<TktShapeDrawingMLPresetGeoms>
TktShapeDrawingMLPresetGeoms::Create(const std::u16string& XMLFileName) {
    const std::string path = KTStr::ToUTF8(XMLFileName);
    const int fd = KTPosix::Open(path.c_str(), O_RDONLY);
    std::string bytes;
    if (fd < 0 || !KTPosix::ReadAll(fd, bytes)) {
        // Saved before Close runs, since closing may overwrite errno and the message would then
        // name the wrong error.
        const int error = errno;
        if (fd >= 0)
            KTPosix::Close(fd);
        throw TraceRaise(
            EOSError(error, Format(u"Cannot open file \"%s\". %s", {XMLFileName, SysErrorMessage(error)})));
    }
    // Closed before parsing, so an exception from CreateFromString cannot leak the descriptor.
    KTPosix::Close(fd);
    return CreateFromString(bytes);
}

std::shared_ptr<TktShapeDrawingMLPresetGeoms>
TktShapeDrawingMLPresetGeoms::CreateFromStream(IInStream& Stream) {
    std::string bytes;
    char buffer[65536];
    // A read may deliver less than the buffer holds, so only the n bytes received are appended;
    // the loop ends at the first count that is not above zero.
    for (int64_t n; (n = Stream.ReadOnce(buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<size_t>(n));
    return CreateFromString(bytes);
}

std::shared_ptr<TktShapeDrawingMLPresetGeoms>
TktShapeDrawingMLPresetGeoms::CreateFromString(std::string_view XML) {
    // Plain new, because the constructor is private and std::make_shared could not reach it. If
    // loading or checking raises, result is dropped and the caller never sees a half-filled
    // catalogue.
    std::shared_ptr<TktShapeDrawingMLPresetGeoms> result(new TktShapeDrawingMLPresetGeoms);
    result->FXMLDocument = std::make_unique<TXMLDocument>();
    result->FXMLDocument->LoadFromBytes(XML.data(), XML.size());
    result->CheckDocument();
    return result;
}

// Runs once per catalogue, right after loading. It guarantees that FShapes is not empty and that
// FNames[i] is the name of FShapes[i], which the lookups rely on.
void TktShapeDrawingMLPresetGeoms::CheckDocument() {
    const IXMLNodePtr doc = FXMLDocument->Node();
    if (!doc->HasChildNodes())
        RaiseML(u"Invalid XML for preset geometry collection");
    const IXMLNodePtr defs = doc->FindNode(DefinitionsName);
    if (!defs)
        RaiseML(u"Invalid XML for preset geometry collection: presetShapeDefinitons does not exist.");
    // Text and comments between the presets are passed over, so an index counts preset elements
    // only.
    for (const auto& child : defs->ChildNodes())
        if (child->NodeType() == TNodeType::ntElement) {
            FNames.push_back(child->NodeName());
            FShapes.push_back(child);
        }
    if (FShapes.empty())
        RaiseML(u"Invalid XML for preset geometry collection: no shapes defined.");
    FDefsNode = defs;
}

// Bounds check shared by the index getters: with 3 shapes, 0 to 2 are valid, and -1 or 3 raises
// EListError.
const IXMLNodePtr& TktShapeDrawingMLPresetGeoms::At(int32_t Index) const {
    if (Index < 0 || Index >= ShapeCount())
        throw TraceRaise(EListError(Format(u"List index out of bounds (%d)", {Index})));
    return FShapes[static_cast<size_t>(Index)];
}

std::u16string TktShapeDrawingMLPresetGeoms::GetShapeName(int32_t Index) const {
    return At(Index)->NodeName();
}

std::u16string TktShapeDrawingMLPresetGeoms::GetShapeXML(int32_t Index) const {
    return At(Index)->XML();
}

// An unknown name gives an empty string here, whereas a bad index raises in GetShapeXML.
std::u16string TktShapeDrawingMLPresetGeoms::GetShapeXMLByName(std::u16string_view ShapeName) const {
    const IXMLNodePtr node = FindShapeNode(ShapeName);
    return node ? node->XML() : std::u16string();
}

// Linear search with an exact, case-sensitive comparison. If a name occurs twice the first element
// wins, and the later one can be reached by index only.
int32_t TktShapeDrawingMLPresetGeoms::IndexOfShapeName(std::u16string_view ShapeName) const {
    for (size_t i = 0; i < FNames.size(); ++i)
        if (FNames[i] == ShapeName)
            return static_cast<int32_t>(i);
    return -1;
}

IXMLNodePtr TktShapeDrawingMLPresetGeoms::FindShapeNode(std::u16string_view ShapeName) const {
    const int32_t index = IndexOfShapeName(ShapeName);
    return index < 0 ? nullptr : FShapes[static_cast<size_t>(index)];
}

namespace {

// Walks the tree in preorder, which gives Items their document order. ParentName is the local name
// of the direct parent, so a "gd" counts only directly inside "avLst" or "gdLst".
void ListDefinitionNodes(const IXMLNodePtr& Node, int32_t Depth, std::u16string_view ParentName,
                         std::vector<TktPresetDefinition::TItem>& Items) {
    CheckDrawingMLDepth(Depth);
    using TKind = TktPresetDefinition::TKind;
    const std::u16string name = Node->LocalName();
    // The test for children keeps an element that is itself named "rect" but holds a definition
    // from being taken for a text rectangle; it is walked like any other.
    if (name == u"rect" && !Node->HasChildNodes()) {
        Items.push_back({TKind::TextRect, Node, {}, {}});
    } else if (name == u"gd" && (ParentName == u"avLst" || ParentName == u"gdLst")) {
        Items.push_back({ParentName == u"avLst" ? TKind::AdjustValue : TKind::Guide,
                         Node,
                         Node->GetAttribute(u"name"),
                         {}});
        // Without the attribute Formula stays unset, which differs from an empty formula: that one
        // splits into a single empty piece. "val 50000" becomes "val" and "50000".
        if (Node->HasAttribute(u"fmla"))
            Items.back().Formula = SplitDrawingMLFormula(Node->GetAttribute(u"fmla"));
    } else if ((name == u"ahXY" || name == u"ahPolar") && ParentName == u"ahLst") {
        Items.push_back({TKind::Handle, Node, {}, {}});
    }
    for (const auto& child : Node->ChildNodes())
        if (child->NodeType() == TNodeType::ntElement)
            ListDefinitionNodes(child, Depth + 1, name, Items);
}

} // namespace

// The name is looked up before locking because FNames no longer changes once the catalogue is
// made. The lock is then held through the parsing, so two threads asking for the same preset
// cannot both build it, and requests for other presets wait meanwhile.
std::shared_ptr<const TktPresetDefinition>
TktShapeDrawingMLPresetGeoms::SharedShapeDefinition(std::u16string_view ShapeName) const {
    const int32_t index = IndexOfShapeName(ShapeName);
    if (index < 0)
        return nullptr;
    std::lock_guard guard(FDefinitionsLock);
    // Happens on the first call only: FShapes is never empty after CheckDocument, so neither is
    // the resized list.
    if (FDefinitions.empty())
        FDefinitions.resize(FShapes.size());
    auto& definition = FDefinitions[static_cast<size_t>(index)];
    if (!definition) {
        // Parsed from text: much cheaper than copying the element node by node.
        const std::string xml = "<kt:PresetLocalNode xmlns:kt=\"" + KTStr::ToUTF8(PresetLocalNamespace) +
                                "\">" + KTStr::ToUTF8(FShapes[static_cast<size_t>(index)]->XML()) +
                                "</kt:PresetLocalNode>";
        auto document = std::make_shared<TXMLDocument>();
        document->LoadFromBytes(xml.data(), xml.size());
        auto made = std::make_shared<TktPresetDefinition>();
        ListDefinitionNodes(document->DocumentElement(), 0, u"", made->Items);
        // Stored beside the listed nodes, so the document they came from lives as long as the
        // definition.
        made->Document = std::move(document);
        // The slot is filled last. If parsing or listing raises, it stays null and the next call
        // tries again.
        definition = std::move(made);
    }
    return definition;
}

// Callers still holding the previous catalogue from PresetShapeDefinitions keep it alive through
// their shared pointer, so the exchange does not pull it away from under them.
void InitPresetGeom(const std::u16string& XMLFileName) {
    std::shared_ptr<IktShapeDrawingMLPresetGeoms> catalogue =
        TktShapeDrawingMLPresetGeoms::Create(XMLFileName);
    KTServices::Exchange(std::move(catalogue));
}

std::shared_ptr<IktShapeDrawingMLPresetGeoms> PresetShapeDefinitions() {
    auto catalogue = KTServices::Find<IktShapeDrawingMLPresetGeoms>();
    if (!catalogue)
        RaiseML(u"Call ktDrawingMLPresetGeom.InitPresetGeom before using PresetShapeDefinitions.");
    return catalogue;
}

bool PresetGeomInitialized() {
    return KTServices::Installed<IktShapeDrawingMLPresetGeoms>();
}

void CopyPresetGeometry(const IXMLNodePtr& Destination, std::u16string_view PresetName) {
    const auto catalogue = PresetShapeDefinitions();
    // This class can hand out the element itself, which saves a round trip through text; any other
    // implementation of the interface leaves ours null.
    const auto* ours = dynamic_cast<const TktShapeDrawingMLPresetGeoms*>(catalogue.get());
    IXMLNodePtr node = ours ? ours->FindShapeNode(PresetName) : nullptr;
    // The index is asked first, so that an unknown name leaves node null and raises the error
    // below instead of parsing whatever text the catalogue answers.
    if (!ours && catalogue->IndexOfShapeName(PresetName) >= 0) {
        // Another catalogue hands out text only.
        TXMLDocument doc;
        doc.LoadFromXML(catalogue->GetShapeXMLByName(PresetName));
        node = doc.DocumentElement();
    }
    if (!node)
        RaiseML(
            Format(u"Preset geometry for shape named \"%s\" does not exist.", {std::u16string(PresetName)}));
    CopyXMLNode(Destination, node);
}

namespace {

// Builds the frame common to all shapes made here and returns the inner node through SpPr. The
// root is named "xml" because ShapeFromXMLDocument looks for that name, and it declares both
// prefixes before children use them.
std::shared_ptr<TXMLDocument> NewShapeDocument(IXMLNodePtr& SpPr) {
    auto doc = std::make_shared<TXMLDocument>();
    doc->SetVersion(u"1.0");
    const IXMLNodePtr root = doc->AddChild(u"xml");
    root->SetAttribute(u"xmlns:p", PresentationMLNamespace);
    root->SetAttribute(u"xmlns:a", DrawingMLNamespace);
    SpPr = root->AddChild(u"p:spPr");
    return doc;
}

} // namespace

// Only the AsCustom form touches the catalogue and can raise for an unknown preset. The other form
// writes the name as given, without looking it up.
std::shared_ptr<TXMLDocument> NewPresetShapeDocument(std::u16string_view PresetName, bool AsCustom) {
    IXMLNodePtr spPr;
    auto doc = NewShapeDocument(spPr);
    if (!AsCustom) {
        spPr->AddChild(u"a:prstGeom")->SetAttribute(u"prst", PresetName);
    } else {
        const IXMLNodePtr geom = spPr->AddChild(u"a:custGeom");
        // Keeps the name of the preset on the geometry, which otherwise holds only the copied
        // definition.
        geom->SetAttribute(u"ktmlFromDMLPreset", PresetName);
        CopyPresetGeometry(geom, PresetName);
    }
    return doc;
}

std::shared_ptr<IktShape> ShapeFromPreset(std::u16string_view PresetName, bool AsCustom) {
    return ShapeFromXMLDocument(*NewPresetShapeDocument(PresetName, AsCustom));
}

std::u16string_view BuiltinDefaultShapeXML() {
    return DefaultRectXML;
}

// Only EktDrawingMLException leads to the fallback, which covers a missing catalogue and an
// unknown name; exceptions of other types, such as failures to allocate memory, pass through to
// the caller.
std::shared_ptr<IktShape> ShapeFromPresetOrDefault(std::u16string_view PresetName) {
    try {
        return ShapeFromPreset(PresetName, true);
    } catch (const EktDrawingMLException& E) {
        KTLog::Warning(u"Shapes", Format(u"%s Using the built-in rectangle.", {E.Message()}));
    }
    IXMLNodePtr spPr;
    auto doc = NewShapeDocument(spPr);
    const IXMLNodePtr geom = spPr->AddChild(u"a:custGeom");
    // The fallback carries the default shape's name, not the requested one, which survives only in
    // the logged message.
    geom->SetAttribute(u"ktmlFromDMLPreset", DefaultShapePresetName);
    TXMLDocument builtin;
    builtin.LoadFromXML(BuiltinDefaultShapeXML());
    // Copied under "custGeom" just as CopyPresetGeometry does, so the fallback has the same layout
    // as a shape from the catalogue.
    CopyXMLNode(geom, builtin.DocumentElement());
    return ShapeFromXMLDocument(*doc);
}
