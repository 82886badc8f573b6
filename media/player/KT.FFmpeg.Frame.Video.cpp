/*
 * Turns one picture into a texture by way of FFmpeg's scaler. A device buffer enters at
 * DecodeFeedBuffer, which either lets DecodeVideo decompress it or points the picture at the
 * buffer's own planes; a frame decoded elsewhere enters through UpdateDecodeData. Both fill a
 * TktFPVRDecodeData with pointers, not pixels, so CreateTexture has to run while the source memory
 * still exists. The scaler context, the codec and the padded input buffer are kept between calls
 * and reused.
 */
#include "media/player/KT.FFmpeg.Frame.Video.h"

#include "graphics/bitmap/KT.BitmapResample.h"
#include "graphics/bitmap/KT.BitmapTypes.h"
#include "media/player/KT.FFmpeg.CodecCtx.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {
// One plane of a device frame: where it starts, its line size and how many rows it has.
struct TPlane {
    int64_t Offset = 0;
    int64_t LineSize = 0;
    int64_t Rows = 0;
};

int32_t CodecOfColorSpace(TktColorSpace Space) {
    switch (Space) {
    case TktColorSpace::vfMJPG:
        return AV_CODEC_ID_MJPEG;
    case TktColorSpace::vfH265:
        return AV_CODEC_ID_HEVC;
    case TktColorSpace::vfH264:
        return AV_CODEC_ID_H264;
    case TktColorSpace::vfV210:
        return AV_CODEC_ID_V210;
    default:
        return AV_CODEC_ID_NONE;
    }
}

// The planes of an uncompressed device frame, none for a layout without planes. Sizes are 64-bit:
// a device's declared size must not wrap.
std::vector<TPlane> PlanesOf(TktColorSpace Space, int64_t W, int64_t H, int64_t LineSize) {
    const auto L = [&](int64_t RowSize) { return std::max(LineSize, RowSize); };
    switch (Space) {
    case TktColorSpace::vfI420:
    case TktColorSpace::vfYV12: {
        const int64_t Y = L(W);
        // Chroma offsets come from the picture size: 640x480 puts the first chroma plane at 307200
        // and the second at 307200 + 76800 = 384000, each with 240 rows of 320 bytes when LineSize
        // is 0.
        const int64_t First = W * H;
        const int64_t Second = First + W * H / 4;
        if (Space == TktColorSpace::vfI420)
            return {{0, Y, H}, {First, Y / 2, H / 2}, {Second, Y / 2, H / 2}};
        // The chroma planes lie in the opposite order in YV12; swapping the offsets keeps the list
        // in I420 order, so the caller can fill the picture by index.
        return {{0, Y, H}, {Second, Y / 2, H / 2}, {First, Y / 2, H / 2}};
    }
    case TktColorSpace::vfNV12:
        return {{0, L(W), H}, {W * H, L(W), H / 2}};
    case TktColorSpace::vfHDYC:
    case TktColorSpace::vfUYVY:
    case TktColorSpace::vfYUY2:
    case TktColorSpace::vfYVYU:
        return {{0, L(2 * W), H}};
    case TktColorSpace::vfBGRX:
    case TktColorSpace::vfRGBX:
    case TktColorSpace::vfARGB:
        return {{0, L(4 * W), H}};
    case TktColorSpace::vfRGB24:
        return {{0, L(3 * W), H}};
    case TktColorSpace::vfY800:
        return {{0, L(W), H}};
    default:
        return {};
    }
}

// Every plane's rows lie inside the buffer, and the declared layout's size (the table's, from
// the row size) fits too.
bool PlanesFit(const std::vector<TPlane>& Planes, int64_t Size) {
    // An empty list passes, so the caller has to test for it separately. YUY2 at 640x480 needs
    // 1280 * 480 = 614400 bytes.
    for (const TPlane& P : Planes)
        if (P.Offset + P.LineSize * P.Rows > Size)
            return false;
    return true;
}
} // namespace

TktFFmpegFrameVideo::TktFFmpegFrameVideo() : FFrameEvent(TktEventObj::Create(false)) {}

TktFFmpegFrameVideo::~TktFFmpegFrameVideo() {
    FTextureList.Clear();
    sws_freeContext(FSwsCtx);
}

bool TktFFmpegFrameVideo::WaitForFrameEvent(int64_t TimeOut) {
    // Negative time-outs become -1, and a long one is capped before the cast: 3000000000 would
    // otherwise turn negative and stop being a finite wait.
    const int32_t T = TimeOut < 0 ? -1 : static_cast<int32_t>(std::min<int64_t>(TimeOut, INT32_MAX));
    return FFrameEvent->WaitForSet(T);
}

TPointF TktFFmpegFrameVideo::CalculateStretchDivisor(TAVRational SAR, int32_t Width, int32_t Height) {
    if (SAR.num == 0 || SAR.den == 0)
        return {0, 0};
    const float Q = static_cast<float>(SAR.num) / static_cast<float>(SAR.den);
    // Compares q with Width / Height as 64-bit products, without division or overflow. For 720x576
    // with 16:15, 16 * 576 = 9216 is not above 15 * 720 = 10800, so the height is divided: 576 /
    // 1.0667 = 540.
    if (static_cast<int64_t>(SAR.num) * Height > static_cast<int64_t>(SAR.den) * Width)
        return {Q, 0};
    return {0, Q};
}

void TktFFmpegFrameVideo::UpdateDecodeData(const AVFrame* pFrame, const AVFrame* pFrameA,
                                           TktFPVRDecodeData& D) {
    for (int I = 0; I < 8; ++I) {
        D.Pict.data[I] = pFrame->data[I];
        D.Pict.linesize[I] = pFrame->linesize[I];
    }
    D.Width = pFrame->width;
    D.Height = pFrame->height;
    D.PixelFormat = pFrame->format;
    D.DisplayWidth = D.Width;
    D.DisplayHeight = D.Height;
    D.SAR = {pFrame->sample_aspect_ratio.num, pFrame->sample_aspect_ratio.den};
    D.AlphaData = nullptr;
    D.AlphaSize = 0;
    D.Stretch = CalculateStretchDivisor(D.SAR, D.DisplayWidth, D.DisplayHeight);
    if (D.Stretch.X > 0)
        D.DisplayWidth = static_cast<int32_t>(std::nearbyint(D.DisplayWidth / D.Stretch.X));
    if (D.Stretch.Y > 0)
        D.DisplayHeight = static_cast<int32_t>(std::nearbyint(D.DisplayHeight / D.Stretch.Y));
    D.pts = pFrame->pts != AV_NOPTS_VALUE ? pFrame->pts : pFrame->best_effort_timestamp;
    D.pkt_duration = pFrame->pkt_duration;
    if (pFrameA && pFrameA->data[0]) {
        // The separate alpha picture becomes the fourth plane.
        D.Pict.data[3] = pFrameA->data[0];
        D.Pict.linesize[3] = pFrameA->linesize[0];
        // The format must name the fourth plane or the scaler would ignore it; this presumes a
        // main picture in planar 4:2:0.
        D.PixelFormat = AV_PIX_FMT_YUVA420P;
    }
}

void TktFFmpegFrameVideo::CreateTexture(const std::shared_ptr<IktContext>& Context, TktFPVRDecodeData& D,
                                        std::shared_ptr<IktTexture>& Texture) {
    std::shared_ptr<IktTexture> Tex;
    if (Context && D.DisplayWidth > 0 && D.DisplayHeight > 0)
        Tex = Context->GetTextureFromBuffer(
            static_cast<uint32_t>(D.DisplayWidth), static_cast<uint32_t>(D.DisplayHeight),
            {TktResourceType::rtTexture, TktResourceType::rtLockable}, FTextureList);
    if (!Tex) {
        Texture = nullptr;
        // Set here too, or a thread in WaitForFrameEvent would sit out its time-out for a texture
        // that is not coming.
        FFrameEvent->SetEvent();
        return;
    }
    bool HasPicture = D.Pict.linesize[0] != 0 && D.Width > 0 && D.Height > 0;
    const int32_t DstFormat = AVPixelFormatOfTexture(Tex->PixelFormat());
    if (HasPicture) {
        // sws_getCachedContext returns the same context while sizes and formats stay the same,
        // otherwise it frees the old one. Its result must therefore replace FSwsCtx even when it
        // is null.
        FSwsCtx = sws_getCachedContext(FSwsCtx, D.Width, D.Height, static_cast<AVPixelFormat>(D.PixelFormat),
                                       D.DisplayWidth, D.DisplayHeight, static_cast<AVPixelFormat>(DstFormat),
                                       SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
        // A format the scaler refuses shows as a cleared picture.
        HasPicture = FSwsCtx != nullptr;
    }
    if (auto Lock =
            Tex->LockRect(nullptr, {TktTextureLockFlag::tlfDiscard, TktTextureLockFlag::tlfNoSysLock})) {
        if (!HasPicture) {
            TktBitmapData View(*Lock);
            View.Clear(0);
        } else {
            uint8_t* Dst = Lock->Data();
            int32_t Pitch = Lock->Pitch();
            if (D.Flip) {
                // Starts at the last row and walks up: with a pitch of 2560 and 480 rows, the
                // first row goes to byte 2560 * 479 = 1226240 and the next one 2560 bytes before
                // it.
                Dst += static_cast<ptrdiff_t>(Pitch) * (D.DisplayHeight - 1);
                Pitch = -Pitch;
            }
            uint8_t* DstPlanes[4] = {Dst, nullptr, nullptr, nullptr};
            const int DstStrides[4] = {Pitch, 0, 0, 0};
            sws_scale(FSwsCtx, D.Pict.data, D.Pict.linesize, 0, D.Height, DstPlanes, DstStrides);
            // Runs after the scaler, which would overwrite the fourth byte. AlphaSize is the bytes
            // per alpha row, the mask has DisplayHeight rows, and sharing Dst and Pitch makes it
            // follow the flip.
            if (D.AlphaData && D.AlphaSize > 0 && Tex->PixelFormat() != TPixelFormat::None) {
                // Never past the row: a device may declare more alpha than pixels.
                const int32_t Count = std::min(D.AlphaSize, D.DisplayWidth);
                const uint8_t* Src = D.AlphaData;
                uint8_t* Row = Dst;
                for (int32_t Y = 0; Y < D.DisplayHeight; ++Y) {
                    for (int32_t X = 0; X < Count; ++X)
                        Row[X * 4 + 3] = Src[X];
                    Src += D.AlphaSize;
                    Row += Pitch;
                }
            }
        }
    }
    // Stored before the event is set, so a woken thread finds the new texture.
    Texture = Tex;
    FFrameEvent->SetEvent();
}

bool TktFFmpegFrameVideo::DecodeVideo(int32_t CodecID, TktFPVRDecodeData& D, const uint8_t* Data,
                                      int32_t Size) {
    if (!Data || Size <= 0)
        return false;
    const TInitContextProps Props = TInitContextProps::Create(D.Width, D.Height, D.PixelFormat);
    // The open codec is replaced when the codec ID or the declared properties change; without a
    // declared size it is kept. New extradata takes effect when a codec is next opened, not
    // before.
    if (!FCodecCtx || FCodecCtx->GetCodecID() != CodecID ||
        (D.Width != 0 && D.Height != 0 && !Props.EqualsContext(FCodecCtx->CodecCtx()))) {
        FCodecCtx.reset();
        FCodecCtx.reset(TktFFmpegStreamCodec::OpenStreamCodec2(CodecID, Props, FExtradata));
        if (!FCodecCtx)
            return false;
        FCodecCtx->AllocFrames();
    }
    // libavcodec may read past the end of its input, so the data is copied in front of zeroed
    // padding.
    FBuffer.assign(static_cast<size_t>(Size) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    std::memcpy(FBuffer.data(), Data, static_cast<size_t>(Size));
    AVPacket* Packet = av_packet_alloc();
    if (!Packet)
        return false;
    Packet->data = FBuffer.data();
    Packet->size = Size;
    Packet->pts = D.pts;
    int32_t Got = 0;
    // A decoder can accept a packet and have no picture yet; that counts as failure and leaves D
    // unchanged.
    const bool Ok = FCodecCtx->DecodePacket(Packet, Got) >= 0 && Got != 0;
    if (Ok)
        UpdateDecodeData(FCodecCtx->pOutFrame, nullptr, D);
    av_packet_free(&Packet);
    return Ok;
}

void TktFFmpegFrameVideo::DecodeFeedBuffer(const uint8_t* Data, int32_t LineSize, int32_t Size,
                                           const std::shared_ptr<IktContext>& Context, TktFPVRDecodeData& D,
                                           std::shared_ptr<IktTexture>& Texture) {
    if (D.UseCurrentPictData) {
        CreateTexture(Context, D, Texture);
        return;
    }
    // Clears pointers from the previous frame. A line size of 0 is what makes CreateTexture clear
    // the texture if no branch below fills the picture.
    D.Pict = TktAVPicture();
    if (Size > 0 && Data) {
        if (D.ColorSpace == TktColorSpace::vfRGBX || D.ColorSpace == TktColorSpace::vfARGB ||
            D.ColorSpace == TktColorSpace::vfRGB24)
            D.Flip = !D.DesiredFlip; // these arrive bottom-up
        const int32_t Codec = CodecOfColorSpace(D.ColorSpace);
        if (Codec != AV_CODEC_ID_NONE) {
            // Leaves without CreateTexture, so the frame event is not set either.
            if (!DecodeVideo(Codec, D, Data, Size))
                return;
        } else if (D.Width > 0 && D.Height > 0) {
            const auto Planes = PlanesOf(D.ColorSpace, D.Width, D.Height, std::max(LineSize, 0));
            // If a test fails, the picture stays empty; the last one guards the cast to a 32-bit
            // line size.
            if (!Planes.empty() && PlanesFit(Planes, Size) && Planes[0].LineSize <= INT32_MAX)
                for (size_t I = 0; I < Planes.size(); ++I) {
                    D.Pict.data[I] = const_cast<uint8_t*>(Data) + Planes[I].Offset;
                    D.Pict.linesize[I] = static_cast<int32_t>(Planes[I].LineSize);
                }
        }
    }
    CreateTexture(Context, D, Texture);
}
