/*
 * Turns fixed DrawingML paths into editable ones and then edits them point by point. Copying
 * replaces literal coordinates by named guides and adds handles that refer to them, so later code
 * finds path points by matching guide names between handles and segments. Straight lines carry the
 * names of two prepared control points, which PromoteLineToCurve uses when such a point is first
 * dragged. Deletion and insertion rewrite path commands with the help of their neighbours, where a
 * final close joins the last segment to the first. The pen functions build a path command by
 * command from literal numbers.
 */
#include "shapes/drawingml/KT.Shape.DrawingML.GeomEdit.h"

#include "base/core/KT.Format.h"
#include "base/core/KT.Numbers.h"
#include "base/types/KT.TypeEx.h"
#include "shapes/drawingml/KT.Shape.DrawingML.PaintStyle.h"
#include "shapes/drawingml/KT.Shape.DrawingML.Utils.h"
#include "shapes/drawingml/KT.Shape.DrawingML.h"

#include <limits>

namespace {

[[noreturn]] void RaiseML(std::u16string Text) {
    throw TraceRaise(EktDrawingMLException(std::move(Text)));
}

IXMLNodes Elements(const IXMLNodePtr& Node) {
    IXMLNodes elements;
    for (auto& child : Node->ChildNodes())
        if (child->NodeType() == TNodeType::ntElement)
            elements.push_back(std::move(child));
    return elements;
}

IXMLNodePtr FirstElement(const IXMLNodePtr& Node, std::u16string_view LocalName) {
    for (auto& child : Elements(Node))
        if (child->LocalName() == LocalName)
            return child;
    return nullptr;
}

// Accepts integers in the int32 range only; parsing as int64 first lets 2147483648 be recognised
// as too large. A guide name such as x1 raises EConvertError, so the source path must hold literal
// coordinates.
int32_t ReadInteger(const IXMLNodePtr& Pt, std::u16string_view Attr) {
    const std::u16string text = Pt->GetAttribute(Attr);
    int64_t value = 0;
    if (!KTType::TryStrToInt64(text, value) || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        throw TraceRaise(EConvertError(Format(u"'%s' is not a valid integer value", {text})));
    return static_cast<int32_t>(value);
}

std::u16string Numbered(std::u16string_view Name, int32_t N) {
    return std::u16string(Name) + Format(u"%d", {N});
}

} // namespace

TCopyGeomEditable::TCopyGeomEditable(IXMLNodePtr SourcePathListNode, IXMLNodePtr DestPathListNode,
                                     IXMLNodePtr DestAdjustHandleListNode,
                                     IXMLNodePtr DestAdjustValueListNode)
    : FSourcePathListNode(std::move(SourcePathListNode)), FDestPathListNode(std::move(DestPathListNode)),
      FDestAdjustHandleListNode(std::move(DestAdjustHandleListNode)),
      FDestAdjustValueListNode(std::move(DestAdjustValueListNode)) {}

// Empties both lists before copying because the new guides are named from the copier's own
// counters, and a leftover x1 would clash with them.
void TCopyGeomEditable::Execute() {
    for (const IXMLNodePtr& list : {FDestAdjustHandleListNode, FDestAdjustValueListNode})
        for (const auto& child : list->ChildNodes())
            list->RemoveChild(*child);
    CopyPathNodes(FSourcePathListNode, FDestPathListNode, false);
}

void TCopyGeomEditable::AddGuide(const std::u16string& Name, const std::u16string& Formula) {
    const IXMLNodePtr gd = FDestAdjustValueListNode->AddChild(u"gd");
    gd->SetAttribute(u"name", Name);
    gd->SetAttribute(u"fmla", Formula);
}

// Called on the path list, it meets path elements and calls itself for their commands. The point
// counters run on across paths, which keeps guide names unique in the whole list. An element of
// another name raises an exception.
void TCopyGeomEditable::CopyPathNodes(const IXMLNodePtr& Source, const IXMLNodePtr& Dest, bool InPenEdit) {
    const IXMLNodes children = Elements(Source);
    for (size_t i = 0; i < children.size(); ++i) {
        const IXMLNodePtr& child = children[i];
        // True for the command that ends the outline, even when a close follows: in moveTo, lnTo,
        // lnTo, close the second lnTo counts as last. Only there may a point reuse the guides of
        // the start.
        const bool isLast = i + 1 == children.size() ||
                            (children.size() == i + 2 && children[i + 1]->LocalName() == u"close");
        const std::u16string name = child->LocalName();
        if (name == u"path") {
            const IXMLNodePtr path = Dest->AddChild(u"path");
            CopyPathAttributes(child, path, true);
            CopyPathNodes(child, path, IsPenEditPath(child));
        } else if (name == u"moveTo") {
            FPathStart.Clear();
            CopyPointNode(child, Dest->AddChild(u"moveTo"), isLast, InPenEdit);
        } else if (name == u"lnTo") {
            const IXMLNodePtr line = Dest->AddChild(u"lnTo");
            const bool closes = CopyPointNode(child, line, isLast, InPenEdit);
            AddLinePromotion(line, closes, false);
        } else if (name == u"cubicBezTo") {
            CopyCurveNode(child, Dest->AddChild(u"cubicBezTo"), isLast, InPenEdit);
        } else if (name == u"close") {
            // A close draws an edge that has no command of its own. If the current point is not
            // back at the start, that edge becomes a real lnTo, so that it gets control points
            // too.
            if (FPathStart.Valid && (FPathStart.X != FCurX || FPathStart.Y != FCurY))
                AddClosingLine(Dest, InPenEdit);
            Dest->AddChild(u"close");
            FPathStart.Clear();
        } else {
            RaiseML(u"Path node name \"" + name + u"\" is not supported for CopyDrawingMLMakeEditablePoints");
        }
    }
}

bool TCopyGeomEditable::CopyPointNode(const IXMLNodePtr& Source, const IXMLNodePtr& NewSegment, bool IsLast,
                                      bool InPenEdit) {
    const IXMLNodePtr pt = FirstElement(Source, u"pt");
    if (!pt)
        RaiseML(u"Invalid child nodes");
    return MakePointEditable(pt, NewSegment->AddChild(u"pt"), IsLast, InPenEdit);
}

// Replaces one literal point by guides and returns whether it ended the outline on its start. A
// fourth point at (50, 70) yields the guides x4 as "val 50" and y4 as "val 70", and a handle on
// them. A closing point shares the start's guides, so one handle moves both ends and the outline
// stays joined; in pen-edit paths the two points stay separate.
bool TCopyGeomEditable::MakePointEditable(const IXMLNodePtr& SourcePt, const IXMLNodePtr& NewPt, bool IsLast,
                                          bool InPenEdit) {
    ++FPointCount;
    const int32_t x = ReadInteger(SourcePt, u"x"), y = ReadInteger(SourcePt, u"y");
    FCurX = x;
    FCurY = y;
    bool closes = false;
    std::u16string xName, yName;
    if (IsLast && FPathStart.Valid && !FPathStart.PenEdit && x == FPathStart.X && y == FPathStart.Y) {
        // The path ends on its start: that point's guides serve, and this number stays unused.
        closes = true;
        xName = Numbered(u"x", FPathStart.PointNum);
        yName = Numbered(u"y", FPathStart.PointNum);
    } else {
        xName = Numbered(u"x", FPointCount);
        yName = Numbered(u"y", FPointCount);
        AddGuide(xName, Format(u"val %d", {x}));
        AddGuide(yName, Format(u"val %d", {y}));
        AddPointHandle(xName, yName, xName, yName, InPenEdit);
    }
    NewPt->SetAttribute(u"x", xName);
    NewPt->SetAttribute(u"y", yName);
    if (!FPathStart.Valid)
        FPathStart.Init(FPointCount, FCurX, FCurY, InPenEdit);
    return closes;
}

// The Ref names are the guides that the handle adjusts, the Pos names those that place it. For
// path points they are the same pair; for control points Ref is an offset from the anchor and Pos
// the resulting position. FindPointNodesForHandle tells the two kinds apart by this difference.
IXMLNodePtr TCopyGeomEditable::AddPointHandle(const std::u16string& RefX, const std::u16string& RefY,
                                              const std::u16string& PosX, const std::u16string& PosY,
                                              bool InPenEdit) {
    const IXMLNodePtr handle = FDestAdjustHandleListNode->AddChild(u"ahXY");
    handle->SetAttribute(u"gdRefX", RefX);
    handle->SetAttribute(u"gdRefY", RefY);
    handle->SetAttribute(u"minX", u"-1073741824");
    handle->SetAttribute(u"minY", u"-1073741824");
    handle->SetAttribute(u"maxX", u"1073741823");
    handle->SetAttribute(u"maxY", u"1073741823");
    if (InPenEdit)
        handle->SetAttribute(u"inPenEditPath", u"true");
    const IXMLNodePtr pos = handle->AddChild(u"pos");
    pos->SetAttribute(u"x", PosX);
    pos->SetAttribute(u"y", PosY);
    return handle;
}

// Prepares a straight line to become a curve by creating both control points now and storing their
// names on the line. Its end is the latest point number, unless it closes the outline: then the
// start's number is used, since the latest one has no guides.
void TCopyGeomEditable::AddLinePromotion(const IXMLNodePtr& Line, bool Closes, bool InPenEdit) {
    if (FPointCount < 2)
        RaiseML(u"lineTo must start from a defined position in a path if we are to add control points.");
    const int32_t k = ++FPromoLineCount;
    Line->SetAttribute(u"ktLineToPromoID", Format(u"%d", {k}));
    const int32_t start = FPointCount - 1;
    const int32_t end = Closes ? FPathStart.PointNum : FPointCount;
    std::u16string cp1x, cp1y, cp2x, cp2y;
    AddLineControlPoint(start, end, k, InPenEdit, cp1x, cp1y);
    AddLineControlPoint(end, start, k, InPenEdit, cp2x, cp2y);
    Line->SetAttribute(u"ktLineToPromoUseCP1X", cp1x);
    Line->SetAttribute(u"ktLineToPromoUseCP1Y", cp1y);
    Line->SetAttribute(u"ktLineToPromoUseCP2X", cp2x);
    Line->SetAttribute(u"ktLineToPromoUseCP2Y", cp2y);
}

void TCopyGeomEditable::AddLineControlPoint(int32_t Near, int32_t Far, int32_t K, bool InPenEdit,
                                            std::u16string& X, std::u16string& Y) {
    const int32_t m = ++FCtlPointCount;
    const std::u16string nearX = Numbered(u"x", Near), nearY = Numbered(u"y", Near);
    AddGuide(Numbered(u"cpdistx", m), Format(u"+- 0 %s %s", {Numbered(u"x", Far), nearX}));
    AddGuide(Numbered(u"cpdisty", m), Format(u"+- 0 %s %s", {Numbered(u"y", Far), nearY}));
    AddGuide(Numbered(u"cpthirdx", m), Format(u"*/ %s 1 3", {Numbered(u"cpdistx", m)}));
    AddGuide(Numbered(u"cpthirdy", m), Format(u"*/ %s 1 3", {Numbered(u"cpdisty", m)}));
    X = Numbered(u"cpx", m);
    Y = Numbered(u"cpy", m);
    AddGuide(X, Format(u"+- %s %s 0", {nearX, Numbered(u"cpthirdx", m)}));
    AddGuide(Y, Format(u"+- %s %s 0", {nearY, Numbered(u"cpthirdy", m)}));
    const IXMLNodePtr handle =
        AddPointHandle(Numbered(u"cpthirdx", m), Numbered(u"cpthirdy", m), X, Y, InPenEdit);
    handle->SetAttribute(u"ktmlCPLineToX", nearX);
    handle->SetAttribute(u"ktmlCPLineToY", nearY);
    // Both handles of a line carry the same number as the line itself, which is how a drag finds
    // the segment to promote.
    handle->SetAttribute(u"ktLineToPromoID", Format(u"%d", {K}));
}

void TCopyGeomEditable::AddClosingLine(const IXMLNodePtr& Path, bool InPenEdit) {
    const IXMLNodePtr line = Path->AddChild(u"lnTo");
    const IXMLNodePtr pt = line->AddChild(u"pt");
    pt->SetAttribute(u"x", Numbered(u"x", FPathStart.PointNum));
    pt->SetAttribute(u"y", Numbered(u"y", FPathStart.PointNum));
    // Uses up a number without making guides, so that AddLinePromotion can still take the number
    // before it as the line's start.
    ++FPointCount;
    AddLinePromotion(line, true, InPenEdit);
}

void TCopyGeomEditable::CopyCurveNode(const IXMLNodePtr& Source, const IXMLNodePtr& NewCurve, bool IsLast,
                                      bool InPenEdit) {
    if (FPointCount == 0)
        RaiseML(u"cubicBezTo must start from a defined position in a path.");
    const IXMLNodes pts = Elements(Source);
    if (pts.size() != 3 || pts[0]->LocalName() != u"pt" || pts[1]->LocalName() != u"pt" ||
        pts[2]->LocalName() != u"pt")
        RaiseML(u"Invalid child nodes");
    const IXMLNodePtr newPts[3] = {NewCurve->AddChild(u"pt"), NewCurve->AddChild(u"pt"),
                                   NewCurve->AddChild(u"pt")};
    // MakePointEditable overwrites the current position with the curve's end, so the start is
    // saved for the first control point, which is anchored there. The end goes first because the
    // second control point needs its number.
    const int32_t startX = FCurX, startY = FCurY;
    const bool closes = MakePointEditable(pts[2], newPts[2], IsLast, InPenEdit);
    AddCurveControlPoint(pts[0], newPts[0], startX, startY, FPointCount - 1, InPenEdit);
    AddCurveControlPoint(pts[1], newPts[1], FCurX, FCurY, closes ? FPathStart.PointNum : FPointCount,
                         InPenEdit);
}

// Stores the control point as an offset from its anchor, so that it follows when the anchor moves.
// With anchor 2 at x = 100 and control point 5 at x = 130, relx5 is "val 30" and cpx5 is "+- x2
// relx5 0", again 130.
void TCopyGeomEditable::AddCurveControlPoint(const IXMLNodePtr& SourcePt, const IXMLNodePtr& NewPt,
                                             int32_t AnchorX, int32_t AnchorY, int32_t Anchor,
                                             bool InPenEdit) {
    const int32_t m = ++FCtlPointCount;
    const int32_t x = ReadInteger(SourcePt, u"x"), y = ReadInteger(SourcePt, u"y");
    const std::u16string relX = Numbered(u"relx", m), relY = Numbered(u"rely", m);
    const std::u16string cpX = Numbered(u"cpx", m), cpY = Numbered(u"cpy", m);
    const std::u16string anchorX = Numbered(u"x", Anchor), anchorY = Numbered(u"y", Anchor);
    // The difference of two int32 values can exceed int32, as 2147483647 minus -1 does, hence the
    // wider type.
    AddGuide(relX, Format(u"val %d", {static_cast<int64_t>(x) - AnchorX}));
    AddGuide(relY, Format(u"val %d", {static_cast<int64_t>(y) - AnchorY}));
    AddGuide(cpX, Format(u"+- %s %s 0", {anchorX, relX}));
    AddGuide(cpY, Format(u"+- %s %s 0", {anchorY, relY}));
    const IXMLNodePtr handle = AddPointHandle(relX, relY, cpX, cpY, InPenEdit);
    NewPt->SetAttribute(u"x", cpX);
    NewPt->SetAttribute(u"y", cpY);
    handle->SetAttribute(u"ktmlCPLineToX", anchorX);
    handle->SetAttribute(u"ktmlCPLineToY", anchorY);
}

void CopyDrawingMLMakeEditablePoints(const IXMLNodePtr& SourcePathListNode,
                                     const IXMLNodePtr& DestPathListNode,
                                     const IXMLNodePtr& DestAdjustHandleListNode,
                                     const IXMLNodePtr& DestAdjustValueListNode) {
    TCopyGeomEditable(SourcePathListNode, DestPathListNode, DestAdjustHandleListNode, DestAdjustValueListNode)
        .Execute();
}

void CopyDrawingMLEditable(const std::shared_ptr<IktShapeDrawingML>& Source,
                           const std::shared_ptr<IktShapeDrawingML>& Destination) {
    // These refusals come before the first change to the destination, and a source without a
    // pathLst leaves it untouched. An avLst may already exist, but its content is cleared by the
    // copy.
    if (Source->ContainsVariableGeometry())
        RaiseML(u"Source contains variable geometry");
    if (Source->IsPreset())
        RaiseML(u"Source is a preset shape");
    const IXMLNodePtr destShape = Destination->GetShapeNode();
    if (FirstElement(destShape, u"pathLst") || !Destination->GetAdjustHandleNodes().empty())
        RaiseML(u"Destination DrawingML is not empty");
    const IXMLNodePtr sourcePaths = FirstElement(Source->GetShapeNode(), u"pathLst");
    if (!sourcePaths)
        return;
    // DrawingML wants avLst before ahLst and ahLst before pathLst, hence the insertion at index 0
    // and the path list added last.
    IXMLNodePtr avLst = FirstElement(destShape, u"avLst");
    if (!avLst)
        avLst = destShape->InsertChild(u"avLst", 0);
    IXMLNodePtr ahLst = FirstElement(destShape, u"ahLst");
    if (!ahLst)
        ahLst = destShape->AddChild(u"ahLst");
    const IXMLNodePtr pathLst = destShape->AddChild(u"pathLst");
    CopyDrawingMLMakeEditablePoints(sourcePaths, pathLst, ahLst, avLst);
    Destination->Validate();
}

bool GetLineToPromoID(const IXMLNodePtr& Node, std::u16string& ID) {
    // A promoted segment's handles keep the attribute empty.
    ID = Node->GetAttribute(u"ktLineToPromoID");
    return !ID.empty();
}

bool GetPointGuideNames(const IXMLNodePtr& Pt, std::u16string& XName, std::u16string& YName) {
    if (!Pt || Pt->LocalName() != u"pt" || !Pt->HasAttribute(u"x") || !Pt->HasAttribute(u"y"))
        return false;
    XName = Pt->GetAttribute(u"x");
    YName = Pt->GetAttribute(u"y");
    return true;
}

// Needs exactly Count pt children, each with both coordinates; a null node, a missing attribute or
// a surplus point gives false. The segment tests below rely on it before a first or third point is
// taken.
bool HasCompletePoints(const IXMLNodePtr& Node, int32_t Count) {
    if (!Node)
        return false;
    const IXMLNodes children = Elements(Node);
    if (static_cast<int32_t>(children.size()) < Count)
        return false;
    int32_t points = 0;
    for (const auto& child : children)
        if (child->LocalName() == u"pt") {
            if (!child->HasAttribute(u"x") || !child->HasAttribute(u"y"))
                return false;
            ++points;
        }
    return points == Count;
}

bool IsLineToNode(const IXMLNodePtr& Node) {
    return Node && Node->LocalName() == u"lnTo" && HasCompletePoints(Node, 1);
}

bool IsMoveToNode(const IXMLNodePtr& Node) {
    return Node && Node->LocalName() == u"moveTo" && HasCompletePoints(Node, 1);
}

bool IsCubicBezToNode(const IXMLNodePtr& Node) {
    return Node && Node->LocalName() == u"cubicBezTo" && HasCompletePoints(Node, 3);
}

// A segment ends at its single pt, or at the third one of a curve, whose first two are control
// points. A close has none and gives false.
bool GetSegmentEndPoint(const IXMLNodePtr& Node, std::u16string& XName, std::u16string& YName) {
    if (IsLineToNode(Node) || IsMoveToNode(Node))
        return GetPointGuideNames(FirstElement(Node, u"pt"), XName, YName);
    if (IsCubicBezToNode(Node))
        return GetPointGuideNames(Elements(Node)[2], XName, YName);
    return false;
}

// An open path needs two segments to lose one, a closed path three, as its close adds an edge. So
// moveTo, lnTo, lnTo, close must keep its points.
bool PathCanLosePoint(const IXMLNodePtr& Path) {
    const IXMLNodes children = Elements(Path);
    int32_t segments = 0;
    for (const auto& child : children)
        segments += child->LocalName() == u"lnTo" || child->LocalName() == u"cubicBezTo";
    const bool closed = !children.empty() && children.back()->LocalName() == u"close";
    return segments > (closed ? 2 : 1);
}

// Finds the commands around Node, wrapping round when the path ends in close. In moveTo, A, B,
// close the successor of B is the moveTo and the predecessor of the moveTo is B. In an open path
// the outer neighbours are null, and a Node that is not in Path leaves both null.
void GetNeighbourSegments(const IXMLNodePtr& Path, const IXMLNodePtr& Node, IXMLNodePtr& Previous,
                          IXMLNodePtr& Next) {
    Previous = Next = nullptr;
    const IXMLNodes children = Elements(Path);
    const bool closed = !children.empty() && children.back()->LocalName() == u"close";
    size_t i = 0;
    while (i < children.size() && !children[i]->IsSameNode(*Node))
        ++i;
    if (i == children.size())
        return;
    const size_t count = children.size();
    if (i > 0)
        Previous = children[i - 1];
    else if (closed && count >= 2)
        Previous = children[count - 2];
    if (closed && count == i + 2)
        Next = children[0];
    else if ((closed || count != i + 1) && i + 1 < count)
        Next = children[i + 1];
}

// Matches by guide names, not coordinates: two points at the same place stay distinct, while a
// closing segment that reuses the start's guides is returned along with its moveTo. A handle whose
// pos differs from its refs, such as that of a control point, finds nothing.
IXMLNodes FindPointNodesForHandle(const IXMLNodePtr& PathList, const IXMLNodePtr& Handle,
                                  bool OnlyShrinkable) {
    IXMLNodes found;
    std::u16string refX, refY, posX, posY;
    if (!PathList || !GetHandleGuideRefs(Handle, refX, refY))
        return found;
    GetHandlePosNames(Handle, posX, posY);
    if (posX != refX || posY != refY)
        return found;
    for (const auto& path : Elements(PathList)) {
        if (OnlyShrinkable && !PathCanLosePoint(path))
            continue;
        for (const auto& segment : Elements(path)) {
            std::u16string x, y;
            if (GetSegmentEndPoint(segment, x, y) && x == refX && y == refY)
                found.push_back(segment);
        }
    }
    return found;
}

// Treats a path point and the control points attached to it as one group. The anchor is the
// line-to pair if there is one, else the refs, so a control handle tied to x2 and y2 matches the
// point handle that adjusts them.
bool HandlesShareAnchor(const IXMLNodePtr& Handle, const IXMLNodePtr& Other) {
    if (!Handle || !Other)
        return false;
    if (Handle->IsSameNode(*Other))
        return true;
    const auto anchor = [](const IXMLNodePtr& H, std::u16string& X, std::u16string& Y) {
        return GetHandleLineToNames(H, X, Y) || GetHandleGuideRefs(H, X, Y);
    };
    std::u16string x1, y1, x2, y2;
    return anchor(Handle, x1, y1) && anchor(Other, x2, y2) && x1 == x2 && y1 == y2;
}

// Counts all child nodes, not just elements, because the index is passed to InsertChild on the
// same parent. The old line keeps its end, so the new point splits it in two.
bool InsertLineToBefore(const IXMLNodePtr& Path, const IXMLNodePtr& Line, int32_t X, int32_t Y) {
    const IXMLNodes children = Path->ChildNodes();
    size_t index = 0;
    while (index < children.size() && !children[index]->IsSameNode(*Line))
        ++index;
    const IXMLNodePtr pt = Path->InsertChild(u"lnTo", index)->AddChild(u"pt");
    pt->SetAttribute(u"x", Format(u"%d", {X}));
    pt->SetAttribute(u"y", Format(u"%d", {Y}));
    return true;
}

namespace {

size_t IndexOf(const IXMLNodePtr& Parent, const IXMLNodePtr& Node) {
    const IXMLNodes children = Parent->ChildNodes();
    size_t index = 0;
    while (index < children.size() && !children[index]->IsSameNode(*Node))
        ++index;
    return index;
}

IXMLNodePtr FindPromotedLine(const IXMLNodePtr& Node, std::u16string_view ID, int32_t Depth) {
    CheckDrawingMLDepth(Depth);
    const IXMLNodes children = Elements(Node);
    for (const auto& child : children)
        if (child->LocalName() == u"lnTo" && child->GetAttribute(u"ktLineToPromoID") == ID)
            return child;
    for (const auto& child : children)
        if (IXMLNodePtr found = FindPromotedLine(child, ID, Depth + 1))
            return found;
    return nullptr;
}

// A new "pt" in Segment at Index with Source's attributes.
IXMLNodePtr CopyPointAt(const IXMLNodePtr& Segment, size_t Index, const IXMLNodePtr& Source) {
    const IXMLNodePtr pt = Segment->InsertChild(u"pt", Index);
    for (const auto& attr : Source->AttributeNodes())
        pt->SetAttribute(attr->NodeName(), attr->Text());
    return pt;
}

void SetPoint(const IXMLNodePtr& Pt, std::u16string_view X, std::u16string_view Y) {
    Pt->SetAttribute(u"x", X);
    Pt->SetAttribute(u"y", Y);
}

} // namespace

// Replaces a line by a cubicBezTo with the same end and the prepared control points. The
// attributes are checked before the tree changes, so a refusal leaves path and handles as they
// were.
void PromoteLineToCurve(std::u16string_view ID, const IXMLNodePtr& PathList, const IXMLNodes& HandleNodes) {
    const IXMLNodePtr line = PathList ? FindPromotedLine(PathList, ID, 0) : nullptr;
    if (!line)
        RaiseML(Format(u"lineTo ID %s not found", {std::u16string(ID)}));
    for (const std::u16string_view attr :
         {u"ktLineToPromoUseCP1X", u"ktLineToPromoUseCP1Y", u"ktLineToPromoUseCP2X", u"ktLineToPromoUseCP2Y"})
        if (!line->HasAttribute(attr))
            RaiseML(u"invalid lineTo");
    const IXMLNodes lineChildren = Elements(line);
    const IXMLNodePtr parent = line->ParentNode();
    const IXMLNodePtr curve = parent->InsertChild(u"cubicBezTo", IndexOf(parent, line));
    SetPoint(curve->AddChild(u"pt"), line->GetAttribute(u"ktLineToPromoUseCP1X"),
             line->GetAttribute(u"ktLineToPromoUseCP1Y"));
    SetPoint(curve->AddChild(u"pt"), line->GetAttribute(u"ktLineToPromoUseCP2X"),
             line->GetAttribute(u"ktLineToPromoUseCP2Y"));
    if (!lineChildren.empty()) {
        const IXMLNodePtr end = curve->AddChild(lineChildren.front()->LocalName());
        for (const auto& attr : lineChildren.front()->AttributeNodes())
            end->SetAttribute(attr->NodeName(), attr->Text());
    }
    parent->RemoveChild(*line);
    // Emptying the ID makes GetLineToPromoID return false for these handles; otherwise the next
    // drag would look for a line that is gone and raise.
    for (const auto& handle : HandleNodes)
        if (handle->HasAttribute(u"ktLineToPromoID") && handle->GetAttribute(u"ktLineToPromoID") == ID)
            handle->SetAttribute(u"ktLineToPromoID", u"");
}

// Makes one guide an alias of another: "+- x1 0 0" evaluates to x1 + 0 - 0. Only the first gd of
// that name is changed, and an unknown name is ignored.
void SetGuideToRef(const IXMLNodePtr& AdjustValueList, std::u16string_view GuideName,
                   std::u16string_view RefName) {
    for (const auto& gd : Elements(AdjustValueList))
        if (gd->LocalName() == u"gd" && gd->GetAttribute(u"name") == GuideName) {
            gd->SetAttribute(u"fmla", Format(u"+- %s 0 0", {std::u16string(RefName)}));
            return;
        }
}

// Moves the start to the next segment's end and drops that segment: moveTo P1, lnTo P2, lnTo P3
// becomes moveTo P2, lnTo P3. Next must come after the moveTo; in a path of just moveTo and close
// the neighbour search returns the moveTo itself, which is refused here.
bool DeleteMoveToPoint(const IXMLNodePtr& Next, const IXMLNodePtr& Path, const IXMLNodePtr& MoveTo) {
    if (!Next || IndexOf(Path, Next) <= IndexOf(Path, MoveTo))
        return false;
    IXMLNodePtr pt;
    if (IsLineToNode(Next) || IsMoveToNode(Next))
        pt = FirstElement(Next, u"pt");
    else if (IsCubicBezToNode(Next))
        pt = Elements(Next)[2];
    else
        RaiseML(u"Invalid DrawingML for deleting point");
    if (const IXMLNodePtr old = FirstElement(MoveTo, u"pt"))
        MoveTo->RemoveChild(*old);
    CopyPointAt(MoveTo, 0, pt);
    Path->RemoveChild(*Next);
    return true;
}

// Removes the curve's end by merging with what follows. A curve with C1, C2, P followed by one
// with D1, D2, E leaves a single curve with C1, D2, E. If neither a curve nor a line follows, the
// curve is just removed.
bool DeleteCurvePoint(const IXMLNodePtr& Next, const IXMLNodePtr& Previous, const IXMLNodePtr& Path,
                      const IXMLNodePtr& Curve, const IXMLNodePtr& AdjustValueList) {
    if (IsCubicBezToNode(Next)) {
        // The merged curve keeps the outgoing control point of the deleted segment.
        const IXMLNodePtr first = Elements(Next)[0];
        Next->RemoveChild(*first);
        CopyPointAt(Next, 0, Elements(Curve)[0]);
    } else if (IsLineToNode(Next)) {
        std::u16string x, y, prevX, prevY;
        GetSegmentEndPoint(Curve, x, y);
        if (!Previous || !GetSegmentEndPoint(Previous, prevX, prevY))
            RaiseML(u"Invalid DrawingML for deleting point");
        // Prepared control points of the following line are computed from the deleted point's
        // guides. Making those follow the previous end lets the control points start from where
        // the line now begins.
        SetGuideToRef(AdjustValueList, x, prevX);
        SetGuideToRef(AdjustValueList, y, prevY);
    }
    Path->RemoveChild(*Curve);
    return true;
}

// A following curve had its first control point anchored at the deleted point. It gets the line's
// first prepared one instead, which is based on the previous point, where the curve now begins.
bool DeleteLineToPoint(const IXMLNodePtr& Next, const IXMLNodePtr& Path, const IXMLNodePtr& Line) {
    if (IsCubicBezToNode(Next) && Line->HasAttribute(u"ktLineToPromoUseCP1X") &&
        Line->HasAttribute(u"ktLineToPromoUseCP1Y")) {
        Next->RemoveChild(*Elements(Next)[0]);
        SetPoint(Next->InsertChild(u"pt", 0), Line->GetAttribute(u"ktLineToPromoUseCP1X"),
                 Line->GetAttribute(u"ktLineToPromoUseCP1Y"));
    }
    Path->RemoveChild(*Line);
    return true;
}

// Looks up the neighbours anew for each node, because an earlier deletion may have removed them.
// It stops with false at the first node that cannot be deleted, and changes made before that
// remain; an empty list gives true.
bool DeletePointNodes(const IXMLNodePtr& AdjustValueList, const IXMLNodes& Nodes) {
    for (const auto& node : Nodes) {
        const IXMLNodePtr path = node->ParentNode();
        if (!path)
            return false;
        IXMLNodePtr previous, next;
        GetNeighbourSegments(path, node, previous, next);
        const std::u16string name = node->LocalName();
        bool done = false;
        if (name == u"moveTo")
            done = DeleteMoveToPoint(next, path, node);
        else if (name == u"cubicBezTo")
            done = DeleteCurvePoint(next, previous, path, node, AdjustValueList);
        else if (name == u"lnTo")
            done = DeleteLineToPoint(next, path, node);
        if (!done)
            return false;
    }
    return true;
}

// Splits a curve in two at the place nearest to (X, Y). A curve holds only its control points and
// end, so its start is the last point of the previous command. The first half goes into a new node
// before Curve, and Curve is refilled with the second half, so it keeps the old end.
bool SplitCurveAtPoint(IktShapeDrawingML& Geometry, const IXMLNodePtr& Previous, const IXMLNodePtr& Path,
                       const IXMLNodePtr& Curve, int32_t X, int32_t Y) {
    TktDrawingMLPoints points;
    if (!Previous || Geometry.GetChildPosValues(Previous, points) == 0)
        RaiseML(u"Node before insertion does not contain an ending point.");
    const TPointF start = points.back();
    if (Geometry.GetChildPosValues(Curve, points) != 3)
        RaiseML(u"Node after insertion is not a valid curve.");
    TktCubicSegment first, second;
    SplitCubicAtNearestPoint(start, {points[0], points[1], points[2]},
                             {static_cast<float>(X), static_cast<float>(Y)}, first, second);
    // Both halves are written as rounded literals, not as guides; 10.5 becomes 10.
    const auto addPoints = [](const IXMLNodePtr& Segment, const TktCubicSegment& Part) {
        for (const TPointF& p : {Part.C1, Part.C2, Part.P3})
            SetPoint(Segment->AddChild(u"pt"), Format(u"%d", {RoundEven(p.X)}),
                     Format(u"%d", {RoundEven(p.Y)}));
    };
    addPoints(Path->InsertChild(u"cubicBezTo", IndexOf(Path, Curve)), first);
    for (const auto& child : Curve->ChildNodes())
        Curve->RemoveChild(*child);
    addPoints(Curve, second);
    return true;
}

// Only curves and lines can take a point; other commands give false, as does a segment without a
// parent.
bool InsertPointInSegment(IktShapeDrawingML& Geometry, const IXMLNodePtr&, const IXMLNodePtr& Segment,
                          int32_t X, int32_t Y) {
    const IXMLNodePtr path = Segment->ParentNode();
    if (!path)
        return false;
    const std::u16string name = Segment->LocalName();
    if (name == u"cubicBezTo") {
        IXMLNodePtr previous, next;
        GetNeighbourSegments(path, Segment, previous, next);
        return SplitCurveAtPoint(Geometry, previous, path, Segment, X, Y);
    }
    if (name == u"lnTo")
        return InsertLineToBefore(path, Segment, X, Y);
    return false;
}

// --- pen paths -----------------------------------------------------------------------------------

namespace {

IXMLNodePtr LastChildElement(const IXMLNodePtr& Node) {
    IXMLNodePtr last;
    for (const auto& child : Node->ChildNodes())
        if (child->NodeType() == TNodeType::ntElement)
            last = child;
    return last;
}

void AddPoint(const IXMLNodePtr& Command, int32_t X, int32_t Y) {
    const IXMLNodePtr pt = Command->AddChild(u"pt");
    pt->SetAttribute(u"x", DrawingMLNumberText(X));
    pt->SetAttribute(u"y", DrawingMLNumberText(Y));
}

} // namespace

// The path's w and h are set to the shape's extent, so X and Y must be given on the scale of that
// extent.
IXMLNodePtr AddNewPenPath(IktShapeDrawingML& Geometry, const IXMLNodePtr& PathList, int32_t X, int32_t Y) {
    const IXMLNodePtr path = PathList->AddChild(u"path");
    const TSizeF ext = Geometry.GetEmuExtent();
    path->SetAttribute(u"w", DrawingMLNumberText(ext.Width));
    path->SetAttribute(u"h", DrawingMLNumberText(ext.Height));
    AddPoint(path->AddChild(u"moveTo"), X, Y);
    SetPathFill(path, TktShapePaintFillStyle::spfsClear);
    return path;
}

void SetPathFill(const IXMLNodePtr& Path, TktShapePaintFillStyle FillStyle) {
    Path->SetAttribute(u"fill", FillStyleToText(FillStyle));
}

IXMLNodePtr AddLineToPoint(const IXMLNodePtr& Path, int32_t X, int32_t Y) {
    const IXMLNodePtr line = Path->AddChild(u"lnTo");
    AddPoint(line, X, Y);
    return line;
}

// Can be called repeatedly: a path that already ends in close gets no second one, and the existing
// node is returned.
IXMLNodePtr EnsurePathClosed(const IXMLNodePtr& Path) {
    if (const IXMLNodePtr last = LastChildElement(Path); last && last->LocalName() == u"close")
        return last;
    return Path->AddChild(u"close");
}

// Takes off whichever command is last, a close included, and does nothing on a path without
// elements.
void RemoveLastPathNode(const IXMLNodePtr& Path) {
    if (const IXMLNodePtr last = LastChildElement(Path))
        Path->RemoveChild(*last);
}

bool PathIsClosed(const IXMLNodePtr& Path) {
    const IXMLNodePtr last = LastChildElement(Path);
    return last && last->LocalName() == u"close";
}

// Reads the mark that AddPointHandle sets for pen-edit paths; a null node or any other text gives
// false.
bool IsInPenEditPath(const IXMLNodePtr& HandleNode) {
    return HandleNode && HandleNode->GetAttribute(u"inPenEditPath") == u"true";
}
