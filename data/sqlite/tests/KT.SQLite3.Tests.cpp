#include "data/sqlite/KT.SQLite3.h"

#include "base/core/KT.Utf8.h"
#include "base/libraries/KT.LibLoader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <unistd.h>

namespace {

bool AllEmpty(const TSQLite3EntryPoints& Table) {
    const TSQLite3EntryPoints empty{};
    return std::memcmp(&Table, &empty, sizeof Table) == 0;
}

KTSQLite3::TEntryPointLookup LookupWithout(std::string_view Missing) {
    return [Missing, linked = KTSQLite3::LinkedLookup()](std::string_view Name) -> void* {
        return Name == Missing ? nullptr : linked(Name);
    };
}

} // namespace

TEST(SQLite3Binding, TheProcessBindingIsLoadedAndNeverRaises) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NO_THROW(TktSQLite3Dependecies::CheckForErrors());
    ASSERT_TRUE(TktSQLite3Dependecies::Loaded());
    const TSQLite3EntryPoints& sq = TktSQLite3Dependecies::Api();
    EXPECT_STREQ(sq.sqlite3_libversion(), sqlite3_libversion());
    EXPECT_NE(sq.sqlite3_preupdate_hook, nullptr);
}

// A worker that closes its last connection while the process exits runs after the static
// destructors: the process binding must still be there.
TEST(SQLite3BindingDeathTest, AWorkerStillCallingAsTheProcessExitsFindsTheBindingThere) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static std::atomic<bool> calling{false};
            std::thread([] {
                const TSQLite3EntryPoints& sq = TktSQLite3Dependecies::Api();
                for (;;) {
                    sq.sqlite3_libversion();
                    calling = true;
                }
            }).detach();
            while (!calling) {
            }
            alarm(10); // a crash report that hangs at exit still ends the child
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SQLite3Binding, TheListStartsWithTheClassicSetInItsOrder) {
    ASSERT_GT(KTSQLite3::EntryPointCount(), 73);
    EXPECT_EQ(KTSQLite3::EntryPointName(0), u"sqlite3_free");
    EXPECT_EQ(KTSQLite3::EntryPointName(72), u"sqlite3_rollback_hook");
    EXPECT_EQ(KTSQLite3::EntryPointName(KTSQLite3::EntryPointCount() - 1), u"sqlite3_preupdate_hook");
}

TEST(SQLite3Binding, OneMissingEntryPointLeavesNothingBoundAndRaises) {
    TSQLite3Library library(LookupWithout("sqlite3_rollback_hook"));
    EXPECT_FALSE(library.Loaded());
    EXPECT_TRUE(AllEmpty(library.EntryPoints()));
    try {
        library.CheckForErrors();
        FAIL() << "no exception";
    } catch (const ELibraryLoadException& e) {
        const std::u16string message = e.Message();
        EXPECT_EQ(message.rfind(u"\r\nUnable to load library(s). ", 0), 0u);
        EXPECT_NE(message.find(u"sqlite3_rollback_hook"), std::u16string::npos);
    }
}

TEST(SQLite3Binding, UnloadingClearsEveryEntryPoint) {
    TSQLite3Library library(KTSQLite3::LinkedLookup());
    ASSERT_TRUE(library.Loaded());
    EXPECT_FALSE(AllEmpty(library.EntryPoints()));
    library.Unload();
    EXPECT_FALSE(library.Loaded());
    EXPECT_TRUE(AllEmpty(library.EntryPoints()));
}
