/*
 * Coordinates the users of one database through a read/write lock, a pool of idle connections and
 * one notifier per write operation. Each successful BeforeRead or BeforeWrite needs its After call
 * on the same thread, since ownership and read depth belong to the thread. A connection request
 * prunes the pool, tries the pooled connections and only then asks the adapter; a released
 * connection is reset before it is stored. The pool has its own mutex, separate from the
 * read/write lock, and connections leaving it are collected in a local list.
 */
#include "data/core/KT.DataContext.h"

#include "base/synchronization/KT.EventObj.h"
#include "base/synchronization/KT.SysEvent.h"
#include "base/threading/KT.MainThread.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

// ---- Per-thread read counts -------------------------------------------------------------------
// A thread's nested reads of one context hold the shared lock once; only the outermost read takes
// it. So a nested read never queues behind a waiting writer, and a reader asking for the write
// lock is recognised.

struct TReadHold {
    uint64_t Context;
    int32_t Depth;
};

// An entry exists only while its depth is at least 1: BeforeRead adds it once the lock is held,
// and AfterRead removes it at 0.
thread_local std::vector<TReadHold> ReadHolds;

TReadHold* FindReadHold(uint64_t Context) {
    for (TReadHold& hold : ReadHolds)
        if (hold.Context == Context)
            return &hold;
    return nullptr;
}

void DropReadHold(uint64_t Context) {
    std::erase_if(ReadHolds, [Context](const TReadHold& Hold) { return Hold.Context == Context; });
}

// Ids start at 1 and are not reused. A hold keyed by address could be mistaken for one of a new
// context created where an old one was freed.
uint64_t NextContextId() {
    static std::atomic<uint64_t> last{0};
    return ++last;
}

// Try(TimeoutMS) under the time-out rule. On the main thread a bounded or unlimited wait runs in
// slices that serve the main-thread queue: the lock holder may be waiting for it.
template <class F>
bool AcquireLock(F Try, int32_t TimeoutMS) {
    // Other threads wait the whole time-out in one call, and a time-out of 0 is a single attempt
    // on every thread.
    if (TimeoutMS == 0 || !TThread::IsMainThread())
        return Try(TimeoutMS);
    // A free lock is taken at once: nobody holds it who could be waiting for the main thread, and
    // the queue's event costs a system call to ask.
    if (Try(0))
        return true;
    const TWaitDeadline deadline(TimeoutMS);
    for (;;) {
        if (GlobalSyncEvent()->IsSet())
            CheckSynchronize(0);
        // The last slice shrinks to the time left, so the wait for the lock does not run a full
        // slice past the deadline. Expiry is tested only after the attempt, so a lock freed while
        // the queue was served can still be taken.
        const int32_t slice = deadline.Infinite()
                                  ? TDataContext::MainThreadSliceMS
                                  : std::min(TDataContext::MainThreadSliceMS, deadline.RemainingMS());
        if (Try(slice))
            return true;
        if (deadline.Expired())
            return false;
    }
}

template <class T>
std::shared_ptr<T> Required(std::shared_ptr<T> Value, std::u16string_view ArgName) {
    if (!Value)
        RaiseInvalidArgument(u"TDataContext.Create", ArgName, u"nil");
    return Value;
}

// Checks the operation before it is used as an index, so that no value above Delete reaches
// FNotifiers.
size_t OpIndex(std::u16string_view Method, TWriteOp Op) {
    const auto index = static_cast<size_t>(Op);
    if (index > static_cast<size_t>(TWriteOp::Delete))
        RaiseUnhandledCase(Method, Op);
    return index;
}

bool SameGroup(const TWriteEventGroup& Group, const TWriteEventItem& Item) {
    return Group.Op == Item.Op && Group.Event.SourceName == Item.SourceName &&
           Group.Event.EntityName == Item.EntityName;
}

} // namespace

// Only neighbours are merged, so Items must come sorted as Extract returns them. Inserts into
// main.a with ids 1 and 2, then into main.b with id 7, give two groups with RowsAffected 2 and 1;
// the order a, b, a would give three.
std::vector<TWriteEventGroup> GroupWriteEvents(const std::shared_ptr<IInterface>& Source,
                                               const std::vector<TWriteEventItem>& Items) {
    std::vector<TWriteEventGroup> groups;
    for (const TWriteEventItem& item : Items) {
        if (groups.empty() || !SameGroup(groups.back(), item))
            groups.push_back({item.Op, TWriteEvent{Source, item.SourceName, item.EntityName, {}, 0}});
        TWriteEvent& event = groups.back().Event;
        event.Ids.push_back(item.Id);
        event.RowsAffected = static_cast<int32_t>(event.Ids.size());
    }
    return groups;
}

EContextException::EContextException(std::u16string_view Method, std::u16string_view Text)
    : EDataLibException(ComposeMessage(Method, Text, u"")) {}

// ---- TDataContext -----------------------------------------------------------------------------

TDataContext::TDataContext(std::shared_ptr<IDataAdapter> Adapter, std::shared_ptr<IDataConfig> Config,
                           TTickSource Clock)
    : FAdapter(Required(std::move(Adapter), u"Adapter")), FConfig(Required(std::move(Config), u"Config")),
      FOpts(FConfig->GetOptions()), FTimeoutMS(FConfig->GetLockTimeoutMS()),
      FPoolMaxLifetimeMS(FConfig->GetPoolMaxLifetimeMS()), FPoolMinSize(FConfig->GetPoolMinSize()),
      FPoolTimeoutMS(FConfig->GetPoolTimeoutMS()),
      FClock(Clock ? std::move(Clock) : TTickSource(&GetTickCount64)), FId(NextContextId()) {
    // Both the configuration and the driver must want notifications. Otherwise the notifiers stay
    // empty, GetWriteSubject returns an empty pointer and NotifyWriteEvent does nothing.
    if (FOpts.Contains(TContextOption::Notifications) &&
        FAdapter->GetFeatures().Contains(TAdapterFeature::Notifications))
        for (auto& notifier : FNotifiers)
            notifier = TSubjectNotifier<TWriteEvent>::New(WriteSubjectCapacity);
}

std::shared_ptr<IDataContext> NewDataContext(std::shared_ptr<IDataAdapter> Adapter,
                                             std::shared_ptr<IDataConfig> Config) {
    return KT::MakeShared<TDataContext>(std::move(Adapter), std::move(Config));
}

void TDataContext::DoDispose() {
    PurgeConnections();
    TDisposable::DoDispose();
}

std::shared_ptr<ISubject<TWriteEvent>> TDataContext::GetWriteSubject(TWriteOp Kind) {
    return FNotifiers[OpIndex(u"TDataContext.GetWriteSubject", Kind)];
}

void TDataContext::NotifyWriteEvent(TWriteOp Op, const TWriteEvent& Event) {
    if (const auto& notifier = FNotifiers[OpIndex(u"TDataContext.NotifyWriteEvent", Op)])
        notifier->Notify(Event);
}

// ---- Lock -------------------------------------------------------------------------------------

void TDataContext::BeforeRead() {
    if (!Locking())
        return;
    if (FLock.IsWriteOwner()) {
        FLock.BeginRead(); // counted by the lock, no wait
        return;
    }
    if (TReadHold* hold = FindReadHold(FId)) {
        ++hold->Depth;
        return;
    }
    if (!AcquireLock([this](int32_t TimeoutMS) { return FLock.BeginRead(TimeoutMS); }, FTimeoutMS))
        throw TraceRaise(EContextTimeout(u"BeforeRead", u"timeout acquiring read lock"));
    // Recorded only after the lock is obtained, so a time-out leaves no hold behind.
    ReadHolds.push_back({FId, 1});
}

void TDataContext::AfterRead() {
    if (!Locking())
        return;
    // Mirrors the test in BeforeRead. A read begun inside a write must therefore end before that
    // write does; afterwards this thread would have neither the write lock nor a recorded hold,
    // and the call would raise.
    if (FLock.IsWriteOwner()) {
        FLock.EndRead();
        return;
    }
    TReadHold* hold = FindReadHold(FId);
    if (!hold)
        throw TraceRaise(EInternalException(u"TDataContext.AfterRead", u"no outstanding read lock"));
    // Two nested reads count 1, 2 and back to 1 here; only the step to 0 goes on to free the
    // shared lock.
    if (--hold->Depth > 0)
        return;
    DropReadHold(FId);
    FLock.EndRead();
}

void TDataContext::BeforeWrite() {
    if (!Locking())
        return;
    if (FLock.IsWriteOwner()) {
        FLock.BeginWrite();
        return;
    }
    // The read lock is not upgradable: waiting would wait for this thread itself.
    if (FindReadHold(FId))
        throw TraceRaise(EContextException(u"BeforeWrite", u"the calling thread holds a read lock"));
    if (!AcquireLock([this](int32_t TimeoutMS) { return FLock.BeginWrite(TimeoutMS); }, FTimeoutMS))
        throw TraceRaise(EContextTimeout(u"BeforeWrite", u"timeout acquiring write lock"));
}

// Nested writes call BeginWrite again, so every successful BeforeWrite needs its own AfterWrite.
void TDataContext::AfterWrite() {
    if (Locking())
        FLock.EndWrite();
}

// Without the Locking option this is true for every thread, so a caller that requires a write
// passes.
bool TDataContext::InWrite() {
    return !Locking() || FLock.IsWriteOwner();
}

// ---- Pool -------------------------------------------------------------------------------------
// Dropped connections are let go after the pool lock is released: closing one is driver work.

int32_t TDataContext::GetPooledConnectionCount() {
    std::lock_guard lock(FPoolLock);
    return FPoolCount;
}

bool TDataContext::IsExpired(const TPooledConnection& Entry, uint64_t Now) const {
    // The ticks are unsigned: a Tick later than Now would wrap to a huge age and expire the entry,
    // so it counts as age 0. This can happen because CreatedAt comes from the connection and Now
    // from FClock.
    const auto since = [Now](uint64_t Tick) { return Now > Tick ? Now - Tick : 0; };
    if (FPoolMaxLifetimeMS > 0 && since(Entry.CreatedAt) > static_cast<uint64_t>(FPoolMaxLifetimeMS))
        return true;
    // The lifetime limit above ignores the minimum size; only the idle limit respects it. With a
    // time-out of 60000, an entry idle for exactly 60000 ms stays and one idle for 60001 goes, if
    // the pool is above its minimum.
    return FPoolTimeoutMS > 0 && since(Entry.ReturnedAt) > static_cast<uint64_t>(FPoolTimeoutMS) &&
           FPoolCount > FPoolMinSize;
}

// The caller holds FPoolLock. FPoolCount falls with each removal, so the minimum is tested against
// what is left: of three entries idle too long with a minimum of 1, the first two go and the third
// stays.
void TDataContext::PrunePool(TDropped& Dropped) {
    const uint64_t now = FClock();
    int32_t index = 0;
    while (index < FPoolCount) {
        if (!IsExpired(FPool[static_cast<size_t>(index)], now)) {
            ++index;
            continue;
        }
        const auto at = FPool.begin() + index;
        Dropped.push_back(std::move(at->Conn));
        // Closes the gap without changing the order, so the last slot is still the latest one
        // stored. The index does not advance, because the next entry now sits at it.
        std::move(at + 1, FPool.begin() + FPoolCount, at);
        FPool[static_cast<size_t>(--FPoolCount)] = {};
    }
}

std::shared_ptr<IDataConnection> TDataContext::TakePooled(const std::shared_ptr<IWriteEventBuffer>& Events,
                                                          TDropped& Dropped) {
    while (FPoolCount > 0) {
        // Takes the most recently stored entry first, which leaves the longer idle ones to reach
        // their time-out. A connection that refuses is dropped and the next one is tried.
        TPooledConnection& entry = FPool[static_cast<size_t>(--FPoolCount)];
        std::shared_ptr<IPoolableConnection> conn = std::move(entry.Conn);
        entry = {};
        if (conn->OnAcquire(Events))
            return conn;
        Dropped.push_back(std::move(conn));
    }
    return nullptr;
}

TDataOpenResult TDataContext::TryAcquireConnection(const std::shared_ptr<IWriteEventBuffer>& Events,
                                                   std::shared_ptr<IDataConnection>& Conn) {
    if (FOpts.Contains(TContextOption::Pooling)) {
        // Declared before the lock, so it is destroyed after the unlock, on the early return too.
        // PurgeConnections relies on the same order.
        TDropped dropped;
        std::lock_guard lock(FPoolLock);
        PrunePool(dropped);
        if (auto pooled = TakePooled(Events, dropped)) {
            Conn = std::move(pooled);
            return TDataOpenResult::Existed;
        }
    }
    // The pool lock is already released here, so a slow open does not hold up other threads using
    // the pool.
    Conn.reset();
    return FAdapter->TryCreateConnection(FConfig, Events, Conn);
}

void TDataContext::ReleaseConnection(const std::shared_ptr<IDataConnection>& Value) {
    if (!FOpts.Contains(TContextOption::Pooling))
        return;
    // An empty Value or a connection that cannot be pooled gives an empty pointer and is not
    // stored.
    const auto conn = std::dynamic_pointer_cast<IPoolableConnection>(Value);
    // Reset first, so that a connection the full pool turns away is reset too.
    if (!conn || !conn->OnRelease())
        return;
    const TPooledConnection entry{conn, conn->GetCreatedTick(), FClock()};
    std::lock_guard lock(FPoolLock);
    // When the pool is full, the entry's reference simply goes away and the connection lives only
    // as long as its other owners.
    if (FPoolCount < PoolCapacity)
        FPool[static_cast<size_t>(FPoolCount++)] = entry;
}

void TDataContext::PurgeConnections() {
    TDropped dropped;
    std::lock_guard lock(FPoolLock);
    for (int32_t i = 0; i < FPoolCount; ++i) {
        dropped.push_back(std::move(FPool[static_cast<size_t>(i)].Conn));
        FPool[static_cast<size_t>(i)] = {};
    }
    FPoolCount = 0;
}

void TDataContext::InspectProps(IInspectWriter& Writer) const {
    int32_t poolCount;
    {
        std::lock_guard lock(FPoolLock);
        poolCount = FPoolCount;
    }
    // The limits are the copies taken at construction, which the lock and pool work with; a later
    // setter call on Config does not change them.
    Writer.Prop(u"TimeoutMS", FTimeoutMS)
        .Prop(u"PoolCount", poolCount)
        .Prop(u"PoolMinSize", FPoolMinSize)
        .Prop(u"PoolMaxLifetimeMS", FPoolMaxLifetimeMS)
        .Prop(u"PoolTimeoutMS", FPoolTimeoutMS)
        .Prop(u"Adapter", std::shared_ptr<IInterface>(FAdapter))
        .Prop(u"Config", std::shared_ptr<IInterface>(FConfig));
}
