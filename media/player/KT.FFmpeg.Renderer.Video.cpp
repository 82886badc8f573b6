/*
 * Decodes the player's video packets, sends turned or interlaced pictures through a libavfilter
 * graph and times each picture against the clock. A packet passes through ProcessPacket,
 * DecodePacket, FilterFrame and RenderFrame; there it becomes a texture for the host, or HoldBack
 * keeps a clone that RenderLastFrame, RenderPreLoadedFrame or RenderHeldFrame can show later.
 * FCurrent points at the decoder's frame or the filter's, and FTimeBase has to match whichever it
 * is. DoInitBasicInfo stores the rotation and interlacing that BuildFilterGraph reads, so it has
 * to run before DoInitRenderer. Size, format and aspect are shared with other threads under
 * FValueLock.
 */
#include "media/player/KT.FFmpeg.Renderer.Video.h"

#include "base/core/KT.HighResTimer.h"
#include "base/settings/KT.BitmapGradient.h"
#include "media/player/KT.FFmpeg.CodecCtx.h"

#include <cmath>
#include <cstdio>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/eval.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/pixdesc.h>
}

namespace {
// Pictures of an interlaced stream that come without a time stamp follow the last by this many
// time-base units.
constexpr int64_t InterlacedPTSStep = 1500;
// In microseconds, used by RenderFrame when neither the packet nor FrameDelay() gives a length;
// 33000 is about 30 pictures a second.
constexpr int64_t DefaultFrameLength = 33000;
// The longest single wait while the host holds a picture, so HoldFrame is asked again about every
// 2 ms.
constexpr int32_t HoldStepMS = 2;

// The bound is strict, so a whole number of degrees matches only itself: 89 against 90 differs by
// exactly 1 and fails.
bool Near(double A, double B) {
    return std::fabs(A - B) < 1;
}

// The result can still be AV_NOPTS_VALUE when the decoder had no estimate either, so callers have
// to test for it.
int64_t FrameTime(const AVFrame* F) {
    return F->pts != AV_NOPTS_VALUE ? F->pts : F->best_effort_timestamp;
}
} // namespace

TktFFmpegPlayerVideoRenderer::TktFFmpegPlayerVideoRenderer() {
    FThread = TktThread::New<TktThreadLoopProc>(true);
    FThread->SetName(u"FFmpegPlayer.Video");
    FThread->SetOnLoop([this] { RenderLoop(); });
}

// Destroy() runs here and not in the base destructor because virtual calls reach this class's
// overrides only while this part of the object exists. The thread is released after it, since
// StartLoop and PauseLoop use FThread.
TktFFmpegPlayerVideoRenderer::~TktFFmpegPlayerVideoRenderer() {
    Destroy();
    FThread.reset();
}

// The host interface derives virtually from the base one, so static_cast cannot make this step.
// The result is null without a player or when the player is no video host, and callers test for
// that.
IktFFmpegVideoRendererHost* TktFFmpegPlayerVideoRenderer::VideoHost() const {
    return dynamic_cast<IktFFmpegVideoRendererHost*>(Player());
}

// ---- stream values ----

int32_t TktFFmpegPlayerVideoRenderer::StreamRotation(const AVStream* Stream) {
    double R = 0;
    const AVDictionaryEntry* Rotate = av_dict_get(Stream->metadata, "rotate", nullptr, 0);
    // A "rotate" entry of "0" counts as no entry, so the display matrix still gets its say.
    if (Rotate && std::string_view(Rotate->value) != "0")
        R = av_strtod(Rotate->value, nullptr);
    else {
        // The matrix is nine 32-bit integers, 36 bytes; shorter side data is ignored. FFmpeg
        // measures its angle counterclockwise, hence the minus sign where it is read.
        size_t Size = 0;
        const uint8_t* Matrix = av_stream_get_side_data(Stream, AV_PKT_DATA_DISPLAYMATRIX, &Size);
        if (Matrix && Size >= 9 * sizeof(int32_t))
            R = -av_display_rotation_get(reinterpret_cast<const int32_t*>(Matrix));
    }
    // A singular matrix gives NaN, and converting that to an integer would be undefined behaviour.
    if (!std::isfinite(R))
        return 0;
    // Takes out whole turns: for -90, floor(-0.25 + 0.0025) is -1, so 360 is added and the result
    // is 270. The 0.0025 is 0.9 of a degree, which lets an angle just under a full turn wrap to 0:
    // 359.6 becomes -0.4 and rounds to 0.
    return static_cast<int32_t>(std::nearbyint(R - std::floor(R / 360 + 0.0025) * 360));
}

std::vector<std::pair<std::string, std::string>>
TktFFmpegPlayerVideoRenderer::RotationFilters(int32_t Rotation) {
    // No rotation gives an empty list, which BuildFilterGraph turns into a source linked straight
    // to the sink.
    if (Rotation == 0)
        return {};
    if (Near(Rotation, 90))
        return {{"transpose", "clock"}};
    if (Near(Rotation, 180))
        return {{"vflip", ""}, {"hflip", ""}};
    if (Near(Rotation, 270))
        return {{"transpose", "cclock"}};
    // The angle in radians with two decimals and a point, whatever the locale.
    const double Radians = Rotation * 3.141592653589793 / 180;
    // Working in whole hundredths keeps printf's floating-point formatting, and with it the
    // locale's decimal sign, out of the text. For 45 degrees, 0.7854 becomes 79 and prints as
    // "0.79".
    const long Hundredths = std::lround(Radians * 100);
    char Text[32];
    std::snprintf(Text, sizeof Text, "%s%ld.%02ld", Hundredths < 0 ? "-" : "", std::labs(Hundredths) / 100,
                  std::labs(Hundredths) % 100);
    return {{"rotate", Text}};
}

bool TktFFmpegPlayerVideoRenderer::DoInitBasicInfo() {
    AVStream* S = Stream();
    const int32_t R = StreamRotation(S);
    const AVCodecParameters* Par = S->codecpar;
    // An unknown field order is treated as progressive, so only a stream that declares its fields
    // gets the interlaced handling.
    FInterlaced = Par->field_order != AV_FIELD_UNKNOWN && Par->field_order != AV_FIELD_PROGRESSIVE;
    FTimeBase = {S->time_base.num, S->time_base.den};
    const TAVRational SAR{Par->sample_aspect_ratio.num, Par->sample_aspect_ratio.den};
    const TPointF St = TktFFmpegFrameVideo::CalculateStretchDivisor(SAR, Par->width, Par->height);
    const TPoint Turned = RotatedSize(R, Par->width, Par->height);
    {
        // The guard ends with this block because Width() and SetVideoValues below take the same
        // lock themselves.
        std::lock_guard Guard(FValueLock);
        FRotation = R;
    }
    IktFFmpegVideoRendererHost* Host = VideoHost();
    // A host that persists the properties keeps the values of the previous stream, but only if
    // there are some: with a width of 0 the new stream's values are stored regardless.
    if (!(Width() != 0 && Host && Host->PersistVideoProperties()))
        SetVideoValues(Turned.X, Turned.Y, Par->format, SAR, St);
    FStraightAlphaType.store(NativeAlpha());
    return true;
}

void TktFFmpegPlayerVideoRenderer::DoDeInitBasicInfo() {
    {
        std::lock_guard Guard(FValueLock);
        FRotation = 0;
    }
    IktFFmpegVideoRendererHost* Host = VideoHost();
    // With persistence on, the old size and format stay readable after the stream closes, and
    // DoInitBasicInfo finds a width other than 0 next time.
    if (!(Host && Host->PersistVideoProperties()))
        SetVideoValues(0, 0, -1, {1, 1}, {0, 0});
    FStraightAlphaType.store(false);
}

void TktFFmpegPlayerVideoRenderer::SetVideoValues(int32_t W, int32_t H, int32_t PixelFormat, TAVRational SAR,
                                                  TPointF St) {
    // All the values change under one lock, so a reader never gets a new width with an old height
    // from Size().
    std::lock_guard Guard(FValueLock);
    FWidth = W;
    FHeight = H;
    FPixelFormat = PixelFormat;
    FSAR = SAR;
    FStretch = St;
    const AVPixFmtDescriptor* Desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(PixelFormat));
    // Formats with two or four components (grey or colour plus alpha) count as having alpha, those
    // with one or three do not. A format FFmpeg does not know, such as the -1 of a closed stream,
    // has no descriptor and gives false.
    FNativeAlpha = Desc && Desc->nb_components % 2 == 0;
}

void TktFFmpegPlayerVideoRenderer::UpdateValues(const TktFPVRDecodeData& D) {
    bool Differs;
    {
        // The comparison has its own short lock scope, since SetVideoValues locks again. Stretch
        // is not compared; it is stored along with a change in one of the others.
        std::lock_guard Guard(FValueLock);
        Differs = D.DisplayWidth != FWidth || D.DisplayHeight != FHeight || D.PixelFormat != FPixelFormat ||
                  D.SAR.num != FSAR.num || D.SAR.den != FSAR.den;
    }
    if (Differs)
        SetVideoValues(D.DisplayWidth, D.DisplayHeight, D.PixelFormat, D.SAR, D.Stretch);
}

// Each getter returns a copy made under the lock. Size reads both sides in one hold of it, so the
// pair belongs together, which separate calls to Width() and Height() do not guarantee.
#define KT_VALUE_GETTER(Type, Name, Expr)                                                                    \
    Type TktFFmpegPlayerVideoRenderer::Name() {                                                              \
        std::lock_guard Guard(FValueLock);                                                                   \
        return Expr;                                                                                         \
    }
KT_VALUE_GETTER(bool, NativeAlpha, FNativeAlpha)
KT_VALUE_GETTER(int32_t, Rotation, FRotation)
KT_VALUE_GETTER(int32_t, Width, FWidth)
KT_VALUE_GETTER(int32_t, Height, FHeight)
KT_VALUE_GETTER(TPoint, Size, (TPoint{FWidth, FHeight}))
KT_VALUE_GETTER(TAVRational, SampleAspectRatio, FSAR)
KT_VALUE_GETTER(TPointF, Stretch, FStretch)
#undef KT_VALUE_GETTER

// ---- levels ----

void TktFFmpegPlayerVideoRenderer::DoDeInitReader() {
    // DecodeVideoPacket opens the alpha decoder again when the next alpha data arrives.
    FAlphaCodecCtx.reset();
}

bool TktFFmpegPlayerVideoRenderer::DoInitRenderer() {
    FFilterDisabled = false;
    FFilterPixFmt = -1;
    FFilterRebuildCount = 0;
    // The result is not checked: without a graph, DecodePacket passes pictures on as they were
    // decoded. The container's pixel format is a first assumption, and FilterFrame rebuilds the
    // graph if the decoder delivers another.
    if (Stream())
        BuildFilterGraph(Stream()->codecpar->format);
    FVideoFrameBuilder = std::make_unique<TktFFmpegFrameVideo>();
    // In milliseconds, matching DefaultFrameLength, so that an untimed first picture has a length
    // to be paced by.
    SetLastFrameDuration(33);
    return true;
}

void TktFFmpegPlayerVideoRenderer::DoDeInitRenderer() {
    {
        std::lock_guard Guard(Lock());
        FreeFilterGraph();
    }
    FVideoFrameBuilder.reset();
}

void TktFFmpegPlayerVideoRenderer::DeviceLost() {
    // Holds the same lock as DoDeInitRenderer does while it frees the graph.
    std::lock_guard Guard(Lock());
    if (FVideoFrameBuilder)
        FVideoFrameBuilder->DeviceLost();
}

void TktFFmpegPlayerVideoRenderer::DoAllocFrames() {
    TktFFmpegPlayerBaseRenderer::DoAllocFrames();
    // Only missing frames are allocated, so calling this again leaks nothing.
    for (AVFrame** F : {&FpFilterFrame, &FpLastFrame, &FpLastFrameA})
        if (!*F)
            *F = av_frame_alloc();
}

void TktFFmpegPlayerVideoRenderer::DoFreeFrames() {
    TktFFmpegPlayerBaseRenderer::DoFreeFrames();
    for (AVFrame** F : {&FpFilterFrame, &FpLastFrame, &FpLastFrameA})
        av_frame_free(F);
    // These two only borrow: they point at the filter frame or at a codec's own frame, so they
    // have to be cleared once the frames are gone.
    FCurrent = FCurrentA = nullptr;
    FLastFrameValid = false;
}

void TktFFmpegPlayerVideoRenderer::StartLoop() {
    if (!CodecCtx())
        return;
    // The abort flag has to be cleared before the thread wakes, or RenderLoop would leave at its
    // first test.
    FThread->SetAbortThread(false);
    FThread->UnPauseThread();
}

void TktFFmpegPlayerVideoRenderer::PauseLoop() {
    if (!CodecCtx())
        return;
    // The flag is set first so that RenderLoop has a reason to end; the wait for it is limited to
    // 1000.
    FThread->SetAbortThread(true);
    FThread->WaitForPause(1000);
}

std::shared_ptr<IktEventObj> TktFFmpegPlayerVideoRenderer::GetAbortEvent() {
    return FThread ? FThread->AbortEvent() : nullptr;
}

void TktFFmpegPlayerVideoRenderer::PrepareSeek() {
    IktFFmpegVideoRendererHost* Host = VideoHost();
    // Software decoding while the user scrubs, hardware again afterwards.
    if (Host && Host->MediaType() == TktFFmpegMediaType::fmtFile && CodecCtx())
        CodecCtx()->Reopen(!Host->InProgressSeek());
}

void TktFFmpegPlayerVideoRenderer::FlushBuffers() {
    TktFFmpegPlayerBaseRenderer::FlushBuffers();
    // The alpha decoder is flushed along with the main one, otherwise alpha from before a seek
    // could be paired with pictures from after it.
    if (FAlphaCodecCtx && FAlphaCodecCtx->CodecCtx())
        avcodec_flush_buffers(FAlphaCodecCtx->CodecCtx());
    FFilterDisabled = false;
    FFilterRebuildCount = 0;
}

// ---- filter graph ----

void TktFFmpegPlayerVideoRenderer::FreeFilterGraph() {
    // The graph owns its filter contexts and frees them, so the source and sink pointers are only
    // cleared. A pixel format of -1 matches no real picture.
    avfilter_graph_free(&FFilterGraph);
    FFilterIn = FFilterOut = nullptr;
    FFilterPixFmt = -1;
}

void TktFFmpegPlayerVideoRenderer::DisableFilter() {
    FFilterDisabled = true;
    FreeFilterGraph();
}

namespace {
// A filter named "crlPlayer_" and its kind, linked into Next, which it then becomes.
bool AddFilter(AVFilterGraph* Graph, const std::string& Kind, const std::string& Args,
               AVFilterContext*& Next) {
    // A context that was created but could not be linked already belongs to the graph, so the
    // caller cleans up by freeing the graph.
    const AVFilter* F = avfilter_get_by_name(Kind.c_str());
    AVFilterContext* Ctx = nullptr;
    const std::string Name = "crlPlayer_" + Kind;
    if (!F ||
        avfilter_graph_create_filter(&Ctx, F, Name.c_str(), Args.empty() ? nullptr : Args.c_str(), nullptr,
                                     Graph) < 0 ||
        avfilter_link(Ctx, 0, Next, 0) < 0)
        return false;
    Next = Ctx;
    return true;
}
} // namespace

bool TktFFmpegPlayerVideoRenderer::BuildFilterGraph(int32_t PixelFormat) {
    FreeFilterGraph();
    const AVStream* S = Stream();
    const int32_t R = Rotation();
    // Upright progressive video needs no graph. An interlaced stream gets one even without
    // rotation.
    if (!S || (R == 0 && !FInterlaced))
        return false;
    const auto Fail = [this] {
        FreeFilterGraph();
        return false;
    };
    FFilterGraph = avfilter_graph_alloc();
    if (!FFilterGraph)
        return false;
    const AVCodecParameters* Par = S->codecpar;
    // An unset aspect such as 0/1 is passed to the source as 1/1, while 4/3 stays 4/3.
    const int SarNum = Par->sample_aspect_ratio.num < 2 ? 1 : Par->sample_aspect_ratio.num;
    const int SarDen = Par->sample_aspect_ratio.den < 2 ? 1 : Par->sample_aspect_ratio.den;
    char Args[256];
    std::snprintf(Args, sizeof Args, "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d",
                  Par->width, Par->height, PixelFormat, S->time_base.num, S->time_base.den, SarNum, SarDen);
    if (avfilter_graph_create_filter(&FFilterIn, avfilter_get_by_name("buffer"), "in", Args, nullptr,
                                     FFilterGraph) < 0 ||
        avfilter_graph_create_filter(&FFilterOut, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                     FFilterGraph) < 0)
        return Fail();
    // Filters are added from the sink backwards: each links into the one nearest the sink so far.
    AVFilterContext* Next = FFilterOut;
    // Walking the list backwards keeps its order in the picture's path: for 180 degrees hflip is
    // linked to the sink, then vflip to hflip, then the source to vflip, giving in, vflip, hflip,
    // out.
    const auto Filters = RotationFilters(R);
    for (auto It = Filters.rbegin(); It != Filters.rend(); ++It)
        if (!AddFilter(FFilterGraph, It->first, It->second, Next))
            return Fail();
    if (avfilter_link(FFilterIn, 0, Next, 0) < 0 || avfilter_graph_config(FFilterGraph, nullptr) < 0)
        return Fail();
    // Recorded only once the graph is configured, so FilterFrame can rely on a matching format to
    // mean a working graph.
    FFilterPixFmt = PixelFormat;
    FFilterRebuildCount = 0;
    return true;
}

// On success Frame is redirected to FilterOut; on failure it still points at the decoder's
// picture, which the caller then uses unfiltered.
bool TktFFmpegPlayerVideoRenderer::FilterFrame(AVFrame*& Frame, AVFrame* FilterOut, bool AllowRebuild) {
    if (FFilterDisabled || !Frame || Frame->format < 0)
        return false;
    // The source was configured for one pixel format, so a change needs a new graph. If that
    // cannot be built, filtering is switched off rather than tried again for every picture.
    if (Frame->format != FFilterPixFmt) {
        bool Built = false;
        if (AllowRebuild && ++FFilterRebuildCount <= 4)
            Built = BuildFilterGraph(Frame->format);
        if (!Built) {
            FFilterDisabled = true;
            return false;
        }
    }
    if (!FFilterIn || !FFilterOut)
        return false;
    av_frame_unref(FilterOut);
    // KEEP_REF leaves the decoder's frame its own reference, so that frame stays usable if the
    // sink has no picture ready.
    if (av_buffersrc_add_frame_flags(FFilterIn, Frame, AV_BUFFERSRC_FLAG_KEEP_REF) < 0 ||
        av_buffersink_get_frame_flags(FFilterOut, FilterOut, 0) < 0)
        return false;
    Frame = FilterOut;
    // A filtered picture's time stamps count in the sink's time base, which can differ from the
    // stream's. RenderFrame converts with FTimeBase, so it has to follow.
    const AVRational TB = av_buffersink_get_time_base(FFilterOut);
    if (TB.den > 0)
        FTimeBase = {TB.num, TB.den};
    return true;
}

// Collects a further picture the graph already holds, without feeding it a new one. FilterOut is
// emptied first, so whatever it held has to be cloned beforehand.
bool TktFFmpegPlayerVideoRenderer::DrainFilter(AVFrame*& Frame, AVFrame* FilterOut) {
    if (!FFilterOut)
        return false;
    av_frame_unref(FilterOut);
    if (av_buffersink_get_frame_flags(FFilterOut, FilterOut, 0) < 0)
        return false;
    Frame = FilterOut;
    const AVRational TB = av_buffersink_get_time_base(FFilterOut);
    if (TB.den > 0)
        FTimeBase = {TB.num, TB.den};
    return true;
}

// ---- decoding ----

int32_t TktFFmpegPlayerVideoRenderer::DecodeVideoPacket(const AVPacket* Packet, int32_t& Got) {
    const int32_t R = CodecCtx()->DecodePacket(Packet, Got);
    const int32_t Codec = StreamType();
    // Only VP8 and VP9 carry alpha as a separate picture. A failure of the main decoder ends here,
    // before the alpha decoder is touched.
    if (R < 0 || (Codec != AV_CODEC_ID_VP8 && Codec != AV_CODEC_ID_VP9))
        return R;
    const uint8_t* AlphaData = nullptr;
    size_t AlphaSize = 0;
    if (Packet) {
        size_t Size = 0;
        const uint8_t* Side = av_packet_get_side_data(Packet, AV_PKT_DATA_MATROSKA_BLOCKADDITIONAL, &Size);
        // Block additional id 1, big-endian in the first 8 bytes, carries the alpha picture.
        if (Side && Size > 8 && AV_RB64(Side) == 1) {
            // The picture follows the 8-byte id: side data of 1200 bytes gives 1192 bytes of
            // alpha.
            AlphaData = Side + 8;
            AlphaSize = Size - 8;
            // Opened at the first alpha data, so streams without any never pay for a second
            // decoder.
            if (!FAlphaCodecCtx) {
                FAlphaCodecCtx.reset(TktFFmpegStreamCodec::OpenStreamCodec(Stream()));
                if (FAlphaCodecCtx)
                    FAlphaCodecCtx->AllocFrames();
            }
        }
    }
    if (FAlphaCodecCtx) {
        AVPacket* A = av_packet_alloc();
        if (A) {
            if (AlphaData) {
                // The data is borrowed from the side data of Packet, which therefore has to
                // outlive this call. A has no buffer reference, so freeing it leaves the bytes
                // alone.
                A->data = const_cast<uint8_t*>(AlphaData);
                A->size = static_cast<int>(AlphaSize);
            }
            // Copies time stamps and other properties but neither data nor size, so the alpha
            // picture carries the same time as its colour picture.
            if (Packet)
                av_packet_copy_props(A, Packet);
            int32_t GotA = 0;
            FAlphaCodecCtx->DecodePacket(Packet || AlphaData ? A : nullptr, GotA);
            av_packet_free(&A);
        }
    }
    // The result is the main decoder's alone: trouble with the alpha does not fail the picture.
    return R;
}

AVFrame* TktFFmpegPlayerVideoRenderer::OutFrame() const {
    return FCurrent;
}

AVFrame* TktFFmpegPlayerVideoRenderer::AlphaOutFrame() const {
    // A frame without data means no alpha picture is at hand, and the colour picture is then drawn
    // without one.
    return FCurrentA && FCurrentA->data[0] ? FCurrentA : nullptr;
}

// Returns true when a picture is ready in FCurrent. A null packet does not reach the decoder; it
// only asks the filter graph for another picture and leaves aResult as it was.
bool TktFFmpegPlayerVideoRenderer::DecodePacket(AVPacket* Packet, bool WantFilter, int32_t& aResult) {
    if (!CodecCtx())
        return false;
    // Starts each call from the stream's time base, because the last filtered picture may have
    // left the sink's here. An unfiltered picture would otherwise be timed in the wrong units.
    if (Stream())
        FTimeBase = {Stream()->time_base.num, Stream()->time_base.den};
    const bool Usable = WantFilter && !FFilterDisabled && FFilterIn && FFilterOut && FpFilterFrame;
    bool Ok;
    if (Packet) {
        int32_t Got = 0;
        aResult = DecodeVideoPacket(Packet, Got);
        Ok = aResult >= 0 && Got != 0;
        FCurrent = CodecCtx()->pOutFrame;
        FCurrentA = FAlphaCodecCtx ? FAlphaCodecCtx->pOutFrame : nullptr;
        if (Ok && Usable) {
            // A picture the graph cannot take passes unfiltered.
            FilterFrame(FCurrent, FpFilterFrame, true);
        }
    } else {
        if (!Usable)
            return false;
        Ok = DrainFilter(FCurrent, FpFilterFrame);
    }
    if (Ok && FCurrent) {
        // After a picture at 3000, one without a stamp gets 4500. Writing it into the frame lets
        // RenderFrame treat the picture as timed.
        if (FInterlaced && FCurrent->pts == AV_NOPTS_VALUE)
            FCurrent->pts = FLastPTSValue + InterlacedPTSStep;
        FLastPTSValue = FCurrent->pts;
    }
    return Ok;
}

bool TktFFmpegPlayerVideoRenderer::DecodePacket(AVPacket* Packet, TktFPVRDecodeData& DecodeData,
                                                bool WantFilter) {
    int32_t R = 0;
    if (!DecodePacket(Packet, WantFilter, R))
        return false;
    DecodeData = GetCurrentDecodeData();
    return true;
}

TktFPVRDecodeData TktFFmpegPlayerVideoRenderer::GetCurrentDecodeData() {
    return BuildDecodeData(OutFrame(), AlphaOutFrame());
}

TktFPVRDecodeData TktFFmpegPlayerVideoRenderer::BuildDecodeData(AVFrame* pFrame, AVFrame* pFrameA) {
    TktFPVRDecodeData D;
    D.Init();
    IktFFmpegVideoRendererHost* Host = VideoHost();
    D.DesiredFlip = Host && Host->Flip();
    D.Flip = D.DesiredFlip;
    if (pFrame)
        TktFFmpegFrameVideo::Create()->UpdateDecodeData(pFrame, pFrameA, D);
    return D;
}

std::shared_ptr<IktTexture> TktFFmpegPlayerVideoRenderer::CreateFrameTexture(AVFrame* pFrame,
                                                                             AVFrame* pFrameA) {
    TktFPVRDecodeData D = BuildDecodeData(pFrame, pFrameA);
    // The shared size and format are updated before the texture is made, so they describe the
    // picture about to be shown.
    UpdateValues(D);
    std::shared_ptr<IktTexture> Texture;
    IktFFmpegVideoRendererHost* Host = VideoHost();
    if (FVideoFrameBuilder)
        FVideoFrameBuilder->CreateTexture(Host ? Host->Context() : nullptr, D, Texture);
    return Texture;
}

void TktFFmpegPlayerVideoRenderer::HoldBack(AVFrame* pFrame, AVFrame* pFrameA) {
    av_frame_free(&FpLastFrame);
    av_frame_free(&FpLastFrameA);
    // A clone shares the picture's buffers by reference, so it survives the decoder and filter
    // reusing their own frames. If cloning fails, nothing counts as held.
    FpLastFrame = av_frame_clone(pFrame);
    FpLastFrameA = pFrameA ? av_frame_clone(pFrameA) : nullptr;
    FLastFrameValid = FpLastFrame != nullptr;
}

bool TktFFmpegPlayerVideoRenderer::ProcessPacket(AVPacket* Packet, int32_t& Result, bool NotForced,
                                                 bool InSeekTarget, bool WantFrame) {
    bool Any = false;
    while (true) {
        // Read once before decoding, so both pictures an interlaced packet may yield in this pass
        // are judged by the same answer.
        const bool PreLoad = WantPreLoad();
        if (!DecodePacket(Packet, true, Result))
            return Any;
        Any = true;
        if (RenderFrame(OutFrame(), AlphaOutFrame(), NotForced, InSeekTarget, WantFrame, PreLoad))
            FLastFrameValid = false;
        else {
            // The picture has to be cloned before the drain below, which empties the filter frame
            // FCurrent may point to.
            HoldBack(OutFrame(), AlphaOutFrame());
            if (FInterlaced) {
                int32_t R = 0;
                if (DecodePacket(nullptr, true, R) &&
                    !RenderFrame(OutFrame(), AlphaOutFrame(), NotForced, InSeekTarget, WantFrame, PreLoad))
                    HoldBack(OutFrame(), AlphaOutFrame());
            }
        }
        // A picture that was still waiting in the decoder leaves the packet unsent: send it now.
        if (!(Packet && Packet->size > 0 && Result == 0))
            return Any;
        // Showing a picture clears the seek target, so later pictures from this packet must not
        // pass as seek pictures. The flag can only turn false here, never true again.
        InSeekTarget = InSeekTarget && this->InSeekTarget();
    }
}

void TktFFmpegPlayerVideoRenderer::RenderLastFrame() {
    if (!FLastFrameValid)
        return;
    // Untimed, so the picture is shown at once whatever the clock says.
    RenderFrame(FpLastFrame, FpLastFrameA && FpLastFrameA->data[0] ? FpLastFrameA : nullptr, false, false,
                false, false);
    FLastFrameValid = false;
}

bool TktFFmpegPlayerVideoRenderer::RenderPreLoadedFrame() {
    if (!FLastFrameValid || !PreLoadCompleted())
        return false;
    // Passed as a seek picture, so RenderFrame shows it without waiting for its time once
    // IsFrameDue accepts it.
    RenderFrame(FpLastFrame, FpLastFrameA && FpLastFrameA->data[0] ? FpLastFrameA : nullptr, true, true,
                false, false);
    SetPreLoadCompleted(false);
    return true;
}

bool TktFFmpegPlayerVideoRenderer::RenderHeldFrame() {
    // A picture that came out of the decoder while the clock stood, a frame or more ahead of it, is
    // kept back unshown: it is the next picture, so a step shows it rather than decoding past it.
    if (!FLastFrameValid || !WantFrameEvent()->IsSet() || InSeekTarget() || WantSeekTarget() ||
        WantPreLoad() || PreLoadCompleted() || IsEOF())
        return false;
    // Cleared before rendering, so the same picture cannot be stepped to twice.
    FLastFrameValid = false;
    return RenderFrame(FpLastFrame, FpLastFrameA && FpLastFrameA->data[0] ? FpLastFrameA : nullptr, true,
                       false, true, false);
}

bool TktFFmpegPlayerVideoRenderer::RenderFrame(AVFrame* pFrame, AVFrame* pFrameA, bool Timed, bool Seeking,
                                               bool WantFrame, bool PreLoad) {
    IktFFmpegVideoRendererHost* Host = VideoHost();
    const int64_t ts = FrameTime(pFrame);
    if (Timed && ts == AV_NOPTS_VALUE) {
        // Untimed pictures are paced by the previous picture's length.
        const int64_t Wait = std::max<int64_t>(LastFrameDuration() - 5, 0);
        // With a last length of 33 the picture waits until 28 have passed since the last one was
        // shown; the abort event ends the wait early.
        while (static_cast<int64_t>(GetHighResTickCount()) - LastRenderTime() < Wait &&
               !AbortEvent()->IsSet())
            std::this_thread::yield();
    }
    // Sampled before any waiting, because playback may stop while this picture is held; the
    // end-of-file test below uses the state from when the picture arrived.
    const bool PlayingWasSet = PlayingEvent()->IsSet();
    const AVRational TB{FTimeBase.num, FTimeBase.den};
    int64_t T = ts == AV_NOPTS_VALUE ? 0 : av_rescale_q(ts, TB, AVRational{1, 1000000});
    if (Host && Stream()) {
        // The player's conversion knows the stream's start; the time base may be the graph's.
        T = ts == AV_NOPTS_VALUE
                ? 0
                : Host->StreamTimeToPosition(av_rescale_q(ts, TB, Stream()->time_base), Stream());
    }
    // A time stamp beyond the stream's duration is treated as lying at its end.
    T = std::min(T, Duration());
    int64_t D = av_rescale_q(pFrame->pkt_duration, TB, AVRational{1, 1000000});
    // A packet without a length falls back first to FrameDelay(), then to the default.
    if (D == 0)
        D = FrameDelay();
    if (D == 0)
        D = DefaultFrameLength;
    // Pictures are timed by their own time stamps: where they come closer together than their
    // packets say (a variable rate under a container's fixed one), the distance from the picture
    // before is their length.
    if (FPrevPictureTime != AV_NOPTS_VALUE && T > FPrevPictureTime && T - FPrevPictureTime < D)
        D = T - FPrevPictureTime;
    // Untimed pictures were given time 0 above, which must not become the base for the next
    // distance. In the step before, a picture at 56000 after one at 40000 with a packet length of
    // 40000 gets 16000, while a jump, a step back or the same time again leaves the length alone.
    if (ts != AV_NOPTS_VALUE)
        FPrevPictureTime = T;

    bool Show = false;
    if (!Timed) {
        // An untimed call bypasses the clock, so a pending loop adjustment is dropped with it.
        SetWantAdjustForLoop(false);
        Show = true;
    } else if (const int64_t Asked = T; !IsFrameDue(T, D, Seeking, WantFrame)) {
        Show = false;
        // Counts a picture only in normal playback and only if its whole span has passed: one at
        // 100000 lasting 40000 is late at clock 145000, but not at 120000. Asked was copied before
        // IsFrameDue received T.
        if (!Seeking && !WantFrame && Asked >= 0 && Asked + D <= ClockPosition())
            FLatePictures.fetch_add(1);
    } else if (PreLoad) {
        // The picture is decoded but not shown; returning false makes ProcessPacket hold it for
        // RenderPreLoadedFrame.
        SetPreLoadCompleted(true);
        Show = false;
    } else {
        // Made before the waits below, so the work of building the texture does not delay the
        // picture once its time has come.
        std::shared_ptr<IktTexture> Texture = CreateFrameTexture(pFrame, pFrameA);
        // The first picture after a loop jump is shown only if it fits the clock. If not, the seek
        // target is cleared so that playback goes on without it.
        if (WantAdjustForLoop()) {
            SetWantAdjustForLoop(false);
            Show = IsFrameInTime(T);
            if (!Show)
                ClearSeekTarget();
        } else if (WantFrame || Seeking)
            Show = true;
        else if (!WaitForFrameTime(T, 0))
            Show = false;
        else {
            bool Hold = Host && Host->HoldFrame(T, D);
            bool Held = false;
            bool Interrupted = false;
            // The loop ends when the host lets the picture go, when playback stops, or when an
            // event other than the timeout arrives. In the last two cases the picture is not
            // shown.
            while (Hold && PlayingEvent()->IsSet()) {
                Held = true;
                if (WaitForEvent(true, HoldStepMS) != WaitTimeout) {
                    Interrupted = true;
                    break;
                }
                Hold = Host->HoldFrame(T, D);
            }
            Show = !Interrupted && !Hold;
            // A seek may have been requested while the picture was held, and showing it then would
            // flash a picture from the old position.
            if (Show && Held && (TktEventObj::IsSet(WantSeekEvent()) || TktEventObj::IsSet(InSeekingEvent())))
                Show = false;
        }
        if (Show && Host && Texture)
            Host->SetTexture(Texture);
    }
    // The untimed path skipped the branch that builds a texture, so it does so here.
    if (Show && !Timed) {
        if (auto Texture = CreateFrameTexture(pFrame, pFrameA); Host && Texture)
            Host->SetTexture(Texture);
    }
    if (Show) {
        if (Seeking && Host && Host->Duration() == SeekTarget() && T + D == SeekTarget() - 1)
            T = ActualEndPos(); // the last picture of a seek to the end stands for the end
        // A single step moves the player's position to the picture shown. This needs T with any
        // end correction already applied.
        if (WantFrame && Primary() && !Seeking && Host)
            Host->ReportPosition(T);
        // The step is done before anyone hears of the picture: a next step asked for on the
        // frame event must not be cleared with this one.
        ClearSeekTarget();
        if (Primary())
            TktEventObj::SetEvent(OnSeekTargetEvent());
        if (Host)
            Host->FrameUpdated();
        // The start point for pacing the next picture if it has no time stamp.
        SetLastRenderTime(GetHighResTickCount());
    }
    // Recorded for dropped and held pictures too, so the last time and length follow the decoder
    // and not the screen.
    SetLastFrameTime(T);
    SetLastFrameDuration(D / 1000);
    const int64_t End = T + D;
    // Also reached by pictures that were not shown, so a dropped last picture still ends playback.
    // A picture drawn while paused does not raise the end.
    if ((End >= ActualEndPos() || End >= Duration()) && PlayingWasSet)
        SetEOF(true);
    return Show;
}

void TktFFmpegPlayerVideoRenderer::RenderLoop() {
    if (!Valid() || !Player() || !SafeEvent())
        return;
    while (!FThread->AbortThread()) {
        // The event is set only while the loop is waiting and reset while messages are processed,
        // so another thread can wait on it for a moment when no picture is being worked on.
        SafeEvent()->SetEvent();
        if (WaitForEvent(false, -1) == 0)
            break;
        SafeEvent()->ResetEvent();
        ProcessMessages(true);
    }
    // Left set on the way out, because a break or an abort must not leave someone waiting for a
    // loop that has ended.
    SafeEvent()->SetEvent();
}
