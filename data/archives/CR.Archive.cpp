/*
 * Unpacks a zip package into a work folder, lets callers use the database and media there, and
 * packs the folder into a new package on save. Opening extracts the files, refuses or strips
 * schema the package brought, and then brings stored media dates in line with the extracted files.
 * Saving purges and compacts the work database in place, lets the packer queue media, and
 * compresses to a temporary file that replaces the target. The database context is shared by every
 * source handed out until the connections are released, which has to happen before the database
 * file is deleted or created anew. Closing empties the stored paths, and a save asked for after
 * that returns false.
 */
#include "data/archives/CR.Archive.h"

#include "base/core/KT.Disposable.h"
#include "base/core/KT.Log.h"
#include "base/core/KT.Str.h"
#include "base/core/KT.Utf8.h"
#include "base/files/KT.FileDirUtils.h"
#include "base/io/KT.PathText.Files.h"
#include "base/io/KT.PlatformFiles.h"
#include "base/io/KT.PosixIO.h"
#include "data/access/CR.ForeignSchema.h"
#include "data/archives/CR.PresDocMaintenance.h"
#include "data/archives/CR.PresDocVersion.h"
#include "data/core/KT.QueryBuilder.h"
#include "data/models/SQLiteSysModel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

namespace {

using TSource = std::shared_ptr<IDataSource>;

// The order must match TArchiveKind, because an index here is cast to the enum and back: u".crpx"
// sits at index 1, which is Presentation.
constexpr std::array<std::u16string_view, 3> Extensions = {u".crsx", u".crpx", u".crtx"};
constexpr std::u16string_view DBName = u"main.db";
constexpr std::u16string_view MediaName = u"media";

std::string U8(const TFilePath& Path) {
    return KTStr::ToUTF8(Path.Text());
}

bool IsFolder(const TFilePath& Path) {
    return KTPosix::IsFolder(U8(Path));
}

// How often a clause that acts on the program's own writes appears in a normalised definition: a
// conflict clause (ON CONFLICT REPLACE deletes rows) or a foreign key's action (cascades, sets).
int32_t WriteActionsIn(std::u16string_view NormalizedSQL) {
    // Plain substring counting over all four clauses: "on delete set null on update cascade" gives
    // 2, one for "set null" and one for "cascade". The text has to be normalised first, since the
    // clauses are searched in lower case with single spaces.
    int32_t count = 0;
    for (const std::u16string_view clause : {u"on conflict", u"cascade", u"set null", u"set default"})
        for (size_t at = NormalizedSQL.find(clause); at != std::u16string_view::npos;
             at = NormalizedSQL.find(clause, at + 1))
            ++count;
    return count;
}

// A table of the package's database that the declaration holds under another definition refuses
// the archive: "<file> holds the table "x" unlike its declaration". A package of this version
// defines each such table as declared (columns, constraints); one of an older version, whose
// columns differ until it is converted, may hold no clause acting on writes beyond the
// declaration's. Tables the declaration lacks are left alone: the program never writes them.
void RefuseTablesUnlikeTheirDeclaration(const TSource& DB, const TDbDDL& Declared, std::u16string_view What) {
    TcrVersionRange version;
    // A version that cannot be read does not count as older, so such a package has to match the
    // declarations exactly.
    const bool older = ReadPresDocVersion(DB, version) && version.FVersion < DocumentDataVersion().FVersion;
    SQLiteSysMdl::sqlite_schema schema;
    const auto query = SelectFrom(schema.Entity())
                           ->Select(schema.name())
                           ->Select(schema.sql())
                           ->Where(schema.type_() == u"table")
                           ->OrderBy(schema.Field(u"rowid"));
    const std::shared_ptr<IDataObjList> rows = DB->Fetch(query);
    for (int32_t i = 0; i < rows->GetCount(); ++i) {
        const TDataObjRef row = rows->GetItem(i);
        const std::u16string name = row->GetByIndex(0).AsStringOr(u"");
        const std::u16string sql = row->GetByIndex(1).AsStringOr(u"");
        TDDLStatement declared;
        // The order of the tests matters: FindEntity fills declared, which the later tests read.
        // For an older package the counts decide: with two write clauses in the declaration, a
        // table holding one or two passes and a table holding three is refused.
        if (!Declared.FindEntity(name, declared) || SameSQL(declared.Def, sql) ||
            (older && WriteActionsIn(NormalizeSQL(sql)) <= WriteActionsIn(NormalizeSQL(declared.Def))))
            continue;
        KTLog::WriteFmt(TLogSeverity::Warning, u"TArchive.Open",
                        u"%s holds the table \"%s\" unlike its declaration: refused", {What, name});
        RaiseKTErrorCtx(u"TArchive.Open", u"%s holds the table \"%s\" unlike its declaration", {What, name});
    }
}

// The last-write time of a regular file (never through a link), or false.
bool TryGetRegularFileTime(const std::string& Path, TInstant& Time) {
    // A link, folder or device fails the S_ISREG test, because lstat describes the entry itself.
    // Time is left untouched whenever the result is false.
    struct stat info {};
    if (lstat(Path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    Time = TInstant(info.st_mtim);
    return true;
}

// Has to be owned by a shared pointer, as the factories below arrange, because PrepareSave hands
// the packer a shared reference to this object.
class TArchive final : public TDisposable, public IArchive {
public:
    TArchive(std::shared_ptr<IAppDataAccess> Data, TArchiveKind Kind, const TFilePath& ArchivePath,
             const TFilePath& WorkDir, TArchiveOpts Opts, std::shared_ptr<IArchiveProgress> Progress)
        : FData(std::move(Data)), FProgress(std::move(Progress)), FOpts(Opts), FZip(TktZip::Create()),
          FKind(Kind), FArchivePath(ArchivePath), FWorkDir(WorkDir.AsDir()),
          FDBPath(FWorkDir / TFilePath(DBName)) {}

    TArchiveKind GetKind() const override { return FKind; }
    TFilePath GetArchivePath() const override { return FArchivePath; }
    TFilePath GetWorkDir() const override { return FWorkDir; }
    TFilePath GetMediaDir() const override { return (FWorkDir / TFilePath(MediaName)).AsDir(); }
    TFilePath GetDBPath() const override { return FDBPath; }
    bool GetHasPackedMedia() const override { return FHasPackedMedia; }
    bool GetCancelled() const override { return FCancelled; }
    void SetProgress(std::shared_ptr<IArchiveProgress> Value) override { FProgress = std::move(Value); }

    // The context is opened once and kept, so successive calls give separate sources over the same
    // context. After ReleaseConnections the next call opens a fresh one.
    TSource OpenDB() override {
        if (!FContext)
            FContext = FData->OpenArchiveContext(FDBPath, {});
        return NewDataSource(FContext);
    }

    void ReleaseConnections() override {
        if (FContext)
            FContext->PurgeConnections();
        FContext.reset();
    }

    // FPackZip is set only while SaveAs runs PrepareSave, so a call at another time raises. The
    // entry name is rebuilt from the checked parts instead of taken as given: parts "a" and
    // "b.png" become "media/a/b.png". The flag is inverted on the way, so Compress = true passes
    // the same value SaveAs passes for the database.
    void AddMedia(const TFilePath& MediaFileName, bool Compress) override {
        if (!FPackZip)
            RaiseKTErrorCtxMsg(u"TArchive.AddMedia", u"no save is being prepared");
        const std::vector<std::u16string> parts = ConfinedNameParts(MediaFileName.Text());
        if (parts.empty())
            RaiseKTErrorCtx(u"TArchive.AddMedia", u"media file name \"%s\" leaves the media folder",
                            {MediaFileName.Text()});
        std::u16string name(MediaName);
        for (const std::u16string& part : parts)
            name += u"/" + part;
        FPackZip->AddFiles(name, !Compress);
    }

    bool Save(const std::shared_ptr<IArchivePacker>& Packer) override { return SaveAs(FArchivePath, Packer); }
    bool SaveAs(const TFilePath& NewArchivePath, const std::shared_ptr<IArchivePacker>& Packer) override;
    void Close() override;

    void CreateNew();
    bool Open();

protected:
    // Close still uses the zip object and the work folder, so it has to run before FZip is
    // dropped.
    void DoDispose() override {
        Close();
        FZip.reset();
    }

private:
    bool ReleaseDB();
    // The work copy is the program's to write: triggers and views the package brought go first,
    // and a table defined unlike its declaration refuses the archive.
    void DropForeignSchema();
    void FixMediaDates();
    bool PrepareSave(const std::shared_ptr<IArchivePacker>& Packer);
    // Reports Stage with a percent of 100 and turns a False answer into a cancel of the pass.
    TktZipProgress ProgressHandler(uint8_t Stage) {
        // The handler holds a bare this, so it must not run after the archive is gone. Abort only
        // reaches the zip pass; FCancelled keeps the answer for Open and SaveAs to test once the
        // pass has ended.
        return [this, Stage](TktZip&, int32_t Percent, bool& Abort) {
            FCancelled = !Report(Stage, 100, Percent);
            Abort = FCancelled;
        };
    }
    // With no progress object the answer is true, so nothing can cancel the work.
    bool Report(uint8_t Stage, int64_t Total, int64_t Position) {
        return !FProgress || FProgress->Progress(Stage, Total, Position);
    }
    void RaiseStillOpen(std::u16string_view Context) const {
        RaiseKTErrorCtx(Context, u"a connection is still open on %s", {FDBPath.Text()});
    }

    std::shared_ptr<IAppDataAccess> FData;
    std::shared_ptr<IDataContext> FContext;
    std::shared_ptr<IArchiveProgress> FProgress;
    TArchiveOpts FOpts;
    std::shared_ptr<IktZip> FZip;
    // Non-null only during PrepareSave; AddMedia uses it both as its target and as the sign that a
    // save is under way.
    std::shared_ptr<IktZip> FPackZip;
    TArchiveKind FKind;
    TFilePath FArchivePath;
    // Must stay declared before FDBPath, whose initialiser reads it: members are initialised in
    // declaration order.
    TFilePath FWorkDir;
    TFilePath FDBPath;
    // Set by a full Open only. It stays false for a new archive and for one opened with DBOnly,
    // and then SaveAs packs just the media that AddMedia queues.
    bool FHasPackedMedia = false;
    bool FCancelled = false;
};

// Clears the way for a new database file. Our own connections go first, so a lock found afterwards
// belongs to some other holder and gives false. A file that is already absent counts as success,
// and after the removal the path is checked again, so true means that no file is left.
bool TArchive::ReleaseDB() {
    ReleaseConnections();
    const std::u16string& db = FDBPath.Text();
    if (!PathExists(db))
        return true;
    if (HasFileLocks(db)) // never a descriptor probe: its close would drop our connections' locks
        return false;
    RemoveFile(db);
    return !PathExists(db);
}

// A database left in the work folder by earlier use is removed before Create runs. The current
// version is written at once, so that a later open holds the package to the exact declarations.
void TArchive::CreateNew() {
    ForceDirectories(FWorkDir.Text());
    ForceDirectories(GetMediaDir().Text());
    if (!ReleaseDB())
        RaiseStillOpen(u"TArchive.CreateNew");
    FData->Create(TcrFileData::Archive, FDBPath);
    WritePresDocVersion(OpenDB(), DocumentDataVersion());
}

// The old work database must be gone before extraction, or the rows read later could come from a
// previous package. Returns false only when the user cancelled; other failures raise.
bool TArchive::Open() {
    FZip->SetFileName(FArchivePath.Text());
    FZip->SetBaseDir(FWorkDir.Text());
    FZip->Open(TktZipFileMode::ReadDenyWrite); // callers test the file with IsArchiveFile first
    if (!ReleaseDB())
        RaiseStillOpen(u"TArchive.Open");
    // This path reports no progress, cannot be cancelled and leaves the media folder and the media
    // dates alone. The schema check still applies.
    if (FOpts.Contains(TArchiveOpt::DBOnly)) {
        FZip->ExtractFiles(DBName);
        DropForeignSchema();
        return true;
    }
    FCancelled = false;
    FZip->SetOnProgress(ProgressHandler(0));
    Report(0, 1, 0);
    FZip->ExtractFiles(u"*.*");
    // Has to be read before the next line creates the folder, after which the answer would be true
    // for every package.
    FHasPackedMedia = IsFolder(GetMediaDir());
    ForceDirectories(GetMediaDir().Text());
    Report(0, 1, 1);
    FZip->SetOnProgress(nullptr);
    // Close also removes the partly extracted work folder when CleanUpOnClose is set.
    if (FCancelled) {
        Close();
        return false;
    }
    DropForeignSchema();
    if (FHasPackedMedia)
        FixMediaDates();
    return true;
}

// A package without a database passes, as there is nothing to check. Tables are judged before
// anything is dropped, so a refused archive raises with its triggers and views still in place.
void TArchive::DropForeignSchema() {
    if (!PathExists(FDBPath.Text()))
        return;
    RefuseTablesUnlikeTheirDeclaration(OpenDB(), DDL(TcrFileData::Archive), FArchivePath.Text());
    DropForeignTriggersAndViews(OpenDB(), DDL(TcrFileData::Archive), FArchivePath.Text());
}

// Sets modified_date of each media row to the time of its extracted file. All four tables share
// one transaction, committed only after the last of them.
void TArchive::FixMediaDates() {
    const TSource db = OpenDB();
    TTransactionScope transaction;
    db->BeginTransaction(transaction);
    for (std::u16string_view table :
         {u"resource_video", u"resource_image", u"resource_audio", u"resource_powerpoint"}) {
        TQueryAlias media, resource, file;
        const auto query = SelectFrom(media.Entity(table));
        query->Select(media.Field(u"rowid"));
        query->Select(media.Field(u"modified_date"));
        query->Select(file.Field(u"filename"));
        // The inner join leaves out media rows that have no resource. The left join below keeps
        // rows without a file; their null name reads as empty, gives no parts and is skipped in
        // the loop.
        query->Join(resource.Entity(u"resource"))
            ->On(resource.Field(u"rowid") == media.Field(u"resource_id"));
        query->LeftJoin(file.Entity(u"file"))->On(file.Field(u"rowid") == media.Field(u"file_id"));
        const std::shared_ptr<IDataObjList> rows = db->Fetch(query);
        for (int32_t i = 0; i < rows->GetCount(); ++i) {
            const TDataObjRef row = rows->GetItem(i);
            // Names come from the package: one that leaves the media folder is skipped.
            const std::vector<std::u16string> parts = ConfinedNameParts(row->GetByIndex(2).AsStringOr(u""));
            if (parts.empty())
                continue;
            TFilePath path = GetMediaDir();
            for (const std::u16string& part : parts)
                path = path / TFilePath(part);
            TInstant fileTime;
            // Rows whose file is missing or not regular keep their date, and a row that already
            // agrees is not written again.
            if (!TryGetRegularFileTime(U8(path), fileTime) ||
                row->GetByIndex(1).AsInstantOr(TInstant()) == fileTime)
                continue;
            TQueryAlias target;
            db->Exec(UpdateTable(target.Entity(table))
                         ->Value(target.Field(u"modified_date"), Param(fileTime))
                         ->Where(target.Field(u"rowid") == Param(row->GetByIndex(0).AsInt64Or(0))));
        }
    }
    transaction.Commit();
}

// The order matters: the work folder is cleaned while its path is still known, and the paths are
// emptied afterwards. A second call finds an empty FWorkDir and skips the cleaning. The last line
// releases the connections when no clean-up was asked for.
void TArchive::Close() {
    if (FZip) {
        FZip->Close();
        FZip->SetFileName(u"");
    }
    FArchivePath = TFilePath();
    if (FOpts.Contains(TArchiveOpt::CleanUpOnClose) && !FWorkDir.Text().empty()) {
        ReleaseDB();
        CleanUpFolder(FWorkDir);
    }
    FWorkDir = TFilePath();
    FDBPath = TFilePath();
    ReleaseConnections();
}

// Changes the work database itself, not a copy. The theme is embedded before unused themes are
// purged, and resources are purged before PackMedia, so the packer sees only those that remain.
// Without a packer only the purges run and the result is true.
bool TArchive::PrepareSave(const std::shared_ptr<IArchivePacker>& Packer) {
    const TSource db = OpenDB();
    if (!db)
        return false;
    bool packed = true;
    {
        // The inner block ends the transaction before Compact runs. When PackMedia answers false,
        // the embedded theme and the purges are rolled back too.
        TTransactionScope transaction;
        db->BeginTransaction(transaction);
        if (Packer)
            Packer->EmbedTheme(db);
        PurgeUnusedThemes(db);
        PurgeUnusedResources(db);
        if (Packer)
            packed = Packer->PackMedia(SharedThis<IArchive>(), db);
        if (packed) {
            PurgeUnusedFiles(db);
            transaction.Commit();
        } else {
            transaction.Rollback();
        }
    }
    if (packed)
        FData->Compact(db);
    return packed;
}

bool TArchive::SaveAs(const TFilePath& NewArchivePath, const std::shared_ptr<IArchivePacker>& Packer) {
    if (FWorkDir.Text().empty() || NewArchivePath.Text().empty())
        return false;
    // Saving to "/a/show.crsx" writes "/a/show.crsx.tmp", in the same folder, so the final move is
    // a rename within one directory.
    const std::u16string temp = NewArchivePath.Text() + u".tmp";
    std::shared_ptr<IktZip> pack = TktZip::Create();
    pack->SetFileName(temp);
    pack->SetBaseDir(FWorkDir.Text());
    if (!pack->Open(TktZipFileMode::Create))
        return false;
    // Names are queued here and the contents are read later by CompressFiles, so the package gets
    // the database as PrepareSave leaves it.
    pack->AddFiles(DBName, false);
    if (FHasPackedMedia)
        pack->AddFilesRecursive(MediaName, false);
    FCancelled = false;
    FPackZip = pack;
    bool prepared = false;
    // FPackZip has to be cleared on this path as well, or AddMedia would go on accepting files for
    // a package that is already closed.
    try {
        prepared = PrepareSave(Packer);
    } catch (...) {
        FPackZip.reset();
        pack->Close();
        throw;
    }
    FPackZip.reset();
    if (!prepared) {
        pack->Close();
        RemoveFile(temp);
        return false;
    }
    pack->SetOnProgress(ProgressHandler(2));
    Report(2, 1, 0);
    pack->CompressFiles();
    Report(3, 1, 1);
    pack->Close();
    pack->SetOnProgress(nullptr);
    // The target has not been touched yet, so dropping the temporary file is enough. The changes
    // PrepareSave committed stay in the work database.
    if (FCancelled) {
        RemoveFile(temp);
        return false;
    }
    // One rename replaces the target: a failure keeps the old archive file, the archive bound to
    // it and the finished package beside it. The package is on disk before the rename, and the
    // rename before the save reports success.
    if (!MoveFileReplaceSynced(temp, NewArchivePath.Text()))
        return false;
    // The lock on the old package is held until the new one is in place. The object that wrote the
    // package then reopens it for reading, and later calls of Save go to the new path.
    FZip->Close();
    FZip = pack;
    FZip->Open(NewArchivePath.Text(), TktZipFileMode::ReadDenyWrite);
    FArchivePath = NewArchivePath;
    return true;
}

} // namespace

// Only the end of the name is looked at, not the file: "Show.CRPX" matches index 1 and gives
// Presentation. Kind is left unset when the result is false.
bool TryGetArchiveKind(const TFilePath& Path, TArchiveKind& Kind) {
    const std::u16string& text = Path.Text();
    for (size_t i = 0; i < Extensions.size(); ++i) {
        if (KTStr::EndsWith(text, Extensions[i], TStrFold::Unicode)) {
            Kind = static_cast<TArchiveKind>(i);
            return true;
        }
    }
    return false;
}

// Inverse of TryGetArchiveKind. Kind must be one of the declared values, as the index is not
// checked.
std::u16string_view ArchiveExtension(TArchiveKind Kind) {
    return Extensions[static_cast<size_t>(Kind)];
}

// The file itself is examined last, and only when the name already gives an accepted kind.
bool IsArchiveFile(const TFilePath& Path, TArchiveKinds Kinds) {
    TArchiveKind kind;
    return TryGetArchiveKind(Path, kind) && Kinds.Contains(kind) && TktZip::IsValid(Path.Text());
}

// Blank text is turned away before ToAbsolute can make a real folder of it. "//" fails the second
// test because it holds nothing but slashes, while "/tmp/x" passes.
bool IsCleanableFolder(const TFilePath& Folder) {
    if (Folder.Text().find_first_not_of(u" \t\r\n") == std::u16string::npos)
        return false;
    return Folder.ToAbsolute().Text().find_first_not_of(u'/') != std::u16string::npos;
}

// An empty result means either that everything went or that the path was not cleanable.
std::vector<std::u16string> CleanUpFolder(const TFilePath& Folder) {
    std::vector<std::u16string> kept;
    if (!IsCleanableFolder(Folder))
        return kept;
    std::string path = U8(Folder.ToAbsolute());
    // The trailing slash has to go, or the last name would come out empty. "/tmp/work/" becomes
    // "/tmp/work", split into parent "/tmp" and name "work"; "/work" has its slash at 0 and gets
    // "/" as parent.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    const KTPosix::TFdGuard above(KTPosix::Open(parent.c_str(), O_RDONLY | O_DIRECTORY));
    if (above.Get() < 0) {
        // A missing parent means the folder does not exist either, so there is nothing to report.
        // Other errors list the whole folder as kept.
        if (errno != ENOENT)
            kept.push_back(KTStr::FromUTF8(path));
    } else {
        // Descriptor by descriptor: a tree of any depth goes, whatever its path length.
        for (const std::string& name : KTPosix::RemoveTreeAt(above.Get(), path.substr(slash + 1)))
            kept.push_back(KTStr::FromUTF8(parent == "/" ? "/" + name : parent + "/" + name));
    }
    for (const std::u16string& name : kept)
        KTLog::WriteFmt(TLogSeverity::Warning, u"CleanUpFolder", u"could not remove \"%s\"", {name});
    return kept;
}

// The kind comes from the name alone and is settled before any file is touched.
std::shared_ptr<IArchive> CRArchive::Open(const std::shared_ptr<IAppDataAccess>& Data, const TFilePath& Path,
                                          const TFilePath& WorkDir, TArchiveOpts Opts,
                                          const std::shared_ptr<IArchiveProgress>& Progress) {
    TArchiveKind kind;
    if (!TryGetArchiveKind(Path, kind))
        RaiseKTErrorFmt(u"CRArchive.Open: Invalid archive filename - %s", {Path.Text()});
    auto archive = KT::MakeShared<TArchive>(Data, kind, Path, WorkDir, Opts, Progress);
    if (!archive->Open())
        return nullptr;
    return archive;
}

// The archive starts without a path, so Save returns false until a SaveAs has given it one.
std::shared_ptr<IArchive> CRArchive::New(const std::shared_ptr<IAppDataAccess>& Data, TArchiveKind Kind,
                                         const TFilePath& WorkDir, TArchiveOpts Opts,
                                         const std::shared_ptr<IArchiveProgress>& Progress) {
    auto archive = KT::MakeShared<TArchive>(Data, Kind, TFilePath(), WorkDir, Opts, Progress);
    archive->CreateNew();
    return archive;
}
