#pragma once
// What the DrawingML side of the shape engine shares: its exceptions, unit conversions, the
// locale-free number reading of its XML, the copying of element trees, the path queries, and the
// split of a cubic segment at the point nearest to a target.
#include "base/core/KT.Exceptions.h"
#include "shapes/core/KT.Shape.Intf.h"

#include <string>
#include <string_view>
#include <vector>

// None derives from another, so a handler for one does not catch the others.
class EktDrawingMLException : public EKTException {
public:
    using EKTException::EKTException;
    KT_EXCEPTION_CLASS_NAME(EktDrawingMLException)
};
class EktDrawingMLFmlaException : public EKTException {
public:
    using EKTException::EKTException;
    KT_EXCEPTION_CLASS_NAME(EktDrawingMLFmlaException)
};
class EktDrawingMLValException : public EKTException {
public:
    using EKTException::EKTException;
    KT_EXCEPTION_CLASS_NAME(EktDrawingMLValException)
};

// The XML DOM's pixel is 9525 EMU (96 per inch); angles are in 60000ths of a degree.
float EMUToPixels(float X);
float PixelsToEMU(float X);
double DrawingMLAngleToRadians(double X);
double RadiansToDrawingMLAngle(double X);

// Reads a DrawingML number: an optional sign, digits with an optional "." fraction and an
// optional exponent, whatever the process locale. False for anything else, "inf" and "nan"
// included.
bool TryParseDrawingMLNumber(std::u16string_view Text, double& Value);
// The shortest text that reads back as Value, with "." as the decimal point.
std::u16string DrawingMLNumberText(double Value);

// Every run of spaces becomes one space; other white space stays.
std::u16string CollapseSpaces(std::u16string_view Text);
// A formula's operator and arguments: the pieces between its spaces, a run of spaces taken as one.
std::vector<std::u16string> SplitDrawingMLFormula(std::u16string_view Formula);

// Copies Source's element tree under Target by local names (prefixes dropped; an element named
// "xml" merges into Target). Namespace declarations are copied only with CopyNamespaceDecls.
// Text, comments and processing instructions are not copied.
void CopyXMLNodeTree(const IXMLNodePtr& Target, const IXMLNodePtr& Source, bool CopyNamespaceDecls);
void CopyXMLNode(const IXMLNodePtr& Target, const IXMLNodePtr& Source);
// "fill", "stroke", ("w", "h" WithExtent), "penEdit": those Source has are set on Target.
void CopyPathAttributes(const IXMLNodePtr& Source, const IXMLNodePtr& Target, bool WithExtent);
bool IsPenEditPath(const IXMLNodePtr& Node);
IXMLNodePtr LastPathCommandNode(const IXMLNodePtr& PathNode);
bool IsLastPenEditCommand(const IXMLNodePtr& Node);

// A cubic segment without its start point.
struct TktCubicSegment {
    TPointF C1;
    TPointF C2;
    TPointF P3;
};
void SplitCubicAtNearestPoint(TPointF P0, TktCubicSegment Curve, TPointF Target, TktCubicSegment& First,
                              TktCubicSegment& Second);

// Element trees from documents nest at most this deep; deeper ones raise EktDrawingMLException.
inline constexpr int32_t MaxDrawingMLDepth = 256;
void CheckDrawingMLDepth(int32_t Depth);
