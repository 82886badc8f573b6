/*
 * Keeps slides in display order as plain pointers and, when FOwnsObjects is set, deletes those it
 * drops or replaces. Searches are linear scans that report a miss as -1 or null. Device loss and
 * resizing are passed to every slide, which then gives up its prepared state. The presentation
 * methods at the end hand such events to the list and reach renderer and context through the show
 * controller.
 */
#include "presentation/show/CR.SlideList.h"

#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"

#include <algorithm>

TktSlideList::~TktSlideList() {
    Clear();
}

TktSlide* TktSlideList::Get(int32_t Index) const {
    // Put and Move rely on this check as well, since they index FItems directly afterwards.
    if (Index < 0 || Index >= Count())
        throw TraceRaise(EListError(u"List index out of bounds"));
    return FItems[static_cast<size_t>(Index)];
}

void TktSlideList::Put(int32_t Index, TktSlide* Item) {
    TktSlide* old = Get(Index);
    // The slot is overwritten before the old slide is deleted, so the list never holds a dangling
    // pointer while a destructor runs. Putting the same slide again deletes nothing.
    FItems[static_cast<size_t>(Index)] = Item;
    if (FOwnsObjects && old != Item) {
        old->SetOwnerLow(nullptr);
        delete old;
    }
}

void TktSlideList::Insert(int32_t Index, TktSlide* Item) {
    // Out-of-range positions are moved to the nearest end instead of raising: in a list of 3, -5
    // inserts at 0 and 99 appends.
    Index = std::clamp(Index, 0, Count());
    FItems.insert(FItems.begin() + Index, Item);
}

void TktSlideList::Move(int32_t CurIndex, int32_t NewIndex) {
    TktSlide* item = Get(CurIndex);
    // Called only for its range check, before the erase, so a bad index raises with the list
    // unchanged.
    Get(NewIndex);
    FItems.erase(FItems.begin() + CurIndex);
    // NewIndex is the final position, counted after the removal: moving 0 to 2 in A B C D gives B
    // C A D.
    FItems.insert(FItems.begin() + NewIndex, item);
}

int32_t TktSlideList::IndexOf(const TktSlide* Item) const {
    auto found = std::find(FItems.begin(), FItems.end(), Item);
    return found == FItems.end() ? -1 : static_cast<int32_t>(found - FItems.begin());
}

// Drops the first occurrence and, in an owning list, deletes the slide, so Item must not be used
// afterwards. An unknown slide is ignored.
void TktSlideList::Remove(TktSlide* Item) {
    const int32_t index = IndexOf(Item);
    if (index < 0)
        return;
    FItems.erase(FItems.begin() + index);
    if (FOwnsObjects) {
        Item->SetOwnerLow(nullptr);
        delete Item;
    }
}

// Takes the slide out without deleting it, even from an owning list; its lifetime passes to the
// caller.
void TktSlideList::Extract(TktSlide* Item) {
    std::erase(FItems, Item);
}

void TktSlideList::Clear() {
    // Each slide leaves the list before it is deleted, and the size is tested afresh every round,
    // so a destructor that looks at the list sees only remaining slides.
    while (!FItems.empty()) {
        TktSlide* last = FItems.back();
        FItems.pop_back();
        if (FOwnsObjects) {
            last->SetOwnerLow(nullptr);
            delete last;
        }
    }
}

int32_t TktSlideList::BackupCount() const {
    return static_cast<int32_t>(
        std::count_if(FItems.begin(), FItems.end(), [](TktSlide* s) { return s->IsBackup(); }));
}

int32_t TktSlideList::VisibleCount() const {
    return static_cast<int32_t>(
        std::count_if(FItems.begin(), FItems.end(), [](TktSlide* s) { return !s->Hidden(); }));
}

int32_t TktSlideList::SelectedCount() const {
    return static_cast<int32_t>(
        std::count_if(FItems.begin(), FItems.end(), [](TktSlide* s) { return s->Selected(); }));
}

bool TktSlideList::IsDefault() const {
    // True for an empty list too, as is IsThemeDefault.
    return std::all_of(FItems.begin(), FItems.end(), [](TktSlide* s) { return s->IsDefault(); });
}

bool TktSlideList::IsThemeDefault() const {
    return std::all_of(FItems.begin(), FItems.end(), [](TktSlide* s) { return s->IsThemeDefault(); });
}

int32_t TktSlideList::IndexOfSlideByUID(const std::u16string& UID) const {
    for (int32_t i = 0; i < Count(); ++i)
        if (FItems[static_cast<size_t>(i)]->UID() == UID)
            return i;
    return -1;
}

TktSlide* TktSlideList::FindSlideByUID(const std::u16string& UID) const {
    const int32_t index = IndexOfSlideByUID(UID);
    return index < 0 ? nullptr : FItems[static_cast<size_t>(index)];
}

int32_t TktSlideList::IndexOfSlideByID(int64_t aRowID) const {
    for (int32_t i = 0; i < Count(); ++i)
        if (FItems[static_cast<size_t>(i)]->RowID() == aRowID)
            return i;
    return -1;
}

TktSlide* TktSlideList::FindSlideByID(int64_t aRowID) const {
    const int32_t index = IndexOfSlideByID(aRowID);
    return index < 0 ? nullptr : FItems[static_cast<size_t>(index)];
}

// Position among the slides that are not hidden. With rows 10, 11 (hidden) and 12, row 12 gives 1
// where IndexOfSlideByID gives 2, and row 11 gives -1.
int32_t TktSlideList::VisibleIndexOfSlideByID(int64_t aRowID) const {
    int32_t visible = 0;
    for (TktSlide* slide : FItems) {
        if (slide->Hidden())
            continue;
        if (slide->RowID() == aRowID)
            return visible;
        ++visible;
    }
    return -1;
}

bool TktSlideList::FindUndoObject(const TGUID& ID,
                                  std::shared_ptr<IktUndoAwareObject>& UndoAwareObject) const {
    for (TktSlide* slide : FItems)
        if (slide->FindUndoObject(ID, UndoAwareObject))
            return true;
    // Cleared on a miss, so the caller does not go on with an object from an earlier search.
    UndoAwareObject = nullptr;
    return false;
}

void TktSlideList::SetUndoStack(const std::shared_ptr<IktUndoStack>& UndoStack) {
    for (TktSlide* slide : FItems)
        slide->InitUndoStackInfo(UndoStack);
}

void TktSlideList::DeviceLost() {
    for (TktSlide* slide : FItems)
        slide->UnPrepared();
}

void TktSlideList::Resizing() {
    for (TktSlide* slide : FItems)
        slide->UnPrepared();
}

void TktPresentation::DeviceLost() {
    FSlideList->DeviceLost();
}

void TktPresentation::DeviceChanged() {
    for (TktSlide* slide : FSlideList->Items())
        slide->DeviceChanged();
}

IktPresentationsRenderer* TktPresentation::Renderer() const {
    TktShowController* controller = ShowController();
    // Null while the presentation has no controller; Context passes that on as a null context.
    return controller ? controller->Renderer() : nullptr;
}

std::shared_ptr<IktContext> TktPresentation::Context() const {
    IktPresentationsRenderer* renderer = Renderer();
    return renderer ? renderer->Context() : nullptr;
}

void TktPresentation::MarkElementsResizing() {
    FSlideList->Resizing();
}
