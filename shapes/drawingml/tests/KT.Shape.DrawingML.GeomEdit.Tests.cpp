/*
 * Tests the editing of custom geometry: turning fixed paths into an editable form, then dragging,
 * deleting and inserting points. CopyDrawingMLEditable replaces literal coordinates with named
 * guides such as x1 and cpx1 and adds handles for them, so a drag changes a guide and the path
 * follows. Straight lines get control points too, placed at thirds and tied to the line by a promo
 * ID until a drag turns it into a curve. Results are checked through the drawing commands recorded
 * by Stream, the element names from Segments, or the XML itself.
 */
#include "shapes/drawingml/KT.Shape.DrawingML.GeomEdit.h"

#include "shapes/drawingml/KT.Shape.DrawingML.AdjustHandles.h"
#include "shapes/drawingml/KT.Shape.DrawingML.RenderParser.h"
#include "shapes/drawingml/KT.Shape.DrawingML.h"
#include "shapes/drawingml/tests/KT.ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Wraps the paths in a 1000 by 1000 custom geometry without guides or handles, so its coordinates
// are the literals given. CopyDrawingMLEditable depends on that, since it refuses a source with
// variable geometry.
std::shared_ptr<IktShapeDrawingML> Plain(const std::u16string& Paths) {
    return NewShapeDrawingMLFromXML(u"<spPr><xfrm><ext cx=\"1000\" cy=\"1000\"/></xfrm><custGeom><pathLst>" +
                                    Paths + u"</pathLst></custGeom></spPr>");
}

// Runs the render parser and returns the recorded callbacks as text, which lets two geometries be
// compared by what they draw, however their XML differs.
std::string Stream(const std::shared_ptr<IktShapeDrawingML>& Geom) {
    TRecordingCallback calls;
    TktShapeDrawingMLParser(calls).ParseDrawingML(Geom);
    return calls.Calls;
}

// The copy needs an empty destination. The extent is set to match Plain's 1000 by 1000, because
// the shape's size is part of the recorded stream and a mismatch would make equal paths compare
// unequal.
std::shared_ptr<IktShapeDrawingML> Editable(const std::shared_ptr<IktShapeDrawingML>& Source) {
    auto dest = NewEmptyCustomShapeDrawingML();
    dest->SetEmuExtent(1000, 1000);
    CopyDrawingMLEditable(Source, dest);
    return dest;
}

// The editable form draws exactly what the plain one drew.
TEST(CopyDrawingMLEditable, TheEditableFormDrawsTheSameCommands) {
    // Both closed paths here end on their own start point, so the copy needs no extra closing line
    // and the commands can match one for one. The second case also covers two paths in one shape,
    // path attributes and a negative coordinate.
    const std::u16string cases[] = {
        u"<path><moveTo><pt x=\"0\" y=\"0\"/></moveTo><lnTo><pt x=\"100\" y=\"0\"/></lnTo><cubicBezTo><pt "
        u"x=\"150\" "
        u"y=\"0\"/><pt x=\"150\" y=\"100\"/><pt x=\"100\" y=\"100\"/></cubicBezTo><lnTo><pt x=\"0\" "
        u"y=\"0\"/></lnTo>"
        u"<close/></path>",
        u"<path fill=\"none\" w=\"500\"><moveTo><pt x=\"10\" y=\"10\"/></moveTo><lnTo><pt x=\"90\" "
        u"y=\"10\"/></lnTo>"
        u"<lnTo><pt x=\"90\" y=\"90\"/></lnTo><lnTo><pt x=\"10\" "
        u"y=\"10\"/></lnTo><close/></path><path><moveTo><pt x=\"-5\" y=\"7\"/></moveTo>"
        u"<lnTo><pt x=\"1\" y=\"2\"/></lnTo></path>",
    };
    for (const auto& paths : cases) {
        SCOPED_TRACE(KTStr::ToUTF8(paths));
        const auto source = Plain(paths);
        const auto editable = Editable(source);
        EXPECT_EQ(Stream(editable), Stream(source));
        EXPECT_FALSE(editable->GetAdjustHandleNodes().empty());
    }
}

TEST(CopyDrawingMLEditable, AClosedPathEndingOnItsStartReusesTheStartPoint) {
    const auto editable =
        Editable(Plain(u"<path><moveTo><pt x=\"0\" y=\"0\"/></moveTo><lnTo><pt x=\"10\" y=\"0\"/>"
                       u"</lnTo><lnTo><pt x=\"0\" y=\"0\"/></lnTo><close/></path>"));
    const auto path = editable->GetCustGeomPathLstNode(false)->ChildNodes()[0];
    // Child 2 is the line back to (0, 0). Its point must name the guide x1 of the moveTo, so that
    // dragging the start moves both ends of the outline together.
    const auto last = path->ChildNodes()[2]->ChildNodes()[0];
    EXPECT_EQ(last->GetAttribute(u"x"), u"x1");
    // Two points with handles, and two straight segments with two control points each.
    EXPECT_EQ(editable->GetAdjustHandleNodes().size(), 6u);
    float v = 0;
    EXPECT_FALSE(editable->GuideValueExists(u"x3", &v)); // the number counted for the end is skipped
    EXPECT_TRUE(editable->GuideValueExists(u"cpx4", &v));
    EXPECT_FLOAT_EQ(v, 10.0f / 3); // the closing line's second control point: a third along from the start
}

TEST(CopyDrawingMLEditable, AClosedPathEndingAwayGetsAClosingLine) {
    const auto editable =
        Editable(Plain(u"<path><moveTo><pt x=\"0\" y=\"0\"/></moveTo><lnTo><pt x=\"30\" y=\"0\"/>"
                       u"</lnTo><lnTo><pt x=\"30\" y=\"30\"/></lnTo><close/></path>"));
    // The source ends at (30, 30), away from its start. The copy makes the closing edge explicit,
    // giving five children instead of four, so that this edge can have control points like the
    // others.
    const auto children = editable->GetCustGeomPathLstNode(false)->ChildNodes()[0]->ChildNodes();
    ASSERT_EQ(children.size(), 5u);
    EXPECT_EQ(children[3]->LocalName(), u"lnTo");
    // Promo IDs number the straight segments in order: the two source lines take 1 and 2, and the
    // added closing line takes 3.
    EXPECT_EQ(children[3]->GetAttribute(u"ktLineToPromoID"), u"3");
    EXPECT_EQ(children[3]->ChildNodes()[0]->GetAttribute(u"x"), u"x1");
    EXPECT_EQ(children[4]->LocalName(), u"close");
}

TEST(CopyDrawingMLEditable, RefusesWhatItCannotMakeEditable) {
    ExpectRaises<EktDrawingMLException>(
        [] {
            Editable(
                Plain(u"<path><moveTo><pt x=\"0\" y=\"0\"/></moveTo><arcTo wR=\"1\" hR=\"1\" stAng=\"0\" "
                      u"swAng=\"1\"/></path>"));
        },
        u"Path node name \"arcTo\" is not supported for CopyDrawingMLMakeEditablePoints");
    // A line's control points lie a third and two thirds of the way along it, so they cannot be
    // computed without a starting position.
    ExpectRaises<EktDrawingMLException>(
        [] { Editable(Plain(u"<path><lnTo><pt x=\"1\" y=\"1\"/></lnTo></path>")); },
        u"lineTo must start from a defined position in a path if we are to add "
        u"control points.");
    // The curve is also short of two points, but the missing start is what gets reported.
    ExpectRaises<EktDrawingMLException>(
        [] { Editable(Plain(u"<path><cubicBezTo><pt x=\"1\" y=\"1\"/></cubicBezTo></path>")); },
        u"cubicBezTo must start from a defined position in a path.");
    ExpectRaises<EktDrawingMLException>([] { Editable(Plain(u"<path><moveTo/></path>")); },
                                        u"Invalid child nodes");
    // A single guide in the source's gdLst is enough to be refused, as the copy works from fixed
    // coordinates.
    ExpectRaises<EktDrawingMLException>(
        [] {
            CopyDrawingMLEditable(
                NewShapeDrawingMLFromXML(u"<custGeom><gdLst><gd name=\"g\" fmla=\"val 1\"/></gdLst>"
                                         u"</custGeom>"),
                NewEmptyCustomShapeDrawingML());
        },
        u"Source contains variable geometry");
    // Even a path without segments makes the destination count as filled.
    const auto full = Plain(u"<path/>");
    ExpectRaises<EktDrawingMLException>([&] { CopyDrawingMLEditable(Plain(u""), full); },
                                        u"Destination DrawingML is not empty");
    // Coordinates must be whole numbers; 1.5 raises instead of being rounded.
    EXPECT_ANY_THROW(Editable(Plain(u"<path><moveTo><pt x=\"1.5\" y=\"1\"/></moveTo></path>")));
}

TEST(GeomEdit, PointQueriesAndNeighbours) {
    const auto editable =
        Editable(Plain(u"<path><moveTo><pt x=\"0\" y=\"0\"/></moveTo><lnTo><pt x=\"10\" y=\"0\"/>"
                       u"</lnTo><lnTo><pt x=\"10\" y=\"10\"/></lnTo><lnTo><pt x=\"0\" y=\"0\"/>"
                       u"</lnTo><close/></path>"));
    // The order of handles is relied on below: 0 is the start point, 1 is point 2, and 2 and 3 are
    // the control points of the first line.
    const auto& handles = editable->GetAdjustHandleNodes();
    const auto pathList = editable->GetCustGeomPathLstNode(false);
    const auto path = pathList->ChildNodes()[0];
    const auto children = path->ChildNodes();
    // Handle 0 moves point 1, the start, which the moveTo and the closing line end on.
    EXPECT_EQ(FindPointNodesForHandle(pathList, handles[0], false).size(), 2u);
    EXPECT_TRUE(editable->GetCanDeletePoint(handles[0]));
    EXPECT_FALSE(editable->GetCanDeletePoint(handles[2])); // a control point
    // One of the first line's two control points hangs from point 2, the other from point 1. The
    // check accepts either order.
    EXPECT_TRUE(HandlesShareAnchor(handles[1], handles[2]) || HandlesShareAnchor(handles[1], handles[3]));
    EXPECT_TRUE(HandlesShareAnchor(handles[0], handles[0]));
    EXPECT_FALSE(HandlesShareAnchor(handles[0], nullptr));
    // Neighbours wrap around a closed path: the segment before the moveTo is the last line, not
    // the close element, and the one after the last line is the moveTo.
    IXMLNodePtr previous, next;
    GetNeighbourSegments(path, children[0], previous, next);
    EXPECT_TRUE(previous->IsSameNode(*children[3]));
    EXPECT_TRUE(next->IsSameNode(*children[1]));
    GetNeighbourSegments(path, children[3], previous, next);
    EXPECT_TRUE(next->IsSameNode(*children[0]));
    EXPECT_TRUE(PathCanLosePoint(path));
    EXPECT_TRUE(IsMoveToNode(children[0]));
    EXPECT_TRUE(IsLineToNode(children[1]));
    EXPECT_FALSE(IsCubicBezToNode(children[1]));
    std::u16string id;
    EXPECT_TRUE(GetLineToPromoID(children[1], id));
    EXPECT_EQ(id, u"1");
    // The new line takes literal coordinates and pushes the old segment from index 1 to 2. The
    // children are fetched again because the earlier list was taken before the insertion.
    InsertLineToBefore(path, children[1], 5, 0);
    const auto after = path->ChildNodes();
    EXPECT_EQ(after[1]->ChildNodes()[0]->GetAttribute(u"x"), u"5");
    EXPECT_TRUE(after[2]->IsSameNode(*children[1]));
}

} // namespace

namespace {

// A point handle of the editable form moves its point; the control points hanging from it follow.
TEST(GeomEdit, DraggingAPointHandleMovesThePoint) {
    const auto editable =
        Editable(Plain(u"<path><moveTo><pt x=\"0\" y=\"0\"/></moveTo><lnTo><pt x=\"30\" y=\"0\"/>"
                       u"</lnTo></path>"));
    const auto handle = editable->GetAdjustHandleNodes()[1]; // point 2
    editable->AdjustHandle(handle, 60, 90, 1);
    float x = 0, y = 0, cp = 0;
    editable->GuideValueExists(u"x2", &x);
    editable->GuideValueExists(u"y2", &y);
    EXPECT_NEAR(x, 60, 1);
    EXPECT_NEAR(y, 90, 1);
    // The control point was not dragged itself. Its guide is computed from the end points, so it
    // goes from 30 / 3 = 10 to 60 / 3 = 20 when x2 becomes 60.
    editable->GuideValueExists(u"cpx1", &cp);
    EXPECT_NEAR(cp, 20, 1); // a third of the way from point 1
}

} // namespace

namespace {

// Geometry units as device pixels.
class TIdentityTransform : public IktShapeTransformMatrix {
public:
    // The empty bodies leave the reference arguments untouched, which makes each mapping the
    // identity.
    void TransformPointToDevice(float&, float&) const override {}
    void TransformPointToDevice(TPointF&) const override {}
    void TransformPointToShape(float&, float&) const override {}
    void TransformPointToShape(TPointF&) const override {}
    void TransformDistanceToDevice(float&, float&) const override {}
    void TransformDistanceToShape(float&, float&) const override {}
    void TransformSizeToDevice(float&, float&) const override {}
    void TransformSizeToShape(float&, float&) const override {}
    void TransformPointToShapeUser(float&, float&) const override {}
    TPointF Transform_GetOrigin() const override { return {}; }
};

// Lists the element names of one path in order, each followed by a space, so expected strings end
// in a space too. Path must be a valid index.
std::string Segments(const std::shared_ptr<IktShapeDrawingML>& Geom, size_t Path = 0) {
    std::string names;
    for (const auto& child : Geom->GetCustGeomPathLstNode(false)->ChildNodes()[Path]->ChildNodes())
        names += KTStr::ToUTF8(child->LocalName()) + " ";
    return names;
}

// The fourth line returns to the start explicitly, so the editable copy keeps four lines and
// reuses the start's guides for the last point.
const std::u16string Square =
    u"<path><moveTo><pt x=\"0\" y=\"0\"/></moveTo><lnTo><pt x=\"30\" y=\"0\"/></lnTo>"
    u"<lnTo><pt x=\"30\" y=\"30\"/></lnTo><lnTo><pt x=\"0\" y=\"30\"/></lnTo>"
    u"<lnTo><pt x=\"0\" y=\"0\"/></lnTo><close/></path>";

// Dragging a control point of a straight segment first turns it into a curve at the same place.
TEST(GeomEdit, DraggingALineControlPointPromotesTheLine) {
    const auto geom = Editable(Plain(Square));
    const std::string before = Stream(geom);
    const auto& handles = geom->GetAdjustHandleNodes();
    const auto control = handles[2]; // the first control point of the first line
    ASSERT_TRUE(HandleHasLineTo(control));
    const auto handle =
        NewDrawingMLAdjustHandle(geom, control, std::make_shared<TIdentityTransform>(), {}, 1);
    handle->TransformerMoveXY(10, 5);
    // Only the line that owns the dragged control point changes; the other three stay straight.
    EXPECT_EQ(Segments(geom), "moveTo cubicBezTo lnTo lnTo lnTo close ");
    std::u16string id;
    // Promotion has to clear the ID from both control handles of the line. As the last check
    // shows, looking up an ID whose line is gone raises, so a handle that kept it would fail on
    // its next drag.
    EXPECT_FALSE(GetLineToPromoID(handles[2], id));
    EXPECT_FALSE(GetLineToPromoID(handles[3], id));
    EXPECT_NEAR(handle->GetX(), 10, 1);
    EXPECT_NEAR(handle->GetY(), 5, 1);
    EXPECT_NE(Stream(geom), before);
    ExpectRaises<EktDrawingMLException>(
        [&] { PromoteLineToCurve(u"1", geom->GetCustGeomPathLstNode(false), handles); },
        u"lineTo ID 1 not found");
}

TEST(GeomEdit, DeletingPointsKeepsThePathWhole) {
    // The start of an open path: the path starts at the next point.
    const auto open =
        Editable(Plain(u"<path><moveTo><pt x=\"0\" y=\"0\"/></moveTo><lnTo><pt x=\"10\" y=\"0\"/></lnTo>"
                       u"<lnTo><pt x=\"10\" y=\"10\"/></lnTo></path>"));
    const auto first = open->GetAdjustHandleNodes()[0];
    EXPECT_TRUE(open->GetCanDeletePoint(first));
    const size_t handles = open->GetAdjustHandleNodes().size();
    EXPECT_TRUE(DeletePointForHandleNode(open, first));
    EXPECT_EQ(Segments(open), "moveTo lnTo ");
    // Three points plus two control points for each of the two lines make seven handles, and the
    // deletion takes away exactly one.
    EXPECT_EQ(open->GetAdjustHandleNodes().size(), handles - 1);
    EXPECT_EQ(Stream(open).find("M 10 0\nL 10 10\n") != std::string::npos, true) << Stream(open);
    // A closed square: its start ends the moveTo and the last line; both go in turn.
    const auto square = Editable(Plain(Square));
    EXPECT_TRUE(DeletePointForHandleNode(square, square->GetAdjustHandleNodes()[0]));
    EXPECT_EQ(Segments(square), "moveTo lnTo lnTo close ");
    // The closing edge from (0, 30) to the new start (30, 0) is now drawn by Close alone, with no
    // line back to the start.
    EXPECT_NE(Stream(square).find("M 30 0\nL 30 30\nL 0 30\nClose"), std::string::npos) << Stream(square);
    // A triangle that would keep fewer than three segments cannot lose a point.
    const auto small =
        Editable(Plain(u"<path><moveTo><pt x=\"0\" y=\"0\"/></moveTo><lnTo><pt x=\"10\" y=\"0\"/>"
                       u"</lnTo><lnTo><pt x=\"0\" y=\"0\"/></lnTo><close/></path>"));
    // This path has a moveTo and two lines. The one in PointQueriesAndNeighbours has a moveTo and
    // three lines, so it may lose a point.
    EXPECT_FALSE(small->GetCanDeletePoint(small->GetAdjustHandleNodes()[1]));
    // A preset geometry has nothing to edit.
    TTestCatalogueScope catalogue;
    const auto preset = NewShapeDrawingMLFromXML(u"<spPr><prstGeom prst=\"tri\"/></spPr>");
    // The preset does have a handle, but there is no custom path behind it, so both calls answer
    // false instead of raising.
    EXPECT_FALSE(DeletePointForHandleNode(preset, preset->GetAdjustHandleNodes()[0]));
    EXPECT_FALSE(preset->GetCanDeletePoint(preset->GetAdjustHandleNodes()[0]));
}

TEST(GeomEdit, InsertingAPointSplitsTheSegment) {
    // Insertion is tested on a plain path, so it does not depend on guides or handles being
    // present.
    const auto geom =
        Plain(u"<path><moveTo><pt x=\"0\" y=\"0\"/></moveTo><cubicBezTo><pt x=\"0\" y=\"100\"/>"
              u"<pt x=\"100\" y=\"100\"/><pt x=\"100\" y=\"0\"/></cubicBezTo><lnTo><pt x=\"0\" y=\"0\"/>"
              u"</lnTo></path>");
    const auto path = geom->GetCustGeomPathLstNode(false)->ChildNodes()[0];
    // The pointer (50, 80) lies off the curve, and the split happens on the curve itself. At its
    // middle x = (3 * 100 + 100) / 8 = 50 and y = (3 * 100 + 3 * 100) / 8 = 75, hence the point 50
    // 75 below.
    EXPECT_TRUE(AddPointToSegment(geom, path->ChildNodes()[1], 50, 80));
    EXPECT_EQ(Segments(geom), "moveTo cubicBezTo cubicBezTo lnTo ");
    EXPECT_NE(Stream(geom).find(" 50 75\n"), std::string::npos)
        << Stream(geom); // the first half ends mid-curve
    // The line moved from index 2 to 3 when the curve was split. Here the new point is the pointer
    // rounded to whole units, 40.4 to 40, and is not projected onto the line, which runs along y =
    // 0.
    EXPECT_TRUE(AddPointToSegment(geom, path->ChildNodes()[3], 40.4f, 3));
    EXPECT_EQ(Segments(geom), "moveTo cubicBezTo cubicBezTo lnTo lnTo ");
    EXPECT_NE(Stream(geom).find("L 40 3\nL 0 0\n"), std::string::npos) << Stream(geom);
    // The first path's curve has one point instead of three. In the second path the curve comes
    // first, so no earlier segment supplies a start.
    const auto broken = Plain(u"<path><moveTo><pt x=\"0\" y=\"0\"/></moveTo><cubicBezTo><pt x=\"1\" y=\"1\"/>"
                              u"</cubicBezTo></path><path><cubicBezTo/></path>");
    const auto paths = broken->GetCustGeomPathLstNode(false)->ChildNodes();
    ExpectRaises<EktDrawingMLException>([&] { AddPointToSegment(broken, paths[0]->ChildNodes()[1], 1, 1); },
                                        u"Node after insertion is not a valid curve.");
    ExpectRaises<EktDrawingMLException>([&] { AddPointToSegment(broken, paths[1]->ChildNodes()[0], 1, 1); },
                                        u"Node before insertion does not contain an ending point.");
}

TEST(GeomEdit, TrailingMoveTosAndEmptiedPathsGo) {
    const auto geom =
        Plain(u"<path><moveTo><pt x=\"1\" y=\"1\"/></moveTo><moveTo><pt x=\"2\" y=\"2\"/></moveTo></path>"
              u"<path><moveTo><pt x=\"0\" y=\"0\"/></moveTo><lnTo><pt x=\"1\" y=\"1\"/></lnTo>"
              u"<moveTo><pt x=\"5\" y=\"5\"/></moveTo></path>");
    // The first path holds nothing but moveTos, so it empties and is removed. The second loses
    // just its last moveTo and moves up to index 0, which is the path Segments then reads.
    RemoveTrailingMoveTos(geom);
    EXPECT_EQ(geom->GetCustGeomPathLstNode(false)->ChildNodes().size(), 1u);
    EXPECT_EQ(Segments(geom), "moveTo lnTo ");
}

} // namespace
