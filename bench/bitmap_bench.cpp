// Decoding pictures whose files declare far more than they hold: a GIF screen of 32768 x 32768
// with a 1 x 1 frame off it, and the same screen with one full-width row of frame, against
// giflib's own reading of the file (DGifSlurp, which reads the frame and composes no screen); a
// 16384 x 2048 TIFF of one PackBits strip, scaled to the load limit, its strip decoded once.
#include "graphics/bitmap/KT.BitmapCodecs.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstring>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

int PutGif(GifFileType* Gif, const GifByteType* Data, int Count) {
    auto* Out = static_cast<TBytes*>(Gif->UserData);
    Out->insert(Out->end(), Data, Data + Count);
    return Count;
}

// A screen of Side x Side with a frame of Width x 1 at (Left, Top).
TBytes ScreenGif(int Side, int Left, int Top, int Width) {
    GifColorType Colours[2] = {{0, 0, 0}, {255, 255, 255}};
    TBytes Out;
    int Error = 0;
    GifFileType* Gif = EGifOpen(&Out, PutGif, &Error);
    ColorMapObject* Map = GifMakeMapObject(2, Colours);
    EGifPutScreenDesc(Gif, Side, Side, 1, 0, Map);
    EGifPutImageDesc(Gif, Left, Top, Width, 1, false, nullptr);
    std::vector<GifByteType> Line(static_cast<size_t>(Width), 1);
    EGifPutLine(Gif, Line.data(), Width);
    GifFreeMapObject(Map);
    EGifCloseFile(Gif, &Error);
    return Out;
}

struct TReader {
    const TBytes& Bytes;
    size_t Position = 0;
};

int ReadGif(GifFileType* Gif, GifByteType* Buffer, int Count) {
    auto* R = static_cast<TReader*>(Gif->UserData);
    const size_t N = std::min(static_cast<size_t>(Count), R->Bytes.size() - R->Position);
    std::memcpy(Buffer, R->Bytes.data() + R->Position, N);
    R->Position += N;
    return static_cast<int>(N);
}

void DecodeGif(benchmark::State& State, const TBytes& Bytes) {
    for (auto _ : State) {
        TBitmapSurface Surface;
        benchmark::DoNotOptimize(KTBitmapCodecs::DecodeGIF(Bytes, Surface));
    }
}

void SlurpGif(benchmark::State& State, const TBytes& Bytes) {
    for (auto _ : State) {
        TReader Reader{Bytes};
        int Error = 0;
        GifFileType* Gif = DGifOpen(&Reader, ReadGif, &Error);
        benchmark::DoNotOptimize(DGifSlurp(Gif));
        DGifCloseFile(Gif, &Error);
    }
}

void BM_GifFrameOffAHugeScreen_Decode(benchmark::State& State) {
    DecodeGif(State, ScreenGif(32768, 32767, 32767, 1));
}
BENCHMARK(BM_GifFrameOffAHugeScreen_Decode)->Unit(benchmark::kMillisecond);

void BM_GifFrameOffAHugeScreen_Slurp(benchmark::State& State) {
    SlurpGif(State, ScreenGif(32768, 32767, 32767, 1));
}
BENCHMARK(BM_GifFrameOffAHugeScreen_Slurp)->Unit(benchmark::kMillisecond);

void BM_GifOneRowOfAHugeScreen_Decode(benchmark::State& State) {
    DecodeGif(State, ScreenGif(32768, 0, 16384, 32768));
}
BENCHMARK(BM_GifOneRowOfAHugeScreen_Decode)->Unit(benchmark::kMillisecond);

void BM_GifOneRowOfAHugeScreen_Slurp(benchmark::State& State) {
    SlurpGif(State, ScreenGif(32768, 0, 16384, 32768));
}
BENCHMARK(BM_GifOneRowOfAHugeScreen_Slurp)->Unit(benchmark::kMillisecond);

// A little-endian TIFF of one 8-bit grey PackBits strip of Width x Height, every byte 0x40.
TBytes PackedTiff(uint32_t Width, uint32_t Height) {
    TBytes Strip;
    for (uint32_t I = 0; I < Width / 128 * Height; ++I)
        Strip.insert(Strip.end(), {0x81, 0x40});
    const std::pair<uint16_t, uint32_t> Entries[] = {
        {256, Width}, {257, Height}, {258, 8},
        {259, 32773}, {262, 1},      {273, 122},
        {277, 1},     {278, Height}, {279, static_cast<uint32_t>(Strip.size())}};
    TBytes Out = {'I', 'I', 42, 0, 8, 0, 0, 0, std::size(Entries), 0};
    const auto Put = [&Out](uint32_t Value, int Bytes) {
        for (int I = 0; I < Bytes; ++I)
            Out.push_back(static_cast<uint8_t>(Value >> (8 * I)));
    };
    for (const auto& [Tag, Value] : Entries) {
        Put(Tag, 2);
        Put(Tag == 258 || Tag == 259 || Tag == 262 || Tag == 277 ? 3 : 4, 2);
        Put(1, 4);
        Put(Value, 4);
    }
    Put(0, 4);
    Out.insert(Out.end(), Strip.begin(), Strip.end());
    return Out;
}

void BM_TiffOneTallStripScaled(benchmark::State& State) {
    const TBytes Bytes = PackedTiff(16384, 2048);
    for (auto _ : State) {
        TBitmapSurface Surface;
        benchmark::DoNotOptimize(KTBitmapCodecs::DecodeTIFF(Bytes, Surface));
    }
}
BENCHMARK(BM_TiffOneTallStripScaled)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
