/*
 * Turns the node tree of a geometry into a sequence of callback calls. ParseDrawingML brackets the
 * whole shape, Visit picks the handling of each element by its local name, Path brackets one path,
 * and Command and ArcTo resolve points and values through the geometry before reporting them. The
 * current geometry, the move and close counters and the point buffer are members, so one parser
 * can serve only one parse at a time.
 */
#include "shapes/drawingml/KT.Shape.DrawingML.RenderParser.h"

#include "shapes/drawingml/KT.Shape.DrawingML.PaintStyle.h"
#include "shapes/drawingml/KT.Shape.DrawingML.Utils.h"

#include <cmath>
#include <utility>

namespace {

[[noreturn]] void RaiseML(std::u16string Text) {
    throw TraceRaise(EktDrawingMLException(std::move(Text)));
}

// Elements whose subtrees Visit does not enter, since they yield no drawing calls.
bool IsSkipped(std::u16string_view Name) {
    return Name == u"xfrm" || Name == u"cxnLst" || Name == u"ahLst" || Name == u"ahPolar" ||
           Name == u"avLst" || Name == u"gdLst" || Name == u"prstTxWarp";
}

// Has to agree with the branches in Command, whose last else treats any name left over as
// "quadBezTo".
bool IsCommand(std::u16string_view Name) {
    return Name == u"arcTo" || Name == u"cubicBezTo" || Name == u"quadBezTo" || Name == u"moveTo" ||
           Name == u"lnTo" || Name == u"close";
}

} // namespace

void TktShapeDrawingMLParser::ParseDrawingML(const std::shared_ptr<IktShapeDrawingML>& DrawingML) {
    FMoveToCount = FCloseCount = 0;
    // A raw pointer is enough, as the caller's shared pointer holds the geometry during the call.
    FDrawingML = DrawingML.get();
    const IXMLNodePtr root = DrawingML->GetShapeNode();
    FEmuExtents = DrawingML->GetEmuExtent();
    FCallback->Path_ShapeBegin(FEmuExtents);
    // Without a root the callback still gets the begin and the end, with nothing between. If the
    // walk raises, Path_ShapeEnd is not called.
    if (root)
        Visit(root, 0);
    FCallback->Path_ShapeEnd();
}

void TktShapeDrawingMLParser::VisitChildren(const IXMLNodePtr& Node, int32_t Depth) {
    for (const auto& child : Node->ChildNodes())
        if (child->NodeType() == TNodeType::ntElement)
            Visit(child, Depth + 1);
}

void TktShapeDrawingMLParser::Visit(const IXMLNodePtr& Node, int32_t Depth) {
    CheckDrawingMLDepth(Depth);
    const std::u16string name = Node->LocalName();
    if (IsSkipped(name) || (name == u"rect" && !Node->HasChildNodes()))
        return;
    // The preset's definition is walked in place of the element's own children, so its paths are
    // reported as if they stood here. When the geometry has no preset node, nothing is drawn.
    if (name == u"prstGeom") {
        if (const IXMLNodePtr preset = FDrawingML->GetPresetGeomNode())
            VisitChildren(preset, Depth);
    } else if (name == u"pathLst") {
        FCallback->Path_ListNew(Node);
        VisitChildren(Node, Depth);
    } else if (name == u"path") {
        Path(Node, Depth);
    } else if (IsCommand(name)) {
        Command(Node, name);
    } else {
        // Other elements count as mere containers, which is how the walk gets through wrappers
        // such as "spPr" or "custGeom" to the path list.
        VisitChildren(Node, Depth);
    }
}

void TktShapeDrawingMLParser::Path(const IXMLNodePtr& Node, int32_t Depth) {
    // A missing attribute falls back to the shape's EMU extent, but one that is present and
    // malformed raises. The check is made on the float because 1e300 is a finite double yet too
    // large for the result.
    const auto extent = [&](std::u16string_view Attr, float Default) {
        if (!Node->HasAttribute(Attr))
            return Default;
        const std::u16string text = Node->GetAttribute(Attr);
        double value = 0;
        if (!TryParseDrawingMLNumber(text, value) || !std::isfinite(static_cast<float>(value)))
            RaiseML(Format(u"Invalid path extent \"%s\"", {text}));
        return static_cast<float>(value);
    };
    const TSizeF size{extent(u"w", FEmuExtents.Width), extent(u"h", FEmuExtents.Height)};
    FCallback->Path_PathBegin(Node, size);
    // The counters are set aside and restored so that each path is judged by its own commands
    // alone.
    const auto saved = std::pair(FMoveToCount, FCloseCount);
    FMoveToCount = FCloseCount = 0;
    VisitChildren(Node, Depth);
    // A path is closed when it has as many closes as moves: two "moveTo" with one "close" is open.
    // A path with neither also counts as closed.
    const bool closed = FMoveToCount == FCloseCount;
    std::tie(FMoveToCount, FCloseCount) = saved;
    const TktShapePaintFillStyle fill =
        FillStyleFromText(Node->HasAttribute(u"fill") ? Node->GetAttribute(u"fill") : u"norm");
    const bool stroke = !(Node->HasAttribute(u"stroke") && Node->GetAttribute(u"stroke") == u"false");
    FCallback->Path_PathEnd(Node, fill, stroke, closed);
}

void TktShapeDrawingMLParser::Command(const IXMLNodePtr& Node, const std::u16string& Name) {
    if (Name == u"close") {
        FCallback->Path_Close(Node);
        ++FCloseCount;
        return;
    }
    if (Name == u"arcTo") {
        ArcTo(Node);
        return;
    }
    // FPoints is reused from command to command, so count decides whether there are enough points.
    // Surplus ones are ignored: a "cubicBezTo" with four uses the first three.
    const int32_t count = FDrawingML->GetChildPosValues(Node, FPoints);
    const auto& p = FPoints;
    if (Name == u"moveTo") {
        if (count < 1)
            RaiseML(u"moveTo must contain a pt");
        FCallback->Path_MoveTo(Node, p[0].X, p[0].Y);
        ++FMoveToCount;
    } else if (Name == u"lnTo") {
        if (count < 1)
            RaiseML(u"lnTo must contain a pt");
        FCallback->Path_LineTo(Node, p[0].X, p[0].Y);
    } else if (Name == u"cubicBezTo") {
        if (count < 3)
            RaiseML(u"cubicBezTo must contain 3 pts");
        FCallback->Path_CubicCurveTo(Node, p[0].X, p[0].Y, p[1].X, p[1].Y, p[2].X, p[2].Y);
    } else {
        if (count < 2)
            RaiseML(u"quadBezTo must contain 2 pts");
        FCallback->Path_QuadCurveTo(Node, p[0].X, p[0].Y, p[1].X, p[1].Y);
    }
}

void TktShapeDrawingMLParser::ArcTo(const IXMLNodePtr& Node) {
    for (const std::u16string_view attr : {u"hR", u"stAng", u"swAng", u"wR"})
        if (!Node->HasAttribute(attr))
            RaiseML(u"arcTo Missing attributes");
    float hr = static_cast<float>(FDrawingML->CalcValue(Node->GetAttribute(u"hR"), nullptr));
    float wr = static_cast<float>(FDrawingML->CalcValue(Node->GetAttribute(u"wR"), nullptr));
    // Must come before the radii are raised below, after which neither could be zero. All four
    // attributes are required even for such an empty arc.
    if (hr == 0 && wr == 0)
        return;
    const double st = FDrawingML->CalcValue(Node->GetAttribute(u"stAng"), nullptr);
    const double sw = FDrawingML->CalcValue(Node->GetAttribute(u"swAng"), nullptr);
    // One flat radius is kept as a very thin ellipse: hR 0 with wR 50 is drawn with 0.1 and 50.
    // Negative radii also become 0.1.
    hr = hr < 0.1f ? 0.1f : hr;
    wr = wr < 0.1f ? 0.1f : wr;
    // The width radius goes first, and both angles are passed in radians: a stAng of 5400000 is 90
    // degrees and arrives as about 1.5708.
    FCallback->Path_ArcTo(Node, wr, hr, DrawingMLAngleToRadians(st), DrawingMLAngleToRadians(sw));
}

std::shared_ptr<IktShapeDrawingMLParser> NewShapeDrawingMLParser(IktShapeDrawingMLParserCallback& Callback) {
    return std::make_shared<TktShapeDrawingMLParser>(Callback);
}
