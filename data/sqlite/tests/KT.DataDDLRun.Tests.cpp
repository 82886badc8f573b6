/*
 * Runs small schemas through RunDDL on a real database and counts catalog entries and rows
 * afterwards. The statements must take effect in list order, and a failure must end the run
 * without undoing the earlier ones.
 */
#include "data/sqlite/tests/KT.SQLiteTestSupport.h"

#include "data/core/KT.DataContext.h"
#include "data/schema/KT.DataDDLRun.h"

namespace {

// Gives every statement the same kind and no name, even an index or an insert, so these tests rest
// on the text alone.
TDbDDL SchemaOf(std::initializer_list<std::u16string_view> Texts) {
    TDbDDL schema;
    for (std::u16string_view text : Texts)
        schema.Statements.emplace_back().Init(TDDLKind::Entity, u"", text, {});
    return schema;
}

class DataDDLRun : public TSQLiteTest {
protected:
    std::shared_ptr<IDataSource> SourceOf(const std::string& Name) {
        return NewDataSource(NewDataContext(TSQLiteAdapter::GetInstance(), ConfigOf(Name)));
    }
    // -1 stands for a missing value and cannot be mistaken for a count.
    static int64_t Value(IDataSource& Source, std::u16string_view SQL) {
        return Source.FetchValue(RawRead(SQL)).AsInt64Or(-1);
    }
};

} // namespace

TEST_F(DataDDLRun, RunsTheStatementsInOrder) {
    auto source = SourceOf("order.db");
    RunDDL(source,
           SchemaOf({u"create table a (x text)", u"create index a_x on a (x)",
                     u"create table b (y integer references a (rowid))", u"insert into a values ('one')"}));
    EXPECT_EQ(Value(*source, u"select count(*) from sqlite_master where name in ('a', 'a_x', 'b')"), 3);
    EXPECT_EQ(Value(*source, u"select count(*) from a"), 1);
}

TEST_F(DataDDLRun, StopsAtTheFirstFailingStatement) {
    auto source = SourceOf("failing.db");
    // The second statement repeats the name a and fails, so the third must not be reached.
    EXPECT_THROW(RunDDL(source, SchemaOf({u"create table a (x text)", u"create table a (y text)",
                                          u"create table c (z text)"})),
                 ESQLiteException);
    // No transaction of its own: what ran before the failure stays.
    EXPECT_EQ(Value(*source, u"select count(*) from sqlite_master where name = 'a'"), 1);
    EXPECT_EQ(Value(*source, u"select count(*) from sqlite_master where name = 'c'"), 0);
}
