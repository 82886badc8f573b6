// Style resource animation: the channel formula, default and update actions, and a run that
// finishes on its target after an interface-colour switch.
#include "base/core/KT.Services.h"
#include "base/ui/KT.InterfaceColorType.h"
#include "ui/kit/KT.ImageCollection.h"
#include "ui/kit/KT.InterfaceColor.h"
#include "ui/kit/KT.StyleAnimationPicture.h"
#include "ui/kit/KT.StyleResourceAnimation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// t = 0 gives about the start colour: each channel within 2.
bool About(TAlphaColor A, TAlphaColor B) {
    // The channels are compared one byte at a time, because a difference of 1 in the top byte
    // would be 0x01000000 in the whole number. The casts to int keep the difference signed: 0x10
    // against 0x12 passes, 0x10 against 0x13 fails.
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((A >> shift) & 0xFF) - int((B >> shift) & 0xFF)) > 2)
            return false;
    return true;
}

// Gives each test its own interface-colour state, so a switch to dark in one test does not change
// the colours the next one expects. Tests that look up style colours belong on this fixture; those
// on pure formulas use plain TEST.
class StyleAnimation : public testing::Test {
protected:
    // Exchange hands back the state it replaces, which has to be kept for TearDown to put back.
    void SetUp() override { FOld = KTServices::Exchange(std::make_shared<TktInterfaceColorState>()); }
    void TearDown() override { KTServices::Exchange(FOld); }

private:
    std::shared_ptr<TktInterfaceColorState> FOld;
};

TEST(StyleAnimationFormula, EndsOnBothSidesAndMovesEveryChannel) {
    struct TCase {
        TAlphaColor Start, Stop;
        double T;
        TAlphaColor Expected;
    };
    // Alpha moves like the other channels. At 0.5 from zero, 0xFF becomes 127.5 and 0x7F is
    // expected, so the fraction is dropped, while 0x80, 0x40 and 0x20 halve exactly. The last case
    // has equal sides and must not drift by one at a T such as 0.3.
    const TCase cases[] = {
        {0xFF000000, 0xFFFFFFFF, 1, 0xFFFFFFFF},   {0xFF000000, 0xFFFFFFFF, 0, 0xFF000000},
        {0x00000000, 0xFF804020, 0.5, 0x7F402010}, {0xFFFFFFFF, 0x00000000, 1, 0},
        {0x12345678, 0x12345678, 0.3, 0x12345678},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TktStyleResourceAnimation::Interpolate(c.Start, c.Stop, c.T), c.Expected) << c.T;
}

// Both sides are given as style names, and the same name yields another colour after a switch. The
// run therefore has to look its target up again and not keep the colour it had at Start.
TEST_F(StyleAnimation, FinishesOnTheNewColoursTargetAfterASwitch) {
    TktStyleResourceAnimation ani;
    ani.StartValue.SetStyleLookup(u"kt.button.bk.clr");
    ani.StopValue.SetStyleLookup(u"kt.highlight.clr");
    ani.DoDefaultAction();
    ani.Start();
    // A tick of 0.2 completes a run in the tests below, so 0.1 stops midway and the 0.25 after the
    // switch goes past the end.
    ani.Tick(0.1);
    EXPECT_TRUE(ani.Running());
    TktInterfaceColorSelector selector;
    selector.SetActiveColor(TktInterfaceColorType::icDark);
    ani.Tick(0.25);
    EXPECT_FALSE(ani.Running());
    EXPECT_EQ(ani.LastColor(), 0xFF3A6DCEu); // the dark highlight
    EXPECT_EQ(ani.LastAction(), TktAnimationDesignator::adDst);
    // No Tick follows this switch, so the new colour can come only from the animation reacting to
    // the switch itself. It applies the side named by the last action, here adDst, the stop side.
    selector.SetActiveColor(TktInterfaceColorType::icLight); // re-applied when idle
    EXPECT_EQ(ani.LastColor(), 0xFF529AEFu);
}

TEST_F(StyleAnimation, DefaultStyleAppliesTheStartAndOnlyTheLastOfAGroupReapplies) {
    // The group is one vector shared by its members. It holds plain pointers, so it does not keep
    // the animations alive.
    auto group = std::make_shared<std::vector<TktStyleResourceAnimation*>>();
    TktStyleResourceAnimation hot, normal;
    for (auto* ani : {&hot, &normal}) {
        ani->Group = group;
        group->push_back(ani);
    }
    hot.StartValue.SetStyleLookup(u"nothing.clr");
    hot.StopValue.SetStyleLookup(u"kt.highlight.hot.clr");
    hot.DefaultStyle = true;
    hot.DoDefaultAction(); // no start colour: the stop side
    EXPECT_EQ(hot.LastColor(), 0xFF62AAFFu);
    // This one has a start side and no stop side, the reverse of hot, so its finished run has to
    // fall back the other way.
    normal.StartValue.SetStyleLookup(u"kt.window.bk0.clr");
    normal.DoDefaultAction();
    normal.Start();
    normal.Tick(1);
    // Nothing was called on hot since its default action, so its last action was cleared through
    // the group by the calls on normal. That is what keeps two animations of one control from both
    // painting after a colour switch.
    EXPECT_EQ(hot.LastAction(), TktAnimationDesignator::adNone);
    int applied = 0;
    // The counter is attached this late so that the default action above is not counted.
    hot.OnApply = [&](TAlphaColor) { ++applied; };
    TktInterfaceColorSelector selector;
    selector.SetActiveColor(TktInterfaceColorType::icDark);
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(normal.LastColor(), 0xFF202020u); // no stop colour: the start side instead
}

TEST(StyleAnimationFormula, PictureOpacitiesEasingAndTriggers) {
    // The first picture fades over the last tenth of the run: at 0.95 it has (1 - 0.95) / 0.1 =
    // 0.5 left. The second has the opacity 0.95 itself.
    auto frame = TktStyleResourceAnimation::PictureFrame(u"a", u"b", 0.95, false, false);
    EXPECT_EQ(frame.First, u"a");
    EXPECT_NEAR(frame.FirstOpacity, 0.5, 1e-9); // the outgoing picture stays until the last tenth
    EXPECT_NEAR(frame.SecondOpacity, 0.95, 1e-9);
    // With the last argument true the two opacities add up to 1: 0.95 and 0.05.
    frame = TktStyleResourceAnimation::PictureFrame(u"a", u"b", 0.95, false, true);
    EXPECT_NEAR(frame.FirstOpacity, 0.05, 1e-9); // blended
    // Inverse swaps the pictures and counts from the other end, so 0.05 acts as 1 - 0.05 = 0.95
    // and gives the numbers of the first frame.
    frame = TktStyleResourceAnimation::PictureFrame(u"a", u"b", 0.05, true, false);
    EXPECT_EQ(frame.First, u"b");
    EXPECT_NEAR(frame.FirstOpacity, 0.5, 1e-9);
    EXPECT_NEAR(frame.SecondOpacity, 0.95, 1e-9);
    // Whatever the curve, 0 must stay 0 and 1 stay 1, or a run would not begin and end on its two
    // sides. The middle is checked below: In starts slowly and is under half way at 0.5, Out is
    // over it.
    for (auto interpolation : {TktInterpolationType::Linear, TktInterpolationType::Quadratic,
                               TktInterpolationType::Cubic, TktInterpolationType::Sinusoidal})
        for (auto type : {TktAnimationType::In, TktAnimationType::Out, TktAnimationType::InOut}) {
            EXPECT_NEAR(TktStyleResourceAnimation::Ease(0, interpolation, type), 0, 1e-9);
            EXPECT_NEAR(TktStyleResourceAnimation::Ease(1, interpolation, type), 1, 1e-9);
        }
    EXPECT_LT(TktStyleResourceAnimation::Ease(0.5, TktInterpolationType::Quadratic, TktAnimationType::In),
              0.5);
    EXPECT_GT(TktStyleResourceAnimation::Ease(0.5, TktInterpolationType::Quadratic, TktAnimationType::Out),
              0.5);
    // A state source returns whether it knows the name and hands the state back through Value.
    // Here IsHot is true, IsPressed is false and other names are unknown.
    const auto states = [](std::u16string_view Name, bool& Value) {
        if (Name == u"IsHot")
            Value = true;
        else if (Name == u"IsPressed")
            Value = false;
        else
            return false;
        return true;
    };
    // Each Name=value pair joined by a semicolon has to hold, so one wrong pair fails the whole
    // text. An unknown name, a missing value or a value such as "yes" counts as no match, not as
    // an error.
    struct TCase {
        const char16_t* Text;
        bool Expected;
    } cases[] = {{u"IsHot=true", true},      {u"IsHot=true;IsPressed=false", true},
                 {u"IsHot=false", false},    {u"IsHot=true;IsPressed=true", false},
                 {u"IsUnknown=true", false}, {u"", false},
                 {u"IsHot", false},          {u"IsHot=yes", false}};
    for (const auto& c : cases)
        EXPECT_EQ(TktStyleResourceAnimation::TriggerMatches(c.Text, states), c.Expected)
            << std::string(c.Text, c.Text + std::char_traits<char16_t>::length(c.Text));
}

TEST_F(StyleAnimation, TriggersRunItEitherWayFromTheCurrentColourAndAutoReverseComesBack) {
    TktStyleResourceAnimation ani;
    ani.StartValue.SetStyleLookup(u"kt.button.bk.clr");
    ani.StopValue.SetStyleLookup(u"kt.highlight.clr");
    ani.Trigger = u"IsHot=true";
    ani.TriggerInverse = u"IsHot=false";
    bool hot = true;
    // The lambda reads hot by reference, so flipping the variable changes what the next
    // StartTrigger sees.
    const auto states = [&](std::u16string_view Name, bool& Value) {
        Value = hot;
        return Name == u"IsHot";
    };
    int finished = 0, frames = 0;
    ani.OnFinish = [&](TktStyleResourceAnimation&) { ++finished; };
    ani.OnProcess = [&](TktStyleResourceAnimation&) { ++frames; };
    ani.StartTrigger(states);
    EXPECT_FALSE(ani.Inverse);
    ani.Tick(0.2);
    EXPECT_EQ(ani.LastColor(), 0xFF529AEFu);
    EXPECT_EQ(finished, 1);
    hot = false;
    ani.StartFromCurrent = true;
    // Black is neither side of the animation. Finding it in LastColor right after StartTrigger,
    // before a tick, shows that the start applies a frame at once and takes it from CurrentValue.
    ani.CurrentValue = [] { return TAlphaColor(0xFF000000); };
    ani.StartTrigger(states); // inverse: from the current colour back to the start side
    EXPECT_TRUE(ani.Inverse);
    EXPECT_EQ(ani.LastColor(), 0xFF000000u);
    ani.Tick(0.2);
    // An inverse run ends at t = 0, where the colour may be off by a little, hence About and not
    // an exact comparison.
    EXPECT_TRUE(About(ani.LastColor(), TktStyleResource::GetColor(u"kt.button.bk.clr", u"")));
    EXPECT_EQ(ani.LastAction(), TktAnimationDesignator::adSrc);
    TktStyleResourceAnimation back;
    back.StartValue.SetStyleLookup(u"kt.button.bk.clr");
    back.StopValue.SetStyleLookup(u"kt.highlight.clr");
    back.AutoReverse = true;
    back.Start();
    // The first tick reaches the stop colour, but with AutoReverse that is the turning point and
    // the animation keeps running. The second tick brings it back to the start side and ends it.
    back.Tick(0.2);
    EXPECT_TRUE(back.Running());
    EXPECT_EQ(back.LastColor(), 0xFF529AEFu);
    back.Tick(0.4);
    EXPECT_FALSE(back.Running());
    EXPECT_TRUE(About(back.LastColor(), TktStyleResource::GetColor(u"kt.button.bk.clr", u"")));
    EXPECT_GT(frames, 0);
}

TEST_F(StyleAnimation, PictureSidesAnimateAsPictureFrames) {
    TktStyleResourceAnimation ani;
    // Both sides name the same resource and differ just in the state, which selects the picture:
    // normal gives cancel, hot gives cancel_hot.
    ani.StartValue.SetStyleLookup(u"kt.cancelbutton.img");
    ani.StartValue.SetStyleState(u"normal");
    ani.StopValue.SetStyleLookup(u"kt.cancelbutton.img");
    ani.StopValue.SetStyleState(u"hot");
    std::vector<TktPictureFrame> frames;
    ani.OnApplyPicture = [&](const TktPictureFrame& F) { frames.push_back(F); };
    ani.DefaultStyle = true;
    ani.DoDefaultAction();
    // The test does not set the type; the animation works it out from its sides.
    EXPECT_EQ(ani.AniType(), TktAniType::Bitmap);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].First, u"ic_app/cancel");
    ani.Start();
    ani.Tick(0.1);
    // Later frames are read with back(), so the test does not depend on how many frames Start and
    // Tick deliver between them.
    EXPECT_EQ(frames.back().First, u"ic_app/cancel");
    EXPECT_EQ(frames.back().Second, u"ic_app/cancel_hot");
    EXPECT_NEAR(frames.back().SecondOpacity, 0.5, 1e-9);
}

} // namespace

namespace {

TEST(StyleAnimationPicture, FramesComposeBothPicturesCentredWithTheirOpacities) {
    // The images go into a list of the test's own, so the names registered here do not stay behind
    // for other tests.
    auto old = KTServices::Exchange(std::make_shared<TktImageCollectionList>());
    auto icons = std::make_shared<TktImageCollection>(u"anim");
    icons->Add({u"big",
                {R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10">)"
                 R"(<rect width="20" height="10" fill="#000"/></svg>)",
                 {}}});
    icons->Add({u"small",
                {R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4">)"
                 R"(<rect width="4" height="4" fill="#000"/></svg>)",
                 {}}});
    ImageCollections().Register(icons);
    EXPECT_EQ(GetValueBitmap(u"anim/big", QRectF(), 1, true).size(), QSize(20, 10)); // natural
    // The rectangle is scaled first, 40 × 1.5 = 60 each way, and the picture is then fitted with
    // its 2:1 proportion kept, giving 60 × 30. With the last argument false, below, it is not
    // enlarged and stays 20 × 10.
    EXPECT_EQ(GetValueBitmap(u"anim/big", QRectF(0, 0, 40, 40), 1.5, true).size(), QSize(60, 30));
    EXPECT_EQ(GetValueBitmap(u"anim/big", QRectF(0, 0, 40, 40), 1, false).size(), QSize(20, 10));
    EXPECT_TRUE(GetValueBitmap(u"anim/none", QRectF(), 1, true).isNull());
    // A picture is named as collection/name; a text without the slash gives a null image.
    EXPECT_TRUE(GetValueBitmap(u"no slash", QRectF(), 1, true).isNull());
    // The frame is as large as the bigger picture. The 4 × 4 one is centred at ((20 - 4) / 2, (10
    // - 4) / 2) = (8, 3), so (9, 4) lies inside it and (1, 1) outside. Half opacity there is 0.5 ×
    // 255, about 128.
    const QImage frame = ComposePictureFrame({u"anim/big", u"anim/small", 0.5, 1}, QRectF(), 1, true);
    ASSERT_EQ(frame.size(), QSize(20, 10));
    EXPECT_NEAR(qAlpha(frame.pixel(1, 1)), 128, 2); // only the first, at half opacity
    EXPECT_EQ(qAlpha(frame.pixel(9, 4)), 255);      // the second, opaque, in the middle
    EXPECT_TRUE(ComposePictureFrame({u"", u"", 1, 1}, QRectF(), 1, true).isNull());
    KTServices::Exchange(old);
}

} // namespace
