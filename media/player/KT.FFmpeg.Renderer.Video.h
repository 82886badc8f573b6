#pragma once
// The media player's video renderer: on its own thread ("FFmpegPlayer.Video") it decodes the
// packets of the video stream (VP8 and VP9 alpha with a second decoder), turns or flips them
// through a filter graph, decides against the player's clock whether each picture is shown, held
// back or dropped, and hands a shown picture's texture (made by the frame builder) to the player.
//
// The video values (size, pixel format, aspect, rotation) are read by other threads under this
// renderer's own value lock.
#include "base/synchronization/KT.CriticalSection.h"
#include "base/threading/KT.Threads.h"
#include "graphics/context/KT.Context.h"
#include "media/player/KT.Devices.Types.h"
#include "media/player/KT.FFmpeg.Decoder.h"
#include "media/player/KT.FFmpeg.Frame.Video.h"
#include "media/player/KT.FFmpeg.Renderer.Base.h"

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct AVFilterGraph;
struct AVFilterContext;

// What the video renderer asks of the player besides the base renderer's questions.
class IktFFmpegVideoRendererHost : public virtual IktFFmpegRendererHost {
public:
    // The player holds pictures back (a queued pause point) while this answers True.
    virtual bool HoldFrame(int64_t T, int64_t D) = 0;
    virtual void FrameUpdated() = 0;
    virtual void ReportPosition(int64_t T) = 0;
    // The player's texture slot, assigned under its lock.
    virtual void SetTexture(std::shared_ptr<IktTexture> Texture) = 0;
    virtual std::shared_ptr<IktContext> Context() = 0;
    virtual bool Flip() = 0;
    virtual bool PersistVideoProperties() = 0;
    virtual bool InProgressSeek() = 0;
    virtual TktFFmpegMediaType MediaType() = 0;
    virtual int64_t Duration() = 0;
};

class TktFFmpegPlayerVideoRenderer : public TktFFmpegPlayerBaseRenderer {
public:
    TktFFmpegPlayerVideoRenderer();
    ~TktFFmpegPlayerVideoRenderer() override;

    // The stream's rotation in degrees, 0 to 359: its "rotate" entry, else its display matrix.
    static int32_t StreamRotation(const AVStream* Stream);
    // The filters between source and sink for a rotation, as (name, arguments).
    static std::vector<std::pair<std::string, std::string>> RotationFilters(int32_t Rotation);

    bool DecodePacket(AVPacket* Packet, bool WantFilter, int32_t& aResult);
    bool DecodePacket(AVPacket* Packet, TktFPVRDecodeData& DecodeData, bool WantFilter);
    TktFPVRDecodeData GetCurrentDecodeData();
    // The decoder's current picture after filtering; nil before the first one.
    AVFrame* CurrentFrame() const { return OutFrame(); }
    // The textures in the frame builder's pool belong to a lost device: drop them. The loop is
    // paused while this runs.
    void DeviceLost();
    void UpdateValues(const TktFPVRDecodeData& DecodeData);
    void SetVideoValues(int32_t W, int32_t H, int32_t PixelFormat, TAVRational SAR, TPointF Stretch);

    bool NativeAlpha();
    // Pictures dropped because the next one was already due when they came.
    int64_t LatePictures() const noexcept { return FLatePictures.load(); }
    int32_t Rotation();
    int32_t Width();
    int32_t Height();
    TPoint Size();
    TAVRational SampleAspectRatio();
    TPointF Stretch();
    bool StraightAlphaType() const noexcept { return FStraightAlphaType.load(); }
    bool Interlaced() const noexcept { return FInterlaced; }
    bool HasFilterGraph() const noexcept { return FFilterGraph != nullptr; }
    bool FilterDisabled() const noexcept { return FFilterDisabled; }
    bool HasAlphaCodec() const noexcept { return FAlphaCodecCtx != nullptr; }

protected:
    bool DoInitBasicInfo() override;
    void DoDeInitBasicInfo() override;
    void DoDeInitReader() override;
    bool DoInitRenderer() override;
    void DoDeInitRenderer() override;
    void DoAllocFrames() override;
    void DoFreeFrames() override;
    void StartLoop() override;
    void PauseLoop() override;
    std::shared_ptr<IktEventObj> GetAbortEvent() override;
    void PrepareSeek() override;
    bool ProcessPacket(AVPacket* Packet, int32_t& Result, bool NotForced, bool InSeekTarget,
                       bool WantFrame) override;
    void InvalidateLastFrame() override { FLastFrameValid = false; }
    void RenderLastFrame() override;
    bool RenderPreLoadedFrame() override;
    bool RenderHeldFrame() override;
    void FlushBuffers() override;

private:
    IktFFmpegVideoRendererHost* VideoHost() const;
    bool BuildFilterGraph(int32_t PixelFormat);
    void FreeFilterGraph();
    void DisableFilter();
    bool FilterFrame(AVFrame*& Frame, AVFrame* FilterOut, bool AllowRebuild);
    bool DrainFilter(AVFrame*& Frame, AVFrame* FilterOut);
    int32_t DecodeVideoPacket(const AVPacket* Packet, int32_t& Got);
    bool RenderFrame(AVFrame* pFrame, AVFrame* pFrameA, bool Timed, bool Seeking, bool WantFrame,
                     bool PreLoad);
    std::shared_ptr<IktTexture> CreateFrameTexture(AVFrame* pFrame, AVFrame* pFrameA);
    TktFPVRDecodeData BuildDecodeData(AVFrame* pFrame, AVFrame* pFrameA);
    void HoldBack(AVFrame* pFrame, AVFrame* pFrameA);
    AVFrame* OutFrame() const;
    AVFrame* AlphaOutFrame() const;
    void RenderLoop();

    TktThreadPtr<TktThreadLoopProc> FThread;
    AVFrame* FpFilterFrame = nullptr;
    AVFrame* FpLastFrame = nullptr;
    AVFrame* FpLastFrameA = nullptr;
    // The decoder's current picture after filtering (the filter output or the codec's own).
    AVFrame* FCurrent = nullptr;
    AVFrame* FCurrentA = nullptr;
    std::atomic<bool> FLastFrameValid{false};
    std::unique_ptr<TktFFmpegFrameVideo> FVideoFrameBuilder;
    AVFilterGraph* FFilterGraph = nullptr;
    AVFilterContext* FFilterIn = nullptr;
    AVFilterContext* FFilterOut = nullptr;
    bool FFilterDisabled = false;
    int32_t FFilterPixFmt = -1;
    int32_t FFilterRebuildCount = 0;
    std::unique_ptr<TktFFmpegStreamCodec> FAlphaCodecCtx;
    bool FNativeAlpha = false; // guarded by FValueLock
    int32_t FRotation = 0;     // guarded by FValueLock
    bool FInterlaced = false;
    int32_t FWidth = 0;        // guarded by FValueLock
    int32_t FHeight = 0;       // guarded by FValueLock
    int32_t FPixelFormat = -1; // guarded by FValueLock
    TAVRational FSAR{1, 1};    // guarded by FValueLock
    TPointF FStretch;          // guarded by FValueLock
    std::atomic<bool> FStraightAlphaType{false};
    TktCriticalSection FValueLock;
    TAVRational FTimeBase{0, 1};
    int64_t FLastPTSValue = 0;
    // The time of the last timed picture (render thread only); FFmpeg's no-time value before one.
    int64_t FPrevPictureTime = INT64_MIN;
    std::atomic<int64_t> FLatePictures{0};
};
