/*
 * Checks the easing curves at two sample points and the names shown for them. EaseValue fills two
 * results in one call, the eased position and its reverse, and the table holds both for each curve
 * number. Numbers the table of curves does not know are covered too: their value and their caption
 * each have a fixed fallback.
 */
#include "render/core/KT.Easing.h"

#include <gtest/gtest.h>

TEST(KTEasing, EveryCurveAndItsReverseAtTwoPoints) {
    struct TCase {
        int Easing;
        float X, P, PRev;
    };
    // The points 0.15625 and 0.84375 add up to 1 and are exact as floats. Curve 2 at the first
    // gives 3x² - 2x³ = 0.0732422 - 0.0076294 = 0.0656128. The unknown numbers 9 and -100 give X
    // back unchanged.
    const TCase cases[] = {
        {-3, 0.15625f, 0.0575561523f, 0.942443848f}, {-2, 0.15625f, -0.0312367706f, 1.03123677f},
        {-1, 0.15625f, 0.0122824607f, 0.987717539f}, {0, 0.15625f, 9.31322575e-05f, 0.999906868f},
        {1, 0.15625f, 0.00381469727f, 0.996185303f}, {2, 0.15625f, 0.065612793f, 0.934387207f},
        {3, 0.15625f, 0.39932251f, 0.60067749f},     {4, 0.15625f, 0.572369248f, 0.427630752f},
        {5, 0.15625f, 0.536736376f, 0.463263624f},   {6, 0.15625f, 0.588600436f, 0.411399564f},
        {7, 0.15625f, 0.184631348f, 0.815368652f},   {9, 0.15625f, 0.15625f, 0.84375f},
        {-3, 0.84375f, 0.815368652f, 0.184631348f},  {-2, 0.84375f, 0.411399564f, 0.588600436f},
        {-1, 0.84375f, 0.463263624f, 0.536736376f},  {0, 0.84375f, 0.427630752f, 0.572369248f},
        {1, 0.84375f, 0.60067749f, 0.39932251f},     {2, 0.84375f, 0.934387207f, 0.065612793f},
        {3, 0.84375f, 0.996185303f, 0.00381469727f}, {4, 0.84375f, 0.999906868f, 9.31322575e-05f},
        {5, 0.84375f, 0.987717539f, 0.0122824607f},  {6, 0.84375f, 1.03123677f, -0.0312367706f},
        {7, 0.84375f, 0.942443848f, 0.0575561523f},  {-100, 0.84375f, 0.84375f, 0.15625f},
    };
    for (const auto& c : cases) {
        float p = 0, rev = 0;
        EaseValue(static_cast<int8_t>(c.Easing), false, c.X, p, rev);
        // The tolerance is absolute because curves 0, -2 and 6 come close to zero or pass below
        // it.
        EXPECT_NEAR(p, c.P, 2e-6) << "easing " << c.Easing << " at " << c.X;
        EXPECT_NEAR(rev, c.PRev, 2e-6) << "easing " << c.Easing << " at " << c.X;
        EaseValue(static_cast<int8_t>(c.Easing), true, c.X, p, rev);
        EXPECT_FLOAT_EQ(rev, 1 - p) << "mirrored easing " << c.Easing;
    }
}

TEST(KTEasing, CaptionsAndSmoothOutsideTheTable) {
    EXPECT_EQ(EasingCaption(-3), u"Bounce at start");
    EXPECT_EQ(EasingCaption(2), u"Smooth");
    EXPECT_EQ(EasingCaption(7), u"Bounce at end");
    EXPECT_EQ(EasingCaption(8), u"Smooth");
    EXPECT_EQ(EasingCaption(-128), u"Smooth");
}
