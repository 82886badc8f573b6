// Style resource animation: the channel formula, default and update actions, and a run that
// finishes on its target after an interface-colour switch.
#include "base/core/KT.Services.h"
#include "base/ui/KT.InterfaceColorType.h"
#include "ui/kit/KT.InterfaceColor.h"
#include "ui/kit/KT.StyleResourceAnimation.h"

#include <gtest/gtest.h>

namespace {

class StyleAnimation : public testing::Test {
protected:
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
    const TCase cases[] = {
        {0xFF000000, 0xFFFFFFFF, 1, 0xFFFFFFFF},   {0xFF000000, 0xFFFFFFFF, 0, 0xFF000000},
        {0x00000000, 0xFF804020, 0.5, 0x7F402010}, {0xFFFFFFFF, 0x00000000, 1, 0},
        {0x12345678, 0x12345678, 0.3, 0x12345678},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TktStyleResourceAnimation::Interpolate(c.Start, c.Stop, c.T), c.Expected) << c.T;
}

TEST_F(StyleAnimation, FinishesOnTheNewColoursTargetAfterASwitch) {
    TktStyleResourceAnimation ani;
    ani.StartValue.SetStyleLookup(u"kt.button.bk.clr");
    ani.StopValue.SetStyleLookup(u"kt.highlight.clr");
    ani.DoDefaultAction();
    ani.Start();
    ani.Tick(0.1);
    EXPECT_TRUE(ani.Running());
    TktInterfaceColorSelector selector;
    selector.SetActiveColor(TktInterfaceColorType::icDark);
    ani.Tick(0.25);
    EXPECT_FALSE(ani.Running());
    EXPECT_EQ(ani.LastColor(), 0xFF3A6DCEu); // the dark highlight
    EXPECT_EQ(ani.LastAction(), TktAnimationDesignator::adDst);
    selector.SetActiveColor(TktInterfaceColorType::icLight); // re-applied when idle
    EXPECT_EQ(ani.LastColor(), 0xFF529AEFu);
}

TEST_F(StyleAnimation, DefaultStyleAppliesTheStartAndOnlyTheLastOfAGroupReapplies) {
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
    normal.StartValue.SetStyleLookup(u"kt.window.bk0.clr");
    normal.DoDefaultAction();
    normal.Start();
    normal.Tick(1);
    EXPECT_EQ(hot.LastAction(), TktAnimationDesignator::adNone);
    int applied = 0;
    hot.OnApply = [&](TAlphaColor) { ++applied; };
    TktInterfaceColorSelector selector;
    selector.SetActiveColor(TktInterfaceColorType::icDark);
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(normal.LastColor(), 0xFF202020u); // no stop colour: the start side instead
}

} // namespace
