// DVD sub-pictures from outside: a sub-picture unit decoded by FFmpeg's DVD subtitle decoder and
// taken over as the sub-picture renderer takes it (its first bitmap, the colour and contrast
// changes of its control sequences, the colour table, a highlighted button). Parts: the unit,
// the colour table (16 colours), then a button's area and palette. Invariants: sub-frames come
// sorted by time and never alone; a picture's pixels fill its area; a button cut out of it holds
// the pixels of its own area.
#include "fuzz/KT.Fuzz.h"

#include "media/player/KT.FFmpeg.Renderer.Subpicture.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cstring>

namespace {

int32_t Int16At(std::span<const uint8_t> Bytes, size_t Index) {
    return Bytes.size() >= 2 * Index + 2 ? static_cast<int16_t>(Bytes[2 * Index] | Bytes[2 * Index + 1] << 8)
                                         : 0;
}

struct TDecoder {
    AVCodecContext* Context = nullptr;
    TDecoder() {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DVD_SUBTITLE);
        KT_FUZZ_CHECK(codec != nullptr);
        Context = avcodec_alloc_context3(codec);
        KT_FUZZ_CHECK(Context != nullptr && avcodec_open2(Context, codec, nullptr) == 0);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    static TDecoder decoder;
    KTFuzz::TParts parts({Data, Size});
    const std::span<const uint8_t> unit = parts.Next();
    const std::span<const uint8_t> table = parts.Next();
    const std::span<const uint8_t> button = parts.Next();

    const auto frames = DecodePacketSubframes(unit.data(), static_cast<int32_t>(unit.size()));
    KT_FUZZ_CHECK(frames.size() != 1);
    KT_FUZZ_CHECK(std::is_sorted(frames.begin(), frames.end(),
                                 [](const auto& A, const auto& B) { return A.StartTime < B.StartTime; }));

    TktDVD_PGC_ColorTableRGB colours;
    if (!table.empty())
        std::memcpy(colours.Colors, table.data(), std::min(table.size(), sizeof colours.Colors));
    TktDVD_VM_BtnHilightInfo highlight;
    highlight.Area = {Int16At(button, 0), Int16At(button, 1), Int16At(button, 2), Int16At(button, 3)};
    for (size_t i = 0; i < 4 && 8 + i < button.size(); ++i)
        highlight.Pallet[i] = button[8 + i];

    // FFmpeg reads up to its padding past the end of a packet.
    std::vector<uint8_t> padded(unit.begin(), unit.end());
    padded.resize(unit.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    AVPacket* packet = av_packet_alloc();
    packet->data = padded.data();
    packet->size = static_cast<int>(unit.size());
    AVSubtitle subtitle{};
    int got = 0;
    if (avcodec_decode_subtitle2(decoder.Context, &subtitle, &got, packet) >= 0 && got) {
        TktSubpicData picture = SubtitleToSubpicData(subtitle, {720, 576}, {1, 1});
        if (picture.Valid) {
            KT_FUZZ_CHECK(picture.PixelData.size() == static_cast<size_t>(picture.Area.Width()) *
                                                          static_cast<size_t>(picture.Area.Height()));
            picture.Subframes = frames;
            for (size_t i = 0; i < picture.Subframes.size(); ++i)
                picture.SetSubFrame(i, colours);
            picture.PremultiplyPalette();
            const uint8_t* planes[4] = {};
            int strides[4] = {};
            picture.GetPict(planes, strides);
            const TktSubpicData cut = picture.GetButton(highlight, colours);
            if (cut.Valid)
                KT_FUZZ_CHECK(cut.PixelData.size() ==
                              static_cast<size_t>(cut.Area.Width()) * static_cast<size_t>(cut.Area.Height()));
        }
        avsubtitle_free(&subtitle);
    }
    av_packet_free(&packet);
    return 0;
}
