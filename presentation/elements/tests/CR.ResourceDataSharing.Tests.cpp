/*
 * Checks how painters share resource data and when the data are let go. A TktShowResourceDataList
 * hands a painter the data whose hash fits, the data keep track of the painters using them, and
 * the hosts of those painters decide which controller drives them. When the last painter leaves,
 * the data drop out of the list and are freed on the garbage collector's thread. Other tests cover
 * what data do by themselves: counting acquires, collecting change flags, dropping textures and
 * publishing the ready flag.
 */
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
    // The index ranks controllers: when the master has no painter on the data, the lowest index
    // among the users wins.
    explicit THost(int32_t AIndex) : Index(AIndex) {}
    int32_t ResourceDataVolume(TktShowResourceData&) override { return 0; }
    void ResourceDataChanged(TktShowResourceData&, uint32_t) override {}
    void ResourceDataReady(TktShowResourceData&) override {}
    int32_t ResourceDataHostIndex() const noexcept override { return Index; }
    int32_t Index;
};

struct TCountingData : TktShowResourceData {
    // Each instance is made as rtImage, whatever painter takes it, and its data hash is fixed here
    // instead of being computed from a resource.
    explicit TCountingData(IktShowResourceDataHost* Host, uint32_t Hash = 42)
        : TktShowResourceData(TktShowResourceType::rtImage, Host) {
        SetDataHash(Hash);
    }
    // Records the thread that runs the destructor. The id pointed to must outlive the data, which
    // may be freed after the test has dropped its own pointer.
    ~TCountingData() override {
        if (FreedOn)
            *FreedOn = std::this_thread::get_id();
    }
    // Counts without calling the base, so the base's dropping of textures does not happen in this
    // type.
    void UnPrepare() override { ++UnPrepares; }
    int32_t GetFrameCounter() override { return Frame; }
    int32_t UnPrepares = 0;
    // -1 stands for data that cannot tell their frame, and it is the default.
    int32_t Frame = -1;
    std::thread::id* FreedOn = nullptr;
};

// An element whose foreground painter shows a resource of the type.
TktElementPainter& PainterOf(TktSlideElementList& List, TktSlideElementType ElementType,
                             TktShowResourceType ResourceType, bool Interactive = false,
                             std::u16string MatchedUID = {}) {
    // The list keeps the element and the element its painter, so the returned reference holds
    // until the element is deleted or the list cleared.
    auto* element = List.CreateElement(ElementType);
    auto& painter = element->ForegroundPainter();
    painter.SetResource(std::make_unique<TktShowResource>(ResourceType, u"R"));
    // Interactivity comes from a style property of the element, which is why it is not set on the
    // painter.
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
    // Both painters ask for hash 42 and must get the same object, not equal copies, so the data
    // count two painters.
    EXPECT_TRUE(list.SetResourceData(a, 42, &host));
    EXPECT_TRUE(list.SetResourceData(b, 42, &host));
    EXPECT_EQ(a.ResourceData(), shared);
    EXPECT_EQ(b.ResourceData(), shared);
    EXPECT_EQ(shared->PainterCount(), 2);

    auto& c = PainterOf(elements, TktSlideElementType::etVideo, TktShowResourceType::rtVideo, true, u"c");
    auto& e = PainterOf(elements, TktSlideElementType::etVideo, TktShowResourceType::rtVideo, true, u"e");
    ASSERT_TRUE(c.Interactive());
    // The data called own have hash 7 and the matched UID c. For an interactive painter both must
    // fit, so c gets them and e is refused although it asks with the same hash.
    EXPECT_TRUE(list.SetResourceData(c, 7, &host));
    EXPECT_FALSE(list.SetResourceData(e, 7, &host));
    own->SetHotDataHash(7);
    EXPECT_TRUE(list.SetResourceData(e, 7, &host)); // an exact hot hash is shared by anyone

    auto& web = PainterOf(elements, TktSlideElementType::etWeb, TktShowResourceType::rtWeb);
    // The hash fits and the painter is not interactive, yet it is refused. A plain comparison of
    // types cannot be the reason, since the video painters above took rtImage data too.
    EXPECT_FALSE(list.SetResourceData(web, 42, &host));
    // Locals are destroyed in reverse order, so the list would go before the elements. Clearing
    // them here lets the painters leave their data while the list and the host still exist.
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
    // The painters are bound directly, each with its own host, so one data object has users under
    // three controllers at once.
    onMaster.SetResourceData(data, &master);
    onSlave.SetResourceData(data, &slave);
    onLater.SetResourceData(data, &later);
    EXPECT_TRUE(data->IsMasterController(&master));
    EXPECT_FALSE(data->IsMasterController(&slave));
    // Once the painter of the master lets go, the choice falls to the lowest index left, 2 against
    // 3.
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
        // The inner block ends the test's own pointer, which leaves the list and the two painters
        // as holders of the data.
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
    // The remaining element has moved up to index 0, and its painter is the last user.
    elements.DeleteElement(0);
    EXPECT_EQ(list.Count(), 0); // out of the list at once
    // freedOn is a plain variable written on the collector's thread, so it may be read only after
    // the collector has gone idle. A default id in it would mean that the destructor had not run.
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
    // The count goes 2, 1, 0, and just the step to 0 unprepares.
    data.Release();
    EXPECT_EQ(data.UnPrepares, 1);
    // Acquiring again takes the count from 0 to 1 and must leave the number of unprepares alone.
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
    // Frames 3 and 4 add up to 7 from 2 animated data. A skip needs that sum to equal LastSum and
    // Counter to equal 2. In the third case 6 is replaced by 7, so the same frames could be
    // skipped on the next call. A frame of -1 prevents the skip and leaves LastSum at 7.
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
        // This one keeps its default frame of -1, so if the list asked it too, the second case
        // could not skip.
        list.Add(still);
        int64_t last = c.LastSum;
        EXPECT_EQ(list.CanSkipFrameRender(c.Counter, last), c.Skip) << c.First << " " << c.LastSum;
        EXPECT_EQ(last, c.LastSumAfter) << c.First << " " << c.LastSum;
    }
}

namespace {

// Stands for a texture: the data only hold and drop it, so the owner's count shows whether the
// data still hold theirs.
std::shared_ptr<IktTexture> TextureOf(const std::shared_ptr<int>& Owner) {
    // The aliasing constructor shares the count of Owner while pointing at another type. No
    // texture exists behind the pointer, so it may be stored and compared but never dereferenced,
    // and dropping it merely lowers the count.
    return std::shared_ptr<IktTexture>(Owner, reinterpret_cast<IktTexture*>(Owner.get()));
}

// Counts the change notices the data send.
struct TNoticeHost : THost {
    TNoticeHost() : THost(1) {}
    // Keeps the flags of each notice in order, so a test can tell several single notices from one
    // that joins them.
    void ResourceDataChanged(TktShowResourceData&, uint32_t Flags) override { Notices.push_back(Flags); }
    std::vector<uint32_t> Notices;
};

} // namespace

TEST(CRResourceDataSharing, ALostDeviceUnpreparesEveryListedDataAndDropsItsTextures) {
    THost host(1);
    TktShowResourceDataList list(&host);
    auto texture = std::make_shared<int>(0), poster = std::make_shared<int>(0);
    std::shared_ptr<TktShowResourceData> data[2];
    for (auto& d : data) {
        d = std::make_shared<TktShowResourceData>(TktShowResourceType::rtImage, &host);
        EXPECT_FALSE(d->Prepare(false, nullptr, nullptr)); // the base builds nothing
        // The result of Prepare does not tell whether the data count as prepared: it was false,
        // and both flags are set all the same.
        EXPECT_TRUE(d->Prepared());
        EXPECT_TRUE(d->Ready());
        d->SetTexture(TextureOf(texture));
        // This fills the poster slot and leaves the main texture set just before in place: the
        // count of 3 below is the local pointer and one for each of the two data.
        d->SetPosterFrameAndTexture(TextureOf(poster));
        list.Add(d);
    }
    EXPECT_EQ(texture.use_count(), 3);
    EXPECT_EQ(data[0]->GetPosterFrameTexture().get(), reinterpret_cast<IktTexture*>(poster.get()));
    list.DeviceLost();
    for (auto& d : data) {
        EXPECT_FALSE(d->Prepared());
        EXPECT_EQ(d->GetTexture(), nullptr);
        EXPECT_EQ(d->GetPosterFrameTexture(), nullptr);
    }
    EXPECT_EQ(texture.use_count(), 1);
    EXPECT_EQ(poster.use_count(), 1);

    // Unpreparing drops them too and stops the animation; clearing the poster frame keeps the
    // texture.
    auto& d = *data[0];
    // The same object can be prepared again after a lost device, without being taken out of the
    // list.
    d.Prepare(true, nullptr, nullptr);
    d.SetTexture(TextureOf(texture));
    d.SetPosterFrameTexture(TextureOf(poster));
    d.ClearPosterFrame();
    EXPECT_EQ(poster.use_count(), 1);
    // One count is the local pointer and one is d; the other data have held no texture since the
    // device was lost.
    EXPECT_EQ(texture.use_count(), 2);
    d.StartAnimation();
    d.UnPrepare();
    EXPECT_FALSE(d.Prepared());
    EXPECT_FALSE(d.AnimationStarted());
    EXPECT_EQ(texture.use_count(), 1);
}

TEST(CRResourceDataSharing, ChangeFlagsAccumulateUntilTakenAndPendingOnesCanBeWithdrawn) {
    using F = TktShowResourceChangeFlag;
    // Hosts receive the flags as a bare uint32_t, so the bits of the enum set must agree with the
    // plain masks.
    EXPECT_EQ(TktShowResourceChangeFlags(F::cfInvalidate).Mask(), ResourceDataFlags::cfInvalidate);
    EXPECT_EQ(TktShowResourceChangeFlags(F::cfChanged).Mask(), ResourceDataFlags::cfChanged);
    EXPECT_EQ(TktShowResourceChangeFlags(F::cfDimsChanged).Mask(), ResourceDataFlags::cfDimsChanged);
    TNoticeHost host;
    TktShowResourceDataList list(&host);
    auto data = std::make_shared<TktShowResourceData>(TktShowResourceType::rtImage, &host);
    list.Add(data);
    data->AddChangeFlags({F::cfChanged, F::cfDimsChanged});
    EXPECT_TRUE(host.Notices.empty()); // recorded, nobody told
    // Withdrawing one flag leaves the other pending. Taking returns what is left and clears it, so
    // a second take gives 0.
    data->ClearChangeFlags(F::cfChanged);
    EXPECT_EQ(data->TakeChangeFlags(), ResourceDataFlags::cfDimsChanged);
    EXPECT_EQ(data->TakeChangeFlags(), 0u);

    // Each of these calls tells the host at once with its own bit: 2 for changed, 1 for
    // invalidate, 4 for dimensions. The bits also stay pending in the data.
    data->Changed();
    data->Invalidate();
    data->DimsChanged();
    EXPECT_EQ(host.Notices, (std::vector<uint32_t>{2, 1, 4}));
    host.Notices.clear();
    // The notices above did not take the flags, so the list still finds 2 | 1 | 4 = 7 and sends
    // them as one joined notice.
    EXPECT_EQ(list.ResourceChangedDelay(), 7u);
    EXPECT_EQ(host.Notices, (std::vector<uint32_t>{7}));
}

TEST(CRResourceDataSharing, BaseDataAnswerTheirDefaultsAndNameTheirControllerAndPainters) {
    TServiceScope<TktGarbageCollector> noCollector(nullptr);
    THost master(1), slave(2);
    TktSlideElementList elements(nullptr);
    TktShowResourceDataList list(&master);
    auto data = std::make_shared<TktShowResourceData>(TktShowResourceType::rtImage, &slave);
    EXPECT_EQ(data->GetShowController(), nullptr); // no owner yet
    EXPECT_TRUE(data->ElementPainterList().empty());
    list.Add(data);
    // The controller comes from the list the data were added to, not from the host given at
    // construction, which was slave.
    EXPECT_EQ(data->GetShowController(), &master);
    EXPECT_EQ(data->GetWidth(), 1);
    EXPECT_EQ(data->GetHeight(), 1);
    EXPECT_TRUE(data->GetTransparent());
    EXPECT_TRUE(data->PreMultiplied());
    EXPECT_TRUE(data->GetSupportsResize());
    // The answers are joined with ||, so a single true one fails the check.
    EXPECT_FALSE(data->CanFocus() || data->CanDBLClickFocus() || data->WantDBLClick());
    EXPECT_FALSE(data->CanCopy() || data->CanCut() || data->CanPaste() || data->CanSelectAll());
    EXPECT_EQ(data->GetSubPicTexture(), nullptr);
    const auto screen = TktVectorRectF::Create(10, 10, 50, 50);
    EXPECT_EQ(data->GetMinMaxDimsReal(screen), TktVectorRectF::Empty());
    TPointF pt{1, 2};
    EXPECT_FALSE(data->ContextPopup(pt, nullptr));

    auto& first = PainterOf(elements, TktSlideElementType::etImage, TktShowResourceType::rtImage);
    auto& second = PainterOf(elements, TktSlideElementType::etImage, TktShowResourceType::rtImage);
    second.SetResourceData(data, &slave);
    first.SetResourceData(data, &master);
    // Painters are listed in the order in which they took the data, not in the order of their
    // elements.
    EXPECT_EQ(data->ElementPainterList(), (std::vector<TktElementPainter*>{&second, &first}));
    elements.Clear();
}

TEST(CRResourceDataSharing, AKindsHotHashIsSharedExactlyEvenByAnInteractivePainter) {
    // A playing video reports the hash of its current state: whoever asks for it shares it.
    struct TPlaying : TCountingData {
        using TCountingData::TCountingData;
        // Answers with a fixed hot hash, while the ordinary data hash remains the 7 given at
        // construction.
        uint32_t GetHotDataHash() override { return 99; }
    };
    TServiceScope<TktGarbageCollector> noCollector(nullptr);
    THost host(1);
    TktSlideElementList elements(nullptr);
    TktShowResourceDataList list(&host);
    auto playing = std::make_shared<TPlaying>(&host, 7);
    playing->SetMatchedUID(u"mine");
    list.Add(playing);
    auto& other =
        PainterOf(elements, TktSlideElementType::etVideo, TktShowResourceType::rtVideo, true, u"other");
    // Hash 7 fits, but the data carry the UID mine, so this interactive painter is refused. 99
    // equals the hot hash, and then the different UID does not matter.
    EXPECT_FALSE(list.SetResourceData(other, 7, &host));
    EXPECT_TRUE(list.SetResourceData(other, 99, &host));
    EXPECT_EQ(other.ResourceData(), playing);
    elements.Clear();
}

// The worker prepares a render data while the render thread asks whether it is ready: the
// thread sanitizer reports the flag unless both sides share it safely.
TEST(CRResourceDataSharing, ReadinessSetByThePreparingThreadIsReadOnTheRenderThread) {
    TktShowResourceData data(TktShowResourceType::rtImage, nullptr);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 2000; ++i) {
            // The flag is put back by hand so that each round writes it both ways, false here and
            // true in Prepare, which gives the reading thread real changes to meet.
            data.SetReady(false);
            data.Prepare(false, nullptr, nullptr);
        }
        // The loop below ends on this flag; it is atomic so that it adds no data race of its own
        // to the one being tested.
        done = true;
    });
    while (!done.load())
        if (data.Ready())
            std::this_thread::yield();
    worker.join();
    // The worker's last act was a Prepare, so after the join the flag must be true.
    EXPECT_TRUE(data.Ready());
}
