/*
 * Exercises interactive editing of a shape's geometry: drawing a path with the pen, adding and
 * deleting points, the handles shown for them, and the placeholder and text wrap outlines. An edit
 * changes the geometry XML, and the next render rebuilds the transformer's handles and recorded
 * path from it. The tests therefore alternate edits with draws, and handles are fetched again
 * after a draw. Expected errors are compared by their message text.
 */
#include "base/core/KT.Exceptions.h"
#include "base/test/KT.ServiceScope.h"
#include "shapes/drawingml/KT.Shape.DrawingML.PaintStyle.h"
#include "shapes/drawingml/KT.Shape.DrawingML.PresetGeom.h"
#include "shapes/drawingml/KT.Shape.DrawingML.Shape.h"
#include "shapes/drawingml/KT.Shape.DrawingML.h"
#include "shapes/fmx/KT.Shape.DrawingML.UserEdit.h"
#include "shapes/fmx/KT.Shape.FMX.DrawingMLRender.h"
#include "shapes/fmx/KT.Shape.FMX.MLPathExt.h"
#include "shapes/fmx/KT.Shape.Flatten.h"
#include "shapes/svg/KT.Shape.BVE.SVGObj.h"
#include "shapes/svg/KT.Shape.XML.h"
#include "shapes/transform/KT.Shape.Transformer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// An editable 100 x 100 px box at (10, 10), zoom 1, with a transformer that keeps a path
// extension; Render() draws it as the element would before each edit.
struct TEditor {
    std::shared_ptr<IktShape> Shape;
    std::shared_ptr<IktShapeTransformer> T;
    TPointF Origin{10, 10};
    explicit TEditor(std::u16string_view PathList =
                         u"<path w=\"100\" h=\"100\"><moveTo><pt x=\"0\" y=\"0\"/></moveTo>"
                         u"<lnTo><pt x=\"100\" y=\"0\"/></lnTo><lnTo><pt x=\"100\" "
                         u"y=\"100\"/></lnTo><lnTo><pt x=\"0\" y=\"100\"/></lnTo><close/></path>") {
        auto Plain = ShapeFromXML(
            u"<xml><DMLShape><custGeom xmlns=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
            u"<avLst/><gdLst/><ahLst/><cxnLst/><rect l=\"l\" t=\"t\" r=\"r\" b=\"b\"/><pathLst>" +
            std::u16string(PathList) + u"</pathLst></custGeom></DMLShape></xml>");
        Plain->SetExtents({100, 100});
        float X, Y;
        // Point editing needs the geometry in editable form, with a handle for each outline point.
        // The extents are set before this, as the conversion works on the sized shape; the offsets
        // it returns are not needed here.
        Shape = ShapeToCustomGeometry(Plain, X, Y);
        // The callback stores the origin the transformer reports when an edit moves the frame, so
        // the next Draw uses it. It captures this, so a TEditor must not be copied or moved. The
        // last argument makes the path extension that adding points depends on.
        T = NewShapeTransformer(
            nullptr, [this](const std::shared_ptr<IktShape>&, TPointF O) { Origin = O; }, false,
            &NewShapeFMXMLPathExt);
        // Control points stay hidden: only the points of the outline are handles.
        T->SetSupportHandles(TransformerHandleBit(TktShapeTransformerHandle::stfInsideAdjust));
    }
    // Rendering is what fills the transformer: it records the outline for hit tests and creates
    // the inside handles. Call it after an edit and before looking up a handle. The pixels
    // themselves are discarded.
    void Draw() {
        auto R = NewDrawingMLMemRenderer(200, 200);
        R->SetTransformer(T);
        R->Render(Shape, Origin, 7, 1, 1);
    }
    std::shared_ptr<IktShapeDrawingML> Geometry() const {
        return std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(Shape)->GetDrawingML();
    }
    // The path being drawn is marked in the XML by penEdit="true"; the result is null when no pen
    // path is open.
    IXMLNodePtr PenPath() const { return FindPathByAttribute(Geometry(), u"penEdit", u"true"); }
    // Counts element children only, so text nodes between paths don't add to the number.
    int Paths() const {
        int N = 0;
        for (const auto& C : Geometry()->GetCustGeomPathLstNode(true)->ChildNodes())
            N += C->NodeType() == TNodeType::ntElement;
        return N;
    }
};

// Returns a fixed text when nothing is thrown, so that a missing exception fails the comparison
// and is visible in its output. Exceptions of other types pass through to the test framework.
std::string Message(const std::function<void()>& F) {
    try {
        F();
    } catch (const Exception& E) {
        return E.what();
    }
    return "(no exception)";
}

} // namespace

TEST(ShapePen, DrawsAPathPointByPointAndFinishesItClosedAndFilled) {
    TEditor E;
    E.Draw();
    // The count is 0 without a pen path and also, below, right after one is opened: the segment
    // that follows the pointer doesn't count until it is fixed.
    EXPECT_EQ(TktShapeDMLUserEdit::PenEditPathSegmentCount(E.Shape), 0);
    ASSERT_TRUE(TktShapeDMLUserEdit::PenAddNewPath(E.Shape, 30, 30, E.T));
    ASSERT_NE(E.PenPath(), nullptr);
    EXPECT_EQ(E.Paths(), 2);
    EXPECT_EQ(TktShapeDMLUserEdit::PenEditPathSegmentCount(E.Shape), 0);
    E.Draw();
    // The pen handle exists after the draw that follows the edit. It starts at the path's first
    // point, given in the same device coordinates as PenAddNewPath.
    const auto Pen = E.T->GetPenEditAdjustHandle(false);
    ASSERT_NE(Pen, nullptr);
    EXPECT_NEAR(Pen->GetX(), 30, 0.5);
    EXPECT_NEAR(Pen->GetY(), 30, 0.5);
    // The rubber band follows the pointer, then is fixed there and a new one starts.
    E.T->MoveHandleXY(Pen, 80, 30);
    ASSERT_TRUE(TktShapeDMLUserEdit::PenAddNewPointToPath(E.Shape, E.T));
    EXPECT_EQ(TktShapeDMLUserEdit::PenEditPathSegmentCount(E.Shape), 1);
    E.Draw();
    // Fetches the handle anew, since the previous draw built a handle for the new moving segment.
    // Fixing it at (80, 80) gives the corners (30, 30), (80, 30) and (80, 80).
    E.T->MoveHandleXY(E.T->GetPenEditAdjustHandle(false), 80, 80);
    ASSERT_TRUE(TktShapeDMLUserEdit::PenAddNewPointToPath(E.Shape, E.T));
    EXPECT_EQ(TktShapeDMLUserEdit::PenEditPathSegmentCount(E.Shape), 2);
    E.Draw();
    // Finishing drops the segment still following the pointer, closes the path and removes the pen
    // mark. The path itself stays, so the list still holds two.
    ASSERT_TRUE(TktShapeDMLUserEdit::PenFinishPath(E.Shape, E.T, true, TktShapePaintFillStyle::spfsNorm));
    EXPECT_EQ(E.PenPath(), nullptr);
    EXPECT_EQ(E.Paths(), 2);
    EXPECT_EQ(TktShapeDMLUserEdit::PenEditPathSegmentCount(E.Shape), 0);
    // The new triangle is filled: its inside is in the fill after the next render.
    E.Draw();
    EXPECT_TRUE(E.T->IsPointInFill(E.Origin.X + 70, E.Origin.Y + 40));
}

TEST(ShapePen, AFinishWithoutFixedSegmentsOrACancelRemovesThePath) {
    TEditor E;
    E.Draw();
    ASSERT_TRUE(TktShapeDMLUserEdit::PenAddNewPath(E.Shape, 30, 30, E.T));
    E.Draw();
    // A path with no fixed segment has nothing to keep, so finishing succeeds and removes it,
    // leaving the original box.
    EXPECT_TRUE(TktShapeDMLUserEdit::PenFinishPath(E.Shape, E.T, true, TktShapePaintFillStyle::spfsNorm));
    EXPECT_EQ(E.Paths(), 1);
    E.Draw();
    ASSERT_TRUE(TktShapeDMLUserEdit::PenAddNewPath(E.Shape, 30, 30, E.T));
    E.Draw();
    E.T->MoveHandleXY(E.T->GetPenEditAdjustHandle(false), 60, 30);
    // Fixes one segment first, so that the cancel below is shown to remove a path that a finish
    // would have kept.
    ASSERT_TRUE(TktShapeDMLUserEdit::PenAddNewPointToPath(E.Shape, E.T));
    E.Draw();
    EXPECT_TRUE(TktShapeDMLUserEdit::PenCancelPath(E.Shape, E.T));
    EXPECT_EQ(E.Paths(), 1);
    // Without a pen path or a pen handle the pen operations raise.
    E.Draw();
    EXPECT_EQ(Message([&] { TktShapeDMLUserEdit::PenAddNewPointToPath(E.Shape, E.T); }),
              "Pen handle is not valid.");
}

TEST(ShapePen, APresetCannotTakeAPenPath) {
    // The preset's name is looked up in a catalogue service. This registers a small one holding
    // just "rect" for as long as the scope object lives.
    TServiceScope<IktShapeDrawingMLPresetGeoms> Presets(TktShapeDrawingMLPresetGeoms::CreateFromString(
        R"(<presetShapeDefinitons><rect><pathLst xmlns="http://schemas.openxmlformats.org/drawingml/2006/main">)"
        R"(<path><moveTo><pt x="l" y="t"/></moveTo><lnTo><pt x="r" y="b"/></lnTo></path></pathLst></rect>)"
        R"(</presetShapeDefinitons>)"));
    auto Preset =
        ShapeFromXML(u"<xml><DMLShape><prstGeom prst=\"rect\" "
                     u"xmlns=\"http://schemas.openxmlformats.org/drawingml/2006/main\"/></DMLShape></xml>");
    auto T = NewShapeTransformer(nullptr, nullptr, false, nullptr);
    const std::u16string Before = ShapeToXML(Preset);
    // A preset has no path list of its own to extend, so the call returns false and must leave the
    // XML exactly as it was. A null transformer is treated as a caller's mistake and raises
    // instead.
    EXPECT_FALSE(TktShapeDMLUserEdit::PenAddNewPath(Preset, 5, 5, T));
    EXPECT_EQ(ShapeToXML(Preset), Before);
    EXPECT_EQ(Message([&] { TktShapeDMLUserEdit::PenAddNewPath(Preset, 5, 5, nullptr); }),
              "Transformer can not be nil");
}

TEST(ShapePointEditing, AddsAPointOnASegmentAndDeletesItByItsHandle) {
    TEditor E;
    // Made without a path extension factory, so it can never hold the recorded outline that the
    // hit test needs. That raises, whereas a capable transformer that has not been rendered yet
    // just yields false.
    auto Plain = NewShapeTransformer(nullptr, nullptr, false, nullptr);
    EXPECT_EQ(Message([&] { TktShapeDMLUserEdit::AddPointToPath(E.Shape, 0, 0, Plain); }),
              "Invalid transformer for adding a point");
    EXPECT_FALSE(TktShapeDMLUserEdit::AddPointToPath(E.Shape, 60, 10, E.T)); // not rendered yet
    E.Draw();
    const size_t Handles = E.Geometry()->GetAdjustHandleNodes().size();
    EXPECT_FALSE(TktShapeDMLUserEdit::CanAddPointToPath(E.Shape, 10, 10, E.T)); // on a point handle
    // The box spans 10 to 110 in both directions, so (60, 60) is 50 pixels from each side. The
    // accepted point (50, 12) is 2 pixels off the top edge at y = 10.
    EXPECT_FALSE(TktShapeDMLUserEdit::CanAddPointToPath(E.Shape, 60, 60, E.T)); // far from every edge
    EXPECT_TRUE(TktShapeDMLUserEdit::CanAddPointToPath(E.Shape, 50, 12, E.T));
    ASSERT_TRUE(TktShapeDMLUserEdit::AddPointToPath(E.Shape, 50, 12, E.T));
    // Compared with "greater than" because splitting a segment can add control point handles as
    // well as the point's own.
    EXPECT_GT(E.Geometry()->GetAdjustHandleNodes().size(), Handles);
    E.Draw();
    // The new point's handle lies on the top edge at x = 50.
    auto H = E.T->GetHandleAtXY(50, 10);
    // The click was at y = 12, but the handle is found at y = 10: the new point is put on the
    // segment and not under the pointer.
    ASSERT_NE(H, nullptr);
    ASSERT_TRUE(TktShapeDMLUserEdit::DeletePointForHandle(E.Shape, H, E.T));
    // Deleting the point also takes away the control points that came with it, so the number of
    // handle nodes returns to its starting value.
    EXPECT_EQ(E.Geometry()->GetAdjustHandleNodes().size(), Handles);
    // The rotation handle belongs to the frame and not to the geometry, so no XML node stands
    // behind it and deleting through it raises.
    auto Outer = std::dynamic_pointer_cast<IktShapeOutsideAdjustHandles>(E.T)->RotationAdjustHandle();
    EXPECT_EQ(Message([&] { TktShapeDMLUserEdit::DeletePointForHandle(E.Shape, Outer, E.T); }),
              "Unable to get XML Node for adjustment handle");
}

TEST(ShapePlaceholder, IsAnUnfilledRedBoxWithItsDiagonals) {
    auto P = NewPlaceholderShape();
    auto Support = std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(P);
    ASSERT_NE(Support, nullptr);
    int Paths = 0;
    for (const auto& C : Support->GetDrawingML()->GetCustGeomPathLstNode(false)->ChildNodes())
        Paths += C->NodeType() == TNodeType::ntElement;
    // One path for the box and one for each diagonal. None of them is filled, which is why the
    // highest fill style found below is spfsClear.
    EXPECT_EQ(Paths, 3);
    EXPECT_EQ(Support->GetPaintStyle()->GetStrokeColor()->GetAlphaColor(), 0xFFFF0000u);
    EXPECT_EQ(Support->GetPaintStyle()->GetStrokeSize(), 1.0f);
    EXPECT_EQ(MaxPathFillStyle(Support, Support->GetDrawingML()->GetShapeNode()),
              TktShapePaintFillStyle::spfsClear);
}

TEST(ShapeWrap, FollowsTheFilledOutlineOrElseTheTextRectangle) {
    TEditor E(u"<path w=\"100\" h=\"100\"><moveTo><pt x=\"0\" y=\"0\"/></moveTo><lnTo><pt x=\"100\" "
              u"y=\"0\"/></lnTo>"
              u"<lnTo><pt x=\"0\" y=\"100\"/></lnTo><close/></path>");
    auto Wrap = GetShapeWrapPolygons(E.Shape);
    ASSERT_NE(Wrap, nullptr);
    ASSERT_EQ(Wrap->GetPolygons().size(), 1u);
    EXPECT_EQ(GetShapeWrapPolygons(nullptr), nullptr);
    // An SVG shape has no DrawingML fills to outline, so the wrap falls back to its text
    // rectangle, returned as a closed polygon of five points whose last repeats the first.
    auto SVG = ShapeFromXML(
        SVGToShapeXML(u"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\"/>"));
    auto Box = GetShapeWrapPolygons(SVG);
    ASSERT_EQ(Box->GetPolygons().size(), 1u);
    const TRectF R = SVG->GetTextRect();
    const TPolygon Expected{
        {R.Left, R.Top}, {R.Right, R.Top}, {R.Right, R.Bottom}, {R.Left, R.Bottom}, {R.Left, R.Top}};
    EXPECT_EQ(Box->GetPolygons()[0], Expected);
    EXPECT_EQ(GetShapeFillRenderer(SVG), nullptr);
}

TEST(ShapePointEditing, ControlPointHandlesShowWithTheirSetOrTheirSelectedAnchor) {
    TEditor E;
    // Sets the handle mask and renders again before counting, because a change of the mask takes
    // effect when the render rebuilds the inside handles.
    const auto Count = [&](TktShapeTransformerHandles Set) {
        E.T->SetSupportHandles(Set);
        E.Draw();
        return std::dynamic_pointer_cast<IktShapeInsideAdjustHandles>(E.T)
            ->InsideAdjustHandles()
            ->HandleCount();
    };
    const auto Inside = TransformerHandleBit(TktShapeTransformerHandle::stfInsideAdjust);
    const auto All = TransformerHandleBit(TktShapeTransformerHandle::stfAllControlPoints);
    const auto Hide = TransformerHandleBit(TktShapeTransformerHandle::stfHideControlPoints);
    const int Points = Count(Inside);
    EXPECT_EQ(Points, 4);
    // The 4 corners plus 4 sides with 2 control points each make 12. The hide bit wins over the
    // show-all bit, which brings the count back to 4.
    EXPECT_EQ(Count(Inside | All), 12); // two control points a side
    EXPECT_EQ(Count(Inside | All | Hide), 4);
    EXPECT_EQ(Count(All), 0); // no inside handles without stfInsideAdjust
    // A selected corner shows the control points that hang from it.
    Count(Inside);
    // Selects the top-left corner, which lies at the shape's origin (10, 10). It touches two of
    // the four sides, so some control points appear but not all 8, and the count falls strictly
    // between 4 and 12.
    E.T->SetSelectedHandle(E.T->GetHandleAtXY(10, 10));
    ASSERT_NE(E.T->GetSelectedHandle(), nullptr);
    EXPECT_GT(Count(Inside), 4);
    EXPECT_LT(Count(Inside), 12);
}
