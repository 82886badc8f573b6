// GIF through giflib: the first frame is read, placed on the logical screen; writing quantises to
// 255 colours and keeps index 255 for pixels that are mostly transparent.
#include "graphics/bitmap/KT.BitmapCodecs.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace KTBitmapCodecs {

namespace {

struct TMemoryReader {
    std::span<const uint8_t> Bytes;
    size_t Position = 0;
};

int ReadMemory(GifFileType* Gif, GifByteType* Buffer, int Count) {
    auto* R = static_cast<TMemoryReader*>(Gif->UserData);
    const size_t N = std::min(static_cast<size_t>(std::max(Count, 0)), R->Bytes.size() - R->Position);
    if (N > 0)
        std::memcpy(Buffer, R->Bytes.data() + R->Position, N);
    R->Position += N;
    return static_cast<int>(N);
}

int WriteMemory(GifFileType* Gif, const GifByteType* Buffer, int Count) {
    auto* Out = static_cast<std::vector<uint8_t>*>(Gif->UserData);
    Out->insert(Out->end(), Buffer, Buffer + Count);
    return Count;
}

struct TCloseReader {
    void operator()(GifFileType* G) const noexcept { DGifCloseFile(G, nullptr); }
};
using TGifReader = std::unique_ptr<GifFileType, TCloseReader>;

// Skips extension records before the first image, noting the transparent index.
bool SkipToImage(GifFileType* Gif, int& Transparent) {
    for (;;) {
        GifRecordType Type;
        if (DGifGetRecordType(Gif, &Type) == GIF_ERROR)
            return false;
        if (Type == IMAGE_DESC_RECORD_TYPE)
            return true;
        if (Type != EXTENSION_RECORD_TYPE)
            return false;
        int Code = 0;
        GifByteType* Ext = nullptr;
        if (DGifGetExtension(Gif, &Code, &Ext) == GIF_ERROR)
            return false;
        while (Ext != nullptr) {
            if (Code == GRAPHICS_EXT_FUNC_CODE && Ext[0] >= 4)
                Transparent = (Ext[1] & 1) ? Ext[4] : -1;
            if (DGifGetExtensionNext(Gif, &Ext) == GIF_ERROR)
                return false;
        }
    }
}

bool ReadFrameRows(GifFileType* Gif, std::vector<GifByteType>& Indices) {
    const GifImageDesc& D = Gif->Image;
    Indices.assign(static_cast<size_t>(D.Width) * D.Height, 0);
    if (!D.Interlace) {
        for (int Y = 0; Y < D.Height; ++Y)
            if (DGifGetLine(Gif, Indices.data() + static_cast<size_t>(Y) * D.Width, D.Width) == GIF_ERROR)
                return false;
        return true;
    }
    constexpr int Start[4] = {0, 4, 2, 1}, Step[4] = {8, 8, 4, 2};
    for (int Pass = 0; Pass < 4; ++Pass)
        for (int Y = Start[Pass]; Y < D.Height; Y += Step[Pass])
            if (DGifGetLine(Gif, Indices.data() + static_cast<size_t>(Y) * D.Width, D.Width) == GIF_ERROR)
                return false;
    return true;
}

} // namespace

bool DecodeGIF(std::span<const uint8_t> Bytes, TBitmapSurface& Surface) {
    TMemoryReader Reader{Bytes};
    int Error = 0;
    TGifReader Gif(DGifOpen(&Reader, ReadMemory, &Error));
    if (!Gif || Gif->SWidth <= 0 || Gif->SHeight <= 0 || Gif->SWidth > TBitmapSurface::MaxBitmapSize ||
        Gif->SHeight > TBitmapSurface::MaxBitmapSize)
        return false;
    int Transparent = -1;
    if (!SkipToImage(Gif.get(), Transparent) || DGifGetImageDesc(Gif.get()) == GIF_ERROR)
        return false;
    const GifImageDesc& D = Gif->Image;
    const ColorMapObject* Map = D.ColorMap != nullptr ? D.ColorMap : Gif->SColorMap;
    if (Map == nullptr || D.Width <= 0 || D.Height <= 0 || D.Left < 0 || D.Top < 0 ||
        D.Width > TBitmapSurface::MaxBitmapSize || D.Height > TBitmapSurface::MaxBitmapSize)
        return false;
    std::vector<GifByteType> Indices;
    TBitmapSurface Result;
    if (!Result.TrySetSize(Gif->SWidth, Gif->SHeight, TPixelFormat::BGRA) ||
        !ReadFrameRows(Gif.get(), Indices))
        return false;
    for (int Y = 0; Y < D.Height && D.Top + Y < Result.Height(); ++Y)
        for (int X = 0; X < D.Width && D.Left + X < Result.Width(); ++X) {
            const int I = Indices[static_cast<size_t>(Y) * D.Width + X];
            if (I == Transparent || I >= Map->ColorCount)
                continue;
            const GifColorType& C = Map->Colors[I];
            uint8_t* P = Result.ScanLine(D.Top + Y) + static_cast<size_t>(D.Left + X) * 4;
            P[0] = C.Blue, P[1] = C.Green, P[2] = C.Red, P[3] = 255;
        }
    Surface = std::move(Result);
    return true;
}

bool EncodeGIF(const TBitmapSurface& Surface, std::vector<uint8_t>& Bytes) {
    if (!CanEncode(Surface) || Surface.Width() > 65535 || Surface.Height() > 65535)
        return false;
    const size_t N = static_cast<size_t>(Surface.Width()) * Surface.Height();
    std::vector<GifByteType> Red(N), Green(N), Blue(N), Out(N);
    for (int32_t Y = 0; Y < Surface.Height(); ++Y)
        for (int32_t X = 0; X < Surface.Width(); ++X) {
            const uint8_t* P = Surface.ScanLine(Y) + static_cast<size_t>(X) * 4;
            const size_t I = static_cast<size_t>(Y) * Surface.Width() + X;
            Blue[I] = P[0], Green[I] = P[1], Red[I] = P[2];
        }
    int MapSize = 255;
    GifColorType Colors[256] = {};
    if (GifQuantizeBuffer(Surface.Width(), Surface.Height(), &MapSize, Red.data(), Green.data(), Blue.data(),
                          Out.data(), Colors) == GIF_ERROR)
        return false;
    bool AnyTransparent = false;
    for (int32_t Y = 0; Y < Surface.Height(); ++Y)
        for (int32_t X = 0; X < Surface.Width(); ++X)
            if (Surface.ScanLine(Y)[static_cast<size_t>(X) * 4 + 3] < 128) {
                Out[static_cast<size_t>(Y) * Surface.Width() + X] = 255;
                AnyTransparent = true;
            }
    std::vector<uint8_t> Result;
    int Error = 0;
    GifFileType* Gif = EGifOpen(&Result, WriteMemory, &Error);
    if (Gif == nullptr)
        return false;
    ColorMapObject* Map = GifMakeMapObject(256, Colors);
    bool Ok =
        Map != nullptr && EGifPutScreenDesc(Gif, Surface.Width(), Surface.Height(), 8, 0, Map) != GIF_ERROR;
    if (Ok && AnyTransparent) {
        const GifByteType Control[4] = {1, 0, 0, 255};
        Ok = EGifPutExtension(Gif, GRAPHICS_EXT_FUNC_CODE, 4, Control) != GIF_ERROR;
    }
    Ok = Ok && EGifPutImageDesc(Gif, 0, 0, Surface.Width(), Surface.Height(), false, nullptr) != GIF_ERROR;
    for (int32_t Y = 0; Ok && Y < Surface.Height(); ++Y)
        Ok = EGifPutLine(Gif, Out.data() + static_cast<size_t>(Y) * Surface.Width(), Surface.Width()) !=
             GIF_ERROR;
    GifFreeMapObject(Map);
    Ok = EGifCloseFile(Gif, &Error) != GIF_ERROR && Ok;
    if (Ok)
        Bytes = std::move(Result);
    return Ok;
}

} // namespace KTBitmapCodecs
