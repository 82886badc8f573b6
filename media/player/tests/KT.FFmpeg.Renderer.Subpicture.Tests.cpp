/*
 * Follows DVD sub-pictures from packet bytes to the texture on show: their visibility over time,
 * the split of a unit into timed colour changes, the palettes and button cut-outs, and the
 * renderer that publishes them. The renderer tests queue a hand-made unit on a bare subtitle
 * stream, let ProcessMessages decode it, then move the fake host's clock and call UpdateTimingLow,
 * which publishes or removes the sub-picture and answers the milliseconds to the next change. One
 * test leaves these steps to the renderer's own thread. Positions are in microseconds, packet
 * times in ticks of 1/90000 s.
 */
#include "media/player/KT.FFmpeg.Renderer.Subpicture.h"

#include "base/core/KT.Exceptions.h"
#include "graphics/context/tests/KT.FakeContext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {
// The answer when no further change is known, as after the end of a sub-picture or for one that
// has no end.
constexpr uint32_t NoChange = TktSubpictureTexture::NoChange;

// A DVD sub-picture unit of a 4 x 2 picture in colour 1: colours and contrast at delay 0, new
// colours at delay 90 (1024 ms), the end of display at delay 300 (3413 ms).
std::vector<uint8_t> DvdSpu(bool Truncated = false) {
    // A delay counts units of 1024/90 ms, so 90 gives 1024 and 300 gives 3413.3, cut to 3413. The
    // offsets count from the start of the unit and the tests patch single bytes by index, so an
    // inserted byte would shift both.
    std::vector<uint8_t> B = {0x00, 0x2C, 0x00, 0x06, // size, control offset
                              0x11, 0x11,             // top and bottom field: 4 pixels of colour 1
                              0x00, 0x00, 0x00, 0x1E, // sequence 1: delay 0, next 30
                              0x01,                   // start display
                              0x03, 0x32, 0x10,       // colours 0, 1, 2, 3
                              0x04, 0xFF, 0xF0,       // contrast 0, 15, 15, 15
                              0x05, 0x00, 0x00, 0x03, 0x00, 0x00, 0x01, // x 0..3, y 0..1
                              0x06, 0x00, 0x04, 0x00, 0x05,             // field offsets
                              0xFF, 0x00, 0x5A, 0x00, 0x26,             // sequence 2: delay 90, next 38
                              0x03, 0x10, 0x32, 0xFF, 0x01, 0x2C, 0x00,
                              0x26, // sequence 3: delay 300, next itself
                              0x02, 0xFF};
    // Sequence 1 is complete within these 36 bytes, while the size field still announces 44.
    if (Truncated)
        B = std::vector<uint8_t>(B.begin(), B.begin() + 36); // sequence 2's colour command cut
    return B;
}

class TFakeSubpicHost : public IktFFmpegSubpicRendererHost {
public:
    TFakeSubpicHost() {
        FContext = TFakeContext::Create();
        EXPECT_TRUE(FContext->InitContext(nullptr));
    }
    std::atomic<int64_t> Clock{0};
    std::atomic<int> Updates{0};
    // A plain pointer, written by the thread that publishes. The threaded test reads it only after
    // WaitForSafeEvent has returned.
    std::shared_ptr<IktSubpictureTexture> Shown;
    TktFFmpegPlayerBaseRenderer* Renderer = nullptr;
    std::shared_ptr<IktEventObj> Events[5] = {TktEventObj::Create(false), TktEventObj::Create(false),
                                              TktEventObj::Create(false), TktEventObj::Create(false),
                                              TktEventObj::Create(false)};

    int64_t CurrentPosition() override { return Clock.load(); }
    int64_t ActualEndPos() override { return 60000000; }
    int64_t FileDuration() override { return 60000000; }
    bool CanPreLoad() override { return false; }
    int64_t StreamTimeToPosition(int64_t StreamTime, const AVStream* Stream) override {
        return av_rescale_q(StreamTime, Stream->time_base, AVRational{1, 1000000});
    }
    void UpdateWantEOFEvent() override {}
    void UpdateSeekTargetEvent() override {
        if (Renderer)
            Renderer->UpdatePlayingEvent();
    }
    bool AllowResync() override { return false; }
    bool PlayerInited() override { return false; }
    bool WantSeekTarget() override { return false; }
    std::shared_ptr<IktEventObj> DequeueEvent() override { return Events[0]; }
    std::shared_ptr<IktEventObj> WantResyncEvent() override { return Events[1]; }
    std::shared_ptr<IktEventObj> WantSeekEvent() override { return Events[2]; }
    std::shared_ptr<IktEventObj> InSeekingEvent() override { return Events[3]; }
    std::shared_ptr<IktEventObj> OnSeekTargetEvent() override { return Events[4]; }
    std::shared_ptr<IktSubpictureTexture> SubpicTexture() override { return Shown; }
    void SetSubpicTexture(std::shared_ptr<IktSubpictureTexture> Value) override { Shown = std::move(Value); }
    bool PreMultiplied() const override { return false; }
    // The video is 8 x 4 and the unit's picture 4 x 2, so a texture made in the size of the video
    // can be told from one in the size of the picture.
    int32_t VideoWidth() override { return 8; }
    int32_t VideoHeight() override { return 4; }
    TPointF VideoStretch() override { return {0, 0}; }
    // The count goes up before the event is set, so a thread woken by the event finds its update
    // counted.
    void FrameUpdated() override {
        ++Updates;
        UpdatedEvent->SetEvent();
    }
    std::shared_ptr<IktEventObj> UpdatedEvent = TktEventObj::Create(false);
    std::shared_ptr<IktContext> Context() override { return FContext; }
    bool ClockRunning() override { return false; }

private:
    std::shared_ptr<TFakeContext> FContext;
};

// A DVD subtitle stream of a bare format context.
struct TSubStream {
    // The context owns the stream, so freeing the context in the destructor frees both.
    AVFormatContext* Format = avformat_alloc_context();
    AVStream* Stream = avformat_new_stream(Format, nullptr);
    TSubStream() {
        Stream->codecpar->codec_type = AVMEDIA_TYPE_SUBTITLE;
        Stream->codecpar->codec_id = AV_CODEC_ID_DVD_SUBTITLE;
        Stream->time_base = {1, 90000};
    }
    ~TSubStream() { avformat_free_context(Format); }
};

// The bytes are copied into a packet of its own, so the caller's vector may go at once. The time
// is in ticks of the stream: 900000 / 90000 is 10 s.
TktFFmpegMessage SpuPacket(const std::vector<uint8_t>& Bytes, int64_t Pts90k) {
    AVPacket* P = av_packet_alloc();
    av_new_packet(P, static_cast<int>(Bytes.size()));
    std::copy(Bytes.begin(), Bytes.end(), P->data);
    P->pts = Pts90k;
    return {KTFFmpegMsg::Packet, P};
}
} // namespace

TEST(TktSubpictureTexture, VisibilityAndTheTimeToTheNextChange) {
    auto T = TktSubpictureTexture::CreateSubpictureTexture(nullptr, 10500000, 13000000, TktSubpicData(), 0);
    struct TCase {
        int64_t Now;
        bool Visible;
        uint32_t MS;
    };
    // At 10400000 the start is 100000 microseconds away, hence 100 ms. The start itself is visible
    // and the end is not. At 12999999 a single microsecond is left and is rounded up to 1 ms;
    // rounded down, the 0 would call for a change that is not due yet.
    for (const TCase& C : {TCase{10400000, false, 100}, TCase{10500000, true, 2500}, TCase{12999999, true, 1},
                           TCase{13000000, false, NoChange}}) {
        uint32_t MS = 0;
        EXPECT_EQ(T->GetVisibility(C.Now, MS), C.Visible) << C.Now;
        EXPECT_EQ(MS, C.MS) << C.Now;
    }
    // An end time of 0 means that the end is not known: the sub-picture stays visible and
    // announces no change.
    auto Open = TktSubpictureTexture::CreateSubpictureTexture(nullptr, 1000000, 0, TktSubpicData(), 0);
    uint32_t MS = 0;
    EXPECT_TRUE(Open->GetVisibility(99000000, MS));
    EXPECT_EQ(MS, NoChange);
}

TEST(TktSubpicData, ControlSequencesGiveSubframesByTheirDelay) {
    const auto Spu = DvdSpu();
    const auto Frames = DecodePacketSubframes(Spu.data(), static_cast<int32_t>(Spu.size()));
    // The unit has three control sequences, but the last one just ends the display and gives no
    // sub-frame.
    ASSERT_EQ(Frames.size(), 2u);
    EXPECT_EQ(Frames[0].StartTime, 0);
    EXPECT_EQ(Frames[1].StartTime, 1024);
    EXPECT_TRUE(Frames[0].SetColorMap && Frames[0].SetAlpha);
    EXPECT_EQ(Frames[0].ColorMap[1], 1);
    EXPECT_EQ(Frames[0].Alpha[0], 0);
    // The contrast has four bits and is spread over the full range: 15 * 17 = 255.
    EXPECT_EQ(Frames[0].Alpha[3], 255);
    EXPECT_TRUE(Frames[1].SetColorMap && !Frames[1].SetAlpha);
    EXPECT_EQ(Frames[1].ColorMap[0], 2);
    // A delay of 1 is 11 ms.
    auto One = Spu;
    // Byte 31 is the low byte of the delay of sequence 2. One unit is 1024/90 = 11.4 ms, cut to
    // 11.
    One[31] = 1;
    EXPECT_EQ(DecodePacketSubframes(One.data(), static_cast<int32_t>(One.size()))[1].StartTime, 11);
    // Hostile units: truncated, too short, offsets past the end.
    const auto Cut = DvdSpu(true);
    // One incomplete command rejects the whole unit, including the first sequence, which is
    // intact.
    EXPECT_TRUE(DecodePacketSubframes(Cut.data(), static_cast<int32_t>(Cut.size())).empty());
    EXPECT_TRUE(DecodePacketSubframes(Spu.data(), 9).empty());
    auto Far = Spu;
    // The control offset changes from 6 to 0xFF06, far beyond the 44 bytes.
    Far[2] = 0xFF;
    EXPECT_TRUE(DecodePacketSubframes(Far.data(), static_cast<int32_t>(Far.size())).empty());
    auto Loop = Spu;
    Loop[9] = 0xFF; // sequence 1 points past the unit
    // It is left open whether the first sequence survives, but nothing may be read from behind the
    // broken link.
    EXPECT_LE(DecodePacketSubframes(Loop.data(), static_cast<int32_t>(Loop.size())).size(), 1u);
}

TEST(TktSubpicData, PaletteFromSubframesPremultipliedAndButtonsCutOut) {
    TktSubpicData D;
    D.Valid = true;
    D.Area = {10, 10, 14, 12};
    D.PixelData = {0, 1, 2, 3, 3, 2, 1, 0};
    D.PaletteData.assign(256, 0);
    TktDVD_PGC_ColorTableRGB Table;
    // The grey value equals the index, so a palette entry shows which table entry it was made
    // from.
    for (uint32_t I = 0; I < 16; ++I)
        Table.Colors[I] = 0x00010101u * I;
    const auto Spu = DvdSpu();
    D.Subframes = DecodePacketSubframes(Spu.data(), static_cast<int32_t>(Spu.size()));
    ASSERT_TRUE(D.SetSubFrame(0, Table));
    EXPECT_EQ(D.PaletteData[0], 0x00000000u);
    EXPECT_EQ(D.PaletteData[3], 0xFF030303u);
    ASSERT_TRUE(D.SetSubFrame(1, Table)); // colours only: the alphas stay
    // Colour 0 now takes table entry 2 and keeps its alpha of 0, while colour 3 takes entry 1 and
    // keeps 255.
    EXPECT_EQ(D.PaletteData[0], 0x00020202u);
    EXPECT_EQ(D.PaletteData[3], 0xFF010101u);
    EXPECT_FALSE(D.SetSubFrame(2, Table));

    TktSubpicData P;
    P.PaletteData = {0x80FF0000u, 0xFF00FF00u, 0x00FFFFFFu, 0x40404040u, 0x80FF0000u};
    P.PremultiplyPalette();
    // Each channel is multiplied by the alpha and divided by 256, with the rest cut off: 255 * 128
    // / 256 gives 127, which is 0x7F. For an alpha of 255 the result is 254, so even an opaque 255
    // loses one step.
    EXPECT_EQ(P.PaletteData[0], 0x807F0000u);
    EXPECT_EQ(P.PaletteData[1], 0xFF00FE00u);
    EXPECT_EQ(P.PaletteData[2], 0x00000000u);
    EXPECT_EQ(P.PaletteData[4], 0x80FF0000u); // beyond the four: untouched

    TktDVD_VM_BtnHilightInfo Button;
    Button.Area = {11, 10, 13, 12};
    Button.Pallet[0] = 0x32; // emphasis 2 = 3, emphasis 1 = 2
    Button.Pallet[1] = 0x10; // pattern 1, background 0
    // The contrasts are packed like the colours above. Emphasis 1 has contrast 8, which becomes 8
    // * 17 = 0x88 as the alpha of entry 2.
    Button.Pallet[2] = 0xF8;
    Button.Pallet[3] = 0xF0;
    const TktSubpicData B = D.GetButton(Button, Table);
    ASSERT_TRUE(B.Valid);
    EXPECT_EQ(B.Area, Button.Area);
    // The button covers columns 1 and 2 of both rows: 1, 2 out of 0, 1, 2, 3 and then 2, 1 out of
    // 3, 2, 1, 0.
    EXPECT_EQ(B.PixelData, (std::vector<uint8_t>{1, 2, 2, 1}));
    EXPECT_EQ(B.PaletteData[1], 0xFF010101u);
    EXPECT_EQ(B.PaletteData[2], 0x88020202u);
    // The right edge of 15 lies past the picture's 14. Such a button is refused as a whole and not
    // clipped.
    Button.Area = {12, 10, 15, 12}; // partly outside
    EXPECT_FALSE(D.GetButton(Button, Table).Valid);
}

TEST(TktFFmpegPlayerSubpictureRenderer, ADvdSubpictureIsPublishedAtItsTimeAndRemovedAtItsEnd) {
    TSubStream S;
    TFakeSubpicHost Host;
    TktFFmpegPlayerSubpictureRenderer R;
    Host.Renderer = &R;
    R.SetPlayer(&Host);
    R.SetStream(S.Stream);
    ASSERT_TRUE(R.InitRenderer());
    ASSERT_TRUE(R.SubpicValid());
    // 10 s into the media.
    ASSERT_TRUE(R.Enqueue(SpuPacket(DvdSpu(), 900000)));
    // One second before the start the packet is already decoded and kept as LastRender, but the
    // host does not get it yet.
    Host.Clock = 9000000;
    ASSERT_TRUE(R.ProcessMessages(false));
    ASSERT_NE(R.LastRender(), nullptr);
    EXPECT_EQ(R.LastRender()->StartTime(), 10000000);
    EXPECT_EQ(R.LastRender()->EndTime(), 10000000 + 3413000);
    EXPECT_TRUE(R.LastRender()->GetHasSubframes());
    EXPECT_EQ(Host.Shown, nullptr); // not yet
    EXPECT_EQ(R.UpdateTimingLow(), 1000u);
    Host.Clock = 10000000;
    EXPECT_EQ(R.UpdateTimingLow(), 3413u); // published: its end is the next change it knows
    ASSERT_EQ(Host.Shown, R.LastRender());
    EXPECT_EQ(R.UpdateTimingLow(), 1024u); // on show, its next sub-frame comes first
    const auto Texture = Host.Shown->Texture();
    ASSERT_NE(Texture, nullptr);
    EXPECT_EQ(Texture->Width(), 8u);
    EXPECT_EQ(Texture->Height(), 4u);
    // The second colours 1024 ms after the start, not earlier.
    Host.Clock = 11023000;
    // The clock is 1023 ms past the start, one short of the change, so the first colours stay.
    R.UpdateTimingLow();
    EXPECT_EQ(R.LastRender()->GetActiveSubframe(), 0);
    Host.Clock = 11024000;
    R.UpdateTimingLow();
    EXPECT_EQ(R.LastRender()->GetActiveSubframe(), 1);
    // The new colours arrive as a new texture in place of the one held since the start.
    EXPECT_NE(Host.Shown->Texture(), Texture);
    Host.Clock = 13413000;
    // At its end the sub-picture is taken away from the host, and nothing else is waiting.
    EXPECT_EQ(R.UpdateTimingLow(), NoChange);
    EXPECT_EQ(Host.Shown, nullptr);
    // Publishing, the change of colours and the removal each have to reach the host.
    EXPECT_GE(Host.Updates.load(), 3);
}

TEST(TktFFmpegPlayerSubpictureRenderer, ForcedOnlyHidesUnforcedSubpicturesAndStateTravelsThroughTheQueue) {
    TSubStream S;
    TFakeSubpicHost Host;
    TktFFmpegPlayerSubpictureRenderer R;
    Host.Renderer = &R;
    R.SetPlayer(&Host);
    R.SetStream(S.Stream);
    R.SetForcedOnly(true); // before set-up: stored, applied by the set-up
    ASSERT_TRUE(R.InitRenderer());
    ASSERT_TRUE(R.Enqueue(SpuPacket(DvdSpu(), 0)));
    ASSERT_TRUE(R.ProcessMessages(false));
    // The unit uses the plain start command and is not forced, so it is held back. It is not lost:
    // further down it comes back without a second packet.
    EXPECT_EQ(R.LastRender(), nullptr);
    R.SetForcedOnly(false); // set up: through the queue, and the last sub-picture comes back
    // The new setting still waits in the queue, and LastRender follows once ProcessMessages takes
    // it. That way a change of state keeps its place among the packets.
    EXPECT_EQ(R.LastRender(), nullptr);
    ASSERT_TRUE(R.ProcessMessages(false));
    EXPECT_NE(R.LastRender(), nullptr);
    R.ClearSubpicture();
    ASSERT_TRUE(R.ProcessMessages(false));
    EXPECT_EQ(R.LastRender(), nullptr);
    // A state message whose value is not a Boolean is refused.
    ASSERT_TRUE(R.Enqueue({KTSubpicMsg::ForcedOnly, int64_t{7}}));
    EXPECT_THROW(R.ProcessMessages(false), EInvalidArgumentException);
}

TEST(TktFFmpegPlayerSubpictureRenderer, ItsThreadPublishesWhatArrivesAtTheClocksTime) {
    TSubStream S;
    TFakeSubpicHost Host;
    TktFFmpegPlayerSubpictureRenderer R;
    Host.Renderer = &R;
    R.SetPlayer(&Host);
    R.SetStream(S.Stream);
    ASSERT_TRUE(R.InitPlayer());
    // Half a second lies between the start at 0 and the end at 3413 ms, so the sub-picture is due
    // as soon as it is decoded.
    Host.Clock = 500000;
    R.SetPlaying(true);
    ASSERT_TRUE(R.Enqueue(SpuPacket(DvdSpu(), 0)));
    ASSERT_TRUE(Host.UpdatedEvent->WaitForSet(10000));
    R.SetPlaying(false);
    // Once the loop is back at its safe point, the host's pointer can be read without a race with
    // the publishing thread.
    R.WaitForSafeEvent();
    EXPECT_NE(Host.Shown, nullptr);
    R.DeInitPlayer();
}

TEST(TktFFmpegPlayerSubpictureRenderer, TheDiscsColourTableAndButtonHighlightShapeLaterSubpictures) {
    TSubStream S;
    TFakeSubpicHost Host;
    TktFFmpegPlayerSubpictureRenderer R;
    Host.Renderer = &R;
    R.SetPlayer(&Host);
    R.SetStream(S.Stream);
    ASSERT_TRUE(R.InitRenderer());
    TktDVD_PGC_ColorTableRGB Table;
    // All entries differ, and so do the three channels within an entry, so a wrong index or
    // swapped channels would show up.
    for (uint32_t I = 0; I < 16; ++I)
        Table.Colors[I] = 0x100000u * I + 0x0A0B0Cu;
    R.SetColorTable(Table); // set up: through the queue, one message a turn
    // This turn takes the colour table, so the packet queued next is decoded with the table in
    // place. Without it the next turn would take the table and leave the packet waiting.
    R.ProcessMessages(false);
    ASSERT_TRUE(R.Enqueue(SpuPacket(DvdSpu(), 0)));
    ASSERT_TRUE(R.ProcessMessages(false));
    ASSERT_NE(R.LastRender(), nullptr);
    // Colour k of the sub-picture is the table's entry its colour command names (3, 2, 1, 0).
    const std::vector<uint32_t>& Palette = R.LastRender()->Data().PaletteData;
    ASSERT_GE(Palette.size(), 4u);
    // The alpha is masked out, since it comes from the unit's contrast and not from the table.
    for (uint32_t K = 0; K < 4; ++K)
        EXPECT_EQ(Palette[K] & 0xFFFFFFu, Table.Colors[K] & 0xFFFFFFu) << K;

    // A selected button: the texture shows the button's cut-out in the button's colours.
    TktDVD_VM_HilightState Hilight;
    Hilight.Valid = true;
    // The area is in the coordinates of the picture: columns 1 and 2 of both rows.
    Hilight.Selected.Area = {1, 0, 3, 2};
    Hilight.Selected.Pallet[1] = 0x54; // pattern colour 5, background 4
    Hilight.Selected.Pallet[3] = 0xF0; // pattern opaque, background clear
    R.SetHilightState(Hilight);
    // No new packet is queued: the highlight alone makes the renderer build LastRender again from
    // the sub-picture it already has.
    ASSERT_TRUE(R.ProcessMessages(false));
    ASSERT_NE(R.LastRender(), nullptr);
    EXPECT_EQ(R.LastRender()->GetArea(), (TRect{1, 0, 3, 2}));
    // Table entry 5 is 0x500000 + 0x0A0B0C = 0x5A0B0C, so the opaque pattern colour is 0xFF5A0B0C.
    EXPECT_EQ(R.LastRender()->Data().PaletteData[1], 0xFF000000u | (Table.Colors[5] & 0xFFFFFFu));
    EXPECT_EQ(R.LastRender()->Data().PaletteData[0] >> 24, 0u);
}
