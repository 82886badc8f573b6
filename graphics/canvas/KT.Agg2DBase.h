#pragma once
// TktAgg2DBase: a small anti-aliasing renderer over AGG's premultiplied pixel formats, its
// scanline rasteriser and path storage, attached to mapped pixels. And the drawing helpers of
// mapped pixels, each of which attaches a renderer for one shape.
#include "base/core/KT.Geometry.h"
#include "graphics/bitmap/KT.BitmapTypes.h"
#include "graphics/bitmap/KT.Colors.h"

#include <cstdint>
#include <memory>
#include <vector>

// Renderer pixel layouts.
enum class TktAggLayout : uint8_t { RGBA, BGRA, Gray8 };

// How the corners of a stroked outline meet.
enum class TktAggLineJoin : uint8_t { Round, Miter, Bevel };

// BGRA gives BGRA, L and A one gray channel, anything else RGBA.
TktAggLayout AggLayoutOf(TPixelFormat Format) noexcept;

class TktAgg2DBase {
public:
    explicit TktAgg2DBase(TktAggLayout Layout);
    ~TktAgg2DBase();
    TktAgg2DBase(const TktAgg2DBase&) = delete;
    TktAgg2DBase& operator=(const TktAgg2DBase&) = delete;

    // Buffer is the lowest row's address; a negative stride walks up from the last row.
    void Attach(uint8_t* Buffer, int32_t Width, int32_t Height, int32_t Stride);

    // Straight $AARRGGBB to the renderer's colour: bytes R, G, B, A in memory.
    static uint32_t ColorToAggColor(TAlphaColor Color) noexcept;
    // A platform colour ($00BBGGRR) with the alpha given.
    static uint32_t ColorToAggColor(TColor GdiColor, uint8_t Alpha) noexcept;

    // Shapes stroke with LineWidth (nothing for 0) and fill with FillColor (nothing for alpha 0).
    void DrawLine(TAlphaColor Color, float x0, float y0, float x1, float y1, float LineWidth);
    // R moved to the origin and shrunk by half the line width on every side.
    void DrawRectangle(TAlphaColor BorderColor, TAlphaColor FillColor, const TRectF& R, float LineWidth,
                       float CornerRadius);
    // R where it lies, turned by Angle degrees (clockwise on the screen) about its centre, the
    // stroke centred on its edge and its corners meeting as Join says.
    void DrawFrame(TAlphaColor BorderColor, TAlphaColor FillColor, const TRectF& R, float LineWidth,
                   float CornerRadius, double Angle, TktAggLineJoin Join);
    void DrawCircle(TAlphaColor BorderColor, TAlphaColor FillColor, const TRectF& R, float LineWidth);
    // Points shifted by half the line width; the polygon closed.
    void DrawPolygon(TAlphaColor BorderColor, TAlphaColor FillColor, const std::vector<TPoint>& Points,
                     float LineWidth);
    // Two one-pixel segments, stroked only.
    void DrawCaret(TAlphaColor Color, const TPointF& pt1, const TPointF& pt2, const TPointF& pt3);

private:
    std::unique_ptr<class TktAggRenderer> FRenderer;
};

// A renderer attached to the pixels of Data.
void AttachTo(const TktBitmapData& Data, TktAgg2DBase& Agg);

class TktBitmap;

// A bitmap's pixels mapped with a renderer attached until destruction, which unmaps them (the
// bitmap's facts are refreshed then). Takes no lock: callers that share the bitmap lock it.
// Draw many shapes through one mapping rather than one helper call each.
class TktBitmapAggMapping {
public:
    TktBitmapAggMapping(TktBitmap& Bitmap, TMapAccess Access);
    ~TktBitmapAggMapping();
    TktBitmapAggMapping(const TktBitmapAggMapping&) = delete;
    TktBitmapAggMapping& operator=(const TktBitmapAggMapping&) = delete;

    // Null when the bitmap has no pixels.
    TktAgg2DBase* Agg() noexcept { return FAgg.get(); }

private:
    TktBitmap& FBitmap;
    TktBitmapData FData;
    std::unique_ptr<TktAgg2DBase> FAgg;
};

namespace KTBitmapDataDraw {
void DrawLine(const TktBitmapData& Data, TAlphaColor Color, float x0, float y0, float x1, float y1);
void DrawRectangle(const TktBitmapData& Data, TAlphaColor BorderColor, TAlphaColor FillColor, const TRect& R,
                   float LineWidth, float CornerRadius);
void DrawCircle(const TktBitmapData& Data, TAlphaColor BorderColor, TAlphaColor FillColor, const TRect& R,
                float LineWidth);
void DrawPolygon(const TktBitmapData& Data, TAlphaColor BorderColor, TAlphaColor FillColor,
                 const std::vector<TPoint>& Points, float LineWidth);
void DrawCaret(const TktBitmapData& Data, TAlphaColor Color, const TPointF& pt1, const TPointF& pt2,
               const TPointF& pt3);
} // namespace KTBitmapDataDraw
