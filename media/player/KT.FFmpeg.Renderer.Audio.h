#pragma once
// The media player's audio renderer: on its own thread ("FFmpegPlayer.Audio") it decodes the
// audio stream, releases each frame when the player's clock reaches it, runs it through the tempo
// and pitch processor when the speed or pitch is not neutral, converts it to the output's format
// and queues it to its audio context (a bounded queue in front of the output device).
//
// Blocks go to the queue a little ahead of their time, so that the output finds the next one
// when it asks. Nothing the renderer does waits on the output without limit: a full queue waits
// for the output at most a second, and an output that took nothing meanwhile loses its oldest
// blocks to the new ones.
#include "base/threading/KT.Threads.h"
#include "media/audio/KT.AudioContext.h"
#include "media/audio/KT.AudioContextQueue.h"
#include "media/audio/KT.FFmpegswr.h"
#include "media/audio/KT.SoundTouch.h"
#include "media/player/KT.FFmpeg.Renderer.Base.h"

#include <functional>
#include <memory>
#include <thread>

// What the audio renderer asks of the player besides the base renderer's questions.
class IktFFmpegAudioRendererHost : public virtual IktFFmpegRendererHost {
public:
    // 0 while the player mutes (for seeking); 0..100 otherwise.
    virtual int32_t ActualVolume() = 0;
    virtual double PlaybackSpeed() = 0;
    virtual double AudioPitch() = 0;
    virtual double SemiToneOffset() = 0;
    virtual void ReportPosition(int64_t T) = 0;
};

using TktAudioContextFactory = std::function<std::unique_ptr<TktAudioContext>()>;

class TktFFmpegPlayerAudioRenderer : public TktFFmpegPlayerBaseRenderer {
public:
    // The default output is SDL's default device.
    explicit TktFFmpegPlayerAudioRenderer(TktAudioContextFactory ContextFactory = nullptr);
    ~TktFFmpegPlayerAudioRenderer() override;

    bool AudioValid() const noexcept { return FAudioValid.load(); }
    const TktAudioContextFormat& Format() const noexcept { return FFormat; }
    TktAudioContext* Context() const noexcept { return FContext.get(); }
    TktAudioContextQueue* ContextQueue() const noexcept { return FQueue.get(); }
    // Len and aResult: the codec's report (the packet's size when sent, 0 for a picture that was
    // waiting, or a negative FFmpeg code); True when a frame came out.
    bool DecodePacket(AVPacket* Packet, int32_t& Len, int32_t& aResult);
    int64_t GetCurrentPTS() const;
    int64_t GetCurrentPKTDuration() const;
    // Exposed for tests of the tempo stage: the block after tempo processing (Data unchanged
    // when the speed and pitch are neutral or the processor still collects input).
    int32_t ApplyTempo(IktAudioContextData& Data, uint32_t SrcSamples);

protected:
    bool DoInitRenderer() override;
    void DoDeInitRenderer() override;
    void StartLoop() override;
    void PauseLoop() override;
    std::shared_ptr<IktEventObj> GetAbortEvent() override;
    void FlushBuffers() override;
    bool ProcessPacket(AVPacket* Packet, int32_t& Result, bool NotForced, bool InSeekTarget,
                       bool WantFrame) override;

private:
    IktFFmpegAudioRendererHost* AudioHost() const;
    bool InitAudio();
    bool OpenOutput();
    void ReleaseContext();
    void FreeAudio();
    void RenderLoop();
    int32_t RenderFrame(AVFrame* Frame, bool NotForced, bool InSeekTarget, bool WantFrame);
    int32_t PlayFrame(AVFrame* Frame);
    void QueueLastBlock();

    TktAudioContextFactory FContextFactory;
    std::unique_ptr<TktFFmpegswr> FSwrCtxDevice;
    std::unique_ptr<TktFFmpegswr> FSwrCtxSoundTouch;
    IktAudioContextData FLastScaledData;
    std::shared_ptr<TktAudioContext> FContext;
    std::shared_ptr<TktAudioContextQueue> FQueue;
    TktThreadPtr<TktThreadLoopProc> FThread;
    TktAudioContextFormat FFormat;
    int32_t FAudioResult = -1;
    std::atomic<bool> FAudioValid{false};
    std::unique_ptr<TktSoundTouch> FSoundTouch;
    bool FSoundTouchTried = false;
    double FLastPitch = 0;
    double FLastTempo = 0;
    double FLastSemiToneOffset = 0;
    // The renderer thread while it ends the pass: its own end flushes no queued sound.
    std::atomic<std::thread::id> FEndingThread{};
};
