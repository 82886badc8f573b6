// A show controller's frames on Mesa's software rasteriser: a cross-fade from the catalogue between
// two slides that each show one coloured picture.
#include "base/synchronization/KT.ScopedLocks.h"
#include "base/test/KT.ServiceScope.h"
#include "base/test/KT.TestTempFolder.h"
#include "data/engine/CR.Model.Introspection.h"
#include "data/sqlite/CR.SQLiteEngine.h"
#include "graphics/gl/tests/KT.GLTestSupport.h"
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/elements/CR.GarbageCollector.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"
#include "presentation/show/tests/CR.FakeRenderer.h"
#include "render/core/CR.PresentationsTransition.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

constexpr int32_t Size = 32;

// The renderer port of an output whose context draws into the test's target.
class TTargetRenderer : public TFakeShowRenderer {
public:
    explicit TTargetRenderer(std::shared_ptr<IktContext> AContext) : FContext(std::move(AContext)) {}
    std::shared_ptr<IktContext> Context() const override { return FContext; }

private:
    std::shared_ptr<IktContext> FContext;
};

// Picture data without a loader: the texture and the ready flags are set from outside, by Slide
// below.
struct TPictureData : TktShowResourceData {
    TPictureData(IktShowResourceDataHost* Host, uint32_t Hash)
        : TktShowResourceData(TktShowResourceType::rtImage, Host) {
        SetDataHash(Hash);
    }
    bool GetTransparent() override { return false; }
};

struct TPicture : TktShowResource {
    explicit TPicture(std::u16string UID) : TktShowResource(TktShowResourceType::rtImage, std::move(UID)) {}
    // Makes data without a texture. Slide attaches data of its own to the painter, and that is
    // what carries the colour.
    std::shared_ptr<TktShowResourceData> CreateResourceData(uint32_t Hash,
                                                            IktShowResourceDataHost* Host) override {
        return std::make_shared<TPictureData>(Host, Hash);
    }
};

// Sets up a complete live output: a catalogue with one installed transition, a controller that
// draws into an off-screen target, and a clock that the test moves by hand. A test makes slides
// with Slide, draws with Frame and reads pixels from Target. The members are destroyed from the
// last to the first, so the controller goes before the renderer, the catalogue and the GL target
// it works with.
class ShowPaintingGLTest : public testing::Test {
protected:
    void SetUp() override {
        if (!Target.Ok)
            GTEST_SKIP() << "no GL 3.3 core context";
        ASSERT_TRUE(Folder.Valid());
        std::filesystem::create_directories(Folder.At("hlsl"));
        std::filesystem::copy_file(std::string(CR_TRANSITIONS_DIR) + "/ktDXBlend.hlsl",
                                   Folder.At("hlsl/ktDXBlend.hlsl"));
        TcrAppDataRootPaths roots;
        // Each data root points into the temporary folder, so the catalogue's data stays within
        // the test.
        for (auto& root : roots)
            root = TFilePath(Folder.Path16());
        Catalogue = std::make_unique<TktPresentationsTransition>(NewAppDataAccess(Engine, roots),
                                                                 Folder.Path16() + u"/hlsl", Folder.Path16());
        // The controller gets its transitions through this service. The function captures the
        // fixture and uses Catalogue, so it is installed after the catalogue exists and, as a
        // later member, removed before it.
        Transitions.emplace(std::make_shared<TktTransitionHandleSource>(TktTransitionHandleSource{
            [this](const std::u16string& UID) -> std::unique_ptr<TktPresentationsTransitionHandle> {
                auto handle = Catalogue->CreateTransitionHandle(UID);
                // The catalogue returns null for a transition it does not have. For the others the
                // clock is replaced by Now, so a fade advances only when a test changes that
                // number.
                if (handle)
                    handle->SetTickSource([this] { return Now; });
                return handle;
            }}));
        Renderer = std::make_unique<TTargetRenderer>(Target.Context);
        Controller.SetOutputSize({0, 0, Size, Size});
        Controller.SetTargetSize({0, 0, Size, Size});
        Controller.SetRenderer(Renderer.get());
        Controller.SetDisplayMode(TktPresentationDisplayMode::dmLive);
        P = Controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
        P->CalculateAspectDims();
    }
    void TearDown() override {
        // This also runs when SetUp has skipped the test, hence the check of the target below. The
        // controller holds a plain pointer to the renderer and lets go of it here, while the
        // renderer still exists.
        Controller.EndTransition(false);
        Controller.SetRenderer(nullptr);
        if (Target.Ok)
            Target.Context->EndScene();
    }
    // A slide whose one picture fills it in Colour (BGRA bytes).
    TktSlide* Slide(uint8_t B, uint8_t G, uint8_t R) {
        TktSlide* slide = P->CreateSlide();
        TktSlideElement* e = slide->CreateElement(TktSlideElementType::etImage);
        // Positions are fractions of the slide, so this covers all of it.
        e->SetPositionLow({0, 0, 1, 1});
        // The counter makes the names P1, P2 and so on. One digit is enough for nine slides; the
        // tenth would get the character after '9'. The same counter gives the data hashes 0x1001,
        // 0x1002 further down.
        e->BackgroundPainter().SetResource(
            std::make_unique<TPicture>(u"P" + std::u16string(1, char16_t(u'0' + ++FCount))));
        e->AddMasterOverride(TktMasterOverrideFlag::mofBackground);
        slide->SetStylePropertyValue(u"TransitionIn", u"UID", TktFieldType::Str,
                                     std::u16string(u"ktDXBlend"));
        slide->SetStylePropertyValue(u"TransitionIn", u"Duration", TktFieldType::Int, int32_t{500});
        slide->SetStylePropertyValue(u"TransitionIn", u"Easing", TktFieldType::Int, int32_t{2}); // smooth
        slide->PrepareSlide(false);
        // Each picture its own render data, as pictures of different files have.
        auto data = std::make_shared<TPictureData>(&Controller, 0x1000u + static_cast<uint32_t>(FCount));
        // Nothing loads this picture, so its data is declared ready and prepared by hand.
        data->SetReady(true);
        data->SetPrepared(true);
        Controller.ResourceDataList().Add(data);
        e->BackgroundPainter().SetResourceData(data);
        std::vector<uint8_t> pixels;
        // Sixteen pixels fill the 4 by 4 texture created below.
        for (int i = 0; i < 16; ++i)
            pixels.insert(pixels.end(), {B, G, R, 255});
        if (data)
            data->SetTexture(Target.Texture(4, 4, TPixelFormat::BGRA, pixels));
        return slide;
    }
    // One frame as the renderer draws it: its steps under the model lock.
    void Frame(TktSlide* Request, TktGoLiveState State = TktGoLiveState::lsSlide) {
        // The lock spans the request and all the paint steps, so the model cannot change in the
        // middle of a frame.
        TScopedLock<TktShowController> lock(Controller);
        // Without a request the frame carries on with what is already showing, which is how a
        // running fade gets its next step.
        if (Request) {
            auto& paint = Controller.RenderState(TktRenderStateSlot::rsPaint);
            paint.SetSlide(Request);
            paint.State = State;
        }
        // Opaque black is none of the expected colours, so a frame that draws nothing cannot pass
        // on the pixels of the one before.
        Target.Context->Clear(0xFF000000);
        Controller.BeginPaint();
        Controller.Prepare();
        Controller.Render();
        Controller.EndPaint();
    }

    // No garbage collector is installed during the test. As the first member this scope is set
    // before the others are built and ends after they are gone.
    TServiceScope<TktGarbageCollector> NoCollector{nullptr};
    TGLTarget Target{Size, Size};
    TTestTempFolder Folder;
    std::shared_ptr<IDataEngine> Engine = NewSQLiteEngine();
    TServiceScope<IDataSourceIntrospection> Introspection{Engine};
    std::unique_ptr<TktPresentationsTransition> Catalogue;
    std::optional<TServiceScope<TktTransitionHandleSource>> Transitions;
    // Counts in the same unit as the Duration property, so adding 250 is half of a fade of 500.
    uint32_t Now = 1000;
    std::unique_ptr<TTargetRenderer> Renderer;
    TktShowController Controller;
    TktPresentation* P = nullptr;
    int FCount = 0;
};

} // namespace

TEST_F(ShowPaintingGLTest, ACrossFadeShowsTheOutgoingSlideFirstAndTheIncomingAfterItsDuration) {
    TktSlide* red = Slide(0, 0, 255);
    TktSlide* blue = Slide(255, 0, 0);
    // The red slide has a fade of its own, but with lsReset it must show in full at once. The next
    // request then starts from a settled picture.
    Frame(red, TktGoLiveState::lsReset);
    EXPECT_TRUE(Near(Target.At(16, 16), 0xFFFF0000, 2)) << "the first slide, plainly";

    // The clock has not moved since the fade began, so its progress is 0 and only the outgoing
    // slide shows.
    Frame(blue);
    ASSERT_TRUE(Controller.InTransition());
    EXPECT_TRUE(Near(Target.At(16, 16), 0xFFFF0000, 2)) << "the first frame of the fade";
    // Progress is 250 / 500 = 0.5, and the smooth curve leaves that at 0.5. Red and blue each come
    // to about 127.5, or 0x80.
    Now += 250;
    Frame(nullptr);
    EXPECT_TRUE(Near(Target.At(16, 16), 0xFF800080, 3)) << "halfway, both";
    // The clock is now 550 past the start of the fade, beyond its duration of 500.
    Now += 300;
    Frame(nullptr);
    EXPECT_TRUE(Near(Target.At(16, 16), 0xFF0000FF, 2)) << "after the duration";
    // The end of the transition is checked one frame later: this frame draws the blue slide
    // without the effect, and the picture must not change.
    Frame(nullptr);
    EXPECT_FALSE(Controller.InTransition());
    EXPECT_TRUE(Near(Target.At(16, 16), 0xFF0000FF, 2)) << "plainly again";
    EXPECT_FLOAT_EQ(blue->ViewPercent(), 1.0f);
}

TEST(ShowPaintingCatalogue, TheInstalledCatalogueMakesTheControllersTransitions) {
    TTestTempFolder folder;
    ASSERT_TRUE(folder.Valid());
    std::filesystem::create_directories(folder.At("hlsl"));
    std::filesystem::copy_file(std::string(CR_TRANSITIONS_DIR) + "/ktDXBlend.hlsl",
                               folder.At("hlsl/ktDXBlend.hlsl"));
    auto engine = NewSQLiteEngine();
    TServiceScope<IDataSourceIntrospection> introspection{engine};
    TcrAppDataRootPaths roots;
    for (auto& root : roots)
        root = TFilePath(folder.Path16());
    // Takes the folder itself, while the fixture above passes the hlsl folder inside it; the
    // shader is found below the given path.
    CreatePresentationsTransition(NewAppDataAccess(engine, roots), folder.Path16(), nullptr);
    // Holding on to the source keeps the object alive after the service is removed, which the last
    // check needs.
    const auto source = KTServices::Find<TktTransitionHandleSource>();
    ASSERT_TRUE(source && source->Create);
    EXPECT_NE(source->Create(u"ktDXBlend"), nullptr);
    // An unknown name gives null and not an exception, which is why the fixture tests its handle
    // before using it.
    EXPECT_EQ(source->Create(u"not installed"), nullptr);
    // Removes the service and the catalogue behind it. The source still held here has to notice
    // that and return null instead of reaching for the old catalogue.
    FreePresentationsTransition();
    EXPECT_EQ(KTServices::Find<TktTransitionHandleSource>(), nullptr);
    EXPECT_EQ(source->Create(u"ktDXBlend"), nullptr) << "a source kept past the catalogue makes none";
}
