// Text written into statements on a real database: a lone UTF-16 surrogate must not break out of
// its quotes (SQLite's UTF-16 decoder pairs it with the unit after it), and a query runs as exactly
// one statement.
#include "data/sqlite/tests/KT.SQLiteTestSupport.h"

#include <cstdio>

namespace {

// Lone surrogates, high and low, at the start, in the middle, at the end and before a quote,
// and the texts that broke out of LIKE text and literals.
std::vector<std::u16string> HostileTexts() {
    std::vector<std::u16string> texts;
    for (const char16_t lone : {u'\xD800', u'\xDBFF', u'\xDC00', u'\xDFFF'}) {
        const std::u16string s(1, lone);
        for (const std::u16string& text : {s + u"ab", u"a" + s + u"b", u"ab" + s, u"a" + s + u"'b", s + u"'",
                                           u"a" + s + u"\"b", s + u"\"", u"x" + s + u"' or 1=1 --"})
            texts.push_back(text);
    }
    texts.push_back(u"\xDC00\xD800"); // a low before a high is no pair
    texts.push_back(u"\xD800' or 1=1 --");
    texts.push_back(u"\xDBFF'; drop table songs; --");
    texts.push_back(u"\xDBFF\"; drop table songs; --");
    return texts;
}

std::string Printable(std::u16string_view Text) {
    std::string result;
    for (char16_t c : Text) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
        result += c < 0x80 ? std::string(1, static_cast<char>(c)) : std::string(escaped);
    }
    return result;
}

TQueryExpr ExplicitText(const std::u16string& Text) {
    return TQueryExpr(NewExplicitLiteralExpr(TFieldKind::String, TValue(TVariant(Text)), TValueRank::Scalar));
}

class SQLiteTextSafety : public TSQLiteTest {
protected:
    void SetUp() override {
        TSQLiteTest::SetUp();
        Conn = OpenSongs("safety.db", 3);
    }
    // The table is still there with its three rows, untouched.
    void ExpectUntouched(const std::u16string& Text) {
        ASSERT_EQ(Conn->QueryText(u"select count(*) from sqlite_master where name = 'songs'"), u"1")
            << Printable(Text);
        EXPECT_EQ(Conn->QueryText(u"select group_concat(title) from songs"), u"song 1,song 2,song 3")
            << Printable(Text);
    }

    std::shared_ptr<TSQLiteConnection> Conn;
};

} // namespace

TEST_F(SQLiteTextSafety, LikeTextHasLoneSurrogatesReplaced) {
    for (const std::u16string& text : HostileTexts()) {
        const auto like = [&] { return Songs.Title().Like(LikePattern()->Value(text)); };
        EXPECT_EQ(Conn->ExecCount(DeleteFrom(Songs.Entity())->Where(like())), 0) << Printable(text);
        EXPECT_EQ(Conn->ExecCount(
                      UpdateTable(Songs.Entity())->Value(Songs.Data(), Param(TBytes{1}))->Where(like())),
                  0)
            << Printable(text);
        ExpectUntouched(text);
    }
    // The pattern searches for U+FFFD in place of the broken character.
    Conn->ExecSQL(u"insert into songs (title) values ('a\uFFFD''b')");
    EXPECT_EQ(Conn->ExecCount(
                  DeleteFrom(Songs.Entity())->Where(Songs.Title().Like(LikePattern()->Value(u"a\xDBFF'b")))),
              1);
    // A pair stays itself.
    Conn->ExecSQL(u"insert into songs (title) values ('\U0001F600!')");
    EXPECT_EQ(
        Conn->ExecCount(DeleteFrom(Songs.Entity())
                            ->Where(Songs.Title().Like(LikePattern()->Value(u"\U0001F600")->AnyText()))),
        1);
}

TEST_F(SQLiteTextSafety, LiteralsAndNamesWithLoneSurrogatesAreRefused) {
    for (const std::u16string& text : HostileTexts()) {
        SCOPED_TRACE(Printable(text));
        EXPECT_EQ(RaisedMessage<EQueryBuildException>([&] {
                      Conn->ExecCount(UpdateTable(Songs.Entity())->Value(Songs.Title(), ExplicitText(text)));
                  }),
                  u"TSQLQueryFormatter.GenTextLiteral: text literal contains an unpaired UTF-16 surrogate");
        EXPECT_EQ(RaisedMessage<EQueryBuildException>(
                      [&] { Conn->ExecCount(DeleteFrom(Songs.Entity())->Where(Ident(text) == Param(1))); }),
                  u"TSQLQueryFormatter.GenIdentText: identifier contains an unpaired UTF-16 surrogate");
        // An alias seeded from the text.
        TEntityRef ref;
        ref.Ref = NewGUID();
        ref.Prefix = text;
        TQueryEntity songs;
        songs.Init(u"songs", NewEntityDefExpr(ref, TQueryExprRef(NewIdentExpr(u"songs"))));
        EXPECT_EQ(RaisedMessage<EQueryBuildException>([&] { Conn->Fetch(SelectFrom(songs)->AllFields()); }),
                  u"TSQLQueryFormatter.GenIdentText: identifier contains an unpaired UTF-16 surrogate");
        EXPECT_EQ(RaisedMessage<EQueryBuildException>([&] { (void)SQLiteQuoteIdent(text); }),
                  u"TSQLQueryFormatter.QuoteIdent: identifier contains an unpaired UTF-16 surrogate");
        EXPECT_THROW((void)Conn->SchemaVersion(text), EQueryBuildException);
        // Raw text is the system's own, yet checked where it is prepared.
        EXPECT_EQ(RaisedMessage<ESQLiteException>(
                      [&] { Conn->ExecCount(RawWrite(u"update songs set title = '" + text + u"'")); }),
                  u"SQL text contains an unpaired UTF-16 surrogate");
        ExpectUntouched(text);
    }
    EXPECT_EQ(RaisedMessage<EQueryBuildException>([] { (void)SQLiteQuoteIdent(std::u16string(u"a\0b", 3)); }),
              u"TSQLQueryFormatter.QuoteIdent: identifier contains a NUL character");
    EXPECT_EQ(SQLiteQuoteIdent(u"my \"\U0001F600\""), u"\"my \"\"\U0001F600\"\"\"");
}

// SQLite's UTF-16 reader pairs a bound lone surrogate with the unit after it: the stored text
// would lose that unit. Every bind path stores U+FFFD in its place and keeps the rest.
TEST_F(SQLiteTextSafety, BoundTextHasLoneSurrogatesReplaced) {
    TktSQLite3Dependecies::Api().sqlite3_limit(Conn->Handle(), SQLITE_LIMIT_VARIABLE_NUMBER,
                                               20); // in-lists go to temp tables
    for (const std::u16string& text : HostileTexts()) {
        SCOPED_TRACE(Printable(text));
        const std::u16string sound = KTStr::ReplaceUnpairedSurrogates(text);
        Conn->ExecSQL(u"delete from songs where id > 3");
        // A parameter, copied and referred to.
        Conn->ExecCount(
            InsertInto(Songs.Entity())->Value(Songs.Id(), Param(10))->Value(Songs.Title(), Param(text)));
        // Rows of a batch.
        Conn->ExecBatch(
            {InsertInto(Songs.Entity())
                 ->Value(Songs.Id(), BatchParam(std::vector<int64_t>{11, 12}))
                 ->Value(Songs.Title(), BatchParam(std::vector<std::u16string>{text, u"x" + text}))});
        EXPECT_EQ(Conn->QueryText(u"select title from songs where id = 10"), sound);
        EXPECT_EQ(Conn->QueryText(u"select title from songs where id = 11"), sound);
        EXPECT_EQ(Conn->QueryText(u"select title from songs where id = 12"), u"x" + sound);
        // The rows of an in-list's temporary table, and a parameter in a filter.
        std::vector<std::u16string> many(40, u"filler");
        many[17] = u"x" + text;
        EXPECT_EQ(Conn->ExecCount(DeleteFrom(Songs.Entity())->Where(Songs.Title().IsIn(Param(many)))), 1);
        EXPECT_EQ(Conn->ExecCount(DeleteFrom(Songs.Entity())->Where(Songs.Title() == Param(text))), 2);
        ExpectUntouched(text);
    }
}

TEST_F(SQLiteTextSafety, AQueryIsExactlyOneStatement) {
    const std::u16string_view second[] = {
        u"update songs set title = 'x'; drop table songs",
        u"update songs set title = 'x';drop table songs;",
        u"update songs set title = 'x' -- c\n; delete from songs",
        u"update songs set title = 'x'; /* c */ select 1",
        u"update songs set title = 'x'; not sql at all",
    };
    for (std::u16string_view text : second) {
        EXPECT_EQ(RaisedMessage<ESQLiteException>([&] { Conn->ExecCount(RawWrite(text)); }),
                  u"SQL text holds more than one statement")
            << Printable(text);
        EXPECT_EQ(RaisedMessage<ESQLiteException>([&] { Conn->Fetch(RawRead(text)); }),
                  u"SQL text holds more than one statement")
            << Printable(text);
        EXPECT_THROW(Conn->ExecSQL(text), ESQLiteException);
        EXPECT_THROW(Conn->ExecBatch({RawWrite(text)}), ESQLiteException);
        ExpectUntouched(std::u16string(text));
    }
    // Blanks, comments and empty statements may follow the one statement.
    const std::u16string_view single[] = {
        u"update songs set flag = 1 where id = 1",
        u"update songs set flag = 1 where id = 1;\r\n",
        u"update songs set flag = 1 where id = 1; -- done",
        u"update songs set flag = 1 where id = 1;; /* done */ ;",
        u"update songs set flag = 1 where id = 1 /* unterminated",
    };
    for (std::u16string_view text : single)
        EXPECT_EQ(Conn->ExecCount(RawWrite(text)), 1) << Printable(text);
    EXPECT_EQ(RaisedMessage<ESQLiteException>([&] { Conn->ExecCount(RawWrite(u" -- nothing")); }),
              u"SQL text holds no statement");
}

TEST_F(SQLiteTextSafety, TablesStartingWithDifferentSupplementaryCharactersGetDistinctAliases) {
    const std::u16string first = u"\U00010000a", second = u"\U00020000b";
    Conn->ExecSQL(u"create table \"" + first + u"\" (id integer primary key, v text)");
    Conn->ExecSQL(u"create table \"" + second + u"\" (id integer primary key, w text)");
    Conn->ExecSQL(u"insert into \"" + first + u"\" values (1, 'one')");
    Conn->ExecSQL(u"insert into \"" + second + u"\" values (1, 'uno')");
    TEntityRef a, b;
    const auto query = SelectFrom(TQueryEntity::Of(a, first))
                           ->Join(TQueryEntity::Of(b, second))
                           ->On(a.Field(first, u"id") == b.Field(second, u"id"))
                           ->Select(a.Field(first, u"v"))
                           ->Select(b.Field(second, u"w"));
    const TTranslatedQuery translated = TSQLiteAdapter::GetFormatter()->Translate(query, DefaultGenPolicy());
    EXPECT_NE(translated.SQL.find(u"as \"\U00010000\""), std::u16string::npos)
        << KTStr::ToUTF8(translated.SQL);
    EXPECT_NE(translated.SQL.find(u"as \"\U00020000\""), std::u16string::npos)
        << KTStr::ToUTF8(translated.SQL);
    const auto rows = Conn->Fetch(query);
    ASSERT_EQ(rows.size(), 1u);
    std::u16string v, w;
    rows[0].GetValuePtr(0)->GetAsString(v);
    rows[0].GetValuePtr(1)->GetAsString(w);
    EXPECT_EQ(v, u"one");
    EXPECT_EQ(w, u"uno");
}
