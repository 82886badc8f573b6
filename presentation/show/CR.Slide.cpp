/*
 * Holds a slide's lifetime, its logged element edits and the notices that carry a change to the
 * presentation and the child slides. The presentation is reached through FOwner, so a slide
 * without an owner still works, but its notices end at the null check. An edit opens an undo step,
 * records an action, alters the element list and finishes with Changed. Notices first ask
 * DoUpdateAction; one held back by an open update bracket is repeated by DoUpdate when the bracket
 * closes. Revision numbers are only marked stale by a change, and the next read draws a new one.
 */
#include "presentation/show/CR.Slide.h"

#include "base/core/KT.GUID.h"
#include "base/synchronization/KT.ScopedLocks.h"
#include "presentation/elements/CR.ThemeElements.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.ShowRoutines.h"
#include "presentation/show/CR.SlideList.h"
#include "presentation/show/CR.SlideUndoRecords.h"

#include <optional>

// True only for an action that carries a property set with a boolean true under FromSlideKey. A
// null action fails the cast, and a missing mark reads as the false default, so both give false.
bool IsSlideAction(const std::shared_ptr<IktUndoAction>& Action) {
    auto action = std::dynamic_pointer_cast<IktUndoActionPropSet>(Action);
    if (!action)
        return false;
    const TVariant mark =
        action->GetPropSet()->GetPropertyValue(TSlideUndoRecords::FromSlideKey, TVariant(false));
    // The type is tested first, so a mark of another type counts as no mark instead of being
    // converted.
    return mark.VarType() == varBoolean && mark.VBoolean();
}

// ---- Lifecycle --------------------------------------------------------------------------------

TktSlide::TktSlide(TktSlideList* aOwner) : FOwner(aOwner) {
    FLayoutRev = NextLayoutRevision();
    // Shown and desired thumbnail revision start equal. They part when ThumbDesiredRev draws a new
    // number after a spoil, and FThumbRev follows only through SetThumbRev.
    FThumbRev = FThumbDesiredRev = NextLayoutRevision();
    FChildSlides = std::make_unique<TktSlideList>(Presentation(), false);
    FElementList = std::make_unique<TktSlideElementList>(this);
    FElementHost = std::make_unique<TktSlideElementHost>(*this);
    // Host and notice handler are attached before CreateBackgroundAndAudio below, so the first two
    // elements already have their way up to the slide.
    FElementList->SetHost(FElementHost.get());
    FElementList->OnElementNotice = [this](TktSlideElement&, TktElementNotice Notice) {
        // Elements can still send notices while the destructor takes the slide apart; these must
        // not start Changed or Invalidate on a half-dismantled slide.
        if (FDestroying)
            return;
        if (Notice == TktElementNotice::enChanged)
            Changed();
        else
            Invalidate();
    };
    Fuid = NewGUIDString();
    FStyleProperties = std::make_unique<TktPropertySet>();
    FElementList->CreateBackgroundAndAudio();
    FPrepareEvent = TktLazyEventObj::Create(false);
}

// The order matters: the flag silences element notices, PrepareForDestroy cuts the link to the
// presentation, and only then are theme, child slides and master released. From there on
// Presentation() is null, so notices raised by these steps go no further than this slide.
TktSlide::~TktSlide() {
    FDestroying = true;
    PrepareForDestroy();
    SetThemeLow(nullptr);
    // Runs until the list is empty, so each round has to take its child out. Extract also covers a
    // child whose master is another slide, which the branch above it skips.
    while (FChildSlides->Count() > 0) {
        TktSlide* child = FChildSlides->Get(FChildSlides->Count() - 1);
        if (child->FMasterSlide == this)
            child->SetMasterSlide(nullptr); // also takes it out of the list
        FChildSlides->Extract(child);
    }
    SetMasterSlide(nullptr);
    FElementList.reset();
    // The child list was created with the presentation, so that link is dropped before the list
    // itself is freed.
    FChildSlides->SetPresentation(nullptr);
    FChildSlides.reset();
}

// The presentation has to be told while FOwner is still set, because Presentation() is derived
// from it. A second call, such as the destructor's after an earlier direct one, finds no owner and
// only clears the links again.
void TktSlide::PrepareForDestroy() {
    if (TktPresentation* presentation = Presentation())
        presentation->ExtractSlide(this); // clears every render state that shows this slide
    FOwner = nullptr;
    FElementList->SetSlide(nullptr);
}

// A slide has no lock of its own: this takes the presentation's, so slides of one presentation
// exclude each other. Without a presentation nothing is locked. The owner must not change before
// the matching UnLock, which looks the presentation up again.
void TktSlide::Lock() {
    if (TktPresentation* presentation = Presentation())
        presentation->Lock();
}

void TktSlide::UnLock() {
    if (TktPresentation* presentation = Presentation())
        presentation->UnLock();
}

// Without a presentation this returns false, while Lock returns normally, so false does not always
// mean that another thread holds the lock.
bool TktSlide::TryLock() {
    TktPresentation* presentation = Presentation();
    return presentation && presentation->TryLock();
}

TktShowController* TktSlide::ShowController() const {
    TktPresentation* presentation = Presentation();
    return presentation ? presentation->ShowController() : nullptr;
}

// The result is the loudest use, not a sum: painters that answer 40 and 70 give 70. Muted elements
// are passed over, and a slide that does not play Data gives 0. The view percentage goes into each
// painter's answer, so a running transition scales the result.
int32_t TktSlide::ResourceDataVolume(TktShowResourceData& Data, int32_t ControllerVolume) {
    int32_t loudest = 0;
    for (int32_t i = 0; i < FElementList->Count(); ++i) {
        TktSlideElement* element = FElementList->Get(i);
        if (element->Mute())
            continue;
        for (auto type : {TktElementPainterType::eptBackground, TktElementPainterType::eptForeground,
                          TktElementPainterType::eptShape})
            loudest =
                std::max(loudest, element->Painter(type).VolumeFor(Data, ControllerVolume, FViewPercent));
    }
    return loudest;
}

// Painters are matched by the address of their render data. Several painters may share one object,
// so the search goes on after a hit and each of them is told.
void TktSlide::ResourceDataChanged(TktShowResourceData& Data, uint32_t Flags) {
    for (int32_t i = 0; i < FElementList->Count(); ++i) {
        TktSlideElement* element = FElementList->Get(i);
        for (auto type : {TktElementPainterType::eptBackground, TktElementPainterType::eptForeground,
                          TktElementPainterType::eptShape})
            if (element->Painter(type).ResourceData().get() == &Data)
                element->Painter(type).ResourceDataChanged(Flags);
    }
}

// A slide without elements counts as prepared, since nothing is found that is not.
bool TktSlide::Prepared() const {
    for (int32_t i = 0; i < FElementList->Count(); ++i)
        if (!FElementList->Get(i)->Prepared())
            return false;
    return true;
}

// Assign takes the new row id and uid as arguments; passing the slide's own values keeps its
// identity while the content is replaced.
void TktSlide::CopySlide(TktSlide* Src) {
    Assign(Src, FRowID, Fuid, AssignFlag(TktPresentationAssignFlag::patWantTheme));
}

TktSlideElement* TktSlide::CopyElement(const TktSlideElement& Element) {
    TktSlideElement* copy = FElementList->CreateElement(Element.ElementType());
    copy->Assign(Element);
    // Assign brings the source's uid along. If "TITLE" is copied within one slide, the lookup
    // finds the original, say at 2, while the copy sits at 5, so the copy gets a fresh uid. On a
    // slide without a "TITLE" the lookup finds the copy itself and the uid stays.
    if (FElementList->IndexOfUID(Element.UID()) != FElementList->IndexOf(copy))
        copy->SetUID(NewGUIDString()); // the slide keeps one element per uid
    copy->Changed();
    return copy;
}

void TktSlide::UnSelectElements() {
    for (int32_t i = 0; i < FElementList->Count(); ++i)
        FElementList->Get(i)->SetSelected(false);
}

// ---- Properties -------------------------------------------------------------------------------

int64_t TktSlide::LayoutRev() {
    // The new number is drawn at the first read after a change, not at the change itself: three
    // calls of Changed between two reads use up one revision. Reading therefore alters the slide,
    // which is why the method is not const.
    if (FSpoilLayoutRev) {
        FSpoilLayoutRev = false;
        FLayoutRev = NextLayoutRevision();
    }
    return FLayoutRev;
}

int64_t TktSlide::ThumbDesiredRev() {
    if (FSpoilThumbRev) {
        FSpoilThumbRev = false;
        FThumbDesiredRev = NextLayoutRevision();
    }
    return FThumbDesiredRev;
}

int32_t TktSlide::SlideNo() {
    TktPresentation* presentation = Presentation();
    if (!presentation)
        return 0;
    TScopedLock<TktPresentation> lock(*presentation);
    // IndexOf gives -1 for a slide that is not in the list, and adding 1 turns that into the
    // documented 0.
    return presentation->SlideList().IndexOf(this) + 1;
}

bool TktSlide::Selected() {
    if (FHidden)
        return false;
    TktPresentation* presentation = Presentation();
    if (presentation && presentation->CurrentSlide() == this)
        return true;
    return FSelected;
}

// Compares with the stored flag, not with Selected(). The current slide can report itself selected
// while FSelected is false, and setting it to true is then still a real change that is recorded.
void TktSlide::SetSelected(bool Value) {
    if (Value == FSelected)
        return;
    {
        BeginUndo(true, u"ua-generic-selection", u"Slide Selection");
        TScopeExit end([this] { EndUndo(); });
        // Old and new value go into the action before the field is overwritten. NewSlideAction
        // gives null when nothing is being logged, and the flag is then changed without a record.
        if (auto action = NewSlideAction(TSlideUndoRecords::TSelect::Name, u"Slide Selection"))
            TSlideUndoRecords::TSelect::Record(*action, FSelected, Value);
        FSelected = Value;
    }
    // Sent after the inner block has closed the undo step, so whatever listeners do in response
    // does not land in it.
    SelectionChangedNotice();
}

// A value set by hand wins as long as it is not 0; setting 0 goes back to the flags computed from
// the uids of the visible elements. Elements with the same flag add nothing, as the bits are
// combined with OR.
int32_t TktSlide::LayoutFlag() const {
    if (FLayoutFlag != 0)
        return FLayoutFlag;
    int32_t flag = 0;
    for (int32_t i = 0; i < FElementList->Count(); ++i) {
        const TktSlideElement* element = FElementList->Get(i);
        if (!element->Hidden())
            flag |= LayoutFlagOfUID(element->UID());
    }
    return flag;
}

// ---- Elements ---------------------------------------------------------------------------------

TktSlideElement* TktSlide::CreateElement(TktSlideElementType ElementType, int32_t InsertIndex) {
    BeginUndo(false, TSlideUndoRecords::TElementCreate::Name, u"Create Element");
    TScopeExit end([this] { EndUndo(); });
    TktSlideElement* element;
    {
        // The list's own logging rests during the insertion, because LogElementCreated records the
        // creation right after it. The record needs the element's final index, which InsertIndex,
        // -1 by default, does not give.
        TElementListLogPause pause(*FElementList);
        element = FElementList->CreateElement(ElementType, InsertIndex);
    }
    LogElementCreated(element);
    Changed();
    return element;
}

void TktSlide::LogElementCreated(TktSlideElement* Element) {
    if (auto action = NewSlideAction(TSlideUndoRecords::TElementCreate::Name, u"Create Element"))
        TSlideUndoRecords::TElementCreate::Record(*action, FElementList->IndexOf(Element), Element);
}

void TktSlide::DeleteElement(int32_t Index) {
    // The pointer is fetched first because the steps below need both the element and its index.
    // After either branch the element is no longer the slide's and must not be used.
    TktSlideElement* element = FElementList->Get(Index);
    BeginUndo(false, TSlideUndoRecords::TElementDelete::Name, u"Delete Element");
    TScopeExit end([this] { EndUndo(); });
    // Unselected while still on the slide: undo, running backwards, finds it back there first.
    element->SetSelected(false);
    // Ownership splits here. When logging, the element moves from the list into the action, so
    // undo can put the same object back. Otherwise the list deletes it for good.
    if (auto action = NewSlideAction(TSlideUndoRecords::TElementDelete::Name, u"Delete Element")) {
        TSlideUndoRecords::TElementDelete::Record(*action, Index, element);
        TSlideUndoRecords::TElementDelete::HandToAction(*FElementList, element, *action);
    } else {
        FElementList->DeleteElement(Index);
    }
    Changed();
}

// The update bracket gathers the notices of the single deletions. The theme state is saved before
// the first deletion and checked again after the undo step has closed, so a call that deleted
// nothing need not leave a modified theme behind.
void TktSlide::DeleteSelectedElements() {
    TUpdateBracket bracket(*this);
    SaveThemeIfNeeded();
    {
        BeginUndo(false, u"sel-delete-selected", u"Delete Selected Elements");
        TScopeExit end([this] { EndUndo(); });
        // Runs backwards because a deletion shifts the later indexes down: with 1 and 3 selected,
        // 3 goes first and 1 is still in its place.
        for (int32_t i = FElementList->Count() - 1; i >= 0; --i)
            if (FElementList->Get(i)->Selected() &&
                !FElementList->Get(i)->StaticElement()) // locked ones stay
                DeleteElement(i);
    }
    RestoreThemeIfNotModifed();
}

void TktSlide::ClearResource(TktSlideElement& Element, TktElementPainterType PainterType) {
    TktElementPainter& painter = Element.Painter(PainterType);
    if (!painter.OwnResource())
        return;
    auto action = NewSlideAction(TSlideUndoRecords::TNilResource::Name, u"(clear element resource)");
    // The action is what takes the resource over, so without one the resource stays where it is
    // and no change is reported.
    if (!action)
        return;
    TSlideUndoRecords::TNilResource::Record(*action, Element, PainterType);
    Element.Changed();
}

// Unlike DeleteSelectedElements this does not spare static elements. The deletions and the two new
// elements share the outer undo step, so a single undo reverses the whole clearing.
void TktSlide::ClearElements() {
    BeginUndo(false, u"sl-clear-elements", u"Clear Elements");
    TScopeExit end([this] { EndUndo(); });
    {
        // Each element goes into its own deletion action, so undo brings back the same objects.
        BeginUndo(false, u"sel-clear", u"Clear Elements");
        TScopeExit endClear([this] { EndUndo(); });
        for (int32_t i = FElementList->Count() - 1; i >= 0; --i)
            DeleteElement(i);
    }
    {
        TElementListLogPause pause(*FElementList);
        FElementList->CreateBackgroundAndAudio();
    }
    // The two elements were created with the list's logging paused, so their create actions are
    // added here. They come after the deletions, and undo, running backwards, drops the new pair
    // before the old elements return.
    for (const char16_t* uid : {u"BACKGROUND", u"AUDIO"})
        LogElementCreated(FElementList->FindByUID(uid));
    Changed();
}

// The elements are cleared from the list without going to an undo action, so pointers to them must
// not be kept across this call.
void TktSlide::ClearElementsLow() {
    TElementListLogPause pause(*FElementList);
    FElementList->Clear();
    FElementList->CreateBackgroundAndAudio();
    Changed();
}

void TktSlide::ReorderElementLow(int32_t CurIndex, int32_t NewIndex) {
    {
        BeginUndo(false, TSlideUndoRecords::TReorderElement::Name, u"(reorder elements)");
        TScopeExit end([this] { EndUndo(); });
        if (auto action = NewSlideAction(TSlideUndoRecords::TReorderElement::Name, u"(reorder elements)"))
            TSlideUndoRecords::TReorderElement::Record(*action, CurIndex, NewIndex);
        // Both elements are looked up before the move, because afterwards the two indexes may
        // point at other elements. The child slides are matched against these pointers.
        TktSlideElement* moved = FElementList->Get(CurIndex);
        TktSlideElement* target = FElementList->Get(NewIndex);
        FElementList->MoveElement(CurIndex, NewIndex);
        // Children whose two matching elements keep the master's order follow the move.
        for (TktSlide* child : std::vector<TktSlide*>(FChildSlides->Items())) {
            // A child may hold extra elements, so its own indexes are searched. If the master
            // moves 0 to 2 and the child has the matching elements at 1 and 3, the child moves 1
            // to 3. When either one is missing or overrides the layer order, its index stays -1
            // and the child is left alone.
            int32_t from = -1, to = -1;
            for (int32_t i = 0; i < child->ElementCount(); ++i) {
                TktSlideElement* e = child->Elements(i);
                if (e->MasterElement() == moved && !e->IsMasterOverride(TktMasterOverrideFlag::mofLayerOrder))
                    from = i;
                else if (e->MasterElement() == target &&
                         !e->IsMasterOverride(TktMasterOverrideFlag::mofLayerOrder))
                    to = i;
            }
            // The call recurses, so the move also reaches the child's own children, inside the
            // undo step opened above.
            if (from >= 0 && to >= 0 && from != to)
                child->ReorderElementLow(from, to);
        }
    }
    Changed();
}

// ---- Notices ----------------------------------------------------------------------------------

void TktSlide::DoUpdate(uint32_t Flags) {
    // The queue as it stands: a section a check queues again (a bracket opened meanwhile) waits
    // for that bracket instead of being checked here for ever.
    std::vector<std::u16string> sections;
    sections.swap(FCheckForChangeSections);
    for (const std::u16string& section : sections)
        CheckForChange(section);
    if (Flags & SlideFlags::ThemeConnection)
        FixThemeConnection(true);
    if (Flags & SlideFlags::MinMaxDims)
        MinMaxDimsChanged();
    if (Flags & SlideFlags::PlayBack)
        PlayBackAttributesChanged();
    if (Flags & SlideFlags::Changed)
        Changed();
    if (Flags & SlideFlags::Thumbnail)
        ThumbnailChanged();
    if (Flags & SlideFlags::Selection)
        SelectionChangedNotice();
    // A repaint asked for inside the bracket is not lost: it is repeated when the bracket closes.
    if (Flags & SlideFlags::Invalidate)
        Invalidate();
}

void TktSlide::Changed() {
    if (!DoUpdateAction(SlideFlags::Changed))
        return;
    // A full change already marks the thumbnail stale and passes on to the child slides, so a
    // waiting thumbnail notice would only repeat that work.
    RemoveUpdateFlag(SlideFlags::Thumbnail);
    TktPresentation* presentation = Presentation();
    if (!presentation)
        return;
    // While the presentation loads, both revisions keep their numbers; the change itself is still
    // passed on below.
    if (!presentation->Loading()) {
        FSpoilLayoutRev = true;
        SpoilThumbnail();
    }
    presentation->Changed();
    // Works on a copy of the list, so a child that joins or leaves during the calls does not
    // disturb the loop.
    for (TktSlide* child : std::vector<TktSlide*>(FChildSlides->Items()))
        child->Changed();
}

// Does not ask DoUpdateAction, so it takes effect even inside an update bracket. It also leaves
// the child slides alone, unlike ThumbnailChanged.
void TktSlide::SpoilThumbnail() {
    FSpoilThumbRev = true;
    if (TktPresentation* presentation = Presentation())
        presentation->ThumbnailChanged();
}

void TktSlide::ThumbnailChanged() {
    if (!DoUpdateAction(SlideFlags::Thumbnail))
        return;
    TktPresentation* presentation = Presentation();
    if (!presentation)
        return;
    if (!presentation->Loading())
        FSpoilThumbRev = true;
    for (TktSlide* child : std::vector<TktSlide*>(FChildSlides->Items()))
        child->ThumbnailChanged();
    presentation->ThumbnailChanged();
}

void TktSlide::Invalidate() {
    // DoUpdateAction has to come first: inside a bracket it notes the request even if the slide is
    // not shown at that moment. Whether it is shown is decided when the bracket closes and this
    // runs again.
    if (DoUpdateAction(SlideFlags::Invalidate) && IsShownCurrentSlide())
        Presentation()->Invalidate();
}

void TktSlide::MinMaxDimsChanged() {
    if (DoUpdateAction(SlideFlags::MinMaxDims) && IsShownCurrentSlide())
        Presentation()->MinMaxDimsChanged();
}

void TktSlide::SelectionChangedNotice() {
    // Goes out for any slide, shown or not, since the selection covers more than the current
    // slide.
    if (DoUpdateAction(SlideFlags::Selection))
        if (TktPresentation* presentation = Presentation())
            presentation->SelectionChangedNotice();
}

// True implies that Presentation() is not null; Invalidate and MinMaxDimsChanged rely on this and
// use the pointer without a check.
bool TktSlide::IsShownCurrentSlide() {
    TktPresentation* presentation = Presentation();
    return presentation && presentation->IsCurrentPresentation() && presentation->CurrentSlide() == this;
}

void TktSlide::UnPrepared() {
    TUpdateBracket bracket(*this);
    for (int32_t i = 0; i < FElementList->Count(); ++i)
        FElementList->Get(i)->SetPreparedFlag(false);
}

bool TktSlide::IsScriptureSlide() {
    TktPresentation* presentation = Presentation();
    if (!presentation || presentation->PresentationType() != TPresentationKind::Song)
        return false;
    TktSlideElement* element = GetMainTextElement(true);
    std::u16string base;
    int32_t instance = 0;
    // The uid is split so that mirrors count too: "CONTENT_SCRIPTURE#2" has the base
    // "CONTENT_SCRIPTURE".
    return element && SplitElementUID(element->UID(), base, instance) && base == u"CONTENT_SCRIPTURE";
}

// Only the foreground and background painters of these two elements are asked, and a hidden
// element does not count even if its medium is interactive.
bool TktSlide::Interactive() {
    for (const char16_t* uid : {u"BACKGROUND", u"AUDIO"})
        if (TktSlideElement* element = FElementList->FindByUID(uid); element && !element->Hidden())
            if (element->ForegroundPainter().Interactive() || element->BackgroundPainter().Interactive())
                return true;
    return false;
}

void TktSlide::SetViewPercent(float Value) {
    // NaN never equals itself, so it always counts as a change.
    if (Value == FViewPercent)
        return;
    // Stored before the painters are told, because ResourceDataVolume passes this field on when a
    // volume is worked out anew.
    FViewPercent = Value;
    for (int32_t i = 0; i < FElementList->Count(); ++i)
        for (auto type : {TktElementPainterType::eptBackground, TktElementPainterType::eptForeground,
                          TktElementPainterType::eptShape})
            FElementList->Get(i)->Painter(type).VolumeChanged();
}

void TktSlide::InvalidateTextStyles() {
    for (int32_t i = 0; i < FElementList->Count(); ++i)
        if (auto* text = dynamic_cast<TktTextResource*>(FElementList->Get(i)->ForegroundResource()))
            text->InvalidateTextStyles();
}

void TktSlide::UpdateCopyrightInfo() {
    TktPresentation* presentation = Presentation();
    if (!presentation)
        return;
    TScopedLock<TktPresentation> lock(*presentation);
    TUpdateBracket bracket(*this);
    // The elements' own copyright refresh and the margin check come with the element kinds.
}

// ---- Extent -----------------------------------------------------------------------------------

TktVectorRectF TktSlide::CalculateMinMaxDims(bool aWantPadding) {
    TktPresentation* presentation = Presentation();
    TktShowController* controller = ShowController();
    IktContextDims* dims = controller ? controller->ContextDims().get() : nullptr;
    if (!presentation || !dims)
        return TktVectorRectF::Empty();
    // The context computes its extent in world space, while the elements are added in screen
    // space, so it is converted before the union.
    TktVectorRectF result = dims->WorldToScreen(dims->CalculateMinMaxDims(aWantPadding));
    for (int32_t i = 0; i < FElementList->Count(); ++i) {
        const TktElementDims& e = FElementList->Get(i)->Dims();
        const TktVectorRectF screen =
            presentation->ElementToScreen(TktVectorRectF::Create(TPointF{e.X, e.Y}, e.Width, e.Height));
        // Hidden elements take part as well. An empty rectangle is left out, so the mere position
        // of an element without size does not widen the extent.
        if (!screen.IsEmpty())
            result.Union(screen);
    }
    return result;
}

TktVectorRectF TktSlide::MinMaxDims() {
    // Computed anew at each call; the field holds the latest result and is not used as a cache
    // here.
    FMinMaxDims = CalculateMinMaxDims(true);
    return FMinMaxDims;
}

// ---- Element queries and services ---------------------------------------------------------------

int32_t TktSlide::IndexOfElementByUID(const std::u16string& UID) const {
    for (int32_t i = 0; i < FElementList->Count(); ++i)
        if (FElementList->Get(i)->UID() == UID)
            return i;
    return -1;
}

TktSlideElement* TktSlide::FindElementByStyleType(TktSlideElementStyleType ElementStyleType) const {
    for (int32_t i = 0; i < FElementList->Count(); ++i)
        if (FElementList->Get(i)->ElementStyleType() == ElementStyleType)
            return FElementList->Get(i);
    return nullptr;
}

TktSlideElement* TktSlide::GetElementFromType(TktSlideElementType ElementType) {
    TScopedLock<TktSlide> lock(*this);
    for (int32_t i = 0; i < FElementList->Count(); ++i)
        if (FElementList->Get(i)->ElementType() == ElementType)
            return FElementList->Get(i);
    return nullptr;
}

void TktSlide::ElementRemoved(TktSlideElement* Item) {
    FElementList->Extract(Item);
    ElementsChanged(true);
}

void TktSlide::ElementsChanged(bool IncludeChildSlides) {
    TktShowController* controller = ShowController();
    // The bracket is optional because there may be no controller. It lives until the method
    // returns, so the children's notices and this slide's own reach the controller together; the
    // children open theirs nested inside it.
    std::optional<TUpdateBracket> controllerBracket;
    if (controller)
        controllerBracket.emplace(*controller);
    if (IncludeChildSlides)
        for (TktSlide* child : std::vector<TktSlide*>(FChildSlides->Items()))
            child->ElementsChanged(true);
    Changed();
    if (controller && controller->DisplayMode() == TktPresentationDisplayMode::dmEdit)
        MinMaxDimsChanged();
}

TktTextResource* TktSlide::GetMainTextResource(bool CheckHidden) {
    TktSlideElement* element = GetMainTextElement(CheckHidden);
    return element ? dynamic_cast<TktTextResource*>(element->ForegroundResource()) : nullptr;
}

// Only the rectangles are compared, so a visible element lying wholly outside the slide box leaves
// the slide blank, and so does having no elements.
bool TktSlide::IsBlank() {
    const TktVectorRectF box = TktVectorRectF::Full();
    for (int32_t i = 0; i < FElementList->Count(); ++i) {
        const TktSlideElement* element = FElementList->Get(i);
        if (element->Hidden())
            continue;
        const TktElementDims& d = element->Dims();
        if (TktVectorRectF::Create(TPointF{d.X, d.Y}, d.Width, d.Height).IntersectsWith(box))
            return false;
    }
    return true;
}

bool TktSlide::StandAlone() {
    if (TktPresentation* presentation = Presentation()) {
        switch (presentation->PresentationType()) {
        case TPresentationKind::Video:
        case TPresentationKind::Image:
        case TPresentationKind::Feed:
        case TPresentationKind::DVD:
        case TPresentationKind::Audio:
        case TPresentationKind::Web:
            return true;
        default:
            break;
        }
    }
    for (int32_t i = 0; i < FElementList->Count(); ++i) {
        const TktSlideElement* element = FElementList->Get(i);
        const bool media = element->UID() == u"BACKGROUND" || element->UID() == u"AUDIO";
        // The two media elements count by their painters alone, hidden or not; other elements
        // count only when hidden. An interactive "BACKGROUND" beside a hidden "TITLE" passes, but
        // showing the "TITLE" makes the answer false.
        const bool counts =
            media ? element->BackgroundPainter().Interactive() || element->ForegroundPainter().Interactive()
                  : element->Hidden();
        if (!counts)
            return false;
    }
    return true;
}

std::u16string TktSlide::ThemeTitle() const {
    return FIsModifiedTheme ? FTitle + u" (modified)" : FTitle;
}

bool TktSlide::AlwaysStartFromBeginning() {
    const TVariant value = GetStylePropertyValue(u"TransitionIn", u"AlwaysReset");
    // A value that is not boolean, such as one that was never set, reads as false.
    return value.VarType() == varBoolean && value.VBoolean();
}

void TktSlide::SetAlwaysStartFromBeginning(bool Value) {
    SetStylePropertyValue(u"TransitionIn", u"AlwaysReset", TktFieldType::Boolean, Value);
}

bool TktSlide::Ready() {
    TScopedLock<TktSlide> lock(*this);
    for (int32_t i = 0; i < FElementList->Count(); ++i)
        for (auto type : {TktElementPainterType::eptBackground, TktElementPainterType::eptForeground,
                          TktElementPainterType::eptShape})
            if (const auto& data = FElementList->Get(i)->Painter(type).ResourceData(); data && !data->Ready())
                return false;
    return true;
}

bool TktSlide::CheckReady() {
    // Ready takes the same lock again, so the presentation's lock has to allow nested entry by one
    // thread. Holding it here keeps the answer valid until the controller has acted on it.
    TScopedLock<TktSlide> lock(*this);
    if (!Ready())
        return false;
    if (TktShowController* controller = ShowController())
        controller->CheckReadyState(this);
    return true;
}

TktSlideElementTypes TktSlide::SelectedTypes() const {
    TktSlideElementTypes types = 0;
    for (int32_t i = 0; i < FElementList->Count(); ++i)
        if (const TktSlideElement* element = FElementList->Get(i); element->Selected())
            types |= TktSlideElementTypes{1} << static_cast<uint32_t>(element->ElementType());
    return types;
}

float TktSlide::WindowScale() {
    TktShowController* controller = ShowController();
    return controller ? controller->WindowScale() : 1.0f;
}

float TktSlide::Zoom() {
    TktShowController* controller = ShowController();
    return controller ? controller->Zoom() : 1.0f;
}

float TktSlide::OutputScale() {
    TktShowController* controller = ShowController();
    return controller ? controller->OutputScale() : 1.0f;
}

IktPresentationsRenderer* TktSlide::Renderer() const {
    TktShowController* controller = ShowController();
    return controller ? controller->Renderer() : nullptr;
}

std::shared_ptr<IktContext> TktSlide::Context() const {
    IktPresentationsRenderer* renderer = Renderer();
    return renderer ? renderer->Context() : nullptr;
}

TktVectorRectF TktSlide::WorldMinMaxDims() {
    TktShowController* controller = ShowController();
    IktContextDims* dims = controller ? controller->ContextDims().get() : nullptr;
    // MinMaxDims works in screen space, hence the conversion. The context's dims are checked first
    // because both steps depend on them.
    return dims ? dims->ScreenToWorld(MinMaxDims()) : TktVectorRectF::Empty();
}

void TktSlide::DeviceChanged() {
    // Waits for the painters' own device handling, which comes with the element kinds.
}

void TktSlide::UpdateTextStyleDefaults(int32_t /*TextStyle*/) {
    InvalidateTextStyles();
}

void TktSlide::UpdateNurseryAlert(const std::u16string& /*AlertText*/) {
    TktPresentation* presentation = Presentation();
    if (!presentation)
        return;
    TScopedLock<TktPresentation> lock(*presentation);
    TUpdateBracket bracket(*this);
    // The nursery alert element kind, which shows the text, comes with the element kinds.
}

// ---- Coordinates ------------------------------------------------------------------------------

#define CR_SLIDE_CONVERSION(TResult, Name, TArg)                                                             \
    TResult TktSlide::Name(const TArg& Value) {                                                              \
        TktPresentation* presentation = Presentation();                                                      \
        return presentation ? presentation->Name(Value) : Value;                                             \
    }
// Without a presentation Value itself is returned, so the result and argument types given to the
// macro have to agree.
#define CR_SLIDE_CONVERSION_FLAG(TResult, Name, TArg)                                                        \
    TResult TktSlide::Name(const TArg& Value, bool Zoomed) {                                                 \
        TktPresentation* presentation = Presentation();                                                      \
        return presentation ? presentation->Name(Value, Zoomed) : Value;                                     \
    }

// Each line defines a member that forwards to the presentation's method of the same name, so a new
// conversion must exist there first. The flag variant is for those that take a zoom argument.
CR_SLIDE_CONVERSION_FLAG(TPointF, ValToElement, TPointF)
CR_SLIDE_CONVERSION_FLAG(TPointF, MouseValToElement, TPointF)
CR_SLIDE_CONVERSION_FLAG(TPointF, TargetValToScreen, TPointF)
CR_SLIDE_CONVERSION_FLAG(TPointF, ElementToValPt, TPointF)
CR_SLIDE_CONVERSION_FLAG(TPointF, ElementToVal, TPointF)
CR_SLIDE_CONVERSION(TPointF, TargetValToElement, TPointF)
CR_SLIDE_CONVERSION(TPointF, ElementToTargetVal, TPointF)
CR_SLIDE_CONVERSION(TPointF, MouseToElement, TPointF)
CR_SLIDE_CONVERSION(TktVectorRectF, ScreenToElement, TktVectorRectF)
CR_SLIDE_CONVERSION(TktVectorRectF, ElementToMouse, TktVectorRectF)
CR_SLIDE_CONVERSION(TktVectorRectF, ElementToScreen, TktVectorRectF)
CR_SLIDE_CONVERSION(TktVectorRectF, ElementToWorld, TktVectorRectF)
CR_SLIDE_CONVERSION(TktVectorRectF, ElementToWorldPaint, TktVectorRectF)
CR_SLIDE_CONVERSION(TktVectorRectF, WorldToElement, TktVectorRectF)

#undef CR_SLIDE_CONVERSION
#undef CR_SLIDE_CONVERSION_FLAG
