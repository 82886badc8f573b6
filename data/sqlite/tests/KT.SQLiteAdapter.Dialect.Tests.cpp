#include "data/sqlite/tests/KT.SQLiteTestSupport.h"

#include "data/core/KT.DataContext.h"
#include "data/test/KT.FakeDriver.h"

#include <span>

namespace {

std::shared_ptr<TSQLiteQueryFormatter> Dialect() {
    return std::dynamic_pointer_cast<TSQLiteQueryFormatter>(TSQLiteAdapter::GetFormatter());
}

} // namespace

TEST(SQLiteDialect, KeywordsAndPrecedenceAreSQLites) {
    auto dialect = Dialect();
    for (const std::u16string_view word : {u"select", u"Select", u"SELECT", u"without"})
        EXPECT_TRUE(dialect->IsKeyword(word)) << KTStr::ToUTF8(word);
    EXPECT_FALSE(dialect->IsKeyword(u"songs"));
    EXPECT_EQ(dialect->GetPrecedenceLevel(TPrecedence::Relational), 5);
    EXPECT_EQ(dialect->GetPrecedenceLevel(TPrecedence::Equality), 4);
    EXPECT_EQ(dialect->GetPrecedenceLevel(TPrecedence::Term), 10);
    auto base = KT::MakeShared<TSQLQueryFormatter>();
    EXPECT_EQ(base->GetPrecedenceLevel(TPrecedence::Relational), 4);
    EXPECT_EQ(dialect->Translate((Ident(u"a") < Ident(u"b")) == Ident(u"c"), DefaultGenPolicy()),
              u"a < b = c");
}

TEST(SQLiteDialect, SQLiteOnlyTexts) {
    auto dialect = TSQLiteAdapter::GetFormatter();
    const std::pair<std::u16string, std::u16string_view> cases[] = {
        {dialect->PragmaAutoVacuum(2), u"PRAGMA auto_vacuum=Incremental"},
        {dialect->PragmaBusyTimeout(250), u"PRAGMA busy_timeout=250"},
        {dialect->PragmaForeignKeys(), u"PRAGMA foreign_keys"},
        {dialect->PragmaSetForeignKeys(true), u"PRAGMA foreign_keys=ON"},
        {dialect->PragmaJournalMode(), u"PRAGMA journal_mode"},
        {dialect->PragmaSetJournalMode(TJournalMode::WAL), u"PRAGMA journal_mode=WAL"},
        {dialect->PragmaReverseUnorderedSelects(false), u"PRAGMA reverse_unordered_selects=OFF"},
        {dialect->PragmaSchemaVersion(), u"PRAGMA schema_version"},
        {dialect->PragmaSynchronous(TSynchronousMode::Full), u"PRAGMA synchronous=Full"},
        {dialect->ReindexSQL(u"UTF8_U_CI"), u"REINDEX UTF8_U_CI"},
        {dialect->VacuumSQL(), u"VACUUM"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(text, expected);
}

TEST(SQLiteDialect, TableInfoNamesTheAttachedDatabase) {
    TEntityRef songs, spaced;
    TEntityQualifier hist;
    hist.Init(u"hist");
    auto dialect = TSQLiteAdapter::GetFormatter();
    EXPECT_EQ(dialect->PragmaTableInfo(hist.Entity(TQueryEntity::Of(songs, u"Songs"))),
              u"PRAGMA hist.table_info(Songs)");
    EXPECT_EQ(dialect->PragmaTableInfo(TQueryEntity::Of(spaced, u"my table")),
              u"PRAGMA table_info(\"my table\")");
    EXPECT_EQ(dialect->ExprText(hist.Entity(TQueryEntity::Of(songs, u"Songs"))), u"hist.Songs");
    EXPECT_EQ(SourceExprText(TQueryEntity::Of(songs, u"Songs")), u"Songs");
}

TEST(SQLiteDialect, JournalModeAnswersAreChecked) {
    EXPECT_NO_THROW(CheckJournalMode(TJournalMode::WAL, u"wal", u"x.db"));
    EXPECT_EQ(
        RaisedMessage<ESQLiteException>([] { CheckJournalMode(TJournalMode::Delete, u"wal", u"x.db"); }),
        u"Cannot set journal_mode to Delete on x.db - the database is in wal mode. Leaving WAL needs an "
        u"exclusive connection, and journal_mode cannot change inside a transaction.");
}

TEST(SQLiteDialect, ListsBeyondTheParameterBudgetMoveIntoTemporaryTables) {
    TSongsModel songs;
    auto query = [&](int64_t Count) {
        std::vector<int64_t> ids;
        for (int64_t i = 0; i < Count; ++i)
            ids.push_back(i * 7);
        return SelectFrom(songs.Entity())->Select(songs.Id())->Where(songs.Id().IsIn(Param(ids)));
    };
    TGenPolicy policy = DefaultGenPolicy();
    policy.PrereqSeq = 7;
    const TTranslatedQuery small = TSQLiteAdapter::GetFormatter()->Translate(query(10), policy);
    EXPECT_EQ(small.Params.size(), 10u);
    EXPECT_TRUE(small.Prereqs.empty());
    const TTranslatedQuery large = TSQLiteAdapter::GetFormatter()->Translate(query(5000), policy);
    EXPECT_TRUE(large.Params.empty());
    ASSERT_EQ(large.Prereqs.size(), 1u);
    EXPECT_EQ(large.Prereqs[0].TableName, u"kt_inlist_7_0");
    EXPECT_EQ(large.Prereqs[0].Values.ArrayLength(), 5000);
    EXPECT_NE(large.SQL.find(u" in (select v from temp.kt_inlist_7_0)"), std::u16string::npos)
        << KTStr::ToUTF8(large.SQL);
}

// ---- Through a data source --------------------------------------------------------------------

class SQLiteDataSource : public TSQLiteTest {
protected:
    std::shared_ptr<IDataSource> SourceOf(const std::shared_ptr<ISQLiteConfig>& Config) {
        return NewDataSource(NewDataContext(TSQLiteAdapter::GetInstance(), Config));
    }
};

TEST_F(SQLiteDataSource, RoutinesReadAndChangeTheDatabase) {
    OpenSongs("Main.db", 2);
    auto source = SourceOf(ConfigOf("Main.db"));
    EXPECT_EQ(SQLiteFileName(source), PathOf("Main.db"));
    EXPECT_EQ(DataSourceName(source), u"Main");
    EXPECT_GT(SourceSchemaVersion(source), 0);
    EXPECT_FALSE(SourceIsEmpty(source));
    EXPECT_EQ(SourceTableInfo(source, Songs.Entity())->GetCount(), 4);
    EXPECT_NE(SQLiteConnectionOf(source), nullptr);
    ApplySourceJournalMode(source, TJournalMode::Truncate);
    EXPECT_EQ(SQLiteConnectionOf(source)->OnRelease(), false); // not pooled again
    ApplySourceSynchronous(source, TSynchronousMode::Normal);
    VacuumSource(source);
    EXPECT_TRUE(SourceIsEmpty(SourceOf(ConfigOf("Empty.db"))));
}

TEST_F(SQLiteDataSource, ReindexingAlwaysRunsWithAJournal) {
    auto conn = OpenSongs("r.db", 3);
    conn->ExecSQL(u"create index songs_title on songs (title collate UTF8_U_CI)");
    conn.reset();
    auto source = SourceOf(ConfigOf("r.db"));
    ApplySourceJournalMode(source, TJournalMode::Off);
    ReindexSource(source);
    EXPECT_EQ(source->FetchValue(RawRead(u"PRAGMA journal_mode")).AsStringOr(u""), u"delete");
}

TEST_F(SQLiteDataSource, OtherDriversSourcesAreRefused) {
    auto source = NewDataSource(
        NewDataContext(TFakeAdapter::New(std::make_shared<TFakeDatabase>()), TFakeConfig::New()));
    EXPECT_EQ(RaisedMessage<EKTException>([&] { SQLiteFileName(source); }), u"SQLite data source required");
    EXPECT_EQ(RaisedMessage<EConversionException>([&] { SQLiteConnectionOf(source); }),
              u"KTIntf.Cast: cannot convert from IInterface to ISQLiteConnection");
}

TEST_F(SQLiteDataSource, ReplacedRowsArePublishedAsDeletes) {
    OpenSongs("e.db", 2);
    auto source = SourceOf(ConfigOf("e.db"));
    std::vector<std::u16string> heard;
    std::vector<std::shared_ptr<ISubscription>> subscriptions(3);
    for (const TWriteOp op : {TWriteOp::Insert, TWriteOp::Update, TWriteOp::Delete})
        source->GetWriteSubject(op)->Add(
            subscriptions[static_cast<size_t>(op)], [&, op](std::span<const TWriteEvent> Events) {
                for (const TWriteEvent& event : Events)
                    heard.push_back(ValueToStrOr(&op, TypeInfo<TWriteOp>(), u"?") + u" " + event.EntityName +
                                    u" " + KTStr::FromUTF8(std::to_string(event.Ids.at(0))));
            });
    source->Exec(InsertInto(Songs.Entity())
                     ->OnDuplicateReplace()
                     ->Value(Songs.Id(), Param(2))
                     ->Value(Songs.Title(), Param(u"new")));
    EXPECT_EQ(heard, (std::vector<std::u16string>{u"Insert songs 2", u"Delete songs 2"}));
    heard.clear();
    source->Exec(DeleteFrom(Songs.Entity()));
    EXPECT_EQ(heard, (std::vector<std::u16string>{u"Delete songs 1"}));
}

TEST_F(SQLiteDataSource, ABusyDatabaseMakesTryBeginTransactionAnswerFalse) {
    auto holder = OpenSongs("b.db");
    holder->BeginTransaction();
    auto config = ConfigOf("b.db");
    config->SetBusyTimeout(20).SetBusyRetryCount(1);
    auto source = SourceOf(config);
    TTransactionScope scope;
    EXPECT_FALSE(source->TryBeginTransaction(TTransactionNesting::Error, scope));
    holder->EndTransaction(true);
    ASSERT_TRUE(source->TryBeginTransaction(TTransactionNesting::Error, scope));
    source->Exec(InsertInto(Songs.Entity())->Value(Songs.Title(), Param(u"x")));
    EXPECT_EQ(scope.Commit(), TTransactionResult::Committed);
    EXPECT_EQ(Count(*holder, u"songs"), 1);
}

TEST_F(SQLiteDataSource, AFailedWriteInAWriteBracketKeepsTheEventsOfTheWritesBeforeIt) {
    OpenSongs("w.db");
    auto source = SourceOf(ConfigOf("w.db"));
    std::vector<int64_t> inserted;
    std::shared_ptr<ISubscription> subscription;
    source->GetWriteSubject(TWriteOp::Insert)->Add(subscription, [&](std::span<const TWriteEvent> Events) {
        for (const TWriteEvent& event : Events)
            inserted.insert(inserted.end(), event.Ids.begin(), event.Ids.end());
    });
    const auto insert = [&](int64_t Id) { return InsertInto(Songs.Entity())->Value(Songs.Id(), Param(Id)); };
    source->WithWriteSync([&](const std::shared_ptr<IDataSource>& Source) {
        Source->Exec(insert(1));
        // SQLite rolls back the failed statement's own transaction: the earlier row stays written.
        EXPECT_THROW(Source->Exec(insert(1)), ESQLiteConstraint);
    });
    EXPECT_EQ(inserted, std::vector<int64_t>{1});
}
