// Unit KT.DataSource, part Transactions.
// Transactions of a data source: scope records, doom rules, the transaction subject and the
// moments at which write events are published.
#include "data/core/KT.DataSource.h"

#include <exception>
#include <utility>

namespace {

[[noreturn]] void RaiseTransactionError(std::u16string_view Name, std::u16string_view Text) {
    throw TraceRaise(EDataSourceException(ComposeMessage(Name, Text, u"")));
}

// FinishTransaction dooms a scope before a rollback, so a rollback arrives here with Doomed set
// and gives RolledBack. An undoomed commit gives Released for an inner scope and Committed for the
// outermost.
TTransactionResult ResultOf(bool Commit, bool Doomed, bool Nested) {
    if (Doomed)
        return Commit ? TTransactionResult::Doomed : TTransactionResult::RolledBack;
    return Nested ? TTransactionResult::Released : TTransactionResult::Committed;
}

} // namespace

// ---- Scope records ----------------------------------------------------------------------------

int32_t TDataSource::ScopeCount() {
    std::lock_guard lock(FScopesLock);
    return static_cast<int32_t>(FScopes.size());
}

// The caller holds FScopesLock. Inner scopes carry their own Failed flag, while the outermost uses
// FTransactionFailed, so the Failed member of record 0 is not consulted.
void TDataSource::DoomLocked(int32_t Index) {
    if (Index > 0)
        FScopes[static_cast<size_t>(Index)].Failed = true;
    else
        FTransactionFailed.store(true);
}

bool TDataSource::DoomedLocked(int32_t Index) {
    return Index > 0 ? FScopes[static_cast<size_t>(Index)].Failed : FTransactionFailed.load();
}

bool TDataSource::GetDoomed() {
    std::lock_guard lock(FScopesLock);
    // Without scopes the index is -1, which reads FTransactionFailed as index 0 does.
    return DoomedLocked(static_cast<int32_t>(FScopes.size()) - 1);
}

// Marks only the innermost scope. Whether the doom reaches the enclosing one is settled when the
// scope ends, in FinishTransaction.
void TDataSource::DoomTransaction() {
    std::lock_guard lock(FScopesLock);
    if (!FScopes.empty())
        DoomLocked(static_cast<int32_t>(FScopes.size()) - 1);
}

bool TDataSource::GetInTransaction() {
    return ScopeCount() > 0 && FContext->InWrite();
}

std::shared_ptr<ISubject<TTransactionEvent>> TDataSource::GetTransactionSubject() {
    return FTransactionNotifier;
}

void TDataSource::NotifyTransaction(TTransactionResult Result, int32_t Count, TTransactionPhase Phase) {
    FTransactionNotifier->Notify(TTransactionEvent{Result, Count, Phase});
}

// ---- Beginning --------------------------------------------------------------------------------

void TDataSource::BeginTransaction() {
    DoBeginTransaction(TTransactionNesting::Join, false);
}

void TDataSource::BeginTransaction(TTransactionNesting Nesting) {
    DoBeginTransaction(Nesting, false);
}

void TDataSource::BeginTransaction(TTransactionScope& Scope) {
    BeginTransaction(TTransactionNesting::Join, Scope);
}

void TDataSource::BeginTransaction(TTransactionNesting Nesting, TTransactionScope& Scope) {
    // Ended before the new scope begins: ending it afterwards would end the new one.
    Scope = TTransactionScope();
    DoBeginTransaction(Nesting, false);
    // Built only after the begin succeeded; if that raises, Scope stays empty and has nothing to
    // end.
    Scope = TTransactionScope(Self());
}

bool TDataSource::TryBeginTransaction(TTransactionNesting Nesting, TTransactionScope& Scope) {
    // Whatever Scope held is ended even if the begin then answers False, which leaves Scope empty.
    Scope = TTransactionScope();
    if (!DoBeginTransaction(Nesting, true))
        return false;
    Scope = TTransactionScope(Self());
    return true;
}

// True means the new scope is the outermost. A refused Error scope raises before the push, so it
// leaves no record behind.
bool TDataSource::PushScope(TTransactionNesting Nesting) {
    std::lock_guard lock(FScopesLock);
    if (Nesting == TTransactionNesting::Error && !FScopes.empty())
        RaiseTransactionError(
            u"BeginTransaction",
            u"a transaction is already open and this scope declared TTransactionNesting.Error");
    FScopes.push_back(TScopeRec{Nesting, nullptr, false});
    return FScopes.size() == 1;
}

void TDataSource::StartScope(IDataConnection& Conn, TTransactionNesting Nesting, bool Outermost) {
    // The outermost scope starts a real transaction whatever its nesting, so a Nested one gets no
    // savepoint there. An inner Join does nothing on the connection.
    if (Outermost) {
        FTransactionFailed.store(false);
        // Events of writes made earlier in an open write bracket are final already; the driver
        // empties the buffer should this transaction roll back.
        SetAside(FEvents ? FEvents->Extract() : TItems{});
        Conn.BeginTransaction();
    } else if (Nesting == TTransactionNesting::Nested) {
        std::shared_ptr<ISavepoint> savepoint = Conn.BeginSavepoint();
        // Locked only for the store, so the savepoint is created on the connection without holding
        // FScopesLock.
        std::lock_guard lock(FScopesLock);
        FScopes.back().SP = std::move(savepoint);
    }
}

// False is the answer to EDataBusy from pushing or starting the scope when Try is set; other
// errors raise in either mode.
bool TDataSource::DoBeginTransaction(TTransactionNesting Nesting, bool Try) {
    Open();
    FContext->BeforeWrite();
    // Gives back the write level taken above when the begin fails.
    const auto giveBack = [this] {
        try {
            FContext->AfterWrite();
        } catch (...) {
            LogCurrentError(u"TDataSource.BeginTransaction", u"giving back the write lock failed");
        }
    };
    bool outermost = false;
    try {
        // Stands outside the inner try: when the push itself raises there is no new record, and
        // the pop below would remove an enclosing scope.
        outermost = PushScope(Nesting);
        try {
            TConnectionUse conn(*this, u"BeginTransaction");
            StartScope(*conn, Nesting, outermost);
        } catch (...) {
            std::lock_guard lock(FScopesLock);
            FScopes.pop_back();
            throw;
        }
    } catch (const EDataBusy&) {
        // Logs its own failure instead of raising, so the caller gets the original error.
        giveBack();
        if (Try)
            return false;
        throw;
    } catch (...) {
        giveBack();
        throw;
    }
    // A nested scope holds no write level of its own; the outermost keeps the one it took.
    if (!outermost)
        FContext->AfterWrite();
    return true;
}

// ---- Ending -----------------------------------------------------------------------------------

TTransactionResult TDataSource::Commit() {
    return FinishTransaction(true);
}

TTransactionResult TDataSource::Rollback() {
    return FinishTransaction(false);
}

TTransactionResult TDataSource::EndTransaction() {
    // Inside a catch handler the uncaught count has already dropped, so current_exception is
    // needed to see that error. Any exception in flight counts here, even one older than the
    // transaction.
    const bool failing = std::uncaught_exceptions() > 0 || std::current_exception() != nullptr;
    return failing ? Rollback() : Commit();
}

void TDataSource::EndOutermostScope(IDataConnection& Conn, bool Doomed, TTransactionResult Result,
                                    int32_t Count, bool& Popped) {
    // Before COMMIT, under the write lock: observers may still add writes to this transaction.
    if (!Doomed && FWriteDepth.load() == 0)
        PublishWriteEvents(TakeEvents());
    // Sent for doomed transactions too, while the scope is still listed. If an observer raises,
    // Popped is still False and the caller only dooms the scope instead of pushing it back.
    NotifyTransaction(Result, Count, TTransactionPhase::BeforeFinal);
    {
        std::lock_guard lock(FScopesLock);
        FScopes.pop_back();
        // Tells FinishTransaction to restore the record should the connection fail to end the
        // transaction.
        Popped = true;
    }
    Conn.EndTransaction(!Doomed);
    FTransactionFailed.store(false);
}

// Commit and rollback share one path: a rollback dooms the innermost scope first, and the doom
// flag then decides what the connection does. With Join scopes, rolling back the inner one gives
// RolledBack, and a later Commit of the outer gives Doomed.
TTransactionResult TDataSource::FinishTransaction(bool Commit) {
    const std::u16string_view name = Commit ? u"Commit" : u"Rollback";
    if (!FConnected.load())
        RaiseTransactionError(name, u"connection required");
    TScopeRec scope;
    int32_t count;
    bool doomed;
    {
        std::lock_guard lock(FScopesLock);
        count = static_cast<int32_t>(FScopes.size());
        // Another thread's transaction is not open for this one.
        if (count == 0 || !FContext->InWrite())
            RaiseTransactionError(name, u"not in a transaction");
        if (!Commit)
            DoomLocked(count - 1);
        doomed = DoomedLocked(count - 1);
        // A copy, savepoint included, so that the catch below can put the scope back as it was.
        scope = FScopes.back();
        // The outermost record stays until the BeforeFinal observers have run, so InTransaction
        // still holds for them.
        if (count > 1)
            FScopes.pop_back();
    }
    // Also the index of the scope being ended: with three scopes open, depth is 2, and after a
    // push back the record sits at 2 again for DoomLocked.
    const int32_t depth = count - 1;
    const TTransactionResult result = ResultOf(Commit, doomed, depth > 0);
    bool popped = depth > 0;
    try {
        // Three endings follow. The outermost ends the transaction; a Nested scope ends its
        // savepoint, so its doom stays inside; a doomed Join has no savepoint to undo its work and
        // passes the doom outwards.
        TConnectionUse conn(*this, name);
        if (depth == 0)
            EndOutermostScope(*conn, doomed, result, count, popped);
        else if (scope.Kind == TTransactionNesting::Nested && scope.SP)
            conn->EndSavepoint(scope.SP, !doomed);
        else if (scope.Kind == TTransactionNesting::Join && doomed)
            DoomTransaction(); // the enclosing scope is the innermost one now
    } catch (...) {
        // The scope stays open and doomed; ending it again rolls back.
        std::lock_guard lock(FScopesLock);
        if (popped)
            FScopes.push_back(scope);
        DoomLocked(depth);
        throw;
    }
    // Inner scopes gave their write level back at the begin, and they neither publish events nor
    // notify observers.
    if (depth > 0)
        return result;
    // Taken before the write level is given back, so that another thread's writes cannot mix into
    // these events.
    TItems items = TakeEventsIfIdle();
    try {
        FContext->AfterWrite();
    } catch (...) {
        // Keeps the events of the finished transaction, which would otherwise be lost with the
        // local list.
        SetAside(std::move(items));
        throw;
    }
    // Published after the level is given back, so this transaction no longer holds it while
    // observers run.
    PublishWriteEvents(items);
    NotifyTransaction(result, count, TTransactionPhase::AfterFinal);
    return result;
}

// True means no scope had to be dropped by force. Failure can be set even then, when the error
// came after the last scope was gone, so look at both.
bool TDataSource::RollbackAll(std::exception_ptr& Failure) {
    try {
        // Each Rollback removes a scope or raises, so the loop ends.
        while (ScopeCount() > 0)
            Rollback();
        return true;
    } catch (...) {
        Failure = std::current_exception();
    }
    {
        std::lock_guard lock(FScopesLock);
        if (FScopes.empty())
            return true;
        FScopes.clear();
        FTransactionFailed.store(false);
    }
    try {
        // One call is enough for any number of dropped scopes, since only the outermost keeps a
        // write level.
        FContext->AfterWrite();
    } catch (...) {
        LogCurrentError(u"TDataSource.Close", u"giving back the write lock failed");
    }
    return false;
}

void TDataSource::WithTransaction(const TDataSourceProc& Proc) {
    WithTransaction(TTransactionNesting::Join, Proc);
}

void TDataSource::WithTransaction(TTransactionNesting Nesting, const TDataSourceProc& Proc) {
    // Holds a shared reference, so the source outlives Proc and the ending that follows.
    const auto self = Self();
    DoBeginTransaction(Nesting, false);
    KTDataSourceDetail::RunThen([&] { Proc(self); }, [this] { Commit(); }, [this] { Rollback(); },
                                u"TDataSource.WithTransaction");
}
