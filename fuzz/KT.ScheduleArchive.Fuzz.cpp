// Schedule archives (".crsx") from outside bytes, opened as the program opens them: the package
// unpacked into a work folder of its own, its database checked against the declared schema, its
// media dates aligned, its version read, then closed and cleaned up. Invariants: an archive that
// opens holds no trigger or view its declaration lacks and, unless it is of an older version, no
// declared table defined otherwise; nothing is left behind in the work folder after the close.
#include "fuzz/KT.Fuzz.h"

#include "base/core/KT.Services.h"
#include "base/core/KT.Utf8.h"
#include "data/access/CR.Data.App.h"
#include "data/access/CR.ForeignSchema.h"
#include "data/archives/CR.Archive.h"
#include "data/archives/CR.PresDocVersion.h"
#include "data/core/KT.QueryBuilder.h"
#include "data/engine/CR.Model.Introspection.h"
#include "data/sqlite/CR.SQLiteEngine.h"

#include <filesystem>
#include <stdlib.h>

namespace {

struct TWorld {
    std::shared_ptr<IDataEngine> Engine = NewSQLiteEngine();
    std::shared_ptr<IAppDataAccess> Access;
    std::string Folder;
    TWorld() {
        KTServices::Exchange<IDataSourceIntrospection>(Engine);
        char folder[] = "/tmp/archive-fuzz-XXXXXX";
        KT_FUZZ_CHECK(mkdtemp(folder) != nullptr);
        Folder = folder;
        TcrAppDataRootPaths roots;
        for (auto& root : roots)
            root = TFilePath(KTStr::FromUTF8(Folder));
        Access = NewAppDataAccess(Engine, roots);
    }
};

// Every declared table of the database has its declared definition.
bool TablesAsDeclared(const std::shared_ptr<IDataSource>& DB) {
    const std::shared_ptr<IDataObjList> rows =
        DB->Fetch(RawRead(u"select name, sql from sqlite_master where type = 'table'"));
    for (int32_t i = 0; i < rows->GetCount(); ++i) {
        const TDataObjRef row = rows->GetItem(i);
        TDDLStatement declared;
        if (DDL(TcrFileData::Archive).FindEntity(row->GetByIndex(0).AsStringOr(u""), declared) &&
            !SameSQL(declared.Def, row->GetByIndex(1).AsStringOr(u"")))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    static TWorld world;
    const std::u16string file = KTFuzz::WriteTempFile("input.crsx", {Data, Size});
    const std::string work = world.Folder + "/work";
    KTFuzz::Refusable([&] {
        if (!IsArchiveFile(TFilePath(file), {TArchiveKind::Schedule}))
            return;
        const auto archive =
            CRArchive::Open(world.Access, TFilePath(file), TFilePath(KTStr::FromUTF8(work)).AsDir(),
                            {TArchiveOpt::CleanUpOnClose}, nullptr);
        if (!archive)
            return;
        const auto db = archive->OpenDB();
        KT_FUZZ_CHECK(ForeignTriggersAndViews(db, DDL(TcrFileData::Archive)).empty());
        TcrVersionRange version;
        // One of an older version is converted after the open: its columns may differ till then.
        if (!ReadPresDocVersion(db, version) || !(version.FVersion < DocumentDataVersion().FVersion))
            KT_FUZZ_CHECK(TablesAsDeclared(db));
        archive->Close();
        KT_FUZZ_CHECK(!std::filesystem::exists(work));
    });
    std::error_code ignored;
    std::filesystem::remove_all(work, ignored);
    return 0;
}
