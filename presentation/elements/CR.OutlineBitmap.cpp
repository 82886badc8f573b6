/*
 * Draws a rectangle outline by testing 16 sample points in each pixel and blending line and fill
 * colours by how many points fall in each. CreateOutlineBitmap settles the size, then the half
 * extents of the outer and inner edges, and asks InsideBox about each sample turned back into the
 * unrotated rectangle. Premultiplied and Over turn the two counts into a pixel.
 * CreateOutlineTexture runs the same steps and uploads the result.
 */
#include "presentation/elements/CR.OutlineBitmap.h"

#include <algorithm>
#include <cmath>

namespace {

// Larger outlines are not made: a texture of that side would not be worth its memory.
constexpr int32_t MaxSide = 2048;
// Sub-samples per pixel along each axis.
constexpr int32_t Samples = 4;
constexpr float RoundRadius = 2;

// Whether P lies inside the rectangle of half extents (HX, HY) about the origin, its corners
// rounded with Radius or cut at Cut from the corner along each side.
bool InsideBox(float X, float Y, float HX, float HY, float Radius, float Cut) {
    X = std::fabs(X);
    Y = std::fabs(Y);
    if (X > HX || Y > HY || HX <= 0 || HY <= 0)
        return false;
    if (Radius > 0) {
        // The radius is held to the half extents. Only a point past the corner circle's centre on
        // both axes is judged by its distance to that centre.
        const float r = std::min({Radius, HX, HY});
        const float dx = X - (HX - r), dy = Y - (HY - r);
        return dx <= 0 || dy <= 0 || dx * dx + dy * dy <= r * r;
    }
    if (Cut > 0)
        return X + Y <= HX + HY - Cut;
    return true;
}

uint32_t Premultiplied(TAlphaColor Color, float Coverage) {
    // Alpha 0x80 with coverage 1 gives a = 128/255, so 0x80FF0000 becomes 0x80800000.
    const float a = static_cast<float>(Color >> 24) / 255.0f * Coverage;
    auto channel = [&](int Shift) {
        return static_cast<uint32_t>(std::lround(static_cast<float>((Color >> Shift) & 0xFF) * a));
    };
    return (static_cast<uint32_t>(std::lround(a * 255)) << 24) | (channel(16) << 16) | (channel(8) << 8) |
           channel(0);
}

// Source over destination, both premultiplied.
uint32_t Over(uint32_t Src, uint32_t Dst) {
    const uint32_t inverse = 255 - (Src >> 24);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t s = (Src >> shift) & 0xFF, d = (Dst >> shift) & 0xFF;
        // Adding 127 rounds the division by 255 to nearest; the min keeps a channel from carrying
        // into the next one.
        out |= std::min<uint32_t>(255, s + (d * inverse + 127) / 255) << shift;
    }
    return out;
}

} // namespace

bool CreateOutlineBitmap(const TktOutlineParams& Params, float& CutSize, bool MeasureOnly, TPointF& Diff,
                         TktOutlineBitmap& Bitmap) {
    Bitmap = {};
    CutSize = 0;
    Diff = {0, 0};
    const float w = Params.LineWidth;
    if (!std::isfinite(w) || w < 0 || Params.Inset < 0 || Params.Inset > MaxSide)
        return false;
    int32_t width, height;
    if (Params.Rect) {
        width = Params.Rect->Width();
        height = Params.Rect->Height();
    } else {
        const float g = std::max(4.0f, std::ceil(w));
        // Tested before the cast below, since a float too large for int32_t has no defined
        // conversion.
        if (g > MaxSide)
            return false;
        // LineWidth 1 and Inset 0 give g = 4, a side of 18 and CutSize 6, which leaves 18 - 2 * 6
        // = 6 pixels between the corners to stretch.
        width = height = 4 * Params.Inset + 3 * static_cast<int32_t>(g) + 6;
        CutSize = static_cast<float>(2 * Params.Inset) + g + 2;
    }
    if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide)
        return false;

    // The stroke's centre line: the rectangle inset by Inset and by half the line width.
    const float outerHX = static_cast<float>(width) / 2 - static_cast<float>(Params.Inset);
    const float outerHY = static_cast<float>(height) / 2 - static_cast<float>(Params.Inset);
    const float lineHX = outerHX - w / 2, lineHY = outerHY - w / 2;
    const double angle = Params.Rotation * M_PI / 180.0;
    const float c = static_cast<float>(std::cos(angle)), s = static_cast<float>(std::sin(angle));
    if (MeasureOnly) {
        // Half extents of the upright box round the turned outer edge. A 100 by 50 rectangle with
        // Inset 0, width 2 and rotation 90 has ex 25 and ey 50 against a centre line of 49 and 24,
        // so Diff is (-24, 26).
        const float ex = outerHX * std::fabs(c) + outerHY * std::fabs(s);
        const float ey = outerHX * std::fabs(s) + outerHY * std::fabs(c);
        Diff = {ex - lineHX, ey - lineHY};
        return true;
    }

    const bool round = Params.Join == TktElementBorderJoin::ebjRound;
    const bool bevel = Params.Join == TktElementBorderJoin::ebjBevel;
    const float outerRadius = round ? RoundRadius + w / 2 : 0;
    // Width 1 gives an outer radius of 2.5 and an inner one of 1.5; from width 4 on the inner
    // corner is square.
    const float innerRadius = round ? std::max(0.0f, RoundRadius - w / 2) : 0;
    const float outerCut = bevel ? w : 0; // the two outer edges meet on the join's diagonal
    // A stroke too thick for the rectangle makes these zero or less; InsideBox then refuses every
    // sample and no fill is counted.
    const float innerHX = outerHX - w, innerHY = outerHY - w;
    const float cx = static_cast<float>(width) / 2, cy = static_cast<float>(height) / 2;

    Bitmap.Width = width;
    Bitmap.Height = height;
    Bitmap.Pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    const float step = 1.0f / Samples, total = Samples * Samples;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            int32_t line = 0, fill = 0;
            for (int32_t sy = 0; sy < Samples; ++sy)
                for (int32_t sx = 0; sx < Samples; ++sx) {
                    // Turned back by the rotation (y grows downwards, so the angle's sign flips).
                    const float px = static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) * step - cx;
                    const float py = static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) * step - cy;
                    const float ux = px * c - py * s, uy = px * s + py * c;
                    // The inner box is asked first, so a sample counts as fill or as line, not as
                    // both.
                    if (InsideBox(ux, uy, innerHX, innerHY, innerRadius, 0))
                        ++fill;
                    else if (InsideBox(ux, uy, outerHX, outerHY, outerRadius, outerCut))
                        ++line;
                }
            uint32_t pixel = 0;
            if (fill)
                pixel = Premultiplied(Params.FillColor, static_cast<float>(fill) / total);
            if (line)
                pixel = Over(Premultiplied(Params.LineColor, static_cast<float>(line) / total), pixel);
            Bitmap.Pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                pixel;
        }
    return true;
}

std::shared_ptr<IktTexture> CreateOutlineTexture(IktContext& Context, const TktOutlineParams& Params,
                                                 float& CutSize) {
    TktOutlineBitmap bitmap;
    TPointF diff;
    if (!CreateOutlineBitmap(Params, CutSize, false, diff, bitmap))
        return nullptr;
    auto texture =
        Context.CreateTexture2(static_cast<uint32_t>(bitmap.Width), static_cast<uint32_t>(bitmap.Height),
                               TPixelFormat::BGRA, TktResourceType::rtTexture, nullptr);
    // A row takes four bytes a pixel. On a little-endian machine the word 0xAARRGGBB lies in
    // memory as B, G, R, A, which is the order of the texture's format.
    if (texture)
        texture->UpdateTexture(bitmap.Pixels.data(), bitmap.Width * 4);
    return texture;
}
