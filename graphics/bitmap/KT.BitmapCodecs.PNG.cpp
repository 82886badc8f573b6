// PNG through libpng. libpng reports errors by longjmp: every function below that calls into it
// sets its jump point first and holds no object with a destructor, so a jump skips no cleanup;
// the structures are owned outside and freed on every path.
#include "graphics/bitmap/KT.BitmapCodecs.h"

#include "graphics/bitmap/KT.BitmapRowScaler.h"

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
    return true;
}

// Applies the transforms; libpng combines the interlace passes only when asked to.
bool UpdateInfo(png_structp Png, png_infop Info, bool CombinePasses) {
    if (setjmp(png_jmpbuf(Png)))
        return false;
    if (CombinePasses)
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

// Non-interlaced rows read one at a time into the scaler, so the full picture is never held.
bool ReadRowsScaled(png_structp Png, png_uint_32 Height, TBitmapRowScaler* Scaler) {
    if (setjmp(png_jmpbuf(Png)))
        return false;
    for (png_uint_32 Y = 0; Y < Height; ++Y) {
        png_read_row(Png, Scaler->Row(), nullptr);
        Scaler->AddRow();
    }
    png_read_end(Png, nullptr);
    return true;
}

// The interlace pass a large interlaced picture loads from: the last, every odd row whole, or
// for a picture one row high the one before, every odd column of the first row.
int ScaledPass(png_uint_32 Height) {
    return PNG_PASS_ROWS(Height, 6) > 0 ? 6 : 5;
}

png_uint_32 PassRows(png_uint_32 Width, png_uint_32 Height, int Pass) {
    return PNG_PASS_COLS(Width, Pass) == 0 ? 0 : PNG_PASS_ROWS(Height, Pass);
}

// Interlaced rows come pass by pass as small pictures of their own; one pass feeds the scaler and
// the others are read past, so no pass has to be combined with the whole picture.
bool ReadPassScaled(png_structp Png, png_uint_32 Width, png_uint_32 Height, png_bytep Scratch,
                    TBitmapRowScaler* Scaler) {
    if (setjmp(png_jmpbuf(Png)))
        return false;
    const int Kept = ScaledPass(Height);
    for (int Pass = 0; Pass < 7; ++Pass)
        for (png_uint_32 Y = 0; Y < PassRows(Width, Height, Pass); ++Y) {
            png_read_row(Png, Pass == Kept ? Scaler->Row() : Scratch, nullptr);
            if (Pass == Kept)
                Scaler->AddRow();
        }
    png_read_end(Png, nullptr);
    return true;
}

bool DecodeScaled(png_structp Png, png_uint_32 Width, png_uint_32 Height, bool Interlaced,
                  TBitmapSurface& Result) {
    int32_t W = 0, H = 0;
    LoadSize(Width, Height, W, H);
    TBitmapRowScaler Scaler;
    if (!Interlaced)
        return Scaler.Begin(Width, Height, W, H, Result) && ReadRowsScaled(Png, Height, &Scaler);
    const int Kept = ScaledPass(Height);
    std::vector<uint8_t> Scratch(static_cast<size_t>(Width) * 4);
    return Scaler.Begin(PNG_PASS_COLS(Width, Kept), PNG_PASS_ROWS(Height, Kept), W, H, Result) &&
           ReadPassScaled(Png, Width, Height, Scratch.data(), &Scaler) && Scaler.Done();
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
    // Above the load limit pictures load scaled down without ever being held whole.
    const bool Interlaced = png_get_interlace_type(Reader.Png, Reader.Info) != PNG_INTERLACE_NONE;
    const bool Large = IsAboveLoadLimit(Width, Height);
    if (!UpdateInfo(Reader.Png, Reader.Info, Interlaced && !Large))
        return false;
    if (Large) {
        if (!DecodeScaled(Reader.Png, Width, Height, Interlaced, Result))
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
