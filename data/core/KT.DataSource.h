#pragma once
// The data source: the handle through which the system reads and writes one database. It sits on
// a data context, holds at most one connection (taken from the context on first use, given back
// on Close), runs every read inside the context's read lock and every write inside its write lock,
// and runs transactions: one database transaction for the outermost scope, joined scopes or
// savepoints inside it. Changed rows are published as write events once the writes are final.
//
//   auto source = NewDataSource(context);
//   TTransactionScope scope;
//   source->BeginTransaction(TTransactionNesting::Nested, scope);
//   source->Exec(UpdateTable(Songs.Entity())->Value(Songs.Title(), Param(title))->Where(...));
//   scope.Commit(); // or leave the block: normally it commits, during exception unwinding it rolls back
//
//   auto reader = source->OpenReader(query);  // a forward reader, closed at the loop's end
//   for (const auto& row : *reader)
//       total += row->GetByName(u"size").GetAsInt64();
#include "data/core/KT.DataContext.h"
#include "data/core/KT.DataObj.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class IDataSource;
class IDataReader;

// ---- Enumerations and records -----------------------------------------------------------------

// What beginning a scope does inside an open transaction: refuse, become part of the enclosing
// scope, or open a savepoint.
enum class TTransactionNesting : uint8_t { Error, Join, Nested };
KT_ENUM_INFO("KT.DataSource", TTransactionNesting, Error, Join, Nested)

// Committed: the outermost transaction was committed; Released: a nested scope ended without
// failure (its work is pending in the enclosing one); RolledBack: rolled back on request; Doomed:
// Commit was asked of a doomed scope, which was rolled back.
enum class TTransactionResult : uint8_t { Committed, Released, RolledBack, Doomed };
KT_ENUM_INFO("KT.DataSource", TTransactionResult, Committed, Released, RolledBack, Doomed)

enum class TTransactionPhase : uint8_t { BeforeFinal, AfterFinal };
KT_ENUM_INFO("KT.DataSource", TTransactionPhase, BeforeFinal, AfterFinal)

// One open transaction scope. SP is set only for a Nested scope; Failed is the doomed flag of a
// nested scope (the outermost one's lives in the source).
struct TScopeRec {
    TTransactionNesting Kind = TTransactionNesting::Join;
    std::shared_ptr<ISavepoint> SP;
    bool Failed = false;
};

// The end of an outermost transaction; Depth is the number of scopes open when it ended (1).
struct TTransactionEvent {
    TTransactionResult Result = TTransactionResult::Committed;
    int32_t Depth = 0;
    TTransactionPhase Phase = TTransactionPhase::BeforeFinal;
};

// ---- Exceptions -------------------------------------------------------------------------------

// A failed data-source operation; QueryText renders the query that failed (empty for none).
class EDataSourceException : public EDataLibException {
public:
    EDataSourceException(std::u16string Msg, std::u16string QueryText = u"")
        : EDataLibException(std::move(Msg)), FQueryText(std::move(QueryText)) {}
    KT_EXCEPTION_CLASS_NAME(EDataSourceException)
    const std::u16string& QueryText() const noexcept { return FQueryText; }

private:
    std::u16string FQueryText;
};

// Raised by a driver when the database is busy; TryBeginTransaction answers False for it.
class EDataBusy : public EDataSourceException {
public:
    using EDataSourceException::EDataSourceException;
    KT_EXCEPTION_CLASS_NAME(EDataBusy)
};

// ---- Scopes -----------------------------------------------------------------------------------
// Scopes are move-only. Each ends its bracket once: explicitly, or when it is released (Dispose,
// destruction or being assigned over). Releasing never raises; a failure is logged.

using TDataSourceProc = std::function<void(const std::shared_ptr<IDataSource>& Source)>;

namespace KTDataSourceDetail {

// Runs Body, then OnSuccess. When Body raises, OnFailure runs instead (a failure of its own is
// logged under Context) and Body's error goes on.
template <class B, class S, class F>
void RunThen(B&& Body, S&& OnSuccess, F&& OnFailure, std::u16string_view Context) {
    try {
        Body();
    } catch (...) {
        try {
            OnFailure();
        } catch (...) {
            LogCurrentError(Context, u"cleaning up after an error failed");
        }
        throw;
    }
    OnSuccess();
}

// Closes a reader or its driver side where nothing may raise; a failure is logged.
template <class R>
void CloseQuietly(R& Reader, std::u16string_view Context) noexcept {
    try {
        Reader.Close();
    } catch (...) {
        LogCurrentError(Context, u"closing the reader failed");
    }
}

// What read and write scopes share: the source and the end of its bracket.
class TBracketScope {
public:
    // True until the bracket was ended.
    bool Active() const noexcept { return FSource && !FResolved; }
    void Dispose() noexcept { Release(); }

protected:
    using TEnd = void (IDataSource::*)();

    TBracketScope() noexcept = default;
    TBracketScope(std::shared_ptr<IDataSource> Source, TEnd End) noexcept;
    TBracketScope(TBracketScope&& Other) noexcept;
    TBracketScope& operator=(TBracketScope&& Other) noexcept;
    ~TBracketScope() { Release(); }

    // Ends the bracket; raises Method ": " AlreadyEnded when it was ended before.
    void End(std::u16string_view Method, std::u16string_view AlreadyEnded);

private:
    void Release() noexcept;

    std::shared_ptr<IDataSource> FSource;
    TEnd FEnd = nullptr;
    bool FResolved = false;
};

} // namespace KTDataSourceDetail

class TReadScope : public KTDataSourceDetail::TBracketScope {
public:
    TReadScope() noexcept = default;
    explicit TReadScope(std::shared_ptr<IDataSource> Source) noexcept;
    // Raises "EndRead: read scope already ended" the second time.
    void EndRead();
};

class TWriteScope : public KTDataSourceDetail::TBracketScope {
public:
    TWriteScope() noexcept = default;
    explicit TWriteScope(std::shared_ptr<IDataSource> Source) noexcept;
    // Raises "EndWrite: write scope already ended" the second time.
    void EndWrite();
};

// One begun transaction scope of a source, used on the thread that began it. Released without
// being resolved it rolls back when an exception is unwinding past it (more exceptions in flight
// than when it was made), and commits otherwise.
class TTransactionScope {
public:
    TTransactionScope() noexcept = default;
    explicit TTransactionScope(std::shared_ptr<IDataSource> Source) noexcept;
    TTransactionScope(TTransactionScope&& Other) noexcept;
    TTransactionScope& operator=(TTransactionScope&& Other) noexcept;
    ~TTransactionScope();

    bool Active() const noexcept { return FSource && !FResolved; }
    bool GetDoomed() const;
    void Doom();
    // Each raises "<method>: transaction already resolved" after the scope was resolved.
    TTransactionResult Commit();
    TTransactionResult Rollback();
    TTransactionResult EndTransaction();
    // Resolves the scope when it is not resolved yet; a failure of that end is raised.
    void Dispose();

private:
    void Resolve(std::u16string_view Method);
    void Release() noexcept;

    std::shared_ptr<IDataSource> FSource;
    bool FResolved = false;
    int FUncaught = 0; // std::uncaught_exceptions() when the scope was made
};

// ---- Reader -----------------------------------------------------------------------------------

// Walks a reader for one loop; destroying it (the loop's end, also by break or exception) closes
// the reader.
class TDataReaderEnumerator {
public:
    explicit TDataReaderEnumerator(std::shared_ptr<IDataReader> Reader) noexcept;
    TDataReaderEnumerator(TDataReaderEnumerator&& Other) noexcept;
    TDataReaderEnumerator& operator=(TDataReaderEnumerator&&) = delete;
    ~TDataReaderEnumerator();

    // The first call stands on the first row without advancing; later calls advance.
    bool MoveNext();
    const std::shared_ptr<IDataReader>& GetCurrent() const noexcept { return FReader; }

private:
    std::shared_ptr<IDataReader> FReader;
    bool FStarted = false;
};

struct TDataReaderSentinel {};

// The range-for face of an enumerator.
class TDataReaderIterator {
public:
    explicit TDataReaderIterator(TDataReaderEnumerator Enumerator)
        : FEnumerator(std::move(Enumerator)), FMore(FEnumerator.MoveNext()) {}
    const std::shared_ptr<IDataReader>& operator*() const noexcept { return FEnumerator.GetCurrent(); }
    TDataReaderIterator& operator++() {
        FMore = FEnumerator.MoveNext();
        return *this;
    }
    bool operator!=(TDataReaderSentinel) const noexcept { return FMore; }

private:
    TDataReaderEnumerator FEnumerator;
    bool FMore;
};

// A forward-only reader over a query's result, standing on its first row (or at end) when made.
// Field values load from the driver on first access within a row. Used by one thread at a time;
// it keeps the driver's statement (and its connection) open until Close, the end of a loop over
// it, or its destruction.
class IDataReader : public virtual IInterface {
public:
    virtual bool GetEOF() = 0;
    // The accessor of field Index of the current row, valid until Next.
    virtual TDataAccessor GetByIndex(int32_t Index) = 0;
    // Names compare under Unicode case folding.
    virtual TDataAccessor GetByName(std::u16string_view Name) = 0;
    // The current row as a data object of its own, which keeps its values after Next.
    virtual std::shared_ptr<IDataObj> GetAsObject() = 0;
    virtual void Next() = 0;
    virtual void Close() = 0;
    virtual TDataReaderEnumerator GetEnumerator() = 0;

    TDataReaderIterator begin() { return TDataReaderIterator(GetEnumerator()); }
    TDataReaderSentinel end() const noexcept { return {}; }
};

class TDataReader : public IDataReader,
                    public IInspectable,
                    public std::enable_shared_from_this<TDataReader> {
public:
    explicit TDataReader(std::shared_ptr<IDataReaderImpl> Impl);
    ~TDataReader() override;
    TDataReader(const TDataReader&) = delete;
    TDataReader& operator=(const TDataReader&) = delete;

    bool GetEOF() override { return FImpl->GetEOF(); }
    TDataAccessor GetByIndex(int32_t Index) override;
    TDataAccessor GetByName(std::u16string_view Name) override;
    std::shared_ptr<IDataObj> GetAsObject() override;
    void Next() override;
    void Close() override { FImpl->Close(); }
    TDataReaderEnumerator GetEnumerator() override;

    // "Fields" (their names) and "Impl".
    void InspectProps(IInspectWriter& Writer) const override;

private:
    TDataRow FRow;
    std::shared_ptr<IDataObj> FObj;
    TDataFields FFields;
    std::shared_ptr<IDataReaderImpl> FImpl;
};

std::shared_ptr<IDataReader> NewDataReader(std::shared_ptr<IDataReaderImpl> Impl);

// ---- Data source ------------------------------------------------------------------------------

// Error texts name the operation first ("FetchOne: expected 1 row, got 2"). Every operation opens
// the source when it is closed. Reads run inside the context's read lock, writes inside its write
// lock; a lock time-out raises EContextTimeout before anything is held.
class IDataSource : public virtual IInterface {
public:
    virtual bool GetConnected() = 0;
    // The connection in use, empty while closed.
    virtual std::shared_ptr<IDataConnectionHandle> GetConnectionHandle() = 0;
    virtual TDataOpenResult TryOpen() = 0;
    // Raises "Open: <identity text> (<reason>)" when the database cannot be opened.
    virtual void Open() = 0;
    // Rolls back what is open and gives the connection back: to the pool when Pool is set.
    virtual void Close(bool Pool) = 0;
    // The connection stays in use but will not return to the pool.
    virtual void InvalidateConnection() = 0;

    virtual std::vector<TDataRow> FetchRows(const std::shared_ptr<IReadQuery>& Query) = 0;
    // Exactly one row, or EDataSourceException.
    virtual TDataRow FetchRow(const std::shared_ptr<IReadQuery>& Query) = 0;
    // False when no row or several rows matched.
    virtual bool TryFetchRow(const std::shared_ptr<IReadQuery>& Query, TDataRow& Value) = 0;
    // Takes no context lock: hold a read scope around its use to keep writers out.
    virtual std::shared_ptr<IDataReader> OpenReader(const std::shared_ptr<IReadQuery>& Query) = 0;
    virtual std::shared_ptr<IDataObjList> Fetch(const std::shared_ptr<IReadQuery>& Query) = 0;
    // One list per query, in order; an empty array does nothing.
    virtual std::vector<std::shared_ptr<IDataObjList>>
    Fetch(const std::vector<std::shared_ptr<IReadQuery>>& Queries) = 0;
    // The column of the single selected field; an empty slice when no row matched.
    virtual TPropSlice FetchField(const std::shared_ptr<IReadQuery>& Query) = 0;
    virtual std::shared_ptr<IDataObj> FetchOne(const std::shared_ptr<IReadQuery>& Query) = 0;
    // Empty when no row or several rows matched.
    virtual std::shared_ptr<IDataObj> TryFetchOne(const std::shared_ptr<IReadQuery>& Query) = 0;
    // The one field of the one row.
    virtual TDataValueResult FetchValue(const std::shared_ptr<IReadQuery>& Query) = 0;
    // The shared empty value when no row or several rows matched.
    virtual TDataValueResult TryFetchValue(const std::shared_ptr<IReadQuery>& Query) = 0;

    virtual void Exec(const std::shared_ptr<IWriteQuery>& Query) = 0;
    // An empty array does nothing at all.
    virtual void Exec(const std::vector<std::shared_ptr<IWriteQuery>>& Queries) = 0;
    virtual int32_t ExecCount(const std::shared_ptr<IWriteQuery>& Query) = 0;
    // The single new id; any other number of ids raises after the insert ran.
    virtual int64_t ExecId(const std::shared_ptr<IInsertQuery>& Query) = 0;
    virtual std::vector<int64_t> ExecIds(const std::shared_ptr<IInsertQuery>& Query) = 0;

    // Read and write brackets; write events are published when the last write bracket closes and
    // no transaction is open.
    virtual void BeginRead() = 0;
    virtual void BeginRead(TReadScope& Scope) = 0;
    virtual void EndRead() = 0;
    virtual void BeginWrite() = 0;
    virtual void BeginWrite(TWriteScope& Scope) = 0;
    virtual void EndWrite() = 0;
    virtual void WithReadSync(const TDataSourceProc& Proc) = 0;
    virtual void WithWriteSync(const TDataSourceProc& Proc) = 0;

    // The innermost scope's doomed flag (the outermost's when no scope is open).
    virtual bool GetDoomed() = 0;
    // A scope is open and the calling thread holds the write lock (any thread without Locking).
    virtual bool GetInTransaction() = 0;
    // Two notices per outermost transaction, BeforeFinal (under the write lock, before the
    // database ends it) and AfterFinal; delivered synchronously on the ending thread.
    virtual std::shared_ptr<ISubject<TTransactionEvent>> GetTransactionSubject() = 0;
    virtual void BeginTransaction() = 0;
    virtual void BeginTransaction(TTransactionNesting Nesting) = 0;
    virtual void BeginTransaction(TTransactionScope& Scope) = 0;
    virtual void BeginTransaction(TTransactionNesting Nesting, TTransactionScope& Scope) = 0;
    // False, with Scope empty and nothing open, when the driver reports the database busy.
    virtual bool TryBeginTransaction(TTransactionNesting Nesting, TTransactionScope& Scope) = 0;
    // Dooms the innermost scope; nothing when no scope is open.
    virtual void DoomTransaction() = 0;
    // End the innermost scope. Commit rolls back a doomed scope; Rollback dooms it first;
    // EndTransaction commits unless an exception is being raised or handled on this thread.
    virtual TTransactionResult Commit() = 0;
    virtual TTransactionResult Rollback() = 0;
    virtual TTransactionResult EndTransaction() = 0;
    // Begins a scope, runs Proc and commits; when Proc raises, rolls back and raises on.
    virtual void WithTransaction(const TDataSourceProc& Proc) = 0;
    virtual void WithTransaction(TTransactionNesting Nesting, const TDataSourceProc& Proc) = 0;

    // The source's own write subject for Kind; empty without notifications.
    virtual std::shared_ptr<ISubject<TWriteEvent>> GetWriteSubject(TWriteOp Kind) = 0;
    virtual std::shared_ptr<IDataContext> GetContext() = 0;
};

// Guards a source's connection: any number of statements at once, nested ones of one thread
// included (an observer may write while a commit publishes), or one thread opening, closing or
// invalidating. The exclusive side waits for running statements; a thread that runs one itself is
// refused, since it would wait for itself.
class TConnectionLock {
public:
    void LockShared();
    void UnlockShared();
    void LockExclusive(std::u16string_view Method);
    void UnlockExclusive();

private:
    std::mutex FMutex;
    std::condition_variable FChanged;
    int32_t FShared = 0;
    bool FExclusive = false;
};

class TDataSource : public TDisposable, public IDataSource, public IInspectable {
public:
    static constexpr int32_t SubjectCapacity = 1024;

    explicit TDataSource(std::shared_ptr<IDataContext> Context);

    bool GetConnected() override { return FConnected.load(); }
    std::shared_ptr<IDataConnectionHandle> GetConnectionHandle() override;
    TDataOpenResult TryOpen() override;
    void Open() override;
    void Close(bool Pool) override;
    void InvalidateConnection() override;

    std::vector<TDataRow> FetchRows(const std::shared_ptr<IReadQuery>& Query) override;
    TDataRow FetchRow(const std::shared_ptr<IReadQuery>& Query) override;
    bool TryFetchRow(const std::shared_ptr<IReadQuery>& Query, TDataRow& Value) override;
    std::shared_ptr<IDataReader> OpenReader(const std::shared_ptr<IReadQuery>& Query) override;
    std::shared_ptr<IDataObjList> Fetch(const std::shared_ptr<IReadQuery>& Query) override;
    std::vector<std::shared_ptr<IDataObjList>>
    Fetch(const std::vector<std::shared_ptr<IReadQuery>>& Queries) override;
    TPropSlice FetchField(const std::shared_ptr<IReadQuery>& Query) override;
    std::shared_ptr<IDataObj> FetchOne(const std::shared_ptr<IReadQuery>& Query) override;
    std::shared_ptr<IDataObj> TryFetchOne(const std::shared_ptr<IReadQuery>& Query) override;
    TDataValueResult FetchValue(const std::shared_ptr<IReadQuery>& Query) override;
    TDataValueResult TryFetchValue(const std::shared_ptr<IReadQuery>& Query) override;

    void Exec(const std::shared_ptr<IWriteQuery>& Query) override;
    void Exec(const std::vector<std::shared_ptr<IWriteQuery>>& Queries) override;
    int32_t ExecCount(const std::shared_ptr<IWriteQuery>& Query) override;
    int64_t ExecId(const std::shared_ptr<IInsertQuery>& Query) override;
    std::vector<int64_t> ExecIds(const std::shared_ptr<IInsertQuery>& Query) override;

    void BeginRead() override;
    void BeginRead(TReadScope& Scope) override;
    void EndRead() override;
    void BeginWrite() override;
    void BeginWrite(TWriteScope& Scope) override;
    void EndWrite() override;
    void WithReadSync(const TDataSourceProc& Proc) override;
    void WithWriteSync(const TDataSourceProc& Proc) override;

    bool GetDoomed() override;
    bool GetInTransaction() override;
    std::shared_ptr<ISubject<TTransactionEvent>> GetTransactionSubject() override;
    void BeginTransaction() override;
    void BeginTransaction(TTransactionNesting Nesting) override;
    void BeginTransaction(TTransactionScope& Scope) override;
    void BeginTransaction(TTransactionNesting Nesting, TTransactionScope& Scope) override;
    bool TryBeginTransaction(TTransactionNesting Nesting, TTransactionScope& Scope) override;
    void DoomTransaction() override;
    TTransactionResult Commit() override;
    TTransactionResult Rollback() override;
    TTransactionResult EndTransaction() override;
    void WithTransaction(const TDataSourceProc& Proc) override;
    void WithTransaction(TTransactionNesting Nesting, const TDataSourceProc& Proc) override;

    std::shared_ptr<ISubject<TWriteEvent>> GetWriteSubject(TWriteOp Kind) override;
    std::shared_ptr<IDataContext> GetContext() override { return FContext; }

    // "Context" and "Connection".
    void InspectProps(IInspectWriter& Writer) const override;

protected:
    void DoDispose() override;

private:
    using TItems = std::vector<TWriteEventItem>;

    // FConnLock held shared for one statement on the connection.
    class TConnectionUse {
    public:
        // Raises Name ": connection required" when the source has no connection (another thread
        // closed it after this one opened it).
        TConnectionUse(TDataSource& Source, std::u16string_view Name);
        ~TConnectionUse();
        TConnectionUse(const TConnectionUse&) = delete;
        TConnectionUse& operator=(const TConnectionUse&) = delete;
        IDataConnection& operator*() const noexcept { return *FConn; }
        IDataConnection* operator->() const noexcept { return FConn.get(); }
        const std::shared_ptr<IDataConnection>& Conn() const noexcept { return FConn; }
        const std::shared_ptr<std::atomic<int32_t>>& OpenReaders() const noexcept { return FOpenReaders; }

    private:
        TConnectionLock& FLock;
        std::shared_ptr<IDataConnection> FConn;
        std::shared_ptr<std::atomic<int32_t>> FOpenReaders;
    };

    // ---- connection, reads and writes
    template <class F>
    void RunRead(std::u16string_view Name, F&& Body);
    template <class F>
    void RunWrite(std::u16string_view Name, F&& Body);
    bool FetchSingle(std::u16string_view Name, const std::shared_ptr<IReadQuery>& Query, TDataRow& Row,
                     bool Required);
    void GiveConnectionBack(bool Pool);
    std::shared_ptr<IDataSource> Self() { return SharedThis<IDataSource>(); }

    // ---- transactions
    bool DoBeginTransaction(TTransactionNesting Nesting, bool Try);
    // Pushes the record of a new scope; true for the outermost one.
    bool PushScope(TTransactionNesting Nesting);
    void StartScope(IDataConnection& Conn, TTransactionNesting Nesting, bool Outermost);
    TTransactionResult FinishTransaction(bool Commit);
    void EndOutermostScope(IDataConnection& Conn, bool Doomed, TTransactionResult Result, int32_t Count,
                           bool& Popped);
    // Ends every open scope; false when that failed and the scopes had to be dropped.
    bool RollbackAll(std::exception_ptr& Failure);
    int32_t ScopeCount();
    // Under FScopesLock: the doomed flag of scope Index (the outermost one's for 0 and -1).
    void DoomLocked(int32_t Index);
    bool DoomedLocked(int32_t Index);
    void NotifyTransaction(TTransactionResult Result, int32_t Count, TTransactionPhase Phase);

    // ---- write events
    // The events that are final now (no write bracket and no scope open), or none. Taken while the
    // write lock is held, so another thread's transaction on this source cannot have added to them.
    TItems TakeEventsIfIdle();
    // The buffer's events with those set aside, sorted as the buffer sorts them.
    TItems TakeEvents();
    // Keeps final events out of the buffer, whose driver empties it when a transaction rolls back.
    void SetAside(TItems Items);
    void PublishWriteEvents(const TItems& Items);

    const std::shared_ptr<IDataContext> FContext;
    std::shared_ptr<IDataConnection> FConnection;       // guarded by FConnLock
    std::shared_ptr<std::atomic<int32_t>> FOpenReaders; // readers alive on FConnection
    std::atomic<bool> FConnected{false};                // FConnection is set
    mutable TConnectionLock FConnLock;
    std::shared_ptr<IWriteEventBuffer> FEvents;
    std::atomic<bool> FTransactionFailed{false};
    std::mutex FScopesLock;
    std::vector<TScopeRec> FScopes; // outermost first; guarded by FScopesLock
    std::mutex FSetAsideLock;
    TItems FSetAside; // final events kept out of the buffer while a transaction runs inside a bracket
    std::shared_ptr<ISubjectNotifier<TTransactionEvent>> FTransactionNotifier;
    std::atomic<int32_t> FWriteDepth{0};
    std::array<std::shared_ptr<ISubjectNotifier<TWriteEvent>>, 3> FWriteNotifiers; // by TWriteOp
};

std::shared_ptr<IDataSource> NewDataSource(std::shared_ptr<IDataContext> Context);
