// Prepared statements kept for queries that come again with other bound values.
#include "data/sqlite/tests/KT.SQLiteTestSupport.h"

#include "base/core/KT.Utf8.h"

namespace {

std::u16string TitleOf(TSQLiteConnection& Conn, TSongsModel& Songs, int64_t Id) {
    const auto rows =
        Conn.Fetch(SelectFrom(Songs.Entity())->Select(Songs.Title())->Where(Songs.Id() == Param(Id)));
    if (rows.size() != 1)
        return u"<" + KTStr::FromUTF8(std::to_string(rows.size())) + u" rows>";
    std::u16string text;
    rows[0].GetValuePtr(0)->GetAsString(text);
    return text;
}

} // namespace

class SQLiteStatementCache : public TSQLiteTest {};

TEST_F(SQLiteStatementCache, AQueryRunAgainWithOtherValuesReusesItsStatement) {
    auto conn = OpenSongs("c.db", 3);
    EXPECT_EQ(TitleOf(*conn, Songs, 1), u"song 1");
    const size_t kept = conn->CachedStatementCount();
    EXPECT_GE(kept, 1u);
    EXPECT_EQ(TitleOf(*conn, Songs, 3), u"song 3");
    EXPECT_EQ(TitleOf(*conn, Songs, 9), u"<0 rows>");
    EXPECT_EQ(conn->CachedStatementCount(), kept);

    // Writes too: the text parameter of one run is not the next run's.
    for (const char16_t* title : {u"a long title that is bound by reference", u"b"})
        conn->ExecCount(InsertInto(Songs.Entity())->Value(Songs.Title(), Param(std::u16string(title))));
    EXPECT_EQ(TitleOf(*conn, Songs, 4), u"a long title that is bound by reference");
    EXPECT_EQ(TitleOf(*conn, Songs, 5), u"b");
}

TEST_F(SQLiteStatementCache, ASchemaStatementEmptiesTheCacheAndChangesAreSeen) {
    auto conn = OpenSongs("s.db", 1);
    EXPECT_EQ(conn->Fetch(RawRead(u"select * from songs")).at(0).Fields()->size(), 4u);
    EXPECT_GE(conn->CachedStatementCount(), 1u);
    conn->ExecCount(RawWrite(u"alter table songs add column extra text"));
    EXPECT_EQ(conn->CachedStatementCount(), 0u);
    EXPECT_EQ(conn->Fetch(RawRead(u"select * from songs")).at(0).Fields()->size(), 5u);
}

TEST_F(SQLiteStatementCache, TheCacheIsBounded) {
    auto conn = OpenSongs("b.db", 1);
    for (int i = 0; i < 200; ++i)
        conn->Fetch(RawRead(u"select " + KTStr::FromUTF8(std::to_string(i)) + u" from songs"));
    EXPECT_LE(conn->CachedStatementCount(), 64u);
    // A failing statement is not kept.
    const size_t kept = conn->CachedStatementCount();
    EXPECT_THROW(conn->Fetch(RawRead(u"select * from missing")), EKTException);
    EXPECT_EQ(conn->CachedStatementCount(), kept);
}

// A kept statement keeps its row shape only while SQLite runs the program it was prepared with:
// a schema changed by another connection makes it read the new columns.
TEST_F(SQLiteStatementCache, ASchemaChangedElsewhereGivesTheNewRowShape) {
    auto conn = OpenSongs("o.db", 1);
    auto other = Open(ConfigOf("o.db"));
    EXPECT_EQ(conn->Fetch(RawRead(u"select * from songs")).at(0).Fields()->size(), 4u);
    EXPECT_EQ(conn->Fetch(RawRead(u"select * from songs")).at(0).Fields()->size(), 4u);
    other->ExecCount(RawWrite(u"alter table songs add column extra text default 'x'"));
    const auto rows = conn->Fetch(RawRead(u"select * from songs"));
    ASSERT_EQ(rows.at(0).Fields()->size(), 5u);
    std::u16string extra;
    rows[0].GetValuePtr(4)->GetAsString(extra);
    EXPECT_EQ(extra, u"x");
}
