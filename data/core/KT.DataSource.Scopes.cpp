// Unit KT.DataSource, part Scopes.
// Read, write and transaction scopes of a data source.
#include "data/core/KT.DataSource.h"

#include <exception>
#include <utility>

namespace {

[[noreturn]] void RaiseScopeError(std::u16string_view Method, std::u16string_view Text) {
    throw TraceRaise(EDataSourceException(ComposeMessage(Method, Text, u"")));
}

} // namespace

// ---- Read and write scopes --------------------------------------------------------------------

namespace KTDataSourceDetail {

TBracketScope::TBracketScope(std::shared_ptr<IDataSource> Source, TEnd End) noexcept
    : FSource(std::move(Source)), FEnd(End) {}

// The move empties the source of Other, so a bracket has one scope that can end it.
TBracketScope::TBracketScope(TBracketScope&& Other) noexcept
    : FSource(std::move(Other.FSource)), FEnd(Other.FEnd), FResolved(Other.FResolved) {}

TBracketScope& TBracketScope::operator=(TBracketScope&& Other) noexcept {
    if (this != &Other) {
        // The bracket held so far is ended first; overwriting FSource would lose the only means of
        // ending it. The self check keeps a self-assignment from ending its own bracket.
        Release();
        FSource = std::move(Other.FSource);
        FEnd = Other.FEnd;
        FResolved = Other.FResolved;
    }
    return *this;
}

void TBracketScope::End(std::u16string_view Method, std::u16string_view AlreadyEnded) {
    if (!Active())
        RaiseScopeError(Method, AlreadyEnded);
    // Set before the call, so a later Release does not end the bracket a second time if the end
    // method raises.
    FResolved = true;
    ((*FSource).*FEnd)();
}

// Unlike End, an inactive scope is no error here, and a failure is logged because nothing may
// leave a noexcept method.
void TBracketScope::Release() noexcept {
    if (!Active())
        return;
    FResolved = true;
    try {
        ((*FSource).*FEnd)();
    } catch (...) {
        LogCurrentError(u"TDataSource.EndBracket", u"ending a released scope failed");
    }
}

} // namespace KTDataSourceDetail

// Begins nothing: the scope only records which method ends a bracket that is already open.
TReadScope::TReadScope(std::shared_ptr<IDataSource> Source) noexcept
    : TBracketScope(std::move(Source), &IDataSource::EndRead) {}

void TReadScope::EndRead() {
    End(u"EndRead", u"read scope already ended");
}

TWriteScope::TWriteScope(std::shared_ptr<IDataSource> Source) noexcept
    : TBracketScope(std::move(Source), &IDataSource::EndWrite) {}

void TWriteScope::EndWrite() {
    End(u"EndWrite", u"write scope already ended");
}

// ---- Transaction scope ------------------------------------------------------------------------

TTransactionScope::TTransactionScope(std::shared_ptr<IDataSource> Source) noexcept
    : FSource(std::move(Source)), FUncaught(std::uncaught_exceptions()) {}

TTransactionScope::TTransactionScope(TTransactionScope&& Other) noexcept
    : FSource(std::move(Other.FSource)), FResolved(Other.FResolved), FUncaught(Other.FUncaught) {}

// Assigning over an active scope ends its transaction first, by commit or rollback as Dispose
// decides. FUncaught moves along, so the exception count still dates from the construction of the
// original scope.
TTransactionScope& TTransactionScope::operator=(TTransactionScope&& Other) noexcept {
    if (this != &Other) {
        Release();
        FSource = std::move(Other.FSource);
        FResolved = Other.FResolved;
        FUncaught = Other.FUncaught;
    }
    return *this;
}

TTransactionScope::~TTransactionScope() {
    Release();
}

bool TTransactionScope::GetDoomed() const {
    return FSource && FSource->GetDoomed();
}

void TTransactionScope::Doom() {
    if (FSource)
        FSource->DoomTransaction();
}

// Marks the scope before the source is called, so each scope asks for at most one ending,
// whichever of the three methods comes first.
void TTransactionScope::Resolve(std::u16string_view Method) {
    if (!Active())
        RaiseScopeError(Method, u"transaction already resolved");
    FResolved = true;
}

TTransactionResult TTransactionScope::Commit() {
    Resolve(u"Commit");
    return FSource->Commit();
}

TTransactionResult TTransactionScope::Rollback() {
    Resolve(u"Rollback");
    return FSource->Rollback();
}

TTransactionResult TTransactionScope::EndTransaction() {
    Resolve(u"EndTransaction");
    return FSource->EndTransaction();
}

void TTransactionScope::Dispose() {
    if (!Active())
        return;
    FResolved = true;
    // Compares with the count at construction rather than with zero, so a scope created during
    // unwinding still commits on a normal exit. Begun at 1, it commits while the count is 1 and
    // rolls back at 2.
    if (std::uncaught_exceptions() > FUncaught)
        FSource->Rollback();
    else
        FSource->Commit();
}

// Serves the destructor and move assignment, where an error from the ending can only be logged.
// Call Dispose or Commit directly to see it.
void TTransactionScope::Release() noexcept {
    try {
        Dispose();
    } catch (...) {
        LogCurrentError(u"TTransactionScope.Dispose", u"ending the transaction failed");
    }
}
