#pragma once
// TktShapeCanvas: the surface the shape renderers and the handle painter draw paths on, over AGG
// on a bitmap's premultiplied pixels. Paths are in device pixels and pass through the canvas
// matrix. A canvas without a target, or outside a scene, draws nothing.
#include "graphics/bitmap/KT.Bitmap.h"
#include "graphics/geometry/KT.FrameworkTypes.h"
#include "shapes/core/KT.Shape.Intf.h"

class TktShapeCanvas {
public:
    TktShapeCanvas() = default;
    explicit TktShapeCanvas(TktBitmap& Target) : FTarget(&Target) {}
    ~TktShapeCanvas() { EndScene(); }
    TktShapeCanvas(const TktShapeCanvas&) = delete;
    TktShapeCanvas& operator=(const TktShapeCanvas&) = delete;

    // Maps the target until EndScene; false for no target or an empty one.
    bool BeginScene();
    void EndScene();
    bool InScene() const noexcept { return FInScene; }
    const TMatrix& Matrix() const noexcept { return FMatrix; }
    void SetMatrix(const TMatrix& M) noexcept { FMatrix = M; }

    // Non-zero winding. Paths reaching far past the target are cut to it; a path with a point
    // that is not finite draws nothing.
    void FillPath(const TPathData& Path, TAlphaColor Color);
    // The same for the outline; a Thickness past 65536 px draws 65536 px wide.
    void DrawPath(const TPathData& Path, TAlphaColor Color, float Thickness, TktShapePaintLineCap Cap,
                  TktShapePaintLineJoin Join);

private:
    TktBitmap* FTarget = nullptr;
    TktBitmapData FData;
    bool FInScene = false;
    TMatrix FMatrix;
};
