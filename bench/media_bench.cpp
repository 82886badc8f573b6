// Conversion of a decoded 1080p YUV 4:2:0 frame into a premultiplied-free BGRA bitmap through
// FrameToBitmap, against raw sws_scale with one reused context into a preallocated buffer.
// Decoding a generated 10 s 1080p30 H.264 clip through the media decoder and stream codec,
// against a raw libavformat/libavcodec loop at the same thread count; and the audio path
// (1024 samples of 44.1 kHz S16 stereo to 48 kHz float stereo) through the resampler against raw
// swr_convert.
// IntoTextures: the same clip played by the player into GL textures of a surfaceless context
// with the player's clock out of the way (paused, one picture asked for as soon as the last one
// is shown), against a raw loop on the same kind of context: libavcodec at the same thread count,
// swscale into BGRA with the same filter, glTexSubImage2D into one texture. Each side makes one
// untimed pass first, the repetitions of the two sides interleave, and the ratio under the table
// compares the least pass of each (both rows also report microseconds per picture).
// AudioPath: a generated 10 s 44.1 kHz stereo AAC file decoded through the media decoder and
// stream codec, each block through the audio renderer's tempo stage at tempo 1.0 and the
// resampler to 48 kHz float stereo, against raw libavformat/libavcodec and swr_convert.
#include "graphics/gl/KT.Context.GL.h"
#include "graphics/gl/KT.GLPlatform.h"
#include "graphics/media/KT.MediaFrames.h"
#include "media/audio/KT.FFmpegswr.h"
#include "media/player/KT.FFmpeg.CodecCtx.h"
#include "media/player/KT.FFmpeg.Decoder.FileStream.h"
#include "media/player/KT.FFmpeg.Player.h"
#include "media/player/KT.FFmpeg.Renderer.Audio.h"
#include "media/player/tests/StillAudio.h"

#include "base/core/KT.Utf8.h"
#include "bench/BenchRatio.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int W = 1920, H = 1080;

struct TYuv {
    std::vector<uint8_t> Y = std::vector<uint8_t>(W * H), U = std::vector<uint8_t>(W * H / 4),
                         V = std::vector<uint8_t>(W * H / 4);
    TYuv() {
        for (size_t I = 0; I < Y.size(); ++I)
            Y[I] = static_cast<uint8_t>(16 + I % 219);
        for (size_t I = 0; I < U.size(); ++I)
            U[I] = static_cast<uint8_t>(I * 7), V[I] = static_cast<uint8_t>(I * 13);
    }
};

void BM_FrameToBitmap(benchmark::State& State) {
    TYuv Yuv;
    TktFrameData Frame;
    Frame.Data[0] = Yuv.Y.data(), Frame.Data[1] = Yuv.U.data(), Frame.Data[2] = Yuv.V.data();
    Frame.LineSize[0] = W, Frame.LineSize[1] = W / 2, Frame.LineSize[2] = W / 2;
    TktBitmap Bitmap;
    for (auto _ : State) {
        FrameToBitmap(Frame, AV_PIX_FMT_YUV420P, Bitmap, W, H, false);
        benchmark::DoNotOptimize(Bitmap.Width());
    }
}
BENCHMARK(BM_FrameToBitmap)->Unit(benchmark::kMillisecond);

void BM_RawSwsScale(benchmark::State& State) {
    TYuv Yuv;
    const uint8_t* Src[4] = {Yuv.Y.data(), Yuv.U.data(), Yuv.V.data(), nullptr};
    const int SrcStride[4] = {W, W / 2, W / 2, 0};
    std::vector<uint8_t> Out(static_cast<size_t>(W) * H * 4);
    uint8_t* Dst[4] = {Out.data(), nullptr, nullptr, nullptr};
    const int DstStride[4] = {W * 4, 0, 0, 0};
    SwsContext* Context = sws_getContext(W, H, AV_PIX_FMT_YUV420P, W, H, AV_PIX_FMT_BGRA, SWS_BICUBLIN,
                                         nullptr, nullptr, nullptr);
    for (auto _ : State) {
        sws_scale(Context, Src, SrcStride, 0, H, Dst, DstStride);
        benchmark::DoNotOptimize(Out.data());
    }
    sws_freeContext(Context);
}
BENCHMARK(BM_RawSwsScale)->Unit(benchmark::kMillisecond);

// The clip, made once per run in the temporary folder.
const std::string& Clip() {
    static const std::string Path = [] {
        const std::string P =
            (std::filesystem::temp_directory_path() / "cr-media-bench-1080p30.mp4").string();
        if (!std::filesystem::exists(P))
            std::system(
                ("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=1920x1080:rate=30:duration=10 "
                 "-c:v libx264 -preset ultrafast -pix_fmt yuv420p '" +
                 P + "'")
                    .c_str());
        return P;
    }();
    return Path;
}

void BM_DecodeThroughCodec(benchmark::State& State) {
    Clip(); // made before the timing
    int64_t Pictures = 0;
    for (auto _ : State) {
        auto D = TktFFmpegFileStreamDecoder::Open(KTStr::FromUTF8(Clip()));
        std::unique_ptr<TktFFmpegStreamCodec> C(
            TktFFmpegStreamCodec::OpenStreamCodec(D->ActiveVideoStream()));
        AVPacket* P = av_packet_alloc();
        int32_t Got = 0;
        while (D->ReadFrame(P) >= 0) {
            C->DecodePacket(P, Got);
            while (Got) {
                ++Pictures;
                C->ReceiveFrame(Got);
            }
            av_packet_unref(P);
        }
        C->DecodePacket(nullptr, Got);
        while (Got) {
            ++Pictures;
            C->ReceiveFrame(Got);
        }
        av_packet_free(&P);
    }
    State.counters["pictures"] = static_cast<double>(Pictures) / static_cast<double>(State.iterations());
}
BENCHMARK(BM_DecodeThroughCodec)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawDecode(benchmark::State& State) {
    Clip();
    int64_t Pictures = 0;
    for (auto _ : State) {
        AVFormatContext* F = nullptr;
        avformat_open_input(&F, Clip().c_str(), nullptr, nullptr);
        avformat_find_stream_info(F, nullptr);
        const int V = av_find_best_stream(F, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const AVCodec* Dec = avcodec_find_decoder(F->streams[V]->codecpar->codec_id);
        AVCodecContext* C = avcodec_alloc_context3(Dec);
        avcodec_parameters_to_context(C, F->streams[V]->codecpar);
        AVDictionary* O = nullptr;
        av_dict_set(&O, "threads", "auto", 0);
        avcodec_open2(C, Dec, &O);
        av_dict_free(&O);
        AVPacket* P = av_packet_alloc();
        AVFrame* Fr = av_frame_alloc();
        while (av_read_frame(F, P) >= 0) {
            if (P->stream_index == V && avcodec_send_packet(C, P) >= 0)
                while (avcodec_receive_frame(C, Fr) == 0)
                    ++Pictures;
            av_packet_unref(P);
        }
        avcodec_send_packet(C, nullptr);
        while (avcodec_receive_frame(C, Fr) == 0)
            ++Pictures;
        av_frame_free(&Fr);
        av_packet_free(&P);
        avcodec_free_context(&C);
        avformat_close_input(&F);
    }
    State.counters["pictures"] = static_cast<double>(Pictures) / static_cast<double>(State.iterations());
}
BENCHMARK(BM_RawDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

// The least of the repetitions: the one least disturbed by other work on the machine.
double Least(const std::vector<double>& Times) {
    return Times.empty() ? 0 : *std::min_element(Times.begin(), Times.end());
}

// One pass over the clip on each side: the pictures shown and the seconds it took.
struct TPass {
    int64_t Pictures = 0;
    double Seconds = 0;
};

std::shared_ptr<TktContextGL> PlayerContext() {
    static const std::shared_ptr<TktContextGL> Context = [] {
        RegisterContextGL();
        auto C = std::dynamic_pointer_cast<TktContextGL>(TktContext::Create());
        C->SetPacing(false);
        return C && C->InitContext(nullptr) ? C : nullptr;
    }();
    return Context;
}

TPass PlayerPass(const std::shared_ptr<TktContextGL>& Context) {
    const auto Start = std::chrono::steady_clock::now();
    TPass Pass;
    TktFFmpegPlayer Player(StillContexts()); // the clip has no sound: no device is needed
    Player.SetContext(Context);
    auto Shown = Player.CreateOnFrameEvent();
    if (!Player.OpenFile(KTStr::FromUTF8(Clip())))
        return Pass;
    Player.Play();
    Player.Pause();
    // One picture at a time, asked for as soon as the last one is shown: no clock paces it.
    while (Player.FrameCounter() < 300) {
        Shown->ResetEvent();
        Player.StepToNextFrame();
        if (!Shown->WaitForSet(5000))
            break; // the "pictures" counter shows a stall
    }
    Pass.Pictures = Player.FrameCounter();
    Player.CloseFile();
    Pass.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    return Pass;
}

// The raw loop's GL texture, made once on the raw side's own current context.
GLuint RawTexture() {
    static const GLuint Texture = [] {
        GLuint T = 0;
        if (!KTGL::MakeCurrent())
            return T;
        glGenTextures(1, &T);
        glBindTexture(GL_TEXTURE_2D, T);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        return T;
    }();
    return Texture;
}

TPass RawPass(GLuint Texture) {
    const auto Start = std::chrono::steady_clock::now();
    TPass Pass;
    KTGL::MakeCurrent();
    std::vector<uint8_t> Bgra(static_cast<size_t>(W) * H * 4);
    uint8_t* Dst[4] = {Bgra.data(), nullptr, nullptr, nullptr};
    const int DstStride[4] = {W * 4, 0, 0, 0};
    AVFormatContext* F = nullptr;
    avformat_open_input(&F, Clip().c_str(), nullptr, nullptr);
    avformat_find_stream_info(F, nullptr);
    const int V = av_find_best_stream(F, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* Dec = avcodec_find_decoder(F->streams[V]->codecpar->codec_id);
    AVCodecContext* C = avcodec_alloc_context3(Dec);
    avcodec_parameters_to_context(C, F->streams[V]->codecpar);
    AVDictionary* O = nullptr;
    av_dict_set(&O, "threads", "auto", 0);
    avcodec_open2(C, Dec, &O);
    av_dict_free(&O);
    SwsContext* Sws = nullptr;
    AVPacket* P = av_packet_alloc();
    AVFrame* Fr = av_frame_alloc();
    auto Upload = [&] {
        Sws = sws_getCachedContext(Sws, Fr->width, Fr->height, static_cast<AVPixelFormat>(Fr->format), W, H,
                                   AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
        sws_scale(Sws, Fr->data, Fr->linesize, 0, Fr->height, Dst, DstStride);
        glBindTexture(GL_TEXTURE_2D, Texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, W, H, GL_BGRA, GL_UNSIGNED_BYTE, Bgra.data());
        ++Pass.Pictures;
    };
    while (av_read_frame(F, P) >= 0) {
        if (P->stream_index == V && avcodec_send_packet(C, P) >= 0)
            while (avcodec_receive_frame(C, Fr) == 0)
                Upload();
        av_packet_unref(P);
    }
    avcodec_send_packet(C, nullptr);
    while (avcodec_receive_frame(C, Fr) == 0)
        Upload();
    glFinish();
    sws_freeContext(Sws);
    av_frame_free(&Fr);
    av_packet_free(&P);
    avcodec_free_context(&C);
    avformat_close_input(&F);
    Pass.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    return Pass;
}

// Both sides alike: one untimed pass first (file cache, decoder threads, textures), then timed
// passes whose time is the iteration's own; the repetitions of the two sides interleave.
template <typename TRun>
void TimePasses(benchmark::State& State, TRun Run) {
    Run();
    int64_t Pictures = 0;
    double Seconds = 0;
    for (auto _ : State) {
        const TPass Pass = Run();
        Pictures += Pass.Pictures;
        Seconds += Pass.Seconds;
        State.SetIterationTime(Pass.Seconds);
    }
    State.counters["pictures"] = static_cast<double>(Pictures) / static_cast<double>(State.iterations());
    State.counters["us_per_picture"] = Pictures ? Seconds * 1e6 / static_cast<double>(Pictures) : 0;
}

void BM_PlayerIntoTextures(benchmark::State& State) {
    Clip();
    const auto Context = PlayerContext();
    if (!Context) {
        State.SkipWithError("no GL 3.3 core context");
        return;
    }
    TimePasses(State, [&] { return PlayerPass(Context); });
}

void BM_RawDecodeScaleUpload(benchmark::State& State) {
    Clip();
    const GLuint Texture = RawTexture();
    if (!Texture) {
        State.SkipWithError("no GL 3.3 core context");
        return;
    }
    TimePasses(State, [&] { return RawPass(Texture); });
}

BENCHMARK(BM_RawDecodeScaleUpload)
    ->Name("IntoTextures/raw")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2)
    ->Repetitions(5)
    ->ComputeStatistics("min", Least);
BENCHMARK(BM_PlayerIntoTextures)
    ->Name("IntoTextures/player")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2)
    ->Repetitions(5)
    ->ComputeStatistics("min", Least);

const std::string& AudioClip() {
    static const std::string Path = [] {
        const std::string P = (std::filesystem::temp_directory_path() / "cr-media-bench-10s.m4a").string();
        if (!std::filesystem::exists(P))
            std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                         "sine=frequency=440:sample_rate=44100:duration=10 -ac 2 -c:a aac '" +
                         P + "'")
                            .c_str());
        return P;
    }();
    return Path;
}

void BM_AudioPath(benchmark::State& State) {
    AudioClip();
    const auto Device = TktAudioContextFormat::Create(AV_SAMPLE_FMT_FLT, 48000, 2);
    int64_t Blocks = 0;
    TktFFmpegPlayerAudioRenderer Renderer; // its tempo stage, without a player: tempo 1.0
    for (auto _ : State) {
        auto D = TktFFmpegFileStreamDecoder::Open(KTStr::FromUTF8(AudioClip()));
        std::unique_ptr<TktFFmpegStreamCodec> C(
            TktFFmpegStreamCodec::OpenStreamCodec(D->ActiveAudioStream()));
        C->AllocFrames();
        TktFFmpegswr Swr(Device);
        AVPacket* P = av_packet_alloc();
        auto Play = [&] {
            const AVFrame* F = C->pOutFrame;
            auto Data = TktAudioContextData::Create(
                TktAudioContextFormat::Create(F->format, static_cast<uint32_t>(F->sample_rate),
                                              static_cast<uint32_t>(F->ch_layout.nb_channels)));
            const int Size = av_samples_get_buffer_size(nullptr, F->ch_layout.nb_channels, F->nb_samples,
                                                        static_cast<AVSampleFormat>(F->format), 1);
            Data->SetFrameBuffer(F->extended_data, static_cast<uint32_t>(std::max(Size, 0)),
                                 static_cast<uint32_t>(F->nb_samples), static_cast<uint32_t>(F->linesize[0]));
            Renderer.ApplyTempo(Data, Data->SampleCapacity());
            benchmark::DoNotOptimize(Swr.ScaleAudio(Data, Data->SampleCapacity()));
            ++Blocks;
        };
        int32_t Got = 0;
        while (D->ReadFrame(P) >= 0) {
            if (P->stream_index == D->ActiveAudioStream()->index) {
                // A block still waiting in the decoder leaves the packet unsent: send it again.
                int32_t R;
                do {
                    R = C->DecodePacket(P, Got);
                    if (Got)
                        Play();
                } while (R == 0 && Got);
            }
            av_packet_unref(P);
        }
        C->DecodePacket(nullptr, Got);
        while (Got) {
            Play();
            C->ReceiveFrame(Got);
        }
        av_packet_free(&P);
    }
    State.counters["blocks"] = static_cast<double>(Blocks) / static_cast<double>(State.iterations());
}
BENCHMARK(BM_AudioPath)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawAudioPath(benchmark::State& State) {
    AudioClip();
    int64_t Blocks = 0;
    for (auto _ : State) {
        AVFormatContext* F = nullptr;
        avformat_open_input(&F, AudioClip().c_str(), nullptr, nullptr);
        avformat_find_stream_info(F, nullptr);
        const int A = av_find_best_stream(F, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        const AVCodec* Dec = avcodec_find_decoder(F->streams[A]->codecpar->codec_id);
        AVCodecContext* C = avcodec_alloc_context3(Dec);
        avcodec_parameters_to_context(C, F->streams[A]->codecpar);
        avcodec_open2(C, Dec, nullptr);
        SwrContext* Swr = nullptr;
        AVChannelLayout Stereo = AV_CHANNEL_LAYOUT_STEREO;
        swr_alloc_set_opts2(&Swr, &Stereo, AV_SAMPLE_FMT_FLT, 48000, &C->ch_layout, C->sample_fmt,
                            C->sample_rate, 0, nullptr);
        swr_init(Swr);
        AVPacket* P = av_packet_alloc();
        AVFrame* Fr = av_frame_alloc();
        auto Convert = [&] {
            // Allocated per block, as a block handed on to the output must own its samples.
            const int N = static_cast<int>(av_rescale_rnd(swr_get_delay(Swr, C->sample_rate) + Fr->nb_samples,
                                                          48000, C->sample_rate, AV_ROUND_UP));
            uint8_t** Out = nullptr;
            int Line = 0;
            av_samples_alloc_array_and_samples(&Out, &Line, 2, N, AV_SAMPLE_FMT_FLT, 1);
            benchmark::DoNotOptimize(
                swr_convert(Swr, Out, N, const_cast<const uint8_t**>(Fr->extended_data), Fr->nb_samples));
            av_freep(&Out[0]);
            av_freep(&Out);
            ++Blocks;
        };
        while (av_read_frame(F, P) >= 0) {
            if (P->stream_index == A && avcodec_send_packet(C, P) >= 0)
                while (avcodec_receive_frame(C, Fr) == 0)
                    Convert();
            av_packet_unref(P);
        }
        avcodec_send_packet(C, nullptr);
        while (avcodec_receive_frame(C, Fr) == 0)
            Convert();
        av_frame_free(&Fr);
        av_packet_free(&P);
        swr_free(&Swr);
        avcodec_free_context(&C);
        avformat_close_input(&F);
    }
    State.counters["blocks"] = static_cast<double>(Blocks) / static_cast<double>(State.iterations());
}
BENCHMARK(BM_RawAudioPath)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScaleAudio(benchmark::State& State) {
    TktFFmpegswr Swr(TktAudioContextFormat::Create(AV_SAMPLE_FMT_FLT, 48000, 2));
    auto In = TktAudioContextData::Create(TktAudioContextFormat::Create(AV_SAMPLE_FMT_S16, 44100, 2));
    In->AllocSamples(1024);
    In->GenerateTestTone(0, 1024);
    for (auto _ : State)
        benchmark::DoNotOptimize(Swr.ScaleAudio(In, 1024));
}
BENCHMARK(BM_ScaleAudio);

void BM_RawSwrConvert(benchmark::State& State) {
    SwrContext* Swr = nullptr;
    AVChannelLayout Stereo = AV_CHANNEL_LAYOUT_STEREO;
    swr_alloc_set_opts2(&Swr, &Stereo, AV_SAMPLE_FMT_FLT, 48000, &Stereo, AV_SAMPLE_FMT_S16, 44100, 0,
                        nullptr);
    swr_init(Swr);
    std::vector<int16_t> In(2048);
    for (auto _ : State) {
        // Allocated per block, as a block handed on to the output must own its samples.
        const int N =
            static_cast<int>(av_rescale_rnd(swr_get_delay(Swr, 44100) + 1024, 48000, 44100, AV_ROUND_UP));
        uint8_t** Out = nullptr;
        int Line = 0;
        av_samples_alloc_array_and_samples(&Out, &Line, 2, N, AV_SAMPLE_FMT_FLT, 1);
        const uint8_t* Src[1] = {reinterpret_cast<const uint8_t*>(In.data())};
        benchmark::DoNotOptimize(swr_convert(Swr, Out, N, Src, 1024));
        av_freep(&Out[0]);
        av_freep(&Out);
    }
    swr_free(&Swr);
}
BENCHMARK(BM_RawSwrConvert);

} // namespace

int main(int argc, char** argv) {
    TRatioReporter Reporter("raw", "Time relative to the raw loop (least of the repetitions):", true);
    return RunInterleaved(argc, argv, Reporter);
}
