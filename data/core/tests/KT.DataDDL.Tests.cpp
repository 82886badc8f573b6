/*
 * Checks how DDL text is compared. The first tests normalize SQL, lowering case, folding blanks
 * and dropping comments outside quotes; SameSQL shows the same tolerance. Statement equality then
 * adds kind and name to the text, and schema equality treats statements as a collection in which
 * order is free but repeats count. The last tests cover table lookup by name and the mapping from
 * declared column types to field kinds.
 */
#include "data/core/KT.DataDDL.h"

#include "base/core/KT.Utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(NormalizeSQL, Cases) {
    struct TCase {
        std::u16string_view Text;
        std::u16string_view Expected;
    };
    const TCase cases[] = {
        {u"CREATE  TABLE\tSongs\r\n(Id INTEGER)", u"create table songs (id integer)"},
        {u"  /* lead */ a  -- trail", u"a"},
        {u"a/*x*/b", u"a b"},
        {u"a--x\rB", u"a b"},
        {u"a /* never closed", u"a"},
        {u"/*/ b", u""}, // the closing pair is searched after the opening one
        {u"x = 'It''s  Here'  AND Y", u"x = 'It''s  Here' and y"},
        {u"\"My \"\"Col\"\"\"  X", u"\"My \"\"Col\"\"\" x"},
        {u"[My Col]]Z", u"[My Col]]z"}, // brackets do not double
        {u"'open  Quote", u"'open  Quote"},
        {u"a\u00A0\u2028B", u"a b"},
        {u"\u00C4\u0391", u"\u00E4\u03B1"},
        {u"", u""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(NormalizeSQL(c.Text), c.Expected) << KTStr::ToUTF8(c.Text);
}

TEST(SameSQL, IgnoresCaseBlanksAndCommentsOutsideQuotes) {
    EXPECT_TRUE(SameSQL(u"CREATE TABLE Songs (Id integer, Title text)",
                        u"create   table songs\n(id INTEGER,  title TEXT) -- added in 2.0"));
    EXPECT_FALSE(SameSQL(u"select 'a  b'", u"select 'a b'"));
    EXPECT_FALSE(SameSQL(u"select [Name]", u"select [name]"));
    EXPECT_TRUE(SameSQL(u"SELECT [Name]", u"select [Name]"));
    // Runs of blanks fold to one space but are not removed, so "t (a)" and "t(a)" stay different
    // although SQL reads them alike.
    EXPECT_FALSE(SameSQL(u"create table t (a)", u"create table t(a)"));
}

TDDLStatement Stmt(TDDLKind Kind, std::u16string_view Name, std::u16string_view Def,
                   std::vector<TDDLField> Fields = {}) {
    TDDLStatement statement;
    statement.Init(Kind, Name, Def, std::move(Fields));
    return statement;
}

TEST(DDLStatement, EqualityByKindNameAndText) {
    TDDLField id;
    id.Init(u"Id", TFieldKind::Int64, u"integer");
    const auto table = Stmt(TDDLKind::Entity, u"Songs", u"CREATE TABLE Songs (Id integer)", {id});

    EXPECT_TRUE(table == Stmt(TDDLKind::Entity, u"songs", u"create table songs  (id INTEGER)"));
    // Reusing table.Def leaves kind or name as the sole difference in these two lines.
    EXPECT_TRUE(table != Stmt(TDDLKind::Index, u"Songs", table.Def));
    EXPECT_TRUE(table != Stmt(TDDLKind::Entity, u"Songs2", table.Def));
    EXPECT_TRUE(table != Stmt(TDDLKind::Entity, u"Songs", u"CREATE TABLE Songs (Id int)"));

    EXPECT_TRUE(table.HasField(u"ID"));
    EXPECT_FALSE(table.HasField(u"Title"));
    EXPECT_EQ(table.Fields[0].NativeType, u"integer");
}

TEST(DbDDL, EqualityPairsEachStatementOnce) {
    const auto x = Stmt(TDDLKind::Entity, u"x", u"create table x (a)");
    const auto y = Stmt(TDDLKind::Index, u"y", u"create index y on x (a)");
    const auto schema = [](std::vector<TDDLStatement> Statements) { return TDbDDL{std::move(Statements)}; };

    EXPECT_TRUE(schema({x, y}) == schema({y, x}));
    // Both directions matter: looking up each left statement on the right would find x twice in
    // {x, y} and accept {x, x}. A match therefore has to use up its partner.
    EXPECT_FALSE(schema({x, x}) == schema({x, y}));
    EXPECT_FALSE(schema({x, y}) == schema({x, x}));
    EXPECT_TRUE(schema({x}) != schema({x, y}));
    EXPECT_TRUE(schema({}) == schema({}));
}

TEST(DbDDL, FindEntityFindsTablesOnly) {
    TDbDDL schema;
    schema.Statements = {Stmt(TDDLKind::Index, u"Songs", u"create index Songs on t (a)"),
                         Stmt(TDDLKind::Entity, u"SONGS", u"create table SONGS (a)"),
                         Stmt(TDDLKind::Entity, u"songs", u"create table songs (b)"),
                         Stmt(TDDLKind::Index, u"ix_title", u"create index ix_title on songs (b)"),
                         Stmt(TDDLKind::Trigger, u"onlyTrigger", u"create trigger onlyTrigger ...")};
    TDDLStatement found = Stmt(TDDLKind::Index, u"stale", u"stale");
    ASSERT_TRUE(schema.FindEntity(u"songs", found));
    // The index named Songs is passed over, and of the two tables that match without regard to
    // case the first in the list wins.
    EXPECT_EQ(found.Def, u"create table SONGS (a)");

    EXPECT_FALSE(schema.FindEntity(u"IX_TITLE", found));
    EXPECT_FALSE(schema.FindEntity(u"onlyTrigger", found));
    // The earlier successful search left the SONGS table in found, so empty texts show that a
    // failed search resets it.
    EXPECT_TRUE(found.Name.empty());
    EXPECT_TRUE(found.Def.empty());
}

TEST(FieldKindOfDeclaredType, WholeTypesAfterUpperCasing) {
    // The whole text must match after upper-casing, so "INTEGER NOT" and "INT" fall to String.
    // INTEGER gives Int64 while Int32 gives Integer.
    const std::pair<std::u16string_view, TFieldKind> cases[] = {
        {u"int8", TFieldKind::Byte},          {u"BYTE", TFieldKind::Byte},
        {u"Int32", TFieldKind::Integer},      {u"INTEGER", TFieldKind::Int64},
        {u"datetime", TFieldKind::Int64},     {u"DOUBLE", TFieldKind::Float},
        {u"boolean", TFieldKind::Boolean},    {u"png", TFieldKind::Blob},
        {u"INT64A", TFieldKind::Blob},        {u"INT", TFieldKind::String},
        {u"REAL", TFieldKind::String},        {u"", TFieldKind::String},
        {u"INTEGER NOT", TFieldKind::String}, {u"Int64", TFieldKind::Int64},
        {u"img", TFieldKind::Blob},           {u"INT32A", TFieldKind::Blob},
        {u"rtf", TFieldKind::String}};
    for (const auto& [declared, kind] : cases)
        EXPECT_EQ(FieldKindOfDeclaredType(declared), kind) << KTStr::ToUTF8(declared);
}

} // namespace
