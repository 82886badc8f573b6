#pragma once
// Shared by the tests of tokens and alerts: a steerable ServiceClock and a profile on real SQLite
// databases made from the project's schemas, with a second data access over the same folders that
// acts as another process.
#include "base/core/KT.DateUtils.h"
#include "base/test/KT.ServeUntil.h"
#include "base/test/KT.ServiceScope.h"
#include "base/test/KT.TestTempFolder.h"
#include "base/threading/KT.MainThread.h"
#include "data/core/KT.QueryBuilder.h"
#include "data/models/CR.Model.h"
#include "data/profiles/CR.RevisionMonitor.h"
#include "data/sqlite/CR.SQLiteEngine.h"
#include "presentation/tokens/CR.Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

// The local time and the millisecond tick move only when the test moves them.
struct TFakeClock {
    TDateTime Now = EncodeDate(2024, 5, 5) + EncodeTime(10, 0, 0, 0);
    std::atomic<int64_t> Tick{1000};

    TktClockSource Source() {
        return {[this] { return Now; }, [this] { return Tick.load(); }};
    }
    // Moves both by the same time, as a steady system clock would.
    void Advance(int64_t MS) {
        Now = KTClock::FromMS(KTClock::ToMS(Now) + MS);
        Tick += MS;
    }
};

// ServiceClock on a fake clock without intervals, restored to the system afterwards.
class TServiceClockTest : public testing::Test {
protected:
    void SetUp() override {
        ServiceClock().SetSource(Clock.Source());
        ServiceClock().ClearServiceIntervals();
    }
    void TearDown() override {
        ServiceClock().DisconnectFromServiceIntervals();
        ServiceClock().ClearServiceIntervals();
        ServiceClock().SetSource(TktClockSource::System());
    }
    void SetNow(TDateTime Value) {
        Clock.Now = Value;
        ServiceClock().SetSource(Clock.Source());
    }

    TFakeClock Clock;
};

class TProfileTest : public TServiceClockTest {
protected:
    using P = TcrProfileData;

    void SetUp() override {
        TServiceClockTest::SetUp();
        TThread::SetMainThreadID(GetCurrentThreadId());
        ASSERT_TRUE(Folder.Valid());
        const char* roots[] = {"Content", "Options", "OptionsThumbs", "CacheThumbs"};
        for (size_t i = 0; i < 4; ++i) {
            Folder.MakeFolder(roots[i]);
            Roots[i] = TFilePath(Folder.At16(roots[i]));
        }
        Engine = NewSQLiteEngine();
        Introspection = std::make_unique<TServiceScope<IDataSourceIntrospection>>(Engine);
        Access = NewAccess(Engine);
        ASSERT_TRUE(
            Access->Create(TcrProfileDataSet{P::ServiceIntervals, P::Alerts, P::PresentationLayouts}));
    }
    void TearDown() override {
        TServiceClockTest::TearDown();
        // A delivery in flight on a worker of the monitor may hold the monitor and the data
        // accesses a little longer and close their databases there: the engine must outlive them.
        std::weak_ptr<IRevisionMonitor> monitor = Monitor;
        std::weak_ptr<IProfileDataAccess> access = Access;
        std::weak_ptr<IProfileDataAccess> other = Other;
        Monitor.reset();
        Access.reset();
        Other.reset();
        EXPECT_TRUE(ServeUntil([&] { return monitor.expired() && access.expired() && other.expired(); }));
        for (int i = 0; i < 1000 && CheckSynchronize(0); ++i) {
        }
        TThread::SetMainThreadID(0);
    }
    std::shared_ptr<IProfileDataAccess> NewAccess(const std::shared_ptr<IDataEngine>& Engine) {
        return NewProfileDataAccess(Engine, NewGUID(), Roots, TICULocaleID::Root());
    }
    // Another process: its own engine and data access, whose writer this process does not hear.
    std::shared_ptr<IProfileDataAccess> OtherProcess() {
        if (!Other)
            Other = NewAccess(NewSQLiteEngine());
        return Other;
    }
    void StartMonitor() { Monitor = TRevisionMonitor::Create(Access, {Roots[0], Roots[1]}, 20); }

    TTestTempFolder Folder;
    std::shared_ptr<IDataEngine> Engine;
    // The table models ask the engine which database a connection has attached.
    std::unique_ptr<TServiceScope<IDataSourceIntrospection>> Introspection;
    TcrProfileDataRootPaths Roots;
    std::shared_ptr<IProfileDataAccess> Access;
    std::shared_ptr<IProfileDataAccess> Other;
    std::shared_ptr<IRevisionMonitor> Monitor;
};

inline TDateTime DT(uint16_t Y, uint16_t M, uint16_t D, uint16_t H, uint16_t N, uint16_t S = 0) {
    return EncodeDate(Y, M, D) + EncodeTime(H, N, S, 0);
}
