/*
 * Runs an IDataSource against a fake database and checks connections, reads, writes with their
 * events, scopes and the row reader. The fixture supplies the shared state: Config, Context,
 * Source and the fake Db, whose counters show what reached the database. Tests that change Config
 * call Start() before they use the source. Lock rules are probed from a second thread through
 * OthersMayWrite() and RaisedElsewhere(), and published events are collected by ListenToSource()
 * and read back with TakeLines().
 */
#include "data/core/KT.DataSource.h"

#include "data/test/KT.DataSourceTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// ---- Connection -------------------------------------------------------------------------------

using DataSourceConnection = DataSourceTest;

TEST_F(DataSourceConnection, OpensOnFirstUseAndTakesItsConnectionBackFromThePool) {
    EXPECT_FALSE(Source->GetConnected());
    EXPECT_EQ(Source->GetConnectionHandle(), nullptr);
    Source->Fetch(Reads(1));
    ASSERT_TRUE(Source->GetConnected());
    // The serial tells one connection from another, so comparing it after the reopening proves
    // that the very same connection came back from the pool.
    const int32_t serial = Connection()->Serial;

    Source->Close(true);
    EXPECT_FALSE(Source->GetConnected());
    EXPECT_EQ(Context->GetPooledConnectionCount(), 1);

    // Existed is a success here: the pooled connection was taken over, and Opened stays at 1
    // because no second one was made.
    EXPECT_EQ(Source->TryOpen(), TDataOpenResult::Existed);
    EXPECT_EQ(Connection()->Serial, serial);
    EXPECT_EQ(Db->Opened, 1);
}

TEST_F(DataSourceConnection, ConnectionsClosedWithoutPoolOrInvalidatedAreNotPooled) {
    Source->Open();
    Source->Close(false);
    EXPECT_EQ(Context->GetPooledConnectionCount(), 0);
    EXPECT_EQ(Db->Alive, 0);

    Source->Open();
    // Invalidating does not disconnect the source. The effect shows only at Close(true), which
    // then destroys the connection instead of pooling it.
    Source->InvalidateConnection();
    EXPECT_TRUE(Source->GetConnected());
    Source->Close(true);
    EXPECT_EQ(Context->GetPooledConnectionCount(), 0);
    EXPECT_EQ(Db->Alive, 0);
}

TEST_F(DataSourceConnection, OpenFailureNamesTheDatabaseAndTheReason) {
    const std::pair<TDataOpenResult, std::u16string> cases[] = {
        {TDataOpenResult::NotFound, u"not found"},
        {TDataOpenResult::Unrecognized, u"unrecognized"},
        {TDataOpenResult::Denied, u"denied"},
        {TDataOpenResult::Locked, u"locked"}};
    // Each result is checked both ways: TryOpen hands it back as a value, while Fetch, which opens
    // on its own, raises it as a message with the connection string and the word in parentheses.
    for (const auto& [result, word] : cases) {
        Db->OpenResult = result;
        EXPECT_EQ(Source->TryOpen(), result);
        EXPECT_EQ(RaisedMessage<EDataSourceException>([&] { Source->Fetch(Reads(1)); }),
                  u"Open: " + Config->GetConnectionString() + u" (" + word + u")");
        // A failed attempt must leave the source closed, because the next pass needs a fresh
        // attempt to see its own result.
        EXPECT_FALSE(Source->GetConnected());
    }
}

TEST_F(DataSourceConnection, EmptyBatchesNeitherOpenNorLock) {
    Config->SetLockTimeoutMS(0);
    Start();
    // This thread holds the write lock while the other one runs the empty batches. With a timeout
    // of 0 an attempt to lock would raise there, so a null result shows that neither call tried.
    Context->BeforeWrite();
    EXPECT_EQ(RaisedElsewhere([&] {
                  Source->Exec(std::vector<std::shared_ptr<IWriteQuery>>{});
                  EXPECT_THAT(Source->Fetch(std::vector<std::shared_ptr<IReadQuery>>{}), IsEmpty());
              }),
              nullptr);
    Context->AfterWrite();
    EXPECT_FALSE(Source->GetConnected());
}

// ---- Reads ------------------------------------------------------------------------------------

using DataSourceReads = DataSourceTest;

TEST_F(DataSourceReads, SingleRowReadsAnswerOneRowAndReportOthers) {
    struct TCase {
        std::u16string Name;
        // Decides what a row count other than one leads to: true means an exception, false an
        // empty answer.
        bool Required;
        std::function<bool(IDataSource&, const std::shared_ptr<IReadQuery>&)> Read; // true: got a row
    } cases[] = {
        {u"FetchRow", true, [](IDataSource& S, const auto& Q) { return S.FetchRow(Q).Assigned(); }},
        {u"TryFetchRow", false,
         [](IDataSource& S, const auto& Q) {
             TDataRow row;
             return S.TryFetchRow(Q, row) && row.Assigned();
         }},
        {u"FetchOne", true, [](IDataSource& S, const auto& Q) { return S.FetchOne(Q) != nullptr; }},
        {u"TryFetchOne", false, [](IDataSource& S, const auto& Q) { return S.TryFetchOne(Q) != nullptr; }},
        {u"FetchValue", true, [](IDataSource& S, const auto& Q) { return !S.FetchValue(Q).IsEmpty(); }},
        {u"TryFetchValue", false,
         [](IDataSource& S, const auto& Q) { return !S.TryFetchValue(Q).IsEmpty(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(KTStr::ToUTF8(c.Name));
        EXPECT_TRUE(c.Read(*Source, Reads(1, {u"id"})));
        // These are the counts on either side of one. With 2 rows a Try form also answers nothing,
        // rather than picking the first row.
        for (const int32_t rows : {0, 2}) {
            const auto query = Reads(rows, {u"id"});
            if (!c.Required) {
                EXPECT_FALSE(c.Read(*Source, query));
                continue;
            }
            try {
                c.Read(*Source, query);
                ADD_FAILURE() << "no exception";
            } catch (const EDataSourceException& e) {
                // The message starts with the name of the method that was called. For FetchRow, 0
                // rows give "FetchRow: no data found to match query" and 2 rows give "FetchRow:
                // expected 1 row, got 2".
                EXPECT_EQ(e.Message(), rows == 0 ? c.Name + u": no data found to match query"
                                                 : c.Name + u": expected 1 row, got 2");
                EXPECT_NE(e.QueryText().find(u"read#"), std::u16string::npos);
            }
        }
    }
    EXPECT_EQ(Source->FetchOne(Reads(1))->GetByName(u"name").GetAsString(), u"name1");
    EXPECT_EQ(Source->FetchValue(Reads(1, {u"id"})).GetAsInt64(), 1);
}

TEST_F(DataSourceReads, ValueReadsRequireExactlyOneField) {
    // Reads(1) without a column list selects two fields, and an empty list selects none. The Try
    // form is lenient about the number of rows only, so a wrong number of fields still raises.
    EXPECT_EQ(RaisedMessage<EDataSourceException>([&] { Source->FetchValue(Reads(1)); }),
              u"FetchValue: query must select exactly one field, 2 found");
    EXPECT_EQ(RaisedMessage<EDataSourceException>([&] { Source->TryFetchValue(Reads(1, {})); }),
              u"TryFetchValue: query must select exactly one field, none found");
    EXPECT_EQ(RaisedMessage<EDataSourceException>([&] { Source->FetchField(Reads(2)); }),
              u"FetchField: query must select exactly one field, 2 found");
    // This query breaks both rules, with two rows and two fields. The row count settles the answer
    // first, so the result is empty and the field check does not raise.
    EXPECT_TRUE(Source->TryFetchValue(Reads(2)).IsEmpty());
}

TEST_F(DataSourceReads, FetchFieldAnswersTheColumnAndAnEmptySliceWithoutRows) {
    EXPECT_THAT(Source->FetchField(Reads(3, {u"id"})).AsInt64sOr(-1), ElementsAre(1, 2, 3));
    // No rows: no field check.
    EXPECT_THAT(Source->FetchField(Reads(0)).AsInt64sOr(-1), IsEmpty());
}

TEST_F(DataSourceReads, FetchOfSeveralQueriesAnswersOneListEach) {
    // The empty query stands in the middle to show that it keeps its place: lists[1] is an empty
    // list, not null or left out, and lists[2] still belongs to the third query.
    const auto lists = Source->Fetch(std::vector<std::shared_ptr<IReadQuery>>{Reads(2), Reads(0), Reads(1)});
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0]->GetCount(), 2);
    EXPECT_EQ(lists[1]->GetCount(), 0);
    EXPECT_EQ(lists[2]->GetItem(0)->GetByName(u"id").GetAsInt64(), 1);
}

TEST_F(DataSourceReads, ReadsHoldTheReadLockOnlyWhileTheyRun) {
    Config->SetLockTimeoutMS(0);
    Start();
    // Starts as true so that the false expected below can only come from the callback having run
    // during the fetch.
    bool othersMayWriteDuring = true;
    DuringFetch = [&] { othersMayWriteDuring = OthersMayWrite(); };
    Source->Fetch(Reads(1));
    EXPECT_FALSE(othersMayWriteDuring);
    EXPECT_TRUE(OthersMayWrite());

    // Also when the driver fails.
    DuringFetch = [] { throw std::runtime_error("driver failure"); };
    // The driver's exception passes through with its own type, and the read lock is given back on
    // the way out.
    EXPECT_THROW(Source->Fetch(Reads(1)), std::runtime_error);
    EXPECT_TRUE(OthersMayWrite());
}

// ---- Writes -----------------------------------------------------------------------------------

using DataSourceWrites = DataSourceTest;

TEST_F(DataSourceWrites, ExecFormsAnswerCountsAndIds) {
    EXPECT_EQ(Source->ExecCount(Writes(TWriteOp::Update, u"song", {1, 2, 3})), 3);
    // Sets the ids the fake reports for an insert: one id satisfies ExecId, while several need
    // ExecIds.
    NextIds = {7};
    EXPECT_EQ(Source->ExecId(InsertSong()), 7);
    NextIds = {8, 9};
    EXPECT_THAT(Source->ExecIds(InsertSong()), ElementsAre(8, 9));
    try {
        // NextIds still holds 8 and 9, so ExecId finds two ids where it accepts one. The message
        // counts them as rows.
        Source->ExecId(InsertSong());
        ADD_FAILURE() << "no exception";
    } catch (const EDataSourceException& e) {
        EXPECT_EQ(e.Message(), u"ExecId: expected 1 row, got 2");
        EXPECT_FALSE(e.QueryText().empty());
    }
}

TEST_F(DataSourceWrites, SingleWritePublishesThroughSourceThenContextAfterTheLockIsReleased) {
    std::vector<std::u16string> heard;
    std::shared_ptr<IInterface> eventSource;
    // Starts as true, so the final check fails if the observer was not called or was called with
    // the write lock still held.
    bool heldLock = true;
    std::shared_ptr<ISubscription> own, shared;
    // One insert of two ids arrives as one event with RowsAffected 2, not as two events.
    Source->GetWriteSubject(TWriteOp::Insert)->Add(own, [&](std::span<const TWriteEvent> Events) {
        heard.push_back(u"source " + Describe(TWriteOp::Insert, Events[0]));
        eventSource = Events[0].Source;
        heldLock = Context->InWrite();
        EXPECT_EQ(Events[0].RowsAffected, 2);
    });
    Context->GetWriteSubject(TWriteOp::Insert)->Add(shared, [&](std::span<const TWriteEvent> Events) {
        heard.push_back(u"context " + Describe(TWriteOp::Insert, Events[0]));
    });
    // No bracket is open around this call, so Exec forms its own and both observers have been
    // called by the time it returns.
    Source->Exec(Inserts(u"song", {4, 5}));
    EXPECT_THAT(heard, ElementsAre(u"source Insert main.song [4,5]", u"context Insert main.song [4,5]"));
    // The event carries its source as an IInterface, so the cast is needed to compare the two
    // pointers.
    EXPECT_EQ(eventSource, std::dynamic_pointer_cast<IInterface>(Source));
    EXPECT_FALSE(heldLock);
}

TEST_F(DataSourceWrites, EventsGroupByOperationDatabaseAndTable) {
    ListenToSource();
    Source->WithWriteSync([&](const std::shared_ptr<IDataSource>& S) {
        S->Exec(Writes(TWriteOp::Delete, u"song", {9}));
        S->Exec(Inserts(u"song", {1, 2}));
        S->Exec(Inserts(u"author", {3}));
        S->Exec(Writes(TWriteOp::Insert, u"song", {4}, u"aux"));
        S->Exec(Inserts(u"song", {5}));
        // All five writes have run by now, but nothing is published before the outer bracket ends.
        EXPECT_THAT(TakeLines(), IsEmpty());
    });
    // The order is not that of execution: the delete ran first and comes last, and aux comes
    // before main. Ids 1, 2 and 5 share one event although writes to other tables ran between
    // them.
    EXPECT_THAT(TakeLines(), ElementsAre(u"Insert aux.song [4]", u"Insert main.author [3]",
                                         u"Insert main.song [1,2,5]", u"Delete main.song [9]"));
}

TEST_F(DataSourceWrites, WithoutNotificationsThereAreNoSubjectsAndNothingIsRecorded) {
    Config->SetOptions({TContextOption::Locking, TContextOption::Pooling});
    Start();
    // Without the notification option the subject is null, so callers have to test it before they
    // subscribe.
    EXPECT_EQ(Source->GetWriteSubject(TWriteOp::Insert), nullptr);
    Source->Exec(Inserts(u"song", {1}));
    EXPECT_EQ(Connection()->Events(), nullptr);
}

TEST_F(DataSourceWrites, FailingWriteClosesItsBrackets) {
    Config->SetLockTimeoutMS(0);
    Start();
    // Throws before a write is recorded, so the failed Exec leaves no event behind.
    Db->OnExec = [](TFakeConnection&, const std::shared_ptr<IWriteQuery>&) -> int32_t {
        throw std::runtime_error("constraint");
    };
    EXPECT_THROW(Source->Exec(Inserts(u"song", {1})), std::runtime_error);
    EXPECT_TRUE(OthersMayWrite());
    // The write depth went back to 0: the next bracket publishes at its end.
    Db->OnExec = [](TFakeConnection& Conn, const std::shared_ptr<IWriteQuery>&) {
        // This hook takes the place of the fake's own recording. It records an update although an
        // insert is passed, so the line expected below can only come from here.
        Conn.RecordWrite(TWriteOp::Update, u"main", u"song", 1);
        return 1;
    };
    ListenToSource();
    Source->Exec(Inserts(u"song", {1}));
    EXPECT_THAT(TakeLines(), ElementsAre(u"Update main.song [1]"));
}

// ---- Read and write scopes --------------------------------------------------------------------

using DataSourceScopes = DataSourceTest;

TEST_F(DataSourceScopes, ReadScopeEndsOnceWhetherEndedOrReleased) {
    Config->SetLockTimeoutMS(0);
    Start();
    {
        TReadScope scope;
        Source->BeginRead(scope);
        EXPECT_FALSE(OthersMayWrite());
        scope.EndRead();
        EXPECT_TRUE(OthersMayWrite());
        EXPECT_EQ(RaisedMessage<EDataSourceException>([&] { scope.EndRead(); }),
                  u"EndRead: read scope already ended");
        // Hold the lock again: releasing the ended scope must not give it up a second time.
        Source->BeginRead();
    }
    EXPECT_FALSE(OthersMayWrite());
    // Gives back the level taken by the plain BeginRead above, which no scope object ends.
    Source->EndRead();
    {
        TReadScope scope;
        Source->BeginRead(scope);
        // Moving hands over the duty to end the read. Both objects are destroyed at the closing
        // brace, but only the active one gives the lock back.
        TReadScope moved = std::move(scope);
        EXPECT_FALSE(scope.Active());
        EXPECT_TRUE(moved.Active());
    }
    EXPECT_TRUE(OthersMayWrite());
}

TEST_F(DataSourceScopes, WriteScopePublishesWhenItEnds) {
    ListenToSource();
    {
        TWriteScope scope;
        Source->BeginWrite(scope);
        Source->Exec(Inserts(u"song", {1}));
        Source->Exec(Inserts(u"song", {2}));
        // Each Exec has its own bracket inside the one of the scope, so the write depth does not
        // reach 0 between them. The two inserts therefore wait and come out as one event.
        EXPECT_THAT(TakeLines(), IsEmpty());
    }
    EXPECT_THAT(TakeLines(), ElementsAre(u"Insert main.song [1,2]"));

    TWriteScope scope;
    Source->BeginWrite(scope);
    scope.EndWrite();
    EXPECT_EQ(RaisedMessage<EDataSourceException>([&] { scope.EndWrite(); }),
              u"EndWrite: write scope already ended");
}

TEST_F(DataSourceScopes, SyncFormsPassTheSourceAndCloseTheirBracketOnError) {
    Config->SetLockTimeoutMS(0);
    Start();
    std::shared_ptr<IDataSource> given;
    Source->WithReadSync([&](const std::shared_ptr<IDataSource>& S) {
        given = S;
        EXPECT_FALSE(OthersMayWrite());
    });
    EXPECT_EQ(given, Source);
    // Both procs throw while their bracket is open. If either form failed to close it, the lock
    // check at the end would be false.
    EXPECT_THROW(Source->WithWriteSync([](const auto&) { throw std::runtime_error("proc"); }),
                 std::runtime_error);
    EXPECT_THROW(Source->WithReadSync([](const auto&) { throw std::runtime_error("proc"); }),
                 std::runtime_error);
    EXPECT_TRUE(OthersMayWrite());
}

// ---- Reader -----------------------------------------------------------------------------------

// Counts the values it loads.
class TCountingReader : public TFakeReader {
public:
    using TFakeReader::TFakeReader;
    // Index is a field of the current row, so the count shows how often the reader under test goes
    // to the driver instead of using a value it already has.
    void ReadValue(int32_t Index, TDataRow* Row) override {
        ++Reads;
        TFakeReader::ReadValue(Index, Row);
    }
    int32_t Reads = 0;
};

class DataReaderTest : public DataSourceTest {
protected:
    // Kept next to the wrapping reader so that tests can look at its counters. Each Open()
    // replaces it, so the counts belong to the reader opened last.
    std::shared_ptr<TCountingReader> Impl;

    // The three columns have indexes 0 to 2, which makes 3 the first index out of range.
    std::shared_ptr<IDataReader> Open(int32_t Rows) {
        const auto query = Reads(Rows, {u"id", u"name", u"note"});
        Impl = std::make_shared<TCountingReader>(Source->FetchRows(query));
        return NewDataReader(Impl);
    }
};

TEST_F(DataReaderTest, LoadsEachFieldOnceARow) {
    const auto reader = Open(2);
    EXPECT_EQ(reader->GetByIndex(2).GetAsString(), u"note1");
    EXPECT_EQ(reader->GetByIndex(2).GetAsString(), u"note1");
    EXPECT_EQ(Impl->Reads, 1);
    reader->Next();
    // Names are matched without regard to case. Moving to the second row made the loaded values
    // stale, so this read goes to the driver and the count becomes 2.
    EXPECT_EQ(reader->GetByName(u"NOTE").GetAsString(), u"note2");
    EXPECT_EQ(Impl->Reads, 2);
    EXPECT_EQ(RaisedMessage<EDataLibException>([&] { reader->GetByName(u"missing"); }),
              u"TDataReader.GetByName: unknown field \"missing\"");
    EXPECT_THROW(reader->GetByIndex(3), EDataLibException);
}

TEST_F(DataReaderTest, RowObjectsAreKeptPerRowAndOutliveIt) {
    const auto reader = Open(2);
    const auto first = reader->GetAsObject();
    EXPECT_EQ(reader->GetAsObject(), first);
    reader->Next();
    const auto second = reader->GetAsObject();
    EXPECT_NE(second, first);
    // The name of row 1 is first asked for after the reader has moved on, so the object must hold
    // the values of its row and not look into the reader.
    EXPECT_EQ(first->GetByName(u"name").GetAsString(), u"name1");
    EXPECT_EQ(second->GetByName(u"id").GetAsInt64(), 2);
}

TEST_F(DataReaderTest, LoopsVisitEveryRowAndCloseTheReaderHoweverTheyEnd) {
    std::vector<int64_t> ids;
    {
        const auto reader = Open(3);
        for (const auto& row : *reader)
            ids.push_back(row->GetByName(u"id").GetAsInt64());
        // Checked while the reader is still alive, so it is the loop that closed it and not the
        // reader's destructor.
        EXPECT_EQ(Impl->CloseCount, 1);
    }
    EXPECT_THAT(ids, ElementsAre(1, 2, 3));

    const auto empty = Open(0);
    // A reader stands on its first row as soon as it is opened, so an empty result is at its end
    // before any Next().
    EXPECT_TRUE(empty->GetEOF());
    for (const auto& row : *empty)
        ADD_FAILURE() << "row on an empty result " << row.get();
    EXPECT_EQ(Impl->CloseCount, 1);

    const auto broken = Open(3);
    for (const auto& row : *broken)
        if (row->GetByName(u"id").GetAsInt64() == 2)
            break;
    // A break skips the normal end of the iteration, so the close has to happen as the loop's own
    // objects are destroyed.
    EXPECT_EQ(Impl->CloseCount, 1);

    const auto failing = Open(3);
    EXPECT_THROW(
        for (const auto& row
             : *failing) {
            row->GetByIndex(0);
            throw std::runtime_error("body");
        },
        std::runtime_error);
    EXPECT_EQ(Impl->CloseCount, 1);
}

TEST_F(DataReaderTest, OpenReaderKeepsItsConnectionOutOfThePoolUntilItIsClosed) {
    auto reader = Source->OpenReader(Reads(2));
    EXPECT_TRUE(OthersMayWrite()); // no context lock taken
    Source->Close(true);
    // The open reader still needs the connection, so Close(true) neither pools nor destroys it:
    // the pool stays at 0 and Alive at 1.
    EXPECT_EQ(Context->GetPooledConnectionCount(), 0);
    EXPECT_EQ(Db->Alive, 1);
    reader->Next();
    EXPECT_EQ(reader->GetByName(u"id").GetAsInt64(), 2);
    // The reader was the last user of the connection, which is now destroyed; it does not go to
    // the pool late.
    reader.reset();
    EXPECT_EQ(Db->Alive, 0);

    // A closed reader no longer holds the connection back.
    reader = Source->OpenReader(Reads(2));
    reader->Close();
    Source->Close(true);
    EXPECT_EQ(Context->GetPooledConnectionCount(), 1);
}

} // namespace
