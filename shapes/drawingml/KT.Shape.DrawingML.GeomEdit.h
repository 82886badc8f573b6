#pragma once
// The editable form of a custom geometry: every path point a pair of adjust values ("x"N, "y"N)
// with an XY handle on it; every straight segment two control-point handles one and two thirds
// along it, ready to turn it into a curve; every curve control point stored relative to the point
// it hangs from. Names are numbered over the whole copy, so each is unique. The form is stored
// with the shape.
#include "shapes/core/KT.Shape.Intf.h"

#include <cstdint>
#include <string>

struct TPathStart {
    bool Valid = false;
    bool PenEdit = false;
    int32_t PointNum = -1;
    int32_t X = 0;
    int32_t Y = 0;

    void Clear() {
        Valid = PenEdit = false;
        PointNum = -1;
    }
    void Init(int32_t aPointNum, int32_t aX, int32_t aY, bool aPenEdit) {
        Valid = true;
        PenEdit = aPenEdit;
        PointNum = aPointNum;
        X = aX;
        Y = aY;
    }
};

class TCopyGeomEditable {
public:
    TCopyGeomEditable(IXMLNodePtr SourcePathListNode, IXMLNodePtr DestPathListNode,
                      IXMLNodePtr DestAdjustHandleListNode, IXMLNodePtr DestAdjustValueListNode);
    // Empties the destination handle and adjust-value lists, then copies the paths.
    void Execute();

private:
    void CopyPathNodes(const IXMLNodePtr& Source, const IXMLNodePtr& Dest, bool InPenEdit);
    bool CopyPointNode(const IXMLNodePtr& Source, const IXMLNodePtr& NewSegment, bool IsLast, bool InPenEdit);
    void CopyCurveNode(const IXMLNodePtr& Source, const IXMLNodePtr& NewCurve, bool IsLast, bool InPenEdit);
    bool MakePointEditable(const IXMLNodePtr& SourcePt, const IXMLNodePtr& NewPt, bool IsLast,
                           bool InPenEdit);
    IXMLNodePtr AddPointHandle(const std::u16string& RefX, const std::u16string& RefY,
                               const std::u16string& PosX, const std::u16string& PosY, bool InPenEdit);
    void AddLinePromotion(const IXMLNodePtr& Line, bool Closes, bool InPenEdit);
    void AddLineControlPoint(int32_t Near, int32_t Far, int32_t K, bool InPenEdit, std::u16string& X,
                             std::u16string& Y);
    void AddClosingLine(const IXMLNodePtr& Path, bool InPenEdit);
    void AddCurveControlPoint(const IXMLNodePtr& SourcePt, const IXMLNodePtr& NewPt, int32_t AnchorX,
                              int32_t AnchorY, int32_t Anchor, bool InPenEdit);
    void AddGuide(const std::u16string& Name, const std::u16string& Formula);

    TPathStart FPathStart;
    int32_t FPointCount = 0;
    int32_t FPromoLineCount = 0;
    int32_t FCtlPointCount = 0;
    int32_t FCurX = 0;
    int32_t FCurY = 0;
    IXMLNodePtr FSourcePathListNode;
    IXMLNodePtr FDestPathListNode;
    IXMLNodePtr FDestAdjustHandleListNode;
    IXMLNodePtr FDestAdjustValueListNode;
};

void CopyDrawingMLMakeEditablePoints(const IXMLNodePtr& SourcePathListNode,
                                     const IXMLNodePtr& DestPathListNode,
                                     const IXMLNodePtr& DestAdjustHandleListNode,
                                     const IXMLNodePtr& DestAdjustValueListNode);
// The editable copy of a whole custom geometry into an empty one.
void CopyDrawingMLEditable(const std::shared_ptr<IktShapeDrawingML>& Source,
                           const std::shared_ptr<IktShapeDrawingML>& Destination);

bool GetLineToPromoID(const IXMLNodePtr& Node, std::u16string& ID);
bool GetPointGuideNames(const IXMLNodePtr& Pt, std::u16string& XName, std::u16string& YName);
// A complete "lnTo" or "moveTo" gives its pt's names, a complete "cubicBezTo" its third pt's.
bool GetSegmentEndPoint(const IXMLNodePtr& Node, std::u16string& XName, std::u16string& YName);
// At least Count children, exactly Count "pt" children, each with x and y.
bool HasCompletePoints(const IXMLNodePtr& Node, int32_t Count);
bool IsLineToNode(const IXMLNodePtr& Node);
bool IsMoveToNode(const IXMLNodePtr& Node);
bool IsCubicBezToNode(const IXMLNodePtr& Node);
// More than two segments in a closed path, more than one in an open one.
bool PathCanLosePoint(const IXMLNodePtr& Path);
void GetNeighbourSegments(const IXMLNodePtr& Path, const IXMLNodePtr& Node, IXMLNodePtr& Previous,
                          IXMLNodePtr& Next);
// The path children whose end point is the handle's point (none for a control-point handle).
IXMLNodes FindPointNodesForHandle(const IXMLNodePtr& PathList, const IXMLNodePtr& Handle,
                                  bool OnlyShrinkable);
bool HandlesShareAnchor(const IXMLNodePtr& Handle, const IXMLNodePtr& Other);
// Turns the straight segment carrying ID into a cubic curve through its two control points; the
// handles of that segment lose the ID. Raises "lineTo ID %s not found" or "invalid lineTo".
void PromoteLineToCurve(std::u16string_view ID, const IXMLNodePtr& PathList, const IXMLNodes& HandleNodes);
// Deletes the point that ends each of Nodes; false when one of them cannot lose it.
bool DeletePointNodes(const IXMLNodePtr& AdjustValueList, const IXMLNodes& Nodes);
bool DeleteMoveToPoint(const IXMLNodePtr& Next, const IXMLNodePtr& Path, const IXMLNodePtr& MoveTo);
bool DeleteCurvePoint(const IXMLNodePtr& Next, const IXMLNodePtr& Previous, const IXMLNodePtr& Path,
                      const IXMLNodePtr& Curve, const IXMLNodePtr& AdjustValueList);
bool DeleteLineToPoint(const IXMLNodePtr& Next, const IXMLNodePtr& Path, const IXMLNodePtr& Line);
// The first guide named GuideName becomes "+- RefName 0 0".
void SetGuideToRef(const IXMLNodePtr& AdjustValueList, std::u16string_view GuideName,
                   std::u16string_view RefName);
// A point at (X, Y) in geometry units inserted into Segment: a straight segment gets one before
// it, a curve is split where it passes nearest.
bool InsertPointInSegment(IktShapeDrawingML& Geometry, const IXMLNodePtr& PathList,
                          const IXMLNodePtr& Segment, int32_t X, int32_t Y);
bool SplitCurveAtPoint(IktShapeDrawingML& Geometry, const IXMLNodePtr& Previous, const IXMLNodePtr& Path,
                       const IXMLNodePtr& Curve, int32_t X, int32_t Y);
// A new straight segment to (X, Y) before Line.
bool InsertLineToBefore(const IXMLNodePtr& Path, const IXMLNodePtr& Line, int32_t X, int32_t Y);

// --- pen paths -----------------------------------------------------------------------------------
// A pen path is a "path" with "penEdit" "true", "w" and "h" of the geometry's EMU extent and fill
// "none" until finished: a "moveTo" then one "lnTo" a point, the last the rubber band.

// Appends such a path (without "penEdit") starting at the integers (X, Y).
IXMLNodePtr AddNewPenPath(IktShapeDrawingML& Geometry, const IXMLNodePtr& PathList, int32_t X, int32_t Y);
void SetPathFill(const IXMLNodePtr& Path, TktShapePaintFillStyle FillStyle);
IXMLNodePtr AddLineToPoint(const IXMLNodePtr& Path, int32_t X, int32_t Y);
// The last child when it is a "close", else a new "close" appended.
IXMLNodePtr EnsurePathClosed(const IXMLNodePtr& Path);
void RemoveLastPathNode(const IXMLNodePtr& Path);
bool PathIsClosed(const IXMLNodePtr& Path);
bool IsInPenEditPath(const IXMLNodePtr& HandleNode);
