#include "media/player/KT.VideoPlayerWrapper.h"

#include "graphics/media/KT.MediaHelpers.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int64_t NotSet = -1;
constexpr float NoPlayerFramesPerSec = 16.666666f;

// -1 (not set) passes unchanged.
int64_t ClipValue(int64_t Value) {
    return Value == NotSet ? NotSet : TktVideoPlayerWrapper::ToMicroseconds(Value);
}
} // namespace

TktVideoPlayerWrapper::TktVideoPlayerWrapper(TktAudioContextFactory AudioContexts)
    : FAudioContexts(std::move(AudioContexts)) {}

TktVideoPlayerWrapper::~TktVideoPlayerWrapper() {
    FVideoPlayer2.reset();
}

int64_t TktVideoPlayerWrapper::ToMicroseconds(int64_t Value) {
    const int64_t Q = Value / 10;
    const int64_t R = Value % 10;
    // Ties to even, with the remainder's sign.
    if (R > 5 || (R == 5 && (Q & 1)))
        return Q + 1;
    if (R < -5 || (R == -5 && (Q & 1)))
        return Q - 1;
    return Q;
}

void TktVideoPlayerWrapper::EnsurePlayer() {
    if (FVideoPlayer2)
        return;
    FVideoPlayer2 = std::make_unique<TktFFmpegPlayer>(FAudioContexts);
    TktFFmpegPlayer& P = *FVideoPlayer2;
    P.SetContext(FContext);
    P.SetAlphaChannelMode(FAlphaChannelMode);
    P.SetEndPos(ClipValue(FEndPos));
    P.SetStartPos(ClipValue(FStartPos));
    P.SetPausePos(ClipValue(FPausePos));
    P.SetPlayClipMode(FPlayClipMode);
    P.SetRepeating(FRepeating);
    P.DVDClipProps().Assign(FDVDClipProps);
    // A stored resume point wins over a position asked for before the open.
    if (!FDVDClipProps.DVDClipBookMark.empty())
        SetDVDBookMark(NewMemoryStream(FDVDClipProps.DVDClipBookMark), false);
    P.SetVolume(FVolume);
    P.SetLockMute(FLockMute);
    P.SetOnGraphComplete(FOnGraphComplete);
    P.SetOnDVDNewSegment(FOnDVDNewSegment);
    P.SetOnDVDProhibitedUOPSChange(FOnDVDProhibitedUOPSChange);
}

// ---- settings ----

void TktVideoPlayerWrapper::SetContext(std::shared_ptr<IktContext> Value) {
    FContext = std::move(Value);
    if (FVideoPlayer2)
        FVideoPlayer2->SetContext(FContext);
}

void TktVideoPlayerWrapper::SetAlphaChannelMode(TktVideoAlphaChannelMode Value) {
    FAlphaChannelMode = Value;
    if (FVideoPlayer2)
        FVideoPlayer2->SetAlphaChannelMode(Value);
}

void TktVideoPlayerWrapper::DeviceLost() {
    if (FVideoPlayer2)
        FVideoPlayer2->DeviceLost();
}

void TktVideoPlayerWrapper::DeviceChanged() {
    if (FVideoPlayer2)
        FVideoPlayer2->DeviceChanged();
}

void TktVideoPlayerWrapper::PlayPrev() {
    if (FVideoPlayer2)
        FVideoPlayer2->PlayPrev();
}

void TktVideoPlayerWrapper::PlayNext() {
    if (FVideoPlayer2)
        FVideoPlayer2->PlayNext();
}

bool TktVideoPlayerWrapper::GetCurrentBitmap(TktBitmap& Bitmap, bool AlphaRasterize) {
    return FVideoPlayer2 && FVideoPlayer2->GetCurrentBitmap(Bitmap, AlphaRasterize);
}

void TktVideoPlayerWrapper::SetPlayClipMode(TktVideoPlayerPlayClipMode Value) {
    FPlayClipMode = Value;
    FPlayClip = Value == TktVideoPlayerPlayClipMode::On;
    if (FVideoPlayer2)
        FVideoPlayer2->SetPlayClipMode(Value);
}

void TktVideoPlayerWrapper::SetPlayClip(bool Value) {
    SetPlayClipMode(Value ? TktVideoPlayerPlayClipMode::On : TktVideoPlayerPlayClipMode::Off);
}

void TktVideoPlayerWrapper::SetStartPos(int64_t Value) {
    FStartPos = Value;
    if (FVideoPlayer2)
        FVideoPlayer2->SetStartPos(ClipValue(Value));
}

void TktVideoPlayerWrapper::SetEndPos(int64_t Value) {
    FEndPos = Value;
    if (FVideoPlayer2)
        FVideoPlayer2->SetEndPos(ClipValue(Value));
}

void TktVideoPlayerWrapper::SetPausePos(int64_t Value) {
    FPausePos = Value;
    if (FVideoPlayer2)
        FVideoPlayer2->SetPausePos(ClipValue(Value));
}

void TktVideoPlayerWrapper::SetRepeating(bool Value) {
    FRepeating = Value;
    if (FVideoPlayer2)
        FVideoPlayer2->SetRepeating(Value);
}

void TktVideoPlayerWrapper::SetVolume(int32_t Value) {
    FVolume = Value;
    if (FVideoPlayer2)
        FVideoPlayer2->SetVolume(Value);
}

void TktVideoPlayerWrapper::SetLockMute(bool Value) {
    FLockMute = Value;
    if (FVideoPlayer2)
        FVideoPlayer2->SetLockMute(Value);
}

void TktVideoPlayerWrapper::SetOnGraphComplete(TOnGraphComplete Value) {
    FOnGraphComplete = std::move(Value);
    if (FVideoPlayer2)
        FVideoPlayer2->SetOnGraphComplete(FOnGraphComplete);
}

void TktVideoPlayerWrapper::SetOnDVDNewSegment(TktDVDBookmarkNotify Value) {
    FOnDVDNewSegment = std::move(Value);
    if (FVideoPlayer2)
        FVideoPlayer2->SetOnDVDNewSegment(FOnDVDNewSegment);
}

void TktVideoPlayerWrapper::SetOnDVDProhibitedUOPSChange(TktDVDProhibitedUOPSChangeNotify Value) {
    FOnDVDProhibitedUOPSChange = std::move(Value);
    if (FVideoPlayer2)
        FVideoPlayer2->SetOnDVDProhibitedUOPSChange(FOnDVDProhibitedUOPSChange);
}

// ---- opening ----

bool TktVideoPlayerWrapper::OpenDVD(std::u16string_view Drive) {
    EnsurePlayer();
    if (!FVideoPlayer2->OpenDVDNoStart(Drive))
        return false;
    ApplyPending();
    return true;
}

bool TktVideoPlayerWrapper::OpenFile(std::u16string_view FileName) {
    if (IsMidiFileExt(FileName))
        return false;
    EnsurePlayer();
    if (!FVideoPlayer2->OpenFileInfoOnly(FileName)) {
        FVideoPlayer2.reset();
        return false;
    }
    FVideoPlayer2->InitPlayerNoStart(); // a media without playback still counts as open
    ApplyPending();
    return true;
}

void TktVideoPlayerWrapper::ApplyPending() {
    FWantingFirstFrame = false;
    switch (FPositionType) {
    case TvwPositionType::ptGotoStart:
        GotoStart();
        break;
    case TvwPositionType::ptPosition:
        SetPosition(FLastPosition);
        break;
    case TvwPositionType::ptBookMark:
        SetDVDBookMark(FLastDVDBookMark, FLastSetClipProps);
        break;
    default:
        break;
    }
    FWantingFirstFrame = true;
    FVideoPlayer2->QueueFirstFrame();
}

void TktVideoPlayerWrapper::Stop() {
    if (FVideoPlayer2)
        FVideoPlayer2->CloseFile();
}

void TktVideoPlayerWrapper::ClearPending(bool KeepBookmark) {
    FLastPosition = NotSet;
    FLastGotoStart = false;
    if (!KeepBookmark)
        FLastDVDBookMark.reset();
    FPositionType = TvwPositionType::ptNone;
}

// ---- transport ----

void TktVideoPlayerWrapper::Play() {
    if (FVideoPlayer2)
        FVideoPlayer2->Play();
}

void TktVideoPlayerWrapper::Pause() {
    if (FVideoPlayer2)
        FVideoPlayer2->Pause();
}

void TktVideoPlayerWrapper::StepToNextFrame() {
    if (FVideoPlayer2)
        FVideoPlayer2->StepToNextFrame();
}

void TktVideoPlayerWrapper::ProgressStart() {
    if (FVideoPlayer2)
        FVideoPlayer2->ProgressStart();
}

void TktVideoPlayerWrapper::ProgressEnd() {
    if (FVideoPlayer2)
        FVideoPlayer2->ProgressEnd();
}

bool TktVideoPlayerWrapper::SeekStart(bool Rewinding, bool Grouped) {
    return FVideoPlayer2 && FVideoPlayer2->SeekStart(Rewinding, Grouped);
}

void TktVideoPlayerWrapper::SeekEnd() {
    if (FVideoPlayer2)
        FVideoPlayer2->SeekEnd();
}

int64_t TktVideoPlayerWrapper::Position() const {
    return FVideoPlayer2 ? FVideoPlayer2->Position() * 10 : 0;
}

void TktVideoPlayerWrapper::SetPosition(int64_t Value) {
    if (FWantingFirstFrame && Value == FLastPosition)
        return; // a repeat while the first picture is awaited
    ClearPending();
    FLastPosition = Value;
    if (FVideoPlayer2)
        FVideoPlayer2->SetPosition(Value == NotSet ? 0 : ToMicroseconds(Value));
    else
        FPositionType = TvwPositionType::ptPosition;
}

void TktVideoPlayerWrapper::GotoStart() {
    if (FWantingFirstFrame && FLastGotoStart)
        return;
    ClearPending();
    FLastGotoStart = true;
    if (FVideoPlayer2)
        FVideoPlayer2->GotoStart();
    else
        FPositionType = TvwPositionType::ptGotoStart;
}

TktVideoPlayerState TktVideoPlayerWrapper::State() const {
    return FVideoPlayer2 ? FVideoPlayer2->State() : TktVideoPlayerState::Stopped;
}

bool TktVideoPlayerWrapper::InSeek() const {
    return FVideoPlayer2 && FVideoPlayer2->InSeek();
}

bool TktVideoPlayerWrapper::IsEOF() const {
    return FVideoPlayer2 && FVideoPlayer2->IsEOF();
}

void TktVideoPlayerWrapper::SetEOF(bool Value) {
    if (FVideoPlayer2)
        FVideoPlayer2->SetEOF(Value);
}

int64_t TktVideoPlayerWrapper::FileDuration() const {
    return FVideoPlayer2 ? FVideoPlayer2->FileDuration() * 10 : 0;
}

int64_t TktVideoPlayerWrapper::Duration() const {
    return FVideoPlayer2 ? FVideoPlayer2->Duration() * 10 : 0;
}

// ---- picture ----

std::shared_ptr<IktTexture> TktVideoPlayerWrapper::Texture() {
    FWantingFirstFrame = false;
    return FVideoPlayer2 ? FVideoPlayer2->Texture() : nullptr;
}

std::shared_ptr<IktSubpictureTexture> TktVideoPlayerWrapper::SubPicTexture() const {
    return FVideoPlayer2 ? FVideoPlayer2->SubpicTexture() : nullptr;
}

int32_t TktVideoPlayerWrapper::FrameCounter() const {
    return FVideoPlayer2 ? FVideoPlayer2->FrameCounter() : 0;
}

int32_t TktVideoPlayerWrapper::VideoWidth() const {
    return FVideoPlayer2 ? FVideoPlayer2->VideoWidth() : 0;
}

int32_t TktVideoPlayerWrapper::VideoHeight() const {
    return FVideoPlayer2 ? FVideoPlayer2->VideoHeight() : 0;
}

TPointF TktVideoPlayerWrapper::VideoStretch() const {
    return FVideoPlayer2 ? FVideoPlayer2->VideoStretch() : TPointF{1, 1};
}

float TktVideoPlayerWrapper::FramesPerSec() const {
    return FVideoPlayer2 ? FVideoPlayer2->FramesPerSec() : NoPlayerFramesPerSec;
}

bool TktVideoPlayerWrapper::PreMultiplied() const {
    return FVideoPlayer2 ? FVideoPlayer2->PreMultiplied() : true;
}

bool TktVideoPlayerWrapper::UsingAlpha() const {
    if (FAlphaChannelMode != TktVideoAlphaChannelMode::acmAuto)
        return true;
    return FVideoPlayer2 && FVideoPlayer2->NativeAlpha();
}

std::shared_ptr<IktEventObj> TktVideoPlayerWrapper::CreateOnFrameEvent() {
    return FVideoPlayer2 ? FVideoPlayer2->CreateOnFrameEvent() : nullptr;
}

void TktVideoPlayerWrapper::AddOnFrameEvent(std::shared_ptr<IktEventObj> Event) {
    if (FVideoPlayer2)
        FVideoPlayer2->AddOnFrameEvent(std::move(Event));
}

void TktVideoPlayerWrapper::RemOnFrameEvent(const std::shared_ptr<IktEventObj>& Event) {
    if (FVideoPlayer2)
        FVideoPlayer2->RemOnFrameEvent(Event);
}

// ---- DVD menu input ----

bool TktVideoPlayerWrapper::KeyDown(uint16_t Key, uint32_t Shift) {
    return FVideoPlayer2 && FVideoPlayer2->KeyDown(Key, Shift);
}

bool TktVideoPlayerWrapper::MouseDown(int32_t Button, uint32_t Shift, TPoint Point, int32_t& Cursor) {
    return FVideoPlayer2 && FVideoPlayer2->MouseDown(Button, Shift, Point, Cursor);
}

bool TktVideoPlayerWrapper::MouseMove(uint32_t Shift, TPoint Point, int32_t& Cursor) {
    return FVideoPlayer2 && FVideoPlayer2->MouseMove(Shift, Point, Cursor);
}

bool TktVideoPlayerWrapper::MouseUp(int32_t Button, uint32_t Shift, TPoint Point, int32_t& Cursor) {
    return FVideoPlayer2 && FVideoPlayer2->MouseUp(Button, Shift, Point, Cursor);
}

// ---- DVD ----

std::shared_ptr<IktDVDInfo> TktVideoPlayerWrapper::DVDInfo() const {
    return FVideoPlayer2 ? FVideoPlayer2->DVDInfo() : nullptr;
}

std::shared_ptr<IktDVDPlayer> TktVideoPlayerWrapper::DVDPlayer() const {
    return FVideoPlayer2 ? FVideoPlayer2->DVDPlayer() : nullptr;
}

uint32_t TktVideoPlayerWrapper::DVDTitle() const {
    uint32_t Title = 0, Chapter = 0;
    const auto Info = DVDInfo();
    return Info && Info->GetCurrentTitleInfo(Title, Chapter) ? Title : 0;
}

void TktVideoPlayerWrapper::SetDVDTitle(uint32_t Value) {
    DVDSetTitle(Value);
}

bool TktVideoPlayerWrapper::DVDSetTitle(uint32_t Title) {
    const auto DVD = DVDPlayer();
    return DVD && DVD->DVDSetTitle(Title);
}

uint32_t TktVideoPlayerWrapper::DVDChapter() const {
    uint32_t Title = 0, Chapter = 0;
    const auto Info = DVDInfo();
    return Info && Info->GetCurrentTitleInfo(Title, Chapter) ? Chapter : 0;
}

void TktVideoPlayerWrapper::SetDVDChapter(uint32_t Value) {
    if (const auto DVD = DVDPlayer())
        DVD->DVDSetChapter(Value);
}

uint32_t TktVideoPlayerWrapper::DVDNumTitles() const {
    uint32_t Count = 0;
    const auto Info = DVDInfo();
    return Info && Info->GetTitleCount(Count) ? Count : 0;
}

uint32_t TktVideoPlayerWrapper::DVDNumChapters() const {
    uint32_t Title = 0, Chapter = 0, Count = 0;
    const auto Info = DVDInfo();
    return Info && Info->GetCurrentTitleInfo(Title, Chapter) && Info->GetTitleChapterCount(Title, Count)
               ? Count
               : 0;
}

uint32_t TktVideoPlayerWrapper::DVDAngle() const {
    const auto Info = DVDInfo();
    return Info ? Info->GetCurrentAngle() : 0;
}

void TktVideoPlayerWrapper::SetDVDAngle(uint32_t Value) {
    if (const auto DVD = DVDPlayer())
        DVD->DVDSetAngle(Value);
}

uint32_t TktVideoPlayerWrapper::DVDTrack(void (IktDVDInfo::*Get)(uint32_t&, uint32_t&)) const {
    uint32_t Track = 0, Count = 0;
    if (const auto Info = DVDInfo())
        (Info.get()->*Get)(Track, Count);
    return Track;
}

uint32_t TktVideoPlayerWrapper::DVDAudio() const {
    return DVDTrack(&IktDVDInfo::GetAudioTrack);
}

void TktVideoPlayerWrapper::SetDVDAudio(uint32_t Value) {
    if (const auto DVD = DVDPlayer())
        DVD->SetDVDAudioByTrack(Value);
}

uint32_t TktVideoPlayerWrapper::DVDSubPicture() const {
    return DVDTrack(&IktDVDInfo::GetSubPicTrack);
}

void TktVideoPlayerWrapper::SetDVDSubPicture(uint32_t Value) {
    if (const auto DVD = DVDPlayer())
        DVD->SetDVDSubpictureByTrack(Value);
}

std::shared_ptr<IMemoryStream> TktVideoPlayerWrapper::GetDVDBookMark() const {
    return FVideoPlayer2 ? FVideoPlayer2->GetDVDBookMarkStream() : nullptr;
}

bool TktVideoPlayerWrapper::SetDVDBookMark(const std::shared_ptr<IMemoryStream>& Stream, bool SetClipProps) {
    if (!Stream)
        return false;
    const bool Same = Stream == FLastDVDBookMark;
    if (FWantingFirstFrame && !Same && FLastDVDBookMark && FLastDVDBookMark->GetSize() == Stream->GetSize() &&
        std::ranges::equal(FLastDVDBookMark->Bytes(), Stream->Bytes()))
        return false; // a repeat while the first picture is awaited
    if (Stream->GetSize() == 0 && !(FLastDVDBookMark && FLastDVDBookMark->GetSize() > 0))
        return false;
    if (Same)
        ClearPending(true);
    else {
        ClearPending();
        FLastDVDBookMark = NewMemoryStream(TBytes(Stream->Bytes().begin(), Stream->Bytes().end()));
    }
    FLastSetClipProps = SetClipProps;
    if (FVideoPlayer2)
        FVideoPlayer2->SetDVDBookMarkStream(Stream, SetClipProps);
    else
        FPositionType = TvwPositionType::ptBookMark;
    return false;
}
