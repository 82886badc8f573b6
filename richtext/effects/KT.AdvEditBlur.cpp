// Stack Blur of 8-bit masks.
#include "richtext/effects/KT.AdvEditBlur.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr int32_t MaxRadius = 254;

struct TBlurTables {
    std::array<uint32_t, MaxRadius + 1> Mul{};
    std::array<uint32_t, MaxRadius + 1> Shr{};
};

// The published tables: the smallest shift s with 2^s / (r + 1)^2 above 256, and the multiplier
// rounded up.
constexpr TBlurTables MakeTables() {
    TBlurTables t;
    for (int32_t r = 0; r <= MaxRadius; ++r) {
        const uint64_t weight = static_cast<uint64_t>(r + 1) * static_cast<uint64_t>(r + 1);
        uint32_t shift = 0;
        while ((uint64_t{1} << shift) <= 256 * weight)
            ++shift;
        t.Shr[r] = shift;
        t.Mul[r] = static_cast<uint32_t>(((uint64_t{1} << shift) + weight - 1) / weight);
    }
    return t;
}

constexpr TBlurTables Tables = MakeTables();
static_assert(Tables.Mul[0] == 512 && Tables.Shr[0] == 9);
static_assert(Tables.Mul[1] == 512 && Tables.Shr[1] == 11);
static_assert(Tables.Mul[2] == 456 && Tables.Shr[2] == 12);
static_assert(Tables.Mul[254] == 259 && Tables.Shr[254] == 24);

// One line of Count pixels Step bytes apart, blurred in place. The sums are unsigned 32-bit: at
// radius 254 a line of 255s sums to 255 x 255^2, and times the multiplier that needs all 32 bits.
void BlurLine(uint8_t* Line, int32_t Count, ptrdiff_t Step, int32_t R, std::vector<uint8_t>& Stack) {
    const uint32_t mul = Tables.Mul[R], shr = Tables.Shr[R];
    const int32_t div = 2 * R + 1, last = Count - 1;
    uint32_t sum = 0, sumIn = 0, sumOut = 0;
    uint8_t pixel = Line[0];
    for (int32_t i = 0; i <= R; ++i) {
        Stack[i] = pixel;
        sum += pixel * static_cast<uint32_t>(i + 1);
        sumOut += pixel;
    }
    for (int32_t i = 1; i <= R; ++i) {
        pixel = Line[std::min(i, last) * Step];
        Stack[i + R] = pixel;
        sum += pixel * static_cast<uint32_t>(R + 1 - i);
        sumIn += pixel;
    }
    int32_t stackPtr = R;
    int32_t xp = std::min(R, last);
    pixel = Line[xp * Step];
    for (int32_t x = 0; x < Count; ++x) {
        Line[x * Step] = static_cast<uint8_t>((sum * mul) >> shr);
        sum -= sumOut;
        int32_t stackStart = stackPtr + div - R;
        if (stackStart >= div)
            stackStart -= div;
        sumOut -= Stack[stackStart];
        if (xp < last)
            pixel = Line[++xp * Step];
        Stack[stackStart] = pixel;
        sumIn += pixel;
        sum += sumIn;
        if (++stackPtr >= div)
            stackPtr = 0;
        const uint8_t out = Stack[stackPtr];
        sumOut += out;
        sumIn -= out;
    }
}

} // namespace

uint32_t StackBlurMultiplier(int32_t R) {
    return Tables.Mul[std::clamp(R, 0, MaxRadius)];
}

uint32_t StackBlurShift(int32_t R) {
    return Tables.Shr[std::clamp(R, 0, MaxRadius)];
}

void StackBlurMask8(TktBitmapData& Mask, int32_t Radius) {
    if (Mask.BytesPerPixel != 1 || Radius <= 0 || !Mask.Data || Mask.Width <= 0 || Mask.Height <= 0)
        return;
    const int32_t r = std::min(Radius, MaxRadius);
    std::vector<uint8_t> stack(2 * r + 1);
    for (int32_t y = 0; y < Mask.Height; ++y)
        BlurLine(Mask.Data + static_cast<ptrdiff_t>(y) * Mask.Pitch, Mask.Width, 1, r, stack);
    for (int32_t x = 0; x < Mask.Width; ++x)
        BlurLine(Mask.Data + x, Mask.Height, Mask.Pitch, r, stack);
}
