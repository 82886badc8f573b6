/*
 * Registers how the word breaks and the three bible services are made; none is made here. The
 * process context calls the factories later and gets each service as the common TBibleService.
 */
#include "app/startup/CR.Startup.Scripture.h"

#include "data/profiles/CR.Context.h"
#include "data/scripture/CR.BibleCatalog.h"
#include "data/scripture/CR.BibleDownloadQueue.h"
#include "data/scripture/CR.BibleText.h"
#include "data/scripture/KT.WordWrapUtils.h"
#include "richtext/measure/KT.MeasureText.h"

void InstallScripture() {
    TktWordBreaks::RegisterDefaultCreateMethod(NewICUWordBreaks);
    TcrBibleServiceFactories make;
    make.Catalog = [](const std::shared_ptr<IAppDataAccess>& AppData, const TcrBibleDataRootPaths& Roots) {
        return TBibleService(NewBibleCatalog(AppData, Roots));
    };
    make.Text = [](const std::shared_ptr<IAppDataAccess>& AppData, const TBibleService& Catalog,
                   const TBibleService& WordWrapBuilder) {
        // The cast gives null for a missing builder as well as for one of another type; both end
        // in a new formatter-based builder, so the text gets one either way.
        auto builder = std::dynamic_pointer_cast<IWordWrapBuilder>(WordWrapBuilder);
        return TBibleService(NewBibleText(AppData, std::dynamic_pointer_cast<IBibleCatalog>(Catalog),
                                          builder ? builder : NewWordWrapBuilder()));
    };
    make.DownloadQueue = [](const std::shared_ptr<IAppDataAccess>& AppData, const TFilePath& QueueFile,
                            const TBibleService& Notifier) {
        return TBibleService(NewBibleDownloadQueue(
            AppData, QueueFile, std::dynamic_pointer_cast<IBibleDownloadNotifier>(Notifier)));
    };
    CRContext::SetBibleFactories(std::move(make));
}

// Undoes the two registrations in reverse: an empty factory set, then no create method for word
// breaks.
void RemoveScripture() {
    CRContext::SetBibleFactories({});
    TktWordBreaks::RegisterDefaultCreateMethod(nullptr);
}
