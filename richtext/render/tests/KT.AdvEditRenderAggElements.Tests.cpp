// The run masks of the render elements: strokes against the fill they border, shadows, masks of
// runs that begin with a space, and the items a clipped job collects.
#include "richtext/render/KT.AdvEditRenderAggElements.h"

#include "base/core/KT.Services.h"
#include "graphics/helpers/KT.DPIHelper.h"
#include "richtext/fonts/KT.AdvEditFontFallback.h"
#include "richtext/format/KT.AdvEditScript.h"
#include "richtext/test/KT.PinnedFonts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Lays out a short text, builds a render job over a 200 by 200 RGBA buffer, asks for the masks of
// its runs and compares them byte by byte or by their bounds. The fixture's Format must run first
// in a test, since it creates the job and the elements object that the checks read. MaskAt then
// samples masks at the same run pixel positions, so a stroke or shadow can be held against the
// fill it belongs to. The fonts are pinned once per process, through a function-local static.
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

// Byte of a mask at a point of run pixel space; 0 outside it.
uint8_t MaskAt(const PaeCachedBitmap& M, int32_t X, int32_t Y) {
    // The first byte of the bitmap stands for the top left corner of the bounds, which may be
    // negative: with Left at -2, X = 0 reads column 2.
    const TRect b = M->GetPathBounds();
    const TktBitmapData d = M->GetBitmapData();
    if (X < b.Left || Y < b.Top || X >= b.Left + d.Width || Y >= b.Top + d.Height)
        return 0;
    return d.Data[(Y - b.Top) * d.Pitch + (X - b.Left)];
}

// Members are destroyed in reverse order of declaration, so Elements goes before the Job it was
// built on, and the Job before the cache, the formatter and the pixels it was given. Keep that
// order when adding fields.
class RenderElements : public ::testing::Test {
protected:
    void SetUp() override { UsePinnedFormatFonts(); }

    // Setup runs after the defaults and so can override each of them. Stroke and shadow are
    // switched off first, so a test sees only the effects it turns on itself.
    void Format(const std::u16string& Text, const std::function<void(TaeTextAttributes&)>& Setup) {
        Doc = std::make_unique<TaeTextData>();
        Doc->Clear();
        TaeTextAttributes a;
        a.SetFont(u"DejaVu Sans");
        a.SetSize(60);
        a.SetStrokeOff();
        a.SetShadowOff();
        Setup(a);
        Doc->AppendText(Text, &a);
        Doc->AddWYSIWYGParagraphIfNeeded();
        Doc->Paragraph(0).ParagraphAttributes().SetAlignment(TaeParagraphAlignment::aepaLeft);
        F.Format(*Doc, 600.0f);
        // The pitch of 800 is 200 pixels of 4 bytes, and must change together with the size of
        // Pixels.
        Job = std::make_unique<TaeRenderJob>(F, 1.0, TPointF{0, 0}, false, DPI, Cache,
                                             TktBitmapData(Pixels.data(), 800, 200, 200, TPixelFormat::RGBA),
                                             false, false, TaeRenderColors{});
        Elements = std::make_unique<TaeRenderAggElements>(*Job);
    }
    // The index is not checked: Format must have produced at least one item.
    IaeFormattedItemVectorAGG& Item() { return *Job->Items()[0]; }
    // The casts cut the layout bounds toward zero, so the line box is in whole pixels.
    TRect Line() {
        const TRectF b = Item().GetLayoutBounds();
        return {int32_t(b.Left), int32_t(b.Top), int32_t(b.Right), int32_t(b.Bottom)};
    }

    std::vector<uint8_t> Pixels = std::vector<uint8_t>(200 * 200 * 4);
    PktDPIHelper DPI = std::make_shared<TktDPIHelper>();
    std::unique_ptr<TaeTextData> Doc;
    TaeTextFormatterWin F;
    TaeRenderBitmapCache Cache;
    std::unique_ptr<TaeRenderJob> Job;
    std::unique_ptr<TaeRenderAggElements> Elements;
};

// The settings are captured by value because the returned lambda outlives this function's
// parameters.
auto Stroked(TaeStrokePosition Pos, uint8_t TextAlpha) {
    return [=](TaeTextAttributes& a) {
        a.SetStrokeOn();
        a.SetStrokeWidthFactor(0.06f);
        a.SetStrokeAlpha(255);
        a.SetStrokePosition(Pos);
        a.SetAlpha(TextAlpha);
    };
}

TEST_F(RenderElements, InsideStrokeStaysInsideTheGlyphs) {
    Format(u"O", Stroked(TaeStrokePosition::spInside, 255));
    const PaeCachedBitmap fill = Elements->GetElement_Mask_RunTextFill(Item(), {0, 0}, Line());
    const PaeCachedBitmap stroke = Elements->GetElement_Mask_RunStroke(Item(), {0, 0}, Line());
    ASSERT_FALSE(stroke->GetIsEmpty());
    int32_t inked = 0;
    const TRect b = stroke->GetPathBounds();
    for (int32_t y = b.Top; y < b.Bottom; ++y)
        for (int32_t x = b.Left; x < b.Right; ++x) {
            // Comparing coverage rather than inked or not also holds the partly covered edge
            // pixels to the rule: the stroke may not be denser than the fill there.
            ASSERT_LE(MaskAt(stroke, x, y), MaskAt(fill, x, y)) << x << "," << y;
            inked += MaskAt(stroke, x, y) > 0;
        }
    // Without a minimum of inked pixels, a stroke mask of zeros would pass the loop above.
    EXPECT_GT(inked, 50);
}

TEST_F(RenderElements, OuterStrokeKeepsItsInnerHalfOnlyUnderOpaqueText) {
    for (uint8_t alpha : {uint8_t(255), uint8_t(128)}) {
        Format(u"O", Stroked(TaeStrokePosition::spOutside, alpha));
        const PaeCachedBitmap fill = Elements->GetElement_Mask_RunTextFill(Item(), {0, 0}, Line());
        const PaeCachedBitmap stroke = Elements->GetElement_Mask_RunStroke(Item(), {0, 0}, Line());
        int32_t underText = 0, outside = 0;
        const TRect b = stroke->GetPathBounds();
        for (int32_t y = b.Top; y < b.Bottom; ++y)
            for (int32_t x = b.Left; x < b.Right; ++x) {
                // Only pixels the fill covers fully or not at all are counted. The partly covered
                // ones along the outline belong to both sides and would blur the result.
                if (MaskAt(fill, x, y) == 255)
                    underText += MaskAt(stroke, x, y) > 0;
                else if (MaskAt(fill, x, y) == 0)
                    outside += MaskAt(stroke, x, y) == 255;
            }
        EXPECT_GT(outside, 50) << int(alpha);
        if (alpha == 255)
            EXPECT_GT(underText, 50); // the text covers it
        else
            EXPECT_EQ(underText, 0); // the text is cut out of the stroke
    }
}

TEST_F(RenderElements, ShadowRadiusIsCutAndZeroLeavesTheShadowSharp) {
    Format(u"I", [](TaeTextAttributes& a) {
        a.SetShadowOn();
        a.SetShadowAlpha(255);
        a.SetShadowRadiusFactor(100.0f);
    });
    // A factor of 100 asks for a far larger blur than is allowed, and the scaled radius stops at
    // 254.
    EXPECT_EQ(TShadowDetails::Create(*Item().GetRenderAttributes(), *DPI, 1.0).ScaledBlurRadius, 254);

    Format(u"I", [](TaeTextAttributes& a) {
        a.SetShadowOn();
        a.SetShadowAlpha(255);
        a.SetShadowRadiusFactor(0);
        a.SetAlpha(127);
    });
    const PaeCachedBitmap fill = Elements->GetElement_Mask_RunTextFill(Item(), {0, 0}, Line());
    const PaeCachedBitmap shadow = Elements->GetElement_Mask_Shadow(Item(), {0, 0}, Line());
    // A blur would need room around the glyph, so equal bounds show that a radius of 0 adds no
    // margin.
    EXPECT_EQ(shadow->GetPathBounds(), fill->GetPathBounds());
    const TRect b = fill->GetPathBounds();
    // The text's alpha of 127 thins the shadow although the shadow's own alpha is 255. The factor
    // is 127 + 1 over 256: full coverage 255 gives 32640 >> 8 = 127, and coverage 1 gives 0.
    for (int32_t y = b.Top; y < b.Bottom; ++y)
        for (int32_t x = b.Left; x < b.Right; ++x)
            ASSERT_EQ(MaskAt(shadow, x, y), (128 * MaskAt(fill, x, y)) >> 8) << x << "," << y;
}

// Glyphs without outlines (spaces) add nothing: a run's mask is the union of its inked glyphs,
// and a run of spaces alone has an empty mask.
TEST_F(RenderElements, ARunMaskCoversItsInkedGlyphsOnly) {
    // Spaces stand at the start, doubled in the middle and at the end, so blank glyphs turn up in
    // different places.
    Format(u" il  l ", [](TaeTextAttributes&) {});
    int32_t blanks = 0;
    for (const auto& item : Job->Items()) {
        const TRectF lb = item->GetLayoutBounds();
        const TPointF o = item->GetLayoutOrigin();
        const TRect line{int32_t(lb.Left), int32_t(lb.Top), int32_t(lb.Right), int32_t(lb.Bottom)};
        TPointF itemPixel, itemSub;
        // Only the fraction goes into the mask. The whole pixels in itemPixel are left out, which
        // keeps the expected bounds below in run pixel space.
        TaeRenderAggElements::SubPixelAdjust(o, itemPixel, itemSub);
        const PaeCachedBitmap run = Elements->GetElement_Mask_RunTextFill(*item, itemSub, line);
        const TAggPathList* paths = nullptr;
        std::vector<TPointF> at;
        item->GetGlyphPathsAgg(paths, at);
        TRect expected{};
        bool any = false;
        for (size_t g = 0; g < paths->size(); ++g) {
            if ((*paths)[g]->total_vertices() == 0) {
                ++blanks;
                // A blank glyph must not reach the union, where even an empty rectangle would
                // stretch the expected bounds.
                continue;
            }
            TPointF pixel, sub;
            // The split is made on the sum, as two fractions can carry into a whole pixel: 3.5 +
            // 0.75 is 4.25, so pixel 4 and fraction 0.25.
            TaeRenderAggElements::SubPixelAdjust({at[g].X + itemSub.X, at[g].Y + itemSub.Y}, pixel, sub);
            const TRect r = PathPixelBounds(*(*paths)[g], sub, 0, 1);
            const TRect m{r.Left + int32_t(pixel.X), r.Top + int32_t(pixel.Y), r.Right + int32_t(pixel.X),
                          r.Bottom + int32_t(pixel.Y)};
            // The first inked glyph replaces the rectangle instead of joining it, since the zero
            // rectangle it starts as would pull the point (0, 0) into the union.
            expected = !any ? m
                            : TRect{std::min(expected.Left, m.Left), std::min(expected.Top, m.Top),
                                    std::max(expected.Right, m.Right), std::max(expected.Bottom, m.Bottom)};
            any = true;
        }
        EXPECT_EQ(run->GetIsEmpty(), !any);
        if (any) {
            EXPECT_EQ(run->GetPathBounds(), expected);
        }
    }
    // Makes sure the branch for blank glyphs was really taken.
    EXPECT_GE(blanks, 1);
}

TEST_F(RenderElements, EarlyClipCollectsTheItemsNearTheDestination) {
    // The thirty line separators push the last words far under the visible area, so there is
    // something for the clip to drop.
    Format(u"top\u2029" + std::u16string(30, u'\u2028') + u"far below",
           [](TaeTextAttributes& a) { a.SetSize(12); });
    const size_t all = Job->Items().size();
    // Origin (100, 50) given at scale 2: the destination shows layout (-50, -25) to (50, 25).
    TaeRenderJob clipped(F, 2.0, {100, 50}, true, DPI, Cache,
                         TktBitmapData(Pixels.data(), 800, 200, 200, TPixelFormat::RGBA), true, false, {});
    // Guards against a clip that passes the next check by dropping everything.
    ASSERT_GE(clipped.Items().size(), 1u);
    EXPECT_LT(clipped.Items().size(), all);
    // The limit of 105 is looser than the visible bottom edge at 25, so items somewhat outside the
    // destination may still be collected.
    for (const auto& item : clipped.Items())
        EXPECT_LT(item->GetLayoutBounds().Top, 100.f + 5);
}

TEST(RenderElementsGrid, SubPixelPlacementsAreQuarterPixelsTowardZero) {
    struct TCase {
        TPointF In, Pixel, Sub;
    };
    // Fractions are cut to quarters, not rounded: 5.9 becomes 5 and 0.75. Negative values go
    // toward zero as well, so -10.3 becomes -10 and -0.25 rather than -11 and 0.75.
    const TCase cases[] = {
        {{10.3f, 5.9f}, {10, 5}, {0.25f, 0.75f}},
        {{-10.3f, -0.1f}, {-10, 0}, {-0.25f, 0}},
        {{3.0f, 7.5f}, {3, 7}, {0, 0.5f}},
    };
    for (const TCase& c : cases) {
        TPointF pixel, sub;
        TaeRenderAggElements::SubPixelAdjust(c.In, pixel, sub);
        EXPECT_EQ(pixel, c.Pixel) << c.In.X << "," << c.In.Y;
        EXPECT_EQ(sub, c.Sub) << c.In.X << "," << c.In.Y;
    }
}

} // namespace

namespace {

// An underline that runs on into the next item is open at the joint: its band reaches the mask's
// edge there, where the next item's band goes on.
TEST_F(RenderElements, ContinuedUnderlineRunsToTheJoint) {
    Format(u"ab cd", [](TaeTextAttributes& a) { a.SetUnderlineOn(); });
    ASSERT_GE(Job->Items().size(), 2u);
    IaeFormattedItemVectorAGG& first = *Job->Items()[0];
    ASSERT_TRUE(first.GetStartsDrawLineStyle());
    // The test means something only if the underline starts in this item and does not end there;
    // otherwise there is no open joint to look at.
    ASSERT_FALSE(first.GetEndsDrawLineStyle());
    const TRectF lb = first.GetLayoutBounds();
    // The box starts at 0 because the mask is in run pixel space, and the width is rounded up so
    // that a partly covered last column counts: 70.2 gives 71 columns, the last being 70.
    const TRect line{0, int32_t(lb.Top), int32_t(std::ceil(lb.Width())), int32_t(lb.Bottom)};
    const PaeCachedBitmap m = Elements->GetElement_Mask_RunTextFill(first, {0, 0}, line);
    const int32_t y = int32_t(first.UnderscorePosition());
    const TRect b = m->GetPathBounds();
    EXPECT_EQ(MaskAt(m, line.Right - 1, y), 255);
    // The band may pass the joint by two columns at most, so it does not run deep into the next
    // item.
    EXPECT_LE(b.Right, line.Right + 2);
    EXPECT_EQ(MaskAt(m, b.Left + 1, y), 255);
}

} // namespace
