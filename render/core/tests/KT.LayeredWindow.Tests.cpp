// Layered windows get the newest picture of each window on the main thread.
#include "render/core/KT.LayeredWindow.h"

#include "base/test/KT.ServiceScope.h"
#include "base/threading/KT.MainThread.h"
#include "graphics/context/KT.ContextBase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Stands in for the platform's updater and records each paint instead of showing it. The test
// reads the list without a lock, which holds only as long as paints run on the main thread.
class TRecordingUpdater : public TktLayeredWindowUpdater {
public:
    std::vector<std::pair<IktContextHandle*, uint32_t>> Painted; // the window and the first pixel

protected:
    bool UpdateLayeredWindow(IktContextHandle& Handle, const TktLayeredPicture& Picture) override {
        Painted.emplace_back(&Handle, Picture.Pixels.at(0));
        return true;
    }
};

TktLayeredPicture Filled(uint32_t Color) {
    return {2, 2, std::vector<uint32_t>(4, Color)};
}

} // namespace

TEST(KTLayeredWindow, OnlyTheNewestPictureOfAWindowIsPaintedOnTheMainThread) {
    auto updater = std::make_shared<TRecordingUpdater>();
    TServiceScope<TktLayeredWindowUpdater> scope(updater);
    auto first = std::make_shared<TktContextHandleBase>();
    auto second = std::make_shared<TktContextHandleBase>();
    // The first window gets three pictures before anything is painted, the second gets one.
    std::thread render([&] {
        for (uint32_t color : {0xFF000001u, 0xFF000002u, 0xFF000003u})
            EXPECT_TRUE(UpdateLayeredFromDC(first, Filled(color), 2, 2));
        EXPECT_TRUE(UpdateLayeredFromDC(second, Filled(0x80000009u), 2, 2));
    });
    // Joining before the first CheckSynchronize puts all four pictures in place before a paint can
    // run, which makes the counts below exact.
    render.join();
    EXPECT_TRUE(updater->Painted.empty()); // nothing is painted off the main thread
    // The loop ends as soon as both windows are painted; the deadline keeps a lost paint from
    // hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (updater->Painted.size() < 2 && std::chrono::steady_clock::now() < deadline)
        CheckSynchronize(100);
    ASSERT_EQ(updater->Painted.size(), 2u);
    for (const auto& [handle, pixel] : updater->Painted)
        EXPECT_EQ(pixel, handle == first.get() ? 0xFF000003u : 0x80000009u);
    // Four pictures came in and two were painted, so colours 1 and 2 of the first window were
    // skipped.
    EXPECT_EQ(updater->SkippedCount(), 2);
}

TEST(KTLayeredWindow, PicturesThatDoNotMatchTheirSizeOrHaveNoWindowAreRefused) {
    auto handle = std::make_shared<TktContextHandleBase>();
    EXPECT_FALSE(UpdateLayeredFromDC(handle, Filled(1), 2, 2)); // no updater installed
    auto updater = std::make_shared<TRecordingUpdater>();
    TServiceScope<TktLayeredWindowUpdater> scope(updater);
    EXPECT_FALSE(UpdateLayeredFromDC(nullptr, Filled(1), 2, 2));
    EXPECT_FALSE(UpdateLayeredFromDC(handle, Filled(1), 3, 2));
    // A picture of 2 by 2 needs four pixels and this one has three.
    EXPECT_FALSE(UpdateLayeredFromDC(handle, {2, 2, std::vector<uint32_t>(3)}, 2, 2));
    EXPECT_FALSE(UpdateLayeredFromDC(handle, Filled(1), 0, 0));
    EXPECT_FALSE(UpdateLayeredFromSurface(handle, nullptr));
    // Runs whatever was queued for the main thread; without it the empty list would prove nothing.
    CheckSynchronize(0);
    EXPECT_TRUE(updater->Painted.empty());
}
