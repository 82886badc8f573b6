// Routing of input and playback from an element to its painters' data, recorded in one log.
#include "base/test/KT.ServiceScope.h"
#include "graphics/context/tests/KT.FakeContext.h"
#include "presentation/elements/CR.ElementHost.h"
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/elements/CR.GarbageCollector.h"
#include "presentation/elements/CR.ShowResources.h"
#include "presentation/elements/CR.SlideElements.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using ET = TktSlideElementType;
using PT = TktElementPainterType;

// Host and show controller in one object. Its slide has the same 200 x 100 pixels as the screen
// that TFixture sets on the context.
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
    TktShowResourceDataList List;
    std::shared_ptr<IktContext> FContext;
};

// Data that log what reached them and answer as told.
struct TData : TktShowResourceData {
    // The log is held by reference, so the data of all three painters write into one list and the
    // order between painters can be compared.
    TData(TktShowResourceType Type, IktShowResourceDataHost* Host, std::string AName,
          std::vector<std::string>& ALog)
        : TktShowResourceData(Type, Host), Name(std::move(AName)), Log(ALog) {}
    // Logs the call before looking up the answer, so a painter that was asked and declined still
    // leaves its trace. Nothing is handled until a test adds the event's name to Handled.
    bool Handles(const char* What) {
        Log.push_back(Name + " " + What);
        return Handled.count(What) != 0;
    }
    bool KeyDown(uint16_t&, TShiftState) override { return Handles("key"); }
    bool TextInput(const std::u16string&) override { return Handles("text"); }
    bool MouseDown(TMouseButton, TShiftState, const TPointF& Pt, TCursor&) override {
        // Keeps the point as it arrives, already converted for this painter, so a test can compare
        // it with its own conversion.
        Points.push_back(Pt);
        return Handles("down");
    }
    bool MouseMove(TShiftState, const TPointF&, TCursor&) override { return Handles("move"); }
    bool MouseUp(TMouseButton, TShiftState, const TPointF&, TCursor&) override { return Handles("up"); }
    // A value other than 0 or 1, so a test can tell that the element passes the painter's answer
    // through rather than turning it into a yes or no.
    uint8_t HitTest(const TPointF&) override { return Handles("hit") ? 2 : 0; }
    void DragOver(void*, const TPointF&, int32_t& Operation) override { Operation = Handles("over") ? 1 : 0; }
    bool DragDrop(void*, const TPointF&) override { return Handles("drop"); }
    // Leaving has no answer to give, so the result of Handles is dropped.
    void DragLeave() override { Handles("leave"); }
    bool ContextPopup(TPointF& Pt, void*) override {
        // Moves the point whether or not the event is handled, so a painter that declines changes
        // the point it was given as well.
        Pt.X += 5; // the word under the pointer starts 5 pixels further right
        return Handles("popup");
    }
    std::string Name;
    std::vector<std::string>& Log;
    std::set<std::string> Handled;
    std::vector<TPointF> Points;
};

// Builds one element with logging data in all three painters. Host stands before List, which keeps
// a pointer to it, and Data holds on to the three objects so that tests can set their answers and
// read their points.
struct TFixture {
    TServiceScope<TktGarbageCollector> NoCollector{nullptr};
    THost Host;
    TktSlideElementList List{nullptr};
    std::vector<std::string> Log;
    TktSlideElement* Element = nullptr;
    std::shared_ptr<TData> Data[3];
    TFixture() {
        auto context = TFakeContext::Create();
        context->InitContext(nullptr);
        // The screen has to match SlideScreenRect for positions and points to be in the same
        // pixels.
        context->Dims()->SetScreenSize(200, 100, 1);
        Host.FContext = context;
        List.SetHost(&Host);
        Element = List.CreateElement(ET::etShape);
        // On the 200 x 100 slide this is the rectangle from 50, 20 to 150, 80, and the tests send
        // their pointer events to its centre at 100, 50.
        Element->SetPositionLow({0.25f, 0.2f, 0.5f, 0.6f});
        // The order follows the values of the painter type: index 0 is the background, 1 the
        // foreground and 2 the shape. The cast below and the one in Handle depend on it.
        const char* names[] = {"background", "foreground", "shape"};
        const TktShowResourceType types[] = {TktShowResourceType::rtImage, TktShowResourceType::rtText,
                                             TktShowResourceType::rtShape};
        for (int i = 0; i < 3; ++i) {
            Data[i] = std::make_shared<TData>(types[i], &Host, names[i], Log);
            // The data are put into the painters directly, without a resource to create them.
            Element->Painter(static_cast<PT>(i)).SetResourceData(Data[i], &Host);
        }
    }
    void Handle(PT Layer, const char* What) { Data[static_cast<int>(Layer)]->Handled.insert(What); }
};

} // namespace

TEST(CRSlideElementRouting, EachEventAsksItsPaintersInOrderUntilOneHandlesIt) {
    // The painters are asked from the shape back to the background. Pressing, releasing and the
    // context menu stop at the foreground, even when nobody has handled them, while the other
    // events go on to the background.
    struct {
        const char* What;
        std::vector<std::string> NoneHandles;
    } const cases[] = {
        {"key", {"shape key", "foreground key", "background key"}},
        {"down", {"shape down", "foreground down"}},
        {"move", {"shape move", "foreground move", "background move"}},
        {"up", {"shape up", "foreground up"}},
        {"hit", {"shape hit", "foreground hit", "background hit"}},
        {"over", {"shape over", "foreground over", "background over"}},
        {"drop", {"shape drop", "foreground drop", "background drop"}},
        {"popup", {"shape popup", "foreground popup"}},
    };
    // Turns the logged name of an event into the call that causes it, at the centre of the
    // element. The results are ignored because this test reads the order from the log.
    const auto send = [](TFixture& f, const std::string& What) {
        // The variables below are set anew for each call, as the data's methods take the key, the
        // cursor and the operation by reference and may change them.
        uint16_t key = 65;
        TCursor cursor = 0;
        TPointF pt{100, 50};
        int32_t operation = 0;
        if (What == "key")
            f.Element->KeyDown(key, {});
        else if (What == "down")
            f.Element->MouseDown(TMouseButton{}, {}, pt, cursor);
        else if (What == "move")
            f.Element->MouseMove({}, pt, cursor);
        else if (What == "up")
            f.Element->MouseUp(TMouseButton{}, {}, pt, cursor);
        else if (What == "hit")
            f.Element->HitTest(pt);
        else if (What == "over")
            f.Element->DragOver(nullptr, pt, operation);
        else if (What == "drop")
            f.Element->DragDrop(nullptr, pt);
        else if (What == "popup")
            f.Element->ContextPopup(pt, nullptr);
    };
    for (const auto& c : cases) {
        // A new fixture for each event starts with an empty log and with no answers left over from
        // the event before.
        TFixture f;
        send(f, c.What);
        EXPECT_EQ(f.Log, c.NoneHandles) << c.What;
        // The first painter that handles it hides it from the others.
        TFixture g;
        // The shape comes first in all eight orders, so one handler there must cut each log down
        // to a single entry.
        g.Handle(PT::eptShape, c.What);
        send(g, c.What);
        EXPECT_EQ(g.Log, std::vector<std::string>{"shape " + std::string(c.What)}) << c.What;
    }
}

TEST(CRSlideElementRouting, AStaticElementIgnoresThePointerButNotKeysHitsOrDrops) {
    TFixture f;
    f.Element->SetStaticElement(true);
    TCursor cursor = 0;
    const TPointF pt{100, 50};
    // The painters are not even asked: the three calls return false and the log stays empty.
    EXPECT_FALSE(f.Element->MouseDown(TMouseButton{}, {}, pt, cursor));
    EXPECT_FALSE(f.Element->MouseMove({}, pt, cursor));
    EXPECT_FALSE(f.Element->MouseUp(TMouseButton{}, {}, pt, cursor));
    EXPECT_TRUE(f.Log.empty());
    // The handlers sit in different layers, so the events below also have to pass painters that
    // decline: a hit reaches the foreground after the shape answers 0, and a drop reaches the
    // background after two refusals.
    f.Handle(PT::eptForeground, "hit");
    f.Handle(PT::eptForeground, "key");
    f.Handle(PT::eptBackground, "drop");
    uint16_t key = 65;
    EXPECT_EQ(f.Element->HitTest(pt), 2);
    EXPECT_TRUE(f.Element->KeyDown(key, {}));
    EXPECT_TRUE(f.Element->DragDrop(nullptr, pt));
}

TEST(CRSlideElementRouting, TextGoesToTextDataOnlyAndLeaveReachesEveryPainter) {
    TFixture f;
    f.Handle(PT::eptForeground, "text");
    EXPECT_TRUE(f.Element->TextInput(u"a"));
    // The foreground alone was given data of the text type; the shape and the background are not
    // asked.
    EXPECT_EQ(f.Log, std::vector<std::string>{"foreground text"});
    f.Log.clear();
    // There is nothing to handle here, so no painter can stop the event on its way to the others.
    f.Element->DragLeave();
    EXPECT_EQ(f.Log, (std::vector<std::string>{"shape leave", "foreground leave", "background leave"}));
    // Foreground data that are not text take no text input.
    f.Element->ForegroundPainter().SetResourceData(
        std::make_shared<TData>(TktShowResourceType::rtImage, &f.Host, "image", f.Log), &f.Host);
    // Cleared after the replacement, so that whatever the exchange itself may log does not count
    // below.
    f.Log.clear();
    EXPECT_FALSE(f.Element->HasTextData());
    // The new data would write to the same log if they were asked, so an empty log shows that the
    // type is checked before the call.
    EXPECT_FALSE(f.Element->TextInput(u"a"));
    EXPECT_TRUE(f.Log.empty());
}

TEST(CRSlideElementRouting, EachPainterGetsTheElementsPointAndThePopUpPlaceComesBackInScreenSpace) {
    TFixture f;
    TCursor cursor = 0;
    f.Element->MouseDown(TMouseButton{}, {}, TPointF{100, 50}, cursor);
    // The shape and the foreground each got the conversion of the element's own point.
    ASSERT_EQ(f.Data[2]->Points.size(), 1u);
    ASSERT_EQ(f.Data[1]->Points.size(), 1u);
    // Two separate copies, because the conversions change the point in place. If the element
    // passed the point converted for the shape on to the foreground, the foreground would be
    // converted twice.
    TPointF shapePt{100, 50}, foregroundPt{100, 50};
    f.Element->ScreenToResource(PT::eptShape, shapePt);
    f.Element->ScreenToResource(PT::eptForeground, foregroundPt);
    // The element first takes the screen point to the layer, and the painter then takes it on to
    // its resource. The expected points go through the same two steps in the same order.
    f.Element->ForegroundPainter().ElementToResource(foregroundPt);
    f.Element->ShapePainter().ElementToResource(shapePt);
    EXPECT_FLOAT_EQ(f.Data[2]->Points[0].X, shapePt.X);
    EXPECT_FLOAT_EQ(f.Data[1]->Points[0].X, foregroundPt.X);
    EXPECT_FLOAT_EQ(f.Data[1]->Points[0].Y, foregroundPt.Y);

    f.Handle(PT::eptForeground, "popup");
    TPointF pt{100, 50};
    EXPECT_TRUE(f.Element->ContextPopup(pt, nullptr));
    // The shape is asked first and shifts its point by 5 before it declines. The result is 105 and
    // not 110, so that shift is lost with the refusal and the foreground's alone comes back,
    // converted to the screen.
    EXPECT_FLOAT_EQ(pt.X, 105);
    EXPECT_FLOAT_EQ(pt.Y, 50);
}

TEST(CRSlideElementRouting, AHiddenElementHasNoDurationOrProgress) {
    TFixture f;
    f.Data[0]->SetDuration(500);
    f.Data[1]->SetDuration(700);
    // Durations count for interactive layers.
    f.Element->BackgroundPainter().SetInteractivePreview(true);
    f.Element->ForegroundPainter().SetInteractivePreview(true);
    // The longest layer counts, not the sum, which would be 1,200.
    EXPECT_EQ(f.Element->Duration(), 700);
    f.Element->SetHidden(true);
    // The layers keep their 500 and 700; hiding the element is enough to make it report none.
    EXPECT_EQ(f.Element->Duration(), 0);
    EXPECT_EQ(f.Element->Progress(), 0);
    // Muting to the same value tells nobody.
    f.Element->SetInternalMute(false);
    EXPECT_FALSE(f.Element->InternalMute());
}
