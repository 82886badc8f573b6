// Migration of archive databases: current archives pass, older ones are converted in place, and
// refusals, stale conversion folders and databases held by others leave the archive intact.
#include "data/archives/CR.Migration.Archive.h"
#include "data/archives/CR.PresDocVersion.h"
#include "data/archives/tests/KT.ArchiveTestSupport.h"

#include "base/io/KT.PosixIO.h"
#include "base/test/KT.ChildProcess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct TStatusLog : IcrArchiveMigrationHandler {
    std::vector<std::string>* Events = nullptr;
    void NotifyStatus(TcrArchiveStatus Status) override {
        Events->push_back("status " + std::to_string(static_cast<int>(Status)));
    }
};

class ArchiveMigrationTest : public TArchiveDBTest {
protected:
    void SetUp() override {
        TArchiveDBTest::SetUp();
        Data = NewAppDataAccess(Engine, {});
        Migration = NewMigrationDataAccess(Engine);
    }
    // A saved archive at "a.crsx" stamped with Version, its file table without the file_hash
    // column when Old, then opened into "work".
    std::shared_ptr<IArchive> Make(const std::u16string& Version, bool Old) {
        auto archive = CRArchive::New(Data, TArchiveKind::Schedule, PathOf("make"),
                                      {TArchiveOpt::CleanUpOnClose}, nullptr);
        auto db = archive->OpenDB();
        Exec(db, u"insert into presentation (rowid, description) values (7, 'kept')");
        if (Old) {
            Exec(db, u"drop index file_Index01");
            Exec(db, u"alter table file drop column file_hash");
        }
        WritePresDocVersion(db, TcrVersionRange{TcrVersion(Version), TcrVersion(u"6.5.1.0")});
        db.reset();
        EXPECT_TRUE(archive->SaveAs(PathOf("a.crsx"), nullptr));
        archive->Close();
        return CRArchive::Open(Data, PathOf("a.crsx"), PathOf("work"), {}, nullptr);
    }
    TcrVersionRange VersionOf(const std::shared_ptr<IArchive>& Archive) {
        TcrVersionRange range;
        ReadPresDocVersion(Archive->OpenDB(), range);
        return range;
    }

    std::shared_ptr<IAppDataAccess> Data;
    std::shared_ptr<IMigrationDataAccess> Migration;
};

TEST_F(ArchiveMigrationTest, CurrentArchivePassesUntouched) {
    auto archive = Make(u"8.0.7.0", false);
    const std::string before = Folder.Read("work/main.db");
    EXPECT_TRUE(MigrateArchive(Migration, archive, nullptr, nullptr, nullptr));
    ASSERT_TRUE(archive);
    EXPECT_EQ(Folder.Read("work/main.db"), before);
    EXPECT_FALSE(Folder.Exists("work/$conversion_temp"));
}

TEST_F(ArchiveMigrationTest, OlderArchiveIsConvertedInPlace) {
    auto archive = Make(u"8.0.6.0", true);
    Folder.Write("work/$conversion_temp/stale.txt", "left by a crash");
    std::vector<std::pair<int64_t, int64_t>> steps;
    EXPECT_TRUE(MigrateArchive(
        Migration, archive, [&](int64_t D, int64_t T) { steps.emplace_back(D, T); }, nullptr, nullptr));
    ASSERT_TRUE(archive);
    EXPECT_EQ(VersionOf(archive).FVersion.FStr, u"8.0.7.0");
    EXPECT_EQ(VersionOf(archive).FMinVersion.FStr, u"6.5.1.0");
    auto db = archive->OpenDB();
    EXPECT_EQ(Int(db, u"select rowid from presentation where description = 'kept'"), 7);
    EXPECT_EQ(Int(db, u"select count(*) from pragma_table_info('file') where name = 'file_hash'"), 1);
    EXPECT_FALSE(Folder.Exists("work/$conversion_temp"));
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back().first, steps.back().second);
}

TEST_F(ArchiveMigrationTest, DatabaseHeldByAnotherOpenStaysAsItWas) {
    auto archive = Make(u"8.0.6.0", true);
    archive->ReleaseConnections();
    const std::string before = Folder.Read("work/main.db");
    const int holder = KTPosix::Open(Folder.At("work/main.db").c_str(), O_RDONLY);
    ASSERT_TRUE(KTPosix::SetLock(holder, F_RDLCK));
    EXPECT_FALSE(MigrateFile(Migration, archive, nullptr, {300, 10, 100}));
    KTPosix::Close(holder);
    EXPECT_EQ(Folder.Read("work/main.db"), before);
    EXPECT_FALSE(Folder.Exists("work/$conversion_temp"));
}

// A connection of this process inside a write transaction holds SQLite's record locks: probing
// the file through a descriptor of its own would drop them, find the file free on the next poll
// and move the converted database under the open transaction.
TEST_F(ArchiveMigrationTest, OwnOpenTransactionKeepsItsLocksAndItsDatabase) {
    auto archive = Make(u"8.0.6.0", true);
    auto db = archive->OpenDB();
    TTransactionScope transaction;
    db->BeginTransaction(transaction);
    Exec(db, u"insert into presentation (rowid, description) values (8, 'open')");
    // Reading the file here would close a descriptor of it too: the inode tells whether it moved.
    const std::string path = Folder.At("work/main.db");
    ASSERT_TRUE(OtherProcessSeesALock(path));
    struct stat before {
    }, after{};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    EXPECT_FALSE(MigrateFile(Migration, archive, nullptr, {300, 10, 100}));
    EXPECT_TRUE(OtherProcessSeesALock(path)) << "the transaction lost its locks";
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the database was replaced under the transaction";
    transaction.Commit();
    EXPECT_EQ(Int(db, u"select count(*) from presentation where rowid in (7, 8)"), 2);
}

TEST_F(ArchiveMigrationTest, RefusedArchiveRunsTheFailureBeforeTheHandler) {
    auto archive = Make(u"6.A.1", false);
    std::vector<std::string> events;
    auto handler = std::make_shared<TStatusLog>();
    handler->Events = &events;
    EXPECT_FALSE(MigrateArchive(
        Migration, archive, nullptr, [&] { events.push_back("failure"); }, handler));
    EXPECT_FALSE(archive);
    EXPECT_EQ(events, (std::vector<std::string>{"failure", "status 2"}));
}

} // namespace
