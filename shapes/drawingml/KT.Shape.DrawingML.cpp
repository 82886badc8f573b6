/*
 * Holds one shape geometry as an XML tree of its own and turns its guide formulas into numbers.
 * Loading parses or copies the XML; Validate then walks the tree and sorts its nodes into adjust
 * values, guides, handles, text rectangle and extent, merging in a preset's definition. CalcValue
 * resolves numbers, built-ins and guides by recursion through CalcValueIn and EvalGuideFormula and
 * caches the results, so a change of extent or adjust value must drop the cached names that hang
 * on it. Dragging a handle searches for the adjust value that brings its position near the target.
 * The pen and point functions edit the path list of a custom geometry.
 */
#include "shapes/drawingml/KT.Shape.DrawingML.h"

#include "base/core/KT.Format.h"
#include "base/core/KT.Numbers.h"
#include "base/core/KT.Utf8.h"
#include "shapes/drawingml/KT.Shape.DrawingML.GeomEdit.h"
#include "shapes/drawingml/KT.Shape.DrawingML.PresetGeom.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

// The document of a geometry; it tells its own nodes from those of other documents.
class TShapeXMLDocument : public TktXMLDocument {
public:
    using TXMLDocument::Owns;
};

namespace {

constexpr float DefaultExtent = 1905000; // 200 pixels

[[noreturn]] void RaiseML(std::u16string Text) {
    throw TraceRaise(EktDrawingMLException(std::move(Text)));
}
[[noreturn]] void RaiseVal(std::u16string Text) {
    throw TraceRaise(EktDrawingMLValException(std::move(Text)));
}
[[noreturn]] void RaiseFmla(std::u16string Text) {
    throw TraceRaise(EktDrawingMLFmlaException(std::move(Text)));
}

// Looks at direct children only and compares local names, so the prefix does not matter. Null if
// there is none.
IXMLNodePtr FirstChildNamed(const IXMLNodePtr& Node, std::u16string_view LocalName) {
    for (const auto& child : Node->ChildNodes())
        if (child->NodeType() == TNodeType::ntElement && child->LocalName() == LocalName)
            return child;
    return nullptr;
}

// The seventeen operators and their argument counts, in lookup order.
struct TOperator {
    std::u16string_view Name;
    size_t Args;
};
// An operator's index here is its case number in Apply, so the two must change together: "pin"
// stands at index 11 and is computed by case 11.
constexpr TOperator Operators[] = {{u"*/", 3},  {u"+-", 3},   {u"+/", 3},   {u"?:", 3},  {u"abs", 1},
                                   {u"at2", 2}, {u"cat2", 3}, {u"cos", 2},  {u"max", 2}, {u"min", 2},
                                   {u"mod", 3}, {u"pin", 3},  {u"sat2", 3}, {u"sin", 2}, {u"sqrt", 1},
                                   {u"tan", 2}, {u"val", 1}};

double Radians(double Angle) {
    return DrawingMLAngleToRadians(Angle);
}

// atan2 moved into [0, 2 pi).
double FullTurnAngle(double Y, double X) {
    double a = std::atan2(Y, X);
    // Straight up, atan2(-1, 0) gives -pi/2, which becomes 3 pi/2.
    if (a < 0)
        a += 2 * std::numbers::pi;
    return a;
}

// Arguments the operator does not take arrive as 0. The result is not checked here: a NaN or an
// infinity is turned down by EvalGuideFormula.
double Apply(size_t Op, double x, double y, double z) {
    switch (Op) {
    case 0:
        return z == 0 ? 0 : x * y / z;
    case 1:
        return x + y - z;
    case 2:
        return z == 0 ? 0 : (x + y) / z;
    case 3:
        return x > 0 ? y : z;
    case 4:
        return x >= 0 ? x : -x;
    case 5: {
        // The arguments come as x, then y, the reverse of atan2. No direction at all counts as
        // angle 0.
        if (x == 0 && y == 0)
            return 0;
        double theta;
        if (x != 0)
            theta = std::atan2(y, x);
        else
            theta = y < 0 ? 3 * std::numbers::pi / 2 : std::numbers::pi / 2;
        return RadiansToDrawingMLAngle(theta);
    }
    case 6:
        // The cosine of the angle of the point (y, z), scaled by x: "cat2 10 3 4" gives 10 * 3/5 =
        // 6, and "sat2 10 3 4" below gives 10 * 4/5 = 8.
        return x * std::cos(FullTurnAngle(z, y));
    case 7:
        return x * std::cos(Radians(y));
    case 8:
        return x > y ? x : y;
    case 9:
        return y > x ? x : y;
    case 10:
        // Not a remainder but the length of a vector: "mod 1 2 2" gives 3.
        return std::sqrt(x * x + y * y + z * z);
    case 11:
        // The value stands in the middle, between its low and high limits: "pin 0 70 50" gives 50.
        // The low limit is tested first, so it wins if the limits are reversed.
        return x > y ? x : (y > z ? z : y);
    case 12:
        return x * std::sin(FullTurnAngle(z, y));
    case 13:
        return x * std::sin(Radians(y));
    case 14:
        // A negative x gives NaN, which EvalGuideFormula reports as out of range.
        return std::sqrt(x);
    case 15:
        return x * std::tan(Radians(y));
    default:
        return x;
    }
}

// The preset's definition: our catalogue's shared one, or a copy in a document of its own with no
// node list (its nodes are listed by walking it).
std::shared_ptr<const TktPresetDefinition> PresetDefinition(std::u16string_view PresetName) {
    const auto catalogue = PresetShapeDefinitions();
    // Our catalogue hands out one parsed definition for many shapes, so its nodes must not be
    // changed; WriteGuideValue copies an adjust value out before writing it.
    if (const auto* ours = dynamic_cast<const TktShapeDrawingMLPresetGeoms*>(catalogue.get())) {
        if (auto shared = ours->SharedShapeDefinition(PresetName))
            return shared;
        RaiseML(
            Format(u"Preset geometry for shape named \"%s\" does not exist.", {std::u16string(PresetName)}));
    }
    auto doc = std::make_shared<TXMLDocument>();
    const IXMLNodePtr root = doc->AddChild(u"kt:PresetLocalNode");
    root->SetAttribute(u"xmlns:kt", PresetLocalNamespace);
    CopyPresetGeometry(root, PresetName);
    auto definition = std::make_shared<TktPresetDefinition>();
    definition->Document = std::move(doc);
    return definition;
}

} // namespace

// The snippet is wrapped in an "xml" element so that it may hold several top-level elements.
// SerializeTo does not bring the wrapper out, because copying merges an element of that name into
// its target. A snippet without a geometry node makes Validate raise.
TktShapeDrawingML::TktShapeDrawingML(std::u16string_view XMLSnippet)
    : FSourceDocument(std::make_shared<TShapeXMLDocument>()) {
    std::u16string text = u"<xml>";
    text += XMLSnippet;
    text += u"</xml>";
    FSourceDocument->SetVersion(u"1.0");
    FSourceDocument->LoadFromXML(text);
    FRootNode = FSourceDocument->DocumentElement();
    Initialise();
}

TktShapeDrawingML::TktShapeDrawingML(const IXMLNodePtr& ParentNode, bool ChildrenOnly)
    : FSourceDocument(std::make_shared<TShapeXMLDocument>()) {
    FSourceDocument->SetVersion(u"1.0");
    // With no parent node the root stays null and Validate stops early. That is the empty geometry
    // of NewEmptyShapeDrawingML, the one case where a missing geometry node is accepted at
    // construction.
    if (ParentNode) {
        FRootNode = FSourceDocument->AddChild(u"xml");
        if (ChildrenOnly) {
            for (const auto& child : ParentNode->ChildNodes())
                if (child->NodeType() == TNodeType::ntElement)
                    CopyXMLNode(FRootNode, child);
        } else {
            // Here the node itself goes under the wrapper, not just its child elements.
            CopyXMLNode(FRootNode, ParentNode);
        }
    }
    Initialise();
}

TktShapeDrawingML::~TktShapeDrawingML() = default;

void TktShapeDrawingML::Initialise() {
    // Values cached for an earlier tree mean nothing in the new one, so loading starts with an
    // empty cache.
    FCachedValues = NewMLValueCache();
    Validate();
}

void TktShapeDrawingML::Validate() {
    // Everything found by an earlier walk is cleared first, because ValidateNode fills most of
    // these references only while they are null: the first match in document order wins.
    FAdjustValuesParentNode = FAdjustHandlesParentNode = FTextRectNode = FShapeGeomNode = FEmuExtNode =
        nullptr;
    FEmuExtent = {DefaultExtent, DefaultExtent};
    FAdjustValues.clear();
    FGuides.clear();
    FAdjustHandleNodes.clear();
    FShadowedNames.clear();
    FAdjustValueIndex.clear();
    FGuideIndex.clear();
    FOverrideAdjustHandle = nullptr;
    FFirstXfrm = FGeomParent = nullptr;
    if (!FRootNode)
        return;
    ValidateNode(FRootNode, true, 0, u"");
    // The two members serve only the walk; they are taken over and cleared so that they hold no
    // nodes afterwards.
    const IXMLNodePtr geomParent = FGeomParent;
    const IXMLNodePtr firstXfrm = FFirstXfrm;
    FFirstXfrm = FGeomParent = nullptr;
    if (!FShapeGeomNode)
        RaiseML(u"No geometry node defined. A valid shape must have a custGeom or prstGeom node.");
    // A shape without an xfrm gets one as the first child of the geometry's parent, holding the
    // default extent, so that SetEmuExtent has a node to write to. The "a" prefix is declared
    // first because both new elements use it.
    if (!firstXfrm) {
        const IXMLNodePtr parent = geomParent ? geomParent : FRootNode;
        parent->SetAttribute(u"xmlns:a", DrawingMLNamespace);
        FEmuExtNode = parent->InsertChild(u"a:xfrm", 0)->AddChild(u"a:ext");
        WriteEmuExtent();
    }
    // Changed handle values are written under this node, so a shape without an avLst gets an empty
    // one at the front of its geometry.
    if (!FAdjustValuesParentNode)
        FAdjustValuesParentNode = FShapeGeomNode->InsertChild(u"avLst", 0);
}

float TktShapeDrawingML::ReadExtentAttribute(const IXMLNodePtr& Ext, std::u16string_view Name,
                                             float Default) {
    // A missing attribute is written back with the default, so the tree and FEmuExtent agree from
    // the start.
    if (!Ext->HasAttribute(Name)) {
        Ext->SetAttribute(Name, DrawingMLNumberText(Default));
        return Default;
    }
    const std::u16string text = Ext->GetAttribute(Name);
    double value = 0;
    // The text must also fit a float: "1e39" is a valid number but has no finite float, so it
    // raises.
    if (!TryParseDrawingMLNumber(text, value) || !std::isfinite(static_cast<float>(value)))
        RaiseVal(Format(u"Invalid extent \"%s\"", {text}));
    return static_cast<float>(value);
}

void TktShapeDrawingML::ValidateNode(const IXMLNodePtr& Node, bool InSource, int32_t Depth,
                                     std::u16string_view ParentName) {
    // Visits a node before its children. InSource is true for the shape's own document and false
    // for a preset's: only the former supplies the extent, the geometry node and the lists that
    // are written to, while guides, handles and the text rectangle come from both.
    CheckDrawingMLDepth(Depth);
    const std::u16string name = Node->LocalName();
    if (InSource) {
        if (name == u"xfrm") {
            if (!FGeomParent)
                FGeomParent = Node->ParentNode();
            if (!FFirstXfrm)
                FFirstXfrm = Node;
        } else if (name == u"ext" && FFirstXfrm && Node->ParentNode() &&
                   Node->ParentNode()->IsSameNode(*FFirstXfrm)) {
            FEmuExtNode = Node;
            FEmuExtent.Width = ReadExtentAttribute(Node, u"cx", DefaultExtent);
            FEmuExtent.Height = ReadExtentAttribute(Node, u"cy", DefaultExtent);
        } else if (name == u"prstGeom") {
            if (!FGeomParent)
                FGeomParent = Node->ParentNode();
            // A prstGeom met after another geometry node raises, as the guides of two geometries
            // would mix in the same lists.
            if (FShapeGeomNode)
                RaiseML(u"Invalid document. Cannot have two shape geometry nodes.");
            const std::u16string prst = Node->GetAttribute(u"prst");
            if (prst.empty())
                RaiseML(u"prstGeom must define the prst attribute");
            FShapeGeomNode = Node;
            // Validate does not clear the definition, so one that is already there is kept.
            // LoadFromSnippet resets it before it loads another shape.
            if (!FPresetDefinition) {
                FPresetDefinition = PresetDefinition(prst);
                FPresetName = prst;
            }
            // The preset's nodes go in before this prstGeom's own children are visited. That order
            // lets the document override defaults: if the preset has adj as "val 50000" and the
            // document's avLst has adj as "val 25000", the later one replaces the earlier in
            // AddGuideNode.
            if (FPresetDefinition->Items.empty())
                ValidateNode(FPresetDefinition->Document->DocumentElement(), false, 0, u"");
            else
                AddPresetNodes(*FPresetDefinition);
        } else if (name == u"custGeom") {
            if (!FGeomParent)
                FGeomParent = Node->ParentNode();
            FShapeGeomNode = Node;
        } else if (name == u"avLst") {
            if (!FAdjustValuesParentNode)
                FAdjustValuesParentNode = Node;
        } else if (name == u"ahLst") {
            if (!FAdjustHandlesParentNode)
                FAdjustHandlesParentNode = Node;
        }
    }
    // The text rectangle carries its edges as attributes, so a rect with child nodes is something
    // else. The first match is kept.
    if (name == u"rect" && !Node->HasChildNodes()) {
        if (!FTextRectNode)
            FTextRectNode = Node;
    } else if (name == u"gd" && ParentName == u"avLst") {
        AddAdjustValueNode(Node);
    } else if (name == u"gd" && ParentName == u"gdLst") {
        AddGuideNode(FGuides, Node);
    } else if ((name == u"ahXY" || name == u"ahPolar") && ParentName == u"ahLst") {
        FAdjustHandleNodes.push_back(Node);
    }
    for (const auto& child : Node->ChildNodes())
        if (child->NodeType() == TNodeType::ntElement)
            ValidateNode(child, InSource, Depth + 1, name);
}

void TktShapeDrawingML::AddPresetNodes(const TktPresetDefinition& Definition) {
    using TKind = TktPresetDefinition::TKind;
    // Gives the same result as walking the preset's document, in the same order, but from a list
    // prepared beforehand.
    for (const auto& item : Definition.Items)
        switch (item.Kind) {
        case TKind::AdjustValue:
        case TKind::Guide: {
            TGuideList& list = item.Kind == TKind::Guide ? FGuides : FAdjustValues;
            AddGuideNode(list, item.Node, item.Name);
            // AddGuideNode appends even when it replaces an adjust value of the same name, so
            // back() is the entry just added. The pointer leads into the definition, which
            // FPresetDefinition must keep alive as long as the entry is in use.
            list.back().Formula = item.Formula ? &*item.Formula : nullptr;
            break;
        }
        case TKind::Handle:
            FAdjustHandleNodes.push_back(item.Node);
            break;
        case TKind::TextRect:
            if (!FTextRectNode)
                FTextRectNode = item.Node;
            break;
        }
}

void TktShapeDrawingML::AddGuideNode(TGuideList& List, const IXMLNodePtr& Node) {
    AddGuideNode(List, Node, Node->GetAttribute(u"name"));
}

void TktShapeDrawingML::AddGuideNode(TGuideList& List, const IXMLNodePtr& Node, const std::u16string& Name) {
    // The limit covers both lists together and is tested before an adjust value of the same name
    // is replaced.
    if (FAdjustValues.size() + FGuides.size() >= MaxGuideCount)
        RaiseML(Format(u"Too many guides: a shape may define at most %d guides and adjust values",
                       {MaxGuideCount}));
    TGuideRef ref{Node, Name};
    if (&List == &FGuides) {
        // Positions are appended in rising order, which FindGuideNode relies on when it searches
        // them from the back.
        std::vector<size_t>& positions = FGuideIndex[ref.Name];
        // Both stay: the guides between the two definitions still see the first. A name an
        // adjust value, a built-in or a number takes first never reaches either definition.
        double unused = 0;
        if (!positions.empty() && !FAdjustValueIndex.contains(ref.Name) &&
            !BuiltinGuideValue(ref.Name, unused) && !TryParseDrawingMLNumber(ref.Name, unused))
            FShadowedNames.insert(ref.Name);
        positions.push_back(FGuides.size());
    } else {
        // An adjust value of the same name replaces the earlier one and moves to the end.
        if (const auto it = FAdjustValueIndex.find(ref.Name); it != FAdjustValueIndex.end()) {
            // With a, b, c at 0, 1, 2, a new b removes position 1, moves c to 1 and enters b at 2.
            // Pointers to entries do not survive this, nor a push_back that reallocates, so
            // entries may be added only while no evaluation or solve holds one.
            const size_t at = it->second;
            FAdjustValueIndex.erase(it);
            FAdjustValues.erase(FAdjustValues.begin() + static_cast<std::ptrdiff_t>(at));
            for (auto& entry : FAdjustValueIndex)
                if (entry.second > at)
                    --entry.second;
        }
        FAdjustValueIndex.emplace(ref.Name, FAdjustValues.size());
    }
    List.push_back(std::move(ref));
}

void TktShapeDrawingML::WriteEmuExtent() {
    // There is no node if the source has an xfrm without an ext; the extent is then kept in memory
    // only.
    if (!FEmuExtNode)
        return;
    FEmuExtNode->SetAttribute(u"cx", DrawingMLNumberText(FEmuExtent.Width));
    FEmuExtNode->SetAttribute(u"cy", DrawingMLNumberText(FEmuExtent.Height));
}

IXMLNodePtr TktShapeDrawingML::GetPresetGeomNode() const {
    // The root of the preset's definition, not the document's own prstGeom node. Null for a custom
    // geometry.
    return FPresetDefinition ? FPresetDefinition->Document->DocumentElement() : nullptr;
}

namespace {

// Whether Name is a built-in that the prefix rule makes of Prefix and a number.
bool IsPrefixBuiltin(std::u16string_view Name, std::u16string_view Prefix) {
    double n = 0;
    // "wd2" with the prefix "wd" qualifies because "2" is a number; "wd" alone and "wdx" do not.
    return Name.size() > Prefix.size() && Name.starts_with(Prefix) &&
           TryParseDrawingMLNumber(Name.substr(Prefix.size()), n);
}

bool DependsOnWidth(std::u16string_view Name) {
    // Lists just the built-ins that read the width themselves; guides computed from them go along
    // when the cache removes these names. "ls", "ss" and the "ssd" names compare both sides, so
    // they appear under the height as well.
    return Name == u"w" || Name == u"r" || Name == u"hc" || Name == u"ls" || Name == u"ss" ||
           (IsPrefixBuiltin(Name, u"wd")) || IsPrefixBuiltin(Name, u"ssd");
}

bool DependsOnHeight(std::u16string_view Name) {
    return Name == u"h" || Name == u"b" || Name == u"vc" || Name == u"ls" || Name == u"ss" ||
           (IsPrefixBuiltin(Name, u"hd")) || IsPrefixBuiltin(Name, u"ssd");
}

} // namespace

void TktShapeDrawingML::SetEmuExtent(float cx, float cy) {
    // Zero means "leave this side as it is": SetEmuExtent(0, 952500) changes the height alone and
    // drops "h", "vc", "hd2", "ss" and the like, while "w" stays cached.
    const bool widthChanged = cx != 0 && cx != FEmuExtent.Width;
    const bool heightChanged = cy != 0 && cy != FEmuExtent.Height;
    if (widthChanged)
        FEmuExtent.Width = cx;
    if (heightChanged)
        FEmuExtent.Height = cy;
    if (!widthChanged && !heightChanged)
        return;
    // Every cached built-in the prefix rule accepts goes, not only the usual divisors.
    std::vector<std::u16string> stale;
    // GetNames returns a list of its own, so its strings can be moved out and the cache can be
    // changed afterwards.
    for (auto& name : FCachedValues->GetNames())
        if ((widthChanged && DependsOnWidth(name)) || (heightChanged && DependsOnHeight(name)))
            stale.push_back(std::move(name));
    if (!stale.empty())
        FCachedValues->Remove(stale);
    WriteEmuExtent();
}

void TktShapeDrawingML::GetEmuTextRect(float& l, float& t, float& r, float& b) {
    if (FTextRectNode) {
        // An edge may be a number, a built-in or a guide, and is evaluated with the whole shape in
        // view. An empty one raises.
        l = CalcValue(FTextRectNode->GetAttribute(u"l"), nullptr);
        t = CalcValue(FTextRectNode->GetAttribute(u"t"), nullptr);
        r = CalcValue(FTextRectNode->GetAttribute(u"r"), nullptr);
        b = CalcValue(FTextRectNode->GetAttribute(u"b"), nullptr);
    } else {
        // Without a text rectangle the text gets the whole shape; at the default extent that is 0,
        // 0, 1905000, 1905000.
        l = CalcValue(u"l", nullptr);
        t = CalcValue(u"t", nullptr);
        r = CalcValue(u"r", nullptr);
        b = CalcValue(u"b", nullptr);
    }
}

IXMLNodePtr TktShapeDrawingML::GetShapeNode() const {
    // Falls back to the root, which is null for the empty geometry.
    return FShapeGeomNode ? FShapeGeomNode : FRootNode;
}

bool TktShapeDrawingML::IsCustomGeometry() const {
    // Asking an empty geometry raises instead of answering false, so callers that may hold one
    // test FShapeGeomNode first.
    if (!FShapeGeomNode)
        RaiseML(u"Shape geometry node not validated.");
    return FShapeGeomNode->LocalName() == u"custGeom";
}

IXMLNodePtr TktShapeDrawingML::GetCustGeomPathLstNode(bool CreateIfNotExists) {
    if (!IsCustomGeometry())
        RaiseML(u"Invalid geometry node.");
    // The path list is looked for directly under the geometry and then one level further down. A
    // preset raises; a custom geometry without a list gives null unless it is to be created.
    IXMLNodePtr found = FirstChildNamed(FShapeGeomNode, u"pathLst");
    if (!found)
        for (const auto& child : FShapeGeomNode->ChildNodes())
            if (child->NodeType() == TNodeType::ntElement && (found = FirstChildNamed(child, u"pathLst")))
                break;
    if (!found && CreateIfNotExists)
        found = FShapeGeomNode->AddChild(u"pathLst");
    return found;
}

bool TktShapeDrawingML::IsEmptyGeometry() {
    const IXMLNodePtr shape = GetShapeNode();
    if (!shape || !shape->HasChildNodes())
        return true;
    // Having children is enough for a preset. A custom geometry needs a path list, though one
    // without paths still counts as not empty.
    if (shape->LocalName() == u"prstGeom")
        return false;
    return GetCustGeomPathLstNode(false) == nullptr;
}

bool TktShapeDrawingML::PreserveGeometryAfterHandleMovement() const {
    if (IsPreset())
        return true;
    // A custom geometry counts as well if it carries a non-empty "ktmlFromDMLPreset" attribute.
    return FShapeGeomNode && FShapeGeomNode->LocalName() == u"custGeom" &&
           !FShapeGeomNode->GetAttribute(u"ktmlFromDMLPreset").empty();
}

void TktShapeDrawingML::SerializeTo(const IXMLNodePtr& ParentNode) const {
    // Writes the shape's own tree alone. Defaults that came from a preset's definition stay out,
    // while the extent and adjust values written into the tree go along.
    if (FRootNode)
        CopyXMLNode(ParentNode, FRootNode);
}

int32_t TktShapeDrawingML::GetChildPosValues(const IXMLNodePtr& Node, TktDrawingMLPoints& PointValueList) {
    PointValueList.clear();
    for (const auto& child : Node->ChildNodes()) {
        if (child->NodeType() != TNodeType::ntElement)
            continue;
        const std::u16string name = child->LocalName();
        // Other elements, and points lacking a coordinate, are passed over without an error, so
        // the count may be lower than the number of child nodes.
        if ((name != u"pt" && name != u"pos") || !child->HasAttribute(u"x") || !child->HasAttribute(u"y"))
            continue;
        const float x = CalcValue(child->GetAttribute(u"x"), nullptr);
        const float y = CalcValue(child->GetAttribute(u"y"), nullptr);
        PointValueList.push_back({x, y});
    }
    return static_cast<int32_t>(PointValueList.size());
}

const TktShapeDrawingML::TGuideRef* TktShapeDrawingML::FindRef(const IXMLNodePtr& Node) const {
    if (!Node)
        return nullptr;
    // Returns the entry itself and not a copy, because its place in the list decides what its
    // formula can see.
    for (const TGuideList* list : {&FAdjustValues, &FGuides})
        for (const auto& g : *list)
            if (g.Node->IsSameNode(*Node))
                return &g;
    return nullptr;
}

double TktShapeDrawingML::CalcValue(std::u16string_view Val, const IXMLNodePtr& CurrentNode) {
    // CurrentNode sets the point of view. Without it the whole shape is visible; a guide's node
    // sees only what its own formula could see, so asking for x2 from an x1 defined before it
    // raises.
    if (!CurrentNode)
        return CalcValueIn(Val, nullptr);
    const TGuideRef* current = FindRef(CurrentNode);
    if (current)
        return CalcValueIn(Val, current);
    // A node outside the lists stops no lookup, but still may not name itself.
    const TGuideRef self{CurrentNode, CurrentNode->GetAttribute(u"name")};
    if (!Val.empty() && self.Name == Val)
        RaiseVal(u"Node references self");
    return CalcValueIn(Val, nullptr);
}

namespace {

// Every value is used as a single float downstream, so it must be finite as one.
bool FitsSingle(double Value) {
    return std::isfinite(Value) && std::fabs(Value) <= std::numeric_limits<float>::max();
}

// The cache key of one definition of a name defined more than once: no name starts with U+0001.
std::u16string DefinitionKey(size_t Position) {
    std::u16string key(1, u'\u0001');
    for (const char c : std::to_string(Position))
        key += static_cast<char16_t>(c);
    return key;
}

} // namespace

double TktShapeDrawingML::CalcValueIn(std::u16string_view Val, const TGuideRef* Current,
                                      std::u16string* Key) {
    // Resolves a token in a fixed order: number, then built-in, then adjust value, then guide.
    // Current is the entry whose formula is being read, or null for a request from outside. Key
    // receives the name the value is cached under, which the caller records as its dependency.
    if (Val.empty())
        RaiseVal(u"Value expected");
    // Longer loops cannot form either, since FindGuideNode shows a formula no entry that stands
    // after its own in the same list, and shows an adjust value no guides.
    if (Current && Current->Name == Val)
        RaiseVal(u"Node references self");
    // A name defined more than once is cached once per definition, under the key of the
    // definition visible from here.
    const TGuideRef* definition = nullptr;
    std::u16string definitionKey;
    if (!FShadowedNames.empty() && FShadowedNames.contains(Val)) {
        definition = FindGuideNode(Val, Current, false);
        if (!definition)
            RaiseVal(Format(u"Guide \"%s\" not found", {std::u16string(Val)}));
        // Definitions of x1 at positions 3 and 7 are cached apart, under the keys for 3 and for 7.
        // If an adjust value holds the name, it hides both, and the plain name serves as key.
        if (IsInList(FGuides, definition))
            definitionKey = DefinitionKey(static_cast<size_t>(definition - FGuides.data()));
        else
            definition = nullptr;
    }
    const std::u16string_view key = definition ? std::u16string_view(definitionKey) : Val;
    if (Key)
        *Key = key;
    std::shared_ptr<ICachedMLValue> cached;
    double number = 0;
    if (FCachedValues->TryGetValue(key, cached)) {
        // The cached value counts only where the name is visible from here.
        double builtin = 0;
        // Without this test, a formula naming a later guide would succeed or fail depending on
        // whether that guide happened to have been evaluated before.
        if (!definition && Current && !FindGuideNode(Val, Current, false) &&
            !TryParseDrawingMLNumber(Val, number) && !BuiltinGuideValue(Val, builtin))
            RaiseVal(Format(u"Guide \"%s\" not found", {std::u16string(Val)}));
        return cached->GetValue();
    }
    TEvalResult result;
    // Numbers are tried before names, so a guide called "100" cannot be reached by that name.
    if (TryParseDrawingMLNumber(Val, number)) {
        if (!FitsSingle(number))
            RaiseVal(Format(u"Value out of range: %s", {std::u16string(Val)}));
        result.Value = number;
    } else if (definition) {
        result = EvalGuideFormula(*definition);
    } else {
        result = GetGuideValue(Val, Current);
    }
    // Add raises on a name that is already there. The key is still free here, because evaluating a
    // formula cannot lead back to itself. A failed evaluation raises earlier and leaves no entry.
    FCachedValues->Add(key, result.Value, std::move(result.Dependencies));
    return result.Value;
}

bool TktShapeDrawingML::TryGetBuiltinGuide(std::u16string_view Name, double& Value) const {
    // False means that the name is no built-in. A built-in whose value does not fit raises, so
    // that it is not mistaken for an unknown name and looked up among the guides.
    if (!BuiltinGuideValue(Name, Value))
        return false;
    // "wd0", a tiny extent's "ssd1e-300" and their like.
    if (!FitsSingle(Value))
        RaiseVal(Format(u"Value out of range: %s", {std::u16string(Name)}));
    return true;
}

bool TktShapeDrawingML::BuiltinGuideValue(std::u16string_view Name, double& Value) const {
    // Decides by the name alone whether it is a built-in and leaves the value unchecked, so
    // AddGuideNode can ask whether a name is taken without raising.
    const double w = FEmuExtent.Width, h = FEmuExtent.Height;
    double n = 0;
    // With a height of 1905000, "hd4" gives 476250. The rest of the name may be whatever number
    // the parser accepts, so the divisors have no fixed list.
    if (Name.size() > 2 && Name.starts_with(u"hd") && TryParseDrawingMLNumber(Name.substr(2), n)) {
        Value = h / n;
        return true;
    }
    if (Name.size() > 2 && Name.starts_with(u"wd") && TryParseDrawingMLNumber(Name.substr(2), n)) {
        Value = w / n;
        return true;
    }
    if (Name.size() > 3 && Name.starts_with(u"ssd") && TryParseDrawingMLNumber(Name.substr(3), n)) {
        Value = std::min(w, h) / n;
        return true;
    }
    // The constants are angles in 60000ths of a degree: "cd4" is 90 * 60000 = 5400000 and "3cd4"
    // is three times that. Such names do not parse as numbers, so CalcValueIn gets as far as this
    // table.
    static constexpr struct {
        std::u16string_view Name;
        int Kind; // <0: a constant; otherwise an extent formula below
        double Constant;
    } table[] = {{u"3cd4", -1, 16200000},
                 {u"3cd8", -1, 8100000},
                 {u"5cd8", -1, 13500000},
                 {u"7cd8", -1, 18900000},
                 {u"cd2", -1, 10800000},
                 {u"cd4", -1, 5400000},
                 {u"cd8", -1, 2700000},
                 {u"l", -1, 0},
                 {u"t", -1, 0},
                 {u"b", 0, 0},
                 {u"h", 0, 0},
                 {u"hc", 1, 0},
                 {u"ls", 2, 0},
                 {u"r", 3, 0},
                 {u"w", 3, 0},
                 {u"ss", 4, 0},
                 {u"vc", 5, 0}};
    for (const auto& entry : table) {
        if (entry.Name != Name)
            continue;
        switch (entry.Kind) {
        case 0:
            Value = h;
            break;
        case 1:
            Value = w / 2;
            break;
        case 2:
            Value = std::max(w, h);
            break;
        case 3:
            Value = w;
            break;
        case 4:
            Value = std::min(w, h);
            break;
        case 5:
            Value = h / 2;
            break;
        default:
            Value = entry.Constant;
        }
        return true;
    }
    return false;
}

bool TktShapeDrawingML::IsInList(const TGuideList& List, const TGuideRef* Ref) {
    // Goes by address, so Ref must point at the list's own entry; a copy of an entry belongs to
    // neither list.
    return Ref && !List.empty() && Ref >= List.data() && Ref < List.data() + List.size();
}

const TktShapeDrawingML::TGuideRef*
TktShapeDrawingML::FindGuideNode(std::u16string_view Name, const TGuideRef* Stop, bool AdjustOnly) const {
    // Stop is the entry whose formula is being read; null makes everything visible. With x1
    // defined as guides 2 and 6, a formula in guide 5 finds guide 2, one in guide 8 finds guide 6,
    // and guide 2 itself finds none.
    const bool stopInAdjust = IsInList(FAdjustValues, Stop);
    // Adjust values come before guides of the same name. A formula in an adjust value reaches as
    // far as its own entry, and CalcValueIn has already turned down its own name.
    if (const auto it = FAdjustValueIndex.find(Name); it != FAdjustValueIndex.end())
        if (!stopInAdjust || it->second <= static_cast<size_t>(Stop - FAdjustValues.data()))
            return &FAdjustValues[it->second];
    if (AdjustOnly || stopInAdjust)
        return nullptr;
    const auto it = FGuideIndex.find(Name);
    if (it == FGuideIndex.end())
        return nullptr;
    const size_t end = IsInList(FGuides, Stop) ? static_cast<size_t>(Stop - FGuides.data()) : FGuides.size();
    // The last definition before the stop node.
    for (auto pos = it->second.rbegin(); pos != it->second.rend(); ++pos)
        if (*pos < end)
            return &FGuides[*pos];
    return nullptr;
}

TktShapeDrawingML::TEvalResult TktShapeDrawingML::GetGuideValue(std::u16string_view Name,
                                                                const TGuideRef* Current) {
    TEvalResult result;
    if (!TryGetGuideValue(Name, Current, result))
        RaiseVal(Format(u"Guide \"%s\" not found", {std::u16string(Name)}));
    return result;
}

bool TktShapeDrawingML::TryGetGuideValue(std::u16string_view Name, const TGuideRef* Stop,
                                         TEvalResult& Result) {
    // Built-ins come first, so a guide named "w" does not replace the width. They carry no
    // dependencies; SetEmuExtent finds the outdated ones by their names.
    if (TryGetBuiltinGuide(Name, Result.Value))
        return true;
    const TGuideRef* guide = FindGuideNode(Name, Stop, false);
    if (!guide)
        return false;
    Result = EvalGuideFormula(*guide);
    return true;
}

TktShapeDrawingML::TEvalResult TktShapeDrawingML::EvalGuideFormula(const TGuideRef& Guide) {
    // While a handle is being solved, its adjust value yields the trial value, whatever its
    // formula says.
    if (&Guide == FOverrideAdjustHandle)
        return {FOverrideAdjustHandleValue, {}};
    std::vector<std::u16string> parsed;
    // A preset's guide brings its formula already split; others are split from the attribute at
    // each evaluation.
    const std::vector<std::u16string>* formulaPieces = Guide.Formula;
    if (!formulaPieces) {
        if (!Guide.Node->HasAttribute(u"fmla"))
            RaiseFmla(u"Node does not have fmla attribute");
        parsed = SplitDrawingMLFormula(Guide.Node->GetAttribute(u"fmla"));
        formulaPieces = &parsed;
    }
    const std::vector<std::u16string>& pieces = *formulaPieces;
    // Puts the formula together again for error messages only.
    const auto formula = [&] {
        std::u16string text = pieces.front();
        for (size_t i = 1; i < pieces.size(); ++i)
            text += u' ' + pieces[i];
        return text;
    };
    // Each operator takes at least one argument, so a lone word or an empty formula ends here,
    // before the first piece is read.
    if (pieces.size() < 2)
        RaiseFmla(u"Invalid formula");
    const auto op = std::find_if(std::begin(Operators), std::end(Operators),
                                 [&](const TOperator& o) { return o.Name == pieces.front(); });
    if (op == std::end(Operators))
        RaiseFmla(Format(u"Unknown formula %s", {pieces.front()}));
    if (pieces.size() - 1 != op->Args)
        RaiseFmla(u"Invalid argument count in formula " + formula());
    // Guides may refer to guides in long chains, each link taking more of the call stack; the
    // limit ends such a chain with an error.
    if (FEvalDepth >= MaxGuideDepth)
        RaiseVal(Format(u"Guide \"%s\" nested too deeply", {Guide.Name}));
    ++FEvalDepth;
    // Lowers the depth again even when an argument raises; otherwise each failed evaluation would
    // use up part of the limit for good.
    struct TDepthGuard {
        int32_t& Depth;
        ~TDepthGuard() { --Depth; }
    } guard{FEvalDepth};
    double args[3] = {0, 0, 0};
    // Each argument depends on the cache entry it was read from.
    TCacheDependencyList keys(op->Args);
    for (size_t i = 0; i < op->Args; ++i)
        args[i] = CalcValueIn(pieces[i + 1], &Guide, &keys[i]);
    const double value = Apply(static_cast<size_t>(op - std::begin(Operators)), args[0], args[1], args[2]);
    if (!FitsSingle(value))
        RaiseFmla(u"Formula result out of range: " + formula());
    return {value, std::move(keys)};
}

bool TktShapeDrawingML::GuideValueExists(std::u16string_view GuideName, float* Val) {
    // Plain numbers are not tried, as they are no guides. A guide that exists but has an invalid
    // formula raises instead of giving false.
    TEvalResult result;
    if (GuideName.empty() || !TryGetGuideValue(GuideName, nullptr, result))
        return false;
    if (Val)
        *Val = static_cast<float>(result.Value);
    return true;
}

bool TktShapeDrawingML::GetCanDeletePoint(const IXMLNodePtr& HandleNode) {
    if (IsPreset() || !FShapeGeomNode)
        return false;
    // Looking up the path list may add an empty one to a custom geometry.
    return !FindPointNodesForHandle(GetCustGeomPathLstNode(true), HandleNode, true).empty();
}

// --- adjust handles ---------------------------------------------------------------------------

TktShapeRenderHandleStyle TktShapeDrawingML::GetHandleAdjustStyle(const IXMLNodePtr& HandleNode) const {
    if (!HandleNode)
        return TktShapeRenderHandleStyle::srhsInvalid;
    const auto has = [&](std::u16string_view n) { return HandleNode->HasAttribute(n); };
    // A direction counts only if it names a guide and has at least one limit. With gdRefX and
    // maxX, but gdRefY without limits, the style is srhsX. Polar references win over x and y.
    const bool x = has(u"gdRefX") && (has(u"maxX") || has(u"minX"));
    const bool y = has(u"gdRefY") && (has(u"maxY") || has(u"minY"));
    const bool r = has(u"gdRefR") && (has(u"maxR") || has(u"minR"));
    const bool a = has(u"gdRefAng") && (has(u"maxAng") || has(u"minAng"));
    if (r && a)
        return TktShapeRenderHandleStyle::srhsRA;
    if (r)
        return TktShapeRenderHandleStyle::srhsR;
    if (a)
        return TktShapeRenderHandleStyle::srhsA;
    if (x && y)
        return TktShapeRenderHandleStyle::srhsXY;
    if (x)
        return TktShapeRenderHandleStyle::srhsX;
    if (y)
        return TktShapeRenderHandleStyle::srhsY;
    return TktShapeRenderHandleStyle::srhsInvalid;
}

void TktShapeDrawingML::AdjustHandle(const IXMLNodePtr& HandleNode, float TargetXEmus, float TargetYEmus,
                                     float ToleranceEmus) {
    // The target and the tolerance are in EMU, like the values the position guides give.
    const std::u16string name = HandleNode->LocalName();
    if (name == u"ahXY")
        AdjustXYHandle(HandleNode, TargetXEmus, TargetYEmus, ToleranceEmus);
    else if (name == u"ahPolar")
        AdjustPolarHandle(HandleNode, TargetXEmus, TargetYEmus, ToleranceEmus);
    else
        RaiseML(Format(u"Invalid adjustment handle %s", {name}));
}

float TktShapeDrawingML::LimitValue(const IXMLNodePtr& HandleNode, std::u16string_view Attr) {
    // A missing limit counts as 0: a handle with just a maxX of 50000 moves between 0 and 50000.
    return HandleNode->HasAttribute(Attr) ? CalcValue(HandleNode->GetAttribute(Attr), nullptr) : 0.0f;
}

void TktShapeDrawingML::AdjustXYHandle(const IXMLNodePtr& HandleNode, float TargetX, float TargetY,
                                       float Tolerance) {
    std::u16string posX, posY;
    GetHandlePosNames(HandleNode, posX, posY);
    struct TAxis {
        std::u16string_view Ref, Min, Max;
        const std::u16string& Pos;
        float Target;
    };
    const TAxis axes[] = {{u"gdRefX", u"minX", u"maxX", posX, TargetX},
                          {u"gdRefY", u"minY", u"maxY", posY, TargetY}};
    // The axes are solved one after the other, so the search for y already sees the new value for
    // x.
    for (const auto& axis : axes) {
        double builtin = 0;
        if (!HandleNode->HasAttribute(axis.Ref) ||
            (!HandleNode->HasAttribute(axis.Min) && !HandleNode->HasAttribute(axis.Max)) ||
            TryGetBuiltinGuide(axis.Pos, builtin))
            continue;
        const float low = LimitValue(HandleNode, axis.Min);
        const float high = LimitValue(HandleNode, axis.Max);
        const TGuideRef* guide = FindGuideNode(HandleNode->GetAttribute(axis.Ref), nullptr, true);
        if (!guide || low == high)
            continue;
        SolveAdjustValue(*guide, low, high, axis.Pos, axis.Target, Tolerance);
        // Changes something only if the gd is in the shape's document but outside the list used
        // for writing; a preset's value was copied while it was written.
        CopyGuideIntoAdjustList(*guide);
    }
}

void TktShapeDrawingML::AdjustPolarHandle(const IXMLNodePtr& HandleNode, float TargetX, float TargetY,
                                          float Tolerance) {
    std::u16string posX, posY;
    GetHandlePosNames(HandleNode, posX, posY);
    const auto has = [&](std::u16string_view n) { return HandleNode->HasAttribute(n); };
    const auto solveAgainstPos = [&](const TGuideRef& guide, float low, float high) {
        // Each solve may replace list entries, so the guide is looked up again by name.
        const std::u16string name = guide.Name;
        // An axis whose position is a number or a built-in has no guide and is skipped. If both
        // are solved, the y search starts again from the same limits and its result replaces that
        // of x.
        if (FindGuideNode(posX, nullptr, false))
            SolveAdjustValue(*FindGuideNode(name, nullptr, true), low, high, posX, TargetX, Tolerance);
        if (FindGuideNode(posY, nullptr, false))
            SolveAdjustValue(*FindGuideNode(name, nullptr, true), low, high, posY, TargetY, Tolerance);
    };
    if (has(u"gdRefAng") && (has(u"minAng") || has(u"maxAng"))) {
        const float low = LimitValue(HandleNode, u"minAng");
        const float high = LimitValue(HandleNode, u"maxAng");
        const TGuideRef* guide = FindGuideNode(HandleNode->GetAttribute(u"gdRefAng"), nullptr, true);
        // 13500000 is 225 degrees. The search needs two ends with different positions, but from 0
        // to 21600000 both ends are the same point, so for wide ranges the angle is taken straight
        // from the direction of the target.
        if (high - low < 13500000) {
            if (guide && low != high)
                solveAgainstPos(*guide, low, high);
        } else {
            // The direction is measured from the middle of the extent. A target exactly there has
            // none, and the value stays as it is.
            const double dx = TargetX - FEmuExtent.Width / 2.0, dy = TargetY - FEmuExtent.Height / 2.0;
            if (guide && low != high && (dx != 0 || dy != 0)) {
                double angle;
                if (dx == 0)
                    angle = dy < 0 ? 3 * std::numbers::pi / 2 : std::numbers::pi / 2;
                else {
                    angle = std::atan2(dy, dx);
                    if (angle < 0)
                        angle += 2 * std::numbers::pi;
                }
                // A target straight below the middle has dx = 0 and dy > 0, which gives pi/2 and
                // so 5400000, then held within the limits.
                const double value =
                    std::max<double>(std::min<double>(angle * 180 / std::numbers::pi * 60000, high), low);
                // The cached value and what was computed from it must go, or later requests would
                // still get the old angle.
                FCachedValues->Remove({guide->Name});
                WriteGuideValue(*guide, RoundEven(value));
            }
        }
        if ((guide = FindGuideNode(HandleNode->GetAttribute(u"gdRefAng"), nullptr, true)))
            CopyGuideIntoAdjustList(*guide);
    }
    // Comes after the angle, so the radius is searched for along the new direction.
    if (has(u"gdRefR") && (has(u"minR") || has(u"maxR"))) {
        const float low = LimitValue(HandleNode, u"minR");
        const float high = LimitValue(HandleNode, u"maxR");
        const TGuideRef* guide = FindGuideNode(HandleNode->GetAttribute(u"gdRefR"), nullptr, true);
        if (guide && low != high)
            solveAgainstPos(*guide, low, high);
        if ((guide = FindGuideNode(HandleNode->GetAttribute(u"gdRefR"), nullptr, true)))
            CopyGuideIntoAdjustList(*guide);
    }
}

void TktShapeDrawingML::SolveAdjustValue(const TGuideRef& Guide, float Low, float High,
                                         std::u16string_view PosName, float Target, float Tolerance) {
    // Halves the range between the limits, keeping the end whose position is nearer the target,
    // and writes the value it arrives at. Nothing is written to the tree until then; the trial
    // values act through the override alone.
    const TGuideRef* pos = FindGuideNode(PosName, nullptr, false);
    if (!pos)
        RaiseML(u"Undefined guide: " + std::u16string(PosName));
    FOverrideAdjustHandle = &Guide;
    FOverrideAdjustHandleValue = CalcValue(Guide.Name, nullptr);
    // Takes the override away however the method ends; otherwise later evaluations would go on
    // using a trial value.
    struct TOverrideGuard {
        const TGuideRef*& Override;
        ~TOverrideGuard() { Override = nullptr; }
    } guard{FOverrideAdjustHandle};
    const auto probe = [&](float v) {
        // Gives the position for the trial value v. The adjust value and its dependants must leave
        // the cache first, or the position would be computed from the previous trial.
        FCachedValues->Remove({Guide.Name});
        const float previous = FOverrideAdjustHandleValue;
        FOverrideAdjustHandleValue = v;
        float result;
        try {
            result = EvalGuideFormula(*pos).Value;
        } catch (...) {
            FOverrideAdjustHandleValue = previous;
            throw;
        }
        FOverrideAdjustHandleValue = previous;
        return result;
    };
    float lo = Low, hi = High;
    float posLo = probe(lo), posHi = probe(hi);
    const float posLo0 = posLo, posHi0 = posHi;
    float mid = lo, posMid = posLo;
    const auto agree = [Tolerance](float a, float b) { return std::fabs(a - b) <= Tolerance; };
    for (int32_t i = 0; i < 1000; ++i) {
        mid = (lo + hi) / 2;
        // The position is taken for the rounded value because a whole number is what gets written
        // in the end.
        posMid = probe(static_cast<float>(RoundEven(mid)));
        if (agree(posLo, posHi))
            break;
        const float before[4] = {lo, hi, posLo, posHi};
        if (std::fabs(Target - posHi) > std::fabs(Target - posLo)) {
            hi = mid;
            posHi = posMid;
        } else {
            lo = mid;
            posLo = posMid;
        }
        // A step that changed nothing repeats to the end of the loop: its outcome is already known.
        if (before[0] == lo && before[1] == hi && before[2] == posLo && before[3] == posHi)
            break;
    }
    // If the search ends at the position of a limit, the exact limit is taken, so a handle dragged
    // to its stop gets 100000 and not a value just short of it.
    const double result = agree(posMid, posLo0) ? Low : (agree(posMid, posHi0) ? High : mid);
    // The last trial left its results in the cache; they go before the final value is written.
    FCachedValues->Remove({Guide.Name});
    WriteGuideValue(Guide, RoundEven(result));
}

void TktShapeDrawingML::WriteGuideValue(const TGuideRef& Guide, int32_t Value) {
    // The formula split beforehand belongs to the preset; without it, EvalGuideFormula reads the
    // attribute written below. Callers remove the name from the cache themselves.
    Guide.Formula = nullptr;
    // The preset's document is shared and read only: its adjust value is copied out first.
    if (!FSourceDocument->Owns(*Guide.Node))
        CopyGuideIntoAdjustList(Guide);
    // Copying replaces the node of an entry in FAdjustValues only, so a preset's plain guide is
    // still foreign at this point and raises.
    if (!FSourceDocument->Owns(*Guide.Node))
        RaiseML(u"Only an adjust value can take a handle's value.");
    Guide.Node->SetAttribute(u"fmla", Format(u"val %d", {Value}));
}

void TktShapeDrawingML::CopyGuideIntoAdjustList(const TGuideRef& Guide) {
    const IXMLNodePtr parent = Guide.Node->ParentNode();
    // A gd that is already in the list is left alone, so repeated calls add no second copy.
    if (!FAdjustValuesParentNode || (parent && parent->IsSameNode(*FAdjustValuesParentNode)))
        return;
    const IXMLNodePtr copy = FAdjustValuesParentNode->AddChild(Guide.Node->LocalName());
    for (const auto& attr : Guide.Node->AttributeNodes())
        if (attr->NodeName() != u"xmlns" && attr->Prefix() != u"xmlns")
            copy->SetAttribute(attr->LocalName(), attr->Text());
    for (auto& g : FAdjustValues)
        if (&g == &Guide)
            g.Node = copy;
}

// --- handle node helpers --------------------------------------------------------------------

void GetHandlePosNames(const IXMLNodePtr& HandleNode, std::u16string& XName, std::u16string& YName) {
    // The results are tokens still to be evaluated: names of guides or built-ins, or plain
    // numbers.
    const IXMLNodePtr pos = FirstChildNamed(HandleNode, u"pos");
    if (!pos)
        RaiseML(u"Invalid adjustment handle node: no pos child node found");
    if (!pos->HasAttribute(u"x") || !pos->HasAttribute(u"y"))
        RaiseML(u"Invalid adjustment handle node: pos element does not define x and y");
    XName = pos->GetAttribute(u"x");
    YName = pos->GetAttribute(u"y");
}

bool GetHandleLineToNames(const IXMLNodePtr& HandleNode, std::u16string& XName, std::u16string& YName) {
    // Both attributes must be there; otherwise the two names are left untouched.
    if (!HandleNode->HasAttribute(u"ktmlCPLineToX") || !HandleNode->HasAttribute(u"ktmlCPLineToY"))
        return false;
    XName = HandleNode->GetAttribute(u"ktmlCPLineToX");
    YName = HandleNode->GetAttribute(u"ktmlCPLineToY");
    return true;
}

bool HandleHasLineTo(const IXMLNodePtr& HandleNode) {
    std::u16string x, y;
    return GetHandleLineToNames(HandleNode, x, y);
}

bool GetHandleGuideRefs(const IXMLNodePtr& HandleNode, std::u16string& XName, std::u16string& YName) {
    // Unlike GetHandleAdjustStyle, this does not ask for limits, but it needs both references.
    if (!HandleNode->HasAttribute(u"gdRefX") || !HandleNode->HasAttribute(u"gdRefY"))
        return false;
    XName = HandleNode->GetAttribute(u"gdRefX");
    YName = HandleNode->GetAttribute(u"gdRefY");
    return true;
}

// --- factories ----------------------------------------------------------------------------

std::shared_ptr<IktShapeDrawingML> NewShapeDrawingMLFromNode(const IXMLNodePtr& ParentNode,
                                                             bool ChildrenOnly) {
    return std::make_shared<TktShapeDrawingML>(ParentNode, ChildrenOnly);
}

std::shared_ptr<IktShapeDrawingML> NewShapeDrawingMLFromXML(std::u16string_view XMLSnippet) {
    return std::make_shared<TktShapeDrawingML>(XMLSnippet);
}

std::shared_ptr<IktShapeDrawingML> NewEmptyShapeDrawingML() {
    // With no parent node there is no root and thus no geometry: paths cannot be edited until a
    // snippet is loaded.
    return std::make_shared<TktShapeDrawingML>(nullptr, false);
}

std::shared_ptr<IktShapeDrawingML> NewEmptyCustomShapeDrawingML() {
    // The custGeom is needed, or Validate would raise. Validate also adds the default extent and
    // an empty avLst.
    return NewShapeDrawingMLFromXML(
        u"<p:spPr xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
        u"xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
        u"<a:custGeom/></p:spPr>");
}

// --- path editing ---------------------------------------------------------------------------

bool TktShapeDrawingML::CanEditPaths() {
    // The order counts: IsCustomGeometry raises without a geometry node. The last call creates a
    // missing path list, so after a true result the callers can fetch the list without testing for
    // null.
    return FShapeGeomNode && !IsPreset() && IsCustomGeometry() && GetCustGeomPathLstNode(true);
}

bool TktShapeDrawingML::DeleteHandlePoint(const IXMLNodePtr& HandleNode) {
    if (!CanEditPaths())
        return false;
    const IXMLNodes nodes = FindPointNodesForHandle(GetCustGeomPathLstNode(false), HandleNode, true);
    // No path point belongs to the handle, so there is nothing to delete; this counts as success
    // and the handle stays.
    if (nodes.empty())
        return true;
    if (!DeletePointNodes(FAdjustValuesParentNode, nodes))
        return false;
    // The deletion works on the adjust value list as well as the points, so the whole cache is
    // dropped instead of single names.
    FCachedValues->Clear();
    if (const IXMLNodePtr parent = HandleNode->ParentNode())
        parent->RemoveChild(*HandleNode);
    // The handle leaves the list as well as the tree, so that the two still match.
    std::erase_if(FAdjustHandleNodes, [&](const IXMLNodePtr& n) { return n->IsSameNode(*HandleNode); });
    return true;
}

bool TktShapeDrawingML::InsertPointAt(const IXMLNodePtr& Segment, int32_t X, int32_t Y) {
    return CanEditPaths() && InsertPointInSegment(*this, GetCustGeomPathLstNode(false), Segment, X, Y);
}

bool DeletePointForHandleNode(const std::shared_ptr<IktShapeDrawingML>& Geometry,
                              const IXMLNodePtr& HandleNode) {
    // A null geometry, or another implementation of the interface, gives false here and in
    // AddPointToSegment.
    auto* geometry = dynamic_cast<TktShapeDrawingML*>(Geometry.get());
    return geometry && geometry->DeleteHandlePoint(HandleNode);
}

bool AddPointToSegment(const std::shared_ptr<IktShapeDrawingML>& Geometry, const IXMLNodePtr& Segment,
                       float X, float Y) {
    auto* geometry = dynamic_cast<TktShapeDrawingML*>(Geometry.get());
    return geometry && geometry->InsertPointAt(Segment, RoundEven(X), RoundEven(Y));
}

void RemoveTrailingMoveTos(const std::shared_ptr<IktShapeDrawingML>& Geometry) {
    // The geometry must not be null, and a preset or an empty geometry raises in this call.
    const IXMLNodePtr pathList = Geometry->GetCustGeomPathLstNode(false);
    if (!pathList)
        return;
    for (const auto& path : pathList->ChildNodes()) {
        if (path->NodeType() != TNodeType::ntElement || path->LocalName() != u"path")
            continue;
        // Repeats until another command comes last: moveTo, lnTo, moveTo, moveTo becomes moveTo,
        // lnTo. A path of moveTo commands alone loses them all and is removed below.
        for (IXMLNodePtr last = LastPathCommandNode(path); last && last->LocalName() == u"moveTo";
             last = LastPathCommandNode(path))
            path->RemoveChild(*last);
        bool empty = true;
        for (const auto& child : path->ChildNodes())
            empty = empty && child->NodeType() != TNodeType::ntElement;
        if (empty)
            pathList->RemoveChild(*path);
    }
}

// --- pen paths and the empty template --------------------------------------------------------

void TktShapeDrawingML::LoadFromSnippet(std::u16string_view XMLSnippet) {
    // The text is parsed into a new document first, so a parse error leaves the present shape
    // untouched.
    auto doc = std::make_shared<TShapeXMLDocument>();
    doc->SetVersion(u"1.0");
    doc->LoadFromXML(u"<xml>" + std::u16string(XMLSnippet) + u"</xml>");
    FSourceDocument = std::move(doc);
    FRootNode = FSourceDocument->DocumentElement();
    // ValidateNode keeps a definition that is already set, so the old preset has to go before the
    // new tree is walked. Old entries may still point into it, but Validate clears them before
    // anything is evaluated.
    FPresetDefinition.reset();
    FPresetName.clear();
    Initialise();
}

IXMLNodePtr TktShapeDrawingML::PenNewPath(int32_t X, int32_t Y) {
    // Null if paths cannot be edited, as for a preset or an empty geometry.
    return CanEditPaths() ? AddNewPenPath(*this, GetCustGeomPathLstNode(true), X, Y) : nullptr;
}

IXMLNodePtr TktShapeDrawingML::PenAddLineTo(const IXMLNodePtr& Path, int32_t X, int32_t Y) {
    return CanEditPaths() && Path ? AddLineToPoint(Path, X, Y) : nullptr;
}

IXMLNodePtr TktShapeDrawingML::PenClosePath(const IXMLNodePtr& Path) {
    return CanEditPaths() && Path ? EnsurePathClosed(Path) : nullptr;
}

bool TktShapeDrawingML::PenRemoveLastNode(const IXMLNodePtr& Path) {
    if (!CanEditPaths() || !Path)
        return false;
    RemoveLastPathNode(Path);
    return true;
}

bool TktShapeDrawingML::PenRemovePath(const IXMLNodePtr& Path) {
    if (!CanEditPaths() || !Path)
        return false;
    const IXMLNodePtr list = GetCustGeomPathLstNode(true);
    const IXMLNodePtr parent = Path->ParentNode();
    // Only a path directly under this shape's own list is removed; one already taken out, or one
    // from another shape, gives false.
    if (!parent || !parent->IsSameNode(*list))
        return false;
    list->RemoveChild(*Path);
    return true;
}

IXMLNodePtr TktShapeDrawingML::FindPathByAttribute(std::u16string_view Name, std::u16string_view Value) {
    if (!CanEditPaths())
        return nullptr;
    for (const auto& child : GetCustGeomPathLstNode(true)->ChildNodes())
        if (child->NodeType() == TNodeType::ntElement && child->LocalName() == u"path" &&
            child->HasAttribute(Name) && child->GetAttribute(Name) == Value)
            return child;
    return nullptr;
}

const std::u16string_view EmptyCustomGeometrySnippet =
    u"<p:spPr xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
    u"xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">\r\n  <a:custGeom "
    u"/>\r\n</p:spPr>\r\n";

namespace {

TktShapeDrawingML* Own(const std::shared_ptr<IktShapeDrawingML>& Geometry) {
    // Null for a null geometry and for other implementations, so the functions below then do
    // nothing and return null or false.
    return dynamic_cast<TktShapeDrawingML*>(Geometry.get());
}

} // namespace

void ResetToEmptyCustomGeometry(const std::shared_ptr<IktShapeDrawingML>& Geometry) {
    if (auto* geometry = Own(Geometry))
        geometry->LoadFromSnippet(EmptyCustomGeometrySnippet);
}

IXMLNodePtr PenNewPath(const std::shared_ptr<IktShapeDrawingML>& Geometry, TPoint P) {
    auto* geometry = Own(Geometry);
    return geometry ? geometry->PenNewPath(P.X, P.Y) : nullptr;
}

IXMLNodePtr PenAddLineTo(const std::shared_ptr<IktShapeDrawingML>& Geometry, const IXMLNodePtr& Path,
                         TPoint P) {
    auto* geometry = Own(Geometry);
    return geometry ? geometry->PenAddLineTo(Path, P.X, P.Y) : nullptr;
}

IXMLNodePtr PenClosePath(const std::shared_ptr<IktShapeDrawingML>& Geometry, const IXMLNodePtr& Path) {
    auto* geometry = Own(Geometry);
    return geometry ? geometry->PenClosePath(Path) : nullptr;
}

bool PenRemoveLastNode(const std::shared_ptr<IktShapeDrawingML>& Geometry, const IXMLNodePtr& Path) {
    auto* geometry = Own(Geometry);
    return geometry && geometry->PenRemoveLastNode(Path);
}

bool PenRemovePath(const std::shared_ptr<IktShapeDrawingML>& Geometry, const IXMLNodePtr& Path) {
    auto* geometry = Own(Geometry);
    return geometry && geometry->PenRemovePath(Path);
}

IXMLNodePtr FindPathByAttribute(const std::shared_ptr<IktShapeDrawingML>& Geometry, std::u16string_view Name,
                                std::u16string_view Value) {
    auto* geometry = Own(Geometry);
    return geometry ? geometry->FindPathByAttribute(Name, Value) : nullptr;
}
