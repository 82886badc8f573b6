/*
 * Checks how transaction scopes end and what that does to the database, the context's write lock
 * and the published events. Scopes stack up on one source: a joined scope shares the enclosing
 * transaction, a nested one adds a savepoint, and the result of each end tells what really
 * happened. A doomed scope can only roll back. Fake driver hooks inject failures at begin, commit
 * and savepoint release, and other threads probe who holds the lock.
 */
#include "data/core/KT.DataSource.h"

#include "data/test/KT.DataSourceTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

using R = TTransactionResult;

// Starts each test with a lock timeout of 0, so that a lock held elsewhere is refused at once, and
// with a listener on the source. Tests that call Start() again for a longer timeout do not
// subscribe anew and do not look at TakeLines().
class DataSourceTransactions : public DataSourceTest {
protected:
    void SetUp() override {
        Config->SetLockTimeoutMS(0);
        Start();
        ListenToSource();
    }
};

// ---- Outcomes and doom rules ------------------------------------------------------------------

TEST_F(DataSourceTransactions, JoinedScopesShareOneDatabaseTransaction) {
    Source->BeginTransaction();
    Source->BeginTransaction(TTransactionNesting::Join);
    Source->Exec(Inserts(u"song", {1}));
    EXPECT_TRUE(Source->GetInTransaction());
    // Released means that only the inner scope ended: the database has not committed, the
    // transaction is still open and the events go on waiting.
    EXPECT_EQ(Source->Commit(), R::Released);
    EXPECT_THAT(TakeLines(), IsEmpty());
    EXPECT_EQ(Source->Commit(), R::Committed);
    EXPECT_EQ(Db->Commits, 1);
    EXPECT_THAT(TakeLines(), ElementsAre(u"Insert main.song [1]"));
    EXPECT_FALSE(Source->GetInTransaction());
    EXPECT_TRUE(OthersMayWrite());
}

TEST_F(DataSourceTransactions, RolledBackJoinedScopeDoomsTheEnclosingOne) {
    Source->BeginTransaction();
    Source->Exec(Inserts(u"song", {1}));
    Source->BeginTransaction(TTransactionNesting::Join);
    // A joined scope has no savepoint to go back to, so its writes cannot be undone alone. The
    // whole transaction is doomed instead.
    EXPECT_EQ(Source->Rollback(), R::RolledBack);
    EXPECT_TRUE(Source->GetDoomed());
    // Committing a doomed transaction does not raise; it rolls back and says so in the result.
    // Callers who ignore the result would take the write of song 1 as stored.
    EXPECT_EQ(Source->Commit(), R::Doomed);
    EXPECT_EQ(Db->Rollbacks, 1);
    EXPECT_EQ(Db->Commits, 0);
    EXPECT_THAT(TakeLines(), IsEmpty());
    // The doom ends with the transaction and does not carry over to the next one.
    EXPECT_FALSE(Source->GetDoomed());
}

TEST_F(DataSourceTransactions, RolledBackSavepointTakesBackOnlyItsOwnWrites) {
    Source->BeginTransaction();
    Source->Exec(Inserts(u"song", {1}));
    Source->BeginTransaction(TTransactionNesting::Nested);
    EXPECT_EQ(Connection()->SavepointCount(), 1);
    Source->Exec(Inserts(u"song", {2}));
    // Going back to the savepoint also drops the events recorded since then: song 2 disappears,
    // while 1 and the later 3 are published together.
    EXPECT_EQ(Source->Rollback(), R::RolledBack);
    EXPECT_EQ(Connection()->SavepointCount(), 0);
    EXPECT_FALSE(Source->GetDoomed()); // a savepoint does not doom its enclosing scope
    Source->Exec(Inserts(u"song", {3}));
    EXPECT_EQ(Source->Commit(), R::Committed);
    EXPECT_THAT(TakeLines(), ElementsAre(u"Insert main.song [1,3]"));
}

TEST_F(DataSourceTransactions, DoomedScopesEndInRollbackWhateverIsAsked) {
    Source->BeginTransaction();
    Source->BeginTransaction(TTransactionNesting::Nested);
    // Dooms the innermost scope only. Once that scope has gone back to its savepoint the outer one
    // is free of doom, so it takes a second call below to doom it too.
    Source->DoomTransaction();
    EXPECT_TRUE(Source->GetDoomed());
    EXPECT_EQ(Source->Commit(), R::Doomed); // rolled back to its savepoint
    EXPECT_FALSE(Source->GetDoomed());
    Source->DoomTransaction();
    EXPECT_TRUE(Source->GetDoomed());
    EXPECT_EQ(Source->Commit(), R::Doomed);
    EXPECT_FALSE(Source->GetDoomed());
    // Two scopes were rolled back, but only the outer one ended the database transaction; going
    // back to a savepoint is not counted here.
    EXPECT_EQ(Db->Rollbacks, 1);

    // Doom without a scope does nothing; a new transaction starts undoomed.
    Source->DoomTransaction();
    Source->BeginTransaction();
    EXPECT_FALSE(Source->GetDoomed());
    EXPECT_EQ(Source->Rollback(), R::RolledBack);
}

TEST_F(DataSourceTransactions, MisusedNestingAndEndsRaise) {
    // The source has not been opened yet, which is reported differently from an open source
    // without a transaction, as the next case shows.
    EXPECT_EQ(RaisedMessage<EDataSourceException>([&] { Source->Commit(); }), u"Commit: connection required");
    Source->Open();
    EXPECT_EQ(RaisedMessage<EDataSourceException>([&] { Source->Rollback(); }),
              u"Rollback: not in a transaction");
    Source->BeginTransaction(TTransactionNesting::Error); // nothing open yet: allowed
    EXPECT_EQ(
        RaisedMessage<EDataSourceException>([&] { Source->BeginTransaction(TTransactionNesting::Error); }),
        u"BeginTransaction: a transaction is already open and this scope declared "
        u"TTransactionNesting.Error");
    // The refused begin gave its write level back: one commit ends the transaction and the lock.
    EXPECT_EQ(Source->Commit(), R::Committed);
    EXPECT_TRUE(OthersMayWrite());
}

TEST_F(DataSourceTransactions, EndTransactionRollsBackWhileAnExceptionIsHandled) {
    Source->BeginTransaction();
    try {
        throw std::runtime_error("failure");
    } catch (...) {
        // EndTransaction takes no verdict from the caller. It rolls back because it is called
        // while an exception is being handled; the same call after the catch block commits.
        EXPECT_EQ(Source->EndTransaction(), R::RolledBack);
    }
    Source->BeginTransaction();
    EXPECT_EQ(Source->EndTransaction(), R::Committed);
}

// ---- Busy database and failing statements -----------------------------------------------------

TEST_F(DataSourceTransactions, BusyDatabaseIsAFalseResultOnlyForTryBegin) {
    // Makes each begin fail as busy until the hook is removed, so both forms meet the same error.
    Db->OnBeginTransaction = [](TFakeConnection&) { throw TraceRaise(EDataBusy(u"database is locked")); };
    TTransactionScope scope;
    EXPECT_FALSE(Source->TryBeginTransaction(TTransactionNesting::Join, scope));
    // A false result must leave nothing behind: no active scope, no open transaction and no write
    // lock. Otherwise the caller, who has nothing to end, would block the other threads.
    EXPECT_FALSE(scope.Active());
    EXPECT_FALSE(Source->GetInTransaction());
    EXPECT_TRUE(OthersMayWrite());
    EXPECT_THROW(Source->BeginTransaction(), EDataBusy);
    EXPECT_TRUE(OthersMayWrite());

    Db->OnBeginTransaction = nullptr;
    EXPECT_TRUE(Source->TryBeginTransaction(TTransactionNesting::Join, scope));
    EXPECT_EQ(scope.Commit(), R::Committed);
}

TEST_F(DataSourceTransactions, FailedCommitLeavesTheScopeOpenAndDoomed) {
    // Fails for a commit only, so that the rollback which has to follow can succeed.
    Db->OnEndTransaction = [](TFakeConnection&, bool Commit) {
        if (Commit)
            throw std::runtime_error("disk full");
    };
    Source->BeginTransaction();
    Source->Exec(Inserts(u"song", {1}));
    EXPECT_THROW(Source->Commit(), std::runtime_error);
    // A failed commit does not end the scope, and the write lock stays held with it. The caller
    // still has to end the scope once more, and that second Commit rolls back.
    EXPECT_TRUE(Source->GetInTransaction());
    EXPECT_TRUE(Source->GetDoomed());
    EXPECT_FALSE(OthersMayWrite());
    EXPECT_EQ(Source->Commit(), R::Doomed);
    EXPECT_EQ(Db->Rollbacks, 1);
    EXPECT_TRUE(OthersMayWrite());
}

TEST_F(DataSourceTransactions, FailedSavepointReleaseLeavesTheNestedScopeOpenAndDoomed) {
    // Fails only when the savepoint is released, so going back to it still works.
    Db->OnEndSavepoint = [](TFakeConnection&, bool Release) {
        if (Release)
            throw std::runtime_error("busy");
    };
    Source->BeginTransaction();
    Source->BeginTransaction(TTransactionNesting::Nested);
    Source->Exec(Inserts(u"song", {1}));
    EXPECT_THROW(Source->Commit(), std::runtime_error);
    EXPECT_TRUE(Source->GetDoomed());
    EXPECT_EQ(Source->Commit(), R::Doomed); // rolled back to the savepoint this time
    // The doom was confined to the nested scope, so the outer transaction can still commit. It has
    // nothing to publish, because the only write went with the savepoint.
    EXPECT_FALSE(Source->GetDoomed());
    EXPECT_EQ(Source->Commit(), R::Committed);
    EXPECT_THAT(TakeLines(), IsEmpty());
}

// ---- Transaction scopes -----------------------------------------------------------------------

TEST_F(DataSourceTransactions, ScopeCommitsWhenReleasedNormallyAndRollsBackWhileUnwinding) {
    {
        TTransactionScope scope;
        Source->BeginTransaction(scope);
        Source->Exec(Inserts(u"song", {1}));
    }
    // No one called Commit: leaving the block normally was enough for the scope to commit.
    EXPECT_EQ(Db->Commits, 1);
    try {
        TTransactionScope scope;
        Source->BeginTransaction(scope);
        Source->Exec(Inserts(u"song", {2}));
        throw std::runtime_error("failure");
    } catch (const std::runtime_error&) {
        // A scope begun while an exception is handled is no failure of its own.
        TTransactionScope scope;
        // EndTransaction would roll back at this point because an exception is being handled. The
        // scope commits, since no exception is thrown between its begin and its end.
        Source->BeginTransaction(scope);
        Source->Exec(Inserts(u"song", {3}));
    }
    EXPECT_EQ(Db->Rollbacks, 1);
    EXPECT_EQ(Db->Commits, 2);
    // Songs 1 and 3 belong to separate transactions and so arrive as two events. Song 2 was rolled
    // back during unwinding and is not heard of.
    EXPECT_THAT(TakeLines(), ElementsAre(u"Insert main.song [1]", u"Insert main.song [3]"));
    EXPECT_TRUE(OthersMayWrite());
}

TEST_F(DataSourceTransactions, ScopeResolvesOnce) {
    TTransactionScope scope;
    Source->BeginTransaction(TTransactionNesting::Join, scope);
    scope.Doom();
    EXPECT_TRUE(scope.GetDoomed());
    // The answer is RolledBack although the scope was doomed, since a rollback is what was asked
    // for. Doomed is the answer to a Commit that could not be honoured.
    EXPECT_EQ(scope.Rollback(), R::RolledBack);
    EXPECT_EQ(RaisedMessage<EDataSourceException>([&] { scope.Commit(); }),
              u"Commit: transaction already resolved");
    EXPECT_EQ(RaisedMessage<EDataSourceException>([&] { scope.EndTransaction(); }),
              u"EndTransaction: transaction already resolved");
}

TEST_F(DataSourceTransactions, ReusingAScopeVariableEndsItsOldScopeFirst) {
    TTransactionScope scope;
    Source->BeginTransaction(scope);
    Source->BeginTransaction(scope); // the first scope commits before the second begins
    EXPECT_EQ(Db->Commits, 1);
    EXPECT_TRUE(Source->GetInTransaction());
    // Dispose ends the scope as leaving its block would: with no exception under way it commits,
    // which brings the count to 2.
    scope.Dispose();
    EXPECT_EQ(Db->Commits, 2);
    EXPECT_FALSE(Source->GetInTransaction());
}

TEST_F(DataSourceTransactions, WithTransactionRollsBackAndRaisesTheSameError) {
    // A type known only to this test shows that the error comes out as it was thrown, neither
    // wrapped nor cut down to its base class.
    struct EMine : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    try {
        Source->WithTransaction([&](const std::shared_ptr<IDataSource>& S) {
            S->Exec(Inserts(u"song", {1}));
            throw EMine("mine");
        });
        ADD_FAILURE() << "no exception";
    } catch (const EMine& e) {
        EXPECT_STREQ(e.what(), "mine");
    }
    EXPECT_EQ(Db->Rollbacks, 1);
    EXPECT_FALSE(Source->GetInTransaction());
    // Nested with no transaction open simply begins one, which ends in a real database commit.
    Source->WithTransaction(TTransactionNesting::Nested,
                            [&](const std::shared_ptr<IDataSource>& S) { S->Exec(Inserts(u"song", {2})); });
    EXPECT_EQ(Db->Commits, 1);
    EXPECT_THAT(TakeLines(), ElementsAre(u"Insert main.song [2]"));
}

// ---- Publishing and notices -------------------------------------------------------------------

TEST_F(DataSourceTransactions, CommitPublishesUnderTheLockBeforeCommittingAndObserversMayWriteOn) {
    const auto revision = Inserts(u"revision", {100});
    std::vector<std::u16string> seen;
    std::shared_ptr<ISubscription> writer;
    Source->GetWriteSubject(TWriteOp::Insert)->Add(writer, [&](std::span<const TWriteEvent> Events) {
        // Read inside the callback, because both the lock and the transaction may have ended by
        // the time Commit returns.
        const bool open = Connection()->InTransaction();
        seen.push_back(Events[0].EntityName + (Context->InWrite() ? u" locked" : u" free") +
                       (open ? u" open" : u" committed"));
        // Without this test the event for the revision would cause another revision, and so on
        // without end.
        if (Events[0].EntityName == u"song")
            Source->Exec(revision); // joins the transaction being committed
    });
    Source->BeginTransaction();
    Source->Exec(Inserts(u"song", {1}));
    EXPECT_EQ(Source->Commit(), R::Committed);
    // Song is heard before the database commit, with the lock still held, so the observer's write
    // can join the transaction. The event of that write comes after the commit, when the lock is
    // free. One commit covers both.
    EXPECT_THAT(seen, ElementsAre(u"song locked open", u"revision free committed"));
    EXPECT_EQ(Db->Commits, 1);
}

TEST_F(DataSourceTransactions, ObserversHearTwoNoticesPerOutermostTransaction) {
    std::vector<std::u16string> notices;
    std::shared_ptr<ISubscription> subscription;
    Source->GetTransactionSubject()->Add(subscription, [&](std::span<const TTransactionEvent> Events) {
        // Each notice becomes "result depth phase" and the state of the lock: "0 1 0 locked" is a
        // commit at depth 1 in phase 0 with the lock held.
        for (const auto& e : Events)
            notices.push_back(Format(u"%d %d %d", {static_cast<int32_t>(e.Result), e.Depth,
                                                   static_cast<int32_t>(e.Phase)}) +
                              (Context->InWrite() ? u" locked" : u" free"));
    });
    Source->BeginTransaction();
    Source->BeginTransaction(TTransactionNesting::Nested);
    // Ends the nested scope and sends no notice; the two notices for the commit come from the next
    // call.
    Source->Commit();
    Source->Commit();
    Source->BeginTransaction();
    Source->Rollback();
    // Phase 0 is heard while the lock is held and phase 1 after it is free. The result is 0 for
    // the commit and 2 for the rollback, already in the first notice.
    EXPECT_THAT(notices, ElementsAre(u"0 1 0 locked", u"0 1 1 free", u"2 1 0 locked", u"2 1 1 free"));
}

TEST_F(DataSourceTransactions, TransactionInsideAWriteBracketPublishesWhenTheBracketEnds) {
    Source->WithWriteSync([&](const std::shared_ptr<IDataSource>& S) {
        S->BeginTransaction();
        S->Exec(Inserts(u"song", {1}));
        // The commit ends the transaction but not the write bracket around it, so the events wait
        // for the bracket.
        S->Commit();
        EXPECT_THAT(TakeLines(), IsEmpty());
    });
    EXPECT_THAT(TakeLines(), ElementsAre(u"Insert main.song [1]"));
}

TEST_F(DataSourceTransactions, RollbackInsideAWriteBracketKeepsTheEventsOfEarlierWrites) {
    Source->WithWriteSync([&](const std::shared_ptr<IDataSource>& S) {
        S->Exec(Inserts(u"song", {1}));
        S->BeginTransaction();
        S->Exec(Inserts(u"song", {2}));
        // Drops the events recorded since the transaction began and no earlier ones: song 1 was
        // written before it and stays, song 2 goes.
        S->Rollback();
        S->Exec(Inserts(u"song", {3}));
    });
    EXPECT_THAT(TakeLines(), ElementsAre(u"Insert main.song [1,3]"));
}

// ---- Close and disposal -----------------------------------------------------------------------

TEST_F(DataSourceTransactions, CloseRollsBackEveryOpenScopeAndFreesTheLock) {
    Source->BeginTransaction();
    Source->BeginTransaction(TTransactionNesting::Nested);
    Source->BeginTransaction(TTransactionNesting::Join);
    Source->Exec(Inserts(u"song", {1}));
    // One call ends all three scopes with a single database rollback, after which the connection
    // is fit for the pool.
    Source->Close(true);
    EXPECT_EQ(Db->Rollbacks, 1);
    EXPECT_FALSE(Source->GetInTransaction());
    EXPECT_TRUE(OthersMayWrite());
    EXPECT_EQ(Context->GetPooledConnectionCount(), 1);
    EXPECT_THAT(TakeLines(), IsEmpty());
}

TEST_F(DataSourceTransactions, ClosingFromAnotherThreadRaisesAndLeavesTheTransactionAlone) {
    Source->BeginTransaction();
    Source->Exec(Inserts(u"song", {1}));
    // A transaction belongs to the thread that began it. Another thread may not close the source
    // under it, and its Commit finds no transaction of its own.
    EXPECT_EQ(MessageOf(RaisedElsewhere([&] { Source->Close(true); })),
              u"Close: a transaction is open on another thread");
    EXPECT_EQ(MessageOf(RaisedElsewhere([&] { Source->Commit(); })), u"Commit: not in a transaction");
    // Disposing goes through Close, as the message shows, and is refused in the same way.
    EXPECT_EQ(MessageOf(RaisedElsewhere([&] { std::dynamic_pointer_cast<IDisposable>(Source)->Dispose(); })),
              u"Close: a transaction is open on another thread");
    EXPECT_TRUE(Source->GetInTransaction());
    EXPECT_TRUE(Source->GetConnected());
    EXPECT_EQ(Source->Commit(), R::Committed);
    EXPECT_THAT(TakeLines(), ElementsAre(u"Insert main.song [1]"));
}

// ---- Threads ----------------------------------------------------------------------------------

TEST_F(DataSourceTransactions, ConcurrentReadersShutOutAWriterUntilTheyFinish) {
    Config->SetLockTimeoutMS(200);
    Start();
    constexpr int32_t ReaderCount = 3;
    const auto query = Reads(2);
    const auto write = Inserts(u"song", {1});
    // Atomic because DuringFetch runs on all the reader threads at once.
    std::atomic<int32_t> inside{0};
    const auto allInside = TOneTimeEvent::New();
    const auto release = TOneTimeEvent::New();
    // Holds each reader inside its fetch. The third to arrive reports that all are in, and then
    // all wait for release. The wait is limited, so a failing test does not hang for good.
    DuringFetch = [&] {
        if (++inside == ReaderCount)
            allInside->Signal();
        release->WaitFor(SignalWaitMS);
    };
    std::vector<std::thread> readers;
    std::atomic<int32_t> rowsRead{0};
    for (int32_t i = 0; i < ReaderCount; ++i)
        readers.push_back(
            StartThread("Reader", [&] { rowsRead += NewDataSource(Context)->Fetch(query)->GetCount(); }));
    ASSERT_TRUE(allInside->WaitFor(SignalWaitMS)); // all readers at once inside the read lock

    const auto writer = NewDataSource(Context);
    // All three read locks are still held here, so the write waits out its 200 ms and raises.
    EXPECT_EQ(MessageOf(RaisedElsewhere([&] { writer->Exec(write); })),
              u"BeforeWrite: timeout acquiring write lock");
    release->Signal();
    // Joining first makes sure that the read locks are gone and rowsRead is final: 3 readers with
    // 2 rows each give 6.
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(rowsRead, ReaderCount * 2);
    EXPECT_EQ(RaisedElsewhere([&] { writer->Exec(write); }), nullptr);
}

TEST_F(DataSourceTransactions, AnOpenTransactionShutsOutReadersOfOtherThreadsUntilItEnds) {
    Config->SetLockTimeoutMS(200);
    Start();
    const auto query = Reads(1);
    Source->BeginTransaction();
    const auto reader = NewDataSource(Context);
    // The write lock of the transaction is held against other threads even for a different source,
    // because the lock belongs to the context.
    EXPECT_EQ(MessageOf(RaisedElsewhere([&] { reader->Fetch(query); })),
              u"BeforeRead: timeout acquiring read lock");
    // The transaction's own thread reads on, through any source of the context.
    EXPECT_EQ(reader->Fetch(query)->GetCount(), 1);
    Source->Commit();
    // The same read from another thread succeeds now that the commit has given the lock back.
    EXPECT_EQ(RaisedElsewhere([&] { reader->Fetch(query); }), nullptr);
}

} // namespace
