#include "media/player/KT.MediaDetail.h"

#include "graphics/media/KT.MediaFrames.h"
#include "media/player/KT.FFmpeg.Player.h"

#include <algorithm>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {
constexpr int64_t EightSeconds = 80000000;
constexpr int64_t TwoSeconds = 20000000;
constexpr int32_t FlatCoverage = 85;
} // namespace

int64_t PosterStartPos(int64_t StartPos, int64_t Duration) {
    if (StartPos != -1)
        return std::max<int64_t>(0, StartPos);
    if (Duration / 2 >= EightSeconds)
        return Duration / 2;
    return std::max<int64_t>(0, Duration - EightSeconds);
}

void SetDetailSize(TktMediaDetailInput& Input) {
    TktMediaDetailInfo& D = *Input.PMediaDetailInfo;
    D.Width = Input.Width;
    D.Height = Input.Height;
    if (Input.AlphaChannelMode == TktVideoAlphaChannelMode::acmTopToBottom)
        D.Height = Input.Height / 2;
    else if (Input.AlphaChannelMode == TktVideoAlphaChannelMode::acmSideBySide)
        D.Width = Input.Width / 2;
}

namespace {
struct TGrab {
    bool Ok = true; // no error was caught
    bool Found = false;
    int32_t Coverage = 0;
};

TGrab GrabFrameAt(TktMediaDetailInput& Input, TktFFmpegPlayer& Player, int64_t Pos) {
    TktBitmap& B = *Input.Bitmap;
    const bool Want = B.WantLuminaceCoverage();
    B.SetWantLuminaceCoverage(true);
    TGrab G;
    G.Found = Player.GetBitmapAtPos(B, Pos / 10, false);
    if (Input.AlphaChannelMode != TktVideoAlphaChannelMode::acmAuto && !B.IsEmpty()) {
        auto Copy = TktBitmap::CreateSameBitmap(B);
        CopyPixelsTo(B, *Copy, Input.AlphaChannelMode);
        Copy->SetWantLuminaceCoverage(true);
        G.Coverage = Copy->LuminaceCoverage();
    } else {
        G.Coverage = B.LuminaceCoverage();
    }
    B.SetWantLuminaceCoverage(Want);
    return G;
}

TGrab TryGrabFrameAt(TktMediaDetailInput& Input, TktFFmpegPlayer& Player, int64_t Pos) {
    TGrab G;
    try {
        G = GrabFrameAt(Input, Player, Pos);
    } catch (...) {
        G = TGrab{false, false, 0};
    }
    // Cover art answers False but is the picture of an audio file.
    const AVStream* V = Player.VideoRenderer()->Stream();
    const bool CoverArt = G.Ok && V && (V->disposition & AV_DISPOSITION_ATTACHED_PIC);
    if ((!G.Found && !CoverArt) || Input.Bitmap->IsEmpty()) {
        Input.Bitmap->SetSize(Input.Width, Input.Height);
        Input.Bitmap->Clear(TAlphaColor(0));
    }
    return G;
}
} // namespace

bool PickPosterFrame(TktMediaDetailInput& Input, TktFFmpegPlayer& Player) {
    const int64_t D = Input.PMediaDetailInfo->Duration;
    const int64_t S = PosterStartPos(Input.StartPos, D);
    TGrab G = TryGrabFrameAt(Input, Player, S);
    if (!G.Ok)
        return false;
    if (!G.Found)
        return true;
    int32_t Best = G.Coverage;
    int64_t BestPos = S;
    int64_t P = S;
    while (P <= D && P - S <= EightSeconds && G.Coverage > FlatCoverage) {
        if (G.Coverage < Best) {
            Best = G.Coverage;
            BestPos = P;
        }
        P += TwoSeconds;
        G = TryGrabFrameAt(Input, Player, P);
        if (!G.Ok)
            return false;
        if (!G.Found)
            return true;
    }
    if (G.Coverage > FlatCoverage && BestPos <= D)
        if (!TryGrabFrameAt(Input, Player, BestPos).Ok)
            return false;
    return true;
}

bool ReadVideoDetails(TktMediaDetailInput& Input) {
    // Opened for information only: no playback threads run, pictures decode on this thread.
    TktFFmpegPlayer Player;
    Player.SetAlphaChannelMode(Input.AlphaChannelMode);
    if (!Player.OpenFileInfoOnly(Input.FileName))
        return false;
    TktMediaDetailInfo& Info = *Input.PMediaDetailInfo;
    Info.vStreamType = Player.VideoStreamType();
    Info.aStreamType = Player.AudioStreamType();
    Info.aStreamProfile = Player.AudioStreamProfile();
    Info.vStreamCount = Player.VideoStreamCount();
    Info.aStreamCount = Player.AudioStreamCount();
    const bool AudioOnly = Info.vStreamCount == 0 && Info.aStreamCount > 0;
    if ((Info.vStreamType == 0 && !AudioOnly) || !Player.InitReaderIfNeeded())
        return false;
    Input.Width = AudioOnly ? 0 : Player.VideoWidth();
    Input.Height = AudioOnly ? 0 : Player.VideoHeight();
    Info.Duration = Player.Duration() * 10;
    SetDetailSize(Input);
    if (!Input.Bitmap)
        return true;
    return PickPosterFrame(Input, Player);
}

bool MediaDetailFromVideo(std::u16string_view FileName, int64_t StartPos, TktBitmap* Bitmap,
                          TktVideoAlphaChannelMode AlphaChannelMode, TktMediaDetailInfo* PMediaDetailInfo) {
    TktMediaDetailInfo Local;
    TktMediaDetailInput Input;
    Input.FileName = FileName;
    Input.StartPos = StartPos;
    Input.Bitmap = Bitmap;
    Input.AlphaChannelMode = AlphaChannelMode;
    Input.PMediaDetailInfo = PMediaDetailInfo ? PMediaDetailInfo : &Local;
    *Input.PMediaDetailInfo = {};
    return ReadVideoDetails(Input);
}
