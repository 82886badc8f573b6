#pragma once
// The SQLite driver of the data layer: configurations, the error layer over the library's result
// codes, the SQLite dialect of the SQL text generator, connections with their statements,
// transactions, savepoints, batches and temporary in-list tables, and the adapter that makes them.
//
//   auto config = NewSQLiteConfig(u"/data/songs.db");
//   config->SetBusyTimeout(2000).SetUseTransactionMutex(true).SetLockTimeoutMS(30000);
//   auto context = NewDataContext(TSQLiteAdapter::GetInstance(), config);
//   auto source = NewDataSource(context);
//
// File names reach SQLite as "file:" URIs whose path bytes outside the unreserved characters are
// percent-encoded, so characters such as "?", "#" or "%" in a name never become URI syntax.
// Values never reach SQL texts or error texts: they are bound, also the file names of ATTACH.
// Databases from outside (an unpacked archive, a download) are opened with SetUntrusted: SQLite's
// defensive mode and trusted_schema=OFF. Extension loading stays off on every connection.
#include "base/i18n/KT.Collator.h"
#include "base/synchronization/KT.Sync.h"
#include "data/core/KT.DataSource.h"
#include "data/sqlite/KT.SQLQueryFormatter.h"
#include "data/sqlite/KT.SQLite3.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// ---- Configuration ----------------------------------------------------------------------------

enum class TJournalMode : uint8_t { Delete, Truncate, Persist, Memory, WAL, Off };
KT_ENUM_INFO("KT.SQLiteAdapter", TJournalMode, Delete, Truncate, Persist, Memory, WAL, Off)

enum class TSynchronousMode : uint8_t { Off, Normal, Full, Extra };
KT_ENUM_INFO("KT.SQLiteAdapter", TSynchronousMode, Off, Normal, Full, Extra)

// Required: a missing or empty database fails the connection; Optional: it is left out.
enum class TAttachMode : uint8_t { Required, Optional };
KT_ENUM_INFO("KT.SQLiteAdapter", TAttachMode, Required, Optional)

// One database attached to every connection under Alias.
struct TAttachedDatabase {
    std::u16string Alias;
    std::u16string FileName; // a file name or a "file:" URI
    TAttachMode Mode = TAttachMode::Required;
};

// The name of the transaction lock file in a database's folder.
inline constexpr std::u16string_view TransactionLockFileName = u"ktTranMutex.lck";
// The collation every connection registers.
inline constexpr std::u16string_view SQLiteCollationName = u"UTF8_U_CI";

// A file name or "file:" URI as a file-system path: URIs are decoded ("+" stays "+"); a URI with
// a host gives "//host/path"; "/C:/x" loses its leading "/".
std::u16string SQLiteFilePath(std::u16string_view FileName);
// The "file:" URI under which SQLite opens Path (made absolute): every byte outside A-Z, a-z,
// 0-9, "-", ".", "_", "~" and the "/" delimiters is percent-encoded; Query ("mode=ro") is appended
// after "?" when not empty.
std::u16string SQLiteFileUri(std::u16string_view Path, std::u16string_view Query = u"");
// The file that a file name or "file:" URI names exists (symbolic links followed).
bool SQLiteFileExists(std::u16string_view FileName);

// Setters return the configuration, so that SQLite and base settings chain. Complete a
// configuration before its identity text is first asked for: the text is built once and kept.
class ISQLiteConfig : public IDataConfig {
public:
    virtual std::u16string GetFileName() const = 0;
    // The file name is ":memory:" (any letter case).
    virtual bool GetIsInMemory() const = 0;
    virtual bool GetReadOnly() const = 0;
    virtual bool GetForeignKeys() const = 0;
    virtual int32_t GetBusyTimeout() const = 0;
    virtual bool GetUseCollation() const = 0;
    virtual TICULocaleID GetLocale() const = 0;
    virtual bool GetNumericalSort() const = 0;
    virtual bool GetAllowCreate() const = 0;
    virtual bool GetHasJournalMode() const = 0;
    virtual TJournalMode GetJournalMode() const = 0;
    virtual TSynchronousMode GetSynchronous() const = 0;
    virtual int32_t GetBusyRetryCount() const = 0;
    // In the order added.
    virtual std::vector<TAttachedDatabase> GetAttachedDatabases() const = 0;
    virtual bool GetUseTransactionMutex() const = 0;
    // The lock-file mutex of the database's folder, made on first request; empty without
    // UseTransactionMutex (unless Assign copied one).
    virtual std::shared_ptr<IMutex> GetTransactionMutex() const = 0;
    virtual TGenOptionSet GetGenOptions() const = 0;
    // A database from outside the program: opened in SQLite's defensive mode with
    // trusted_schema=OFF, so its schema cannot run functions or write to shadow tables.
    virtual bool GetUntrusted() const = 0;

    virtual ISQLiteConfig& SetAllowCreate(bool Value) = 0;
    virtual ISQLiteConfig& SetReadOnly(bool Value) = 0;
    virtual ISQLiteConfig& SetForeignKeys(bool Value) = 0;
    virtual ISQLiteConfig& SetBusyTimeout(int32_t Value) = 0;
    virtual ISQLiteConfig& SetUseCollation(bool Value) = 0;
    virtual ISQLiteConfig& SetLocale(const TICULocaleID& Value) = 0;
    virtual ISQLiteConfig& SetNumericalSort(bool Value) = 0;
    // Also marks the mode as chosen; nothing unmarks it.
    virtual ISQLiteConfig& SetJournalMode(TJournalMode Value) = 0;
    virtual ISQLiteConfig& SetSynchronous(TSynchronousMode Value) = 0;
    // 0 or less stores 1.
    virtual ISQLiteConfig& SetBusyRetryCount(int32_t Value) = 0;
    // An Optional database whose file does not exist is not added (Qualifier stays as passed);
    // otherwise Qualifier names Alias.
    virtual ISQLiteConfig& AttachDatabase(TEntityQualifier& Qualifier, std::u16string_view Alias,
                                          std::u16string_view FileName, TAttachMode Mode) = 0;
    virtual ISQLiteConfig& AttachDatabase(std::u16string_view Alias, std::u16string_view FileName,
                                          TAttachMode Mode) = 0;
    virtual ISQLiteConfig& SetUseTransactionMutex(bool Value) = 0;
    virtual ISQLiteConfig& SetGenOptions(TGenOptionSet Value) = 0;
    virtual ISQLiteConfig& SetUntrusted(bool Value) = 0;

    ISQLiteConfig& SetBlobFactory(TBlobFactory Value) override = 0;
    ISQLiteConfig& SetLockTimeoutMS(int32_t Value) override = 0;
    ISQLiteConfig& SetOptions(TContextOptionSet Value) override = 0;
    ISQLiteConfig& SetPoolMaxLifetimeMS(int32_t Value) override = 0;
    ISQLiteConfig& SetPoolMinSize(int32_t Value) override = 0;
    ISQLiteConfig& SetPoolTimeoutMS(int32_t Value) override = 0;
};

// The object has two IDataConfig faces (its TDataConfig base and ISQLiteConfig's), both answered
// by the overrides below; hand it out as ISQLiteConfig (NewSQLiteConfig) and convert from there.
class TSQLiteConfig final : public TDataConfig, public ISQLiteConfig {
public:
    static constexpr int32_t DefaultBusyTimeout = 5000;
    static constexpr int32_t DefaultBusyRetryCount = 4;
    static constexpr TGenOptionSet DefaultGenOptions{TGenOption::CollapseFilters, TGenOption::ParamLiterals,
                                                     TGenOption::CollapseFilterRanges};

    explicit TSQLiteConfig(std::u16string FileName);

    std::u16string GetScheme() const override { return u"sqlite"; }
    std::shared_ptr<IDataConfig> CreateBlank() const override;
    // The file name without folder and extension.
    std::u16string GetSourceName() const override;
    // Copies the base settings, then, from an ISQLiteConfig, every SQLite setting (the lock-file
    // mutex object itself included).
    void Assign(const IDataConfig& Source) override;

    std::u16string GetFileName() const override { return FFileName; }
    bool GetIsInMemory() const override;
    bool GetReadOnly() const override { return FReadOnly; }
    bool GetForeignKeys() const override { return FForeignKeys; }
    int32_t GetBusyTimeout() const override { return FBusyTimeout; }
    bool GetUseCollation() const override { return FUseCollation; }
    TICULocaleID GetLocale() const override { return FLocale; }
    bool GetNumericalSort() const override { return FNumericalSort; }
    bool GetAllowCreate() const override { return FAllowCreate; }
    bool GetHasJournalMode() const override { return FHasJournalMode; }
    TJournalMode GetJournalMode() const override { return FJournalMode; }
    TSynchronousMode GetSynchronous() const override { return FSynchronous; }
    int32_t GetBusyRetryCount() const override { return FBusyRetryCount; }
    std::vector<TAttachedDatabase> GetAttachedDatabases() const override { return FAttachedDatabases; }
    bool GetUseTransactionMutex() const override { return FUseTransactionMutex; }
    std::shared_ptr<IMutex> GetTransactionMutex() const override;
    TGenOptionSet GetGenOptions() const override { return FGenOptions; }
    bool GetUntrusted() const override { return FUntrusted; }

    ISQLiteConfig& SetAllowCreate(bool Value) override;
    ISQLiteConfig& SetReadOnly(bool Value) override;
    ISQLiteConfig& SetForeignKeys(bool Value) override;
    ISQLiteConfig& SetBusyTimeout(int32_t Value) override;
    ISQLiteConfig& SetUseCollation(bool Value) override;
    ISQLiteConfig& SetLocale(const TICULocaleID& Value) override;
    ISQLiteConfig& SetNumericalSort(bool Value) override;
    ISQLiteConfig& SetJournalMode(TJournalMode Value) override;
    ISQLiteConfig& SetSynchronous(TSynchronousMode Value) override;
    ISQLiteConfig& SetBusyRetryCount(int32_t Value) override;
    ISQLiteConfig& AttachDatabase(TEntityQualifier& Qualifier, std::u16string_view Alias,
                                  std::u16string_view FileName, TAttachMode Mode) override;
    ISQLiteConfig& AttachDatabase(std::u16string_view Alias, std::u16string_view FileName,
                                  TAttachMode Mode) override;
    ISQLiteConfig& SetUseTransactionMutex(bool Value) override;
    ISQLiteConfig& SetGenOptions(TGenOptionSet Value) override;
    ISQLiteConfig& SetUntrusted(bool Value) override;

    // The base settings, answered for both faces.
    TBlobFactory GetBlobFactory() const override { return TDataConfig::GetBlobFactory(); }
    std::u16string GetConnectionString() const override { return TDataConfig::GetConnectionString(); }
    int32_t GetLockTimeoutMS() const override { return TDataConfig::GetLockTimeoutMS(); }
    TContextOptionSet GetOptions() const override { return TDataConfig::GetOptions(); }
    int32_t GetPoolMaxLifetimeMS() const override { return TDataConfig::GetPoolMaxLifetimeMS(); }
    int32_t GetPoolMinSize() const override { return TDataConfig::GetPoolMinSize(); }
    int32_t GetPoolTimeoutMS() const override { return TDataConfig::GetPoolTimeoutMS(); }
    std::shared_ptr<IDataConfig> Clone() const override { return TDataConfig::Clone(); }
    ISQLiteConfig& SetBlobFactory(TBlobFactory Value) override;
    ISQLiteConfig& SetLockTimeoutMS(int32_t Value) override;
    ISQLiteConfig& SetOptions(TContextOptionSet Value) override;
    ISQLiteConfig& SetPoolMaxLifetimeMS(int32_t Value) override;
    ISQLiteConfig& SetPoolMinSize(int32_t Value) override;
    ISQLiteConfig& SetPoolTimeoutMS(int32_t Value) override;

protected:
    // File name, read-only, foreign keys ... attached databases (sorted by alias), then the base's.
    void AppendIdentity(TStrBuilder& Builder) const override;

private:
    std::u16string FFileName;
    bool FReadOnly = false;
    bool FAllowCreate = true;
    std::vector<TAttachedDatabase> FAttachedDatabases;
    bool FForeignKeys = true;
    int32_t FBusyTimeout = DefaultBusyTimeout;
    bool FUseCollation = true;
    TICULocaleID FLocale;
    bool FNumericalSort = false;
    bool FHasJournalMode = false;
    TJournalMode FJournalMode = TJournalMode::Delete;
    TSynchronousMode FSynchronous = TSynchronousMode::Full;
    int32_t FBusyRetryCount = DefaultBusyRetryCount;
    TGenOptionSet FGenOptions = DefaultGenOptions;
    bool FUseTransactionMutex = false;
    bool FUntrusted = false;
    // Published once with compare-and-swap; Assign may share another configuration's.
    mutable std::atomic<std::shared_ptr<IMutex>> FTransactionMutex;
};

std::shared_ptr<ISQLiteConfig> NewSQLiteConfig(std::u16string_view FileName);

// ---- Errors, handle and stepping --------------------------------------------------------------

// SQLite's primary result code and the handle's extended code (0 when unknown) of a failure.
class TSQLiteResultCodes {
public:
    TSQLiteResultCodes(int32_t ResultCode, int32_t ExtendedCode) noexcept
        : FResultCode(ResultCode), FExtendedCode(ExtendedCode) {}
    int32_t ResultCode() const noexcept { return FResultCode; }
    int32_t ExtendedCode() const noexcept { return FExtendedCode; }

private:
    int32_t FResultCode;
    int32_t FExtendedCode;
};

// Every SQLite failure but busy and locked databases, and the adapter's own checks. QueryText is
// the SQL text (placeholders only: values are bound and never appear).
class ESQLiteException : public EDataSourceException, public TSQLiteResultCodes {
public:
    ESQLiteException(std::u16string Msg, std::u16string QueryText = u"", int32_t ResultCode = 0,
                     int32_t ExtendedCode = 0)
        : EDataSourceException(std::move(Msg), std::move(QueryText)),
          TSQLiteResultCodes(ResultCode, ExtendedCode) {}
    KT_EXCEPTION_CLASS_NAME(ESQLiteException)
};

// SQLITE_CONSTRAINT.
class ESQLiteConstraint : public ESQLiteException {
public:
    using ESQLiteException::ESQLiteException;
    KT_EXCEPTION_CLASS_NAME(ESQLiteConstraint)
};

// SQLITE_BUSY and SQLITE_LOCKED; an EDataBusy, so that TryBeginTransaction answers False.
class ESQLiteBusy : public EDataBusy, public TSQLiteResultCodes {
public:
    ESQLiteBusy(std::u16string Msg, std::u16string QueryText = u"", int32_t ResultCode = 0,
                int32_t ExtendedCode = 0)
        : EDataBusy(std::move(Msg), std::move(QueryText)), TSQLiteResultCodes(ResultCode, ExtendedCode) {}
    KT_EXCEPTION_CLASS_NAME(ESQLiteBusy)
};

// Raises for Code (extended codes are classified by their primary part): busy and locked give
// ESQLiteBusy, constraint ESQLiteConstraint, others ESQLiteException. The message is the handle's
// own, or "SQLite error %d (DB reports %d): %s" when the handle reports another code, or
// "SQLite error %d" / "SQLite error %d (no database handle)".
[[noreturn]] void RaiseSQLiteError(sqlite3* DB, int32_t Code, std::u16string_view SQL);
[[noreturn]] void RaiseSQLiteMsg(std::u16string_view Msg, std::u16string_view SQL);
[[noreturn]] void RaiseSQLiteFmt(std::u16string_view Fmt, TVarRecs Args);
// The data layer's reading of a failed open or attach.
TDataOpenResult OpenResultOf(int32_t Code) noexcept;
// The handle's current limit of host parameters per statement; 999 when it reports none.
int32_t MaxHostParams(sqlite3* DB);

// Owns one database handle: moved (Detach, Adopt), never copied.
class TSQLiteHandle {
public:
    TSQLiteHandle() noexcept = default;
    ~TSQLiteHandle() { Close(); }
    // Copies raise EInternalException "TSQLiteHandle.Assign: internal error - handle is not
    // copyable - use Detach to move it".
    TSQLiteHandle(const TSQLiteHandle& Other);
    TSQLiteHandle& operator=(const TSQLiteHandle& Other);

    // Raises EInternalException when a handle is already owned.
    void Adopt(sqlite3* DB);
    sqlite3* Detach() noexcept;
    // Removes the hooks and closes the handle (closing is finished by SQLite when the last
    // statement is finalised); nothing without a handle.
    void Close() noexcept;
    bool Assigned() const noexcept { return FDB != nullptr; }
    operator sqlite3*() const noexcept { return FDB; }

private:
    sqlite3* FDB = nullptr;
};

// ---- SQLite dialect ---------------------------------------------------------------------------

// The SQLite-only texts the adapter and the engine run. None ends with ";".
class ISQLiteQueryFormatter : public virtual IQueryFormatter {
public:
    // Mode 0 to 2: None, Full, Incremental.
    virtual std::u16string PragmaAutoVacuum(int32_t Mode) = 0;
    virtual std::u16string PragmaBusyTimeout(int32_t MS) = 0;
    virtual std::u16string PragmaForeignKeys() = 0;
    virtual std::u16string PragmaSetForeignKeys(bool Value) = 0;
    virtual std::u16string PragmaJournalMode() = 0;
    virtual std::u16string PragmaSetJournalMode(TJournalMode Mode) = 0;
    virtual std::u16string PragmaReverseUnorderedSelects(bool Value) = 0;
    virtual std::u16string PragmaSchemaVersion() = 0;
    virtual std::u16string PragmaSynchronous(TSynchronousMode Mode) = 0;
    // "PRAGMA [qualifier.]table_info(table)".
    virtual std::u16string PragmaTableInfo(const TQueryEntity& Entity) = 0;
    // Name unquoted: the system's own collation or index names only.
    virtual std::u16string ReindexSQL(std::u16string_view Name) = 0;
    virtual std::u16string VacuumSQL() = 0;
    // The entity's expression written on its own.
    virtual std::u16string ExprText(const TQueryEntity& Entity) = 0;
};

// The SQLite dialect: SQLite's precedence levels, keywords and quoting, and IN lists too long
// for the parameter budget moved into temporary tables ("(select v from temp.kt_inlist_<n>_<i>)").
class TSQLiteQueryFormatter : public TSQLQueryFormatter, public ISQLiteQueryFormatter {
public:
    int32_t GetPrecedenceLevel(TPrecedence Precedence) override;
    bool IsKeyword(std::u16string_view Name) override;
    void GenInList(TQueryWriter& W, const TQueryExprRef& Left, TInOp Op, const TQueryExprRef& Right) override;

    std::u16string PragmaAutoVacuum(int32_t Mode) override;
    std::u16string PragmaBusyTimeout(int32_t MS) override;
    std::u16string PragmaForeignKeys() override;
    std::u16string PragmaSetForeignKeys(bool Value) override;
    std::u16string PragmaJournalMode() override;
    std::u16string PragmaSetJournalMode(TJournalMode Mode) override;
    std::u16string PragmaReverseUnorderedSelects(bool Value) override;
    std::u16string PragmaSchemaVersion() override;
    std::u16string PragmaSynchronous(TSynchronousMode Mode) override;
    std::u16string PragmaTableInfo(const TQueryEntity& Entity) override;
    std::u16string ReindexSQL(std::u16string_view Name) override;
    std::u16string VacuumSQL() override;
    std::u16string ExprText(const TQueryEntity& Entity) override;
};

// Name between double quotes, inner double quotes doubled; a name holding a NUL character or an
// unpaired surrogate raises EQueryBuildException.
std::u16string SQLiteQuoteIdent(std::u16string_view Name);

// The words of the modes in SQL texts ("Delete", "WAL", "Full" ...).
std::u16string_view JournalModeWord(TJournalMode Mode);
std::u16string_view SynchronousWord(TSynchronousMode Mode);

// Raises ESQLiteException "Cannot set journal_mode to <Mode> on <FileName> - the database is in
// <Answer> mode. ..." unless Answer names Mode (letter case ignored).
void CheckJournalMode(TJournalMode Mode, std::u16string_view Answer, std::u16string_view FileName);

class ISQLiteConnection;

// Routines over a data source of an SQLite database. Each opens the source as its operations do.
// The source's connection as an SQLite connection; EConversionException when it is another driver's.
std::shared_ptr<ISQLiteConnection> SQLiteConnectionOf(const std::shared_ptr<IDataSource>& Source);
// EKTException "SQLite data source required" for another driver's source.
std::u16string SQLiteFileName(const std::shared_ptr<IDataSource>& Source);
std::u16string DataSourceName(const std::shared_ptr<IDataSource>& Source);
std::u16string SourceExprText(const TQueryEntity& Entity);
// Sets the journal mode under the write lock and checks that it took; the connection is then not
// pooled again.
void ApplySourceJournalMode(const std::shared_ptr<IDataSource>& Source, TJournalMode Mode);
void ApplySourceSynchronous(const std::shared_ptr<IDataSource>& Source, TSynchronousMode Mode);
int32_t SourceSchemaVersion(const std::shared_ptr<IDataSource>& Source);
bool SourceIsEmpty(const std::shared_ptr<IDataSource>& Source);
// Rebuilds every index that uses the collation (a locale change), under the write lock and always
// with a rollback journal: a connection whose journal was switched off gets the Delete mode back.
void ReindexSource(const std::shared_ptr<IDataSource>& Source);
std::shared_ptr<IDataObjList> SourceTableInfo(const std::shared_ptr<IDataSource>& Source,
                                              const TQueryEntity& Entity);
void VacuumSource(const std::shared_ptr<IDataSource>& Source);

// ---- Connection -------------------------------------------------------------------------------

// Binds Value at Index by Kind (Boolean, Byte, Integer, Int64, Float, String or Blob); an empty
// text or byte array is bound as a zero-length value, never as NULL. Without Copy, text and bytes
// are referred to, so Value must outlive the statement's use of them. Returns SQLite's result.
int BindSQLiteValue(sqlite3_stmt* Stmt, int Index, TFieldKind Kind, const TValue& Value, bool Copy,
                    std::u16string_view SQL);

class ISQLiteConnection : public IPoolableConnection {
public:
    // The attached databases that were attached and verified, in attach order.
    virtual std::vector<TAttachedDatabase> GetAttachedDatabases() = 0;
};

// The state a connection shares with its readers: the lock that serialises every operation on
// the handle (so that the savepoints and temporary tables of concurrent reads do not interleave)
// and the tables whose drop failed while another statement was active.
struct TSQLiteSession {
    std::recursive_mutex Lock;
    std::vector<std::u16string> PendingDrops; // guarded by Lock
    // The connection closed its handle; a reader still open may only finalise its statement.
    bool HandleClosed = false; // guarded by Lock
};

class TSQLiteConnection : public TDisposable, public ISQLiteConnection, public IInspectable {
public:
    // How long beginning a transaction waits for another process's lock file before it gives up
    // with ESQLiteBusy, when the configuration's lock time-out sets no bound.
    static constexpr int32_t DefaultTransactionMutexWaitMS = 30000;
    // The busy time-out SQLite waits inside one lock-file attempt, at most.
    static constexpr int32_t MutexBusyTimeoutMS = 250;
    static constexpr int32_t MutexRetryPauseMS = 1000;
    // Rows per insert statement of an in-list table, at most.
    static constexpr int32_t InListChunk = 500;

    // Existed or Created with Conn set; NotFound, Unrecognized, Denied or Locked (Conn empty) when
    // the database does not open. Failures after the open raise.
    static TDataOpenResult TryCreate(const std::shared_ptr<ISQLiteConfig>& Config,
                                     std::shared_ptr<IQueryFormatter> Formatter,
                                     std::shared_ptr<IWriteEventBuffer> Events,
                                     std::shared_ptr<IDataConnection>& Conn);
    // Takes Handle over; sets the connection up as the configuration asks, raising on failure.
    TSQLiteConnection(TSQLiteHandle& Handle, std::shared_ptr<ISQLiteConfig> Config,
                      std::shared_ptr<IQueryFormatter> Formatter, std::shared_ptr<IWriteEventBuffer> Events);

    // ---- IDataConnection (transactions and savepoints)
    void BeginTransaction() override;
    void EndTransaction(bool Commit) override;
    std::shared_ptr<ISavepoint> BeginSavepoint() override;
    void EndSavepoint(const std::shared_ptr<ISavepoint>& SP, bool Release) override;

    // ---- IDataConnection (statements)
    int32_t ExecCount(const std::shared_ptr<IWriteQuery>& Query) override;
    std::vector<int64_t> ExecIds(const std::shared_ptr<IInsertQuery>& Query) override;
    void ExecBatch(const std::vector<std::shared_ptr<IWriteQuery>>& Queries) override;
    std::shared_ptr<IDataReaderImpl> RunReader(const std::shared_ptr<IReadQuery>& Query) override;
    std::vector<TDataRow> Fetch(const std::shared_ptr<IReadQuery>& Query) override;
    std::vector<std::vector<TDataRow>>
    FetchBatch(const std::vector<std::shared_ptr<IReadQuery>>& Queries) override;

    // ---- IPoolableConnection
    TDateTime GetCreatedAt() override { return FCreatedAt; }
    uint64_t GetCreatedTick() override { return FCreatedTick; }
    bool OnAcquire(const std::shared_ptr<IWriteEventBuffer>& Events) override;
    bool OnRelease() override;
    void Invalidate() override { FInvalidated = true; }

    // ---- ISQLiteConnection
    std::vector<TAttachedDatabase> GetAttachedDatabases() override { return FAttached; }

    // "DB.Assigned" and "FileName".
    void InspectProps(IInspectWriter& Writer) const override;

    // How many prepared statements the statement cache keeps (for tests).
    size_t CachedStatementCount();
    // The raw handle (for the engine's maintenance and for tests); valid while the connection lives.
    sqlite3* Handle() const noexcept { return FDB; }
    const std::shared_ptr<ISQLiteConfig>& Config() const noexcept { return FConfig; }
    // The schema version of the main database or of an attached one; 0 without a schema.
    int32_t SchemaVersion(std::u16string_view Alias);
    // The first column of the first row of SQL as text; empty without a row.
    std::u16string QueryText(std::u16string_view SQL);
    // The policy of the next translation, with a sequence number of its own.
    TGenPolicy NextPolicy();
    // Runs the one statement of SQL (rows are discarded); see Prepare.
    void ExecSQL(std::u16string_view SQL, const std::vector<TParamBinding>* Params = nullptr,
                 bool SingleAttempt = false);
    int32_t OpenSavepointCount();

    // The statement step loop: SQLITE_ROW or SQLITE_DONE; busy or locked steps are reset and
    // retried after 10, 20, 40 ... ms while the reset succeeds.
    static int32_t DoStep(sqlite3* DB, sqlite3_stmt* Stmt, std::u16string_view SQL, int32_t RetryCount);
    // Finalises Stmt when set (a failure raises) and empties it.
    static void DoFin(sqlite3* DB, sqlite3_stmt*& Stmt);
    // The result fields, after the first step (Status).
    // The shape of the statement's rows: its columns' names and declared types.
    static void ReadColumns(sqlite3_stmt* Stmt, TDataFieldBuilder& Fields);
    static void DoReadFields(sqlite3* DB, sqlite3_stmt* Stmt, std::u16string_view SQL, int32_t RetryCount,
                             int32_t& Status, TDataFieldBuilder& Fields);
    static void DoReadValue(sqlite3* DB, sqlite3_stmt* Stmt, std::u16string_view SQL, int32_t Status,
                            const TDataLoader& Loader);
    static void DoBindParams(sqlite3* DB, sqlite3_stmt* Stmt, std::u16string_view SQL,
                             const std::vector<TParamBinding>& Params);
    // Drops a temporary in-list table; false when SQLite refused (another statement was active).
    static bool DropInListTable(sqlite3* DB, std::u16string_view TableName);
    static std::vector<std::u16string> InListTableNames(const std::vector<TQueryPrereq>& Prereqs);

    void CreateInListTables(const std::vector<TQueryPrereq>& Prereqs);
    void FillInListTable(const TQueryPrereq& Prereq);
    void DropInListTables(const std::vector<std::u16string>& TableNames);

protected:
    void DoDispose() override;

private:
    using TLock = std::lock_guard<std::recursive_mutex>;

    // A name the pre-update hook reports, converted once for as long as the same text comes.
    struct THookName {
        std::string Utf8;
        std::u16string Name;
        const std::u16string& Of(const char* Text);
    };

    // A prepared statement finalised on every path; Finish reports the finalisation's failure,
    // the destructor (a path that is already failing) ignores it.
    struct TStatement {
        sqlite3* DB = nullptr;
        sqlite3_stmt* Stmt = nullptr;
        explicit TStatement(sqlite3* Handle) noexcept : DB(Handle) {}
        ~TStatement();
        TStatement(const TStatement&) = delete;
        TStatement& operator=(const TStatement&) = delete;
        void Finish(std::u16string_view SQL);
        sqlite3_stmt* Release() noexcept;
    };

    static TDataOpenResult OpenHandle(const ISQLiteConfig& Config, TSQLiteHandle& Handle);
    void RegisterCollation();
    void ApplyPragmas();
    // Extension loading off; for untrusted databases defensive mode and trusted_schema=OFF.
    static int32_t ApplySafety(const ISQLiteConfig& Config, sqlite3* DB);
    void AttachDatabases();
    bool AttachOne(const TAttachedDatabase& Entry);
    void InstallHooks();
    static void PreupdateHook(void* Arg, sqlite3* DB, int Op, const char* Database, const char* Table,
                              sqlite3_int64 OldRowId, sqlite3_int64 NewRowId);
    static void RollbackHook(void* Arg);
    void RecordWrite(int Op, const char* Database, const char* Table, sqlite3_int64 RowId) noexcept;
    void CheckForeignKeys(std::u16string_view Answer);

    // Statements.
    // Translated under a fresh policy. The translation cache keeps the text of keyed queries (see
    // KT.SQLTranslationKey.h) by their key, so a query that differs from an earlier one only in
    // the values of its parameters skips the generator; the bindings always come from the new
    // tree. Bounded: full, it starts over.
    TTranslatedQuery Translate(const std::shared_ptr<IDataQuery>& Query);
    static constexpr size_t TranslationCacheSize = 64;
    // Prepares the one statement of SQL. ESQLiteException, before anything runs, for text holding
    // an unpaired surrogate, no statement, or a second statement after the first (blanks, comments
    // and empty statements may follow it): a query is exactly one statement, so text that broke
    // out of its quotes cannot bring statements of its own.
    sqlite3_stmt* Prepare(std::u16string_view SQL);
    bool HoldsStatement(std::u16string_view Rest);
    // Runs the one statement of SQL (rows are discarded).
    void ExecStatement(std::u16string_view SQL, const std::vector<TParamBinding>* Params, bool SingleAttempt);
    int32_t ExecText(const TTranslatedQuery& Translated);
    int32_t ExecBatchParams(const TTranslatedQuery& Translated, std::vector<int64_t>* Ids);
    // Prepares the first statement (or takes it from the cache when Cached), binds its parameters
    // and takes the first step.
    void StartQuery(TStatement& Stmt, const TTranslatedQuery& Translated, bool Cached, int32_t& Status,
                    TDataFieldBuilder& Fields);
    // The statement cache: prepared statements of translated queries kept for reuse, keyed by
    // their SQL text, so that a query run again with other bound values skips SQLite's parser. A
    // statement is taken out of the cache while it runs (a nested run of the same text prepares
    // its own) and comes back reset with its bindings cleared. Only plain data statements are
    // kept; a schema statement empties the cache, and so does closing the handle.
    static constexpr size_t StatementCacheSize = 64;
    // A cached statement with the row shape it last read, kept while SQLite has not prepared it
    // again (a changed schema may change the columns).
    struct TCachedStatement {
        sqlite3_stmt* Stmt = nullptr;
        TDataFields Fields;
        int32_t RowSize = 0;
        int32_t Reprepared = 0;
    };
    static bool IsCacheable(const TTranslatedQuery& Translated);
    sqlite3_stmt* TakeStatement(std::u16string_view SQL, TCachedStatement* Shape = nullptr);
    // Keeps Stmt when it resets cleanly and has no twin in the cache; else Stmt finalises it.
    void RecycleStatement(std::u16string_view SQL, TStatement& Stmt,
                          const TCachedStatement* Shape = nullptr) noexcept;
    void ClearStatements() noexcept;
    std::vector<TDataRow> FetchTranslated(const TTranslatedQuery& Translated);
    // Runs Body with the query's in-list tables, which are dropped afterwards, also on failure.
    void WithInListTables(const TTranslatedQuery& Translated, const std::function<void()>& Body);
    void InsertInListRows(const TQueryPrereq& Prereq, const std::u16string& TableName, int32_t Rows,
                          int32_t Count, int32_t Start);
    int32_t InListChunkSize();
    void RetryPendingDrops();
    // Runs Body inside a savepoint: released on success, rolled back and released on failure.
    void InSavepoint(const std::function<void()>& Body);
    // Runs the plain queries collected so far, each its own statement, and forgets them.
    void RunPlainBatch(std::vector<const TTranslatedQuery*>& Queries);
    void BeginWithTransactionMutex(IMutex& Mutex);
    int32_t TransactionMutexWaitMS() const;

    const std::shared_ptr<ISQLiteConfig> FConfig;
    const TDateTime FCreatedAt;
    const uint64_t FCreatedTick;
    const std::shared_ptr<IQueryFormatter> FFormatter;
    TGenPolicy FPolicy;
    std::atomic<int32_t> FPrereqSeq{0};
    const int32_t FBusyRetryCount;
    std::shared_ptr<ICollator> FCollator; // declared before FDB: the handle closes first
    TSQLiteHandle FDB;
    std::shared_ptr<IWriteEventBuffer> FEvents;           // guarded by FSession->Lock
    THookName FHookDatabase, FHookTable;                  // guarded by FSession->Lock (in steps)
    std::vector<std::shared_ptr<ISavepoint>> FSavepoints; // guarded by FSession->Lock
    std::vector<TAttachedDatabase> FAttached;
    std::unordered_map<std::u16string, TCachedStatement> FStatements; // guarded by FSession->Lock
    std::unordered_map<std::u16string, std::u16string> FTranslations; // guarded by FSession->Lock
    std::atomic<bool> FInvalidated{false};
    const std::shared_ptr<TSQLiteSession> FSession;
};

// A forward reader over one prepared statement. It owns the statement and the query's in-list
// tables until Close; every call runs under the connection's session lock.
class TSQLiteDataReaderImpl : public TDisposable, public IDataReaderImpl, public IInspectable {
public:
    TSQLiteDataReaderImpl(sqlite3* DB, sqlite3_stmt* Stmt, std::u16string SQL, int32_t StepResult,
                          int32_t RetryCount, const TDataFieldBuilder& Fields,
                          std::vector<std::u16string> InListTables, std::shared_ptr<TSQLiteSession> Session,
                          std::vector<TParamBinding> BoundValues);

    bool GetEOF() override;
    int32_t GetRowSize() override { return FRowSize; }
    TDataFields GetFields() override { return FFields; }
    void Next() override;
    void ReadValue(int32_t Index, TDataRow* Row) override;
    void Close() override;

    // "SQL" and "StepResult".
    void InspectProps(IInspectWriter& Writer) const override;

protected:
    void DoDispose() override;

private:
    // Under the session lock: raises when the connection closed while rows remain.
    void CheckOpen() const;

    sqlite3* const FDB;
    sqlite3_stmt* FStmt;
    const std::u16string FSQL;
    int32_t FStepResult;
    const TDataFields FFields;
    const int32_t FRowSize;
    const int32_t FBusyRetryCount;
    std::vector<std::u16string> FInListTables;
    const std::shared_ptr<TSQLiteSession> FSession;
    // The values the statement refers to without copies, alive as long as the statement.
    const std::vector<TParamBinding> FBoundValues;
};

// ---- Adapter ----------------------------------------------------------------------------------

class TSQLiteAdapter : public IDataAdapter, public IInspectable {
public:
    // The process's adapter, made on first use after the library binding was checked.
    static std::shared_ptr<IDataAdapter> GetInstance();
    // The process's SQLite formatter.
    static std::shared_ptr<ISQLiteQueryFormatter> GetFormatter();

    // Read, Write, Transactions, Savepoints, Notifications.
    TAdapterFeatureSet GetFeatures() override;
    // ESQLiteException "TSQLiteAdapter.CreateConnection: Config must implement ISQLiteConfig" for
    // another driver's configuration.
    TDataOpenResult TryCreateConnection(const std::shared_ptr<IDataConfig>& Config,
                                        const std::shared_ptr<IWriteEventBuffer>& Events,
                                        std::shared_ptr<IDataConnection>& Conn) override;
    // "Type": "SQLite".
    void InspectProps(IInspectWriter& Writer) const override;
};
