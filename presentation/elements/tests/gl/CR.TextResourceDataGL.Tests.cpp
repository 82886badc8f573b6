#include "base/test/KT.ServiceScope.h"
#include "graphics/gl/tests/KT.GLTestSupport.h"
#include "graphics/helpers/KT.DPIHelper.h"
#include "presentation/elements/CR.ElementHost.h"
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/elements/CR.GarbageCollector.h"
#include "presentation/elements/CR.ShowResources.h"
#include "presentation/elements/CR.SlideElements.h"
#include "presentation/elements/CR.TextResourceData.h"
#include "richtext/test/KT.PinnedFonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t Width = 160, Height = 80;

// A shown slide filling the GL target; the text is laid out in its pixels at 96 DPI.
struct THost : IktElementHost, IktShowResourceDataHost {
    THost() : List(this) { DPI->SetOutputSize({0, 0, Width, Height}); }
    int32_t ResourceDataVolume(TktShowResourceData&) override { return 0; }
    void ResourceDataChanged(TktShowResourceData&, uint32_t) override {}
    void ResourceDataReady(TktShowResourceData&) override {}
    IktShowResourceDataHost* ShowController() override { return this; }
    TktShowResourceDataList* ResourceDataList() override { return &List; }
    std::shared_ptr<IktContext> Context() override { return FContext; }
    bool HasRenderer() override { return true; }
    void LockShowController() override {}
    void UnLockShowController() override {}
    TktVectorRectF SlideScreenRect() override { return TktVectorRectF::Create(TPointF{0, 0}, Width, Height); }
    std::shared_ptr<IktDPIHelper> DPIHelper() override { return DPI; }

    TktShowResourceDataList List;
    std::shared_ptr<IktContext> FContext;
    std::shared_ptr<TktDPIHelper> DPI = std::make_shared<TktDPIHelper>();
};

// Where the white text landed: the bounds of the pixels bright enough to be it.
struct TInk {
    int Count = 0;
    int32_t Left = INT32_MAX, Top = INT32_MAX, Right = INT32_MIN, Bottom = INT32_MIN;
};

TInk InkOf(const std::vector<TAlphaColor>& Pixels) {
    TInk ink;
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            const TAlphaColor c = Pixels[static_cast<size_t>(y) * Width + x];
            if (std::min({(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF}) <= 160)
                continue;
            ++ink.Count;
            ink.Left = std::min(ink.Left, x), ink.Right = std::max(ink.Right, x + 1);
            ink.Top = std::min(ink.Top, y), ink.Bottom = std::max(ink.Bottom, y + 1);
        }
    return ink;
}

struct TFixture {
    TServiceScope<TktGarbageCollector> NoCollector{nullptr};
    TGLTarget Target{Width, Height};
    THost Host;
    TktSlideElementList List{nullptr};
    TktSlideElement* Element = nullptr;

    // A text element at (20, 20), 80 x 40, top aligned, no margins.
    TFixture() {
        UsePinnedFonts();
        Host.FContext = Target.Context;
        List.SetHost(&Host);
        Element = List.CreateElement(TktSlideElementType::etText);
        Element->SetPositionLow({0.125f, 0.25f, 0.5f, 0.5f});
        Element->SetVertTextAlignment(TktElementVertAlignment::evaTop);
        Element->SetForegroundResource(std::make_unique<TktTextResource>(u"T"));
        SetText(u"Grace");
    }
    ~TFixture() {
        if (Target.Ok)
            Target.Context->EndScene();
    }
    TktTextResource& Text() { return static_cast<TktTextResource&>(*Element->ForegroundResource()); }
    void SetText(const std::u16string& Value) {
        TaeTextData& text = Text().LockTextData();
        text.Clear();
        TaeTextAttributes a;
        a.SetFont(u"DejaVu Sans");
        a.SetSize(14);
        a.SetColor(clWhite);
        a.SetStrokeOff();
        a.SetShadowOff();
        text.AppendText(Value, &a);
        text.AddWYSIWYGParagraphIfNeeded();
        Text().UnLockTextData();
        Element->SetPreparedFlag(false);
    }
    TktTextResourceData* Data() {
        return dynamic_cast<TktTextResourceData*>(Element->ForegroundPainter().ResourceData().get());
    }
    void Prepare() {
        if (!Element->Prepared())
            Element->PrepareLayers(false);
    }
    TInk Paint() {
        Target.Context->Clear(0xFF000000);
        Element->Paint();
        return InkOf(Target.Read());
    }
};

} // namespace

#define REQUIRE_GL(f)                                                                                        \
    if (!(f).Target.Ok)                                                                                      \
    GTEST_SKIP() << "no GL 3.3 core context"

TEST(CRTextResourceDataGL, TheTextIsDrawnInItsElementAndOnlyAgainWhenWhatShowsChanged) {
    TFixture f;
    REQUIRE_GL(f);
    f.Prepare();
    TktTextResourceData* data = f.Data();
    ASSERT_NE(data, nullptr) << "a text element paints through its resource's own data";
    EXPECT_TRUE(data->Prepared());
    EXPECT_TRUE(f.Element->Prepared()) << "so a slide of text counts as prepared";
    EXPECT_EQ(data->Revision(), 1);
    EXPECT_EQ(f.Host.List.Count(), 1) << "listed with the controller's data";
    const TInk first = f.Paint();
    EXPECT_GT(first.Count, 20);
    // Inside the element, on its first line.
    EXPECT_GE(first.Left, 20);
    EXPECT_GE(first.Top, 20);
    EXPECT_LE(first.Right, 100);
    EXPECT_LE(first.Bottom, 45);

    f.Element->SetPreparedFlag(false);
    f.Prepare();
    EXPECT_EQ(data->Revision(), 1) << "nothing that shows changed: not drawn again";

    // Moved by whole pixels (20 and 10): the texture follows without being drawn again.
    f.Element->SetPositionLow({0.25f, 0.375f, 0.5f, 0.5f});
    f.Element->SetPreparedFlag(false);
    f.Prepare();
    EXPECT_EQ(data->Revision(), 1);
    const TInk moved = f.Paint();
    EXPECT_EQ(moved.Left - first.Left, 20);
    EXPECT_EQ(moved.Top - first.Top, 10);
    EXPECT_EQ(moved.Count, first.Count);

    // A longer text is drawn again, wrapped to the element's width.
    f.SetText(u"Grace and peace");
    f.Prepare();
    EXPECT_EQ(data->Revision(), 2);
    const TInk longer = f.Paint();
    EXPECT_GT(longer.Count, moved.Count * 3 / 2);
    EXPECT_GT(longer.Bottom - longer.Top, 2 * (moved.Bottom - moved.Top) - 4) << "on more lines";
    EXPECT_LE(longer.Right, 40 + 80);

    // Cut off at the output's edge, the text is drawn again when it moves: another part shows.
    f.Element->SetPositionLow({0.875f, 0.25f, 0.5f, 0.5f});
    f.Element->SetPreparedFlag(false);
    f.Prepare();
    const int64_t cut = data->Revision();
    f.Element->SetPositionLow({0.75f, 0.25f, 0.5f, 0.5f});
    f.Element->SetPreparedFlag(false);
    f.Prepare();
    EXPECT_EQ(data->Revision(), cut + 1);
    EXPECT_GT(f.Paint().Right, 150) << "the part that came into view is drawn";
}

TEST(CRTextResourceDataGL, AWrappedTextIsCentredOrPutAtTheBottomOfItsBox) {
    TFixture f;
    REQUIRE_GL(f);
    f.Prepare();
    const TInk top = f.Paint();
    f.Element->SetVertTextAlignment(TktElementVertAlignment::evaBottom);
    f.Element->SetPreparedFlag(false);
    f.Prepare();
    const TInk bottom = f.Paint();
    EXPECT_LE(bottom.Bottom, 60);
    EXPECT_GE(bottom.Bottom, 52);
    EXPECT_EQ(bottom.Left, top.Left);
    f.Element->SetVertTextAlignment(TktElementVertAlignment::evaCenter);
    f.Element->SetPreparedFlag(false);
    f.Prepare();
    const TInk centre = f.Paint();
    EXPECT_NEAR((centre.Top + centre.Bottom) / 2, 40, 3);
}

TEST(CRTextResourceDataGL, WithoutAContextTheTextIsLaidOutAndNothingIsDrawn) {
    TFixture f;
    f.Host.FContext = nullptr;
    f.Prepare();
    TktTextResourceData* data = f.Data();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->Prepared());
    EXPECT_EQ(data->GetTexture(), nullptr);
    EXPECT_GT(data->Width(), 10) << "the laid-out size, in target units";
    EXPECT_GT(data->Height(), 5);
}

TEST(CRTextResourceDataGL, DataAPainterStillHoldsOutliveTheirResourceSafely) {
    TFixture f;
    REQUIRE_GL(f);
    f.Prepare();
    std::shared_ptr<TktShowResourceData> held = f.Element->ForegroundPainter().ResourceData();
    ASSERT_NE(held, nullptr);
    f.Element->SetForegroundResource(std::make_unique<TktTextResource>(u"T2"));
    EXPECT_EQ(held->Owner(), nullptr) << "the old data left the controller's list with their resource";
    // A late frame still asks where to paint and to prepare: neither touches the freed resource.
    EXPECT_NO_THROW(held->GetPaintDims(*f.Element));
    EXPECT_FALSE(held->Prepare(false, f.Element, nullptr));
    f.Prepare();
    EXPECT_NE(f.Data(), held.get()) << "the new resource has data of its own";
}

TEST(CRTextResourceDataGL, AScrollingTextIsDrawnWholeAndHandsItsScrollStateToTheTexture) {
    TFixture f;
    REQUIRE_GL(f);
    f.SetText(u"Grace and peace to you all");
    f.Element->SetPositionLow({0.125f, 0.875f, 0.5f, 0.5f}); // from y 70 of 80: its lines run off
    f.Prepare();
    TktTextResourceData* data = f.Data();
    ASSERT_NE(data, nullptr);
    const float cut = data->GetPaintDims(*f.Element).Height;
    EXPECT_EQ(data->TextScrollingOrd(), 0);

    auto scroll = std::make_shared<TktTextScrollingData>();
    scroll->SetTextScrolling(TaeTextScrollType::tstScrolling);
    scroll->SetTextChanged(true);
    f.Text().SetTextScrollData(scroll);
    f.Element->SetPreparedFlag(false);
    f.Prepare();
    EXPECT_GT(data->GetPaintDims(*f.Element).Height, cut + 10) << "a scrolling text is drawn whole";
    EXPECT_EQ(data->TextScrollingOrd(), static_cast<uint8_t>(TaeTextScrollType::tstScrolling));
    EXPECT_TRUE(data->TextChanged());
    EXPECT_FALSE(scroll->GetTextChanged()) << "the change is handed to the texture once";
}
