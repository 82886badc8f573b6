// Unit KT.QueryBuilder, part Entities.
#include "data/core/KT.QueryBuilder.h"

#include <mutex>

namespace {

// Models' references are process-wide: first-use initialisation happens under this lock so that
// every thread sees one GUID.
std::mutex& RefInitLock() {
    // The mutex is not recursive, so code already holding it must call InitLocked, not Init or
    // EnsureInit, which take it themselves.
    static std::mutex lock;
    return lock;
}

// The caller must hold RefInitLock. An empty Entity gives the alias prefix "t".
void InitLocked(TEntityRef& Ref, std::u16string_view Entity) {
    // Checked before anything is written, so a refused second Init leaves the existing GUID and
    // prefix as they were.
    if (Ref.IsInitialized())
        RaiseInternalError(u"TEntityRef.Init", u"reference can only be initialized once");
    Ref.Ref = NewGUID();
    Ref.Prefix = Entity.empty() ? std::u16string(u"t") : EntityAliasPrefix(Entity);
}

} // namespace

// ---- TEntityRef -------------------------------------------------------------------------------

void TEntityRef::Init(std::u16string_view Entity) {
    std::lock_guard lock(RefInitLock());
    InitLocked(*this, Entity);
}

void TEntityRef::EnsureInit(std::u16string_view Entity) {
    std::lock_guard lock(RefInitLock());
    // Test and initialisation share one lock; otherwise two threads could both find the reference
    // unset. Once it is set, Entity is ignored: the first caller's name decides the prefix.
    if (!IsInitialized())
        InitLocked(*this, Entity);
}

TQueryExpr TEntityRef::Field(std::u16string_view Entity, std::u16string_view Name) {
    EnsureInit(Entity);
    return TQueryExpr(NewFieldExpr(*this, Name));
}

// ---- TQueryEntity -----------------------------------------------------------------------------

TQueryEntity TQueryEntity::Of(TEntityRef& Ref, std::u16string_view Name) {
    TQueryEntity entity;
    entity.Init(Ref, Name);
    return entity;
}

void TQueryEntity::Init(TEntityRef& Ref, std::u16string_view Name) {
    Ref.EnsureInit(Name);
    FName.Name = Name;
    FExpr = NewEntityDefExpr(Ref, Name);
}

// The entity node is built first and then wrapped, so with "main" and "users" the name stays
// "users" while the expression is qualified by "main".
void TQueryEntity::Init(TEntityRef& Ref, std::u16string_view Qualifier, std::u16string_view Name) {
    Init(Ref, Name);
    if (!Qualifier.empty())
        FExpr = NewQualifiedExpr(NewIdentExpr(Qualifier), FExpr);
}

void TQueryEntity::Init(std::u16string_view Name, TQueryExprRef Expr) {
    FName.Name = Name;
    FExpr = std::move(Expr);
}

// ---- TEntityQualifier -------------------------------------------------------------------------

void TEntityQualifier::Init(std::u16string_view Name) {
    FExpr = NewIdentExpr(Name);
}

TQueryEntity TEntityQualifier::Entity(const TQueryEntity& Value) const {
    // A qualifier without Init has no node and hands the entity back unqualified.
    if (!FExpr)
        return Value;
    TQueryEntity result;
    result.Init(Value.Name().Name, NewQualifiedExpr(FExpr, Value.Expr()));
    return result;
}

// ---- TQueryAlias ------------------------------------------------------------------------------

namespace {
constexpr std::u16string_view DefaultAliasEntity = u"entity";
} // namespace

void TQueryAlias::Init(TEntityRef& Ref, std::u16string_view Entity) {
    Ref.EnsureInit(Entity);
    // Taken only after EnsureInit has released the same lock; locking earlier would deadlock. The
    // copy then reads a reference that is already initialised.
    std::lock_guard lock(RefInitLock());
    FRef = Ref;
}

TQueryExpr TQueryAlias::Field(std::u16string_view Name) {
    // The default name matters only for an alias used without Init; otherwise the prefix is
    // already fixed.
    return FRef.Field(DefaultAliasEntity, Name);
}

TQueryExpr TQueryAlias::AllFields() {
    FRef.EnsureInit(DefaultAliasEntity);
    return TQueryExpr(NewFieldExpr(FRef));
}

TQueryEntity TQueryAlias::Entity(std::u16string_view Name) {
    return TQueryEntity::Of(FRef, Name);
}

TQueryEntity TQueryAlias::Entity(const TEntityQualifier& Qualifier, std::u16string_view Name) {
    return Qualifier.Entity(Entity(Name));
}

TQueryEntity TQueryAlias::Entity(const std::shared_ptr<ISubSelectQuery>& Query) {
    FRef.EnsureInit(DefaultAliasEntity);
    TQueryEntity result;
    // A sub-select has no table name, so the name stays empty and FRef alone links fields to it.
    result.Init(u"", NewEntityDefExpr(FRef, NewSubSelectExpr(Query)));
    return result;
}
