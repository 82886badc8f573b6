#pragma once
// AGG drawing for the text renderer: pixel bounds of outlines, and a small renderer attached to
// mapped pixels (8-bit masks or RGBA / BGRA destinations) that fills or strokes a path under a
// scale-and-translate transformation. Coverage is 255 where a path covers a pixel whole.
#include "base/core/KT.Geometry.h"
#include "graphics/bitmap/KT.BitmapTypes.h"
#include "richtext/model/KT.AdvEditAttributes.Text.h"

#include <agg_path_storage.h>
#include <agg_trans_affine.h>

#include <cstdint>
#include <memory>

// The pixel rectangle a path covers, scaled by Scale, grown by Outset layout units and a half
// pixel for anti-aliasing, at the sub-pixel origin; empty for a path without vertices.
TRect PathPixelBounds(const agg::path_storage& Path, const TPointF& SubPixel, double Outset, double Scale);

// Adds a closed rectangle to Path.
void AddRectPath(agg::path_storage& Path, double X1, double Y1, double X2, double Y2);

class TaeAggRenderer {
public:
    TaeAggRenderer();
    ~TaeAggRenderer();
    TaeAggRenderer(const TaeAggRenderer&) = delete;
    TaeAggRenderer& operator=(const TaeAggRenderer&) = delete;

    // L or A masks and RGBA or BGRA pixels; anything else raises "Unsupported pixel format.".
    // Attaching resets the transformation, the clip box and the path.
    void Attach(const TktBitmapData& Data);

    agg::trans_affine& Transform() noexcept { return FTransform; }
    agg::path_storage& Path() noexcept { return FPath; }
    // In pixels, right and bottom exclusive.
    TRect ClipBox() const noexcept { return FClip; }
    void SetClipBox(const TRect& R) noexcept { FClip = R; }

    // The path becomes a copy of Path.
    void AssignPath(const agg::path_storage& Path);
    // Adds the rectangle; with AlignToPixels its corners snap to the pixel grid under the
    // transformation.
    void RectangleF(const TRectF& Rect, bool AlignToPixels);
    void AlignPoint(double& X, double& Y) const;

    // Gray value for masks; for colour targets the $AARRGGBB colour.
    void FillPath(uint32_t Ink);
    void StrokePath(uint32_t Ink, double LineWidth, TaeStrokeJoin Join);
    void ClearAll(TAlphaColor Color);

private:
    template <class TPixFmt, class TColorT, class TPath>
    void Render(TPath& Path, const TColorT& Color);
    void RenderAny(bool Stroke, uint32_t Ink, double LineWidth, TaeStrokeJoin Join);

    TktBitmapData FData;
    agg::trans_affine FTransform;
    agg::path_storage FPath;
    TRect FClip;
};
