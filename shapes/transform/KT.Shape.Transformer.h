#pragma once
// TktShapeTransformer: places a shape on a device (origin, zoom, rotation about its centre, a
// horizontal flip) and owns the eleven outer handles that move, size and rotate it. It never moves
// the shape itself: a new origin goes out through the move event, every change through the update
// event, and the owner calls InitShape again.
//
// Shape space runs from (0, 0) to the shape's (Width, Height); device space is the surface's
// pixels; user space is what InitShapeUserMatrix sets (shape space until then). Points are row
// vectors: a matrix product A * B applies A first.
//
// Hit-test order (GetHandleAtXY), the first hit wins: inside handles from the last to the first,
// sizing handles from bottom-right to top-left, the rotation handle, the fill, the border bands.
#include "graphics/geometry/KT.FrameworkTypes.h"
#include "shapes/core/KT.Shape.Intf.h"

#include <cstdint>
#include <memory>

// Stores a new path extension in its argument.
using TktShapeNewPathExtProc = void (*)(std::shared_ptr<IktShapeTransformerPathExt>& ShapeTransformerPathExt);

// The inverse of an affine matrix; the identity for one without an inverse.
TMatrix InvertedMatrix(const TMatrix& M) noexcept;
// The lengths of the images of the unit vectors (1, 0) and (0, 1).
TPointF ExtractScale(const TMatrix& M) noexcept;

enum class TktHandleAction : uint8_t {
    haRotation,
    haBorderMove,
    haShapeFillMove,
    haTopLeft,
    haTop,
    haTopRight,
    haLeft,
    haRight,
    haBottomLeft,
    haBottom,
    haBottomRight
};

class TktShapeTransformer;

// One outer handle. It holds its transformer without owning it; once the transformer is gone the
// handle sits at (0, 0) and a drag does nothing.
class TktOuterHandle final : public IktShapeAdjustmentHandle {
public:
    TktOuterHandle(const std::weak_ptr<TktShapeTransformer>& Transformer, TktHandleAction Action, float Size);

    float GetSize() const override { return FSize; }
    float GetX() const override { return GetXY().X; }
    float GetY() const override { return GetXY().Y; }
    TPointF GetXY() const override;
    float GetLineToX() const override { return GetX(); }
    float GetLineToY() const override { return GetY(); }
    bool GetHasLineTo() const override { return false; }
    TktShapeRenderHandleStyle GetHandleStyle() const override;
    TktShapeRenderHandleMovement GetHandleMovement() const override;
    TktShapeHandleKind GetHandleKind() const override;
    TCursor GetCursor() const override;
    bool GetCanDeletePoint() const override { return false; }
    TPointF GetShapeOrigin() const override;
    void TransformerMoveX(float aValue) override;
    void TransformerMoveY(float aValue) override;
    // Device coordinates. Raises Exception "unknown action type" for an action outside the table.
    void TransformerMoveXY(float aX, float aY) override;

    void _SetMoveOriginDelta(float X, float Y) { FMoveOriginDelta = {X, Y}; }
    TktHandleAction Action() const noexcept { return FAction; }
    int32_t SizerDegrees() const noexcept { return FSizerDegrees; }

private:
    TPointF FMoveOriginDelta;
    bool FBorderMoveLockX = false;
    bool FBorderMoveLockY = false;
    TktHandleAction FAction;
    float FSize;
    int32_t FSizerDegrees;
    std::weak_ptr<TktShapeTransformer> FTransformer;
};

class TktShapeTransformer : public IktShapeTransformer,
                            public IktShapeOutsideAdjustHandles,
                            public IktShapeInsideAdjustHandles {
public:
    static std::shared_ptr<TktShapeTransformer> Create();

    // IktShapeTransformMatrix
    void TransformPointToDevice(float& X, float& Y) const override;
    void TransformPointToDevice(TPointF& Point) const override;
    void TransformPointToShape(float& X, float& Y) const override;
    void TransformPointToShape(TPointF& Point) const override;
    void TransformDistanceToDevice(float& X, float& Y) const override;
    void TransformDistanceToShape(float& X, float& Y) const override;
    void TransformSizeToDevice(float& X, float& Y) const override;
    void TransformSizeToShape(float& X, float& Y) const override;
    void TransformPointToShapeUser(float& X, float& Y) const override;
    TPointF Transform_GetOrigin() const override { return FOrigin; }

    // IktShapeTransformer
    std::shared_ptr<IktShapeAdjustmentHandleVisibleProperties> GetHandleVisibleProperties() const override {
        return FHandleVisProps;
    }
    void SetHandleVisibleProperties(
        const std::shared_ptr<IktShapeAdjustmentHandleVisibleProperties>& Value) override {
        FHandleVisProps = Value;
    }
    void InitShape(const std::shared_ptr<IktShape>& Shape, TPointF Origin, float Zoom) override;
    void InitShapeUserMatrix(const std::shared_ptr<IktShape>&, const TMatrix& ToUserMatrix) override {
        FMatrix_DeviceToUser = ToUserMatrix;
    }
    float GetRotation() const override { return FRotation; }
    void SetRotation(float Value) override;
    void ApplyRotation(float Value) override;
    float GetCenterX() const override;
    float GetCenterY() const override;
    TPointF GetLiveAdjustmentTranslate() const override { return FLiveAdjustmentTranslate; }
    // Raises Exception "Transformer must be initialized (usually by renderer)" before InitShape.
    TPointF GetOrigin() const override;
    bool GetOriginSet() const override { return FOriginSet; }
    float GetZoom() const override { return FZoom; }
    TSizeF GetLastSize() const override { return FLastSize; }
    void ResetCenter() override { FCenterSet = false; }
    bool GetResetCenterOnNewSize() const override { return FResetCenterOnNewSize; }
    void SetResetCenterOnNewSize(bool Value) override { FResetCenterOnNewSize = Value; }
    bool GetIsFlipped() const override { return FIsFlipped; }
    void SetIsFlipped(bool Value) override;
    std::shared_ptr<IktShapeAdjustmentHandle> GetSelectedHandle() const override { return FSelectedHandle; }
    void SetSelectedHandle(const std::shared_ptr<IktShapeAdjustmentHandle>& Value) override {
        FSelectedHandle = Value;
    }
    std::shared_ptr<IktShapeAdjustmentHandle> GetPenEditAdjustHandle(bool Select) override;
    TktShapeTransformerUpdate GetOnShapeUpdate() const override { return FOnShapeUpdate; }
    void SetOnShapeUpdate(TktShapeTransformerUpdate Value) override { FOnShapeUpdate = std::move(Value); }
    TktShapeTransformerMove GetOnShapeMove() const override { return FOnShapeMove; }
    void SetOnShapeMove(TktShapeTransformerMove Value) override { FOnShapeMove = std::move(Value); }
    TktShapeTransformerHandles GetSupportHandles() const override { return FShowHandles; }
    void SetSupportHandles(TktShapeTransformerHandles Value) override { FShowHandles = Value; }
    void AdjustDeviceWidth(float Width, bool Origin) override;
    void AdjustDeviceHeight(float Height, bool Origin) override;
    void AdjustDeviceOrigin(float X, float Y) override { FireMove(TPointF{X, Y}); }
    void GetProperties(float& Rotation, float& Zoom, float& Width, float& Height) const override;
    // Raises Exception "Transformer not initialized" before InitShape.
    void GetDeviceCenter(float& X, float& Y) const override;
    void GetDeviceCorners(TPointF& TopLeft, TPointF& TopRight, TPointF& BottomLeft,
                          TPointF& BottomRight) const override;
    void GetShapeCorners(TPointF& TopLeft, TPointF& TopRight, TPointF& BottomLeft,
                         TPointF& BottomRight) const override;
    void MoveHandleX(const std::shared_ptr<IktShapeAdjustmentHandle>& Handle, float aValue) override;
    void MoveHandleY(const std::shared_ptr<IktShapeAdjustmentHandle>& Handle, float aValue) override;
    void MoveHandleXY(const std::shared_ptr<IktShapeAdjustmentHandle>& Handle, float aX, float aY) override;
    void FinishMovement(bool AllowShapeCustom, bool ForceNewOrigin) override;
    // Null before InitShape and when no handle is shown.
    std::shared_ptr<IktShapeAdjustmentHandle> GetHandleAtXY(float X, float Y) override;
    bool IsPointInFill(float X, float Y) override;
    bool IsPointInStroke(float X, float Y, float Extra) override;
    bool RectIntersectsFill(TRectF aRect) override;
    bool RectIntersectsStroke(TRectF aRect, float Extra) override;

    // IktShapeOutsideAdjustHandles
    std::shared_ptr<IktShapeAdjustmentHandles> BoundsAdjustHandles() const override {
        return FBoundsAdjustHandles;
    }
    std::shared_ptr<IktShapeAdjustmentHandle> RotationAdjustHandle() const override {
        return FRotationHandle;
    }
    std::shared_ptr<IktShapeAdjustmentHandle> BorderHandle() const override { return FBorderHandle; }

    // IktShapeInsideAdjustHandles
    std::shared_ptr<IktShapeAdjustmentHandles> InsideAdjustHandles() const override;
    std::shared_ptr<IktShapeAdjustmentHandle> InsideAdjustHandleLastPenPathPoint() const override {
        return FInsideLastPenPathPointHandle;
    }
    void
    SetInsideAdjustHandles(const std::shared_ptr<IktShapeAdjustmentHandles>& AdjustmentHandles) override {
        FInsideHandles = AdjustmentHandles;
    }
    void SetInsideAdjustHandleLastPenPathPoint(
        const std::shared_ptr<IktShapeAdjustmentHandle>& AdjustmentHandle) override {
        FInsideLastPenPathPointHandle = AdjustmentHandle;
    }
    void ClearInsideAdjustHandles() override;

    // The device bounding box of the rectangle's four transformed corners.
    void TransfromBoundsToDevice(TRectF& RectF) const;
    // The device position of the outer handle for Action; Exception "Unknown handle action" for any
    // other value.
    void _GetHandleXY(TktHandleAction Action, float& X, float& Y) const;

    const std::shared_ptr<IktShape>& Shape() const noexcept { return FShape; }
    std::shared_ptr<IktShapeAdjustmentHandle> ShapeFillHandle() const { return FShapeFillHandle; }
    const TMatrix& ShapeToDeviceMatrix() const noexcept { return FMatrix_ShapeToDevice; }
    const TMatrix& DeviceToUserMatrix() const noexcept { return FMatrix_DeviceToUser; }

protected:
    TktShapeTransformer();
    void MakeHandles(const std::shared_ptr<TktShapeTransformer>& Self);

private:
    friend std::shared_ptr<IktShapeTransformer>
    CloneShapeTransformer(const std::shared_ptr<IktShapeTransformer>&);
    friend void ApplyShapeOffsetToTransformer(const std::shared_ptr<IktShapeTransformer>&,
                                              const std::shared_ptr<IktShape>&, float, float);

    void EnsureCenter() const;
    void RebuildMatrix();
    TPointF OffCenterOrigin() const;
    void FireUpdate() const;
    void FireMove(TPointF NewOrigin) const;
    void RequireInit() const;
    bool InShapeBox(float X, float Y) const;
    bool RectHitsShapeBox(TRectF R) const;
    std::shared_ptr<IktShapeTransformerPathExt> CurrentPathExt() const { return FPathExt; }

    std::shared_ptr<IktShapeAdjustmentHandleVisibleProperties> FHandleVisProps;
    TktShapeTransformerUpdate FOnShapeUpdate;
    TktShapeTransformerMove FOnShapeMove;
    TktShapeTransformerHandles FShowHandles;
    TMatrix FMatrix_ShapeToDevice;
    TMatrix FMatrix_DeviceToUser;
    bool FOriginSet = false;
    std::shared_ptr<IktShape> FShape;
    TPointF FOrigin;
    float FZoom = 1;
    float FRotation = 0;
    // The centre is computed on first read, so these change behind const getters.
    mutable bool FCenterSet = false;
    mutable TPointF FCenter;
    mutable TSizeF FCenterSize;
    TPointF FLiveAdjustmentTranslate;
    TSizeF FLastSize;
    TPointF FLastOriginOffCenter;
    bool FResetCenterOnNewSize = true;
    bool FIsFlipped = false;

protected:
    TktShapeNewPathExtProc FNewPathExtProc = nullptr;
    std::shared_ptr<IktShapeTransformerPathExt> FPathExt;

private:
    std::weak_ptr<TktShapeTransformer> FSelf; // handed to a shape that finishes a movement itself
    mutable std::shared_ptr<IktShapeAdjustmentHandles> FInsideHandles;
    std::shared_ptr<IktShapeAdjustmentHandles> FBoundsAdjustHandles;
    std::shared_ptr<TktOuterHandle> FRotationHandle, FBorderHandle, FShapeFillHandle;
    std::shared_ptr<IktShapeAdjustmentHandle> FInsideLastPenPathPointHandle;
    std::shared_ptr<IktShapeAdjustmentHandle> FSelectedHandle;
    std::shared_ptr<TktOuterHandle> FTopLeft, FTop, FTopRight, FLeft, FRight, FBottomLeft, FBottom,
        FBottomRight;
};

// The transformer renderers can ask for the path extension of the last render.
class TktShapeTransformerExt final : public TktShapeTransformer, public IktShapeTransformerPathExtSupport {
public:
    static std::shared_ptr<TktShapeTransformerExt> Create(TktShapeNewPathExtProc NewPathExtProc);
    std::shared_ptr<IktShapeTransformerPathExt> GetPathExt(bool CreateNew) override;

private:
    TktShapeTransformerExt() = default;
};

// KeepCenter: the rotation centre survives a new size at InitShape.
std::shared_ptr<IktShapeTransformer> NewShapeTransformer(TktShapeTransformerUpdate OnUpdate,
                                                         TktShapeTransformerMove OnMove, bool KeepCenter,
                                                         TktShapeNewPathExtProc NewPathExtProc);
// A transformer for another output: the placement and look, not the callbacks, the user matrix,
// the path extension, the inside handles or the selection. Null for null.
std::shared_ptr<IktShapeTransformer>
CloneShapeTransformer(const std::shared_ptr<IktShapeTransformer>& Transformer);
// After a geometry was re-based by (dx, dy) EMU: takes Shape and moves the origin so that the
// outline stays where it was on the device. Raises Exception "shape is not drawingml" and
// "transformer is not in a valid state" (before InitShape).
void ApplyShapeOffsetToTransformer(const std::shared_ptr<IktShapeTransformer>& Transformer,
                                   const std::shared_ptr<IktShape>& Shape, float dx, float dy);
bool TransformerShowsInsideHandles(const std::shared_ptr<IktShapeTransformer>& Transformer);
bool TransformerShowsOuterHandles(const std::shared_ptr<IktShapeTransformer>& Transformer);
bool TransformerShowsHandles(const std::shared_ptr<IktShapeTransformer>& Transformer);

constexpr TktShapeTransformerHandles TransformerHandleBit(TktShapeTransformerHandle H) {
    return static_cast<TktShapeTransformerHandles>(1u << static_cast<unsigned>(H));
}
