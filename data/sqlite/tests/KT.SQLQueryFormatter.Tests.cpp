/*
 * Pins down the SQL text and the parameter bindings that the formatter and its writer make from
 * expression and query trees. Most tests build a tree, translate it under a policy that decides
 * whether literals are bound, lists padded or integer lists turned into ranges, and compare the
 * result as UTF-8 text. The writer gathers the text, aliases and parameters of one statement,
 * while a single formatter serves all tests. Whole statements are also compiled by an in-memory
 * SQLite, so the expected text is known to be valid there. The last group drives the writer
 * directly, for indentation, positions, name conflicts and limits.
 */
#include "data/sqlite/KT.SQLQueryFormatter.h"

#include "base/core/KT.Utf8.h"
#include "data/core/KT.QueryExprAST.Nodes.h"
#include "data/test/KT.QueryTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <numeric>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// ---- Helpers ----------------------------------------------------------------------------------

TGenPolicy Policy(std::initializer_list<TGenOption> Options, int32_t MaxParams = 0, int32_t MaxRanges = 0,
                  int32_t RangeThreshold = 0) {
    // A maximum of 0 parameters means no limit, and a range threshold of 0 means that the length
    // of a list alone does not ask for ranges.
    return {TGenOptionSet(Options), MaxParams, MaxRanges, RangeThreshold, 0};
}

// No option: literals written inline, lists as they are.
const TGenPolicy Inline = Policy({});

TSQLQueryFormatter& Fmt() {
    // Built at first use and then shared by all tests, so a translation must leave nothing behind
    // that the next one could see; aliases, for instance, start afresh with each writer.
    static const auto formatter = KT::MakeShared<TSQLQueryFormatter>();
    return *formatter;
}

std::string U8(std::u16string_view Text) {
    return KTStr::ToUTF8(Text);
}

// "?n=value" for a positional binding, ":name=value" for a named one; null and empty by state.
std::string BindingText(const TParamBinding& B) {
    const std::u16string place = B.Name.empty() ? Format(u"?%d", {B.Position}) : u":" + B.Name;
    const std::u16string value = B.State == TDataValueState::Set    ? B.Value.ToString()
                                 : B.State == TDataValueState::Null ? std::u16string(u"null")
                                                                    : std::u16string(u"empty");
    return U8(place + u"=" + value);
}

// Keeps the order of the bindings, so comparing the result also checks the order in which
// parameters were written.
std::vector<std::string> BindingTexts(const std::vector<TParamBinding>& Bindings) {
    std::vector<std::string> result;
    for (const TParamBinding& b : Bindings)
        result.push_back(BindingText(b));
    return result;
}

struct TGenerated {
    std::string SQL;
    std::vector<std::string> Binds;
};

// Writes a bare expression through its own writer. PrepareParams is not called here, so
// expressions with batch parameters go through Translate or call it themselves.
TGenerated GenExpr(const TQueryExpr& Expr, const TGenPolicy& P) {
    TQueryWriter w(P);
    Fmt().GenExpr(w, Expr.Expr());
    const TTranslatedQuery result = w.TakeResult();
    return {U8(result.SQL), BindingTexts(result.Params)};
}

// Under the default policy literals appear in the text itself. With another policy the bindings
// are dropped, so use GenExpr where they matter.
std::string Sql(const TQueryExpr& Expr, const TGenPolicy& P = Inline) {
    return GenExpr(Expr, P).SQL;
}

// Makes a literal that asks to be written into the SQL even when the policy binds literals.
TQueryExpr Explicit(TFieldKind Kind, TVariant Value) {
    return TQueryExpr(NewExplicitLiteralExpr(Kind, TValue(std::move(Value)), TValueRank::Scalar));
}

// Both ends are included: Range(1, 3) gives 1, 2, 3. Last must not be smaller than First, or the
// size would go wrong.
std::vector<int32_t> Range(int32_t First, int32_t Last) {
    std::vector<int32_t> values(static_cast<size_t>(Last - First + 1));
    std::iota(values.begin(), values.end(), First);
    return values;
}

// "?, ?, ..." with Count placeholders.
std::string Marks(int32_t Count) {
    std::string text;
    for (int32_t i = 0; i < Count; ++i)
        text += i ? ", ?" : "?";
    return text;
}

// Runs Op and returns the message of the E it throws, so a test can compare the exact wording.
template <class E, class F>
std::string Raised(F&& Op) {
    return U8(RaisedMessage<E>(std::forward<F>(Op)));
}

// An in-memory database with the tables the statements below use.
class TEngine {
public:
    TEngine() {
        // Compiling a statement resolves its table and column names, so a golden statement that
        // uses a new table or column needs it added here. The table named group is quoted because
        // the word is a keyword.
        sqlite3_open(":memory:", &FDb);
        Exec("create table songs(id integer primary key, title text, year integer, artist integer);"
             "create table artists(id integer primary key, name text, song integer);"
             "create table \"group\"(id integer primary key);");
    }
    ~TEngine() { sqlite3_close(FDb); }
    // Copying is off because two owners would close the same handle.
    TEngine(const TEngine&) = delete;
    TEngine& operator=(const TEngine&) = delete;

    void Exec(const std::string& Sql) {
        char* error = nullptr;
        // A failed ASSERT returns from this method alone, so the calling test goes on. It also
        // requires the method to return void.
        ASSERT_EQ(sqlite3_exec(FDb, Sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
    }
    // Empty when SQLite compiles the statement, else its error.
    std::string PrepareError(const std::string& Sql) {
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        // Compiles without running, so the tables stay as they are. Just the first statement in
        // the text is compiled, and tail is set to what follows it.
        const int rc = sqlite3_prepare_v2(FDb, Sql.c_str(), static_cast<int>(Sql.size()), &stmt, &tail);
        // Copied at once, because SQLite owns the message and later calls on the connection may
        // replace it.
        std::string error = rc == SQLITE_OK ? "" : sqlite3_errmsg(FDb);
        // Left-over text means that the formatter wrote more than one statement, which the result
        // code alone would not show.
        if (rc == SQLITE_OK && tail && *tail)
            error = "text after the statement";
        // Also reached when compiling failed; finalizing a null statement does nothing.
        sqlite3_finalize(stmt);
        return error;
    }
    sqlite3* Db() const { return FDb; }

private:
    sqlite3* FDb = nullptr;
};

// ---- Golden statements ------------------------------------------------------------------------

struct TGolden {
    // Goes into SCOPED_TRACE, so a failure in the loop names its case.
    std::string Name;
    std::shared_ptr<IDataQuery> Query;
    TGenPolicy P;
    std::u16string SQL;
    std::vector<std::string> Binds;
};

std::vector<TGolden> GoldenStatements() {
    // The expected aliases start with the first letter of the table name: s for songs, a for
    // artists, g for group.
    TTable s(u"songs");
    TTable a(u"artists");
    // A second reference to the same table, distinct from s. When both need an alias in one
    // statement, this one becomes s1. In "insert or replace from a query" the target is written
    // without an alias, so s2 gets the plain s.
    TTable s2(u"songs");
    TTable grp(u"group");
    const TGenPolicy def = DefaultGenPolicy();
    // Used in both the select list and the having clause of one case, which shows that one
    // expression may be written twice.
    const TQueryExpr count = TQueryExpr(NewAggExpr(TAggFunc::Count, a.F(u"id").Expr()));

    // Builds a union of two selects for neighbouring years: unionOf(1990) binds 1990 and 1991.
    // Used as an operand of another compound select, it must be wrapped as "select * from ( ...
    // )", since SQLite takes no parenthesized compound there.
    auto unionOf = [&](int32_t Year) {
        auto sel = [&](TTable& T, int32_t Y) {
            return std::static_pointer_cast<ISubSelectQuery>(
                SelectFrom(T.Entity())->Select(T.F(u"title"))->Where(T.F(u"year") == Y));
        };
        return IntersectOf(sel(s, Year))->Union(sel(s2, Year + 1));
    };

    // White space is part of each expectation, including line ends and trailing spaces. With two
    // arguments Limit takes the offset first: Limit(20, 10) gives "limit 10 offset 20". Limit(10,
    // -1) still writes "limit -1", because SQLite has no offset without a limit and reads a
    // negative limit as none. Limits stay in the text even where other numbers are bound. Update
    // and delete name their columns without an alias, except inside a sub-query.
    return {
        {"select all with a bound value",
         SelectFrom(s.Entity())->Where(s.F(u"id") == 5),
         def,
         u"select *\r\nfrom songs as s\r\nwhere s.id = ?\r\n",
         {"?1=5"}},
        {"select one field",
         SelectFrom(s.Entity())->Select(s.F(u"title")),
         def,
         u"select s.title\r\nfrom songs as s\r\n",
         {}},
        {"select with join, group, having, order and limit",
         SelectFrom(s.Entity())
             ->Select(s.F(u"title"))
             ->Select(count, u"n")
             ->Join(a.Entity())
             ->On(a.F(u"song") == s.F(u"id"))
             ->Where(s.F(u"year") > 2000)
             ->GroupBy(s.F(u"title"))
             ->Having(count > 1)
             ->OrderBy(s.F(u"title"))
             ->Desc()
             ->Limit(20, 10),
         def,
         u"select \r\n\ts.title,\r\n\tcount(a.id) as n\r\nfrom songs as s\r\njoin artists as a\r\n\ton "
         u"a.song = "
         u"s.id\r\nwhere s.year > ?\r\ngroup by s.title\r\nhaving count(a.id) > ?\r\norder by s.title "
         u"desc\r\nlimit 10 offset 20\r\n",
         {"?1=2000", "?2=1"}},
        {"select distinct, left join without condition, two orderings",
         SelectFrom(s.Entity())
             ->Distinct()
             ->Select(s.F(u"title"))
             ->LeftJoin(a.Entity())
             ->GroupBy(s.F(u"title"))
             ->GroupBy(s.F(u"year"))
             ->OrderBy(s.F(u"year"))
             ->Asc()
             ->OrderBy(s.F(u"title")),
         def,
         u"select distinct s.title\r\nfrom songs as s\r\nleft join artists as a\r\ngroup by "
         u"\r\n\ts.title,\r\n\t"
         u"s.year\r\norder by \r\n\ts.year asc,\r\n\ts.title\r\n",
         {}},
        {"self join gives the second occurrence its own alias",
         SelectFrom(s.Entity())->Join(s2.Entity())->On(s2.F(u"id") == s.F(u"artist")),
         def,
         u"select *\r\nfrom songs as s\r\njoin songs as s1\r\n\ton s1.id = s.artist\r\n",
         {}},
        {"limit 0 is written",
         SelectFrom(s.Entity())->Limit(0),
         def,
         u"select *\r\nfrom songs as s\r\nlimit 0\r\n",
         {}},
        {"offset without limit keeps the offset",
         SelectFrom(s.Entity())->Limit(10, -1),
         def,
         u"select *\r\nfrom songs as s\r\nlimit -1 offset 10\r\n",
         {}},
        {"sub-select in where",
         SelectFrom(s.Entity())->Where(s.F(u"id").IsIn(SelectFrom(a.Entity())->Select(a.F(u"song")))),
         def,
         u"select *\r\nfrom songs as s\r\nwhere s.id in (\r\n\tselect a.song\r\n\tfrom artists as "
         u"a\r\n\t)\r\n",
         {}},
        {"keyword table name is quoted",
         SelectFrom(grp.Entity()),
         def,
         u"select *\r\nfrom \"group\" as g\r\n",
         {}},
        {"compound select of three: the first operator is not written",
         IntersectOf(SelectFrom(s.Entity())->Select(s.F(u"title")))
             ->UnionAll(SelectFrom(s2.Entity())->Select(s2.F(u"title")))
             ->Difference(SelectFrom(a.Entity())->Select(a.F(u"name")))
             ->OrderBy(s.F(u"title"))
             ->Desc()
             ->Limit(5),
         def,
         u"select s.title\r\nfrom songs as s\r\n\r\nunion all\r\nselect s1.title\r\nfrom songs as "
         u"s1\r\n\r\nexcept\r\n"
         u"select a.name\r\nfrom artists as a\r\norder by s.title desc\r\nlimit 5\r\n",
         {}},
        {"nested compound select becomes a sub-select",
         IntersectOf(SelectFrom(a.Entity())->Select(a.F(u"name")))->Union(unionOf(1990)),
         def,
         u"select a.name\r\nfrom artists as a\r\n\r\nunion\r\nselect * from (\r\n\tselect s.title\r\n\tfrom "
         u"songs "
         u"as s\r\n\twhere s.year = ?\r\n\t\r\n\tunion\r\n\tselect s1.title\r\n\tfrom songs as s1\r\n\twhere "
         u"s1.year "
         u"= ?\r\n\t)",
         {"?1=1990", "?2=1991"}},
        {"insert of one column is one line",
         InsertInto(s.Entity())->Value(s.F(u"title"), u"Amazing Grace"),
         def,
         u"insert into songs ( title ) values ( ? ) ",
         {"?1=Amazing Grace"}},
        {"insert of two columns",
         InsertInto(s.Entity())->Value(s.F(u"title"), u"x")->Value(s.F(u"year"), 1779),
         def,
         u"insert into songs\r\n\t(\r\n\ttitle,\r\n\tyear\r\n\t)\r\nvalues\r\n\t(\r\n\t?,\r\n\t?\r\n\t)\r\n",
         {"?1=x", "?2=1779"}},
        {"insert or ignore",
         InsertInto(s.Entity())->OnDuplicateIgnore()->Value(s.F(u"id"), 1),
         def,
         u"insert or ignore into songs ( id ) values ( ? ) ",
         {"?1=1"}},
        {"insert or replace of default values",
         InsertInto(s.Entity())->OnDuplicateReplace()->DefaultValues(),
         def,
         u"insert or replace into songs default values",
         {}},
        {"insert without values takes the defaults",
         InsertInto(s.Entity())->FromValues(),
         def,
         u"insert into songs default values",
         {}},
        {"insert from a query with named fields",
         InsertInto(s.Entity())
             ->FromQueryWithNamedFields(
                 SelectFrom(a.Entity())->Select(a.F(u"name"), u"title")->Select(a.F(u"id"))),
         def,
         u"insert into songs\r\n\t(\r\n\ttitle,\r\n\tid\r\n\t)\r\nselect \r\n\ta.name as "
         u"title,\r\n\ta.id\r\nfrom "
         u"artists as a\r\n",
         {}},
        {"insert from a query of one named field",
         InsertInto(s.Entity())
             ->FromQueryWithNamedFields(SelectFrom(a.Entity())->Select(a.F(u"name"), u"title")),
         def,
         u"insert into songs ( title )\r\nselect a.name as title\r\nfrom artists as a\r\n",
         {}},
        {"insert or replace from a query",
         InsertInto(s.Entity())
             ->OnDuplicateReplace()
             ->FromQuery(SelectFrom(s2.Entity())->Where(s2.F(u"id") < 3)),
         def,
         u"insert or replace into songs\r\nselect *\r\nfrom songs as s\r\nwhere s.id < ?\r\n",
         {"?1=3"}},
        {"update of one column",
         UpdateTable(s.Entity())->Value(s.F(u"title"), u"x")->Where(s.F(u"id") == 1),
         def,
         u"update songs\r\nset title = ?\r\nwhere id = ?\r\n",
         {"?1=x", "?2=1"}},
        {"update of two columns",
         UpdateTable(s.Entity())
             ->Value(s.F(u"title"), u"x")
             ->Value(s.F(u"year"), s.F(u"year") + 1)
             ->Where(s.F(u"id") == 1),
         def,
         u"update songs\r\nset \r\n\ttitle = ?,\r\n\tyear = year + ?\r\n\twhere id = ?\r\n",
         {"?1=x", "?2=1", "?3=1"}},
        {"update with a sub-query writes aliases only inside it",
         UpdateTable(s.Entity())
             ->Value(s.F(u"year"), 2000)
             ->Where(s.F(u"artist").IsIn(
                 SelectFrom(a.Entity())->Select(a.F(u"id"))->Where(a.F(u"name") == u"x"))),
         def,
         u"update songs\r\nset year = ?\r\nwhere artist in (\r\n\tselect a.id\r\n\tfrom artists as "
         u"a\r\n\twhere "
         u"a.name = ?\r\n\t)\r\n",
         {"?1=2000", "?2=x"}},
        {"delete with where",
         DeleteFrom(s.Entity())->Where(s.F(u"id") == 3),
         def,
         u"delete from songs\r\nwhere id = ?\r\n",
         {"?1=3"}},
        {"delete of all rows", DeleteFrom(s.Entity()), def, u"delete from songs\r\n", {}},
        {"delete of all rows while rows are reported visits each row",
         DeleteFrom(s.Entity()),
         Policy({TGenOption::ParamLiterals, TGenOption::NotifyWrites}),
         u"delete from songs\r\nwhere 1\r\n",
         {}},
        {"raw query unchanged", RawRead(u"PRAGMA schema_version"), def, u"PRAGMA schema_version", {}},
        {"inline literals without ParamLiterals",
         SelectFrom(s.Entity())->Where(s.F(u"title") == u"it's"),
         Inline,
         u"select *\r\nfrom songs as s\r\nwhere s.title = 'it''s'\r\n",
         {}},
    };
}

TEST(SQLQueryFormatter, StatementsHaveTheGoldenTextAndBindingsAndCompile) {
    TEngine engine;
    for (const TGolden& g : GoldenStatements()) {
        SCOPED_TRACE(g.Name);
        const TTranslatedQuery q = Fmt().Translate(g.Query, g.P);
        EXPECT_EQ(U8(q.SQL), U8(g.SQL));
        EXPECT_EQ(BindingTexts(q.Params), g.Binds);
        // None of these statements has a batch parameter or needs a helper table, so both lists
        // must stay empty.
        EXPECT_TRUE(q.BatchParams.empty());
        EXPECT_TRUE(q.Prereqs.empty());
        // Equal text would prove little if the expectation itself were wrong; compiling it checks
        // the expectation too.
        EXPECT_EQ(engine.PrepareError(U8(q.SQL)), "");
    }
}

TEST(SQLQueryFormatter, SqliteSkipsTheUpdateHookForADeleteWithoutWhere) {
    TEngine engine;
    int deletes = 0;
    // SQLite takes a plain function pointer, so the lambda captures nothing and reaches the
    // counter through the user pointer.
    sqlite3_update_hook(
        engine.Db(),
        [](void* Count, int, const char*, const char*, sqlite3_int64) { ++*static_cast<int*>(Count); },
        &deletes);
    TTable t(u"songs");
    const auto countDeletes = [&](const TGenPolicy& P) {
        engine.Exec("insert into songs(title) values ('a'), ('b'), ('c');");
        // Reset after the insert, because the hook fires for inserted rows too and would already
        // have counted three.
        deletes = 0;
        engine.Exec(U8(Fmt().Translate(DeleteFrom(t.Entity()), P).SQL));
        return deletes;
    };
    // SQLite clears a whole table without visiting its rows when a delete has no where clause, so
    // the hook stays silent.
    EXPECT_EQ(countDeletes(DefaultGenPolicy()), 0);
    TGenPolicy notify = DefaultGenPolicy();
    // With this option the formatter adds "where 1". The condition keeps every row but makes
    // SQLite visit them one by one, and the hook reports three.
    notify.Options.Include(TGenOption::NotifyWrites);
    EXPECT_EQ(countDeletes(notify), 3);
}

TEST(SQLQueryFormatter, InsertFromQueryNeedsOneDistinctNamePerField) {
    TTable s(u"songs");
    TTable a(u"artists");
    const auto translate = [&](const std::shared_ptr<ISelectQuery>& Q) {
        return Raised<EQueryBuildException>([&] {
            (void)Fmt().Translate(InsertInto(s.Entity())->FromQueryWithNamedFields(Q), DefaultGenPolicy());
        });
    };
    // The insert's column list is taken from the names of the selected fields. A select of all
    // fields offers none, so it is refused rather than written without a list.
    EXPECT_EQ(translate(SelectFrom(a.Entity())),
              "GenQuery: the query selects all fields, so there are no field names to write - use FromQuery "
              "instead");
    // A function call has no name of its own, unlike a column. Fields are counted from 1 in these
    // messages.
    EXPECT_EQ(translate(SelectFrom(a.Entity())->Select(a.F(u"name").Lower())),
              "GenQuery: selected field 1 has no name to write - give it an alias");
    // Names are compared without regard to case, as SQLite compares column names. The message
    // quotes the second spelling.
    EXPECT_EQ(translate(SelectFrom(a.Entity())->Select(a.F(u"name"), u"title")->Select(a.F(u"id"), u"Title")),
              "GenQuery: fields 1 and 2 both target column \"Title\" - alias one of them");
    // Names taken from the fields themselves clash in the same way as aliases, and a bare
    // identifier is compared with a table's field.
    EXPECT_EQ(translate(SelectFrom(a.Entity())->Select(Ident(u"id"))->Select(a.F(u"ID"))),
              "GenQuery: fields 1 and 2 both target column \"ID\" - alias one of them");
}

TEST(SQLQueryFormatter, UpdateWithoutValuesIsRefused) {
    TTable s(u"songs");
    // Without a column to set there is no valid update to write, so the error comes from the
    // builder rather than later from SQLite.
    EXPECT_EQ(Raised<EQueryBuildException>([&] {
                  (void)Fmt().Translate(UpdateTable(s.Entity())->Where(s.F(u"id") == 1), DefaultGenPolicy());
              }),
              "GenQuery: the update sets no column");
}

TEST(SQLQueryFormatter, BatchParametersExpandToOneBindingRowPerRun) {
    TTable s(u"songs");
    // An ordinary value sits between two batch parameters, so the shared and the per-run positions
    // interleave: title is ?1, year ?2 and id ?3.
    const auto q = InsertInto(s.Entity())
                       ->Value(s.F(u"title"), BatchParam(std::vector<std::u16string>{u"a", u"b", u"c"}))
                       ->Value(s.F(u"year"), 1999)
                       ->Value(s.F(u"id"), BatchParam(std::vector<int64_t>{1, 2, 3}));
    const TTranslatedQuery t = Fmt().Translate(q, DefaultGenPolicy());
    EXPECT_THAT(U8(t.SQL), HasSubstr("values\r\n\t(\r\n\t?,\r\n\t?,\r\n\t?\r\n\t)"));
    // The value that is the same in all runs is bound once and is not repeated in the batch rows.
    EXPECT_THAT(BindingTexts(t.Params), ElementsAre("?2=1999"));
    ASSERT_EQ(t.BatchParams.size(), 3u);
    // One row of bindings per run: the first holds "a" and 1, the third "c" and 3.
    EXPECT_THAT(BindingTexts(t.BatchParams[0]), ElementsAre("?1=a", "?3=1"));
    EXPECT_THAT(BindingTexts(t.BatchParams[2]), ElementsAre("?1=c", "?3=3"));
    EXPECT_EQ(t.BatchParams[1][0].Kind, TFieldKind::String);
    EXPECT_TRUE(t.BatchParams[1][0].CopyOnBind);

    // Three titles against four ids: the last run would have no title, so the translation is
    // refused rather than cut to the shorter list.
    const auto mismatched = InsertInto(s.Entity())
                                ->Value(s.F(u"title"), BatchParam(std::vector<int32_t>{1, 2, 3}))
                                ->Value(s.F(u"id"), BatchParam(std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(Raised<EQueryBuildException>([&] { (void)Fmt().Translate(mismatched, DefaultGenPolicy()); }),
              "PrepareParams: batch params have mismatched lengths");
}

// A node no builder class makes: a batch parameter fed by a property of each listed object.
class TPropBatchParam final : public TBatchParamExpr, public IBatchParamPropExpr {
public:
    // Shares the list instead of copying values out, so the values are read from the objects when
    // the batch rows are made.
    TPropBatchParam(TFieldKind Kind, TDataObjListRef List, std::u16string Prop)
        : TBatchParamExpr(TQueryExprKind::BParamProp, Kind, false), FList(std::move(List)),
          FProp(std::move(Prop)) {}
    // One run for each listed object.
    int32_t GetCount() const override { return FList->GetCount(); }
    std::shared_ptr<IDataObjList> GetList() const override { return FList; }
    // No index is given, so the property must be found by its name.
    int32_t GetPropIndex() const override { return -1; }
    std::u16string GetPropName() const override { return FProp; }

private:
    TDataObjListRef FList;
    std::u16string FProp;
};

TEST(SQLQueryFormatter, PropertyBatchParametersReadEachObjectInTheirKind) {
    // The three objects cover the three states: the first is set to 7, the second to null, and the
    // third is left untouched.
    std::vector<TDataRow> rows;
    for (int i = 0; i < 3; ++i)
        rows.push_back(MakeRow({{u"n", TFieldKind::Int64}}));
    const TDataObjListRef list = NewDataObjList(std::move(rows));
    list->GetItem(0)->GetByName(u"n").SetAsInt64(7);
    list->GetItem(1)->GetByName(u"n").SetNull();
    TTable s(u"songs");
    const auto q = DeleteFrom(s.Entity())
                       ->Where(s.F(u"id") ==
                               TQueryExpr(std::make_shared<TPropBatchParam>(TFieldKind::Int64, list, u"n")));
    const TTranslatedQuery t = Fmt().Translate(q, DefaultGenPolicy());
    EXPECT_EQ(U8(t.SQL), "delete from songs\r\nwhere id = ?\r\n");
    ASSERT_EQ(t.BatchParams.size(), 3u);
    EXPECT_EQ(BindingText(t.BatchParams[0][0]), "?1=7");
    EXPECT_EQ(BindingText(t.BatchParams[1][0]), "?1=null");
    // A value that was not set stays empty in the batch and is not turned into null.
    EXPECT_EQ(BindingText(t.BatchParams[2][0]), "?1=empty");

    // The kind decides how the property is read from each object, so an unknown kind is an error
    // even though the values themselves are there.
    const auto unknown =
        DeleteFrom(s.Entity())
            ->Where(s.F(u"id") ==
                    TQueryExpr(std::make_shared<TPropBatchParam>(TFieldKind::Unknown, list, u"n")));
    EXPECT_EQ(Raised<EQueryBuildException>([&] { (void)Fmt().Translate(unknown, DefaultGenPolicy()); }),
              "PrepareParams: unknown parameter value");
}

// A node no builder class makes: an array batch parameter that claims more runs than it holds.
class TShortBatchParam final : public TBatchParamExpr, public IBatchParamArrayExpr {
public:
    TShortBatchParam() : TBatchParamExpr(TQueryExprKind::BParamArray, TFieldKind::Int64, false) {}
    // Claims three runs while GetValues holds two.
    int32_t GetCount() const override { return 3; }
    TValue GetValues() const override {
        return TValue(TValue::TArray{TVariant(int64_t{1}), TVariant(int64_t{2})});
    }
};

TEST(SQLQueryFormatter, BatchRowsRefuseAnArrayShorterThanItsRuns) {
    TTable s(u"songs");
    const auto q =
        DeleteFrom(s.Entity())->Where(s.F(u"id") == TQueryExpr(std::make_shared<TShortBatchParam>()));
    // The array is checked against the promised number of runs, so the third run raises an error
    // and does not read past the end. The message is the one for lists of different lengths.
    EXPECT_EQ(Raised<EQueryBuildException>([&] { (void)Fmt().Translate(q, DefaultGenPolicy()); }),
              "PrepareParams: batch params have mismatched lengths");
}

// ---- Expressions ------------------------------------------------------------------------------

TEST(SQLQueryFormatter, OperandsGetParenthesesOnlyWhereBindingRequiresThem) {
    const TQueryExpr a = Ident(u"a"), b = Ident(u"b"), c = Ident(u"c"), d = Ident(u"d");
    // Parentheses appear where leaving them out would change the meaning: a - (b - c) keeps them,
    // (a - b) - c does not need them. SQLite has no xor operator, so it is written as the "or"
    // less the "and": for 6 and 3 that is 7 - 2 = 5. The space in "- -a" is needed because two
    // dashes together start an SQL comment. NoOp is written as null.
    const struct {
        TQueryExpr Expr;
        const char* SQL;
    } cases[] = {
        {a - (b - c), "a - (b - c)"},
        {(a - b) - c, "a - b - c"},
        {(a || b) && c, "(a or b) and c"},
        {!(a == b), "not a = b"},
        {-(a + b), "-(a + b)"},
        {a * (b + c), "a * (b + c)"},
        {(a + b) * c, "(a + b) * c"},
        {a.BitXor(b), "((a | b) - (a & b))"},
        {(a == b).BitXor(c), "(((a = b) | c) - ((a = b) & c))"},
        {a.Between(b == c, d), "a between (b = c) and d"},
        {a.IsIn({b, c}), "a in (b, c)"},
        {-(-a), "- -a"},
        {-TQueryExpr(-5), "- -5"},
        {a.IsNull(), "a is null"},
        {(a + b).IsNotNull(), "a + b is not null"},
        {a.IfNull(b), "coalesce(a, b)"},
        {a.NullIf(0), "nullif(a, 0)"},
        {NoOp().CastAsInteger(), "cast(null as integer)"},
        {NoOp().CastAsFloat(), "cast(null as real)"},
        {NoOp().CastAsDateTime(), "cast(null as text)"},
        {NoOp().CastAsBlob(), "cast(null as blob)"},
        {a.Lower(), "lower(a)"},
        {a.Replace(u"x", u"y"), "replace(a, 'x', 'y')"},
        {a.SubString(1, 2), "substr(a, 1, 2)"},
        {Max(a), "max(a)"},
        {TQueryExpr(NewQualifiedExpr(Ident(u"hist").Expr(), Ident(u"songs").Expr())), "hist.songs"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sql(c.Expr), c.SQL);
}

TEST(SQLQueryFormatter, InlineLiteralsAreWrittenAsSqlValues) {
    // 2.0 keeps its fraction so that SQLite reads a real and not an integer, which matters in a
    // division. A NUL cannot stand inside SQL text, so the string is split around it and joined
    // with char(0); the parentheses keep the joined parts together as one operand. The lengths 3
    // and 1 are passed because a string built from a bare pointer would end at the NUL.
    const struct {
        TQueryExpr Expr;
        std::string SQL;
    } cases[] = {
        {u"O'Brien", "'O''Brien'"},
        {true, "1"},
        {false, "0"},
        {2.0, "2.0"},
        {-2.5, "-2.5"},
        {1e300, "1e+300"},
        {int64_t{1} << 40, "1099511627776"},
        {uint8_t{200}, "200"},
        {TDateTime(45000.5), "45000.5"},
        {NoOp(), "null"},
        {std::u16string(u"a\0b", 3), "('a' || char(0) || 'b')"},
        {std::u16string(u"\0", 1), "(char(0))"},
        {TQueryExprs(std::vector<std::u16string>{u"x", u"y"}).Expr(), "'x', 'y'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sql(c.Expr), c.SQL);
    // A blob has no inline form here; it must be bound.
    EXPECT_EQ(Raised<EQueryBuildException>([] {
                  Sql(TBytes{1, 2});
              }),
              "TSQLQueryFormatter.GenExpr: cannot generate blob literal");
    // Empty is not the same as null: null has an SQL text, an unset value has none and is refused.
    EXPECT_EQ(Raised<EQueryBuildException>([] {
                  Sql(TQueryExpr(std::make_shared<TLiteralExpr>(TFieldKind::Integer, TDataValueState::Empty,
                                                                TValue(), TValueRank::Scalar, false)));
              }),
              "TSQLQueryFormatter.GenExpr: cannot generate empty literal value");
}

TEST(SQLQueryFormatter, ParamLiteralsBindEverythingButExplicitLiterals) {
    const TGenPolicy def = DefaultGenPolicy();
    // The same 5 is bound when it is an ordinary literal and written out when it is explicit.
    EXPECT_EQ(GenExpr(5, def).SQL, "?");
    EXPECT_THAT(GenExpr(5, def).Binds, ElementsAre("?1=5"));
    EXPECT_EQ(GenExpr(Explicit(TFieldKind::Integer, 5), def).SQL, "5");
    EXPECT_EQ(GenExpr(Explicit(TFieldKind::Boolean, true), def).SQL, "1");
    EXPECT_EQ(GenExpr(Explicit(TFieldKind::String, u"it's"), def).SQL, "'it''s'");
    // Non-finite floats have no SQL text: they are bound even when explicit.
    const double inf = std::numeric_limits<double>::infinity();
    // Checked by its text alone under a policy that binds nothing else, so the placeholder comes
    // from the value itself.
    EXPECT_EQ(GenExpr(Explicit(TFieldKind::Float, std::nan("")), Inline).SQL, "?");
    EXPECT_THAT(GenExpr(Explicit(TFieldKind::Float, -inf), Inline).Binds, ElementsAre("?1=-inf"));
    // One infinite value makes the entire list bound, including the 1.5 that could have been
    // written out.
    EXPECT_EQ(GenExpr(Ident(u"x").IsIn(TQueryExprs(std::vector<double>{1.5, inf})), Inline).SQL,
              "x in (?, ?)");
}

TEST(SQLQueryFormatter, ParametersWritePlaceholdersInWritingOrder) {
    const TQueryExpr x = Ident(u"x");
    const TGenPolicy def = DefaultGenPolicy();
    // Gives the parameter a name, which is then written after a colon in place of a question mark.
    const auto named = [](std::u16string_view Name, const TQueryExpr& Value) {
        return TQueryExpr(NewParamExpr(TFieldKind::Integer, As<ILiteralExpr>(Value), Name, false));
    };
    // Named parameters take no number: after ?1 come :p and the three :ids names, and the next
    // plain parameter is ?2. A named list gets one name per value, counted from 0. NoOp alone is
    // written as the word null, while Param(NoOp()) is bound as a null value and takes ?4.
    const TGenerated g = GenExpr(
        x == Param(1) && x == named(u"p", 2) && x.IsIn(named(u"ids", TQueryExprs(Range(1, 3)).Expr())) &&
            x.IsIn(Param(TParamValues(std::vector<int32_t>{8, 9}))) && x == NoOp() && x == Param(NoOp()),
        def);
    EXPECT_EQ(g.SQL,
              "x = ? and x = :p and x in (:ids0, :ids1, :ids2) and x in (?, ?) and x = null and x = ?");
    EXPECT_THAT(g.Binds,
                ElementsAre("?1=1", ":p=2", ":ids0=1", ":ids1=2", ":ids2=3", "?2=8", "?3=9", "?4=null"));
    // The name becomes part of the SQL text, so a blank in it would end the parameter early.
    EXPECT_EQ(Raised<EQueryBuildException>([&] { GenExpr(named(u"a b", 1), def); }),
              "TSQLQueryFormatter.GenExpr: parameter name must hold only letters, digits and \"_\"");
}

TEST(SQLQueryFormatter, LikePatternsEscapeConstantTextAndValues) {
    const TQueryExpr a = Ident(u"a");
    const TGenPolicy def = DefaultGenPolicy();
    // The percent sign from the value is escaped, the one from AnyText is not: the first matches
    // itself, the second matches any text. Constant patterns are written inline even under the
    // policy that binds literals.
    EXPECT_EQ(Sql(a.Like(LikePattern()->Value(u"50%")->AnyText()), def), R"(a like '50\%%' escape '\')");
    // The value's underscore and backslash are both escaped, then AnyChar(2) adds two plain
    // underscores.
    EXPECT_EQ(Sql(a.Like(LikePattern()->Value(u"a_b\\")->AnyChar(2)), def),
              R"(a like 'a\_b\\__' escape '\')");
    // The escape clause appears just where something had to be escaped. The quote is doubled as in
    // other string literals.
    EXPECT_EQ(Sql(a.Like(LikePattern()->Value(u"it's")->AnyText()), def), "a like 'it''s%'");
    EXPECT_EQ(Sql(a.Like(LikePattern()->AnyText())), "a like '%'");
    EXPECT_EQ(Sql(a.Like(LikePattern())), "a like ''");
    // The value is not known while the SQL is written, so SQLite has to escape it at run time. The
    // backslash must be replaced first: x% becomes x\%, whereas doubling backslashes last would
    // turn that into x\\% and free the percent sign again.
    const TGenerated g = GenExpr(a.NotLike(LikePattern()->AnyText()->Value(Param(u"x%"))->AnyText()), def);
    EXPECT_EQ(g.SQL,
              R"(a not like '%' || replace(replace(replace(?, '\', '\\'), '%', '\%'), '_', '\_') || '%')"
              R"( escape '\')");
    // The bound value is the raw one; the replace calls do the escaping.
    EXPECT_THAT(g.Binds, ElementsAre("?1=x%"));
    EXPECT_EQ(Sql(a.Like(LikePattern()->Value(Ident(u"b"))), def),
              R"(a like replace(replace(replace(b, '\', '\\'), '%', '\%'), '_', '\_') escape '\')");
}

TEST(SQLQueryFormatter, IdentifiersAreBareOnlyWhenPlainAndNoKeyword) {
    // Letters outside ASCII count as plain, so the accented name stays bare. A leading digit, a
    // blank, a dot, a dollar sign, an empty name or a keyword in either case brings quotes, and a
    // quote inside the name is doubled. An unquoted "a.b" would be read as column b of table a.
    const struct {
        std::u16string Name;
        std::string SQL;
    } cases[] = {
        {u"_x", "_x"},
        {u"x1", "x1"},
        {u"\u00E9t\u00E9", "\xC3\xA9t\xC3\xA9"},
        {u"2nd", "\"2nd\""},
        {u"a b", "\"a b\""},
        {u"a.b", "\"a.b\""},
        {u"a$", "\"a$\""},
        {u"", "\"\""},
        {u"my\"t", "\"my\"\"t\""},
        {u"order", "\"order\""},
        {u"Select", "\"Select\""},
        {u"CURRENT_TIMESTAMP", "\"CURRENT_TIMESTAMP\""},
        {u"songs", "songs"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sql(Ident(c.Name)), c.SQL);
    // Every keyword the engine knows is quoted.
    for (int i = 0; i < sqlite3_keyword_count(); ++i) {
        // SQLite returns a pointer into its own table without a closing NUL, so the text must be
        // cut with size.
        const char* name = nullptr;
        int size = 0;
        // The list comes from the linked SQLite, so a library with new keywords makes this loop
        // fail until IsSQLiteKeyword knows them.
        ASSERT_EQ(sqlite3_keyword_name(i, &name, &size), SQLITE_OK);
        EXPECT_TRUE(IsSQLiteKeyword(KTStr::FromUTF8(std::string_view(name, static_cast<size_t>(size)))))
            << std::string(name, static_cast<size_t>(size));
    }
    EXPECT_TRUE(IsSQLiteKeyword(u"without"));
    EXPECT_TRUE(IsSQLiteKeyword(u"ABORT"));
    EXPECT_FALSE(IsSQLiteKeyword(u"songs"));
    // Unlike a string value, an identifier has no form that could hold a NUL, so it is refused.
    // The length 4 carries the character past the string constructor.
    const std::string message = Raised<EQueryBuildException>([] { Sql(Ident(std::u16string(u"ab\0c", 4))); });
    EXPECT_EQ(message, "TSQLQueryFormatter.GenIdentText: identifier contains a NUL character");
}

TEST(SQLQueryFormatter, AliasesAreUniquePerStatementIgnoringCase) {
    TQueryWriter w(Inline);
    // A fresh GUID makes each call a different occurrence, even with the same prefix.
    const auto ref = [](std::u16string Prefix) {
        return std::make_shared<TEntityRefExpr>(NewGUID(), Prefix);
    };
    const auto s1 = ref(u"s"), s2 = ref(u"s"), s3 = ref(u"s"), upper = ref(u"S");
    // s1 comes twice and gets the alias s both times, since an alias belongs to the occurrence.
    // The upper-case S would clash with s in SQL, so it counts on from s, s1 and s2 and becomes
    // S3.
    for (const auto& r : {s1, s2, s3, s1, upper}) {
        Fmt().GenEntityAlias(w, *r);
        w.Wrt(u" ");
    }
    EXPECT_EQ(U8(w.GetText()), "s s1 s2 s S3 ");
}

TEST(SQLQueryFormatter, ExpressionTranslationDropsBindings) {
    // The overload for a bare expression returns text alone: the 1 is replaced by a placeholder
    // and its value is not handed back.
    EXPECT_EQ(U8(Fmt().Translate(Ident(u"x") == 1, DefaultGenPolicy())), "x = ?");
    EXPECT_EQ(U8(Fmt().Translate(NewIdentExpr(u"x"), Inline)), "x");
}

// ---- IN tests and range collapsing ------------------------------------------------------------

TEST(SQLQueryFormatter, ShortListsCollapseIntoSimplePredicates) {
    const TQueryExpr x = Ident(u"x");
    // Literals stay inline here, so the comparisons show the values themselves.
    const TGenPolicy collapse = Policy({TGenOption::CollapseFilters});
    const TQueryExprs none(std::vector<int32_t>{}), seven(std::vector<int32_t>{7});
    // Nothing is in an empty list, so the test becomes a constant: false for "in", true for "not
    // in".
    EXPECT_EQ(Sql(x.IsIn(none), collapse), "0=1");
    EXPECT_EQ(Sql(x.NotIn(none), collapse), "1=1");
    EXPECT_EQ(Sql(x.IsIn(seven), collapse), "x = 7");
    EXPECT_EQ(Sql(x.NotIn(seven), collapse), "x <> 7");
    // A single item may be an expression as well as a value, and the left side need not be a plain
    // column, as the case after this one shows.
    EXPECT_EQ(Sql(x.IsIn({Ident(u"y")}), collapse), "x = y");
    EXPECT_EQ(Sql((x + 1).NotIn(seven), collapse), "x + 1 <> 7");
    EXPECT_THAT(GenExpr(x.IsIn(seven), DefaultGenPolicy()).Binds, ElementsAre("?1=7"));
    // Without CollapseFilters the empty list is written as it is, which SQLite accepts.
    const TGenerated plain = GenExpr(x.IsIn(none), Policy({TGenOption::ParamLiterals}));
    EXPECT_EQ(plain.SQL, "x in ()");
    EXPECT_TRUE(plain.Binds.empty());
    // A padded empty list has no value to repeat: it stays empty.
    EXPECT_EQ(Sql(x.IsIn(none), Policy({TGenOption::PadLists, TGenOption::ParamLiterals})), "x in ()");
}

TEST(SQLQueryFormatter, PaddedListsRepeatTheLastValue) {
    const TGenPolicy pad = Policy({TGenOption::PadLists, TGenOption::ParamLiterals});
    // Five values are padded to eight. Repeating the last one does not change what "in" matches,
    // and lists of slightly different lengths end up with the same SQL text.
    const TGenerated g = GenExpr(Ident(u"x").IsIn(TQueryExprs(Range(1, 5))), pad);
    EXPECT_EQ(g.SQL, "x in (" + Marks(8) + ")");
    EXPECT_THAT(g.Binds, ElementsAre("?1=1", "?2=2", "?3=3", "?4=4", "?5=5", "?6=5", "?7=5", "?8=5"));
    // Padding works for a named list too: three values become four, and the added one gets the
    // next name.
    const auto ids = NewParamExpr(TFieldKind::Integer, TQueryExprs(Range(1, 3)).Expr(), u"ids", false);
    EXPECT_EQ(Sql(Ident(u"x").IsIn(TQueryExpr(ids)), pad), "x in (:ids0, :ids1, :ids2, :ids3)");
}

TEST(SQLQueryFormatter, LongIntegerListsBecomeRanges) {
    TTable s(u"songs");
    const TQueryExpr x = Ident(u"x");
    const TGenPolicy def = DefaultGenPolicy();
    // Up to 999 parameters and 64 ranges, with lists of three values already long enough for
    // ranges, so short examples are enough.
    const TGenPolicy eager =
        Policy({TGenOption::CollapseFilters, TGenOption::ParamLiterals, TGenOption::CollapseFilterRanges},
               999, 64, 3);
    // Sorted and without the repeated 3 this is 1, 2, 3, 5, 9, 10, 11, 12, 20. It has two runs, 1
    // to 3 and 9 to 12, and leaves 5 and 20 as singles.
    const TQueryExprs example(std::vector<int32_t>{5, 1, 2, 3, 9, 10, 11, 12, 20, 3});
    // Range bounds are written into the text, so a hundred values can cost no parameter; the
    // leftover singles are still bound. For "not in" the parts are joined with "and", since a
    // value must miss them all. When one range is allowed, 10 to 12 go back to the list. Repeats
    // do not spoil a run: 1, 2, 3, 3 is one range. If no run is found, as in 3, 3, 1, the list
    // keeps its order and its repeats.
    const struct {
        TQueryExpr Expr;
        TGenPolicy P;
        std::string SQL;
        std::vector<std::string> Binds;
    } cases[] = {
        {x.IsIn(TQueryExprs(Range(1, 100))), def, "(x between 1 and 100)", {}},
        {s.F(u"id").NotIn(TQueryExprs(std::vector<int64_t>{4, 3, 2, 1})),
         eager,
         "(s.id not between 1 and 4)",
         {}},
        {x.IsIn(example),
         eager,
         "((x between 1 and 3) or (x between 9 and 12) or x in (?, ?))",
         {"?1=5", "?2=20"}},
        {x.NotIn(example),
         eager,
         "((x not between 1 and 3) and (x not between 9 and 12) and x not in (?, ?))",
         {"?1=5", "?2=20"}},
        {x.IsIn(TQueryExprs(std::vector<int32_t>{1, 2, 3, 4, 10, 11, 12})),
         Policy({TGenOption::ParamLiterals, TGenOption::CollapseFilterRanges}, 999, 1, 3),
         "((x between 1 and 4) or x in (?, ?, ?))",
         {"?1=10", "?2=11", "?3=12"}},
        // The parameter budget alone triggers collapsing: 20 less a margin of 5.
        {x.IsIn(TQueryExprs(Range(1, 16))),
         Policy({TGenOption::ParamLiterals, TGenOption::CollapseFilterRanges}, 20, 4, 0),
         "(x between 1 and 16)",
         {}},
        // Values of a list parameter stay bound even without ParamLiterals.
        {x.IsIn(Param(TParamValues(std::vector<int32_t>{1, 2, 3, 7}))),
         Policy({TGenOption::CollapseFilters, TGenOption::CollapseFilterRanges}, 999, 64, 3),
         "((x between 1 and 3) or x in (?))",
         {"?1=7"}},
        {x.IsIn(TQueryExprs(std::vector<int32_t>{1, 2, 3, 3})), eager, "(x between 1 and 3)", {}},
        {x.IsIn(TQueryExprs(std::vector<int32_t>{3, 3, 1})),
         eager,
         "x in (?, ?, ?)",
         {"?1=3", "?2=3", "?3=1"}},
    };
    for (const auto& c : cases) {
        // Text and bindings are checked together, because a value written into a range must no
        // longer be bound.
        const TGenerated g = GenExpr(c.Expr, c.P);
        EXPECT_EQ(g.SQL, c.SQL);
        EXPECT_EQ(g.Binds, c.Binds) << c.SQL;
    }
}

TEST(SQLQueryFormatter, ListsThatDoNotQualifyStayPlain) {
    const TQueryExpr x = Ident(u"x");
    const TGenPolicy def = DefaultGenPolicy();
    // One value short of the default threshold of 64, although the numbers form a single run.
    EXPECT_EQ(Sql(x.IsIn(TQueryExprs(Range(1, 63))), def), "x in (" + Marks(63) + ")");
    // Long enough, but text has no ranges to collapse.
    std::vector<std::u16string> texts(100, u"t");
    EXPECT_EQ(Sql(x.IsIn(TQueryExprs(texts)), def), "x in (" + Marks(100) + ")");
    // The range form would repeat the left side for each range, and here that side is a function
    // call and not a column.
    EXPECT_EQ(Sql(x.Lower().IsIn(TQueryExprs(Range(1, 100))), def), "lower(x) in (" + Marks(100) + ")");
    // A named list keeps its numbered names, which a range would remove from the statement.
    const auto named = NewParamExpr(TFieldKind::Integer, TQueryExprs(Range(0, 99)).Expr(), u"ids", false);
    EXPECT_THAT(Sql(x.IsIn(TQueryExpr(named)), def), HasSubstr("x in (:ids0, :ids1, "));
    // The policy without options does not ask for ranges, so a hundred values are written out.
    EXPECT_EQ(Sql(x.IsIn(TQueryExprs(Range(1, 100))), Inline),
              "x in (" + Sql(TQueryExprs(Range(1, 100)).Expr()) + ")");
}

TEST(SQLQueryFormatter, CollapseIntRunsSplitsRangesAndSingles) {
    constexpr int64_t max = std::numeric_limits<int64_t>::max();
    constexpr int64_t min = std::numeric_limits<int64_t>::min();
    // A run needs at least three neighbouring values here, so 1, 2, 4, 5 gives none and both
    // outputs stay empty. With room for one range, 7 to 9 are returned as singles. The last two
    // cases end a run at the largest and smallest 64-bit value, where testing for the next
    // neighbour by adding or subtracting one would overflow.
    const struct {
        std::vector<int64_t> Values;
        int32_t MaxRanges;
        bool Result;
        std::vector<TIntRun> Runs;
        std::vector<int64_t> Singles;
    } cases[] = {
        {{}, 8, false, {}, {}},
        {{1, 2}, 8, false, {}, {}},
        {{1, 2, 4, 5}, 8, false, {}, {}},
        {{5, 1, 2, 3, 9, 10, 11, 12, 20, 3}, 8, true, {{1, 3}, {9, 12}}, {5, 20}},
        {{1, 2, 3, 7, 8, 9}, 1, true, {{1, 3}}, {7, 8, 9}},
        {{max, max - 1, max - 2, 0}, 8, true, {{max - 2, max}}, {0}},
        {{min + 2, min, min + 1}, 8, true, {{min, min + 2}}, {}},
    };
    // Taken by copy, so a call that reorders Values cannot change the table of cases.
    for (auto c : cases) {
        // Both outputs start with stale content. They must be replaced even when the call returns
        // false, or an old range would find its way into the next statement.
        std::vector<TIntRun> runs{{9, 9}};
        std::vector<int64_t> singles{9};
        // The second argument is the shortest run that counts, the third the number of ranges
        // allowed.
        EXPECT_EQ(TSQLQueryFormatter::CollapseIntRuns(c.Values, 3, c.MaxRanges, runs, singles), c.Result);
        EXPECT_EQ(runs, c.Runs);
        EXPECT_EQ(singles, c.Singles);
    }
}

// ---- Query writer -----------------------------------------------------------------------------

TEST(QueryWriter, StartsEmptyWithAliasesOnAndTheGivenPolicy) {
    const TQueryWriter w(Policy({TGenOption::PadLists}, 7, 3, 2));
    // Aliases are on until a statement turns them off, as the update and delete texts above show
    // by leaving them out.
    EXPECT_TRUE(w.GetUseEntityAliases());
    EXPECT_TRUE(w.GetRefToAlias()->GetIsEmpty());
    EXPECT_EQ(w.GetOptions().Mask(), 2u);
    EXPECT_EQ(w.GetPolicy().MaxParams, 7);
    EXPECT_EQ(w.GetPolicy().MaxRanges, 3);
    EXPECT_EQ(w.GetPolicy().RangeThreshold, 2);
    EXPECT_EQ(U8(w.GetText()), "");
}

TEST(QueryWriter, IndentationAppliesFromTheNextLine) {
    TQueryWriter w(Inline);
    // The first Outdent is at the left edge already and has no effect. Indent and the later
    // Outdent change nothing on the current line; the new depth shows after the next WLn, so x and
    // y are indented and "from t" is not.
    w.Outdent().Wrt(u"select").Indent().WLn().Wrt(u"x,").WLn().Wrt(u"y").Outdent().WLn().Wrt(u"from t");
    EXPECT_EQ(U8(w.GetText()), "select\r\n\tx,\r\n\ty\r\nfrom t");
}

TEST(QueryWriter, PositionsFollowWritingOrderAndBatchPlaceholdersComeLast) {
    TQueryWriter w(Policy({TGenOption::ParamLiterals}));
    // The two single values take ?1 and ?2, the list ?3 and ?4. The batch parameter is written
    // last, so its position is 5 in both runs.
    Fmt().GenExpr(w, (Ident(u"a") == 1 && Ident(u"b") == 2 && Ident(u"c").IsIn(TQueryExprs(Range(3, 4))) &&
                      Ident(u"d") == BatchParam(std::vector<int32_t>{1, 2}))
                         .Expr());
    // Turns the collected batch parameter into one row per run, so it must come before TakeResult.
    w.PrepareParams();
    const TTranslatedQuery result = w.TakeResult();
    std::vector<int32_t> positions;
    for (const TParamBinding& b : result.Params)
        positions.push_back(b.Position);
    EXPECT_THAT(positions, ElementsAre(1, 2, 3, 4));
    // One column for one batch parameter, and two rows for its two values.
    ASSERT_EQ(result.BatchParams.ColumnCount(), 1u);
    EXPECT_EQ(result.BatchParams.Column(0).Position, 5);
    EXPECT_EQ(result.BatchParams.size(), 2u);
}

TEST(QueryWriter, ANameDefinedTwiceMustKeepItsKindStateAndValue) {
    const auto param = [](std::u16string_view Name, TFieldKind Kind, const TQueryExpr& Value) {
        return TQueryExpr(NewParamExpr(Kind, As<ILiteralExpr>(Value), Name, false));
    };
    const TQueryExpr x = Ident(u"x");
    const TGenPolicy def = DefaultGenPolicy();
    // The names differ in case but agree in kind and value, so both are accepted. Both bindings
    // are kept, since SQLite treats :p and :P as separate parameters.
    const TGenerated same = GenExpr(x == param(u"p", TFieldKind::String, u"secret") ||
                                        x == param(u"P", TFieldKind::String, u"secret"),
                                    def);
    EXPECT_THAT(same.Binds, ElementsAre(":p=secret", ":P=secret"));
    const std::string value = Raised<EQueryBuildException>([&] {
        GenExpr(x == param(u"p", TFieldKind::String, u"secret") ||
                    x == param(u"P", TFieldKind::String, u"other"),
                def);
    });
    EXPECT_EQ(value, "AddParam: named parameter \":P\" defined with conflicting value");
    // Values may be private, so the message names the parameter but not what it holds.
    EXPECT_THAT(value, Not(HasSubstr("secret")));
    // The kinds are compared as well as the numbers: 1 as Integer and 1 as Int64 do not agree.
    EXPECT_EQ(Raised<EQueryBuildException>([&] {
                  GenExpr(x == param(u"p", TFieldKind::Integer, 1) || x == param(u"p", TFieldKind::Int64, 1),
                          def);
              }),
              "AddParam: named parameter \":p\" defined with conflicting type or state");
    // A set value and a null under one name conflict by state, although their kind is the same.
    EXPECT_EQ(Raised<EQueryBuildException>([&] {
                  GenExpr(x == param(u"p", TFieldKind::Integer, 1) ||
                              x == param(u"p", TFieldKind::Integer, NoOp()),
                          def);
              }),
              "AddParam: named parameter \":p\" defined with conflicting type or state");
    // Blobs are compared by content. Both print as "bytes(2)", so a comparison of that text would
    // miss the difference between {1, 2} and {1, 3}.
    const TQueryExpr blob1 = param(u"b", TFieldKind::Blob, TBytes{1, 2});
    EXPECT_THAT(GenExpr(x == blob1 || x == param(u"b", TFieldKind::Blob, TBytes{1, 2}), def).Binds,
                ElementsAre(":b=bytes(2)", ":b=bytes(2)"));
    EXPECT_THROW(GenExpr(x == blob1 || x == param(u"b", TFieldKind::Blob, TBytes{1, 3}), def),
                 EQueryBuildException);
}

// A reference to a named parameter: no builder class makes one.
class TParamRef final : public TBaseExpr, public IParamNameExpr {
public:
    // Carries a name and no value, so a definition elsewhere in the statement has to supply one.
    explicit TParamRef(std::u16string Name)
        : TBaseExpr(TQueryExprKind::ParamName, TPrecedence::Term, false), FName(std::move(Name)) {}
    std::u16string GetParamName() const override { return FName; }

private:
    std::u16string FName;
};

TEST(QueryWriter, ParameterReferencesMayPrecedeTheirDefinition) {
    TTable s(u"songs");
    // Spelled differently from the definition below on purpose: a reference finds its definition
    // regardless of case, yet is written with its own spelling.
    const TQueryExpr ref = TQueryExpr(std::make_shared<TParamRef>(u"X"));
    const TQueryExpr def =
        TQueryExpr(NewParamExpr(TFieldKind::Integer, As<ILiteralExpr>(TQueryExpr(4)), u"x", false));
    const TTranslatedQuery t = Fmt().Translate(
        SelectFrom(s.Entity())->Where(s.F(u"id") == ref || s.F(u"year") == def), DefaultGenPolicy());
    EXPECT_EQ(U8(t.SQL), "select *\r\nfrom songs as s\r\nwhere s.id = :X or s.year = :x\r\n");
    // The reference adds no binding of its own; the definition supplies the single one.
    EXPECT_THAT(BindingTexts(t.Params), ElementsAre(":x=4"));
    // A missing definition is reported when the parameters are prepared, after the whole statement
    // is written. It could not be judged earlier, because the definition may still follow.
    EXPECT_EQ(Raised<EQueryBuildException>([&] {
                  (void)Fmt().Translate(SelectFrom(s.Entity())->Where(s.F(u"id") == ref), DefaultGenPolicy());
              }),
              "PrepareParams: named parameter \":X\" referenced but not defined");
}

TEST(QueryWriter, TheParameterLimitKeepsAMargin) {
    const TQueryWriter w(DefaultGenPolicy());
    // The budget is the limit of 999 less a margin of 64, so 935 still fits and 936 does not. It
    // guides the choice of ranges, while the hard limit is checked separately below.
    EXPECT_FALSE(w.ExceedsParamBudget(935));
    EXPECT_TRUE(w.ExceedsParamBudget(936));
    // The threshold itself counts as long enough.
    EXPECT_TRUE(w.WantsRangeCollapse(64));
    EXPECT_FALSE(w.WantsRangeCollapse(63));
    // A maximum of 0 switches the check off, however large the count.
    EXPECT_FALSE(TQueryWriter(Inline).ExceedsParamBudget(1 << 30));

    TTable s(u"songs");
    const auto select = [&](int32_t Count) {
        // Text values cannot become ranges, so each one needs its own parameter and the count
        // stays exact.
        std::vector<std::u16string> values(static_cast<size_t>(Count), u"v");
        return SelectFrom(s.Entity())->Where(s.F(u"title").IsIn(TQueryExprs(values)));
    };
    // The hard limit has no margin: 999 passes although it is over the budget, and 1000 is
    // refused.
    EXPECT_EQ(Fmt().Translate(select(999), DefaultGenPolicy()).Params.size(), 999u);
    const std::string message =
        Raised<EQueryBuildException>([&] { (void)Fmt().Translate(select(1000), DefaultGenPolicy()); });
    EXPECT_EQ(message,
              "PrepareParams: query binds 1000 parameters but the dialect allows 999 - shorten the value "
              "list or split the query");
}

TEST(QueryWriter, PrerequisitesAreNamedBySequenceAndIndex) {
    TGenPolicy policy = Inline;
    // The sequence number becomes the middle part of each table name, and the index after it
    // starts at 0 for each writer.
    policy.PrereqSeq = 12;
    TQueryWriter w(policy);
    const TValue values(TValue::TArray{TValue(TVariant(int32_t{1}))});
    // The call returns the name to use in the SQL. Asking twice with equal values gives two
    // tables; they are not merged.
    EXPECT_EQ(U8(w.AddPrereq(u"kt_inlist_", u"v", TFieldKind::Integer, values)), "kt_inlist_12_0");
    EXPECT_EQ(U8(w.AddPrereq(u"kt_inlist_", u"v", TFieldKind::Integer, values)), "kt_inlist_12_1");
    // The requests leave the writer together with the SQL, in the order in which they were added.
    const std::vector<TQueryPrereq> prereqs = w.TakeResult().Prereqs;
    ASSERT_EQ(prereqs.size(), 2u);
    EXPECT_EQ(U8(prereqs[1].TableName), "kt_inlist_12_1");
    EXPECT_EQ(U8(prereqs[1].Column), "v");
    EXPECT_EQ(prereqs[1].Values, values);
}

} // namespace
