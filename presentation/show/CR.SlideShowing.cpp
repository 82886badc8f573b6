// The slide's side of showing: start and end of a showing, start position and bookmarks, the
// slide timer, the controller's playback commands, builds and the live elements.
#include "base/synchronization/KT.ScopedLocks.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"

namespace {

using T = TktElementPainterType;

// Carries a slide through a showing: picks the start position, plays its elements, runs the timer
// and steps builds. PrepareShow or ShowSlide sets the position before the elements play, once per
// showing under FSlideStartPosSet; HideSlide clears that flag so the next showing chooses afresh.
// Positions go to the painters of each element, playback commands to the foreground painters or
// the element list. On a live main output the GetLive methods find the element and render data of
// the live show, and PrevBuild and NextBuild try to step that show before they move to another
// slide.
template <class F>
void ForEachPainter(TktSlideElementList& List, F&& Proc) {
    for (int32_t i = 0; i < List.Count(); ++i) {
        TktSlideElement* element = List.Get(i);
        for (T type : {T::eptBackground, T::eptForeground, T::eptShape})
            Proc(element->Painter(type));
    }
}

template <class F>
void ForEachForeground(TktSlideElementList& List, F&& Proc) {
    for (int32_t i = 0; i < List.Count(); ++i)
        Proc(List.Get(i)->ForegroundPainter());
}

bool AutoAdvance(TktSlideAdvanceType Action) {
    return Action == TktSlideAdvanceType::saAuto || Action == TktSlideAdvanceType::saDelay;
}

} // namespace

// ---- showing ----------------------------------------------------------------------------------

void TktSlide::PrepareShow() {
    SetStartPosition();
    FElementList->PlayElements(PlayFlags::PrepareShow);
}

void TktSlide::ShowSlide() {
    FShowing = true;
    // When PrepareShow has already run, this returns at once and the position set there stands. It
    // has to precede PlayElements, or playback would begin at the old place.
    SetStartPosition();
    FElementList->PlayElements(PlayFlags::Shown);
    if (TktShowController* controller = ShowController())
        controller->UpdateProgress();
    PlayBackSettingsChanged();
    // Does nothing unless the controller is playing, so a slide shown while paused keeps its clock
    // still.
    StartSlideTimer();
}

void TktSlide::HideSlide() {
    FShowing = false;
    FFirstSlide = false;
    FElementList->PauseElements(PlayFlags::Shown);
    PauseSlideTimer();
    FSlideStartPosSet = false;
}

// ---- start position and bookmarks ------------------------------------------------------------

void TktSlide::SetStartPosition() {
    if (FSlideStartPosSet)
        return;
    FSlideStartPosSet = true;
    // A bookmark is used only if valid, and a forced one wins over both AlwaysStartFromBeginning
    // and a pending ResetSlideToStart. NoStart is true either way because ShowSlide starts the
    // timer itself after the elements play.
    if (!FBookMarkValid || (!FForceBookMark && (AlwaysStartFromBeginning() || FWantGotoStart)))
        RestartPlayBack(true);
    else
        ResumeAtBookMark(true);
}

// Takes the clock, the progress fields and the painters back to the start and uses up a pending
// start request. FSlideAdvanceStarted is left alone, so the StartSlideTimer at the end does not
// call StartAnimation a second time for an advance already under way.
void TktSlide::RestartPlayBack(bool NoStart) {
    ++FRestartCount;
    FForceBookMark = false;
    FPlayBackBookMark = 0;
    FStartTime.Reset();
    FStartTime.Pause();
    FSlideTimerRunning = false;
    ForEachPainter(*FElementList, [](TktElementPainter& P) { P.GotoStart(); });
    FProgress = 0;
    FStopwatchProgress = 0;
    FWantGotoStart = false;
    FWaitingForUserAction = false;
    if (!NoStart)
        StartSlideTimer();
}

// A stored DVD state is preferred when a DVD player is present; otherwise the slide goes to the
// stored time. Without a valid bookmark the position does not move, and the timer stays paused
// even when NoStart is false.
void TktSlide::ResumeAtBookMark(bool NoStart) {
    FStartTime.Reset();
    FStartTime.Pause();
    FSlideTimerRunning = false;
    if (FBookMarkValid) {
        FWantGotoStart = false;
        auto* player = dynamic_cast<IktSlideMediaPlayer*>(GetDVDResourceData());
        if (player && FPlayBackDVDBookMark) {
            FPlayBackDVDBookMark->SetPosition(0);
            player->SetDVDBookMark(*FPlayBackDVDBookMark);
        } else {
            SetProgress(FPlayBackBookMark);
        }
        FForceBookMark = false;
        if (!NoStart)
            StartSlideTimer();
    } else {
        FForceBookMark = false;
    }
}

void TktSlide::StoreBookMark() {
    FBookMarkValid = true;
    FPlayBackDVDBookMark.reset();
    FPlayBackBookMark = FProgress;
    if (auto* player = dynamic_cast<IktSlideMediaPlayer*>(GetDVDResourceData()))
        FPlayBackDVDBookMark = player->GetDVDBookMark();
}

// Lets this slide take over at the point where Slide is now. The bookmark is forced, so it
// outranks the start-from-beginning setting, but SetStartPosition reads it only if the position of
// this showing has not been set yet. A null Slide changes nothing.
void TktSlide::SetStartPlayBackBookMarks(TktSlide* Slide) {
    if (!Slide)
        return;
    FBookMarkValid = true;
    FForceBookMark = true;
    FWantGotoStart = false;
    FPlayBackDVDBookMark.reset();
    FPlayBackBookMark = Slide->FProgress;
    if (auto* player = dynamic_cast<IktSlideMediaPlayer*>(Slide->GetDVDResourceData()))
        FPlayBackDVDBookMark = player->GetDVDBookMark();
}

void TktSlide::SetProgress(int64_t Value) {
    FProgress = Value;
    FStopwatchProgress = Value;
    FStartTime.SetProgress(Value);
    ForEachPainter(*FElementList, [Value](TktElementPainter& P) { P.SetProgress(Value); });
}

// Only leaves a request: nothing moves until SetStartPosition next runs, and a forced bookmark
// overrides it.
void TktSlide::ResetSlideToStart() {
    FWantGotoStart = true;
    FWaitingForUserAction = false;
}

// Returns the first foreground render data that is video with a DVD player, else null. The pointer
// is borrowed from the painter's smart pointer, so use it at once and do not keep it.
TktShowResourceData* TktSlide::GetDVDResourceData() {
    for (int32_t i = 0; i < FElementList->Count(); ++i) {
        TktShowResourceData* data = FElementList->Get(i)->ForegroundPainter().ResourceData().get();
        auto* player = dynamic_cast<IktSlideMediaPlayer*>(data);
        if (data && data->ResourceType() == TktShowResourceType::rtVideo && player &&
            player->MediaType() == TktPlayerMediaType::pmtDVD)
            return data;
    }
    return nullptr;
}

// ---- slide timer and playback commands --------------------------------------------------------

void TktSlide::StartSlideTimer() {
    TktShowController* controller = ShowController();
    if (!controller || controller->PlayState() != TktPlayBackState::pbsPlaying)
        return;
    FStartTime.Play();
    FSlideTimerRunning = true;
    // FSlideAdvanceStarted pairs each StartAnimation with one StopAnimation in PauseSlideTimer,
    // however often the timer is started or paused in between.
    if (AutoAdvance(GetEffectiveSlideAdvanceAction()) && !FSlideAdvanceStarted) {
        FSlideAdvanceStarted = true;
        controller->StartAnimation();
    }
}

void TktSlide::PauseSlideTimer() {
    FStartTime.Pause();
    FSlideTimerRunning = false;
    if (FSlideAdvanceStarted) {
        FSlideAdvanceStarted = false;
        if (TktShowController* controller = ShowController())
            controller->StopAnimation();
    }
}

void TktSlide::PlaySlide(uint32_t Flags) {
    if (!FShowing)
        return;
    FElementList->PlayElements(Flags);
    PlayBackSettingsChanged();
    StartSlideTimer();
}

void TktSlide::PauseSlide(uint32_t Flags) {
    if (!FShowing)
        return;
    FElementList->PauseElements(Flags);
    PauseSlideTimer();
}

void TktSlide::PlayBackSettingsChanged() {
    if (FDestroying)
        return;
    FElementList->UpdatePlayback();
}

// Progress returns to 0 even for a slide that is not showing; the elements are stopped only if it
// is. The bookmark is not touched.
void TktSlide::StopSlide() {
    if (FShowing)
        FElementList->Stop();
    SetProgress(0);
}

void TktSlide::PlayPrev() {
    ForEachForeground(*FElementList, [](TktElementPainter& P) { P.PlayPrev(); });
}

void TktSlide::PlayNext() {
    ForEachForeground(*FElementList, [](TktElementPainter& P) { P.PlayNext(); });
}

bool TktSlide::SeekStart(bool Rewinding) {
    PauseSlideTimer();
    bool any = false;
    // SeekStart stands on the left of the or, so every foreground painter is called; the other way
    // round, the first success would cut off the rest.
    ForEachForeground(*FElementList, [&](TktElementPainter& P) { any = P.SeekStart(Rewinding) || any; });
    return any;
}

void TktSlide::SeekEnd() {
    ForEachForeground(*FElementList, [](TktElementPainter& P) { P.SeekEnd(); });
    StartSlideTimer();
}

void TktSlide::ProgressStart() {
    // The clock stops before the elements begin their progress change, and ProgressEnd starts it
    // again after they have ended it.
    PauseSlideTimer();
    FElementList->ProgressStart();
}

void TktSlide::ProgressEnd() {
    FElementList->ProgressEnd();
    StartSlideTimer();
}

void TktSlide::SetElementsAtEndOfSlide() {
    ForEachPainter(*FElementList, [](TktElementPainter& P) { P.SetAtEndOfSlide(); });
}

// ---- builds and live elements -----------------------------------------------------------------

bool TktSlide::OnLiveMainOutput() {
    TktShowController* controller = ShowController();
    return controller && controller->DisplayMode() == TktPresentationDisplayMode::dmLive &&
           controller->DisplayType() == TktPresentationDisplayType::dtMain;
}

TktSlideElement* TktSlide::GetLivePowerPointElement() {
    TktPresentation* presentation = Presentation();
    if (!OnLiveMainOutput() || presentation->PresentationType() != TPresentationKind::PowerPoint)
        return nullptr;
    TktSlideElement* element = FElementList->FindByUID(u"POWERPOINT");
    auto* info = element ? dynamic_cast<IktPowerPointResourceInfo*>(element->ForegroundResource()) : nullptr;
    // Null also when the resource does not confirm a usable version; PrepareSlide and
    // InitResourceData then go on to the ordinary elements.
    return info && info->ValidPowerPointVersion() ? element : nullptr;
}

TktSlideElement* TktSlide::GetLiveWebElement() {
    TktPresentation* presentation = Presentation();
    if (!OnLiveMainOutput() || presentation->PresentationType() != TPresentationKind::Web)
        return nullptr;
    return FElementList->FindByUID(u"WEB");
}

TktSlideElement* TktSlide::GetLiveBuildVideoControlElement() {
    return OnLiveMainOutput() ? FElementList->FindByUID(u"BUILDVIDEOCONTROL") : nullptr;
}

TktSlideElement* TktSlide::GetLiveBuildVideoElement() {
    return OnLiveMainOutput() ? FElementList->FindByType(TktSlideElementType::etBuildVideo) : nullptr;
}

// Both the port and the kind must match, or the answer is null. PaintList relies on that when it
// casts the result without a test.
TktShowResourceData* TktSlide::LiveData(TktSlideElement* Element, TktLiveDataKind Kind) {
    if (!Element)
        return nullptr;
    TktShowResourceData* data = Element->ForegroundPainter().ResourceData().get();
    auto* live = dynamic_cast<IktLiveShowData*>(data);
    return live && live->LiveDataKind() == Kind ? data : nullptr;
}

TktShowResourceData* TktSlide::GetLivePowerPointResourceData() {
    return LiveData(GetLivePowerPointElement(), TktLiveDataKind::ldkPowerPoint);
}

TktShowResourceData* TktSlide::GetLiveWebResourceData() {
    return LiveData(GetLiveWebElement(), TktLiveDataKind::ldkWeb);
}

TktShowResourceData* TktSlide::GetLiveBuildVideoResourceData() {
    return LiveData(GetLiveBuildVideoElement(), TktLiveDataKind::ldkBuildVideo);
}

TktShowResourceData* TktSlide::GetLiveBuildVideoControllerResourceData() {
    return LiveData(GetLiveBuildVideoControlElement(), TktLiveDataKind::ldkBuildVideoControl);
}

TktShowResourceData* TktSlide::GetLiveBuildResourceData() {
    if (TktShowResourceData* data = GetLivePowerPointResourceData())
        return data;
    return GetLiveBuildVideoControllerResourceData();
}

namespace {

// Steps the live show one build when it runs; False when the slide itself has to move.
bool StepLiveBuild(TktSlide& Slide, bool Forward) {
    // The presentation is used untested below, so the caller must have checked it, as PrevBuild
    // and NextBuild do. True means the step went to the live show, whether or not it had a build
    // left. A paused show is passed over.
    TktShowController* controller = Slide.ShowController();
    TktPresentation* presentation = Slide.Presentation();
    if (!controller || controller->PlayState() == TktPlayBackState::pbsStopped ||
        presentation->PresentationType() != TPresentationKind::PowerPoint)
        return false;
    auto step = [Forward](IktLiveShowData& Live, TktSlideElement* Element) {
        Forward ? Live.NextBuild(Element) : Live.PrevBuild(Element);
        return true;
    };
    if (auto* live = dynamic_cast<IktLiveShowData*>(Slide.GetLivePowerPointResourceData());
        live && !live->Paused())
        return step(*live, nullptr);
    // A control without timing does not know its builds, so the slide moves instead.
    if (auto* live = dynamic_cast<IktLiveShowData*>(Slide.GetLiveBuildVideoControllerResourceData());
        live && !live->Paused() && live->HasTiming())
        return step(*live, Slide.GetLiveBuildVideoControlElement());
    return false;
}

} // namespace

void TktSlide::PrevBuild() {
    TktPresentation* presentation = Presentation();
    if (!presentation)
        return;
    TScopedLock<TktSlide> lock(*this);
    if (StepLiveBuild(*this, false))
        return;
    // Restarting clears FWaitingForUserAction, so going back once replays an auto-advancing slide
    // that waits, and going back again reaches the previous slide unless it is waiting once more.
    if (FWaitingForUserAction && AutoAdvance(GetEffectiveSlideAdvanceAction())) {
        RestartPlayBack(false);
        return;
    }
    presentation->PrevSlide();
}

void TktSlide::NextBuild() {
    TktPresentation* presentation = Presentation();
    if (!presentation)
        return;
    TScopedLock<TktSlide> lock(*this);
    if (StepLiveBuild(*this, true))
        return;
    presentation->NextSlide(true);
}

// ---- render data and editor forwards ----------------------------------------------------------

void TktSlide::InitResourceData() {
    if (Prepared())
        return;
    // Each element decides whether it needs its render data now (WantsResourceData).
    const auto bind = [](TktSlideElement& Element) { Element.InitResourceData(); };
    TktSlideElement* live = GetLivePowerPointElement();
    if (!live)
        live = GetLiveWebElement();
    if (live) { // only the live element shows anything on this output
        bind(*live);
        return;
    }
    // Opened only for the full list; the live element above is bound without an update bracket.
    TUpdateBracket bracket(*this);
    for (int32_t i = 0; i < FElementList->Count(); ++i)
        bind(*FElementList->Get(i));
    bracket.End();
}

void TktSlide::UnFocusElements() {
    for (int32_t i = 0; i < FElementList->Count(); ++i)
        FElementList->Get(i)->SetFocused(false);
}

void TktSlide::NotifyElementsHidden() {
    FElementList->ElementHidden();
}

bool TktSlide::InsertText(const std::u16string& Text) {
    return FElementList->TextInput(Text);
}

void TktSlide::VolumeChanged() {
    FElementList->VolumeChanged();
}
