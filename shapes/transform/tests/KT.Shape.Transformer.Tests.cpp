/*
 * Exercises the transformer that places a shape on the device, finds the handle under a pointer
 * and turns drags into new sizes, rotations and origins. The tests feed it a plain box shape,
 * fixed-point handles and callbacks that record what it reports. The usual order is InitShape with
 * origin and zoom, then GetHandleAtXY or a handle fetched directly, then MoveHandleXY, and
 * FinishMovement to settle a resize. Sizes change on the shape itself during a drag, while new
 * origins are reported through the move callback.
 */
#include "base/core/KT.Exceptions.h"
#include "shapes/drawingml/KT.Shape.DrawingML.Shape.h"
#include "shapes/transform/KT.Shape.Transformer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr float Pi = std::numbers::pi_v<float>;

// Holds nothing but its extents, so a resize done by the transformer can be read straight back
// from the shape.
class TBoxShape final : public IktShape {
public:
    TBoxShape(float W, float H) : FSize{W, H} {}
    TSizeF GetExtents() const override { return FSize; }
    void SetExtents(TSizeF Value) override { FSize = Value; }
    float GetWidth() const override { return FSize.Width; }
    void SetWidth(float Value) override { FSize.Width = Value; }
    float GetHeight() const override { return FSize.Height; }
    void SetHeight(float Value) override { FSize.Height = Value; }
    bool GetDefinesTextRect() const override { return false; }
    TRectF GetTextRect() const override { return {}; }
    bool IsEmpty() const override { return false; }
    bool GetCanRenderLayers() const override { return true; }
    TSizeF DesignedDims() const override { return FSize; }

private:
    TSizeF FSize;
};

// A handle at a fixed device point, as the renderer's inside handles are.
class TPointHandle final : public IktShapeAdjustmentHandle {
public:
    TPointHandle(float X, float Y, float Size = 4) : FP{X, Y}, FSize(Size) {}
    float GetSize() const override { return FSize; }
    float GetX() const override { return FP.X; }
    float GetY() const override { return FP.Y; }
    TPointF GetXY() const override { return FP; }
    float GetLineToX() const override { return FP.X; }
    float GetLineToY() const override { return FP.Y; }
    bool GetHasLineTo() const override { return false; }
    TktShapeRenderHandleStyle GetHandleStyle() const override { return TktShapeRenderHandleStyle::srhsXY; }
    TktShapeRenderHandleMovement GetHandleMovement() const override {
        return TktShapeRenderHandleMovement::srhmInsideAdjustHandle;
    }
    TktShapeHandleKind GetHandleKind() const override { return TktShapeHandleKind::hskInternal; }
    TCursor GetCursor() const override { return -21; }
    bool GetCanDeletePoint() const override { return false; }
    TPointF GetShapeOrigin() const override { return ShapeOrigin; }
    void TransformerMoveX(float) override {}
    void TransformerMoveY(float) override {}
    // Keeps the coordinates it is given, which lets a test see what the transformer did to the
    // pointer position before passing it on.
    void TransformerMoveXY(float aX, float aY) override { Moved = {aX, aY}; }
    // ShapeOrigin is set by a test to say where the shape stood when the handle was built; Moved
    // is the last point received.
    TPointF ShapeOrigin, Moved;

private:
    TPointF FP;
    float FSize;
};

// Records the events a transformer fires.
struct TEvents {
    int Updates = 0;
    std::vector<TPointF> Moves;
    // Both callbacks capture this object by pointer, so a TEvents has to outlive any use of the
    // transformer it made. Declaring it before the transformer in the same scope ensures that.
    std::shared_ptr<IktShapeTransformer> Make(bool KeepCenter = false) {
        return NewShapeTransformer(
            [this](const std::shared_ptr<IktShape>&) { ++Updates; },
            [this](const std::shared_ptr<IktShape>&, TPointF O) { Moves.push_back(O); }, KeepCenter, nullptr);
    }
};

// Runs the call and returns the exception text. The placeholder for a call that did not throw
// makes a failed comparison readable; exceptions of unrelated types pass through to the test
// framework.
std::string Message(const std::function<void()>& F) {
    try {
        F();
    } catch (const Exception& E) {
        return E.what();
    }
    return "(no exception)";
}

// Fetches an outer handle without a hit test, so no grab offset is recorded on the way. Meant for
// rotation, border and sizing actions only: the fill move, action 2, would come out as index -1.
std::shared_ptr<IktShapeAdjustmentHandle> Outer(const std::shared_ptr<IktShapeTransformer>& T,
                                                TktHandleAction A) {
    auto O = std::dynamic_pointer_cast<IktShapeOutsideAdjustHandles>(T);
    if (A == TktHandleAction::haRotation)
        return O->RotationAdjustHandle();
    if (A == TktHandleAction::haBorderMove)
        return O->BorderHandle();
    // Sizing actions are numbered 3 to 10 and their handles 0 to 7, so haRight, action 7, is
    // handle 4.
    return O->BoundsAdjustHandles()->GetHandle(static_cast<int>(A) - 3);
}

// Gives 255 both for a null handle and for one that is not an outer handle, so a failed lookup
// shows up as a mismatch instead of a crash.
TktHandleAction ActionOf(const std::shared_ptr<IktShapeAdjustmentHandle>& H) {
    auto O = std::dynamic_pointer_cast<TktOuterHandle>(H);
    return O ? O->Action() : static_cast<TktHandleAction>(255);
}

constexpr auto Bit = TransformerHandleBit;

} // namespace

TEST(ShapeTransformer, IsUnusableUntilInitShape) {
    TEvents E;
    auto T = E.Make();
    // Before InitShape a hit test simply finds nothing, while the getters for placement throw.
    EXPECT_EQ(T->GetHandleAtXY(0, 0), nullptr);
    EXPECT_EQ(Message([&] { (void)T->GetOrigin(); }),
              "Transformer must be initialized (usually by renderer)");
    float A, B, C, D;
    EXPECT_EQ(Message([&] { T->GetProperties(A, B, C, D); }),
              "Transformer must be initialized (usually by renderer)");
    EXPECT_EQ(Message([&] { T->GetDeviceCenter(A, B); }), "Transformer not initialized");
    EXPECT_FALSE(T->IsPointInFill(0, 0));
    EXPECT_FALSE(T->IsPointInStroke(0, 0, 2));
    // Action 11 is one past the last sizing action. Its own message appears even though the
    // transformer is not initialized yet.
    EXPECT_EQ(Message([&] {
                  std::dynamic_pointer_cast<TktShapeTransformer>(T)->_GetHandleXY(
                      static_cast<TktHandleAction>(11), A, B);
              }),
              "Unknown handle action");
}

// A 100 x 50 shape at (10, 20), zoom 1: sizing handles size 8 at its corners and edge middles, the
// rotation handle 20 px above the top middle, fill inside, border bands 8 px wide on the edges.
TEST(ShapeTransformer, HitTestTakesInsideThenSizingThenRotationThenFillThenBorder) {
    struct TCase {
        float X, Y;
        TktShapeTransformerHandles Show;
        const char* Expect; // an action number, "inside1" to "inside3" or "none"
    };
    const TktShapeTransformerHandles All = Bit(TktShapeTransformerHandle::stfBorder) |
                                           Bit(TktShapeTransformerHandle::stfRotation) |
                                           Bit(TktShapeTransformerHandle::stfInsideAdjust);
    const auto Inside = Bit(TktShapeTransformerHandle::stfInsideAdjust);
    const auto Rotation = Bit(TktShapeTransformerHandle::stfRotation);
    // Sizing and rotation handles answer up to 8 px away: (60, 12) is 8 from the top handle at Y
    // 20 and hits it, (60, 8) is 8 from the rotation handle at Y 0, and (119, 70) is 9 from the
    // corner and misses. With only stfInsideAdjust shown, neither the corner nor the fill
    // responds.
    const TCase Cases[] = {
        {10, 20, All, "3"},          {110, 70, All, "10"},
        {60, 20, All, "4"},          {10, 45, All, "6"},
        {114, 74, All, "10"},        {119, 70, All, "none"},
        {60, 0, All, "0"},           {60, 8, All, "0"},
        {60, 12, All, "4"},          {50, 40, All, "2"},
        {5, 30, All, "1"},           {-5, 30, All, "none"},
        {30, 30, All, "inside2"},    {25, 25, All, "inside1"},
        {60, 66, All, "inside3"}, // over the bottom handle
        {50, 40, Inside, "none"},    {10, 20, Inside, "none"},
        {60, 66, Inside, "inside3"}, {60, 0, Rotation, "0"},
        {50, 40, Rotation, "none"},  {30, 30, 0, "none"},
    };
    // Each case gets a fresh transformer, so no grab or selection carries over from the one
    // before.
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::to_string(C.X) + "," + std::to_string(C.Y) + " show " + std::to_string(C.Show));
        TEvents E;
        auto T = E.Make();
        auto Shape = std::make_shared<TBoxShape>(100, 50);
        T->InitShape(Shape, {10, 20}, 1);
        auto List = std::dynamic_pointer_cast<IktShapeInsideAdjustHandles>(T)->InsideAdjustHandles();
        // Size 4 each: the second overlaps the first near (28, 28).
        auto I1 = std::make_shared<TPointHandle>(28, 28), I2 = std::make_shared<TPointHandle>(30, 30);
        auto I3 = std::make_shared<TPointHandle>(60, 66);
        List->AddHandle(I1);
        List->AddHandle(I2);
        List->AddHandle(I3);
        T->SetSupportHandles(C.Show);
        const auto H = T->GetHandleAtXY(C.X, C.Y);
        const std::string E2 = C.Expect;
        if (E2 == "none")
            EXPECT_EQ(H, nullptr);
        else if (E2 == "inside1")
            EXPECT_EQ(H, I1);
        else if (E2 == "inside2")
            EXPECT_EQ(H, I2);
        else if (E2 == "inside3")
            EXPECT_EQ(H, I3);
        else
            EXPECT_EQ(static_cast<int>(ActionOf(H)), std::stoi(E2));
    }
}

TEST(ShapeTransformer, FillAndBorderHitsRecordTheGrabOffsetAndAMoveDragKeepsIt) {
    TEvents E;
    auto T = E.Make();
    auto Shape = std::make_shared<TBoxShape>(100, 50);
    T->InitShape(Shape, {10, 20}, 1);
    // The hit test is what stores the grab offset, so it must come before the drag. Here it is
    // (50, 40) minus the origin (10, 20), that is (40, 20), and dragging to (70, 45) reports (30,
    // 25).
    const auto Fill = T->GetHandleAtXY(50, 40);
    ASSERT_EQ(ActionOf(Fill), TktHandleAction::haShapeFillMove);
    T->MoveHandleXY(Fill, 70, 45);
    ASSERT_EQ(E.Moves.size(), 1u);
    EXPECT_EQ(E.Moves[0], (TPointF{30, 25}));
    // A locked axis keeps the current origin.
    Fill->TransformerMoveX(90);
    // X becomes 90 - 40 = 50. Y is 20 and not the 25 reported before, because the callback here
    // only records and the transformer's own origin has not changed.
    ASSERT_EQ(E.Moves.size(), 2u);
    EXPECT_EQ(E.Moves[1], (TPointF{50, 20}));
    const auto Border = T->GetHandleAtXY(5, 30);
    ASSERT_EQ(ActionOf(Border), TktHandleAction::haBorderMove);
    // Grabbing at (5, 30) gives the offset (-5, 10), so Y 40 reports 30 and X stays at the
    // origin's 10.
    Border->TransformerMoveY(40);
    EXPECT_EQ(E.Moves.back(), (TPointF{10, 30}));
}

TEST(ShapeTransformer, SizingDragsKeepTheOppositeEdgeAndFinishFoldsTheShiftIntoTheOrigin) {
    TEvents E;
    auto T = E.Make();
    auto Shape = std::make_shared<TBoxShape>(100, 50);
    T->InitShape(Shape, {10, 20}, 1);
    // The left edge stays at 10, so the new width is 150 - 10 = 140 and no live shift is needed.
    T->MoveHandleXY(Outer(T, TktHandleAction::haRight), 150, 45);
    EXPECT_FLOAT_EQ(Shape->GetWidth(), 140);
    EXPECT_EQ(T->GetLiveAdjustmentTranslate(), (TPointF{0, 0}));
    EXPECT_EQ(E.Updates, 1);
    T->FinishMovement(false, false);
    // The left edge never moved, the size changed: the off-centre origin is still the old one.
    EXPECT_TRUE(E.Moves.empty() || E.Moves.back() == (TPointF{10, 20}));

    TEvents E2;
    auto T2 = E2.Make();
    auto S2 = std::make_shared<TBoxShape>(100, 50);
    T2->InitShape(S2, {10, 20}, 1);
    // Dragging the left edge must hold the right one at 110. The width grows to 110 and the shape
    // is drawn 10 px further left through the live translation, with the origin still at 10 until
    // the drag is finished.
    T2->MoveHandleXY(Outer(T2, TktHandleAction::haLeft), 0, 45);
    EXPECT_FLOAT_EQ(S2->GetWidth(), 110);
    EXPECT_FLOAT_EQ(T2->GetLiveAdjustmentTranslate().X, -10);
    TPointF TL, TR, BL, BR;
    T2->GetDeviceCorners(TL, TR, BL, BR);
    EXPECT_FLOAT_EQ(TL.X, 0);
    EXPECT_FLOAT_EQ(TR.X, 110); // the right edge stays put
    // Finishing adds the shift of -10 to the origin, reports (0, 20) and clears the shift; leaving
    // it in place would count it twice.
    T2->FinishMovement(false, false);
    ASSERT_EQ(E2.Moves.size(), 1u);
    EXPECT_EQ(E2.Moves[0], (TPointF{0, 20}));
    EXPECT_EQ(T2->GetLiveAdjustmentTranslate(), (TPointF{0, 0}));

    // Corner: height first (from the handle above), then width (from the handle beside, where the
    // new height put it); a zero distance gives a zero extent.
    TEvents E3;
    auto T3 = E3.Make();
    auto S3 = std::make_shared<TBoxShape>(100, 50);
    T3->InitShape(S3, {0, 0}, 2);
    // At zoom 2 the top right corner is at (200, 0), exactly under the pointer, so the height is
    // 0. The bottom left corner then falls to (0, 0), and 200 px from there is a width of 100.
    T3->MoveHandleXY(Outer(T3, TktHandleAction::haBottomRight), 200, 0);
    EXPECT_FLOAT_EQ(S3->GetHeight(), 0);
    EXPECT_FLOAT_EQ(S3->GetWidth(), 100);
    // The height is measured from (200, 0): 100 px, or 50 units. That puts the bottom left corner
    // at (0, 100), and its distance to (100, 0) is 141.42 px, so the width is 70.71.
    T3->MoveHandleXY(Outer(T3, TktHandleAction::haBottomRight), 100, 0);
    EXPECT_FLOAT_EQ(S3->GetHeight(), 50);
    EXPECT_NEAR(S3->GetWidth(), 100 * std::sqrt(2.0f) / 2, 1e-4); // the bottom-left handle moved down
}

// The angle is taken from straight up, growing clockwise: right of the centre is a quarter turn,
// below it a half. Straight up gives a full turn and not 0, and a pointer exactly on the centre
// gives a quarter turn.
TEST(ShapeTransformer, RotationFollowsThePointerAroundTheCentre) {
    struct TCase {
        float X, Y, Rotation;
    };
    // Centre of a 100 x 50 shape at (0, 0): (50, 25).
    const TCase Cases[] = {
        {80, 25, Pi / 2}, {50, 60, Pi}, {10, 25, 3 * Pi / 2}, {50, 0, 2 * Pi}, {50, 25, Pi / 2}};
    for (const TCase& C : Cases) {
        TEvents E;
        auto T = E.Make();
        T->InitShape(std::make_shared<TBoxShape>(100, 50), {0, 0}, 1);
        T->MoveHandleXY(Outer(T, TktHandleAction::haRotation), C.X, C.Y);
        EXPECT_NEAR(T->GetRotation(), C.Rotation, 1e-5) << C.X << "," << C.Y;
    }
    TEvents E;
    auto T = E.Make();
    // Setting the value it already has must not fire an update; only a real change does.
    T->SetRotation(0);
    EXPECT_EQ(E.Updates, 0);
    T->SetRotation(1);
    EXPECT_EQ(E.Updates, 1);
}

TEST(ShapeTransformer, MatrixRotatesAboutTheCentreAndMirrorsInsideItsBox) {
    TEvents E;
    auto T = E.Make();
    auto Shape = std::make_shared<TBoxShape>(100, 50);
    T->InitShape(Shape, {10, 20}, 2);
    TPointF P{0, 0};
    T->TransformPointToDevice(P);
    EXPECT_EQ(P, (TPointF{10, 20}));
    T->SetIsFlipped(true);
    EXPECT_EQ(E.Updates, 1);
    T->InitShape(Shape, {10, 20}, 2);
    P = {0, 0};
    // Mirroring happens in shape units before zoom and origin: X 0 becomes 100, and 10 + 2 * 100 =
    // 210.
    T->TransformPointToDevice(P);
    EXPECT_EQ(P, (TPointF{210, 20})); // where the unflipped (Width, 0) lies
    T->SetIsFlipped(false);
    T->ApplyRotation(Pi / 2);
    EXPECT_EQ(E.Updates, 2); // ApplyRotation fires nothing
    P = {50, 0};
    // The point is 25 above the centre (50, 25), so a clockwise quarter turn takes it 25 to the
    // right, to (75, 25), and zoom and origin make that (160, 70).
    T->TransformPointToDevice(P);
    EXPECT_NEAR(P.X, 10 + 2 * 75, 1e-3);
    EXPECT_NEAR(P.Y, 20 + 2 * 25, 1e-3);
    T->TransformPointToShape(P);
    EXPECT_NEAR(P.X, 50, 1e-3);
    EXPECT_NEAR(P.Y, 0, 1e-3);
    float W = 3, H = 4;
    // A size is only scaled; the rotation of a quarter turn must not swap or change the signs of
    // width and height.
    T->TransformSizeToDevice(W, H);
    EXPECT_NEAR(W, 6, 1e-5);
    EXPECT_NEAR(H, 8, 1e-5);
    float DX = 1, DY = 0;
    // A distance is both turned and scaled but not moved by the origin: one unit to the right
    // becomes two pixels down.
    T->TransformDistanceToDevice(DX, DY);
    EXPECT_NEAR(DX, 0, 1e-5);
    EXPECT_NEAR(DY, 2, 1e-5);
    // Handle positions follow: the rotation handle 20 / zoom shape units above the top middle.
    float X, Y;
    // At zoom 2 the 20 px are 10 shape units, so the handle is at (50, -10), 35 above the centre.
    // The quarter turn moves it to (85, 25).
    std::dynamic_pointer_cast<TktShapeTransformer>(T)->_GetHandleXY(TktHandleAction::haRotation, X, Y);
    EXPECT_NEAR(X, 10 + 2 * 85, 1e-3);
    EXPECT_NEAR(Y, 20 + 2 * 25, 1e-3);
}

TEST(ShapeTransformer, SizingCursorsTurnWithTheShape) {
    TEvents E;
    auto T = E.Make();
    T->InitShape(std::make_shared<TBoxShape>(100, 50), {0, 0}, 1);
    // Listed in handle order. Opposite handles share a cursor, which is why the list reads the
    // same from both ends.
    const TCursor Unrotated[] = {-8, -7, -6, -9, -9, -6, -7, -8};
    for (int I = 0; I < 8; ++I)
        EXPECT_EQ(Outer(T, static_cast<TktHandleAction>(I + 3))->GetCursor(), Unrotated[I]) << I;
    EXPECT_EQ(Outer(T, TktHandleAction::haRotation)->GetCursor(), -3);
    EXPECT_EQ(Outer(T, TktHandleAction::haBorderMove)->GetCursor(), -22);
    // After a quarter turn the top handle sits on the right, so it takes the -9 that the side
    // handles had, and the top right one takes the -8 of the corner it has moved to.
    T->ApplyRotation(Pi / 2);
    EXPECT_EQ(Outer(T, TktHandleAction::haTop)->GetCursor(), -9);
    EXPECT_EQ(Outer(T, TktHandleAction::haTopRight)->GetCursor(), -8);
}

TEST(ShapeTransformer, FinishWithoutChangeFiresOnlyTheUpdate) {
    TEvents E;
    auto T = E.Make();
    T->InitShape(std::make_shared<TBoxShape>(100, 50), {10, 20}, 1);
    T->FinishMovement(false, false);
    EXPECT_EQ(E.Updates, 1);
    EXPECT_TRUE(E.Moves.empty());
    // With true as the second argument the move is reported even though the origin is the same as
    // before.
    T->FinishMovement(false, true);
    ASSERT_EQ(E.Moves.size(), 1u);
    EXPECT_EQ(E.Moves[0], (TPointF{10, 20}));
}

TEST(ShapeTransformer, InsideHandleMovesAreCompensatedForAShapeThatMovedSinceTheyWereBuilt) {
    TEvents E;
    auto T = E.Make();
    T->InitShape(std::make_shared<TBoxShape>(100, 50), {10, 20}, 1);
    auto H = std::make_shared<TPointHandle>(30, 30);
    H->ShapeOrigin = {4, 6};
    // The handle was built for a shape at (4, 6), which now stands at (10, 20). The pointer is
    // shifted back by that difference of (6, 14), so (50, 50) arrives as (44, 36).
    T->MoveHandleXY(H, 50, 50);
    EXPECT_EQ(H->Moved, (TPointF{44, 36}));
    auto Inside = std::dynamic_pointer_cast<IktShapeInsideAdjustHandles>(T);
    Inside->SetInsideAdjustHandleLastPenPathPoint(H);
    // Passing false only looks the handle up, as the null selection below confirms; passing true
    // also makes it the selected handle.
    EXPECT_EQ(T->GetPenEditAdjustHandle(false), H);
    EXPECT_EQ(T->GetSelectedHandle(), nullptr);
    EXPECT_EQ(T->GetPenEditAdjustHandle(true), H);
    EXPECT_EQ(T->GetSelectedHandle(), H);
    Inside->InsideAdjustHandles()->AddHandle(H);
    // Clearing must drop the remembered last pen point along with the list, or it would still
    // refer to a handle no longer listed.
    Inside->ClearInsideAdjustHandles();
    EXPECT_EQ(Inside->InsideAdjustHandles()->HandleCount(), 0);
    EXPECT_EQ(Inside->InsideAdjustHandleLastPenPathPoint(), nullptr);
}

TEST(ShapeTransformer, CloneKeepsThePlacementButNotCallbacksOrHandles) {
    TEvents E;
    auto T = E.Make();
    auto Shape = std::make_shared<TBoxShape>(100, 50);
    T->InitShape(Shape, {10, 20}, 2);
    T->ApplyRotation(0.5f);
    T->SetSupportHandles(Bit(TktShapeTransformerHandle::stfRotation));
    std::dynamic_pointer_cast<IktShapeInsideAdjustHandles>(T)->InsideAdjustHandles()->AddHandle(
        std::make_shared<TPointHandle>(1, 1));
    auto C = CloneShapeTransformer(T);
    ASSERT_NE(C, nullptr);
    EXPECT_EQ(CloneShapeTransformer(nullptr), nullptr);
    EXPECT_EQ(C->GetOrigin(), (TPointF{10, 20}));
    EXPECT_EQ(C->GetRotation(), 0.5f);
    EXPECT_EQ(C->GetSupportHandles(), Bit(TktShapeTransformerHandle::stfRotation));
    // With no callbacks copied, a drag on the clone is not reported to the owner of the source
    // transformer.
    EXPECT_FALSE(C->GetOnShapeUpdate());
    EXPECT_EQ(std::dynamic_pointer_cast<IktShapeInsideAdjustHandles>(C)->InsideAdjustHandles()->HandleCount(),
              0);
    // Its handles are its own.
    EXPECT_NE(Outer(C, TktHandleAction::haRotation), Outer(T, TktHandleAction::haRotation));
    // The handles are separate objects, but they compute their position from the same placement
    // and so agree.
    EXPECT_EQ(Outer(C, TktHandleAction::haTop)->GetXY(), Outer(T, TktHandleAction::haTop)->GetXY());
}

TEST(ShapeTransformer, AnOuterHandleThatOutlivesItsTransformerDoesNothing) {
    std::shared_ptr<IktShapeAdjustmentHandle> H;
    {
        TEvents E;
        auto T = E.Make();
        T->InitShape(std::make_shared<TBoxShape>(100, 50), {10, 20}, 1);
        // The handle is kept past the end of this block, where the last shared pointer to its
        // transformer goes away. It does not keep the transformer alive, so it then reports (0, 0)
        // and ignores moves.
        H = Outer(T, TktHandleAction::haRight);
    }
    EXPECT_EQ(H->GetXY(), (TPointF{0, 0}));
    H->TransformerMoveXY(5, 5);
    // The temporary transformer is destroyed at the end of this statement, since the handle holds
    // only a weak pointer. The invalid action is therefore never acted upon, and the move below
    // must not throw.
    auto Bad = std::make_shared<TktOuterHandle>(
        std::weak_ptr<TktShapeTransformer>(std::dynamic_pointer_cast<TktShapeTransformer>(
            NewShapeTransformer(nullptr, nullptr, false, nullptr))),
        static_cast<TktHandleAction>(11), 8);
    Bad->TransformerMoveXY(1, 1); // its transformer is already gone
    TEvents E;
    auto T = std::dynamic_pointer_cast<TktShapeTransformer>(E.Make());
    // The same invalid action with a living transformer does reach the action check, and throws.
    TktOuterHandle Unknown(T, static_cast<TktHandleAction>(11), 8);
    EXPECT_EQ(Message([&] { Unknown.TransformerMoveXY(1, 1); }), "unknown action type");
}

TEST(ShapeTransformer, ApplyingAShapeOffsetKeepsTheOutlineOnTheDevice) {
    TEvents E;
    auto T = E.Make();
    // The transformer is not initialized here either, yet the message is about the shape, so the
    // shape's type is checked first.
    EXPECT_EQ(Message([&] { ApplyShapeOffsetToTransformer(T, std::make_shared<TBoxShape>(1, 1), 0, 0); }),
              "shape is not drawingml");
    auto Shape = TktDrawingMLShape::CreateEmptyValidML();
    EXPECT_EQ(Message([&] { ApplyShapeOffsetToTransformer(T, Shape, 0, 0); }),
              "transformer is not in a valid state");
    T->InitShape(Shape, {10, 20}, 2);
    // 9525 offset units make one shape unit, so the offset is (3, -4), or (6, -8) px at zoom 2,
    // and the origin goes from (10, 20) to (16, 12).
    ApplyShapeOffsetToTransformer(T, Shape, 9525 * 3, -9525 * 4);
    ASSERT_EQ(E.Moves.size(), 1u);
    EXPECT_NEAR(E.Moves[0].X, 16, 1e-3);
    EXPECT_NEAR(E.Moves[0].Y, 12, 1e-3);
    // Unlike a move drag, this also updates the transformer's own origin and does not leave that
    // to the callback.
    EXPECT_EQ(T->GetOrigin(), E.Moves[0]);
    ApplyShapeOffsetToTransformer(T, Shape, 0, 0);
    EXPECT_EQ(E.Moves.back(), T->GetOrigin());
}

TEST(ShapeTransformer, ShowsHandlesByItsSet) {
    TEvents E;
    auto T = E.Make();
    // A new transformer shows both kinds of handles until a set is given.
    EXPECT_TRUE(TransformerShowsHandles(T));
    EXPECT_TRUE(TransformerShowsInsideHandles(T));
    // Rotation alone is enough to count as showing outer handles.
    T->SetSupportHandles(Bit(TktShapeTransformerHandle::stfRotation));
    EXPECT_TRUE(TransformerShowsOuterHandles(T));
    EXPECT_FALSE(TransformerShowsInsideHandles(T));
    T->SetSupportHandles(0);
    EXPECT_FALSE(TransformerShowsHandles(T));
    // A null transformer counts as showing none, so callers need not test for it first.
    EXPECT_FALSE(TransformerShowsOuterHandles(nullptr));
}
