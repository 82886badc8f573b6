/*
 * Places a shape on the device and turns drags on its handles into changes of size, rotation and
 * origin. InitShape must come first: it stores shape, origin and zoom and builds the
 * shape-to-device matrix that the point, size and hit-test routines share. GetHandleAtXY picks a
 * handle; moving that handle calls back into the transformer, which resizes the shape or reports
 * through the update and move callbacks. While a drag runs, the centre of rotation stays where it
 * was and a live translation holds the opposite side still. FinishMovement then folds both into a
 * new origin.
 */
#include "shapes/transform/KT.Shape.Transformer.h"

#include "base/core/KT.Exceptions.h"
#include "shapes/core/KT.Shape.AdjustmentHandleList.h"
#include "shapes/core/KT.Shape.HandleVisibleProps.h"
#include "shapes/drawingml/KT.Shape.DrawingML.PaintStyle.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;
// The larger size also serves the border and fill move handles, and GetHandleAtXY derives the
// width of the border strip from it.
constexpr float RotationHandleSize = 16, SizingHandleSize = 8;
constexpr double DegreesPerRadian = 57.29577951308232;

bool Has(TktShapeTransformerHandles Set, TktShapeTransformerHandle H) {
    return (Set & TransformerHandleBit(H)) != 0;
}

// Leaves rotation, flip and zoom only, for vectors that have no position, such as a drag distance.
TMatrix WithoutTranslation(TMatrix M) {
    M.m31 = 0;
    M.m32 = 0;
    return M;
}

void Apply(const TMatrix& M, float& X, float& Y) {
    const TPointF P = M.Transform(TPointF{X, Y});
    X = P.X;
    Y = P.Y;
}

bool SameSize(TSizeF A, TSizeF B) {
    return A.Width == B.Width && A.Height == B.Height;
}

// The handle size is used as a half extent, edges included: a sizing handle of size 8 answers
// within a square 16 wide around its point.
bool Hit(const IktShapeAdjustmentHandle& H, float X, float Y) {
    const TPointF P = H.GetXY();
    return std::fabs(P.X - X) <= H.GetSize() && std::fabs(P.Y - Y) <= H.GetSize();
}

// Left and top edges included, right and bottom excluded.
bool InHalfOpen(float X, float Y, float L, float T, float R, float B) {
    return X >= L && X < R && Y >= T && Y < B;
}

} // namespace

// Inverse of an affine matrix for row vectors. A singular matrix, such as one with zoom 0, yields
// the identity, so callers get their input back instead of a division by zero.
TMatrix InvertedMatrix(const TMatrix& M) noexcept {
    const double Det = M.m11 * M.m22 - M.m12 * M.m21;
    if (std::fabs(Det) < 1e-40)
        return TMatrix::Identity();
    TMatrix R;
    R.m11 = M.m22 / Det;
    R.m12 = -M.m12 / Det;
    R.m21 = -M.m21 / Det;
    R.m22 = M.m11 / Det;
    // The translation is undone in the already inverted axes. For scale 2 and translation 10, m11
    // is 0.5 and m31 is -5, so the point 5 goes to 20 and comes back as 5.
    R.m31 = -(M.m31 * R.m11 + M.m32 * R.m21);
    R.m32 = -(M.m31 * R.m12 + M.m32 * R.m22);
    return R;
}

// The lengths of the two matrix rows, which rotation does not alter: zoom 2 turned by 30 degrees
// still gives 2 and 2. The result is never negative, so a flip does not show in it.
TPointF ExtractScale(const TMatrix& M) noexcept {
    return TPointF{static_cast<float>(std::hypot(M.m11, M.m12)),
                   static_cast<float>(std::hypot(M.m21, M.m22))};
}

// --- TktOuterHandle ------------------------------------------------------------------------------

namespace {

// The fixed properties of one outer handle. SizerDegrees is the direction in which a sizing handle
// lies from the centre, counted anticlockwise from the right: top 90, left 180, bottom 270.
// GetCursor needs it; for rotation and move handles it is an unused 0.
struct TOuterHandleRow {
    int32_t SizerDegrees;
    TktShapeHandleKind Kind;
    TktShapeRenderHandleStyle Style;
    TktShapeRenderHandleMovement Movement;
};

// Indexed by TktHandleAction.
constexpr TOuterHandleRow OuterHandleRows[] = {
    {0, TktShapeHandleKind::hskRotation, TktShapeRenderHandleStyle::srhsA,
     TktShapeRenderHandleMovement::srhmRotateShape},
    {0, TktShapeHandleKind::hskMove, TktShapeRenderHandleStyle::srhsXY,
     TktShapeRenderHandleMovement::srhmMoveShape},
    {0, TktShapeHandleKind::hskMove, TktShapeRenderHandleStyle::srhsXY,
     TktShapeRenderHandleMovement::srhmMoveShape},
    {135, TktShapeHandleKind::hskTopLeft, TktShapeRenderHandleStyle::srhsXY,
     TktShapeRenderHandleMovement::srhmSizeShape},
    {90, TktShapeHandleKind::hskTop, TktShapeRenderHandleStyle::srhsY,
     TktShapeRenderHandleMovement::srhmSizeShape},
    {45, TktShapeHandleKind::hskTopRight, TktShapeRenderHandleStyle::srhsXY,
     TktShapeRenderHandleMovement::srhmSizeShape},
    {180, TktShapeHandleKind::hskLeft, TktShapeRenderHandleStyle::srhsX,
     TktShapeRenderHandleMovement::srhmSizeShape},
    {0, TktShapeHandleKind::hskRight, TktShapeRenderHandleStyle::srhsX,
     TktShapeRenderHandleMovement::srhmSizeShape},
    {225, TktShapeHandleKind::hskBottomLeft, TktShapeRenderHandleStyle::srhsXY,
     TktShapeRenderHandleMovement::srhmSizeShape},
    {270, TktShapeHandleKind::hskBottom, TktShapeRenderHandleStyle::srhsY,
     TktShapeRenderHandleMovement::srhmSizeShape},
    {315, TktShapeHandleKind::hskBottomRight, TktShapeRenderHandleStyle::srhsXY,
     TktShapeRenderHandleMovement::srhmSizeShape},
};
constexpr size_t OuterActionCount = std::size(OuterHandleRows);

// Null for an action past the end of the table, which the callers turn into an invalid style or
// kind, or into an exception.
const TOuterHandleRow* RowOf(TktHandleAction A) {
    const auto I = static_cast<size_t>(A);
    return I < OuterActionCount ? &OuterHandleRows[I] : nullptr;
}

} // namespace

// The transformer owns its handles, so the handle refers back weakly; a shared pointer here would
// make a cycle that never gets freed.
TktOuterHandle::TktOuterHandle(const std::weak_ptr<TktShapeTransformer>& Transformer, TktHandleAction Action,
                               float Size)
    : FAction(Action), FSize(Size), FSizerDegrees(RowOf(Action) ? RowOf(Action)->SizerDegrees : 0),
      FTransformer(Transformer) {}

// Computed from the transformer's current matrix at each call, so the handle follows the shape
// without being updated. Once the transformer is gone the result is (0, 0).
TPointF TktOuterHandle::GetXY() const {
    const auto T = FTransformer.lock();
    if (!T)
        return {};
    TPointF P;
    T->_GetHandleXY(FAction, P.X, P.Y);
    return P;
}

TktShapeRenderHandleStyle TktOuterHandle::GetHandleStyle() const {
    return RowOf(FAction) ? RowOf(FAction)->Style : TktShapeRenderHandleStyle::srhsInvalid;
}

TktShapeRenderHandleMovement TktOuterHandle::GetHandleMovement() const {
    return RowOf(FAction) ? RowOf(FAction)->Movement : TktShapeRenderHandleMovement::srhmInvalid;
}

TktShapeHandleKind TktOuterHandle::GetHandleKind() const {
    return RowOf(FAction) ? RowOf(FAction)->Kind : TktShapeHandleKind::hskNone;
}

// Rotation and move handles have fixed cursors. A sizing handle gets the one for the direction it
// points in on screen, which changes as the shape turns.
TCursor TktOuterHandle::GetCursor() const {
    switch (FAction) {
    case TktHandleAction::haRotation:
        return -3;
    case TktHandleAction::haBorderMove:
    case TktHandleAction::haShapeFillMove:
        return -22;
    default:
        break;
    }
    const auto T = FTransformer.lock();
    // Subtracted because SizerDegrees runs anticlockwise and the rotation clockwise. The top left
    // handle (135) on a shape turned by 45 degrees points straight up, at 90.
    double A = FSizerDegrees - (T ? T->GetRotation() : 0.0) * DegreesPerRadian;
    while (A < -360)
        A += 360;
    while (A > 360)
        A -= 360;
    if (A < 0)
        A += 360;
    // One entry for each 45 degree sector, centred on 0, 45, 90 and so on. 90 exceeds 67.5 but not
    // 112.5, so it takes the third entry, -7. Opposite directions share a cursor, and angles above
    // 337.5 belong to the first sector again.
    constexpr TCursor Cursors[] = {-9, -6, -7, -8, -9, -6, -7, -8};
    for (int I = 0; I < 8; ++I)
        if (A <= 22.5 + 45 * I)
            return Cursors[I];
    return -9;
}

TPointF TktOuterHandle::GetShapeOrigin() const {
    const auto T = FTransformer.lock();
    return T ? T->Transform_GetOrigin() : TPointF{};
}

// Moves along X only. For the move handles, passing GetY() would not hold Y still, because the
// grab offset is subtracted from it; the lock makes TransformerMoveXY keep the origin's Y instead.
// The lock is released on an exception too, or later drags would stay stuck on one axis.
void TktOuterHandle::TransformerMoveX(float aValue) {
    FBorderMoveLockY = true;
    try {
        TransformerMoveXY(aValue, GetY());
    } catch (...) {
        FBorderMoveLockY = false;
        throw;
    }
    FBorderMoveLockY = false;
}

void TktOuterHandle::TransformerMoveY(float aValue) {
    FBorderMoveLockX = true;
    try {
        TransformerMoveXY(GetX(), aValue);
    } catch (...) {
        FBorderMoveLockX = false;
        throw;
    }
    FBorderMoveLockX = false;
}

// Turns a pointer position in device coordinates into a change of the transformer. Sizes are
// measured as distances to the opposite handle, so the same code works at any rotation.
void TktOuterHandle::TransformerMoveXY(float aX, float aY) {
    const auto T = FTransformer.lock();
    if (!T)
        return;
    // Reads the other handle afresh at each call. In the corner cases the second distance is
    // therefore taken after the first adjustment has rebuilt the matrix. An unrotated 100 by 50
    // box at zoom 1, its bottom right corner dragged to (120, 70), gets height hypot(20, 70) =
    // 72.8, then width hypot(120, 2.8) = 120.03.
    auto DistanceTo = [&](TktHandleAction Other) {
        float X, Y;
        T->_GetHandleXY(Other, X, Y);
        return static_cast<float>(std::hypot(double(aX) - X, double(aY) - Y));
    };
    using A = TktHandleAction;
    switch (FAction) {
    case A::haRotation: {
        float CX, CY;
        T->GetDeviceCenter(CX, CY);
        // Direction from the centre to the pointer, brought into 0 to 2 pi. Up and left of the
        // centre by equal amounts, atan2 gives -3 pi / 4, which becomes 5 pi / 4.
        const double DX = aX - CX, DY = aY - CY;
        double Angle;
        if (DX == 0 && DY == 0)
            Angle = 0;
        else if (DX != 0) {
            Angle = std::atan2(DY, DX);
            if (Angle < 0)
                Angle += 2 * Pi;
        } else
            Angle = DY < 0 ? 3 * Pi / 2 : Pi / 2;
        // The handle stands above the shape at rotation 0, so a quarter turn is added: a pointer
        // straight to the right of the centre means a rotation of pi / 2, one straight below means
        // pi.
        Angle += Pi / 2;
        if (Angle > 2 * Pi)
            Angle -= 2 * Pi;
        T->SetRotation(static_cast<float>(Angle));
        return;
    }
    case A::haBorderMove:
    case A::haShapeFillMove: {
        // FMoveOriginDelta is the distance from the origin to the point where the shape was
        // grabbed, stored by GetHandleAtXY. Without it the origin would jump to the pointer at the
        // first move.
        const TPointF O = T->GetOrigin();
        T->AdjustDeviceOrigin(FBorderMoveLockX ? O.X : aX - FMoveOriginDelta.X,
                              FBorderMoveLockY ? O.Y : aY - FMoveOriginDelta.Y);
        return;
    }
    case A::haTopLeft:
        // The flag is true when the dragged side is the top or the left one, whose move must shift
        // the shape so that the opposite side stays in place.
        T->AdjustDeviceHeight(DistanceTo(A::haBottomLeft), true);
        T->AdjustDeviceWidth(DistanceTo(A::haTopRight), true);
        return;
    case A::haTop:
        T->AdjustDeviceHeight(DistanceTo(A::haBottom), true);
        return;
    case A::haTopRight:
        T->AdjustDeviceHeight(DistanceTo(A::haBottomRight), true);
        T->AdjustDeviceWidth(DistanceTo(A::haTopLeft), false);
        return;
    case A::haLeft:
        T->AdjustDeviceWidth(DistanceTo(A::haRight), true);
        return;
    case A::haRight:
        T->AdjustDeviceWidth(DistanceTo(A::haLeft), false);
        return;
    case A::haBottomLeft:
        T->AdjustDeviceHeight(DistanceTo(A::haTopLeft), false);
        T->AdjustDeviceWidth(DistanceTo(A::haBottomRight), true);
        return;
    case A::haBottom:
        T->AdjustDeviceHeight(DistanceTo(A::haTop), false);
        return;
    case A::haBottomRight:
        T->AdjustDeviceHeight(DistanceTo(A::haTopRight), false);
        T->AdjustDeviceWidth(DistanceTo(A::haBottomLeft), false);
        return;
    }
    throw TraceRaise(Exception(u"unknown action type"));
}

// --- TktShapeTransformer -------------------------------------------------------------------------

TktShapeTransformer::TktShapeTransformer()
    : FHandleVisProps(DefaultHandleVisibleProperties()),
      FShowHandles(TransformerHandleBit(TktShapeTransformerHandle::stfBorder) |
                   TransformerHandleBit(TktShapeTransformerHandle::stfRotation) |
                   TransformerHandleBit(TktShapeTransformerHandle::stfInsideAdjust)) {}

// Separate from the constructor because the handles need a weak pointer to their owner, which
// exists only once a shared pointer holds the object. Every way of creating a transformer must
// call it before use.
void TktShapeTransformer::MakeHandles(const std::shared_ptr<TktShapeTransformer>& Self) {
    using A = TktHandleAction;
    const std::weak_ptr<TktShapeTransformer> W = Self;
    FSelf = W;
    FRotationHandle = std::make_shared<TktOuterHandle>(W, A::haRotation, RotationHandleSize);
    FBorderHandle = std::make_shared<TktOuterHandle>(W, A::haBorderMove, RotationHandleSize);
    FShapeFillHandle = std::make_shared<TktOuterHandle>(W, A::haShapeFillMove, RotationHandleSize);
    FBoundsAdjustHandles = NewAdjustmentHandleList();
    std::shared_ptr<TktOuterHandle>* Fields[] = {&FTopLeft, &FTop,        &FTopRight, &FLeft,
                                                 &FRight,   &FBottomLeft, &FBottom,   &FBottomRight};
    const A Actions[] = {A::haTopLeft, A::haTop,        A::haTopRight, A::haLeft,
                         A::haRight,   A::haBottomLeft, A::haBottom,   A::haBottomRight};
    for (size_t I = 0; I < std::size(Fields); ++I) {
        *Fields[I] = std::make_shared<TktOuterHandle>(W, Actions[I], SizingHandleSize);
        // Only the eight sizing handles go into this list. GetHandleAtXY searches it from the end,
        // so where handles overlap on a tiny shape the bottom right one wins.
        FBoundsAdjustHandles->AddHandle(*Fields[I]);
    }
}

std::shared_ptr<TktShapeTransformer> TktShapeTransformer::Create() {
    std::shared_ptr<TktShapeTransformer> T(new TktShapeTransformer);
    T->MakeHandles(T);
    return T;
}

void TktShapeTransformer::TransformPointToDevice(float& X, float& Y) const {
    Apply(FMatrix_ShapeToDevice, X, Y);
}
void TktShapeTransformer::TransformPointToDevice(TPointF& Point) const {
    Point = FMatrix_ShapeToDevice.Transform(Point);
}
void TktShapeTransformer::TransformPointToShape(float& X, float& Y) const {
    Apply(InvertedMatrix(FMatrix_ShapeToDevice), X, Y);
}
void TktShapeTransformer::TransformPointToShape(TPointF& Point) const {
    Point = InvertedMatrix(FMatrix_ShapeToDevice).Transform(Point);
}
// A distance is a vector and turns with the shape, while the size routines below only scale. At
// zoom 2 and a quarter turn, the distance (10, 0) becomes (0, 20) but the size (10, 0) becomes
// (20, 0).
void TktShapeTransformer::TransformDistanceToDevice(float& X, float& Y) const {
    Apply(WithoutTranslation(FMatrix_ShapeToDevice), X, Y);
}
void TktShapeTransformer::TransformDistanceToShape(float& X, float& Y) const {
    Apply(InvertedMatrix(WithoutTranslation(FMatrix_ShapeToDevice)), X, Y);
}
void TktShapeTransformer::TransformSizeToDevice(float& X, float& Y) const {
    const TPointF S = ExtractScale(FMatrix_ShapeToDevice);
    X *= S.X;
    Y *= S.Y;
}
void TktShapeTransformer::TransformSizeToShape(float& X, float& Y) const {
    const TPointF S = ExtractScale(InvertedMatrix(FMatrix_ShapeToDevice));
    X *= S.X;
    Y *= S.Y;
}
// Uses the inverse stored by the last InitShape, not the current matrix, so the result does not
// shift while a drag rebuilds FMatrix_ShapeToDevice.
void TktShapeTransformer::TransformPointToShapeUser(float& X, float& Y) const {
    Apply(FMatrix_DeviceToUser, X, Y);
}

// Takes the centre of rotation from the shape once and keeps it until FCenterSet is cleared.
// Resizing during a drag must not move it, or a rotated shape would swing about under the pointer.
// FCenterSize records the size that belongs to this centre.
void TktShapeTransformer::EnsureCenter() const {
    if (FCenterSet || !FShape)
        return;
    FCenter = TPointF{FShape->GetWidth() / 2, FShape->GetHeight() / 2};
    FCenterSize = FShape->GetExtents();
    FCenterSet = true;
}

float TktShapeTransformer::GetCenterX() const {
    EnsureCenter();
    return FCenter.X;
}

float TktShapeTransformer::GetCenterY() const {
    EnsureCenter();
    return FCenter.Y;
}

// Builds the shape-to-device matrix; factors apply from left to right. Must run after a change of
// size, rotation, origin, zoom or live translation for the point routines to see it.
void TktShapeTransformer::RebuildMatrix() {
    if (!FShape)
        return;
    TMatrix M = TMatrix::Identity();
    // Mirrors within the shape's own width: x becomes width - x, so the flipped shape still covers
    // 0 to width.
    if (FIsFlipped)
        M = TMatrix::CreateScaling(-1, 1) * TMatrix::CreateTranslation(FShape->GetWidth(), 0);
    const float CX = GetCenterX(), CY = GetCenterY();
    // The live translation sits before the rotation and so runs along the shape's own axes. Zoom
    // comes after the rotation about the centre, and the origin last, in device units.
    M = M * TMatrix::CreateTranslation(-CX, -CY) *
        TMatrix::CreateTranslation(FLiveAdjustmentTranslate.X, FLiveAdjustmentTranslate.Y) *
        TMatrix::CreateRotation(FRotation) * TMatrix::CreateTranslation(CX, CY) *
        TMatrix::CreateScaling(FZoom, FZoom) * TMatrix::CreateTranslation(FOrigin.X, FOrigin.Y);
    FMatrix_ShapeToDevice = M;
}

// The origin at which the shape, rotated about its own middle, would stand just where it stands
// now. It is the device position of the middle less half the zoomed size, and differs from FOrigin
// when the centre in use is not the shape's middle.
TPointF TktShapeTransformer::OffCenterOrigin() const {
    const float HW = FShape->GetWidth() / 2, HH = FShape->GetHeight() / 2;
    const TPointF P = FMatrix_ShapeToDevice.Transform(TPointF{HW, HH});
    return TPointF{P.X - HW * FZoom, P.Y - HH * FZoom};
}

// Binds shape, origin and zoom. A different shape drops the cached centre; the same shape keeps
// it, unless its size has changed and FResetCenterOnNewSize is set. A null shape is stored too,
// and RequireInit then fails.
void TktShapeTransformer::InitShape(const std::shared_ptr<IktShape>& Shape, TPointF Origin, float Zoom) {
    if (Shape != FShape)
        FCenterSet = false;
    else if (FResetCenterOnNewSize && Shape && !SameSize(Shape->GetExtents(), FLastSize))
        FCenterSet = false;
    FShape = Shape;
    FOrigin = Origin;
    FZoom = Zoom;
    FOriginSet = true;
    FLastSize = Shape ? Shape->GetExtents() : TSizeF{};
    if (!Shape)
        return;
    RebuildMatrix();
    // Kept for FinishMovement and ApplyShapeOffsetToTransformer, which compare against it to tell
    // whether the shape has really moved.
    FLastOriginOffCenter = OffCenterOrigin();
    FMatrix_DeviceToUser = InvertedMatrix(FMatrix_ShapeToDevice);
}

// Stores the angle and notifies, but leaves the matrix as it is until RebuildMatrix next runs, for
// instance through InitShape. ApplyRotation is the counterpart: it rebuilds at once and notifies
// no one.
void TktShapeTransformer::SetRotation(float Value) {
    if (Value == FRotation)
        return;
    FRotation = Value;
    FireUpdate();
}

void TktShapeTransformer::ApplyRotation(float Value) {
    if (Value == FRotation)
        return;
    FRotation = Value;
    if (FShape && FOriginSet && FCenterSet)
        RebuildMatrix();
}

void TktShapeTransformer::SetIsFlipped(bool Value) {
    if (Value == FIsFlipped)
        return;
    FIsFlipped = Value;
    FireUpdate();
}

// Both tests are needed: InitShape with a null shape also sets FOriginSet.
void TktShapeTransformer::RequireInit() const {
    if (!FOriginSet || !FShape)
        throw TraceRaise(Exception(u"Transformer must be initialized (usually by renderer)"));
}

TPointF TktShapeTransformer::GetOrigin() const {
    RequireInit();
    return FOrigin;
}

void TktShapeTransformer::GetProperties(float& Rotation, float& Zoom, float& Width, float& Height) const {
    RequireInit();
    Rotation = FRotation;
    Zoom = FZoom;
    Width = FShape->GetWidth();
    Height = FShape->GetHeight();
}

// The pivot of the rotation in device coordinates. Neither rotation nor live translation moves it,
// so the angle of a rotation drag can be measured from it.
void TktShapeTransformer::GetDeviceCenter(float& X, float& Y) const {
    if (!FOriginSet || !FShape)
        throw TraceRaise(Exception(u"Transformer not initialized"));
    X = FOrigin.X + GetCenterX() * FZoom;
    Y = FOrigin.Y + GetCenterY() * FZoom;
}

void TktShapeTransformer::GetShapeCorners(TPointF& TopLeft, TPointF& TopRight, TPointF& BottomLeft,
                                          TPointF& BottomRight) const {
    const float W = FShape ? FShape->GetWidth() : 0, H = FShape ? FShape->GetHeight() : 0;
    TopLeft = {0, 0};
    TopRight = {W, 0};
    BottomLeft = {0, H};
    BottomRight = {W, H};
}

void TktShapeTransformer::GetDeviceCorners(TPointF& TopLeft, TPointF& TopRight, TPointF& BottomLeft,
                                           TPointF& BottomRight) const {
    GetShapeCorners(TopLeft, TopRight, BottomLeft, BottomRight);
    for (TPointF* P : {&TopLeft, &TopRight, &BottomLeft, &BottomRight})
        TransformPointToDevice(*P);
}

// Replaces the rectangle by the upright box around its four transformed corners. All four count,
// since rotation can make any of them the outermost: 100 by 50 after a quarter turn gives a box 50
// wide and 100 high.
void TktShapeTransformer::TransfromBoundsToDevice(TRectF& RectF) const {
    TPointF P[] = {{RectF.Left, RectF.Top},
                   {RectF.Right, RectF.Top},
                   {RectF.Left, RectF.Bottom},
                   {RectF.Right, RectF.Bottom}};
    for (TPointF& Q : P)
        TransformPointToDevice(Q);
    RectF = {P[0].X, P[0].Y, P[0].X, P[0].Y};
    for (const TPointF& Q : P) {
        RectF.Left = std::min(RectF.Left, Q.X);
        RectF.Top = std::min(RectF.Top, Q.Y);
        RectF.Right = std::max(RectF.Right, Q.X);
        RectF.Bottom = std::max(RectF.Bottom, Q.Y);
    }
}

void TktShapeTransformer::_GetHandleXY(TktHandleAction Action, float& X, float& Y) const {
    if (!RowOf(Action))
        throw TraceRaise(Exception(u"Unknown handle action"));
    RequireInit();
    const float W = FShape->GetWidth(), H = FShape->GetHeight();
    using A = TktHandleAction;
    switch (Action) {
    case A::haRotation:
        // Takes back the live translation that the matrix will add, so the handle stays in line
        // with the pivot.
        X = GetCenterX() - FLiveAdjustmentTranslate.X;
        // Divided by the zoom so that the handle keeps 20 device units from the top edge: at zoom
        // 2 it lies at -10 in shape units.
        Y = -20 / FZoom;
        break;
    case A::haBorderMove:
    case A::haShapeFillMove:
        X = GetCenterX();
        Y = GetCenterY();
        break;
    case A::haTopLeft:
        X = 0, Y = 0;
        break;
    case A::haTop:
        X = W / 2, Y = 0;
        break;
    case A::haTopRight:
        X = W, Y = 0;
        break;
    case A::haLeft:
        X = 0, Y = H / 2;
        break;
    case A::haRight:
        X = W, Y = H / 2;
        break;
    case A::haBottomLeft:
        X = 0, Y = H;
        break;
    case A::haBottom:
        X = W / 2, Y = H;
        break;
    case A::haBottomRight:
        X = W, Y = H;
        break;
    }
    TransformPointToDevice(X, Y);
}

std::shared_ptr<IktShapeAdjustmentHandle> TktShapeTransformer::GetPenEditAdjustHandle(bool Select) {
    if (Select && FInsideLastPenPathPointHandle)
        FSelectedHandle = FInsideLastPenPathPointHandle;
    return FInsideLastPenPathPointHandle;
}

void TktShapeTransformer::FireUpdate() const {
    if (FOnShapeUpdate)
        FOnShapeUpdate(FShape);
}

void TktShapeTransformer::FireMove(TPointF NewOrigin) const {
    if (FOnShapeMove)
        FOnShapeMove(FShape, NewOrigin);
}

// Width comes in device units. With Origin set, the left side is the one being dragged. An
// unchanged width returns without notifying.
void TktShapeTransformer::AdjustDeviceWidth(float Width, bool Origin) {
    RequireInit();
    const float W = Width / FZoom;
    if (W == FShape->GetWidth())
        return;
    // Must come before SetWidth, since the centre and FCenterSize have to describe the shape as it
    // was before the drag.
    EnsureCenter();
    // Shifts the shape by what it lost in width. From 100 to 80, unflipped, the shift is 20: the
    // left edge moves to 20 and the right edge, now at 80, still lands on 100. It is set from the
    // total change, not added up, so repeated moves do not accumulate.
    if (Origin)
        FLiveAdjustmentTranslate.X = FCenterSize.Width - W;
    FShape->SetWidth(W);
    RebuildMatrix();
    FireUpdate();
}

void TktShapeTransformer::AdjustDeviceHeight(float Height, bool Origin) {
    RequireInit();
    const float H = Height / FZoom;
    if (H == FShape->GetHeight())
        return;
    EnsureCenter();
    if (Origin)
        FLiveAdjustmentTranslate.Y = FCenterSize.Height - H;
    FShape->SetHeight(H);
    RebuildMatrix();
    FireUpdate();
}

void TktShapeTransformer::MoveHandleXY(const std::shared_ptr<IktShapeAdjustmentHandle>& Handle, float aX,
                                       float aY) {
    if (!Handle)
        return;
    // The handle works with the origin its coordinates were built for, so the pointer is moved
    // back by what the origin has shifted since. Built at X 10 and now at 30, a pointer at 50 is
    // passed on as 30.
    const TPointF Built = Handle->GetShapeOrigin(), Now = GetOrigin();
    Handle->TransformerMoveXY(aX + Built.X - Now.X, aY + Built.Y - Now.Y);
}

void TktShapeTransformer::MoveHandleX(const std::shared_ptr<IktShapeAdjustmentHandle>& Handle, float aValue) {
    if (Handle)
        MoveHandleXY(Handle, aValue, Handle->GetY());
}

void TktShapeTransformer::MoveHandleY(const std::shared_ptr<IktShapeAdjustmentHandle>& Handle, float aValue) {
    if (Handle)
        MoveHandleXY(Handle, Handle->GetX(), aValue);
}

// Ends a drag. A shape with its own finishing step may take over completely; otherwise the pivot
// returns to the shape's middle and the origin that makes up for it is reported. The new origin
// goes to the move callback only and is not stored here.
void TktShapeTransformer::FinishMovement(bool AllowShapeCustom, bool ForceNewOrigin) {
    if (AllowShapeCustom)
        if (auto Custom = std::dynamic_pointer_cast<IktShapeCustomFinishMovement>(FShape))
            if (auto Self = FSelf.lock(); Self && Custom->DoCustomFinishMovement(Self))
                return;
    if (!FShape)
        return;
    // Must be read before the centre and live translation are reset, as it depends on both. For
    // the shape narrowed from 100 to 80 by its left side, at zoom 1 and origin 0, the middle lies
    // at 60, so the new origin is 60 - 40 = 20.
    TPointF P = OffCenterOrigin();
    FCenterSet = false;
    FLiveAdjustmentTranslate = {0, 0};
    RebuildMatrix();
    // No movement since InitShape: the exact origin is used, so that rounding in OffCenterOrigin
    // does not pass for a move.
    if (!ForceNewOrigin && P == FLastOriginOffCenter)
        P = FOrigin;
    // Neither moved nor resized, as after a pure rotation: only the update is reported, unless the
    // caller forces a new origin.
    if (!ForceNewOrigin && P == FOrigin && SameSize(FShape->GetExtents(), FLastSize)) {
        FireUpdate();
        return;
    }
    FireMove(P);
    FireUpdate();
}

// Searches in order of precedence: inside handles, sizing handles, rotation handle, fill, border.
// The small targets come first because the fill would otherwise cover them. The lists are searched
// backwards, so the handle added last wins.
std::shared_ptr<IktShapeAdjustmentHandle> TktShapeTransformer::GetHandleAtXY(float X, float Y) {
    if (FShowHandles == 0 || !FOriginSet || !FShape)
        return nullptr;
    if (FInsideHandles)
        for (int32_t I = FInsideHandles->HandleCount() - 1; I >= 0; --I)
            if (auto H = FInsideHandles->GetHandle(I); H && Hit(*H, X, Y))
                return H;
    const bool Border = Has(FShowHandles, TktShapeTransformerHandle::stfBorder);
    if (Border)
        for (int32_t I = FBoundsAdjustHandles->HandleCount() - 1; I >= 0; --I)
            if (auto H = FBoundsAdjustHandles->GetHandle(I); Hit(*H, X, Y))
                return H;
    if (Has(FShowHandles, TktShapeTransformerHandle::stfRotation) && Hit(*FRotationHandle, X, Y))
        return FRotationHandle;
    if (!Border)
        return nullptr;
    if (IsPointInFill(X, Y)) {
        // Remembers where the shape was grabbed, relative to its origin, for the drag that may
        // follow.
        FShapeFillHandle->_SetMoveOriginDelta(X - FOrigin.X, Y - FOrigin.Y);
        return FShapeFillHandle;
    }
    float SX = X, SY = Y;
    TransformPointToShape(SX, SY);
    const float W = FShape->GetWidth(), H = FShape->GetHeight();
    // Half the width of the border strip in shape units, so that it stays 8 device units on
    // screen: 4 at zoom 2. It never falls below 1 shape unit, which takes effect above zoom 8.
    const float h = std::max(FBorderHandle->GetSize() / FZoom / 2, 1.0f);
    // Four strips along the top, left, right and bottom edges, overlapping at the corners. They
    // let a shape without a fill under the pointer be moved by its outline.
    if (InHalfOpen(SX, SY, -h, -h, W + h, h) || InHalfOpen(SX, SY, -h, -h, h, H + h) ||
        InHalfOpen(SX, SY, W - h, -h, W + h, H + h) || InHalfOpen(SX, SY, -h, H - h, W + h, H + h)) {
        FBorderHandle->_SetMoveOriginDelta(X - FOrigin.X, Y - FOrigin.Y);
        return FBorderHandle;
    }
    return nullptr;
}

// Tests in shape coordinates, so a rotated shape is matched by its turned box and not by the
// upright box around it. Requires a shape.
bool TktShapeTransformer::InShapeBox(float X, float Y) const {
    float SX = X, SY = Y;
    TransformPointToShape(SX, SY);
    return InHalfOpen(SX, SY, 0, 0, FShape->GetWidth(), FShape->GetHeight());
}

bool TktShapeTransformer::RectHitsShapeBox(TRectF R) const {
    TPointF A{std::min(R.Left, R.Right), std::min(R.Top, R.Bottom)};
    TPointF B{std::max(R.Left, R.Right), std::max(R.Top, R.Bottom)};
    TransformPointToShape(A);
    TransformPointToShape(B);
    const float L = std::min(A.X, B.X), T = std::min(A.Y, B.Y), Rt = std::max(A.X, B.X),
                Bt = std::max(A.Y, B.Y);
    // Strict comparisons: a rectangle that merely touches an edge does not count as a hit.
    return L < FShape->GetWidth() && Rt > 0 && T < FShape->GetHeight() && Bt > 0;
}

// Asks the path extension for the real outline when there is one; otherwise the shape's box counts
// as filled.
bool TktShapeTransformer::IsPointInFill(float X, float Y) {
    if (!FShape)
        return false;
    if (const auto Ext = CurrentPathExt())
        return Ext->ShapeFillHit(X, Y, true) != nullptr;
    return InShapeBox(X, Y);
}

bool TktShapeTransformer::IsPointInStroke(float X, float Y, float Extra) {
    if (!FShape)
        return false;
    const auto Ext = CurrentPathExt();
    // The stroke size is in shape units and gets zoomed, while Extra is added in device units:
    // stroke 2 at zoom 3 with Extra 4 tests with 10. Without a path extension or paint style the
    // box is tested instead.
    if (const auto Style = Ext ? GetShapePaintStyle(FShape) : nullptr)
        return Ext->ShapePathHit(X, Y, Style->GetStrokeSize() * FZoom + Extra) != nullptr;
    return InShapeBox(X, Y);
}

bool TktShapeTransformer::RectIntersectsFill(TRectF aRect) {
    if (!FShape)
        return false;
    const auto Ext = CurrentPathExt();
    if (Ext && GetShapePaintStyle(FShape))
        return Ext->ShapeFillIntersectsRect(aRect, true);
    return RectHitsShapeBox(aRect);
}

bool TktShapeTransformer::RectIntersectsStroke(TRectF aRect, float Extra) {
    if (!FShape)
        return false;
    const auto Ext = CurrentPathExt();
    if (Ext && GetShapePaintStyle(FShape))
        return Ext->ShapeStrokeIntersectsRect(aRect, Extra);
    return RectHitsShapeBox(aRect);
}

// Creates the list on first request, which is why the other methods check FInsideHandles for null.
std::shared_ptr<IktShapeAdjustmentHandles> TktShapeTransformer::InsideAdjustHandles() const {
    if (!FInsideHandles)
        FInsideHandles = NewAdjustmentHandleList();
    return FInsideHandles;
}

void TktShapeTransformer::ClearInsideAdjustHandles() {
    if (FInsideHandles)
        FInsideHandles->Clear();
    // The pen handle belongs to the cleared set; keeping it would let GetPenEditAdjustHandle
    // return a handle that is no longer listed.
    FInsideLastPenPathPointHandle.reset();
}

// --- TktShapeTransformerExt and the unit routines -------------------------------------------------

std::shared_ptr<TktShapeTransformerExt>
TktShapeTransformerExt::Create(TktShapeNewPathExtProc NewPathExtProc) {
    std::shared_ptr<TktShapeTransformerExt> T(new TktShapeTransformerExt);
    T->MakeHandles(T);
    T->FNewPathExtProc = NewPathExtProc;
    return T;
}

// The callback is handed FPathExt itself, and whatever the field holds afterwards is returned.
// Without CreateNew or a callback, the present extension is returned, which may be null.
std::shared_ptr<IktShapeTransformerPathExt> TktShapeTransformerExt::GetPathExt(bool CreateNew) {
    if (CreateNew && FNewPathExtProc)
        FNewPathExtProc(FPathExt);
    return FPathExt;
}

std::shared_ptr<IktShapeTransformer> NewShapeTransformer(TktShapeTransformerUpdate OnUpdate,
                                                         TktShapeTransformerMove OnMove, bool KeepCenter,
                                                         TktShapeNewPathExtProc NewPathExtProc) {
    std::shared_ptr<TktShapeTransformer> T;
    if (NewPathExtProc)
        T = TktShapeTransformerExt::Create(NewPathExtProc);
    else
        T = TktShapeTransformer::Create();
    // Inverted sense: with KeepCenter, another InitShape for the same shape keeps the old pivot
    // even though the size has changed.
    T->SetResetCenterOnNewSize(!KeepCenter);
    T->SetOnShapeUpdate(std::move(OnUpdate));
    T->SetOnShapeMove(std::move(OnMove));
    return T;
}

// Copies the placement into a new transformer that shares the shape but has handles of its own,
// pointing back to the clone. The callbacks are not copied, so the clone does not notify the
// source's listeners. Null for a transformer of another class.
std::shared_ptr<IktShapeTransformer>
CloneShapeTransformer(const std::shared_ptr<IktShapeTransformer>& Transformer) {
    if (!Transformer)
        return nullptr;
    const auto Source = std::dynamic_pointer_cast<TktShapeTransformer>(Transformer);
    if (!Source)
        return nullptr;
    std::shared_ptr<TktShapeTransformer> T;
    if (std::dynamic_pointer_cast<TktShapeTransformerExt>(Transformer))
        T = TktShapeTransformerExt::Create(Source->FNewPathExtProc);
    else
        T = TktShapeTransformer::Create();
    T->FHandleVisProps = Source->FHandleVisProps;
    T->FShowHandles = Source->FShowHandles;
    T->FMatrix_ShapeToDevice = Source->FMatrix_ShapeToDevice;
    T->FOriginSet = Source->FOriginSet;
    T->FShape = Source->FShape;
    T->FOrigin = Source->FOrigin;
    T->FZoom = Source->FZoom;
    T->FRotation = Source->FRotation;
    T->FCenterSet = Source->FCenterSet;
    T->FCenter = Source->FCenter;
    T->FLiveAdjustmentTranslate = Source->FLiveAdjustmentTranslate;
    T->FLastSize = Source->FLastSize;
    T->FLastOriginOffCenter = Source->FLastOriginOffCenter;
    T->FIsFlipped = Source->FIsFlipped;
    T->FNewPathExtProc = Source->FNewPathExtProc;
    return T;
}

// Swaps in Shape and moves the origin by an offset given in EMU. The checks come before the first
// assignment, so a failed call leaves the transformer unchanged.
void ApplyShapeOffsetToTransformer(const std::shared_ptr<IktShapeTransformer>& Transformer,
                                   const std::shared_ptr<IktShape>& Shape, float dx, float dy) {
    if (!std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(Shape))
        throw TraceRaise(Exception(u"shape is not drawingml"));
    const auto T = std::dynamic_pointer_cast<TktShapeTransformer>(Transformer);
    if (!T || !T->FOriginSet || !T->FShape)
        throw TraceRaise(Exception(u"transformer is not in a valid state"));
    // 914400 EMU make an inch, and an inch is 96 shape units, so 9525 EMU are one unit.
    constexpr float ShapeUnitsPerEMU = 96.0f / 914400.0f;
    T->FShape = Shape;
    T->FCenterSet = false;
    const float CX = T->GetCenterX(), CY = T->GetCenterY();
    TPointF P{CX + dx * ShapeUnitsPerEMU, CY + dy * ShapeUnitsPerEMU};
    // Still uses the matrix from before the swap, so the offset runs along the shape's rotated
    // axes. Unrotated at zoom 2, a dx of 95250 is 10 shape units and moves the origin by 20 device
    // units.
    T->TransformPointToDevice(P);
    TPointF O{P.X - CX * T->FZoom, P.Y - CY * T->FZoom};
    // As in FinishMovement, an unmoved shape keeps its exact origin instead of the recomputed one.
    if (O == T->FLastOriginOffCenter)
        O = T->FOrigin;
    else
        T->FOrigin = O;
    // Has to follow the origin change, so that listeners called by FireMove already find the new
    // matrix.
    T->RebuildMatrix();
    T->FireMove(O);
}

bool TransformerShowsInsideHandles(const std::shared_ptr<IktShapeTransformer>& Transformer) {
    return Transformer && Has(Transformer->GetSupportHandles(), TktShapeTransformerHandle::stfInsideAdjust);
}

// True if either the border or the rotation handle is enabled; like its two neighbours it accepts
// a null transformer and answers false.
bool TransformerShowsOuterHandles(const std::shared_ptr<IktShapeTransformer>& Transformer) {
    return Transformer && (Has(Transformer->GetSupportHandles(), TktShapeTransformerHandle::stfBorder) ||
                           Has(Transformer->GetSupportHandles(), TktShapeTransformerHandle::stfRotation));
}

bool TransformerShowsHandles(const std::shared_ptr<IktShapeTransformer>& Transformer) {
    return Transformer && Transformer->GetSupportHandles() != 0;
}
