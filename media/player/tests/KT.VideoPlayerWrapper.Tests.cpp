/*
 * Checks the player wrapper from outside: its tick rounding, its answers while it owns no player,
 * and the life of a position from before the open to after the first picture. The last test opens
 * a real clip that TMediaClips makes on demand and uses StillContexts, so no sound device is
 * needed. There the inner player is reached through PlayerObj, to halt decoding and to move it by
 * hand.
 */
#include "media/player/KT.VideoPlayerWrapper.h"
#include "media/player/tests/MediaClips.h"
#include "media/player/tests/StillAudio.h"

#include "base/core/KT.Utf8.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace {
std::u16string Clip(const std::string& Name) {
    return KTStr::FromUTF8(TMediaClips::Get(Name));
}
} // namespace

TEST(TktVideoPlayerWrapper, HundredNanosecondUnitsBecomeMicrosecondsTiesToEven) {
    struct TCase {
        int64_t In, Out;
    };
    // 15 is 1.5 microseconds and goes to 2, while 25 is 2.5 and goes to 2 as well, the even
    // neighbour. INT64_MAX ends in 7 and so rounds up; adding a half before the division would
    // overflow there.
    for (const TCase& C :
         {TCase{15, 2}, TCase{25, 2}, TCase{35, 4}, TCase{14, 1}, TCase{16, 2}, TCase{-15, -2},
          TCase{-25, -2}, TCase{5000000, 500000}, TCase{INT64_MAX, INT64_MAX / 10 + 1}})
        EXPECT_EQ(TktVideoPlayerWrapper::ToMicroseconds(C.In), C.Out) << C.In;
}

TEST(TktVideoPlayerWrapper, WithoutAPlayerEverythingAnswersItsDefault) {
    TktVideoPlayerWrapper W;
    EXPECT_EQ(W.State(), TktVideoPlayerState::Stopped);
    EXPECT_FLOAT_EQ(W.FramesPerSec(), 16.666666f);
    EXPECT_EQ(W.VideoStretch(), (TPointF{1, 1}));
    EXPECT_TRUE(W.PreMultiplied());
    EXPECT_EQ(W.Position(), 0);
    EXPECT_EQ(W.Texture(), nullptr);
    EXPECT_EQ(W.CreateOnFrameEvent(), nullptr);
    EXPECT_FALSE(W.SeekStart(false, false));
    EXPECT_EQ(W.MediaType(), TktPlayerMediaType::pmtNone);
    TktBitmap B;
    EXPECT_FALSE(W.GetCurrentBitmap(B, true));
    W.DeviceLost();
    W.DeviceChanged();
    W.PlayNext();
    W.PlayPrev();
    EXPECT_FALSE(W.UsingAlpha());
    W.SetAlphaChannelMode(TktVideoAlphaChannelMode::acmTopToBottom);
    EXPECT_TRUE(W.UsingAlpha());
    W.Play();
    W.GotoStart();
    // A MIDI file is refused without making a player.
    EXPECT_FALSE(W.OpenFile(u"/music/SONG.MID"));
    EXPECT_EQ(W.PlayerObj(), nullptr);
    EXPECT_FALSE(W.OpenFile(u"/nowhere/missing.mp4"));
    EXPECT_EQ(W.PlayerObj(), nullptr);
}

TEST(TktVideoPlayerWrapper, APositionAskedBeforeOpeningIsAppliedAndRepeatsWaitForTheFirstPicture) {
    TktVideoPlayerWrapper W(StillContexts());
    W.SetStartPos(-1);
    W.SetPosition(4800000); // 0.48 s: the start of frame 12
    ASSERT_TRUE(W.OpenFile(Clip("h264_aac.mp4")));
    ASSERT_NE(W.PlayerObj(), nullptr);
    EXPECT_EQ(W.PlayerObj()->StartPos(), -1);
    EXPECT_EQ(W.Position(), 4800000);
    EXPECT_EQ(W.MediaType(), TktPlayerMediaType::pmtFile);
    EXPECT_NEAR(static_cast<double>(W.FileDuration()), 10000000.0, 1000000.0);
    // The same position again before the first picture is fetched is dropped; after the fetch it
    // is asked again. (Decoding is stopped so that the position stays where it is put.)
    W.PlayerObj()->Stop();
    // Moves the inner player back to 0 without telling the wrapper, so that afterwards 0 means the
    // request was dropped and 4800000 that it was passed on.
    W.PlayerObj()->ApplyPosition(0);
    ASSERT_EQ(W.Position(), 0);
    W.SetPosition(4800000);
    EXPECT_EQ(W.Position(), 0);
    // Called for its effect alone: fetching the picture lifts the block on repeats.
    W.Texture();
    W.SetPosition(4800000);
    EXPECT_EQ(W.Position(), 4800000);
    W.Stop();
    EXPECT_EQ(W.MediaType(), TktPlayerMediaType::pmtNone);
    EXPECT_NE(W.PlayerObj(), nullptr); // kept for the next open
}
