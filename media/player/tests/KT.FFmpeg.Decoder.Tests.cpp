/*
 * Opens small clips through the decoder factory, reads and seeks in them, and runs their packets
 * through the stream codec until the last picture is out. A decoder gives the active stream, a
 * codec is opened on that stream, and packets go from one to the other. Other tests check which
 * names are refused before any media plays, and how the hardware switch and its marker file are
 * found. The DVD factories, the hardware switch and the current folder are shared by the whole
 * process, so a test that changes one puts it back before it ends.
 */
#include "media/player/KT.FFmpeg.CodecCtx.h"
#include "media/player/KT.FFmpeg.Decoder.FileStream.h"
#include "media/player/KT.FFmpeg.Dependecies.h"
#include "media/player/tests/MediaClips.h"

#include "base/core/KT.Utf8.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {
std::u16string U(const std::string& S) {
    return KTStr::FromUTF8(S);
}

// Decodes every packet of the active video stream; the number of pictures.
int DecodeAllPictures(TktFFmpegFileStreamDecoder& D, TktFFmpegStreamCodec& Codec) {
    AVPacket* P = av_packet_alloc();
    int Pictures = 0;
    const int Index = D.ActiveVideoStream()->index;
    while (D.ReadFrame(P) >= 0) {
        if (P->stream_index == Index) {
            int32_t Got = 0;
            Codec.DecodePacket(P, Got);
            Pictures += Got;
            // One packet may release more than one picture. DecodePacket reports the first in Got,
            // and this loop fetches the rest before the next packet goes in.
            while (Got && Codec.ReceiveFrame(Got) == 0)
                ++Pictures; // a picture still waiting in the decoder
        }
        // Packets of other streams are released here too; the same AVPacket is filled again on the
        // next pass.
        av_packet_unref(P);
    }
    int32_t Got = 0;
    // A decoder may hold pictures back for reordering. Without the null packet those would be
    // missing from the count.
    Codec.DecodePacket(nullptr, Got); // drains
    // Counts the picture in hand before asking for the next one, so the loop ends only when
    // ReceiveFrame clears Got.
    while (Got) {
        ++Pictures;
        Codec.ReceiveFrame(Got);
    }
    av_packet_free(&P);
    return Pictures;
}
} // namespace

TEST(TktFFmpegDecoder, OpensAClipAndTellsItsStreams) {
    const std::string Clip = TMediaClips::Get("h264_aac.mp4");
    ASSERT_FALSE(Clip.empty());
    auto D = TktFFmpegDecoder::Open(U(Clip));
    ASSERT_NE(D, nullptr);
    EXPECT_EQ(D->MediaType(), TktFFmpegMediaType::fmtFile);
    EXPECT_EQ(D->VideoStreamCount(), 1);
    EXPECT_EQ(D->AudioStreamCount(), 1);
    EXPECT_FALSE(D->AudioFile());
    EXPECT_EQ(D->FileName(), U(Clip));
    // Durations are in microseconds: the clip lasts about one second, and anything from 0.9 to 1.1
    // s passes.
    EXPECT_NEAR(static_cast<double>(D->Duration()), 1000000.0, 100000.0);
    EXPECT_NE(D->ActiveVideoStream(), nullptr);
    EXPECT_EQ(D->GetStream(99), nullptr);
    // Video streams are numbered from 0, so with a single one the index 1 is already out of range
    // and gives null, not a failure.
    EXPECT_EQ(D->GetVideoStream(1), nullptr);
}

TEST(TktFFmpegDecoder, AudioOnlyAndVideoOnlyClips) {
    auto A = TktFFmpegDecoder::Open(U(TMediaClips::Get("audio_only.wav")));
    ASSERT_NE(A, nullptr);
    EXPECT_TRUE(A->AudioFile());
    EXPECT_EQ(A->ActiveStream(), A->ActiveAudioStream());
    auto V = TktFFmpegDecoder::Open(U(TMediaClips::Get("video_only.mp4")));
    ASSERT_NE(V, nullptr);
    EXPECT_FALSE(V->AudioFile());
    EXPECT_EQ(V->AudioStreamCount(), 0);
}

TEST(TktFFmpegDecoder, ANameFarLongerThanOneKilobyteOfUTF8OpensTheRightFile) {
    // Deep folders of multi-byte names: well over 1,024 bytes of UTF-8 in all.
    std::filesystem::path Dir = TMediaClips::Folder();
    // The three accented characters take 2 + 2 + 3 bytes, so a part has 67 bytes and 68 with its
    // separator. Twenty parts give 1,360 bytes, while a single folder name stays well below the
    // usual limit of 255.
    const std::string Part = "\xc3\xa9\xc3\xa8\xe2\x82\xac" + std::string(60, 'x'); // "éè€xxx…"
    for (int i = 0; i < 20; ++i)
        Dir /= Part;
    std::filesystem::create_directories(Dir);
    const std::filesystem::path Long = Dir / "clip.mp4";
    // copy_file throws when the target exists, so the clip folder must not hold a copy from an
    // earlier run.
    std::filesystem::copy_file(TMediaClips::Get("h264_aac.mp4"), Long);
    ASSERT_GT(Long.string().size(), 1300u);
    auto D = TktFFmpegDecoder::Open(U(Long.string()));
    ASSERT_NE(D, nullptr);
    EXPECT_EQ(D->VideoStreamCount(), 1);
}

TEST(TktFFmpegDecoder, RefusesNamesThatAreNotPlainLocalFiles) {
    // The second name is built with its length, 12, to keep the embedded null; taken from the
    // pointer alone it would end at /tmp/a.
    const struct {
        std::u16string Name;
    } Cases[] = {
        {u""},
        {std::u16string(u"/tmp/a\0b.mp4", 12)},
        {u"/tmp/\xD800.mp4"}, // a lone surrogate
        {u"http://127.0.0.1:9/clip.mp4"},
        {u"concat:/tmp/a.mp4|/tmp/b.mp4"},
        {u"/no/such/folder/clip.mp4"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(TktFFmpegDecoder::Open(C.Name), nullptr) << KTStr::ToUTF8(C.Name);
    EXPECT_EQ(LocalMediaURL(u"/a/b/../c.mp4"), "file:/a/c.mp4");
    // rfind with position 0 matches only at the very start. Even a name that looks like an address
    // becomes a file: URL, so its own scheme cannot choose the protocol.
    EXPECT_EQ(LocalMediaURL(u"http://x/y").rfind("file:/", 0), 0u);
}

TEST(TktFFmpegDecoder, ListsAndPlaylistsNamingOtherFilesOrAddressesDoNotOpen) {
    const std::string Clip = TMediaClips::Get("h264_aac.mp4");
    ASSERT_FALSE(Clip.empty());
    TTestTempFolder Dir;
    // The relative names in the lists point at this real file, so a refusal cannot come from a
    // missing target.
    std::filesystem::copy_file(Clip, Dir.At("local.mp4"));
    const struct {
        const char* Name;
        std::string Text;
    } Cases[] = {
        {"list.ffconcat", "ffconcat version 1.0\nfile 'local.mp4'\n"},
        {"address.ffconcat", "ffconcat version 1.0\nfile 'http://127.0.0.1:9/a.mp4'\n"},
        {"local.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:1.0,\nlocal.mp4\n#EXT-X-ENDLIST\n"},
        {"address.m3u8",
         "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:1.0,\nhttp://127.0.0.1:9/a.ts\n#EXT-X-ENDLIST\n"},
        {"absolute.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:1.0,\nfile:" + Dir.At("local.mp4") +
                              "\n#EXT-X-ENDLIST\n"},
    };
    for (const auto& C : Cases) {
        Dir.Write(C.Name, C.Text);
        EXPECT_EQ(TktFFmpegDecoder::Open(Dir.At16(C.Name)), nullptr) << C.Name;
    }
    // The copy itself opens: the refusals are about what the lists name.
    EXPECT_NE(TktFFmpegDecoder::Open(Dir.At16("local.mp4")), nullptr);
}

TEST(TktFFmpegDecoder, DVDAndVOBNamesGoToTheirFactoriesWhateverTheCase) {
    std::u16string Asked;
    TktFFmpegDecoder::SetDVDDecoderFactory(
        [&](std::u16string_view N) {
            // The prefix records which of the two factories was asked, and the rest shows that the
            // name arrives with its case unchanged.
            Asked = u"dvd:" + std::u16string(N);
            return std::unique_ptr<TktFFmpegDecoder>{};
        },
        [&](std::u16string_view N) {
            Asked = u"vob:" + std::u16string(N);
            return std::make_unique<TktFFmpegDecoder>();
        });
    EXPECT_EQ(TktFFmpegDecoder::Open(u"/d/VIDEO_TS.IFO"), nullptr);
    EXPECT_EQ(Asked, u"dvd:/d/VIDEO_TS.IFO");
    auto Vob = TktFFmpegDecoder::Open(u"/d/VTS_01_1.Vob");
    EXPECT_EQ(Asked, u"vob:/d/VTS_01_1.Vob");
    ASSERT_NE(Vob, nullptr);
    // The base decoder answers neutrally.
    EXPECT_FALSE(Vob->SeekFile(0, false));
    EXPECT_EQ(Vob->ReadFrame(nullptr), AVERROR_EOF);
    EXPECT_EQ(Vob->Duration(), AV_NOPTS_VALUE);
    EXPECT_EQ(Vob->StreamCount(), 0);
    // Both factories capture Asked by reference, so they must be gone before this test returns and
    // Asked is destroyed.
    TktFFmpegDecoder::SetDVDDecoderFactory(nullptr, nullptr);
    EXPECT_EQ(TktFFmpegDecoder::Open(u"/d/VIDEO_TS.ifo"), nullptr);
}

TEST(TktFFmpegDecoder, SeekBeforeTheFirstReadDoesNothingAndLaterSeeksLand) {
    auto D = TktFFmpegFileStreamDecoder::Open(U(TMediaClips::Get("h264_aac.mp4")));
    ASSERT_NE(D, nullptr);
    // Nothing has been read yet, so the position is already the start and the seek reports
    // success.
    EXPECT_TRUE(D->SeekFile(0, false));
    AVPacket* P = av_packet_alloc();
    ASSERT_GE(D->ReadFrame(P), 0);
    av_packet_unref(P);
    EXPECT_TRUE(D->SeekFile(500000, false));
    // The target of 0.5 s less a delay of 2 s would be -1.5 s.
    D->SetGOPDelay(2000000); // lands before the start: tried again at 0
    EXPECT_TRUE(D->SeekFile(500000, false));
    ASSERT_GE(D->ReadFrame(P), 0);
    av_packet_free(&P);
}

TEST(TktFFmpegStreamCodec, DecodesEveryPictureInSoftwareWhenNoDeviceIsThere) {
    auto D = TktFFmpegFileStreamDecoder::Open(U(TMediaClips::Get("video_only.mp4")));
    ASSERT_NE(D, nullptr);
    // OpenStreamCodec hands over a raw pointer that the caller owns. Codec is declared after D and
    // is therefore destroyed before the decoder whose stream it was opened on.
    std::unique_ptr<TktFFmpegStreamCodec> Codec(
        TktFFmpegStreamCodec::OpenStreamCodec(D->ActiveVideoStream()));
    ASSERT_NE(Codec, nullptr);
    // Without a usable VAAPI or VDPAU device the open falls back to software.
    if (!Codec->UsesHardware()) {
        EXPECT_EQ(Codec->HWFormat(), -1);
    }
    EXPECT_EQ(Codec->GetCodecID(), AV_CODEC_ID_H264);
    EXPECT_EQ(DecodeAllPictures(*D, *Codec), 25);
    // Asking for software must work whichever way the first open went, so the next check holds on
    // machines with and without a device.
    EXPECT_TRUE(Codec->Reopen(false));
    EXPECT_FALSE(Codec->UsesHardware());
}

TEST(TktFFmpegStreamCodec, VP9NeverGetsADeviceAndTheSwitchKeepsEveryDecoderInSoftware) {
    auto D = TktFFmpegFileStreamDecoder::Open(U(TMediaClips::Get("vp9_alpha.webm")));
    ASSERT_NE(D, nullptr);
    std::unique_ptr<TktFFmpegStreamCodec> Vp9(TktFFmpegStreamCodec::OpenStreamCodec(D->ActiveVideoStream()));
    ASSERT_NE(Vp9, nullptr);
    // Checked while the switch is still off, so the refusal comes from the codec and not from the
    // switch.
    EXPECT_FALSE(Vp9->UsesHardware());
    TktFFmpegStreamCodec::SetHWAccelDisabled(true);
    auto H = TktFFmpegFileStreamDecoder::Open(U(TMediaClips::Get("video_only.mp4")));
    std::unique_ptr<TktFFmpegStreamCodec> H264(TktFFmpegStreamCodec::OpenStreamCodec(H->ActiveVideoStream()));
    // Put back before the next ASSERT: a failing one leaves the test at once and would keep later
    // tests in software.
    TktFFmpegStreamCodec::SetHWAccelDisabled(false);
    ASSERT_NE(H264, nullptr);
    EXPECT_FALSE(H264->UsesHardware());
    EXPECT_TRUE(H264->Reopen(true));
    EXPECT_EQ(TktFFmpegStreamCodec::OpenStreamCodec2(-12345, TInitContextProps::Empty(), {}), nullptr);
}

TEST(TktFFmpegStreamCodec, TheMarkerCountsOnlyInTheProgramOrSettingsFolder) {
    TTestTempFolder Program, Settings, Current;
    // The marker lies only in the current folder at first, so a lookup that fell back to that
    // folder would find it and fail the three checks below.
    Current.Write("disable_hwaccel", "");
    const auto Cwd = std::filesystem::current_path();
    std::filesystem::current_path(Current.Path());
    EXPECT_FALSE(HWAccelMarkerPresent(Program.Path16(), Settings.Path16()));
    EXPECT_FALSE(HWAccelMarkerPresent(u"", u""));
    EXPECT_FALSE(HWAccelMarkerPresent(u".", u"./")); // relative folders would be the current one
    // The old folder is restored before Current goes out of scope, so the process does not stand
    // in a folder that is being removed.
    std::filesystem::current_path(Cwd);
    // Program still has no marker here, so the settings folder alone must be enough.
    Settings.Write("disable_hwaccel", "");
    EXPECT_TRUE(HWAccelMarkerPresent(Program.Path16(), Settings.Path16()));
    Program.Write("disable_hwaccel", "");
    EXPECT_TRUE(HWAccelMarkerPresent(Program.Path16(), u""));
}

TEST(TInitContextProps, EmptyAndCopy) {
    EXPECT_TRUE(TInitContextProps::Empty().IsEmpty());
    // Zeros count as given values; being empty is a state of its own and is not read from the
    // sizes.
    EXPECT_FALSE(TInitContextProps::Create(0, 0, 0).IsEmpty());
    AVCodecContext* Ctx = avcodec_alloc_context3(nullptr);
    TInitContextProps::Create(320, 240, -1).CopyToContext(Ctx);
    EXPECT_EQ(Ctx->width, 320);
    // Compares two truth values, so it holds whatever format the context has. With the format left
    // at -1, both sides are false.
    EXPECT_TRUE(TInitContextProps::Create(320, 240, 5).EqualsContext(Ctx) == (Ctx->pix_fmt == 5));
    EXPECT_TRUE(TInitContextProps::Create(320, 240, -1).EqualsContext(Ctx));
    EXPECT_FALSE(TInitContextProps::Create(321, 240, -1).EqualsContext(Ctx));
    avcodec_free_context(&Ctx);
}

TEST(TktFFmpegDependecies, NamesTheLinkedVersions) {
    const std::string Text = KTStr::ToUTF8(TktFFmpegDependecies::VersionText());
    // Only the fixed words are compared, so the test does not depend on the library versions
    // installed.
    EXPECT_EQ(Text.rfind("FFmpeg libraries: avutil ", 0), 0u) << Text;
    EXPECT_NE(Text.find("avcodec "), std::string::npos);
}
