/*
 * Checks how SQLite result codes become open results and exceptions, and how a database handle is
 * owned. The first four tests call the helpers directly, most of them on an in-memory database
 * held by a TSQLiteHandle. The two SQLiteStepping tests provoke real failures through connections,
 * so the code travels from a failed statement into the exception, together with the SQL text that
 * caused it.
 */
#include "data/sqlite/tests/KT.SQLiteTestSupport.h"

namespace {

const TSQLite3EntryPoints& sq() {
    return TktSQLite3Dependecies::Api();
}

sqlite3* OpenMemory() {
    sqlite3* db = nullptr;
    // Nothing here closes the database: the caller owns the pointer and either gives it to a
    // TSQLiteHandle or closes it by hand.
    sq().sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr);
    return db;
}

} // namespace

TEST(SQLiteErrors, OpenResultsOfResultCodes) {
    // SQLITE_CANTOPEN_ISDIR is an extended code, 14 + 2 * 256 = 526, and has to give the same
    // result as its primary code 14, SQLITE_CANTOPEN.
    const std::pair<int32_t, TDataOpenResult> cases[] = {
        {SQLITE_NOTADB, TDataOpenResult::Unrecognized},
        {SQLITE_CANTOPEN, TDataOpenResult::NotFound},
        {SQLITE_NOTFOUND, TDataOpenResult::NotFound},
        {SQLITE_LOCKED, TDataOpenResult::Locked},
        {SQLITE_BUSY, TDataOpenResult::Locked},
        {SQLITE_PERM, TDataOpenResult::Denied},
        {SQLITE_READONLY, TDataOpenResult::Denied},
        {SQLITE_AUTH, TDataOpenResult::Denied},
        {SQLITE_CANTOPEN_ISDIR, TDataOpenResult::NotFound},
        {SQLITE_ERROR, TDataOpenResult::Unrecognized},
    };
    for (const auto& [code, result] : cases)
        EXPECT_EQ(OpenResultOf(code), result) << code;
}

TEST(SQLiteErrors, MaxHostParamsFollowsTheHandlesLimit) {
    TSQLiteHandle handle;
    handle.Adopt(OpenMemory());
    sq().sqlite3_limit(handle, SQLITE_LIMIT_VARIABLE_NUMBER, 32766);
    EXPECT_EQ(MaxHostParams(handle), 32766);
    // A limit of 0 leaves no room for a single parameter, so MaxHostParams is expected to fall
    // back to 999 instead of passing the 0 on.
    sq().sqlite3_limit(handle, SQLITE_LIMIT_VARIABLE_NUMBER, 0);
    EXPECT_EQ(MaxHostParams(handle), 999);
}

TEST(SQLiteErrors, HandlesMoveButNeverCopy) {
    TSQLiteHandle first;
    first.Adopt(OpenMemory());
    // The copy compiles, so only the exception at run time keeps two handles from owning one
    // database.
    EXPECT_EQ(RaisedMessage<EInternalException>([&] { TSQLiteHandle copy(first); }),
              u"TSQLiteHandle.Assign: internal error - handle is not copyable - use Detach to move it");
    TSQLiteHandle second;
    second.Adopt(first.Detach());
    EXPECT_FALSE(first.Assigned());
    EXPECT_TRUE(second.Assigned());
    sqlite3* extra = OpenMemory();
    EXPECT_EQ(RaisedMessage<EInternalException>([&] { second.Adopt(extra); }),
              u"TSQLiteHandle.Adopt: internal error - handle already owns a database");
    // The refused Adopt did not take extra over, so it still belongs to the test.
    sq().sqlite3_close(extra);
    first.Close(); // nothing to close
    second.Close();
    EXPECT_FALSE(second.Assigned());
}

TEST(SQLiteErrors, RaisedClassesAndMessagesFollowTheCode) {
    EXPECT_EQ(RaisedMessage<ESQLiteException>([] { RaiseSQLiteError(nullptr, 1, u"x"); }),
              u"SQLite error 1 (no database handle)");
    TSQLiteHandle handle;
    handle.Adopt(OpenMemory());
    // The handle reports no error of its own.
    EXPECT_EQ(RaisedMessage<ESQLiteBusy>([&] { RaiseSQLiteError(handle, SQLITE_BUSY, u"q"); }),
              u"SQLite error 5 (DB reports 0): not an error");
    // 262 is 6 + 1 * 256, an extended form of SQLITE_LOCKED, and must raise the busy class like
    // its primary code. rfind with position 0 matches only at the start, so the rest of the
    // message is left open.
    EXPECT_EQ(RaisedMessage<ESQLiteBusy>([&] {
                  RaiseSQLiteError(handle, SQLITE_LOCKED_SHAREDCACHE, u"q");
              }).rfind(u"SQLite error 262", 0),
              0u);
    try {
        RaiseSQLiteError(handle, SQLITE_CONSTRAINT, u"insert ...");
        FAIL();
    } catch (const ESQLiteConstraint& e) {
        EXPECT_EQ(e.QueryText(), u"insert ...");
        EXPECT_EQ(e.ResultCode(), SQLITE_CONSTRAINT);
    }
    // Busy is a data-layer busy error, not an SQLite exception.
    try {
        RaiseSQLiteError(handle, SQLITE_BUSY, u"");
    } catch (const EDataBusy&) {
        SUCCEED();
    }
}

class SQLiteStepping : public TSQLiteTest {};

TEST_F(SQLiteStepping, ConstraintFailuresCarryTheStatementButNoValues) {
    auto conn = OpenSongs("c.db");
    auto insert = [&](std::u16string_view Title) {
        // The title travels as a bound parameter, so the SQL text kept in the exception has a
        // placeholder where the value would be.
        conn->ExecCount(
            InsertInto(Songs.Entity())->Value(Songs.Id(), Param(1))->Value(Songs.Title(), Param(Title)));
    };
    insert(u"first");
    try {
        // Both inserts use id 1, so this one breaks the primary key.
        insert(u"secret title");
        FAIL() << "no exception";
    } catch (const ESQLiteConstraint& e) {
        EXPECT_NE(e.QueryText().find(u"insert"), std::u16string::npos);
        EXPECT_EQ(e.QueryText().find(u"secret"), std::u16string::npos);
        EXPECT_EQ(e.Message().find(u"secret"), std::u16string::npos);
        EXPECT_EQ(e.ExtendedCode(), SQLITE_CONSTRAINT_PRIMARYKEY);
    }
}

TEST_F(SQLiteStepping, ABusyStepRaisesBusyWithTheStatement) {
    auto writer = OpenSongs("b.db");
    auto config = ConfigOf("b.db");
    // Without a wait the locked database is reported at once. The lock is held by this same
    // thread, so waiting could not free it.
    config->SetBusyTimeout(0);
    auto other = Open(config);
    writer->BeginTransaction();
    writer->ExecSQL(u"insert into songs (title) values ('x')");
    try {
        other->ExecSQL(u"insert into songs (title) values ('y')");
        FAIL() << "no exception";
    } catch (const ESQLiteBusy& e) {
        EXPECT_EQ(e.QueryText(), u"insert into songs (title) values ('y')");
    }
    // Ending the transaction releases the write lock, and the same insert then passes on the
    // connection that was refused.
    writer->EndTransaction(true);
    EXPECT_NO_THROW(other->ExecSQL(u"insert into songs (title) values ('y')"));
}
