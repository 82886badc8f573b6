#include "data/schema/tests/KT.SchemaTestSupport.h"

#include "base/core/KT.Str.h"
#include "data/schema/Collections_DDL.h"
#include "data/schema/KT.DataDDLRun.h"
#include "data/schema/Keys_DDL.h"
#include "data/schema/Media_DDL.h"
#include "data/schema/PresDocument_DDL.h"
#include "data/schema/Presentations_DDL.h"
#include "data/schema/Shapes1_DDL.h"
#include "data/schema/Users_DDL.h"

#include <chrono>
#include <fstream>
#include <future>
#include <iterator>

namespace {

// Tables, indexes and triggers of every schema the system keeps.
struct TSchemaCounts {
    std::u16string_view Name;
    int Tables, Indexes, Triggers;
};

constexpr TSchemaCounts Counts[] = {{u"Alerts", 4, 2, 0},
                                    {u"Bible", 4, 1, 0},
                                    {u"BibleDownloads1", 1, 0, 0},
                                    {u"BibleWraps3", 1, 0, 0},
                                    {u"Collections", 8, 5, 2},
                                    {u"Computers", 1, 1, 0},
                                    {u"Keys", 2, 4, 0},
                                    {u"Media", 12, 14, 0},
                                    {u"MediaThumb2", 1, 1, 0},
                                    {u"MIDIControls7", 3, 0, 0},
                                    {u"Packages", 1, 0, 0},
                                    {u"Presentations", 3, 8, 0},
                                    {u"PresDocument", 31, 35, 0},
                                    {u"RemoteControlClients2", 1, 0, 0},
                                    {u"ServiceIntervals", 2, 1, 0},
                                    {u"Shapes1", 6, 12, 0},
                                    {u"SlideThumb6", 2, 1, 0},
                                    {u"SongHistory", 2, 6, 0},
                                    {u"Songs", 2, 9, 0},
                                    {u"SongWords", 1, 1, 0},
                                    {u"Themes", 2, 6, 0},
                                    {u"Transition", 3, 0, 0},
                                    {u"Updates2", 1, 0, 0},
                                    {u"Users", 1, 1, 0}};

const TSchemaCounts& CountsOf(std::u16string_view Name) {
    for (const TSchemaCounts& counts : Counts)
        if (counts.Name == Name)
            return counts;
    ADD_FAILURE() << "no counts of " << KTStr::ToUTF8(Name);
    return Counts[0];
}

// Objects of a type in a database's schema table, without SQLite's own (the sequence table and the
// automatic indexes of UNIQUE columns).
int64_t StoredCount(IDataSource& Source, std::u16string_view Type) {
    return Source
        .FetchValue(RawRead(u"select count(*) from sqlite_master where type = '" + std::u16string(Type) +
                            u"' and name not like 'sqlite\\_%' escape '\\'"))
        .AsInt64Or(-1);
}

int CountOf(const TDbDDL& Schema, TDDLKind Kind) {
    int count = 0;
    for (const TDDLStatement& statement : Schema.Statements)
        count += statement.Kind == Kind;
    return count;
}

// The statement of that kind and name (letter case ignored); fails the test when there is none.
const TDDLStatement& StatementOf(const TDbDDL& Schema, TDDLKind Kind, std::u16string_view Name) {
    for (const TDDLStatement& statement : Schema.Statements)
        if (statement.Kind == Kind && KTStr::Same(statement.Name, Name, TStrFold::Unicode))
            return statement;
    ADD_FAILURE() << "no statement " << KTStr::ToUTF8(Name);
    static const TDDLStatement none;
    return none;
}

std::u16string LastLine(std::u16string_view Text) {
    const size_t lineBreak = Text.rfind(u"\r\n");
    return std::u16string(lineBreak == std::u16string_view::npos ? Text : Text.substr(lineBreak + 2));
}

// Field lists match in name, kind and declared type; SQLite reports some declared types in upper
// case, so letter case takes no part.
void ExpectSameFields(const TDDLStatement& Declared, const TDDLStatement& Stored) {
    ASSERT_EQ(Declared.Fields.size(), Stored.Fields.size()) << KTStr::ToUTF8(Declared.Name);
    for (size_t i = 0; i < Declared.Fields.size(); ++i) {
        const TDDLField& declared = Declared.Fields[i];
        const TDDLField& stored = Stored.Fields[i];
        EXPECT_EQ(declared.Name, stored.Name) << KTStr::ToUTF8(Declared.Name);
        EXPECT_EQ(declared.Kind, stored.Kind) << KTStr::ToUTF8(Declared.Name + u"." + declared.Name);
        EXPECT_TRUE(KTStr::Same(declared.NativeType, stored.NativeType, TStrFold::Ascii)) << KTStr::ToUTF8(
            Declared.Name + u"." + declared.Name + u": " + declared.NativeType + u" / " + stored.NativeType);
    }
}

std::string ReadFile(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The form of the golden files: every statement followed by ";" and an empty line.
std::string GoldenText(const TDbDDL& Schema) {
    std::u16string text;
    for (const TDDLStatement& statement : Schema.Statements)
        text += statement.Def + u";\r\n\r\n";
    return KTStr::ToUTF8(text);
}

class SchemaDeclarations : public TSchemaTest {};

} // namespace

TEST_F(SchemaDeclarations, EverySchemaHasItsStatementCounts) {
    ASSERT_EQ(SchemaUnits().size(), std::size(Counts));
    int tables = 0, indexes = 0, triggers = 0;
    for (const TSchemaCounts& expected : Counts) {
        SCOPED_TRACE(KTStr::ToUTF8(expected.Name));
        const TDbDDL& schema = SchemaDDL(expected.Name);
        EXPECT_EQ(CountOf(schema, TDDLKind::Entity), expected.Tables);
        EXPECT_EQ(CountOf(schema, TDDLKind::Index), expected.Indexes);
        EXPECT_EQ(CountOf(schema, TDDLKind::Trigger), expected.Triggers);
        tables += expected.Tables, indexes += expected.Indexes, triggers += expected.Triggers;
    }
    EXPECT_EQ(tables, 95);
    EXPECT_EQ(indexes, 108);
    EXPECT_EQ(triggers, 2);
}

TEST_F(SchemaDeclarations, EveryDatabaseReadsBackEqualToItsDeclaration) {
    for (const TSchemaUnit& unit : SchemaUnits()) {
        SCOPED_TRACE(KTStr::ToUTF8(unit.Name));
        const TDbDDL& declared = unit.DDL();
        auto source = Create(unit.Name);
        const TDbDDL stored = Engine->GetDDL(source);
        EXPECT_TRUE(stored == declared);
        ASSERT_EQ(stored.Statements.size(), declared.Statements.size());
        // Created in the declaration's order, so the schema table lists them the same way.
        for (size_t i = 0; i < declared.Statements.size(); ++i) {
            EXPECT_EQ(stored.Statements[i].Kind, declared.Statements[i].Kind);
            EXPECT_TRUE(
                KTStr::Same(stored.Statements[i].Name, declared.Statements[i].Name, TStrFold::Unicode));
            ExpectSameFields(declared.Statements[i], stored.Statements[i]);
        }
        EXPECT_EQ(Text(*source, u"PRAGMA synchronous"), u"2");
        const TSchemaCounts& expected = CountsOf(unit.Name);
        EXPECT_EQ(StoredCount(*source, u"table"), expected.Tables);
        EXPECT_EQ(StoredCount(*source, u"index"), expected.Indexes);
        EXPECT_EQ(StoredCount(*source, u"trigger"), expected.Triggers);
    }
}

TEST_F(SchemaDeclarations, AFileWithAnyTableIsNotCreatedAgain) {
    for (const TSchemaUnit& unit : SchemaUnits()) {
        SCOPED_TRACE(KTStr::ToUTF8(unit.Name));
        auto source = SourceOn(KTStr::ToUTF8(unit.Name) + ".other.db");
        Exec(*source, u"create table other (x text)");
        EXPECT_TRUE(Engine->InitIfEmpty(source, unit.DDL()));
        EXPECT_EQ(Int(*source, u"select count(*) from sqlite_master"), 1);
    }
}

// A key database made before the covering index on word keys (word, field flag and item, so a
// keyword search reads the keys from the index alone) gains it.
TEST_F(SchemaDeclarations, AnOlderKeyDatabaseGainsTheMissingIndexes) {
    auto source = SourceOn("Keys.old.db");
    TDbDDL older = Keys_DDL();
    std::erase_if(older.Statements, [](const TDDLStatement& S) {
        return S.Name == u"idx_word_key_word_id_field_flag_link_id";
    });
    ASSERT_EQ(older.Statements.size() + 1, Keys_DDL().Statements.size());
    ASSERT_TRUE(Engine->InitIfEmpty(source, older));
    Exec(*source, u"insert into word_list (word) values ('grace')");
    Exec(*source, u"insert into word_key (link_id, word_list_id, field_flag) values (7, 1, 2)");
    const std::u16string covering = u"select count(*) from sqlite_master where type = 'index' and name = "
                                    u"'idx_word_key_word_id_field_flag_link_id'";
    EXPECT_EQ(Int(*source, covering), 0);
    EXPECT_TRUE(AddMissingIndexes(source, Keys_DDL()));
    EXPECT_EQ(Int(*source, covering), 1);
    EXPECT_FALSE(AddMissingIndexes(source, Keys_DDL()));
    EXPECT_EQ(Int(*source, u"select count(*) from word_key"), 1);
    // A database made from the declaration has every index already.
    EXPECT_FALSE(AddMissingIndexes(Create(u"Keys"), Keys_DDL()));
}

TEST_F(SchemaDeclarations, ADeclarationFailingMidwayLeavesNoTable) {
    for (const TSchemaUnit& unit : SchemaUnits()) {
        SCOPED_TRACE(KTStr::ToUTF8(unit.Name));
        // The first statement once more, halfway through: SQLite refuses a name it already has.
        TDbDDL failing = unit.DDL();
        const TDDLStatement first = failing.Statements.front();
        failing.Statements.insert(failing.Statements.begin() + (failing.Statements.size() + 1) / 2, first);
        auto source = SourceOn(KTStr::ToUTF8(unit.Name) + ".failing.db");
        EXPECT_THROW(Engine->InitIfEmpty(source, failing), ESQLiteException);
        EXPECT_EQ(Int(*source, u"select count(*) from sqlite_master"), 0);
        EXPECT_EQ(Text(*source, u"PRAGMA synchronous"), u"2");
        EXPECT_FALSE(source->GetInTransaction());
        // The schema version is still 0, so the next attempt runs the whole declaration.
        EXPECT_TRUE(Engine->InitIfEmpty(source, unit.DDL()));
        EXPECT_TRUE(Engine->GetDDL(source) == unit.DDL());
    }
}

TEST_F(SchemaDeclarations, TextsEqualTheirGoldenFilesByteForByte) {
    for (const TSchemaUnit& unit : SchemaUnits()) {
        SCOPED_TRACE(KTStr::ToUTF8(unit.Name));
        const std::string golden =
            ReadFile(std::string(CR_SCHEMA_GOLDEN_DIR) + "/" + KTStr::ToUTF8(unit.Name) + ".sql");
        ASSERT_FALSE(golden.empty());
        EXPECT_EQ(GoldenText(unit.DDL()), golden);
    }
}

// The texts that existing databases hold, as the stored oddities are written.
TEST_F(SchemaDeclarations, StoredOdditiesAreKeptVerbatim) {
    EXPECT_EQ(LastLine(StatementOf(Users_DDL(), TDDLKind::Entity, u"user").Def),
              u", seq_id integer, run_count integer)");
    EXPECT_EQ(LastLine(StatementOf(PresDocument_DDL(), TDDLKind::Entity, u"file").Def),
              u", shared_filename text)");
    EXPECT_EQ(StatementOf(Media_DDL(), TDDLKind::Entity, u"device_link").Def,
              u"CREATE TABLE device_link (\r\n"
              u"\"rowid\"          integer PRIMARY KEY NOT NULL UNIQUE,\r\n"
              u"media_id         integer,\r\n"
              u"computer_id      integer,\r\n"
              u"device_video_id  integer,\r\n"
              u"device_audio_id  integer,\r\n"
              u"/* Foreign keys */\r\n"
              u"FOREIGN KEY (media_id)\r\n"
              u"REFERENCES media(\"rowid\")\r\n"
              u"ON DELETE CASCADE\r\n"
              u"ON UPDATE CASCADE\r\n"
              u"/* Foreign keys */\r\n"
              u"FOREIGN KEY (device_video_id)\r\n"
              u"REFERENCES device_video(\"rowid\")\r\n"
              u"ON DELETE SET NULL\r\n"
              u"ON UPDATE CASCADE,\r\n"
              u"FOREIGN KEY (device_audio_id)\r\n"
              u"REFERENCES device_audio(\"rowid\")\r\n"
              u"ON DELETE SET NULL\r\n"
              u"ON UPDATE CASCADE\r\n"
              u")");
    for (const TDbDDL* schema : {&Media_DDL(), &Presentations_DDL()})
        EXPECT_EQ(StatementOf(*schema, TDDLKind::Index, u"idx_revisions_tablename_key").Def,
                  u"CREATE UNIQUE INDEX [idx_revisions_tablename_key] ON \"revision\"(\r\n"
                  u"[tablename]  ASC,\r\n"
                  u"[key]  ASC\r\n"
                  u")");
    EXPECT_TRUE(StatementOf(Media_DDL(), TDDLKind::Entity, u"effect_property").HasField(u"efffect_id"));
    EXPECT_EQ(StatementOf(Collections_DDL(), TDDLKind::Trigger, u"trg_library_settting_delete").Name,
              u"trg_library_settting_delete");
}

TEST_F(SchemaDeclarations, TablesOfTheSameNameKeepTheirOwnDefinitions) {
    const TDDLStatement& shapesFile = StatementOf(Shapes1_DDL(), TDDLKind::Entity, u"file");
    const TDDLStatement& documentFile = StatementOf(PresDocument_DDL(), TDDLKind::Entity, u"file");
    EXPECT_FALSE(shapesFile == documentFile);
    EXPECT_TRUE(shapesFile.HasField(u"modified_date"));
    EXPECT_FALSE(documentFile.HasField(u"modified_date"));
    // Quoting is part of a text: the plain and the bracketed revision tables differ.
    EXPECT_FALSE(StatementOf(SchemaDDL(u"Songs"), TDDLKind::Entity, u"revision") ==
                 StatementOf(Media_DDL(), TDDLKind::Entity, u"revision"));
}

// The bible download queue is created by the main program and the helper alike. The second
// connection starts while the first one's schema is written but not committed, so it finds the file
// empty, then waits for the write lock; inside its own transaction it must find the schema there.
TEST_F(SchemaDeclarations, TwoConnectionsCreatingOneFileRunTheDeclarationOnce) {
    const TDbDDL& schema = SchemaDDL(u"BibleDownloads1");
    auto first = SourceOn("queue.db");
    auto second = SourceOn("queue.db");
    std::future<bool> secondDone;
    std::shared_ptr<ISubscription> subscription;
    first->GetTransactionSubject()->Add(subscription, [&](std::span<const TTransactionEvent> Events) {
        for (const TTransactionEvent& event : Events)
            if (event.Phase == TTransactionPhase::BeforeFinal) {
                secondDone =
                    std::async(std::launch::async, [&] { return Engine->InitIfEmpty(second, schema); });
                // Blocked behind this transaction; the wait only gives it time to get there.
                EXPECT_EQ(secondDone.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
            }
    });
    EXPECT_TRUE(Engine->InitIfEmpty(first, schema));
    ASSERT_TRUE(secondDone.valid());
    EXPECT_TRUE(secondDone.get()); // raises "table bible already exists" if it ran the declaration
    EXPECT_TRUE(Engine->GetDDL(second) == schema);
}

// An archive's main.db may carry any schema text, also one that hides a second statement behind the
// first. Its schema is read back and compared with the declaration; only the declaration is run.
TEST_F(SchemaDeclarations, AStoredSchemaIsComparedNeverRun) {
    auto archive = Create(u"PresDocument");
    Exec(*archive, u"insert into presentation (presentation_uid) values ('kept')");
    Exec(*archive, u"PRAGMA writable_schema = ON");
    Exec(*archive,
         u"update sqlite_master set sql = 'CREATE TABLE info (rowid integer PRIMARY KEY NOT NULL UNIQUE, "
         u"version text, version_min text); DELETE FROM presentation' where name = 'info'");
    Exec(*archive, u"PRAGMA writable_schema = OFF");
    archive->Close(true);

    const TDbDDL stored = Engine->GetDDL(archive);
    EXPECT_FALSE(stored == PresDocument_DDL());
    EXPECT_NE(StatementOf(stored, TDDLKind::Entity, u"info").Def.find(u"DELETE FROM"), std::u16string::npos);
    EXPECT_EQ(Int(*archive, u"select count(*) from presentation"), 1);

    auto copy = SourceOn("copy.db");
    Engine->InitIfEmpty(copy, PresDocument_DDL());
    EXPECT_TRUE(Engine->GetDDL(copy) == PresDocument_DDL());
}
