#include "app/startup/CR.Startup.h"

#include "app/startup/CR.Startup.Scripture.h"

#include "base/core/KT.Services.h"
#include "base/files/KT.FileDirUtils.h"
#include "base/files/KT.FolderWatch.h"
#include "base/profile/CR.AppPaths.h"
#include "base/system/KT.PathText.Build.h"
#include "base/ui/KT.InterfaceColorType.h"
#include "data/access/CR.Data.App.h"
#include "data/engine/CR.Data.Engine.h"
#include "data/models/CR.Model.h"
#include "data/profiles/CR.DataRoots.h"
#include "data/sqlite/CR.SQLiteEngine.h"
#include "data/support/CR.Env.h"
#include "graphics/canvas/KT.Bitmap.Agg.h"
#include "graphics/gdi/KT.Bitmap.VCLMap.h"
#include "graphics/gl/KT.Context.GL.h"
#include "media/player/KT.FFmpeg.CodecCtx.h"
#include "media/player/KT.FFmpeg.Dependecies.h"
#include "presentation/alerts/CR.NurseryAlerts.h"
#include "presentation/elements/CR.GarbageCollector.h"
#include "presentation/elements/CR.ShowResourceKinds.h"
#include "presentation/elements/CR.ShowResources.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/tokens/CR.Clock.h"
#include "presentation/tokens/CR.MessageAlerts.h"
#include "render/core/CR.PresentationsRender.h"
#include "render/core/CR.PresentationsTransition.h"
#include "render/core/CR.ShippedTransitions.h"
#include "richtext/fonts/KT.AdvEditFont.h"
#include "richtext/fonts/KT.AdvEditFontFallback.h"
#include "richtext/render/KT.AdvEditRenderBitmapCache.h"
#include "richtext/song/KT.SongLabels.h"
#include "shapes/core/KT.Shape.Color.h"
#include "shapes/drawingml/KT.Shape.DrawingML.PaintStyle.h"
#include "shapes/drawingml/KT.Shape.DrawingML.PresetGeom.h"
#include "shapes/fmx/KT.Shape.Flatten.h"
#include "ui/kit/KT.ImageCollection.h"
#include "ui/kit/KT.MessageDlgForm.h"

#include <cstddef>
#include <iterator>

namespace {

struct TServiceStep {
    void (*Install)();
    void (*Remove)();
};

// Bitmaps of the safe and local kinds draw in software on any thread, plain ones through the
// painter.
std::shared_ptr<TktBitmapClasses> NewBitmapClasses() {
    const TktBitmapClass& software = TktBitmapClassOf<TktBitmapAgg>::Instance();
    return std::make_shared<TktBitmapClasses>(TktBitmapClasses{&software, &software, &GUICanvasClass()});
}

// The slide labels the program knows before any are stored in the settings.
std::shared_ptr<TcrLabelInfos> NewDefaultLabelInfos() {
    auto labels = std::make_shared<TcrLabelInfos>();
    AddDefaultLabelInfos(*labels);
    return labels;
}

// The preset catalogue when the program ships one; without it preset names fall back to the
// built-in rectangle, and a catalogue that does not load does not stop the program.
void InstallPresetShapes() {
    const std::u16string& file = KTServices::Get<TcrAppPaths>()->FShapesPresetFile.Text();
    if (!PathExists(file))
        return;
    try {
        InitPresetGeom(file);
    } catch (const EKTException&) {
    }
}

// The look new shapes get unless they bring their own.
void InstallShapePaintStyle() {
    auto style = DefaultShapePaintStyle();
    style->SetFillColor(ShapeColorFromAlphaColor(0xFF4174C6));
    style->SetStrokeColor(ShapeColorFromAlphaColor(0xFF202020));
    style->SetStrokeSize(2.0f);
    style->SetAllowStroke(true);
    style->SetAllowFill(true);
    style->SetTracePaths(false);
    style->SetAlwaysTracePenPathEnd(true);
    style->SetTraceColor(ShapeColorFromAlphaColor(0xFFFF0000));
    SetDefaultShapePaintStyle(style);
}

// The transition catalogue over the transitions folder, after the shipped sources are written into
// its "hlsl" subfolder. Without an absolute folder (no data root) there is none: nothing lands in
// the current folder.
void InstallPresentationsTransition() {
    const TcrAppPaths& paths = *KTServices::Get<TcrAppPaths>();
    const std::u16string folder = paths.FTransitions.Text();
    if (folder.empty() || folder.front() != u'/')
        return;
    ShipTransitionSources(IncludeTrailingDelim(folder) + u"hlsl");
    auto engine = std::dynamic_pointer_cast<IDataEngine>(DataSourceIntrospection());
    CreatePresentationsTransition(NewAppDataAccess(std::move(engine), NewAppRootPaths(paths)), folder,
                                  KTServices::Get<TktFolderWatch>().get());
}

// In order of installation; removal runs backwards.
const TServiceStep ServiceSteps[] = {
    {[] { KTServices::Install<TcrSysPaths>(NewProcessSysPaths()); },
     [] { KTServices::Remove<TcrSysPaths>(); }},
    {[] { KTServices::Install<TcrAppPaths>(NewProcessAppPaths(*KTServices::Get<TcrSysPaths>())); },
     [] { KTServices::Remove<TcrAppPaths>(); }},
    // Media decoding: the library versions in the log, and the "disable_hwaccel" marker of the
    // program's or the settings folder (never the current one) for every decoder of the run.
    {[] {
         TktFFmpegDependecies::LogVersions();
         TktFFmpegStreamCodec::SetHWAccelDisabled(
             HWAccelMarkerPresent(ExeFolder(), KTServices::Get<TcrAppPaths>()->FComputerSettings.Text()));
     },
     [] { TktFFmpegStreamCodec::SetHWAccelDisabled(false); }},
    {[] { KTServices::Install<TcrEnv>(NewEnv(*KTServices::Get<TcrSysPaths>())); },
     [] { KTServices::Remove<TcrEnv>(); }},
    {[] { KTServices::Install<TktFolderWatch>(std::make_shared<TktFolderWatch>()); },
     [] { KTServices::Remove<TktFolderWatch>(); }},
    {[] { KTServices::Install<TaeFontList>(std::make_shared<TaeFontList>()); },
     [] { KTServices::Remove<TaeFontList>(); }},
    {[] { KTServices::Install<TktFontLinkTable>(TktFontLinkTable::Build()); },
     [] { KTServices::Remove<TktFontLinkTable>(); }},
    {[] { KTServices::Install<TktAdvFontFallback>(NewFontFallback(*KTServices::Get<TcrAppPaths>())); },
     [] { KTServices::Remove<TktAdvFontFallback>(); }},
    {[] { KTServices::Install<TktBitmapClasses>(NewBitmapClasses()); },
     [] { KTServices::Remove<TktBitmapClasses>(); }},
    {[] { KTServices::Install<TktContextBackEnd>(NewContextBackEndGL()); },
     [] { KTServices::Remove<TktContextBackEnd>(); }},
    {[] { KTServices::Install<TktContextOptions>(std::make_shared<TktContextOptions>()); },
     [] { KTServices::Remove<TktContextOptions>(); }},
    {[] { KTServices::Install<IDataSourceIntrospection>(NewSQLiteEngine()); },
     [] { KTServices::Remove<IDataSourceIntrospection>(); }},
    // After the data engine and the folder watch, which it uses until it is freed.
    {InstallPresentationsTransition, FreePresentationsTransition},
    // Removed after everything that retires render data; its end frees what is still queued.
    {[] { KTServices::Install<TktGarbageCollector>(std::make_shared<TktGarbageCollector>()); },
     [] { KTServices::Remove<TktGarbageCollector>(); }},
    // Before any presentation exists: the style lookups of the show model end in these values.
    {TktPresentationDefaults::InstallStyles, TktPresentationDefaults::RemoveStyles},
    {[] { KTServices::Install<TktShowResourceKinds>(NewShowResourceKinds()); },
     [] { KTServices::Remove<TktShowResourceKinds>(); }},
    {[] { KTServices::Install<TktTextRenderCacheSource>(NewShowTextRenderCache()); },
     [] { KTServices::Remove<TktTextRenderCacheSource>(); }},
    {[] { KTServices::Install<TktPresentationsRendererFactory>(NewPresentationsRendererFactory()); },
     [] { KTServices::Remove<TktPresentationsRendererFactory>(); }},
    {[] { KTServices::Install<TktInterfaceColorState>(std::make_shared<TktInterfaceColorState>()); },
     [] { KTServices::Remove<TktInterfaceColorState>(); }},
    {[] { KTServices::Install<TaeRenderBitmapCache>(std::make_shared<TaeRenderBitmapCache>()); },
     [] { KTServices::Remove<TaeRenderBitmapCache>(); }},
    {[] { KTServices::Install<TcrLabelInfos>(NewDefaultLabelInfos()); },
     [] { KTServices::Remove<TcrLabelInfos>(); }},
    {[] { KTServices::Install<TcrClock>(std::make_shared<TcrClock>()); },
     [] { KTServices::Remove<TcrClock>(); }},
    {[] { KTServices::Install<TktMessageAlertQueues>(std::make_shared<TktMessageAlertQueues>()); },
     [] { KTServices::Remove<TktMessageAlertQueues>(); }},
    {[] { KTServices::Install<TktNurseryAlertLists>(std::make_shared<TktNurseryAlertLists>()); },
     [] { KTServices::Remove<TktNurseryAlertLists>(); }},
    {InstallPresetShapes, [] { KTServices::Remove<IktShapeDrawingMLPresetGeoms>(); }},
    {InstallShapePaintStyle, [] { SetDefaultShapePaintStyle(nullptr); }},
    {[] { KTServices::Install<IktShapeHandleMovementFlattening>(NewShapeHandleMovementFlattening()); },
     [] { KTServices::Remove<IktShapeHandleMovementFlattening>(); }},
    {InstallScripture, RemoveScripture},
    {[] { KTServices::Install<TktImageCollectionList>(NewBuiltInImageCollections()); },
     [] { KTServices::Remove<TktImageCollectionList>(); }},
    {RegisterMessageDlgForm, [] { TktMessageDlg::RegisterDefaultCreateMethod(nullptr); }},
};

} // namespace

void InstallServices() {
    size_t done = 0;
    try {
        for (; done < std::size(ServiceSteps); ++done)
            ServiceSteps[done].Install();
    } catch (...) {
        while (done > 0)
            ServiceSteps[--done].Remove();
        throw;
    }
}

void UninstallServices() {
    for (size_t i = std::size(ServiceSteps); i > 0; --i)
        ServiceSteps[i - 1].Remove();
}
