// The controller's playback commands (play, pause, stop, chapters, fast seeking, dragging the
// position), its animation count, its change brackets and the posting side of its notices, and
// the changes of the shared render data.
#include "base/core/KT.Types.h"
#include "base/synchronization/KT.ScopedLocks.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"
#include "presentation/show/CR.SlidePlaybackPorts.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Fast seeking speeds up the longer the button is held: from each threshold (ms since the seek
// began) on, one timer tick moves the position by factor x interval x 10 units of 100 ns, that is
// factor / 1000 times real time.
struct TSeekSpeed {
    uint64_t FromMS;
    int64_t Factor;
};
constexpr std::array<TSeekSpeed, 8> SeekSpeeds{{{0, 250},
                                                {250, 500},
                                                {500, 1000},
                                                {1000, 2000},
                                                {2000, 4000},
                                                {3000, 8000},
                                                {6000, 16000},
                                                {8000, 32000}}};
constexpr int32_t SeekIntervalMS = 15;

int64_t SeekFactor(uint64_t ElapsedMS) {
    for (auto it = SeekSpeeds.rbegin(); it != SeekSpeeds.rend(); ++it)
        if (ElapsedMS >= it->FromMS)
            return it->Factor;
    return SeekSpeeds.front().Factor;
}

// Pos moved by Step towards 0 or Limit, never past either (and without overflow at the limits).
int64_t SeekStep(int64_t Pos, int64_t Step, bool Rewinding, int64_t Limit) {
    Limit = std::max<int64_t>(Limit, 0);
    Pos = std::clamp<int64_t>(Pos, 0, Limit);
    if (Rewinding)
        return Pos > Step ? Pos - Step : 0;
    return Pos < Limit - Step ? Pos + Step : Limit;
}

} // namespace

// ---- playback commands ------------------------------------------------------------------------

void TktShowController::PlayLow(uint32_t Reason) {
    FPlayState = TktPlayBackState::pbsPlaying;
    PlayBackStateChanged();
    if (TktSlide* slide = CurrentSlide()) {
        slide->PlaySlide(Reason);
        if (FPreviewMode)
            PlayBackStateChanged();
    }
}

void TktShowController::PauseLow(uint32_t Reason) {
    FPlayState = TktPlayBackState::pbsPaused;
    PlayBackStateChanged();
    if (TktSlide* slide = CurrentSlide())
        slide->PauseSlide(Reason);
}

void TktShowController::Play() {
    TScopedLock<TktShowController> lock(*this);
    PlayLow(PlayFlags::Operator);
    FChildren.DoProcForObject(&TktShowController::Play);
}

void TktShowController::Pause() {
    TScopedLock<TktShowController> lock(*this);
    PauseLow(PlayFlags::Operator);
    FChildren.DoProcForObject(&TktShowController::Pause);
}

void TktShowController::Stop() {
    TScopedLock<TktShowController> lock(*this);
    FPreviewMode = false;
    FPlayState = TktPlayBackState::pbsStopped;
    TktSlide* slide = CurrentSlide();
    if (!slide)
        return;
    slide->StopSlide();
    PlayBackStateChanged();
    FChildren.DoProcForObject(&TktShowController::Stop);
}

void TktShowController::PlayPrev() {
    TScopedLock<TktShowController> lock(*this);
    if (TktSlide* slide = CurrentSlide()) {
        slide->PlayPrev();
        FChildren.DoProcForObject(&TktShowController::PlayPrev);
    }
}

void TktShowController::PlayNext() {
    TScopedLock<TktShowController> lock(*this);
    if (TktSlide* slide = CurrentSlide()) {
        slide->PlayNext();
        FChildren.DoProcForObject(&TktShowController::PlayNext);
    }
}

// ---- seeking ----------------------------------------------------------------------------------

void TktShowController::SeekForward() {
    SeekStart(false);
}

void TktShowController::SeekRewind() {
    SeekStart(true);
}

void TktShowController::SeekStart(bool Rewinding) {
    TScopedLock<TktShowController> lock(*this);
    TktSlide* slide = CurrentSlide();
    if (!slide || (Rewinding ? slide->Progress() <= 0 : slide->Progress() >= slide->Duration()))
        return;
    // A change of direction continues the seek: the animation stays counted once.
    const bool wasSeeking = FInSeek.exchange(true);
    FSeekStartTick = FSeekTickCount ? FSeekTickCount() : GetTickCount64();
    FSeekTimer->SetInterval(SeekIntervalMS);
    FSeekRewinding = Rewinding;
    FLastSeekPos = Progress();
    if (!wasSeeking)
        StartAnimation();
    if (MasterShowController()) // the master's timer drives the slaves
        return;
    BindSeekTimer();
    FSeekTimer->SetEnabled(slide->SeekStart(Rewinding));
}

void TktShowController::BindSeekTimer() {
    if (FSeekTimerBound)
        return;
    FSeekTimerBound = true;
    // The tick holds its own reference to the handle: removing it drops what is still queued.
    FSeekTimer->SetOnTimer([this, handle = FMsgHandle](TktThreadTimer*) {
        handle->Queue([this] {
            if (!FDestroying)
                SeekTimerTick();
        });
    });
}

void TktShowController::SeekTimerTick() {
    TScopedLock<TktShowController> lock(*this);
    // A tick queued before the seek ended arrives late: the slide has its own timer again.
    if (!FInSeek || !CurrentSlide())
        return;
    const uint64_t now = FSeekTickCount ? FSeekTickCount() : GetTickCount64();
    const uint64_t elapsed = now > FSeekStartTick ? now - FSeekStartTick : 0;
    const int64_t step = SeekFactor(elapsed) * FSeekTimer->Interval() * 10;
    FLastSeekPos = SeekStep(FLastSeekPos, step, FSeekRewinding, Duration());
    ApplySeekProgress(FLastSeekPos);
}

void TktShowController::ApplySeekProgress(int64_t Value) {
    TScopedLock<TktShowController> lock(*this);
    if (TktSlide* slide = CurrentSlide())
        slide->SetProgress(Value);
    FChildren.DoProcForObject(&TktShowController::ApplySeekProgress, Value);
    UpdateProgress();
}

void TktShowController::SeekEnd() {
    if (!FInSeek.exchange(false))
        return;
    FSeekTimer->SetEnabled(false);
    TScopedLock<TktShowController> lock(*this);
    if (TktSlide* slide = CurrentSlide())
        slide->SeekEnd();
    // The seek counted the animation whether or not its slide is still current.
    StopAnimation();
}

// ---- dragging the position --------------------------------------------------------------------

void TktShowController::ProgressStart() {
    TScopedLock<TktShowController> lock(*this);
    TktSlide* slide = CurrentSlide();
    if (!slide || FInProgress)
        return;
    FInProgress = true;
    StartAnimation();
    slide->ProgressStart();
    FChildren.DoProcForObject(&TktShowController::ProgressStart);
}

void TktShowController::ProgressEnd() {
    TScopedLock<TktShowController> lock(*this);
    if (!FInProgress)
        return;
    FInProgress = false;
    SetLastProgress(0, 0); // the next report is made afresh
    if (TktSlide* slide = CurrentSlide()) {
        slide->ProgressEnd();
        if (FBlackScreen || FLogoScreen) { // the show resumes here when black or logo ends
            FBlackLogoSlide = slide;
            slide->StoreBookMark();
        }
    }
    StopAnimation();
    FChildren.DoProcForObject(&TktShowController::ProgressEnd);
}

// ---- animation count --------------------------------------------------------------------------

void TktShowController::StartAnimation() {
    if (FAnimationCounter.fetch_add(1) == 0 && FRenderer)
        FRenderer->StartAnimation();
}

void TktShowController::StopAnimation() {
    int32_t count = FAnimationCounter.load();
    while (count > 0 && !FAnimationCounter.compare_exchange_weak(count, count - 1)) {
    }
    if (count == 1 && FRenderer) // an unpaired stop leaves the renderer alone
        FRenderer->StopAnimation();
}

// ---- change brackets --------------------------------------------------------------------------

void TktShowController::ChangeBegin() {
    ++FOnChangeLockCount;
}

void TktShowController::ChangeEnd() {
    if (--FOnChangeLockCount != 0)
        return;
    Invalidate();
    if (FWantOnChange)
        ShowChanged();
    // A slide extent change held back by the bracket is applied now, unless an update bracket
    // still collects it.
    if (IsUpdateFlagSet(2))
        CheckForUpdates();
}

void TktShowController::MouseChangeBegin() {
    if (FInMouseChange)
        return;
    ChangeBegin();
    FInMouseChange = true;
}

void TktShowController::MouseChangeEnd() {
    if (!FInMouseChange)
        return;
    ChangeEnd();
    FInMouseChange = false;
}

void TktShowController::CallChangeIfNeeded() {
    if (FWantOnChange || FWantShowChanged)
        DoChange();
}

// ---- notices ----------------------------------------------------------------------------------

void TktShowController::DoUpdate(uint32_t Flags) {
    if (Flags & 2)
        SlideMinMaxChanged(false);
    if (Flags & 4)
        Invalidate();
    if (Flags & 1)
        ShowContentChanged();
    if (Flags & 8)
        SelectionChanged();
    if (Flags & 16)
        CaretChanged();
    if (Flags & 64)
        PlayBackTypeChanged();
    if (Flags & 128)
        PlayBackStateChanged();
    if (Flags & 32)
        SlideChanged();
    if (Flags & 256)
        LiveSpellUpdate(FLiveSpellUpdateTextChanged);
    if (Flags & 512)
        ShowEnd();
}

void TktShowController::ShowContentChanged() {
    if (!DoUpdateAction(1))
        return;
    if (CurrentSlide())
        Invalidate();
    ShowChanged();
}

void TktShowController::ShowChanged() {
    if (Loading())
        return;
    if (FOnChangeLockCount <= 0) {
        FWantOnChange = false;
        if (FOnChange) {
            FWantShowChanged = true;
            PostOnce(FWaitingShowChangedMsg, NoticeShowChanged);
        }
    } else {
        FWantOnChange = true; // OnChange follows when the outermost bracket closes
        if (FOnChangeHot) {
            FWantShowChangedHot = true;
            PostOnce(FWaitingShowChangedHotMsg, NoticeShowChangedHot);
        }
    }
}

void TktShowController::SelectionChanged() {
    if (!DoUpdateAction(8))
        return;
    Invalidate();
    FWantSelectionChanged = true;
    PostNotice(NoticeSelectionChange);
}

void TktShowController::CaretChanged() {
    if (!DoUpdateAction(16))
        return;
    FWantCaretChanged = true;
    PostNotice(NoticeCaretChange);
}

void TktShowController::PlayBackStateChanged() {
    if (!DoUpdateAction(128))
        return;
    // The slaves follow their master: only the master tells the user interface.
    if (MasterShowController() || !FOnPlayBackStateChange)
        return;
    FWantPlayBackStateChange = true;
    PostOnce(FWaitingPlaybackStateChangeMsg, NoticePlayBackStateChange);
}

void TktShowController::PlayBackTypeChanged() {
    if (!DoUpdateAction(64) || !FOnPlayBackTypeChange)
        return;
    FWantPlayBackTypeChange = true;
    PostNotice(NoticePlayBackTypeChange);
}

void TktShowController::LiveSpellUpdate(bool TextChanged) {
    FLiveSpellUpdateTextChanged = TextChanged;
    if (DoUpdateAction(256) && FOnLiveSpellUpdate)
        FOnLiveSpellUpdate(this, TktLiveSpellUpdateState::lsusFocusedElement, TextChanged);
}

void TktShowController::MisspelledWordRightClicked(void* Sender, const std::u16string& MisspelledWord,
                                                   int32_t MisspelledWordIndex, void* ContextPopup) {
    if (FOnMisspelledWordRightClick)
        FOnMisspelledWordRightClick(Sender, MisspelledWord, MisspelledWordIndex, ContextPopup);
}

void TktShowController::SlideMinMaxChanged(bool WantInline) {
    {
        TktBeginEndObject::TLocked guard(*this);
        // Held back while updates are collected or a change gesture runs; replayed after.
        if (IsUpdating() || FOnChangeLockCount > 0) {
            AddUpdateFlag(2);
            return;
        }
        RemoveUpdateFlag(2);
    }
    bool changed = false;
    {
        TScopedLock<TktShowController> lock(*this);
        TktSlide* slide = CurrentSlide();
        if (FRenderer && FContextDims && slide)
            changed = FContextDims->SetMinMaxDims(slide->WorldMinMaxDims());
    }
    if (!changed)
        return;
    if (WantInline) {
        RaiseEvent(FOnSlideMinMaxChanged);
    } else if (FOnSlideMinMaxChanged) {
        FWantOnSlideMinMaxChanged = true;
        PostNotice(NoticeSlideMinMaxChanged);
    }
}

// ---- shared render data -----------------------------------------------------------------------

void TktShowController::ResourceDataChanged(TktShowResourceData& Data, uint32_t Flags) {
    // A render or media thread never waits for the model: the flags stay recorded in the data
    // and the main thread applies them.
    if (!TryLock()) {
        PostNotice(NoticeResourceDataChanged);
        return;
    }
    TScopeExit unlock([this] { UnLock(); });
    // While this thread collects the flags, each data hands its own over here.
    if (FApplyingResourceData)
        ResourceDataFlagsChanged(Data, Flags);
    else
        ApplyResourceDataChanges(false);
}

bool TktShowController::ApplyResourceDataChanges(bool Wait) {
    if (Wait)
        Lock();
    else if (!TryLock())
        return false;
    TScopeExit unlock([this] { UnLock(); });
    TUpdateBracket bracket(*this);
    const bool applying = std::exchange(FApplyingResourceData, true);
    uint32_t flags = 0;
    {
        TScopeExit restore([&] { FApplyingResourceData = applying; });
        flags = FResourceDataList->ResourceChangedDelay();
    }
    if (flags & ResourceDataFlags::cfDimsChanged)
        SlideMinMaxChanged(false);
    if (flags & ResourceDataFlags::cfInvalidate)
        Invalidate();
    bracket.End();
    return true;
}

void TktShowController::ResourceDataFlagsChanged(TktShowResourceData& Data, uint32_t Flags) {
    FPresentationList->ResourceDataChanged(Data, Flags);
}

void TktShowController::UpdateClipping() {
    TScopedLock<TktShowController> lock(*this);
    TktPresentation* presentation = CurrentPresentation();
    if (!presentation)
        return;
    for (int32_t i = 0; i < presentation->SlideCount(); ++i)
        presentation->GetSlide(i)->ValidateRender();
}

void TktShowController::PowerPointOutputResized() {
    if (FDisplayMode != TktPresentationDisplayMode::dmLive ||
        FDisplayType != TktPresentationDisplayType::dtMain)
        return;
    TScopedLock<TktShowController> lock(*this);
    TktSlide* bookMarkOptions =
        FBookMarkOptionsPresentation ? FBookMarkOptionsPresentation->CurrentSlide() : nullptr;
    for (TktSlide* slide :
         {CurrentSlide(), RenderState(TktRenderStateSlot::rsBookMark).Slide(), bookMarkOptions})
        if (auto* live =
                slide ? dynamic_cast<IktLiveShowData*>(slide->GetLivePowerPointResourceData()) : nullptr)
            live->OutputResized();
}
