// The revision monitor on real profile databases: own commits, commits of another process (a
// second data access over the same folders), suspension, and failures.
#include "data/profiles/CR.RevisionMonitor.h"

#include "base/core/KT.Exceptions.h"
#include "base/test/KT.ServeUntil.h"
#include "base/test/KT.TestSupport.h"
#include "base/test/KT.TestTempFolder.h"
#include "base/threading/KT.MainThread.h"
#include "data/core/KT.QueryBuilder.h"
#include "data/sqlite/CR.SQLiteEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace {

using P = TcrProfileData;

class RevisionMonitor : public testing::Test {
protected:
    void SetUp() override {
        TThread::SetMainThreadID(GetCurrentThreadId());
        ASSERT_TRUE(Folder.Valid());
        const char* roots[] = {"Content", "Options", "OptionsThumbs", "CacheThumbs"};
        for (size_t i = 0; i < 4; ++i) {
            Folder.MakeFolder(roots[i]);
            Roots[i] = TFilePath(Folder.At16(roots[i]));
        }
        Access = NewAccess(Engine);
        ASSERT_TRUE(Access->Create(TcrProfileDataSet{P::Songs, P::Themes, P::Alerts}));
        Monitor = TRevisionMonitor::Create(Access, {Roots[0], Roots[1]}, 50);
    }
    void TearDown() override {
        // A delivery in flight on a worker may hold the monitor a little longer, and then closes
        // its databases there: let the folder road go quiet first, and that closing end.
        Serve(150ms);
        std::weak_ptr<IRevisionMonitor> gone = Monitor;
        Monitor.reset();
        EXPECT_TRUE(ServeUntil([&] { return gone.expired(); }));
        Serve(100ms);
        while (CheckSynchronize(0)) {
        }
        TThread::SetMainThreadID(0);
    }

    std::shared_ptr<IProfileDataAccess> NewAccess(const std::shared_ptr<IDataEngine>& AEngine) {
        return NewProfileDataAccess(AEngine, NewGUID(), Roots, TICULocaleID::Root());
    }
    static void Commit(const std::shared_ptr<IDataSource>& DB, std::u16string_view Sql) {
        DB->BeginTransaction();
        DB->Exec(RawWrite(Sql));
        DB->EndTransaction();
    }
    // A commit by "another process": its own engine and data access, whose writer this monitor
    // does not hear.
    void CommitElsewhere(std::u16string_view Sql) {
        if (!Other)
            Other = NewAccess(NewSQLiteEngine());
        Commit(Other->OpenSongs({}), Sql);
    }
    static void Serve(std::chrono::milliseconds Time) {
        ServeUntil([] { return false; }, static_cast<int32_t>(Time.count()));
    }

    TTestTempFolder Folder;
    std::shared_ptr<IDataEngine> Engine = NewSQLiteEngine();
    TcrProfileDataRootPaths Roots;
    std::shared_ptr<IProfileDataAccess> Access;
    std::shared_ptr<IProfileDataAccess> Other;
    std::shared_ptr<IRevisionMonitor> Monitor;
};

} // namespace

TEST_F(RevisionMonitor, OwnCommitCallsBackOnTheMainThreadWithoutWaitingForTheFolder) {
    int songCalls = 0;
    int keyedCalls = 0;
    auto watch = Monitor->Watch(TRevisionMdl::Songs, {u"SONG"}, [&] { ++songCalls; });
    auto keyed = Monitor->Watch(TRevisionMdl::Songs, {u"song"}, 1, [&] { ++keyedCalls; });
    watch->Sync();
    Commit(Access->OpenSongs({}), u"insert into song (title) values ('a')");
    EXPECT_EQ(songCalls, 1) << "table names match ignoring ASCII case";
    Serve(300ms);
    EXPECT_EQ(songCalls, 1) << "the file notice of the same commit reports nothing new";
    EXPECT_EQ(keyedCalls, 0) << "keys must match";
}

TEST_F(RevisionMonitor, AnotherProcessCommitArrivesThroughTheFolderWatch) {
    std::atomic<int> calls{0};
    auto watch = Monitor->Watch(TRevisionMdl::Songs, {u"song"}, [&] { ++calls; });
    watch->MarkDataRev();
    EXPECT_FALSE(watch->SyncFoundNewerRev());
    watch->MarkDataRev();
    // Held folder notices: both commits land before the next poll, however slowly this runs.
    Monitor->Suspend();
    CommitElsewhere(u"insert into song (title) values ('a')");
    CommitElsewhere(u"insert into song (title) values ('b')");
    Monitor->Resume();
    ASSERT_TRUE(ServeUntil([&] { return calls > 0; }));
    Serve(300ms);
    EXPECT_EQ(calls, 1) << "two commits between polls give one call with the latest revision";
    EXPECT_TRUE(watch->SyncFoundNewerRev()) << "the data loaded after MarkDataRev is stale";
    watch->MarkDataRev();
    EXPECT_FALSE(watch->SyncFoundNewerRev());
}

TEST_F(RevisionMonitor, ASyncedRevisionIsNotReportedAgainAndLowerOnesAreTakenOverBySync) {
    CommitElsewhere(u"insert into song (title) values ('a')");
    std::atomic<int> calls{0};
    auto watch = Monitor->Watch(TRevisionMdl::Songs, {u"song"}, [&] { ++calls; });
    watch->Sync();
    Commit(Access->OpenSongs({}), u"insert into song (title) values ('b')");
    EXPECT_EQ(calls, 1);
    auto late = Monitor->Watch(TRevisionMdl::Songs, {u"song"}, [] {});
    late->Sync();
    EXPECT_EQ(calls, 1);
    Commit(Access->OpenSongs({}), u"update revision set revision_num = 1");
    Serve(300ms); // the folder road reads the lower revision; it calls nobody back
    EXPECT_EQ(calls, 1);
    watch->Sync();
    Commit(Access->OpenSongs({}), u"insert into song (title) values ('c')");
    EXPECT_EQ(calls, 2) << "after a sync to a lower revision the next one above it calls back";
}

TEST_F(RevisionMonitor, SuspendedFileNoticesComeAtTheLastResume) {
    std::atomic<int> calls{0};
    Monitor->Resume(); // no file subject yet: nothing
    auto watch = Monitor->Watch(TRevisionMdl::Songs, {u"song"}, [&] { ++calls; });
    Monitor->Suspend();
    Monitor->Suspend();
    CommitElsewhere(u"insert into song (title) values ('a')");
    Serve(500ms);
    Monitor->Resume();
    EXPECT_EQ(calls, 0);
    Monitor->Resume();
    EXPECT_EQ(calls, 1) << "delivered during the last Resume";
    try {
        Monitor->Resume();
        FAIL();
    } catch (const EKTException& E) {
        EXPECT_EQ(E.Message(), u"Resume called when not suspended");
    }
}

TEST_F(RevisionMonitor, MissingAccessAndMissingFolders) {
    try {
        TRevisionMonitor::Create(nullptr, {});
        FAIL();
    } catch (const EKTException& E) {
        EXPECT_EQ(E.Message(), u"NewRevisionMonitor: a profile data access is required");
    }
    const TFilePath missing(Folder.At16("missing"));
    auto monitor = TRevisionMonitor::Create(Access, {Roots[0], missing}, 50);
    try {
        monitor->Watch(TRevisionMdl::Songs, {u"song"}, [] {});
        FAIL();
    } catch (const EKTException& E) {
        EXPECT_EQ(E.Message(),
                  u"TRevisionMonitor: watched folder \"" + missing.Text() + u"\" does not exist");
    }
    Folder.MakeFolder("missing");
    EXPECT_NO_THROW(monitor->Watch(TRevisionMdl::Songs, {u"song"}, [] {})) << "the next Watch tries again";
}

TEST_F(RevisionMonitor, AFailedPollAfterACommitIsLoggedAndReportedByTheNextNotice) {
    // An observer that runs before the monitor's hides the revision table from its poll.
    const auto songsPath = GetRevisionFileName(Access, TRevisionMdl::Songs);
    auto raw = NewDataSource(Engine->NewContext(Engine->NewConfig(songsPath, {}, TICULocaleID::Root())));
    bool hide = true;
    std::shared_ptr<ISubscription> first;
    Access->GetRevisions()->GetChanges()->Add(first, [&](std::span<const TRevisionMdl>) {
        if (hide)
            raw->Exec(RawWrite(u"alter table revision rename to revision_hidden"));
    });
    Monitor = TRevisionMonitor::Create(Access, {Roots[0], Roots[1]}, 50);
    int calls = 0;
    auto watch = Monitor->Watch(TRevisionMdl::Songs, {u"song"}, [&] { ++calls; });
    TLogCapture log;
    EXPECT_NO_THROW(Commit(Access->OpenSongs({}), u"insert into song (title) values ('a')"));
    EXPECT_EQ(calls, 0);
    bool logged = false;
    for (const auto& entry : log.Entries())
        logged = logged || (entry.Level == TLogSeverity::Error &&
                            entry.Line.find(u"TRevisionMonitor") != std::u16string::npos);
    EXPECT_TRUE(logged);
    hide = false;
    raw->Exec(RawWrite(u"alter table revision_hidden rename to revision"));
    ASSERT_TRUE(ServeUntil([&] { return calls == 1; }))
        << "the file notice reports what the failed poll missed";
}
