#include "base/test/KT.ServiceScope.h"
#include "presentation/elements/CR.GarbageCollector.h"
#include "presentation/elements/CR.ShowResources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// A show controller as the data see it: its creation index.
struct THost : IktShowResourceDataHost {
    explicit THost(int32_t AIndex) : Index(AIndex) {}
    int32_t ResourceDataVolume(TktShowResourceData&) override { return 0; }
    void ResourceDataChanged(TktShowResourceData&, uint32_t) override {}
    void ResourceDataReady(TktShowResourceData&) override {}
    int32_t ResourceDataHostIndex() const noexcept override { return Index; }
    int32_t Index;
};

struct TCountingData : TktShowResourceData {
    explicit TCountingData(IktShowResourceDataHost* Host, uint32_t Hash = 42)
        : TktShowResourceData(TktShowResourceType::rtImage, Host) {
        SetDataHash(Hash);
    }
    ~TCountingData() override {
        if (FreedOn)
            *FreedOn = std::this_thread::get_id();
    }
    void UnPrepare() override { ++UnPrepares; }
    int32_t GetFrameCounter() override { return Frame; }
    int32_t UnPrepares = 0;
    int32_t Frame = -1;
    std::thread::id* FreedOn = nullptr;
};

// An element whose foreground painter shows a resource of the type.
TktElementPainter& PainterOf(TktSlideElementList& List, TktSlideElementType ElementType,
                             TktShowResourceType ResourceType, bool Interactive = false,
                             std::u16string MatchedUID = {}) {
    auto* element = List.CreateElement(ElementType);
    auto& painter = element->ForegroundPainter();
    painter.SetResource(std::make_unique<TktShowResource>(ResourceType, u"R"));
    if (Interactive)
        element->SetStylePropertyValue(u"Element", u"Interactive", TktFieldType::Boolean, TVariant(true));
    painter.SetMatchedUID(std::move(MatchedUID));
    return painter;
}

} // namespace

TEST(CRResourceDataSharing, PaintersOfOneDataHashShareItButInteractiveOnesOnlyTheirOwn) {
    TServiceScope<TktGarbageCollector> noCollector(nullptr);
    THost host(1);
    TktSlideElementList elements(nullptr);
    TktShowResourceDataList list(&host);
    auto shared = std::make_shared<TCountingData>(&host, 42);
    auto own = std::make_shared<TCountingData>(&host, 7);
    own->SetMatchedUID(u"c");
    list.Add(shared);
    list.Add(own);

    auto& a = PainterOf(elements, TktSlideElementType::etImage, TktShowResourceType::rtImage);
    auto& b = PainterOf(elements, TktSlideElementType::etImage, TktShowResourceType::rtImage);
    EXPECT_TRUE(list.SetResourceData(a, 42, &host));
    EXPECT_TRUE(list.SetResourceData(b, 42, &host));
    EXPECT_EQ(a.ResourceData(), shared);
    EXPECT_EQ(b.ResourceData(), shared);
    EXPECT_EQ(shared->PainterCount(), 2);

    auto& c = PainterOf(elements, TktSlideElementType::etVideo, TktShowResourceType::rtVideo, true, u"c");
    auto& e = PainterOf(elements, TktSlideElementType::etVideo, TktShowResourceType::rtVideo, true, u"e");
    ASSERT_TRUE(c.Interactive());
    EXPECT_TRUE(list.SetResourceData(c, 7, &host));
    EXPECT_FALSE(list.SetResourceData(e, 7, &host));
    own->SetHotDataHash(7);
    EXPECT_TRUE(list.SetResourceData(e, 7, &host)); // an exact hot hash is shared by anyone

    auto& web = PainterOf(elements, TktSlideElementType::etWeb, TktShowResourceType::rtWeb);
    EXPECT_FALSE(list.SetResourceData(web, 42, &host));
    elements.Clear();
}

TEST(CRResourceDataSharing, TheMasterDrivesDataItsPaintersUseElseTheEarliestController) {
    TServiceScope<TktGarbageCollector> noCollector(nullptr);
    THost master(1), slave(2), later(3);
    TktSlideElementList elements(nullptr);
    TktShowResourceDataList list(&master);
    auto data = std::make_shared<TCountingData>(&master);
    list.Add(data);
    auto& onMaster = PainterOf(elements, TktSlideElementType::etImage, TktShowResourceType::rtImage);
    auto& onSlave = PainterOf(elements, TktSlideElementType::etImage, TktShowResourceType::rtImage);
    auto& onLater = PainterOf(elements, TktSlideElementType::etImage, TktShowResourceType::rtImage);
    onMaster.SetResourceData(data, &master);
    onSlave.SetResourceData(data, &slave);
    onLater.SetResourceData(data, &later);
    EXPECT_TRUE(data->IsMasterController(&master));
    EXPECT_FALSE(data->IsMasterController(&slave));
    onMaster.SetResourceData(nullptr);
    EXPECT_TRUE(data->IsMasterController(&slave));
    EXPECT_FALSE(data->IsMasterController(&later));
    EXPECT_FALSE(data->IsMasterController(&master)); // none of its painters uses it now
    EXPECT_FALSE(data->IsMasterController(nullptr));
    elements.Clear();
}

TEST(CRResourceDataSharing, TheLastPainterLeavingRetiresTheDataOnTheCollectorsThread) {
    TServiceScope<TktGarbageCollector> collector(std::make_shared<TktGarbageCollector>());
    THost host(1);
    TktSlideElementList elements(nullptr);
    TktShowResourceDataList list(&host);
    std::thread::id freedOn;
    {
        auto data = std::make_shared<TCountingData>(&host);
        data->FreedOn = &freedOn;
        list.Add(data);
        PainterOf(elements, TktSlideElementType::etImage, TktShowResourceType::rtImage)
            .SetResourceData(data, &host);
        PainterOf(elements, TktSlideElementType::etImage, TktShowResourceType::rtImage)
            .SetResourceData(data, &host);
    }
    elements.DeleteElement(0);
    EXPECT_EQ(list.Count(), 1);
    elements.DeleteElement(0);
    EXPECT_EQ(list.Count(), 0); // out of the list at once
    ASSERT_TRUE(collector->WaitIdle(10000));
    EXPECT_NE(freedOn, std::thread::id{});
    EXPECT_NE(freedOn, std::this_thread::get_id());
}

TEST(CRResourceDataSharing, TheLastReleaseUnpreparesAndAcquireDoesNotPrepare) {
    TCountingData data(nullptr);
    data.Acquire();
    data.Acquire();
    data.Release();
    EXPECT_EQ(data.UnPrepares, 0);
    data.Release();
    EXPECT_EQ(data.UnPrepares, 1);
    data.Acquire();
    EXPECT_EQ(data.UnPrepares, 1);
    EXPECT_EQ(data.AquireCount(), 1);
}

TEST(CRResourceDataSharing, FramesAreSkippedOnlyWhileEveryAnimatedDataReportsTheSameSum) {
    struct TCase {
        int32_t First, Second;
        int64_t Counter, LastSum;
        bool Skip;
        int64_t LastSumAfter;
    };
    const TCase cases[] = {
        {-1, 4, 2, 7, false, 7}, // a data that cannot tell
        {3, 4, 2, 7, true, 7},
        {3, 4, 2, 6, false, 7},
        {3, 4, 3, 7, false, 7}, // another animation counted than the data report
    };
    for (const auto& c : cases) {
        THost host(1);
        TktShowResourceDataList list(&host);
        auto first = std::make_shared<TCountingData>(&host);
        auto second = std::make_shared<TCountingData>(&host);
        auto still = std::make_shared<TCountingData>(&host); // not animated: never asked
        first->Frame = c.First;
        second->Frame = c.Second;
        first->StartAnimation();
        second->StartAnimation();
        list.Add(first);
        list.Add(second);
        list.Add(still);
        int64_t last = c.LastSum;
        EXPECT_EQ(list.CanSkipFrameRender(c.Counter, last), c.Skip) << c.First << " " << c.LastSum;
        EXPECT_EQ(last, c.LastSumAfter) << c.First << " " << c.LastSum;
    }
}
