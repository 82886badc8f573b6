/*
 * Checks colour conversion and packing, the adjustment handle list and the default look of
 * handles. The colour tests go from the free conversion functions to TktShapeColor and its
 * factories, and compare whole component arrays so that a failure shows all channels at once. No
 * test depends on another; within a test, order matters where one object is changed and read
 * again, as when a clone is altered to prove that its source stays the same.
 */
#include "base/test/KT.ServiceScope.h"
#include "shapes/core/KT.ColorHLS.h"
#include "shapes/core/KT.Shape.AdjustmentHandleList.h"
#include "shapes/core/KT.Shape.Color.h"
#include "shapes/core/KT.Shape.HandleVisibleProps.h"

#include <gtest/gtest.h>

#include <array>

namespace {

struct THLSCase {
    std::array<int32_t, 3> RGB;
    std::array<int32_t, 3> HLS;
};

// Primaries, a sky blue, greys: each converts to its HLS triple and back to itself.
TEST(KTColorHLS, ConvertsKnownColoursBothWays) {
    const THLSCase cases[] = {{{255, 0, 0}, {0, 120, 240}},     {{0, 255, 0}, {80, 120, 240}},
                              {{0, 0, 255}, {160, 120, 240}},   {{135, 206, 235}, {132, 174, 171}},
                              {{0, 0, 0}, {160, 0, 0}},         {{255, 255, 255}, {160, 240, 0}},
                              {{128, 128, 128}, {160, 120, 0}}, {{255, 255, 0}, {40, 120, 240}}};
    for (const auto& c : cases) {
        // Labels a failure with its RGB triple, as the loop would otherwise report the same line
        // for all eight rows.
        SCOPED_TRACE(testing::Message() << c.RGB[0] << "," << c.RGB[1] << "," << c.RGB[2]);
        int32_t h, l, s, r, g, b;
        RGBToHLS(c.RGB[0], c.RGB[1], c.RGB[2], h, l, s);
        EXPECT_EQ((std::array{h, l, s}), c.HLS);
        HLSToRGB(h, l, s, r, g, b);
        EXPECT_EQ((std::array{r, g, b}), c.RGB);
    }
}

TEST(KTColorHLS, ClampCapsAboveOnlyAndRoundsHalfToEven) {
    EXPECT_EQ(ClampColorComponent(300), 255);
    // 2.5 lies midway between 2 and 3 and goes to the even 2; -3.5 goes to -4 for the same reason,
    // and also shows that negatives are not raised to 0.
    EXPECT_EQ(ClampColorComponent(2.5), 2);
    EXPECT_EQ(ClampColorComponent(-3.5), -4);
}

TEST(TktShapeColor, PacksAndUnpacksByLowBytes) {
    TktShapeColor red(255, 0, 0);
    EXPECT_EQ(red.GetAlphaColor(), 0xFFFF0000u);
    TktShapeColor c;
    // From the top byte down the value holds alpha, red, green, blue: 0x80 is 128, 0x10 is 16,
    // 0x20 is 32, 0x30 is 48.
    c.SetAlphaColor(0x80102030u);
    int32_t r, g, b, a;
    c.GetRGBA(r, g, b, a);
    EXPECT_EQ((std::array{r, g, b, a}), (std::array{16, 32, 48, 128}));
    // 263 is 0x107, so its low byte 0x07 lands in the red position.
    TktShapeColor wide(256 + 7, 0, 0, 255);
    EXPECT_EQ(wide.GetAlphaColor(), 0xFF070000u); // not clamped: the low byte is packed
    c.SetRGB(1, 2, 3);
    c.GetRGBA(r, g, b, a);
    EXPECT_EQ(a, 128); // SetRGB keeps alpha
}

TEST(TktShapeColor, IsClearIsAZeroSumOfTheComponents) {
    EXPECT_TRUE(TktShapeColor(0, 0, 0, 0).GetIsClear());
    // 1 + -1 + 0 + 0 is 0, so a colour with non-zero components also counts as clear.
    EXPECT_TRUE(TktShapeColor(1, -1, 0, 0).GetIsClear());
    EXPECT_FALSE(TktShapeColor().GetIsClear()); // opaque black
}

TEST(TktShapeColor, FactoriesAndCloneMakeIndependentColours) {
    // 15453831 is 0xEBCE87, with blue in the high byte and red in the low one: 0x87 is 135, 0xCE
    // is 206, 0xEB is 235.
    const auto sky = ShapeColorFromColor(15453831, 255);
    int32_t r, g, b, a;
    sky->GetRGBA(r, g, b, a);
    EXPECT_EQ((std::array{r, g, b, a}), (std::array{135, 206, 235, 255}));
    ShapeColorFromAlphaColor(0x11223344u)->GetRGBA(r, g, b, a);
    EXPECT_EQ((std::array{r, g, b, a}), (std::array{0x22, 0x33, 0x44, 0x11}));
    const auto copy = sky->Clone();
    copy->SetRGB(1, 1, 1);
    sky->GetRGB(r, g, b);
    EXPECT_EQ(r, 135);
    int32_t h, l, s;
    ShapeColorFromHLSA(0, 120, 240, 9)->GetRGBA(r, g, b, a);
    EXPECT_EQ((std::array{r, g, b, a}), (std::array{255, 0, 0, 9}));
    sky->GetHLSA(h, l, s, a);
    EXPECT_EQ((std::array{h, l, s, a}), (std::array{132, 174, 171, 255}));
}

TEST(TktAdjustmentHandleList, AddsClearsAndRefusesBadIndices) {
    const auto list = NewAdjustmentHandleList();
    EXPECT_EQ(list->HandleCount(), 0);
    // Null entries are counted too, which lets size and index limits be tested without building a
    // handle.
    for (int i = 0; i < 3; ++i)
        list->AddHandle(nullptr);
    EXPECT_EQ(list->HandleCount(), 3);
    EXPECT_ANY_THROW(list->GetHandle(3));
    EXPECT_ANY_THROW(list->GetHandle(-1));
    list->Clear();
    EXPECT_EQ(list->HandleCount(), 0);
}

TEST(TktShapeAdjustmentHandleVisibleProperties, DefaultsAndSharedProcessObject) {
    TServiceScope<IktShapeAdjustmentHandleVisibleProperties> scope(nullptr);
    const auto props = NewHandleVisibleProperties();
    int32_t r, g, b, a;
    props->GetControlLineColor()->GetRGBA(r, g, b, a);
    EXPECT_EQ((std::array{r, g, b, a}), (std::array{255, 0, 0, 200}));
    props->GetPointFillColor()->GetRGBA(r, g, b, a);
    EXPECT_EQ((std::array{r, g, b, a}), (std::array{255, 255, 0, 255}));
    EXPECT_EQ(props->GetPointSize(), 8.0f);
    EXPECT_NE(NewHandleVisibleProperties(), props);
    EXPECT_EQ(DefaultHandleVisibleProperties(), DefaultHandleVisibleProperties());
    // Colours are shared: a change through a getter's object is seen by the holder.
    props->GetOuterStrokeColor()->SetRGB(9, 9, 9);
    props->GetOuterStrokeColor()->GetRGB(r, g, b);
    EXPECT_EQ(r, 9);
}

} // namespace
