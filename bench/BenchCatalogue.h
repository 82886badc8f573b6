#pragma once
// The transition catalogue over a temporary folder of its own holding the shipped sources, for
// the render benchmarks; the folder goes with it.
#include "base/core/KT.Services.h"
#include "base/core/KT.Utf8.h"
#include "data/sqlite/CR.SQLiteEngine.h"
#include "render/core/CR.PresentationsTransition.h"
#include "render/core/CR.ShippedTransitions.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

struct TCatalogue {
    std::filesystem::path Folder;
    std::unique_ptr<TktPresentationsTransition> Catalogue;
    TCatalogue() {
        char name[] = "/tmp/render_bench.XXXXXX";
        Folder = mkdtemp(name);
        const std::u16string folder = KTStr::FromUTF8(Folder.string()) + u"/";
        ShipTransitionSources(folder + u"hlsl");
        TcrAppDataRootPaths roots;
        for (auto& root : roots)
            root = TFilePath(folder);
        // The table models ask the installed engine.
        auto engine = NewSQLiteEngine();
        KTServices::Install<IDataSourceIntrospection>(engine);
        Catalogue = std::make_unique<TktPresentationsTransition>(NewAppDataAccess(engine, roots),
                                                                 folder + u"hlsl/", folder);
    }
    ~TCatalogue() {
        Catalogue.reset();
        KTServices::Remove<IDataSourceIntrospection>();
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }
};
