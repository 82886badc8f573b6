/*
 * Runs queries against real database files and checks what goes in and what comes back: counts and
 * ids of writes, bound values, cells read by their declared column type, and the life of a reader.
 * Queries come from the builder or as raw text, pass through a connection, and return as rows or
 * through a reader that is stepped by hand. Several tests lower SQLite's parameter limit first, so
 * that in-lists take the route through temporary tables. The last ones close the connection while
 * a reader is still open.
 */
#include "data/sqlite/tests/KT.SQLiteTestSupport.h"

#include <atomic>
#include <thread>

namespace {

const TSQLite3EntryPoints& sq() {
    return TktSQLite3Dependecies::Api();
}

std::u16string TextOf(const TDataRow& Row, int32_t Index) {
    std::u16string text;
    Row.GetValuePtr(Index)->GetAsString(text);
    return text;
}

} // namespace

class SQLiteStatements : public TSQLiteTest {
protected:
    // The rows of table t, made in a database of its own with Columns and filled with Values.
    std::vector<TDataRow> TableRows(const std::string& File, std::u16string_view Columns,
                                    std::u16string_view Values) {
        // Each call needs a File of its own within a test, because creating t a second time in the
        // same database would fail. The rows are read after conn has gone out of scope, so they
        // must not depend on it.
        auto conn = Open(ConfigOf(File));
        conn->ExecSQL(u"create table t (" + std::u16string(Columns) + u")");
        conn->ExecSQL(u"insert into t values " + std::u16string(Values));
        return conn->Fetch(RawRead(u"select * from t"));
    }
};

TEST_F(SQLiteStatements, WritesReportTheirCountsAndIds) {
    auto conn = OpenSongs("w.db", 3);
    EXPECT_EQ(conn->ExecCount(
                  UpdateTable(Songs.Entity())->Value(Songs.Title(), Param(u"x"))->Where(Songs.Id() > 0)),
              3);
    // The trailing semicolon and line break must not count as a second statement.
    EXPECT_EQ(conn->ExecCount(RawWrite(u"update songs set title = 'b' where id = 1;\r\n")), 1);
    EXPECT_EQ(conn->QueryText(u"select group_concat(title) from songs"), u"b,x,x");
    EXPECT_EQ(conn->ExecIds(InsertInto(Songs.Entity())->Value(Songs.Title(), Param(u"new"))),
              (std::vector<int64_t>{4}));
    // One row is inserted per list element and the ids come back in that order: the single insert
    // before took 4, so these are 5 to 8.
    const auto ids = conn->ExecIds(
        InsertInto(Songs.Entity())
            ->Value(Songs.Title(), BatchParam(std::vector<std::u16string>{u"p", u"q", u"r", u"s"})));
    EXPECT_EQ(ids, (std::vector<int64_t>{5, 6, 7, 8}));
    // A batched update runs once per row and adds up the changes.
    EXPECT_EQ(conn->ExecCount(UpdateTable(Songs.Entity())
                                  ->Value(Songs.Title(), Param(u"z"))
                                  ->Where(Songs.Id() <= BatchParam(std::vector<int64_t>{1, 2, 3}))),
              1 + 2 + 3);
}

TEST_F(SQLiteStatements, EmptyTextAndBytesAreBoundAsZeroLengthValues) {
    auto conn = OpenSongs("e.db");
    conn->ExecCount(
        InsertInto(Songs.Entity())->Value(Songs.Title(), Param(u""))->Value(Songs.Data(), Param(TBytes{})));
    // typeof tells a zero-length value from a missing one: SQLite binds a null data pointer as
    // NULL, and the column would then answer null instead of text or blob.
    EXPECT_EQ(
        conn->QueryText(u"select typeof(title) || ',' || typeof(data) || ',' || length(data) from songs"),
        u"text,blob,0");
    const auto rows = conn->Fetch(SelectFrom(Songs.Entity())->AllFields());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].GetValuePtr(2)->IsEmpty()); // a zero-length blob reads as Empty, not Null
    EXPECT_TRUE(rows[0].GetValuePtr(1)->IsSet());
}

TEST_F(SQLiteStatements, ValuesReadByTheirFieldKinds) {
    auto conn = Open(ConfigOf("r.db"));
    // SQLite accepts any type name here and does not enforce it. The adapter picks the field kind
    // from the declared name, so a datetime column is read as Int64.
    conn->ExecSQL(u"create table t (b boolean, i int32, d datetime, f double, x blob)");
    conn->ExecSQL(u"insert into t values ('Y', 7, 1234567890123, 1.5, x'0102'), (0, null, 0, 0, null), ('n', "
                  u"1, 1, 1, x'')");
    const auto rows = conn->Fetch(RawRead(u"select * from t"));
    ASSERT_EQ(rows.size(), 3u);
    // The three rows spell their booleans differently: 'Y' is true, while the number 0 and 'n' are
    // false.
    bool flag = false;
    EXPECT_TRUE(rows[0].GetValuePtr(0)->GetAsBoolean(flag) && flag);
    EXPECT_TRUE(rows[1].GetValuePtr(0)->GetAsBoolean(flag) && !flag);
    EXPECT_TRUE(rows[2].GetValuePtr(0)->GetAsBoolean(flag) && !flag);
    EXPECT_EQ(rows[0].GetValuePtr(2)->Kind(), TFieldKind::Int64);
    int64_t big = 0;
    EXPECT_TRUE(rows[0].GetValuePtr(2)->GetAsInt64(big));
    EXPECT_EQ(big, 1234567890123);
    EXPECT_TRUE(rows[1].GetValuePtr(1)->IsNull());
    TBytes bytes;
    EXPECT_TRUE(rows[0].GetValuePtr(4)->GetAsBytes(bytes));
    EXPECT_EQ(bytes, (TBytes{1, 2}));
    // select count(*) has no declared type: a text.
    const auto count = conn->Fetch(RawRead(u"select count(*) from t"));
    EXPECT_EQ(count[0].GetValuePtr(0)->Kind(), TFieldKind::String);
    EXPECT_EQ(TextOf(count[0], 0), u"3");
    // A Boolean column holding other text fails to read.
    conn->ExecSQL(u"insert into t (b) values ('maybe')");
    // The insert passes because SQLite stores the text as it is; the error appears only when the
    // cell is converted.
    EXPECT_THROW(conn->Fetch(RawRead(u"select b from t")), Exception);
}

TEST_F(SQLiteStatements, NumericCellsTellNullFromZero) {
    // Row 0 is all null, rows 1 and 2 must read as zero, and row 3 holds ordinary values. In row 2
    // the texts 'x' and '' stay text in their integer columns, yet read as 0 and not as null.
    const auto rows =
        TableRows("n.db", u"b int8, i int32, l integer, f double",
                  u"(null, null, null, null), (0, 0, 0, 0.0), ('0', 'x', '', -0.0), (256, 7, 8, 0.5)");
    ASSERT_EQ(rows.size(), 4u);
    // A Byte keeps the low byte of the integer.
    const double lastRow[] = {0, 7, 8, 0.5};
    for (int32_t field = 0; field < 4; ++field) {
        SCOPED_TRACE(field);
        EXPECT_TRUE(rows[0].GetValuePtr(field)->IsNull());
        for (size_t row = 1; row < rows.size(); ++row) {
            // Starting at -1 exposes a read that reports success without writing a value.
            double value = -1;
            EXPECT_TRUE(rows[row].GetValuePtr(field)->GetAsDouble(value)) << row;
            // Rows 1 and 2 expect 0 in each column, where -0.0 compares equal to 0.0. Row 3
            // expects lastRow, whose first entry is 0 because 256 is 0x100 and its low byte is 0.
            EXPECT_EQ(value, row < 3 ? 0.0 : lastRow[field]) << row;
        }
    }
}

TEST_F(SQLiteStatements, ParameterFailuresNameTheParameter) {
    auto conn = OpenSongs("p.db");
    sqlite3_stmt* stmt = nullptr;
    // The statement is prepared by hand so that DoBindParams can be given bindings that do not fit
    // it. The test owns stmt and has to finalize it before the connection closes.
    ASSERT_EQ(sq().sqlite3_prepare16_v2(conn->Handle(), u"select :a", -1, &stmt, nullptr), SQLITE_OK);
    auto bind = [&](TParamBinding Binding) {
        TSQLiteConnection::DoBindParams(conn->Handle(), stmt, u"select :a", {Binding});
    };
    EXPECT_EQ(RaisedMessage<ESQLiteException>([&] {
                  bind({u"b", TFieldKind::Integer, TDataValueState::Set, TValue(TVariant(1)), false, 0});
              }),
              u"parameter not found: b");
    // Empty is not Null: it means there is no value to bind, so it is refused and not turned into
    // NULL.
    EXPECT_EQ(RaisedMessage<ESQLiteException>([&] {
                  bind({u"a", TFieldKind::Integer, TDataValueState::Empty, {}, false, 0});
              }),
              u"empty parameter value");
    // A binding without a name is found by its position, and position 0 means none was given,
    // since SQLite counts parameters from 1.
    EXPECT_EQ(RaisedMessage<EInternalException>([&] {
                  bind({u"", TFieldKind::Integer, TDataValueState::Null, {}, false, 0});
              }),
              u"DoBindParams: internal error - positional param missing Position");
    EXPECT_EQ(RaisedMessage<ESQLiteException>([&] {
                  bind({u"a", TFieldKind::Blob, TDataValueState::Set, TValue(TVariant(1)), false, 0});
              }),
              u"unsupported blob param type: Variant");
    sq().sqlite3_finalize(stmt);
    // This one takes the whole route through Fetch, from the query builder down to binding.
    EXPECT_EQ(RaisedMessage<ESQLiteException>([&] {
                  conn->Fetch(
                      SelectFrom(Songs.Entity())->AllFields()->Where(Songs.Id() == Param(TDateTime(1.0))));
              }),
              u"datetime is not supported");
}

TEST_F(SQLiteStatements, EmptyResultsGiveNoRowsAndAReaderAtItsEnd) {
    auto conn = OpenSongs("n.db");
    EXPECT_TRUE(conn->Fetch(SelectFrom(Songs.Entity())->AllFields()).empty());
    // RunReader already moves to the first row, so an empty result is at its end before any call
    // to Next. The fields are still known, as they come from the statement and not from a row.
    auto reader = conn->RunReader(SelectFrom(Songs.Entity())->AllFields());
    EXPECT_TRUE(reader->GetEOF());
    EXPECT_EQ(reader->GetFields()->size(), 4u);
    reader->Close();
    reader->Close();
}

TEST_F(SQLiteStatements, AReaderKeepsItsBoundValuesAlive) {
    auto conn = OpenSongs("r.db");
    const std::u16string title(200, u't');
    for (int i = 0; i < 3; ++i)
        conn->ExecCount(InsertInto(Songs.Entity())->Value(Songs.Title(), Param(title)));
    // The query expression is a temporary that ends with this line, while each later Next still
    // compares titles with the bound text. The reader therefore has to keep that text alive
    // itself.
    auto reader =
        conn->RunReader(SelectFrom(Songs.Entity())->Select(Songs.Id())->Where(Songs.Title() == Param(title)));
    int rows = 0;
    // The reader stands on its first row from the start, so the end is tested before Next; calling
    // Next first would skip a row.
    for (; !reader->GetEOF(); reader->Next()) {
        TDataRow row;
        row.Init(reader->GetRowSize(), reader->GetFields());
        reader->ReadValue(0, &row);
        ++rows;
    }
    EXPECT_EQ(rows, 3);
    reader->Close();
    // Row size and fields can still be asked for after Close, but reading a value is refused.
    TDataRow row;
    row.Init(reader->GetRowSize(), reader->GetFields());
    EXPECT_EQ(RaisedMessage<ESQLiteException>([&] { reader->ReadValue(0, &row); }), u"reader at EOF");
}

TEST_F(SQLiteStatements, ConcurrentReadsWithInListsOnOneConnectionAreSerialised) {
    auto conn = OpenSongs("c.db", 300);
    // Lists above the lowered limit go through temporary tables and their savepoints.
    sq().sqlite3_limit(conn->Handle(), SQLITE_LIMIT_VARIABLE_NUMBER, 100);
    std::vector<int64_t> ids;
    // The ids are 200 different values from 1 to 300 in mixed order: i = 100 gives 300 and i = 101
    // gives 303 % 301 = 2. As 3 and 301 share no factor, none repeats and none is 0, so each id
    // finds one of the 300 songs and 200 rows are due.
    for (int64_t i = 1; i <= 200; ++i)
        ids.push_back(i * 3 % 301);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                // An exception leaving a thread's function would end the whole process, so it is
                // counted as a failure instead.
                try {
                    // Each run builds its own model, so the threads share the connection and the
                    // read-only ids but not the fixture's Songs.
                    TSongsModel songs;
                    auto rows = conn->Fetch(
                        SelectFrom(songs.Entity())->Select(songs.Id())->Where(songs.Id().IsIn(Param(ids))));
                    if (rows.size() != 200)
                        ++failures;
                } catch (...) {
                    ++failures;
                }
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    // Once the threads are done, no savepoint may be open and no temporary table left behind.
    EXPECT_EQ(conn->OpenSavepointCount(), 0);
    EXPECT_EQ(conn->QueryText(u"select count(*) from temp.sqlite_master"), u"0");
}

TEST_F(SQLiteStatements, AReaderThatOutlivesItsConnectionOnlyCloses) {
    auto conn = OpenSongs("o.db", 3);
    // With a limit of 2 the list of three ids needs a temporary table, so the reader still has
    // something on the connection when that goes away.
    sq().sqlite3_limit(conn->Handle(), SQLITE_LIMIT_VARIABLE_NUMBER, 2);
    auto reader = conn->RunReader(SelectFrom(Songs.Entity())
                                      ->AllFields()
                                      ->Where(Songs.Id().IsIn(Param(std::vector<int64_t>{1, 2, 3}))));
    ASSERT_FALSE(reader->GetEOF());
    // The open reader must not keep the connection alive: after this, Next has to fail with a
    // clear message and Close must work without the database.
    conn.reset();
    EXPECT_EQ(RaisedMessage<ESQLiteException>([&] { reader->Next(); }),
              u"the reader's connection was closed");
    reader->Close();
    EXPECT_TRUE(reader->GetEOF());
}

TEST_F(SQLiteStatements, AReaderWhoseStepFailedClosesQuietlyAfterItsConnection) {
    auto conn = OpenSongs("f.db");
    // The smallest 64-bit integer has no positive counterpart, so abs fails on the second row.
    // Ordering by id puts the good row first, which lets the reader open normally and fail only in
    // Next.
    conn->ExecSQL(u"insert into songs (id, title) values (1, '1'), (2, '-9223372036854775808')");
    auto reader = conn->RunReader(RawRead(u"select abs(cast(title as integer)) from songs order by id"));
    ASSERT_FALSE(reader->GetEOF());
    EXPECT_THROW(reader->Next(), ESQLiteException); // integer overflow
    conn.reset();
    reader->Close(); // the handle goes with the statement: nothing is left to ask for its error
    EXPECT_TRUE(reader->GetEOF());
}
