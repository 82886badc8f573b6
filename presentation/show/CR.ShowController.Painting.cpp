// The frame painting of a show controller: the render thread's four steps, transitions between
// the last-active and the active slide, thumbnails and repaint requests.
#include "base/core/KT.Log.h"
#include "base/core/KT.Numbers.h"
#include "base/core/KT.Services.h"
#include "base/core/KT.Utf8.h"
#include "base/synchronization/KT.ScopedLocks.h"
#include "graphics/canvas/KT.Agg2DBase.h"
#include "graphics/context/KT.FilterGaussianBlur.h"
#include "graphics/helpers/KT.AspectRatioText.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"
#include "presentation/show/CR.SlidePlaybackPorts.h"
#include "presentation/show/CR.TransitionHandle.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Paints a controller's frames by moving slides through shared render states. BeginPaint turns the
// request in rsPaint into the active state and chooses a transition, or parks the request behind a
// black or logo screen. Prepare readies the slides, Render draws them, and EndPaint drops the
// request or retires the outgoing slide. While a transition handle exists, DrawSlide paints both
// slides into textures and blends them; otherwise it paints the target slide directly. Thumbnails
// use the same drawing path with the display mode switched for the duration.
constexpr std::u16string_view LogContext = u"ShowController";
constexpr const char16_t* BlendUID = u"ktDXBlend";

using GL = TktGoLiveState;
using DM = TktPresentationDisplayMode;

// The style section a request reads its transition from.
const char16_t* TransitionSection(GL State) {
    switch (State) {
    case GL::lsBlack:
    case GL::lsUnBlack:
        return u"TransitionInBlack";
    case GL::lsLogo:
    case GL::lsUnLogo:
        return u"TransitionInLogo";
    case GL::lsClear:
    case GL::lsUnClear:
        return u"TransitionInClear";
    // The two options states don't reach this default from ChooseTransition, which gives them the
    // plain blend before it asks for a section.
    default:
        return u"TransitionIn";
    }
}

// Leaving black, logo or clear reads the values of the slide that covered the output.
bool ReadsLastActive(GL State) {
    return State == GL::lsUnBlack || State == GL::lsUnLogo || State == GL::lsUnClear;
}

// True for the presentation kinds that switch at once, whatever their style says. A slide without
// a presentation counts as one that may run a transition.
bool ChangesWithoutTransition(const TktSlide& Slide) {
    const TktPresentation* presentation = Slide.Presentation();
    if (!presentation)
        return false;
    switch (presentation->PresentationType()) {
    case TPresentationKind::PowerPoint:
    case TPresentationKind::Web:
    case TPresentationKind::Nursery:
    case TPresentationKind::Message:
        return true;
    default:
        return false;
    }
}

// Preview runs a transition for every request except the step to the next presentation. Modes not
// listed, among them edit and thumbnails, always cut.
bool ModeRunsTransitions(DM Mode, GL State) {
    switch (Mode) {
    case DM::dmPreview:
        return State != GL::lsNextPresentation;
    case DM::dmLive:
    case DM::dmFoldBack:
    case DM::dmPreviewTransition:
    case DM::dmPreviewEditorTransition:
        return true;
    default:
        return false;
    }
}

// Empty and null values are turned away before the conversion, so the caller's preset stays in
// Result: ChooseTransition starts the duration at 0, and an absent value then means no transition.
// The returned false also lets it try a second property name.
bool VarInt(const TVariant& Value, int64_t& Result) {
    return !Value.IsEmpty() && !Value.IsNull() && KTVar::TryToInt64(Value, Result);
}

// Empty, null and unconvertible values all read as false, so an option that was not set is off.
bool VarBool(const TVariant& Value) {
    bool result = false;
    return !Value.IsEmpty() && !Value.IsNull() && KTVar::TryToBool(Value, result) && result;
}

// A null pointer casts to null, so callers pass a getter's result straight in and test only what
// comes back. Null also means that the data does not implement the live interface.
IktLiveShowData* LiveShow(TktShowResourceData* Data) {
    return dynamic_cast<IktLiveShowData*>(Data);
}

// Takes back the marks set by FreezeLiveSurfaces. Accepts null, because FinishTransition calls it
// for an active state that may hold no slide.
void ClearLiveMarks(TktSlide* Slide) {
    if (!Slide)
        return;
    for (TktShowResourceData* data :
         {Slide->GetLivePowerPointResourceData(), Slide->GetLiveWebResourceData()})
        if (IktLiveShowData* live = LiveShow(data))
            live->SetTransitioning(false);
}

// Needs a slide, unlike ClearLiveMarks; DrawSlideIntoTexture tests for one before it asks.
bool LiveTransitioning(TktSlide* Slide) {
    for (TktShowResourceData* data :
         {Slide->GetLivePowerPointResourceData(), Slide->GetLiveWebResourceData()})
        if (IktLiveShowData* live = LiveShow(data); live && live->Transitioning())
            return true;
    return false;
}

// The largest part of Bitmap of that aspect ratio, centred, at Bitmap's height; the whole bitmap
// when the ratios agree at four decimals or there is none.
std::unique_ptr<TktBitmap> CutToAspect(std::unique_ptr<TktBitmap> Bitmap, double Ratio) {
    const int32_t width = Bitmap->Width(), height = Bitmap->Height();
    // Written as a negated comparison so that a NaN ratio is turned away along with zero and
    // negative ones. The size test keeps the divisions below from dividing by zero.
    if (!(Ratio > 0) || width <= 0 || height <= 0)
        return Bitmap;
    const double own = static_cast<double>(width) / height;
    // At four decimals 1920x1080 is 17778, and so is a ratio of 16/9, so a difference in the last
    // digits of a double causes no cut.
    if (std::round(own * 10000) == std::round(Ratio * 10000))
        return Bitmap;
    // Only one side shrinks. For 1920x1080 and 4:3 the width becomes 1440 and the cut starts at
    // left 240. For 2:1 the height becomes 960 and the cut starts at top 60.
    int32_t w = width, h = height;
    if (Ratio > own)
        h = std::max(1, RoundEven(width / Ratio));
    else
        w = std::max(1, RoundEven(height * Ratio));
    auto cut = std::make_unique<TktBitmap>(w, h);
    const int32_t left = (width - w) / 2, top = (height - h) / 2;
    cut->CopyFromBitmap(*Bitmap, left, top, left + w, top + h, 0, 0);
    // Reached when the height was cut: the 1920x960 piece of a 1080 high bitmap is scaled to
    // 2160x1080, so the result has the original height in both cases.
    if (h != height)
        cut->Resize(std::max(1, RoundEven(static_cast<double>(w) * height / h)), height);
    return cut;
}

TktVectorRectF RoundedOutputRect(TktSlide& Slide) {
    return TktVectorRectF::Create(Slide.OutputRect().Round());
}

} // namespace

// ---- repaint requests ---------------------------------------------------------------------------

std::shared_ptr<IktContextFilter>
TktShowController::GaussianBlurFilter(const std::shared_ptr<IktContext>& Context) {
    // A try without a context would mark the blur unavailable for the whole process.
    if (!Context)
        return nullptr;
    // The filter and the context it belongs to are compared and replaced as a pair, so one lock
    // covers both.
    std::lock_guard guard(FFilterLock);
    // A filter holds shaders of the context it was made on.
    if (!FFilterGaussianBlur || FFilterContext.lock() != Context) {
        // The context is remembered weakly. Once it is gone, lock() gives null, which differs from
        // the context passed in, and the filter is made anew. If Create returns nothing, the next
        // call tries again.
        FFilterGaussianBlur = TktFilterGaussianBlur::Create(Context);
        FFilterContext = Context;
    }
    return FFilterGaussianBlur;
}

void TktShowController::Invalidate() {
    // The count rises even in thumbnail mode or without a renderer; only the request to the
    // renderer depends on those.
    ++FInvalidateCount;
    if (FDisplayMode != DM::dmThumbs && FRenderer)
        FRenderer->Invalidate();
}

void TktShowController::Paint() {
    if (FDestroying || FDisplayMode == DM::dmThumbs || !FRenderer)
        return;
    // Flag 4 is the one EndPaint removes at the end of a frame.
    if (DoUpdateAction(4))
        FRenderer->Paint();
}

bool TktShowController::CanSkipFrameRender(int32_t& LastFrameSum) {
    // The list works on a 64-bit sum while the caller keeps 32 bits, so the value passes through a
    // local. It is written back whether or not the frame is skipped, and the caller must hand in
    // the same variable for the next frame.
    int64_t sum = LastFrameSum;
    const bool skip = FResourceDataList->CanSkipFrameRender(FAnimationCounter.load(), sum);
    LastFrameSum = static_cast<int32_t>(sum);
    return skip;
}

void TktShowController::RefreshMessageAlerts() {
    // Declared before the bracket, so it is released after it: the end of the update still runs
    // under the lock.
    TScopedLock<TktShowController> lock(*this);
    TUpdateBracket bracket(*this);
    if (TktSlide* slide = CurrentSlide())
        slide->RefereshMessageAlerts();
}

// ---- the render thread's steps ------------------------------------------------------------------

void TktShowController::BeginPaint() {
    if (!FRenderer || FDisplayMode == DM::dmThumbs)
        return;
    CheckScreenZoom();
    RefreshMessageAlerts();
    auto& paint = RenderState(TktRenderStateSlot::rsPaint);
    auto& active = RenderState(TktRenderStateSlot::rsActive);
    auto& lastActive = RenderState(TktRenderStateSlot::rsLastActive);
    auto& paused = RenderState(TktRenderStateSlot::rsPaused);
    if (paint.State != GL::lsNone) {
        // Black or logo covers the output: the request waits behind it, the output keeps its picture.
        if ((FBlackScreen && paint.State != GL::lsBlack) ||
            (FLogoScreen && paint.State != GL::lsLogo && paint.PresState != GL::lsLogo)) {
            // With black on, any request other than lsBlack ends here, so lsUnBlack gets through
            // only once FBlackScreen is off. The early return leaves the request in rsPaint, which
            // is how Render and EndPaint recognise a parked one, and it leaves a running
            // transition alone.
            paused.Assign(paint);
            if (TktSlide* slide = paused.Slide())
                slide->PrepareShow();
            return;
        }
        // Must come before the states shift. Ending a transition hides the old outgoing slide and
        // clears rsLastActive; after the assignments below it would retire the slide that is about
        // to be the source of the new transition.
        EndTransition(false);
        // When a cover goes up, the slide it hides is kept as the paused one, so that
        // RenderActiveState can still draw it. A slide that is already waiting there is not
        // overwritten.
        if ((FBlackScreen || (FLogoScreen && paint.State == GL::lsLogo)) && !paused.Slide())
            paused.Assign(active);
        // The order matters: the active state is saved as the last one before the request replaces
        // it, and the request is cleared only after it has been copied. Clearing it marks it as
        // taken up for the later steps.
        lastActive.Assign(active);
        active.Assign(paint);
        paint.Clear();
        // Needs both states in their new places, since it compares the presentation being left
        // with the one being entered.
        FreezeLiveSurfaces(lastActive, active);
        if (TktSlide* slide = active.Slide())
            if (TktShowController* owner = slide->ShowController(); owner && owner->MainShowController()) {
                // DirectX is the default. Only the main live display switches to a live window:
                // for PowerPoint if the slide has a live element, for Web in any case. Render
                // compares this wish with the current view port to see whether a switch is still
                // pending.
                TktRenderViewPort viewPort = TktRenderViewPort::rvpDirectX;
                const TktPresentation* presentation = slide->Presentation();
                if (FDisplayMode == DM::dmLive && FDisplayType == TktPresentationDisplayType::dtMain &&
                    presentation) {
                    if (presentation->PresentationType() == TPresentationKind::PowerPoint &&
                        slide->GetLivePowerPointElement())
                        viewPort = TktRenderViewPort::rvpPowerPoint;
                    else if (presentation->PresentationType() == TPresentationKind::Web)
                        viewPort = TktRenderViewPort::rvpWeb;
                }
                FRenderer->SetNewViewPort(viewPort);
            }
        // The logo wins over clear: while it is up, the new state is drawn uncleared.
        active.ClearScreen = FClearScreen && !FLogoScreen;
    } else {
        // Without a new request a running transition goes on, and it is cleaned up in the first
        // frame that finds it done.
        EndTransition(true);
    }
    // Also called in frames without a request. Render has set the active state back to lsNone by
    // then, so the call returns at once and does not restart or end the running transition.
    ChooseTransition();
}

void TktShowController::ChooseTransition() {
    auto& active = RenderState(TktRenderStateSlot::rsActive);
    auto& lastActive = RenderState(TktRenderStateSlot::rsLastActive);
    if (FDisplayMode == DM::dmThumbs || FDisplayType == TktPresentationDisplayType::dtFoldBack ||
        active.State == GL::lsNone)
        return;
    // After a fresh request BeginPaint has already ended the old transition, so this does nothing
    // and rsLastActive keeps the slide to come from.
    EndTransition(false);
    const GL state = active.State;
    TktSlide* slide = active.Slide();
    if (state == GL::lsReset || state == GL::lsPaint || !slide || ChangesWithoutTransition(*slide) ||
        !ModeRunsTransitions(FDisplayMode, state))
        return;

    std::u16string uid;
    int64_t duration = 0, easing = 0;
    bool mirror = false;
    TktSlide* source = nullptr;
    const char16_t* section = nullptr;
    // Changed options fade with a fixed blend and read nothing from the slide's style. Source and
    // section stay null, so the handle gets no property values.
    if (state == GL::lsOptions || state == GL::lsRestoreOptions) {
        uid = BlendUID;
        duration = 500;
    } else {
        section = TransitionSection(state);
        // If a cover is being left but no slide is held as the last one, there are no values to
        // read and the change is a cut.
        source = ReadsLastActive(state) ? lastActive.Slide() : slide;
        if (!source)
            return;
        uid = KTVar::ToStr(source->GetStylePropertyValue(section, u"UID"));
        VarInt(source->GetStylePropertyValue(section, u"Duration"), duration);
        // Ramp is the fallback name, read only if Easing is absent or not a number.
        if (!VarInt(source->GetStylePropertyValue(section, u"Easing"), easing))
            VarInt(source->GetStylePropertyValue(section, u"Ramp"), easing);
        mirror = VarBool(source->GetStylePropertyValue(section, u"MirrorEasing"));
        // A locked background gets a blend of its own. When the transition is that same blend, a
        // second handle would add nothing, so the lock is dropped.
        FdxTransitionLockBK =
            VarBool(source->GetStylePropertyValue(section, u"LockBackground")) && uid != BlendUID;
    }
    // A missing style entry leaves the uid empty or the duration at 0, and either one means a
    // plain cut.
    if (uid.empty() || duration <= 0)
        return;
    // Capped before it is narrowed: 3000000000 becomes 2147483647 instead of turning negative.
    duration = std::min<int64_t>(duration, std::numeric_limits<int32_t>::max());

    // With no slide to come from, the union is just the target slide's own rectangle.
    TktSlide* from = lastActive.Slide() ? lastActive.Slide() : slide;
    const TktVectorRectF rect = TktVectorRectF::Union(RoundedOutputRect(*from), RoundedOutputRect(*slide));
    // Declared outside the callback, which returns only a raw pointer: the property set has to
    // live until the handle's Init has returned.
    std::unique_ptr<TktPropertySet> values;
    FdxTransitionHandle =
        CreateTransition(uid, rect, static_cast<int32_t>(duration), static_cast<int8_t>(easing), mirror,
                         [&](TktPresentationsTransitionHandle& Handle) {
                             if (source && section)
                                 values = source->CreateTransitionValues(Handle, section);
                             return values.get();
                         });
    // Given the same rectangle, duration and easing as the main handle, so the background fade
    // runs over the same span as the movement.
    if (FdxTransitionHandle && FdxTransitionLockBK)
        FdxTransitionHandleBK = CreateTransition(BlendUID, rect, static_cast<int32_t>(duration),
                                                 static_cast<int8_t>(easing), mirror, nullptr);
    // Without a handle no animation starts and DrawSlide paints the target directly. A handle also
    // proves that there is a renderer, because CreateTransition returns null without one.
    // EndTransition makes the matching stop call.
    if (FdxTransitionHandle)
        FRenderer->StartAnimation();
}

// Returns null when there is no handle source, no context, no handle for the uid, or when Init
// reports anything but 0. Callers take null as a cut, so a transition that cannot start does not
// hold up the slide change.
std::unique_ptr<TktPresentationsTransitionHandle>
TktShowController::CreateTransition(const std::u16string& UID, const TktVectorRectF& Rect, int32_t Duration,
                                    int8_t Easing, bool MirrorEasing, const TTransitionValues& Values) {
    const auto source = KTServices::Find<TktTransitionHandleSource>();
    std::shared_ptr<IktContext> context = FRenderer ? FRenderer->Context() : nullptr;
    if (!source || !source->Create || !context)
        return nullptr;
    std::unique_ptr<TktPresentationsTransitionHandle> handle = source->Create(UID);
    if (!handle)
        return nullptr;
    // Negative sizes are raised to 0 first, because converting a negative float to an unsigned
    // type is undefined in C++.
    uint32_t width = static_cast<uint32_t>(std::max(0.0f, Rect.Width));
    uint32_t height = static_cast<uint32_t>(std::max(0.0f, Rect.Height));
    context->TextureDims(width, height);
    // The values are asked for after the handle exists and before it starts, since the callback
    // builds them for that particular handle.
    if (handle->Init(context, static_cast<int32_t>(Rect.Left), static_cast<int32_t>(Rect.Top),
                     static_cast<int32_t>(width), static_cast<int32_t>(height), Duration, Easing,
                     MirrorEasing, Values ? Values(*handle) : nullptr) != 0) {
        KTLog::WarningFmt(LogContext, u"The transition %s did not start", {UID});
        return nullptr;
    }
    return handle;
}

void TktShowController::Prepare() {
    if (!FRenderer || FDisplayMode == DM::dmThumbs)
        return;
    try {
        // A request still held here is prepared alone. Otherwise both the active and the last
        // slide are prepared, because a transition shows the two at once.
        if (TktSlide* slide = RenderState(TktRenderStateSlot::rsPaint).Slide()) {
            slide->PrepareSlide(false);
        } else {
            if (TktSlide* active = RenderState(TktRenderStateSlot::rsActive).Slide())
                active->PrepareSlide(false);
            if (TktSlide* last = RenderState(TktRenderStateSlot::rsLastActive).Slide())
                last->PrepareSlide(false);
        }
        // Forgotten after a good frame, so the same failure is reported again if it returns later.
        FLastFramePrepareError.clear();
    } catch (const std::exception& E) {
        // The frame is drawn with what is prepared; the next frame tries again. A failure that
        // repeats frame after frame is reported once.
        const std::u16string text = KTStr::FromUTF8(E.what());
        if (text != FLastFramePrepareError) {
            FLastFramePrepareError = text;
            PrepareFailed(text);
        }
    }
}

void TktShowController::Render() {
    if (!FRenderer || FDisplayMode == DM::dmThumbs)
        return;
    auto& paint = RenderState(TktRenderStateSlot::rsPaint);
    auto& active = RenderState(TktRenderStateSlot::rsActive);
    auto& lastActive = RenderState(TktRenderStateSlot::rsLastActive);
    auto& paused = RenderState(TktRenderStateSlot::rsPaused);
    GL request;
    // A request that BeginPaint parked is still in rsPaint, and its slide is not showing yet. One
    // that was taken up has been cleared and goes to the other branch.
    if (TktSlide* waiting = paint.Slide(); waiting && !waiting->Showing()) {
        // Black or logo covers the request: it waits in the paused state, the output stays.
        waiting->SetStartPosition();
        paused.Assign(paint);
        TktSlide* slide = active.Slide();
        // A live PowerPoint show moves to the waiting slide's number while the output stays
        // covered. Failing that, the build video controller of the slide on the output, if it has
        // one, is told the number.
        if (IktLiveShowData* pp = LiveShow(waiting->GetLivePowerPointResourceData()))
            pp->SetCurrentSlide(waiting->SlideNo());
        else if (IktLiveShowData* build =
                     slide ? LiveShow(slide->GetLiveBuildVideoControllerResourceData()) : nullptr)
            build->SetLiveSlide(slide->GetLiveBuildVideoElement(), waiting->SlideNo());
        if (slide && !slide->Showing())
            slide->ShowSlide();
        // lsPaint keeps DrawSlide from touching the view percentages, and in most modes from
        // blending, so the covering picture is simply drawn again.
        DrawSlide(GL::lsPaint, nullptr, slide, false, active.ClearScreenActive);
        request = paint.State;
    } else {
        // Both slides must be showing before they are drawn, since a transition paints the
        // outgoing one as well.
        for (TktSlide* slide : {lastActive.Slide(), active.Slide()})
            if (slide && !slide->Showing())
                slide->ShowSlide();
        // True in the frames between the request for a PowerPoint or Web view port in BeginPaint
        // and the moment the renderer has switched to it.
        const bool liveWindowComing = FMainShowController && FDisplayMode == DM::dmLive &&
                                      FRenderer->ViewPort() == TktRenderViewPort::rvpDirectX &&
                                      (FRenderer->NewViewPort() == TktRenderViewPort::rvpPowerPoint ||
                                       FRenderer->NewViewPort() == TktRenderViewPort::rvpWeb);
        if (liveWindowComing) // the old picture stays until the view port switches
            DrawSlide(lastActive.State, nullptr, lastActive.Slide(), false, lastActive.ClearScreenActive);
        else if (lastActive.Slide())
            DrawSlide(active.State, lastActive.Slide(), active.Slide(), lastActive.ClearScreenActive,
                      active.ClearScreen);
        else
            DrawSlide(active.State, nullptr, active.Slide(), false, active.ClearScreenActive);
        request = active.State;
    }
    // Once the frame that lifts the cover is drawn, nothing waits behind it any more.
    if (request == GL::lsUnLogo || request == GL::lsUnBlack)
        paused.Clear();
    // A request starts its transition once: with lsNone the next ChooseTransition returns early.
    // DrawSlide goes on blending in the following frames, because lsNone is not lsPaint and the
    // handle still exists.
    active.State = GL::lsNone;
    active.PresState = GL::lsNone;
}

void TktShowController::EndPaint() {
    if (!FRenderer || FDisplayMode == DM::dmThumbs)
        return;
    auto& paint = RenderState(TktRenderStateSlot::rsPaint);
    // A slide left here was drawn around, not shown: Render has copied it to the paused state, so
    // the request itself can go.
    if (paint.Slide()) {
        paint.Clear();
        PlayBackTypeChange();
    } else if (RenderState(TktRenderStateSlot::rsActive).Slide()) {
        // Returns without effect while a transition runs, so this retires the old slide after a
        // cut.
        FinishTransition();
    }
    const bool progressChanged = CalculateProgress(true);
    RemoveUpdateFlag(4);
    // Queued instead of called, so that the progress display is not updated from within the render
    // thread's step.
    if (progressChanged && FMsgHandle)
        FMsgHandle->Queue([this] { UpdateProgress(); });
}

// Draws the slide behind a black or logo screen if one is waiting, otherwise the active one.
// Prepare does not look at the paused state, so that slide is prepared here; if this fails, the
// error is logged and the slide is drawn as it is.
void TktShowController::RenderActiveState() {
    auto& paused = RenderState(TktRenderStateSlot::rsPaused);
    if (TktSlide* slide = paused.Slide()) {
        try {
            slide->PrepareSlide(false);
        } catch (const std::exception& E) {
            KTLog::ErrorException(LogContext, E);
        }
        DrawSlide(GL::lsPaint, nullptr, slide, false, false);
        return;
    }
    DrawSlide(GL::lsPaint, nullptr, RenderState(TktRenderStateSlot::rsActive).Slide(), false, false);
}

void TktShowController::RenderLastState() {
    DrawSlide(GL::lsPaint, nullptr, RenderState(TktRenderStateSlot::rsLastActive).Slide(), false, false);
}

// ---- transitions --------------------------------------------------------------------------------

void TktShowController::EndTransition(bool OnlyWhenDone) {
    // Also without an active slide (its presentation went meanwhile): a transition left running
    // would keep the renderer animating for good.
    if (FDisplayMode == DM::dmThumbs || !FdxTransitionHandle)
        return;
    if (OnlyWhenDone && !FdxTransitionHandle->Done())
        return;
    // Answers the StartAnimation call in ChooseTransition.
    if (FRenderer)
        FRenderer->StopAnimation();
    // Both handles must be gone before FinishTransition is called, because it returns at once
    // while the main handle exists.
    FdxTransitionHandle.reset();
    FdxTransitionHandleBK.reset();
    FinishTransition();
}

// Settles the states after a transition or a cut: the old slide is hidden and let go, the new one
// is fully in view. Does nothing while a transition handle exists, which is why EndPaint may call
// it every frame.
void TktShowController::FinishTransition() {
    if (FdxTransitionHandle)
        return;
    auto& active = RenderState(TktRenderStateSlot::rsActive);
    auto& lastActive = RenderState(TktRenderStateSlot::rsLastActive);
    ClearLiveMarks(active.Slide());
    bool dropped = false;
    if (TktSlide* last = lastActive.Slide()) {
        ClearLiveMarks(last);
        // A change within one slide, such as new options, has the same slide on both sides; hiding
        // it would take the active picture away.
        if (last != active.Slide()) {
            last->HideSlide();
            last->SetViewPercent(0.0f);
        }
        lastActive.Clear();
        dropped = true;
    }
    if (TktSlide* slide = active.Slide())
        slide->SetViewPercent(1.0f);
    // Up to here the new state's ClearScreen was only requested, and Render used it for the
    // incoming slide alone. From now on it describes what is on the output.
    active.ClearScreenActive = active.ClearScreen;
    // Marked as deleted only now, when no transition runs any more that might still draw its
    // slides.
    if (FDeletePresentation) {
        FDeletePresentation->SetDeleted(true);
        FDeletePresentation = nullptr;
        dropped = true;
    }
    // Comes last, after rsLastActive has been cleared, so that this state no longer holds a slide
    // of a presentation being freed.
    if (dropped)
        FPresentationList->FreeDeletedPresentations();
}

// When live output leaves a presentation, hides the outgoing slide and marks its PowerPoint or Web
// data as transitioning. True only if a mark was set. The marks make DrawSlideIntoTexture clear to
// opaque black, and they last until FinishTransition removes them.
bool TktShowController::FreezeLiveSurfaces(TktShowControllerRenderState& FromState,
                                           TktShowControllerRenderState& ToState) {
    TktSlide* from = FromState.Slide();
    TktSlide* to = ToState.Slide();
    // A change within one presentation keeps its live surface as it is. Having no target slide
    // counts as leaving.
    if (FDisplayMode != DM::dmLive || !from || !from->Presentation() ||
        (to && to->Presentation() == from->Presentation()))
        return false;
    switch (from->Presentation()->PresentationType()) {
    case TPresentationKind::PowerPoint: {
        from->HideSlide();
        TktShowResourceData* data = from->GetLivePowerPointResourceData();
        TktShowResourceData* next =
            to && to->Presentation() &&
                    to->Presentation()->PresentationType() == TPresentationKind::PowerPoint
                ? to->GetLivePowerPointResourceData()
                : nullptr;
        // If both slides share one live data object, it is not marked, since the incoming slide
        // goes on using it.
        if (IktLiveShowData* live = LiveShow(data); live && data != next) {
            live->SetTransitioning(true);
            return true;
        }
        return false;
    }
    case TPresentationKind::Web:
        from->HideSlide();
        if (IktLiveShowData* live = LiveShow(from->GetLiveWebResourceData())) {
            live->SetTransitioning(true);
            return true;
        }
        return false;
    default:
        return false;
    }
}

// ---- drawing ------------------------------------------------------------------------------------

void TktShowController::DrawSlide(TktGoLiveState State, TktSlide* FromSlide, TktSlide* ToSlide,
                                  bool FromClear, bool ToClear) {
    // Recorded before any drawing and for a null slide too, where both revisions become 0, so the
    // record does not keep pointing to the slide painted before.
    FLastSlidePainted = ToSlide;
    if (ToSlide) {
        FLastRevisionPainted = ToSlide->LayoutRev();
        FLastThumbRevPainted = ToSlide->ThumbDesiredRev();
        if (TktPresentation* presentation = ToSlide->Presentation())
            presentation->SetPaintEvent();
    } else {
        FLastRevisionPainted = FLastThumbRevPainted = 0;
    }
    // PaintThumbnail switches the mode to reach this branch; the frame then goes to a bitmap and
    // not to the output.
    if (FDisplayMode == DM::dmThumbs) {
        PaintSlideThumbnail(ToSlide, ToClear, FOutputWidth, FOutputHeight);
        return;
    }
    // The way without a blend. Unless the call is a mere repaint, it also sets the end values of a
    // transition: 1 for the target, 0 for a different source slide.
    const auto plain = [&] {
        if (State != GL::lsPaint && ToSlide) {
            ToSlide->SetViewPercent(1.0f);
            if (FromSlide && FromSlide != ToSlide)
                FromSlide->SetViewPercent(0.0f);
        }
        DrawSlideDirect(ToSlide, ToClear);
    };
    std::shared_ptr<IktContext> context = FRenderer ? FRenderer->Context() : nullptr;
    // Repaints with lsPaint ignore a running transition, except in the transition editor's
    // preview, where they are meant to show it.
    if (!FdxTransitionHandle || !ToSlide || !context ||
        (State == GL::lsPaint && FDisplayMode != DM::dmPreviewEditorTransition)) {
        plain();
        return;
    }
    const auto w = static_cast<uint32_t>(FdxTransitionHandle->TextureWidth());
    const auto h = static_cast<uint32_t>(FdxTransitionHandle->TextureHeight());
    // Buffered targets of the old size are of no use for the new one, so they are dropped on the
    // first frame with another size.
    if (w != FLastTextureWidth || h != FLastTextureHeight) {
        context->CleanUpRenderTargetBuffer();
        FLastTextureWidth = w;
        FLastTextureHeight = h;
    }
    std::shared_ptr<IktTexture> from = context->GetRenderTargetFromBuffer(w, h, FRenderTargetList);
    std::shared_ptr<IktTexture> to = context->GetRenderTargetFromBuffer(w, h, FRenderTargetList);
    std::shared_ptr<IktTexture> result = context->GetRenderTargetFromBuffer(w, h, FRenderTargetList);
    // Runs on every way out, the early return below included. The three references are given up
    // first, then the list that handed them out is cleared.
    TScopeExit release([&] {
        from.reset();
        to.reset();
        result.reset();
        FRenderTargetList.Clear();
    });
    // A missing source texture is tolerated, since the target can stand in for it in the blend.
    // Without a target or result texture there is nothing to blend into, and the slide is drawn
    // directly.
    if (!to || !result) {
        plain();
        return;
    }
    // The handle's rectangle is the union of both slides' output rectangles: each slide is drawn
    // at its place in it, and the blend goes back onto the output there.
    const TktVectorRectF texRect =
        TktVectorRectF::Create(TPointF{static_cast<float>(FdxTransitionHandle->TextureOffsetX()),
                                       static_cast<float>(FdxTransitionHandle->TextureOffsetY())},
                               static_cast<float>(w), static_cast<float>(h));
    float percent = 0, percentRev = 1;
    FdxTransitionHandle->GetPercents(percent, percentRev);
    // If one slide is on both sides it cannot be arriving and leaving at once, so its percentage
    // stays as it is.
    if (FromSlide != ToSlide) {
        if (FromSlide)
            FromSlide->SetViewPercent(percentRev);
        ToSlide->SetViewPercent(percent);
    }
    bool resultDrawn = false;
    if (FdxTransitionHandleBK) {
        // The background cross-fades on its own while the transition moves the rest.
        DrawSlideIntoTexture(FromSlide, from, 1, FromClear, texRect, false);
        DrawSlideIntoTexture(ToSlide, to, 1, ToClear, texRect, false);
        const TktContextRenderTargetInfo saved = context->SetRenderTarget(result);
        context->ResetWorldMatrix();
        context->ResetStates();
        context->Clear(0);
        float bk = 0, bkRev = 1;
        FdxTransitionHandleBK->GetPercents(bk, bkRev);
        FdxTransitionHandleBK->Step(bk, bkRev, from, to);
        context->RestoreRenderTarget(saved);
        // The two textures are used again: the fade has already gone into the result, so they can
        // be cleared and filled with layer 2.
        DrawSlideIntoTexture(FromSlide, from, 2, FromClear, texRect, false);
        DrawSlideIntoTexture(ToSlide, to, 2, ToClear, texRect, false);
        resultDrawn = true;
    } else {
        DrawSlideIntoTexture(FromSlide, from, 0, FromClear, texRect, false);
        DrawSlideIntoTexture(ToSlide, to, 0, ToClear, texRect, false);
    }
    {
        const TktContextRenderTargetInfo saved = context->SetRenderTarget(result);
        context->ResetWorldMatrix();
        context->ResetStates();
        // Clearing here after the locked background was drawn would wipe it out; the main
        // transition has to go on top of it.
        if (!resultDrawn)
            context->Clear(0);
        // Without a source slide the texture is still there, only cleared, so the target comes in
        // from nothing. Without the texture itself the target blends with itself.
        FdxTransitionHandle->Step(percent, percentRev, from ? from : to, to);
        context->RestoreRenderTarget(saved);
    }
    // The editor's background (its colour and checkerboard) comes with the editing input.
    const TktSamplerStateValue filter = context->SetFilterState(TktSamplerStateValue::tsampv_Linear);
    context->RenderTexture(
        result, texRect, TktVectorRectF::Create(TPointF{0, 0}, static_cast<float>(w), static_cast<float>(h)),
        false, false, 0);
    context->SetFilterState(filter);
}

// Paints one layer of a slide into a texture: 0 for the whole slide, 1 and 2 for the background
// and the rest. Rect is the part of the output that the texture stands for. A null slide still
// clears the texture, which gives the blend an empty side.
void TktShowController::DrawSlideIntoTexture(TktSlide* Slide, const std::shared_ptr<IktTexture>& Texture,
                                             int32_t Layer, bool Clear, const TktVectorRectF& Rect,
                                             bool KeepContent) {
    if (!Texture)
        return;
    std::shared_ptr<IktContext> context = FRenderer->Context();
    const TktContextRenderTargetInfo saved = context->SetRenderTarget(Texture);
    // Set up right after the switch, so the earlier target comes back on every way out, after
    // buffering has ended.
    TScopeExit restore([&] { context->RestoreRenderTarget(saved); });
    // A slide whose live surface is in transition starts from opaque black, any other from full
    // transparency.
    if (!KeepContent)
        context->Clear(Slide && LiveTransitioning(Slide) ? 0xFF000000 : 0);
    if (!Slide)
        return;
    const auto dims = context->Dims();
    const TktContextBufferingInfo buffering = dims->StartBuffering(Rect);
    {
        TScopeExit end([&] { dims->EndBuffering(buffering); });
        Slide->PaintSlide(Clear, Layer);
    }
    // The mode is asked of the slide's own controller, which need not be the one drawing. For a
    // thumbnail of its own slide that mode is dmThumbs at this point, so the selection stays out
    // of the picture.
    if (TktShowController* owner = Slide->ShowController();
        owner && owner->DisplayMode() == DM::dmEdit && !owner->PreviewMode())
        Slide->PaintSelection();
}

void TktShowController::DrawSlideDirect(TktSlide* ToSlide, bool ToClear) {
    // The editor's background (its colour and checkerboard) comes with the editing input.
    if (ToSlide)
        ToSlide->PaintSlide(ToClear, 0);
    // The selection and guides need a slide and no preview; the band of a mouse drag needs
    // neither.
    if (FDisplayMode == DM::dmEdit) {
        if (ToSlide && !FPreviewMode) {
            ToSlide->PaintSelection();
            ToSlide->SnapGuides(true);
        }
        if (FMouseHighlight)
            DrawSelectionBand();
    } else if (ToSlide && ToSlide->Presentation() && ToSlide->Presentation()->IsThemeEdit()) {
        // Theme editing shows the selection although the controller is not in edit mode.
        ToSlide->PaintSelection();
    }
}

void TktShowController::DrawSelectionBand() {
    std::shared_ptr<IktContext> context = FRenderer ? FRenderer->Context() : nullptr;
    if (!context)
        return;
    // A drag may go in any direction: from (300, 200) to (100, 350) the band is left 100, top 200,
    // right 300, bottom 350.
    const TktVectorRectF band = TktVectorRectF::Create(
        std::min(FMouseDownPos.X, FMouseMovePos.X), std::min(FMouseDownPos.Y, FMouseMovePos.Y),
        std::max(FMouseDownPos.X, FMouseMovePos.X), std::max(FMouseDownPos.Y, FMouseMovePos.Y));
    // A click without movement, or a drag exactly along one axis, covers no area and draws
    // nothing.
    if (band.Width == 0 || band.Height == 0)
        return;
    context->FillRectBlended(0x2F000000, band);
    context->FillRectBlended(0x2FC8D1FF, band);
    // The frame's width follows the window scale: 3 at a scale of 1.5.
    const float pen = 2 * FWindowScale;
    for (TAlphaColor colour : {TAlphaColor{0x3C1884FF}, TAlphaColor{0x3C000000}})
        context->PaintFrame(band.Left, band.Top, band.GetRight(), band.GetBottom(), colour, pen);
}

// ---- thumbnails ---------------------------------------------------------------------------------

void TktShowController::PaintThumbnail() {
    TScopedLock<TktShowController> lock(*this);
    TktSlide* slide = CurrentSlide();
    if (!slide)
        return;
    // The changed mode sends DrawSlide to the thumbnail branch, and it makes Invalidate and the
    // render steps of this controller do nothing. It is restored before the lock is released, also
    // when preparing the slide throws.
    const DM mode = FDisplayMode;
    FDisplayMode = DM::dmThumbs;
    TScopeExit restore([&] { FDisplayMode = mode; });
    TktPresentation* presentation = slide->Presentation();
    if (presentation)
        presentation->BeginLoad();
    {
        // Loading ends as soon as the slide is prepared, before it is drawn, and also if preparing
        // throws.
        TScopeExit endLoad([&] {
            if (presentation)
                presentation->EndLoad();
        });
        slide->PrepareSlide(false);
    }
    slide->SetFirstSlide(true);
    DrawSlide(GL::lsPaint, nullptr, slide, false, FClearScreen);
}

void TktShowController::PaintSlideThumbnail(TktSlide* Slide, bool Clear, int32_t Width, int32_t Height) {
    if (!Slide)
        return;
    std::shared_ptr<IktContext> context = FRenderer ? FRenderer->Context() : nullptr;
    // The tests run from left to right, so a scene is begun only with a context and a usable size.
    // If it does not begin, the function leaves without ending one.
    FThumbnailResultGood = context && Width > 0 && Height > 0 && context->BeginScene();
    if (!FThumbnailResultGood)
        return;
    auto bitmap = std::make_unique<TktBitmap>();
    {
        // The scene ends when this block is left, also when no texture could be made, and before
        // the bitmap is cut and stored.
        TScopeExit endScene([&] {
            context->EndScene();
            context->EndRenderLoop(false);
        });
        std::shared_ptr<IktTexture> texture = context->CreateTexture2(
            static_cast<uint32_t>(Width), static_cast<uint32_t>(Height), TPixelFormat::BGRA,
            {TktResourceType::rtTexture, TktResourceType::rtRenderTarget}, nullptr);
        if (!texture) {
            FThumbnailResultGood = false;
            return;
        }
        DrawSlideIntoTexture(
            Slide, texture, 0, Clear,
            TktVectorRectF::Create(TPointF{0, 0}, static_cast<float>(Width), static_cast<float>(Height)),
            false);
        bitmap->SetSize(Width, Height);
        context->CopyTo(TktBitmapObject(*bitmap), texture);
    }
    TktPresentation* presentation = Slide->Presentation();
    if (presentation)
        bitmap = CutToAspect(std::move(bitmap), AspectRatioStrToValue(presentation->AspectRatioStr()));
    // The picture goes to the presentation if it asks for one, otherwise to the slide. The
    // revision is set together with it, so after a failed attempt the stored thumbnail still
    // counts as out of date.
    if (presentation && presentation->WantThumbnail()) {
        presentation->Thumbnail().Assign(*bitmap);
        presentation->SetThumbRev(Slide->ThumbDesiredRev());
    } else {
        Slide->Thumbnail().Assign(*bitmap);
        Slide->SetThumbRev(Slide->ThumbDesiredRev());
    }
}

// ---- border bitmap and texture ------------------------------------------------------------------

std::unique_ptr<TktBitmap> TktShowController::CreateBorderBitmap(TktVectorRectF* Rect, TAlphaColor LineColor,
                                                                 TAlphaColor FillColor, float LineWidth,
                                                                 TktElementBorderJoin Join, int32_t Inset,
                                                                 int32_t Rotation, float* MarginOut,
                                                                 bool MeasureOnly, TPointF* OffsetOut) {
    // Lines thinner than 4 count as 4 for the margin and the default size, though they are drawn
    // at their own width. With line width 2.5 and inset 3 the margin is 2 * 3 + 4 + 2 = 12.
    const float s = std::max(4.0f, std::ceil(LineWidth));
    if (MarginOut)
        *MarginOut = 2.0f * Inset + s + 2;
    const float inset = static_cast<float>(Inset);
    TktVectorRectF box;
    if (Rect && Rect->Width != 0 && Rect->Height != 0) {
        box = TktVectorRectF::Create(TPointF{0, 0}, std::fabs(Rect->Width) + 2 * inset,
                                     std::fabs(Rect->Height) + 2 * inset);
    } else {
        // Without a usable rectangle the bitmap is a square of two margins plus s + 2. With inset
        // 3 and s = 4 that is 12 + 12 + 6 = 30.
        const float side = 4 * inset + 3 * s + 6;
        box = TktVectorRectF::Create(TPointF{0, 0}, side, side);
    }
    TktVectorRectF inner = box;
    inner.Inflate(-inset, -inset);
    // Turned, the bitmap holds the turned box; the inner rectangle keeps its place inside it.
    const auto bounds = [](const TktVectorRectF& R, int32_t Angle) {
        // The bounds of the turned rectangle around its unchanged centre. A 200x100 box at the
        // origin turned by 90 degrees gives 100x200 at (50, -50).
        const double a = Angle * std::numbers::pi / 180.0;
        const float w =
            static_cast<float>(std::fabs(R.Width * std::cos(a)) + std::fabs(R.Height * std::sin(a)));
        const float h =
            static_cast<float>(std::fabs(R.Width * std::sin(a)) + std::fabs(R.Height * std::cos(a)));
        const TPointF c{R.Left + R.Width / 2, R.Top + R.Height / 2};
        return TktVectorRectF::Create(TPointF{c.X - w / 2, c.Y - h / 2}, w, h);
    };
    if (Rotation % 360 != 0) {
        box = bounds(box, Rotation);
        // Moves the inner rectangle into the coordinates of the new box. In the 90 degree example
        // with no inset it goes to (-50, 50), and its centre (50, 100) is that of the 100x200
        // bitmap.
        inner.Offset(-box.Left, -box.Top);
    }
    // Reports where the bitmap belongs on the output. A 200x100 rectangle at (10, 20), turned by
    // 90 degrees with no inset, comes back as 100x200 at (60, -30), still centred on (110, 70).
    if (Rect)
        *Rect = TktVectorRectF::Create(TPointF{Rect->Left + box.Left - inset, Rect->Top + box.Top - inset},
                                       box.Width, box.Height);
    // Measuring fills in the rectangle, margin and offset but makes no bitmap. The offset is
    // written in this case only: (0, 0) when not turned, (-50, 50) in the example above.
    if (MeasureOnly) {
        if (OffsetOut) {
            const TktVectorRectF reach = bounds(inner, Rotation % 360 != 0 ? 360 - Rotation : 0);
            *OffsetOut = {inner.Left - reach.Left, inner.Top - reach.Top};
        }
        return nullptr;
    }
    // Rounded up so that a fraction of a pixel at the edge is not cut off, and at least 1 so that
    // the bitmap has a size.
    const int32_t width = std::max(1, static_cast<int32_t>(std::ceil(box.Width)));
    const int32_t height = std::max(1, static_cast<int32_t>(std::ceil(box.Height)));
    auto bitmap = std::make_unique<TktBitmap>(width, height);
    TktVectorRectF path = inner;
    // A line is drawn centred on its path, so the path moves in by half the width and the line's
    // outer edge meets the inner rectangle.
    path.Inflate(-LineWidth / 2, -LineWidth / 2);
    {
        // The block ends the mapping before the bitmap is handed out.
        TktBitmapAggMapping mapping(*bitmap, TMapAccess::ReadWrite);
        if (TktAgg2DBase* agg = mapping.Agg()) {
            const TktAggLineJoin join = Join == TktElementBorderJoin::ebjRound    ? TktAggLineJoin::Round
                                        : Join == TktElementBorderJoin::ebjMitter ? TktAggLineJoin::Miter
                                                                                  : TktAggLineJoin::Bevel;
            const float radius = LineWidth > 0 && Join == TktElementBorderJoin::ebjRound ? 2.0f : 0.0f;
            agg->DrawFrame(LineColor, FillColor, path.ToRectF(), LineWidth, radius,
                           Rotation % 360 != 0 ? 360 - Rotation : 0, join);
        }
    }
    return bitmap;
}

// Makes the bitmap before it looks for a context, so the rectangle, margin and offset are filled
// in even when null is returned for want of a context or because only measuring was asked for.
std::shared_ptr<IktTexture> TktShowController::CreateBorderTexture(TktVectorRectF* Rect,
                                                                   TAlphaColor LineColor,
                                                                   TAlphaColor FillColor, float LineWidth,
                                                                   TktElementBorderJoin Join, int32_t Inset,
                                                                   int32_t Rotation, float* MarginOut,
                                                                   bool MeasureOnly, TPointF* OffsetOut) {
    std::unique_ptr<TktBitmap> bitmap = CreateBorderBitmap(Rect, LineColor, FillColor, LineWidth, Join, Inset,
                                                           Rotation, MarginOut, MeasureOnly, OffsetOut);
    std::shared_ptr<IktContext> context = FRenderer ? FRenderer->Context() : nullptr;
    if (!bitmap || !context)
        return nullptr;
    return context->CreateTexture(TktBitmapObject(*bitmap), {TktResourceType::rtTexture}, nullptr);
}
