// The download queue on a real queue file: requests, states, the pending list, the notifier, and a
// change by another program heard through the file watch.
#include "data/scripture/CR.BibleDownloadQueue.h"

#include "base/test/KT.TestTempFolder.h"
#include "data/core/KT.QueryBuilder.Queries.h"
#include "data/models/BibleDownloads1_Model.h"
#include "data/sqlite/CR.SQLiteEngine.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

// Drives the download queue on a queue file in a temporary folder and checks what it stores and
// whom it tells. The fixture hands this notifier to the queue, which reports requests and status
// changes to it, and the tests read them back from Calls in the order they came. Changes made by
// another program take a different path: a second engine writes to the same file and the queue's
// own observers are told. That notice may arrive on another thread, so the test waits for it with
// a mutex and a condition variable.
struct TRecordingNotifier final : IBibleDownloadNotifier {
    void DownloadRequested(const std::u16string& ProfileName) override {
        Calls.push_back(u"requested " + ProfileName);
    }
    void StatusChanged(int64_t, int32_t ErrorNo) override {
        // The number becomes a single digit, so this suits errors 0 to 9: 5 is recorded as "status
        // 5".
        Calls.push_back(u"status " + std::u16string(1, static_cast<char16_t>(u'0' + ErrorNo)));
    }
    std::vector<std::u16string> Calls;
};

// Queue is declared last and so destroyed first, while the notifier, the data access and the
// folder it was built on still exist.
class BibleDownloadQueueTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Folder.Valid());
        TcrAppDataRootPaths roots;
        for (auto& root : roots)
            root = TFilePath(Folder.Path16());
        Access = NewAppDataAccess(Engine, roots);
        Queue = NewBibleDownloadQueue(Access, TFilePath(Folder.At16("bible_downloads.1.db")), Notifier);
    }
    TTestTempFolder Folder;
    std::shared_ptr<IDataEngine> Engine = NewSQLiteEngine();
    std::shared_ptr<IAppDataAccess> Access;
    std::shared_ptr<TRecordingNotifier> Notifier = std::make_shared<TRecordingNotifier>();
    std::shared_ptr<IBibleDownloadQueue> Queue;
};

} // namespace

TEST_F(BibleDownloadQueueTest, RequestsStatesAndPendingOrder) {
    // An id that was never requested has a state too and is not an error.
    EXPECT_EQ(Queue->StatusOf(7).State, TBibleDownloadState::None);
    EXPECT_FALSE(Queue->StatusOf(7).IsQueued());
    Queue->Request(u"Main", 7, u"KJV");
    Queue->Request(u"Main", 3, u"NIV");
    // A repeated request adds no second entry, as the pending list below shows 7 once.
    Queue->Request(u"Main", 7, u"KJV");
    // The quote and the SQL behind it have to come back unchanged as part of the name.
    Queue->Request(u"Main", 9, u"ESV'; drop table bible; --");
    // Pending sorts by id, not by time: the requests came as 7, 3, 7, 9 and are listed as 3, 7, 9.
    EXPECT_EQ(Queue->Pending(), (std::vector<TBibleDownloadRequest>{
                                    {3, u"NIV"}, {7, u"KJV"}, {9, u"ESV'; drop table bible; --"}}));
    // An error other than 0 marks the download as failed and takes it off the pending list, which
    // leaves 3 and 9.
    Queue->SetStatus(7, 5);
    EXPECT_EQ(Queue->StatusOf(7).State, TBibleDownloadState::Failed);
    EXPECT_EQ(Queue->StatusOf(7).ErrorNo, 5);
    EXPECT_EQ(Queue->Pending().size(), 2u);
    // Requesting a failed download again makes it pending and clears its error.
    Queue->Request(u"Main", 7, u"KJV");
    EXPECT_EQ(Queue->StatusOf(7).State, TBibleDownloadState::Pending);
    EXPECT_EQ(Queue->StatusOf(7).ErrorNo, 0);
    // Status 0 means done, after which the id reads as if it had never been requested.
    Queue->SetStatus(7, 0);
    EXPECT_EQ(Queue->StatusOf(7).State, TBibleDownloadState::None);
    // Five requests and two status changes make seven calls, so the repeated request was reported
    // as well. Index 4 is the call right after the first four requests.
    EXPECT_EQ(Notifier->Calls.size(), 7u);
    EXPECT_EQ(Notifier->Calls[4], u"status 5");
}

TEST_F(BibleDownloadQueueTest, AChangeByTheOtherProgramReachesObservers) {
    // The row has to exist beforehand, because the other program below updates and does not
    // insert.
    Queue->Request(u"Main", 1, u"A");
    std::mutex mutex;
    std::condition_variable changed;
    int32_t count = 0;
    std::shared_ptr<ISubscription> sub;
    Queue->GetOnChange()->Add(sub, [&] {
        std::lock_guard lock(mutex);
        ++count;
        changed.notify_all();
    });
    // The other program: its own engine and connection on the same file.
    TcrAppDataRootPaths roots;
    for (auto& root : roots)
        root = TFilePath(Folder.Path16());
    const auto other = NewAppDataAccess(NewSQLiteEngine(), roots);
    BibleDownloads1Mdl::bible bible;
    // There is no condition, so the update reaches every row of the table, here just the one with
    // id 1.
    other->OpenBibleDownloads({})->Exec(UpdateTable(bible.Entity())->Value(bible.error_no(), Param(3)));
    other->PurgeConnections(nullptr);
    std::unique_lock lock(mutex);
    // Testing the count also covers a notice that came before the wait began.
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return count > 0; }));
    // Unlocked before the subscription is dropped, as a callback may still be waiting for the
    // mutex.
    lock.unlock();
    sub.reset();
    EXPECT_EQ(Queue->StatusOf(1).ErrorNo, 3);
}
