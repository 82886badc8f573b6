#pragma once
// One opened media: a decoder and its streams split between the video, audio and sub-picture
// renderers, the measured duration and frame timing, and the clip window (start, end, pause point,
// repeating, clip mode) with the playing range derived from it. The player derives from it and
// adds the clock; the renderers ask it through IktFFmpegVideoRendererHost.
//
// Positions are microseconds. Start, end, pause and hold positions are atomics: the renderer and
// decode threads read them while the owner's thread writes them. Everything else is written only
// while the media is opened, closed or set up, on the owner's thread.
#include "media/player/KT.FFmpeg.Decoder.h"
#include "media/player/KT.FFmpeg.Renderer.Audio.h"
#include "media/player/KT.FFmpeg.Renderer.Subpicture.h"
#include "media/player/KT.FFmpeg.Renderer.Video.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

enum class TktVideoPlayerPlayClipMode : int8_t { Off, On, ABMode };

class TktFFmpegFileHandle : public IktFFmpegVideoRendererHost,
                            public IktFFmpegAudioRendererHost,
                            public IktFFmpegSubpicRendererHost {
public:
    // The audio renderer's output comes from AudioContexts (SDL's default device when nil).
    explicit TktFFmpegFileHandle(TktAudioContextFactory AudioContexts = nullptr);
    ~TktFFmpegFileHandle() override;
    TktFFmpegFileHandle(const TktFFmpegFileHandle&) = delete;
    TktFFmpegFileHandle& operator=(const TktFFmpegFileHandle&) = delete;

    // Makes the handle the renderers' player; the most-derived class calls it once constructed.
    void ConnectRenderers();
    virtual bool OpenFile(std::u16string_view FileName);
    virtual void CloseFile();
    virtual bool AssignStreams();
    void SelectAudioStream();
    void SelectSubTitleStream();
    void ReselectStreams(bool Audio, bool SubTitle);
    bool InitReader();
    bool InitReaderIfNeeded();
    void DeInitReader();
    // The decoder's answer: 0 or more with the packet filled, AVERROR_EOF or -1 at the end.
    int32_t ReadFrame(AVPacket* Packet);
    void WaitForSafeEvent();
    void ResetClip();
    void UpdateTiming();
    // Not clamped: the decoder's first-frame offset is taken off.
    int64_t StreamTimeToPosition(int64_t StreamTime, int32_t TimeBaseNum, int32_t TimeBaseDen);
    int64_t StreamTimeToPosition(int64_t StreamTime, const AVStream* Stream) override;

    // DVD menu input; False without a DVD source.
    bool KeyDown(uint16_t Key, uint32_t Shift);
    bool MouseDown(int32_t Button, uint32_t Shift, TPoint Point, int32_t& Cursor);
    bool MouseMove(uint32_t Shift, TPoint Point, int32_t& Cursor);
    bool MouseUp(int32_t Button, uint32_t Shift, TPoint Point, int32_t& Cursor);
    bool MapToDVDPoint(TPoint& Point);

    // ---- clip window ----
    int64_t StartPos();
    void SetStartPos(int64_t Value);
    int64_t EndPos();
    void SetEndPos(int64_t Value);
    int64_t PausePos() const noexcept { return FPausePos.load(); }
    void SetPausePos(int64_t Value) noexcept { FPausePos.exchange(Value); }
    bool ExchangePausePos(int64_t& Expected, int64_t Value) noexcept {
        return FPausePos.compare_exchange_strong(Expected, Value);
    }
    int64_t HoldPos() const noexcept { return FHoldPos.load(); }
    void SetHoldPos(int64_t Value) noexcept { FHoldPos.exchange(Value); }
    TktVideoPlayerPlayClipMode PlayClipMode() const noexcept { return FPlayClipMode.load(); }
    void SetPlayClipMode(TktVideoPlayerPlayClipMode Value);
    TktVideoPlayerPlayClipMode ActualPlayClipMode() const noexcept { return FActualPlayClipMode.load(); }
    bool Repeating() const noexcept { return FRepeating.load(); }
    void SetRepeating(bool Value);
    int64_t StartPosOffset();
    int64_t ActualStartPos();
    int64_t ActualEndPos() override;
    bool ActualRepeating();
    bool CanPreLoad() override;

    // ---- properties ----
    TktFFmpegMediaType MediaType() override;
    const std::u16string& FileName() const { return FFileName; }
    bool AudioFile() const noexcept { return FAudioFile; }
    int64_t FileDuration() override { return FFileDuration.load(); }
    // A DVD's duration changes with its segments.
    void SetFileDuration(int64_t Value) noexcept { FFileDuration.store(Value); }
    TktFFmpegDecoder* Decoder() const noexcept { return FDecoder.get(); }
    int32_t VideoStreamCount() const;
    int32_t AudioStreamCount() const;
    int32_t VideoStreamType() const { return FVideoRenderer->StreamType(); }
    int32_t AudioStreamType() const { return FAudioRenderer->StreamType(); }
    int32_t AudioStreamProfile() const;
    AVStream* ActiveStream() const;
    TktFFmpegPlayerBaseRenderer* ActiveRenderer() const;
    bool NativeAlpha() { return FVideoRenderer->NativeAlpha(); }
    int32_t Rotation() { return FVideoRenderer->Rotation(); }
    int32_t VideoWidth() override { return FVideoRenderer->Width(); }
    int32_t VideoHeight() override { return FVideoRenderer->Height(); }
    TAVRational VideoSAR() { return FVideoRenderer->SampleAspectRatio(); }
    TPointF VideoStretch() override { return FVideoRenderer->Stretch(); }
    bool PreMultiplied() const override { return !FVideoRenderer->StraightAlphaType(); }
    float FramesPerSec() const noexcept { return FFrameRateValid ? FFrameRate : 60.0f; }
    bool FrameRateValid() const noexcept { return FFrameRateValid; }
    int64_t GOPDelay() const noexcept { return FGOPDelay; }
    int64_t FrameDelay() const noexcept { return FFrameDelay; }
    int64_t FrameDelayM() const noexcept { return FFrameDelayM; }
    bool ReaderInited() const noexcept { return FReaderInited; }
    bool DisableAudio() const noexcept { return FDisableAudio; }
    void SetDisableAudio(bool Value) noexcept { FDisableAudio = Value; }
    std::shared_ptr<IktDVDPlayer> DVDPlayer() const { return FDecoder ? FDecoder->DVDPlayer() : nullptr; }
    std::shared_ptr<IktDVDInfo> DVDInfo() const { return FDecoder ? FDecoder->DVDInfo() : nullptr; }
    std::shared_ptr<IktDVDControl> DVDControl() const { return FDecoder ? FDecoder->DVDControl() : nullptr; }
    std::shared_ptr<IktDVDState> DVDState() const { return FDecoder ? FDecoder->DVDState() : nullptr; }
    // The owner's thread writes them; the decode thread gets a copy with each bookmark.
    TktDVDClipProps& DVDClipProps() noexcept { return FDVDClipProps; }
    TktFFmpegPlayerVideoRenderer* VideoRenderer() const noexcept { return FVideoRenderer.get(); }
    TktFFmpegPlayerAudioRenderer* AudioRenderer() const noexcept { return FAudioRenderer.get(); }
    TktFFmpegPlayerSubpictureRenderer* SubpicRenderer() const noexcept { return FSubpicRenderer.get(); }

    int64_t Duration() override;
    void ReportPosition(int64_t T) override = 0;
    void FrameUpdated() override = 0;
    std::shared_ptr<IktContext> Context() override = 0;
    // The decoder lets the decode thread resynchronise.
    bool AllowResync() override { return FDecoder && FDecoder->AllowResync(); }
    bool PersistVideoProperties() override { return FDecoder && FDecoder->PersistVideoProperties(); }
    bool InProgressSeek() override { return FDecoder && FDecoder->InProgressSeek(); }

protected:
    virtual void ActualPlayClipModeChanged() {}
    virtual void RepeatingChanged() {}

private:
    void UpdateActualPlayClipMode();
    std::array<TktFFmpegPlayerBaseRenderer*, 3> Renderers() const;
    int64_t MeasureStreamDuration(AVStream* Stream, int64_t D, bool WarmUp);
    bool MouseInput(const std::function<bool(IktDVDPlayer&, TPoint)>& Pass, TPoint Point);

    std::u16string FFileName;
    std::unique_ptr<TktFFmpegDecoder> FDecoder;
    bool FAudioFile = false;
    int64_t FGOPDelay = 0;
    int64_t FFrameDelay = 0;
    float FFrameRate = 0;
    int64_t FFrameDelayM = 0;
    bool FFrameRateValid = false;
    bool FReaderInited = false;
    std::unique_ptr<TktFFmpegPlayerVideoRenderer> FVideoRenderer;
    std::unique_ptr<TktFFmpegPlayerAudioRenderer> FAudioRenderer;
    std::unique_ptr<TktFFmpegPlayerSubpictureRenderer> FSubpicRenderer;
    std::atomic<TktVideoPlayerPlayClipMode> FActualPlayClipMode{TktVideoPlayerPlayClipMode::Off};
    std::atomic<TktVideoPlayerPlayClipMode> FPlayClipMode{TktVideoPlayerPlayClipMode::Off};
    std::atomic<int64_t> FStartPos{-1};
    std::atomic<int64_t> FEndPos{-1};
    std::atomic<int64_t> FPausePos{-1};
    std::atomic<int64_t> FHoldPos{-1};
    bool FDisableAudio = false;
    TktDVDClipProps FDVDClipProps;
    std::atomic<int64_t> FFileDuration{0};
    std::atomic<bool> FRepeating{false};
};
