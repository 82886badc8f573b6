#include "base/synchronization/KT.EventObj.h"

#include <map>
#include <mutex>

namespace {

// Named events of this process: every Create of a name shares one eventfd while any holds it.
class TNamedEvents {
public:
    std::shared_ptr<TSysEvent> Acquire(std::u16string_view Name, bool InitialSet) {
        std::lock_guard guard(FLock);
        auto& slot = FEvents[std::u16string(Name)];
        if (auto existing = slot.lock())
            return existing;
        auto made = std::shared_ptr<TSysEvent>(new TSysEvent(true, InitialSet),
                                               [this, name = std::u16string(Name)](TSysEvent* Event) {
                                                   Forget(name);
                                                   delete Event;
                                               });
        slot = made;
        return made;
    }

private:
    void Forget(const std::u16string& Name) {
        std::lock_guard guard(FLock);
        auto found = FEvents.find(Name);
        if (found != FEvents.end() && found->second.expired())
            FEvents.erase(found);
    }

    std::mutex FLock;
    std::map<std::u16string, std::weak_ptr<TSysEvent>> FEvents;
};

TNamedEvents& NamedEvents() {
    static auto* events = new TNamedEvents; // outlives every event, also at process end
    return *events;
}

thread_local int ThreadMessageFd = INVALID_HANDLE_VALUE;

} // namespace

// ---- Instances --------------------------------------------------------------------------------

TktEventObj::TktEventObj(TPrivate, bool InitialSet, std::shared_ptr<TSysEvent> Event, int Handle)
    : FInitialSet(InitialSet), FHandleOverride(Event == nullptr), FEvent(std::move(Event)), FHandle(Handle) {}

std::shared_ptr<TktEventObj> TktEventObj::Create() {
    return Create(false, u"");
}

std::shared_ptr<TktEventObj> TktEventObj::Create(bool InitialSet) {
    return Create(InitialSet, u"");
}

std::shared_ptr<TktEventObj> TktEventObj::Create(bool InitialSet, std::u16string_view Name) {
    auto event = Name.empty() ? std::make_shared<TSysEvent>(true, InitialSet)
                              : NamedEvents().Acquire(Name, InitialSet);
    const int handle = event->Handle();
    return std::make_shared<TktEventObj>(TPrivate{}, InitialSet, std::move(event), handle);
}

std::shared_ptr<TktEventObj> TktEventObj::Create(int Handle) {
    return std::make_shared<TktEventObj>(TPrivate{}, false, nullptr, Handle);
}

void TktEventObj::Default() {
    if (FInitialSet)
        SetEvent();
    else
        ResetEvent();
}

void TktEventObj::SetEvent() {
    KTSysEvent::SetHandle(FHandle.load());
}

void TktEventObj::ResetEvent() {
    KTSysEvent::ResetHandle(FHandle.load());
}

uint32_t TktEventObj::WaitFor(int32_t Timeout) {
    return KTSysEvent::WaitHandle(FHandle.load(), Timeout);
}

void TktEventObj::SetHandle(int Handle) {
    FHandleOverride.store(true);
    FHandle.store(Handle);
}

// ---- Lazy events -----------------------------------------------------------------------------

void TktLazyEventObj::SetEvent() {
    std::lock_guard guard(FLock);
    FSet = true;
    if (FEvent)
        FEvent->Set();
    FChanged.notify_all();
}

void TktLazyEventObj::ResetEvent() {
    std::lock_guard guard(FLock);
    FSet = false;
    if (FEvent)
        FEvent->Reset();
}

uint32_t TktLazyEventObj::WaitFor(int32_t Timeout) {
    std::unique_lock guard(FLock);
    if (FOuterHandle != INVALID_HANDLE_VALUE) {
        const int handle = FOuterHandle;
        guard.unlock();
        return KTSysEvent::WaitHandle(handle, Timeout);
    }
    const auto isSet = [this] { return FSet; };
    if (Timeout < 0)
        FChanged.wait(guard, isSet);
    else if (!FChanged.wait_for(guard, std::chrono::milliseconds(Timeout), isSet))
        return WAIT_TIMEOUT;
    return WAIT_OBJECT_0;
}

int TktLazyEventObj::GetHandle() const {
    std::lock_guard guard(FLock);
    if (FOuterHandle != INVALID_HANDLE_VALUE)
        return FOuterHandle;
    if (!FEvent)
        FEvent = std::make_unique<TSysEvent>(true, FSet);
    return FEvent->Handle();
}

void TktLazyEventObj::SetHandle(int Handle) {
    std::lock_guard guard(FLock);
    FOuterHandle = Handle;
}

bool TktLazyEventObj::HasHandle() const {
    std::lock_guard guard(FLock);
    return FEvent != nullptr;
}

// ---- Class operations -------------------------------------------------------------------------

void TktEventObj::Default(std::shared_ptr<IktEventObj> Event) {
    if (Event)
        Event->Default();
}

void TktEventObj::SetEvent(std::shared_ptr<IktEventObj> Event) {
    if (Event)
        Event->SetEvent();
}

void TktEventObj::ResetEvent(std::shared_ptr<IktEventObj> Event) {
    if (Event)
        Event->ResetEvent();
}

bool TktEventObj::IsSet(std::shared_ptr<IktEventObj> Event) {
    return Event && Event->IsSet();
}

bool TktEventObj::IsAbandoned(std::shared_ptr<IktEventObj> Event) {
    return !Event || Event->IsAbandoned();
}

uint32_t TktEventObj::WaitFor(std::shared_ptr<IktEventObj> Event, int32_t Timeout) {
    return Event ? Event->WaitFor(Timeout) : WAIT_ABANDONED;
}

bool TktEventObj::WaitForSet(std::shared_ptr<IktEventObj> Event, int32_t Timeout) {
    return Event && Event->WaitForSet(Timeout);
}

uint32_t TktEventObj::QuickCheck(uint32_t Count, const std::shared_ptr<IktEventObj>* EventObjs,
                                 bool WaitAll) {
    uint32_t result = WAIT_TIMEOUT;
    for (uint32_t i = 0; i < Count; ++i) {
        IktEventObj* event = dynamic_cast<TktEventObj*>(EventObjs[i].get());
        if (event == nullptr)
            event = dynamic_cast<TktLazyEventObj*>(EventObjs[i].get());
        if (event == nullptr)
            continue;
        const uint32_t code = event->WaitFor(0);
        if (code == WAIT_OBJECT_0) {
            if (!WaitAll)
                return WAIT_OBJECT_0 + i;
            result = WAIT_OBJECT_0;
        } else if (code == WAIT_TIMEOUT) {
            if (WaitAll)
                return WAIT_TIMEOUT;
            result = WAIT_TIMEOUT;
        } else {
            return code;
        }
    }
    return result;
}

void TktEventObj::GetEventHandles(TktEventHandlesArray& Handles, uint32_t Count,
                                  const std::shared_ptr<IktEventObj>* EventObjs) {
    for (uint32_t i = 0; i < Count && i < MAXIMUM_WAIT_OBJECTS; ++i)
        Handles[i] = EventObjs[i] ? EventObjs[i]->GetHandle() : INVALID_HANDLE_VALUE;
}

uint32_t TktEventObj::WaitForMultipleObjects(uint32_t Count, const std::shared_ptr<IktEventObj>* EventObjs,
                                             bool WaitAll, int32_t Timeout) {
    return MsgWaitForMultipleObjects(Count, EventObjs, WaitAll, Timeout, 0, INVALID_HANDLE_VALUE);
}

uint32_t TktEventObj::MsgWaitForMultipleObjects(uint32_t Count, const std::shared_ptr<IktEventObj>* EventObjs,
                                                bool WaitAll, int32_t Timeout, uint32_t WakeMask) {
    return MsgWaitForMultipleObjects(Count, EventObjs, WaitAll, Timeout, WakeMask, ThreadMessageFd);
}

uint32_t TktEventObj::MsgWaitForMultipleObjects(uint32_t Count, const std::shared_ptr<IktEventObj>* EventObjs,
                                                bool WaitAll, int32_t Timeout, uint32_t WakeMask,
                                                int MessageHandle) {
    if (EventObjs == nullptr || Count == 0 || Count > MAXIMUM_WAIT_OBJECTS)
        return WAIT_FAILED;
    const uint32_t quick = QuickCheck(Count, EventObjs, WaitAll);
    if (quick != WAIT_TIMEOUT)
        return quick;
    TktEventHandlesArray handles;
    GetEventHandles(handles, Count, EventObjs);
    const int extra = WakeMask != 0 ? MessageHandle : INVALID_HANDLE_VALUE;
    return KTSysEvent::WaitHandles(handles.data(), Count, WaitAll, Timeout, extra);
}

void TktEventObj::SetThreadMessageHandle(int Handle) noexcept {
    ThreadMessageFd = Handle;
}

int TktEventObj::ThreadMessageHandle() noexcept {
    return ThreadMessageFd;
}

const std::shared_ptr<IktEventObj>& GlobalSyncEvent() {
    static const auto* event = new std::shared_ptr<IktEventObj>(TktEventObj::Create(false));
    return *event;
}
