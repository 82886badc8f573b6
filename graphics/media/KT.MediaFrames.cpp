#include "graphics/media/KT.MediaFrames.h"

#include "graphics/bitmap/KT.BitmapResample.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace {

struct TFreeScaler {
    void operator()(SwsContext* C) const noexcept { sws_freeContext(C); }
};

// One scaler per thread, kept while frames keep their size and formats: a video converts frame
// after frame alike, and building a context costs more than a small frame's conversion.
SwsContext* ThreadScaler(int32_t Width, int32_t Height, int32_t SrcFormat, int32_t DestFormat) {
    thread_local std::unique_ptr<SwsContext, TFreeScaler> Cached;
    if (SrcFormat < 0 || SrcFormat >= AV_PIX_FMT_NB || Width <= 0 || Height <= 0)
        return nullptr;
    SwsContext* Next = sws_getCachedContext(
        Cached.release(), Width, Height, static_cast<AVPixelFormat>(SrcFormat), Width, Height,
        static_cast<AVPixelFormat>(DestFormat), SWS_BICUBLIN, nullptr, nullptr, nullptr);
    Cached.reset(Next);
    return Next;
}

uint8_t* RowOf(const TktBitmapData& D, int32_t Y) {
    return D.Data + static_cast<ptrdiff_t>(Y) * D.Pitch;
}

} // namespace

void FrameToBitmap(const TktFrameData& Frame, int32_t SrcFormat, TktBitmap& Bitmap, int32_t Width,
                   int32_t Height, bool Premultiply) {
    if (Width > TBitmapSurface::MaxBitmapSize || Height > TBitmapSurface::MaxBitmapSize)
        return;
    SwsContext* Scaler = ThreadScaler(Width, Height, SrcFormat, AVPixelFormatOfTexture(Bitmap.PixelFormat()));
    if (Scaler == nullptr)
        return;
    std::lock_guard Guard(Bitmap.Monitor());
    Bitmap.SetSize(Width, Height);
    TktBitmapData D;
    if (!Bitmap.Map(TMapAccess::Write, D))
        return;
    uint8_t* DestPlanes[4] = {D.Data, nullptr, nullptr, nullptr};
    const int DestStrides[4] = {D.Pitch, 0, 0, 0};
    sws_scale(Scaler, Frame.Data, Frame.LineSize, 0, Height, DestPlanes, DestStrides);
    if (Premultiply)
        PremultiplyBitmapData(D);
    Bitmap.Unmap(D);
}

void AlphaPackedToBitmap(const TktFrameData& Frame, int32_t SrcBytesPerPixel, TktBitmap& Bitmap,
                         int32_t Width, int32_t Height, TktVideoAlphaChannelMode Mode) {
    if (Frame.Data[0] == nullptr || (SrcBytesPerPixel != 3 && SrcBytesPerPixel != 4))
        return;
    ptrdiff_t AlphaOffset = 0;
    if (Mode == TktVideoAlphaChannelMode::acmTopToBottom) {
        Height /= 2;
        AlphaOffset = static_cast<ptrdiff_t>(Height) * Frame.LineSize[0];
    } else if (Mode == TktVideoAlphaChannelMode::acmSideBySide) {
        Width /= 2;
        AlphaOffset = static_cast<ptrdiff_t>(Width) * SrcBytesPerPixel;
    }
    if (Width <= 0 || Height <= 0 || Width > TBitmapSurface::MaxBitmapSize ||
        Height > TBitmapSurface::MaxBitmapSize)
        return;
    std::lock_guard Guard(Bitmap.Monitor());
    Bitmap.SetSize(Width, Height, TPixelFormat::BGRA);
    TktBitmapData D;
    if (!Bitmap.Map(TMapAccess::Write, D))
        return;
    for (int32_t Y = 0; Y < Height; ++Y) {
        const uint8_t* Colour = Frame.Data[0] + static_cast<ptrdiff_t>(Y) * Frame.LineSize[0];
        const uint8_t* Alpha = Colour + AlphaOffset;
        uint8_t* Out = RowOf(D, Y);
        for (int32_t X = 0; X < Width; ++X, Colour += SrcBytesPerPixel, Alpha += SrcBytesPerPixel, Out += 4) {
            const uint32_t A = Alpha[2];
            Out[0] = static_cast<uint8_t>(Colour[0] * A >> 8);
            Out[1] = static_cast<uint8_t>(Colour[1] * A >> 8);
            Out[2] = static_cast<uint8_t>(Colour[2] * A >> 8);
            Out[3] = static_cast<uint8_t>(A);
        }
    }
    Bitmap.Unmap(D);
}

void ConvertFrameToBitmap(const TktFrameData& Frame, int32_t SrcFormat, TktBitmap& Bitmap, int32_t Width,
                          int32_t Height, TktVideoAlphaChannelMode AlphaMode, bool AlphaPacked,
                          bool Premultiply) {
    if (AlphaMode == TktVideoAlphaChannelMode::acmAuto || !AlphaPacked) {
        FrameToBitmap(Frame, SrcFormat, Bitmap, Width, Height, Premultiply);
        return;
    }
    if (SrcFormat == AV_PIX_FMT_BGRA || SrcFormat == AV_PIX_FMT_BGR24) {
        AlphaPackedToBitmap(Frame, SrcFormat == AV_PIX_FMT_BGRA ? 4 : 3, Bitmap, Width, Height, AlphaMode);
        return;
    }
    const std::unique_ptr<TktBitmap> Temp = TktBitmap::CreateBitmap(TktBitmapType::btLocal);
    FrameToBitmap(Frame, SrcFormat, *Temp, Width, Height, false);
    TktBitmapData D;
    if (!Temp->Map(TMapAccess::Read, D))
        return;
    TktFrameData Converted;
    Converted.Data[0] = D.Data;
    Converted.LineSize[0] = D.Pitch;
    AlphaPackedToBitmap(Converted, 4, Bitmap, Width, Height, AlphaMode);
    Temp->Unmap(D);
}

void CopyPixelsTo(TktBitmap& Source, TktBitmap& Dest, TktVideoAlphaChannelMode AlphaMode) {
    if (&Source == &Dest)
        return;
    std::lock_guard Guard(Source.Monitor());
    TktBitmapData D;
    if (!Source.Map(TMapAccess::Read, D))
        return;
    TktFrameData Frame;
    Frame.Data[0] = D.Data;
    Frame.LineSize[0] = D.Pitch;
    ConvertFrameToBitmap(Frame, AVPixelFormatOfTexture(D.PixelFormat()), Dest, D.Width, D.Height, AlphaMode,
                         true, false);
    Source.Unmap(D);
}
