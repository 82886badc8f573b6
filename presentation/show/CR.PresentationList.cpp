#include "presentation/show/CR.PresentationList.h"

#include "base/core/KT.Exceptions.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"

#include <algorithm>

namespace {

class EArgumentOutOfRangeException : public Exception {
public:
    using Exception::Exception;
    KT_EXCEPTION_CLASS_NAME(EArgumentOutOfRangeException)
};

// The model lock of a list for a scope (nothing without a controller).
class TListLock {
public:
    explicit TListLock(TktPresentationList& List) : FList(List) { FList.Lock(); }
    ~TListLock() { FList.UnLock(); }
    TListLock(const TListLock&) = delete;
    TListLock& operator=(const TListLock&) = delete;

private:
    TktPresentationList& FList;
};

class TPresentationWrapper : public IktPresentationWrapper {
public:
    explicit TPresentationWrapper(TktPresentation* Value) : FObject(Value) {}
    ~TPresentationWrapper() override { delete FObject; }
    TktPresentation* GetObject() const override { return FObject; }
    TktPresentation* TakeObject() override { return std::exchange(FObject, nullptr); }

private:
    TktPresentation* FObject;
};

// Presentation itself or one of the themes below it: a theme's slides go with its owner.
bool IsWithin(TktPresentation* Item, const TktPresentation* Presentation) {
    for (TktPresentation* p = Item; p; p = p->Owner() ? p->Owner()->Presentation() : nullptr)
        if (p == Presentation)
            return true;
    return false;
}

} // namespace

std::shared_ptr<IktPresentationWrapper> WrapPresentation(TktPresentation* Value) {
    return std::make_shared<TPresentationWrapper>(Value);
}

TktPresentationList::~TktPresentationList() {
    Clear();
}

TktShowController* TktPresentationList::ShowController() const {
    if (FShowController)
        return FShowController;
    return FPresentation ? FPresentation->ShowController() : nullptr;
}

void TktPresentationList::Lock() {
    if (TktShowController* controller = ShowController())
        controller->Lock();
}

void TktPresentationList::UnLock() {
    if (TktShowController* controller = ShowController())
        controller->UnLock();
}

bool TktPresentationList::TryLock() {
    TktShowController* controller = ShowController();
    return controller ? controller->TryLock() : true;
}

TktPresentation* TktPresentationList::GetItem(int32_t Index) const {
    if (Index < 0 || Index >= Count())
        throw TraceRaise(EArgumentOutOfRangeException(u"Argument out of range"));
    return FItems[static_cast<size_t>(Index)];
}

void TktPresentationList::SetItem(int32_t Index, TktPresentation* Value) {
    TktPresentation* old = GetItem(Index);
    FItems[static_cast<size_t>(Index)] = Value;
    if (old != Value) {
        if (TktShowController* controller = ShowController())
            controller->ClearRenderStates(
                [old](TktSlide* Slide) { return IsWithin(Slide->Presentation(), old); });
        old->SetOwnerLow(nullptr); // already out of the list
        delete old;
    }
}

int32_t TktPresentationList::Add(TktPresentation* Value) {
    FItems.push_back(Value);
    return Count() - 1;
}

int32_t TktPresentationList::IndexOf(const TktPresentation* Value) const {
    auto found = std::find(FItems.begin(), FItems.end(), Value);
    return found == FItems.end() ? -1 : static_cast<int32_t>(found - FItems.begin());
}

TktPresentation* TktPresentationList::CreatePresentation(TPresentationKind Kind) {
    return CreatePresentation(static_cast<int32_t>(Kind));
}

TktPresentation* TktPresentationList::CreatePresentation(int32_t KindOrd) {
    return new TktPresentation(this, KindOrd); // appends itself
}

void TktPresentationList::Assign(TktPresentationList& Src) {
    if (&Src == this)
        return;
    const auto pair = LockShowControllerPair(ShowController(), Src.ShowController());
    try {
        Clear();
        for (TktPresentation* source : Src.FItems) {
            TktPresentation* copy = CreatePresentation(source->PresentationTypeOrd());
            copy->BeginLoad();
            try {
                copy->Assign(source, true, false);
                copy->SetCurrentSlideNum(source->CurrentSlideNum());
            } catch (...) {
                copy->EndLoad();
                throw;
            }
            copy->EndLoad();
        }
    } catch (...) {
        UnLockShowControllerPair(pair);
        throw;
    }
    UnLockShowControllerPair(pair);
}

void TktPresentationList::Clear() {
    TktShowController* controller = ShowController();
    if (controller)
        controller->AbortThreads();
    TListLock lock(*this);
    // A controller's own list lets go of everything; a theme list only of its themes' slides.
    if (controller)
        controller->ClearRenderStates([this](TktSlide* Slide) {
            if (!IsThemeList())
                return true;
            return std::any_of(FItems.begin(), FItems.end(), [Slide](TktPresentation* Theme) {
                return IsWithin(Slide->Presentation(), Theme);
            });
        });
    // Each presentation takes itself out of the list when it goes.
    while (!FItems.empty()) {
        TktPresentation* last = FItems.back();
        FItems.pop_back();
        last->SetOwnerLow(nullptr);
        delete last;
    }
}

int32_t TktPresentationList::IndexOfPresentationByUID(const std::u16string& UID,
                                                      const std::u16string& RevUID) {
    TListLock lock(*this);
    for (int32_t i = 0; i < Count(); ++i) {
        const TktPresentation* p = FItems[static_cast<size_t>(i)];
        if (p->UID() == UID && (RevUID.empty() || p->RevUID() == RevUID))
            return i;
    }
    return -1;
}

TktPresentation* TktPresentationList::FindPresentationByUID(const std::u16string& UID,
                                                            const std::u16string& RevUID) {
    TListLock lock(*this);
    const int32_t index = IndexOfPresentationByUID(UID, RevUID);
    return index < 0 ? nullptr : FItems[static_cast<size_t>(index)];
}

int32_t TktPresentationList::IndexOfPresentationByDBID(int64_t dbid) {
    TListLock lock(*this);
    for (int32_t i = 0; i < Count(); ++i)
        if (FItems[static_cast<size_t>(i)]->dbid() == dbid)
            return i;
    return -1;
}

TktPresentation* TktPresentationList::FindPresentationByDBID(int64_t dbid) {
    TListLock lock(*this);
    const int32_t index = IndexOfPresentationByDBID(dbid);
    return index < 0 ? nullptr : FItems[static_cast<size_t>(index)];
}

void TktPresentationList::DeletePresentationByUID(const std::u16string& UID, const std::u16string& RevUID) {
    TListLock lock(*this);
    delete FindPresentationByUID(UID, RevUID);
}

void TktPresentationList::RemovePresentation(TktPresentation* Presentation) {
    TListLock lock(*this);
    if (TktShowController* controller = ShowController())
        controller->ClearRenderStates(
            [Presentation](TktSlide* Slide) { return IsWithin(Slide->Presentation(), Presentation); });
    std::erase(FItems, Presentation);
    Presentation->SetOwnerLow(nullptr);
}

void TktPresentationList::FreeDeletedPresentations() {
    TktShowController* controller = ShowController();
    TListLock lock(*this);
    TktSlide* active = controller ? controller->RenderState(TktRenderStateSlot::rsActive).Slide() : nullptr;
    for (int32_t i = Count() - 1; i >= 0; --i) {
        if (i >= Count())
            continue;
        TktPresentation* p = FItems[static_cast<size_t>(i)];
        if (!p->Deleted() || p->DeleteLockCount() > 0 || (active && active->Presentation() == p))
            continue;
        delete p;
    }
}

void TktPresentationList::InitUndoStackInfo(const std::shared_ptr<IktUndoStack>& UndoStack) {
    FUndoStack = UndoStack;
    for (TktPresentation* p : FItems)
        if (p->Owner() == this)
            p->InitUndoStackInfo(UndoStack);
}

bool TktPresentationList::FindUndoObject(const TGUID& ID,
                                         std::shared_ptr<IktUndoAwareObject>& UndoAwareObject) {
    for (TktPresentation* p : FItems)
        if (p->FindUndoObject(ID, UndoAwareObject))
            return true;
    UndoAwareObject = nullptr;
    return false;
}

int32_t TktPresentationList::ResourceDataVolume(TktShowResourceData& Data) {
    TListLock lock(*this);
    int32_t volume = 0;
    for (TktPresentation* presentation : FItems)
        volume += presentation->ResourceDataVolume(Data);
    return volume;
}

void TktPresentationList::ResourceDataChanged(TktShowResourceData& Data, uint32_t Flags) {
    TListLock lock(*this);
    for (TktPresentation* presentation : std::vector<TktPresentation*>(FItems))
        presentation->ResourceDataChanged(Data, Flags);
}

TktPresentation* TktPresentationList::FindGlobalTheme() const {
    for (TktPresentation* p : FItems)
        if (p->IsGlobal())
            return p;
    return nullptr;
}
