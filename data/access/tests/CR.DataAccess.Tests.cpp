// The profile, application and migration data access on real databases in a temporary profile
// tree: shared contexts, attachments, revision enrolment, creation, metadata and purges.
#include "data/access/CR.Data.App.h"
#include "data/access/CR.Data.Profile.h"

#include "base/test/KT.TestSupport.h"
#include "base/test/KT.TestTempFolder.h"
#include "data/models/Songs_Model.h"
#include "data/schema/Bible_DDL.h"
#include "data/sqlite/CR.SQLiteEngine.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using P = TcrProfileData;

// The masks in these tests are sums of bits by ordinal: 2572 holds PresentationLayouts (2), Media
// (3), SongKeys (9) and SongWords (11). Songs itself is bit 10 and is not among them.
TcrProfileDataSet Set(uint32_t Mask) {
    return TcrProfileDataSet::FromMask(Mask);
}

// Gives each test an empty profile tree of four root folders with a data access over it. No
// database exists until the test creates it.
class DataAccessTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Folder.Valid());
        // In the order of TcrProfileDataRoot, because the paths are looked up by its ordinals.
        const char* roots[] = {"Content", "Options", "OptionsThumbs", "CacheThumbs"};
        for (size_t i = 0; i < 4; ++i) {
            Folder.MakeFolder(roots[i]);
            Roots[i] = TFilePath(Folder.At16(roots[i]));
        }
        Access = NewProfileDataAccess(Engine, NewGUID(), Roots, TICULocaleID::Root());
        // The wider interface is needed for PathFor and for the Open that takes any kind.
        Ex = std::dynamic_pointer_cast<IProfileDataAccessEx>(Access);
    }

    // revision_num of (tablename, key) read on a connection of its own; 0 without a row.
    int64_t Revision(P Library, std::u16string_view Table, int64_t Key) {
        // A separate connection without attachments sees only what has been committed to the file,
        // not the state of the connection under test.
        auto source = NewDataSource(
            Engine->NewContext(Engine->NewConfig(Ex->PathFor(Library), {}, TICULocaleID::Root())));
        // The key is written as one character, so this works for keys 0 to 9 only.
        return source
            ->TryFetchValue(RawRead(u"select revision_num from revision where tablename = '" +
                                    std::u16string(Table) + u"' and key = " +
                                    std::u16string(1, char16_t(u'0' + Key))))
            .AsInt64Or(0);
    }
    // Commits the statement, so that the revision it causes can be read on another connection.
    static void Commit(const std::shared_ptr<IDataSource>& DB, std::u16string_view Sql) {
        DB->BeginTransaction();
        DB->Exec(RawWrite(std::u16string(Sql)));
        DB->EndTransaction();
    }

    // Declared first and so destroyed last: the data access and the engine are gone before the
    // folder with their files.
    TTestTempFolder Folder;
    std::shared_ptr<IDataEngine> Engine = NewSQLiteEngine();
    TcrProfileDataRootPaths Roots;
    std::shared_ptr<IProfileDataAccess> Access;
    std::shared_ptr<IProfileDataAccessEx> Ex;
};

} // namespace

// Sources are new on each open while the context behind them is shared. The set of attachments is
// part of what tells contexts apart; the NoRevTracking option is not.
TEST_F(DataAccessTest, OpensShareOneContextPerConfiguration) {
    ASSERT_TRUE(Access->Create(Set(2572)));
    auto a = Access->OpenSongs(Set(2572), {});
    auto b = Access->OpenSongs(Set(2572), {});
    auto plain = Access->OpenSongs({});
    EXPECT_NE(a, b);
    EXPECT_EQ(a->GetContext(), b->GetContext());
    EXPECT_NE(a->GetContext(), plain->GetContext());
    // Revision tracking is no part of the configuration.
    EXPECT_EQ(Access->OpenSongs(TDataOpen::NoRevTracking)->GetContext(), plain->GetContext());
    // Mask 2572 lacks bit 10, so Create made the attached databases but not Songs, and three opens
    // have not made it either.
    EXPECT_FALSE(Folder.Exists("Content/Songs.db")); // opening never touches the file
}

TEST_F(DataAccessTest, AttachmentsInOrdinalOrderUnderTheirAliases) {
    ASSERT_TRUE(Access->Create(Set(2572)));
    auto songs = Access->OpenSongs(Set(2572), {});
    std::vector<std::u16string> aliases;
    // The aliases come from the configuration, in ascending ordinal order: 2, 3, 9, 11.
    // PresentationLayouts appears as "DocumentStore", its alias and not its name.
    for (const auto& attached : Engine->GetAttachedDBs(songs->GetContext()->GetConfig()))
        aliases.push_back(attached.Alias);
    EXPECT_EQ(aliases, (std::vector<std::u16string>{u"DocumentStore", u"Media", u"SongKeys", u"SongWords"}));
    EXPECT_THROW(Access->OpenSongs(Set(1 << 10), {}), EKTException); // Songs attached to itself
}

// One connection writes to two libraries: its own, and Media through the attachment. Each write
// must raise the revision in the database that holds the table, so both rows go from none to 1.
TEST_F(DataAccessTest, WritableOpensAreEnrolledForTheirOwnAndAttachedLibraries) {
    ASSERT_TRUE(Access->Create(Set(2572 | 1 << 10)));
    auto songs = Access->OpenSongs(Set(2572), {});
    Commit(songs, u"insert into song (title) values ('s')");
    Commit(songs, u"insert into Media.media (title) values ('m')");
    EXPECT_EQ(Revision(P::Songs, u"song", 0), 1);
    EXPECT_EQ(Revision(P::Media, u"media", 0), 1);

    for (TDataOpenSet opts : {TDataOpenSet(TDataOpen::NoRevTracking)}) {
        // This write is committed too but not counted: the revision of Media stays at 1.
        Commit(Access->OpenMedia(opts), u"insert into media (title) values ('n')");
        EXPECT_EQ(Revision(P::Media, u"media", 0), 1);
    }
}

// Collections and Alerts keep separate revisions per key: the songs key is stored as 1 and the
// alternate output's alert key as 2.
TEST_F(DataAccessTest, KeyedLibrariesAreEnrolledWithTheirKey) {
    ASSERT_TRUE(Access->Create(Set(1 << 0 | 1 << 15)));
    Commit(Access->OpenCollections(TCollectionsRevKey::Songs, {}),
           u"insert into collection (name) values ('c')");
    EXPECT_EQ(Revision(P::Collections, u"collection", 1), 1);
    Commit(Access->OpenAlerts(TAlertRevKey::Alt, {}), u"insert into alert default values");
    EXPECT_EQ(Revision(P::Alerts, u"alert", 2), 1);

    // Must exist before the open, because a writable open without a key is reported in the log and
    // does not raise. The write itself still goes through, but no revision row appears under key
    // 0.
    TLogCapture log;
    Commit(Ex->Open(P::Collections, {}, {}), u"insert into collection (name) values ('d')");
    ASSERT_FALSE(log.Texts().empty());
    EXPECT_NE(log.Texts()[0].find(
                  u"TProfileDataAccess.Open: internal error - a writable open of \"Collections\" must "
                  u"name its revision key"),
              std::u16string::npos);
    EXPECT_EQ(Revision(P::Collections, u"collection", 0), 0);
}

// Create returns true for a database that already exists and leaves its content alone: the row
// "kept" is still the only one after the second call.
TEST_F(DataAccessTest, CreateRunsTheSchemaOnce) {
    EXPECT_FALSE(Access->Exists(P::Songs));
    EXPECT_TRUE(Access->Create(P::Songs));
    EXPECT_TRUE(Access->Exists(P::Songs));
    Commit(Access->OpenSongs(TDataOpen::NoRevTracking), u"insert into song (title) values ('kept')");
    EXPECT_TRUE(Access->Create(P::Songs));
    auto songs = Access->OpenSongs({});
    EXPECT_EQ(songs->TryFetchValue(RawRead(u"select count(*) from song")).AsInt64Or(-1), 1);

    // Collects the kinds under the Content root, ordinals 0 to 14, which gives the mask 32767.
    // After Create exactly these may exist, so the loop below also catches a database made by
    // mistake.
    uint32_t content = 0;
    for (int32_t i = 0; i < ProfileDataCount; ++i)
        if (TcrProfileDataHelper::Root(static_cast<P>(i)) == TcrProfileDataRoot::Content)
            content |= 1u << i;
    EXPECT_TRUE(Access->Create(Set(content)));
    for (int32_t i = 0; i < ProfileDataCount; ++i)
        EXPECT_EQ(Access->Exists(static_cast<P>(i)), (content >> i & 1) != 0) << i;
    Access->ReindexCollations(); // every Content database exists; the others are skipped
    EXPECT_TRUE(Folder.Exists("Content/Songs.db"));
    EXPECT_FALSE(Folder.Exists("Options/Alerts.db"));
}

// Reindexing goes over kinds whose files may be missing. It must neither fail on them nor create
// them on the way.
TEST_F(DataAccessTest, ReindexSkipsMissingDatabases) {
    ASSERT_TRUE(Access->Create(P::Songs));
    Access->ReindexCollations();
    EXPECT_FALSE(Access->Exists(P::Media));
}

// A purge forgets the shared contexts but does not close those still in use. The older source
// keeps its own context and its enrolment, so its write afterwards is still counted as revision 1.
TEST_F(DataAccessTest, PurgeKeepsSourcesWorkingAndMakesNewContexts) {
    ASSERT_TRUE(Access->Create(P::Songs));
    auto before = Access->OpenSongs({});
    Access->PurgeConnections();
    auto after = Access->OpenSongs({});
    EXPECT_NE(before->GetContext(), after->GetContext());
    Commit(before, u"insert into song (title) values ('still works')");
    EXPECT_EQ(Revision(P::Songs, u"song", 0), 1);
}

TEST_F(DataAccessTest, MetadataIsCachedPerKindAndAttachments) {
    ASSERT_TRUE(Access->Create(Set(2572 | 1 << 10)));
    SongsMdl::song song;
    // Two separate opens of the same configuration must give the very same metadata object, not an
    // equal one.
    auto one = Access->OpenStore(Access->OpenSongs({}))->GetDef(song.Entity(Access->OpenSongs({})));
    auto two = Access->OpenStore(Access->OpenSongs({}))->GetDef(song.Entity(Access->OpenSongs({})));
    EXPECT_EQ(one, two);
    SongsMdl::song other;
    // The attachments are part of the key of the metadata cache, so a source with mask 2572 gets
    // its own object although the table is the same.
    auto three =
        Access->OpenStore(Access->OpenSongs(Set(2572), {}))->GetDef(other.Entity(Access->OpenSongs({})));
    EXPECT_NE(one, three);

    // A database that is no profile kind gets fresh metadata every time.
    auto migration = NewMigrationDataAccess(Engine);
    const TFilePath bible(Folder.At16("x.crb"));
    ASSERT_TRUE(migration->Create(bible, Bible_DDL()));
    auto source = migration->Open(bible, {});
    TEntityRef ref;
    TQueryEntity header = TQueryEntity::Of(ref, u"header");
    EXPECT_NE(Access->OpenStore(source)->GetDef(header), Access->OpenStore(source)->GetDef(header));
}

TEST_F(DataAccessTest, FileTypeDatabasesAttachWhatTheirQueriesReach) {
    // The masks name what the three models attach, and the single bits 3, 7 and 13 the databases
    // Media, Presentations and Themes themselves. For Presentations the mask is 76, that is 4 + 8
    // + 64: PresentationLayouts, Media and PresentationKeys.
    ASSERT_TRUE(Access->Create(Set(11412 | 76 | 7308 | 1 << 3 | 1 << 7 | 1 << 13)));
    const auto aliasesOf = [&](TResourceFileMdl Model) {
        std::vector<std::u16string> aliases;
        for (const auto& attached :
             Engine->GetAttachedDBs(OpenFileTypeDB(Access, Model)->GetContext()->GetConfig()))
            aliases.push_back(attached.Alias);
        return aliases;
    };
    EXPECT_EQ(aliasesOf(TResourceFileMdl::Presentations),
              (std::vector<std::u16string>{u"DocumentStore", u"Media", u"PresentationKeys"}));
    EXPECT_EQ(aliasesOf(TResourceFileMdl::Media).size(), 6u);
    EXPECT_EQ(aliasesOf(TResourceFileMdl::Themes).size(), 6u);
    // A value outside the enum raises and does not fall back to one of the databases.
    EXPECT_THROW(OpenFileTypeDB(Access, static_cast<TResourceFileMdl>(9)), EUnhandledCaseException);
}

TEST_F(DataAccessTest, RevisionFilesAndDatabases) {
    EXPECT_EQ(GetRevisionFileName(Access, TRevisionMdl::Songs).Text(), Folder.At16("Content/Songs.db"));
    EXPECT_EQ(GetRevisionFileName(Access, TRevisionMdl::Alerts).Text(), Folder.At16("Options/Alerts.db"));
    ASSERT_TRUE(Access->Create(P::Themes));
    // A new library has its revision table but no rows, hence 0; the default of -1 would show that
    // the query gave no value.
    EXPECT_EQ(OpenRevisionDB(Access, TRevisionMdl::Themes)
                  ->TryFetchValue(RawRead(u"select count(*) from revision"))
                  .AsInt64Or(-1),
              0);
    try {
        GetRevisionFileName(nullptr, TRevisionMdl::Songs);
        FAIL();
    } catch (const EKTException& e) {
        EXPECT_EQ(e.Message(),
                  u"GetRevisionFileName: a profile data access is required to resolve a revision file");
    }
}

// ---- Application and migration access ---------------------------------------------------------

namespace {

class AppDataAccessTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Folder.Valid());
        // In the order of TcrAppDataRoot. "Bibles" stands twice, for Assets_Bibles and
        // Downloads_Bibles, so both roots lead to one folder.
        const char* roots[] = {"Bibles", "Shapes",    "Transitions", "Updates",
                               "Bibles", "UserCache", "Settings"};
        for (size_t i = 0; i < 7; ++i) {
            Folder.MakeFolder(roots[i]);
            Roots[i] = TFilePath(Folder.At16(roots[i]));
        }
        Access = NewAppDataAccess(Engine, Roots);
    }
    TFilePath FileOf(const std::shared_ptr<IDataSource>& DB) {
        return Engine->GetSourceFileName(DB->GetContext()->GetConfig());
    }
    // Runs the action and gives the text of its error, or an empty string when nothing was raised,
    // which no expected message matches.
    static std::u16string MessageOf(const std::function<void()>& Action) {
        try {
            Action();
        } catch (const EKTException& e) {
            return e.Message();
        }
        return u"";
    }

    TTestTempFolder Folder;
    std::shared_ptr<IDataEngine> Engine = NewSQLiteEngine();
    TcrAppDataRootPaths Roots;
    std::shared_ptr<IAppDataAccess> Access;
};

} // namespace

// No file is created here; only the path that a name leads to is tested. The extension is accepted
// in either case and the name keeps its spelling. Of the refused names, "Bibles2/k.crb" and
// "Bibles.crb" begin with the text of the bible folder's path but lie outside it, so comparing the
// beginning of the text is not enough.
TEST_F(AppDataAccessTest, FileDatabaseNames) {
    EXPECT_EQ(FileOf(Access->OpenBible(TFilePath(u"kjv.crb"), {})).Text(), Folder.At16("Bibles/kjv.crb"));
    EXPECT_EQ(FileOf(Access->OpenBible(TFilePath(u"KJV.CRB"), {})).Text(), Folder.At16("Bibles/KJV.CRB"));
    EXPECT_EQ(MessageOf([&] { Access->OpenBible(TFilePath(u"kjv.txt"), {}); }),
              u"TAppDataAccess.ExpandFileNameFor: invalid bible database filename \"kjv.txt\"");
    // Every bible name stays in the bible folder, relative or absolute.
    for (const std::u16string name : std::vector<std::u16string>{
             u"../x.crb", u"../../etc/x.crb", u"a/../../x.crb", u"./../x.crb", u"a/b/../../../x.crb",
             u"/x.crb", u"/etc/x.crb", u"//x.crb", Folder.At16("elsewhere/k.crb"),
             Folder.At16("Bibles/../k.crb"), Folder.At16("Bibles2/k.crb"), Folder.At16("Bibles.crb")})
        EXPECT_EQ(MessageOf([&] { Access->OpenBible(TFilePath(name), {}); }),
                  u"TAppDataAccess.ExpandFileNameFor: invalid bible database filename \"" +
                      TFilePath(name).Text() + u"\"")
            << KTStr::ToUTF8(name);
    // Exists goes through the same check as opening, so it cannot be used to ask about files
    // outside the folder.
    EXPECT_THROW(Access->Exists(TcrFileData::Bible, TFilePath(u"../x.crb")), EKTException);
    // A ".." is not refused as such: what counts is where the path ends up after it is resolved,
    // and here that is still the bible folder. Subfolders are allowed as well.
    EXPECT_EQ(FileOf(Access->OpenBible(TFilePath(u"sub/../kjv.crb"), {})).Text(),
              Folder.At16("Bibles/kjv.crb"));
    EXPECT_EQ(FileOf(Access->OpenBible(TFilePath(Folder.At16("Bibles/sub/k.crb")), {})).Text(),
              Folder.At16("Bibles/sub/k.crb"));
    // A transition may carry ".tmp" after its own extension, but ".tmp" alone does not make a
    // transition.
    EXPECT_EQ(FileOf(Access->OpenTransition(TFilePath(u"fade.dfx.tmp"), {})).Text(),
              Folder.At16("Transitions/fade.dfx.tmp"));
    EXPECT_NE(
        MessageOf([&] { Access->OpenTransition(TFilePath(u"fade.tmp"), {}); }).find(u"invalid transition"),
        std::u16string::npos);

    // A folder with its closing slash, "main" and "main.db" all lead to main.db. Without the slash
    // "work" reads as a file name and is refused, and "Main.db" is refused because the case must
    // match here.
    const std::u16string dir = Folder.At16("work/");
    for (const std::u16string& path : {dir, dir + u"main", dir + u"main.db"})
        EXPECT_EQ(FileOf(Access->OpenArchive(TFilePath(path), {})).Text(), dir + u"main.db");
    for (const std::u16string& path :
         {dir + u"Main.db", dir + u"other.db", Folder.At16("work"), dir + u"main.txt"})
        EXPECT_NE(MessageOf([&] { Access->OpenArchive(TFilePath(path), {}); }).find(u"invalid presentation"),
                  std::u16string::npos)
            << KTStr::ToUTF8(path);
}

// Two opens of a bible or of the shapes share a context; archives and transitions get a new one
// each time, even for the same file.
TEST_F(AppDataAccessTest, BiblesShareContextsWhileArchivesAndTransitionsDoNot) {
    const TFilePath bible(u"a.crb");
    EXPECT_EQ(Access->OpenBible(bible, {})->GetContext(), Access->OpenBible(bible, {})->GetContext());
    const TFilePath archive(Folder.At16("w/main.db"));
    EXPECT_NE(Access->OpenArchive(archive, {})->GetContext(), Access->OpenArchive(archive, {})->GetContext());
    const TFilePath transition(u"t.dfx");
    EXPECT_NE(Access->OpenTransition(transition, {})->GetContext(),
              Access->OpenTransition(transition, {})->GetContext());
    EXPECT_EQ(Access->OpenShapes({})->GetContext(), Access->OpenShapes({})->GetContext());
}

// A bible from outside may bring triggers and views: a writable open refuses it, a read-only one
// (which no trigger can act on) goes on.
TEST_F(AppDataAccessTest, AWritableBibleWithItsOwnTriggersOrViewsIsRefused) {
    for (const char16_t* object : {u"create trigger evil after insert on books begin delete from books; end",
                                   u"create view evil as select * from books"}) {
        const TFilePath name(u"t.crb");
        // Both rounds use the same name, and Create leaves an existing file as it is, so the
        // object of the first round would otherwise still be there in the second.
        std::filesystem::remove(Folder.At("Bibles/t.crb"));
        Access->PurgeConnections(nullptr);
        ASSERT_TRUE(Access->Create(TcrFileData::Bible, name));
        // Adds the object on a plain connection past the data access, as a file from outside would
        // bring it. That connection is closed before the bible is opened again.
        auto plain = NewDataSource(Engine->NewContext(
            Engine->NewConfig(TFilePath(Folder.At16("Bibles/t.crb")), {}, TICULocaleID::Root())));
        plain->Exec(RawWrite(object));
        plain.reset();
        Access->PurgeConnections(nullptr);
        const std::u16string message = MessageOf([&] { Access->OpenBible(name, {}); });
        // The message is matched in two parts because the word between them is "trigger" in one
        // round and "view" in the other.
        EXPECT_NE(message.find(u"holds the "), std::u16string::npos) << KTStr::ToUTF8(object);
        EXPECT_NE(message.find(u"\"evil\" that its declaration lacks"), std::u16string::npos)
            << KTStr::ToUTF8(message);
        EXPECT_NO_THROW(Access->OpenBible(name, {TDataOpen::ReadOnly}));
    }
}

TEST_F(AppDataAccessTest, BiblesAndArchivesOpenAsOutsideDatabases) {
    // Reads the mark from the connection string, so it shows how the database was opened without
    // needing the file to exist.
    const auto untrusted = [](const std::shared_ptr<IDataSource>& DB) {
        return DB->GetContext()->GetConfig()->GetConnectionString().find(u"untrusted=1") !=
               std::u16string::npos;
    };
    EXPECT_TRUE(untrusted(Access->OpenBible(TFilePath(u"a.crb"), {})));
    EXPECT_TRUE(untrusted(Access->OpenArchive(TFilePath(Folder.At16("w/")), {})));
    EXPECT_FALSE(untrusted(Access->OpenTransition(TFilePath(u"t.dfx"), {})));
    EXPECT_FALSE(untrusted(Access->OpenShapes({})));
    // Created through the same road, and still readable and writable.
    ASSERT_TRUE(Access->Create(TcrFileData::Bible, TFilePath(u"c.crb")));
    auto bible = Access->OpenBible(TFilePath(u"c.crb"), {});
    bible->Exec(RawWrite(u"insert into books (name, abbrev_name) values ('John', 'Jn')"));
    EXPECT_EQ(bible->TryFetchValue(RawRead(u"select count(*) from books")).AsInt64Or(-1), 1);
}

TEST_F(AppDataAccessTest, CreateAndPurge) {
    EXPECT_FALSE(Access->Exists(TcrAppData::Shapes1));
    EXPECT_TRUE(Access->Create(TcrAppData::Shapes1));
    EXPECT_TRUE(Folder.Exists("Shapes/Shapes.1.db"));
    EXPECT_TRUE(Access->Create(TcrAppData::Shapes1));
    EXPECT_TRUE(Access->Create(TcrFileData::Bible, TFilePath(u"b.crb")));
    EXPECT_TRUE(Access->Exists(TcrFileData::Bible, TFilePath(u"b.crb")));

    auto shapes = Access->OpenShapes({});
    auto bible = Access->OpenBible(TFilePath(u"b.crb"), {});
    Access->OpenStore(shapes);
    // The predicate is given the file of each connection and picks what to purge: the bible gets a
    // new context while the shapes keep theirs. A null predicate, as further down, purges them
    // all.
    Access->PurgeConnections([](const TFilePath& File) { return File.Text().ends_with(u".crb"); });
    EXPECT_EQ(Access->OpenShapes({})->GetContext(), shapes->GetContext());
    EXPECT_NE(Access->OpenBible(TFilePath(u"b.crb"), {})->GetContext(), bible->GetContext());
    Access->PurgeConnections(nullptr);
    EXPECT_NE(Access->OpenShapes({})->GetContext(), shapes->GetContext());
}

// Migration works on full paths without roots or a catalogue, so the caller hands over the schema,
// and GetDDL must read an equal one back from the file. Attaching one file under two aliases
// raises, and contexts are not shared between opens.
TEST_F(AppDataAccessTest, MigrationAccessOpensByPath) {
    auto migration = NewMigrationDataAccess(Engine);
    const TFilePath file(Folder.At16("old/Songs.db"));
    Folder.MakeFolder("old");
    EXPECT_TRUE(migration->Create(file, Bible_DDL()));
    EXPECT_TRUE(migration->GetDDL(file) == Bible_DDL());
    const TFilePath other(Folder.At16("old/other.db"));
    EXPECT_THROW(migration->Open(file, {{other, u"a"}, {other, u"b"}}, {}), EKTException);
    EXPECT_NE(migration->Open(file, {})->GetContext(), migration->Open(file, {})->GetContext());
}
