#pragma once
// Canvases draw on a bitmap's pixels. Which canvas a bitmap gets is chosen per object through its
// canvas class: bitmaps of the user-interface kind use the default class that the user-interface
// layer registers; software-canvas bitmaps carry their own. This target knows only the interface;
// the canvases live above it (Qt, AGG) and register themselves.
#include "graphics/bitmap/KT.BitmapTypes.h"

#include <memory>

class TktBitmap;

// An affine matrix for row vectors: (x, y) to (x m11 + y m21 + m31, x m12 + y m22 + m32).
struct TktCanvasMatrix {
    double m11 = 1, m12 = 0;
    double m21 = 0, m22 = 1;
    double m31 = 0, m32 = 0;
};

struct TktCanvasRect {
    float Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TktCanvas {
public:
    virtual ~TktCanvas() = default;
    // Locks and maps the target until EndScene; false (nothing locked) for an empty target.
    virtual bool BeginScene() = 0;
    virtual void EndScene() = 0;
    virtual void Clear(TAlphaColor Color) = 0;
    virtual void SetMatrix(const TktCanvasMatrix& Matrix) = 0;
    // Source's SrcRect drawn onto DstRect through the matrix, source over, its alpha times
    // Opacity; HighSpeed samples the nearest pixel, otherwise bilinear.
    virtual void DrawBitmap(const TktBitmap& Source, const TktCanvasRect& SrcRect,
                            const TktCanvasRect& DstRect, float Opacity, bool HighSpeed) = 0;
};

class TktCanvasClass {
public:
    virtual ~TktCanvasClass() = default;
    virtual std::unique_ptr<TktCanvas> CreateCanvas(TktBitmap& Target) const = 0;
};

// The scene bracket shared by canvases over mapped pixels: holds the target's monitor and its
// mapping between BeginScene and EndScene, and the matrix.
class TktMappedCanvas : public TktCanvas {
public:
    explicit TktMappedCanvas(TktBitmap& Target) : FTarget(Target) {}
    ~TktMappedCanvas() override;
    bool BeginScene() override;
    void EndScene() override;
    void Clear(TAlphaColor Color) override;
    void SetMatrix(const TktCanvasMatrix& Matrix) override { FMatrix = Matrix; }
    void DrawBitmap(const TktBitmap& Source, const TktCanvasRect& SrcRect, const TktCanvasRect& DstRect,
                    float Opacity, bool HighSpeed) override;

protected:
    // Called inside the scene with both mappings open.
    virtual void DrawPixels(const TktBitmapData& Dest, const TktBitmapData& Source,
                            const TktCanvasRect& SrcRect, const TktCanvasRect& DstRect, float Opacity,
                            bool HighSpeed) = 0;
    const TktCanvasMatrix& Matrix() const noexcept { return FMatrix; }

private:
    TktBitmap& FTarget;
    TktBitmapData FData;
    TktCanvasMatrix FMatrix;
    bool FInScene = false;
};
