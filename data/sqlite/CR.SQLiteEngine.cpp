/*
 * Builds SQLite configurations from a file name, open options, a locale and attachments, wraps
 * them in contexts, and inspects or maintains the sources opened from them. Configurations come in
 * through a driver-neutral interface, so the methods that take one cast it to the SQLite type
 * first and differ in what they do when the cast fails. The engine keeps no state of its own here:
 * settings live in the configuration or on the connection. Schema creation and re-indexing both
 * lower the synchronous mode for their work and hand a follow-up action to RunThen along with it.
 */
#include "data/sqlite/CR.SQLiteEngine.h"

#include "base/containers/KT.HashSet.h"
#include "base/core/KT.Format.h"
#include "base/core/KT.Str.h"
#include "data/schema/KT.DataDDLRun.h"
#include "data/sqlite/KT.SQLiteMetadata.h"

namespace {

// Put in front of the duplicate-file error, so that the message names the call that refused the
// attachment.
constexpr std::u16string_view NewConfigContext = u"TSQLiteEngine.NewConfig";

// The connection's own record of a database becomes the engine's: the file name goes through
// SQLiteFilePath, as in GetSourceFileName for a source, and the alias is carried over unchanged.
TAttachedDB AttachedDBOf(const TAttachedDatabase& Database) {
    return {TFilePath(SQLiteFilePath(Database.FileName)), Database.Alias};
}

// Keeps the order of the input, and an empty list gives an empty list.
std::vector<TAttachedDB> AttachedDBsOf(const std::vector<TAttachedDatabase>& Databases) {
    std::vector<TAttachedDB> result;
    result.reserve(Databases.size());
    for (const TAttachedDatabase& database : Databases)
        result.push_back(AttachedDBOf(database));
    return result;
}

// Where a file that is about to be attached is already open on the connection.
std::u16string OpenedAs(const TFilePath& FileName, const std::vector<TAttachedDB>& Attached, size_t Entry) {
    // Entry must be a valid index into Attached; NewConfig passes the index of the entry it has
    // just refused.
    const std::u16string& file = Attached[Entry].FileName.Text();
    if (KTStr::Same(file, FileName.Text(), TStrFold::Unicode))
        return u"the main database";
    // Only entries before this one are searched, since those are the ones NewConfig has already
    // accepted. With b.db as 'x' at index 0 and B.DB as 'y' at index 1, the call for index 1
    // answers 'x'.
    for (size_t i = 0; i < Entry; ++i)
        if (KTStr::Same(Attached[i].FileName.Text(), file, TStrFold::Unicode))
            return Format(u"'%s'", {Attached[i].Alias});
    return u"another alias";
}

} // namespace

// ---- IDataSourceIntrospection -----------------------------------------------------------------

TFilePath TSQLiteEngine::GetSourceFileName(const std::shared_ptr<IDataSource>& DB) {
    // The path is derived from the name SQLite holds for the source, not from the configuration it
    // was opened with.
    return TFilePath(SQLiteFilePath(SQLiteFileName(DB)));
}

std::u16string TSQLiteEngine::GetSourceName(const std::shared_ptr<IDataSource>& DB) {
    return DataSourceName(DB);
}

std::vector<TAttachedDB> TSQLiteEngine::GetAttachedDBs(const std::shared_ptr<IDataSource>& DB) {
    return AttachedDBsOf(SQLiteConnectionOf(DB)->GetAttachedDatabases());
}

std::vector<TAttachedDB> TSQLiteEngine::GetAttachedDBs(const std::shared_ptr<IDataConfig>& Config) {
    const auto config = std::dynamic_pointer_cast<ISQLiteConfig>(Config);
    // A null configuration fails the cast just as another driver's does, and both give an empty
    // list rather than an error.
    return config ? AttachedDBsOf(config->GetAttachedDatabases()) : std::vector<TAttachedDB>{};
}

bool TSQLiteEngine::IsPrimary(const std::shared_ptr<IDataSource>& DB, std::u16string_view DBName) {
    // Compares with the source name and folds case for ASCII letters only, so names that differ in
    // the case of an accented letter do not match.
    return KTStr::Same(GetSourceName(DB), DBName, TStrFold::Ascii);
}

bool TSQLiteEngine::IsAttached(const std::shared_ptr<IDataSource>& DB, std::u16string_view DBName) {
    // The list is read from the connection on each call, so the answer follows what is attached
    // now. The stem is compared, so a file songs.db attached under the alias 'x' is found as
    // "songs" and not as "x".
    for (const TAttachedDB& attached : GetAttachedDBs(DB))
        if (KTStr::Same(attached.FileName.Stem(), DBName, TStrFold::Ascii))
            return true;
    return false;
}

TDbDDL TSQLiteEngine::GetDDL(const std::shared_ptr<IDataSource>& DB) {
    // The schema text is offered by the SQLite interface of the metadata, not by the general one,
    // hence the cast.
    const auto metadata = std::dynamic_pointer_cast<ISQLiteMetadata>(NewMetadata(DB));
    return TDbDDL{metadata->GetSchemaDDL()};
}

// ---- Configurations and contexts --------------------------------------------------------------

std::shared_ptr<ISQLiteConfig> TSQLiteEngine::NewSQLiteEngineConfig(const TFilePath& FileName,
                                                                    TDataOpenSet Opts,
                                                                    const TICULocaleID& Locale) {
    // Both NewConfig overloads start here, so a setting added here reaches databases with and
    // without attachments. NoRefIntegrity is a negative option and is inverted: foreign keys are
    // enforced unless it is given.
    auto config = NewSQLiteConfig(FileName.Text());
    config->SetReadOnly(Opts.Contains(TDataOpen::ReadOnly))
        .SetAllowCreate(Opts.Contains(TDataOpen::AllowCreate))
        .SetForeignKeys(!Opts.Contains(TDataOpen::NoRefIntegrity))
        .SetUseTransactionMutex(true)
        .SetNumericalSort(true)
        .SetSynchronous(Opts.Contains(TDataOpen::NoDurability) ? TSynchronousMode::Off
                                                               : TSynchronousMode::Full)
        .SetLockTimeoutMS(LockTimeoutMS);
    // An empty locale leaves the configuration with the locale it was created with.
    if (!Locale.FValue.empty())
        config->SetLocale(Locale);
    // Without a rollback journal SQLite cannot undo a transaction, so the journal is turned off
    // only when the caller gives up atomicity. Otherwise the configuration's own journal mode
    // stays.
    if (Opts.Contains(TDataOpen::NoAtomicity))
        config->SetJournalMode(TJournalMode::Off);
    // Subtracts just the pooling flag, so the other context options keep their defaults.
    if (Opts.Contains(TDataOpen::NoPooling))
        config->SetOptions(config->GetOptions() - TContextOptionSet(TContextOption::Pooling));
    return config;
}

std::shared_ptr<IDataConfig> TSQLiteEngine::NewConfig(const TFilePath& FileName, TDataOpenSet Opts,
                                                      const TICULocaleID& Locale) {
    return NewSQLiteEngineConfig(FileName, Opts, Locale);
}

std::shared_ptr<IDataConfig> TSQLiteEngine::NewConfig(const TFilePath& FileName,
                                                      const std::vector<TAttachedDB>& Attached,
                                                      TDataOpenSet Opts, const TICULocaleID& Locale) {
    // The main file is configured first and then seeds the set of names, so attaching the main
    // file to itself is refused like any repeated attachment.
    auto config = NewSQLiteEngineConfig(FileName, Opts, Locale);
    // SQLite names a database by its alias, the system by its file: one file, one name.
    const auto files = NewStringSet({FileName.Text()}, TStrFold::Unicode);
    for (size_t i = 0; i < Attached.size(); ++i) {
        const TAttachedDB& entry = Attached[i];
        // Add answers false for a name already in the set, compared without regard to case. The
        // test comes before AttachDatabase, so a file listed twice raises even if it does not
        // exist.
        if (!files->Add(entry.FileName.Text()))
            RaiseKTErrorCtx(NewConfigContext,
                            u"Cannot attach %s as '%s' - it is already open as %s. A database is identified "
                            u"by its file, so one file must have exactly one name on a connection.",
                            {entry.FileName.Text(), entry.Alias, OpenedAs(FileName, Attached, i)});
        config->AttachDatabase(entry.Alias, entry.FileName.Text(), TAttachMode::Optional);
    }
    return config;
}

std::shared_ptr<IDataContext> TSQLiteEngine::NewContext(const std::shared_ptr<IDataConfig>& Config) {
    const auto config = std::dynamic_pointer_cast<ISQLiteConfig>(Config);
    // A null configuration ends here too, because casting null gives null.
    if (!config)
        throw TraceRaise(
            EConversionException(Format(u"%s: cannot convert from %s to %s",
                                        {u"TSQLiteEngine.NewContext", u"IDataConfig", u"ISQLiteConfig"})));
    return NewDataContext(TSQLiteAdapter::GetInstance(), config);
}

std::shared_ptr<IMetadata> TSQLiteEngine::NewMetadata(const std::shared_ptr<IDataSource>& DB) {
    return NewSQLiteMetadata(DB);
}

TFilePath TSQLiteEngine::GetSourceFileName(const std::shared_ptr<IDataConfig>& Config) {
    const auto config = std::dynamic_pointer_cast<ISQLiteConfig>(Config);
    // Gives an empty path for a configuration that is not SQLite's, where the overload for a
    // source raises.
    return config ? TFilePath(config->GetFileName()) : TFilePath();
}

// ---- Maintenance ------------------------------------------------------------------------------

bool TSQLiteEngine::InitIfEmpty(const std::shared_ptr<IDataSource>& DB, const TDbDDL& Ddl) {
    // The first test is cheap and takes no transaction, so a database that already has content
    // costs no write lock. The result is true in that case as well as after creation, so it does
    // not tell the caller who made the schema.
    static constexpr std::u16string_view Context = u"TSQLiteEngine.InitIfEmpty";
    if (!SourceIsEmpty(DB))
        return true;
    // Set before the transaction begins, because SQLite does not change the synchronous mode
    // inside one. For the same reason the restore belongs to the outer RunThen, after the inner
    // one has ended the transaction.
    ApplySourceSynchronous(DB, TSynchronousMode::Off);
    const auto restore = [&] { ApplySourceSynchronous(DB, TSynchronousMode::Full); };
    const auto create = [&] {
        DB->BeginTransaction();
        // Defined after BeginTransaction, so a begin that throws is not followed by an
        // EndTransaction.
        const auto end = [&] { DB->EndTransaction(); };
        // Asked again under the write lock: another connection may have created the schema since.
        KTDataSourceDetail::RunThen(
            [&] {
                if (SourceIsEmpty(DB))
                    RunDDL(DB, Ddl);
            },
            end, end, Context);
    };
    KTDataSourceDetail::RunThen(create, restore, restore, Context);
    return true;
}

void TSQLiteEngine::ReindexCollation(const std::shared_ptr<IDataSource>& DB) {
    // The write scope lives inside this lambda, so it is gone before the connection is closed.
    // EndWrite is reached only when ReindexSource returns normally.
    const auto reindex = [&] {
        TWriteScope scope;
        DB->BeginWrite(scope);
        // The journal stays on: a REINDEX cut short without one would leave a corrupt file.
        ApplySourceSynchronous(DB, TSynchronousMode::Off);
        ReindexSource(DB);
        scope.EndWrite();
    };
    // The mode set above dies with the connection, which is not pooled again.
    const auto close = [&] { DB->Close(true); };
    // The source is closed as part of this call, so a caller must not count on its connection
    // staying open afterwards.
    KTDataSourceDetail::RunThen(reindex, close, close, u"TSQLiteEngine.ReindexCollation");
}

void TSQLiteEngine::Compact(const std::shared_ptr<IDataSource>& DB) {
    VacuumSource(DB);
}

std::shared_ptr<IDataEngine> NewSQLiteEngine() {
    // Comes before the engine is made, so a failed library check leaves no engine behind.
    TktSQLite3Dependecies::CheckForErrors();
    return std::make_shared<TSQLiteEngine>();
}

void TSQLiteEngine::SetUntrusted(const std::shared_ptr<IDataConfig>& Config) {
    // Another driver's configuration, or null, is left alone without an error, unlike in
    // NewContext.
    if (const auto config = std::dynamic_pointer_cast<ISQLiteConfig>(Config))
        config->SetUntrusted(true);
}
