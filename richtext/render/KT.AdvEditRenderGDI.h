#pragma once
// TaeRenderGDIBitmap draws formatted rich text the way the platform draws text: glyph runs at
// whole pixels through cairo with FreeType faces (the formatter's glyph ids and advances), in
// the order text backgrounds, selection backgrounds, tag backgrounds, text in its colours with
// selected glyphs in the selection colour, strike-through and underline, misspelling marks. It
// draws no strokes and no shadows, has no scale (layout units are pixels), and blends
// transparency with a background colour rather than with the pixels.
#include "graphics/bitmap/KT.BitmapTypes.h"
#include "graphics/bitmap/KT.Colors.h"
#include "richtext/format/KT.AdvEditFormatterWin.h"
#include "richtext/render/KT.AdvEditRenderAggJob.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// Selection, misspelling and background as plain colours ($00BBGGRR, clNone, clDefault); tags
// keep their alpha ($AARRGGBB) because they are drawn blended.
struct TaeRenderGDIColors {
    TColor SelectionFill = clNone;
    TColor SelectionForeground = clNone;
    TColor MisspelledLine = clNone;
    TAlphaColor TagFill = 0;
    TAlphaColor TagBorder = 0;
    TAlphaColor TagFillSelected = 0;
    TAlphaColor TagBorderSelected = 0;
    TColor BackgroundFill = clNone;
};

// Alpha 0 is no colour, 1 the default colour, any other loses its alpha.
TColor AlphaColorToGDIColor(TAlphaColor C) noexcept;
// B moved toward C by A / 256 per channel (both as alpha colours), back to a plain colour.
TColor BlendGDIColor(TColor B, TColor C, int32_t A) noexcept;

class TaeRenderGDIBitmap {
public:
    TaeRenderGDIBitmap();
    ~TaeRenderGDIBitmap();
    TaeRenderGDIBitmap(const TaeRenderGDIBitmap&) = delete;
    TaeRenderGDIBitmap& operator=(const TaeRenderGDIBitmap&) = delete;

    void SetRenderColors(const TaeRenderColors& RenderColors);
    const TaeRenderGDIColors& RenderColors() const noexcept { return FRenderColors; }

    // Draws over the caller's pixels (RGBA or BGRA) in the area Size; Offset is the pixel of
    // layout point (0, 0).
    void Render(const TktBitmapData& BitmapData, TaeTextFormatterWin& TextFormatter, const TPoint& Size,
                const TPoint& Offset);

private:
    struct TFace;
    struct TWork;
    TFace* FaceFor(const TaeTextAttributes& Attributes, const std::u16string& OverrideFont);
    void RenderFormatterToCanvas(TWork& W, TaeTextFormatterWin& F, const TPoint& Offset);

    std::vector<uint8_t> FBitmap; // the work pixels, kept while the size stays
    int32_t FBitmapWidth = 0, FBitmapHeight = 0;
    bool FRenderColorsSet = false;
    TaeRenderGDIColors FRenderColors;
    std::map<std::string, std::unique_ptr<TFace>> FFaces;
    void* FFreeType = nullptr;
};
