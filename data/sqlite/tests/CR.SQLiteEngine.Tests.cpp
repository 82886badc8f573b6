#include "data/sqlite/tests/KT.SQLiteTestSupport.h"

#include "data/sqlite/CR.SQLiteEngine.h"
#include "data/test/KT.FakeDriver.h"

#include <filesystem>

namespace {

using TNames = std::vector<std::u16string>;
using O = TDataOpen;

// Holds views and no text of its own, so the strings must outlive it; the callers below pass
// string literals.
struct TStatementText {
    TDDLKind Kind;
    std::u16string_view Name;
    std::u16string_view Text;
};

// Keeps the given order, which matters because an index can be created only after its table. The
// same order is compared later when the DDL is read back.
TDbDDL SchemaOf(std::initializer_list<TStatementText> Items) {
    TDbDDL schema;
    for (const TStatementText& item : Items)
        schema.Statements.emplace_back().Init(item.Kind, item.Name, item.Text, {});
    return schema;
}

class SQLiteEngine : public TSQLiteTest {
protected:
    // Takes a finished configuration, so a test can choose its own options or attachments before
    // opening.
    std::shared_ptr<IDataSource> SourceOf(const std::shared_ptr<IDataConfig>& Config) {
        return NewDataSource(Engine->NewContext(Config));
    }
    // A source on a new database Name whose schema and rows Statements make.
    std::shared_ptr<IDataSource> NewSource(const std::string& Name,
                                           std::initializer_list<std::u16string_view> Statements = {}) {
        // AllowCreate is needed because the file does not exist yet at this point.
        auto source =
            SourceOf(Engine->NewConfig(TFilePath(PathOf(Name)), {O::AllowCreate}, TICULocaleID::Root()));
        for (std::u16string_view statement : Statements)
            source->Exec(RawWrite(statement));
        return source;
    }
    static std::u16string Text(IDataSource& Source, std::u16string_view SQL) {
        return Source.FetchValue(RawRead(SQL)).AsStringOr(u"");
    }
    static std::u16string Identity(const std::shared_ptr<IDataConfig>& Config) {
        return Config->GetConnectionString();
    }
    std::u16string IdentityOf(TDataOpenSet Opts) {
        return Identity(Engine->NewConfig(TFilePath(u"/p/Songs.db"), Opts, TICULocaleID::Root()));
    }

    std::shared_ptr<IDataEngine> Engine = NewSQLiteEngine();
};

// How an attachment that repeats a file is refused.
std::u16string AttachError(IDataEngine& Engine, const TFilePath& Main,
                           const std::vector<TAttachedDB>& Attached) {
    // The message is returned rather than asserted here, so callers can compare its full wording.
    // A configuration that is accepted yields "no error", which matches no expected message and
    // makes the comparison fail.
    try {
        (void)Engine.NewConfig(Main, Attached, {}, TICULocaleID::Root());
    } catch (const EKTException& e) {
        return e.Message();
    }
    return u"no error";
}

} // namespace

TEST_F(SQLiteEngine, ConfigurationsFollowTheOpenOptions) {
    // The whole string is pinned once for a plain open, so a change to one of these defaults or to
    // the order of the parts shows up here. The cases below look just for the parts that their
    // options change.
    EXPECT_EQ(
        IdentityOf({O::AllowCreate}),
        u"sqlite:/p/Songs.db|ro=0|fk=1|busy=5000|retry=4|sync=2|tmutex=1|coll=root|num=1|opts=7|lock=30000|"
        u"poolLife=300000|poolMin=0|poolTimeout=60000");
    // The bars on both sides belong to the searched text: "|ro=1|" cannot match inside a longer
    // number or a longer key.
    const std::pair<TDataOpenSet, TNames> cases[] = {
        {{O::ReadOnly, O::NoDurability}, {u"|ro=1|", u"|sync=0|", u"|tmutex=1|", u"|ac=0|"}},
        {{O::NoAtomicity}, {u"|journal=5|"}},
        {{O::NoPooling}, {u"|opts=3|"}},
        {{O::NoRefIntegrity, O::NoRevTracking}, {u"|fk=0|", u"|sync=2|"}},
    };
    for (const auto& [opts, parts] : cases) {
        const std::u16string identity = IdentityOf(opts);
        for (const std::u16string& part : parts)
            EXPECT_NE(identity.find(part), std::u16string::npos)
                << KTStr::ToUTF8(identity + u" lacks " + part);
    }
    const auto locale = Engine->NewConfig(TFilePath(u"/p/a.db"), {}, TICULocaleID::New(u"de_DE"));
    EXPECT_NE(Identity(locale).find(u"|coll=de_DE|"), std::u16string::npos);
}

TEST_F(SQLiteEngine, AFileAttachedTwiceIsRefusedNamingWhereItIsOpen) {
    const std::u16string tail =
        u" A database is identified by its file, so one file must have exactly one name "
        u"on a connection.";
    // File names are compared without regard to case, so A.DB repeats a.db. The message names the
    // later file as it was written and the alias under which the earlier one is already open.
    EXPECT_EQ(AttachError(*Engine, TFilePath(u"main.db"),
                          {{TFilePath(u"a.db"), u"hist"}, {TFilePath(u"A.DB"), u"hist2"}}),
              u"TSQLiteEngine.NewConfig: Cannot attach A.DB as 'hist2' - it is already open as 'hist'." +
                  tail);
    // The main file takes part in the same check, although it has no alias to report.
    EXPECT_EQ(AttachError(*Engine, TFilePath(u"main.db"), {{TFilePath(u"Main.db"), u"self"}}),
              u"TSQLiteEngine.NewConfig: Cannot attach Main.db as 'self' - it is already open as the main "
              u"database." +
                  tail);
}

TEST_F(SQLiteEngine, OpensWithAttachedDatabasesAndTheCollation) {
    // The file must exist before the configuration below is built, or it would be left out like
    // gone.db. Closing this source first leaves the file to the connection that attaches it.
    NewSource("side.db", {u"create table t (x text)", u"insert into t values ('from side')"})->Close(false);

    const std::vector<TAttachedDB> wanted = {{TFilePath(PathOf("side.db")), u"hist"},
                                             {TFilePath(PathOf("gone.db")), u"gone"}};
    const auto config =
        Engine->NewConfig(TFilePath(PathOf("main.db")), wanted, {O::AllowCreate}, TICULocaleID::Root());
    // The missing file is left out of the configuration.
    const auto configured = Engine->GetAttachedDBs(config);
    ASSERT_EQ(configured.size(), 1u);
    EXPECT_EQ(configured[0].Alias, u"hist");
    EXPECT_EQ(configured[0].FileName.Text(), PathOf("side.db"));
    EXPECT_EQ(Engine->GetSourceFileName(config).Text(), PathOf("main.db"));

    auto source = SourceOf(config);
    // SQLite refuses a collation name that the connection has not registered, so these two
    // statements already prove that opening registered UTF8_U_CI.
    source->Exec(RawWrite(u"create table songs (title text collate UTF8_U_CI)"));
    source->Exec(RawWrite(u"create index songs_title on songs (title collate UTF8_U_CI)"));
    // Inserted out of order so that the collation has to do the sorting. Case is ignored and
    // digits count as numbers, giving 1, 9, 10; plain byte order would put "Song 9" ahead of "b"
    // and "song 1".
    for (std::u16string_view title : {u"song 10", u"Song 9", u"b", u"song 1", u"A"})
        source->Exec(InsertInto(TQueryEntity::Of(Songs.Ref, u"songs"))->Value(Ident(u"title"), Param(title)));
    TNames titles;
    for (const auto& row : source->Fetch(RawRead(u"select title from songs order by title"))->ToArray())
        titles.push_back(row->GetByName(u"title").GetAsString());
    EXPECT_EQ(titles, (TNames{u"A", u"b", u"song 1", u"Song 9", u"song 10"}));
    EXPECT_EQ(Text(*source, u"select x from hist.t"), u"from side");

    const auto attached = Engine->GetAttachedDBs(source);
    ASSERT_EQ(attached.size(), 1u);
    EXPECT_EQ(attached[0].FileName.Text(), PathOf("side.db"));
    // The lookup goes by the file's name without its extension, ignoring case: side.db answers to
    // SIDE, but not to its alias hist. The missing gone.db was not attached, so it is not found
    // either.
    EXPECT_TRUE(Engine->IsAttached(source, u"SIDE"));
    EXPECT_FALSE(Engine->IsAttached(source, u"hist"));
    EXPECT_FALSE(Engine->IsAttached(source, u"gone"));
    // The main database follows the same rule: MAIN matches main.db, while the name with its
    // extension does not.
    EXPECT_TRUE(Engine->IsPrimary(source, u"MAIN"));
    EXPECT_FALSE(Engine->IsPrimary(source, u"main.db"));
    EXPECT_EQ(Engine->GetSourceName(source), u"main");
    EXPECT_EQ(Engine->GetSourceFileName(source).Text(), PathOf("main.db"));
    // Table t of the attached file is not listed; the names come from the main database alone.
    EXPECT_EQ(Engine->NewMetadata(source)->GetEntityNames(false), TNames{u"songs"});
}

TEST_F(SQLiteEngine, InitIfEmptyCreatesTheSchemaOnlyInAnEmptyDatabase) {
    const TDbDDL ddl =
        SchemaOf({{TDDLKind::Entity, u"songs", u"create table songs (id integer primary key, title text)"},
                  {TDDLKind::Index, u"songs_title", u"create index songs_title on songs (title)"}});
    auto source = NewSource("init.db");
    EXPECT_TRUE(Engine->InitIfEmpty(source, ddl));
    // Comparing whole schemas covers the kind, name, text and order of both statements after a
    // round trip through the database.
    EXPECT_TRUE(Engine->GetDDL(source) == ddl);
    // The configured level 2 must be in force and no transaction left open once the creation is
    // over. The failing case below checks the same two things.
    EXPECT_EQ(Text(*source, u"PRAGMA synchronous"), u"2");
    EXPECT_FALSE(source->GetInTransaction());

    const TDbDDL other = SchemaOf({{TDDLKind::Entity, u"other", u"create table other (x text)"}});
    // The call also returns true when the database already has a schema and nothing is created, so
    // the result does not tell the two cases apart. The unchanged DDL does.
    EXPECT_TRUE(Engine->InitIfEmpty(source, other));
    EXPECT_TRUE(Engine->GetDDL(source) == ddl);
}

TEST_F(SQLiteEngine, AFailingSchemaLeavesTheDatabaseEmpty) {
    // The first statement is valid and the second names a table that does not exist. By the time
    // of the failure songs has been created, so an empty database afterwards proves a rollback.
    const TDbDDL bad = SchemaOf({{TDDLKind::Entity, u"songs", u"create table songs (title text)"},
                                 {TDDLKind::Index, u"broken", u"create index broken on missing (title)"}});
    auto source = NewSource("bad.db");
    EXPECT_THROW(Engine->InitIfEmpty(source, bad), ESQLiteException);
    EXPECT_TRUE(SourceIsEmpty(source));
    EXPECT_FALSE(source->GetInTransaction());
    EXPECT_EQ(Text(*source, u"PRAGMA synchronous"), u"2");
}

TEST_F(SQLiteEngine, ReindexCollationRebuildsWithAJournalAndDropsTheConnection) {
    // A database opened without a journal: the rebuild switches one on for itself.
    auto source = SourceOf(Engine->NewConfig(TFilePath(PathOf("reindex.db")),
                                             {O::AllowCreate, O::NoAtomicity}, TICULocaleID::Root()));
    for (std::u16string_view statement :
         {u"create table t (x text)", u"create index t_x on t (x collate UTF8_U_CI)",
          u"insert into t values ('a')"})
        source->Exec(RawWrite(statement));
    // Holds the connection object itself, so its modes can still be read after the source has let
    // go of it.
    const auto rebuilding = std::dynamic_pointer_cast<TSQLiteConnection>(SQLiteConnectionOf(source));
    ASSERT_NE(rebuilding, nullptr);
    // A precondition: without it, finding a journal mode other than off after the rebuild would
    // prove nothing.
    ASSERT_EQ(rebuilding->QueryText(u"PRAGMA journal_mode"), u"off");
    Engine->ReindexCollation(source);
    EXPECT_FALSE(source->GetConnected());
    // The modes the rebuild ran with, read on its own connection.
    EXPECT_EQ(rebuilding->QueryText(u"PRAGMA journal_mode"), u"delete");
    // 0 is SQLite's OFF: the rebuild ran with a rollback journal but without waiting for the disk.
    EXPECT_EQ(rebuilding->QueryText(u"PRAGMA synchronous"), u"0");
    // A new connection has the configured modes again.
    EXPECT_EQ(Text(*source, u"PRAGMA journal_mode"), u"off");
    EXPECT_EQ(Text(*source, u"PRAGMA synchronous"), u"2");
    // Reads the index back against its table, so a rebuild that left them out of step would be
    // reported here.
    EXPECT_EQ(Text(*source, u"PRAGMA integrity_check"), u"ok");
}

TEST_F(SQLiteEngine, CompactGivesFreePagesBack) {
    // A million bytes take about 245 pages at SQLite's default page size of 4096. Deleting the row
    // moves them to the free list and leaves the file as long as it was.
    auto source = NewSource("compact.db", {u"create table t (x blob)",
                                           u"insert into t values (zeroblob(1000000))", u"delete from t"});
    const auto before = std::filesystem::file_size(Folder.At("compact.db"));
    Engine->Compact(source);
    // Half is a loose bound that does not depend on the exact page count left over.
    EXPECT_LT(std::filesystem::file_size(Folder.At("compact.db")), before / 2);
}

TEST_F(SQLiteEngine, AnotherDriversConfigurationIsNotTaken) {
    const auto fake = TFakeConfig::New(u"fake");
    // Opening with a foreign configuration throws, while the two questions below answer it with an
    // empty result instead.
    EXPECT_THROW((void)Engine->NewContext(fake), EConversionException);
    EXPECT_TRUE(Engine->GetSourceFileName(fake).Text().empty());
    EXPECT_TRUE(Engine->GetAttachedDBs(fake).empty());
}
