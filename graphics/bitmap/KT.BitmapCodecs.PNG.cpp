// PNG through libpng. libpng reports errors by longjmp: every function below that calls into it
// sets its jump point first and holds no object with a destructor, so a jump skips no cleanup;
// the structures are owned outside and freed on every path.
#include "graphics/bitmap/KT.BitmapCodecs.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace KTBitmapCodecs {

namespace {

[[noreturn]] void JumpOnError(png_structp Png, png_const_charp) {
    png_longjmp(Png, 1);
}
void IgnoreWarning(png_structp, png_const_charp) {}

struct TPngInput {
    const uint8_t* Data;
    size_t Size;
    size_t Pos;
};

void ReadInput(png_structp Png, png_bytep Out, size_t Count) {
    auto* In = static_cast<TPngInput*>(png_get_io_ptr(Png));
    if (Count > In->Size - In->Pos)
        png_error(Png, "unexpected end of data");
    std::memcpy(Out, In->Data + In->Pos, Count);
    In->Pos += Count;
}

void WriteOutput(png_structp Png, png_bytep Data, size_t Count) {
    auto* Out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(Png));
    bool Stored = true;
    try {
        Out->insert(Out->end(), Data, Data + Count);
    } catch (...) {
        Stored = false; // no C++ exception may cross libpng
    }
    if (!Stored)
        png_error(Png, "out of memory");
}

void FlushNothing(png_structp) {}

class TPngReader {
public:
    TPngReader() {
        Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, IgnoreWarning);
        if (Png != nullptr)
            Info = png_create_info_struct(Png);
    }
    ~TPngReader() { png_destroy_read_struct(&Png, &Info, nullptr); }
    TPngReader(const TPngReader&) = delete;
    TPngReader& operator=(const TPngReader&) = delete;

    png_structp Png = nullptr;
    png_infop Info = nullptr;
};

class TPngWriter {
public:
    TPngWriter() {
        Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, IgnoreWarning);
        if (Png != nullptr)
            Info = png_create_info_struct(Png);
    }
    ~TPngWriter() { png_destroy_write_struct(&Png, &Info); }
    TPngWriter(const TPngWriter&) = delete;
    TPngWriter& operator=(const TPngWriter&) = delete;

    png_structp Png = nullptr;
    png_infop Info = nullptr;
};

// Reads the header and asks libpng for 8-bit BGRA rows with straight alpha, whatever the file's
// colour type and depth.
bool ReadHeader(png_structp Png, png_infop Info) {
    if (setjmp(png_jmpbuf(Png)))
        return false;
    png_read_info(Png, Info);
    const int ColorType = png_get_color_type(Png, Info);
    const int BitDepth = png_get_bit_depth(Png, Info);
    const bool HasTransparentColor = png_get_valid(Png, Info, PNG_INFO_tRNS) != 0;
    if (ColorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(Png);
    if (ColorType == PNG_COLOR_TYPE_GRAY && BitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(Png);
    if (HasTransparentColor)
        png_set_tRNS_to_alpha(Png);
    if (BitDepth == 16)
        png_set_scale_16(Png);
    if ((ColorType & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(Png);
    if ((ColorType & PNG_COLOR_MASK_ALPHA) == 0 && !HasTransparentColor)
        png_set_add_alpha(Png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(Png);
    png_set_interlace_handling(Png);
    png_read_update_info(Png, Info);
    return png_get_bit_depth(Png, Info) == 8 && png_get_channels(Png, Info) == 4;
}

// Reads all rows and the chunks after them: a file cut short fails here.
bool ReadRows(png_structp Png, png_bytepp Rows) {
    if (setjmp(png_jmpbuf(Png)))
        return false;
    png_read_image(Png, Rows);
    png_read_end(Png, nullptr);
    return true;
}

// The size a picture keeps when it loads: fitted within the load limit, at least 1 x 1.
void LoadSize(png_uint_32 Width, png_uint_32 Height, int32_t& W, int32_t& H) {
    const double Scale = std::min({1.0, static_cast<double>(TBitmapSurface::MaxLoadSize) / Width,
                                   static_cast<double>(TBitmapSurface::MaxLoadSize) / Height});
    W = std::max(1, static_cast<int32_t>(Width * Scale));
    H = std::max(1, static_cast<int32_t>(Height * Scale));
}

// Buffers of the scaled read, made before libpng may jump.
struct TScaledRead {
    png_uint_32 Width, Height;
    png_bytep Row;    // one source row
    uint64_t* Sums;   // per target pixel of the band: colour times alpha (3), alpha
    uint32_t* CountX; // source pixels per target column
    TBitmapSurface* Result;
};

// Averages a finished band of source rows into target row Y (alpha-weighted colour).
void WriteBand(TScaledRead& S, int32_t Y, uint32_t Rows) {
    uint8_t* Out = S.Result->ScanLine(Y);
    for (int32_t X = 0; X < S.Result->Width(); ++X, Out += 4) {
        uint64_t* Sum = S.Sums + static_cast<size_t>(X) * 4;
        const uint64_t N = static_cast<uint64_t>(S.CountX[X]) * Rows;
        for (int C = 0; C < 3; ++C)
            Out[C] = static_cast<uint8_t>(Sum[3] == 0 ? 0 : (Sum[C] + Sum[3] / 2) / Sum[3]);
        Out[3] = static_cast<uint8_t>((Sum[3] + N / 2) / N);
        Sum[0] = Sum[1] = Sum[2] = Sum[3] = 0;
    }
}

// Non-interlaced rows read one at a time and box-filtered into the smaller result, so the full
// picture is never held.
bool ReadRowsScaled(png_structp Png, TScaledRead& S) {
    if (setjmp(png_jmpbuf(Png)))
        return false;
    const auto TW = static_cast<uint64_t>(S.Result->Width()), TH = static_cast<uint64_t>(S.Result->Height());
    uint32_t BandRows = 0;
    for (png_uint_32 Y = 0; Y < S.Height; ++Y) {
        png_read_row(Png, S.Row, nullptr);
        for (png_uint_32 X = 0; X < S.Width; ++X) {
            const png_bytep P = S.Row + static_cast<size_t>(X) * 4;
            uint64_t* Sum = S.Sums + static_cast<size_t>(X * TW / S.Width) * 4;
            for (int C = 0; C < 3; ++C)
                Sum[C] += static_cast<uint64_t>(P[C]) * P[3];
            Sum[3] += P[3];
        }
        ++BandRows;
        const uint64_t Band = Y * TH / S.Height;
        if (Y + 1 == S.Height || (Y + 1) * TH / S.Height != Band) {
            WriteBand(S, static_cast<int32_t>(Band), BandRows);
            BandRows = 0;
        }
    }
    png_read_end(Png, nullptr);
    return true;
}

bool DecodeScaled(png_structp Png, png_uint_32 Width, png_uint_32 Height, TBitmapSurface& Result) {
    int32_t W = 0, H = 0;
    LoadSize(Width, Height, W, H);
    if (!Result.TrySetSize(W, H, TPixelFormat::BGRA))
        return false;
    std::vector<uint8_t> Row(static_cast<size_t>(Width) * 4);
    std::vector<uint64_t> Sums(static_cast<size_t>(W) * 4);
    std::vector<uint32_t> CountX(static_cast<size_t>(W));
    for (png_uint_32 X = 0; X < Width; ++X)
        ++CountX[static_cast<size_t>(static_cast<uint64_t>(X) * W / Width)];
    TScaledRead S{Width, Height, Row.data(), Sums.data(), CountX.data(), &Result};
    return ReadRowsScaled(Png, S);
}

bool WriteImage(png_structp Png, png_infop Info, png_uint_32 Width, png_uint_32 Height, bool Opaque,
                png_bytepp Rows) {
    if (setjmp(png_jmpbuf(Png)))
        return false;
    png_set_IHDR(Png, Info, Width, Height, 8, Opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(Png, Info);
    png_set_bgr(Png);
    if (Opaque)
        png_set_filler(Png, 0, PNG_FILLER_AFTER); // drops the alpha byte
    png_write_image(Png, Rows);
    png_write_end(Png, nullptr);
    return true;
}

template <class TSurface>
std::vector<png_bytep> RowPointers(TSurface& Surface) {
    std::vector<png_bytep> Rows(static_cast<size_t>(Surface.Height()));
    for (int32_t Y = 0; Y < Surface.Height(); ++Y)
        Rows[static_cast<size_t>(Y)] = const_cast<png_bytep>(Surface.ScanLine(Y));
    return Rows;
}

} // namespace

bool DecodePNG(std::span<const uint8_t> Bytes, TBitmapSurface& Surface) {
    if (Bytes.size() < 8 || png_sig_cmp(Bytes.data(), 0, 8) != 0)
        return false;
    TPngReader Reader;
    if (Reader.Info == nullptr)
        return false;
    TPngInput Input{Bytes.data(), Bytes.size(), 0};
    png_set_read_fn(Reader.Png, &Input, ReadInput);
    png_set_user_limits(Reader.Png, TBitmapSurface::MaxBitmapSize, TBitmapSurface::MaxBitmapSize);
    if (!ReadHeader(Reader.Png, Reader.Info))
        return false;
    const png_uint_32 Width = png_get_image_width(Reader.Png, Reader.Info);
    const png_uint_32 Height = png_get_image_height(Reader.Png, Reader.Info);
    TBitmapSurface Result;
    if (Width > TBitmapSurface::MaxBitmapSize || Height > TBitmapSurface::MaxBitmapSize)
        return false;
    // Above the load limit, pictures that come row by row load scaled down without ever being
    // held whole; interlaced ones need every pass of the whole picture.
    const bool Large = Width > TBitmapSurface::MaxLoadSize || Height > TBitmapSurface::MaxLoadSize;
    if (Large && png_get_interlace_type(Reader.Png, Reader.Info) == PNG_INTERLACE_NONE) {
        if (!DecodeScaled(Reader.Png, Width, Height, Result))
            return false;
        Surface = std::move(Result);
        return true;
    }
    if (!Result.TrySetSize(static_cast<int32_t>(Width), static_cast<int32_t>(Height), TPixelFormat::BGRA))
        return false;
    std::vector<png_bytep> Rows = RowPointers(Result);
    if (!ReadRows(Reader.Png, Rows.data()))
        return false;
    Surface = std::move(Result);
    return true;
}

bool EncodePNG(const TBitmapSurface& Surface, std::vector<uint8_t>& Bytes) {
    if (!CanEncode(Surface))
        return false;
    TPngWriter Writer;
    if (Writer.Info == nullptr)
        return false;
    std::vector<uint8_t> Output;
    png_set_write_fn(Writer.Png, &Output, WriteOutput, FlushNothing);
    std::vector<png_bytep> Rows = RowPointers(Surface);
    const bool Opaque = !BitmapHasTransparentPixels(Surface);
    if (!WriteImage(Writer.Png, Writer.Info, static_cast<png_uint_32>(Surface.Width()),
                    static_cast<png_uint_32>(Surface.Height()), Opaque, Rows.data()))
        return false;
    Bytes = std::move(Output);
    return true;
}

} // namespace KTBitmapCodecs
