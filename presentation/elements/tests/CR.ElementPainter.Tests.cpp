#include "base/test/KT.ServiceScope.h"
#include "graphics/context/KT.ContextDims.h"
#include "graphics/context/tests/KT.FakeContext.h"
#include "presentation/elements/CR.ElementHost.h"
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/elements/CR.GarbageCollector.h"
#include "presentation/elements/CR.SlideElementBuffer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using RT = TktShowResourceType;
using ET = TktSlideElementType;
using PT = TktElementPainterType;

// A shown slide as its elements see it: one controller, its data list, an optional context.
struct THost : IktElementHost, IktShowResourceDataHost {
    // The list receives this pointer while the host's later members are not yet constructed, so
    // its constructor must not call back into the host.
    THost() : List(this) {}
    // IktShowResourceDataHost
    int32_t ResourceDataVolume(TktShowResourceData&) override { return 0; }
    // Change reports from data end here; the notice test calls DataChanged on the element list
    // itself.
    void ResourceDataChanged(TktShowResourceData&, uint32_t) override {}
    void ResourceDataReady(TktShowResourceData&) override {}
    int32_t ResourceDataHostIndex() const noexcept override { return Index; }
    // IktElementHost
    IktShowResourceDataHost* ShowController() override { return Shown ? this : nullptr; }
    TktShowResourceDataList* ResourceDataList() override { return &List; }
    std::shared_ptr<IktContext> Context() override { return FContext; }
    // Renderer and context go together: resetting FContext takes both away.
    bool HasRenderer() override { return FContext != nullptr; }
    // Locking is only logged, which lets a test check the order of unlock and lock without a real
    // lock.
    void LockShowController() override { Log.push_back("lock"); }
    void UnLockShowController() override { Log.push_back("unlock"); }
    // The output is 200 x 100 pixels, the base for turning relative element positions into the
    // pixel values the tests expect.
    TktVectorRectF SlideScreenRect() override { return TktVectorRectF::Create(TPointF{0, 0}, 200, 100); }
    // Setting a texture is what makes the view want a checkerboard; one cannot be had without the
    // other.
    bool WantCheckerBoard() override { return CheckerBoard != nullptr; }
    std::shared_ptr<IktTexture> GetCheckerBoardTexture() override { return CheckerBoard; }
    bool ControllerPlaying() override { return Playing; }
    int32_t ControllerVolume() override { return Volume; }
    bool ControllerMuted() override { return Muted; }
    float ViewPercent() override { return View; }
    int32_t MessageAlertLocation() override { return Location; }
    void PlayBackChanged() override { ++PlayBackChanges; }

    TktShowResourceDataList List;
    std::shared_ptr<IktContext> FContext;
    std::shared_ptr<IktTexture> CheckerBoard;
    std::vector<std::string> Log;
    // When false the host offers no controller, though its data list and context stay available.
    bool Shown = true;
    bool Playing = false;
    bool Muted = false;
    // Volume is a percentage and View a factor, so 100 and 1 leave a layer's own volume as it is.
    int32_t Volume = 100;
    float View = 1;
    int32_t Location = 0;
    int32_t Index = 0;
    int32_t PlayBackChanges = 0;
};

// Render data that record what the painter asked of them.
struct TData : TktShowResourceData {
    // Data are looked up by hash, so tests that need two distinct objects in one list pass
    // different hashes.
    TData(RT Type, IktShowResourceDataHost* Host, uint32_t Hash = 42) : TktShowResourceData(Type, Host) {
        SetDataHash(Hash);
    }
    // The flags are logged as they arrive and the base class still runs, unlike Pause, which only
    // logs.
    void Play(uint32_t Flags) override {
        Calls.push_back("play " + std::to_string(Flags));
        TktShowResourceData::Play(Flags);
    }
    void Pause(uint32_t Flags) override { Calls.push_back("pause " + std::to_string(Flags)); }
    void VolumeChanged() override { Calls.push_back("volume"); }
    bool Prepare(bool Force, TktSlideElement* Element, TktShowResource* Resource) override {
        // Logged ahead of the throw, so a failing prepare is on record too.
        Calls.push_back("prepare");
        if (FailPrepare)
            throw std::runtime_error("decode");
        // The base call stands left of the ||, so it runs in full and its result is then replaced
        // by true.
        return TktShowResourceData::Prepare(Force, Element, Resource) || true;
    }
    // Keeps the point as the painter converted it and reports the press as handled. The cursor is
    // left alone, so a changed cursor comes from the caller.
    bool MouseDown(TMouseButton, TShiftState, const TPointF& Pt, TCursor&) override {
        LastPoint = Pt;
        return true;
    }
    std::vector<std::string> Calls;
    TPointF LastPoint;
    bool FailPrepare = false;
};

// A media resource whose kind makes TData.
struct TResource : TktShowResource {
    TResource(RT Type, std::u16string UID) : TktShowResource(Type, std::move(UID)) {}
    std::shared_ptr<TktShowResourceData> CreateResourceData(uint32_t Hash,
                                                            IktShowResourceDataHost* Host) override {
        // Counts creations, which shows whether a painter found existing data or had new ones
        // made.
        ++Made;
        // The new data are only returned, not entered in the host's list here.
        return std::make_shared<TData>(ResourceType(), Host, Hash);
    }
    int32_t Made = 0;
};

struct TFixture {
    // Member order matters: the scope is opened before the host and the list exist and closes
    // after both are gone. The element list, declared last, is destroyed while its host still
    // lives.
    TServiceScope<TktGarbageCollector> NoCollector{nullptr};
    THost Host;
    TktSlideElementList List{nullptr};
    TFixture() { List.SetHost(&Host); }

    // Returns the foreground painter of a new element, which the fixture's list owns, so the
    // reference is good while the fixture lives. The uid is "R" for each resource, which lets two
    // image painters resolve to the same data.
    TktElementPainter& Foreground(ET Type, RT ResourceType, TktSlideElement** Element = nullptr) {
        TktSlideElement* element = List.CreateElement(Type);
        element->ForegroundPainter().SetResource(std::make_unique<TResource>(ResourceType, u"R"));
        if (Element)
            *Element = element;
        return element->ForegroundPainter();
    }
};

} // namespace

// A resource has no controller of its own; it asks the host of its element each time, so a change
// in the host shows at once.
TEST(CRElementPainter, AResourceReachesItsControllerThroughItsElementOrNotAtAll) {
    TFixture f;
    TktShowResource* resource = f.Foreground(ET::etImage, RT::rtImage).OwnResource();
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->ShowController(), &f.Host);
    EXPECT_EQ(resource->Renderer(), nullptr); // the host has none
    EXPECT_EQ(resource->Context(), nullptr);
    // The element is still attached, but its host now has no controller to give.
    f.Host.Shown = false;
    EXPECT_EQ(resource->ShowController(), nullptr);
    // Never handed to a painter, so it has no element to ask.
    TResource detached(RT::rtImage, u"D");
    EXPECT_EQ(detached.ShowController(), nullptr);
    EXPECT_EQ(detached.Renderer(), nullptr);
    EXPECT_EQ(detached.Context(), nullptr);
}

// Layer settings live in the element's style section "Foreground", so they can be read and written
// both through the painter and as raw style values.
TEST(CRElementPainter, LayerSettingsAreStyleValuesOfTheLayerSection) {
    TFixture f;
    TktSlideElement* element = nullptr;
    auto& painter = f.Foreground(ET::etImage, RT::rtImage, &element);
    // The layer rotation is stored relative to the element's.
    element->SetRotation(30);
    painter.SetRotation(10);
    // 10 - 30 = -20, stored as 340. Reading adds the element's 30 back: 370 wraps to 10.
    EXPECT_EQ(element->StyleProperties().GetPropertyValue(u"Foreground", u"Rotation", TVariant()).VInt(),
              340);
    EXPECT_EQ(painter.Rotation(), 10);
    // The element stands at 30, yet the shape painter reports no paint rotation.
    EXPECT_EQ(element->ShapePainter().PaintRotation(), 0);
    // Flipped when exactly one of element and layer is, never for the shape painter.
    struct {
        // The four combinations form an exclusive or: two flips cancel out.
        bool ElementFlipped, LayerFlipped, Expected;
    } const flips[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, false}};
    for (const auto& c : flips) {
        element->SetIsFlipped(c.ElementFlipped);
        painter.SetIsFlipped(c.LayerFlipped);
        // The shape layer gets the same flag, so the false result below is not just a flag left
        // unset.
        element->ShapePainter().SetIsFlipped(c.LayerFlipped);
        EXPECT_EQ(painter.IsPaintFlipped(), c.Expected) << c.ElementFlipped << c.LayerFlipped;
        EXPECT_FALSE(element->ShapePainter().IsPaintFlipped());
    }
    // Stored ordinals outside their enumerations read as automatic.
    element->SetStylePropertyValue(u"Foreground", u"AspectRatio", TktFieldType::Byte, TVariant(9));
    // The 9 went in through the raw style setter, past the painter's own, so the check has to
    // happen on reading.
    EXPECT_EQ(painter.AspectRatio(), TAspectRatio::arAuto);
    // The stored 9 is rejected and the caller's fallback of 3 comes back.
    EXPECT_EQ(painter.AspectRatioOrdOr(3), 3);
    // Settings that do not apply to the resource's kind are ignored.
    painter.SetRepeatingType(TktTriState::tsTrue);
    // An image does not repeat, so the setter wrote nothing and the ordinal is still 0.
    EXPECT_EQ(painter.RepeatingTypeOrd(), 0);
    auto& text = f.Foreground(ET::etText, RT::rtText);
    text.SetInteractive(true);
    EXPECT_FALSE(text.Interactive());
    auto& video = f.Foreground(ET::etVideo, RT::rtVideo);
    video.SetRepeatingType(TktTriState::tsFalse);
    EXPECT_FALSE(video.Repeating());
    // Automatic leaves the choice to the painter, so the false below comes from the interactive
    // flag and not from the tsFalse set before.
    video.SetRepeatingType(TktTriState::tsAutomatic);
    video.SetInteractive(true);
    EXPECT_FALSE(video.Repeating()); // interactive media that are not animated stop at the end
}

// Text is content, so a slide must not show its master's wording: the foreground ignores the
// master, while the background is inherited until the override flag is set.
TEST(CRElementPainter, ATextElementsForegroundAlwaysShowsItsOwnResource) {
    // Without a host there is no controller; finding a resource along the master chain does not
    // need one.
    TktSlideElementList masters(nullptr), list(nullptr);
    TktSlideElement* master = masters.CreateElement(ET::etText, -1, u"TITLE");
    TktSlideElement* element = list.CreateElement(ET::etText, -1, u"TITLE");
    element->SetMasterElement(master);
    master->ForegroundPainter().SetResource(std::make_unique<TktShowResource>(RT::rtText, u"M"));
    master->BackgroundPainter().SetResource(std::make_unique<TktShowResource>(RT::rtColor, u"B"));
    // Null although the master has text "M".
    EXPECT_EQ(element->ForegroundPainter().Resource(), nullptr);
    EXPECT_FALSE(element->ForegroundPainter().ResourceOverriden());
    EXPECT_EQ(element->BackgroundPainter().Resource(), master->BackgroundPainter().OwnResource());
    // Without mofBackground the master's background shows even over an own one.
    element->BackgroundPainter().SetResource(std::make_unique<TktShowResource>(RT::rtColor, u"O"));
    // The own "O" is stored but stays out of sight until the flag is added.
    EXPECT_EQ(element->BackgroundPainter().Resource()->UID(), u"B");
    element->AddMasterOverride(TktMasterOverrideFlag::mofBackground);
    EXPECT_TRUE(element->BackgroundPainter().ResourceOverriden());
}

// The effective volume is a product of percentages, and it is worked out for one data object at a
// time.
TEST(CRElementPainter, TheVolumeShareFollowsControllerLayerAndViewAndEveryMuteSilencesIt) {
    TFixture f;
    TktSlideElement* element = nullptr;
    auto& painter = f.Foreground(ET::etVideo, RT::rtVideo, &element);
    painter.UpdateResourceData();
    ASSERT_TRUE(painter.ResourceData());
    const TktShowResourceData& data = *painter.ResourceData();
    f.Host.Volume = 50;
    f.Host.View = 0.5f;
    painter.SetVolume(80);
    // 50 % of the controller times 80 % of the layer times half the view gives 20.
    EXPECT_EQ(painter.VolumeFor(data), 20);
    EXPECT_EQ(element->GetResourceVolume(data), 20);
    // Same type and same host, but not bound to this painter, so it gets no share.
    TData other(RT::rtVideo, &f.Host);
    EXPECT_EQ(painter.VolumeFor(other), 0); // not the bound data
    // The controller, layer and element mutes are raised one at a time, with the previous one
    // lowered first, so each zero has a single cause.
    f.Host.Muted = true;
    EXPECT_EQ(painter.VolumeFor(data), 0);
    f.Host.Muted = false;
    painter.SetMute(true);
    EXPECT_EQ(painter.VolumeFor(data), 0);
    painter.SetMute(false);
    element->SetInternalMute(true);
    EXPECT_EQ(painter.VolumeFor(data), 0);
}

// The painter keeps its own count of acquires, and rebinding moves that many holds from the old
// data to the new.
TEST(CRElementPainter, BindingOtherDataCarriesTheAcquiresAndTheOldDataLoseThePainter) {
    TFixture f;
    auto& painter = f.Foreground(ET::etImage, RT::rtImage);
    auto first = std::make_shared<TData>(RT::rtImage, &f.Host, 1);
    auto second = std::make_shared<TData>(RT::rtImage, &f.Host, 2);
    f.Host.List.Add(first);
    f.Host.List.Add(second);
    painter.SetResourceData(first);
    painter.Acquire();
    painter.Acquire();
    EXPECT_EQ(first->AquireCount(), 2);
    // Both holds move at once: the first data drop to 0 and lose their painter, the second rise to
    // 2.
    painter.SetResourceData(second);
    EXPECT_EQ(first->AquireCount(), 0);
    EXPECT_EQ(first->PainterCount(), 0);
    EXPECT_EQ(second->AquireCount(), 2);
    EXPECT_EQ(second->PainterCount(), 1);
    // A release without an acquire leaves other painters' holds alone.
    painter.Release();
    painter.Release();
    // The third release against two acquires: both counts stop at 0 instead of reaching -1.
    painter.Release();
    EXPECT_EQ(painter.AquireCount(), 0);
    EXPECT_EQ(second->AquireCount(), 0);
}

// Sharing is decided when data are bound: a painter searches the host's list first and asks its
// resource for new data only when nothing there matches.
TEST(CRElementPainter, DataAreFoundByHashInTheTreeBeforeNewOnesAreMadeAndInertPaintersBindNone) {
    TFixture f;
    TktSlideElement* a = nullptr;
    auto& first = f.Foreground(ET::etImage, RT::rtImage, &a);
    auto& second = f.Foreground(ET::etImage, RT::rtImage);
    first.UpdateResourceData();
    second.UpdateResourceData();
    ASSERT_TRUE(first.ResourceData());
    EXPECT_EQ(first.ResourceData(), second.ResourceData()); // one medium opened once
    // The first painter had the data made; the second found them in the list, so its resource was
    // never asked.
    EXPECT_EQ(static_cast<TResource*>(first.Resource())->Made, 1);
    EXPECT_EQ(static_cast<TResource*>(second.Resource())->Made, 0);
    EXPECT_EQ(first.ResourceData()->MatchedUID(), first.MatchedUID());
    EXPECT_EQ(f.Host.List.Count(), 1);

    // Interactive media are each their own: every painter starts with a matching id of its own.
    auto& one = f.Foreground(ET::etVideo, RT::rtVideo);
    auto& two = f.Foreground(ET::etVideo, RT::rtVideo);
    one.SetInteractive(true);
    two.SetInteractive(true);
    // The matching id takes part in the search, so different ids keep two otherwise equal videos
    // apart.
    EXPECT_NE(one.MatchedUID(), two.MatchedUID());
    one.UpdateResourceData();
    two.UpdateResourceData();
    ASSERT_TRUE(one.ResourceData() && two.ResourceData());
    EXPECT_NE(one.ResourceData(), two.ResourceData());

    // Painters bound earlier are not looked at again; this one starts without a controller, so
    // neither the update nor the prepare gives it data.
    f.Host.Shown = false;
    auto& inert = f.Foreground(ET::etImage, RT::rtImage);
    inert.UpdateResourceData();
    EXPECT_FALSE(inert.Prepare(true));
    EXPECT_EQ(inert.ResourceData(), nullptr);
}

// Decoding can take long, so the controller is unlocked around it. The lock has to be back on
// every way out, or the caller would go on without the lock it believes it holds.
TEST(CRElementPainter, PreparingWithTheControllerUnlockedTakesTheLockAgainEvenWhenTheDataFail) {
    TFixture f;
    auto& painter = f.Foreground(ET::etVideo, RT::rtVideo);
    // No UpdateResourceData came before: Prepare binds the data itself.
    EXPECT_TRUE(painter.Prepare(true));
    EXPECT_EQ(f.Host.Log, (std::vector<std::string>{"unlock", "lock"}));
    EXPECT_TRUE(painter.Resource()->Prepared());
    static_cast<TData&>(*painter.ResourceData()).FailPrepare = true;
    EXPECT_THROW(painter.Prepare(true), std::runtime_error);
    EXPECT_EQ(f.Host.Log.back(), "lock");
    // Two entries from the first prepare and two from the failed one, so the throw skipped neither
    // half of the pair.
    EXPECT_EQ(f.Host.Log.size(), 4u);
    f.Host.Log.clear();
    static_cast<TData&>(*painter.ResourceData()).FailPrepare = false;
    // With false the controller stays locked throughout, so nothing is logged.
    EXPECT_TRUE(painter.Prepare(false));
    EXPECT_TRUE(f.Host.Log.empty());
}

// A plain layer plays as soon as its slide asks; an interactive one also needs its controller to
// be playing.
TEST(CRElementPainter, InteractiveMediaFollowTheOperatorAndOnlyTheDrivingControllerPlays) {
    TFixture f;
    auto& plain = f.Foreground(ET::etVideo, RT::rtVideo);
    plain.UpdateResourceData();
    auto& data = static_cast<TData&>(*plain.ResourceData());
    plain.Play(PlayFlags::Shown);
    EXPECT_EQ(data.Calls, (std::vector<std::string>{"play 2"}));
    // Cleared so that the next comparison sees one call and not the sum of two.
    data.Calls.clear();
    plain.Play(PlayFlags::PrepareShow);
    EXPECT_EQ(data.Calls, (std::vector<std::string>{"play 1"}));

    auto& interactive = f.Foreground(ET::etVideo, RT::rtVideo);
    interactive.SetMatchedUID(u"own");
    // Made interactive before binding, since this decides whether the plain video's data may be
    // shared.
    interactive.SetInteractive(true);
    interactive.UpdateResourceData();
    auto& own = static_cast<TData&>(*interactive.ResourceData());
    ASSERT_NE(&own, &data);             // interactive data are not shared
    interactive.Play(PlayFlags::Shown); // the controller is paused
    EXPECT_TRUE(own.Calls.empty());
    f.Host.Playing = true;
    interactive.Play(PlayFlags::Shown);
    // 10 is Shown (2) plus 8, the bit added when the layer plays as interactive.
    EXPECT_EQ(own.Calls, (std::vector<std::string>{"play 10"}));

    // A controller of another tree that joined later does not drive the data.
    THost later;
    later.Index = 5;
    f.Host.Index = 1;
    // The painter is registered under the fixture's host, and that host is the one reported as
    // master.
    own.AddPainter(&interactive, &f.Host);
    EXPECT_TRUE(own.IsMasterController(&f.Host));
    EXPECT_FALSE(own.IsMasterController(&later));
}

// Conversion scales between the layer's rectangle on screen and the size of the data, and a press
// goes through the same mapping.
TEST(CRElementPainter, ResourcePointsRoundTripAndPointerInputArrivesInResourcePixels) {
    TFixture f;
    f.Host.FContext = TFakeContext::Create();
    TktSlideElement* element = nullptr;
    auto& painter = f.Foreground(ET::etImage, RT::rtImage, &element);
    element->SetPositionLow({0.25f, 0.5f, 0.5f, 0.5f}); // 100 x 50 at (50, 50)
    element->AddMasterOverride(TktMasterOverrideFlag::mofForeground);
    painter.UpdateResourceData();
    auto& data = static_cast<TData&>(*painter.ResourceData());
    // 400 x 200 shown in 100 x 50 makes 4 resource pixels per screen pixel on both axes.
    data.SetSize(400, 200);
    const TRect r = painter.ResourcePaintRect();
    EXPECT_EQ(r.Right - r.Left, 100);
    EXPECT_EQ(r.Bottom - r.Top, 50);
    TPointF pt{25, 10};
    painter.ElementToResource(pt);
    // 25 * 4 = 100 and 10 * 4 = 40; the way back divides by 4.
    EXPECT_FLOAT_EQ(pt.X, 100);
    EXPECT_FLOAT_EQ(pt.Y, 40);
    painter.ResourceToElement(pt);
    EXPECT_FLOAT_EQ(pt.X, 25);
    EXPECT_FLOAT_EQ(pt.Y, 10);

    // Starts at 5, so the 0 below proves that the routing reset it: TData never writes the cursor.
    TCursor cursor = 5;
    // (75, 60) less the element's corner (50, 50) is (25, 10), the same point as converted above.
    EXPECT_TRUE(f.List.MouseDown(TMouseButton(0), {}, TPointF{75, 60}, cursor));
    EXPECT_EQ(cursor, 0);
    EXPECT_FLOAT_EQ(data.LastPoint.X, 100); // 25 px into the element, 4 resource pixels each
    EXPECT_FLOAT_EQ(data.LastPoint.Y, 40);
    EXPECT_FALSE(f.List.MouseDown(TMouseButton(0), {}, TPointF{5, 5}, cursor)); // outside

    f.Host.FContext.reset(); // without renderer nothing converts and nothing is routed
    TPointF unchanged{25, 10};
    painter.ElementToResource(unchanged);
    EXPECT_FLOAT_EQ(unchanged.X, 25);
    EXPECT_FALSE(f.List.MouseDown(TMouseButton(0), {}, TPointF{75, 60}, cursor));
}

// The offset is in screen pixels, added to the alert's resting place: negative moves it up,
// positive down.
TEST(CRElementPainter, AMessageAlertSlidesInFromItsEdgeByItsOwnHeight) {
    TFixture f;
    TktSlideElement* element = nullptr;
    auto& painter = f.Foreground(ET::etText, RT::rtText, &element);
    // 0.4 of the 100 px output.
    element->SetPositionLow({0, 0, 1, 0.4f}); // 40 px high
    element->FWantMessageTimer = true;        // the percent is set by hand
    // Location 0 hides the alert upwards and 1 downwards. While hiding, the percent counts the way
    // out: at 0.25 the alert is 0.25 * 40 = 10 px below its place.
    struct {
        int32_t Location;
        bool Transitioning, Showing;
        float Percent;
        int32_t Expected;
    } const cases[] = {
        {0, false, false, 0, -40},                             // hidden at the top: one height above
        {0, false, true, 0, 0},    {0, true, true, 0.5f, -20}, // halfway in: half above
        {1, false, false, 0, 40},  {1, true, false, 0.25f, 10},
    };
    for (const auto& c : cases) {
        f.Host.Location = c.Location;
        element->FMessageTransitioning = c.Transitioning;
        element->FMessageShowing = c.Showing;
        element->FMessageTranPercent = c.Percent;
        EXPECT_EQ(painter.MessageAlertOffset(), c.Expected)
            << c.Location << ' ' << c.Transitioning << ' ' << c.Showing << ' ' << c.Percent;
    }
}

// The list passes a notice on by comparing data objects, not by type or host.
TEST(CRElementPainter, DataNoticesReachOnlyTheElementOfTheBoundData) {
    TFixture f;
    TktSlideElement* element = nullptr;
    auto& painter = f.Foreground(ET::etImage, RT::rtImage, &element);
    std::vector<TktElementNotice> notices;
    f.List.OnElementNotice = [&](TktSlideElement&, TktElementNotice N) { notices.push_back(N); };
    painter.UpdateResourceData();
    // Shares type and host with the bound data, so identity alone tells them apart.
    TData stranger(RT::rtImage, &f.Host);
    f.List.DataChanged(stranger, ResourceDataFlags::cfChanged);
    EXPECT_TRUE(notices.empty());
    // Repainting suffices for an invalidate, while new dimensions count as a change of the
    // element, hence two different notices in this order.
    f.List.DataChanged(*painter.ResourceData(), ResourceDataFlags::cfInvalidate);
    f.List.DataChanged(*painter.ResourceData(), ResourceDataFlags::cfDimsChanged);
    EXPECT_EQ(notices,
              (std::vector<TktElementNotice>{TktElementNotice::enInvalidate, TktElementNotice::enChanged}));
}

namespace {

// A fake context whose screen matches THost::SlideScreenRect, so element positions and drawn
// pixels agree.
std::shared_ptr<TFakeContext> PaintContext() {
    auto context = TFakeContext::Create();
    // EXPECT rather than ASSERT: the fatal form returns without a value and does not compile in a
    // function that returns one.
    EXPECT_TRUE(context->InitContext(nullptr));
    context->Dims()->SetScreenSize(200, 100, 1);
    return context;
}

// Reads the texture factor, the constant colour that carries a layer's opacity, from a snapshot of
// the context's state.
uint32_t TFactorOf(TFakeContext& Context) {
    return Context.SaveState()->TFactorColor;
}

} // namespace

// Opacity reaches the draw as a constant factor, and its form depends on how the texture stores
// colour.
TEST(CRElementPainter, PaintDrawsTheTextureWithTheLayersAlphaInColourOnlyWhenPremultiplied) {
    TFixture f;
    auto context = PaintContext();
    f.Host.FContext = context;
    TktSlideElement* element = nullptr;
    auto& painter = f.Foreground(ET::etImage, RT::rtImage, &element);
    element->AddMasterOverride(TktMasterOverrideFlag::mofForeground);
    painter.UpdateResourceData();
    auto& data = *painter.ResourceData();
    uint32_t w = 8, h = 8;
    auto texture = context->CreateTexture(w, h, TPixelFormat::BGRA, {TktResourceType::rtTexture}, nullptr);
    data.SetTexture(texture);
    // 50 % of the element times 100 % of the layer is 50 %, about 128 of 255, or 0x80.
    element->SetOpacity(50);
    painter.SetOpacity(100);
    painter.Paint(nullptr);
    ASSERT_EQ(context->DrawnTextures.size(), 1u);
    EXPECT_EQ(context->DrawnTextures[0], texture);
    // Premultiplied colour already contains alpha, so it has to fade together with it or the layer
    // would look too bright.
    EXPECT_EQ(TFactorOf(*context), 0x80808080u); // 128 in all four bytes

    // With straight alpha the blend applies alpha to the colour, so the colour bytes stay at FF.
    data.SetPreMultiplied(false);
    painter.Paint(nullptr);
    EXPECT_EQ(TFactorOf(*context), 0x80FFFFFFu); // alpha only

    // No controller, or no renderer: nothing is drawn.
    f.Host.Shown = false;
    // The controller goes first, then it returns and the context goes, so each condition is tested
    // alone.
    painter.Paint(nullptr);
    f.Host.Shown = true;
    f.Host.FContext.reset();
    painter.Paint(nullptr);
    // Still the two draws from before.
    EXPECT_EQ(context->DrawnTextures.size(), 2u);
}

TEST(CRElementPainter, ABackgroundWithoutDataShowsTheCheckerboardOnlyInViewsThatWantIt) {
    TFixture f;
    auto context = PaintContext();
    f.Host.FContext = context;
    // No resource and so no data, which is the case where the checkerboard may step in.
    TktSlideElement* background = f.List.CreateElement(ET::etNone, 0, u"BACKGROUND");
    background->BackgroundPainter().Paint(nullptr);
    // The host has no checkerboard texture yet, so an empty background draws nothing.
    EXPECT_TRUE(context->DrawnTextures.empty());
    uint32_t w = 16, h = 16;
    f.Host.CheckerBoard =
        context->CreateTexture(w, h, TPixelFormat::BGRA, {TktResourceType::rtTexture}, nullptr);
    background->BackgroundPainter().Paint(nullptr);
    ASSERT_EQ(context->DrawnTextures.size(), 1u);
    EXPECT_EQ(context->DrawnTextures[0], f.Host.CheckerBoard);
    // Another element's background is never a checkerboard.
    f.List.CreateElement(ET::etImage)->BackgroundPainter().Paint(nullptr);
    // Still one: the image element's background has no data either, but it is not the slide's
    // "BACKGROUND".
    EXPECT_EQ(context->DrawnTextures.size(), 1u);
}

TEST(CRElementPainter, TheElementBufferOfAnElementCoversItsClipGrownToWholePixels) {
    TFixture f;
    auto context = PaintContext();
    f.Host.FContext = context;
    TktSlideElement* element = f.List.CreateElement(ET::etImage);
    // 0.05 * 200 = 10 and 0.205 * 100 = 20.5; the half pixel makes the rounding show.
    element->SetPositionLow({0.05f, 0.205f, 0.5f, 0.5f}); // (10, 20.5) 100 x 50
    auto buffer = TktSlideElementBuffer::CreateBuffer(*element);
    ASSERT_TRUE(buffer);
    // The buffer spans x 7 to 115 and y 17 to 75 around an element at 10 to 110 and 20.5 to 70.5,
    // so at least 3 px are spare on each side.
    EXPECT_FLOAT_EQ(buffer->ScreenMinMaxDims.Left, 7);
    EXPECT_FLOAT_EQ(buffer->ScreenMinMaxDims.Top, 17);
    EXPECT_FLOAT_EQ(buffer->ScreenMinMaxDims.Width, 108);
    EXPECT_FLOAT_EQ(buffer->ScreenMinMaxDims.Height, 58);
    // The buffer's render target is entered in the element's own list.
    EXPECT_EQ(element->RenderTargetList().Count(), 1);
    buffer.reset();
    f.Host.FContext.reset();
    // A buffer needs a context to make its target, so none is created.
    EXPECT_EQ(TktSlideElementBuffer::CreateBuffer(*element), nullptr);
}

// One thread acquires and releases while another swaps the data. If a hold were taken on one
// object and given back on the other, the final counts would not add up.
TEST(CRElementPainter, AcquiresRacingARebindEndOnTheBoundDataOnly) {
    TFixture f;
    auto& painter = f.Foreground(ET::etImage, RT::rtImage);
    auto first = std::make_shared<TData>(RT::rtImage, &f.Host, 1);
    auto second = std::make_shared<TData>(RT::rtImage, &f.Host, 2);
    f.Host.List.Add(first);
    f.Host.List.Add(second);
    painter.SetResourceData(first);
    painter.Acquire(); // held throughout
    // Each acquire is paired with a release, so the thread adds nothing to the final count.
    std::thread slide([&] {
        for (int i = 0; i < 2000; ++i) {
            painter.Acquire();
            painter.Release();
        }
    });
    // The last i is 499, an odd number, so the first data are bound at the end.
    for (int i = 0; i < 500; ++i)
        painter.SetResourceData(i % 2 ? first : second);
    // The counts are exact only once the other thread has ended.
    slide.join();
    EXPECT_EQ(painter.AquireCount(), 1);
    EXPECT_EQ(first->AquireCount(), 1); // bound last
    EXPECT_EQ(second->AquireCount(), 0);
}

// Checks the matrix by sending screen points through it, which catches a wrong direction or pivot
// that the raw numbers would hide.
TEST(CRElementPainter, ARotatedElementTurnsClockwiseInThePlaneOfTheScreen) {
    TFixture f;
    auto context = PaintContext();
    f.Host.FContext = context;
    TktSlideElement* element = nullptr;
    auto& painter = f.Foreground(ET::etImage, RT::rtImage, &element);
    element->SetPositionLow({0.25f, 0.25f, 0.5f, 0.5f}); // (50, 25) 100 x 50 on a 200 x 100 screen
    painter.UpdateResourceData();
    uint32_t w = 4, h = 4;
    painter.ResourceData()->SetTexture(
        context->CreateTexture(w, h, TPixelFormat::BGRA, {TktResourceType::rtTexture}, nullptr));
    // The dims object belongs to the context and holds the world matrix that the last paint set.
    const auto dims = context->Dims();
    // Where a screen point lands once the world matrix the painter left has moved it.
    const auto moved = [&](TPointF Screen) {
        // A rectangle of no size serves as a point, since the conversions take rectangles.
        const TktVectorRectF world = dims->ScreenToWorldPaint(TktVectorRectF::Create(Screen, 0, 0));
        const TMatrix3D m = dims->WorldMatrix();
        // Row vector times matrix, with the translation in row 3. Depth is 0 for a flat layer, so
        // row 2 adds nothing.
        const double x = world.Left * m.m[0][0] + world.Top * m.m[1][0] + m.m[3][0];
        const double y = world.Left * m.m[0][1] + world.Top * m.m[1][1] + m.m[3][1];
        const TktVectorRectF back = dims->WorldToScreenPos(
            TktVectorRectF::Create(TPointF{static_cast<float>(x), static_cast<float>(y)}, 0, 0));
        return back.Location();
    };
    element->SetRotation(90);
    painter.Paint(nullptr);
    // The centre is (100, 50). The point 50 px to its right ends 50 px below it, at (100, 100); an
    // anticlockwise turn would give (100, 0).
    const TPointF right = moved({150, 50}); // the middle of the right edge goes below the centre
    EXPECT_NEAR(right.X, 100, 1);
    EXPECT_NEAR(right.Y, 100, 1);
    EXPECT_NEAR(dims->WorldMatrix().m[2][2], 1, 1e-9); // in the plane: depth untouched

    // Back to 0, so that the flip alone moves the next point.
    element->SetRotation(0);
    painter.SetIsFlipped(true);
    painter.Paint(nullptr);
    // 40 px left of the centre at x 100 becomes 40 px right of it, at 140.
    const TPointF left = moved({60, 50}); // a flip mirrors about the vertical centre line
    EXPECT_NEAR(left.X, 140, 1);
    EXPECT_NEAR(left.Y, 50, 1);
}

// Masters can form a ring, and each walk along them has to stop by itself, or it would exhaust the
// stack.
TEST(CRElementPainter, AMasterChainThatLoopsBackShowsNothingInsteadOfRecursing) {
    TktSlideElementList list(nullptr);
    TktSlideElement* a = list.CreateElement(ET::etImage, -1, u"A");
    TktSlideElement* b = list.CreateElement(ET::etImage, -1, u"B");
    a->SetMasterElement(b);
    b->SetMasterElement(a);
    // The element has a resource, but without the override flag it defers to b, which defers back.
    a->BackgroundPainter().SetResource(std::make_unique<TktShowResource>(RT::rtColor, u"C"));
    EXPECT_EQ(a->BackgroundPainter().Resource(), nullptr);
    EXPECT_EQ(b->BackgroundPainter().Resource(), nullptr);
    b->AddMasterOverride(TktMasterOverrideFlag::mofBackground); // the chain ends at b
    EXPECT_EQ(a->BackgroundPainter().Resource(), nullptr);      // b has none of its own
    // An element that overrides answers at once, without entering the ring.
    a->AddMasterOverride(TktMasterOverrideFlag::mofBackground);
    EXPECT_EQ(a->BackgroundPainter().Resource()->UID(), u"C");
    // A loop further up the chain ends the style lookup too.
    TktSlideElement* c = list.CreateElement(ET::etImage, -1, u"C");
    // c is outside the ring but leads into it, so a check for returning to the starting element
    // would not be enough.
    c->SetMasterElement(a);
    // No element in the chain set an opacity, so the default of 100 remains.
    EXPECT_EQ(c->Opacity(), 100);
    // Unpreparing walks the children, which here lead back: it ends all the same.
    a->SetPreparedFlag(true);
    a->SetPreparedFlag(false);
    a->UnPrepared();
    EXPECT_FALSE(b->PreparedFlag());
}

namespace {

// Shape data whose mask cuts the other layers.
struct TShapeData : TData {
    using TData::TData;
    // Mask is null until a test sets it, and then there is no mask to draw.
    std::shared_ptr<IktTexture> GetShapeMaskTexture() override { return Mask; }
    std::shared_ptr<IktTexture> Mask;
};

} // namespace

// Cutting works on what is already in the target. In the element's own buffer that is this layer;
// on the slide it would also cut what lies beneath.
TEST(CRElementPainter, TheShapeMaskCutsALayerOnlyWhenItIsPaintedIntoTheElementBuffer) {
    TFixture f;
    auto context = PaintContext();
    f.Host.FContext = context;
    TktSlideElement* element = nullptr;
    auto& painter = f.Foreground(ET::etImage, RT::rtImage, &element);
    painter.UpdateResourceData();
    uint32_t w = 8, h = 8;
    const auto texture =
        context->CreateTexture(w, h, TPixelFormat::BGRA, {TktResourceType::rtTexture}, nullptr);
    painter.ResourceData()->SetTexture(texture);
    auto shape = std::make_shared<TShapeData>(RT::rtShape, &f.Host, 9);
    shape->Mask = context->CreateTexture(w, h, TPixelFormat::BGRA, {TktResourceType::rtTexture}, nullptr);
    f.Host.List.Add(shape);
    // Bound by hand, as the shape layer has no resource that could make this data.
    element->ShapePainter().SetResourceData(shape);

    painter.Paint(nullptr);
    // The mask exists but is not drawn, because no buffer was passed.
    EXPECT_EQ(context->DrawnTextures, (std::vector<std::shared_ptr<IktTexture>>{texture}));
    context->DrawnTextures.clear();
    auto buffer = TktSlideElementBuffer::CreateBuffer(*element);
    ASSERT_TRUE(buffer);
    // Cleared once more so that only the next paint is counted, not anything drawn while the
    // buffer was made.
    context->DrawnTextures.clear();
    painter.Paint(buffer.get());
    // The order matters: the mask can cut the layer only after the layer has been drawn.
    EXPECT_EQ(context->DrawnTextures, (std::vector<std::shared_ptr<IktTexture>>{texture, shape->Mask}));
}

// Element type, interactivity, the state of the controller and the reason for the call together
// decide whether play reaches the data, and with which flags.
TEST(CRElementPainter, PlayFlagsDecideWhetherALayerPlays) {
    // Flags: 1 prepare-show, 2 shown, 4 operator, 16 preview; "play n" carries the flags handed on.
    struct {
        // In the expected values 8 is the added interactive bit: 4 + 8 = 12 for the operator, 16 +
        // 8 = 24 in preview. An empty text means the data are not asked to play.
        ET Type;
        bool Interactive, ControllerPlaying;
        uint32_t Flags;
        const char* Expected;
    } const cases[] = {
        {ET::etVideo, false, false, 1, "play 1"},
        {ET::etAudio, false, false, 1, ""}, // audio waits until its slide is shown
        {ET::etAudio, false, false, 2, "play 2"},
        {ET::etVideo, false, false, 4, ""},
        {ET::etVideo, true, true, 1, ""},          // interactive media ignore preparing
        {ET::etVideo, true, true, 4, "play 12"},   // the operator's command, marked interactive
        {ET::etVideo, false, true, 16, "play 24"}, // preview mode makes it controllable
        {ET::etVideo, false, false, 16, ""},
    };
    for (const auto& c : cases) {
        // A new fixture for each row keeps data and logged calls from leaking into the next.
        TFixture f;
        f.Host.Playing = c.ControllerPlaying;
        // The resource is a video even for the audio rows, so it is the element's type that makes
        // audio wait.
        auto& painter = f.Foreground(c.Type, RT::rtVideo);
        painter.SetInteractive(c.Interactive);
        painter.UpdateResourceData();
        auto& data = static_cast<TData&>(*painter.ResourceData());
        painter.Play(c.Flags);
        // An empty log is read as an empty text, which lets "does not play" stand in the table
        // like any other result.
        EXPECT_EQ(data.Calls.empty() ? std::string() : data.Calls[0], c.Expected)
            << static_cast<int>(c.Type) << ' ' << c.Interactive << ' ' << c.ControllerPlaying << ' '
            << c.Flags;
    }
}

// Elements created later lie on top, so a press is offered from the end of the list backwards and
// stops at the one that takes it.
TEST(CRElementPainter, APressGoesToTheTopmostElementUnderThePoint) {
    TFixture f;
    f.Host.FContext = TFakeContext::Create();
    TktSlideElement *below = nullptr, *above = nullptr;
    auto& lower = f.Foreground(ET::etImage, RT::rtImage, &below);
    auto& upper = f.Foreground(ET::etImage, RT::rtImage, &above);
    lower.SetMatchedUID(u"a");
    upper.SetInteractive(true); // own data for each
    below->SetPositionLow({0, 0, 1, 1});
    // Covers (100, 50) to (200, 100), the lower right quarter of the output.
    above->SetPositionLow({0.5f, 0.5f, 0.5f, 0.5f});
    lower.UpdateResourceData();
    upper.UpdateResourceData();
    auto& lowerData = static_cast<TData&>(*lower.ResourceData());
    auto& upperData = static_cast<TData&>(*upper.ResourceData());
    // With shared data the two recorded points could not be told apart.
    ASSERT_NE(&lowerData, &upperData);
    lowerData.SetSize(200, 100); // one resource pixel per screen pixel
    upperData.SetSize(100, 50);
    TCursor cursor = 0;
    EXPECT_TRUE(f.List.MouseDown(TMouseButton(0), {}, TPointF{150, 75}, cursor));
    // 150 - 100 = 50, at one resource pixel per screen pixel.
    EXPECT_FLOAT_EQ(upperData.LastPoint.X, 50); // 50 px into the upper element
    EXPECT_FLOAT_EQ(lowerData.LastPoint.X, 0);  // never asked
    // Outside the upper element, so the press falls through to the one that fills the output.
    EXPECT_TRUE(f.List.MouseDown(TMouseButton(0), {}, TPointF{20, 20}, cursor));
    EXPECT_FLOAT_EQ(lowerData.LastPoint.X, 20);
}

// Scrolling text moves as one block, so the painter has to place it; the other kind already
// contains its placement.
TEST(CRElementPainter, ScrollingTextIsPlacedByItsVerticalAlignmentOthersAtTheOrigin) {
    TFixture f;
    TktSlideElement* element = nullptr;
    auto& painter = f.Foreground(ET::etText, RT::rtText, &element);
    element->SetPositionLow({0, 0, 1, 0.5f}); // 50 px high
    auto data = std::make_shared<TData>(RT::rtText, &f.Host);
    // A text block 20 px high, put in by hand so that no real layout is needed.
    data->SetSize(180, 20);
    f.Host.List.Add(data);
    painter.SetResourceData(data);
    EXPECT_FLOAT_EQ(painter.TextOffset().Y, 0); // wrapped text is laid out in place
    element->SetStylePropertyValue(u"Text_Format", u"Scrolling", TktFieldType::Byte, TVariant(2));
    struct {
        TktElementVertAlignment Alignment;
        float Y;
    } const cases[] = {{TktElementVertAlignment::evaTop, 0},
                       {TktElementVertAlignment::evaCenter, 15},
                       {TktElementVertAlignment::evaBottom, 30}};
    // 50 - 20 leaves 30 px spare: none above the text at the top, 15 when centred, 30 at the
    // bottom.
    for (const auto& c : cases) {
        element->SetVertTextAlignment(c.Alignment);
        EXPECT_FLOAT_EQ(painter.TextOffset().Y, c.Y) << static_cast<int>(c.Alignment);
    }
    // The alignment is still bottom from the last round: 50 - 80 = -30, held at 0 so the start of
    // the text stays visible.
    data->SetSize(180, 80); // taller than the element: never above the top margin
    EXPECT_FLOAT_EQ(painter.TextOffset().Y, 0);
}

// AssignResource behaves differently for a copy that comes from the master, passed as true, and
// for a plain assignment, passed as false.
TEST(CRElementPainter, AMediaLayerTakenFromTheMasterKeepsShowingTheMastersResource) {
    TktSlideElementList masters(nullptr), list(nullptr);
    TktSlideElement* master = masters.CreateElement(ET::etImage, -1, u"PHOTO");
    TktSlideElement* element = list.CreateElement(ET::etImage, -1, u"PHOTO");
    element->SetMasterElement(master);
    master->BackgroundPainter().SetResource(std::make_unique<TktShowResource>(RT::rtImage, u"M"));
    auto& background = element->BackgroundPainter();
    background.SetResource(std::make_unique<TktShowResource>(RT::rtImage, u"OWN"));
    // Set by hand to show that the assignment clears it.
    element->SetPreparedFlag(true);
    background.AssignResource(master->BackgroundPainter().OwnResource(), true);
    EXPECT_EQ(background.OwnResource(), nullptr); // not overridden: the own one goes
    // The same object as the master's, not a copy, so later changes of the master show here too.
    EXPECT_EQ(background.Resource(), master->BackgroundPainter().OwnResource());
    // The layer now shows something else, so what was prepared no longer counts.
    EXPECT_FALSE(element->PreparedFlag());
    // Overridden, a copy from the master changes nothing; a plain assignment takes a copy.
    element->AddMasterOverride(TktMasterOverrideFlag::mofBackground);
    background.AssignResource(master->BackgroundPainter().OwnResource(), true);
    // It was removed above and stays absent: with the override set, the master's resource is not
    // taken over.
    EXPECT_EQ(background.OwnResource(), nullptr);
    background.AssignResource(master->BackgroundPainter().OwnResource(), false);
    ASSERT_NE(background.OwnResource(), nullptr);
    // A separate object, so the two elements do not own the same resource.
    EXPECT_NE(background.OwnResource(), master->BackgroundPainter().OwnResource());
    EXPECT_EQ(background.OwnResource()->UID(), u"M"); // media keep their uid
    // The copy belongs to the receiving element, through which it finds its controller.
    EXPECT_EQ(background.OwnResource()->Element(), element);
}
