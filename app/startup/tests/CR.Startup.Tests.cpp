/*
 * Runs the real InstallServices and UninstallServices over a temporary folder tree and checks the
 * process-wide state before, between and after them. The fixture points the four root variables
 * into the tree, and a table of named checks then tells which service is missing or left over.
 * Further tests use the installed services together: the bible services, the preset shapes, the
 * shipped transitions and a drawn blend to black. The service pool outlives a single test, so a
 * test that installs also uninstalls; the next SetUp expects to find nothing.
 */
#include "app/startup/CR.Startup.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Services.h"
#include "base/files/KT.FileDirUtils.h"
#include "base/files/KT.FolderWatch.h"
#include "base/profile/CR.AppPaths.h"
#include "base/synchronization/KT.ScopedLocks.h"
#include "base/test/KT.EnvScope.h"
#include "base/test/KT.ServiceScope.h"
#include "base/test/KT.TestTempFolder.h"
#include "base/ui/KT.InterfaceColorType.h"
#include "data/engine/CR.Data.Engine.h"
#include "data/models/CR.Model.h"
#include "data/profiles/CR.Context.h"
#include "data/scripture/CR.BibleCatalog.h"
#include "data/scripture/CR.BibleDownloadQueue.h"
#include "data/scripture/CR.BibleText.h"
#include "data/scripture/KT.WordWrapUtils.h"
#include "data/sqlite/CR.SQLiteEngine.h"
#include "data/support/CR.Env.h"
#include "graphics/bitmap/KT.Bitmap.h"
#include "graphics/canvas/KT.Bitmap.Agg.h"
#include "graphics/context/KT.Context.h"
#include "graphics/context/KT.ContextBase.h"
#include "graphics/context/KT.ContextDims.h"
#include "graphics/gdi/KT.Bitmap.VCLMap.h"
#include "presentation/alerts/CR.NurseryAlerts.h"
#include "presentation/elements/CR.GarbageCollector.h"
#include "presentation/elements/CR.ShowResources.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"
#include "presentation/show/CR.TransitionHandle.h"
#include "presentation/tokens/CR.Clock.h"
#include "presentation/tokens/CR.MessageAlerts.h"
#include "render/core/CR.PresentationsTransition.h"
#include "richtext/fonts/KT.AdvEditFont.h"
#include "richtext/fonts/KT.AdvEditFontFallback.h"
#include "richtext/render/KT.AdvEditRenderBitmapCache.h"
#include "richtext/song/KT.SongLabels.h"
#include "richtext/test/KT.PinnedFonts.h"
#include "shapes/drawingml/KT.Shape.DrawingML.PaintStyle.h"
#include "shapes/drawingml/KT.Shape.DrawingML.PresetGeom.h"
#include "shapes/drawingml/KT.Shape.DrawingML.Shape.h"
#include "ui/kit/KT.ImageCollection.h"
#include "ui/kit/KT.MessageDlg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

// One row of the table: Name goes into the failure message, Installed asks for the present state
// on each call, so the same row serves before, during and after an installation.
struct TServiceCheck {
    const char* Name;
    std::function<bool()> Installed;
};

// Every process-wide service, in order of installation.
const std::vector<TServiceCheck>& Services() {
    // Built once, while the checks inside run only when called. The shape style is told by its
    // fill colour, 0xFF4174C6 from start-up, because a default style can be read before
    // installation too and a null test would tell nothing. The preset shape catalogue has no row:
    // it is installed only when its file exists, so neither answer would hold for every run.
    static const std::vector<TServiceCheck> services = {
        {"TcrSysPaths", [] { return KTServices::Installed<TcrSysPaths>(); }},
        {"TcrAppPaths", [] { return KTServices::Installed<TcrAppPaths>(); }},
        {"TcrEnv", [] { return KTServices::Installed<TcrEnv>(); }},
        {"TktFolderWatch", [] { return KTServices::Installed<TktFolderWatch>(); }},
        {"TaeFontList", [] { return KTServices::Installed<TaeFontList>(); }},
        {"TktFontLinkTable", [] { return FontLinkTable() != nullptr; }},
        {"TktAdvFontFallback", [] { return GlobalFontFallback() != nullptr; }},
        {"TktBitmapClasses", [] { return KTServices::Installed<TktBitmapClasses>(); }},
        {"TktContextBackEnd", [] { return KTServices::Installed<TktContextBackEnd>(); }},
        {"TktContextOptions", [] { return KTServices::Installed<TktContextOptions>(); }},
        {"IDataSourceIntrospection", [] { return DataSourceIntrospection() != nullptr; }},
        {"TktPresentationsTransition", [] { return KTServices::Installed<TktPresentationsTransition>(); }},
        {"TktGarbageCollector", [] { return KTServices::Installed<TktGarbageCollector>(); }},
        {"presentation defaults", [] { return PresentationDefaults().Contains(u"TransitionIn"); }},
        {"TktShowResourceKinds", [] { return KTServices::Installed<TktShowResourceKinds>(); }},
        {"TktTextRenderCacheSource", [] { return KTServices::Installed<TktTextRenderCacheSource>(); }},
        {"TktInterfaceColorState", [] { return KTServices::Installed<TktInterfaceColorState>(); }},
        {"TaeRenderBitmapCache", [] { return GlobalRenderBitmapCache() != nullptr; }},
        {"TcrLabelInfos", [] { return GlobalLabelInfos() != nullptr; }},
        {"TcrClock", [] { return KTServices::Installed<TcrClock>(); }},
        {"TktMessageAlertQueues", [] { return KTServices::Installed<TktMessageAlertQueues>(); }},
        {"TktNurseryAlertLists", [] { return KTServices::Installed<TktNurseryAlertLists>(); }},
        {"ShapePaintStyle",
         [] { return DefaultShapePaintStyle()->GetFillColor()->GetAlphaColor() == 0xFF4174C6; }},
        {"IktShapeHandleMovementFlattening",
         [] { return KTServices::Installed<IktShapeHandleMovementFlattening>(); }},
        {"TktImageCollectionList", [] { return KTServices::Installed<TktImageCollectionList>(); }},
        {"MessageDlgForm", [] { return TktMessageDlg::HasDefaultCreateMethod(); }},
    };
    return services;
}

// The program's folders in a temporary tree, so start-up never touches the user's own.
class Startup : public testing::Test {
protected:
    // The tree is checked first, so that an invalid one stops the test before any variable is
    // changed. The variables must be set before InstallServices, whose first two steps work out
    // the paths. The last line catches services an earlier test left behind.
    void SetUp() override {
        ASSERT_TRUE(FTree.Valid());
        UsePinnedFonts();
        TEnvScope::Set(CompanyRootVariable, FTree.At("company").c_str());
        TEnvScope::Set(UserRootVariable, FTree.At("user").c_str());
        TEnvScope::Set(SharedRootVariable, FTree.At("shared").c_str());
        TEnvScope::Set(TempRootVariable, FTree.At("temp").c_str());
        ExpectInstalled(false);
    }

    // EXPECT instead of ASSERT: one run names every service in the wrong state, not just the
    // first.
    static void ExpectInstalled(bool Expected) {
        for (const auto& service : Services())
            EXPECT_EQ(service.Installed(), Expected) << service.Name;
    }

    TTestTempFolder FTree;
    // Lists the same four variables that SetUp sets. Declared after FTree, so it is destroyed
    // before the tree is.
    TEnvScope FRoots{CompanyRootVariable, UserRootVariable, SharedRootVariable, TempRootVariable};
};

TEST_F(Startup, InstallsEveryServiceAndUninstallRemovesThemAll) {
    InstallServices();
    ExpectInstalled(true);
    // The user root comes back with a trailing slash; this also shows that the redirected
    // variables reached the services.
    EXPECT_EQ(GlobalSysPaths().FHome.Text(), FTree.At16("user") + u"/");
    // Asks for the computer's id a second time below the same roots. It must equal the one Env
    // took at installation, so a call that made a new id each time would fail here.
    EXPECT_EQ(Env().FComputerUID, ReadOrCreateUID(TcrUIDKind::Computer, GlobalSysPaths()));
    EXPECT_EQ(FontLinkDefaultFace(), u"DejaVu Sans");
    // The transition step casts the installed introspection to IDataEngine for its data access; an
    // engine without that interface would hand it null.
    EXPECT_NE(std::dynamic_pointer_cast<IDataEngine>(DataSourceIntrospection()), nullptr);
    EXPECT_NE(dynamic_cast<TktBitmapAgg*>(TktBitmap::CreateBitmap(TktBitmapType::btSafe).get()), nullptr);
    EXPECT_EQ(TktBitmap::DefaultCanvasClass(), &GUICanvasClass());
    EXPECT_NE(LookupLabelInfo(u"Chorus", false), nullptr);
    // The clock and the alert queues and lists are the installed ones, not made on first use.
    EXPECT_EQ(&ServiceClock(), KTServices::Get<TcrClock>().get());
    // Compares the objects themselves, not their contents: an equal but separate set of queues
    // would fail.
    EXPECT_EQ(MessageAlertsOf(TktAlertType::atLive),
              KTServices::Get<TktMessageAlertQueues>()->Of(TktAlertType::atLive));
    EXPECT_EQ(&LiveNurseryAlerts(), &KTServices::Get<TktNurseryAlertLists>()->Live);
    // The message boxes find their icons in the installed collections.
    EXPECT_EQ(&ImageCollections(), KTServices::Get<TktImageCollectionList>().get());
    EXPECT_NE(ImageCollections().FindImage(u"ic_msgdlg", u"question"), nullptr);
    UninstallServices();
    ExpectInstalled(false);
}

TEST_F(Startup, RegistersTheWordBreaksAndHowTheContextMakesTheBibleServices) {
    InstallServices();
    EXPECT_NE(TktWordBreaks::Create(u"two words"), nullptr);
    // Init follows InstallServices because the context makes its bible services through the
    // factories registered there. The casts below check that each factory gave the right kind of
    // service.
    CRContext::Init(NewSQLiteEngine(), nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<IBibleCatalog>(CRContext::BibleCatalog()), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<IBibleText>(CRContext::BibleText()), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<IBibleDownloadQueue>(CRContext::BibleDownloadQueue()), nullptr);
    // The context shuts down while the factories and the other services are still installed.
    CRContext::Shutdown();
    UninstallServices();
    // Removal registers a null create method, and Create then raises instead of returning null.
    EXPECT_THROW(TktWordBreaks::Create(u"two words"), EKTException);
}

TEST_F(Startup, LoadsThePresetShapesTheProgramShipsAndGoesOnWithoutThem) {
    // Without the file preset names fall back to the built-in shape.
    InstallServices();
    EXPECT_FALSE(PresetGeomInitialized());
    // Read while TcrAppPaths is installed and copied, since the service goes with the next line.
    // The roots stay the same for the whole test, so the later installations look for this same
    // file.
    const std::u16string file = KTServices::Get<TcrAppPaths>()->FShapesPresetFile.Text();
    UninstallServices();

    const std::string path = KTStr::ToUTF8(file);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The unnamed stream is closed at the end of the statement, so the file is complete before the
    // services read it.
    std::ofstream(path) << "<presetShapeDefinitons><tri/></presetShapeDefinitons>";
    InstallServices();
    ASSERT_TRUE(PresetGeomInitialized());
    EXPECT_GE(PresetShapeDefinitions()->IndexOfShapeName(u"tri"), 0);
    UninstallServices();
    EXPECT_FALSE(PresetGeomInitialized());

    // A catalogue that does not load leaves the program without one.
    std::ofstream(path) << "<presetShapeDefinitons>";
    // Reopening the file emptied it first, so nothing of the valid catalogue remains, and the root
    // element is now left unclosed. InstallPresetShapes catches the load error; if it got out,
    // InstallServices would undo all its steps and raise here.
    InstallServices();
    EXPECT_FALSE(PresetGeomInitialized());
    UninstallServices();
}

TEST_F(Startup, TheTransitionCatalogueFindsTheShippedTransitionsInItsFolder) {
    InstallServices();
    const std::u16string folder = KTServices::Get<TcrAppPaths>()->FTransitions.Text();
    EXPECT_TRUE(PathExists(IncludeTrailingDelim(folder) + u"hlsl/ktDXBlend.hlsl"));
    // The source lies in the "hlsl" subfolder, this file one level up in the transitions folder
    // itself. Both must be there as soon as InstallServices returns, as nothing here waits for
    // them.
    EXPECT_TRUE(PathExists(IncludeTrailingDelim(folder) + u"ktDXBlend.hlsl.dfx"));
    const auto blend = PresentationsTransition()->CreateTranItemByUID(u"ktDXBlend");
    ASSERT_NE(blend, nullptr);
    EXPECT_EQ(blend->Name, u"Blend");
    UninstallServices();
    EXPECT_FALSE(KTServices::Installed<TktPresentationsTransition>());
}

// An output whose frames the test draws itself through the controller's frame steps.
class TSelfDrawnOutput : public IktPresentationsRenderer {
public:
    explicit TSelfDrawnOutput(std::shared_ptr<IktContext> AContext) : FContext(std::move(AContext)) {}
    // No lock of its own: the test's frames take the controller's lock instead, and FLock guards
    // only the request count.
    void Lock() override {}
    void UnLock() override {}
    bool TryLock() override { return true; }
    void StartAnimation() override { ++FAnimations; }
    void StopAnimation() override { --FAnimations; }
    int32_t AnimationCount() const noexcept override { return FAnimations; }
    void PauseAnimation() override {}
    void ResumeAnimation() override {}
    bool AnimationPaused() const noexcept override { return false; }
    void UpdateFoldBackDurationLeft(int64_t) noexcept override {}
    int64_t FoldBackDurationLeft() const noexcept override { return 0; }
    std::shared_ptr<IktContext> Context() const override { return FContext; }
    TRect OutputSize() const override { return {0, 0, 64, 36}; }
    TRect TargetSize() const override { return {0, 0, 64, 36}; }
    // The three paint calls only count the request. Nothing is drawn in response, so the test
    // decides when a frame happens.
    void Paint() override { Asked(); }
    void PaintThread() override { Asked(); }
    void SafePaint() override { Asked(); }
    int32_t Requests() {
        std::lock_guard lock(FLock);
        return FRequests;
    }
    // True when more than Seen frames were asked for within twenty seconds.
    bool WaitRequestAfter(int32_t Seen) {
        // The condition is tested before waiting, so a request that has already come counts: with
        // Seen 3 and a count of 4 this returns true at once. Waiting releases the lock, which lets
        // Asked raise the count, and a wake-up without a new request goes on waiting.
        std::unique_lock lock(FLock);
        return FAsked.wait_for(lock, std::chrono::seconds(20), [&] { return FRequests > Seen; });
    }

private:
    void Asked() {
        // Requests may come from the controller's worker while the test thread waits, so the count
        // changes under the lock the waiter tests it with.
        std::lock_guard lock(FLock);
        ++FRequests;
        FAsked.notify_all();
    }
    std::shared_ptr<IktContext> FContext;
    int32_t FAnimations = 0;
    std::mutex FLock;
    std::condition_variable FAsked;
    int32_t FRequests = 0;
};

// Without any style of its own black comes in with the program's default transition: the 500 ms
// blend with easing 2, made by the installed catalogue on the installed GL back end.
TEST_F(Startup, BlackComesInWithTheDefaultBlendWithoutAStyleOfItsOwn) {
    InstallServices();
    // A skip or a failed ASSERT returns from the middle of the test; this still removes the
    // services then.
    TScopeExit uninstall([] { UninstallServices(); });
    {
        // The inner block ends before the scope exit runs, so the controller, the output and the
        // context are gone while the services are still installed.
        auto context = TktContext::Create();
        if (!context || !context->InitContext(nullptr))
            GTEST_SKIP() << "no GL 3.3 core context";
        // Both a texture and a render target, so the frames are drawn into it; its 64 by 36 pixels
        // match the sizes the output and the controller are given.
        auto target =
            context->CreateTexture2(64, 36, TPixelFormat::BGRA,
                                    {TktResourceType::rtTexture, TktResourceType::rtRenderTarget}, nullptr);
        context->Dims()->SetScreenSize(64, 36, 1);
        context->SetRenderTarget(target);
        ASSERT_TRUE(context->BeginScene());
        TSelfDrawnOutput output(context);
        TktShowController controller;
        controller.SetOutputSize({0, 0, 64, 36});
        controller.SetTargetSize({0, 0, 64, 36});
        // The controller gets a plain pointer to a local object, which is why it is taken away
        // again at the end of the block.
        controller.SetRenderer(&output);
        controller.SetDisplayMode(TktPresentationDisplayMode::dmLive);
        auto& list = controller.PresentationList();
        TktSlide* verse = list.CreatePresentation(TPresentationKind::Song)->CreateSlide();
        TktPresentation* black = list.CreatePresentation(TPresentationKind::Presentation);
        black->SetCurrentSlideLow(black->CreateSlide());
        controller.SetBlackPresentation(black);
        // One whole frame in the controller's order of steps, under a single hold of its lock,
        // since the worker prepares for the same controller.
        const auto frame = [&] {
            TScopedLock<TktShowController> lock(controller);
            controller.BeginPaint();
            controller.Prepare();
            controller.Render();
            controller.EndPaint();
        };
        controller.SetCurrentSlide(verse);
        frame();
        // Ends whatever transition brought the verse in, so that the one found later can only
        // belong to black.
        controller.EndTransition(false);
        // Taken before black is switched on. Taken afterwards, it could already include the
        // worker's request, and the wait would then run its full twenty seconds and fail.
        const int32_t asked = output.Requests();
        controller.SetBlackScreen(true); // prepared on the worker, which asks for the frame
        ASSERT_TRUE(output.WaitRequestAfter(asked));
        frame();
        // Must hold before the handle is read below; without a transition there would be no blend
        // to ask.
        ASSERT_TRUE(controller.InTransition()) << "black cut in";
        const TktPresentationsTransitionHandle* blend = controller.TransitionHandle();
        EXPECT_EQ(KTStr::ToUTF8(blend->UID()), "ktDXBlend");
        EXPECT_EQ(blend->Duration(), 500);
        // The verse has no style of its own, so its lookup ends in the installed presentation
        // defaults, here the easing 2.
        EXPECT_EQ(verse->GetStylePropertyValue(u"TransitionInBlack", u"Ramp").VInt(), 2);
        // Taken down while the scene is still open: the transition ends, the controller is reset
        // and lets go of the output, and only then does the scene end.
        controller.EndTransition(false);
        controller.Reset();
        controller.SetRenderer(nullptr);
        context->EndScene();
    }
}

TEST_F(Startup, AFailedInstallRemovesWhatItInstalledAndNothingElse) {
    // A service is already there: every one before it goes again, none after it is installed,
    // the one found stays.
    auto engine = NewSQLiteEngine();
    // Puts an engine in place before start-up, so that the step installing the data engine finds
    // one and raises.
    TServiceScope<IDataSourceIntrospection> found(engine);
    // The data engine is step 11 counted from 0, so done is 11 when it raises, and steps 10 down
    // to 0 are removed. The failing step itself is not counted, which is what keeps the engine
    // found here from being removed.
    EXPECT_THROW(InstallServices(), EKTException);
    EXPECT_EQ(DataSourceIntrospection(), engine);
    for (const auto& service : Services()) {
        // Made a string first, because comparing the two character pointers would compare
        // addresses, not text.
        if (std::string(service.Name) != "IDataSourceIntrospection") {
            EXPECT_FALSE(service.Installed()) << service.Name;
        }
    }
}

} // namespace
