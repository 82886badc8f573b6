// Scrolling text and message alerts of elements, on a clock that moves only when the test moves it.
#include "base/test/KT.ServiceScope.h"
#include "base/threading/KT.MainThread.h"
#include "graphics/context/tests/KT.FakeContext.h"
#include "presentation/elements/CR.ElementHost.h"
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/elements/CR.GarbageCollector.h"
#include "presentation/elements/CR.ShowResources.h"
#include "presentation/elements/CR.SlideElements.h"
#include "presentation/tokens/CR.MessageAlerts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ET = TktSlideElementType;
using SD = TktScrollDir;

// Adds to the plain host a clock, an output size and the switches for alerts and themes, so that a
// test can set the conditions that scrolling and message alerts read.
struct THost : IktElementHost, IktShowResourceDataHost {
    THost() : List(this) {}
    int32_t ResourceDataVolume(TktShowResourceData&) override { return 0; }
    void ResourceDataChanged(TktShowResourceData&, uint32_t) override {}
    void ResourceDataReady(TktShowResourceData&) override {}
    int32_t ResourceDataHostIndex() const noexcept override { return 0; }
    IktShowResourceDataHost* ShowController() override { return this; }
    TktShowResourceDataList* ResourceDataList() override { return &List; }
    std::shared_ptr<IktContext> Context() override { return FContext; }
    bool HasRenderer() override { return FContext != nullptr; }
    void LockShowController() override {}
    void UnLockShowController() override {}
    TktVectorRectF SlideScreenRect() override { return TktVectorRectF::Create(TPointF{0, 0}, 200, 100); }
    // Time stands still until a test adds to Now, so the positions below can be compared exactly.
    int64_t TickMilliseconds() override { return Now; }
    // Separate from the slide's 200 x 100, because the scroll speed is measured in output screens.
    TPointF OutputSize() override { return Output; }
    bool IsThemePresentation() override { return Theme; }
    bool MessageAlertOptionEnabled() override { return AlertsEnabled; }
    bool SetMessageText(TktSlideElement& Target, const std::u16string& RTF, uint8_t ScrollType,
                        int32_t Alignment, IktMessageAlertItem*) override {
        // Keeps the text together with the element it was meant for, which tells a theme element
        // from its children, and reports it as taken.
        Texts.push_back({&Target, RTF, ScrollType, Alignment});
        return true;
    }
    // A balance rather than a count of calls: 1 while a transition runs and 0 once it has ended. A
    // missing or doubled stop would leave another number.
    void StartAnimation() override { ++Animations; }
    void StopAnimation() override { --Animations; }
    // An easing that falls just short of its end.
    float MessageAlertEase(float T, bool Showing) override {
        // At the full time this gives 0.9999, so a transition that waited for the eased value to
        // reach 1 would not end.
        return InexactEase ? T * 0.9999f : IktElementHost::MessageAlertEase(T, Showing);
    }

    struct TText {
        TktSlideElement* Target;
        std::u16string RTF;
        uint8_t ScrollType;
        int32_t Alignment;
    };
    TktShowResourceDataList List;
    std::shared_ptr<IktContext> FContext;
    int64_t Now = 100000;
    TPointF Output{1920, 1080};
    bool Theme = false;
    bool AlertsEnabled = true;
    std::vector<TText> Texts;
    int32_t Animations = 0;
    bool InexactEase = false;
};

// Text data as the scrolling step sees them.
struct TTextData : TktShowResourceData {
    explicit TTextData(IktShowResourceDataHost* Host)
        : TktShowResourceData(TktShowResourceType::rtText, Host) {}
    // The tests below use 1 for still text and 2 for scrolling text; the initial 0 leaves the text
    // where it is.
    uint8_t TextScrollingOrd() override { return Scroll; }
    bool TextChanged() override { return Changed; }
    void SetTextChanged(bool Value) override { Changed = Value; }
    int32_t VisibleLineCount() override { return Lines; }
    uint8_t Scroll = 0;
    bool Changed = false;
    int32_t Lines = 1;
};

struct TResource : TktShowResource {
    TResource() : TktShowResource(TktShowResourceType::rtText, u"T") {}
};

// Host stands before List, which keeps a pointer to it, and the screen of the context has the same
// size as the host's slide.
struct TFixture {
    TServiceScope<TktGarbageCollector> NoCollector{nullptr};
    THost Host;
    TktSlideElementList List{nullptr};
    TFixture() {
        auto context = TFakeContext::Create();
        context->InitContext(nullptr);
        context->Dims()->SetScreenSize(200, 100, 1);
        Host.FContext = context;
        List.SetHost(&Host);
    }
    // The UID decides how the element behaves: MESSAGE_ALERT shares its speed through the host and
    // shows queued messages, while TICKER scrolls on its own speed.
    TktSlideElement* Text(const char16_t* UID) {
        TktSlideElement* element = List.CreateElement(ET::etText, -1, UID);
        element->ForegroundPainter().SetResource(std::make_unique<TResource>());
        return element;
    }
};

} // namespace

TEST(CRSlideElementScrolling, ThePositionCrossesOneScreenPerPeriodOfTheSpeed) {
    // The time for one screen falls evenly from 15 seconds at speed 0 to 1 second at speed 100. On
    // 1920 pixels, speed 0 gives 1920 / 15 = 128 a second, and speed 50 takes 8 seconds and gives
    // 240.
    struct {
        int32_t Speed;
        TPointF Output;
        float PerSecond;
    } const cases[] = {
        {100, {1920, 1080}, 1920}, {0, {1920, 1080}, 128}, {50, {1920, 1080}, 240},
        {100, {5760, 1080}, 1920},                     // three screens side by side: one screen per period
        {250, {1920, 1080}, 1920},                     // beyond the range: clamped, the text still leaves
        {-20, {1920, 1080}, 128},  {100, {0, 0}, 200}, // no output size: the slide's width
    };
    for (const auto& c : cases) {
        TFixture f;
        f.Host.Output = c.Output;
        TktSlideElement* element = f.Text(u"TICKER");
        element->SetScrollSpeed(c.Speed);
        element->SetScrollDir(SD::sdHorz);
        // Starts the clock, and the position is worked out from its time: after the 1,000 ms below
        // it equals the distance per second in the table.
        element->SetScrolling(true);
        f.Host.Now += 1000;
        EXPECT_EQ(element->ScrollPos(), c.PerSecond) << c.Speed << " " << c.Output.X;
        // A paused clock keeps its time.
        element->SetScrolling(false);
        f.Host.Now += 5000;
        // The 5,000 ms pass while the clock is stopped and must add nothing.
        EXPECT_EQ(element->ScrollPos(), c.PerSecond);
    }
}

TEST(CRSlideElementScrolling, ChangingTheMessageSpeedContinuesFromTheCurrentPosition) {
    TFixture f;
    TktSlideElement* element = f.Text(u"MESSAGE_ALERT");
    element->SetScrollSpeed(100);
    EXPECT_EQ(f.Host.MessageScrollSpeed(), 100) << "one speed for the presentation's alerts";
    element->SetScrollDir(SD::sdHorz);
    element->SetScrolling(true);
    f.Host.Now += 500;
    // Half a second at 1,920 pixels a second.
    EXPECT_EQ(element->ScrollPos(), 960);
    f.Host.SetMessageScrollSpeed(0);
    // Working out the 500 ms again at the new 128 pixels a second would throw the text back to 64.
    // The distance already covered has to be kept when the speed changes.
    EXPECT_EQ(element->ScrollPos(), 960) << "no jump";
    f.Host.Now += 1000;
    // The second after the change runs at the new speed and is added to the kept position, which
    // gives 1,088.
    EXPECT_EQ(element->ScrollPos(), 960 + 128);
}

TEST(CRSlideElementScrolling, SettingThePhaseResetsTheClockOnlyWhenItChanges) {
    TFixture f;
    TktSlideElement* element = f.Text(u"TICKER");
    element->SetScrollSpeed(100);
    element->SetScrollDir(SD::sdHorz);
    element->SetScrolling(true);
    f.Host.Now += 1000;
    // Setting the direction it already has must not restart the text, so the clock still runs and
    // the position is still 1920.
    element->SetScrollDir(SD::sdHorz);
    EXPECT_TRUE(element->Scrolling());
    EXPECT_EQ(element->ScrollPos(), 1920);
    element->SetScrollCompleted(true);
    EXPECT_FALSE(element->Scrolling()) << "completion pauses the clock";
    // A real change of phase begins afresh: the completed mark goes, and so does the distance
    // covered.
    element->SetScrollDir(SD::sdStatic);
    EXPECT_FALSE(element->ScrollCompleted());
    EXPECT_EQ(element->ScrollPos(), 0);
}

TEST(CRSlideElementScrolling, ATwoLineStillMessageShowsLineOneSlidesLineTwoUpAndStops) {
    TFixture f;
    f.Host.Output = {200, 200}; // speed 100: one screen (200 px) a second
    TktSlideElement* element = f.Text(u"MESSAGE_ALERT");
    element->SetScrollSpeed(100);
    // The data are handed to ScrollingStep directly and are not bound to the element, so nothing
    // but the test changes them.
    TTextData data(&f.Host);
    data.Scroll = 1; // static
    data.Lines = 2;
    // Marks the message as new, which makes the first step begin with line one.
    element->FMessageChanged = true;
    // ScrollingStep moves the rectangle it is given, so each step starts from the element's own
    // dimensions; otherwise the offsets would add up.
    const auto step = [&] {
        TktVectorRectF r = element->ScreenDims();
        element->ScrollingStep(r, data);
        return r;
    };
    step();
    EXPECT_EQ(element->ScrollDir(), SD::sdStatic);
    EXPECT_TRUE(element->Scrolling());
    // At speed 100 a line crosses the 200 pixels in 1,000 ms; the extra 10 ms put the step clearly
    // past that.
    f.Host.Now += 1010; // a still line stays as long as a scrolling line takes to cross
    step();
    EXPECT_EQ(element->ScrollDir(), SD::sdVert) << "the next line slides up";
    // The offset grows by one line height as the slide begins, and the rectangle catches up with
    // it over the next 3.2 seconds.
    EXPECT_EQ(element->ScrollVOffset(), 100);
    // Half of the 3,200 ms, so the line has to be somewhere between its start and its end.
    f.Host.Now += 1600;
    const TktVectorRectF sliding = step();
    EXPECT_GT(sliding.Top, 0);
    EXPECT_LT(sliding.Top, 100) << "on its way from one line height above";
    f.Host.Now += 1600;
    step();
    EXPECT_EQ(element->ScrollDir(), SD::sdStatic) << "arrived after 3.2 s";
    // The second line rests at the full offset. Were the offset dropped with the change of phase,
    // line one would come back.
    EXPECT_EQ(step().Top, 100);
    // The second line gets its full time as well. With two lines there is no third to bring up, so
    // the text completes instead of sliding again.
    f.Host.Now += 1010;
    step();
    EXPECT_TRUE(element->ScrollCompleted());
    EXPECT_FALSE(element->Scrolling()) << "the last line stops the clock";
}

TEST(CRSlideElementScrolling, AScrollingLineCompletesWhenItsRightEdgeLeavesOnTheLeft) {
    TFixture f;
    f.Host.Output = {200, 200};
    TktSlideElement* element = f.Text(u"TICKER");
    element->SetScrollSpeed(100);
    TTextData data(&f.Host);
    data.Scroll = 2; // scrolling
    // New text is announced in the data and on the element, and the first step then starts the
    // line from the right edge. It also clears the mark in the data, so that the next step does
    // not start over.
    data.Changed = true;
    element->FWantTextChanged = true;
    TktVectorRectF r = TktVectorRectF::Create(TPointF{0, 0}, 50, 20);
    element->ScrollingStep(r, data);
    EXPECT_EQ(r.Left, 200) << "enters at the right edge";
    EXPECT_FALSE(data.Changed);
    // At 200 pixels a second, 1,250 ms are 250 pixels: from 200 the left edge comes to -50, and
    // the right edge of the 50-pixel line to 0.
    f.Host.Now += 1250;
    r = TktVectorRectF::Create(TPointF{0, 0}, 50, 20);
    element->ScrollingStep(r, data);
    EXPECT_EQ(r.Left, -50);
    EXPECT_FALSE(element->ScrollCompleted()) << "its right edge is still at 0";
    // Another 2 pixels take the right edge below 0, which ends the pass and stops the clock.
    f.Host.Now += 10;
    r = TktVectorRectF::Create(TPointF{0, 0}, 50, 20);
    element->ScrollingStep(r, data);
    EXPECT_TRUE(element->ScrollCompleted());
    EXPECT_FALSE(element->Scrolling());
}

TEST(CRSlideElementScrolling, TextThatDoesNotScrollOnlyTakesTheTextOffset) {
    TFixture f;
    TktSlideElement* element = f.Text(u"TICKER");
    // Its scroll type stays 0, so the rectangle must come back unmoved and no phase may begin.
    TTextData data(&f.Host);
    TktVectorRectF r = TktVectorRectF::Create(TPointF{10, 10}, 50, 20);
    element->ScrollingStep(r, data);
    EXPECT_EQ(r.Left, 10);
    EXPECT_EQ(element->ScrollDir(), SD::sdNone);
    EXPECT_TRUE(element->WantTextPolygonWrapping());
}

// ---- message alerts ----

namespace {

// Adds a message queue and the one element that shows it. The base class is built first, so its
// list is ready when Text creates the element.
struct TAlertFixture : TFixture {
    TktMessageAlerts Queue;
    TktSlideElement* Element;
    TAlertFixture() : Element(Text(u"MESSAGE_ALERT")) { TThread::SetMainThreadID(GetCurrentThreadId()); }
    // Runs the calls still waiting for the main thread while the queue, the element and the host
    // exist; the members are destroyed after this body. The thread ID is reset last, once nothing
    // is left to run.
    ~TAlertFixture() {
        while (CheckSynchronize(0)) {
        }
        TThread::SetMainThreadID(0);
    }
    // Moves the clock first and refreshes afterwards, so the element sees the new time in the same
    // step.
    void Refresh(int64_t After = 0) {
        Host.Now += After;
        Element->RefreshMessageAlerts();
    }
};

} // namespace

TEST(CRSlideElementMessageAlerts, AMessageShowsOverItsTransitionAndHidesWhenTheQueueEmpties) {
    TAlertFixture f;
    f.Queue.AddMessageAlert(u"a", u"{\\rtf1 hello}", 1, nullptr);
    // Connecting the queue is enough to show its first message; no refresh is needed.
    f.Element->UpdateMessageAlerts(&f.Queue);
    ASSERT_EQ(f.Host.Texts.size(), 1u);
    EXPECT_EQ(f.Host.Texts[0].RTF, u"{\\rtf1 hello}");
    EXPECT_TRUE(f.Element->IsMasterOverride(TktMasterOverrideFlag::mofText));
    EXPECT_TRUE(f.Element->FMessageShowing);
    EXPECT_TRUE(f.Element->FMessageTransitioning);
    EXPECT_FALSE(f.Element->Hidden());
    EXPECT_EQ(f.Host.Animations, 1);
    // The same message again changes nothing.
    f.Refresh(10);
    EXPECT_EQ(f.Host.Texts.size(), 1u);
    // The clock starts with the text's first paint; 1,600 ms later the alert stands.
    f.Element->StartMessageTimer();
    f.Refresh(800);
    // Halfway through the 1,600 ms the value is already past 0.5, as the easing runs ahead of the
    // time.
    EXPECT_GT(f.Element->FMessageTranPercent, 0.5f);
    EXPECT_LT(f.Element->FMessageTranPercent, 1);
    f.Refresh(800);
    EXPECT_FALSE(f.Element->FMessageTransitioning);
    EXPECT_EQ(f.Host.Animations, 0);

    // Scrolled through once, and the only pass done: the empty text, then a hide of 1,600 ms.
    f.Element->SetScrollCompleted(true);
    f.Refresh(5);
    ASSERT_EQ(f.Host.Texts.size(), 2u);
    EXPECT_EQ(f.Host.Texts[1].RTF, u"");
    EXPECT_FALSE(f.Element->FMessageShowing);
    EXPECT_TRUE(f.Element->FMessageTransitioning);
    // Hiding does not wait for a paint: its time runs from the refresh that emptied the text, so
    // 1,000 and 600 ms complete it.
    f.Refresh(1000);
    EXPECT_FALSE(f.Element->Hidden()) << "still sliding out";
    f.Refresh(600);
    EXPECT_FALSE(f.Element->FMessageTransitioning);
    // Hidden is set at the end of the transition; set at the start, it would cut off the slide
    // out.
    EXPECT_TRUE(f.Element->Hidden());
}

TEST(CRSlideElementMessageAlerts, AReversedTransitionContinuesFromWhereItWas) {
    TAlertFixture f;
    // The state is set by hand, without a queue, to test the timer on its own.
    f.Element->FMessageTransitioning = true;
    f.Element->FMessageShowing = true;
    f.Element->StartMessageTimer();
    f.Host.Now += 480; // 30 % of the way in
    // No refresh runs in between, so the progress that belongs to 480 of 1,600 ms has to be
    // entered here.
    f.Element->FMessageTranPercent = 0.3f;
    f.Element->StartMessageTimer();
    // 30 % of the way in is 70 % of the way out. The start is moved back to match, by 1,120 ms,
    // which leaves 480 ms for the way back.
    EXPECT_FLOAT_EQ(f.Element->FMessageTranPercent, 0.7f);
    EXPECT_EQ(static_cast<uint32_t>(f.Host.Now) - f.Element->FMessageTranStart, 1600u - 480u);
    // Reversing a transition already past its end starts the new one from its end, not from a
    // start in the future.
    f.Host.Now += 5000;
    // By now 1,120 + 5,000 = 6,120 ms have passed since the start, and 1,600 less that is
    // negative. It is held at 0, so the start is the current time.
    f.Element->StartMessageTimer();
    EXPECT_EQ(static_cast<uint32_t>(f.Host.Now) - f.Element->FMessageTranStart, 0u);
}

TEST(CRSlideElementMessageAlerts, ATransitionWaitingForAPaintStartsByItselfAfterOneTransitionLength) {
    TAlertFixture f;
    f.Queue.AddMessageAlert(u"a", u"x", -1, nullptr);
    f.Element->UpdateMessageAlerts(&f.Queue);
    EXPECT_TRUE(f.Element->FWantMessageTimer);
    // Never painted: no text paint starts the clock.
    f.Refresh(1600);
    EXPECT_FALSE(f.Element->FWantMessageTimer);
    f.Refresh(1600);
    EXPECT_FALSE(f.Element->FMessageTransitioning) << "the animation ends";
    EXPECT_EQ(f.Host.Animations, 0);
}

TEST(CRSlideElementMessageAlerts, ATransitionEndsAfterItsLengthWhateverTheEasingGives) {
    TAlertFixture f;
    f.Host.InexactEase = true;
    f.Queue.AddMessageAlert(u"a", u"x", -1, nullptr);
    f.Element->UpdateMessageAlerts(&f.Queue);
    f.Element->StartMessageTimer();
    f.Refresh(800);
    EXPECT_TRUE(f.Element->FMessageTransitioning);
    EXPECT_EQ(f.Host.Animations, 1);
    f.Refresh(800);
    EXPECT_FALSE(f.Element->FMessageTransitioning) << "still animating after 1,600 ms";
    // The easing would leave 0.9999 here; the end of the time sets the value to exactly 1.
    EXPECT_EQ(f.Element->FMessageTranPercent, 1);
    EXPECT_EQ(f.Host.Animations, 0);
}

TEST(CRSlideElementMessageAlerts, DisabledAlertsHideTheElementAndOtherElementsIgnoreTheQueue) {
    TAlertFixture f;
    // Set before the queue is connected, so the message must not reach the host even once.
    f.Host.AlertsEnabled = false;
    f.Queue.AddMessageAlert(u"a", u"x", -1, nullptr);
    f.Element->UpdateMessageAlerts(&f.Queue);
    EXPECT_TRUE(f.Element->Hidden());
    EXPECT_TRUE(f.Host.Texts.empty());
    TktSlideElement* other = f.Text(u"TITLE");
    // The UID is not that of an alert, so the element does not even keep the queue, and the
    // refresh has nothing to show.
    other->UpdateMessageAlerts(&f.Queue);
    other->RefreshMessageAlerts();
    EXPECT_EQ(other->MessageAlerts(), nullptr);
    EXPECT_TRUE(f.Host.Texts.empty());
}

TEST(CRSlideElementMessageAlerts, StaticMessagesKeepTheirAlignmentAndThemesSetTheirChildren) {
    TAlertFixture f;
    f.Queue.AddMessageAlert(u"a", u"x", -1, nullptr);
    auto item = f.Queue.ItemByID(u"a");
    item->SetDisplayType(TktAlertDisplayType::dtStatic);
    item->SetTextAlignment(static_cast<TaeParagraphAlignment>(2));
    // Called directly, so the text and its layout are tested without a transition or a clock.
    f.Element->SetMessageAlertText(u"x", item.get());
    ASSERT_EQ(f.Host.Texts.size(), 1u);
    EXPECT_EQ(f.Host.Texts[0].ScrollType, 1);
    EXPECT_EQ(f.Host.Texts[0].Alignment, 2);
    item->SetDisplayType(TktAlertDisplayType::dtScrolling);
    f.Element->SetMessageAlertText(u"x", item.get());
    EXPECT_EQ(f.Host.Texts[1].ScrollType, 2);
    // The item still has alignment 2, but a scrolling line is placed by its position, so 0 is
    // passed on instead.
    EXPECT_EQ(f.Host.Texts[1].Alignment, 0);

    // On a message theme the slides' elements take the text, not the theme element.
    TktSlideElementList slide(nullptr);
    slide.SetHost(&f.Host);
    TktSlideElement* child = slide.CreateElement(ET::etText, -1, u"MESSAGE_ALERT");
    // This link is how the theme's element finds the child, which belongs to another list.
    child->SetMasterElement(f.Element);
    f.Host.Theme = true;
    f.Element->SetMessageAlertText(u"y", nullptr);
    // One more text than before: the theme's element passes the message on and takes none itself.
    ASSERT_EQ(f.Host.Texts.size(), 3u);
    EXPECT_EQ(f.Host.Texts[2].Target, child);
    EXPECT_TRUE(child->IsMasterOverride(TktMasterOverrideFlag::mofText));
}
