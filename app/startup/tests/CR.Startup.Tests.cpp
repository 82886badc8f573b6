#include "app/startup/CR.Startup.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Services.h"
#include "base/files/KT.FileDirUtils.h"
#include "base/files/KT.FolderWatch.h"
#include "base/profile/CR.AppPaths.h"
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
#include "graphics/gdi/KT.Bitmap.VCLMap.h"
#include "presentation/alerts/CR.NurseryAlerts.h"
#include "presentation/elements/CR.GarbageCollector.h"
#include "presentation/elements/CR.ShowResources.h"
#include "presentation/show/CR.ShowController.h"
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

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

struct TServiceCheck {
    const char* Name;
    std::function<bool()> Installed;
};

// Every process-wide service, in order of installation.
const std::vector<TServiceCheck>& Services() {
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
    void SetUp() override {
        ASSERT_TRUE(FTree.Valid());
        UsePinnedFonts();
        TEnvScope::Set(CompanyRootVariable, FTree.At("company").c_str());
        TEnvScope::Set(UserRootVariable, FTree.At("user").c_str());
        TEnvScope::Set(SharedRootVariable, FTree.At("shared").c_str());
        TEnvScope::Set(TempRootVariable, FTree.At("temp").c_str());
        ExpectInstalled(false);
    }

    static void ExpectInstalled(bool Expected) {
        for (const auto& service : Services())
            EXPECT_EQ(service.Installed(), Expected) << service.Name;
    }

    TTestTempFolder FTree;
    TEnvScope FRoots{CompanyRootVariable, UserRootVariable, SharedRootVariable, TempRootVariable};
};

TEST_F(Startup, InstallsEveryServiceAndUninstallRemovesThemAll) {
    InstallServices();
    ExpectInstalled(true);
    EXPECT_EQ(GlobalSysPaths().FHome.Text(), FTree.At16("user") + u"/");
    EXPECT_EQ(Env().FComputerUID, ReadOrCreateUID(TcrUIDKind::Computer, GlobalSysPaths()));
    EXPECT_EQ(FontLinkDefaultFace(), u"DejaVu Sans");
    EXPECT_NE(std::dynamic_pointer_cast<IDataEngine>(DataSourceIntrospection()), nullptr);
    EXPECT_NE(dynamic_cast<TktBitmapAgg*>(TktBitmap::CreateBitmap(TktBitmapType::btSafe).get()), nullptr);
    EXPECT_EQ(TktBitmap::DefaultCanvasClass(), &GUICanvasClass());
    EXPECT_NE(LookupLabelInfo(u"Chorus", false), nullptr);
    // The clock and the alert queues and lists are the installed ones, not made on first use.
    EXPECT_EQ(&ServiceClock(), KTServices::Get<TcrClock>().get());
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
    CRContext::Init(NewSQLiteEngine(), nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<IBibleCatalog>(CRContext::BibleCatalog()), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<IBibleText>(CRContext::BibleText()), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<IBibleDownloadQueue>(CRContext::BibleDownloadQueue()), nullptr);
    CRContext::Shutdown();
    UninstallServices();
    EXPECT_THROW(TktWordBreaks::Create(u"two words"), EKTException);
}

TEST_F(Startup, LoadsThePresetShapesTheProgramShipsAndGoesOnWithoutThem) {
    // Without the file preset names fall back to the built-in shape.
    InstallServices();
    EXPECT_FALSE(PresetGeomInitialized());
    const std::u16string file = KTServices::Get<TcrAppPaths>()->FShapesPresetFile.Text();
    UninstallServices();

    const std::string path = KTStr::ToUTF8(file);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "<presetShapeDefinitons><tri/></presetShapeDefinitons>";
    InstallServices();
    ASSERT_TRUE(PresetGeomInitialized());
    EXPECT_GE(PresetShapeDefinitions()->IndexOfShapeName(u"tri"), 0);
    UninstallServices();
    EXPECT_FALSE(PresetGeomInitialized());

    // A catalogue that does not load leaves the program without one.
    std::ofstream(path) << "<presetShapeDefinitons>";
    InstallServices();
    EXPECT_FALSE(PresetGeomInitialized());
    UninstallServices();
}

TEST_F(Startup, TheTransitionCatalogueFindsTheShippedTransitionsInItsFolder) {
    InstallServices();
    const std::u16string folder = KTServices::Get<TcrAppPaths>()->FTransitions.Text();
    EXPECT_TRUE(PathExists(IncludeTrailingDelim(folder) + u"hlsl/ktDXBlend.hlsl"));
    EXPECT_TRUE(PathExists(IncludeTrailingDelim(folder) + u"ktDXBlend.hlsl.dfx"));
    const auto blend = PresentationsTransition()->CreateTranItemByUID(u"ktDXBlend");
    ASSERT_NE(blend, nullptr);
    EXPECT_EQ(blend->Name, u"Blend");
    UninstallServices();
    EXPECT_FALSE(KTServices::Installed<TktPresentationsTransition>());
}

TEST_F(Startup, AFailedInstallRemovesWhatItInstalledAndNothingElse) {
    // A service is already there: every one before it goes again, none after it is installed,
    // the one found stays.
    auto engine = NewSQLiteEngine();
    TServiceScope<IDataSourceIntrospection> found(engine);
    EXPECT_THROW(InstallServices(), EKTException);
    EXPECT_EQ(DataSourceIntrospection(), engine);
    for (const auto& service : Services()) {
        if (std::string(service.Name) != "IDataSourceIntrospection") {
            EXPECT_FALSE(service.Installed()) << service.Name;
        }
    }
}

} // namespace
