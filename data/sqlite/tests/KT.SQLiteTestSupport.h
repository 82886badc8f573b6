#pragma once
// Test helpers of the SQLite adapter: real databases in a temporary folder, connections opened
// directly or through a data source, and a small table model.
#include "base/core/KT.Utf8.h"
#include "base/test/KT.TestTempFolder.h"
#include "data/sqlite/KT.SQLiteAdapter.h"
#include "data/test/KT.QueryTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The table "songs" (id integer primary key, title text, data blob, flag boolean) for the builder.
struct TSongsModel {
    TEntityRef Ref;
    TQueryEntity Entity() { return TQueryEntity::Of(Ref, u"songs"); }
    TQueryExpr Id() { return Ref.Field(u"songs", u"id"); }
    TQueryExpr Title() { return Ref.Field(u"songs", u"title"); }
    TQueryExpr Data() { return Ref.Field(u"songs", u"data"); }
    TQueryExpr Flag() { return Ref.Field(u"songs", u"flag"); }
};

inline constexpr std::u16string_view SongsDDL =
    u"create table songs (id integer primary key, title text, data blob, flag boolean)";

class TSQLiteTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Folder.Valid()); }

    std::u16string PathOf(const std::string& Name) const { return Folder.At16(Name); }
    std::shared_ptr<ISQLiteConfig> ConfigOf(const std::string& Name) const {
        return NewSQLiteConfig(PathOf(Name));
    }

    // A connection that must open.
    static std::shared_ptr<TSQLiteConnection>
    Open(const std::shared_ptr<ISQLiteConfig>& Config,
         const std::shared_ptr<IWriteEventBuffer>& Events = nullptr) {
        std::shared_ptr<IDataConnection> conn;
        const TDataOpenResult result =
            TSQLiteConnection::TryCreate(Config, TSQLiteAdapter::GetFormatter(), Events, conn);
        EXPECT_TRUE(result == TDataOpenResult::Existed || result == TDataOpenResult::Created);
        return std::dynamic_pointer_cast<TSQLiteConnection>(conn);
    }

    // A database Name with the songs table and Rows rows titled "song <n>".
    std::shared_ptr<TSQLiteConnection> OpenSongs(const std::string& Name, int Rows = 0) {
        auto conn = Open(ConfigOf(Name));
        conn->ExecSQL(u"BEGIN");
        conn->ExecSQL(SongsDDL);
        for (int i = 1; i <= Rows; ++i)
            conn->ExecSQL(u"insert into songs (title) values ('song " + KTStr::FromUTF8(std::to_string(i)) +
                          u"')");
        conn->ExecSQL(u"COMMIT");
        return conn;
    }

    static int64_t Count(TSQLiteConnection& Conn, std::u16string_view Table) {
        return std::stoll(KTStr::ToUTF8(Conn.QueryText(u"select count(*) from " + std::u16string(Table))));
    }

    TTestTempFolder Folder;
    TSongsModel Songs;
};
