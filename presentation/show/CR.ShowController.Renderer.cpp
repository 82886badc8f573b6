// The show controller's renderer and output geometry, its icon textures, the presentations it
// takes in and its playback properties.
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Numbers.h"
#include "base/core/KT.Services.h"
#include "base/synchronization/KT.ScopedLocks.h"
#include "graphics/bitmap/KT.Bitmap.h"
#include "graphics/context/KT.ContextDims.h"
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.ShowRoutines.h"
#include "presentation/show/CR.Slide.h"

#include <algorithm>
#include <cmath>

namespace {

// Textures larger than this are refused: no device makes them, and a scale gone wrong must not
// turn into a huge bitmap.
constexpr double MaxIconSide = 8192;

// These modes get their own zoom limits in CreateRenderer, and the zoom border is kept up to date
// for them alone when the output size or the window scale changes.
bool IsEditingZoomMode(TktPresentationDisplayMode Mode) {
    return Mode == TktPresentationDisplayMode::dmEdit ||
           Mode == TktPresentationDisplayMode::dmPreviewEditorTransition;
}

// CreateRenderer hands this answer to the renderer's Init, and CloseLiveIconTexture makes its icon
// only in these modes.
bool IsLiveMode(TktPresentationDisplayMode Mode) {
    return Mode == TktPresentationDisplayMode::dmLive || Mode == TktPresentationDisplayMode::dmFoldBack;
}

// 64 window pixels of border around the slide, as a fraction of the output; false for an
// empty output, whose border stays as it is.
bool ZoomBorderFor(float WindowScale, int32_t Width, int32_t Height, float& Border) {
    if (Width <= 0 || Height <= 0)
        return false;
    // The larger fraction wins, so the border is at least 64 scaled pixels on both axes: at scale
    // 1, an output of 1600 x 800 gives max(0.04, 0.08) = 0.08.
    Border =
        std::max(64 * WindowScale / static_cast<float>(Width), 64 * WindowScale / static_cast<float>(Height));
    return true;
}

// Turns the enumerator's ordinal into its bit in the mask: ordinal 3 gives 1 << 3 = 8.
TktPlayBackAttributes Bit(TktPlayBackAttribute A) {
    return static_cast<TktPlayBackAttributes>(1u << static_cast<unsigned>(A));
}

// Holds a pair of controller locks until the scope ends.
class TPairLock {
public:
    // The pair returned by the locking call is what the destructor must hand back. Copying is
    // deleted because a second holder would unlock the same pair again.
    TPairLock(TktShowController* A, TktShowController* B) : FPair(LockShowControllerPair(A, B)) {}
    ~TPairLock() { UnLockShowControllerPair(FPair); }
    TPairLock(const TPairLock&) = delete;
    TPairLock& operator=(const TPairLock&) = delete;

private:
    TktShowControllerPair FPair;
};

// Calls Step with the background and then the foreground painter of every element not hidden.
template <class TStep>
void ForEachShownMediaPainter(TktSlide& Slide, TStep Step) {
    // Both painters of an element are visited even when they have no resource or data, so the
    // callers test for that themselves.
    for (int32_t i = 0; i < Slide.ElementCount(); ++i) {
        TktSlideElement* element = Slide.Elements(i);
        if (!element || element->Hidden())
            continue;
        Step(element->BackgroundPainter());
        Step(element->ForegroundPainter());
    }
}

} // namespace

std::u16string DisplayModeName(TktPresentationDisplayMode Mode) {
    switch (Mode) {
    case TktPresentationDisplayMode::dmEdit:
        return u"Edit";
    case TktPresentationDisplayMode::dmPreview:
        return u"Preview";
    case TktPresentationDisplayMode::dmPreviewEdit:
        return u"PreviewEdit";
    case TktPresentationDisplayMode::dmLive:
        return u"Live";
    case TktPresentationDisplayMode::dmFoldBack:
        return u"FoldBack";
    case TktPresentationDisplayMode::dmPreviewTransition:
        return u"PreviewTran";
    case TktPresentationDisplayMode::dmPreviewEditorTransition:
        return u"PreviewEditorTran";
    case TktPresentationDisplayMode::dmThumbs:
        return u"Thumbs";
    }
    // The switch has no default: a value outside the listed modes ends up here instead of failing.
    return u"unknown";
}

std::u16string PrepareWorkerName(TktPresentationDisplayMode Mode) {
    return u"ShowControllerPrepare (" + DisplayModeName(Mode) + u")";
}

// ---- Renderer -----------------------------------------------------------------------------------

IktPresentationsRenderer* TktShowController::CreateRenderer(std::shared_ptr<IktContextHandle> OutputHandle,
                                                            const TRect& OutputSize, bool BufferedOutput) {
    // The old renderer is left before anything can fail. If one of the checks below throws, the
    // controller therefore stands without a renderer, not with the previous one.
    SetRenderer(nullptr);
    const auto factory = KTServices::Find<TktPresentationsRendererFactory>();
    if (!factory || !factory->Create)
        throw TraceRaise(EKTException(u"No renderer factory installed: start-up installs "
                                      u"TktPresentationsRendererFactory before a renderer is made"));
    // A slave offers its master's renderer to the factory. The argument is null for a controller
    // without a master and for a slave whose master has no renderer yet.
    TktShowController* master = MasterShowController();
    std::unique_ptr<IktPresentationsRenderer> renderer =
        factory->Create(FDisplayMode, FDisplayType, master ? master->Renderer() : nullptr);
    if (!renderer)
        throw TraceRaise(EKTException(u"The renderer factory made no renderer"));
    const bool live = IsLiveMode(FDisplayMode);
    const bool retrace = live || FDisplayMode == TktPresentationDisplayMode::dmPreviewTransition ||
                         FDisplayMode == TktPresentationDisplayMode::dmPreviewEditorTransition;
    // Thumbnails are buffered whatever the caller asked for. The two transition previews set the
    // last flag without the live one: dmPreviewTransition passes live = false, retrace = true,
    // while dmEdit passes false for both.
    renderer->Init(std::move(OutputHandle), OutputSize,
                   BufferedOutput || FDisplayMode == TktPresentationDisplayMode::dmThumbs, live, retrace);
    // After Init: the context it makes keeps the zoom limits, not what the renderer stored before.
    if (IsEditingZoomMode(FDisplayMode)) {
        if (float border; ZoomBorderFor(FWindowScale, OutputSize.Width(), OutputSize.Height(), border))
            renderer->SetZoomBorder(border);
        // Editing modes get both limits. The other modes get only an upper limit of 10, and their
        // lower limit stays whatever the renderer has.
        renderer->SetZoomMin(0.25f);
        renderer->SetZoomMax(2.5f);
    } else {
        renderer->SetZoomMax(10);
    }
    // FRenderer is null at this point, so TargetSize() answers with the controller's stored size.
    // SetRenderer below reads it back from the renderer, and an empty one is replaced there by the
    // output size.
    renderer->SetTargetSize(TargetSize());
    IktPresentationsRenderer* result = renderer.get();
    SetRenderer(result);
    // FRenderer is only a plain pointer; this member is what keeps a renderer made here alive
    // until SetRenderer detaches it.
    FOwnedRenderer = std::move(renderer);
    // The size updates inside SetRenderer run before FRenderer is set, so the presentations work
    // out their aspect once more with the new renderer in place.
    CalculateAspectDims();
    return result;
}

// Works in two halves: first it detaches the old renderer completely, then it attaches the new
// one. Passing null does only the first half, and passing the current renderer does nothing.
void TktShowController::SetRenderer(IktPresentationsRenderer* Value) {
    if (Value == FRenderer)
        return;
    if (IktPresentationsRenderer* old = FRenderer) {
        old->RemoveShowController(this);
        // Pending go-lives are dropped without asking the renderer that is left for a frame.
        FRenderer = nullptr;
        AbortGoLive();
        // What was made in the old renderer's context goes while that context still exists.
        FRenderer = old;
        ReleaseDeviceObjects();
        FRenderer = nullptr;
        // Only a renderer made by CreateRenderer is destroyed, and only as the last step, after
        // the device objects made in its context have been released. One handed in from outside is
        // merely let go.
        if (FOwnedRenderer.get() == old)
            FOwnedRenderer.reset();
    }
    if (!Value)
        return;
    // Taken while there is no renderer, so that they are stored and the sizes follow. A renderer
    // without a target shows its output at its own size: an empty target would shrink an editing
    // surface's output, which follows the target, to nothing.
    TRect target = Value->TargetSize();
    if (target.Width() <= 0 || target.Height() <= 0) {
        target = Value->OutputSize();
        Value->SetTargetSize(target);
    }
    SetTargetSize(target);
    SetOutputSize(Value->OutputSize());
    FRenderer = Value; // a renderer given here belongs to its creator
    Value->AddShowController(this);
}

// ---- Output geometry ----------------------------------------------------------------------------

TRect TktShowController::OutputSize() const {
    // While a renderer is attached its size is the answer; the stored size serves only when there
    // is none. TargetSize works the same way.
    return FRenderer ? FRenderer->OutputSize() : FOutputSize;
}

// The comparison is with the renderer's size if there is one. ApplyOutputSize makes no comparison
// and runs the whole chain even for an equal size.
void TktShowController::SetOutputSize(const TRect& Value) {
    if (Value != OutputSize())
        ApplyOutputSize(Value);
}

void TktShowController::ApplyOutputSize(const TRect& Rect) {
    // With a renderer this value is provisional: OutputSizeChanged reads the size back, so if the
    // renderer settles on another size, that one is kept.
    FOutputSize = Rect;
    if (FRenderer)
        FRenderer->SetOutputSize(Rect);
    // The sizes follow here whether or not the renderer reports back.
    OutputSizeChanged();
}

TRect TktShowController::TargetSize() const {
    return FRenderer ? FRenderer->TargetSize() : FTargetSize;
}

void TktShowController::SetTargetSize(const TRect& Value) {
    if (Value == FTargetSize)
        return;
    FTargetSize = Value;
    if (FRenderer)
        FRenderer->SetTargetSize(Value);
    OutputSizeChanged();
}

int32_t TktShowController::TargetArea() const {
    const TRect target = TargetSize();
    // This is the mean of width and height, not a product: 1920 x 1080 gives 1500.
    return (target.Width() + target.Height()) / 2;
}

// With a renderer its answer is taken and cached on every call. Without one the rectangle is
// fitted from the stored sizes, but only once after each OutputSizeChanged, which sets the flag
// tested below.
TRect TktShowController::ActualTargetSize() {
    if (FRenderer) {
        FActualTargetSize = FRenderer->ActualTargetSize();
        return FActualTargetSize;
    }
    if (FTargetSizeNeedsUpdate) {
        FActualTargetSize = {};
        AspectFitRect(FActualTargetSize, FTargetSize.Width(), FTargetSize.Height(), FOutputWidth,
                      FOutputHeight, false, 2);
        FTargetSizeNeedsUpdate = false;
    }
    return FActualTargetSize;
}

// The one place where the values derived from the sizes are refreshed. The order matters: the
// output size is read back from the renderer first, width, height and aspect follow from it, and
// the border and the presentations come after because they build on those.
void TktShowController::OutputSizeChanged() {
    FTargetSizeNeedsUpdate = true;
    // The density helper is given the target size here, although its setter speaks of the output.
    FDPIHelper->SetOutputSize(TargetSize());
    if (FRenderer)
        FOutputSize = FRenderer->OutputSize();
    FOutputWidth = FOutputSize.Width();
    FOutputHeight = FOutputSize.Height();
    FOutputAspect = OutputAspectOf(FOutputWidth, FOutputHeight);
    // Remembered so that CheckScreenZoom can tell a later zoom change from the one already handled
    // here.
    FLastContextZoom = Zoom();
    if (FRenderer && IsEditingZoomMode(FDisplayMode))
        UpdateZoomBorder();
    CalculateAspectDims();
}

// Uses FRenderer without a test, so callers must have checked it, as OutputSizeChanged and
// SetWindowScale do.
void TktShowController::UpdateZoomBorder() {
    if (float border; ZoomBorderFor(FWindowScale, FOutputWidth, FOutputHeight, border))
        FRenderer->SetZoomBorder(border);
}

// Catches a zoom that changed in the context without passing through the size setters.
// OutputSizeChanged records the new zoom, so the next call does nothing until it changes again.
void TktShowController::CheckScreenZoom() {
    if (Zoom() != FLastContextZoom)
        OutputSizeChanged();
}

// Prefers the dimensions of the renderer's context and falls back to the controller's own when the
// renderer, its context or the context's dimensions are absent. The result can still be null,
// which Zoom and OutputScale answer with 1.
std::shared_ptr<IktContextDims> TktShowController::ContextDims() const {
    if (FRenderer)
        if (const auto context = FRenderer->Context())
            if (auto dims = context->Dims())
                return dims;
    return FContextDims;
}

float TktShowController::Zoom() const {
    const auto dims = ContextDims();
    return dims ? dims->Zoom() : 1.0f;
}

float TktShowController::OutputScale() const {
    const auto dims = ContextDims();
    return dims ? dims->Scale() : 1.0f;
}

// Applies the zoom only and adds no offset: (100, 50) at zoom 1.5 becomes (150, 75).
TPointF TktShowController::ValToScreen(const TPointF& Value) const {
    const float zoom = Zoom();
    return {Value.X * zoom, Value.Y * zoom};
}

void TktShowController::SetWindowScale(float Value) {
    if (Value == FWindowScale)
        return;
    FWindowScale = Value;
    if (FRenderer && IsEditingZoomMode(FDisplayMode))
        UpdateZoomBorder();
    // IconTexture multiplies the icon size by the window scale, so these two are dropped here and
    // made anew on the next request in edit mode.
    FRotateIconTexture.reset();
    FLockedSizerIconTexture.reset();
    // Slides are built again at the new scale.
    if (TktPresentation* presentation = CurrentPresentation())
        presentation->UnprepareSlides();
    Invalidate();
}

void TktShowController::SetWantCheckerBoard(bool Value) {
    if (Value == FWantCheckerBoard)
        return;
    FWantCheckerBoard = Value;
    Invalidate();
}

void TktShowController::SetDisplayMode(TktPresentationDisplayMode Value) {
    // Under the lock: the prepare loop reads the mode in its passes.
    TScopedLock<TktShowController> lock(*this);
    if (Value == FDisplayMode)
        return;
    FDisplayMode = Value;
    if (FThreadPrepareSlide)
        FThreadPrepareSlide->SetName(PrepareWorkerName(Value));
}

// Empty as long as no prepare worker exists.
std::u16string TktShowController::PrepareWorkerThreadName() const {
    return FThreadPrepareSlide ? FThreadPrepareSlide->Name() : std::u16string();
}

void TktShowController::CalculateAspectDims() {
    for (int32_t i = 0; i < FPresentationList->Count(); ++i)
        FPresentationList->GetItem(i)->CalculateAspectDims();
}

void TktShowController::CleanUpRenderTargetBuffer() {
    // The controller's own list is emptied even without a renderer; the context's buffer can only
    // be reached through one.
    FRenderTargetList.Clear();
    if (FRenderer)
        if (const auto context = FRenderer->Context())
            context->CleanUpRenderTargetBuffer();
}

void TktShowController::DeviceLost() {
    // Before the lock: the prepare worker may need the lock to reach its pause, and the abort
    // waits for that pause.
    AbortGoLive();
    ReleaseDeviceObjects();
}

// Shared by DeviceLost and SetRenderer. Both abort the pending go-lives before they call it,
// because that abort must not run under the lock taken here. SetRenderer also keeps FRenderer on
// the old renderer during the call, so that the clean-up at the end still reaches the old context.
void TktShowController::ReleaseDeviceObjects() {
    TScopedLock<TktShowController> lock(*this);
    for (int32_t i = 0; i < FPresentationList->Count(); ++i)
        FPresentationList->GetItem(i)->DeviceLost();
    FResourceDataList->DeviceLost();
    // Dropping the icon textures is enough: their getters make them again on demand once there is
    // a context and the mode allows it.
    FAudioIconTexture.reset();
    FRotateIconTexture.reset();
    FLockedSizerIconTexture.reset();
    FCloseLiveIconTexture.reset();
    CleanUpRenderTargetBuffer();
}

void TktShowController::DeviceChanged() {
    TScopedLock<TktShowController> lock(*this);
    for (int32_t i = 0; i < FPresentationList->Count(); ++i)
        FPresentationList->GetItem(i)->DeviceChanged();
    FResourceDataList->DeviceChanged();
}

std::shared_ptr<TktShowResourceData>
TktShowController::GetResourceDataFromType(TktShowResourceType ResourceType) {
    return FResourceDataList->GetResourceDataFromType(ResourceType);
}

// ---- Icon textures ------------------------------------------------------------------------------

std::shared_ptr<IktTexture> TktShowController::IconTexture(std::shared_ptr<IktTexture>& Texture,
                                                           TktIconImage Image, int32_t Width) {
    // Texture is both the cache and the result. Every path that cannot make a new texture returns
    // what the cache holds, which is null if none was ever made, so callers must be ready for
    // null.
    const std::shared_ptr<IktContext> context = FRenderer ? FRenderer->Context() : nullptr;
    int32_t imageWidth = 0, imageHeight = 0;
    if (!context || !IconImageSize(Image, imageWidth, imageHeight))
        return Texture;
    const double aspect = static_cast<double>(imageWidth) / imageHeight;
    // A Width of 0 or less means the image's own width. The height follows from the already
    // rounded width, which keeps the proportions: Width 512 at scale 1.5 gives 768, and an image
    // of 200 x 100 (aspect 2) then gets a height of 384.
    const double w = std::nearbyint((Width > 0 ? Width : imageWidth) * static_cast<double>(FWindowScale));
    const double h = std::nearbyint(w / aspect);
    if (!(w >= 1 && h >= 1 && w <= MaxIconSide && h <= MaxIconSide)) // NaN fails too
        return Texture;
    const auto width = static_cast<uint32_t>(w), height = static_cast<uint32_t>(h);
    // An unchanged pixel size reuses the cached texture, so asking again costs no new bitmap. A
    // changed window scale shows up here as a different size.
    if (Texture && Texture->Width() == width && Texture->Height() == height)
        return Texture;
    std::unique_ptr<TktBitmap> bitmap =
        RenderIconImage(Image, static_cast<int32_t>(width), static_cast<int32_t>(height));
    if (!bitmap)
        return Texture;
    // The cached texture is replaced only now, after the bitmap has been rendered; a failed
    // rendering leaves the old one in use.
    Texture = context->CreateTexture(TktBitmapObject(*bitmap), TktResourceTypes{TktResourceType::rtTexture},
                                     nullptr);
    return Texture;
}

std::shared_ptr<IktTexture> TktShowController::AudioIconTexture() {
    // Outside edit mode nothing is made: the caller gets what an earlier edit mode left in the
    // field, or null. The rotate and locked sizer icons follow the same rule.
    if (FDisplayMode != TktPresentationDisplayMode::dmEdit)
        return FAudioIconTexture;
    return IconTexture(FAudioIconTexture, TktIconImage::Audio, 512);
}

std::shared_ptr<IktTexture> TktShowController::RotateIconTexture() {
    if (FDisplayMode != TktPresentationDisplayMode::dmEdit)
        return FRotateIconTexture;
    return IconTexture(FRotateIconTexture, TktIconImage::Rotate, 0);
}

std::shared_ptr<IktTexture> TktShowController::LockedSizerIconTexture() {
    if (FDisplayMode != TktPresentationDisplayMode::dmEdit)
        return FLockedSizerIconTexture;
    return IconTexture(FLockedSizerIconTexture, TktIconImage::LockedSizer, 0);
}

std::shared_ptr<IktTexture> TktShowController::CloseLiveIconTexture() {
    if (!IsLiveMode(FDisplayMode))
        return FCloseLiveIconTexture;
    // Half the output width, but at most 50, before IconTexture applies the window scale: an
    // output 80 wide gives 40, one 640 wide gives 50.
    const int32_t width = std::min(RoundEven(FOutputWidth * 0.5), 50);
    // A width of 0 would mean the image's own size: far too large for so small an output.
    if (width < 1)
        return FCloseLiveIconTexture;
    return IconTexture(FCloseLiveIconTexture, TktIconImage::CloseLive, width);
}

TktVectorRectF TktShowController::CloseLiveIconRect() {
    const auto dims = FRenderer && FRenderer->Context() ? ContextDims() : nullptr;
    // This only places a texture that already exists and never makes one. Until
    // CloseLiveIconTexture has succeeded, the rectangle is empty.
    if (!FCloseLiveIconTexture || !dims)
        return TktVectorRectF::Empty();
    const TktVectorRectF area = dims->DisplayArea();
    const auto width = static_cast<float>(FCloseLiveIconTexture->Width());
    const auto height = static_cast<float>(FCloseLiveIconTexture->Height());
    // The icon sits against the right edge of the display area, with its top at 0: a right edge at
    // 1920 and a texture 50 wide give 1870 to 1920.
    return TktVectorRectF::Create(area.GetRight() - width, 0, area.GetRight(), height);
}

// ---- Caret elements ---------------------------------------------------------------------------

void TktShowController::SetCaretElement(TktSlideElement* Value) {
    // A caret element holds one count of the animation. The early return keeps that count paired:
    // setting the same element again must not start a second animation that nothing would stop.
    if (Value == FCaretElement)
        return;
    if (FCaretElement)
        StopAnimation();
    FCaretElement = Value;
    if (Value)
        StartAnimation();
}

void TktShowController::SetDragCaretElement(TktSlideElement* Value) {
    TktSlideElement* old = FDragCaretElement;
    FDragCaretElement = Value;
    // The drop caret moves inside its element too: every call with one repaints.
    if (old || Value)
        Invalidate();
}

// ---- Presentations ------------------------------------------------------------------------------

TktPresentation* TktShowController::CreatePresentation(TPresentationKind PresentationType) {
    return FPresentationList->CreatePresentation(PresentationType);
}

void TktShowController::ClearPresentations() {
    FPresentationList->Clear();
}

TktPresentation* TktShowController::FindPresentationByDBID(int64_t dbid) {
    return FPresentationList->FindPresentationByDBID(dbid);
}

TktPresentation* TktShowController::AddPresentation(TktPresentation* aPresentation) {
    if (!aPresentation)
        return nullptr;
    // The list receives a copy and the source stays where it is. Both controllers are locked for
    // the copying, since Assign reads from a presentation that may belong to another controller.
    TUpdateBracket bracket(*this);
    TPairLock pair(this, aPresentation->ShowController());
    TktPresentation* copy = FPresentationList->CreatePresentation(aPresentation->PresentationTypeOrd());
    try {
        copy->BeginLoad();
        // The guard lives inside the try block, so when Assign throws, EndLoad has already run by
        // the time the handler deletes the copy.
        TScopeExit endLoad([copy] { copy->EndLoad(); });
        copy->Assign(aPresentation, true, false);
    } catch (...) {
        delete copy; // a half-made copy never stays in the list
        throw;
    }
    PreparePresentationForShowController(copy);
    // The slide number is set last, when the copied slides are loaded and the copy has been
    // prepared for this controller.
    copy->SetCurrentSlideNum(aPresentation->CurrentSlideNum());
    return copy;
}

TktPresentation* TktShowController::AddPresentationQuick(TktPresentation* Presentation,
                                                         TktPresentation* GlobalTheme,
                                                         TktPresentation* DefaultTheme) {
    if (!Presentation)
        return nullptr;
    // Unlike AddPresentation, this builds the copy outside this controller's list and adds it only
    // when it is complete. If Assign or UpdateTheme throws, the unique_ptr frees the copy and the
    // list never held it.
    auto copy = std::make_unique<TktPresentation>(nullptr, Presentation->PresentationTypeOrd());
    copy->SetDisplayTypeLow(FDisplayType);
    {
        copy->BeginLoad();
        TScopeExit endLoad([&copy] { copy->EndLoad(); });
        copy->Assign(Presentation, true, false);
        if (GlobalTheme || DefaultTheme)
            copy->UpdateTheme(GlobalTheme, DefaultTheme, false);
    }
    TakePresentation(copy.get());
    // The list holds the copy from TakePresentation on, so the unique_ptr must give it up here or
    // it would be deleted on return.
    return copy.release();
}

TktPresentation* TktShowController::TakePresentation(TktPresentation* aPresentation) {
    // Takes over the presentation itself instead of a copy, so afterwards it belongs to this
    // controller's list and no longer to the one that held it.
    if (!aPresentation)
        return nullptr;
    {
        TUpdateBracket bracket(*this);
        TPairLock pair(this, aPresentation->ShowController());
        // A list that still held it would free it a second time.
        if (TktPresentationList* old = aPresentation->Owner(); old && old != FPresentationList.get())
            old->RemovePresentation(aPresentation);
        aPresentation->SetDPIHelper(FDPIHelper);
        // A presentation already in this list is not added again, which makes a repeated call
        // harmless to the list; the helper and the owner are still set.
        if (FPresentationList->IndexOf(aPresentation) < 0)
            FPresentationList->Add(aPresentation);
        aPresentation->SetOwnerLow(FPresentationList.get());
    }
    PreparePresentationForShowController(aPresentation);
    return aPresentation;
}

void TktShowController::PreparePresentationForShowController(TktPresentation* Presentation) {
    if (!Presentation)
        return;
    // Text elements reach the density helper and the text render cache through their host.
    Presentation->SetDPIHelper(FDPIHelper);
    Presentation->RecalculateAspectDims();
    // Themes are presentations too and may have themes of their own, so the call descends until it
    // reaches presentations without any.
    TktPresentationList& themes = Presentation->Themes();
    for (int32_t i = 0; i < themes.Count(); ++i)
        PreparePresentationForShowController(themes.GetItem(i));
}

void TktShowController::FontFallbacksChanged() {
    for (int32_t i = 0; i < FPresentationList->Count(); ++i)
        FPresentationList->GetItem(i)->FontFallbacksChanged();
}

// ---- Playback properties ------------------------------------------------------------------------

void TktShowController::SetPlayState(TktPlayBackState Value) {
    // An equal value ends here, so setting pbsPlaying while playing does not play the slide again,
    // whereas calling Play() directly does. For a new value, Play, Pause or Stop does the real
    // work and passes it on to the children.
    if (Value == FPlayState)
        return;
    FPlayState = Value;
    switch (Value) {
    case TktPlayBackState::pbsStopped:
        Stop();
        break;
    case TktPlayBackState::pbsPaused:
        Pause();
        break;
    case TktPlayBackState::pbsPlaying:
        Play();
        break;
    }
}

void TktShowController::SetPreviewMode(bool Value) {
    // The flag must be set before PlayLow, which reads it to send a second state notice once the
    // slide plays.
    FPreviewMode = Value;
    if (Value) {
        // The Low variants act on this controller alone. Play and Pause would also pass the
        // command to the children, which instead get SetPreviewMode below and decide by their own
        // play state.
        if (FPlayState != TktPlayBackState::pbsPlaying)
            PlayLow(16);
    } else if (FPlayState == TktPlayBackState::pbsPlaying) {
        PauseLow(16);
    }
    FChildren.DoProcForObject(&TktShowController::SetPreviewMode, Value);
}

void TktShowController::SetMute(bool Value) {
    if (Value == FMute)
        return;
    FMute = Value;
    PlayBackStateChanged();
    VolumeChanged();
}

void TktShowController::SetVolume(int32_t Value) {
    // Values out of range are pulled to the nearest limit: 130 becomes 100 and -5 becomes 0.
    Value = std::clamp(Value, 0, 100);
    if (Value != FVolume) {
        FVolume = Value;
        PlayBackStateChanged();
        VolumeChanged();
    }
    // Passed on even when the volume here did not change, so a child whose volume differs is
    // brought into line.
    FChildren.DoProcForObject(&TktShowController::SetVolume, Value);
}

void TktShowController::VolumeChanged() {
    TScopedLock<TktShowController> lock(*this);
    if (TktSlide* slide = CurrentSlide())
        slide->VolumeChanged();
}

bool TktShowController::Repeating() {
    TktSlide* slide = CurrentSlide();
    return slide && slide->Looping();
}

void TktShowController::SetRepeating(bool Value) {
    if (TktSlide* slide = CurrentSlide())
        slide->SetLooping(Value);
    SetLastProgress(0, 0);
    // With the remembered values at 0, UpdateProgress reports a position again although it has not
    // moved: 5 s of 60 s equals the last report before the reset and differs from 0 of 0 after it.
    FLastUpdateProgress = FLastUpdateDuration = 0;
    PlayBackStateChanged();
    FChildren.DoProcForObject(&TktShowController::SetRepeating, Value);
}

void TktShowController::SetProgress(int64_t Value) {
    {
        TScopedLock<TktShowController> lock(*this);
        if (TktSlide* slide = CurrentSlide()) {
            slide->SetProgress(Value);
            // Black or logo comes down at the new position.
            if (FBlackScreen || FLogoScreen) {
                FBlackLogoSlide = slide;
                slide->StoreBookMark();
            }
        }
    }
    // The lock taken above has been released by now, so this method does not hold it while the
    // children are set and the progress event is raised.
    FChildren.DoProcForObject(&TktShowController::SetProgress, Value);
    UpdateProgress();
}

bool TktShowController::CalculateProgress(bool WantUpdate) {
    TktPresentation* presentation = CurrentPresentation();
    if (!presentation)
        return false;
    const bool changed = presentation->CalculateProgress(WantUpdate, true);
    // Under the logo, the slide in the active render state can differ from the current one. Its
    // presentation is then calculated as well, but its outcome does not enter the returned value.
    if (FLogoScreen) {
        TktSlide* active = RenderState(TktRenderStateSlot::rsActive).Slide();
        if (active && active != CurrentSlide() && active->Presentation())
            active->Presentation()->CalculateProgress(WantUpdate, false);
    }
    return changed;
}

void TktShowController::UpdateProgress() {
    // Slaves stay silent, so one position is reported once, by the master. Nothing is reported
    // either during destruction or while the progress is not valid.
    if (FDestroying || MasterShowController() || !FProgressValid)
        return;
    int64_t duration = 0, progress = 0;
    {
        // Position and duration are copied together so that they belong to the same moment. The
        // event is raised after this lock is released, so a handler does not run under it.
        std::lock_guard lock(FProgressLock);
        duration = FDuration;
        progress = FProgress;
    }
    // Both values must match to skip the report: a new duration at an unchanged position is still
    // reported.
    if (progress == FLastUpdateProgress && duration == FLastUpdateDuration)
        return;
    FLastUpdateProgress = progress;
    FLastUpdateDuration = duration;
    RaiseEvent(FOnProgressChange);
}

bool TktShowController::GraphComplete() {
    bool repeating = false;
    if (TktSlide* slide = CurrentSlide()) {
        // A running seek ends first. Otherwise a later timer tick would go on moving the position
        // after the restart or the jump to the end; SeekTimerTick gives up once the seek flag is
        // cleared.
        SeekEnd();
        repeating = slide->Looping();
        if (repeating)
            slide->RestartPlayBack(false);
        else
            slide->SetElementsAtEndOfSlide();
    }
    FChildren.GraphComplete();
    // False means that the slide started over. The children are told in both cases, but they do
    // not influence this answer.
    return !repeating;
}

// Gathers the bits that come from the presentation and the slide rather than from a medium. The
// kind decides on next and previous, and a slide without a presentation counts as kind None. Any
// advance other than by click adds the seeking, progress, play and repeat bits.
TktPlayBackAttributes TktShowController::PresentationPlayBackAttributes(TktSlide& Slide) const {
    TktPlayBackAttributes result = 0;
    switch (Slide.Presentation() ? Slide.Presentation()->PresentationType() : TPresentationKind::None) {
    case TPresentationKind::Song:
    case TPresentationKind::Scripture:
    case TPresentationKind::Presentation:
    case TPresentationKind::PowerPoint:
    case TPresentationKind::Web:
        result |= Bit(TktPlayBackAttribute::pbaNextPrev);
        break;
    default:
        break;
    }
    if (Slide.GetEffectiveSlideAdvanceAction() != TktSlideAdvanceType::saClick)
        for (auto a : {TktPlayBackAttribute::pbaSeeking, TktPlayBackAttribute::pbaProgress,
                       TktPlayBackAttribute::pbaProgressEnabled, TktPlayBackAttribute::pbaPlayPause,
                       TktPlayBackAttribute::pbaRepeating})
            result |= Bit(a);
    return result;
}

void TktShowController::PlayBackTypeChange() {
    PlayBackStateChanged();
    // Computed before the type notice is sent, so that whoever reacts to it finds the new
    // attributes in the presentation.
    ComputePlayBackType();
    PlayBackTypeChanged();
}

void TktShowController::ComputePlayBackType() {
    TScopedLock<TktShowController> lock(*this);
    TktPresentation* presentation = CurrentPresentation();
    if (!presentation)
        return;
    TktPlayBackAttributes result = 0;
    if (TktSlide* slide = CurrentSlide()) {
        int32_t mediaPainters = 0;
        ForEachShownMediaPainter(*slide, [&](TktElementPainter& Painter) {
            TktShowResource* resource = Painter.Resource();
            if (!resource)
                return;
            // A painter's attributes join those of its resource and, when present, those of its
            // resource data. If neither contributes any, the painter is passed over and does not
            // count as a medium.
            TktPlayBackAttributes attributes = resource->GetPlayBackAttributes();
            if (const auto& data = Painter.ResourceData())
                attributes |= data->GetPlayBackAttributes();
            if (attributes == 0)
                return;
            const bool interactive = Painter.Interactive() || Painter.InteractivePreview();
            // Three cases, the first match wins. A non-interactive painter with the audio bit adds
            // only that bit. A repeating one adds its attributes without chapters and menu. Any
            // other adds everything and counts as a medium: a repeating background with one
            // playing foreground counts 1 and keeps the menu, while two playing painters count 2
            // and lose it.
            if (!interactive && (attributes & Bit(TktPlayBackAttribute::pbaAudio)))
                result |= Bit(TktPlayBackAttribute::pbaAudio);
            else if (Painter.Repeating())
                result |= attributes &
                          ~(Bit(TktPlayBackAttribute::pbaChapters) | Bit(TktPlayBackAttribute::pbaMenu));
            else {
                result |= attributes;
                ++mediaPainters;
            }
        });
        // One menu serves one medium.
        if (mediaPainters > 1)
            result &= ~Bit(TktPlayBackAttribute::pbaMenu);
        result |= PresentationPlayBackAttributes(*slide);
    }
    // Without a current slide this stores 0, which clears the attributes left from an earlier
    // slide.
    presentation->SetPlayBackAttributes(result);
}

TktPlayBackAttributes TktShowController::HotPlayBackAttributes() {
    TScopedLock<TktShowController> lock(*this);
    // Worked out afresh on each call and not stored. Unlike ComputePlayBackType, it takes the
    // attributes of the resource data alone, without the audio, repeating and menu rules, and adds
    // a bit while black or logo is shown.
    TktPlayBackAttributes result = 0;
    if (TktSlide* slide = CurrentSlide()) {
        ForEachShownMediaPainter(*slide, [&](TktElementPainter& Painter) {
            if (const auto& data = Painter.ResourceData())
                result |= data->GetPlayBackAttributes();
        });
        result |= PresentationPlayBackAttributes(*slide);
    }
    if (FBlackScreen || FLogoScreen)
        result |= Bit(TktPlayBackAttribute::pbaBlackOrLogo);
    return result;
}

bool TktShowController::Ready() {
    TktSlide* slide = CurrentSlide();
    // Without a slide there is nothing to wait for, so the answer is true.
    return !slide || slide->Ready();
}

// ---- User-interface services --------------------------------------------------------------------

bool TktShowController::InsertText(const std::u16string& Text) {
    TScopedLock<TktShowController> lock(*this);
    TktSlide* slide = CurrentSlide();
    if (!slide || !FRenderer || !FRenderer->Context())
        return false;
    // Outside edit mode the slide itself decides what to do with the text. In edit mode it goes
    // only to the selected element, and only if that is focused and editable; otherwise the result
    // is false and the text is not inserted.
    if (FDisplayMode != TktPresentationDisplayMode::dmEdit)
        return slide->InsertText(Text);
    TktSlideElement* element = slide->ElementList().SelectedElement();
    return element && element->Focused() && element->CanEdit() && element->TextInput(Text);
}

void TktShowController::AppActivated() {
    TScopedLock<TktShowController> lock(*this);
    if (TktSlide* slide = CurrentSlide())
        if (TktShowResourceData* data = slide->GetLivePowerPointResourceData())
            data->AppActivated();
}
