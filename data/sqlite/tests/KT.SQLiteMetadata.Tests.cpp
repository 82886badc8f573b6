#include "data/sqlite/tests/KT.SQLiteTestSupport.h"

#include "data/core/KT.DataContext.h"
#include "data/models/SQLiteSysModel.h"
#include "data/sqlite/KT.SQLiteMetadata.h"

namespace {

using TNames = std::vector<std::u16string>;

class SQLiteMetadata : public TSQLiteTest {
protected:
    // A data source on Name, whose schema is made of Statements.
    std::shared_ptr<IDataSource> SourceOf(const std::string& Name, const TNames& Statements,
                                          const std::shared_ptr<ISQLiteConfig>& Config = nullptr) {
        auto source =
            NewDataSource(NewDataContext(TSQLiteAdapter::GetInstance(), Config ? Config : ConfigOf(Name)));
        for (const std::u16string& statement : Statements)
            source->Exec(RawWrite(statement));
        return source;
    }

    static TQueryEntity Table(std::u16string_view Name, std::u16string_view Qualifier = u"") {
        TEntityRef ref;
        TQueryEntity entity;
        entity.Init(ref, Qualifier, Name);
        return entity;
    }
};

struct TFieldCase {
    std::u16string Table; // its columns: a single column "c" unless said otherwise
    std::u16string Column;
    TFieldKind Kind;
    TFieldAttrSet Attrs;
    std::u16string Default;
};

} // namespace

TEST_F(SQLiteMetadata, ColumnsBecomeFieldDefinitionsWithKeysDefaultsAndRowIds) {
    auto source = SourceOf("fields.db", {u"create table ipk (c INTEGER PRIMARY KEY)",
                                         u"create table lower_ipk (c integer primary key)",
                                         u"create table int_pk (c INT PRIMARY KEY)",
                                         u"create table pair (a integer, b integer, primary key (a, b))",
                                         u"create table plain (c text not null default 'x', n int8, "
                                         u"d DOUBLE default 1.5, j jpeg, u whatever)"});
    using A = TFieldAttr;
    const TFieldCase cases[] = {
        {u"ipk", u"c", TFieldKind::Int64, {A::PrimaryKey, A::Identity}, u""},
        {u"lower_ipk", u"c", TFieldKind::Int64, {A::PrimaryKey, A::Identity}, u""},
        {u"int_pk", u"c", TFieldKind::String, {A::PrimaryKey}, u""},
        {u"pair", u"a", TFieldKind::Int64, {A::PrimaryKey}, u""},
        {u"pair", u"b", TFieldKind::Int64, {A::PrimaryKey}, u""},
        {u"plain", u"c", TFieldKind::String, {A::Required, A::HasDefault}, u"'x'"},
        {u"plain", u"n", TFieldKind::Byte, {}, u""},
        {u"plain", u"d", TFieldKind::Float, {A::HasDefault}, u"1.5"},
        {u"plain", u"j", TFieldKind::Blob, {}, u""},
        {u"plain", u"u", TFieldKind::String, {}, u""},
    };
    auto metadata = NewSQLiteMetadata(source);
    for (const TFieldCase& c : cases) {
        SCOPED_TRACE(KTStr::ToUTF8(c.Table + u"." + c.Column));
        const PEntityDef def = metadata->GetEntity(Table(c.Table));
        const int32_t index = def->IndexOf(c.Column);
        ASSERT_GE(index, 0);
        const TFieldDef& field = def->Field(index);
        EXPECT_EQ(field.Kind, c.Kind);
        EXPECT_EQ(field.Attrs, c.Attrs);
        EXPECT_EQ(field.DefaultExpr, c.Default);
    }
    const PEntityDef plain = metadata->GetEntity(Table(u"PLAIN"));
    EXPECT_EQ(metadata->GetFieldNames(Table(u"plain")), (TNames{u"c", u"n", u"d", u"j", u"u"}));
    EXPECT_EQ(plain->Field(1).NativeType, u"int8");
    EXPECT_EQ(plain->FIdentityIndex, -1);
    EXPECT_EQ(metadata->GetEntity(Table(u"ipk"))->FIdentityIndex, 0);
    EXPECT_EQ(metadata->GetEntity(Table(u"pair"))->FPKIndexes, (std::vector<int32_t>{0, 1}));
}

TEST_F(SQLiteMetadata, AnUnknownTableRaisesAndIsNotCached) {
    auto source = SourceOf("unknown.db", {});
    auto metadata = NewSQLiteMetadata(source);
    EXPECT_EQ(metadata->GetName(), u"unknown");
    try {
        (void)metadata->GetEntity(Table(u"ghost"));
        FAIL() << "no error";
    } catch (const EDataLibException& e) {
        EXPECT_EQ(e.Message(), u"TMetadataBase.GetEntity: unknown entity \"ghost\" on \"unknown\"");
    }
    source->Exec(RawWrite(u"create table ghost (a text)"));
    EXPECT_EQ(metadata->GetFieldNames(Table(u"ghost")), TNames{u"a"});
}

TEST_F(SQLiteMetadata, OneTableNameInTwoDatabasesHasTwoDefinitions) {
    SourceOf("side.db", {u"create table t (x text, y text)"});
    auto config = ConfigOf("main.db");
    config->AttachDatabase(u"side", PathOf("side.db"), TAttachMode::Required);
    auto metadata = NewSQLiteMetadata(SourceOf("main.db", {u"create table t (a integer)"}, config));
    EXPECT_EQ(metadata->GetFieldNames(Table(u"t")), TNames{u"a"});
    EXPECT_EQ(metadata->GetFieldNames(Table(u"t", u"side")), (TNames{u"x", u"y"}));
    const PEntityDef side = metadata->GetEntity(Table(u"t", u"side"));
    EXPECT_NE(metadata->GetEntity(Table(u"t")), side);
    // A definition addresses its table with the same qualifier.
    EXPECT_EQ(SourceExprText(side->EntityExpr()), side->FKey);
}

TEST_F(SQLiteMetadata, EntityNamesLeaveOutSQLitesTablesUnlessAsked) {
    auto source = SourceOf("names.db", {u"create table b (id integer primary key autoincrement)",
                                        u"create table a (x text)", u"create view v as select * from a",
                                        u"create index a_x on a (x)"});
    auto metadata = NewSQLiteMetadata(source);
    EXPECT_EQ(metadata->GetEntityNames(false), (TNames{u"b", u"a"}));
    EXPECT_EQ(metadata->GetEntityNames(true), (TNames{u"b", u"sqlite_sequence", u"a"}));
}

TEST_F(SQLiteMetadata, SchemaStatementsListTablesIndexesAndTriggersByCreation) {
    const TNames statements = {
        u"create table songs (id integer primary key autoincrement, title text unique, key int8)",
        u"create view titles as select title from songs",
        u"create index songs_title on songs (title collate UTF8_U_CI)",
        u"create table log (song int64)",
        u"create trigger songs_log after insert on songs begin insert into log values (new.id); end",
        u"create table sqliteXlike (a)",
    };
    auto source = SourceOf("schema.db", statements);
    const auto ddl = std::dynamic_pointer_cast<ISQLiteMetadata>(NewSQLiteMetadata(source))->GetSchemaDDL();

    // The view, the automatic index of the unique column and sqlite_sequence are left out; the
    // underscore of the pattern matches itself only, so "sqliteXlike" stays.
    ASSERT_EQ(ddl.size(), 5u);
    const std::pair<TDDLKind, std::u16string> expected[] = {{TDDLKind::Entity, u"songs"},
                                                            {TDDLKind::Index, u"songs_title"},
                                                            {TDDLKind::Entity, u"log"},
                                                            {TDDLKind::Trigger, u"songs_log"},
                                                            {TDDLKind::Entity, u"sqliteXlike"}};
    for (size_t i = 0; i < ddl.size(); ++i) {
        EXPECT_EQ(ddl[i].Kind, expected[i].first);
        EXPECT_EQ(ddl[i].Name, expected[i].second);
    }
    EXPECT_TRUE(SameSQL(ddl[0].Def, statements[0]));
    EXPECT_TRUE(SameSQL(ddl[3].Def, statements[4]));
    ASSERT_EQ(ddl[0].Fields.size(), 3u);
    EXPECT_EQ(ddl[0].Fields[2].Name, u"key");
    EXPECT_EQ(ddl[0].Fields[2].Kind, TFieldKind::Byte);
    EXPECT_EQ(ddl[0].Fields[2].NativeType, u"int8");
    EXPECT_TRUE(ddl[1].Fields.empty());
}

TEST_F(SQLiteMetadata, SystemTableModelsNameTheirTablesAndColumns) {
    auto source = SourceOf("model.db", {u"create table a (id integer primary key autoincrement)",
                                        u"insert into a default values", u"insert into a default values"});
    SQLiteSysMdl::sqlite_sequence sequence;
    EXPECT_EQ(source
                  ->FetchValue(
                      SelectFrom(sequence.Entity())->Select(sequence.seq())->Where(sequence.name() == u"a"))
                  .AsInt64Or(-1),
              2);
    SQLiteSysMdl::sqlite_schema schema;
    EXPECT_EQ(source
                  ->FetchValue(SelectFrom(schema.Entity(u"main"))
                                   ->Select(schema.tbl_name())
                                   ->Where(schema.type_() == u"table" && schema.rootpage() > 0 &&
                                           schema.name() == u"a"))
                  .AsStringOr(u""),
              u"a");
    EXPECT_EQ(SQLiteSysMdl::TableNames(), (TNames{u"sqlite_master", u"sqlite_sequence"}));
}
