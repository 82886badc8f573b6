// Conversion of a decoded 1080p YUV 4:2:0 frame into a premultiplied-free BGRA bitmap through
// FrameToBitmap, against raw sws_scale with one reused context into a preallocated buffer.
#include "graphics/media/KT.MediaFrames.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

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

} // namespace

BENCHMARK_MAIN();
