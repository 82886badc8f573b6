#pragma once
// Nine-slice placement, free of the toolkit: a picture's four borders keep their size, the edges
// stretch in one direction and the middle in both. At a target smaller than the two borders
// together, or when the borders take the whole picture, the borders share the target in
// proportion, so that no slice gets a negative size and the target is covered.
#include <array>
#include <cstdint>

struct TktSliceRect {
    int32_t X = 0, Y = 0, W = 0, H = 0;
    bool operator==(const TktSliceRect&) const = default;
};

struct TktSliceMargins {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct TktSlice {
    TktSliceRect Source, Target;
};

// Row by row from the top-left; slices with an empty source or target are left out (Count).
struct TktNineSlices {
    std::array<TktSlice, 9> Slices;
    int32_t Count = 0;
};

TktNineSlices NineSlices(int32_t SourceW, int32_t SourceH, const TktSliceMargins& Margins, int32_t TargetW,
                         int32_t TargetH);
