// Unit KT.SQLiteAdapter, part Connection.
// SQLite connections (opening, collation, settings, attached databases, change hooks, pool
// callbacks) and the adapter that makes them.
#include "data/sqlite/KT.SQLiteAdapter.h"

#include "base/core/KT.DateUtils.h"
#include "base/core/KT.Log.h"
#include "base/core/KT.Str.h"
#include "base/core/KT.Types.h"
#include "base/core/KT.Utf8.h"
#include "base/formats/KT.Url.h"

namespace {

const TSQLite3EntryPoints& sq() noexcept {
    return TktSQLite3Dependecies::Api();
}

// Every use of a handle, its statements and readers included, holds the session lock of its
// connection, so SQLite's own mutex per call would only serialise what is serial already.
constexpr int OpenReadOnly = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
constexpr int OpenReadWrite = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
constexpr int OpenCreate = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

constexpr std::u16string_view MemoryName = u":memory:";
constexpr std::u16string_view FileScheme = u"file:";
// The prefix of the temporary in-list tables, whose rows are no writes of the caller.
constexpr std::string_view InListPrefix = "kt_inlist_";

bool IsMemoryName(std::u16string_view Name) {
    return KTStr::Same(Name, MemoryName, TStrFold::Unicode);
}

// The name SQLite opens: ":memory:" and "file:" URIs as given, a path as a fully encoded URI.
std::u16string OpenName(std::u16string_view FileName, std::u16string_view Query) {
    if (IsMemoryName(FileName))
        return std::u16string(MemoryName);
    if (KTStr::StartsWith(FileName, FileScheme, TStrFold::Ascii)) {
        if (Query.empty())
            return std::u16string(FileName);
        const size_t equals = Query.find(u'=');
        return TUrl::From(FileName).SetParam(Query.substr(0, equals), Query.substr(equals + 1)).ToString();
    }
    return SQLiteFileUri(FileName, Query);
}

bool IsInternalTable(const char* Database, const char* Table) {
    const std::string_view table = Table ? Table : "";
    return table.starts_with("sqlite_") ||
           (Database && std::string_view(Database) == "temp" && table.starts_with(InListPrefix));
}

} // namespace

// ---- Opening ----------------------------------------------------------------------------------

int32_t TSQLiteConnection::ApplySafety(const ISQLiteConfig& Config, sqlite3* DB) {
    int32_t result = sq().sqlite3_db_config(DB, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    if (result != SQLITE_OK || !Config.GetUntrusted())
        return result;
    result = sq().sqlite3_db_config(DB, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    if (result == SQLITE_OK)
        result = sq().sqlite3_exec(DB, "PRAGMA trusted_schema=OFF;", nullptr, nullptr, nullptr);
    return result;
}

TDataOpenResult TSQLiteConnection::OpenHandle(const ISQLiteConfig& Config, TSQLiteHandle& Handle) {
    const int flags = Config.GetReadOnly()      ? OpenReadOnly
                      : Config.GetAllowCreate() ? OpenCreate
                                                : OpenReadWrite;
    const bool existed = Config.GetIsInMemory() || SQLiteFileExists(Config.GetFileName());
    sqlite3* db = nullptr;
    int32_t result =
        sq().sqlite3_open_v2(KTStr::ToUTF8(OpenName(Config.GetFileName(), u"")).c_str(), &db, flags, nullptr);
    Handle.Adopt(db);
    if (result == SQLITE_OK)
        result = ApplySafety(Config, Handle);
    if (result == SQLITE_OK) {
        sq().sqlite3_busy_timeout(Handle, Config.GetBusyTimeout());
        // Reading the schema version fails for a file that is not a database, or a locked one.
        result = sq().sqlite3_exec(Handle, "PRAGMA schema_version;", nullptr, nullptr, nullptr);
    }
    if (result != SQLITE_OK) {
        Handle.Close();
        return OpenResultOf(result);
    }
    return existed ? TDataOpenResult::Existed : TDataOpenResult::Created;
}

TDataOpenResult TSQLiteConnection::TryCreate(const std::shared_ptr<ISQLiteConfig>& Config,
                                             std::shared_ptr<IQueryFormatter> Formatter,
                                             std::shared_ptr<IWriteEventBuffer> Events,
                                             std::shared_ptr<IDataConnection>& Conn) {
    Conn.reset();
    TSQLiteHandle handle;
    const TDataOpenResult result = OpenHandle(*Config, handle);
    if (result != TDataOpenResult::Existed && result != TDataOpenResult::Created)
        return result;
    Conn = KT::MakeShared<TSQLiteConnection>(handle, Config, std::move(Formatter), std::move(Events));
    return result;
}

TSQLiteConnection::TSQLiteConnection(TSQLiteHandle& Handle, std::shared_ptr<ISQLiteConfig> Config,
                                     std::shared_ptr<IQueryFormatter> Formatter,
                                     std::shared_ptr<IWriteEventBuffer> Events)
    : FConfig(std::move(Config)), FCreatedAt(NowDateTime()), FCreatedTick(GetTickCount64()),
      FFormatter(std::move(Formatter)), FBusyRetryCount(FConfig->GetBusyRetryCount()),
      FEvents(std::move(Events)), FSession(std::make_shared<TSQLiteSession>()) {
    FDB.Adopt(Handle.Detach());
    const bool notify = FConfig->GetOptions().Contains(TContextOption::Notifications);
    FPolicy.Options = FConfig->GetGenOptions();
    if (notify)
        FPolicy.Options.Include(TGenOption::NotifyWrites);
    FPolicy.MaxParams = MaxHostParams(FDB);
    FPolicy.MaxRanges = 64;
    FPolicy.RangeThreshold = 64;
    FPolicy.PrereqSeq = 0;
    if (FConfig->GetUseCollation())
        RegisterCollation();
    ApplyPragmas();
    AttachDatabases();
    if (notify)
        InstallHooks();
}

void TSQLiteConnection::RegisterCollation() {
    TktSQLite3Dependecies::CheckForErrors();
    FCollator = NewCollator(FConfig->GetLocale(), FConfig->GetNumericalSort(), {});
    const std::string name = KTStr::ToUTF8(SQLiteCollationName);
    void* collator = FCollator.get();
    int32_t result =
        sq().sqlite3_create_collation(FDB, name.c_str(), SQLITE_UTF8, collator, CollateUTF8Callback);
    if (result != SQLITE_OK)
        RaiseSQLiteError(FDB, result, u"");
    result = sq().sqlite3_create_collation(FDB, name.c_str(), SQLITE_UTF16, collator, CollateUTF16Callback);
    if (result != SQLITE_OK)
        RaiseSQLiteError(FDB, result, u"");
}

void TSQLiteConnection::ApplyPragmas() {
    const auto formatter = TSQLiteAdapter::GetFormatter();
    if (FConfig->GetForeignKeys()) {
        ExecSQL(formatter->PragmaSetForeignKeys(true));
        CheckForeignKeys(QueryText(formatter->PragmaForeignKeys()));
    }
    if (FConfig->GetReadOnly() || FConfig->GetIsInMemory())
        return;
    if (FConfig->GetHasJournalMode()) {
        const TJournalMode mode = FConfig->GetJournalMode();
        CheckJournalMode(mode, QueryText(formatter->PragmaSetJournalMode(mode)), FConfig->GetFileName());
    }
    ExecSQL(formatter->PragmaSynchronous(FConfig->GetSynchronous()));
}

void TSQLiteConnection::CheckForeignKeys(std::u16string_view Answer) {
    if (Answer != u"1")
        RaiseSQLiteFmt(u"Cannot set foreign_keys to %s on %s - it reads back as %s. The setting is a no-op "
                       u"inside a transaction.",
                       {u"ON", FConfig->GetFileName(), Answer});
}

// ---- Attached databases -----------------------------------------------------------------------

void TSQLiteConnection::AttachDatabases() {
    for (const TAttachedDatabase& entry : FConfig->GetAttachedDatabases())
        if (AttachOne(entry))
            FAttached.push_back(entry);
}

bool TSQLiteConnection::AttachOne(const TAttachedDatabase& Entry) {
    const std::u16string quotedAlias = SQLiteQuoteIdent(Entry.Alias);
    // The file name is bound, never written into the text.
    const std::u16string sql = u"ATTACH DATABASE ? AS " + quotedAlias + u";";
    const std::u16string name = OpenName(Entry.FileName, FConfig->GetReadOnly() ? u"mode=ro" : u"mode=rw");
    int32_t result = SQLITE_OK;
    {
        TStatement stmt(FDB);
        stmt.Stmt = Prepare(sql);
        result = sq().sqlite3_bind_text16(stmt.Stmt, 1, name.data(), static_cast<int>(name.size() * 2),
                                          SQLITE_TRANSIENT);
        if (result != SQLITE_OK)
            RaiseSQLiteError(FDB, result, sql);
        result = sq().sqlite3_step(stmt.Stmt);
        if (result == SQLITE_DONE) {
            result = SQLITE_OK;
            stmt.Finish(sql);
        }
    }
    if (result != SQLITE_OK) {
        if (OpenResultOf(result) != TDataOpenResult::NotFound)
            RaiseSQLiteError(FDB, result, sql);
        if (Entry.Mode == TAttachMode::Required)
            RaiseSQLiteFmt(u"Database not found: %s", {Entry.FileName});
        return false;
    }
    if (SchemaVersion(Entry.Alias) > 0)
        return true;
    ExecSQL(u"DETACH DATABASE " + quotedAlias + u";");
    if (Entry.Mode == TAttachMode::Required)
        RaiseSQLiteFmt(u"Database has no schema: %s", {Entry.FileName});
    return false;
}

// ---- Change hooks -----------------------------------------------------------------------------

void TSQLiteConnection::InstallHooks() {
    // The pre-update hook sees every changed row, also those the update hook misses: rows deleted
    // by REPLACE conflict resolution; and while it is installed SQLite does not use its truncate
    // optimisation, which would empty a table without reporting its rows. Tables without rowid,
    // which the update hook ignores, are reported with the id SQLite gives for them (0).
    sq().sqlite3_preupdate_hook(FDB, PreupdateHook, this);
    sq().sqlite3_rollback_hook(FDB, RollbackHook, this);
}

void TSQLiteConnection::PreupdateHook(void* Arg, sqlite3*, int Op, const char* Database, const char* Table,
                                      sqlite3_int64 OldRowId, sqlite3_int64 NewRowId) {
    static_cast<TSQLiteConnection*>(Arg)->RecordWrite(Op, Database, Table,
                                                      Op == SQLITE_DELETE ? OldRowId : NewRowId);
}

void TSQLiteConnection::RollbackHook(void* Arg) {
    auto* self = static_cast<TSQLiteConnection*>(Arg);
    try {
        if (self->FEvents)
            self->FEvents->Clear();
    } catch (...) {
        LogCurrentException(u"TSQLiteConnection.RollbackHook", u"", TLogSeverity::Error);
    }
}

const std::u16string& TSQLiteConnection::THookName::Of(const char* Text) {
    const std::string_view text = Text ? Text : "";
    if (text != Utf8) {
        std::u16string name = KTStr::FromUTF8(text);
        Utf8.assign(text);
        Name = std::move(name);
    }
    return Name;
}

// Runs inside SQLite's callback: nothing may be raised through it.
void TSQLiteConnection::RecordWrite(int Op, const char* Database, const char* Table,
                                    sqlite3_int64 RowId) noexcept {
    try {
        if (!FEvents || IsInternalTable(Database, Table))
            return;
        TWriteOp op;
        switch (Op) {
        case SQLITE_INSERT:
            op = TWriteOp::Insert;
            break;
        case SQLITE_UPDATE:
            op = TWriteOp::Update;
            break;
        case SQLITE_DELETE:
            op = TWriteOp::Delete;
            break;
        default:
            RaiseUnhandledCase(u"SQLiteUpdateHook", Op);
        }
        FEvents->Add(op, FHookDatabase.Of(Database), FHookTable.Of(Table), RowId);
    } catch (...) {
        LogCurrentException(u"TSQLiteConnection.RecordWrite", u"", TLogSeverity::Error);
    }
}

// ---- Pool callbacks and disposal --------------------------------------------------------------

bool TSQLiteConnection::OnAcquire(const std::shared_ptr<IWriteEventBuffer>& Events) {
    TLock lock(FSession->Lock);
    FEvents = Events;
    try {
        ExecSQL(u"SELECT 1;", nullptr, true);
        return true;
    } catch (...) {
        // The pool discards the connection; the log keeps why.
        LogCurrentException(u"TSQLiteConnection.OnAcquire", u"connection check failed",
                            TLogSeverity::Warning);
        return false;
    }
}

bool TSQLiteConnection::OnRelease() {
    TLock lock(FSession->Lock);
    bool result = !FInvalidated;
    if (!sq().sqlite3_get_autocommit(FDB)) {
        try {
            ExecSQL(u"ROLLBACK;", nullptr, true);
        } catch (...) {
            // The pool discards the connection; the log keeps why.
            LogCurrentException(u"TSQLiteConnection.OnRelease", u"rollback of an open transaction failed",
                                TLogSeverity::Warning);
            result = false;
        }
    }
    FSavepoints.clear();
    RetryPendingDrops();
    return result;
}

void TSQLiteConnection::DoDispose() {
    {
        TLock lock(FSession->Lock);
        FSession->HandleClosed = true;
        ClearStatements();
        FDB.Close();
    }
    TDisposable::DoDispose();
}

void TSQLiteConnection::InspectProps(IInspectWriter& Writer) const {
    Writer.Prop(u"DB.Assigned", FDB.Assigned());
    Writer.Prop(u"FileName", FConfig->GetFileName());
}

// ---- Small queries ----------------------------------------------------------------------------

int32_t TSQLiteConnection::SchemaVersion(std::u16string_view Alias) {
    TLock lock(FSession->Lock);
    const std::u16string sql = Alias.empty() ? std::u16string(u"PRAGMA schema_version;")
                                             : u"PRAGMA " + SQLiteQuoteIdent(Alias) + u".schema_version;";
    TStatement stmt(FDB);
    stmt.Stmt = Prepare(sql);
    if (DoStep(FDB, stmt.Stmt, sql, FBusyRetryCount) != SQLITE_ROW)
        return 0;
    return sq().sqlite3_column_int(stmt.Stmt, 0);
}

std::u16string TSQLiteConnection::QueryText(std::u16string_view SQL) {
    TLock lock(FSession->Lock);
    TStatement stmt(FDB);
    stmt.Stmt = Prepare(SQL);
    if (DoStep(FDB, stmt.Stmt, SQL, FBusyRetryCount) != SQLITE_ROW)
        return {};
    const auto* text = static_cast<const char16_t*>(sq().sqlite3_column_text16(stmt.Stmt, 0));
    const int bytes = sq().sqlite3_column_bytes16(stmt.Stmt, 0);
    return text ? std::u16string(text, static_cast<size_t>(bytes) / 2) : std::u16string();
}

// ---- Adapter ----------------------------------------------------------------------------------

std::shared_ptr<IDataAdapter> TSQLiteAdapter::GetInstance() {
    static const std::shared_ptr<IDataAdapter> instance = [] {
        TktSQLite3Dependecies::CheckForErrors();
        return std::make_shared<TSQLiteAdapter>();
    }();
    return instance;
}

std::shared_ptr<ISQLiteQueryFormatter> TSQLiteAdapter::GetFormatter() {
    static const std::shared_ptr<ISQLiteQueryFormatter> formatter = KT::MakeShared<TSQLiteQueryFormatter>();
    return formatter;
}

TAdapterFeatureSet TSQLiteAdapter::GetFeatures() {
    return {TAdapterFeature::Read, TAdapterFeature::Write, TAdapterFeature::Transactions,
            TAdapterFeature::Savepoints, TAdapterFeature::Notifications};
}

TDataOpenResult TSQLiteAdapter::TryCreateConnection(const std::shared_ptr<IDataConfig>& Config,
                                                    const std::shared_ptr<IWriteEventBuffer>& Events,
                                                    std::shared_ptr<IDataConnection>& Conn) {
    const auto config = std::dynamic_pointer_cast<ISQLiteConfig>(Config);
    if (!config)
        throw TraceRaise(ESQLiteException(
            ComposeMessage(u"TSQLiteAdapter.CreateConnection", u"Config must implement ISQLiteConfig", u"")));
    return TSQLiteConnection::TryCreate(config, GetFormatter(), Events, Conn);
}

void TSQLiteAdapter::InspectProps(IInspectWriter& Writer) const {
    Writer.Prop(u"Type", std::u16string_view(u"SQLite"));
}
