// Go-live requests and their preparation: a request changes the render states at once, under the
// model lock, on the thread that makes it; the prepare state it fills is then prepared inline or
// on the controller's prepare worker and handed to the painting (paint state) or, while its
// resources load, parked in the delayed state.
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Format.h"
#include "base/core/KT.Log.h"
#include "base/core/KT.Utf8.h"
#include "base/synchronization/KT.ScopedLocks.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// The controller whose prepare worker runs on this thread; it must not wait for its own pause.
thread_local const TktShowController* PrepareWorkerOf = nullptr;

constexpr uint32_t RepaintFlag = 4;

bool IsLiveMode(TktPresentationDisplayMode Mode) {
    return Mode == TktPresentationDisplayMode::dmLive || Mode == TktPresentationDisplayMode::dmFoldBack;
}

// The text of the exception being handled, for the failure notice.
std::u16string CurrentExceptionText() {
    try {
        throw;
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return KTStr::FromUTF8(e.what());
    } catch (...) {
        return u"unknown error";
    }
}

} // namespace

// The named steps of a go-live request; the caller holds the model lock.
struct TktGoLiveSteps {
    TktShowController& C;
    bool BasicChange;

    TktShowControllerRenderState& State(TktRenderStateSlot Slot) { return C.RenderState(Slot); }
    TktShowControllerRenderState& Prepare() { return State(TktRenderStateSlot::rsPrepare); }
    TktShowControllerRenderState& Current() { return State(TktRenderStateSlot::rsCurrent); }
    TktShowControllerRenderState& BookMark() { return State(TktRenderStateSlot::rsBookMark); }
    bool Covered() const { return C.FBlackScreen || C.FLogoScreen; }

    // The first-slide mark moves along a presentation until its first slide has been shown.
    void MarkFirstSlide(TktSlide* S) {
        if (!S)
            return;
        if (TktSlide* current = C.CurrentSlide(); current && S->Presentation() == C.CurrentPresentation()) {
            if (current->Showing() || !current->FirstSlide())
                return;
            current->SetFirstSlide(false);
        }
        S->SetFirstSlide(true);
    }

    void NewItemPlayState() {
        if (BasicChange)
            return;
        switch (C.FDisplayMode) {
        case TktPresentationDisplayMode::dmPreviewEdit:
        case TktPresentationDisplayMode::dmLive:
        case TktPresentationDisplayMode::dmFoldBack:
            C.FPlayState = TktPlayBackState::pbsPlaying;
            break;
        default:
            C.FPreviewMode = false;
            C.FPlayState = TktPlayBackState::pbsStopped;
            break;
        }
    }

    // The current presentation is marked deleted at the next go-live (never the black or logo
    // one, nor the one the bookmark returns to).
    void LeaveCurrentPresentation() {
        TktPresentation* current = C.CurrentPresentation();
        if (!current || current == C.FBlackPresentation || current == C.FLogoPresentation)
            return;
        if (TktPresentation* bookMark = C.BookMarkPresentation())
            C.FDeletePresentation = current == bookMark ? C.FDeletePresentation : current;
        else
            C.FDeletePresentation = current;
    }

    void MakeCurrent(TktSlide* S) {
        if (TktPresentation* current = C.CurrentPresentation())
            current->SetCurrentSlideLow(S);
        C.FProgressValid = false;
    }

    void StartSlide(TktSlide* S) {
        if (TktPresentation* presentation = S->Presentation())
            presentation->MinMaxDimsChanged();
        S->SetStartPosition();
        Prepare().SetSlide(S);
        C.PlayBackTypeChange();
    }

    // The common part of the requests that show another presentation.
    void ShowPresentation(TktGoLiveState Request, TktSlide* Slide) {
        MarkFirstSlide(Slide);
        NewItemPlayState();
        if (Slide != C.CurrentSlide() && C.FDisplayMode != TktPresentationDisplayMode::dmEdit &&
            Request != TktGoLiveState::lsOptions && C.FAutoCleanup && C.CurrentSlide())
            LeaveCurrentPresentation();
        Current().SetSlide(Slide);
        MakeCurrent(Slide);
        if (TktPresentation* current = C.CurrentPresentation())
            current->ResetSlidesToStart();
        StartSlide(Slide);
    }

    // The current slide stores its bookmark and is remembered as the slide black or logo left.
    void CoverShow() {
        if (TktSlide* current = C.CurrentSlide())
            current->StoreBookMark();
        C.FBlackLogoSlide = C.CurrentSlide();
    }

    // Black or the logo goes up over the show; false when it is up or has nothing to show.
    bool Cover(bool Logo) {
        TktPresentation* cover = Logo ? C.FLogoPresentation : C.FBlackPresentation;
        bool& up = Logo ? C.FLogoScreen : C.FBlackScreen;
        bool& other = Logo ? C.FBlackScreen : C.FLogoScreen;
        if (up || !CurrentOf(cover))
            return false;
        if (!other) // switching between the two keeps the bookmark stored first
            CoverShow();
        up = true;
        other = false;
        if (Logo)
            cover->SetCurrentSlideNumLow(1);
        Prepare().SetSlide(CurrentOf(cover));
        return true;
    }

    void Uncover() {
        TktSlide* current = C.CurrentSlide();
        Prepare().SetSlide(current);
        if (auto& delayed = State(TktRenderStateSlot::rsDelayed); delayed.Slide() != current)
            delayed.Clear();
        if (current == C.FBlackLogoSlide)
            current->SetForceBookMark(true);
        C.PlayBackTypeChange();
    }

    void ClearOrUnClear(TktSlide* Slide) {
        if (Covered())
            return;
        if (Slide) {
            Prepare().SetSlide(Slide);
            Current().SetSlide(Slide);
        } else {
            Prepare().SetSlide(C.CurrentSlide());
        }
    }

    static TktSlide* CurrentOf(TktPresentation* Presentation) {
        return Presentation ? Presentation->CurrentSlide() : nullptr;
    }

    // Applies Request; it may be rewritten (leaving options returns to black or logo).
    void Apply(TktGoLiveState& Request, TktSlide* Slide) {
        using enum TktGoLiveState;
        TktSlide* current = C.CurrentSlide();
        switch (Request) {
        case lsNextPresentation:
            if (C.FAutoCleanup)
                if (TktPresentation* bookMark = C.BookMarkPresentation())
                    bookMark->SetDeleted(true);
            BookMark().Clear();
            if (Slide)
                ShowPresentation(Request, Slide);
            break;
        case lsNextPresSaveBookMark:
            if (!C.BookMarkActive() && current) {
                if (C.CurrentPresentation() != C.FBlackPresentation)
                    BookMark().SetSlide(current);
                if (!Covered())
                    current->StoreBookMark();
            }
            if (Slide)
                ShowPresentation(Request, Slide);
            break;
        case lsOptions:
            if (Slide)
                Slide->SetFirstSlide(true);
            if (!C.FOptionsActive) {
                if (current) {
                    C.FBookMarkOptionsPresentation = C.CurrentPresentation();
                    if (!Covered())
                        current->StoreBookMark();
                }
                // Saved whether or not a slide is current, so that leaving restores what was up.
                C.FOptionsSavBlackScreen = C.FBlackScreen;
                C.FOptionsSavLogoScreen = C.FLogoScreen;
                C.FOptionsSavClearScreen = C.FClearScreen;
                C.FOptionsSavFoldBackNextItem = C.FFoldBackNextItem;
                C.FBlackScreen = C.FLogoScreen = C.FClearScreen = false;
            }
            C.FFoldBackNextItem = OptionsNextItemSample(Slide);
            C.FOptionsActive = true;
            if (Slide)
                ShowPresentation(Request, Slide);
            break;
        case lsSlide:
            if (!Slide)
                break;
            MarkFirstSlide(Slide);
            if (TktSlide* active = C.ActiveSlide();
                C.FLogoScreen && active && active->Presentation() == Slide->Presentation()) {
                // A step inside the logo presentation shows on the output; the show stays put.
                Prepare().PresState = lsLogo;
                Slide->Presentation()->SetCurrentSlideLow(Slide);
            } else {
                Prepare().PresState = lsNone;
                if (!Covered() && current)
                    current->StoreBookMark();
                Current().SetSlide(Slide);
                MakeCurrent(Slide);
            }
            StartSlide(Slide);
            break;
        case lsBlack:
            if (Cover(false))
                C.PlayBackTypeChange();
            break;
        case lsUnBlack:
        case lsUnLogo: {
            bool& up = Request == lsUnBlack ? C.FBlackScreen : C.FLogoScreen;
            if (!up || !current)
                break;
            up = false;
            Uncover();
            break;
        }
        case lsClear:
        case lsUnClear: {
            const bool clear = Request == lsClear;
            if (C.FClearScreen == clear || !current)
                break;
            C.FClearScreen = clear;
            ClearOrUnClear(Slide);
            break;
        }
        case lsLogo:
            if (!Cover(true))
                break;
            if (!BasicChange) {
                if (C.FOptionsActive) {
                    C.FPreviewMode = false;
                    C.FPlayState = TktPlayBackState::pbsStopped;
                } else {
                    NewItemPlayState();
                }
            }
            C.PlayBackTypeChange();
            break;
        case lsRestoreBookMark: {
            if (!C.BookMarkActive())
                break;
            if (C.FAutoCleanup && C.FDisplayMode != TktPresentationDisplayMode::dmEdit && current)
                LeaveCurrentPresentation();
            if (!BasicChange)
                C.FPlayState = TktPlayBackState::pbsPlaying;
            Current().Assign(BookMark());
            BookMark().Clear();
            TktSlide* slide = C.CurrentSlide();
            MakeCurrent(slide);
            slide->SetForceBookMark(true);
            if (TktPresentation* presentation = slide->Presentation())
                presentation->MinMaxDimsChanged();
            Prepare().SetSlide(slide);
            C.PlayBackTypeChange();
            break;
        }
        case lsRestoreOptions: {
            if (!C.FOptionsActive)
                break;
            C.FOptionsActive = false;
            C.FBlackScreen = C.FOptionsSavBlackScreen;
            C.FLogoScreen = C.FOptionsSavLogoScreen;
            C.FClearScreen = C.FOptionsSavClearScreen;
            C.FFoldBackNextItem = C.FOptionsSavFoldBackNextItem;
            if (C.FBlackScreen) {
                Request = lsBlack;
                Prepare().SetSlide(CurrentOf(C.FBlackPresentation));
            } else if (C.FLogoScreen) {
                Request = lsLogo;
                Prepare().SetSlide(CurrentOf(C.FLogoPresentation));
            }
            TktSlide* slide = CurrentOf(C.FBookMarkOptionsPresentation);
            C.FBookMarkOptionsPresentation = nullptr;
            if (!BasicChange)
                C.FPlayState = TktPlayBackState::pbsPlaying;
            Current().SetSlide(slide);
            if (TktPresentation* presentation = C.CurrentPresentation()) {
                presentation->SetCurrentSlideLow(slide);
                presentation->MinMaxDimsChanged();
            }
            if (!Covered())
                Prepare().SetSlide(slide);
            C.PlayBackTypeChange();
            break;
        }
        case lsReset:
            if (!(C.FBlackScreen || C.FLogoScreen || C.FClearScreen) || !current)
                break;
            C.FBlackScreen = C.FLogoScreen = C.FClearScreen = false;
            Prepare().SetSlide(current);
            C.PlayBackTypeChange();
            break;
        default:
            break;
        }
    }

    // The fold-back sample of an options screen: one line, or two when the presentation asks
    // for more than one (no value counts as one).
    static std::u16string OptionsNextItemSample(TktSlide* Slide) {
        int64_t lines = 1;
        if (TktPresentation* presentation = Slide ? Slide->Presentation() : nullptr)
            if (!KTVar::TryToInt64(
                    presentation->GetGlobalStylePropertyValue(u"P", u"NextLine_Attributes", u"Line_Count"),
                    lines))
                lines = 1;
        return lines <= 1 ? u"next line" : u"next line 1\r\nnext line 2";
    }
};

// ---- Requests ---------------------------------------------------------------------------------

void TktShowController::GoLive(TktGoLiveState GoLiveState, TktSlide* Slide, bool StorePrevious,
                               bool WantPrepare) {
    GoLiveLow(GoLiveState, Slide, StorePrevious, false, WantPrepare);
}

void TktShowController::GoLiveLow(TktGoLiveState GoLiveState, TktSlide* Slide, bool /*StorePrevious*/,
                                  bool BasicChange, bool WantPrepare) {
    using enum TktGoLiveState;
    if (GoLiveState == lsNone)
        return;
    if (FDisplayMode == TktPresentationDisplayMode::dmEdit)
        KillFocus();
    TktGoLiveState request = GoLiveState;
    {
        TScopedLock<TktShowController> lock(*this);
        TUpdateBracket bracket(*this);
        // A go-live never causes the deferred repaint of its own bracket.
        TScopeExit noRepaint([this] { RemoveUpdateFlag(RepaintFlag); });
        if (request != lsUnBlack && request != lsUnLogo)
            RenderState(TktRenderStateSlot::rsDelayed).Clear();
        RenderState(TktRenderStateSlot::rsPrepare).Clear();
        RenderState(TktRenderStateSlot::rsPaint).Clear();
        if (FInThreadPrepareSlide)
            SetPrepareAborting(true);
        if (TktPresentation* left = std::exchange(FDeletePresentation, nullptr))
            if (FPresentationList->IndexOf(left) >= 0) // it may have gone meanwhile
                left->SetDeleted(true);
        if (!IsLiveMode(FDisplayMode))
            FPresentationList->FreeDeletedPresentations();
        TktGoLiveSteps steps{*this, BasicChange};
        steps.Apply(request, Slide);
        auto& prepare = RenderState(TktRenderStateSlot::rsPrepare);
        if (TktSlide* slide = prepare.Slide()) {
            const bool display =
                IsLiveMode(FDisplayMode) || FDisplayMode == TktPresentationDisplayMode::dmPreviewTransition;
            slide->Presentation()->TokenData().SetEditMode(display ? TktTokenEditMode::temDisplay
                                                                   : TktTokenEditMode::temEdit);
            UpdateFoldBackNextItem(FFoldBackNextItem);
            prepare.State = BasicChange ? lsPaint : request;
        } else {
            prepare.Clear();
        }
    }
    if (WantPrepare)
        GoLivePrepare(request, BasicChange);
}

void TktShowController::GoLivePrepare(TktGoLiveState GoLiveState, bool BasicChange) {
    bool runInline = false;
    {
        TScopedLock<TktShowController> lock(*this);
        TUpdateBracket bracket(*this);
        TScopeExit noRepaint([this] { RemoveUpdateFlag(RepaintFlag); });
        auto& prepare = RenderState(TktRenderStateSlot::rsPrepare);
        TktSlide* slide = prepare.Slide();
        std::shared_ptr<TktLazyEventObj> prepareEvent;
        if (slide) {
            prepareEvent = slide->PrepareEvent();
            slide->Presentation()->PaintEvent()->ResetEvent();
        }
        const bool needsPreparing =
            !FChildren.Empty() || !slide || (!slide->Prepared() && IsLiveMode(FDisplayMode));
        if (needsPreparing) {
            if (prepareEvent)
                prepareEvent->ResetEvent();
            if (FInThreadPrepareSlide) {
                // The running loop drops its slide and takes this one, unless it took this one
                // already (between the request's placing and this step): an empty slot.
                if (slide || prepare.State != TktGoLiveState::lsNone)
                    SetPrepareAborting(true);
            } else if (BasicChange || FDisplayMode == TktPresentationDisplayMode::dmThumbs ||
                       GoLiveState == TktGoLiveState::lsReset)
                runInline = true;
            else
                FThreadPrepareSlide->UnPauseThread();
        } else if (FDisplayMode == TktPresentationDisplayMode::dmThumbs) {
            RenderState(TktRenderStateSlot::rsActive).Assign(prepare);
            prepare.Clear();
            if (FRenderer)
                FRenderer->SafePaint();
        } else {
            auto& paint = RenderState(TktRenderStateSlot::rsPaint);
            paint.Assign(prepare);
            prepare.Clear();
            if (FDisplayMode == TktPresentationDisplayMode::dmPreview ||
                FDisplayMode == TktPresentationDisplayMode::dmPreviewEdit)
                paint.Slide()->SetViewPercent(1.0f);
            RequestFrame(BasicChange, GoLiveState);
        }
    }
    if (runInline)
        PrepareLoop(BasicChange, false);
}

void TktShowController::RequestFrame(bool BasicChange, TktGoLiveState GoLiveState) {
    if (!FRenderer)
        return;
    const bool threaded = !BasicChange &&
                          FDisplayMode <= TktPresentationDisplayMode::dmPreviewEditorTransition &&
                          GoLiveState != TktGoLiveState::lsReset;
    if (threaded)
        FRenderer->PaintThread();
    else
        FRenderer->Paint();
}

void TktShowController::SetCurrentSlide(TktSlide* Value) {
    TUpdateBracket bracket(*this);
    TScopedLock<TktShowController> lock(*this);
    const bool sameShow = Value && CurrentPresentation() && Value->Presentation() == CurrentPresentation();
    GoLiveLow(sameShow ? TktGoLiveState::lsSlide : TktGoLiveState::lsNextPresentation, Value, false, true,
              true);
}

void TktShowController::SetBlackScreen(bool Value) {
    if (Value != FBlackScreen)
        GoLive(Value ? TktGoLiveState::lsBlack : TktGoLiveState::lsUnBlack, nullptr, false, true);
}

void TktShowController::SetLogoScreen(bool Value) {
    if (Value != FLogoScreen)
        GoLive(Value ? TktGoLiveState::lsLogo : TktGoLiveState::lsUnLogo, nullptr, false, true);
}

void TktShowController::SetClearScreen(bool Value) {
    if (FDisplayMode == TktPresentationDisplayMode::dmThumbs)
        FClearScreen = Value;
    else if (Value != FClearScreen)
        GoLive(Value ? TktGoLiveState::lsClear : TktGoLiveState::lsUnClear, nullptr, false, true);
}

void TktShowController::ResetBlackLogoClearState() {
    GoLive(TktGoLiveState::lsReset, nullptr, false, true);
}

// ---- Preparation ------------------------------------------------------------------------------

bool TktPrepareLink::Relock() {
    // From a short spin to a few milliseconds: the render thread holds the lock for a frame.
    auto pause = std::chrono::microseconds(20);
    for (;;) {
        {
            std::lock_guard lock(FLock);
            if (!FController)
                return false;
            if (FController->TryLock())
                return true;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(500));
    }
}

bool TktPrepareLink::Retired() {
    std::lock_guard lock(FLock);
    return !FController;
}

void TktPrepareLink::Retire() {
    std::lock_guard lock(FLock);
    FController = nullptr;
}

void TktPrepareLink::Hold(TktShowControllerRenderState& Work) {
    std::lock_guard lock(FLock);
    FHeld.push_back(&Work);
}

bool TktPrepareLink::EndHold(TktShowControllerRenderState& Work) {
    std::lock_guard lock(FLock);
    std::erase(FHeld, &Work);
    return Work.Slide() != nullptr;
}

bool TktPrepareLink::ClearHeld(const std::function<bool(TktSlide*)>& Matches) {
    std::lock_guard lock(FLock);
    bool cleared = false;
    for (TktShowControllerRenderState* work : FHeld)
        if (work->Slide() && Matches(work->Slide())) {
            work->Clear();
            cleared = true;
        }
    return cleared;
}

void TktPrepareLink::Abandon(TktShowControllerRenderState& Work) {
    std::lock_guard lock(FLock);
    std::erase(FHeld, &Work);
    Work.Forget();
}

void TktShowController::RunPrepareWorker(const std::shared_ptr<TktPrepareLink>& Link) {
    PrepareWorkerOf = this;
    PrepareLoop(false, true, Link);
}

void TktShowController::PrepareLoop(bool BasicChange, bool InThread) {
    PrepareLoop(BasicChange, InThread, FPrepareLink);
}

// Every way back into the lock goes through Link: a loop left behind by the controller's
// destructor (a stuck freeze or slave) then returns without touching anything of it.
void TktShowController::PrepareLoop(bool BasicChange, bool InThread, std::shared_ptr<TktPrepareLink> Link) {
    TktShowControllerRenderState work; // the slide this pass prepares
    bool first = true;
    bool locked = false;
    std::shared_ptr<TktLazyEventObj> prepareEvent;
    // Waiters on the slide's preparation are let go, whatever became of it.
    const auto releaseEvent = [&] {
        if (auto event = std::exchange(prepareEvent, nullptr))
            event->SetEvent();
    };
    // False when the controller has gone: the loop must end at once.
    const auto relock = [&] {
        if (!Link->Relock()) {
            Link->Abandon(work);
            releaseEvent();
            return false;
        }
        locked = true;
        return true;
    };
    if (!relock())
        return;
    auto& prepare = RenderState(TktRenderStateSlot::rsPrepare);
    auto& active = RenderState(TktRenderStateSlot::rsActive);
    const auto leave = [&] {
        FInThreadPrepareSlide = false;
        if (locked) {
            locked = false;
            UnLock();
        }
    };
    const auto freezeWanted = [&] {
        TktSlide* next = prepare.Slide();
        TktSlide* shown = active.Slide();
        if (FDisplayMode != TktPresentationDisplayMode::dmLive || !next || !shown ||
            next->Presentation() == shown->Presentation())
            return false;
        const auto isPowerPoint = [](TktSlide* S) {
            return S->Presentation() &&
                   S->Presentation()->PresentationType() == TPresentationKind::PowerPoint;
        };
        if (!isPowerPoint(next) || !isPowerPoint(shown))
            return false;
        TktSlideElement* live = shown->GetLivePowerPointElement();
        if (!live || !live->ForegroundPainter().ResourceData())
            return false;
        TktSlideElement* nextLive = next->GetLivePowerPointElement();
        return !nextLive ||
               nextLive->ForegroundPainter().ResourceData() != live->ForegroundPainter().ResourceData();
    };
    // The slaves are prepared with the lock left around each of them, while this pass may hold
    // a slide in its work slot: listed on the link, the slot loses its slide when that slide's
    // presentation is freed meanwhile. False when the controller went.
    const auto prepareChildren = [&] {
        Link->Hold(work);
        if (!FChildren.PrepareLow(BasicChange, InThread, *Link)) {
            locked = false;
            Link->Abandon(work);
            releaseEvent();
            return false;
        }
        Link->EndHold(work);
        return true;
    };
    for (;;) {
        try {
            if (!locked && !relock())
                return;
            IktPresentationsRenderer* freeze = freezeWanted() ? FRenderer : nullptr;
            if (freeze) {
                leave();
                // Outside the lock: the freeze waits for the render thread, which needs it.
                freeze->FreezeOutput();
                if (!relock())
                    return;
            }
            releaseEvent();
            work.Clear();
            if (prepare.State == TktGoLiveState::lsNone && !prepare.Slide()) {
                if (first) {
                    if (!prepareChildren())
                        return;
                    FChildren.UnLockRenderer();
                }
                break;
            }
            first = false;
            RenderState(TktRenderStateSlot::rsDelayed).Clear();
            if (!FRenderer) {
                prepare.Clear();
                break;
            }
            FInThreadPrepareSlide = true;
            TktSlide* slide = prepare.Slide();
            prepareEvent = slide ? slide->PrepareEvent() : nullptr;
            work.Assign(prepare);
            prepare.Clear();
            SetPrepareAborting(false);
            if (slide) {
                // A painter may leave the lock while its medium prepares: listed on the link, the
                // work slot loses its slide (and the pass is aborted) when its presentation is
                // removed meanwhile, and the hold keeps the presentation until this pass lets go.
                TktPresentation* presentation = slide->Presentation();
                presentation->AquirePrepareHold();
                Link->Hold(work);
                slide->AcquireResourceData();
                TScopeExit release([&] {
                    slide->ReleaseResourceData();
                    Link->EndHold(work);
                    presentation->ReleasePrepareHold();
                });
                slide->PrepareSlide(InThread);
            }
            if (PrepareAborting() || prepare.Slide() || prepare.State != TktGoLiveState::lsNone) {
                // The half-prepared slide is dropped while the lock is still held: nothing of
                // it is touched once another thread may free its presentation.
                work.Clear();
                leave();
                continue;
            }
            const bool ready = !InThread || !slide || slide->Ready();
            if (ready)
                releaseEvent();
            if (!prepareChildren())
                return;
            // Without its slide, the slide's presentation went while the slaves were prepared.
            if (work.Slide() || !slide)
                RenderState(ready ? TktRenderStateSlot::rsPaint : TktRenderStateSlot::rsDelayed).Assign(work);
            const bool painting = ready && (work.Slide() || !slide);
            work.Clear();
            FChildren.UnLockRenderer();
            // Not ready: the slide reports when its resources are ready (CheckReadyState).
            if (painting) {
                if (FDisplayMode == TktPresentationDisplayMode::dmThumbs || BasicChange)
                    FRenderer->Paint();
                else
                    FRenderer->PaintThread();
            }
            leave();
        } catch (...) {
            // The request is dropped, not the loop: what the output shows stays, and a request
            // that arrived meanwhile is prepared in the next pass.
            const std::u16string text = CurrentExceptionText();
            KTLog::WriteException(TLogSeverity::Error, u"TktShowController.PrepareLoop",
                                  u"preparation failed", std::current_exception());
            if (!locked && !relock())
                return;
            // A failure before the request was taken drops the request: the loop cannot fail
            // on the same one for ever.
            if (!work.Slide()) {
                if (TktSlide* dropped = prepare.Slide())
                    dropped->PrepareEvent()->SetEvent();
                prepare.Clear();
            }
            work.Clear();
            PrepareFailed(text);
            leave();
            releaseEvent();
        }
    }
    leave();
    work.Clear();
    releaseEvent();
}

void TktShowController::PrepareFailed(const std::u16string& Message) {
    KTLog::ErrorFmt(u"TktShowController.PrepareFailed", u"a preparation failed: %s", {Message});
    if (FMsgHandle)
        FMsgHandle->Queue([this, Message] {
            if (FOnPrepareFailed)
                FOnPrepareFailed(this, Message);
        });
}

bool TktShowController::AbortThreads() {
    if (!FThreadPrepareSlide)
        return true;
    SetPrepareAborting(true);
    if (PrepareWorkerOf == this)
        return false; // the worker itself: its loop sees the flag
    const int32_t wait = FPrepareWorkerWaitMS.load();
    if (FThreadPrepareSlide->WaitForPause(wait))
        return true;
    KTLog::ErrorFmt(u"TktShowController.AbortThreads",
                    u"the prepare worker did not stop within %d ms; it is left to finish on its own", {wait});
    return false;
}

void TktShowController::AbortGoLive() {
    Reset();
    if (FRenderer)
        FRenderer->PauseAnimation();
    {
        TScopedLock<TktShowController> lock(*this);
        auto& paint = RenderState(TktRenderStateSlot::rsPaint);
        auto& prepare = RenderState(TktRenderStateSlot::rsPrepare);
        auto& active = RenderState(TktRenderStateSlot::rsActive);
        TktShowControllerRenderState& src = paint.Slide() ? paint : prepare;
        const bool toPaused =
            (FBlackScreen && src.State != TktGoLiveState::lsBlack) ||
            (FLogoScreen && src.State != TktGoLiveState::lsLogo && src.PresState != TktGoLiveState::lsLogo);
        if (toPaused) {
            auto& paused = RenderState(TktRenderStateSlot::rsPaused);
            paused.Assign(src);
            if (TktSlide* slide = paused.Slide())
                slide->PrepareShow();
        } else if (src.Slide() && src.Slide() != active.Slide()) {
            if (TktSlide* shown = active.Slide())
                shown->HideSlide();
            active.Clear();
            active.Assign(src);
        }
        RenderState(TktRenderStateSlot::rsDelayed).Clear();
        prepare.Clear();
        paint.Clear();
        if (FRenderer)
            FRenderer->Paint();
    }
    if (FRenderer)
        FRenderer->ResumeAnimation();
}

void TktShowController::CheckReadyState(TktSlide* Slide) {
    TScopedLock<TktShowController> lock(*this);
    auto& delayed = RenderState(TktRenderStateSlot::rsDelayed);
    if (Slide && delayed.Slide() == Slide) {
        RenderState(TktRenderStateSlot::rsPaint).Assign(delayed);
        delayed.Clear();
    }
    if (!FRenderer)
        return;
    FRenderer->CheckReadyState();
    if (FDisplayMode == TktPresentationDisplayMode::dmThumbs)
        FRenderer->Paint();
    else
        FRenderer->PaintThread();
}

void TktShowController::ResourceDataReady(TktShowResourceData&) {
    if (FMsgHandle)
        FMsgHandle->Queue([this] {
            TScopedLock<TktShowController> lock(*this);
            if (TktSlide* waiting = RenderState(TktRenderStateSlot::rsDelayed).Slide())
                waiting->CheckReady();
        });
}

void TktShowController::DoWebReady(const void* /*Sender*/) {
    TScopedLock<TktShowController> lock(*this);
    TktSlide* slide = RenderState(TktRenderStateSlot::rsDelayed).Slide();
    if (!slide || !slide->Presentation() ||
        slide->Presentation()->PresentationType() != TPresentationKind::Web)
        return;
    if (TktSlideElement* live = slide->GetLiveWebElement())
        if (const auto& data = live->ForegroundPainter().ResourceData())
            data->SetReady(true);
    slide->CheckReady();
}

// ---- Fold-back and nursery texts --------------------------------------------------------------

void TktShowController::UpdateFoldBackNextItem(const std::u16string& NextItem, int64_t DurationLeft) {
    if (FDisplayType != TktPresentationDisplayType::dtFoldBack)
        return;
    TScopedLock<TktShowController> lock(*this);
    TUpdateBracket bracket(*this);
    FFoldBackNextItem = NextItem;
    FFoldBackDurationLeft = DurationLeft;
    if (TktSlide* slide = CurrentSlide())
        slide->UpdateFoldBackNextItem(NextItem, DurationLeft);
}

void TktShowController::UpdateFoldBackNextItem(const std::u16string& NextItem) {
    UpdateFoldBackNextItem(NextItem, FFoldBackDurationLeft);
}

void TktShowController::UpdateFoldBackDurationLeft(int64_t DurationLeft) {
    UpdateFoldBackNextItem(FFoldBackNextItem, DurationLeft);
}

void TktShowController::UpdateNurseryAlert(const std::u16string& NurseryText) {
    TScopedLock<TktShowController> lock(*this);
    TUpdateBracket bracket(*this);
    if (TktSlide* slide = CurrentSlide())
        slide->UpdateNurseryAlert(NurseryText);
}

// ---- Children ---------------------------------------------------------------------------------

void TktShowControllerChildren::GoLiveLow(TktGoLiveState GoLiveState, TktSlide* Slide, bool StorePrevious,
                                          bool BasicChange) {
    for (TktShowController* child : Snapshot())
        child->GoLiveLow(GoLiveState, Slide, StorePrevious, BasicChange, false);
}

void TktShowControllerChildren::PrepareLow(bool BasicChange, bool InThread) {
    if (FItems.empty())
        return;
    // Every slave has the same master, the owner of this list; the caller holds its lock.
    const std::shared_ptr<TktPrepareLink> master = FItems.front()->MasterShowController()->FPrepareLink;
    PrepareLow(BasicChange, InThread, *master);
}

bool TktShowControllerChildren::PrepareLow(bool BasicChange, bool InThread, TktPrepareLink& Master) {
    for (TktShowController* child : Snapshot()) {
        // With the lock held: a slave that left (or went) while the lock was left is skipped.
        if (std::find(FItems.begin(), FItems.end(), child) == FItems.end())
            continue;
        auto link = child->FPrepareLink;
        child->UnLock();
        try {
            child->PrepareLoop(BasicChange, InThread, std::move(link));
        } catch (...) {
            LogCurrentException(u"TktShowControllerChildren.PrepareLow", u"a slave's preparation failed",
                                TLogSeverity::Error);
        }
        // Through the master, not the slave: the slave may have left the tree meanwhile.
        if (!Master.Relock())
            return false;
    }
    return true;
}
