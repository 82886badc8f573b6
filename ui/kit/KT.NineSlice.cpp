#include "ui/kit/KT.NineSlice.h"

#include <algorithm>

namespace {

struct TSpan {
    int32_t Start, Size;
};

// The three spans of one direction: source borders A and B of Source, onto Target.
void Spans(int32_t Source, int32_t A, int32_t B, int32_t Target, std::array<TSpan, 3>& Src,
           std::array<TSpan, 3>& Dst) {
    A = std::clamp(A, 0, Source);
    B = std::clamp(B, 0, Source - A);
    int32_t ta = A, tb = B;
    // Too small a target, or no middle to stretch: the borders share the target in proportion.
    if ((Target < A + B || Source == A + B) && A + B > 0) {
        ta = static_cast<int32_t>(static_cast<int64_t>(A) * Target / (A + B));
        tb = Target - ta;
    }
    const int32_t middle = std::max(0, Target - ta - tb);
    Src = {TSpan{0, A}, TSpan{A, Source - A - B}, TSpan{Source - B, B}};
    Dst = {TSpan{0, ta}, TSpan{ta, middle}, TSpan{ta + middle, tb}};
}

} // namespace

TktNineSlices NineSlices(int32_t SourceW, int32_t SourceH, const TktSliceMargins& Margins, int32_t TargetW,
                         int32_t TargetH) {
    TktNineSlices result;
    if (SourceW <= 0 || SourceH <= 0 || TargetW <= 0 || TargetH <= 0)
        return result;
    std::array<TSpan, 3> sx, sy, tx, ty;
    Spans(SourceW, Margins.Left, Margins.Right, TargetW, sx, tx);
    Spans(SourceH, Margins.Top, Margins.Bottom, TargetH, sy, ty);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const TktSlice slice{{sx[col].Start, sy[row].Start, sx[col].Size, sy[row].Size},
                                 {tx[col].Start, ty[row].Start, tx[col].Size, ty[row].Size}};
            if (slice.Source.W > 0 && slice.Source.H > 0 && slice.Target.W > 0 && slice.Target.H > 0)
                result.Slices[result.Count++] = slice;
        }
    return result;
}
