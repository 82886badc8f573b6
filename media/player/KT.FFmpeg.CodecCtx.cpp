/*
 * Opens an FFmpeg decoder, in hardware where a device can be had, and delivers its pictures in
 * system memory. An open stores its parameters, tries with a hardware device and, if that fails,
 * once more without, then sets up the frames. Decoding receives into pInFrame and publishes
 * through pOutFrame. Switching hardware or setting a decoder option can run the same open again,
 * after which context and frame pointers taken earlier are no longer valid.
 */
#include "media/player/KT.FFmpeg.CodecCtx.h"

#include "base/core/KT.Utf8.h"

#include <atomic>
#include <cstring>
#include <string>
#include <sys/stat.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/hwcontext.h>
#include <libavutil/opt.h>
}

namespace {
std::atomic<bool> GHWAccelDisabled{false};

// Adds a slash only where the folder lacks one: /opt/app and /opt/app/ both give
// /opt/app/disable_hwaccel. A directory of that name does not count.
bool FileExistsIn(std::u16string_view Folder, std::string_view Name) {
    if (Folder.empty())
        return false;
    std::string Path = KTStr::ToUTF8(Folder);
    if (Path.front() != '/')
        return false; // a relative folder would resolve against the current one
    if (Path.back() != '/')
        Path += '/';
    Path += Name;
    struct stat St {};
    return ::stat(Path.c_str(), &St) == 0 && S_ISREG(St.st_mode);
}
} // namespace

bool HWAccelMarkerPresent(std::u16string_view ProgramFolder, std::u16string_view SettingsFolder) {
    return FileExistsIn(ProgramFolder, "disable_hwaccel") || FileExistsIn(SettingsFolder, "disable_hwaccel");
}

void TInitContextProps::CopyToContext(AVCodecContext* Ctx) const {
    Ctx->width = Width;
    Ctx->height = Height;
    if (PixelFormat != -1)
        Ctx->pix_fmt = static_cast<AVPixelFormat>(PixelFormat);
}

// A given pixel format is compared only without a hardware device, because with one the context's
// pix_fmt may name a hardware surface format instead.
bool TInitContextProps::EqualsContext(const AVCodecContext* Ctx) const {
    return Width == Ctx->width && Height == Ctx->height &&
           (PixelFormat == -1 || Ctx->hw_device_ctx != nullptr || PixelFormat == Ctx->pix_fmt);
}

void TktFFmpegStreamCodec::SetHWAccelDisabled(bool Value) noexcept {
    GHWAccelDisabled.store(Value);
}

bool TktFFmpegStreamCodec::HWAccelDisabled() noexcept {
    return GHWAccelDisabled.load();
}

TktFFmpegStreamCodec::~TktFFmpegStreamCodec() {
    CloseCodec();
}

// The caller owns the codec and deletes it. The stream's parameters have to stay alive as well,
// since the codec keeps the pointer for later opens.
TktFFmpegStreamCodec* TktFFmpegStreamCodec::OpenStreamCodec(const AVStream* Stream) {
    if (!Stream || !Stream->codecpar)
        return nullptr;
    auto* Codec = new TktFFmpegStreamCodec();
    if (!Codec->OpenCodec(Stream->codecpar->codec_id, Stream->codecpar, TInitContextProps::Empty(), {},
                          true)) {
        delete Codec;
        return nullptr;
    }
    return Codec;
}

TktFFmpegStreamCodec* TktFFmpegStreamCodec::OpenStreamCodec2(int32_t CodecID, TInitContextProps InitContext,
                                                             std::vector<uint8_t> Extradata) {
    auto* Codec = new TktFFmpegStreamCodec();
    if (!Codec->OpenCodec(CodecID, nullptr, InitContext, std::move(Extradata), true)) {
        delete Codec;
        return nullptr;
    }
    return Codec;
}

// Compares with what the last open asked for, not with what it got. Switching off opens again only
// while FhwFormat shows hardware in use; otherwise the answer is true with nothing changed.
bool TktFFmpegStreamCodec::Reopen(bool AllowHW) {
    if (AllowHW != FOpenAllowHW && (AllowHW || FhwFormat != -1))
        return OpenCodec(FOpenCodecID, FOpenStreamCodec, FOpenInitContext, FOpenExtradata, AllowHW);
    return true;
}

// The option is stored first, so it stays for later opens even when this one fails.
bool TktFFmpegStreamCodec::SetDecoderOption(const std::string& Name, const std::string& Value) {
    FDecoderOptions[Name] = Value;
    // Decoders read their options when they open: open again with it.
    return OpenCodec(FOpenCodecID, FOpenStreamCodec, FOpenInitContext, FOpenExtradata, FOpenAllowHW);
}

// Steps shared by the hardware and the software attempt: a fresh context with the stream's
// parameters or the given geometry, and the extradata.
bool TktFFmpegStreamCodec::PrepareContext(const AVCodec* Decoder) {
    FCodecCtx = avcodec_alloc_context3(Decoder);
    if (!FCodecCtx)
        return false;
    if (FOpenStreamCodec && avcodec_parameters_to_context(FCodecCtx, FOpenStreamCodec) != 0)
        return false;
    return true;
}

// Takes the geometry and extradata by value because Reopen and SetDecoderOption pass the very
// members that are overwritten here.
bool TktFFmpegStreamCodec::OpenCodec(int32_t CodecID, const AVCodecParameters* CodecPar,
                                     TInitContextProps InitContext, std::vector<uint8_t> Extradata,
                                     bool AllowHW) {
    CloseCodec();
    FOpenAllowHW = AllowHW;
    FOpenCodecID = CodecID;
    FOpenStreamCodec = CodecPar;
    FOpenInitContext = InitContext;
    FOpenExtradata = std::move(Extradata);

    const AVCodec* Decoder = avcodec_find_decoder(static_cast<AVCodecID>(CodecID));
    if (!Decoder)
        return false;
    auto Finish = [&](bool WithHW) -> bool {
        if (!PrepareContext(Decoder))
            return false;
        if (WithHW)
            InitHWDevice(Decoder);
        if (!CodecPar && !FOpenInitContext.IsEmpty())
            FOpenInitContext.CopyToContext(FCodecCtx);
        const size_t N = FOpenExtradata.size();
        // Extradata that came with the stream's parameters wins. The buffer is from av_mallocz
        // because the context frees it with FFmpeg's allocator, and the zeroed padding covers
        // readers that run past the last byte.
        if (N > 0 && !FCodecCtx->extradata) {
            FCodecCtx->extradata = static_cast<uint8_t*>(av_mallocz(N + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!FCodecCtx->extradata)
                return false;
            std::memcpy(FCodecCtx->extradata, FOpenExtradata.data(), N);
            FCodecCtx->extradata_size = static_cast<int>(N);
        }
        AVDictionary* Options = nullptr;
        av_dict_set(&Options, "threads", "auto", 0);
        av_dict_set(&Options, "refcounted_frames", "1", 0);
        // Set last, so a stored option replaces a default of the same name.
        for (const auto& [Name, Value] : FDecoderOptions)
            av_dict_set(&Options, Name.c_str(), Value.c_str(), 0);
        const int R = avcodec_open2(FCodecCtx, Decoder, &Options);
        av_dict_free(&Options);
        return R >= 0;
    };
    const bool TryHW =
        AllowHW && !HWAccelDisabled() && CodecID != AV_CODEC_ID_VP8 && CodecID != AV_CODEC_ID_VP9;
    bool Opened = Finish(TryHW);
    // FhwCtx is set only when a device was created. Without one the failed attempt was already in
    // software, and repeating it would change nothing.
    if (!Opened && FhwCtx) {
        CloseCodec();
        FhwFormat = -1;
        Opened = Finish(false);
    }
    if (!Opened) {
        CloseCodec();
        return false;
    }
    // GetHWFormat cleared the format during the open: both references to the device go, so
    // UsesHardware answers false.
    if (FhwCtx && FhwFormat == -1) {
        av_buffer_unref(&FCodecCtx->hw_device_ctx);
        av_buffer_unref(&FhwCtx);
    }
    AllocFrames();
    return true;
}

void TktFFmpegStreamCodec::InitHWDevice(const AVCodec* Decoder) {
    for (AVHWDeviceType Type : {AV_HWDEVICE_TYPE_VAAPI, AV_HWDEVICE_TYPE_VDPAU}) {
        const AVCodecHWConfig* Config = nullptr;
        for (int i = 0; (Config = avcodec_get_hw_config(Decoder, i)); ++i)
            if ((Config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX) && Config->device_type == Type)
                break;
        if (!Config)
            continue;
        AVBufferRef* Device = nullptr;
        if (av_hwdevice_ctx_create(&Device, Type, nullptr, nullptr, 0) < 0)
            continue;
        FhwCtx = Device;
        FhwFormat = Config->pix_fmt;
        FCodecCtx->opaque = this;
        FCodecCtx->get_format = [](AVCodecContext* Ctx, const AVPixelFormat* Formats) {
            return static_cast<AVPixelFormat>(GetHWFormat(Ctx, reinterpret_cast<const int*>(Formats)));
        };
        // The context gets a reference of its own, which avcodec_free_context drops; CloseCodec
        // drops the one in FhwCtx.
        FCodecCtx->hw_device_ctx = av_buffer_ref(Device);
        return;
    }
}

int TktFFmpegStreamCodec::GetHWFormat(AVCodecContext* Ctx, const int* Formats) {
    auto* Self = static_cast<TktFFmpegStreamCodec*>(Ctx->opaque);
    for (const int* F = Formats; *F != -1; ++F)
        if (*F == Self->FhwFormat)
            return *F;
    // The hardware format is not on offer for this stream; -1 makes TakeReceived pass pictures on
    // without a copy.
    Self->FhwFormat = -1;
    return Formats[0];
}

void TktFFmpegStreamCodec::AllocFrames() {
    if (!Frame)
        Frame = av_frame_alloc();
    // Hardware decoding needs two frames: hwFrame receives the surface, and Frame takes the copy
    // in system memory.
    if (FhwFormat != -1) {
        if (!hwFrame)
            hwFrame = av_frame_alloc();
        pInFrame = hwFrame;
    } else {
        pInFrame = Frame;
    }
    pOutFrame = pInFrame;
}

void TktFFmpegStreamCodec::FreeFrames() {
    av_frame_free(&Frame);
    av_frame_free(&hwFrame);
    pInFrame = nullptr;
    pOutFrame = nullptr;
}

// Asks for a waiting picture before sending. A 700-byte packet answers 700 once it went in, but 0
// with got_frame 1 when an older picture came out first; the caller then has to pass the same
// packet again. A null packet starts draining the decoder.
int32_t TktFFmpegStreamCodec::DecodePacket(const AVPacket* Packet, int32_t& got_frame) {
    got_frame = 0;
    if (!FCodecCtx || !pInFrame)
        return AVERROR(EINVAL);
    auto Failed = [&](int R) {
        // After a drain has ended, the decoder takes no more packets until it is flushed.
        if (R == AVERROR_EOF)
            avcodec_flush_buffers(FCodecCtx);
        return R;
    };
    int R = avcodec_receive_frame(FCodecCtx, pInFrame);
    if (R == 0) {
        got_frame = 1; // a picture was still waiting: the packet stays unsent
        TakeReceived(got_frame);
        return 0;
    }
    if (R != AVERROR(EAGAIN))
        return Failed(R);
    R = avcodec_send_packet(FCodecCtx, Packet);
    if (R < 0 && R != AVERROR(EAGAIN))
        return Failed(R);
    R = avcodec_receive_frame(FCodecCtx, pInFrame);
    if (R < 0 && R != AVERROR(EAGAIN))
        return Failed(R);
    got_frame = R == 0 ? 1 : 0;
    TakeReceived(got_frame);
    return Packet ? Packet->size : 0;
}

void TktFFmpegStreamCodec::TakeReceived(int32_t& got_frame) {
    pOutFrame = pInFrame;
    if (got_frame && FhwFormat != -1 && pInFrame->format == FhwFormat) {
        // The transfer copies pixels only; timestamps and other properties need the second call. A
        // failed transfer drops the picture by clearing got_frame.
        if (av_hwframe_transfer_data(Frame, hwFrame, 0) >= 0)
            av_frame_copy_props(Frame, hwFrame);
        else
            got_frame = 0;
        pOutFrame = Frame;
    }
}

int32_t TktFFmpegStreamCodec::ReceiveFrame(int32_t& got_frame) {
    got_frame = 0;
    if (!FCodecCtx || !pInFrame)
        return AVERROR(EINVAL);
    const int R = avcodec_receive_frame(FCodecCtx, pInFrame);
    if (R == AVERROR_EOF)
        avcodec_flush_buffers(FCodecCtx);
    if (R < 0)
        return R;
    got_frame = 1;
    TakeReceived(got_frame);
    return 0;
}

int32_t TktFFmpegStreamCodec::DecodeSubtitlePacket(const AVPacket* Packet, AVSubtitle* sub,
                                                   int32_t& got_sub) {
    got_sub = 0;
    if (!FCodecCtx)
        return AVERROR(EINVAL);
    int Got = 0;
    const int R = avcodec_decode_subtitle2(FCodecCtx, sub, &Got, const_cast<AVPacket*>(Packet));
    got_sub = Got;
    // An empty packet drains the decoder; once that yields nothing, the end is reported as an
    // error code.
    if (R == 0 && !Got && (!Packet || (!Packet->data && Packet->size == 0)))
        return AVERROR_EOF;
    return R;
}

int32_t TktFFmpegStreamCodec::GetCodecID() const noexcept {
    return FCodecCtx ? FCodecCtx->codec_id : 0;
}

// Can be called repeatedly. The stored open parameters stay, so Reopen and SetDecoderOption still
// have them.
void TktFFmpegStreamCodec::CloseCodec() {
    FreeFrames();
    if (FCodecCtx)
        avcodec_free_context(&FCodecCtx);
    if (FhwCtx)
        av_buffer_unref(&FhwCtx);
    FhwFormat = -1;
}
