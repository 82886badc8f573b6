#pragma once
// TktShapeDrawingML: the geometry of one DrawingML shape, kept as XML under a root element named
// "xml" in its own document, read into lists by Validate and evaluated through guide formulas
// with a dependency-tracked value cache. Lengths are EMU, angles 60000ths of a degree.
//
// Lookup rules: a guide's arguments are looked up with the guide as stop node, so an adjust value
// sees the adjust values before it and a guide every adjust value and the guides before it. A
// guide name defined twice (the published presets do it) names, from each place, the last
// definition before it. A cached value is used only after the same visibility test, so a result
// never depends on what was evaluated before. Evaluation nests at most MaxGuideDepth guides deep.
#include "shapes/core/KT.Shape.Intf.h"
#include "shapes/drawingml/KT.Shape.DrawingML.Utils.h"
#include "shapes/drawingml/KT.Shape.DrawingML.ValueCache.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

inline constexpr std::u16string_view DrawingMLNamespace =
    u"http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr std::u16string_view PresentationMLNamespace =
    u"http://schemas.openxmlformats.org/presentationml/2006/main";
inline constexpr int32_t MaxGuideDepth = 200;
// The guides and adjust values one shape may define, its preset's included: the published presets
// define fewer than 200.
inline constexpr int32_t MaxGuideCount = 10000;

class TShapeXMLDocument;
struct TktPresetDefinition;

class TktShapeDrawingML : public IktShapeDrawingML {
public:
    explicit TktShapeDrawingML(std::u16string_view XMLSnippet);
    TktShapeDrawingML(const IXMLNodePtr& ParentNode, bool ChildrenOnly);
    ~TktShapeDrawingML() override;

    void Validate() override;
    IXMLNodePtr GetPresetGeomNode() const override;
    TSizeF GetEmuExtent() const override { return FEmuExtent; }
    void SetEmuExtent(float cx, float cy) override;
    bool DefinesTextRect() const override { return FTextRectNode != nullptr; }
    void GetEmuTextRect(float& l, float& t, float& r, float& b) override;
    IXMLNodePtr GetShapeNode() const override;
    IXMLNodePtr GetCustGeomPathLstNode(bool CreateIfNotExists) override;
    const IXMLNodes& GetAdjustHandleNodes() const override { return FAdjustHandleNodes; }
    int32_t GetChildPosValues(const IXMLNodePtr& Node, TktDrawingMLPoints& PointValueList) override;
    double CalcValue(std::u16string_view Val, const IXMLNodePtr& CurrentNode) override;
    void AdjustHandle(const IXMLNodePtr& HandleNode, float TargetXEmus, float TargetYEmus,
                      float ToleranceEmus) override;
    bool GetCanDeletePoint(const IXMLNodePtr& HandleNode) override;
    TktShapeRenderHandleStyle GetHandleAdjustStyle(const IXMLNodePtr& HandleNode) const override;
    bool ContainsVariableGeometry() const override { return !FGuides.empty() || !FAdjustValues.empty(); }
    bool GuideValueExists(std::u16string_view GuideName, float* Val) override;
    void SerializeTo(const IXMLNodePtr& ParentNode) const override;
    bool IsPreset() const override { return !FPresetName.empty(); }
    bool IsCustomGeometry() const override;
    bool IsEmptyGeometry() override;
    bool PreserveGeometryAfterHandleMovement() const override;

    const std::shared_ptr<IMLValueCache>& CachedValues() const { return FCachedValues; }

    // Editing of a custom geometry's paths; a preset's cannot be edited.
    bool CanEditPaths();
    // Deletes the point a point handle moves from every segment it ends, then the handle; true
    // with no change when no path can lose it.
    bool DeleteHandlePoint(const IXMLNodePtr& HandleNode);
    bool InsertPointAt(const IXMLNodePtr& Segment, int32_t X, int32_t Y);
    // Replaces the whole content by the snippet's, read as the snippet constructor reads it.
    void LoadFromSnippet(std::u16string_view XMLSnippet);
    // Pen paths (the helpers of the editable form); nothing, null or false when the paths cannot
    // be edited.
    IXMLNodePtr PenNewPath(int32_t X, int32_t Y);
    IXMLNodePtr PenAddLineTo(const IXMLNodePtr& Path, int32_t X, int32_t Y);
    IXMLNodePtr PenClosePath(const IXMLNodePtr& Path);
    bool PenRemoveLastNode(const IXMLNodePtr& Path);
    bool PenRemovePath(const IXMLNodePtr& Path);
    IXMLNodePtr FindPathByAttribute(std::u16string_view Name, std::u16string_view Value);
    const IXMLNodePtr& AdjustValuesParentNode() const { return FAdjustValuesParentNode; }

private:
    // A guide or adjust value with its name, read once by Validate.
    struct TGuideRef {
        IXMLNodePtr Node;
        std::u16string Name;
        // The preset definition's split of the node's formula, until a handle writes another.
        mutable const std::vector<std::u16string>* Formula = nullptr;
    };
    using TGuideList = std::vector<TGuideRef>;
    struct TEvalResult {
        double Value = 0;
        TCacheDependencyList Dependencies;
    };

    void Initialise();
    void ValidateNode(const IXMLNodePtr& Node, bool InSource, int32_t Depth, std::u16string_view ParentName);
    void AddGuideNode(TGuideList& List, const IXMLNodePtr& Node);
    void AddGuideNode(TGuideList& List, const IXMLNodePtr& Node, const std::u16string& Name);
    void AddPresetNodes(const TktPresetDefinition& Definition);
    void AddAdjustValueNode(const IXMLNodePtr& Node) { AddGuideNode(FAdjustValues, Node); }
    // TryGetGuideValue that raises "Guide \"%s\" not found".
    TEvalResult GetGuideValue(std::u16string_view Name, const TGuideRef* Current);
    void WriteEmuExtent();
    float ReadExtentAttribute(const IXMLNodePtr& Ext, std::u16string_view Name, float Default);

    // Key: where given, the cache key the value was read from or stored under.
    double CalcValueIn(std::u16string_view Val, const TGuideRef* Current, std::u16string* Key = nullptr);
    bool TryGetGuideValue(std::u16string_view Name, const TGuideRef* Stop, TEvalResult& Result);
    const TGuideRef* FindGuideNode(std::u16string_view Name, const TGuideRef* Stop, bool AdjustOnly) const;
    const TGuideRef* FindRef(const IXMLNodePtr& Node) const;
    TEvalResult EvalGuideFormula(const TGuideRef& Guide);
    // Raises when the built-in's value is not finite ("wd0").
    bool TryGetBuiltinGuide(std::u16string_view Name, double& Value) const;
    bool BuiltinGuideValue(std::u16string_view Name, double& Value) const;
    static bool IsInList(const TGuideList& List, const TGuideRef* Ref);

    void AdjustXYHandle(const IXMLNodePtr& HandleNode, float TargetX, float TargetY, float Tolerance);
    void AdjustPolarHandle(const IXMLNodePtr& HandleNode, float TargetX, float TargetY, float Tolerance);
    void SolveAdjustValue(const TGuideRef& Guide, float Low, float High, std::u16string_view PosName,
                          float Target, float Tolerance);
    void CopyGuideIntoAdjustList(const TGuideRef& Guide);
    void WriteGuideValue(const TGuideRef& Guide, int32_t Value);
    float LimitValue(const IXMLNodePtr& HandleNode, std::u16string_view Attr);

    // Shared with the other geometries of the preset: never written.
    std::shared_ptr<const TktPresetDefinition> FPresetDefinition;
    std::shared_ptr<TShapeXMLDocument> FSourceDocument;
    IXMLNodePtr FEmuExtNode;
    IXMLNodePtr FAdjustValuesParentNode;
    IXMLNodePtr FAdjustHandlesParentNode;
    IXMLNodePtr FTextRectNode;
    IXMLNodePtr FShapeGeomNode;
    const TGuideRef* FOverrideAdjustHandle = nullptr;
    double FOverrideAdjustHandleValue = 0;
    std::shared_ptr<IMLValueCache> FCachedValues;
    std::u16string FPresetName;
    IXMLNodePtr FRootNode;
    TSizeF FEmuExtent;
    TGuideList FAdjustValues;
    IXMLNodes FAdjustHandleNodes;
    TGuideList FGuides;
    // Guide names defined more than once; each definition is seen from the guides after it and
    // cached apart.
    std::unordered_set<std::u16string, TMLNameHash, std::equal_to<>> FShadowedNames;
    // Positions by name in the two lists, kept as the guides load.
    std::unordered_map<std::u16string, size_t, TMLNameHash, std::equal_to<>> FAdjustValueIndex;
    std::unordered_map<std::u16string, std::vector<size_t>, TMLNameHash, std::equal_to<>> FGuideIndex;
    // Locals of one Validate walk.
    IXMLNodePtr FFirstXfrm;
    IXMLNodePtr FGeomParent;
    int32_t FEvalDepth = 0;
};

std::shared_ptr<IktShapeDrawingML> NewShapeDrawingMLFromNode(const IXMLNodePtr& ParentNode,
                                                             bool ChildrenOnly);
std::shared_ptr<IktShapeDrawingML> NewShapeDrawingMLFromXML(std::u16string_view XMLSnippet);
std::shared_ptr<IktShapeDrawingML> NewEmptyShapeDrawingML();
std::shared_ptr<IktShapeDrawingML> NewEmptyCustomShapeDrawingML();

// The "pos" child's x and y of a handle node; raises when either is missing.
void GetHandlePosNames(const IXMLNodePtr& HandleNode, std::u16string& XName, std::u16string& YName);
// True and the handle's ktmlCPLineToX / ktmlCPLineToY when both are present.
bool GetHandleLineToNames(const IXMLNodePtr& HandleNode, std::u16string& XName, std::u16string& YName);
bool HandleHasLineTo(const IXMLNodePtr& HandleNode);
bool GetHandleGuideRefs(const IXMLNodePtr& HandleNode, std::u16string& XName, std::u16string& YName);

// The editing entry points over a geometry of this unit (false for any other geometry).
bool DeletePointForHandleNode(const std::shared_ptr<IktShapeDrawingML>& Geometry,
                              const IXMLNodePtr& HandleNode);
bool AddPointToSegment(const std::shared_ptr<IktShapeDrawingML>& Geometry, const IXMLNodePtr& Segment,
                       float X, float Y);
// Drops the moveTo commands that end a path, and the paths left empty.
void RemoveTrailingMoveTos(const std::shared_ptr<IktShapeDrawingML>& Geometry);

// The empty custom-geometry snippet every rebuild of an edited geometry starts from.
extern const std::u16string_view EmptyCustomGeometrySnippet;
// Reloads the geometry from EmptyCustomGeometrySnippet (a geometry of this unit; others are left).
void ResetToEmptyCustomGeometry(const std::shared_ptr<IktShapeDrawingML>& Geometry);
IXMLNodePtr PenNewPath(const std::shared_ptr<IktShapeDrawingML>& Geometry, TPoint P);
IXMLNodePtr PenAddLineTo(const std::shared_ptr<IktShapeDrawingML>& Geometry, const IXMLNodePtr& Path,
                         TPoint P);
IXMLNodePtr PenClosePath(const std::shared_ptr<IktShapeDrawingML>& Geometry, const IXMLNodePtr& Path);
bool PenRemoveLastNode(const std::shared_ptr<IktShapeDrawingML>& Geometry, const IXMLNodePtr& Path);
bool PenRemovePath(const std::shared_ptr<IktShapeDrawingML>& Geometry, const IXMLNodePtr& Path);
// The first "path" of the custom path list whose attribute Name reads Value.
IXMLNodePtr FindPathByAttribute(const std::shared_ptr<IktShapeDrawingML>& Geometry, std::u16string_view Name,
                                std::u16string_view Value);
