#pragma once
// A profile in a temporary folder with the media and song libraries, their key databases and the
// collections database, for the keyword-key and collection tests.
#include "base/test/KT.TestTempFolder.h"
#include "base/threading/KT.Threads.h"
#include "data/access/CR.Data.Profile.h"
#include "data/core/KT.QueryBuilder.Queries.h"
#include "data/sqlite/CR.SQLiteEngine.h"

#include <gtest/gtest.h>

#include <string>

class TSearchProfile : public testing::Test {
protected:
    using P = TcrProfileData;

    void SetUp() override {
        ASSERT_TRUE(Folder.Valid());
        const char* roots[] = {"Content", "Options", "OptionsThumbs", "CacheThumbs"};
        for (size_t i = 0; i < 4; ++i) {
            Folder.MakeFolder(roots[i]);
            Roots[i] = TFilePath(Folder.At16(roots[i]));
        }
        Access = NewProfileDataAccess(Engine, NewGUID(), Roots, TICULocaleID::Root());
        for (P data : {P::Media, P::MediaKeys, P::Songs, P::SongKeys, P::Collections})
            ASSERT_TRUE(Access->Create(data));
    }

    // The libraries with their keys attached; the tests write outside transactions.
    std::shared_ptr<IDataSource> Media() {
        return Access->OpenMedia(TcrProfileDataSet().Include(P::MediaKeys), TDataOpen::NoRevTracking);
    }
    std::shared_ptr<IDataSource> Songs() {
        return Access->OpenSongs(TcrProfileDataSet().Include(P::SongKeys), TDataOpen::NoRevTracking);
    }

    int64_t Scalar(const std::shared_ptr<IDataSource>& DB, const std::u16string& Sql) {
        return DB->TryFetchValue(RawRead(Sql)).AsInt64Or(-1);
    }

    TTestTempFolder Folder;
    std::shared_ptr<IDataEngine> Engine = NewSQLiteEngine();
    TcrProfileDataRootPaths Roots;
    std::shared_ptr<IProfileDataAccess> Access;
};

// A thread that never runs, for its abort flag.
class TIdleThread : public TktThread {
public:
    TIdleThread() : TktThread(true) {}
    void Execute() override {}
};
