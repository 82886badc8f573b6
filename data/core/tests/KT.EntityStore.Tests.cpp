/*
 * Runs the entity store against an in-memory table engine plugged into a fake database driver, and
 * checks both the rows that result and the statements that were sent. The store turns calls on
 * objects into query objects, the driver hands these to the engine, and the engine evaluates them
 * on rows of text cells and logs one line per statement. The fixture declares each table twice, as
 * metadata for the store and as columns for the engine, and the two must agree. Tests usually
 * empty the log after their setup so that it shows the call under test alone.
 */
#include "data/core/KT.EntityStore.h"

#include "data/test/KT.EntityTestSupport.h"
#include "data/test/KT.FakeDriver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// ---- A tiny table engine behind the fake driver -----------------------------------------------
// It runs the builder's query objects directly: conditions of identifiers compared with
// parameters by =, AND, OR and IN, which is all the store writes.

using TCell = std::optional<std::u16string>; // none is NULL

// One table. Each row holds one cell per column, in the order of Columns, and cells are text
// whatever the column's kind. The first column serves as the key for direct access, also in tables
// whose real key has two fields.
struct TFakeTable {
    std::vector<TFieldDef> Columns;
    std::vector<std::vector<TCell>> Rows;
    int64_t NextId = 1;
    // Values the table fills in: defaults on insert, generated columns on every write.
    std::map<std::u16string, std::u16string> Defaults;
    std::map<std::u16string, std::function<TCell(const std::vector<TCell>& Row)>> Generated;
    // Keys (first column) whose rows refuse to go, as a trigger might.
    std::set<std::u16string> Undeletable;

    // Ignores case, as the store may use the caller's spelling. An unknown name marks the test as
    // failed but does not stop it; the statement goes on with column 0, so later failures of the
    // same test may only be consequences.
    int32_t Col(std::u16string_view Name) const {
        for (size_t i = 0; i < Columns.size(); ++i) {
            if (KTStr::Same(Columns[i].Name, Name, TStrFold::Unicode))
                return static_cast<int32_t>(i);
        }
        ADD_FAILURE() << "no column " << KTStr::ToUTF8(Name);
        return 0;
    }
    // Must run after the other cells have their final values, because the functions read them from
    // the same row.
    void Generate(std::vector<TCell>& Row) const {
        for (const auto& [name, compute] : Generated)
            Row[static_cast<size_t>(Col(name))] = compute(Row);
    }
};

// Empty and Null both become NULL here. Everything else is compared as text, so the number 2 in a
// parameter matches the cell "2".
TCell ValueText(const TValue& Value) {
    if (Value.IsEmpty() || Value.IsNull())
        return std::nullopt;
    return Value.ToString();
}

// Executes query objects on the tables and logs them. Put, Get and Erase bypass the log, so a test
// can arrange and inspect rows without disturbing what it checks about the store's statements.
class TFakeEngine {
public:
    std::map<std::u16string, TFakeTable> Tables;
    std::vector<std::u16string> Log; // one line per statement: "INSERT song"

    // The handlers keep a pointer to this engine, so it must stay where it is for as long as the
    // database may call them.
    void Attach(TFakeDatabase& Db) {
        // Inserts come through a handler of their own since they answer with ids. One row is
        // inserted per statement, so the list has one entry.
        Db.OnExecIds = [this](TFakeConnection&, const std::shared_ptr<IInsertQuery>& Query) {
            return std::vector<int64_t>{
                Insert(std::dynamic_pointer_cast<IInsertQuery_Values>(Query)->GetData())};
        };
        Db.OnExec = [this](TFakeConnection&, const std::shared_ptr<IWriteQuery>& Query) {
            // Any write that is not an update is taken to be a delete.
            if (auto update = std::dynamic_pointer_cast<IUpdateQuery>(Query))
                return Update(update->GetData());
            return Delete(std::dynamic_pointer_cast<IDeleteQuery>(Query)->GetData());
        };
        Db.OnFetch = [this](TFakeConnection&, const std::shared_ptr<IReadQuery>& Query) {
            return Select(std::dynamic_pointer_cast<ISelectQuery>(Query)->GetData());
        };
    }

    // Table names must match the declared spelling exactly, unlike column names; at() throws for
    // an unknown one.
    TFakeTable& Table(const TQueryEntity& Entity) { return Tables.at(Entity.Name().Name); }
    // Column Name of the row whose first column is Key.
    TCell Get(const std::u16string& Table, const std::u16string& Key, std::u16string_view Name) {
        TFakeTable& table = Tables.at(Table);
        for (const auto& row : table.Rows) {
            if (row[0] == Key)
                return row[static_cast<size_t>(table.Col(Name))];
        }
        // A text that differs from NULL, so that a missing row and an empty cell can be told
        // apart.
        return u"<no row>";
    }
    // Adds a row as if it had always been there: defaults are not applied and NextId does not
    // move, but generated cells are computed, whatever was passed for them.
    void Put(const std::u16string& Table, std::vector<TCell> Row) {
        TFakeTable& table = Tables.at(Table);
        table.Generate(Row);
        table.Rows.push_back(std::move(Row));
    }
    // Removes a row behind the store's back, as another user of the database would. It ignores
    // Undeletable.
    void Erase(const std::u16string& Table, const std::u16string& Key) {
        std::erase_if(Tables.at(Table).Rows, [&](const auto& Row) { return Row[0] == Key; });
    }

private:
    // An identifier gives the row's cell, a parameter its own value as text. Any other node fails
    // the test and counts as NULL.
    static TCell ValueOf(const TQueryExprRef& Expr, const TFakeTable& Table, const std::vector<TCell>& Row) {
        if (auto ident = std::dynamic_pointer_cast<IIdentExpr>(Expr))
            return Row[static_cast<size_t>(Table.Col(ident->GetIdent()))];
        if (auto param = std::dynamic_pointer_cast<IParamExpr>(Expr))
            return ValueText(param->GetValue());
        ADD_FAILURE() << "unexpected node";
        return std::nullopt;
    }

    // A missing condition matches every row, as in SQL.
    static bool Matches(const TQueryExpr& Where, const TFakeTable& Table, const std::vector<TCell>& Row) {
        return Where.IsEmpty() || Holds(Where.Expr(), Table, Row);
    }

    // Walks the condition tree from the root: And and Or recurse into both sides, and the leaves
    // compare one cell with parameter values.
    static bool Holds(const TQueryExprRef& Expr, const TFakeTable& Table, const std::vector<TCell>& Row) {
        if (auto bin = std::dynamic_pointer_cast<IBinOpExpr>(Expr)) {
            switch (bin->GetOp()) {
            case TBinOp::LogicalAnd:
                return Holds(bin->GetLeft(), Table, Row) && Holds(bin->GetRight(), Table, Row);
            case TBinOp::LogicalOr:
                return Holds(bin->GetLeft(), Table, Row) || Holds(bin->GetRight(), Table, Row);
            // Reached by every operator other than And and Or and always compares for equality, so
            // tests have to keep to = in conditions that this engine runs.
            default: {
                const TCell left = ValueOf(bin->GetLeft(), Table, Row);
                // The left side must have a value, so NULL = NULL does not hold, as in SQL.
                return left && left == ValueOf(bin->GetRight(), Table, Row);
            }
            }
        }
        // What is not a binary operator is taken to be an IN with a parameter on its right side.
        auto in = std::dynamic_pointer_cast<IInExpr>(Expr);
        const TCell left = ValueOf(in->GetLeft(), Table, Row);
        const TValue values = std::dynamic_pointer_cast<IParamExpr>(in->GetRight())->GetValue();
        // A filter on one key arrives as IN with a scalar, which amounts to an equality test.
        if (!values.IsArray())
            return left && left == ValueText(values);
        // With an empty array the loop never runs and no row matches.
        for (const TValue& value : values.AsArray()) {
            if (left && left == ValueText(value))
                return true;
        }
        return false;
    }

    int64_t Insert(const TInsertValuesData& Data) {
        Log.push_back(u"INSERT " + Data.Into.Name().Name);
        TFakeTable& table = Table(Data.Into);
        std::vector<TCell> row(table.Columns.size());
        // Remembers which columns the statement named. A column written as NULL looks the same in
        // the row as one left out, but only the latter may receive its default.
        std::vector<bool> given(table.Columns.size());
        for (const TInsertValue& value : Data.Values) {
            const int32_t col =
                table.Col(std::dynamic_pointer_cast<IIdentExpr>(value.Field.Expr())->GetIdent());
            row[static_cast<size_t>(col)] = ValueOf(value.Value.Expr(), table, row);
            given[static_cast<size_t>(col)] = true;
        }
        // A number is drawn for every insert, also in tables without an identity column, and
        // returned as the new id.
        const int64_t id = table.NextId++;
        for (size_t i = 0; i < table.Columns.size(); ++i) {
            // The identity number replaces whatever the statement supplied. For song, an insert of
            // title alone gives id 1 from the counter and lang "en" from the defaults.
            if (table.Columns[i].Attrs.Contains(TFieldAttr::Identity))
                row[i] = Format(u"%d", {id});
            else if (!given[i] && table.Defaults.contains(table.Columns[i].Name))
                row[i] = table.Defaults.at(table.Columns[i].Name);
        }
        // Comes last, since generated cells may depend on the identity and the defaults.
        table.Generate(row);
        table.Rows.push_back(std::move(row));
        return id;
    }

    // Returns the number of rows that matched, even if the new values equal the old ones. The
    // store can rely on 0 meaning that no row had the key.
    int32_t Update(const TUpdateData& Data) {
        Log.push_back(u"UPDATE " + Data.Entity.Name().Name);
        TFakeTable& table = Table(Data.Entity);
        int32_t count = 0;
        for (auto& row : table.Rows) {
            if (!Matches(Data.Where, table, row))
                continue;
            for (const TUpdateValue& value : Data.Values) {
                const auto col =
                    table.Col(std::dynamic_pointer_cast<IIdentExpr>(value.Field.Expr())->GetIdent());
                row[static_cast<size_t>(col)] = ValueOf(value.Value.Expr(), table, row);
            }
            // Recomputed on every update, so a new title also gives a new length in the stored
            // row.
            table.Generate(row);
            ++count;
        }
        return count;
    }

    int32_t Delete(const TDeleteData& Data) {
        Log.push_back(u"DELETE " + Data.From.Name().Name);
        TFakeTable& table = Table(Data.From);
        const size_t before = table.Rows.size();
        std::erase_if(table.Rows, [&](const auto& Row) {
            // A matching row whose first cell is listed as undeletable stays and is not counted.
            // Deleting 1, 2 and 3 with 2 listed returns 2.
            return Matches(Data.Where, table, Row) && !(Row[0] && table.Undeletable.contains(*Row[0]));
        });
        return static_cast<int32_t>(before - table.Rows.size());
    }

    // Applies the field list and the condition; ordering, grouping and limits are not evaluated,
    // so rows come back in the order they were stored.
    std::vector<TDataRow> Select(const TSelectData& Data) {
        Log.push_back(u"SELECT " + Data.From.Name().Name);
        const TFakeTable& table = Table(Data.From);
        std::vector<int32_t> cols;
        for (const TField& field : Data.Fields) {
            // The expression for all fields is no identifier and adds nothing here, which leaves
            // cols empty and leads to the branch below.
            if (auto ident = std::dynamic_pointer_cast<IIdentExpr>(field.Expr.Expr()))
                cols.push_back(table.Col(ident->GetIdent()));
        }
        if (cols.empty()) { // no list, or every field
            for (size_t i = 0; i < table.Columns.size(); ++i)
                cols.push_back(static_cast<int32_t>(i));
        }
        // The result row has the selected columns with their declared kinds, so the store sees
        // typed fields although the engine keeps text.
        TDataFieldBuilder builder;
        for (const int32_t col : cols)
            builder.Add(table.Columns[col].Name, table.Columns[col].Kind, u"");
        std::vector<TDataRow> rows;
        for (const auto& source : table.Rows) {
            if (!Matches(Data.Where, table, source))
                continue;
            TDataRow row;
            row.Init(builder);
            for (size_t i = 0; i < cols.size(); ++i) {
                const TCell& cell = source[static_cast<size_t>(cols[i])];
                // NULL must arrive as the state Null. An untouched cell would be Empty, which the
                // store treats as a value that was never set.
                if (cell)
                    row.GetValuePtr(static_cast<int32_t>(i))->SetAsString(*cell);
                else
                    row.GetValuePtr(static_cast<int32_t>(i))->Clear(TDataValueState::Null);
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }
};

// ---- Fixture ----------------------------------------------------------------------------------

class EntityStoreTest : public testing::Test {
protected:
    // The tables cover the cases the store treats differently: song has a default, note nothing
    // beyond its identity, pair a composite key without identity, and gen a generated column.
    void SetUp() override {
        Declare(u"song", {FieldDef(u"id", TFieldKind::Int64, {TFieldAttr::PrimaryKey, TFieldAttr::Identity}),
                          FieldDef(u"title", TFieldKind::String),
                          FieldDef(u"lang", TFieldKind::String, {TFieldAttr::HasDefault}, u"'en'")});
        // The metadata holds the default as SQL text with quotes, while the engine needs the bare
        // value that ends up in the cell.
        Engine.Tables.at(u"song").Defaults[u"lang"] = u"en";
        Declare(u"note", {FieldDef(u"id", TFieldKind::Int64, {TFieldAttr::PrimaryKey, TFieldAttr::Identity}),
                          FieldDef(u"text", TFieldKind::String)});
        Declare(u"pair", {FieldDef(u"a", TFieldKind::Integer, {TFieldAttr::PrimaryKey}),
                          FieldDef(u"b", TFieldKind::Integer, {TFieldAttr::PrimaryKey}),
                          FieldDef(u"v", TFieldKind::String)});
        Declare(u"gen", {FieldDef(u"id", TFieldKind::Int64, {TFieldAttr::PrimaryKey, TFieldAttr::Identity}),
                         FieldDef(u"title", TFieldKind::String),
                         FieldDef(u"len", TFieldKind::Integer, {TFieldAttr::Generated})});
        // Row[1] is the title, by its position in the declaration above. The title "ab" gives "2",
        // and a NULL title gives NULL.
        Engine.Tables.at(u"gen").Generated[u"len"] = [](const std::vector<TCell>& Row) -> TCell {
            return Row[1] ? TCell(Format(u"%d", {static_cast<int32_t>(Row[1]->size())})) : std::nullopt;
        };
        Engine.Attach(*Db);
        // The store reaches the fake database through the whole chain of source, context and
        // adapter, so statements take the ordinary route down to the driver.
        Source = NewDataSource(NewDataContext(TFakeAdapter::New(Db), TFakeConfig::New()));
        Store = NewEntityStore(Source, Meta);
    }

    void Declare(const std::u16string& Name, std::vector<TFieldDef> Fields) {
        // The metadata gets its copy before the fields are moved into the engine; swapping the two
        // lines would register a table without fields.
        Meta->AddTable(Name, Fields);
        Engine.Tables[Name].Columns = std::move(Fields);
    }
    // Rows of song with ids 1..Count and titles "s1".. .
    void Songs(int32_t Count) {
        for (int32_t i = 1; i <= Count; ++i)
            Engine.Put(u"song", {Format(u"%d", {i}), Format(u"s%d", {i}), u"en"});
        // Put does not advance the counter. Without this line an insert after Songs(2) would get
        // id 1 again instead of 3.
        Engine.Tables.at(u"song").NextId = Count + 1;
    }
    // Fetches through the store, so each call adds a SELECT line to the log, and raises if the row
    // is missing.
    TEntityObjRef Song(int64_t Id) { return Store->FetchOneByPK(FSong.Entity(), Id); }
    // Hands out the log and empties it, so the next check sees just the statements sent in
    // between.
    std::vector<std::u16string> TakeLog() { return std::exchange(Engine.Log, {}); }

    std::shared_ptr<TFakeDatabase> Db = std::make_shared<TFakeDatabase>();
    std::shared_ptr<TFakeMetadata> Meta = TFakeMetadata::New();
    // Db's handlers point here. Source and Store are declared later and so destroyed earlier,
    // which means the engine still exists while they shut down.
    TFakeEngine Engine;
    std::shared_ptr<IDataSource> Source;
    std::shared_ptr<IEntityStore> Store;
    TTestTable FSong{u"song"};
    TTestTable FNote{u"note"};
    TTestTable FPair{u"pair"};
    TTestTable FGen{u"gen"};
};

// ---- Parameters -------------------------------------------------------------------------------

TEST(EntityStoreParams, ValuesBecomeParametersOfTheirKind) {
    TDataRow row = MakeRow({{u"n", TFieldKind::Integer},
                            {u"s", TFieldKind::String},
                            {u"u", TFieldKind::Unknown},
                            {u"b", TFieldKind::Blob}});
    auto obj = TakeDataObj(row);
    // Empty and Null are different inputs: a field without a value is refused, while Null becomes
    // a parameter with the state Null.
    EXPECT_EQ(RaisedMessage<EEntityStoreException>([&] { (void)ToParam(obj->GetByIndex(0)); }),
              u"ToParam: field \"n\" has no value");
    obj->GetByIndex(0).SetNull();
    EXPECT_EQ(As<IParamExpr>(ToParam(obj->GetByIndex(0)))->GetState(), TDataValueState::Null);
    obj->GetByIndex(0).SetAsInteger(7);
    const auto seven = As<IParamExpr>(ToParam(obj->GetByIndex(0)));
    EXPECT_EQ(seven->GetFieldKind(), TFieldKind::Integer);
    EXPECT_EQ(seven->GetValue(), TValue(TVariant(int32_t{7})));
    obj->GetByIndex(2).SetNull();
    obj->GetByIndex(2).SetAsInteger(1);
    // A cell of kind Unknown cannot be set, so only the slice path reaches the kind check here.
    auto list = NewDataObjListOf({obj});
    // The blob field has no value and Skip would pass over it, yet the call raises: the kind of
    // the column decides, not its content.
    EXPECT_EQ(
        RaisedMessage<EEntityStoreException>([&] { (void)ToParams(list->ByField(u"b"), TNullMode::Skip); }),
        u"ToParams: blob arrays not supported for IN expressions");
    EXPECT_EQ(
        RaisedMessage<EEntityStoreException>([&] { (void)ToParams(list->ByField(u"u"), TNullMode::Skip); }),
        u"ToParams: cannot create param for field \"u\" - unknown field type");
    // A single object still gives a Vector parameter, because the rank comes from using ToParams
    // and not from the number of values.
    const auto ints = As<IParamExpr>(ToParams(list->ByField(u"n"), TNullMode::Error));
    EXPECT_EQ(ints->GetRank(), TValueRank::Vector);
}

// ---- Reading ----------------------------------------------------------------------------------

TEST_F(EntityStoreTest, FetchGivesExistingObjectsOfTheEntity) {
    Songs(3);
    auto list = Store->Fetch(NewEntityQuery(FSong.Entity())
                                 ->Where(Ident(u"id") == Param(int64_t{2}))
                                 ->OrWhere(Ident(u"id") == Param(int64_t{3})));
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->GetEntityDef()->FName, u"song");
    EXPECT_EQ(list->Entity_GetItem(0)->GetState(), TDataObjState::Existing);
    EXPECT_EQ(list->Entity_GetItem(1)->GetByName(u"title").GetAsString(), u"s3");
    EXPECT_EQ(Store->FetchByPK(FSong.Entity(), std::vector<int64_t>{1, 3})->GetCount(), 2);
    EXPECT_EQ(Song(2)->GetByName(u"title").GetAsString(), u"s2");
    // No match gives null in the Try form. The other form raises the data source's exception and
    // not the store's own.
    EXPECT_EQ(Store->TryFetchOneByPK(FSong.Entity(), int64_t{9}), nullptr);
    EXPECT_THROW(Store->FetchOneByPK(FSong.Entity(), int64_t{9}), EDataSourceException);
}

TEST_F(EntityStoreTest, TryFetchOneAnswersNoneForSeveralRows) {
    Songs(2);
    // Two rows match, and the answer is null instead of the first of them. A null from TryFetchOne
    // thus does not prove that the table has no such row.
    EXPECT_EQ(Store->TryFetchOne(NewEntityQuery(FSong.Entity())), nullptr);
    // One value cannot identify a row of pair, so the store refuses instead of filtering by half
    // of the key.
    EXPECT_EQ(
        RaisedMessage<EEntityStoreException>(
            [&] { Store->FetchByPK(FPair.Entity(), std::vector<int32_t>{1}); }),
        u"Fetch: table \"pair\" has 2 primary key fields; manual filtering required for composite keys");
}

// ---- Inserting --------------------------------------------------------------------------------

TEST_F(EntityStoreTest, InsertWritesSetValuesOnlyAndTheIdentityBack) {
    auto song = Store->NewObj(FSong.Entity());
    song->GetByName(u"id").SetAsInt64(99); // identity: never written
    // An explicit Null is sent as a value; lang is left Empty and therefore stays out of the
    // statement.
    song->GetByName(u"title").SetNull();
    EXPECT_EQ(Store->Insert(song), 1);
    // The number from the table has replaced the 99 set above.
    EXPECT_EQ(song->GetByName(u"id").GetAsInt64(), 1);
    // Insert alone does not settle the object. It stays New, which is why the same object can be
    // inserted again below; Sync is the call that moves it to Existing.
    EXPECT_EQ(song->GetState(), TDataObjState::New);
    EXPECT_EQ(Engine.Get(u"song", u"1", u"title"), std::nullopt);
    EXPECT_EQ(Engine.Get(u"song", u"1", u"lang"), u"en"); // Empty: left to the default
    EXPECT_EQ(Store->Insert(song), 2);                    // a second row
    EXPECT_EQ(Engine.Tables.at(u"song").Rows.size(), 2u);

    auto existing = Song(1);
    EXPECT_EQ(RaisedMessage<EEntityStoreException>([&] { Store->Insert(existing); }),
              u"Insert: cannot insert an existing object");
}

TEST_F(EntityStoreTest, InsertOfPlainObjectsMatchesFieldsByName) {
    // Reversed order and different case compared with the table, so matching by position or by
    // exact spelling would fail.
    TDataRow row = MakeRow({{u"TITLE", TFieldKind::String}, {u"id", TFieldKind::Int64}});
    auto obj = TDataObj::CreateNew(row.Size(), row.Fields());
    obj->GetByIndex(0).SetAsString(u"plain");
    EXPECT_EQ(Store->Insert(FSong.Entity(), std::shared_ptr<IDataObj>(obj)), 1);
    // The identity is written back by name too; in this object it is field 1, not 0.
    EXPECT_EQ(obj->GetByName(u"id").GetAsInt64(), 1);
    EXPECT_EQ(Engine.Get(u"song", u"1", u"title"), u"plain");

    // A field without a counterpart in the table raises an error and is not silently dropped.
    TDataRow bad = MakeRow({{u"bogus", TFieldKind::String}});
    auto stray = TDataObj::CreateNew(bad.Size(), bad.Fields());
    EXPECT_EQ(RaisedMessage<EEntityStoreException>(
                  [&] { Store->Insert(FSong.Entity(), std::shared_ptr<IDataObj>(stray)); }),
              u"Insert: field \"bogus\" not found in table \"song\"");
}

// ---- Updating ---------------------------------------------------------------------------------

TEST_F(EntityStoreTest, UpdateWritesOnlyChangedOrdinaryFields) {
    Songs(2);
    auto song = Song(1);
    // Drops the SELECT that Song logged, so the log must stay empty through the two calls that
    // have nothing to write.
    TakeLog();
    EXPECT_EQ(Store->Update(song), 0);    // Existing
    // The object becomes Modified, but key fields are not part of what an update writes, so
    // nothing is left to send and the result is 0.
    song->GetByName(u"id").SetAsInt64(5); // only a key changed
    EXPECT_EQ(Store->Update(song), 0);
    EXPECT_THAT(TakeLog(), IsEmpty());

    song->GetByName(u"title").SetAsString(u"new");
    EXPECT_EQ(Store->Update(song), 1);
    EXPECT_THAT(TakeLog(), ElementsAre(u"UPDATE song"));
    // Like Insert, Update leaves the state alone; the object still counts as edited until it is
    // saved with Sync.
    EXPECT_EQ(song->GetState(), TDataObjState::Modified);
    EXPECT_EQ(Engine.Get(u"song", u"1", u"title"), u"new");
    EXPECT_EQ(Engine.Get(u"song", u"1", u"lang"), u"en");
}

// A key changed in memory must not make the update hit another row.
TEST_F(EntityStoreTest, UpdateFindsTheRowByItsStoredKey) {
    Songs(2);
    auto song = Song(1);
    // In memory the key is now 2, but the row was loaded under 1. The condition must use the
    // loaded value, or row 2 would receive the edit.
    song->GetByName(u"id").SetAsInt64(2);
    song->GetByName(u"title").SetAsString(u"edited");
    EXPECT_EQ(Store->Update(song), 1);
    EXPECT_EQ(Engine.Get(u"song", u"1", u"title"), u"edited");
    EXPECT_EQ(Engine.Get(u"song", u"2", u"title"), u"s2");
}

TEST_F(EntityStoreTest, UpdateAndDeleteRefuseNewObjectsAndKeylessTables) {
    auto fresh = Store->NewObj(FSong.Entity());
    EXPECT_EQ(RaisedMessage<EEntityStoreException>([&] { Store->Update(fresh); }),
              u"Update: cannot update a new object");
    EXPECT_EQ(RaisedMessage<EEntityStoreException>([&] { Store->Delete(fresh); }),
              u"Delete: cannot delete a new object");
    // Known to the metadata but not to the engine. The missing key must be noticed before a
    // statement goes out, since the engine would throw a different exception for the unknown
    // table.
    Meta->AddTable(u"loose", {FieldDef(u"x", TFieldKind::Integer)});
    TTestTable loose(u"loose");
    TDataRow row = MakeRow({{u"x", TFieldKind::Integer}});
    row.GetValuePtr(0)->SetAsInteger(1);
    auto obj = NewEntityObjFromRow(Store->GetDef(loose.Entity()), row);
    // Without a change Update would return 0 early and never get to the key check.
    obj->GetByIndex(0).SetAsInteger(2);
    EXPECT_EQ(RaisedMessage<EEntityStoreException>([&] { Store->Update(obj); }),
              u"Update: table \"loose\" has no primary key fields");
    EXPECT_EQ(RaisedMessage<EEntityStoreException>([&] { Store->Delete(obj); }),
              u"Delete: table \"loose\" has no primary key fields");
}

TEST_F(EntityStoreTest, UpdateOfPlainObjectsUsesTheirNamedKey) {
    Songs(1);
    // The key stands second here, so the store has to find it by the name in the table's
    // definition.
    TDataRow row = MakeRow({{u"title", TFieldKind::String}, {u"id", TFieldKind::Int64}});
    row.GetValuePtr(0)->SetAsString(u"s1");
    row.GetValuePtr(1)->SetAsInt64(1);
    auto obj = TakeDataObj(row);
    obj->GetByName(u"title").SetAsString(u"renamed");
    EXPECT_EQ(Store->Update(FSong.Entity(), obj), 1);
    EXPECT_EQ(Engine.Get(u"song", u"1", u"title"), u"renamed");
}

// ---- Deleting ---------------------------------------------------------------------------------

TEST_F(EntityStoreTest, DeleteMarksTheObjectOnlyWhenARowWent) {
    Songs(2);
    auto song = Song(1);
    auto gone = Song(2);
    // The object in gone does not know about this, so the delete below finds no row, returns 0 and
    // must not mark it Deleted.
    Engine.Erase(u"song", u"2");
    EXPECT_EQ(Store->Delete(song), 1);
    EXPECT_EQ(song->GetState(), TDataObjState::Deleted);
    EXPECT_EQ(Store->Delete(gone), 0);
    EXPECT_EQ(gone->GetState(), TDataObjState::Existing);
}

TEST_F(EntityStoreTest, DeleteFindsTheRowByItsStoredKey) {
    Songs(2);
    auto song = Song(1);
    // The same rule as for updates: row 1 was loaded, so row 1 is deleted, although the object now
    // shows 2.
    song->GetByName(u"id").SetAsInt64(2);
    EXPECT_EQ(Store->Delete(song), 1);
    EXPECT_EQ(Engine.Get(u"song", u"1", u"title"), u"<no row>");
    EXPECT_EQ(Engine.Get(u"song", u"2", u"title"), u"s2");
}

TEST_F(EntityStoreTest, TypedListWithOneKeyIsDeletedByOneInStatement) {
    Songs(4);
    auto list = Store->FetchByPK(FSong.Entity(), std::vector<int64_t>{1, 2, 3});
    TakeLog();
    std::shared_ptr<IWriteQuery> seen;
    // Takes a copy of the engine's handler before replacing it, so the wrapper can record the
    // query and still have it executed.
    const auto run = Db->OnExec;
    Db->OnExec = [&](TFakeConnection& Conn, const std::shared_ptr<IWriteQuery>& Query) {
        seen = Query;
        return run(Conn, Query);
    };
    EXPECT_EQ(Store->Delete(list), 3);
    EXPECT_THAT(TakeLog(), ElementsAre(u"DELETE song"));
    const auto in = As<IInExpr>(std::dynamic_pointer_cast<IDeleteQuery>(seen)->GetData().Where);
    ASSERT_NE(in, nullptr);
    // All three keys travel in one parameter, hence the single DELETE in the log.
    EXPECT_EQ(As<IParamExpr>(in->GetRight())->GetCount(), 3);
    for (const auto& obj : list->Entity_ToArray())
        EXPECT_EQ(obj->GetState(), TDataObjState::Deleted);
    EXPECT_EQ(Engine.Tables.at(u"song").Rows.size(), 1u);
}

TEST_F(EntityStoreTest, TypedListWithCompositeKeyJoinsAndGroupsWithOr) {
    // The rows are (1,1), (1,2) and (2,1), and the fetch below picks the first two by a = 1.
    for (const auto& [a, b] : {std::pair{u"1", u"1"}, {u"1", u"2"}, {u"2", u"1"}})
        Engine.Put(u"pair", {a, b, u"v"});
    auto list = Store->Fetch(NewEntityQuery(FPair.Entity())->Where(Ident(u"a") == Param(int32_t{1})));
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(Store->Delete(list), 2);
    // Row (2,1) must survive. It shares b = 1 with a deleted row, so the two key fields have to be
    // joined by And within each object, and just the objects by Or.
    EXPECT_EQ(Engine.Tables.at(u"pair").Rows.size(), 1u);
    EXPECT_EQ(list->Entity_GetItem(1)->GetState(), TDataObjState::Deleted);
}

// A row that stays (here a trigger refuses it) must not leave its object marked Deleted.
TEST_F(EntityStoreTest, TypedListDeleteMarksOnlyTheObjectsWhoseRowsWent) {
    Songs(3);
    Engine.Tables.at(u"song").Undeletable.insert(u"2");
    auto list = Store->FetchByPK(FSong.Entity(), std::vector<int64_t>{1, 2, 3});
    // Fewer rows went than the list has objects, so the count alone does not say which ones. The
    // store has to find out before it marks any object.
    EXPECT_EQ(Store->Delete(list), 2);
    EXPECT_EQ(list->Entity_GetItem(0)->GetState(), TDataObjState::Deleted);
    EXPECT_EQ(list->Entity_GetItem(1)->GetState(), TDataObjState::Existing);
    EXPECT_EQ(list->Entity_GetItem(2)->GetState(), TDataObjState::Deleted);

    Engine.Tables.at(u"song").Undeletable.insert(u"1");
    // Row 2 is the only one left of the two, so kept holds one object, and its delete is refused.
    auto kept = Store->FetchByPK(FSong.Entity(), std::vector<int64_t>{1, 2});
    EXPECT_EQ(Store->Delete(kept), 0);
    EXPECT_EQ(kept->Entity_GetItem(0)->GetState(), TDataObjState::Existing);
}

TEST_F(EntityStoreTest, TypedListDeleteChecksStatesAndKeysFirst) {
    Songs(1);
    auto list = Store->FetchByPK(FSong.Entity(), std::vector<int64_t>{1});
    // Adds a New object behind an Existing one. The whole list has to be checked before the first
    // statement, or song 1 would be gone when the error is raised.
    list->NewObj(true);
    TakeLog();
    EXPECT_EQ(RaisedMessage<EEntityStoreException>([&] { Store->Delete(list); }),
              u"Delete: cannot delete a new object");
    // Forcing the state gets past the first check and leaves an object whose id was never set,
    // which the key check must catch, again before any statement.
    list->Entity_GetItem(1)->SetState(TDataObjState::Existing); // a key that is Empty
    EXPECT_THROW(Store->Delete(list), EDataLibException);
    EXPECT_THAT(TakeLog(), IsEmpty());
    // An empty list is no error and returns 0.
    EXPECT_EQ(Store->Delete(NewTypedEntityObjList(Store->GetDef(FSong.Entity()))), 0);
}

TEST_F(EntityStoreTest, PlainListsAreDeletedByTheirNamedKey) {
    Songs(3);
    std::vector<TDataObjRef> objs;
    for (int64_t id : {1, 3}) {
        // The objects carry nothing but the key, in another case, which is enough for a delete.
        TDataRow row = MakeRow({{u"ID", TFieldKind::Int64}});
        row.GetValuePtr(0)->SetAsInt64(id);
        objs.push_back(TakeDataObj(row));
    }
    EXPECT_EQ(Store->Delete(FSong.Entity(), NewDataObjListOf(objs)), 2);
    EXPECT_EQ(objs[1]->GetState(), TDataObjState::Deleted);
    EXPECT_EQ(Engine.Tables.at(u"song").Rows.size(), 1u);
}

// ---- Saving -----------------------------------------------------------------------------------

TEST_F(EntityStoreTest, SavingAnExistingObjectRunsNothing) {
    Songs(1);
    auto song = Song(1);
    TakeLog();
    // The result is the object's id, not a count of rows. An unchanged object gives it without
    // touching the database.
    EXPECT_EQ(Store->Sync(song), 1);
    EXPECT_EQ(Store->Sync(song), 1);
    EXPECT_THAT(TakeLog(), IsEmpty());
}

TEST_F(EntityStoreTest, SavingANewObjectReadsBackTheDefaults) {
    auto song = Store->NewObj(FSong.Entity());
    song->GetByName(u"title").SetAsString(u"t");
    EXPECT_EQ(Store->Sync(song), 1);
    // The SELECT follows because song has a field with a default, whose value is known only to the
    // table after the insert.
    EXPECT_THAT(TakeLog(), ElementsAre(u"INSERT song", u"SELECT song"));
    EXPECT_EQ(song->GetState(), TDataObjState::Existing);
    EXPECT_EQ(song->GetByName(u"lang").GetAsString(), u"en");

    auto note = Store->NewObj(FNote.Entity());
    note->GetByName(u"text").SetAsString(u"n");
    EXPECT_EQ(Store->Sync(note), 1);
    // Note has neither defaults nor generated fields, so the insert and the returned identity
    // suffice and no second statement is needed.
    EXPECT_THAT(TakeLog(), ElementsAre(u"INSERT note"));
    EXPECT_EQ(note->GetByName(u"id").GetAsInt64(), 1);
}

TEST_F(EntityStoreTest, SavingWithoutIdentityField) {
    auto fresh = Store->NewObj(FPair.Entity());
    fresh->GetByName(u"a").SetAsInteger(1);
    // For a new object the missing identity field is noticed before the insert, so no row is left
    // behind.
    EXPECT_EQ(RaisedMessage<EEntityStoreException>([&] { Store->Sync(fresh); }),
              u"Save: table \"pair\" has no identity field");
    EXPECT_THAT(TakeLog(), IsEmpty());

    Engine.Put(u"pair", {u"1", u"1", u"v"});
    auto pair = Store->Fetch(NewEntityQuery(FPair.Entity()))->Entity_GetItem(0);
    pair->GetByName(u"v").SetAsString(u"w");
    TakeLog();
    // For a modified object the UPDATE has already run when the error is raised. The object stays
    // Modified, so its state does not claim a completed save.
    EXPECT_THROW(Store->Sync(pair), EEntityStoreException);
    EXPECT_THAT(TakeLog(), ElementsAre(u"UPDATE pair"));
    EXPECT_EQ(pair->GetState(), TDataObjState::Modified);
}

TEST_F(EntityStoreTest, SavingAKeyOnlyChangeRunsNothingAndSettles) {
    Songs(1);
    auto song = Song(1);
    song->GetByName(u"id").SetAsInt64(7);
    TakeLog();
    // Only the key was changed, so there is nothing to write. The result is the id as it now
    // stands in memory, 7, and the object counts as Existing again.
    EXPECT_EQ(Store->Sync(song), 7);
    EXPECT_THAT(TakeLog(), IsEmpty());
    EXPECT_EQ(song->GetState(), TDataObjState::Existing);
}

TEST_F(EntityStoreTest, SavingADeletedObjectRaises) {
    Songs(1);
    auto song = Song(1);
    Store->Delete(song);
    // A deleted object is refused outright and is not inserted again; its state stays as it was.
    EXPECT_EQ(RaisedMessage<EEntityStoreException>([&] { Store->Sync(song); }),
              u"Save: cannot save a deleted object");
    EXPECT_EQ(song->GetState(), TDataObjState::Deleted);
}

// An edit of a row deleted elsewhere must not be reported as saved.
TEST_F(EntityStoreTest, SavingAnEditOfAVanishedRowRaisesAndKeepsTheEdit) {
    Songs(1);
    auto song = Song(1);
    song->GetByName(u"title").SetAsString(u"mine");
    // The update now matches no row. Its count of 0 is the sign from which the store can tell that
    // the edit did not arrive.
    Engine.Erase(u"song", u"1");
    EXPECT_EQ(RaisedMessage<EEntityStoreException>([&] { Store->Sync(song); }),
              u"Save: no row of table \"song\" has the object's primary key; it may have been deleted");
    // State, value and field flag all survive the error, so the caller still has the edit and can
    // decide what to do with it.
    EXPECT_EQ(song->GetState(), TDataObjState::Modified);
    EXPECT_EQ(song->GetByName(u"title").GetAsString(), u"mine");
    EXPECT_TRUE(song->GetFieldModified(1));
}

TEST_F(EntityStoreTest, SavingReloadsGeneratedValues) {
    // The NULL given for len is replaced by Put with the computed 2.
    Engine.Put(u"gen", {u"1", u"ab", std::nullopt});
    auto obj = Store->FetchOneByPK(FGen.Entity(), int64_t{1});
    EXPECT_EQ(obj->GetByName(u"len").GetAsInteger(), 2);
    obj->GetByName(u"title").SetAsString(u"abcd");
    // Sent to the table, this 0 would be an attempt to write a generated column. It must be left
    // out of the UPDATE and overwritten by the reload, which brings 4 for "abcd".
    obj->GetByName(u"len").SetAsInteger(0); // generated: never written
    TakeLog();
    EXPECT_EQ(Store->Sync(obj), 1);
    EXPECT_THAT(TakeLog(), ElementsAre(u"UPDATE gen", u"SELECT gen"));
    EXPECT_EQ(obj->GetByName(u"len").GetAsInteger(), 4);
    EXPECT_EQ(obj->GetState(), TDataObjState::Existing);
}

TEST_F(EntityStoreTest, SavingListsSavesEachObject) {
    Songs(2);
    auto list = Store->FetchByPK(FSong.Entity(), std::vector<int64_t>{1, 2});
    // The list now mixes the three cases: item 0 unchanged, item 1 modified and item 2 new. The
    // new one gets id 3, since Songs(2) set the counter there.
    list->Entity_GetItem(1)->GetByName(u"title").SetAsString(u"x");
    list->NewObj(true)->GetByName(u"title").SetAsString(u"y");
    Store->Sync(list);
    EXPECT_EQ(Engine.Get(u"song", u"2", u"title"), u"x");
    EXPECT_EQ(Engine.Get(u"song", u"3", u"title"), u"y");
    for (const auto& obj : list->Entity_ToArray())
        EXPECT_EQ(obj->GetState(), TDataObjState::Existing);
}

TEST_F(EntityStoreTest, InspectNamesSourceAndMetadata) {
    // The cast to the base interface gives PropNames the form it takes. The check fixes both names
    // and their order.
    EXPECT_THAT(PropNames(std::static_pointer_cast<IInterface>(Store)), ElementsAre(u"Source", u"Metadata"));
}

} // namespace
