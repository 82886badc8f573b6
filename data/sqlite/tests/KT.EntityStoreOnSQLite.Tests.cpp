// The entity store and the data source's transaction scopes on a real SQLite database: the SQL
// the store's queries become, and the savepoints nested scopes become, must work on the engine
// itself, not only on the fake driver.
#include "data/sqlite/tests/KT.SQLiteTestSupport.h"

#include "data/core/KT.DataContext.h"
#include "data/core/KT.EntityStore.h"
#include "data/sqlite/KT.SQLiteMetadata.h"
#include "data/test/KT.EntityTestSupport.h"

#include <stdexcept>

namespace {

using R = TTransactionResult;

class EntityStoreOnSQLite : public TSQLiteTest {
protected:
    void SetUp() override {
        // The base set-up goes first, since ConfigOf belongs to that class.
        TSQLiteTest::SetUp();
        Source = NewDataSource(NewDataContext(TSQLiteAdapter::GetInstance(), ConfigOf("store.db")));
        // The table has one column of each kind the store must treat differently: a key the
        // database assigns, a default and a generated column that cannot be written. The four rows
        // get the ids 1 to 4.
        for (std::u16string_view statement :
             {u"create table song (id integer primary key, title text, lang text default 'en', "
              u"upper_title text generated always as (upper(title)))",
              u"insert into song (title) values ('s1'), ('s2'), ('s3'), ('s4')"})
            Source->Exec(RawWrite(statement));
        Store = NewEntityStore(Source, NewSQLiteMetadata(Source));
    }

    // The inner query fixes the order by id, because group_concat alone promises none. One string
    // then shows both which rows exist and what they hold.
    std::u16string Titles() {
        return Source
            ->FetchValue(RawRead(u"select group_concat(title, ',') from (select title from song "
                                 u"order by id)"))
            .AsStringOr(u"");
    }
    TEntityObjRef Song(int64_t Id) { return Store->FetchOneByPK(FSong.Entity(), Id); }

    std::shared_ptr<IDataSource> Source;
    std::shared_ptr<IEntityStore> Store;
    TTestTable FSong{u"song"};
};

} // namespace

TEST_F(EntityStoreOnSQLite, FetchesByKeyAndByCondition) {
    EXPECT_EQ(Song(2)->GetByName(u"title").GetAsString(), u"s2");
    EXPECT_EQ(Song(2)->GetState(), TDataObjState::Existing);
    // Key 9 has no row and is skipped without an error, leaving two objects.
    EXPECT_EQ(Store->FetchByPK(FSong.Entity(), std::vector<int64_t>{1, 3, 9})->GetCount(), 2);
    EXPECT_EQ(Store->TryFetchOneByPK(FSong.Entity(), int64_t{9}), nullptr);
    // The two conditions match different rows, 3 by title and 4 by id, so a count of two shows
    // they were joined with "or".
    const auto list = Store->Fetch(NewEntityQuery(FSong.Entity())
                                       ->Where(Ident(u"title") == Param(u"s3"))
                                       ->OrWhere(Ident(u"id") == Param(int64_t{4})));
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->Entity_GetItem(0)->GetByName(u"upper_title").GetAsString(), u"S3");
    EXPECT_EQ(list->Entity_GetItem(1)->GetByName(u"lang").GetAsString(), u"en");
}

TEST_F(EntityStoreOnSQLite, InsertsUpdatesAndDeletesRows) {
    auto fresh = Store->NewObj(FSong.Entity());
    fresh->GetByName(u"title").SetAsString(u"s5");
    // Insert returns the new key, not a row count; Update and Delete below return how many rows
    // they touched. The key is also written back into the object.
    EXPECT_EQ(Store->Insert(fresh), 5);
    EXPECT_EQ(fresh->GetByName(u"id").GetAsInt64(), 5);

    // A key changed in memory: the update still finds the row it was read from.
    auto song = Song(1);
    // Row 2 exists, so this is the harmful case: an update that searched by the edited key would
    // change s2, and one that wrote it would collide with that row.
    song->GetByName(u"id").SetAsInt64(2);
    song->GetByName(u"title").SetAsString(u"edited");
    EXPECT_EQ(Store->Update(song), 1);
    EXPECT_EQ(Titles(), u"edited,s2,s3,s4,s5");

    EXPECT_EQ(Store->Delete(Song(3)), 1);
    // Row 3 is already gone, so these three keys are what remains besides the edited row.
    auto list = Store->FetchByPK(FSong.Entity(), std::vector<int64_t>{2, 4, 5});
    EXPECT_EQ(Store->Delete(list), 3);
    for (const auto& obj : list->Entity_ToArray())
        EXPECT_EQ(obj->GetState(), TDataObjState::Deleted);
    EXPECT_EQ(Titles(), u"edited");
}

TEST_F(EntityStoreOnSQLite, SavingInsertsWithDefaultsReadBackAndUpdatesEdits) {
    auto fresh = Store->NewObj(FSong.Entity());
    fresh->GetByName(u"title").SetAsString(u"new");
    // Sync picks insert or update from the object's state and returns the key both times, 5 here
    // and again after the rename.
    EXPECT_EQ(Store->Sync(fresh), 5);
    EXPECT_EQ(fresh->GetState(), TDataObjState::Existing);
    // Neither value was set in memory. The database filled them in, so the save must have read the
    // row back.
    EXPECT_EQ(fresh->GetByName(u"lang").GetAsString(), u"en");
    EXPECT_EQ(fresh->GetByName(u"upper_title").GetAsString(), u"NEW");

    fresh->GetByName(u"title").SetAsString(u"renamed");
    EXPECT_EQ(Store->Sync(fresh), 5);
    EXPECT_EQ(fresh->GetState(), TDataObjState::Existing);
    EXPECT_EQ(Titles(), u"s1,s2,s3,s4,renamed");

    auto vanished = Song(1);
    vanished->GetByName(u"title").SetAsString(u"mine");
    // Removes the row behind the object's back. The update then matches nothing, which Sync
    // reports as an error, and the object stays Modified so its edit is not taken for saved.
    Source->Exec(RawWrite(u"delete from song where id = 1"));
    EXPECT_THROW(Store->Sync(vanished), EEntityStoreException);
    EXPECT_EQ(vanished->GetState(), TDataObjState::Modified);
}

TEST_F(EntityStoreOnSQLite, NestedScopesBecomeSavepoints) {
    // The outermost level is the real transaction; the nested ones inside it become savepoints
    // that can be undone alone.
    Source->BeginTransaction();
    Source->Exec(RawWrite(u"update song set title = 'a' where id = 1"));
    Source->BeginTransaction(TTransactionNesting::Nested);
    Source->Exec(RawWrite(u"update song set title = 'b' where id = 2"));
    Source->BeginTransaction(TTransactionNesting::Nested);
    Source->Exec(RawWrite(u"update song set title = 'c' where id = 3"));
    EXPECT_EQ(Source->Rollback(), R::RolledBack); // the innermost level only
    EXPECT_EQ(Titles(), u"a,b,s3,s4");
    // Released, not Committed: the savepoint is merged into its parent, and its work can still be
    // lost if the outer level rolls back.
    EXPECT_EQ(Source->Commit(), R::Released);
    EXPECT_FALSE(Source->GetDoomed());
    // A savepoint can be opened again at a level that was released before. Undoing it takes back
    // 'd' but leaves 'a' and 'b'.
    Source->BeginTransaction(TTransactionNesting::Nested);
    Source->Exec(RawWrite(u"update song set title = 'd' where id = 4"));
    EXPECT_EQ(Source->Rollback(), R::RolledBack);
    EXPECT_EQ(Source->Commit(), R::Committed);
    EXPECT_FALSE(Source->GetInTransaction());
    EXPECT_EQ(Titles(), u"a,b,s3,s4");

    // A joined scope that rolls back dooms the whole transaction.
    Source->BeginTransaction();
    Source->Exec(RawWrite(u"update song set title = 'x'"));
    Source->BeginTransaction(TTransactionNesting::Join);
    // A joined scope has no savepoint to return to, so its rollback marks the shared transaction.
    // The outer Commit then answers Doomed and the 'x' written before the join is lost as well.
    EXPECT_EQ(Source->Rollback(), R::RolledBack);
    EXPECT_EQ(Source->Commit(), R::Doomed);
    EXPECT_EQ(Titles(), u"a,b,s3,s4");
}

TEST_F(EntityStoreOnSQLite, ScopesRollBackTheStoresWritesWhileUnwinding) {
    try {
        // Declared inside the try block, so that it is destroyed while the exception is on its way
        // out, without having been committed.
        TTransactionScope outer;
        Source->BeginTransaction(outer);
        auto song = Song(1);
        song->GetByName(u"title").SetAsString(u"kept");
        Store->Sync(song);
        {
            TTransactionScope inner;
            Source->BeginTransaction(TTransactionNesting::Nested, inner);
            EXPECT_EQ(Store->Delete(Song(2)), 1);
            // Undoes the delete alone: s2 is back in the next check, while the title "kept" from
            // the outer level is still there.
            inner.Rollback();
        }
        EXPECT_EQ(Titles(), u"kept,s2,s3,s4");
        throw std::runtime_error("abandon");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(Source->GetInTransaction());
    EXPECT_EQ(Titles(), u"s1,s2,s3,s4");
}
