#include "graphics/context/KT.Context.h"

#include "base/core/KT.Exceptions.h"

#include <algorithm>

// ---- TInterfaceList ---------------------------------------------------------------------------

int32_t TInterfaceList::Count() const {
    std::lock_guard guard(FLock);
    return static_cast<int32_t>(FItems.size());
}

bool TInterfaceList::Contains(const std::shared_ptr<IInterface>& Item) const {
    std::lock_guard guard(FLock);
    return std::find(FItems.begin(), FItems.end(), Item) != FItems.end();
}

void TInterfaceList::Add(std::shared_ptr<IInterface> Item) {
    std::lock_guard guard(FLock);
    FItems.push_back(std::move(Item));
}

void TInterfaceList::Clear() {
    std::vector<std::shared_ptr<IInterface>> dropped;
    std::lock_guard guard(FLock);
    dropped.swap(FItems);
}

std::vector<std::shared_ptr<IInterface>> TInterfaceList::Items() const {
    std::lock_guard guard(FLock);
    return FItems;
}

// ---- Factories --------------------------------------------------------------------------------

namespace {

// Written once at start-up, before any context exists; read without a lock afterwards.
TktContextCreateMethod GContextCreate;
TktContextHandleCreateMethod GHandleCreate;
TktContextHandleCreateParentMethod GHandleCreateParent;

[[noreturn]] void RaiseNoHandleFactory() {
    throw TraceRaise(EKTException(u"No default context handle loaded. Include KT.ContextDX9 or KT.ContextMAC in "
                                  u"your uses clause."));
}

} // namespace

void TktContext::RegisterDefaultCreateMethod(TktContextCreateMethod CreateMethod) {
    GContextCreate = std::move(CreateMethod);
}

std::shared_ptr<IktContext> TktContext::Create() {
    if (!GContextCreate)
        throw TraceRaise(EKTException(u"No default context loaded. Include KT.ContextDX9 or KT.ContextMAC in your uses clause."));
    return GContextCreate();
}

void TktContextHandle::RegisterDefaultCreateMethod(TktContextHandleCreateMethod CreateMethod) {
    GHandleCreate = std::move(CreateMethod);
}

void TktContextHandle::RegisterDefaultCreateMethodParent(TktContextHandleCreateParentMethod CreateMethod) {
    GHandleCreateParent = std::move(CreateMethod);
}

std::shared_ptr<IktContextHandle> TktContextHandle::Create(uint64_t Handle, bool aWantTransparency) {
    if (!GHandleCreate)
        RaiseNoHandleFactory();
    return GHandleCreate(Handle, aWantTransparency);
}

std::shared_ptr<IktContextHandle> TktContextHandle::Create(QWidget* Parent, QWidget* aControl,
                                                           bool aWantFMXNativePainting, bool aWantTransparency) {
    if (!GHandleCreateParent)
        RaiseNoHandleFactory();
    return GHandleCreateParent(Parent, aControl, aWantFMXNativePainting, aWantTransparency);
}
