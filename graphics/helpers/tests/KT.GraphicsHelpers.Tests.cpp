#include "base/types/KT.Variant.h"
#include "graphics/helpers/KT.AspectRatioText.h"
#include "graphics/helpers/KT.ColorUtils.h"
#include "graphics/helpers/KT.FNVHash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(AspectRatioText, PartsSnappingAndValues) {
    struct TCase {
        std::u16string Text;
        bool Snap;
        double W, H;
    };
    const std::vector<TCase> Cases{
        {u"16:9", false, 16, 9},    {u"16 x 9", false, 16, 9}, {u"1,5", false, 1, 5},
        {u"1.5", false, 1.5, 1},    {u"1.7778", true, 16, 9},  {u"1.5", true, 0, 0},
        {u"4:3abc7", false, 4, 37}, {u"", false, 0, 1},
    };
    for (const TCase& C : Cases) {
        double W = -1, H = -1;
        ParseAspectRatioStr(C.Text, W, H, C.Snap);
        EXPECT_EQ(W, C.W) << std::string(C.Text.begin(), C.Text.end());
        EXPECT_EQ(H, C.H) << std::string(C.Text.begin(), C.Text.end());
    }
    EXPECT_DOUBLE_EQ(AspectRatioStrToValue(u"16:9"), 1.7778);
    EXPECT_EQ(AspectRatioStrToValue(u""), 0);
    EXPECT_EQ(AspectRatioStrToValue(u"16:0"), 0);
    double W = 0, H = 0;
    SnapAspectRatio(1.7778, W, H);
    EXPECT_EQ(W, 16);
    EXPECT_EQ(H, 9);
}

TEST(ColorUtils, SpecialColoursSurviveAndBlendsFollowTheWeight) {
    EXPECT_EQ(ColorToAlphaColorEx(clNone), 0u);
    EXPECT_EQ(ColorToAlphaColorEx(clDefault), 1u);
    EXPECT_EQ(AlphaColorToColorEx(0), clNone);
    EXPECT_EQ(AlphaColorToColorEx(1), clDefault);
    EXPECT_EQ(ColorToAlphaColorEx(0x000000FF), 0xFFFF0000u);
    EXPECT_EQ(AlphaColorToColorEx(0x80FF0000u), 0x000000FF);

    const TAlphaColor C1 = 0xFF102030, C2 = 0x00F0E0D0;
    EXPECT_EQ(BlendAlphaColors(C1, C2, 0), C1);
    EXPECT_EQ(BlendAlphaColors(C1, C2, 256), C2);
    // Channels moving down shift arithmetically: 0xFF + ((128 * -255) >> 8) = 0xFF - 128.
    EXPECT_EQ(BlendAlphaColors(C1, C2, 128), 0x7F808080u);
    EXPECT_EQ(BlendAlphaColorsF(C1, C2, 1), C1);
    EXPECT_EQ(BlendColors(0x0000FF, 0xFF0000, 256), 0xFF0000);
    EXPECT_EQ(InterpolateInt(0, 5, 0.5), 2);
    EXPECT_EQ(InterpolateInt(0, 3, 0.5), 2);
    EXPECT_FLOAT_EQ(InterpolateSingle(1, 3, 0.25f), 1.5f);
}

TEST(FNVHash, KnownValueEmptyInputsAndVariants) {
    uint32_t Hash = FNVHashInit();
    FNVHashUpdate("abc", 3, Hash);
    EXPECT_EQ(Hash, 0x1A47E90Bu);
    const uint32_t Before = Hash;
    FNVHashUpdate("abc", 0, Hash);
    FNVHashUpdate("abc", -5, Hash);
    EXPECT_EQ(Hash, Before);

    // A text folds its UTF-16LE code units.
    uint32_t Text = FNVHashInit(), Bytes = FNVHashInit();
    FNVHashUpdateVariant(TVariant(std::u16string(u"ab")), Text);
    FNVHashUpdate("a\0b\0", 4, Bytes);
    EXPECT_EQ(Text, Bytes);
    // Null and the empty text fold the same marker bytes.
    uint32_t Null = FNVHashInit(), Empty = FNVHashInit(), Marker = FNVHashInit();
    FNVHashUpdateVariant(TVariant::Null(), Null);
    FNVHashUpdateVariant(TVariant(std::u16string()), Empty);
    FNVHashUpdate("\xFF\xFF\x1F\x00", 4, Marker);
    EXPECT_EQ(Null, Marker);
    EXPECT_EQ(Empty, Marker);
}

} // namespace
