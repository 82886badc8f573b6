// Easing kinds at the ends, the middle and the curves' known sample points.
#include "richtext/render/KT.Easing.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks EaseValue and the captions of KTEasing against precomputed numbers. One table of kinds
// and midpoint values drives both the test of the end points and the test of the middle, so a kind
// added there gets both checks. A second table holds two samples nearer the ends together with
// their reverse values. Kinds outside -3 to 7, such as 9, -4, 127 and -100, are expected to return
// the input unchanged.
struct TMidCase {
    TktEasing Kind;
    // The forward value at 0.5. Kind 1 gives 0.5 cubed, 0.125, and kind 3 is its counterpart with
    // 1 - 0.125 = 0.875.
    float AtHalf;
};

// Every kind at 0.5, from the curves' closed forms.
const TMidCase MidCases[] = {
    {-3, 0.234375f}, {-2, -0.0876975f}, {-1, 0.1339746f}, {0, 0.03125f},   {1, 0.125f},
    {2, 0.5f},       {3, 0.875f},       {4, 0.96875f},    {5, 0.8660254f}, {6, 1.0876975f},
    {7, 0.765625f},  {9, 0.5f},         {-4, 0.5f},       {127, 0.5f},
};

TEST(Easing, EveryKindStartsAtZeroAndEndsAtOne) {
    for (const auto& c : MidCases)
        for (bool mirror : {false, true}) {
            // Both start at -1, a value expected at neither end, so the first call fails the test
            // if it leaves an output unset.
            float p = -1, r = -1;
            EaseValue(c.Kind, mirror, 0, p, r);
            EXPECT_NEAR(p, 0, 1e-6) << int(c.Kind);
            EXPECT_NEAR(r, 1, 1e-6) << int(c.Kind);
            EaseValue(c.Kind, mirror, 1, p, r);
            EXPECT_NEAR(p, 1, 1e-6) << int(c.Kind);
            EXPECT_NEAR(r, 0, 1e-6) << int(c.Kind);
        }
}

TEST(Easing, EveryKindAtHalfAndReverseAgreesWithMirror) {
    for (const auto& c : MidCases) {
        float p, r, pm, rm;
        EaseValue(c.Kind, false, 0.5f, p, r);
        EaseValue(c.Kind, true, 0.5f, pm, rm);
        EXPECT_NEAR(p, c.AtHalf, 1e-6) << int(c.Kind);
        // The mirror flag may change the second output only, so the forward values must match
        // exactly.
        EXPECT_EQ(p, pm) << int(c.Kind);
        EXPECT_NEAR(rm, 1 - p, 1e-6) << int(c.Kind);
        // Without the mirror the reverse comes from the opposite curve, so it meets 1 - p only
        // within rounding, hence the wider tolerance.
        EXPECT_NEAR(r, rm, 1e-5) << int(c.Kind);
    }
}

TEST(Easing, BounceMeetsItsArcsAndStaysInRange) {
    float p, r;
    // 2 / 2.75 is where two arcs of the bounce meet; the curve touches 1 there before it falls
    // back.
    EaseValue(7, false, static_cast<float>(2 / 2.75), p, r);
    EXPECT_NEAR(p, 1, 1e-5);
    for (int i = 0; i <= 1000; ++i) {
        for (TktEasing k : {TktEasing(-3), TktEasing(7)}) {
            EaseValue(k, false, i / 1000.f, p, r);
            EXPECT_GE(p, -1e-6);
            EXPECT_LE(p, 1 + 1e-6);
        }
    }
}

TEST(Easing, BackCurvesOvershootUnclamped) {
    // Starting from 0 records only values above 0 for kind 6 and below 0 for kind -2, so a clamped
    // curve would fail the checks after the loop.
    float maxOut = 0, minIn = 0, atMax = 0, atMin = 0;
    for (int i = 0; i <= 1000; ++i) {
        const float x = i / 1000.f;
        float p, r;
        EaseValue(6, false, x, p, r);
        if (p > maxOut)
            maxOut = p, atMax = x;
        EaseValue(-2, false, x, p, r);
        if (p < minIn)
            minIn = p, atMin = x;
    }
    EXPECT_NEAR(maxOut, 1.1f, 0.01f);
    EXPECT_NEAR(atMax, 0.58f, 0.02f);
    EXPECT_NEAR(minIn, -0.1f, 0.01f);
    EXPECT_NEAR(atMin, 0.42f, 0.02f);
}

TEST(Easing, CaptionsOfTheTrackBar) {
    EXPECT_EQ(std::u16string(KTEasing::Caption(-3)), u"Bounce at start");
    EXPECT_EQ(std::u16string(KTEasing::Caption(2)), u"Smooth");
    EXPECT_EQ(std::u16string(KTEasing::Caption(7)), u"Bounce at end");
    EXPECT_EQ(std::u16string(KTEasing::Caption(8)), u"");
}

// The curves at two sample points inside the range, with the reverse from the opposite curve.
TEST(Easing, EveryCurveAndItsReverseAtTwoSamplePoints) {
    struct TCase {
        int Easing;
        // PRev is the reverse without the mirror: the opposite curve at 1 - X. Kind 1 at 0.15625
        // has 0.996185, the value of kind 3 at 0.84375.
        float X, P, PRev;
    };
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
        EXPECT_NEAR(p, c.P, 2e-6) << "easing " << c.Easing << " at " << c.X;
        EXPECT_NEAR(rev, c.PRev, 2e-6) << "easing " << c.Easing << " at " << c.X;
        // This call overwrites p too, so the reverse is compared with the forward value of the
        // same call.
        EaseValue(static_cast<int8_t>(c.Easing), true, c.X, p, rev);
        EXPECT_FLOAT_EQ(rev, 1 - p) << "mirrored easing " << c.Easing;
    }
}

} // namespace
