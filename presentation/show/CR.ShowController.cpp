/*
 * Keeps track of which slide a show controller has as current, active, paused or bookmarked, and
 * reports changes to its event handlers. Controllers form trees through their masters, and the
 * lock of a tree's root guards the whole tree, so locking starts with a search for the root, and
 * moving a controller under a new master needs the locks of both trees. LockPair takes such pairs
 * without waiting for one lock while keeping the other. A change sets a want flag and queues a
 * notice; HandleNotice later consumes the flag and raises the event, so repeated changes merge.
 * The free functions hold process-wide data such as icon images, default themes and temporary row
 * ids.
 */
#include "presentation/show/CR.ShowController.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Format.h"
#include "base/core/KT.Services.h"
#include "base/synchronization/KT.ScopedLocks.h"
#include "base/system/KT.Utils.h"
#include "data/ids/KT.GUID.h"
#include "graphics/bitmap/KT.Bitmap.h"
#include "graphics/svg/KT.SVGImage.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.ShowRoutines.h"
#include "presentation/show/CR.Slide.h"
#include "presentation/show/CR.TransitionHandle.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <numbers>
#include <thread>

namespace {

// One gate for the whole process: only one thread at a time tries to take a pair, so two callers
// cannot each grab one lock of the same pair and make each other fail round after round.
TktCriticalSection& LockPairGate() {
    static auto* gate = new TktCriticalSection; // lives until the process ends
    return *gate;
}

// Only counts upward, so a destroyed controller's index is not given out again.
std::atomic<int32_t> ControllerCount{0};
// Model locks this thread holds (entries, counted across every tree).
thread_local int32_t ModelLocksHeld = 0;
std::atomic<int64_t> TempRowIDCounter{0};
// The cache of a new controller from the installed source; null when there is none.
std::shared_ptr<TaeRenderBitmapCache> NewTextRenderCache() {
    const auto source = KTServices::Find<TktTextRenderCacheSource>();
    return source && source->Factory ? source->Factory() : nullptr;
}

// Feeds each result back into Step, so the curve is applied to itself and becomes much steeper
// than a single pass.
float ApplyFourTimes(float X, float (*Step)(float)) {
    for (int i = 0; i < 4; ++i)
        X = Step(X);
    return X;
}

} // namespace

// ---- Unit routines ----------------------------------------------------------------------------

void LockPair(const std::function<bool()>& TryLockFirst, const std::function<void()>& UnLockFirst,
              const std::function<bool()>& TryLockSecond, int32_t TimeOutMS) {
    // Held by this thread on entry: if the first round fails, the holder of the other lock may be
    // waiting for this thread's lock, and retrying would never end.
    const bool holdsModelLock = ModelLocksHeld > 0;
    const auto start = std::chrono::steady_clock::now();
    // The wait doubles after each failed round: 50, 100, 200 and so on up to 3200 microseconds,
    // then stays at the cap of 5000.
    auto pause = std::chrono::microseconds(50);
    for (;;) {
        {
            // The gate covers only the two attempts and is released before the sleep below, so a
            // waiting caller does not hold up pairs that could be taken at once. Both callbacks
            // must therefore try and return, not block.
            std::lock_guard gate(LockPairGate());
            if (TryLockFirst()) {
                bool second = false;
                try {
                    second = TryLockSecond();
                } catch (...) {
                    // The caller never learns that the first lock was taken when the second
                    // attempt throws, so it has to be given back here.
                    UnLockFirst();
                    throw;
                }
                if (second)
                    return;
                // Giving the first lock back before waiting is what prevents a deadlock: its next
                // user may be the very thread that holds the second one.
                UnLockFirst();
            }
        }
        if (holdsModelLock)
            throw TraceRaise(EInvalidOperation(
                u"LockPair: refused, this thread holds a model lock and the other lock is taken"));
        // The time is checked after an attempt, so even a timeout of 0 gives one full try. The
        // last sleep may carry the call slightly past the limit.
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(TimeOutMS))
            throw TraceRaise(EInvalidOperation(
                Format(u"LockPair: the two locks could not be taken within %d ms", {TimeOutMS})));
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(5000));
    }
}

// Either pointer may be null. With both set, the locks are taken through LockPair, which can
// throw; with one, the call simply waits for it. If A and B belong to the same tree, the same root
// lock is entered twice, so the result must be handed once to UnLockShowControllerPair, on the
// same thread, to undo both levels.
TktShowControllerPair LockShowControllerPair(TktShowController* A, TktShowController* B) {
    if (A && B)
        LockPair([A] { return A->TryLock(); }, [A] { A->UnLock(); }, [B] { return B->TryLock(); });
    else if (A)
        A->Lock();
    else if (B)
        B->Lock();
    return {A, B};
}

void UnLockShowControllerPair(const TktShowControllerPair& Pair) {
    if (Pair.First)
        Pair.First->UnLock();
    if (Pair.Second)
        Pair.Second->UnLock();
}

// Counts down from zero: fetch_sub returns the old value, so the first call gives 0 - 1 = -1, the
// next -2. The ids are negative and differ between threads because the step is atomic.
int64_t NextTempRowID() {
    return TempRowIDCounter.fetch_sub(1) - 1;
}

int64_t NextLayoutRevision() {
    return GUIDGen().GetSeq64Int();
}

// Rises fast and then flattens, going through sin(V * pi / 2) four times. For 0.5 the passes give
// about 0.707, 0.896, 0.987 and 0.9998. Input above 1 is cut to 1, since the sine would fall again
// there; input below 0 is not cut.
float SineEaseOut(float X) {
    if (X > 1)
        return 1;
    return ApplyFourTimes(X, [](float V) { return static_cast<float>(std::sin(V * std::numbers::pi / 2)); });
}

// The mirror image of SineEaseOut: on 0 to 1 the result equals 1 - SineEaseOut(1 - X). It stays
// near 0 for long and rises late; 0.5 passes through about 0.293, 0.104, 0.013 and 0.0002.
float SineEaseIn(float X) {
    if (X > 1)
        return 1;
    return ApplyFourTimes(
        X, [](float V) { return static_cast<float>(1 - std::sin((1 - V) * std::numbers::pi / 2)); });
}

namespace {

// Lock guards the images and AudioAspect together, so a reader cannot see the aspect of one audio
// image beside another.
struct TIconImages {
    std::mutex Lock;
    std::shared_ptr<TktSVGImage> Audio, Rotate, LockedSizer, CloseLive;
    double AudioAspect = 1.0;
};

// Created on first use and not destroyed, so the images stay reachable while other statics are
// being torn down at exit.
TIconImages& IconImages() {
    static auto* images = new TIconImages;
    return *images;
}

} // namespace

void SetAudioIconImage(std::shared_ptr<TktSVGImage> Image) {
    auto& images = IconImages();
    std::lock_guard guard(images.Lock);
    // Must be worked out before the move below, which leaves Image empty. A 200 by 100 image gives
    // 2.0; no image or a height of 0 gives 1.0, so the division is never by zero.
    images.AudioAspect =
        Image && Image->Height() != 0 ? static_cast<double>(Image->Width()) / Image->Height() : 1.0;
    images.Audio = std::move(Image);
}

void SetRotateIconImage(std::shared_ptr<TktSVGImage> Image) {
    std::lock_guard guard(IconImages().Lock);
    IconImages().Rotate = std::move(Image);
}

void SetLockedSizerIconImage(std::shared_ptr<TktSVGImage> Image) {
    std::lock_guard guard(IconImages().Lock);
    IconImages().LockedSizer = std::move(Image);
}

void SetCloseLiveIconImage(std::shared_ptr<TktSVGImage> Image) {
    std::lock_guard guard(IconImages().Lock);
    IconImages().CloseLive = std::move(Image);
}

double AudioIconAspect() {
    std::lock_guard guard(IconImages().Lock);
    return IconImages().AudioAspect;
}

namespace {

// Under the images' lock, which also keeps two threads from drawing one image at once.
TktSVGImage* IconImageLocked(TktIconImage Image) {
    // The slot keeps ownership of the image. Callers must be done with the raw pointer before they
    // let go of the lock, because a setter may then replace and free it.
    auto& images = IconImages();
    switch (Image) {
    case TktIconImage::Audio:
        return images.Audio.get();
    case TktIconImage::Rotate:
        return images.Rotate.get();
    case TktIconImage::LockedSizer:
        return images.LockedSizer.get();
    case TktIconImage::CloseLive:
        return images.CloseLive.get();
    }
    return nullptr;
}

} // namespace

// Without an image the result is false and Width and Height are left as they were. With an image
// both are written, even when one of them is 0 and the result is false.
bool IconImageSize(TktIconImage Image, int32_t& Width, int32_t& Height) {
    std::lock_guard guard(IconImages().Lock);
    TktSVGImage* image = IconImageLocked(Image);
    if (!image)
        return false;
    Width = image->Width();
    Height = image->Height();
    return Width > 0 && Height > 0;
}

// Holds the lock for the whole drawing, so setters and other icon requests wait until it ends.
// Returns null when no image is set; otherwise the caller owns the new bitmap.
std::unique_ptr<TktBitmap> RenderIconImage(TktIconImage Image, int32_t Width, int32_t Height) {
    std::lock_guard guard(IconImages().Lock);
    TktSVGImage* image = IconImageLocked(Image);
    if (!image)
        return nullptr;
    auto bitmap = TktBitmap::CreateBitmap(TktBitmapType::btSafe, Width, Height);
    image->RenderToBitmap(*bitmap, Width, Height, true);
    return bitmap;
}

namespace {

// The slot of a kind's family: song, scripture, else presentation.
size_t ThemeFamily(TPresentationKind Kind) {
    switch (Kind) {
    case TPresentationKind::Song:
    case TPresentationKind::SongTheme:
        return 1;
    case TPresentationKind::Scripture:
    case TPresentationKind::ScriptureTheme:
        return 2;
    default:
        return 0;
    }
}

// Plain pointers, not owned here: a theme has to be taken out of its slot before it is deleted.
// The atomics make single reads and writes whole, but do not keep a theme alive for the reader.
std::array<std::atomic<TktPresentation*>, 3> DefaultThemes{};

} // namespace

TktPresentation* TktPresentationDefaults::DefaultTheme(TPresentationKind Kind) {
    return DefaultThemes[ThemeFamily(Kind)].load();
}

// A theme kind and its content kind share a slot, so a theme stored under SongTheme is also what
// DefaultTheme returns for Song. Null empties the slot.
void TktPresentationDefaults::SetDefaultTheme(TPresentationKind Kind, TktPresentation* Theme) {
    DefaultThemes[ThemeFamily(Kind)].store(Theme);
}

TktPropertySet& PresentationDefaults() {
    static auto* defaults = new TktPropertySet;
    return *defaults;
}

// ---- Render state -----------------------------------------------------------------------------

void TktShowControllerRenderState::SetSlide(TktSlide* Value) {
    // Each slot holds a delete lock on the presentation of its slide. Setting the same slide again
    // must not take a second one, since only one is released later.
    if (Value == FSlide)
        return;
    if (Value)
        if (TktPresentation* presentation = Value->Presentation())
            presentation->AquireDeleteLock();
    // The new presentation was locked first: when both slides belong to the same one, its delete
    // lock is never fully released in between.
    TktSlide* old = FSlide;
    FSlide = Value;
    if (old)
        if (TktPresentation* presentation = old->Presentation())
            presentation->ReleaseDeleteLock();
}

// The slide is copied through SetSlide rather than by assigning the field, so that this state
// takes its own delete lock besides that of Src.
void TktShowControllerRenderState::Assign(const TktShowControllerRenderState& Src) {
    State = Src.State;
    PresState = Src.PresState;
    ClearScreen = Src.ClearScreen;
    ClearScreenActive = Src.ClearScreenActive;
    SetSlide(Src.FSlide);
}

// Gives up the slide and its delete lock and resets both live states. ClearScreen and
// ClearScreenActive keep their values.
void TktShowControllerRenderState::Clear() {
    State = TktGoLiveState::lsNone;
    PresState = TktGoLiveState::lsNone;
    SetSlide(nullptr);
}

// ---- Controller: lifecycle --------------------------------------------------------------------

TktShowController::TktShowController()
    : FTextRenderCache(NewTextRenderCache()), FIndex(ControllerCount.fetch_add(1) + 1),
      FOutputAspect(OutputAspectOf(64, 48)) {
    FPresentationList = std::make_unique<TktPresentationList>(this);
    FResourceDataList = std::make_unique<TktShowResourceDataList>(this);
    // Has to exist before the timer handler below is built, because the handler copies it.
    FMsgHandle = TktMsgHandler::CreateMethodHandle();
    FProgressTimer = std::make_unique<TktThreadTimer>();
    FProgressTimer->SetInterval(30);
    // The tick holds its own reference to the handle: removing it drops what is still queued.
    FProgressTimer->SetOnTimer([this, handle = FMsgHandle](TktThreadTimer*) {
        handle->Queue([this] {
            if (!FDestroying)
                UpdateProgress();
        });
    });
    FSeekTimer = std::make_unique<TktThreadTimer>();
    // Created in the order Current, Active, Prepare, Delayed, Paint, Paused, LastActive, BookMark.
    for (auto slot :
         {TktRenderStateSlot::rsCurrent, TktRenderStateSlot::rsActive, TktRenderStateSlot::rsPrepare,
          TktRenderStateSlot::rsDelayed, TktRenderStateSlot::rsPaint, TktRenderStateSlot::rsPaused,
          TktRenderStateSlot::rsLastActive, TktRenderStateSlot::rsBookMark})
        FRenderStates[static_cast<size_t>(slot)] = std::make_unique<TktShowControllerRenderState>();
    FThreadPrepareSlide = TktThread::New<TktThreadLoopProc>(true);
    FThreadPrepareSlide->SetName(u"ShowControllerPrepare");
    FThreadPrepareSlide->SetHandlesMessages(true);
    // The worker keeps its own copy of the link: it may outlive this controller (see the destructor).
    FThreadPrepareSlide->SetOnLoop([this, link = FPrepareLink] { RunPrepareWorker(link); });
}

TktShowController::~TktShowController() {
    // The sources of new work are stopped first. Only then is the message handle removed, so that
    // no fresh tick follows the ones being dropped.
    FProgressTimer->SetEnabled(false);
    FSeekTimer->SetEnabled(false);
    TktMsgHandler::RemoveHandle(FMsgHandle); // notices and ticks still queued are dropped
    FDestroying = true;
    KillFocus();
    // Both waits are bounded: a preparation that is stuck does not hold up the shutdown. A worker
    // that has not ended by then is left to itself (logged) and frees itself when it ends.
    Reset();
    if (FRenderer)
        FRenderer->PauseAnimation();
    // The thread object is released from its pointer because it may have to outlive this
    // controller; DestroyNoWait takes over freeing it.
    FThreadPrepareSlide.release()->DestroyNoWait(FPrepareWorkerWaitMS.load());
    // The root is remembered: once this controller leaves its master, Root() names itself.
    TktShowController* root = EnterRoot(false);
    // With the lock held no prepare loop is inside; one that left it (a stuck freeze or slave)
    // cannot come back now, and ends without touching this controller.
    FPrepareLink->Retire();
    // Done with the old root's lock still held. From here on Root() returns this controller, so
    // the lock taken above can only be given back through the remembered root.
    SetMasterShowController(nullptr);
    for (int32_t i = 0; i < FChildren.Count(); ++i)
        if (TktShowController* child = FChildren.Get(i); child->FRenderer)
            child->FRenderer->PauseAnimation();
    // Each call makes the child remove itself from FChildren, which is what ends the loop. The
    // children become roots of their own trees.
    while (!FChildren.Empty())
        FChildren.Last()->SetMasterShowController(nullptr);
    LeaveRoot(root);
    if (FRenderer)
        FRenderer->RemoveShowController(this);
    FRenderer = nullptr;
    EndAssigning();
    // Presentations go while the render states still exist, so that their detaching clears them.
    FPresentationList->Clear();
    // Clearing the states releases the delete locks their slides still hold on presentations.
    for (auto& state : FRenderStates)
        state->Clear();
    FPresentationList->ForgetShowController();
    FPresentationList.reset();
    FResourceDataList->ForgetHost();
}

void TktShowController::RegisterTextRenderCacheFactory(TktTextRenderCacheFactory Factory) {
    // An empty Factory removes the installed source. The source is asked only while a controller
    // is being constructed, so a change here does not affect controllers that already exist.
    KTServices::Exchange<TktTextRenderCacheSource>(
        Factory ? std::make_shared<TktTextRenderCacheSource>(TktTextRenderCacheSource{std::move(Factory)})
                : nullptr);
}

TaeRenderBitmapCache* TktShowController::TextRenderCache() const {
    // Only the editing surfaces cache text; the others draw it anew.
    if (FDisplayMode != TktPresentationDisplayMode::dmEdit &&
        FDisplayMode != TktPresentationDisplayMode::dmPreviewEditorTransition)
        return nullptr;
    // Reached only in the two editing modes, so a program that never edits can run without a
    // registered cache.
    if (!FTextRenderCache)
        throw TraceRaise(EKTException(u"No text render cache registered. Call RegisterShowTextRenderCache at "
                                      u"start-up, before the first show controller is made."));
    return FTextRenderCache.get();
}

// ---- Controller: model lock -------------------------------------------------------------------

TktShowController* TktShowController::Root() const noexcept {
    // Follows the masters without taking a lock. The answer is dependable only while the caller
    // holds the tree's lock; otherwise the tree may change right after, which is why EnterRoot
    // asks twice.
    auto* node = const_cast<TktShowController*>(this);
    while (TktShowController* master = node->FMasterShowController.load())
        node = master;
    return node;
}

// Locks the root and then confirms that it is still the root. If A was the root when the wait
// began and was given the master B meanwhile, A's lock is released and the search starts over at
// B. With TryOnly a busy lock gives null at once. The returned root must be passed to LeaveRoot if
// the master may change before then.
TktShowController* TktShowController::EnterRoot(bool TryOnly) {
    for (;;) {
        TktShowController* root = Root();
        if (TryOnly) {
            if (!root->FLock.TryEnter())
                return nullptr;
        } else {
            root->FLock.Acquire();
        }
        // The master may have changed while this thread waited: then the lock is the wrong one.
        if (Root() == root) {
            // The depth is changed only with the lock held. The owner is also read without it by
            // LeaveLock, and ModelLocksHeld tells LockPair whether this thread may keep retrying.
            ++root->FLockDepth;
            root->FLockOwner = GetCurrentThreadId();
            ++ModelLocksHeld;
            return root;
        }
        root->FLock.Release();
    }
}

// The owner is cleared only when the outermost level leaves. All bookkeeping comes before Release,
// because afterwards another thread may already be writing the same fields.
void TktShowController::LeaveRoot(TktShowController* Root) {
    if (--Root->FLockDepth == 0)
        Root->FLockOwner = 0;
    --ModelLocksHeld;
    Root->FLock.Release();
}

void TktShowController::Lock() {
    EnterRoot(false);
}

bool TktShowController::TryLock() {
    return EnterRoot(true) != nullptr;
}

// Gives up every level this thread holds on the tree's root and returns how many there were, for
// RetakeLock. With three nested locks it releases three times and returns 3; a thread that does
// not own the lock gets 0 and changes nothing.
int32_t TktShowController::LeaveLock() {
    TktShowController* root = Root();
    // Can be compared without the lock: other threads store only their own id or 0, so a match
    // means that this thread is the owner.
    if (root->FLockOwner.load() != GetCurrentThreadId())
        return 0;
    // Copied first, since LeaveRoot lowers the field while the loop runs.
    const int32_t depth = root->FLockDepth;
    for (int32_t i = 0; i < depth; ++i)
        LeaveRoot(root);
    return depth;
}

// Takes the lock of whichever root is in place now, which may differ from the one LeaveLock
// released if the tree changed in between. A depth of 0 does nothing, so the result of LeaveLock
// can be passed on unchecked.
void TktShowController::RetakeLock(int32_t Depth) {
    for (int32_t i = 0; i < Depth; ++i)
        Lock();
}

void TktShowController::UnLock() {
    // The root cannot change while this thread holds its lock: the master setter needs it.
    LeaveRoot(Root());
}

void TktShowController::SetMasterShowController(TktShowController* Value) {
    if (Value == FMasterShowController.load())
        return;
    // Walks up from the new master, so a controller is refused not only as its own master but also
    // as a child of one of its descendants. Such a ring would make Root() loop forever. The
    // exception comes before any lock is taken.
    for (TktShowController* node = Value; node; node = node->FMasterShowController.load())
        if (node == this)
            throw TraceRaise(EInvalidOperation(u"A show controller cannot be its own master"));
    // The current lock of this controller and the new master's, as a pair.
    TktShowController* oldRoot = nullptr;
    TktShowController* newRoot = nullptr;
    // Both roots are kept in variables because after the store below Root() names the new tree,
    // and UnLock would release the wrong lock. LockPair throws if this thread already holds a
    // model lock and the pair is not free at the first try.
    if (Value)
        LockPair([&] { return (oldRoot = EnterRoot(true)) != nullptr; }, [&] { LeaveRoot(oldRoot); },
                 [&] { return (newRoot = Value->EnterRoot(true)) != nullptr; });
    else
        oldRoot = EnterRoot(false);
    try {
        // The old master's list, the master pointer and the new master's list change together
        // under both locks, so a thread holding either tree's lock does not see a half-finished
        // move.
        if (TktShowController* old = FMasterShowController.load())
            old->RemoveChild(this);
        FMasterShowController.store(Value);
        if (Value)
            Value->AddChild(this);
    } catch (...) {
        LeaveRoot(oldRoot);
        if (newRoot)
            LeaveRoot(newRoot);
        throw;
    }
    LeaveRoot(oldRoot);
    if (newRoot)
        LeaveRoot(newRoot);
}

void TktShowController::AddChild(TktShowController* Child) {
    FChildren.Add(Child);
}

void TktShowController::RemoveChild(TktShowController* Child) {
    FChildren.Remove(Child);
}

int32_t TktShowController::ChildCount() const {
    return FChildren.Count();
}

TktShowController* TktShowController::Child(int32_t Index) const {
    return FChildren.Get(Index);
}

// Walks the live list by index, unlike the DoProcForObject calls, which use a snapshot. Proc must
// not add or detach children: removing one shifts the next into its place, and the loop would step
// over it.
void TktShowController::DoProcForChildren(const std::function<void(TktShowController&)>& Proc) {
    for (int32_t i = 0; i < FChildren.Count(); ++i)
        Proc(*FChildren.Get(i));
}

// Starting again while a list exists discards it and begins with an empty one.
void TktShowController::StartAssigning() {
    EndAssigning();
    FAssignList = std::make_unique<std::vector<std::u16string>>();
}

void TktShowController::EndAssigning() {
    FAssignList.reset();
}

int32_t TktShowController::PresentationCount() const {
    return FPresentationList->Count();
}

TktPresentation* TktShowController::GetPresentation(int32_t Index) const {
    return FPresentationList->GetItem(Index);
}

// ---- Children ---------------------------------------------------------------------------------

void TktShowControllerChildren::Add(TktShowController* Item) {
    // A child is kept once at most, so that calls to all children reach it a single time.
    if (std::find(FItems.begin(), FItems.end(), Item) == FItems.end())
        FItems.push_back(Item);
}

void TktShowControllerChildren::Remove(TktShowController* Item) {
    std::erase(FItems, Item);
}

void TktShowControllerChildren::UnLockRenderer() {
    for (TktShowController* child : Snapshot())
        if (IktPresentationsRenderer* renderer = child->Renderer())
            renderer->SetLockOutput(false);
}

bool TktShowControllerChildren::GraphComplete() {
    bool all = true;
    // The child is asked before all is looked at. With the operands swapped, the first incomplete
    // child would stop the remaining ones from being asked. Without children the result is true.
    for (TktShowController* child : Snapshot())
        all = child->GraphComplete() && all;
    return all;
}

// Going through a snapshot lets Proc attach or detach children during the walk. It holds plain
// pointers, though, so Proc must not destroy a child that is still to come.
void TktShowControllerChildren::DoProcForObject(void (TktShowController::*Proc)()) {
    for (TktShowController* child : Snapshot())
        (child->*Proc)();
}

void TktShowControllerChildren::DoProcForObject(void (TktShowController::*Proc)(bool), bool Value) {
    for (TktShowController* child : Snapshot())
        (child->*Proc)(Value);
}

void TktShowControllerChildren::DoProcForObject(void (TktShowController::*Proc)(int64_t), int64_t Value) {
    for (TktShowController* child : Snapshot())
        (child->*Proc)(Value);
}

void TktShowControllerChildren::DoProcForObject(void (TktShowController::*Proc)(int32_t), int32_t Value) {
    for (TktShowController* child : Snapshot())
        (child->*Proc)(Value);
}

// ---- Controller: surface queries ----------------------------------------------------------------

TktSlideElementTypes TktShowController::SelectedTypes() {
    TktPresentation* presentation = CurrentPresentation();
    return presentation ? presentation->SelectedTypes() : 0;
}

TktSlideElementType TktShowController::FocusedType() {
    TktPresentation* presentation = CurrentPresentation();
    return presentation ? presentation->FocusedType() : TktSlideElementType::etNone;
}

// ---- Controller: render states ----------------------------------------------------------------

void TktShowController::ClearRenderStates(const std::function<bool(TktSlide*)>& Matches) {
    // Matches runs with the tree locked, once for each occupied slot, so it may see the same slide
    // several times.
    Lock();
    for (auto& state : FRenderStates)
        if (state->Slide() && Matches(state->Slide()))
            state->Clear();
    // A prepare loop that left the lock (to prepare the slaves) loses its slide too, and drops
    // its preparation when it comes back.
    if (FPrepareLink->ClearHeld(Matches))
        SetPrepareAborting(true);
    UnLock();
}

TktSlide* TktShowController::CurrentSlide() {
    return RenderState(TktRenderStateSlot::rsCurrent).Slide();
}

TktPresentation* TktShowController::CurrentPresentation() {
    TktSlide* slide = CurrentSlide();
    return slide ? slide->Presentation() : nullptr;
}

// While the screen is black or shows the logo, ShowSlideOnController puts the new slide into the
// paused slot and leaves the active one alone. The paused slide therefore comes first here.
TktSlide* TktShowController::ActiveSlide() {
    if (TktSlide* paused = RenderState(TktRenderStateSlot::rsPaused).Slide())
        return paused;
    return RenderState(TktRenderStateSlot::rsActive).Slide();
}

// A slide in the paint slot takes precedence; its state counts until that slot is emptied.
TktGoLiveState TktShowController::ActiveGoLiveState() {
    auto& paint = RenderState(TktRenderStateSlot::rsPaint);
    return paint.Slide() ? paint.State : RenderState(TktRenderStateSlot::rsActive).State;
}

bool TktShowController::BookMarkActive() {
    return RenderState(TktRenderStateSlot::rsBookMark).Slide() != nullptr;
}

TktPresentation* TktShowController::BookMarkPresentation() {
    TktSlide* slide = RenderState(TktRenderStateSlot::rsBookMark).Slide();
    return slide ? slide->Presentation() : nullptr;
}

int32_t TktShowController::ResourceDataVolume(TktShowResourceData& Data) {
    return FPresentationList->ResourceDataVolume(Data);
}

// Drops the pointer only if it refers to this presentation, so that options set for another one
// survive.
void TktShowController::ForgetBookMarkOptionsPresentation(const TktPresentation* Presentation) {
    if (FBookMarkOptionsPresentation == Presentation)
        FBookMarkOptionsPresentation = nullptr;
}

// The current slot follows in every case. On a black or logo screen the slide is only parked in
// the paused slot and prepared, and the active slide stays as it was. Otherwise it becomes active
// and the screen is redrawn. A null Slide empties the slots.
void ShowSlideOnController(TktShowController* Controller, TktSlide* Slide) {
    Controller->RenderState(TktRenderStateSlot::rsCurrent).SetSlide(Slide);
    if (Controller->BlackScreen() || Controller->LogoScreen()) {
        Controller->RenderState(TktRenderStateSlot::rsPaused).SetSlide(Slide);
        if (Slide)
            Slide->PrepareShow();
        return;
    }
    auto& lastActive = Controller->RenderState(TktRenderStateSlot::rsLastActive);
    auto& active = Controller->RenderState(TktRenderStateSlot::rsActive);
    // The copy takes its own delete lock, which keeps the old slide's presentation from being
    // deleted after the active slot moves on, until HideSlide has run and the slot is cleared.
    lastActive.Assign(active);
    active.SetSlide(Slide);
    // Showing the active slide again must not hide it, hence the comparison.
    if (TktSlide* last = lastActive.Slide(); last && last != active.Slide())
        last->HideSlide();
    lastActive.Clear();
    Controller->Invalidate();
    Controller->PlayBackTypeChange();
}

// ---- Controller: notices ----------------------------------------------------------------------

void TktShowController::SlideChanged() {
    // The flag is set before the notice is queued, so the handler is sure to find it. Three
    // changes before the queue runs leave three notices, but the first one takes the flag and the
    // event is raised once.
    if (DoUpdateAction(32)) {
        FWantSlideChanged = true;
        PostNotice(NoticeSlideChange);
    }
}

void TktShowController::ShowEnd() {
    if (DoUpdateAction(512)) {
        FWantShowEnd = true;
        PostNotice(NoticeShowEnd);
    }
}

// Only the caller that turns Waiting from 0 to 1 queues a notice; later callers rely on that one.
// The handler must set it back to 0, or no further notice of this kind would be queued.
void TktShowController::PostOnce(std::atomic<int64_t>& Waiting, uint32_t Msg) {
    int64_t expected = 0;
    if (Waiting.compare_exchange_strong(expected, 1))
        PostNotice(Msg);
}

void TktShowController::PostNotice(uint32_t Msg) {
    // Always deferred, also on the main thread; the destructor drops what is still queued.
    if (FMsgHandle)
        FMsgHandle->Queue([this, Msg] { HandleNotice(Msg); });
}

void TktShowController::RaiseEvent(const TNotifyEvent& Event) {
    if (Event)
        Event(this);
}

void TktShowController::HandleNotice(uint32_t Msg) {
    switch (Msg) {
    case NoticeShowChanged:
        // Reset before the flag is looked at: a change that arrives while the event is running can
        // then queue a new notice instead of being lost.
        FWaitingShowChangedMsg.exchange(0);
        if (FWantShowChanged)
            DoChange();
        break;
    case NoticeShowChangedHot:
        FWaitingShowChangedHotMsg.exchange(0);
        if (FWantShowChangedHot)
            DoChangeHot();
        break;
    case NoticeSlideChange:
        if (FWantSlideChanged.exchange(false))
            DoSlideChange();
        break;
    case NoticeShowEnd:
        if (FWantShowEnd.exchange(false))
            DoShowEnd();
        break;
    case NoticeCaretChange:
        if (FWantCaretChanged.exchange(false))
            DoCaretChange();
        break;
    case NoticeSelectionChange:
        if (FWantSelectionChanged.exchange(false))
            DoSelectionChange();
        break;
    case NoticePlayBackStateChange:
        FWaitingPlaybackStateChangeMsg.exchange(0);
        if (FWantPlayBackStateChange.exchange(false))
            DoPlayBackStateChange();
        break;
    case NoticePlayBackTypeChange:
        if (FWantPlayBackTypeChange.exchange(false))
            DoPlayBackTypeChange();
        break;
    case NoticeSlideMinMaxChanged:
        if (FWantOnSlideMinMaxChanged.exchange(false))
            DoSlideMinMaxChanged();
        break;
    case NoticeResourceDataChanged:
        ApplyResourceDataChanges(true);
        break;
    default:
        break;
    }
}

void TktShowController::DoChange() {
    // Cleared even while loading, so a change handled during that time raises no event later on.
    FWantShowChanged = false;
    if (Loading())
        return;
    // Inside a change bracket the event follows when the bracket closes.
    FWantOnChange = FOnChangeLockCount >= 1;
    if (!FWantOnChange)
        RaiseEvent(FOnChange);
}

void TktShowController::DoChangeHot() {
    FWantShowChangedHot = false;
    if (!Loading())
        RaiseEvent(FOnChangeHot);
}

void TktShowController::DoSlideChange() {
    // HandleNotice has already taken the flag, so a slide change handled while loading is dropped,
    // not postponed.
    if (!Loading())
        RaiseEvent(FOnSlideChange);
}

void TktShowController::DoShowEnd() {
    if (!Loading())
        RaiseEvent(FOnShowEnd);
}

void TktShowController::DoCaretChange() {
    // This handler and those below for selection, playback and slide limits do not check Loading,
    // so their events are raised during loading too.
    RaiseEvent(FOnCaretChange);
}

void TktShowController::DoSelectionChange() {
    RaiseEvent(FOnSelectionChange);
}

void TktShowController::DoPlayBackStateChange() {
    RaiseEvent(FOnPlayBackStateChange);
}

void TktShowController::DoPlayBackTypeChange() {
    RaiseEvent(FOnPlayBackTypeChange);
}

void TktShowController::DoSlideMinMaxChanged() {
    RaiseEvent(FOnSlideMinMaxChanged);
}

// ---- Controller: playback properties ------------------------------------------------------------

void TktShowController::PutPresentation(int32_t Index, TktPresentation* Value) {
    FPresentationList->SetItem(Index, Value);
}
