#include "data/sqlite/tests/KT.SQLiteTestSupport.h"

#include "base/files/KT.IPCLock.h"

namespace {

constexpr std::u16string_view DefaultTail = u"|ro=0|fk=1|busy=5000|retry=4|sync=2|coll=root|num=0|opts=7|"
                                            u"lock=-1|poolLife=300000|poolMin=0|poolTimeout=60000";

} // namespace

TEST(SQLiteConfig, DefaultsGiveTheDocumentedIdentityText) {
    auto config = NewSQLiteConfig(u"/Data/Main.db");
    EXPECT_EQ(config->GetConnectionString(), u"sqlite:/Data/Main.db" + std::u16string(DefaultTail));
    // Files whose names differ only in letter case are different databases.
    EXPECT_NE(NewSQLiteConfig(u"/Data/main.db")->GetConnectionString(), config->GetConnectionString());
    EXPECT_EQ(config->GetSourceName(), u"Main");
    EXPECT_TRUE(config->GetAllowCreate());
    EXPECT_EQ(config->GetBusyRetryCount(), 4);
    EXPECT_EQ(config->GetGenOptions().Mask(), 13u);
}

TEST(SQLiteConfig, SettingsChainAcrossBaseAndSQLiteSetters) {
    auto config = NewSQLiteConfig(u"x.db");
    config->SetLockTimeoutMS(30000).SetBusyTimeout(100).SetPoolMinSize(1).SetJournalMode(TJournalMode::WAL);
    EXPECT_EQ(config->GetLockTimeoutMS(), 30000);
    EXPECT_EQ(config->GetBusyTimeout(), 100);
    EXPECT_EQ(config->GetPoolMinSize(), 1);
    EXPECT_TRUE(config->GetHasJournalMode());
    // Through the base interface too.
    std::shared_ptr<IDataConfig> base = config;
    EXPECT_EQ(base->GetLockTimeoutMS(), 30000);
    EXPECT_NE(base->GetConnectionString().find(u"|journal=4|"), std::u16string::npos);
}

TEST(SQLiteConfig, BusyRetryCountIsAtLeastOne) {
    for (const auto& [value, stored] : {std::pair{0, 1}, {-3, 1}, {7, 7}})
        EXPECT_EQ(NewSQLiteConfig(u"x.db")->SetBusyRetryCount(value).GetBusyRetryCount(), stored) << value;
}

TEST(SQLiteConfig, MemoryNamesAreRecognisedInAnyCase) {
    EXPECT_TRUE(NewSQLiteConfig(u":MEMORY:")->GetIsInMemory());
    EXPECT_FALSE(NewSQLiteConfig(u"memory.db")->GetIsInMemory());
}

TEST(SQLiteConfig, IdentityTextOptionalParts) {
    auto text = [](const std::function<void(ISQLiteConfig&)>& Set) {
        auto config = NewSQLiteConfig(u"a.db");
        Set(*config);
        return config->GetConnectionString();
    };
    EXPECT_EQ(text([](ISQLiteConfig& c) { c.SetGenOptions(TSQLiteConfig::DefaultGenOptions); }),
              text([](ISQLiteConfig&) {}));
    EXPECT_NE(text([](ISQLiteConfig& c) { c.SetGenOptions(TGenOptionSet::FromMask(15)); }).find(u"|gen=15|"),
              std::u16string::npos);
    EXPECT_NE(text([](ISQLiteConfig& c) { c.SetAllowCreate(false); }).find(u"|ac=0|"), std::u16string::npos);
    EXPECT_NE(text([](ISQLiteConfig& c) { c.SetUseTransactionMutex(true); }).find(u"|tmutex=1|"),
              std::u16string::npos);
    EXPECT_EQ(text([](ISQLiteConfig& c) { c.SetUseCollation(false); }).find(u"|coll="), std::u16string::npos);
    EXPECT_NE(text([](ISQLiteConfig& c) { c.SetUntrusted(true); }).find(u"|untrusted=1|"),
              std::u16string::npos);
}

TEST(SQLiteConfig, AttachedDatabasesAreSortedByAliasInTheIdentityText) {
    auto first = NewSQLiteConfig(u"a.db");
    first->AttachDatabase(u"hist", u"H.db", TAttachMode::Required)
        .AttachDatabase(u"bible", u"B.db", TAttachMode::Required);
    auto second = NewSQLiteConfig(u"a.db");
    second->AttachDatabase(u"bible", u"B.db", TAttachMode::Required)
        .AttachDatabase(u"hist", u"H.db", TAttachMode::Required);
    EXPECT_EQ(first->GetConnectionString(), second->GetConnectionString());
    EXPECT_NE(first->GetConnectionString().find(u"|@bible=B.db|@hist=H.db|"), std::u16string::npos);
    auto upper = NewSQLiteConfig(u"a.db");
    upper->AttachDatabase(u"HIST", u"H.db", TAttachMode::Required)
        .AttachDatabase(u"bible", u"B.db", TAttachMode::Required);
    EXPECT_NE(upper->GetConnectionString(), first->GetConnectionString());
    // The order of attaching is kept for the connections.
    EXPECT_EQ(first->GetAttachedDatabases().front().Alias, u"hist");
}

TEST(SQLiteConfig, OptionalAttachmentOfAMissingFileAddsNothing) {
    auto config = NewSQLiteConfig(u"a.db");
    const std::u16string before = NewSQLiteConfig(u"a.db")->GetConnectionString();
    TEntityQualifier qualifier;
    config->AttachDatabase(qualifier, u"hist", u"/no/such/missing.db", TAttachMode::Optional);
    EXPECT_TRUE(config->GetAttachedDatabases().empty());
    EXPECT_EQ(qualifier.Expr(), nullptr);
    EXPECT_EQ(config->GetConnectionString(), before);
    config->AttachDatabase(qualifier, u"hist", u"/no/such/missing.db", TAttachMode::Required);
    EXPECT_EQ(config->GetAttachedDatabases().size(), 1u);
    EXPECT_NE(qualifier.Expr(), nullptr);
}

TEST(SQLiteConfig, AssignAndCloneCopyEverySettingAndShareTheMutex) {
    TTestTempFolder folder;
    auto config = NewSQLiteConfig(folder.At16("x.db"));
    config->SetReadOnly(true).SetForeignKeys(false).SetBusyRetryCount(9).SetJournalMode(
        TJournalMode::Truncate);
    config->SetUseTransactionMutex(true).SetUntrusted(true).SetLocale(TICULocaleID::New(u"de"));
    config->AttachDatabase(u"hist", u"h.db", TAttachMode::Required);
    const auto mutex = config->GetTransactionMutex();
    const auto clone = std::dynamic_pointer_cast<ISQLiteConfig>(config->Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetConnectionString(), config->GetConnectionString());
    EXPECT_EQ(clone->GetTransactionMutex(), mutex);
    EXPECT_TRUE(clone->GetUntrusted());
    EXPECT_EQ(clone->GetAttachedDatabases().size(), 1u);
    // A plain data configuration leaves the SQLite settings alone.
    auto other = NewSQLiteConfig(u"y.db");
    other->Assign(*config);
    EXPECT_EQ(other->GetFileName(), config->GetFileName());
}

TEST(SQLiteConfig, TransactionMutexExistsOnlyWhenAsked) {
    TTestTempFolder folder;
    auto config = NewSQLiteConfig(folder.At16("x.db"));
    EXPECT_EQ(config->GetTransactionMutex(), nullptr);
    config->SetUseTransactionMutex(true);
    const auto mutex = config->GetTransactionMutex();
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(config->GetTransactionMutex(), mutex);
    auto* file = dynamic_cast<TFileLockMutex*>(mutex.get());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->FileName(), folder.At16("ktTranMutex.lck"));
    EXPECT_FALSE(folder.Exists("ktTranMutex.lck")); // made when first locked
}

TEST(SQLiteFileNames, UrisAreTurnedIntoPaths) {
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"/plain/path.db", u"/plain/path.db"},
        {u"file:///C:/Data/x.db?mode=ro", u"C:/Data/x.db"},
        {u"file://server/share/x.db", u"//server/share/x.db"},
        {u"FILE:///home/a%20b/c%25d.db", u"/home/a b/c%d.db"},
        {u"file:///home/a+b.db", u"/home/a+b.db"},
    };
    for (const auto& [name, path] : cases)
        EXPECT_EQ(SQLiteFilePath(name), path) << KTStr::ToUTF8(name);
}

TEST(SQLiteFileNames, UrisEncodeEveryByteOutsideTheUnreservedSet) {
    EXPECT_EQ(SQLiteFileUri(u"/a/b-c_d.~e.db"), u"file:///a/b-c_d.~e.db");
    EXPECT_EQ(SQLiteFileUri(u"/x/a?b#c%d&e f+g.db", u"mode=ro"),
              u"file:///x/a%3Fb%23c%25d%26e%20f%2Bg.db?mode=ro");
    EXPECT_EQ(SQLiteFileUri(u"/x/Lied \u00fc.db"), u"file:///x/Lied%20%C3%BC.db");
    // The encoded form reads back as the same path.
    EXPECT_EQ(SQLiteFilePath(SQLiteFileUri(u"/x/a?b#c%d&e f.db")), u"/x/a?b#c%d&e f.db");
}
