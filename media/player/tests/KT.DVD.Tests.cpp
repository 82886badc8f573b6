/*
 * Checks the DVD path from the bookmark record through the player up to the wrapper. A player test
 * installs the fake as the decoder factory, opens a disc path, usually scripts state changes
 * before QueueFirstFrame sets the decoding going, and then waits on the fake's record instead of
 * sleeping. Notifications that the player sends to the main thread arrive only while the test
 * serves that thread's queue through ServeUntil.
 */
#include "media/player/KT.DVD.Types.h"
#include "media/player/KT.FFmpeg.Decoder.DVD.h"
#include "media/player/KT.FFmpeg.Player.h"
#include "media/player/KT.VideoPlayerWrapper.h"
#include "media/player/tests/FakeDVDDecoder.h"
#include "media/player/tests/MediaClips.h"
#include "media/player/tests/StillAudio.h"

#include "base/core/KT.Utf8.h"
#include "base/threading/KT.MainThread.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {
std::u16string Clip(const std::string& Name) {
    return KTStr::FromUTF8(TMediaClips::Get(Name));
}

// The state bytes run 1, 8, 15 and so on, cut to eight bits. Neighbours always differ, so a copy
// shifted by a byte would not compare equal.
TktDVD_VM_Bookmark GoodBookmark() {
    TktDVD_VM_Bookmark B;
    B.Magic = TktDVD_VM_Bookmark::StartMagic;
    B.Tail = TktDVD_VM_Bookmark::EndMagic;
    for (size_t I = 0; I < sizeof B.NavState; ++I)
        B.NavState[I] = static_cast<uint8_t>(I * 7 + 1);
    B.PGCPositionPTS = 123456789;
    return B;
}

// Comparing raw bytes covers the whole record, including fields that a test does not name.
TBytes BytesOf(const TktDVD_VM_Bookmark& B) {
    TBytes Out(sizeof B);
    std::memcpy(Out.data(), &B, sizeof B);
    return Out;
}

bool IsZero(const TktDVD_VM_Bookmark& B) {
    const TBytes Bytes = BytesOf(B);
    return std::all_of(Bytes.begin(), Bytes.end(), [](uint8_t X) { return X == 0; });
}

// Installs the fake as the decoder of every ".ifo" name while it lives.
class TFakeDVDInstall {
public:
    // The factory captures this object, so it has to outlive every open that should reach the
    // fake. The destructor takes the factory away again, which keeps later tests independent.
    explicit TFakeDVDInstall(std::string ClipName = "h264_aac.mp4") : FFile(Clip(ClipName)) {
        TktFFmpegDecoder::SetDVDDecoderFactory(
            [this](std::u16string_view Name) -> std::unique_ptr<TktFFmpegDecoder> {
                Names.emplace_back(Name);
                auto D = std::make_unique<TFakeDVDDecoder>(FFile);
                // Kept without ownership, which passes to the caller of the factory. Made points
                // to the latest decoder and is valid only until its owner lets go of it.
                Made = D.get();
                return D;
            },
            nullptr);
    }
    ~TFakeDVDInstall() { TktFFmpegDecoder::SetDVDDecoderFactory(nullptr, nullptr); }
    TFakeDVDDecoder* Made = nullptr;
    std::vector<std::u16string> Names;

private:
    std::u16string FFile;
};

TktFFmpegDecoderStateChangeInfo Change(TktFFmpegDVDDecoderStateChangeType State) {
    TktFFmpegDecoderStateChangeInfo I;
    I.State = State;
    return I;
}

// Serves the main thread's queue until Done answers True (bounded).
bool ServeUntil(const std::function<bool()>& Done, int32_t TimeoutMS = 10000) {
    // Done is checked before each round, so a condition that already holds serves nothing. Call it
    // on the main thread, whose queue CheckSynchronize runs.
    for (int32_t Left = TimeoutMS; Left > 0 && !Done(); Left -= 20)
        CheckSynchronize(20);
    return Done();
}
} // namespace

// ---- the bookmark record ----

TEST(TktDVD_VM_Bookmark, CreateStreamAndReadFromStreamRoundTripAndRefuseWhatIsNotABookmark) {
    const TktDVD_VM_Bookmark Good = GoodBookmark();
    const auto Stream = TktDVD_VM_Bookmark::CreateStream(Good);
    ASSERT_NE(Stream, nullptr);
    // The record has no padding at its end: with 329 bytes, index 328 used below is the last byte
    // of the end magic.
    EXPECT_EQ(Stream->GetSize(), 329);
    EXPECT_EQ(Stream->GetPosition(), 0);
    // 123456789 is 0x075BCD15, so the byte at offset 300 must be 0x15; a big-endian writer would
    // put 0 there.
    EXPECT_EQ(Stream->Bytes()[300], int64_t{Good.PGCPositionPTS} & 0xFF); // little-endian at offset 300
    TktDVD_VM_Bookmark Read;
    ASSERT_TRUE(TktDVD_VM_Bookmark::ReadFromStream(Read, Stream.get()));
    EXPECT_EQ(BytesOf(Read), BytesOf(Good));

    struct TCase {
        const char* Name;
        TBytes Bytes;
        bool Accepted;
    };
    const TBytes Whole = BytesOf(Good);
    // One flipped bit is enough to be refused, here the lowest of the first byte and below the
    // highest of the last, so both words must match exactly.
    TBytes BadStart = Whole;
    BadStart[0] ^= 1;
    TBytes BadEnd = BytesOf(Good);
    BadEnd[328] ^= 0x80;
    TBytes Longer = BytesOf(Good);
    Longer.insert(Longer.end(), 100, 0xAB);
    const TCase Cases[] = {
        {"whole", BytesOf(Good), true},
        {"trailing bytes after the record", Longer, true},
        {"start magic wrong", BadStart, false},
        {"end magic wrong", BadEnd, false},
        {"one byte short", TBytes(Whole.begin(), Whole.end() - 1), false},
        {"magic word only", TBytes(Whole.begin(), Whole.begin() + 4), false},
        {"empty", TBytes{}, false},
        {"all bits set", TBytes(329, 0xFF), false},
    };
    for (const TCase& C : Cases) {
        TktDVD_VM_Bookmark B = GoodBookmark(); // garbage from an earlier use
        B.PGCPositionPTS = -5;
        const auto S = NewMemoryStream(C.Bytes);
        EXPECT_EQ(TktDVD_VM_Bookmark::ReadFromStream(B, S.get()), C.Accepted) << C.Name;
        if (!C.Accepted) {
            // A refusal has to clear the record, not just leave it alone: B was filled beforehand,
            // so old content would show up here.
            EXPECT_TRUE(IsZero(B)) << C.Name;
        }
    }
    TktDVD_VM_Bookmark B = GoodBookmark();
    EXPECT_FALSE(TktDVD_VM_Bookmark::ReadFromStream(B, nullptr));
    EXPECT_TRUE(IsZero(B));
}

// Relies on no factory being installed. Both direct opens and the general one, which picks the
// decoder by name, must answer null.
TEST(TktFFmpegDVDDecoder, NoDiscOpensWithoutANavigationLibrary) {
    EXPECT_EQ(TktFFmpegDVDDecoder::Open(u"/media/disc/VIDEO_TS/VIDEO_TS.IFO"), nullptr);
    EXPECT_EQ(TktFFmpegVOBDecoder::Open(Clip("mpeg1.mpg")), nullptr);
    EXPECT_EQ(TktFFmpegDecoder::Open(u"/media/disc/VIDEO_TS/VIDEO_TS.IFO"), nullptr);
}

// ---- the player on a DVD source ----

TEST(TktFFmpegPlayerDVD, OpenDVDFindsTheInfoFileUnderTheMountedFolder) {
    // Trailing slashes are dropped before the folder is added, and the root still yields a single
    // leading slash. An empty drive gives an empty path, which the open below refuses.
    struct TCase {
        std::u16string Drive, Path;
    };
    for (const TCase& C : {TCase{u"/media/disc", u"/media/disc/VIDEO_TS/VIDEO_TS.IFO"},
                           TCase{u"/media/disc///", u"/media/disc/VIDEO_TS/VIDEO_TS.IFO"},
                           TCase{u"/", u"/VIDEO_TS/VIDEO_TS.IFO"}, TCase{u"", u""}})
        EXPECT_EQ(TktFFmpegPlayer::DVDInfoPath(C.Drive), C.Path) << KTStr::ToUTF8(C.Drive);
    TFakeDVDInstall Fake;
    TktFFmpegPlayer P(StillContexts());
    EXPECT_FALSE(P.OpenDVDNoStart(u""));
    ASSERT_TRUE(P.OpenDVDNoStart(u"/media/disc/"));
    // Exactly one name proves that the refused empty drive never reached the factory.
    ASSERT_EQ(Fake.Names.size(), 1u);
    EXPECT_EQ(Fake.Names[0], u"/media/disc/VIDEO_TS/VIDEO_TS.IFO");
    EXPECT_EQ(P.MediaType(), TktFFmpegMediaType::fmtDVD);
    EXPECT_NE(P.DVDControl(), nullptr);
    EXPECT_NE(P.DVDState(), nullptr);
}

TEST(TktFFmpegPlayerDVD, ABookmarkCarriesThePositionInNinetyKilohertzTicksAndResumesWithTheClipsTracks) {
    TFakeDVDInstall Fake;
    TktFFmpegPlayer P(StillContexts());
    ASSERT_TRUE(P.OpenDVDNoStart(u"/media/disc"));
    P.ApplyPosition(500011); // stopped: the clock stands there
    const auto Stream = P.GetDVDBookMarkStream();
    ASSERT_NE(Stream, nullptr);
    TktDVD_VM_Bookmark B;
    ASSERT_TRUE(TktDVD_VM_Bookmark::ReadFromStream(B, Stream.get()));
    // The exact quotient is 45000.99, so rounding would give 45001 and only cutting passes.
    EXPECT_EQ(int64_t{B.PGCPositionPTS}, 45000); // 500011 * 90000 / 1000000, cut
    EXPECT_EQ(B.NavState[0], 1);

    // Three different numbers, so that an angle, audio or sub-picture value sent to the wrong
    // setter is noticed.
    P.DVDClipProps().DVDClipAngle = 2;
    P.DVDClipProps().DVDClipAudio = 1;
    P.DVDClipProps().DVDClipSubPicture = 3;
    Stream->SetPosition(Stream->GetSize()); // read whatever the position
    // False is the answer even for a bookmark that is accepted; the event tells whether it was. It
    // can be checked here because the decoding, which takes the bookmark and clears the event, has
    // not been started yet.
    EXPECT_FALSE(P.SetDVDBookMarkStream(Stream, true));
    EXPECT_TRUE(P.WantDVDBookmarkEvent()->IsSet());
    P.QueueFirstFrame();
    // Angle and audio are checked straight after this wait, so it relies on the player setting the
    // sub-picture last of the three.
    ASSERT_TRUE(Fake.Made->WaitUntil([](const TFakeDVDDecoder::TRecord& R) { return R.SubpicTrack == 3; }));
    const TFakeDVDDecoder::TRecord R = Fake.Made->Record();
    ASSERT_EQ(R.BookmarksSet.size(), 1u);
    EXPECT_EQ(BytesOf(R.BookmarksSet[0]), BytesOf(B));
    EXPECT_EQ(R.Angle, 2u);
    EXPECT_EQ(R.AudioTrack, 1u);
    EXPECT_FALSE(P.WantDVDBookmarkEvent()->IsSet());

    // A stream that is no bookmark reaches nobody.
    TBytes Bad = BytesOf(B);
    Bad[0] = 0;
    P.SetDVDBookMarkStream(NewMemoryStream(Bad), false);
    EXPECT_FALSE(P.WantDVDBookmarkEvent()->IsSet());
    P.CloseFile();

    TktFFmpegPlayer File(StillContexts()); // a file has no bookmark
    ASSERT_TRUE(File.OpenFileNoStart(Clip("video_only.mp4")));
    EXPECT_EQ(File.GetDVDBookMarkStream(), nullptr);
}

TEST(TktFFmpegPlayerDVD, ABookmarkWakesTheDecodingWaitingAtTheEnd) {
    TFakeDVDInstall Fake("video_only.mp4");
    TktFFmpegPlayer P(StillContexts());
    ASSERT_TRUE(P.OpenDVDNoStart(u"/media/disc"));
    P.QueueFirstFrame(); // stopped: after one pass the decoding waits at the end
    // The end must have been read before the bookmark is handed over; otherwise an ordinary read
    // pass could pick it up and the wake-up would go untested.
    ASSERT_TRUE(Fake.Made->WaitUntil([](const TFakeDVDDecoder::TRecord& R) { return R.EndsRead > 0; }));
    P.SetDVDBookMarkStream(TktDVD_VM_Bookmark::CreateStream(GoodBookmark()), false);
    EXPECT_TRUE(
        Fake.Made->WaitUntil([](const TFakeDVDDecoder::TRecord& R) { return !R.BookmarksSet.empty(); }));
    P.CloseFile();
}

TEST(TktFFmpegPlayerDVD, AnEndlessStillHoldsTheClockOnTheDecodeThreadUntilItsTimeoutEvent) {
    TFakeDVDInstall Fake;
    TktFFmpegPlayer P(StillContexts());
    ASSERT_TRUE(P.OpenDVDNoStart(u"/media/disc"));
    auto Still = Change(TktFFmpegDVDDecoderStateChangeType::StillWait);
    Still.StillTimeMS = TktFFmpegDecoderStateChangeInfo::InfiniteStill;
    // Five packets are read first, so the clock has something to play before the still begins.
    Fake.Made->PushState(Still, 5);
    P.QueueFirstFrame();
    P.Play();
    // Nothing signals the start of a still to the outside: look at the clock, bounded.
    for (int I = 0; I < 500 && P.ClockRunning(); ++I)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(P.ClockRunning());
    // Held where the still begins, not seconds later past the segment's end.
    EXPECT_LT(P.Position(), P.FileDuration());
    // A still holds the clock but is no pause: the state the caller sees does not change.
    EXPECT_EQ(P.State(), TktVideoPlayerState::Playing);
    // The caller's thread is not held: its requests return.
    P.Position();
    // The update is recorded only when the still is over, so an empty list shows that the decode
    // thread is still held.
    EXPECT_TRUE(Fake.Made->Record().Applied.empty());
    P.Decoder()->WantStillTimeoutEvent()->SetEvent();
    ASSERT_TRUE(Fake.Made->WaitUntil([](const TFakeDVDDecoder::TRecord& R) { return !R.Applied.empty(); }));
    const TFakeDVDDecoder::TRecord R = Fake.Made->Record();
    EXPECT_NE(R.AppliedOn[0], std::this_thread::get_id());
    // Looked at as soon as the update is recorded, so the player must restart the clock and reset
    // the event before it calls UpdateState.
    EXPECT_TRUE(P.ClockRunning());
    EXPECT_FALSE(P.Decoder()->WantStillTimeoutEvent()->IsSet());
    P.CloseFile();
}

TEST(TktFFmpegPlayerDVD, ATimedStillEndsWhenTheClockReachesTheSegmentsEnd) {
    TFakeDVDInstall Fake;
    TktFFmpegPlayer P(StillContexts());
    ASSERT_TRUE(P.OpenDVDNoStart(u"/media/disc"));
    auto Still = Change(TktFFmpegDVDDecoderStateChangeType::StillWait);
    Still.StillTimeMS = 50; // taken from the distance to the end
    Fake.Made->PushState(Still, 5);
    P.QueueFirstFrame();
    P.Play();
    ASSERT_TRUE(Fake.Made->WaitUntil([](const TFakeDVDDecoder::TRecord& R) { return !R.Applied.empty(); }));
    // Positions are in microseconds, so the still may end up to 40 ms before the segment does.
    EXPECT_GE(P.Position() + 40000, P.Duration());
    // The player passes the change on with its still time used up: 50 went in and 0 arrives.
    EXPECT_EQ(Fake.Made->Record().Applied[0].StillTimeMS, 0u);
    P.CloseFile();
}

TEST(TktFFmpegPlayerDVD, AHopFlushEmptiesTheQueuesBeforeTheNavigationGoesOn) {
    for (const bool Flush : {false, true}) {
        TFakeDVDInstall Fake;
        TktFFmpegPlayer P(StillContexts());
        ASSERT_TRUE(P.OpenDVDNoStart(u"/media/disc"));
        // Atomic because the hook writes it on the decode thread. The hook finishes before the
        // change is recorded, so the value is settled once the wait below returns.
        std::atomic<bool> EmptyAtUpdate{false};
        Fake.Made->OnUpdateState([&](const TktFFmpegDecoderStateChangeInfo&) {
            EmptyAtUpdate = TktFFmpegPlayerBaseRenderer::IsQueueEmpty(P.VideoRenderer(), P.AudioRenderer());
        });
        auto Hop = Change(TktFFmpegDVDDecoderStateChangeType::Hop);
        Hop.HopFlush = Flush;
        // Stopped: the renderers hold what was queued after the first picture.
        Fake.Made->PushState(Hop, 20);
        P.QueueFirstFrame();
        ASSERT_TRUE(
            Fake.Made->WaitUntil([](const TFakeDVDDecoder::TRecord& R) { return !R.Applied.empty(); }));
        EXPECT_EQ(EmptyAtUpdate, Flush) << Flush;
        P.CloseFile();
    }
}

TEST(TktFFmpegPlayerDVD, ColourTableButtonAndProhibitionsReachTheirReceivers) {
    TFakeDVDInstall Fake;
    TktFFmpegPlayer P(StillContexts());
    std::vector<TktDVDProhibitedUOPS> Prohibited;
    std::vector<TktDVDBookmark> Segments;
    // Prohibited needs no lock because the call comes on the main thread, the one that reads it,
    // as the check inside confirms.
    P.SetOnDVDProhibitedUOPSChange([&](TktFFmpegPlayer& Sender, TktDVDProhibitedUOPS U) {
        EXPECT_EQ(&Sender, &P);
        EXPECT_TRUE(TThread::IsMainThread());
        Prohibited.push_back(U);
    });
    P.SetOnDVDNewSegment([&](TktFFmpegPlayer&, const TktDVDBookmark& B) { Segments.push_back(B); });
    ASSERT_TRUE(P.OpenDVDNoStart(u"/media/disc"));

    auto Clut = Change(TktFFmpegDVDDecoderStateChangeType::CLUTChanged);
    Clut.SetCLUT = true;
    // Entries run from 0x010203 to 0x102030 and all differ, so a swapped or shifted entry fails
    // the comparison.
    for (uint32_t I = 0; I < 16; ++I)
        Clut.SetCLUTValue.Colors[I] = 0x010203u * (I + 1);
    auto Button = Change(TktFFmpegDVDDecoderStateChangeType::ButtonChanged);
    Button.SetButton = true;
    Button.SetButtonValue.Valid = true;
    Button.SetButtonValue.Selected.ButtonNum = 4;
    Button.SetButtonValue.Selected.Area = {10, 20, 60, 40};
    auto Uops = Change(TktFFmpegDVDDecoderStateChangeType::UOPSChanged);
    Uops.UOPSChanged = true;
    // Bit 25 is set along with bit 0, so a value cut to 16 bits on its way would be noticed.
    Uops.UOPSChangedValue = (1u << 25) | 1u;
    Fake.Made->PushState(Clut);
    Fake.Made->PushState(Button);
    Fake.Made->PushState(Uops, 3);
    P.QueueFirstFrame();
    ASSERT_TRUE(
        Fake.Made->WaitUntil([](const TFakeDVDDecoder::TRecord& R) { return R.Applied.size() == 3; }));
    TktDVD_PGC_ColorTableRGB Table;
    ASSERT_TRUE(P.SubpicRenderer()->ColorTable(Table));
    EXPECT_EQ(Table, Clut.SetCLUTValue);
    const TktDVD_VM_HilightState Hilight = P.SubpicRenderer()->HilightState();
    EXPECT_TRUE(Hilight.Valid);
    EXPECT_EQ(Hilight.Selected.ButtonNum, 4);
    EXPECT_EQ(Hilight.Selected.Area, (TRect{10, 20, 60, 40}));
    // The decode thread has already applied the change, but its notification waits in the main
    // thread's queue until it is served here.
    ASSERT_TRUE(ServeUntil([&] { return !Prohibited.empty(); }));
    EXPECT_EQ(Prohibited, std::vector<TktDVDProhibitedUOPS>{(1u << 25) | 1u});
    // The first change announced the segment, its position left to the caller.
    ASSERT_TRUE(ServeUntil([&] { return !Segments.empty(); }));
    // Three changes were applied, yet the segment is announced once.
    EXPECT_EQ(Segments.size(), 1u);
    EXPECT_EQ(int64_t{Segments[0].PGCPositionPTS}, 0);
    EXPECT_EQ(uint32_t{Segments[0].Magic}, TktDVD_VM_Bookmark::StartMagic);
    P.CloseFile();
}

TEST(TktFFmpegPlayerDVD, TheEndOfAProgramChainLetsTheNavigationGoOn) {
    TFakeDVDInstall Fake("video_only.mp4");
    TktFFmpegPlayer P(StillContexts());
    ASSERT_TRUE(P.OpenDVDNoStart(u"/media/disc"));
    P.QueueFirstFrame();
    // Playing is what matters: in the stopped player above, the decoding just waits at the end.
    // The fake does not move on when told to, so the test asks for at least one call and not for
    // an exact count.
    P.Play();
    ASSERT_TRUE(Fake.Made->WaitUntil([](const TFakeDVDDecoder::TRecord& R) { return R.ForcedEnds > 0; }));
    P.CloseFile();
}

// ---- the facade ----

TEST(TktVideoPlayerWrapperDVD, TitlesChaptersAnglesAndTracksGoThroughTheDVDInterfaces) {
    TktVideoPlayerWrapper Empty;
    EXPECT_EQ(Empty.DVDTitle(), 0u);
    EXPECT_EQ(Empty.DVDNumChapters(), 0u);
    EXPECT_FALSE(Empty.DVDSetTitle(2));
    EXPECT_EQ(Empty.GetDVDBookMark(), nullptr);
    EXPECT_EQ(Empty.DVDUOPS(), 0u);
    // The location query leaves its argument as it was, so the chapter is still 2 afterwards.
    TktDVDLocation L{1, 2, 3, 4};
    EXPECT_EQ(Empty.DVDGetLocation(L), 0);
    EXPECT_EQ(L.ChapterNum, 2u);

    TFakeDVDInstall Fake;
    TktVideoPlayerWrapper W(StillContexts());
    ASSERT_TRUE(W.OpenDVD(u"/media/disc"));
    EXPECT_TRUE(W.DVDSetTitle(2));
    EXPECT_FALSE(W.DVDSetTitle(9));
    // Needed because the fake also records the refused title 9; without this call the title read
    // below would be 9.
    W.SetDVDTitle(2);
    W.DVDSetChapter(5);
    EXPECT_EQ(W.DVDTitle(), 2u);
    EXPECT_EQ(W.DVDChapter(), 5u);
    EXPECT_EQ(W.DVDNumTitles(), 3u);
    EXPECT_EQ(W.DVDNumChapters(), 12u);
    W.SetDVDAngle(3);
    W.SetDVDAudio(1);
    W.SetDVDSubPicture(2);
    EXPECT_EQ(W.DVDAngle(), 3u);
    EXPECT_EQ(W.DVDAudio(), 1u);
    EXPECT_EQ(W.DVDSubPicture(), 2u);
    Fake.Made->InfoResult = false; // a failing interface reads 0
    EXPECT_EQ(W.DVDTitle(), 0u);
    EXPECT_EQ(W.DVDNumTitles(), 0u);
    EXPECT_EQ(W.DVDNumChapters(), 0u);
}

TEST(TktVideoPlayerWrapperDVD, AStoredResumePointWinsOverAnEarlierPositionAndRepeatsAreDropped) {
    TFakeDVDInstall Fake;
    TktVideoPlayerWrapper W(StillContexts());
    TktDVD_VM_Bookmark B = GoodBookmark();
    // Set before the open, since the wrapper copies these properties into the player when it makes
    // it.
    W.DVDClipProps().DVDClipBookMark = BytesOf(B);
    EXPECT_FALSE(W.SetDVDBookMark(NewMemoryStream(TBytes{}), false)); // empty, nothing remembered
    // Half a second in the wrapper's 100-ns units, remembered because no media is open yet.
    W.SetPosition(5000000);
    ASSERT_TRUE(W.OpenDVD(u"/media/disc"));
    ASSERT_TRUE(
        Fake.Made->WaitUntil([](const TFakeDVDDecoder::TRecord& R) { return !R.BookmarksSet.empty(); }));
    EXPECT_EQ(BytesOf(Fake.Made->Record().BookmarksSet[0]), BytesOf(B));
    EXPECT_LT(W.Position(), 5000000); // the position asked for first was not applied

    // Before the first picture is fetched the same bytes again are a repeat. The decoding stops,
    // so that a bookmark handed over stays visible.
    W.PlayerObj()->Stop();
    const auto Event = W.PlayerObj()->WantDVDBookmarkEvent();
    W.SetDVDBookMark(NewMemoryStream(BytesOf(B)), false);
    EXPECT_FALSE(Event->IsSet());
    // Fetching the picture ends the guard, so the very same bytes now count as a new request. With
    // the decoding stopped nothing takes the bookmark, and the event stays set for the check.
    W.Texture();
    W.SetDVDBookMark(NewMemoryStream(BytesOf(B)), false);
    EXPECT_TRUE(Event->IsSet());
}
