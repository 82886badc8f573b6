/*
 * These tests check that a versioned cell counts its writes and hands back a value together with
 * the version it belongs to. The first test does this on one thread. The second lets four writers
 * and a reader race on one cell, then compares the version with the total number of writes once
 * the threads are joined.
 */
#include "base/synchronization/KT.Cell.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

TEST(KTCell, EachWriteCountsAndReadsSeeTheVersionOfTheirValue) {
    TSyncValueCell<std::u16string> cell;
    EXPECT_EQ(cell.Version(), 0);
    EXPECT_EQ(cell.Write(u"first"), 1);
    EXPECT_EQ(cell.Write(u"second"), 2);
    int32_t version = 0;
    EXPECT_EQ(cell.Read(version), u"second");
    EXPECT_EQ(version, 2);
}

TEST(KTCell, ConcurrentWritersAndReadersStayConsistent) {
    // Each value is a length and a text of that length: a read must never see parts of two writes.
    TSyncValueCell<std::pair<int32_t, std::u16string>> cell;
    constexpr int Writers = 4;
    constexpr int WritesEach = 500;
    std::vector<std::thread> threads;
    std::atomic<bool> mismatch{false};
    for (int w = 0; w < Writers; ++w)
        threads.emplace_back([&] {
            for (int i = 0; i < WritesEach; ++i) {
                // Lengths run from 1 to 7 and start again (i = 6 gives 7, i = 7 gives 1), so
                // neighbouring writes of a thread differ in both halves of the pair.
                const std::u16string text(static_cast<size_t>(i % 7 + 1), u'x');
                cell.Write({static_cast<int32_t>(text.size()), text});
            }
        });
    threads.emplace_back([&] {
        for (int i = 0; i < WritesEach; ++i) {
            int32_t version = 0;
            const auto value = cell.Read(version);
            if (static_cast<size_t>(value.first) != value.second.size())
                mismatch = true;
        }
    });
    for (auto& thread : threads)
        thread.join();
    EXPECT_FALSE(mismatch);
    EXPECT_EQ(cell.Version(), Writers * WritesEach);
}

} // namespace
