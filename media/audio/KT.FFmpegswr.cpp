/*
 * Resamples each block through one cached libswresample context: ScaleAudio renews it when needed,
 * asks OutputSamplesFor how much room the result can take, converts, then trims the new block to
 * what came out. The context carries delayed samples from one call to the next, so the blocks of a
 * stream must come in order.
 */
#include "media/audio/KT.FFmpegswr.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

namespace {
AVChannelLayout LayoutOf(const TktAudioContextFormat& F) {
    AVChannelLayout L{};
    // A zero or invalid mask, or one whose channel count differs from Channels, gives way to
    // FFmpeg's default layout for that count.
    if (F.ChannelLayout == 0 || av_channel_layout_from_mask(&L, F.ChannelLayout) < 0 ||
        L.nb_channels != static_cast<int>(F.Channels))
        av_channel_layout_default(&L, static_cast<int>(F.Channels));
    return L;
}
} // namespace

TktFFmpegswr::~TktFFmpegswr() {
    swr_free(&FSwrCtx);
}

int64_t TktFFmpegswr::OutputSamplesFor(uint32_t aSrcSamples) const {
    if (!FSwrCtx || FLastFormat.Frequency == 0)
        return 0;
    // Samples still held in the resampler count too, and rounding up keeps the last fraction: 1024
    // samples from 44100 to 48000 Hz with no delay are 1114.6, so 1115.
    return av_rescale_rnd(swr_get_delay(FSwrCtx, FLastFormat.Frequency) + aSrcSamples, FDstFormat.Frequency,
                          FLastFormat.Frequency, AV_ROUND_UP);
}

IktAudioContextData TktFFmpegswr::ScaleAudio(const IktAudioContextData& aSrcData, uint32_t aSrcSamples) {
    if (!aSrcData)
        return nullptr;
    const TktAudioContextFormat& Src = aSrcData->Format();
    if (!FHaveContext || !(Src == FLastFormat)) {
        swr_free(&FSwrCtx);
        // Set before the attempt, so a failed set-up is not repeated for each block.
        FHaveContext = true;
        FLastFormat = Src;
        AVChannelLayout Out = LayoutOf(FDstFormat), In = LayoutOf(Src);
        const int R = swr_alloc_set_opts2(&FSwrCtx, &Out, static_cast<AVSampleFormat>(FDstFormat.Format),
                                          static_cast<int>(FDstFormat.Frequency), &In,
                                          static_cast<AVSampleFormat>(Src.Format),
                                          static_cast<int>(Src.Frequency), 0, nullptr);
        av_channel_layout_uninit(&Out);
        av_channel_layout_uninit(&In);
        if (R < 0 || swr_init(FSwrCtx) < 0) {
            swr_free(&FSwrCtx);
            return nullptr;
        }
    }
    if (!FSwrCtx)
        return nullptr;
    const int64_t N = OutputSamplesFor(aSrcSamples);
    if (N <= 0 || N > INT32_MAX)
        return nullptr;
    auto Data = TktAudioContextData::Create(FDstFormat);
    if (!Data->AllocSamples(static_cast<uint32_t>(N)))
        return nullptr;
    const int Got =
        swr_convert(FSwrCtx, const_cast<uint8_t**>(Data->SwrPtr()), static_cast<int>(N),
                    const_cast<const uint8_t**>(aSrcData->SwrPtr()), static_cast<int>(aSrcSamples));
    if (Got < 0)
        return nullptr;
    // The resampler may hold samples back, so Got can be below N; size and capacity shrink to the
    // samples really written.
    Data->SetBufferSize(static_cast<uint32_t>(std::max(0, Data->CalculateBufferSize(Got, 1))));
    Data->SetSampleCapacity(static_cast<uint32_t>(Got));
    return Data;
}
