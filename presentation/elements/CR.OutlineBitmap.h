#pragma once
// Rectangle outlines drawn in software for the line borders of elements (a nine-slice source
// texture stretched over any element size) and for the editor's sizing handles.
#include "base/core/KT.Geometry.h"
#include "graphics/bitmap/KT.Colors.h"
#include "graphics/context/KT.Context.h"
#include "presentation/elements/CR.SlideElements.h"

#include <cstdint>
#include <memory>
#include <vector>

// Premultiplied BGRA pixels, top row first, one 32-bit word ($AARRGGBB) each.
struct TktOutlineBitmap {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint32_t> Pixels;
    uint32_t Pixel(int32_t X, int32_t Y) const {
        return Pixels[static_cast<size_t>(Y) * static_cast<size_t>(Width) + static_cast<size_t>(X)];
    }
};

struct TktOutlineParams {
    // Null: a square of side 4 Inset + 3 g + 6 (g = max(4, Ceil(LineWidth))), the nine-slice
    // source whose corners keep CutSize = 2 Inset + g + 2 pixels unscaled.
    const TRect* Rect = nullptr;
    TAlphaColor LineColor = 0xFF000000;
    TAlphaColor FillColor = 0;
    float LineWidth = 1;
    TktElementBorderJoin Join = TktElementBorderJoin::ebjMitter;
    // Pixels between the bitmap's edge and the outline's outer edge.
    int32_t Inset = 0;
    // Degrees, counter-clockwise about the bitmap's centre.
    int32_t Rotation = 0;
};

// The outline of a rectangle: its stroke lies LineWidth wide just inside the rectangle inset by
// Inset; ebjRound rounds the stroke's centre line with radius 2, ebjBevel cuts the outer corners.
// MeasureOnly draws nothing and answers in Diff how far the turned stroke reaches beyond the
// unturned centre line on each side. False for a size that makes no bitmap (the outline stays
// empty).
bool CreateOutlineBitmap(const TktOutlineParams& Params, float& CutSize, bool MeasureOnly, TPointF& Diff,
                         TktOutlineBitmap& Bitmap);

// The same drawn into a texture of Context; nullptr when nothing was drawn.
std::shared_ptr<IktTexture> CreateOutlineTexture(IktContext& Context, const TktOutlineParams& Params,
                                                 float& CutSize);
