// The platform-mode renderer: colour conversions and the placement of its layers on the pixel grid.
#include "richtext/render/KT.AdvEditRenderGDI.h"

#include "base/core/KT.Services.h"
#include "richtext/fonts/KT.AdvEditFontFallback.h"
#include "richtext/format/KT.AdvEditScript.h"
#include "richtext/test/KT.PinnedFonts.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Checks colour conversions by value, then draws formatted text on a white 400 by 120 bitmap and
// reads the pixels back. Format lays out the text and Draw renders it, in that order; Draw whitens
// the bitmap first, so results of successive draws do not mix. Expected positions come from the
// formatter's item data, rounded to whole pixels in the tests, which ties the drawn layers to the
// layout.
void UsePinnedFormatFonts() {
    static const bool done = [] {
        UsePinnedFonts();
        TaeShapingFont::ClearCache();
        KTServices::Exchange<TktFontLinkTable>(TktFontLinkTable::Build());
        KTServices::Exchange<TktAdvFontFallback>(NewFontFallback(u""));
        return true;
    }();
    (void)done;
}

TEST(RenderGDIColors, ConversionsAndBlend) {
    // The values 0 and 1 are special and map to clNone and clDefault. Other colours lose their
    // alpha and swap red and blue, so 0x80112233 becomes 0x332211.
    EXPECT_EQ(AlphaColorToGDIColor(0), clNone);
    EXPECT_EQ(AlphaColorToGDIColor(1), clDefault);
    EXPECT_EQ(AlphaColorToGDIColor(0x80112233), 0x332211);
    // The weight runs to 256, not 255, so that 256 gives the second colour exactly. With 63, red
    // is 255 * 63 / 256 = 62.75, cut to 62 or 0x3E.
    EXPECT_EQ(BlendGDIColor(0xFFFFFF, 0x000000, 0), 0xFFFFFF);
    EXPECT_EQ(BlendGDIColor(0xFFFFFF, 0x000000, 256), 0x000000);
    EXPECT_EQ(BlendGDIColor(0x000000, 0x0000FF, 63), 0x00003E); // red 63/256 of the way
    TaeRenderGDIBitmap r;
    r.SetRenderColors({0, 1, 0xFFFF0000, 0x11223344, 0, 0, 0, 0xFF00FF00});
    EXPECT_EQ(r.RenderColors().SelectionFill, clNone);
    EXPECT_EQ(r.RenderColors().SelectionForeground, clDefault);
    EXPECT_EQ(r.RenderColors().MisspelledLine, 0x0000FF);
    // The tag fill keeps its alpha and byte order, unlike the colours around it, which are
    // converted.
    EXPECT_EQ(r.RenderColors().TagFill, 0x11223344u);
    EXPECT_EQ(r.RenderColors().BackgroundFill, 0x00FF00);
}

class RenderGDI : public ::testing::Test {
protected:
    void SetUp() override { UsePinnedFormatFonts(); }

    void Format(const std::u16string& Text, const std::function<void(TaeTextAttributes&)>& Setup = {}) {
        Doc = std::make_unique<TaeTextData>();
        Doc->Clear();
        TaeTextAttributes a;
        a.SetFont(u"DejaVu Sans");
        a.SetSize(30);
        a.SetColor(0x000000);
        // Calling an empty std::function throws, and Setup is empty by default.
        if (Setup)
            Setup(a);
        Doc->AppendText(Text, &a);
        Doc->AddWYSIWYGParagraphIfNeeded();
        Doc->Paragraph(0).ParagraphAttributes().SetAlignment(TaeParagraphAlignment::aepaLeft);
        F.Format(*Doc, 400.0f);
    }

    // White pixels, drawn on at Offset.
    void Draw(TPoint Offset = {0, 0}) {
        Pixels.assign(size_t(W) * H * 4, 255);
        // Selection is blue and misspelling red, colours that black text on white does not
        // contain, so the tests can recognise each layer by its pixels.
        R.SetRenderColors({0xFF0000FF, 0xFFFFFFFF, 0xFFFF0000, 0, 0, 0, 0, 0xFFFFFFFF});
        R.Render(TktBitmapData(Pixels.data(), W * 4, W, H, TPixelFormat::RGBA), F, {W, H}, Offset);
    }
    // There is no range check: X must lie in 0 to 399 and Y in 0 to 119.
    const uint8_t* At(int32_t X, int32_t Y) const { return &Pixels[(size_t(Y) * W + X) * 4]; }
    // The parameter R hides the renderer member of the same name. Alpha is not compared.
    bool Is(int32_t X, int32_t Y, uint8_t R, uint8_t G, uint8_t B) const {
        const uint8_t* p = At(X, Y);
        return p[0] == R && p[1] == G && p[2] == B;
    }
    // Bounds of the pixels that are not white.
    TRect Inked() const {
        // Starts inside out, so a blank bitmap returns Left greater than Right. Right and Bottom
        // are exclusive, hence the + 1 below.
        TRect r{W, H, 0, 0};
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                if (!Is(x, y, 255, 255, 255))
                    r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1),
                         std::max(r.Bottom, y + 1)};
        return r;
    }
    const TaeFormatterItemData& Item0() { return *F.GetFormattedEditItems()[0]->Data(); }

    static constexpr int32_t W = 400, H = 120;
    std::unique_ptr<TaeTextData> Doc;
    TaeTextFormatterWin F;
    TaeRenderGDIBitmap R;
    std::vector<uint8_t> Pixels;
};

TEST_F(RenderGDI, TextLiesInItsItemAndMovesWithTheOffset) {
    Format(u"Hello");
    Draw();
    const TRect a = Inked();
    const TaeFormatterItemData& d = Item0();
    ASSERT_LT(a.Left, a.Right);
    // The small margins leave room for glyph edges that spill slightly over the item's box.
    EXPECT_GE(a.Left, int32_t(d.Left) - 1);
    EXPECT_LE(a.Right, int32_t(d.Left + d.Width) + 2);
    EXPECT_GE(a.Top, int32_t(d.LineTop));
    EXPECT_LE(a.Bottom, int32_t(d.LineTop + d.LinePixelHeight) + 1);
    Draw({7, 11});
    // A whole-pixel offset must move the ink without changing its shape, so the bounds match
    // exactly.
    EXPECT_EQ(Inked(), (TRect{a.Left + 7, a.Top + 11, a.Right + 7, a.Bottom + 11}));
}

TEST_F(RenderGDI, BackgroundFillsTheItemRectangleExactly) {
    Format(u"Wide", [](TaeTextAttributes& a) { a.SetBGColor(0x00FF00); });
    Draw({5, 5});
    const TaeFormatterItemData& d = Item0();
    const int32_t l = int32_t(std::nearbyint(d.Left)) + 5, t = int32_t(std::nearbyint(d.Top)) + 5;
    // Position and size are rounded separately. With Left 10.4 and Width 20.4 the right edge is 10
    // + 20 = 30, while rounding the sum 30.8 would give 31.
    const int32_t r = l + int32_t(std::nearbyint(d.Width)), b = t + int32_t(std::nearbyint(d.Height));
    EXPECT_TRUE(Is(l, t, 0, 255, 0));
    EXPECT_TRUE(Is(r - 1, b - 1, 0, 255, 0));
    EXPECT_TRUE(Is(l - 1, t, 255, 255, 255));
    EXPECT_TRUE(Is(l, b, 255, 255, 255));
}

TEST_F(RenderGDI, SelectionCoversTheSelectedGlyphsPlusAPixelEachSide) {
    Format(u"MMMM");
    const TaeFormatterItemData& d = Item0();
    F.SetSelectionCharsForRenderer(d.OffsetInText + 1, d.OffsetInText + 2); // the middle two
    Draw();
    const int32_t left = int32_t(std::nearbyint(d.Left)), top = int32_t(std::nearbyint(d.LineTop));
    const int32_t a0 = d.AdvanceWidths[0], a1 = d.AdvanceWidths[1], a2 = d.AdvanceWidths[2];
    // With advances of 26 the rectangle runs from left + 25 to left + 79: 52 columns of glyphs and
    // one more on each side.
    const int32_t x1 = left + a0 - 1, x2 = left + a0 + a1 + a2 + 1; // selection rectangle
    int32_t blue = 0;
    for (int32_t x = 0; x < W; ++x)
        blue += Is(x, top, 0, 0, 255);
    // An exact count also rules out gaps in the fill and stray blue elsewhere in the row.
    EXPECT_EQ(blue, x2 - x1);
    EXPECT_TRUE(Is(x1, top, 0, 0, 255));
    EXPECT_TRUE(Is(x2 - 1, top, 0, 0, 255));
    EXPECT_FALSE(Is(x1 - 1, top, 0, 0, 255));
    EXPECT_FALSE(Is(x2, top, 0, 0, 255));
}

TEST_F(RenderGDI, UnderlineSitsOnItsLine) {
    Format(u"Word", [](TaeTextAttributes& a) { a.SetUnderlineOn(); });
    Draw();
    const auto& item = F.GetFormattedEditItems()[0];
    const TaeFormatterItemData& d = *item->Data();
    // A pen of the underline's size centred on its position below the origin, in the text colour.
    const int32_t size = std::max(1, int32_t(std::nearbyint(item->UnderscoreSize())));
    // Origin and position are rounded separately, and half the size is an integer division: a size
    // of 3 starts one row above the centre, and so does a size of 2.
    const int32_t y = int32_t(std::nearbyint(item->GetLayoutOrigin().Y)) +
                      int32_t(std::nearbyint(item->UnderscorePosition())) - size / 2;
    for (int32_t row = y; row < y + size; ++row) {
        int32_t black = 0;
        // The outermost columns are skipped, as the item's ends may fall between pixels. From Left
        // 0 and Width 80.6, columns 1 to 78 are counted, 78 in all.
        for (int32_t x = int32_t(d.Left) + 1; x < int32_t(d.Left + d.Width) - 1; ++x)
            black += Is(x, row, 0, 0, 0);
        EXPECT_EQ(black, int32_t(d.Left + d.Width) - 1 - int32_t(d.Left) - 1) << row;
    }
}

TEST_F(RenderGDI, MisspellingMarksZigzagAlongTheBaseline) {
    Format(u"Word", [](TaeTextAttributes& a) { a.SetMisspelled(0); });
    Draw();
    const TaeFormatterItemData& d = Item0();
    // One red pixel a column, on the baseline or one below, by the column's parity.
    const int32_t base = int32_t(std::nearbyint(d.LineTop + d.LineBaseline));
    const int32_t x0 = int32_t(std::nearbyint(d.Left)), x1 = int32_t(std::nearbyint(d.Left + d.Width));
    // Parity comes from the bitmap column, not from the distance to the item's start: column 10 is
    // marked on the baseline and column 11 one row below, wherever the word begins.
    for (int32_t x = x0; x < x1; ++x) {
        EXPECT_TRUE(Is(x, base + (x & 1), 255, 0, 0)) << x;
        EXPECT_FALSE(Is(x, base + 1 - (x & 1), 255, 0, 0)) << x;
    }
    // The right end is exclusive, so the zigzag stops before column x1.
    EXPECT_FALSE(Is(x1, base + (x1 & 1), 255, 0, 0));
}

} // namespace
