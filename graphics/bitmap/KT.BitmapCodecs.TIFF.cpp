// TIFF through libtiff over memory: both byte orders, any layout libtiff's RGBA reader takes
// (first directory). Written as 8-bit RGBA with unassociated alpha, deflate-compressed.
#include "graphics/bitmap/KT.BitmapCodecs.h"

#include "graphics/bitmap/KT.BitmapRowScaler.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace KTBitmapCodecs {

namespace {

// Memory file for libtiff's client interface; a reader never grows.
struct TTiffMemory {
    std::vector<uint8_t> Out;
    std::span<const uint8_t> In;
    bool Writing = false;
    toff_t Position = 0;
    // Set when the JPEG decoder reported damaged or missing data: it then fills the rest of the
    // strip, and the picture is refused rather than shown as filler.
    bool DecodedShort = false;

    size_t Size() const { return Writing ? Out.size() : In.size(); }
    const uint8_t* Data() const { return Writing ? Out.data() : In.data(); }
};

TTiffMemory& MemoryOf(thandle_t H) {
    return *static_cast<TTiffMemory*>(H);
}

tmsize_t ReadProc(thandle_t H, void* Buffer, tmsize_t Count) {
    TTiffMemory& M = MemoryOf(H);
    if (Count <= 0 || M.Position >= M.Size())
        return 0;
    const size_t N = std::min(static_cast<size_t>(Count), M.Size() - static_cast<size_t>(M.Position));
    std::memcpy(Buffer, M.Data() + M.Position, N);
    M.Position += N;
    return static_cast<tmsize_t>(N);
}

tmsize_t WriteProc(thandle_t H, void* Buffer, tmsize_t Count) {
    TTiffMemory& M = MemoryOf(H);
    if (!M.Writing || Count < 0)
        return -1;
    if (Count == 0)
        return 0;
    const size_t End = static_cast<size_t>(M.Position) + static_cast<size_t>(Count);
    if (End > M.Out.size())
        M.Out.resize(End);
    std::memcpy(M.Out.data() + M.Position, Buffer, static_cast<size_t>(Count));
    M.Position = End;
    return Count;
}

toff_t SeekProc(thandle_t H, toff_t Offset, int Whence) {
    TTiffMemory& M = MemoryOf(H);
    const int64_t Base = Whence == SEEK_CUR   ? static_cast<int64_t>(M.Position)
                         : Whence == SEEK_END ? static_cast<int64_t>(M.Size())
                                              : 0;
    const int64_t Target = Base + static_cast<int64_t>(Offset);
    if (Target < 0)
        return static_cast<toff_t>(-1);
    M.Position = static_cast<toff_t>(Target);
    return M.Position;
}

int CloseProc(thandle_t) {
    return 0;
}

toff_t SizeProc(thandle_t H) {
    return MemoryOf(H).Size();
}

int MapProc(thandle_t, void**, toff_t*) {
    return 0;
}

void UnmapProc(thandle_t, void*, toff_t) {}

struct TCloseTiff {
    void operator()(TIFF* T) const noexcept { TIFFClose(T); }
};

// libtiff reports through process-wide handlers: silenced once, failures come back as results.
void SilenceLibtiff() {
    static std::once_flag Once;
    std::call_once(Once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

// libtiff's own buffers (a strip, a tile) stay below this, whatever the file claims.
constexpr tmsize_t MaxLibtiffAlloc = tmsize_t{512} << 20;

struct TFreeOptions {
    void operator()(TIFFOpenOptions* O) const noexcept { TIFFOpenOptionsFree(O); }
};

// libtiff passes on libjpeg's warnings under this module name; those of data that ran out or was
// damaged mean that the decoder made up what the strip did not hold (other warnings, such as an
// unknown JFIF revision, leave the picture whole).
int OnWarning(TIFF*, void* UserData, const char* Module, const char* Format, va_list Args) {
    if (Module == nullptr || std::strcmp(Module, "JPEGLib") != 0 || Format == nullptr)
        return 1;
    char text[512];
    std::vsnprintf(text, sizeof text, Format, Args);
    if (std::strstr(text, "Premature end") != nullptr || std::strstr(text, "Corrupt JPEG data") != nullptr)
        static_cast<TTiffMemory*>(UserData)->DecodedShort = true;
    return 1;
}

std::unique_ptr<TIFF, TCloseTiff> OpenTiff(TTiffMemory& M, const char* Mode) {
    SilenceLibtiff();
    std::unique_ptr<TIFFOpenOptions, TFreeOptions> Options(TIFFOpenOptionsAlloc());
    if (!Options)
        return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(Options.get(), MaxLibtiffAlloc);
    TIFFOpenOptionsSetWarningHandlerExtR(Options.get(), OnWarning, &M);
    return std::unique_ptr<TIFF, TCloseTiff>(TIFFClientOpenExt("memory", Mode, &M, ReadProc, WriteProc,
                                                               SeekProc, CloseProc, SizeProc, MapProc,
                                                               UnmapProc, Options.get()));
}

// The RGBA reader gives R, G, B, A bytes with associated (premultiplied) alpha; codecs hand out
// straight BGRA.
void RgbaToStraightBgra(const uint8_t* Src, uint8_t* Dst, size_t Pixels) {
    for (size_t I = 0; I < Pixels; ++I, Src += 4, Dst += 4) {
        const uint8_t Bgra[4] = {Src[2], Src[1], Src[0], Src[3]};
        AlphaColorToPixel(UnpremultiplyAlpha(PixelToAlphaColor(Bgra, TPixelFormat::BGRA)), Dst,
                          TPixelFormat::BGRA);
    }
}

bool DecodeWhole(TIFF* Tiff, uint32_t Width, uint32_t Height, TBitmapSurface& Result) {
    if (!Result.TrySetSize(static_cast<int32_t>(Width), static_cast<int32_t>(Height), TPixelFormat::BGRA))
        return false;
    auto* Pixels = reinterpret_cast<uint32_t*>(Result.Bits());
    if (!TIFFReadRGBAImageOriented(Tiff, Width, Height, Pixels, ORIENTATION_TOPLEFT, 1))
        return false;
    RgbaToStraightBgra(Result.Bits(), Result.Bits(), static_cast<size_t>(Width) * Height);
    return true;
}

struct TEndRgbaImage {
    void operator()(TIFFRGBAImage* Image) const noexcept { TIFFRGBAImageEnd(Image); }
};

// No compression a TIFF may use packs more than this many bytes of samples into one stored byte
// (deflate about 1000, a blank fax row one bit, a run of zstd about 32768): a strip or tile
// stored in fewer bytes holds too little to decode, and would be decoded as filler. WebP, LERC and
// JPEG XL can store a plain picture of any size in a few bytes: their strips are not measured.
constexpr uint64_t MaxCompressionRatio = uint64_t{1} << 16;
// Huffman-coded JPEG spends one bit at the least on each block of 64 samples (its DC difference),
// six on a 4:2:0 unit of 16 x 16 pixels: 512 bytes of samples a stored byte, twice that when the
// unit counts as full RGB, twice again for 12-bit samples.
constexpr uint64_t MaxJpegRatio = 2048;

// How many bytes of samples one stored byte of a strip can hold; 0 where that is unbounded.
uint64_t MaxRatioOf(TIFF* Tiff) {
    uint16_t Compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(Tiff, TIFFTAG_COMPRESSION, &Compression);
    switch (Compression) {
    case COMPRESSION_WEBP:
    case COMPRESSION_LERC:
    case COMPRESSION_JXL:
        return 0;
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG:
        return MaxJpegRatio;
    default:
        return MaxCompressionRatio;
    }
}

uint32_t StripRows(TIFF* Tiff) {
    uint32_t Rows = 0;
    if (TIFFIsTiled(Tiff) ? !TIFFGetField(Tiff, TIFFTAG_TILELENGTH, &Rows)
                          : !TIFFGetFieldDefaulted(Tiff, TIFFTAG_ROWSPERSTRIP, &Rows))
        Rows = 1;
    return std::max<uint32_t>(Rows, 1);
}

// Whether every strip or tile is stored in enough bytes for the samples it declares.
bool StripsCanHoldTheirPixels(TIFF* Tiff, uint32_t Height) {
    const uint64_t Ratio = MaxRatioOf(Tiff);
    if (Ratio == 0)
        return true;
    const bool Tiled = TIFFIsTiled(Tiff);
    const uint32_t Count = Tiled ? TIFFNumberOfTiles(Tiff) : TIFFNumberOfStrips(Tiff);
    const uint32_t Rows = StripRows(Tiff);
    const uint32_t PerPlane = std::max<uint32_t>(1, (Height + Rows - 1) / Rows);
    for (uint32_t I = 0; I < Count; ++I) {
        const uint32_t First = (I % PerPlane) * Rows;
        const uint64_t Samples =
            Tiled ? TIFFTileSize64(Tiff)
                  : TIFFVStripSize64(Tiff, std::min(Rows, Height - std::min(First, Height)));
        if (TIFFGetStrileByteCount(Tiff, I) * Ratio < Samples)
            return false;
    }
    return true;
}

// Rows read a band at a time: whole strips or tiles, so each is decoded once, as many as fit in
// 64 MiB of pixels (a single one may take up to libtiff's own limit), and never more than the
// picture has (a strip may declare rows far past its end).
uint32_t BandRows(TIFF* Tiff, uint32_t Width, uint32_t Height) {
    const uint32_t Rows = std::min(StripRows(Tiff), Height);
    const uint64_t RowBytes = uint64_t{Width} * 4;
    const uint64_t Budget = (uint64_t{64} << 20) / RowBytes;
    const uint64_t Cap = std::max<uint64_t>(1, static_cast<uint64_t>(MaxLibtiffAlloc) / RowBytes);
    const uint64_t Band = std::min<uint64_t>(std::max<uint64_t>(Budget / Rows, 1) * Rows, Cap);
    return static_cast<uint32_t>(std::min<uint64_t>(Band, Height));
}

// Pictures above the load limit go through the scaler band by band, never held whole.
bool DecodeScaled(TIFF* Tiff, uint32_t Width, uint32_t Height, TBitmapSurface& Result, TDecodeWork& Work) {
    char Message[1024] = {};
    TIFFRGBAImage Image{};
    if (!TIFFRGBAImageOK(Tiff, Message) || !TIFFRGBAImageBegin(&Image, Tiff, 1, Message))
        return false;
    std::unique_ptr<TIFFRGBAImage, TEndRgbaImage> End(&Image);
    Image.req_orientation = ORIENTATION_TOPLEFT;
    int32_t W = 0, H = 0;
    LoadSize(Width, Height, W, H);
    TBitmapRowScaler Scaler;
    const uint32_t Band = BandRows(Tiff, Width, Height);
    std::vector<uint32_t> Raster;
    try {
        Raster.resize(static_cast<size_t>(Width) * Band);
        Work.RasterBytes = Raster.size() * sizeof(uint32_t);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!Scaler.Begin(Width, Height, W, H, Result))
        return false;
    for (uint32_t Row = 0; Row < Height; Row += Band) {
        const uint32_t Rows = std::min(Band, Height - Row);
        Image.row_offset = static_cast<int>(Row);
        Image.col_offset = 0;
        ++Work.BandReads;
        if (!TIFFRGBAImageGet(&Image, Raster.data(), Width, Rows))
            return false;
        for (uint32_t Y = 0; Y < Rows; ++Y) {
            RgbaToStraightBgra(
                reinterpret_cast<const uint8_t*>(Raster.data() + static_cast<size_t>(Y) * Width),
                Scaler.Row(), Width);
            Scaler.AddRow();
        }
    }
    return Scaler.Done();
}

} // namespace

bool DecodeTIFF(std::span<const uint8_t> Bytes, TBitmapSurface& Surface) {
    TDecodeWork Work;
    return DecodeTIFF(Bytes, Surface, Work);
}

bool DecodeTIFF(std::span<const uint8_t> Bytes, TBitmapSurface& Surface, TDecodeWork& Work) {
    TTiffMemory M;
    M.In = Bytes;
    auto Tiff = OpenTiff(M, "rm");
    uint32_t Width = 0, Height = 0;
    if (!Tiff || !TIFFGetField(Tiff.get(), TIFFTAG_IMAGEWIDTH, &Width) ||
        !TIFFGetField(Tiff.get(), TIFFTAG_IMAGELENGTH, &Height) || Width == 0 || Height == 0 ||
        Width > TBitmapSurface::MaxBitmapSize || Height > TBitmapSurface::MaxBitmapSize ||
        !StripsCanHoldTheirPixels(Tiff.get(), Height))
        return false;
    TBitmapSurface Result;
    const bool Large = IsAboveLoadLimit(Width, Height);
    if (!(Large ? DecodeScaled(Tiff.get(), Width, Height, Result, Work)
                : DecodeWhole(Tiff.get(), Width, Height, Result)) ||
        M.DecodedShort)
        return false;
    Surface = std::move(Result);
    return true;
}

bool EncodeTIFF(const TBitmapSurface& Surface, std::vector<uint8_t>& Bytes) {
    if (!CanEncode(Surface))
        return false;
    TTiffMemory M;
    M.Writing = true;
    {
        auto Tiff = OpenTiff(M, "w");
        if (!Tiff)
            return false;
        TIFF* T = Tiff.get();
        const uint16_t Extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(T, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(Surface.Width()));
        TIFFSetField(T, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(Surface.Height()));
        TIFFSetField(T, TIFFTAG_SAMPLESPERPIXEL, 4);
        TIFFSetField(T, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(T, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(T, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(T, TIFFTAG_EXTRASAMPLES, 1, Extra);
        TIFFSetField(T, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(T, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(T, 0));
        std::vector<uint8_t> Row(static_cast<size_t>(Surface.Width()) * 4);
        for (int32_t Y = 0; Y < Surface.Height(); ++Y) {
            const uint8_t* Src = Surface.ScanLine(Y);
            for (size_t X = 0; X < Row.size(); X += 4)
                Row[X] = Src[X + 2], Row[X + 1] = Src[X + 1], Row[X + 2] = Src[X], Row[X + 3] = Src[X + 3];
            if (TIFFWriteScanline(T, Row.data(), static_cast<uint32_t>(Y), 0) < 0)
                return false;
        }
        if (!TIFFWriteDirectory(T))
            return false;
    }
    Bytes = std::move(M.Out);
    return true;
}

} // namespace KTBitmapCodecs
