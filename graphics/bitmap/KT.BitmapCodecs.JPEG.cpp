// JPEG through libjpeg-turbo. Its errors leave by longjmp from our error handler: every function
// below that calls into it sets its jump point first and holds no object with a destructor, so a
// jump skips no cleanup; the library's structures are owned outside and destroyed on every path.
#include "graphics/bitmap/KT.BitmapCodecs.h"

#include <cstdio> // jpeglib.h needs FILE and size_t first

#include <jpeglib.h>

#include <jerror.h> // reads the configuration jpeglib.h includes

#include <array>
#include <csetjmp>
#include <cstring>

namespace KTBitmapCodecs {

namespace {

// Bounds the work a hostile progressive file can cause; real files have a few dozen scans.
constexpr int MaxJpegScans = 500;
// Bounds the coefficient buffers of progressive files; a 100-megapixel photo needs about a third.
constexpr long MaxJpegMemory = 1L << 30;
constexpr int JpegQuality = 90;

struct TJpegErrors {
    jpeg_error_mgr Manager; // first: libjpeg hands back a pointer to it
    std::jmp_buf Jump;
    bool Damaged;
};

TJpegErrors& ErrorsOf(j_common_ptr Info) {
    return *reinterpret_cast<TJpegErrors*>(Info->err);
}

[[noreturn]] void JumpOnError(j_common_ptr Info) {
    std::longjmp(ErrorsOf(Info).Jump, 1);
}

// Warnings about damaged entropy-coded data mean the picture is partly made up: treated as corrupt.
// Other warnings (extra bytes between segments, unknown JFIF versions) are harmless.
void NoteWarning(j_common_ptr Info, int Level) {
    if (Level >= 0)
        return; // trace messages
    switch (Info->err->msg_code) {
    case JWRN_ARITH_BAD_CODE:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
        ErrorsOf(Info).Damaged = true;
        break;
    default:
        break;
    }
}

void OutputNothing(j_common_ptr) {}

void InitErrors(TJpegErrors& Errors) {
    jpeg_std_error(&Errors.Manager);
    Errors.Manager.error_exit = JumpOnError;
    Errors.Manager.emit_message = NoteWarning;
    Errors.Manager.output_message = OutputNothing;
    Errors.Damaged = false;
}

void LimitScans(j_common_ptr Info) {
    if (Info->is_decompressor && reinterpret_cast<j_decompress_ptr>(Info)->input_scan_number > MaxJpegScans)
        JumpOnError(Info);
}

struct TJpegDecoder {
    TJpegDecoder() {
        InitErrors(Errors);
        Info.err = &Errors.Manager;
        Progress.progress_monitor = LimitScans;
    }
    ~TJpegDecoder() { jpeg_destroy_decompress(&Info); }
    TJpegDecoder(const TJpegDecoder&) = delete;
    TJpegDecoder& operator=(const TJpegDecoder&) = delete;

    jpeg_decompress_struct Info{};
    TJpegErrors Errors{};
    jpeg_progress_mgr Progress{};
};

// Collects the compressed bytes in a vector through a fixed buffer.
struct TJpegOutput {
    jpeg_destination_mgr Manager; // first: libjpeg hands back a pointer to it
    std::vector<uint8_t>* Bytes;
    std::array<JOCTET, 16384> Buffer;
};

TJpegOutput& OutputOf(j_compress_ptr Info) {
    return *reinterpret_cast<TJpegOutput*>(Info->dest);
}

void ResetOutputBuffer(TJpegOutput& Out) {
    Out.Manager.next_output_byte = Out.Buffer.data();
    Out.Manager.free_in_buffer = Out.Buffer.size();
}

void AppendOutput(j_compress_ptr Info, size_t Count) {
    TJpegOutput& Out = OutputOf(Info);
    bool Stored = true;
    try {
        Out.Bytes->insert(Out.Bytes->end(), Out.Buffer.data(), Out.Buffer.data() + Count);
    } catch (...) {
        Stored = false; // no C++ exception may cross libjpeg
    }
    if (!Stored)
        ERREXIT1(Info, JERR_OUT_OF_MEMORY, 0);
    ResetOutputBuffer(Out);
}

void InitOutput(j_compress_ptr Info) {
    ResetOutputBuffer(OutputOf(Info));
}

boolean EmptyOutput(j_compress_ptr Info) {
    AppendOutput(Info, OutputOf(Info).Buffer.size());
    return TRUE;
}

void TermOutput(j_compress_ptr Info) {
    AppendOutput(Info, OutputOf(Info).Buffer.size() - OutputOf(Info).Manager.free_in_buffer);
}

struct TJpegEncoder {
    explicit TJpegEncoder(std::vector<uint8_t>& Bytes) {
        InitErrors(Errors);
        Info.err = &Errors.Manager;
        Output.Manager.init_destination = InitOutput;
        Output.Manager.empty_output_buffer = EmptyOutput;
        Output.Manager.term_destination = TermOutput;
        Output.Bytes = &Bytes;
    }
    ~TJpegEncoder() { jpeg_destroy_compress(&Info); }
    TJpegEncoder(const TJpegEncoder&) = delete;
    TJpegEncoder& operator=(const TJpegEncoder&) = delete;

    jpeg_compress_struct Info{};
    TJpegErrors Errors{};
    TJpegOutput Output{};
};

bool IsCMYK(J_COLOR_SPACE Space) {
    return Space == JCS_CMYK || Space == JCS_YCCK;
}

// Reads the header and asks for BGRA rows (CMYK files for CMYK rows, converted by us).
bool ReadJpegHeader(TJpegDecoder& D, const uint8_t* Data, size_t Size) {
    if (setjmp(D.Errors.Jump))
        return false;
    jpeg_create_decompress(&D.Info);
    D.Info.progress = &D.Progress;
    D.Info.mem->max_memory_to_use = MaxJpegMemory;
    jpeg_mem_src(&D.Info, Data, static_cast<unsigned long>(Size));
    jpeg_read_header(&D.Info, TRUE);
    D.Info.out_color_space = IsCMYK(D.Info.jpeg_color_space) ? JCS_CMYK : JCS_EXT_BGRA;
    return true;
}

// Adobe's CMYK files store the inks inverted (255 = no ink); others store them plainly. Red is
// what cyan and black leave of the light, and so on.
void CMYKToBGRA(const uint8_t* Src, uint8_t* Dst, int32_t Width, bool Inverted) {
    const auto LightLeft = [Inverted](uint8_t Stored) -> uint32_t {
        return Inverted ? Stored : 255u - Stored;
    };
    for (int32_t X = 0; X < Width; ++X, Src += 4, Dst += 4) {
        const uint32_t AfterBlack = LightLeft(Src[3]);
        for (int I = 0; I < 3; ++I)
            Dst[2 - I] = static_cast<uint8_t>((LightLeft(Src[I]) * AfterBlack + 127) / 255);
        Dst[3] = 255;
    }
}

bool ReadJpegPixels(TJpegDecoder& D, TBitmapSurface& Surface, uint8_t* CMYKRow) {
    if (setjmp(D.Errors.Jump))
        return false;
    jpeg_start_decompress(&D.Info);
    if (D.Info.output_width != static_cast<JDIMENSION>(Surface.Width()) ||
        D.Info.output_height != static_cast<JDIMENSION>(Surface.Height()) || D.Info.output_components != 4)
        return false;
    while (D.Info.output_scanline < D.Info.output_height) {
        uint8_t* Dest = Surface.ScanLine(static_cast<int32_t>(D.Info.output_scanline));
        JSAMPROW Row = CMYKRow != nullptr ? CMYKRow : Dest;
        // Stop at the first sign of damage: a file cut short would otherwise be filled out row by row.
        if (jpeg_read_scanlines(&D.Info, &Row, 1) != 1 || D.Errors.Damaged)
            return false;
        if (CMYKRow != nullptr)
            CMYKToBGRA(CMYKRow, Dest, Surface.Width(), D.Info.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&D.Info);
    return !D.Errors.Damaged;
}

bool WriteJpeg(TJpegEncoder& E, const TBitmapSurface& Surface) {
    if (setjmp(E.Errors.Jump))
        return false;
    jpeg_create_compress(&E.Info);
    E.Info.dest = &E.Output.Manager;
    E.Info.image_width = static_cast<JDIMENSION>(Surface.Width());
    E.Info.image_height = static_cast<JDIMENSION>(Surface.Height());
    E.Info.input_components = 4;
    E.Info.in_color_space = JCS_EXT_BGRX; // the alpha byte is ignored
    jpeg_set_defaults(&E.Info);
    jpeg_set_quality(&E.Info, JpegQuality, TRUE);
    jpeg_start_compress(&E.Info, TRUE);
    while (E.Info.next_scanline < E.Info.image_height) {
        JSAMPROW Row = const_cast<JSAMPROW>(Surface.ScanLine(static_cast<int32_t>(E.Info.next_scanline)));
        jpeg_write_scanlines(&E.Info, &Row, 1);
    }
    jpeg_finish_compress(&E.Info);
    return true;
}

} // namespace

bool DecodeJPEG(std::span<const uint8_t> Bytes, TBitmapSurface& Surface) {
    if (Bytes.size() < 4)
        return false;
    TJpegDecoder Decoder;
    if (!ReadJpegHeader(Decoder, Bytes.data(), Bytes.size()))
        return false;
    // Pictures above the load limit decode scaled by 1/2, 1/4 or 1/8 before any pixel is held.
    const auto Above = [](JDIMENSION Side, unsigned Denom) {
        return (Side + Denom - 1) / Denom > TBitmapSurface::MaxLoadSize;
    };
    unsigned Denom = 1;
    while (Denom < 8 && (Above(Decoder.Info.image_width, Denom) || Above(Decoder.Info.image_height, Denom)))
        Denom *= 2;
    Decoder.Info.scale_num = 1;
    Decoder.Info.scale_denom = Denom;
    const JDIMENSION Width = (Decoder.Info.image_width + Denom - 1) / Denom;
    const JDIMENSION Height = (Decoder.Info.image_height + Denom - 1) / Denom;
    TBitmapSurface Result;
    if (Width > TBitmapSurface::MaxBitmapSize || Height > TBitmapSurface::MaxBitmapSize ||
        !Result.TrySetSize(static_cast<int32_t>(Width), static_cast<int32_t>(Height), TPixelFormat::BGRA) ||
        Result.IsEmpty())
        return false;
    std::vector<uint8_t> CMYKRow;
    if (Decoder.Info.out_color_space == JCS_CMYK)
        CMYKRow.resize(static_cast<size_t>(Width) * 4);
    if (!ReadJpegPixels(Decoder, Result, CMYKRow.empty() ? nullptr : CMYKRow.data()))
        return false;
    Surface = std::move(Result);
    return true;
}

bool EncodeJPEG(const TBitmapSurface& Surface, std::vector<uint8_t>& Bytes) {
    if (!CanEncode(Surface))
        return false;
    std::vector<uint8_t> Output;
    TJpegEncoder Encoder(Output);
    if (!WriteJpeg(Encoder, Surface))
        return false;
    Bytes = std::move(Output);
    return true;
}

} // namespace KTBitmapCodecs
