// Unit KT.SQLiteAdapter, part Errors.
// The error layer over SQLite's result codes, the owned database handle and the step loop.
#include "data/sqlite/KT.SQLiteAdapter.h"

#include "base/core/KT.Format.h"
#include "base/core/KT.Utf8.h"

#include <chrono>
#include <thread>

namespace {

const TSQLite3EntryPoints& sq() noexcept {
    return TktSQLite3Dependecies::Api();
}

// SQLite keeps the primary code in the low byte of an extended one: SQLITE_BUSY_SNAPSHOT is 517,
// and 517 & 0xFF gives 5, SQLITE_BUSY. Without the mask the switches below would send extended
// codes to their default branch.
constexpr int32_t PrimaryCode(int32_t Code) noexcept {
    return Code & 0xFF;
}

std::u16string HandleMessage(sqlite3* DB) {
    const char* message = sq().sqlite3_errmsg(DB);
    return message ? KTStr::FromUTF8(message) : std::u16string();
}

} // namespace

// Does not return: every branch of the switch throws. The primary code picks the exception type,
// so a caller can catch busy and constraint errors apart from the rest, while Code itself travels
// on unmasked.
void RaiseSQLiteError(sqlite3* DB, int32_t Code, std::u16string_view SQL) {
    std::u16string message;
    int32_t extended = 0;
    if (!DB) {
        message = Format(u"SQLite error %d (no database handle)", {Code});
    } else {
        const int32_t reported = sq().sqlite3_errcode(DB);
        const std::u16string text = HandleMessage(DB);
        extended = sq().sqlite3_extended_errcode(DB);
        // The handle describes its latest call, which need not be the one that gave Code. Both
        // numbers are shown then: Code 5 on a handle that reports 0 reads "SQLite error 5 (DB
        // reports 0): not an error".
        if (reported != Code)
            message = Format(u"SQLite error %d (DB reports %d): %s", {Code, reported, text});
        else if (text.empty())
            message = Format(u"SQLite error %d", {Code});
        else
            message = text;
    }
    switch (PrimaryCode(Code)) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw TraceRaise(ESQLiteBusy(std::move(message), std::u16string(SQL), Code, extended));
    case SQLITE_CONSTRAINT:
        throw TraceRaise(ESQLiteConstraint(std::move(message), std::u16string(SQL), Code, extended));
    default:
        throw TraceRaise(ESQLiteException(std::move(message), std::u16string(SQL), Code, extended));
    }
}

void RaiseSQLiteMsg(std::u16string_view Msg, std::u16string_view SQL) {
    throw TraceRaise(ESQLiteException(std::u16string(Msg), std::u16string(SQL)));
}

void RaiseSQLiteFmt(std::u16string_view Fmt, TVarRecs Args) {
    throw TraceRaise(ESQLiteException(Format(Fmt, Args)));
}

TDataOpenResult OpenResultOf(int32_t Code) noexcept {
    switch (PrimaryCode(Code)) {
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
        return TDataOpenResult::Denied;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return TDataOpenResult::Locked;
    case SQLITE_NOTFOUND:
    case SQLITE_CANTOPEN:
        return TDataOpenResult::NotFound;
    default:
        return TDataOpenResult::Unrecognized;
    }
}

int32_t MaxHostParams(sqlite3* DB) {
    // A new limit of -1 changes nothing and only returns the current one.
    const int32_t limit = sq().sqlite3_limit(DB, SQLITE_LIMIT_VARIABLE_NUMBER, -1);
    return limit <= 0 ? 999 : limit;
}

// ---- TSQLiteHandle ----------------------------------------------------------------------------

TSQLiteHandle::TSQLiteHandle(const TSQLiteHandle&) {
    RaiseInternalError(u"TSQLiteHandle.Assign", u"handle is not copyable - use Detach to move it");
}

TSQLiteHandle& TSQLiteHandle::operator=(const TSQLiteHandle&) {
    RaiseInternalError(u"TSQLiteHandle.Assign", u"handle is not copyable - use Detach to move it");
}

// Takes ownership: from here on Close closes DB, unless Detach hands it back first. A second
// database is refused, as overwriting FDB would leak the first.
void TSQLiteHandle::Adopt(sqlite3* DB) {
    if (FDB)
        RaiseInternalError(u"TSQLiteHandle.Adopt", u"handle already owns a database");
    FDB = DB;
}

sqlite3* TSQLiteHandle::Detach() noexcept {
    sqlite3* db = FDB;
    FDB = nullptr;
    return db;
}

void TSQLiteHandle::Close() noexcept {
    // Detaching first makes a second Close do nothing.
    sqlite3* db = Detach();
    if (!db)
        return;
    // The connection can outlive this call while a statement is open, so the hooks go first;
    // otherwise it could still call back into owners that are gone.
    sq().sqlite3_update_hook(db, nullptr, nullptr);
    sq().sqlite3_preupdate_hook(db, nullptr, nullptr);
    sq().sqlite3_rollback_hook(db, nullptr, nullptr);
    // A statement still open (a reader not closed) keeps the handle until it is finalised.
    sq().sqlite3_close_v2(db);
}

// ---- Stepping ---------------------------------------------------------------------------------

int32_t TSQLiteConnection::DoStep(sqlite3* DB, sqlite3_stmt* Stmt, std::u16string_view SQL,
                                  int32_t RetryCount) {
    // With a RetryCount of zero the loop is skipped, and this value makes the call end in a busy
    // error.
    int32_t result = SQLITE_BUSY;
    for (int32_t attempt = 0; attempt < RetryCount; ++attempt) {
        result = sq().sqlite3_step(Stmt);
        // Only these two codes are ever returned, so callers need to tell a row from the end and
        // nothing else; errors leave as exceptions.
        if (result == SQLITE_ROW || result == SQLITE_DONE)
            return result;
        if (PrimaryCode(result) != SQLITE_BUSY && PrimaryCode(result) != SQLITE_LOCKED)
            RaiseSQLiteError(DB, result, SQL);
        const int32_t reset = sq().sqlite3_reset(Stmt);
        if (reset != SQLITE_OK)
            RaiseSQLiteError(DB, reset, SQL);
        std::this_thread::sleep_for(std::chrono::milliseconds(int64_t{10} << std::min(attempt, 20)));
    }
    RaiseSQLiteError(DB, result, SQL);
}

void TSQLiteConnection::DoFin(sqlite3* DB, sqlite3_stmt*& Stmt) {
    if (!Stmt)
        return;
    const int32_t result = sq().sqlite3_finalize(Stmt);
    // Cleared before the raise, so that a caller's second DoFin cannot finalise the same statement
    // twice.
    Stmt = nullptr;
    if (result != SQLITE_OK)
        RaiseSQLiteError(DB, result, u"");
}
