// A song goes live slide after slide on an off-screen output drawn by Mesa's software rasteriser:
// three verses and a chorus on a theme whose background is a picture, each slide's text in a
// "CONTENT_SONG" element. Frames are read back and sampled; the last one is kept as a golden.
#include "base/synchronization/KT.ScopedLocks.h"
#include "base/test/KT.ServiceScope.h"
#include "graphics/bitmap/KT.BitmapCodecs.h"
#include "graphics/gl/tests/KT.GLTestSupport.h"
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/elements/CR.GarbageCollector.h"
#include "presentation/elements/CR.ShowResourceKinds.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"
#include "presentation/show/tests/CR.FakeRenderer.h"
#include "presentation/show/tests/CR.SongTestSlides.h"
#include "richtext/test/KT.PinnedFonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

using enum TktGoLiveState;

constexpr int32_t Width = 640, Height = 360;
// The theme's background picture (BGRA), a dark blue.
constexpr uint8_t BackB = 0x90, BackG = 0x40, BackR = 0x20;
constexpr TAlphaColor Background = 0xFF000000u | (BackR << 16) | (BackG << 8) | BackB;

// A picture of one colour. Its texture is made when it is prepared, on whichever thread prepares
// it (the GL back end gives every thread a context of one share group), and dropped when it is
// unprepared, as a loaded picture's is.
struct TPictureData : TktShowResourceData {
    TPictureData(IktShowResourceDataHost* Host, std::shared_ptr<IktContext> AContext)
        : TktShowResourceData(TktShowResourceType::rtImage, Host), Context(std::move(AContext)) {}
    bool GetTransparent() override { return false; }
    bool Prepare(bool Force, TktSlideElement* Element, TktShowResource* Resource) override {
        if (!GetTexture()) {
            auto texture =
                Context->CreateTexture2(4, 4, TPixelFormat::BGRA, TktResourceType::rtTexture, nullptr);
            std::vector<uint8_t> pixels;
            for (int i = 0; i < 16; ++i)
                pixels.insert(pixels.end(), {BackB, BackG, BackR, 255});
            texture->UpdateTexture(pixels.data(), 16);
            SetTexture(std::move(texture));
        }
        return TktShowResourceData::Prepare(Force, Element, Resource);
    }
    std::shared_ptr<IktContext> Context;
};

// The theme's background picture: every slide's background shares its render data.
struct TPicture : TktShowResource {
    TPicture(std::u16string UID, std::shared_ptr<TktShowResourceData> AData)
        : TktShowResource(TktShowResourceType::rtImage, std::move(UID)), Data(std::move(AData)) {}
    std::shared_ptr<TktShowResourceData> CreateResourceData(uint32_t, IktShowResourceDataHost*) override {
        return Data;
    }
    std::shared_ptr<TktShowResourceData> Data;
};

// The target as BGRA bytes, read back through a texture copy.
TBitmapSurface ReadBack(IktTexture& Target) {
    TBitmapSurface surface;
    surface.SetSize(static_cast<int32_t>(Target.Width()), static_cast<int32_t>(Target.Height()),
                    TPixelFormat::BGRA);
    Target.CopyTo(surface);
    return surface;
}

TAlphaColor PixelAt(const TBitmapSurface& S, int32_t X, int32_t Y) {
    const uint8_t* p = S.ScanLine(Y) + static_cast<ptrdiff_t>(X) * 4;
    return (static_cast<TAlphaColor>(p[3]) << 24) | (p[2] << 16) | (p[1] << 8) | p[0];
}

// The pixels bright enough to be the song's white text: how many, and where.
struct TInk {
    int Count = 0;
    int32_t Left = INT32_MAX, Top = INT32_MAX, Right = INT32_MIN, Bottom = INT32_MIN;
};

bool Bright(TAlphaColor C) {
    const TRGBA p = Unpack(C);
    return std::min({p.R, p.G, p.B}) > 200;
}

TInk TextInk(const TBitmapSurface& S) {
    TInk ink;
    for (int32_t y = 0; y < S.Height(); ++y)
        for (int32_t x = 0; x < S.Width(); ++x)
            if (Bright(PixelAt(S, x, y))) {
                ++ink.Count;
                ink.Left = std::min(ink.Left, x), ink.Right = std::max(ink.Right, x + 1);
                ink.Top = std::min(ink.Top, y), ink.Bottom = std::max(ink.Bottom, y + 1);
            }
    return ink;
}

// Pixels bright in one frame and not in the other.
int InkDifference(const TBitmapSurface& A, const TBitmapSurface& B) {
    int count = 0;
    for (int32_t y = 0; y < A.Height(); ++y)
        for (int32_t x = 0; x < A.Width(); ++x)
            count += Bright(PixelAt(A, x, y)) != Bright(PixelAt(B, x, y));
    return count;
}

std::string GoldenPath() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    return std::string(CR_SOURCE_DIR) + "/render/core/tests/data/" + info->test_suite_name() + "_" +
           info->name() + ".png";
}

// Matches the golden of the running test channel by channel within Tolerance. With
// CR_WRITE_GOLDENS=1 in the environment the picture becomes the golden instead; on a mismatch
// it is written beside the golden as .actual.png, to be looked at.
testing::AssertionResult MatchesGolden(const TBitmapSurface& Actual, int Tolerance) {
    const std::string path = GoldenPath();
    std::vector<uint8_t> bytes;
    if (const char* write = std::getenv("CR_WRITE_GOLDENS"); write && std::string(write) == "1") {
        if (!KTBitmapCodecs::EncodePNG(Actual, bytes))
            return testing::AssertionFailure() << "cannot encode the picture";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return testing::AssertionSuccess() << "golden written";
    }
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    TBitmapSurface golden;
    if (bytes.empty() || !KTBitmapCodecs::DecodePNG(bytes, golden))
        return testing::AssertionFailure() << "no golden at " << path << " (CR_WRITE_GOLDENS=1 writes it)";
    if (golden.Width() != Actual.Width() || golden.Height() != Actual.Height())
        return testing::AssertionFailure() << "golden " << golden.Width() << "x" << golden.Height()
                                           << ", picture " << Actual.Width() << "x" << Actual.Height();
    int worst = 0, wx = 0, wy = 0;
    for (int32_t y = 0; y < Actual.Height(); ++y)
        for (int32_t x = 0; x < Actual.Width(); ++x) {
            const TRGBA a = Unpack(PixelAt(Actual, x, y)), e = Unpack(PixelAt(golden, x, y));
            const int d = std::max(
                {std::abs(a.R - e.R), std::abs(a.G - e.G), std::abs(a.B - e.B), std::abs(a.A - e.A)});
            if (d > worst)
                worst = d, wx = x, wy = y;
        }
    if (worst <= Tolerance)
        return testing::AssertionSuccess();
    if (KTBitmapCodecs::EncodePNG(Actual, bytes))
        std::ofstream(path.substr(0, path.size() - 4) + ".actual.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return testing::AssertionFailure() << "a channel differs by " << worst << " at " << wx << "," << wy;
}

class SongGoesLiveGL : public testing::Test {
protected:
    void SetUp() override {
        if (!Target.Ok)
            GTEST_SKIP() << "no GL 3.3 core context";
        UsePinnedFonts();
        Renderer = std::make_unique<TFrameCountingRenderer>(Target.Context);
        Controller.SetOutputSize({0, 0, Width, Height});
        Controller.SetTargetSize({0, 0, Width, Height});
        Controller.SetRenderer(Renderer.get());
        Controller.SetDisplayMode(TktPresentationDisplayMode::dmLive);
        Song = Controller.PresentationList().CreatePresentation(TPresentationKind::Song);
        Song->CalculateAspectDims();
        Theme = Song->Themes().CreatePresentation(TPresentationKind::SongTheme);
        Layout = Theme->CreateSlide();
        Layout->SetUID(u"TITLE_CONTENT");
        TktSlideElement* back = Layout->CreateElement(TktSlideElementType::etImage);
        back->SetUID(u"BACKGROUND");
        back->SetPositionLow({0, 0, 1, 1});
        back->BackgroundPainter().SetResource(std::make_unique<TPicture>(
            u"THEME", std::make_shared<TPictureData>(&Controller, Target.Context)));
    }
    void TearDown() override {
        Controller.Reset();
        Controller.SetRenderer(nullptr);
        if (Target.Ok)
            Target.Context->EndScene();
    }
    TktSlide* AddVerse(const std::u16string& Title, const std::vector<std::u16string>& Lines) {
        TktSlide* slide = songtest::AddSongSlide(Song, Title, Lines);
        slide->SetMasterSlide(Layout);
        if (TktSlideElement* text = slide->FindElementByUID(u"CONTENT_SONG"))
            text->SetPositionLow(TextBox);
        return slide;
    }
    // One frame through the controller's own frame steps, under its lock as the renderer paints
    // them, read back.
    TBitmapSurface Frame() {
        Target.Context->Clear(0xFF000000);
        TScopedLock<TktShowController> lock(Controller);
        Controller.BeginPaint();
        Controller.Prepare();
        Controller.Render();
        Controller.EndPaint();
        return ReadBack(*Target.Target);
    }

    static constexpr TktElementDims TextBox{0.1f, 0.2f, 0.8f, 0.6f};
    TServiceScope<TktGarbageCollector> NoCollector{nullptr};
    TServiceScope<TktShowResourceKinds> Kinds{NewShowResourceKinds()};
    TGLTarget Target{Width, Height};
    std::unique_ptr<TFrameCountingRenderer> Renderer;
    TktShowController Controller;
    TktPresentation* Song = nullptr;
    TktPresentation* Theme = nullptr;
    TktSlide* Layout = nullptr;
};

} // namespace

TEST_F(SongGoesLiveGL, EachSlideShowsItsTextInItsBoxOnTheThemeBackground) {
    std::vector<TktSlide*> slides{
        AddVerse(u"Verse 1", {u"#Verse 1", u"Morning has broken", u"Like the first morning"}),
        AddVerse(u"Chorus", {u"#Chorus", u"Praise for the singing", u"Praise for the morning"}),
        AddVerse(u"Verse 2", {u"#Verse 2", u"Sweet the rain's new fall", u"Sunlit from heaven"}),
        AddVerse(u"Verse 3", {u"#Verse 3", u"Mine is the sunlight", u"Mine is the morning"}),
    };
    for (TktSlide* slide : slides)
        ASSERT_NE(slide->FindElementByUID(u"BACKGROUND"), nullptr) << "the theme's background came in";
    const int32_t boxLeft = static_cast<int32_t>(TextBox.X * Width),
                  boxTop = static_cast<int32_t>(TextBox.Y * Height);
    const int32_t boxRight = boxLeft + static_cast<int32_t>(TextBox.Width * Width);
    const int32_t boxBottom = boxTop + static_cast<int32_t>(TextBox.Height * Height);

    TBitmapSurface frame, previous;
    for (size_t i = 0; i < slides.size(); ++i) {
        SCOPED_TRACE(songtest::Narrow(slides[i]->Title()));
        const int seen = Renderer->Frames();
        // Prepared on the prepare worker: the song first as the next presentation, then slide by slide.
        Controller.GoLive(i == 0 ? lsNextPresentation : lsSlide, slides[i]);
        ASSERT_TRUE(Renderer->WaitFrameAfter(seen)) << "the go-live asks for a frame";
        frame = Frame();
        EXPECT_EQ(Controller.ActiveSlide(), slides[i]);
        EXPECT_TRUE(slides[i]->Prepared()) << "a slide of text counts as prepared once its text is drawn";
        // The background fills the output outside the text box.
        for (auto [x, y] : {std::pair{2, 2},
                            {Width - 3, 2},
                            {2, Height - 3},
                            {Width - 3, Height - 3},
                            {Width / 2, 10},
                            {Width / 2, Height - 10}})
            EXPECT_TRUE(Near(PixelAt(frame, x, y), Background, 2)) << x << "," << y;
        // The text is drawn inside its box, centred across it, three lines tall.
        const TInk ink = TextInk(frame);
        EXPECT_GT(ink.Count, 500);
        EXPECT_GE(ink.Left, boxLeft);
        EXPECT_LE(ink.Right, boxRight);
        EXPECT_GE(ink.Top, boxTop);
        EXPECT_LE(ink.Bottom, boxBottom);
        EXPECT_NEAR((ink.Left + ink.Right) / 2, (boxLeft + boxRight) / 2, 8);
        EXPECT_GT(ink.Bottom - ink.Top, 80) << "the label and two lines";
        if (i > 0) {
            EXPECT_GT(InkDifference(frame, previous), 500) << "each slide shows its own text";
        }
        previous = frame;
    }
    // Back to the first verse as a change of content: prepared inline, on this thread.
    const int seen = Renderer->Frames();
    Controller.SetCurrentSlide(slides[0]);
    ASSERT_GT(Renderer->Frames(), seen) << "the inline go-live asks for its frame before it returns";
    frame = Frame();
    EXPECT_EQ(Controller.ActiveSlide(), slides[0]);
    EXPECT_TRUE(Near(PixelAt(frame, Width / 2, 10), Background, 2));
    EXPECT_TRUE(MatchesGolden(frame, 2));
}
