#pragma once
// Loads pictures above the load limit without ever holding them whole: a decoder hands over its
// rows top to bottom and the scaler box-filters them into a surface fitted within
// TBitmapSurface::MaxLoadSize. Colour is averaged weighted by alpha, so transparent pixels lend
// no colour to their neighbours. Where the rows handed over are fewer than the target's (one
// pass of an interlaced picture), rows and columns are repeated instead.
#include "graphics/bitmap/KT.BitmapTypes.h"

#include <cstdint>
#include <vector>

namespace KTBitmapCodecs {

// True when a picture of this size must load scaled down.
bool IsAboveLoadLimit(uint64_t Width, uint64_t Height);
// The size a picture keeps when it loads: fitted within the load limit, at least 1 x 1.
void LoadSize(uint64_t Width, uint64_t Height, int32_t& TargetWidth, int32_t& TargetHeight);

class TBitmapRowScaler {
public:
    // Sizes Result (BGRA) and the buffers; false when memory cannot be had or a size is 0.
    bool Begin(uint32_t SourceWidth, uint32_t SourceHeight, int32_t TargetWidth, int32_t TargetHeight,
               TBitmapSurface& Result);
    // A row of SourceWidth straight BGRA pixels to fill, reused by every AddRow.
    uint8_t* Row() { return FRow.data(); }
    // Takes the next source row from Row(); rows past SourceHeight are ignored.
    void AddRow();
    // Takes a wholly transparent source row without reading Row(): it lends no colour, and costs
    // nothing per pixel.
    void AddEmptyRow();
    // True once every target row has been written.
    bool Done() const;

private:
    struct TSpan {
        uint32_t First, End; // source columns or rows of one target column or row
    };
    static std::vector<TSpan> Spans(uint32_t Source, int32_t Target);
    void WriteTargetRow(int32_t Y, uint32_t Rows);
    void EndRow();

    TBitmapSurface* FResult = nullptr;
    uint32_t FSourceHeight = 0;
    uint32_t FSourceRow = 0;
    int32_t FTargetRow = 0;
    uint32_t FBandRows = 0;
    bool FBandHasPixels = false; // a row of the band was added with AddRow
    std::vector<uint8_t> FRow;
    std::vector<uint64_t> FSums; // per target column: colour times alpha (3), alpha
    std::vector<TSpan> FColumns, FRows;
};

} // namespace KTBitmapCodecs
