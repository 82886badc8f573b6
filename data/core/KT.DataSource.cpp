/*
 * Opens one database connection on demand, runs reads and writes on it and publishes the changed
 * rows as write events. An operation first opens the source, then enters the context's read or
 * write bracket and takes the connection lock shared for its statement; opening, closing and
 * invalidating take that lock exclusively. A reader takes no context bracket, but its lease keeps
 * the connection alive and counted after the statement lock is released. Events are taken when the
 * write depth and the scope count are both zero, before the context's write lock is given up, and
 * are published after it.
 */
#include "data/core/KT.DataSource.h"

#include "base/debug/KT.DebugText.h"
#include "data/core/KT.QueryBuilder.Queries.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Open indexes these words with the numeric value of the result, so their order must follow the
// enumeration; a value of 5 reads as "locked".
constexpr std::array<std::u16string_view, 6> OpenResultWords{u"existed",      u"created", u"not found",
                                                             u"unrecognized", u"denied",  u"locked"};

bool Opened(TDataOpenResult Result) {
    return Result == TDataOpenResult::Existed || Result == TDataOpenResult::Created;
}

std::u16string QueryTextOf(const std::shared_ptr<IDataQuery>& Query) {
    // An empty query gives an empty text, so an error can be raised without a query to render.
    return Query ? InspectToText(std::shared_ptr<IInterface>(Query)) : std::u16string();
}

[[noreturn]] void RaiseSourceError(std::u16string_view Name, std::u16string_view Text) {
    throw TraceRaise(EDataSourceException(ComposeMessage(Name, Text, u"")));
}

[[noreturn]] void RaiseQueryError(std::u16string_view Fmt, TVarRecs Args,
                                  const std::shared_ptr<IDataQuery>& Query) {
    throw TraceRaise(EDataSourceException(Format(Fmt, Args), QueryTextOf(Query)));
}

// Runs Body, then End, also when Body raised.
template <class B, class E>
void Bracketed(B&& Body, E&& End) {
    // End serves as both the success and the failure step, so it runs once either way. After a
    // successful Body an error of End reaches the caller; after a failed one it is only logged and
    // Body's error goes on.
    KTDataSourceDetail::RunThen(Body, End, End, u"TDataSource");
}

// The one field of a single-value read; on failure the row is freed.
void RequireSingleField(std::u16string_view Name, const std::shared_ptr<IReadQuery>& Query, TDataRow& Row) {
    const int32_t count = Row.FieldCount();
    if (count == 1)
        return;
    // The count was read before this point because the row is gone afterwards. Freeing must come
    // before the raises, which do not return: with 3 fields FetchValue reports "FetchValue: query
    // must select exactly one field, 3 found".
    Row.Free();
    if (count == 0)
        RaiseQueryError(u"%s: query must select exactly one field, none found", {Name}, Query);
    RaiseQueryError(u"%s: query must select exactly one field, %d found", {Name, count}, Query);
}

// Keeps a connection alive for a reader and counts the reader as open on it, so that its source
// does not pool the connection under the reader's statement.
class TReaderLease {
public:
    TReaderLease(std::shared_ptr<IDataConnection> Conn, std::shared_ptr<std::atomic<int32_t>> OpenReaders)
        : FConn(std::move(Conn)), FOpenReaders(std::move(OpenReaders)) {
        // The counter is shared with the source and not copied, so closing the source sees the
        // readers that are still open on this connection.
        ++*FOpenReaders;
    }
    ~TReaderLease() { --*FOpenReaders; }
    TReaderLease(const TReaderLease&) = delete;
    TReaderLease& operator=(const TReaderLease&) = delete;

private:
    std::shared_ptr<IDataConnection> FConn;
    std::shared_ptr<std::atomic<int32_t>> FOpenReaders;
};

// The driver's reader holding its lease until it is closed.
class TLeasedReaderImpl : public IDataReaderImpl, public IInspectable {
public:
    TLeasedReaderImpl(std::shared_ptr<IDataReaderImpl> Impl, std::unique_ptr<TReaderLease> Lease)
        : FImpl(std::move(Impl)), FLease(std::move(Lease)) {}
    ~TLeasedReaderImpl() override {
        // A lease still held means that Close was not called or that it raised, so the driver's
        // reader is closed here. A destructor must not raise, hence the quiet form.
        if (FLease)
            KTDataSourceDetail::CloseQuietly(*FImpl, u"TDataReader.Close");
    }

    bool GetEOF() override { return FImpl->GetEOF(); }
    int32_t GetRowSize() override { return FImpl->GetRowSize(); }
    TDataFields GetFields() override { return FImpl->GetFields(); }
    void Next() override { FImpl->Next(); }
    void ReadValue(int32_t Index, TDataRow* Row) override { FImpl->ReadValue(Index, Row); }
    void Close() override {
        // The driver closes first and the lease goes second. If the driver raises, the lease
        // stays, the connection still counts as in use, and the destructor tries the close again.
        FImpl->Close();
        FLease.reset();
    }
    void InspectProps(IInspectWriter& Writer) const override {
        Writer.Prop(u"Impl", std::shared_ptr<IInterface>(FImpl));
    }

private:
    std::shared_ptr<IDataReaderImpl> FImpl;
    std::unique_ptr<TReaderLease> FLease;
};

// ---- Connection lock ------------------------------------------------------------------------

// The connection locks whose shared side the calling thread holds, once per hold.
thread_local std::vector<const TConnectionLock*> SharedHolds;

// Holds the exclusive side for a block. When LockExclusive raises, the constructor does not
// complete and the destructor does not run, so a lock that was refused is not unlocked.
class TExclusiveHold {
public:
    TExclusiveHold(TConnectionLock& Lock, std::u16string_view Method) : FLock(Lock) {
        FLock.LockExclusive(Method);
    }
    ~TExclusiveHold() { FLock.UnlockExclusive(); }
    TExclusiveHold(const TExclusiveHold&) = delete;
    TExclusiveHold& operator=(const TExclusiveHold&) = delete;

private:
    TConnectionLock& FLock;
};

} // namespace

void TConnectionLock::LockShared() {
    std::unique_lock lock(FMutex);
    // Waits only for an exclusive holder, not for a thread that is queued for the exclusive side.
    // A thread already running a statement can therefore start a nested one; queueing it behind a
    // waiting closer would block both for good.
    FChanged.wait(lock, [this] { return !FExclusive; });
    ++FShared;
    SharedHolds.push_back(this);
}

void TConnectionLock::UnlockShared() {
    // Searches from the back to drop the latest hold of this lock. The base of a reverse iterator
    // lies one element further on, so std::next is needed to hit the found one: in [A, B, A] the
    // search for A stops at index 2, and next(hold).base() is index 2 again.
    const auto hold = std::find(SharedHolds.rbegin(), SharedHolds.rend(), this);
    if (hold != SharedHolds.rend())
        SharedHolds.erase(std::next(hold).base());
    std::lock_guard lock(FMutex);
    // Only a drop to zero can let an exclusive waiter go on, so a fall from 2 to 1 wakes nobody.
    if (--FShared == 0)
        FChanged.notify_all();
}

void TConnectionLock::LockExclusive(std::u16string_view Method) {
    // Must come before the wait: a thread with a shared hold of its own would wait for FShared to
    // reach 0 while being the one that keeps it at 1. Holds on other sources' locks do not matter
    // here.
    if (std::find(SharedHolds.begin(), SharedHolds.end(), this) != SharedHolds.end())
        RaiseSourceError(Method, u"the connection is running a statement of the calling thread");
    std::unique_lock lock(FMutex);
    FChanged.wait(lock, [this] { return !FExclusive && FShared == 0; });
    FExclusive = true;
}

void TConnectionLock::UnlockExclusive() {
    std::lock_guard lock(FMutex);
    FExclusive = false;
    // Wakes all waiters because both kinds may be queued: several shared ones can go on together,
    // while exclusive ones check their condition again and one of them wins.
    FChanged.notify_all();
}

TDataSource::TConnectionUse::TConnectionUse(TDataSource& Source, std::u16string_view Name)
    : FLock(Source.FConnLock) {
    // The connection and its reader counter are copied under the same hold, so they belong
    // together even if the source is closed and reopened later.
    FLock.LockShared();
    FConn = Source.FConnection;
    FOpenReaders = Source.FOpenReaders;
    if (!FConn) {
        // The destructor does not run for a constructor that raises, so the hold is given back by
        // hand. Without this a later close would wait forever for FShared to reach 0.
        FLock.UnlockShared();
        RaiseSourceError(Name, u"connection required");
    }
}

TDataSource::TConnectionUse::~TConnectionUse() {
    FLock.UnlockShared();
}

// ---- Creation and connection ------------------------------------------------------------------

TDataSource::TDataSource(std::shared_ptr<IDataContext> Context) : FContext(std::move(Context)) {
    if (!FContext)
        RaiseInvalidArgument(u"TDataSource.Create", u"Context", u"nil");
    FTransactionNotifier = TSubjectNotifier<TTransactionEvent>::New(SubjectCapacity);
    // Events need both the configured option and the adapter's support. Otherwise FEvents and the
    // write notifiers stay empty, and the write path skips its event steps.
    if (FContext->GetConfig()->GetOptions().Contains(TContextOption::Notifications) &&
        FContext->GetFeatures().Contains(TAdapterFeature::Notifications)) {
        FEvents = NewWriteEventBuffer();
        for (auto& notifier : FWriteNotifiers)
            notifier = TSubjectNotifier<TWriteEvent>::New(SubjectCapacity);
    }
}

std::shared_ptr<IDataSource> NewDataSource(std::shared_ptr<IDataContext> Context) {
    return KT::MakeShared<TDataSource>(std::move(Context));
}

void TDataSource::DoDispose() {
    // Disposal closes as a normal Close(true) does, so open scopes are rolled back and the
    // connection may return to the pool before the base class finishes.
    Close(true);
    TDisposable::DoDispose();
}

std::shared_ptr<IDataConnectionHandle> TDataSource::GetConnectionHandle() {
    // The pointer is copied under the shared side since an opening or closing thread may be
    // replacing it. The caller gets its own reference, which does not keep the source open.
    FConnLock.LockShared();
    std::shared_ptr<IDataConnectionHandle> handle = FConnection;
    FConnLock.UnlockShared();
    return handle;
}

TDataOpenResult TDataSource::TryOpen() {
    // A quick answer without the lock for the common case, as operations call Open each time. It
    // also lets a thread that is running a statement start another, where the exclusive lock below
    // would refuse it.
    if (FConnected.load())
        return TDataOpenResult::Existed;
    TExclusiveHold hold(FConnLock, u"Open");
    // Checked again under the lock: two threads can both find FConnected false, and the second
    // must not acquire another connection over the first one's.
    if (FConnection)
        return TDataOpenResult::Existed;
    std::shared_ptr<IDataConnection> conn;
    const TDataOpenResult result = FContext->TryAcquireConnection(FEvents, conn);
    if (Opened(result) && conn) {
        FConnection = std::move(conn);
        // Each connection gets a counter of its own. Readers left over from an earlier connection
        // count down their old counter and do not hold back the pooling of this one.
        FOpenReaders = std::make_shared<std::atomic<int32_t>>(0);
        // Set last, so that the unlocked test at the top answers Existed only once the connection
        // and its counter are in place.
        FConnected.store(true);
    }
    return result;
}

void TDataSource::Open() {
    const TDataOpenResult result = TryOpen();
    if (Opened(result))
        return;
    throw TraceRaise(
        EDataSourceException(Format(u"Open: %s (%s)", {FContext->GetConfig()->GetConnectionString(),
                                                       OpenResultWords[static_cast<size_t>(result)]})));
}

void TDataSource::Close(bool Pool) {
    std::exception_ptr failure;
    bool clean = true;
    if (ScopeCount() > 0) {
        // Another thread's transaction: its scopes, its connection state and its write lock are
        // not this thread's to end.
        if (!FContext->InWrite())
            RaiseSourceError(u"Close", u"a transaction is open on another thread");
        // A rollback that fails does not stop the close. The error is kept until the connection
        // has been dealt with and raised at the end; clean turns false when scopes had to be
        // dropped.
        clean = RollbackAll(failure);
    }
    // A connection whose scopes could not be ended properly may still carry transaction state, so
    // it is not pooled even when the caller asked for that.
    GiveConnectionBack(Pool && clean);
    if (failure)
        std::rethrow_exception(failure);
}

void TDataSource::GiveConnectionBack(bool Pool) {
    // Waits for running statements of other threads and raises when the calling thread runs one
    // itself, for example when Close is called from within a statement.
    TExclusiveHold hold(FConnLock, u"Close");
    if (!FConnection)
        return;
    // Both members are emptied before anything else happens, so the source counts as closed on
    // every path below and the next operation opens a new connection.
    const std::shared_ptr<IDataConnection> conn = std::move(FConnection);
    const std::shared_ptr<std::atomic<int32_t>> openReaders = std::move(FOpenReaders);
    FConnected.store(false);
    // A reader's statement is still open on it: the connection closes with its last reader.
    if (openReaders && openReaders->load() > 0)
        return;
    // The mark must be set before the release, since the context takes the connection over there.
    if (!Pool)
        if (const auto poolable = std::dynamic_pointer_cast<IPoolableConnection>(conn))
            poolable->Invalidate();
    FContext->ReleaseConnection(conn);
}

void TDataSource::InvalidateConnection() {
    TExclusiveHold hold(FConnLock, u"InvalidateConnection");
    // Casting an empty pointer gives an empty pointer, so a closed source is left alone just like
    // a connection that is not poolable.
    if (const auto poolable = std::dynamic_pointer_cast<IPoolableConnection>(FConnection))
        poolable->Invalidate();
}

// ---- Reads ------------------------------------------------------------------------------------

template <class F>
void TDataSource::RunRead(std::u16string_view Name, F&& Body) {
    // Opening and BeforeRead stand outside the bracket: when either raises, no read lock was
    // obtained and AfterRead must not run.
    Open();
    FContext->BeforeRead();
    Bracketed(
        [&] {
            // Lives only for the statement, so the connection lock is released before AfterRead
            // gives up the context's read lock.
            TConnectionUse conn(*this, Name);
            Body(*conn);
        },
        [this] { FContext->AfterRead(); });
}

std::vector<TDataRow> TDataSource::FetchRows(const std::shared_ptr<IReadQuery>& Query) {
    std::vector<TDataRow> rows;
    RunRead(u"Fetch", [&](IDataConnection& Conn) { rows = Conn.Fetch(Query); });
    return rows;
}

bool TDataSource::FetchSingle(std::u16string_view Name, const std::shared_ptr<IReadQuery>& Query,
                              TDataRow& Row, bool Required) {
    std::vector<TDataRow> rows = FetchRows(Query);
    const auto count = static_cast<int32_t>(rows.size());
    // Row is assigned only for exactly one row and otherwise left as the caller passed it.
    if (count == 1) {
        Row = std::move(rows.front());
        return true;
    }
    // Rows that will not be handed out are freed before either exit. With 2 rows TryFetchOne then
    // yields an empty object, while FetchOne raises.
    FreeRows(rows);
    if (!Required)
        return false;
    if (count == 0)
        RaiseQueryError(u"%s: no data found to match query", {Name}, Query);
    RaiseQueryError(u"%s: expected 1 row, got %d", {Name, count}, Query);
}

TDataRow TDataSource::FetchRow(const std::shared_ptr<IReadQuery>& Query) {
    TDataRow row;
    FetchSingle(u"FetchRow", Query, row, true);
    return row;
}

bool TDataSource::TryFetchRow(const std::shared_ptr<IReadQuery>& Query, TDataRow& Value) {
    return FetchSingle(u"TryFetchRow", Query, Value, false);
}

std::shared_ptr<IDataObj> TDataSource::FetchOne(const std::shared_ptr<IReadQuery>& Query) {
    TDataRow row;
    FetchSingle(u"FetchOne", Query, row, true);
    return TakeDataObj(row);
}

std::shared_ptr<IDataObj> TDataSource::TryFetchOne(const std::shared_ptr<IReadQuery>& Query) {
    TDataRow row;
    return FetchSingle(u"TryFetchOne", Query, row, false) ? TakeDataObj(row) : nullptr;
}

TDataValueResult TDataSource::FetchValue(const std::shared_ptr<IReadQuery>& Query) {
    TDataRow row;
    // Returns only when one row was found; any other count raises, so the field check below has a
    // row to look at.
    FetchSingle(u"FetchValue", Query, row, true);
    RequireSingleField(u"FetchValue", Query, row);
    return TDataValueResult(TakeDataValue(row, 0));
}

TDataValueResult TDataSource::TryFetchValue(const std::shared_ptr<IReadQuery>& Query) {
    TDataRow row;
    if (!FetchSingle(u"TryFetchValue", Query, row, false))
        return TDataValueResult(EmptyDataValue());
    RequireSingleField(u"TryFetchValue", Query, row);
    return TDataValueResult(TakeDataValue(row, 0));
}

std::shared_ptr<IDataObjList> TDataSource::Fetch(const std::shared_ptr<IReadQuery>& Query) {
    return NewDataObjList(FetchRows(Query));
}

std::vector<std::shared_ptr<IDataObjList>>
TDataSource::Fetch(const std::vector<std::shared_ptr<IReadQuery>>& Queries) {
    if (Queries.empty())
        return {};
    std::vector<std::vector<TDataRow>> batches;
    // The whole batch runs in one read bracket, so writers that respect the context's lock cannot
    // change data between its queries.
    RunRead(u"Fetch", [&](IDataConnection& Conn) { batches = Conn.FetchBatch(Queries); });
    std::vector<std::shared_ptr<IDataObjList>> lists;
    lists.reserve(batches.size());
    for (auto& rows : batches)
        lists.push_back(NewDataObjList(std::move(rows)));
    return lists;
}

TPropSlice TDataSource::FetchField(const std::shared_ptr<IReadQuery>& Query) {
    std::vector<TDataRow> rows = FetchRows(Query);
    if (rows.empty())
        return {};
    RequireSingleField(u"FetchField", Query, rows.front());
    // Read from the first row before the rows are moved into the list, after which they can no
    // longer be asked.
    const int32_t field = rows.front().Fields()->front().FIndex;
    return NewDataObjList(std::move(rows))->ByField(field);
}

std::shared_ptr<IDataReader> TDataSource::OpenReader(const std::shared_ptr<IReadQuery>& Query) {
    Open();
    std::shared_ptr<IDataReaderImpl> impl;
    std::unique_ptr<TReaderLease> lease;
    {
        TConnectionUse conn(*this, u"OpenReader");
        impl = conn->RunReader(Query);
        // The lease is made while the connection is still held shared. Were it made after the
        // block, a Close in between could see zero readers and pool the connection under the open
        // statement.
        lease = std::make_unique<TReaderLease>(conn.Conn(), conn.OpenReaders());
    }
    if (!impl)
        throw TraceRaise(EInternalException(u"TDataSource.OpenReader", u"the driver returned no reader"));
    return NewDataReader(std::make_shared<TLeasedReaderImpl>(std::move(impl), std::move(lease)));
}

// ---- Writes -----------------------------------------------------------------------------------

template <class F>
void TDataSource::RunWrite(std::u16string_view Name, F&& Body) {
    // Stands outside the bracket because a failed BeginWrite leaves nothing to end. Inside an
    // explicit write bracket it raises the depth from 1 to 2, so the matching EndWrite publishes
    // nothing yet.
    BeginWrite();
    Bracketed(
        [&] {
            TConnectionUse conn(*this, Name);
            // Outside a transaction the buffered events of earlier writes in an open bracket are
            // final; the driver empties the buffer when this statement fails and rolls back.
            if (FEvents && ScopeCount() == 0)
                SetAside(FEvents->Extract());
            Body(*conn);
        },
        [this] { EndWrite(); });
}

void TDataSource::Exec(const std::shared_ptr<IWriteQuery>& Query) {
    RunWrite(u"Exec", [&](IDataConnection& Conn) { Conn.ExecCount(Query); });
}

void TDataSource::Exec(const std::vector<std::shared_ptr<IWriteQuery>>& Queries) {
    if (Queries.empty())
        return;
    RunWrite(u"Exec", [&](IDataConnection& Conn) { Conn.ExecBatch(Queries); });
}

int32_t TDataSource::ExecCount(const std::shared_ptr<IWriteQuery>& Query) {
    int32_t count = 0;
    RunWrite(u"ExecCount", [&](IDataConnection& Conn) { count = Conn.ExecCount(Query); });
    return count;
}

int64_t TDataSource::ExecId(const std::shared_ptr<IInsertQuery>& Query) {
    std::vector<int64_t> ids;
    RunWrite(u"ExecId", [&](IDataConnection& Conn) { ids = Conn.ExecIds(Query); });
    // Checked after the write bracket has closed, so raising here does not undo the insert. A
    // query that yields 3 ids gives "ExecId: expected 1 row, got 3".
    if (ids.size() != 1)
        RaiseQueryError(u"%s: expected 1 row, got %d", {u"ExecId", static_cast<int32_t>(ids.size())}, Query);
    return ids.front();
}

std::vector<int64_t> TDataSource::ExecIds(const std::shared_ptr<IInsertQuery>& Query) {
    std::vector<int64_t> ids;
    RunWrite(u"ExecIds", [&](IDataConnection& Conn) { ids = Conn.ExecIds(Query); });
    return ids;
}

// ---- Brackets ---------------------------------------------------------------------------------

void TDataSource::BeginRead() {
    Open();
    FContext->BeforeRead();
}

void TDataSource::BeginRead(TReadScope& Scope) {
    // Ends any bracket the scope still holds before the new one begins. It also leaves the scope
    // empty if BeginRead raises, so it will not end a bracket that was never begun.
    Scope = TReadScope();
    BeginRead();
    Scope = TReadScope(Self());
}

void TDataSource::EndRead() {
    FContext->AfterRead();
}

void TDataSource::BeginWrite() {
    Open();
    FContext->BeforeWrite();
    // Counted only once the lock is held, so a lock time-out does not leave the depth too high and
    // hold back events for good.
    ++FWriteDepth;
}

void TDataSource::BeginWrite(TWriteScope& Scope) {
    // As with read scopes, the old bracket ends first; that may already publish its events before
    // the new one is opened.
    Scope = TWriteScope();
    BeginWrite();
    Scope = TWriteScope(Self());
}

void TDataSource::EndWrite() {
    // The depth drops first so that the idle test can see zero, and the events are taken while the
    // write lock is still held. For nested brackets the depth goes 2, 1, 0 and only the last step
    // yields events.
    --FWriteDepth;
    TItems items = TakeEventsIfIdle();
    try {
        FContext->AfterWrite();
    } catch (...) {
        // The bracket is still open (a thread that does not hold it, or reads left open inside it).
        ++FWriteDepth;
        SetAside(std::move(items));
        throw;
    }
    // Observers are told after this bracket has ended, so a write made by one of them opens a
    // bracket of its own and publishes its own events.
    PublishWriteEvents(items);
}

void TDataSource::WithReadSync(const TDataSourceProc& Proc) {
    // This reference keeps the source alive through Proc and the end of the bracket, even if Proc
    // drops the caller's last one.
    const auto self = Self();
    BeginRead();
    Bracketed([&] { Proc(self); }, [this] { EndRead(); });
}

void TDataSource::WithWriteSync(const TDataSourceProc& Proc) {
    const auto self = Self();
    BeginWrite();
    Bracketed([&] { Proc(self); }, [this] { EndWrite(); });
}

// ---- Write events -----------------------------------------------------------------------------

TDataSource::TItems TDataSource::TakeEventsIfIdle() {
    if (FWriteDepth.load() != 0 || ScopeCount() != 0)
        return {};
    return TakeEvents();
}

TDataSource::TItems TDataSource::TakeEvents() {
    TItems items;
    {
        std::lock_guard lock(FSetAsideLock);
        // The swap empties the shared list in one step, so no event is taken twice and the lock is
        // not held while sorting.
        items.swap(FSetAside);
    }
    if (!FEvents)
        return items;
    // With nothing set aside the buffer's own order stands and no merging is needed.
    if (items.empty())
        return FEvents->Extract();
    // The set-aside rows were written first; a stable sort keeps them ahead within their group.
    TItems later = FEvents->Extract();
    items.insert(items.end(), std::make_move_iterator(later.begin()), std::make_move_iterator(later.end()));
    const auto& comparer = NewEventComparer();
    std::stable_sort(items.begin(), items.end(),
                     [&comparer](const TWriteEventItem& A, const TWriteEventItem& B) {
                         return comparer->Compare(A, B) < 0;
                     });
    return items;
}

void TDataSource::SetAside(TItems Items) {
    if (Items.empty())
        return;
    std::lock_guard lock(FSetAsideLock);
    // Appended at the end, so events set aside by several statements keep the order in which they
    // were written.
    FSetAside.insert(FSetAside.end(), std::make_move_iterator(Items.begin()),
                     std::make_move_iterator(Items.end()));
}

void TDataSource::PublishWriteEvents(const TItems& Items) {
    if (Items.empty())
        return;
    // Empty while the source is being destroyed by its last reference.
    const std::shared_ptr<IInterface> self = weak_from_this().lock();
    // One notice goes out per group and not per row: the source's own observers for that operation
    // come first, then the context's.
    for (const TWriteEventGroup& group : GroupWriteEvents(self, Items)) {
        if (const auto& notifier = FWriteNotifiers[static_cast<size_t>(group.Op)])
            notifier->Notify(group.Event);
        FContext->NotifyWriteEvent(group.Op, group.Event);
    }
}

std::shared_ptr<ISubject<TWriteEvent>> TDataSource::GetWriteSubject(TWriteOp Kind) {
    const auto index = static_cast<size_t>(Kind);
    // Guards the array access below against a value outside the three operations that have a
    // notifier.
    if (index >= FWriteNotifiers.size())
        RaiseUnhandledCase(u"TDataSource.GetWriteSubject", Kind);
    return FWriteNotifiers[index];
}

void TDataSource::InspectProps(IInspectWriter& Writer) const {
    FConnLock.LockShared();
    // Only the copy is made under the lock; the writer works on it afterwards, so inspecting does
    // not hold up a thread that wants to close.
    const std::shared_ptr<IInterface> connection = FConnection;
    FConnLock.UnlockShared();
    Writer.Prop(u"Context", std::shared_ptr<IInterface>(FContext)).Prop(u"Connection", connection);
}
