// The sequential id generator on injected clocks: layout, reservations, clock set back, text ids.
#include "data/ids/KT.GUID.h"

#include "base/core/KT.Utf8.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>

namespace {

using KTStr::ToUTF8;

// Hand-driven clocks: the test moves the tick and the wall clock.
struct TFakeClocks {
    int64_t TickMS = 1000;
    int64_t TickUS = 1000000;
    int64_t WallMS = 63'800'000'000'000; // around 2022

    TktGUIDClocks Clocks() {
        return {[this] { return TickMS; }, [this] { return TickUS; }, [this] { return WallMS; }};
    }
    void Advance(int64_t MS) {
        TickMS += MS;
        TickUS += MS * 1000;
        WallMS += MS;
    }
};

int64_t StampOf(int64_t Id) {
    return static_cast<int64_t>(static_cast<uint64_t>(Id) >> 16);
}

class GUIDTest : public ::testing::Test {
protected:
    TFakeClocks Clock;
    std::unique_ptr<TktGUID> Gen = std::make_unique<TktGUID>(Clock.Clocks());
};

TEST_F(GUIDTest, IdsInTheSameMillisecondDifferByOneStamp) {
    const int64_t a = Gen->GetSeq64Int();
    const int64_t b = Gen->GetSeq64Int();
    EXPECT_EQ(StampOf(a), Clock.WallMS & 0xFFFFFFFFFFFF);
    EXPECT_EQ(StampOf(b), StampOf(a) + 1);
    EXPECT_EQ(a & 0xFFFF, 0);
}

TEST_F(GUIDTest, BlockReservationStepsOneMillisecondAndReservesTheBlock) {
    const std::vector<int64_t> ids = Gen->GetSeq64Ints(3);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[1], ids[0] + 0x10000);
    EXPECT_EQ(ids[2], ids[0] + 0x20000);
    EXPECT_GE(StampOf(Gen->GetSeq64Int()), StampOf(ids[0]) + 3);
}

TEST_F(GUIDTest, EmptyReservationsReserveNothing) {
    EXPECT_TRUE(Gen->GetSeq64Ints(0).empty());
    EXPECT_TRUE(Gen->GetSeq64Ints(-1).empty());
    EXPECT_EQ(StampOf(Gen->GetSeq64Int()), Clock.WallMS & 0xFFFFFFFFFFFF);
}

TEST_F(GUIDTest, RunCountAndUserBitsWrap) {
    Gen->SetRunCount(65);
    Gen->SetUserID(1025);
    EXPECT_EQ(Gen->GetSeq64Int() & 0xFFFF, 0x0401);
    for (int64_t id : Gen->GetSeq64Ints(4))
        EXPECT_EQ(id & 0xFFFF, 0x0401);
}

TEST_F(GUIDTest, IdsFollowTheTickBetweenRebases) {
    const int64_t a = Gen->GetSeq64Int();
    Clock.TickMS += 500; // the wall clock is read only at a rebase
    EXPECT_EQ(StampOf(Gen->GetSeq64Int()), StampOf(a) + 500);
}

TEST_F(GUIDTest, WallClockSetBackKeepsIdsIncreasing) {
    int64_t last = 0;
    std::string lastText;
    for (int i = 0; i < 3; ++i) {
        last = std::max(last, Gen->GetSeq64Int());
        lastText = std::max(lastText, ToUTF8(Gen->GetSeqUID()));
        Clock.Advance(10);
    }
    Clock.WallMS -= 3600000;
    Clock.TickMS += 61000; // past the rebase interval: the set-back clock is read
    Clock.TickUS += 61000000;
    for (int i = 0; i < 3; ++i) {
        const int64_t id = Gen->GetSeq64Int();
        const std::string text = ToUTF8(Gen->GetSeqUID());
        EXPECT_GT(id, last);
        EXPECT_GT(text.substr(0, 21), lastText.substr(0, 21));
        last = id;
        lastText = text;
    }
}

TEST_F(GUIDTest, TickGoingBackRebases) {
    const int64_t a = Gen->GetSeq64Int();
    Clock.TickMS -= 5;
    Clock.WallMS += 1000;
    EXPECT_EQ(StampOf(Gen->GetSeq64Int()), StampOf(a) + 1000);
}

TEST_F(GUIDTest, TextIdShapeAndOrder) {
    std::string previousStamp;
    for (int i = 0; i < 200; ++i) {
        const std::string id = ToUTF8(Gen->GetSeqUID());
        ASSERT_EQ(id.size(), 38u) << id;
        EXPECT_EQ(id.substr(0, 2), "3-") << id;
        for (size_t dash : {10u, 15u, 20u, 25u})
            EXPECT_EQ(id[dash], '-') << id;
        for (size_t p = 2; p < id.size(); ++p) {
            const bool hexDigit = std::isdigit(id[p]) || (id[p] >= 'A' && id[p] <= 'F');
            EXPECT_TRUE(hexDigit || p == 10 || p == 15 || p == 20 || p == 25) << id;
        }
        for (size_t p = 21; p < 38; p += 2) {
            if (id[p] == '-')
                ++p;
            EXPECT_NE(id.substr(p, 2), "FF") << id;
        }
        const std::string stamp = id.substr(2, 8) + id.substr(11, 4) + id.substr(16, 4);
        EXPECT_GT(stamp, previousStamp);
        previousStamp = stamp;
    }
}

TEST_F(GUIDTest, Seq64UIDHasSixteenDigitsWithLeadingZeros) {
    Clock.WallMS = 5; // a tiny stamp needs the leading zeros
    TktGUID gen(Clock.Clocks());
    const std::string text = ToUTF8(gen.GetSeq64UID());
    EXPECT_EQ(text, "0000000000050000");
    EXPECT_EQ(ToUTF8(Gen->GetSeq64UID()).size(), 16u);
}

TEST(GUIDGenTest, OneGeneratorForConcurrentFirstCalls) {
    std::vector<std::thread> threads;
    std::vector<TktGUID*> seen(8);
    std::vector<std::vector<int64_t>> ids(8);
    for (size_t t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            seen[t] = &GUIDGen();
            for (int i = 0; i < 200; ++i)
                ids[t].push_back(GUIDGen().GetSeq64Int());
        });
    for (auto& th : threads)
        th.join();
    std::set<int64_t> all;
    for (size_t t = 0; t < 8; ++t) {
        EXPECT_EQ(seen[t], seen[0]);
        all.insert(ids[t].begin(), ids[t].end());
    }
    EXPECT_EQ(all.size(), 1600u);
}

} // namespace
