#pragma once
// The audio output: an output device pulls one chunk at a time on its own thread, the context's
// input fills it (silence without one). The output here is SDL2's audio device; its volume is the
// output's level in hundredths of a decibel (0 silent, 100 full), applied as software gain.
#include "base/synchronization/KT.EventObj.h"
#include "media/audio/KT.AudioContext.Data.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class IktAudioInput {
public:
    virtual ~IktAudioInput() = default;
    virtual void RenderAudio(TktAudioContextData& Data, uint64_t& TimeStamp) = 0;
    virtual void PlayingChanged(bool Playing) = 0;
};

class TktAudioContext;

class IktAudioOutput {
public:
    virtual ~IktAudioOutput() = default;
    virtual bool Open() = 0;
    // May change the record (planar formats become interleaved ones).
    virtual bool InitFormat(TktAudioContextFormat& Format) = 0;
    virtual void SetVolume(int32_t Volume) = 0;
    virtual TktAudioContextFormat GetFormat() = 0;
    virtual bool CanRefill() = 0;
    // Starts or stops pulling chunks; the chunk step calls Fill.
    virtual void SetRunning(bool Running) = 0;
};

// Volume 0..100 in hundredths of a decibel: 0 gives -10000, else (1 - v / 100) x -4000 rounded.
int32_t VolumeToHundredthsDB(int32_t Volume) noexcept;
// The linear gain of such a level.
float GainOfHundredthsDB(int32_t Level) noexcept;

class IktAudioContext {
public:
    virtual ~IktAudioContext() = default;
    virtual const std::shared_ptr<IktEventObj>& AbortEvent() const = 0;
    virtual bool Playing() const noexcept = 0;
    virtual void SetPlaying(bool Value) = 0;
    // 0..100.
    virtual int32_t Volume() const noexcept = 0;
    virtual void SetVolume(int32_t Value) = 0;
    // An output exists.
    virtual bool Valid() const noexcept = 0;
    virtual std::shared_ptr<IktAudioInput> Input() = 0;
    virtual void SetInput(std::shared_ptr<IktAudioInput> Value) = 0;
    virtual bool InitFormat(TktAudioContextFormat& Format) = 0;
    void Play() { SetPlaying(true); }
    void Stop() { SetPlaying(false); }
    void Pause() { SetPlaying(false); }
};

class TktAudioContext : public IktAudioContext {
public:
    // Opens the output; without one the context is not Valid and never plays.
    explicit TktAudioContext(std::unique_ptr<IktAudioOutput> Output);
    // A context over SDL2's default output device.
    static std::unique_ptr<TktAudioContext> CreateSDL();
    ~TktAudioContext() override;
    TktAudioContext(const TktAudioContext&) = delete;
    TktAudioContext& operator=(const TktAudioContext&) = delete;

    bool InitFormat(TktAudioContextFormat& Format) override;
    bool Playing() const noexcept override { return FPlaying.load(); }
    void SetPlaying(bool Value) override;
    int32_t Volume() const noexcept override { return FVolume.load(); }
    void SetVolume(int32_t Value) override;
    bool Valid() const noexcept override { return FOutput != nullptr; }
    std::shared_ptr<IktAudioInput> Input() override;
    void SetInput(std::shared_ptr<IktAudioInput> Value) override;
    const std::shared_ptr<IktEventObj>& AbortEvent() const override { return FAbortEvent; }

    // One chunk, on the output's thread: the input renders into Chunk, silence fills the rest.
    void ChunkStep(TktAudioContextData& Chunk);

protected:
    virtual void DoSetPlaying(bool Playing);
    virtual void DoSetVolume(int32_t Volume);

private:
    std::shared_ptr<IktEventObj> FAbortEvent;
    std::atomic<bool> FPlaying{false};
    std::atomic<int32_t> FVolume{100};
    std::unique_ptr<IktAudioOutput> FOutput;
    std::mutex FPlayLock;
    std::mutex FInputLock;
    std::shared_ptr<IktAudioInput> FInput; // guarded by FInputLock
};

// SDL2's default output device; the chunk step runs on SDL's audio thread.
class TktAudioOutputSDL : public IktAudioOutput {
public:
    explicit TktAudioOutputSDL(TktAudioContext& Parent) : FParent(Parent) {}
    ~TktAudioOutputSDL() override;

    bool Open() override;
    bool InitFormat(TktAudioContextFormat& Format) override;
    void SetVolume(int32_t Volume) override { FGain.store(GainOfHundredthsDB(VolumeToHundredthsDB(Volume))); }
    TktAudioContextFormat GetFormat() override { return FFormat; }
    bool CanRefill() override { return false; }
    void SetRunning(bool Running) override;
    float Gain() const noexcept { return FGain.load(); }

private:
    static void Callback(void* Self, uint8_t* Stream, int Len);

    TktAudioContext& FParent;
    TktAudioContextFormat FFormat;
    uint32_t FDevice = 0;
    bool FSubsystem = false;
    std::atomic<float> FGain{1.0f};
};
