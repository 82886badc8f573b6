#include "media/audio/KT.AudioContext.h"

#include "base/core/KT.Log.h"
#include "base/core/KT.Utf8.h"

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace {
// SDL's audio subsystem and its table of open devices are process-wide, and SDL changes them
// without a lock of its own: its subsystem count is a plain counter, and quitting the subsystem
// closes every device still open. Contexts are made on one thread and released on a pool thread,
// so every change goes through this one owner and one lock: a release that ends the subsystem and
// a new context's open come one after the other, never across each other.
class TSDLAudioOwner {
public:
    static bool Acquire() {
        std::lock_guard Guard(Lock());
        if (Users() == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            KTLog::WarningFmt(u"TktAudioOutputSDL.Open", u"no audio output: %s",
                              {KTStr::FromUTF8(SDL_GetError())});
            return false;
        }
        ++Users();
        return true;
    }
    static void Release() {
        std::lock_guard Guard(Lock());
        if (Users() > 0 && --Users() == 0)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    static SDL_AudioDeviceID Open(const SDL_AudioSpec& Want, SDL_AudioSpec& Have) {
        std::lock_guard Guard(Lock());
        const SDL_AudioDeviceID Device = SDL_OpenAudioDevice(nullptr, 0, &Want, &Have, 0);
        if (Device == 0)
            KTLog::WarningFmt(u"TktAudioOutputSDL.InitFormat", u"the audio device did not open: %s",
                              {KTStr::FromUTF8(SDL_GetError())});
        return Device;
    }
    static void Close(SDL_AudioDeviceID Device) {
        std::lock_guard Guard(Lock());
        SDL_CloseAudioDevice(Device);
    }

private:
    static std::mutex& Lock() {
        static std::mutex M;
        return M;
    }
    static int& Users() {
        static int N = 0; // guarded by Lock()
        return N;
    }
};
} // namespace

int32_t VolumeToHundredthsDB(int32_t Volume) noexcept {
    if (Volume <= 0)
        return -10000;
    return static_cast<int32_t>(std::nearbyint((1.0 - Volume / 100.0) * -4000.0));
}

float GainOfHundredthsDB(int32_t Level) noexcept {
    if (Level <= -10000)
        return 0.0f;
    return static_cast<float>(std::pow(10.0, Level / 2000.0));
}

TktAudioContext::TktAudioContext(std::unique_ptr<IktAudioOutput> Output)
    : FAbortEvent(TktEventObj::Create(false)), FOutput(std::move(Output)) {
    if (FOutput && !FOutput->Open())
        FOutput.reset();
}

std::unique_ptr<TktAudioContext> TktAudioContext::CreateSDL() {
    auto Context = std::make_unique<TktAudioContext>(nullptr);
    auto Output = std::make_unique<TktAudioOutputSDL>(*Context);
    if (Output->Open())
        Context->FOutput = std::move(Output);
    return Context;
}

TktAudioContext::~TktAudioContext() {
    FAbortEvent->SetEvent();
    if (FOutput)
        FOutput->SetRunning(false); // returns once the output thread is out of the chunk step
    FOutput.reset();
}

bool TktAudioContext::InitFormat(TktAudioContextFormat& Format) {
    return FOutput && FOutput->InitFormat(Format);
}

void TktAudioContext::SetPlaying(bool Value) {
    // Play and pause come from the renderer's thread, seeks and background tasks: one at a time.
    std::lock_guard Guard(FPlayLock);
    if (FPlaying.load() != Value)
        DoSetPlaying(Value);
}

void TktAudioContext::DoSetPlaying(bool Value) {
    if (!FOutput)
        return;
    FPlaying.store(Value);
    if (Value) {
        FOutput->SetVolume(FVolume.load());
        FAbortEvent->ResetEvent();
        FOutput->SetRunning(true);
    } else {
        FOutput->SetVolume(0);
        FAbortEvent->SetEvent();
        FOutput->SetRunning(false);
    }
    if (auto In = Input())
        In->PlayingChanged(Value);
}

void TktAudioContext::SetVolume(int32_t Value) {
    if (FVolume.load() != Value)
        DoSetVolume(Value);
}

void TktAudioContext::DoSetVolume(int32_t Value) {
    FVolume.store(Value);
    if (FOutput)
        FOutput->SetVolume(Value);
}

std::shared_ptr<IktAudioInput> TktAudioContext::Input() {
    std::lock_guard Guard(FInputLock);
    return FInput;
}

void TktAudioContext::SetInput(std::shared_ptr<IktAudioInput> Value) {
    std::lock_guard Guard(FInputLock);
    FInput = std::move(Value);
}

void TktAudioContext::ChunkStep(TktAudioContextData& Chunk) {
    auto In = Input();
    if (In && Chunk.SampleCapacity() > 0) {
        Chunk.SetRenderedSamples(0);
        uint64_t Stamp = 0;
        In->RenderAudio(Chunk, Stamp);
        // Outputs that allow a refill are asked once more at most: no spinning on an idle input.
        if (Chunk.RenderedSamples() == 0 && FOutput && FOutput->CanRefill() && !FAbortEvent->IsSet())
            In->RenderAudio(Chunk, Stamp);
    } else {
        Chunk.AddSilence2();
        Chunk.SetRenderedSamples(Chunk.SampleCapacity());
    }
}

TktAudioOutputSDL::~TktAudioOutputSDL() {
    if (FDevice)
        TSDLAudioOwner::Close(FDevice);
    if (FSubsystem)
        TSDLAudioOwner::Release();
}

bool TktAudioOutputSDL::Open() {
    if (!FSubsystem)
        FSubsystem = TSDLAudioOwner::Acquire();
    return FSubsystem;
}

bool TktAudioOutputSDL::InitFormat(TktAudioContextFormat& Format) {
    if (!FSubsystem)
        return false;
    switch (Format.Format) {
    case AV_SAMPLE_FMT_U8P:
        Format.Format = AV_SAMPLE_FMT_U8;
        break;
    case AV_SAMPLE_FMT_S16P:
        Format.Format = AV_SAMPLE_FMT_S16;
        break;
    case AV_SAMPLE_FMT_S32P:
    case AV_SAMPLE_FMT_S64:
    case AV_SAMPLE_FMT_S64P:
        Format.Format = AV_SAMPLE_FMT_S32;
        break;
    case AV_SAMPLE_FMT_FLTP:
    case AV_SAMPLE_FMT_DBL:
    case AV_SAMPLE_FMT_DBLP:
        Format.Format = AV_SAMPLE_FMT_FLT;
        break;
    default:
        break;
    }
    SDL_AudioSpec Want{}, Have{};
    switch (Format.Format) {
    case AV_SAMPLE_FMT_U8:
        Want.format = AUDIO_U8;
        break;
    case AV_SAMPLE_FMT_S16:
        Want.format = AUDIO_S16SYS;
        break;
    case AV_SAMPLE_FMT_S32:
        Want.format = AUDIO_S32SYS;
        break;
    case AV_SAMPLE_FMT_FLT:
        Want.format = AUDIO_F32SYS;
        break;
    default:
        return false;
    }
    Want.freq = static_cast<int>(Format.Frequency);
    Want.channels = static_cast<Uint8>(Format.Channels);
    Want.samples = static_cast<Uint16>(Format.FrameSize);
    Want.callback = &TktAudioOutputSDL::Callback;
    Want.userdata = this;
    if (FDevice)
        TSDLAudioOwner::Close(FDevice);
    FDevice = TSDLAudioOwner::Open(Want, Have);
    if (FDevice == 0)
        return false;
    FFormat = Format;
    return true;
}

void TktAudioOutputSDL::SetRunning(bool Running) {
    if (!FDevice)
        return;
    if (!Running) {
        // Locking waits for a running callback to finish: the chunk step is over when this returns.
        SDL_LockAudioDevice(FDevice);
        SDL_PauseAudioDevice(FDevice, 1);
        SDL_UnlockAudioDevice(FDevice);
    } else {
        SDL_PauseAudioDevice(FDevice, 0);
    }
}

void TktAudioOutputSDL::Callback(void* Self, uint8_t* Stream, int Len) {
    auto* Out = static_cast<TktAudioOutputSDL*>(Self);
    TktAudioContextData Chunk(Out->FFormat);
    Chunk.SetRawBuffer(Stream, static_cast<uint32_t>(Len), 0);
    Chunk.AddSilence2();
    Out->FParent.ChunkStep(Chunk);
    const float Gain = Out->FGain.load();
    if (Gain == 1.0f)
        return;
    TktAudioContextData Silent(Out->FFormat);
    std::vector<uint8_t> Zero(static_cast<size_t>(Len));
    Silent.SetRawBuffer(Zero.data(), static_cast<uint32_t>(Len), 0);
    av_samples_set_silence(const_cast<uint8_t**>(Silent.SwrPtr()), 0,
                           static_cast<int>(Silent.SampleCapacity()), static_cast<int>(Out->FFormat.Channels),
                           static_cast<AVSampleFormat>(Out->FFormat.Format));
    // Gain by mixing the chunk onto silence at that volume.
    Silent.MixFrom(&Chunk, 0, 0, Chunk.SampleCapacity(), Gain);
    std::memcpy(Stream, Zero.data(), Zero.size());
}
