/*
 * Checks the cache of poster frames and the functions that take a picture and its details from a
 * media file. A cached poster is a single file whose name carries the uid and the media details,
 * so the cache tests work in temporary folders and compare file names. The media tests feed clips
 * and JPEGs built here to the grabbing functions and check sizes, stream details and orientation.
 * Several tests reuse a bitmap or a details record between calls on purpose, to show that old
 * contents are replaced even when nothing could be read.
 */
#include "media/player/KT.BitmapFromMedia.h"
#include "media/player/KT.PosterFrames.h"
#include "media/player/tests/MediaClips.h"

#include "base/core/KT.Exceptions.h"
#include "base/test/KT.ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace {
std::u16string U(const std::string& S) {
    return KTStr::FromUTF8(S);
}

// Returns bare names, subfolders included. They are sorted because directory_iterator promises no
// order and the tests compare against fixed lists.
std::vector<std::string> FilesIn(const std::string& Folder) {
    std::vector<std::string> Names;
    for (const auto& E : std::filesystem::directory_iterator(Folder))
        Names.push_back(E.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
}

// The top byte of the colour is alpha FF, which makes the cache store the bitmap as jpg instead of
// png. The colour is not black either, so such a bitmap can never pass AllZero.
std::unique_ptr<TktBitmap> Opaque(int W, int H) {
    auto B = std::make_unique<TktBitmap>();
    B->SetSize(W, H);
    B->Clear(0xFF336699u);
    return B;
}

// Alpha counts too: opaque black is 0xFF000000 and fails. A bitmap without pixels passes, so
// callers check the width as well.
bool AllZero(const TktBitmap& B) {
    for (int y = 0; y < B.Height(); ++y)
        for (int x = 0; x < B.Width(); ++x)
            if (B.GetPixel(x, y) != 0)
                return false;
    return true;
}

// A JPEG with an EXIF block whose orientation tag holds Orientation.
std::vector<uint8_t> JpegWithOrientation(const TktBitmap& B, uint16_t Orientation) {
    std::vector<uint8_t> J = B.SaveToBytes(u".jpg");
    const uint8_t Tiff[] = {'I',  'I',  42, 0, 8, 0, 0, 0, // header
                            1,    0,                       // one entry
                            0x12, 0x01, 3,  0, 1, 0, 0, 0, static_cast<uint8_t>(Orientation),
                            0,    0,    0,      // 0x0112 SHORT
                            0,    0,    0,  0}; // no next IFD
    std::vector<uint8_t> App1{0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    App1.insert(App1.end(), std::begin(Tiff), std::end(Tiff));
    // The segment length counts its own two bytes but not the two marker bytes, and is stored high
    // byte first. Here 10 bytes of head and 26 of TIFF data make 36, so Len is 34 and the bytes
    // are 0 and 34.
    const size_t Len = App1.size() - 2;
    App1[2] = static_cast<uint8_t>(Len >> 8);
    App1[3] = static_cast<uint8_t>(Len & 0xFF);
    // A JPEG begins with a two-byte start marker, and the EXIF segment has to follow directly
    // behind it.
    J.insert(J.begin() + 2, App1.begin(), App1.end());
    return J;
}
} // namespace

TEST(TktPosterFrames, NamesCarryTheDetailsAndOnlyEightKeysMakeAValidName) {
    TktMediaDetailInfo I{1920, 1080, 12340000, 1, 1, 27, 86018, 1};
    EXPECT_EQ(u"abc" + TktPosterFrames::DetailText(I, u"jpg"),
              u"abc.d=12340000.w=1920.h=1080.v=1.a=1.tv=27.ta=86018.pa=1.jpg");
    TktMediaDetailInfo Back;
    EXPECT_TRUE(TktPosterFrames::ParseDetailName(
        u"abc.d=12340000.w=1920.h=1080.v=1.a=1.tv=27.ta=86018.pa=1.jpg", Back));
    EXPECT_EQ(Back, I);
    // Without pa only seven keys are left, which is not enough.
    EXPECT_FALSE(TktPosterFrames::ParseDetailName(u"abc.d=5.w=2.h=3.v=1.a=0.tv=0.ta=0.jpg", Back));
    // All eight keys are present but d appears twice, so a repeated key is refused even when its
    // value is the same.
    EXPECT_FALSE(TktPosterFrames::ParseDetailName(u"abc.d=5.d=5.w=2.h=3.v=1.a=0.tv=0.ta=0.pa=0.jpg", Back));
}

TEST(TktPosterFrames, UIDsOtherThanHexAndDashesTouchNothing) {
    TTestTempFolder Root;
    Root.MakeFolder("cache");
    const std::string Cache = Root.At("cache");
    const std::u16string F = U(Cache + "/");
    const TktMediaDetailInfo I{4, 4, 0, 1, 0, 27, 0, 0};
    // Lies beside the cache folder, exactly where the uid "../victim" would lead if it were pasted
    // into a path. The file written next is the one that "*" and "ab*" would match.
    Root.Write("victim.d=0.w=4.h=4.v=1.a=0.tv=27.ta=0.pa=0.jpg", "x");
    Root.Write("cache/ab12.d=0.w=4.h=4.v=1.a=0.tv=27.ta=0.pa=0.jpg", "x");
    // Each entry breaks the uid rule in its own way: path steps, wildcards, nothing at all, a
    // control character, a space, a lone surrogate. The 65 letters are all hex digits, so only
    // their number can rule them out. The last entry needs its explicit length 3, as the string
    // would otherwise end before the zero character.
    const std::u16string Hostile[] = {u"../victim",
                                      u"..",
                                      u"*",
                                      u"ab*",
                                      u"a/b",
                                      u"ab12/..",
                                      u"",
                                      u"ab\n12",
                                      u"ab 12",
                                      std::u16string(1, char16_t(0xD800)) + u"ab",
                                      std::u16string(65, u'a'),
                                      std::u16string(u"ab\0", 3)};
    for (const std::u16string& H : Hostile) {
        SCOPED_TRACE(KTStr::ToUTF8(H));
        EXPECT_FALSE(TktPosterFrames::IsValidUID(H));
        TktPosterFrames::DeletePosterFrame(F, H);
        TktPosterFrames::SavePosterFrame(F, H, I, *Opaque(4, 4));
        TktLockFileInfo Lock;
        EXPECT_FALSE(TktPosterFrames::LockUID(F, H, Lock, 0));
    }
    EXPECT_TRUE(Root.Exists("victim.d=0.w=4.h=4.v=1.a=0.tv=27.ta=0.pa=0.jpg"));
    EXPECT_EQ(FilesIn(Cache), std::vector<std::string>{"ab12.d=0.w=4.h=4.v=1.a=0.tv=27.ta=0.pa=0.jpg"});
    // The victim file and the cache folder: no call has written anything next to the cache.
    EXPECT_EQ(FilesIn(Root.Path()).size(), 2u);
    // The same calls with a proper uid do reach the cache.
    TktPosterFrames::SavePosterFrame(F, u"CD34", I, *Opaque(4, 4));
    EXPECT_EQ(FilesIn(Cache).size(), 2u);
    TktPosterFrames::DeletePosterFrame(F, u"ab12");
    EXPECT_EQ(FilesIn(Cache), std::vector<std::string>{"CD34.d=0.w=4.h=4.v=1.a=0.tv=27.ta=0.pa=0.jpg"});
    // A relative cache folder is no cache folder.
    TktPosterFrames::SavePosterFrame(u"relative/", u"ab12", I, *Opaque(4, 4));
    // A relative name would resolve against the working directory of the test, so that is where
    // the folder must not appear.
    EXPECT_FALSE(std::filesystem::exists("relative"));
}

TEST(TktPosterFrames, ASecondSaveReplacesTheFirstWhateverItsFormat) {
    TTestTempFolder Cache;
    const std::u16string F = Cache.Path16() + u"/";
    TktBitmap Clear;
    Clear.SetSize(4, 4); // transparent: png
    TktPosterFrames::SavePosterFrame(F, u"0a-1b", {4, 4, 10, 1, 0, 27, 0, 0}, Clear);
    EXPECT_EQ(FilesIn(Cache.Path()),
              std::vector<std::string>{"0a-1b.d=10.w=4.h=4.v=1.a=0.tv=27.ta=0.pa=0.png"});
    // The new file differs from the old one in both duration and extension, so the save has to
    // find the old file by its uid. Looking for the same name would leave two files behind.
    TktPosterFrames::SavePosterFrame(F, u"0a-1b", {4, 4, 20, 1, 0, 27, 0, 0}, *Opaque(4, 4));
    EXPECT_EQ(FilesIn(Cache.Path()),
              std::vector<std::string>{"0a-1b.d=20.w=4.h=4.v=1.a=0.tv=27.ta=0.pa=0.jpg"});
    TktMediaDetailInfo Info;
    TktBitmap Back;
    // The media name is empty, so the size and the duration 20 can come from nowhere but the
    // cached file and its name.
    TktPosterFrames::GetPosterFrame(F, u"", u"0a-1b", -1, Back, TktVideoAlphaChannelMode::acmAuto, &Info);
    EXPECT_EQ(Back.Width(), 4);
    EXPECT_EQ(Info.Duration, 20);
    EXPECT_EQ(
        TktPosterFrames::GetMediaDetailInfo(F, u"", u"0a-1b", TktVideoAlphaChannelMode::acmAuto).Duration,
        20);
    // Arrays of different lengths raise before deleting anything.
    const std::u16string Paths[] = {F, F};
    const std::u16string Ids[] = {u"0a-1b"};
    EXPECT_THROW(TktPosterFrames::DeletePosterFrames(Paths, Ids), EInvalidArgumentException);
    EXPECT_EQ(FilesIn(Cache.Path()).size(), 1u);
    // The first pair has no folder. It must be passed over without keeping the second pair from
    // being deleted.
    const std::u16string Mixed[] = {u"", F};
    const std::u16string Two[] = {u"0a-1b", u"0a-1b"};
    TktPosterFrames::DeletePosterFrames(Mixed, Two);
    EXPECT_TRUE(FilesIn(Cache.Path()).empty());
}

TEST(TktPosterFrames, GrabsOnceAndThenReadsTheCache) {
    const std::string Clip = TMediaClips::Get("h264_aac.mp4");
    ASSERT_FALSE(Clip.empty());
    TTestTempFolder Cache;
    TktPosterFrames Frames;
    Frames.SetPosterFramePath(Cache.Path16() + u"/");
    TktBitmap B;
    TktMediaDetailInfo Info;
    Frames.GetPosterFrame(U(Clip), u"C0FFEE", -1, B, TktVideoAlphaChannelMode::acmAuto, &Info);
    EXPECT_EQ(B.Width(), 160);
    EXPECT_EQ(Info.Width, 160);
    EXPECT_EQ(Info.vStreamType, AV_CODEC_ID_H264);
    EXPECT_EQ(Info.aStreamType, AV_CODEC_ID_AAC);
    ASSERT_EQ(FilesIn(Cache.Path()).size(), 1u);
    // With a start position of 0, rfind looks at the beginning of the name alone, so 0 means the
    // name starts with the uid.
    EXPECT_EQ(FilesIn(Cache.Path())[0].rfind("C0FFEE.d=", 0), 0u);
    // The second call reads the file, even for a media name that no longer exists.
    TktMediaDetailInfo Again;
    TktBitmap B2;
    Frames.GetPosterFrame(u"/gone.mp4", u"C0FFEE", -1, B2, TktVideoAlphaChannelMode::acmAuto, &Again);
    EXPECT_EQ(B2.Width(), 160);
    // The details of the second call were read back from the file name, so equality shows that
    // none is lost on the way through it.
    EXPECT_EQ(Again, Info);
    // Without a folder: an empty bitmap and zero details.
    TktPosterFrames None;
    // B2 and Again still hold the results of the previous call, so the checks below also prove
    // that they are cleared.
    None.GetPosterFrame(U(Clip), u"C0FFEE", -1, B2, TktVideoAlphaChannelMode::acmAuto, &Again);
    EXPECT_TRUE(B2.IsEmpty());
    EXPECT_EQ(Again, TktMediaDetailInfo{});
    EXPECT_EQ(
        ReadMediaDetailInfo(Frames, U(Clip), u"C0FFEE", -1, TktVideoAlphaChannelMode::acmAuto, false, true),
        Info);
}

TEST(TktPosterFrames, TheUIDLockHeldByASecondProcessKeepsOthersOut) {
    TTestTempFolder Cache;
    const std::u16string F = Cache.Path16() + u"/";
    // The child locks the very file that LockUID uses for this uid: "pf." and the uid and ".lck"
    // in the cache folder. If that naming changes, this line must follow, or the two would lock
    // different files.
    TChildProcess Holder(KT_IPCLOCK_HOLDER, {"mutex", Cache.At("pf.ABCD.lck")});
    // Waiting for the child's line makes sure it holds the lock before the first attempt here.
    ASSERT_EQ(Holder.ReadLine(), "ready");
    TktLockFileInfo Lock;
    EXPECT_FALSE(TktPosterFrames::LockUID(F, u"ABCD", Lock, 0));
    // Another uid is free.
    EXPECT_TRUE(TktPosterFrames::LockUID(F, u"ABCE", Lock, 0));
    TktPosterFrames::UnLockUID(Lock);
    // Ends the child, which gives up the lock. The next attempt therefore gets a waiting time,
    // where the earlier ones gave up at once with 0.
    EXPECT_EQ(Holder.Finish(), 0);
    EXPECT_TRUE(TktPosterFrames::LockUID(F, u"ABCD", Lock, 5000));
    TktPosterFrames::UnLockUID(Lock);
}

TEST(MediaDetail, AutomaticStartPositions) {
    // -1 asks for an automatic start, which depends on the duration: the short 50000000 starts at
    // 0, 120000000 at a third and 600000000 at half. Another negative position becomes 0, and 7 is
    // used as it stands.
    EXPECT_EQ(PosterStartPos(-1, 50000000), 0);
    EXPECT_EQ(PosterStartPos(-1, 120000000), 40000000);
    EXPECT_EQ(PosterStartPos(-1, 600000000), 300000000);
    EXPECT_EQ(PosterStartPos(-5, 600000000), 0);
    EXPECT_EQ(PosterStartPos(7, 600000000), 7);
}

TEST(MediaDetail, DetailsWithoutABitmapAndSideBySideAlpha) {
    TktMediaDetailInfo Info;
    ASSERT_TRUE(MediaDetailFromVideo(U(TMediaClips::Get("h264_aac.mp4")), -1, nullptr,
                                     TktVideoAlphaChannelMode::acmSideBySide, &Info));
    // Side by side, half of the 160 columns hold the alpha, so the picture is 80 wide and keeps
    // its height of 120. The null bitmap asks for the details alone.
    EXPECT_EQ(Info.Width, 80);
    EXPECT_EQ(Info.Height, 120);
    EXPECT_EQ(Info.vStreamCount, 1);
    EXPECT_EQ(Info.aStreamCount, 1);
    EXPECT_NEAR(static_cast<double>(Info.Duration), 10000000.0, 1000000.0);
    ASSERT_TRUE(MediaDetailFromVideo(U(TMediaClips::Get("audio_only.wav")), -1, nullptr,
                                     TktVideoAlphaChannelMode::acmAuto, &Info));
    // Info still held a video stream from the clip before, so the zeros show that it is filled
    // afresh. A file without video counts as a success.
    EXPECT_EQ(Info.vStreamCount, 0);
    EXPECT_EQ(Info.Width, 0);
    EXPECT_FALSE(
        MediaDetailFromVideo(u"/no/such.mp4", -1, nullptr, TktVideoAlphaChannelMode::acmAuto, &Info));
}

TEST(MediaDetail, TheSearchSkipsABlackStartAndAllBlackGivesACleared) {
    TktBitmap B;
    TktMediaDetailInfo Info;
    ASSERT_TRUE(MediaDetailFromVideo(U(TMediaClips::Get("black_then_picture.mp4")), -1, &B,
                                     TktVideoAlphaChannelMode::acmAuto, &Info));
    ASSERT_EQ(B.Width(), 160);
    B.SetWantLuminaceCoverage(true);
    EXPECT_LE(B.LuminaceCoverage(), 85);
    TktBitmap Black;
    ASSERT_TRUE(MediaDetailFromVideo(U(TMediaClips::Get("black.mp4")), -1, &Black,
                                     TktVideoAlphaChannelMode::acmAuto, &Info));
    EXPECT_EQ(Black.Width(), 160);
    // An all-black clip still reports success and keeps its size, but the bitmap is cleared to
    // transparent instead of holding an opaque black frame.
    EXPECT_TRUE(AllZero(Black));
}

TEST(BitmapFromMedia, ExifOrientationTurnsTheImage) {
    TTestTempFolder Dir;
    const auto Wide = Opaque(40, 20);
    const struct {
        uint16_t Orientation;
        int W, H;
        int32_t Angle;
        bool Flip, Known;
    } Cases[] = {{6, 20, 40, 90, false, true},  {1, 40, 20, 0, false, false}, {8, 20, 40, -90, false, true},
                 {3, 40, 20, 180, false, true}, {2, 40, 20, 0, true, true},   {9, 40, 20, 0, false, false}};
    // Orientations 6 and 8 are quarter turns and swap 40 by 20 to 20 by 40, 3 is a half turn and 2
    // a mirror image. For 1 there is nothing to do and 9 lies outside the range of 1 to 8, so both
    // return false with angle 0.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Orientation);
        const auto Bytes = JpegWithOrientation(*Wide, C.Orientation);
        const std::string Name = "o" + std::to_string(C.Orientation) + ".jpg";
        Dir.Write(Name, std::string(Bytes.begin(), Bytes.end()));
        int32_t Angle = 0;
        bool Flip = false;
        EXPECT_EQ(ReadExifOrientation(Dir.At16(Name), Angle, Flip), C.Known);
        EXPECT_EQ(Angle, C.Angle);
        EXPECT_EQ(Flip, C.Flip);
        TktBitmap B;
        TktMediaDetailInfo Info;
        BitmapFromMediaFile(Dir.At16(Name), B, 0, 0, TktVideoAlphaChannelMode::acmAuto, -1, &Info);
        EXPECT_EQ(B.Width(), C.W);
        EXPECT_EQ(B.Height(), C.H);
        EXPECT_EQ(Info.Width, C.W);
    }
    // Starts with values that differ from the defaults, so the angle of 0 below proves a reset on
    // failure too.
    int32_t Angle = 5;
    bool Flip = true;
    // The segment claims a length of 0xFFFF, far more than the file holds. The literal is split
    // because E is a hex digit and would otherwise be read as part of the escape before it.
    Dir.Write("damaged.jpg", "\xFF\xD8\xFF\xE1\xFF\xFF"
                             "Exif");
    EXPECT_FALSE(ReadExifOrientation(Dir.At16("damaged.jpg"), Angle, Flip));
    EXPECT_EQ(Angle, 0);
}

TEST(BitmapFromMedia, FitsTheBoxAndClearsOnFailure) {
    TTestTempFolder Dir;
    const auto Big = Opaque(2400, 1800);
    const auto Bytes = Big->SaveToBytes(u".png");
    Dir.Write("big.png.bmp", ""); // not an image: goes nowhere
    // PNG data under a jpg name: the image must load even though its extension does not fit.
    Dir.Write("big.jpg", std::string(Bytes.begin(), Bytes.end()));
    TktBitmap B;
    // A box of 0 by 0 stands for the default limit of 1920 by 1080. The height decides: 1080 /
    // 1800 is 0.6, and 2400 * 0.6 gives 1440.
    BitmapFromMediaFile(Dir.At16("big.jpg"), B, 0, 0, TktVideoAlphaChannelMode::acmAuto, -1, nullptr);
    EXPECT_EQ(B.Width(), 1440);
    EXPECT_EQ(B.Height(), 1080);
    BitmapFromMediaFile(Dir.At16("big.jpg"), B, 200, 200, TktVideoAlphaChannelMode::acmAuto, -1, nullptr);
    EXPECT_EQ(B.Width(), 200);
    EXPECT_EQ(B.Height(), 150);
    // B holds a picture from the call before. A missing file must replace it with a cleared bitmap
    // of the requested box, not leave it in place.
    BitmapFromMediaFile(Dir.At16("missing.mp4"), B, 320, 180, TktVideoAlphaChannelMode::acmAuto, -1, nullptr);
    EXPECT_EQ(B.Width(), 320);
    EXPECT_TRUE(AllZero(B));
    BitmapFromMediaFile(Dir.At16("missing.mp4"), B, 4000, 4000, TktVideoAlphaChannelMode::acmAuto, -1,
                        nullptr);
    // The requested 4000 is cut to the limit of 1920 on the failure path as well.
    EXPECT_EQ(B.Width(), 1920);
    // An animated GIF goes through the video path.
    TktMediaDetailInfo Info;
    BitmapFromMediaFile(U(TMediaClips::Get("anim.gif")), B, 0, 0, TktVideoAlphaChannelMode::acmAuto, -1,
                        &Info);
    EXPECT_EQ(B.Width(), 64);
    EXPECT_EQ(Info.vStreamType, AV_CODEC_ID_GIF);
}

TEST(BitmapFromMedia, CoverArtOfAnAudioFileIsItsPicture) {
    TktBitmap B;
    TktMediaDetailInfo Info;
    BitmapFromMediaFile(U(TMediaClips::Get("cover_art.mp3")), B, 0, 0, TktVideoAlphaChannelMode::acmAuto, -1,
                        &Info);
    // The width is that of the embedded picture, while the audio stream is still counted in the
    // details.
    EXPECT_EQ(B.Width(), 64);
    EXPECT_EQ(Info.aStreamCount, 1);
}
