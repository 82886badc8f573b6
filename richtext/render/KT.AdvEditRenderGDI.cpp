/*
 * Paints formatted text over the caller's 32-bit pixels with cairo. Render copies the pixels into
 * a work buffer, wraps that in a cairo surface, lets RenderFormatterToCanvas paint the layers and
 * copies the colours back. Fonts come from FaceFor, which finds a file through fontconfig, opens
 * it with FreeType and keeps the result for later calls. Text colours are plain and opaque, so
 * faded text is mixed with the background colour beforehand; only tags are blended by cairo.
 */
#include "richtext/render/KT.AdvEditRenderGDI.h"

#include "base/core/KT.Utf8.h"
#include "richtext/model/KT.AdvEditUtils.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <algorithm>
#include <cmath>

// Owns one opened font. Once Cairo is set, the FreeType face belongs to the callback attached in
// FaceFor, so the destructor drops only the cairo reference; calling FT_Done_Face as well would
// free the face twice. Both pointers stay null when no font could be opened.
struct TaeRenderGDIBitmap::TFace {
    FT_Face Face = nullptr;
    cairo_font_face_t* Cairo = nullptr;
    ~TFace() {
        if (Cairo)
            cairo_font_face_destroy(Cairo); // releases the FreeType face through its user data
        else if (Face)
            FT_Done_Face(Face);
    }
};

// The target of one Render call, which creates and destroys the surface and context itself. Size
// is the requested area, one column narrower than the surface.
struct TaeRenderGDIBitmap::TWork {
    cairo_surface_t* Surface = nullptr;
    cairo_t* Cr = nullptr;
    TPoint Size;
};

namespace {

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundI(double V) {
    return static_cast<int32_t>(std::nearbyint(V));
}

// Plain colour to an alpha colour: none 0, default 1, others opaque.
TAlphaColor ToAlpha(TColor C) {
    if (C == clNone)
        return 0;
    if (C == clDefault)
        return 1;
    // A plain colour has red in its low byte and an alpha colour has blue there, so the two swap:
    // 0x00FF9933 becomes 0xFF3399FF.
    const auto c = static_cast<uint32_t>(C);
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

void SetSource(cairo_t* Cr, TColor C) {
    const auto c = static_cast<uint32_t>(C);
    cairo_set_source_rgb(Cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
}

void SetSourceAlpha(cairo_t* Cr, TAlphaColor C) {
    cairo_set_source_rgba(Cr, ((C >> 16) & 0xFF) / 255.0, ((C >> 8) & 0xFF) / 255.0, (C & 0xFF) / 255.0,
                          (C >> 24) / 255.0);
}

void FillRect(cairo_t* Cr, const TRect& R, TColor C) {
    if (C == clNone || R.Right <= R.Left || R.Bottom <= R.Top)
        return;
    SetSource(Cr, C);
    cairo_rectangle(Cr, R.Left, R.Top, R.Width(), R.Height());
    cairo_fill(Cr);
}

// 0 none, 1 part, 2 whole.
int32_t SelectionState(const IaeFormattedItem& Item, int32_t First, int32_t Last) {
    if (Item.GetNonEditItem())
        return 0;
    // First and Last are inclusive. Three characters at offset 5 span p = 5 to q = 7: selection
    // 4..9 gives 2, 6..9 gives 1 and 8..9 gives 0.
    const int32_t p = Item.GetOffsetInText(), q = p + static_cast<int32_t>(Item.GetText().size()) - 1;
    if (p >= First && q <= Last)
        return 2;
    // Full cover has already returned, so any overlap left has at least one end of the selection
    // inside the item.
    if ((First >= p && First <= q) || (Last >= p && Last <= q))
        return 1;
    return 0;
}

// Glyphs of the selected characters of a partly selected item.
std::vector<bool> SelectedGlyphs(const TaeFormatterItemData& D, int32_t First, int32_t Last) {
    std::vector<bool> sel(D.Glyphs.size(), false);
    const int32_t p = D.OffsetInText, chars = static_cast<int32_t>(D.Text.size());
    const bool rtl = D.ScriptAnalysis.RTL();
    const int32_t n = std::min<int32_t>(D.GlyphCount, static_cast<int32_t>(D.Glyphs.size()));
    // Here i counts the item's characters from 1. With p = 5 and a selection 6..7, i runs from 2
    // to 3; the bounds cut off whatever lies outside this item.
    for (int32_t i = std::max(First - p + 1, 1); i <= std::min(Last - p + 1, chars); ++i) {
        if (i - 1 >= static_cast<int32_t>(D.Clust.size()))
            break;
        const int32_t a = D.Clust[i - 1];
        // Glyphs of a character reach from its cluster value to the next character's. Left to
        // right that is [a, c), ending at n for the last character; right to left the values fall,
        // so it is (c, a], ending at -1. With Clust {0, 0, 2} and n = 3, character 1 marks
        // nothing, character 2 marks glyphs 0 and 1, and character 3 marks glyph 2.
        const int32_t c = i < static_cast<int32_t>(D.Clust.size()) && i < chars ? D.Clust[i] : (rtl ? -1 : n);
        for (int32_t g = 0; g < n; ++g)
            if (rtl ? (c < g && g <= a) : (a <= g && g < c))
                sel[g] = true;
    }
    return sel;
}

} // namespace

// Reverses ToAlpha, including its two special values 0 and 1: 0xFF3399FF becomes 0x00FF9933.
TColor AlphaColorToGDIColor(TAlphaColor C) noexcept {
    if (C == 0)
        return clNone;
    if (C == 1)
        return clDefault;
    return static_cast<TColor>(((C >> 16) & 0xFF) | (C & 0xFF00) | ((C & 0xFF) << 16));
}

TColor BlendGDIColor(TColor B, TColor C, int32_t A) noexcept {
    const TAlphaColor b = ToAlpha(B), c = ToAlpha(C);
    TAlphaColor r = 0;
    // The shift rounds down, so a rise can stop one short: with A = 255, 0 toward 255 gives 65025
    // >> 8 = 254, while 240 toward 0 gives 240 - 240 = 0. The alpha byte is mixed like the others,
    // then dropped by the conversion back.
    for (int shift = 0; shift < 32; shift += 8) {
        const int32_t bb = (b >> shift) & 0xFF, cc = (c >> shift) & 0xFF;
        r |= static_cast<TAlphaColor>((bb + ((A * (cc - bb)) >> 8)) & 0xFF) << shift;
    }
    return AlphaColorToGDIColor(r);
}

TaeRenderGDIBitmap::TaeRenderGDIBitmap() = default;

TaeRenderGDIBitmap::~TaeRenderGDIBitmap() {
    // Faces were opened from the library, so the map lets go of them before the library is
    // released.
    FFaces.clear();
    if (FFreeType)
        FT_Done_FreeType(static_cast<FT_Library>(FFreeType));
}

void TaeRenderGDIBitmap::SetRenderColors(const TaeRenderColors& C) {
    FRenderColors.SelectionFill = AlphaColorToGDIColor(C.SelectionFill);
    FRenderColors.SelectionForeground = AlphaColorToGDIColor(C.SelectionForeground);
    FRenderColors.MisspelledLine = AlphaColorToGDIColor(C.MisspelledLine);
    FRenderColors.BackgroundFill = AlphaColorToGDIColor(C.BackgroundFill);
    FRenderColors.TagFill = C.TagFill;
    FRenderColors.TagBorder = C.TagBorder;
    FRenderColors.TagFillSelected = C.TagFillSelected;
    FRenderColors.TagBorderSelected = C.TagBorderSelected;
    // Keeps RenderFormatterToCanvas from replacing these colours with its defaults.
    FRenderColorsSet = true;
}

// Returns the cached font for a family and style, opening it on first use. The map owns the
// result, so callers must not delete it. Size is not in the key because the caller sets it on the
// cairo context; bold italic Sans has the key "Sans|bi".
TaeRenderGDIBitmap::TFace* TaeRenderGDIBitmap::FaceFor(const TaeTextAttributes& A,
                                                       const std::u16string& Override) {
    const std::string family = KTStr::ToUTF8(Override.empty() ? A.GetFont() : Override);
    const std::string key = family + (A.IsBold() ? "|b" : "|") + (A.IsItalic() ? "i" : "");
    auto it = FFaces.find(key);
    if (it != FFaces.end())
        return it->second.get();
    auto face = std::make_unique<TFace>();
    if (!FFreeType) {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) == 0)
            FFreeType = lib;
    }
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, A.IsBold() ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, A.IsItalic() ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Both substitutions must precede FcFontMatch: they apply the configured aliases and fill in
    // the properties left unset here.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* file = nullptr;
    int index = 0;
    // The file string belongs to match, so the font has to be opened before match is destroyed
    // below. The index picks a face in a file that holds several and stays 0 if the pattern has
    // none.
    if (FFreeType && match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        if (FT_New_Face(static_cast<FT_Library>(FFreeType), reinterpret_cast<const char*>(file), index,
                        &face->Face) == 0) {
            face->Cairo = cairo_ft_font_face_create_for_ft_face(face->Face, 0);
            // Cairo may hold its font face past this renderer: the FreeType face and a counted
            // reference to the library go when cairo lets go.
            struct TOwned {
                FT_Face Face;
                FT_Library Library;
            };
            FT_Reference_Library(static_cast<FT_Library>(FFreeType));
            // Cairo recognises user data by the address of its key, so the key must outlive each
            // font face; hence static.
            static cairo_user_data_key_t OwnerKey;
            cairo_font_face_set_user_data(face->Cairo, &OwnerKey,
                                          new TOwned{face->Face, static_cast<FT_Library>(FFreeType)},
                                          [](void* P) {
                                              auto* owned = static_cast<TOwned*>(P);
                                              FT_Done_Face(owned->Face);
                                              FT_Done_Library(owned->Library);
                                              delete owned;
                                          });
        }
    }
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    // A failed lookup is stored too, with Cairo null. It is not repeated for each item, and
    // callers have to test Cairo before drawing glyphs.
    return FFaces.emplace(key, std::move(face)).first->second.get();
}

// Does nothing for an empty area, missing pixels or a format that is not four bytes per pixel.
// Only the overlap of Size and the bitmap is copied in and out.
void TaeRenderGDIBitmap::Render(const TktBitmapData& BitmapData, TaeTextFormatterWin& TextFormatter,
                                const TPoint& Size, const TPoint& Offset) {
    const int32_t w = std::min(Size.X, BitmapData.Width), h = std::min(Size.Y, BitmapData.Height);
    if (w <= 0 || h <= 0 || !BitmapData.Data || BitmapData.BytesPerPixel != 4)
        return;
    // The buffer is one column wider than Size and is reallocated only when Size changes. Pixels
    // outside the copied w by h part may be left from an earlier call, but they never reach the
    // caller.
    if (FBitmapWidth != Size.X + 1 || FBitmapHeight != Size.Y) {
        FBitmapWidth = Size.X + 1, FBitmapHeight = Size.Y;
        FBitmap.assign(size_t(FBitmapWidth) * FBitmapHeight * 4, 0);
    }
    const bool bgra = BitmapData.PixelFormat() == TPixelFormat::BGRA;
    const int32_t stride = FBitmapWidth * 4;
    // In and out through the work pixels (cairo's 24-bit form: B, G, R, unused in memory).
    auto copy = [&](bool In) {
        for (int32_t y = 0; y < h; ++y) {
            uint8_t* src = BitmapData.Data + static_cast<ptrdiff_t>(y) * BitmapData.Pitch;
            uint8_t* work = FBitmap.data() + static_cast<size_t>(y) * stride;
            for (int32_t x = 0; x < w; ++x, src += 4, work += 4) {
                if (In) {
                    work[0] = bgra ? src[0] : src[2], work[1] = src[1], work[2] = bgra ? src[2] : src[0];
                    work[3] = 255;
                } else {
                    // Only the three colour bytes go back, so the caller's alpha byte keeps its
                    // value.
                    src[0] = bgra ? work[0] : work[2], src[1] = work[1], src[2] = bgra ? work[2] : work[0];
                }
            }
        }
    };
    // Filled before the surface exists, so cairo does not have to be told that its pixels changed.
    // The surface only borrows FBitmap, which must not be resized until the surface is destroyed.
    copy(true);
    TWork work;
    work.Surface = cairo_image_surface_create_for_data(FBitmap.data(), CAIRO_FORMAT_RGB24, FBitmapWidth,
                                                       FBitmapHeight, stride);
    work.Cr = cairo_create(work.Surface);
    work.Size = Size;
    // Keeps drawing out of the extra column.
    cairo_rectangle(work.Cr, 0, 0, Size.X, Size.Y);
    cairo_clip(work.Cr);
    RenderFormatterToCanvas(work, TextFormatter, Offset);
    cairo_destroy(work.Cr);
    // Cairo may hold back drawing until a flush, so this has to come before the pixels are read in
    // copy(false).
    cairo_surface_flush(work.Surface);
    cairo_surface_destroy(work.Surface);
    copy(false);
}

// Walks the items once per layer instead of painting each item whole, so that a later item's
// background cannot cover an earlier item's glyphs. Positions are layout units rounded to pixels
// plus Offset.
void TaeRenderGDIBitmap::RenderFormatterToCanvas(TWork& W, TaeTextFormatterWin& F, const TPoint& Offset) {
    const auto& items = F.GetFormattedEditItems();
    if (!F.Formatted() || items.empty())
        return;
    cairo_t* cr = W.Cr;
    if (!FRenderColorsSet) {
        TaeRenderColors d{0xFF3399FFu, 0xFFFFFFFFu, 0xFFFF0000u, 0xFFF0F0F0u,
                          0xFFA0A0A0u, 0xFF3399FFu, 0xFFA0A0A0u, 0xFFFFFFFFu};
        SetRenderColors(d);
    }
    const TaeRenderGDIColors& colors = FRenderColors;
    // Lines that reach into the clip, and the last one above it.
    const auto& lines = F.Lines();
    int32_t firstLine = 0, lastLine = static_cast<int32_t>(lines.size()) - 1;
    // Both loops stop at the first line that fails the test, which relies on lines running from
    // top to bottom. With bottoms 20, 40 and 60 and Offset.Y = -45, the sums are -25, -5 and 15,
    // so firstLine is 1.
    for (int32_t i = 0; i < static_cast<int32_t>(lines.size()); ++i)
        if (lines[i].Bounds.Bottom + Offset.Y < 0)
            firstLine = i;
        else
            break;
    for (int32_t i = firstLine; i < static_cast<int32_t>(lines.size()); ++i)
        if (lines[i].Bounds.Top + Offset.Y < W.Size.Y)
            lastLine = i;
        else
            break;
    auto inRange = [&](const IaeFormattedItem& I) {
        return I.GetLineIndex() >= firstLine && I.GetLineIndex() <= lastLine;
    };
    // A last below 1 means that nothing is selected; each use of the range below checks this
    // first.
    int32_t first, last;
    F.GetSelectionCharsForRenderer(first, last);
    // Rounds before adding Offset, so scrolling by whole pixels moves items without changing the
    // distances between them.
    auto pos = [&](const TaeFormatterItemData& D) {
        return TPoint{RoundI(D.Left) + Offset.X, RoundI(D.Top) + Offset.Y};
    };
    // Text backgrounds.
    for (const auto& item : items) {
        const TaeFormatterItemData& d = *item->Data();
        if (!inRange(*item))
            continue;
        const TColor bg = d.RenderAttributes ? d.RenderAttributes->GetBGColor() : clNone;
        if (bg == clNone || item->GetInvisible())
            continue;
        const TPoint p = pos(d);
        FillRect(cr, {p.X, p.Y, p.X + RoundI(d.Width), p.Y + RoundI(d.Height)}, bg);
    }
    // Selection backgrounds.
    if (last >= 1)
        for (const auto& item : items) {
            const TaeFormatterItemData& d = *item->Data();
            // Tags are left out because they show selection through their own fill and border
            // colours.
            if (!inRange(*item) || item->GetInvisible() ||
                d.ImmutableType == TaeTextRunImmutableType::itTagText)
                continue;
            const int32_t s = SelectionState(*item, first, last);
            if (s == 0)
                continue;
            // The selection covers the full line height from LineTop, unlike the text background
            // above, which covers only the item's own box.
            TRect r{0, 0, RoundI(d.Width), RoundI(d.LinePixelHeight)};
            if (s == 1) {
                const std::vector<bool> sel = SelectedGlyphs(d, first, last);
                int32_t x = 0;
                bool any = false;
                // Adds up advances to find the span from the leftmost to the rightmost selected
                // glyph. With advances 10, 12 and 8 and only glyph 1 selected, the span is 10 to
                // 22. The any flag keeps the initial whole-item bounds out of the first min and
                // max.
                for (size_t g = 0; g < sel.size() && g < d.AdvanceWidths.size(); ++g) {
                    const int32_t next = x + d.AdvanceWidths[g];
                    if (sel[g]) {
                        r.Left = any ? std::min(r.Left, x) : x;
                        r.Right = any ? std::max(r.Right, next) : next;
                        any = true;
                    }
                    x = next;
                }
                if (!any)
                    continue;
            }
            const int32_t dx = RoundI(d.Left) + Offset.X, dy = RoundI(d.LineTop) + Offset.Y;
            // One pixel more on each side closes gaps that rounding can leave between neighbours.
            // The fill is opaque, so the overlap does not darken.
            FillRect(cr, {r.Left - 1 + dx, r.Top + dy, r.Right + 1 + dx, r.Bottom + dy},
                     colors.SelectionFill);
        }
    // Tag backgrounds: consecutive pieces of one tag on one line are one pill.
    for (size_t i = 0; i < items.size();) {
        const auto& item = items[i];
        const TaeFormatterItemData& d = *item->Data();
        if (item->GetInvisible() || d.NoRenderEndingWhitespace || d.EmptyParagraph ||
            d.ImmutableType != TaeTextRunImmutableType::itTagText) {
            ++i;
            continue;
        }
        TRectF r = item->GetLayoutBoundsPadded();
        bool visible = inRange(*item);
        size_t j = i + 1;
        // Pieces with the same GUID on the same line join into one rectangle; a tag that wraps
        // gets a separate pill on each line.
        while (j < items.size() && items[j]->GetImmutableGUID() == d.ImmutableGUID &&
               items[j]->GetLineIndex() == d.LineIndex) {
            const TRectF n = items[j]->GetLayoutBoundsPadded();
            r = {std::min(r.Left, n.Left), std::min(r.Top, n.Top), std::max(r.Right, n.Right),
                 std::max(r.Bottom, n.Bottom)};
            visible = visible || inRange(*items[j]);
            ++j;
        }
        // The last piece alone decides whether the pill looks selected, and it has to be selected
        // whole.
        const bool selected = last >= 1 && SelectionState(*items[j - 1], first, last) == 2;
        // Must happen before the continue below, or a hidden tag would be visited forever.
        i = j;
        const TRect p{RoundI(r.Left) + Offset.X, RoundI(r.Top) + Offset.Y, RoundI(r.Right) + Offset.X,
                      RoundI(r.Bottom) + Offset.Y + 1};
        if (!visible || p.Right <= p.Left || p.Bottom <= p.Top)
            continue;
        const double radius = (p.Height() / 3) * 1.0;
        // Starts a fresh subpath so that no line leads in from an earlier point. Cairo then joins
        // the four corner arcs with straight edges. A pill 18 pixels high gets a corner radius of
        // 6.
        cairo_new_sub_path(cr);
        cairo_arc(cr, p.Right - radius, p.Top + radius, radius, -M_PI / 2, 0);
        cairo_arc(cr, p.Right - radius, p.Bottom - radius, radius, 0, M_PI / 2);
        cairo_arc(cr, p.Left + radius, p.Bottom - radius, radius, M_PI / 2, M_PI);
        cairo_arc(cr, p.Left + radius, p.Top + radius, radius, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr);
        SetSourceAlpha(cr, selected ? colors.TagFillSelected : colors.TagFill);
        // Keeps the path, so the border follows the same outline as the fill.
        cairo_fill_preserve(cr);
        SetSourceAlpha(cr, selected ? colors.TagBorderSelected : colors.TagBorder);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    // Text.
    const double dpi = F.DPIHelper() ? F.DPIHelper()->GetDPI() : 96;
    for (const auto& item : items) {
        const TaeFormatterItemData& d = *item->Data();
        if (!inRange(*item) || item->GetInvisible() || d.NoRenderEndingWhitespace || d.EmptyParagraph ||
            !d.RenderAttributes)
            continue;
        // Text that shows only with the caret is drawn faintly in the active paragraph and not at
        // all elsewhere. At 63, a channel going from 240 to 0 becomes 240 - 60 = 180.
        const int32_t a =
            item->GetVisibleWithoutCaret() ? 255 : (d.ParagraphIndex == F.ActiveParaIndex() ? 63 : 0);
        if (a == 0)
            continue;
        const TaeTextAttributes& attrs = *d.RenderAttributes;
        const int32_t s = last >= 1 ? SelectionState(*item, first, last) : 0;
        TFace* face = FaceFor(attrs, d.OverrideFont);
        // Rounded to whole points, and once more after the reduction for raised or lowered text:
        // 12 becomes 7.8 and then 8. At 96 dpi a 12 point font is set to 16 pixels.
        int32_t points = RoundI(attrs.GetSize() * attrs.GetScaleFactor() * F.FontScale());
        if (attrs.IsSuperscript() || attrs.IsSubscript())
            points = RoundI(points * 65 / 100.0);
        const TPoint origin = pos(d);
        // LineBaseline counts from the top of the line, so the item's own drop within the line is
        // taken off. With LineTop 100, Top 104, LineBaseline 15 and no offset, this is 104 + 15 -
        // 4 = 115.
        const double baseline = origin.Y + d.LineBaseline - (d.Top - d.LineTop);
        if (face && face->Cairo) {
            cairo_set_font_face(cr, face->Cairo);
            cairo_set_font_size(cr, points * dpi / 72.0);
            const std::vector<bool> sel = s == 1 ? SelectedGlyphs(d, first, last) : std::vector<bool>();
            auto show = [&](TColor Colour, int32_t Which) { // 0 all, 1 unselected, 2 selected
                std::vector<cairo_glyph_t> glyphs;
                int32_t x = 0;
                const int32_t n = std::min<int32_t>(d.GlyphCount, static_cast<int32_t>(d.Glyphs.size()));
                for (int32_t g = 0; g < n; ++g) {
                    const bool isSel = g < static_cast<int32_t>(sel.size()) && sel[g];
                    const TaeGlyphOffset o = g < static_cast<int32_t>(d.GlyphOffsets.size())
                                                 ? d.GlyphOffsets[g]
                                                 : TaeGlyphOffset{};
                    // For Which 1 this keeps the unselected glyphs and for 2 the selected ones.
                    // The pen moves past skipped glyphs as well, so both passes put each glyph in
                    // the same place. A positive dv raises the glyph, since y grows downward.
                    if (Which == 0 || (Which == 2) == isSel)
                        glyphs.push_back({d.Glyphs[g], double(origin.X + x + o.du), baseline - o.dv});
                    x += g < static_cast<int32_t>(d.AdvanceWidths.size()) ? d.AdvanceWidths[g] : 0;
                }
                SetSource(cr, Colour);
                cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
            };
            if (s == 0)
                show(BlendGDIColor(colors.BackgroundFill, F.GetRunRenderTextColor(*item), a), 0);
            else if (s == 1) {
                show(BlendGDIColor(colors.BackgroundFill, attrs.GetColor(), a), 1);
                // Selected glyphs take the selection colour as it is, without the fading applied
                // to unselected text.
                show(colors.SelectionForeground, 2);
            } else {
                show(colors.SelectionForeground, 0);
            }
        }
        // Strike-through, then underline.
        const TPointF lo = item->GetLayoutOrigin();
        auto line = [&](float Position, float Size) {
            SetSource(cr, BlendGDIColor(colors.BackgroundFill, attrs.GetColor(), a));
            // At least one row, so thin lines do not vanish. With y = 50, a width of 3 covers rows
            // 49 to 51 and a width of 2 covers rows 49 and 50.
            const int32_t width = std::max(1, RoundI(Size));
            // A pen of that width centred on the line, on whole rows.
            const int32_t y = RoundI(lo.Y) + Offset.Y + RoundI(Position);
            cairo_rectangle(cr, RoundI(lo.X) + Offset.X, y - width / 2,
                            RoundI(item->GetLayoutBounds().Width()), width);
            cairo_fill(cr);
        };
        if (attrs.IsStrikethrough())
            line(item->StrikethroughPosition(), item->StrikethroughSize());
        if (attrs.IsUnderline())
            line(item->UnderscorePosition(), item->UnderscoreSize());
    }
    // Misspelling marks: a one-pixel zigzag along the baseline.
    if (colors.MisspelledLine != clNone)
        for (const auto& item : items) {
            const TaeFormatterItemData& d = *item->Data();
            if (!inRange(*item) || item->GetInvisible() || d.NoRenderEndingWhitespace ||
                !d.RenderAttributes || d.RenderAttributes->GetMisspelled() < 0)
                continue;
            // The right edge is rounded from Left + Width, so it meets a neighbour that starts at
            // that position without a gap or overlap.
            const int32_t x0 = RoundI(d.Left) + Offset.X, x1 = RoundI(d.Left + d.Width) + Offset.X;
            const int32_t y = RoundI(d.LineTop + d.LineBaseline) + Offset.Y;
            SetSource(cr, colors.MisspelledLine);
            // The row depends on the bitmap column, not on the distance from x0, so the zigzag
            // runs on unbroken into the next item. Columns 10 to 13 use rows y, y + 1, y, y + 1.
            // The squares gather in one path and are filled together.
            for (int32_t x = x0; x < x1; ++x) {
                cairo_rectangle(cr, x, y + (x & 1), 1, 1);
            }
            cairo_fill(cr);
        }
}
