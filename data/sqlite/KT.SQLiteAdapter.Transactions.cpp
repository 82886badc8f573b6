// Unit KT.SQLiteAdapter, part Transactions.
// Transactions, savepoints and batches of an SQLite connection, the transaction lock file, and the
// temporary in-list tables.
#include "data/sqlite/KT.SQLiteAdapter.h"

#include "base/core/KT.Format.h"
#include "base/core/KT.Log.h"

#include <chrono>
#include <thread>

namespace {

const TSQLite3EntryPoints& sq() noexcept {
    return TktSQLite3Dependecies::Api();
}

// IMMEDIATE takes SQLite's write lock at the start, so a competing writer shows up as a busy error
// here and not at the first write inside the transaction.
constexpr std::u16string_view BeginImmediate = u"BEGIN IMMEDIATE TRANSACTION;";
constexpr std::u16string_view SavepointPrefix = u"kt_batch_";

// The lock file taken and the handle's busy time-out shortened for one attempt to begin.
class TMutexAttempt {
public:
    // The caller must already hold Mutex: the constructor does not lock it, yet the destructor
    // unlocks it.
    TMutexAttempt(IMutex& Mutex, sqlite3* DB, int32_t BusyTimeoutMS)
        : FMutex(Mutex), FDB(DB), FBusyTimeoutMS(BusyTimeoutMS) {
        // The lock file is held during this wait, so the wait is capped: a configured 5000 ms
        // becomes 250, while 100 stays 100.
        sq().sqlite3_busy_timeout(FDB, std::min(BusyTimeoutMS, TSQLiteConnection::MutexBusyTimeoutMS));
    }
    ~TMutexAttempt() {
        sq().sqlite3_busy_timeout(FDB, FBusyTimeoutMS);
        FMutex.Unlock();
    }
    TMutexAttempt(const TMutexAttempt&) = delete;
    TMutexAttempt& operator=(const TMutexAttempt&) = delete;

private:
    IMutex& FMutex;
    sqlite3* FDB;
    int32_t FBusyTimeoutMS;
};

// A null result marks a kind that has no in-list column type; FillInListTable turns it into an
// exception.
const char16_t* InListColumnType(TFieldKind Kind) {
    switch (Kind) {
    case TFieldKind::Boolean:
    case TFieldKind::Byte:
    case TFieldKind::Integer:
    case TFieldKind::Int64:
        return u"integer";
    case TFieldKind::Float:
        return u"real";
    case TFieldKind::String:
        return u"text";
    default:
        return nullptr;
    }
}

} // namespace

// ---- Transactions -----------------------------------------------------------------------------

int32_t TSQLiteConnection::TransactionMutexWaitMS() const {
    // Only a negative time-out selects the 30000 ms default; 0 is passed on as it is.
    const int32_t configured = FConfig->GetLockTimeoutMS();
    return configured < 0 ? DefaultTransactionMutexWaitMS : configured;
}

void TSQLiteConnection::BeginTransaction() {
    TLock lock(FSession->Lock);
    const std::shared_ptr<IMutex> mutex = FConfig->GetTransactionMutex();
    if (!mutex)
        ExecSQL(BeginImmediate);
    else
        BeginWithTransactionMutex(*mutex);
}

// Each attempt takes the lock file, tries to begin once and gives the file back. With a retry
// count of 4 there are at most four attempts and three pauses of 1000 ms. Only a busy database is
// retried: failing to get the lock file raises outside the try block and ends the loop at once.
void TSQLiteConnection::BeginWithTransactionMutex(IMutex& Mutex) {
    const int32_t busyTimeout = FConfig->GetBusyTimeout();
    for (int32_t attempt = 1;; ++attempt) {
        // Another process holds the file only while it begins, so a long wait means it hangs.
        if (!Mutex.Lock(TransactionMutexWaitMS()))
            throw TraceRaise(
                ESQLiteBusy(Format(u"BeginTransaction: the transaction lock file of %s is held by "
                                   u"another process",
                                   {FConfig->GetFileName()}),
                            std::u16string(BeginImmediate), SQLITE_BUSY));
        try {
            // Leaving the try block destroys this object before the handler runs, so the file is
            // free during the pause. After a successful begin it is released too, and from then on
            // SQLite's own write lock keeps other writers out.
            TMutexAttempt held(Mutex, FDB, busyTimeout);
            // The last argument asks for a single attempt, because the loop here does the retrying
            // and must release the lock file between tries.
            ExecSQL(BeginImmediate, nullptr, true);
            return;
        } catch (const ESQLiteBusy&) {
            if (attempt >= FBusyRetryCount)
                throw;
        }
        // The session lock taken by BeginTransaction stays held while sleeping, so other threads
        // using this connection wait as well.
        std::this_thread::sleep_for(std::chrono::milliseconds(MutexRetryPauseMS));
    }
}

void TSQLiteConnection::EndTransaction(bool Commit) {
    // After some errors (I/O, a full disk) SQLite has rolled the transaction back by itself; the
    // rollback that follows must still end it here, or the caller keeps the write lock forever.
    TLock lock(FSession->Lock);
    // A non-zero autocommit state means that no transaction is open, and ROLLBACK would then fail.
    // The savepoints ended with the transaction, so their list is emptied. A commit does not take
    // this shortcut: it reaches SQLite and raises, so lost writes are not reported as committed.
    if (!Commit && sq().sqlite3_get_autocommit(FDB)) {
        FSavepoints.clear();
        return;
    }
    ExecSQL(Commit ? u"COMMIT TRANSACTION;" : u"ROLLBACK TRANSACTION;");
}

std::shared_ptr<ISavepoint> TSQLiteConnection::BeginSavepoint() {
    TLock lock(FSession->Lock);
    // The mark is taken before the savepoint opens, so that a rollback can rewind the events
    // recorded since. Without an event buffer it is -1, which EndSavepoint skips.
    const int32_t mark = FEvents ? FEvents->Mark() : -1;
    // The name comes from the nesting depth: with two savepoints open the next is kt_batch_3.
    // Names can be reused because savepoints end innermost first.
    const std::u16string name =
        std::u16string(SavepointPrefix) + Format(u"%d", {static_cast<int32_t>(FSavepoints.size()) + 1});
    auto savepoint = NewSavepoint(name, mark);
    ExecSQL(u"SAVEPOINT " + name + u";");
    // Added only once SQLite has accepted the savepoint, so a failed statement leaves the list
    // unchanged.
    FSavepoints.push_back(savepoint);
    return savepoint;
}

void TSQLiteConnection::EndSavepoint(const std::shared_ptr<ISavepoint>& SP, bool Release) {
    TLock lock(FSession->Lock);
    // Ending an outer savepoint in SQLite also ends those nested in it, which would leave their
    // entries stale in FSavepoints; hence only the innermost is accepted.
    if (!SP || FSavepoints.empty() || FSavepoints.back() != SP)
        throw TraceRaise(ESQLiteException(
            ComposeMessage(u"EndSavepoint", u"savepoint is not the innermost one open", u"")));
    const std::u16string name = SP->GetName();
    if (!Release) {
        ExecSQL(u"ROLLBACK TO " + name + u";");
        if (FEvents && SP->GetEventMark() >= 0)
            FEvents->RewindTo(SP->GetEventMark());
    }
    // Needed after a rollback too, since ROLLBACK TO undoes the changes but leaves the savepoint
    // open. If this raises, the entry is still in the list and InSavepoint can roll it back.
    ExecSQL(u"RELEASE " + name + u";");
    FSavepoints.pop_back();
}

int32_t TSQLiteConnection::OpenSavepointCount() {
    TLock lock(FSession->Lock);
    return static_cast<int32_t>(FSavepoints.size());
}

// The session lock is held for the whole of Body, which may still call locking methods of this
// connection because the mutex is recursive.
void TSQLiteConnection::InSavepoint(const std::function<void()>& Body) {
    TLock lock(FSession->Lock);
    const std::shared_ptr<ISavepoint> savepoint = BeginSavepoint();
    try {
        Body();
        EndSavepoint(savepoint, true);
    } catch (...) {
        // The savepoint may already be gone, for instance when a rollback emptied the list;
        // EndSavepoint would then raise an error of its own.
        if (!FSavepoints.empty() && FSavepoints.back() == savepoint) {
            try {
                EndSavepoint(savepoint, false);
            } catch (...) {
                // A failing rollback is only logged, so that the rethrow below passes on the
                // exception that caused it.
                LogCurrentException(u"TSQLiteConnection.InSavepoint", u"rollback to savepoint failed",
                                    TLogSeverity::Error);
            }
        }
        throw;
    }
}

// ---- Batches ----------------------------------------------------------------------------------

void TSQLiteConnection::ExecBatch(const std::vector<std::shared_ptr<IWriteQuery>>& Queries) {
    if (Queries.empty())
        return;
    TLock lock(FSession->Lock);
    // One savepoint surrounds the whole batch, so a failing query undoes those that ran before it.
    InSavepoint([&] {
        std::vector<TTranslatedQuery> translations;
        translations.reserve(Queries.size()); // the collected queries point into it
        std::vector<const TTranslatedQuery*> collected;
        for (const auto& query : Queries) {
            const TTranslatedQuery& translated = translations.emplace_back(Translate(query));
            if (translated.BatchParams.empty() && translated.Prereqs.empty()) {
                collected.push_back(&translated);
                continue;
            }
            // Plain queries collected so far must run before this one to keep the given order. For
            // plain A and B, then C with batch parameters, then plain D, reaching C runs A and B,
            // then C; D runs after the loop.
            RunPlainBatch(collected);
            if (translated.Prereqs.empty()) {
                ExecBatchParams(translated, nullptr);
                continue;
            }
            WithInListTables(translated, [&] { ExecSQL(translated.SQL, &translated.Params); });
        }
        RunPlainBatch(collected);
    });
}

void TSQLiteConnection::RunPlainBatch(std::vector<const TTranslatedQuery*>& Queries) {
    for (const TTranslatedQuery* query : Queries)
        ExecStatement(query->SQL, &query->Params, false);
    Queries.clear();
}

// ---- In-list tables ---------------------------------------------------------------------------

std::vector<std::u16string> TSQLiteConnection::InListTableNames(const std::vector<TQueryPrereq>& Prereqs) {
    std::vector<std::u16string> names;
    names.reserve(Prereqs.size());
    for (const TQueryPrereq& prereq : Prereqs)
        names.push_back(prereq.TableName);
    return names;
}

void TSQLiteConnection::CreateInListTables(const std::vector<TQueryPrereq>& Prereqs) {
    if (Prereqs.empty())
        return;
    TLock lock(FSession->Lock);
    // Done before the savepoint opens: if filling failed inside it, the rollback would bring the
    // dropped tables back after their names had left the pending list.
    RetryPendingDrops();
    InSavepoint([&] {
        for (const TQueryPrereq& prereq : Prereqs)
            FillInListTable(prereq);
    });
}

// Each row uses one host parameter, so the chunk must not exceed the handle's limit: a limit of
// 999 gives 500 rows, a limit of 100 gives 100.
int32_t TSQLiteConnection::InListChunkSize() {
    const int32_t limit = MaxHostParams(FDB);
    return limit < 1 ? InListChunk : std::min(limit, InListChunk);
}

void TSQLiteConnection::FillInListTable(const TQueryPrereq& Prereq) {
    const char16_t* type = InListColumnType(Prereq.Kind);
    if (!type)
        throw TraceRaise(ESQLiteException(u"cannot build an in-list relation for " +
                                          ValueToStrOr(&Prereq.Kind, TypeInfo<TFieldKind>(), u"?")));
    // An integer primary key is the table's rowid, so lookups need no extra index and "insert or
    // ignore" skips duplicates. Real and text tables keep duplicates, which do not change the
    // result of an IN test.
    const std::u16string_view format = std::u16string_view(type) == u"integer"
                                           ? u"create temp table %s (%s %s primary key)"
                                           : u"create temp table %s (%s %s)";
    ExecSQL(Format(format, {Prereq.TableName, Prereq.Column, type}));
    const int32_t count = Prereq.Values.ArrayLength();
    if (count == 0) {
        Prereq.Values.AsArray(); // a holder that is no array is refused even when it is empty
        return;
    }
    const int32_t chunk = InListChunkSize();
    // Full chunks share one prepared statement and the remainder gets a shorter one. For 1200
    // values and a chunk of 500, two runs of 500 rows start at 0, then one run of 200 rows starts
    // at 1000.
    if (count / chunk > 0)
        InsertInListRows(Prereq, Prereq.TableName, chunk, count / chunk, 0);
    if (count % chunk > 0)
        InsertInListRows(Prereq, Prereq.TableName, count % chunk, 1, (count / chunk) * chunk);
}

void TSQLiteConnection::InsertInListRows(const TQueryPrereq& Prereq, const std::u16string& TableName,
                                         int32_t Rows, int32_t Count, int32_t Start) {
    std::u16string placeholders;
    placeholders.reserve(static_cast<size_t>(Rows) * 4);
    for (int32_t i = 0; i < Rows; ++i)
        placeholders += i == 0 ? u"(?)" : u",(?)";
    const std::u16string sql =
        Format(u"insert or ignore into temp.%s (%s) values %s", {TableName, Prereq.Column, placeholders});
    const TValue::TArray& values = Prereq.Values.AsArray();
    TStatement stmt(FDB);
    stmt.Stmt = Prepare(sql);
    for (int32_t statement = 0; statement < Count; ++statement) {
        for (int32_t row = 0; row < Rows; ++row) {
            const TValue& value = values.at(static_cast<size_t>(Start + statement * Rows + row));
            // Parameters are numbered from 1. Text is bound without a copy, so Prereq's values
            // must stay unchanged until the statement is finished.
            const int32_t result = BindSQLiteValue(stmt.Stmt, row + 1, Prereq.Kind, value, false, sql);
            if (result != SQLITE_OK)
                RaiseSQLiteError(FDB, result, sql);
        }
        if (DoStep(FDB, stmt.Stmt, sql, FBusyRetryCount) != SQLITE_DONE)
            RaiseSQLiteMsg(u"in-list insert did not complete", sql);
        // SQLite refuses new bindings until the statement is reset. Old bindings survive the
        // reset, but the next run overwrites every one of them.
        const int32_t reset = sq().sqlite3_reset(stmt.Stmt);
        if (reset != SQLITE_OK)
            RaiseSQLiteError(FDB, reset, sql);
    }
    stmt.Finish(sql);
}

// Reports failure by its result instead of raising, so callers can queue the name for later. A
// table that does not exist counts as dropped.
bool TSQLiteConnection::DropInListTable(sqlite3* DB, std::u16string_view TableName) {
    const std::u16string sql = u"drop table if exists temp." + std::u16string(TableName);
    sqlite3_stmt* stmt = nullptr;
    // The length is given in bytes, two for each UTF-16 unit.
    if (sq().sqlite3_prepare16_v2(DB, sql.data(), static_cast<int>(sql.size() * 2), &stmt, nullptr) !=
            SQLITE_OK ||
        !stmt) {
        sq().sqlite3_finalize(stmt);
        return false;
    }
    const int32_t result = sq().sqlite3_step(stmt);
    sq().sqlite3_finalize(stmt);
    return result == SQLITE_DONE;
}

void TSQLiteConnection::DropInListTables(const std::vector<std::u16string>& TableNames) {
    TLock lock(FSession->Lock);
    for (const std::u16string& name : TableNames)
        if (!DropInListTable(FDB, name))
            FSession->PendingDrops.push_back(name);
}

// Tables whose drop SQLite refused while another statement (an open reader) was active.
void TSQLiteConnection::RetryPendingDrops() {
    TLock lock(FSession->Lock);
    // The list is moved out first because the loop appends names that are refused again to the
    // session's list, which must not be the one it iterates over.
    std::vector<std::u16string> pending = std::move(FSession->PendingDrops);
    FSession->PendingDrops.clear();
    for (const std::u16string& name : pending)
        if (!DropInListTable(FDB, name))
            FSession->PendingDrops.push_back(name);
}
