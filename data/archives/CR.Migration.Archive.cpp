#include "data/archives/CR.Migration.Archive.h"

#include "base/core/KT.Exceptions.h"
#include "base/files/KT.FileDirUtils.h"
#include "base/io/KT.PathText.Files.h"
#include "base/io/KT.PlatformFiles.h"
#include "base/synchronization/KT.Sync.h"
#include "data/archives/CR.DataCopy.h"
#include "data/archives/CR.PresDocVersion.h"
#include "data/models/CR.Model.h"

namespace {

bool FolderExists(const TFilePath& Folder) {
    return !Folder.Text().empty() && PathExists(Folder.Text());
}

// Moves the staged database over the archive's once no open holds a lock on the file. The lock
// table is read rather than probed through a descriptor, whose close would drop the record locks
// of a connection of this process that is still inside a transaction.
bool Promote(const TFilePath& Staged, const TFilePath& DB, const TcrPromoteWait& Wait) {
    return KTWait::Backoff(
        [&] { return !HasFileLocks(DB.Text()) && MoveFileReplace(Staged.Text(), DB.Text()); }, Wait.TimeoutMS,
        Wait.FirstDelayMS, Wait.LargestDelayMS, true);
}

} // namespace

bool MigrateFile(const std::shared_ptr<IMigrationDataAccess>& DataAccess,
                 const std::shared_ptr<IArchive>& Archive, const TcrMigrateProgress& OnProgress,
                 const TcrPromoteWait& Wait) {
    const TDataCopyProgress progress = [&](int64_t Done, int64_t Total) {
        if (OnProgress)
            OnProgress(Done, Total);
    };
    const TFilePath db = Archive->GetDBPath();
    const TFilePath conversion = (db.Dir() / TFilePath(ConversionFolderName)).AsDir();
    const TFilePath staged = conversion / TFilePath(u"main.db");
    try {
        Archive->ReleaseConnections();
        if (FolderExists(conversion))
            CleanUpFolder(conversion);
        if (!ForceDirectories(conversion.Text()))
            RaiseKTErrorCtx(u"MigrateFile", u"cannot create \"%s\"", {conversion.Text()});
        if (!DataAccess->Create(staged, DDL(TcrFileData::Archive))) {
            CleanUpFolder(conversion);
            return false;
        }
        const TDataCopyPair pair{{db, ArchiveAttachedDB().Alias}, staged, DDL(TcrFileData::Archive), {}};
        NewDataCopyPlan(DataAccess, {pair})->Run(progress);
        WritePresDocVersion(DataAccess->Open(staged, {}), DocumentDataVersion());
        const bool promoted = Promote(staged, db, Wait);
        if (FolderExists(conversion))
            CleanUpFolder(conversion);
        return promoted;
    } catch (...) {
        LogCurrentExceptionFmt(u"MigrateFile", u"converting %s", {db.Text()}, TLogSeverity::Error);
        if (FolderExists(conversion))
            CleanUpFolder(conversion);
        return false;
    }
}

TcrArchiveMigrateFunc CRArchiveMigrateFunc(const std::shared_ptr<IMigrationDataAccess>& DataAccess,
                                           const TcrMigrateProgress& OnProgress) {
    return [DataAccess, OnProgress](const std::shared_ptr<IArchive>& Archive) {
        return MigrateFile(DataAccess, Archive, OnProgress);
    };
}

bool MigrateArchive(const std::shared_ptr<IMigrationDataAccess>& DataAccess,
                    std::shared_ptr<IArchive>& Archive, const TcrMigrateProgress& OnProgress,
                    const std::function<void()>& OnFailure,
                    const std::shared_ptr<IcrArchiveMigrationHandler>& Handler) {
    if (ArchiveCheck(Archive, CRArchiveMigrateFunc(DataAccess, OnProgress)))
        return true;
    const TcrArchiveStatus status = ArchiveStatus(Archive);
    if (OnFailure)
        OnFailure();
    Archive.reset();
    if (Handler)
        Handler->NotifyStatus(status);
    return false;
}
