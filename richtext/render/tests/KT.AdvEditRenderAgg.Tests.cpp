// The AGG text renderer over real laid-out text: placement of every layer on the pixel grid,
// cache reuse, the mask-area limit at scales above 1, and its errors.
#include "richtext/render/KT.AdvEditRenderAgg.h"

#include "base/core/KT.Services.h"
#include "richtext/fonts/KT.AdvEditFontFallback.h"
#include "richtext/format/KT.AdvEditScript.h"
#include "richtext/test/KT.PinnedFonts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// The pinned fonts with the shaping caches emptied of other fonts and the font tables started.
void UsePinnedFormatFonts() {
    // The static's initialiser runs the lambda once per process, at the first SetUp, so later
    // tests share the font tables and the shaping cache it prepared.
    static const bool done = [] {
        UsePinnedFonts();
        TaeShapingFont::ClearCache();
        KTServices::Exchange<TktFontLinkTable>(TktFontLinkTable::Build());
        KTServices::Exchange<TktAdvFontFallback>(NewFontFallback(u""));
        return true;
    }();
    (void)done;
}

// A zeroed 32-bit pixel buffer with rows packed tightly, so any alpha above 0 was put there by the
// renderer.
struct TImage {
    int32_t Width, Height;
    std::vector<uint8_t> Bytes;
    TImage(int32_t W, int32_t H) : Width(W), Height(H), Bytes(size_t(W) * H * 4, 0) {}
    // A view into Bytes, valid only while the image lives and Bytes is not resized. The format
    // only labels the bytes: At(x, y)[0] is red under RGBA and blue under BGRA.
    TktBitmapData Data(TPixelFormat F = TPixelFormat::RGBA) {
        return TktBitmapData(Bytes.data(), Width * 4, Width, Height, F);
    }
    const uint8_t* At(int32_t X, int32_t Y) const { return &Bytes[(size_t(Y) * Width + X) * 4]; }
    // Bounds of the pixels with alpha above 0.
    TRect Inked() const {
        // Starts inverted so that the first inked pixel sets all four sides: a lone pixel at (4,
        // 7) gives {4, 7, 5, 8}. An untouched image returns the inverted rectangle, which the
        // tests catch with IsEmptyRect.
        TRect r{Width, Height, 0, 0};
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x)
                if (At(x, y)[3])
                    r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1),
                         std::max(r.Bottom, y + 1)};
        return r;
    }
};

// Format lays text out into F and Draw renders F through R, so Format has to come first.
// GoogleTest builds a new fixture for each test, so scale, colours and cache settings do not carry
// over. Members are destroyed in reverse order: R goes before the Cache it may have been given.
class RenderAgg : public ::testing::Test {
protected:
    void SetUp() override { UsePinnedFormatFonts(); }

    // One run of text, formatted; Setup may change the run's attributes.
    // Centred in Width layout units.
    void Format(const std::u16string& Text, float Size,
                const std::function<void(TaeTextAttributes&)>& Setup = {}, float Width = 300) {
        // Each call starts from a new document and new attributes, so a test can format twice
        // without the first style leaking into the second.
        Doc = std::make_unique<TaeTextData>();
        Doc->Clear();
        TaeTextAttributes a;
        a.SetFont(u"DejaVu Sans");
        a.SetSize(Size);
        a.SetColor(clWhite);
        a.SetStrokeOff(); // the defaults stroke and shadow text
        a.SetShadowOff();
        // Runs after the defaults above, so a test can switch stroke or shadow back on.
        if (Setup)
            Setup(a);
        Doc->AppendText(Text, &a);
        Doc->AddWYSIWYGParagraphIfNeeded();
        F.Format(*Doc, Width);
    }

    TImage Draw(int32_t W, int32_t H, TPointF Origin = {0, 0}) {
        TImage img(W, H);
        R.Render(img.Data(), F, Origin, false, 0, true, false, false);
        return img;
    }

    std::unique_ptr<TaeTextData> Doc;
    TaeTextFormatterWin F;
    TaeRenderBitmapCache Cache;
    TaeRenderAgg R;
};

TEST_F(RenderAgg, TextLandsOnTheSameGridWhereverTheOriginMoves) {
    R.SetNonGlobalCache(&Cache);
    Format(u"Hello", 40);
    // The origin moves by whole pixels, so the sub-pixel position is the same in both images and
    // their alpha values must match exactly.
    const TImage a = Draw(300, 100), b = Draw(300, 100, {10, 5});
    const TRect ia = a.Inked();
    // Without ink the pixel loop below would compare nothing and pass.
    ASSERT_FALSE(IsEmptyRect(ia));
    EXPECT_EQ(b.Inked(), (TRect{ia.Left + 10, ia.Top + 5, ia.Right + 10, ia.Bottom + 5}));
    for (int32_t y = ia.Top; y < ia.Bottom; ++y)
        for (int32_t x = ia.Left; x < ia.Right; ++x)
            ASSERT_EQ(a.At(x, y)[3], b.At(x + 10, y + 5)[3]) << x << "," << y;
    // The text's raster bounds hold every inked pixel.
    const TRect rb = R.LastRasterBoundsTextOnly();
    // The renderer reports its latest drawing, which is b, so the ink bounds of a are moved by
    // (10, 5) before comparing.
    EXPECT_LE(rb.Left, ia.Left + 10);
    EXPECT_GE(rb.Right, ia.Right + 10);
    EXPECT_LE(rb.Top, ia.Top + 5);
    EXPECT_GE(rb.Bottom, ia.Bottom + 5);
}

TEST_F(RenderAgg, QuarterPixelPlacementSharesGlyphMasks) {
    R.SetNonGlobalCache(&Cache);
    Format(u"aaaa", 30);
    Draw(200, 60);
    // Counts after the first drawing are the baseline: the same text at the same origin must then
    // find its masks in the cache and add none.
    const int32_t glyphs = Cache.Masks_Fill_Glyph().Count(), runs = Cache.Masks_Fill_Run().Count();
    EXPECT_GE(glyphs, 1);
    EXPECT_LE(glyphs, 16); // one glyph in at most 16 sub-pixel placements
    EXPECT_EQ(runs, 1);
    const TImage again = Draw(200, 60);
    EXPECT_EQ(Cache.Masks_Fill_Glyph().Count(), glyphs);
    EXPECT_EQ(Cache.Masks_Fill_Run().Count(), runs);
    EXPECT_FALSE(IsEmptyRect(again.Inked()));
    Draw(200, 60, {0.25f, 0});
    EXPECT_EQ(Cache.Masks_Fill_Run().Count(), 2); // a new quarter pixel is a new run mask
}

TEST_F(RenderAgg, ColourGoesIntoTheDestinationsChannelOrder) {
    // The colour is $00BBGGRR, so 0x0000FF is red. The layout is as wide as the 80-pixel image,
    // which puts the letter in its middle.
    Format(
        u"I", 60, [](TaeTextAttributes& a) { a.SetColor(0x0000FF); }, 80); // red
    for (TPixelFormat f : {TPixelFormat::RGBA, TPixelFormat::BGRA}) {
        TImage img(80, 90);
        R.Render(img.Data(f), F, {0, 0}, false, 0, true, false, false);
        const TRect ink = img.Inked();
        const uint8_t* p = img.At((ink.Left + ink.Right) / 2, (ink.Top + ink.Bottom) / 2);
        EXPECT_EQ(p[3], 255);
        EXPECT_EQ(p[f == TPixelFormat::RGBA ? 0 : 2], 255);
        EXPECT_EQ(p[f == TPixelFormat::RGBA ? 2 : 0], 0);
    }
}

TEST_F(RenderAgg, OuterStrokeAndShadowReachBeyondTheText) {
    R.SetNonGlobalCache(&Cache);
    Format(u"Ho", 40, [](TaeTextAttributes& a) {
        a.SetStrokeOn();
        a.SetStrokeWidthFactor(0.1f);
        a.SetStrokeColor(0);
        a.SetStrokeAlpha(255);
        a.SetStrokePosition(TaeStrokePosition::spOutside);
    });
    Draw(300, 120, {20, 20});
    const TRect text = R.LastRasterBoundsTextOnly(), all = R.LastRasterBounds();
    // The stroke lies outside the outline, so the bounds of all layers must exceed those of the
    // text alone on both sides.
    EXPECT_LT(all.Left, text.Left);
    EXPECT_GT(all.Right, text.Right);
    EXPECT_EQ(Cache.Masks_Stroke_Run().Count(), 1);

    // Formatting anew turns the stroke off again, so only the shadow can widen the bounds this
    // time.
    Format(u"Ho", 40, [](TaeTextAttributes& a) {
        a.SetShadowOn();
        a.SetShadowColor(0);
        a.SetShadowAlpha(255);
        a.SetShadowRadiusFactor(0.05f);
        a.SetShadowOffsetFactor(0.2f);
        a.SetShadowAngle(315); // right and down
    });
    Draw(300, 120, {20, 20});
    const TRect t2 = R.LastRasterBoundsTextOnly(), s2 = R.LastRasterBounds();
    // Only the right and bottom sides are checked, since the shadow is cast that way.
    EXPECT_GT(s2.Right, t2.Right);
    EXPECT_GT(s2.Bottom, t2.Bottom);
    EXPECT_EQ(Cache.Masks_Run_Shadows().Count(), 1);
}

TEST_F(RenderAgg, TextBackgroundFillsTheItemsBounds) {
    Format(u"Wide", 40, [](TaeTextAttributes& a) { a.SetBGColor(0x00FF00); });
    const TImage img = Draw(300, 100);
    const TRectF b = F.GetAllFormattedItems()[0]->GetLayoutBounds();
    // Two pixels in from the corner of the item's bounds, away from their edge. The origin is (0,
    // 0), so layout positions serve as pixel positions.
    const uint8_t* p = img.At(int32_t(b.Left) + 2, int32_t(b.Top) + 2);
    EXPECT_EQ(p[1], 255);
    EXPECT_EQ(p[3], 255);
    // The far corner of the image lies outside the item and must stay transparent, which shows
    // that the fill is confined to the bounds.
    EXPECT_EQ(img.At(299, 99)[3], 0);
}

// The pixel area of an item grows with the square of the scale.
TEST(RenderAggArea, MaskAreaUsesTheSquareOfTheScale) {
    struct TCase {
        TRectF Bounds;
        double Scale;
        bool Exceeds;
    };
    // The cases pin the limit: 8100 x 8100 = 65,610,000 pixels still fits and 8100 x 8101 does
    // not. 5000 x 4000 at scale 2 covers 80,000,000 pixels and exceeds it, but would pass at
    // 40,000,000 if the scale counted once. 4050 x 4050 at scale 2 meets the limit exactly.
    const TCase cases[] = {
        {{0, 0, 100, 100}, 1, false},  {{0, 0, 8100, 8100}, 1, false}, {{0, 0, 8100, 8101}, 1, true},
        {{0, 0, 5000, 4000}, 2, true}, {{0, 0, 5000, 4000}, 1, false}, {{0, 0, 4050, 4050}, 2, false},
        {{0, 0, 4050, 4051}, 2, true}, {{0, 0, 3000, 3000}, 3, true},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ItemExceedsMaskArea(c.Bounds, c.Scale), c.Exceeds)
            << c.Bounds.Width() << "x" << c.Bounds.Height() << " at " << c.Scale;
}

TEST_F(RenderAgg, AnItemTooLargeForMasksIsFilledDirectly) {
    R.SetNonGlobalCache(&Cache);
    Format(u"WWW", 1200, {}, 8000);
    const TRectF b = F.GetAllFormattedItems()[0]->GetLayoutBounds();
    const double area = double(b.Width()) * b.Height();
    // These two guards make sure the font really gives an item between the two readings of the
    // scale; otherwise the test would prove nothing.
    ASSERT_LT(area * 3, MaxMaskedItemPixelArea); // not oversized when the scale counts once
    ASSERT_GT(area * 9, MaxMaskedItemPixelArea);
    R.SetScale(3);
    // Only a small window of the huge item is drawn. The origin cancels the item's scaled position
    // and then shifts by 300 and 1500 pixels, so that the window falls on ink.
    TImage img(200, 200);
    // The middle of the first W's left stroke, roughly.
    R.Render(img.Data(), F, {-b.Left * 3 - 300, -b.Top * 3 - 1500}, false, 0, true, false, false);
    EXPECT_TRUE(R.SkippedOversizedItems());
    // No run mask was stored, yet there is ink, so the item was painted without going through the
    // mask cache.
    EXPECT_EQ(Cache.Masks_Fill_Run().Count(), 0);
    EXPECT_FALSE(IsEmptyRect(img.Inked()));
}

TEST_F(RenderAgg, ErrorsAndLayerSwitches) {
    TImage img(10, 10);
    // Rendering a formatter that has never formatted a document must raise.
    TaeTextFormatterWin unformatted;
    EXPECT_THROW(R.Render(img.Data(), unformatted, {0, 0}, false, 0, true, false, false), Exception);
    Format(u"x", 20);
    TktBitmapData rgb = img.Data();
    rgb.SetPixelFormat(TPixelFormat::RGB);
    EXPECT_THROW(R.Render(rgb, F, {0, 0}, false, 0, true, false, false), Exception);
    // An empty destination must be accepted quietly; an exception here would fail the test.
    R.Render(TktBitmapData(img.Bytes.data(), 0, 0, 0, TPixelFormat::RGBA), F, {0, 0}, false, 0, true, false,
             false);
    // NaN is listed because it compares false with everything, so a plain check for Scale <= 0
    // would let it through.
    for (double scale : {0.0, -1.0, std::nan("")}) {
        R.SetScale(scale);
        R.Render(img.Data(), F, {0, 0}, false, 0, true, false, true); // draws nothing, raises nothing
    }
    R.SetScale(1);
    // One switch is turned off so that the check after the last Render can tell restored settings
    // from ones simply all turned on.
    R.SetLayerTagBackground(false);
    EXPECT_FALSE(R.LayerTagBackground());
    EXPECT_TRUE(R.GetLayer(1));
    EXPECT_TRUE(R.LayerShadows());
    R.Render(img.Data(), F, {0, 0}, false, 0, true, true, false);
    EXPECT_TRUE(R.LayerShadows()); // the drag image's switches are given back
    EXPECT_FALSE(R.LayerTagBackground());
}

TEST_F(RenderAgg, RenderFullToBitmapSizesTheBitmapToTheText) {
    Format(u"Hello", 40);
    const TaeRenderBoundsInfo info = R.GetRasterBoundsFast(F, {0, 0}, {});
    EXPECT_FALSE(IsEmptyRect(info.BitmapBounds));
    TktBitmap bmp;
    const TRect r = R.RenderFullToBitmap(bmp, {0, 0}, {}, F, 0);
    // The bounds computed without drawing must agree with those of the bitmap actually rendered.
    EXPECT_EQ(r, info.BitmapBounds);
    EXPECT_EQ(bmp.Width(), r.Width());
    EXPECT_EQ(bmp.Height(), r.Height());
    // The 40000-unit layout leaves room for a very long line; its bounds must stop at 8100 pixels
    // in width instead of following the text.
    Format(std::u16string(2000, u'M'), 20, {}, 40000);
    EXPECT_EQ(R.GetRasterBoundsFast(F, {0, 0}, {}).BitmapBounds.Width(), 8100);
}

} // namespace

namespace {

TEST_F(RenderAgg, SelectionImageHoldsTheSelectedTextOnly) {
    R.SetNonGlobalCache(&Cache);
    Format(u"One Two", 30, [](TaeTextAttributes& a) { a.SetBGColor(0x00FF00); });
    TRect bounds;
    // Without a selection there is no image, and the bounds passed in come back as an empty
    // rectangle.
    EXPECT_EQ(R.RenderSelectionToBitmap(F, false, bounds), nullptr);
    EXPECT_EQ(bounds, TRect{});
    F.SetSelectionCharsForRenderer(1, 3);
    // The caller owns the returned bitmap, so it goes straight into a unique_ptr.
    std::unique_ptr<TktBitmap> image(R.RenderSelectionToBitmap(F, false, bounds));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Width(), bounds.Width());
    EXPECT_EQ(image->Height(), bounds.Height());
    EXPECT_FALSE(R.HideSelection()); // given back
}

// A cache the process installs serves renderers that are given none.
TEST_F(RenderAgg, RenderersWithoutACacheUseTheInstalledOne) {
    // R has not been given a cache of its own in this test. The local shared_ptr keeps the cache
    // alive after it is uninstalled, so its count can still be read.
    auto global = std::make_shared<TaeRenderBitmapCache>();
    KTServices::Exchange<TaeRenderBitmapCache>(global);
    Format(u"abc", 20);
    Draw(100, 40);
    // Uninstalled before the check so that later tests do not draw into this cache.
    KTServices::Exchange<TaeRenderBitmapCache>(nullptr);
    EXPECT_GE(global->Masks_Fill_Run().Count(), 1);
}

} // namespace

namespace {

// With the selection styling the text, a partly selected item shows its selected glyphs in the
// selection text colour and the rest in its own, split at the selected range.
TEST_F(RenderAgg, PartlySelectedItemSplitsItsColoursAtTheRange) {
    Format(u"MMMM", 40, {}, 300);
    const auto& item = F.GetAllFormattedItems()[0];
    const int32_t first = item->GetOffsetInText();
    // The selection is given in text positions, and its end is inclusive: first to first + 1
    // covers two letters.
    F.SetSelectionCharsForRenderer(first, first + 1);
    R.SetSelectionStyleBackgroundOnly(false);
    R.SetUsePatternSelection(false);
    TaeRenderColors colours{};
    colours.SelectionFill = 0xFF000080;       // navy behind the selection
    colours.SelectionForeground = 0xFFFF0000; // red selected text
    R.SetRenderColors(colours);
    const TImage img = Draw(300, 100);
    std::vector<TaeGlyphXAdvance> adv;
    item->GetGlyphXAdvances(adv);
    // adv[2].X is counted from the item's left side, so the layout position is added to get a
    // place in the image.
    const float split = item->GetLayoutBounds().Left + adv[2].X; // between the second and third M
    int32_t redRight = 0, whiteLeft = 0, red = 0, white = 0;
    for (int32_t y = 0; y < img.Height; ++y)
        for (int32_t x = 0; x < img.Width; ++x) {
            const uint8_t* p = img.At(x, y);
            // Only pixels covered whole match these exact values; blended edges, the navy fill and
            // untouched pixels count as neither colour.
            const bool isRed = p[0] == 255 && p[1] == 0 && p[2] == 0, isWhite = p[0] == 255 && p[1] == 255;
            red += isRed, white += isWhite;
            // One pixel on each side of the split is tolerated, as a pixel there may straddle the
            // boundary.
            redRight += isRed && x > split + 1;
            whiteLeft += isWhite && x < split - 1;
        }
    // A minimum of each colour is required first, or the two zero checks would also pass on an
    // empty image.
    EXPECT_GT(red, 50);
    EXPECT_GT(white, 50);
    EXPECT_EQ(redRight, 0);
    EXPECT_EQ(whiteLeft, 0);
}

} // namespace
