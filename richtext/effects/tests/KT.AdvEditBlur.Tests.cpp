// Stack Blur of masks against a plain triangle-kernel reference.
#include "richtext/effects/KT.AdvEditBlur.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct TMask {
    int32_t Width, Height;
    std::vector<uint8_t> Pixels;

    TMask(int32_t W, int32_t H, uint8_t Fill = 0)
        : Width(W), Height(H), Pixels(static_cast<size_t>(W) * H, Fill) {}
    TktBitmapData Data() {
        TktBitmapData d;
        d.Data = Pixels.data();
        d.Pitch = Width;
        d.Width = Width;
        d.Height = Height;
        d.BytesPerPixel = 1;
        return d;
    }
};

// The kernel written out: weights r + 1 - |k|, edges repeated, one pass per direction.
void ReferenceBlur(TMask& M, int32_t R) {
    const uint64_t mul = StackBlurMultiplier(R), shr = StackBlurShift(R);
    auto pass = [&](int32_t Lines, int32_t Count, auto At) {
        for (int32_t line = 0; line < Lines; ++line) {
            std::vector<uint8_t> in(Count);
            for (int32_t i = 0; i < Count; ++i)
                in[i] = At(line, i);
            for (int32_t i = 0; i < Count; ++i) {
                uint64_t sum = 0;
                for (int32_t k = -R; k <= R; ++k)
                    sum += static_cast<uint64_t>(R + 1 - std::abs(k)) * in[std::clamp(i + k, 0, Count - 1)];
                At(line, i) = static_cast<uint8_t>((sum * mul) >> shr);
            }
        }
    };
    pass(M.Height, M.Width, [&](int32_t Y, int32_t X) -> uint8_t& { return M.Pixels[Y * M.Width + X]; });
    pass(M.Width, M.Height, [&](int32_t X, int32_t Y) -> uint8_t& { return M.Pixels[Y * M.Width + X]; });
}

TEST(StackBlur, MatchesThePlainReference) {
    std::mt19937 random(8);
    for (const auto& [w, h, r] :
         {std::tuple{17, 9, 1}, {17, 9, 3}, {5, 40, 7}, {1, 12, 2}, {12, 1, 4}, {3, 3, 20}}) {
        TMask mask(w, h);
        for (uint8_t& p : mask.Pixels)
            p = static_cast<uint8_t>(random() % 256);
        TMask expected = mask;
        ReferenceBlur(expected, r);
        TktBitmapData data = mask.Data();
        StackBlurMask8(data, r);
        EXPECT_EQ(mask.Pixels, expected.Pixels) << w << "x" << h << " r" << r;
    }
}

TEST(StackBlur, LargestRadiusOnFullCoverageNeedsUnsigned32Bits) {
    TMask mask(300, 3, 255);
    TktBitmapData data = mask.Data();
    StackBlurMask8(data, 254);
    for (uint8_t p : mask.Pixels)
        ASSERT_EQ(p, 255);
    TMask capped(30, 30), at254(30, 30);
    capped.Pixels[465] = at254.Pixels[465] = 255;
    TktBitmapData a = capped.Data(), b = at254.Data();
    StackBlurMask8(a, 1000);
    StackBlurMask8(b, 254);
    EXPECT_EQ(capped.Pixels, at254.Pixels);
}

TEST(StackBlur, LeavesMasksItCannotBlurAlone) {
    TMask mask(4, 4);
    mask.Pixels[5] = 200;
    const auto before = mask.Pixels;
    for (int32_t radius : {0, -1, -1000}) {
        TktBitmapData data = mask.Data();
        StackBlurMask8(data, radius);
        EXPECT_EQ(mask.Pixels, before) << radius;
    }
    TktBitmapData wide = mask.Data();
    wide.BytesPerPixel = 4;
    StackBlurMask8(wide, 3);
    EXPECT_EQ(mask.Pixels, before);
    TktBitmapData empty;
    empty.BytesPerPixel = 1;
    StackBlurMask8(empty, 3);
}

} // namespace
