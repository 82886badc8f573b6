#include "data/sqlite/tests/KT.SQLiteTestSupport.h"

#include "base/files/KT.IPCLock.h"
#include "base/test/KT.ChildProcess.h"

#include <chrono>
#include <future>

namespace {

const TSQLite3EntryPoints& sq() {
    return TktSQLite3Dependecies::Api();
}

TValue Values(std::initializer_list<TVariant> Items) {
    TValue::TArray array;
    for (const TVariant& item : Items)
        array.emplace_back(item);
    return TValue(std::move(array));
}

TQueryPrereq Prereq(std::u16string Name, TFieldKind Kind, TValue Items) {
    return {std::move(Name), u"v", Kind, std::move(Items)};
}

int64_t Elapsed(std::chrono::steady_clock::time_point Start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start)
        .count();
}

} // namespace

class SQLiteTransactions : public TSQLiteTest {
protected:
    std::shared_ptr<IInsertQuery> InsertTitle(std::u16string_view Title) {
        return InsertInto(Songs.Entity())->Value(Songs.Title(), Param(Title));
    }
    std::shared_ptr<IInsertQuery> InsertId(int64_t Id) {
        return InsertInto(Songs.Entity())->Value(Songs.Id(), Param(Id));
    }
};

TEST_F(SQLiteTransactions, SavepointsNestAndReuseTheNamesOfEndedLevels) {
    auto conn = OpenSongs("s.db");
    conn->BeginTransaction();
    auto first = conn->BeginSavepoint();
    auto second = conn->BeginSavepoint();
    EXPECT_EQ(first->GetName(), u"kt_batch_1");
    EXPECT_EQ(second->GetName(), u"kt_batch_2");
    EXPECT_EQ(RaisedMessage<ESQLiteException>([&] { conn->EndSavepoint(first, true); }),
              u"EndSavepoint: savepoint is not the innermost one open");
    EXPECT_EQ(conn->OpenSavepointCount(), 2);
    conn->EndSavepoint(second, true);
    EXPECT_EQ(conn->BeginSavepoint()->GetName(), u"kt_batch_2");
    conn->EndTransaction(true);
    EXPECT_TRUE(conn->OnRelease());
    EXPECT_EQ(conn->OpenSavepointCount(), 0);
}

TEST_F(SQLiteTransactions, RollbackEndsATransactionSQLiteAlreadyRolledBack) {
    auto conn = OpenSongs("gone.db");
    conn->BeginTransaction();
    auto savepoint = conn->BeginSavepoint();
    conn->ExecCount(InsertTitle(u"lost"));
    conn->ExecCount(RawWrite(u"ROLLBACK")); // as SQLite does after an I/O error or a full disk
    EXPECT_ANY_THROW(conn->EndTransaction(true));
    conn->EndTransaction(false);
    EXPECT_EQ(conn->OpenSavepointCount(), 0);
    EXPECT_TRUE(conn->OnRelease());
    EXPECT_EQ(conn->QueryText(u"select count(*) from songs"), u"0");
}

TEST_F(SQLiteTransactions, RollingBackToASavepointTakesBackItsRowsAndEvents) {
    OpenSongs("r.db");
    auto events = NewWriteEventBuffer();
    auto conn = Open(ConfigOf("r.db"), events);
    conn->BeginTransaction();
    conn->ExecCount(InsertTitle(u"kept"));
    auto savepoint = conn->BeginSavepoint();
    EXPECT_EQ(savepoint->GetEventMark(), 1);
    conn->ExecCount(InsertTitle(u"dropped"));
    conn->ExecCount(InsertTitle(u"dropped too"));
    conn->EndSavepoint(savepoint, false);
    conn->EndTransaction(true);
    EXPECT_EQ(conn->QueryText(u"select group_concat(title) from songs"), u"kept");
    EXPECT_EQ(events->Extract().size(), 1u);
}

TEST_F(SQLiteTransactions, ABatchIsAllOrNothing) {
    auto conn = OpenSongs("b.db");
    const std::vector<std::shared_ptr<IWriteQuery>> queries{InsertId(1), InsertId(2), InsertId(1)};
    EXPECT_THROW(conn->ExecBatch(queries), ESQLiteConstraint);
    EXPECT_EQ(Count(*conn, u"songs"), 0);
    EXPECT_EQ(conn->OpenSavepointCount(), 0);
}

TEST_F(SQLiteTransactions, ABatchRunsPlainBatchedAndInListQueriesInOrder) {
    auto conn = OpenSongs("m.db");
    sq().sqlite3_limit(conn->Handle(), SQLITE_LIMIT_VARIABLE_NUMBER, 50);
    std::vector<int64_t> many;
    for (int64_t id = 100; id < 200; ++id)
        many.push_back(id);
    conn->ExecBatch(
        {InsertId(1), InsertId(2),
         InsertInto(Songs.Entity())->Value(Songs.Id(), BatchParam(std::vector<int64_t>{100, 150, 300})),
         InsertId(3), DeleteFrom(Songs.Entity())->Where(Songs.Id().IsIn(Param(many))), InsertId(150)});
    EXPECT_EQ(conn->QueryText(u"select group_concat(id) from (select id from songs order by id)"),
              u"1,2,3,150,300");
    EXPECT_EQ(conn->QueryText(u"select count(*) from temp.sqlite_master"), u"0");
}

TEST_F(SQLiteTransactions, ABusyDatabaseFailsTheBeginAfterTheBusyTimeout) {
    auto holder = OpenSongs("busy.db");
    holder->BeginTransaction();
    auto config = ConfigOf("busy.db");
    config->SetBusyTimeout(50).SetBusyRetryCount(2);
    auto conn = Open(config);
    EXPECT_THROW(conn->BeginTransaction(), ESQLiteBusy);
    holder->EndTransaction(true);
    conn->BeginTransaction();
    conn->EndTransaction(false);
}

TEST_F(SQLiteTransactions, WithTheLockFileEachAttemptWaitsBrieflyAndReleasesTheFile) {
    auto holder = OpenSongs("lock.db");
    holder->BeginTransaction();
    auto config = ConfigOf("lock.db");
    config->SetUseTransactionMutex(true).SetBusyRetryCount(2);
    auto conn = Open(config);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(conn->BeginTransaction(), ESQLiteBusy);
    // Two attempts of at most 250 ms inside SQLite with a pause of 1000 ms between them.
    EXPECT_GE(Elapsed(start), 1000);
    EXPECT_FALSE(IsLockFileHeld(PathOf("ktTranMutex.lck")));
    // The busy time-out is back to the configured one.
    EXPECT_EQ(conn->QueryText(u"PRAGMA busy_timeout"), u"5000");
    holder->EndTransaction(true);
    conn->BeginTransaction();
    EXPECT_FALSE(IsLockFileHeld(PathOf("ktTranMutex.lck"))); // held only while beginning
    conn->EndTransaction(true);
}

TEST_F(SQLiteTransactions, TheLockFileOfAnotherProcessDelaysTheBegin) {
    OpenSongs("p.db");
    auto config = ConfigOf("p.db");
    config->SetUseTransactionMutex(true);
    auto conn = Open(config);
    TChildProcess child(KT_IPCLOCK_HOLDER, {"mutex", Folder.At("ktTranMutex.lck")});
    ASSERT_EQ(child.ReadLine(), "ready");
    auto begun = std::async(std::launch::async, [&] { conn->BeginTransaction(); });
    EXPECT_EQ(begun.wait_for(std::chrono::milliseconds(600)), std::future_status::timeout);
    EXPECT_EQ(child.Finish(), 0);
    ASSERT_EQ(begun.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    begun.get();
    conn->EndTransaction(true);
}

TEST_F(SQLiteTransactions, WaitingForTheLockFileIsBounded) {
    OpenSongs("t.db");
    auto config = ConfigOf("t.db");
    config->SetUseTransactionMutex(true).SetLockTimeoutMS(300);
    auto conn = Open(config);
    TChildProcess child(KT_IPCLOCK_HOLDER, {"mutex", Folder.At("ktTranMutex.lck")});
    ASSERT_EQ(child.ReadLine(), "ready");
    const std::u16string message = RaisedMessage<ESQLiteBusy>([&] { conn->BeginTransaction(); });
    EXPECT_NE(message.find(u"transaction lock file"), std::u16string::npos) << KTStr::ToUTF8(message);
    EXPECT_EQ(child.Finish(), 0);
}

class SQLiteInLists : public TSQLiteTest {
protected:
    static std::u16string TempTables(TSQLiteConnection& Conn) {
        return Conn.QueryText(u"select count(*) from temp.sqlite_master where type = 'table'");
    }
};

TEST_F(SQLiteInLists, IntegerTablesKeepDistinctValuesOthersKeepAll) {
    auto conn = Open(ConfigOf("i.db"));
    const std::vector<TQueryPrereq> prereqs{
        Prereq(u"kt_inlist_1_0", TFieldKind::Int64, Values({5, 5, 7})),
        Prereq(u"kt_inlist_1_1", TFieldKind::String, Values({u"5", u"5", u"7"})),
        Prereq(u"kt_inlist_1_2", TFieldKind::Float, Values({})),
        Prereq(u"kt_inlist_1_3", TFieldKind::Boolean, Values({true, false}))};
    conn->CreateInListTables(prereqs);
    EXPECT_EQ(Count(*conn, u"temp.kt_inlist_1_0"), 2);
    EXPECT_EQ(Count(*conn, u"temp.kt_inlist_1_1"), 3);
    EXPECT_EQ(Count(*conn, u"temp.kt_inlist_1_2"), 0);
    EXPECT_EQ(conn->QueryText(u"select group_concat(v) from temp.kt_inlist_1_3"), u"0,1");
    conn->DropInListTables(TSQLiteConnection::InListTableNames(prereqs));
    EXPECT_EQ(TempTables(*conn), u"0");
}

TEST_F(SQLiteInLists, ValuesGoInInChunksWhateverTheLimit) {
    auto conn = Open(ConfigOf("c.db"));
    TValue::TArray items;
    for (int64_t i = 0; i < 1200; ++i)
        items.emplace_back(TVariant(i));
    for (const int limit : {999, 32766, 7}) {
        sq().sqlite3_limit(conn->Handle(), SQLITE_LIMIT_VARIABLE_NUMBER, limit);
        const std::vector<TQueryPrereq> prereqs{Prereq(u"kt_inlist_2_0", TFieldKind::Int64, TValue(items))};
        conn->CreateInListTables(prereqs);
        EXPECT_EQ(Count(*conn, u"temp.kt_inlist_2_0"), 1200) << limit;
        conn->DropInListTables(TSQLiteConnection::InListTableNames(prereqs));
    }
}

TEST_F(SQLiteInLists, AKindWithoutColumnTypeLeavesNoTable) {
    auto conn = Open(ConfigOf("d.db"));
    const std::vector<TQueryPrereq> prereqs{Prereq(u"kt_inlist_3_0", TFieldKind::Int64, Values({1})),
                                            Prereq(u"kt_inlist_3_1", TFieldKind::DateTime, Values({1.0}))};
    EXPECT_EQ(RaisedMessage<ESQLiteException>([&] { conn->CreateInListTables(prereqs); }),
              u"cannot build an in-list relation for DateTime");
    EXPECT_EQ(TempTables(*conn), u"0");
    EXPECT_EQ(conn->OpenSavepointCount(), 0);
}

TEST_F(SQLiteInLists, TablesLiveForTheirQueryOrTheirReader) {
    auto conn = OpenSongs("q.db", 10);
    sq().sqlite3_limit(conn->Handle(), SQLITE_LIMIT_VARIABLE_NUMBER, 20);
    std::vector<int64_t> ids;
    for (int64_t i = 0; i < 40; i += 2)
        ids.push_back(i);
    auto query = [&] {
        return SelectFrom(Songs.Entity())->Select(Songs.Id())->Where(Songs.Id().IsIn(Param(ids)));
    };
    EXPECT_EQ(conn->Fetch(query()).size(), 5u);
    EXPECT_EQ(TempTables(*conn), u"0");
    auto reader = conn->RunReader(query());
    EXPECT_EQ(TempTables(*conn), u"1");
    // A table cannot be dropped while the reader's statement runs: its drop waits for later.
    EXPECT_EQ(conn->Fetch(query()).size(), 5u);
    EXPECT_EQ(TempTables(*conn), u"2");
    reader->Close();
    EXPECT_TRUE(conn->OnRelease());
    EXPECT_EQ(TempTables(*conn), u"0");
    // An empty list matches nothing.
    ids.clear();
    EXPECT_TRUE(conn->Fetch(query()).empty());
}
