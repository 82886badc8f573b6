/*
 * Shrinks or enlarges a picture that arrives row by row, holding one source row and one row of
 * running sums. Begin works out which source columns and rows feed each target pixel; each added
 * row goes into the sums, and when the last row of a band is in, the averages are written to the
 * surface given to Begin. That surface is kept by pointer, so it must stay alive and keep its size
 * until Done.
 */
#include "graphics/bitmap/KT.BitmapRowScaler.h"

#include <algorithm>
#include <new>

namespace KTBitmapCodecs {

bool IsAboveLoadLimit(uint64_t Width, uint64_t Height) {
    return Width > static_cast<uint64_t>(TBitmapSurface::MaxLoadSize) ||
           Height > static_cast<uint64_t>(TBitmapSurface::MaxLoadSize);
}

void LoadSize(uint64_t Width, uint64_t Height, int32_t& TargetWidth, int32_t& TargetHeight) {
    const double Limit = TBitmapSurface::MaxLoadSize;
    // The smaller ratio serves both sides, and 1.0 keeps small pictures as they are: 16384 x 4096
    // gives 0.5 and 8192 x 2048. Raising a side to 1 avoids dividing by zero.
    const double Scale = std::min({1.0, Limit / static_cast<double>(std::max<uint64_t>(Width, 1)),
                                   Limit / static_cast<double>(std::max<uint64_t>(Height, 1))});
    TargetWidth = std::max(1, static_cast<int32_t>(static_cast<double>(Width) * Scale));
    TargetHeight = std::max(1, static_cast<int32_t>(static_cast<double>(Height) * Scale));
}

// Target i takes source [i*S/T, (i+1)*S/T), at least one: a box when shrinking, the nearest
// source when growing.
std::vector<TBitmapRowScaler::TSpan> TBitmapRowScaler::Spans(uint32_t Source, int32_t Target) {
    std::vector<TSpan> Result(static_cast<size_t>(Target));
    for (uint64_t I = 0; I < Result.size(); ++I) {
        // Shrinking 5 to 2 gives [0, 2) and [2, 5); growing 2 to 4 gives [0, 1) twice, then [1, 2)
        // twice. The 64-bit index keeps the product from overflowing.
        const auto First = static_cast<uint32_t>(I * Source / Result.size());
        const auto End = static_cast<uint32_t>((I + 1) * Source / Result.size());
        Result[I] = {First, std::max(End, First + 1)};
    }
    return Result;
}

bool TBitmapRowScaler::Begin(uint32_t SourceWidth, uint32_t SourceHeight, int32_t TargetWidth,
                             int32_t TargetHeight, TBitmapSurface& Result) {
    if (SourceWidth == 0 || SourceHeight == 0 || TargetWidth <= 0 || TargetHeight <= 0 ||
        !Result.TrySetSize(TargetWidth, TargetHeight, TPixelFormat::BGRA))
        return false;
    try {
        FRow.assign(static_cast<size_t>(SourceWidth) * 4, 0);
        FSums.assign(static_cast<size_t>(TargetWidth) * 4, 0);
        FColumns = Spans(SourceWidth, TargetWidth);
        FRows = Spans(SourceHeight, TargetHeight);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Set only once the buffers exist; Result already has its new size if they could not be had.
    FResult = &Result;
    FSourceHeight = SourceHeight;
    FSourceRow = 0;
    FTargetRow = 0;
    FBandRows = 0;
    FBandHasPixels = false;
    return true;
}

void TBitmapRowScaler::AddRow() {
    if (FSourceRow >= FSourceHeight)
        return;
    for (size_t X = 0; X < FColumns.size(); ++X) {
        uint64_t* Sum = &FSums[X * 4];
        for (uint32_t S = FColumns[X].First; S < FColumns[X].End; ++S) {
            const uint8_t* P = &FRow[static_cast<size_t>(S) * 4];
            for (int C = 0; C < 3; ++C)
                Sum[C] += static_cast<uint64_t>(P[C]) * P[3];
            Sum[3] += P[3];
        }
    }
    FBandHasPixels = true;
    EndRow();
}

void TBitmapRowScaler::AddEmptyRow() {
    if (FSourceRow < FSourceHeight)
        EndRow();
}

// Counts empty rows too, so they thin out the alpha of their band. When growing, several target
// rows end at the same source row, so the loop writes them all from the same sums before these are
// cleared.
void TBitmapRowScaler::EndRow() {
    ++FBandRows;
    ++FSourceRow;
    bool Wrote = false;
    // A band of empty rows leaves its target rows as Begin made them: transparent.
    while (FTargetRow < FResult->Height() && FRows[static_cast<size_t>(FTargetRow)].End == FSourceRow) {
        if (FBandHasPixels)
            WriteTargetRow(FTargetRow, FBandRows);
        ++FTargetRow;
        Wrote = true;
    }
    if (Wrote) {
        // Without pixels the sums are still zero, so clearing them can be skipped.
        if (FBandHasPixels)
            std::fill(FSums.begin(), FSums.end(), 0);
        FBandRows = 0;
        FBandHasPixels = false;
    }
}

bool TBitmapRowScaler::Done() const {
    return FResult != nullptr && FTargetRow == FResult->Height();
}

void TBitmapRowScaler::WriteTargetRow(int32_t Y, uint32_t Rows) {
    uint8_t* Out = FResult->ScanLine(Y);
    for (size_t X = 0; X < FColumns.size(); ++X, Out += 4) {
        const uint64_t* Sum = &FSums[X * 4];
        // Colour is divided by the alpha sum, alpha by the pixel count: an opaque 200 beside a
        // transparent pixel gives colour 200 and alpha (255 + 1) / 2 = 128. The result is straight
        // alpha, like the rows.
        const uint64_t N = static_cast<uint64_t>(FColumns[X].End - FColumns[X].First) * Rows;
        for (int C = 0; C < 3; ++C)
            Out[C] = static_cast<uint8_t>(Sum[3] == 0 ? 0 : (Sum[C] + Sum[3] / 2) / Sum[3]);
        Out[3] = static_cast<uint8_t>((Sum[3] + N / 2) / N);
    }
}

} // namespace KTBitmapCodecs
