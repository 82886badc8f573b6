// The catalog over a real bible folder: slots by id, hidden and last-used translations in the
// settings file, installations handed over as "*.new", loads on demand, and a file added from
// outside picked up through the folder watch.
#include "data/scripture/CR.BibleCatalog.h"

#include "base/core/KT.Utf8.h"
#include "base/formats/KT.IniFile.h"
#include "base/test/KT.TestTempFolder.h"
#include "data/core/KT.QueryBuilder.Queries.h"
#include "data/sqlite/CR.SQLiteEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>

namespace {

using Kind = TBibleCatalogChangeKind;

// Runs the catalog against real translation files in a temporary folder and compares its slots,
// its settings file and its change notices with what was put there. A test writes its files with
// MakeBible, calls Open, and from then on acts through Catalog. The subscription made in Open
// appends every notice to Changes_ under Mutex, as notices may come from the folder watch's
// thread, and TakeChanges empties that list between steps. Files and settings have to be in place
// before Open unless the test is about a later change.
class BibleCatalogTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Folder.Valid());
        std::filesystem::create_directories(Folder.At("bibles"));
        std::filesystem::create_directories(Folder.At("staging"));
        // Every root points into the temporary folder, so no application data is looked for
        // elsewhere.
        TcrAppDataRootPaths roots;
        for (auto& root : roots)
            root = TFilePath(Folder.Path16());
        Access = NewAppDataAccess(Engine, roots);
        Roots = {TFilePath(Folder.At16("bibles")), TFilePath(Folder.At16("bibles.ini"))};
    }
    // The subscription goes before the catalog, and both go before the members are destroyed. Left
    // to the destructor, Mutex and Changes_ would be gone before Sub, and a late notice would
    // touch dead objects.
    void TearDown() override {
        Sub.reset();
        Catalog.reset();
    }
    // A translation file with its header and one book.
    void MakeBible(const std::string& Path, int32_t Id, std::u16string_view Abbrev) {
        const TFilePath file(KTStr::FromUTF8(Path));
        ASSERT_TRUE(Access->Create(TcrFileData::Bible, file));
        const auto db = Access->OpenBible(file, {});
        // The values are pasted into the SQL text, so Abbrev must not contain a single quote.
        db->Exec(RawWrite(u"insert into header (id, key, name, abbrev_name, lang_code, plugin_version, "
                          u"format_version) values (" +
                          KTStr::FromUTF8(std::to_string(Id)) + u", 0, 'Bible', '" + std::u16string(Abbrev) +
                          u"', 'en', 1, 1)"));
        db->Exec(RawWrite(u"insert into books (rowid, name, abbrev_name, book_info, verse_info) values "
                          u"(1, 'Genesis', 'Gen', x'0102', x'')"));
        // The tests go on to rename or shorten this file or to open it through the catalog, so the
        // connections used to write it are purged first.
        Access->PurgeConnections(nullptr);
    }
    // The observer is added after the catalog has been built, so notices raised during
    // construction are not recorded.
    void Open() {
        Catalog = NewBibleCatalog(Access, Roots);
        Catalog->GetOnChange()->Add(Sub, [this](std::span<const TBibleCatalogChange> Changes) {
            std::lock_guard lock(Mutex);
            Changes_.insert(Changes_.end(), Changes.begin(), Changes.end());
            Changed.notify_all();
        });
    }
    std::vector<TBibleCatalogChange> TakeChanges() {
        std::lock_guard lock(Mutex);
        // Handing the list out and emptying it happen under one lock, so no notice is lost or
        // returned twice.
        return std::exchange(Changes_, {});
    }
    std::u16string Setting(std::u16string_view Key) {
        // The file is opened anew on each call, so the answer is what the catalog has saved and
        // not what it holds in memory. The default tells a missing key from a stored value.
        return NewIniFile(Roots[1].Text())->ReadString(u"Bible_Settings", Key, u"<none>");
    }

    TTestTempFolder Folder;
    std::shared_ptr<IDataEngine> Engine = NewSQLiteEngine();
    std::shared_ptr<IAppDataAccess> Access;
    TcrBibleDataRootPaths Roots;
    std::shared_ptr<IBibleCatalog> Catalog;
    std::shared_ptr<ISubscription> Sub;
    std::mutex Mutex;
    std::condition_variable Changed;
    std::vector<TBibleCatalogChange> Changes_;
};

} // namespace

TEST_F(BibleCatalogTest, EmptyFolderHasNoSlots) {
    Open();
    EXPECT_EQ(Catalog->GetCount(), 0);
    TInstalledBible item;
    EXPECT_FALSE(Catalog->TryGetItem(0, item));
    TBibleTranslation translation;
    // 256 is the first value that no longer fits a byte; cut to eight bits it would turn into slot
    // 0.
    for (int32_t id : {0, -1, 256})
        EXPECT_FALSE(Catalog->TryGetTranslation(id, translation)) << id;
}

TEST_F(BibleCatalogTest, SlotsHiddenAndLastUsedTranslations) {
    MakeBible(Folder.At("bibles/three.crb"), 3, u"THR");
    // 7 + 128 is 135, and 135 & 127 gives 7 again, so the file lands in slot 7.
    MakeBible(Folder.At("bibles/seven.crb"), 7 + 128, u"SVN"); // the id keeps its low 7 bits
    MakeBible(Folder.At("bibles/broken.crb"), 9, u"BRK");
    // An SQLite file starts with a 100-byte header, so what is left has no complete page and
    // cannot be read as a database.
    std::filesystem::resize_file(Folder.At("bibles/broken.crb"), 100);
    {
        const auto ini = NewIniFile(Roots[1].Text());
        // Of these entries 7 alone hides a translation: x is not a number and 300 lies beyond the
        // ids a slot can have.
        ini->WriteString(u"Bible_Settings", u"Removed_Bibles", u"7,x,300,3x");
        ini->WriteInteger(u"Bible_Settings", u"Last_Bible", 7);
        // Saved before Open, because the catalog reads the settings from the file and not from
        // this object.
        ini->Save();
    }
    Open();
    // The count is the highest id in use plus one, 7 + 1, and not the number of translations. The
    // broken file with id 9 does not raise it to 10.
    EXPECT_EQ(Catalog->GetCount(), 8);
    TInstalledBible item;
    // The gaps below 7 are refused just like slot 8, which is the first one past the end.
    for (int32_t empty : {0, 1, 2, 4, 5, 6, 8})
        EXPECT_FALSE(Catalog->TryGetItem(empty, item)) << empty;
    ASSERT_TRUE(Catalog->TryGetItem(7, item));
    EXPECT_EQ(item.Header.AbbrevName, u"SVN");
    EXPECT_FALSE(item.Visible);
    ASSERT_TRUE(Catalog->TryGetItem(3, item));
    EXPECT_TRUE(item.Visible); // "3x" is no number
    EXPECT_EQ(Catalog->GetLastBibleTranslation(), 7);

    TBibleTranslation translation;
    ASSERT_TRUE(Catalog->TryGetTranslation(3, translation));
    EXPECT_EQ(translation.Book(1).FName, u"Genesis");

    // Clears whatever has been recorded so far, so the comparison below covers the SetVisible
    // calls alone.
    TakeChanges();
    Catalog->SetVisible(7, true);
    // The setting is written anew from the hidden translations, so the unusable entries x, 300 and
    // 3x disappear along with 7.
    EXPECT_EQ(Setting(u"Removed_Bibles"), u"");
    Catalog->SetVisible(3, false);
    EXPECT_EQ(Setting(u"Removed_Bibles"), u"3");
    // Neither call changes anything: 3 is hidden already and slot 5 is empty. Hence the list below
    // has two notices for four calls.
    Catalog->SetVisible(3, false);
    Catalog->SetVisible(5, false);
    EXPECT_EQ(TakeChanges(), (std::vector<TBibleCatalogChange>{TBibleCatalogChange::New(Kind::Display, 7),
                                                               TBibleCatalogChange::New(Kind::Display, 3)}));
    Catalog->SetLastBibleTranslation(3);
    EXPECT_EQ(Setting(u"Last_Bible"), u"3");
}

TEST_F(BibleCatalogTest, InstallationsHandedOverReplaceTheirFile) {
    MakeBible(Folder.At("bibles/kjv.crb"), 3, u"OLD");
    // Both files carry id 3, so the abbreviation is what shows which of them the catalog has read.
    MakeBible(Folder.At("staging/kjv.crb"), 3, u"NEW");
    // Built in the staging folder and then renamed, so the finished file appears under its .new
    // name in one step.
    std::filesystem::rename(Folder.At("staging/kjv.crb"), Folder.At("bibles/kjv.new"));
    Open();
    // By the time Open returns the handed-over file has taken the place of kjv.crb, and its .new
    // name is gone.
    EXPECT_FALSE(std::filesystem::exists(Folder.At("bibles/kjv.new")));
    TInstalledBible item;
    ASSERT_TRUE(Catalog->TryGetItem(3, item));
    EXPECT_EQ(item.Header.AbbrevName, u"NEW");
    Catalog->Refresh();
    // A refresh concerns no single translation, so both notices carry -1. Both are there as soon
    // as Refresh returns, so no waiting is needed.
    EXPECT_EQ(TakeChanges(),
              (std::vector<TBibleCatalogChange>{TBibleCatalogChange::New(Kind::BeforeRefresh, -1),
                                                TBibleCatalogChange::New(Kind::AfterRefresh, -1)}));
}

TEST_F(BibleCatalogTest, AFileAddedFromOutsideIsPickedUp) {
    // The catalog is opened on the empty folder first; otherwise the file would be found at the
    // start and not through the watch.
    Open();
    MakeBible(Folder.At("staging/other.crb"), 12, u"OTH");
    std::filesystem::rename(Folder.At("staging/other.crb"), Folder.At("bibles/other.crb"));
    std::unique_lock lock(Mutex);
    // The condition is tested before the first wait, so a refresh that finished before the lock
    // was taken still counts. The 20 seconds are an upper limit, not a delay.
    EXPECT_TRUE(Changed.wait_for(lock, std::chrono::seconds(20), [&] {
        for (const auto& change : Changes_)
            if (change.Kind == Kind::AfterRefresh)
                return true;
        return false;
    }));
    // Released before the catalog is called, so a callback waiting for Mutex is not held up by
    // this thread.
    lock.unlock();
    EXPECT_EQ(Catalog->GetCount(), 13);
}

TEST(BibleCatalogChanges, OwnMovesDoNotCallForARefresh) {
    const auto entry = [](std::u16string Path) { return TFileChangeNotice{u"/b", std::move(Path)}; };
    struct Case {
        std::vector<TFileChangeNotice> Notices;
        std::vector<std::u16string> Self;
        bool Refresh;
        bool SelfCleared;
    };
    TFileChangeNotice watch = entry(u"/b/x.crb");
    watch.Kind = TNoticeKind::Watch;
    // Self lists the file names the catalog has moved itself. A.NEW and a.crb together use up
    // a.new and a.crb despite the different case, so no refresh is needed and the list is emptied.
    // With z.crb among the notices one name is foreign, so a refresh is due and the list stays. A
    // path that ends at the folder names no file and also calls for a refresh.
    const std::vector<Case> cases = {
        {{}, {u"a.new"}, false, false},
        {{watch}, {}, false, true},
        {{entry(u"/b/A.NEW"), entry(u"/b/a.crb")}, {u"a.new", u"a.crb"}, false, true},
        {{entry(u"/b/a.crb"), entry(u"/b/z.crb")}, {u"a.new", u"a.crb"}, true, false},
        {{entry(u"/b/a.crb")}, {}, true, true},
        {{entry(u"/b/")}, {u"a.crb"}, true, false},
    };
    for (const Case& c : cases) {
        // The function changes the list it is given, so it works on a copy of the constant case.
        std::vector<std::u16string> self = c.Self;
        EXPECT_EQ(BibleChangeNeedsRefresh(c.Notices, self), c.Refresh) << c.Notices.size();
        EXPECT_EQ(self.empty(), c.SelfCleared) << c.Notices.size();
    }
}

// The scope holds off every other thread's use of the catalog until it is unlocked or released.
TEST_F(BibleCatalogTest, ALockScopeHoldsOffOtherThreadsUntilItEnds) {
    MakeBible(Folder.At("bibles/three.crb"), 3, u"THR");
    Open();
    // The first round ends the lock through Unlock, the second by letting go of the scope alone.
    for (bool unlock : {true, false}) {
        std::shared_ptr<ILockScope> scope;
        Catalog->Lock(scope);
        ASSERT_NE(scope, nullptr);
        std::atomic<bool> done{false};
        std::thread reader([&] {
            TInstalledBible item;
            EXPECT_TRUE(Catalog->TryGetItem(3, item));
            done.store(true);
        });
        // This holds whether or not the reader has reached the catalog yet, so no delay is needed
        // before it.
        EXPECT_FALSE(done.load()); // it cannot pass the write lock while the scope holds it
        if (unlock) {
            scope->Unlock();
            scope->Unlock(); // once only
        }
        // Must come before the join: in the second round this is what ends the lock, and the
        // reader would otherwise never finish.
        scope.reset();
        reader.join();
        EXPECT_TRUE(done.load());
    }
}
