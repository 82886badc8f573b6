#include "data/access/CR.Data.App.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.PathText.h"
#include "base/core/KT.Str.h"
#include "base/files/KT.FileDirUtils.h"
#include "data/access/CR.Data.Shared.h"
#include "data/access/CR.ForeignSchema.h"

namespace {

using A = TcrAppData;
using F = TcrFileData;
using TSource = std::shared_ptr<IDataSource>;

[[noreturn]] void RaiseInvalidName(std::u16string_view Kind, const TFilePath& FileName) {
    RaiseKTErrorCtx(u"TAppDataAccess.ExpandFileNameFor", u"invalid %s database filename \"%s\"",
                    {Kind, FileName.Text()});
}

bool EndsWith(const TFilePath& FileName, std::u16string_view Suffix) {
    return KTStr::EndsWith(FileName.Text(), Suffix, TStrFold::Unicode);
}

// A relative name that climbs above its folder at any step ("..", "a/../..").
bool ClimbsOut(std::u16string_view Name) {
    int32_t depth = 0;
    size_t start = 0;
    while (start <= Name.size()) {
        size_t end = Name.find(u'/', start);
        if (end == std::u16string_view::npos)
            end = Name.size();
        const std::u16string_view part = Name.substr(start, end - start);
        if (part == u"..") {
            if (--depth < 0)
                return true;
        } else if (!part.empty() && part != u".") {
            ++depth;
        }
        start = end + 1;
    }
    return false;
}

TFilePath InFolder(const TFilePath& Folder, const TFilePath& FileName) {
    return TFilePath(ExpandPathFrom(Folder.Text(), FileName.Text()));
}

class TAppDataAccess : public IAppDataAccess {
public:
    TAppDataAccess(std::shared_ptr<IDataEngine> Engine, const TcrAppDataRootPaths& RootPaths)
        : FEngine(std::move(Engine)), FRootPaths(RootPaths), FContexts(FEngine) {}

    void PurgeConnections(const TFilePathFilter& Filter) override {
        if (!Filter) {
            FMetadata.Purge();
            FContexts.Purge();
            return;
        }
        FMetadata.Purge([&](const std::u16string& Key) {
            return Filter(
                PathFor(TcrAppDataHelper::Parse(std::u16string_view(Key).substr(0, Key.find(u'|')))));
        });
        FContexts.Purge(Filter);
    }

    std::shared_ptr<IEntityStore> OpenStore(const TSource& DB) override {
        A kind;
        const bool known = TcrAppDataHelper::TryParse(FEngine->GetSourceName(DB), kind);
        return StoreOver(*FEngine, FMetadata, DB,
                         known ? TcrAppDataHelper::Name(kind) : std::u16string_view());
    }

    bool Exists(A Data) override { return PathExists(PathFor(Data).Text()); }
    bool Create(A Data) override {
        return FEngine->InitIfEmpty(OpenSource(PathFor(Data), TDataOpen::AllowCreate),
                                    TcrAppDataHelper::DDL(Data));
    }
    bool Create(TcrAppDataSet Data) override {
        for (int32_t i = 0; i < 8; ++i)
            if (i < AppDataCount && Data.Contains(static_cast<A>(i)) && !Create(static_cast<A>(i)))
                return false;
        return true;
    }
    void Compact(const TSource& DB) override { FEngine->Compact(DB); }

    TSource OpenBibleDownloads(TDataOpenSet Opts) override { return OpenKind(A::BibleDownloads1, Opts); }
    TSource OpenBibleWraps(TDataOpenSet Opts) override { return OpenKind(A::BibleWraps3, Opts); }
    TSource OpenMIDIControls(TDataOpenSet Opts) override { return OpenKind(A::MIDIControls7, Opts); }
    TSource OpenRemoteControlClients(TDataOpenSet Opts) override {
        return OpenKind(A::RemoteControlClients2, Opts);
    }
    TSource OpenShapes(TDataOpenSet Opts) override { return OpenKind(A::Shapes1, Opts); }
    TSource OpenUpdates(TDataOpenSet Opts) override { return OpenKind(A::Updates2, Opts); }

    bool Exists(F Data, const TFilePath& FileName) override {
        return PathExists(Expand(Data, FileName).Text());
    }
    bool Create(F Data, const TFilePath& FileName) override {
        return FEngine->InitIfEmpty(NewDataSource(OpenFileContext(Data, FileName, TDataOpen::AllowCreate)),
                                    DDL(Data));
    }
    TSource OpenBible(const TFilePath& FileName, TDataOpenSet Opts) override {
        TSource source = NewDataSource(OpenFileContext(F::Bible, FileName, Opts));
        // Bibles come from outside: one that may be written carries no triggers or views of its own.
        const TFilePath file = Expand(F::Bible, FileName);
        if (!Opts.Contains(TDataOpen::ReadOnly) && PathExists(file.Text()))
            RefuseForeignTriggersAndViews(source, DDL(F::Bible), file.Text());
        return source;
    }
    TSource OpenArchive(const TFilePath& Path, TDataOpenSet Opts) override {
        return NewDataSource(OpenArchiveContext(Path, Opts));
    }
    std::shared_ptr<IDataContext> OpenArchiveContext(const TFilePath& Path, TDataOpenSet Opts) override {
        return OpenFileContext(F::Archive, Path, Opts);
    }
    TSource OpenTransition(const TFilePath& FileName, TDataOpenSet Opts) override {
        return NewDataSource(OpenFileContext(F::Transition, FileName, Opts));
    }

private:
    TFilePath PathFor(A Data) const {
        return FRootPaths[static_cast<size_t>(TcrAppDataHelper::Root(Data))] /
               TcrAppDataHelper::FileName(Data);
    }
    TFilePath Expand(F Data, const TFilePath& FileName) const {
        return ExpandFileNameFor(FRootPaths, Data, FileName);
    }

    // Bibles share a context per configuration, transitions and archives get their own. Bibles
    // (downloaded) and archives (from other people) are databases from outside the program.
    std::shared_ptr<IDataContext> OpenFileContext(F Data, const TFilePath& FileName, TDataOpenSet Opts) {
        const auto config = FEngine->NewConfig(Expand(Data, FileName), Opts, TICULocaleID::Root());
        if (Data != F::Transition)
            FEngine->SetUntrusted(config);
        return Data == F::Bible ? FContexts.Get(config) : FEngine->NewContext(config);
    }
    TSource OpenSource(const TFilePath& File, TDataOpenSet Opts) {
        return NewDataSource(FContexts.Get(FEngine->NewConfig(File, Opts, TICULocaleID::Root())));
    }
    TSource OpenKind(A Data, TDataOpenSet Opts) { return OpenSource(PathFor(Data), Opts); }

    std::shared_ptr<IDataEngine> FEngine;
    TcrAppDataRootPaths FRootPaths;
    TSharedContexts FContexts;
    TMetadataCache FMetadata;
};

class TMigrationDataAccess : public IMigrationDataAccess {
public:
    explicit TMigrationDataAccess(std::shared_ptr<IDataEngine> Engine) : FEngine(std::move(Engine)) {}

    TDbDDL GetDDL(const TFilePath& Path) override { return FEngine->GetDDL(Open(Path, TDataOpen::ReadOnly)); }
    bool Create(const TFilePath& Path, const TDbDDL& DDL) override {
        return FEngine->InitIfEmpty(Open(Path, TDataOpen::AllowCreate), DDL);
    }
    // Migrated data (an archive's database, an older installation's) comes from outside. SQLite's
    // defensive mode refuses journal_mode=OFF, so such a connection keeps its journal.
    std::shared_ptr<IDataSource> Open(const TFilePath& Path, TDataOpenSet Opts) override {
        return Open(Path, {}, Opts);
    }
    std::shared_ptr<IDataSource> Open(const TFilePath& Path, const std::vector<TAttachedDB>& Attached,
                                      TDataOpenSet Opts) override {
        const auto config = FEngine->NewConfig(Path, Attached, Opts - TDataOpenSet(TDataOpen::NoAtomicity),
                                               TICULocaleID::Root());
        FEngine->SetUntrusted(config);
        return NewDataSource(FEngine->NewContext(config));
    }

private:
    std::shared_ptr<IDataEngine> FEngine;
};

} // namespace

TFilePath ExpandFileNameFor(const TcrAppDataRootPaths& RootPaths, TcrFileData Data,
                            const TFilePath& FileName) {
    switch (Data) {
    case F::Bible: {
        // Bible names come from catalogues and downloads: every one stays in the bible folder, a
        // relative one that climbs out as much as an absolute one elsewhere.
        const TFilePath& folder = RootPaths[static_cast<size_t>(TcrAppDataRoot::Assets_Bibles)];
        if (!EndsWith(FileName, u".crb") || (IsRelativePath(FileName.Text()) && ClimbsOut(FileName.Text())))
            RaiseInvalidName(u"bible", FileName);
        const TFilePath file = InFolder(folder, FileName);
        std::u16string inside;
        if (!MakeRelativePath(ExpandFullPath(folder.Text()), file.Text(), inside, TStrFold::None) ||
            inside == u".")
            RaiseInvalidName(u"bible", FileName);
        return file;
    }
    case F::Transition:
        if (!EndsWith(FileName, u".dfx") && !EndsWith(FileName, u".dfx.tmp"))
            RaiseInvalidName(u"transition", FileName);
        return InFolder(RootPaths[static_cast<size_t>(TcrAppDataRoot::Assets_Transitions)], FileName);
    case F::Archive: {
        // The folder itself ("dir/"), its "main" and its "main.db" all name one file.
        const std::u16string name = FileName.FileName();
        const size_t dot = name.rfind(u'.');
        const std::u16string_view stem = std::u16string_view(name).substr(0, dot);
        const bool extensionOk =
            dot == std::u16string::npos ||
            KTStr::Same(std::u16string_view(name).substr(dot), u".db", TStrFold::Unicode);
        if (!extensionOk || (!stem.empty() && stem != u"main"))
            RaiseInvalidName(u"presentation", FileName);
        return FileName.Dir() / TFilePath(u"main.db");
    }
    }
    RaiseUnhandledCase(u"ExpandFileNameFor", Data);
}

std::shared_ptr<IAppDataAccess> NewAppDataAccess(std::shared_ptr<IDataEngine> Engine,
                                                 const TcrAppDataRootPaths& RootPaths) {
    return std::make_shared<TAppDataAccess>(std::move(Engine), RootPaths);
}

std::shared_ptr<IMigrationDataAccess> NewMigrationDataAccess(std::shared_ptr<IDataEngine> Engine) {
    return std::make_shared<TMigrationDataAccess>(std::move(Engine));
}
